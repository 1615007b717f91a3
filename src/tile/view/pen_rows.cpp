// Per-row line widths, polyline level heights and the screen-panel test.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tile/view/pens.h"
#include "tile/view/view.h"
#include "util/geometry.h"

namespace {

constexpr int kLevels = 5;

// Height in pixels of a level value (tenths of a level). Values past the top level
// take the whole stack: there is no level above it to take a fraction of.
int16_t LevelHeightPx(const TmqMapWindow& w, const TmqTileView& v, int32_t value) {
  // The negated comparison also rejects a NaN scale. The value itself must not be negative, since
  // it indexes levelHeights; the caller raises it to 0 first.
  if (w.levelHeights == nullptr || !(v.metresPerPixelX > 0)) return 0;
  const int32_t whole = value / 10;
  float h = 0;
  for (int i = 0; i < whole && i < kLevels; ++i) h += w.levelHeights[i];
  // For value 25, levels 0 and 1 count whole and 5/10 of level 2 is added.
  if (whole < kLevels) h += static_cast<float>(value % 10) * w.levelHeights[whole] * 0.1f;
  const double z = h * (1 / v.metresPerPixelX);
  return static_cast<int16_t>(static_cast<int32_t>(std::clamp(z, -2147483648.0, 2147483647.0)));
}

}  // namespace

void tmq_tile_SetRowWidthsOn(TmqTileRenderer* renderer, const TmqTileView* view, int window) {
  renderer->windows[window].rowWidthsOn = view->Kind() == kViewKindPerspective ? 1 : 0;
}

void tmq_tile_SetRowWidths(TmqTileRenderer* renderer, const TmqTileView* view, int32_t width, int32_t mode) {
  TmqMapWindow& w = renderer->windows[view->windowIndex];
  // The bottom row is inclusive, hence the + 1 to get a row count.
  int32_t rows = view->screenRect.bottom + 1;
  if (rows <= 0 || w.rowWidths == nullptr) return;
  rows = std::min(rows, kRowWidthRows);
  // A top row below the table's end leaves nothing to grade.
  const int32_t top = std::min(std::max(view->screenRect.top, 0), rows);
  w.rowWidthsOn = 0;
  if (view->Kind() != kViewKindPerspective) {
    // Flat views fill the whole table, not just the visible rows, and leave rowWidthsOn at 0.
    memset(w.rowWidths, static_cast<uint8_t>(width), kRowWidthRows);
    return;
  }
  w.rowWidthsOn = 1;
  const int32_t d = static_cast<int16_t>(width + (mode == 1 ? 4 : 6));
  // A target this thin leaves nothing to grade, so every visible row gets the same width.
  if (d <= 2) {
    memset(w.rowWidths, static_cast<uint8_t>(d), static_cast<size_t>(rows));
    return;
  }
  memset(w.rowWidths, 1, static_cast<size_t>(top));
  const int64_t m = rows - top;
  for (int64_t i = 0; i < m; ++i) {
    // The width runs linearly from d / 41 at the top row to just under d at the last. With d = 10
    // and m = 100, row 0 gives 0 and is raised to 1, row 50 gives 5 and row 99 gives 9. When top
    // equals rows, m is 0 and the loop body with its division is not entered.
    const auto v = static_cast<uint8_t>((d * m + 40 * d * i) / (41 * m));
    w.rowWidths[top + i] = v == 0 ? 1 : v;
  }
}

int tmq_tile_SetPointLevelHeights(const TmqTileRenderer* renderer, const TmqTileView* view, int32_t* points,
                                  int32_t count, int32_t level0, int32_t level1) {
  if (count < 1 || points == nullptr) return 0;
  const TmqMapWindow& w = renderer->windows[view->windowIndex];
  // A non-zero render kind lifts both ends by 10 tenths, one whole level.
  if (((w.flags >> kWindowRenderKindShift) & 3u) != 0) {
    level0 += 10;
    level1 += 10;
  }
  level0 = std::max(level0, 0);
  level1 = std::max(level1, 0);
  auto z = [&](int32_t k) -> int32_t& { return points[3 * k + 2]; };
  const int16_t z0 = LevelHeightPx(w, *view, level0);
  if (count == 1) {
    z(0) = z0;
    return 0;
  }
  const int16_t z1 = LevelHeightPx(w, *view, level1);
  z(0) = z0;
  z(count - 1) = z1;
  auto seg = [&](int32_t k) {
    const int64_t dx = static_cast<int64_t>(points[3 * (k + 1)]) - points[3 * k];
    const int64_t dy = static_cast<int64_t>(points[3 * (k + 1) + 1]) - points[3 * k + 1];
    // The squared length is capped at INT32_MAX before the narrowing cast, so a very long segment
    // counts as about 46340.
    return static_cast<int64_t>(tmq_geo_ISqrt(static_cast<int32_t>(std::min<int64_t>(dx * dx + dy * dy, INT32_MAX))));
  };
  int64_t total = 0;
  // Lengths matter only if there are inner points and the ends differ in height. Otherwise total
  // stays 0 and the inner points take z0 without a division.
  if (z0 != z1 && count > 2) {
    for (int32_t k = 0; k + 1 < count; ++k) total += seg(k);
  }
  int64_t before = 0;
  for (int32_t k = 1; k + 1 < count; ++k) {
    before += seg(k - 1);
    // Height follows distance along the line, not the point index: from 0 to 30 over segments of
    // 10 and 20, the middle point gets 10.
    z(k) = total <= 0 ? z0 : static_cast<int16_t>(z0 + ((static_cast<int64_t>(z1) - z0) * before) / total);
  }
  return 0;
}

int tmq_tile_IsClearOfPanels(const TmqTileRenderer* renderer, const TmqTileView* view, int32_t x, int32_t y) {
  if (renderer == nullptr || view == nullptr) return 1;
  if (renderer->panelCount < 1 || renderer->panelCount > 3) return 1;
  for (int i = 0; i < renderer->panelCount; ++i) {
    // The first panel whose right edge lies beyond x decides alone, so the panels must be stored
    // from left to right. Only the right and bottom edges are looked at.
    if (renderer->panels[i].right > x) return y >= renderer->panels[i].bottom ? 1 : 0;
  }
  return 1;
}
