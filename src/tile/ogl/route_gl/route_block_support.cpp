// What the route blocks and the vehicle link piece share (see route_block_support.h).
#include "tile/ogl/route_gl/route_block_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/core_block.h"
#include "core/routes.h"
#include "dal/data_path.h"
#include "tile/ogl/core/gl_buffers.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/geometry/wide_segments.h"
#include "tile/ogl/mesh/line_mesh.h"
#include "tile/ogl/road_models/model_route_link.h"
#include "tile/ogl/route_gl/route_layers.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/ogl/texture/image_cache.h"
#include "tile/ogl/texture/style_textures.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/renderer.h"
#include "tile/style/style_tables.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/geo_types.h"
#include "util/polyline.h"

namespace {

constexpr int32_t kSingleStyle = 10006, kPlannedStyle = 10001;
constexpr int32_t kWideRouteWidth = 60;
constexpr int32_t kFallbackVerticesPerPoint = 8;
constexpr uint32_t kFirstPassVariant = 0x260000, kSecondPassVariant = 0x2C0000, kWideVariant = 8;
constexpr uint32_t kGequal = 0x0206, kAlways = 0x0207, kKeep = 0x1E00, kZero = 0, kLequal = 0x0203;
constexpr int32_t kAllLevelsStencil = 23, kLevelStencilBase = 3;
constexpr uint32_t kStencilMask = 127;
constexpr int32_t kVertexBytes = sizeof(TmqGlVertex);
constexpr uintptr_t kTexCoordOffset = 12;
constexpr int32_t kIndexBytes = sizeof(uint32_t);
// Keeps a piece's vertex numbers within 16 bits and its index room, 2 * 16384 = 32768, below
// UINT16_MAX.
constexpr int32_t kMaxVertexRoom = 16384;
constexpr int32_t kBuildRoomPerVertex = 24;  // a vertex and two 16-bit indices while the mesh is built
constexpr int kBufferStatic = 1;
constexpr uint32_t kUnsignedInt = 0x1405;

// Setting up and ending the draw state both ask this, so the stencil test is switched off exactly
// where it could have been switched on.
bool HasStencil(TmqGlContext* c) { return gl::HasStencilFunc(c) && gl::HasStencilOp(c); }

}  // namespace

// The window being drawn wins over the active one, but only if it is an element of this renderer's
// window array, as its index comes from pointer subtraction. activeWindow is returned unchecked,
// so callers test the range.
int32_t tmq_gl_RouteFrameWindow(const TmqEngine* engine) {
  const auto* r = engine != nullptr ? static_cast<const TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  if (r == nullptr) return 0;
  const TmqGlState* s = tmq_gl_StateOf(engine);
  const TmqMapWindow* w = s != nullptr ? s->currentWindow : nullptr;
  if (w != nullptr && w >= r->windows && w < r->windows + kMapWindowCount) return static_cast<int32_t>(w - r->windows);
  return r->activeWindow;
}

// On false the frame may be partly filled and must not be used. The pointers in it are borrowed
// from the engine, the renderer and the window.
bool tmq_gl_RouteBlockFrame(const TmqGlRouteBlockJob& job, TmqGlRouteBlockFrame* f) {
  if (job.engine == nullptr || job.engine->rendererRecord == nullptr || job.blocks == nullptr) return false;
  f->engine = job.engine;
  f->renderer = static_cast<TmqTileRenderer*>(job.engine->rendererRecord);
  f->gl = tmq_gl_ContextOf(job.engine);
  f->state = tmq_gl_StateOf(job.engine);
  if (f->gl == nullptr || f->state == nullptr) return false;
  TmqTileRenderer* r = f->renderer;
  const int32_t window = tmq_gl_RouteFrameWindow(job.engine);
  if (window < 0 || window >= kMapWindowCount || r->windows[window].view == nullptr) return false;
  const TmqMapWindow& w = r->windows[window];
  f->view = w.view;
  f->buffer = w.pixelBuffer;
  // The stride may be negative, so its absolute value counts. The size is capped at INT32_MAX and
  // cut to a multiple of four: 3 rows with a stride of -10 give 30, then 28.
  f->bufferBytes =
      f->buffer != nullptr
          ? static_cast<uint32_t>(std::min<int64_t>(int64_t{w.height} * std::abs(w.stride), INT32_MAX) & ~int64_t{3})
          : 0;
  f->wide = r->glScene.WideRoute();
  f->drawClock = &r->glScene.drawClock;
  tmq_gl_SceneOrigin(f->state, &f->originX, &f->originY);
  TmqRouteDisplay* d = job.display;
  // Shapes are built on demand, and this has to come before routeActive is worked out, or the
  // first frame after a new route would find nothing to draw. A negative built value counts as not
  // built.
  if (d != nullptr && d->shapes != nullptr && static_cast<int8_t>(d->shapes->built) < 1 && d->buildShapes != nullptr)
    d->buildShapes(d);
  f->routeActive = d != nullptr && d->route != nullptr && d->route->state == 1 && d->shapes != nullptr &&
                   static_cast<int8_t>(d->shapes->built) >= 1 && d->shapes->recordCount > 0 &&
                   tmq_tile_ShapeRecordsOf(d->shapes) != nullptr;
  f->passedMode = d != nullptr ? d->PassedMode() : 0;
  return true;
}

