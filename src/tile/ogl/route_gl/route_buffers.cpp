// The route drawn through GL from one-frame buffers (see route_buffers.h).
#include "tile/ogl/route_gl/route_buffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/core_block.h"
#include "tile/ogl/core/gl_buffers.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/geometry/wide_segments.h"
#include "tile/ogl/mesh/line_mesh.h"
#include "tile/ogl/route_gl/route_block_support.h"
#include "tile/ogl/route_gl/route_layers.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/ogl/texture/image_cache.h"
#include "tile/ogl/texture/style_textures.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/renderer.h"
#include "tile/style/style_lookup.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

constexpr int32_t kRouteStyle = 10001;
constexpr int32_t kVertexBytes = sizeof(TmqGlVertex);
constexpr int32_t kIndexBytes = sizeof(uint16_t);
constexpr int32_t kRoomBytesPerVertex = 24;  // a vertex and two 16-bit indices of the mesh builder
constexpr int32_t kMaxVertexRoom = 16384;
constexpr uintptr_t kTexCoordOffset = 12;
constexpr int kBufferStatic = 1;
constexpr int32_t kWideRouteWidth = 60;
// Slot 0 of a route style description serves runs without a segment style, slot 1 the passed part,
// and the slots from 2 on the segment kinds.
constexpr int kPassedStyleSlot = 1, kFirstKindSlot = 2;
constexpr int kPassedInOwnStyle = 2;

// The list ends at the buffer's end and its start moves down as indexTotal grows, so a group's
// firstIndex counts from this moving low end and not from a fixed address.
uint16_t* IndexArea(TmqGlRouteBuffers* c) {
  return reinterpret_cast<uint16_t*>(c->buffer + c->capacity) - c->indexTotal;
}

// The group of the style, opened at the end of the table when new; null when the table is full.
TmqGlRouteStyleGroup* GroupOf(TmqGlRouteBuffers* c, int32_t styleId) {
  for (int i = 0; i < c->groupCount; ++i)
    if (c->groups[i].styleId == styleId) return &c->groups[i];
  if (c->groupCount >= kGlRouteStyleGroups) return nullptr;
  TmqGlRouteStyleGroup& g = c->groups[c->groupCount++];
  // A new group starts at index 0, the low end of the list, because the list grows downward; the
  // caller then shifts the older groups up.
  g = TmqGlRouteStyleGroup{styleId, 0, 0};
  return &g;
}

// Map units to float scene metres around the view centre (z 0) appended to out.
void ToScene(const TmqGlRouteBuffers* c, const TmqShapePoint& p, std::vector<float>* out) {
  double mx = 0, my = 0;
  // The origin is subtracted in double before the narrowing to float: web-Mercator values reach 20
  // million metres, where neighbouring floats lie 2 metres apart.
  tmq_tile_DegToWebMercator(p.x / kTmqUnitsPerDegree, p.y / kTmqUnitsPerDegree, &mx, &my);
  out->push_back(static_cast<float>(mx - c->originX));
  out->push_back(static_cast<float>(my - c->originY));
  out->push_back(0.0f);
}

// The points first..end-1 thinned: the first and the last are kept, and a
// point that lies at least the step in x or in y from the last kept one.
std::vector<float> Thinned(const TmqGlRouteBuffers* c, const TmqShapePoint* run, int32_t first, int32_t end) {
  // The step is a whole number of pixels, at least one for a non-negative width, and grows with a
  // quarter of the line width. A width of 40 at 2 metres per pixel gives trunc(1 + 5) = 6 pixels,
  // so 12 metres. The floor of 1e-9 avoids a division by zero.
  const double k = std::trunc(1 + 0.25 * c->params.width / std::max(c->metresPerPixelX, 1e-9));
  const double dx = k * c->metresPerPixelX, dy = k * c->metresPerPixelY;
  std::vector<float> out;
  for (int32_t i = first; i < end; ++i) {
    const size_t kept = out.size();
    ToScene(c, run[i], &out);
    if (i == first || i + 1 == end) continue;
    // Taken after the append, which may have moved the vector's storage. A point before it exists
    // because the first one is kept without a test.
    const float* last = &out[kept - 3];
    // Measured from the last kept point and not from the previous input point, so many tiny moves
    // add up until one is kept. The resize takes the rejected point back out.
    if (std::fabs(out[kept] - last[0]) < dx && std::fabs(out[kept + 1] - last[1]) < dy) out.resize(kept);
  }
  return out;
}

// The style of the run's remaining points.
int32_t RunStyle(const TmqGlRouteBuffers* c, const TmqRouteSegmentStyle* style) {
  if (c->desc == nullptr) return c->plainStyle;
  // The low four bits of the segment style choose among slots 2 to 17: a style word of 0x23 gives
  // kind 3, slot 5.
  if (style != nullptr) return c->desc->slots[kFirstKindSlot + static_cast<int>(style->style & 0xFu)];
  return c->desc->slots[0];
}

}  // namespace

