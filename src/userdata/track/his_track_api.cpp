// The history track store's local operations and its table (registry id 8).
#include <cstring>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/failing_slot.h"
#include "userdata/track/his_track_store.h"
#include "userdata/ud_status.h"

namespace {

TmqHisTrackState* S() { return tmq_ud_track_GetState(); }

// The user-data state of the core: without it nothing can be stored.
bool have_user_data() {
  TmqCore* core = tmq_hc_GetCore();
  return core != nullptr && core->state != nullptr;
}

void redraw() {
  if (auto f = tmq_ud_track_Neighbours()->requestRedraw) f();
}
void cancel_sync(TmqHisTrackState* s) { tmq_ud_ResetStoreSync(&s->sync); }

bool empty_name(const char16_t* name) { return name == nullptr || name[0] == 0; }
bool same_name(const char16_t* a, const char16_t* b) {
  for (int i = 0; i < kHisTrackNameUnits; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}
void copy_name(char16_t* to, const char16_t* from) {
  if (to == from) return;
  int i = 0;
  for (; i < kHisTrackNameUnits - 1 && from[i] != 0; ++i) to[i] = from[i];
  for (; i < kHisTrackNameUnits; ++i) to[i] = 0;
}
void stamp(TmqHisTrackState* s, TmqHisTrack* t) {
  tmq_ud_TimeText(t->stamp);
  t->changeNumber = tmq_ud_NextChangeNumber(&s->sync.job);
  t->flags |= kHisTrackChanged;
}
// A finished track's identifier goes to the deletion list while it has room;
// a track never exported (0) is not listed.
void list_deleted(TmqHisTrackState* s, const TmqHisTrack& t) {
  if (t.cloudId != 0 && tmq_ud_AddDeletedId(&s->deletions, t.cloudId)) s->deletionsDirty = true;
}
// The place for one more finished track: the end of the list, or the last
// place after the oldest track was dropped.
TmqHisTrack* take_place(TmqHisTrackState* s) {
  if (s->count < s->capacity) {
    tmq_ud_track_MarkDirty(s, s->count, 1);
    return &s->tracks[s->count++];
  }
  list_deleted(s, s->tracks[0]);
  if (s->capacity > 1) std::memmove(&s->tracks[0], &s->tracks[1], (s->capacity - 1) * sizeof(TmqHisTrack));
  tmq_ud_track_MarkDirty(s, s->capacity, 0);
  return &s->tracks[s->capacity - 1];
}

int read_info(TmqHisTrackState* s, int16_t index, TmqHisTrackInfo* info) {
  if (info == nullptr) return kUdBadArgument;
  const TmqHisTrack* t = nullptr;
  if (s->tracks != nullptr) {
    if (index >= 0 && index < s->count)
      t = &s->tracks[index];
    else if (index == -1)
      t = s->recording;
    else if (index == -2 && s->selected >= 0 && s->selected < s->count)
      t = &s->tracks[s->selected];
  }
  if (t == nullptr) {
    info->flagsAndCount &= 0xFFFFu;
    return kUdBadArgument;
  }
  std::memcpy(info->name, t->name, sizeof info->name);
  const uint32_t flags =
      (info->flagsAndCount & ~uint32_t{kHisTrackVisibleFlags} & 0xFFFFu) | (t->flags & kHisTrackVisibleFlags);
  info->flagsAndCount = flags | (uint32_t{t->count} << 16);
  info->points = t->points;
  info->cloudId = t->cloudId;
  return kUdOk;
}

void reset_state(TmqHisTrackState* s) {
  cancel_sync(s);
  s->selected = -1;
  s->count = 0;
  s->deletions.count = 0;
  s->lastDeviationWarning = 0;
  tmq_ud_track_MarkDirty(s, -3, 0);
  tmq_ud_SetSyncWords(&s->sync.job, TmqUdSyncWords{});
  s->sync.job.jobState = s->sync.job.resultState = -1;
}

uint32_t export_size() { return tmq_ud_track_GetExportSize(0); }

void set_options(int value) {
  const TmqHisTrackNeighbours* n = tmq_ud_track_Neighbours();
  if (n->resetFollowing) n->resetFollowing();
  if (n->setNoticeOptions) n->setNoticeOptions(value);
}

}  // namespace

void tmq_ud_track_SetTrackFullCallback(TmqHisTrackFullFn callback) {
  if (callback != nullptr) S()->trackFull = callback;
}

int tmq_ud_track_StartRecording() {
  TmqHisTrackState* s = S();
  if (s->recording == nullptr) return kUdNotReady;
  s->recording->flags |= kHisTrackVisibleFlags;
  s->recording->count = 0;
  s->recordingDirty = true;
  tmq_ud_track_WriteFile(s, nullptr);
  redraw();
  return kUdOk;
}

int tmq_ud_track_FinishTrack(const char16_t* name) {
  TmqHisTrackState* s = S();
  if (!have_user_data() || s->recording == nullptr) return kUdNotReady;
  TmqHisTrack* r = s->recording;
  if (!(r->flags & kHisTrackRecording) || r->count == 0) {
    r->flags &= static_cast<uint16_t>(~kHisTrackVisibleFlags);
    s->recordingDirty = true;
    tmq_ud_track_WriteFile(s, nullptr);
    redraw();
    return 41;
  }
  if (empty_name(name)) return kUdBadArgument;
  cancel_sync(s);
  copy_name(r->name, name);
  r->flags &= static_cast<uint16_t>(~kHisTrackVisibleFlags);
  redraw();
  stamp(s, r);
  r->cloudId = 0;
  *take_place(s) = *r;
  r->count = 0;
  r->cloudId = 0;
  s->recordingDirty = true;
  return tmq_ud_track_WriteFile(s, nullptr);
}

int tmq_ud_track_Delete(int16_t index) {
  TmqHisTrackState* s = S();
  if (s->tracks == nullptr || s->count == 0) return -1;
  if (index == -1) {
    for (int i = 0; i < s->count; ++i) list_deleted(s, s->tracks[i]);
    s->count = 0;
    tmq_ud_track_MarkDirty(s, s->capacity, 0);
    tmq_ud_NextChangeNumber(&s->sync.job);
    return 0;
  }
  if (index < 0 || index >= s->count) return -1;
  list_deleted(s, s->tracks[index]);
  if (s->count == 1) {
    tmq_ud_track_MarkDirty(s, s->capacity, 0);
  } else if (index == s->count - 1) {
    tmq_ud_track_MarkDirty(s, -2, 0);
  } else {
    std::memmove(&s->tracks[index], &s->tracks[index + 1], (s->count - 1 - index) * sizeof(TmqHisTrack));
    tmq_ud_track_MarkDirty(s, index, s->count - 1 - index);
  }
  --s->count;
  tmq_ud_NextChangeNumber(&s->sync.job);
  return s->count;
}

int tmq_ud_track_GetCount() { return S()->count; }
int tmq_ud_track_GetCountNoLock() { return S()->count; }

int tmq_ud_track_FindByName(const char16_t* name) {
  TmqHisTrackState* s = S();
  if (empty_name(name) || s->tracks == nullptr) return -1;
  for (int i = 0; i < s->count; ++i)
    if (same_name(s->tracks[i].name, name)) return i;
  return -1;
}

int tmq_ud_track_FindById(uint32_t id) {
  TmqHisTrackState* s = S();
  if (id == 0) return -2;
  if (s->tracks == nullptr) return -1;
  for (int i = 0; i < s->count; ++i)
    if (s->tracks[i].cloudId == id) return i;
  return -1;
}

int tmq_ud_track_GetInfo(int16_t index, TmqHisTrackInfo* info) { return read_info(S(), index, info); }
int tmq_ud_track_GetInfoNoLock(int16_t index, TmqHisTrackInfo* info) { return read_info(S(), index, info); }

int tmq_ud_track_SetInfo(int16_t index, const TmqHisTrackInfo* info) {
  TmqHisTrackState* s = S();
  if (info == nullptr || s->tracks == nullptr) return kUdBadArgument;
  TmqHisTrack* t;
  const uint16_t flags = tmq_ud_track_InfoFlags(*info) & kHisTrackVisibleFlags;
  if (index >= 0 && index < s->count) {
    t = &s->tracks[index];
    tmq_ud_track_MarkDirty(s, index, 1);
  } else if (index == -1) {
    t = s->recording;
    s->recordingDirty = true;
    if (!(flags & kHisTrackRecording)) t->count = 0;
  } else {
    return kUdBadArgument;
  }
  if (same_name(t->name, info->name) && (t->flags & kHisTrackVisibleFlags) == flags) return kUdOk;
  cancel_sync(s);
  copy_name(t->name, info->name);
  t->flags = static_cast<uint16_t>((t->flags & ~kHisTrackVisibleFlags) | flags);
  stamp(s, t);
  redraw();
  return kUdOk;
}

int tmq_ud_track_Save() {
  if (!have_user_data()) return kUdNotReady;
  TmqHisTrackState* s = S();
  cancel_sync(s);
  TmqUdLockGuard lock;
  return tmq_ud_track_WriteFile(s, nullptr);
}

int tmq_ud_track_Select(int16_t index) {
  TmqHisTrackState* s = S();
  if (index < 0 || index >= s->count) return kUdBadArgument;
  set_options(4);
  s->selected = index;
  return kUdOk;
}

int tmq_ud_track_ClearSelection() {
  set_options(1);
  S()->selected = -1;
  return kUdOk;
}

int tmq_ud_track_GetCurrentIndex(int noLock) {
  TmqSyncRecord* sync = tmq_hc_GetSyncService();
  if (noLock || sync == nullptr || sync->activeBits != 0) return S()->selected;
  TmqUdLockGuard lock;
  return S()->selected;
}

int tmq_ud_track_Reset() {
  TmqHisTrackState* s = S();
  if (s->tracks == nullptr) return kUdNotReady;
  reset_state(s);
  return tmq_ud_track_WriteFile(s, nullptr);
}

int tmq_ud_track_Clear() {
  TmqHisTrackState* s = S();
  if (s->tracks != nullptr) reset_state(s);
  tmq_ud_track_Load();
  return kUdOk;
}

int tmq_ud_track_RestoreBackup() {
  const int status = tmq_ud_BackupOrRestore(kHisTrackFileName, kUdBackupHisTrack, 0);
  if (status == kUdOk) tmq_ud_track_Clear();
  return status;
}

int tmq_ud_track_AddTrack(const TmqHisTrackInfo* info) {
  TmqHisTrackState* s = S();
  if (info == nullptr || info->points == nullptr) return kUdBadArgument;
  const uint16_t n = tmq_ud_track_InfoCount(*info);
  if (n == 0) return kUdNegativeIndex;
  if (n > kHisTrackMaxPoints) return kUdFull;
  if (s->tracks == nullptr) return kUdNotReady;
  cancel_sync(s);
  TmqHisTrack* t = take_place(s);
  *t = TmqHisTrack{};
  copy_name(t->name, info->name);
  t->flags = static_cast<uint16_t>(tmq_ud_track_InfoFlags(*info) & kHisTrackShown);
  t->count = n;
  std::memcpy(t->points, info->points, n * sizeof(TmqHisTrackPoint));
  stamp(s, t);
  return tmq_ud_track_WriteFile(s, nullptr);
}

int tmq_ud_track_SetMinPointDistance(uint16_t metres) {
  S()->minPointDistance = metres;
  return kUdOk;
}

void tmq_ud_InstallHisTrackApi(TmqHisTrackApi* t) {
  if (t == nullptr) return;
  // Slot 0 has no operation: it answers -1 rather than being left empty.
  tmq_hc_FillFailing<-1>(t);
  TmqProc* slot = t->slot;
  slot[1] = tmq_AsProc(TmqUdLocked<tmq_ud_track_SetTrackFullCallback>::call);
  slot[2] = tmq_AsProc(TmqUdLocked<tmq_ud_track_StartRecording>::call);
  slot[3] = tmq_AsProc(TmqUdLocked<tmq_ud_track_AddPoint>::call);
  slot[4] = tmq_AsProc(TmqUdLocked<tmq_ud_track_FinishTrack>::call);
  slot[5] = tmq_AsProc(TmqUdLocked<tmq_ud_track_Delete>::call);
  slot[6] = tmq_AsProc(TmqUdLocked<tmq_ud_track_GetCount>::call);
  slot[7] = tmq_AsProc(TmqUdLocked<tmq_ud_track_FindByName>::call);
  slot[8] = tmq_AsProc(TmqUdLocked<tmq_ud_track_GetInfo>::call);
  slot[9] = tmq_AsProc(TmqUdLocked<tmq_ud_track_SetInfo>::call);
  slot[10] = tmq_AsProc(tmq_ud_track_Save);  // takes the lock itself, after cancelling the job
  slot[11] = tmq_AsProc(TmqUdLocked<tmq_ud_track_Select>::call);
  slot[12] = tmq_AsProc(TmqUdLocked<tmq_ud_track_ClearSelection>::call);
  slot[13] = tmq_AsProc(TmqUdLocked<tmq_ud_track_CheckFile>::call);
  slot[14] = tmq_AsProc(TmqUdLocked<tmq_ud_track_GetImportCount>::call);
  slot[15] = tmq_AsProc(TmqUdLocked<tmq_ud_track_ReadImportName>::call);
  slot[16] = tmq_AsProc(TmqUdLocked<tmq_ud_track_ImportTrack>::call);
  slot[17] = tmq_AsProc(TmqUdLocked<tmq_ud_track_SaveAs>::call);
  slot[18] = tmq_AsProc(TmqUdLocked<tmq_ud_track_LoadFromBuffer>::call);
  slot[19] = tmq_AsProc(TmqUdLocked<tmq_ud_track_GetFileSize>::call);
  slot[20] = tmq_AsProc(TmqUdLocked<tmq_ud_track_ExportToBuffer>::call);
  slot[21] = tmq_AsProc(TmqUdLocked<tmq_ud_track_Reset>::call);
  slot[22] = tmq_AsProc(TmqUdLocked<tmq_ud_track_Clear>::call);
  slot[23] = tmq_AsProc(TmqUdLocked<tmq_ud_track_RestoreBackup>::call);
  slot[24] = tmq_AsProc(TmqUdLocked<tmq_ud_track_GetSyncStamp>::call);
  slot[25] = tmq_AsProc(TmqUdLocked<export_size>::call);
  slot[26] = tmq_AsProc(TmqUdLocked<tmq_ud_track_ExportPart>::call);
  slot[27] = tmq_AsProc(TmqUdLocked<tmq_ud_track_SetSyncState>::call);
  slot[28] = tmq_AsProc(TmqUdLocked<tmq_ud_track_ImportMerge>::call);
  slot[29] = tmq_AsProc(TmqUdLocked<tmq_ud_track_FindById>::call);
  slot[30] = tmq_AsProc(TmqUdLocked<tmq_ud_track_AddTrack>::call);
  slot[31] = tmq_AsProc(TmqUdLocked<tmq_ud_track_SetMinPointDistance>::call);
}
