#include "hmi/pages/map_pages/map_keys.h"

#include "core/shell.h"
#include "hmi/services/map_page_joins.h"
#include "platform/message.h"
#include "platform/script.h"
#include "tile/module.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {

// The toolbar's zoom buttons: the keys and the wheel act as they do.
constexpr int32_t kZoomInButton = 2012017;
constexpr int32_t kZoomOutButton = 2012018;
constexpr int32_t kWheelNotch = 120;
constexpr int32_t kMostSteps = 10;  // a fast spin steps no further than this at once

// A scripted run's question: the scale level and view kind of the map shown.
bool map_view_probe(int* scale, int* view) {
  if (tmq_hmi_IsMapPageOnTop() != 1) return false;
  *scale = tmq_hc_map_GetScaleLevel();
  *view = tmq_hc_map_GetViewKind();
  return true;
}

}  // namespace

void tmq_hmi_MapZoomSteps(int32_t steps) {
  const int32_t n = steps < 0 ? -steps : steps;
  for (int32_t i = 0; i < n && i < kMostSteps; ++i) tmq_ui_HandleMapToolbar(steps > 0 ? kZoomInButton : kZoomOutButton);
  shared_ui::RedrawTop(1);
}

int32_t tmq_hmi_MapZoomKey(uintptr_t key) {
  switch (key) {
    case plat::VK_PRIOR:
    case plat::VK_ADD:
      return 1;
    case plat::VK_NEXT:
    case plat::VK_SUBTRACT:
      return -1;
    default:
      return 0;
  }
}

intptr_t tmq_hmi_MapPageMessage(TmqPageManager*, uintptr_t, uintptr_t message, uintptr_t wParam, intptr_t) {
  if (message != plat::WM_MOUSEWHEEL && message != plat::WM_KEYDOWN) return 0;
  if (tmq_hmi_IsMapPageOnTop() != 1) return 0;
  if (message == plat::WM_MOUSEWHEEL) {
    const int32_t delta = static_cast<int16_t>(plat::HIWORD(wParam));
    if (delta == 0) return 0;
    // A step of less than a notch still counts as one.
    int32_t steps = delta / kWheelNotch;
    if (steps == 0) steps = delta > 0 ? 1 : -1;
    tmq_hmi_MapZoomSteps(steps);
    return 1;
  }
  const int32_t direction = tmq_hmi_MapZoomKey(wParam);
  if (direction == 0) return 0;
  tmq_hmi_MapZoomSteps(direction);
  return 1;
}

void tmq_hmi_InstallMapPageKeys() {
  if (TmqPageManager* m = tmq_ui_GetPageManager()) tmq_ui_SetHostCallback(m, tmq_hmi_MapPageMessage);
  tmq_hmi_JoinMapPageManager();
  plat::ScriptProbes probes;
  probes.map_view = map_view_probe;
  plat::script_set_probes(probes);
}