// Meshes one polyline of x, y, z floats into the shared build space, vertices growing up from the
// start and indices down from the end, and books its indices under the style. Returns 0 also when
// there is nothing to add; otherwise a no-room or no-group code, or the mesh builder's own code.
int32_t tmq_gl_AppendRouteStyleGroup(TmqGlRouteBuffers* c, int32_t styleId, const float* points, int32_t count,
                                     int startFlag) {
  if (c == nullptr || styleId < 0 || points == nullptr || count < 2 || c->buffer == nullptr) return 0;
  // Worst-case vertex count, since the real one is known only after meshing. At 4 vertices per
  // point, 10 points reserve 48 vertices, which need 1152 free bytes for the builder to work in.
  const int32_t room =
      std::min<int64_t>(kMaxVertexRoom, int64_t{tmq_gl_RouteVerticesPerPoint(c->params)} * (count + 2));
  if (int64_t{c->used} + int64_t{kRoomBytesPerVertex} * room > c->capacity) return kGlRouteBuffersNoRoom;
  TmqGlVertexBatch batch;
  // The builder writes straight behind the stored vertices, so these are already in their final
  // place; its indices land past the reserved vertices and have to be copied.
  batch.vertices = reinterpret_cast<TmqGlVertex*>(c->buffer + static_cast<size_t>(c->vertexCount) * kVertexBytes);
  batch.indices = reinterpret_cast<uint16_t*>(batch.vertices + room);
  batch.count = (static_cast<uint32_t>(room) << kGlBatchCapacityShift) | kGlBatchCallerOwned;
  batch.indexCapacity = static_cast<uint16_t>(std::min<int32_t>(UINT16_MAX, 2 * room));
  const uint8_t textureMode = c->wrap != 0 ? 2 : 0;
  const int32_t built = tmq_gl_BuildLineMesh(c->engine, nullptr, points, nullptr, count, nullptr, nullptr, &batch,
                                             &c->lineStyle, textureMode, kGlLineCallerMerge, startFlag, 1);
  if (built != 0) return built;
  const int32_t vertices = static_cast<int32_t>(batch.Vertices()), indices = batch.indexCount;
  if (vertices == 0 || indices == 0) return 0;
  const int64_t adds = int64_t{kIndexBytes} * indices + int64_t{kVertexBytes} * vertices;
  if (c->used + int64_t{kIndexBytes} * indices + adds > c->capacity) return kGlRouteBuffersNoRoom;
  // Indices are 16-bit and count from the start of the whole vertex area, and both totals are kept
  // in 16 bits, so one frame's route ends at 65535 of either.
  if (int64_t{c->vertexCount} + vertices > UINT16_MAX || int64_t{c->indexTotal} + indices > UINT16_MAX)
    return kGlRouteBuffersNoRoom;
  // Opened only once the mesh is known to fit and to have indices, so no group stays empty and no
  // two groups share a firstIndex, which the shifting below relies on.
  TmqGlRouteStyleGroup* g = GroupOf(c, styleId);
  if (g == nullptr) return kGlRouteBuffersNoGroup;
  c->used += static_cast<int32_t>(adds);
  // The index area grows downward: the groups opened after this one move down
  // by the new count, and the new indices go to the low end of this group.
  const uint16_t n = static_cast<uint16_t>(indices);
  const uint16_t* from = IndexArea(c);
  uint16_t* to = const_cast<uint16_t*>(from) - n;
  // Example: A holds 9..14 and the later B holds 0..8. Three more indices for A move B's nine down
  // by three and go in at 9..11 of the new list. B and A keep their firstIndex, and A's count
  // becomes 9.
  std::memmove(to, from, static_cast<size_t>(g->firstIndex) * kIndexBytes);
  uint16_t* slot = to + g->firstIndex;
  // The builder numbers its vertices from 0, so with 100 vertices stored its index 3 becomes 103.
  // The vertex count must therefore be raised only after this loop.
  for (int32_t i = 0; i < indices; ++i) slot[i] = static_cast<uint16_t>(batch.indices[i] + c->vertexCount);
  // Groups above this one now lie n further from the new low end. A newly opened group has
  // firstIndex 0, so all the others move.
  for (int i = 0; i < c->groupCount; ++i)
    if (&c->groups[i] != g && c->groups[i].firstIndex >= g->firstIndex) c->groups[i].firstIndex += n;
  g->indexCount = static_cast<uint16_t>(g->indexCount + n);
  c->vertexCount = static_cast<uint16_t>(c->vertexCount + vertices);
  c->indexTotal = static_cast<uint16_t>(c->indexTotal + n);
  return 0;
}

