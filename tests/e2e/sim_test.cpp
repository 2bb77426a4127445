// The simulated PLC against libmodbus as the master, and against raw bytes where a test needs to
// see exactly what reaches the line.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <bitset>
#include <memory>

#include "e2e/raw_line.h"
#include "simulator/fault_injector.h"
#include "simulator/simulated_plc.h"
#include "support/eventually.h"
#include "wire/modbus_crc.h"

namespace rk27::e2e {
namespace {

using namespace std::chrono_literals;
using rk27sim::SimCounters;
using rk27sim::SimSettings;

// Runs the simulated PLC in this process, or as the rk27sim program, and checks what it answers on
// its line and what it keeps in its image. Most line tests build settings, call Start, which opens
// a pseudo-terminal and hands the master end to the simulator, and then talk to the slave path
// through libmodbus or a raw line. Expected bytes come from small frame builders that add the
// checksum. Counters are polled where the line itself shows nothing. Teardown order matters:
// whatever uses a descriptor goes before the descriptor is closed.
constexpr int kD0 = 0x4338;
constexpr int kD100 = 0x4338 + 100;
constexpr int kSd0 = 0x6278;
constexpr int kCv200 = 0x42C8;
constexpr int kX0 = 0x0000;
constexpr int kM0 = 0x0200;
// M2000 does not follow on from M0's block: 0x0200 + 2000 would be 0x09D0, while this is 0x1ED0.
// The same base gives the last coil, 0x1700 + 7999 = 0x363F.
constexpr int kM2000 = 0x1700 + 2000;
constexpr int kLastCoil = 0x363F;      // M7999
constexpr int kLastRegister = 0x6477;  // SD8511

// Silence long enough to say that no reply is coming, or nothing more; a late reply would go
// unseen, never be taken for a fault.
constexpr auto kNoReplyWindow = 200ms;

// Takes the frame by value, so the caller's bytes stay without a CRC and can be framed again.
Bytes Framed(Bytes frame) {
  rk27wire::AppendCrc(frame);
  return frame;
}

// D100 of a station with the preset image, and the reply it draws.
Bytes ReadD100(int station) {
  // 0x439C is D0's 0x4338 plus 100, sent high byte first; with the CRC the request is 8 bytes.
  return Framed({uint8_t(station), 3, 0x43, 0x9C, 0, 1});
}
// The value bytes 0, 100 are the preset content of D100, so this fits only while nothing has
// written or preset that register. With the CRC it is 7 bytes, the size tests wait for.
Bytes D100Reply(int station) {
  return Framed({uint8_t(station), 3, 2, 0, 100});
}

// A simulator on a pseudo-terminal; tests reach it by the slave path.
class SimTest : public ::testing::Test {
 protected:
  // The simulator was given the descriptor's number, so it is destroyed before that number is
  // closed and can be reused. The -1 check covers a test that has already closed its line.
  ~SimTest() override {
    if (master_) {
      modbus_close(master_);
      modbus_free(master_);
    }
    plc_.reset();
    if (ptyMaster_ >= 0) close(ptyMaster_);
  }

  // Opens a new pseudo-terminal on each call and overwrites the members, so a second call in one
  // test must first reset the simulator and close the old descriptor. The returned reference dies
  // with plc_.
  rk27sim::SimulatedPlc& Start(SimSettings settings = {}) {
    std::string error;
    ptyMaster_ = rk27sim::OpenPseudoTerminal(&slavePath_, &error);
    // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and this
    // function returns a reference.
    EXPECT_GE(ptyMaster_, 0) << error;
    settings.fd = ptyMaster_;
    if (settings.stations.empty()) settings.stations = {1};
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings);
    EXPECT_TRUE(plc_->Start(&error)) << error;
    return *plc_;
  }

  // With live values off, the image changes only through writes, so tests can compare exact
  // values.
  static SimSettings Still(std::vector<int> stations = {1}) {
    SimSettings settings;
    settings.live = false;
    settings.stations = std::move(stations);
    return settings;
  }

