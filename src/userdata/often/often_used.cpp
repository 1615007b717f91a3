// The store of frequently used places.
#include "userdata/often/often_used.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/api_tables.h"
#include "userdata/file/ud_file.h"
#include "userdata/file/ud_header.h"
#include "userdata/store/store_framework.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

using namespace often_item;

namespace {

constexpr TmqUdKind kKind = kUdKindOftenUsed;
constexpr uint32_t kVersionA = 1;
// Version B decides the size of a place in a file: 0 means 112 bytes without a change number, 1
// means 116 bytes with one. Memory holds the 116-byte form, so old places are widened on the way
// in.
constexpr uint32_t kOldVersionB = 0;
constexpr uint32_t kStampedVersionB = 1;

// The single state behind the functions here. Setup sizes the arrays and Release empties them; in
// between the capacity stays fixed, so a slot number remains a valid key.
struct OftenState {
  int16_t capacity = 0;
  std::vector<uint8_t> places;  // capacity x 116, the file's layout; empty: no store
  // The first slot and count still to be written. `first` has two special values: kUdDirtyNone for
  // nothing, and the capacity itself for the whole store.
  TmqUdDirtyRange dirty;
  bool wholeNextWrite = true;  // the file on disk does not mirror memory slot by slot
  // Slot indexes of the set places in slot order, meaningful only while viewBuilt is true.
  std::vector<int16_t> view;
  bool viewBuilt = false;
  std::vector<int16_t> drawnIndex;
  std::vector<int16_t> drawnRect;  // four per drawn place
  uint16_t flags = 0;              // bits 0 .. 14 drawn count, bit 15 loaded
  uint8_t times[32] = {};          // header bytes 64 .. 95 of the last write
  TmqUdStoreSync sync;
};
OftenState g_state;

constexpr uint16_t kLoaded = 0x8000;
constexpr uint16_t kDrawnMask = 0x7FFF;

bool present() { return !g_state.places.empty(); }
uint8_t* place(int32_t slot) { return g_state.places.data() + size_t(slot) * kOftenUsedItemSize; }

uint32_t flags_of(int32_t slot) { return rd_u32(place(slot) + kFlags); }
void set_flags(int32_t slot, uint32_t f) { wr_u32(place(slot) + kFlags, f); }
uint32_t body_size() { return uint32_t(g_state.capacity) * kOftenUsedItemSize; }

// Passing the capacity as `first` records the whole store, and passing kUdDirtyNone forgets what
// was recorded, as write_file does after a successful write.
void mark(int32_t first, int32_t count) {
  tmq_ud_MarkChanged(&g_state.dirty, first, count, g_state.capacity, g_state.capacity);
}
void mark_all() { mark(g_state.capacity, 0); }

void drop_view() {
  g_state.viewBuilt = false;
  g_state.view.clear();
}

// A caller's index: into the view while one exists, else a slot index; -1 when bad.
int32_t slot_of(int32_t index) {
  // With a view of slots 0 and 3, index 1 gives slot 3 and index 2 gives -1. Without a view, index
  // 1 is simply slot 1. Callers therefore resolve an index before they drop the view.
  if (!present() || index < 0) return -1;
  if (g_state.viewBuilt) return index < int32_t(g_state.view.size()) ? g_state.view[size_t(index)] : -1;
  return index < g_state.capacity ? index : -1;
}

// A local change of a place: time text, next change number, changed flag.
void stamp(int32_t slot) {
  // The time text lets take_if_newer compare two copies of a place, the change number lets
  // ExportPart choose it, and kChanged marks it as not yet exported.
  tmq_ud_TimeText(place(slot) + kModified);
  wr_u32(place(slot) + kChangeStamp, tmq_ud_NextChangeNumber(&g_state.sync.job));
  set_flags(slot, flags_of(slot) | kChanged);
}

// Copies 19 units (38 bytes) whatever the text's length, so the source must have that many
// readable bytes. The twentieth unit is set to zero, which cuts an overlong text.
void put_text(uint8_t* field, const uint8_t* from) {
  std::memcpy(field, from, 2 * (kOftenUsedTextUnits - 1));
  wr_u16(field + 2 * (kOftenUsedTextUnits - 1), 0);
}
// A negative suffix adds no number. Both loops stop at 19 units to leave room for the closing
// zero. Units after that zero are not cleared, so the field should be blank beforehand, as
// set_defaults makes it.
void put_ascii_title(int32_t slot, const char16_t* text, int32_t suffix) {
  uint8_t* t = place(slot) + kTitle;
  int n = 0;
  for (; text[n] != 0 && n < kOftenUsedTextUnits - 1; ++n) wr_u16(t + 2 * n, text[n]);
  if (suffix >= 0) {
    char digits[12];
    const int len = std::snprintf(digits, sizeof digits, "%d", suffix);
    for (int i = 0; i < len && n < kOftenUsedTextUnits - 1; ++i) wr_u16(t + 2 * n++, char16_t(digits[i]));
  }
  wr_u16(t + 2 * n, 0);
}

// Slots 0 and 1 get fixed titles. Later slots share one title with a number counted from 1, so
// slot 2 gets suffix 1 and slot 3 gets 2. Places start unset but flagged as changed, with change
// number 1.
void set_defaults() {
  OftenState& s = g_state;
  mark_all();
  std::fill(s.places.begin(), s.places.end(), uint8_t{0});
  for (int32_t i = 0; i < s.capacity; ++i) {
    if (i == 0)
      put_ascii_title(i, u"家", -1);
    else if (i == 1)
      put_ascii_title(i, u"单位", -1);
    else
      put_ascii_title(i, u"常用地点", i - 1);
    set_flags(i, kUnset | kChanged);
    wr_u32(place(i) + kNumber, uint32_t(i + 1));
    wr_u32(place(i) + kChangeStamp, 1);
  }
}

// Writes the recorded changes: the changed range into the file as it is, or
// the whole file; header last. The places and the changes stay as they were
// when the write fails.
int write_file(uint8_t* timesOut = nullptr) {
  OftenState& s = g_state;
  if (!present()) return kUdNotReady;
  if (s.dirty.first == kUdDirtyNone) return kUdOk;
  uint8_t header[kOftenUsedHeaderLength] = {};
  // A partial write is only right when the slots on disk lie where memory has them. After a layout
  // change or a whole-store mark the file is truncated and written anew.
  const bool whole = s.wholeNextWrite || s.dirty.first == s.capacity;
  TmqUdFile* file = nullptr;
  if (whole) {
    file = tmq_ud_Open(kOftenUsedFileName, "wb+");
  } else {
    file = tmq_ud_OpenOrCreate(kOftenUsedFileName, header);
  }
  if (file == nullptr) return kUdSeekFailed;
  // The file keeps its creation time text.
  const uint8_t noTime[kUdTimeTextSize] = {};
  // The header is still blank after a truncating open, so the creation time comes from the copy
  // kept in memory.
  if (std::memcmp(header + kUdHeaderCreated, noTime, kUdTimeTextSize) == 0)
    std::memcpy(header + kUdHeaderCreated, s.times, kUdTimeTextSize);
  // A file that had to be created holds no earlier places, so writing just the changed range would
  // leave gaps.
  const bool all = whole || tmq_ud_WasCreated(file);
  // The kind fields are given the whole body even when a few places are written, because they
  // describe the complete file and not the range.
  tmq_ud_WriteKindFields(header, s.capacity, s.capacity, kOftenUsedHeaderLength, s.places.data(), body_size());
  const int32_t first = all ? 0 : s.dirty.first;
  // Clips the range at the end of the store: with capacity 10, first 8 and count 5, two places are
  // written. Slot 3 would start at byte 128 + 3 * 116 = 476.
  const int32_t count = all ? s.capacity : std::min<int32_t>(s.dirty.count, s.capacity - first);
  if (tmq_ud_Seek(file, int32_t(kOftenUsedHeaderLength + size_t(first) * kOftenUsedItemSize), SEEK_SET) != 0) {
    tmq_ud_Abandon(file);
    return kUdSeekFailed;
  }
  if (count > 0 && tmq_ud_Write(place(first), kOftenUsedItemSize * size_t(count), 1, file) != 1) {
    tmq_ud_Abandon(file);
    return kUdWriteFailed;
  }
  if (tmq_ud_WriteStoreHeader(file, header, kKind, &s.sync.job) != kUdOk) return kUdWriteFailed;
  // The bookkeeping changes only from here on, after the header went out. An earlier return leaves
  // the range recorded, so the next call tries again.
  std::memcpy(s.times, header + kUdHeaderCreated, sizeof s.times);
  if (timesOut) std::memcpy(timesOut, s.times, sizeof s.times);
  s.wholeNextWrite = false;
  mark(kUdDirtyNone, 0);
  return kUdOk;
}

// Widens places of 112 bytes (in place, from the last to the first) to 116
// bytes with change number 1.
void widen(uint8_t* bytes, int32_t count) {
  // The buffer must have room for count * 116 bytes. With three places, the last moves from byte
  // 224 to 232, then the middle one from 112 to 116. Going forwards, the change number of place 0
  // at byte 112 would overwrite the start of place 1. Source and target overlap, hence memmove.
  for (int32_t i = count; i-- > 0;) {
    std::memmove(bytes + size_t(i) * kOftenUsedItemSize, bytes + size_t(i) * kOftenUsedOldItemSize,
                 kOftenUsedOldItemSize);
    wr_u32(bytes + size_t(i) * kOftenUsedItemSize + kChangeStamp, 1);
  }
}

enum class Body { kAccepted, kRefused };

// Reads the places of a file whose header checked.
Body read_body(TmqUdFile* file, const uint8_t* header, uint32_t versionB) {
  OftenState& s = g_state;
  const TmqUdKindFields f = tmq_ud_ReadKindFields(header);
  const size_t itemSize = versionB == kOldVersionB ? kOftenUsedOldItemSize : kOftenUsedItemSize;
  const int32_t k = f.count;
  // Slots the file does not cover stay zero. This happens before the reads that may refuse, so
  // after kRefused the caller has to fill the places again, as Load does with the defaults.
  std::fill(s.places.begin(), s.places.end(), uint8_t{0});
  if (k > 0) {
    std::vector<uint8_t> bytes(size_t(k) * itemSize);
    if (tmq_ud_Seek(file, int32_t(f.offset), SEEK_SET) != 0) return Body::kRefused;
    const size_t got = tmq_ud_Read(bytes.data(), itemSize, size_t(k), file);
    if (got != size_t(k)) return Body::kRefused;
    // A failed digest does not refuse a file that fits the capacity. Its places are taken, but
    // kLoaded stays off, which still lets ImportOld replace them.
    const bool digestHolds = tmq_util_Md5Check(bytes.data(), int32_t(bytes.size()), f.digest) != 0;
    // More places than the capacity are taken only when all of them check.
    if (k > s.capacity && !digestHolds) return Body::kRefused;
    // A file with 12 places and a capacity of 10 gives its first 10. They are copied tightly
    // packed at the file's own item size and widened afterwards in the store's buffer.
    const int32_t keep = std::min<int32_t>(k, s.capacity);
    std::memcpy(s.places.data(), bytes.data(), size_t(keep) * itemSize);
    if (versionB == kOldVersionB) widen(s.places.data(), keep);
    if (digestHolds) s.flags |= kLoaded;
  }
  // A file whose layout differs from the current one is rewritten whole.
  s.wholeNextWrite = k != s.capacity || f.offset != kOftenUsedHeaderLength || versionB == kOldVersionB;
  // The old form carries no change numbers, so the counter starts at 1, the same number widen gave
  // the places. Marking the whole store makes the write that follows in Load take effect.
  if (versionB == kOldVersionB) {
    TmqUdSyncWords w{};
    w.word[kUdWordNextChange] = s.capacity > 0 ? 1 : 0;
    tmq_ud_SetSyncWords(&s.sync.job, w);
    mark_all();
    return Body::kAccepted;
  }
  // Memory now equals the file, so nothing is pending. If wholeNextWrite was set above, it waits
  // until some later change causes a write.
  mark(kUdDirtyNone, 0);
  return Body::kAccepted;
}

// Leaves places with nothing but their numbers, unlike set_defaults, which also gives titles and
// the unset bit. Clearing kLoaded allows a following load or ImportOld to decide anew where the
// places come from.
void empty_places() {
  OftenState& s = g_state;
  tmq_ud_ResetStoreSync(&s.sync);
  std::fill(s.places.begin(), s.places.end(), uint8_t{0});
  for (int32_t i = 0; i < s.capacity; ++i) wr_u32(place(i) + kNumber, uint32_t(i + 1));
  drop_view();
  mark_all();
  s.flags &= ~kLoaded;
  tmq_ud_SetSyncWords(&s.sync.job, TmqUdSyncWords{});
  s.sync.job.jobState = -1;
  s.sync.job.resultState = -1;
}

// Takes an image's place into a slot when it is newer; `fromFile` makes it a
// local change. Whether it was taken.
bool take_if_newer(int32_t slot, const uint8_t* incoming, size_t itemSize, bool fromFile) {
  // The zeroed buffer takes either item size. A 112-byte place leaves the last four bytes free,
  // and the next step puts change number 1 there.
  uint8_t wide[kOftenUsedItemSize] = {};
  std::memcpy(wide, incoming, itemSize);
  if (itemSize == kOftenUsedOldItemSize) wr_u32(wide + kChangeStamp, 1);
  if (!tmq_ud_IncomingIsNewer(place(slot) + kModified, wide + kModified)) return false;
  std::memcpy(place(slot), wide, kOftenUsedItemSize);
  // A place from a file counts as an edit made here: it gets the next change number and the
  // changed flag so that a later export carries it. Otherwise the incoming flags and number are
  // kept as they are.
  if (fromFile) {
    set_flags(slot, flags_of(slot) | kChanged);
    wr_u32(place(slot) + kChangeStamp, tmq_ud_NextChangeNumber(&g_state.sync.job));
  }
  mark(slot, 1);
  return true;
}

size_t item_size_of(uint32_t versionB) { return versionB == kOldVersionB ? kOftenUsedOldItemSize : kOftenUsedItemSize; }

// The number of an image's places that its body really holds.
int32_t places_held(const TmqUdKindFields& f, size_t itemSize) {
  // The count in the header is not relied on alone. A body of 300 bytes with 116-byte items holds
  // two complete places, even if the header says five.
  const int64_t room = int64_t(f.size / itemSize);
  return f.count <= 0 ? 0 : int32_t(std::min<int64_t>(f.count, room));
}

// These hooks let the sync framework drive the store through plain function pointers. They ignore
// their context argument because the state is a single global.
uint32_t hook_size(void*, int) { return uint32_t(tmq_ud_often_GetExportSize()); }
int hook_export(void*, uint32_t since, const char* selector, uint8_t* image, uint32_t* size) {
  return tmq_ud_often_ExportPart(since, selector, image, size);
}
int hook_state(void*, int success) { return tmq_ud_often_SetSyncState(success); }
int hook_merge(void*, const void* data, int32_t length) { return tmq_ud_often_ImportMerge(data, length); }
constexpr TmqUdStoreOps kOps{hook_size, hook_export, hook_state, hook_merge};

}  // namespace

