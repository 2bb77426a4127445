// A session whose values, write outcomes and statistics the test sets by hand, and which records
// the writes and one-shot reads asked of it.
#ifndef RK27_TESTS_PANEL_FAKE_SESSION_PORT_H
#define RK27_TESTS_PANEL_FAKE_SESSION_PORT_H

#include <utility>
#include <vector>

#include "rk27panel/model/session_port.h"

namespace rk27panel::test {

class FakeSessionPort : public SessionPort {
 public:
  explicit FakeSessionPort(std::vector<TagInfo> tags)
      : tags_(std::move(tags)), values_(tags_.size()), writes_(tags_.size()) {}

  std::vector<TagInfo> Tags() const override { return tags_; }
  TagValue Value(int tag) const override { return values_[static_cast<size_t>(tag)]; }
  bool Write(int tag, const QString& value, QString* reason) override {
    if (!refusal_.isEmpty()) {
      *reason = refusal_;
      return false;
    }
    written_.emplace_back(tag, value);
    writes_[static_cast<size_t>(tag)].state = WriteState::kPending;
    return true;
  }
  WriteStatus WriteOutcome(int tag) const override { return writes_[static_cast<size_t>(tag)]; }
  bool ReadOnce(int tag, QString*) override {
    readOnce_.push_back(tag);
    return true;
  }
  SessionStats Stats() const override { return stats_; }
  std::vector<TrafficEvent> TakeTraffic() override { return std::exchange(traffic_, {}); }
  QString Meaning(int code) const override { return QStringLiteral("meaning of %1").arg(code); }
  QString Description() const override { return QStringLiteral("fake line"); }

  void SetValue(int tag, TagValue value) { values_[static_cast<size_t>(tag)] = std::move(value); }
  void SetWrite(int tag, WriteStatus write) {
    writes_[static_cast<size_t>(tag)] = std::move(write);
  }
  void RefuseWrites(const QString& reason) { refusal_ = reason; }
  void SetStats(SessionStats stats) { stats_ = std::move(stats); }
  void AddTraffic(TrafficEvent event) { traffic_.push_back(std::move(event)); }

  const std::vector<std::pair<int, QString>>& Written() const { return written_; }
  const std::vector<int>& ReadOnceAsked() const { return readOnce_; }

 private:
  std::vector<TagInfo> tags_;
  std::vector<TagValue> values_;
  std::vector<WriteStatus> writes_;
  SessionStats stats_;
  std::vector<TrafficEvent> traffic_;
  QString refusal_;
  std::vector<std::pair<int, QString>> written_;
  std::vector<int> readOnce_;
};

inline TagValue Good(const QString& text, double number) {
  TagValue v;
  v.quality = Quality::kGood;
  v.text = text;
  v.number = number;
  v.lastGood = QDateTime::currentDateTimeUtc();
  return v;
}

}  // namespace rk27panel::test

#endif
