// The avoided-roads store.
#include "userdata/avoid/avoided_roads.h"
#include "userdata/avoid/route_exits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/api_tables.h"
#include "core/module_hooks.h"
#include "core/routes.h"
#include "dal/base.h"
#include "dal/road_network.h"
#include "platform/script.h"
#include "rp/follow.h"
#include "rp/module.h"
#include "userdata/file/ud_file.h"
#include "userdata/file/ud_header.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/geodesy.h"
#include "util/md5.h"

using namespace avoid_entry;
using namespace avoid_file;

namespace {

constexpr const char* kKindName = "AvoidedRoads Rp";
constexpr uint32_t kVersionA = 1;
constexpr uint32_t kVersionB = 0;
constexpr int32_t kDefaultSectionLimit = 500000;
// Bits 1 to 4 are set, so the one-mark rule, single links and planner points are all on until the
// options are changed.
constexpr uint32_t kDefaultOptionBits = 0x1E;
// Delete takes these two negative values as commands; other negative indices are refused there.
constexpr int32_t kDeleteAll = -1;
constexpr int32_t kDeleteLast = -2;
// Flag bits a planner point record shows set and cleared.
constexpr uint32_t kPlannerSet = kAvoidAvoided | kAvoidPlannerPoint5 | kAvoidPlannerPoint;
constexpr uint32_t kPlannerCleared = 0x47DBu;  // bits 0, 1, 3, 4, 6 to 10 and 14

using Entry = std::array<uint8_t, kAvoidEntrySize>;
using Link = std::array<uint8_t, kAvoidLinkSize>;

// Three rules hold the store together: the last `pending` entries are the uncommitted ones, the
// runs lie in `links` in entry order without gaps, and each entry's first-link index is the sum of
// the link counts before it. Code that inserts or removes an entry must treat its links the same
// way and then renumber.
struct AvoidState {
  // Zero means there is no store; the operations that change or read entries test this first.
  int16_t capacity = 0;
  std::vector<Entry> entries;  // committed entries, then the pending ones
  std::vector<Link> links;     // the entries' runs, in entry order
  int32_t pending = 0;
  // Index into `entries`, not the public index that counts planner points first; -1 when no single
  // marked entry is tracked.
  int32_t marked = -1;
  TmqAvoidRoadOptions options{kDefaultSectionLimit, kDefaultOptionBits};
  // The file holds the list of another map data set: kept aside before the
  // first save of this map's list replaces it.
  bool otherMapFile = false;
};
AvoidState g_state;

uint32_t flags_of(const Entry& e) { return rd_u32(e.data() + kFlags); }
void set_flags(Entry& e, uint32_t f) { wr_u32(e.data() + kFlags, f); }
// The count sits in bits 16 to 30 of the flag word, below the complete bit. A word of 0x80034004
// gives 3.
int32_t link_count(const Entry& e) {
  return static_cast<int32_t>((flags_of(e) & kAvoidLinkCountMask) >> kAvoidLinkCountShift);
}
// Derived from two values, so between a change of `entries` and the matching change of `pending`
// the result is wrong. Callers that do both take the number beforehand.
int32_t committed() { return static_cast<int32_t>(g_state.entries.size()) - g_state.pending; }
// A limit on all runs together, not on one entry: a capacity of 100 gives 6400 links that the
// entries share.
int32_t link_capacity() { return g_state.capacity * kAvoidLinksPerEntry; }

// Save writes this name into the header and Load compares it. A missing hook or a null name
// becomes an empty string, since a std::string must not be built from null.
std::string data_set_name() {
  const char* (*version)() = tmq_hc_Hooks()->dalMapVersionText;
  const char* name = version ? version() : nullptr;
  return name ? name : "";
}

// The route planner's avoid points shown ahead of the entries: with option
// bit 4, while a route exists.
int32_t planner_points() {
  // Public indices count these points first: with 2 points, index 5 means entry 3. The number is
  // worked out anew on each call, so an index holds only while the option and the planner's points
  // stay as they are.
  if (!(g_state.options.bits & kAvoidOptionPlannerPoints)) return 0;
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->store.valid == 0) return 0;
  return s->avoidCount > 0 ? s->avoidCount : 0;
}

// Renumbers the entries' first-link indices along their runs.
void renumber_links() {
  // Run lengths of 1, 3 and 2 give first links 0, 1 and 4. This is right only if the links
  // themselves already stand in entry order.
  uint32_t next = 0;
  for (Entry& e : g_state.entries) {
    wr_u32(e.data() + kFirstLink, next);
    next += static_cast<uint32_t>(link_count(e));
  }
}

// Takes the next mark: one entry at a time with option bit 2.
void take_mark(int32_t index, bool markedNow) {
  // The entry marked before loses its bit first, so at most one tracked mark remains. The new
  // entry's own bit is not set here; the caller has written it already.
  AvoidState& s = g_state;
  if (s.marked >= 0 && s.marked != index && static_cast<size_t>(s.marked) < s.entries.size()) {
    Entry& old = s.entries[size_t(s.marked)];
    set_flags(old, flags_of(old) & ~kAvoidMarked);
  }
  s.marked = (markedNow && (s.options.bits & kAvoidOptionOneMarked)) ? index : -1;
}

}  // namespace

// Drops the list and puts the options back to their defaults. A negative capacity counts as 0,
// that is, no store.
void tmq_ud_avoid_Setup(int16_t capacity) {
  g_state = AvoidState{};
  g_state.capacity = capacity > 0 ? capacity : 0;
}

