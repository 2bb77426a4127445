// What the host tells engineers about requests: result codes, exception replies and requests in
// the PLC's numbering.
#include <gtest/gtest.h>

#include "host/driver_link.h"
#include "host/modbus_exception.h"
#include "host/result_meaning.h"

namespace rk27host {
namespace {

TEST(Meanings, ResultCodesByFamilyOwnerAndLink) {
  const std::pair<int, const char*> cases[] = {
      {rk27::kResultRetrying, "retrying"},
      {rk27::kResultAccepted, "accepted"},
      {rk27::kResultOtherLink, "accepted on another link"},
      {rk27::ResultCode(rk27::kResultNoReply, 0, false), "no reply"},
      {rk27::ResultCode(rk27::kResultWrongLength, 3, false), "wrong length, owner 3"},
      {rk27::ResultCode(rk27::kResultBadReply, 0, true), "invalid reply on another link"},
      {rk27::ResultCode(rk27::kResultNoReply, 11, true), "no reply, owner 11 on another link"},
      {99, "unknown code"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultMeaning(c.first), c.second) << c.first;
  EXPECT_TRUE(IsAccepted(rk27::kResultOtherLink));
  EXPECT_FALSE(IsGivenUp(rk27::kResultRetrying));
  EXPECT_TRUE(IsGivenUp(rk27::ResultCode(rk27::kResultNoReply, 2, false)));
}

QByteArray Bytes(std::initializer_list<int> bytes) {
  QByteArray data;
  for (int b : bytes) data.append(static_cast<char>(b));
  return data;
}

// Only a frame whose CRC holds is named: a bit flipped on the line never makes an exception up.
TEST(Meanings, ExceptionRepliesAreNamedFromTheirBytes) {
  const struct {
    QByteArray reply;
    const char* text;
  } cases[] = {
      {Bytes({1, 0x83, 2, 0xC0, 0xF1}), "exception 2, illegal data address"},
      {Bytes({1, 0x90, 4, 0x4D, 0xC3}), "exception 4, server device failure"},
      {Bytes({1, 0x81, 0x2A, 0xC1, 0x8F}), "exception 42, unknown exception"},
      {Bytes({1, 0x81, 0x2A, 0, 0}), ""},         // CRC fails
      {Bytes({1, 0x83, 2 ^ 4, 0xC0, 0xF1}), ""},  // the code damaged: "exception 6" it is not
      {Bytes({1, 0x83, 5, 0x81, 0x33, 0x77}), "exception 5, acknowledge"},  // more bytes behind
      {Bytes({1, 0x03, 2, 0, 0x64, 0xB9, 0xAF}), ""},                       // data, no exception
      {Bytes({1, 0x83, 2}), ""},                                            // too short to be one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExceptionText(c.reply), c.text) << c.reply.toHex().toStdString();
  }
}

VarInfo Request(int kind, int areaType, int address, int count) {
  VarInfo request;
  request.kind = kind;
  request.areaType = areaType;
  request.address = address;
  request.count = count;
  return request;
}

TEST(Meanings, RequestsInThePlcsNumbering) {
  const struct {
    VarInfo request;
    bool relay;
    const char* text;
  } cases[] = {
      {Request(rk27::kKindRead, rk27::kAreaD, 100, 4), false, "D100:4"},
      {Request(rk27::kKindRead, rk27::kAreaM, 0, 1), false, "M0:8 bits"},
      {Request(rk27::kKindWrite, rk27::kAreaY, 15, 1), false, "Y17"},
      {Request(rk27::kKindRead, rk27::kAreaSM, 8, 2), false, "SM8008:16 bits"},
      // CV32: a Modbus read of count c carries c - 1 counters, a relay read c / 2, a write c / 2.
      {Request(rk27::kKindRead, rk27::kAreaCV32, 0, 3), false, "CV200:2"},
      {Request(rk27::kKindRead, rk27::kAreaCV32, 0, 4), true, "CV200:2"},
      {Request(rk27::kKindWrite, rk27::kAreaCV32, 1, 2), false, "CV201"},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestText(c.request, c.relay), c.text) << c.text;
}

}  // namespace
}  // namespace rk27host