  // libmodbus as the master, on the slave side.
  modbus_t* Master(int station) {
    // One context serves all stations; the connection is made on first use, after Start has filled
    // in the slave path.
    if (!master_) {
      master_ = modbus_new_rtu(slavePath_.c_str(), 115200, 'N', 8, 1);
      EXPECT_EQ(modbus_connect(master_), 0) << modbus_strerror(errno);
    }
    // A test that shortens it for a silent station has it back for the next one.
    modbus_set_response_timeout(
        master_, std::chrono::duration_cast<std::chrono::seconds>(kArrivalLimit).count(), 0);
    // The station stays selected until the next call, so tests that switch between stations call
    // Master(n) again for each request.
    modbus_set_slave(master_, station);
    return master_;
  }

  // Needs Start to have run, since that is what sets the slave path.
  RawLine Raw() const { return RawLine::Open(slavePath_); }

  int ptyMaster_ = -1;
  std::string slavePath_;
  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
  modbus_t* master_ = nullptr;
};

TEST_F(SimTest, ServesThePresetImageAtTheMappedAddresses) {
  Start(Still());
  modbus_t* master = Master(1);
  uint16_t registers[10];
  ASSERT_EQ(modbus_read_registers(master, kD100, 10, registers), 10) << modbus_strerror(errno);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(registers[i], 100 + i);
  ASSERT_EQ(modbus_read_registers(master, kCv200, 4, registers), 4);
  // 100000 is 0x000186A0, so the first register holds 0x86A0 and the second 0x0001.
  EXPECT_EQ(registers[0] | registers[1] << 16, 100000);  // CV200, low half first
  EXPECT_EQ(registers[2] | registers[3] << 16, 0x12345678);
  uint8_t coils[8];
  ASSERT_EQ(modbus_read_bits(master, kX0, 8, coils), 8);
  // Coils come one per array element, lowest address first: 0xA5 is 1010 0101, so X0, X2, X5 and
  // X7 are on.
  for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(coils[bit], (0xA5 >> bit) & 1) << "X" << bit;
}

TEST_F(SimTest, WritesReachTheImageUpToTheEndOfTheMap) {
  rk27sim::SimulatedPlc& plc = Start(Still());
  modbus_t* master = Master(1);
  ASSERT_EQ(modbus_write_register(master, kD0, 0x1234), 1) << modbus_strerror(errno);
  const uint16_t sd[2] = {0xBEEF, 0x0042};
  ASSERT_EQ(modbus_write_registers(master, kSd0, 2, sd), 2);
  ASSERT_EQ(modbus_write_bit(master, kM2000, 1), 1);
  const uint8_t last[1] = {1};
  ASSERT_EQ(modbus_write_bits(master, kLastCoil, 1, last), 1);
  ASSERT_EQ(modbus_write_register(master, kLastRegister, 7), 1);

  // Each libmodbus write returned after its reply, so the image can be checked here without
  // waiting.
  EXPECT_EQ(plc.Register(1, kD0), 0x1234);
  EXPECT_EQ(plc.Register(1, kSd0), 0xBEEF);
  EXPECT_EQ(plc.Register(1, kSd0 + 1), 0x0042);
  EXPECT_TRUE(plc.Coil(1, kM2000));
  EXPECT_TRUE(plc.Coil(1, kLastCoil));
  EXPECT_EQ(plc.Register(1, kLastRegister), 7);
  uint16_t value = 0;
  ASSERT_EQ(modbus_read_registers(master, kD0, 1, &value), 1);
  EXPECT_EQ(value, 0x1234);

  // One past the end of each kind is not in the map.
  uint8_t coil = 0;
  EXPECT_EQ(modbus_read_bits(master, kLastCoil + 1, 1, &coil), -1);
  EXPECT_EQ(errno, EMBXILADD);
  EXPECT_EQ(modbus_read_registers(master, kLastRegister + 1, 1, &value), -1);
  EXPECT_EQ(errno, EMBXILADD);
  // The refusal is checked below 0x4000 as well, at 0x3FFF, which is neither a mapped register nor
  // one of the coils ending at 0x363F.
  EXPECT_EQ(modbus_read_registers(master, 0x4000 - 1, 1, &value), -1);
  EXPECT_EQ(errno, EMBXILADD);
}

TEST_F(SimTest, StationsKeepImagesOfTheirOwnAndOthersGetNoReply) {
  rk27sim::SimulatedPlc& plc = Start(Still({1, 2}));
  ASSERT_EQ(modbus_write_register(Master(1), kD0, 11), 1);
  ASSERT_EQ(modbus_write_register(Master(2), kD0, 22), 1);
  uint16_t value = 0;
  ASSERT_EQ(modbus_read_registers(Master(1), kD0, 1, &value), 1);
  EXPECT_EQ(value, 11);
  ASSERT_EQ(modbus_read_registers(Master(2), kD0, 1, &value), 1);
  EXPECT_EQ(value, 22);
  EXPECT_EQ(plc.Register(1, kD0), 11);
  EXPECT_EQ(plc.Register(2, kD0), 22);

  modbus_set_response_timeout(Master(3), 0, 200000);
  EXPECT_EQ(modbus_read_registers(Master(3), kD0, 1, &value), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  // The line stays in step after the ignored request.
  ASSERT_EQ(modbus_read_registers(Master(2), kD0, 1, &value), 1) << modbus_strerror(errno);
  // Two writes and three reads for stations 1 and 2 make five; the request to station 3 is not
  // counted.
  EXPECT_EQ(plc.Counters().requests, 5u);
}

// Station 0 is the Modbus broadcast address. The frame writes 0x1234 to D0 with function 6, and
// both images must show it although no reply comes.
TEST_F(SimTest, BroadcastWritesEveryStationAndIsNotAnswered) {
  rk27sim::SimulatedPlc& plc = Start(Still({1, 2}));
  {
    RawLine line = Raw();
    ASSERT_TRUE(line.Write(Framed({0, 6, 0x43, 0x38, 0x12, 0x34})));
    EXPECT_TRUE(line.Collect(kNoReplyWindow).empty());
    // An ordinary read afterwards shows that the line still works, and its reply means the
    // broadcast ahead of it has been dealt with before the images are checked.
    ASSERT_TRUE(line.Write(ReadD100(2)));
    EXPECT_EQ(line.Collect(kArrivalLimit, D100Reply(2).size()), D100Reply(2));
  }
  EXPECT_EQ(plc.Register(1, kD0), 0x1234);
  EXPECT_EQ(plc.Register(2, kD0), 0x1234);
}

TEST_F(SimTest, RequestWithABadCrcIsRejectedAndTheNextOneServed) {
  rk27sim::SimulatedPlc& plc = Start(Still());
  RawLine line = Raw();
  Bytes broken = ReadD100(1);
  // Flipping the last byte spoils only the CRC; address, function and data stay valid, so nothing
  // else can be the reason for the rejection.
  broken.back() ^= 0xFF;
  ASSERT_TRUE(line.Write(broken));
  // The wait also puts a long silence between the broken frame and the good one, which is how RTU
  // frames are told apart.
  EXPECT_TRUE(line.Collect(kNoReplyWindow).empty());
  EXPECT_TRUE(test::Eventually([&] { return plc.Counters().rejected == 1; }));
  ASSERT_TRUE(line.Write(ReadD100(1)));
  EXPECT_EQ(line.Collect(kArrivalLimit, D100Reply(1).size()), D100Reply(1));
}

// A still simulator started just before a live one: by the time the live one has counted and
// blinked, the still one has run as long and has done neither.
TEST_F(SimTest, LiveValuesMoveAndStillValuesDoNot) {
  std::string stillPath, error;
  const int stillLine = rk27sim::OpenPseudoTerminal(&stillPath, &error);
  ASSERT_GE(stillLine, 0) << error;
  SimSettings settings = Still();
  settings.fd = stillLine;
  {
    // The inner block ends the still simulator's life before its descriptor is closed below.
    rk27sim::SimulatedPlc still(settings);
    ASSERT_TRUE(still.Start(&error)) << error;
    rk27sim::SimulatedPlc& live = Start();
    // The starting values are taken from the running simulator, so the test needs only a change
    // from them and not a particular count or phase.
    const uint16_t d0 = live.Register(1, kD0);
    const bool m0 = live.Coil(1, kM0);
    EXPECT_TRUE(test::Eventually([&] { return live.Register(1, kD0) != d0; })) << "no count";
    EXPECT_TRUE(test::Eventually([&] { return live.Coil(1, kM0) != m0; })) << "no blink";
    EXPECT_EQ(still.Register(1, kD0), 0);
    EXPECT_FALSE(still.Coil(1, kM0));
  }
  close(stillLine);
}

// Relay frames as the driver sends them: length byte, fields most significant byte first,
// byte sum at the end.
Bytes RelayFrame(int kind, int station, int area, int index, int count, const Bytes& payload = {}) {
  Bytes frame{0, 3, uint8_t(kind), 1, uint8_t(station), 0, uint8_t(area)};
  for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(uint8_t(index >> shift));
  frame.push_back(uint8_t(count >> 8));
  frame.push_back(uint8_t(count));
  frame.insert(frame.end(), 8, 0);  // param1, param2
  frame.insert(frame.end(), payload.begin(), payload.end());
  // The length counts the sum byte that is still to be added: 21 bytes of header plus the sum give
  // 22 for a read. It is cut to 8 bits, so longer frames wrap.
  frame[0] = uint8_t(frame.size() + 1);
  // The length byte is part of the sum, so it must be set before this loop; only the low 8 bits of
  // the total are sent.
  uint32_t sum = 0;
  for (uint8_t byte : frame) sum += byte;
  frame.push_back(uint8_t(sum));
  return frame;
}

// One request and the reply it must draw; the test appends the CRC to the reply before comparing.
struct RelayCase {
  const char* name;
  Bytes frame;
  Bytes reply;  // without its CRC
};

TEST_F(SimTest, RelayFramesAreServedInTheModbusReplyForm) {
  SimSettings settings = Still();
  settings.relay = true;
  rk27sim::SimulatedPlc& plc = Start(settings);
  Bytes registers120;  // D200..D319 = 0..119, two bytes each, least significant first
  for (int i = 0; i < 120; ++i) registers120.insert(registers120.end(), {uint8_t(i), 0});
  // The rows run in order against one image, so the reads of preset values come before the writes.
  // The index counts elements of the area while the count for 32-bit counters is in registers:
  // CV201 is index 1, count 2, and lands at 0x42C8 + 2 = 0x42CA. Writes are answered with function
  // 15 or 16, the Modbus address and the quantity, even for a single bit.
  const RelayCase cases[] = {
      {"read D100 x2", RelayFrame(0, 1, 7, 100, 2), {1, 3, 4, 0, 100, 0, 101}},
      {"read X0, one byte of bits", RelayFrame(0, 1, 0, 0, 1), {1, 1, 1, 0xA5}},
      {"read CV200 as two registers", RelayFrame(0, 1, 11, 0, 2), {1, 3, 4, 0x86, 0xA0, 0, 1}},
      {"write D0 x2",
       RelayFrame(1, 1, 7, 0, 2, {0x34, 0x12, 0xCD, 0xAB}),
       {1, 16, 0x43, 0x38, 0, 2}},
      {"write M5 on", RelayFrame(1, 1, 2, 5, 1, {1}), {1, 15, 0x02, 0x05, 0, 1}},
      {"write CV201",
       RelayFrame(1, 1, 11, 1, 2, {0x78, 0x56, 0x34, 0x12}),
       {1, 16, 0x42, 0xCA, 0, 2}},
      {"write 120 registers, length byte wrapped",
       RelayFrame(1, 1, 7, 200, 120, registers120),
       {1, 16, 0x44, 0x00, 0, 120}},
      {"unknown area", RelayFrame(0, 1, 12, 0, 1), {1, 0x83, 2}},
  };
  RawLine line = Raw();
  for (const RelayCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(line.Write(c.frame));
    // The two extra bytes are the CRC that Framed adds.
    EXPECT_EQ(line.Collect(kArrivalLimit, c.reply.size() + 2), Framed(c.reply));
  }
  // 21 bytes, 240 of payload and the sum make 262, and 262 - 256 = 6. This proves that the row
  // above really exercised a wrapped length.
  EXPECT_EQ(RelayFrame(1, 1, 7, 200, 120, registers120)[0], 6);
  EXPECT_EQ(plc.Register(1, kD0), 0x1234);
  EXPECT_EQ(plc.Register(1, kD0 + 1), 0xABCD);
  EXPECT_TRUE(plc.Coil(1, kM0 + 5));
  // The payload 78 56 34 12 is 0x12345678 with the least significant byte first; the low half goes
  // to the lower register.
  EXPECT_EQ(plc.Register(1, kCv200 + 2), 0x5678);
  EXPECT_EQ(plc.Register(1, kCv200 + 3), 0x1234);
  // The write began at D200, so its 120th value, 119, sits in D319.
  EXPECT_EQ(plc.Register(1, kD0 + 319), 119);
  EXPECT_EQ(plc.Counters().rejected, 0u);
}

// A frame with a bad sum makes the simulator skip what follows until the line falls silent, so
// the read after it is sent again until one comes after the silence and is answered.
TEST_F(SimTest, RelayFramesWithABadSumOrForAnotherStationAreIgnored) {
  SimSettings settings = Still();
  settings.relay = true;
  rk27sim::SimulatedPlc& plc = Start(settings);
  RawLine line = Raw();
  const Bytes readD100 = RelayFrame(0, 1, 7, 100, 1);
  // Frames are served in turn: the read's reply shows that the one before it was passed over.
  ASSERT_TRUE(line.Write(RelayFrame(1, 9, 7, 0, 1, {0x34, 0x12})));
  ASSERT_TRUE(line.Write(readD100));
  EXPECT_EQ(line.Collect(kArrivalLimit, D100Reply(1).size()), D100Reply(1));
  EXPECT_EQ(plc.Counters().requests, 1u);

  Bytes badSum = RelayFrame(1, 1, 7, 0, 1, {0x34, 0x12});
  // Changing one bit of the sum byte is enough to make it wrong whatever the frame holds.
  badSum.back() ^= 1;
  ASSERT_TRUE(line.Write(badSum));
  // Waiting for the count first makes sure the frame has been handled; otherwise the checks that
  // D0 is untouched could pass too early.
  EXPECT_TRUE(test::Eventually([&] { return plc.Counters().rejected == 1; }));
  EXPECT_TRUE(line.Collect(kNoReplyWindow).empty());
  EXPECT_EQ(plc.Register(1, kD0), 0);
  EXPECT_EQ(plc.Counters().requests, 1u);
  // Each read the skip swallows starts its silence again; the tries are further apart than that.
  EXPECT_TRUE(test::Eventually([&] {
    EXPECT_TRUE(line.Write(readD100));
    return line.Collect(kNoReplyWindow * 2, D100Reply(1).size()) == D100Reply(1);
  }));
  // Reads swallowed while skipping are not counted as rejected, so the count stays at one however
  // many tries were needed.
  EXPECT_EQ(plc.Counters().rejected, 1u);
}

// One row per fault. The member pointers name the probability to set and the counter to watch, so
// a single test body can run every row.
struct FaultCase {
  const char* name;
  double rk27sim::FaultSettings::*probability;
  uint64_t SimCounters::*counter;
  size_t arriving;  // the bytes to wait for before the silence that ends the reply
  // Checks what reached the line against the undamaged reply.
  void (*check)(const Bytes& received, const Bytes& reply);
};

// Counts differing bits over the length of a, so b must be at least as long; the caller checks
// that the sizes match first.
int BitsApart(const Bytes& a, const Bytes& b) {
  int bits = 0;
  for (size_t i = 0; i < a.size(); ++i) bits += std::bitset<8>(a[i] ^ b[i]).count();
  return bits;
}

// The wait sizes follow the fault: none for a dropped reply, one byte for a cut whose length is
// not known, 7 for a whole reply, 14 for two copies and 5 for the exception with its CRC.
const FaultCase kFaultCases[] = {
    {"drop", &rk27sim::FaultSettings::drop, &SimCounters::dropped, 0,
     [](const Bytes& got, const Bytes&) { EXPECT_TRUE(got.empty()); }},
    {"truncate", &rk27sim::FaultSettings::truncate, &SimCounters::truncated, 1,
     [](const Bytes& got, const Bytes& reply) {
       ASSERT_FALSE(got.empty());
       // At least one byte must arrive and at least one be missing; what did arrive must be an
       // unchanged beginning of the reply.
       ASSERT_LT(got.size(), reply.size());
       EXPECT_EQ(got, Bytes(reply.begin(), reply.begin() + got.size()));
     }},
    {"corrupt", &rk27sim::FaultSettings::corrupt, &SimCounters::corrupted, D100Reply(1).size(),
     [](const Bytes& got, const Bytes& reply) {
       // The fatal check leaves the lambda on a size mismatch, so BitsApart never reads past the
       // end of the reply.
       ASSERT_EQ(got.size(), reply.size()) << ::testing::PrintToString(got);
       EXPECT_EQ(BitsApart(got, reply), 1);
     }},
    {"duplicate", &rk27sim::FaultSettings::duplicate, &SimCounters::duplicated,
     2 * D100Reply(1).size(),
     [](const Bytes& got, const Bytes& reply) {
       Bytes twice = reply;
       twice.insert(twice.end(), reply.begin(), reply.end());
       EXPECT_EQ(got, twice);
     }},
    {"exception", &rk27sim::FaultSettings::exception, &SimCounters::exceptions,
     Framed({1, 0x83, 4}).size(),
     [](const Bytes& got, const Bytes&) {
       EXPECT_EQ(got, Framed({1, 0x83, 4}));
     }},
};

TEST_F(SimTest, EachFaultActsOnTheReplyWhenCertain) {
  for (const FaultCase& c : kFaultCases) {
    SCOPED_TRACE(c.name);
    SimSettings settings = Still();
    // Probability 1 makes the chosen fault certain, so one request is enough and no seed matters.
    settings.faults.*c.probability = 1;
    rk27sim::SimulatedPlc& plc = Start(settings);
    {
      RawLine line = Raw();
      ASSERT_TRUE(line.Write(ReadD100(1)));
      // Collected in two steps: the expected bytes with a generous limit, then a silent window
      // that would reveal extra bytes, such as an unwanted second copy.
      Bytes got = line.Collect(kArrivalLimit, c.arriving);
      const Bytes more = line.Collect(kNoReplyWindow);
      got.insert(got.end(), more.begin(), more.end());
      c.check(got, D100Reply(1));
    }
    // A dropped reply leaves nothing to wait for on the line; the count shows it was drawn.
    EXPECT_TRUE(test::Eventually([&] { return plc.Counters().*c.counter == 1; }))
        << plc.Counters().*c.counter;
    // The same order as in the destructor, since the next round calls Start again. The -1 keeps
    // the destructor from closing a number that may by then belong to something else.
    plc_.reset();
    close(ptyMaster_);
    ptyMaster_ = -1;
  }
}

TEST_F(SimTest, DelayedReplyArrivesWholeAfterTheDelay) {
  SimSettings settings = Still();
  settings.faults.delay = 1;
  settings.faults.delayMs = 400;
  rk27sim::SimulatedPlc& plc = Start(settings);
  RawLine line = Raw();
  ASSERT_TRUE(line.Write(ReadD100(1)));
  // Silence for the first 100 ms of a 400 ms delay shows that the reply is held back, with room to
  // spare on a slow machine.
  EXPECT_TRUE(line.Collect(100ms).empty());
  EXPECT_EQ(line.Collect(kArrivalLimit, D100Reply(1).size()), D100Reply(1));
  EXPECT_EQ(plc.Counters().delayed, 1u);
}

// A PLC that takes its time to answer: the paced reply begins the turnaround after the silent
// interval, and comes whole.
TEST_F(SimTest, PacedRepliesBeginTheTurnaroundLater) {
  SimSettings settings = Still();
  settings.pace = true;
  settings.turnaround = 400ms;
  Start(settings);
  RawLine line = Raw();
  ASSERT_TRUE(line.Write(ReadD100(1)));
  EXPECT_TRUE(line.Collect(200ms).empty());
  EXPECT_EQ(line.Collect(2s, D100Reply(1).size()), D100Reply(1));
}

TEST(FaultInjectorTest, SameSeedDrawsTheSameFaults) {
  rk27sim::FaultSettings settings;
  // At one half each, both outcomes can turn up over the draws, which certain or impossible faults
  // would not allow.
  settings.drop = settings.truncate = settings.corrupt = 0.5;
  settings.seed = 7;
  rk27sim::FaultInjector first(settings), second(settings);
  settings.seed = 8;
  rk27sim::FaultInjector other(settings);
  bool differs = false;
  for (int i = 0; i < 64; ++i) {
    const rk27sim::FaultPlan a = first.Draw(), b = second.Draw(), c = other.Draw();
    EXPECT_EQ(a.drop, b.drop);
    EXPECT_EQ(a.truncate, b.truncate);
    EXPECT_EQ(a.cutDraw, b.cutDraw);
    // One difference in any of the 64 draws is enough; a single draw could well agree by chance.
    differs = differs || a.drop != c.drop || a.truncate != c.truncate || a.corrupt != c.corrupt;
  }
  EXPECT_TRUE(differs);
}

// Each row spoils one setting of an otherwise acceptable set, and Start must return false with a
// message. Stations are tried just outside 1 to 247, and 248 stands beside a valid 1 to show that
// every entry is checked.
TEST(SimSettingsTest, StartRefusesSettingsItCannotServe) {
  const std::pair<const char*, void (*)(SimSettings&)> cases[] = {
      {"no line", [](SimSettings& s) { s.fd = -1; }},
      {"station 0", [](SimSettings& s) { s.stations = {0}; }},
      {"station 248",
       [](SimSettings& s) {
         s.stations = {1, 248};
       }},
      {"no station", [](SimSettings& s) { s.stations.clear(); }},
      {"probability above 1", [](SimSettings& s) { s.faults.corrupt = 1.5; }},
      {"wrong framing above 1", [](SimSettings& s) { s.faults.wrongFraming = 1.5; }},
      {"echo on Modbus TCP",
       [](SimSettings& s) {
         s.network = rk27sim::Network::kModbusTcp;
         s.echo = true;
       }},
      {"parity", [](SimSettings& s) { s.parity = 'X'; }},
      {"missing device", [](SimSettings& s) {
         s.fd = -1;
         s.device = "/nonexistent/tty";
       }}};
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    SimSettings settings;
    // Gives the settings a line, so that rows about other settings are not refused merely for
    // lacking one.
    settings.fd = 0;
    spoil(settings);
    rk27sim::SimulatedPlc plc(settings);
    std::string error;
    EXPECT_FALSE(plc.Start(&error));
    EXPECT_FALSE(error.empty());
  }
}

// The simulator can also open a device path itself; here the slave side of a pseudo-terminal,
// with the test on the master side.
TEST(SimDeviceTest, ServesADevicePathOpenedByPath) {
  std::string slave, error;
  const int master = rk27sim::OpenPseudoTerminal(&slave, &error);
  ASSERT_GE(master, 0) << error;
  SimSettings settings;
  settings.device = slave;
  settings.live = false;
  rk27sim::SimulatedPlc plc(settings);
  ASSERT_TRUE(plc.Start(&error)) << error;
  RawLine line(master, true);
  ASSERT_TRUE(line.Write(ReadD100(1)));
  // No station was set, so this reply also shows that the default settings serve station 1 with
  // the preset image.
  EXPECT_EQ(line.Collect(kArrivalLimit, D100Reply(1).size()), D100Reply(1));
}

// Reads a byte at a time so that output after the newline stays for later calls. The newline is
// consumed but not returned; if nothing comes for 5 seconds, the text so far is returned.
std::string FirstLine(const RawLine& output) {
  std::string line;
  for (Bytes next = output.Collect(5s, 1); !next.empty() && next[0] != '\n';
       next = output.Collect(5s, 1)) {
    line += static_cast<char>(next[0]);
  }
  return line;
}

// The rk27sim program: prints the slave path, serves, and prints its counters when stopped.
TEST(SimProgramTest, ServesAPseudoTerminalUntilTerminated) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // posix_spawn needs the program name first and a null pointer last.
  const char* argv[] = {RK27SIM_PATH, "--pty",    "--no-live", "--station",
                        "3",          "--preset", "D100=-2",   nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, RK27SIM_PATH, &actions, nullptr, const_cast<char**>(argv), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copy of the write end. While this one stayed open, the pipe would never
  // report its end after the child exits.
  close(out[1]);
  RawLine output(out[0], true);
  // The first line gives the settings, as rk27poll's defaults and paced on a pseudo-terminal,
  // and ends with the line served.
  const std::string first = FirstLine(output);
  EXPECT_EQ(first.find("rk27sim: 19200 8E1 paced, Modbus RTU, stations 3, on /dev/"), 0u) << first;
  // The path is whatever follows the last space of the line.
  const std::string path = first.substr(first.rfind(' ') + 1);
  {
    RawLine line = RawLine::Open(path);
    ASSERT_TRUE(line.IsOpen());
    ASSERT_TRUE(line.Write(ReadD100(3)));
    // The preset -2 is stored as the 16-bit value 0xFFFE and sent high byte first.
    EXPECT_EQ(line.Collect(kArrivalLimit, D100Reply(3).size()), Framed({3, 3, 2, 0xFF, 0xFE}));
  }
  kill(pid, SIGTERM);
  // The output is read before waiting for the process, so the child cannot block on a full pipe
  // while the test waits for it to exit.
  const Bytes counters = output.Collect(5s);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A process killed by the signal would not count as exited, so this shows that SIGTERM leads to
  // an orderly stop with code 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(std::string(counters.begin(), counters.end()).find("requests 1 replies 1"),
            std::string::npos);
  EXPECT_NE(std::string(counters.begin(), counters.end()).find("relay frames 0"),
            std::string::npos);
}

