/*
 * Runs a simulated PLC on one serving thread, which waits on the line, advances the live values
 * and answers Modbus or relay requests from per-station images. Both request forms end in Answer,
 * which builds the reply, lets a drawn fault plan alter it and passes it to Send. The public
 * accessors may run on other threads, so images and counters each have their own mutex. Start
 * opens the line before the thread begins, and Stop joins the thread before closing it.
 */
#include "sim/simulated_plc.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "sim/fault_injector.h"
#include "sim/live_data.h"
#include "sim/modbus_receiver.h"
#include "sim/relay_frame.h"
#include "sim/reply_builder.h"
#include "sim/serial_line.h"
#include "sim/station_image.h"

namespace rk27sim {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kTick(20);           // how often live values and the stop flag are looked at
constexpr milliseconds kHangUpPause(20);    // while nobody holds the other end of the line
constexpr milliseconds kMinimumGap(5);      // a pseudo-terminal has no character timing of its own
constexpr milliseconds kRelayTimeout(200);  // silence that abandons a relay frame
constexpr size_t kBurstLimit = 4096;
constexpr unsigned kExceptionCode = MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE;

// Returns the first problem found, or an empty text when the settings can be used.
std::string CheckSettings(const SimSettings& settings) {
  if (settings.device.empty() && settings.fd < 0) return "no device and no descriptor to serve";
  if (settings.baud <= 0) return "the baud rate must be above 0";
  if (settings.parity != 'N' && settings.parity != 'E' && settings.parity != 'O') {
    return "the parity must be N, E or O";
  }
  if (settings.stopBits != 1 && settings.stopBits != 2) return "the stop bits must be 1 or 2";
  if (settings.stations.empty()) return "no station to simulate";
  for (int station : settings.stations) {
    if (station < 1 || station > 247) return "stations are 1 to 247";
  }
  const FaultSettings& f = settings.faults;
  for (double p : {f.drop, f.delay, f.truncate, f.corrupt, f.duplicate, f.exception}) {
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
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
      // The flag changes under the mutex, so a waiter cannot miss the wake-up between testing the
      // flag and going to sleep.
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
    // The predicate makes a wait that begins after Raise return at once, and keeps a spurious
    // wake-up from ending it early.
    return changed_.wait_for(lock, duration, [this] { return stopped_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
};

}  // namespace

struct SimulatedPlc::Impl {
  // Members are initialised in declaration order, so settings is already filled when faults reads
  // from it. The set sorts the stations and removes repeats: 3, 1, 3 gives images for 1 and 3.
  explicit Impl(SimSettings s)
      : settings(std::move(s)), faults(settings.faults), live(LiveData::Clock::now()) {
    for (int number : std::set<int>(settings.stations.begin(), settings.stations.end())) {
      stations.push_back({number, std::make_unique<StationImage>()});
    }
  }

  struct Station {
    int number;
    std::unique_ptr<StationImage> image;
  };

  // Null for a station that is not simulated. The list is fixed after construction, so the search
  // needs no lock, but using the image's contents needs imagesMutex.
  StationImage* Find(int number) const {
    for (const Station& station : stations) {
      if (station.number == number) return station.image.get();
    }
    return nullptr;
  }

  void Serve();
  void AdvanceLiveData();
  void ServeModbus();
  void ServeRelay();
  void Answer(const uint8_t* request, int length);
  void Send(const FaultPlan& plan, const std::vector<uint8_t>& reply);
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
  ModbusReceiver receiver;
  ReplyBuilder replies;
  FaultInjector faults;
  LiveData live;
  StopSignal stop;
  std::thread server;
};

void SimulatedPlc::Impl::Serve() {
  while (!stop.Raised()) {
    if (settings.live) AdvanceLiveData();
    switch (line.Wait(kTick)) {
      case SerialLine::Input::kIdle:
        break;
      case SerialLine::Input::kHungUp:
        // Keeps the loop from spinning while the line is hung up; Raise still ends the pause at
        // once.
        stop.WaitFor(kHangUpPause);
        break;
      case SerialLine::Input::kData:
        if (settings.relay) {
          ServeRelay();
        } else {
          ServeModbus();
        }
        break;
    }
  }
}

void SimulatedPlc::Impl::AdvanceLiveData() {
  // The steps are worked out once and applied to all stations under one lock, so accessors never
  // see some stations advanced and others not.
  const LiveData::Steps steps = live.Due(LiveData::Clock::now());
  std::lock_guard<std::mutex> lock(imagesMutex);
  for (Station& station : stations) LiveData::Apply(steps, *station.image);
}

// A request is followed by silence until the reply: the standard's 3.5 characters, or longer
// where the line has no timing of its own.
void SimulatedPlc::Impl::ServeModbus() {
  // 7 / 2 is the 3.5 characters in whole numbers: a 2 ms character gives 7 ms, while a 1 ms one
  // gives 3.5 ms and is raised to 5 ms.
  const auto gap = std::max<SerialLine::Duration>(line.CharacterTime() * 7 / 2, kMinimumGap);
  const std::vector<uint8_t> burst = line.ReadBurst(gap, kBurstLimit);
  const int rejected = receiver.Feed(
      burst, [this](int station) { return Find(station) != nullptr; },
      [this](const uint8_t* request, int length) { Answer(request, length); });
  // Locked only after Feed, because Answer, called from the callback, takes the same mutex and it
  // is not recursive.
  std::lock_guard<std::mutex> lock(countersMutex);
  counters.rejected += static_cast<uint64_t>(rejected);
}

void SimulatedPlc::Impl::ServeRelay() {
  std::vector<uint8_t> frame(kRelayHeaderSize);
  bool complete = line.ReadExact(frame.data(), kRelayHeaderSize, kRelayTimeout);
  const size_t length = complete ? RelayFrameLength(frame.data()) : 0;
  // The length comes from the received header, so it is checked against the limit before the
  // buffer grows to it.
  complete = complete && length <= kRelayFrameLimit;
  if (complete) {
    frame.resize(length);
    complete =
        line.ReadExact(frame.data() + kRelayHeaderSize, length - kRelayHeaderSize, kRelayTimeout);
  }
  const std::optional<RelayRequest> request = complete ? DecodeRelayFrame(frame) : std::nullopt;
  if (!request) {
    Count(&SimCounters::rejected);
    line.ReadBurst(kRelayTimeout, kBurstLimit);  // skip the rest, to start afresh on silence
    return;
  }
  // A frame for an unknown station gets no reply and is not counted as rejected; a broadcast goes
  // on to Answer.
  if (request->station != MODBUS_BROADCAST_ADDRESS && !Find(request->station)) return;
  Count(&SimCounters::relayFrames);
  // From here a relay request is handled as a Modbus one, so it adds to both relayFrames and
  // requests.
  const std::vector<uint8_t> modbus = ModbusRequestFor(*request);
  Answer(modbus.data(), static_cast<int>(modbus.size()));
}

// Every reply is built as bytes first; the fault plan then decides what reaches the line.
void SimulatedPlc::Impl::Answer(const uint8_t* request, int length) {
  Count(&SimCounters::requests);
  const int station = request[0];
  if (station == MODBUS_BROADCAST_ADDRESS) {
    std::lock_guard<std::mutex> lock(imagesMutex);
    // A broadcast acts on every image, and the replies built are thrown away. No fault is drawn
    // for it.
    for (Station& each : stations) replies.Reply(request, length, each.image->Mapping());
    return;
  }
  const FaultPlan plan = faults.Draw();
  std::vector<uint8_t> reply;
  // An injected exception bypasses the image, so a write answered this way changes nothing.
  if (plan.exception) {
    reply = replies.Exception(request, kExceptionCode);
  } else {
    std::lock_guard<std::mutex> lock(imagesMutex);
    // Find cannot return null here, since both callers have checked the station. The lock ends
    // with this block, so a delayed reply does not hold up the accessors.
    reply = replies.Reply(request, length, Find(station)->Mapping());
  }
  FaultInjector::Damage(plan, reply);
  {
    std::lock_guard<std::mutex> lock(countersMutex);
    FaultInjector::Count(plan, counters);
  }
  Send(plan, reply);
}

void SimulatedPlc::Impl::Send(const FaultPlan& plan, const std::vector<uint8_t>& reply) {
  // Only the reply is lost: a request that reached the image has already been carried out.
  if (plan.drop) return;
  // A stop during the delay abandons the reply, so Stop need not wait for the whole delay.
  if (plan.delay && stop.WaitFor(milliseconds(settings.faults.delayMs))) return;
  line.Write(reply);
  if (plan.duplicate) line.Write(reply);
}

SimulatedPlc::SimulatedPlc(SimSettings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}

SimulatedPlc::~SimulatedPlc() {
  Stop();
}

bool SimulatedPlc::Start(std::string* error) {
  // The thread stays joinable until Stop joins it, so a second Start without a Stop is refused.
  if (impl_->server.joinable()) {
    *error = "already running";
    return false;
  }
  *error = CheckSettings(impl_->settings);
  if (!error->empty()) return false;
  if (!impl_->line.Open(impl_->settings, error) || !impl_->receiver.Open(error) ||
      !impl_->replies.Open(error)) {
    impl_->line.Close();
    return false;
  }
  // Cleared before the thread starts; a flag left raised by an earlier Stop would end Serve at
  // once.
  impl_->stop.Reset();
  // Live time restarts here, so the time since construction or an earlier run does not fall due as
  // steps.
  impl_->live = LiveData(LiveData::Clock::now());
  impl_->server = std::thread([this] { impl_->Serve(); });
  return true;
}

void SimulatedPlc::Stop() {
  if (!impl_->server.joinable()) return;
  // Raise must precede join, or Serve would never return. The line closes last because the thread
  // uses it until then.
  impl_->stop.Raise();
  impl_->server.join();
  impl_->line.Close();
}

// An unknown station reads as off here and as 0 in Register; the setters ignore it.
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

// Returns a copy made under the lock, so the caller can read it while the server goes on counting.
SimCounters SimulatedPlc::Counters() const {
  std::lock_guard<std::mutex> lock(impl_->countersMutex);
  return impl_->counters;
}

}  // namespace rk27sim
