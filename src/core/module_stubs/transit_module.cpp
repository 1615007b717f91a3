// Stand-in for public transit until it is built: counts of its context, and
// every slot of its table answers -1.
#include "core/module_hooks.h"
#include "core/module_stubs/stub_table.h"

namespace {

uint32_t transit_size() { return 64; }

}  // namespace

void tmq_bus_FillCoreHooks(TmqModuleHooks* h) { h->transitContextSize = transit_size; }

void tmq_bus_InstallApi(TmqBusApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
