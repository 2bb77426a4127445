// The simulated PLC over TCP: libmodbus's Modbus TCP master against the gateway side, raw
// sockets where a test needs the exact bytes, and several clients at once.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <memory>

#include "e2e/loopback_client.h"
#include "e2e/raw_line.h"
#include "simulator/simulated_plc.h"
#include "support/eventually.h"
#include "wire/mbap_frame.h"
#include "wire/modbus_crc.h"

namespace rk27::e2e {
namespace {

using namespace std::chrono_literals;
using rk27sim::Network;

// 0x4338 + 100 is 0x439C, which the raw frames below spell out as the bytes 0x43, 0x9C.
constexpr int kD100 = 0x4338 + 100;
// Silence long enough to say that no reply is coming; a late one would go unseen, never be
// taken for a fault.
constexpr auto kNoReplyWindow = 300ms;

// The frame is taken by value because AppendCrc extends it in place; the caller's bytes stay as
// they were.
Bytes Framed(Bytes frame) {
  rk27wire::AppendCrc(frame);
  return frame;
}

// Expects a complete RTU frame with its CRC, so callers pass the result of Framed. Modbus TCP
// itself carries no CRC.
Bytes Mbap(uint16_t transaction, const Bytes& rtu) {
  return rk27wire::MbapFromRtu(transaction, rtu.data(), rtu.size());
}

// Holds the simulator and the libmodbus clients of one test. Start must come before Master, which
// asks the running simulator for its port.
class SimNetworkTest : public ::testing::Test {
 protected:
  // The body runs before the members are destroyed, so the clients are closed while the simulator
  // still exists.
  ~SimNetworkTest() override {
    for (modbus_t* master : masters_) {
      modbus_close(master);
      modbus_free(master);
    }
  }

  // The reference returned is to the object in plc_, so a second Start in the same test would
  // leave the first one dangling.
  rk27sim::SimulatedPlc& Start(Network network, rk27sim::FaultSettings faults = {},
                               bool pace = false) {
    rk27sim::SimSettings settings;
    settings.network = network;
    settings.live = false;
    settings.stations = {1, 2};
    settings.faults = faults;
    settings.pace = pace;
    plc_ = std::make_unique<rk27sim::SimulatedPlc>(settings);
    std::string error;
    EXPECT_TRUE(plc_->Start(&error)) << error;
    EXPECT_GT(plc_->ListeningPort(), 0);
    return *plc_;
  }

  modbus_t* Master(int station) {
    const std::string port = std::to_string(plc_->ListeningPort());
    modbus_t* master = modbus_new_tcp_pi("127.0.0.1", port.c_str());
    // Kept before connecting, so that the destructor frees the context even when the connection
    // fails.
    masters_.push_back(master);
    EXPECT_EQ(modbus_connect(master), 0) << modbus_strerror(errno);
    // libmodbus takes seconds and microseconds apart: 10000 ms becomes 10 and 0.
    modbus_set_response_timeout(
        master, std::chrono::duration_cast<std::chrono::seconds>(kArrivalLimit).count(), 0);
    modbus_set_slave(master, station);
    return master;
  }

