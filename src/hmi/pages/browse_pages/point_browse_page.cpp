// The point browse page B5: the point by its source, the track view, the
// commands on the point or the dragged-to centre, and the map view saved at
// creation and restored in order on exit.
#include "hmi/pages/browse_pages/point_browse_page.h"

#include <memory>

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

TmqPointBrowsePage g_b5{};
// Shared by OnInit, OnActivate and OnBeforeDraw; OnInit invalidates it so that a new page does not
// start from the panel values of the previous one.
PanelCache g_panel{};

constexpr int32_t kBrowseKeepCentre = 3;

// Buttons whose names differ by a trailing digit have separate ids but meet in the same case of
// OnCommand, so a new variant needs an entry here and a case label there.
const shared_ui::BindEntry kWidgets[] = {
    {kB5Started, "btnStarted", shared_ui::kHandler},   {kB5AddrBook, "btnAddrBook", shared_ui::kHandler},
    {kB5Started1, "btnStarted1", shared_ui::kHandler}, {kB5AddrBook1, "btnAddrBook1", shared_ui::kHandler},
    {kB5Passed, "btnPassed", shared_ui::kHandler},     {kB5More, "btnMore", shared_ui::kHandler},
    {kB5SetAs, "btnSetAs", shared_ui::kHandler},       {kB5SetAs1, "btnSetAs1", shared_ui::kHandler},
    {kB5SetAs2, "btnSetAs2", shared_ui::kHandler},     {kB5Return, "btnReturn", shared_ui::kHandler},
    {kB5Exit, "btnExit", shared_ui::kHandler},         {kB5NearBy, "btnNearByPOI", shared_ui::kHandler},
};

// Read from the hand-over on each call and not cached. Since OnExit sets it to 0, whatever depends
// on the source has to run before that.
uint8_t source() { return handover().pointSource; }
bool map_or_track() { return source() == kB5SourceMap || source() == kB5SourceTrack; }

// Fills in the name for coordinates already stored in r. Without the service the name stays as the
// caller left it, which is empty in GetPoint because r starts zeroed.
void describe(TmqPoiResult& r) {
  const int32_t at[2] = {r.x, r.y};
  if (services().describePosition != nullptr) services().describePosition(at, kDescribeRadii, r.name, kNameUnits);
  r.name[kNameUnits - 1] = 0;
}

// The track of the hand-over; false when it cannot be read or has no point.
// The count of the track's header is bounded by the points the buffer holds.
bool read_track(TmqBrowseTrack& track, int32_t* count) {
  if (services().readTrack == nullptr || services().readTrack(handover().trackIndex, &track) != 0) return false;
  *count = static_cast<int32_t>(track.countAndFlags >> 16);
  // The count sits in the bits above the low 16, so a header of 0x00030001 gives 3. Limiting it
  // here keeps the loop in FitTrack inside the coordinate buffer.
  if (*count > kBrowseTrackPoints) *count = kBrowseTrackPoints;
  return *count > 0;
}

void install_b5_hooks() {
  install_hooks(tmq_hmi_B5_OnMapTap, tmq_hmi_B5_OnMapTouch, tmq_hmi_B5_OnDragEnd, tmq_hmi_B5_OnDragStart);
}

void bind_page(TmqUiHandle page) {
  bind_result_page(page, tmq_hmi_B5_OnCommand, kWidgets);
  // For the map and a track the overlay uses the other widget of each pair.
  bind_cursor_widgets(page, map_or_track(), tmq_hmi_B5_OnCommand);
  tmq_ui_RefreshZoomWidgets();
}

// Does nothing when the layout has no vlbTips. For the map and a track the tip is hidden; for
// other sources it is built from a freshly read point.
void show_tip() {
  if (tmq_ui_ResolveWidget(0, "vlbTips") == nullptr) return;
  if (map_or_track()) {
    show("vlbTips", false);
    return;
  }
  show_point_tip(tmq_hmi_B5_GetPoint());
}

}  // namespace

TmqPointBrowsePage& tmq_hmi_B5_State() { return g_b5; }

const char* tmq_hmi_B5_GetLayoutName() { return "B5.lay"; }

