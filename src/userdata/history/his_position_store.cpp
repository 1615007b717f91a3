// The history positions store's records, state, file writing and loading,
// and the take-over of "OldDest.qvd".
#include "userdata/history/his_position_store.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/engine_creation.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

// Loads, changes and writes the store of route places through one shared state object, with file
// work going through the user-data framework. Loading reads the store's own file, or takes over
// the old-destination file when there is none, and writes back whenever the file does not match
// what memory holds. Changes only set marks in the state; the file writer reads those marks, puts
// in the marked parts and clears them once the header is written. The entry block has to be set up
// before loading, importing or writing, and the functions here take no lock themselves.
TmqHisPosState g_state;

// Reads exactly `units` units, so the reader ends behind the field, then overwrites the last one
// with the terminator. A name that fills all 32 units in the file therefore comes out with 31.
void read_name(ByteReader& r, char16_t* out, int units) {
  for (int i = 0; i < units; ++i) out[i] = static_cast<char16_t>(r.u16());
  out[units - 1] = 0;
}

// Encodes only the `count` used places, not the reserved ones: 3 places give 492 bytes. The same
// bytes serve for the section's entry in the header and for the records written.
std::vector<uint8_t> encode_entries(const TmqHisPosState* s) {
  std::vector<uint8_t> out(static_cast<size_t>(s->count) * his_pos_item::kSize);
  for (int i = 0; i < s->count; ++i) tmq_ud_hispos_EncodeItem(s->entries[i], out.data() + i * his_pos_item::kSize);
  return out;
}

enum class Sections { kCurrent, kWidened, kFailed };

Sections read_sections(TmqUdFile* f, const uint8_t* header, uint32_t versionB, TmqHisPosState* s) {
  // Minor version 0 has the 96-byte records without the second text; later ones have the 164-byte
  // form. The choice decides both the step through the block and the decoder.
  const bool widen = versionB == 0;
  const size_t unit = widen ? his_pos_item_v0::kSize : his_pos_item::kSize;
  std::memcpy(s->pinnedStamp, header + kHisPosPinnedStamp, kUdTimeTextSize);
  bool failed = false;
  int taken = 0;
  const TmqUdSection del = tmq_ud_ReadSection(header, kHisPosHeaderLength, kHisPosDeletionBlock);
  const std::vector<uint8_t> ids = tmq_ud_ReadCheckedRecords(f, del, del.count, 4, s->capacity, &taken, &failed);
  for (int i = 0; i < taken; ++i) s->deletions.ids[i] = rd_u32(ids.data() + 4 * i);
  // Must be stored before the second read, which reuses `taken` for the entries.
  s->deletions.count = taken;

  const TmqUdSection ent = tmq_ud_ReadSection(header, kHisPosHeaderLength, kHisPosEntryBlock);
  const std::vector<uint8_t> entries = tmq_ud_ReadCheckedRecords(f, ent, ent.count, unit, s->capacity, &taken, &failed);
  for (int i = 0; i < taken; ++i) {
    const uint8_t* at = entries.data() + i * unit;
    if (widen)
      tmq_ud_hispos_WidenItem(at, &s->entries[i]);
    else
      tmq_ud_hispos_DecodeItem(at, &s->entries[i]);
  }
  s->count = static_cast<int16_t>(taken);
  // Tested only after both blocks were taken over, so that damage in one does not lose what was
  // read from the other. No marks or sync words are set on this path; the caller arranges the full
  // rewrite.
  if (failed) return Sections::kFailed;
  if (widen) {
    TmqUdSyncWords w{};
    // Widened places all carry change number 1, so the store's change word starts at 1 as well;
    // with no places it stays 0.
    w.word[kUdWordNextChange] = s->count > 0 ? 1 : 0;
    tmq_ud_SetSyncWords(&s->sync.job, w);
    tmq_ud_hispos_MarkDirty(s, s->capacity, 0);
    return Sections::kWidened;
  }
  // Blocks placed for another capacity, or longer than this list holds, are
  // not where a partial write would put them: the next write puts in all,
  // the deletion list too, since the header it writes names the list at its
  // own place and its digest must match what lies there.
  const bool sameLayout = del.offset == kHisPosDeletionOffset && ent.offset == tmq_ud_hispos_EntryOffset(s->capacity) &&
                          del.count <= s->capacity && ent.count <= s->capacity;
  // With capacity 100 the entries belong at 172 + 400 = 572. A file written for capacity 200 has
  // them at 972, so it is marked for a full write although every record was read. The flag below
  // has to come after this call, since -3 clears it.
  tmq_ud_hispos_MarkDirty(s, sameLayout ? -3 : s->capacity, 0);
  if (!sameLayout) s->deletionsDirty = true;
  return Sections::kCurrent;
}

