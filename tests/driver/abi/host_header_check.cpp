// Compiled as a host compiles the installed header, asking for an older standard before the
// pkg-config flags: those must bring C++17. The header must leave no export macro behind, and a
// host's own RK27_EXPORT (HOST_EXPORT_MACRO set) as it was.
#ifdef HOST_EXPORT_MACRO
#define RK27_EXPORT 2427
#endif
#include <zerin_rk27/records.h>

#include <type_traits>

#ifdef HOST_EXPORT_MACRO
#if RK27_EXPORT != 2427
#error "the header changed the host's RK27_EXPORT"
#endif
#elif defined(RK27_EXPORT)
#error "the header left RK27_EXPORT defined"
#endif

// Default initialisers keep ReadVarDef an aggregate that hosts build field by field.
static_assert(std::is_aggregate_v<ReadVarDef> && std::is_standard_layout_v<ReadVarDef>);

int main() {
  const ReadVarDef listed{0, rk27::kAreaD, 1, {}, QStringLiteral("100"), QStringLiteral("D"), 2};
  const ReadVarDef zeroed;
  return listed.count == 2 && zeroed.count == 0 && zeroed.areaType == 0 ? 0 : 1;
}