int tmq_gl_RoutePieceCallback(TmqRouteDisplay* /*display*/, void* context, TmqShapePoint* run, int32_t count,
                              int32_t passed, int32_t* /*scratch*/, int32_t capacity,
                              const TmqRouteSegmentStyle* style) {
  auto* c = static_cast<TmqGlRouteBuffers*>(context);
  if (c == nullptr || run == nullptr || count < 2) return 0;
  // Only a run that the walker's output holds whole is drawn.
  if (int64_t{capacity} * 8 / 12 < count) return 0;
  // 0 lets the line go on from the previous run, when this one begins exactly where that ended; 1
  // starts it afresh.
  const int startFlag = c->hasLast && run[0].x == c->last.x && run[0].y == c->last.y ? 0 : 1;
  int32_t first = 0;
  // Mode 0 draws the whole run in one style, mode 2 gives the passed part its own style when a
  // description exists, and other modes leave the passed part out.
  if (c->passedMode != 0) {
    if (c->passedMode == kPassedInOwnStyle && passed >= 2 && c->desc != nullptr) {
      const std::vector<float> pts = Thinned(c, run, 0, std::min(passed, count));
      if (pts.size() >= 6)
        if (const int32_t rc = tmq_gl_AppendRouteStyleGroup(c, c->desc->slots[kPassedStyleSlot], pts.data(),
                                                            static_cast<int32_t>(pts.size() / 3), startFlag))
          return rc;
    }
    // The remainder starts at the last passed point, so the two parts share it and leave no gap: 5
    // passed of 9 points gives 0..4 and 4..8. A fully passed run leaves one point and ends below,
    // with c->last unchanged.
    if (passed >= 2) first = std::min(passed, count) - 1;
  }
  const std::vector<float> pts = Thinned(c, run, first, count);
  const int32_t n = static_cast<int32_t>(pts.size() / 3);
  if (n < 2) return 0;
  c->hasLast = true;
  c->last = TmqMapPoint{run[count - 1].x, run[count - 1].y};
  // A remainder cut off at the passed part starts afresh, whatever the run's own start was.
  return tmq_gl_AppendRouteStyleGroup(c, RunStyle(c, style), pts.data(), n, first == 0 ? startFlag : 1);
}

