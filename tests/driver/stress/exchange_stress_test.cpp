// The exchange loop at full speed against the simulated PLC over a pseudo-terminal, while eight
// screen threads read, write and queue one-shot reads as fast as they can. Fails on a deadlock
// (no progress for 10 s), a torn value, a list beyond its bound or memory that keeps growing.
//
// Relay frames are read by the simulator by their length byte, so they run as fast as the
// pseudo-terminal carries them; Modbus RTU frames end with the simulator's 5 ms of silence, which
// bounds that run to some 200 exchanges a second. RK27_STRESS_EXCHANGES sets the number of relay
// exchanges (default 100000); the Modbus RTU run makes a fiftieth of them.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "core/mutex_guard.h"
#include "core/register_areas.h"
#include "core/setup.h"
#include "e2e/raw_line.h"
#include "e2e/sim_on_pty.h"
#include "exchange/exchange.h"
#include "mirror/mirror.h"
#include "planning/planning.h"
#include "support/driver_fixture.h"

namespace rk27::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kStation = 1;
constexpr int kScreens = 8;
constexpr int kBlockSize = 32;
// D0-D31 is one cyclic read whose registers the exchange thread sets to one value between
// exchanges; each screen owns D1000 + 16s to + 7, which it writes whole and reads back.
constexpr int kPatternBlock = 32;
constexpr int kRegionBase = 1000;
constexpr int kRegionStride = 16;
constexpr int kRegionUnits = 8;
constexpr int kOnceReadBound = 1024;
// Each screen's range is pending at most once besides the head being sent.
constexpr int kWriteListBound = kScreens + 1;
constexpr milliseconds kAnyLengthWindow(1000);
constexpr auto kStallLimit = std::chrono::seconds(10);
constexpr long kRssGrowthBoundKb = 64 * 1024;

// AddressSanitizer keeps freed blocks in quarantine, hundreds of MiB of them, so resident memory
// says nothing there; its leak checker stands in for the bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRssMeaningful = false;
#else
constexpr bool kRssMeaningful = true;
#endif

constexpr long kModbusShare = 50;

long ExchangesWanted(bool relay) {
  const char* text = std::getenv("RK27_STRESS_EXCHANGES");
  const long relayExchanges = text ? std::atol(text) : 100000;
  return relay ? relayExchanges : relayExchanges / kModbusShare;
}

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

QByteArray WordsOf(int value, int units) {
  QByteArray data;
  for (int i = 0; i < units; ++i) {
    data.append(static_cast<char>(value & 0xFF));
    data.append(static_cast<char>((value >> 8) & 0xFF));
  }
  return data;
}

// True when `units` 16-bit values, least significant byte first, are all equal.
bool AllEqual(const QByteArray& values, int units) {
  for (int i = 1; i < units; ++i)
    if (values[2 * i] != values[0] || values[2 * i + 1] != values[1]) return false;
  return true;
}

