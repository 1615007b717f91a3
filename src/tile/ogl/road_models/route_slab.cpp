// The route slab batch.
#include "tile/ogl/road_models/route_slab.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/core_block.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_memory.h"
#include "tile/ogl/model/model_buffer.h"
#include "tile/ogl/model/model_drawing.h"
#include "tile/ogl/model/model_format.h"
#include "tile/ogl/route_gl/route_layers.h"
#include "tile/renderer.h"
#include "tile/style/style_lookup.h"
#include "tile/view/view.h"
#include "util/byte_io.h"
#include "util/geometry.h"

namespace {

// Builds the batch that shows a route as a raised band and draws it in one go. The work record is
// set up first, with an origin, a cap shape and a zeroed buffer; sections are then added, and the
// drawer reads the same buffer. Vertices grow upwards from the fixed regions and indices downwards
// from the end, while used counts both, so capacity minus used is the gap between them. Vertices
// are relative to the origin, which the visibility test adds back and the draw call hands on.
constexpr const char* kSuggestFile = "tmq_gl_SuggestRoute";
constexpr float kCapRadiusFactor = 1.5f;   // of the route width
constexpr int64_t kOverPassOriginX = 4;    // words 1 and 2 of an over-pass record
constexpr int64_t kOverPassOriginY = 8;
constexpr double kSameCentre = 0.0000001;  // metres
// Room a section needs beyond its own vertices and indices.
constexpr int64_t kSectionRoomPerPoint = 428;
constexpr int64_t kSectionRoomFixed = 2012;

float UnitOf(const TmqGlState* s) { return s != nullptr && s->fixedToFloat != 0 ? s->fixedToFloat : 1.0f / 65536; }

uint8_t* VertexAt(TmqSugRouteWork* w, int64_t i) { return w->buffer + w->vertexOffset + kVertexSize * i; }

// Reserves n indices below the end of the free space and returns where they go.
uint8_t* TakeIndices(TmqSugRouteWork* w, int32_t n) {
  // Blocks stack downwards but are filled upwards, so a later block lies in front of the earlier
  // ones and freeEnd is where the index list starts at drawing time.
  w->freeEnd -= 2 * n;
  return w->buffer + w->freeEnd;
}

void AddEntryIndices(TmqSugRouteWork* w, int32_t n) {
  uint8_t* entry = w->buffer + w->entryOffset;
  // The count is 16 bits wide. The 262,128 bytes behind the fixed regions hold at most 8,191
  // vertices of 32 bytes, or fewer than 30,000 indices at the rates used here, so neither this
  // count nor the 16-bit vertex numbers wrap.
  wr_u16(entry + kEntryIndexCount, static_cast<uint16_t>(rd_u16(entry + kEntryIndexCount) + n));
}

void WriteVertex(uint8_t* at, int32_t x, int32_t y, int32_t z) {
  std::memset(at, 0, kVertexSize);
  wr_i32(at + kVertexX, x);
  wr_i32(at + kVertexY, y);
  wr_i32(at + kVertexZ, z);
}

}  // namespace

int tmq_gl_InitSugRoute(TmqEngine* engine, TmqSugRouteWork* w) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr || w == nullptr) return TMQ_GL_MISSING;
  // Stays 0 on the failure paths below, which tells a half-built record from a usable one.
  w->valid = 0;
  if (s->overPassCount == 1) {
    const ByteSpan record(s->overPass[0], kGlOverPassBytes);
    w->originX = record.i32(kOverPassOriginX);
    w->originY = record.i32(kOverPassOriginY);
  } else {
    w->originX = s->display.centreX;
    w->originY = s->display.centreY;
  }
  const int rc = tmq_gl_CreatePolyRound(s, &w->cap, s->control.ribbonWidth * kCapRadiusFactor);
  if (rc != 0) return rc;
  auto* buffer = static_cast<uint8_t*>(tmq_gl_AllocWork(kTmqSlabBufferBytes));
  if (buffer == nullptr) {
    tmq_gl_SetError(s, TMQ_GL_CREATE_FAILED, __LINE__, "tmq_gl_InitSugRoute", kSuggestFile);
    return TMQ_GL_CREATE_FAILED;
  }
  // The entry's index count is later added to and not set, so it must start at 0.
  std::memset(buffer, 0, kTmqSlabBufferBytes);
  w->buffer = buffer;
  w->capacity = kTmqSlabBufferBytes;
  w->pointCount = 0;
  w->cells = reinterpret_cast<int32_t*>(buffer + kTmqSlabCellsAt);
  w->levels = reinterpret_cast<int16_t*>(buffer + kTmqSlabLevelsAt);
  w->polyline = reinterpret_cast<TmqScenePoint*>(buffer + kTmqSlabPolylineAt);
  w->used = kTmqSlabEntryAt;
  if (w->capacity <= kTmqSlabVerticesAt) {
    tmq_gl_FreeSugRoute(w);
    tmq_gl_SetError(s, TMQ_GL_FULL, __LINE__, "tmq_gl_InitSugRoute", kSuggestFile);
    return TMQ_GL_FULL;
  }
  wr_u32(buffer + kTmqSlabEntryAt + kEntryCacheId, kTmqSlabCacheId);
  w->entryCount = 1;
  w->used = kTmqSlabVerticesAt;
  w->vertexOffset = kTmqSlabVerticesAt;
  w->freeEnd = kTmqSlabBufferBytes;
  w->entryOffset = kTmqSlabEntryAt;
  w->vertexCount = w->indexCount = 0;
  w->capPlaced = 0;
  w->valid = 1;
  return TMQ_GL_OK;
}

