// The browse pages' shared pieces: browse bars, browse panel, address-book,
// nearby and map-icon commands, the location-code tip and the fitting box.
#include "hmi/pages/browse_pages/browse_common.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/search_pages/place_utilities.h"
#include "hmi/settings/settings_fields.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "ui/text.h"

namespace browse {

// Holds the bar, panel, saved-view, tip and box-fitting steps that browse pages call from their
// own hooks. Work on the map goes through a table of service pointers, which are tested before use
// so that a missing one means a default or no action. State passes between calls through the
// handover record (drag flag, idle flag, tip marker) and through widget visibility: whether
// btnMore is visible decides which bar show_bars brings up. Saving and restoring a view, and
// starting and ending a drag, are pairs that must be called in that order.
TmqBrowseServices& services() { return tmq_hmi_BrowseServices(); }
TmqBrowseHandover& handover() { return tmq_hmi_BrowseHandover(); }

bool has_route() { return services().segmentCount != nullptr && services().segmentCount() > 0; }
bool top_is(const char* name) {
  const char* top = shared_ui::TopName();
  const size_t n = std::strlen(name);
  // The character after the match decides: "B1" accepts "B1" and "B1.lay" but not "B12".
  return std::strncmp(top, name, n) == 0 && (top[n] == 0 || std::strcmp(top + n, ".lay") == 0);
}
void show(const char* name, bool on) { tmq_ui_SetWidgetVisible(0, name, on ? 1 : 0); }
void show_id(uint32_t id, bool on) { tmq_ui_SetWidgetVisible(id, nullptr, on ? 1 : 0); }
bool shown(const char* name) { return tmq_ui_IsWidgetVisible(0, name) != 0; }
void show_layer(const char* name, bool on) { tmq_ui_SetLayerVisible(0, name, on ? 1 : 0); }
bool layer_shown(const char* name) { return tmq_ui_IsLayerVisible(0, name) != 0; }
void focus(const char* name) { tmq_ui_FocusWidget(tmq_ui_TopPage(), 0, name); }
void open(const char* name) {
  if (services().openPage != nullptr) services().openPage(name);
}
int32_t widget_id(TmqUiHandle widget) { return static_cast<int32_t>(tmq_ui_Item(widget)->userValue); }

int32_t take_command(TmqUiHandle widget, int32_t* id) {
  if (widget == nullptr) return -1;
  *id = widget_id(widget);
  // The id is already filled here, even when the toolbar takes the command and the page must leave
  // it alone.
  return tmq_ui_HandleMapToolbar(*id) == 0 ? 0 : 1;
}

bool return_or_exit(int32_t id, int32_t back, int32_t home) {
  const TmqBrowseServices& s = services();
  if (id == back && s.goBack != nullptr) s.goBack();
  if (id == home && s.goHome != nullptr) s.goHome();
  // True tells that the id was one of the two, even if the service for it is missing and nothing
  // happened.
  return id == back || id == home;
}

// ---- browse bars ----
void show_bars() {
  // One of the three bars is on afterwards: Browse2 when compact, else Browse1 with a route or
  // Browse without one.
  if (shown("btnMore")) {
    show_layer("Browse", false);
    show_layer("Browse1", false);
    show_layer("Browse2", true);
    return;
  }
  const bool route = has_route();
  show_layer("Browse2", false);
  show_layer("Browse", !route);
  show_layer("Browse1", route);
}

void open_full_bar(const char*, bool focusSetAs) {
  const bool route = has_route();
  show_layer(route ? "Browse1" : "Browse", true);
  show_layer("Browse2", false);
  // Hiding btnMore also records the choice, since later show_bars calls then pick the full bar.
  show("btnMore", false);
  if (focusSetAs && shared_ui::KeyFocus()) focus(route ? "btnSetAs1" : "btnSetAs");
}

void hide_bars_for_drag() {
  // This must come before Browse2 is hidden: its visibility is copied to btnMore, which show_bars
  // reads after the drag to bring back the same bar.
  show("btnMore", layer_shown("Browse2"));
  show_layer("Browse", false);
  show_layer("Browse1", false);
  show_layer("Browse2", false);
}

void focus_set_as() {
  if (!shared_ui::KeyFocus()) return;
  // The set-as button has a different name on each bar, so the choice follows the same tests as
  // show_bars.
  if (shown("btnMore"))
    focus("btnSetAs2");
  else
    focus(has_route() ? "btnSetAs1" : "btnSetAs");
}

void bind_result_page(TmqUiHandle page, TmqUiClickFn onCommand, const shared_ui::BindEntry* widgets, size_t count) {
  // Both caches are emptied before the binding that follows them, so clearing later would drop
  // what was just bound.
  tmq_ui_ClearLayerCache();
  shared_ui::BindLayer(kLayerToolbarUnder, page, "ToolbarUnder", true);
  shared_ui::BindLayer(kLayerRightToolbar, page, "RightToolbar", true);
  show_layer("Browse", false);
  show_layer("Browse1", false);
  show_layer("Browse2", true);
  tmq_ui_ClearWidgetCache();
  tmq_ui_BindMapOverlay(page, onCommand);
  tmq_ui_NoPageHook(page, onCommand);
  shared_ui::BindAll(page, onCommand, widgets, count);
}

void activate_result_page(TmqUiHandle page, PanelCache& cache) {
  if (services().setBrowseMode != nullptr) services().setBrowseMode(1);
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  invalidate(cache, false);
  show_bars();
}

void after_draw() {
  if (services().refreshClock != nullptr) services().refreshClock();
  tmq_hmi_PlayPageTransition();
}

// ---- browse panel ----
void invalidate(PanelCache& cache, bool marker) {
  cache = PanelCache{};
  // With the marker, -1 forces the next refresh to draw. Without it, the cache stands for empty
  // names and no drag, so a refresh draws only if a name is now present or a drag is on.
  cache.drawnDrag = marker ? -1 : 0;
}

TmqMapPointInfo browse_point_info() {
  TmqMapPointInfo info{};
  // A failing service may have filled part of the record, so it is zeroed again.
  if (services().pointInfo != nullptr && services().pointInfo(&info) != 0) info = TmqMapPointInfo{};
  // The road text of the point information is discarded in favour of the browse place name;
  // without that service it stays empty.
  std::memset(info.road, 0, sizeof info.road);
  if (services().browsePlaceName != nullptr) services().browsePlaceName(info.road, kTmqPlaceUnits);
  info.road[kTmqPlaceUnits - 1] = 0;
  return info;
}

void refresh_panel(TmqUiHandle page, PanelCache& cache, const TmqMapPointInfo& info) {
  const int32_t drag = handover().mapDragging;
  const bool same = tmq_hmi_SamePlaceName(info.road, cache.info.road) &&
                    tmq_hmi_SamePlaceName(info.city, cache.info.city) &&
                    tmq_hmi_SamePlaceName(info.district, cache.info.district);
  if (same && cache.drawnDrag != -1 && cache.drawnDrag == drag) return;
  tmq_hmi_UpdateBrowsePanel(page, 0, 0, &info);
  // Stored after drawing, so the next call compares with what is on screen.
  cache.info = info;
  cache.drawnDrag = drag;
}

// ---- saved map view ----
void save_view_fields(int32_t& browseMode, int32_t* centreAt, int32_t& scaleLevel, int32_t& viewKind,
                      int32_t& scaleLevel2d) {
  TmqBrowseServices& s = services();
  browseMode = s.browseMode != nullptr ? s.browseMode() : 0;
  centre(kBrowseCentreBrowse, centreAt);
  if (s.setBrowseMode != nullptr) s.setBrowseMode(1);
  // Read before the switch to kind 0, and read again after it, because the two views' levels are
  // kept apart for restore_view.
  scaleLevel = s.scaleLevel != nullptr ? s.scaleLevel() : 0;
  viewKind = s.viewKind != nullptr ? s.viewKind() : 0;
  if (s.setViewKind != nullptr) s.setViewKind(0);
  scaleLevel2d = s.scaleLevel != nullptr ? s.scaleLevel() : 0;
}

void save_view(TmqBrowseSavedView& view) {
  save_view_fields(view.browseMode, view.centre, view.scaleLevel, view.viewKind, view.scaleLevel2d);
  // The pages that use save_view_fields directly do not get this change of the settings byte.
  shared_ui::SetSetting(hmi_settings::kViewKind, 0);
}

void restore_view(const TmqBrowseSavedView& view) {
  TmqBrowseServices& s = services();
  // The reverse of saving: the 2-D level goes in before the kind changes, then the view's own
  // level once its kind is back. Swapping the steps would put a level on the wrong view.
  if (s.setScaleLevel != nullptr) s.setScaleLevel(view.scaleLevel2d);
  if (s.setViewKind != nullptr) s.setViewKind(view.viewKind);
  if (s.setScaleLevel != nullptr) s.setScaleLevel(view.scaleLevel);
  if (s.setBrowseMode != nullptr) s.setBrowseMode(view.browseMode);
  if (s.setCentre != nullptr) s.setCentre(kBrowseCentreBrowse, view.centre);
  shared_ui::SetSetting(hmi_settings::kViewKind, static_cast<uint8_t>(view.viewKind));
}

void restore_kind_and_scale(int32_t viewKind, int32_t scaleLevel) {
  constexpr int32_t kViewKind3dHeadingUp = 2;
  TmqBrowseServices& s = services();
  if (s.setViewKind != nullptr) s.setViewKind(viewKind);
  shared_ui::SetSetting(hmi_settings::kViewKind, static_cast<uint8_t>(viewKind));
  // Kind 2 leaves here with its kind stored, but neither the map's level nor the 2-D scale setting
  // is touched.
  if (viewKind == kViewKind3dHeadingUp) return;
  shared_ui::SetSetting(hmi_settings::kScale2d, static_cast<uint8_t>(scaleLevel));
  if (s.setScaleLevel != nullptr) s.setScaleLevel(scaleLevel);
}

void keep_step_focus(TmqUiHandle page, uint32_t priorId, uint32_t nextId) {
  TmqUiHandle focused = page != nullptr ? tmq_ui_PageOps(page)->GetFocusedWidget(page) : nullptr;
  // An enabled widget keeps the focus, so this can run after every draw without disturbing the
  // user.
  if (focused == nullptr || tmq_ui_Ops(focused)->IsEnabled(focused) != 0) return;
  // The id is read once, before any move, so the second test does not send the focus straight
  // back.
  const uint32_t id = tmq_ui_Item(focused)->userValue;
  if (id == priorId) tmq_ui_FocusWidget(page, nextId, "btnNext");
  if (id == nextId) tmq_ui_FocusWidget(page, priorId, "btnPrior");
}

// ---- result pages ----
void list_drag_start() {
  // list_drag_end reverses both flags; the drag flag also hides layers and triggers a panel redraw
  // in the refresh functions.
  tmq_ui_SetMapDisplayFlag(0);
  handover().mapDragging = 1;
}

void list_drag_end(int32_t* cursor) {
  tmq_ui_SetMapDisplayFlag(1);
  handover().mapDragging = 0;
  // The caller's cursor takes the new map centre, or {0, 0} when the map gives none.
  centre(kBrowseCentreByMode, cursor);
  if (shared_ui::KeyFocus()) focus("btnSetAs");
}

void show_cursor_place(uint32_t zcodeButton, uint32_t cameraButton) {
  TmqMapPointInfo info = browse_point_info();
  // Room for three full names, two brackets and the terminator, which the zeroed buffer supplies.
  char16_t text[3 * kTmqPlaceUnits + 3] = {};
  int32_t n = 0;
  auto append = [&](const char16_t* part) {
    for (int i = 0; i < kTmqPlaceUnits && part[i] != 0; ++i) text[n++] = part[i];
  };
  append(info.road);
  text[n++] = u'(';
  append(info.city);
  append(info.district);
  text[n++] = u')';
  // The brackets alone make 2, so 2 means that road, city and district are all empty. Road "A",
  // city "B" and district "C" give "A(BC)" and 5.
  const bool any = n != 2;
  show("lblCurRoad", any);
  if (any) tmq_ui_SetWidgetText(0, "lblCurRoad", text);
  if (tmq_ui_IsTimedDayNightMode()) {
    show_layer("SystemTime", handover().mapDragging == 0);
    tmq_ui_SetWidgetEnabled(zcodeButton, nullptr, 0);
    tmq_ui_SetWidgetEnabled(cameraButton, nullptr, 0);
  }
}

void result_drag_start() {
  tmq_ui_SetMapDisplayFlag(0);
  show("btnReturnPOI", false);
  // Records the bar in use, which result_drag_end brings back through show_bars.
  hide_bars_for_drag();
  handover().mapDragging = 1;
}

void result_drag_end() {
  tmq_ui_SetMapDisplayFlag(1);
  show("btnReturnPOI", true);
  show_bars();
  handover().mapDragging = 0;
}

void refresh_address_tip() {
  constexpr int32_t kAddressTipScaleLimit = 4;
  const int32_t scale = services().scaleLevel != nullptr ? services().scaleLevel() : 0;
  // Level 5 hides the tip. At 4 or below it appears if a marker is set; with no marker its
  // visibility is left as it is.
  if (scale > kAddressTipScaleLimit)
    show("vlbTips1", false);
  else if (handover().addressTipMarker != 0)
    show("vlbTips1", true);
}

void refresh_result_page(TmqUiHandle page, PanelCache& cache, bool addressTip) {
  const TmqMapPointInfo info = browse_point_info();
  const TmqBrowseHandover& h = handover();
  const bool drag = h.mapDragging != 0;
  // The lower toolbar also obeys the idle flag, while the right one follows the drag alone.
  shared_ui::ShowLayerId(kLayerToolbarUnder, h.idleHidden == 0 && !drag);
  shared_ui::ShowLayerId(kLayerRightToolbar, !drag);
  if (tmq_ui_IsTimedDayNightMode()) show_layer("SystemTime", !drag);
  if (addressTip) refresh_address_tip();
  tmq_ui_RefreshBottomBar();
  refresh_panel(page, cache, info);
}

// ---- commands ----
void centre(int32_t kind, int32_t* point) {
  point[0] = point[1] = 0;
  // Zeroed a second time because a failing call may already have written to the point.
  if (services().getCentre == nullptr || services().getCentre(kind, point) != 0) point[0] = point[1] = 0;
}

const char16_t* name_at(const TmqPoiResult& point, const int32_t* at) {
  // Both coordinates must match exactly. The name is not copied, so the pointer is good only as
  // long as the point is.
  return point.x == at[0] && point.y == at[1] ? point.name : nullptr;
}

void add_to_address_book(const int32_t* point, const char16_t* name, bool refreshView) {
  TmqBrowseServices& s = services();
  // Without the service the result is 1, which is reported as not added.
  const int32_t result = s.addToAddressBook != nullptr ? s.addToAddressBook(point, name) : 1;
  if (refreshView && s.refreshAddressView != nullptr) s.refreshAddressView();
  // Only a successful add is committed; the tip and the redraw follow in either case.
  if (result == 0 && s.commitAddressEntry != nullptr) s.commitAddressEntry();
  if (s.showResultTip != nullptr) s.showResultTip(result == 0 ? kTextAddressAdded : kTextAddressNotAdded);
  if (s.redrawAll != nullptr) s.redrawAll();
}

void open_nearby() {
  TmqBrowseHandover& h = handover();
  // The last request and keyword are cleared before the page opens, so it does not start from an
  // old search.
  h.nearbyRequest = 0;
  std::memset(h.nearbyKeyword, 0, sizeof h.nearbyKeyword);
  open(shared_ui::Setting(hmi_settings::kAskSearchRange) != 0 ? "N1" : "N");
}

void tap_address_icon(const TmqPoint16* point, int32_t ownEntry) {
  TmqBrowseServices& s = services();
  // A null point or a missing service gives -1, the same as a tap that hit no icon.
  const int32_t hit = point != nullptr && s.hitAddressIcon != nullptr ? s.hitAddressIcon(point->x, point->y) : -1;
  if (hit >= 0 && hit != ownEntry) {
    if (tmq_ui_ResolveWidget(0, "vlbTips1") != nullptr && s.showPointDetails != nullptr) s.showPointDetails(hit);
    // refresh_address_tip reads this marker later, to show the tip again when the scale comes back
    // to 4 or below.
    handover().addressTipMarker = hit;
  } else {
    show("vlbTips1", false);
    handover().addressTipMarker = 0;
  }
  focus_set_as();
  if (s.flushMouse != nullptr) s.flushMouse();
}

bool quick_mark() { return shared_ui::Config(shared_cfg::kQuickMark) != 0; }

void bind_cursor_widgets(TmqUiHandle page, bool crossed, TmqUiClickFn onCommand) {
  // The ids stay fixed and the widgets trade places: crossed, kLblCurRoad is bound to
  // "lblCurRoad1" and kLblCurRoad1 to "lblCurRoad". The labels get no command handler.
  shared_ui::BindWidget(kLblCurRoad, page, crossed ? "lblCurRoad1" : "lblCurRoad", nullptr);
  shared_ui::BindWidget(kLblCurRoad1, page, crossed ? "lblCurRoad" : "lblCurRoad1", nullptr);
  if (quick_mark()) {
    shared_ui::BindWidget(kBtnQuickMark, page, crossed ? "btnQuickMark1" : "btnQuickMark", onCommand);
    shared_ui::BindWidget(kBtnQuickMark1, page, crossed ? "btnQuickMark" : "btnQuickMark1", onCommand);
  }
}

// ---- location-code tip ----
bool code_line(const int32_t* point, char16_t* out, int32_t units) {
  char code[16] = {};
  // On failure `out` is left unwritten, so callers need to clear it themselves.
  if (services().locationCode == nullptr || services().locationCode(point, code, 10) != 0) return false;
  code[9] = 0;
  return format_code_line(code, out, units);
}

bool format_code_line(const char* text, char16_t* out, int32_t units) {
  constexpr size_t kCodeChars = 9;
  if (text == nullptr || std::strlen(text) != kCodeChars) return false;
  // The cast matters because isalnum is undefined for negative char values.
  for (size_t i = 0; i < kCodeChars; ++i)
    if (std::isalnum(static_cast<unsigned char>(text[i])) == 0) return false;
  // Larger than the nine characters because the grouping is done in place and lengthens the text.
  char code[32] = {};
  std::memcpy(code, text, kCodeChars);
  tmq_ui_FormatZcodeGroups(code, sizeof code);
  const char16_t prefix[] = u"Z码:";
  int32_t n = 0;
  // Both loops keep one unit free for the terminator, so a short buffer cuts the line; `units`
  // must be at least 1.
  for (int i = 0; prefix[i] != 0 && n + 1 < units; ++i) out[n++] = prefix[i];
  for (int i = 0; code[i] != 0 && n + 1 < units; ++i) out[n++] = static_cast<unsigned char>(code[i]);
  out[n] = 0;
  return true;
}

namespace {
// The tip label's map anchor (map callouts only).
void anchor(TmqUiHandle tip, const int32_t* point) {
  if ((tmq_ui_Item(tip)->typeBits & TMQ_UI_TYPE_ID_MASK) != TMQ_CTL_LABEL25) return;
  reinterpret_cast<TmqLabel25Ops*>(tip)->SetMapAnchor(tip, point[0], point[1]);
}
}  // namespace

void set_tip_callback() {
  TmqUiHandle tip = tmq_ui_ResolveWidget(0, "vlbTips");
  // The callout call exists for this control type alone, so a tip of another type is skipped.
  if (tip == nullptr || (tmq_ui_Item(tip)->typeBits & TMQ_UI_TYPE_ID_MASK) != TMQ_CTL_LABEL25) return;
  reinterpret_cast<TmqLabel25Ops*>(tmq_ui_Ops(tip))->SetCalloutExtra(tip, reinterpret_cast<void*>(&tmq_hmi_ReturnOne));
}

void set_tip(const char16_t* text, const int32_t* at) {
  TmqUiHandle tip = tmq_ui_ResolveWidget(0, "vlbTips");
  if (tip == nullptr) return;
  tmq_ui_SetWidgetText(0, "vlbTips", text);
  anchor(tip, at);
}

void show_point_tip(const TmqPoiResult& point) {
  if (tmq_ui_ResolveWidget(0, "vlbTips") == nullptr) return;
  const int32_t at[2] = {point.x, point.y};
  // No point chosen (no name, no place): no tip, rather than the code of the
  // coordinates' origin in a bubble off the map.
  if (point.name[0] == 0 && point.x < 1 && point.y < 1) {
    show("vlbTips", false);
    return;
  }
  char16_t line[40] = {};
  // The result may be ignored: without a code the zeroed line stays empty and the tip holds the
  // name and a line break.
  code_line(at, line, 40);
  // The largest text is 32 for the name, 2 for the break, 39 for the line and a terminator, 74 of
  // the 80 units.
  char16_t text[kNameUnits + 48] = {};
  int32_t n = 0;
  for (int i = 0; i < kNameUnits && point.name[i] != 0; ++i) text[n++] = point.name[i];
  text[n++] = u'\r';
  text[n++] = u'\n';
  for (int i = 0; line[i] != 0; ++i) text[n++] = line[i];
  set_tip(text, at);
}

// ---- fitting ----
Box box_of(const int32_t* a, const int32_t* b) {
  // Starts as a box of no size at `a`, so the points may come in either order: (5, 9) and (2, 12)
  // give left 2, top 9, right 5, bottom 12.
  Box box{a[0], a[1], a[0], a[1]};
  extend(box, b);
  return box;
}
void extend(Box& box, const int32_t* p) {
  if (p[0] < box.left) box.left = p[0];
  if (p[0] > box.right) box.right = p[0];
  if (p[1] < box.top) box.top = p[1];
  if (p[1] > box.bottom) box.bottom = p[1];
}
void centre_box(Box& box, const int32_t* about) {
  // In 64 bits: the mirror of a far corner may lie outside the 32-bit range.
  auto mirror = [](int32_t& lo, int32_t& hi, int32_t c) {
    // The far side grows first, then the near side mirrors the result: 10..20 about 12 keeps 20
    // and becomes 4..20. Neither side ever shrinks, so the points stay inside.
    const int64_t hi2 = std::max<int64_t>(hi, 2 * int64_t{c} - lo);
    const int64_t lo2 = std::min<int64_t>(lo, 2 * int64_t{c} - hi2);
    // Clamping can leave the box lopsided at the ends of the 32-bit range.
    hi = static_cast<int32_t>(std::min<int64_t>(hi2, INT32_MAX));
    lo = static_cast<int32_t>(std::max<int64_t>(lo2, INT32_MIN));
  };
  mirror(box.left, box.right, about[0]);
  mirror(box.top, box.bottom, about[1]);
}
void add_margins(Box& box) {
  auto widen = [](int32_t& lo, int32_t& hi) {
    const int64_t size = int64_t{hi} - lo;
    // The size is taken in 64 bits because the span of two 32-bit values can overflow. An axis
    // from 0 to 800 becomes -100 to 900; one shorter than 8 gets no margin.
    if (size >= kMarginLimit) return;
    const int32_t margin = static_cast<int32_t>(size >> 3);
    lo -= margin;
    hi += margin;
  };
  widen(box.left, box.right);
  widen(box.top, box.bottom);
}

void install_hooks(int (*tap)(const TmqPoint16*), int (*touch)(const TmqUiEvent*), int (*dragEnd)(int, int, int, int),
                   int (*dragStart)(int)) {
  // The casts to void* remove the signatures, so the compiler cannot notice handlers passed in the
  // wrong slot; keep this order.
  tmq_ui_SetHostCallbacks(0, 0, reinterpret_cast<void*>(tap), nullptr, nullptr, reinterpret_cast<void*>(touch),
                          reinterpret_cast<void*>(dragEnd), reinterpret_cast<void*>(dragStart));
}

void copy_name(char16_t* out, const char16_t* from, int32_t units) {
  int32_t i = 0;
  // Takes at most units - 1 characters: with 32 units a name of 40 is cut to 31. The rest is
  // filled with zeros, and a null source gives an empty name.
  for (; from != nullptr && i + 1 < units && from[i] != 0; ++i) out[i] = from[i];
  for (; i < units; ++i) out[i] = 0;
}

}  // namespace browse
