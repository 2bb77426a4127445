// The exchange cycle: choosing the next request and processing its reply.
#ifndef ZERIN_RK27_EXCHANGE_H
#define ZERIN_RK27_EXCHANGE_H

#include "core/driver_state.h"
#include "framing/framing.h"

namespace rk27 {

// The pending frame, or the next request built into FrameList; null when there is nothing to send.
FrameInfo* ComCommunication(Zerin_RK27_Series& driver);

// Processes the reply to the pending frame; returns &driver.ResultInfo. A null reply counts as an
// empty array.
VarInfo* DataCom(Zerin_RK27_Series& driver, const QByteArray* reply, int length);

// What the reply is to the pending frame (FrameList not empty, settings present); only reads.
ReplyCheck CheckPendingReply(const Zerin_RK27_Series& driver, const QByteArray& reply, int length);

// The result code of a check on a request of the own link or another, from requester ownerId.
int MakeResultCode(ReplyCheck check, bool ownLink, int ownerId);

}  // namespace rk27

#endif
