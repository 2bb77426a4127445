// rk27poll as a subprocess: its arguments in, its JSON lines, stderr and exit status out.
#ifndef RK27_TESTS_E2E_POLL_PROCESS_H
#define RK27_TESTS_E2E_POLL_PROCESS_H

#include <sys/types.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace rk27::e2e {

struct PollRun {
  int exitStatus = -1;             // -1: killed after the time limit
  std::vector<QJsonValue> events;  // one per JSON line of stdout
  std::vector<std::string> lines;  // every line of stdout
  std::string errors;              // stderr: messages and the frame trace

  // The events of one kind ("pass", "write", "once", "summary"), in order.
  std::vector<QJsonValue> Events(const std::string& kind) const;
  QJsonValue Summary() const;
};

// Called with each event as soon as rk27poll prints it.
using EventHook = std::function<void(const QJsonValue& event)>;

// Runs rk27poll with `arguments`, killing it when it outlives `limit`; *child receives its
// process id while it runs, for a hook that signals it.
PollRun RunPoll(const std::vector<std::string>& arguments, const EventHook& hook = nullptr,
                std::chrono::milliseconds limit = std::chrono::seconds(15), pid_t* child = nullptr);

// How many times `needle` occurs in `text`.
int Occurrences(const std::string& text, const std::string& needle);

}  // namespace rk27::e2e

#endif
