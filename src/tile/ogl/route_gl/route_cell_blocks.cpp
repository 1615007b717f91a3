// The route cell blocks of GL vector frames (see route_blocks.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/core_block.h"
#include "dal/data_path.h"
#include "tile/ogl/core/gl_buffers.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/mesh/line_mesh.h"
#include "tile/ogl/route_gl/route_block_support.h"
#include "tile/ogl/route_gl/route_blocks.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/renderer.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

// Indices held back from a rising piece's lower part when its start part is longer than this: a
// start part of 18 gives a split of 12, one of 6 stays 6.
constexpr int32_t kSplitTrim = 6;

// A block of the cell at the scale, wanted in this frame.
TmqGlRouteCellBlock* WantedBlock(TmqGlRouteBlocks* b, uint32_t key, int32_t scale) {
  // Key and scale must both match, because a cell can have blocks of more than one scale; a block
  // not wanted in this frame is passed over even when it is still built.
  for (TmqGlRouteCellBlock& c : b->cells)
    if (c.key == key && c.scale == scale && c.Wanted()) return &c;
  return nullptr;
}

// The new pieces of one link: the points, meshed into the block; false when the link is left out.
bool AddPiece(const TmqGlRouteBlockJob& job, TmqGlRouteLineSetup& line, TmqGlRouteCellBlock* b, int32_t link,
              bool first, bool last) {
  TmqRouteDisplay* d = job.display;
  auto* r = static_cast<TmqTileRenderer*>(job.engine->rendererRecord);
  // A full block takes no more links, which also keeps the write to the next free piece below
  // inside the array.
  if (b->PieceCount() >= kGlRoutePiecesPerBlock) return false;
  TmqGlRouteLinkPoints pts;
  if (!tmq_gl_ReadRouteLinkPoints(d, link, &pts)) return false;
  const int8_t upper = tmq_gl_RoundRouteLevel(std::max(pts.startLevel, pts.endLevel));
  const int8_t lower = tmq_gl_RoundRouteLevel(std::min(pts.startLevel, pts.endLevel));
  const int transition = tmq_gl_RouteTransition(pts.startLevel, pts.endLevel);
  TmqGlRoutePiece& piece = b->pieces[b->PieceCount()];
  // The piece is written just past the counted ones and stays invisible until pieceWord is raised
  // at the end, so a return of false in between leaves a slot that the next link overwrites. The
  // texture offset is noted before meshing, as it stands where this piece begins.
  piece = TmqGlRoutePiece{link, 0, 0, 0, upper, lower, line.lineStyle.offset};
  b->lowestLevel = std::min(b->lowestLevel, lower);
  b->highestLevel = std::max(b->highestLevel, upper);
  // On its road model where the link has one (a bridge's deck, a ramp's
  // slope), else its shape raised by its levels.
  std::vector<TmqGlFloatPoint> floats;
  TmqGlFloatPoint* cursor = nullptr;
  int32_t n = tmq_gl_RouteLinkModelPoints(job.engine, d, link, b->originX, b->originY, &floats);
  const bool onModel = n >= 2;
  if (onModel) {
    cursor = floats.data();
  } else {
    floats.assign(pts.map.size() + 2, TmqGlFloatPoint{});
    cursor = floats.data();
    const TmqGlPointSource source{kGlPointsMapKind, nullptr, 0, {}};
    const int8_t levels[2] = {pts.startLevel, pts.endLevel};
    // The cursor is passed by address and the mesh is built from wherever it then points, which
    // need not be the start of floats.
    n = tmq_gl_MakeElevatedPoints(r, &source, pts.map.data(), static_cast<int32_t>(pts.map.size()), transition,
                                  line.params.width, b->originX, b->originY, levels, &cursor, nullptr, nullptr);
  }
  if (n < 2) return false;
  const uint8_t kind = transition == kGlFlat ? kGlLineCallerMerge : kGlLineCaller;
  TmqGlRouteMeshAdded added;
  if (!tmq_gl_AddRouteMesh(job.engine, line, tmq_gl_RouteSpaceOf(*b), cursor, n, kind, 1, last, &added)) return false;
  const int32_t indices = added.indices;
  // The sign tells which end belongs to the lower level. With 60 indices, a rising piece with a
  // start part of 18 gets split 12: its first 12 are the lower part. A falling piece with an end
  // part of 18 gets split -18: its last 18 are. Zero leaves the piece whole, as for flat links,
  // lines without border, a rise on the route's first link and a fall on its last.
  int16_t split = 0;
  if (line.hasBorder && transition == kGlRising && !first) {
    split = static_cast<int16_t>(added.startPart > kSplitTrim ? added.startPart - kSplitTrim : added.startPart);
  } else if (line.hasBorder && transition == kGlFalling && !last) {
    split = static_cast<int16_t>(-std::min<int32_t>(added.endPart, indices));
  }
  // The newest mesh comes first in the block's indices, so the earlier pieces move up by its size.
  // Pieces of 30, 12 and 24 indices added in that order end with first indices 36, 24 and 0.
  for (int32_t i = 0; i < b->PieceCount(); ++i)
    b->pieces[i].firstIndex = static_cast<uint16_t>(b->pieces[i].firstIndex + indices);
  piece.firstIndex = 0;
  piece.indexCount = static_cast<uint16_t>(indices);
  piece.split = split;
  if (onModel) ++b->modelPieces;
  // Raising the count comes last and is what makes the piece valid; the flag bits in the same word
  // are kept.
  b->pieceWord = (b->pieceWord & ~kGlRoutePieceCountMask) | static_cast<uint32_t>(b->PieceCount() + 1);
  return true;
}

}  // namespace

