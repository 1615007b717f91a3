/*
 * Classifies the exits of a junction by turn direction and paints two pictures of it: a background
 * with the roads, and an arrow along one exit. A Frame turns map points into metres around the
 * node and then into pixels with the approach pointing up; a Canvas paints those pixels. Both
 * pictures build the same Frame from the same sketch, so the arrow lies exactly on the roads of
 * the background.
 */
#include "mapc/junction_pictures.h"

#include <algorithm>
#include <cmath>

#include "mapc/map_grid.h"

namespace mapc {

namespace {

constexpr double kMetresPerUnit = 111319.49 / kUnitsPerDegree;
constexpr double kPi = 3.14159265358979323846;
// Pixels per metre ahead and sideways.
constexpr double kForwardScale = 0.64;
// Twice the forward scale, so angles on the screen are not the real ones: a 45 degree turn looks
// about 63 degrees off the vertical. Turn classes are therefore computed in metres, not in pixels.
constexpr double kLateralScale = 1.28;
constexpr double kNodeRow = kPictureHeight * 2.0 / 3.0;
constexpr double kHeadingReach = 30.0;  // metres back along the approach that give its heading
constexpr double kTurnReach = 40.0;     // metres along an exit that give its direction
constexpr double kArrowBack = 100.0, kArrowAhead = 160.0;
constexpr double kArrowMargin = 30.0;  // pixels kept free around the arrow's head
constexpr int kSkyRows = 20;

struct Vec {
  double x = 0, y = 0;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double norm(Vec a) { return std::sqrt(dot(a, a)); }

// Packs a colour into 16 bits, 5 for red, 6 for green and 5 for blue, dropping the low bits:
// rgb(150, 200, 240) becomes 18, 50 and 30, which is 0x965E.
constexpr uint16_t rgb(int r, int g, int b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

struct Palette {
  uint16_t sky, ground, edge, road, arrow, outline;
};
constexpr Palette kDay{rgb(150, 200, 240), rgb(120, 170, 100), rgb(250, 250, 250),
                       rgb(110, 110, 115), rgb(255, 150, 0),   rgb(255, 255, 255)};
constexpr Palette kNight{rgb(10, 15, 40), rgb(20, 40, 30),   rgb(150, 150, 150),
                         rgb(60, 60, 70), rgb(80, 200, 255), rgb(200, 200, 200)};

// Metres east and north of the junction node, and the frame of the approach:
// `ahead` the direction of travel into the node, `right` to its right.
class Frame {
 public:
  // The origin is the last approach point, or the first point of the first exit when there is no
  // approach. The heading comes from a point up to 30 metres back rather than from the last
  // segment, so a tiny kink at the node does not turn the whole picture. Without a usable length
  // the frame faces north.
  explicit Frame(const JunctionSketch& j) {
    origin_ =
        j.approach.empty() ? (j.exits.empty() || j.exits[0].empty() ? MapPoint{} : j.exits[0][0]) : j.approach.back();
    // Degrees of longitude shrink with the cosine of the latitude (half the length at 60 degrees).
    // One value for the origin serves the whole sketch, as a junction is small.
    cos_lat_ = std::cos(origin_.y / kUnitsPerDegree * kPi / 180.0);
    std::vector<Vec> back;
    for (auto it = j.approach.rbegin(); it != j.approach.rend(); ++it) back.push_back(local(*it));
    const Vec from = along(back, kHeadingReach);
    const double n = norm(from);
    ahead_ = n > 0 ? Vec{-from.x / n, -from.y / n} : Vec{0, 1};
    // The heading turned clockwise by 90 degrees: north (0, 1) gives east (1, 0).
    right_ = {ahead_.y, -ahead_.x};
  }
  Vec local(const MapPoint& p) const {
    return {(static_cast<double>(p.x) - origin_.x) * cos_lat_ * kMetresPerUnit,
            (static_cast<double>(p.y) - origin_.y) * kMetresPerUnit};
  }
  // Forward and sideways metres of a local point.
  double forward(Vec v) const { return dot(v, ahead_); }
  double lateral(Vec v) const { return dot(v, right_); }
  Vec screen(Vec v) const {
    // Rows count downwards, so going forward lowers y. A point 100 metres ahead and 50 to the
    // right lands 64 rows above the node and 64 columns right of the centre.
    return {kPictureWidth / 2.0 + lateral(v) * kLateralScale, kNodeRow - forward(v) * kForwardScale};
  }
  std::vector<Vec> locals(const std::vector<MapPoint>& pts) const {
    std::vector<Vec> out;
    for (const MapPoint& p : pts) out.push_back(local(p));
    return out;
  }
  // The point `reach` metres along a polyline (its last point when shorter).
  static Vec along(const std::vector<Vec>& line, double reach) {
    if (line.empty()) return {};
    double done = 0;
    for (std::size_t i = 1; i < line.size(); ++i) {
      const double len = norm(line[i] - line[i - 1]);
      // Interpolates inside the segment that reaches the distance: with segments of 20 and 40
      // metres and a reach of 30, the point is a quarter of the way along the second. The test of
      // len keeps repeated points from dividing by zero.
      if (len > 0 && done + len >= reach) return line[i - 1] + (line[i] - line[i - 1]) * ((reach - done) / len);
      done += len;
    }
    return line.back();
  }
  // The first `reach` metres of a polyline.
  static std::vector<Vec> head(const std::vector<Vec>& line, double reach) {
    std::vector<Vec> out;
    double done = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (i == 0) {
        out.push_back(line[0]);
        continue;
      }
      const double len = norm(line[i] - line[i - 1]);
      if (done + len >= reach) {
        // A repeated point adds nothing here, as its position is already the last one in the
        // result.
        if (len > 0) out.push_back(line[i - 1] + (line[i] - line[i - 1]) * ((reach - done) / len));
        return out;
      }
      done += len;
      out.push_back(line[i]);
    }
    return out;
  }

 private:
  MapPoint origin_;
  double cos_lat_ = 1;
  Vec ahead_{0, 1}, right_{1, 0};
};

class Canvas {
 public:
  explicit Canvas(uint16_t fill) : px_(static_cast<std::size_t>(kPictureWidth) * kPictureHeight, fill) {}
  void rows(int from, int to, uint16_t c) {
    for (int y = std::max(from, 0); y < std::min(to, kPictureHeight); ++y)
      std::fill_n(px_.begin() + static_cast<std::ptrdiff_t>(y) * kPictureWidth, kPictureWidth, c);
  }
  // A line of `width` pixels with round ends along screen points.
  void stroke(const std::vector<Vec>& line, double width, uint16_t c) {
    const double r = width / 2;
    // Written as i + 1 < size because size - 1 would wrap for an empty line. A line of one point
    // is drawn as a disc.
    for (std::size_t i = 0; i + 1 < line.size() || (line.size() == 1 && i == 0); ++i) {
      const Vec a = line[i], b = line.size() == 1 ? line[i] : line[i + 1];
      const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - r)));
      const int x1 = std::min(kPictureWidth - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + r)));
      const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - r)));
      const int y1 = std::min(kPictureHeight - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + r)));
      const Vec ab = b - a;
      const double len2 = dot(ab, ab);
      // Only the pixels of each row near the band of width `width` along the
      // segment's line are tested (with a margin of two pixels, far above
      // any rounding): the rest of the box lies farther than r from it.
      const double reach = r * std::sqrt(len2);
      // The band's limits divide by ab.y, so a level segment or a single point tests its full box
      // instead.
      const bool banded = std::abs(ab.y) > 1e-6;
      for (int y = y0; y <= y1; ++y) {
        int from = x0, to = x1;
        if (banded) {
          // Solves for the x values on this row whose distance from the infinite line is r. For a
          // segment from (0, 0) to (30, 40) with r = 9, a row centre at 20 gives c = 600 and reach
          // = 450, so lo = 3.75 and hi = 26.25. An upward segment has a negative ab.y, which swaps
          // the two.
          const double c = ab.x * (y + 0.5 - a.y);
          double lo = a.x + (c - reach) / ab.y, hi = a.x + (c + reach) / ab.y;
          if (lo > hi) std::swap(lo, hi);
          // The clamp to just outside the box comes before the cast, because a nearly level
          // segment can push lo far below the range of int.
          from = std::max(x0, static_cast<int>(std::max(std::floor(lo - 0.5) - 2, x0 - 1.0)));
          to = std::min(x1, static_cast<int>(std::min(std::ceil(hi - 0.5) + 2, x1 + 1.0)));
        }
        for (int x = from; x <= to; ++x) {
          const Vec p{x + 0.5, y + 0.5};
          // Clamping t to the segment makes the ends round: beyond an end, the distance is
          // measured to the end point itself.
          const double t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
          const Vec d = p - (a + ab * t);
          if (dot(d, d) <= r * r) set(x, y, c);
        }
      }
      if (line.size() == 1) break;
    }
  }
  void triangle(Vec a, Vec b, Vec c, uint16_t colour) {
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(kPictureWidth - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(kPictureHeight - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    auto side = [](Vec p, Vec q, Vec r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const Vec p{x + 0.5, y + 0.5};
        const double s0 = side(a, b, p), s1 = side(b, c, p), s2 = side(c, a, p);
        // Accepts both windings, so callers need not order the corners; pixels centred on an edge
        // are included.
        if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) set(x, y, colour);
      }
  }
  // Moves the pixels out, so this has to be the last call on a canvas.
  std::vector<uint16_t> take() { return std::move(px_); }

 private:
  // Does no bounds check: callers must clip x and y to the picture first, as stroke() and
  // triangle() do with their boxes.
  void set(int x, int y, uint16_t c) {
    px_[static_cast<std::size_t>(y) * kPictureWidth + static_cast<std::size_t>(x)] = c;
  }
  std::vector<uint16_t> px_;
};

