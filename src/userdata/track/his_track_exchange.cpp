// The history track store's exchange: track files of other origins opened
// for import and read track by track, copies written at a path, the compact
// image of all finished tracks, and the cloud-sync hooks (export of local
// changes, merge of what the service sends or of a track file of any origin).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/digest.h"
#include "userdata/store/exchange_image.h"
#include "userdata/store/list_exchange.h"
#include "userdata/track/his_track_store.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

constexpr const char* kKindName = "ZCloud HistoryTrack";
// The compact image's deletion section is neither checked nor read.
constexpr TmqUdExchangeLayout kLayout{kKindName,
                                      kHisTrackHeaderLength,
                                      kHisTrackDeletionBlock,
                                      kHisTrackTrackBlock,
                                      kHisTrackRecordSize,
                                      kHisTrackRecordSizeV0,
                                      /*compactListsDeletions=*/false};
// An identifier is made over the name, flags, count and points.
constexpr TmqUdSyncFields<TmqHisTrack, uint16_t> kFields{
    &TmqHisTrack::cloudId,      &TmqHisTrack::stamp,       &TmqHisTrack::flags, kHisTrackChanged,
    &TmqHisTrack::changeNumber, tmq_ud_track_EncodeRecord, kHisTrackRecordSize, kHisTrackCloudId};

// The older "Quelvard Navi HistoryTrack" import form.
constexpr const char* kNaviFormName = "Quelvard Navi HistoryTrack";
constexpr size_t kNaviFormHead = 68;
constexpr size_t kNaviFormMagic = 44;  // uint32
constexpr uint32_t kNaviFormMagicValue = 0xBF4EE53u;
constexpr size_t kNaviFormPlaces = 52;  // int16, the most tracks taken
constexpr size_t kNaviFormCount = 56;   // uint32
constexpr size_t kNaviFormOffset = 60;  // uint32

TmqHisTrackState* S() { return tmq_ud_track_GetState(); }
bool set_up() { return S()->tracks != nullptr; }

std::vector<uint8_t> encode_all(const TmqHisTrackState* s) {
  std::vector<uint8_t> out(static_cast<size_t>(s->count) * kHisTrackRecordSize);
  for (int i = 0; i < s->count; ++i) tmq_ud_track_EncodeRecord(s->tracks[i], out.data() + i * kHisTrackRecordSize);
  return out;
}

void close_import(TmqHisTrackState* s) {
  if (s->importFile != nullptr) tmq_ud_Close(s->importFile);
  s->importFile = nullptr;
  s->importCount = s->importRecordSize = 0;
  s->importOffset = 0;
}

// Takes a current-form import file: 0, 202 (no current header), 40 (its
// tracks fail their digest: the file stays open with count 0).
int take_current(TmqHisTrackState* s, TmqUdFile* f, const uint8_t* header) {
  const TmqUdSection t = tmq_ud_ReadSection(header, kHisTrackHeaderLength, kHisTrackTrackBlock);
  s->importFile = f;
  if (!tmq_ud_FileDigestMatches(f, t.offset, uint64_t{t.count} * kHisTrackRecordSize, t.digest)) return kUdNotOfKind;
  s->importCount = static_cast<int16_t>(t.count);
  s->importRecordSize = static_cast<int16_t>(kHisTrackRecordSize);
  s->importOffset = t.offset;
  return kUdOk;
}

bool current_header(const uint8_t* header) {
  return tmq_ud_CheckHeader(header, kKindName, kHisTrackHeaderLength, kUdExchangeVersionA, kUdExchangeStamped) ||
         tmq_ud_CheckHeader(header, kKindName, kHisTrackHeaderLength, kUdExchangeVersionA, kUdExchangeSync);
}

bool read_header(TmqUdFile* f, uint8_t* header) {
  std::memset(header, 0, kHisTrackHeaderLength);
  if (tmq_ud_Seek(f, 0, SEEK_SET) != 0) return false;
  tmq_ud_Read(header, 1, kHisTrackHeaderLength, f);
  return true;
}

