// Checks shared by the frame builder tests: the frame a builder returned.
#ifndef ZERIN_RK27_TESTS_FRAME_CHECKS_H
#define ZERIN_RK27_TESTS_FRAME_CHECKS_H

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "support/driver_fixture.h"

namespace rk27::test {

// One row of a frame table: a request and the frame it must become.
struct FrameCase {
  std::string name;
  VarInfo var;
  QByteArray bytes;
  int replyLength;
  int dataOffset;
  int dataLen;
};

inline void PrintTo(const FrameCase& frameCase, std::ostream* os) {
  *os << frameCase.name;
}

inline std::string FrameCaseName(const ::testing::TestParamInfo<FrameCase>& info) {
  return info.param.name;
}

// Every field of the copy equals the request's.
inline void ExpectSameVar(const VarInfo& actual, const VarInfo& expected) {
  EXPECT_EQ(actual.ownerId, expected.ownerId);
  EXPECT_EQ(actual.itemId, expected.itemId);
  EXPECT_EQ(actual.kind, expected.kind);
  EXPECT_EQ(actual.relayFlag, expected.relayFlag);
  EXPECT_EQ(actual.linkId, expected.linkId);
  EXPECT_EQ(actual.result, expected.result);
  EXPECT_EQ(actual.areaName, expected.areaName);
  EXPECT_EQ(actual.addrText, expected.addrText);
  EXPECT_EQ(actual.areaType, expected.areaType);
  EXPECT_EQ(actual.address, expected.address);
  EXPECT_EQ(actual.station, expected.station);
  EXPECT_EQ(actual.count, expected.count);
  EXPECT_EQ(actual.param1, expected.param1);
  EXPECT_EQ(actual.param2, expected.param2);
  EXPECT_EQ(Hex(actual.data), Hex(expected.data));
}

// `built` is the frame of `expected`, built for `expected.var`.
inline void ExpectFrame(const std::optional<FrameInfo>& built, const FrameCase& expected) {
  ASSERT_TRUE(built.has_value());
  const FrameInfo& frame = *built;
  EXPECT_EQ(Hex(frame.bytes), Hex(expected.bytes));
  EXPECT_EQ(frame.sendLength, expected.bytes.size());
  EXPECT_EQ(frame.replyLength, expected.replyLength);
  EXPECT_EQ(frame.dataOffset, expected.dataOffset);
  EXPECT_EQ(frame.dataLen, expected.dataLen);
  ExpectSameVar(frame.var, expected.var);
}

}  // namespace rk27::test

#endif