// Builds the point anew on each call. For the map source it therefore follows the browse centre as
// the map moves, and for a track it is the first point. A result left at zero stands for no point,
// which OnInit catches by falling back to the browse centre.
TmqPoiResult tmq_hmi_B5_GetPoint() {
  TmqPoiResult r{};
  TmqBrowseServices& s = services();
  const TmqBrowseHandover& h = handover();
  switch (source()) {
    case kB5SourceAddressBook:
      // Cleared again after a failure, because the service may have written part of the entry
      // before giving up.
      if (s.addressEntry == nullptr || s.addressEntry(h.entryIndex, &r) != 0) r = TmqPoiResult{};
      break;
    case kB5SourceAlert:
      r = h.alertPoint;
      break;
    case kB5SourceMap: {
      int32_t c[2];
      centre(kBrowseCentreBrowse, c);
      r.x = c[0];
      r.y = c[1];
      describe(r);
      break;
    }
    case kB5SourceTrack: {
      // The track buffer is allocated on the heap to keep a structure with room for
      // kBrowseTrackPoints points off the stack; it is released when the case ends.
      auto track = std::make_unique<TmqBrowseTrack>();
      int32_t count = 0;
      if (read_track(*track, &count)) {
        r.x = track->xy[0];
        r.y = track->xy[1];
        describe(r);
      }
      break;
    }
    default:
      if (tmq_hmi_Input().searchKind == kB5SearchKindThematic && s.thematicPoint != nullptr && s.thematicPoint(&r) == 0)
        r = TmqPoiResult{};
      break;
  }
  // Repeated for all sources, because address entries and alert points do not pass through
  // describe, which ends the name itself.
  r.name[kNameUnits - 1] = 0;
  return r;
}

// Centres the map on the first track point, collects the extent of the track and asks for a scale
// that shows it. An unreadable or empty track leaves centre and scale alone. As the map is centred
// on the first point, the box goes through centre_box with that same point before the margins are
// added.
void tmq_hmi_B5_FitTrack() {
  auto track = std::make_unique<TmqBrowseTrack>();
  int32_t count = 0;
  if (!read_track(*track, &count)) return;
  TmqBrowseServices& s = services();
  const int32_t* first = track->xy;
  if (s.setCentre != nullptr) s.setCentre(kBrowseCentreByMode, first);
  Box box = box_of(first, first);
  // Coordinates lie in pairs, so point i starts at xy[2 * i]: with 3 points the loop takes the
  // pairs at 2 and 4. Point 0 is already in the box, and a single-point track skips the loop.
  for (int32_t i = 1; i < count; ++i) extend(box, &track->xy[2 * i]);
  centre_box(box, first);
  add_margins(box);
  const int32_t rect[4] = {box.left, box.top, box.right, box.bottom};
  if (s.fitScaleLevel != nullptr) s.fitScaleLevel(rect, s.config.screenWidth, s.config.screenHeight);
  tmq_ui_RefreshZoomWidgets();
}

// The view is saved before the browse mode, centre or scale is touched, since OnExit restores from
// that copy. The general centring comes before FitTrack, which sets its own centre and then the
// scale.
void tmq_hmi_B5_OnInit(TmqUiHandle page) {
  TmqBrowseServices& s = services();
  invalidate(g_panel, true);
  save_view(g_b5.saved);
  if (s.setBrowseMode != nullptr) s.setBrowseMode(kBrowseKeepCentre);
  bind_page(page);
  tmq_hmi_BindGuidanceDrawCallbacks();
  const TmqPoiResult point = tmq_hmi_B5_GetPoint();
  int32_t at[2] = {point.x, point.y};
  // Both coordinates must be below 1 for the point to count as missing: {0, 0} is replaced by the
  // browse centre, while {0, 500} is kept.
  if (point.x < 1 && point.y < 1) centre(kBrowseCentreBrowse, at);
  if (s.setCentre != nullptr) s.setCentre(kBrowseCentreBrowse, at);
  install_b5_hooks();
  set_tip_callback();
  if (source() == kB5SourceTrack) tmq_hmi_B5_FitTrack();
  if (map_or_track()) {
    show_id(kB5NearBy, false);
    tmq_ui_SetButtonImages(kB5Return, nullptr, kReturnPicture);
  }
  show("vlbTips1", false);
  show("lblBGTips", false);
  show_tip();
  if (shared_ui::KeyFocus()) focus("btnSetAs2");
}

