// Opening a map data set: single folder or several map sets, the package
// headers, the version check against "NAVISTS.QVD", the partition list, the
// update tables and the file objects through which units are read. The rest of
// the block is carved into work regions, each checked against the block end,
// and the heap takes what is left.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/model_index.h"
#include "dal/data_path/unit_index.h"
#include "dal/data_path/partition_index.h"
#include "dal/base/file_access.h"
#include "dal/base/grid.h"
#include "dal/base/memory_pool.h"
#include "dal/base/package_header_layout.h"
#include "dal/base/unit_index_layout.h"
#include "dal/table_store/table_store.h"
#include "dal/table_store/update_tables.h"
#include "formats/scramble.h"

namespace {

std::string join(const TmqDalWork* w, const char* folder, const char* name) {
  std::string f = folder != nullptr ? folder : "";
  if (!f.empty() && f.back() != '/' && f.back() != '\\') f += w->paths.separator;
  return f + name;
}

TmqFile* open_in(const TmqDalWork* w, const char* folder, const char* name) {
  return tmq_dal_open_on_path(name, "rb", folder != nullptr ? folder : "", w->state.subfolder, &w->state);
}

bool file_present(const TmqDalWork* w, const char* folder, const char* name) {
  TmqFile* f = open_in(w, folder, name);
  if (f == nullptr) return false;
  tmq_file_close(f);
  return true;
}

// The entries of the folders a data set's files are looked for in, each
// folder listed once: a name that no listing holds cannot open, so most of a
// partition list's probes (six names a record, most of them absent) need no
// open with its path resolution. A listed name is still opened, as before.
class HeldNames {
 public:
  explicit HeldNames(const TmqDalWork* w) : w_(w) {}

  bool present(const char* folder, const char* name) {
    if (!listed(folder, name)) return false;
    return file_present(w_, folder, name);
  }

  // open_in for a name some folder lists; nullptr without an open otherwise.
  TmqFile* open(const char* folder, const char* name) {
    return listed(folder, name) ? open_in(w_, folder, name) : nullptr;
  }

 private:
  // Whether any folder tmq_dal_open_on_path tries for `name` lists it.
  bool listed(const char* folder, const char* name) {
    const char* sub = w_->state.subfolder;
    if (holds(folder != nullptr ? folder : "", sub, name)) return true;
    for (const char* extra : w_->state.search_folder)
      if (extra != nullptr && holds(extra, sub, name)) return true;
    return false;
  }

  // The path is formed as the open forms it; its last component is looked
  // for, without regard to case, among the entries of the folder before it.
  // A list of partitions probes hundreds of names: each look reuses the
  // buffers of the last and searches the folder's names, kept upper-cased and
  // sorted.
  bool holds(const char* folder, const char* sub, const char* name) {
    path_.clear();
    if (folder[0] != 0) path_.append(folder).append(sub != nullptr ? sub : "");
    path_.append(name);
    const size_t cut = path_.find_last_of("/\\");
    const size_t base_at = cut == std::string::npos ? 0 : cut + 1;
    dir_.assign(path_, 0, base_at);
    auto at = listings_.find(dir_);
    if (at == listings_.end()) {
      std::vector<std::string> names = tmq_entry_list((dir_ + "*").c_str());
      for (std::string& n : names) upper(n);
      std::sort(names.begin(), names.end());
      at = listings_.emplace(dir_, std::move(names)).first;
    }
    base_.assign(path_, base_at, std::string::npos);
    upper(base_);
    return std::binary_search(at->second.begin(), at->second.end(), base_);
  }

  // ASCII letters only, as the platform's names are matched.
  static void upper(std::string& s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }

