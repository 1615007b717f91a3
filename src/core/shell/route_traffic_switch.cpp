// The host's switches of the traffic module: at start-up the module's state
// word gets the route refresh interval, so that traffic along the route is
// asked for and merged while a route is followed, and the road report
// interval, so that without a route the vehicle's road is reported and the
// road events around it are told; the module's other bits (drawing switches,
// planner hand-over) stay as the module set them. A scripted run switches the
// map's traffic layer through the drawing switches and repaints the screen.
#include "core/api_tables.h"
#include "core/shell/shell.h"
#include "core/startup/host_app.h"
#include "platform/message.h"
#include "platform/script.h"

namespace {

// Slots of the traffic module's table.
constexpr int kTrafficSlotGetStateWord = 2;
constexpr int kTrafficSlotSetStateWord = 3;
constexpr int kRefreshShift = 3;  // bits 3-14: the route refresh interval in seconds
constexpr int kReportShift = 15;  // bits 15-26: the road report interval in seconds
constexpr uint32_t kIntervalMask = 0xFFF;
constexpr uint32_t kDrawOff = 1u << 0;  // the drawing switches: the layer is shown with bit 1 alone
constexpr uint32_t kDrawOn = 1u << 1;
constexpr uint32_t kRedrawMessage = 3;  // the main window's repaint, wParam 1 the whole screen

// The module's state word changed by `change`: 0, the module's status, or -1
// when the module's table lacks the operations.
template <typename Change>
int ChangeStateWord(Change change) {
  auto* traffic = tmq_hc_Module<TmqHcTrafficApi>(TMQ_ID_TRAFFIC);
  using WordFn = int (*)(uint32_t*);
  using SetWordFn = int (*)(const uint32_t*);
  auto get = traffic ? reinterpret_cast<WordFn>(traffic->slot[kTrafficSlotGetStateWord]) : nullptr;
  auto set = traffic ? reinterpret_cast<SetWordFn>(traffic->slot[kTrafficSlotSetStateWord]) : nullptr;
  if (get == nullptr || set == nullptr) return -1;
  uint32_t word = 0;
  // Without the module (its operations answer that its state is missing) nothing is set.
  if (const int r = get(&word); r != 0) return r;
  word = change(word);
  return set(&word);
}

bool set_traffic_layer(bool shown) {
  if (ChangeStateWord([shown](uint32_t word) {
        return (word & ~(kDrawOff | kDrawOn)) | (shown ? kDrawOn : kDrawOff);
      }) != 0)
    return false;
  TmqHostApp* h = tmq_sys_HostApp();
  const auto window = static_cast<plat::HWND>(tmq_sys_GetMainWindow());
  if (h != nullptr && window != nullptr) plat::PostMessage(window, h->messageBase + kRedrawMessage, 1, 0);
  return true;
}

}  // namespace

int tmq_hmi_StartRouteTraffic() {
  plat::ScriptProbes probes;
  probes.set_traffic_layer = set_traffic_layer;
  plat::script_set_probes(probes);
  return ChangeStateWord([](uint32_t word) {
    word = (word & ~(kIntervalMask << kRefreshShift)) | ((kRouteTrafficRefreshSeconds & kIntervalMask) << kRefreshShift);
    return (word & ~(kIntervalMask << kReportShift)) | ((kRoadReportSeconds & kIntervalMask) << kReportShift);
  });
}