// Rounds away from zero to a multiple of ten: 3 gives 10, 10 stays 10, -12 gives -20. Zero stays
// zero, so any slight rise or dip counts as a level of its own.
int8_t tmq_gl_RoundRouteLevel(int8_t level) {
  const int v = level;
  const int m = (std::abs(v) + 9) / 10 * 10;
  return static_cast<int8_t>(v < 0 ? -m : m);
}

// Compares the rounded levels, so 3 to 10 is flat while 0 to 1 is rising.
int tmq_gl_RouteTransition(int8_t startLevel, int8_t endLevel) {
  const int8_t a = tmq_gl_RoundRouteLevel(startLevel), b = tmq_gl_RoundRouteLevel(endLevel);
  if (a == b) return kGlFlat;
  return a < b ? kGlRising : kGlFalling;
}

// Answers 0 when the slot was newly taken and has to be built, which is how the build tells fresh
// cells from the rest. The cell's centre then becomes the origin for the block's vertices, keeping
// their float coordinates small; drawing must bind with the same origin.
int32_t tmq_gl_TakeCellBufferSlot(TmqGlContext* gc, TmqGlRouteBlocks* blocks, int32_t cell, int32_t scale) {
  if (blocks == nullptr) return kGlRouteBlockNone;
  const uint32_t key = static_cast<uint32_t>(cell);
  TmqGlRouteCellBlock* chosen = nullptr;
  const int32_t answer = tmq_gl_TakeRouteBlock(gc, blocks->cells, kGlRouteCellBlockCount, key, scale, &chosen);
  if (answer != 0) return answer;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (tmq_dal_cell_rect(cell, &x0, &y0, &x1, &y1) >= 0)
    tmq_tile_DegToWebMercator((x0 / 2.0 + x1 / 2.0) / kTmqUnitsPerDegree,
                              (y0 / 2.0 + y1 / 2.0) / kTmqUnitsPerDegree, &chosen->originX, &chosen->originY);
  return 0;
}

// The GL buffers go before the records are cleared, since clearing loses their names. A zero key
// then marks a cell slot as empty. The route stamp is left alone.
int32_t tmq_gl_FreeCellBufferSlots(TmqGlContext* gc, TmqGlRouteBlocks* blocks) {
  if (blocks == nullptr) return TMQ_GL_MISSING;
  for (TmqGlRouteCellBlock& b : blocks->cells) {
    tmq_gl_DeleteRouteBuffers(gc, &b.vertexBuffer, &b.indexBuffer);
    std::memset(static_cast<void*>(&b), 0, sizeof(b));
  }
  for (TmqGlRouteSquareBlock& b : blocks->squares) {
    tmq_gl_DeleteRouteBuffers(gc, &b.vertexBuffer, &b.indexBuffer);
    std::memset(static_cast<void*>(&b), 0, sizeof(b));
  }
  tmq_gl_DeleteRouteBuffers(gc, &blocks->vehicle.vertexBuffer, &blocks->vehicle.indexBuffer);
  blocks->vehicle = TmqGlVehicleLinkPiece{};
  return 0;
}

// Pieces hold link indices into the route's shape records, so blocks kept across a change of route
// would name the wrong links.
void tmq_gl_CheckRouteBlocksRoute(TmqGlContext* gc, TmqGlRouteBlocks* blocks, const TmqRouteDisplay* d) {
  if (blocks == nullptr) return;
  const uint64_t stamp = tmq_gl_RouteBlocksStamp(d);
  if (stamp == blocks->routeStamp) return;
  tmq_gl_FreeCellBufferSlots(gc, blocks);
  blocks->routeStamp = stamp;
}

