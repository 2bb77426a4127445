// The request frames that the driver builds, received by libmodbus acting as the station: it
// checks their CRC and structure, and serving them from a register image must give a reply of
// exactly the length the driver waits for.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <string>
#include <vector>

#include "e2e/raw_line.h"
#include "simulator/address_map.h"
#include "simulator/simulated_plc.h"
#include "simulator/station_image.h"
#include "support/driver_fixture.h"

namespace rk27::e2e {
namespace {

using namespace std::chrono_literals;
using test::MakeVar;

struct FrameCase {
  const char* name;
  VarInfo var;
  int functionCode;
  int address;
  int quantity;                   // reads and fc 16; for fc 5 and 6 the value field
  std::vector<uint16_t> written;  // register values of fc 6 and 16, low half of a CV32 first
};

VarInfo Write(VarInfo var, QByteArray data) {
  var.kind = kKindWrite;
  var.data = std::move(data);
  return var;
}

QByteArray Data(std::initializer_list<int> bytes) {
  return test::Bytes(bytes);
}

std::vector<FrameCase> Cases() {
  return {
      {"read X0, 4 bytes of bits", MakeVar("X", kAreaX, 0, 4), 1, 0x0000, 32, {}},
      {"read M2000, upper block", MakeVar("M", kAreaM, 2000, 2), 1, 0x1ED0, 16, {}},
      {"read M1528 across the block border", MakeVar("M", kAreaM, 1528, 2), 1, 0x07F8, 16, {}},
      {"read D100 x10", MakeVar("D", kAreaD, 100, 10), 3, 0x439C, 10, {}},
      {"read SD8000", MakeVar("SD", kAreaSD, 0, 1), 3, 0x6278, 1, {}},
      {"read CV200..CV201", MakeVar("CV32", kAreaCV32, 0, 3), 3, 0x42C8, 4, {}},
      {"write Y10 on", Write(MakeVar("Y", kAreaY, 8, 1), Data({1})), 5, 0x0108, 0xFF00, {}},
      {"write M2000 off", Write(MakeVar("M", kAreaM, 2000, 1), Data({0})), 5, 0x1ED0, 0x0000, {}},
      {"write D0",
       Write(MakeVar("D", kAreaD, 0, 1), Data({0x34, 0x12})),
       6,
       0x4338,
       0x1234,
       {0x1234}},
      {"write D0 x2",
       Write(MakeVar("D", kAreaD, 0, 2), Data({0x34, 0x12, 0xCD, 0xAB})),
       16,
       0x4338,
       2,
       {0x1234, 0xABCD}},
      {"write CV200",
       Write(MakeVar("CV32", kAreaCV32, 0, 2), Data({0x45, 0x23, 0x01, 0x00})),
       16,
       0x42C8,
       2,
       {0x2345, 0x0001}},
      {"write TV5 x3",
       Write(MakeVar("TV", kAreaTV, 5, 3), Data({1, 0, 2, 0, 3, 0})),
       16,
       0x4005,
       3,
       {1, 2, 3}},
  };
}

int Field(const uint8_t* request, int at) {
  return request[at] << 8 | request[at + 1];
}

class LibmodbusReceiverTest : public ::testing::Test {
 protected:
  LibmodbusReceiverTest() {
    std::string slavePath, error;
    master_ = rk27sim::OpenPseudoTerminal(&slavePath, &error);
    EXPECT_GE(master_, 0) << error;
    station_ = modbus_new_rtu(slavePath.c_str(), 115200, 'N', 8, 1);
    EXPECT_EQ(modbus_connect(station_), 0) << modbus_strerror(errno);
    modbus_set_slave(station_, 1);
    modbus_set_indication_timeout(station_, 1, 0);
  }
  ~LibmodbusReceiverTest() override {
    modbus_close(station_);
    modbus_free(station_);
    close(master_);
  }

  // The frame the driver builds for `var`.
  static FrameInfo Build(const VarInfo& var) {
    const std::optional<FrameInfo> frame =
        (var.kind == kKindRead ? BuildModbusReadRequest : BuildModbusWriteRequest)(var);
    EXPECT_TRUE(frame);
    return frame.value_or(FrameInfo{});
  }

  int master_ = -1;
  modbus_t* station_ = nullptr;
};

TEST_F(LibmodbusReceiverTest, LibmodbusAcceptsEveryFrameAndItsReplyHasTheExpectedLength) {
  RawLine line(master_);
  for (const FrameCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const FrameInfo frame = Build(c.var);
    ASSERT_TRUE(line.Write(Bytes(frame.bytes.begin(), frame.bytes.end())));
    uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
    const int length = modbus_receive(station_, request);
    ASSERT_EQ(length, frame.sendLength) << modbus_strerror(errno) << " " << test::Hex(frame.bytes);
    EXPECT_EQ(request[0], 1);
    EXPECT_EQ(request[1], c.functionCode);
    EXPECT_EQ(Field(request, 2), c.address);
    EXPECT_EQ(Field(request, 4), c.quantity);

    rk27sim::StationImage image;
    ASSERT_GT(modbus_reply(station_, request, length, image.Mapping()), 0);
    const Bytes reply = line.Collect(1s, static_cast<size_t>(frame.replyLength));
    EXPECT_EQ(static_cast<int>(reply.size()), frame.replyLength);
    EXPECT_TRUE(line.Collect(20ms).empty()) << "reply longer than expected";
    ASSERT_GE(reply.size(), 2u);
    EXPECT_EQ(reply[1], c.functionCode) << "libmodbus answered with an exception";
    for (size_t i = 0; i < c.written.size(); ++i) {
      EXPECT_EQ(image.Register(c.address + static_cast<int>(i)), c.written[i]) << "register " << i;
    }
    if (c.functionCode == MODBUS_FC_WRITE_SINGLE_COIL) {
      EXPECT_EQ(image.Coil(c.address), c.quantity == 0xFF00);
    }
  }
}

TEST_F(LibmodbusReceiverTest, BroadcastFrameIsTakenAsBroadcast) {
  VarInfo var = Write(MakeVar("D", kAreaD, 0, 1, /*station=*/0), Data({0x34, 0x12}));
  const FrameInfo frame = Build(var);
  RawLine line(master_);
  ASSERT_TRUE(line.Write(Bytes(frame.bytes.begin(), frame.bytes.end())));
  uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
  ASSERT_EQ(modbus_receive(station_, request), 8);
  EXPECT_EQ(request[0], MODBUS_BROADCAST_ADDRESS);
  rk27sim::StationImage image;
  EXPECT_EQ(modbus_reply(station_, request, 8, image.Mapping()), 0);  // a broadcast is not answered
  EXPECT_EQ(image.Register(0x4338), 0x1234);
  EXPECT_EQ(frame.replyLength, 0);
}

}  // namespace
}  // namespace rk27::e2e
