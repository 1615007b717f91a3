// The extra data set: registering the update folders beside the data set and
// switching the current folder whose partition files the unit loader reads.
#include "dal/data_path/extra_dataset.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/base/package_header_layout.h"
#include "dal/base/file_access.h"
#include "dal/base/memory_pool.h"
#include "dal/table_store/table_store.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/level_index.h"
#include "dal/data_path/unit_index.h"
#include "formats/scramble.h"

namespace {

// Finds the update folders nvdd_32 down to nvdd_00 beside a base path, keeps what it learned in
// one heap block and makes one folder current at a time for reading. Registration scans the disk
// into a temporary list first and takes the lock only to replace the record; the other functions
// here take no lock themselves. A switch closes the previous folder's files, tables and indexes,
// so a partition set or file object handed out earlier must not be used after it. Folders with
// records go through tmq_dal_extra_select, map-only ones through tmq_dal_extra_select_map and then
// tmq_dal_extra_layer_file.
constexpr int32_t kTableAreaId = 20099;
// Passed both when the map-file blocks are taken and when they are given back; the two must agree.
constexpr int32_t kMapFilesId = 20100;

// Sub-file types of a map-file folder and the kinds their objects serve; type 13
// stands in for type 1 where the header has no type 1.
struct SubfileKind {
  int type;
  uint8_t kind;
};
// The order counts: types 1 and 13 both serve kind 1 and a filled kind is skipped, so 13 gets its
// turn only when type 1 gave no object.
constexpr SubfileKind kSubfileKinds[] = {{0, 0}, {1, 1}, {13, 1}, {2, 2}, {3, 3}, {4, 4}, {9, 9}};

// Files of a map-file folder found by their own names, with the kinds they
// serve (a traffic-lane or toll file also serves the older file's kind).
struct NamedKind {
  uint8_t kind;
  uint8_t also;  // 0 none
  const char* name;
};
// Kinds 47 and 48 must come after 38 and 39. Each open file overwrites the kinds it serves, so
// with both NAVILANE.QVD and NAVITLT.QVD in the folder, kind 38 ends up at NAVITLT.QVD.
constexpr NamedKind kNamedKinds[] = {{17, 0, "NAVIPOLY.QVD"}, {30, 0, "NAVILID.QVD"}, {33, 0, "NAVINOTI.QVD"},
                                     {38, 0, "NAVILANE.QVD"}, {39, 0, "NAVITR.QVD"},   {47, 38, "NAVITLT.QVD"},
                                     {48, 39, "NAVITOLL.QVD"}};
// Indexed by the work area's label_variant; a variant of 4 or more falls back to the first name.
constexpr const char* kLabelNames[] = {"NAVILBL.QVD", "NAVILBL0.QVD", "NAVILBL1.QVD", "NAVILBL2.QVD"};

// Tests by opening, so a file that exists but cannot be opened counts as absent.
bool present(const char* folder, const char* name) {
  TmqFile* f = tmq_dal_open_on_path(name, "rb", folder, "", nullptr);
  if (f == nullptr) return false;
  tmq_file_close(f);
  return true;
}

// Follows the style base already uses, a forward slash winning when both occur. The configured
// separator matters only for a base with neither, such as "maps".
std::string separator_for(const TmqDalWork* w, const char* base) {
  if (std::strchr(base, '/') != nullptr) return "/";
  if (std::strchr(base, '\\') != nullptr) return "\\";
  return w->paths.separator[0] ? std::string(w->paths.separator) : "/";
}

// One folder found by the scan, before the record is built.
struct Found {
  TmqDalExtraFolder folder;
  // Raw partition records with their found flags already set, record_count of them end to end.
  std::vector<uint8_t> records;
};

// Probes the files of a partition record and writes its found flags; whether
// the folder holds the partition's map file or unit table.
bool probe_record(const char* folder, uint8_t* r) {
  namespace pr = partition_record;
  int32_t number = pr::number(r);
  struct Probe {
    int flag_at;
    const char* pattern;
  };
  static const Probe probes[] = {{pr::kMapFilePresent, "P%dM.QVD"}, {pr::kRoadFilePresent, "P%dN.QVD"},
                                 {pr::kRIndexPresent, "P%dR.CDX"},  {pr::kRDataPresent, "P%dR.CDT"},
                                 {pr::kUIndexPresent, "P%dU.CDX"},  {pr::kUDataPresent, "P%dU.CDT"}};
  for (const Probe& p : probes) {
    char name[32];
    // Partition 12 gives "P12M.QVD", "P12N.QVD" and so on.
    std::snprintf(name, sizeof name, p.pattern, number);
    pr::set_word(r, p.flag_at, present(folder, name) ? 1 : 0);
  }
  // A table needs both its index and its data file, so one without the other leaves the table flag
  // at 0.
  pr::set_word(r, pr::kRTablePresent, pr::word(r, pr::kRIndexPresent) && pr::word(r, pr::kRDataPresent) ? 1 : 0);
  pr::set_word(r, pr::kUTablePresent, pr::word(r, pr::kUIndexPresent) && pr::word(r, pr::kUDataPresent) ? 1 : 0);
  // Clears whatever the stored record held here; only the copy in memory changes.
  wr_u16(r + pr::kOwnUpdates, 0);
  return pr::word(r, pr::kMapFilePresent) == 1 || pr::word(r, pr::kUIndexPresent) == 1;
}

// Scans "nvdd_32" down to "nvdd_00": 0, or 210 when a folder name does not fit.
int scan(const TmqDalWork* w, const char* base, std::vector<Found>& out, int* map_only) {
  std::string sep = separator_for(w, base);
  int records = 0;
  *map_only = 0;
  // Listed once for the whole scan and then compared with each number in turn.
  const std::vector<std::string> present_folders = tmq_folder_list((std::string(base) + sep + "nvdd_*").c_str());
  // Counts down, so when the 8 folders or 512 records are used up it is the lowest numbers that
  // are left out.
  for (int number = 32; number >= 0 && static_cast<int>(out.size()) < kTmqExtraFolderMax &&
                        records < kTmqExtraRecordMax;
       --number) {
    char folder[256];
    int len = std::snprintf(folder, sizeof folder, "%s%snvdd_%02d%s", base, sep.c_str(), number, sep.c_str());
    // snprintf returns the length it needed, so 256 or more means the name was cut. This fails the
    // whole scan, even for a number that has no folder.
    if (len < 0 || len >= static_cast<int>(sizeof folder)) return kTmqDalBadArgument;
    // Most numbers have no folder: one listing instead of a probe of each file.
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "nvdd_%02d", number);
    // The case of the listed name is ignored, but the paths opened below use the lower-case
    // spelling.
    if (std::none_of(present_folders.begin(), present_folders.end(),
                     [&](const std::string& n) { return strcasecmp(n.c_str(), wanted) == 0; }))
      continue;
    Found found{};
    std::memcpy(found.folder.name, folder, sizeof folder);
    // Stays -1 unless the folder's own header names an accepted type; tmq_dal_extra_select then
    // takes the type from the data set's header.
    found.folder.scramble = -1;
    bool has_map = false;
    if (TmqFile* map = tmq_dal_open_on_path("NAVIMAP.QVD", "rb", folder, "", nullptr)) {
      has_map = true;
      uint8_t h[package_header::kSize];
      if (tmq_dal_read_at(h, map, 0, package_header::kSize)) {
        std::memcpy(found.folder.header_text, package_header::version(h), package_header::kVersionSize);
        int type = package_header::scramble_type(h);
        if (tmq_fmt_is_unit_scramble_type(type)) found.folder.scramble = static_cast<int8_t>(type);
      }
      tmq_file_close(map);
    }
    // Remembered so that tmq_dal_extra_order can pass over folders without an index and not touch
    // the disk.
    found.folder.has_index = present(folder, "NAVISTS.QVD") ? 1 : 0;
    TmqFile* pkg = tmq_dal_open_on_path("NAVIPKG.QVD", "rb", folder, "", nullptr);
    if (pkg != nullptr) {
      uint8_t r[kTmqPartitionRecordSize];
      // Reads records back to back until a read fails or a limit is met. With 500 records taken
      // from earlier folders, this one can add at most 12.
      for (int i = 0; i < kTmqPartitionRecordMax && records + found.folder.record_count < kTmqExtraRecordMax &&
                      tmq_dal_read_at(r, pkg, static_cast<int64_t>(i) * kTmqPartitionRecordSize, kTmqPartitionRecordSize);
           ++i) {
        // A record without its files here is left out, so record_count may be lower than the
        // number of records in the list file.
        if (!probe_record(folder, r)) continue;
        found.records.insert(found.records.end(), r, r + kTmqPartitionRecordSize);
        ++found.folder.record_count;
      }
      tmq_file_close(pkg);
    }
    // A folder whose map file comes without a partition list is read all the
    // same: registered with its header text and scramble type, and listed.
    if (found.folder.record_count == 0) {
      // Neither a usable record nor a map file: the folder is not registered and takes none of the
      // 8 places.
      if (!has_map) continue;
      ++*map_only;
      found.folder.map_only = 1;
    }
    records += found.folder.record_count;
    out.push_back(std::move(found));
  }
  return 0;
}