// The fresh state has capacity 0, so later calls report that the store is not set up until Setup
// runs again.
void tmq_ud_avoid_Release() {
  g_state = AvoidState{};
  tmq_ud_avoid_ResetRouteExits();
}

int32_t tmq_ud_avoid_Reset(int keep) { return tmq_ud_avoid_EndExitSelection(keep != 0); }

// The old list, pending entries included, goes before anything is read, so a failed load leaves an
// empty list. The file is parsed into local vectors that replace the state only when every check
// has passed; the options are kept.
int32_t tmq_ud_avoid_Load() {
  AvoidState& s = g_state;
  s.entries.clear();
  s.links.clear();
  s.pending = 0;
  s.marked = -1;
  if (s.capacity == 0) return kUdNotReady;
  size_t n = 0;
  const char* folder = tmq_ud_UserFolder(&n);
  char path[kUdPathCapacity];
  if (folder == nullptr || !tmq_ud_JoinPath(path, folder, n, kAvoidFileName)) return kUdOpenFailed;
  uint8_t* bytes = nullptr;
  int32_t length = 0;
  int heap = 0;
  // An empty file is reported like a damaged one, but this return comes before the step that sets
  // a damaged file aside.
  if (const int r = tmq_ud_ReadWholeFile(path, &bytes, &length, &heap); r != kUdOk)
    return r == kUdEmptyFile ? kUdCheckFailed : r;
  const ByteSpan f(bytes, static_cast<size_t>(length));
  int32_t status = kUdOk;
  std::vector<Entry> entries;
  std::vector<Link> links;
  if (!f.has(0, kAvoidHeaderLength) ||
      !tmq_ud_CheckHeader(bytes, kKindName, kAvoidHeaderLength, kVersionA, kVersionB)) {
    status = kUdCheckFailed;
  } else if (strnlen(reinterpret_cast<const char*>(bytes + kDataSet), kDataSetSize) == kDataSetSize ||
             data_set_name() != reinterpret_cast<const char*>(bytes + kDataSet)) {
    // Reached when the name field has no terminator within its 128 bytes or names another data
    // set. The length is tested first because the comparison reads up to the NUL. The file itself
    // stays where it is.
    status = kAvoidOtherDataSet;
  } else {
    // Entries, then links: the digest over what is stored, then at most the capacity.
    const int32_t stored = f.i16(kCount);
    // Both offsets come from the file, so each area must be shown to lie within the bytes read
    // before it is used.
    const uint32_t at = f.u32(kEntryOffset);
    const uint32_t linksStored = f.u32(kLinksUsed);
    const uint32_t linkAt = f.u32(kLinkOffset);
    // The range tests stand before the digests, which would otherwise read past the buffer.
    // Products are formed in 64 bits, and the link count is capped at 0x7FFFFFFF / 8 = 268435455
    // so that its byte length still fits the digest's int32 length.
    if (stored < 0 || !f.has(at, int64_t{stored} * kAvoidEntrySize) ||
        !tmq_util_Md5Check(bytes + at, stored * static_cast<int32_t>(kAvoidEntrySize), bytes + kEntryDigest) ||
        linksStored > 0x7FFFFFFFu / kAvoidLinkSize || !f.has(linkAt, int64_t{linksStored} * kAvoidLinkSize) ||
        !tmq_util_Md5Check(bytes + linkAt, static_cast<int32_t>(linksStored * kAvoidLinkSize), bytes + kLinkDigest)) {
      status = kUdCheckFailed;
    } else {
      // A file made with a larger capacity still loads: of 120 stored entries a store for 100
      // keeps the first 100, although the digest covered all 120.
      const int32_t keep = stored < s.capacity ? stored : s.capacity;
      for (int32_t i = 0; i < keep; ++i) {
        Entry e;
        std::memcpy(e.data(), bytes + at + size_t(i) * kAvoidEntrySize, kAvoidEntrySize);
        entries.push_back(e);
      }
      for (uint32_t i = 0; i < linksStored; ++i) {
        Link l;
        std::memcpy(l.data(), bytes + linkAt + size_t(i) * kAvoidLinkSize, kAvoidLinkSize);
        links.push_back(l);
      }
      // Every kept entry's run must lie among the stored links and inside
      // the link area; entries from the end go until the runs fit.
      while (!entries.empty()) {
        uint64_t end = 0;
        bool fits = true;
        for (const Entry& e : entries) {
          // Runs must follow one another from 0 without gaps. Counts 2 and 3 with first links 0
          // and 2 end at 5; with only 4 links stored, the second entry goes and the next pass ends
          // at 2. The sums are 64-bit, so large stored indices cannot wrap round.
          const uint64_t first = rd_u32(e.data() + kFirstLink);
          if (first != end) fits = false;
          end = first + static_cast<uint64_t>(link_count(e));
        }
        if (fits && end <= links.size() && end <= static_cast<uint64_t>(link_capacity())) {
          // Links beyond the last kept run belonged to entries that were dropped, and new runs are
          // appended at the vector's end.
          links.resize(static_cast<size_t>(end));
          break;
        }
        entries.pop_back();
      }
      // When no entry survived, the loop ended without trimming the links.
      if (entries.empty()) links.clear();
    }
  }
  tmq_ud_FreeWholeFile(bytes, heap);
  // Only a file that failed its checks is moved out of the way; one for another data set is
  // remembered by the flag below and moved at the next save.
  if (status == kUdCheckFailed) tmq_ud_SetAsideInUserFolder(kAvoidFileName);
  s.otherMapFile = status == kAvoidOtherDataSet;
  if (status != kUdOk) return status;
  s.entries = std::move(entries);
  s.links = std::move(links);
  // The file may hold several marks, for instance when it was saved with the option off. The first
  // marked entry wins and the later ones lose their bit, in memory only.
  if (s.options.bits & kAvoidOptionOneMarked) {
    for (size_t i = 0; i < s.entries.size(); ++i) {
      if (!(flags_of(s.entries[i]) & kAvoidMarked)) continue;
      if (s.marked < 0)
        s.marked = static_cast<int32_t>(i);
      else
        set_flags(s.entries[i], flags_of(s.entries[i]) & ~kAvoidMarked);
    }
  }
  return kUdOk;
}

