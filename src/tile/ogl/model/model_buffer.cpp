/*
 * Prepares the memory in which one drawable model is assembled. Sizing walks the parts of the
 * source model and adds up the worst room they need; initialising picks the fixed or the heap
 * buffer, clears it, and writes a header whose area offsets follow from those sums. The counts in
 * the header start at 0, while the room found by sizing is kept beside the buffer. Each
 * initialising replaces the current model, and a release is needed at the end to give back the
 * heap block.
 */
#include "tile/ogl/model/model_buffer.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSourceFile = "tmq_gl_Render3DCity";
constexpr const char* kInitName = "tmq_gl_InitNModelDataBuffer";
constexpr int32_t kLineTooManyEntries = 404;
constexpr int32_t kLineNoHeapBuffer = 427;
constexpr int32_t kLineHeapMissing = 436;

void* Allocate(TmqGlModelDataBuffer* b, size_t size) {
  return b->allocate ? b->allocate(b->allocContext, size) : std::malloc(size);
}

void Release(TmqGlModelDataBuffer* b, void* block) {
  if (!block) return;
  if (b->release) {
    b->release(b->allocContext, block);
  } else {
    std::free(block);
  }
}

// Rounds up to a multiple of 4, so that the entries after the name start on a 4-byte step: 5
// becomes 8, 8 stays 8.
int32_t RoundedNameLength(int32_t length) { return (length + 3) & ~3; }

}  // namespace

void TmqGlModelErrorSink::operator()(int32_t code, int32_t line, const char* function) const {
  if (record) record(context, code, line, function, kSourceFile);
}

// Compares texture ids, not positions in the model's list, so two list places with the same id get
// the same answer.
bool tmq_gl_TextureOnPlainWalls(const TmqGlSourceModel* model, int32_t textureId) {
  for (int32_t n = 0; n < model->partCount; ++n) {
    const TmqGlModelPart p = tmq_gl_SourcePart(model, n);
    if (p.kind != kTmqPartGabled && p.has(kTmqFaceOuterWalls) && p.texture[2] < model->textureCount &&
        tmq_gl_SourceTextureId(model, p.texture[2]) == textureId) {
      return true;
    }
  }
  return false;
}

void tmq_gl_SizeNModel(const TmqGlModelParams* params, const TmqGlSourceModel* model, TmqGlModelSizing* s) {
  const bool facade = params->facadeOn();
  *s = TmqGlModelSizing{};
  for (int32_t t = 0; t < model->textureCount; ++t) {
    // A texture split into facade bands takes 5 entries instead of 1.
    s->entries += facade && tmq_gl_TextureOnPlainWalls(model, tmq_gl_SourceTextureId(model, t)) ? 5 : 1;
  }
  for (int32_t n = 0; n < model->partCount; ++n) {
    const TmqGlModelPart p = tmq_gl_SourcePart(model, n);
    const bool gabled = p.kind == kTmqPartGabled;
    // Widened to 64 bits so that the products and sums below cannot overflow before the limits are
    // checked.
    const int64_t outer = p.outer, inner = p.inner, k = p.indexCount;
    if (p.has(kTmqFaceRoofAtPoints)) s->indices += k, s->vertices += outer + inner;
    if (p.has(kTmqFaceRoofOnWalls) && !gabled) s->indices += k, s->vertices += outer + inner;
    if (p.has(kTmqFaceOuterWalls)) {
      if (gabled) {
        s->indices += 6, s->vertices += outer;
      } else {
        // Each wall is a quad with 4 vertices of its own and 6 indices; the facade adds two more
        // quads. An outline of 4 walls needs 16 vertices and 24 indices, or 48 and 72 with the
        // facade on.
        s->indices += 6 * outer, s->vertices += 4 * outer;
        if (facade) s->indices += 12 * outer, s->vertices += 8 * outer;
      }
    }
    if (p.has(kTmqFaceInnerWalls) && !gabled) {
      // The same totals per wall as for the outer walls: 6 + 12 indices and 4 + 8 vertices with
      // the facade on.
      s->indices += (facade ? 18 : 6) * inner;
      s->vertices += (facade ? 12 : 4) * inner;
    }
  }
  s->bytes = kDrawHeaderSize + RoundedNameLength(model->nameLength) + kEntrySize * s->entries +
             kVertexSize * s->vertices + 2 * s->indices;
}

