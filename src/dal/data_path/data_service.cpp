// The auxiliary data-file service: feature keys, the "NaviDBuf" rows, received
// packages and single blocks, and the names of downloaded tile and picture files.
// Sizes and offsets from received data are checked in 64-bit arithmetic.
#include "dal/data_path/data_service.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/feature_query.h"
#include "dal/base/grid.h"
#include "dal/base/memory_pool.h"
#include "dal/data_path/online_layout.h"
#include "dal/data_path/public_entries.h"
#include "dal/table_store/row_layout.h"
#include "dal/table_store/table_store.h"
#include "dal/data_path/work_area_setup.h"

namespace {

constexpr int32_t kDbufWorkId = 20110;
constexpr int32_t kPackageId = 20111;

void clear_key(TmqFeatureKey* k, int32_t id) {
  k->id = id;
  k->kind = k->p5 = k->p6 = k->p7 = 0;
}

bool companion_layer(int32_t layer) {
  switch (layer) {
    case 13: case 17: case 21: case 34: case 35: case 36: return true;
    default: return false;
  }
}

int make_quad(const char* digits, TmqFeatureKey* key, uint8_t kind) {
  if (key == nullptr) return kTmqDalRefused;
  clear_key(key, 0);
  if (digits == nullptr) return kTmqDalRefused;
  uint32_t id = 0, tail = 0;
  int n = 0;
  for (int i = 0; i < 64 && digits[i] != 0 && n < 20; ++i) {
    char c = digits[i];
    if (c < '1' || c > '4') continue;
    uint32_t v = static_cast<uint32_t>(c - '1');
    if (n < 16) id = id * 4 + v;
    else tail = tail * 4 + v;
    ++n;
  }
  if (n == 0) return kTmqDalRefused;
  key->id = static_cast<int32_t>(id);
  key->kind = kind;
  key->p5 = static_cast<uint8_t>(n);
  key->p7 = static_cast<uint8_t>(tail);
  return 0;
}

char last_separator(const char* folder) {
  char sep = 0;
  for (const char* p = folder; p != nullptr && *p; ++p)
    if (*p == '/' || *p == '\\') sep = *p;
  return sep != 0 ? sep : '/';
}

// Starts a name in the buffer with the folder and its separator; false when the
// buffer has no room for it.
bool begin_name(const char* folder, char* buffer, int size, char* sep) {
  if (buffer == nullptr || size <= 0) return false;
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (folder == nullptr) folder = "";
  *sep = last_separator(folder);
  std::string head = folder;
  if (!head.empty() && head.back() != *sep) head += *sep;
  if (static_cast<int64_t>(head.size()) >= size) return false;
  std::memcpy(buffer, head.data(), head.size());
  return true;
}

// Appends text when the whole of it and its zero fit.
bool append(char* buffer, int size, const std::string& text) {
  size_t used = std::strlen(buffer);
  if (used + text.size() + 1 > static_cast<size_t>(size)) return false;
  std::memcpy(buffer + used, text.c_str(), text.size() + 1);
  return true;
}

const char* tile_pattern(int32_t layer) {
  switch (layer) {
    case 0: return "%08X.bg";
    case 1: return "%08X.lbl";
    case 2: return "%08X.rd";
    case 3: return "%08X.net";
    case 4: return "%08X.id";
    case 5: return "%08X.rda";
    case 6: return "%08X.poi";
    case 7: return "%08X.gdc";
    case 20: case 32: return "%08X.n3d";
    case 22: return "%08X.nbg";
    case 23: return "%08X.nlb";
    case 24: return "%08X.nrd";
    case 30: return "%08X.5id";
    case 33: return "%08X.saf";
    case 38: return "%08X.lns";
    case 39: return "%08X.tr";
    case 40: return "%08X.3id";
    case 41: return "%08X.bld";
    default: return "%08X.( )";
  }
}

}  // namespace

// ---- the table ----

