// The avoidable-roads page B9: the entries of the avoid list shown one at a
// time, the avoid action with its planning around the road, and the map
// view and the entry's highlight put back on exit.
#include "hmi/pages/browse_pages/avoid_roads_page.h"

#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/browse_pages/browse_common.h"
#include "hmi/pages/page_hooks.h"
#include "hmi/settings/settings_fields.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/geo_types.h"
#include "util/geometry.h"

using namespace browse;

namespace {

// Steps through the avoid list by index, marking the entry on display with a flag written back to
// the list and fitting the map to it. Init saves the centre, view kind and 2-D scale setting
// before it switches to view kind 0, and exit puts them back, so the saved values in this record
// must survive until then. Commands pass through the shared map toolbar first and then reach the
// stepping or avoiding code. List entries are read afresh for each action rather than cached here;
// only the index is kept.
TmqAvoidRoadsPage g_b9{};
PanelCache g_panel{};

constexpr int32_t kRouteOptionAvoid = 4, kRouteOptionAvoidValue = 6;
constexpr int32_t kPlanAvoid = 5, kPlanAvoidFlags = 3;
constexpr int32_t kPlanClosedRoads = 126;
constexpr int32_t kBoxKind = 16, kTextListFull = 127, kTextPlanFailed = 147;
constexpr int32_t kViewKind3dHeadingUp = 2, kViewKind3d = 1;
// Kinds of entries that cannot be avoided from here.
constexpr uint32_t kFixedKinds[] = {1, 2, 8};

const shared_ui::BindEntry kWidgets[] = {
    {kB9Return, "btnReturn", shared_ui::kHandler}, {kB9Prior, "btnPrior", shared_ui::kHandler},
    {kB9Next, "btnNext", shared_ui::kHandler},     {kB9AvoidedManage, "btnAvoidedManage", shared_ui::kHandler},
    {kB9SetAs, "btnSetAs", shared_ui::kHandler},
};

// A missing service reads as -1, which is none of the three codes and so counts as no entry.
bool valid(int32_t result) {
  return result == kAvoidEntryOther || result == kAvoidEntryFirst || result == kAvoidEntryLast;
}
int32_t read(int32_t index, TmqAvoidCandidate& entry) {
  // Cleared first, so without the service the caller gets a zeroed entry and not leftover values.
  entry = TmqAvoidCandidate{};
  return services().readAvoidCandidate != nullptr ? services().readAvoidCandidate(index, &entry) : -1;
}
int32_t write(int32_t index, const TmqAvoidCandidate& entry) {
  return services().writeAvoidCandidate != nullptr ? services().writeAvoidCandidate(index, entry) : -1;
}
void enable(const char* name, bool on) { tmq_ui_SetWidgetEnabled(0, name, on ? 1 : 0); }
bool avoidable(uint32_t flags) {
  // The kind sits in bits 3 to 10: flags 0x12 hold the shown bit and kind 2, which is fixed, while
  // 0x1A holds kind 3 and can be avoided.
  const uint32_t kind = (flags & kAvoidEntryKindMask) >> kAvoidEntryKindShift;
  for (uint32_t fixed : kFixedKinds)
    if (kind == fixed) return false;
  return true;
}

void set_browse_centre(const int32_t* point) {
  if (services().setCentre != nullptr) services().setCentre(kBrowseCentreBrowse, point);
}

// Fits the scale to the entry's box turned by the map's rotation about the
// road's centre, and centres the map on it.
void fit_entry(const TmqAvoidCandidate& entry) {
  TmqBrowseServices& s = services();
  TmqMapRect rect{entry.box[0], entry.box[1], entry.box[2], entry.box[3]};
  const TmqMapPoint about{entry.centre[0], entry.centre[1]};
  // The box is turned before fitting because the scale is chosen for the screen's axes; with no
  // rotation service the angle is 0.
  tmq_geo_RotateRect(s.mapRotation != nullptr ? s.mapRotation() : 0, &about, &rect);
  const int32_t box[4] = {rect.xmin, rect.ymin, rect.xmax, rect.ymax};
  if (s.fitScaleLevel != nullptr) s.fitScaleLevel(box, s.config.screenWidth, s.config.screenHeight);
  tmq_ui_RefreshZoomWidgets();
  set_browse_centre(entry.centre);
}

void install_b9_hooks() {
  // Only the touch slot is filled, so taps and drags have no handler of this page. OnExit clears
  // the slots again.
  tmq_ui_SetHostCallbacks(0, 0, nullptr, nullptr, nullptr, reinterpret_cast<void*>(tmq_hmi_B9_OnTouch), nullptr,
                          nullptr);
}

void message(int32_t text) {
  if (services().showMessageBox != nullptr) services().showMessageBox(kBoxKind, text);
}

void avoid_shown_entry() {
  TmqBrowseServices& s = services();
  if (s.setRouteOption != nullptr) s.setRouteOption(kRouteOptionAvoid, kRouteOptionAvoidValue);
  TmqAvoidCandidate entry;
  // Without a readable entry there is nothing to avoid and nothing to plan.
  if (!valid(read(g_b9.index, entry))) return;
  // Chosen replaces shown while the kind bits stay: 0x1A becomes 0x1C. The planning below runs
  // after this write, so the list already holds the choice by then.
  entry.flags = (entry.flags | kAvoidEntryChosen) & ~kAvoidEntryShown;
  if (write(g_b9.index, entry) == kAvoidListFull) {
    // A full list takes no further choice, so the entry goes back to its shown state and no
    // planning is started.
    entry.flags = (entry.flags | kAvoidEntryShown) & ~kAvoidEntryChosen;
    write(g_b9.index, entry);
    message(kTextListFull);
    return;
  }
  // Without a planning service the result is -1, which takes the failure path below.
  const int32_t result = s.planRoute != nullptr ? s.planRoute(kPlanAvoid, kPlanAvoidFlags,
                                                              shared_ui::Setting(hmi_settings::kRoutePreference))
                                                : -1;
  // The closed-roads result counts as a usable plan too and leads to the same page as 0.
  if (result == 0 || result == kPlanClosedRoads) {
    open("B02");
    return;
  }
  // No route came of it, so the choice is taken back before the message appears.
  entry.flags &= ~kAvoidEntryChosen;
  write(g_b9.index, entry);
  message(kTextPlanFailed);
}

}  // namespace

