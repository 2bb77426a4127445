// A raw TCP client of a port on this machine, for the tests that look at a served stream byte by
// byte.
#ifndef RK27_TESTS_E2E_LOOPBACK_CLIENT_H
#define RK27_TESTS_E2E_LOOPBACK_CLIENT_H

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "e2e/raw_line.h"

namespace rk27::e2e {

// Connected to 127.0.0.1:port, or failing the test.
inline RawLine ConnectToLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return RawLine(fd, true);
}

}  // namespace rk27::e2e

#endif
