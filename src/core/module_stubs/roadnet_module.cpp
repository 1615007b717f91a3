// Stand-ins for the road network's core hooks: the build steps of the
// road-event table, whose input never opens, so a build reports the input as
// unreadable.
#include "core/module_hooks.h"

namespace {

constexpr int kNoData = 205;

uint32_t trex_work_size() { return 64; }
int trex_open(void*, const char*, int32_t* records) {
  if (records) *records = 0;
  return -1;
}
int trex_collect(void*, int32_t) { return kNoData; }
int32_t trex_units(void*) { return 0; }
void trex_list(void*, uint32_t*, int32_t) {}
int trex_table_open() { return kNoData; }
int trex_build(void*, uint32_t) { return kNoData; }
void trex_table_close() {}
void trex_close(void*) {}

}  // namespace

void tmq_roadnet_FillCoreHooks(TmqModuleHooks* h) {
  h->trexWorkSize = trex_work_size;
  h->trexOpen = trex_open;
  h->trexCollect = trex_collect;
  h->trexUnitCount = trex_units;
  h->trexListUnits = trex_list;
  h->trexTableOpen = trex_table_open;
  h->trexBuildUnit = trex_build;
  h->trexTableClose = trex_table_close;
  h->trexClose = trex_close;
}
