// Checking a reply against the pending frame and decoding its payload into the store.
#include <cstdint>

#include "unit/mirror_test_support.h"

namespace rk27::test {
namespace {

// Puts a read frame for `var` on FrameList with its payload from byte 3 on; the frame's station
// and function code are those ReadReply answers with.
void Pending(Zerin_RK27_Series& driver, const VarInfo& var, int dataLen) {
  FrameInfo frame;
  frame.bytes = Bytes({0x01, 0x03});
  frame.var = var;
  // Station, function code and byte count fill bytes 0 to 2 of the reply.
  frame.dataOffset = 3;
  frame.dataLen = dataLen;
  // Three bytes of header, the payload and two of CRC: a dataLen of 4 makes 9.
  frame.replyLength = 3 + dataLen + 2;
  // Dropping the earlier frame leaves this one as the only entry, so a test can decode several
  // replies in turn and adjust the frame through first().
  driver.FrameList.clear();
  driver.FrameList.append(frame);
}

// A read reply from station 1 around `payload`, CRC included.
QByteArray ReadReply(const QByteArray& payload) {
  QByteArray reply = Bytes({0x01, 0x03, payload.size()});
  reply.append(payload);
  return WithCrc(reply);
}

// --- DecodeReply, both stores ---------------------------------------------------------------

using DecodeMirror = DriverTest;
using DecodeItems = ItemStoreTest;

TEST_F(DecodeMirror, WordsArriveMostSignificantByteFirst) {
  const QByteArray reply = ReadReply(Bytes({0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(Hex(reply.left(7)), "01 03 04 12 34 56 78");
  Pending(driver, MakeVar("D", kAreaD, 100, 2), 4);
  DecodeReply(driver, reply);
  EXPECT_EQ(MirrorValue(driver, kAreaD, 100), 0x1234u);
  EXPECT_EQ(MirrorValue(driver, kAreaD, 101), 0x5678u);
  // The frame asks for two words, so the next unit stays untouched.
  EXPECT_EQ(MirrorValue(driver, kAreaD, 102), 0u);
  // With the fixture's settings the values go to the mirror, and no item is created.
  EXPECT_TRUE(driver.DataItemList.isEmpty());
}

// The registers are 0x0001 and then 0x0002, and the second becomes the upper half: 0x0002 * 65536
// + 0x0001 = 0x00020001.
TEST_F(DecodeMirror, Cv32TakesTheLessSignificantHalfFirst) {
  Pending(driver, MakeVar("CV32", kAreaCV32, 3, 2), 4);
  DecodeReply(driver, ReadReply(Bytes({0x00, 0x01, 0x00, 0x02})));
  EXPECT_EQ(MirrorValue(driver, kAreaCV32, 3), 0x00020001u);
}

TEST_F(DecodeMirror, BitBytesAreCopiedWhole) {
  driver.mirror.bytes[AreaStart(kAreaM)] = 0xFA;  // M1, M3-M7 set
  Pending(driver, MakeVar("M", kAreaM, 0, 1), 1);
  // 0x05 sets bits 0 and 2 and must also clear the bits set before. Merging it into 0xFA with OR
  // would give 0xFF and leave all eight set.
  DecodeReply(driver, ReadReply(Bytes({0x05})));
  for (int unit = 0; unit < 8; ++unit)
    EXPECT_EQ(MirrorBit(driver, kAreaM, unit), unit == 0 || unit == 2) << "M" << unit;
}

TEST_F(DecodeItems, EachUnitRefreshesItsStationsItem) {
  FindOrCreateItem(driver, 4, kAreaD, 11);
  driver.DataItemList[0].value = Bytes({0xEE, 0xEE});
  // The request is for station 3 while the reply built by ReadReply begins with station 1, so the
  // items below are keyed by the pending request's station, not by the reply's first byte.
  Pending(driver, MakeVar("D", kAreaD, 10, 3, 3), 6);
  DecodeReply(driver, ReadReply(Bytes({0x00, 0x01, 0x12, 0x34, 0xAB, 0xCD})));
  EXPECT_EQ(Hex(*ItemValue(driver, 3, kAreaD, 10)), "01 00");
  // Items hold words least significant byte first, the reverse of the wire: 12 34 arrives and 34
  // 12 is stored.
  EXPECT_EQ(Hex(*ItemValue(driver, 3, kAreaD, 11)), "34 12");
  EXPECT_EQ(Hex(*ItemValue(driver, 3, kAreaD, 12)), "CD AB");
  EXPECT_EQ(Hex(*ItemValue(driver, 4, kAreaD, 11)), "EE EE") << "another station's item";
  // Three new items for station 3 and the one made above for station 4.
  EXPECT_EQ(driver.DataItemList.size(), 4);
  EXPECT_TRUE(MirrorIsZero(driver));
}

TEST_F(DecodeItems, Cv32AndBitGroups) {
  Pending(driver, MakeVar("CV32", kAreaCV32, 0, 2, 2), 4);
  DecodeReply(driver, ReadReply(Bytes({0x00, 0x01, 0x00, 0x02})));
  // The low half stays first and the bytes within each half are swapped, which makes 0x00020001
  // least significant byte first.
  EXPECT_EQ(Hex(*ItemValue(driver, 2, kAreaCV32, 0)), "01 00 02 00");

  // Items of a bit read are keyed by groups of eight from the frame's start, one per payload byte.
  Pending(driver, MakeVar("M", kAreaM, 8, 2, 2), 2);
  DecodeReply(driver, ReadReply(Bytes({0x05, 0x80})));
  EXPECT_EQ(Hex(*ItemValue(driver, 2, kAreaM, 8)), "05");
  EXPECT_EQ(Hex(*ItemValue(driver, 2, kAreaM, 16)), "80");
  // Keys start at the frame's address 8, so the first payload byte creates nothing at 0.
  EXPECT_FALSE(ItemValue(driver, 2, kAreaM, 0));
}

// One element takes one byte in a bit area, two in D and four in CV32. The lengths here fall short
// of that, at 0 or -4, 1 and 3, and the frame's dataLen decides even where the reply carries a
// byte.
TEST_F(DecodeItems, APayloadTooShortForOneElementChangesNoItem) {
  for (int dataLen : {0, -4}) {
    Pending(driver, MakeVar("M", kAreaM, 0, 1), dataLen);
    DecodeReply(driver, ReadReply(Bytes({0xFF})));
  }
  Pending(driver, MakeVar("D", kAreaD, 0, 1), 1);
  DecodeReply(driver, ReadReply(Bytes({0xFF})));
  Pending(driver, MakeVar("CV32", kAreaCV32, 0, 1), 3);
  DecodeReply(driver, ReadReply(Bytes({0xFF, 0xFF, 0xFF})));
  EXPECT_TRUE(driver.DataItemList.isEmpty());
}

// --- Payload elements outside the reply -----------------------------------------------------

TEST_F(DecodeMirror, ElementsOutsideTheReplyKeepTheirValue) {
  SetMirrorValue(driver, kAreaD, 1, 0xBEEF);
  SetMirrorValue(driver, kAreaD, 2, 0xCAFE);
  Pending(driver, MakeVar("D", kAreaD, 0, 3), 6);
  // D0 takes bytes 3 and 4. D1 needs bytes 5 and 6 but only byte 5 came, and half a word must not
  // be stored; D2 lies wholly past the end.
  DecodeReply(driver, Bytes({0x01, 0x03, 0x06, 0x12, 0x34, 0x56}));  // cut short
  EXPECT_EQ(MirrorValue(driver, kAreaD, 0), 0x1234u);
  EXPECT_EQ(MirrorValue(driver, kAreaD, 1), 0xBEEFu);
  EXPECT_EQ(MirrorValue(driver, kAreaD, 2), 0xCAFEu);

  // The words now start at bytes -2, 0 and 2, so D1 reads 01 03 and D2 reads 06 12, while D0 keeps
  // its value from the first decode.
  driver.FrameList.first().dataOffset = -2;  // nothing before the reply is read
  DecodeReply(driver, Bytes({0x01, 0x03, 0x06, 0x12, 0x34, 0x56}));
  EXPECT_EQ(MirrorValue(driver, kAreaD, 0), 0x1234u) << "its bytes would lie before the reply";
  EXPECT_EQ(MirrorValue(driver, kAreaD, 1), 0x0103u);
  EXPECT_EQ(MirrorValue(driver, kAreaD, 2), 0x0612u);
}

// Unlike the mirror, which keeps the old value, the item store empties the item of a unit that was
// requested but did not arrive, so the old 01 02 is gone.
TEST_F(DecodeItems, ElementsOutsideTheReplyLeaveAnEmptyItem) {
  driver.DataItemList[FindOrCreateItem(driver, 1, kAreaD, 1)].value = Bytes({1, 2});
  Pending(driver, MakeVar("D", kAreaD, 0, 2), 4);
  DecodeReply(driver, Bytes({0x01, 0x03, 0x04, 0x12, 0x34, 0x56}));
  EXPECT_EQ(Hex(*ItemValue(driver, 1, kAreaD, 0)), "34 12");
  EXPECT_TRUE(ItemValue(driver, 1, kAreaD, 1)->isEmpty());

  Pending(driver, MakeVar("M", kAreaM, 0, 2), 2);
  DecodeReply(driver, Bytes({0x01, 0x01, 0x02, 0x07}));
  EXPECT_EQ(Hex(*ItemValue(driver, 1, kAreaM, 0)), "07");
  // The item for M8 exists but is empty, as its byte 4 is past the four-byte reply.
  EXPECT_TRUE(ItemValue(driver, 1, kAreaM, 8)->isEmpty());
}

// --- Units beyond the end of an area --------------------------------------------------------

TEST_F(DecodeMirror, UnitsBeyondTheAreaAreSkipped) {
  // Only the first of the five words has a unit in D; the other four must not spill into SD.
  Pending(driver, MakeVar("D", kAreaD, 7999, 5), 10);
  DecodeReply(driver, ReadReply(QByteArray(10, '\x11')));
  EXPECT_EQ(MirrorValue(driver, kAreaD, 7999), 0x1111u);
  for (int unit = 0; unit < 4; ++unit) EXPECT_EQ(MirrorValue(driver, kAreaSD, unit), 0u);

  // M7992 to M7999 share byte 7992 / 8 = 999 of the area. The two FF bytes would be M8000 onwards
  // and must leave SM alone.
  Pending(driver, MakeVar("M", kAreaM, 7992, 3), 3);
  DecodeReply(driver, ReadReply(Bytes({0x0F, 0xFF, 0xFF})));
  EXPECT_EQ(driver.mirror.bytes[AreaStart(kAreaM) + 999], 0x0F);
  EXPECT_EQ(driver.mirror.bytes[AreaStart(kAreaSM)], 0);

  // The frame claims 2000000000 bytes while the payload has eight. Unit 55 still gets its four,
  // and the claimed length must not carry the decode outside the reply or the area.
  Pending(driver, MakeVar("CV32", kAreaCV32, 55, 1), 2000000000);
  DecodeReply(driver, ReadReply(QByteArray(8, '\x22')));
  EXPECT_EQ(MirrorValue(driver, kAreaCV32, 55), 0x22222222u);

  // A second driver starts with an untouched mirror, so the zero check at the end is not affected
  // by the decodes above.
  Zerin_RK27_Series other;
  other.settings = &info;
  for (int areaType : {12, -1}) {
    Pending(other, MakeVar("", areaType, 0, 2), 4);
    DecodeReply(other, ReadReply(Bytes({1, 2, 3, 4})));
  }
  // The words belong to units -2, -1, 0 and 1. Skipped units still use up their payload bytes, so
  // D0 gets the third word, 00 01, and not the first.
  Pending(other, MakeVar("D", kAreaD, -2, 4), 8);
  DecodeReply(other, ReadReply(Bytes({9, 9, 9, 9, 0, 1, 0, 2})));
  EXPECT_EQ(MirrorValue(other, kAreaD, 0), 1u) << "a unit before the area is skipped";
  EXPECT_EQ(MirrorValue(other, kAreaD, 1), 2u);
  EXPECT_EQ(other.mirror.bytes[AreaStart(kAreaD) - 1], 0);
}

TEST_F(DecodeItems, UnitsBeyondTheAreaCreateNoItem) {
  Pending(driver, MakeVar("D", kAreaD, 7999, 5), 10);
  DecodeReply(driver, ReadReply(QByteArray(10, '\x11')));
  Pending(driver, MakeVar("M", kAreaM, 7992, 3), 2000000000);
  DecodeReply(driver, ReadReply(Bytes({0x0F, 0xFF, 0xFF})));
  EXPECT_EQ(Hex(*ItemValue(driver, 1, kAreaD, 7999)), "11 11");
  EXPECT_EQ(Hex(*ItemValue(driver, 1, kAreaM, 7992)), "0F");
  // A unit outside its area gets no item at all, not even an empty one, so only D7999 and M7992
  // remain despite the claimed 2000000000 bytes.
  EXPECT_EQ(driver.DataItemList.size(), 2);
}

}  // namespace
}  // namespace rk27::test
