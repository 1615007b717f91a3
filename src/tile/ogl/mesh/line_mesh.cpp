// The line mesh builder: styled polylines as textured triangle meshes.
#include "tile/ogl/mesh/line_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/geometry/wide_segments.h"
#include "tile/ogl/mesh/mesh_groups.h"
#include "tile/ogl/texture/line_textures.h"
#include "tile/ogl/texture/tile_textures.h"
#include "util/geometry.h"

namespace {

// Turns a polyline into quads, joint triangles and cap fans, and hands them to a vertex batch. The
// build function copies the points to GL coordinates, derives texture fractions from the style and
// walks the segments in one of two ways. The precise walk carries shared corners from quad to
// quad; the other drops close points, may merge nearly straight runs and fills bends with joints.
// Both pass their corners to Emit, which makes room, adds joint and caps, then lets Body lay the
// texture. Builder holds what must survive between segments: texture offsets, the last direction
// and the last end corners.
constexpr float kPi = 3.14159265358979f;
constexpr float kTolerance = 1e-7f;
constexpr int kFallbackVertices = 512;
constexpr int kFallbackIndices = 1024;
constexpr uint8_t kModeRunning = 2;

using Pt = TmqGlFloatPoint;

// Texture coordinates are 16.16 fixed point, so 0.5 becomes 32768; the cast drops any finer
// fraction.
int32_t Fixed(float v) { return static_cast<int32_t>(v * 65536.0f); }
float Dist2(const Pt& a, const Pt& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return dx * dx + dy * dy + dz * dz;
}
float Len(const Pt& a, const Pt& b) { return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)); }
Pt Lerp(const Pt& a, const Pt& b, float f) {
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}
TmqGlVertex V(const Pt& p, float s, float t) { return {p.x, p.y, p.z, Fixed(s), Fixed(t)}; }
int32_t Bearing(const Pt& from, const Pt& to) {
  return tmq_geo_Bearing(static_cast<int32_t>(to.x - from.x), static_cast<int32_t>(to.y - from.y));
}
// Brings a difference of two bearings into the range above -180 up to and including 180, so 190
// becomes -170 and -180 becomes 180.
int32_t NormaliseTurn(int32_t t) {
  while (t > 180) t -= 360;
  while (t <= -180) t += 360;
  return t;
}

struct Builder {
  TmqEngine* engine = nullptr;
  TmqGlContext* c = nullptr;
  TmqGlSceneParts* scene = nullptr;
  TmqGlVertexBatch* b = nullptr;
  const std::vector<Pt>* P = nullptr;
  const float* widths = nullptr;
  // w and iw are lengths in the line's own units, while tMax, sMax and capRegion are fractions of
  // the texture. step is the angle in radians between two rim points of a cap.
  float w = 0, tMax = 0, sMax = 0, capRegion = 0, tw = 1, iw = 0, step = 0;
  bool repeat = false, pieces = false, capsOk = false, stop = false, emitted = false, havePrev = false;
  bool multi = false;  // the line has more than one segment
  // offA and offB are the running texture positions of the two sides in repeat mode. off serves
  // the pieces mode: how far into the image the last segment stopped, or -1 when it ended on a
  // whole image.
  float offA = 0, offB = 0, off = -1;
  float capNeed = 0, prevDir = 0;
  Pt prevEnd[2];  // corners 2 and 3 of the previous segment

  float WidthAt(int32_t i) const { return widths != nullptr ? widths[i] : w; }
  TmqGlMeshGroup* Group() const { return b->CallerOwned() || scene == nullptr ? nullptr : scene->currentGroup; }
  // The index the next vertex will have once it is drawn: vertices already uploaded to the group
  // count as well as those waiting in the batch.
  uint32_t AbsoluteBase() const {
    const TmqGlMeshGroup* g = Group();
    return b->Vertices() + (g != nullptr ? g->vertexCount : 0u);
  }
  void Put(const TmqGlVertex* v, int k, const uint16_t* idx, int j) {
    tmq_gl_AppendToVertexBatch(engine, scene, b, v, k, idx, j, 1);
  }
  void Quad(const Pt& a0, const Pt& a1, const Pt& b0, const Pt& b1, float sa0, float sa1, float sb0, float sb1) {
    // a: the first side (t = tMax), b: the second (t = 0)
    const TmqGlVertex v[4] = {V(a0, sa0, tMax), V(b0, sb0, 0), V(b1, sb1, 0), V(a1, sa1, tMax)};
    static constexpr uint16_t kIdx[6] = {0, 1, 2, 0, 2, 3};
    Put(v, 4, kIdx, 6);
  }

