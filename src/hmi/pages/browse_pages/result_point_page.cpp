// The browse result point page B3: the item sources by search kind, stepping
// through the set, the commands on the item or the dragged-to point, and the
// map view saved at creation and put back on exit.
#include "hmi/pages/browse_pages/result_point_page.h"

#include "hmi/input/input_state.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/browse_pages/browse_common.h"
#include "hmi/pages/page_hooks.h"
#include "hmi/settings/settings_fields.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace browse;

namespace {

TmqResultPointPage g_b3{};
PanelCache g_panel{};

// Search kinds with their own item sources.
enum : int32_t {
  kKindKeyword = 1,
  kKindSubCategory = 2,
  kKindDistrictList = 4,
  kKindScenic = 5,
  kKindRoads = 8,
  kKindAddressBook = 9,
  kKindUserCamera = 13,
  kKindHistory = 16,
  kKindNoTip = 19,
  kKindThematic = 20,
};
constexpr uint8_t kSourceMap = 17;
// The chosen district itself, item 0 of a whole-district list.
constexpr int32_t kWholeDistrictItem = -1;

const shared_ui::BindEntry kWidgets[] = {
    {kB3Started, "btnStarted", shared_ui::kHandler},   {kB3AddrBook, "btnAddrBook", shared_ui::kHandler},
    {kB3Started1, "btnStarted1", shared_ui::kHandler}, {kB3AddrBook1, "btnAddrBook1", shared_ui::kHandler},
    {kB3Passed, "btnPassed", shared_ui::kHandler},     {kB3Avoided, "btnAvoided", shared_ui::kHandler},
    {kB3Return, "btnReturn", shared_ui::kHandler},     {kB3Exit, "btnExit", shared_ui::kHandler},
    {kB3Prior, "btnPrior", shared_ui::kHandler},       {kB3Next, "btnNext", shared_ui::kHandler},
    {kB3NearBy, "btnNearByPOI", shared_ui::kHandler},  {kB3More, "btnMore", shared_ui::kHandler},
    {kB3SetAs, "btnSetAs", shared_ui::kHandler},       {kB3SetAs1, "btnSetAs1", shared_ui::kHandler},
    {kB3SetAs2, "btnSetAs2", shared_ui::kHandler},
};

hmi_input::TmqInputState& input() { return tmq_hmi_Input(); }

// The module's result kind of a search kind, 0 for none.
int32_t source_kind(int32_t searchKind) {
  switch (searchKind) {
    case kKindKeyword:
    case kKindSubCategory:
    case kKindScenic:
      return kKindKeyword;
    case kKindRoads:
    case kKindDistrictList:
    case kKindAddressBook:
    case kKindUserCamera:
    case kKindHistory:
    case kKindThematic:
      return searchKind;
    default:
      return 0;
  }
}

int32_t own_count() {
  const int32_t kind = source_kind(input().searchKind);
  if (kind == 0 || services().itemCount == nullptr) return 0;
  int32_t count = services().itemCount(kind);
  if (count < 0) count = 0;
  if (kind == kKindDistrictList && input().wholeDistrict == 1) ++count;
  return count;
}

TmqPoiResult own_item(int32_t index) {
  TmqPoiResult r{};
  const int32_t kind = source_kind(input().searchKind);
  if (kind == 0 || services().item == nullptr || index < 0) return r;
  if (kind == kKindDistrictList && input().wholeDistrict == 1) index = index == 0 ? kWholeDistrictItem : index - 1;
  if (services().item(kind, index, &r) != 0) r = TmqPoiResult{};
  r.name[kNameUnits - 1] = 0;
  return r;
}

}  // namespace

void tmq_hmi_B3_CentreOnItem() {
  const TmqPoiResult item = tmq_hmi_B3_GetPoint();
  int32_t point[2] = {item.x, item.y};
  if ((item.x < 1 && item.y < 1) || handover().pointSource == kSourceMap) centre(kBrowseCentreBrowse, point);
  if (services().setCentre != nullptr) services().setCentre(kBrowseCentreBrowse, point);
}

