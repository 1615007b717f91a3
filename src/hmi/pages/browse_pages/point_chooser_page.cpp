// The point chooser B7: the item set of the result point page stepped
// through on the map, the confirm that hands the centre to the caller's
// chooser, and the view and item index put back on exit.
#include "hmi/pages/browse_pages/point_chooser_page.h"

#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/browse_pages/browse_common.h"
#include "hmi/pages/browse_pages/result_point_page.h"
#include "hmi/pages/page_hooks.h"
#include "hmi/settings/settings_fields.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace browse;

namespace {

// Filled once in OnInit and read back in OnExit. OnActivate leaves it alone, so the values found
// at creation are the ones restored, however often the page is activated in between.
TmqPointChooserPage g_b7{};
PanelCache g_panel{};

// The same number as kB5SourceMap in point_browse_page.h; the two have to change together.
constexpr uint8_t kSourceMap = 17;

const shared_ui::BindEntry kWidgets[] = {
    {kB7Return, "btnReturn", shared_ui::kHandler}, {kB7Exit, "btnExit", shared_ui::kHandler},
    {kB7SetAs, "btnSetAs", shared_ui::kHandler},   {kB7Prior, "btnPrior", shared_ui::kHandler},
    {kB7Next, "btnNext", shared_ui::kHandler},     {kB7NearBy, "btnNearByPOI", shared_ui::kHandler},
};

bool from_map() { return handover().pointSource == kSourceMap; }

void install_b7_hooks() {
  install_hooks(tmq_hmi_B7_OnBrowseTap, nullptr, tmq_hmi_B7_OnDragEnd, tmq_hmi_B7_OnDragStart);
}

// The B3 helpers take no index, so the new one must be in the hand-over before they run. The map
// is centred before the buttons and the point tip are refreshed for the new item.
void step(int16_t index) {
  handover().itemIndex = index;
  tmq_hmi_B3_CentreOnItem();
  tmq_hmi_B3_UpdatePriorNext();
  tmq_hmi_B7_UpdateButtons();
  tmq_hmi_B3_ShowPointTip();
}

}  // namespace

TmqPointChooserPage& tmq_hmi_B7_State() { return g_b7; }

const char* tmq_hmi_B7_GetLayoutName() { return "B7.lay"; }

// The coordinates are those of the browse centre even when the item lends its name. The record
// starts zeroed, so an unnamed place without a describePosition service is handed over with an
// empty name.
TmqPoiResult tmq_hmi_B7_ChosenPoint() {
  const TmqPoiResult item = tmq_hmi_B3_GetPoint();
  int32_t at[2];
  centre(kBrowseCentreBrowse, at);
  TmqPoiResult chosen{};
  chosen.x = at[0];
  chosen.y = at[1];
  if (item.name[0] != 0 && name_at(item, at) != nullptr) {
    copy_name(chosen.name, item.name, kNameUnits);
  } else if (services().describePosition != nullptr) {
    services().describePosition(at, kDescribeRadii, chosen.name, kNameUnits);
    // The service fills the buffer up to its full length, so the last unit is forced to zero to
    // keep the name terminated.
    chosen.name[kNameUnits - 1] = 0;
  }
  return chosen;
}

// With an item set the Prior and Next states are left to B3. With the map as source (17) there is
// nothing to step through, so both are hidden and the cursor widgets are bound instead.
void tmq_hmi_B7_UpdateButtons() {
  show_id(kB7NearBy, false);
  if (!from_map()) {
    tmq_hmi_B3_UpdatePriorNext();
    return;
  }
  bind_cursor_widgets(tmq_ui_TopPage(), true, tmq_hmi_B7_OnCommand);
  show_id(kB7Prior, false);
  show_id(kB7Next, false);
  tmq_ui_SetButtonImages(kB7Return, nullptr, kReturnPicture);
}

void tmq_hmi_B7_OnInit(TmqUiHandle page) {
  TmqBrowseServices& s = services();
  invalidate(g_panel, true);
  g_b7.savedItemIndex = handover().itemIndex;
  // View kind and scale level must be read before the kind is set to 0 below; otherwise OnExit
  // would restore the page's own view instead of the caller's. A missing service is saved as 0.
  g_b7.savedViewKind = s.viewKind != nullptr ? s.viewKind() : 0;
  g_b7.savedScaleLevel = s.scaleLevel != nullptr ? s.scaleLevel() : 0;
  shared_ui::SetSetting(hmi_settings::kViewKind, 0);
  if (s.setViewKind != nullptr) s.setViewKind(0);
  if (s.setBrowseMode != nullptr) s.setBrowseMode(1);
  // Each cache is cleared ahead of the bindings that follow it, so that no binding made here is
  // lost to the clearing.
  tmq_ui_ClearLayerCache();
  shared_ui::BindLayer(kLayerToolbarUnder, page, "ToolbarUnder", false);
  shared_ui::BindLayer(kLayerRightToolbar, page, "RightToolbar", true);
  tmq_ui_ClearWidgetCache();
  tmq_ui_BindMapOverlay(page, tmq_hmi_B7_OnCommand);
  shared_ui::BindAll(page, tmq_hmi_B7_OnCommand, kWidgets);
  if (handover().markerHook != nullptr) handover().markerHook("imgDest");
  tmq_hmi_BindGuidanceDrawCallbacks();
  tmq_hmi_B3_CentreOnItem();
  tmq_hmi_B7_UpdateButtons();
  install_b7_hooks();
  tmq_hmi_B3_ShowPointTip();
  if (shared_ui::KeyFocus()) focus("btnSetAs");
}

