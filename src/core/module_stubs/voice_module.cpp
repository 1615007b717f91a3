// Stand-in for voice prompts until they are built: they take their parameters;
// queries answer -1.
#include "core/module_hooks.h"
#include "core/module_stubs/stub_table.h"

namespace {

int set_params(TmqContext*, const TmqCreateParams*) { return 0; }
void release(TmqContext*) {}
int camera_info(void*) { return -1; }

}  // namespace

void tmq_voice_FillCoreHooks(TmqModuleHooks* h) {
  h->voiceSetParams = set_params;
  h->voiceRelease = release;
  h->systemInfoCamera = camera_info;
}

void tmq_hc_voice_InstallApi(TmqHcVoiceApi* t, int flag) {
  if (t && flag == 1) tmq_stub_FillTable<-1>(t);
}
