// A scripted run switches the map's renderer as a host does: it reads the map
// module's state head and map-state record (slot 0), puts the render mode into
// the record, writes both back (slot 1) and draws the page again. A GL render
// mode needs the GL renderer started. It switches the road-number shields and
// the road names the same way, through the module's display parameters (slots
// 4 and 5).
#include "hmi/map_view/map_state_probe.h"

#include <string>

#include "core/context.h"
#include "core/core_block.h"
#include "hmi/events/page_refresh.h"
#include "platform/script.h"
#include "tile/module.h"

namespace {

using GetStateFn = int (*)(TmqHcMapStateHead*, TmqHcMapViewInfo*);
using SetStateFn = int (*)(const TmqHcMapStateHead*, const TmqHcMapViewInfo*);
using DisplayParamsFn = int (*)(TmqHcMapDisplayParams*);

// Display switches C: road-number shields on the roads that carry a number,
// road names on the named roads.
constexpr uint32_t kSwitchRoadNumbers = 1u << 12;
constexpr uint32_t kSwitchRoadNames = 1u << 10;
// Display switches D: POI names.
constexpr uint32_t kSwitchPoiNames = 1u << 13;

bool SwitchRenderMode(int mode, int* before, int* result) {
  const TmqCore* core = tmq_hc_GetCore();
  auto* map = tmq_hc_Module<TmqHcMapApi>(TMQ_ID_MAP);
  if (core == nullptr || map == nullptr || mode < 0 || mode > 3) return false;
  if (mode != 0 && (core->flags & TMQ_CORE_GL_ACTIVE) == 0) return false;
  auto get = reinterpret_cast<GetStateFn>(map->slot[kMapSlotGetMapState]);
  auto set = reinterpret_cast<SetStateFn>(map->slot[kMapSlotSetMapState]);
  if (get == nullptr || set == nullptr) return false;
  TmqHcMapStateHead head{};
  TmqHcMapViewInfo record{};
  if (const int rc = get(&head, &record); rc != 0) {
    *result = rc;
    return true;
  }
  *before = record.renderMode;
  record.renderMode = static_cast<uint8_t>(mode);
  *result = set(&head, &record);
  // The run hears of the switch before the page is drawn again, its map by
  // the renderer now in force.
  plat::journal_event("map_state", "\"render_mode\":" + std::to_string(mode) + ",\"before\":" +
                                       std::to_string(*before) + ",\"result\":" + std::to_string(*result));
  if (*result == 0 && tmq_hmi_RefreshServices().fullRedraw != nullptr) tmq_hmi_RefreshServices().fullRedraw();
  return true;
}

// One display switch of the record's switches C or D; the run hears of it
// (display_switch, the switch's name) before the page is drawn again.
bool SwitchDisplay(const char* name, uint32_t TmqHcMapDisplayParams::*switches, uint32_t bit, bool on) {
  auto* map = tmq_hc_Module<TmqHcMapApi>(TMQ_ID_MAP);
  if (map == nullptr) return false;
  auto get = reinterpret_cast<DisplayParamsFn>(map->slot[kMapSlotGetDisplayParams]);
  auto set = reinterpret_cast<DisplayParamsFn>(map->slot[kMapSlotSetDisplayParams]);
  TmqHcMapDisplayParams d{};
  if (get == nullptr || set == nullptr || get(&d) != 0) return false;
  d.*switches = on ? d.*switches | bit : d.*switches & ~bit;
  if (set(&d) != 0) return false;
  plat::journal_event("display_switch", std::string("\"switch\":\"") + name + "\",\"on\":" + (on ? "true" : "false"));
  if (tmq_hmi_RefreshServices().fullRedraw != nullptr) tmq_hmi_RefreshServices().fullRedraw();
  return true;
}

bool SwitchRoadNumbers(bool on) {
  return SwitchDisplay("road_numbers", &TmqHcMapDisplayParams::switchesC, kSwitchRoadNumbers, on);
}
bool SwitchRoadNames(bool on) {
  return SwitchDisplay("road_names", &TmqHcMapDisplayParams::switchesC, kSwitchRoadNames, on);
}
bool SwitchPoiNames(bool on) {
  return SwitchDisplay("poi_names", &TmqHcMapDisplayParams::switchesD, kSwitchPoiNames, on);
}

}  // namespace

void tmq_hmi_InstallMapStateProbe() {
  plat::ScriptProbes p;
  p.map_render_mode = SwitchRenderMode;
  p.set_road_numbers = SwitchRoadNumbers;
  p.set_road_names = SwitchRoadNames;
  p.set_poi_names = SwitchPoiNames;
  plat::script_set_probes(p);
}