namespace {

// The digest of a stored area; an empty area has the digest of no bytes (the
// digest service takes no null data), so a store saved empty loads again.
void digest(const std::vector<uint8_t>& area, uint8_t* out) {
  static const uint8_t kNothing = 0;
  tmq_util_Md5(area.empty() ? &kNothing : area.data(), static_cast<int32_t>(area.size()), out);
}

}  // namespace

// Writes the committed entries and their runs; pending ones never reach the file. The header goes
// last, once both areas are written, because it carries their counts, offsets and digests.
int32_t tmq_ud_avoid_Save() {
  AvoidState& s = g_state;
  if (s.capacity == 0) return kUdNotReady;
  const int32_t count = committed();
  std::vector<uint8_t> header(kAvoidHeaderLength, 0);
  uint8_t* h = header.data();
  // This must precede the opening of the file under the same name. The flag stays set when the
  // file could not be set aside, so the next save tries again.
  if (s.otherMapFile && tmq_ud_SetAsideInUserFolder(kAvoidFileName)) s.otherMapFile = false;
  TmqUdFile* f = tmq_ud_OpenOrCreate(kAvoidFileName, h);
  if (f == nullptr) return kUdOpenFailed;
  const std::string name = data_set_name();
  // At most 127 of the 128 bytes are copied, which leaves room for the terminator Load insists on.
  std::memcpy(h + kDataSet, name.data(), name.size() < kDataSetSize ? name.size() : kDataSetSize - 1);
  std::vector<uint8_t> area(size_t(count) * kAvoidEntrySize);
  for (int32_t i = 0; i < count; ++i)
    std::memcpy(area.data() + size_t(i) * kAvoidEntrySize, s.entries[size_t(i)].data(), kAvoidEntrySize);
  // The committed entries' runs only; pending runs follow them in memory.
  size_t used = 0;
  for (int32_t i = 0; i < count; ++i) used += static_cast<size_t>(link_count(s.entries[size_t(i)]));
  std::vector<uint8_t> links(used * kAvoidLinkSize);
  // The second bound keeps the copy inside the links in memory should the entries claim more than
  // there are.
  for (size_t i = 0; i < used && i < s.links.size(); ++i)
    std::memcpy(links.data() + i * kAvoidLinkSize, s.links[i].data(), kAvoidLinkSize);
  // The link area's place depends on the capacity, not on the count: with room for 100 entries it
  // starts at 288 + 100 * 396 = 39888, however few are stored.
  const uint32_t linkAt = kAvoidHeaderLength + uint32_t(s.capacity) * kAvoidEntrySize;
  wr_i16(h + kCount, static_cast<int16_t>(count));
  wr_i16(h + kCapacity, s.capacity);
  wr_u32(h + kEntryOffset, kAvoidHeaderLength);
  // Despite the field's name this is the byte size of the whole entry area, not of one entry; the
  // link size field below works the same way.
  wr_u32(h + kEntrySize, uint32_t(s.capacity) * kAvoidEntrySize);
  // The digest covers just the entries in use, the same length Load computes from the stored
  // count, and not the unused rest of the area.
  digest(area, h + kEntryDigest);
  wr_u32(h + kLinksUsed, static_cast<uint32_t>(used));
  wr_u32(h + kLinkCapacity, static_cast<uint32_t>(link_capacity()));
  wr_u32(h + kLinkOffset, linkAt);
  wr_u32(h + kLinkSize, static_cast<uint32_t>(link_capacity()) * kAvoidLinkSize);
  digest(links, h + kLinkDigest);
  // Each step runs only if the one before it worked. An area is written as a single block, so
  // success is a count of 1; empty areas skip the write, which would have no block to count.
  bool ok = tmq_ud_Seek(f, static_cast<int32_t>(kAvoidHeaderLength), SEEK_SET) == 0;
  ok = ok && (area.empty() || tmq_ud_Write(area.data(), area.size(), 1, f) == 1);
  ok = ok && tmq_ud_Seek(f, static_cast<int32_t>(linkAt), SEEK_SET) == 0;
  ok = ok && (links.empty() || tmq_ud_Write(links.data(), links.size(), 1, f) == 1);
  if (!ok) {
    tmq_ud_Abandon(f);
    return kUdWriteFailed;
  }
  return tmq_ud_WriteHeaderStamped(f, h, kKindName, kAvoidHeaderLength, kVersionA, kVersionB) == 0 ? kUdOk
                                                                                                   : kUdWriteFailed;
}