void tmq_ud_often_Setup(int16_t capacity) {
  // Releasing first lets Setup be called repeatedly: an earlier sync registration is given back
  // before the new one is made.
  tmq_ud_often_Release();
  OftenState& s = g_state;
  s.capacity = capacity > 0 ? capacity : 0;
  // The places stay empty here, so present() is false and the store's functions refuse or do
  // nothing.
  if (s.capacity == 0) return;
  s.places.assign(size_t(s.capacity) * kOftenUsedItemSize, 0);
  s.view.reserve(size_t(s.capacity));
  s.drawnIndex.assign(size_t(s.capacity), 0);
  s.drawnRect.assign(size_t(s.capacity) * 4, 0);
  s.dirty = TmqUdDirtyRange{};
  s.wholeNextWrite = true;
  s.flags = 0;
  std::memset(s.times, 0, sizeof s.times);
  // The sync framework is handed addresses inside g_state. They stay valid because the object is
  // static and only the vectors' contents are exchanged.
  tmq_ud_SetupStoreSync(&s.sync, &s, &kOps, kUdSyncOftenUsed, &s.capacity);
}

void tmq_ud_often_Release() {
  OftenState& s = g_state;
  // Goes first, while the places that the hooks read still exist. The slot check skips a store
  // that was not registered.
  if (s.sync.slot >= 0) tmq_ud_ReleaseStoreSync(&s.sync);
  s.places.clear();
  s.view.clear();
  s.viewBuilt = false;
  s.drawnIndex.clear();
  s.drawnRect.clear();
  s.flags = 0;
  s.capacity = 0;
  s.dirty = TmqUdDirtyRange{};
}