  const TmqDalWork* w_;
  std::map<std::string, std::vector<std::string>> listings_;
  std::string path_, dir_, base_;
};

const char* folder_of_set(const TmqDalWork* w, int set) {
  if (set <= 0 || !w->state.multi_set) return w->paths.root;
  const char* f = w->paths.set_folder[set - 1];
  return f != nullptr ? f : w->paths.root;
}

// Reads the 2048-byte package header of a map set; false when absent or short.
// The name's lower-case spelling is not tried apart: the platform matches the
// name without regard to case, so it finds the same file or none.
bool read_header(TmqDalWork* w, int set, uint8_t* out) {
  char name[32];
  tmq_dal_make_map_file_name(&w->state, name, sizeof name, 0);
  TmqFile* f = open_in(w, folder_of_set(w, set), name);
  if (f == nullptr && set == 3) f = open_in(w, w->paths.root, name);
  if (f == nullptr) return false;
  bool ok = tmq_dal_read_at(out, f, 0, kTmqDalHeaderSize) == 1;
  tmq_file_close(f);
  if (!ok) std::memset(out, 0, kTmqDalHeaderSize);
  return ok;
}

// The type-table entry of a sub-file type in a header.
void type_entry(const uint8_t* header, int type, int32_t* id, int32_t* offset) {
  const uint8_t* e = type_entry::at(header, type);
  *id = type_entry::subfile_id(e);
  *offset = type_entry::header_offset(e);
}

struct NamedFile {
  uint8_t kind;
  const char* names[4];
  int where;  // 1: map set 1's folder (or root), 2: map set 2's folder (or root)
};

// File objects found by their own names, in the order they are built.
const NamedFile kNamed[] = {
    {17, {"NAVIPOLY.QVD"}, 1},
    {18, {"NAVILBL.QVD", "NAVILBL0.QVD", "NAVILBL1.QVD", "NAVILBL2.QVD"}, 1},
    {19, {"NAVIRDEX.QVD", "NAVIRD_S.QVD"}, 1},
    {30, {"NAVILID.QVD"}, 2},
    {33, {"NAVINOTI.QVD"}, 2},
    {38, {"NAVILANE.QVD"}, 2},
    {39, {"NAVITR.QVD"}, 2},
    {47, {"NAVITLT.QVD"}, 2},
    {48, {"NAVITOLL.QVD"}, 2},
};

bool add_object(TmqDalWork* w, uint8_t source, uint8_t kind, int set, const uint8_t* header, TmqFile* handle,
                bool owns, const uint8_t entry_or_null[8], int64_t header_offset) {
  if (w->object_count >= kTmqDalMaxFileObjects || handle == nullptr) return false;
  auto* index = reinterpret_cast<TmqDalLevelIndex*>(tmq_dal_carve(w, sizeof(TmqDalLevelIndex)));
  if (index == nullptr) {
    if (owns) tmq_file_close(handle);
    return false;
  }
  tmq_dal_level_index_reset(index);
  if (entry_or_null != nullptr) {
    if (tmq_dal_read_subfile_header(entry_or_null, handle, index->header) != 0) std::memset(index->header, 0, 256);
  } else if (!tmq_dal_level_index_read_header(index, handle, header_offset)) {
    std::memset(index->header, 0, 256);
  }
  TmqDalFileObject& o = w->objects[w->object_count];
  o = TmqDalFileObject{source, kind, static_cast<int8_t>(set), header, handle, static_cast<uint8_t>(owns), index};
  ++w->object_count;
  return true;
}

void assign_slot(TmqDalWork* w, uint8_t kind, int set, int object) {
  if (kind < 64 && set >= 0 && set < 4) w->slot_by_kind[kind][set] = static_cast<int8_t>(object);
}

// Sub-file object of a type in a map set; -1 when the set has no such file.
int subfile_object(TmqDalWork* w, int set, int type, uint8_t kind) {
  const uint8_t* header = tmq_dal_get_set_header(&w->state, set);
  if (header == nullptr) return -1;
  int32_t id, offset;
  type_entry(header, type, &id, &offset);
  if (id == 0) return -1;
  int32_t length = 0;
  TmqFile* f = tmq_dal_open_subfile(w, set, id, &length);
  if (f == nullptr) return -1;
  uint8_t entry[type_entry::kSize];
  wr_i32(entry + type_entry::kSubfileId, id);
  wr_i32(entry + type_entry::kHeaderOffset, offset);
  if (!add_object(w, w->state.multi_set ? static_cast<uint8_t>(set) : 0, kind, set, header, f, false, entry, 0))
    return -1;
  return w->object_count - 1;
}

// Checks a sub-file's 16-bit check value against its entry.
bool subfile_check_passes(TmqDalWork* w, int set, int type) {
  const uint8_t* header = tmq_dal_get_set_header(&w->state, set);
  if (header == nullptr) return false;
  int32_t id, offset;
  type_entry(header, type, &id, &offset);
  if (id == 0) return false;
  int count = package_header::subfile_count(header);
  if (count > package_header::kSubfileRoom) count = package_header::kSubfileRoom;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = subfile_entry::at(header, i);
    if (subfile_entry::id(e) != id) continue;
    int32_t length = 0;
    TmqFile* f = tmq_dal_open_subfile(w, set, id, &length);
    if (f == nullptr) return false;
    return tmq_dal_file_check_value(f, subfile_entry::length(e)) == subfile_entry::check(e);
  }
  return false;
}

