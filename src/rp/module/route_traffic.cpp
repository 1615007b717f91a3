// The module's traffic overlay on the module state and the platform timers.
#include "rp/module/route_traffic.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "core/core_block.h"
#include "platform/config.h"
#include "rp/search/costs.h"
#include "rp/search/routing_cell.h"
#include "tile/traffic.h"

namespace {

constexpr uint32_t kCreateOnline = 0x4000000;
constexpr uint32_t kCreateTraffic = 0x4000;
// The refresh interval in seconds: `options` bits 14-25.
constexpr uint32_t kRefreshShift = 14;
// Twelve bits, so the interval ranges from 0 to 4095 seconds.
constexpr uint32_t kRefreshMask = 0xFFF;

// The overlay's timers run on the core's main window.
void arm_timer(void*, uint32_t id, uint32_t ms) { tmq_hc_SetRenderTimer(id, ms, tmq_hc_rp_TrafficTimerProc); }
void kill_timer(void*, uint32_t id) { tmq_hc_KillRenderTimer(0, id); }

// Atomic, so the switch can be set on one thread and read on another without a lock.
std::atomic<bool> g_trafficRouting{false};

}  // namespace

// Reads the options and creation flags, so both must be set in the state beforehand. The timers
// and the planner's provider are bound even when the reply buffers are not set up.
void tmq_hc_rp_AttachTraffic(TmqHcRpState* s) {
  if (s == nullptr) return;
  TmqTrafficOverlay& o = s->traffic;
  o.refreshSeconds = static_cast<int32_t>((s->options >> kRefreshShift) & kRefreshMask);
  if ((s->createFlags & (kCreateOnline | kCreateTraffic)) == (kCreateOnline | kCreateTraffic))
    tmq_hc_rp_InitTrafficOverlay(&o);
  o.timers = TmqTrafficTimers{arm_timer, kill_timer, nullptr};
  // The planner asks the traffic provider for the words of each cell it registers.
  s->planner.search.traffic = TmqRpTrafficProvider{tmq_hc_rp_FetchTrafficWords, nullptr, true};
}

int32_t tmq_hc_rp_SetRefreshInterval(TmqHcRpState* s, intptr_t seconds) {
  if (s == nullptr) return kRpmNoHmiState;
  // Negative values become 0 and larger ones keep their low 12 bits, so the value can't spill into
  // neighbouring option bits: 4096 gives 0.
  const uint32_t value = static_cast<uint32_t>(seconds < 0 ? 0 : seconds) & kRefreshMask;
  s->options = (s->options & ~(kRefreshMask << kRefreshShift)) | (value << kRefreshShift);
  std::lock_guard<std::mutex> l(s->traffic.lock);
  s->traffic.refreshSeconds = static_cast<int32_t>(value);
  return 0;
}

void tmq_hc_rp_DetachTraffic(TmqHcRpState* s) {
  if (s == nullptr) return;
  TmqTrafficOverlay& o = s->traffic;
  // No kill function means no timers are bound, as after an earlier detach, so a second call skips
  // this step.
  if (o.timers.kill != nullptr) {
    o.timers.kill(o.timers.context, kTrafficSendTimer);
    o.timers.kill(o.timers.context, kTrafficRefreshTimer);
  }
  o.sendArmed = false;
  tmq_hc_rp_CancelTrafficQuery(&o);
  // Cleared last, because the kills above go through these pointers.
  o.timers = TmqTrafficTimers{};
}

// The timers stay bound and running, unlike in DetachTraffic, so the overlay can serve the next
// route.
void tmq_hc_rp_StopRouteTraffic(TmqHcRpState* s) {
  if (s == nullptr) return;
  tmq_hc_rp_CancelTrafficQuery(&s->traffic);
  if (s->traffic.styles != nullptr) s->traffic.styles(nullptr, 0);
}

int32_t tmq_hc_rp_TrafficRouteNumber(const TmqHcRpState* s) {
  // A selected scheme has an index from 0 up; -1 means none is selected, and only then does the
  // label's route number count.
  if (s == nullptr || s->selectedRoute != -1) return 0;
  return s->label.routeNumber;
}

void tmq_hc_rp_TrafficTimerProc(TmqWnd, uint32_t, uintptr_t id, uint32_t) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return;
  // Read afresh on each tick, so a route change between arming and firing is seen.
  const int32_t number = tmq_hc_rp_TrafficRouteNumber(s);
  if (id == kTrafficSendTimer) {
    // Gathered for the send step only. It stays empty when no shape source is installed.
    std::vector<TmqTrafficRoadEntry> shape;
    if (s->trafficShape != nullptr) s->trafficShape(&shape);
    tmq_hc_rp_OnTrafficSendTimer(&s->traffic, kTrafficSendTimer, shape, number);
  } else if (id == kTrafficRefreshTimer) {
    tmq_hc_rp_OnTrafficRefreshTimer(&s->traffic, kTrafficRefreshTimer, number);
  }
}

void tmq_hc_rp_SetTrafficRouting(bool on) { g_trafficRouting.store(on); }

bool tmq_hc_rp_TrafficRouting() {
  // The setting is consulted on each call while the switch is off, so switching off does not
  // override a setting of 1.
  return g_trafficRouting.load() || plat::config_value("config.traffic_route") == "1";
}

// Sets the outputs to "none" first, so each early return reports no traffic. The words live in a
// buffer of the calling thread and last until its next call here.
void tmq_hc_rp_FetchTrafficWords(void*, int32_t cellId, const uint32_t** words, int32_t* count, int32_t* success) {
  *words = nullptr;
  *count = 0;
  *success = 0;
  TmqTrafficLinkLevels levels;
  // Asked before the cell is loaded, so a cell without levels costs no load.
  if (tmq_traffic_CellLevels(cellId, &levels) != 0 || levels.empty()) return;
  TmqRpCell cell;
  if (tmq_rp_LoadRoutingCell(cellId, 0, &cell) != 0) return;
  const int32_t links = cell.rc.link_count;
  // The planner copies the words during the call.
  thread_local std::vector<uint32_t> out;
  // Link numbers start at 1 and index the words directly, so 3 links need 4 words. Links the
  // provider does not mention keep 0.
  out.assign(static_cast<size_t>(links > 0 ? links : 0) + 1, 0);
  for (const auto& [link, level] : levels) {
    TmqRpLink l;
    // The provider's link numbers may not fit this cell. The range check keeps the write below
    // inside the buffer.
    if (link < 1 || link > links || !tmq_rp_CellLink(cell, link, &l)) continue;
    const int32_t cls = tmq_rp_LinkClass(l);
    out[static_cast<size_t>(link)] = tmq_traffic_LevelWord(level, cls, tmq_rp_ClassSpeed(cls));
  }
  // Released only after the loop, which still reads links from the cell. The words are the
  // buffer's own and outlast it.
  tmq_rp_ReleaseRoutingCell(&cell);
  *words = out.data();
  *count = static_cast<int32_t>(out.size());
  *success = 1;
}