int tmq_dal_open_dbuf(TmqDalWork* w, const char* folder) {
  if (w == nullptr || folder == nullptr) return kTmqDalBadArgument;
  if (w->dbuf != nullptr) return 0;
  if (w->state.pool == nullptr) return kTmqDalNoMemory;
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += last_separator(folder);
  int32_t size = tmq_cdt_get_work_size(kTmqDbufCapacity, 20, 8);
  int status = 0;
  void* area = tmq_pool_alloc(w->state.pool, size, 1, kDbufWorkId, &status);
  if (area == nullptr) return kTmqDalNoMemory;
  std::string path = dir + "NaviDBuf";
  int rc = -1;
  if (tmq_cdt_exists(path.c_str()) >= 0) rc = tmq_cdt_open_rw(path.c_str(), area, size);
  if (rc != 0) rc = tmq_dal_create_unit_block_table(dir.c_str(), "NaviDBuf", kTmqDbufCapacity, area, size);
  if (rc != 0) {
    tmq_pool_free(w->state.pool, area, kDbufWorkId);
    return kTmqDalRefused;
  }
  w->dbuf_area = area;
  w->dbuf = tmq_cdt_handle(area);
  return 0;
}

void tmq_dal_reset_dbuf(TmqDalWork* w) {
  if (w == nullptr || w->dbuf == nullptr) return;
  tmq_cdt_close(w->dbuf);
  tmq_pool_free(w->state.pool, w->dbuf_area, kDbufWorkId);
  w->dbuf = nullptr;
  w->dbuf_area = nullptr;
}

// ---- keys ----

int tmq_dal_make_key1(int32_t id, int p3, int p2, int p1, TmqFeatureKey* k) {
  clear_key(k, id);
  k->kind = 1, k->p5 = static_cast<uint8_t>(p1), k->p6 = static_cast<uint8_t>(p2), k->p7 = static_cast<uint8_t>(p3);
  return 0;
}
int tmq_dal_make_key2(int32_t id, int p1, int p2, TmqFeatureKey* k) {
  clear_key(k, id);
  k->kind = 2, k->p5 = static_cast<uint8_t>(p1), k->p6 = static_cast<uint8_t>(p2);
  return 0;
}
int tmq_dal_make_key3(int32_t id, TmqFeatureKey* k) {
  clear_key(k, id);
  k->kind = 3;
  return 0;
}
int tmq_dal_make_key7(int32_t id, int p1, TmqFeatureKey* k) {
  clear_key(k, id);
  k->kind = 7, k->p5 = static_cast<uint8_t>(p1);
  return 0;
}
int tmq_dal_make_key8(int32_t id, int p2, int p1, TmqFeatureKey* k) {
  clear_key(k, id);
  k->kind = 8, k->p5 = static_cast<uint8_t>(p1 > 16 ? 16 : p1), k->p6 = static_cast<uint8_t>(p2);
  return 0;
}
int tmq_dal_make_toll_key(int32_t id, TmqFeatureKey* k) {
  clear_key(k, id);
  k->kind = 17;
  return 0;
}
int tmq_dal_make_key18(int32_t provider, int p1, int p2, TmqFeatureKey* k) {
  clear_key(k, provider);
  k->kind = 18, k->p5 = static_cast<uint8_t>(p1), k->p6 = static_cast<uint8_t>(p2);
  return 0;
}
int tmq_dal_make_key18_ex(int32_t provider, int p1, int p3, int p2, TmqFeatureKey* k) {
  clear_key(k, provider);
  k->kind = 18, k->p5 = static_cast<uint8_t>(p1), k->p6 = static_cast<uint8_t>(p2), k->p7 = static_cast<uint8_t>(p3);
  return 0;
}
int tmq_dal_make_quad_key(const char* digits, TmqFeatureKey* key) { return make_quad(digits, key, 6); }
int tmq_dal_make_quad_key16(const char* digits, TmqFeatureKey* key) { return make_quad(digits, key, 16); }

int tmq_dal_get_quad_key_string(const TmqFeatureKey* key, char* buffer, int size) {
  if (key == nullptr || (key->kind != 6 && key->kind != 16)) return kTmqDalBadArgument;
  tmq_dal_quad_key_string(key, buffer, size);
  return 0;
}

int tmq_dal_split_key8(const TmqFeatureKey* key, int32_t* id, int* p1, int* p2) {
  if (key == nullptr || key->kind != 8) return kTmqDalBadArgument;
  if (id) *id = key->id;
  if (p1) *p1 = key->p5;
  if (p2) *p2 = key->p6;
  return 0;
}

