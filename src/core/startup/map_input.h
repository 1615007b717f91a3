// The map's touch and key interaction: continuous key and pointer scrolling,
// taps, holds, strokes and gestures, each run as a short modal loop on the UI
// thread that polls the main window's queue for the message that ends it.
#pragma once

#include "core/startup/host_app.h"

int tmq_sys_OnMapInput(const TmqUiEvent* event);
int tmq_sys_PollMapInput(TmqUiEvent* event);
int tmq_sys_IsDragActive();
int tmq_sys_PumpTrackAnimation(void* context);

// Classifier answers.
enum : int {
  TMQ_PRESS_NONE = 0,
  TMQ_PRESS_TAP = 1,
  TMQ_PRESS_HOLD = 2,
  TMQ_PRESS_GESTURE = 4,
  TMQ_PRESS_STILL = 8,
  TMQ_PRESS_STROKE = 16,
};

// The pieces, exposed for tests.
int tmq_sys_ClassifyPress(TmqHostApp* host, TmqUiEvent* event);
int tmq_sys_ClassifyGesture(TmqHostApp* host, TmqUiEvent* event, int* gesture);
int tmq_sys_CaptureStroke(TmqHostApp* host, const TmqUiEvent* event, bool* moved);
void tmq_sys_AddTrackPoint(TmqHostApp* host, TmqPoint16 point);
int tmq_sys_PointsSpread(const TmqPoint16* points, int count, int limit);
TmqPoint16 tmq_sys_KeyScrollDelta(TmqPoint16 current, int keyIndex, int step);
TmqPoint16 tmq_sys_PointerScrollDelta(TmqPoint16 current, TmqPoint16 target, int step);
TmqPoint16 tmq_sys_ClampToBounds(TmqPoint16 point, const int32_t* viewRecord);
int tmq_sys_IsInputStopped(const TmqInputState& input);
void tmq_sys_EndMapInteraction(TmqHostApp* host);
