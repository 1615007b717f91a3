// Road arrows on the route slab.
#include "tile/ogl/road_models/road_arrows.h"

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
#include "tile/renderer.h"
#include "tile/style/style_lookup.h"
#include "util/byte_io.h"
#include "util/geometry.h"

namespace {

constexpr const char* kArrowFile = "tmq_gl_RoadArrow";
constexpr int32_t kArrowVertices = 4;
constexpr int32_t kArrowIndices = 6;
constexpr float kGrey = 0.5f;
constexpr float kArrowLift = 0.3f;    // metres above the slab's base
constexpr float kArrowLiftMax = 0.3f;  // of the scale-dependent part
constexpr int32_t kFixedOne = 65536;

// A missing state or a zero factor falls back to plain 16.16, where 65536 is 1.0.
float UnitOf(const TmqGlState* s) { return s != nullptr && s->fixedToFloat != 0 ? s->fixedToFloat : 1.0f / 65536; }

// Angle counter-clockwise from +x of (a, b), whole degrees.
int32_t AngleOf(int32_t a, int32_t b) { return tmq_geo_Bearing(b, a); }

// The angle routine takes integers, so metres are scaled by 1000 to keep short segments from
// collapsing to 0: 98304 at 1/65536 is 1.5 m and gives 1500. The clamp keeps the cast defined for
// long ones.
int32_t MetresTimes1000(int64_t fixed, float unit) {
  const double v = static_cast<double>(fixed) * unit * 1000.0;
  return static_cast<int32_t>(std::clamp(v, double{INT32_MIN}, double{INT32_MAX}));
}

// Truncates toward zero; the input must stay within about 32768 m of 0 to fit 16.16.
int32_t ToFixed(double metres) { return static_cast<int32_t>(metres * 65536.0); }

// Red is the lowest byte and the top byte is ignored, alpha being fixed at 1. Dividing by 256
// makes a full channel 255/256, just under 1.
void ColourOf(const TmqStyleTables* t, int32_t colourIndex, float colour[4]) {
  const uint32_t word = tmq_tile_GetColour(colourIndex, t);
  colour[0] = static_cast<float>(word & 0xFF) / 256.0f;
  colour[1] = static_cast<float>((word >> 8) & 0xFF) / 256.0f;
  colour[2] = static_cast<float>((word >> 16) & 0xFF) / 256.0f;
  colour[3] = 1.0f;
}

}  // namespace

int tmq_gl_InitArrowModel(TmqGlContext* c, const TmqGlArrowTextureSource* source, int32_t originX, int32_t originY,
                          int32_t width, int32_t spacing, TmqArrowModel* record) {
  if (c == nullptr || c->state == nullptr || record == nullptr) return TMQ_GL_MISSING;
  // Cleared first, so that after a failed texture request the drawing and freeing functions treat
  // the record as empty.
  record->valid = 0;
  TmqGlUserTexRequest request;
  request.kind = kTmqArrowRequestKind;
  request.textureId = kTmqArrowTextureId;
  // The texture has to come before the batch is prepared, because the arrow's length is worked out
  // from the picture size in its format word.
  const int rc = tmq_gl_GetUserTextureId(c, source != nullptr ? source->hook : nullptr,
                                         source != nullptr ? source->host : nullptr, &request, &record->texture);
  if (rc != 0) return rc;
  return tmq_gl_PrepareArrowBatch(c->state, originX, originY, width, spacing, record);
}

