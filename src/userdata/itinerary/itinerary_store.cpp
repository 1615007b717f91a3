// The itinerary store.
#include "userdata/itinerary/itinerary_store.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/api_tables.h"
#include "core/core_block.h"
#include "core/digest.h"
#include "platform/script.h"
#include "userdata/file/ud_file.h"
#include "userdata/file/ud_header.h"
#include "userdata/route/scheme_import.h"
#include "userdata/route/scheme_store.h"
#include "userdata/store/store_framework.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

using namespace itinerary_file;
using namespace itinerary_record;

namespace {

// Written into the header by encode and handed, with the two versions, to the header check in
// parse. The spelling is part of the stored format and has to stay as it is.
constexpr const char* kKindName = "Quelvard@ZCloud Itineray";
constexpr uint32_t kVersionA = 1;
constexpr uint32_t kVersionB = 6;
// The position in this table is the kind index, which is also stored in bits 9-12 of a record's
// flag word, so the order is fixed by existing data.
constexpr const char* kFiles[kItineraryKinds] = {"RPRouteSchemeParams.qvd", "DetourItinerary.qvd",
                                                 "TruckItinerary.qvd",      "CommuterItinerary.qvd",
                                                 "TravelItinerary.qvd",     "PersonalItinerary.qvd"};
// Parallel to kFiles: entry i is the sync type under which tmq_ud_it_Setup registers kind i.
constexpr int32_t kSyncTypes[kItineraryKinds] = {kUdSyncItinerary0, kUdSyncItinerary1, kUdSyncItinerary2,
                                                 kUdSyncItinerary3, kUdSyncItinerary4, kUdSyncItinerary5};

// One stored record with its index checksum. A damaged record keeps its place in the list, so the
// indexes of the others do not shift: lookups and exports pass over it, Get and Update refuse it,
// and Delete can still remove it. parse refuses records shorter than kLists, so the fixed fields
// can be read without a further length check.
struct Record {
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;    // as the index holds it
  bool intact = true;  // the bytes match their CRC and their own counts
};

uint32_t crc_of(const std::vector<uint8_t>& b) {
  return static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
}

// One store in memory. A capacity above 0 means the kind is set up; loaded means its file has been
// read since then. The sync job is given pointers to the kind and to count16, so a Kind must not
// move while it is registered.
struct Kind {
  int index = 0;
  int16_t capacity = 0;
  bool loaded = false;
  std::vector<Record> records;  // oldest first
  // Cloud identifiers of records deleted here, at most capacity of them. They go out with an
  // export, and keep a later merge from bringing the records back.
  std::vector<uint32_t> deleted;
  int16_t count16 = 0;  // the record count the sync job sends
  TmqUdStoreSync sync;
  // An export's changes, applied when its upload succeeds.
  std::unique_ptr<Kind> staged;
};

struct ItineraryState {
  Kind kinds[kItineraryKinds];
  // Index of the selected kind, or -1 when none is usable.
  int current = -1;
};
ItineraryState g_state;

// Null both when nothing is selected and when the selected kind has no capacity, so callers need a
// single test. It does not load the kind.
Kind* current() {
  if (g_state.current < 0) return nullptr;
  Kind& k = g_state.kinds[g_state.current];
  return k.capacity > 0 ? &k : nullptr;
}
// Callers count from the newest record, the vector from the oldest. With 5 records, index 0 gives
// position 4 and index 4 gives position 0. The index must already be checked against the size; a
// larger one would wrap round.
size_t at_index(const Kind& k, int32_t index) { return k.records.size() - 1 - static_cast<size_t>(index); }
uint32_t flags_of(const Record& r) { return rd_u32(r.bytes.data() + kFlags); }

// Has to follow the last change to the bytes, since the CRC covers the whole record. It also
// declares the record intact, so it must not be used on one that failed its check.
void seal(Record* r) {
  r->crc = crc_of(r->bytes);
  r->intact = true;
}

// The file of a kind, built whole.
std::vector<uint8_t> encode(const Kind& k, bool compact, const std::vector<size_t>* selected) {
  // The user's file reserves room for capacity identifiers and index entries; a compact image has
  // just what is used. With capacity 20, 2 deleted identifiers and 3 records, the file holds 80
  // identifier bytes and 20 entries, the image 8 bytes and 3 entries.
  const size_t cap = compact ? 0 : size_t(k.capacity);
  const size_t ids = compact ? k.deleted.size() : cap;
  // The list points into k.records, which must not change until the file is built. The positions
  // in selected are vector positions, oldest first, not the caller's indexes.
  std::vector<const Record*> list;
  if (selected)
    for (size_t i : *selected) list.push_back(&k.records[i]);
  else
    for (const Record& r : k.records) list.push_back(&r);
  const size_t entries = compact ? list.size() : cap;
  std::vector<uint8_t> f(kItineraryHeaderLength + ids * 4 + entries * kUdIndexEntrySize, 0);
  uint8_t* h = f.data();
  const uint32_t idAt = kItineraryHeaderLength;
  const uint32_t indexAt = static_cast<uint32_t>(idAt + ids * 4);
  for (size_t i = 0; i < k.deleted.size() && i < ids; ++i) wr_u32(h + idAt + 4 * i, k.deleted[i]);
  // Offsets count from the start of the data area, not of the file, and run without gaps; parse
  // insists on that. Records of 400 and 500 bytes get offsets 0 and 400.
  uint32_t offset = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    uint8_t* e = h + indexAt + i * kUdIndexEntrySize;
    wr_u32(e + kUdIndexEntryOffset, offset);
    wr_u32(e + kUdIndexEntrySizeField, static_cast<uint32_t>(list[i]->bytes.size()));
    // The CRC is the one held, not a fresh one. A damaged record therefore stays recognisable as
    // damaged when the file is written and read again.
    wr_u32(e + kUdIndexEntryCrc, list[i]->crc);
    offset += static_cast<uint32_t>(list[i]->bytes.size());
  }
  const int16_t used = static_cast<int16_t>(k.deleted.size() < ids || compact ? k.deleted.size() : ids);
  wr_i16(h + kDeletedCount, used);
  wr_i16(h + kDeletedRoom, compact ? used : k.capacity);
  wr_u32(h + kDeletedOffset, idAt);
  wr_u32(h + kDeletedSize, static_cast<uint32_t>(ids * 4));
  // Both digests cover the used entries and leave out the spare room behind them; parse checks the
  // same range. An empty table gets no digest and is not checked.
  if (used > 0) tmq_util_Md5(h + idAt, used * 4, h + kDeletedDigest);
  wr_i16(h + kRecordCount, static_cast<int16_t>(list.size()));
  wr_i16(h + kRecordRoom, compact ? static_cast<int16_t>(list.size()) : k.capacity);
  wr_u32(h + kIndexOffset, indexAt);
  wr_u32(h + kIndexSize, static_cast<uint32_t>(entries * kUdIndexEntrySize));
  if (!list.empty()) tmq_util_Md5(h + indexAt, static_cast<int32_t>(list.size() * kUdIndexEntrySize), h + kIndexDigest);
  // Appending may move the vector's storage, so h must not be used from here on; the calls below
  // take f.data() anew.
  for (const Record* r : list) f.insert(f.end(), r->bytes.begin(), r->bytes.end());
  tmq_ud_PutSyncWords(f.data(), &k.sync.job);
  tmq_ud_BuildHeader(f.data(), kKindName, kItineraryHeaderLength, kVersionA, kVersionB);
  return f;
}

