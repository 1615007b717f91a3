/*
 * Turns the outline points of a building part into vertices and 16-bit indices of the drawable
 * model, with 16.16 texture coordinates, for roofs, gables, extruded walls and facade bands. A
 * builder opens a ModelWriter at the model's current counts, checks the room, stores its data
 * behind what is there and commits the new counts last. A call that returns -7 for lack of room
 * therefore leaves the model unchanged, and 0 means nothing to draw. Facade bands and full walls
 * end in the same ring extrusion; flat roofs are stored first and then mapped from their stored
 * positions.
 */
#include "tile/ogl/model/roof_wall_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tile/ogl/model/texture_ref.h"
#include "util/geometry.h"

namespace {

// Sizes the two stack arrays in tmq_gl_MapFaceTexCoordsByEdge, which refuses larger faces before
// it touches them.
constexpr int32_t kMaxEdgeMappedVertices = 255;
constexpr int32_t kLowWallHeight = 2 * kTmqFixedOne;

// A float turned into 16.16 by truncation, clamped to the 32-bit range.
int32_t ToFixed(double v) {
  // NaN is the value that differs from itself. It becomes 0 here because casting it, or a value
  // out of range, to an integer is undefined. Callers scale by 65536 themselves, and some use this
  // without scaling to get a plain count.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The drawable model being written: its areas and the room its sizing gave.
class ModelWriter {
 public:
  // Takes the model's counts once, as the base for local vertex and index numbers. After a Commit,
  // the next batch needs a new writer.
  explicit ModelWriter(TmqGlModelDataBuffer* b)
      : m_(b->current),
        vertexRoom_(b->vertexRoom),
        indexRoom_(b->indexRoom),
        base_(tmq_gl_ModelVertexCount(m_)),
        firstIndex_(tmq_gl_ModelIndexCount(m_)) {}
  // The room covers the whole model, so what is already stored counts too. The 64-bit arguments
  // keep the sums from overflowing. Put and Index check nothing themselves, so this must come
  // first.
  bool Fits(int64_t vertices, int64_t indices) const {
    return base_ + vertices <= vertexRoom_ && firstIndex_ + indices <= indexRoom_;
  }
  uint8_t* Vertex(int32_t local) const {
    return m_ + rd_u32(m_ + kDrawVertexArea) + kVertexSize * static_cast<int64_t>(base_ + local);
  }
  void Put(int32_t local, const TmqGlFixedPoint& p, int32_t s, int32_t t) const {
    uint8_t* v = Vertex(local);
    wr_i32(v + kVertexX, p.x);
    wr_i32(v + kVertexY, p.y);
    wr_i32(v + kVertexZ, p.z);
    wr_i32(v + kVertexNormalX, p.nx);
    wr_i32(v + kVertexNormalY, p.ny);
    wr_i32(v + kVertexNormalZ, p.nz);
    SetTex(v, s, t);
  }
  static void SetTex(uint8_t* v, int32_t s, int32_t t) {
    wr_i32(v + kVertexTexS, s);
    wr_i32(v + kVertexTexT, t);
  }
  // Callers number vertices from 0 within their batch; the base is added here to address them in
  // the whole model.
  void Index(int32_t n, int32_t local) const {
    wr_u16(m_ + rd_u32(m_ + kDrawIndexArea) + 2 * static_cast<int64_t>(firstIndex_ + n),
           static_cast<uint16_t>(base_ + local));
  }
  // Until this runs, the stored vertices and indices do not count as part of the model. The
  // returned index count is what the builders hand to their callers.
  int32_t Commit(int32_t vertices, int32_t indices) const {
    wr_i32(m_ + kDrawVertexCount, base_ + vertices);
    wr_i32(m_ + kDrawIndexCount, firstIndex_ + indices);
    return indices;
  }

 private:
  uint8_t* m_;
  int32_t vertexRoom_, indexRoom_, base_, firstIndex_;
};

// The scaled storey count is truncated: 5 storeys at scale 0.5 show 2, and a result of 0 makes the
// wall builders draw nothing.
int32_t ShownStoreys(const TmqGlModelParams* params, const TmqGlModelPart* part) {
  return static_cast<int32_t>(static_cast<float>(part->storeys) * params->heightScale);
}

int32_t StoreyWallHeight(int32_t shown) { return ToFixed(static_cast<float>(shown) * kTmqStoreyHeight * 65536.0f); }

// Outline of face set 4 (outer points) or 8 (inner points): first point and count.
void Outline(const TmqGlModelPart* part, int32_t faceSet, int32_t* first, int32_t* count) {
  *first = part->firstPoint + (faceSet == kTmqFaceInnerWalls ? part->outer : 0);
  *count = faceSet == kTmqFaceInnerWalls ? part->inner : part->outer;
}

// Horizontal texture coordinate of a span of wall: whole units of `unit` columns
// over the texture's horizontal repeat (a repeat below 1 counts as 1).
int32_t SpanS(const TmqGlModelParams* params, int64_t length, int32_t unit) {
  // Rounding to whole columns keeps a column from being cut at a corner. A length of 10.0 with
  // unit 0.25 gives 2.5 columns, rounded to 3.0; with a repeat of 2 the coordinate is 1.5. Even a
  // very short edge gets one column.
  const int32_t r = tmq_gl_FixedRoundUnit((length * unit) >> 16);
  const int32_t repeat = params->horizontalRepeat < 1 ? 1 : params->horizontalRepeat;
  return ToFixed(static_cast<float>(r) * kTmqFixedToFloat / static_cast<float>(repeat) * 65536.0f);
}

// Sum of the x and y distances, height ignored. It equals the true length only along an axis: a
// span of 3 by 4 counts as 7, not 5. The 64-bit differences cannot overflow.
int64_t Manhattan(const TmqGlFixedPoint& a, const TmqGlFixedPoint& b) {
  return std::llabs(static_cast<int64_t>(b.x) - a.x) + std::llabs(static_cast<int64_t>(b.y) - a.y);
}

// Vertical repeat of a wall of `shown` storeys.
int32_t WallRepeatCount(const TmqGlModelParams* params, int32_t shown) {
  switch (shown) {
    case 2:
      return 2;
    case 3:
    case 4:
      return 3;
    case 5:
    case 6:
      return 4;
    case 7:
      return 6;
    default:
      // The negated test also catches NaN and keeps zero out of the division. With a repeat length
      // of 5, 10 storeys give 10 / 5 * 3.5 = 7. One storey gives 0.7, truncated to 0, which the
      // caller raises to 1.
      if (!(params->storeyRepeatLength > 0)) return shown;
      return ToFixed(static_cast<float>(shown) / params->storeyRepeatLength * kTmqStoreyHeight);
  }
}

// Four rings of the outline (0 and 1 at `top` below the outline, 2 and 3 a further
// `height` lower), two triangles an edge, texture t running 0..T.
int32_t ExtrudeRings(const TmqGlModelParams* params, const TmqGlModelPart* part, int32_t faceSet,
                     const TmqGlSourceModel* model, int32_t top, int32_t height, int32_t T,
                     TmqGlModelDataBuffer* drawable) {
  int32_t first, k;
  Outline(part, faceSet, &first, &k);
  if (k <= 0) return 0;
  ModelWriter w(drawable);
  // Each edge owns four vertices, since the two walls meeting at a corner need different normals
  // and s values there.
  if (!w.Fits(4 * static_cast<int64_t>(k), 6 * static_cast<int64_t>(k))) return -7;
  const int32_t unit = params->wallColumnUnit > 0 ? params->wallColumnUnit : kTmqFixedOne;
  for (int32_t i = 0; i < k; ++i) {
    // The last edge closes the outline. Rings 0 and 2 take the start of edge i, rings 1 and 3 its
    // end, so each slot is written exactly once.
    const int32_t j = (i + 1) % k;
    const TmqGlFixedPoint pi = tmq_gl_SourcePoint(model, first + i), pj = tmq_gl_SourcePoint(model, first + j);
    const int32_t sw = SpanS(params, Manhattan(pi, pj), unit);
    TmqGlFixedPoint a = pi, b = pj;
    b.nx = pi.nx, b.ny = pi.ny, b.nz = pi.nz;  // the edge takes its first point's normal
    a.z = Clamp32(static_cast<int64_t>(pi.z) - top);
    b.z = Clamp32(static_cast<int64_t>(pj.z) - top);
    w.Put(i, a, 0, T);       // ring 0 [i]
    w.Put(k + j, b, sw, T);  // ring 1 [j]
    a.z = Clamp32(static_cast<int64_t>(a.z) - height);
    b.z = Clamp32(static_cast<int64_t>(b.z) - height);
    w.Put(2 * k + i, a, 0, 0);   // ring 2 [i]
    w.Put(3 * k + j, b, sw, 0);  // ring 3 [j]
    // With 4 points, the closing edge i = 3 has j = 0 and gives the triangles 3, 11, 12 and 3, 12,
    // 4.
    const int32_t tri[6] = {i, 2 * k + i, 3 * k + j, i, 3 * k + j, k + j};
    for (int n = 0; n < 6; ++n) w.Index(6 * i + n, tri[n]);
  }
  return w.Commit(4 * k, 6 * k);
}

int32_t GableWalls(const TmqGlModelParams* params, const TmqGlModelPart* part, const TmqGlSourceModel* model,
                   TmqGlModelDataBuffer* drawable) {
  const int32_t k = part->outer;
  if (k < kTmqGableWallPoints) return 0;
  ModelWriter w(drawable);
  // All outer points are stored, though only the first six are used by the two triangles.
  if (!w.Fits(k, 6)) return -7;
  TmqGlFixedPoint p[kTmqGableWallPoints];
  for (int i = 0; i < kTmqGableWallPoints; ++i) p[i] = tmq_gl_SourcePoint(model, part->firstPoint + i);
  const int32_t unit = params->gableSUnit > 0 ? params->gableSUnit : kTmqFixedOne;
  const int32_t s12 = SpanS(params, Manhattan(p[1], p[2]), unit);
  const int32_t s30 = SpanS(params, Manhattan(p[3], p[0]), unit);
  const int32_t t4 = tmq_gl_FixedRoundUnit(((static_cast<int64_t>(p[4].z) - p[1].z) * params->gableTUnit) >> 16);
  const int32_t t5 = tmq_gl_FixedRoundUnit(((static_cast<int64_t>(p[5].z) - p[3].z) * params->gableTUnit) >> 16);
  // Points 4 and 5 are the tips of the gables over edges 1-2 and 3-0. Half the edge's s centres
  // the texture under the tip.
  const int32_t s[kTmqGableWallPoints] = {s30, 0, s12, 0, s12 / 2, s30 / 2};
  const int32_t t[kTmqGableWallPoints] = {0, 0, 0, 0, t4, t5};
  for (int32_t i = 0; i < k; ++i) {
    TmqGlFixedPoint v = tmq_gl_SourcePoint(model, part->firstPoint + i);
    if (i < kTmqGableWallPoints) {
      // Each gable is shaded flat, with the normal of point 1 or point 3 for all three corners.
      const TmqGlFixedPoint& n = (i == 1 || i == 2 || i == 4) ? p[1] : p[3];
      v.nx = n.nx, v.ny = n.ny, v.nz = n.nz;
      w.Put(i, v, s[i], t[i]);
    } else {
      w.Put(i, v, 0, 0);
    }
  }
  const int32_t tri[6] = {1, 2, 4, 3, 0, 5};
  for (int n = 0; n < 6; ++n) w.Index(n, tri[n]);
  return w.Commit(k, 6);
}

}  // namespace

// The product is formed in 64 bits and clamped rather than wrapped. The shift rounds down, so a
// tiny negative product gives -1, not 0.
int32_t tmq_gl_FixedMul(int32_t a, int32_t b) { return Clamp32((static_cast<int64_t>(a) * b) >> 16); }

// Rounds to the nearest whole 16.16 unit with a minimum of one: 1.5 becomes 2.0, while 0.4, zero
// and negative values become 1.0. Texture counts built on it therefore never vanish.
int32_t tmq_gl_FixedRoundUnit(int64_t v) {
  const int64_t r = (v + 0x8000) & ~static_cast<int64_t>(0xFFFF);
  return r <= 0 ? kTmqFixedOne : Clamp32(r);
}

// Reads the positions back from the stored vertices and overwrites only their texture coordinates,
// so the vertices must be written first. Fewer than three are left as they are.
void tmq_gl_MapFaceTexCoords(const TmqGlModelParams* params, uint8_t* vertices, int32_t count, uint32_t formatWord) {
  if (count < 3) return;
  int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* v = vertices + kVertexSize * i;
    minX = std::min(minX, rd_i32(v + kVertexX)), maxX = std::max(maxX, rd_i32(v + kVertexX));
    minY = std::min(minY, rd_i32(v + kVertexY)), maxY = std::max(maxY, rd_i32(v + kVertexY));
  }
  const int64_t extentX = static_cast<int64_t>(maxX) - minX, extentY = static_cast<int64_t>(maxY) - minY;
  // Coordinates are distances from the face's low corner times a factor an axis. For a facade
  // triangle that factor is the inverse extent: an extent of 4.0 gives 0.25, so the far side lands
  // on 1.0.
  if (!params->facadeOn() || count == 3) {
    int32_t kx = params->roofSUnit, ky = params->roofTUnit;
    if (params->facadeOn()) {
      // The inverse extent in 16.16; a face without extent maps to 0.
      kx = extentX > 0 ? ToFixed(65536.0f / (static_cast<float>(extentX) * kTmqFixedToFloat)) : 0;
      ky = extentY > 0 ? ToFixed(65536.0f / (static_cast<float>(extentY) * kTmqFixedToFloat)) : 0;
    }
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* v = vertices + kVertexSize * i;
      const int64_t dx = static_cast<int64_t>(rd_i32(v + kVertexX)) - minX,
                    dy = static_cast<int64_t>(rd_i32(v + kVertexY)) - minY;
      ModelWriter::SetTex(v, Clamp32((dx * kx) >> 16), Clamp32((dy * ky) >> 16));
    }
    return;
  }
  if (count == 4) {
    const int32_t width = tmq_gl_TexFormatWidth(formatWord), height = tmq_gl_TexFormatHeight(formatWord);
    // Quads get the whole texture once, as s,t pairs in vertex order. The choice turns it a
    // quarter when the long sides of face and image disagree: a wide face with a 64 by 128 image
    // takes kWideTall, with a 128 by 64 image kPlain.
    const bool wide = extentX >= extentY, tall = width<height, flat = width> height;
    static const int32_t kWideTall[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    static const int32_t kPlain[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    static const int32_t kFlat[8] = {1, 0, 1, 1, 0, 1, 0, 0};
    const int32_t* st = (wide && tall) ? kWideTall : (extentX > extentY && !tall) ? kPlain : flat ? kFlat : kPlain;
    for (int32_t i = 0; i < 4; ++i) {
      ModelWriter::SetTex(vertices + kVertexSize * i, st[2 * i] * kTmqFixedOne, st[2 * i + 1] * kTmqFixedOne);
    }
    return;
  }
  tmq_gl_MapFaceTexCoordsByEdge(params, vertices, count);
}

int32_t tmq_gl_MapFaceTexCoordsByEdge(const TmqGlModelParams*, uint8_t* vertices, int32_t count) {
  if (count > kMaxEdgeMappedVertices) return -7;
  if (count < 2) return 0;
  auto X = [&](int32_t i) { return static_cast<int64_t>(rd_i32(vertices + kVertexSize * i + kVertexX)); };
  auto Y = [&](int32_t i) { return static_cast<int64_t>(rd_i32(vertices + kVertexSize * i + kVertexY)); };
  int32_t longest = 0;
  int64_t best = -1;
  // Stopping one short keeps longest + 1 a valid index. On equal lengths the first edge wins.
  for (int32_t i = 0; i + 1 < count; ++i) {
    const int64_t len = std::llabs(X(i + 1) - X(i)) + std::llabs(Y(i + 1) - Y(i));
    if (len > best) best = len, longest = i;
  }
  int64_t ex = X(longest + 1) - X(longest), ey = Y(longest + 1) - Y(longest);
  while (ex > INT32_MAX || ex < INT32_MIN || ey > INT32_MAX || ey < INT32_MIN) ex /= 2, ey /= 2;
  const int32_t bearing = tmq_geo_Bearing(static_cast<int32_t>(ex), static_cast<int32_t>(ey));
  const int32_t g = bearing >= 0 ? 360 - bearing : -bearing;
  // The points are turned about the start of the longest edge by the opposite of its bearing,
  // which lines that edge up with an axis.
  const int64_t cg = static_cast<int64_t>(tmq_geo_CosDeg(g)) * 64, sg = -static_cast<int64_t>(tmq_geo_SinDeg(g)) * 64;
  const int64_t px = X(longest), py = Y(longest);
  int64_t u[kMaxEdgeMappedVertices], v[kMaxEdgeMappedVertices];
  int64_t minU = px, maxU = px, minV = py, maxV = py;
  for (int32_t i = 0; i < count; ++i) {
    if (i == longest) continue;
    const int64_t dx = X(i) - px, dy = Y(i) - py;
    u[i] = ((dx * cg) >> 16) + ((dy * sg) >> 16) + px;
    v[i] = ((dy * cg) >> 16) + py - ((dx * sg) >> 16);
    minU = std::min(minU, u[i]), maxU = std::max(maxU, u[i]);
    minV = std::min(minV, v[i]), maxV = std::max(maxV, v[i]);
  }
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* vert = vertices + kVertexSize * i;
    if (i == longest) {
      ModelWriter::SetTex(vert, 0, 0);
      continue;
    }
    // A face with no extent across the edge has no coordinate in that direction: 0.
    const int64_t s = maxU > minU ? ((u[i] - minU) * 65536) / (maxU - minU) : 0;
    const int64_t t = maxV > minV ? ((v[i] - minV) * 65536) / (maxV - minV) : 0;
    ModelWriter::SetTex(vert, Clamp32(s), Clamp32(t));
  }
  return 0;
}