// The stamp of the run that wrote a single-folder set, at `at` of a file: the
// value there, or 0 when the file is too short to hold one.
uint32_t stamp_at(TmqFile* f, int64_t at) {
  uint8_t b[4] = {};
  return f != nullptr && tmq_dal_read_at(b, f, at, 4) == 1 ? rd_u32(b) : 0;
}

// A compiler run writes one stamp into every file of its set: the sub-file
// entries of the map file's header, the unit-index header of every sub-file,
// of the files found by name and of "NAVISTS.QVD". A set whose files carry
// different stamps was left half installed (a run killed between two file
// moves) and is not used. Sets written without a stamp carry 0 throughout; a
// file found by name without one (written by another tool) is taken.
bool run_stamps_agree(TmqDalWork* w, const uint8_t* header, HeldNames& held) {
  int count = package_header::subfile_count(header);
  if (count > package_header::kSubfileRoom) count = package_header::kSubfileRoom;
  if (count <= 0) return true;
  const uint32_t stamp = subfile_entry::run_stamp(subfile_entry::at(header, 0));
  for (int i = 0; i < count; ++i)
    if (subfile_entry::run_stamp(subfile_entry::at(header, i)) != stamp) return false;
  for (int type = 0; type < package_header::kTypeCount; ++type) {
    int32_t id, offset;
    type_entry(header, type, &id, &offset);
    if (id == 0 || offset < 0) continue;
    int32_t length = 0;
    TmqFile* f = tmq_dal_open_subfile(w, 0, id, &length);
    if (f != nullptr && stamp_at(f, int64_t{offset} + level_header::kRunStamp) != stamp) return false;
  }
  const char* root = folder_of_set(w, 0);
  for (const NamedFile& nf : kNamed)
    for (int k = 0; k < 4 && nf.names[k] != nullptr; ++k) {
      TmqFile* f = held.open(root, nf.names[k]);
      if (f == nullptr) continue;
      const uint32_t theirs = stamp_at(f, 64 + level_header::kRunStamp);
      tmq_file_close(f);
      if (theirs != 0 && theirs != stamp) return false;
    }
  if (TmqFile* f = held.open(root, "NAVISTS.QVD")) {
    const uint32_t theirs = stamp_at(f, package_header::kSize + level_header::kRunStamp);
    tmq_file_close(f);
    if (theirs != stamp) return false;
  }
  return true;
}

void open_update_tables(TmqDalWork* w) {
  TmqDalUpdateTable listed[32];
  int n = 0;
  char sep = w->paths.separator[0] ? w->paths.separator[0] : '/';
  n += tmq_dal_list_update_tables(w->paths.root, sep, w->letter, listed, 16, 0, -1);
  n += tmq_dal_list_update_tables(w->paths.root, sep, w->letter, listed + n, 16, 1, -1);
  if (n > 16) n = 16;
  char version[package_header::kVersionSize];
  std::memcpy(version, package_header::version(w->state.header[0]), package_header::kVersionSize);
  version[package_header::kVersionSize - 1] = 0;
  for (int i = 0; i < n; ++i) {
    int32_t size = listed[i].exists;
    uint8_t* region = tmq_dal_carve(w, size);
    if (region == nullptr) break;
    char name[512];
    int rc = -1;
    for (int upper = 1; upper >= 0 && rc != 0; --upper) {
      tmq_dal_make_patch_table_name(w->paths.root, sep, version, listed[i].number, listed[i].letter, name,
                                    sizeof name, "", upper);
      rc = tmq_cdt_open_ro(name, region, size);
    }
    if (rc != 0) continue;
    w->update_numbers[w->state.update_count] = listed[i].number;
    TmqDalUpdateSlot& slot = w->state.updates[w->state.update_count++];
    slot.table = tmq_cdt_handle(region);
    slot.letter = listed[i].letter;
  }
}

