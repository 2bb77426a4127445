// Classifying a reply against the pending frame, and the result code of each outcome.
#include "exchange/exchange.h"
#include "driver/mutex_guard.h"
#include "mirror/mirror.h"

namespace rk27 {
namespace {

// The other link's kinds are the own link's four, shifted by kForeignAccepted.
static_assert(kForeignInvalid - kForeignAccepted == kOwnInvalid &&
                  kForeignNoReply - kForeignAccepted == kOwnNoReply &&
                  kForeignBadLength - kForeignAccepted == kOwnBadLength,
              "outcome kinds of the two links must line up");

// Outcome on the own link's scale. A valid reply to a read is decoded when `decode` is set.
int ReplyOutcome(Zerin_RK27_Series& driver, const QByteArray& reply, int length, bool decode) {
  if (driver.FrameList.isEmpty()) return kOwnAccepted;  // nothing was asked, nothing can fail
  const int expected = driver.FrameList.at(0).replyLength;
  if (length == 0 && expected != 0) return kOwnNoReply;
  if (length != expected && expected != -1) return kOwnBadLength;
  const int verdict = ValidateReply(driver, reply, length);
  if (verdict == kRejected) return kOwnInvalid;
  if (verdict == kValidRead && decode) {
    MutexGuard lock(driver.mirrorMutex);
    DecodeReply(driver, reply);
  }
  return kOwnAccepted;
}

}  // namespace

int HandleLocalReply(Zerin_RK27_Series& driver, const QByteArray& reply, int length) {
  return ReplyOutcome(driver, reply, length, true);
}

// Values of another link's device are not this driver's to keep.
int HandleForeignReply(Zerin_RK27_Series& driver, const QByteArray& reply, int length) {
  return kForeignAccepted + ReplyOutcome(driver, reply, length, false);
}

int MakeResultCode(int outcomeKind, int ownerId) {
  static constexpr int kCodes[] = {kCodeAccepted, 11, 41, 71, kCodeAcceptedForeign, 111, 141, 171};
  // An unknown kind is no acceptance; it reports as an invalid reply.
  if (outcomeKind < kOwnAccepted || outcomeKind > kForeignBadLength) outcomeKind = kOwnInvalid;
  if (outcomeKind == kOwnAccepted || outcomeKind == kForeignAccepted) return kCodes[outcomeKind];
  // Failures of requests from requesters 0 to 11 tell them apart; any other requester counts as 0.
  const int offset = ownerId >= 0 && ownerId <= 11 ? ownerId : 0;
  return kCodes[outcomeKind] + offset;
}

}  // namespace rk27