// A start point stored first stays out of the list the store keeps (it comes
// only through merges and earlier files); true when one was removed.
bool drop_pinned_starts(TmqHisPosState* s) {
  bool dropped = false;
  // Position 0 is where the list view shows a pinned first entry. The test is repeated because
  // removing one start can bring another to the front; the loop stops after two removals.
  for (int pass = 0; pass < 2 && tmq_ud_hispos_PinnedFirst(s); ++pass) {
    tmq_ud_hispos_Delete(0);
    dropped = true;
  }
  return dropped;
}

// Drops the pointer to the entries without freeing it, and turns re-add refreshing and attribute
// replacing back on. The sync member is left alone, so it has to be released separately.
void clear_fields(TmqHisPosState* s) {
  s->capacity = s->count = 0;
  s->dirty = TmqUdDirtyRange{};
  s->headerPending = s->deletionsDirty = false;
  s->refreshOnReAdd = s->replaceAttributes = true;
  s->addingOff = false;
  s->deletions = TmqUdDeletedIds{};
  s->entries = nullptr;
  std::memset(s->pinnedStamp, 0, sizeof s->pinnedStamp);
  std::memset(s->lastAddition, 0, sizeof s->lastAddition);
}

// The longer header form sets the limit: 84 + 200 * 52 = 10484 bytes. That also covers 200 records
// behind the 12-byte header, which need 10412.
uint32_t max_old_dest_bytes() { return old_dest::kHeaderSize + old_dest::kMaxRecords * old_dest::kRecordSize; }

// The records of an old-destination file (`bytes`, its first bytes; `length`,
// the whole file's) and their number; false when neither form accepts it.
bool old_dest_records(const std::vector<uint8_t>& bytes, uint64_t length, ByteSpan* records, int* number) {
  const ByteSpan f(bytes.data(), bytes.size());
  // Once the magic matches, the file is judged as the header form alone: a bad header, count or
  // digest refuses it and never falls through to the looser short form.
  if (bytes.size() >= old_dest::kHeaderSize && f.u32(kUdOldHeaderMagic) == kUdOldMagic) {
    const TmqUdOldExpected expected{old_dest::kHeaderVersion, old_dest::kHeaderName};
    if (!tmq_ud_CheckOldHeader(bytes.data(), bytes.size(), &expected)) return false;
    // The count is a signed 16-bit value, so 0xFFFF becomes -1 and is refused by the range test.
    const int n = static_cast<int16_t>(f.u16(old_dest::kHeaderCount));
    if (n < 1 || n > old_dest::kMaxRecords) return false;
    *records = f.sub(old_dest::kHeaderSize, static_cast<size_t>(n) * old_dest::kRecordSize);
    // An empty span means the records do not fit into the bytes read. It is tested first so that
    // the digest is taken only over records that are there.
    if (records->size == 0 ||
        !tmq_util_Md5Check(records->data, static_cast<int32_t>(records->size), bytes.data() + old_dest::kHeaderDigest))
      return false;
    *number = n;
    return true;
  }
  if (bytes.size() < old_dest::kShortSize) return false;
  const int n = static_cast<int16_t>(f.u16(old_dest::kShortCount));
  // One matching sign is enough. The last compares the whole file's length, not that of the bytes
  // read: 3 records need 12 + 3 * 52 = 168. The test for n >= 0 comes first because a negative
  // count would turn into a huge unsigned number.
  const bool accepted = f.u32(old_dest::kShortMagic) == old_dest::kShortMagicValue ||
                        f.u32(old_dest::kShortWord) == 0 || f.u16(old_dest::kShortMark) == old_dest::kShortMarkValue ||
                        (n >= 0 && length == old_dest::kShortSize + uint64_t(n) * old_dest::kRecordSize);
  if (!accepted || n <= 0) return false;
  // Unlike the header form, a count above 200 is not refused here; the first 200 records are
  // taken.
  const int read = n < old_dest::kMaxRecords ? n : old_dest::kMaxRecords;
  *records = f.sub(old_dest::kShortSize, static_cast<size_t>(read) * old_dest::kRecordSize);
  if (records->size == 0) return false;  // every record must be there
  *number = read;
  return true;
}

}  // namespace