  void Cap(const Pt& centre, float direction, float width, float from, const Pt& first, const Pt& closing, float rimS) {
    // An upper estimate of the fan. With a step of 0.5 it gives 21 vertices, while the half circle
    // takes 7 triangles, that is 14 rim vertices and the centre. Without a group a flush draws and
    // empties the batch, so it must come before the centre is stored; later triangles still refer
    // to that centre.
    const int fan = static_cast<int>(3 * kPi / step) + 3;
    if (Group() == nullptr && !b->CallerOwned() &&
        (b->Vertices() + fan > b->Capacity() || b->indexCount + 3 * fan > b->indexCapacity))
      tmq_gl_FlushVertexBatch(engine, scene, b, 0);
    const TmqGlVertex mid = V(centre, capRegion * 0.5f, tMax * 0.5f);
    const uint32_t centreIndex = AbsoluteBase();
    Put(&mid, 1, nullptr, 0);
    const float r = width * 0.5f;
    Pt rim = first;
    auto triangle = [&](const Pt& next) {
      // Append adds the current base to each index, so the base is taken off here to keep pointing
      // at the centre. The 16-bit wrap is intended: centre 10 with base 11 gives 65535, and adding
      // 11 comes back to 10.
      const uint16_t idx[3] = {static_cast<uint16_t>(centreIndex - AbsoluteBase()), 0, 1};
      const TmqGlVertex v[2] = {V(rim, rimS, tMax), V(next, rimS, tMax)};
      Put(v, 2, idx, 3);
      rim = next;
    };
    for (float a = direction + from + step; a < direction + from + kPi; a += step)
      triangle({centre.x + r * std::cos(a), centre.y + r * std::sin(a), centre.z});
    triangle(closing);
  }

  void Joint(const Pt q[4], float dir) {
    const float d = dir - prevDir;
    // True for a turn to the left, whose outer side is the second one. The test against -pi covers
    // the jump of the angle: from 3.0 to -3.0 the difference is -6, yet the line really turns left
    // by about 0.28.
    const bool second = (d > 0 && d < kPi) || d < -kPi;
    float s0, s1, s2;
    if (repeat) {
      const float larger = std::max(offA, offB);
      // Both sides go on from one common offset after the bend, so the difference they gathered on
      // the previous segment does not grow along the line.
      offA = offB = larger + 0.01f;
      s0 = larger, s1 = offA, s2 = second ? s1 : s0;
    } else if (second) {
      s0 = 0, s1 = capRegion, s2 = capRegion;
    } else {
      s0 = sMax, s1 = sMax, s2 = sMax - capRegion;
    }
    const TmqGlVertex v[3] = {V(prevEnd[0], s0, 0), second ? V(q[1], s1, 0) : V(q[0], s1, tMax),
                              V(prevEnd[1], s2, tMax)};
    static constexpr uint16_t kIdx[3] = {0, 1, 2};
    Put(v, 3, kIdx, 3);
  }

  void Body(const Pt q[4], const Pt& start, const Pt& end, float startWidth) {
    if (!repeat && !pieces) {
      Quad(q[0], q[3], q[1], q[2], 0, sMax, 0, sMax);
      return;
    }
    if (repeat) {
      float a0 = offA, b0 = offB;
      const float sx = end.x - start.x, sy = end.y - start.y;
      const float vx = q[1].x - q[0].x, vy = q[1].y - q[0].y;
      const float dot = vx * sx + vy * sy;
      if (std::fabs(dot) > kTolerance) {
        const float rest = vx * vx + vy * vy - startWidth * startWidth;
        const float extra = rest > kTolerance ? std::sqrt(rest) / tw : 0.0f;
        if (dot > 0)
          b0 = a0 + extra;  // the second side's start corner lies further along
        else
          a0 = b0 + extra;
      }
      offA = a0 + Len(q[0], q[3]) / tw;
      offB = b0 + Len(q[1], q[2]) / tw;
      Quad(q[0], q[3], q[1], q[2], a0, offA, b0, offB);
      return;
    }
    const float length = Len(start, end);
    if (length <= kTolerance) return;
    auto piece = [&](float from, float to, float s0, float s1) {
      const float f0 = from / length, f1 = to / length;
      Quad(Lerp(q[0], q[3], f0), Lerp(q[0], q[3], f1), Lerp(q[1], q[2], f0), Lerp(q[1], q[2], f1), s0, s1, s0, s1);
    };
    // Without an image width the loop below would not advance, so the image is stretched once over
    // the segment.
    if (iw <= kTolerance) {
      piece(0, length, 0, sMax);
      return;
    }
    float pos = 0;
    // Finishes the image cut off by the previous segment first. With an image of 10 in a texture
    // of 16, a segment of 25 gives two whole pieces and a rest of 5, so off is 0.3125; the next
    // segment then starts with the other 5.
    if (off > 0) {
      const float remaining = (sMax - off) * tw;
      if (length < remaining) {
        piece(0, length, off, off + length / tw);
        off += length / tw;
        return;
      }
      piece(0, remaining, off, sMax);
      pos = remaining;
    }
    while (length - pos >= iw && !stop) {
      piece(pos, pos + iw, 0, sMax);
      pos += iw;
    }
    const float rest = length - pos;
    if (rest > 0) {
      piece(pos, length, 0, rest / tw);
      off = rest / tw;
    } else {
      off = -1;
    }
  }

