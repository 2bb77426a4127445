// Records shared with the host runtime and the prototypes of the exported functions.
//
// The host compiles against this header too: field order and widths are binding. On the host's
// 32-bit target every QString and QByteArray member is one pointer (4 bytes) wide.
#ifndef ZERIN_RK27_RECORDS_H
#define ZERIN_RK27_RECORDS_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

#define RK27_EXPORT __attribute__((visibility("default")))

// Numbers of the binary contract. Hosts and the driver use these names instead of bare numbers.
namespace rk27 {

// VarInfo.areaType, ReadVarDef.areaType and the areaType arguments of the exports.
enum AreaType {
  kAreaX = 0,  // inputs, bits, octal numbering
  kAreaY = 1,  // outputs, bits, octal numbering
  kAreaM = 2,
  kAreaSM = 3,  // numbered from 8000
  kAreaS = 4,
  kAreaT = 5,
  kAreaC = 6,
  kAreaD = 7,
  kAreaSD = 8,  // numbered from 8000
  kAreaTV = 9,
  kAreaCV = 10,
  kAreaCV32 = 11,  // 32-bit counters, numbered from 200
  kAreaCount = 12
};

enum class UnitKind { kBit, kWord, kDoubleWord };

struct AreaInfo {
  const char* name;  // VarInfo.areaName and the PLC's prefix
  UnitKind unit;
  int units;        // number of units in the area
  int bufferBytes;  // size of its mirror buffer
  int firstNumber;  // number of unit 0 in the PLC's numbering
  int radix;        // of the address texts: 8 or 10
};

// Indexed by area number.
inline constexpr AreaInfo kAreas[kAreaCount] = {
    {"X", UnitKind::kBit, 256, 32, 0, 8},         {"Y", UnitKind::kBit, 256, 32, 0, 8},
    {"M", UnitKind::kBit, 8000, 1000, 0, 10},     {"SM", UnitKind::kBit, 512, 64, 8000, 10},
    {"S", UnitKind::kBit, 4096, 512, 0, 10},      {"T", UnitKind::kBit, 512, 64, 0, 10},
    {"C", UnitKind::kBit, 256, 32, 0, 10},        {"D", UnitKind::kWord, 8000, 16000, 0, 10},
    {"SD", UnitKind::kWord, 512, 1024, 8000, 10}, {"TV", UnitKind::kWord, 512, 1024, 0, 10},
    {"CV", UnitKind::kWord, 200, 400, 0, 10},     {"CV32", UnitKind::kDoubleWord, 56, 224, 200, 10},
};

// The index PLCAddressChangeIntef returns for a text that names no unit.
inline constexpr int kInvalidAddress = -1;

// VarInfo.kind.
enum RequestKind { kKindRead = 0, kKindWrite = 1 };

// ComInfo.linkMode that makes SetRegisterData write to the device; any other value writes to the
// mirror only.
inline constexpr int kLinkModeDevice = 2;

// FrameInfo.replyLength values that are not a byte count.
inline constexpr int kReplyNone = 0;
inline constexpr int kReplyAnyLength = -1;

// Last argument of CallBackFunc.
enum CallbackStatus { kCallbackDone = 1, kCallbackFailed = 2 };

// VarInfo.result as DataCom reports it. A failure code is a family plus k, k being the request's
// ownerId when it lies in 0..kResultOwnerSlots-1 and 0 otherwise; a reply on another link adds
// kResultOtherLink.
enum ResultCodes {
  kResultRetrying = 0,      // the exchange failed and the frame stays pending for a resend
  kResultAccepted = 1,      // a reply on the driver's link was accepted
  kResultBadReply = 11,     // family: the reply has the expected length but fails its check
  kResultNoReply = 41,      // family: no reply although one was expected
  kResultWrongLength = 71,  // family: the reply length differs from the expected one
  kResultOtherLink = 100    // added for a request of another link; alone: accepted there
};
inline constexpr int kResultOwnerSlots = 12;

inline constexpr int ResultCode(int family, int ownerId, bool otherLink) {
  return family + (ownerId >= 0 && ownerId < kResultOwnerSlots ? ownerId : 0) +
         (otherLink ? kResultOtherLink : 0);
}

}  // namespace rk27