int32_t tmq_ud_avoid_GetOptions(TmqAvoidRoadOptions* out) {
  if (out == nullptr) return kUdBadArgument;
  *out = g_state.options;
  return kUdOk;
}

int32_t tmq_ud_avoid_SetOptions(const TmqAvoidRoadOptions* in) {
  if (in == nullptr) return kUdBadArgument;
  // The new bits count from the next call on. Changing the planner points bit shifts the public
  // indices at once, while marks already in the entries are left alone.
  g_state.options = *in;
  return kUdOk;
}

// Pending entries already stand behind the committed ones, so setting the count to zero is enough
// to make them committed. The file is not written here.
int32_t tmq_ud_avoid_CommitPending() {
  if (g_state.capacity == 0) return kUdNotSetUp;
  g_state.pending = 0;
  return kUdOk;
}

int32_t tmq_ud_avoid_DiscardPending() {
  AvoidState& s = g_state;
  if (s.capacity == 0) return kUdNotSetUp;
  if (s.pending == 0) return kUdFull;
  // committed() has to be read while `pending` still holds its old value. The pending runs are the
  // tail of `links`, so shortening both vectors removes them whole.
  s.entries.resize(size_t(committed()));
  s.pending = 0;
  size_t used = 0;
  for (const Entry& e : s.entries) used += static_cast<size_t>(link_count(e));
  s.links.resize(used);
  return kUdOk;
}

int32_t tmq_ud_avoid_GetCount() {
  if (g_state.capacity == 0) return -1;
  // Pending entries are left out, in line with GetEntry, ChangeEntry and Delete, which cannot
  // reach them by index.
  return planner_points() + committed();
}

int32_t tmq_ud_avoid_GetCapacity() { return g_state.capacity; }

bool tmq_ud_avoid_HasLink(int32_t cell, int32_t link) {
  // Searches the runs of pending entries as well as committed ones.
  for (const Link& l : g_state.links)
    if (rd_i32(l.data() + kAvoidLinkCell) == cell && rd_i32(l.data() + kAvoidLinkId) == link) return true;
  return false;
}

// The buffer must take a full entry of 396 bytes. Indices below the number of planner points give
// a record built from the planner's point; the rest give a copy of a committed entry.
int32_t tmq_ud_avoid_GetEntry(int32_t index, uint8_t* out) {
  AvoidState& s = g_state;
  if (s.capacity == 0) return kUdNotSetUp;
  if (out == nullptr) return kUdBadArgument;
  if (index < 0) return kUdNegativeIndex;
  const int32_t points = planner_points();
  if (index < points) {
    const TmqPlanPoint* p = tmq_hc_rp_GetAvoidPointRecord(index);
    if (p == nullptr) return kUdFull;
    for (int i = 0; i < kNameChars; ++i)
      wr_u16(out + kName + 2 * i, static_cast<uint16_t>(i < kPlanPointNameChars ? p->name[i] : 0));
    wr_u16(out + kName + 2 * (kNameChars - 1), 0);  // the last unit ends the name
    // The point's position goes into the midpoint and both corners of the box, so the box has no
    // extent.
    for (size_t k : {kMidpoint, kBox, kBox + ud_map_point::kSize}) {
      wr_i32(out + k + ud_map_point::kX, p->x);
      wr_i32(out + k + ud_map_point::kY, p->y);
    }
    // Clears bytes 136 to 383, everything between the midpoint and the flag word, for which a
    // planner point has no values.
    std::memset(out + kPrevMore, 0, kFlags - kPrevMore);
    wr_u32(out + kFlags, (rd_u32(out + kFlags) & ~kPlannerCleared) | kPlannerSet);
    wr_u32(out + kZero, 0);
    return kUdOk;
  }
  index -= points;
  if (index >= committed()) return kUdFull;
  std::memcpy(out, s.entries[size_t(index)].data(), kAvoidEntrySize);
  return kUdOk;
}

int32_t tmq_ud_avoid_ChangeEntry(int32_t index, const uint8_t* in) {
  AvoidState& s = g_state;
  if (s.capacity == 0) return kUdNotSetUp;
  if (in == nullptr) return kUdBadArgument;
  if (index < 0) return kUdNegativeIndex;
  const int32_t points = planner_points();
  // Planner points can be read and deleted through this store but not changed.
  if (index < points) return kUdNegativeIndex;
  index -= points;
  if (index >= committed()) return kUdFull;
  const uint32_t given = rd_u32(in + kFlags);
  // Clearing the avoided bit is no way to remove a road; that is Delete's work.
  if (!(given & kAvoidAvoided)) return kAvoidNotAvoided;
  Entry& e = s.entries[size_t(index)];
  // Copies the 56 bytes from 56 to 111, the number and the name, and stops just before the box.
  std::memcpy(e.data() + kNumber, in + kNumber, kName + 40 - kNumber);
  // Only two bits are taken from the caller. The link count in the same word must stay the store's
  // own, or the runs would no longer match the link vector.
  set_flags(e, (flags_of(e) & ~(kAvoidMarked | kAvoidAvoided)) | (given & (kAvoidMarked | kAvoidAvoided)));
  take_mark(index, (given & kAvoidMarked) != 0);
  return kUdOk;
}

