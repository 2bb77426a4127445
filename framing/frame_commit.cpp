/*
 * Packs request bytes with the reply they should bring, queues the frame and, unless told to keep
 * them, restarts the answer counters.
 */
#include "framing/frame_parts.h"

namespace rk27 {

void CommitFrame(Zerin_RK27_Series& driver, const QByteArray& bytes, const VarInfo& var,
                 const ExpectedReply& reply, FrameCounters counters) {
  // A broadcast is answered by nobody.
  const ExpectedReply& expected = var.station != 0 ? reply : kNoReply;
  FrameInfo frame;
  frame.bytes = bytes;
  frame.sendLength = bytes.size();
  frame.replyLength = expected.length;
  frame.dataOffset = expected.dataOffset;
  frame.dataLen = expected.dataLen;
  frame.var = var;
  AppendFrame(driver, frame);
  // The frame is already queued, so kKeep or null settings skip only the counters.
  if (counters == FrameCounters::kKeep || driver.settings == nullptr) return;
  // A single answer, 1 of 1, completes the request.
  driver.settings->framesAnswered = 0;
  driver.settings->framesExpected = 1;
}

}  // namespace rk27
