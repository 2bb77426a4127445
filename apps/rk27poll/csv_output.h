// rk27poll --csv: one row per pass on stdout under a header naming each column (time, then one
// column per value), for a spreadsheet or a plot. A value that is not the PLC's value now (never
// read, its last read failed or in doubt) is an empty cell rather than a number that would be
// taken as good; what failed, the outcomes and the summary go to stderr as tables.
#ifndef RK27POLL_CSV_OUTPUT_H
#define RK27POLL_CSV_OUTPUT_H

#include "rk27poll/output.h"
#include "rk27poll/text_output.h"

namespace rk27poll {

class CsvOutput : public Output {
 public:
  explicit CsvOutput(const PollOptions& options);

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
  const PollOptions& options_;
  TextOutput notes_;  // everything but the rows, on stderr
  bool headed_ = false;
};

}  // namespace rk27poll

#endif
