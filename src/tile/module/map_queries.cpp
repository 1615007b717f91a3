// Queries of the pages: the tile quad keys covering a map rectangle, the POI classes
// and display categories the map shows, the districts meeting a rectangle and the
// projection of a map polyline onto a window.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dal/aux_db.h"
#include "tile/draw/draw_settings.h"
#include "tile/module/map_module.h"
#include "tile/module/map_symbols.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"
#include "tile/view/tile_grid.h"

namespace {

// Rectangles run minimum x, minimum y, maximum x, maximum y, with the edges included: {0,0,10,10}
// and {10,10,20,20} overlap at their shared corner.
bool Overlap(const int32_t* a, const int32_t* b) { return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3]; }

}  // namespace

// Keys are written into slots of kQuadKeySlotBytes, which hold the longest key
// (zoom 21) with its terminator.
int tmq_hc_map_ListTileKeysInRect(const int32_t* rect, int32_t a, int32_t b, int zoom, char* keys, int32_t* count) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  // *count is the number of key slots on entry and the number of keys on success. Error returns
  // leave it unchanged.
  if (!keys || !count || *count <= 0 || a < 0 || b < 0) return kMapBadArgument;
  if (!rect) return 40;
  if (!s || !s->renderer) return kMapNotReady;
  const int32_t capacity = *count;
  std::memset(keys, 0, static_cast<size_t>(capacity) * kQuadKeySlotBytes);
  // The corners may come in either order: {50,80,10,20} becomes {10,20,50,80}, which both loops
  // and Overlap rely on.
  const int32_t area[4] = {std::min(rect[0], rect[2]), std::min(rect[1], rect[3]), std::max(rect[0], rect[2]),
                           std::max(rect[1], rect[3])};
  int32_t found = 0;
  // The walk goes tile by tile, up a column and then on to the next. The 64-bit positions let a
  // step past a tile edge at INT32_MAX go without overflow.
  int64_t x = area[0];
  while (x <= area[2]) {
    int64_t y = area[1];
    bool readOne = false;
    int64_t nextX = x;
    while (y <= area[3]) {
      char* slot = keys + static_cast<size_t>(found) * kQuadKeySlotBytes;
      if (zoom < 0 || zoom > kMaxQuadZoom) break;
      int32_t dx = 0, dy = 0;
      if (tmq_tile_PointToQuadKey(s->renderer, static_cast<int32_t>(x), static_cast<int32_t>(y), zoom, slot, &dx,
                                  &dy) != 0)
        break;
      int32_t tile[4];
      if (tmq_tile_QuadKeyToRect(s->renderer, slot, &tile[0], &tile[1], &tile[2], &tile[3]) != 0) break;
      readOne = true;
      nextX = int64_t{tile[2]} + 1;
      if (!Overlap(tile, area)) break;
      // With every slot filled, *count already equals the number found, so it needs no update
      // here.
      if (++found == capacity) return kMapOk;
      y = int64_t{tile[3]} + 1;
      if (tile[3] < y - 1 || tile[3] == INT32_MAX) break;
    }
    // A key written but not counted is overwritten by the next one; clear it.
    if (found < capacity) std::memset(keys + static_cast<size_t>(found) * kQuadKeySlotBytes, 0, kQuadKeySlotBytes);
    // Ends the walk when the column gave no tile or the next x would not advance; otherwise the
    // outer loop could repeat the same column forever.
    if (!readOne || nextX <= x) break;
    x = nextX;
  }
  *count = found;
  return kMapOk;
}

namespace {

// The renderer's copy of the shown-class list, which its point passes read:
// one array for the life of the program, rewritten in place, so a frame
// drawn while the list changes never reads freed memory.
constexpr int32_t kRendererClassCapacity = 1024;
int32_t g_rendererClasses[kRendererClassCapacity];

// A list of classes draws only those; none (count 0) draws every class.
void ShowClassesInRenderer(TmqTileRenderer* r, const int32_t* classes, int32_t count) {
  if (r == nullptr || r->mapDraw == nullptr) return;
  TmqMapDrawSettings& d = *r->mapDraw;
  // A list longer than the array is cut to its first 1024 entries. SetShownPoiClasses hands it
  // over sorted, so those are the lowest class numbers.
  const int32_t n = std::min(count, kRendererClassCapacity);
  // The count stays at zero while the array is rewritten and rises only once the entries and the
  // pointer are in place.
  d.pointClassCount = 0;
  if (n > 0) std::memcpy(g_rendererClasses, classes, sizeof(int32_t) * static_cast<size_t>(n));
  d.pointClasses = g_rendererClasses;
  d.pointClassCount = n > 0 ? n : 0;
  constexpr uint32_t kEveryClass = 4, kListedClasses = 3;
  d.layerFlags = (d.layerFlags & ~kLayerPointClassMask) | (n > 0 ? kListedClasses : kEveryClass);
}

}  // namespace

