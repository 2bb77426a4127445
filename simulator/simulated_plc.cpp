#include "simulator/simulated_plc.h"

#include <sys/prctl.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "simulator/fault_injector.h"
#include "simulator/line_pacer.h"
#include "simulator/live_data.h"
#include "simulator/modbus_receiver.h"
#include "simulator/relay_frame.h"
#include "simulator/reply_builder.h"
#include "simulator/rtu_request_length.h"
#include "simulator/serial_line.h"
#include "simulator/station_image.h"
#include "simulator/stream_clients.h"
#include "wire/mbap_frame.h"
#include "wire/modbus_limits.h"

namespace rk27sim {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kTick(20);           // how often live values and the stop flag are looked at
constexpr milliseconds kHangUpPause(20);    // while nobody holds the other end of the line
constexpr milliseconds kMinimumGap(5);      // a pseudo-terminal has no character timing of its own
constexpr milliseconds kRelayTimeout(200);  // silence that abandons a relay frame
constexpr size_t kBurstLimit = 4096;
constexpr unsigned kExceptionCode = MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE;
// What a gateway answers for a unit id that no station on its line answers to, and for a request
// whose serial reply failed its check.
constexpr unsigned kTargetFailed = MODBUS_EXCEPTION_GATEWAY_TARGET;
// A paced reply goes out in parts of about this length, each once its characters are through.
constexpr std::chrono::microseconds kPacingStep(1000);
constexpr unsigned long kPacingSlackNs = 1000;

std::string CheckSettings(const SimSettings& settings) {
  if (settings.device.empty() && settings.fd < 0 && settings.network == Network::kNone) {
    return "no device, descriptor or network to serve";
  }
  if (settings.network != Network::kNone &&
      (settings.listenPort < 0 || settings.listenPort > 65535)) {
    return "the TCP port must be 0 to 65535";
  }
  if (settings.network == Network::kModbusTcp && settings.relay) {
    return "relay frames do not travel over Modbus TCP";
  }
  if (settings.network == Network::kModbusTcp && settings.echo) {
    return "an echo belongs to a serial line, not to Modbus TCP";
  }
  if (settings.baud <= 0) return "the baud rate must be above 0";
  if (!rk27wire::IsParity(settings.parity)) return "the parity must be N, E or O";
  if (settings.stopBits < rk27wire::kMinStopBits || settings.stopBits > rk27wire::kMaxStopBits) {
    return "the stop bits must be " + std::to_string(rk27wire::kMinStopBits) + " or " +
           std::to_string(rk27wire::kMaxStopBits);
  }
  if (settings.stations.empty()) return "no station to simulate";
  for (int station : settings.stations) {
    if (station < rk27wire::kFirstStation || station > rk27wire::kLastStation) {
      return "stations are " + std::to_string(rk27wire::kFirstStation) + " to " +
             std::to_string(rk27wire::kLastStation);
    }
  }
  const FaultSettings& f = settings.faults;
  for (double p :
       {f.drop, f.delay, f.truncate, f.corrupt, f.duplicate, f.exception, f.wrongFraming}) {
    if (!(p >= 0 && p <= 1)) return "fault probabilities are 0 to 1";
  }
  if (f.delayMs < 0) return "the delay must not be negative";
  return "";
}

// Wakes sleeping waits as soon as the simulator stops.
class StopSignal {
 public:
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = false;
  }
  void Raise() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }
  bool Raised() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
  }
  // True when stopped before `duration` ran out.
  bool WaitFor(milliseconds duration) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, duration, [this] { return stopped_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
};

}  // namespace

struct SimulatedPlc::Impl {
  explicit Impl(SimSettings s)
      : settings(std::move(s)),
        pacer({settings.baud, settings.parity, settings.stopBits}, settings.turnaround),
        faults(settings.faults),
        live(LiveData::Clock::now()) {
    for (int number : std::set<int>(settings.stations.begin(), settings.stations.end())) {
      stations.push_back({number, std::make_unique<StationImage>()});
    }
  }

  struct Station {
    int number;
    std::unique_ptr<StationImage> image;
  };

  StationImage* Find(int number) const {
    for (const Station& station : stations) {
      if (station.number == number) return station.image.get();
    }
    return nullptr;
  }

