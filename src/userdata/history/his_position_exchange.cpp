// The history positions store's exchange: the compact image of all places,
// and the cloud-sync hooks (export of local changes, merge of what the
// service sends or of a positions file of any origin). Merges keep the
// places in time order and make room by dropping the oldest.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/digest.h"
#include "userdata/history/his_position_store.h"
#include "userdata/store/exchange_image.h"
#include "userdata/store/list_exchange.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

constexpr const char* kKindName = "ZCloud HisPosition";
constexpr TmqUdExchangeLayout kLayout{kKindName,
                                      kHisPosHeaderLength,
                                      kHisPosDeletionBlock,
                                      kHisPosEntryBlock,
                                      his_pos_item::kSize,
                                      his_pos_item_v0::kSize,
                                      /*compactListsDeletions=*/true};
// Start points get no cloud identifier; an identifier is made over
// everything before it.
constexpr TmqUdSyncFields<TmqHisPosItem, uint32_t> kFields{
    &TmqHisPosItem::cloudId,
    &TmqHisPosItem::stamp,
    &TmqHisPosItem::flags,
    kHisPosChanged,
    &TmqHisPosItem::changeNumber,
    tmq_ud_hispos_EncodeItem,
    his_pos_item::kSize,
    his_pos_item::kCloudId,
    [](const TmqHisPosItem& e) { return tmq_ud_hispos_Kind(e.flags) == kHisPosStart; }};

TmqHisPosState* S() { return tmq_ud_hispos_GetState(); }
bool set_up() { return S()->entries != nullptr; }

uint32_t flag0_size(const TmqHisPosState* s) { return tmq_ud_ExchangeImageRoom(kLayout, 0, s->capacity, s->count); }

std::vector<uint8_t> encode_all(const TmqHisPosState* s) {
  std::vector<uint8_t> out(static_cast<size_t>(s->count) * his_pos_item::kSize);
  for (int i = 0; i < s->count; ++i) tmq_ud_hispos_EncodeItem(s->entries[i], out.data() + i * his_pos_item::kSize);
  return out;
}

void mark(TmqHisPosState* s, int i) { tmq_ud_hispos_MarkDirty(s, i, 1); }

TmqUdListParts<TmqHisPosItem> parts(TmqHisPosState* s) {
  return {s->entries, s->count, s->capacity, &s->deletions, &s->deletionsDirty, &s->sync.job};
}

// Place i of an image, widened from the oldest form.
TmqHisPosItem entry(const TmqUdExchangeImage& in, int i) {
  TmqHisPosItem e{};
  if (in.unit == his_pos_item::kSize)
    tmq_ud_hispos_DecodeItem(in.record(i), &e);
  else
    tmq_ud_hispos_WidenItem(in.record(i), &e);
  return e;
}

// Word 2 of an image in the synchronisation form, else 0.
uint32_t generation(const TmqUdExchangeImage& in) {
  return in.versionB >= kUdExchangeSync ? rd_u32(in.header + kUdHeaderSyncWords + 4 * kUdWordNextChange) : 0;
}

// Removes the place at index i, as a delete but without listing it.
void drop_unlisted(TmqHisPosState* s, int i) {
  if (i == s->count - 1) {
    tmq_ud_hispos_MarkDirty(s, -2, 0);
  } else {
    tmq_ud_hispos_RemoveAt(s, i);
    tmq_ud_hispos_MarkDirty(s, s->capacity, 0);
  }
  --s->count;
}

// Local places with an identifier that the other side no longer holds go.
template <typename Holds>
void drop_unheld(TmqHisPosState* s, Holds holds) {
  tmq_ud_DropUnheld(kFields, s->entries, s->count, holds, [s](int i) { drop_unlisted(s, i); });
}

int find_by_id(const TmqHisPosState* s, uint32_t id, int among) {
  return tmq_ud_FindById(kFields, s->entries, among, id);
}