// Rewrites the whole file from memory in one item. A failed write abandons the file instead of
// closing it, and a failed close counts as a failed write.
int write_kind(Kind& k) {
  const std::vector<uint8_t> f = encode(k, false, nullptr);
  TmqUdFile* file = tmq_ud_Open(kFiles[k.index], "wb+");
  if (file == nullptr) return kUdOpenFailed;
  if (tmq_ud_Write(f.data(), f.size(), 1, file) != 1) {
    tmq_ud_Abandon(file);
    return kUdWriteFailed;
  }
  return tmq_ud_Close(file) == 0 ? kUdOk : kUdWriteFailed;
}

// kNotOfKind means the header is too short or does not match; kDamaged means the header matched
// but a table or a record's position did not hold. load_kind treats both as unusable.
enum class Parsed { kOk, kNotOfKind, kDamaged };

// Reads a file or image of the kind. `room` caps the records (-1: none).
Parsed parse(const uint8_t* bytes, size_t size, int32_t room, std::vector<Record>* records,
             std::vector<uint32_t>* deleted, TmqUdSyncWords* words, int16_t* storedRoom) {
  const ByteSpan f(bytes, size);
  if (!f.has(0, kItineraryHeaderLength) ||
      !tmq_ud_CheckHeader(bytes, kKindName, kItineraryHeaderLength, kVersionA, kVersionB))
    return Parsed::kNotOfKind;
  if (words) tmq_ud_HeaderSyncWords(bytes, words->word);
  if (storedRoom) *storedRoom = f.i16(kRecordRoom);
  const int32_t ids = f.i16(kDeletedCount);
  const uint32_t idAt = f.u32(kDeletedOffset);
  // The count is widened to 64 bits before the multiplication, so the range check sees the true
  // size. The range is checked first because the digest reads those bytes.
  if (ids < 0 || !f.has(idAt, int64_t{ids} * 4) ||
      (ids > 0 && !tmq_util_Md5Check(bytes + idAt, ids * 4, bytes + kDeletedDigest)))
    return Parsed::kDamaged;
  deleted->clear();
  // Identifiers beyond the room are left out without an error; a room of -1 takes them all.
  for (int32_t i = 0; i < ids && (room < 0 || i < room); ++i) deleted->push_back(rd_u32(bytes + idAt + 4 * i));
  const int32_t n = f.i16(kRecordCount);
  const uint32_t indexAt = f.u32(kIndexOffset);
  if (n < 0 || !f.has(indexAt, int64_t{n} * kUdIndexEntrySize) ||
      (n > 0 && !tmq_util_Md5Check(bytes + indexAt, n * static_cast<int32_t>(kUdIndexEntrySize), bytes + kIndexDigest)))
    return Parsed::kDamaged;
  // The data area follows the index area as the header sizes it.
  const uint64_t dataAt = uint64_t{indexAt} + f.u32(kIndexSize);
  records->clear();
  uint64_t expect = 0;
  // With a room given, the first entries are kept, which are the oldest. A file of 25 records read
  // with room 20 yields the first 20.
  const int32_t keep = room >= 0 && n > room ? room : n;
  for (int32_t i = 0; i < keep; ++i) {
    const uint8_t* e = bytes + indexAt + size_t(i) * kUdIndexEntrySize;
    const uint32_t offset = rd_u32(e + kUdIndexEntryOffset), length = rd_u32(e + kUdIndexEntrySizeField);
    // Each record must start where the previous one ended: after lengths 400 and 500 the next
    // offset must be 900. A length below kLists could not hold the fixed fields. One bad entry
    // fails the whole file, whereas a bad CRC below marks just its own record.
    if (offset != expect || length < kLists || length > kItineraryMaxRecord ||
        !f.has(static_cast<int64_t>(dataAt + offset), length))
      return Parsed::kDamaged;
    Record r;
    r.bytes.assign(bytes + dataAt + offset, bytes + dataAt + offset + length);
    r.crc = rd_u32(e + kUdIndexEntryCrc);
    // The CRC shows that the bytes are as written, the second test that the record's own counts
    // stay inside them. Both are needed before Unpack or GetInPlace may follow those counts.
    r.intact = crc_of(r.bytes) == r.crc && tmq_ud_it_Consistent(r.bytes.data(), r.bytes.size());
    records->push_back(std::move(r));
    expect = uint64_t{offset} + length;
  }
  return Parsed::kOk;
}

