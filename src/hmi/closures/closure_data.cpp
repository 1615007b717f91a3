// Road closures: load, table, route check and export.
#include "hmi/closures/closure_data.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/base_api.h"
#include "core/context.h"
#include "core/shell.h"
#include "hmi/params/param_files.h"
#include "hmi/reminders/update_reminder.h"
#include "hmi/routes/route_commands.h"
#include "hmi/routes/route_services.h"
#include "hmi/settings/settings_fields.h"
#include "platform/file.h"
#include "util/byte_io.h"

namespace {

// Loads the closure file into the base module's road-event table and turns the load callbacks into
// a percentage. The follow-up after planning lists the closed items of the new route through the
// service hooks. If it finds none, it leaves a re-check due for a later position fix, which may
// ask whether to plan around the closures. Yes leads to avoid_closures, which either runs the
// handler for a planned route or shows a notice whose button handler continues. The count in
// g_state.known gates both checks, so tmq_hmi_BindClosureState must have run before them.
constexpr size_t kPathCapacity = 300;
constexpr int kFullPercent = 100;
// The start takes the vehicle's place description within 500 map units, at
// most 20 characters.
constexpr int32_t kStartDescribeRadius = 20 * 65536 + 500;
constexpr int kStartNameUnits = 20;
constexpr int kNotAvoidablePriority = -2;
constexpr int kQuestionSeconds = 10;

TmqHmiClosureServices g_services{};
TmqHmiClosureState g_state{};
std::atomic<uint16_t> g_percent{0};

TmqHcBaseApi* base() { return tmq_hc_Module<TmqHcBaseApi>(TMQ_ID_BASE); }

TmqHmiRouteServices& route() { return tmq_hmi_RouteServices(); }

int page_name(char (&name)[33]) {
  // Zeroed first, so without a page service the caller compares an empty string.
  std::memset(name, 0, sizeof name);
  return g_services.topPageName ? g_services.topPageName(name, 33) : 0;
}

// The hits of the new route; due again at the next fix when there are none.
int32_t list_hits() {
  g_state.hitCount = 0;
  // Avoidance is switched on before the items are listed.
  if (route().setClosureAvoid) route().setClosureAvoid(1);
  const int32_t hits =
      g_services.listRouteItems ? g_services.listRouteItems(kHmiClosureItemSelector, kHmiClosureHitCapacity) : 0;
  // The state keeps a count of at least 0, while the caller gets the raw result and tests it with
  // its own limit.
  g_state.hitCount = hits > 0 ? hits : 0;
  return hits;
}

}  // namespace

TmqHmiClosureServices& tmq_hmi_ClosureServices() { return g_services; }
TmqHmiClosureState& tmq_hmi_ClosureState() { return g_state; }

// The service hooks are cleared too, so listRouteItems and notice stay null until
// tmq_hmi_JoinClosures has run again.
void tmq_hmi_ResetClosures() {
  g_services = TmqHmiClosureServices{};
  g_state = TmqHmiClosureState{};
  g_percent.store(0);
  tmq_hmi_SetClosureHits(nullptr, 0);
}

void tmq_hmi_BindClosureState() {
  const TmqHmiVersionRecord* v = tmq_hmi_Version();
  // A missing version record or a negative count both become 0, which the checks read as no
  // closure data.
  g_state.known = v && v->closureCount > 0 ? v->closureCount : 0;
}

// Without the base function the result is 0 as well, but tableOpen then keeps its old value; only
// a real call that returns 0 sets it to 1.
int tmq_hmi_OpenClosureTable() {
  TmqHcBaseApi* b = base();
  if (b == nullptr || b->openRoadEventTable == nullptr) return 0;
  const int r = reinterpret_cast<int (*)()>(b->openRoadEventTable)();
  g_state.tableOpen = r == 0 ? 1 : 0;
  return r;
}