int32_t tmq_gl_BuildRouteCellBlocks(const TmqGlRouteBlockJob& job) {
  TmqGlRouteBlockFrame f;
  if (!tmq_gl_RouteBlockFrame(job, &f)) return TMQ_GL_MISSING;
  TmqGlRouteBlocks* blocks = job.blocks;
  // Cleared before the early returns, so that with no active route or a scale above the limit the
  // drawing finds no wanted block and skips those left from earlier frames.
  for (TmqGlRouteCellBlock& b : blocks->cells) b.pieceWord &= ~kGlRouteBlockWanted;
  if (!f.routeActive || f.view->scale > kGlRouteBlockScaleLimit) return 0;
  TmqGlRouteLineSetup line;
  if (!tmq_gl_RouteLineSetupOf(job, f, &line)) return TMQ_GL_MISSING;

  int32_t cells[kGlRouteBlockCellLimit];
  // The route's links name the road cells they lie in: the blocks are those cells.
  const int32_t count = tmq_gl_RouteCellsInView(job.display, f.view, cells, kGlRouteBlockCellLimit);
  int32_t fresh[kGlRouteBlockCellLimit];
  int32_t freshCount = 0;
  for (int32_t i = 0; i < count; ++i)
    if (tmq_gl_TakeCellBufferSlot(f.gl, blocks, cells[i], f.view->scale) == 0) fresh[freshCount++] = cells[i];
  if (freshCount == 0) return 0;

  // Each new block borrows an equal share of the window's pixel buffer while it is built.
  const uint32_t share = (f.bufferBytes / static_cast<uint32_t>(freshCount)) & ~3u;
  const TmqShapeBufferHeader* shapes = job.display->shapes;
  const TmqShapeRecord* records = tmq_tile_ShapeRecordsOf(shapes);
  const int32_t links = static_cast<int32_t>(shapes->recordCount);
  // Links are taken in route order across all cells: the line set-up carries its texture offset
  // from link to link, and the pieces of a block end up sorted by link, which the drawing relies
  // on.
  for (int32_t link = 0; link < links; ++link) {
    // The answer is a position counted from 1, hence the at - 1 below; 0 or less means the link
    // lies in no fresh cell.
    const int32_t at = tmq_tile_FindRouteLink(static_cast<int32_t>(records[link].linkRef), fresh, freshCount);
    if (at <= 0) continue;
    TmqGlRouteCellBlock* b = WantedBlock(blocks, static_cast<uint32_t>(fresh[at - 1]), f.view->scale);
    if (b == nullptr) continue;
    // Null data marks the block's first link in this build. Its slice starts at its place among
    // the fresh cells times the share, and the level range starts inverted so that the first piece
    // sets both ends.
    if (b->data == nullptr) {
      b->capacity = share;
      b->data = f.buffer + static_cast<size_t>(share) * static_cast<size_t>(at - 1);
      b->lowestLevel = 100;
      b->highestLevel = -100;
      b->wrap = static_cast<uint8_t>(line.wrap);
    }
    if (share < 4) continue;
    // First and last refer to the whole route, not to the block. A link that is left out does not
    // stop the others.
    AddPiece(job, line, b, link, link == 0, link + 1 == links);
  }
  for (TmqGlRouteCellBlock& b : blocks->cells)
    if (b.key != 0 && (b.pieceWord & kGlRouteBlockUploaded) == 0) {
      // Blocks from earlier frames already carry this flag and keep their buffers; the upload has
      // to come before the data pointer is dropped.
      b.pieceWord |= kGlRouteBlockUploaded;
      tmq_gl_UploadRouteSpace(f.gl, tmq_gl_RouteSpaceOf(b), &b.vertexBuffer, &b.indexBuffer);
      b.data = nullptr;  // the borrowed space is the window's again
    }
  return 0;
}

namespace {

// A pending run of pieces of one style: the index range to draw.
struct Run {
  int32_t style = -1;
  int32_t first = 0, count = 0;
  bool Pending() const { return count > 0; }
};

void BindBlock(const TmqGlRouteBlockFrame& f, const TmqGlRouteCellBlock& b) {
  tmq_gl_BindRouteBlock(f, b.originX, b.originY, 0.0f, b.vertexBuffer, b.indexBuffer);
}

}  // namespace

