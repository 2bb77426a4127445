// Scoped lock for the driver's two mutexes.
//
// ThreadSanitizer cannot see inside Qt's QMutex (its contended path runs in the uninstrumented Qt
// library), so in a TSan build the guard announces the lock itself: as a mutex, so that a lock
// taken in the wrong order is reported, and as an acquire and a release, so that what one thread
// did under the lock is ordered before the next thread that takes it.
#ifndef ZERIN_RK27_MUTEX_GUARD_H
#define ZERIN_RK27_MUTEX_GUARD_H

#include <QMutex>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RK27_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define RK27_TSAN 1
#endif

#if defined(RK27_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

namespace rk27 {

class MutexGuard {
 public:
  explicit MutexGuard(QMutex& mutex) : mutex_(mutex) {
#if defined(RK27_TSAN)
    __tsan_mutex_pre_lock(&mutex_, 0);
    mutex_.lock();
    __tsan_mutex_post_lock(&mutex_, 0, 0);
    __tsan_acquire(&mutex_);
#else
    mutex_.lock();
#endif
  }
  ~MutexGuard() {
#if defined(RK27_TSAN)
    __tsan_release(&mutex_);
    __tsan_mutex_pre_unlock(&mutex_, 0);
    mutex_.unlock();
    __tsan_mutex_post_unlock(&mutex_, 0);
#else
    mutex_.unlock();
#endif
  }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  QMutex& mutex_;
};

}  // namespace rk27

#endif
