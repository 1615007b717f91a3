// Stand-in for the user-data stores until they are built: no store exists;
// their tables answer -1. The file table is the real one (userdata/file).
#include "core/module_hooks.h"
#include "core/module_stubs/stub_table.h"

namespace {

int setup(TmqContext*, const TmqCreateParams*) { return 0; }
void nothing(TmqContext*) {}

}  // namespace

void tmq_ud_FillCoreHooks(TmqModuleHooks* h) {
  h->storesSetup = setup;
  h->storesLoad = nothing;
  h->storesRelease = nothing;
}

void tmq_ud_InstallAddressBookApi(TmqAddressBookApi* t) { if (t) tmq_stub_FillTable<-1>(t); }
void tmq_ud_InstallUserCameraApi(TmqUserCameraApi* t) { if (t) tmq_stub_FillTable<-1>(t); }
void tmq_ud_InstallHisPosApi(TmqHisPosApi* t) { if (t) tmq_stub_FillTable<-1>(t); }
void tmq_ud_InstallOftenUsedApi(TmqOftenUsedApi* t) { if (t) tmq_stub_FillTable<-1>(t); }
void tmq_ud_InstallItineraryApi(TmqItineraryApi* t) { if (t) tmq_stub_FillTable<-1>(t); }
void tmq_ud_InstallAvoidRoadApi(TmqAvoidRoadApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