// The tracks an image holds.
std::vector<TmqHisTrack> tracks_of(const TmqUdExchangeImage& in) {
  std::vector<TmqHisTrack> tracks(static_cast<size_t>(in.recordCount));
  for (int i = 0; i < in.recordCount; ++i)
    tmq_ud_track_DecodeRecord(in.record(i), in.unit, in.unit, &tracks[static_cast<size_t>(i)]);
  return tracks;
}

// Removes track i as a delete would, without listing it.
void drop_unlisted(TmqHisTrackState* s, int i) {
  if (s->selected == i) s->selected = -1;
  if (i == s->count - 1) {
    tmq_ud_track_MarkDirty(s, -2, 0);
  } else {
    std::memmove(&s->tracks[i], &s->tracks[i + 1], (s->count - 1 - i) * sizeof(TmqHisTrack));
    tmq_ud_track_MarkDirty(s, s->capacity, 0);
  }
  --s->count;
}

int find_by_id(const TmqHisTrackState* s, uint32_t id, int among) {
  return tmq_ud_FindById(kFields, s->tracks, among, id);
}

template <typename Holds>
void drop_unheld(TmqHisTrackState* s, Holds holds) {
  tmq_ud_DropUnheld(kFields, s->tracks, s->count, holds, [s](int i) { drop_unlisted(s, i); });
}

void mark(TmqHisTrackState* s, int i) { tmq_ud_track_MarkDirty(s, i, 1); }

TmqUdListParts<TmqHisTrack> parts(TmqHisTrackState* s) {
  return {s->tracks, s->count, s->capacity, &s->deletions, &s->deletionsDirty, &s->sync.job};
}

}  // namespace

int tmq_ud_track_CheckFile(const char* path) {
  TmqHisTrackState* s = S();
  close_import(s);
  if (path == nullptr) return kUdOk;
  TmqUdFile* f = tmq_ud_OpenPath(path, "rb");
  if (f == nullptr) return kUdOpenFailed;
  uint8_t header[kHisTrackHeaderLength];
  read_header(f, header);
  if (current_header(header)) return take_current(s, f, header);
  if (rd_u32(header + kUdHeaderMagic) == kUdMagic) {
    tmq_ud_Close(f);
    return kUdNotOfKind;
  }
  // The older form, converted and written back at its path.
  uint8_t head[kNaviFormHead] = {};
  if (tmq_ud_Seek(f, 0, SEEK_SET) != 0 || tmq_ud_Read(head, 1, sizeof head, f) != sizeof head) {
    tmq_ud_Close(f);
    return kUdReadFailed;
  }
  const ByteSpan h(head, sizeof head);
  if (h.u32(kNaviFormMagic) != kNaviFormMagicValue ||
      std::memcmp(head, kNaviFormName, std::strlen(kNaviFormName) + 1) != 0) {
    tmq_ud_Close(f);
    return kUdNotOfKind;
  }
  const uint32_t number = h.u32(kNaviFormCount);
  const int places = std::max<int>(0, h.i16(kNaviFormPlaces));
  const int32_t fileLength = tmq_ud_Length(f);
  if (fileLength < 0 || uint64_t{number} * kHisTrackOldRecordSize > static_cast<uint64_t>(fileLength)) {
    tmq_ud_Close(f);
    return kUdReadFailed;  // a count the file cannot hold is never allocated
  }
  std::vector<uint8_t> old;
  if (!tmq_ud_ReadAt(f, h.u32(kNaviFormOffset), &old, size_t{number} * kHisTrackOldRecordSize)) {
    tmq_ud_Close(f);
    return kUdReadFailed;
  }
  tmq_ud_Close(f);
  const int n = static_cast<int>(std::min<uint32_t>(number, static_cast<uint32_t>(places)));
  std::vector<TmqHisTrack> converted(static_cast<size_t>(n));
  tmq_ud_track_ConvertOldTracks(ByteSpan(old.data(), old.size()), static_cast<uint32_t>(n), converted.data(), n);
  const int status = tmq_ud_track_WriteFileAt(path, converted.data(), n, std::max<int>(n, s->capacity));
  if (status != kUdOk) return status;
  f = tmq_ud_OpenPath(path, "rb");
  if (f == nullptr) return kUdOpenFailed;
  read_header(f, header);
  if (!current_header(header)) {
    tmq_ud_Close(f);
    return kUdReadFailed;
  }
  return take_current(s, f, header);
}