// Works in memory only, so the file keeps the entry until the next save. The index is a public
// one, planner points first.
int32_t tmq_ud_avoid_Delete(int32_t index) {
  AvoidState& s = g_state;
  if (s.capacity == 0) return kUdNotSetUp;
  const int32_t points = planner_points();
  if (index == kDeleteAll) {
    // Goes from the last point to the first, so that the indices still to be deleted do not shift.
    for (int32_t i = points; i-- > 0;) tmq_hc_rp_DeleteAvoidPoint(i);
    // Committed entries go; pending entries move to the front with their links.
    size_t used = 0;
    for (int32_t i = 0; i < committed(); ++i) used += static_cast<size_t>(link_count(s.entries[size_t(i)]));
    // `pending` is left as it is, so once the committed entries are gone committed() gives 0.
    s.entries.erase(s.entries.begin(), s.entries.begin() + committed());
    s.links.erase(s.links.begin(),
                  s.links.begin() + static_cast<ptrdiff_t>(used < s.links.size() ? used : s.links.size()));
    s.marked = -1;
    renumber_links();
    return kUdOk;
  }
  // With 2 planner points and no entries this picks planner point 1. With neither it gives -1,
  // which the next test refuses.
  if (index == kDeleteLast) index = points + committed() - 1;
  if (index < 0) return kUdNegativeIndex;
  if (index < points) return tmq_hc_rp_DeleteAvoidPoint(index) == 0 ? kUdOk : kUdFull;
  index -= points;
  if (index >= committed()) return kUdFull;
  const Entry& e = s.entries[size_t(index)];
  // Start and length are read before the entry is erased, since the reference to it ends there.
  const size_t first = rd_u32(e.data() + kFirstLink);
  const size_t n = static_cast<size_t>(link_count(e));
  if (first <= s.links.size()) {
    const size_t last = first + n < s.links.size() ? first + n : s.links.size();
    s.links.erase(s.links.begin() + static_cast<ptrdiff_t>(first), s.links.begin() + static_cast<ptrdiff_t>(last));
  }
  s.entries.erase(s.entries.begin() + index);
  // Entries behind the deleted one move down by one: with entry 4 marked, deleting entry 2 makes
  // the mark 3.
  if (s.marked == index)
    s.marked = -1;
  else if (s.marked > index)
    --s.marked;
  renumber_links();
  return kUdOk;
}

int32_t tmq_ud_avoid_GetEntryLinkCount(int32_t index, int32_t* count) {
  AvoidState& s = g_state;
  if (s.capacity == 0) return kUdNotSetUp;
  if (count == nullptr) return kUdBadArgument;
  if (index < 0) return kUdNegativeIndex;
  const int32_t points = planner_points();
  // A planner point has no run in this store and is counted as one link.
  if (index < points) {
    *count = 1;
    return kUdOk;
  }
  index -= points;
  if (index >= committed()) return kUdFull;
  *count = link_count(s.entries[size_t(index)]);
  return kUdOk;
}

int32_t tmq_ud_avoid_Backup() {
  // The backup is made from the file, so the list in memory is written first; if that fails, no
  // backup is made.
  const int32_t r = tmq_ud_avoid_Save();
  if (r != kUdOk) return r;
  return tmq_ud_BackupOrRestore(kAvoidFileName, kUdBackupAvoidedRoads, 1);
}

int32_t tmq_ud_avoid_Restore() {
  const int32_t r = tmq_ud_BackupOrRestore(kAvoidFileName, kUdBackupAvoidedRoads, 0);
  if (r != kUdOk) return r;
  // The restored file goes through all of Load's checks, and the list in memory, pending entries
  // included, is replaced.
  return tmq_ud_avoid_Load();
}

void tmq_ud_avoid_ShapeBox(const int32_t* xy, int32_t count, int32_t box[4], int32_t midpoint[2]) {
  box[0] = box[1] = INT32_MAX;
  box[2] = box[3] = INT32_MIN;
  if (xy == nullptr || count <= 0) {
    box[0] = box[1] = box[2] = box[3] = midpoint[0] = midpoint[1] = 0;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    box[0] = std::min(box[0], xy[2 * i]);
    box[1] = std::min(box[1], xy[2 * i + 1]);
    box[2] = std::max(box[2], xy[2 * i]);
    box[3] = std::max(box[3], xy[2 * i + 1]);
  }
  // The first point remains the midpoint for a shape of one point or of no length.
  midpoint[0] = xy[0];
  midpoint[1] = xy[1];
  if (count > 1) {
    // The point halfway along the shape, at the ends of a segment when it lies
    // within a hundredth of them.
    std::vector<double> lengths(size_t(count - 1));
    double total = 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
      lengths[size_t(i)] = tmq_geo_MapDistance(xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3]);
      total += lengths[size_t(i)];
    }
    const double half = total / 2;
    double before = 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
      const double len = lengths[size_t(i)];
      // Segments of 30 and 70 give half = 50: the first ends at 30, so the point lies (50 - 30) /
      // 70, about 0.29, along the second. Segments of equal length give 0 on the second, which is
      // the joint. Testing for len > 0 also keeps the division from a zero length.
      if (len > 0 && before + len > half) {
        const double f = (half - before) / len;
        const int32_t* a = xy + 2 * i;
        if (f < 0.01) {
          midpoint[0] = a[0], midpoint[1] = a[1];
        } else if (f > 0.99) {
          midpoint[0] = a[2], midpoint[1] = a[3];
        } else {
          // The difference is taken in double, because two coordinates of opposite sign can lie
          // further apart than an int32 holds.
          midpoint[0] = static_cast<int32_t>(a[0] + f * (double(a[2]) - a[0]));
          midpoint[1] = static_cast<int32_t>(a[1] + f * (double(a[3]) - a[1]));
        }
        break;
      }
      before += len;
    }
  }
  // The box reaches out as far on the midpoint's far side as the midpoint lies off its centre.
  for (int axis = 0; axis < 2; ++axis) {
    // For a box from 0 to 100 and a midpoint at 70 the centre is 50, so the upper side moves to
    // 120 and the midpoint is then 10 off centre instead of 20. The sums are 64-bit and clamped to
    // the int32 range.
    const int64_t centre = (int64_t(box[axis]) + box[axis + 2]) / 2;
    const int64_t d = midpoint[axis] - centre;
    if (d > 0) box[axis + 2] = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, box[axis + 2] + d));
    if (d < 0) box[axis] = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, box[axis] + d));
  }
  // A small box is widened by an eighth of its size on both sides.
  constexpr int64_t kSmallEighth = 3600000;
  for (int axis = 0; axis < 2; ++axis) {
    const int64_t eighth = (int64_t(box[axis + 2]) - box[axis]) / 8;
    // The limit applies to the eighth, so boxes under 28800000 units across are widened: 0 to 800
    // becomes -100 to 900. Each axis is judged alone, and one of no extent stays so.
    if (eighth < kSmallEighth) {
      box[axis] = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, box[axis] - eighth));
      box[axis + 2] = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, box[axis + 2] + eighth));
    }
  }
}

