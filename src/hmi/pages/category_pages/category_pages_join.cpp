// The category and list search pages' services from the engine's modules,
// their page descriptors and the join that gives the all-pages table entries
// their handlers.
#include <cstring>
#include <vector>

#include "hmi/commands/page_access.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/category_pages/category_kit.h"
#include "hml/picture.h"
#include "poi/module.h"
#include "tile/module.h"
#include "tile/renderer.h"
#include "ui/pages.h"
#include "userdata/addressbook.h"
#include "util/geodesy.h"
#include "util/geometry.h"

using namespace cat_kit;

namespace {

// ---- the class tree ----
// The module's level filter: level 1 the top-level classes into its
// filtered view (read with the from-table flag), other levels the entries of
// that level as its current list.
int32_t class_level(int32_t level) { return tmq_poi_FilterListDistricts(level, nullptr, 0); }
int32_t class_entry(int32_t fromTable, int32_t index, TmqDistrictInfo* out) {
  // The view holds what the last filter chose: the top level is chosen again.
  if (fromTable != 0) class_level(1);
  return tmq_poi_FetchListDistrict(fromTable != 0 ? 1 : 0, 0, index, out) == 0 ? 0 : -1;
}
int32_t class_children(int32_t code, const char16_t* text) { return tmq_poi_ListChildDistricts(code, text, 0); }
int32_t class_search(const TmqDistrictInfo* entry, const char16_t* text, const int32_t* at, int32_t district) {
  TmqDistrictInfo e = *entry;
  const TmqMapPoint p{at[0], at[1]};
  return tmq_poi_SearchInDistrict(&e, text, 0, &p, district);
}

// ---- pictures ----
int32_t class_picture(int32_t picture, uint16_t* width, uint16_t* height) {
  TmqPictureApi* pictures = tmq_pic_GetService();
  if (pictures == nullptr || pictures->ops.get_picture_by_desc == nullptr) return -1;
  const TmqPicRequest request{picture, 1, 0, 4, 2};
  TmqPicDescriptor d{};
  int32_t id = 0, index = 0;
  if (pictures->ops.get_picture_by_desc(&request, &id, &index, 0, &d) != 0) return -1;
  *width = static_cast<uint16_t>(d.width);
  *height = static_cast<uint16_t>(d.height);
  return 0;
}
void draw_class_picture(int32_t picture, int32_t x, int32_t y) {
  TmqPictureApi* pictures = tmq_pic_GetService();
  const TmqHcMapState* map = tmq_hc_map_GetState();
  if (pictures == nullptr || pictures->ops.get_picture_by_desc == nullptr || map == nullptr || !map->renderer) return;
  const TmqPicRequest request{picture, 1, 0, 4, 2};
  TmqPicDescriptor d{};
  int32_t id = 0, index = 0;
  if (pictures->ops.get_picture_by_desc(&request, &id, &index, 1, &d) != 0 || d.data == nullptr || d.width <= 0 ||
      d.height <= 0 || d.size < static_cast<uint32_t>(d.width) * static_cast<uint32_t>(d.height) * 2)
    return;
  std::vector<uint16_t> pixels(static_cast<size_t>(d.width) * static_cast<size_t>(d.height));
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint16_t>(d.data[2 * i] | (d.data[2 * i + 1] << 8));
  constexpr uint16_t kColourKey = 0xF81F;
  tmq_tile_PortBlitColourKey(pixels.data(), d.width, d.height, x, y, kColourKey, map->renderer->mainWindow);
}

// ---- districts ----
// Above a province is the top level of the lists, whatever its record names
// above it (the data sets' provinces name the country).
int32_t parent_district(int32_t code) {
  TmqDistrictInfo d{};
  int32_t words[4] = {};
  if (tmq_poi_GetDistrictInfo(code, &d, words) != 0 || d.level <= 1) return 0;
  return d.parent;
}

// ---- the address book ----
int32_t book_entry(int32_t index, int32_t* point, char16_t* name, int32_t units) {
  TmqAddressEntry e{};
  if (tmq_ud_addr_GetViewEntry(index, &e) != 0) return -1;
  point[0] = e.x, point[1] = e.y;
  Copy(name, units, e.name);
  return 0;
}
int32_t group_name(int32_t index, char16_t* out, int32_t units) {
  const int32_t own = tmq_ud_addr_FilteredToCategory(static_cast<int16_t>(index));
  return own >= 0 && tmq_ud_addr_GetCategory(own, out, units, nullptr) == 0 ? 0 : -1;
}

// ---- places ----
int32_t vehicle(int32_t* point) { return tmq_hc_map_GetCenter(kSearchCentreVehicle, point); }
int32_t describe(const int32_t* point, char16_t* out, int32_t units) {
  const TmqMapPoint p{point[0], point[1]};
  return tmq_poi_DescribePosition(&p, 3342335, out, units, 1);
}
int32_t direction(const int32_t* from, const int32_t* to) {
  const TmqMapPoint a{to[0], to[1]}, b{from[0], from[1]};
  return tmq_geo_DirectionCode(&a, &b, -1);
}

// ---- the descriptors ----
int32_t no_input(TmqUiHandle, const TmqUiEvent*) { return 0; }
int32_t no_draw(TmqUiHandle) { return 0; }
void no_step(TmqUiHandle) {}
void play_after_draw(TmqUiHandle) { PlayTransition(); }

struct PageHandlers {
  const char* name;
  TmqPageEntry entry;
  int tableEntry;  // -1: opened by its opener only
};

// An input page with its own hooks of every kind but the after-draw, which
// plays the transition, and the exit, which does nothing.
#define INPUT_PAGE(P)                                                                                              \
  {                                                                                                                \
#P, {tmq_hmi_##P##_GetLayoutName, tmq_hmi_##P##_OnInit, tmq_hmi_##P##_OnCommand, tmq_hmi_##P##_OnActivate,     \
         tmq_hmi_##P##_OnInput, tmq_hmi_##P##_OnBeforeDraw, play_after_draw, no_step, tmq_hmi_##P##_GetPageName }, \
         kCatEntry##P                                                                                              \
  }

const PageHandlers* pages(size_t* count) {
  static const PageHandlers kPages[] = {
      {"S4",
       {tmq_hmi_S4_GetLayoutName, tmq_hmi_S4_OnInit, tmq_hmi_S4_OnCommand, tmq_hmi_S4_OnActivate, tmq_hmi_S4_OnInput,
        tmq_hmi_S4_OnBeforeDraw, tmq_hmi_S4_OnAfterDraw, tmq_hmi_S4_OnExit, tmq_hmi_S4_GetPageName},
       kCatEntryS4},
      INPUT_PAGE(S41),
      INPUT_PAGE(S42),
      {"S412",
       {tmq_hmi_S42_GetLayoutName, tmq_hmi_S412_OnInit, tmq_hmi_S42_OnCommand, tmq_hmi_S412_OnActivate,
        tmq_hmi_S42_OnInput, tmq_hmi_S42_OnBeforeDraw, play_after_draw, no_step, tmq_hmi_S412_GetPageName},
       -1},
      INPUT_PAGE(S5),
      INPUT_PAGE(S7),
      {"S71",
       {tmq_hmi_S71_GetLayoutName, tmq_hmi_S71_OnInit, tmq_hmi_S71_OnCommand, tmq_hmi_S71_OnActivate,
        tmq_hmi_S7_OnInput, tmq_hmi_S71_OnBeforeDraw, play_after_draw, no_step, tmq_hmi_S71_GetPageName},
       kCatEntryS71},
      {"S8",
       {tmq_hmi_S8_GetLayoutName, tmq_hmi_S8_OnInit, tmq_hmi_S8_OnCommand, tmq_hmi_S8_OnActivate, tmq_hmi_S9_OnInput,
        tmq_hmi_S8_OnBeforeDraw, play_after_draw, no_step, tmq_hmi_S8_GetPageName},
       kCatEntryS8},
      {"S81",
       {tmq_hmi_S8_GetLayoutName, tmq_hmi_S81_OnInit, tmq_hmi_S81_OnCommand, tmq_hmi_S81_OnActivate, tmq_hmi_S9_OnInput,
        tmq_hmi_S8_OnBeforeDraw, play_after_draw, no_step, tmq_hmi_S81_GetPageName},
       kCatEntryS81},
      {"S9",
       {tmq_hmi_S9_GetLayoutName, tmq_hmi_S9_OnInit, tmq_hmi_S9_OnCommand, tmq_hmi_S9_OnActivate, tmq_hmi_S9_OnInput,
        tmq_hmi_S9_OnBeforeDraw, tmq_hmi_S9_OnAfterDraw, no_step, tmq_hmi_S9_GetPageName},
       kCatEntryS9},
  };
  *count = sizeof kPages / sizeof kPages[0];
  return kPages;
}
#undef INPUT_PAGE

// The pages other pages open under their own names keep their name getters;
// the others are named after their layouts.
bool keeps_page_name(const char* name) {
  return std::strcmp(name, "S42") == 0 || std::strcmp(name, "S412") == 0 || std::strcmp(name, "S81") == 0;
}

}  // namespace

