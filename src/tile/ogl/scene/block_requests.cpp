/*
 * Passes a single building-block build between the drawing thread and a worker, as a state word
 * that goes from free to queued, running, done and back to free. Queueing copies slot and view in,
 * the worker builds into the shared arrays without the lock, and adoption copies the result into a
 * matching slot. State changes happen under the pipeline's lock, while the wake and finished hooks
 * are called after it is released.
 */
#include "tile/ogl/scene/block_requests.h"

namespace {

// Holds the lock for one scope, early returns included. A pipeline without hooks runs unlocked;
// copying is barred because a second destructor would unlock twice.
class Locked {
 public:
  explicit Locked(TmqGlBlockPipeline* p) : p_(p) {
    if (p_->lock != nullptr) p_->lock(p_->handle);
  }
  ~Locked() {
    if (p_->unlock != nullptr) p_->unlock(p_->handle);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  TmqGlBlockPipeline* p_;
};

// The shift binds tighter than the or, so queued gives 1 | 8 << 4 = 0x81.
constexpr uint32_t Word(uint32_t state) { return state | kTmqModelRequestBlock << kTmqModelRequestKindShift; }

}  // namespace

bool tmq_gl_QueueBlockRequest(TmqGlBlockPipeline* p, const TmqBuildingBlockSlot& slot, const TmqTileView& view) {
  if (p == nullptr) return false;
  {
    Locked held(p);
    if (p->State() != kTmqModelRequestFree) return false;
    p->request.payload = slot;
    p->request.view = view;
    p->request.buildings = 0;
    p->request.error = 0;
    p->request.state = Word(kTmqModelRequestQueued);
  }
  if (p->wake != nullptr) p->wake(p->handle);
  return true;
}

bool tmq_gl_TakeBlockRequestLocked(TmqGlBlockPipeline* p) {
  if (p == nullptr || p->State() != kTmqModelRequestQueued || p->Kind() != kTmqModelRequestBlock) return false;
  p->request.state = Word(kTmqModelRequestRunning);
  return true;
}

void tmq_gl_FinishBlockRequest(TmqGlBlockPipeline* p, int result) {
  if (p == nullptr) return;
  // The hook is read while the request still runs: once it is handed back the
  // drawing thread may let the pipeline go.
  void (*finished)(void*) = p->finished;
  void* handle = p->handle;
  {
    Locked held(p);
    // Missing data clears the whole word, so the slot can be queued again. Any other result,
    // failures included, becomes done and is adopted, which stops the block from being asked for
    // again.
    const bool missing = result == kTmqBlockDataPending || result == kTmqBlockDataOffline;
    p->request.state = missing ? kTmqModelRequestFree : Word(kTmqModelRequestDone);
  }
  if (finished != nullptr) finished(handle);
}

bool tmq_gl_RunBlockRequest(TmqGlBlockPipeline* p, TmqGlBlockBuildFn build, void* user) {
  if (p == nullptr || build == nullptr) return false;
  {
    Locked held(p);
    if (!tmq_gl_TakeBlockRequestLocked(p)) return false;
  }
  tmq_gl_FinishBlockRequest(p, build(user, &p->request, &p->geometry));
  return true;
}

int tmq_gl_AdoptBlockRequest(TmqGlBlockPipeline* p, TmqBuildingBlockSlot* slots, int32_t count, bool budgetSpent,
                             TmqGlBlockUploadFn upload, void* user, TmqGlBlockRequest* built) {
  if (p == nullptr || slots == nullptr) return -1;
  Locked held(p);
  if (p->State() != kTmqModelRequestDone || p->Kind() != kTmqModelRequestBlock || budgetSpent) return -1;
  TmqBuildingBlockSlot& image = p->request.payload;
  int adopted = -1;
  for (int32_t i = 0; i < count && adopted < 0; ++i)
    if (slots[i].key == image.key && slots[i].levelScale == image.levelScale) adopted = i;
  if (adopted >= 0) {
    image.flags |= kTmqBlockGeometry;
    // The names are cleared first because the upload fills in only the lists that have entries.
    image.vertexBuffer = image.roofBuffer = image.wallABuffer = image.wallBBuffer = 0;
    if (image.vertexCount != 0 && upload != nullptr) upload(user, &image, p->geometry);
    // The drawing thread's own fields of the slot stay as they are.
    const uint32_t kept = slots[adopted].flags & (kTmqBlockWanted | kTmqBlockGrowthMask);
    const uint32_t lastUse = slots[adopted].lastUse;
    slots[adopted] = image;
    slots[adopted].flags = (image.flags & ~(kTmqBlockWanted | kTmqBlockGrowthMask)) | kept;
    slots[adopted].lastUse = lastUse;
  }
  if (built != nullptr) {
    built->buildings = p->request.buildings;
    built->error = p->request.error;
  }
  // Freed only after the upload: from here the next build may overwrite the geometry arrays.
  p->request.state = kTmqModelRequestFree;
  return adopted;
}

bool tmq_gl_CancelBlockRequest(TmqGlBlockPipeline* p) {
  if (p == nullptr) return false;
  Locked held(p);
  // A running request is left alone, since its worker is still writing the payload and arrays.
  if (p->State() == kTmqModelRequestRunning) return true;
  p->request.state = kTmqModelRequestFree;
  return false;
}

bool tmq_gl_BlockRequestRunningLocked(const TmqGlBlockPipeline* p) {
  return p != nullptr && p->State() == kTmqModelRequestRunning;
}
