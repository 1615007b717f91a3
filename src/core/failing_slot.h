// The operation a table's unused slots hold, so that a caller of one gets the
// module's failure code. The census counts a slot holding one as empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/api_tables.h"

// Answers Code and does nothing else.
template <intptr_t Code>
intptr_t tmq_hc_FailingSlot() {
  return Code;
}

// Fills every slot of a table with tmq_hc_FailingSlot<Code>; the module then
// sets the operations it has.
template <intptr_t Code, typename Table>
void tmq_hc_FillFailing(Table* table) {
  static_assert(sizeof(Table) % sizeof(TmqProc) == 0);
  TmqProc* slots = reinterpret_cast<TmqProc*>(table);
  for (size_t i = 0; i < sizeof(Table) / sizeof(TmqProc); ++i) slots[i] = tmq_AsProc(tmq_hc_FailingSlot<Code>);
}
