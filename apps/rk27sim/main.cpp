// rk27sim: simulated RK27 PLC stations on a serial line, a pseudo-terminal or TCP.
#include <signal.h>
#include <unistd.h>
#include <zerin_rk27/version.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "rk27sim/command_line.h"
#include "simulator/simulated_plc.h"

namespace {

using rk27sim::AreaKind;

// Exit status for a refused command line. A pseudo-terminal that cannot be opened or a simulator
// that cannot start gives 1, so a script can tell the two apart.
constexpr int kUsageError = 2;

// Writes one preset to every simulated station. Both address lookups are used unchecked, so the
// preset must come from ParseCommandLine, which accepts only addresses it could parse.
void ApplyPreset(const rk27sim::Preset& preset, const std::vector<int>& stations,
                 rk27sim::SimulatedPlc& plc) {
  const int address = *rk27sim::ModbusAddress(preset.address.areaType, preset.address.index);
  const AreaKind kind = rk27sim::AreaByNumber(preset.address.areaType)->kind;
  // A negative value wraps to its two's complement: -1 becomes 0xFFFFFFFF, of which a register
  // keeps the low half, 0xFFFF.
  const auto value = static_cast<uint32_t>(preset.value);
  for (int station : stations) {
    if (kind == AreaKind::kBits) {
      plc.SetCoil(station, address, value != 0);
    } else {
      plc.SetRegister(station, address, static_cast<uint16_t>(value));
      // A 32-bit counter fills two registers, low half first. 100000 is 0x186A0, so the first gets
      // 0x86A0 and the next one 1.
      if (kind == AreaKind::kCounters32) {
        plc.SetRegister(station, address + 1, static_cast<uint16_t>(value >> 16));
      }
    }
  }
}

void PrintCounters(const rk27sim::SimCounters& c) {
  std::cout << "requests " << c.requests << " replies " << c.replies << " dropped " << c.dropped
            << " delayed " << c.delayed << " truncated " << c.truncated << " corrupted "
            << c.corrupted << " duplicated " << c.duplicated << " exceptions " << c.exceptions
            << " misframed " << c.misframed << " rejected " << c.rejected << " relay frames "
            << c.relayFrames << std::endl;
}

// "rk27sim: 19200 8E1, Modbus RTU, stations 1,2, on /dev/pts/3": the served line comes last.
std::string SettingsLine(const rk27sim::SimSettings& s, const std::string& path) {
  std::string stations;
  for (int station : s.stations)
    stations += (stations.empty() ? "" : ",") + std::to_string(station);
  // The order of these tests does not matter for a parsed command line, as ParseCommandLine
  // refuses relay frames together with Modbus TCP.
  const char* frames = s.relay                                     ? "relay frames"
                       : s.network == rk27sim::Network::kModbusTcp ? "Modbus TCP"
                                                                   : "Modbus RTU";
  return "rk27sim: " + std::to_string(s.baud) + " 8" + s.parity + std::to_string(s.stopBits) +
         (s.pace ? " paced" : "") + (s.echo ? " echoing" : "") + ", " + frames + ", stations " +
         stations + ", on " + path;
}

// What a master opens: the device, the pty's slave side, or the address to connect to, an IPv6
// host in brackets.
std::string ServedLine(const rk27sim::CommandLine& line, const rk27sim::SimulatedPlc& plc,
                       const std::string& slavePath) {
  // The port comes from the running simulator, not from the settings, where 0 only asks for a free
  // one. So main calls this after Start.
  const std::string& host = line.settings.listenHost;
  const std::string address = (host.find(':') == std::string::npos ? host : "[" + host + "]") +
                              ":" + std::to_string(plc.ListeningPort());
  switch (line.settings.network) {
    case rk27sim::Network::kNone:
      return line.pty ? slavePath : line.settings.device;
    case rk27sim::Network::kRtuOverTcp:
      return "tcp://" + address;
    case rk27sim::Network::kModbusTcp:
      return "mbap://" + address;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  rk27sim::CommandLine line;
  std::string error;
  if (!rk27sim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &line, &error)) {
    std::cerr << "rk27sim: " << error << "\n(rk27sim --help lists the options)" << std::endl;
    return kUsageError;
  }
  if (line.help) {
    std::cout << rk27sim::Usage();
    return 0;
  }
  if (line.version) {
    std::cout << "rk27sim " RK27_VERSION_STRING << std::endl;
    return 0;
  }

  // Blocked before the serving thread starts, so that only sigwait below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::string slavePath;
  if (line.pty) {
    // The descriptor must be in the settings before the simulator is built from them below.
    line.settings.fd = rk27sim::OpenPseudoTerminal(&slavePath, &error);
    if (line.settings.fd < 0) {
      std::cerr << "rk27sim: cannot open a pseudo-terminal: " << error << std::endl;
      return 1;
    }
  }
  rk27sim::SimulatedPlc plc(line.settings);
  // Presets go in before Start, so no master can read a value that is about to change.
  for (const rk27sim::Preset& preset : line.presets) {
    ApplyPreset(preset, line.settings.stations, plc);
  }
  if (!plc.Start(&error)) {
    std::cerr << "rk27sim: " << error << std::endl;
    return 1;
  }
  // Printed only once Start has succeeded, so a script may wait for this line and then connect.
  // The flush of endl matters when the output is a pipe, where the line could otherwise sit in the
  // buffer.
  std::cout << SettingsLine(line.settings, ServedLine(line, plc, slavePath)) << std::endl;

  int received = 0;
  // A stop signal that arrived during the set-up, after the blocking above, is still pending and
  // ends this wait at once.
  sigwait(&stopSignals, &received);
  plc.Stop();
  PrintCounters(plc.Counters());
  // main opened this descriptor, so main closes it, and only after Stop, since the simulator was
  // given it to serve.
  if (line.pty) close(line.settings.fd);
  return 0;
}
