// The geometry of key focus moves: key indexes as directions, the focus index
// or link a move looks for, the direction and distance of a candidate from
// the focused widget (eight sectors for diagonals, four directions with the
// rectangles' overlaps otherwise), and the best and second-best candidates.
#include <algorithm>
#include <cmath>

#include "ui/model/ui_model.h"

namespace {

// Chooses where key focus goes, either by a widget's own index and links or by comparing
// rectangles on the screen. For the geometric way the caller offers candidates one at a time; each
// is measured against the focused widget, given a direction, and kept if it beats the distances
// held so far. Those distances and handles belong to the caller and carry over from call to call.
// Directions are bit masks, so a diagonal is the sum of two straight ones, such as 5 for up and
// left.
constexpr int32_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8;
constexpr double kPi = 3.14159265358979323846;

// Edges are inclusive: x 10 with width 20 ends at 29, and the box {0, 0, -1, -1} of an unknown
// handle has area 0.
struct Box {
  int32_t left, top, right, bottom;
  int64_t Area() const { return int64_t(right - left + 1) * (bottom - top + 1); }
};

Box box_of(TmqUiHandle h) {
  const TmqUiItem* it = tmq_ui_Item(h);
  if (it == nullptr) return Box{0, 0, -1, -1};
  const TmqUiRect& b = it->bounds;
  return Box{b.x, b.y, b.x + b.width - 1, b.y + b.height - 1};
}

bool intersect(const Box& a, const Box& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The penalty of cutting a rectangle to the band: 1 - 0.01 x the share kept.
float cut(Box& r, const Box& band) {
  const int64_t before = r.Area();
  r = Box{std::max(r.left, band.left), std::max(r.top, band.top), std::min(r.right, band.right),
          std::min(r.bottom, band.bottom)};
  if (before <= 0) return 0.0f;
  // The edges are checked before the area is taken, because two negative extents would multiply to
  // a positive one.
  const int64_t after = r.right >= r.left && r.bottom >= r.top ? r.Area() : 0;
  return 1.0f - 0.01f * static_cast<float>(after) / static_cast<float>(before);
}

// Open below, closed above.
bool in(double a, double low, double high) { return a > low && a <= high; }

}  // namespace

int32_t tmq_ui_KeyToDirection(int32_t key) {
  switch (key) {
    case 2:
      return kUp;
    case 3:
      return kDown;
    case 4:
      return kLeft;
    case 5:
      return kRight;
    case 9:
      return kUp | kLeft;
    case 10:
      return kDown | kLeft;
    case 11:
      return kUp | kRight;
    case 12:
      return kDown | kRight;
    default:
      return 0;
  }
}

int16_t tmq_ui_FocusTarget(TmqUiHandle h, int32_t direction, int32_t useLinks) {
  const TmqWidget* w = tmq_ui_Widget(h);
  if (w == nullptr) return -1;
  if (useLinks != 0) {
    switch (direction) {
      case kUp:
        return w->focusLinks[2];
      case kDown:
        return w->focusLinks[3];
      case kLeft:
        return w->focusLinks[0];
      case kRight:
        return w->focusLinks[1];
      default:
        return -1;
    }
  }
  // A negative index is passed on unchanged, and so is the index for a diagonal. Index 0 moved up
  // or left gives -1. The result is only the index to look for; nothing here checks that a widget
  // has it.
  if (w->focusIndex < 0) return w->focusIndex;
  if (direction == kUp || direction == kLeft) return static_cast<int16_t>(w->focusIndex - 1);
  if (direction == kDown || direction == kRight) return static_cast<int16_t>(w->focusIndex + 1);
  return w->focusIndex;
}

int32_t tmq_ui_FocusGeometry(TmqUiHandle from, TmqUiHandle candidate, TmqUiArea* rects, double* angle,
                             double* distance) {
  Box f = box_of(from), c = box_of(candidate);
  float penalty = 0.0f;
  const bool row = tmq_ui_TypeOf(from) == TMQ_CTL_STATE_BUTTON || tmq_ui_TypeOf(candidate) == TMQ_CTL_STATE_BUTTON;
  if (row && !intersect(f, c)) {
    const bool xOverlap = f.left <= c.right && c.left <= f.right;
    const bool yOverlap = f.top <= c.bottom && c.top <= f.bottom;
    const Box xBand{std::max(f.left, c.left), std::min(f.top, c.top), std::min(f.right, c.right),
                    std::max(f.bottom, c.bottom)};
    const Box yBand{std::min(f.left, c.left), std::max(f.top, c.top), std::max(f.right, c.right),
                    std::min(f.bottom, c.bottom)};
    if (xOverlap || yOverlap) {
      // As the boxes do not intersect, at most one overlap holds. Cutting both boxes to the shared
      // columns or rows lines their centres up: columns 0..99 above 60..99 have centres 49 and 79,
      // but after the cut both have 79, so the angle is exactly 90. The cut boxes are also the
      // ones handed out in rects.
      const Box& band = xOverlap && (!yOverlap || xBand.Area() >= yBand.Area()) ? xBand : yBand;
      penalty = cut(f, band) + cut(c, band);
    }
  }
  const int32_t dx = ((c.left + c.right) >> 1) - ((f.left + f.right) >> 1);
  const int32_t dy = ((c.top + c.bottom) >> 1) - ((f.top + f.bottom) >> 1);
  double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
  // Brings the angle into one full turn from 0. As y grows downwards, 90 is down and 270 is up.
  if (a < 0) a += 2 * kPi;
  if (angle != nullptr) *angle = a * 180.0 / kPi;
  if (distance != nullptr) *distance = std::sqrt(double(dx) * dx + double(dy) * dy) + penalty;
  if (rects != nullptr) {
    rects[0] = TmqUiArea{int16_t(f.left), int16_t(f.top), int16_t(f.right), int16_t(f.bottom)};
    rects[1] = TmqUiArea{int16_t(c.left), int16_t(c.top), int16_t(c.right), int16_t(c.bottom)};
  }
  return 0;
}

int32_t tmq_ui_DirectionBetween(TmqUiHandle from, TmqUiHandle candidate, int32_t direction, double* distance) {
  TmqUiArea r[2];
  double a = 0, d = 0;
  tmq_ui_FocusGeometry(from, candidate, r, &a, &d);
  if (distance != nullptr) *distance = d;
  const bool diagonal = direction == 5 || direction == 6 || direction == 9 || direction == 10;
  // For a diagonal move the angle alone decides: straight directions get 30 degrees each and
  // diagonals 60.
  if (diagonal) {
    if (a > 345 || a <= 15) return kRight;
    if (in(a, 15, 75)) return kDown | kRight;
    if (in(a, 75, 105)) return kDown;
    if (in(a, 105, 165)) return kDown | kLeft;
    if (in(a, 165, 195)) return kLeft;
    if (in(a, 195, 255)) return kUp | kLeft;
    if (in(a, 255, 285)) return kUp;
    return kUp | kRight;
  }
  const TmqUiArea &F = r[0], &C = r[1];
  // Shared columns decide before shared rows, and both before the angle, so a wide neighbour below
  // counts as down even when its centre lies far to the side.
  if (F.top != C.top && F.left <= C.right && C.left < F.right) return C.top < F.top ? kUp : kDown;
  if (F.right != C.right && F.top <= C.bottom && C.top <= F.bottom) return F.right >= C.right ? kLeft : kRight;
  if (tmq_ui_AreaContains(&F, &C) != 0 || tmq_ui_AreaContains(&C, &F) != 0)
    return ((F.left + F.right) & ~1) < ((C.left + C.right) & ~1) ? kRight : kLeft;
  const bool rowsOverlap = F.bottom > C.top && F.top < C.bottom;
  // From here the angle proposes a direction and the rectangles must confirm it, else the answer
  // is 0. A box at 0..99 by 0..39 and a candidate at 150..249 by 60..99 have an angle of about 22
  // degrees and no shared rows or columns, which gives down and right, 10.
  if ((a >= 0 && a <= 7) || a > 353) return rowsOverlap && C.left >= F.right ? kRight : 0;
  if (in(a, 7, 83)) return F.bottom <= C.top && C.left > F.right ? kDown | kRight : 0;
  if (in(a, 83, 97)) return F.bottom <= C.top && C.left <= F.right && C.right >= F.left ? kDown : 0;
  if (in(a, 97, 173)) return F.bottom <= C.top && C.right < F.left ? kDown | kLeft : 0;
  if (in(a, 173, 187)) return rowsOverlap && C.right < F.left ? kLeft : 0;
  if (in(a, 187, 263)) return F.top > C.bottom && C.right < F.left ? kUp | kLeft : 0;
  if (in(a, 263, 277)) return F.top >= C.bottom && C.left <= F.right && C.right >= F.left ? kUp : 0;
  if (in(a, 277, 353)) return F.top > C.bottom && C.left > F.right ? kUp | kRight : 0;
  return 0;
}

int32_t tmq_ui_CompareFocusCandidate(TmqUiHandle from, TmqUiHandle candidate, int32_t direction, TmqUiHandle* best,
                                     double* bestDistance, TmqUiHandle* second, double* secondDistance) {
  if (best == nullptr || bestDistance == nullptr || second == nullptr || secondDistance == nullptr) return 0;
  double d = 0;
  const int32_t found = tmq_ui_DirectionBetween(from, candidate, direction, &d);
  // The strict comparison keeps the earlier of two equally distant candidates, so the order of the
  // calls matters.
  if (found == direction && d < *bestDistance) {
    *best = candidate;
    *bestDistance = d;
    return 1;
  }
  // One shared direction bit is enough here: for a move right (8), a candidate found at down and
  // right (10) can become second. An exact match that is no nearer than the best is also tried.
  if ((found & direction) != 0 && d < *secondDistance) {
    *second = candidate;
    *secondDistance = d;
    return 1;
  }
  return 0;
}
