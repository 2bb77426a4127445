#include "rk27mqtt/bridge_process.h"

#include <signal.h>

namespace rk27mqtt {
namespace {

constexpr int kExitWaitMs = 10000;
constexpr int kReadWaitMs = 50;

}  // namespace

BridgeProcess::~BridgeProcess() {
  if (process_.state() != QProcess::NotRunning) Signal(SIGKILL);
}

bool BridgeProcess::Start(const QStringList& arguments, const QProcessEnvironment& environment) {
  process_.setProcessEnvironment(environment);
  process_.start(RK27MQTT_PATH, arguments);
  return process_.waitForStarted();
}

int BridgeProcess::Signal(int signal) {
  if (process_.state() == QProcess::NotRunning) return process_.exitCode();
  ::kill(static_cast<pid_t>(process_.processId()), signal);
  return WaitForExit();
}

int BridgeProcess::WaitForExit() {
  if (!process_.waitForFinished(kExitWaitMs)) {
    process_.kill();
    process_.waitForFinished();
    return -1;
  }
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

std::string BridgeProcess::Log() {
  // Without an event loop, QProcess takes in what was written only inside its waits.
  while (process_.state() == QProcess::Running && process_.waitForReadyRead(kReadWaitMs)) {
    log_ += process_.readAll();
  }
  log_ += process_.readAll();
  return log_.toStdString();
}

}  // namespace rk27mqtt
