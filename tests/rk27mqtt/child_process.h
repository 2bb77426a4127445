// A process that ends with the test that started it, even when the test dies first, so that no
// broker or bridge outlives a crashed test.
#ifndef RK27MQTT_TESTS_CHILD_PROCESS_H
#define RK27MQTT_TESTS_CHILD_PROCESS_H

#include <signal.h>
#include <sys/prctl.h>

#include <QProcess>

namespace rk27mqtt {

class ChildProcess : public QProcess {
 protected:
  void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

}  // namespace rk27mqtt

#endif