int tmq_dal_split_key7(const TmqFeatureKey* key, int32_t* id, int* p1) {
  if (key == nullptr || key->kind != 7) return kTmqDalBadArgument;
  if (id) *id = key->id;
  if (p1) *p1 = key->p5;
  return 0;
}

int tmq_dal_split_key18(const TmqFeatureKey* key, int32_t* provider, int* p1, int* p3, int* p2) {
  if (provider) *provider = -1;
  if (p1) *p1 = -1;
  if (p3) *p3 = -1;
  if (p2) *p2 = -1;
  if (key == nullptr || key->kind != 18) return kTmqDalRefused;
  if (provider) *provider = key->id;
  if (p1) *p1 = key->p5;
  if (p3) *p3 = key->p7;
  if (p2) *p2 = key->p6;
  return 0;
}

// ---- rows ----

int tmq_dal_dbuf_has_block(TmqDalWork* w, int32_t id, uint32_t code) {
  if (w == nullptr || w->dbuf == nullptr) return 0;
  uint8_t key[unit_row_key::kSize];
  unit_row_key::make(key, id, static_cast<int32_t>(code));
  return tmq_cdt_find_key(w->dbuf, key) != nullptr ? 1 : 0;
}

int tmq_dal_dbuf_store(TmqDalWork* w, int32_t id, uint32_t code, const uint8_t* data, int32_t length, int mode,
                       uint8_t* work_buffer, int32_t unpacked) {
  (void)work_buffer;
  if (w == nullptr) return kTmqDalRefused;
  if (w->dbuf == nullptr) {
    w->not_stored += length > 0 ? length : 0;
    return kTmqDalRefused;
  }
  if (data == nullptr || length < 4 || length > kTmqDbufMaxBlock) return kTmqDalRefused;
  if (mode == 0) {
    unpacked = length;  // no compressor is installed: stored as it comes
  } else if (mode != 1) {
    w->not_stored += length;
    return kTmqDalRefused;
  }
  uint8_t key[unit_row_key::kSize];
  unit_row_key::make(key, id, static_cast<int32_t>(code));
  uint8_t size_bytes[4];
  wr_i32(size_bytes, unpacked);
  TmqCdtPutItem items[3] = {{0, 1, key, 8}, {1, 0, data, length}, {2, 0, size_bytes, 4}};
  if (tmq_cdt_put_row_columns(w->dbuf, items, 3) != 0) {
    w->not_stored += length;
    return kTmqDalRefused;
  }
  return 0;
}

int32_t tmq_dal_dbuf_read(TmqDalWork* w, int32_t id, uint32_t code, uint8_t* buffer, int32_t size, int32_t* unpacked) {
  if (unpacked) *unpacked = 0;
  if (w == nullptr || w->dbuf == nullptr) return -1;
  uint8_t key[unit_row_key::kSize];
  unit_row_key::make(key, id, static_cast<int32_t>(code));
  if (tmq_cdt_find_key(w->dbuf, key) == nullptr) return -1;
  int32_t length = tmq_cdt_get_column_size(w->dbuf, 1);
  uint8_t raw[4] = {};
  if (tmq_cdt_get_column(w->dbuf, 2, raw, 4) == 4 && unpacked) *unpacked = rd_i32(raw);
  bool kind6 = (code >> 24) == 6;
  if (length < 4 || length > kTmqDbufMaxBlock || (length == 4 && kind6)) {
    tmq_cdt_delete_key(w->dbuf, key);
    if (unpacked) *unpacked = 0;
    return 0;
  }
  if (buffer == nullptr) return length;
  if (size < length) return 0;
  if (tmq_cdt_get_column(w->dbuf, 1, buffer, length) != length) return 0;
  return length;
}

void tmq_dal_delete_key_block(TmqDalWork* w, const TmqFeatureKey* k) {
  if (w == nullptr || w->dbuf == nullptr || k == nullptr) return;
  int32_t id;
  uint32_t code;
  tmq_dal_split_feature_key(k, &id, &code);
  uint8_t key[unit_row_key::kSize];
  unit_row_key::make(key, id, static_cast<int32_t>(code));
  tmq_cdt_delete_key(w->dbuf, key);
}

