#include "simulator/modbus_pipe.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rk27sim {
namespace {

// Everything the context reads is in the pipe already: a frame that is not complete at once
// never will be.
constexpr uint32_t kWaitUs = 1000;

}  // namespace

ModbusPipe::~ModbusPipe() {
  Close();
}

void ModbusPipe::Close() {
  if (context_) modbus_free(context_);  // the pipe's ends are closed here, not by libmodbus
  if (readFd_ >= 0) close(readFd_);
  if (writeFd_ >= 0) close(writeFd_);
  context_ = nullptr;
  readFd_ = writeFd_ = -1;
}

bool ModbusPipe::Open(End contextEnd, std::string* error) {
  Close();
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  readFd_ = ends[0];
  writeFd_ = ends[1];
  context_ = modbus_new_rtu("pipe", 115200, 'N', 8, 1);
  if (!context_) {
    *error = std::string("cannot create a Modbus context: ") + modbus_strerror(errno);
    return false;
  }
  modbus_set_socket(context_, contextEnd == End::kReads ? readFd_ : writeFd_);
  modbus_set_indication_timeout(context_, 0, kWaitUs);
  modbus_set_byte_timeout(context_, 0, kWaitUs);
  return true;
}

void ModbusPipe::Put(const std::vector<uint8_t>& bytes) {
  // Bursts and replies are far below the pipe's capacity, so the write is never short.
  const ssize_t put = write(writeFd_, bytes.data(), bytes.size());
  (void)put;
}

std::vector<uint8_t> ModbusPipe::TakeAll() {
  std::vector<uint8_t> bytes(Unread());
  const ssize_t got = read(readFd_, bytes.data(), bytes.size());
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

size_t ModbusPipe::Unread() const {
  int unread = 0;
  return ioctl(readFd_, FIONREAD, &unread) == 0 && unread > 0 ? static_cast<size_t>(unread) : 0;
}

}  // namespace rk27sim
