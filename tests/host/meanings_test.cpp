// What the host tells engineers about requests: result codes, exception replies and requests in
// the PLC's numbering.
#include <gtest/gtest.h>

#include <vector>

#include "host/driver_link.h"
#include "host/modbus_exception.h"
#include "host/reply_check.h"
#include "host/result_meaning.h"
#include "wire/modbus_crc.h"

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

// A frame of `bytes` with its CRC appended.
QByteArray Framed(std::initializer_list<int> bytes) {
  std::vector<uint8_t> frame(bytes.begin(), bytes.end());
  rk27wire::AppendCrc(frame);
  return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
}

// The first check a reply fails, against the request it answers: what an engineer needs to tell
// a line at the wrong settings from the wrong station or a device that answers something else.
TEST(Meanings, InvalidRepliesNameTheCheckTheyFail) {
  const char* kOwnEcho = "the request came back (a line that echoes what is sent)";
  const QByteArray readTwo = Framed({3, 0x03, 0x43, 0x38, 0, 2});
  const QByteArray readTenBits = Framed({3, 0x01, 0x02, 0x00, 0, 10});
  const QByteArray writeOne = Framed({3, 0x06, 0x43, 0x38, 0x12, 0x34});
  QByteArray flipped = Framed({3, 0x03, 4, 0, 1, 0, 2});
  flipped[3] = static_cast<char>(flipped[3] ^ 0x10);
  const struct {
    QByteArray request;
    QByteArray reply;
    const char* fault;
    bool framing;
  } cases[] = {
      {readTwo, Framed({3, 0x03, 4, 0, 1, 0, 2}), "", false},
      {readTwo, Framed({3, 0x83, 2}), "", false},  // an exception is a sound reply
      {readTwo, flipped, "CRC mismatch", true},
      {readTwo, Bytes({3, 0x03}), "too short (2 bytes)", true},
      {readTwo, Framed({3, 0x03, 4, 0, 1, 0, 2}).left(6), "too short (6 of 9 bytes)", true},
      {writeOne, Framed({3, 0x06, 0x43, 0x38, 0x12, 0x34}).left(7), "too short (7 of 8 bytes)",
       true},
      {readTwo, Framed({4, 0x03, 4, 0, 1, 0, 2}), "station 4 answered, 3 asked", false},
      {readTwo, Framed({3, 0x04, 4, 0, 1, 0, 2}), "function code 0x04, 0x03 asked", false},
      {readTwo, Framed({3, 0x03, 2, 0, 1}), "byte count 2, 4 expected", false},
      {readTwo, Framed({3, 0x03, 4, 0, 1, 0, 2, 9}), "length 10, 9 expected", false},
      {readTenBits, Framed({3, 0x01, 2, 0xFF, 0x03}), "", false},
      {readTenBits, Framed({3, 0x01, 1, 0xFF}), "byte count 1, 2 expected", false},
      {writeOne, Framed({3, 0x06, 0x43, 0x38, 0x12, 0x34}), "", false},
      {writeOne, Framed({3, 0x06, 0x43, 0x38, 0x12, 0x35}), "echo differs from the request", false},
      // The line returned the request itself, whole or as much as a shorter reply takes.
      {readTwo, readTwo + Framed({3, 0x03, 4, 0, 1, 0, 2}).left(1), kOwnEcho, false},
      {readTenBits, readTenBits.left(7), kOwnEcho, false},
      {readTwo, readTwo, kOwnEcho, false},
  };
  for (const auto& c : cases) {
    const std::string fault = ReplyFault(c.request, c.reply);
    EXPECT_EQ(fault, c.fault) << c.reply.toHex().toStdString();
    EXPECT_EQ(IsFramingFault(fault), c.framing) << fault;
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