// ---- packages ----

int tmq_dal_package_layers(const TmqDalWork* w, int kind, int32_t out[24]) {
  int n = 0;
  auto add = [&](std::initializer_list<int32_t> codes) {
    for (int32_t c : codes)
      if (n < 24) out[n++] = c;
  };
  bool flags = w != nullptr && w->avail_count != 0;
  const uint8_t* f = w != nullptr ? w->avail_flags : nullptr;
  switch (kind) {
    case 0: case 100:
      if (!flags) {
        add({0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 16, 17});
        break;
      }
      if (f[0] || f[1] || f[2]) add({23, 36});
      else add({1, 17});
      if (f[3]) add({24, 34});
      add({2, 3, 5, 13, 4, 7});
      if (f[6]) add({30});
      add({33, 6, 16});
      if (f[4]) add({22, 35});
      else add({0, 17});
      if (f[5]) add({20, 21});
      break;
    case 1: case 101:
      if (!flags) {
        add({0, 1, 2, 13, 17});
        break;
      }
      if (f[0] || f[1] || f[2]) add({23, 36});
      else add({1, 17});
      if (f[3]) add({24, 34});
      else add({2, 13});
      if (f[4]) add({22, 35});
      else add({0, 17});
      if (f[5]) add({20, 21});
      break;
    case 2: case 102: add({3, 13}); break;
    case 3: case 103: add({2, 3, 5, 13}); break;
    case 4: add({0, 17}); break;
    case 5: add({1, 17}); break;
    case 6: add({2, 13}); break;
    case 7: add({20, 21}); break;
    case 11: case 111: add({22, 23, 24, 35, 36, 34}); break;
    case 99: add({37}); break;
    default: break;
  }
  return n;
}

int tmq_dal_has_package_layers(int32_t id, int kind) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || kind == 99) return 0;
  if (tmq_dal_lock(&w->state) != 0) return 0;
  int32_t layers[24];
  int n = tmq_dal_package_layers(w, kind, layers);
  int found = 0;
  for (int i = 0; i < n && !found; ++i)
    if (!companion_layer(layers[i]) && tmq_dal_dbuf_has_block(w, id, static_cast<uint32_t>(layers[i]))) found = 1;
  tmq_dal_unlock(&w->state);
  return found;
}

int tmq_dal_store_package(int kind, const uint8_t* package, int32_t length) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || package == nullptr || length < 16) return kTmqDalBadData;
  if (w->state.pool == nullptr) return kTmqDalNoMemory;
  int status = 0;
  void* buffer = tmq_pool_alloc(w->state.pool, kTmqPackageWorkBuffer, 1, kPackageId, &status);
  if (buffer == nullptr) return kTmqDalNoMemory;
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) {
    tmq_pool_free(w->state.pool, buffer, kPackageId);
    return rc;
  }
  const int64_t total = length;
  namespace rp = received_package;
  const int64_t n = rp::count(package);
  // The entry table itself must lie inside the package: 16 + 20n in 64 bits.
  int64_t running = rp::kEntries + rp::kEntrySize * n;
  if (n < 0 || running > total) rc = kTmqDalBadData;
  for (int64_t i = 0; rc == 0 && i < n; ++i) {
    const uint8_t* e = rp::entry(package, i);
    int32_t id = rd_i32(e + rp::kId);
    int mode = static_cast<int8_t>(e[rp::kMode]);
    int32_t layer = rd_i16(e + rp::kLayer);
    int64_t offset = rd_i32(e + rp::kOffset), size = rd_i32(e + rp::kSize);
    int32_t unpacked = rd_i32(e + rp::kUnpacked);
    if (running >= total || offset < 0 || offset >= total || size < 0 || offset + size > total) {
      rc = kTmqDalBadData;
      break;
    }
    const uint8_t* data = package + offset;
    if (kind == 99) {
      // The availability flags take eight bytes; a shorter entry is refused.
      if (size < 8) {
        rc = kTmqDalBadData;
        break;
      }
      if (w->avail_count == 0) {
        std::memcpy(w->avail_flags, data, 8);
        for (uint8_t f : w->avail_flags)
          if (f != 0) w->avail_count = 1;
      }
    } else {
      if (mode == 0 && !companion_layer(layer) && (size < 4 || rd_i32(data) != id)) {
        rc = kTmqDalBadData;
        break;
      }
      rc = tmq_dal_dbuf_store(w, id, static_cast<uint32_t>(layer), data, static_cast<int32_t>(size), mode,
                              static_cast<uint8_t*>(buffer), unpacked);
      if (rc != 0) break;
    }
    running += size;
  }
  tmq_dal_unlock(&w->state);
  tmq_pool_free(w->state.pool, buffer, kPackageId);
  return rc;
}

