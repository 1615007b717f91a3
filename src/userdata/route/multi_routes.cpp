// The multi-route file.
#include "userdata/route/multi_routes.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include "rp/record.h"
#include "userdata/file/ud_file.h"
#include "userdata/file/ud_header.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

using namespace multi_route_file;

namespace {

// Saves the routes held in the planning state to one file, takes them back, and writes a
// round-robin backup of such sets to a second file. Both files begin with a fixed header that has
// an entry and a route head per route, and the header is stamped last, after the route data. A
// load takes the set only under the request identifier it was saved with, and checks the header
// first and then each route's digest. The backup's slot identifiers and cursor live in the state
// and change only once its file is written.
constexpr const char* kKindName = "Quelvard@Rp TmpMR";
constexpr uint32_t kVersionA = 1;
constexpr uint32_t kVersionB = 0;
// The planner's export form: a 20-byte header (its total length at 4), the
// 72-byte segment records, then the 24-byte link entries.
constexpr size_t kExportHeader = 20;
constexpr size_t kExportLength = 4;
constexpr uint32_t kKindMask = 0xFF;
// Bit 8 lies just above the kind byte, so both fit one flag word: kind 3 with the mark is stored
// as 0x103.
constexpr uint32_t kStoredMarked = 1u << 8;

// A route head as the file keeps it.
namespace route_head {
constexpr size_t kSegmentCount = 0;  // int16
constexpr size_t kReserved2 = 2;     // int16
constexpr size_t kPlanFlags = 4;     // uint32
constexpr size_t kReserved8 = 8;     // uint32
}  // namespace route_head

// Fills 12 of the 16 bytes set aside for a head. The last four keep what the buffer held, which is
// zero in both headers.
void put_head(uint8_t* at, const TmqRoute& r) {
  wr_i16(at + route_head::kSegmentCount, r.segmentCount);
  wr_i16(at + route_head::kReserved2, r.reserved2);
  wr_u32(at + route_head::kPlanFlags, r.planFlags);
  wr_u32(at + route_head::kReserved8, r.reserved8);
}
TmqRoute get_head(const uint8_t* at) {
  TmqRoute r;
  r.segmentCount = rd_i16(at + route_head::kSegmentCount);
  r.reserved2 = rd_i16(at + route_head::kReserved2);
  r.planFlags = rd_u32(at + route_head::kPlanFlags);
  r.reserved8 = rd_u32(at + route_head::kReserved8);
  return r;
}

// The meaningful bytes of an item's export: what its header says, inside the area.
size_t export_length(const TmqMultiRouteItem& item) {
  // An answer of 0 means there is no usable export: the buffer is shorter than the header, or the
  // stated total runs past the buffer's end.
  if (item.buffer.size() < kExportHeader) return 0;
  const size_t n = rd_u32(item.buffer.data() + kExportLength);
  return n <= item.buffer.size() ? n : 0;
}

}  // namespace

// Compares the segment count, one head field and the export bytes behind the header. Length, time,
// charges and attributes take no part, so two items of different kinds can be equal.
int tmq_ud_mr_RouteRecordsEqual(const TmqMultiRouteItem& a, const TmqMultiRouteItem& b) {
  if (a.route.segmentCount != b.route.segmentCount || a.route.reserved8 != b.route.reserved8) return 0;
  if (a.route.segmentCount == 0) return 1;
  // Segments and their links, as laid out behind the export header.
  const size_t na = export_length(a), nb = export_length(b);
  // A length of 0 from export_length also ends here, so two unusable exports do not count as equal
  // and the subtraction below cannot wrap.
  if (na != nb || na < kExportHeader) return 0;
  return std::memcmp(a.buffer.data() + kExportHeader, b.buffer.data() + kExportHeader, na - kExportHeader) == 0 ? 1 : 0;
}

