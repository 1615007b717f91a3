/*
 * Draws the overlay layer of a view: areas, lines and point labels, in that order.
 * DrawOverlayLayer queries the cells once per kind and keeps the round's state in the context;
 * OnCell reads it and walks the cell's records into OnOverlayFeature, which reads, culls,
 * projects, styles and draws one feature. With a GL engine, lines go through a cached mesh per
 * cell where possible, areas go to the GL scene, and point labels are left out here. Labels drawn
 * in software are also added to the hit list.
 */
#include "tile/overlay/overlay_layer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "tile/blit/icon_blit.h"
#include "tile/draw/draw.h"
#include "tile/fill/polygon_fill.h"
#include "tile/ogl/mesh/cell_meshes.h"
#include "tile/ogl/mesh/overlay_shapes.h"
#include "tile/raster/stroke_writers.h"
#include "tile/view/pens.h"
#include "tile/style/style_lookup.h"
#include "util/geometry.h"

namespace {

constexpr uint32_t kSkip31 = kOverlaySkipAreas, kSkip32 = kOverlaySkipLines, kSkip33 = kOverlaySkipPoints;

// The area's ring in screen pixels, closed, through the GL scene.
int FillOverlayAreaGl(TmqEngine* engine, const std::vector<TmqMapPoint>& screen, int32_t count, int32_t border,
                      uint32_t borderColour, uint32_t fill) {
  std::vector<int32_t> ring;
  ring.reserve(2 * static_cast<size_t>(count) + 2);
  for (int32_t i = 0; i < count; ++i) ring.push_back(screen[i].x), ring.push_back(screen[i].y);
  // The first point is repeated just when the ring is still open, so a ring that arrives closed
  // gets no doubled corner. The caller passes at least three points.
  if (screen[0].x != screen[count - 1].x || screen[0].y != screen[count - 1].y)
    ring.push_back(screen[0].x), ring.push_back(screen[0].y);
  return tmq_gl_DrawOverlayPolygon(engine, ring.data(), static_cast<int32_t>(ring.size() / 2), border, borderColour,
                                   fill);
}

int32_t Half(int32_t v) { return v >> 1; }

// A line of the overlay drawn by the software stroker of the window's depth, with
// a pen of the style's colours, width and border.
int StrokeOverlayLine(TmqTileRenderer* r, const TmqTileView* view, const TmqMapPoint* points, int32_t count,
                      uint32_t colour, uint32_t border, int32_t width, int32_t borderWidth, int window) {
  if (width < 1) width = 1;
  // The pen takes the full width including both borders: a width of 6 with a border of 2 gives 10.
  // 0 stands for no border.
  const int32_t outer = borderWidth > 0 ? width + 2 * borderWidth : 0;
  tmq_tile_SetPen(r, border, width, outer, 0, colour, window);
  // The strokers read the points as a flat run of x, y pairs.
  const auto* flat = reinterpret_cast<const int32_t*>(points);
  switch (r->windows[window].PixelType()) {
    case 2: return tmq_tile_StrokePolyline16(r, view, flat, count, 0, 0, window, 0);
    case 3: return tmq_tile_StrokePolyline24(r, view, flat, count, 0, 0, window, 0);
    case 4: return tmq_tile_StrokePolyline32(r, view, flat, count, 0, 0, window, 0);
    default: return -8;
  }
}

}  // namespace

// True means that the fixed part was read. Points or a name that do not fit the block leave
// pointCount or nameBytes at 0, so callers must look at those before using the offsets.
bool tmq_tile_ReadOverlayRecord(ByteSpan block, int64_t offset, TmqOverlayRecord* out) {
  *out = TmqOverlayRecord{};
  if (!block.has(offset, kOverlayRecordSize)) return false;
  // The stated count is kept even when the points are refused, which lets the caller tell an
  // oversized feature from its pointCount of 0.
  out->statedPoints = block.i16(offset + kOverlayPointCount);
  const int32_t nameBytes = block.i16(offset + kOverlayNameBytes);
  out->id = block.i32(offset + kOverlayId);
  out->id2 = block.i32(offset + kOverlayId2);
  out->attr = block.u32(offset + kOverlayAttr);
  const int32_t pointsAt = block.i32(offset + kOverlayPointsAt);
  const int32_t nameAt = block.i32(offset + kOverlayNameAt);
  // Each point takes 8 bytes, so 3 points need 24 bytes inside the block from pointsAt on.
  if (out->statedPoints > 0 && out->statedPoints <= kOverlayMaxPoints &&
      block.has(pointsAt, static_cast<int64_t>(out->statedPoints) * 8)) {
    out->pointCount = out->statedPoints;
    out->pointsAt = pointsAt;
  }
  if (nameBytes > 0 && block.has(nameAt, nameBytes)) {
    out->nameBytes = nameBytes;
    out->nameAt = nameAt;
  }
  return true;
}

