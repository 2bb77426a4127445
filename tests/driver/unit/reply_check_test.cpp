// The whole check of a reply against the frame it answers: length, CRC and kind.
#include <gtest/gtest.h>

#include <cstdint>

#include "framing/framing.h"
#include "support/driver_fixture.h"

namespace rk27::test {
namespace {

// A read frame of D100, two registers, as the station-1 Modbus frame carries it.
FrameInfo ReadFrame(int station, int kind, int replyLength) {
  FrameInfo frame;
  frame.bytes = Bytes({0x01, 0x03});
  frame.var = MakeVar("D", kAreaD, 100, 2, station, kind);
  frame.dataOffset = 3;
  frame.dataLen = 4;
  frame.replyLength = replyLength;
  return frame;
}

TEST(CheckReply, FollowsTheLengthTheCrcAndTheKind) {
  const QByteArray good = WithCrc(Bytes({0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78}));
  QByteArray swapped = good.left(good.size() - 2);
  swapped.append(good.at(good.size() - 1)).append(good.at(good.size() - 2));
  QByteArray trailing = good;
  trailing.append(Bytes({0xAA, 0xBB}));
  const int expected = good.size();

  const struct {
    const char* what;
    int station;
    int kind;
    int replyLength;  // of the frame
    QByteArray reply;
    int length;
    ReplyCheck check;
  } cases[] = {
      {"read", 1, kKindRead, expected, good, expected, ReplyCheck::kValidRead},
      {"write", 1, kKindWrite, expected, good, expected, ReplyCheck::kValidWrite},
      {"unknown kind", 1, 5, expected, good, expected, ReplyCheck::kInvalid},
      {"swapped CRC bytes", 1, kKindRead, expected, swapped, expected, ReplyCheck::kInvalid},
      {"nothing came", 1, kKindRead, expected, QByteArray(), 0, ReplyCheck::kNoReply},
      {"one byte short", 1, kKindRead, expected, good, expected - 1, ReplyCheck::kBadLength},
      {"bytes beyond the length ignored", 1, kKindRead, expected, trailing, expected,
       ReplyCheck::kValidRead},
      {"broadcast without reply", 0, kKindRead, kReplyNone, Bytes({0x55}), 0,
       ReplyCheck::kValidWrite},
      {"broadcast, kind ignored", 0, 7, kReplyNone, QByteArray(), 0, ReplyCheck::kValidWrite},
      // With any length accepted the reply itself must hold its CRC and lie within its bytes.
      {"stated length one beyond", 1, kKindRead, kReplyAnyLength, good, expected + 1,
       ReplyCheck::kInvalid},
      {"length 0 from a station", 1, kKindRead, kReplyAnyLength, QByteArray(), 0,
       ReplyCheck::kNoReply},
      {"length 1", 1, kKindRead, kReplyAnyLength, Bytes({0xFF}), 1, ReplyCheck::kInvalid},
      {"negative length", 1, kKindRead, kReplyAnyLength, good, -1, ReplyCheck::kInvalid},
      {"most negative length", 1, kKindRead, kReplyAnyLength, good, INT32_MIN,
       ReplyCheck::kInvalid},
      {"empty reply", 1, kKindRead, kReplyAnyLength, QByteArray(), 7, ReplyCheck::kInvalid},
      {"two bytes: the CRC of nothing, no station", 1, kKindRead, kReplyAnyLength,
       Bytes({0xFF, 0xFF}), 2, ReplyCheck::kInvalid},
  };
  for (const auto& c : cases) {
    const FrameInfo frame = ReadFrame(c.station, c.kind, c.replyLength);
    EXPECT_EQ(CheckReply(frame, c.reply, c.length, true), c.check) << c.what;
  }
}

// Without matching, a reply of the right length and CRC is taken whatever it says.
TEST(CheckReply, MatchingIsLeftToTheCaller) {
  const QByteArray other = WithCrc(Bytes({0x02, 0x04, 0x02, 0x12, 0x34, 0x56, 0x78}));
  const FrameInfo frame = ReadFrame(1, kKindRead, other.size());
  EXPECT_EQ(CheckReply(frame, other, other.size(), false), ReplyCheck::kValidRead);
  EXPECT_EQ(CheckReply(frame, other, other.size(), true), ReplyCheck::kInvalid);
}

}  // namespace
}  // namespace rk27::test
