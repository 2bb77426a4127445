// What a reply to the pending frame is, and the result code each check gives.
#include "exchange/exchange.h"
#include "framing/framing.h"

namespace rk27 {

ReplyCheck CheckPendingReply(const Zerin_RK27_Series& driver, const QByteArray& reply, int length) {
  const FrameInfo& frame = driver.FrameList.first();
  const ComInfo& info = *driver.settings;
  // Relay frames and frames of another link get replies in the form of the device that relays
  // them; only the own link's Modbus frames are matched to their request.
  const bool matchRequest = frame.var.linkId == info.linkId && info.relayMode == 0;
  return CheckReply(frame, reply, length, matchRequest);
}

int MakeResultCode(ReplyCheck check, bool ownLink, int ownerId) {
  switch (check) {
    case ReplyCheck::kValidRead:
    case ReplyCheck::kValidWrite:
      return ownLink ? kResultAccepted : kResultOtherLink;
    case ReplyCheck::kNoReply:
      return ResultCode(kResultNoReply, ownerId, !ownLink);
    case ReplyCheck::kBadLength:
      return ResultCode(kResultWrongLength, ownerId, !ownLink);
    case ReplyCheck::kInvalid:
      break;
  }
  return ResultCode(kResultBadReply, ownerId, !ownLink);
}

}  // namespace rk27
