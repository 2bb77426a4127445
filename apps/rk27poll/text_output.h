// rk27poll's tables: a head per pass with its time, one row per value labelled with its name,
// the outcomes of writes and one-shot reads as they settle, the summary. With --watch the pass
// table is drawn again in place on the terminal, with the latest outcomes kept below it.
#ifndef RK27POLL_TEXT_OUTPUT_H
#define RK27POLL_TEXT_OUTPUT_H

#include <cstdio>
#include <deque>

#include "rk27poll/output.h"

namespace rk27poll {

class TextOutput : public Output {
 public:
  TextOutput(const PollOptions& options, std::FILE* stream, bool watch);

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
  void Print(const std::string& text);
  std::vector<std::string> ValueLines(const ItemValues& values) const;
  // An outcome line, kept below the table with --watch.
  void Outcome(const std::string& text);

  const PollOptions& options_;
  std::FILE* stream_;
  bool watch_;
  int columns_;                   // --watch: the terminal's width, for lines that wrap
  int drawn_ = 0;                 // terminal rows printed since the table was last drawn
  std::deque<std::string> kept_;  // --watch: the latest outcome lines
};

}  // namespace rk27poll

#endif