// Rounds up to a multiple of 16: 0x1004 becomes 0x1010, and 0x1010 stays. At most 15 bytes are
// skipped, which the extra 16 in the registration's block size covers.
uint8_t* align16(uint8_t* p) {
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 15) & ~static_cast<uintptr_t>(15));
}

// Gives back the current map-file folder's objects: their files and indexes.
void drop_map_files(TmqDalWork* w, TmqDalExtraSet* x) {
  TmqDalExtraMapFiles* m = x->map_files;
  if (m == nullptr) return;
  // The handles and index pointers are stored inside m, so they are given back before m itself.
  for (int i = 0; i < m->count; ++i) {
    TmqDalFileObject& o = m->objects[i];
    if (o.handle != nullptr) tmq_file_close(o.handle);
    if (o.index != nullptr && w->state.pool != nullptr) tmq_pool_free(w->state.pool, o.index, kMapFilesId);
  }
  if (w->state.pool != nullptr) tmq_pool_free(w->state.pool, m, kMapFilesId);
  x->map_files = nullptr;
}

// Tries once more after asking the unit cache to make room. The memory comes back uninitialised,
// and null means no pool or still no room.
void* pool_take(TmqDalWork* w, int32_t size) {
  if (w->state.pool == nullptr) return nullptr;
  int status = 0;
  void* p = tmq_pool_alloc(w->state.pool, size, 1, kMapFilesId, &status);
  if (p == nullptr && tmq_dal_make_room(&w->cache, size)) p = tmq_pool_alloc(w->state.pool, size, 1, kMapFilesId, &status);
  return p;
}

