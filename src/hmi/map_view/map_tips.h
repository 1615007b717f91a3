// Map-button tips: short pictures next to buttons of the map and menu pages,
// asked for by the pages with a bit mask, shown after a delay for 5 seconds,
// at most once per run and three times in the life of the settings, and
// dropped when the user acts.
#pragma once

#include <cstdint>

inline constexpr int kHmiTipShowTimer = 14;
inline constexpr int kHmiTipHideTimer = 15;
inline constexpr int kHmiTipDisplayMs = 5000;
inline constexpr int kHmiTipDelayMs = 2000;
inline constexpr uint32_t kHmiTipObeyTmc = 1024;
inline constexpr uint32_t kHmiTipValidation = 256;
inline constexpr int kHmiTipMaxShows = 3;
inline constexpr int32_t kHmiTipObeyTmcText = 125;

struct TmqMapTipState {
  uint32_t pending;
  uint8_t shown[32];
};
TmqMapTipState& tmq_hmi_MapTipState();

// 1 for a bit of the tip table with its image and button names ("" when it has none).
int tmq_hmi_GetTipNames(uint32_t bit, const char** image, const char** button);
void tmq_hmi_ShowMapTips(uint32_t mask, int show);
void tmq_hmi_HideMapTips();
int tmq_hmi_SelectMapTips(uint32_t mask);
void tmq_hmi_StopMapTipTimers();
int tmq_hmi_CanShowMapTips();
// The two timers' handlers.
void tmq_hmi_OnTipShowTimer();
void tmq_hmi_OnTipHideTimer();