// Returns a copy, so the caller's view keeps its own scale. The display's scale replaces it only
// when both axes are positive; a state not yet set up leaves the view as it was.
TmqTileView tmq_gl_RouteWidthView(const TmqTileView& view, const TmqGlState* state) {
  TmqTileView v = view;
  if (state != nullptr && state->display.worldUnitsPerPixel[0] > 0 && state->display.worldUnitsPerPixel[1] > 0) {
    v.metresPerPixelX = state->display.worldUnitsPerPixel[0];
    v.metresPerPixelY = state->display.worldUnitsPerPixel[1];
  }
  return v;
}

// The rule is chosen with the frame's view, while the widths are worked out with the view from
// tmq_gl_RouteWidthView. On false the line is only partly set.
bool tmq_gl_RouteLineSetupOf(const TmqGlRouteBlockJob& job, const TmqGlRouteBlockFrame& f, TmqGlRouteLineSetup* line) {
  TmqTileRenderer* r = f.renderer;
  if (r->style == nullptr) return false;
  line->style = job.singleLayer ? kSingleStyle : kPlannedStyle;
  line->rule = tmq_gl_RouteClassRule(r->style, f.view, line->style);
  if (line->rule == nullptr) return false;
  const TmqLineStyle* fill = nullptr;
  const TmqLineStyle* border = nullptr;
  const TmqTileView widths = tmq_gl_RouteWidthView(*f.view, f.state);
  const int wrap =
      tmq_gl_GetLineStyleParams(r, &widths, line->rule, f.wide ? kWideRouteWidth : 0, &fill, &border, &line->params);
  // A negative result counts as no wrapping, the same as 0.
  line->wrap = wrap > 0 ? wrap : 0;
  line->hasBorder = line->rule->outlineStyle >= 0;
  // The offset is not set here: tmq_gl_AddRouteMesh moves it on from piece to piece, so the caller
  // decides where the pattern starts. A repeat length that is not positive falls back to 1.
  TmqGlLineStyle& s = line->lineStyle;
  s.imageHeight = s.textureHeight = 1.0f;
  s.imageWidth = s.textureWidth = line->params.repeatAlong > 0 ? line->params.repeatAlong : 1.0f;
  s.lineWidth = line->params.width;
  s.capStep = line->params.joinStep;
  return true;
}

// Runs the segment builder without output arrays just to get its vertex count. The result is never
// below 8: a count of 14 gives 14, while a count of 6, a failure or a line without width gives 8.
int32_t tmq_gl_RouteVerticesPerPoint(const TmqGlLineParams& p) {
  int32_t n = 0;
  if (p.width > 0 && p.joinStep > 0 &&
      tmq_gl_LineSegmentVertices(0, 0, p.width, 0, nullptr, p.width, p.width, p.joinStep, 3, nullptr, &n, 8) == 0 &&
      n > kFallbackVerticesPerPoint)
    return n;
  return kFallbackVerticesPerPoint;
}

// The list is first sized to the limit as room for the call and then cut to what was read; a
// negative count becomes 0. The lock covers just the read. A link with fewer than two points
// cannot be drawn as a line.
bool tmq_gl_ReadRouteLinkPoints(TmqRouteDisplay* d, int32_t link, TmqGlRouteLinkPoints* out) {
  out->map.assign(kGlRouteLinkPointLimit, TmqMapPoint{});
  tmq_tile_RouteLock(d);
  const int32_t n = tmq_tile_GetShapeLinkPoints(d, link, out->map.data(), kGlRouteLinkPointLimit, 0, 1,
                                                &out->startLevel, &out->endLevel);
  tmq_tile_RouteUnlock(d);
  out->map.resize(static_cast<size_t>(std::clamp(n, 0, kGlRouteLinkPointLimit)));
  return out->map.size() >= 2;
}