void tmq_ud_often_Load() {
  OftenState& s = g_state;
  if (!present()) return;
  drop_view();
  uint8_t header[kOftenUsedHeaderLength] = {};
  uint32_t versionB = 0;
  TmqUdFile* file = nullptr;
  // Three outcomes follow: a current file is taken with its sync words and times, an old one is
  // taken and rewritten, and a missing or unusable one leads to the defaults.
  const TmqUdHeaderState h = tmq_ud_OpenStoreFile(kOftenUsedFileName, kKind, header, &versionB, &file);
  if (h == kUdHeaderValid) {
    const Body b = read_body(file, header, versionB);
    tmq_ud_Close(file);
    if (b == Body::kAccepted) {
      if (versionB != kOldVersionB) {
        TmqUdSyncWords w{};
        tmq_ud_HeaderSyncWords(header, w.word);
        tmq_ud_SetSyncWords(&s.sync.job, w);
        std::memcpy(s.times, header + kUdHeaderCreated, sizeof s.times);
        return;
      }
      // The older form is written back in the current one.
      write_file();
      return;
    }
    // A body that cannot be read: the file is kept aside before the defaults replace it.
    tmq_ud_SetAsideInUserFolder(kOftenUsedFileName);
  }
  // Reached without a valid header or after a refused body. The write's result is not checked,
  // because a failure leaves the whole store marked and a later write picks it up.
  set_defaults();
  s.wholeNextWrite = true;
  write_file();
}

