// The events module's state, its interface table, the update and data
// requests with their refresh timer, and the provider's registration and data
// callback.
#include "guide/traffic/traffic_module.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/api_tables.h"
#include "core/base_api.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/failing_slot.h"
#include "core/module_hooks.h"
#include "guide/guide_module.h"
#include "guide/guide_work.h"
#include "guide/traffic/link_provider.h"
#include "guide/traffic/traffic_map.h"
#include "guide/route_distances.h"
#include "loc/module.h"
#include "platform/script.h"
#include "rp/rp.h"
#include "rp/record.h"
#include "tile/module.h"
#include "tile/traffic.h"
#include "voice/voice.h"

namespace {

// Holds all the module works on, from Init until Shutdown; while it is null the interface
// functions below answer with a code and change nothing. Control runs in a loop through it: route
// changes, interval changes and timer ticks meet in TrafficUpdate, which leads to RequestTraffic,
// which sets the next timer and asks the provider. The answer comes back through OnProviderData as
// one bit in the flags word, and the per-fix step and GetTrafficCode work from the same state.
std::unique_ptr<TmqTrafficState> g_state;
TmqTrafficProvider* g_provider = nullptr;  // used while no core exists (tests)

constexpr int kPromptKindTraffic = 13;
// An immediate request only sets this short timer; the provider is asked when it fires. Each new
// request replaces the running timer, so several changes within 300 ms end in one call to the
// provider.
constexpr uint32_t kImmediateMs = 300;
constexpr int kStatusNoCode = 6;
constexpr int kStatusClear = 2;
// Nine bits, set to all ones (511) when the data are dropped, a count the table of 128 entries
// cannot reach.
constexpr uint32_t kCountersBehindMask = 0x1FFu << 6;
constexpr int kCountersCodeShift = 15;
constexpr uint32_t kCountersCodeMask = 0xFu << kCountersCodeShift;
// While this bit is set the saved code is kept as it is and not overwritten by a newer one.
constexpr uint32_t kCountersCodeValid = 1u << 19;
// Flags kept when the route comes or goes: bits 0-3 and 10-13.
constexpr uint32_t kFlagsKeptOnRouteChange = 0xFu | (0xFu << 10);

// Starts from the struct's defaults, so without an engine the caller sees no route, and without a
// match it sees class 0 and link index -1.
void default_fix(TmqTrafficFix* out) {
  *out = TmqTrafficFix{};
  TmqGuideEngine* e = tmq_gd_ModuleEngine();
  if (e == nullptr) return;
  out->routePresent = tmq_gd_HasRoute(e);
  if (e->matched != nullptr) {
    const TmqLocOutput& o = e->matched->output;
    // The class is the three bits 24-26 of the status: 0x01000000 gives 1, on a road link.
    out->matchClass = static_cast<int>((o.status >> 24) & 7);
    out->runMode = e->matched->navMode;
    out->speed = o.speed;
    out->x = o.x;
    out->y = o.y;
    out->heading = o.heading;
    out->cellId = static_cast<uint32_t>(o.cellId);
    out->linkIndex = o.linkId;
  }
  out->gpsUsable = tmq_hc_loc_HasGpsFix(0) != 0;
  if (const TmqGpsFix* f = tmq_hc_loc_GetLastGpsFix(0)) out->utcHhmmss = f->utcTime;
  // The distance driven is set only when both calls succeed, else it stays 0. With a total of
  // 12000 and 9500 left it is 2500.
  int32_t total = 0, left = 0, time = 0;
  if (tmq_gd_GetRouteDistTime(&total, &time) == 0 && tmq_gd_GetDestDistTime(&left, &time) == 0)
    out->travelled = total - left;
}

void default_route_links(std::vector<TmqTrafficRouteLink>* out) {
  out->clear();
  // The provider's callback may come from another thread: the route is read
  // under the guidance-state lock that route changes take.
  TmqCore* core = tmq_hc_GetCore();
  TmqLock lock = core != nullptr && core->state != nullptr ? core->state->guidanceLock : nullptr;
  // Decided once, so that the enter and leave calls stay paired whatever the route read in between
  // yields.
  const bool locked = lock != nullptr && core->portApi.enterLock != nullptr && core->portApi.leaveLock != nullptr;
  if (locked) core->portApi.enterLock(lock);
  TmqGuideEngine* e = tmq_gd_ModuleEngine();
  if (e != nullptr && tmq_gd_HasRoute(e)) tmq_traffic_RouteLinksOf(*e->route, out);
  if (locked) core->portApi.leaveLock(lock);
}

}  // namespace

