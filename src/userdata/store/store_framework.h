// What the user-data stores share: the user-data lock, the catalogue mode,
// the synchronisation words and change numbers, the sync job each store hangs
// on the core, the common kind fields of store files and export images, the
// dirty range, the list of deleted cloud identifiers, and the loading and
// writing of a store's header.
//
// A store embeds a TmqUdStoreSync in its state and hands the framework its
// four synchronisation hooks; the core's sync worker reaches the hooks
// through the job. Every table slot of a synchronised store runs under the
// user-data lock (TmqUdLocked).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/api_tables.h"
#include "core/cloud_sync.h"
#include "userdata/file/ud_file.h"
#include "userdata/file/ud_header.h"

// ---- the user-data lock ----
// The object lock of the core's sync service record.
void tmq_ud_Lock();
void tmq_ud_Unlock();
class TmqUdLockGuard {
 public:
  TmqUdLockGuard() { tmq_ud_Lock(); }
  ~TmqUdLockGuard() { tmq_ud_Unlock(); }
  TmqUdLockGuard(const TmqUdLockGuard&) = delete;
  TmqUdLockGuard& operator=(const TmqUdLockGuard&) = delete;
};
// A table slot that runs a store operation under the user-data lock.
template <auto Fn>
struct TmqUdLocked;
template <typename R, typename... A, R (*Fn)(A...)>
struct TmqUdLocked<Fn> {
  static R call(A... args) {
    TmqUdLockGuard lock;
    if constexpr (std::is_void_v<R>)
      Fn(args...);
    else
      return Fn(args...);
  }
};
// Fills every slot of a table with the operations in slot order, each run
// under the user-data lock.
template <auto... Fns, size_t N>
void tmq_ud_PutLocked(TmqProcTable<N>* table) {
  static_assert(sizeof...(Fns) == N, "one operation for every slot");
  size_t i = 0;
  ((table->slot[i++] = tmq_AsProc(TmqUdLocked<Fns>::call)), ...);
}

// Whether the stores run in the user-data catalogue mode (synchronisation
// form of the headers, the itinerary store enabled).
bool tmq_ud_CatalogMode();

// ---- synchronisation words ----
enum TmqUdSyncWord : int {
  kUdWordServerStamp = 0,
  kUdWordUploaded = 1,
  kUdWordNextChange = 2,
  kUdWordSkip = 3,
};
struct TmqUdSyncWords {
  uint32_t word[4];
};
TmqUdSyncWords tmq_ud_GetSyncWords(const TmqSyncJob* job);
// Writes the job's four words into a header in the synchronisation form.
void tmq_ud_PutSyncWords(uint8_t* header, const TmqSyncJob* job);
void tmq_ud_SetSyncWords(TmqSyncJob* job, const TmqUdSyncWords& words);
// The number a local change gives its record (taken before every add,
// change or import from file); the number itself is not advanced by use.
uint32_t tmq_ud_NextChangeNumber(TmqSyncJob* job);
// The stamp a store reports: word 0 in the catalogue mode, word 2 otherwise.
uint32_t tmq_ud_SyncStamp(const TmqSyncJob* job);
// The words after an upload: success moves the uploaded stamp up, and after a
// download that ended with 0 makes all four words equal. Failure changes nothing.
void tmq_ud_EndUploadWords(TmqSyncJob* job, int success);
// The words after merging an image from the service (not a file import).
// Answers the incoming generation, to be handed to tmq_ud_MergeFlaggedRecord.
uint32_t tmq_ud_MergeImageWords(TmqSyncJob* job, const uint8_t* imageHeader);
// A piece of a download that carries only the server's stamp (as the data
// word): it becomes synchronisation word 0. 0, or 22 for a zero stamp.
int tmq_ud_TakeServerStamp(TmqSyncJob* job, const void* data);
// A record whose changed flag is set (a local change not yet sent) after such a merge.
void tmq_ud_MergeFlaggedRecord(TmqSyncJob* job, uint32_t generation, uint32_t* changeNumber);