// Compares each kept item with the later ones, from the back. With A, B, A, C and count 4, the
// second A goes, C moves to index 2 and the answer is 3.
int32_t tmq_ud_mr_RemoveDuplicates(std::vector<TmqMultiRouteItem>* items, int32_t count) {
  if (items == nullptr) return 0;
  int32_t c = count < static_cast<int32_t>(items->size()) ? count : static_cast<int32_t>(items->size());
  for (int32_t i = 0; i < c; ++i)
    for (int32_t j = c - 1; j > i; --j)
      if (tmq_ud_mr_RouteRecordsEqual((*items)[size_t(i)], (*items)[size_t(j)])) {
        // Closing the gap moves only items already compared with item i, because j runs downwards;
        // running upwards, the item moved into j would be skipped.
        for (int32_t k = j + 1; k < c; ++k) (*items)[size_t(k - 1)] = (*items)[size_t(k)];
        --c;
      }
  // The tail still holds old copies after the shift, so it loses its valid mark. Items the caller
  // left out of the count lose theirs as well.
  for (size_t k = static_cast<size_t>(c); k < items->size(); ++k) (*items)[k].attributes &= ~kSchemeValid;
  return c;
}

uint32_t tmq_ud_mr_RequestId(const uint8_t digest[16], const std::string& dataSet) {
  // Chaining the two calls gives the same CRC as one pass over the digest followed by the name.
  uLong c = crc32(0, digest, 16);
  c = crc32(c, reinterpret_cast<const Bytef*>(dataSet.data()), static_cast<uInt>(dataSet.size()));
  // 0 is kept free because it has a meaning elsewhere: no valid file in PeekRequestId, nothing to
  // load in LoadSet, and a free slot in the backup.
  return c != 0 ? static_cast<uint32_t>(c) : 1u;
}

int32_t tmq_ud_mr_SaveSet(const TmqHcRpState* s, uint32_t requestId, int32_t count) {
  if (s == nullptr || count < 0) return kUdBadArgument;
  std::vector<const TmqMultiRouteItem*> held;
  // The count limits the positions looked at, not the routes written. With count 3 and item 1
  // invalid, items 0 and 2 are stored as slots 0 and 1. Items with a short buffer are skipped,
  // since a full area is written for each.
  for (int32_t k = 0; k < count && k < static_cast<int32_t>(s->schemes.size()) && k < kMultiRouteMax; ++k)
    if ((s->schemes[size_t(k)].attributes & kSchemeValid) && s->schemes[size_t(k)].buffer.size() >= kMultiRouteArea)
      held.push_back(&s->schemes[size_t(k)]);
  std::vector<uint8_t> header(kMultiRouteHeaderLength, 0);
  uint8_t* h = header.data();
  wr_u32(h + kRequestId, requestId);
  wr_i16(h + kRouteCount, static_cast<int16_t>(held.size()));
  wr_i16(h + kStoredCount, static_cast<int16_t>(held.size()));
  // The slots follow the header without gaps, each 393232 bytes long, so slot 1 starts at 276 +
  // 393232 = 393508.
  wr_u32(h + kFirstSlot, kMultiRouteHeaderLength);
  wr_u32(h + kSlotSize, kMultiRouteSlot);
  for (size_t k = 0; k < held.size(); ++k) {
    const TmqMultiRouteItem& r = *held[k];
    uint8_t* e = h + kEntries + k * kEntrySize;
    wr_i32(e + kEntryDistance, r.length);
    wr_i32(e + kEntryTime, r.time);
    wr_i32(e + kEntryChargeTotal, r.chargeTotal);
    wr_i32(e + kEntryChargeCount, r.chargeCount);
    wr_i32(e + kEntryCount, r.penaltyCount);
    // The valid mark is not stored as such; a stored route is valid by being in the file, and
    // LoadSet sets the mark again.
    wr_u32(e + kEntryFlags, (r.attributes & kKindMask) | ((r.attributes & kSchemeFlagged) ? kStoredMarked : 0));
    put_head(h + kHeads + k * kHeadSize, r.route);
  }
  TmqUdFile* f = tmq_ud_Open(kMultiRouteFileName, "wb+");
  if (f == nullptr) return kUdOpenFailed;
  // This first write puts the header's bytes in place so that the route slots land behind them;
  // the stamped header replaces it at the end.
  bool ok = tmq_ud_Write(h, header.size(), 1, f) == 1;
  for (size_t k = 0; ok && k < held.size(); ++k) {
    uint8_t digest[16];
    // The digest covers the whole area, including bytes behind the export's own length, so the
    // load has to read and check the full area too.
    tmq_util_Md5(held[k]->buffer.data(), static_cast<int32_t>(kMultiRouteArea), digest);
    ok = tmq_ud_Write(held[k]->buffer.data(), kMultiRouteArea, 1, f) == 1 && tmq_ud_Write(digest, 16, 1, f) == 1;
  }
  if (!ok) {
    tmq_ud_Abandon(f);
    return kUdWriteFailed;
  }
  return tmq_ud_WriteHeaderStamped(f, h, kKindName, kMultiRouteHeaderLength, kVersionA, kVersionB) == 0
             ? kUdOk
             : kUdWriteFailed;
}

