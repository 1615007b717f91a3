// The public-transit table (registry id 24): the direct operations (flag 1)
// or wrappers that hold the core lock around them (flag 0). The reserved
// slots answer 0.
#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/module_hooks.h"
#include "poi/transit/bus_context.h"
#include "poi/transit/bus_journey.h"
#include "poi/transit/bus_queries.h"

namespace {

int init(const char* folder, int32_t length) {
  const int r = tmq_bus_SetDataFolder(folder, length);
  return r != 0 ? r : tmq_bus_Open(tmq_hc_GetEngine());
}
void uninit() { tmq_bus_Close(tmq_hc_GetEngine()); }
int get_city(int32_t index, TmqBusCity* out) { return tmq_bus_GetCity(tmq_hc_GetEngine(), index, out); }
int32_t get_city_count() { return tmq_bus_GetCityCount(tmq_hc_GetEngine()); }
int32_t get_stop_count() { return tmq_bus_GetStopCount(tmq_hc_GetEngine()); }
intptr_t reserved() { return 0; }
void reserved_one(intptr_t) {}

template <auto Fn>
void put(TmqBusApi* t, int slot, bool locked) {
  t->slot[slot] = locked ? tmq_AsProc(&TmqLocked<Fn>::call) : tmq_AsProc(Fn);
}

uint32_t context_size() { return tmq_bus_GetContextSize(); }

}  // namespace

void tmq_bus_FillCoreHooks(TmqModuleHooks* h) { h->transitContextSize = context_size; }

void tmq_bus_InstallApi(TmqBusApi* t, int flag) {
  if (t == nullptr || (flag != 0 && flag != 1)) return;
  const bool locked = flag == 0;
  put<tmq_bus_PlanJourney>(t, 26, locked);
  put<tmq_bus_GetStop>(t, 7, locked);
  put<tmq_bus_GetStopName>(t, 8, locked);
  put<tmq_bus_GetPlatform>(t, 9, locked);
  put<tmq_bus_GetPlatformName>(t, 10, locked);
  put<tmq_bus_GetLineName>(t, 11, locked);
  put<tmq_bus_FindStopsNear>(t, 12, locked);
  put<tmq_bus_GetSegmentShape>(t, 13, locked);
  put<tmq_bus_GetLineServiceHours>(t, 14, locked);
  put<tmq_bus_GetSegment>(t, 15, locked);
  put<tmq_bus_GetLineDetail>(t, 16, locked);
  put<tmq_bus_GetLinePlatforms>(t, 17, locked);
  put<tmq_bus_GetPlatformLines>(t, 18, locked);
  put<tmq_bus_GetStopLines>(t, 19, locked);
  put<tmq_bus_FindStopsByName>(t, 20, locked);
  put<tmq_bus_GetArea>(t, 21, locked);
  put<tmq_bus_GetPlace>(t, 22, locked);
  put<tmq_bus_FindPlacesByName>(t, 23, locked);
  put<tmq_bus_FindLinesByName>(t, 24, locked);
  put<tmq_bus_GetLinePathBetween>(t, 25, locked);
  put<init>(t, 0, locked);
  put<uninit>(t, 1, locked);
  put<reserved>(t, 2, locked);
  put<tmq_bus_SelectCity>(t, 3, locked);
  put<get_city>(t, 4, locked);
  put<get_city_count>(t, 5, locked);
  put<tmq_bus_GetCityName>(t, 6, locked);
  put<reserved>(t, 27, locked);
  put<reserved>(t, 28, locked);
  put<reserved_one>(t, 29, locked);
  put<get_stop_count>(t, 30, locked);
}