// A null list or negative count removes the selection. The list is held twice: the sorted heap
// copy serves FindShownClass, the renderer's array serves drawing, so freeing the former leaves
// the latter intact.
int tmq_hc_map_SetShownPoiClasses(const int32_t* classes, int32_t count) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  tmq_hc_map_SetRedrawStage(s, 1);
  if (s->renderer) s->renderer->redraw = 1;
  std::free(s->shownClasses);
  s->shownClasses = nullptr;
  s->shownClassCount = 0;
  // Only the low three bits change: 3 when a list was given, even an empty one, and 2 when none
  // was. The other bits are kept.
  uint32_t& mode = s->display ? s->display->word2 : s->reserved;
  if (classes && count >= 0) {
    // The caller's list is sorted in place; the module keeps its own copy.
    int32_t* list = const_cast<int32_t*>(classes);
    // FindShownClass searches the copy by halving, which needs ascending order.
    std::sort(list, list + count);
    if (count > 0) {
      s->shownClasses = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count)));
      if (!s->shownClasses) return kMapNoMemory;
      std::memcpy(s->shownClasses, list, sizeof(int32_t) * static_cast<size_t>(count));
    }
    s->shownClassCount = count;
    mode = (mode & ~7u) | 3u;
    tmq_hc_map_ClearPoiCategories();
  } else {
    mode = (mode & ~7u) | 2u;
  }
  ShowClassesInRenderer(s->renderer, s->shownClasses, s->shownClassCount);
  return kMapOk;
}

// ---- POI display categories ----

namespace {

std::vector<TmqPoiDisplayCategory>& Categories() {
  static std::vector<TmqPoiDisplayCategory> list;
  return list;
}
// While this is null, a rebuild yields an empty category list.
TmqHcMapPoiSource g_poiSource = nullptr;
constexpr int32_t kMaxPoiCategories = 256;

}  // namespace

void tmq_hc_map_SetPoiSource(TmqHcMapPoiSource source) { g_poiSource = source; }
void tmq_hc_map_ClearPoiCategories() { Categories().clear(); }

// Returns the one-based position, so that 0 can mean not shown: with classes 5, 9 and 12 shown, 9
// gives 2 and 7 gives 0.
int32_t tmq_hc_map_FindShownClass(int32_t classId) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->shownClasses || s->shownClassCount <= 0) return 0;
  const int32_t* begin = s->shownClasses;
  const int32_t* end = begin + s->shownClassCount;
  const int32_t* at = std::lower_bound(begin, end, classId);
  return at != end && *at == classId ? static_cast<int32_t>(at - begin) + 1 : 0;
}

// The list is first sized to its maximum so the source can write straight into it, then trimmed to
// the number reported; a negative result leaves it empty. State -1 marks an entry whose visibility
// has not been looked up.
int tmq_hc_map_RebuildPoiCategoryList() {
  auto& list = Categories();
  list.assign(kMaxPoiCategories, TmqPoiDisplayCategory{});
  const int n = g_poiSource ? g_poiSource(list.data(), kMaxPoiCategories) : 0;
  list.resize(static_cast<size_t>(std::clamp(n, 0, kMaxPoiCategories)));
  for (auto& c : list) c.state = -1;
  return static_cast<int>(list.size());
}

