// Shorthands for the rk27poll end-to-end tests: common arguments and lookups in JSON events.
#ifndef RK27_TESTS_E2E_POLL_HELPERS_H
#define RK27_TESTS_E2E_POLL_HELPERS_H

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <string>
#include <vector>

#include "e2e/poll_process.h"

namespace rk27::e2e {

// Quick polling on `device`, one JSON line per event, then `rest`. The response timeout is far
// beyond what a simulator on a busy machine takes to answer; a test of a silent station, which
// waits it out, sets a short one in `rest` (the last one given counts).
inline std::vector<std::string> PollArgs(const std::string& device,
                                         const std::vector<std::string>& rest) {
  std::vector<std::string> args = {device, "--json", "-l", "0", "-o", "2", "-b", "115200"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// The variable or request called `name` in a pass's variables, or among write/once events.
inline QJsonValue Named(const std::vector<QJsonValue>& items, const std::string& name) {
  for (const QJsonValue& item : items) {
    if (item["name"].toString().toStdString() == name) return item;
  }
  return QJsonValue();
}

inline QJsonValue VariableIn(const QJsonValue& pass, const std::string& name) {
  for (const QJsonValue& variable : pass["variables"].toArray()) {
    if (variable["name"].toString().toStdString() == name) return variable;
  }
  return QJsonValue();
}

// The numbers of a values array, wide enough for 32-bit counters on i386 as well; a value never
// read (null) shows as kNoValue.
inline constexpr long long kNoValue = -999999;
inline std::vector<long long> Numbers(const QJsonValue& array) {
  std::vector<long long> out;
  for (const QJsonValue& v : array.toArray()) {
    out.push_back(v.isNull() ? kNoValue : static_cast<long long>(v.toDouble()));
  }
  return out;
}

inline std::vector<bool> Flags(const QJsonValue& array) {
  std::vector<bool> out;
  for (const QJsonValue& v : array.toArray()) out.push_back(v.toBool());
  return out;
}

}  // namespace rk27::e2e

#endif
