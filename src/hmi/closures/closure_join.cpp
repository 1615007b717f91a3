// The closure-hit list and what joins the closure commands to the route
// module, the map drawing and the pages.
#include <algorithm>
#include <array>
#include <vector>

#include "core/shell.h"
#include "hmi/closures/closure_data.h"
#include "hmi/closures/closure_symbols.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_commands.h"
#include "hmi/routes/route_services.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/shared.h"
#include "util/byte_io.h"

namespace {

// Keeps the closed items of the current route in one fixed array and connects the closure commands
// to the route module, the map and the pages. tmq_hmi_JoinClosures installs the hooks; after that
// a route check calls tmq_hmi_ListClosedRouteItems, which refills the array, and the map's drawing
// callback leads to code that reads it through tmq_hmi_ClosureHitList. The notice box works
// through a single static handler slot, filled when the box is shown and emptied when its button
// is pressed.
std::array<TmqHmiClosureHit, kHmiClosureHitCapacity> g_hits{};
int32_t g_hitCount = 0;

// The one-button notice of a closure that cannot be planned around; its button
// runs the handler the command gave.
void (*g_noticeButton)() = nullptr;
constexpr int32_t kNoticeIcon = 16, kOneButton = 0;

int32_t on_notice_button(TmqUiHandle) {
  void (*button)() = g_noticeButton;
  // Emptied before the handler runs, so a handler that raises a new notice keeps the one it has
  // just stored.
  g_noticeButton = nullptr;
  // The cast gives both arms of the conditional the type void. Without a handler the button goes
  // back one page.
  button ? button() : static_cast<void>(tmq_ui_GoBack());
  return 0;
}

void notice(int message, void (*button)()) {
  const char16_t* text = tmq_hmi_LoadString(message);
  if (text == nullptr) return;
  // The box callback receives only a handle, so the handler reaches it through this slot; a later
  // notice replaces it.
  g_noticeButton = button;
  tmq_ui_ShowMessageBox(kNoticeIcon, 0, kOneButton, nullptr, text, 0, on_notice_button, nullptr, nullptr, nullptr);
}

// The shared message boxes' not-avoidable notice: the closure avoidance given
// up, then the home page.
int32_t on_closure_box_ok(TmqUiHandle) {
  tmq_hmi_OnNotAvoidableHome();
  return 0;
}

int set_closure_avoid(int on) { return tmq_hc_rp_SetTimeRestrictions(on); }

void draw_closures(intptr_t surface) { tmq_hmi_DrawClosureSections(static_cast<int>(surface)); }
void draw_closures_in_window(int window) { tmq_hmi_DrawClosureSections(window); }

}  // namespace

// The pointer leads into the static array, not to a copy: the next listing or
// tmq_hmi_SetClosureHits changes what it shows, so fetch list and length together for each use.
int32_t tmq_hmi_ClosureHitList(const TmqHmiClosureHit** items) {
  if (items != nullptr) *items = g_hits.data();
  return g_hitCount;
}

void tmq_hmi_SetClosureHits(const TmqHmiClosureHit* items, int32_t count) {
  // A count of 600 is kept as 500 and -3 as 0. A null list forces 0, so the copy below moves
  // nothing.
  g_hitCount = items != nullptr ? std::clamp<int32_t>(count, 0, kHmiClosureHitCapacity) : 0;
  std::copy(items, items + g_hitCount, g_hits.begin());
}

int32_t tmq_hmi_ListClosedRouteItems(int selector, int capacity) {
  // Reset before the first check, so each early return leaves an empty list instead of the last
  // route's.
  g_hitCount = 0;
  if (selector != kHmiClosureItemSelector || capacity <= 0) return 0;
  // Bounded by the array size as well as by the caller, which keeps the writes into g_hits in
  // range.
  const int32_t room = std::min(capacity, kHmiClosureHitCapacity);
  std::vector<TmqRpResultItem> items(static_cast<size_t>(room));
  const int32_t n = tmq_hc_rp_ExtractResultAlt(kRpCheckClosures, items.data(), room, nullptr);
  if (n <= 0) return 0;
  for (int32_t i = 0; i < n && i < room; ++i) {
    // Only items marked closed are kept, in route order, so the result can be below n: 12 items
    // with 3 marked give 3.
    if ((items[static_cast<size_t>(i)].marks & kRpMarkClosed) == 0) continue;
    g_hits[static_cast<size_t>(g_hitCount++)] = {items[static_cast<size_t>(i)].word,
                                                 static_cast<int32_t>(items[static_cast<size_t>(i)].cellId)};
  }
  return g_hitCount;
}

// Code 1230 gives 12, then 2, and is pending; 320 gives 3 and is not. A negative code never
// matches, since its remainder is not positive.
bool tmq_hmi_ClosureUpdatePending(int updateCode) { return updateCode / 100 % 10 == 2; }

void tmq_hmi_OnClosureDataTaken() {
  // Opened first and regardless of the checks below, which only decide whether the count is
  // stored.
  tmq_hmi_OpenClosureTable();
  const TmqHmiVersionRecord* v = tmq_hmi_Version();
  uint8_t* s = tmq_hmi_Settings();
  if (v == nullptr || s == nullptr || v->closureCount <= 0) return;
  wr_i32(s + hmi_set::kLastClosureCount, v->closureCount);
  tmq_hmi_SaveNaviParams(kHmiSaveSettings);
}

// Run it after tmq_hmi_ResetClosures, which would wipe the two closure hooks set here.
void tmq_hmi_JoinClosures() {
  TmqHmiClosureServices& c = tmq_hmi_ClosureServices();
  c.listRouteItems = tmq_hmi_ListClosedRouteItems;
  c.notice = notice;
  tmq_hmi_RouteServices().setClosureAvoid = set_closure_avoid;
  tmq_hmi_MapViewServices().drawClosures = draw_closures;
  tmq_hmi_SettingsPagesServices().tellClosureNotAvoidable = tmq_hmi_TellClosureNotAvoidable;
  if (TmqSharedServices* shared = tmq_ui_SharedServices()) shared->onClosureBoxOk = on_closure_box_ok;
  // The map module draws the closed sections over the route of every frame.
  tmq_hc_map_SetClosureDrawing(draw_closures_in_window);
}
