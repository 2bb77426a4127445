// What Modbus allows on any line, and the serial line's standard framing: the stations, the
// registers one request may carry, the baud rates and the default framing. The hosts, the
// simulator and every command line take their ranges, defaults and messages from here.
#ifndef RK27_WIRE_MODBUS_LIMITS_H
#define RK27_WIRE_MODBUS_LIMITS_H

#include <string>

namespace rk27wire {

// Every station takes a request sent to station 0 and none answers it.
inline constexpr int kBroadcastStation = 0;
inline constexpr int kFirstStation = 1;
inline constexpr int kLastStation = 247;

// The most registers one request carries both ways: a write of several registers takes 123,
// a read 125, so 123 is what a block of either may hold.
inline constexpr int kMaxBlockSize = 123;

// One Modbus RTU frame holds at most 256 bytes; a read asks for at most 125 registers or 2000
// coils, so that its reply fits one frame.
inline constexpr int kMaxRtuFrame = 256;
inline constexpr int kMaxReadRegisters = 125;
inline constexpr int kMaxReadBits = 2000;

// Where a Modbus TCP server listens unless told otherwise.
inline constexpr int kModbusTcpPort = 502;

// Modbus over serial lines asks every device to take 19200 baud with even parity, 8 data bits and
// one stop bit; a line without settings of its own has this framing.
inline constexpr int kDefaultBaud = 19200;
inline constexpr char kDefaultParity = 'E';
inline constexpr int kDefaultStopBits = 1;
inline constexpr int kDataBits = 8;
inline constexpr int kMinStopBits = 1;
inline constexpr int kMaxStopBits = 2;

// The baud rates a line takes, rising; the highest are for adapters and PLCs that offer them.
inline constexpr int kStandardBauds[] = {1200,  2400,   4800,   9600,   19200, 38400,
                                         57600, 115200, 230400, 460800, 921600};

bool IsStandardBaud(long long baud);
// "1200 2400 ... 921600", for help texts and messages.
std::string StandardBaudsText();

// 'N', 'E' and 'O', the parities a line takes, as the command lines name them.
bool IsParity(char parity);
// 'N', 'E', 'O' from "none", "even", "odd" or their first letter in either case; 0 for anything
// else.
char ParityFromName(const std::string& name);
// "none", "even", "odd"; empty for anything else.
const char* ParityName(char parity);
// "none, even or odd".
std::string ParityNamesText();

}  // namespace rk27wire

#endif
