// The history track store's records, state, file writing and loading.
#include "userdata/track/his_track_store.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/engine_creation.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

TmqHisTrackState g_state;

uint32_t steady_ms() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
const TmqHisTrackNeighbours kOwnNeighbours{nullptr, nullptr, nullptr, nullptr, nullptr, steady_ms, nullptr, nullptr};
TmqHisTrackNeighbours g_neighbours = kOwnNeighbours;

// The file's form of the finished tracks, the recording and the deletions.
std::vector<uint8_t> encode_tracks(const TmqHisTrack* tracks, int count) {
  std::vector<uint8_t> out(static_cast<size_t>(count) * kHisTrackRecordSize);
  for (int i = 0; i < count; ++i) tmq_ud_track_EncodeRecord(tracks[i], out.data() + i * kHisTrackRecordSize);
  return out;
}

// Whether a record decoded from the file encodes to the same bytes. A record
// that does not (an unterminated name, more than 1,000 points) was taken in
// its sound form, and that form must reach the file before the digests the
// store writes cover it.
bool same_as_file(const TmqHisTrack& t, const uint8_t* stored, size_t recordSize) {
  if (recordSize != kHisTrackRecordSize) return true;  // an older version is rewritten whole
  uint8_t encoded[kHisTrackRecordSize];
  tmq_ud_track_EncodeRecord(t, encoded);
  return std::memcmp(encoded, stored, kHisTrackRecordSize) == 0;
}

enum class Sections { kCurrent, kWiden, kFailed };

// Reads the three blocks of a header that checked. A block whose digest fails
// is not taken; `damaged` tells the caller that the file held something the
// store could not take.
Sections read_sections(TmqUdFile* f, const uint8_t* header, uint32_t versionB, TmqHisTrackState* s, bool* damaged) {
  const size_t recordSize = versionB == 0 ? kHisTrackRecordSizeV0 : kHisTrackRecordSize;
  std::vector<uint8_t> bytes;
  std::vector<int> normalised;  // tracks whose stored form the store cannot keep as it is

  const TmqUdSection rec = tmq_ud_ReadSection(header, kHisTrackHeaderLength, kHisTrackRecordingBlock);
  if (!tmq_ud_ReadAt(f, rec.offset, &bytes, recordSize)) return Sections::kFailed;
  if (tmq_util_Md5Check(bytes.data(), static_cast<int32_t>(recordSize), rec.digest) &&
      tmq_ud_track_DecodeRecord(bytes.data(), bytes.size(), recordSize, s->recording)) {
    s->recordingDirty = !same_as_file(*s->recording, bytes.data(), recordSize);
  } else {
    // An empty, stopped recording; the name stays whatever the record held.
    s->recording->count = 0;
    s->recording->flags &= static_cast<uint16_t>(~kHisTrackVisibleFlags);
    s->recordingDirty = true;
    *damaged = true;
  }

  const TmqUdSection del = tmq_ud_ReadSection(header, kHisTrackHeaderLength, kHisTrackDeletionBlock);
  if (del.count > 0) {
    if (!tmq_ud_ReadAt(f, del.offset, &bytes, size_t{del.count} * 4)) return Sections::kFailed;
    if (tmq_util_Md5Check(bytes.data(), static_cast<int32_t>(bytes.size()), del.digest)) {
      const int taken = del.count < s->capacity ? del.count : s->capacity;
      ByteReader r(bytes.data(), bytes.size());
      for (int i = 0; i < taken; ++i) s->deletions.ids[i] = r.u32();
      s->deletions.count = taken;
      s->deletionsDirty = false;
    } else {
      *damaged = true;
    }
  }

  const TmqUdSection trk = tmq_ud_ReadSection(header, kHisTrackHeaderLength, kHisTrackTrackBlock);
  if (trk.count > 0) {
    if (!tmq_ud_ReadAt(f, trk.offset, &bytes, size_t{trk.count} * recordSize)) return Sections::kFailed;
    if (tmq_util_Md5Check(bytes.data(), static_cast<int32_t>(bytes.size()), trk.digest)) {
      const int taken = trk.count < s->capacity ? trk.count : s->capacity;
      for (int i = 0; i < taken; ++i) {
        const uint8_t* record = bytes.data() + i * recordSize;
        tmq_ud_track_DecodeRecord(record, recordSize, recordSize, &s->tracks[i]);
        if (!same_as_file(s->tracks[i], record, recordSize)) normalised.push_back(i);
      }
      s->count = static_cast<int16_t>(taken);
    } else {
      *damaged = true;
    }
  }
  if (recordSize == kHisTrackRecordSize) {
    // Blocks placed for another capacity (or a longer list than this one
    // holds) are not where a partial write would put them: the next write
    // puts in everything.
    const bool sameLayout = rec.offset == kHisTrackRecordingOffset && del.offset == kHisTrackDeletionOffset &&
                            trk.offset == tmq_ud_track_TrackBlockOffset(s->capacity) && trk.count <= s->capacity &&
                            del.count <= s->capacity;
    tmq_ud_track_MarkDirty(s, sameLayout ? -1 : -3, 0);
    for (int i : normalised) tmq_ud_track_MarkDirty(s, i, 1);
    return Sections::kCurrent;
  }
  TmqUdSyncWords w{};
  w.word[kUdWordNextChange] = s->count > 0 ? 1 : 0;
  tmq_ud_SetSyncWords(&s->sync.job, w);
  tmq_ud_track_MarkDirty(s, -3, 0);
  return Sections::kWiden;
}