// Draws one level, or all at once with kGlRouteAllLevels. Styles are looked up anew at each
// drawing, so the vehicle's progress can recolour links without rebuilding their blocks.
int32_t tmq_gl_DrawRouteCellBlocks(const TmqGlRouteBlockJob& job, int32_t pass, int32_t level) {
  TmqGlRouteBlockFrame f;
  if (!tmq_gl_RouteBlockFrame(job, &f)) return TMQ_GL_MISSING;
  if (!f.routeActive) return 0;
  tmq_gl_RouteBlockDrawState(f, pass, level);
  const TmqGlVehicleLinkPiece& v = job.blocks->vehicle;
  const bool vehicleReady = v.Ready() && v.vertexBuffer != 0 && v.indexBuffer != 0;
  const bool vehicleOnSquares = (v.flags & kGlVehicleOnSquares) != 0;
  // Starts as true when there is nothing to draw here: the vehicle's piece is not ready, or it
  // belongs to the square blocks.
  bool vehicleDrawn = !vehicleReady || vehicleOnSquares;
  const bool all = level == kGlRouteAllLevels;
  for (TmqGlRouteCellBlock& b : job.blocks->cells) {
    if (b.key == 0 || !b.Wanted() || b.vertexBuffer == 0 || b.indexBuffer == 0) continue;
    if (!all && (level < b.lowestLevel || level > b.highestLevel)) continue;
    BindBlock(f, b);
    const bool wrap = b.wrap != 0;
    Run run;
    auto flush = [&] {
      if (run.Pending()) tmq_gl_DrawRouteIndices(f, run.style, pass, wrap, run.first, run.count);
      run = Run{};
    };
    // The vehicle's piece has buffers of its own, so this block is unbound around it and bound
    // again for the pieces that follow.
    auto drawVehicle = [&] {
      if (vehicleDrawn) return;
      vehicleDrawn = true;
      tmq_gl_UnbindRouteBlock(f);
      tmq_gl_DrawVehicleLinkPiece(job, pass, level);
      BindBlock(f, b);
    };
    // A split part of the piece at the lower level, drawn after the pending run.
    auto splitPart = [&](const TmqGlRoutePiece& p, int32_t style) {
      // For a piece at index 100 with 60 indices, split 12 draws 12 from 100, and split -18 draws
      // 18 from 142.
      const int32_t first = p.split > 0 ? p.firstIndex : p.firstIndex + p.indexCount + p.split;
      const int32_t count = p.split > 0 ? p.split : -p.split;
      const int32_t runStyle = run.Pending() ? run.style : style;
      flush();
      tmq_gl_DrawRouteIndices(f, runStyle, pass, wrap, first, count);
    };
    // Going backwards through the pieces goes forwards through the indices, because the newest
    // piece lies first; neighbours of one style can then share a draw call.
    for (int32_t i = b.PieceCount() - 1; i >= 0; --i) {
      const TmqGlRoutePiece& p = b.pieces[i];
      if (p.indexCount == 0) continue;
      // Pieces are sorted by link, so all that remain lie behind the vehicle too; the pending run
      // is still flushed after the loop.
      if (f.passedMode == 1 && p.link < v.link) break;
      const int32_t style = tmq_tile_GetRouteLinkStyle(job.display, p.link, v.link, job.singleLayer, true);
      if (vehicleReady && p.link == v.link) {
        if (!vehicleOnSquares && !vehicleDrawn) {
          // The pending indices belong to this block's buffers and must be drawn before those are
          // unbound.
          flush();
          drawVehicle();
        }
        continue;
      }
      const bool ofLevel = all || p.upperLevel == level;
      // Pieces are divided between their two levels just in pass 1 of a single-level drawing;
      // otherwise a piece is drawn whole, in level drawings at its upper level.
      const bool firstPassSingle = pass == 1 && !all;
      if (!ofLevel) {
        flush();
        if (firstPassSingle && p.split != 0 && p.lowerLevel == level) splitPart(p, style);
        continue;
      }
      if (run.Pending() && run.style != style) flush();
      if (firstPassSingle && p.split != 0 && p.upperLevel == level && p.lowerLevel != level) {
        // The piece's part at its upper level: a rising piece after its split, a falling one before it.
        if (p.split > 0) {
          // The lower part lies between the pending run and this upper part, so the two ranges
          // cannot be joined.
          flush();
          tmq_gl_DrawRouteIndices(f, style, pass, wrap, p.firstIndex + p.split, p.indexCount - p.split);
        } else {
          // The upper part of a falling piece comes first and can extend the run, but the run must
          // end there because the lower part follows it.
          if (!run.Pending()) run = Run{style, p.firstIndex, 0};
          run.count += p.indexCount + p.split;
          flush();
        }
        continue;
      }
      if (!run.Pending()) run = Run{style, p.firstIndex, 0};
      run.count += p.indexCount;
    }
    flush();
    tmq_gl_StampUse(&b.drawnStamp, f.drawClock);
    tmq_gl_UnbindRouteBlock(f);
    drawVehicle();
  }
  // Still undrawn here means that no block passed the tests above, since the first block drawn
  // also takes care of the vehicle.
  if (!vehicleDrawn) tmq_gl_DrawVehicleLinkPiece(job, pass, level);
  tmq_gl_RouteBlockEndState(f);
  return 0;
}
