// What the browse pages share: the compact and full browse bars, the browse
// panel redrawn only on change, the address-book and nearby commands, the
// map-icon tap, the location-code tip and the box that fits points into view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/startup.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "ui/model.h"
#include "ui/shared.h"

namespace browse {

// HMI texts of the address-book result tip.
inline constexpr int32_t kTextAddressAdded = 138, kTextAddressNotAdded = 139;
// The POI radius (high half) and the road radius (low half) of a place name.
inline constexpr int32_t kDescribeRadii = (20 << 16) | 500;
// Boxes narrower than this get an eighth of their size as margin on each side.
inline constexpr int32_t kMarginLimit = 28800000;
inline constexpr uint32_t kLayerToolbarUnder = 2013001, kLayerAngleToolbar = 2013012, kLayerRightToolbar = 2013016;
inline constexpr int32_t kNameUnits = 32;
// Widgets of the map overlay the browse pages bind: the cursor-place labels,
// the quick-mark buttons, the location-code and road-camera buttons.
inline constexpr uint32_t kLblCurRoad = 2012113, kLblCurRoad1 = 2012114;
inline constexpr uint32_t kBtnQuickMark = 2012163, kBtnQuickMark1 = 2012164;
inline constexpr uint32_t kBtnZCode = 2012015, kBtnAddRoadCamera = 2012016;
// The Return button's picture of a page that shows a point of the map.
inline constexpr uint32_t kReturnPicture = 40110;

TmqBrowseServices& services();
TmqBrowseHandover& handover();
bool has_route();
// The page on top is the named one ("B1"), whether its page object carries
// the bare name or the layout name ("B1.lay").
bool top_is(const char* name);
void show(const char* name, bool on);
void show_id(uint32_t id, bool on);
bool shown(const char* name);
void show_layer(const char* name, bool on);
bool layer_shown(const char* name);
void focus(const char* name);
void open(const char* name);
int32_t widget_id(TmqUiHandle widget);
// The first steps of every command: -1 without a widget, 0 when the shared
// map toolbar took the id, 1 when the page acts on it (`id` filled).
int32_t take_command(TmqUiHandle widget, int32_t* id);
// The page's Return and Exit buttons (ids `back` and `home`): the page before
// or the map page; true when the id was one of them.
bool return_or_exit(int32_t id, int32_t back, int32_t home);

// ---- the browse bars: the compact bar while `btnMore` is visible, else the
// full bar of the route state ----
void show_bars();
void open_full_bar(const char* moreName, bool focusSetAs);
// Drag start: `btnMore` keeps which bar was in use; all bars hidden.
void hide_bars_for_drag();
// The set-as button of the bar in use takes the key focus (key-focus option).
void focus_set_as();

// ---- the saved map view ----
// Saves browse mode and centre, switches to browse mode 1, saves scale level
// and view kind, switches to the 2-D north-up view and saves its level.
void save_view(TmqBrowseSavedView& view);
// The same steps into the fields of a page's own record, leaving the
// settings' view-mode byte alone.
void save_view_fields(int32_t& browseMode, int32_t* centre, int32_t& scaleLevel, int32_t& viewKind,
                      int32_t& scaleLevel2d);
// Puts back the 2-D level, the view kind, the scale level, the browse mode
// and the browse centre, in that order, and the settings' view-mode byte.
void restore_view(const TmqBrowseSavedView& view);

// The view kind put back, and the scale level too unless the view is the
// 3-D heading-up one; both stored in the settings.
void restore_kind_and_scale(int32_t viewKind, int32_t scaleLevel);
// After a draw: a disabled step button hands the key focus to the other one.
void keep_step_focus(TmqUiHandle page, uint32_t priorId, uint32_t nextId);

// ---- the result pages' drags and refresh (B3, B5) ----
// The result pages beside the map: the map drag leaves the list's marker
// layout alone and ends by centring the map on the cursor again.
void list_drag_start();
void list_drag_end(int32_t* cursor);
// The place under the browse cursor in "lblCurRoad" (road, then city and
// district in brackets; hidden when there is none) and, with timed day and
// night colours, the clock layer while the map is not dragged.
void show_cursor_place(uint32_t zcodeButton, uint32_t cameraButton);
void result_drag_start();
void result_drag_end();
// Toolbars by the drag and idle flags, the address-book tip by the scale
// level (when asked), the bottom bar and the panel.
void refresh_result_page(TmqUiHandle page, struct PanelCache& cache, bool addressTip);
// The address-book tip is hidden at scale levels above 4.
void refresh_address_tip();
// The result pages' binding: the toolbars, the compact browse bar, the map
// overlay, the page hook and the page's widgets, all to `onCommand`.
void bind_result_page(TmqUiHandle page, TmqUiClickFn onCommand, const shared_ui::BindEntry* widgets, size_t count);
template <size_t N>
void bind_result_page(TmqUiHandle page, TmqUiClickFn onCommand, const shared_ui::BindEntry (&widgets)[N]) {
  bind_result_page(page, onCommand, widgets, N);
}
// The result pages' activation: browse mode 1, the page's layers and
// widgets cached, the panel invalidated and the browse bars shown.
void activate_result_page(TmqUiHandle page, struct PanelCache& cache);
// After a draw: the clock refreshed and the page transition played.
void after_draw();

// ---- the browse panel ----
struct PanelCache {
  int32_t drawnDrag = -1;  // the drag flag of the last drawing, -1 none
  TmqMapPointInfo info{};
};
void invalidate(PanelCache& cache, bool marker);
// The point information of the browse point, its place name from the
// browse place-name service.
TmqMapPointInfo browse_point_info();
// Redraws the panel when its texts or the drag flag changed since the cache.
void refresh_panel(TmqUiHandle page, PanelCache& cache, const TmqMapPointInfo& info);

// ---- commands ----
// The map centre by the browse mode, {0, 0} when the map has none.
void centre(int32_t kind, int32_t* point);
// The point's name when the centre is the point itself, else no name.
const char16_t* name_at(const TmqPoiResult& point, const int32_t* at);
// Adds the point to the address book and says so in the result tip.
void add_to_address_book(const int32_t* point, const char16_t* name, bool refreshView);
// The common nearby rule: the range page when the driver is asked for the
// range, else the nearby category page.
void open_nearby();
// The map-icon tap of the address book: the tip of the entry hit, else none
// (`ownEntry`, non-zero, is the page's own entry, which gets no second tip);
// then the set-as button takes the key focus and pending mouse input is dropped.
void tap_address_icon(const TmqPoint16* point, int32_t ownEntry);

// True when the configuration binds the quick-mark buttons (read when a page
// opens: the configuration is bound after the services are joined).
bool quick_mark();
// Binds the cursor-place labels and, with quick marks, the quick-mark
// buttons to `onCommand`; `crossed` swaps the widgets of each pair, as the
// overlay uses them for a point of the map.
void bind_cursor_widgets(TmqUiHandle page, bool crossed, TmqUiClickFn onCommand);

// ---- the location-code tip ----
// "Z码:%s" with the nine characters grouped in threes; false without a code.
bool code_line(const int32_t* point, char16_t* out, int32_t units);
// The same line of a code text: nine letters and digits, else false.
bool format_code_line(const char* code, char16_t* out, int32_t units);
// The tip label `vlbTips` with the text, anchored at the map point.
void set_tip(const char16_t* text, const int32_t* at);
// The tip with "<name>\r\n<code line>" anchored at the point.
void show_point_tip(const TmqPoiResult& point);
// Gives the map tip "vlbTips" the browse pages' constant callback.
void set_tip_callback();

// ---- fitting points into view ----
struct Box {
  int32_t left, top, right, bottom;
};
Box box_of(const int32_t* a, const int32_t* b);
void extend(Box& box, const int32_t* point);
// Makes the box symmetric about the point in x and in y.
void centre_box(Box& box, const int32_t* about);
// Widens each axis narrower than the limit by an eighth on both sides.
void add_margins(Box& box);

// Installs the page's gesture hooks (null ones stay empty).
void install_hooks(int (*tap)(const TmqPoint16*), int (*touch)(const TmqUiEvent*), int (*dragEnd)(int, int, int, int),
                   int (*dragStart)(int));

// Copies a UTF-16 name of at most `units` characters, always terminated.
void copy_name(char16_t* out, const char16_t* from, int32_t units);

}  // namespace browse
