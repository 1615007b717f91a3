// The 3-D detail rule.
#include "hmi/map_view/three_d_detail.h"

#include <algorithm>

#include "hmi/map_view/host_callbacks.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/settings/settings_fields.h"

namespace {

// Picks a row of the detail tables from the configured 3-D level and the user's detail setting,
// then turns the row's bytes into layer ids, depth entries and flags for the GL facade.
// tmq_hmi_Apply3DDetail is the gate: it acts on view kind 2 and stops when the lookup yields -1.
// The tables and the sink are shared file state; while no sink is set, a row still changes the
// view's flags but the record goes nowhere.
constexpr int kCfgThreeDLevel = 476;
constexpr uint32_t kViewLayerGroups = 0x800;
constexpr uint32_t kControlDepth = 257, kControlPlain = 1, kControlApply = 0x2000;
// Row bytes.
constexpr int kLayerGroupSwitch = 1, kDepth = 2, kGroundSwitch = 3, kExtraSwitch = 4;

TmqHmiDetailTables g_tables{};
void (*g_sink)(const TmqGlControlRecord*) = nullptr;

// Ids beyond the 16 slots are dropped; one row yields at most 8 + 2 + 2 + 1 = 13.
void Add(TmqGlControlRecord* r, std::initializer_list<int32_t> ids) {
  for (int32_t id : ids)
    if (r->layerCount < kHmiGlControlLayers) r->layers[r->layerCount++] = id;
}

}  // namespace

TmqHmiDetailTables& tmq_hmi_DetailTables() { return g_tables; }
void tmq_hmi_SetGlControlSink(void (*sink)(const TmqGlControlRecord*)) { g_sink = sink; }

int tmq_hmi_Get3DDetailRow() {
  const int level = tmq_hmi_MapCfgU8(kCfgThreeDLevel);
  const uint8_t* settings = tmq_hmi_MapSettings();
  const int detail = settings ? settings[hmi_settings::kDetail3d] : 0;
  const int at = level * 4 + detail;
  // A detail above 3 would slide into the next level's entries: level 1 with detail 4 gives 8, the
  // first entry of level 2.
  if (detail > 3 || at < 0 || at >= kHmiDetailIndexEntries) return -1;
  const int row = g_tables.rowIndex[at];
  return row >= 0 && row < kHmiDetailRows ? row : -1;
}

void tmq_hmi_Apply3DDetailRow(int row, TmqMapDisplayParams* view) {
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  if (!view || row < 0 || row >= kHmiDetailRows) return;
  const int8_t* bytes = g_tables.rows[row];
  int layerGroups = bytes[kLayerGroupSwitch], depth = bytes[kDepth], ground = bytes[kGroundSwitch],
      extra = bytes[kExtraSwitch];
  if ((s.scaleLevel ? s.scaleLevel() : 0) >= 3) {
    // Coarse scales: a positive switch counts as "draw", and the depth stays shallow.
    for (int* sw : {&layerGroups, &ground, &extra})
      if (*sw > 0) *sw = 0;
    depth = std::min(depth, 2);
  }
  TmqGlControlRecord r{};
  if (layerGroups == 0) {
    view->flags |= kViewLayerGroups;
    Add(&r, {2105, 2123, 2124, 2125, 2126, 2127, 2128, 2143});
  } else {
    view->flags &= ~kViewLayerGroups;
  }
  if (ground == 0) Add(&r, {12, 2129});
  if (depth != 0) {
    // Above 5 the depth falls by one per entry: 7 gives 7, 6, 5 for entries 2, 1, 0, while 4 gives
    // 4 for all three.
    for (int i = 2; i >= 0; --i) {
      r.depth[i].depth = depth;
      r.depth[i].value = view->entries[i].first;
      if (depth > 5) --depth;
    }
    r.flags = kControlDepth;
  } else {
    Add(&r, {9, 11});
    r.flags = kControlPlain;
  }
  if (extra == 0) Add(&r, {10});
  r.colourMode = s.isDay && s.isDay() ? 1 : 2;
  r.flags |= kControlApply;
  if (g_sink) g_sink(&r);
}

void tmq_hmi_Apply3DDetail(TmqMapDisplayParams* view) {
  TmqMapViewServices& s = tmq_hmi_MapViewServices();
  if (!s.viewKind || s.viewKind() != 2) return;
  const int row = tmq_hmi_Get3DDetailRow();
  if (row >= 0) tmq_hmi_Apply3DDetailRow(row, view);
}