// The cells, levels and polyline pointers lead into the buffer, so they are cleared with it and
// not freed on their own. A second call finds no buffer and frees nothing. The arrow record is
// left alone and has its own release.
void tmq_gl_FreeSugRoute(TmqSugRouteWork* w) {
  if (w == nullptr) return;
  if (w->buffer != nullptr) tmq_gl_FreeWork(w->buffer);
  w->buffer = nullptr;
  w->cells = nullptr;
  w->levels = nullptr;
  w->polyline = nullptr;
  w->valid = 0;
  w->visibleCells = 0;
  w->entryCount = 0;
  w->capacity = w->used = 0;
  w->vertexCount = w->indexCount = 0;
  w->pointCount = 0;
}

int tmq_gl_AddRoundCap(TmqGlState* state, const TmqScenePoint* p, const TmqScenePoint*, TmqSugRouteWork* w) {
  if (w->cap.valid == 0 || w->buffer == nullptr) return TMQ_GL_OK;
  const float unit = UnitOf(state);
  // Compared in metres. With a step of 1/65536, about 0.000015 m, the limit is smaller than one
  // step, so just identical coordinates count as the same centre.
  auto same = [&](int32_t a, int32_t b) { return std::fabs(static_cast<double>((int64_t{a} - b) * unit)) <= kSameCentre; };
  // Joining sections share a point: the cap that closed one also opens the next, so no second one
  // is placed there.
  if (w->capPlaced && same(p->x, w->lastCap.x) && same(p->y, w->lastCap.y) && same(p->z, w->lastCap.z))
    return TMQ_GL_OK;
  // Only reached without room when called outside a section.
  if (w->capacity - w->used < kTmqCapBytes) return TMQ_GL_OK;
  const int32_t v = w->vertexCount;
  // Two rings of 16: the upper one first, the lower one 16 vertices later at the height of p
  // itself. The caller must therefore pass a point that is not yet raised.
  for (int i = 0; i < kTmqRoundCapPoints; ++i) {
    const int32_t x = p->x + w->cap.points[i].x, y = p->y + w->cap.points[i].y;
    WriteVertex(VertexAt(w, v + i), x, y, p->z + kTmqSlabLift);
    WriteVertex(VertexAt(w, v + kTmqRoundCapPoints + i), x, y, p->z);
  }
  uint8_t* out = TakeIndices(w, kTmqCapIndices);
  auto put = [&](int32_t a, int32_t b, int32_t c) {
    wr_u16(out, static_cast<uint16_t>(a));
    wr_u16(out + 2, static_cast<uint16_t>(b));
    wr_u16(out + 4, static_cast<uint16_t>(c));
    out += 6;
  };
  // The top is a fan of 14 triangles and the wall takes 2 for each of 16 edges, the last edge
  // running from point 15 back to 0: (14 + 32) x 3 = 138 indices. The underside gets no face.
  for (int k = 0; k < kTmqRoundCapPoints - 2; ++k) put(v, v + k + 1, v + k + 2);
  for (int i = 0; i < kTmqRoundCapPoints; ++i) {
    const int j = (i + 1) % kTmqRoundCapPoints;
    put(v + i, v + i + 16, v + j + 16);
    put(v + i, v + j + 16, v + j);
  }
  w->vertexCount += kTmqCapVertices;
  w->indexCount += kTmqCapIndices;
  w->used += kTmqCapBytes;
  AddEntryIndices(w, kTmqCapIndices);
  w->lastCap = *p;
  w->capPlaced = 1;
  return TMQ_GL_OK;
}