// The level-index rule of the table-store layer reads the same file objects.
void link_index_objects(TmqDalWork* w) {
  auto obj = [&](int kind, int set) -> TmqDalIndexObject {
    int o = w->slot_by_kind[kind][set];
    if (o < 0) return TmqDalIndexObject{};
    return TmqDalIndexObject{w->objects[o].handle, w->objects[o].index};
  };
  TmqDalState& s = w->state;
  s.index_general = obj(0, 0);
  s.index_detail1 = obj(1, 0);
  if (s.multi_set && w->slot_by_kind[1][1] != w->slot_by_kind[1][0]) s.index_detail2 = obj(1, 1);
  s.index_kind2 = obj(2, 0);
  s.index_kind7 = obj(17, 0);
  s.index_kind8 = obj(19, 0);
  s.index_kind9 = obj(18, 0);
  s.navipoly_present = w->slot_by_kind[17][0] >= 0;
  s.navipoly_off = w->file_settings[2];
  // Files present, or named by the update list.
  auto mark = [&](int flag, bool present) { w->availability[flag] = w->availability[flag] || present; };
  mark(0, w->slot_by_kind[18][0] >= 0 && w->label_variant == 1);
  mark(1, w->slot_by_kind[18][0] >= 0 && w->label_variant == 2);
  mark(2, w->slot_by_kind[18][0] >= 0 && w->label_variant == 3);
  mark(3, w->slot_by_kind[19][0] >= 0);
  mark(4, s.navipoly_present);
  mark(6, w->slot_by_kind[30][0] >= 0);
}

// The update list of a single-folder data set: 32-byte entries {32-bit size,
// file name} at the offset in header word 2036, as many as the sub-file count.
// An entry of positive size naming an auxiliary file marks it as updated.
void read_update_list(TmqDalWork* w) {
  const uint8_t* h = w->state.header[0];
  int64_t offset = package_header::extra_list_offset(h);
  int count = package_header::subfile_count(h);
  if (offset < package_header::kSize || count <= 0) return;
  char name[32];
  tmq_dal_make_map_file_name(&w->state, name, sizeof name, 0);
  TmqFile* f = open_in(w, w->paths.root, name);
  if (f == nullptr) return;
  static const struct {
    const char* name;
    int flag;
  } kAux[] = {{"NAVILBL0.QVD", 0}, {"NAVILBL1.QVD", 1}, {"NAVILBL2.QVD", 2}, {"NAVIRDEX.QVD", 3}, {"NAVIRD_S.QVD", 3},
              {"NAVIPOLY.QVD", 4}, {"NAVI3DC.QVD", 5},  {"NAVILID.QVD", 6},  {"NAVIIDX.QVD", 7}};
  int marks = 0;
  for (int i = 0; i < count && marks <= 6; ++i) {
    uint8_t e[update_list_entry::kSize];
    if (!tmq_dal_read_at(e, f, offset + int64_t{update_list_entry::kSize} * i, update_list_entry::kSize)) break;
    if (rd_i32(e + update_list_entry::kFileSize) <= 0) continue;
    char file[update_list_entry::kNameSize + 1] = {};
    std::memcpy(file, e + update_list_entry::kName, update_list_entry::kNameSize);
    for (const auto& a : kAux)
      if (std::strcmp(file, a.name) == 0) {
        w->availability[a.flag] = 1;
        w->general_availability = 1;
        ++marks;
      }
  }
  tmq_file_close(f);
}

void lay_out_heap(TmqDalWork* w) {
  uint8_t* start = tmq_dal_carve(w, 0);
  if (start == nullptr) return;
  int64_t rest = w->block_end - start;
  if (rest <= 0x7FFFF) return;
  if (tmq_pool_init(start, rest, 768) != 0) return;
  w->state.pool = tmq_pool_from_area(start);
  w->cache.pool = w->state.pool;
  w->carve = w->block_end;
}

}  // namespace

