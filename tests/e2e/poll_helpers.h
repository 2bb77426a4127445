// Shorthands for the rk27poll end-to-end tests: common arguments and lookups in JSON events.
#ifndef RK27_TESTS_E2E_POLL_HELPERS_H
#define RK27_TESTS_E2E_POLL_HELPERS_H

#include <string>
#include <vector>

#include "e2e/json_value.h"
#include "e2e/poll_process.h"

namespace rk27::e2e {

// Quick polling on `device`, one JSON line per event, then `rest`.
inline std::vector<std::string> PollArgs(const std::string& device,
                                         const std::vector<std::string>& rest) {
  std::vector<std::string> args = {device, "--json", "-l", "0", "-o", "0.2", "-b", "115200"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// The variable or request called `name` in a pass's variables, or among write/once events.
inline JsonValue Named(const std::vector<JsonValue>& items, const std::string& name) {
  for (const JsonValue& item : items) {
    if (item["name"].String() == name) return item;
  }
  return JsonValue();
}

inline JsonValue VariableIn(const JsonValue& pass, const std::string& name) {
  for (size_t i = 0; i < pass["variables"].size(); ++i) {
    if (pass["variables"][i]["name"].String() == name) return pass["variables"][i];
  }
  return JsonValue();
}

inline std::vector<long> Numbers(const JsonValue& array) {
  std::vector<long> out;
  for (size_t i = 0; i < array.size(); ++i) out.push_back(array[i].Int());
  return out;
}

inline std::vector<bool> Flags(const JsonValue& array) {
  std::vector<bool> out;
  for (size_t i = 0; i < array.size(); ++i) out.push_back(array[i].Bool());
  return out;
}

}  // namespace rk27::e2e

#endif
