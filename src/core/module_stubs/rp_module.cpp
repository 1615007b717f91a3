// Stand-in for route planning until it is built: it starts, and requests
// answer "no input" (0x80041103).
#include "core/module_hooks.h"
#include "core/module_stubs/stub_table.h"

namespace {

// Route planning hooks and both route tables answer with constants and touch no context: start and
// follow-up give 0, the rest one shared failure code.
constexpr intptr_t kNoInput = static_cast<intptr_t>(0x80041103u);

uint32_t state_size() { return 64; }
int start(TmqContext*) { return 0; }
void cancel() {}
// The cast to int makes the code negative (-2147217149), while the table slots return it as
// intptr_t, which is positive where that type has 64 bits.
int request(uint32_t, uint32_t) { return static_cast<int>(kNoInput); }
int operation(uint32_t) { return static_cast<int>(kNoInput); }
int32_t follow_up(uint32_t, uint32_t) { return 0; }
void release(TmqContext*) {}

}  // namespace

void tmq_rp_FillCoreHooks(TmqModuleHooks* h) {
  h->routeStateSize = state_size;
  h->routeStart = start;
  h->routeRequestCancel = cancel;
  h->routeRequest = request;
  h->routeOperation = operation;
  h->routeFollowUp = follow_up;
  h->routeRelease = release;
}

void tmq_rp_InstallApi(TmqRpApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<kNoInput>(t);
}
void tmq_hc_rp_InstallApi(TmqHcRpApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<kNoInput>(t);
}
