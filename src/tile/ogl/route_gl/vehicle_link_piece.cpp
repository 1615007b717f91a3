// The vehicle link piece of the GL route blocks (see route_blocks.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/routes.h"
#include "tile/ogl/core/gl_buffers.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/mesh/line_mesh.h"
#include "tile/ogl/route_gl/route_block_support.h"
#include "tile/ogl/route_gl/route_blocks.h"
#include "tile/ogl/route_gl/route_square_blocks.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/renderer.h"
#include "tile/view/view.h"
#include "util/geo_types.h"
#include "util/polyline.h"

namespace {

// Fractions along a link that lie within this of 0 or 1 count as standing on the link's start or
// end.
constexpr double kEndTolerance = 1e-7;
constexpr int32_t kVertexBytes = sizeof(TmqGlVertex);
constexpr int32_t kIndexBytes = sizeof(uint16_t);
constexpr int32_t kMaxVertexRoom = 16384;
// Bytes of frame buffer per vertex of room: the vertex itself plus the two 16-bit indices that
// Mesh reserves beside it.
constexpr int32_t kRoomPerVertex = 24;
// Counted in indices, so 6 stand for two triangles.
constexpr int32_t kSplitTrim = 6;
constexpr int kBufferStatic = 1;
constexpr float kSquareLift = 0.3f;
// Links by which route following's link may lag or lead the vehicle point.
constexpr int32_t kLinkSlack = 2;
constexpr double kPi = 3.14159265358979323846;

void DeleteBuffers(TmqGlContext* gc, TmqGlVehicleLinkPiece* v) {
  tmq_gl_DeleteRouteBuffers(gc, &v->vertexBuffer, &v->indexBuffer);
}

// The texture phase at the start of the link's piece in its cell's block (pieces lie in link order).
float PiecePhase(const TmqGlRouteBlocks& blocks, uint32_t cell, int32_t link) {
  // The cell is searched linearly and the link by bisection, so pieces out of link order would be
  // missed. When a wanted block of the cell lacks the link, the search goes on with the next
  // block; a link found nowhere gets phase 0.
  for (const TmqGlRouteCellBlock& b : blocks.cells) {
    if (b.key != cell || !b.Wanted()) continue;
    const TmqGlRoutePiece* first = b.pieces;
    const TmqGlRoutePiece* last = b.pieces + b.PieceCount();
    const TmqGlRoutePiece* p =
        std::lower_bound(first, last, link, [](const TmqGlRoutePiece& e, int32_t l) { return e.link < l; });
    if (p != last && p->link == link) return p->phase;
  }
  return 0;
}

// The vehicle link's road-surface points around the view centre and the
// texture phase of its piece, when it lies on a square whose block is wanted.
bool SurfacePoints(const TmqGlRouteBlockJob& job, const TmqGlRouteBlockFrame& f, int32_t link,
                   std::vector<TmqGlFloatPoint>* out, float* phase) {
  TmqGlSurfaceLink surface;
  if (!tmq_gl_FindSurfaceLink(job.display, link, &surface) || surface.held.model.count > kGlRouteLinkPointLimit)
    return false;
  for (const TmqGlRouteSquareBlock& b : job.blocks->squares) {
    if (b.key != surface.square || !b.Wanted()) continue;
    const TmqGlRouteSquarePiece* first = b.pieces;
    const TmqGlRouteSquarePiece* last = b.pieces + b.PieceCount();
    const TmqGlRouteSquarePiece* p =
        std::lower_bound(first, last, link, [](const TmqGlRouteSquarePiece& e, int32_t l) { return e.link < l; });
    *phase = p != last && p->link == link ? p->phase : 0.0f;
    // The first wanted block of the square decides. A link without a piece there merely starts at
    // phase 0, while fewer than two points give false, as they make no line.
    return tmq_gl_SurfaceLinkPoints(job.display, link, surface, f.originX, f.originY, out) >= 2;
  }
  return false;
}

// Meshes points into the build space: vertices after those built, 16-bit indices
// (raised by the vertices before) into `indices`. False on a failure or no room.
bool Mesh(const TmqGlRouteBlockFrame& f, const TmqGlRouteLineSetup& line, TmqGlLineStyle* style,
          const std::vector<TmqGlFloatPoint>& points, int32_t room, bool lastLink, int32_t* vertexCount,
          std::vector<uint16_t>* indices, TmqGlVertexBatch* batch) {
  // Too few points count as success with nothing added; batch is then left untouched.
  if (points.size() < 2) return true;
  auto* vertices = reinterpret_cast<TmqGlVertex*>(f.buffer + static_cast<size_t>(*vertexCount) * kVertexBytes);
  *batch = TmqGlVertexBatch{};
  batch->vertices = vertices;
  // The index room begins `room` vertices further on, not right after the vertices in use. A
  // second mesh, which starts at the raised vertexCount, can overwrite it, so the indices are
  // copied out below before the next call.
  batch->indices = reinterpret_cast<uint16_t*>(vertices + room);
  batch->count = (static_cast<uint32_t>(room) << kGlBatchCapacityShift) | kGlBatchCallerOwned;
  batch->indexCapacity = static_cast<uint16_t>(std::min<int32_t>(UINT16_MAX, 2 * room));
  // Tested before the builder writes. The caller's own size test covers a mesh that starts at
  // vertex 0; this one also counts the vertices already there, so the part ahead may fail where
  // the passed part fitted.
  if (int64_t{*vertexCount} * kVertexBytes + int64_t{kRoomPerVertex} * room > f.bufferBytes) return false;
  if (tmq_gl_BuildLineMesh(f.engine, nullptr, points.data(), nullptr, static_cast<int32_t>(points.size()), nullptr,
                           nullptr, batch, style, line.wrap != 0 ? 2 : 0, kGlLineCaller, 1, lastLink ? 1 : 0) != 0)
    return false;
  if (int64_t{*vertexCount} + batch->Vertices() > UINT16_MAX) return false;
  // The builder numbers its vertices from 0. With 40 passed vertices in front, index 3 of the part
  // ahead becomes 43; the 16-bit limit tested above keeps the sum from wrapping.
  for (uint16_t i = 0; i < batch->indexCount; ++i)
    indices->push_back(static_cast<uint16_t>(batch->indices[i] + *vertexCount));
  *vertexCount += static_cast<int32_t>(batch->Vertices());
  return true;
}

// A route link's shape and where the vehicle point lies on it.
struct VehicleOnLink {
  int32_t link = -1;
  TmqGlRouteLinkPoints pts;
  // 0 at the link's first point, 1 at its last.
  double fraction = 0;
  double distance = 0;  // from the point to the shape, in ground-scaled map units
};

// Fills out with the link's points, the vehicle's fraction along them and its distance to them. On
// false the contents are incomplete and must not be used.
bool ReadVehicleOnLink(TmqRouteDisplay* d, int32_t link, const TmqMapPoint& at, VehicleOnLink* out) {
  out->link = link;
  if (!tmq_gl_ReadRouteLinkPoints(d, link, &out->pts)) return false;
  out->fraction = tmq_gl_FractionAlongShape(out->pts.map, at);
  TmqMapPoint foot{};
  int32_t segment = -1;
  if (tmq_geo_NearestOnPolyline(static_cast<int32_t>(out->pts.map.size()), out->pts.map.data(), &at, &foot,
                                &segment) != 0 ||
      segment < 0)
    return false;
  // A degree of longitude shrinks with the cosine of the latitude, so the east part is scaled
  // before the two are combined. At 60 degrees the factor is 0.5: a foot 100 units east and 60
  // north lies hypot(50, 60), about 78, away.
  const double east = std::cos(at.y / kTmqUnitsPerDegree * kPi / 180.0);
  out->distance = std::hypot((foot.x - at.x) * east, static_cast<double>(foot.y - at.y));
  return true;
}

}  // namespace

