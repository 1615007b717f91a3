// Map headers and parts of a data folder, update folders, the "NaviDBuf" text
// store, the client value and the table opened by name.
#include "dal/data_path/map_headers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/extra_dataset.h"
#include "dal/base/file_access.h"
#include "dal/base/package_header_layout.h"
#include "dal/data_path/public_entries.h"
#include "dal/table_store/row_layout.h"
#include "dal/table_store/table_store.h"
#include "dal/table_store/unit_tables.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "formats/scramble.h"

namespace {

// Finds the parts of a map folder and checks them against the lists in the map header, and manages
// a few stores of the current work area. Part numbers come from one walk over the header entries
// and the extra list, so counting and checking agree on them. A caller either opens the map file
// anew for a part or keeps it open in a record between calls. The text functions share one table
// row holding fixed slots, which import rewrites whole and lookup scans. The named table is a
// single place in the work area, so it must be closed before another can be opened.
constexpr int kTextSlots = 16;
constexpr int kTextSlotSize = 128;

std::string sep_of(const char* folder) { return std::strchr(folder, '/') ? "/" : "\\"; }

// Takes a folder or the path of the map file itself: when no "NAVIMAP.QVD" opens inside the
// folder, the given string is tried as a file name. The caller closes the result.
TmqFile* open_map_file(const char* folder) {
  if (folder == nullptr) return nullptr;
  std::string f = folder;
  bool ends = f.empty() || f.back() == '/' || f.back() == '\\';
  std::string sep = ends ? "" : sep_of(folder);
  TmqFile* file = tmq_dal_open_on_path("NAVIMAP.QVD", "rb", folder, sep.c_str(), nullptr);
  if (file == nullptr) file = tmq_file_open(folder, "rb");
  return file;
}

// The entries of positive length: header entries first, then the extra list.
std::vector<std::vector<uint8_t>> part_entries(TmqFile* f, const uint8_t* h) {
  // The order here fixes the part numbers: entry 0 of this vector is part 1, since part 0 stands
  // for the header. Entries without a positive length are left out and take no number.
  std::vector<std::vector<uint8_t>> out;
  for (int i = 0; i < package_header::kHeaderSubfiles; ++i) {
    const uint8_t* e = subfile_entry::at(h, i);
    if (subfile_entry::length(e) > 0) out.emplace_back(e, e + subfile_entry::kSize);
  }
  int32_t count = package_header::extra_part_count(h);
  int32_t offset = static_cast<int32_t>(package_header::extra_list_offset(h));
  int64_t size = tmq_file_size(f);
  // An offset inside the header or past the end of the file means no extra list; the header
  // entries still count.
  if (count > 0 && offset >= package_header::kSize && offset < size) {
    // The count comes from the file, so it is cut to the whole entries that fit between the offset
    // and the end of the file. The division avoids a product that could overflow.
    if (count > (size - offset) / subfile_entry::kSize)
      count = static_cast<int32_t>((size - offset) / subfile_entry::kSize);
    for (int32_t i = 0; i < count; ++i) {
      uint8_t e[subfile_entry::kSize];
      // A failed read ends the list but keeps the entries gathered so far.
      if (!tmq_dal_read_at(e, f, offset + int64_t{subfile_entry::kSize} * i, subfile_entry::kSize)) break;
      if (subfile_entry::length(e) > 0) out.emplace_back(e, e + subfile_entry::kSize);
    }
  }
  return out;
}

bool header_checks_pass(TmqFile* f, const uint8_t* h) {
  int32_t length = package_header::check_block_size(h), offset = package_header::check_block_offset(h);
  int type = package_header::scramble_type(h);
  // Bounds are tested before the read because the block goes into stack buffers of kCheckBlockRoom
  // bytes.
  if (offset < package_header::kSize || length < 1 || length > package_header::kCheckBlockRoom ||
      !tmq_fmt_is_unit_scramble_type(type))
    return false;
  uint8_t block[package_header::kCheckBlockRoom], temp[package_header::kCheckBlockRoom];
  uint32_t got = sizeof block;
  // Fewer than four bytes would leave part of the compared range in block unset.
  if (tmq_dal_read_unit(type, f, offset, block, &got, temp, length) != 0 || got < 4) return false;
  uint8_t checks[4];
  tmq_fmt_header_checks(h, checks);
  return std::memcmp(checks, block, 4) == 0;
}

// Slot i starts at byte i * 128, so slot 3 starts at 384 and the 16 slots fill the 2048 bytes of
// column 1. Within a slot the name starts at byte 1 and the text at byte 65.
uint8_t* text_slot(std::vector<uint8_t>& store, int i) { return store.data() + i * kTextSlotSize; }

}  // namespace

