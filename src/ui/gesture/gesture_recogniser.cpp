// Stroke classification: the bounding box, the sectors the stroke visits
// around its centre and their order, the check-mark legs and the swipes.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "tile/tile.h"
#include "ui/gesture/gesture.h"

namespace {

// Turns a finger stroke into one gesture code by measuring it once and then trying the shapes in a
// fixed order. The classifier first takes the bounding box, the lowest point and the order of the
// 45-degree sectors visited around the box centre. The check-mark test runs next, then the two
// swipe tests, then the rotation count, and the first match wins. The helpers answer -1 for no
// match, so only positive codes are accepted. Nothing is kept between strokes.
constexpr double kDegreesPerRadian = 57.29577951;
constexpr int32_t kMaxSequence = 30;
constexpr double kMaxLegDistance = 40.0;

// A leg of the check mark as the line k x + f y + c = 0.
struct Line {
  double k, f, c;
};

// The vertical case comes first because the slope divides by the difference in x; it also catches
// two equal points.
Line leg_line(TmqGesturePoint other, TmqGesturePoint bottom) {
  if (other.x == bottom.x) return {1, 0, -double(bottom.x)};
  if (other.y == bottom.y) return {0, 1, -double(bottom.y)};
  const double k = double(other.y - bottom.y) / double(other.x - bottom.x);
  return {k, -1, bottom.y - k * bottom.x};
}

bool near_leg(const Line& l, TmqGesturePoint p) {
  return std::fabs(l.k * p.x + l.f * p.y + l.c) / (l.k * l.k + l.f * l.f) < kMaxLegDistance;
}

}  // namespace

int32_t tmq_ui_PointAngle(int32_t x, int32_t y, int32_t centreX, int32_t centreY) {
  if (centreX < 0 || centreY < 0) return -1;
  const int32_t dy = std::abs(centreY - y), dx = x - centreX;
  const bool below = y > centreY;
  // Degrees are cut to whole numbers, and a zero dx takes 90 instead of dividing by zero. A point
  // 30 right of and 40 below the centre has m = 53 and so the angle 360 - 53 = 307.
  const int32_t m = dx == 0 ? 90 : int32_t(std::atan(double(dy) / std::abs(dx)) * kDegreesPerRadian);
  int32_t angle;
  if (dx >= 0)
    angle = below ? 360 - m : m;
  else
    angle = below ? 180 + m : 180 - m;
  // Just below the right-hand direction the angle would come out as 360.
  return angle % 360;
}

int32_t tmq_ui_HorizontalSwipeCode(int32_t width, int32_t height, int32_t firstX, int32_t lastX) {
  // Integer division asks for at least twice as wide as high: 199 by 100 gives 1 and fails, 200 by
  // 100 gives 2 and passes.
  if (height != 0 && width / height > 1) return firstX < lastX ? TMQ_GESTURE_SWIPE_RIGHT : TMQ_GESTURE_SWIPE_LEFT;
  return -1;
}

int32_t tmq_ui_VerticalSwipeCode(int32_t width, int32_t height, int32_t firstY, int32_t lastY) {
  if (width != 0 && height / width > 1) return firstY < lastY ? TMQ_GESTURE_SWIPE_DOWN : TMQ_GESTURE_SWIPE_UP;
  return -1;
}

int32_t tmq_ui_TestCheckMark(const TmqGesturePoint* points, int32_t count, int32_t bottomIndex,
                             TmqGesturePoint bottom) {
  if (points == nullptr || count <= 2 || bottomIndex <= 0 || bottomIndex >= count - 1) return -1;
  const TmqGesturePoint first = points[0], last = points[count - 1];
  const int32_t down = tmq_ui_PointAngle(bottom.x, bottom.y, first.x, first.y);
  const int32_t up = tmq_ui_PointAngle(last.x, last.y, bottom.x, bottom.y);
  // The first leg must run down, straight or to the right, and the second up in the same way. The
  // stroke (100, 100), (130, 140), (230, 90) gives 307 and 26 and passes.
  if (down < 270 || down > 350 || up < 10 || up > 90) return -1;
  const Line leg1 = leg_line(first, bottom), leg2 = leg_line(last, bottom);
  for (int32_t i = 1; i < bottomIndex; ++i)
    if (!near_leg(leg1, points[i])) return -1;
  for (int32_t i = bottomIndex + 1; i < count - 1; ++i)
    if (!near_leg(leg2, points[i])) return -1;
  return TMQ_GESTURE_CHECK_MARK;
}