// Every field but the sync job (whose record is not copyable) as set up anew.
void clear_fields(TmqHisTrackState* s) {
  s->count = s->capacity = 0;
  s->selected = -1;
  s->recordingDirty = s->deletionsDirty = s->headerPending = false;
  s->dirty = TmqUdDirtyRange{};
  s->minPointDistance = 50;
  s->deletions = TmqUdDeletedIds{};
  s->lastDeviationWarning = 0;
  s->tracks = s->recording = s->scratch = nullptr;
  s->trackFull = nullptr;
  s->importFile = nullptr;
  s->importCount = s->importRecordSize = 0;
  s->importOffset = 0;
}

}  // namespace

TmqHisTrackNeighbours* tmq_ud_track_Neighbours() { return &g_neighbours; }
void tmq_ud_track_ResetNeighbours() { g_neighbours = kOwnNeighbours; }

TmqHisTrackState* tmq_ud_track_GetState() { return &g_state; }

uint32_t tmq_ud_track_SetupList(TmqHisTrackState* s, void* block, const TmqCreateParams* params) {
  // Two spare records: the track being recorded and a scratch record.
  return tmq_ud_SetupListStore(s, block, params != nullptr ? params->hisTrackCapacity : 0, 2, &TmqHisTrackState::tracks,
                               clear_fields, tmq_ud_track_SyncOps(), kUdSyncHisTrack, [](TmqHisTrackState* t) {
                                 t->recording = t->tracks + t->capacity;
                                 t->scratch = t->tracks + t->capacity + 1;
                                 t->minPointDistance = 50;
                               });
}

void tmq_ud_track_Release(TmqHisTrackState* s) {
  if (s == nullptr) return;
  if (s->importFile != nullptr) tmq_ud_Close(s->importFile);
  tmq_ud_ReleaseStoreSync(&s->sync);
  clear_fields(s);
}

void tmq_ud_track_MarkDirty(TmqHisTrackState* s, int index, int k) {
  if (s == nullptr) return;
  if (index == -3) {
    s->dirty = TmqUdDirtyRange{s->capacity, 0};
    s->recordingDirty = s->deletionsDirty = true;
    return;
  }
  tmq_ud_MarkStoreChange(&s->dirty, &s->headerPending, index, k, s->capacity);
}

namespace {

// Writes a track file's blocks into an open file, the header last: the
// recording, the deletions and `count` finished tracks in a block laid out
// for `capacity`. `whole` writes every block; otherwise only what `pending`
// names. The close status, or 34/35 (the file then abandoned).
struct PendingBlocks {
  bool recording, deletions;
  TmqUdDirtyRange tracks;
};
int write_track_file(TmqUdFile* f, const TmqHisTrack* recordingTrack, const TmqUdDeletedIds& deletions,
                     const TmqHisTrack* finished, int count, int cap, const TmqSyncJob* job, bool whole,
                     const PendingBlocks& pending, uint8_t* headerOut) {
  uint8_t header[kHisTrackHeaderLength] = {};
  const std::vector<uint8_t> recording = encode_tracks(recordingTrack, 1);
  const std::vector<uint8_t> ids = tmq_ud_EncodeIds(deletions.ids, deletions.count);
  const std::vector<uint8_t> tracks = encode_tracks(finished, count);
  tmq_ud_WriteSection(header, kHisTrackRecordingBlock, 0, 0, kHisTrackRecordingOffset,
                      static_cast<uint32_t>(kHisTrackRecordSize), recording.data(),
                      static_cast<uint32_t>(recording.size()));
  tmq_ud_WriteSection(header, kHisTrackDeletionBlock, static_cast<uint16_t>(deletions.count),
                      static_cast<uint16_t>(cap), kHisTrackDeletionOffset, 4u * cap, ids.data(),
                      static_cast<uint32_t>(ids.size()));
  const uint32_t trackOffset = tmq_ud_track_TrackBlockOffset(cap);
  tmq_ud_WriteSection(header, kHisTrackTrackBlock, static_cast<uint16_t>(count), static_cast<uint16_t>(cap),
                      trackOffset, static_cast<uint32_t>(cap * kHisTrackRecordSize), tracks.data(),
                      static_cast<uint32_t>(tracks.size()));

  int status = kUdOk;
  bool ok = true;
  if (whole || pending.recording)
    ok = tmq_ud_WriteAt(f, kHisTrackRecordingOffset, recording.data(), recording.size(), &status);
  if (ok && (whole || pending.deletions))
    ok = tmq_ud_WriteAt(f, kHisTrackDeletionOffset, ids.data(), ids.size(), &status);
  if (ok)
    ok = tmq_ud_WriteDirtyRecords(f, trackOffset, tracks, kHisTrackRecordSize, count, cap, pending.tracks, whole,
                                  &status);
  if (!ok) {
    tmq_ud_Abandon(f);  // the old file stays as it was
    return status;
  }
  status = tmq_ud_WriteStoreHeader(f, header, kUdKindHisTrack, job);
  if (status == kUdOk && headerOut != nullptr)
    std::memcpy(headerOut, header + kUdHeaderCreated, kHisTrackRecordingBlock - kUdHeaderCreated);
  return status;
}

}  // namespace

