// Helpers of the stand-ins for modules that are not built yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/api_tables.h"

// Fills every slot of a table with an operation answering the module's
// failure code.
template <intptr_t Code>
intptr_t tmq_stub_Fail() {
  return Code;
}

template <intptr_t Code, typename Table>
void tmq_stub_FillTable(Table* table) {
  static_assert(sizeof(Table) % sizeof(TmqProc) == 0);
  TmqProc* slots = reinterpret_cast<TmqProc*>(table);
  for (size_t i = 0; i < sizeof(Table) / sizeof(TmqProc); ++i) slots[i] = tmq_AsProc(tmq_stub_Fail<Code>);
}

// The operations the engine data catalogue's stand-in fills into the core's
// hook table (the census counts those words empty).
const TmqProc* tmq_cat_StandIns(size_t* count);
