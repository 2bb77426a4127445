// The exported functions: each forwards to its subsystem with the library's one instance.
#include "core/address_conversion.h"
#include "core/setup.h"
#include "exchange/exchange.h"
#include "exports/instance.h"
#include "mirror/mirror.h"
#include "planning/planning.h"

using rk27::TheInstance;

extern "C" {

void SetComInfo(ComInfo* info) {
  rk27::SetComInfo(TheInstance(), info);
}

void RegistCallBackFuncIntf(CallBackFunc callback, int tag) {
  rk27::RegisterCallback(TheInstance(), callback, tag);
}

int QueryFinishFlag() {
  return rk27::QueryFinishFlag();
}

int FlashLocalRegister(int a, int b, int c) {
  return rk27::FlashLocalRegister(TheInstance(), a, b, c);
}

FrameInfo* ComCommunication() {
  return rk27::ComCommunication(TheInstance());
}

VarInfo* DataCom(QByteArray* reply, int length) {
  return rk27::DataCom(TheInstance(), reply, length);
}

int AddListReadVar(VarInfo* var) {
  return rk27::AddListReadVar(TheInstance(), var);
}

int AddListWriteVar(VarInfo* var, int force) {
  return rk27::QueueWrite(TheInstance(), var, force);
}

int AddListOnceReadVar(VarInfo* var, int direct) {
  return rk27::AddListOnceReadVar(TheInstance(), var, direct);
}

int ReCreatReadVarList(QList<ReadVarDef*>* defs) {
  return rk27::RebuildReadList(TheInstance(), defs);
}

int GetRegisterData(QString* /*areaName*/, unsigned int areaType, QString* addrText, int station,
                    QByteArray* out, int count) {
  return rk27::GetRegisterData(TheInstance(), areaType, addrText, station, out, count);
}

int SetRegisterData(QString* areaName, int areaType, QString* addrText, int station,
                    QByteArray* data, int count, int ownerId, int itemId) {
  return rk27::SetRegisterData(TheInstance(), areaName, areaType, addrText, station, data, count,
                               ownerId, itemId);
}

int PLCAddressChangeIntef(unsigned int areaType, QString* addrText) {
  return addrText ? rk27::AddressToIndex(areaType, *addrText) : rk27::AddressToIndex(areaType, {});
}

}  // extern "C"
