// The route on the building squares' road surfaces (see route_square_blocks.h).
#include "tile/ogl/route_gl/route_square_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/routes.h"
#include "dal/data_path.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/mesh/line_mesh.h"
#include "tile/ogl/model/square_models.h"
#include "tile/ogl/road_models/road_model_access.h"
#include "tile/ogl/route_gl/route_block_support.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/renderer.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

// Keeps one mesh per building square of the route links on it, and draws those meshes over the
// square's road surface. Acquiring a block gives it its key, rectangle and origin; the build step
// fills the wanted blocks not yet marked uploaded and sends them to GL buffers; the draw step
// reads only those buffers and the piece list. The shared state is the block table in
// TmqGlRouteBlocks, with wanted and uploaded bits and piece count in one word. Within a frame,
// wants are cleared first, then blocks acquired, built and drawn.
constexpr uint32_t kAlways = 0x0207, kEqual = 0x0202, kLequal = 0x0203, kKeep = 0x1E00, kReplace = 0x1E01;
constexpr int32_t kSquareStencil = 25;
constexpr uint32_t kStencilMask = 127;
constexpr uint32_t kDirectionBits = 7u << 16;
constexpr double kFixed = 65536.0;

bool HasStencil(TmqGlContext* c) { return gl::HasStencilFunc(c) && gl::HasStencilOp(c); }

// Both rectangles are closed, so touching edges count as meeting: a square ending at x 10 meets a
// cell starting at 10 but not one starting at 11.
bool RectsMeet(const int32_t a[4], int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return !(x1 < a[0] || x0 > a[2] || y1 < a[1] || y0 > a[3]);
}

// The wanted square blocks not yet built: the blocks of squares the building pass drew first in this frame.
int32_t FreshBlocks(TmqGlRouteBlocks* blocks, TmqGlRouteSquareBlock** fresh) {
  // The caller's array needs room for every square block, since all of them can be new in one
  // frame.
  int32_t n = 0;
  for (TmqGlRouteSquareBlock& b : blocks->squares)
    if (b.key != 0 && b.Wanted() && (b.pieceWord & kGlRouteBlockUploaded) == 0) fresh[n++] = &b;
  return n;
}

// The span of the link the route covers: where its cut shape (the route's
// start and end inside it) begins and ends along its whole shape.
TmqGlRouteLinkSpan SpanOf(TmqRouteDisplay* d, int32_t link) {
  // The default span 0 to 1 stands for the whole link and is also the answer whenever a shape
  // cannot be read, so a failed lookup draws the link uncut.
  TmqGlRouteLinkSpan span;
  TmqGlRouteLinkPoints whole;
  if (!tmq_gl_ReadRouteLinkPoints(d, link, &whole)) return span;
  std::vector<TmqMapPoint> cut(kGlRouteLinkPointLimit);
  int32_t count = kGlRouteLinkPointLimit;
  // The lock is held just for the shape call, which copies into the local buffer; the comparing
  // and measuring below work on that copy.
  tmq_tile_RouteLock(d);
  const int32_t rc = tmq_tile_GetRouteLinkShape(d, link, cut.data(), &count, nullptr, nullptr);
  tmq_tile_RouteUnlock(d);
  if (rc != 0 || count < 2) return span;
  cut.resize(static_cast<size_t>(count));
  auto same = [](const TmqMapPoint& a, const TmqMapPoint& b) { return a.x == b.x && a.y == b.y; };
  // An end is measured only when it differs from the link's own end, so an uncut end stays exactly
  // 0 or 1. A route that starts 30% into the link gives 0.3 to 1.
  if (!same(cut.front(), whole.map.front())) span.start = tmq_gl_FractionAlongShape(whole.map, cut.front());
  if (!same(cut.back(), whole.map.back())) span.end = tmq_gl_FractionAlongShape(whole.map, cut.back());
  // An empty or backward span falls back to the whole link.
  if (span.end <= span.start) span = TmqGlRouteLinkSpan{};
  return span;
}

TmqGlRouteSquareBlock* BlockOf(TmqGlRouteSquareBlock** fresh, int32_t count, uint32_t key) {
  for (int32_t i = 0; i < count; ++i)
    if (fresh[i]->key == key) return fresh[i];
  return nullptr;
}

