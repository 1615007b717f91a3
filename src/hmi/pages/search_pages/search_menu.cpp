// The search menu S: the other ways to find a destination besides the
// keyword. Each button records from which kind of search the chosen point
// will come and opens that search's page.
#include "hmi/pages/search_pages/search_kit.h"
#include "hmi/pages/transit_pages/transit_pages.h"

using namespace search_kit;

namespace {

enum : int32_t {
  kReturn = 1,
  kExit = 2,
  kAddressBooks = 3,
  kHistories = 4,
  kCities = 5,
  kClassify = 6,
  kCrossRoads = 7,
  kMap = 8,
  kLandscape = 9,
  kBus = 10,
};
// The page markers: where the chosen point will come from.
enum : uint8_t {
  kFromAddressBook = 9,
  kFromHistory = 16,
  kFromCities = 4,
  kFromCategory = 1,
  kFromCrossRoads = 8,
  kFromMap = 17,
  kFromLandscape = 5,
};

const BindEntry kButtons[] = {
    {kReturn, "btnReturn", kHandler},
    {kExit, "btnExit", kHandler},
    {kAddressBooks, "btnSBAddrBooks", kHandler},
    {kHistories, "btnSBHistories", kHandler},
    {kCities, "btnSBCities", kHandler},
    {kClassify, "btnSBClassify", kHandler},
    {kCrossRoads, "btnSBCrossRoads", kHandler},
    {kMap, "btnSBMap", kHandler},
    {kLandscape, "btnSBLandscape", kHandler},
    {kBus, "btnSBBus", kHandler},
};

void open_from(uint8_t marker, const char* page) {
  in().pageMarker = marker;
  Open(page, kTransOpen);
}

}  // namespace

const char* tmq_hmi_S_GetLayoutName() { return "S.lay"; }

void tmq_hmi_S_OnInit(TmqUiHandle page) {
  ho().keywordReset = 1;
  Bind(page, tmq_hmi_S_OnCommand, kButtons);
  Focus(page, "btnReturn");
}

void tmq_hmi_S_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  ho().keywordReset = 1;
}

void tmq_hmi_S_OnAfterDraw(TmqUiHandle) { PlayTransition(); }

int32_t tmq_hmi_S_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (tmq_ui_HandleKeyboardKey(id) == 0) return 0;
  if (ReturnOrExit(id, 0)) return 0;
  switch (id) {
    case kAddressBooks:
      in().addressBookGroup = -1;
      open_from(kFromAddressBook, "S7");
      break;
    case kHistories:
      open_from(kFromHistory, "S2");
      break;
    case kCities:
      open_from(kFromCities, "S5");
      break;
    case kClassify:
      open_from(kFromCategory, "S4");
      break;
    case kCrossRoads:
      open_from(kFromCrossRoads, "S8");
      break;
    case kMap:
      in().pageMarker = kFromMap;
      if (!Pick()) Open("B5");
      break;
    case kLandscape:
      open_from(kFromLandscape, "S9");
      break;
    case kBus:  // the bus journey page
      Transition(kTransOpen);
      tmq_hmi_OpenTransitPage();
      break;
    default:
      break;
  }
  return 0;
}