// Adds an open file as an object of a kind (and of `also`): its unit-index
// header read from the sub-file entry or from header_offset. False when the
// index does not fit the heap; the file is closed then.
bool add_map_object(TmqDalWork* w, TmqDalExtraMapFiles* m, uint8_t kind, uint8_t also, TmqFile* f,
                    const uint8_t* entry, int64_t header_offset) {
  // A file beyond the table's room is dropped, yet the answer is true: only lack of memory may
  // fail the whole folder.
  if (m->count >= kTmqDalMaxFileObjects) {
    tmq_file_close(f);
    return true;
  }
  auto* index = static_cast<TmqDalLevelIndex*>(pool_take(w, static_cast<int32_t>(sizeof(TmqDalLevelIndex))));
  if (index == nullptr) {
    tmq_file_close(f);
    return false;
  }
  tmq_dal_level_index_reset(index);
  bool read = entry != nullptr ? tmq_dal_read_subfile_header(entry, f, index->header) == 0
                               : tmq_dal_level_index_read_header(index, f, header_offset);
  // A header that cannot be read does not refuse the file; its object is added with an all-zero
  // header.
  if (!read) std::memset(index->header, 0, 256);
  // From here the map-file record owns the handle and the index, and drop_map_files gives both
  // back. The header pointer is shared by all objects of the folder.
  m->objects[m->count] = TmqDalFileObject{0, kind, 0, m->header, f, 1, index};
  m->by_kind[kind] = static_cast<int8_t>(m->count);
  if (also != 0) m->by_kind[also] = static_cast<int8_t>(m->count);
  ++m->count;
  return true;
}