// An older route scheme as an itinerary record.
Record from_scheme(const TmqSchemeEntry& e, int kind) {
  // The old district value becomes the low part of the point's flag word, with bit 31 set. The
  // word, data and length of the point stay at their defaults, as nothing is carried over for
  // them.
  auto point = [](const TmqSchemePoint& p) {
    TmqItineraryPoint q;
    q.x = p.x;
    q.y = p.y;
    std::memcpy(q.text, p.name, sizeof q.text);
    q.flags = static_cast<uint32_t>(p.district) | 0x80000000u;
    return q;
  };
  TmqItinerary r;
  // Of the old flags the low 8 bits survive; the changed bit and the kind are added. Old flags
  // 0x1234 for kind 0 become 0x34 | 0x100 = 0x134.
  r.flags = (e.record.flags & 0xFF) | kItineraryChanged | (uint32_t(kind) << kItineraryKindShift);
  std::memcpy(r.name, e.record.name, sizeof r.name);
  r.first = point(e.record.start);
  r.second = point(e.record.destination);
  r.word264 = e.record.value1;
  r.word268 = e.record.value2;
  // The itinerary holds bare pointers into these vectors, so they have to live until
  // tmq_ud_it_Pack has run.
  std::vector<TmqItineraryPoint> l1, l2;
  for (const TmqSchemePoint& p : e.list1) l1.push_back(point(p));
  for (const TmqSchemePoint& p : e.list2) l2.push_back(point(p));
  r.list1 = l1.data();
  r.count1 = static_cast<uint16_t>(l1.size());
  r.list2 = l2.data();
  r.count2 = static_cast<uint16_t>(l2.size());
  r.cloudId = e.record.cloudId;
  Record out;
  out.bytes = tmq_ud_it_Pack(r);
  // The 16 stamp bytes are written into the packed record, as TmqItinerary has no field for them.
  // A scheme whose stamp is empty gets a new one.
  if (e.record.stamp[0])
    std::memcpy(out.bytes.data() + kStamp, e.record.stamp, 16);
  else
    tmq_ud_TimeText(out.bytes.data() + kStamp);
  wr_u32(out.bytes.data() + kChangeNumber, 1);
  seal(&out);
  return out;
}

// Returns false when the file could not be read and true with an empty vector when it exists
// without content. load_kind relies on the difference to decide whether there is anything to set
// aside.
bool read_user_file(const char* name, std::vector<uint8_t>* out) {
  size_t n = 0;
  const char* folder = tmq_ud_UserFolder(&n);
  char path[kUdPathCapacity];
  if (folder == nullptr || !tmq_ud_JoinPath(path, folder, n, name)) return false;
  uint8_t* b = nullptr;
  int32_t len = 0;
  int heap = 0;
  const int r = tmq_ud_ReadWholeFile(path, &b, &len, &heap);
  if (r == kUdEmptyFile) {
    out->clear();
    return true;
  }
  if (r != kUdOk) return false;
  // The bytes are copied so that the reader's buffer can be given back at once, with the heap
  // value it came with.
  out->assign(b, b + len);
  tmq_ud_FreeWholeFile(b, heap);
  return true;
}

// Empties what the kind holds and zeroes its sync words, but leaves index, capacity, the loaded
// mark and the sync registration alone. Callers set those themselves.
void reset_kind(Kind& k) {
  k.records.clear();
  k.deleted.clear();
  k.staged.reset();
  tmq_ud_SetSyncWords(&k.sync.job, TmqUdSyncWords{});
  k.sync.job.jobState = k.sync.job.resultState = -1;
  k.count16 = 0;
}

// A kind loaded from its file: what it holds, for the run's journal.
void journal_load(const Kind& k, bool converted) {
  if (!plat::journal_active()) return;
  plat::journal_event("itineraries", "\"index\":" + std::to_string(k.index) + ",\"capacity\":" +
                                         std::to_string(k.capacity) + ",\"count\":" +
                                         std::to_string(k.records.size()) + ",\"converted\":" +
                                         (converted ? "true" : "false"));
}

// Reads the kind's file once; later calls return at the first test until something clears the
// loaded mark. An unusable or missing file ends as a freshly written one, either empty or filled
// with converted schemes.
void load_kind(Kind& k) {
  if (k.capacity <= 0 || k.loaded) return;
  // Set before the work, so a file that cannot be read or written is not tried again on each call.
  k.loaded = true;
  reset_kind(k);
  std::vector<uint8_t> bytes;
  const bool present = read_user_file(kFiles[k.index], &bytes);
  TmqUdSyncWords words{};
  int16_t storedRoom = 0;
  Parsed p = present ? parse(bytes.data(), bytes.size(), k.capacity, &k.records, &k.deleted, &words, &storedRoom)
                     : Parsed::kNotOfKind;
  if (p == Parsed::kOk) {
    tmq_ud_SetSyncWords(&k.sync.job, words);
    k.count16 = static_cast<int16_t>(k.records.size());
    // A different stored room means the capacity has changed since the file was written, for
    // example from 20 to 30; rewriting lays the tables out for the new one. The result is ignored,
    // since the records are already in memory.
    if (storedRoom != k.capacity && !k.records.empty()) write_kind(k);
    journal_load(k, false);
    return;
  }
  // Not a usable file: kind 0 takes the older route schemes, from the same
  // file or from the older route-parameter file; the file is kept aside first.
  k.records.clear();
  // parse may have filled both lists in part before it found the damage, so they are emptied
  // before conversion.
  k.deleted.clear();
  bool converted = false;
  if (k.index == 0) {
    std::vector<TmqSchemeEntry> schemes;
    std::vector<uint32_t> ids;
    // The present file is tried as a scheme file first; the older file is opened just when that
    // gives nothing.
    converted = present && tmq_ud_rs_ReadSchemes(bytes.data(), bytes.size(), k.capacity, &schemes, &ids) == kUdOk;
    std::vector<uint8_t> old;
    if (!converted && read_user_file(kSchemeOldFileName, &old))
      converted = tmq_ud_rs_ConvertOldFile(old.data(), old.size(), k.capacity, &schemes);
    if (converted) {
      // The first scheme becomes the newest itinerary.
      for (size_t i = schemes.size(); i-- > 0;) k.records.push_back(from_scheme(schemes[i], 0));
      // The scheme file's deleted identifiers are taken over within the same limit that
      // add_deleted keeps.
      for (size_t i = 0; i < ids.size() && i < size_t(k.capacity); ++i) k.deleted.push_back(ids[i]);
      tmq_ud_NextChangeNumber(&k.sync.job);
    }
  }
  // This must come before write_kind, which opens the same name with "wb+" and would wipe the
  // content. A missing or empty file has nothing to keep.
  if (present && !bytes.empty()) tmq_ud_SetAsideInUserFolder(kFiles[k.index]);
  k.count16 = static_cast<int16_t>(k.records.size());
  write_kind(k);
  journal_load(k, converted);
}

