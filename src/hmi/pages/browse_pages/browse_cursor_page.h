// The map browse cursor page B1: the map in browse mode with the cursor at
// its centre; the buttons act on the point under the cursor, a panel names
// the place there, and while driving the page goes home by itself after
// about 14 seconds without use.
#pragma once

#include <cstdint>

#include "core/startup.h"
#include "hmi/pages/page_hooks.h"
#include "ui/model.h"

inline constexpr int32_t TMQ_B1_PAGE_ID = 16945;  // 'B' and '1' as one 16-bit value
inline constexpr int TMQ_B1_PAGE_ENTRY = 11;

enum : int32_t {
  kB1BackToNavi = 1,
  kB1SetAs = 2,
  kB1Started = 3,
  kB1AddrBook = 4,
  kB1SetAs1 = 5,
  kB1Started1 = 6,
  kB1AddrBook1 = 7,
  kB1Passed = 8,
  kB1Avoid = 9,
  kB1Menus = 10,
  kB1Search = 11,
  kB1OftenUsed = 12,
  kB1NearBy = 13,
  kB1RouteButton = 14,
  kB1Tnc = 15,
  kB1Tnc1 = 16,
  kB1More = 17,
  kB1CodeTip = 18,
  kB1SetAs2 = 19,
};

// The page's state between its handlers.
struct TmqBrowseCursorPage {
  uint32_t browseMarkTick;     // when the browse mark was shown, 0 not since the last activation
  uint8_t autoReturn;          // 1: the idle return is armed and no code tip is shown
  uint32_t savedReturnMarker;  // the return marker as B1 found it
  uint8_t idleCounter;         // seconds counted toward the idle return
  uint8_t popupShown;          // the often-used popup is open
};
TmqBrowseCursorPage& tmq_hmi_B1_State();

TMQ_HMI_PAGE_HOOKS(B1);
TMQ_HMI_PAGE_DRAW_HOOKS(B1);
// The map gesture hooks.
TMQ_HMI_MAP_GESTURE_HOOKS(B1);
// Every HMI tick, whatever page is on top: the idle return while driving.
void tmq_hmi_B1_IdleTick();
void tmq_hmi_B1_ResetIdle();
// Timer 23: the browse mark shown for one second after creation.
void tmq_hmi_B1_OnBrowseMarkTimer();
void tmq_hmi_JoinBrowseCursorPage();
