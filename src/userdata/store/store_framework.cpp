// The store framework of the user-data stores.
#include "userdata/store/store_framework.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/core_block.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

// Connects the user-data stores to the core's sync worker and gives them common ways to number
// changes, check images and read and write their files. Setup places the store's sync record in
// the job, so the worker's calls pass through the job_ functions to the store's own hooks. Four
// words kept in the job carry the change numbers; local edits, uploads, merges and header writes
// work on them as a set. A file's header is checked before its sections are read, and written
// after them. Apart from the lock pair, nothing here takes the user-data lock itself.
constexpr uint32_t kSyncVersionA = 1;
constexpr uint32_t kSyncVersionB = 6;

// Valid only for a pointer that tmq_ud_SetupStoreSync put into the job's store field; the store's
// own state pointer is a different one, kept in sync->store.
TmqUdStoreSync* sync_of(void* store) { return static_cast<TmqUdStoreSync*>(store); }

// The core's worker calls these with the TmqUdStoreSync as its store.
uint32_t job_export_size(void* s, int flag) {
  TmqUdStoreSync* sync = sync_of(s);
  // A store without this hook reports 0 bytes, whereas the export and import calls answer
  // kUdNotReady when theirs is absent.
  return sync->ops && sync->ops->getExportSize ? sync->ops->getExportSize(sync->store, flag) : 0;
}
int job_export(void* s, int32_t since, const char* selector, void* image, uint32_t* size) {
  TmqUdStoreSync* sync = sync_of(s);
  if (!sync->ops || !sync->ops->exportPart) return kUdNotReady;
  return sync->ops->exportPart(sync->store, static_cast<uint32_t>(since), selector, static_cast<uint8_t*>(image), size);
}
void job_set_state(void* s, int success) {
  TmqUdStoreSync* sync = sync_of(s);
  // The hook's status is dropped here, because the job's callback returns nothing.
  if (sync->ops && sync->ops->setSyncState) sync->ops->setSyncState(sync->store, success);
}
// A piece of the download: a stamp (length 0), or data. The core's piece
// record carries the data's address in a 32-bit word, which cannot hold an
// address of this 64-bit build: such a piece is refused rather than followed.
int32_t job_import(void* s, int32_t data, int32_t length) {
  TmqUdStoreSync* sync = sync_of(s);
  if (!sync->ops || !sync->ops->importMerge) return kUdNotReady;
  if (length != 0) return kUdBadArgument;
  // The stamp travels as a pointer value. Going through uint32_t first stops sign extension: a
  // data word of -2 arrives as 0xFFFFFFFE, and tmq_ud_TakeServerStamp reads the same 32 bits back.
  return sync->ops->importMerge(sync->store,
                                reinterpret_cast<const void*>(static_cast<uintptr_t>(static_cast<uint32_t>(data))), 0);
}

}  // namespace

void tmq_ud_Lock() { tmq_port_LockObject(tmq_hc_GetSyncService()); }
void tmq_ud_Unlock() { tmq_port_UnlockObject(tmq_hc_GetSyncService()); }

bool tmq_ud_CatalogMode() { return tmq_hc_IsUserCatalogMode() != 0; }

// Works on a copy: a caller that changes the words must hand them back through
// tmq_ud_SetSyncWords. A null job reads as four zeros, which lets headers be written for kinds
// without a job.
TmqUdSyncWords tmq_ud_GetSyncWords(const TmqSyncJob* job) {
  TmqUdSyncWords w{};
  if (job == nullptr) return w;
  // The core's job record names the four words after its own use of them.
  w.word[kUdWordServerStamp] = static_cast<uint32_t>(job->progressCount);
  w.word[kUdWordUploaded] = static_cast<uint32_t>(job->limit);
  w.word[kUdWordNextChange] = static_cast<uint32_t>(job->requestWord);
  w.word[kUdWordSkip] = static_cast<uint32_t>(job->reserved);
  return w;
}

// Mirrors the field mapping of tmq_ud_GetSyncWords; change the two together, or words written to
// the job come back under another meaning. A null job is ignored.
void tmq_ud_SetSyncWords(TmqSyncJob* job, const TmqUdSyncWords& w) {
  if (job == nullptr) return;
  job->progressCount = static_cast<int32_t>(w.word[kUdWordServerStamp]);
  job->limit = static_cast<int32_t>(w.word[kUdWordUploaded]);
  job->requestWord = static_cast<int32_t>(w.word[kUdWordNextChange]);
  job->reserved = static_cast<int32_t>(w.word[kUdWordSkip]);
}

