// The exchange cycle: choosing the next request and processing its reply.
#ifndef ZERIN_RK27_EXCHANGE_H
#define ZERIN_RK27_EXCHANGE_H

#include "core/driver_state.h"

namespace rk27 {

// Outcome kinds of a reply, turned into result codes by MakeResultCode; the other link's four
// are the own link's, shifted by kOtherAccepted.
enum OutcomeKind {
  kOwnAccepted = 0,
  kOwnInvalid = 1,
  kOwnNoReply = 2,
  kOwnBadLength = 3,
  kOtherAccepted = 4,
  kOtherInvalid = 5,
  kOtherNoReply = 6,
  kOtherBadLength = 7
};

// The pending frame, or the next request built into FrameList; null when there is nothing to send.
FrameInfo* ComCommunication(Zerin_RK27_Series& driver);

// Processes the reply to the pending frame; returns &driver.ResultInfo. A null reply counts as an
// empty array.
VarInfo* DataCom(Zerin_RK27_Series& driver, const QByteArray* reply, int length);

// Checks the reply to the pending frame (FrameList not empty, settings present) and, for a valid
// read of the own link, decodes it into the store under mirrorMutex; returns its outcome kind.
int ReplyOutcome(Zerin_RK27_Series& driver, const QByteArray& reply, int length);

int MakeResultCode(int outcomeKind, int ownerId);

}  // namespace rk27

#endif