// Writes the points and copies the part's indices; returns the index count. The gabled layout
// reads a fixed number of points, whatever the part's outer and inner counts say.
int32_t tmq_gl_BuildRoofFaces(const TmqGlModelParams* params, const TmqGlModelPart* part, int32_t faceSet,
                              const TmqGlSourceModel* model, TmqGlModelDataBuffer* drawable, uint32_t formatWord) {
  const bool gabled = part->kind == kTmqPartGabled && faceSet == kTmqFaceRoofAtPoints;
  const int32_t count = gabled ? kTmqGabledRoofPoints : part->outer + part->inner;
  ModelWriter w(drawable);
  if (!w.Fits(count, part->indexCount)) return -7;
  if (gabled) {
    TmqGlFixedPoint p[kTmqGabledRoofPoints];
    for (int i = 0; i < kTmqGabledRoofPoints; ++i) p[i] = tmq_gl_SourcePoint(model, part->firstPoint + i);
    // The larger component of edge 0-1 decides which axis s follows; t takes the other. Both are
    // measured in plan, from point 0 on one slope and from point 2 on the other.
    const bool alongX =
        std::llabs(static_cast<int64_t>(p[1].x) - p[0].x) >= std::llabs(static_cast<int64_t>(p[1].y) - p[0].y);
    auto A = [&](int i) { return static_cast<int64_t>(alongX ? p[i].x : p[i].y); };
    auto B = [&](int i) { return static_cast<int64_t>(alongX ? p[i].y : p[i].x); };
    auto S = [&](int i, int j) { return Clamp32((std::llabs(A(i) - A(j)) * params->roofSUnit) >> 16); };
    auto T = [&](int i, int j) { return Clamp32((std::llabs(B(i) - B(j)) * params->roofTUnit) >> 16); };
    const int32_t s[8] = {0, S(1, 0), 0, S(3, 2), S(4, 0), 0, 0, S(7, 2)};
    const int32_t t[8] = {0, 0, 0, 0, T(4, 0), T(5, 0), T(6, 2), T(7, 2)};
    for (int i = 0; i < kTmqGabledRoofPoints; ++i) {
      TmqGlFixedPoint v = p[i];
      const TmqGlFixedPoint& n = (i == 0 || i == 1 || i == 4 || i == 5) ? p[4] : p[6];
      v.nx = n.nx, v.ny = n.ny, v.nz = n.nz;
      w.Put(i, v, s[i], t[i]);
    }
  } else {
    // Face set 1 sits on the walls: lowered by the storeys' height (3.5 a storey,
    // low walls included).
    const int32_t lift = faceSet == kTmqFaceRoofOnWalls ? StoreyWallHeight(ShownStoreys(params, part)) : 0;
    for (int32_t i = 0; i < count; ++i) {
      TmqGlFixedPoint v = tmq_gl_SourcePoint(model, part->firstPoint + i);
      v.z = Clamp32(static_cast<int64_t>(v.z) - lift);
      v.nx = 0, v.ny = 0, v.nz = kTmqFixedOne;
      w.Put(i, v, 0, 0);
    }
    // Must follow the loop above, which stores the positions this reads and the 0, 0 it replaces.
    tmq_gl_MapFaceTexCoords(params, w.Vertex(0), count, formatWord);
  }
  // Source indices count from the part's first point, matching the local numbers used for the
  // vertices.
  for (int32_t n = 0; n < part->indexCount; ++n) w.Index(n, tmq_gl_SourceIndex(model, part->firstIndex + n));
  return w.Commit(count, part->indexCount);
}