// Gives the link's model points relative to the origin and returns their number, or 0 with an
// empty list when the link, its cell or its model gives no line.
int32_t tmq_gl_RouteLinkModelPoints(TmqEngine* engine, TmqRouteDisplay* d, int32_t link, double originX,
                                    double originY, std::vector<TmqGlFloatPoint>* out) {
  out->clear();
  if (d == nullptr || d->shapes == nullptr || link < 0 || link >= static_cast<int32_t>(d->shapes->recordCount))
    return 0;
  // The model lies in its cell's mercator metres; a view record of one unit a
  // metre whose origin puts the cell's centre at its mercator offset from the
  // origin hands the points over around the origin.
  const int32_t cell = static_cast<int32_t>(tmq_tile_ShapeRecordsOf(d->shapes)[link].linkRef);
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (tmq_dal_cell_rect(cell, &x0, &y0, &x1, &y1) < 0) return 0;
  const double cx = (static_cast<double>(x0) + x1) / 2, cy = (static_cast<double>(y0) + y1) / 2;
  double mx = 0, my = 0;
  tmq_tile_DegToWebMercator(cx / kTmqUnitsPerDegree, cy / kTmqUnitsPerDegree, &mx, &my);
  TmqTileView view;
  view.metresPerUnitX = view.metresPerUnitY = 1;
  // With the cell's centre 300 m east of the origin, the view's centre lies 300 left of cx, so a
  // point at cx comes out at 300. A scale of 1 keeps the model's metres unchanged.
  view.centreMetresX = cx - (mx - originX);
  view.centreMetresY = cy - (my - originY);
  std::vector<TmqFloatPoint3> points(kGlRouteLinkPointLimit);
  // The model points are read under the same lock as the map points, since both depend on the
  // display's shapes.
  tmq_tile_RouteLock(d);
  const int32_t n = tmq_gl_GetModelRouteLink(engine, d, nullptr, &view, link, false, nullptr, points.data(),
                                             kGlRouteLinkPointLimit);
  tmq_tile_RouteUnlock(d);
  if (n < 2) return 0;
  for (int32_t i = 0; i < n; ++i) out->push_back(TmqGlFloatPoint{points[i].x, points[i].y, points[i].z});
  return n;
}

// Edges that merely touch count as meeting. A cell whose rectangle cannot be read, or a missing
// view, counts as not in view.
bool tmq_gl_RouteCellMeetsView(int32_t cell, const TmqTileView* view) {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (view == nullptr || tmq_dal_cell_rect(cell, &x0, &y0, &x1, &y1) < 0) return false;
  const auto& v = view->mapRect;
  return !(x1 < v.minX || x0 > v.maxX || y1 < v.minY || y0 > v.maxY);
}

// The cells come out in the order the route first reaches them. The list stops at capacity without
// a sign, so a result equal to capacity may be incomplete.
int32_t tmq_gl_RouteCellsInView(const TmqRouteDisplay* d, const TmqTileView* view, int32_t* cells, int32_t capacity) {
  if (d == nullptr || d->shapes == nullptr || view == nullptr) return 0;
  const TmqShapeRecord* records = tmq_tile_ShapeRecordsOf(d->shapes);
  if (records == nullptr) return 0;
  int32_t n = 0;
  for (uint32_t i = 0; i < d->shapes->recordCount && n < capacity; ++i) {
    const auto cell = static_cast<int32_t>(records[i].linkRef);
    // Links of one cell follow each other along the route: a cell is tested once per run of them.
    if (i > 0 && static_cast<int32_t>(records[i - 1].linkRef) == cell) continue;
    // The route can come back to a cell after leaving it: for A A B A, the last A starts a new run
    // and is dropped here because it is already listed.
    if (std::find(cells, cells + n, cell) != cells + n || !tmq_gl_RouteCellMeetsView(cell, view)) continue;
    cells[n++] = cell;
  }
  return n;
}