int tmq_gl_InitNModelDataBuffer(TmqGlModelDataBuffer* buffer, const TmqGlModelParams* params,
                                const TmqGlSourceModel* model, const TmqGlModelErrorSink& errors) {
  if (!buffer || !params || !model) return -2;
  TmqGlModelSizing s;
  tmq_gl_SizeNModel(params, model, &s);
  // More vertices than 16-bit indices reach would draw the wrong triangles.
  if (s.entries > kTmqModelMaxEntries || s.vertices > kTmqModelMaxVertices) {
    errors(-7, kLineTooManyEntries, kInitName);
    return -7;
  }
  const uint32_t size = static_cast<uint32_t>(s.bytes);
  uint8_t* place = buffer->fixed;
  if (size > kTmqModelFixedBufferSize) {
    if (size > buffer->heapCapacity) {
      // The old block is freed before the larger one is requested, as its contents are not carried
      // over. Pointer and capacity are cleared first, so a failed allocation leaves no stale block
      // behind.
      Release(buffer, buffer->heap);
      buffer->heap = nullptr;
      buffer->heapCapacity = 0;
      // A size of 40,000 gives 65,536. An exact multiple gets one step more: 65,536 gives 98,304.
      const uint32_t capacity = (size / kTmqModelFixedBufferSize + 1) * kTmqModelFixedBufferSize;
      buffer->heap = static_cast<uint8_t*>(Allocate(buffer, capacity));
      if (!buffer->heap) {
        errors(-4, kLineNoHeapBuffer, kInitName);
        return -4;
      }
      buffer->heapCapacity = capacity;
    } else if (!buffer->heap) {
      errors(-4, kLineHeapMissing, kInitName);
      return -4;
    }
    place = buffer->heap;
  }
  const int32_t nameRoom = RoundedNameLength(model->nameLength);
  const int64_t entryArea = kDrawHeaderSize + nameRoom;
  const int64_t vertexArea = entryArea + kEntrySize * s.entries;
  const int64_t indexArea = vertexArea + kVertexSize * s.vertices;
  // Clears everything up to the index area; the indices themselves are left as they were.
  std::memset(place, 0, static_cast<size_t>(indexArea));
  const ByteSpan& src = model->bytes;
  wr_u32(place + kDrawId, src.u32(kSrcWord0));
  wr_u32(place + kDrawWord4, src.u32(kSrcWord4));
  wr_u32(place + kDrawHeight, src.u32(kSrcHeight));
  // One word holds the name's offset from bit 7, its length from bit 1, and in bit 0 the mark that
  // vertices carry normals. A length of 5 makes the low seven bits 11. The drawing code tests bit
  // 0 to choose the vertex stride.
  wr_u32(place + kDrawName,
         (static_cast<uint32_t>(kDrawHeaderSize) << 7) | (static_cast<uint32_t>(model->nameLength) << 1) | 1u);
  wr_u16(place + kDrawClass, kTmqPackedModelClass);
  wr_u16(place + kDrawEntryCount, 0);
  wr_i32(place + kDrawIndexCount, 0);
  wr_i32(place + kDrawVertexCount, 0);
  wr_i32(place + kDrawWord28, -1);
  // Areas are stored as byte offsets from the start of the model, not as pointers.
  wr_u32(place + kDrawIndexArea, static_cast<uint32_t>(indexArea));
  wr_u32(place + kDrawEntryArea, static_cast<uint32_t>(entryArea));
  wr_u32(place + kDrawVertexArea, static_cast<uint32_t>(vertexArea));
  if (model->nameLength > 0) {
    std::memcpy(place + kDrawHeaderSize, src.data + model->nameOffset, static_cast<size_t>(model->nameLength));
  }
  buffer->current = place;
  buffer->currentSize = size;
  buffer->clearedWord = 0;
  buffer->entryRoom = s.entries;
  buffer->vertexRoom = static_cast<int32_t>(s.vertices);
  buffer->indexRoom = static_cast<int32_t>(s.indices);
  return 0;
}

void tmq_gl_ResetModelData(TmqGlModelDataBuffer* buffer) {
  if (!buffer || !buffer->current) return;
  wr_u16(buffer->current + kDrawEntryCount, 0);
  wr_i32(buffer->current + kDrawIndexCount, 0);
  wr_i32(buffer->current + kDrawVertexCount, 0);
}

void tmq_gl_ReleaseModelData(TmqGlModelDataBuffer* buffer) {
  if (!buffer) return;
  // The reset writes through the current model, which may lie in the heap buffer, so it has to
  // come before the block is freed.
  tmq_gl_ResetModelData(buffer);
  buffer->heapCapacity = 0;
  buffer->currentSize = 0;
  buffer->clearedWord = 0;
  Release(buffer, buffer->heap);
  buffer->heap = nullptr;
  buffer->current = nullptr;
  buffer->entryRoom = buffer->vertexRoom = buffer->indexRoom = 0;
}
