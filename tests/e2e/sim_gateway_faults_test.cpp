// The simulated gateway's faults as a real gateway shows them: a reply damaged on its serial side
// fails the gateway's own check, so the client sees exception 11 or nothing, never a Modbus TCP
// frame with a damaged PDU.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "e2e/loopback_client.h"
#include "e2e/raw_line.h"
#include "simulator/simulated_plc.h"
#include "wire/mbap_frame.h"
#include "wire/modbus_crc.h"

namespace rk27::e2e {
namespace {

constexpr int kD100 = 0x4338 + 100;
constexpr uint8_t kTargetFailed = 0x0B;
constexpr uint8_t kNoStation = 200;  // its exception 11 comes from the gateway, without faults
constexpr int kRequests = 24;

Bytes ReadD100(uint16_t transaction, uint8_t station) {
  Bytes rtu = {station, 0x03, kD100 >> 8, kD100 & 0xFF, 0, 2};
  rk27wire::AppendCrc(rtu);
  return rk27wire::MbapFromRtu(transaction, rtu.data(), rtu.size());
}

// The function and what follows of each reply, by transaction, read until the reply to `last` is
// in.
std::map<uint16_t, Bytes> RepliesUpTo(const RawLine& client, uint16_t last) {
  std::map<uint16_t, Bytes> replies;
  Bytes stream;
  while (replies.count(last) == 0) {
    const Bytes more = client.Collect(kArrivalLimit, rk27wire::kMbapHeaderSize);
    if (more.empty()) break;
    stream.insert(stream.end(), more.begin(), more.end());
    while (stream.size() >= rk27wire::kMbapHeaderSize) {
      const size_t length = rk27wire::MbapFrameLength(stream.data());
      if (length == 0 || stream.size() < length) break;
      const uint16_t transaction = static_cast<uint16_t>(stream[0] << 8 | stream[1]);
      replies[transaction] = Bytes(stream.begin() + rk27wire::kMbapHeaderSize,
                                   stream.begin() + static_cast<long>(length));
      stream.erase(stream.begin(), stream.begin() + static_cast<long>(length));
    }
  }
  return replies;
}

TEST(SimGatewayFaultsTest, ADamagedSerialReplyIsExceptionElevenOrNothing) {
  rk27sim::FaultSettings corrupt;
  corrupt.corrupt = 1;
  rk27sim::FaultSettings wrongFraming;
  wrongFraming.wrongFraming = 1;
  const struct {
    const char* name;
    rk27sim::FaultSettings faults;
  } cases[] = {{"a flipped bit", corrupt}, {"a master at another rate", wrongFraming}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rk27sim::SimSettings settings;
    settings.network = rk27sim::Network::kModbusTcp;
    settings.live = false;
    settings.faults = c.faults;
    rk27sim::SimulatedPlc plc(settings);
    std::string error;
    ASSERT_TRUE(plc.Start(&error)) << error;
    const RawLine client = ConnectToLoopback(plc.ListeningPort());

    // The gateway serves a client's requests in turn, so the answer to the last, for a unit
    // without a station, comes after whatever the others got.
    for (uint16_t t = 1; t <= kRequests; ++t) ASSERT_TRUE(client.Write(ReadD100(t, 1)));
    ASSERT_TRUE(client.Write(ReadD100(kRequests + 1, kNoStation)));
    const std::map<uint16_t, Bytes> replies = RepliesUpTo(client, kRequests + 1);

    ASSERT_EQ(replies.count(kRequests + 1), 1u);
    const Bytes targetFailed = {0x83, kTargetFailed};  // function and code, behind the unit id
    for (const auto& [transaction, pdu] : replies) {
      if (transaction <= kRequests) {
        EXPECT_EQ(pdu, targetFailed) << transaction;
      }
    }
    const size_t answered = replies.size() - 1;
    // Both happen at these odds; which, the seed decides.
    EXPECT_GT(answered, 0u);
    EXPECT_LT(answered, static_cast<size_t>(kRequests));
    EXPECT_EQ(plc.Counters().dropped, kRequests - answered);
  }
}

}  // namespace
}  // namespace rk27::e2e