namespace {

// Opens the file and checks its header; null when there is no valid file.
TmqUdFile* open_checked(uint8_t* header) {
  // The caller passes room for kMultiRouteHeaderLength bytes and must close the file it gets. On a
  // failed read or check the file is closed here.
  TmqUdFile* f = tmq_ud_Open(kMultiRouteFileName, "rb");
  if (f == nullptr) return nullptr;
  if (tmq_ud_Read(header, kMultiRouteHeaderLength, 1, f) != 1 ||
      !tmq_ud_CheckHeader(header, kKindName, kMultiRouteHeaderLength, kVersionA, kVersionB)) {
    tmq_ud_Close(f);
    return nullptr;
  }
  return f;
}

}  // namespace

// Only the header is checked, not the routes, so LoadSet can still refuse the set whose identifier
// is answered here.
uint32_t tmq_ud_mr_PeekRequestId() {
  uint8_t h[kMultiRouteHeaderLength];
  TmqUdFile* f = open_checked(h);
  if (f == nullptr) return 0;
  tmq_ud_Close(f);
  return rd_u32(h + kRequestId);
}

int32_t tmq_ud_mr_LoadSet(TmqHcRpState* s, uint32_t requestId) {
  if (s == nullptr || requestId == 0 || s->schemes.empty()) return 0;
  uint8_t h[kMultiRouteHeaderLength];
  TmqUdFile* f = open_checked(h);
  if (f == nullptr) return 0;
  const int32_t count = rd_i16(h + kStoredCount);
  const uint32_t first = rd_u32(h + kFirstSlot);
  const int32_t length = tmq_ud_Length(f);
  // The sum is taken in 64 bits so that a large first offset cannot wrap and pass. Two routes from
  // offset 276 need 276 + 786464 = 786740 bytes.
  if (rd_u32(h + kRequestId) != requestId || rd_u32(h + kSlotSize) != kMultiRouteSlot || count < 1 ||
      count > kMultiRouteMax || count > static_cast<int32_t>(s->schemes.size()) || length < 0 ||
      uint64_t{first} + uint64_t(count) * kMultiRouteSlot > static_cast<uint64_t>(length)) {
    tmq_ud_Close(f);
    return 0;
  }
  // Every route is read and checked before any item changes.
  std::vector<TmqMultiRouteItem> taken(static_cast<size_t>(count));
  bool ok = tmq_ud_Seek(f, static_cast<int32_t>(first), SEEK_SET) == 0;
  for (int32_t k = 0; ok && k < count; ++k) {
    TmqMultiRouteItem& r = taken[size_t(k)];
    r.buffer.assign(kMultiRouteArea, 0);
    uint8_t digest[16];
    ok = tmq_ud_Read(r.buffer.data(), kMultiRouteArea, 1, f) == 1 && tmq_ud_Read(digest, 16, 1, f) == 1 &&
         tmq_util_Md5Check(r.buffer.data(), static_cast<int32_t>(kMultiRouteArea), digest) != 0;
    if (!ok) break;
    const uint8_t* e = h + kEntries + size_t(k) * kEntrySize;
    r.route = get_head(h + kHeads + size_t(k) * kHeadSize);
    // The head's fields must be filled before it is bound to the buffer; a failed bind refuses the
    // whole set, like a bad digest.
    ok = tmq_rp_BindRouteBuffer(&r.route, r.buffer.data(), kMultiRouteArea) == 0;
    r.length = rd_i32(e + kEntryDistance);
    r.time = rd_i32(e + kEntryTime);
    r.chargeTotal = rd_i32(e + kEntryChargeTotal);
    r.chargeCount = rd_i32(e + kEntryChargeCount);
    r.penaltyCount = rd_i32(e + kEntryCount);
    const uint32_t flags = rd_u32(e + kEntryFlags);
    r.attributes = (flags & kKindMask) | kSchemeValid | ((flags & kStoredMarked) ? kSchemeFlagged : 0);
  }
  tmq_ud_Close(f);
  if (!ok) return 0;
  // Items beyond the stored set only lose their valid mark. After a load of two routes into four
  // items, items 2 and 3 are invalid but otherwise unchanged.
  for (size_t k = 0; k < s->schemes.size(); ++k) {
    if (k < taken.size())
      s->schemes[k] = std::move(taken[k]);
    else
      s->schemes[k].attributes &= ~kSchemeValid;
  }
  return count;
}