int32_t tmq_ud_often_GetCount() {
  // Asking for the count also returns callers to plain slot indexes, so the number returned
  // matches the indexes GetItem accepts afterwards.
  drop_view();
  return g_state.capacity;
}

int32_t tmq_ud_often_BuildView() {
  OftenState& s = g_state;
  if (!present()) return 0;
  // With slots 1 and 4 set, the view is {1, 4} and the result 2. From then on, indexes 0 and 1
  // mean those slots, until GetCount, SetItem, Swap, Delete or a reload drops the view.
  s.view.clear();
  for (int32_t i = 0; i < s.capacity; ++i)
    if (!(flags_of(i) & kUnset)) s.view.push_back(int16_t(i));
  s.viewBuilt = true;
  return int32_t(s.view.size());
}

int32_t tmq_ud_often_GetItem(int32_t index, uint8_t* out) {
  const int32_t slot = slot_of(index);
  if (slot < 0 || out == nullptr) return kUdBadArgument;
  // The 92 bytes end after the flags, so number, time text and change number stay inside the
  // store.
  std::memcpy(out, place(slot), kOftenUsedCallerSize);
  return kUdOk;
}

int32_t tmq_ud_often_SetItem(int32_t index, const uint8_t* in) {
  const int32_t slot = slot_of(index);
  if (slot < 0 || in == nullptr) return kUdBadArgument;
  // The index is already resolved, and setting a place can change which places the view should
  // list.
  drop_view();
  uint8_t* p = place(slot);
  // The comparison includes the flags. Handing back exactly what GetItem gave therefore costs no
  // new time or change number and does not disturb a running sync.
  if (std::memcmp(p, in, kOftenUsedCallerSize) != 0) {
    tmq_ud_ResetStoreSync(&g_state.sync);
    std::memcpy(p, in, kOftenUsedCallerSize);
    stamp(slot);
    wr_u32(p + kNumber, uint32_t(slot + 1));
    mark(slot, 1);
  } else if (flags_of(slot) & kUnset) {
    // Only the unset bit changes: the place keeps its time and change number,
    // but the file must learn of it.
    mark(slot, 1);
  }
  // Setting a place makes it set whatever unset bit the caller's bytes carried. It comes last
  // because the copy above may have brought that bit in.
  set_flags(slot, flags_of(slot) & ~kUnset);
  return kUdOk;
}

