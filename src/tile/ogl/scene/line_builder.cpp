#include "tile/ogl/scene/line_builder.h"

#include <algorithm>
#include <cstring>

#include "tile/ogl/scene/layer_batches.h"

namespace {

constexpr uint32_t kVertexBytes = sizeof(TmqGlVertex);
constexpr uint32_t kIndexBytes = sizeof(uint32_t);
constexpr uint32_t kScratchIndexBytes = sizeof(uint16_t);

// Bytes a line adds to the block: its vertices, its indices and the moved caps.
uint64_t Charge(const TmqGlLineMesh& m, int32_t moved) {
  return static_cast<uint64_t>(kIndexBytes) * (5u * static_cast<uint64_t>(m.vertexCount) +
                                               static_cast<uint64_t>(m.indexCount) + static_cast<uint64_t>(moved));
}

// The moved cap: the start cap of a rising line, the end cap of a falling one.
void MovedCap(const TmqGlLineMesh& m, const TmqGlLineFeature& f, int32_t* first, int32_t* count) {
  *first = 0;
  *count = 0;
  if (!f.hasBorder) return;
  if (f.transition == 1) {
    *count = m.startCapIndices;
  } else if (f.transition == 2) {
    *count = m.endCapIndices;
    *first = m.indexCount - m.endCapIndices;
  }
}

// Opens n entries at the front of batch k's border list, moving the lists of
// the later batches into the room left below the last batch.
void OpenBorder(TmqGlLayer* l, int k, int32_t n) {
  const int count = l->BatchCount();
  TmqGlLayerBatch& b = l->batches[k];
  if (k + 1 < count) {
    uint32_t* low = l->batches[count - 1].borderList;
    const int32_t entries = static_cast<int32_t>(b.borderList - low);
    if (entries > 0) std::memmove(low - n, low, kIndexBytes * static_cast<size_t>(entries));
    for (int i = k + 1; i < count; ++i) {
      l->batches[i].borderList -= n;
      l->batches[i].fillList -= n;
    }
  }
  b.borderList -= n;
}

}  // namespace

int32_t tmq_gl_ThinOutlinePoints(const TmqGlFloatPoint* points, int32_t count, float width, TmqGlFloatPoint* out) {
  if (points == nullptr || out == nullptr || count <= 0) return 0;
  int32_t n = 0;
  out[n++] = points[0];
  const double limit = static_cast<double>(width) * width;
  for (int32_t i = 1; i < count; ++i) {
    const double dx = static_cast<double>(points[i].x) - out[n - 1].x;
    const double dy = static_cast<double>(points[i].y) - out[n - 1].y;
    if (i == count - 1 || 4 * (dx * dx + dy * dy) >= limit) out[n++] = points[i];
  }
  return n;
}

void tmq_gl_MarkLineCaps(TmqGlBuildContext* ctx, const void* first, const void* last, int32_t styleIndex,
                         bool* startCap, bool* endCap) {
  TmqGlLayer* l = ctx->layer;
  if (l->Group() == kGlGroupPlus || ctx->endSetCapacity == nullptr || ctx->endSetCount == nullptr) {
    *startCap = *endCap = l->Group() != kGlGroupPlus;
    return;
  }
  auto* table = reinterpret_cast<TmqGlLineEnd*>(l->poolBlock);
  *startCap = tmq_gl_MarkLineEnd(first, styleIndex, table, ctx->endSetCount, *ctx->endSetCapacity) == 1;
  *endCap = tmq_gl_MarkLineEnd(last, styleIndex, table, ctx->endSetCount, *ctx->endSetCapacity) == 1;
}

uint32_t* tmq_gl_OpenGroundGroup(TmqGlLayer* l, int g, int32_t n) {
  if (l->groundCount == 0) {
    l->groundList = l->batches[l->BatchCount() - 1].borderList;
    std::memset(l->levelGroupStart, 0, sizeof(l->levelGroupStart));
    std::memset(l->levelGroupCount, 0, sizeof(l->levelGroupCount));
  }
  uint32_t* old = l->groundList;
  const uint32_t before = l->levelGroupStart[g];
  if (before > 0) std::memmove(old - n, old, kIndexBytes * before);
  l->groundList = old - n;
  l->groundCount += n;
  l->levelGroupCount[g] += static_cast<uint32_t>(n);
  for (int i = 0; i < g; ++i) l->levelGroupStart[i] += static_cast<uint32_t>(n);
  return l->groundList + before;
}

int tmq_gl_GroundLevelGroup(int8_t lowerLevel) {
  // Levels above 100 (101 stands for every level) stay in the top group.
  return lowerLevel <= 10 ? 0 : std::min((lowerLevel - 10) / 10, kGlLevelGroups - 1);
}