namespace {

constexpr const char* kBackupKindName = "Quelvard@Rp BKMR";
// The online record of a route: its two values and its flag word.
constexpr size_t kOnlineValueA = 0;
constexpr size_t kOnlineValueB = 8;
constexpr size_t kOnlineFlags = 52;
constexpr size_t kOnlineRecordSize = 88;
constexpr int kBackupRouteShift = 8;
constexpr int kBackupItemShift = 1;  // item bits 10-25 to 11-26
// Moved up by one, these bits leave 8 to 10 free for the route number, which is at most 4 and so
// fits three bits.
constexpr uint32_t kBackupItemBits = 0xFFFFu << 10;
constexpr uint32_t kBackupOnlineFlag = 1u << 27;

// Fills slot c's entry for the item k of the held set.
void put_backup_entry(uint8_t* header, int c, const TmqHcRpState& s, size_t k) {
  namespace b = multi_route_backup;
  const TmqMultiRouteItem& r = s.schemes[k];
  uint8_t* e = header + b::kEntries + size_t(c) * b::kEntrySize;
  // The slot may have held another set's route, and the online values below are written only for
  // online routes, so old ones must be cleared first.
  std::memset(e, 0, b::kEntrySize);
  uint32_t flags = (r.attributes & kKindMask) | ((r.attributes & kBackupItemBits) << kBackupItemShift);
  if ((s.flags & kRpfOnline) != 0 && k < s.onlineRoutes.size() && s.onlineRoutes[k].size() >= kOnlineRecordSize) {
    const uint8_t* online = s.onlineRoutes[k].data();
    wr_u32(e + b::kEntryValueA, rd_u32(online + kOnlineValueA));
    wr_u32(e + b::kEntryValueB, rd_u32(online + kOnlineValueB));
    flags |= static_cast<uint32_t>(k + 1) << kBackupRouteShift;
    if (rd_u32(online + kOnlineFlags) & 1u) flags |= kBackupOnlineFlag;
  }
  wr_u32(e + b::kEntryFlags, flags);
  put_head(e + b::kEntryHead, r.route);
  // Backup areas lie back to back with their digests in the entries, not behind the data. Slot 3
  // starts at 516 + 3 * 393216 = 1180164. SaveBackup seeks to the same place.
  wr_u32(e + b::kEntryOffset, kMultiRouteBackupHeaderLength + uint32_t(c) * kMultiRouteArea);
  wr_u32(e + b::kEntryDataSize, kMultiRouteArea);
  tmq_util_Md5(r.buffer.data(), static_cast<int32_t>(kMultiRouteArea), e + b::kEntryDigest);
}

}  // namespace