TEST(SimProgramTest, RefusesBadArgumentsWithExitCode2AndTheRange) {
  // The message is a fragment that must appear somewhere in stderr. Several values lie just past a
  // limit, such as 600001 or 10001, and the rows with no line or two lines share one message.
  const struct {
    std::vector<const char*> arguments;
    const char* message;
  } cases[] = {
      {{"--pty", "--baud", "fast"}, "--baud (-b): 'fast' is not a standard rate (1200"},
      {{"--pty", "-b", "9601"}, "'9601' is not a standard rate"},
      {{"--pty", "-a", "300"}, "--station (-a): '300' is not a number from 1 to 247"},
      {{"--pty", "-P", "mark"}, "--parity (-P): 'mark' is not none, even or odd"},
      {{"--pty", "-s", "3"}, "--stop (-s): '3' is not a number from 1 to 2"},
      {{"--pty", "--drop", "2"}, "'2' is not a probability from 0 to 1"},
      {{"--pty", "--delay-ms", "600001"}, "--delay-ms: '600001' is not a number from 0 to 600000"},
      {{"--pty", "--turnaround", "10001"}, "--turnaround: '10001' is not a number from 0 to 10000"},
      {{"--pty", "--preset", "D8000=1"}, "--preset: 'D8000=1'"},
      {{"--pty", "--bogus"}, "unknown option --bogus"},
      {{"/dev/null", "--pty"}, "name one of a DEVICE, --pty, --tcp or --mbap"},
      {{}, "name one of a DEVICE, --pty, --tcp or --mbap"},
      {{"--pty", "--tcp", "0"}, "name one of a DEVICE, --pty, --tcp or --mbap"},
      {{"--tcp", "70000"}, "--tcp: '70000' is not [HOST:]PORT with a port from 0"},
      {{"--mbap", ":502"}, "--mbap: ':502' is not [HOST:]PORT"},
      {{"--mbap", "0", "--relay"}, "--relay does not go with --mbap"},
      {{"--mbap", "0", "--echo"}, "--echo does not go with --mbap"},
      {{"--pty", "-P", "x"}, "--parity (-P): 'x' is not none, even or odd"},
      {{"--pty", "--wrong-framing", "-1"}, "'-1' is not a probability from 0 to 1"},
  };
  for (const auto& c : cases) {
    // A copy is extended, because the row is const and the argument list needs the program in
    // front and a null at the end.
    std::vector<const char*> arguments = c.arguments;
    arguments.insert(arguments.begin(), RK27SIM_PATH);
    arguments.push_back(nullptr);
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, RK27SIM_PATH, &actions, nullptr,
                          const_cast<char**>(arguments.data()), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    RawLine output(err[0], true);
    const Bytes text = output.Collect(5s);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Code 2 must come from a normal exit; a crash fails here even if the message was printed
    // first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.message;
    EXPECT_NE(std::string(text.begin(), text.end()).find(c.message), std::string::npos)
        << std::string(text.begin(), text.end());
  }
}

}  // namespace
}  // namespace rk27::e2e