uint32_t tmq_ud_NextChangeNumber(TmqSyncJob* job) {
  TmqUdSyncWords w = tmq_ud_GetSyncWords(job);
  uint32_t& next = w.word[kUdWordNextChange];
  // The number must lie above what was uploaded and what the server has. With uploaded 5, server 9
  // and next 5, the first test leaves 5 and the second makes it 10.
  if (next < w.word[kUdWordUploaded]) next = w.word[kUdWordUploaded] + 1;
  if (next < w.word[kUdWordServerStamp]) next = w.word[kUdWordServerStamp] + 1;
  // Skip holds the number the last upload ended on, so a later change must not reuse it. After an
  // upload that left next, uploaded and skip at 6, the next change gets 7, and further changes
  // keep getting 7 until the words move again. On a fresh job, all zeros, the answer is 1.
  if (next == w.word[kUdWordSkip]) ++next;
  tmq_ud_SetSyncWords(job, w);
  return next;
}

int tmq_ud_TakeServerStamp(TmqSyncJob* job, const void* data) {
  const uint32_t stamp = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
  // Zero cannot be told from a missing stamp, so it is refused and the words stay as they were.
  if (stamp == 0) return kUdBadArgument;
  TmqUdSyncWords w = tmq_ud_GetSyncWords(job);
  w.word[kUdWordServerStamp] = stamp;
  tmq_ud_SetSyncWords(job, w);
  return kUdOk;
}

uint32_t tmq_ud_SyncStamp(const TmqSyncJob* job) {
  const TmqUdSyncWords w = tmq_ud_GetSyncWords(job);
  return tmq_ud_CatalogMode() ? w.word[kUdWordServerStamp] : w.word[kUdWordNextChange];
}

void tmq_ud_EndUploadWords(TmqSyncJob* job, int success) {
  if (job == nullptr || !success) return;
  TmqUdSyncWords w = tmq_ud_GetSyncWords(job);
  // All changes up to the current number now count as sent. Skip takes the same value, which makes
  // tmq_ud_NextChangeNumber step past it for the next local change.
  w.word[kUdWordUploaded] = w.word[kUdWordNextChange];
  w.word[kUdWordSkip] = w.word[kUdWordNextChange];
  // Setup starts jobState at -1, so this branch needs a job that has since reached 0. The four
  // words then meet at the larger of next and server stamp: with next 6 and server 9, all become
  // 9. Otherwise the server stamp stays as it is.
  if (job->jobState == 0) {
    if (w.word[kUdWordNextChange] < w.word[kUdWordServerStamp]) w.word[kUdWordNextChange] = w.word[kUdWordServerStamp];
    const uint32_t all = w.word[kUdWordNextChange];
    w.word[kUdWordServerStamp] = w.word[kUdWordUploaded] = w.word[kUdWordSkip] = all;
  }
  tmq_ud_SetSyncWords(job, w);
}

