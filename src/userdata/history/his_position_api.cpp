// The history positions store's operations and its table (registry id 13).
#include <cstring>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/failing_slot.h"
#include "userdata/history/his_position_store.h"
#include "userdata/ud_status.h"

namespace {

TmqHisPosState* S() { return tmq_ud_hispos_GetState(); }

// The add callback's record; none is installed when the engine starts.
TmqProc g_addCallback[kHisPosCallbackWords] = {};

bool have_user_data() {
  TmqCore* core = tmq_hc_GetCore();
  return core != nullptr && core->state != nullptr;
}

void cancel_sync(TmqHisPosState* s) { tmq_ud_ResetStoreSync(&s->sync); }

void copy_text(char16_t* to, const char16_t* from) {
  int i = 0;
  for (; i < kHisPosNameUnits - 1 && from[i] != 0; ++i) to[i] = from[i];
  for (; i < kHisPosNameUnits; ++i) to[i] = 0;
}

// The 14 digits of now; additions within one second get a sequence byte
// behind them, so that they stay in order when sorted by their texts.
void stamp_addition(TmqHisPosState* s, TmqHisPosItem* e) {
  constexpr int kDigits = 14;
  uint8_t now[kUdTimeTextSize];
  tmq_ud_TimeText(now);
  std::memset(e->stamp, 0, sizeof e->stamp);
  std::memcpy(e->stamp, now, kDigits);
  if (std::memcmp(now, s->lastAddition, kDigits) == 0) {
    ++s->lastAddition[kDigits];
    e->stamp[kDigits] = s->lastAddition[kDigits];
  } else {
    std::memset(s->lastAddition, 0, sizeof s->lastAddition);
    std::memcpy(s->lastAddition, now, kDigits);
  }
}

uint32_t export_size() { return tmq_ud_hispos_GetExportSize(0); }

void reset_state(TmqHisPosState* s) {
  cancel_sync(s);
  s->count = 0;
  s->deletions.count = 0;
  s->deletionsDirty = true;
  tmq_ud_hispos_MarkDirty(s, s->capacity, 0);
  std::memset(s->pinnedStamp, 0, sizeof s->pinnedStamp);
  tmq_ud_SetSyncWords(&s->sync.job, TmqUdSyncWords{});
  s->sync.job.jobState = s->sync.job.resultState = -1;
}

}  // namespace

int tmq_ud_hispos_GetCount() { return S()->count; }

int tmq_ud_hispos_AddEntry(const TmqHisPosItem* record) {
  TmqHisPosState* s = S();
  if (s->addingOff) return -1;
  if (s->capacity == 0 || s->entries == nullptr) return kUdNotReady;
  if (record == nullptr || tmq_ud_hispos_Kind(record->flags) == kHisPosStart) return kUdBadArgument;
  cancel_sync(s);
  if (s->capacity < 2) return -1;

  uint32_t attributes = record->flags & kHisPosAttributeMask;
  TmqHisPosItem* place;
  const int found = tmq_ud_hispos_FindEntry(s, *record);
  if (found < 0) {
    if (s->count < s->capacity) {
      tmq_ud_hispos_MarkDirty(s, s->count, 1);
      place = &s->entries[s->count++];
    } else {
      // Full: the oldest place goes, or the one behind a pinned first entry.
      const int drop = tmq_ud_hispos_PinnedFirst(s) ? 1 : 0;
      tmq_ud_hispos_ListDeleted(s, s->entries[drop]);
      tmq_ud_hispos_RemoveAt(s, drop);
      tmq_ud_hispos_MarkDirty(s, s->capacity, 0);
      place = &s->entries[s->capacity - 1];
    }
    *place = TmqHisPosItem{};
  } else {
    TmqHisPosItem& stored = s->entries[found];
    if (!s->replaceAttributes) attributes = stored.flags & kHisPosAttributeMask;
    if (tmq_ud_hispos_Kind(stored.flags) == tmq_ud_hispos_Kind(record->flags) && !s->refreshOnReAdd) return kUdOk;
    if (found == s->count - 1) {
      tmq_ud_hispos_MarkDirty(s, found, 1);
      place = &stored;
    } else {
      const TmqHisPosItem moved = stored;  // keeps its cloud identifier
      tmq_ud_hispos_RemoveAt(s, found);
      tmq_ud_hispos_MarkDirty(s, found, s->count - found);
      place = &s->entries[s->count - 1];
      *place = moved;
    }
  }
  copy_text(place->text, record->text);
  copy_text(place->name, record->name);
  place->flags = (place->flags & ~(kHisPosKindMask | kHisPosSequenceMask | kHisPosAttributeMask)) |
                 (record->flags & (kHisPosKindMask | kHisPosSequenceMask)) | attributes | kHisPosChanged;
  place->x = record->x;
  place->y = record->y;
  stamp_addition(s, place);
  place->changeNumber = tmq_ud_NextChangeNumber(&s->sync.job);

  if (auto fn = reinterpret_cast<TmqHisPosAddFn>(g_addCallback[0])) {
    const TmqHisPosPoint position{record->x, record->y};
    fn(static_cast<int>(tmq_ud_hispos_Kind(record->flags)), place->name,
       static_cast<int>(tmq_ud_hispos_Sequence(record->flags)), &position);
  }
  return kUdOk;
}

