// A real broker for the tests: Debian's mosquitto on 127.0.0.1 and a free port, from a config
// file written here, with persistence in a folder of its own so that a restart keeps the
// retained messages and the sessions, as a plant's broker would.
#ifndef RK27MQTT_TESTS_BROKER_PROCESS_H
#define RK27MQTT_TESTS_BROKER_PROCESS_H

#include <QTemporaryDir>
#include <string>

#include "rk27mqtt/child_process.h"

namespace rk27mqtt {

class BrokerProcess {
 public:
  BrokerProcess();
  ~BrokerProcess();

  // Starts the broker on `port` (0: a free one) and waits until it takes connections.
  bool Start(int port = 0);
  // Stops it with SIGTERM, which saves its state, and waits for it to end.
  void Stop();
  int Port() const { return port_; }
  // Where the broker keeps its files; a test puts certificates and password files here too.
  QString Dir() const { return dir_.path(); }
  qint64 Pid() const { return process_.processId(); }
  std::string Url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
  QString Log();  // what the broker wrote, for failure messages

  bool anonymous = true;  // let clients in without a user name
  QString extraConfig;    // more lines for the config file: listeners, password files

 private:
  bool StartOn(int port);

  QTemporaryDir dir_;
  QByteArray log_;
  ChildProcess process_;
  int port_ = 0;
};

// A port that was free a moment ago: bound to 0 and closed.
int FreePort();

}  // namespace rk27mqtt

#endif