// The value is meant for comparing with an earlier one. 0 stands for no drawable route, which is
// why a hash of 0 is turned into 1 at the end.
uint64_t tmq_gl_RouteBlocksStamp(const TmqRouteDisplay* d) {
  if (d == nullptr || d->route == nullptr || d->shapes == nullptr || d->route->state != 1) return 0;
  const TmqShapeRecord* records = tmq_tile_ShapeRecordsOf(d->shapes);
  if (records == nullptr) return 0;
  // FNV-1a, a word at a time, over the route's legs and the shape links they are drawn from.
  uint64_t h = 1469598103934665603ull;
  // The exclusive or comes before the multiplication, so the order of the words matters: the same
  // links in another order give another stamp. The product wraps at 64 bits, as intended for a
  // hash.
  auto mix = [&h](uint32_t v) { h = (h ^ v) * 1099511628211ull; };
  const TmqRouteHolderView& route = *d->route;
  // The counts go in along with the contents, so a change in the number of legs or links shows as
  // well.
  mix(static_cast<uint32_t>(route.segmentCount));
  mix(static_cast<uint32_t>(route.linkCount));
  for (int32_t i = 0; route.segments != nullptr && i < route.segmentCount; ++i) {
    mix(static_cast<uint32_t>(route.segments[i].startX));
    mix(static_cast<uint32_t>(route.segments[i].startY));
    mix(static_cast<uint32_t>(route.segments[i].endX));
    mix(static_cast<uint32_t>(route.segments[i].endY));
  }
  mix(d->shapes->recordCount);
  for (uint32_t i = 0; i < d->shapes->recordCount; ++i) {
    mix(records[i].word1);
    mix(records[i].linkRef);
  }
  return h == 0 ? 1 : h;
}

// Call before the draws of a pass and match it with tmq_gl_RouteBlockEndState, which puts back the
// depth function and switches the tests off.
void tmq_gl_RouteBlockDrawState(const TmqGlRouteBlockFrame& f, int32_t pass, int32_t level) {
  TmqGlContext* c = f.gl;
  if (HasStencil(c)) {
    gl::Enable(c, gl::Enum(c, gl_enum::kStencilTest));
    const bool all = level == kGlRouteAllLevels;
    // Level 0 gives 100 / 10 + 3 = 13, level 20 gives 15 and level -10 gives 12. The division
    // drops the rest, so levels 0 to 9 share 13. A level of 100 would reach the 23 used for all
    // levels.
    const int32_t ref = all ? kAllLevelsStencil : (level + 100) / 10 + kLevelStencilBase;
    // A pixel is drawn where the reference is at least the stored value, both cut to the low seven
    // bits, so areas marked with a higher value stay uncovered.
    gl::StencilFunc(c, gl::Enum(c, kGequal), ref, kStencilMask);
    // The second pass over all levels sets the stencil to zero where it draws; the other passes
    // leave the marks in place for the draws that follow.
    gl::StencilOp(c, gl::Enum(c, kKeep), gl::Enum(c, kKeep), gl::Enum(c, all && pass == 2 ? kZero : kKeep));
  }
  gl::Enable(c, gl::Enum(c, gl_enum::kBlend));
  gl::BlendFunc(c, gl::Enum(c, gl_enum::kSrcAlpha), gl::Enum(c, gl_enum::kOneMinusSrcAlpha));
  // The test stays enabled although it always passes, because OpenGL does not write depth while
  // the depth test is disabled.
  gl::Enable(c, gl::Enum(c, gl_enum::kDepthTest));
  gl::DepthFunc(c, gl::Enum(c, kAlways));
}

// Blending stays enabled, and the stencil function and operation keep their last values; code that
// needs others has to set them.
void tmq_gl_RouteBlockEndState(const TmqGlRouteBlockFrame& f) {
  TmqGlContext* c = f.gl;
  if (HasStencil(c)) gl::Disable(c, gl::Enum(c, gl_enum::kStencilTest));
  gl::DepthFunc(c, gl::Enum(c, kLequal));
  gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
}

// The pointers are byte offsets into the bound vertex buffer, positions at 0 and texture
// coordinates at 12, so the buffer has to be bound before this call.
void tmq_gl_RouteVertexArrays(const TmqGlRouteBlockFrame& f) {
  tmq_gl_SetVertexArrays(f.gl, kVertexBytes, nullptr, reinterpret_cast<const void*>(kTexCoordOffset));
}