namespace {

// The box and midpoint of one link's shape (at most 512 points) into an
// entry; a link without a shape leaves the minima at their start.
void put_link_shape(Entry& e, int32_t cell, int32_t link) {
  constexpr int32_t kShapePoints = 512;
  std::vector<TmqMapPoint> shape(kShapePoints);
  int32_t points = kShapePoints;
  TmqLinkInfo info{};
  // The map call takes the link before the cell, the reverse of this function's own order. A
  // failed read is treated as a shape without points.
  if (tmq_dal_read_link(link, cell, &info, 0, shape.data(), &points) != 0 || points <= 0) points = 0;
  std::vector<int32_t> xy(size_t(points) * 2);
  for (int32_t i = 0; i < points; ++i)
    xy[size_t(2 * i)] = shape[size_t(i)].x, xy[size_t(2 * i + 1)] = shape[size_t(i)].y;
  int32_t box[4], mid[2];
  tmq_ud_avoid_ShapeBox(xy.data(), points, box, mid);
  // ShapeBox returns zeros for an empty shape. Minima at INT32_MAX over maxima of 0 make a box
  // that encloses nothing, so it cannot pass for a real box at the origin.
  if (points == 0) box[0] = box[1] = INT32_MAX;
  for (int k = 0; k < 4; ++k) wr_i32(e.data() + kBox + 4 * k, box[k]);
  wr_i32(e.data() + kMidpoint, mid[0]);
  wr_i32(e.data() + kMidpoint + 4, mid[1]);
}

}  // namespace

int32_t tmq_ud_avoid_AddLink(int32_t cell, int32_t link, const char16_t* name) {
  AvoidState& s = g_state;
  if (!(s.options.bits & kAvoidOptionSingleLinks) || s.capacity == 0 || tmq_hc_GetCatalogMode() != 0)
    return kUdNotSetUp;
  const int32_t firm = committed();
  size_t linksUsed = 0;
  for (int32_t i = 0; i < firm; ++i) linksUsed += size_t(link_count(s.entries[size_t(i)]));
  // Pending entries and their links take up room too, so an addition can be refused although the
  // committed list is shorter than the capacity.
  if (static_cast<int32_t>(s.entries.size()) >= s.capacity || static_cast<int32_t>(s.links.size()) >= link_capacity())
    return kUdFull;
  // The probe comes after the checks above, so it reports the same status a real addition would
  // meet.
  if (cell == -1 && link == -1 && name == nullptr) return kUdOk;
  Entry e{};
  put_link_shape(e, cell, link);
  uint32_t flags = kAvoidComplete | kAvoidSingleLink | kAvoidAvoided | (1u << kAvoidLinkCountShift);
  if (tmq_dal_link_cell_level(cell) == 2) flags |= kAvoidFromSection;
  if (name != nullptr) {
    // Copies at most 19 units; the zeroed entry supplies the terminator. For a name of 'A', '1',
    // 0, 6 the loop stops at 2 and the kind is read from unit 3, giving 6.
    int i = 0;
    for (; i + 1 < kNameChars && name[i] != 0; ++i) wr_u16(e.data() + kName + 2 * i, name[i]);
    // Inside the 20 characters, the one behind the name's end tells the road's kind.
    const char16_t kind = i + 1 < kNameChars && name[i] == 0 ? name[i + 1] : 0;
    if (kind == 6) flags |= 0x800u;
    if (kind == 8) flags |= 0x1000u;
  }
  set_flags(e, flags);
  Link l{};
  wr_i32(l.data() + kAvoidLinkCell, cell);
  wr_i32(l.data() + kAvoidLinkId, link);
  // Placed between the committed and the pending entries, with `pending` unchanged, the new one
  // counts as committed at once. With 3 committed and 2 pending it becomes entry 3, and its link
  // goes in where the pending runs begin.
  s.entries.insert(s.entries.begin() + firm, e);
  s.links.insert(s.links.begin() + static_cast<std::ptrdiff_t>(linksUsed), l);
  if (s.marked >= firm) ++s.marked;
  // Must come before the save: the new entry's first link is still 0 and the pending runs have
  // moved by one.
  renumber_links();
  // If the write fails, the entry stays in the list in memory and the caller gets the error.
  return tmq_ud_avoid_Save();
}