int32_t tmq_ud_often_Swap(int32_t a, int32_t b) {
  const int32_t sa = slot_of(a), sb = slot_of(b);
  if (sa < 0 || sb < 0) return kUdBadArgument;
  drop_view();
  tmq_ud_ResetStoreSync(&g_state.sync);
  uint8_t* pa = place(sa);
  uint8_t* pb = place(sb);
  if (sa != sb) {
    // Only the first 48 bytes move. The title stays, since it belongs to the slot: home remains
    // home with another position.
    uint8_t t[kTitle];
    std::memcpy(t, pa, kTitle);  // x, y and name
    std::memcpy(pa, pb, kTitle);
    std::memcpy(pb, t, kTitle);
    // Both flag words are read before either is written. If the first place is set and the second
    // unset, they come out the other way round, while their other bits stay.
    const uint32_t fa = flags_of(sa), fb = flags_of(sb);
    set_flags(sa, (fa & ~kUnset) | (fb & kUnset));
    set_flags(sb, (fb & ~kUnset) | (fa & kUnset));
  }
  stamp(sa);
  stamp(sb);
  // One range can cover two neighbours: slots 2 and 3 become first 2, count 2. For slots further
  // apart the whole store is marked.
  if (sa - sb == 1 || sb - sa == 1)
    mark(std::min(sa, sb), 2);
  else
    mark_all();
  return kUdOk;
}

int32_t tmq_ud_often_Delete(int32_t index) {
  const int32_t slot = slot_of(index);
  if (slot < 0) return kUdBadArgument;
  drop_view();
  tmq_ud_ResetStoreSync(&g_state.sync);
  // The position and texts stay in the slot. The unset bit alone hides it from BuildView and
  // DrawOnMap, and the stamp makes the deletion itself travel with the next export.
  set_flags(slot, flags_of(slot) | kUnset);
  stamp(slot);
  mark(slot, 1);
  return kUdOk;
}

int32_t tmq_ud_often_WriteFile() {
  if (!present() || tmq_ud_UserFolder(nullptr) == nullptr) return kUdNotReady;
  // Writing on request first resets the sync state, whereas the internal callers of write_file go
  // on without that.
  tmq_ud_ResetStoreSync(&g_state.sync);
  return write_file();
}

int32_t tmq_ud_often_LoadFromBuffer(const uint8_t* image, int32_t length) {
  if (image == nullptr || length < int32_t(kOftenUsedHeaderLength)) return kUdBadArgument;
  if (!present()) return kUdNotReady;
  const ByteSpan span(image, size_t(length));
  const TmqUdKindInfo& k = tmq_ud_KindInfo(kKind);
  uint32_t versionB = 0;
  if (tmq_ud_CheckHeader(image, k.name, k.headerLength, kVersionA, kStampedVersionB))
    versionB = kStampedVersionB;
  else if (tmq_ud_CheckHeader(image, k.name, k.headerLength, kVersionA, kOldVersionB))
    versionB = kOldVersionB;
  else
    return kUdNotOfKind;
  const TmqUdKindFields f = tmq_ud_ReadKindFields(image);
  // The body must lie inside the buffer before the digest reads it, as offset and size come from
  // the image itself.
  if (!span.has(f.offset, f.size)) return kUdBadArgument;
  if (f.size > 0 && !tmq_util_Md5Check(image + f.offset, int32_t(f.size), f.digest)) return kUdCheckFailed;
  const size_t itemSize = item_size_of(versionB);
  const int32_t n = std::min<int32_t>(places_held(f, itemSize), g_state.capacity);
  // Places are matched by position here, not by their number as in ImportMerge. Taken places keep
  // the image's change numbers, and nothing is written to the file yet.
  for (int32_t i = 0; i < n; ++i) take_if_newer(i, image + f.offset + size_t(i) * itemSize, itemSize, false);
  if (n > 0) mark(0, n);
  return kUdOk;
}

