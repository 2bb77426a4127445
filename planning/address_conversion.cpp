#include "planning/planning.h"
namespace rk27 {
int AddressToIndex(unsigned int, const QString&) { return 0; }  // STUB
}  // namespace rk27