// Writes a change; on failure the kind goes back to what its file holds.
int commit(Kind& k) {
  const int r = write_kind(k);
  k.count16 = static_cast<int16_t>(k.records.size());
  if (r != kUdOk) {
    k.loaded = false;
    load_kind(k);
  }
  return r;
}

// A record taken from an imported file counts as a local change.
void mark_local_change(Kind& k, Record* r) {
  wr_u32(r->bytes.data() + kFlags, flags_of(*r) | kItineraryChanged);
  wr_u32(r->bytes.data() + kChangeNumber, tmq_ud_NextChangeNumber(&k.sync.job));
}

// For edits made through the store: sets the changed bit, a new time stamp and the next change
// number. The caller seals the record afterwards.
void stamp_change(Kind& k, Record* r) {
  wr_u32(r->bytes.data() + kFlags, flags_of(*r) | kItineraryChanged);
  tmq_ud_TimeText(r->bytes.data() + kStamp);
  wr_u32(r->bytes.data() + kChangeNumber, tmq_ud_NextChangeNumber(&k.sync.job));
}

// Compares up to and including the terminator, so bytes behind it do not matter. A name without
// one must agree in all 64 units.
bool same_name(const Record& r, const char16_t* name) {
  for (int i = 0; i < 64; ++i) {
    const char16_t c = rd_u16(r.bytes.data() + kName + 2 * i);
    if (c != name[i]) return false;
    if (c == 0) return true;
  }
  return true;
}

// Identifier 0 means the record never received one, so there is nothing to report. When the list
// is full, further identifiers are dropped.
void add_deleted(Kind& k, uint32_t id) {
  if (id != 0 && k.deleted.size() < size_t(k.capacity)) k.deleted.push_back(id);
}

// ---- synchronisation hooks ----
uint32_t hook_size(void* store, int) {
  const Kind& k = *static_cast<Kind*>(store);
  size_t n = kItineraryHeaderLength + size_t(k.capacity) * 16;
  for (const Record& r : k.records) n += r.bytes.size();
  return static_cast<uint32_t>(n);
}

// Builds the image from a copy of the kind, since the upload may still fail. Assigned identifiers
// and cleared changed bits live in that copy until hook_state reports success. A since of 0 with
// no selector exports everything; otherwise just the records past the threshold go out.
int hook_export(void* store, uint32_t since, const char* selector, uint8_t* image, uint32_t* size) {
  Kind& k = *static_cast<Kind*>(store);
  uint32_t threshold = 0;
  const bool selective = since != 0 || selector != nullptr;
  // Without a buffer the call merely asks whether the range can be exported; nothing is staged.
  if (image == nullptr || size == nullptr) return tmq_ud_CheckExportRange(&k.sync.job, since, selector, &threshold);
  if (*size < hook_size(store, 1)) return kUdBadArgument;
  if (selective && tmq_ud_CheckExportRange(&k.sync.job, since, selector, &threshold) != kUdOk) return kUdNothing;
  auto next = std::make_unique<Kind>();
  next->index = k.index;
  next->capacity = k.capacity;
  next->records = k.records;
  next->deleted = k.deleted;
  std::vector<size_t> selected;
  for (size_t i = 0; i < next->records.size(); ++i) {
    Record& r = next->records[i];
    // A damaged record is not sent, but stays in the staged copy, so a successful upload does not
    // remove it.
    if (!r.intact) continue;
    // Read before the bit is cleared below, because the selection depends on it.
    const bool flagged = (flags_of(r) & kItineraryChanged) != 0;
    const bool take = !selective || tmq_ud_RecordExported(flagged, rd_u32(r.bytes.data() + kChangeNumber), threshold);
    // The identifier is derived from the stamp and the record's bytes while its own field is still
    // 0. Records that are not selected get one too. An existing identifier is kept, as merges
    // match on it.
    if (rd_u32(r.bytes.data() + kCloudId) == 0)
      wr_u32(r.bytes.data() + kCloudId, tmq_hc_MakeRecordId2(reinterpret_cast<const char*>(r.bytes.data() + kStamp),
                                                             r.bytes.data(), static_cast<uint32_t>(r.bytes.size())));
    if (flagged) wr_u32(r.bytes.data() + kFlags, flags_of(r) & ~kItineraryChanged);
    seal(&r);
    if (take) selected.push_back(i);
  }
  tmq_ud_SetSyncWords(&next->sync.job, tmq_ud_GetSyncWords(&k.sync.job));
  const std::vector<uint8_t> f = encode(*next, true, &selected);
  // The image already carries the deleted identifiers, so after a successful partial upload they
  // need not be sent again. It must stay behind encode; a full export keeps the list.
  if (selective) next->deleted.clear();
  std::memcpy(image, f.data(), f.size());
  *size = static_cast<uint32_t>(f.size());
  // A second export replaces the staged copy of an earlier one.
  k.staged = std::move(next);
  return kUdOk;
}

