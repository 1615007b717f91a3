// Stand-in for positioning until it is built: it starts; queries answer -1.
#include "core/module_hooks.h"
#include "core/module_stubs/stub_table.h"

namespace {

uint32_t state_size() { return 64; }
int start(TmqContext*, const TmqCreateParams*) { return 0; }
int update() { return -1; }
void release(TmqContext*) {}

}  // namespace

void tmq_loc_FillCoreHooks(TmqModuleHooks* h) {
  h->positioningStateSize = state_size;
  h->locStart = start;
  h->locUpdate = update;
  h->locRelease = release;
}

void tmq_hc_loc_InstallApi(TmqHcLocApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