void tmq_hmi_B5_OnActivate(TmqUiHandle page) {
  TmqBrowseServices& s = services();
  activate_result_page(page, g_panel);
  tmq_ui_RefreshZoomWidgets();
  show("vlbTips1", false);
  show("lblBGTips", false);
  // Page B06 registers its own handlers through the same install_hooks, so this page puts its
  // handlers back whenever it becomes active again.
  install_b5_hooks();
  if (s.redrawAll != nullptr) s.redrawAll();
}

// The actions work on the current map centre, so after a drag they apply to the place dragged to
// and not to the point the page opened with. The point is still read, because name_at needs it
// beside the centre to supply the name.
int32_t tmq_hmi_B5_OnCommand(TmqUiHandle widget) {
  const TmqPoiResult point = tmq_hmi_B5_GetPoint();
  int32_t at[2];
  centre(kBrowseCentreByMode, at);
  int32_t id = 0;
  // The shared toolbar takes the quick-mark buttons.
  if (const int32_t taken = take_command(widget, &id); taken != 1) return taken;
  TmqBrowseServices& s = services();
  // The name may refer to text inside point, so point has to live until the service calls below
  // are finished.
  const char16_t* name = name_at(point, at);
  if (return_or_exit(id, kB5Return, kB5Exit)) return 0;
  switch (id) {
    case kB5Started:
    case kB5Started1:
      if (s.clearAlertViewRestore != nullptr) s.clearAlertViewRestore();
      if (s.planFromPoint != nullptr) s.planFromPoint(at, name);
      break;
    case kB5AddrBook:
    case kB5AddrBook1:
      add_to_address_book(at, name, false);
      break;
    case kB5Passed:
      if (s.addViaAndPlan != nullptr) s.addViaAndPlan(at, name);
      break;
    case kB5More:
      open_full_bar("btnMore", true);
      break;
    case kB5SetAs:
    case kB5SetAs1:
    case kB5SetAs2:
      if (s.planToPoint != nullptr) s.planToPoint(at, name);
      break;
    case kB5NearBy:
      open_nearby();
      break;
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_B5_OnInput(TmqUiHandle, const TmqUiEvent*) { return 0; }

int tmq_hmi_B5_OnMapTap(const TmqPoint16* point) {
  // The entry the page shows gets no second tip.
  int32_t own = 0;
  if (source() == kB5SourceAddressBook && services().addressEntryWord != nullptr)
    own = services().addressEntryWord(handover().entryIndex);
  tap_address_icon(point, own);
  return 0;
}
int tmq_hmi_B5_OnMapTouch(const TmqUiEvent*) { return 0; }

int tmq_hmi_B5_OnDragStart(int) {
  result_drag_start();
  show("vlbTips1", false);
  return 0;
}

int tmq_hmi_B5_OnDragEnd(int, int, int, int) {
  result_drag_end();
  return 0;
}

int32_t tmq_hmi_B5_OnBeforeDraw(TmqUiHandle page) {
  refresh_result_page(page, g_panel, true);
  return 0;
}

void tmq_hmi_B5_OnAfterDraw(TmqUiHandle) { after_draw(); }

// The track mark is cleared first, as that needs the source and the track index of the hand-over.
// Resetting the source comes last; moved to the top, it would make the track test fail and leave
// the mark in place.
void tmq_hmi_B5_OnExit(TmqUiHandle) {
  TmqBrowseServices& s = services();
  if (source() == kB5SourceTrack && s.clearTrackMark != nullptr) s.clearTrackMark(handover().trackIndex);
  restore_view(g_b5.saved);
  tmq_ui_ClearHostCallbacks();
  // The next opening must set the source again before OnInit, which reads it to choose the point
  // and the widgets.
  handover().pointSource = 0;
}

void tmq_hmi_JoinPointBrowsePage() { TMQ_HMI_JOIN_PAGE(B5, TMQ_B5_PAGE_ENTRY); }
