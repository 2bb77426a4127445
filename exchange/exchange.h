// The exchange cycle: choosing the next request and processing its reply.
#ifndef ZERIN_RK27_EXCHANGE_H
#define ZERIN_RK27_EXCHANGE_H

#include "driver/driver_state.h"

namespace rk27 {

// Outcome kinds of the two reply checks, turned into result codes by MakeResultCode.
enum OutcomeKind {
  kOwnAccepted = 0,
  kOwnInvalid = 1,
  kOwnNoReply = 2,
  kOwnBadLength = 3,
  kForeignAccepted = 4,
  kForeignInvalid = 5,
  kForeignNoReply = 6,
  kForeignBadLength = 7
};

// Result codes that carry no offset; the failure codes come from MakeResultCode.
enum ResultCode { kCodeRetrying = 0, kCodeAccepted = 1, kCodeAcceptedForeign = 100 };

// The pending frame, or the next request built into FrameList; null when there is nothing to send.
FrameInfo* ComCommunication(Zerin_RK27_Series& driver);

// Processes the reply to the pending frame; returns &driver.ResultInfo. A null reply counts as an
// empty array.
VarInfo* DataCom(Zerin_RK27_Series& driver, const QByteArray* reply, int length);

int HandleLocalReply(Zerin_RK27_Series& driver, const QByteArray& reply, int length);
int HandleForeignReply(Zerin_RK27_Series& driver, const QByteArray& reply, int length);
int MakeResultCode(int outcomeKind, int ownerId);

}  // namespace rk27

#endif