  // The request being answered: when it began to arrive, its length on an RTU line, and the
  // transaction it came in on Modbus TCP.
  struct Exchange {
    LinePacer::Clock::time_point arrival;
    size_t requestBytes = 0;
    std::optional<uint16_t> transactionId;
  };

  void Serve();
  void ServeClients();
  void ServeRequest();
  void AdvanceLiveData();
  void ServeModbus();
  void ServeRelay();
  bool ServeModbusTcp();
  void Answer(const uint8_t* request, int length, Exchange exchange);
  void Send(const FaultPlan& plan, const std::vector<uint8_t>& reply, const Exchange& exchange);
  void Transmit(const std::vector<uint8_t>& wire, size_t lineBytes, const Exchange& exchange);
  void Count(uint64_t SimCounters::*counter) {
    std::lock_guard<std::mutex> lock(countersMutex);
    ++(counters.*counter);
  }

  const SimSettings settings;
  std::vector<Station> stations;
  mutable std::mutex imagesMutex;  // every image: the serving thread and the accessors
  mutable std::mutex countersMutex;
  SimCounters counters;
  SerialLine line;
  StreamClients clients;
  LinePacer pacer;
  ModbusReceiver receiver;
  ReplyBuilder replies;
  FaultInjector faults;
  LiveData live;
  StopSignal stop;
  std::thread server;
};

void SimulatedPlc::Impl::Serve() {
  // Paced replies wake at their characters' times; the default slack of 50 us would add up to
  // that much to every reply.
  if (settings.pace) prctl(PR_SET_TIMERSLACK, kPacingSlackNs);
  while (!stop.Raised()) {
    if (settings.live) AdvanceLiveData();
    if (settings.network != Network::kNone) {
      ServeClients();
      continue;
    }
    switch (line.Wait(kTick)) {
      case SerialLine::Input::kIdle:
        break;
      case SerialLine::Input::kHungUp:
        stop.WaitFor(kHangUpPause);
        break;
      case SerialLine::Input::kData:
        ServeRequest();
        break;
    }
  }
}

// One request of one client; the clients take turns, as they would on the one line behind a
// device server or gateway.
void SimulatedPlc::Impl::ServeClients() {
  const int client = clients.NextWithInput(kTick);
  if (client < 0) return;
  line.Attach(client);
  if (settings.network == Network::kModbusTcp) {
    // A stream that has lost its framing cannot be trusted again.
    if (!ServeModbusTcp()) clients.Drop(client);
  } else {
    ServeRequest();
  }
}

void SimulatedPlc::Impl::ServeRequest() {
  if (settings.relay) {
    ServeRelay();
  } else {
    ServeModbus();
  }
}

void SimulatedPlc::Impl::AdvanceLiveData() {
  const LiveData::Steps steps = live.Due(LiveData::Clock::now());
  std::lock_guard<std::mutex> lock(imagesMutex);
  for (Station& station : stations) LiveData::Apply(steps, *station.image);
}

// A request is followed by silence until the reply: the standard's 3.5 characters, or longer
// where the line has no timing of its own. A paced line needs no silence: each request is read
// as far as its function code says and answered at the time the line would allow.
void SimulatedPlc::Impl::ServeModbus() {
  const Exchange exchange{LinePacer::Clock::now(), 0, std::nullopt};
  const auto gap = std::max<SerialLine::Duration>(line.CharacterTime() * 7 / 2, kMinimumGap);
  const std::vector<uint8_t> burst = settings.pace
                                         ? line.ReadFrame(gap, kBurstLimit, RtuRequestLength)
                                         : line.ReadBurst(gap, kBurstLimit);
  if (settings.echo) line.Write(burst);
  const int rejected = receiver.Feed(
      burst, [this](int station) { return Find(station) != nullptr; },
      [&](const uint8_t* request, int length) {
        Answer(request, length, {exchange.arrival, static_cast<size_t>(length), std::nullopt});
      });
  std::lock_guard<std::mutex> lock(countersMutex);
  counters.rejected += static_cast<uint64_t>(rejected);
}