// The record must come from ReadOverlayRecord for the same block, since the offsets were checked
// there. An index outside the record gives the point (0, 0).
TmqMapPoint tmq_tile_OverlayPoint(ByteSpan block, const TmqOverlayRecord& r, int32_t i) {
  if (i < 0 || i >= r.pointCount) return {0, 0};
  const int64_t at = r.pointsAt + 8LL * i;
  return {block.i32(at), block.i32(at + 4)};
}

// Copies the name up to its first zero unit and returns its length. out needs room for maxChars +
// 1 units, as the terminator comes on top.
int32_t tmq_tile_OverlayName(ByteSpan block, const TmqOverlayRecord& r, char16_t* out, int32_t maxChars) {
  int32_t n = 0;
  // A unit is read when both its bytes belong to the name: 5 name bytes give 2 units, and the odd
  // last byte is dropped.
  for (; n < maxChars && 2 * n + 1 < r.nameBytes; ++n) {
    const char16_t c = static_cast<char16_t>(block.u16(r.nameAt + 2LL * n));
    if (c == 0) break;
    out[n] = c;
  }
  out[n] = 0;
  return n;
}

// Lays out an icon of w by h centred on the anchor and a text of W by F beside or over it. The box
// encloses both, with right and bottom as the last pixels inside. When both sizes are 0 the right
// edge falls one short of the left, which the caller takes as an empty box.
void tmq_tile_PlaceOverlayLabel(int32_t x32, int32_t y32, int32_t w32, int32_t h32, int32_t W32, int32_t F32,
                                int32_t placement, TmqOverlayLabelBox* o) {
  // The sums are taken in 64 bits and held to the int range: an anchor
  // projected far outside the view lies near the range's ends.
  const int64_t x = x32, y = y32, w = w32, h = h32, W = W32, F = F32;
  const int64_t m = std::max(w, W), k = std::max(h, F);
  auto half = [](int64_t v) { return v >> 1; };
  // The larger half of an odd size: an icon 21 high reaches from y - 10 to y + 10, so text below
  // it starts at y + 11 and does not cover its last row.
  auto ceil_half = [](int64_t v) { return (v >> 1) + (v & 1); };
  auto at = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  auto put = [&](int64_t left, int64_t top, int64_t bl, int64_t bt, int64_t br, int64_t bb) {
    o->textLeft = at(left);
    o->textTop = at(top);
    o->box = {at(bl), at(bt), at(br), at(bb)};
  };
  switch (placement) {
    case 1:  // below
      // With the anchor at (100, 100), a 20 x 20 icon and a 40 x 12 text, the text starts at (80,
      // 110) and the box runs from (80, 90) to (119, 121).
      put(x - half(W), y + ceil_half(h), x - half(m), y - half(h), x - half(m) + m - 1, y - half(h) + h + F - 1);
      break;
    case 2:  // right
      put(x + ceil_half(w), y - half(F), x - half(w), y - half(k), x - half(w) + w + W - 1, y - half(k) + k - 1);
      break;
    case 4:  // left
      put(x - half(w) - W, y - half(F), x - half(w) - W, y - half(k), x - half(w) + w - 1, y - half(k) + k - 1);
      break;
    case 5:  // above
      put(x - half(W), y - half(h) - F, x - half(m), y - half(h) - F, x - half(m) + m - 1, y - half(h) + h - 1);
      break;
    default:
      // Text and icon are both centred on the anchor. The caller's placements 0 (icon without
      // text) and 3 (text without icon) end up here with the other size at 0.
      put(x - half(W), y - half(F), x - half(m), y - half(k), x - half(m) + m - 1, y - half(k) + k - 1);
      break;
  }
}