// With 10 places this is 10 * 116 + 128 = 1288 bytes. Without a store the capacity is 0 and the
// header's 128 bytes remain.
int32_t tmq_ud_often_GetFileSize() { return int32_t(body_size() + kOftenUsedHeaderLength); }
uint32_t tmq_ud_often_GetExportSize() { return body_size() + kOftenUsedHeaderLength; }

int32_t tmq_ud_often_ExportToBuffer(uint8_t* buffer, int32_t* size, uint32_t* crcOut) {
  OftenState& s = g_state;
  // There are two uses. With a buffer the changes are written and the image is handed out; with
  // only crcOut the checksum is computed while file and flags stay untouched.
  if (buffer == nullptr && crcOut == nullptr) return kUdBadArgument;
  if (buffer != nullptr && (size == nullptr || *size < tmq_ud_often_GetFileSize())) return kUdBadArgument;
  if (!present()) return kUdNotReady;
  if (buffer != nullptr)
    for (int32_t i = 0; i < s.capacity; ++i)
      if (flags_of(i) & kChanged) {
        // Cleared before the digest and the write, so that file and image carry the same flags.
        set_flags(i, flags_of(i) & ~kChanged);
        mark(i, 1);
      }
  // The current file's header: only the stamped form counts.
  uint8_t header[kOftenUsedHeaderLength] = {};
  uint32_t versionB = 0;
  if (tmq_ud_OpenStoreFile(kOftenUsedFileName, kKind, header, &versionB, nullptr, false) != kUdHeaderValid ||
      versionB != kStampedVersionB)
    std::memset(header, 0, sizeof header);
  uint8_t digest[16];
  tmq_util_Md5(s.places.data(), int32_t(body_size()), digest);
  const bool differs = std::memcmp(digest, header + kUdFieldDigest, sizeof digest) != 0;
  tmq_ud_WriteKindFields(header, s.capacity, s.capacity, kOftenUsedHeaderLength, s.places.data(), body_size());
  int32_t result = kUdOk;
  if (buffer != nullptr) {
    // The backup is made from the file as it stands, so it has to come before write_file replaces
    // the contents.
    if (differs) tmq_ud_BackupOrRestore(kOftenUsedFileName, kUdBackupOftenUsed, 1);
    uint8_t times[32];
    // Must be read before the write, which clears the range. Only a real write yields new times;
    // otherwise the times already in the header stand.
    const bool wrote = s.dirty.first != kUdDirtyNone;
    result = write_file(times);
    if (wrote && result == kUdOk) std::memcpy(header + kUdHeaderCreated, times, sizeof times);
  } else if (differs) {
    tmq_ud_TimeText(header + kUdHeaderCreated);
    tmq_ud_TimeText(header + kUdHeaderWritten);
  }
  // Built after the kind fields and times are in place, since it finishes the header they belong
  // to.
  tmq_ud_BuildHeader(header, tmq_ud_KindInfo(kKind).name, kOftenUsedHeaderLength, kVersionA, kStampedVersionB);
  if (buffer != nullptr) {
    std::memcpy(buffer, header, sizeof header);
    std::memcpy(buffer + kOftenUsedHeaderLength, s.places.data(), body_size());
    *size = tmq_ud_often_GetFileSize();
  }
  if (crcOut) {
    // Running on from header to body gives the same value as one checksum over the finished image.
    uLong crc = crc32(0, header, uInt(sizeof header));
    crc = crc32(crc, s.places.data(), uInt(body_size()));
    *crcOut = uint32_t(crc);
  }
  return result;
}

int32_t tmq_ud_often_Reset() {
  if (!present()) return kUdNotReady;
  // Reset puts the emptied store on disk, while Clear empties memory only and then reads the file
  // again.
  empty_places();
  return write_file();
}

int32_t tmq_ud_often_Clear() {
  if (!present()) return kUdOk;
  empty_places();
  tmq_ud_often_Load();
  return kUdOk;
}

int32_t tmq_ud_often_RestoreBackup() {
  const int r = tmq_ud_BackupOrRestore(kOftenUsedFileName, kUdBackupOftenUsed, 0);
  // The restored file is not yet what memory holds; Clear discards the places and loads it.
  if (r == kUdOk) tmq_ud_often_Clear();
  return r;
}

int32_t tmq_ud_often_GetSyncStamp(uint32_t* out) {
  if (!present()) return kUdNotSetUp;
  if (out == nullptr) return kUdBadArgument;
  *out = tmq_ud_SyncStamp(&g_state.sync.job);
  return kUdOk;
}