// Second half of an export: success moves the staged records in and writes them, failure forgets
// them.
int hook_state(void* store, int success) {
  Kind& k = *static_cast<Kind*>(store);
  if (success) {
    tmq_ud_EndUploadWords(&k.sync.job, 1);
    if (k.staged) {
      k.records = std::move(k.staged->records);
      k.deleted = std::move(k.staged->deleted);
      k.staged.reset();
    }
    return commit(k);
  }
  // Failure: the export's changes are dropped; the kind reads its file again.
  k.staged.reset();
  // The file is read at once when this kind is the selected one; otherwise the cleared mark makes
  // the next SelectKind read it.
  k.loaded = false;
  if (Kind* c = current()) load_kind(*c);
  return kUdOk;
}

// A length of 0 means that data is a server stamp, -1 that the input is a file to import, and
// other lengths that it is a server image. The input is parsed and its records checked before
// anything is changed, and the merge works on a copy of the list that replaces the old one at the
// end.
int hook_merge(void* store, const void* data, int32_t length) {
  Kind& k = *static_cast<Kind*>(store);
  if (length == 0) return tmq_ud_TakeServerStamp(&k.sync.job, data);
  const bool fromFile = length == -1;
  std::vector<uint8_t> bytes;
  if (const int r = tmq_ud_MergeInput(data, length, &bytes); r != kUdOk) return r;
  std::vector<Record> incoming;
  // In a server image this table lists identifiers that still exist, whereas in the store's own
  // file it lists deleted ones. An imported file's table is read but not used.
  std::vector<uint32_t> live;
  if (parse(bytes.data(), bytes.size(), -1, &incoming, &live, nullptr, nullptr) != Parsed::kOk) return kUdCheckFailed;
  // One damaged record rejects the whole input.
  for (const Record& r : incoming)
    if (!r.intact) return kUdCheckFailed;
  std::vector<Record> local = k.records;
  const size_t before = local.size();
  auto id_of = [](const Record& r) { return rd_u32(r.bytes.data() + kCloudId); };
  // Identifiers are compared first, but not for an imported file, whose identifiers are not used
  // for matching; after that the name decides. The search stops at before, so two incoming records
  // of the same name cannot match one another.
  auto find = [&](const Record& in) -> Record* {
    if (!fromFile && id_of(in) != 0)
      for (size_t i = 0; i < local.size() && i < before; ++i)
        if (id_of(local[i]) == id_of(in)) return &local[i];
    std::vector<char16_t> name(64);
    for (int i = 0; i < 64; ++i) name[size_t(i)] = rd_u16(in.bytes.data() + kName + 2 * i);
    name[63] = 0;
    for (size_t i = 0; i < local.size() && i < before; ++i)
      if (local[i].intact && same_name(local[i], name.data())) return &local[i];
    return nullptr;
  };
  if (!fromFile) {
    // The image lists the live identifiers: local records it does not list
    // were deleted elsewhere.
    int32_t unmatched = 0, removed = 0;
    for (const Record& in : incoming)
      if (find(in) == nullptr) {
        // A record deleted here is not added back, so it needs no room and is not counted.
        bool deletedHere = false;
        for (uint32_t id : k.deleted) deletedHere = deletedHere || (id != 0 && id == id_of(in));
        if (!deletedHere) ++unmatched;
      }
    for (const Record& r : local) {
      const uint32_t id = id_of(r);
      bool listed = false;
      for (uint32_t l : live) listed = listed || l == id;
      if (id != 0 && !listed) ++removed;
    }
    // With capacity 20, 18 local records, 1 to be removed and 3 to be added, the test receives 2,
    // 1 and 3. It runs before the list is touched, so a refusal leaves the store as it was.
    if (!tmq_ud_MergeFits(k.capacity - static_cast<int32_t>(local.size()), removed, unmatched)) return kUdFull;
  }
  // Merge into the local list; deletions by the image last, so that matches
  // are found among the records present before the merge.
  for (const Record& in : incoming) {
    Record* match = find(in);
    if (match != nullptr) {
      // The local record wins unless the incoming stamp is newer.
      if (!tmq_ud_IncomingIsNewer(match->bytes.data() + kStamp, in.bytes.data() + kStamp)) continue;
      // Saved because the assignment replaces the whole record. An imported file must not change
      // the identifier under which the record is known to the server.
      const uint32_t keepId = id_of(*match);
      *match = in;
      if (fromFile) {
        wr_u32(match->bytes.data() + kCloudId, keepId);
        mark_local_change(k, match);
      }
      seal(match);
      continue;
    }
    bool deletedHere = false;
    // Deletions made here hold against a server image but not against a file, which the user may
    // import to get records back.
    for (uint32_t id : k.deleted) deletedHere = deletedHere || (!fromFile && id != 0 && id == id_of(in));
    if (deletedHere || local.size() >= size_t(k.capacity)) continue;
    Record added = in;
    if (fromFile) {
      // Identifier 0 makes the record count as new, so the next export gives it one of its own.
      wr_u32(added.bytes.data() + kCloudId, 0);
      mark_local_change(k, &added);
    }
    // The kind bits name the store the record now lives in, whatever the input said. For kind 2
    // they become 2 << 9 = 0x400.
    wr_u32(added.bytes.data() + kFlags,
           (flags_of(added) & ~kItineraryKindMask) | (uint32_t(k.index) << kItineraryKindShift));
    seal(&added);
    local.push_back(std::move(added));
  }
  if (!fromFile) {
    // Runs backwards so that an erase does not shift positions still to be visited. Records with
    // identifier 0 were never uploaded and so cannot be missing from the list; they stay.
    for (size_t i = local.size(); i-- > 0;) {
      const uint32_t id = id_of(local[i]);
      bool listed = false;
      for (uint32_t l : live) listed = listed || l == id;
      if (id != 0 && !listed) local.erase(local.begin() + static_cast<ptrdiff_t>(i));
    }
    const uint32_t g = tmq_ud_MergeImageWords(&k.sync.job, bytes.data());
    // Records still marked as changed are renumbered against the merged sync words. Damaged ones
    // are passed over, because seal would make them appear intact.
    for (Record& r : local) {
      if (!r.intact || !(flags_of(r) & kItineraryChanged)) continue;
      uint32_t cn = rd_u32(r.bytes.data() + kChangeNumber);
      tmq_ud_MergeFlaggedRecord(&k.sync.job, g, &cn);
      wr_u32(r.bytes.data() + kChangeNumber, cn);
      seal(&r);
    }
  }
  k.records = std::move(local);
  return commit(k);
}