int tmq_ud_track_GetImportCount() { return S()->importCount; }

int tmq_ud_track_ReadImportName(int16_t index, char16_t* buffer, int units) {
  TmqHisTrackState* s = S();
  if (index < 0 || index >= s->importCount || buffer == nullptr || units < 2 || units > kHisTrackNameUnits)
    return kUdBadArgument;
  const uint32_t at = s->importOffset + static_cast<uint32_t>(index) * kHisTrackRecordSize + kHisTrackName;
  if (tmq_ud_Seek(s->importFile, static_cast<int32_t>(at), SEEK_SET) != 0) return kUdSeekFailed;
  uint8_t bytes[2 * kHisTrackNameUnits];
  const size_t want = 2 * static_cast<size_t>(units - 1);
  if (tmq_ud_Read(bytes, 1, want, s->importFile) != want) return kUdReadFailed;
  for (int i = 0; i < units - 1; ++i) buffer[i] = static_cast<char16_t>(rd_u16(bytes + 2 * i));
  buffer[units - 1] = 0;
  return kUdOk;
}

int tmq_ud_track_ImportTrack(int16_t index) {
  TmqHisTrackState* s = S();
  if (index < 0 || index >= s->importCount) return kUdBadArgument;
  if (!set_up() || s->count >= s->capacity) return kUdFull;
  const uint32_t at = s->importOffset + static_cast<uint32_t>(index) * kHisTrackRecordSize;
  if (tmq_ud_Seek(s->importFile, static_cast<int32_t>(at), SEEK_SET) != 0) return kUdSeekFailed;
  std::vector<uint8_t> bytes(kHisTrackRecordSize);
  if (tmq_ud_Read(bytes.data(), 1, bytes.size(), s->importFile) != bytes.size()) return kUdReadFailed;
  TmqHisTrack& t = s->tracks[s->count];
  tmq_ud_track_DecodeRecord(bytes.data(), bytes.size(), kHisTrackRecordSize, &t);
  tmq_ud_ResetStoreSync(&s->sync);
  t.cloudId = 0;
  t.flags |= kHisTrackChanged;
  tmq_ud_TimeText(t.stamp);
  t.changeNumber = tmq_ud_NextChangeNumber(&s->sync.job);
  tmq_ud_track_MarkDirty(s, s->count, 1);
  ++s->count;
  return kUdOk;
}

int tmq_ud_track_SaveAs(const char* path) {
  const TmqHisTrackState* s = S();
  if (!set_up()) return kUdNotReady;
  return tmq_ud_track_WriteFileAt(path, s->tracks, s->count, s->capacity);
}

int tmq_ud_track_GetFileSize() {
  return static_cast<int>(kHisTrackHeaderLength + kHisTrackRecordSize * static_cast<size_t>(S()->count));
}

int tmq_ud_track_LoadFromBuffer(const uint8_t* image, uint32_t size) {
  TmqHisTrackState* s = S();
  TmqUdExchangeImage in;
  if (const int r = tmq_ud_ReadCompactImage(image, size, kLayout, set_up(), &in); r != kUdOk) return r;
  const std::vector<TmqHisTrack> tracks = tracks_of(in);
  // The image is the authority: tracks it no longer carries go.
  drop_unheld(s, [&](uint32_t id) {
    return std::any_of(tracks.begin(), tracks.end(), [&](const TmqHisTrack& t) { return t.cloudId == id; });
  });
  const int before = s->count;
  for (TmqHisTrack t : tracks) {
    int at = find_by_id(s, t.cloudId, before);
    if (at < 0) {
      if ((t.cloudId != 0 && tmq_ud_HasDeletedId(&s->deletions, t.cloudId)) || s->count >= s->capacity) continue;
      at = s->count++;
    } else if (!tmq_ud_StampOlder(s->tracks[at].stamp, t.stamp)) {
      continue;
    }
    t.flags &= static_cast<uint16_t>(~kHisTrackChanged);
    s->tracks[at] = t;
    tmq_ud_track_MarkDirty(s, at, 1);
  }
  return kUdOk;
}