// One route link on its square's block: false when it is left out.
bool AddSquarePiece(const TmqGlRouteBlockJob& job, TmqGlRouteLineSetup& line, TmqGlRouteSquareBlock** fresh,
                    int32_t freshCount, int32_t link, int startFlag, bool last) {
  TmqGlSurfaceLink surface;
  if (!tmq_gl_FindSurfaceLink(job.display, link, &surface)) return false;
  // Only blocks being filled in this build are searched, so a link on a square whose block was
  // uploaded earlier gets no second piece.
  TmqGlRouteSquareBlock* b = BlockOf(fresh, freshCount, surface.square);
  if (b == nullptr || b->data == nullptr || b->PieceCount() >= kGlRouteSquarePieces) return false;
  std::vector<TmqGlFloatPoint> points;
  const int32_t n = tmq_gl_SurfaceLinkPoints(job.display, link, surface, b->originX, b->originY, &points);
  // The piece is written into the first free slot but counts only once pieceWord is raised at the
  // end. A failure before that leaves the block's list as it was.
  TmqGlRouteSquarePiece& piece = b->pieces[b->PieceCount()];
  piece = TmqGlRouteSquarePiece{link, 0, 0, line.lineStyle.offset};
  TmqGlRouteMeshAdded added;
  if (n < 2 || !tmq_gl_AddRouteMesh(job.engine, line, tmq_gl_RouteSpaceOf(*b), points.data(), n, kGlLineCaller,
                                    startFlag, last, &added))
    return false;
  // New indices go in front of those already there, so every earlier piece moves up by the number
  // added. Adding pieces of 30, 12 and 18 indices leaves them starting at 30, 18 and 0.
  for (int32_t i = 0; i < b->PieceCount(); ++i)
    b->pieces[i].firstIndex = static_cast<uint16_t>(b->pieces[i].firstIndex + added.indices);
  piece.firstIndex = 0;
  piece.indexCount = static_cast<uint16_t>(added.indices);
  // The count shares its word with the wanted and uploaded bits, so only the count bits are
  // replaced.
  b->pieceWord = (b->pieceWord & ~kGlRoutePieceCountMask) | static_cast<uint32_t>(b->PieceCount() + 1);
  return true;
}

}  // namespace

// Gives the held road model back, also when the search failed after taking it. This single return
// is why the record cannot be copied, and the model's points may be used only while the record
// lives.
TmqGlSurfaceLink::~TmqGlSurfaceLink() { road_model_access::Give(nullptr, &held); }

bool tmq_gl_FindSurfaceLink(TmqRouteDisplay* d, int32_t link, TmqGlSurfaceLink* out) {
  if (d == nullptr || d->shapes == nullptr || link < 0 || link >= static_cast<int32_t>(d->shapes->recordCount))
    return false;
  const TmqShapeRecord& rec = tmq_tile_ShapeRecordsOf(d->shapes)[link];
  if (!road_model_access::FindModel(nullptr, nullptr, 0, road_model_access::RecordCell(rec),
                                    road_model_access::RecordLink(rec), &out->held))
    return false;
  // A block id of 0 means the model belongs to no building square; 0 is also the key of an empty
  // block.
  const TmqRoadModel& m = out->held.model;
  if (m.blockId == 0 || m.count > kGlRouteSquarePolylineLimit) return false;
  out->square = m.blockId;
  out->reversed = (rec.word1 & kDirectionBits) != 0;
  // The centre is halved in degrees and then projected. Mercator y is not linear in latitude, so
  // the midpoint of projected corners would be a different point and would shift the polyline.
  const TmqDalCell& cell = out->held.cell;
  tmq_tile_DegToWebMercator((cell.x0 / 2.0 + cell.x1 / 2.0) / kTmqUnitsPerDegree,
                            (cell.y0 / 2.0 + cell.y1 / 2.0) / kTmqUnitsPerDegree, &out->centreX, &out->centreY);
  return true;
}