// Walks from the located link to a neighbour while the vehicle point sits on a link's end and the
// neighbour's shape is at least as good a match. Input that can't be checked (no shapes, a link
// out of range, an unreadable shape) comes back unchanged.
int32_t tmq_gl_VehicleShapeLinkAt(TmqRouteDisplay* d, int32_t located) {
  if (d == nullptr || d->shapes == nullptr) return located;
  const int32_t links = static_cast<int32_t>(d->shapes->recordCount);
  if (located < 0 || located >= links) return located;
  const TmqMapPoint point{d->vehicle.x, d->vehicle.y};
  VehicleOnLink on;
  VehicleOnLink* at = &on;
  if (!ReadVehicleOnLink(d, located, point, at)) return located;
  for (int32_t step = 0; step < kLinkSlack; ++step) {
    const bool atEnd = at->fraction + kEndTolerance >= 1;
    const bool atStart = at->fraction <= kEndTolerance;
    // A point inside the link gives -1 and ends the walk, as does the start of link 0 or the end
    // of the last link.
    const int32_t other = atEnd ? at->link + 1 : atStart ? at->link - 1 : -1;
    if (other < 0 || other >= links) break;
    VehicleOnLink there;
    if (!ReadVehicleOnLink(d, other, point, &there)) break;
    // A tie moves forward but not back. On the joint of links 5 and 6 both distances are equal, so
    // 5 steps to 6, and 6 then stays; with the same test both ways the walk would swing between
    // them.
    if (atEnd ? there.distance > at->distance : there.distance >= at->distance) break;
    *at = std::move(there);
  }
  return at->link;
}

