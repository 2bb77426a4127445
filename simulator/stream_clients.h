// The TCP side of the simulator: a listening socket (made by libmodbus's TCP server) and the
// clients it has accepted. The serving thread asks for the next client with input and serves it
// like a line; clients that hang up are closed here.
#ifndef RK27SIM_STREAM_CLIENTS_H
#define RK27SIM_STREAM_CLIENTS_H

#include <modbus/modbus.h>

#include <chrono>
#include <string>
#include <vector>

namespace rk27sim {

class StreamClients {
 public:
  StreamClients() = default;
  ~StreamClients() { Close(); }
  StreamClients(const StreamClients&) = delete;
  StreamClients& operator=(const StreamClients&) = delete;

  // Listens on `host` and `port` (0: a free port chosen by the system).
  bool Listen(const std::string& host, int port, std::string* error);
  void Close();

  int Port() const { return port_; }

  // Accepts whoever connects and returns a client with input waiting, or -1 when none has any
  // within `timeout`. Clients are taken in turn, so that a busy one does not starve the others.
  int NextWithInput(std::chrono::milliseconds timeout);

  // Closes a client that sent something unusable or went away.
  void Drop(int client);

 private:
  void Accept();

  modbus_t* server_ = nullptr;  // owns the listening socket
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> clients_;
  size_t turn_ = 0;
};

}  // namespace rk27sim

#endif
