// rk27poll through a device server or gateway that takes a request, passes it to the simulated
// PLC and then drops the connection before the reply: a write that may have landed is not sent
// again on the next connection, a read is.
#include <gtest/gtest.h>

#include "core/register_areas.h"
#include "e2e/outage_sim.h"
#include "e2e/poll_helpers.h"
#include "e2e/poll_process.h"
#include "support/dropping_peer.h"

namespace rk27::e2e {
namespace {

using V = std::vector<long long>;

using test::DroppingPeer;
constexpr int kWriteRegister = test::kWriteRegisterFunction;
constexpr int kReadRegisters = test::kReadRegistersFunction;

TEST(PollDroppedRequestTest, AWriteMayLandOnceAndAReadIsRetried) {
  const struct {
    const char* name;
    int dropAfter;
    std::vector<std::string> args;
    int exitStatus;
  } cases[] = {
      // Its result cannot be known, so the run does not end as a success.
      {"write", kWriteRegister, {"--write", "D10=7", "D10"}, 1},
      {"read", kReadRegisters, {"D10"}, 0},
  };
  for (const LineKind kind : {LineKind::kTcp, LineKind::kMbap}) {
    const bool mbap = kind == LineKind::kMbap;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mbap ? " over mbap://" : " over tcp://"));
      OutageSim sim(kind);
      sim.Plc().SetRegister(1, *rk27sim::ModbusAddress(kAreaD, 10), 3);
      DroppingPeer peer(sim.Plc().ListeningPort(), mbap, c.dropAfter);
      std::vector<std::string> args = {"--cycles", "2", "-o", "0.5", "--retries", "2"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const PollRun run = RunPoll(PollArgs(peer.Device(mbap ? "mbap://" : "tcp://"), args));

      EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
      const bool write = c.dropAfter == kWriteRegister;
      EXPECT_EQ(peer.Requests(kWriteRegister), write ? 1 : 0) << run.errors;
      if (write) {
        const QJsonValue result = Named(run.Events("write"), "D10=7");
        EXPECT_EQ(result["status"].toString().toStdString(), "unconfirmed") << run.errors;
        EXPECT_NE(result["reason"].toString().toStdString().find("not sent again"),
                  std::string::npos)
            << result["reason"].toString().toStdString();
      }
      EXPECT_GE(peer.Requests(kReadRegisters), write ? 2 : 3) << run.errors;
      const std::vector<QJsonValue> passes = run.Events("pass");
      ASSERT_EQ(passes.size(), 2u) << run.errors;
      const V value = {write ? 7 : 3};
      for (const QJsonValue& pass : passes) {
        EXPECT_EQ(Numbers(VariableIn(pass, "D10")["values"]), value);
        EXPECT_EQ(Flags(VariableIn(pass, "D10")["stale"]), (std::vector<bool>{false}));
      }
    }
  }
}

}  // namespace
}  // namespace rk27::e2e