// Updates the words in the job and returns the generation that tmq_ud_MergeFlaggedRecord needs for
// each flagged record, so this runs before the records are merged. With a null argument it returns
// 0 and changes nothing.
uint32_t tmq_ud_MergeImageWords(TmqSyncJob* job, const uint8_t* imageHeader) {
  if (job == nullptr || imageHeader == nullptr) return 0;
  TmqUdSyncWords w = tmq_ud_GetSyncWords(job);
  uint32_t generation;
  if (tmq_ud_IsSyncForm(rd_u32(imageHeader + kUdHeaderVersionA), rd_u32(imageHeader + kUdHeaderVersionB))) {
    uint32_t incoming[4];
    tmq_ud_HeaderSyncWords(imageHeader, incoming);
    // The generation is the image's next-change word, not its server-stamp word.
    generation = incoming[kUdWordNextChange];
    // A next number above the server stamp means local numbers are ahead of the last download, and
    // they must stay ahead of the incoming one. With server 5, next 7 and generation 9, next
    // becomes 10. With server 7 and next 7 it stays 7. The test needs the old server stamp, so it
    // comes before that word is overwritten.
    if (w.word[kUdWordServerStamp] < w.word[kUdWordNextChange] && generation >= w.word[kUdWordNextChange])
      w.word[kUdWordNextChange] = generation + 1;
    w.word[kUdWordServerStamp] = generation;
    // A next number of 0 means the store has not numbered anything yet, so it adopts the image's
    // generation. From four zeros and generation 9, all four words become 9.
    if (w.word[kUdWordNextChange] == 0) {
      if (w.word[kUdWordUploaded] == 0) w.word[kUdWordUploaded] = generation;
      w.word[kUdWordNextChange] = w.word[kUdWordSkip] = w.word[kUdWordServerStamp];
    }
  } else {
    // An image outside the synchronisation form has no words to read, so it counts as generation
    // 1. A store with four zeros ends with all words at 1.
    w.word[kUdWordServerStamp] = 1;
    if (w.word[kUdWordNextChange] == 0) {
      w.word[kUdWordNextChange] = w.word[kUdWordSkip] = 1;
      if (w.word[kUdWordUploaded] == 0) w.word[kUdWordUploaded] = 1;
    }
    generation = w.word[kUdWordServerStamp];
  }
  tmq_ud_SetSyncWords(job, w);
  return generation;
}

// Keeps an unsent local change above the merged generation, so that a later export still picks it
// up. With generation 9, next 7 and a record numbered 6, next and the record both become 10. A
// record already at or above next keeps its number.
void tmq_ud_MergeFlaggedRecord(TmqSyncJob* job, uint32_t generation, uint32_t* changeNumber) {
  if (job == nullptr || changeNumber == nullptr) return;
  TmqUdSyncWords w = tmq_ud_GetSyncWords(job);
  if (generation >= w.word[kUdWordNextChange]) w.word[kUdWordNextChange] = generation + 1;
  if (*changeNumber < w.word[kUdWordNextChange]) *changeNumber = w.word[kUdWordNextChange];
  tmq_ud_SetSyncWords(job, w);
}

int tmq_ud_CheckExportRange(const TmqSyncJob* job, uint32_t since, const char* selector, uint32_t* threshold) {
  uint32_t dummy = 0;
  if (threshold == nullptr) threshold = &dummy;
  *threshold = 0;
  if (job == nullptr) return kUdNothing;
  const TmqUdSyncWords w = tmq_ud_GetSyncWords(job);
  // A non-empty selector ignores the threshold and needs only some numbered change to exist.
  if (selector != nullptr && selector[0] != 0) return w.word[kUdWordNextChange] != 0 ? kUdOk : kUdNothing;
  // A null selector exports from the caller's since; an empty one exports from the uploaded word.
  // With uploaded 5 and next 6 the threshold is 5, so a flagged record numbered 6 goes out and one
  // numbered 5 does not.
  const uint32_t from = selector != nullptr ? w.word[kUdWordUploaded] : since;
  if (from >= w.word[kUdWordNextChange]) return kUdNothing;
  *threshold = from;
  return kUdOk;
}

// Equal stamps answer false, so the local record stays on a tie; a missing stamp on either side
// does too. The byte comparison equals a comparison of times only while the text puts its larger
// units first.
bool tmq_ud_IncomingIsNewer(const uint8_t* localStamp, const uint8_t* incomingStamp) {
  return localStamp && incomingStamp && std::memcmp(localStamp, incomingStamp, kUdTimeTextSize) < 0;
}

// The itinerary types do not run in slot order (type 6 is itinerary 5, type 8 is itinerary 3), so
// the slot cannot be computed from the type and each one is listed.
int tmq_ud_SyncSlotOf(int32_t syncType) {
  switch (syncType) {
    case kUdSyncAddressBook:
      return TMQ_SYNC_SLOT_ADDRESS_BOOK;
    case kUdSyncItinerary0:
      return TMQ_SYNC_SLOT_ITINERARY0;
    case kUdSyncItinerary1:
      return TMQ_SYNC_SLOT_ITINERARY0 + 1;
    case kUdSyncItinerary2:
      return TMQ_SYNC_SLOT_ITINERARY0 + 2;
    case kUdSyncItinerary3:
      return TMQ_SYNC_SLOT_ITINERARY0 + 3;
    case kUdSyncItinerary4:
      return TMQ_SYNC_SLOT_ITINERARY0 + 4;
    case kUdSyncItinerary5:
      return TMQ_SYNC_SLOT_ITINERARY0 + 5;
    case kUdSyncHisPosition:
      return TMQ_SYNC_SLOT_HIS_POS;
    case kUdSyncUserCamera:
      return TMQ_SYNC_SLOT_USER_CAMERA;
    case kUdSyncHisTrack:
      return TMQ_SYNC_SLOT_HIS_TRACK;
    case kUdSyncOftenUsed:
      return TMQ_SYNC_SLOT_OFTEN_USED;
    default:
      return -1;
  }
}