  // One segment from point i0 to i1 with its corners (0 start + offset, 1 start - offset, 2 end - offset, 3 end +
  // offset).
  void Emit(int32_t i0, int32_t i1, const Pt q[4], float dir, bool precise, int startCap, int endCap) {
    const Pt& start = (*P)[i0];
    const Pt& end = (*P)[i1];
    const bool first = !emitted, last = i1 == static_cast<int32_t>(P->size()) - 1;
    // Stores where the last segment starts, before its joint and caps are added; the build
    // function turns these starts into counts at the end.
    if (last && multi && b->CallerOwned())
      b->lastRun[0] = b->indexCount, b->lastRun[1] = static_cast<uint16_t>(b->Vertices());
    if (const TmqGlMeshGroup* g = Group()) {
      // Vertices this segment may take: four for each image along it, the caps, and 8 for a quad
      // and a joint, which need 7. A length of 100 with an image of 10 and no caps asks for 48.
      const float need = (repeat || pieces ? Len(start, end) / std::max(iw, 1.0f) * 4 : 0) + capNeed + 8;
      if (g->vertexCount + b->Vertices() + need > kGlGroupVertices) {
        if (b->Vertices() > 0) tmq_gl_FlushVertexBatch(engine, scene, b, 0);
        // The batch is empty by now, and flushing an empty batch makes the flush move to a group
        // with the needed room. Switching before the segment keeps its fans and joints in one
        // group.
        if (tmq_gl_FlushVertexBatch(engine, scene, b, static_cast<int32_t>(need) + 1) != 0) {
          stop = true;
          return;
        }
      }
    }
    // Precise quads get their start corners from the segment before, so only the other walk has a
    // gap to fill at a bend.
    if (!precise && havePrev && std::fabs(dir - prevDir) > kTolerance) Joint(q, dir);
    if (first && startCap != 0 && capsOk) Cap(start, dir, WidthAt(i0), kPi / 2, q[0], q[1], 0);
    if (last && endCap != 0 && capsOk) Cap(end, dir, WidthAt(i1), 3 * kPi / 2, q[2], q[3], capRegion);
    if (first && last && b->CallerOwned())
      b->firstRun[0] = b->indexCount, b->firstRun[1] = static_cast<uint16_t>(b->Vertices());
    Body(q, start, end, WidthAt(i0));
    // Here firstRun is the end of the first segment, start cap included. When one segment is both
    // first and last, it is instead the point between caps and body.
    if (first && !last && b->CallerOwned())
      b->firstRun[0] = b->indexCount, b->firstRun[1] = static_cast<uint16_t>(b->Vertices());
    emitted = havePrev = true;
    prevDir = dir;
    prevEnd[0] = q[2], prevEnd[1] = q[3];
  }
};

}  // namespace