int32_t tmq_ud_often_ExportPart(uint32_t since, const char* selector, uint8_t* image, uint32_t* size) {
  OftenState& s = g_state;
  if (!present()) return kUdNotSetUp;
  // Without an output buffer this only answers whether the requested range can be exported, and
  // changes nothing.
  if (image == nullptr || size == nullptr) return tmq_ud_CheckExportRange(&s.sync.job, since, selector, nullptr);
  if (*size < tmq_ud_often_GetExportSize()) return kUdBadArgument;
  const bool selective = since != 0 || selector != nullptr;
  uint32_t threshold = 0;
  if (selective) {
    if (tmq_ud_CheckExportRange(&s.sync.job, since, selector, &threshold) != kUdOk) return kUdNothing;
    // Saves pending changes while the changed flags are still set. If the upload fails,
    // SetSyncState reloads this file and the flags come back.
    if (const int r = write_file(); r != kUdOk) return r;
  }
  int16_t n = 0;
  for (int32_t i = 0; i < s.capacity; ++i) {
    // Remembered before clearing, because the choice below depends on whether the place was
    // flagged.
    const bool flagged = (flags_of(i) & kChanged) != 0;
    if (flagged) {
      set_flags(i, flags_of(i) & ~kChanged);
      mark(i, 1);
    }
    // Taken places are packed without gaps: if slots 1 and 4 are chosen, they go to bytes 128 and
    // 244 and the size becomes 360. Their number field still tells the slot.
    const bool take = !selective || tmq_ud_RecordExported(flagged, rd_u32(place(i) + kChangeStamp), threshold);
    if (take)
      std::memcpy(image + kOftenUsedHeaderLength + size_t(n++) * kOftenUsedItemSize, place(i), kOftenUsedItemSize);
  }
  std::memset(image, 0, kOftenUsedHeaderLength);
  const uint32_t bytes = uint32_t(n) * kOftenUsedItemSize;
  tmq_ud_BuildExportHeader(image, kKind, &s.sync.job, n, s.capacity, bytes);
  *size = kOftenUsedHeaderLength + bytes;
  return kUdOk;
}

int32_t tmq_ud_often_SetSyncState(int32_t success) {
  if (!present()) return kUdNotSetUp;
  // A failed upload throws away memory and returns to the file, undoing the flags that the export
  // cleared.
  if (!success) return tmq_ud_often_Clear();
  tmq_ud_EndUploadWords(&g_state.sync.job, 1);
  mark_all();
  return write_file();
}

int32_t tmq_ud_often_ImportMerge(const void* data, int32_t length) {
  OftenState& s = g_state;
  if (!present()) return kUdNotSetUp;
  // The length selects the meaning of the data: 0 is a server stamp alone, -1 is file input, and
  // other values are passed on as the length of an image.
  if (length == 0) return tmq_ud_TakeServerStamp(&s.sync.job, data);
  const bool fromFile = length == -1;
  std::vector<uint8_t> bytes;
  if (const int r = tmq_ud_MergeInput(data, length, &bytes); r != kUdOk) return r;
  TmqUdKindFields f{};
  uint32_t versionB = 0;
  if (const int r = tmq_ud_CheckImage(bytes.data(), bytes.size(), kKind, &f, &versionB); r != kUdOk) return r;
  const size_t itemSize = item_size_of(versionB);
  const int32_t n = places_held(f, itemSize);
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* in = bytes.data() + f.offset + size_t(i) * itemSize;
    const uint32_t number = rd_u32(in + kNumber);
    // The number is the key, so number 3 goes to slot 2 wherever it lies in the image. Numbers
    // outside 1 to the capacity are skipped.
    if (number < 1 || number > uint32_t(s.capacity)) continue;
    // An unset place from a file brings no position and must not erase a set one. From the cloud
    // service it is a deletion and goes through.
    if (fromFile && (rd_u32(in + kFlags) & kUnset)) continue;
    take_if_newer(int32_t(number - 1), in, itemSize, fromFile);
  }
  if (!fromFile) {
    const uint32_t g = tmq_ud_MergeImageWords(&s.sync.job, bytes.data());
    // Places still flagged hold changes not yet exported. Their change numbers are adjusted to the
    // merged sync words so that later exports can still select them.
    for (int32_t i = 0; i < s.capacity; ++i) {
      if (!(flags_of(i) & kChanged)) continue;
      uint32_t cn = rd_u32(place(i) + kChangeStamp);
      tmq_ud_MergeFlaggedRecord(&s.sync.job, g, &cn);
      wr_u32(place(i) + kChangeStamp, cn);
    }
  }
  mark_all();
  return write_file();
}

int16_t tmq_ud_often_NumberToIndex(int32_t number) { return int16_t(number - 1); }

int32_t tmq_ud_often_HitTest(const int32_t* point, int32_t* indexes, int32_t* rectangles, int32_t room) {
  OftenState& s = g_state;
  if (point == nullptr) return -1;
  if (s.drawnIndex.empty()) return -2;
  // Reads the count DrawOnMap left in the low 15 bits, limited to the size of the lists.
  const int32_t drawn = std::min<int32_t>(s.flags & kDrawnMask, s.capacity);
  int32_t found = 0;
  for (int32_t i = 0; i < drawn && found < room; ++i) {
    const int16_t* r = &s.drawnRect[size_t(i) * 4];
    // The edges count as inside. Overlapping icons are each reported until `room` is reached, even
    // if both output arrays are null.
    if (point[0] < r[0] || point[0] > r[2] || point[1] < r[1] || point[1] > r[3]) continue;
    if (indexes) indexes[found] = s.drawnIndex[size_t(i)];
    if (rectangles)
      for (int k = 0; k < 4; ++k) rectangles[found * 4 + k] = r[k];
    ++found;
  }
  return found;
}