int32_t tmq_ud_avoid_AppendPending(const uint8_t* record, int32_t cell, int32_t link) {
  AvoidState& s = g_state;
  if (s.capacity == 0) return kUdNotSetUp;
  if (record == nullptr) return kUdBadArgument;
  if (static_cast<int32_t>(s.entries.size()) >= s.capacity || static_cast<int32_t>(s.links.size()) >= link_capacity())
    return kUdFull;
  Entry e;
  std::memcpy(e.data(), record, kAvoidEntrySize);
  put_link_shape(e, cell, link);
  // The record's other bits are dropped, its link count among them, since the entry gets exactly
  // one link here. Without the single-link bit, ApplyToPlan does not delete such an entry once it
  // is committed.
  const uint32_t given = rd_u32(record + kFlags) & (kAvoidFromSection | kAvoidMarked | kAvoidMeetsRouteEnd);
  set_flags(e, given | kAvoidAvoided | kAvoidComplete | (1u << kAvoidLinkCountShift));
  wr_u32(e.data() + kZero, 0);
  Link l{};
  wr_i32(l.data() + kAvoidLinkCell, cell);
  wr_i32(l.data() + kAvoidLinkId, link);
  s.entries.push_back(e);
  s.links.push_back(l);
  ++s.pending;
  renumber_links();
  return kUdOk;
}

int32_t tmq_ud_avoid_GetPendingCount() { return g_state.pending; }

namespace {

// The link item of an entry's last link; false when the entry has no link or
// the link cannot be resolved.
bool last_link_item(const Entry& e, TmqAvoidItem* item) {
  const int32_t n = link_count(e);
  // For an entry without links the subtraction can wrap round, so the count is tested before this
  // index is used.
  const size_t at = size_t(rd_u32(e.data() + kFirstLink)) + size_t(n) - 1;
  if (n <= 0 || at >= g_state.links.size()) return false;
  const uint8_t* l = g_state.links[at].data();
  return tmq_hc_rp_GetLinkSegment(tmq_hc_rp_GetState(), rd_i32(l + kAvoidLinkCell), rd_i32(l + kAvoidLinkId), item) ==
         0;
}

// Keeps the first `keep` entries and their runs.
void keep_entries(size_t keep) {
  AvoidState& s = g_state;
  s.entries.resize(keep);
  size_t used = 0;
  for (const Entry& e : s.entries) used += static_cast<size_t>(link_count(e));
  if (used < s.links.size()) s.links.resize(used);
  if (s.marked >= static_cast<int32_t>(keep)) s.marked = -1;
}

}  // namespace

int32_t tmq_ud_avoid_FillPlanRecords(TmqRouteRequest* r, int32_t maximum) {
  AvoidState& s = g_state;
  if (r == nullptr || s.capacity == 0) return -1;
  const int32_t room = std::min<int32_t>(maximum, static_cast<int32_t>(r->items.size()));
  const int32_t firm = committed();
  int32_t first_pending = -1;
  for (size_t i = 0; i < s.entries.size(); ++i) {
    // Tested before each entry, so the list is cut even when the entry reached would have been
    // skipped for an unresolvable link.
    if (r->avoidCount >= room) {
      const bool among_committed = static_cast<int32_t>(i) < firm;
      // With 5 committed entries, stopping at entry 3 leaves 3 committed and none pending, while
      // stopping at entry 7 leaves 2 pending.
      s.pending = among_committed ? 0 : static_cast<int32_t>(i) - firm;
      keep_entries(i);
      break;
    }
    TmqAvoidItem item;
    if (!last_link_item(s.entries[i], &item)) continue;
    // This is a position among the request's items, not an entry index; ApplyToPlan needs it to
    // find the pending entries' items again.
    if (static_cast<int32_t>(i) >= firm && first_pending < 0) first_pending = r->avoidCount;
    r->items[size_t(r->avoidCount++)] = item;
  }
  return first_pending;
}