// Unlike OnInit, this neither saves the view nor centres on the item, so a map position reached by
// dragging is kept. The hooks are installed again because other pages install theirs through the
// same shared call.
void tmq_hmi_B7_OnActivate(TmqUiHandle page) {
  invalidate(g_panel, false);
  if (services().setBrowseMode != nullptr) services().setBrowseMode(1);
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  tmq_ui_RefreshZoomWidgets();
  install_b7_hooks();
  if (services().redrawAll != nullptr) services().redrawAll();
}

int32_t tmq_hmi_B7_OnCommand(TmqUiHandle widget) {
  int32_t id = 0;
  // Only a result of 1 means that `id` was filled in and the command is still to be handled; every
  // other result goes straight back to the caller.
  if (const int32_t taken = take_command(widget, &id); taken != 1) return taken;
  TmqBrowseServices& s = services();
  TmqBrowseHandover& h = handover();
  if (return_or_exit(id, kB7Return, kB7Exit)) return 0;
  switch (id) {
    case kB7SetAs: {
      // The record is a local, so the chooser has to copy whatever it wants to keep. A return of 0
      // means accepted, and only then does the page go back to the one named in the hand-over.
      const TmqPoiResult chosen = tmq_hmi_B7_ChosenPoint();
      // A refusing chooser (or none) leaves the page as it is.
      if (h.chooser != nullptr && h.chooser(&chosen) == 0 && s.backToPage != nullptr) {
        h.chooserReturnPage[sizeof h.chooserReturnPage - 1] = 0;
        s.backToPage(h.chooserReturnPage);
      }
      break;
    }
    case kB7Prior:
      step(tmq_hmi_B3_PriorIndex(h.itemIndex));
      break;
    case kB7Next:
      step(tmq_hmi_B3_NextIndex(h.itemIndex));
      break;
    case kB7NearBy:
      open_nearby();
      break;
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_B7_OnInput(TmqUiHandle, const TmqUiEvent*) { return 0; }

int tmq_hmi_B7_OnBrowseTap(const TmqPoint16*) {
  if (shared_ui::KeyFocus()) focus("btnSetAs");
  if (services().flushMouse != nullptr) services().flushMouse();
  return 0;
}

// The flag set here is what OnBeforeDraw reads to hide the destination picture, so OnDragEnd has
// to clear it again.
int tmq_hmi_B7_OnDragStart(int) {
  tmq_ui_SetMapDisplayFlag(0);
  show("btnReturnPOI", false);
  show("btnSetAs", false);
  handover().mapDragging = 1;
  return 0;
}

int tmq_hmi_B7_OnDragEnd(int, int, int, int) {
  tmq_ui_SetMapDisplayFlag(1);
  show("btnReturnPOI", true);
  show("btnSetAs", true);
  handover().mapDragging = 0;
  return 0;
}

int32_t tmq_hmi_B7_OnBeforeDraw(TmqUiHandle page) {
  const bool drag = handover().mapDragging != 0;
  show("imgDest", !drag);
  refresh_result_page(page, g_panel, false);
  return 0;
}

void tmq_hmi_B7_OnAfterDraw(TmqUiHandle page) {
  after_draw();
  keep_step_focus(page, kB7Prior, kB7Next);
}

// Steps made here change the shared item index, so the caller gets its own index back. Clearing
// the source keeps a later opening from taking a stale 17 for the map.
void tmq_hmi_B7_OnExit(TmqUiHandle) {
  restore_kind_and_scale(g_b7.savedViewKind, g_b7.savedScaleLevel);
  handover().itemIndex = g_b7.savedItemIndex;
  tmq_ui_ClearHostCallbacks();
  handover().pointSource = 0;
}

void tmq_hmi_JoinPointChooserPage() { TMQ_HMI_JOIN_PAGE(B7, TMQ_B7_PAGE_ENTRY); }
