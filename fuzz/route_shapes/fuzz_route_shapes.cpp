// The route shape reader, the route queries and the route walker over a route
// shape buffer laid in from route data: shape records and link points as a
// route file brings them, legs of any link counts and ends, and link shapes
// served from the input.
//
// Input: u8 leg count (1-4), per leg: i32 start x, y, end x, y, u16 links;
// u8 route links (1-32), per route link: u8 records (0-8), u8 points (0-16),
// the records (3 x u32), the points (2 x i32); the rest is the link-shape
// service's points (2 x i32 each).
#include <cstdint>
#include <vector>

#include "core/routes/shape_buffer.h"
#include "tile/route/route.h"
#include "tile/route/route_walker.h"
#include "util/byte_io.h"

namespace {

// Reads the input front to back. Past the end u8 gives 0 and stays put, while u16 and u32 move on
// regardless, so the position can pass the size; the code that takes the rest of the input has to
// check for that.
struct Cursor {
  ByteSpan s;
  int64_t at = 0;
  uint8_t u8() { return at + 1 <= static_cast<int64_t>(s.size) ? s.u8(at++) : 0; }
  uint16_t u16() {
    const uint16_t v = s.u16(at);
    at += 2;
    return v;
  }
  uint32_t u32() {
    const uint32_t v = s.u32(at);
    at += 4;
    return v;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
};

// Kept at file scope because ServiceShape's parameters have no place for a context pointer.
ByteSpan g_service;
// Stands in for the link-shape service. The two 16-bit outputs are written first, so a call
// without a point buffer still gets them and succeeds. Link numbers ending in binary 11, and an
// empty service span, give the failure answer.
int ServiceShape(int32_t link, int32_t, int32_t, TmqMapPoint* points, int32_t* count, int16_t* sh, int16_t* eh) {
  if (sh) *sh = static_cast<int16_t>(link & 0x7F);
  if (eh) *eh = -3;
  if (points == nullptr || count == nullptr) return 0;
  const int32_t available = static_cast<int32_t>(g_service.size / 8);
  if (available == 0 || (link & 3) == 3) return -1;
  const int32_t first = link % available;
  // The window into the service points depends on the link alone. With 20 points, link 42 starts
  // at 42 % 20 = 2 and gets the smallest of the caller's room, the 18 points left and 2 + 10 = 12.
  int32_t n = std::min(*count, std::min(available - first, 2 + (link >> 2) % 40));
  for (int32_t i = 0; i < n; ++i)
    points[i] = TmqMapPoint{g_service.i32(8 * (first + i)), g_service.i32(8 * (first + i) + 4)};
  *count = n;
  return 0;
}

int32_t g_runs = 0;
// Holds the renderer to its side of the callback: a run has at least two points, and the passed
// part may equal the run's length but not exceed it.
int CountRun(TmqRouteDisplay*, void*, TmqShapePoint* run, int32_t count, int32_t passed, int32_t*, int32_t,
             const TmqRouteSegmentStyle*) {
  if (count < 2 || passed > count || run == nullptr) __builtin_trap();
  ++g_runs;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Cursor c{ByteSpan(data, size)};
  const int legCount = 1 + c.u8() % 4;
  std::vector<TmqRouteLegView> legs;
  for (int i = 0; i < legCount; ++i) {
    TmqRouteLegView leg;
    leg.startX = c.i32();
    leg.startY = c.i32();
    leg.endX = c.i32();
    leg.endY = c.i32();
    // A leg takes 19 input bytes: four coordinates, the 16-bit link count and one byte for bit 16.
    // The count is cut to 0-39, so it need not agree with the route's links.
    leg.linkWord = static_cast<uint32_t>(c.u16() % 40) << kRouteLegCountShift | (c.u8() & 1u) << 16;
    legs.push_back(leg);
  }
  const int links = 1 + c.u8() % 32;
  std::vector<std::vector<TmqShapeRecord>> records(links);
  std::vector<std::vector<TmqMapPoint>> points(links);
  uint32_t totalRecords = 0, totalPoints = 0;
  for (int i = 0; i < links; ++i) {
    const int nr = c.u8() % 9, np = c.u8() % 17;
    // The braces matter: a braced list is evaluated left to right, so the words are taken in input
    // order.
    for (int k = 0; k < nr; ++k) records[i].push_back(TmqShapeRecord{c.u32(), c.u32(), c.u32()});
    for (int k = 0; k < np; ++k) points[i].push_back(TmqMapPoint{c.i32(), c.i32()});
    totalRecords += nr;
    totalPoints += np;
  }
  // An empty span here makes ServiceShape fail for each link it is asked points for.
  g_service = c.at < static_cast<int64_t>(size) ? ByteSpan(data + c.at, size - static_cast<size_t>(c.at)) : ByteSpan();

  std::vector<uint64_t> block(4096);
  auto* b = tmq_hc_ShapeBufferInit(block.data(), static_cast<uint32_t>(block.size() * 8));
  TmqShapeWriter w(b);
  // Begin needs the totals of all links, hence the counting above. A refusal by the writer at any
  // stage ends the run without a finding.
  if (!w.Begin(static_cast<uint32_t>(links), totalPoints, totalRecords)) return 0;
  for (int i = 0; i < links; ++i)
    if (!w.AddLink(static_cast<uint16_t>(i), records[i].data(), static_cast<uint32_t>(records[i].size()),
                   points[i].data(), static_cast<uint32_t>(points[i].size())))
      return 0;
  if (!w.Finish()) return 0;

  std::vector<int32_t> lengths(static_cast<size_t>(links), 50);
  const TmqRouteHolderView holder{1, static_cast<int16_t>(legCount), legs.data(), links, lengths.data()};
  TmqRouteDisplay d;
  d.shapes = b;
  d.route = &holder;
  d.linkShape = ServiceShape;
  d.catalog = nullptr;
  d.drawingMode = 2u << 4;
  // Rounded up to whole 64-bit words: 20 bytes become 3 words.
  std::vector<uint64_t> area((tmq_tile_RouteWorkAreaSize(legCount) + 7) / 8);
  tmq_tile_InitRouteWorkArea(&d, area.data(), legCount);

  const int32_t shapeLinks = static_cast<int32_t>(b->recordCount);
  TmqMapPoint out[64];
  for (int32_t s = 0; s < shapeLinks; ++s) {
    int32_t n = 64;
    // The count goes in as the room of the buffer and comes back as the points written.
    tmq_tile_GetRouteLinkShape(&d, s, out, &n, area.data(), nullptr);
    if (n < 0 || n > 64) __builtin_trap();
  }
  TmqRouteShapeReader rd;
  if (tmq_tile_BindShapeReader(&d, &rd, 0, area.data(), false) == 0)
    for (int32_t s = 0; s < shapeLinks; ++s)
      tmq_tile_CalcRouteDistance(&rd, tmq_tile_GetRouteCutRecords(area.data()),
                                 tmq_tile_GetRouteDistanceCache(area.data()), s);
  // Without a shape link there is no middle record to take the vehicle's link from, and the
  // vehicle stays as the display was made.
  if (shapeLinks > 0) {
    const TmqShapeRecord& r = tmq_hc_ShapeRecordArea(b)[shapeLinks / 2];
    d.vehicle = TmqRouteVehicle{legs[0].endX, legs[0].endY, static_cast<uint16_t>(r.word1 & 0xFFFF),
                                static_cast<int32_t>(r.linkRef), (1u << 24) | (1u << 30)};
  }
  TmqRoutePosition pos;
  const TmqMapPoint p{legs[0].startX, legs[0].startY};
  tmq_tile_ProjectPointOnRoute(&d, &p, 100, 1, &pos, area.data());
  int32_t distance = 100, link = 0, length = 0;
  tmq_tile_FindShapeLinkAtDistance(&d, &distance, &link, &length, area.data());
  const TmqMapRect all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  tmq_tile_RenderRoute(&d, &all, CountRun, nullptr, kRouteSplitPerLink);
  return 0;
}