int tmq_ud_track_ExportToBuffer(uint8_t* buffer, int32_t* size, uint32_t* crc) {
  TmqHisTrackState* s = S();
  if (!set_up()) return kUdNotReady;
  const bool fill = buffer != nullptr && size != nullptr && *size >= tmq_ud_track_GetFileSize();
  if (!fill && crc == nullptr) return kUdBadArgument;
  if (fill) {
    tmq_ud_GiveIds(kFields, s->tracks, s->count, tmq_ud_MakeStampedId, [s](int i) { mark(s, i); });
    for (int i = 0; i < s->count; ++i) {
      if (!(s->tracks[i].flags & kHisTrackChanged)) continue;
      s->tracks[i].flags &= static_cast<uint16_t>(~kHisTrackChanged);
      tmq_ud_track_MarkDirty(s, i, 1);
    }
  }
  uint8_t header[kHisTrackHeaderLength] = {};
  tmq_ud_StampedStoreHeader(kHisTrackFileName, kUdKindHisTrack, header, sizeof header);
  const std::vector<uint8_t> tracks = encode_all(s);
  const bool matches = tmq_ud_SectionHolds(header, kHisTrackTrackBlock, tracks);
  std::memset(header + kHisTrackRecordingBlock, 0, kHisTrackTrackBlock - kHisTrackRecordingBlock);
  tmq_ud_WriteSection(header, kHisTrackTrackBlock, static_cast<uint16_t>(s->count), static_cast<uint16_t>(s->capacity),
                      kHisTrackHeaderLength, static_cast<uint32_t>(tracks.size()), tracks.data(), tracks.size());
  const bool listed = fill && tmq_ud_EmptyDeletions(&s->deletions, &s->deletionsDirty);
  const bool pending = s->dirty.first != kUdDirtyNone || s->headerPending || s->recordingDirty || s->deletionsDirty;
  const int result = tmq_ud_StampCompactImage(header, fill, !matches || listed, kHisTrackFileName, kUdBackupHisTrack,
                                              pending, kHisTrackRecordingBlock - kUdHeaderCreated,
                                              [s](uint8_t* written) { return tmq_ud_track_WriteFile(s, written); });
  tmq_ud_BuildHeader(header, kKindName, kHisTrackHeaderLength, kUdExchangeVersionA, kUdExchangeStamped);
  tmq_ud_EmitCompactImage(header, sizeof header, tracks, fill ? buffer : nullptr, size, crc);
  return result;
}

int tmq_ud_track_GetSyncStamp(uint32_t* out) { return tmq_ud_ReportSyncStamp(&S()->sync, set_up(), out); }

uint32_t tmq_ud_track_GetExportSize(int flag) {
  const TmqHisTrackState* s = S();
  return tmq_ud_ExchangeImageRoom(kLayout, flag, s->capacity, s->count);
}

int tmq_ud_track_ExportPart(uint32_t since, const char* selector, uint8_t* image, uint32_t* size) {
  TmqHisTrackState* s = S();
  if (!set_up()) return kUdNotSetUp;
  if (int answer = 0;
      !tmq_ud_ChangeExportArgs(&s->sync.job, since, selector, image, size, tmq_ud_track_GetExportSize(0), &answer))
    return answer;
  return tmq_ud_ExportChanges(
      kLayout, kFields, parts(s), since, selector, image, size, [s] { return tmq_ud_track_WriteFile(s, nullptr); },
      [s](int i) { mark(s, i); },
      [](uint8_t* out) {
        tmq_ud_WriteSection(out, kHisTrackRecordingBlock, 0, 0, kHisTrackHeaderLength, 0, nullptr, 0);
      });
}

