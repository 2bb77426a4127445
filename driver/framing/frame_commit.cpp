#include "framing/frame_parts.h"

namespace rk27 {

FrameInfo MakeFrame(const QByteArray& bytes, const VarInfo& var, const ExpectedReply& reply) {
  // A broadcast is answered by nobody.
  const ExpectedReply& expected = var.station != kBroadcastStation ? reply : kNoReply;
  FrameInfo frame;
  frame.bytes = bytes;
  frame.sendLength = bytes.size();
  frame.replyLength = expected.length;
  frame.dataOffset = expected.dataOffset;
  frame.dataLen = expected.dataLen;
  frame.var = var;
  return frame;
}

std::optional<FrameInfo> BuildReadFrame(const VarInfo& var, bool relay) {
  return relay ? BuildRelayReadRequest(var) : BuildModbusReadRequest(var);
}

std::optional<FrameInfo> BuildWriteFrame(const VarInfo& var, bool relay) {
  return relay ? BuildRelayWriteRequest(var) : BuildModbusWriteRequest(var);
}

}  // namespace rk27
