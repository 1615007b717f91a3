#include "dal/base/data_files.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/file_access.h"
#include "dal/base/memory_pool.h"
#include "dal/base/package_header_layout.h"
#include "dal/base/unit_unpack.h"
#include "dal/table_store/table_store.h"
#include "formats/scramble.h"

// ---- lock ----

uint32_t tmq_dal_tick_count() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int tmq_dal_lock(TmqDalState* s) {
  if (s == nullptr) return kTmqDalBadArgument;
  if (s->outside_lock_context != nullptr && s->outside_lock != nullptr)
    return s->outside_lock(s->outside_lock_context) != 0 ? kTmqDalRefused : 0;
  std::unique_lock<std::mutex> guard(s->lock_mutex);
  if (s->busy.load(std::memory_order_relaxed) == 0) {
    s->busy.store(1, std::memory_order_relaxed);
    return 0;
  }
  // Busy: wait for a hand-over. The flag stays set across it, and only the
  // threads already waiting when it was made may claim it, so a thread
  // arriving meanwhile cannot take the lock from under them.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTmqDalLockWaitMs);
  ++s->lock_waiters;
  const uint32_t arrival = ++s->lock_arrivals;
  bool handed = s->lock_released.wait_until(guard, deadline, [s, arrival] {
    return s->lock_handoffs > 0 && static_cast<int32_t>(arrival - s->lock_horizon) <= 0;
  });
  --s->lock_waiters;
  if (!handed) return kTmqDalLockBusy;
  --s->lock_handoffs;
  return 0;
}

int tmq_dal_unlock(TmqDalState* s) {
  if (s == nullptr) return kTmqDalBadArgument;
  if (s->outside_lock_context != nullptr && s->outside_unlock != nullptr)
    return s->outside_unlock(s->outside_lock_context) != 0 ? kTmqDalRefused : 0;
  bool wake = false;
  {
    std::lock_guard<std::mutex> guard(s->lock_mutex);
    if (s->busy.load(std::memory_order_relaxed) == 0) return 0;  // not held: nothing to give back
    if (s->lock_waiters > s->lock_handoffs) {
      ++s->lock_handoffs;  // the flag passes to a thread waiting now
      s->lock_horizon = s->lock_arrivals;
      wake = true;
    } else {
      s->busy.store(0, std::memory_order_relaxed);
    }
  }
  if (wake) s->lock_released.notify_all();  // later arrivals go back to sleep
  return 0;
}

// ---- files ----

int tmq_dal_read_at(void* buffer, TmqFile* file, int64_t offset, int32_t size) {
  if (file == nullptr || buffer == nullptr || offset < 0 || size < 0) return 0;
  return tmq_file_read_at(file, offset, buffer, size) == size ? 1 : 0;
}

void tmq_dal_close_file(TmqFile* file) { tmq_file_close(file); }

void tmq_dal_descramble_unit(uint8_t* buffer, int32_t length, int, int, int variant) {
  if (buffer == nullptr || length <= 0) return;
  tmq_fmt_descramble_unit(buffer, static_cast<size_t>(length), variant);
}

int tmq_dal_read_unit(int variant, TmqFile* file, int64_t offset, uint8_t* out, uint32_t* out_size, uint8_t* temp,
                      int32_t size) {
  if (out == nullptr || out_size == nullptr || temp == nullptr || size <= 0) return kTmqDalReadFailed;
  if (!tmq_dal_read_at(temp, file, offset, size)) return kTmqDalReadFailed;
  TmqDalPackedUnit unit{temp, size, variant, kTmqDalSizeUnstated};
  int32_t length = 0;
  int rc = tmq_dal_unpack_unit(unit, out, static_cast<int32_t>(std::min<uint32_t>(*out_size, 0x7FFFFFFF)), &length);
  if (rc != 0) return rc;
  *out_size = static_cast<uint32_t>(length);
  return 0;
}

const uint8_t* tmq_dal_get_set_header(const TmqDalState* s, int set) {
  if (s == nullptr) return nullptr;
  if (!s->multi_set) return s->header[0];
  switch (set) {
    case 0: case 1: return s->header[0];
    case 2: return s->header[1];
    case 3: return s->header[2];
    default: return nullptr;
  }
}

