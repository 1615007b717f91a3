// Road models of kind-17 cells as the route on the 3-D road models reads them.
// Input: the cell's block; every link of its entry table (as far as the table
// reads), beside a few fixed ids, is looked up, its points copied both ways and
// walked by fraction, and its marked range must name points of the model; its
// road-surface points are taken as the route on a building square takes them,
// whole and cut, both ways, into an output of their count.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tile/ogl/road_models/road_model_entries.h"
#include "tile/ogl/route_gl/route_square_blocks.h"
#include "util/byte_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<uint8_t> block(data, data + size);  // its own exact allocation
  const ByteSpan span(block.data(), block.size());
  std::vector<int32_t> links = {0, 1, -1, 0x7FFF, -0x8000};
  const int32_t count = span.u16(52);
  const int64_t table = span.i32(56, -1);
  for (int32_t i = 0; i < count && i < 64 && span.has(table + 20 * int64_t{i}, 2); ++i)
    links.push_back(span.i16(table + 20 * int64_t{i}));
  TmqDalCell cell{};
  cell.kind = 17;
  cell.data = block.data();
  cell.size = static_cast<int32_t>(block.size());
  std::vector<TmqScenePoint> points;
  for (int32_t link : links) {
    TmqRoadModel m;
    const int rc = tmq_gl_ReadRoadModel(&cell, link, &m);
    if (rc != 0) continue;
    if (m.count < 0 || m.points.size != static_cast<size_t>(12 * m.count)) std::abort();
    if (m.HasRange() && (m.first > m.last || m.last >= m.count)) std::abort();
    points.assign(static_cast<size_t>(m.count), TmqScenePoint{});
    for (const bool forward : {true, false})
      if (tmq_gl_CopyRoadModel(&m, forward, 1 << 16, -(1 << 16), points.data(), m.count) != m.count) std::abort();
    for (const float f : {0.0f, 0.5f, 1.0f, 2.0f}) {
      TmqScenePoint at;
      float total = 0;
      const int32_t k = tmq_gl_PointAtFractionUnit(1.0f / 65536, points.data(), m.count, f, &at, &total);
      // A segment of the model; -1 for a model of fewer than two points.
      const int32_t low = m.count >= 2 ? 0 : -1, high = m.count >= 2 ? m.count - 2 : -1;
      if (k < low || k > high) std::abort();
    }
    std::vector<TmqGlFloatPoint> surface(static_cast<size_t>(m.count) + 2);
    const auto capacity = static_cast<int32_t>(surface.size());
    for (const TmqGlRouteLinkSpan span :
         {TmqGlRouteLinkSpan{}, TmqGlRouteLinkSpan{0.25, 0.75}, TmqGlRouteLinkSpan{0.5, 0.5}})
      for (const bool reversed : {false, true}) {
        const int32_t n =
            tmq_gl_RouteMeshPoints(1e6, -1e6, 1e6 + 5, -1e6 - 5, m, reversed, span, surface.data(), capacity);
        if (n < 0 || n > capacity || (m.count >= 2 && n < 2)) std::abort();
      }
  }
  return 0;
}
