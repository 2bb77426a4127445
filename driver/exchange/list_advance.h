// Moving a request list past its head once the head's exchange has ended.
#ifndef ZERIN_RK27_LIST_ADVANCE_H
#define ZERIN_RK27_LIST_ADVANCE_H

#include "core/driver_state.h"

namespace rk27 {

// Copies every field of `from` but its payload into `to`, the record that reports an exchange.
void ReportRequest(const VarInfo& from, VarInfo& to);

// Advances the list named by `source`: a write or one-shot read leaves its list, a cyclic read
// goes to the end of ReadVarList. When `notify` is set and the head is the last pending one-shot
// entry of its requester, the callback (if any) is told `status`. When `ended` is not null it
// receives the head's fields, data excepted. Returns whether the requester was told. listMutex
// held.
bool AdvancePastHead(Zerin_RK27_Series& driver, QueueSource source, bool notify,
                     CallbackStatus status, VarInfo* ended);

}  // namespace rk27

#endif
