// The tracker's bookkeeping of writes and one-shot reads against what the driver reports.
#include "host/request_tracker.h"

#include <gtest/gtest.h>

#include "ref_text.h"

namespace rk27host {
namespace {

// The driver's callback names work by item id only; a purge notice for a write must not be
// taken for a one-shot read that happens to sit at the same place in its own list.
TEST(RequestTrackerTest, APurgedWritesNoticeIsNotTakenForAOneShotRead) {
  RequestTracker tracker(false, false);
  const VariableRef d10 = Ref("D10");
  const int writeId = tracker.NextWriteId();
  tracker.AddWrite(d10, 1, {RequestKey{1, d10.areaType, d10.index, 1}});
  const int onceId = tracker.NextOnceId();
  tracker.AddOnce(d10, 1, {RequestKey{1, d10.areaType, d10.index, 1}}, 1);
  ASSERT_NE(writeId, onceId);

  constexpr int kFailed = 2;
  tracker.Notified(writeId, kFailed);
  EXPECT_EQ(tracker.OnceReads().front().notified, 0);
  tracker.Notified(onceId, kFailed);
  EXPECT_EQ(tracker.OnceReads().front().notified, kFailed);
}

}  // namespace
}  // namespace rk27host