int32_t tmq_gl_BuildWalls(const TmqGlModelParams* params, const TmqGlModelPart* part, int32_t faceSet,
                          const TmqGlSourceModel* model, TmqGlModelDataBuffer* drawable) {
  if (part->kind == kTmqPartGabled)
    return faceSet == kTmqFaceOuterWalls ? GableWalls(params, part, model, drawable) : 0;
  const int32_t shown = ShownStoreys(params, part);
  if (shown <= 0) return 0;
  // A low wall has a fixed height, but its storeys still decide whether it is drawn and how its
  // texture repeats.
  const int32_t height = part->kind == kTmqPartLowWall ? kLowWallHeight : StoreyWallHeight(shown);
  const int32_t m = std::max(WallRepeatCount(params, shown), 1);
  // Seven storeys give m = 6; with a vertical repeat of 4 the texture runs to 1.5. A repeat below
  // 1 or above m shows it once.
  const int32_t u = params->verticalRepeat;
  const int32_t T =
      (u >= 1 && m >= u) ? ToFixed(static_cast<float>(m) / static_cast<float>(u) * 65536.0f) : kTmqFixedOne;
  return ExtrudeRings(params, part, faceSet, model, 0, height, T, drawable);
}

// The offset called bottom counts down from the outline, so it places the band's upper edge; the
// band reaches height further down. T is the quotient of the two repeat values but at least 1.0: 6
// / 4 gives 1.5, while 1 / 4 is raised to 1.0.
int32_t tmq_gl_BuildWallBand(const TmqGlModelParams* params, const TmqGlModelPart* part, int32_t faceSet,
                             const TmqGlSourceModel* model, int32_t bottom, int32_t tNumerator, int32_t height,
                             int32_t tDenominator, TmqGlModelDataBuffer* drawable) {
  int32_t T = kTmqFixedOne;
  if (tDenominator != 0) T = ToFixed(static_cast<float>(tNumerator) / static_cast<float>(tDenominator) * 65536.0f);
  if (T < kTmqFixedOne) T = kTmqFixedOne;
  return ExtrudeRings(params, part, faceSet, model, bottom, height, T, drawable);
}

