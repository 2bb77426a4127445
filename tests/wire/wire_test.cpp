// What the wire model says a line takes, and the Modbus TCP and RTU framing shared by the
// simulator and the hosts.
#include <gtest/gtest.h>

#include "simulator/rtu_request_length.h"
#include "wire/mbap_frame.h"
#include "wire/modbus_crc.h"
#include "wire/modbus_limits.h"
#include "wire/wire_time.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// The rates and parities every command line offers, and the words its messages use for them.
TEST(ModbusLimitsTest, RatesAndParitiesAreNamedAsTheCommandLinesTakeThem) {
  EXPECT_EQ(rk27wire::StandardBaudsText(),
            "1200 2400 4800 9600 19200 38400 57600 115200 230400 460800 921600");
  for (long long baud : {0LL, 1199LL, 9601LL, 500000LL, 1843200LL, 4294986496LL}) {
    EXPECT_FALSE(rk27wire::IsStandardBaud(baud)) << baud;
  }
  EXPECT_TRUE(rk27wire::IsStandardBaud(rk27wire::kDefaultBaud));
  EXPECT_EQ(rk27wire::ParityNamesText(), "none, even or odd");
  for (char parity : {'N', 'E', 'O'}) {
    EXPECT_TRUE(rk27wire::IsParity(parity));
    EXPECT_EQ(rk27wire::ParityFromName(rk27wire::ParityName(parity)), parity);
  }
  // The letters of the usual framing text ("8E1") are taken in either case.
  const struct {
    const char* name;
    char parity;
  } names[] = {{"n", 'N'},  {"N", 'N'},   {"e", 'E'}, {"E", 'E'},  {"o", 'O'}, {"O", 'O'},
               {"mark", 0}, {"space", 0}, {"", 0},    {"Even", 0}, {"m", 0},   {"ee", 0}};
  for (const auto& n : names) EXPECT_EQ(rk27wire::ParityFromName(n.name), n.parity) << n.name;
  EXPECT_FALSE(rk27wire::IsParity('X'));
  EXPECT_FALSE(rk27wire::IsParity('\0'));
  EXPECT_EQ(rk27wire::ParityName(rk27wire::kDefaultParity), std::string("even"));
}

TEST(WireTimeTest, CharactersFramesAndSilenceFollowTheFraming) {
  struct Case {
    rk27wire::LineFraming line;
    int bits;
    std::chrono::nanoseconds silence;
  };
  const Case cases[] = {
      {{9600, 'E', 1}, 11, 4010416ns},  // 3.5 x 11 bits at 9600
      {{9600, 'N', 2}, 11, 4010416ns},  // no parity, a second stop bit instead
      {{9600, 'N', 1}, 10, 3645833ns},   {{19200, 'E', 1}, 11, 2005208ns},  // still 3.5 characters
      {{38400, 'E', 1}, 11, 1750000ns},                                     // fixed above 19200
      {{115200, 'N', 1}, 10, 1750000ns},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line.baud) + c.line.parity + std::to_string(c.line.stopBits));
    EXPECT_EQ(rk27wire::CharacterBits(c.line), c.bits);
    EXPECT_EQ(rk27wire::SilentInterval(c.line), c.silence);
    EXPECT_EQ(rk27wire::FrameTime(c.line, 8), 8 * c.bits * 1000000000LL / c.line.baud * 1ns);
  }
  // 8 bytes out and 25 in at 9600 8N1: 33 characters and two silent intervals.
  const rk27wire::LineFraming line{9600, 'N', 1};
  EXPECT_NEAR(rk27wire::Milliseconds(rk27wire::ExchangeTime(line, 8, 25)), 34.375 + 7.292, 0.001);
  EXPECT_NEAR(rk27wire::Milliseconds(rk27wire::ExchangeTime(line, 8, 0, false)), 8.333 + 3.646,
              0.001);
  // A pass at once: 3 frames of 1 byte each come to 3 characters, not 3 rounded ones.
  const rk27wire::LineFraming odd{115200, 'E', 1};
  EXPECT_EQ(rk27wire::TrafficTime(odd, 3, 3), 286458ns + 3 * 1750000ns);
}

TEST(MbapFrameTest, RtuAndModbusTcpConvertBothWays) {
  Bytes rtu = {1, 3, 0x43, 0x9C, 0, 2};
  rk27wire::AppendCrc(rtu);
  const Bytes mbap = rk27wire::MbapFromRtu(0x1234, rtu.data(), rtu.size());
  EXPECT_EQ(mbap, (Bytes{0x12, 0x34, 0, 0, 0, 6, 1, 3, 0x43, 0x9C, 0, 2}));
  EXPECT_EQ(rk27wire::MbapFrameLength(mbap.data()), mbap.size());
  const std::optional<rk27wire::MbapFrame> back = rk27wire::RtuFromMbap(mbap.data(), mbap.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->transactionId, 0x1234);
  EXPECT_EQ(back->rtu, rtu);
  // An RTU frame without a PDU has nothing to carry.
  EXPECT_TRUE(rk27wire::MbapFromRtu(1, rtu.data(), 3).empty());
}

TEST(MbapFrameTest, RefusesHeadersThatCannotBeginAFrame) {
  const std::pair<const char*, Bytes> cases[] = {
      {"another protocol", {0, 1, 0, 1, 0, 6, 1, 3, 0, 0, 0, 1}},
      {"no function code", {0, 1, 0, 0, 0, 1, 1}},
      {"length above 254", {0, 1, 0, 0, 0, 255, 1, 3}},
      {"length beyond the bytes", {0, 1, 0, 0, 0, 7, 1, 3, 0, 0, 0, 1}},
      {"bytes beyond the length", {0, 1, 0, 0, 0, 5, 1, 3, 0, 0, 0, 1}},
      {"short of a header", {0, 1, 0, 0, 0}},
  };
  for (const auto& [name, frame] : cases) {
    EXPECT_FALSE(rk27wire::RtuFromMbap(frame.data(), frame.size())) << name;
  }
}

TEST(RtuRequestLengthTest, TellsTheEndOfEachRequestOnceItCan) {
  const std::tuple<const char*, Bytes, size_t> cases[] = {
      {"read registers", {1, 3}, 8},
      {"read coils", {1, 1}, 8},
      {"write one coil", {1, 5}, 8},
      {"write one register", {1, 6}, 8},
      {"write registers, count not yet in", {1, 16, 0, 0, 0, 2}, 0},
      {"write registers", {1, 16, 0, 0, 0, 2, 4}, 13},
      {"write coils", {1, 15, 0, 0, 0, 9, 2}, 11},
      {"unknown function", {1, 0x2B, 0, 0}, 0},
      {"station only", {1}, 0},
  };
  for (const auto& [name, bytes, length] : cases) {
    EXPECT_EQ(rk27sim::RtuRequestLength(bytes.data(), bytes.size()), length) << name;
  }
}

}  // namespace