void tmq_hmi_B3_UpdatePriorNext() {
  const int32_t count = tmq_hmi_B3_GetItemCount();
  const int32_t index = handover().itemIndex;
  tmq_ui_SetWidgetEnabled(0, "btnPrior", index != 0 && count >= 2 ? 1 : 0);
  tmq_ui_SetWidgetEnabled(0, "btnNext", index < count - 1 && count > 0 ? 1 : 0);
}

void tmq_hmi_B3_ShowPointTip() {
  if (tmq_ui_ResolveWidget(0, "vlbTips") == nullptr) return;
  if (input().searchKind == kKindNoTip || handover().pointSource == kSourceMap) {
    show("vlbTips", false);
    return;
  }
  show_point_tip(tmq_hmi_B3_GetPoint());
}

int16_t tmq_hmi_B3_PriorIndex(int16_t index) { return static_cast<int16_t>(index - 1 <= 0 ? 0 : index - 1); }

int16_t tmq_hmi_B3_NextIndex(int16_t index) {
  const int32_t count = tmq_hmi_B3_GetItemCount();
  // An empty set keeps index 0 rather than stepping to -1.
  const int32_t next = index + 1 < count ? index + 1 : count - 1;
  return static_cast<int16_t>(next < 0 ? 0 : next);
}

namespace {

void step_refresh() {
  tmq_hmi_B3_CentreOnItem();
  tmq_hmi_B3_UpdatePriorNext();
  tmq_hmi_B3_ShowPointTip();
  show("vlbTips1", false);
  handover().addressTipMarker = 0;
}

void install_b3_hooks() {
  install_hooks(tmq_hmi_B3_OnMapTap, tmq_hmi_B3_OnMapTouch, tmq_hmi_B3_OnDragEnd, tmq_hmi_B3_OnDragStart);
}

void set_as_destination(const TmqPoiResult& item, const int32_t* at) {
  const char16_t* name = name_at(item, at);
  int32_t target[2] = {at[0], at[1]};
  if (name != nullptr && item.x2 > 0 && item.y2 > 0) {
    g_b3.lastDestination[0] = item.x;
    g_b3.lastDestination[1] = item.y;
    g_b3.lastDestination[2] = item.x2;
    g_b3.lastDestination[3] = item.y2;
    target[0] = item.x2;
    target[1] = item.y2;
  }
  if (services().planToPoint != nullptr) services().planToPoint(target, name);
}

}  // namespace

TmqResultPointPage& tmq_hmi_B3_State() { return g_b3; }

const char* tmq_hmi_B3_GetLayoutName() { return "B3.lay"; }

int32_t tmq_hmi_B3_GetItemCount() {
  if (auto hook = shared_ui::Hook<TmqB3CountHook>(kB3HookItemCount)) {
    int32_t count = 0;
    if (hook(&count) == 0) return count < 0 ? 0 : count;
  }
  return own_count();
}

TmqPoiResult tmq_hmi_B3_GetPoint() {
  const int32_t index = handover().itemIndex;
  if (auto hook = shared_ui::Hook<TmqB3ItemHook>(kB3HookItem)) {
    TmqPoiResult r{};
    if (hook(index, &r) == 0) {
      r.name[kNameUnits - 1] = 0;
      return r;
    }
  }
  // Outside the set (a stale index after the set shrank) the item is empty.
  if (index < 0 || index >= own_count()) return TmqPoiResult{};
  return own_item(index);
}

void tmq_hmi_B3_OnInit(TmqUiHandle page) {
  TmqBrowseServices& s = services();
  invalidate(g_panel, true);
  g_b3.savedSearchKind = input().searchKind;
  g_b3.savedItemIndex = handover().itemIndex;
  g_b3.savedViewKind = s.viewKind != nullptr ? s.viewKind() : 0;
  g_b3.savedScaleLevel = s.scaleLevel != nullptr ? s.scaleLevel() : 0;
  shared_ui::SetSetting(hmi_settings::kViewKind, 0);
  if (s.setViewKind != nullptr) s.setViewKind(0);
  if (s.setBrowseMode != nullptr) s.setBrowseMode(1);
  bind_result_page(page, tmq_hmi_B3_OnCommand, kWidgets);
  tmq_ui_RefreshZoomWidgets();
  tmq_hmi_BindGuidanceDrawCallbacks();
  tmq_hmi_B3_CentreOnItem();
  tmq_hmi_B3_UpdatePriorNext();
  install_b3_hooks();
  set_tip_callback();
  tmq_hmi_B3_ShowPointTip();
  show("vlbTips1", false);
  show("lblBGTips", false);
  // The map moved onto the point: it is drawn anew under the page.
  if (s.redrawAll != nullptr) s.redrawAll();
  if (shared_ui::KeyFocus()) focus("btnSetAs2");
}