// Builds one of five bands of a facade. Which bands exist, and where, depends on the repeat count,
// the outline's height and whether a gable was seen; a band without a place in the layout returns
// 0.
int32_t tmq_gl_BuildFacadeBand(const TmqGlModelParams* params, const TmqGlModelPart* part, bool gabledSeen,
                               int32_t faceSet, int32_t band, const TmqGlSourceModel* model,
                               TmqGlModelDataBuffer* drawable) {
  const int32_t s = ShownStoreys(params, part);
  if (s <= 0 || band < 0 || band > 4) return 0;
  const float h = static_cast<float>(s) * kTmqStoreyHeight;
  const int32_t H = ToFixed(h * 65536.0f);
  static const int32_t kRepeats[6] = {2, 3, 3, 4, 4, 6};  // 2 to 7 storeys
  int32_t l;
  if (s >= 2 && s <= 7) {
    l = kRepeats[s - 2];
  } else {
    l = params->storeyRepeatLength > 0 ? ToFixed(h / params->storeyRepeatLength + 0.5f) : s;
  }
  // Keeps the division below from meeting zero, while l keeps the raw count for the tests on small
  // walls.
  const int32_t m = std::max(l, 1);
  const float o = static_cast<float>(part->storeys) * kTmqStoreyHeight / static_cast<float>(m);
  auto F = [](float v) { return ToFixed(v * 65536.0f); };
  // Bottom, height and vertical repeat of the band, or none.
  struct Band {
    bool made = false;
    int32_t p = 0, q = 0, a = 1, c = 1;
  } b;
  auto make = [&](int32_t p, int32_t q, int32_t a, int32_t c) { b = {true, p, q, a, c}; };
  // Takes the rest of the wall instead of a multiple of o, so truncated offsets leave no gap at
  // the end, H below the outline.
  auto toTop = [&](int32_t p, int32_t a, int32_t c) { make(p, Clamp32(static_cast<int64_t>(H) - p), a, c); };
  // An outline exactly H above zero means that the wall ends at z = 0. Without a gable, only then
  // does the layout set a closing band apart.
  const bool caseA = tmq_gl_SourcePoint(model, part->firstPoint).z == H;
  if (caseA && gabledSeen) {
    if (band == 0 && l >= 2) make(0, F((m - 1) * o), m - 1, 4);
    if (band == 4) toTop(F((m - 1) * o), 1, 1);
  } else if (caseA && m < 5) {
    // With 3 storeys at scale 1, m is 3 and o is 3.5: band 3 covers 0 to 3.5 below the outline,
    // band 0 covers 3.5 to 7 and band 4 the rest to 10.5.
    if (band == 0 && l >= 3) make(F(o), F((m - 2) * o), m - 2, 4);
    if (band == 3) make(0, F(o), 1, 1);
    if (band == 4 && l >= 2) toTop(F((m - 1) * o), 1, 1);
  } else if (caseA) {
    // With 10 storeys at scale 1 and a repeat length of 3.5, m is 10 and o is 3.5: band 1 covers 0
    // to 7, band 0 the next 21 with t up to 6 / 4, and band 2 the last 7.
    if (band == 0) make(F(2 * o), F((m - 4) * o), m - 4, 4);
    if (band == 1) make(0, F(2 * o), 2, 2);
    if (band == 2) toTop(F((m - 2) * o), 2, 2);
  } else if (m < 3) {
    if (band == 0 && l == 2) toTop(F(o), 1, 4);
    if (band == 3) make(0, F(o), 1, 1);
  } else {
    if (band == 0) make(F(2 * o), F((m - 2) * o), m - 2, 4);
    if (band == 1) make(0, F(2 * o), 2, 2);
  }
  if (!b.made) return 0;
  return tmq_gl_BuildWallBand(params, part, faceSet, model, b.p, b.a, b.q, b.c, drawable);
}