int32_t tmq_ud_often_DrawOnMap(const int32_t mapRect[4], TmqOftenPlaceFn draw, void* context) {
  OftenState& s = g_state;
  // Cleared before the argument checks, so a call that returns early leaves nothing to hit. Bit
  // 15, the loaded mark, is kept.
  s.flags = uint16_t(s.flags & ~kDrawnMask);
  if (!present() || mapRect == nullptr || draw == nullptr || s.drawnIndex.empty()) return 0;
  // The rectangle may name its corners in either order; sorting them makes the range test below
  // work for both.
  const int32_t left = std::min(mapRect[0], mapRect[2]), right = std::max(mapRect[0], mapRect[2]);
  const int32_t bottom = std::min(mapRect[1], mapRect[3]), top = std::max(mapRect[1], mapRect[3]);
  int32_t drawn = 0;
  for (int32_t i = 0; i < s.capacity && drawn < int32_t(kDrawnMask); ++i) {
    const uint8_t* p = place(i);
    if (flags_of(i) & kUnset) continue;
    const int32_t x = rd_i32(p + kX), y = rd_i32(p + kY);
    if (x < left || x > right || y < bottom || y > top) continue;
    int32_t rect[4] = {0, 0, 0, 0};
    // A place that was not drawn gets no entry, so HitTest cannot report an icon that is not on
    // the screen.
    if (draw(context, x, y, rect) != 1) continue;
    s.drawnIndex[size_t(drawn)] = int16_t(i);
    // The lists hold 16-bit values. An edge at 40000 becomes 32767 and does not wrap to a negative
    // coordinate.
    for (int k = 0; k < 4; ++k)
      s.drawnRect[size_t(drawn) * 4 + size_t(k)] = int16_t(std::clamp<int32_t>(rect[k], INT16_MIN, INT16_MAX));
    ++drawn;
  }
  s.flags = uint16_t((s.flags & ~kDrawnMask) | uint16_t(drawn));
  return drawn;
}

void tmq_ud_often_ImportOld(const uint8_t* places, int32_t count) {
  OftenState& s = g_state;
  if (!present() || (s.flags & kLoaded)) return;
  // Defaults go in first, so slots beyond the old list and empty old texts keep their standard
  // titles. Setting kLoaded then makes a second import do nothing.
  set_defaults();
  s.flags |= kLoaded;
  const int32_t n = places == nullptr ? 0 : std::min<int32_t>(count, s.capacity);
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* old = places + size_t(i) * kOftenUsedAddressBookSize;
    uint8_t* p = place(i);
    if (rd_u16(old + often_old_item::kName) != 0) put_text(p + kName, old + often_old_item::kName);
    if (rd_u16(old + often_old_item::kTitle) != 0) put_text(p + kTitle, old + often_old_item::kTitle);
    const int32_t x = rd_i32(old + often_old_item::kX), y = rd_i32(old + often_old_item::kY);
    // A zero in either coordinate counts as no position: the texts are taken, but the place stays
    // unset.
    if (x != 0 && y != 0) {
      wr_i32(p + kX, x);
      wr_i32(p + kY, y);
      set_flags(i, flags_of(i) & ~kUnset);
    }
    wr_u32(p + kNumber, uint32_t(i + 1));
  }
  tmq_ud_NextChangeNumber(&s.sync.job);
  s.wholeNextWrite = true;
  write_file();
}

int32_t tmq_ud_often_GetOldRecordSize() { return int32_t(kOftenUsedAddressBookSize); }

void tmq_ud_often_InstallApi(TmqOftenUsedApi* t) {
  // The order of the functions below is the table's slot order, so an insertion or swap would
  // shift what callers reach.
  if (t == nullptr) return;
  // In slot order.
  tmq_ud_PutLocked<tmq_ud_often_GetCount, tmq_ud_often_BuildView, tmq_ud_often_GetItem, tmq_ud_often_SetItem,
                   tmq_ud_often_Swap, tmq_ud_often_Delete, tmq_ud_often_WriteFile, tmq_ud_often_LoadFromBuffer,
                   tmq_ud_often_GetFileSize, tmq_ud_often_ExportToBuffer, tmq_ud_often_Reset, tmq_ud_often_Clear,
                   tmq_ud_often_RestoreBackup, tmq_ud_often_GetSyncStamp, tmq_ud_often_GetExportSize,
                   tmq_ud_often_ExportPart, tmq_ud_often_SetSyncState, tmq_ud_often_ImportMerge,
                   tmq_ud_often_NumberToIndex, tmq_ud_often_HitTest>(t);
}