TmqPageDescriptor tmq_hmi_CategoryPageDescriptor(const char* name) {
  TmqPageDescriptor d{};
  size_t n = 0;
  const PageHandlers* p = pages(&n);
  for (size_t i = 0; i < n && name != nullptr; ++i) {
    if (std::strcmp(p[i].name, name) != 0) continue;
    const TmqPageEntry& e = p[i].entry;
    d.GetLayoutName = e.GetLayoutName;
    d.OnInit = e.OnInit;
    d.OnActivate = e.OnActivate;
    d.OnInput = e.OnInput != nullptr ? e.OnInput : no_input;
    d.OnBeforeDraw = e.OnBeforeDraw != nullptr ? e.OnBeforeDraw : no_draw;
    d.OnAfterDraw = e.OnAfterDraw;
    d.OnExit = e.OnExit;
    d.GetPageName = keeps_page_name(name) ? e.GetPageName : nullptr;
  }
  return d;
}

void tmq_hmi_JoinCategoryPageHandlers() {
  size_t n = 0;
  const PageHandlers* p = pages(&n);
  for (size_t i = 0; i < n; ++i)
    if (p[i].tableEntry >= 0) tmq_ui_SetPageHandlers(p[i].tableEntry, &p[i].entry);
}

void tmq_hmi_JoinCategoryPageServices() {
  TmqCategoryServices& s = tmq_hmi_CategoryServices();
  s.classLevel = class_level;
  s.classEntry = class_entry;
  s.classChildren = class_children;
  s.classSearch = class_search;
  s.setOrdering = [](int32_t order) { tmq_poi_SetSortOrder(order); };
  s.classPicture = class_picture;
  s.drawClassPicture = draw_class_picture;
  s.searchRoads = [](const char16_t* text, int32_t district) { return tmq_poi_SearchRoads(text, 0, district); };
  s.leaveCrossings = tmq_poi_LeaveCrossings;
  s.searchCrossings = [](int32_t road, const char16_t* text) { return tmq_poi_SearchCrossings(road, text, 0); };
  s.listDistricts = [](const char16_t* text, int32_t parent) {
    return tmq_poi_SearchDistrictsByName(text, 0, parent);
  };
  s.parentDistrict = parent_district;
  s.bookSearch = [](int16_t group, const char16_t* text) { return tmq_ud_addr_Search(group, text, 0, nullptr); };
  s.bookCount = [] { return tmq_ud_addr_GetCount(0); };
  s.bookOrder = [](int32_t mode) { tmq_ud_addr_SortEntries(mode, 1); };
  s.bookEntry = book_entry;
  s.groupCount = tmq_ud_addr_GetCategoryCount;
  s.groupFilter = [](const char16_t* text) { return tmq_ud_addr_FilterCategories(text, 0); };
  s.groupName = group_name;
  s.groupOfFiltered = [](int32_t index) { return tmq_ud_addr_FilteredToCategory(static_cast<int16_t>(index)); };
  s.vehicle = vehicle;
  s.describe = describe;
  s.distance = [](const int32_t* a, const int32_t* b) {
    return static_cast<int32_t>(tmq_geo_MapDistance(a[0], a[1], b[0], b[1]));
  };
  s.direction = direction;
  s.openDescriptor = [](const TmqPageDescriptor* d) { return tmq_hmi_OpenPage(d) ? 1 : 0; };
}

void tmq_hmi_JoinCategoryPages() {
  tmq_hmi_JoinCategoryPageServices();
  tmq_hmi_JoinCategoryPageHandlers();
}