int tmq_dal_get_scramble_type(const TmqDalState* s, int set) {
  const uint8_t* h = tmq_dal_get_set_header(s, set);
  return h == nullptr ? -1 : package_header::scramble_type(h);
}

int tmq_dal_read_check_block(TmqDalState* s, int set, uint8_t* out, uint32_t* out_size, TmqFile* file, int64_t offset,
                             int32_t size) {
  int variant = set > 3 ? -1 : tmq_dal_get_scramble_type(s, set);
  if (size <= 0) return kTmqDalReadFailed;
  uint8_t* temp = nullptr;
  std::vector<uint8_t> fallback;
  int status = 0;
  if (s != nullptr && s->pool != nullptr) {
    temp = static_cast<uint8_t*>(tmq_pool_alloc(s->pool, size, 1, 20099, &status));
    if (temp == nullptr) return status != 0 ? status : kTmqDalNoMemory;
  } else {
    fallback.resize(static_cast<size_t>(size));
    temp = fallback.data();
  }
  int rc = tmq_dal_read_unit(variant, file, offset, out, out_size, temp, size);
  if (s != nullptr && s->pool != nullptr) tmq_pool_free(s->pool, temp, 20099);
  return rc;
}

namespace {

const char* set_folder(const TmqDalState* s, int set) {
  if (set == 0) return s->base_folder;
  if (set >= 1 && set <= 3) return s->set_folder[set - 1] != nullptr ? s->set_folder[set - 1] : s->base_folder;
  return nullptr;
}

}  // namespace

int tmq_dal_verify_set_header(TmqDalState* s, int set) {
  const uint8_t* h = tmq_dal_get_set_header(s, set);
  if (h == nullptr) return kTmqDalCheckFailed;
  int32_t size = package_header::check_block_size(h), offset = package_header::check_block_offset(h);
  if (offset < package_header::kSize || size < 1 || size > package_header::kCheckBlockRoom) return kTmqDalCheckFailed;
  if (!tmq_fmt_is_unit_scramble_type(package_header::scramble_type(h))) return kTmqDalCheckFailed;
  char name[32];
  tmq_dal_make_map_file_name(s, name, sizeof name, 0);
  TmqFile* f = tmq_dal_open_on_path(name, "rb", set_folder(s, set), s->subfolder, s);
  if (f == nullptr && set == 3) f = tmq_dal_open_on_path(name, "rb", s->base_folder, s->subfolder, s);
  if (f == nullptr) return kTmqDalNoData;
  uint8_t block[package_header::kCheckBlockRoom];
  uint32_t got = sizeof block;
  int rc = tmq_dal_read_check_block(s, set, block, &got, f, offset, size);
  tmq_file_close(f);
  if (rc == kTmqDalNoMemory || rc == kTmqPoolNoRoom || rc == kTmqPoolBusy) return kTmqDalNoMemory;
  if (rc != 0 || got < 4) return kTmqDalCheckFailed;
  uint8_t checks[4];
  tmq_fmt_header_checks(h, checks);
  return std::memcmp(checks, block, 4) == 0 ? 0 : kTmqDalCheckFailed;
}

int32_t tmq_dal_file_check_value(TmqFile* file, int32_t length) {
  if (file == nullptr) return -1;
  if (length <= 0) return -2;
  uint32_t sum = 0;
  uint8_t block[64];
  auto add = [&](int64_t at) {
    if (at < 0 || !tmq_dal_read_at(block, file, at, 64)) return false;
    for (uint8_t b : block) sum += b;
    return true;
  };
  if (!add(0)) return -3;
  for (int k = 6; k >= 0; --k) {
    int64_t part = length <= 300000000 ? (static_cast<int64_t>(k) * length) / 7 : k * (static_cast<int64_t>(length) / 7);
    if (!add(length - part - 64)) return -3;
  }
  return static_cast<int32_t>(sum & 0xFFFF);
}

// ---- case changes and the search path ----

namespace {

void change_case(char* p, bool upper, size_t from) {
  size_t n = 0;
  for (size_t i = from; p[i] != 0 && n < 2048; ++i, ++n) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c & 0x80) {
      if (p[i + 1] == 0) break;
      ++i;  // second byte of a double-byte character
      ++n;
      continue;
    }
    if (upper && c >= 'a' && c <= 'z') p[i] = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') p[i] = static_cast<char>(c - 'A' + 'a');
  }
}

