// Day or night colours: by the mode of mode word 1, or in automatic mode by the
// time of the last positioning input against the day and night start times. A
// night start earlier than the day start is a day range across midnight.
#include "tile/module/map_module.h"
#include "tile/render/frame_context.h"
#include "tile/render/render.h"

namespace {

int (*g_clock)(int* hour, int* minute) = nullptr;

using NotifyHook = int (*)(int code, intptr_t a, intptr_t b, intptr_t c);

// Everything the renderer keeps in the old colours is drawn anew.
constexpr uint32_t kDirtyAll = 0x7FFFFFF7;
constexpr int kSnapshotFree = 3;

}  // namespace

void tmq_hc_map_SetClock(int (*clock)(int* hour, int* minute)) { g_clock = clock; }

int tmq_hc_map_IsDayAt(uint32_t mode1, int hour, int minute) {
  const int dayStart = static_cast<int>((mode1 >> kMode1DayHourShift) & 31u) * 60 +
                       static_cast<int>((mode1 >> kMode1DayMinuteShift) & 63u);
  const int nightStart = static_cast<int>((mode1 >> kMode1NightHourShift) & 31u) * 60 +
                         static_cast<int>((mode1 >> kMode1NightMinuteShift) & 63u);
  const int t = hour * 60 + minute;
  // The night start minute itself still shows day colours.
  if (dayStart <= nightStart) return t >= dayStart && t <= nightStart ? 1 : 0;
  return t >= dayStart || t <= nightStart ? 1 : 0;
}

int tmq_hc_map_ApplyDayNight(TmqHcMapState* s, int apply) {
  const uint32_t mode = (s->mode1 >> kMode1DayNightShift) & 3u;
  const int current = (s->redraw & kRedrawDay) ? 1 : 0;
  int day = current;
  if (mode == 1) {
    day = 1;
  } else if (mode >= 2) {
    day = 0;
  } else {
    int hour = 0, minute = 0;
    if (g_clock && g_clock(&hour, &minute)) day = tmq_hc_map_IsDayAt(s->mode1, hour, minute);
  }
  if (!apply) return day;
  if (s->renderer) tmq_tile_SetDayNight(day ? 0 : 1, s->renderer);
  if (day != current) {
    s->redraw ^= kRedrawDay;
    if (mode == 0) {
      if (auto fn = reinterpret_cast<NotifyHook>(tmq_hc_map_HostSlot(s, kMapSlotNotify))) fn(0, day, 0, 0);
    }
    if (s->renderer) {
      s->renderer->redraw = 1;
      tmq_tile_MarkDirty(s->renderer, kDirtyAll);
    }
    tmq_hc_map_ReleaseSnapshot(s, kSnapshotFree);
  }
  return day;
}

int tmq_hc_map_RefreshDayNight() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  return s ? tmq_hc_map_ApplyDayNight(s, 0) : 0;
}