void tmq_ud_avoid_ApplyToPlan(const TmqRouteStore* route, const TmqRouteRequest& r, int32_t first_pending) {
  AvoidState& s = g_state;
  if (route == nullptr || s.capacity == 0) return;
  // The pending entries' items follow one another from first_pending on, in
  // entry order, each entry with a resolvable link having one.
  if (first_pending >= 0 && s.pending > 0) {
    const int32_t firm = committed();
    std::vector<Entry> kept;
    std::vector<Link> kept_links;
    int32_t at = first_pending;
    for (size_t i = size_t(firm); i < s.entries.size(); ++i) {
      TmqAvoidItem item;
      // Repeats the test made while filling the request, to stay in step with its items. With
      // first_pending 4 and pending entries A, B and C, of which B cannot be resolved, A has item
      // 4 and C item 5; B is kept without being checked.
      const bool made = last_link_item(s.entries[i], &item);
      const bool used = made && at < r.avoidCount && tmq_hc_rp_AvoidItemOffRoute(route, r.items[size_t(at)]) == 0;
      at += made ? 1 : 0;
      if (used) continue;
      kept.push_back(s.entries[i]);
      const size_t first = rd_u32(s.entries[i].data() + kFirstLink);
      // Copies the run by its old first-link index, so this has to happen before keep_entries cuts
      // the link vector.
      for (size_t k = first; k < first + size_t(link_count(s.entries[i])) && k < s.links.size(); ++k)
        kept_links.push_back(s.links[k]);
    }
    keep_entries(size_t(firm));
    s.entries.insert(s.entries.end(), kept.begin(), kept.end());
    s.links.insert(s.links.end(), kept_links.begin(), kept_links.end());
    renumber_links();
    // Set only after the kept entries are back in place; until then committed() would give a wrong
    // number, which is why `firm` was taken at the start.
    s.pending = static_cast<int32_t>(kept.size());
  }
  const int32_t firm = committed();
  if (plat::journal_active()) {
    // How many of the roads the route was planned round (the list and the
    // pending ones) it still runs over.
    int32_t on_route = 0;
    for (const Entry& e : s.entries) {
      // Counted after the dropping above, so dropped entries appear in none of the three figures.
      TmqAvoidItem item;
      if (last_link_item(e, &item) && tmq_hc_rp_AvoidItemOffRoute(route, item) == 0) ++on_route;
    }
    plat::journal_event("avoided_roads", "\"count\":" + std::to_string(s.entries.size()) + ",\"pending\":" +
                                             std::to_string(s.pending) + ",\"on_route\":" + std::to_string(on_route));
  }
  if (firm == 0) return;
  const Entry& last = s.entries[size_t(firm) - 1];
  TmqAvoidItem item;
  if ((flags_of(last) & kAvoidSingleLink) && last_link_item(last, &item) &&
      tmq_hc_rp_AvoidItemOffRoute(route, item) == 0) {
    // Delete expects a public index, hence the planner points added in front.
    tmq_ud_avoid_Delete(planner_points() + firm - 1);
    tmq_ud_avoid_Save();
    // Route following's open avoid-and-replan request did not keep the road off.
    tmq_hc_rp_ClearReplanRequest(nullptr);
  }
}

int32_t tmq_ud_avoid_Draw(int (*line)(void* context, const int32_t* xy, int32_t count), void* context) {
  const AvoidState& s = g_state;
  // The marked entry alone when one is; else every entry that carries the mark bit.
  std::vector<size_t> shown;
  // The range test guards against a remembered index that lies past the end of the list.
  if (s.marked >= 0 && static_cast<size_t>(s.marked) < s.entries.size()) {
    shown.push_back(size_t(s.marked));
  } else {
    for (size_t i = 0; i < s.entries.size(); ++i)
      if (flags_of(s.entries[i]) & kAvoidMarked) shown.push_back(i);
  }
  if (line == nullptr) return shown.empty() ? 0 : 1;
  constexpr int32_t kShapePoints = 512;
  std::vector<TmqMapPoint> shape(kShapePoints);
  std::vector<int32_t> xy;
  int32_t drawn = 0;
  for (const size_t i : shown) {
    const Entry& e = s.entries[i];
    const size_t first = rd_u32(e.data() + kFirstLink);
    for (size_t k = first; k < first + size_t(link_count(e)) && k < s.links.size(); ++k) {
      const uint8_t* l = s.links[k].data();
      int32_t points = kShapePoints;
      TmqLinkInfo info{};
      // Links that cannot be read or have fewer than two points form no line and are passed over,
      // without ending the drawing.
      if (tmq_dal_read_link(rd_i32(l + kAvoidLinkId), rd_i32(l + kAvoidLinkCell), &info, 0, shape.data(), &points) != 0 ||
          points < 2)
        continue;
      xy.resize(size_t(points) * 2);
      for (int32_t p = 0; p < points; ++p) xy[size_t(2 * p)] = shape[size_t(p)].x, xy[size_t(2 * p + 1)] = shape[size_t(p)].y;
      // Runs the callback does not accept are left out of the result, but the loop goes on.
      if (line(context, xy.data(), points) == 0) ++drawn;
    }
  }
  return drawn;
}

namespace {

// Slot 12: with a null array the entry's link count; the roads of the links
// are not listed here (-1).
int32_t get_entry_links(int32_t index, void* roads, int32_t* count) {
  if (roads != nullptr) return -1;
  return tmq_ud_avoid_GetEntryLinkCount(index, count);
}
using tmq_api::put;

}  // namespace

// Callers reach these functions by slot number, so an entry must keep its slot and its signature.
// Slot 12 gets a wrapper because its signature has an extra array argument.
void tmq_ud_avoid_InstallApi(TmqAvoidRoadApi* t, int flag) {
  if (t == nullptr || flag != 1) return;
  put(t, 0, tmq_ud_avoid_GetOptions);
  put(t, 1, tmq_ud_avoid_SetOptions);
  put(t, 2, tmq_ud_avoid_GetRouteExit);
  put(t, 3, tmq_ud_avoid_SetRouteExit);
  put(t, 4, tmq_ud_avoid_CommitPending);
  put(t, 5, tmq_ud_avoid_DiscardPending);
  put(t, 6, tmq_ud_avoid_GetCount);
  put(t, 7, tmq_ud_avoid_GetEntry);
  put(t, 8, tmq_ud_avoid_ChangeEntry);
  put(t, 9, tmq_ud_avoid_Delete);
  put(t, 10, tmq_ud_avoid_Save);
  put(t, 11, tmq_ud_avoid_RebuildExits);
  put(t, 12, get_entry_links);
  put(t, 13, tmq_ud_avoid_Backup);
  put(t, 14, tmq_ud_avoid_Restore);
}