  std::unique_ptr<rk27sim::SimulatedPlc> plc_;
  std::vector<modbus_t*> masters_;
};

// The write goes to station 2 only. That the first client still reads 100 at the same address in
// every round shows that the stations have separate images and that the clients' replies are not
// mixed up.
TEST_F(SimNetworkTest, GatewayServesSeveralModbusTcpClientsFromTheStationImages) {
  rk27sim::SimulatedPlc& plc = Start(Network::kModbusTcp);
  modbus_t* first = Master(1);
  modbus_t* second = Master(2);
  ASSERT_EQ(modbus_write_register(second, kD100, 4321), 1) << modbus_strerror(errno);
  uint16_t registers[3];
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(modbus_read_registers(first, kD100, 3, registers), 3) << modbus_strerror(errno);
    EXPECT_EQ(registers[0], 100);
    EXPECT_EQ(registers[2], 102);
    ASSERT_EQ(modbus_read_registers(second, kD100, 1, registers), 1) << modbus_strerror(errno);
    EXPECT_EQ(registers[0], 4321);
  }
  EXPECT_EQ(plc.Register(2, kD100), 4321);
  EXPECT_EQ(plc.Register(1, kD100), 100);
}

TEST_F(SimNetworkTest, GatewayNamesAUnitWithoutStationAndBroadcastsUnanswered) {
  rk27sim::SimulatedPlc& plc = Start(Network::kModbusTcp);
  uint16_t value = 0;
  // Only stations 1 and 2 exist. libmodbus turns the gateway's exception 11 for unit 9 into
  // EMBXGTAR.
  EXPECT_EQ(modbus_read_registers(Master(9), kD100, 1, &value), -1);
  EXPECT_EQ(errno, EMBXGTAR);

  RawLine client = ConnectToLoopback(plc.ListeningPort());
  // Unit 0 is the broadcast address; function 6 writes 7 to D100.
  ASSERT_TRUE(client.Write(Mbap(5, Framed({0, 6, 0x43, 0x9C, 0x00, 0x07}))));
  EXPECT_TRUE(client.Collect(kNoReplyWindow).empty());
  // Nothing answers a broadcast: the images are the only sign that it was served.
  EXPECT_TRUE(test::Eventually([&] { return plc.Register(2, kD100) == 7; }));
  EXPECT_EQ(plc.Register(1, kD100), 7);
}

TEST_F(SimNetworkTest, GatewayRepliesCarryTheRequestsTransactionAndFaultsActOnThem) {
  rk27sim::FaultSettings faults;
  faults.duplicate = 1;
  rk27sim::SimulatedPlc& plc = Start(Network::kModbusTcp, faults);
  RawLine client = ConnectToLoopback(plc.ListeningPort());
  ASSERT_TRUE(client.Write(Mbap(0xBEEF, Framed({1, 3, 0x43, 0x9C, 0, 1}))));
  // Two data bytes, 0 and 100, are the preset value of D100, under the same transaction number as
  // the request.
  const Bytes reply = Mbap(0xBEEF, Framed({1, 3, 2, 0, 100}));
  Bytes twice = reply;
  twice.insert(twice.end(), reply.begin(), reply.end());
  // The limit ends the wait as soon as both copies are in, and the comparison requires them to be
  // identical byte for byte.
  EXPECT_EQ(client.Collect(kArrivalLimit, twice.size()), twice);
  EXPECT_EQ(plc.Counters().duplicated, 1u);
}

TEST_F(SimNetworkTest, GatewayClosesAStreamThatLostItsFramingAndServesTheOthers) {
  rk27sim::SimulatedPlc& plc = Start(Network::kModbusTcp);
  RawLine broken = ConnectToLoopback(plc.ListeningPort());
  // Connected before the bad frame is sent, so its answer shows that an open connection outlives
  // the closing of another.
  RawLine healthy = ConnectToLoopback(plc.ListeningPort());
  ASSERT_TRUE(broken.Write({0, 1, 0, 7, 0, 6, 1, 3, 0x43, 0x9C, 0, 1}));  // protocol 7
  EXPECT_TRUE(broken.Collect(kArrivalLimit).empty());  // closed: the wait ends at the close
  ASSERT_TRUE(healthy.Write(Mbap(2, Framed({1, 3, 0x43, 0x9C, 0, 1}))));
  const Bytes reply = Mbap(2, Framed({1, 3, 2, 0, 100}));
  EXPECT_EQ(healthy.Collect(kArrivalLimit, reply.size()), reply);
  EXPECT_EQ(plc.Counters().rejected, 1u);
}

// RTU over TCP, paced: a request split over several segments is still one request, and two
// requests sent back to back are answered in turn.
TEST_F(SimNetworkTest, SerialServerAnswersRtuFramesHoweverTheStreamCutsThem) {
  rk27sim::SimulatedPlc& plc = Start(Network::kRtuOverTcp, {}, true);
  RawLine client = ConnectToLoopback(plc.ListeningPort());
  // This network has no MBAP header: the stream carries bare RTU frames with their CRC.
  const Bytes request = Framed({1, 3, 0x43, 0x9C, 0, 1});
  // The cut falls inside the register address, so neither piece can be taken for a request.
  ASSERT_TRUE(client.Write(Bytes(request.begin(), request.begin() + 3)));
  ASSERT_TRUE(client.Write(Bytes(request.begin() + 3, request.end())));
  const Bytes reply = Framed({1, 3, 2, 0, 100});
  EXPECT_EQ(client.Collect(kArrivalLimit, reply.size()), reply);

  // The two requests go to different stations, so the first byte of each reply shows the order: 2,
  // then 1.
  Bytes both = Framed({2, 3, 0x43, 0x9C, 0, 1});
  both.insert(both.end(), request.begin(), request.end());
  ASSERT_TRUE(client.Write(both));
  Bytes replies = Framed({2, 3, 2, 0, 100});
  replies.insert(replies.end(), reply.begin(), reply.end());
  EXPECT_EQ(client.Collect(kArrivalLimit, replies.size()), replies);
}

}  // namespace
}  // namespace rk27::e2e
