// Classifying a reply against the pending frame, and the result code of each outcome.
#include "core/mutex_guard.h"
#include "exchange/exchange.h"
#include "framing/framing.h"
#include "mirror/mirror.h"

namespace rk27 {
namespace {

static_assert(kOtherInvalid - kOtherAccepted == kOwnInvalid &&
                  kOtherNoReply - kOtherAccepted == kOwnNoReply &&
                  kOtherBadLength - kOtherAccepted == kOwnBadLength,
              "outcome kinds of the two links must line up");

// The outcome of a check on the own link's scale.
int OwnScale(ReplyCheck check) {
  switch (check) {
    case ReplyCheck::kNoReply:
      return kOwnNoReply;
    case ReplyCheck::kBadLength:
      return kOwnBadLength;
    case ReplyCheck::kInvalid:
      return kOwnInvalid;
    default:
      return kOwnAccepted;
  }
}

}  // namespace

int ReplyOutcome(Zerin_RK27_Series& driver, const QByteArray& reply, int length) {
  const FrameInfo& frame = driver.FrameList.first();
  const ComInfo& info = *driver.settings;
  const bool ownLink = frame.var.linkId == info.linkId;
  // Relay frames and frames of another link get replies in the form of the device that relays
  // them; only the own link's Modbus frames are matched to their request.
  const ReplyCheck check = CheckReply(frame, reply, length, ownLink && info.relayMode == 0);
  // Values of another link's device are not this driver's to keep.
  if (check == ReplyCheck::kValidRead && ownLink) {
    MutexGuard lock(driver.mirrorMutex);
    DecodeReply(driver, reply);
  }
  return (ownLink ? kOwnAccepted : kOtherAccepted) + OwnScale(check);
}

int MakeResultCode(int outcomeKind, int ownerId) {
  // An unknown kind is no acceptance; it reports as an invalid reply.
  if (outcomeKind < kOwnAccepted || outcomeKind > kOtherBadLength) outcomeKind = kOwnInvalid;
  const bool otherLink = outcomeKind >= kOtherAccepted;
  switch (outcomeKind - (otherLink ? kOtherAccepted : kOwnAccepted)) {
    case kOwnAccepted:
      return otherLink ? kResultOtherLink : kResultAccepted;
    case kOwnNoReply:
      return ResultCode(kResultNoReply, ownerId, otherLink);
    case kOwnBadLength:
      return ResultCode(kResultWrongLength, ownerId, otherLink);
    default:
      return ResultCode(kResultBadReply, ownerId, otherLink);
  }
}

}  // namespace rk27