// As a gateway does: the Modbus TCP request goes onto the RTU line as the request it carries,
// and the RTU reply comes back under the request's transaction id.
bool SimulatedPlc::Impl::ServeModbusTcp() {
  const auto arrival = LinePacer::Clock::now();
  std::vector<uint8_t> frame(rk27wire::kMbapHeaderSize);
  bool whole = line.ReadExact(frame.data(), frame.size(), kRelayTimeout);
  const size_t length = whole ? rk27wire::MbapFrameLength(frame.data()) : 0;
  if (length != 0) {
    frame.resize(length);
    whole = line.ReadExact(frame.data() + rk27wire::kMbapHeaderSize,
                           length - rk27wire::kMbapHeaderSize, kRelayTimeout);
  }
  const std::optional<rk27wire::MbapFrame> request =
      whole && length != 0 ? rk27wire::RtuFromMbap(frame.data(), length) : std::nullopt;
  if (!request) {
    Count(&SimCounters::rejected);
    return false;
  }
  const Exchange exchange{arrival, request->rtu.size(), request->transactionId};
  const int station = request->rtu[0];
  if (station != MODBUS_BROADCAST_ADDRESS && !Find(station)) {
    Count(&SimCounters::requests);
    Send(FaultPlan{}, replies.Exception(request->rtu.data(), kTargetFailed), exchange);
    return true;
  }
  Answer(request->rtu.data(), static_cast<int>(request->rtu.size()), exchange);
  return true;
}

void SimulatedPlc::Impl::ServeRelay() {
  const auto arrival = LinePacer::Clock::now();
  std::vector<uint8_t> frame(kRelayHeaderSize);
  bool complete = line.ReadExact(frame.data(), kRelayHeaderSize, kRelayTimeout);
  const size_t length = complete ? RelayFrameLength(frame.data()) : 0;
  complete = complete && length <= kRelayFrameLimit;
  if (complete) {
    frame.resize(length);
    complete =
        line.ReadExact(frame.data() + kRelayHeaderSize, length - kRelayHeaderSize, kRelayTimeout);
  }
  if (settings.echo && complete) line.Write(frame);
  const std::optional<RelayRequest> request = complete ? DecodeRelayFrame(frame) : std::nullopt;
  if (!request) {
    Count(&SimCounters::rejected);
    line.ReadBurst(kRelayTimeout, kBurstLimit);  // skip the rest, to start afresh on silence
    return;
  }
  if (request->station != MODBUS_BROADCAST_ADDRESS && !Find(request->station)) return;
  Count(&SimCounters::relayFrames);
  const std::vector<uint8_t> modbus = ModbusRequestFor(*request);
  Answer(modbus.data(), static_cast<int>(modbus.size()), {arrival, length, std::nullopt});
}

// Every reply is built as bytes first; the fault plan then decides what reaches the line.
void SimulatedPlc::Impl::Answer(const uint8_t* request, int length, Exchange exchange) {
  Count(&SimCounters::requests);
  const int station = request[0];
  if (station == MODBUS_BROADCAST_ADDRESS) {
    std::lock_guard<std::mutex> lock(imagesMutex);
    for (Station& each : stations) replies.Reply(request, length, each.image->Mapping());
    return;
  }
  const FaultPlan drawn = faults.Draw();
  const FaultPlan plan = exchange.transactionId ? FaultInjector::BehindGateway(drawn) : drawn;
  std::vector<uint8_t> reply;
  if (plan.targetFailed) {
    reply = replies.Exception(request, kTargetFailed);
  } else if (plan.exception) {
    reply = replies.Exception(request, kExceptionCode);
  } else {
    std::lock_guard<std::mutex> lock(imagesMutex);
    reply = replies.Reply(request, length, Find(station)->Mapping());
  }
  {
    std::lock_guard<std::mutex> lock(countersMutex);
    FaultInjector::Count(plan, counters);
  }
  Send(plan, reply, exchange);
}