int tmq_hc_map_GetPoiCategory(int32_t index, TmqPoiDisplayCategory* entry, int32_t* shown) {
  auto& list = Categories();
  if (index < 0 || index >= static_cast<int32_t>(list.size())) return kMapBadArgument;
  TmqPoiDisplayCategory& c = list[static_cast<size_t>(index)];
  // Copied before the lookup below, so entry can still carry state -1 when shown is already
  // resolved.
  if (entry) *entry = c;
  if (shown) {
    // The lookup runs once and its result is kept, until the state is set or the list is rebuilt
    // or cleared.
    if (c.state == -1) c.state = tmq_hc_map_FindShownClass(c.classId);
    *shown = c.state != 0 ? 1 : 0;
  }
  return kMapOk;
}

// An index outside the list addresses the whole list: with three categories, -1 or 3 sets all of
// them.
int tmq_hc_map_SetPoiCategoryState(int32_t index, int32_t state) {
  auto& list = Categories();
  if (index >= 0 && index < static_cast<int32_t>(list.size()))
    list[static_cast<size_t>(index)].state = state;
  else
    for (auto& c : list) c.state = state;
  return kMapOk;
}

// *count is the capacity on entry and the number written on return.
int tmq_hc_map_ListShownPoiCategories(int32_t* classes, int32_t* count, int32_t* classId) {
  if (!classes || !count || *count == 0) return kMapBadArgument;
  int32_t n = 0;
  for (const auto& c : Categories()) {
    if (n >= *count) break;
    // State -1 is skipped as well, so a category appears only after GetPoiCategory has resolved it
    // as shown or SetPoiCategoryState has set it.
    if (c.state == 0 || c.state == -1) continue;
    // The marker of the asked class: the negated content of the first output slot.
    if (classId && *classId == c.classId) *classId = -classes[0];
    classes[n++] = c.classId;
  }
  *count = n;
  return kMapOk;
}

// ---- districts in a rectangle and polyline projection ----

int tmq_hc_map_FindDistrictsInRect(const int32_t* rect, int32_t level, int32_t* codes, int32_t* count) {
  if (!rect || !codes || !count || *count == 0) return kMapBadArgument;
  return tmq_dal_find_districts_in_rect(rect[0], rect[1], rect[2], rect[3], level, count, codes);
}

namespace {

// Carries one ProjectPolyline call through its two callbacks. convertWindow selects the
// conversion, window is what the caller's callback is told; the two can differ.
struct Projection {
  TmqTileRenderer* renderer;
  int convertWindow;
  int window;
  TmqHcMapRunCallback callback;
  intptr_t user;
  int32_t* out;
};
int ConvertFor(void* host, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  auto* p = static_cast<Projection*>(host);
  return tmq_tile_MapToScreenSimple(p->renderer, x, y, sx, sy, p->convertWindow) == 0 ? 0 : -1;
}
// Each run is written from the start of out, over the previous one, so the callback must use or
// copy the points before it returns. out needs two integers per point of the longest run.
void HandOn(void* host, const int32_t* points, int32_t count) {
  auto* p = static_cast<Projection*>(host);
  std::copy(points, points + 2 * count, p->out);
  p->callback(p->user, p->out, count, p->window);
}

}  // namespace

int tmq_hc_map_ProjectPolyline(const int32_t* points, int32_t* out, int32_t count, TmqHcMapRunCallback callback,
                               intptr_t user, int window) {
  if (!points || !out || !callback || count <= 0) return kMapBadArgument;
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return kMapNotReady;
  TmqTileRenderer* r = s->renderer;
  // Negative numbers are aliases: -1021 is the main window, -1022 the third, and any other, such
  // as -1, the linked one.
  if (window < 0) window = window == -1021 ? r->mainWindow : window == -1022 ? r->thirdWindow : r->linkedWindow;
  Projection p{r, window, window, callback, user, out};
  int32_t rect[4];
  // The linked window shares the main window's widened rectangle and conversion, while the
  // callback still receives the linked window's number. Other windows use their own rectangle and
  // conversion.
  if (window == r->mainWindow || window == r->linkedWindow) {
    std::copy(s->widenedRect, s->widenedRect + 4, rect);
    p.convertWindow = r->mainWindow;
  } else if (tmq_tile_GetWindowMapRect(r, window, rect) != 0) {
    return kMapBadArgument;
  }
  tmq_hc_map_PolylineRuns(rect, points, 2, count, 0, ConvertFor, HandOn, &p);
  return kMapOk;
}