// On false no texture has been bound and the caller must skip its draw, or it would use whatever
// was bound before.
bool tmq_gl_BindRouteStyle(const TmqGlRouteBlockFrame& f, int32_t style, int32_t pass, bool wrap) {
  TmqTileRenderer* r = f.renderer;
  const TmqDrawRule* rule = r->style != nullptr ? tmq_gl_RouteClassRule(r->style, f.view, style) : nullptr;
  if (rule == nullptr) return false;
  const TmqGlStyleSource source{0, {rule->lineStyle, rule->outlineStyle, rule->lineStyle, rule->outlineStyle}};
  // The pass and the wide form are part of the variant, so each combination asks for its own
  // texture: the first pass of a wide route uses 0x260000 + 8 = 0x260008.
  const uint32_t variant = (pass == 1 ? kFirstPassVariant : kSecondPassVariant) + (f.wide ? kWideVariant : 0);
  TmqGlImageSlot* t = tmq_gl_PrepareStyleTexture(f.engine, r, &source, style, variant);
  if (t == nullptr) return false;
  tmq_gl_BindTextureOrColour(f.gl, t->texture.name, gl_enum::kLinearMipmapLinear,
                             wrap ? gl_enum::kRepeat : gl_enum::kClampToEdge, gl_enum::kClampToEdge, 1.0f);
  TmqGlSceneParts* parts = tmq_gl_SceneOf(f.engine);
  // Marks the texture as used now, by the scene's clock if there is one and by the frame's draw
  // clock otherwise.
  tmq_gl_StampTexture(t, parts != nullptr ? &parts->useClock : f.drawClock);
  return true;
}

// The nearest segment is found in map units, but lengths are added up in mercator metres. With
// segments of 30, 20 and 50 m and the foot 5 m into the second, the result is 35 / 100 = 0.35.
double tmq_gl_FractionAlongShape(const std::vector<TmqMapPoint>& map, const TmqMapPoint& at) {
  std::vector<TmqMapPoint3> pts(map.size());
  for (size_t i = 0; i < map.size(); ++i) pts[i] = TmqMapPoint3{map[i].x, map[i].y, 0};
  TmqMapPoint foot{};
  int32_t segment = -1;
  // Also covers shapes of fewer than two points. The 0 returned here cannot be told from a point
  // at the start of the shape.
  if (tmq_geo_NearestOnPolyline2(static_cast<int32_t>(pts.size()), pts.data(), &at, &foot, &segment) != 0 ||
      segment < 0 || segment + 1 >= static_cast<int32_t>(pts.size()))
    return 0;
  auto metres = [](const TmqMapPoint& p) {
    double x = 0, y = 0;
    tmq_tile_DegToWebMercator(p.x / kTmqUnitsPerDegree, p.y / kTmqUnitsPerDegree, &x, &y);
    return std::pair<double, double>{x, y};
  };
  double total = 0, before = 0;
  for (size_t i = 0; i + 1 < map.size(); ++i) {
    const auto [ax, ay] = metres(map[i]);
    const auto [bx, by] = metres(map[i + 1]);
    const double len = std::hypot(bx - ax, by - ay);
    if (static_cast<int32_t>(i) < segment) before += len;
    if (static_cast<int32_t>(i) == segment) {
      const auto [fx, fy] = metres(foot);
      before += std::hypot(fx - ax, fy - ay);
    }
    total += len;
  }
  return total > 0 ? before / total : 0;
}