int tmq_ud_track_SetSyncState(int flag) {
  if (!set_up()) return kUdNotSetUp;
  return tmq_ud_EndChangeUpload(&S()->sync.job, flag, tmq_ud_track_Clear, [] {
    tmq_ud_track_MarkDirty(S(), -2, 0);
    return tmq_ud_track_WriteFile(S(), nullptr);
  });
}

int tmq_ud_track_ImportMerge(const void* data, int32_t size) {
  TmqHisTrackState* s = S();
  if (!set_up()) return kUdNotSetUp;
  if (size == 0) return tmq_ud_TakeServerStamp(&s->sync.job, data);
  const bool fromFile = size == -1;
  std::vector<uint8_t> bytes;
  TmqUdExchangeImage in;
  if (const int r = tmq_ud_ReadMergeImage(data, size, kLayout, &bytes, &in); r != kUdOk) return r;
  const std::vector<TmqHisTrack> tracks = tracks_of(in);

  if (fromFile) {
    for (TmqHisTrack t : tracks) {
      int at = tmq_ud_track_FindByName(t.name);
      if (at >= 0) {
        if (!tmq_ud_StampOlder(s->tracks[at].stamp, t.stamp)) continue;
        t.cloudId = s->tracks[at].cloudId;
      } else {
        if (s->count >= s->capacity) continue;
        t.cloudId = 0;
        at = s->count++;
      }
      t.flags |= kHisTrackChanged;
      t.changeNumber = tmq_ud_NextChangeNumber(&s->sync.job);
      s->tracks[at] = t;
      tmq_ud_track_MarkDirty(s, at, 1);
    }
    tmq_ud_track_MarkDirty(s, -3, 0);
    return tmq_ud_track_WriteFile(s, nullptr);
  }

  // Room first: nothing changes when the merge would not fit.
  const int incoming = static_cast<int>(tracks.size());
  if (s->capacity < s->count + incoming) {
    int room = s->capacity - s->count;
    for (int i = 0; i < s->count; ++i)
      if (s->tracks[i].cloudId != 0 && !in.lists(s->tracks[i].cloudId)) ++room;
    for (const TmqHisTrack& t : tracks)
      if (find_by_id(s, t.cloudId, s->count) < 0 && tmq_ud_track_FindByName(t.name) < 0 &&
          !(t.cloudId != 0 && tmq_ud_HasDeletedId(&s->deletions, t.cloudId)))
        --room;
    if (room < 0) return kUdFull;
  }
  drop_unheld(s, [&](uint32_t id) { return in.lists(id); });
  const int before = s->count;
  for (const TmqHisTrack& t : tracks) {
    int at = find_by_id(s, t.cloudId, before);
    if (at < 0) at = tmq_ud_track_FindByName(t.name);
    if (at >= 0) {
      if (!tmq_ud_StampOlder(s->tracks[at].stamp, t.stamp)) continue;
    } else if ((t.cloudId != 0 && tmq_ud_HasDeletedId(&s->deletions, t.cloudId)) || s->count >= s->capacity) {
      continue;
    } else {
      at = s->count++;
    }
    s->tracks[at] = t;
    tmq_ud_track_MarkDirty(s, at, 1);
  }
  const uint32_t g = tmq_ud_MergeImageWords(&s->sync.job, in.header);
  for (int i = 0; i < s->count; ++i)
    if (s->tracks[i].flags & kHisTrackChanged) tmq_ud_MergeFlaggedRecord(&s->sync.job, g, &s->tracks[i].changeNumber);
  tmq_ud_track_MarkDirty(s, -3, 0);
  return tmq_ud_track_WriteFile(s, nullptr);
}

const TmqUdStoreOps* tmq_ud_track_SyncOps() {
  return &TmqUdStoreHooks<tmq_ud_track_GetExportSize, tmq_ud_track_ExportPart, tmq_ud_track_SetSyncState,
                          tmq_ud_track_ImportMerge>::ops;
}