// Expects record->texture to be filled in. On success the record owns the work buffer until
// tmq_gl_FreeArrowModel; when the allocation fails it stays invalid.
int tmq_gl_PrepareArrowBatch(TmqGlState* state, int32_t originX, int32_t originY, int32_t width, int32_t spacing,
                              TmqArrowModel* record) {
  record->valid = 0;
  auto* buffer = static_cast<uint8_t*>(tmq_gl_AllocWork(kTmqArrowBufferBytes));
  if (buffer == nullptr) {
    tmq_gl_SetError(state, TMQ_GL_CREATE_FAILED, __LINE__, "tmq_gl_InitArrowModel", kArrowFile);
    return TMQ_GL_CREATE_FAILED;
  }
  std::memset(buffer, 0, kTmqArrowBufferBytes);
  const uint32_t tw = static_cast<uint32_t>(tmq_gl_TexFormatWidth(record->texture.formatWord));
  const uint32_t th = static_cast<uint32_t>(tmq_gl_TexFormatHeight(record->texture.formatWord));
  // The arrow keeps the proportions of its picture.
  const uint64_t length = tw != 0 ? (uint64_t{static_cast<uint32_t>(width)} * th) / tw : 0;
  // For a width of 131072 (2 m) and a picture of 32 x 64 the length is 262144 (4 m). A picture
  // width of 0 gives length 0, which tmq_gl_DrawRoadArrow rejects.
  record->width = width;
  record->length = static_cast<int32_t>(std::min<uint64_t>(length, INT32_MAX));
  record->spacing = spacing;
  record->originX = originX;
  record->originY = originY;
  record->buffer = buffer;
  // The buffer starts with its single model entry. Vertices grow upward from just behind it and
  // indices grow downward from the end, with `used` counting both so that they cannot meet.
  wr_u32(buffer + kEntryCacheId, kTmqArrowCacheId);
  record->entryCount = 1;
  record->capacity = kTmqArrowBufferBytes;
  record->used = static_cast<int32_t>(kEntrySize);
  record->vertexOffset = static_cast<int32_t>(kEntrySize);
  record->freeEnd = kTmqArrowBufferBytes;
  record->entryOffset = 0;
  record->vertexCount = record->indexCount = 0;
  record->valid = 1;
  return TMQ_GL_OK;
}

void tmq_gl_FreeArrowModel(TmqGlContext*, TmqArrowModel* record) {
  // Clearing `valid` makes a second call do nothing. The flag must hold 0 before the record's
  // first use, or a stray buffer pointer would be freed.
  if (record == nullptr || record->valid == 0) return;
  tmq_gl_FreeWork(record->buffer);
  record->buffer = nullptr;
  record->valid = 0;
}

// Places arrows along the polyline at even spacing, carrying the distance since the last arrow
// across segment ends. An error stops the walk but leaves the arrows already added in the batch.
int tmq_gl_DrawRoadArrow(const TmqEngine* engine, int32_t count, const TmqScenePoint* points, TmqArrowModel* record) {
  if (count < 2) return TMQ_GL_OK;
  if (points == nullptr || record == nullptr) return TMQ_GL_MISSING;
  if (record->valid == 0 || record->buffer == nullptr || record->width < 1 || record->length < 1)
    return TMQ_GL_OUT_OF_RANGE;
  TmqGlState* state = tmq_gl_StateOf(engine);
  const float unit = UnitOf(state);
  // The first arrow comes after half a spacing, later ones after a full one.
  int64_t gap = record->spacing >> 1;
  int64_t walked = 0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const TmqScenePoint& a = points[i];
    const TmqScenePoint& b = points[i + 1];
    const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y, dz = int64_t{b.z} - a.z;
    // theta is the heading in the x-y plane and alpha the slope in the x-z plane, both in whole
    // degrees.
    const int32_t theta = AngleOf(MetresTimes1000(dx, unit), MetresTimes1000(dy, unit));
    const int32_t alpha = AngleOf(MetresTimes1000(dx, unit), MetresTimes1000(dz, unit));
    const float sinT = static_cast<float>(tmq_geo_SinDeg(theta)) / 1024.0f;
    const float cosT = static_cast<float>(tmq_geo_CosDeg(theta)) / 1024.0f;
    const float sinA = static_cast<float>(tmq_geo_SinDeg(alpha)) / 1024.0f;
    const float cosA = static_cast<float>(tmq_geo_CosDeg(alpha)) / 1024.0f;
    // The spacing is measured along |dx| + |dy|, not the Euclidean length.
    const int64_t length = std::llabs(dx) + std::llabs(dy);
    int64_t t = -1;
    if (length > 0 && walked + length > gap) {
      // With spacing 100 and segments of 120 and 50, the first arrow sits at 50 and leaves 70
      // walked; the second segment then gets its arrow at 100 - 70 = 30.
      t = gap - walked;
      for (;;) {
        TmqScenePoint p;
        p.x = static_cast<int32_t>(a.x + dx * t / length);
        p.y = static_cast<int32_t>(a.y + dy * t / length);
        // Height follows the rounded x, or y when the segment has no x extent, which also avoids
        // dividing by zero.
        if (dx != 0)
          p.z = static_cast<int32_t>(a.z + dz * (int64_t{p.x} - a.x) / dx);
        else if (dy != 0)
          p.z = static_cast<int32_t>(a.z + dz * (int64_t{p.y} - a.y) / dy);
        else
          p.z = a.z;
        const int rc = tmq_gl_CreateTriangleArrow(state, &p, sinA, cosA, sinT, cosT, record);
        if (rc != 0) return rc;
        gap = record->spacing;
        walked = 0;
        // A spacing of 0 or less must leave the loop here, since t would no longer advance.
        if (gap <= 0 || length - t <= gap) break;
        t += gap;
      }
    }
    // Adds what remains behind the last arrow, or the whole segment when it received none.
    walked += t >= 0 ? length - t : length;
  }
  return TMQ_GL_OK;
}

