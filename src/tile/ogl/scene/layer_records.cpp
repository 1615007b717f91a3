/*
 * Manages the life of GL layer records, from claiming one for a cell to uploading its lists and
 * deleting its buffers. A claim first looks for a record with the same key, scale and tilt, then
 * takes a free record, then the one drawn longest ago among those not wanted. The chosen record
 * loses its buffer objects before it is zeroed, since zeroing also wipes their names. Clearing and
 * copying leave a record's own batch storage and capacity in place, so that storage outlives each
 * reuse.
 */
#include "tile/ogl/scene/layer_records.h"

#include <cstring>

#include "tile/ogl/core/gl_buffers.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/render/frame_context.h"
#include "tile/renderer.h"

namespace {

constexpr int32_t kStaticUsage = 1;
constexpr double kInchesPerMetre = 39.37008;
constexpr uint8_t kPerspectiveProjection = 2;

// A static buffer object of the bytes, unbound afterwards; 0 when GL gives none.
uint32_t Upload(TmqGlContext* c, uint32_t target, const void* data, int32_t bytes) {
  const int id = target == gl_enum::kArrayBuffer ? tmq_gl_GetVBOId(c, data, bytes, bytes, kStaticUsage)
                                                 : tmq_gl_GetIBOId(c, data, bytes, bytes, kStaticUsage);
  // With a buffer still bound, GL would read later client-memory pointers as offsets into it.
  gl::BindBuffer(c, gl::Enum(c, target), 0);
  return id > 0 ? static_cast<uint32_t>(id) : 0;
}

// Must run before the record is cleared, because the buffer names and the batch count are read
// from it here.
void DeleteBuffers(TmqGlContext* c, TmqGlLayer* r) {
  tmq_gl_DeleteVBO(c, &r->vertexBuffer);
  tmq_gl_DeleteIBO(c, &r->groundBuffer);
  if (r->batches == nullptr) return;
  // The smaller of count and capacity bounds the loop, so a count above the capacity cannot lead
  // past the batch storage.
  const int n = r->BatchCount() < r->BatchCapacity() ? r->BatchCount() : r->BatchCapacity();
  for (int i = 0; i < n; ++i) {
    tmq_gl_DeleteIBO(c, &r->batches[i].borderBuffer);
    tmq_gl_DeleteIBO(c, &r->batches[i].fillBuffer);
  }
}

// Tests the view's scale even for the plus group, whose records carry the settings' layer scale
// instead. The limit itself still qualifies: 4777 is layered, 4778 is not.
bool StencilLayering(const TmqGlContext* c, const TmqGlState* s, uint32_t group, int32_t viewScale) {
  return (group == kGlGroupRoads || group == kGlGroupPlus) && viewScale <= kGlStencilLayeringScale &&
         (s->control.options & kGlOptStencil) != 0 && gl::HasStencilFunc(c) && gl::HasStencilOp(c) &&
         gl::HasStencilMask(c);
}

}  // namespace

// Buffer names are zeroed without deleting the objects, so a record that owns buffers has to pass
// through DeleteBuffers first.
uint8_t tmq_gl_ClearLayerRecord(TmqGlLayer* r) {
  TmqGlLayerBatch* batches = r->batches;
  const int capacity = r->BatchCapacity();
  std::memset(static_cast<void*>(r), 0, sizeof(*r));
  // The memset wiped the storage pointer and capacity too; both come back from the locals saved
  // above.
  r->batches = batches;
  r->SetBatchCapacity(capacity);
  if (batches != nullptr && capacity > 0)
    std::memset(static_cast<void*>(batches), 0, sizeof(TmqGlLayerBatch) * static_cast<size_t>(capacity));
  return static_cast<uint8_t>(capacity);
}

// Buffer names are copied along with the list pointers, so afterwards both records refer to the
// same GL objects.
void tmq_gl_CopyLayerRecord(TmqGlLayer* target, const TmqGlLayer* source) {
  TmqGlLayerBatch* batches = target->batches;
  const int capacity = target->BatchCapacity();
  *target = *source;
  // The whole-struct assignment overwrote these with the source's values; without restoring them
  // both records would share one batch array.
  target->batches = batches;
  target->SetBatchCapacity(capacity);
  // A source of 12 batches copied into a capacity of 8 leaves a count of 8.
  const int n = source->BatchCount() > capacity ? capacity : source->BatchCount();
  target->SetBatchCount(n);
  if (n > 0 && batches != nullptr && source->batches != nullptr)
    std::memcpy(static_cast<void*>(batches), source->batches, sizeof(TmqGlLayerBatch) * static_cast<size_t>(n));
}

int tmq_gl_DeleteLayerBuffers(TmqGlContext* c, TmqGlLayer* records, int32_t count) {
  if (c == nullptr || records == nullptr) return TMQ_GL_MISSING;
  for (int32_t i = 0; i < count; ++i) {
    DeleteBuffers(c, &records[i]);
    tmq_gl_ClearLayerRecord(&records[i]);
  }
  return TMQ_GL_OK;
}

void tmq_gl_LayerResolution(const TmqGlState* s, double out[2]) {
  out[0] = s->display.worldUnitsPerPixel[0];
  out[1] = s->display.worldUnitsPerPixel[1];
}

