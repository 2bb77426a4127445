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
