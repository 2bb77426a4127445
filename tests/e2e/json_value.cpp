#include "e2e/json_value.h"

#include <cstdlib>

namespace rk27::e2e {

class JsonParser {
 public:
  explicit JsonParser(const std::string& text) : text_(text) {}

  bool Whole(JsonValue* value) {
    if (!Value(value)) return false;
    Skip();
    return pos_ == text_.size();
  }

 private:
  void Skip() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\t' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool Eat(char c) {
    Skip();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool Word(const char* word) {
    const std::string w(word);
    if (text_.compare(pos_, w.size(), w) != 0) return false;
    pos_ += w.size();
    return true;
  }

  bool Text(std::string* out) {
    if (!Eat('"')) return false;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      if (c == '\\' && pos_ < text_.size()) {
        c = text_[pos_++];
        if (c == 'u' && pos_ + 4 <= text_.size()) {
          c = static_cast<char>(std::strtol(text_.substr(pos_, 4).c_str(), nullptr, 16));
          pos_ += 4;
        } else if (c == 'n') {
          c = '\n';
        }
      }
      *out += c;
    }
    return Eat('"');
  }

  template <typename Add>
  bool Sequence(char close, Add add) {
    if (Eat(close)) return true;
    do {
      if (!add()) return false;
    } while (Eat(','));
    return Eat(close);
  }

  bool Value(JsonValue* v) {
    Skip();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '{') {
      ++pos_;
      v->type_ = JsonValue::Type::kObject;
      return Sequence('}', [&] {
        std::string key;
        return Text(&key) && Eat(':') && Value(&v->members_[key]);
      });
    }
    if (c == '[') {
      ++pos_;
      v->type_ = JsonValue::Type::kArray;
      return Sequence(']', [&] {
        v->items_.emplace_back();
        return Value(&v->items_.back());
      });
    }
    if (c == '"') {
      v->type_ = JsonValue::Type::kString;
      return Text(&v->string_);
    }
    if (Word("true") || Word("false")) {
      v->type_ = JsonValue::Type::kBool;
      v->boolean_ = c == 't';
      return true;
    }
    if (Word("null")) return true;
    char* end = nullptr;
    v->number_ = std::strtod(text_.c_str() + pos_, &end);
    if (end == text_.c_str() + pos_) return false;
    v->type_ = JsonValue::Type::kNumber;
    pos_ = static_cast<size_t>(end - text_.c_str());
    return true;
  }

  const std::string& text_;
  size_t pos_ = 0;
};

bool JsonValue::Parse(const std::string& text, JsonValue* value) {
  *value = JsonValue();
  return JsonParser(text).Whole(value);
}

const JsonValue& JsonValue::operator[](const std::string& key) const {
  static const JsonValue null;
  const auto it = members_.find(key);
  return it == members_.end() ? null : it->second;
}

const JsonValue& JsonValue::operator[](size_t index) const {
  static const JsonValue null;
  return index < items_.size() ? items_[index] : null;
}

}  // namespace rk27::e2e