int32_t tmq_gl_SurfaceLinkPoints(TmqRouteDisplay* d, int32_t link, const TmqGlSurfaceLink& s, double originX,
                                 double originY, std::vector<TmqGlFloatPoint>* out) {
  // Cutting yields at most as many points as the model has, so this room is enough and the end
  // point is not dropped.
  out->assign(static_cast<size_t>(s.held.model.count) + 2, TmqGlFloatPoint{});
  const int32_t n = tmq_gl_RouteMeshPoints(s.centreX, s.centreY, originX, originY, s.held.model, s.reversed,
                                           SpanOf(d, link), out->data(), static_cast<int32_t>(out->size()));
  out->resize(static_cast<size_t>(n));
  return n;
}

int32_t tmq_gl_AcquireRouteSquareBlock(TmqGlContext* gc, TmqGlRouteBlocks* blocks, const TmqSquareModelSlot& square,
                                       int32_t scale) {
  if (blocks == nullptr || square.key == 0) return kGlRouteBlockNone;
  const auto key = static_cast<uint32_t>(square.key);
  TmqGlRouteSquareBlock* chosen = nullptr;
  const int32_t answer = tmq_gl_TakeRouteBlock(gc, blocks->squares, kGlRouteSquareBlockCount, key, scale, &chosen);
  // Any answer but 0 leaves here, so a block that already exists keeps the rectangle and origin
  // its mesh was built around.
  if (answer != 0) return answer;
  chosen->rect[0] = square.rect.xmin, chosen->rect[1] = square.rect.ymin;
  chosen->rect[2] = square.rect.xmax, chosen->rect[3] = square.rect.ymax;
  chosen->originX = square.originX;
  chosen->originY = square.originY;
  return 0;
}

// Only the wanted bit goes; pieces and buffers stay, so a square drawn again can reuse its mesh
// without a rebuild.
void tmq_gl_ClearRouteSquareWants(TmqGlRouteBlocks* blocks) {
  if (blocks == nullptr) return;
  for (TmqGlRouteSquareBlock& b : blocks->squares) b.pieceWord &= ~kGlRouteBlockWanted;
}

int32_t tmq_gl_RouteMeshPoints(double centreX, double centreY, double originX, double originY,
                               const TmqRoadModel& model, bool reversed, const TmqGlRouteLinkSpan& span,
                               TmqGlFloatPoint* out, int32_t capacity) {
  const int32_t count = model.count;
  if (count < 2 || out == nullptr || capacity < 2) return 0;
  std::vector<TmqGlFloatPoint> pts(static_cast<size_t>(count));
  // The large Mercator values are subtracted in double and only the small difference becomes
  // float. At ten million metres a float can step only by whole metres.
  const double dx = centreX - originX, dy = centreY - originY;
  for (int32_t i = 0; i < count; ++i) {
    // Reading a reversed link from its last point puts the points in travel order, the direction
    // in which the span's fractions are measured.
    const TmqScenePoint p = model.Point(reversed ? count - 1 - i : i);
    pts[i] = TmqGlFloatPoint{static_cast<float>(dx + p.x / kFixed), static_cast<float>(dy + p.y / kFixed),
                             static_cast<float>(p.z / kFixed)};
  }
  const std::vector<double> along = tmq_gl_DistancesAlong(pts.data(), count);
  const double total = along[count - 1];
  const double from = std::clamp(span.start, 0.0, 1.0) * total, to = std::clamp(span.end, 0.0, 1.0) * total;
  auto at = [&](double dist) { return tmq_gl_PointAlong(pts.data(), along, dist, nullptr); };
  int32_t n = 0;
  // Points past the capacity are dropped silently, the end point included, so the caller has to
  // size the array.
  auto put = [&](const TmqGlFloatPoint& p) {
    if (n < capacity) out[n++] = p;
  };
  put(from > 0 ? at(from) : pts[0]);
  // The strict comparisons keep a vertex lying exactly on a cut from appearing twice. With points
  // at 0, 10 and 30 m and a span of 0.5 to 1, the cut is at 15 m: the output is the point at 15
  // and the one at 30.
  for (int32_t i = 1; i < count - 1; ++i)
    if (along[i] > from && along[i] < to) put(pts[i]);
  put(to < total ? at(to) : pts[count - 1]);
  return n;
}