// The core receives the address of the job inside sync, so sync must stay in place until
// tmq_ud_ReleaseStoreSync. A sync type without a slot is still filled in but not hung on the core.
void tmq_ud_SetupStoreSync(TmqUdStoreSync* sync, void* store, const TmqUdStoreOps* ops, int32_t syncType,
                           int16_t* recordCount) {
  if (sync == nullptr) return;
  TmqSyncJob& j = sync->job;
  j.progressCount = j.limit = j.requestWord = j.reserved = 0;
  j.jobState = -1;
  j.resultState = -1;
  j.thread = nullptr;
  j.sync = tmq_hc_GetSyncService();
  // The callbacks get this pointer back as their first argument, and sync_of relies on it being
  // the TmqUdStoreSync and not the store.
  j.store = sync;
  j.sizeFn = job_export_size;
  j.listFn = job_export;
  j.mergeDoneFn = job_set_state;
  j.progressFn = job_import;
  j.value = recordCount;
  j.kind = syncType;
  j.cancel.store(0);
  sync->ops = ops;
  sync->store = store;
  sync->slot = tmq_ud_SyncSlotOf(syncType);
  // Comes last, when the hooks, store and slot are in place, so the core is not handed a
  // half-filled job.
  if (sync->slot >= 0) tmq_hc_SetSyncJob(sync->slot, &j);
}

void tmq_ud_ReleaseStoreSync(TmqUdStoreSync* sync) {
  if (sync == nullptr) return;
  // The job is stopped before it leaves its slot, while the hooks and the store it uses still
  // exist.
  tmq_hc_StopSyncJob(nullptr, &sync->job);
  if (sync->slot >= 0) tmq_hc_SetSyncJob(sync->slot, nullptr);
  // With the slot at -1, a second release does not clear a slot that another store may have taken
  // since.
  sync->slot = -1;
  // The sync record belongs to the core, which may go before the store's
  // state does: a later reset must not reach it.
  sync->job.sync = nullptr;
}

void tmq_ud_ResetStoreSync(TmqUdStoreSync* sync) {
  if (sync != nullptr) tmq_hc_ResetSyncJobState(&sync->job);
}

// Copies the fields as they stand without checking them; tmq_ud_CheckImage tests offset, size and
// digest. The header must reach to kUdFieldsEnd, and a null one gives zeros.
TmqUdKindFields tmq_ud_ReadKindFields(const uint8_t* h) {
  TmqUdKindFields f{};
  if (h == nullptr) return f;
  f.count = rd_i16(h + kUdFieldCount);
  f.capacity = rd_i16(h + kUdFieldCapacity);
  f.offset = rd_u32(h + kUdFieldOffset);
  f.size = rd_u32(h + kUdFieldSize);
  std::memcpy(f.digest, h + kUdFieldDigest, sizeof f.digest);
  return f;
}

void tmq_ud_WriteKindFields(uint8_t* h, int16_t count, int16_t capacity, uint32_t offset, const uint8_t* body,
                            uint32_t size) {
  if (h == nullptr) return;
  wr_i16(h + kUdFieldCount, count);
  wr_i16(h + kUdFieldCapacity, capacity);
  wr_u32(h + kUdFieldOffset, offset);
  wr_u32(h + kUdFieldSize, size);
  // Cleared first, so that an empty or null body leaves a zero digest instead of old bytes.
  std::memset(h + kUdFieldDigest, 0, 16);
  if (body != nullptr && size > 0) tmq_util_Md5(body, static_cast<int32_t>(size), h + kUdFieldDigest);
}

void tmq_ud_PutSyncWords(uint8_t* header, const TmqSyncJob* job) {
  const TmqUdSyncWords w = tmq_ud_GetSyncWords(job);
  for (int i = 0; i < 4; ++i) wr_u32(header + kUdHeaderSyncWords + 4 * i, w.word[i]);
}