// The platform matches every component of a path without regard to case, so
// one open finds the file in whatever case the folder holds it; the name's
// lower- and upper-case forms could find nothing more.
TmqFile* try_folder(const char* name, const char* mode, const char* folder, const char* subfolder) {
  std::string path;
  if (folder[0] != 0) path = std::string(folder) + (subfolder ? subfolder : "") + name;
  else path = name;
  return tmq_file_open(path.c_str(), mode);
}

}  // namespace

void tmq_dal_path_to_lower(char* path) {
  if (path) change_case(path, false, 0);
}
void tmq_dal_path_to_upper(char* path) {
  if (path) change_case(path, true, 0);
}

TmqFile* tmq_dal_open_on_path(const char* name, const char* mode, const char* folder, const char* subfolder,
                              const TmqDalState* s) {
  if (folder == nullptr || name == nullptr || mode == nullptr) return nullptr;
  if (TmqFile* f = try_folder(name, mode, folder, subfolder)) return f;
  if (s != nullptr)
    for (const char* extra : s->search_folder)
      if (extra != nullptr)
        if (TmqFile* f = try_folder(name, mode, extra, subfolder)) return f;
  return nullptr;
}

namespace {

bool equal_nocase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

// The listed length and check value of a POI file in the main map file's list;
// false when the file is not listed or the list cannot be read.
bool find_poi_entry(TmqFile* map, const uint8_t* header, const char* name, int32_t* length, uint16_t* check) {
  int32_t count = package_header::extra_part_count(header);
  int32_t offset = static_cast<int32_t>(package_header::extra_list_offset(header));
  int64_t file_size = tmq_file_size(map);
  if (count <= 0 || offset < 0 || file_size < 0) return false;
  if (static_cast<int64_t>(offset) + static_cast<int64_t>(count) * subfile_entry::kSize > file_size) return false;
  uint8_t e[subfile_entry::kSize];
  for (int32_t i = 0; i < count; ++i) {
    if (!tmq_dal_read_at(e, map, offset + static_cast<int64_t>(i) * subfile_entry::kSize, subfile_entry::kSize))
      return false;
    char entry_name[subfile_entry::kNameSize + 1] = {};
    // bounded: the stored name may lack its terminator
    std::memcpy(entry_name, e + subfile_entry::kName, subfile_entry::kNameSize);
    if (equal_nocase(entry_name, name, subfile_entry::kNameSize + 1)) {
      *length = subfile_entry::length(e);
      *check = subfile_entry::check(e);
      return true;
    }
  }
  return false;
}

}  // namespace

TmqFile* tmq_dal_open_data_file(TmqDalState* s, int kind, const char* name, const char* mode) {
  if (s == nullptr || name == nullptr) return nullptr;
  if (mode == nullptr) mode = "rb";
  char map_name[32];
  tmq_dal_make_map_file_name(s, map_name, sizeof map_name, 0);
  const char* folder;
  if (s->multi_set) {
    if (kind == 1) folder = s->set_folder[0];
    else if (kind == 2) folder = s->set_folder[1];
    else if (kind == 3 || kind == 33) folder = s->set_folder[2];
    else return nullptr;
  } else {
    folder = (kind == 3 || kind == 33) ? (s->set_folder[2] ? s->set_folder[2] : s->base_folder) : s->base_folder;
  }
  if (folder == nullptr) return nullptr;
  const char* sub = s->subfolder ? s->subfolder : "";
  TmqFile* map = nullptr;
  const uint8_t* header = nullptr;
  if (kind == 3 || kind == 33) {
    map = tmq_dal_open_on_path(map_name, "rb", folder, sub, nullptr);
    if (map == nullptr && s->multi_set) map = tmq_dal_open_on_path(map_name, "rb", s->base_folder, sub, nullptr);
    header = s->multi_set ? s->header[2] : s->header[0];
  }
  TmqFile* f = tmq_dal_open_on_path(name, mode, folder, sub, nullptr);
  // The POI subfolder: one open finds it and the name in any case (see
  // try_folder), so its lower-case spellings are not tried again.
  if (f == nullptr && (kind == 3 || kind == 33)) {
    const std::string poi_folder = std::string(folder) + sub + "POI_DATA";
    f = tmq_dal_open_on_path(name, mode, poi_folder.c_str(), sub, nullptr);
  }
  if (f == nullptr && (std::strstr(name, "NAVIIMG") || std::strstr(name, "naviimg")) && std::strlen(name) > 7) {
    std::string shortened = std::string(name, 5) + (name + 7);
    f = tmq_dal_open_on_path(shortened.c_str(), mode, folder, sub, nullptr);
  }
  if (f == nullptr)
    for (const char* extra : s->search_folder)
      if (f == nullptr && extra != nullptr) f = tmq_dal_open_on_path(name, mode, extra, sub, nullptr);
  if (f != nullptr && kind == 3 && map != nullptr && header != nullptr) {
    int32_t length = 0;
    uint16_t check = 0;
    int32_t value = -1;
    if (find_poi_entry(map, header, name, &length, &check)) value = tmq_dal_file_check_value(f, length);
    if (value != check) {
      tmq_file_close(f);
      f = nullptr;
    }
  }
  tmq_file_close(map);
  return f;
}

