#include "rk27panel/link/host_session_link.h"

#include <chrono>

#include "host/tag_file.h"
#include "rk27panel/link/host_session_port.h"
#include "rk27panel/link/kept_simulator.h"
#include "rk27panel/model/panel_text.h"
#include "simlink/sim_options.h"
#include "simlink/simulated_backend.h"

namespace rk27panel {
namespace {

// A hand-added tag as the tag file would give it; false with a message naming tag and field.
bool HostTag(const TagSpec& spec, rk27host::Tag* tag, QString* error) {
  std::string why;
  if (!rk27host::ParseVariableRef(spec.address.toStdString(), false, &tag->address, &why)) {
    *error = Tr("tag '%1': address: %2").arg(spec.name, FromStd(why));
    return false;
  }
  if (spec.scale == 0) {
    *error = Tr("tag '%1': scale: must not be 0").arg(spec.name);
    return false;
  }
  tag->name = spec.name.toStdString();
  tag->scale = spec.scale;
  tag->offset = spec.offset;
  tag->unit = spec.unit.toStdString();
  tag->writable = spec.writable;
  tag->description = spec.description.toStdString();
  tag->alarm = spec.alarm;
  tag->group = spec.group.toStdString();
  tag->texts.clear();
  for (const QString& text : spec.texts) tag->texts.push_back(text.toStdString());
  return true;
}

bool SessionSettingsOf(const ConnectionSettings& c, const std::vector<TagSpec>& tags,
                       const QString& driverPath, rk27host::SessionSettings* s, QString* error) {
  s->device = c.DeviceText().toStdString();
  s->driverPath = driverPath.toStdString();
  s->line.baud = c.baud;
  s->line.parity = c.parity;
  s->line.stopBits = c.stopBits;
  s->line.responseTimeout = std::chrono::milliseconds(c.responseTimeoutMs);
  s->driver.blockSize = c.blockSize;
  s->autoBlockSize = c.autoBlockSize;
  // The panel's auto keeps the driver's merged plan at the best size; otherwise the least-time
  // plan, with the block size for writes and one-shot reads.
  s->driverPlan = c.autoBlockSize;
  s->driver.defaultStation = c.defaultStation;
  s->driver.retryLimit = c.retries;
  s->period = std::chrono::milliseconds(c.periodMs);
  // The panel comes up before its PLC does; whether a line that is not there may replace a
  // working session is the panel's choice.
  s->startLineDown = true;
  for (const TagSpec& spec : tags) {
    rk27host::Tag tag;
    if (!HostTag(spec, &tag, error)) return false;
    s->tags.push_back(std::move(tag));
  }
  return true;
}

}  // namespace

SessionFactory HostSessionFactory(const QString& driverPath) {
  // One simulated PLC for all the sessions of this factory, so that its image outlives a change
  // of tags.
  auto simulator = std::make_shared<KeptSimulator>();
  return
      [driverPath, simulator](const ConnectionSettings& settings, const std::vector<TagSpec>& tags,
                              QString* error) -> std::unique_ptr<SessionPort> {
        rk27host::SessionSettings s;
        if (!SessionSettingsOf(settings, tags, driverPath, &s, error)) return nullptr;
        if (s.device == rk27simlink::kSimDevice) {
          simulator->Register(rk27simlink::SimulatedPlcFor({}, s));
        }
        auto port = std::make_unique<HostSessionPort>(std::move(s));
        if (!port->Start(error)) return nullptr;
        return port;
      };
}

}  // namespace rk27panel