void raise_generation(TmqHisPosState* s, uint32_t g) {
  TmqUdSyncWords w = tmq_ud_GetSyncWords(&s->sync.job);
  if (g >= w.word[kUdWordNextChange]) {
    w.word[kUdWordNextChange] = g + 1;
    tmq_ud_SetSyncWords(&s->sync.job, w);
  }
}

// An incoming place meets a full store: it takes the place of the oldest
// local one when that is older; otherwise it is skipped and, from the
// service, listed so that the service deletes it. The index taken, or -1.
int make_room(TmqHisPosState* s, const TmqHisPosItem& incoming, uint32_t g, bool fromService) {
  int oldest = 0;
  for (int i = 1; i < s->count; ++i)
    if (tmq_ud_StampOlder(s->entries[i].stamp, s->entries[oldest].stamp)) oldest = i;
  if (tmq_ud_StampOlder(s->entries[oldest].stamp, incoming.stamp)) {
    tmq_ud_hispos_ListDeleted(s, s->entries[oldest]);
    raise_generation(s, g);
    return oldest;
  }
  if (fromService) {
    tmq_ud_hispos_ListDeleted(s, incoming);
    raise_generation(s, g);
  }
  return -1;
}

// S1-S3: time order (a pinned first entry stays first), all marked, written.
int sort_and_write(TmqHisPosState* s) {
  const int from = tmq_ud_hispos_PinnedFirst(s) ? 1 : 0;
  std::stable_sort(s->entries + from, s->entries + s->count,
                   [](const TmqHisPosItem& a, const TmqHisPosItem& b) { return tmq_ud_StampOlder(a.stamp, b.stamp); });
  tmq_ud_hispos_MarkDirty(s, s->capacity, 0);
  return tmq_ud_hispos_WriteFile(s, nullptr);
}

int merge_file(TmqHisPosState* s, const TmqUdExchangeImage& in) {
  for (int k = 0; k < in.recordCount; ++k) {
    TmqHisPosItem e = entry(in, k);
    int at = tmq_ud_hispos_FindEntry(s, e);
    if (at >= 0) {
      if (!tmq_ud_StampOlder(s->entries[at].stamp, e.stamp)) continue;
      e.cloudId = s->entries[at].cloudId;
    } else {
      e.cloudId = 0;
      if (s->count < s->capacity) {
        at = s->count++;
      } else if ((at = make_room(s, e, 0, false)) < 0) {
        continue;
      }
    }
    e.flags |= kHisPosChanged;
    e.changeNumber = tmq_ud_NextChangeNumber(&s->sync.job);
    s->entries[at] = e;
    tmq_ud_hispos_MarkDirty(s, at, 1);
  }
  return sort_and_write(s);
}

int merge_service(TmqHisPosState* s, const TmqUdExchangeImage& in) {
  drop_unheld(s, [&](uint32_t id) { return in.lists(id); });
  const int before = s->count;
  for (int k = 0; k < in.recordCount; ++k) {
    const TmqHisPosItem e = entry(in, k);
    int at = find_by_id(s, e.cloudId, before);
    if (at < 0) at = tmq_ud_hispos_FindEntry(s, e);
    if (at >= 0) {
      if (!tmq_ud_StampOlder(s->entries[at].stamp, e.stamp)) continue;
    } else if (e.cloudId != 0 && tmq_ud_HasDeletedId(&s->deletions, e.cloudId)) {
      continue;
    } else if (s->count < s->capacity) {
      at = s->count++;
    } else if ((at = make_room(s, e, generation(in), true)) < 0) {
      continue;
    }
    s->entries[at] = e;
    tmq_ud_hispos_MarkDirty(s, at, 1);
  }
  const uint32_t g = tmq_ud_MergeImageWords(&s->sync.job, in.header);
  for (int i = 0; i < s->count; ++i) {
    TmqHisPosItem& e = s->entries[i];
    if (!(e.flags & kHisPosChanged)) continue;
    tmq_ud_MergeFlaggedRecord(&s->sync.job, g, &e.changeNumber);
    tmq_ud_hispos_MarkDirty(s, i, 1);
  }
  return sort_and_write(s);
}

}  // namespace