// Handles one record, either drawing it or adding it to the mesh being recorded. 0 also covers
// features passed over on purpose, such as those out of view; a style hook's non-zero answer ends
// the feature and is returned as it is. The drawn counters go up by kind: areas, lines, points.
int tmq_tile_OnOverlayFeature(TmqOverlayContext* ctx, ByteSpan block, int64_t offset, int32_t groupKind,
                              int32_t classCode) {
  if (ctx == nullptr || ctx->renderer == nullptr || ctx->view == nullptr) return -1;
  if (groupKind < 31 || groupKind > 33) return 0;  // not a group of the overlay layer
  TmqOverlayRecord rec;
  if (!tmq_tile_ReadOverlayRecord(block, offset, &rec)) return 0;
  if (rec.statedPoints > kOverlayMaxPoints || rec.pointCount == 0) return 0;
  const TmqTileView* view = ctx->view;
  TmqMapRect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  std::vector<TmqMapPoint> map(static_cast<size_t>(rec.pointCount));
  for (int32_t i = 0; i < rec.pointCount; ++i) {
    map[i] = tmq_tile_OverlayPoint(block, rec, i);
    bounds = {std::min(bounds.xmin, map[i].x), std::min(bounds.ymin, map[i].y), std::max(bounds.xmax, map[i].x),
              std::max(bounds.ymax, map[i].y)};
  }
  // A cell's mesh being recorded takes all its lines, in view or not: the
  // frames after draw it wherever the view has gone.
  const bool recording = groupKind == 32 && ctx->glEngine != nullptr && tmq_gl_CellMeshRecording(ctx->glEngine);
  const TmqMapRect drawRect{view->drawMapRect.minX, view->drawMapRect.minY, view->drawMapRect.maxX,
                            view->drawMapRect.maxY};
  if (!recording && tmq_geo_RectsOverlap(&bounds, &drawRect) == 0) return 0;
  TmqTileRenderer* r = ctx->renderer;
  TmqOverlayFeatureInfo info;
  info.scale = view->scale;
  info.classCode = classCode;
  info.id = rec.id;
  info.id2 = rec.id2;
  // What the style hooks see: the type in the low bits, three attribute bits at 0x700 and the
  // day/night bit at 12. A line with attribute bit 0x100 at night gives 0x1102.
  info.flags = rec.Type() | (rec.attr & 0x700) | ((r->dayNight & 1u) << 12);
  std::vector<TmqMapPoint> screen(static_cast<size_t>(rec.pointCount));
  int32_t projected = 0;
  for (int32_t i = 0; i < rec.pointCount; ++i) {
    // The index moves on after a success, so a point that does not project is overwritten by the
    // next and the screen points stay packed.
    if (tmq_tile_MapToScreen(view, map[i].x, map[i].y, &screen[projected].x, &screen[projected].y) == 0) ++projected;
  }
  TmqOverlayStyle style;
  // An area among a recorded cell's lines: the cell is drawn directly instead.
  if (recording && rec.Type() == kOverlayArea) {
    tmq_gl_RefuseCellMesh(ctx->glEngine);
    return 0;
  }
  switch (rec.Type()) {
    case kOverlayArea: {
      style.colourA = 0xFF0000FF;
      style.valueA = -1;
      if (ctx->areaStyleHook != nullptr) {
        if (const int a = ctx->areaStyleHook(&info, &style); a != 0) return a;
      }
      // In a tilted view, leaving out corners that fail to project would change the outline, so
      // the polygon is clipped first and the points projected above are replaced.
      if (view->Kind() == kViewKindPerspective) {
        // Cut at the near edge of the ground in the view plane, then project what is left.
        std::vector<int32_t> plane(2 * static_cast<size_t>(rec.pointCount)), kept(4 * static_cast<size_t>(rec.pointCount));
        for (int32_t i = 0; i < rec.pointCount; ++i) {
          tmq_tile_MapToViewPlane(view, map[i].x, map[i].y, &plane[2 * i], &plane[2 * i + 1]);
        }
        const int32_t n = tmq_tile_ClipPolygonBelowEdge(plane.data(), rec.pointCount, view->planeBounds.minY,
                                                        kept.data());
        if (n < 3) return -1;
        screen.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
          tmq_tile_ProjectPlanePoint(view, kept[2 * i], kept[2 * i + 1], &screen[i].x, &screen[i].y);
        }
        projected = n;
      }
      if (projected < 3) return -1;
      // The low 16 bits are read as signed, so the default of -1 gives a border of -1.
      const int32_t border = static_cast<int16_t>(style.valueA & 0xFFFF);
      const int rc = ctx->glEngine != nullptr
                         ? FillOverlayAreaGl(ctx->glEngine, screen, projected, border, style.colourB, style.colourA)
                         : tmq_tile_FillPolygon(r, screen.data(), projected, border, style.colourB, style.colourA, 0,
                                                0, 4, nullptr, nullptr, ctx->window);
      if (rc == 0) ++ctx->drawn[0];
      return rc;
    }
    case kOverlayLine: {
      style.colourA = 0xFF00FFFF;
      style.valueA = 10;
      if (ctx->lineStyleHook != nullptr) {
        if (const int a = ctx->lineStyleHook(&info, &style); a != 0) return a;
      }
      const int32_t width = static_cast<int16_t>(style.valueA & 0xFFFF);
      // The high half of valueA is the full width with borders, the low half the inner width.
      // 0x000E000A means 14 around 10, a border of (14 - 10 + 1) >> 1 = 2. The default of 10 has
      // no full width and gives (0 - 10 + 1) >> 1 = -5.
      const int32_t border = (static_cast<int16_t>(style.valueA >> 16) - width + 1) >> 1;
      int rc;
      // A style without a border gives a negative one: none, as in the software stroke.
      if (recording) {
        if (rec.pointCount < 2) return 0;
        // The mesh takes map points, not screen points, because it is drawn again in later frames
        // with other views.
        rc = tmq_gl_RecordCellMeshLine(ctx->glEngine, map.data(), rec.pointCount, style.colourA, style.colourB,
                                       std::max(width, 1), std::max(border, 0));
      } else if (projected < 2) {
        return 0;
      } else if (ctx->glEngine != nullptr) {
        rc = tmq_gl_DrawOverlayLine(ctx->glEngine, reinterpret_cast<const int32_t*>(screen.data()), projected,
                                    style.colourA, style.colourB, std::max(width, 1), std::max(border, 0), nullptr);
      } else if (ctx->drawPolyline == nullptr) {
        // Width and border go in unclamped; StrokeOverlayLine raises the width to 1 and treats a
        // border of 0 or less as none.
        rc = StrokeOverlayLine(r, view, screen.data(), projected, style.colourA, style.colourB, width, border,
                               ctx->window);
      } else {
        rc = ctx->drawPolyline(ctx->user, screen.data(), projected, style.colourA, style.colourB, width, border,
                               ctx->window);
      }
      if (rc == 0) ++ctx->drawn[1];
      return rc;
    }
    case kOverlayPoint:
      break;
    default:
      return 0;
  }
  // Point features: icon and name laid out around the first screen point. A GL
  // window has them drawn in software over its picture once it is read back.
  if (projected < 1 || ctx->glEngine != nullptr) return 0;
  info.flags |= static_cast<uint32_t>(rec.pointCount) << 17;
  // The hook may read the screen points during the call; they belong to this function and are gone
  // after it.
  info.screenPoints = screen.data();
  char16_t name[kOverlayNameChars + 1];
  const int32_t nameChars = tmq_tile_OverlayName(block, rec, name, kOverlayNameChars);
  style.colourA = 0xFFFFFFFFu;
  style.colourB = 0x80000000u;
  // Unpacked below as font code 5, frame kind 1 and placement 3: a centred name without an icon,
  // unless the hook chooses otherwise.
  style.valueA = 0x18405;
  if (ctx->pointStyleHook != nullptr) {
    if (const int a = ctx->pointStyleHook(&info, &style); a != 0) return a;
  }
  const uint8_t* pixels = nullptr;
  int32_t format = 0;
  // An image that cannot be loaded just leaves the icon out; the name is still drawn.
  const bool haveImage = style.imageId >= 1 && ctx->loadImage != nullptr &&
                         ctx->loadImage(ctx->user, style.imageId, style.imageWidth, style.imageHeight, &pixels,
                                        &format) == 0 &&
                         pixels != nullptr;
  const uint32_t word = static_cast<uint32_t>(style.valueA);
  const int32_t fontCode = static_cast<int32_t>(word & 0x3FF);
  const int32_t frameKind = static_cast<int32_t>((word >> 10) & 0x1F);
  const int32_t placement = static_cast<int32_t>((word >> 15) & 0x1F);
  const int32_t x = screen[0].x, y = screen[0].y;
  // An anchor this far outside any window shows no label and takes no touch:
  // the icon's and the text's places below are sums on it.
  constexpr int32_t kFarOutside = 1 << 24;
  if (x < -kFarOutside || x > kFarOutside || y < -kFarOutside || y > kFarOutside) return 0;
  const int32_t w = haveImage && placement != 3 ? style.imageWidth : 0;
  const int32_t h = haveImage && placement != 3 ? style.imageHeight : 0;
  int32_t W = 0, F = 0, lineHeight = 0;
  int32_t split = -1;
  if (nameChars > 0 && placement != 0) {
    // The frame kind decides the padding on each side of the text, which enters both the measured
    // width and the line height.
    const int32_t pad = frameKind == 2 || frameKind == 4 ? 1 : frameKind == 5 ? 2 : 0;
    const int32_t f = tmq_tile_GetFontSize(r->style, fontCode);
    for (int32_t i = 0; i < nameChars; ++i) {
      // The name breaks at its first line feed into two lines at most. For "AB", a line feed and
      // "CDE", split is 2, the first line has 2 units and the second starts at 3 with 3 units.
      if (name[i] == 10) {
        split = i;
        break;
      }
    }
    const int32_t first = split < 0 ? nameChars : split;
    const int32_t wa = tmq_tile_MeasureText(ctx->fontWidths, ctx->user, f, fontCode, name, first);
    const int32_t wb = split < 0 ? 0 : tmq_tile_MeasureText(ctx->fontWidths, ctx->user, f, fontCode, name + split + 1,
                                                            nameChars - split - 1);
    W = std::max(wa, wb) + 2 * pad;
    lineHeight = f + 2 * pad;
    F = lineHeight * (split < 0 ? 1 : 2);
  }
  TmqOverlayLabelBox lb;
  tmq_tile_PlaceOverlayLabel(x, y, w, h, W, F, placement, &lb);
  // Neither an icon nor text is left to show, so nothing is drawn and no hit is added.
  if (lb.box.right < lb.box.left || lb.box.bottom < lb.box.top) return kOverlayEmptyBox;
  if (haveImage && w > 0 && h > 0) {
    tmq_tile_DrawIcon(r, x - Half(w), y - Half(h), w, h, 0, 0, w, h, format, 0, pixels, ctx->window);
  }
  if (W > 0 && ctx->drawStyledText != nullptr) {
    if (split < 0) {
      ctx->drawStyledText(ctx->user, frameKind, lb.textLeft, lb.textTop, name, style.colourA, style.colourB,
                          style.colourB, fontCode, ctx->window);
    } else {
      // The line feed becomes a terminator while the two halves are drawn as separate strings. It
      // is put back afterwards because the hit below copies the whole name.
      name[split] = 0;
      ctx->drawStyledText(ctx->user, frameKind, lb.textLeft, lb.textTop, name, style.colourA, style.colourB,
                          style.colourB, fontCode, ctx->window);
      ctx->drawStyledText(ctx->user, frameKind, lb.textLeft, lb.textTop + lineHeight, name + split + 1, style.colourA,
                          style.colourB, style.colourB, fontCode, ctx->window);
      name[split] = 10;
    }
  }
  if (ctx->hits != nullptr && ctx->hits->items != nullptr) {
    TmqLabelHit hit{};
    hit.id = rec.id;
    hit.id2 = rec.id2;
    // The copy stops one unit early, so the zeroed hit keeps a terminator behind a long name.
    for (int32_t i = 0; i < nameChars && i < kLabelHitNameChars - 1; ++i) hit.name[i] = name[i];
    hit.mapX = map[0].x;
    hit.mapY = map[0].y;
    hit.left = lb.box.left;
    hit.top = lb.box.top;
    hit.right = lb.box.right;
    hit.bottom = lb.box.bottom;
    tmq_tile_AddLabelHit(ctx->hits, hit);
  }
  ++ctx->drawn[2];
  return 0;
}