int tmq_ud_hispos_AddDestination(int kind, const char16_t* name, int sequence, const TmqHisPosPoint* position) {
  if (name == nullptr || position == nullptr || name[0] == 0) return kUdBadArgument;
  TmqHisPosItem r{};
  r.flags = (static_cast<uint32_t>(kind) & kHisPosKindMask) |
            ((static_cast<uint32_t>(sequence) << kHisPosSequenceShift) & kHisPosSequenceMask) | kHisPosAdded;
  r.x = position->x;
  r.y = position->y;
  copy_text(r.name, name);
  TmqUdLockGuard lock;
  return tmq_ud_hispos_AddEntry(&r);
}

int tmq_ud_hispos_Delete(int16_t b) {
  TmqHisPosState* s = S();
  if (s->entries == nullptr) return kUdBadArgument;
  if (b >= s->count || b < -1) return kUdBadArgument;
  cancel_sync(s);
  if (b == -1) {
    const int keep = tmq_ud_hispos_PinnedFirst(s) ? 1 : 0;
    if (keep) tmq_ud_TimeText(s->pinnedStamp);
    for (int i = keep; i < s->count; ++i) tmq_ud_hispos_ListDeleted(s, s->entries[i]);
    s->count = 0;
    tmq_ud_hispos_MarkDirty(s, s->capacity, 0);
    tmq_ud_NextChangeNumber(&s->sync.job);
    return kUdOk;
  }
  const int i = tmq_ud_hispos_EntryOfView(s, b);
  const bool pinned = i == 0 && tmq_ud_hispos_PinnedFirst(s);
  if (pinned) {
    tmq_ud_hispos_RemoveAt(s, 0);
    tmq_ud_TimeText(s->pinnedStamp);
    tmq_ud_hispos_MarkDirty(s, s->capacity, 0);
  } else {
    tmq_ud_hispos_ListDeleted(s, s->entries[i]);
    if (i == s->count - 1) {
      tmq_ud_hispos_MarkDirty(s, -2, 0);  // the newest goes with the count
    } else {
      tmq_ud_hispos_RemoveAt(s, i);
      tmq_ud_hispos_MarkDirty(s, i, s->count - 1 - i);
    }
  }
  --s->count;
  tmq_ud_NextChangeNumber(&s->sync.job);
  return kUdOk;
}

int tmq_ud_hispos_Save() {
  if (!have_user_data()) return kUdNotReady;
  TmqHisPosState* s = S();
  cancel_sync(s);
  TmqUdLockGuard lock;
  return tmq_ud_hispos_WriteFile(s, nullptr);
}