int tmq_dal_block_present(int32_t id, uint32_t code) { return tmq_dal_dbuf_has_block(tmq_dal_current(), id, code); }

int tmq_dal_store_raw_block(int32_t id, uint32_t code, const uint8_t* data, int32_t length) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || data == nullptr) return kTmqDalRefused;
  static const uint8_t kHead[8] = {'Q', 'V', 'D', 'S', 'V', '0', '1', 0};
  namespace rh = raw_block_head;
  if (length > rh::kSize && std::memcmp(data + rh::kMagic, kHead, 8) == 0) {
    int32_t head_id = rd_i32(data + rh::kId);
    uint32_t head_layer = data[rh::kLayer];
    if (head_id != id) {
      // A block is stored only under the id and layer it was asked for.
      w->not_stored += length;
      return kTmqDalRefused;
    }
    int32_t unpacked = data[rh::kFormat] == 2 ? rd_i32(data + rh::kUnpacked) : 0;
    return tmq_dal_dbuf_store(w, id, head_layer, data + rh::kSize, length - rh::kSize, 1, nullptr, unpacked);
  }
  return tmq_dal_dbuf_store(w, id, code, data, length, 1, nullptr, 0);
}

int tmq_dal_key_block_present(const TmqFeatureKey* key) {
  int32_t id;
  uint32_t code;
  if (key == nullptr) return 0;
  tmq_dal_split_feature_key(key, &id, &code);
  return tmq_dal_dbuf_has_block(tmq_dal_current(), id, code);
}

int tmq_dal_store_key_block(const TmqFeatureKey* key, const uint8_t* data, int32_t length) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || key == nullptr) return kTmqDalRefused;
  if (key->kind == 8 || (key->kind == 18 && key->p6 == 8)) {
    tmq_dal_put_received_block(w, key, data, length);
  }
  int32_t id;
  uint32_t code;
  tmq_dal_split_feature_key(key, &id, &code);
  return tmq_dal_dbuf_store(w, id, code, data, length, 1, nullptr, 0);
}

int32_t tmq_dal_get_block_size(int32_t id, uint32_t code, int32_t* unpacked) {
  return tmq_dal_dbuf_read(tmq_dal_current(), id, code, nullptr, 0, unpacked);
}

int tmq_dal_read_block_data(int32_t id, uint32_t code, uint8_t* buffer, int32_t size) {
  int32_t n = tmq_dal_dbuf_read(tmq_dal_current(), id, code, buffer, size, nullptr);
  return n > 0 ? 0 : kTmqCdtNotFound;
}

int32_t tmq_dal_get_key_block_size(const TmqFeatureKey* key) {
  if (key == nullptr) return -1;
  int32_t id;
  uint32_t code;
  tmq_dal_split_feature_key(key, &id, &code);
  return tmq_dal_get_block_size(id, code, nullptr);
}

int tmq_dal_read_key_block_data(const TmqFeatureKey* key, uint8_t* buffer, int32_t size) {
  if (key == nullptr) return kTmqCdtNotFound;
  int32_t id;
  uint32_t code;
  tmq_dal_split_feature_key(key, &id, &code);
  return tmq_dal_read_block_data(id, code, buffer, size);
}

// ---- names ----