int tmq_hmi_CloseClosureTable() {
  if (!g_state.tableOpen) return 0;
  // Cleared before the call, so a second close returns 0 without reaching the base module.
  g_state.tableOpen = 0;
  TmqHcBaseApi* b = base();
  if (b == nullptr || b->closeRoadEventTable == nullptr) return 0;
  return reinterpret_cast<int (*)()>(b->closeRoadEventTable)();
}

// The percentage is split over the passes: with count 200 and index 99, the first pass gives 100 *
// 5 / 200 = 2 and a later one 5 + 100 * 95 / 200 = 52. The result is 1 while index is below count,
// otherwise 0.
int tmq_hmi_OnClosureLoadProgress(int, uint32_t, int32_t count, int32_t index) {
  if (index == 0) ++g_state.passes;
  if (count > 0 && index >= 0) {
    // Widened to 64 bits so that the multiplication by the share cannot overflow for large counts.
    const int64_t step = static_cast<int64_t>(index) + 1;
    const int64_t percent = g_state.passes <= 1
                                ? step * kHmiClosureLoadFirstShare / count
                                : kHmiClosureLoadFirstShare + step * (kFullPercent - kHmiClosureLoadFirstShare) / count;
    g_percent.store(static_cast<uint16_t>(percent < kFullPercent ? percent : kFullPercent));
  }
  return index < count ? 1 : 0;
}

uint16_t tmq_hmi_ClosureLoadPercent() { return g_percent.load(); }

int tmq_hmi_LoadClosureData(void*, const uint8_t* config) {
  char path[kPathCapacity];
  TmqHcBaseApi* b = base();
  if (b == nullptr || b->buildRoadEventTable == nullptr ||
      !tmq_hmi_DataRootPath(path, sizeof path, config, kHmiClosureFile))
    return -1;
  // The callback counts a pass at each index 0, so a load must start from zero passes or its first
  // pass would be scaled as a later one.
  g_state.passes = 0;
  g_percent.store(0);
  return b->buildRoadEventTable(path, tmq_hmi_OnClosureLoadProgress);
}