std::vector<Vec> to_screen(const Frame& f, const std::vector<Vec>& line) {
  std::vector<Vec> out;
  for (const Vec& v : line) out.push_back(f.screen(v));
  return out;
}

// The approach's last `reach` metres, from the node backwards.
std::vector<Vec> approach_back(const Frame& f, const JunctionSketch& j, double reach) {
  std::vector<MapPoint> back(j.approach.rbegin(), j.approach.rend());
  return Frame::head(f.locals(back), reach);
}

bool inside(Vec p, double margin) {
  return p.x >= margin && p.x <= kPictureWidth - margin && p.y >= margin && p.y <= kPictureHeight - margin;
}

// Screen points of a line up to where it leaves the frame less the margin.
std::vector<Vec> cut_at_frame(const std::vector<Vec>& line, double margin) {
  std::vector<Vec> out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (inside(line[i], margin)) {
      out.push_back(line[i]);
      continue;
    }
    if (i > 0 && inside(line[i - 1], margin)) {
      // Halve the segment towards the border.
      Vec a = line[i - 1], b = line[i];
      // a stays inside and b outside, so the result never crosses the margin. Twenty halvings
      // bring a 1000 pixel segment to within about 0.001 pixel of the border.
      for (int k = 0; k < 20; ++k) {
        const Vec m = (a + b) * 0.5;
        (inside(m, margin) ? a : b) = m;
      }
      out.push_back(a);
    }
    // Stops at the first later point outside, so a road that comes back into the frame is not
    // picked up again. Only a first point outside is passed over.
    if (i > 0) break;
  }
  return out;
}

}  // namespace