int tmq_gl_PointToPolygon(TmqGlState* state, TmqScenePoint* points, int32_t m, TmqSugRouteWork* w) {
  if (points == nullptr || m < 2) return TMQ_GL_OK;
  if (w == nullptr || w->valid == 0 || w->buffer == nullptr) return TMQ_GL_MISSING;
  const int64_t free = int64_t{w->capacity} - w->used;
  // The most that can be written: 4m vertices of 32 bytes, 18 indices of 2 bytes per stretch, and
  // two caps. For m = 2 this is 2,892 against 2,868 from the other estimate; from m = 3 on the
  // other is larger (3,296 against 3,056), so both are tested.
  const int64_t own = int64_t{128} * m + int64_t{36} * (m - 1) + 2 * kTmqCapBytes;
  if (free < kSectionRoomPerPoint * m + kSectionRoomFixed || free < own) {
    tmq_gl_SetError(state, TMQ_GL_CREATE_FAILED, __LINE__, "tmq_gl_PointToPolygon", kSuggestFile);
    return TMQ_GL_CREATE_FAILED;
  }
  // The caps go in before the points are raised, since a cap adds the lift to its own top and
  // would otherwise stand one lift too high. The room test above already covers both.
  tmq_gl_AddRoundCap(state, &points[0], &points[1], w);
  tmq_gl_AddRoundCap(state, &points[m - 1], &points[m - 2], w);
  for (int32_t i = 0; i < m; ++i) points[i].z += kTmqSlabLift;
  const int32_t v = w->vertexCount;
  const int rc = tmq_gl_GetRoadPolygonPoint(state, points, m, w->cap.radius * 2, VertexAt(w, v));
  // On failure the caps and the raised points stay, while the section's own vertices are not
  // counted and the next ones would overwrite them.
  if (rc != 0) return rc;
  // Vertex layout from v: m on one upper edge, m on the other, then the same 2m one lift lower.
  // With m = 3 the upper edges are 0-2 and 3-5, the lower ones 6-8 and 9-11.
  for (int32_t i = 0; i < 2 * m; ++i) {
    uint8_t* bottom = VertexAt(w, v + 2 * m + i);
    std::memcpy(bottom, VertexAt(w, v + i), kVertexSize);
    wr_i32(bottom + kVertexZ, rd_i32(bottom + kVertexZ) - kTmqSlabLift);
  }
  // A stretch between two points has 2 triangles on top and 2 on either side wall: 6 x 3 = 18
  // indices.
  const int32_t n = 18 * (m - 1);
  uint8_t* out = TakeIndices(w, n);
  auto put = [&](int32_t a, int32_t b, int32_t c) {
    wr_u16(out, static_cast<uint16_t>(v + a));
    wr_u16(out + 2, static_cast<uint16_t>(v + b));
    wr_u16(out + 4, static_cast<uint16_t>(v + c));
    out += 6;
  };
  for (int32_t j = 0; j + 1 < m; ++j) {
    put(j, m + j, j + 1);
    put(m + j, m + j + 1, j + 1);
  }
  for (int32_t j = 0; j + 1 < m; ++j) {
    put(j, j + 1, 2 * m + j + 1);
    put(j, 2 * m + j + 1, 2 * m + j);
  }
  for (int32_t j = 0; j + 1 < m; ++j) {
    put(m + j, 3 * m + j, 3 * m + j + 1);
    put(m + j, 3 * m + j + 1, m + j + 1);
  }
  w->vertexCount += 4 * m;
  w->indexCount += n;
  w->used += 128 * m + 2 * n;
  AddEntryIndices(w, n);
  return TMQ_GL_OK;
}