// Settings and counters owned by the host. The driver uses these nineteen fields; whatever the
// host places after them is its own.
struct ComInfo {
  int hostWord1;
  int hostWord2;
  int hostWord3;
  int hostWord4;
  int blockSize;  // largest number of units in one request; must be above 0
  int hostWord6;
  int defaultStation;  // station of every request while perVarStation is 0
  int retryLimit;      // failed attempts retried before a request is given up
  int retryCount;      // written by the driver
  int perVarStation;   // non-zero: per-request stations and per-station values
  int resetOnAttach1;  // cleared by SetComInfo
  int framesExpected;  // written by the driver
  int framesAnswered;  // written by the driver
  int resetOnAttach2;  // cleared by SetComInfo
  int relayMode;       // non-zero: relay frames instead of Modbus RTU
  int linkId;          // link this driver serves
  int linkMode;        // 2: SetRegisterData writes to the device; otherwise to the mirror only
  int cycleDone;       // set when a full pass over the read lists has completed
  int notifyTag;       // first argument of every callback
};

// One read or write request on one range of one register area.
struct VarInfo {
  int ownerId = 0;
  int itemId = 0;
  int kind = 0;  // 0 read, 1 write
  int relayFlag = 0;
  int linkId = 0;
  int result = 0;
  QString areaName;
  QString addrText;
  int areaType = 0;
  int address = 0;  // index of the first unit within the area
  int station = 0;  // 0 is a broadcast that expects no reply
  int count = 0;
  int param1 = 0;
  int param2 = 0;
  QByteArray data;
};

// One built request frame with the reply it expects.
struct FrameInfo {
  QByteArray bytes;
  int sendLength = 0;
  int replyLength = 0;  // 0: no reply expected; -1: any length accepted
  int dataOffset = 0;
  int dataLen = 0;
  VarInfo var;
  int hostWord1 = 0;
  int hostWord2 = 0;
  int hostWord3 = 0;
};

// One register value kept per station, area and address.
struct DataItem {
  int station = 0;
  int areaType = 0;
  int address = 0;
  QByteArray value;
};

// The host's description of one cyclically read variable.
struct ReadVarDef {
  uint8_t hostByte0;
  uint8_t areaType;
  uint8_t station;
  uint8_t hostBytes[5];
  QString addrText;
  QString areaName;
  int count;
};

extern "C" {
typedef void (*CallBackFunc)(int notifyTag, int ownerId, int itemId, int status);

RK27_EXPORT void SetComInfo(ComInfo* info);
RK27_EXPORT void RegistCallBackFuncIntf(CallBackFunc callback, int tag);
RK27_EXPORT int QueryFinishFlag();
RK27_EXPORT int FlashLocalRegister(int a, int b, int c);
RK27_EXPORT FrameInfo* ComCommunication();
RK27_EXPORT VarInfo* DataCom(QByteArray* reply, int length);
RK27_EXPORT int AddListReadVar(VarInfo* var);
RK27_EXPORT int AddListWriteVar(VarInfo* var, int force);
RK27_EXPORT int AddListOnceReadVar(VarInfo* var, int direct);
RK27_EXPORT int ReCreatReadVarList(QList<ReadVarDef*>* defs);
RK27_EXPORT int GetRegisterData(QString* areaName, unsigned int areaType, QString* addrText,
                                int station, QByteArray* out, int count);
RK27_EXPORT int SetRegisterData(QString* areaName, int areaType, QString* addrText, int station,
                                QByteArray* data, int count, int ownerId, int itemId);
RK27_EXPORT int PLCAddressChangeIntef(unsigned int areaType, QString* addrText);
}

#endif
