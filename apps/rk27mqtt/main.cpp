// rk27mqtt: one PLC line's tags on an MQTT broker. The session's exchange thread serves the line,
// the bridge's thread reads the tags out and publishes them, and libmosquitto's thread talks to
// the broker; this thread waits for SIGTERM or Ctrl-C and then says offline before it exits.
#include <poll.h>
#include <zerin_rk27/version.h>

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/session.h"
#include "host/stop_signal.h"
#include "host/tag_file.h"
#include "rk27mqtt/bridge_stack.h"
#include "rk27mqtt/credentials.h"
#include "rk27mqtt/log.h"
#include "rk27mqtt/options.h"
#include "rk27mqtt/session_line.h"
#include "rk27mqtt/sparkplug_stack.h"
#include "simlink/sim_options.h"
#include "simlink/simulated_backend.h"

namespace {

using namespace rk27mqtt;

constexpr int kUsageError = 2;
constexpr int kSetupError = 3;
// How long the farewell "offline" may take to be acknowledged before the bridge leaves anyway.
constexpr std::chrono::milliseconds kFarewellWait{3000};

int Fail(const std::string& message, int status) {
  Log(message);
  return status;
}

void WaitForStop(const rk27host::StopSignal& stop) {
  pollfd fd{stop.WaitFd(), POLLIN, 0};
  while (!stop.Raised()) poll(&fd, 1, -1);
}

// "least-time plan, 3 read requests, turnaround 5 ms until measured": what the start line says
// of the plan polled.
std::string PlanText(const rk27host::SessionStats& stats) {
  return stats.plan + " plan, " + std::to_string(stats.readRequests) + " read requests, " +
         stats.turnaround;
}

// The line as a Sparkplug edge node until a stop; the exit status.
int RunSparkplug(const MqttOptions& options, const ClientSettings& client, LinePort& line,
                 const std::string& plan, const rk27host::StopSignal& stop) {
  SparkplugSettings settings;
  settings.group = QString::fromStdString(options.sparkplugGroup);
  settings.node = QString::fromStdString(options.sparkplugNode);
  settings.device = QString::fromStdString(options.sparkplugDevice);
  settings.line = QString::fromStdString(options.session.device);
  settings.primaryHost = QString::fromStdString(options.primaryHost);
  settings.healthInterval = options.statusInterval;
  settings.writes.deadline = options.session.writeDeadline;
  settings.defaultStation = options.session.driver.defaultStation;
  SparkplugStack stack(client, settings, line);
  std::string error;
  if (!stack.client.Start(&error)) return Fail(error, kSetupError);
  Log(std::to_string(line.Tags().size()) + " tags of " + options.session.device + " on " +
      options.broker.host + ":" + std::to_string(options.broker.port) + " as Sparkplug node " +
      settings.NodeTopic("NBIRTH").toStdString() + ", device " + options.sparkplugDevice + ", " +
      plan);
  std::thread publisher([&stack] { stack.bridge.Run(); });
  WaitForStop(stop);
  stack.bridge.RequestStop();
  publisher.join();
  // The node's death, with the birth's bdSeq, as the will would have said it.
  const bool said =
      stack.client.Stop(settings.NodeTopic("NDEATH"), stack.bridge.Death(), kFarewellWait, false);
  Log(std::string("stopped; ") + (said ? "NDEATH published" : "NDEATH left to the last will"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const QCoreApplication application(argc, argv);  // for the command-line parser's help
  MqttOptions options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) return Fail(error, kUsageError);
  if (options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs("rk27mqtt " RK27_VERSION_STRING "\n", stdout);
    return 0;
  }
  ClientSettings client;
  if (!LoadCredentials(options.credentialsFile, std::getenv, &client.credentials, &error)) {
    return Fail(error, kUsageError);
  }
  if (!rk27host::ReadTagFile(options.tagFile, &options.session.tags, &error)) {
    return Fail(error, kUsageError);
  }
  if (options.session.device == rk27simlink::kSimDevice) {
    rk27simlink::RegisterSimulatedBackend(
        rk27simlink::SimulatedPlcFor(options.sim, options.session));
  }

  // A service comes up before its PLC may: it says the line is down and keeps trying.
  options.session.startLineDown = true;
  rk27host::Session session(options.session);
  SessionLine line(session);
  const QString badName = TagNameProblem(line.Tags());
  if (!badName.isEmpty()) return Fail(options.tagFile + ": " + badName.toStdString(), kUsageError);

  rk27host::StopSignal stop;
  rk27host::StopOnSignals(&stop);
  // A broker that goes away mid-write is an error to retry, not a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  if (!session.Start(&error)) return Fail(error, kSetupError);

  client.broker = options.broker;
  client.clientId = options.clientId;
  client.caFile = options.caFile;
  if (!options.sparkplugGroup.empty()) {
    return RunSparkplug(options, client, line, PlanText(session.Stats()), stop);
  }
  BridgeSettings bridgeSettings;
  bridgeSettings.prefix = QString::fromStdString(options.prefix);
  bridgeSettings.keepAlive = options.keepAlive;
  bridgeSettings.statusInterval = options.statusInterval;
  bridgeSettings.writes.deadline = options.session.writeDeadline;
  BridgeStack stack(client, bridgeSettings, line);
  if (!stack.client.Start(&error)) return Fail(error, kSetupError);
  Log(std::to_string(line.Tags().size()) + " tags of " + options.session.device + " on " +
      options.broker.host + ":" + std::to_string(options.broker.port) + " as " + options.clientId +
      " under " + options.prefix + "/, " + PlanText(session.Stats()));

  std::thread publisher([&stack] { stack.bridge.Run(); });
  WaitForStop(stop);
  stack.bridge.RequestStop();
  publisher.join();
  stack.bridge.PublishFarewell();
  const bool said = stack.client.Stop(stack.bridge.TopicNames().Status(), Bridge::StoppedPayload(),
                                      kFarewellWait);
  session.Stop();
  Log(std::string("stopped; ") +
      (said ? "the broker has the offline status" : "offline left to the last will"));
  return 0;
}