int32_t tmq_gl_BuildRouteSquareBlocks(const TmqGlRouteBlockJob& job) {
  TmqGlRouteBlockFrame f;
  if (!tmq_gl_RouteBlockFrame(job, &f)) return TMQ_GL_MISSING;
  TmqGlRouteBlocks* blocks = job.blocks;
  blocks->squareCounts.built = blocks->squareCounts.pieces = 0;
  // Runs before the check for an active route, so the vehicle piece is reset even in a frame
  // without one.
  tmq_gl_StartVehicleLinkPiece(job);
  if (!f.routeActive) return 0;
  const bool anyWanted =
      std::any_of(std::begin(blocks->squares), std::end(blocks->squares), [](const auto& b) { return b.Wanted(); });
  // Set for any wanted block, new or old, because the drawer relies on it in frames where nothing
  // is built.
  if (anyWanted) blocks->vehicle.flags |= kGlVehicleOnSquares;
  TmqGlRouteSquareBlock* fresh[kGlRouteSquareBlockCount];
  const int32_t freshCount = FreshBlocks(blocks, fresh);
  // With no new block the line setup and the walk over all links are skipped.
  if (freshCount == 0) return 0;
  TmqGlRouteLineSetup line;
  if (!tmq_gl_RouteLineSetupOf(job, f, &line)) return TMQ_GL_MISSING;

  // Each new block borrows an equal share of the window's pixel buffer while it is built.
  const uint32_t share = (f.bufferBytes / static_cast<uint32_t>(freshCount)) & ~3u;
  for (int32_t i = 0; i < freshCount && share >= 4; ++i) {
    fresh[i]->capacity = share;
    fresh[i]->data = f.buffer + static_cast<size_t>(share) * static_cast<size_t>(i);
    fresh[i]->wrap = static_cast<uint8_t>(line.wrap);
  }
  const TmqShapeRecord* records = tmq_tile_ShapeRecordsOf(job.display->shapes);
  const int32_t links = static_cast<int32_t>(job.display->shapes->recordCount);
  int startFlag = 1;
  for (int32_t link = 0; link < links && share >= 4; ++link) {
    // Only the links whose cells reach one of the new squares.
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (tmq_dal_cell_rect(static_cast<int32_t>(records[link].linkRef), &x0, &y0, &x1, &y1) < 0) continue;
    bool near = false;
    for (int32_t i = 0; i < freshCount && !near; ++i) near = RectsMeet(fresh[i]->rect, x0, y0, x1, y1);
    if (!near) continue;
    startFlag = AddSquarePiece(job, line, fresh, freshCount, link, startFlag, link + 1 == links) ? 1 : 0;
  }
  for (int32_t i = 0; i < freshCount; ++i) {
    TmqGlRouteSquareBlock& b = *fresh[i];
    // Marked even when no link landed on the square, so later frames do not walk the route for it
    // again; the drawer passes over a block without buffers.
    b.pieceWord |= kGlRouteBlockUploaded;
    // The upload has to come before the pointer is dropped, as the mesh exists only in the
    // borrowed window buffer until then.
    tmq_gl_UploadRouteSpace(f.gl, tmq_gl_RouteSpaceOf(b), &b.vertexBuffer, &b.indexBuffer);
    b.data = nullptr;  // the borrowed space is the window's again
    if (b.vertexBuffer != 0) ++blocks->squareCounts.built;
    blocks->squareCounts.pieces += b.PieceCount();
  }
  return 0;
}

