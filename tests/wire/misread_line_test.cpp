// What a master at another baud rate reads of a reply: the simulator's model of a line whose two
// ends disagree on their settings.
#include "simulator/misread_line.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(MisreadLineTest, TheReceiversBitTimeDecidesWhatItReads) {
  const rk27wire::LineFraming n1{9600, 'N', 1};
  const rk27wire::LineFraming e1{9600, 'E', 1};
  const rk27wire::LineFraming o2{9600, 'O', 2};
  const Bytes reply = {0x01, 0x03, 0x02, 0x00, 0x05, 0x78, 0x47};
  const struct {
    const char* name;
    rk27wire::LineFraming line;
    Bytes sent;
    int factor;
    Bytes read;
  } cases[] = {
      // At the line's own rate every framing reads back what was sent.
      {"8N1 at its rate", n1, reply, 1, reply},
      {"8E1 at its rate", e1, reply, 1, reply},
      {"8O2 at its rate", o2, reply, 1, reply},
      // Twice as fast, the start bit takes the first data bit, and the rest of a character
      // reads as one more.
      {"all ones", n1, {0xFF}, 2, {0xFE}},
      {"all zeros", n1, {0x00}, 2, {0x00, 0x80}},
      {"nothing sent", e1, {}, 2, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rk27sim::MisreadAtFasterRate(c.sent, c.line, c.factor), c.read) << c.name;
  }
}

}  // namespace