int32_t tmq_ud_mr_SaveBackup(TmqHcRpState* s) {
  if (s == nullptr) return kUdBadArgument;
  const uint32_t id = tmq_ud_mr_RequestId(s->setDigest, s->dataSetName);
  for (uint32_t held : s->backupIds)
    if (held == id) return kUdOk;  // this set is backed up already
  std::vector<uint8_t> header(kMultiRouteBackupHeaderLength, 0);
  TmqUdFile* f = tmq_ud_OpenOrCreate(kMultiRouteBackupFileName, header.data());
  if (f == nullptr) return kUdOpenFailed;
  // The entries of the other slots are kept: from a file that checks, else
  // the slots start afresh.
  if (!tmq_ud_WasCreated(f) &&
      (tmq_ud_Seek(f, 0, SEEK_SET) != 0 || tmq_ud_Read(header.data(), header.size(), 1, f) != 1 ||
       !tmq_ud_CheckHeader(header.data(), kBackupKindName, kMultiRouteBackupHeaderLength, kVersionA, kVersionB)))
    std::fill(header.begin(), header.end(), 0);
  // The slots' identifiers change only with the file.
  uint32_t ids[kMultiRouteBackupSlots];
  std::memcpy(ids, s->backupIds, sizeof ids);
  int cursor = s->backupCursor % kMultiRouteBackupSlots;
  for (size_t k = 0; k < s->schemes.size() && k < size_t(kMultiRouteMax); ++k) {
    const TmqMultiRouteItem& r = s->schemes[k];
    if ((r.attributes & kSchemeValid) == 0 || r.buffer.size() < kMultiRouteArea) continue;
    int c = cursor;
    // Looks for a free slot from the cursor, wrapping at the end. With all eight taken, the search
    // comes back to the cursor's own slot.
    for (int step = 0; step < kMultiRouteBackupSlots && ids[c] != 0; ++step) c = (c + 1) % kMultiRouteBackupSlots;
    if (ids[c] != 0) {
      // Every slot is taken: the older set under the cursor loses all of its slots.
      const uint32_t older = ids[c];
      for (uint32_t& other : ids)
        if (other == older) other = 0;
    }
    cursor = (c + 1) % kMultiRouteBackupSlots;
    put_backup_entry(header.data(), c, *s, k);
    if (tmq_ud_Seek(f, static_cast<int32_t>(kMultiRouteBackupHeaderLength + uint32_t(c) * kMultiRouteArea), SEEK_SET) !=
        0) {
      tmq_ud_Abandon(f);
      return kUdSeekFailed;
    }
    if (tmq_ud_Write(r.buffer.data(), kMultiRouteArea, 1, f) != 1) {
      tmq_ud_Abandon(f);
      return kUdWriteFailed;
    }
    // Marks the slot in the local copy, so the next route of this set does not land on it.
    ids[c] = id;
  }
  if (tmq_ud_WriteHeaderStamped(f, header.data(), kBackupKindName, kMultiRouteBackupHeaderLength, kVersionA,
                                kVersionB) != 0)
    return kUdWriteFailed;
  // Reached only after the stamped header is written. Any earlier return leaves the state as it
  // was, so the same set is tried again on the next call.
  std::memcpy(s->backupIds, ids, sizeof ids);
  s->backupCursor = static_cast<uint8_t>(cursor);
  return kUdOk;
}