// The faults act on the reply as it goes out, RTU or Modbus TCP; a Modbus TCP reply cut short is
// what a gateway that lost its connection midway would leave.
void SimulatedPlc::Impl::Send(const FaultPlan& plan, const std::vector<uint8_t>& reply,
                              const Exchange& exchange) {
  if (plan.drop) return;
  std::vector<uint8_t> wire = reply;
  if (exchange.transactionId) {
    wire = rk27wire::MbapFromRtu(*exchange.transactionId, reply.data(), reply.size());
  }
  FaultInjector::Damage(plan, {settings.baud, settings.parity, settings.stopBits}, wire);
  if (plan.delay && stop.WaitFor(milliseconds(settings.faults.delayMs))) return;
  Transmit(wire, reply.size(), exchange);
  if (plan.duplicate) {
    // The copy follows on the heels of the first, as a line that echoes a frame would bring it.
    Transmit(wire, reply.size(), {LinePacer::Clock::now(), 0, exchange.transactionId});
  }
}

// A paced reply begins when the line would let it and takes its characters' time: an RTU reply
// leaves part by part, a gateway's reply leaves whole once the RTU reply of `lineBytes` behind it
// is in.
void SimulatedPlc::Impl::Transmit(const std::vector<uint8_t>& wire, size_t lineBytes,
                                  const Exchange& exchange) {
  if (!settings.pace) {
    line.Write(wire);
    return;
  }
  const auto start = pacer.ReplyStart(exchange.arrival, exchange.requestBytes);
  pacer.BusyUntil(pacer.Received(start, exchange.transactionId ? lineBytes : wire.size()));
  if (exchange.transactionId) {
    std::this_thread::sleep_until(pacer.Received(start, lineBytes));
    line.Write(wire);
    return;
  }
  const size_t step = pacer.CharactersWithin(kPacingStep);
  for (size_t sent = 0; sent < wire.size();) {
    const size_t part = std::min(step, wire.size() - sent);
    std::this_thread::sleep_until(pacer.Received(start, sent + part));
    line.Write(std::vector<uint8_t>(wire.begin() + static_cast<long>(sent),
                                    wire.begin() + static_cast<long>(sent + part)));
    sent += part;
  }
}

SimulatedPlc::SimulatedPlc(SimSettings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}

SimulatedPlc::~SimulatedPlc() {
  Stop();
}

bool SimulatedPlc::Start(std::string* error) {
  if (impl_->server.joinable()) {
    *error = "already running";
    return false;
  }
  *error = CheckSettings(impl_->settings);
  if (!error->empty()) return false;
  const SimSettings& settings = impl_->settings;
  const bool listening = settings.network == Network::kNone ||
                         impl_->clients.Listen(settings.listenHost, settings.listenPort, error);
  if (!listening || !impl_->line.Open(settings, error) || !impl_->receiver.Open(error) ||
      !impl_->replies.Open(error)) {
    impl_->line.Close();
    impl_->clients.Close();
    return false;
  }
  impl_->stop.Reset();
  impl_->live = LiveData(LiveData::Clock::now());
  impl_->server = std::thread([this] { impl_->Serve(); });
  return true;
}

void SimulatedPlc::Stop() {
  if (!impl_->server.joinable()) return;
  impl_->stop.Raise();
  impl_->server.join();
  impl_->line.Close();
  impl_->clients.Close();
}

int SimulatedPlc::ListeningPort() const {
  return impl_->clients.Port();
}

bool SimulatedPlc::Coil(int station, int address) const {
  std::lock_guard<std::mutex> lock(impl_->imagesMutex);
  const StationImage* image = impl_->Find(station);
  return image && image->Coil(address);
}

uint16_t SimulatedPlc::Register(int station, int address) const {
  std::lock_guard<std::mutex> lock(impl_->imagesMutex);
  const StationImage* image = impl_->Find(station);
  return image ? image->Register(address) : 0;
}

void SimulatedPlc::SetCoil(int station, int address, bool on) {
  std::lock_guard<std::mutex> lock(impl_->imagesMutex);
  if (StationImage* image = impl_->Find(station)) image->SetCoil(address, on);
}

void SimulatedPlc::SetRegister(int station, int address, uint16_t value) {
  std::lock_guard<std::mutex> lock(impl_->imagesMutex);
  if (StationImage* image = impl_->Find(station)) image->SetRegister(address, value);
}

SimCounters SimulatedPlc::Counters() const {
  std::lock_guard<std::mutex> lock(impl_->countersMutex);
  return impl_->counters;
}

}  // namespace rk27sim