void tmq_hmi_B3_OnActivate(TmqUiHandle page) {
  TmqBrowseServices& s = services();
  activate_result_page(page, g_panel);
  if (input().searchKind != g_b3.savedSearchKind) input().searchKind = g_b3.savedSearchKind;
  if (input().searchKind == kKindDistrictList && input().districtResearch == 1) {
    input().districtResearch = 0;
    if (s.researchDistricts != nullptr) s.researchDistricts();
  }
  handover().addressTipMarker = 0;
  show("vlbTips1", false);
  show("lblBGTips", false);
  tmq_ui_RefreshZoomWidgets();
  install_b3_hooks();
  if (s.redrawAll != nullptr) s.redrawAll();
}

int32_t tmq_hmi_B3_OnCommand(TmqUiHandle widget) {
  int32_t id = 0;
  if (const int32_t taken = take_command(widget, &id); taken != 1) return taken;
  TmqBrowseServices& s = services();
  int32_t at[2];
  centre(kBrowseCentreByMode, at);
  const TmqPoiResult item = tmq_hmi_B3_GetPoint();
  const char16_t* name = name_at(item, at);
  TmqBrowseHandover& h = handover();
  if (return_or_exit(id, kB3Return, kB3Exit)) return 0;
  switch (id) {
    case kB3Started:
    case kB3Started1:
      if (s.planFromPoint != nullptr) s.planFromPoint(at, name);
      break;
    case kB3AddrBook:
    case kB3AddrBook1:
      add_to_address_book(at, name, true);
      break;
    case kB3Passed:
      if (s.addViaAndPlan != nullptr) s.addViaAndPlan(at, name);
      break;
    case kB3Prior:
      h.itemIndex = tmq_hmi_B3_PriorIndex(h.itemIndex);
      step_refresh();
      break;
    case kB3Next:
      h.itemIndex = tmq_hmi_B3_NextIndex(h.itemIndex);
      step_refresh();
      break;
    case kB3NearBy:
      open_nearby();
      break;
    case kB3More:
      open_full_bar("btnMore", false);
      break;
    case kB3SetAs:
    case kB3SetAs1:
    case kB3SetAs2:
      set_as_destination(item, at);
      break;
    default:  // btnAvoided has no action of the page's own
      break;
  }
  return 0;
}

int32_t tmq_hmi_B3_OnInput(TmqUiHandle, const TmqUiEvent*) { return 0; }

int tmq_hmi_B3_OnMapTap(const TmqPoint16* point) {
  tap_address_icon(point, 0);
  return 0;
}
int tmq_hmi_B3_OnMapTouch(const TmqUiEvent*) { return 0; }

int tmq_hmi_B3_OnDragStart(int) {
  result_drag_start();
  return 0;
}

int tmq_hmi_B3_OnDragEnd(int, int, int, int) {
  result_drag_end();
  return 0;
}

int32_t tmq_hmi_B3_OnBeforeDraw(TmqUiHandle page) {
  refresh_result_page(page, g_panel, false);
  return 0;
}

void tmq_hmi_B3_OnAfterDraw(TmqUiHandle page) {
  after_draw();
  keep_step_focus(page, kB3Prior, kB3Next);
}

void tmq_hmi_B3_OnExit(TmqUiHandle) {
  restore_kind_and_scale(g_b3.savedViewKind, g_b3.savedScaleLevel);
  handover().addressTipMarker = 0;
  handover().itemIndex = g_b3.savedItemIndex;
  tmq_ui_ClearHostCallbacks();
}

void tmq_hmi_JoinResultPointPage() { TMQ_HMI_JOIN_PAGE(B3, TMQ_B3_PAGE_ENTRY); }