constexpr TmqUdStoreOps kOps{hook_size, hook_export, hook_state, hook_merge};

}  // namespace

// An index out of range gives an empty string, not null.
const char* tmq_ud_it_FileName(int kind) { return kind >= 0 && kind < kItineraryKinds ? kFiles[kind] : ""; }

// Registers the kinds with a positive capacity and selects kind 0 if it is among them. No file is
// read here; that is left to Load or SelectKind. Null capacities turn all kinds off.
void tmq_ud_it_Setup(const int16_t capacities[kItineraryKinds]) {
  // Earlier registrations have to be given up first, since the loop resets and registers the same
  // Kind objects again.
  tmq_ud_it_Release();
  for (int i = 0; i < kItineraryKinds; ++i) {
    Kind& k = g_state.kinds[i];
    k.index = i;
    k.capacity = capacities != nullptr && capacities[i] > 0 ? capacities[i] : 0;
    k.loaded = false;
    reset_kind(k);
    if (k.capacity > 0) tmq_ud_SetupStoreSync(&k.sync, &k, &kOps, kSyncTypes[i], &k.count16);
  }
  g_state.current = g_state.kinds[0].capacity > 0 ? 0 : -1;
  if (plat::journal_active() && (g_state.current >= 0 || std::any_of(std::begin(g_state.kinds), std::end(g_state.kinds),
                                                                        [](const Kind& k) { return k.capacity > 0; }))) {
    std::string list;
    for (const Kind& k : g_state.kinds) list += (list.empty() ? "" : ",") + std::to_string(k.capacity);
    plat::journal_event("itinerary_kinds", "\"capacities\":[" + list + "],\"current\":" +
                                               std::to_string(g_state.current));
  }
}

void tmq_ud_it_Load() {
  if (Kind* k = current()) load_kind(*k);
}

// Frees memory and sync slots without writing; the files stay as the last commit left them.
void tmq_ud_it_Release() {
  for (Kind& k : g_state.kinds) {
    if (k.sync.slot >= 0) tmq_ud_ReleaseStoreSync(&k.sync);
    reset_kind(k);
    k.capacity = 0;
    k.loaded = false;
  }
  g_state.current = -1;
}

// Searches from the newest, so of several records with the same name the most recently added is
// found. The result can be passed to Get. A missing name gives -22; no kind and no match both give
// -1.
int32_t tmq_ud_it_FindByName(const char16_t* name) {
  if (name == nullptr) return -22;
  Kind* k = current();
  if (k == nullptr) return -1;
  for (int32_t i = 0; i < static_cast<int32_t>(k->records.size()); ++i) {
    const Record& r = k->records[at_index(*k, i)];
    if (r.intact && same_name(r, name)) return i;
  }
  return -1;
}

int32_t tmq_ud_it_FindByCloudId(uint32_t id) {
  // Several records may carry identifier 0, so it cannot be searched for.
  if (id == 0) return -2;
  Kind* k = current();
  if (k == nullptr) return -1;
  for (int32_t i = 0; i < static_cast<int32_t>(k->records.size()); ++i) {
    const Record& r = k->records[at_index(*k, i)];
    if (r.intact && rd_u32(r.bytes.data() + kCloudId) == id) return i;
  }
  return -1;
}

// The new record becomes index 0 and the others move up by one. A full store refuses it instead of
// dropping the oldest, and a name already present is accepted.
int32_t tmq_ud_it_Add(const TmqItinerary* in) {
  Kind* k = current();
  if (k == nullptr) return kUdNotSetUp;
  if (in == nullptr) return kUdBadArgument;
  if (k->records.size() >= size_t(k->capacity)) return kUdFull;
  if (tmq_ud_it_PackedLength(*in) > kItineraryMaxRecord) return kUdBadArgument;
  tmq_ud_ResetStoreSync(&k->sync);
  Record r;
  r.bytes = tmq_ud_it_Pack(*in);
  // The kind and the identifier belong to the store, so whatever the caller put there is
  // overwritten.
  wr_u32(r.bytes.data() + kFlags, (flags_of(r) & ~kItineraryKindMask) | (uint32_t(k->index) << kItineraryKindShift));
  wr_u32(r.bytes.data() + kCloudId, 0);
  stamp_change(*k, &r);
  seal(&r);
  k->records.push_back(std::move(r));
  return commit(*k);
}

int32_t tmq_ud_it_GetCount() {
  Kind* k = current();
  return k ? static_cast<int32_t>(k->records.size()) : 0;
}

// The pointers and counts in out are input as well: they tell Unpack where it may write and how
// much. An index past the end gives kUdFull.
int32_t tmq_ud_it_Get(int32_t index, TmqItinerary* out) {
  Kind* k = current();
  if (k == nullptr) return kUdNotSetUp;
  if (out == nullptr) return kUdBadArgument;
  if (index < 0) return kUdNegativeIndex;
  if (index >= static_cast<int32_t>(k->records.size())) return kUdFull;
  const Record& r = k->records[at_index(*k, index)];
  if (!r.intact) return kUdCheckFailed;
  tmq_ud_it_Unpack(r.bytes.data(), r.bytes.size(), out);
  return kUdOk;
}