// Gathers the route into the window's pixel buffer, uploads it into two buffers that live for this
// call only, and draws it. Returns the missing code when an object, view or rule is absent, and 0
// otherwise, also when nothing was drawn.
int32_t tmq_gl_DrawRouteBuffers(TmqEngine* engine, TmqRouteDisplay* display, const TmqTileView* view, int window,
                                int32_t styleId, int32_t flag, bool plannedRoute) {
  if (engine == nullptr || engine->rendererRecord == nullptr || display == nullptr) return kGlRouteBuffersMissing;
  auto* r = static_cast<TmqTileRenderer*>(engine->rendererRecord);
  TmqGlContext* gc = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (gc == nullptr || s == nullptr || r->style == nullptr || window < 0 || window >= kMapWindowCount)
    return kGlRouteBuffersMissing;
  if (view == nullptr) view = r->windows[window].view;
  if (view == nullptr) return kGlRouteBuffersMissing;
  // The planned route at these finer scales is left to the cell blocks; other routes go on at any
  // scale.
  if (plannedRoute && view->scale <= kGlRouteCellBlockScale) return 0;

  TmqGlRouteBuffers c;
  c.engine = engine;
  // The caller's style counts only together with a positive flag: 10006 with flag 0 is drawn as
  // 10001.
  const int32_t style = styleId >= 1 && flag >= 1 ? styleId : kRouteStyle;
  const TmqDrawRule* rule = tmq_gl_RouteClassRule(r->style, view, style);
  if (rule == nullptr) return kGlRouteBuffersMissing;
  const bool wide = r->glScene.WideRoute();
  const TmqLineStyle* fill = nullptr;
  const TmqLineStyle* border = nullptr;
  const TmqTileView widths = tmq_gl_RouteWidthView(*view, s);
  const int wrap = tmq_gl_GetLineStyleParams(r, &widths, rule, wide ? kWideRouteWidth : 0, &fill, &border, &c.params);
  c.wrap = static_cast<int16_t>(wrap > 0 ? wrap : 0);
  c.lineStyle.imageHeight = c.lineStyle.textureHeight = 1.0f;
  // Without a positive repeat length the texture width falls back to 1, so it is never zero.
  c.lineStyle.imageWidth = c.lineStyle.textureWidth = c.params.repeatAlong > 0 ? c.params.repeatAlong : 1.0f;
  c.lineStyle.lineWidth = c.params.width;
  c.lineStyle.capStep = c.params.joinStep;

  // The build space: the window's pixel buffer, whole.
  const TmqMapWindow& w = r->windows[window];
  c.buffer = w.pixelBuffer;
  // The stride may be negative, hence its absolute value. Rounding down to a multiple of four
  // keeps the index list, which is addressed from the end, aligned: height 3 with stride -1022
  // gives 3066, then 3064.
  c.capacity = static_cast<int32_t>(std::min<int64_t>(int64_t{w.height} * std::abs(w.stride), INT32_MAX) & ~int64_t{3});
  c.desc = tmq_tile_FindRouteStyleDesc(style);
  c.plainStyle = style;
  tmq_gl_SceneOrigin(s, &c.originX, &c.originY);
  c.metresPerPixelX = s->display.worldUnitsPerPixel[0];
  c.metresPerPixelY = s->display.worldUnitsPerPixel[1];
  // Bits 4 to 6 of the drawing mode: 0x25 gives mode 2.
  c.passedMode = static_cast<int>((display->drawingMode >> 4) & 7u);
  if (c.buffer == nullptr || c.capacity <= 0) return 0;

  const TmqMapRect area{view->mapRect.minX, view->mapRect.minY, view->mapRect.maxX, view->mapRect.maxY};
  const uint32_t mode = display->styles != nullptr && display->styleCount > 0 ? kRouteSplitByStyle : 0;
  // The walk's result is not read, so whatever was gathered before a refused run is still drawn.
  tmq_tile_RenderRoute(display, &area, tmq_gl_RoutePieceCallback, &c, mode);
  if (c.groupCount == 0 || c.vertexCount == 0 || c.indexTotal == 0) return 0;

  uint32_t vbo = 0, ibo = 0;
  const int vid =
      tmq_gl_GetVBOId(gc, c.buffer, c.vertexCount * kVertexBytes, c.vertexCount * kVertexBytes, kBufferStatic);
  if (vid > 0) vbo = static_cast<uint32_t>(vid);
  // The upload starts at the low end of the list, which makes each firstIndex an offset into the
  // GL buffer. It is tried only with a vertex buffer, so a non-zero ibo means that both exist.
  const int iid = vbo != 0 ? tmq_gl_GetIBOId(gc, IndexArea(&c), c.indexTotal * kIndexBytes, c.indexTotal * kIndexBytes,
                                             kBufferStatic)
                           : 0;
  if (iid > 0) ibo = static_cast<uint32_t>(iid);
  if (ibo != 0) {
    // The ribbon is flat at z 0, so without the depth test the order of the draws decides what
    // lies on top.
    gl::Disable(gc, gl::Enum(gc, gl_enum::kDepthTest));
    gl::Enable(gc, gl::Enum(gc, gl_enum::kBlend));
    gl::BlendFunc(gc, gl::Enum(gc, gl_enum::kSrcAlpha), gl::Enum(gc, gl_enum::kOneMinusSrcAlpha));
    gl::BindBuffer(gc, gl::Enum(gc, gl_enum::kArrayBuffer), vbo);
    gl::BindBuffer(gc, gl::Enum(gc, gl_enum::kElementArrayBuffer), ibo);
    tmq_gl_SetVertexArrays(gc, kVertexBytes, nullptr, reinterpret_cast<const void*>(kTexCoordOffset));
    TmqGlRouteBlockFrame styles;  // what the style binding reads of the frame
    styles.engine = engine, styles.renderer = r, styles.gl = gc, styles.view = view;
    styles.wide = wide, styles.drawClock = &r->glScene.drawClock;
    // All groups finish pass 1 before pass 2 begins, so no group's first pass covers another's
    // second where they meet.
    for (const int32_t pass : {1, 2}) {
      // Runs backwards so that the group opened first is drawn last in each pass and ends on top.
      for (int i = c.groupCount - 1; i >= 0; --i) {
        const TmqGlRouteStyleGroup& g = c.groups[i];
        if (!tmq_gl_BindRouteStyle(styles, g.styleId, pass, c.wrap != 0)) continue;
        // With an element buffer bound, the pointer argument is a byte offset: firstIndex 9
        // becomes 18.
        gl::DrawElements(gc, gl::Enum(gc, gl_enum::kTriangles), g.indexCount, gl::Enum(gc, gl_enum::kUnsignedShort),
                         reinterpret_cast<const void*>(static_cast<uintptr_t>(g.firstIndex) * kIndexBytes));
      }
    }
    tmq_gl_ResetVertexArrays(gc);
  }
  // Unbinding and deleting stand outside the draw branch, so a vertex buffer is also released when
  // its index buffer could not be made.
  gl::BindBuffer(gc, gl::Enum(gc, gl_enum::kArrayBuffer), 0);
  gl::BindBuffer(gc, gl::Enum(gc, gl_enum::kElementArrayBuffer), 0);
  if (vbo != 0) tmq_gl_DeleteVBO(gc, &vbo);
  if (ibo != 0) tmq_gl_DeleteIBO(gc, &ibo);
  return 0;
}