const char* tmq_dal_named_file(int index) {
  if (index < 0) return nullptr;
  for (const NamedFile& nf : kNamed)
    for (int k = 0; k < 4 && nf.names[k] != nullptr; ++k)
      if (index-- == 0) return nf.names[k];
  return nullptr;
}

void tmq_dal_build_level_table(TmqDalLevelStep table[8]) {
  for (int level = 0; level < 8; ++level) {
    int32_t w, h;
    tmq_dal_get_level_cell_size(level, &w, &h);
    double s = static_cast<double>(w > h ? w : h) / 65535.0;
    int shift = 0;
    while (s < 9000.0) {
      s *= 2.0;
      ++shift;
    }
    table[level].x_step = static_cast<int32_t>((static_cast<int64_t>(w) << shift) / 65535);
    table[level].y_step = static_cast<int32_t>((static_cast<int64_t>(h) << shift) / 65535);
    table[level].shift = shift;
  }
}

int tmq_dal_read_subfile_header(const uint8_t entry[8], TmqFile* file, uint8_t header_out[256]) {
  std::memset(header_out, 0, 256);
  int32_t offset = type_entry::header_offset(entry);
  if (file == nullptr || offset < 0 || offset % 4 != 0) return kTmqDalNoData;
  if (!tmq_dal_read_at(header_out, file, offset, 256)) {
    std::memset(header_out, 0, 256);
    return kTmqDalNoData;
  }
  return 0;
}

TmqFile* tmq_dal_open_subfile(TmqDalWork* w, int set, int32_t id, int32_t* length_out) {
  if (length_out) *length_out = 0;
  if (w == nullptr || set < 0 || set > 3 || id == 0) return nullptr;
  TmqDalSubfileSlot* slots = w->subfiles[set];
  for (int i = 0; i < kTmqDalSubfileSlots; ++i)
    if (slots[i].id == id) {
      if (length_out) *length_out = slots[i].length;
      return slots[i].handle;
    }
  const uint8_t* header = tmq_dal_get_set_header(&w->state, set);
  if (header == nullptr) return nullptr;
  int count = package_header::subfile_count(header);
  if (count > package_header::kSubfileRoom) count = package_header::kSubfileRoom;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = subfile_entry::at(header, i);
    if (subfile_entry::id(e) != static_cast<uint16_t>(id)) continue;
    char name[subfile_entry::kNameSize + 1];
    std::memcpy(name, e + subfile_entry::kName, subfile_entry::kNameSize);
    name[subfile_entry::kNameSize] = 0;
    TmqFile* f = open_in(w, folder_of_set(w, set), name);
    for (int k = 0; k < kTmqDalSubfileSlots; ++k)
      if (slots[k].id == 0) {
        slots[k] = TmqDalSubfileSlot{id, subfile_entry::length(e), f};
        break;
      }
    if (length_out) *length_out = subfile_entry::length(e);
    return f;
  }
  return nullptr;
}

