// Page N: the entry of the nearby search. Nine category buttons (five fixed,
// four named from the category table) open the nearby results page B4 for
// their category; a line tells where the search looks, one button changes
// that range on page N1 and one opens the full type list N2.
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/nearby_pages/nearby_kit.h"
#include "ui/pages.h"

using namespace nearby;

namespace {

enum : int32_t {
  kReturn = 1,
  kExit = 2,
  kGasStation = 3,
  kNearBy4 = 11,
  kWhole = 12,
  kChangeRange = 13,
};
constexpr int32_t kNearbyTable = 2, kDefaultTable = 1;
constexpr int32_t kListCategories = 1;  // the category list (not the type list of N2)
constexpr int32_t kFirstNamedCategory = 5;
constexpr const char* kSiteLabels[] = {"lblSiteName1", "lblSiteName2", "lblSiteName3", "lblSiteName4"};

const BindEntry kWidgets[] = {
    {kReturn, "btnReturn", kHandler},          {kExit, "btnExit", kHandler},
    {3, "btnGasStation", kHandler},            {4, "btnParkingLots", kHandler},
    {5, "btnAutoRepair", kHandler},            {6, "btnRestaurant", kHandler},
    {7, "btnEntertainment", kHandler},         {8, "btnNearBy1", kHandler},
    {9, "btnNearBy2", kHandler},               {10, "btnNearBy3", kHandler},
    {kNearBy4, "btnNearBy4", kHandler},        {kWhole, "btnWhole", kHandler},
    {kChangeRange, "btnChangeRange", kHandler},
};

void select_nearby_table() {
  if (Services().selectCategoryTable != nullptr) Services().selectCategoryTable(kNearbyTable);
}

}  // namespace

const char* tmq_hmi_N_GetLayoutName() { return "N.lay"; }

void tmq_hmi_N_ShowRange() {
  TmqNearbyPagesServices& s = Services();
  const int32_t segments = s.segmentCount != nullptr ? s.segmentCount() : 0;
  TmqNearbyPlanPoint dest{};
  if (s.destination == nullptr || s.destination(&dest) != 0) dest = TmqNearbyPlanPoint{};
  // Without a route and a destination only the search around the car is left.
  if (segments == 0 && dest.x == 0 && dest.y == 0 && tmq_hmi_NearbyRange() != kNearbyRangeAround) {
    tmq_hmi_SetNearbyRange(kNearbyRangeAround);
    if (tmq_hmi_AskForRange() == 0 && s.saveSettings != nullptr) s.saveSettings();
  }
  const char16_t* text = u"在车标附近搜索";
  switch (tmq_hmi_NearbyRange()) {
    case kNearbyRangeRoute:
      text = u"沿导航路径搜索";
      break;
    case kNearbyRangeDestination:
      text = u"在目的地附近搜索";
      break;
    default:
      if (s.browseMode != nullptr && s.browseMode() != 0) text = u"在浏览标附近搜索";
      break;
  }
  SetText("lblCityChoose", text);
}

void tmq_hmi_N_ShowSiteNames() {
  TmqNearbyPagesServices& s = Services();
  for (int32_t i = 0; i < 4; ++i) {
    if (Named(kSiteLabels[i]) == nullptr) continue;
    TmqNearbyClassEntry e{};
    if (s.categoryEntry == nullptr || s.categoryEntry(1, 0, kFirstNamedCategory + i, &e) != 0) e = TmqNearbyClassEntry{};
    e.name[kNearbyNameUnits - 1] = 0;
    SetText(kSiteLabels[i], e.name);
  }
}

void tmq_hmi_N_OnInit(TmqUiHandle page) {
  select_nearby_table();
  Bind(page, tmq_hmi_N_OnCommand, kWidgets);
  tmq_hmi_N_ShowRange();
  tmq_hmi_N_ShowSiteNames();
  Focus(page, "btnReturn");
}

void tmq_hmi_N_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  select_nearby_table();
  if (tmq_hmi_BrowseHandover().returnMarker == tmq_hmi_N1_Marker()) tmq_hmi_N_ShowRange();
  tmq_hmi_N_ShowSiteNames();
}

int32_t tmq_hmi_N_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (id >= kGasStation && id <= kNearBy4) {
    TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
    h.nearbyCategoryIndex = static_cast<int16_t>(id - kGasStation);
    h.nearbyCategoryTable = kListCategories;
    Open("B4");
    return 0;
  }
  if (ReturnOrExit(id, 2)) return 0;
  switch (id) {
    case kWhole:
      Open("N2");
      break;
    case kChangeRange:
      // Marked once: a byte marked twice would no longer be told from a setting.
      if (tmq_hmi_AskForRange() / kNearbyFromNMark % 10 != 1)
        tmq_hmi_SetAskForRange(static_cast<uint8_t>(tmq_hmi_AskForRange() + kNearbyFromNMark));
      Open("N1");
      break;
    default:
      break;
  }
  return 0;
}

void tmq_hmi_N_OnExit(TmqUiHandle) {
  if (Services().selectCategoryTable != nullptr) Services().selectCategoryTable(kDefaultTable);
  if (Services().saveListParams != nullptr) Services().saveListParams();
}