void tmq_ud_hispos_DecodeItem(const uint8_t* bytes, TmqHisPosItem* out) {
  // The flags and both coordinates follow each other from offset 0, so they are read in sequence;
  // the later fields are reached by seeking to their offsets.
  ByteReader r(bytes, his_pos_item::kSize);
  *out = TmqHisPosItem{};
  out->flags = r.u32();
  out->x = r.i32();
  out->y = r.i32();
  r.seek(his_pos_item::kName);
  read_name(r, out->name, kHisPosNameUnits);
  r.seek(his_pos_item::kText);
  read_name(r, out->text, kHisPosNameUnits);
  r.seek(his_pos_item::kCloudId);
  out->cloudId = r.u32();
  r.seek(his_pos_item::kStamp);
  r.bytes(out->stamp, kUdTimeTextSize);
  r.seek(his_pos_item::kChange);
  out->changeNumber = r.u32();
}

// Writes each field at its own offset, so `out` needs room for a full 164-byte record. The names
// go out with all 32 units, including whatever stands behind the terminator.
void tmq_ud_hispos_EncodeItem(const TmqHisPosItem& item, uint8_t* out) {
  wr_u32(out + his_pos_item::kFlags, item.flags);
  wr_i32(out + his_pos_item::kX, item.x);
  wr_i32(out + his_pos_item::kY, item.y);
  for (int i = 0; i < kHisPosNameUnits; ++i) {
    wr_u16(out + his_pos_item::kName + 2 * i, item.name[i]);
    wr_u16(out + his_pos_item::kText + 2 * i, item.text[i]);
  }
  wr_u32(out + his_pos_item::kCloudId, item.cloudId);
  std::memcpy(out + his_pos_item::kStamp, item.stamp, kUdTimeTextSize);
  wr_u32(out + his_pos_item::kChange, item.changeNumber);
}

void tmq_ud_hispos_WidenItem(const uint8_t* bytes, TmqHisPosItem* out) {
  ByteReader r(bytes, his_pos_item_v0::kSize);
  *out = TmqHisPosItem{};
  constexpr uint32_t kKept = (1u << 19) - 1;  // kind, sequence number and the changed flag
  // Bits 19 to 23 of the old word are dropped and only the added bit is set in their place:
  // 0x00F80013 becomes 0x00080013, which keeps kind 3 and sequence number 2.
  out->flags = (r.u32() & kKept) | kHisPosAdded;
  out->x = r.i32();
  out->y = r.i32();
  r.seek(his_pos_item_v0::kName);
  read_name(r, out->name, kHisPosNameUnits);
  r.seek(his_pos_item_v0::kCloudId);
  out->cloudId = r.u32();
  r.seek(his_pos_item_v0::kStamp);
  r.bytes(out->stamp, kUdTimeTextSize);
  // The old record has no change number. The second text, which it lacks too, stays empty from the
  // reset above.
  out->changeNumber = 1;
}

TmqHisPosState* tmq_ud_hispos_GetState() { return &g_state; }

bool tmq_ud_hispos_PinnedFirst(const TmqHisPosState* s) {
  return s->count > 0 && tmq_ud_hispos_Kind(s->entries[0].flags) == kHisPosStart;
}