int32_t tmq_ui_ClassifyStroke(const TmqGesturePoint* points, int32_t count, int32_t screenWidth, int32_t screenHeight,
                              bool rotations) {
  if (points == nullptr || count < 2) return TMQ_GESTURE_NONE;
  int32_t minx = points[0].x, maxx = minx, miny = points[0].y, maxy = miny, bottom = 0;
  for (int32_t i = 1; i < count; ++i) {
    minx = std::min<int32_t>(minx, points[i].x);
    maxx = std::max<int32_t>(maxx, points[i].x);
    miny = std::min<int32_t>(miny, points[i].y);
    // The strict test keeps the first of equally low points; if that is point 0, the check-mark
    // test rejects the stroke.
    if (points[i].y > maxy) maxy = points[i].y, bottom = i;
  }
  const int32_t width = maxx - minx, height = maxy - miny;
  if (width < screenWidth / 10 && height < screenHeight / 10) return TMQ_GESTURE_NONE;

  const double cx = (maxx + minx) / 2.0, cy = (maxy + miny) / 2.0;
  const double limit = (cx - minx) * (cx - minx) + (cy - miny) * (cy - miny);
  bool visited[8] = {};
  int32_t sequence[kMaxSequence], n = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double dx = points[i].x - cx, dy = points[i].y - cy;
    // The limit is half the box diagonal, squared, so only points on the box corners reach it and
    // are left out.
    if (dx * dx + dy * dy >= limit) continue;
    // A point on the centre itself has no direction: it is not counted.
    if (points[i].x == int32_t(cx) && points[i].y == int32_t(cy)) continue;
    const int32_t angle = tmq_ui_PointAngle(points[i].x, points[i].y, int32_t(cx), int32_t(cy));
    // As -1 / 45 is 0, a point without an angle would otherwise count in sector 0.
    if (angle < 0) continue;
    const int32_t sector = angle / 45;
    visited[sector] = true;
    if (n < kMaxSequence && (n == 0 || sequence[n - 1] != sector)) sequence[n++] = sector;
  }
  int32_t clockwise = 0, counter = 0;
  for (int32_t i = 1; i < n; ++i) {
    const int32_t a = sequence[i - 1], b = sequence[i];
    // Sectors are numbered counter-clockwise, so the wrap between 7 and 0 is tested before the
    // plain comparisons: 0 to 7 is a clockwise step although 7 is larger.
    if (a <= 3 && b == 7)
      ++clockwise;
    else if (a >= 4 && b == 0)
      ++counter;
    else if (b > a)
      ++counter;
    else if (b < a)
      ++clockwise;
  }

  // This has to precede the swipes: a check mark with a box of 130 by 50 would otherwise become a
  // right swipe.
  int32_t code = tmq_ui_TestCheckMark(points, count, bottom, points[bottom]);
  if (code > 0) return code;
  code = tmq_ui_HorizontalSwipeCode(width, height, points[0].x, points[count - 1].x);
  if (code > 0) return code;
  code = tmq_ui_VerticalSwipeCode(width, height, points[0].y, points[count - 1].y);
  if (code > 0) return code;
  // Four sectors cover half a turn; equal counts give counter-clockwise.
  if (rotations && std::count(visited, visited + 8, true) >= 4)
    return clockwise > counter ? TMQ_GESTURE_CLOCKWISE : TMQ_GESTURE_COUNTER_CLOCKWISE;
  return TMQ_GESTURE_NONE;
}

int32_t tmq_ui_RecogniseGesture(const TmqGesturePoint* points, int32_t count) {
  int32_t w = TmqTileSettings{}.screenWidth, h = TmqTileSettings{}.screenHeight;
  bool rotations = false;
  if (const TmqEngine* engine = tmq_hc_GetEngine(); engine != nullptr && engine->rendererRecord != nullptr) {
    const TmqTileSettings* s = tmq_tile_GetSettings(static_cast<TmqTileRenderer*>(engine->rendererRecord));
    if (s != nullptr) w = s->screenWidth, h = s->screenHeight;
  }
  if (const TmqCore* core = tmq_hc_GetCore()) rotations = (core->flags & 0x80000000u) != 0;
  return tmq_ui_ClassifyStroke(points, count, w, h, rotations);
}

void tmq_ui_InstallGestureApi(TmqGestureApi* table) {
  if (table != nullptr) table->slot[0] = tmq_AsProc(tmq_ui_RecogniseGesture);
}