// Replaces a record in place, so its index does not change.
int32_t tmq_ud_it_Update(int32_t index, const TmqItinerary* in) {
  Kind* k = current();
  if (k == nullptr) return kUdNotSetUp;
  if (in == nullptr) return kUdBadArgument;
  if (index < 0) return kUdNegativeIndex;
  if (index >= static_cast<int32_t>(k->records.size())) return kUdFull;
  if (tmq_ud_it_PackedLength(*in) > kItineraryMaxRecord) return kUdBadArgument;
  tmq_ud_ResetStoreSync(&k->sync);
  Record& old = k->records[at_index(*k, index)];
  if (!old.intact) return kUdCheckFailed;
  Record r;
  r.bytes = tmq_ud_it_Pack(*in);
  // The store's own fields come from the stored record.
  const uint32_t own = kItineraryChanged | kItineraryKindMask;
  wr_u32(r.bytes.data() + kFlags, (flags_of(r) & ~own) | (flags_of(old) & own));
  // Copies 24 bytes in one go: identifier, time stamp and change number, which lie together at 300
  // to 323.
  std::memcpy(r.bytes.data() + kCloudId, old.bytes.data() + kCloudId, kLists - kCloudId);
  // With the store's own fields taken over, equal bytes mean that the caller changed nothing, and
  // neither file nor change number is touched. The comparison must come before stamp_change, which
  // would make the records differ.
  if (r.bytes == old.bytes) return kUdOk;
  stamp_change(*k, &r);
  seal(&r);
  old = std::move(r);
  return commit(*k);
}

// Index -1 deletes all records, -2 and below are errors. After a single deletion the older records
// move down by one: of 5 records, deleting index 1 turns index 2 into 1.
int32_t tmq_ud_it_Delete(int32_t index) {
  Kind* k = current();
  if (k == nullptr) return kUdNotSetUp;
  if (k->records.empty()) return kUdNothing;
  if (index <= -2) return kUdNegativeIndex;
  if (index >= static_cast<int32_t>(k->records.size())) return kUdFull;
  tmq_ud_ResetStoreSync(&k->sync);
  tmq_ud_NextChangeNumber(&k->sync.job);
  if (index == -1) {
    // The identifiers have to be collected before the records are cleared.
    for (const Record& r : k->records) add_deleted(*k, rd_u32(r.bytes.data() + kCloudId));
    k->records.clear();
  } else {
    const size_t at = at_index(*k, index);
    add_deleted(*k, rd_u32(k->records[at].bytes.data() + kCloudId));
    k->records.erase(k->records.begin() + static_cast<ptrdiff_t>(at));
  }
  return commit(*k);
}

// Nothing to do, because write_kind opens and closes the file within one call.
int32_t tmq_ud_it_CloseFile() { return kUdOk; }

// Writes the file even without a change. If that fails, memory goes back to the file's content, as
// after other changes.
int32_t tmq_ud_it_Flush() {
  Kind* k = current();
  return k ? commit(*k) : kUdNotSetUp;
}

int32_t tmq_ud_it_SelectKind(int32_t kind) {
  if (tmq_hc_GetCore() == nullptr || tmq_hc_GetCore()->state == nullptr) return kUdNotReady;
  if (kind < 0 || kind >= kItineraryKinds) return kUdBadArgument;
  // Choosing a kind without capacity still returns kUdOk, but leaves nothing selected, so later
  // calls answer kUdNotSetUp or their empty result.
  g_state.current = g_state.kinds[kind].capacity > 0 ? kind : -1;
  tmq_ud_it_Load();
  return kUdOk;
}

int32_t tmq_ud_it_GetKind() { return g_state.current; }

int32_t tmq_ud_it_GetSyncStamp(uint32_t* out) {
  Kind* k = current();
  if (k == nullptr) return kUdNotSetUp;
  if (out == nullptr) return kUdBadArgument;
  *out = tmq_ud_SyncStamp(&k->sync.job);
  return kUdOk;
}

uint32_t tmq_ud_it_GetExportSize() {
  Kind* k = current();
  return k ? hook_size(k, 1) : 0;
}

int32_t tmq_ud_it_ExportPart(uint32_t since, const char* selector, uint8_t* image, uint32_t* size) {
  Kind* k = current();
  return k ? hook_export(k, since, selector, image, size) : kUdNotSetUp;
}

int32_t tmq_ud_it_SetSyncState(int32_t success) {
  Kind* k = current();
  return k ? hook_state(k, success) : kUdNotSetUp;
}

int32_t tmq_ud_it_ImportMerge(const void* data, int32_t length) {
  Kind* k = current();
  return k ? hook_merge(k, data, length) : kUdNotSetUp;
}

namespace {

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
size_t round8(size_t n) { return (n + 7) & ~size_t{7}; }

// What GetInPlace needs for a stored record: the record, the caller's record
// and the three point lists, each aligned.
size_t in_place_size(const Record& r) {
  const uint8_t* b = r.bytes.data();
  const size_t points = size_t(rd_u16(b + kCount1)) + rd_u16(b + kCount2) +
                        ((rd_u32(b + kWord4) & kItineraryList3Mask) >> kItineraryList3Shift);
  // The extra 8 bytes pay for moving the start of an unaligned buffer forward. The record and the
  // structure are rounded so that what follows each is aligned too.
  return 8 + round8(r.bytes.size()) + round8(sizeof(TmqItinerary)) + points * sizeof(TmqItineraryPoint);
}

}  // namespace

// Index -1 asks for the largest size of all records, so one buffer can serve them in turn.
// Negative results are errors: -1 nothing there, -2 index too low, -3 index too high.
int32_t tmq_ud_it_GetRecordBufferSize(int32_t index) {
  Kind* k = current();
  if (k == nullptr || k->records.empty()) return -1;
  if (index < -1) return -2;
  if (index >= static_cast<int32_t>(k->records.size())) return -3;
  if (index >= 0) return static_cast<int32_t>(in_place_size(k->records[at_index(*k, index)]));
  size_t most = 0;
  for (const Record& r : k->records) most = std::max(most, in_place_size(r));
  return static_cast<int32_t>(most);
}