int tmq_ud_hispos_LoadFromBuffer(const uint8_t* image, uint32_t size) {
  TmqHisPosState* s = S();
  TmqUdExchangeImage in;
  if (const int r = tmq_ud_ReadCompactImage(image, size, kLayout, set_up(), &in); r != kUdOk) return r;
  // The image is the authority: places it no longer carries go.
  drop_unheld(s, [&](uint32_t id) {
    for (int k = 0; k < in.recordCount; ++k)
      if (entry(in, k).cloudId == id) return true;
    return false;
  });
  int k = 0;
  if (in.recordCount > 0) {
    const uint8_t* pinned = image + kHisPosPinnedStamp;
    const TmqHisPosItem first = entry(in, 0);
    const bool startFirst = tmq_ud_hispos_Kind(first.flags) == kHisPosStart;
    if (tmq_ud_StampOlder(s->pinnedStamp, pinned)) {
      if (startFirst)
        tmq_ud_hispos_AddEntry(&first);  // refused: start points are not stored
      else if (tmq_ud_hispos_PinnedFirst(s))
        tmq_ud_hispos_Delete(0);
      std::memcpy(s->pinnedStamp, pinned, kUdTimeTextSize);
      tmq_ud_hispos_MarkDirty(s, 0, 1);
    }
    if (startFirst) k = 1;
  }
  const int before = s->count;
  for (; k < in.recordCount; ++k) {
    const TmqHisPosItem e = entry(in, k);
    int at = find_by_id(s, e.cloudId, before);
    if (at < 0) {
      if ((e.cloudId != 0 && tmq_ud_HasDeletedId(&s->deletions, e.cloudId)) || s->count >= s->capacity) continue;
      at = tmq_ud_hispos_FindEntry(s, e);
      if (at < 0)
        at = s->count++;
      else if (!tmq_ud_StampOlder(s->entries[at].stamp, e.stamp))
        continue;
    } else if (!tmq_ud_StampOlder(s->entries[at].stamp, e.stamp)) {
      continue;
    }
    s->entries[at] = e;
    tmq_ud_hispos_MarkDirty(s, at, 1);
  }
  return kUdOk;
}

int tmq_ud_hispos_ExportToBuffer(uint8_t* buffer, int32_t* size, uint32_t* crc) {
  TmqHisPosState* s = S();
  if (!set_up()) return kUdNotReady;
  const bool fill = buffer != nullptr && size != nullptr && *size >= tmq_ud_hispos_GetFileSize();
  if (!fill && crc == nullptr) return kUdBadArgument;
  if (fill) tmq_ud_GiveIds(kFields, s->entries, s->count, tmq_ud_MakeStampedId, [s](int i) { mark(s, i); });
  // The store file's header, when it checks as the stamped form.
  uint8_t header[kHisPosHeaderLength] = {};
  tmq_ud_StampedStoreHeader(kHisPosFileName, kUdKindHisPosition, header, sizeof header);
  const std::vector<uint8_t> entries = encode_all(s);
  const bool matches = tmq_ud_SectionHolds(header, kHisPosEntryBlock, entries) &&
                       std::memcmp(header + kHisPosPinnedStamp, s->pinnedStamp, kUdTimeTextSize) == 0;

  auto compact_fields = [&] {
    std::memcpy(header + kHisPosPinnedStamp, s->pinnedStamp, kUdTimeTextSize);
    tmq_ud_WriteSection(header, kHisPosDeletionBlock, 0, static_cast<uint16_t>(s->capacity), kHisPosHeaderLength, 0,
                        nullptr, 0);
    tmq_ud_WriteSection(header, kHisPosEntryBlock, static_cast<uint16_t>(s->count), static_cast<uint16_t>(s->capacity),
                        kHisPosHeaderLength, static_cast<uint32_t>(entries.size()), entries.data(), entries.size());
  };
  const bool listed = fill && tmq_ud_EmptyDeletions(&s->deletions, &s->deletionsDirty);
  const bool pending = s->dirty.first != kUdDirtyNone || s->headerPending || s->deletionsDirty;
  const int result = tmq_ud_StampCompactImage(header, fill, !matches || listed, kHisPosFileName, kUdBackupHisPosition,
                                              pending, kUdHeaderOwnFields - kUdHeaderCreated,
                                              [s](uint8_t* written) { return tmq_ud_hispos_WriteFile(s, written); });
  compact_fields();
  tmq_ud_BuildHeader(header, kKindName, kHisPosHeaderLength, kUdExchangeVersionA, kUdExchangeStamped);
  tmq_ud_EmitCompactImage(header, sizeof header, entries, fill ? buffer : nullptr, size, crc);
  return result;
}