void tmq_traffic_RouteLinksOf(const TmqRouteStore& r, std::vector<TmqTrafficRouteLink>* out) {
  out->clear();
  // The smaller of the stored count and the real number of segments bounds the loop, so the
  // header's count cannot lead past the vector.
  const int32_t segments = std::min<int32_t>(r.head.segmentCount, static_cast<int32_t>(r.segments.size()));
  for (int32_t i = 0; i < segments; ++i) {
    const TmqRouteSegment& seg = r.segments[static_cast<size_t>(i)];
    const int32_t n = tmq_rp_SegLinkCount(seg);
    for (int32_t k = 0; k < n; ++k) {
      // Added in 64 bits, so a large first link plus k cannot overflow before the range check.
      const int64_t at = static_cast<int64_t>(seg.firstLink) + k;
      // Ends this segment only; the links of the following segments are still added.
      if (at < 0 || at >= static_cast<int64_t>(r.links.size())) break;
      const TmqRouteLink& l = r.links[static_cast<size_t>(at)];
      out->push_back({l.cellId, l.linkIndex, tmq_rp_LinkLength(l)});
    }
  }
}

namespace {

int default_can_play(int kind) { return tmq_hc_voice_CanPlay(kind, 1); }

// Without a converter in the hooks the result is 0 characters and the destination is left
// untouched.
int default_gbk(const char* source, char16_t* destination, int capacity) {
  TmqModuleHooks* h = tmq_hc_Hooks();
  return h->gbkToUtf16 != nullptr ? h->gbkToUtf16(source, destination, capacity) : 0;
}

// Filled by position: the order must stay that of the members of TmqTrafficSeams.
const TmqTrafficSeams kDefaultSeams = {default_fix,          default_route_links,        default_can_play,
                                       tmq_hc_voice_Enqueue, tmq_hc_voice_GetPhraseText, default_gbk,
                                       tmq_hc_voice_EnqueueOwned};
TmqTrafficSeams g_seams = kDefaultSeams;

void default_settings(TmqGuideTrafficSettings* t) {
  *t = TmqGuideTrafficSettings{};
  // Read back by hand_over_settings this gives level offset 1 (bits 1-6), highest level 19 (bits
  // 7-12), class-table mode 0 and no hidden conditions.
  t->word = (1u << 1) | (19u << 7) | (1u << 13) | (4u << 28);
  // The values must descend for the band search in traffic_map.h. A scale of 10000 is not above
  // the first three but is above 4777, which makes it band 3, with size 10 in the row below.
  const int32_t thresholds[kTrafficThresholds] = {1222992, 203832, 19109, 4777, 0, 0, 0, 0};
  const int16_t sizes[kTrafficThresholds] = {8, 8, 8, 10, 10, 0, 0, 0};
  const uint32_t levels[4] = {0x8464, 0x8464, 0x8423, 0x8423};
  std::memcpy(t->thresholds, thresholds, sizeof thresholds);
  std::memcpy(t->sizes, sizes, sizeof sizes);
  std::memcpy(t->levelWords, levels, sizeof levels);
  t->nearSearch = 5000;
  t->farSearch = 20000;
  t->nearRadius = 2500;
  t->farRadius = 10000;
  t->eventCount = 5;
}

// Per fix: the level ahead, then the announcements, by the distance driven.
void per_fix() {
  TmqTrafficFix fix;
  g_seams.fix(&fix);
  // Without a route the provider's road events are told instead.
  if (!fix.routePresent) {
    tmq_hc_gd_FollowTraffic(0, 0, 0);
    return;
  }
  // Route following holds the route here even where the planner's own update
  // came before guidance had it: a route not yet taken up is taken up now.
  if (!(g_state->flags & kTfRoutePresent)) tmq_hc_gd_TrafficUpdate(1);
  // Without a route total neither the level nor the announcements are worked out for this fix.
  int32_t total = 0, time = 0;
  if (tmq_gd_GetRouteDistTime(&total, &time) != 0) return;
  tmq_hc_gd_MaxTrafficLevelAhead(fix.travelled);
  tmq_hc_gd_FollowTraffic(fix.travelled, total, 0);
}

// The voice module's repeat of the last traffic announcement.
int repeat_for_voice(TmqPhraseItem* items, int16_t* countInOut) {
  if (items == nullptr || countInOut == nullptr) return -1;
  // Room for a single code, which is why exactly one item is converted and reported below.
  TmqPhraseCode code[1];
  // The caller's 16-bit count is copied into an int for the call; on failure the caller's items
  // and count stay unchanged.
  int count = *countInOut;
  const int r = tmq_hc_gd_RepeatTrafficPrompt(code, &count);
  if (r != 0) return r;
  tmq_hc_voice_CodesToItems(code, items, 1);
  *countInOut = 1;
  return 0;
}

void timer_proc(TmqWnd, uint32_t, uintptr_t, uint32_t) { tmq_hc_gd_OnTimer(); }

// The location update's first accepted fix brings traffic along the route up
// to date: a route planned before the vehicle was placed is taken up then.
void first_fix_update(void*) { tmq_hc_gd_TrafficUpdate(1); }

void install_fix_update(bool on) {
  // The whole hook set is read, changed in one place and written back, so the other hooks in it
  // survive.
  TmqLocUpdateHooks h = tmq_hc_loc_GetUpdateHooks();
  // On removal a hook that someone else has put in since is left alone.
  if (!on && h.traffic_update != first_fix_update) return;
  h.traffic_update = on ? first_fix_update : nullptr;
  tmq_hc_loc_SetUpdateHooks(&h);
}

// The caller must hold the state's lock. It is not taken here because std::mutex cannot be locked
// twice by one thread.
void stop_timer_locked(TmqTrafficState* s) {
  TmqCore* core = tmq_hc_GetCore();
  if (s->timer != 0 && core != nullptr && core->portApi.killTimer != nullptr)
    core->portApi.killTimer(core->mainWindow, 0, kTrafficTimerId);
  // Cleared even when there is no core to stop the timer with, so that 0 means no timer is known.
  s->timer = 0;
}

// Takes the lock itself, so it must be called with the lock free. The old timer is stopped first,
// and without a timer function in the core the handle stays 0.
void start_timer(TmqTrafficState* s, uint32_t ms) {
  std::lock_guard<std::mutex> hold(s->lock);
  stop_timer_locked(s);
  TmqCore* core = tmq_hc_GetCore();
  if (core != nullptr && core->portApi.setTimer != nullptr)
    s->timer = core->portApi.setTimer(core->mainWindow, kTrafficTimerId, ms, timer_proc);
}

bool route_present() {
  TmqTrafficFix fix;
  g_seams.fix(&fix);
  return fix.routePresent;
}

}  // namespace