int32_t tmq_gl_BuildLineMesh(TmqEngine* engine, TmqGlContext* c, const void* points, const float* widths, int32_t count,
                             const float* startNormals, const float* endNormals, void* target, TmqGlLineStyle* style,
                             uint8_t mode, uint8_t kind, int startCap, int endCap) {
  Builder k;
  k.engine = engine;
  k.c = c != nullptr ? c : tmq_gl_ContextOf(engine);
  k.scene = tmq_gl_SceneOf(engine);
  TmqGlVertex fallbackVertices[kFallbackVertices];
  uint16_t fallbackIndices[kFallbackIndices];
  TmqGlVertexBatch fallback;
  const bool callerBatch = kind == kGlLineCaller || kind == kGlLineCallerMerge;
  if (callerBatch) {
    k.b = static_cast<TmqGlVertexBatch*>(target);
    if (k.b == nullptr) return kGlLineNoBatch;
  } else if (k.scene != nullptr && k.scene->batch.vertices != nullptr && k.scene->batch.indices != nullptr) {
    k.b = &k.scene->batch;
  } else {
    fallback.vertices = fallbackVertices;
    fallback.indices = fallbackIndices;
    fallback.count = static_cast<uint32_t>(kFallbackVertices) << kGlBatchCapacityShift;
    fallback.indexCapacity = kFallbackIndices;
    k.b = &fallback;
  }
  TmqGlVertexBatch* b = k.b;
  // Emptied before the arguments are checked, so a caller's batch holds no old triangles when the
  // function returns early.
  b->SetVertices(0);
  b->indexCount = 0;
  b->firstRun[0] = b->firstRun[1] = b->lastRun[0] = b->lastRun[1] = 0;
  if (style == nullptr || points == nullptr || count < 2 || k.c == nullptr || k.c->state == nullptr) return 0;

  // The points as GL coordinates.
  std::vector<Pt> P(static_cast<size_t>(count));
  const float vh = k.c->state->viewport.height;
  for (int32_t i = 0; i < count; ++i) {
    if (kind == kGlLineScreen) {
      const auto* q = static_cast<const int32_t*>(points) + 2 * i;
      // Screen points count y downwards and GL upwards: in a viewport 600 high, y 10 becomes 590.
      P[i] = {static_cast<float>(q[0]), vh - static_cast<float>(q[1]), 0};
    } else if (kind == kGlLineFloat2) {
      const auto* q = static_cast<const float*>(points) + 2 * i;
      P[i] = {q[0], q[1], 0};
    } else {
      const auto* q = static_cast<const float*>(points) + 3 * i;
      P[i] = {q[0], q[1], q[2]};
    }
  }
  k.P = &P;
  k.widths = widths;
  k.w = style->lineWidth;
  k.tMax = style->textureHeight > 0 ? style->imageHeight / style->textureHeight : 1.0f;
  k.tw = style->textureWidth > 0 ? style->textureWidth : 1.0f;
  k.iw = style->imageWidth;
  k.sMax = style->imageWidth / k.tw;
  k.capRegion = style->capStep / k.tw;
  // A rim step of capStep divided by the radius: width 8 and capStep 1 give 0.25 radians. Steps of
  // pi/4 or more would make a coarse rim, so such lines get no caps.
  k.step = k.w > 0 ? 2 * style->capStep / k.w : 0;
  k.capsOk = k.step > 0 && k.step < kPi / 4;
  // GL wraps at the edge of the texture, so repeating works only if the image fills its whole
  // width. A narrower image is laid piece by piece instead.
  k.repeat = mode != 0 && std::fabs(style->imageWidth - style->textureWidth) < kTolerance;
  k.pieces = mode != 0 && !k.repeat;
  if (k.repeat) k.offA = k.offB = (mode & 7) == kModeRunning ? style->offset : 0.0f;

  const uint8_t givenKind = kind;
  bool merge = false;
  if (callerBatch) {
    // Caller batches are built like float triples but skip the GL state below; givenKind keeps the
    // original kind for the merge rules.
    kind = kGlLineFloat3;
    merge = givenKind == kGlLineCallerMerge && widths == nullptr;
  } else {
    gl::Enable(k.c, gl::Enum(k.c, gl_enum::kBlend));
    gl::BlendFunc(k.c, gl::Enum(k.c, gl_enum::kSrcAlpha), gl::Enum(k.c, gl_enum::kOneMinusSrcAlpha));
    if (kind == kGlLineFloat3)
      gl::Enable(k.c, gl::Enum(k.c, gl_enum::kDepthTest));
    else
      gl::Disable(k.c, gl::Enum(k.c, gl_enum::kDepthTest));
    if (TmqGlMeshGroup* g = k.Group()) {
      k.capNeed = k.capsOk ? 2 * (3 * kPi / k.step + 3) + 4 : 0;
      if (kind == kGlLineFloat3) g->flags |= kGlGroupDepth;
    } else if (const auto* t = static_cast<const TmqGlTexture*>(target)) {
      tmq_gl_BindTextureOrColour(k.c, t->name, gl_enum::kLinearMipmapLinear,
                                 k.repeat ? gl_enum::kRepeat : gl_enum::kClampToEdge, gl_enum::kClampToEdge, 1.0f);
    }
    merge = kind != kGlLineFloat3;
  }
  k.multi = count > 2;

  const bool precise = kind == kGlLineFloat3 && (mode == 0 || k.repeat);
  if (precise) {
    float normals[2] = {};
    const bool haveNormals = startNormals != nullptr && endNormals != nullptr;
    if (haveNormals) normals[0] = startNormals[0], normals[1] = endNormals[0];
    TmqGlWidePolyline line;
    line.points = P.data();
    line.count = count;
    line.widths = widths;
    line.width = k.w;
    line.endNormals = haveNormals ? normals : nullptr;
    Pt quad[4], carried[2], next[2];
    float dir = 0, nextDir = 0;
    bool haveCarried = false;
    for (int32_t i = 1; i < count && !k.stop; ++i) {
      if (tmq_gl_BuildSegmentQuad(&line, i, haveCarried ? carried : nullptr, &dir, quad, sizeof(Pt), next, &nextDir) !=
          0) {
        // A segment without a quad leaves no corners to share, so the next one starts afresh.
        haveCarried = false;
        continue;
      }
      quad[0].z = quad[1].z = P[i - 1].z;
      quad[2].z = quad[3].z = P[i].z;
      k.Emit(i - 1, i, quad, dir, true, startCap, endCap);
      carried[0] = next[0], carried[1] = next[1];
      dir = nextDir;
      haveCarried = i + 1 < count;
    }
  } else {
    const float limit = k.w / 4 + 1;
    const float limit2 = limit * limit;
    const int32_t threshold = givenKind == kGlLineScreen ? 1 : 0;
    const int32_t n = count;
    int32_t s = 0, testDir = 0, turned = 0;
    bool haveTest = false;
    while (s < n - 1 && !k.stop) {
      int32_t j = s + 1;
      // Without widths, points closer than a quarter of the width plus 1 are skipped: 3 units for
      // a width of 8. The last point is kept, and so is the second when it has the same z as the
      // first.
      while (j < n - 1 && widths == nullptr && Dist2(P[s], P[j]) < limit2 && !(s == 0 && j == 1 && P[0].z == P[1].z))
        ++j;
      while (merge && j < n - 1) {
        int32_t far = j + 1;
        while (far < n && Dist2(P[j], P[far]) < limit2) ++far;
        if (far >= n) break;
        const int32_t out = Bearing(P[j], P[far]);
        const int32_t before = haveTest ? testDir : Bearing(P[s], P[j]);
        // Turns add up as absolute values, so a slow curve is not flattened step by step. Screen
        // lines may gather one degree in a segment, other kinds none. After a break testDir
        // already holds the direction leaving j, where the next segment starts.
        turned += std::abs(NormaliseTurn(out - before));
        testDir = out;
        haveTest = true;
        if (turned > threshold) break;
        j = far;
      }
      Pt q[5];
      int32_t written = 5;
      float dir = 0;
      if (tmq_gl_LineSegmentVertices(P[s].x, P[s].y, P[j].x, P[j].y, &dir, k.WidthAt(s), k.WidthAt(j), 0, 0, q,
                                     &written, sizeof(Pt)) == 0) {
        q[0].z = q[1].z = P[s].z;
        q[2].z = q[3].z = P[j].z;
        k.Emit(s, j, q, dir, false, startCap, endCap);
      }
      turned = 0;
      // Also reached when no quad was made, so the walk moves on by at least one point each time.
      s = j;
    }
  }

  if (b->CallerOwned() && k.multi) {
    b->lastRun[0] = static_cast<uint16_t>(b->indexCount - b->lastRun[0]);
    b->lastRun[1] = static_cast<uint16_t>(b->Vertices() - b->lastRun[1]);
  }
  if ((mode & 7) == kModeRunning) {
    // Only the fraction matters for the phase of the pattern: 3.7 is stored as 0.7.
    const float final = k.repeat ? k.offA : std::max(k.off, 0.0f);
    style->offset = final - std::floor(final);
  }
  // For a caller's batch the flush returns at once, which leaves the triangles there for the
  // caller.
  if (b->Vertices() > 0 && b->indexCount > 0) tmq_gl_FlushVertexBatch(engine, k.scene, b, 0);
  return 0;
}