// ---- names ----

int tmq_dal_make_map_file_name(const TmqDalState* s, char* buffer, int size, int lower) {
  if (buffer == nullptr || size < 12) return 0;
  int c = s != nullptr ? s->set_char : 0;
  const char* stem = lower ? "navimap" : "NAVIMAP";
  const char* ext = lower ? ".qvd" : ".QVD";
  if (c == 0) std::snprintf(buffer, static_cast<size_t>(size), "%s%s", stem, ext);
  else if (c > 0 && c <= 9) std::snprintf(buffer, static_cast<size_t>(size), "%s%d.QVD", stem, c);
  else std::snprintf(buffer, static_cast<size_t>(size), "%s%c.QVD", stem, c);
  return 1;
}

int tmq_dal_read_map_version(const char* folder, int set_char, char out[32]) {
  if (out == nullptr) return 0;
  std::memset(out, 0, 32);
  if (folder == nullptr) folder = "";
  char sep = '/';
  for (const char* p = folder; *p; ++p)
    if (*p == '/' || *p == '\\') sep = *p;
  // One spelling: the platform matches the name without regard to case.
  char name[32];
  if (set_char == 0) std::snprintf(name, sizeof name, "NAVIMAP.QVD");
  else if (set_char > 0 && set_char <= 9) std::snprintf(name, sizeof name, "NAVIMAP%d.QVD", set_char);
  else std::snprintf(name, sizeof name, "NAVIMAP%c.QVD", set_char);
  std::string path = folder[0] ? std::string(folder) + sep + name : std::string(name);
  TmqFile* f = tmq_file_open(path.c_str(), "rb");
  if (f == nullptr) return 0;
  bool ok = tmq_dal_read_at(out, f, 192, 32) == 1;
  tmq_file_close(f);
  if (ok) return 1;
  std::memset(out, 0, 32);
  return 0;
}

void tmq_dal_patch_version(const char version[32], char out[33]) {
  std::memset(out, 0, 33);
  size_t n = strnlen(version, 32);
  std::memcpy(out, version, n);
  if (n == 16) {
    out[3] = out[7];
    out[4] = 0;
    std::memset(out + 4, 0, 29);
  }
}

void tmq_dal_make_patch_name(const char* folder, char separator, const char* version, int number, char letter,
                             char* buffer, int size, int upper) {
  char v[33];
  tmq_dal_patch_version(version, v);
  std::snprintf(buffer, static_cast<size_t>(size), "%s%c%s%c%s_%02d%c", folder ? folder : "", separator,
                upper ? "PATCHES" : "patches", separator, v, number, letter);
}

