// A line for the bridge's tests: tags in a table, readings and write outcomes set by the test.
#ifndef RK27MQTT_TESTS_FAKE_LINE_H
#define RK27MQTT_TESTS_FAKE_LINE_H

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "rk27mqtt/line_port.h"

namespace rk27mqtt {

class FakeLine : public LinePort {
 public:
  explicit FakeLine(std::vector<PortTag> tags)
      : tags_(std::move(tags)),
        readings_(tags_.size()),
        outcomes_(tags_.size()),
        reads_(tags_.size()) {}

  const std::vector<PortTag>& Tags() const override { return tags_; }
  PortReading Read(int tag) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++reads_[tag];
    return readings_[tag];
  }
  // Values above `limit` are refused, as a type's range would refuse them.
  bool Write(int tag, double value, std::string* why) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (value > limit) {
      *why = "above " + std::to_string(limit);
      return false;
    }
    writes_.emplace_back(tag, value);
    outcomes_[tag] = WriteOutcome();
    outcomes_[tag].state = WriteState::kPending;
    return true;
  }
  WriteOutcome LastWrite(int tag) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return outcomes_[tag];
  }
  LineHealth Health() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return health_;
  }
  void SetChangeNotifier(std::function<void(const std::vector<int>&)> changed) override {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_ = std::move(changed);
  }

  // A good reading is a fresh read: its time is later than any before it.
  void SetReading(int tag, Quality quality, double value, double raw, std::string problem = "") {
    Change({tag}, [&] {
      PortReading& r = readings_[tag];
      r = {quality,
           {value},
           {raw},
           quality == Quality::kGood ? ++goodReads_ : r.lastGoodMs,
           std::move(problem),
           r.pending};
    });
  }
  // A write of the tag under way, as the line shows it beside the PLC's value; none: settled.
  void SetPending(int tag, std::optional<double> value) {
    Change({tag}, [&] { readings_[tag].pending = value; });
  }
  void Finish(int tag, WriteState state, int code = 0, std::string meaning = "") {
    Change({tag}, [&] {
      outcomes_[tag].state = state;
      outcomes_[tag].code = code;
      outcomes_[tag].reason = std::move(meaning);
    });
  }
  void SetLineError(std::string error) {
    Change({}, [&] { health_.error = std::move(error); });
  }
  // How often each tag was read since the last call.
  std::vector<int> TakeReads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(reads_, std::vector<int>(tags_.size()));
  }
  std::vector<std::pair<int, double>> Writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
  }

  double limit = 1000;

 private:
  // Makes the change, then tells the bridge as the session does: once a look would see it.
  template <typename Make>
  void Change(const std::vector<int>& tags, Make make) {
    std::function<void(const std::vector<int>&)> changed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      make();
      changed = changed_;
    }
    if (changed) changed(tags);
  }

  mutable std::mutex mutex_;
  std::vector<PortTag> tags_;
  std::vector<PortReading> readings_;
  std::vector<WriteOutcome> outcomes_;
  std::vector<std::pair<int, double>> writes_;
  mutable std::vector<int> reads_;  // Read calls per tag
  int64_t goodReads_ = 0;
  std::function<void(const std::vector<int>&)> changed_;
  LineHealth health_;
};

}  // namespace rk27mqtt

#endif
