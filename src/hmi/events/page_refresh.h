// Small operations many pages and commands share: voice prompt shortcuts, the
// busy picture in the middle of the screen, and the two tests that decide how
// a page reacts to the clock and to GPS fixes.
#pragma once

#include <cstdint>

// Configuration bytes these operations read (TmqHmiConfig).
namespace hmi_event_conf {
inline constexpr int kBusyPicture = 505;          // u8: 0 the system wait cursor instead
inline constexpr int kSatellitePageRedraw = 479;  // u8
inline constexpr int kQuietClick = 1269;          // u8: click at priority 0
}  // namespace hmi_event_conf

inline constexpr int kHmiBusyPictureId = 5160000;
inline constexpr int kHmiClickPhrase = 1;

// Refresh mask bits of a page.
enum : int {
  kHmiRefreshFixes = 1,
  kHmiRefreshRedraw = 2,
  kHmiRefreshReplan = 4,
  kHmiRefreshRoadQuestions = 8,
};

struct TmqHmiClock {
  int16_t hour, minute, satellites;
};

struct TmqHmiRefreshServices {
  // Voice module: kind 0 a phrase by number, 1 a text.
  int (*queuePrompt)(int kind, int phrase, const char* text, int priority);
  // Plug-in hooks 12 and 13: 0 the plug-in shows its own indicator; -1 not installed.
  int (*pluginShowBusy)();
  int (*pluginHideBusy)();
  void (*waitCursor)(int on);
  // The busy picture's pixels and size; null when the picture service has none.
  const uint16_t* (*picture)(int id, int* width, int* height);
  // Draws the picture into the drawing surface at x, y (clipped to it) and
  // copies the rectangle to the screen.
  void (*drawPicture)(int x, int y, int width, int height, const uint16_t* pixels);
  void (*screenSize)(int* width, int* height);
  void (*fullRedraw)();
  // Positioning: the GPS valid bit, and the fix's time and satellite count.
  int (*gpsValid)();
  int (*gpsClock)(TmqHmiClock* out);
  void (*localTime)(int* hour, int* minute);
  int (*dialogShown)();        // the run state's dialog flag
  int (*satellitePageFlag)();  // the HMI state's satellite-page flag
  const uint8_t* (*config)();  // default: the parameter files' configuration
};
TmqHmiRefreshServices& tmq_hmi_RefreshServices();
void tmq_hmi_ResetRefreshServices();

void tmq_ui_PlayClickPrompt();
void tmq_ui_PlayPromptById(int phrase, int priority);
void tmq_ui_PlayPromptText(const char* text, int priority);

void tmq_ui_ShowCentredPicture();
void tmq_ui_HideCentredPicture();
int tmq_ui_CentredPictureShown();

// The displayed clock the two tests compare and update.
TmqHmiClock& tmq_ui_DisplayedClock();
// 1 when a B page must redraw its clock.
int tmq_ui_ClockMinuteChanged(const char* pageName);
// The refresh bits the page wants on a fix.
int tmq_ui_GetPageRefreshMask(const char* pageName);