void tmq_ud_BuildExportHeader(uint8_t* image, TmqUdKind kind, const TmqSyncJob* job, int16_t count, int16_t capacity,
                              uint32_t bodySize) {
  if (image == nullptr) return;
  const TmqUdKindInfo& k = tmq_ud_KindInfo(kind);
  wr_u32(image + kUdHeaderZero, 0);
  tmq_ud_PutSyncWords(image, job);
  std::memset(image + kUdHeaderWritten, 0, kUdTimeTextSize);
  wr_u32(image + kUdHeaderOwnFields, 0);
  // The digest is taken from the body behind the header, so the body must be complete by now. The
  // fields are written before tmq_ud_BuildHeader finishes the header over them.
  tmq_ud_WriteKindFields(image, count, capacity, k.headerLength, image + k.headerLength, bodySize);
  tmq_ud_BuildHeader(image, k.name, k.headerLength, kSyncVersionA, kSyncVersionB);
}

int tmq_ud_CheckImage(const uint8_t* image, size_t length, TmqUdKind kind, TmqUdKindFields* fields,
                      uint32_t* versionB) {
  const TmqUdKindInfo& k = tmq_ud_KindInfo(kind);
  const ByteSpan span(image, length);
  // Each check makes the next one possible: the length before any header byte is read, the header
  // and versions before the fields are used, and the body's range before its digest is computed.
  if (!span.has(0, k.headerLength)) return kUdNotOfKind;
  if (!tmq_ud_CheckHeaderAnyVersion(image, k.name, k.headerLength)) return kUdNotOfKind;
  const uint32_t a = span.u32(kUdHeaderVersionA), b = span.u32(kUdHeaderVersionB);
  if (!tmq_ud_KindReads(kind, a, b)) return kUdNotOfKind;
  const TmqUdKindFields f = tmq_ud_ReadKindFields(image);
  if (!span.has(f.offset, f.size)) return kUdBadArgument;
  if (f.size > 0 && !tmq_util_Md5Check(image + f.offset, static_cast<int32_t>(f.size), f.digest)) return kUdCheckFailed;
  // The outputs are set only on success; on any failure the caller's variables keep their old
  // values.
  if (fields) *fields = f;
  if (versionB) *versionB = b;
  return kUdOk;
}

void tmq_ud_MarkChanged(TmqUdDirtyRange* r, int32_t first, int32_t count, int32_t capacity, int32_t all) {
  if (r == nullptr) return;
  if (first == kUdDirtyNone) {
    *r = TmqUdDirtyRange{};
    return;
  }
  // Once the whole list is marked it stays marked until a clear: later ranges end here. In a list
  // of one record any change is the whole list.
  if (capacity == 1 || first == all || r->first == all) {
    r->first = all;
    r->count = 0;
    return;
  }
  if (r->first == kUdDirtyNone) {
    r->first = first;
    r->count = count;
    return;
  }
  // Both ends lie one past the last record and are computed in 64 bits, so that first + count
  // cannot overflow.
  const int64_t end = int64_t{r->first} + r->count;
  const int64_t newEnd = int64_t{first} + count;
  if (first == r->first) {
    if (count > r->count) r->count = count;
  } else if (newEnd == r->first) {
    r->count = static_cast<int32_t>(end - first);
    r->first = first;
  } else if (first == end) {
    r->count = static_cast<int32_t>(newEnd - r->first);
  } else {
    // One range cannot describe a gap, and partial overlaps are not worked out: recorded (4, 2)
    // with new (5, 3) or (9, 1) marks the whole list.
    r->first = all;
    r->count = 0;
  }
}

void tmq_ud_MarkStoreChange(TmqUdDirtyRange* range, bool* headerPending, int32_t first, int32_t count,
                            int32_t capacity) {
  if (first == -2) {
    if (range->first == kUdDirtyNone) *headerPending = true;
  } else if (first == -1) {
    *range = TmqUdDirtyRange{};
    *headerPending = false;
  } else if (first >= 0) {
    // The capacity doubles as the whole-list marker, since record indexes end at capacity - 1.
    // tmq_ud_WriteDirtyRecords tests for the same value.
    tmq_ud_MarkChanged(range, first, count, capacity, capacity);
  }
}