int tmq_dal_open_partitions(TmqDalWork* w, uint8_t* records, int32_t capacity, int32_t* size_out) {
  if (size_out) *size_out = 0;
  if (w == nullptr || w->state.multi_set) return -1;
  TmqFile* pkg = open_in(w, w->paths.root, "NAVIPKG.QVD");
  if (pkg == nullptr) return -1;
  int found = 0, n = 0;
  HeldNames held(w);
  for (; n < kTmqPartitionRecordMax && n < capacity; ++n) {
    uint8_t* r = records + static_cast<size_t>(n) * kTmqPartitionRecordSize;
    if (!tmq_dal_read_at(r, pkg, static_cast<int64_t>(n) * kTmqPartitionRecordSize, kTmqPartitionRecordSize)) break;
    namespace pr = partition_record;
    int32_t number = pr::number(r);
    struct Probe {
      int size_at, flag_at;
      const char* pattern;
    };
    static const Probe probes[] = {{pr::kMapFileSize, pr::kMapFilePresent, "P%dM.QVD"},
                                   {pr::kRoadFileSize, pr::kRoadFilePresent, "P%dN.QVD"},
                                   {pr::kRIndexSize, pr::kRIndexPresent, "P%dR.CDX"},
                                   {pr::kRDataSize, pr::kRDataPresent, "P%dR.CDT"},
                                   {pr::kUIndexSize, pr::kUIndexPresent, "P%dU.CDX"},
                                   {pr::kUDataSize, pr::kUDataPresent, "P%dU.CDT"}};
    for (const Probe& p : probes) {
      pr::set_word(r, p.flag_at, 0);
      if (pr::word(r, p.size_at) <= 0) continue;
      char name[32];
      std::snprintf(name, sizeof name, p.pattern, number);
      if (held.present(w->paths.root, name)) {
        pr::set_word(r, p.flag_at, 1);
        ++found;
      }
    }
    pr::set_word(r, pr::kRTablePresent, pr::word(r, pr::kRIndexPresent) && pr::word(r, pr::kRDataPresent) ? 1 : 0);
    pr::set_word(r, pr::kUTablePresent, pr::word(r, pr::kUIndexPresent) && pr::word(r, pr::kUDataPresent) ? 1 : 0);
    wr_u16(r + pr::kOwnUpdates, 0);
    // The partition's own update table.
    if ((pr::word(r, pr::kMapFilePresent) == 1 || pr::word(r, pr::kRoadFilePresent) == 1) && number > 0) {
      char version[package_header::kVersionSize];
      std::memcpy(version, package_header::version(w->state.header[0]), package_header::kVersionSize);
      version[package_header::kVersionSize - 1] = 0;
      char sep = w->paths.separator[0] ? w->paths.separator[0] : '/';
      for (int upper = 1; upper >= 0; --upper) {
        char name[512];
        tmq_dal_make_patch_table_name(w->paths.root, sep, version, number, 'C', name, sizeof name, "", upper);
        if (tmq_cdt_exists(name) > 0) {
          wr_u16(r + pr::kOwnUpdates, 1);
          ++w->partitions_with_updates;
          break;
        }
      }
    }
  }
  tmq_file_close(pkg);
  if (size_out) *size_out = n * kTmqPartitionRecordSize;
  w->partition_record_count = n;
  return found;
}