// Opens a map-file folder's sub-files and named files as file objects.
int open_map_files(TmqDalWork* w, TmqDalExtraSet* x, const TmqDalExtraFolder& folder) {
  TmqFile* map = tmq_dal_open_on_path("NAVIMAP.QVD", "rb", folder.name, "", nullptr);
  // Where file names are case sensitive the two spellings are different files, so the second is
  // tried too.
  if (map == nullptr) map = tmq_dal_open_on_path("navimap.qvd", "rb", folder.name, "", nullptr);
  if (map == nullptr) return kTmqDalNoData;
  auto* m = static_cast<TmqDalExtraMapFiles*>(pool_take(w, static_cast<int32_t>(sizeof(TmqDalExtraMapFiles))));
  if (m == nullptr) {
    tmq_file_close(map);
    return kTmqDalNoMemory;
  }
  std::memset(m, 0, sizeof *m);
  // Zero is a valid object number, so "none" has to be -1 in every entry.
  std::memset(m->by_kind, -1, sizeof m->by_kind);
  // Attached before any sub-file is opened, so that after an early return drop_map_files can still
  // reach what was opened.
  x->map_files = m;
  bool read = tmq_dal_read_at(m->header, map, 0, package_header::kSize) == 1;
  tmq_file_close(map);
  if (!read) return kTmqDalNoData;
  // The count comes from the file and is capped to the entries the header has room for.
  int entries = std::min<int>(package_header::subfile_count(m->header), package_header::kSubfileRoom);
  for (const SubfileKind& t : kSubfileKinds) {
    if (m->by_kind[t.kind] >= 0) continue;
    const uint8_t* te = type_entry::at(m->header, t.type);
    const int32_t id = type_entry::subfile_id(te);
    // An id of 0 means the header has no sub-file of this type.
    if (id == 0) continue;
    if (t.kind == 9 && w->file_settings[5]) continue;
    for (int i = 0; i < entries; ++i) {
      const uint8_t* e = subfile_entry::at(m->header, i);
      // Only the low 16 bits of the type's id take part in the match.
      if (subfile_entry::id(e) != static_cast<uint16_t>(id)) continue;
      // The stored name may fill its field without a terminator; the extra zero byte ends it.
      char name[subfile_entry::kNameSize + 1] = {};
      std::memcpy(name, e + subfile_entry::kName, subfile_entry::kNameSize);
      TmqFile* f = tmq_dal_open_on_path(name, "rb", folder.name, "", nullptr);
      // A sub-file that cannot be opened is simply skipped.
      if (f != nullptr && !add_map_object(w, m, t.kind, 0, f, te, 0)) return kTmqDalNoMemory;
      // The first entry with the id decides, whether or not its file could be opened.
      break;
    }
  }
  // The label and road-extension files are read in the variant the data set uses.
  const NamedKind variant[] = {{18, 0, kLabelNames[w->label_variant < 4 ? w->label_variant : 0]},
                               {19, 0, w->rdex_short ? "NAVIRD_S.QVD" : "NAVIRDEX.QVD"}};
  for (const NamedKind* list : {kNamedKinds, variant}) {
    const size_t n = list == kNamedKinds ? std::size(kNamedKinds) : std::size(variant);
    for (size_t i = 0; i < n; ++i) {
      const NamedKind& k = list[i];
      if (k.kind == 17 && w->file_settings[2]) continue;
      if (k.kind == 19 && w->file_settings[1]) continue;
      if (k.kind == 18 && w->file_settings[3]) continue;
      TmqFile* f = tmq_dal_open_on_path(k.name, "rb", folder.name, "", nullptr);
      // These files have no type entry, so their unit-index header is read from byte 64 of the
      // file itself.
      if (f != nullptr && !add_map_object(w, m, k.kind, k.also, f, nullptr, 64)) return kTmqDalNoMemory;
    }
  }
  return 0;
}

// Closes the current folder: its index file, partition files and unit tables.
void leave_folder(TmqDalWork* w, TmqDalExtraSet* x) {
  drop_map_files(w, x);
  for (TmqDalOpenPartition& f : x->files) {
    if (f.handle != nullptr) tmq_file_close(f.handle);
    f = TmqDalOpenPartition{};
  }
  for (TmqDalSetTable& t : x->tables) {
    // The table is closed while its area still exists; the area is freed right after.
    if (t.table != nullptr) tmq_cdt_close(t.table);
    if (t.area != nullptr && w->state.pool != nullptr) tmq_pool_free(w->state.pool, t.area, kTableAreaId);
    t = TmqDalSetTable{};
  }
  if (x->navists != nullptr) tmq_file_close(x->navists);
  x->navists = nullptr;
  // No folder is current now; a caller that is switching sets the new number itself.
  x->current = -1;
}

}  // namespace