int tmq_gl_AddLineMeshToLayer(TmqGlBuildContext* ctx, const TmqGlLineMesh* mesh, const TmqGlLineFeature* f) {
  TmqGlLayer* l = ctx->layer;
  const TmqGlLineMesh& m = *mesh;
  if (m.indexCount <= 0 || m.vertexCount <= 0) return 0;
  int32_t movedFirst = 0, moved = 0;
  MovedCap(m, *f, &movedFirst, &moved);

  // Room: the charge of the line, and a second one for its ground copy.
  const bool groundCopy = f->upperLevel > 0 && (l->state & kGlLayerStencil) != 0 && !f->classStyleWidth;
  const uint64_t charge = Charge(m, moved);
  const uint64_t used = *ctx->bytesUsed;
  if (used + kScratchIndexBytes * static_cast<uint64_t>(m.indexCount) + charge > l->poolSize) return TMQ_GL_LAYER_FULL;
  if (groundCopy && used + charge + charge > l->poolSize) return TMQ_GL_LAYER_FULL;

  // The batch of the upper level, and of the lower level for a moved cap.
  int k = tmq_gl_FindLayerBatch(l, f->style, f->upperLevel, f->kind, 1);
  const int batchesBefore = l->BatchCount();
  if (k < 0) k = tmq_gl_AddLayerBatch(l, f->style, f->featureClass, f->upperLevel, f->kind, f->hasBorder ? 1 : 0);
  if (k < 0) return TMQ_GL_LAYER_FULL;
  int lower = -1;
  if (moved > 0) {
    lower = tmq_gl_FindLayerBatch(l, f->style, f->lowerLevel, f->kind, 0);
    if (lower < 0) {
      lower = tmq_gl_AddLayerBatch(l, f->style, f->featureClass, f->lowerLevel, f->kind, f->hasBorder ? 1 : 0);
      if (lower < 0) {
        l->SetBatchCount(batchesBefore);  // the refusal leaves the batches as they were
        return TMQ_GL_LAYER_FULL;
      }
    }
  }
  *ctx->bytesUsed = static_cast<uint32_t>(used + charge);

  const uint32_t base = static_cast<uint32_t>(l->vertexCount);
  tmq_gl_ReserveBatchIndices(l, k, m.indexCount, moved);
  TmqGlLayerBatch& b = l->batches[k];
  // [moved caps][earlier caps][the rest of this line][earlier bodies]
  const int32_t caps = b.capSplit > 0 ? b.capSplit : 0;
  uint32_t* fill = b.fillList;
  if (caps > 0) std::memmove(fill + moved, fill + m.indexCount, kIndexBytes * static_cast<size_t>(caps));
  for (int32_t i = 0; i < moved; ++i) fill[i] = base + m.indices[movedFirst + i];
  uint32_t* rest = fill + moved + caps;
  for (int32_t i = 0, j = 0; i < m.indexCount; ++i) {
    if (i >= movedFirst && i < movedFirst + moved) continue;
    rest[j++] = base + m.indices[i];
  }
  b.fillCount += m.indexCount;
  if (b.capSplit != kGlBatchNoBorder) b.capSplit += moved;

  if (moved > 0) {
    OpenBorder(l, lower, moved);
    TmqGlLayerBatch& lb = l->batches[lower];
    for (int32_t i = 0; i < moved; ++i) lb.borderList[i] = base + m.indices[movedFirst + i];
    lb.borderCount += moved;
  }
  l->vertexCount += m.vertexCount;

  if (groundCopy) {
    // The cap that lies on the ground already is not copied.
    const bool skipCap = moved > 0 && f->lowerLevel == 0;
    int32_t firstIndex = 0, indexCount = m.indexCount, firstVertex = 0, vertexCount = m.vertexCount;
    if (skipCap && f->transition == 1) {
      firstIndex = m.startCapIndices, indexCount -= m.startCapIndices;
      firstVertex = m.startCapVertices, vertexCount -= m.startCapVertices;
    } else if (skipCap) {
      indexCount -= m.endCapIndices;
      vertexCount -= m.endCapVertices;
    }
    // Indices first: the mesh's 16-bit indices lie behind the vertex area.
    const uint32_t copyBase = static_cast<uint32_t>(l->vertexCount);
    uint32_t* out = tmq_gl_OpenGroundGroup(l, tmq_gl_GroundLevelGroup(f->lowerLevel), indexCount);
    for (int32_t i = 0; i < indexCount; ++i)
      out[i] = copyBase + (static_cast<uint32_t>(m.indices[firstIndex + i]) - static_cast<uint32_t>(firstVertex));
    TmqGlVertex* v = l->vertices;
    for (int32_t i = 0; i < vertexCount; ++i) {
      v[copyBase + i] = v[base + firstVertex + i];
      v[copyBase + i].z = 0.0f;
    }
    l->vertexCount += vertexCount;
    *ctx->bytesUsed = static_cast<uint32_t>(used + charge + charge);
  }
  return 0;
}