int tmq_ud_hispos_GetItem(int16_t b, void* buffer) {
  TmqHisPosState* s = S();
  const int i = s->entries != nullptr ? tmq_ud_hispos_EntryOfView(s, b) : -1;
  if (i < 0 || buffer == nullptr) return kUdBadArgument;
  std::memcpy(buffer, &s->entries[i], his_pos_item::kListed);
  return kUdOk;
}

int tmq_ud_hispos_GetFileSize() {
  return static_cast<int>(kHisPosHeaderLength + his_pos_item::kSize * static_cast<size_t>(S()->count));
}

int tmq_ud_hispos_Reset() {
  TmqHisPosState* s = S();
  if (s->entries == nullptr) return kUdNotReady;
  reset_state(s);
  return tmq_ud_hispos_WriteFile(s, nullptr);
}

int tmq_ud_hispos_Clear() {
  TmqHisPosState* s = S();
  if (s->entries != nullptr) reset_state(s);
  tmq_ud_hispos_Load();
  return kUdOk;
}

int tmq_ud_hispos_RestoreBackup() {
  const int status = tmq_ud_BackupOrRestore(kHisPosFileName, kUdBackupHisPosition, 0);
  if (status == kUdOk) tmq_ud_hispos_Clear();
  return status;
}

int tmq_ud_hispos_GetAddCallback(void* record) {
  if (record == nullptr) return kUdBadArgument;
  std::memcpy(record, g_addCallback, sizeof g_addCallback);
  return kUdOk;
}

int tmq_ud_hispos_SetAddCallback(const void* record) {
  if (record == nullptr) return kUdBadArgument;
  std::memcpy(g_addCallback, record, sizeof g_addCallback);
  return kUdOk;
}

int tmq_ud_hispos_FindById(uint32_t id) {
  TmqHisPosState* s = S();
  if (id == 0) return -1;
  if (s->entries == nullptr) return -2;
  const int c = s->count;
  const bool pinned = tmq_ud_hispos_PinnedFirst(s);
  for (int i = 0; i < c; ++i) {
    if (s->entries[i].cloudId != id) continue;
    if (pinned) return i == 0 ? 0 : c - i;
    return c - 1 - i;
  }
  return -3;
}

int tmq_ud_hispos_SetRefreshOnReAdd(int flag) {
  S()->refreshOnReAdd = flag != 0;
  return kUdOk;
}
int tmq_ud_hispos_SetReplaceAttributes(int flag) {
  S()->replaceAttributes = flag != 0;
  return kUdOk;
}
int tmq_ud_hispos_SetEnabled(int flag) {
  S()->addingOff = flag == 0;
  return kUdOk;
}

void tmq_ud_InstallHisPosApi(TmqHisPosApi* t) {
  if (t == nullptr) return;
  // Slots 0 and 11 to 13 have no operation: they answer -1.
  tmq_hc_FillFailing<-1>(t);
  TmqProc* slot = t->slot;
  slot[1] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_GetCount>::call);
  slot[2] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_Delete>::call);
  slot[3] = tmq_AsProc(tmq_ud_hispos_Save);  // takes the lock itself, after cancelling the job
  slot[4] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_GetItem>::call);
  slot[5] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_LoadFromBuffer>::call);
  slot[6] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_GetFileSize>::call);
  slot[7] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_ExportToBuffer>::call);
  slot[8] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_Reset>::call);
  slot[9] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_Clear>::call);
  slot[10] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_RestoreBackup>::call);
  slot[14] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_GetAddCallback>::call);
  slot[15] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_SetAddCallback>::call);
  slot[16] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_GetSyncStamp>::call);
  slot[17] = tmq_AsProc(TmqUdLocked<export_size>::call);
  slot[18] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_ExportPart>::call);
  slot[19] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_SetSyncState>::call);
  slot[20] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_ImportMerge>::call);
  slot[21] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_FindById>::call);
  slot[22] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_AddEntry>::call);
  slot[23] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_SetRefreshOnReAdd>::call);
  slot[24] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_SetReplaceAttributes>::call);
  slot[25] = tmq_AsProc(TmqUdLocked<tmq_ud_hispos_SetEnabled>::call);
}