int32_t tmq_gl_DrawRouteSquareBlocks(const TmqGlRouteBlockJob& job) {
  TmqGlRouteBlockFrame f;
  if (!tmq_gl_RouteBlockFrame(job, &f)) return TMQ_GL_MISSING;
  TmqGlRouteBlocks* blocks = job.blocks;
  blocks->squareCounts.drawn = 0;
  if (!f.routeActive) return 0;
  TmqGlContext* c = f.gl;
  const bool stencil = HasStencil(c);
  gl::Enable(c, gl::Enum(c, gl_enum::kBlend));
  gl::BlendFunc(c, gl::Enum(c, gl_enum::kSrcAlpha), gl::Enum(c, gl_enum::kOneMinusSrcAlpha));
  gl::Enable(c, gl::Enum(c, gl_enum::kDepthTest));
  if (stencil) gl::Enable(c, gl::Enum(c, gl_enum::kStencilTest));
  const TmqGlVehicleLinkPiece& v = blocks->vehicle;
  // The vehicle's link is drawn from its own piece when that lies on the squares.
  const bool vehicleHere =
      v.Ready() && v.vertexBuffer != 0 && v.indexBuffer != 0 && (v.flags & kGlVehicleOnSquares) != 0;
  for (int32_t pass = 1; pass <= 2; ++pass) {
    if (stencil && pass == 1) {
      // The mark 25 is written only where the depth test passes, so route pixels hidden behind
      // nearer geometry stay unmarked.
      gl::StencilFunc(c, gl::Enum(c, kAlways), kSquareStencil, kStencilMask);
      gl::StencilOp(c, gl::Enum(c, kKeep), gl::Enum(c, kKeep), gl::Enum(c, kReplace));
    } else if (pass == 2) {
      if (stencil) {
        // The second pass ignores depth and is held back by the mark instead. The mask compares
        // the low seven bits only, so a stored 153 (128 + 25) matches as well.
        gl::StencilFunc(c, gl::Enum(c, kEqual), kSquareStencil, kStencilMask);
        gl::StencilOp(c, gl::Enum(c, kKeep), gl::Enum(c, kKeep), gl::Enum(c, kKeep));
      }
      gl::DepthFunc(c, gl::Enum(c, kAlways));
    }
    bool vehicleDrawn = !vehicleHere;
    for (TmqGlRouteSquareBlock& b : blocks->squares) {
      if (b.key == 0 || !b.Wanted() || b.vertexBuffer == 0 || b.indexBuffer == 0) continue;
      tmq_gl_BindRouteBlock(f, b.originX, b.originY, kGlRouteSquareLift, b.vertexBuffer, b.indexBuffer);
      const bool wrap = b.wrap != 0;
      int32_t runStyle = -1, runFirst = 0, runCount = 0;
      auto flush = [&] {
        if (runCount > 0) tmq_gl_DrawRouteIndices(f, runStyle, pass, wrap, runFirst, runCount);
        runCount = 0;
      };
      // From the last piece to the first: their indices follow each other up the list.
      for (int32_t i = b.PieceCount() - 1; i >= 0; --i) {
        const TmqGlRouteSquarePiece& p = b.pieces[i];
        if (p.indexCount == 0) continue;
        // Pieces were added in rising link order and are read backwards, so once a link before the
        // vehicle's turns up, all the remaining ones are behind it too.
        if (f.passedMode == 1 && p.link < v.link) break;
        if (vehicleHere && p.link == v.link) {
          // The run must end here: the vehicle link's indices lie between its neighbours', and a
          // run carried on would cover them and count wrongly.
          flush();
          continue;
        }
        const int32_t style = tmq_tile_GetRouteLinkStyle(job.display, p.link, v.link, job.singleLayer, true);
        if (runCount > 0 && style != runStyle) flush();
        // Neighbouring pieces of one style merge into one draw call. Pieces of 18, 12 and 30
        // indices starting at 0, 18 and 30 become a single run of 60 from index 0.
        if (runCount == 0) runStyle = style, runFirst = p.firstIndex;
        runCount += p.indexCount;
      }
      flush();
      tmq_gl_StampUse(&b.drawnStamp, f.drawClock);
      tmq_gl_UnbindRouteBlock(f);
      // Counted in one pass only, so each block adds one per frame.
      if (pass == 2) ++blocks->squareCounts.drawn;
    }
    if (!vehicleDrawn) tmq_gl_DrawVehicleLinkPiece(job, pass, kGlRouteAllLevels);
  }
  if (stencil) gl::Disable(c, gl::Enum(c, gl_enum::kStencilTest));
  // The second pass left the depth function at always; less-or-equal is set again for what is
  // drawn afterwards.
  gl::DepthFunc(c, gl::Enum(c, kLequal));
  gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
  return 0;
}