// Vertices grow upward from the start of the space and indices downward, with the free part
// between them. The piece is built straight in that free part, so its vertices already lie in
// their final place. The counters change only on success; after a failure the next piece
// overwrites what was left there.
bool tmq_gl_AddRouteMesh(TmqEngine* engine, TmqGlRouteLineSetup& line, const TmqGlRouteBuildSpace& sp,
                         const TmqGlFloatPoint* points, int32_t n, uint8_t kind, int startFlag, bool last,
                         TmqGlRouteMeshAdded* added) {
  if (sp.data == nullptr || n < 2) return false;
  // The two extra points leave room for the line's ends: 10 points at 8 vertices each ask for 8 *
  // 12 = 96 vertices, and so 24 * 96 = 2304 free bytes for the build.
  const int32_t room = std::min<int64_t>(kMaxVertexRoom, int64_t{tmq_gl_RouteVerticesPerPoint(line.params)} * (n + 2));
  if (int64_t{*sp.used} + int64_t{kBuildRoomPerVertex} * room > sp.capacity) return false;
  TmqGlVertexBatch batch;
  batch.vertices = reinterpret_cast<TmqGlVertex*>(sp.data + static_cast<size_t>(*sp.vertexCount) * kVertexBytes);
  // The 16-bit indices of the build lie behind the full vertex room, so the builder can write both
  // without one running into the other.
  batch.indices = reinterpret_cast<uint16_t*>(batch.vertices + room);
  batch.count = (static_cast<uint32_t>(room) << kGlBatchCapacityShift) | kGlBatchCallerOwned;
  batch.indexCapacity = static_cast<uint16_t>(std::min<int32_t>(UINT16_MAX, 2 * room));
  // Works on a copy, so a failed build does not move the pattern's offset.
  TmqGlLineStyle style = line.lineStyle;
  if (tmq_gl_BuildLineMesh(engine, nullptr, points, nullptr, n, nullptr, nullptr, &batch, &style,
                           line.wrap != 0 ? 2 : 0, kind, startFlag, last ? 1 : 0) != 0)
    return false;
  line.lineStyle.offset = style.offset;  // the texture phase goes on along the route
  const int32_t vertices = static_cast<int32_t>(batch.Vertices()), indices = batch.indexCount;
  if (vertices == 0 || indices == 0) return false;
  const int64_t adds = int64_t{kIndexBytes} * indices + int64_t{kVertexBytes} * vertices;
  // Counts the piece's vertices and 32-bit indices, plus the 16-bit ones that still lie in the
  // space during the copy. At 20 bytes a vertex, 40 vertices and 60 indices need 1040 + 120 bytes.
  if (*sp.used + int64_t{2} * indices + adds > sp.capacity) return false;
  if (int64_t{*sp.indexTotal} + indices > UINT16_MAX) return false;
  *sp.used += static_cast<uint32_t>(adds);
  // The index list grows downward: the new piece's indices go below the others.
  uint32_t* to = sp.IndexList() - indices;
  // The piece numbers its vertices from 0, so they are moved past those already there: with 100 in
  // the space, index 3 becomes 103. This has to run before vertexCount is raised.
  for (int32_t i = 0; i < indices; ++i) to[i] = static_cast<uint32_t>(*sp.vertexCount) + batch.indices[i];
  *sp.vertexCount += vertices;
  *sp.indexTotal += indices;
  *added = TmqGlRouteMeshAdded{indices, batch.firstRun[0], batch.lastRun[0]};
  return true;
}

// With an empty space or a failed buffer the ids keep their values, so the caller should start
// from 0 to tell whether there is something to draw.
void tmq_gl_UploadRouteSpace(TmqGlContext* gc, const TmqGlRouteBuildSpace& sp, uint32_t* vertexBuffer,
                             uint32_t* indexBuffer) {
  if (*sp.used == 0 || *sp.vertexCount <= 0 || *sp.indexTotal <= 0 || sp.data == nullptr) return;
  const int32_t vbytes = *sp.vertexCount * kVertexBytes, ibytes = *sp.indexTotal * kIndexBytes;
  const int vid = tmq_gl_GetVBOId(gc, sp.data, vbytes, vbytes, kBufferStatic);
  if (vid > 0) *vertexBuffer = static_cast<uint32_t>(vid);
  // Indices are of no use without their vertices, so no index buffer is asked for when the vertex
  // buffer failed.
  const int iid = vid > 0 ? tmq_gl_GetIBOId(gc, sp.IndexList(), ibytes, ibytes, kBufferStatic) : 0;
  if (iid > 0) *indexBuffer = static_cast<uint32_t>(iid);
  // Unbound again because, with a buffer bound, OpenGL takes vertex and index pointers as offsets
  // into it, which would upset later draws from client memory.
  gl::BindBuffer(gc, gl::Enum(gc, gl_enum::kArrayBuffer), 0);
  gl::BindBuffer(gc, gl::Enum(gc, gl_enum::kElementArrayBuffer), 0);
}