// Resets the piece for a new frame and locates the vehicle's link. It has to run before
// tmq_gl_BuildVehicleLinkPiece, which takes over the link, position and segment found here.
int32_t tmq_gl_StartVehicleLinkPiece(const TmqGlRouteBlockJob& job) {
  TmqGlRouteBlockFrame f;
  if (!tmq_gl_RouteBlockFrame(job, &f)) return TMQ_GL_MISSING;
  TmqGlVehicleLinkPiece& v = job.blocks->vehicle;
  // The piece lives one frame: its buffers go when the next frame starts.
  DeleteBuffers(f.gl, &v);
  // Comes after the buffers are deleted, since the reset drops their ids.
  v = TmqGlVehicleLinkPiece{};
  if (!f.routeActive) return 0;
  if (f.passedMode != 0) {
    // Two numberings are in play: link counts the shape links, position the links of the route.
    int32_t shapeLink = 0, routeLink = 0;
    tmq_tile_LocateVehicleOnRoute(job.display, job.display->route, &shapeLink, &routeLink, &v.segment,
                                  &v.linkInSegment);
    v.link = shapeLink;
    v.position = routeLink;
  }
  return 0;
}

// Cuts the vehicle's link at the vehicle and uploads the passed part and the part ahead as one
// pair of buffers. A return of 0 does not mean that a piece exists: the early exits leave the
// ready flag unset, and the draw call tests that flag.
int32_t tmq_gl_BuildVehicleLinkPiece(const TmqGlRouteBlockJob& job) {
  TmqGlRouteBlockFrame f;
  if (!tmq_gl_RouteBlockFrame(job, &f)) return TMQ_GL_MISSING;
  TmqRouteDisplay* d = job.display;
  TmqGlVehicleLinkPiece& v = job.blocks->vehicle;
  if (!f.routeActive || !d->vehicle.OnRoute()) return 0;
  const int32_t links = static_cast<int32_t>(d->shapes->recordCount);
  if (v.link < 0 || v.link >= links) return 0;
  // The blocks cut the route at this link too.
  const int32_t standing = f.passedMode != 0 ? tmq_gl_VehicleShapeLinkAt(d, v.link) : v.link;
  // Position and segment are derived from the link, so they are looked up again when it changes,
  // position first because the segment is found from it.
  if (standing != v.link) {
    v.link = standing;
    tmq_tile_RouteLinkOfShapeLink(d->shapes, v.link, &v.position);
    tmq_tile_SegmentOfRouteLink(d->route, v.position, &v.segment, &v.linkInSegment);
  }
  const uint32_t linkCell = tmq_tile_ShapeRecordsOf(d->shapes)[v.link].linkRef;
  if (!tmq_gl_RouteCellMeetsView(static_cast<int32_t>(linkCell), f.view)) return 0;

  TmqGlRouteLinkPoints pts;
  if (!tmq_gl_ReadRouteLinkPoints(d, v.link, &pts)) return 0;
  const double fraction = tmq_gl_FractionAlongShape(pts.map, TmqMapPoint{d->vehicle.x, d->vehicle.y});
  // At the link's very start nothing has been passed, so there is nothing to split.
  if (fraction <= kEndTolerance) return 0;
  // On the last of 10 links this leaves v.link at 10, one past the end.
  if (fraction + kEndTolerance >= 1) {
    ++v.link;  // the vehicle is at the link's end: it drives the next one
    return 0;
  }
  TmqGlRouteLineSetup line;
  if (!tmq_gl_RouteLineSetupOf(job, f, &line)) return 0;

  // The points around the view centre: on a building square its road-surface
  // polyline, else on its road model where it has one, else its shape raised
  // by its levels.
  std::vector<TmqGlFloatPoint> floats;
  float phase = 0;
  int transition = kGlFlat;
  // The squares flag is an input here and is written anew at the end, where it tells whether the
  // surface points were really used. If they can't be had, the branch below replaces the phase and
  // the points.
  const bool onSquares = (v.flags & kGlVehicleOnSquares) != 0 && SurfacePoints(job, f, v.link, &floats, &phase);
  TmqGlFloatPoint* cursor = floats.data();
  int32_t n = static_cast<int32_t>(floats.size());
  if (onSquares) {
    // Surface points already follow the road, so the piece has a single level and keeps the flat
    // transition.
    v.upperLevel = v.lowerLevel = 0;
  } else {
    v.upperLevel = tmq_gl_RoundRouteLevel(std::max(pts.startLevel, pts.endLevel));
    v.lowerLevel = tmq_gl_RoundRouteLevel(std::min(pts.startLevel, pts.endLevel));
    transition = tmq_gl_RouteTransition(pts.startLevel, pts.endLevel);
    n = tmq_gl_RouteLinkModelPoints(job.engine, d, v.link, f.originX, f.originY, &floats);
    cursor = floats.data();
    if (n < 2) {
      // The builder gets the address of cursor and may move it, so the code after this reads
      // through cursor and not from the vector's start.
      floats.assign(pts.map.size() + 2, TmqGlFloatPoint{});
      cursor = floats.data();
      const TmqGlPointSource source{kGlPointsMapKind, nullptr, 0, {}};
      const int8_t levels[2] = {pts.startLevel, pts.endLevel};
      n = tmq_gl_MakeElevatedPoints(f.renderer, &source, pts.map.data(), static_cast<int32_t>(pts.map.size()),
                                    transition, line.params.width, f.originX, f.originY, levels, &cursor, nullptr,
                                    nullptr);
    }
    phase = PiecePhase(*job.blocks, linkCell, v.link);
  }
  if (n < 2) return 0;

  // Split at the vehicle's distance along the three-dimensional shape.
  const std::vector<double> along = tmq_gl_DistancesAlong(cursor, n);
  // The fraction was measured on the map shape and is applied to the length with heights: 0.25 of
  // a length of 80 splits at 20.
  const double distance = fraction * along[n - 1];
  int32_t k = 1;
  // k becomes the index of the first point after the split. With 5 points and k = 2, passed is p0,
  // p1, split and ahead is split, p2, p3, p4; sharing the split point leaves no gap between the
  // two.
  const TmqGlFloatPoint split = tmq_gl_PointAlong(cursor, along, distance, &k);
  const bool passedHidden = f.passedMode == 1;
  std::vector<TmqGlFloatPoint> ahead{split}, passed;
  ahead.insert(ahead.end(), cursor + k, cursor + n);
  if (!passedHidden) {
    passed.assign(cursor, cursor + k);
    passed.push_back(split);
  }

  // Sized for the whole link plus spare points, because either part can hold nearly all points as
  // well as the added split point.
  const int32_t room = std::min<int32_t>(kMaxVertexRoom, tmq_gl_RouteVerticesPerPoint(line.params) * (n + 3));
  if (f.buffer == nullptr || f.bufferBytes < static_cast<uint32_t>(kRoomPerVertex * room)) return 0;
  const bool firstLink = v.link == 0, lastLink = v.link + 1 == links;
  int32_t vertexCount = 0;
  std::vector<uint16_t> passedIndices, aheadIndices;
  TmqGlVertexBatch batch;
  TmqGlLineStyle style = line.lineStyle;
  style.offset = phase;
  int16_t splitCount = 0;
  if (!passed.empty()) {
    // The passed part ends at the vehicle, not at the route's end, so it is never meshed as the
    // last link.
    if (!Mesh(f, line, &style, passed, room, false, &vertexCount, &passedIndices, &batch)) return 0;
    // Must be read before the second Mesh call, which overwrites batch. On a rising link the first
    // run of the passed part belongs to the lower level: a run of 30 indices gives a split of 24,
    // while a run of 6 stays 6.
    if (transition == kGlRising && !firstLink && line.hasBorder && batch.firstRun[0] > 0)
      splitCount =
          static_cast<int16_t>(batch.firstRun[0] > kSplitTrim ? batch.firstRun[0] - kSplitTrim : batch.firstRun[0]);
  } else if (line.params.repeatAlong > 0) {
    // With no passed mesh in front, the texture offset is moved on by hand: phase 0.5, distance 30
    // and a repeat of 12 give 3.0, so the pattern doesn't jump as the vehicle moves.
    style.offset = phase + static_cast<float>(distance / line.params.repeatAlong);
  }
  if (!Mesh(f, line, &style, ahead, room, lastLink, &vertexCount, &aheadIndices, &batch)) return 0;
  // batch now describes the part ahead. On a falling link its last run belongs to the lower level
  // and is stored as a negative count, so the sign tells which part is divided.
  if (transition == kGlFalling && !lastLink && line.hasBorder && splitCount == 0)
    splitCount = static_cast<int16_t>(-std::min<int32_t>(batch.lastRun[0], static_cast<int32_t>(aheadIndices.size())));
  if (vertexCount == 0 || aheadIndices.empty()) return 0;
  // The part ahead first, the passed part after it.
  std::vector<uint16_t> indices = aheadIndices;
  indices.insert(indices.end(), passedIndices.begin(), passedIndices.end());
  // The counts of both parts and the split go into 16-bit fields, so this limit keeps the casts
  // below exact.
  if (indices.size() > INT16_MAX) return 0;
  const int32_t vbytes = vertexCount * kVertexBytes, ibytes = static_cast<int32_t>(indices.size()) * kIndexBytes;
  const int vid = tmq_gl_GetVBOId(f.gl, f.buffer, vbytes, vbytes, kBufferStatic);
  const int iid = vid > 0 ? tmq_gl_GetIBOId(f.gl, indices.data(), ibytes, ibytes, kBufferStatic) : 0;
  gl::BindBuffer(f.gl, gl::Enum(f.gl, gl_enum::kArrayBuffer), 0);
  gl::BindBuffer(f.gl, gl::Enum(f.gl, gl_enum::kElementArrayBuffer), 0);
  // The ids are stored before the failure test so that DeleteBuffers can release a vertex buffer
  // whose index buffer failed.
  if (vid > 0) v.vertexBuffer = static_cast<uint32_t>(vid);
  if (iid > 0) v.indexBuffer = static_cast<uint32_t>(iid);
  if (vid <= 0 || iid <= 0) {
    DeleteBuffers(f.gl, &v);
    return 0;
  }
  v.vertexCount = static_cast<uint16_t>(vertexCount);
  v.aheadCount = static_cast<int16_t>(aheadIndices.size());
  v.split = splitCount;
  // Packs the passed index count into the low bits, with wrap and transition above it, and marks
  // the piece ready only now that both buffers exist.
  v.flags = (static_cast<uint32_t>(passedIndices.size()) & kGlVehiclePassedMask) |
            (static_cast<uint32_t>(line.wrap & 0xFF) << kGlVehicleWrapShift) |
            (static_cast<uint32_t>(transition) << kGlVehicleTransitionShift) | kGlVehicleReady |
            (onSquares ? kGlVehicleOnSquares : 0u);
  return 0;
}

