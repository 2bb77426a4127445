/*
 * Sorts a result code into retrying, accepted or failed and words it for people; failures are
 * split by one table into family, owner offset and link.
 */
#include "host/result_meaning.h"

#include <zerin_rk27/records.h>

namespace rk27host {
namespace {

struct Family {
  int base;
  const char* meaning;
};
constexpr Family kFamilies[] = {{rk27::kResultBadReply, "invalid reply"},
                                {rk27::kResultNoReply, "no reply"},
                                {rk27::kResultWrongLength, "wrong length"}};

// The failure family of `code` with its owner offset; false for a code outside every family.
bool Decode(int code, const Family** family, int* owner, bool* otherLink) {
  *otherLink = code > rk27::kResultOtherLink;
  // Failures on another link are the same codes shifted up by kResultOtherLink, so one table
  // serves both.
  const int own = *otherLink ? code - rk27::kResultOtherLink : code;
  for (const Family& f : kFamilies) {
    if (own >= f.base && own < f.base + rk27::kResultOwnerSlots) {
      *family = &f;
      *owner = own - f.base;
      return true;
    }
  }
  // `family` and `owner` stay unwritten here, so callers must test the result first.
  return false;
}

}  // namespace

bool IsAccepted(int code) {
  return code == rk27::kResultAccepted || code == rk27::kResultOtherLink;
}

bool IsGivenUp(int code) {
  // A code outside every family counts as given up too.
  return code != rk27::kResultRetrying && !IsAccepted(code);
}

std::string ResultMeaning(int code) {
  if (code == rk27::kResultRetrying) return "retrying";
  if (code == rk27::kResultAccepted) return "accepted";
  if (code == rk27::kResultOtherLink) return "accepted on another link";
  const Family* family = nullptr;
  int owner = 0;
  bool otherLink = false;
  if (!Decode(code, &family, &owner, &otherLink)) return "unknown code";
  std::string text = family->meaning;
  // kResultWrongLength + 3 reads "wrong length, owner 3"; owner 0 goes unmentioned.
  if (owner != 0) text += ", owner " + std::to_string(owner);
  if (otherLink) text += " on another link";
  return text;
}

}  // namespace rk27host