// Gives -1 when the map file cannot be opened or its 2048 header bytes cannot be read. Otherwise
// the header counts as one part, so a map with two listed files gives 3 and one with none gives 1.
int tmq_dal_count_map_parts(const char* folder) {
  TmqFile* f = open_map_file(folder);
  if (f == nullptr) return -1;
  uint8_t h[2048];
  int n = -1;
  if (tmq_dal_read_at(h, f, 0, 2048)) n = 1 + static_cast<int>(part_entries(f, h).size());
  tmq_file_close(f);
  return n;
}

namespace {

// Part k of an open map file whose 2048 header bytes are h: part 0 checks the
// header itself, part k the k-th part file. The name buffer is cleared first.
int check_map_part(TmqFile* f, const uint8_t* h, const char* folder, int part, char* name, int size) {
  if (part == 0) {
    std::snprintf(name, static_cast<size_t>(size), "NAVIMAP.QVD");
    return header_checks_pass(f, h) ? 0 : kTmqDalCheckFailed;
  }
  auto entries = part_entries(f, h);
  // Valid numbers run from 1 to entries.size() here; for a number outside them the name stays
  // empty.
  if (part < 0 || part > static_cast<int>(entries.size())) return kTmqDalNotFound;
  const uint8_t* e = entries[static_cast<size_t>(part - 1)].data();
  // One byte more than the field, zeroed, so that a name filling the whole field still ends.
  char file[subfile_entry::kNameSize + 1] = {};
  std::memcpy(file, e + subfile_entry::kName, subfile_entry::kNameSize);
  // The name is handed out before the file is opened, so the caller can tell which part is missing
  // or damaged.
  std::snprintf(name, static_cast<size_t>(size), "%s", file);
  std::string sep = sep_of(folder);
  TmqFile* p = tmq_dal_open_on_path(file, "rb", folder, sep.c_str(), nullptr);
  // A part not found in the folder itself is looked for in its POI subfolder, in both spellings.
  if (p == nullptr) p = tmq_dal_open_on_path(file, "rb", (std::string(folder) + sep + "POI_DATA").c_str(), sep.c_str(), nullptr);
  if (p == nullptr) p = tmq_dal_open_on_path(file, "rb", (std::string(folder) + sep + "poi_data").c_str(), sep.c_str(), nullptr);
  if (p == nullptr) return kTmqDalPartMissing;
  int rc = tmq_dal_file_check_value(p, subfile_entry::length(e)) == subfile_entry::check(e) ? 0 : kTmqDalCheckFailed;
  tmq_file_close(p);
  return rc;
}

// The caller's record of the read-window variants: this head at the first
// 8-byte boundary, then the window's buffer in the rest of the record.
struct MapPartsRecord {
  TmqDalReadWindow window;
  int32_t count;
  uint8_t header[2048];
};

// Places the head at the next 8-byte boundary and gives the rest to the window. A record at
// address 1004 is aligned to 1008, so the head costs 4 bytes plus the struct, and at least 64
// bytes must remain for the buffer. The place depends on the address, so the record must stay
// where it is between calls.
MapPartsRecord* parts_record(void* record, int64_t size, int32_t* window_size) {
  auto at = reinterpret_cast<uintptr_t>(record);
  uintptr_t aligned = (at + 7) & ~uintptr_t{7};
  int64_t head = static_cast<int64_t>(aligned - at) + static_cast<int64_t>(sizeof(MapPartsRecord));
  if (record == nullptr || size < head + 64) return nullptr;
  *window_size = static_cast<int32_t>(std::min<int64_t>(size - head, INT32_MAX));
  return reinterpret_cast<MapPartsRecord*>(aligned);
}

}  // namespace

int tmq_dal_read_map_header(const char* folder, int part, char* name, int size) {
  // Twelve bytes are the length of "NAVIMAP.QVD" with its terminator.
  if (name == nullptr || size < 12) return kTmqDalBadArgument;
  std::memset(name, 0, static_cast<size_t>(size));
  TmqFile* f = open_map_file(folder);
  if (f == nullptr) return kTmqDalNoData;
  uint8_t h[2048];
  int rc = tmq_dal_read_at(h, f, 0, 2048) ? check_map_part(f, h, folder, part, name, size) : kTmqDalNoData;
  tmq_file_close(f);
  return rc;
}

