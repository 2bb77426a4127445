/*
 * Runs the host script as a child process and exchanges one JSON object per line with it: commands
 * go to its input, and decoded messages come from its output into a growing list. The output is
 * read only inside a wait, so Count, All and Log show what the waits so far have read. WaitFor and
 * WaitForType share a position that moves forward through the list, while WaitForSince searches
 * from an index of its own.
 */
#include "rk27mqtt/sparkplug_host.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

namespace rk27mqtt {
namespace {

constexpr int kWaitMs = 15000;  // for any one message: generous on a busy machine
constexpr int kReadWaitMs = 100;
constexpr int kExitWaitMs = 5000;

}  // namespace

SparkplugHost::SparkplugHost() {
  // Start names host.js without a path, so it must run from the script's directory.
  process_.setWorkingDirectory(SPARKPLUG_HOST_DIR);
}

SparkplugHost::~SparkplugHost() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.closeWriteChannel();  // the host leaves when its input ends
  if (!process_.waitForFinished(kExitWaitMs)) {
    process_.kill();
    process_.waitForFinished();
  }
}

bool SparkplugHost::Start(int port, const QString& group, const QString& node) {
  process_.start(NODE_PATH, {"host.js", QString::number(port), group, node});
  if (!process_.waitForStarted()) return false;
  return WaitForType("ready");
}

// False only when the process is not running; a wait that brings no output still returns true, and
// the caller's deadline decides when to stop.
bool SparkplugHost::ReadSome(int waitMs) {
  if (process_.state() != QProcess::Running) return false;
  process_.waitForReadyRead(waitMs);
  errors_ += process_.readAllStandardError();
  // A read can end in the middle of a line, so the unfinished tail stays here until its newline
  // arrives.
  partial_ += process_.readAllStandardOutput();
  int end = 0;
  while ((end = partial_.indexOf('\n')) >= 0) {
    const QByteArray line = partial_.left(end);
    partial_.remove(0, end + 1);
    // A line that is not a JSON object is kept as an empty object, which has no type to match.
    messages_.push_back(QJsonDocument::fromJson(line).object());
  }
  return true;
}

bool SparkplugHost::WaitFor(const std::function<bool(const QJsonObject&)>& match,
                            QJsonObject* found) {
  const QDeadlineTimer deadline(kWaitMs);
  while (true) {
    // Rejected messages are passed for good: waiting for DBIRTH in NBIRTH, DBIRTH, DDATA leaves
    // next_ at 2.
    for (; next_ < messages_.size(); ++next_) {
      if (!match(messages_[next_])) continue;
      if (found != nullptr) *found = messages_[next_];
      ++next_;
      return true;
    }
    if (deadline.hasExpired() || !ReadSome(kReadWaitMs)) return false;
  }
}

bool SparkplugHost::WaitForSince(size_t since,
                                 const std::function<bool(const QJsonObject&)>& match) {
  const QDeadlineTimer deadline(kWaitMs);
  for (size_t i = since;; ++i) {
    while (i >= messages_.size()) {
      if (deadline.hasExpired() || !ReadSome(kReadWaitMs)) return false;
    }
    if (match(messages_[i])) return true;
  }
}

bool SparkplugHost::WaitForType(const QString& type, QJsonObject* found) {
  return WaitFor([&](const QJsonObject& m) { return m["type"] == type; }, found);
}

void SparkplugHost::Send(const QJsonObject& command) {
  // Compact form has no line breaks, so the newline marks the end of the command.
  process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
  process_.waitForBytesWritten(kReadWaitMs);
}

void SparkplugHost::Rebirth() {
  Send({{"rebirth", true}});
}

void SparkplugHost::PrimaryHostState(const QString& host, bool online) {
  Send({{"state", QJsonObject{{"host", host}, {"online", online}}}});
}

void SparkplugHost::Command(const QString& device, const QJsonArray& metrics) {
  Send({{"dcmd", QJsonObject{{"device", device}, {"metrics", metrics}}}});
}

std::string SparkplugHost::Log() const {
  std::string log;
  for (const QJsonObject& m : messages_) {
    log += QJsonDocument(m).toJson(QJsonDocument::Compact).toStdString() + '\n';
  }
  return log + errors_.toStdString();
}

QJsonObject MetricNamed(const QJsonObject& birth, const QString& name) {
  for (const QJsonValue& metric : birth["metrics"].toArray()) {
    if (metric["name"] == name) return metric.toObject();
  }
  return {};
}

}  // namespace rk27mqtt