int tmq_hmi_ExportClosureXls(const uint8_t* config) {
  char source[kPathCapacity], target[kPathCapacity];
  if (!tmq_hmi_DataRootPath(source, sizeof source, config, kHmiClosureFile) ||
      !tmq_hmi_DataRootPath(target, sizeof target, config, kHmiClosureExportFile))
    return 0;
  std::vector<uint8_t> bytes;
  if (!plat::read_file(source, &bytes)) return 0;
  std::string text;
  if (!tmq_hmi_ClosureExportText(bytes.data(), bytes.size(), &text)) return 0;
  // The target is opened only once the text is complete, because this mode empties an existing
  // file; a source that cannot be read leaves the old export as it was. Binary mode keeps the line
  // ends as built.
  if (FILE* f = plat::file_open(target, "w+b")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  return 0;
}

int tmq_hmi_DeleteTrexIndex(const uint8_t* config) {
  // The table is closed before its two files are deleted below.
  if (g_state.known > 0) tmq_hmi_CloseClosureTable();
  for (const char* name : {kHmiTrexTableFile, kHmiTrexIndexFile}) {
    char path[kPathCapacity];
    if (tmq_hmi_DataRootPath(path, sizeof path, config, name)) plat::delete_file(path);
  }
  if (route().routeStatus && route().routeStatus() > 0) {
    if (route().clearPlanParts) route().clearPlanParts(kHmiPartAll);
    tmq_hmi_ClearAvoidedRoads();
    if (route().resetRoute) route().resetRoute();
    // Saving comes last, after the plan parts, the avoided roads and the route have been cleared.
    if (route().saveParams) route().saveParams();
  }
  return tmq_hmi_ExportClosureXls(config);
}

int tmq_hmi_CheckRouteFollowUp() {
  // Both the count and the hit list are emptied before the early return, so hits of the previous
  // route do not outlive it when there is no closure data.
  g_state.hitCount = 0;
  tmq_hmi_SetClosureHits(nullptr, 0);
  if (g_state.known <= 0) return 0;
  const int32_t hits = list_hits();
  // Zero hits and a negative result both leave the re-check due.
  tmq_hmi_RunState().closureRecheckDue = hits < 1 ? 1 : 0;
  return hits > 0 ? hits : 0;
}

int tmq_hmi_ClosureRecheckAtFix() {
  TmqHmiRunState& run = tmq_hmi_RunState();
  char page[33];
  // On another page the due flag stays set, so the re-check waits for a later fix on A1.
  if (!run.closureRecheckDue || page_name(page) <= 0 || std::strcmp(page, "A1") != 0) return 0;
  // Cleared before the check runs, so one due flag gives one re-check, whatever it finds.
  run.closureRecheckDue = 0;
  run.closureRecheckArmed = 0;
  const bool routed = g_services.routeExists && g_services.routeExists() > 0;
  // The order matters: the items are listed only when a route and closure data exist.
  if (routed && g_state.known > 0 && list_hits() > 0) {
    if (g_services.question)
      g_services.question(kHmiClosureQuestionMessage, kHmiClosureQuestionBox, kQuestionSeconds, 1,
                          tmq_hmi_OnClosureAvoidAtFix, tmq_hmi_OnClosureKeep);
    if (g_services.redraw) g_services.redraw(0);
    return 1;
  }
  tmq_hmi_ClearRecalcFlag();
  // Armed only when no question was raised; the path with hits leaves it at 0.
  run.closureRecheckArmed = 1;
  return 0;
}

namespace {

// Plans around the closures; a result other than a route (with or without
// closed roads) shows the not-avoidable notice with its button and says so.
void avoid_closures(void (*notAvoidable)(), void (*planned)()) {
  const uint8_t* s = tmq_hmi_Params().settings;
  // Without a settings block the preference falls back to 1.
  const int preference = s ? s[hmi_settings::kRoutePreference] : 1;
  const int r = tmq_hmi_PlanRoute(kHmiPlanAvoidClosures, kHmiPlanKeepRoute, preference, nullptr, nullptr);
  if (r != 0 && r != kHmiPlanClosedRoads) {
    if (g_services.notice)
      g_services.notice(kHmiMsgClosureAvoidFailed, notAvoidable);
    else if (route().messageBox)
      route().messageBox(kHmiMsgClosureAvoidFailed);
    tmq_hmi_TellClosureNotAvoidable();
  } else {
    planned();
  }
}

void go_home() {
  if (route().home) route().home();
}

void show_planned_route() {
  if (g_services.showPlannedRoute)
    g_services.showPlannedRoute();
  else
    go_home();
}

void clear_route_text() {
  if (g_services.clearRouteText) g_services.clearRouteText();
}

}  // namespace

void tmq_hmi_OnClosureAvoidAtFix() {
  TmqPlanPoint start{};
  if (route().getCenter && route().getCenter(0, &start.x, &start.y) == 0 && route().setStart) {
    // One unit more than the description may fill, zeroed, so a name of 20 units still ends in a
    // zero.
    char16_t name[kStartNameUnits + 1] = {};
    if (route().describe) route().describe(start.x, start.y, kStartDescribeRadius, name, kStartNameUnits);
    route().setStart(&start, name);
  }
  // Planning goes ahead even when the centre could not be read; the start then stays as it was.
  avoid_closures(tmq_hmi_OnNotAvoidableHome, go_home);
}

void tmq_hmi_OnClosureAvoidThenView() { avoid_closures(tmq_hmi_OnNotAvoidableView, show_planned_route); }

void tmq_hmi_OnNotAvoidableHome() {
  tmq_hmi_ClearRecalcFlag();
  go_home();
}

void tmq_hmi_OnNotAvoidableHomeClearText() {
  tmq_hmi_OnNotAvoidableHome();
  clear_route_text();
}

void tmq_hmi_OnNotAvoidableView() {
  tmq_hmi_ClearRecalcFlag();
  clear_route_text();
  show_planned_route();
}

void tmq_hmi_TellClosureNotAvoidable() {
  if (g_services.speak) g_services.speak(kHmiClosureNotAvoidable, kNotAvoidablePriority);
}
