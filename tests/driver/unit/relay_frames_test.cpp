// Relay requests: the request in the driver's own terms, framed by a length byte and a byte sum.
#include <climits>
#include <utility>
#include <vector>

#include "mirror/mirror.h"
#include "support/frame_checks.h"

namespace rk27::test {
namespace {

VarInfo RelayVar(int ownerId, int kind, int station, int areaType, int address, int count,
                 QByteArray data = QByteArray()) {
  VarInfo var = MakeVar("D", areaType, address, count, station, kind);
  var.ownerId = ownerId;
  var.data = std::move(data);
  return var;
}

// Appends the low byte of the plain sum of every byte so far.
QByteArray WithSum(QByteArray frame) {
  unsigned sum = 0;
  for (char byte : frame) sum += static_cast<uint8_t>(byte);
  frame.append(static_cast<char>(sum & 0xFF));
  return frame;
}

// Length 22, then ownerId, kind, linkId 1, station, areaType, address, count, param1, param2.
QByteArray ReadHead(int ownerId, int station, std::initializer_list<int> areaToParams) {
  QByteArray head = Bytes({0x16, ownerId, 0x00, 0x01, station});
  head.append(Bytes(areaToParams));
  return head;
}

VarInfo AllFieldsVar() {
  VarInfo var = RelayVar(0x1A5, 0x102, 0x1FF, 0x0102, 0x11223344, 0x15566);
  var.linkId = 0x1C3;
  var.param1 = 0x01020304;
  var.param2 = static_cast<int>(0xF1F2F3F4u);
  return var;
}

std::vector<FrameCase> RelayReadCases() {
  return {
      {"D100Count10", RelayVar(3, kKindRead, 2, kAreaD, 100, 10),
       Bytes({0x16, 0x03, 0x00, 0x01, 0x02, 0x00, 0x07, 0x00, 0x00, 0x00, 0x64,
              0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x91}),
       25, 3, 20},
      {"BitAreaCountsBytes", RelayVar(3, kKindRead, 1, kAreaM, 16, 3),
       WithSum(ReadHead(3, 1, {0, 2, 0, 0, 0, 16, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0})), 8, 3, 3},
      // Unlike the Modbus read, CV32 is sized like the word areas.
      {"Cv32SizedLikeWords", RelayVar(3, kKindRead, 1, kAreaCV32, 0, 2),
       WithSum(ReadHead(3, 1, {0, 11, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0})), 9, 3, 4},
      {"Station0ExpectsNoReply", RelayVar(3, kKindRead, 0, kAreaD, 100, 10),
       WithSum(ReadHead(3, 0, {0, 7, 0, 0, 0, 100, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0})), 0, 0, 0},
      {"UnknownAreaExpectsNoValues", RelayVar(3, 0, 1, -1, 0, 1),
       WithSum(ReadHead(3, 1, {0xFF, 0xFF, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})), 0, 0, 0},
      // Every field most significant byte first, cut to its width.
      {"FieldsBigEndianLowBits", AllFieldsVar(),
       WithSum(Bytes({0x16, 0xA5, 0x02, 0xC3, 0xFF, 0x01, 0x02, 0x11, 0x22, 0x33, 0x44,
                      0x55, 0x66, 0x01, 0x02, 0x03, 0x04, 0xF1, 0xF2, 0xF3, 0xF4})),
       0, 0, 0},
  };
}

class RelayReadFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(RelayReadFrame, BuildsFrame) {
  ExpectFrame(BuildRelayReadRequest(GetParam().var), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Framing, RelayReadFrame, ::testing::ValuesIn(RelayReadCases()),
                         FrameCaseName);

std::vector<FrameCase> RelayWriteCases() {
  return {
      {"D0Single", RelayVar(3, kKindWrite, 2, kAreaD, 0, 1, Bytes({0x34, 0x12})),
       Bytes({0x18, 0x03, 0x01, 0x01, 0x02, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00,
              0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x12, 0x6D}),
       8, 0, 0},
      {"EmptyDataIs22Bytes", RelayVar(3, kKindWrite, 2, kAreaD, 0, 1),
       WithSum(Bytes({0x16, 0x03, 0x01, 0x01, 0x02, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00,
                      0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})),
       8, 0, 0},
      // The Modbus builder has no frame for X; the relay builder does not look.
      {"InputAreaStillRelayed", RelayVar(3, kKindWrite, 2, kAreaX, 5, 1, Bytes({0x01})),
       WithSum(Bytes({0x17, 0x03, 0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05,
                      0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01})),
       8, 0, 0},
      {"Station0ExpectsNoReply", RelayVar(3, kKindWrite, 0, kAreaD, 0, 1, Bytes({0x34, 0x12})),
       WithSum(Bytes({0x18, 0x03, 0x01, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00,
                      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x12})),
       0, 0, 0},
  };
}

class RelayWriteFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(RelayWriteFrame, BuildsFrame) {
  ExpectFrame(BuildRelayWriteRequest(GetParam().var), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Framing, RelayWriteFrame, ::testing::ValuesIn(RelayWriteCases()),
                         FrameCaseName);

// The length byte wraps; the check still covers the length byte and the whole payload.
TEST(RelayWriteTest, LongPayloadWrapsLengthByte) {
  QByteArray data;
  for (int i = 0; i < 240; ++i) data.append(static_cast<char>(i * 7));
  const std::optional<FrameInfo> built =
      BuildRelayWriteRequest(RelayVar(3, kKindWrite, 2, kAreaD, 0, 120, data));
  ASSERT_TRUE(built);
  const FrameInfo& frame = *built;
  ASSERT_EQ(frame.bytes.size(), 262);
  EXPECT_EQ(frame.sendLength, 262);
  EXPECT_EQ(static_cast<uint8_t>(frame.bytes[0]), 6);
  EXPECT_EQ(Hex(frame.bytes.mid(21, 240)), Hex(data));
  EXPECT_EQ(Hex(frame.bytes), Hex(WithSum(frame.bytes.left(261))));
}

// Beyond 64 KiB the check still sums every byte before it.
TEST(RelayWriteTest, CheckCoversPayloadBeyondSixteenBitLength) {
  const QByteArray data(70000, static_cast<char>(0x01));
  const std::optional<FrameInfo> built =
      BuildRelayWriteRequest(RelayVar(3, kKindWrite, 2, kAreaD, 0, 1, data));
  ASSERT_TRUE(built);
  const QByteArray& bytes = built->bytes;
  ASSERT_EQ(bytes.size(), 70022);
  EXPECT_EQ(Hex(bytes.right(1)), Hex(WithSum(bytes.left(70021)).right(1)));
}

}  // namespace
}  // namespace rk27::test