void tmq_dal_make_patch_table_name(const char* folder, char separator, const char* version, int number, char letter,
                                   char* buffer, int size, const char* suffix, int upper) {
  char v[33];
  tmq_dal_patch_version(version, v);
  char num[16] = "";
  if (number != 0) std::snprintf(num, sizeof num, "%d", number);
  if (suffix == nullptr) suffix = "";
  if (folder != nullptr && folder[0] != 0)
    std::snprintf(buffer, static_cast<size_t>(size), "%s%c%s%c%s_%c%s%s", folder, separator,
                  upper ? "PATCHES" : "patches", separator, v, letter, num, suffix);
  else
    std::snprintf(buffer, static_cast<size_t>(size), "%s_%c%s%s", v, letter, num, suffix);
}

namespace {

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

int tmq_dal_list_update_tables(const char* folder, char separator, int set_char, TmqDalUpdateTable* out, int capacity,
                               int odd_letters, int partition) {
  if (out == nullptr || capacity <= 0) return 0;
  char version[32];
  tmq_dal_read_map_version(folder, set_char, version);
  const char* letters = odd_letters ? "BDF" : "ACE";
  // The update folder (both spellings) is listed once; only the names that are
  // there are opened, each open being a case-insensitive lookup of its own.
  std::vector<std::string> present;
  for (int upper = 1; upper >= 0; --upper) {
    char pattern[512];
    tmq_dal_make_patch_table_name(folder, separator, version, 0, '*', pattern, sizeof pattern, ".CDT", upper);
    for (std::string& n : tmq_file_list(pattern)) present.push_back(lower_ascii(n));
  }
  int count = 0;
  for (int li = 0; li < 3 && count < capacity; ++li) {
    char letter = letters[li];
    for (int number = 0; number < 16 && count < capacity; ++number) {
      char name[512];
      tmq_dal_make_patch_table_name(nullptr, separator, version, number, letter, name, sizeof name, ".CDT", 1);
      if (std::find(present.begin(), present.end(), lower_ascii(name)) == present.end()) continue;
      int32_t exists = -1;
      for (int upper = 1; upper >= 0 && exists < 0; --upper) {
        tmq_dal_make_patch_table_name(folder, separator, version, number, letter, name, sizeof name, "", upper);
        exists = tmq_cdt_exists(name);
      }
      if (exists > 0) {
        out[count++] = TmqDalUpdateTable{static_cast<int8_t>(partition), static_cast<int8_t>(number),
                                         static_cast<uint8_t>(letter - 'A' + 1), letter, exists, 0};
      }
    }
  }
  return count;
}

void tmq_dal_poi_file_by_province(int32_t code, char* buffer, int size, int crossings) {
  int32_t province = code > 0 ? code / 10000 : code;
  std::snprintf(buffer, static_cast<size_t>(size), crossings ? "RDCRS%02d.QVD" : "POI%02d.QVD", province);
}

void tmq_dal_poi_file_by_district(int32_t code, char* buffer, int size, int crossings) {
  std::snprintf(buffer, static_cast<size_t>(size), crossings ? "RDCRS%06d.QVD" : "POI%06d.QVD", code);
}

int tmq_dal_has_version_tables(const char* folder) {
  if (folder == nullptr) return 0;
  size_t n = strnlen(folder, 65535);
  char sep = std::memchr(folder, '/', n) ? '/' : '\\';
  std::string path(folder, n);
  if (n == 0 || path.back() != sep) path += sep;
  path += "NVRANGE";
  return tmq_cdt_exists(path.c_str()) >= 0 ? 1 : 0;
}

int32_t tmq_dal_layer_for_set(int multi, int kind, int32_t base_layer) {
  if (!multi || kind > 30) return base_layer;
  switch (kind) {
    case 0: case 1: case 2: case 3: case 8: case 17: case 21: case 22: case 23: case 27: case 30: return base_layer + 100;
    case 14: return base_layer + 300;
    case 15: case 16: return base_layer + 400000;
    case 18: case 19: case 20: return base_layer;
    default: return base_layer + 200;
  }
}

int tmq_dal_split_set_layer(int32_t layer, int32_t* base_layer) {
  int set;
  int32_t base;
  if (layer < 0) set = -1, base = -1;
  else if (layer > 399999) set = 4, base = layer - 400000;
  else if (layer >= 300) set = 3, base = layer - 300;
  else if (layer >= 200) set = 2, base = layer - 200;
  else if (layer >= 100) set = 1, base = layer - 100;
  else set = 0, base = layer;
  if (base_layer) *base_layer = base;
  return set;
}
