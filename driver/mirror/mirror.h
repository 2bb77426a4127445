// Register mirror and data access: the local copy of the PLC's registers and the host's reads
// and writes of it.
#ifndef ZERIN_RK27_MIRROR_H
#define ZERIN_RK27_MIRROR_H

#include "core/driver_state.h"

namespace rk27 {

// Index of the item with this key in DataItemList, created when missing. mirrorMutex held.
int FindOrCreateItem(Zerin_RK27_Series& driver, int station, int areaType, int address);

// Puts a write request's values into the mirror or the items; takes mirrorMutex itself.
void WriteThrough(Zerin_RK27_Series& driver, const VarInfo& var);
// WriteThrough for a device write whose outcome is not known yet: what the units held before is
// kept until SettleWrite says how the write ended.
void WriteThroughPending(Zerin_RK27_Series& driver, const VarInfo& write);
// The write with this key is done (its values stay) or will never be done (given up, dropped or
// replaced before it went out): then the units it changed read as they did before it. Takes
// mirrorMutex itself.
void SettleWrite(Zerin_RK27_Series& driver, const WriteKey& key, bool done);

// Decodes a read reply's payload into the store; the caller holds mirrorMutex.
void DecodeReply(Zerin_RK27_Series& driver, const QByteArray& reply);

// AddListWriteVar for the host: a pending write it replaces leaves the store as well.
int QueueWrite(Zerin_RK27_Series& driver, const VarInfo* var, int force);

int GetRegisterData(Zerin_RK27_Series& driver, unsigned int areaType, const QString* addrText,
                    int station, QByteArray* out, int count);
int SetRegisterData(Zerin_RK27_Series& driver, const QString* areaName, int areaType,
                    const QString* addrText, int station, const QByteArray* data, int count,
                    int ownerId, int itemId);

}  // namespace rk27

#endif
