// The bridge's line (a LinePort) over the host layer's session: tags, readings, writes and health
// as the bridge wants them, and a nudge whenever the exchange thread has moved on.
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
  void SetChangeNotifier(std::function<void()> changed) override;

 private:
  // The session makes readings and outcomes visible after the exchange that settled them, so
  // the next frame is the first moment they are sure to be there. The end of a pass comes just
  // before its readings; when a wait for the next pass follows, the bridge's scan catches them.
  void FrameSent(const VarInfo&, const QByteArray&) override { Nudge(); }
  void PassDone(const rk27host::PassStats&) override { Nudge(); }
  void LineEvent(const std::string& text) override;
  void Nudge();

  rk27host::Session& session_;
  std::vector<PortTag> tags_;
  std::vector<rk27host::Resolution> resolutions_;  // one per tag
  std::mutex mutex_;                               // guards changed_
  std::function<void()> changed_;
};

}  // namespace rk27mqtt

#endif