// The table is copied, so the caller's struct may go out of scope afterwards.
void tmq_hc_gd_SetTrafficSeams(const TmqTrafficSeams* seams) { g_seams = seams != nullptr ? *seams : kDefaultSeams; }
const TmqTrafficSeams& tmq_hc_gd_TrafficSeams() { return g_seams; }

TmqTrafficState* tmq_hc_gd_GetState() { return g_state.get(); }

// With a core only its option object counts, even when that is null; the pointer set by
// SetProvider is then ignored.
TmqTrafficProvider* tmq_hc_gd_Provider() {
  TmqCore* core = tmq_hc_GetCore();
  return core != nullptr ? static_cast<TmqTrafficProvider*>(core->optionObject) : g_provider;
}
void tmq_hc_gd_SetProvider(TmqTrafficProvider* provider) { g_provider = provider; }

namespace {

// The settings word's renderer values go to the renderer's traffic settings:
// value A the level offset, B the highest tile level, flag C the class-table
// mode, D the hidden conditions.
void hand_over_settings(const TmqGuideTrafficSettings& in) {
  TmqTrafficSettings* r = tmq_tile_TrafficLayerSettings();
  if (r == nullptr) return;
  // Bits used here: 1-6 offset, 7-12 level, 16 mode, 17-25 conditions. The other bits of the word
  // do not reach the renderer.
  const uint32_t w = in.word;
  tmq_tile_SetTrafficSetting(r, kTrafficSetLevelOffset, static_cast<int32_t>((w >> 1) & 0x3F));
  tmq_tile_SetTrafficSetting(r, kTrafficSetMaxLevel, static_cast<int32_t>((w >> 7) & 0x3F));
  tmq_tile_SetTrafficSetting(r, kTrafficSetNoClassTable, static_cast<int32_t>((w >> 16) & 1));
  tmq_tile_SetTrafficSetting(r, kTrafficSetHidden, static_cast<int32_t>((w >> 17) & 0x1FF));
}

// The state word's drawing switches and planner bit, where they changed (all
// of them when the word was never set). A layer switched on or off is redrawn
// at once, the route line with it: it shows the traffic along the route only
// while the layer is shown.
void hand_over_state(uint32_t old, uint32_t now, bool first) {
  if (first || ((old ^ now) & (kTsDrawOff | kTsDrawOn)) != 0) {
    // The off bit wins: a word with both bits set (3) hides the layer.
    const bool shown = (now & kTsDrawOn) != 0 && (now & kTsDrawOff) == 0;
    // Must be read before the layer is switched, else the comparison below would find no change
    // and the redraw would be left out.
    const bool was = tmq_tile_TrafficLayerShown();
    tmq_tile_ShowTrafficLayer(shown);
    if (shown != was) tmq_hc_map_RequestRedrawAll(1, 0);
  }
  if (first || ((old ^ now) & kTsPlanner) != 0) tmq_hc_rp_SetTrafficRouting((now & kTsPlanner) != 0);
}

// A scripted run's journal: the module started, with what the map's traffic
// layer took of its settings.
void journal_start_up(const TmqTrafficState& s) {
  if (!plat::journal_active()) return;
  const TmqTrafficSettings* r = tmq_tile_TrafficLayerSettings();
  std::string fields = "\"state_word\":" + std::to_string(s.stateWord) +
                       ",\"layer_shown\":" + (tmq_tile_TrafficLayerShown() ? "true" : "false");
  if (r != nullptr)
    fields += ",\"level_offset\":" + std::to_string(r->levelOffset) + ",\"max_level\":" + std::to_string(r->MaxLevel());
  plat::journal_event("traffic_module", fields);
}

}  // namespace

