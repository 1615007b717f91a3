// Map-button tips.
#include "hmi/map_view/map_tips.h"

#include <cstring>

#include "hmi/map_view/map_view_services.h"
#include "hmi/settings/settings_fields.h"

namespace {

constexpr uint32_t kAllTips = 0xFFFFFFFFu;
constexpr uint32_t kDrivingChecked = 1 | 2 | 4;  // tips that wait until the car is slow
// The division drops the remainder, so a speed field of 5999 still gives 5 and passes as slow;
// 6000 is the first value that holds a tip back.
constexpr int32_t kSlowSpeed = 5;                // speed field / 1000
constexpr uint32_t kFixStatusMask = 7;
constexpr int kSwitchCityStyle = 3;

// One row per tip, keyed by a single bit. An empty image or button name means there is nothing to
// show or focus, yet such a tip still goes through selection and counting.
struct Tip {
  uint32_t bit;
  const char* image;
  const char* button;
  const char* page;  // null: any page; one letter: pages of that letter
};
constexpr Tip kTips[] = {
    {1, "imgTipsFind", "btnSearch", "A1"},
    {2, "imgTipsHidden", "", "A1"},
    {4, "imgTipsCircum", "btnNearByPOI", "A1"},
    {8, "imgTipsUsed", "", nullptr},  // "btnOffenUsed" gets no focus
    {16, "imgTipsGoBack", "btnBackToNavi", "B1"},
    {32, "", "", "B1"},
    {64, "imgTipsSwitch", "btnSwitchCity1", nullptr},
    {128, "imgTipsTheOriginal", "btnHelper", "M"},
    {256, "imgNaviTips", "btnValidationMicrosof_H10", "H1"},
    {512, "imgTipsQuickMark", "btnHearRoad", "R"},
    {1024, "imgTips", "btnObeyTMC", "B04"},
};

TmqMapTipState g_state{};

TmqMapViewServices& S() { return tmq_hmi_MapViewServices(); }

const Tip* Find(uint32_t bit) {
  for (const Tip& t : kTips)
    if (t.bit == bit) return &t;
  return nullptr;
}

// Expects exactly one set bit: 64 gives 6. Zero would give 32, one past the end of the shown
// array.
int BitIndex(uint32_t bit) {
  int i = 0;
  while (i < 32 && (bit >> i) != 1) ++i;
  return i;
}

// The settings hold one counter byte per tip bit, so bit 1024 uses the byte at offset 10. Without
// settings the result is null and only the once-per-run limit applies.
uint8_t* Counter(uint32_t bit) {
  uint8_t* settings = tmq_hmi_MapSettings();
  return settings ? settings + hmi_settings::kTipCounters + BitIndex(bit) : nullptr;
}

// A one-letter entry compares the first letter only, so "M" fits every page whose name starts with
// M, while "B1" does not fit "B04".
bool PageFits(const Tip& t, const char* page) {
  if (!t.page) return true;
  if (t.page[1] == 0) return page[0] == t.page[0];
  return std::strncmp(page, t.page, 32) == 0;
}

void KillTimers() {
  if (!S().killTimer) return;
  S().killTimer(kHmiTipShowTimer);
  S().killTimer(kHmiTipHideTimer);
}

// The mask is passed by value, so a callback may clear bits in the caller's variable while the
// loop runs.
template <typename F>
void ForEachBit(uint32_t mask, F f) {
  for (int i = 0; i < 32; ++i)
    if (mask & (1u << i)) f(1u << i);
}

}  // namespace

TmqMapTipState& tmq_hmi_MapTipState() { return g_state; }

int tmq_hmi_GetTipNames(uint32_t bit, const char** image, const char** button) {
  const Tip* t = Find(bit);
  if (!t) return 0;
  if (image) *image = t->image;
  if (button) {
    *button = t->button;
    const uint8_t* settings = tmq_hmi_MapSettings();
    // Tip 64 has two possible buttons; the settings byte decides which name replaces the table's.
    if (bit == 64 && settings && settings[hmi_settings::kByte5] == kSwitchCityStyle) *button = "btnSwitchCity2";
  }
  return 1;
}

void tmq_hmi_ShowMapTips(uint32_t mask, int show) {
  ForEachBit(mask, [&](uint32_t bit) {
    const char* image = nullptr;
    if (tmq_hmi_GetTipNames(bit, &image, nullptr) && image[0] && S().setWidgetVisible)
      S().setWidgetVisible(image, show);
  });
  if (show && (mask & kHmiTipValidation) && S().focusWidget) S().focusWidget("btnValidationMicrosof_H10");
}