int tmq_gl_CreateTriangleArrow(TmqGlState* state, const TmqScenePoint* p, float sinAlpha, float cosAlpha,
                               float sinTheta, float cosTheta, TmqArrowModel* record) {
  // Checked before anything is written, so a full batch keeps its earlier arrows intact and
  // drawable.
  if (record->capacity - record->used < kTmqArrowBytes) {
    tmq_gl_SetError(state, TMQ_GL_FULL, __LINE__, "tmq_gl_CreateTriangleArrow", kArrowFile);
    return TMQ_GL_FULL;
  }
  const double unit = UnitOf(state);
  // h is half the width, laid off to either side of the centre line, while the length runs forward
  // from p.
  const double h = record->width * unit / 2, length = record->length * unit;
  const double px = p->x * unit, py = p->y * unit, pz = p->z * unit;
  const double qx = -sinTheta, qy = cosTheta;  // left normal
  const double fx = px + length * cosTheta, fy = py + length * sinTheta;
  // The far edge rises by its x advance times tan(alpha). When cosAlpha is 0 the division is
  // skipped and it takes the near edge's height.
  const double fz = cosAlpha != 0 ? pz + (length * cosTheta) * sinAlpha / cosAlpha : pz;
  TmqScenePoint v[kArrowVertices] = {
      {ToFixed(px + h * qx), ToFixed(py + h * qy), ToFixed(pz)},
      {ToFixed(px - h * qx), ToFixed(py - h * qy), ToFixed(pz)},
      {ToFixed(fx - h * qx), ToFixed(fy - h * qy), ToFixed(fz)},
      {ToFixed(fx + h * qx), ToFixed(fy + h * qy), ToFixed(fz)},
  };
  const int64_t cross = (int64_t{v[1].x} - v[0].x) * (int64_t{v[2].y} - v[0].y) -
                        (int64_t{v[1].y} - v[0].y) * (int64_t{v[2].x} - v[0].x);
  if (cross <= 0) std::swap(v[0], v[3]);
  static constexpr int32_t kTex[kArrowVertices][2] = {{0, 0}, {kFixedOne, 0}, {kFixedOne, kFixedOne}, {0, kFixedOne}};
  // Indices are 16-bit, so if the buffer is ever enlarged, b + 3 must still not exceed 65535.
  const int32_t b = record->vertexCount;
  uint8_t* out = record->buffer + record->vertexOffset + kVertexSize * static_cast<int64_t>(b);
  for (int i = 0; i < kArrowVertices; ++i, out += kVertexSize) {
    std::memset(out, 0, kVertexSize);
    wr_i32(out + kVertexX, v[i].x);
    wr_i32(out + kVertexY, v[i].y);
    wr_i32(out + kVertexZ, v[i].z);
    wr_i32(out + kVertexTexS, kTex[i][0]);
    wr_i32(out + kVertexTexT, kTex[i][1]);
  }
  // The end moves down before the write, so freeEnd is the start of the whole index list and the
  // newest arrow comes first in it. The second arrow has b = 4 and writes 4, 5, 6, 4, 6, 7.
  record->freeEnd -= kArrowIndices * 2;
  const uint16_t indices[kArrowIndices] = {uint16_t(b), uint16_t(b + 1), uint16_t(b + 2),
                                           uint16_t(b), uint16_t(b + 2), uint16_t(b + 3)};
  for (int i = 0; i < kArrowIndices; ++i) wr_u16(record->buffer + record->freeEnd + 2 * i, indices[i]);
  record->vertexCount += kArrowVertices;
  record->indexCount += kArrowIndices;
  record->used += kTmqArrowBytes;
  // The entry's own index count has to grow along with the record's, as the entry is what the
  // batch hands to the drawing.
  uint8_t* entry = record->buffer + record->entryOffset;
  wr_u16(entry + kEntryIndexCount, static_cast<uint16_t>(rd_u16(entry + kEntryIndexCount) + kArrowIndices));
  return TMQ_GL_OK;
}

