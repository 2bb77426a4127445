#include "rk27mqtt/broker_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QTextStream>
#include <chrono>

namespace rk27mqtt {
namespace {

constexpr int kStartWaitMs = 5000;
// Free ports picked for a broker that found its port taken after all (another test's broker
// picked the same one a moment earlier).
constexpr int kPortAttempts = 5;
// What the broker prints once its listeners are open.
constexpr const char* kRunning = " running";
constexpr int kStopWaitMs = 5000;
constexpr std::chrono::milliseconds kProbeInterval{10};

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(port);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

BrokerProcess::BrokerProcess() {
  process_.setProcessChannelMode(QProcess::MergedChannels);
}

BrokerProcess::~BrokerProcess() {
  Stop();
}

bool BrokerProcess::Start(int port) {
  if (port != 0) return StartOn(port);
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    if (StartOn(FreePort())) return true;
  }
  return false;
}

bool BrokerProcess::StartOn(int port) {
  port_ = port;
  log_.clear();
  const QString config = dir_.filePath("mosquitto.conf");
  {
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QTextStream out(&file);
    // Run as root, the broker would switch to its own user, which cannot write the folder.
    const passwd* self = getpwuid(geteuid());
    out << "user " << (self != nullptr ? self->pw_name : "mosquitto") << "\n"
        << "listener " << port_ << " 127.0.0.1\n"
        << "allow_anonymous " << (anonymous ? "true" : "false") << "\n"
        << "persistence true\n"
        << "persistence_location " << dir_.path() << "/\n"
        << "log_dest stderr\n"  // unbuffered: its word that it runs comes at once
        << extraConfig;
  }
  process_.start(MOSQUITTO_BROKER_PATH, {"-c", config});
  if (!process_.waitForStarted()) return false;
  // Its own word that it listens, not only a connection to the port, which another broker may
  // hold.
  for (int waited = 0; waited < kStartWaitMs; waited += int(kProbeInterval.count())) {
    process_.waitForReadyRead(int(kProbeInterval.count()));
    log_ += process_.readAll();
    if (log_.contains(kRunning) && Accepts(port_)) return true;
    if (process_.state() == QProcess::NotRunning) return false;
  }
  return false;
}

void BrokerProcess::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(kStopWaitMs)) process_.kill();
  process_.waitForFinished();
}

QString BrokerProcess::Log() {
  log_ += process_.readAll();
  return QString::fromLocal8Bit(log_);
}

}  // namespace rk27mqtt
