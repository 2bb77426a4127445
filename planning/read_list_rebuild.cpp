#include "planning/planning.h"
namespace rk27 {
int ReCreatReadVarList(Zerin_RK27_Series&, const QList<ReadVarDef*>*) { return 0; }  // STUB
void SortByAddress(QList<VarInfo>&) {}  // STUB
void SplitIntoBlocks(int, int, VarInfo&, QList<VarInfo>&) {}  // STUB
}  // namespace rk27
