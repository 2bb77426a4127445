// The exchange loop on one thread against screen threads that read values, write values and
// queue work at the same time, as a host runs them.
#include <QString>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/register_areas.h"
#include "core/setup.h"
#include "mirror/mirror.h"
#include "planning/planning.h"
#include "support/eventually.h"
#include "support/exchange_fixture.h"

namespace rk27::test {
namespace {

constexpr int kBlock = 32;                // units per block; the blockSize of the settings
constexpr int kDBlocks = 4;               // D0 to D127, read cyclically and once
constexpr int kLastValue = 60000;         // sequence numbers and written values fit 16 bits
constexpr long kMaxIterations = 2000000;  // per screen thread
constexpr std::chrono::milliseconds kRunTime(1000);  // the least time the threads race

// Every reply carries its sequence number in all of its registers, and every write fills a whole
// block with one value, counting up from 1. A block read in one call must therefore hold a
// single value, and never one above the highest sent or written so far.
struct Watch {
  std::atomic<bool> stop{false};
  std::atomic<bool> repliesUsedUp{false};
  std::atomic<int> lastReply{0};
  std::atomic<int> lastTvWrite{0};
  std::atomic<int> lastSdWrite{0};
  std::atomic<int> seenD{0};
  std::atomic<int> seenTv{0};
  std::atomic<int> seenSd{0};
  std::atomic<long> torn{0};
  std::atomic<long> unknown{0};
  std::atomic<long> blockReads{0};
};

std::atomic<long> notifications{0};
void CountNotification(int, int, int, int) {
  ++notifications;
}

QByteArray BlockOf(int value) {
  QByteArray data;
  for (int i = 0; i < kBlock; ++i) {
    data.append(static_cast<char>(value & 0xFF));
    data.append(static_cast<char>(value >> 8));
  }
  return data;
}

void RunExchangeLoop(Zerin_RK27_Series& driver, Watch& watch) {
  int sequence = 0;
  long exchanges = 0;
  while (!watch.stop.load() && sequence < kLastValue) {
    const FrameInfo* frame = ComCommunication(driver);
    if (!frame) {
      std::this_thread::yield();
      continue;
    }
    QByteArray reply;
    if (++exchanges % 37 == 0) {
      reply = CorruptReplyTo(*frame);  // now and then a failure: retries, give-ups, purges
    } else if (frame->var.kind == kKindRead) {
      watch.lastReply.store(++sequence);
      reply = ReplyTo(*frame, RegisterPayload(frame->dataLen / 2, static_cast<uint16_t>(sequence)));
    } else {
      reply = ReplyTo(*frame);
    }
    DataCom(driver, &reply, reply.size());
  }
  watch.repliesUsedUp = true;
}

void RaiseTo(std::atomic<int>& highest, int value) {
  int seen = highest.load();
  while (value > seen && !highest.compare_exchange_weak(seen, value)) {
  }
}

void CheckBlock(Zerin_RK27_Series& driver, unsigned int areaType, int addressText,
                const std::atomic<int>& last, std::atomic<int>& seen, Watch& watch) {
  const QString text = QString::number(addressText);
  QByteArray out;
  GetRegisterData(driver, areaType, &text, 1, &out, kBlock);
  const int limit = last.load();  // read after the block: every value in it was published before
  const auto unit = [&out](int i) {
    return static_cast<uint8_t>(out[2 * i]) | static_cast<uint8_t>(out[2 * i + 1]) << 8;
  };
  const int value = unit(0);
  for (int i = 1; i < kBlock; ++i) {
    if (unit(i) != value) {
      ++watch.torn;
      break;
    }
  }
  if (value > limit) ++watch.unknown;
  RaiseTo(seen, value);
  ++watch.blockReads;
}

void ReadBlocks(Zerin_RK27_Series& driver, Watch& watch) {
  for (long i = 0; i < kMaxIterations && !watch.stop.load(); ++i) {
    const int block = static_cast<int>(i % (kDBlocks + 2));
    if (block < kDBlocks)
      CheckBlock(driver, kAreaD, block * kBlock, watch.lastReply, watch.seenD, watch);
    else if (block == kDBlocks)
      CheckBlock(driver, kAreaTV, 0, watch.lastTvWrite, watch.seenTv, watch);
    else
      CheckBlock(driver, kAreaSD, 8000, watch.lastSdWrite, watch.seenSd, watch);
  }
}

// TV0-TV31 through SetRegisterData: into the mirror at once, or queued for the device.
void SetTvBlock(Zerin_RK27_Series& driver, Watch& watch) {
  const QString name = QString::fromLatin1("TV");
  const QString text = QString::fromLatin1("0");
  for (int value = 1; value <= kLastValue && !watch.stop.load(); ++value) {
    const QByteArray data = BlockOf(value);
    watch.lastTvWrite.store(value);
    SetRegisterData(driver, &name, kAreaTV, &text, 1, &data, kBlock, 9, 1);
  }
}

// SD8000-SD8031 queued directly.
void QueueSdWrites(Zerin_RK27_Series& driver, Watch& watch) {
  VarInfo write = MakeVar("SD", kAreaSD, 0, kBlock, 1, 1);
  for (int value = 1; value <= kLastValue && !watch.stop.load(); ++value) {
    write.data = BlockOf(value);
    watch.lastSdWrite.store(value);
    AddListWriteVar(driver, &write, 0);
  }
}

// One-shot reads of the cyclically read D blocks, for sixteen requesters.
void QueueOnceReads(Zerin_RK27_Series& driver, Watch& watch) {
  for (long i = 0; i < kMaxIterations && !watch.stop.load(); ++i) {
    VarInfo read = MakeVar("D", kAreaD, 0, kBlock);
    read.addrText = QString::number(static_cast<int>(i % kDBlocks) * kBlock);
    read.ownerId = 3;
    read.itemId = static_cast<int>(i % 16);
    AddListOnceReadVar(driver, &read, 0);
    std::this_thread::yield();
  }
}

class ExchangeConcurrencyTest : public DriverTest, public ::testing::WithParamInterface<int> {};

TEST_P(ExchangeConcurrencyTest, ScreensNeverSeeAHalfDecodedReplyOrAnUnknownValue) {
  info.linkMode = GetParam();
  info.retryLimit = 1;
  notifications = 0;
  RegisterCallback(driver, CountNotification, 0);
  for (int b = 0; b < kDBlocks; ++b) {
    const VarInfo read = MakeVar("D", kAreaD, b * kBlock, kBlock);
    AddListReadVar(driver, &read);
  }

  Watch watch;
  std::vector<std::thread> threads;
  threads.emplace_back(RunExchangeLoop, std::ref(driver), std::ref(watch));
  threads.emplace_back(ReadBlocks, std::ref(driver), std::ref(watch));
  threads.emplace_back(SetTvBlock, std::ref(driver), std::ref(watch));
  threads.emplace_back(QueueSdWrites, std::ref(driver), std::ref(watch));
  threads.emplace_back(QueueOnceReads, std::ref(driver), std::ref(watch));
  // The threads race for kRunTime at least, and on a busy machine on until every kind of value
  // has been seen, or until the replies are used up.
  const auto raced = std::chrono::steady_clock::now() + kRunTime;
  EXPECT_TRUE(Eventually([&] {
    return watch.repliesUsedUp.load() ||
           (std::chrono::steady_clock::now() >= raced && watch.seenD > 0 && watch.seenTv > 0 &&
            watch.seenSd > 0 && notifications > 0);
  }));
  watch.stop = true;
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(watch.torn.load(), 0);
  EXPECT_EQ(watch.unknown.load(), 0);
  EXPECT_GT(watch.blockReads.load(), 0);
  EXPECT_GT(watch.seenD.load(), 0);
  EXPECT_GT(watch.seenTv.load(), 0);
  EXPECT_GT(watch.seenSd.load(), 0);
  EXPECT_GT(notifications.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(LinkModes, ExchangeConcurrencyTest, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return param.param == 2 ? std::string("DevicePath")
                                                   : std::string("MirrorOnlyPath");
                         });

}  // namespace
}  // namespace rk27::test
