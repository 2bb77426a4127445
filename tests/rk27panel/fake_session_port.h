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
  // Any number is taken, shown as typed, within the range set by SetRange.
  bool CheckWrite(int, const QString& typed, WriteCheck* check, QString* reason) const override {
    bool number = false;
    check->engineering = typed.toDouble(&number);
    if (!number || !checkRefusal_.isEmpty()) {
      *reason = number ? checkRefusal_ : QStringLiteral("not a number");
      return false;
    }
    check->value = typed;
    check->range = range_;
    return true;
  }
  // Like the session's port: the value shown stays the PLC's, with the value being written.
  bool Write(int tag, const WriteCheck& check, QString* reason) override {
    if (!writeRefusal_.isEmpty()) {
      *reason = writeRefusal_;
      return false;
    }
    written_.emplace_back(tag, check.engineering);
    writes_[static_cast<size_t>(tag)].state = WriteState::kPending;
    values_[static_cast<size_t>(tag)].writing = check.value;
    return true;
  }
  WriteStatus WriteOutcome(int tag) const override { return writes_[static_cast<size_t>(tag)]; }
  bool ReadOnce(int tag, QString*) override {
    readOnce_.push_back(tag);
    return true;
  }
  PortStats Stats() const override { return stats_; }
  std::vector<TrafficEvent> TakeTraffic() override { return std::exchange(traffic_, {}); }
  QString Meaning(int code) const override { return QStringLiteral("meaning of %1").arg(code); }
  QString Description() const override { return QStringLiteral("fake line"); }

  void SetValue(int tag, TagValue value) { values_[static_cast<size_t>(tag)] = std::move(value); }
  // A settled write: the value shown is the PLC's again.
  void SetWrite(int tag, WriteStatus write) {
    if (write.state != WriteState::kPending) values_[static_cast<size_t>(tag)].writing.clear();
    writes_[static_cast<size_t>(tag)] = std::move(write);
  }
  void SetRange(const QString& range) { range_ = range; }
  // Refused when checked, as a value out of range is.
  void RefuseChecks(const QString& reason) { checkRefusal_ = reason; }
  // Refused when queued, as the session refuses a write while the line is down.
  void RefuseWrites(const QString& reason) { writeRefusal_ = reason; }
  void SetStats(PortStats stats) { stats_ = std::move(stats); }
  void AddTraffic(TrafficEvent event) { traffic_.push_back(std::move(event)); }

  const std::vector<std::pair<int, double>>& Written() const { return written_; }
  const std::vector<int>& ReadOnceAsked() const { return readOnce_; }

 private:
  std::vector<TagInfo> tags_;
  std::vector<TagValue> values_;
  std::vector<WriteStatus> writes_;
  PortStats stats_;
  std::vector<TrafficEvent> traffic_;
  QString range_ = QStringLiteral("0 to 100");
  QString checkRefusal_;
  QString writeRefusal_;
  std::vector<std::pair<int, double>> written_;
  std::vector<int> readOnce_;
};

inline TagValue Good(const QString& text, double number,
                     const QDateTime& read = QDateTime::currentDateTimeUtc()) {
  TagValue v;
  v.quality = Quality::kGood;
  v.text = text;
  v.values = {number};
  v.number = number;
  v.lastGood = read;
  return v;
}

inline TagInfo Info(const QString& name, const QString& address, const QString& unit = QString(),
                    bool writable = false, bool bit = false) {
  TagInfo info;
  info.name = name;
  info.address = address;
  info.unit = unit;
  info.writable = writable;
  info.bit = bit;
  return info;
}

// A hand-added or tag file's tag as a fake session shows it.
inline TagInfo InfoOf(const TagSpec& spec) {
  TagInfo info = Info(spec.name, spec.address, spec.unit, spec.writable);
  info.group = spec.group;
  info.texts = spec.texts;
  info.alarm = spec.alarm;
  return info;
}

// The three tags most panel tests need: a read-only level, a writable f32 and a writable bit.
inline std::vector<TagInfo> PlantTags() {
  return {
      Info(QStringLiteral("Tank1Level"), QStringLiteral("1/D100"), QStringLiteral("m")),
      Info(QStringLiteral("Setpoint"), QStringLiteral("1/D200@f32"), QStringLiteral("degC"), true),
      Info(QStringLiteral("Pump2Run"), QStringLiteral("1/Y0"), QString(), true, true)};
}

}  // namespace rk27panel::test

#endif