int tmq_hc_gd_Init() {
  // make_unique value-initialises the struct, so flags, counters, marks and the timer start at
  // zero. A second Init keeps the existing state but sets styles and settings back to the
  // defaults.
  if (!g_state) g_state = std::make_unique<TmqTrafficState>();
  TmqTrafficState* s = g_state.get();
  // None of the steps a scale can give (0, 100, 200, 500, 1000) equals -1, so the first scale
  // change counts as a change.
  s->scaleStep = -1;
  // Each row is {level, style id} and the rows are not sorted by level: row 0 is level 4. Look a
  // level up by its first number, not by the row index.
  const uint16_t styles[6][2] = {{4, 10013}, {1, 10012}, {2, 10014}, {3, 10011}, {0, 10015}, {5, 10014}};
  std::memcpy(s->levelStyles, styles, sizeof styles);
  s->flags |= kTfStarted;
  default_settings(&s->settings);
  s->flags |= kTfSettingsDefaulted;
  hand_over_settings(s->settings);
  // A state word already set by the host survives a repeated Init.
  if (!(s->flags & kTfStateWordSet)) {
    const uint32_t old = s->stateWord;
    // From zero this makes 0x18000002. Both intervals stay 0, so no route data are requested until
    // the host sets a word. The state-word flag stays clear, so that the host's first word is
    // handed over in full.
    s->stateWord = (s->stateWord & ~kTsPlanner) | kTsDrawOn | kTsDrawOnRoute | kTsDrawOffRoute;
    hand_over_state(old, s->stateWord, true);
  }
  journal_start_up(*s);
  tmq_gd_SetTrafficStep(per_fix);
  install_fix_update(true);
  tmq_voice_Neighbours()->repeatTrafficPrompt = repeat_for_voice;
  // Until the host registers a provider of its own, the traffic link's serves.
  if (tmq_hc_GetCore() != nullptr && tmq_hc_gd_Provider() == nullptr)
    tmq_hc_SetOption(8, reinterpret_cast<intptr_t>(tmq_traffic_LinkProvider()));
  return 0;
}

