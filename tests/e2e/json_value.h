// Just enough JSON to read rk27poll's --json lines in the end-to-end tests.
#ifndef RK27_TESTS_E2E_JSON_VALUE_H
#define RK27_TESTS_E2E_JSON_VALUE_H

#include <map>
#include <string>
#include <vector>

namespace rk27::e2e {

class JsonValue {
 public:
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };

  // False when `text` is not one complete JSON value.
  static bool Parse(const std::string& text, JsonValue* value);

  Type type() const { return type_; }
  bool IsNull() const { return type_ == Type::kNull; }
  bool Bool() const { return boolean_; }
  double Number() const { return number_; }
  long Int() const { return static_cast<long>(number_); }
  const std::string& String() const { return string_; }
  size_t size() const { return items_.size(); }

  // Missing members and items read as null, so that a failed lookup shows in the assertion.
  const JsonValue& operator[](const std::string& key) const;
  const JsonValue& operator[](size_t index) const;

 private:
  friend class JsonParser;
  Type type_ = Type::kNull;
  bool boolean_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<JsonValue> items_;
  std::map<std::string, JsonValue> members_;
};

}  // namespace rk27::e2e

#endif
