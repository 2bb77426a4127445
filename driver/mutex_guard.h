// Scoped lock for the driver's two mutexes.
//
// ThreadSanitizer cannot see inside Qt's QMutex (its contended path runs in the uninstrumented Qt
// library), so in a TSan build the guard announces the acquire and release itself.
#ifndef ZERIN_RK27_MUTEX_GUARD_H
#define ZERIN_RK27_MUTEX_GUARD_H

#include <QMutex>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RK27_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(RK27_TSAN)
#include <sanitizer/tsan_interface.h>
#define RK27_TSAN_ACQUIRE(addr) __tsan_acquire(addr)
#define RK27_TSAN_RELEASE(addr) __tsan_release(addr)
#else
#define RK27_TSAN_ACQUIRE(addr) ((void)(addr))
#define RK27_TSAN_RELEASE(addr) ((void)(addr))
#endif

namespace rk27 {

class MutexGuard {
 public:
  explicit MutexGuard(QMutex& mutex) : mutex_(mutex) {
    mutex_.lock();
    RK27_TSAN_ACQUIRE(&mutex_);
  }
  ~MutexGuard() {
    RK27_TSAN_RELEASE(&mutex_);
    mutex_.unlock();
  }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  QMutex& mutex_;
};

}  // namespace rk27

#endif
