// rk27mqtt as a subprocess: started with its arguments, stopped by a signal, its log kept.
#ifndef RK27MQTT_TESTS_BRIDGE_PROCESS_H
#define RK27MQTT_TESTS_BRIDGE_PROCESS_H

#include <QProcessEnvironment>
#include <QStringList>
#include <string>

#include "rk27mqtt/child_process.h"

namespace rk27mqtt {

class BridgeProcess {
 public:
  BridgeProcess() { process_.setProcessChannelMode(QProcess::MergedChannels); }
  ~BridgeProcess();

  bool Start(const QStringList& arguments,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
  // Sends `signal` and waits for the end; the exit status, or -1 when it had to be killed.
  int Signal(int signal);
  // Waits for an end of its own (a refused start); the exit status, -1 on a timeout.
  int WaitForExit();
  qint64 Pid() const { return process_.processId(); }
  std::string Log();  // everything it wrote so far

 private:
  ChildProcess process_;
  QByteArray log_;
};

}  // namespace rk27mqtt

#endif
