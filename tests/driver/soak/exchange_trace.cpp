/*
 * Turns the text of a frame trace into exchanges and judges each one from its bytes alone.
 * ParseTrace opens an exchange at each sent frame, and the reply and result lines after it fill in
 * that newest entry, so the order of lines matters. Judge then sorts the reply by length, CRC and
 * header, and FinalCode maps that verdict to a result code. AnswersAnotherRequest compares request
 * and reply without looking at the CRC or the expected length.
 */
#include "driver/soak/exchange_trace.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "framing/framing.h"

namespace rk27::soak {
namespace {

// "14:03:07.042 -> 01 03 ..." : the time of day in ms and the text after it.
bool SplitLine(const std::string& line, long* ms, std::string* text) {
  int h = 0, m = 0, s = 0, milli = 0;
  // The time takes 12 characters and a space follows, so the text starts at index 13; shorter
  // lines are refused before substr could throw.
  if (line.size() < 13 || std::sscanf(line.c_str(), "%d:%d:%d.%d", &h, &m, &s, &milli) != 4)
    return false;
  *ms = ((h * 60L + m) * 60 + s) * 1000 + milli;
  *text = line.substr(13);
  return true;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Two-digit hex bytes up to the first token that is not one.
Bytes HexBytes(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  std::string token;
  // The size test comes first so that both index accesses are valid; a bracketed note after the
  // bytes ends the loop.
  while (in >> token && token.size() == 2 && std::isxdigit(token[0]) && std::isxdigit(token[1]))
    bytes.push_back(static_cast<uint8_t>(std::strtol(token.c_str(), nullptr, 16)));
  return bytes;
}

// "... expected]" or "(nothing, 9 expected)": the number before "expected".
int ExpectedLength(const std::string& text) {
  const size_t at = text.rfind(" expected");
  if (at == std::string::npos) return 0;
  // For "(nothing, 9 expected)" the search goes back from the 9 to the space before it, and atoi
  // reads 9 and stops at the next space.
  const size_t start = text.find_last_of(" [(,", at - 1);
  return std::atoi(text.c_str() + start + 1);
}

}  // namespace

std::vector<TracedExchange> ParseTrace(const std::string& trace) {
  std::vector<TracedExchange> exchanges;
  size_t discarded = 0;
  std::istringstream lines(trace);
  std::string line, text;
  long ms = 0;
  while (std::getline(lines, line)) {
    if (!SplitLine(line, &ms, &text)) continue;
    if (StartsWith(text, "   discarded ")) {
      // Adds up over several lines until the next sent frame takes the total; bytes discarded
      // after the last frame are not counted.
      discarded += HexBytes(text.substr(13)).size();
    } else if (StartsWith(text, "-> ")) {
      TracedExchange exchange;
      exchange.sent = HexBytes(text.substr(3));
      exchange.discarded = discarded;
      exchange.sentAtMs = ms;
      exchanges.push_back(exchange);
      discarded = 0;
    } else if (StartsWith(text, "<- ") && !exchanges.empty()) {
      exchanges.back().received = HexBytes(text.substr(3));
      exchanges.back().expected =
          StartsWith(text, "<- (no reply expected)") ? 0 : ExpectedLength(text);
    } else if (StartsWith(text, "   result ") && !exchanges.empty()) {
      exchanges.back().code = std::atoi(text.c_str() + 10);
    }
  }
  return exchanges;
}

Delivery Judge(const TracedExchange& exchange) {
  const Bytes& reply = exchange.received;
  const int length = static_cast<int>(reply.size());
  if (exchange.expected == 0) return length == 0 ? Delivery::kAccepted : Delivery::kWrongLength;
  if (length == 0) return Delivery::kNothing;
  if (length != exchange.expected) return Delivery::kWrongLength;
  // Keeps length - 2 from going negative below.
  if (length < 2) return Delivery::kBadCrc;
  const uint16_t crc = ModbusCrc16(reply.data(), static_cast<uint16_t>(length - 2));
  const bool matches = reply[length - 2] == (crc & 0xFF) && reply[length - 1] == (crc >> 8);
  if (!matches) return Delivery::kBadCrc;
  const Bytes& sent = exchange.sent;
  if (sent.size() < 2 || length < 4 || reply[0] != sent[0] || reply[1] != sent[1])
    return Delivery::kOtherRequest;
  const bool read = sent[1] == 1 || sent[1] == 3;
  // Station, function code, count byte and two CRC bytes make 5, so a 9-byte read reply must carry
  // a count of 4.
  if (read && (length < 5 || reply[2] != length - 5)) return Delivery::kOtherRequest;
  return Delivery::kAccepted;
}

int FinalCode(Delivery delivery) {
  switch (delivery) {
    case Delivery::kAccepted:
      return 1;
    case Delivery::kNothing:
      return 41;
    case Delivery::kWrongLength:
      return 71;
    case Delivery::kBadCrc:
    case Delivery::kOtherRequest:
      return 11;
  }
  return -1;
}

bool AnswersAnotherRequest(const TracedExchange& exchange) {
  const Bytes& sent = exchange.sent;
  const Bytes& reply = exchange.received;
  // False here means too few bytes to compare, not that the reply fits.
  if (reply.empty() || sent.size() < 6 || reply.size() < 3) return false;
  if (reply[0] != sent[0] || reply[1] != sent[1]) return true;
  const bool read = sent[1] == 1 || sent[1] == 3;
  if (read) return reply[2] + 5 != static_cast<int>(reply.size());
  // A write reply echoes the address and the value or quantity.
  return reply.size() < 6 || !std::equal(sent.begin() + 2, sent.begin() + 6, reply.begin() + 2);
}

}  // namespace rk27::soak
