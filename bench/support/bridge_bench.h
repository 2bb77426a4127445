// What the rk27mqtt benchmarks share: a line of many scaled tags, a sink that only counts, and
// the CPU time of one thread (thread_cpu.h).
#ifndef RK27_BENCH_BRIDGE_BENCH_H
#define RK27_BENCH_BRIDGE_BENCH_H

#include <cstdint>
#include <mutex>
#include <vector>

#include "bench/support/thread_cpu.h"
#include "rk27mqtt/line_port.h"
#include "rk27mqtt/message_sink.h"

namespace rk27bench {

class CountingSink : public rk27mqtt::MessageSink {
 public:
  // The topic and the payload: what a message costs beyond MQTT's few bytes of header.
  bool Publish(const QString& topic, const QByteArray& payload, bool) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++messages_;
    bytes_ += uint64_t(topic.toUtf8().size() + payload.size());
    return true;
  }
  uint64_t Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  uint64_t Bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }

 private:
  mutable std::mutex mutex_;
  uint64_t messages_ = 0;
  uint64_t bytes_ = 0;
};

inline std::vector<rk27mqtt::PortTag> ScaledTags(int count) {
  std::vector<rk27mqtt::PortTag> tags;
  for (int i = 0; i < count; ++i) {
    rk27mqtt::PortTag tag;
    tag.name = "Tag" + QString::number(i);
    tag.unit = "m";
    tag.type = "s16";
    tag.scaled = true;
    tag.address = "D" + QString::number(i) + "@s16";
    tags.push_back(tag);
  }
  return tags;
}

}  // namespace rk27bench

#endif