TmqAvoidRoadsPage& tmq_hmi_B9_State() { return g_b9; }

const char* tmq_hmi_B9_GetLayoutName() { return "B9.lay"; }

void tmq_hmi_B9_ShowEntry(int32_t step) {
  // Kept so that a step past the end can be undone: from entry 4, a step to 5 that cannot be read
  // returns to 4 and leaves the buttons as they were.
  const int32_t before = g_b9.index;
  // At entry 0 a step back keeps the index, and the same entry is simply shown again.
  if (step < 0 && g_b9.index > 0) --g_b9.index;
  if (step == 0) g_b9.index = 0;
  if (step > 0) ++g_b9.index;
  TmqAvoidCandidate entry;
  const int32_t result = read(g_b9.index, entry);
  if (!valid(result)) {
    // The first entry is unreadable, so there is nothing to step through or avoid.
    if (step == 0) {
      enable("btnPrior", false);
      enable("btnNext", false);
      enable("btnSetAs", false);
      tmq_ui_RefreshZoomWidgets();
    } else {
      // The entry shown stays the one before the step.
      g_b9.index = before;
    }
    return;
  }
  // Both tests must pass: the list's own first-entry code and the index, which must not go below
  // 0.
  enable("btnPrior", result != kAvoidEntryFirst && g_b9.index > 0);
  enable("btnNext", result != kAvoidEntryLast);
  enable("btnSetAs", avoidable(entry.flags));
  entry.flags |= kAvoidEntryShown;
  write(g_b9.index, entry);
  fit_entry(entry);
}

void tmq_hmi_B9_OnInit(TmqUiHandle page) {
  TmqBrowseServices& s = services();
  invalidate(g_panel, true);
  tmq_ui_ClearWidgetCache();
  tmq_ui_BindMapOverlay(page, tmq_hmi_B9_OnCommand);
  shared_ui::BindAll(page, tmq_hmi_B9_OnCommand, kWidgets);
  tmq_hmi_BindGuidanceDrawCallbacks();
  // The reset must come before the saves below, which fill the same record.
  g_b9 = TmqAvoidRoadsPage{};
  centre(kBrowseCentreBrowse, g_b9.savedCentre);
  g_b9.savedViewKind = s.viewKind != nullptr ? s.viewKind() : 0;
  // Taken from the settings and not from the map, and before the fitted level overwrites that
  // setting further down.
  g_b9.savedScaleLevel = shared_ui::Setting(hmi_settings::kScale2d);
  if (s.setBrowseMode != nullptr) s.setBrowseMode(3);
  shared_ui::SetSetting(hmi_settings::kViewKind, 0);
  // The switch follows the saving of the old kind; done earlier, exit would restore kind 0
  // whatever the user had.
  if (s.setViewKind != nullptr) s.setViewKind(0);
  tmq_hmi_B9_ShowEntry(0);
  // Showing the entry may have changed the map's scale, so the setting is brought in line with it.
  if (s.scaleLevel != nullptr) shared_ui::SetSetting(hmi_settings::kScale2d, static_cast<uint8_t>(s.scaleLevel()));
  if (s.avoidedCount == nullptr || s.avoidedCount() == 0) enable("btnAvoidedManage", false);
  install_b9_hooks();
  focus(shared_ui::KeyFocus() ? "btnSetAs" : "btnReturn");
}

