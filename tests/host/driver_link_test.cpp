// The host layer's prediction of how the driver cuts one-shot reads and writes into requests
// (DriverLink) against the frames the built driver actually returns from ComCommunication.
#include "host/driver_link.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/areas.h"
#include "host/driver_library.h"
#include "wire/modbus_crc.h"

namespace rk27host {
namespace {

// A reply the driver accepts for `frame`: station and function code, then a read's byte count and
// zero values, or a write's echo of address and value or quantity; CRC.
QByteArray AcceptedReply(const FrameInfo& frame, bool relay) {
  std::vector<uint8_t> reply(static_cast<size_t>(frame.replyLength - 2), 0);
  reply[0] = static_cast<uint8_t>(frame.var.station);
  const bool read = frame.var.kind == rk27::kKindRead;
  if (!relay) {
    for (int i = 1; i < (read ? 2 : 6); ++i) reply[i] = static_cast<uint8_t>(frame.bytes[i]);
  }
  if (read) reply[2] = static_cast<uint8_t>(frame.dataLen);
  rk27wire::AppendCrc(reply);
  return QByteArray(reinterpret_cast<const char*>(reply.data()), static_cast<int>(reply.size()));
}

// The requests of every frame the driver builds until it has nothing left, each answered. A call
// that finds nothing also ends a burst of writes, so only two in a row mean nothing is left.
std::vector<RequestKey> FramesBuilt(DriverLink& link, bool relay) {
  std::vector<RequestKey> built;
  for (;;) {
    const FrameInfo* frame = link.NextFrame();
    if (!frame) frame = link.NextFrame();
    if (!frame) return built;
    built.push_back(KeyOf(frame->var));
    QByteArray reply = AcceptedReply(*frame, relay);
    const int result = link.TakeReply(&reply).result;
    EXPECT_EQ(result, rk27::kResultAccepted) << "frame " << built.size();
    if (result != rk27::kResultAccepted) return built;
  }
}

std::string Text(const std::vector<RequestKey>& keys) {
  std::string text;
  for (const RequestKey& key : keys)
    text += "(" + std::to_string(key.address) + "," + std::to_string(key.count) + ")";
  return text;
}

enum class Queued { kOnceRead, kWrite };

TEST(DriverLinkPrediction, PiecesAreTheRequestsTheDriverBuilds) {
  const struct {
    int areaType;
    int index;
    int count;
    int blockSize;
    bool relay;
  } rows[] = {
      {rk27::kAreaD, 100, 70, 32, false}, {rk27::kAreaD, 100, 70, 32, true},
      {rk27::kAreaD, 7990, 10, 4, false}, {rk27::kAreaM, 3, 20, 1, false},
      {rk27::kAreaM, 13, 6, 4, true},     {rk27::kAreaX, 15, 10, 32, false},
      {rk27::kAreaY, 0, 3, 32, false},    {rk27::kAreaCV32, 0, 7, 4, false},
      {rk27::kAreaCV32, 0, 7, 4, true},   {rk27::kAreaCV32, 5, 3, 2, false},
      {rk27::kAreaCV32, 5, 3, 3, true},   {rk27::kAreaCV32, 0, 1, 32, false},
      {rk27::kAreaCV32, 50, 6, 32, true}, {rk27::kAreaSD, 0, 5, 2, false},
  };
  for (const Queued queued : {Queued::kOnceRead, Queued::kWrite}) {
    for (const auto& row : rows) {
      if (queued == Queued::kWrite && row.areaType == rk27::kAreaX) continue;  // inputs
      SCOPED_TRACE(testing::Message() << (queued == Queued::kWrite ? "write " : "read ")
                                      << rk27::kAreas[row.areaType].name << " index " << row.index
                                      << " count " << row.count << ", block size " << row.blockSize
                                      << (row.relay ? ", relay" : ", Modbus"));
      // A fresh driver for every row: loading the library builds its one instance.
      DriverLibrary library;
      std::string error;
      ASSERT_TRUE(library.Load(RK27_DRIVER_PATH, &error)) << error;
      DriverSettings settings;
      settings.blockSize = row.blockSize;
      settings.relayMode = row.relay;
      DriverLink link(library.Api(), settings);
      link.Attach(nullptr);

      VariableRef ref;
      ref.text = "row";
      ref.areaType = row.areaType;
      ref.index = row.index;
      ref.count = row.count;
      ref.type = DefaultType(row.areaType);
      std::vector<RequestKey> predicted;
      if (queued == Queued::kOnceRead) {
        int taken = 0;
        ASSERT_TRUE(link.QueueOnce(ref, 1, &predicted, &taken));
        EXPECT_EQ(taken, static_cast<int>(predicted.size()));
      } else {
        const int bytes = ref.Units() * (IsBitArea(row.areaType)         ? 1
                                         : IsCounter32Area(row.areaType) ? 4
                                                                         : 2);
        ASSERT_TRUE(link.QueueWrite(ref, QByteArray(bytes, '\1'), 1, &predicted));
      }
      EXPECT_EQ(Text(FramesBuilt(link, row.relay)), Text(predicted));
    }
  }
}

}  // namespace
}  // namespace rk27host
