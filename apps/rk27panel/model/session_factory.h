// How the panel gets a running session: the link in the host layer supplies the real one, the
// tests may supply a fake.
#ifndef RK27PANEL_MODEL_SESSION_FACTORY_H
#define RK27PANEL_MODEL_SESSION_FACTORY_H

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "rk27panel/model/connection_settings.h"
#include "rk27panel/model/session_port.h"

namespace rk27panel {

// Opens the line of `settings` with `tags` (the panel has read its tag file into them), and
// starts polling; null with a message (naming the tag and field for a bad tag) when that fails.
using SessionFactory = std::function<std::unique_ptr<SessionPort>(
    const ConnectionSettings& settings, const std::vector<TagSpec>& tags, QString* error)>;

}  // namespace rk27panel

#endif