// Returns -2 for a record that is missing or too small, -1 when the map cannot be read, else the
// number of parts. On success the file stays open in the record's window and
// tmq_dal_read_map_header_ex has to close it.
int tmq_dal_read_map_parts(void* record, int32_t record_size, const char* folder) {
  if (record == nullptr || record_size < kTmqMapPartsRecordMin) return -2;
  int32_t window_size = 0;
  MapPartsRecord* r = parts_record(record, record_size, &window_size);
  if (r == nullptr) return -2;
  // The window's buffer begins directly behind the head and has window_size bytes.
  uint8_t* buffer = reinterpret_cast<uint8_t*>(r + 1);
  TmqFile* f = open_map_file(folder);
  if (f == nullptr) {
    std::memset(r, 0, sizeof *r);
    tmq_dal_reset_read_window(&r->window);
    return -1;
  }
  tmq_dal_init_read_window(f, buffer, window_size, &r->window);
  if (!tmq_dal_window_read(r->header, &r->window, 0, 2048)) {
    tmq_file_close(f);
    tmq_dal_reset_read_window(&r->window);
    r->count = 0;
    return -1;
  }
  r->count = 1 + static_cast<int32_t>(part_entries(f, r->header).size());
  return r->count;
}

// Works on a record that tmq_dal_read_map_parts has filled, since it reads the window and header
// straight from it.
int tmq_dal_read_map_header_ex(void* record, const char* folder, int part, char* name, int size) {
  if (name == nullptr || size < 12) return kTmqDalBadArgument;
  std::memset(name, 0, static_cast<size_t>(size));
  int32_t window_size = 0;
  // The minimum size serves only to find the head again; the buffer size worked out here is not
  // used.
  MapPartsRecord* r = parts_record(record, kTmqMapPartsRecordMin, &window_size);
  if (r == nullptr || r->window.file == nullptr || folder == nullptr) return kTmqDalNoData;
  int rc = check_map_part(r->window.file, r->header, folder, part, name, size);
  // Closing depends on the number, not on the outcome of the check. With a count of 3, parts 0 and
  // 1 leave the file open, and part 2 or a higher number closes it. A caller that stops earlier
  // keeps the file open.
  if (part >= r->count - 1) {
    tmq_file_close(r->window.file);
    tmq_dal_reset_read_window(&r->window);
  }
  return rc;
}

int tmq_dal_register_update_folders(const char* base, int* count) {
  return tmq_dal_register_extra_set(tmq_dal_current(), base, count);
}

int tmq_dal_get_update_folder(int index, char* buffer, int size) {
  TmqDalWork* w = tmq_dal_current();
  if (buffer == nullptr || size <= 0 || index < 0 || index > 7) return kTmqDalBadArgument;
  buffer[0] = 0;
  if (w == nullptr || index >= w->update_folder_count) return kTmqDalNotFound;
  // Copies at most 62 characters and a terminator, even into a larger buffer.
  std::snprintf(buffer, static_cast<size_t>(size < 63 ? size : 63), "%s", w->update_folders[index]);
  return 0;
}

int tmq_dal_open_named_table(const char* name, int read_only) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || name == nullptr) return kTmqDalRefused;
  // An open table is kept whatever name is asked for, and the call still succeeds.
  if (w->named_table != nullptr) return 0;
  tmq_dal_open_data_set(w);
  // A name containing the separator is taken as a path of its own; a bare name is looked up under
  // the data set's root.
  std::string path = std::strchr(name, w->paths.separator[0]) ? name : std::string(w->paths.root) + w->paths.separator + name;
  int32_t size = tmq_cdt_exists(path.c_str());
  if (size <= 0) return kTmqDalRefused;
  // The size reported for the file becomes the size of the area the table is opened in. That area
  // belongs to the work area from here on and is released by tmq_dal_close_named_table.
  void* area = tmq_dal_alloc(size);
  if (area == nullptr) return kTmqDalNoMemory;
  int rc = read_only ? tmq_cdt_open_ro(path.c_str(), area, size) : tmq_cdt_open_rw(path.c_str(), area, size);
  if (rc != 0) {
    tmq_dal_free(area);
    return kTmqDalRefused;
  }
  w->named_table = tmq_cdt_handle(area);
  w->named_area = area;
  return 0;
}

// The handle is closed before its area is freed, because it was obtained from that area. Clearing
// the pointers lets a new table be opened and makes a second close harmless.
int tmq_dal_close_named_table() {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || w->named_table == nullptr) return 0;
  tmq_cdt_close(w->named_table);
  tmq_dal_free(w->named_area);
  w->named_table = nullptr;
  w->named_area = nullptr;
  return 0;
}

int tmq_dal_clean_dbuf() {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || w->dbuf == nullptr) return kTmqDalRefused;
  // Keys of kind 8 are collected first, then deleted, so the walk is not disturbed.
  std::vector<std::array<uint8_t, 8>> doomed;
  if (tmq_cdt_rewind(w->dbuf) == 0)
    for (uint8_t* r = tmq_cdt_next_row(w->dbuf); r != nullptr; r = tmq_cdt_next_row(w->dbuf))
      if (r[7] == 8) {
        // The first 8 bytes of a row are its key, and byte 7 is the kind tested above. The key is
        // copied so that it outlasts the walk.
        std::array<uint8_t, 8> k;
        std::memcpy(k.data(), r, 8);
        doomed.push_back(k);
      }
  for (auto& k : doomed) tmq_cdt_delete_key(w->dbuf, k.data());
  tmq_cdt_flush(w->dbuf);
  return 0;
}