std::vector<int> exit_turn_classes(const JunctionSketch& j) {
  const Frame f(j);
  std::vector<double> angle;
  for (const auto& e : j.exits) {
    const Vec p = Frame::along(f.locals(e), kTurnReach);
    // Degrees off the heading: 0 is straight on, positive is right, and near 180 either way is
    // back. An exit without length counts as 0.
    angle.push_back(norm(p) > 0 ? std::atan2(f.lateral(p), f.forward(p)) * 180.0 / kPi : 0.0);
  }
  // The value angle.size() stands for no straight exit. At most one exit is straight, the one
  // nearest the heading and under 20 degrees: angles of -5, 12 and 50 give straight, slight right
  // and right. On a tie the first exit wins.
  std::size_t straight = angle.size();
  for (std::size_t i = 0; i < angle.size(); ++i)
    if (std::fabs(angle[i]) < 20 && (straight == angle.size() || std::fabs(angle[i]) < std::fabs(angle[straight])))
      straight = i;
  std::vector<int> out;
  for (std::size_t i = 0; i < angle.size(); ++i) {
    const double a = std::fabs(angle[i]);
    const bool right = angle[i] > 0 || (angle[i] == 0 && straight < angle.size() && angle[straight] < 0);
    if (i == straight)
      out.push_back(kTurnStraight);
    else if (a < 45)
      out.push_back(right ? kTurnSlightRight : kTurnSlightLeft);
    else if (a < 120)
      out.push_back(right ? kTurnRight : kTurnLeft);
    else
      out.push_back(right ? kTurnSharpRight : kTurnLeft);
  }
  return out;
}