void tmq_hmi_B9_OnActivate(TmqUiHandle page) {
  TmqAvoidCandidate entry;
  // The list may have changed while another page, such as M8, was open, so the entry is read and
  // marked again. The index and the saved view are not touched, and the scale is not fitted anew.
  if (valid(read(g_b9.index, entry))) {
    entry.flags |= kAvoidEntryShown;
    write(g_b9.index, entry);
    set_browse_centre(entry.centre);
  }
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  tmq_ui_RefreshZoomWidgets();
  install_b9_hooks();
}

int32_t tmq_hmi_B9_OnCommand(TmqUiHandle widget) {
  int32_t id = 0;
  // Anything but 1 means there was no widget (-1) or the map toolbar took the id (0), and the page
  // must not act on it as well.
  if (const int32_t taken = take_command(widget, &id); taken != 1) return taken;
  switch (id) {
    case kB9Return:
      if (services().goBack != nullptr) services().goBack();
      break;
    case kB9Prior:
      tmq_hmi_B9_ShowEntry(-1);
      break;
    case kB9Next:
      tmq_hmi_B9_ShowEntry(1);
      break;
    case kB9AvoidedManage:
      open("M8");
      break;
    case kB9SetAs:
      avoid_shown_entry();
      break;
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_B9_OnInput(TmqUiHandle, const TmqUiEvent*) { return 0; }
int tmq_hmi_B9_OnTouch(const TmqUiEvent*) { return 1; }

int32_t tmq_hmi_B9_OnBeforeDraw(TmqUiHandle page) {
  const TmqMapPointInfo info = browse_point_info();
  const TmqBrowseHandover& h = handover();
  // The toolbar needs both conditions: not hidden for idleness and no map drag in progress.
  shared_ui::ShowLayerId(kLayerToolbarUnder, h.idleHidden == 0 && h.mapDragging == 0);
  if (tmq_ui_IsTimedDayNightMode()) {
    tmq_ui_SetWidgetEnabled(kBtnZCode, nullptr, 0);
    show_layer("SystemTime", h.mapDragging == 0);
  }
  refresh_panel(page, g_panel, info);
  return 0;
}

void tmq_hmi_B9_OnAfterDraw(TmqUiHandle page) {
  if (services().refreshClock != nullptr) services().refreshClock();
  // Stepping to either end disables a button that may hold the focus; at the last entry the focus
  // moves from Next to Prior.
  keep_step_focus(page, kB9Prior, kB9Next);
}

void tmq_hmi_B9_OnExit(TmqUiHandle) {
  TmqBrowseServices& s = services();
  if (g_b9.savedViewKind == kViewKind3dHeadingUp) {
    // The saved level is set while kind 1 is active, and the heading-up kind is switched on
    // afterwards. The other kinds take the kind first and the level second.
    if (s.setViewKind != nullptr) s.setViewKind(kViewKind3d);
    if (s.setScaleLevel != nullptr) s.setScaleLevel(g_b9.savedScaleLevel);
    shared_ui::SetSetting(hmi_settings::kScale2d, static_cast<uint8_t>(g_b9.savedScaleLevel));
    if (s.setViewKind != nullptr) s.setViewKind(kViewKind3dHeadingUp);
    shared_ui::SetSetting(hmi_settings::kViewKind, kViewKind3dHeadingUp);
  } else {
    if (s.setViewKind != nullptr) s.setViewKind(g_b9.savedViewKind);
    if (s.setScaleLevel != nullptr) s.setScaleLevel(g_b9.savedScaleLevel);
    shared_ui::SetSetting(hmi_settings::kViewKind, static_cast<uint8_t>(g_b9.savedViewKind));
    shared_ui::SetSetting(hmi_settings::kScale2d, static_cast<uint8_t>(g_b9.savedScaleLevel));
  }
  // The road is no longer highlighted; an entry that cannot be read is not
  // written back.
  TmqAvoidCandidate entry;
  if (valid(read(g_b9.index, entry))) {
    entry.flags &= ~kAvoidEntryShown;
    write(g_b9.index, entry);
  }
  // Fitting and activating moved the browse centre to the road, so the centre from before the page
  // is put back.
  set_browse_centre(g_b9.savedCentre);
  tmq_ui_ClearHostCallbacks();
}

void tmq_hmi_JoinAvoidRoadsPage() { TMQ_HMI_JOIN_PAGE(B9, TMQ_B9_PAGE_ENTRY); }
