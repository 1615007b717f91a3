// Stand-in for guidance, the simulated drive, traffic and the route-following
// events module until they are built: they start; queries answer -1.
#include "core/module_hooks.h"
#include "core/module_stubs/stub_table.h"

namespace {

uint32_t state_size() { return 64; }
int sim_step(uint32_t, int* state) {
  if (state) *state = 0;
  return 0;
}
int zero() { return 0; }
void nothing(TmqContext*) {}
int ok(TmqContext*) { return 0; }
void no_update() {}
void no_notice(void*) {}
void no_area(const int32_t*) {}

}  // namespace

void tmq_guide_FillCoreHooks(TmqModuleHooks* h) {
  h->guidanceStateSize = state_size;
  h->simStep = sim_step;
  h->simRunning = zero;
  h->simStop = nothing;
  h->eventsStart = ok;
  h->eventsStop = nothing;
  h->guidanceRelease = nothing;
  h->eventsPresent = zero;
  h->eventsTrafficUpdate = no_update;
  h->eventsOptionNotice = no_notice;
  h->eventsSetArea = no_area;
}

void tmq_sim_InstallApi(TmqSimDriveApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
void tmq_hc_traffic_InstallApi(TmqHcTrafficApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