std::vector<uint16_t> draw_junction_background(const JunctionSketch& j, bool night) {
  const Palette& c = night ? kNight : kDay;
  const Frame f(j);
  Canvas canvas(c.ground);
  canvas.rows(0, kSkyRows, c.sky);
  std::vector<std::vector<Vec>> roads;
  std::vector<Vec> back = to_screen(f, approach_back(f, j, kArrowBack * 2));
  roads.push_back(back);
  for (const auto& e : j.exits) roads.push_back(to_screen(f, f.locals(e)));
  // All edges are painted before any road surface, so no edge line cuts across another road where
  // they meet. The widths 22 and 18 leave 2 pixels of edge on each side.
  for (const auto& r : roads) canvas.stroke(r, 22, c.edge);
  for (const auto& r : roads) canvas.stroke(r, 18, c.road);
  // Painted again over the roads, since exits are drawn at full length and may run up into the sky
  // rows.
  canvas.rows(0, kSkyRows, c.sky);
  return canvas.take();
}

std::vector<uint16_t> draw_junction_arrow(const JunctionSketch& j, std::size_t exit, bool night) {
  const Palette& c = night ? kNight : kDay;
  const Frame f(j);
  // Pixels the arrow does not cover keep the key colour. An exit index out of range, or a path of
  // fewer than two points, returns the picture with nothing but that colour.
  Canvas canvas(kPictureKeyColour);
  if (exit >= j.exits.size()) return canvas.take();
  std::vector<Vec> path = approach_back(f, j, kArrowBack);
  // approach_back() starts at the node; reversing it gives the order of travel, ending at the
  // node. The exit's first point is then skipped below, as it stands for the same node.
  std::reverse(path.begin(), path.end());
  const std::vector<Vec> ahead = Frame::head(f.locals(j.exits[exit]), kArrowAhead);
  path.insert(path.end(), ahead.begin() + (ahead.empty() ? 0 : 1), ahead.end());
  // From the node on, the path ends where it would leave the frame.
  std::vector<Vec> screen = to_screen(f, path);
  // Index of the node in the path: 3 approach points and 4 exit points make 6 in all, and 6 - 3 -
  // 1 = 2 is the third point.
  const std::size_t node_at = screen.size() - (ahead.empty() ? 0 : ahead.size() - 1) - 1;
  std::vector<Vec> tail(screen.begin() + static_cast<std::ptrdiff_t>(node_at), screen.end());
  tail = cut_at_frame(tail, kArrowMargin);
  // Drops the node too, because the cut tail begins with it again.
  screen.resize(node_at);
  screen.insert(screen.end(), tail.begin(), tail.end());
  if (screen.size() < 2) return canvas.take();
  // The head along the last few pixels.
  const Vec end = screen.back();
  Vec from = screen[screen.size() - 2];
  // Walks back to a point at least 12 pixels from the end, so a very short last segment, such as
  // one left by the cut, does not set the direction of the head. If none is that far, the first
  // point of the path is used.
  for (std::size_t i = screen.size() - 1; i-- > 0;) {
    from = screen[i];
    if (norm(end - from) >= 12) break;
  }
  Vec u = end - from;
  const double n = norm(u);
  u = n > 0 ? u * (1 / n) : Vec{0, -1};
  const Vec side{-u.y, u.x};
  // The tip lies 22 pixels past the end of the line, 25 with its outline. That is less than
  // kArrowMargin, so the head still fits when the path was cut at the margin.
  const Vec tip = end + u * 22, left = end + side * 16, right = end - side * 16;
  // The outline goes first and the narrower arrow over it, leaving a rim of 2 pixels along the
  // shaft. Shaft and head share each pass, so no outline shows where they join.
  canvas.stroke(screen, 14, c.outline);
  canvas.triangle(tip + u * 3, left + side * 3 - u * 2, right - side * 3 - u * 2, c.outline);
  canvas.stroke(screen, 10, c.arrow);
  canvas.triangle(tip, left, right, c.arrow);
  return canvas.take();
}

}  // namespace mapc