void tmq_dal_open_data_set(TmqDalWork* w) {
  if (w == nullptr || w->open_flag.load(std::memory_order_acquire)) return;
  if (tmq_dal_lock(&w->state) != 0) return;
  if (w->open_flag) {
    tmq_dal_unlock(&w->state);
    return;
  }
  TmqDalState& s = w->state;
  const char* root = w->paths.root != nullptr ? w->paths.root : "";
  s.base_folder = root;
  s.subfolder = w->paths.separator;
  s.set_char = w->letter;
  for (int i = 0; i < 3; ++i) s.search_folder[i] = w->paths.extra[i];

  // Single folder or several map sets.
  int differing = 0;
  std::string poi = join(w, root, "POI_DATA");
  for (int i = 0; i < 3; ++i) {
    const char* f = w->paths.set_folder[i];
    if (f == nullptr || std::strcmp(f, root) == 0) continue;
    if (i == 2 && poi == f) continue;
    ++differing;
  }
  s.multi_set = static_cast<uint8_t>(differing);
  w->paths.control = (w->paths.control & ~0xFFu) | static_cast<uint32_t>(differing);
  for (int i = 0; i < 3; ++i)
    s.set_folder[i] = (differing && w->paths.set_folder[i] != nullptr) ? w->paths.set_folder[i] : root;

  w->scratch = tmq_dal_carve(w, 8192);
  tmq_dal_build_level_table(s.level_table);

  // Package headers.
  if (differing) {
    for (int set = 1; set <= 3; ++set)
      s.headers_loaded[set - 1] = w->paths.set_folder[set - 1] != nullptr && read_header(w, set, s.header[set - 1]);
  } else {
    s.headers_loaded[0] = read_header(w, 0, s.header[0]);
  }

  if (!differing && tmq_dal_has_version_tables(root)) {
    // Package-store mode: the update store holds every unit.
    w->package_store = 1;
    w->form = kTmqFormPackageStore;
    int32_t size = tmq_nv_get_work_size();
    uint8_t* region = tmq_dal_carve(w, size);
    if (region != nullptr && tmq_nv_init(region, size, root, 1) == 1) {
      s.nv = reinterpret_cast<TmqNvRange*>(region);
      tmq_nv_load(s.nv);
    }
  } else {
    // Partition list and version check.
    int found = -1;
    if (!differing) {
      // The records region holds as many whole records as the list has.
      int64_t listed = 0;
      if (TmqFile* pkg = open_in(w, root, "NAVIPKG.QVD")) {
        listed = tmq_file_size(pkg) / kTmqPartitionRecordSize;
        tmq_file_close(pkg);
      }
      if (listed > kTmqPartitionRecordMax) listed = kTmqPartitionRecordMax;
      uint8_t* records = listed > 0 ? tmq_dal_carve(w, listed * kTmqPartitionRecordSize) : nullptr;
      if (records != nullptr) {
        int32_t bytes = 0;
        found = tmq_dal_open_partitions(w, records, static_cast<int32_t>(listed), &bytes);
        w->partition_records = records;
      }
    }
    if (found > 0) {
      TmqFile* sts = open_in(w, root, "NAVISTS.QVD");
      if (sts != nullptr) {
        uint8_t theirs[33] = {}, ours[33] = {};
        std::memcpy(ours, package_header::version(s.header[0]), package_header::kVersionSize);
        bool read = tmq_dal_read_at(theirs, sts, package_header::kVersion, package_header::kVersionSize) == 1;
        if (!read || std::memcmp(theirs, ours, package_header::kVersionSize) != 0) {
          char line[256];
          std::snprintf(line, sizeof line, "[ERROR]地图版本号%s，与NAVISTS的地图版本号不一致:%s",
                        reinterpret_cast<const char*>(ours), reinterpret_cast<const char*>(theirs));
          tmq_dal_log(line, -1, -2);
          tmq_file_close(sts);
        } else {
          w->navists = sts;
          w->form = kTmqFormPartition;
          s.partition_files_open = 1;
          s.find_cell_unit = [](TmqDalState* st, int32_t cell, int32_t layer) -> int32_t {
            TmqDalWork* cur = tmq_dal_current();
            return (cur != nullptr && &cur->state == st) ? tmq_dal_find_cell_unit(cur, cell, layer) : 0;
          };
        }
      }
    }
    if (w->form == kTmqFormPartition) {
      if (!tmq_dal_partition_index_setup(w)) {
        tmq_file_close(w->navists);
        w->navists = nullptr;
        w->form = kTmqFormMapFile;
        s.partition_files_open = 0;
      }
    } else {
      w->form = kTmqFormMapFile;
    }
  }

  // Header checks and file objects (map-file form). The files found by name
  // are opened only where their folder lists them: most sets lack most of them.
  if (w->form == kTmqFormMapFile) {
    HeldNames held(w);
    bool refused = false;
    bool bad_format = false;
    if (differing) {
      for (int set = 1; set <= 3 && !refused; ++set)
        if (w->paths.set_folder[set - 1] != nullptr && tmq_dal_verify_set_header(&s, set) != 0) refused = true;
      if (!refused && !subfile_check_passes(w, 1, 0) && !subfile_check_passes(w, 2, 1) &&
          !subfile_check_passes(w, 3, 2))
        refused = true;
    } else {
      if (!s.headers_loaded[0] || tmq_dal_verify_set_header(&s, 0) != 0) refused = true;
      else if (package_header::format(s.header[0]) != 3 && package_header::format(s.header[0]) != 4) bad_format = true;
      else if (!run_stamps_agree(w, s.header[0], held)) {
        tmq_dal_log("[ERROR] the map files come from different compiler runs (an install cut short): not used", -1,
                    -2);
        refused = true;
      }
    }
    w->refused = refused || bad_format;
    if (!refused && !bad_format) {
      int set_a = differing ? 1 : 0, set_b = differing ? 2 : 0, set_c = differing ? 3 : 0;
      int o;
      if ((o = subfile_object(w, set_a, 0, 0)) >= 0)
        for (int set = 0; set < 4; ++set) assign_slot(w, 0, set, o);
      if ((o = subfile_object(w, set_b, 1, 1)) < 0) o = subfile_object(w, set_b, 13, 13);
      if (o >= 0) {
        assign_slot(w, 1, 0, o);
        assign_slot(w, 1, 2, o);
        assign_slot(w, 1, 3, o);
        assign_slot(w, 1, 1, o);
      }
      if (differing) {
        int o1 = subfile_object(w, 1, 1, 1);
        if (o1 >= 0) assign_slot(w, 1, 1, o1);
      }
      if ((o = subfile_object(w, set_c, 2, 2)) >= 0) {
        assign_slot(w, 2, 0, o);
        if (differing) assign_slot(w, 2, 3, o);
        else
          for (int set = 1; set < 4; ++set) assign_slot(w, 2, set, o);
      }
      if ((o = subfile_object(w, set_b, 3, 3)) >= 0)
        for (int set = 0; set < 4; ++set) assign_slot(w, 3, set, o);
      if ((o = subfile_object(w, set_b, 4, 4)) >= 0) {
        assign_slot(w, 4, 0, o);
        assign_slot(w, 4, 2, o);
        if (!differing) assign_slot(w, 4, 1, o);
      }
      if (!w->file_settings[5] && (o = subfile_object(w, set_a, 9, 9)) >= 0)
        for (int set = 0; set < 4; ++set) assign_slot(w, 9, set, o);

      // Files found by name; NAVITLT and NAVITOLL replace NAVILANE and NAVITR.
      bool tlt = held.present(folder_of_set(w, 2), "NAVITLT.QVD");
      bool toll = held.present(folder_of_set(w, 2), "NAVITOLL.QVD");
      for (const NamedFile& nf : kNamed) {
        if (nf.kind == 17 && w->file_settings[2]) continue;
        if (nf.kind == 19 && w->file_settings[1]) continue;
        if (nf.kind == 18 && w->file_settings[3]) continue;
        if (nf.kind == 38 && tlt) continue;
        if (nf.kind == 39 && toll) continue;
        const char* folder = folder_of_set(w, nf.where);
        TmqFile* f = nullptr;
        int which = -1;
        for (int k = 0; k < 4 && nf.names[k] != nullptr && f == nullptr; ++k) {
          if (nf.kind == 18 && w->file_settings[0] == 1 && k != 2) continue;
          if (nf.kind == 18 && w->file_settings[0] == 2 && k != 3) continue;
          f = held.open(folder, nf.names[k]);
          which = k;
        }
        if (f == nullptr) continue;
        if (nf.kind == 18) w->label_variant = static_cast<uint8_t>(which);
        if (nf.kind == 19) w->rdex_short = which == 1;
        const uint8_t* header = tmq_dal_get_set_header(&s, nf.where);
        if (!add_object(w, 255, nf.kind, nf.where, header, f, true, nullptr, 64)) continue;
        int obj = w->object_count - 1;
        for (int set = 0; set < 4; ++set) assign_slot(w, nf.kind, set, obj);
        if (nf.kind == 47)
          for (int set = 0; set < 4; ++set) assign_slot(w, 38, set, obj);
        if (nf.kind == 48)
          for (int set = 0; set < 4; ++set) assign_slot(w, 39, set, obj);
      }
      const uint8_t* h1 = differing ? s.header[0] : s.header[0];
      if (h1[package_header::kRoadLevel1File] != 0) w->rd1 = open_in(w, folder_of_set(w, 2), "NAVIRD1.QVD");
      if (!differing) {
        open_update_tables(w);
        read_update_list(w);
      }
      link_index_objects(w);
    }
  }
  w->work_buffer[0] = tmq_dal_carve(w, 2048);
  w->work_buffer[1] = tmq_dal_carve(w, 2048);
  tmq_dal_carve(w, 4608);
  tmq_dal_forget_failed_units(&w->cache);
  lay_out_heap(w);
  w->unit_tables.area.readiness = tmq_dal_read_3d_readiness(&s);
  w->open_flag.store(1, std::memory_order_release);
  tmq_dal_unlock(&s);
}
