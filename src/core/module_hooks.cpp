// The table of what the core needs of the other modules.
#include "core/module_hooks.h"

#include <mutex>

#include "core/hmi_hooks.h"
#include "core/shared_services.h"

// Public transit's filler (its stand-in until the module is built).
void tmq_bus_FillCoreHooks(TmqModuleHooks* hooks);
// The route-following events module (guide/traffic/).
void tmq_traffic_FillCoreHooks(TmqModuleHooks* hooks);

TmqModuleHooks* tmq_hc_Hooks() {
  static TmqModuleHooks hooks{};
  static std::once_flag once;
  std::call_once(once, [] {
    tmq_hc_FillSharedHooks(&hooks);
    tmq_cat_FillCoreHooks(&hooks);
    tmq_dal_FillCoreHooks(&hooks);
    tmq_tile_FillCoreHooks(&hooks);
    tmq_rp_FillCoreHooks(&hooks);
    tmq_hc_rp_FillManeuverHooks(&hooks);
    tmq_loc_FillCoreHooks(&hooks);
    tmq_guide_FillCoreHooks(&hooks);
    tmq_follow_FillCoreHooks(&hooks);
    tmq_sim_FillCoreHooks(&hooks);
    tmq_traffic_FillCoreHooks(&hooks);
    tmq_poi_FillCoreHooks(&hooks);
    tmq_bus_FillCoreHooks(&hooks);
    tmq_voice_FillCoreHooks(&hooks);
    tmq_ud_FillCoreHooks(&hooks);
    tmq_ui_FillCoreHooks(&hooks);
    tmq_ud_FillDrivingHooks(&hooks);
    tmq_plugin_FillCoreHooks(&hooks);
  });
  return &hooks;
}

const TmqHmiHooks* tmq_hc_HmiHooks() {
  static TmqHmiHooks hooks{};
  static std::once_flag once;
  std::call_once(once, [] { tmq_hmi_FillHmiHooks(&hooks); });
  return &hooks;
}