int tmq_ud_hispos_GetSyncStamp(uint32_t* out) { return tmq_ud_ReportSyncStamp(&S()->sync, set_up(), out); }

uint32_t tmq_ud_hispos_GetExportSize(int flag) {
  const TmqHisPosState* s = S();
  return tmq_ud_ExchangeImageRoom(kLayout, flag, s->capacity, s->count);
}

int tmq_ud_hispos_ExportPart(uint32_t since, const char* selector, uint8_t* image, uint32_t* size) {
  TmqHisPosState* s = S();
  if (!set_up()) return kUdNotSetUp;
  if (int answer = 0; !tmq_ud_ChangeExportArgs(&s->sync.job, since, selector, image, size, flag0_size(s), &answer))
    return answer;
  return tmq_ud_ExportChanges(
      kLayout, kFields, parts(s), since, selector, image, size, [s] { return tmq_ud_hispos_WriteFile(s, nullptr); },
      [s](int i) { mark(s, i); },
      [s](uint8_t* out) { std::memcpy(out + kHisPosPinnedStamp, s->pinnedStamp, kUdTimeTextSize); });
}

int tmq_ud_hispos_SetSyncState(int flag) {
  if (!set_up()) return kUdNotSetUp;
  return tmq_ud_EndChangeUpload(&S()->sync.job, flag, tmq_ud_hispos_Clear, [] {
    tmq_ud_hispos_MarkDirty(S(), -2, 0);
    return tmq_ud_hispos_WriteFile(S(), nullptr);
  });
}

int tmq_ud_hispos_ImportMerge(const void* data, int32_t size) {
  TmqHisPosState* s = S();
  if (!set_up()) return kUdNotSetUp;
  if (size == 0) {
    const uint32_t previous = tmq_ud_GetSyncWords(&s->sync.job).word[kUdWordNextChange];
    if (const int r = tmq_ud_TakeServerStamp(&s->sync.job, data); r != kUdOk) return r;
    if (tmq_ud_GetSyncWords(&s->sync.job).word[kUdWordServerStamp] < previous) sort_and_write(s);
    return kUdOk;
  }
  const bool fromFile = size == -1;
  std::vector<uint8_t> bytes;
  TmqUdExchangeImage in;
  if (const int r = tmq_ud_ReadMergeImage(data, size, kLayout, &bytes, &in); r != kUdOk) return r;
  return fromFile ? merge_file(s, in) : merge_service(s, in);
}

const TmqUdStoreOps* tmq_ud_hispos_SyncOps() {
  return &TmqUdStoreHooks<tmq_ud_hispos_GetExportSize, tmq_ud_hispos_ExportPart, tmq_ud_hispos_SetSyncState,
                          tmq_ud_hispos_ImportMerge>::ops;
}