void tmq_gl_GetClassColour(const TmqEngine* engine, uint32_t styleClass, float colour[4]) {
  // The opaque grey is set first and stays when the renderer, its style tables or the class style
  // is missing.
  colour[0] = colour[1] = colour[2] = kGrey;
  colour[3] = 1.0f;
  const auto* r = engine != nullptr ? static_cast<const TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  const TmqStyleTables* t = r != nullptr ? r->style : nullptr;
  const TmqFillStyle* style = t != nullptr ? tmq_tile_GetClassStyle(t, styleClass) : nullptr;
  if (style != nullptr) ColourOf(t, style->colour, colour);
}

int tmq_gl_DrawArrowBatch(TmqEngine* engine, const TmqArrowModel* record) {
  if (record == nullptr || record->valid == 0 || record->buffer == nullptr) return TMQ_GL_OK;
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (c == nullptr || s == nullptr) return TMQ_GL_MISSING;
  float colour[4];
  tmq_gl_GetClassColour(engine, kTmqArrowColourClass, colour);
  const float perMapUnit = s->display.worldUnitsPerMapUnit[0];
  const float mapUnitsPerWorldUnit = perMapUnit != 0 ? 1.0f / perMapUnit : 0.0f;
  // The scale-dependent part is capped, so for a positive scale the lift runs from 0.3 to 0.6 m:
  // 100 world units per map unit give 0.1 + 0.3 = 0.4, and 0.02 reaches the cap. A scale of 0 adds
  // nothing.
  const float lift = std::min(mapUnitsPerWorldUnit * 10.0f, kArrowLiftMax) + kArrowLift;
  TmqGlTexRef refs[kTmqModelMaxEntries] = {};
  refs[0] = record->texture;
  // One entry, with pointers straight into the record's buffer, so the record must not be freed
  // before the draw call returns. Indices start at freeEnd, the lowest one written.
  const TmqGlModelBatch batch{1, record->buffer + record->vertexOffset,
                              reinterpret_cast<const uint16_t*>(record->buffer + record->freeEnd),
                              record->buffer + record->entryOffset};
  return tmq_gl_DrawBatchAtPoint(c, record->originX, record->originY, lift, colour[0], colour[1], colour[2],
                                 colour[3], refs, &batch);
}