void tmq_hc_gd_Shutdown() {
  if (!g_state) return;
  {
    // The block ends before the state is dropped: the mutex lives in the state and must be
    // released while it still exists.
    std::lock_guard<std::mutex> hold(g_state->lock);
    stop_timer_locked(g_state.get());
  }
  g_provider = nullptr;
  // Removed before the state goes, because per_fix uses the state without testing it.
  tmq_gd_SetTrafficStep(nullptr);
  install_fix_update(false);
  if (tmq_voice_Neighbours()->repeatTrafficPrompt == repeat_for_voice)
    tmq_voice_Neighbours()->repeatTrafficPrompt = nullptr;
  g_state.reset();
}

int tmq_hc_gd_GetTrafficSettings(TmqGuideTrafficSettings* out) {
  TmqTrafficState* s = g_state.get();
  if (s == nullptr) return kTrafficNoModuleState;
  if (out == nullptr) return kTrafficBadArgument;
  if (!(s->flags & kTfSettingsDefaulted)) {
    default_settings(&s->settings);
    s->flags |= kTfSettingsDefaulted;
  }
  *out = s->settings;
  return 0;
}

int tmq_hc_gd_SetTrafficSettings(const TmqGuideTrafficSettings* in) {
  TmqTrafficState* s = g_state.get();
  if (s == nullptr) return kTrafficNoModuleState;
  if (in == nullptr) return kTrafficBadArgument;
  s->settings = *in;
  // Before the module has started the settings are only stored.
  if (s->flags & kTfStarted) hand_over_settings(s->settings);
  s->flags |= kTfSettingsDefaulted;
  return 0;
}

int tmq_hc_gd_GetStateWord(uint32_t* out) {
  TmqTrafficState* s = g_state.get();
  if (s == nullptr) return kTrafficNoModuleState;
  if (out == nullptr) return kTrafficBadArgument;
  *out = s->stateWord;
  return 0;
}

int tmq_hc_gd_SetStateWord(const uint32_t* in) {
  TmqTrafficState* s = g_state.get();
  if (s == nullptr) return kTrafficNoModuleState;
  if (in == nullptr) return kTrafficBadArgument;
  const uint32_t old = s->stateWord;
  // Read before the flag is set two lines below; otherwise the first word would be compared with
  // the old one and unchanged bits would not be handed over.
  const bool first = (s->flags & kTfStateWordSet) == 0;
  s->stateWord = *in;
  s->flags |= kTfStateWordSet;
  hand_over_state(old, *in, first);
  // Only the route refresh interval, bits 3-14, matters here; 60 s is stored as 480. A change
  // restarts the cycle, and a change to 0 stops the timer without a new request.
  const uint32_t refresh = kTsIntervalMask << kTsRefreshShift;
  if ((old & refresh) != (*in & refresh)) tmq_hc_gd_TrafficUpdate(1);
  return 0;
}

// The reasons for having no code are negative, so they cannot be mistaken for a traffic code.
int tmq_hc_gd_GetTrafficCode() {
  TmqTrafficState* s = g_state.get();
  if (s == nullptr) return -2;
  if (tmq_traffic_RefreshInterval(s) == 0) return -3;
  if (!route_present()) return -17;
  TmqTrafficProvider* p = tmq_hc_gd_Provider();
  if (p == nullptr) return -4;
  // Begin and end bracket the merge's reading of data set 1. The result is tested only after end,
  // so every path that began also ends.
  p->ops->begin(p, 1);
  const int r = tmq_hc_gd_MergeRouteTraffic(s);
  p->ops->end(p, 1);
  // No new data is answered with 0, not with the code still held in the flags.
  if (r == kTrafficNoNewData) return 0;
  const int code = tmq_traffic_Code(s);
  return code == kTrafficCodeNoData ? -1 : code;
}

int tmq_hc_gd_SetTrafficPending(int on) {
  TmqTrafficState* s = g_state.get();
  if (s == nullptr) return kTrafficNoHmiState;
  if (tmq_traffic_RefreshInterval(s) == 0) return kTrafficRouteTrafficOff;
  if (!route_present()) return kTrafficNoRoute;
  // Reached only with a refresh interval and a route; a refused call leaves the bit as it was.
  s->flags = on ? (s->flags | kTfCodePending) : (s->flags & ~kTfCodePending);
  return 0;
}

