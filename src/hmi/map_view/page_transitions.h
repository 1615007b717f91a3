// Page transitions: a page handler announces an animation just before it
// changes pages; the new page's after-draw handler plays it once the new page
// is in the main map window. The frames are copies of RGB565 rows between the
// screen and two screen-sized images; the step tables come from the 3-D
// configuration.
#pragma once

#include <cstdint>
#include <vector>

enum : int {
  kHmiTransitionNone = 0,
  kHmiTransitionPushLeft = 1,
  kHmiTransitionPushRight = 2,
  kHmiTransitionCrossFade = 3,
  kHmiTransitionPushDown = 4,
  kHmiTransitionPushUp = 5,
  kHmiTransitionSnapshot = 6,
  kHmiTransitionCoverLeft = 7,
  kHmiTransitionUncoverLeft = 8,
};
// The step tables.
enum : int {
  kHmiStepsLeft = 0,   // columns of the leftward movements
  kHmiStepsRight = 1,  // columns of the rightward movements
  kHmiStepsFade = 2,   // fade levels 0..32
  kHmiStepsDown = 3,   // rows of the downward movement
  kHmiStepsUp = 4,     // rows of the upward movement
  kHmiStepTables = 5,
};
inline constexpr int kHmiSnapshotWidth = 512, kHmiSnapshotHeight = 256;
inline constexpr int kHmiFadePauseMs = 50;

// The transition part of the 3-D configuration record.
struct TmqTransitionState {
  int16_t available = 0;
  uint8_t disabledA = 0, disabledB = 0;  // record bytes 39 and 41
  uint8_t snapshotFormat = 0;            // record byte 45
  std::vector<int16_t> steps[kHmiStepTables];
  int32_t width = 0, height = 0;
  std::vector<uint16_t> oldImage, newImage;
  int32_t pending = 0;
};
TmqTransitionState& tmq_hmi_TransitionState();
// Sizes the two images for a screen (the 3-D configuration loader, before any transition).
void tmq_hmi_SizeTransitionImages(int32_t width, int32_t height);

// The main map window's pixels and showing them on the screen window.
struct TmqTransitionServices {
  uint16_t* (*screen)(int32_t* width, int32_t* height, int32_t* stridePixels);  // null without a window
  void (*show)();      // copies the main map window to the screen window
  int (*resetClip)();  // no clip rectangles; its result is the player's
  void (*sleepMs)(int ms);
};
TmqTransitionServices& tmq_hmi_TransitionServices();

void tmq_hmi_SetPageTransition(int kind);
int tmq_hmi_PlayPageTransition();
int tmq_hmi_IsTransitionBlocked();
void tmq_hmi_SaveOldScreen();
void tmq_hmi_RestoreOldScreen();
void tmq_hmi_SaveNewScreen();
void tmq_hmi_ShowNewScreen();
void tmq_hmi_PlayPushLeft();
void tmq_hmi_PlayPushRight();
void tmq_hmi_PlayCrossFade();
void tmq_hmi_PlayPushDown();
void tmq_hmi_PlayPushUp();
void tmq_hmi_PlayCoverLeft();
void tmq_hmi_PlayUncoverLeft();
// One RGB565 pixel of the cross-fade: old + (new - old) * a / 32 per channel.
uint16_t tmq_hmi_BlendRgb565(uint16_t oldPixel, uint16_t newPixel, int a);