bool tmq_ud_AddDeletedId(TmqUdDeletedIds* list, uint32_t id) {
  if (list == nullptr || list->ids == nullptr || list->count >= list->capacity) return false;
  // While there is room, an identifier already listed answers true without taking a second place.
  if (tmq_ud_HasDeletedId(list, id)) return true;
  list->ids[list->count++] = id;
  return true;
}

bool tmq_ud_HasDeletedId(const TmqUdDeletedIds* list, uint32_t id) {
  if (list == nullptr || list->ids == nullptr) return false;
  for (int32_t i = 0; i < list->count; ++i)
    if (list->ids[i] == id) return true;
  return false;
}

std::vector<uint8_t> tmq_ud_EncodeIds(const uint32_t* ids, int32_t count) {
  // A negative count must become 0 before the conversion to size_t, which would otherwise turn it
  // into a huge length.
  std::vector<uint8_t> out(static_cast<size_t>(std::max(count, 0)) * 4);
  for (int32_t i = 0; i < count; ++i) wr_u32(out.data() + 4 * i, ids[i]);
  return out;
}

// On kUdHeaderValid with a file pointer given, the caller owns the open file and must close it; in
// every other case nothing stays open. Without the pointer this only checks the header.
TmqUdHeaderState tmq_ud_OpenStoreFile(const char* name, TmqUdKind kind, uint8_t* header, uint32_t* versionB,
                                      TmqUdFile** file, bool keepAside) {
  if (file) *file = nullptr;
  const TmqUdKindInfo& k = tmq_ud_KindInfo(kind);
  TmqUdFile* f = tmq_ud_Open(name, "rb");
  if (f == nullptr) return kUdHeaderMissing;
  // The version words below are read even when the read fell short, so the buffer has to hold
  // defined bytes.
  std::memset(header, 0, k.headerLength);
  const bool read = tmq_ud_Read(header, k.headerLength, 1, f) == 1;
  const uint32_t a = rd_u32(header + kUdHeaderVersionA), b = rd_u32(header + kUdHeaderVersionB);
  if (!read || !tmq_ud_CheckHeaderAnyVersion(header, k.name, k.headerLength) || !tmq_ud_KindReads(kind, a, b)) {
    // Closed before it is set aside, so the file is not moved while this handle is open.
    tmq_ud_Close(f);
    if (keepAside) tmq_ud_SetAsideInUserFolder(name);
    return kUdHeaderInvalid;
  }
  if (versionB) *versionB = b;
  if (file)
    *file = f;
  else
    tmq_ud_Close(f);
  return kUdHeaderValid;
}

// Ends the use of the file on every path: a null header abandons it, the others hand it to the
// header writer. The sections and their descriptors must be written before this call.
int tmq_ud_WriteStoreHeader(TmqUdFile* file, uint8_t* header, TmqUdKind kind, const TmqSyncJob* job) {
  const TmqUdKindInfo& k = tmq_ud_KindInfo(kind);
  if (header == nullptr) {
    tmq_ud_Abandon(file);
    return kUdBadArgument;
  }
  // A kind whose own version is already the synchronisation form uses it in any mode; other kinds
  // need both a job and the catalogue mode. With a null job the words are written as zeros.
  const bool syncForm = (job != nullptr && tmq_ud_CatalogMode()) || tmq_ud_IsSyncForm(k.versionA, k.versionB);
  if (syncForm) {
    tmq_ud_PutSyncWords(header, job);
    std::memset(header + kUdHeaderWritten, 0, kUdTimeTextSize);
    // A kind already in the synchronisation form keeps its own version B; the others switch to
    // their catalogue version.
    const uint32_t b = tmq_ud_IsSyncForm(k.versionA, k.versionB) ? k.versionB : k.catalogVersionB;
    return tmq_ud_WriteHeader(file, header, k.name, k.headerLength, k.versionA, b);
  }
  return tmq_ud_WriteHeaderStamped(file, header, k.name, k.headerLength, k.versionA, k.versionB);
}

