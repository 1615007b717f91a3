// The gesture page A0: acknowledges a gesture drawn on the map screen with a
// spoken text and a picture over a frozen copy of the map for one second,
// then carries out the gesture's command and closes.
#pragma once

#include <cstdint>

#include "ui/model.h"

// Gesture kinds, as the map screen recognised them.
enum : int32_t {
  kGestureNone = 0,
  kGestureVolumeUp = 1,
  kGestureVolumeDown = 2,
  kGestureZoomIn = 3,
  kGestureZoomOut = 4,
  kGestureHome = 5,
  kGestureOffice = 6,
  kGestureReturnTrip = 7,
};

// The volume one gesture step up or down from the current one: a tenth of
// the range, clamped to it, and the last step snapped to the end.
int32_t tmq_hmi_A0_NextVolume(int32_t current, int32_t minimum, int32_t maximum, bool up);
// The picture of a gesture kind: its base × 100 in daytime, + 10 at night.
int32_t tmq_hmi_A0_Picture(int32_t kind, bool mirrored, bool day);

// The page's state between its handlers.
struct TmqGesturePage {
  int32_t firstDraw;   // 1 until the first draw has put up the picture
  uint8_t handled;     // the immediate step ran
  int32_t textNumber;  // the text spoken, 0 for the click alone
};
TmqGesturePage& tmq_hmi_GesturePage();

const char* tmq_hmi_A0_GetLayoutName();
void tmq_hmi_A0_OnInit(TmqUiHandle page);
void tmq_hmi_A0_OnActivate(TmqUiHandle page);
int32_t tmq_hmi_A0_OnBeforeDraw(TmqUiHandle page);
void tmq_hmi_A0_OnExit(TmqUiHandle page);
// The command step, one second after the page opened (timer 4).
void tmq_hmi_A0_OnCommandTimer();