int tmq_dal_drop_kind8_blocks() {
  // The kind is the top byte of layer: 0x08000102 shifted by 24 gives 8. The unsigned cast keeps a
  // negative layer from shifting in sign bits.
  return tmq_dal_drop_blocks_where([](const TmqDalBlock& b) { return (static_cast<uint32_t>(b.layer) >> 24) == 8; },
                                   /*compact=*/false);
}

int tmq_dal_dbuf_import(const char* name, const char* text) {
  TmqDalWork* w = tmq_dal_current();
  size_t n = name != nullptr ? std::strlen(name) : 0;
  // The name has 64 bytes in its slot, from 1 to 64, so 63 characters leave room for a terminator.
  if (n < 1 || n > 63) return kTmqDalBadArgument;
  if (w == nullptr || w->dbuf == nullptr) return kTmqDalRefused;
  uint8_t key[unit_row_key::kSize];
  unit_row_key::make(key, 0, -1);  // the row of the names
  std::vector<uint8_t> store(kTextSlots * kTextSlotSize, 0);
  bool have = tmq_cdt_find_key(w->dbuf, key) != nullptr && tmq_cdt_get_column_size(w->dbuf, 1) == 2048 &&
              tmq_cdt_get_column(w->dbuf, 1, store.data(), 2048) == 2048;
  // A missing row or a column of another size starts an empty store, so the first import creates
  // the row. The refill also discards what a failed read may have left.
  if (!have) std::fill(store.begin(), store.end(), 0);
  std::string t = text != nullptr ? text : "";
  // The text has the 63 bytes from 65 to 127 of its slot.
  if (t.size() > 63) t.resize(62);
  int target = -1;
  for (int i = 0; i < kTextSlots && target < 0; ++i) {
    uint8_t* s = text_slot(store, i);
    if (std::strncmp(reinterpret_cast<char*>(s + 1), name, 64) == 0) {
      if (!t.empty()) return kTmqDalRefused;
      std::memset(s, 0, kTextSlotSize);
      target = -2;
    } else if (s[1] == 0) {
      target = i;
    }
  }
  // Still -1 means that the 16 slots hold other names and none is free.
  if (target == -1) return kTmqDalRefused;
  if (target >= 0) {
    uint8_t* s = text_slot(store, target);
    // Neither copy writes a terminator, so the end of a short name or text relies on zeros already
    // being in the slot.
    std::memcpy(s + 1, name, n);
    std::memcpy(s + 65, t.data(), t.size());
  }
  uint8_t zero[4] = {};
  // The whole 2048-byte store is written back under its key, together with a third column of four
  // zero bytes.
  TmqCdtPutItem items[3] = {{0, 1, key, 8}, {1, 0, store.data(), 2048}, {2, 0, zero, 4}};
  return tmq_cdt_put_row_columns(w->dbuf, items, 3) == 0 ? 0 : kTmqDalRefused;
}

int tmq_dal_dbuf_lookup_text(const char* name, char* buffer, int size) {
  TmqDalWork* w = tmq_dal_current();
  if (name == nullptr || *name == 0 || buffer == nullptr || size <= 0) return kTmqDalBadArgument;
  // Emptied early, so a refused lookup leaves an empty string and not old content.
  buffer[0] = 0;
  if (w == nullptr || w->dbuf == nullptr) return kTmqDalRefused;
  uint8_t key[unit_row_key::kSize];
  unit_row_key::make(key, 0, -1);  // the row of the names
  std::vector<uint8_t> store(2048, 0);
  if (tmq_cdt_find_key(w->dbuf, key) == nullptr || tmq_cdt_get_column(w->dbuf, 1, store.data(), 2048) != 2048)
    return kTmqDalRefused;
  for (int i = 0; i < kTextSlots; ++i) {
    uint8_t* s = text_slot(store, i);
    if (s[1] != 0 && std::strncmp(reinterpret_cast<char*>(s + 1), name, 63) == 0) {
      // The precision stops reading at byte 126 of the slot, so a text without a terminator cannot
      // run into the next slot. A smaller buffer shortens it further.
      std::snprintf(buffer, static_cast<size_t>(size), "%.62s", reinterpret_cast<char*>(s + 65));
      return 0;
    }
  }
  return kTmqDalRefused;
}

int tmq_dal_set_client_id(int32_t value) {
  TmqDalWork* w = tmq_dal_current();
  if (value < 0 || w == nullptr) return kTmqDalBadArgument;
  w->client_value = static_cast<int16_t>(value);
  return 0;
}