// Does nothing when no record is registered, so a second call is harmless. Registration calls it
// with the lock held.
void tmq_dal_close_update_folders(TmqDalWork* w) {
  if (w == nullptr || w->extra_set == nullptr) return;
  TmqDalExtraSet* x = w->extra_set;
  leave_folder(w, x);
  // Read out first, because the record lies inside this block and is destroyed on the next line.
  void* block = x->block;
  // The record was built by placement new, so its destructor is called by hand and the memory goes
  // back to the pool.
  x->~TmqDalExtraSet();
  w->extra_set = nullptr;
  if (block != nullptr && w->state.pool != nullptr) tmq_pool_free(w->state.pool, block, -1);
}

int tmq_dal_register_extra_set(TmqDalWork* w, const char* base, int* count) {
  if (count) *count = 0;
  if (w == nullptr) return kTmqDalBadArgument;
  std::vector<Found> found;
  int map_only = 0;
  // A failed scan returns before anything is dropped, so the old registration stays in use. With a
  // null base the list stays empty and the old record is only dropped below.
  int rc = base != nullptr ? scan(w, base, found, &map_only) : 0;
  if (rc != 0) return rc;
  if (!found.empty()) tmq_dal_open_data_set(w);  // the record lives in the data set's heap

  rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  tmq_dal_close_update_folders(w);
  w->update_folder_count = 0;
  // The new folders may hold units that failed to load so far.
  tmq_dal_forget_failed_units(&w->cache);
  int32_t total = 0;
  for (const Found& f : found) total += f.folder.record_count;
  if (!found.empty()) {
    // One block holds the record, the partition records and the partition index, each starting on
    // a 16-byte boundary. Three records of 260 bytes take 780, rounded up to 784.
    int64_t size = 16 + ((sizeof(TmqDalExtraSet) + 15) & ~size_t{15}) +
                   ((static_cast<int64_t>(total) * kTmqPartitionRecordSize + 15) & ~int64_t{15}) +
                   static_cast<int64_t>(tmq_dal_partition_index_size());
    void* block = nullptr;
    if (w->state.pool != nullptr) {
      int status = 0;
      block = tmq_pool_alloc(w->state.pool, static_cast<int32_t>(size), 1, -1, &status);
      if (block == nullptr && tmq_dal_make_room(&w->cache, static_cast<int32_t>(size)))
        block = tmq_pool_alloc(w->state.pool, static_cast<int32_t>(size), 1, -1, &status);
    }
    // The old registration is already gone at this point, so the work area is left with no update
    // folders.
    if (block == nullptr) {
      tmq_dal_unlock(&w->state);
      return kTmqDalNoMemory;
    }
    uint8_t* at = align16(static_cast<uint8_t*>(block));
    auto* x = new (at) TmqDalExtraSet{};
    at = align16(at + sizeof(TmqDalExtraSet));
    x->block = block;
    x->records = at;
    x->record_total = total;
    at = align16(at + static_cast<int64_t>(total) * kTmqPartitionRecordSize);
    // Set up without an index file; tmq_dal_extra_select initialises it again for each folder it
    // switches to.
    x->index = tmq_dal_partition_index_init(at, nullptr);
    x->current = -1;
    x->map_only_folders = map_only;
    int32_t next = 0;
    for (const Found& f : found) {
      TmqDalExtraFolder& d = x->folders[x->folder_count++];
      d = f.folder;
      // Running sum of the counts: folders with 5, 0 and 7 records start at 0, 5 and 5.
      d.first_record = next;
      if (!f.records.empty())  // a map-only folder has none
        std::memcpy(x->records + static_cast<int64_t>(next) * kTmqPartitionRecordSize, f.records.data(),
                    f.records.size());
      next += f.folder.record_count;
      // Copied in the same order, so a folder has the same number in both lists.
      std::memcpy(w->update_folders[w->update_folder_count++], d.name, sizeof d.name);
    }
    // Published only once the record is complete.
    w->extra_set = x;
  }
  if (count) *count = w->update_folder_count;
  tmq_dal_unlock(&w->state);
  return 0;
}