int tmq_gl_AcquireLayerRecord(TmqTileRenderer* renderer, TmqGlContext* c, TmqGlState* s, TmqGlLayer* records,
                              int32_t count, uint32_t key, uint32_t group) {
  if (renderer == nullptr || c == nullptr || s == nullptr || records == nullptr) return TMQ_GL_BAD_VALUE;
  const TmqGlSceneSettings& scene = renderer->glScene;
  const int32_t viewScale = s->display.mapScale;
  // Plus records are keyed by the configured layer scale, so a change of the view scale alone does
  // not make them miss.
  const int32_t scale = group == kGlGroupPlus ? scene.LayerScale() : viewScale;
  const TmqTileContext* tile = renderer->context;
  double resolution[2] = {};
  tmq_gl_LayerResolution(s, resolution);
  // A tilted view's meshes are built for the ground under its centre, coarser
  // than a flat view's of the scale: the two are kept apart. A tilted mesh
  // stays in use while the pitch alone changes (the overlay camera steps it
  // from 65 to 80 degrees on a bridge), or every step would build the whole
  // view again and leave it to the software frame meanwhile.
  const uint32_t tilted =
      group != kGlGroupPlus && s->display.projectionKind == kPerspectiveProjection ? kGlLayerTilted : 0u;
  TmqGlLayer* empty = nullptr;
  TmqGlLayer* oldest = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    TmqGlLayer& r = records[i];
    if (r.key == key && r.scale == scale && (r.state & kGlLayerTilted) == tilted) {
      // Set before the age test: a stale record is thereby barred from being picked as the oldest
      // and overwritten by its own successor.
      r.state |= kGlLayerWanted;
      // The sum is formed in 64 bits. With a time stamp of 1000 and a refresh age of 300, the
      // record turns stale at clock 1301. A record not yet ready is never stale, so a successor
      // still being built ends the search.
      const bool stale = group == kGlGroupLive && (r.state & kGlLayerReady) != 0 && tile != nullptr &&
                         static_cast<int64_t>(tile->clock) > static_cast<int64_t>(r.timeStamp) + tile->refreshAge;
      if (!stale) return TMQ_GL_OK;
      continue;
    }
    // Key 0 marks a free record. The scan goes on after finding one, because a match may still
    // follow.
    if (r.key == 0) {
      if (empty == nullptr) empty = &r;
    } else if ((r.state & kGlLayerWanted) == 0 && (oldest == nullptr || r.drawnStamp < oldest->drawnStamp)) {
      oldest = &r;
    }
  }
  TmqGlLayer* r = empty != nullptr ? empty : oldest;
  if (r == nullptr) return TMQ_GL_BAD_VALUE;
  DeleteBuffers(c, r);
  tmq_gl_ClearLayerRecord(r);
  r->key = key;
  r->state |= kGlLayerWanted | tilted;
  r->SetGroup(group);
  if (group == kGlGroupPlus) {
    r->scale = scale;
    // Dots per inch, averaged over both axes, times inches per metre. At 96 dpi that is about
    // 3779.5 pixels per metre, so scale 4777 gives about 1.264 metres per pixel.
    const double pixelsPerMetre = (renderer->dpiX + renderer->dpiY) * 0.5 * kInchesPerMetre;
    r->resolutionX = r->resolutionY = pixelsPerMetre > 0 ? scale / pixelsPerMetre : 0.0;
  } else {
    r->scale = viewScale;
    r->resolutionX = resolution[0];
    r->resolutionY = resolution[1];
  }
  if (StencilLayering(c, s, group, viewScale)) r->state |= kGlLayerStencil;
  // Set after the clear, which would otherwise leave both bounds at zero.
  r->lowestLevel = kGlFreshLowestLevel;
  r->highestLevel = kGlFreshHighestLevel;
  return TMQ_GL_OK;
}

// Buffer names are overwritten, not deleted, so the record should hold none on entry. A buffer GL
// refuses stays 0 and the answer is still 0.
int tmq_gl_UploadLayerBuffers(TmqGlContext* c, TmqGlLayer* r) {
  if (c == nullptr || r == nullptr || r->vertexCount <= 0 || r->vertices == nullptr) return TMQ_GL_OK;
  constexpr int32_t kIndexBytes = sizeof(uint32_t);
  r->vertexBuffer =
      Upload(c, gl_enum::kArrayBuffer, r->vertices, r->vertexCount * static_cast<int32_t>(sizeof(TmqGlVertex)));
  if (r->groundCount > 0 && r->groundList != nullptr)
    r->groundBuffer = Upload(c, gl_enum::kElementArrayBuffer, r->groundList, r->groundCount * kIndexBytes);
  if (r->batches == nullptr) return TMQ_GL_OK;
  for (int i = 0; i < r->BatchCount() && i < r->BatchCapacity(); ++i) {
    TmqGlLayerBatch& b = r->batches[i];
    if (b.fillCount > 0 && b.fillList != nullptr)
      b.fillBuffer = Upload(c, gl_enum::kElementArrayBuffer, b.fillList, b.fillCount * kIndexBytes);
    if (b.borderCount > 0 && b.borderList != nullptr)
      b.borderBuffer = Upload(c, gl_enum::kElementArrayBuffer, b.borderList, b.borderCount * kIndexBytes);
  }
  return TMQ_GL_OK;
}