namespace {

int OnRecord(void* ctx, ByteSpan block, int64_t offset, int32_t groupKind, int32_t classCode) {
  return tmq_tile_OnOverlayFeature(static_cast<TmqOverlayContext*>(ctx), block, offset, groupKind, classCode);
}

// Runs the cell's own walker with OnRecord as the callback. A cell without a walker counts as
// fully walked, with result 0.
int WalkCell(TmqOverlayContext* ctx, const TmqOverlayCell* cell, uint32_t skip, bool* complete) {
  bool whole = true;
  const int rc = cell->walk != nullptr ? cell->walk(cell, skip, OnRecord, ctx, &whole) : 0;
  if (complete != nullptr) *complete = whole;
  return rc;
}

// The lines of a cell in a GL window: its cached mesh drawn; a missing one
// recorded from the cell's lines, kept and drawn; where the mesh cannot be
// had or kept, the lines drawn directly on the screen.
int DrawCellLinesGl(TmqOverlayContext* ctx, const TmqOverlayCell* cell, uint32_t skip) {
  TmqEngine* gl = ctx->glEngine;
  const int32_t scale = ctx->view->scale;
  const int night = static_cast<int>(ctx->renderer->dayNight & 1u);
  // Overlay lines keep their width in screen pixels: a mesh on the ground
  // would narrow with distance in a tilted view, so there they are drawn on
  // the screen each frame.
  if (ctx->view->Kind() == kViewKindPerspective) {
    ++ctx->meshes[kOverlayMeshTilted];
    return WalkCell(ctx, cell, skip, nullptr);
  }
  // Scale and night are part of the lookup because the line styles depend on them, and the data
  // stamp ties the mesh to the cell's current content. A cell with id 0 is not looked up.
  int rc = cell->id != 0 ? tmq_gl_DrawCellMesh(gl, cell->id, scale, night, cell->dataStamp, ctx->window) : -1;
  if (rc == 0) {
    ++ctx->meshes[kOverlayMeshCached];
    return 0;
  }
  // Recording starts when the lookup says there is no mesh; after another failure the lines are
  // drawn directly.
  const bool recording =
      rc == kGlCellMeshNone && tmq_gl_BeginCellMesh(gl, cell->id, scale, night, cell->centre, cell->dataStamp) == 0;
  bool complete = true;
  // The same walk serves both cases: OnOverlayFeature asks the engine whether a mesh is being
  // recorded and then records the lines instead of drawing them.
  rc = WalkCell(ctx, cell, skip, &complete);
  if (recording) {
    // The recording has to be ended before the walk below, or the lines would be recorded again
    // and not reach the screen. The last argument tells the engine whether the walk was cut short.
    if (tmq_gl_EndCellMesh(gl, cell->id, scale, complete ? 0 : 1) == 0 &&
        tmq_gl_DrawCellMesh(gl, cell->id, scale, night, cell->dataStamp, ctx->window) == 0) {
      ++ctx->meshes[kOverlayMeshBuilt];
      return rc;
    }
    // Nothing from the first walk is on the screen, so the lines are walked a second time to be
    // drawn directly.
    rc = WalkCell(ctx, cell, skip, nullptr);
  }
  ++ctx->meshes[kOverlayMeshDirect];
  return rc;
}

// Called back by queryCells for a cell of the current round. It relies on roundSkip and
// roundGlLines, which DrawOverlayLayer sets before the query.
int OnCell(void* context, const TmqOverlayCell* cell) {
  auto* ctx = static_cast<TmqOverlayContext*>(context);
  if (ctx->roundGlLines) return DrawCellLinesGl(ctx, cell, ctx->roundSkip);
  return WalkCell(ctx, cell, ctx->roundSkip, nullptr);
}

}  // namespace

int tmq_tile_DrawOverlayLayer(TmqOverlayContext* ctx) {
  if (ctx == nullptr || ctx->renderer == nullptr || ctx->view == nullptr) return -1;
  if (ctx->queryCells == nullptr) return -4;
  // Hits and counters start afresh before the first query, so taps are tested against the labels
  // of this frame.
  if (ctx->hits != nullptr) ctx->hits->hitCount = 0;
  for (int i = 0; i < 3; ++i) ctx->drawn[i] = 0;
  for (int32_t& n : ctx->meshes) n = 0;
  int rc = 0;
  // One pass over all cells per kind keeps the stacking right across cell borders: an area of a
  // later cell cannot cover a line or label of an earlier one.
  for (uint32_t kind : {kSkip31, kSkip32, kSkip33}) {
    if ((ctx->skipKinds & kind) != 0) continue;
    // The round skips the two other kinds; in the line round areas and points are left out.
    ctx->roundSkip = (kSkip31 | kSkip32 | kSkip33) & ~kind;
    ctx->roundGlLines = kind == kSkip32 && ctx->glEngine != nullptr;
    rc = ctx->queryCells(ctx->user, ctx->view, kOverlayLayer, OnCell, ctx);
  }
  return rc;
}