// The digest points into the header passed in, so the section must not outlive that buffer. It is
// null when the descriptor's 16 digest bytes do not fit into the header.
TmqUdSection tmq_ud_ReadSection(const uint8_t* header, size_t headerLength, size_t at) {
  const ByteSpan d(header + at, headerLength > at ? headerLength - at : 0);
  return TmqUdSection{d.u16(ud_section::kCount), d.u16(ud_section::kCapacity), d.u32(ud_section::kOffset),
                      d.u32(ud_section::kSize),
                      d.has(ud_section::kDigest, 16) ? d.data + ud_section::kDigest : nullptr};
}

// The size field and the digest's range are separate: covered may be less than size when only part
// of the section holds meaningful data. The header needs ud_section::kLength bytes from at.
void tmq_ud_WriteSection(uint8_t* header, size_t at, uint16_t count, uint16_t capacity, uint32_t offset, uint32_t size,
                         const uint8_t* body, size_t covered) {
  uint8_t* d = header + at;
  wr_u16(d + ud_section::kCount, count);
  wr_u16(d + ud_section::kCapacity, capacity);
  wr_u32(d + ud_section::kOffset, offset);
  wr_u32(d + ud_section::kSize, size);
  std::memset(d + ud_section::kDigest, 0, 16);
  tmq_util_Md5(body, static_cast<int32_t>(covered), d + ud_section::kDigest);
}

// Leaves *status untouched on success, so a caller can start it at 0 and chain several writes. A
// length of 0 only seeks.
bool tmq_ud_WriteAt(TmqUdFile* f, uint32_t offset, const uint8_t* bytes, size_t length, int* status) {
  if (tmq_ud_Seek(f, static_cast<int32_t>(offset), SEEK_SET) != 0) {
    *status = kUdSeekFailed;
    return false;
  }
  if (length > 0 && tmq_ud_Write(bytes, 1, length, f) != length) {
    *status = kUdWriteFailed;
    return false;
  }
  return true;
}

bool tmq_ud_WriteDirtyRecords(TmqUdFile* f, uint32_t offset, const std::vector<uint8_t>& records, size_t recordSize,
                              int32_t count, int32_t capacity, const TmqUdDirtyRange& dirty, bool whole, int* status) {
  const int32_t first = dirty.first;
  if (whole || first == capacity) return tmq_ud_WriteAt(f, offset, records.data(), records.size(), status);
  // Nothing marked, or a marked run that now lies wholly behind the list's end: there is nothing
  // to write, and that counts as success.
  if (first < 0 || first >= count) return true;
  // Cuts the run to the records that still exist. A run of (3, 4) in a list shrunk to 5 records
  // writes 2, from index 3.
  const int32_t k = std::min(dirty.count, count - first);
  const size_t from = static_cast<size_t>(first) * recordSize;
  return tmq_ud_WriteAt(f, static_cast<uint32_t>(offset + from), records.data() + from, k * recordSize, status);
}

bool tmq_ud_ReadAt(TmqUdFile* f, uint32_t offset, std::vector<uint8_t>* out, size_t length) {
  const int32_t fileLength = tmq_ud_Length(f);
  // The sum is taken in 64 bits because a 32-bit one could wrap for a large offset. The test comes
  // before the buffer grows, so a false length in a header does not cause a large allocation.
  if (fileLength < 0 || uint64_t{offset} + length > static_cast<uint64_t>(fileLength)) return false;
  out->assign(length, 0);
  if (tmq_ud_Seek(f, static_cast<int32_t>(offset), SEEK_SET) != 0) return false;
  return length == 0 || tmq_ud_Read(out->data(), 1, length, f) == length;
}

// *failed is only ever set to true here, so the caller must start it at false and can share it
// across several sections.
std::vector<uint8_t> tmq_ud_ReadCheckedRecords(TmqUdFile* f, const TmqUdSection& d, int count, size_t unit,
                                               int capacity, int* taken, bool* failed) {
  *taken = 0;
  std::vector<uint8_t> bytes;
  if (count <= 0) return bytes;
  // All count records are read, even those beyond capacity, because the digest covers them all.
  // With count 120 and capacity 100, the result holds 120 records and *taken is 100.
  if (!tmq_ud_ReadAt(f, d.offset, &bytes, static_cast<size_t>(count) * unit) ||
      !tmq_util_Md5Check(bytes.data(), static_cast<int32_t>(bytes.size()), d.digest)) {
    *failed = true;
    return {};
  }
  *taken = std::min(count, capacity);
  return bytes;
}

