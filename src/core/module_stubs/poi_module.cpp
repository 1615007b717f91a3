// Stand-in for search, POI and public transit until they are built: they
// start; searches and queries answer -1.
#include <initializer_list>

#include "core/module_hooks.h"
#include "core/module_stubs/stub_table.h"

namespace {

uint32_t transit_size() { return 64; }
int ok(TmqContext*) { return 0; }
int search(uint32_t) { return -1; }
int is_current(uint32_t) { return 0; }
void reset() {}
void nothing(TmqContext*) {}
int open_extra(int) { return 0; }
void close_extra() {}
void merge_names(char16_t* out, int capacity, const char16_t* a, const char16_t* b) {
  // Plain join of the two names, cut to the capacity.
  if (!out || capacity <= 0) return;
  int n = 0;
  for (const char16_t* p : {b, a}) {
    for (; p && *p && n < capacity - 1; ++p) out[n++] = *p;
  }
  out[n] = 0;
}

}  // namespace

void tmq_poi_FillCoreHooks(TmqModuleHooks* h) {
  h->transitContextSize = transit_size;
  h->poiStart = ok;
  h->poiResultBuffers = ok;
  h->poiSearch = search;
  h->poiIsCurrentSearch = is_current;
  h->poiResetResults = reset;
  h->poiRelease = nothing;
  h->poiOpenExtraSet = open_extra;
  h->poiCloseExtraSet = close_extra;
  h->poiMergeNames = merge_names;
}

void tmq_hc_poi_InstallApi(TmqHcPoiApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
void tmq_bus_InstallApi(TmqBusApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
