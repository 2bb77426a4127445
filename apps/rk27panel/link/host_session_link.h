// The panel's sessions over the host layer: the tags of a tag file and those added by hand on
// the line of the connection settings, polled by the host layer's exchange thread.
#ifndef RK27PANEL_LINK_HOST_SESSION_LINK_H
#define RK27PANEL_LINK_HOST_SESSION_LINK_H

#include "rk27panel/model/session_factory.h"

namespace rk27panel {

// Sessions that load the driver library `driverPath` (empty: the one beside the program).
SessionFactory HostSessionFactory(const QString& driverPath = QString());

}  // namespace rk27panel

#endif
