// rk27poll's JSON lines: one object per event, each with its time, for programs to read.
#ifndef RK27POLL_JSON_OUTPUT_H
#define RK27POLL_JSON_OUTPUT_H

#include <QJsonObject>

#include "rk27poll/output.h"

namespace rk27poll {

// Each override handles one kind of event. The class adds no state of its own beyond a reference
// to the options, so nothing learned from one event is kept here for a later one.
class JsonOutput : public Output {
 public:
  explicit JsonOutput(const PollOptions& options) : options_(options) {}

  void Started(const std::string& line, const PlanInUse& plan) override;
  void Replanned(const PlanInUse& plan) override;
  void Pass(const rk27host::PassStats& pass, const std::vector<std::string>& failures,
            const std::vector<ItemValues>& items) override;
  void Once(const rk27host::TrackedRequest& once, const ItemValues& values) override;
  void Write(const rk27host::WriteOutcome& outcome, const WriteItem& item, int station) override;
  void Summary(const RunSummary& summary, const Diagnosis& diagnosis) override;
  void LineState(bool up, const std::string& text, const std::vector<ItemValues>& items) override;
  void StationProbed(const StationProbe& probe) override;
  void ScanDone(const ScanSummary& summary) override;

 private:
  QJsonObject ItemJson(const ItemValues& values) const;

  // Held by reference, not copied: the PollOptions given to the constructor must outlive this
  // object, and a temporary would dangle.
  const PollOptions& options_;
};

}  // namespace rk27poll

#endif
