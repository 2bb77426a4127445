#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "simulator/simulated_plc.h"

namespace rk27sim {
namespace {

int Fail(int master, const char* step, std::string* error) {
  *error = std::string(step) + ": " + std::strerror(errno);
  if (master >= 0) close(master);
  return -1;
}

}  // namespace

// The slave side is put in raw mode here, once: the setting lasts while the master is open, so
// a client that opens the slave without configuring it gets no echo and no line editing. The
// master does not block, so that a client that stops reading cannot stall the simulator.
int OpenPseudoTerminal(std::string* slavePath, std::string* error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return Fail(-1, "posix_openpt", error);
  if (fcntl(master, F_SETFD, FD_CLOEXEC) != 0 || fcntl(master, F_SETFL, O_NONBLOCK) != 0) {
    return Fail(master, "fcntl", error);
  }
  if (grantpt(master) != 0) return Fail(master, "grantpt", error);
  if (unlockpt(master) != 0) return Fail(master, "unlockpt", error);
  char path[128];
  if (ptsname_r(master, path, sizeof path) != 0) return Fail(master, "ptsname", error);
  const int slave = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return Fail(master, path, error);
  termios settings;
  const bool raw = tcgetattr(slave, &settings) == 0 &&
                   (cfmakeraw(&settings), tcsetattr(slave, TCSANOW, &settings) == 0);
  const int savedErrno = errno;
  close(slave);
  if (!raw) {
    errno = savedErrno;
    return Fail(master, "raw mode", error);
  }
  *slavePath = path;
  return master;
}

}  // namespace rk27sim