// What an export takes: 0 with the threshold above which a flagged record's
// change number must lie, or 43 when nothing is to be exported. A non-empty
// selector exports every flagged record (threshold 0).
int tmq_ud_CheckExportRange(const TmqSyncJob* job, uint32_t since, const char* selector, uint32_t* threshold);
// Whether a record goes into a selective export.
inline bool tmq_ud_RecordExported(bool flagged, uint32_t changeNumber, uint32_t threshold) {
  return flagged && changeNumber > threshold;
}
// Whether an incoming record replaces a local one: the local time text is
// smaller, byte by byte.
bool tmq_ud_IncomingIsNewer(const uint8_t* localStamp, const uint8_t* incomingStamp);
// Whether a merge with a capacity fits: the free slots, plus the local
// records the merge deletes, hold the incoming records that match nothing.
inline bool tmq_ud_MergeFits(int32_t freeSlots, int32_t deletedByMerge, int32_t unmatchedIncoming) {
  return unmatchedIncoming <= freeSlots + deletedByMerge;
}

// ---- the sync job of a store ----
// The four hooks a synchronised store gives the core's sync worker.
struct TmqUdStoreOps {
  // Bytes the largest export image may need (flag 1: the whole store).
  uint32_t (*getExportSize)(void* store, int flag);
  // Without image and size: 0 when records to send exist, else 43. With an
  // image: 22 when size is below the export size, else builds the image,
  // sets size and answers 0, or 43 when nothing is to be sent.
  int (*exportPart)(void* store, uint32_t since, const char* selector, uint8_t* image, uint32_t* size);
  // Ends an upload.
  int (*setSyncState)(void* store, int success);
  // Length 0: data carries a server stamp (as an integer); 1 or more: an
  // image of the store's kind; -1: a full path to read and merge as an import.
  int (*importMerge)(void* store, const void* data, int32_t length);
};
struct TmqUdStoreSync {
  TmqSyncJob job;  // what the core's worker runs
  const TmqUdStoreOps* ops = nullptr;
  void* store = nullptr;  // handed to the ops
  int slot = -1;          // the store's place among the core's jobs
};
// Sync types toward the cloud service.
enum : int32_t {
  kUdSyncAddressBook = 1,
  kUdSyncOftenUsed = 2,
  kUdSyncHisPosition = 3,
  kUdSyncUserCamera = 4,
  kUdSyncItinerary0 = 5,
  kUdSyncItinerary5 = 6,
  kUdSyncHisTrack = 7,
  kUdSyncItinerary3 = 8,
  kUdSyncItinerary1 = 21,
  kUdSyncItinerary4 = 22,
  kUdSyncItinerary2 = 23,
};
// The hooks of a store whose four operations take no store argument.
template <uint32_t (*Size)(int), int (*Export)(uint32_t, const char*, uint8_t*, uint32_t*), int (*State)(int),
          int (*Merge)(const void*, int32_t)>
struct TmqUdStoreHooks {
  static uint32_t size(void*, int flag) { return Size(flag); }
  static int exportPart(void*, uint32_t since, const char* selector, uint8_t* image, uint32_t* bytes) {
    return Export(since, selector, image, bytes);
  }
  static int state(void*, int success) { return State(success); }
  static int merge(void*, const void* data, int32_t length) { return Merge(data, length); }
  static constexpr TmqUdStoreOps ops{size, exportPart, state, merge};
};
// A store's stamp for the sync worker: 29 when the store is not set up, 22
// for a null out, else 0 with tmq_ud_SyncStamp.
int tmq_ud_ReportSyncStamp(const TmqUdStoreSync* sync, bool setUp, uint32_t* out);
// A compact image handed out: the header and the body into `buffer` (when
// not null) with its length in *size, and the zlib CRC-32 of both into *crc
// (when not null).
void tmq_ud_EmitCompactImage(const uint8_t* header, size_t headerLength, const std::vector<uint8_t>& body,
                             uint8_t* buffer, int32_t* size, uint32_t* crc);
// The bytes a merge was handed (length -1: the whole file at the path `data`
// names; above 0: the image itself): 0, 22 for null data or a length below
// -1 or of 0 (a server stamp is the caller's), or the file read's status.
int tmq_ud_MergeInput(const void* data, int32_t length, std::vector<uint8_t>* bytes);
// Sets up the job (words 0, states -1, hooks, sync type, the store's record
// count) and hangs it on the core.
void tmq_ud_SetupStoreSync(TmqUdStoreSync* sync, void* store, const TmqUdStoreOps* ops, int32_t syncType,
                           int16_t* recordCount);
// Stops a running job and takes it off the core.
void tmq_ud_ReleaseStoreSync(TmqUdStoreSync* sync);
// Cancels the job because of a local change.
void tmq_ud_ResetStoreSync(TmqUdStoreSync* sync);
// The core's job slot of a sync type; -1 for none.
int tmq_ud_SyncSlotOf(int32_t syncType);

