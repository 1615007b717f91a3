// Buffer objects of the models and the model object buffer.
#include "tile/ogl/core/gl_buffers.h"

#include <algorithm>
#include <cstring>

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"

namespace {

// Keeps model geometry in GL buffers and lists the models of the scene. tmq_gl_GetModelVBO is the
// main way in: it finds a pair by key, refills it if the key now means another model, creates one
// while the budget allows, or takes over one long unused. tmq_gl_AgeVBOEntries turns the used
// marks set there into ages, which decide what may be taken over. The buffer table stays sorted by
// key and the model list by group and id, since both are searched by halving. Indexes returned by
// either are valid only until the next insertion, move or removal.
constexpr const char* kBufferSource = "tmq_gl_VertBufferObject";
constexpr const char* kModelSource = "tmq_gl_ModelObjBuffer";
// The largest value the 12-bit age field can hold.
constexpr uint32_t kAgeLimit = 0xFFF;

int Fail(TmqGlState* s, int code, int line, const char* function, const char* source = kBufferSource) {
  tmq_gl_SetError(s, code, line, function, source);
  return code;
}

// The low 16 bits of usage choose the kind, 0 for dynamic and 1 for static; other values are
// refused. Returns the buffer's id and leaves the buffer bound to its target.
int NewBuffer(TmqGlContext* c, uint32_t target, const void* data, int32_t length, int32_t capacity, int32_t usage,
              const char* function) {
  TmqGlState* s = c->state;
  const int32_t kind = usage & 0xFFFF;
  if ((kind != 0 && kind != 1) || capacity < length) return Fail(s, TMQ_GL_OUT_OF_RANGE, __LINE__, function);
  uint32_t id = 0;
  gl::GenBuffers(c, 1, &id);
  if (id < 1) return Fail(s, TMQ_GL_CREATE_FAILED, __LINE__, function);
  const uint32_t t = gl::Enum(c, target);
  const uint32_t u = gl::Enum(c, kind == 1 ? gl_enum::kStaticDraw : gl_enum::kDynamicDraw);
  gl::BindBuffer(c, t, id);
  // An exact fit is uploaded in one call. Otherwise the full capacity is reserved first and the
  // data fills its start: 3000 bytes in a 4096-byte buffer leave 1096 for a larger model later.
  if (length == capacity) {
    gl::BufferData(c, t, length, data, u);
  } else {
    gl::BufferData(c, t, capacity, nullptr, u);
    gl::BufferSubData(c, t, 0, length, data);
  }
  return static_cast<int>(id);
}

int UpdateBuffer(TmqGlContext* c, uint32_t target, int32_t id, int32_t offset, const void* data, int32_t length,
                 const char* function) {
  TmqGlState* s = c->state;
  if (data == nullptr) return Fail(s, TMQ_GL_MISSING, __LINE__, function);
  if (id < 1 || offset < 0 || length < 0) return Fail(s, TMQ_GL_OUT_OF_RANGE, __LINE__, function);
  const uint32_t t = gl::Enum(c, target);
  gl::BindBuffer(c, t, static_cast<uint32_t>(id));
  gl::BufferSubData(c, t, offset, length, data);
  return TMQ_GL_OK;
}

// Id 0 counts as already deleted and succeeds. The caller's id is zeroed after the deletion, so a
// second call does nothing.
int DeleteBuffer(TmqGlContext* c, uint32_t target, uint32_t* id, const char* function) {
  if (id == nullptr) return Fail(c->state, TMQ_GL_MISSING, __LINE__, function);
  if (*id == 0) return TMQ_GL_OK;
  gl::BindBuffer(c, gl::Enum(c, target), 0);
  gl::DeleteBuffers(c, 1, id);
  *id = 0;
  return TMQ_GL_OK;
}

// 100 vertices take 3200 bytes with normals and 2000 without.
int32_t VertexBytes(const TmqGlModelBuffersView* m) { return m->vertexCount * (m->normals ? 32 : 20); }
int32_t IndexBytes(const TmqGlModelBuffersView* m) { return m->indexCount * 2; }

uint32_t Age(const TmqGlBufferEntry& e) { return (e.flags & kGlBufferAgeMask) >> kGlBufferAgeShift; }

// The entry's buffers given the model's data and identity: 0, -7 when they
// are too small for it, or a failed update's code.
int Refill(TmqGlContext* c, TmqGlBufferEntry& e, const TmqGlModelBuffersView* m) {
  // Both capacities are checked before either upload, so a pair that is too small keeps its data.
  // The identity is written only after both uploads succeed; after a failure the entry still names
  // the old model, and the next request tries again.
  const int32_t v = VertexBytes(m), i = IndexBytes(m);
  if (e.vertexCapacity < static_cast<uint32_t>(v) || e.indexCapacity < static_cast<uint32_t>(i)) return TMQ_GL_FULL;
  int rc = tmq_gl_UpdateVBOData(c, static_cast<int32_t>(e.vertexBuffer), 0, m->vertices, v);
  if (rc == 0) rc = tmq_gl_UpdateIBOData(c, static_cast<int32_t>(e.indexBuffer), 0, m->indices, i);
  if (rc != 0) return rc;
  e.vertexBytes = static_cast<uint32_t>(v);
  e.indexBytes = static_cast<uint32_t>(i);
  e.modelId = m->modelId;
  e.groupKey = m->groupKey;
  return 0;
}

// Sort order of model objects: grouped before ungrouped, then group key, then model id.
bool Before(const TmqGlModelObject& e, bool ungrouped, int32_t groupKey, int32_t modelId) {
  // A grouped entry sorts before an ungrouped one whatever their ids. Among ungrouped entries the
  // group key is not compared, only the model id.
  if ((e.ungrouped != 0) != ungrouped) return e.ungrouped == 0;
  if (!ungrouped && e.groupKey != groupKey) return e.groupKey < groupKey;
  return e.modelId < modelId;
}

// Returns the first place whose entry does not sort before the wanted one, or the count when all
// do. The entry there need not be equal; tmq_gl_FindModel checks that.
int LowerBound(const TmqGlModelObjects& m, bool ungrouped, int32_t groupKey, int32_t modelId) {
  int lo = 0, hi = m.count;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (Before(m.entries[mid], ungrouped, groupKey, modelId))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Needs a free place in both arrays; the callers see to that. The entries are sorted, while order
// lists their indexes from the oldest insertion to the newest. An equal entry is not looked for,
// so a duplicate would be added in front of it.
int Insert(TmqGlModelObjects& m, int32_t groupKey, int16_t value, int32_t modelId, bool ungrouped) {
  const int p = LowerBound(m, ungrouped, groupKey, modelId);
  std::memmove(&m.entries[p + 1], &m.entries[p], sizeof(TmqGlModelObject) * static_cast<size_t>(m.count - p));
  // Entries from p on have moved up by one, and their indexes must follow. With order 1, 0 and an
  // insertion at 1, order becomes 2, 0 and then gets 1 at its end.
  for (int i = 0; i < m.count; ++i)
    if (m.order[i] >= p) ++m.order[i];
  m.entries[p] =
      TmqGlModelObject{1, static_cast<uint8_t>(ungrouped ? 1 : 0), value, modelId, ungrouped ? -1 : groupKey};
  m.order[m.count] = static_cast<int16_t>(p);
  ++m.count;
  return p;
}

}  // namespace

int tmq_gl_GetVBOId(TmqGlContext* c, const void* data, int32_t length, int32_t capacity, int32_t usage) {
  return NewBuffer(c, gl_enum::kArrayBuffer, data, length, capacity, usage, "tmq_gl_GetVBOId");
}
int tmq_gl_GetIBOId(TmqGlContext* c, const void* data, int32_t length, int32_t capacity, int32_t usage) {
  return NewBuffer(c, gl_enum::kElementArrayBuffer, data, length, capacity, usage, "tmq_gl_GetIBOId");
}
int tmq_gl_UpdateVBOData(TmqGlContext* c, int32_t id, int32_t offset, const void* data, int32_t length) {
  return UpdateBuffer(c, gl_enum::kArrayBuffer, id, offset, data, length, "tmq_gl_UpdateVBOData");
}
int tmq_gl_UpdateIBOData(TmqGlContext* c, int32_t id, int32_t offset, const void* data, int32_t length) {
  return UpdateBuffer(c, gl_enum::kElementArrayBuffer, id, offset, data, length, "tmq_gl_UpdateIBOData");
}
int tmq_gl_DeleteVBO(TmqGlContext* c, uint32_t* id) {
  return DeleteBuffer(c, gl_enum::kArrayBuffer, id, "tmq_gl_DeleteVBO");
}
int tmq_gl_DeleteIBO(TmqGlContext* c, uint32_t* id) {
  return DeleteBuffer(c, gl_enum::kElementArrayBuffer, id, "tmq_gl_DeleteIBO");
}

// Relies on ascending keys. The kind plays no part in the search; -1 means not found.
int tmq_gl_FindVBOEntry(const TmqGlContext* c, int32_t key, int) {
  const TmqGlBufferTable& t = c->state->buffers;
  int lo = 0, hi = t.count - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (t.entries[mid].key == key) return mid;
    if (t.entries[mid].key < key)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

// Both ends of the range are inclusive, and the answer may be last + 1 when all keys in it are
// smaller. The empty table is answered before the range check because tmq_gl_CreateVBO then passes
// -1 as last.
int tmq_gl_GetInsertVBOIdx(TmqGlContext* c, int first, int last, int32_t key) {
  const TmqGlBufferTable& t = c->state->buffers;
  if (t.count == 0) return 0;
  if (last < first) return Fail(c->state, TMQ_GL_OUT_OF_RANGE, __LINE__, "tmq_gl_GetInsertVBOIdx");
  first = std::max(first, 0);
  last = std::min(last, t.count - 1);
  int lo = first, hi = last + 1;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (t.entries[mid].key < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Capacities below the data's size are raised to it, so the 0, 0 passed by tmq_gl_GetModelVBO
// gives an exact fit. Returns the index of the new entry, whose age is 0.
int tmq_gl_CreateVBO(TmqGlContext* c, int32_t key, int kind, int32_t vertexCapacity, int32_t indexCapacity,
                     const TmqGlModelBuffersView* m) {
  TmqGlState* s = c->state;
  TmqGlBufferTable& t = s->buffers;
  if (t.count >= kGlManagedBuffers) return Fail(s, TMQ_GL_FULL, __LINE__, "tmq_gl_CreateVBO");
  const int32_t v = VertexBytes(m), i = IndexBytes(m);
  vertexCapacity = std::max(vertexCapacity, v);
  indexCapacity = std::max(indexCapacity, i);
  const int vb = tmq_gl_GetVBOId(c, m->vertices, v, vertexCapacity, 0);
  if (vb < 0) return vb;
  const int ib = tmq_gl_GetIBOId(c, m->indices, i, indexCapacity, 0);
  // Without its index buffer the pair is useless, and no entry holds the vertex buffer yet, so it
  // is deleted here or it would leak.
  if (ib < 0) {
    uint32_t id = static_cast<uint32_t>(vb);
    tmq_gl_DeleteVBO(c, &id);
    return ib;
  }
  const int p = tmq_gl_GetInsertVBOIdx(c, 0, t.count - 1, key);
  std::memmove(&t.entries[p + 1], &t.entries[p], sizeof(TmqGlBufferEntry) * static_cast<size_t>(t.count - p));
  t.entries[p] = TmqGlBufferEntry{(static_cast<uint32_t>(kind) & 0xFu) << kGlBufferKindShift,
                                  static_cast<uint32_t>(vb),
                                  static_cast<uint32_t>(v),
                                  static_cast<uint32_t>(vertexCapacity),
                                  static_cast<uint32_t>(ib),
                                  static_cast<uint32_t>(i),
                                  static_cast<uint32_t>(indexCapacity),
                                  key,
                                  m->modelId,
                                  m->groupKey};
  // The totals count capacities, not the bytes filled, because the budget limits what the buffers
  // occupy. Refilling or reusing a pair therefore leaves them unchanged.
  t.vertexTotal += static_cast<uint32_t>(vertexCapacity);
  t.indexTotal += static_cast<uint32_t>(indexCapacity);
  ++t.count;
  return p;
}

// Takes over the smallest sufficient pair that has reached the reuse age, and moves its entry to
// the place of the new key. Returns -1 when no pair qualifies.
int tmq_gl_ReuseVBOEntry(TmqGlContext* c, int32_t v, int32_t i, int32_t key, int kind, const TmqGlModelBuffersView* m) {
  TmqGlBufferTable& t = c->state->buffers;
  int best = -1;
  for (int k = 0; k < t.count; ++k) {
    const TmqGlBufferEntry& e = t.entries[k];
    if (Age(e) < kGlBufferReuseAge || e.vertexCapacity < static_cast<uint32_t>(v) ||
        e.indexCapacity < static_cast<uint32_t>(i))
      continue;
    // Sizes are compared as the sum of both capacities. If pairs of 5000 and 4000 bytes both fit,
    // the second is taken; on a tie the earlier entry stays.
    if (best < 0 || e.vertexCapacity + e.indexCapacity < t.entries[best].vertexCapacity + t.entries[best].indexCapacity)
      best = k;
  }
  if (best < 0) return -1;
  if (t.entries[best].key == key) return best;
  const int p = key < t.entries[best].key ? tmq_gl_GetInsertVBOIdx(c, 0, best - 1, key)
                                          : tmq_gl_GetInsertVBOIdx(c, best + 1, t.count - 1, key);
  if (p < 0) return p;
  // The data goes in before the entry is changed or moved, so a failed upload leaves the table's
  // order and keys as they were.
  int rc = tmq_gl_UpdateVBOData(c, static_cast<int32_t>(t.entries[best].vertexBuffer), 0, m->vertices, v);
  if (rc == 0) rc = tmq_gl_UpdateIBOData(c, static_cast<int32_t>(t.entries[best].indexBuffer), 0, m->indices, i);
  if (rc != 0) return rc;
  TmqGlBufferEntry e = t.entries[best];
  e.vertexBytes = static_cast<uint32_t>(v);
  e.indexBytes = static_cast<uint32_t>(i);
  e.key = key;
  e.modelId = m->modelId;
  e.groupKey = m->groupKey;
  // Only the kind bits are replaced. The old age is carried along until tmq_gl_GetModelVBO clears
  // it.
  e.flags = (e.flags & ~(0xFu << kGlBufferKindShift)) | ((static_cast<uint32_t>(kind) & 0xFu) << kGlBufferKindShift);
  // Out of its old place, into the new one (a place after it counts one less).
  const int to = p > best ? p - 1 : p;
  // With best 2 and insertion place 5, the target is 4: entries 3 and 4 move down one, and the
  // pair lands behind them. Only the entries between the two places move, so the rest keep their
  // indexes.
  if (to > best)
    std::memmove(&t.entries[best], &t.entries[best + 1], sizeof(TmqGlBufferEntry) * (to - best));
  else if (to < best)
    std::memmove(&t.entries[to + 1], &t.entries[to], sizeof(TmqGlBufferEntry) * (best - to));
  t.entries[to] = e;
  return to;
}

// Returns the entry's index and marks it used, or a negative value when the model has to be drawn
// without managed buffers.
int tmq_gl_GetModelVBO(TmqGlContext* c, int32_t key, int kind, const TmqGlModelBuffersView* m) {
  if (kind != kGlModelKindMesh || m == nullptr) return TMQ_GL_BAD_VALUE;
  TmqGlBufferTable& t = c->state->buffers;
  int index = tmq_gl_FindVBOEntry(c, key, kind);
  if (index >= 0 && (t.entries[index].modelId != m->modelId || t.entries[index].groupKey != m->groupKey)) {
    // The slot now names another model: its buffers take this model's data
    // when they can hold it; otherwise it is drawn without them.
    if (const int rc = Refill(c, t.entries[index], m); rc != 0) return rc;
  }
  if (index < 0) {
    const int64_t v = VertexBytes(m), i = IndexBytes(m);
    // One model may take at most an eighth of the budget: with 8,000,000 bytes, a model above
    // 1,000,000 is refused even when the table is empty.
    if (v + i > t.budget / 8) return TMQ_GL_FULL;
    // Both the bytes and the table need room for a new pair; if either is short, an aged pair is
    // sought instead.
    if (int64_t{t.vertexTotal} + t.indexTotal + v + i <= t.budget && t.count < kGlManagedBuffers) {
      index = tmq_gl_CreateVBO(c, key, kind, 0, 0, m);
      if (index < 0) return index;
      t.entries[index].flags |= kGlBufferUsed;
      return index;
    }
    index = tmq_gl_ReuseVBOEntry(c, static_cast<int32_t>(v), static_cast<int32_t>(i), key, kind, m);
    if (index < 0) return index;
  }
  // Clears the age of a pair found or taken over, so it must go unused for the whole reuse age
  // before it can change owner again.
  t.entries[index].flags = (t.entries[index].flags & ~kGlBufferAgeMask) | kGlBufferUsed;
  return index;
}

// A marked entry only loses its mark in this call; an unmarked one grows older by 1. After its
// last use a pair thus needs 1001 calls to reach age 1000: one to clear the mark and 1000 to age.
void tmq_gl_AgeVBOEntries(TmqGlContext* c) {
  TmqGlBufferTable& t = c->state->buffers;
  for (int k = 0; k < t.count; ++k) {
    TmqGlBufferEntry& e = t.entries[k];
    // The age stops at its largest value: a wrap would make long-unused pairs look fresh.
    if ((e.flags & kGlBufferUsed) == 0 && Age(e) < kAgeLimit) e.flags += 1u << kGlBufferAgeShift;
    e.flags &= ~kGlBufferUsed;
  }
}

// A failed deletion does not stop the others; the last failure's code is returned. The count and
// totals are zeroed in either case, which gives the whole budget back to new pairs.
int tmq_gl_DeleteAllVBOs(TmqGlContext* c) {
  TmqGlBufferTable& t = c->state->buffers;
  int rc = 0;
  for (int k = 0; k < t.count; ++k) {
    TmqGlBufferEntry& e = t.entries[k];
    if (e.vertexBuffer != 0) {
      const int r = tmq_gl_DeleteVBO(c, &e.vertexBuffer);
      if (r != 0) rc = r;
    }
    if (e.indexBuffer != 0) {
      const int r = tmq_gl_DeleteIBO(c, &e.indexBuffer);
      if (r != 0) rc = r;
    }
    e.flags &= ~kGlBufferAgeMask;
    e.vertexCapacity = e.indexCapacity = 0;
  }
  t.count = 0;
  t.vertexTotal = t.indexTotal = 0;
  return rc;
}

// Clears the marks that protect entries from replacement in tmq_gl_AddModel; the entries
// themselves stay in the list.
void tmq_gl_ClearModelUse(TmqGlContext* c) {
  TmqGlModelObjects& m = c->state->models;
  for (int i = 0; i < m.count; ++i) m.entries[i].used = 0;
}

int tmq_gl_FindModel(const TmqGlContext* c, int32_t groupKey, int32_t modelId, bool ungrouped) {
  const TmqGlModelObjects& m = c->state->models;
  const int p = LowerBound(m, ungrouped, groupKey, modelId);
  if (p >= m.count) return -1;
  const TmqGlModelObject& e = m.entries[p];
  if ((e.ungrouped != 0) != ungrouped || e.modelId != modelId || (!ungrouped && e.groupKey != groupKey)) return -1;
  return p;
}

// A full list gives up its most recently inserted unused entry. When every entry is in use, order
// index 0 remains and the oldest insertion goes.
int tmq_gl_AddModel(TmqGlContext* c, int32_t groupKey, int16_t value, int32_t modelId, bool ungrouped) {
  TmqGlModelObjects& m = c->state->models;
  if (m.count >= kGlModelObjects) {
    int orderIndex = 0;
    for (int k = m.count - 1; k >= 0; --k)
      if (m.entries[m.order[k]].used == 0) {
        orderIndex = k;
        break;
      }
    return tmq_gl_ClearAndReplaceModel(c, orderIndex, groupKey, value, modelId, ungrouped);
  }
  return Insert(m, groupKey, value, modelId, ungrouped);
}

// orderIndex is a place in the insertion order, not in the sorted entries. The old model is
// removed completely before the new one is inserted, because its sorted place may differ and
// Insert needs the freed room.
int tmq_gl_ClearAndReplaceModel(TmqGlContext* c, int orderIndex, int32_t groupKey, int16_t value, int32_t modelId,
                                bool ungrouped) {
  TmqGlModelObjects& m = c->state->models;
  if (orderIndex < 0 || orderIndex >= m.count || m.order[orderIndex] < 0 || m.order[orderIndex] >= m.count)
    return Fail(c->state, TMQ_GL_OUT_OF_RANGE, __LINE__, "tmq_gl_ClearAndReplaceModel", kModelSource);
  const int old = m.order[orderIndex];
  std::memmove(&m.entries[old], &m.entries[old + 1], sizeof(TmqGlModelObject) * static_cast<size_t>(m.count - old - 1));
  std::memmove(&m.order[orderIndex], &m.order[orderIndex + 1],
               sizeof(int16_t) * static_cast<size_t>(m.count - orderIndex - 1));
  --m.count;
  // Indexes above the removed entry drop by one. With order 2, 0, 1 and order index 1, entry 0
  // goes: order closes up to 2, 1 and becomes 1, 0.
  for (int i = 0; i < m.count; ++i)
    if (m.order[i] > old) --m.order[i];
  return Insert(m, groupKey, value, modelId, ungrouped);
}

// Resetting the count is enough: searches stop at it, and later insertions overwrite the old
// contents.
int tmq_gl_ClearModels(TmqGlContext* c) {
  c->state->models.count = 0;
  return TMQ_GL_OK;
}
