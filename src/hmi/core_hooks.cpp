// The HMI commands' hook table: the message handler hands them external
// commands, hardware keys, the HMI timer, the position event and the one-key
// messages, the renderer its frames and the start-up its stages.
#include "core/hmi_hooks.h"
#include "hmi/closures/closure_data.h"
#include "hmi/commands/command_slots.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/hardware_keys.h"
#include "hmi/commands/module_actions.h"
#include "hmi/fm/fm_join.h"
#include "hmi/input/handwriting_pad.h"
#include "hmi/input/next_char_corpus.h"
#include "hmi/input/next_char_table.h"
#include "hmi/lifecycle/hmi_lifecycle.h"
#include "hmi/map_view/host_callbacks.h"
#include "hmi/map_view/map_view_joins.h"
#include "hmi/pages/map_pages/map_keys.h"
#include "hmi/params/param_files.h"
#include "hmi/services/guidance_services.h"
#include "hmi/services/lane_test_services.h"
#include "hmi/services/plugin_hook_slots.h"
#include "hmi/services/map_page_joins.h"
#include "hmi/services/shared_page_services.h"
#include "hmi/thematic/thematic_data.h"
#include "platform/message.h"
#include "ui/pages.h"

namespace {

intptr_t on_copy_data(uintptr_t wParam, const void* copyData) {
  const auto* cds = static_cast<const plat::COPYDATASTRUCT*>(copyData);
  if (cds == nullptr) return kHmiExtRefused;
  return tmq_hmi_OnCopyData(wParam, cds->lpData, cds->lpData ? cds->cbData : 0);
}

// A key the configuration gives no function is a zoom key on the map pages.
int map_hardware_key(uintptr_t key, intptr_t lParam) {
  if (const int taken = tmq_hmi_MapHardwareKey(static_cast<int32_t>(key), lParam); taken != 0) return taken;
  return tmq_hmi_MapPageMessage(nullptr, 0, plat::WM_KEYDOWN, key, lParam) != 0 ? 1 : 0;
}

}  // namespace

void tmq_hmi_FillHmiHooks(TmqHmiHooks* hooks) {
  hooks->onCopyData = on_copy_data;
  hooks->mapHardwareKey = map_hardware_key;
  hooks->onTimer = tmq_hmi_OnWindowTimer;
  hooks->onPositionEvent = tmq_hmi_OnPositionMessage;
  hooks->onOneKeyMessage = tmq_hmi_OnOneKeyWindowMessage;
  hooks->onFrameDrawn = tmq_hmi_OnFrameDrawn;
  hooks->onStage = tmq_hmi_OnStage;
  hooks->saveSettings = [] { tmq_hmi_SaveNaviParams(kHmiSaveSettings); };
  hooks->savePending = [] {
    tmq_hmi_SavePendingParams();
    tmq_hmi_ApplyTrackRecording();
  };
  tmq_hmi_JoinModules();
  // The shared widgets' services, after the pages joined their dialog pages.
  tmq_hmi_InstallSharedServices();
  tmq_hmi_JoinFm();
  tmq_hmi_FillPluginHookSlots();
  tmq_hmi_FillCommandSlots();
  tmq_hmi_JoinEngineSources();
  tmq_hmi_JoinGuidanceServices();
  tmq_hmi_JoinLaneTestServices();
  // The background task loads the closure data through the commands.
  tmq_ui_SetClosureLoader(tmq_hmi_LoadClosureData);
  tmq_hmi_JoinClosures();
  // Stage 7 reads the configuration: the records are taken anew, as at every
  // stage, so a configuration made again since the last stage is the one read.
  hooks->registerMapCallbacks = [] {
    tmq_hmi_BindRecords();
    return tmq_hmi_RegisterMapCallbacks();
  };
  hooks->setPredictionCache = tmq_hwr_SetPredictCacheSize;
  hooks->loadNextCharTable = [](const char* path) -> int32_t { return tmq_hwr_LoadPredictCorpus(path) == 0 ? 1 : 0; };
  hooks->freeNextCharTable = tmq_hwr_FreePredictCorpus;
  hooks->loadPredictTable = tmq_hwr_LoadPredictTable;
  hooks->freePredictTable = tmq_hwr_FreePredictTable;
  hooks->thematicDataSize = tmq_hmi_GetThematicDataSize;
  hooks->onScreenRefreshed = [](int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t window) {
    tmq_hmi_OnScreenRefreshed(left, top, right, bottom, window);
  };
  tmq_hmi_JoinMapView();
  // The map pages' words the joins above left empty.
  tmq_hmi_JoinMapPageSlots();
}