// Draws the piece for one pass and level. In pass 1 a link between two levels is shared out, its
// lower run being drawn with the lower level; in other passes it is drawn whole with the upper
// one.
int32_t tmq_gl_DrawVehicleLinkPiece(const TmqGlRouteBlockJob& job, int32_t pass, int32_t level) {
  TmqGlRouteBlockFrame f;
  if (!tmq_gl_RouteBlockFrame(job, &f)) return 0;
  const TmqGlVehicleLinkPiece& v = job.blocks->vehicle;
  if (!v.Ready() || v.vertexBuffer == 0 || v.indexBuffer == 0) return 0;
  const bool all = level == kGlRouteAllLevels;
  const bool atUpper = all || level == v.upperLevel;
  // Where both levels are equal the upper case already covers the piece, so it isn't drawn twice.
  const bool atLower = !all && level == v.lowerLevel && level != v.upperLevel;
  if (!atUpper && !atLower) return 0;
  const bool wrap = ((v.flags >> kGlVehicleWrapShift) & 0xFFu) != 0;
  const float lift = (v.flags & kGlVehicleOnSquares) != 0 ? kSquareLift : 0.0f;
  const float shift[3] = {0.0f, 0.0f, lift};
  // From here to the pop there is no return, which keeps the shift balanced and the buffers
  // unbound at the end.
  tmq_gl_PushModelShift(f.gl, shift);
  gl::BindBuffer(f.gl, gl::Enum(f.gl, gl_enum::kArrayBuffer), v.vertexBuffer);
  gl::BindBuffer(f.gl, gl::Enum(f.gl, gl_enum::kElementArrayBuffer), v.indexBuffer);
  tmq_gl_RouteVertexArrays(f);
  auto draw = [&](int32_t style, int32_t first, int32_t count) {
    // first counts indices and is turned into a byte offset: 120 becomes 240.
    if (count <= 0 || !tmq_gl_BindRouteStyle(f, style, pass, wrap)) return;
    gl::DrawElements(f.gl, gl::Enum(f.gl, gl_enum::kTriangles), count, gl::Enum(f.gl, gl_enum::kUnsignedShort),
                     reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * kIndexBytes));
  };
  const bool firstPass = pass == 1;
  // The part ahead in the vehicle link's own style.
  const int32_t ahead = v.aheadCount;
  const int32_t aheadStyle = tmq_tile_GetRouteLinkStyle(job.display, v.link, v.link, job.singleLayer, true);
  if (atUpper) {
    // With 120 indices ahead and a split of -30, the upper level draws 0 to 89 and the lower one
    // 90 to 119.
    const int32_t lowerPart = firstPass && !all && v.split < 0 ? -v.split : 0;
    draw(aheadStyle, 0, ahead - lowerPart);
  } else if (firstPass && v.split < 0) {
    draw(aheadStyle, ahead + v.split, -v.split);
  }
  // The passed part in the passed style, after the part ahead in the index buffer.
  const int32_t passedCount = v.PassedCount();
  const int32_t passedStyle = tmq_tile_GetRouteLinkStyle(job.display, -1, 0, job.singleLayer, true);
  if (passedCount > 0) {
    if (atUpper) {
      // The lower run comes first here: with 120 ahead, 60 passed and a split of 24, the lower
      // level draws 120 to 143 and the upper one 144 to 179.
      const int32_t lowerPart = firstPass && !all && v.split > 0 ? v.split : 0;
      draw(passedStyle, ahead + lowerPart, passedCount - lowerPart);
    } else if (firstPass && v.split > 0) {
      draw(passedStyle, ahead, v.split);
    }
  }
  tmq_gl_ResetVertexArrays(f.gl);
  gl::BindBuffer(f.gl, gl::Enum(f.gl, gl_enum::kArrayBuffer), 0);
  gl::BindBuffer(f.gl, gl::Enum(f.gl, gl_enum::kElementArrayBuffer), 0);
  tmq_gl_PopModelShift(f.gl);
  return 0;
}