int tmq_dal_tile_file_name(const char* folder, int32_t layer, int32_t cell, TmqDalFolderFn callback, char* buffer,
                           int size) {
  if (callback) callback(folder);
  char sep;
  if (!begin_name(folder, buffer, size, &sep)) return kTmqDalNoMemory;
  if (size - static_cast<int>(std::strlen(buffer)) <= 32) return kTmqDalNoMemory;
  int32_t x0, y0, x1, y1;
  int level = tmq_dal_cell_to_rect(cell, &x0, &y0, &x1, &y1);
  TmqDalWork* w = tmq_dal_current();
  if (w != nullptr) level = tmq_dal_get_cell_rect(&w->state, cell, &x0, &y0, &x1, &y1);
  char part[64];
  if (level >= 0 && level <= 2) {
    int32_t col, row;
    tmq_dal_grid_col_row(x0, y0, &col, &row);
    std::snprintf(part, sizeof part, "%d%d%d%c", level, col, row, sep);
    if (!append(buffer, size, part)) return kTmqDalNoMemory;
    if (callback) callback(buffer);
  }
  std::snprintf(part, sizeof part, "%d%c", tmq_dal_grid_key(level < 0 ? 0 : level, x0, y0), sep);
  if (!append(buffer, size, part)) return kTmqDalNoMemory;
  if (callback) callback(buffer);
  std::snprintf(part, sizeof part, tile_pattern(layer), static_cast<unsigned>(cell));
  if (!append(buffer, size, part)) return kTmqDalNoMemory;
  return 0;
}

int tmq_dal_picture_file_name(const char* folder, int style, int format, int32_t picture, int sub_index,
                              TmqDalFolderFn callback, char* buffer, int size) {
  if (callback) callback(folder);
  char sep;
  if (!begin_name(folder, buffer, size, &sep)) return kTmqDalNoMemory;
  if (size - static_cast<int>(std::strlen(buffer)) <= 32) return kTmqDalNoMemory;
  char part[64];
  std::snprintf(part, sizeof part, "Style%d%c", style, sep);
  if (!append(buffer, size, part)) return kTmqDalNoMemory;
  if (callback) callback(buffer);
  static const char* const kExt[] = {"BMZ", "JPG", "GIF", "PNG"};
  const char* ext = (format >= 0 && format <= 3) ? kExt[format] : "( )";
  if (sub_index > 0) std::snprintf(part, sizeof part, "%d_%d.%s", picture, sub_index, ext);
  else std::snprintf(part, sizeof part, "%d.%s", picture, ext);
  // The whole name must fit, not only a fixed allowance.
  if (!append(buffer, size, part)) return kTmqDalNoMemory;
  return 0;
}

int tmq_dal_tfv_folder_name(const char* path, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  char sep = '/';
  if (path != nullptr)
    for (int i = 0; i < 1024 && path[i] != 0; ++i)
      if (path[i] == '/' || path[i] == '\\') {
        sep = path[i];
        break;
      }
  int n = path != nullptr ? std::snprintf(buffer, static_cast<size_t>(size), "%s%c%s", path, sep, "navi_tfv")
                          : std::snprintf(buffer, static_cast<size_t>(size), "navi_tfv");
  if (n < 0 || n >= size) {
    buffer[0] = 0;
    return 0;
  }
  return n;
}

int tmq_dal_create_unit_block_table(const char* folder, const char* name, int32_t capacity, void* area,
                                    int32_t size) {
  const std::string dir = folder ? folder : "", table = name ? name : "";
  TmqCdtCreateParams p;
  if (dir.size() >= sizeof p.folder || table.size() >= sizeof p.name) return kTmqCdtBadArgument;
  TmqCdtColumn cols[3];
  cols[0].type = 8, cols[0].width = 8, std::strcpy(cols[0].name, "KEY(8 bytes)");
  cols[1].type = 6, cols[1].width = 8, std::strcpy(cols[1].name, "UnitData");
  cols[2].type = 0, cols[2].width = 4, std::strcpy(cols[2].name, "UnzipSize");
  p.capacity = capacity;
  p.row_size = 20;
  std::memcpy(p.folder, dir.c_str(), dir.size() + 1);
  std::memcpy(p.name, table.c_str(), table.size() + 1);
  p.column_count = 3;
  p.key_offset = 0;
  p.key_length = 8;
  p.overwrite = 1;
  p.compare_mode = 1;
  p.columns = cols;
  return tmq_cdt_create_named(&p, area, size);
}