// Lays out in the caller's buffer a copy of the stored record, then a TmqItinerary, then the
// points of the three lists. The result points into that buffer, so it is valid as long as the
// buffer is and nothing is to be freed.
int32_t tmq_ud_it_GetInPlace(int32_t index, TmqItinerary** out, uint8_t* buffer, int32_t size) {
  Kind* k = current();
  if (k == nullptr) return kUdNotSetUp;
  if (out == nullptr || buffer == nullptr || size <= 0) return kUdBadArgument;
  if (index < 0) return kUdNegativeIndex;
  if (index >= static_cast<int32_t>(k->records.size())) return kUdFull;
  const Record& r = k->records[at_index(*k, index)];
  if (!r.intact) return kUdCheckFailed;
  if (static_cast<size_t>(size) < in_place_size(r)) return kUdNoMemory;
  // Moves up to the next multiple of 8: an address with remainder 5 moves by 3, an aligned one by
  // 0 thanks to the outer remainder.
  uint8_t* base = buffer + ((8 - reinterpret_cast<uintptr_t>(buffer) % 8) % 8);
  std::memcpy(base, r.bytes.data(), r.bytes.size());
  auto* it = new (base + round8(r.bytes.size())) TmqItinerary;
  auto* points = reinterpret_cast<TmqItineraryPoint*>(reinterpret_cast<uint8_t*>(it) + round8(sizeof(TmqItinerary)));
  const uint8_t* b = base;
  const size_t p1 = rd_u16(b + kCount1), p2 = rd_u16(b + kCount2),
               p3 = (rd_u32(b + kWord4) & kItineraryList3Mask) >> kItineraryList3Shift;
  for (size_t i = 0; i < p1 + p2 + p3; ++i) new (&points[i]) TmqItineraryPoint;
  // The pointers and counts are set before Unpack, which copies no more points than they allow.
  it->list1 = p1 ? points : nullptr;
  it->list2 = p2 ? points + p1 : nullptr;
  it->list3 = p3 ? points + p1 + p2 : nullptr;
  it->count1 = static_cast<uint16_t>(p1);
  it->count2 = static_cast<uint16_t>(p2);
  it->word4 = static_cast<uint32_t>(p3 << kItineraryList3Shift);
  // Zero lengths keep Unpack from copying numbers; they are pointed at below instead.
  it->length1 = it->length2 = 0;
  tmq_ud_it_Unpack(b, r.bytes.size(), it);
  // Number lists and attached data point into the stored copy.
  size_t at = kLists + kPointSize * (p1 + p2 + p3);
  // Taken from the stored copy, since the lengths in the structure were set to 0 for Unpack. With
  // 3 points in all, the numbers start at 324 + 64 * 3 = 516; if the first list has 3 numbers, the
  // second starts at 522.
  const size_t l1 = rd_u16(b + kLength1), l2 = rd_u16(b + kLength2);
  it->numbers1 = l1 ? reinterpret_cast<uint16_t*>(base + at) : nullptr;
  it->length1 = static_cast<uint16_t>(l1);
  it->numbers2 = l2 ? reinterpret_cast<uint16_t*>(base + at + 2 * l1) : nullptr;
  it->length2 = static_cast<uint16_t>(l2);
  at += 2 * (l1 + l2);
  // Hands out the attached data piece by piece by moving at forward. The calls must follow the
  // order in which the data is stored: first point, second point, then the list points. An empty
  // piece gives a null pointer and takes no room.
  auto attach = [&](TmqItineraryPoint* p, size_t pointAt) {
    const size_t n = rd_u32(b + pointAt + kPointLength);
    p->data = n ? base + at : nullptr;
    p->length = static_cast<int32_t>(n);
    at += n;
  };
  attach(&it->first, kFirst);
  attach(&it->second, kSecond);
  for (size_t i = 0; i < p1 + p2 + p3; ++i) attach(&points[i], kLists + i * kPointSize);
  *out = it;
  return kUdOk;
}

// Unlike Delete with -1, this also forgets the deleted identifiers and the sync words, so the
// removal is not recorded as deletions to be sent.
int32_t tmq_ud_it_Clear() {
  Kind* k = current();
  if (k == nullptr) return kUdNotSetUp;
  tmq_ud_ResetStoreSync(&k->sync);
  reset_kind(*k);
  return commit(*k);
}

// Drops what is in memory, including a staged export, and reads the file again. The result is
// kUdOk whatever the file held.
int32_t tmq_ud_it_Reload() {
  Kind* k = current();
  if (k == nullptr) return kUdNotSetUp;
  tmq_ud_ResetStoreSync(&k->sync);
  k->loaded = false;
  load_kind(*k);
  return kUdOk;
}

void tmq_ud_it_InstallApi(TmqItineraryApi* t) {
  if (t == nullptr) return;
  // In slot order.
  tmq_ud_PutLocked<tmq_ud_it_FindByName, tmq_ud_it_Add, tmq_ud_it_GetCount, tmq_ud_it_Get, tmq_ud_it_Update,
                   tmq_ud_it_Delete, tmq_ud_it_FindByCloudId, tmq_ud_it_CloseFile, tmq_ud_it_Flush,
                   tmq_ud_it_SelectKind, tmq_ud_it_GetKind, tmq_ud_it_GetSyncStamp, tmq_ud_it_GetExportSize,
                   tmq_ud_it_ExportPart, tmq_ud_it_SetSyncState, tmq_ud_it_ImportMerge, tmq_ud_it_GetRecordBufferSize,
                   tmq_ud_it_GetInPlace, tmq_ud_it_Clear, tmq_ud_it_Reload>(t);
}
