// Page N1: where the nearby search looks (near the destination, along the
// route, near the car or the browse cursor) and whether the question is
// asked before every nearby search. A chosen range goes back to (or on to)
// the category page N.
#include "core/startup.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/nearby_pages/nearby_kit.h"
#include "ui/controls.h"
#include "ui/pages.h"

using namespace nearby;

namespace {

enum : uint32_t { kReturn = 1, kExit = 2, kNearByDest = 3, kAlongRoute = 4, kNearByCar = 5, kNoPrompt = 6 };

const BindEntry kWidgets[] = {
    {kReturn, "btnReturn", kHandler},         {kExit, "btnExit", kHandler},
    {kNearByDest, "btnNearByDest", kHandler}, {kAlongRoute, "btnAlongRoute", kHandler},
    {kNearByCar, "btnNearByCar", kHandler},   {kNoPrompt, "cbNoPrompt", kHandler},
};

// Pictures of the range background and of the car cursor.
constexpr uint32_t kRangeIdle = 56980, kRangeDest = 56990, kRangeRoute = 57000, kRangeCar = 57010;
constexpr uint32_t kCarBrowseButton = 57070, kCursorBrowse = 57030, kCursorCar = 57020;
constexpr int32_t kBrowsingFromVehicle = 1;

void set_checked(TmqUiHandle box, bool checked) {
  if (box != nullptr) tmq_ui_SetToggleChecked(box, checked ? 1 : 0);
}

void choose_range(int32_t range) {
  tmq_hmi_SetNearbyRange(range);
  // With the question asked before every search the byte waits for the next save.
  if (tmq_hmi_AskForRange() == 0 && Services().markSettingsDirty != nullptr) Services().markSettingsDirty();
  tmq_hmi_BrowseHandover().returnMarker = tmq_hmi_N1_Marker();
  Open("N");
}

void toggle_prompt() {
  TmqUiHandle box = Named("cbNoPrompt");
  if (box == nullptr) return;
  tmq_hmi_SetAskForRange(tmq_hmi_AskForRange() == 0 ? 1 : 0);
  const bool noPrompt = tmq_hmi_AskForRange() == 0;
  set_checked(box, noPrompt);
  if (noPrompt && Services().saveSettings != nullptr) Services().saveSettings();
}

}  // namespace

uint32_t tmq_hmi_N1_Marker() { return tmq_hmi_BrowseTag("N1.lay"); }

const char* tmq_hmi_N1_GetLayoutName() { return "N1.lay"; }

void tmq_hmi_N1_SetupWidgets(TmqUiHandle page) {
  TmqNearbyPagesServices& s = Services();
  Bind(page, tmq_hmi_N1_OnCommand, kWidgets);
  TmqNearbyPlanPoint dest{};
  if (s.destination == nullptr || s.destination(&dest) != 0) dest = TmqNearbyPlanPoint{};
  if (dest.x == 0 || dest.y == 0 || dest.name[0] == 0) Enable("btnNearByDest", false);
  if ((s.segmentCount != nullptr ? s.segmentCount() : 0) < 1) Enable("btnAlongRoute", false);
  const uint8_t ask = tmq_hmi_AskForRange();
  if (ask / kNearbyFromNMark % 10 == 1) {
    tmq_hmi_SetAskForRange(static_cast<uint8_t>(ask - kNearbyFromNMark));
    Show("cbNoPrompt", false);
  }
  set_checked(Named("cbNoPrompt"), tmq_hmi_AskForRange() == 0);
}

void tmq_hmi_N1_OnInit(TmqUiHandle page) {
  tmq_hmi_N1_SetupWidgets(page);
  const int32_t mode = Services().browseMode != nullptr ? Services().browseMode() : 0;
  if (mode == kBrowsingFromVehicle) {
    if (TmqUiHandle car = Named("btnNearByCar")) shared_ui::SetButtonImages(car, kCarBrowseButton);
    if (TmqUiHandle cursor = Named("imgCarCursor")) shared_ui::SetPicture(cursor, kCursorBrowse);
  } else if (TmqUiHandle cursor = Named("imgCarCursor")) {
    shared_ui::SetPicture(cursor, kCursorCar);
  }
  Focus(page, "btnReturn");
}

void tmq_hmi_N1_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  tmq_hmi_N1_SetupWidgets(page);
}

int32_t tmq_hmi_N1_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  if (ReturnOrExit(IdOf(widget), 8)) return 0;
  switch (IdOf(widget)) {
    case kNearByDest:
      choose_range(kNearbyRangeDestination);
      break;
    case kAlongRoute:
      choose_range(kNearbyRangeRoute);
      break;
    case kNearByCar:
      choose_range(kNearbyRangeAround);
      break;
    case kNoPrompt:
      toggle_prompt();
      break;
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_N1_OnInput(TmqUiHandle, const TmqUiEvent* event) {
  if (event == nullptr || event->state != TMQ_EV_PRESS) return 0;
  if (event->kind != TMQ_EV_KEY && event->kind != TMQ_EV_POINTER) return 0;
  TmqUiHandle background = Named("imgBGSelectRange");
  if (background == nullptr) return 0;
  uint32_t picture = kRangeIdle;
  // A key press carries a key code, not a point: only the pen hits a button.
  if (event->kind == TMQ_EV_POINTER) {
    const struct {
      uint32_t id;
      const char* name;
      uint32_t picture;
    } kButtons[] = {{kNearByDest, "btnNearByDest", kRangeDest},
                    {kAlongRoute, "btnAlongRoute", kRangeRoute},
                    {kNearByCar, "btnNearByCar", kRangeCar}};
    for (const auto& b : kButtons)
      if (tmq_ui_IsWidgetEnabled(0, b.name) != 0 && tmq_ui_HitWidget(0, b.name, event->x, event->y) != 0)
        picture = b.picture;
  }
  shared_ui::SetPicture(background, picture);
  return 0;
}

void tmq_hmi_N1_OnExit(TmqUiHandle) {}
