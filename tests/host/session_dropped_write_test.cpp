// The long-running session (the panel's and the bridge's) through a device server or gateway that
// drops the connection after a write reached the PLC, before its reply: the write ends
// unconfirmed and is not sent again, and the tag reads the PLC's value on the next connection.
#include <gtest/gtest.h>
#include <zerin_rk27/records.h>

#include <mutex>

#include "host/session.h"
#include "host/tag_file.h"
#include "simulator/address_map.h"
#include "simulator/simulated_plc.h"
#include "support/dropping_peer.h"
#include "support/eventually.h"

namespace rk27host {
namespace {

using std::chrono::milliseconds;

// Runs the same steps once per framing, each time with a fresh PLC, peer and session, so the
// request count and the register start anew.
TEST(SessionDroppedWrite, AWriteLostWithItsConnectionEndsUnconfirmedAndIsSentOnce) {
  for (const rk27sim::Network network :
       {rk27sim::Network::kRtuOverTcp, rk27sim::Network::kModbusTcp}) {
    const bool mbap = network == rk27sim::Network::kModbusTcp;
    SCOPED_TRACE(mbap ? "mbap://" : "tcp://");
    rk27sim::SimSettings sim;
    sim.network = network;
    sim.live = false;
    rk27sim::SimulatedPlc plc(sim);
    std::string error;
    ASSERT_TRUE(plc.Start(&error)) << error;
    // Needs the port the PLC listens on, so the PLC has to be started first.
    rk27::test::DroppingPeer peer(plc.ListeningPort(), mbap, rk27::test::kWriteRegisterFunction);

    SessionSettings settings;
    settings.device = peer.Device(mbap ? "mbap://" : "tcp://");
    settings.driverPath = RK27_DRIVER_PATH;
    settings.period = milliseconds(20);
    settings.line.responseTimeout = milliseconds(300);
    ASSERT_TRUE(
        ParseTags(R"({"tags": [{"name": "Setpoint", "address": "D110", "writable": true}]})",
                  "test", &settings.tags, &error))
        << error;
    // Declared before the session because the listener holds references to both and runs on the
    // session's exchange thread; they must outlive it.
    std::mutex mutex;
    std::vector<WriteOutcome> results;
    Session session(settings);
    session.SetWriteListener([&](const WriteOutcome& outcome) {
      std::lock_guard<std::mutex> lock(mutex);
      results.push_back(outcome);
    });
    ASSERT_TRUE(session.Start(&error)) << error;
    // A good read first shows the connection works, so the write is not refused for a line that is
    // down.
    ASSERT_TRUE(rk27::test::Eventually([&] { return session.Read(0).quality == Quality::kGood; }));

    constexpr double kWritten = 7;
    ASSERT_TRUE(session.Write(0, kWritten, "w1", &error)) << error;
    // An outcome alone is not enough: the value 7 must also be read back, which takes a read after
    // the reconnect. Quality is checked before raw.at(0), which would throw on an empty reading.
    ASSERT_TRUE(rk27::test::Eventually([&] {
      return session.LastWrite(0).state != WriteState::kPending &&
             session.Read(0).quality == Quality::kGood && session.Read(0).raw.at(0) == kWritten;
    }));
    EXPECT_EQ(session.LastWrite(0).state, WriteState::kUnconfirmed) << session.LastWrite(0).reason;
    EXPECT_NE(session.LastWrite(0).reason.find("not sent again"), std::string::npos)
        << session.LastWrite(0).reason;
    session.Stop();
    // Counted after Stop, when the session can send nothing more, so a late repeat would show here
    // as 2.
    EXPECT_EQ(peer.Requests(rk27::test::kWriteRegisterFunction), 1);
    // The PLC holds 7 although the outcome is unconfirmed: only the reply was lost.
    EXPECT_EQ(plc.Register(1, *rk27sim::ModbusAddress(rk27::kAreaD, 110)), kWritten);
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].id, "w1");
  }
}

}  // namespace
}  // namespace rk27host
