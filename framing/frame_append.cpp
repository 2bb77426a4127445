/*
 * Makes a frame pending without any check; callers ensure FrameList is empty.
 */
#include "framing/framing.h"

namespace rk27 {

void AppendFrame(Zerin_RK27_Series& driver, const FrameInfo& frame) {
  driver.FrameList.append(frame);
}

}  // namespace rk27