int tmq_gl_IsPolylineVisible(const TmqGlState* s, const TmqScenePoint* points, int32_t count,
                             const TmqSugRouteWork* w) {
  if (s == nullptr || points == nullptr || w == nullptr || count < 1) return 0;
  const float unit = UnitOf(s);
  const double fx = s->display.worldUnitsPerMapUnit[0], fy = s->display.worldUnitsPerMapUnit[1];
  if (fx == 0 || fy == 0) return 0;
  auto mapX = [&](int32_t x) { return static_cast<int32_t>(static_cast<double>(x * unit) / fx); };
  auto mapY = [&](int32_t y) { return static_cast<int32_t>(static_cast<double>(y * unit) / fy); };
  TmqMapRect box{mapX(points[0].x), mapY(points[0].y), mapX(points[0].x), mapY(points[0].y)};
  for (int32_t i = 1; i < count; ++i) {
    box.xmin = std::min(box.xmin, mapX(points[i].x));
    box.xmax = std::max(box.xmax, mapX(points[i].x));
    box.ymin = std::min(box.ymin, mapY(points[i].y));
    box.ymax = std::max(box.ymax, mapY(points[i].y));
  }
  box.xmin += w->originX;
  box.xmax += w->originX;
  box.ymin += w->originY;
  box.ymax += w->originY;
  const int32_t corners[4][2] = {{box.xmin, box.ymin}, {box.xmax, box.ymin}, {box.xmax, box.ymax}, {box.xmin, box.ymax}};
  const TmqTileView* view = s->currentView;
  // Testing a box errs towards keeping: a bent section may miss the view though its box meets it.
  // The two projected cases transform the four corners and take the bounds of the result, since a
  // box turned by the view is no longer upright.
  switch (s->display.projectionKind) {
    case 0: {
      const int32_t* r = s->display.visibleRect;
      const TmqMapRect visible{r[0], r[1], r[2], r[3]};
      return tmq_geo_RectsOverlap(&box, &visible) ? 1 : 0;
    }
    case 1: {
      if (view == nullptr) return 1;  // nothing to project with: kept
      int32_t screen[8];
      for (int i = 0; i < 4; ++i) tmq_tile_MapToScreen(view, corners[i][0], corners[i][1], &screen[2 * i], &screen[2 * i + 1]);
      int16_t b[4];
      tmq_gl_PointsBounds16(screen, 4, b);
      const TmqScreenBox16 section{b[0], b[1], b[2], b[3]};
      const TmqScreenBox16 clip{s->display.clip[0], s->display.clip[1], s->display.clip[2], s->display.clip[3]};
      return tmq_gl_ScreenBoxesOverlap(&section, &clip);
    }
    default: {
      if (view == nullptr) return 1;
      int32_t plane[8];
      for (int i = 0; i < 4; ++i) tmq_tile_MapToViewPlane(view, corners[i][0], corners[i][1], &plane[2 * i], &plane[2 * i + 1]);
      int32_t b[4];
      tmq_gl_PointsBounds(plane, 4, b);
      const TmqMapRect section{b[0], b[1], b[2], b[3]};
      const TmqMapRect bounds{view->planeBounds.minX, view->planeBounds.minY, view->planeBounds.maxX,
                              view->planeBounds.maxY};
      return tmq_geo_RectsOverlap(&section, &bounds) ? 1 : 0;
    }
  }
}

void tmq_gl_GetSugRouteColour(const TmqEngine* engine, int32_t featureClass, float colour[4]) {
  // Set first, so that the early returns below leave a complete colour.
  std::copy(kTmqSlabDefaultColour, kTmqSlabDefaultColour + 4, colour);
  const auto* r = engine != nullptr ? static_cast<const TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  const TmqStyleTables* t = r != nullptr ? r->style : nullptr;
  if (t == nullptr) return;
  const TmqGlState* s = tmq_gl_StateOf(engine);
  const TmqDrawRule* rule = tmq_gl_RouteClassRule(t, s != nullptr ? s->currentView : nullptr, featureClass);
  const TmqLineStyle* style = rule != nullptr ? tmq_tile_GetLineStyle(t, kStyleKindLineC, rule->lineStyle) : nullptr;
  if (style == nullptr) return;
  const uint32_t word = tmq_tile_GetColour(style->colour, t);
  // The lowest byte gives the first component: 0x00804020 becomes 0.125, 0.25 and 0.5. Dividing by
  // 256 keeps 255 just below 1, and the top byte is ignored in favour of full opacity.
  colour[0] = static_cast<float>(word & 0xFF) / 256.0f;
  colour[1] = static_cast<float>((word >> 8) & 0xFF) / 256.0f;
  colour[2] = static_cast<float>((word >> 16) & 0xFF) / 256.0f;
  colour[3] = 1.0f;
}

int tmq_gl_DrawSugRouteBatch(TmqEngine* engine, const TmqSugRouteWork* w) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (c == nullptr || w == nullptr || w->buffer == nullptr) return TMQ_GL_MISSING;
  float colour[4];
  tmq_gl_GetSugRouteColour(engine, w->styleIds[1], colour);
  const TmqGlTexRef refs[kTmqModelMaxEntries] = {};
  const TmqGlModelBatch batch{w->entryCount, w->buffer + w->vertexOffset,
                              reinterpret_cast<const uint16_t*>(w->buffer + w->freeEnd),
                              w->buffer + w->entryOffset};
  return tmq_gl_DrawBatchAtPoint(c, w->originX, w->originY, 0.0f, colour[0], colour[1], colour[2], colour[3], refs,
                                 &batch);
}