// ---- common kind fields of store files and export images ----
inline constexpr size_t kUdFieldCount = 100;     // int16 entries of the first body part
inline constexpr size_t kUdFieldCapacity = 102;  // int16
inline constexpr size_t kUdFieldOffset = 104;    // uint32 offset of the first body part
inline constexpr size_t kUdFieldSize = 108;      // uint32 its size
inline constexpr size_t kUdFieldDigest = 112;    // MD5 of it (zero when empty)
inline constexpr size_t kUdFieldsEnd = 128;
struct TmqUdKindFields {
  int16_t count;
  int16_t capacity;
  uint32_t offset;
  uint32_t size;
  uint8_t digest[16];
};
TmqUdKindFields tmq_ud_ReadKindFields(const uint8_t* header);
// Writes the fields; the digest is that of `body` (zero when empty).
void tmq_ud_WriteKindFields(uint8_t* header, int16_t count, int16_t capacity, uint32_t offset, const uint8_t* body,
                            uint32_t size);
// Builds an export image's header in the synchronisation form (1/6, the
// job's words) over a body already placed at `headerLength`; the kind's own
// fields beyond byte 128 must be in place before.
void tmq_ud_BuildExportHeader(uint8_t* image, TmqUdKind kind, const TmqSyncJob* job, int16_t count, int16_t capacity,
                              uint32_t bodySize);
// Checks an image of the store's kind: 0 with its fields and version B; 40
// when it is not of the kind or a version the kind reads, 22 when its body
// leaves the image, 203 when the body's digest does not match.
int tmq_ud_CheckImage(const uint8_t* image, size_t length, TmqUdKind kind, TmqUdKindFields* fields, uint32_t* versionB);

// ---- the dirty range ----
// first == kUdDirtyNone: no change; first == the whole-list marker: all records.
inline constexpr int32_t kUdDirtyNone = -1;
struct TmqUdDirtyRange {
  int32_t first = kUdDirtyNone;
  int32_t count = 0;
};
// Records (first, count) as changed: first -1 clears; a capacity of 1 or
// first == all marks everything; a range that shares its start (the larger
// count stays) or touches the recorded one joins it; any other marks everything.
void tmq_ud_MarkChanged(TmqUdDirtyRange* range, int32_t first, int32_t count, int32_t capacity, int32_t all);
// A list store's change markers: -2 the header alone (kept pending while no
// record is marked), -1 nothing marked and no header pending, 0 or more the
// records first .. first + count - 1; other markers are the store's own.
void tmq_ud_MarkStoreChange(TmqUdDirtyRange* range, bool* headerPending, int32_t first, int32_t count,
                            int32_t capacity);