// Putting the current folder first avoids a switch when it can answer. With four readable folders
// and 2 current, the order is 2, 0, 1, 3.
int tmq_dal_extra_order(const TmqDalWork* w, int order[kTmqExtraFolderMax]) {
  if (w == nullptr || w->extra_set == nullptr) return 0;
  const TmqDalExtraSet* x = w->extra_set;
  // A folder without an index or map file has nothing to look up.
  auto readable = [&](int i) { return x->folders[i].has_index || x->folders[i].map_only; };
  int n = 0;
  if (x->current >= 0 && x->current < x->folder_count && readable(x->current)) order[n++] = x->current;
  for (int i = 0; i < x->folder_count; ++i)
    if (i != x->current && readable(i)) order[n++] = i;
  return n;
}

bool tmq_dal_extra_known_absent(const TmqDalWork* w, int folder, int32_t cell) {
  if (w == nullptr || w->extra_set == nullptr || folder < 0 || folder >= w->extra_set->folder_count) return false;
  const TmqDalExtraFolder& f = w->extra_set->folders[folder];
  for (int32_t id : f.absent)
    if (id == cell && id != 0) return true;
  return false;
}

void tmq_dal_extra_note_absent(TmqDalWork* w, int folder, int32_t cell) {
  if (w == nullptr || w->extra_set == nullptr || folder < 0 || folder >= w->extra_set->folder_count) return;
  TmqDalExtraFolder& f = w->extra_set->folders[folder];
  // The list is a ring of 16: the seventeenth miss overwrites the first. A new registration starts
  // with empty lists.
  if (f.absent_next < 0 || f.absent_next >= 16) f.absent_next = 0;
  f.absent[f.absent_next++] = cell;
}

// The set it fills only borrows pointers into the record and owns nothing.
int tmq_dal_extra_select(TmqDalWork* w, int folder, TmqDalPartitionSet* set) {
  if (w == nullptr || w->extra_set == nullptr || set == nullptr) return kTmqDalNoData;
  TmqDalExtraSet* x = w->extra_set;
  if (folder < 0 || folder >= x->folder_count) return kTmqDalNoData;
  const TmqDalExtraFolder& f = x->folders[folder];
  // Selecting the current folder again keeps its open files and tables.
  if (x->current != folder) {
    leave_folder(w, x);
    x->navists = tmq_dal_open_on_path("NAVISTS.QVD", "rb", f.name, "", nullptr);
    tmq_dal_partition_index_init(x->index, x->navists);
    x->current = folder;
    ++x->switches;
  }
  *set = TmqDalPartitionSet{};
  set->navists = x->navists;
  set->records = x->records + static_cast<int64_t>(f.first_record) * kTmqPartitionRecordSize;
  set->record_count = f.record_count;
  set->index = x->index;
  set->files = x->files;
  set->folder = f.name;
  set->subfolder = "";
  set->search = nullptr;
  set->tables = x->tables;
  // Only a positive type of the folder's own counts; 0 and -1 both take the type from the data
  // set's first header.
  set->scramble = f.scramble > 0 ? f.scramble : package_header::scramble_type(w->state.header[0]);
  return 0;
}

int tmq_dal_extra_select_map(TmqDalWork* w, int folder) {
  if (w == nullptr || w->extra_set == nullptr) return kTmqDalNoData;
  TmqDalExtraSet* x = w->extra_set;
  if (folder < 0 || folder >= x->folder_count || !x->folders[folder].map_only) return kTmqDalNoData;
  // A repeat call opens nothing; it answers from whether the folder has file objects.
  if (x->current == folder) return x->map_files != nullptr ? 0 : kTmqDalNoData;
  leave_folder(w, x);
  x->current = folder;
  ++x->switches;
  int rc = open_map_files(w, x, x->folders[folder]);
  // Gives back the files and indexes opened before the heap ran out.
  if (rc == kTmqDalNoMemory) drop_map_files(w, x);
  return rc;
}

// Goes from layer to base layer, to kind, to object number. The object belongs to the record and
// is gone after the next switch.
TmqDalFileObject* tmq_dal_extra_layer_file(TmqDalWork* w, int32_t layer) {
  if (w == nullptr || w->extra_set == nullptr || w->extra_set->map_files == nullptr) return nullptr;
  int32_t base = 0;
  if (tmq_dal_split_set_layer(layer, &base) != 0) return nullptr;  // a folder is one map set
  const int kind = tmq_dal_layer_kind(base);
  TmqDalExtraMapFiles* m = w->extra_set->map_files;
  if (kind < 0 || kind >= 64 || m->by_kind[kind] < 0) return nullptr;
  return &m->objects[m->by_kind[kind]];
}
