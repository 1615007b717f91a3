// The gesture recogniser (registry id 11): classifies one finger stroke,
// the list of its touch points, into a check mark, a horizontal or vertical
// swipe or, when the core enables it, a rotation direction.
#pragma once

#include <cstdint>

struct TmqGestureApi;

// A touch point in screen coordinates (y grows downwards).
struct TmqGesturePoint {
  int16_t x;
  int16_t y;
};

enum TmqGestureCode : int32_t {
  TMQ_GESTURE_NONE = 0,
  TMQ_GESTURE_CLOCKWISE = 1,
  TMQ_GESTURE_COUNTER_CLOCKWISE = 2,
  TMQ_GESTURE_SWIPE_UP = 3,
  TMQ_GESTURE_SWIPE_DOWN = 4,
  TMQ_GESTURE_SWIPE_LEFT = 5,
  TMQ_GESTURE_SWIPE_RIGHT = 6,
  TMQ_GESTURE_CHECK_MARK = 7,
};

// Slot 0: the gesture code of a stroke, with the screen size of the renderer
// settings and the rotation codes enabled by core flag bit 31.
int32_t tmq_ui_RecogniseGesture(const TmqGesturePoint* points, int32_t count);
// The same with the screen size and the rotation switch given.
int32_t tmq_ui_ClassifyStroke(const TmqGesturePoint* points, int32_t count, int32_t screenWidth, int32_t screenHeight,
                              bool rotations);
void tmq_ui_InstallGestureApi(TmqGestureApi* table);

// Whole degrees 0..359 of (x, y) seen from the centre, counter-clockwise from
// the right with up at 90; -1 when a centre coordinate is negative.
int32_t tmq_ui_PointAngle(int32_t x, int32_t y, int32_t centreX, int32_t centreY);
int32_t tmq_ui_TestCheckMark(const TmqGesturePoint* points, int32_t count, int32_t bottomIndex, TmqGesturePoint bottom);
int32_t tmq_ui_HorizontalSwipeCode(int32_t width, int32_t height, int32_t firstX, int32_t lastX);
int32_t tmq_ui_VerticalSwipeCode(int32_t width, int32_t height, int32_t firstY, int32_t lastY);
