// The module's traffic overlay on the module state and the platform timers.
#include "rp/module/route_traffic.h"

#include <mutex>
#include <vector>

#include "core/core_block.h"

namespace {

constexpr uint32_t kCreateOnline = 0x4000000;
constexpr uint32_t kCreateTraffic = 0x4000;
// The refresh interval in seconds: `options` bits 14-25.
constexpr uint32_t kRefreshShift = 14;
constexpr uint32_t kRefreshMask = 0xFFF;

// The overlay's timers run on the core's main window.
void arm_timer(void*, uint32_t id, uint32_t ms) { tmq_hc_SetRenderTimer(id, ms, tmq_hc_rp_TrafficTimerProc); }
void kill_timer(void*, uint32_t id) { tmq_hc_KillRenderTimer(0, id); }

}  // namespace

void tmq_hc_rp_AttachTraffic(TmqHcRpState* s) {
  if (s == nullptr) return;
  TmqTrafficOverlay& o = s->traffic;
  o.refreshSeconds = static_cast<int32_t>((s->options >> kRefreshShift) & kRefreshMask);
  if ((s->createFlags & (kCreateOnline | kCreateTraffic)) == (kCreateOnline | kCreateTraffic))
    tmq_hc_rp_InitTrafficOverlay(&o);
  o.timers = TmqTrafficTimers{arm_timer, kill_timer, nullptr};
}

int32_t tmq_hc_rp_SetRefreshInterval(TmqHcRpState* s, intptr_t seconds) {
  if (s == nullptr) return kRpmNoHmiState;
  const uint32_t value = static_cast<uint32_t>(seconds < 0 ? 0 : seconds) & kRefreshMask;
  s->options = (s->options & ~(kRefreshMask << kRefreshShift)) | (value << kRefreshShift);
  std::lock_guard<std::mutex> l(s->traffic.lock);
  s->traffic.refreshSeconds = static_cast<int32_t>(value);
  return 0;
}

void tmq_hc_rp_DetachTraffic(TmqHcRpState* s) {
  if (s == nullptr) return;
  TmqTrafficOverlay& o = s->traffic;
  if (o.timers.kill != nullptr) {
    o.timers.kill(o.timers.context, kTrafficSendTimer);
    o.timers.kill(o.timers.context, kTrafficRefreshTimer);
  }
  o.sendArmed = false;
  tmq_hc_rp_CancelTrafficQuery(&o);
  o.timers = TmqTrafficTimers{};
}

void tmq_hc_rp_StopRouteTraffic(TmqHcRpState* s) {
  if (s == nullptr) return;
  tmq_hc_rp_CancelTrafficQuery(&s->traffic);
  if (s->traffic.styles != nullptr) s->traffic.styles(nullptr, 0);
}

int32_t tmq_hc_rp_TrafficRouteNumber(const TmqHcRpState* s) {
  if (s == nullptr || s->selectedRoute != -1) return 0;
  return s->label.routeNumber;
}

void tmq_hc_rp_TrafficTimerProc(TmqWnd, uint32_t, uintptr_t id, uint32_t) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return;
  const int32_t number = tmq_hc_rp_TrafficRouteNumber(s);
  if (id == kTrafficSendTimer) {
    std::vector<TmqTrafficRoadEntry> shape;
    if (s->trafficShape != nullptr) s->trafficShape(&shape);
    tmq_hc_rp_OnTrafficSendTimer(&s->traffic, kTrafficSendTimer, shape, number);
  } else if (id == kTrafficRefreshTimer) {
    tmq_hc_rp_OnTrafficRefreshTimer(&s->traffic, kTrafficRefreshTimer, number);
  }
}
