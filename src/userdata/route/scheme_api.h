// The route-scheme store's slots 40 to 52 of the route-planning table, and
// the scheme made from the route-planning module's current plan.
#pragma once

#include <cstdint>

#include "userdata/route/scheme_records.h"

struct TmqHcRpApi;

// Slot numbers.
enum : int {
  kRsSlotFromCurrentPlan = 40,
  kRsSlotFindByName,
  kRsSlotAdd,
  kRsSlotGetCount,
  kRsSlotGet,
  kRsSlotUpdate,
  kRsSlotDelete,
  kRsSlotMerge,
  kRsSlotGetExportSize,
  kRsSlotExport,
  kRsSlotClear,
  kRsSlotReload,
  kRsSlotRestoreBackup,
};

// 0; 16 when the module has no start or no destination; 22 without record;
// 29 without store. The caller's list pointers and their room stay.
int32_t tmq_ud_rs_FromCurrentPlan(TmqRouteScheme* scheme);

// Flag 1: every slot takes the user-data lock; 0: the core lock, slot 48
// without a lock.
void tmq_ud_rs_InstallApi(TmqHcRpApi* table, int flag);
