// The device "sim": a simulated PLC inside the panel, served on a pseudo-terminal whose other
// side the panel opens as its serial line, so the session runs exactly as on a real port.
#ifndef RK27PANEL_LINK_SIMULATED_LINE_H
#define RK27PANEL_LINK_SIMULATED_LINE_H

#include <vector>

namespace rk27panel {

inline constexpr const char* kSimulatedDevice = "sim";

// Makes "sim" a simulated PLC that answers `stations`, with live values (D0 counts, M0 blinks).
void RegisterSimulatedLine(const std::vector<int>& stations);

}  // namespace rk27panel

#endif
