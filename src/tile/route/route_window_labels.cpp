// The labels of the route map: the names and road numbers of the route's
// links and of the roads branching off it, placed along their points into the
// renderer's label lists through the picture's GL view record; the POI labels
// of the cells the route crosses, near the route; and the lists drawn over the
// picture, shields first, then road names, then POI labels. The picture keeps
// the lists of the map's own frame aside and puts them back afterwards.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "tile/dyna/dyna.h"
#include "tile/route/route_window.h"
#include "tile/view/view.h"

namespace {

constexpr int kNameBytes = 2 * kDynaTextUnits;
constexpr uint32_t kNameModeMask = 3u;     // display word bits 0-1: road names
constexpr uint32_t kNumberModeShift = 2;   // bits 2-3: 01 road numbers
constexpr int32_t kRoadCodeBase = 51;      // road code: class x 100 + 51
constexpr int kRoadCodeLevel = 100;

template <typename Fn>
Fn Op(const TmqTileRenderer* r, int slot) {
  return reinterpret_cast<Fn>(r->layerOps.slots[slot]);
}

using LinkNameFn = int (*)(int32_t cellId, int32_t link, char16_t* buffer, int32_t bytes);
using RoadNumberFn = int (*)(int32_t cellId, int32_t link, char16_t* buffer, int32_t* bytes);

bool NamesWanted(const TmqTileRenderer* r) { return (r->display.labelFlags & kNameModeMask) != 0; }
bool NumbersWanted(const TmqTileRenderer* r) {
  return ((r->display.labelFlags >> kNumberModeShift) & 3u) == 1u;
}

// The link's name (empty when none or names are off) into `name`.
void LinkName(const TmqTileRenderer* r, int32_t cell, int32_t link, char16_t* name) {
  name[0] = 0;
  const auto fn = Op<LinkNameFn>(r, kLayerOpLinkName);
  if (!NamesWanted(r) || fn == nullptr || fn(cell, link, name, kNameBytes) != 0) name[0] = 0;
  name[kDynaTextKept] = 0;
}

// The lists of the map's own frame, kept aside while the picture fills them.
struct KeptLists {
  std::unique_ptr<TmqDynaTextLists> lists;
};
thread_local KeptLists g_kept;
thread_local TmqRouteWindowLabels g_last;

}  // namespace

void tmq_tile_RouteWindowLinkLabel(TmqRoutePieceCollector* c, int32_t cell, int32_t link, int32_t roadClass,
                                   const TmqMapPoint* points, int32_t count, bool route) {
  if (c == nullptr || c->display == nullptr || c->display->renderer == nullptr || points == nullptr || count < 2)
    return;
  TmqTileRenderer* r = c->display->renderer;
  if (r->dynaText.settings.glView == nullptr || (!NamesWanted(r) && !NumbersWanted(r))) return;
  TmqDynaText* name = tmq_tile_DynaFreeSlot(r, kDynaRoadNameList);
  TmqDynaText* shield = tmq_tile_DynaFreeSlot(r, kDynaShieldList);
  if (name == nullptr || shield == nullptr) return;
  *name = TmqDynaText{};
  *shield = TmqDynaText{};
  LinkName(r, cell, link, name->text);
  if (NumbersWanted(r)) {
    const auto number = Op<RoadNumberFn>(r, kLayerOpRoadNumber);
    int32_t bytes = kNameBytes;
    if (number == nullptr || number(cell, link, shield->text, &bytes) != 0) shield->text[0] = 0;
    shield->text[kDynaTextKept] = 0;
  }
  if (name->text[0] == 0 || (route && std::u16string_view(name->text) == c->vehicleName)) return;
  const int32_t level = std::max<int32_t>(roadClass, 0);
  name->roadCode = level * kRoadCodeLevel + kRoadCodeBase;
  static_assert(sizeof(TmqMapPoint) == 2 * sizeof(int32_t));
  tmq_gl_PlaceRoadLabels(r, name, shield, &points[0].x, count, route ? 1 : 0, c->window);
}

void tmq_tile_RouteWindowVehicleRoad(TmqRoutePieceCollector* c) {
  if (c == nullptr || c->display == nullptr || c->display->renderer == nullptr) return;
  c->vehicleName.clear();
  const TmqRouteVehicle& v = c->display->vehicle;
  if (v.cellId == 0 && v.link == 0) return;
  char16_t name[kDynaTextUnits] = {};
  LinkName(c->display->renderer, v.cellId, v.link, name);
  c->vehicleName = name;
}

void tmq_tile_RouteWindowPoiLabels(TmqRoutePieceCollector* c, const TmqMapPoint* corridor, int32_t count) {
  if (c == nullptr || c->display == nullptr || c->display->renderer == nullptr) return;
  TmqTileRenderer* r = c->display->renderer;
  if (r->dynaText.settings.glView == nullptr) return;
  const int32_t width = static_cast<int32_t>(r->dynaText.settings.poiCorridor);
  for (int32_t i = 0; i < c->cellCount; ++i) {
    if (tmq_tile_DynaFreeSlot(r, kDynaPoiList) == nullptr) return;
    tmq_gl_AddWindowPoiLabels(r, c->cells[i], corridor != nullptr ? width : -1, corridor, count, c->window);
  }
}

bool tmq_tile_BeginRouteWindowLabels(TmqTileRenderer* r, const TmqGlView* view, int window, const TmqDynaBox& rect) {
  if (r == nullptr || view == nullptr || window < 0 || window >= kMapWindowCount) return false;
  if (!g_kept.lists) g_kept.lists.reset(new (std::nothrow) TmqDynaTextLists);
  if (!g_kept.lists) return false;
  *g_kept.lists = r->dynaText;
  tmq_tile_ClearDynaTextLists(r);
  r->dynaText.placement.valid = false;
  r->dynaText.settings.glView = view;
  r->dynaText.labelRects[window] = rect;
  r->dynaText.labelSwitches[window] = g_kept.lists->labelSwitches[r->mainWindow >= 0 && r->mainWindow < kMapWindowCount
                                                                       ? r->mainWindow
                                                                       : window];
  return true;
}

void tmq_tile_DrawRouteWindowLabels(TmqTileRenderer* r, int window, const TmqDynaBox& clip) {
  if (r == nullptr || r->dynaText.settings.glView == nullptr) return;
  tmq_tile_SortPoiDynaText(r);
  tmq_tile_DrawDynaTextListClipped(r, kDynaShieldList, clip, kDynaShield, window);
  tmq_tile_DrawDynaTextListClipped(r, kDynaRoadNameList, clip, kDynaRoadName, window);
  tmq_tile_DrawDynaTextListClipped(r, kDynaPoiList, clip, kDynaPoi, window);
  tmq_tile_DrawDynaTextListClipped(r, kDynaPoiList, clip, kDynaPoiPerspective, window);
}

void tmq_tile_EndRouteWindowLabels(TmqTileRenderer* r) {
  if (r == nullptr || !g_kept.lists) return;
  TmqDynaTextLists& d = r->dynaText;
  g_last.drawn.clear();
  g_last.listed = 0;
  if (d.settings.glView != nullptr) {
    for (int list = 0; list < kDynaListCount; ++list) {
      for (int i = 0; i < d.counts[list] && i < kDynaListCapacity; ++i) {
        ++g_last.listed;
        if ((d.records[list][i].flags & kDynaDrawn) != 0) g_last.drawn.push_back(d.records[list][i]);
      }
    }
  }
  d = *g_kept.lists;
}

const TmqRouteWindowLabels& tmq_tile_LastRouteWindowLabels() { return g_last; }