// The ids are cleared even without a context, when nothing can be deleted, so a second call finds
// nothing to do. Each id is checked by itself, as an upload may have made only the vertex buffer.
void tmq_gl_DeleteRouteBuffers(TmqGlContext* gc, uint32_t* vertexBuffer, uint32_t* indexBuffer) {
  if (gc != nullptr && *vertexBuffer != 0) tmq_gl_DeleteVBO(gc, vertexBuffer);
  if (gc != nullptr && *indexBuffer != 0) tmq_gl_DeleteIBO(gc, indexBuffer);
  *vertexBuffer = *indexBuffer = 0;
}

// Each call needs one tmq_gl_UnbindRouteBlock, which pops the shift pushed here.
void tmq_gl_BindRouteBlock(const TmqGlRouteBlockFrame& f, double originX, double originY, float z,
                           uint32_t vertexBuffer, uint32_t indexBuffer) {
  // The block's vertices lie around the origin it was built with, so a moved scene origin needs
  // only a new shift and no rebuild. The difference is taken in double first: a float near
  // 10,000,000 holds just whole metres.
  const float shift[3] = {static_cast<float>(originX - f.originX), static_cast<float>(originY - f.originY), z};
  tmq_gl_PushModelShift(f.gl, shift);
  gl::BindBuffer(f.gl, gl::Enum(f.gl, gl_enum::kArrayBuffer), vertexBuffer);
  gl::BindBuffer(f.gl, gl::Enum(f.gl, gl_enum::kElementArrayBuffer), indexBuffer);
  tmq_gl_RouteVertexArrays(f);
}

// Gives up the arrays before their buffer, then restores the shift that was in force before the
// block.
void tmq_gl_UnbindRouteBlock(const TmqGlRouteBlockFrame& f) {
  tmq_gl_ResetVertexArrays(f.gl);
  gl::BindBuffer(f.gl, gl::Enum(f.gl, gl_enum::kArrayBuffer), 0);
  gl::BindBuffer(f.gl, gl::Enum(f.gl, gl_enum::kElementArrayBuffer), 0);
  tmq_gl_PopModelShift(f.gl);
}

// Expects the block's buffers to be bound. first is counted in indices and turned into a byte
// offset: 30 becomes 120. An empty run returns before its texture is prepared or stamped.
void tmq_gl_DrawRouteIndices(const TmqGlRouteBlockFrame& f, int32_t style, int32_t pass, bool wrap, int32_t first,
                             int32_t count) {
  if (count <= 0 || !tmq_gl_BindRouteStyle(f, style, pass, wrap)) return;
  gl::DrawElements(f.gl, gl::Enum(f.gl, gl_enum::kTriangles), count, gl::Enum(f.gl, kUnsignedInt),
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * kIndexBytes));
}

// Entry i is the length from the first point to point i, heights included, so the values never
// fall and entry 0 is 0. Sums are kept in double so that long routes do not lose short segments. A
// count of zero or less gives an empty list.
std::vector<double> tmq_gl_DistancesAlong(const TmqGlFloatPoint* p, int32_t count) {
  std::vector<double> along(static_cast<size_t>(std::max(count, 0)), 0.0);
  for (int32_t i = 1; i < count; ++i) {
    const TmqGlFloatPoint& a = p[i - 1];
    const TmqGlFloatPoint& b = p[i];
    along[i] = along[i - 1] + std::sqrt(double{b.x - a.x} * (b.x - a.x) + double{b.y - a.y} * (b.y - a.y) +
                                        double{b.z - a.z} * (b.z - a.z));
  }
  return along;
}

// Needs at least two points, with along made from the same points by tmq_gl_DistancesAlong.
// segment receives the index of the segment's end point, so it starts at 1.
TmqGlFloatPoint tmq_gl_PointAlong(const TmqGlFloatPoint* p, const std::vector<double>& along, double distance,
                                  int32_t* segment) {
  const auto n = static_cast<int32_t>(along.size());
  int32_t k = 1;
  while (k < n - 1 && along[k] < distance) ++k;
  const double span = along[k] - along[k - 1];
  // For distances 0, 10 and 30 and a request of 15, k is 2 and t is 5 / 20 = 0.25. A request of 40
  // gives t = 1.5, a point beyond the end on the last segment's line. Two points in one place give
  // t = 0 instead of a division by zero.
  const float t = span > 0 ? static_cast<float>((distance - along[k - 1]) / span) : 0.0f;
  const TmqGlFloatPoint& a = p[k - 1];
  const TmqGlFloatPoint& b = p[k];
  if (segment != nullptr) *segment = k;
  return TmqGlFloatPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