int tmq_ud_track_WriteFile(TmqHisTrackState* s, uint8_t* headerOut) {
  if (s == nullptr || s->tracks == nullptr) return kUdNotReady;
  if (s->dirty.first == kUdDirtyNone && !s->headerPending && !s->recordingDirty && !s->deletionsDirty) return kUdOk;
  uint8_t scratch[kUdFileHeaderSize];
  TmqUdFile* f = tmq_ud_OpenOrCreate(kHisTrackFileName, scratch);
  if (f == nullptr) return kUdOpenFailed;
  // A file made by this open holds nothing yet: everything goes in.
  const int status =
      write_track_file(f, s->recording, s->deletions, s->tracks, s->count, s->capacity, &s->sync.job,
                       tmq_ud_WasCreated(f), PendingBlocks{s->recordingDirty, s->deletionsDirty, s->dirty}, headerOut);
  if (status != kUdOk) return status;  // what is pending stays pending
  s->recordingDirty = s->deletionsDirty = false;
  tmq_ud_track_MarkDirty(s, -1, 0);
  return kUdOk;
}

int tmq_ud_track_WriteFileAt(const char* path, const TmqHisTrack* finished, int count, int capacity) {
  TmqHisTrackState* s = &g_state;
  if (s->tracks == nullptr) return kUdNotReady;
  TmqUdFile* f = tmq_ud_OpenPath(path, "wb+");
  if (f == nullptr) return kUdOpenFailed;
  return write_track_file(f, s->recording, s->deletions, finished, count, capacity, &s->sync.job, true, PendingBlocks{},
                          nullptr);
}

TmqHisTrackLoad tmq_ud_track_Load() {
  TmqHisTrackState* s = &g_state;
  s->count = 0;
  s->selected = -1;
  tmq_ud_track_MarkDirty(s, -3, 0);
  if (s->tracks == nullptr) return kHisTrackNoStore;

  uint8_t header[kHisTrackHeaderLength];
  uint32_t versionB = 0;
  TmqUdFile* f = nullptr;
  const TmqUdHeaderState h =
      tmq_ud_OpenStoreFile(kHisTrackFileName, kUdKindHisTrack, header, &versionB, &f, /*keepAside=*/false);
  if (h == kUdHeaderMissing) {
    tmq_ud_track_WriteFile(s, nullptr);
    return kHisTrackCreated;
  }
  if (h == kUdHeaderInvalid) {
    // Not a current header: an older form is converted; a header of the
    // current magic that fails its check, or anything else, gives the empty
    // store. Either way the file as found is kept aside first.
    const TmqHisTrackLoad result = tmq_ud_TakeOverOlderForm(kHisTrackFileName, &s->sync.job, tmq_ud_track_LoadOldForm)
                                       ? kHisTrackConverted
                                       : kHisTrackRefused;
    tmq_ud_track_MarkDirty(s, -3, 0);
    tmq_ud_track_WriteFile(s, nullptr);
    return result;
  }
  bool damaged = false;
  const Sections read = read_sections(f, header, versionB, s, &damaged);
  tmq_ud_Close(f);
  if (read == Sections::kCurrent && !damaged) {
    uint32_t words[4];
    tmq_ud_HeaderSyncWords(header, words);
    tmq_ud_SetSyncWords(&s->sync.job, TmqUdSyncWords{{words[0], words[1], words[2], words[3]}});
    return kHisTrackLoaded;
  }
  if (read == Sections::kWiden && !damaged) {
    tmq_ud_track_WriteFile(s, nullptr);
    return kHisTrackRewritten;
  }
  // Short or partly damaged: keep the file as it was found, then write back
  // what did check, whole, in a new file.
  if (read == Sections::kCurrent) {
    uint32_t words[4];
    tmq_ud_HeaderSyncWords(header, words);
    tmq_ud_SetSyncWords(&s->sync.job, TmqUdSyncWords{{words[0], words[1], words[2], words[3]}});
  }
  tmq_ud_SetAsideInUserFolder(kHisTrackFileName);
  tmq_ud_track_MarkDirty(s, -3, 0);
  tmq_ud_track_WriteFile(s, nullptr);
  return kHisTrackDamaged;
}
