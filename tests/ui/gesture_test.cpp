// The gesture recogniser on strokes drawn as point lists on an 800 x 480 screen.
#include "ui/gesture/gesture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/api_tables.h"

namespace {

using Stroke = std::vector<TmqGesturePoint>;

// Points every `step` pixels along the polyline through the corners.
Stroke Along(std::initializer_list<TmqGesturePoint> corners, int32_t step = 10) {
  Stroke s;
  const std::vector<TmqGesturePoint> c(corners);
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    const double dx = c[i + 1].x - c[i].x, dy = c[i + 1].y - c[i].y, len = std::hypot(dx, dy);
    const int32_t n = std::max(1, int32_t(len / step));
    for (int32_t k = 0; k < n; ++k) s.push_back({int16_t(c[i].x + dx * k / n), int16_t(c[i].y + dy * k / n)});
  }
  s.push_back(c.back());
  return s;
}

// A circle of 36 points starting on the right, clockwise on the screen (y down) or not.
Stroke Loop(bool clockwise) {
  Stroke s;
  for (int32_t i = 0; i <= 36; ++i) {
    const double a = (clockwise ? 1 : -1) * i * 10 * M_PI / 180;
    s.push_back({int16_t(400 + 150 * std::cos(a)), int16_t(240 + 150 * std::sin(a))});
  }
  return s;
}

int32_t Classify(const Stroke& s, bool rotations = false) {
  return tmq_ui_ClassifyStroke(s.data(), int32_t(s.size()), 800, 480, rotations);
}

TEST(Gesture, Angles) {
  struct Case {
    int32_t x, y, cx, cy, angle;
  } cases[] = {
      {110, 100, 100, 100, 0},
      {100, 90, 100, 100, 90},
      {90, 100, 100, 100, 180},
      {100, 110, 100, 100, 270},
      {10, 10, -1, 5, -1},
      // The diagonals: atan(1) at 57.29577951 degrees per radian is just under 45.
      {110, 90, 100, 100, 44},
      {90, 110, 100, 100, 224},
      {110, 110, 100, 100, 316},
      {90, 90, 100, 100, 136},
      {1100, 101, 100, 100, 0},  // just below the right-hand direction: 0, not 360
  };
  for (const Case& c : cases) EXPECT_EQ(tmq_ui_PointAngle(c.x, c.y, c.cx, c.cy), c.angle) << c.x << "," << c.y;
}

TEST(Gesture, StrokesAndTheirCodes) {
  struct Case {
    const char* what;
    Stroke stroke;
    bool rotations;
    int32_t code;
  } cases[] = {
      {"right", Along({{100, 200}, {500, 210}}), false, TMQ_GESTURE_SWIPE_RIGHT},
      {"left", Along({{500, 210}, {100, 200}}), false, TMQ_GESTURE_SWIPE_LEFT},
      {"two points", {{100, 200}, {500, 210}}, false, TMQ_GESTURE_SWIPE_RIGHT},
      {"down", Along({{300, 50}, {310, 400}}), false, TMQ_GESTURE_SWIPE_DOWN},
      {"up", Along({{310, 400}, {300, 50}}), false, TMQ_GESTURE_SWIPE_UP},
      {"too small", Along({{100, 100}, {179, 147}}), false, TMQ_GESTURE_NONE},
      {"along a row", Along({{100, 200}, {500, 200}}), false, TMQ_GESTURE_NONE},
      {"along a column", Along({{300, 50}, {300, 400}}), false, TMQ_GESTURE_NONE},
      {"check mark", Along({{100, 100}, {200, 250}, {400, 50}}), false, TMQ_GESTURE_CHECK_MARK},
      {"loop, rotations off", Loop(true), false, TMQ_GESTURE_NONE},
      {"loop, rotations off", Loop(false), false, TMQ_GESTURE_NONE},
      {"clockwise loop", Loop(true), true, TMQ_GESTURE_CLOCKWISE},
      {"counter-clockwise loop", Loop(false), true, TMQ_GESTURE_COUNTER_CLOCKWISE},
      {"one point", {{100, 100}}, true, TMQ_GESTURE_NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(Classify(c.stroke, c.rotations), c.code) << c.what;
  EXPECT_EQ(tmq_ui_ClassifyStroke(nullptr, 5, 800, 480, true), TMQ_GESTURE_NONE);
}

TEST(Gesture, CheckMarkLegs) {
  // The first leg from (100, 100) to (200, 250) has k = 1.5: its measure
  // divides by 3.25, so a point 60 pixels away at right angles still passes.
  Stroke s = {{100, 100}, {150, 175}, {200, 250}, {300, 150}, {400, 50}};
  EXPECT_EQ(tmq_ui_TestCheckMark(s.data(), 5, 2, s[2]), TMQ_GESTURE_CHECK_MARK);
  const double nx = 1.5 / std::hypot(1.5, 1.0), ny = -1.0 / std::hypot(1.5, 1.0);
  s[1] = {int16_t(150 + 60 * nx), int16_t(175 + 60 * ny)};
  EXPECT_EQ(tmq_ui_TestCheckMark(s.data(), 5, 2, s[2]), TMQ_GESTURE_CHECK_MARK);
  s[1] = {150, 25};
  EXPECT_EQ(tmq_ui_TestCheckMark(s.data(), 5, 2, s[2]), -1);
  // The bottom at either end, only two points, or legs in the wrong directions.
  const Stroke t = {{100, 100}, {200, 250}, {400, 50}};
  EXPECT_EQ(tmq_ui_TestCheckMark(t.data(), 3, 0, t[0]), -1);
  EXPECT_EQ(tmq_ui_TestCheckMark(t.data(), 3, 2, t[2]), -1);
  EXPECT_EQ(tmq_ui_TestCheckMark(t.data(), 2, 1, t[1]), -1);
  const Stroke v = {{100, 100}, {200, 250}, {400, 240}};  // up by only 10 over 200: under 10 degrees
  EXPECT_EQ(tmq_ui_TestCheckMark(v.data(), 3, 1, v[1]), -1);
}

TEST(Gesture, SwipeCodes) {
  EXPECT_EQ(tmq_ui_HorizontalSwipeCode(400, 10, 100, 500), 6);
  EXPECT_EQ(tmq_ui_HorizontalSwipeCode(400, 0, 100, 500), -1);
  EXPECT_EQ(tmq_ui_HorizontalSwipeCode(300, 200, 100, 500), -1);  // 300 / 200 is 1
  EXPECT_EQ(tmq_ui_VerticalSwipeCode(10, 350, 400, 50), 3);
  EXPECT_EQ(tmq_ui_VerticalSwipeCode(0, 350, 50, 400), -1);
}

TEST(Gesture, InstalledInItsTable) {
  TmqGestureApi table{};
  tmq_ui_InstallGestureApi(&table);
  auto fn = reinterpret_cast<int32_t (*)(const TmqGesturePoint*, int32_t)>(table.slot[0]);
  const Stroke s = Along({{100, 200}, {500, 210}});
  // Without an engine the renderer's default screen of 800 x 480 applies.
  EXPECT_EQ(fn(s.data(), int32_t(s.size())), TMQ_GESTURE_SWIPE_RIGHT);
  EXPECT_EQ(fn(Loop(true).data(), 37), TMQ_GESTURE_NONE);
}

}  // namespace