bool tmq_ud_FileDigestMatches(TmqUdFile* f, uint32_t offset, uint64_t length, const uint8_t* stored) {
  const int32_t fileLength = tmq_ud_Length(f);
  if (fileLength < 0 || uint64_t{offset} + length > static_cast<uint64_t>(fileLength)) return false;
  if (tmq_ud_Seek(f, static_cast<int32_t>(offset), SEEK_SET) != 0) return false;
  TmqMd5Context ctx;
  tmq_util_Md5Init(&ctx);
  uint8_t chunk[4096];
  // Hashes in pieces so that a large section needs no buffer of its own size: 10000 bytes are read
  // as 4096, 4096 and 1808. A short read ends it with false.
  for (uint64_t left = length; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, sizeof chunk));
    if (tmq_ud_Read(chunk, 1, n, f) != n) return false;
    tmq_util_Md5Update(&ctx, chunk, static_cast<uint32_t>(n));
    left -= n;
  }
  uint8_t d[16];
  tmq_util_Md5Final(d, &ctx);
  return std::memcmp(d, stored, 16) == 0;
}

int tmq_ud_MergeInput(const void* data, int32_t length, std::vector<uint8_t>* bytes) {
  // A length of 0 is a server stamp and not an image, so the caller must handle it before coming
  // here.
  if (data == nullptr || length < -1 || length == 0 || bytes == nullptr) return kUdBadArgument;
  if (length > 0) {
    const auto* b = static_cast<const uint8_t*>(data);
    bytes->assign(b, b + length);
    return kUdOk;
  }
  uint8_t* b = nullptr;
  int32_t n = 0;
  int heap = 0;
  if (const int r = tmq_ud_ReadWholeFile(static_cast<const char*>(data), &b, &n, &heap); r != kUdOk) return r;
  // The bytes are copied so that the vector owns them, and the read buffer can be released by the
  // means that heap records.
  bytes->assign(b, b + n);
  tmq_ud_FreeWholeFile(b, heap);
  return kUdOk;
}

bool tmq_ud_TakeOverOlderForm(const char* name, TmqSyncJob* job, int (*take)(TmqUdFile* file, int* taken)) {
  bool converted = false;
  if (TmqUdFile* old = tmq_ud_Open(name, "rb")) {
    uint8_t magic[kUdHeaderMagic + 4] = {};
    // A file too short to hold the magic counts as an older form and is still offered to take.
    const bool current = tmq_ud_Read(magic, sizeof magic, 1, old) == 1 && rd_u32(magic + kUdHeaderMagic) == kUdMagic;
    int taken = 0;
    if (!current && take(old, &taken)) {
      // Starts from four zeros, so any earlier words of the job are dropped. An older file that
      // was taken over but held no records leaves all of them at 0.
      TmqUdSyncWords w{};
      w.word[kUdWordNextChange] = taken > 0 ? 1 : 0;
      tmq_ud_SetSyncWords(job, w);
      converted = true;
    }
    tmq_ud_Close(old);
  }
  // Runs after the handle is closed, and also when the takeover failed, so the store can write a
  // new file under this name.
  tmq_ud_SetAsideInUserFolder(name);
  return converted;
}

int tmq_ud_ReportSyncStamp(const TmqUdStoreSync* sync, bool setUp, uint32_t* out) {
  if (!setUp || sync == nullptr) return kUdNotSetUp;
  if (out == nullptr) return kUdBadArgument;
  *out = tmq_ud_SyncStamp(&sync->job);
  return kUdOk;
}

void tmq_ud_EmitCompactImage(const uint8_t* header, size_t headerLength, const std::vector<uint8_t>& body,
                             uint8_t* buffer, int32_t* size, uint32_t* crc) {
  // The buffer must have room for the header and the whole body, which is not checked here. *size
  // is set only together with a buffer.
  if (buffer != nullptr) {
    std::memcpy(buffer, header, headerLength);
    if (!body.empty()) std::memcpy(buffer + headerLength, body.data(), body.size());
    if (size != nullptr) *size = static_cast<int32_t>(headerLength + body.size());
  }
  if (crc != nullptr) {
    uLong c = crc32(0, header, static_cast<uInt>(headerLength));
    c = crc32(c, body.data(), static_cast<uInt>(body.size()));
    *crc = static_cast<uint32_t>(c);
  }
}
