#include "tile/route/route_in_window.h"

#include <algorithm>

#include "core/routes.h"
#include "tile/ogl/route_gl/route_buffers.h"
#include "tile/ogl/route_gl/route_layers.h"
#include "tile/ogl/scene/gl_route_step.h"
#include "tile/render/windows.h"
#include "tile/renderer.h"
#include "tile/route/route.h"
#include "tile/route/route_walker.h"
#include "util/byte_io.h"

namespace {

// The style block's head and its records.
constexpr int32_t kBlockHead = 16;
constexpr int32_t kBlockStride = 4, kBlockCount = 8, kBlockOffset = 12;
constexpr int32_t kRecordSize = 16;
constexpr int32_t kRecordKey = 0, kRecordFirst = 4, kRecordLast = 6, kRecordReserved = 8, kRecordStyle = 12;

// Display word 0: the driven-part mode and the direction marks.
constexpr uint32_t kDisplayDrawingBits = (7u << 4) | (3u << 12);

constexpr int kRenderSoftware = 0, kRenderGlBuffers = 2;
constexpr int kWholeRoutePass = 3;
constexpr int32_t kPlainRunPoints = 800;

// The shape's points as one line, in runs the run drawer takes.
int32_t DrawPlainLine(TmqRouteDisplay* d, TmqRouteLineContext* c) {
  const int32_t total = static_cast<int32_t>(d->shapes->pointCount);
  const TmqMapPoint* area = tmq_hc_ShapePointArea(d->shapes);
  if (area == nullptr || total < 2) return 0;
  std::vector<TmqShapePoint> run;
  std::vector<int32_t> scratch(2 * kRouteScratchSlots);
  for (int32_t start = 0; start + 1 < total; start += kPlainRunPoints - 1) {
    const int32_t count = std::min(kPlainRunPoints, total - start);
    run.clear();
    for (int32_t i = 0; i < count; ++i) run.push_back(TmqShapePoint{area[start + i].x, area[start + i].y, 0});
    const int32_t rc = tmq_tile_DrawRouteRunSoft(d, c, run.data(), count, 0, scratch.data(),
                                                 static_cast<int32_t>(scratch.size() / 2), nullptr);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace

bool tmq_tile_ReadRouteStyleBlock(const uint8_t* block, int32_t length, std::vector<TmqRouteSegmentStyle>* out) {
  if (out == nullptr || length < kBlockHead) return false;
  const ByteSpan b(block, static_cast<size_t>(length));
  const int32_t stride = b.i32(kBlockStride), count = b.i32(kBlockCount), offset = b.i32(kBlockOffset);
  if (stride < kRecordSize || count < 0 || offset < kBlockHead) return false;
  if (!b.has(offset, int64_t{stride} * count)) return false;
  std::vector<TmqRouteSegmentStyle> records;
  records.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const ByteSpan r = b.sub(offset + int64_t{stride} * i, kRecordSize);
    records.push_back(TmqRouteSegmentStyle{r.u32(kRecordKey), r.u16(kRecordFirst), r.u16(kRecordLast),
                                           r.u32(kRecordReserved), r.u32(kRecordStyle)});
  }
  *out = std::move(records);
  return true;
}

int32_t tmq_tile_DrawRouteInWindow(TmqTileRenderer* r, const TmqRouteHolderView* route, TmqShapeBufferHeader* shapes,
                                   int window, int32_t routeStyle, int32_t passedStyle, const uint8_t* styleBlock,
                                   int32_t blockLength) {
  if (r == nullptr || route == nullptr || shapes == nullptr || route->state != 1 || route->segmentCount < 1) return -1;
  if (const int rc = tmq_tile_CheckWindow(r, window); rc != 0) return rc;
  const int kind = tmq_tile_GetWindowRenderKind(r, window);
  // The route's own display record: the handed-in route, no vehicle on it.
  TmqRouteDisplay d;
  d.renderer = r;
  d.route = route;
  d.shapes = shapes;
  d.drawingMode = r->display.labelFlags & kDisplayDrawingBits;
  std::vector<TmqRouteSegmentStyle> styles;
  const bool styled =
      styleBlock != nullptr && tmq_tile_ReadRouteStyleBlock(styleBlock, blockLength, &styles) && !styles.empty();
  d.styles = styled ? styles.data() : nullptr;
  d.styleCount = styled ? static_cast<int32_t>(styles.size()) : 0;
  std::vector<uint8_t> area(tmq_tile_RouteWorkAreaSize(route->segmentCount), 0);
  tmq_tile_InitRouteWorkArea(&d, area.data(), route->segmentCount);
  if (kind == kRenderGlBuffers) {
    if (r->glHooks.engine == nullptr) return kRouteInWindowNoGl;
    return tmq_gl_DrawRouteBuffers(r->glHooks.engine, &d, nullptr, window, routeStyle, 1, false);
  }
  if (kind != kRenderSoftware) {
    TmqGlRouteLayers* layers = tmq_gl_SceneRouteLayers(r->glHooks.engine);
    if (layers == nullptr) return kRouteInWindowNoGl;
    return tmq_tile_DrawRouteByHooks(layers, &d, nullptr, window, routeStyle, passedStyle, nullptr, 0);
  }
  const TmqTileView* view = r->windows[window].view;
  if (view == nullptr) return -1;
  if (styled) return tmq_tile_DrawRouteLinks(&d, route, view, kWholeRoutePass, passedStyle, routeStyle, window);
  TmqRouteLineContext c;
  c.renderer = r;
  c.view = view;
  c.window = window;
  c.passedStyle = passedStyle;
  c.routeStyle = routeStyle;
  return DrawPlainLine(&d, &c);
}
