// The bridge's line (a LinePort) over the host layer's session: tags, readings, writes and health
// as the bridge wants them, and the tags the exchange thread has changed as it changes them.
#ifndef RK27MQTT_SESSION_LINE_H
#define RK27MQTT_SESSION_LINE_H

#include <mutex>

#include "host/resolution.h"
#include "host/session.h"
#include "rk27mqtt/line_port.h"

namespace rk27mqtt {

class SessionLine : public LinePort, private rk27host::ExchangeObserver {
 public:
  // Becomes the session's observer, so it is made before the session starts.
  explicit SessionLine(rk27host::Session& session);
  // Stops the session first: its exchange thread calls the observer until then.
  ~SessionLine() override { session_.Stop(); }

  const std::vector<PortTag>& Tags() const override { return tags_; }
  PortReading Read(int tag) const override;
  bool Write(int tag, double value, std::string* why) override;
  WriteOutcome LastWrite(int tag) const override;
  LineHealth Health() const override;
  void SetChangeNotifier(std::function<void(const std::vector<int>& tags)> changed) override;

 private:
  // A failure or a reopening of the line changes its health.
  void LineEvent(const std::string& text) override;
  void Notify(const std::vector<int>& tags);

  rk27host::Session& session_;
  std::vector<PortTag> tags_;
  std::vector<rk27host::Resolution> resolutions_;  // one per tag
  std::mutex mutex_;                               // guards changed_
  std::function<void(const std::vector<int>&)> changed_;
};

}  // namespace rk27mqtt

#endif