namespace {
// Units behind the terminator do not count, so leftovers there cannot make equal names differ. The
// bound also ends the comparison for two fields without a terminator.
bool same_name(const char16_t* a, const char16_t* b) {
  for (int i = 0; i < kHisPosNameUnits; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}
}  // namespace

// Kind, sequence number, second text and cloud identifier play no part in the match, so a waypoint
// and a destination with the same position and name are one place. The lowest index, the oldest
// entry, wins.
int tmq_ud_hispos_FindEntry(const TmqHisPosState* s, const TmqHisPosItem& r) {
  if (r.name[0] == 0) return -1;
  for (int i = 0; i < s->count; ++i) {
    const TmqHisPosItem& e = s->entries[i];
    if (e.x == r.x && e.y == r.y && same_name(e.name, r.name)) return i;
  }
  return -1;
}

void tmq_ud_hispos_ListDeleted(TmqHisPosState* s, const TmqHisPosItem& e) {
  // The list is marked for writing only when the identifier was really added; otherwise the file's
  // deletion block needs no new write.
  if (e.cloudId != 0 && tmq_ud_AddDeletedId(&s->deletions, e.cloudId)) s->deletionsDirty = true;
}

void tmq_ud_hispos_RemoveAt(TmqHisPosState* s, int i) {
  // The ranges overlap, hence memmove. `count` must still be the old one: with 5 entries and i =
  // 1, three are moved. For the last entry nothing moves, and the caller only lowers the count.
  std::memmove(&s->entries[i], &s->entries[i + 1], (s->count - 1 - i) * sizeof(TmqHisPosItem));
}

uint32_t tmq_ud_hispos_SetupList(TmqHisPosState* s, void* block, const TmqCreateParams* params) {
  // Missing creation parameters count as capacity 0.
  return tmq_ud_SetupListStore(s, block, params != nullptr ? params->hisPosCapacity : 0, 0, &TmqHisPosState::entries,
                               clear_fields, tmq_ud_hispos_SyncOps(), kUdSyncHisPosition, [](TmqHisPosState*) {});
}

void tmq_ud_hispos_Release(TmqHisPosState* s) {
  if (s == nullptr) return;
  // The sync part is released while the state is still whole. Once the fields are cleared the
  // entries pointer is null, and loading and writing then report that the store is not set up.
  tmq_ud_ReleaseStoreSync(&s->sync);
  clear_fields(s);
}

// The -3 case also clears the deletion flag, so a caller that wants both a mark and the deletion
// list written sets that flag after this call. An index of -1 changes nothing.
void tmq_ud_hispos_MarkDirty(TmqHisPosState* s, int index, int k) {
  if (s == nullptr) return;
  if (index == -3) {
    s->dirty = TmqUdDirtyRange{};
    s->headerPending = s->deletionsDirty = false;
  } else if (index == -2) {
    // A dirty range needs no separate header mark, because every write that goes through puts in
    // the header too.
    if (s->dirty.first == kUdDirtyNone) s->headerPending = true;
  } else if (index >= 0) {
    tmq_ud_MarkChanged(&s->dirty, index, k, s->capacity, s->capacity);
  }
}

// With 5 entries and no pinned start, positions 0 to 4 give entries 4, 3, 2, 1, 0. With a pinned
// start they give 0, 4, 3, 2, 1.
int tmq_ud_hispos_EntryOfView(const TmqHisPosState* s, int b) {
  const int c = s->count;
  if (b < 0 || b >= c) return -1;
  if (tmq_ud_hispos_PinnedFirst(s)) return b == 0 ? 0 : c - b;
  return c - 1 - b;
}

int tmq_ud_hispos_WriteFile(TmqHisPosState* s, uint8_t* headerOut) {
  if (s == nullptr || s->entries == nullptr) return kUdNotReady;
  // With nothing pending the file is not even opened, so `headerOut` is left untouched although
  // the result is success.
  if (s->dirty.first == kUdDirtyNone && !s->headerPending && !s->deletionsDirty) return kUdOk;
  uint8_t header[kHisPosHeaderLength] = {};
  TmqUdFile* f = tmq_ud_OpenOrCreate(kHisPosFileName, header);
  if (f == nullptr) return kUdSeekFailed;
  // A file made by this open holds nothing yet: everything goes in.
  const bool whole = tmq_ud_WasCreated(f);

  const int cap = s->capacity;
  // Both lists are encoded in full even when only a few records will be written, because the
  // header's section blocks are made from the complete bytes.
  const std::vector<uint8_t> ids = tmq_ud_EncodeIds(s->deletions.ids, s->deletions.count);
  const std::vector<uint8_t> entries = encode_entries(s);
  std::memcpy(header + kHisPosPinnedStamp, s->pinnedStamp, kUdTimeTextSize);
  // The block reserves room for the full capacity, not for the current count. That keeps the
  // entries at a fixed offset while the deletion list grows and shrinks.
  tmq_ud_WriteSection(header, kHisPosDeletionBlock, static_cast<uint16_t>(s->deletions.count),
                      static_cast<uint16_t>(cap), kHisPosDeletionOffset, 4u * cap, ids.data(), ids.size());
  const uint32_t entryOffset = tmq_ud_hispos_EntryOffset(cap);
  tmq_ud_WriteSection(header, kHisPosEntryBlock, static_cast<uint16_t>(s->count), static_cast<uint16_t>(cap),
                      entryOffset, static_cast<uint32_t>(cap * his_pos_item::kSize), entries.data(), entries.size());

  int status = kUdOk;
  bool ok = true;
  if (whole || s->deletionsDirty) ok = tmq_ud_WriteAt(f, kHisPosDeletionOffset, ids.data(), ids.size(), &status);
  if (ok)
    ok =
        tmq_ud_WriteDirtyRecords(f, entryOffset, entries, his_pos_item::kSize, s->count, cap, s->dirty, whole, &status);
  if (!ok) {
    tmq_ud_Abandon(f);  // the old file stays as it was; what is pending stays pending
    return status;
  }
  // The header goes in after the data it describes. If this fails, the marks are still set and the
  // next write tries the same parts again.
  status = tmq_ud_WriteStoreHeader(f, header, kUdKindHisPosition, &s->sync.job);
  if (status != kUdOk) return status;
  if (headerOut != nullptr) std::memcpy(headerOut, header + kUdHeaderCreated, kUdHeaderOwnFields - kUdHeaderCreated);
  // Only a completed write may clear the marks.
  tmq_ud_hispos_MarkDirty(s, -3, 0);
  return kUdOk;
}

int tmq_ud_hispos_ImportOldDest(TmqHisPosState* s) {
  TmqUdFile* f = tmq_ud_Open(kHisPosOldDestFileName, "rb");
  if (f == nullptr) return 0;
  const int32_t length = tmq_ud_Length(f);
  std::vector<uint8_t> bytes;
  if (length > 0 && tmq_ud_Seek(f, 0, SEEK_SET) == 0) {
    // At most 10484 bytes are read, however long the file is; `length` keeps the true size for the
    // check of the short form.
    bytes.assign(static_cast<uint32_t>(length) < max_old_dest_bytes() ? length : max_old_dest_bytes(), 0);
    if (tmq_ud_Read(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
  }
  tmq_ud_Close(f);
  ByteSpan records{};
  int number = 0;
  // `records` points into `bytes`, so the vector has to live until the loop below is done.
  if (bytes.empty() || !old_dest_records(bytes, static_cast<uint64_t>(length), &records, &number)) return 0;

  // The entries array holds only `capacity` places, so the file's newest records are preferred.
  // With 5 records and room for 3, m is 3; if the first has type 0 it is skipped and m drops to 2,
  // so file records 1 and 2 go to entries 1 and 0.
  int m = number < s->capacity ? number : s->capacity;
  int first = 0;
  if (rd_u32(records.data + old_dest::kType) == 0) {
    first = 1;
    --m;
  }
  for (int j = 0; j < m; ++j) {
    ByteReader r(records.sub((first + j) * old_dest::kRecordSize, old_dest::kRecordSize));
    TmqHisPosItem& e = s->entries[m - 1 - j];  // the file's first record is the newest
    e = TmqHisPosItem{};
    const uint32_t type = r.u32();
    e.x = r.i32();
    e.y = r.i32();
    r.seek(old_dest::kName);
    for (int u = 0; u < old_dest::kNameUnits; ++u) e.name[u] = static_cast<char16_t>(r.u16());
    e.name[old_dest::kNameUnits - 1] = 0;
    // Types other than 1, 3 and 4 keep kind 0 but are still taken over. Type 4 becomes a waypoint
    // with sequence number 1, giving the flags 2 + (1 << 3) + (1 << 18) = 0x4000A.
    uint32_t kind = kHisPosNone, sequence = 0;
    if (type == 1) {
      kind = kHisPosWaypoint;
    } else if (type == 3) {
      kind = kHisPosDestination;
    } else if (type == 4) {
      kind = kHisPosWaypoint;
      sequence = 1;
    }
    e.flags = kind | (sequence << kHisPosSequenceShift) | kHisPosChanged;
    e.changeNumber = 1;
  }
  // m can be 0 when the only record was skipped, or -1 when the capacity was 0 as well.
  s->count = static_cast<int16_t>(m > 0 ? m : 0);
  return m > 0 ? 1 : 0;
}

TmqHisPosLoad tmq_ud_hispos_Load() {
  TmqHisPosState* s = &g_state;
  s->count = 0;
  // Everything counts as pending until a file has been read, so the paths that find no usable file
  // write the whole list.
  tmq_ud_hispos_MarkDirty(s, s->capacity, 0);
  if (s->entries == nullptr) return kHisPosNoStore;

  uint8_t header[kHisPosHeaderLength];
  uint32_t versionB = 0;
  TmqUdFile* f = nullptr;
  const TmqUdHeaderState h = tmq_ud_OpenStoreFile(kHisPosFileName, kUdKindHisPosition, header, &versionB, &f);
  if (h == kUdHeaderMissing) {
    const int taken = tmq_ud_hispos_ImportOldDest(s);
    TmqUdSyncWords w{};
    // Imported places carry change number 1, and the store's change word has to agree with that.
    w.word[kUdWordNextChange] = taken ? 1 : 0;
    tmq_ud_SetSyncWords(&s->sync.job, w);
    tmq_ud_hispos_MarkDirty(s, s->capacity, 0);
    s->deletionsDirty = true;
    // The write's status does not reach the caller; if it fails, the marks stay for a later write.
    // Once the file exists, the next load finds it and does not import again.
    tmq_ud_hispos_WriteFile(s, nullptr);
    return kHisPosCreated;
  }
  if (h == kUdHeaderInvalid) {
    // The framework kept the file aside; the empty store takes its place.
    s->deletionsDirty = true;
    tmq_ud_hispos_WriteFile(s, nullptr);
    return kHisPosRefused;
  }
  const Sections read = read_sections(f, header, versionB, s);
  // Closed before any branch below, since each may open the same file for writing or move it
  // aside.
  tmq_ud_Close(f);
  if (read == Sections::kCurrent) {
    uint32_t words[4] = {};
    // Files with a minor version below 6 are given zero sync words.
    if (versionB >= 6) tmq_ud_HeaderSyncWords(header, words);
    tmq_ud_SetSyncWords(&s->sync.job, TmqUdSyncWords{{words[0], words[1], words[2], words[3]}});
    // Read before the removal, which may change the marks itself. In the test below the removal
    // stands first so that it runs even when a rewrite is already due.
    const bool marked = s->dirty.first != kUdDirtyNone;
    if (!drop_pinned_starts(s) && !marked) return kHisPosLoaded;
    tmq_ud_hispos_WriteFile(s, nullptr);
    return kHisPosRewritten;
  }
  if (read == Sections::kWidened) {
    drop_pinned_starts(s);
    // Marked again after the removal, so that the full list goes out whatever marks that step
    // left.
    tmq_ud_hispos_MarkDirty(s, s->capacity, 0);
    s->deletionsDirty = true;
    tmq_ud_hispos_WriteFile(s, nullptr);
    return kHisPosRewritten;
  }
  // Short or partly damaged: keep the file as it was found, then write back
  // what did check, whole, in a new file.
  drop_pinned_starts(s);
  // Has to come before the write, which would otherwise open the damaged file and change it in
  // place.
  tmq_ud_SetAsideInUserFolder(kHisPosFileName);
  tmq_ud_hispos_MarkDirty(s, s->capacity, 0);
  s->deletionsDirty = true;
  tmq_ud_hispos_WriteFile(s, nullptr);
  return kHisPosDamaged;
}