int tmq_hc_gd_RequestTraffic(TmqTrafficState* s, int immediate) {
  s->flags &= ~(kTfRefreshRequested | kTfNothingLeft);
  // The code is saved before it is cleared below. With code 2 an immediate request saves 2 and
  // clears the flags; 300 ms later the timer's request finds the valid bit and does not overwrite
  // the 2 with 0.
  if (!(s->counters & kCountersCodeValid))
    s->counters = (s->counters & ~kCountersCodeMask) |
                  (static_cast<uint32_t>(tmq_traffic_Code(s)) << kCountersCodeShift) | kCountersCodeValid;
  // The real request ends the protection, so that the next request saves the code anew.
  if (!immediate) s->counters &= ~kCountersCodeValid;
  s->counters |= kCountersBehindMask;
  // Clearing bits 23-31 sets the entry count to 0, which voids the route-traffic table without
  // wiping it. The mark count in bits 14-22 stays, so marks outlive a refresh.
  s->flags &= ~(kTfCodeMask | kTfMerged | (0x1FFu << 23));
  {
    // The data bit is also set from the provider's thread, hence the lock. It is cleared before
    // the request goes out, so an answer that arrives during the call is not lost.
    std::lock_guard<std::mutex> hold(s->lock);
    s->flags &= ~kTfDataArrived;
  }
  if (immediate) {
    start_timer(s, kImmediateMs);
    return 0;
  }
  // The interval plus five seconds: 60 s gives 65000 ms. The timer starts before the provider is
  // asked, so a request that fails is repeated at the next tick.
  start_timer(s, tmq_traffic_RefreshInterval(s) * 1000 + 5000);
  TmqTrafficProvider* p = tmq_hc_gd_Provider();
  return p != nullptr ? p->ops->request(p, 1, 0, 1, 0) : kTrafficNoProvider;
}

int tmq_hc_gd_TrafficUpdate(int requestNow) {
  TmqTrafficState* s = g_state.get();
  if (s == nullptr || tmq_hc_gd_Provider() == nullptr) return kTrafficNoProvider;
  const bool route = route_present();
  // True only when a route came or went, so a periodic refresh keeps the marks and the
  // announcement text.
  if (route != ((s->flags & kTfRoutePresent) != 0)) {
    std::memset(s->marks, 0, sizeof s->marks);
    std::memset(s->routeTraffic, 0, sizeof s->routeTraffic);
    s->announcementTail[0] = u'\0';
    // The code must be saved first, as the flags line below clears its bits 4-7.
    s->counters = (s->counters & ~kCountersCodeMask) |
                  (static_cast<uint32_t>(tmq_traffic_Code(s)) << kCountersCodeShift) | kCountersCodeValid |
                  kCountersBehindMask;
    // Both counts go to 0 here, in step with the tables wiped above; the pending bit goes as well.
    s->flags &= kFlagsKeptOnRouteChange;
  }
  {
    // Released before RequestTraffic is called, which takes the same lock.
    std::lock_guard<std::mutex> hold(s->lock);
    s->flags = route ? (s->flags | kTfRoutePresent) : (s->flags & ~kTfRoutePresent);
    stop_timer_locked(s);
  }
  if (route && tmq_traffic_RefreshInterval(s) != 0) return tmq_hc_gd_RequestTraffic(s, requestNow);
  return 0;
}

void tmq_hc_gd_OnTimer() {
  TmqTrafficState* s = g_state.get();
  if (s == nullptr) return;
  {
    // Each timer serves for one tick, and TrafficUpdate starts the next. It has to be stopped here
    // because TrafficUpdate returns early without a provider, and the old timer would go on
    // firing.
    std::lock_guard<std::mutex> hold(s->lock);
    stop_timer_locked(s);
  }
  tmq_hc_gd_TrafficUpdate(0);
}

namespace {

int register_provider(TmqTrafficProvider* p) {
  intptr_t record[kTrafficRegistrationWords] = {};
  if (p->ops->getRegistration(p, record, tmq_hc_GetCore()) != 0) return -1;
  // A callback already in the last word is kept. Otherwise only that word is filled in and the
  // whole record handed back, with the provider's other words unchanged.
  if (record[kTrafficRegistrationWords - 1] == 0) {
    record[kTrafficRegistrationWords - 1] = reinterpret_cast<intptr_t>(&tmq_hc_gd_OnProviderData);
    return p->ops->setRegistration(p, record, tmq_hc_GetCore());
  }
  return 0;
}

}  // namespace

