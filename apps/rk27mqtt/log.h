// The bridge's log: one line per event on stderr, which systemd puts in the journal.
#ifndef RK27MQTT_LOG_H
#define RK27MQTT_LOG_H

#include <string>

namespace rk27mqtt {

// "rk27mqtt: TEXT", written in one piece so that lines from several threads do not mix.
void Log(const std::string& text);

}  // namespace rk27mqtt

#endif