// ---- cloud identifiers deleted locally and not yet exported ----
struct TmqUdDeletedIds {
  uint32_t* ids = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
// False when the list is full (the identifier is then not kept).
bool tmq_ud_AddDeletedId(TmqUdDeletedIds* list, uint32_t id);
bool tmq_ud_HasDeletedId(const TmqUdDeletedIds* list, uint32_t id);
// Identifiers as a store file keeps them: a uint32 each, in order.
std::vector<uint8_t> tmq_ud_EncodeIds(const uint32_t* ids, int32_t count);

// ---- setting up a list store ----
// A list store's block holds `capacity` records (none at 0 or less), then
// `spare` records of the store's own use, then room for `capacity` deleted
// identifiers. Answers the block's size; given a block and the state, the
// state is cleared by `clear(s)`, takes its capacity, its records (the field
// `records`) and its empty deletion list, `more(s)` runs, and the store's
// synchronisation is set up with `ops` and `syncType`.
template <typename State, typename Record, typename Clear, typename More>
uint32_t tmq_ud_SetupListStore(State* s, void* block, int capacity, int spare, Record* State::*records, Clear clear,
                               const TmqUdStoreOps* ops, int32_t syncType, More more) {
  if (capacity <= 0) return 0;
  const uint32_t size =
      static_cast<uint32_t>(capacity) * (sizeof(Record) + 4) + static_cast<uint32_t>(spare) * sizeof(Record);
  if (block == nullptr || s == nullptr) return size;
  clear(s);
  auto* r = static_cast<Record*>(block);
  s->capacity = static_cast<int16_t>(capacity);
  s->*records = r;
  s->deletions = TmqUdDeletedIds{reinterpret_cast<uint32_t*>(r + capacity + spare), 0, capacity};
  more(s);
  tmq_ud_SetupStoreSync(&s->sync, s, ops, syncType, &s->count);
  return size;
}

// ---- loading and writing a store's file ----
enum TmqUdHeaderState : int {
  kUdHeaderValid = 0,  // the header checks; the file is open for reading its body
  kUdHeaderMissing,    // no file
  kUdHeaderInvalid,    // a file that fails its check: it was kept aside as "<name>.bad"
};
// Opens the store's file of the user-data folder and checks its header as the
// kind at any version the kind reads; the header (the kind's length) lands in
// `header`, its version B in versionB. A file found damaged is kept aside
// (unless keepAside is false: a store that first tries an older form of the
// same file sets it aside itself), so that the defaults the store then writes
// lose nothing.
TmqUdHeaderState tmq_ud_OpenStoreFile(const char* name, TmqUdKind kind, uint8_t* header, uint32_t* versionB,
                                      TmqUdFile** file, bool keepAside = true);
// A store file whose header is not current: an older form (a file without the
// current magic) is taken over by `take` (1 with the number of records taken,
// or 0), and the next change number becomes 1 when records were taken. The
// file as found is then kept aside as "<name>.bad" either way. True when it
// was taken over.
bool tmq_ud_TakeOverOlderForm(const char* name, TmqSyncJob* job, int (*take)(TmqUdFile* file, int* taken));
// Writes a store's header last and closes (commits) the file: in the
// catalogue mode the synchronisation form (the job's words, no stamps, the
// kind's catalogue version), otherwise stamped with the kind's version.
// `job` may be null for kinds that never synchronise. The close status.
int tmq_ud_WriteStoreHeader(TmqUdFile* file, uint8_t* header, TmqUdKind kind, const TmqSyncJob* job);

// ---- sections of a store file ----
// A section descriptor in a header: int16 count, int16 capacity, uint32
// offset, uint32 size and the MD5 of the meaningful part.
namespace ud_section {
inline constexpr size_t kCount = 0;
inline constexpr size_t kCapacity = 2;
inline constexpr size_t kOffset = 4;
inline constexpr size_t kSize = 8;
inline constexpr size_t kDigest = 12;
inline constexpr size_t kLength = 28;
}  // namespace ud_section
struct TmqUdSection {
  uint16_t count;
  uint16_t capacity;
  uint32_t offset;
  uint32_t size;
  const uint8_t* digest;  // inside the header it was read from
};
TmqUdSection tmq_ud_ReadSection(const uint8_t* header, size_t headerLength, size_t at);
// Writes a descriptor; the digest is that of `covered` bytes at `body`.
void tmq_ud_WriteSection(uint8_t* header, size_t at, uint16_t count, uint16_t capacity, uint32_t offset, uint32_t size,
                         const uint8_t* body, size_t covered);
// Writes `length` bytes at `offset` of an open file: false with 35 (seek) or
// 34 (short write) in *status.
bool tmq_ud_WriteAt(TmqUdFile* file, uint32_t offset, const uint8_t* bytes, size_t length, int* status);
// Writes a list store's record block (`records`, `count` records of
// `recordSize` bytes) at `offset`: all of it when `whole` or `dirty` marks
// every one of the `capacity` records, else the marked run as far as the list
// now reaches (records deleted behind it since it was marked are gone).
// False with the status of tmq_ud_WriteAt.
bool tmq_ud_WriteDirtyRecords(TmqUdFile* file, uint32_t offset, const std::vector<uint8_t>& records, size_t recordSize,
                              int32_t count, int32_t capacity, const TmqUdDirtyRange& dirty, bool whole, int* status);
// Reads `length` bytes at `offset`; false when the file is shorter, whatever
// its header claims, or the read falls short.
bool tmq_ud_ReadAt(TmqUdFile* file, uint32_t offset, std::vector<uint8_t>* out, size_t length);
// The `count` records of `unit` bytes of section `d` when its digest checks
// (empty for a count of 0 or less); *taken is how many of them fit
// `capacity`. Empty with *failed set when they were not all there or did not
// check.
std::vector<uint8_t> tmq_ud_ReadCheckedRecords(TmqUdFile* file, const TmqUdSection& d, int count, size_t unit,
                                               int capacity, int* taken, bool* failed);
// Whether the MD5 of `length` bytes at `offset` of an open file, read in
// chunks, is `stored`; false when the file is shorter.
bool tmq_ud_FileDigestMatches(TmqUdFile* file, uint32_t offset, uint64_t length, const uint8_t* stored);