int tmq_hc_gd_RegisterProvider() {
  TmqTrafficProvider* p = tmq_hc_gd_Provider();
  if (p == nullptr || p->ops == nullptr) return kTrafficNoProvider;
  const int r = register_provider(p);
  // A scripted run's journal: the registration and the provider's answer
  // about the route data (its status, or the failure of asking).
  if (plat::journal_active()) {
    int32_t status = 0;
    const int asked = p->ops->status(p, 1, &status);
    plat::journal_event("traffic_provider", "\"registered\":" + std::to_string(r) + ",\"status\":" +
                                                std::to_string(asked == 0 ? status : asked));
  }
  return r;
}

int tmq_hc_gd_OnProviderData(uint8_t* segments, int32_t count, const int32_t* links, int32_t linkCount) {
  TmqTrafficState* s = g_state.get();
  if (s == nullptr || tmq_hc_gd_Provider() == nullptr) return kTrafficNoProvider;
  // A local copy of the route, so locating the segments does not hold the guidance lock that the
  // default reader takes and releases.
  std::vector<TmqTrafficRouteLink> route;
  g_seams.routeLinks(&route);
  const int r =
      tmq_traffic_LocateSegments(segments, count, links, linkCount, route.data(), static_cast<int32_t>(route.size()));
  // When locating fails the data bit stays clear, so the delivery is not announced as new data.
  if (r != 0) return r;
  std::lock_guard<std::mutex> hold(s->lock);
  s->flags |= kTfDataArrived;
  return 0;
}

void tmq_hc_traffic_InstallApi(TmqHcTrafficApi* t, int flag) {
  if (t == nullptr || flag != 1) return;
  // Slot 5 and the renderer's unit walk (12) answer -1; slots 8-10 stay null.
  tmq_hc_FillFailing<-1>(t);
  // These overrides must follow the filling above, which would otherwise replace them.
  t->slot[8] = t->slot[9] = t->slot[10] = nullptr;
  // The cast drops the signature, so the host has to call each slot with exactly the parameters of
  // the function stored there.
  t->slot[0] = reinterpret_cast<TmqProc>(&tmq_hc_gd_GetTrafficSettings);
  t->slot[1] = reinterpret_cast<TmqProc>(&tmq_hc_gd_SetTrafficSettings);
  t->slot[2] = reinterpret_cast<TmqProc>(&tmq_hc_gd_GetStateWord);
  t->slot[3] = reinterpret_cast<TmqProc>(&tmq_hc_gd_SetStateWord);
  t->slot[4] = reinterpret_cast<TmqProc>(&tmq_hc_gd_HitTestMapItems);
  t->slot[6] = reinterpret_cast<TmqProc>(&tmq_hc_gd_GetTrafficCode);
  t->slot[7] = reinterpret_cast<TmqProc>(&tmq_hc_gd_SetTrafficPending);
  t->slot[11] = reinterpret_cast<TmqProc>(&tmq_hc_gd_SetDrawHooks);
}

void tmq_traffic_FillCoreHooks(TmqModuleHooks* h) {
  // The lambdas capture nothing, so they convert to plain function pointers. The context is
  // ignored because the state is a single one for the process.
  h->eventsStart = [](TmqContext*) { return tmq_hc_gd_Init(); };
  h->eventsStop = [](TmqContext*) { tmq_hc_gd_Shutdown(); };
  h->eventsPresent = [] { return g_state ? 1 : 0; };
  // Asks with the short delay, so a burst of notices costs one provider request.
  h->eventsTrafficUpdate = [] { tmq_hc_gd_TrafficUpdate(1); };
  h->eventsOptionNotice = [](void*) { tmq_hc_gd_RegisterProvider(); };
  // The area of the map features belongs to the traffic drawing on the map.
  h->eventsSetArea = [](const int32_t*) {};
  h->eventsScaleStep = [](int32_t scale) { tmq_hc_gd_ScaleStep(scale); };
}