void tmq_hmi_HideMapTips() { tmq_hmi_ShowMapTips(kAllTips, 0); }

// Returns 1 when a tip was scheduled, otherwise 0. Pending keeps its bits after the tip appears,
// which is how a later request with another mask knows which pictures to take down.
int tmq_hmi_SelectMapTips(uint32_t mask) {
  if (g_state.pending & ~mask) {
    KillTimers();
    tmq_hmi_ShowMapTips(g_state.pending, 0);
  }
  uint32_t n = mask & ~g_state.pending;
  if (n == 0) {
    g_state.pending = 0;
    return 0;
  }
  KillTimers();
  ForEachBit(n, [&](uint32_t bit) {
    const uint8_t* counter = Counter(bit);
    // With a limit of 3, a counter of 2 still passes and a counter of 3 drops the tip.
    if (g_state.shown[BitIndex(bit)] || (counter && *counter > kHmiTipMaxShows - 1)) n &= ~bit;
  });
  if (n == 0) {
    g_state.pending = 0;
    return 0;
  }
  g_state.pending = n;
  // Only a request for the TMC tip alone skips the delay; combined with other bits it waits the
  // usual 2000 ms.
  if (S().setTimer) S().setTimer(kHmiTipShowTimer, mask == kHmiTipObeyTmc ? 0 : kHmiTipDelayMs, tmq_hmi_OnTipShowTimer);
  return 1;
}

void tmq_hmi_StopMapTipTimers() { KillTimers(); }

int tmq_hmi_CanShowMapTips() {
  if (S().rawInput) {
    int16_t satellites = 0, valid = 0;
    TmqGpsFix fix{};
    if (S().rawInput(&satellites, &valid, nullptr, &fix) == 0 && (fix.flags & kFixStatusMask) != 0 && satellites >= 3 &&
        valid && fix.speed / 1000 > kSlowSpeed)
      return 0;
  }
  return tmq_hmi_MapViewState().toolbarsHidden ? 0 : 1;
}

void tmq_hmi_OnTipShowTimer() {
  // A junction view on a route holds the tip back: the timer fires again.
  if (S().guideJunctionBits && S().guideJunctionBits() != 0 && S().routeViewFlag && S().routeViewFlag() == 1 &&
      S().routeStatus && S().routeStatus() > 0)
    return;
  if (S().killTimer) S().killTimer(kHmiTipShowTimer);
  char page[33] = {};
  if (S().topPageName) S().topPageName(page, sizeof page);
  page[32] = 0;
  const uint32_t mask = g_state.pending;
  bool fits = mask != 0;
  // The pending tips stand or fall together: one unknown bit, wrong page or failed driving check
  // drops them all.
  ForEachBit(mask, [&](uint32_t bit) {
    const Tip* t = Find(bit);
    if (!t || !PageFits(*t, page) || ((bit & kDrivingChecked) && tmq_hmi_CanShowMapTips() != 1)) fits = false;
  });
  if (!fits) {
    g_state.pending = 0;  // dropped; a later request may schedule it again
    return;
  }
  if ((mask & kHmiTipObeyTmc) && S().speakText) S().speakText(kHmiTipObeyTmcText, -2);
  ForEachBit(mask, [&](uint32_t bit) {
    const char* button = nullptr;
    if (tmq_hmi_GetTipNames(bit, nullptr, &button) && button[0] && S().focusWidget) S().focusWidget(button);
    g_state.shown[BitIndex(bit)] = 1;
    // Stops at 255, since wrapping to 0 would make the tip eligible again. Counting comes before
    // saveSettings below so that the new value is included.
    if (uint8_t* counter = Counter(bit); counter && *counter < 0xFF) ++*counter;
  });
  tmq_hmi_ShowMapTips(mask, 1);
  if (S().saveSettings) S().saveSettings();
  if (S().killTimer) S().killTimer(kHmiTipHideTimer);
  if (S().setTimer) S().setTimer(kHmiTipHideTimer, kHmiTipDisplayMs, tmq_hmi_OnTipHideTimer);
  if (S().redraw) S().redraw(1);
}

void tmq_hmi_OnTipHideTimer() {
  if (S().killTimer) S().killTimer(kHmiTipHideTimer);
  // Hides every tip in the table, because pending may have changed since the pictures were shown.
  tmq_hmi_HideMapTips();
  if (S().redraw) S().redraw(0);
}