uint16_t WordAt(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint16_t WordAt(const QByteArray& values, int unit) {
  return WordAt(reinterpret_cast<const uint8_t*>(values.constData()) + 2 * unit);
}

struct Progress {
  std::atomic<long> exchanges{0};
  std::atomic<long> screenCalls{0};
  std::atomic<long> torn{0};
  std::atomic<long> foreign{0};  // a screen's region holding a value it never wrote
  std::atomic<bool> stop{false};
};

// Fails the whole process when neither the exchange loop nor the screens move for kStallLimit:
// a deadlocked test cannot be ended any other way.
void Watchdog(const Progress& progress, const std::atomic<bool>& done) {
  long lastExchanges = -1, lastCalls = -1;
  auto lastChange = Clock::now();
  while (!done.load()) {
    std::this_thread::sleep_for(milliseconds(200));
    const long exchanges = progress.exchanges.load(), calls = progress.screenCalls.load();
    if (exchanges != lastExchanges || calls != lastCalls) {
      lastExchanges = exchanges;
      lastCalls = calls;
      lastChange = Clock::now();
    } else if (Clock::now() - lastChange > kStallLimit) {
      std::fprintf(stderr, "no progress for 10 s after %ld exchanges and %ld screen calls\n",
                   exchanges, calls);
      std::abort();
    }
  }
}

// The parameter selects relay frames (true) or Modbus RTU frames.
class ExchangeStressTest : public DriverTest, public ::testing::WithParamInterface<bool> {
 protected:
  ExchangeStressTest() : sim_({kStation}, GetParam()), line_(e2e::RawLine::Open(sim_.Path())) {
    info.blockSize = kBlockSize;
    info.defaultStation = kStation;
    info.relayMode = GetParam() ? 1 : 0;
    info.linkMode = kLinkModeDevice;  // screens' writes go to the device
    SetComInfo(driver, &info);
  }

  // The simulator's image starts preset; the screens' regions and the pattern start at 0.
  void ClearImage() {
    SetPattern(0);
    for (int unit = kRegionBase; unit < kRegionBase + kScreens * kRegionStride; ++unit)
      sim_.SetWord(kStation, kAreaD, unit, 0);
  }

  void RequireMirrorEqualsImage(int first, int units) {
    for (int unit = first; unit < first + units; ++unit)
      ASSERT_EQ(WordAt(driver.mirror.UnitBytes(kAreaD, unit)), sim_.Word(kStation, kAreaD, unit))
          << "D" << unit;
  }

  void PlanCyclicReads() {
    ReadVarDef pattern{}, regions{};
    pattern.areaType = kAreaD;
    pattern.addrText = "0";
    pattern.areaName = "D";
    pattern.count = kPatternBlock;
    regions = pattern;
    regions.addrText = QString::number(kRegionBase);
    regions.count = kScreens * kRegionStride;
    QList<ReadVarDef*> defs{&pattern, &regions};
    ASSERT_GT(RebuildReadList(driver, &defs), 0);
    planned_ = driver.ReadVarList.size();
  }

  // One frame out, its reply in; false when the reply was not accepted.
  bool Exchange() {
    const FrameInfo* frame = ComCommunication(driver);
    if (!frame) return true;
    const int expected = frame->replyLength;
    EXPECT_TRUE(line_.Write(e2e::Bytes(frame->bytes.begin(), frame->bytes.end())));
    // A reply of known length ends the wait when it is in; one of any length ends with the window.
    const e2e::Bytes got = expected == 0  ? e2e::Bytes()
                           : expected < 0 ? line_.Collect(kAnyLengthWindow)
                                          : line_.Collect(e2e::kArrivalLimit, expected);
    const QByteArray reply(reinterpret_cast<const char*>(got.data()), static_cast<int>(got.size()));
    return DataCom(driver, &reply, reply.size())->result == 1;
  }

  // Between exchanges no request is at the simulator, so the whole block changes at once.
  void SetPattern(int value) {
    for (int i = 0; i < kPatternBlock; ++i) sim_.SetWord(kStation, kAreaD, i, value & 0xFFFF);
  }

  void RequireListBounds() {
    MutexGuard lists(driver.listMutex);
    ASSERT_LE(driver.OnceReadVarList.size(), kOnceReadBound);
    ASSERT_LE(driver.WriteVarList.size(), kWriteListBound);
    ASSERT_EQ(driver.ReadVarList.size(), planned_);
    MutexGuard mirror(driver.mirrorMutex);
    ASSERT_TRUE(driver.DataItemList.isEmpty());  // the mirror form keeps no items
  }

  void Screen(int screen, Progress& progress) {
    const QString dName = "D";
    const QString patternText = "0";
    const QString regionText = QString::number(kRegionBase + kRegionStride * screen);
    QByteArray values;
    for (int sequence = 1; !progress.stop.load(); ++sequence) {
      if (GetRegisterData(driver, kAreaD, &patternText, kStation, &values, kPatternBlock) &&
          !AllEqual(values, kPatternBlock))
        ++progress.torn;

      // The high byte names the screen, so a value from anywhere else is seen.
      const int written = screen << 12 | (sequence & 0xFFF);
      const QByteArray data = WordsOf(written, kRegionUnits);
      SetRegisterData(driver, &dName, kAreaD, &regionText, kStation, &data, kRegionUnits, screen,
                      0);
      GetRegisterData(driver, kAreaD, &regionText, kStation, &values, kRegionUnits);
      if (!AllEqual(values, kRegionUnits)) ++progress.torn;
      const uint16_t seen = WordAt(values, 0);
      if (seen != 0 && seen >> 12 != screen) ++progress.foreign;

      VarInfo once = MakeVar("D", kAreaD, 0, kRegionUnits, kStation);
      once.addrText = regionText;
      once.ownerId = screen;
      once.itemId = sequence % 4;
      AddListOnceReadVar(driver, &once, 0);
      ++progress.screenCalls;
    }
  }

  e2e::SimOnPty sim_;
  e2e::RawLine line_;
  int planned_ = 0;
};

TEST_P(ExchangeStressTest, EightScreensAgainstTheExchangeLoopOverAPseudoTerminal) {
  ASSERT_TRUE(line_.IsOpen());
  ClearImage();
  PlanCyclicReads();
  const long wanted = ExchangesWanted(GetParam());
  Progress progress;
  std::atomic<bool> done{false};
  std::thread watchdog(Watchdog, std::cref(progress), std::cref(done));
  std::vector<std::thread> screens;
  for (int s = 0; s < kScreens; ++s)
    screens.emplace_back([this, s, &progress] { Screen(s, progress); });

  const auto start = Clock::now();
  long failed = 0, rssAtWarmUp = 0, maxListWrites = 0;
  for (long n = 0; n < wanted; ++n) {
    if (!Exchange()) ++failed;
    SetPattern(static_cast<int>(n + 1));
    progress.exchanges.store(n + 1);
    if (n % 1000 == 0) {
      RequireListBounds();
      MutexGuard lists(driver.listMutex);
      maxListWrites = std::max<long>(maxListWrites, driver.WriteVarList.size());
    }
    if (n == wanted / 10) rssAtWarmUp = ResidentKb();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  progress.stop.store(true);
  for (std::thread& screen : screens) screen.join();
  const long rssAtEnd = ResidentKb();

  // With the screens quiet, drain the queues and take one more full pass: the mirror then holds
  // what the simulator holds.
  const auto queued = [this] {
    return !driver.OnceReadVarList.isEmpty() || !driver.WriteVarList.isEmpty();
  };
  for (int left = kOnceReadBound + kWriteListBound; left > 0 && queued(); --left)
    if (!Exchange()) ++failed;
  for (int i = 0; i <= planned_; ++i)
    if (!Exchange()) ++failed;
  done.store(true);
  watchdog.join();

  std::printf(
      "%ld exchanges in %.1f s (%.0f per second), %ld screen calls, %ld failed, "
      "largest write list %ld, RSS %ld -> %ld KiB\n",
      wanted, seconds, wanted / seconds, progress.screenCalls.load(), failed, maxListWrites,
      rssAtWarmUp, rssAtEnd);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(progress.torn.load(), 0);
  EXPECT_EQ(progress.foreign.load(), 0);
  if (kRssMeaningful) {
    EXPECT_LE(rssAtEnd - rssAtWarmUp, kRssGrowthBoundKb);
  }
  RequireListBounds();
  RequireMirrorEqualsImage(0, kPatternBlock);
  RequireMirrorEqualsImage(kRegionBase, kScreens * kRegionStride);
}

INSTANTIATE_TEST_SUITE_P(Frames, ExchangeStressTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "Relay" : "ModbusRtu";
                         });

}  // namespace
}  // namespace rk27::test
