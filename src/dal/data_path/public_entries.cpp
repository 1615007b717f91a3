// The data engine's small public entries: map header and version texts,
// update-table names, sub-file checks, switches, availability, dropping cached
// blocks and the cell-pool dump.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_index.h"
#include "dal/base/package_header_layout.h"
#include "dal/base/file_access.h"
#include "dal/base/memory_pool.h"
#include "dal/data_path/public_entries.h"
#include "util/coordcode.h"

namespace {

constexpr uint32_t kDropOnRelease = 1u << 4;

const uint8_t* active_header(TmqDalWork* w) {
  if (w == nullptr) return nullptr;
  tmq_dal_open_data_set(w);
  const TmqDalState& s = w->state;
  if (!s.multi_set) return s.headers_loaded[0] ? s.header[0] : nullptr;
  for (int set = 0; set < 3; ++set)
    if (w->paths.set_folder[set] != nullptr && s.headers_loaded[set]) return s.header[set];
  return nullptr;
}

int32_t kind_drop_layer(int32_t kind) {
  switch (kind) {
    case 0: return 0;
    case 1: return 1;
    case 3: case 14: return 6;
    case 4: return 3;
    case 7: return 4;
    case 8: case 13: return 8;
    case 9: return 7;
    case 10: return 18;
    case 11: return 5;
    default: return 2;
  }
}

std::string hex64(const void* p) {
  char b[24];
  std::snprintf(b, sizeof b, "%016" PRIXPTR, reinterpret_cast<uintptr_t>(p));
  return b;
}

}  // namespace

int tmq_dal_get_map_header(const char** text) {
  const uint8_t* h = active_header(tmq_dal_current());
  if (text) *text = h != nullptr ? reinterpret_cast<const char*>(package_header::version(h)) : nullptr;
  return 0;
}

int tmq_dal_get_header_pair(int32_t* a, int32_t* b) {
  const uint8_t* h = active_header(tmq_dal_current());
  if (a) *a = h ? rd_i32(h + package_header::kHeaderPair) : -1;
  if (b) *b = h ? rd_i32(h + package_header::kHeaderPairSecond) : -1;
  return 0;
}

int tmq_dal_get_version_text(char out[32]) {
  const char* text = nullptr;
  int rc = tmq_dal_get_map_header(&text);
  std::memset(out, 0, 32);
  if (rc != 0 || text == nullptr) return rc != 0 ? rc : kTmqDalNoData;
  char head[33] = {};
  std::memcpy(head, text, 32);
  TmqDalWork* w = tmq_dal_current();
  if (w->state.update_count <= 0) {
    std::memcpy(out, head, 32);
    return 0;
  }
  // The newest table's number is the last digits of its name.
  int number = tmq_dal_get_update_name(0, nullptr, 0);
  std::snprintf(out, 32, "%.24s.%d", head, number);
  return 0;
}

int tmq_dal_get_update_count() {
  TmqDalWork* w = tmq_dal_current();
  return w == nullptr ? -1 : w->state.update_count;
}

int tmq_dal_get_update_name(int index, char* buffer, int size) {
  TmqDalWork* w = tmq_dal_current();
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  if (w == nullptr || index < 0 || index >= w->state.update_count) return 0;
  int at = w->state.update_count - 1 - index;
  const TmqDalUpdateSlot& u = w->state.updates[at];
  int number = w->update_numbers[at];
  if (buffer != nullptr && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "%c%d", u.letter, number);
  return number;
}

int tmq_dal_find_subfile(const uint8_t* header, int32_t id) {
  if (header == nullptr) return -1;
  int count = static_cast<int16_t>(package_header::subfile_count(header));
  if (count > package_header::kSubfileRoom) count = package_header::kSubfileRoom;
  for (int i = 0; i < count; ++i)
    if (subfile_entry::id(subfile_entry::at(header, i)) == static_cast<uint16_t>(id)) return i;
  return -1;
}

int tmq_dal_check_file(int32_t id, int set) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || set < 0 || set > 3) return 0;
  tmq_dal_open_data_set(w);
  const uint8_t* h = tmq_dal_get_set_header(&w->state, set);
  int index = tmq_dal_find_subfile(h, id);
  if (index <= 0) return 0;
  const uint8_t* e = subfile_entry::at(h, index);
  int32_t length = 0;
  TmqFile* f = tmq_dal_open_subfile(w, set, id, &length);
  if (f == nullptr) return kTmqDalCheckFailed;
  return tmq_dal_file_check_value(f, subfile_entry::length(e)) == subfile_entry::check(e) ? 0 : kTmqDalCheckFailed;
}

void tmq_dal_set_update_flags(uint8_t cd, uint8_t ab, uint8_t ef) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return;
  w->update_switch[0] = cd;
  w->update_switch[1] = ab;
  w->update_switch[2] = ef;
  // Units the switched update files hold or hid may load otherwise now.
  tmq_dal_forget_failed_units(&w->cache);
}

int tmq_dal_set_lock_callbacks(void* user, TmqDalOutsideLockFn lock, TmqDalOutsideLockFn unlock) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalBadArgument;
  w->state.outside_lock_context = user;
  w->state.outside_lock = lock;
  w->state.outside_unlock = unlock;
  return 0;
}

int tmq_dal_is_data_available(int category) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return 0;
  tmq_dal_open_data_set(w);
  if (w->object_count == 0 || (w->object_count == 1 && w->objects[0].kind == 3 && w->objects[0].handle != nullptr))
    for (int i = 0; i < 7; ++i) w->availability[i] = 1;
  if (category >= 0 && category <= 7) return w->availability[category];
  if (category == 210) return (w->availability[0] || w->availability[1] || w->availability[2]) ? 1 : 0;
  return w->general_availability;
}

int tmq_dal_get_scale_variant() {
  TmqDalWork* w = tmq_dal_current();
  return w == nullptr ? 0 : w->scale_variant;
}

int32_t tmq_dal_lookup_cell_unit(int32_t cell, int32_t layer) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return -1;
  tmq_dal_open_data_set(w);
  if (tmq_dal_lock(&w->state) != 0) return -1;
  int32_t size = tmq_dal_find_cell_unit(w, cell, layer);
  tmq_dal_unlock(&w->state);
  return size;
}

int tmq_dal_drop_block(TmqDalWork* w, int32_t cell, int32_t layer) {
  if (w == nullptr) return 0;
  TmqDalBlock* b = tmq_dal_find_block(&w->cache, cell, layer);
  if (b == nullptr) return 0;
  if (b->ref_count > 0) {
    // A cell still points into it: it goes when its last holder gives it back.
    b->flags |= kDropOnRelease;
    return kTmqDalRefused;
  }
  tmq_dal_fragment_block(&w->cache, b);
  return 0;
}

void tmq_dal_drop_if_marked(TmqDalWork* w, TmqDalBlock* b) {
  if (w != nullptr && b != nullptr && b->ref_count <= 0 && (b->flags & kDropOnRelease)) {
    b->flags &= ~kDropOnRelease;
    tmq_dal_fragment_block(&w->cache, b);
  }
}

int tmq_dal_drop_blocks_where(bool (*which)(const TmqDalBlock& block), bool compact) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return 0;
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  int status = 0;
  for (int i = w->cache.count - 1; i >= 0; --i) {
    TmqDalBlock* b = &w->cache.entries[i];
    if (!b->is_fragment && which(*b)) status = tmq_dal_drop_block(w, b->cell_id, b->layer);
  }
  if (compact) tmq_dal_compact_heap(&w->cache, w->cache.compaction_limit);
  tmq_dal_unlock(&w->state);
  return status;
}

int tmq_dal_drop_all_blocks() {
  return tmq_dal_drop_blocks_where([](const TmqDalBlock&) { return true; }, /*compact=*/true);
}

int tmq_dal_drop_cell_blocks(int32_t cell, int32_t kind) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return 0;
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  int status = 0;
  if (kind >= 400000) {
    status = tmq_dal_drop_block(w, cell, kind);
  } else if (cell == -1) {
    // Everything nobody holds goes back to the pool; held blocks wait for their holders.
    for (int i = w->cache.count - 1; i >= 0; --i) {
      TmqDalBlock* b = &w->cache.entries[i];
      if (b->is_fragment) continue;
      if (tmq_dal_drop_block(w, b->cell_id, b->layer) != 0) status = kTmqDalRefused;
    }
    tmq_dal_compact_heap(&w->cache, w->cache.compaction_limit);
  } else if (kind >= 0 && kind <= 16) {
    if (kind != 15 && kind != 16) {
      int m = w->state.multi_set;
      if (kind == 6) {
        for (int32_t base : {3, 2, 5}) status = tmq_dal_drop_block(w, cell, tmq_dal_layer_for_set(m, kind, base));
      } else {
        status = tmq_dal_drop_block(w, cell, tmq_dal_layer_for_set(m, kind, kind_drop_layer(kind)));
      }
    }
  } else {
    status = tmq_dal_drop_block(w, cell, kind);
  }
  tmq_dal_unlock(&w->state);
  return status;
}

std::string tmq_dal_cell_pool_text(TmqDalWork* w, const std::function<void(const char*)>& per_line) {
  std::string out;
  if (w == nullptr) return out;
  char line[512];
  const TmqDalBlockCache& c = w->cache;
  std::snprintf(line, sizeof line, "[CellUnit_DEBUG]PoolSize:%d,CellCount:%d,IFBSize:%d,pMutex:%s,pLockFunc:%s,ReqCount:%d\n",
                static_cast<int>(w->pool_size), c.count, static_cast<int>(w->ifb_size),
                hex64(w->state.outside_lock_context).c_str(),
                hex64(reinterpret_cast<const void*>(w->state.outside_lock)).c_str(), static_cast<int>(c.use_counter));
  out += line;
  const uint8_t* prev_end = nullptr;
  for (int i = 0; i < c.count; ++i) {
    const TmqDalBlock& b = c.entries[i];
    std::snprintf(line, sizeof line,
                  "%d)CellID:%d,CellType:%d[%08X],RefCount:%d,CellDataLen:%d,IsFragment:%d,UnitFlag:%d,Mem:%s-->%s\n", i,
                  b.cell_id, b.layer, static_cast<unsigned>(b.layer), b.ref_count, b.size, b.is_fragment,
                  static_cast<int>(b.flags & 0xF), hex64(b.data).c_str(), hex64(b.data + b.size).c_str());
    out += line;
    if (!b.is_fragment && per_line) per_line(line);
    if (prev_end != nullptr && b.data < prev_end) {
      std::snprintf(line, sizeof line, "   [ERROR]pPrevData+lPrevLen>%s\n", hex64(b.data).c_str());
      out += line;
    }
    prev_end = b.data + b.size;
  }
  if (c.count > 0 && c.pool != nullptr && prev_end > c.pool->area + c.pool->area_size) {
    std::snprintf(line, sizeof line, "   [ERROR]pLastRecord:%s overlapped!\n", hex64(c.entries[c.count - 1].data).c_str());
    out += line;
  }
  std::snprintf(line, sizeof line, "[CellOrder_DEBUG]OrderCount:%d\n", c.order_count);
  out += line;
  for (int k = 0; k < c.order_count; ++k) {
    int idx = c.order[k];
    if (idx < 0 || idx >= c.count) {
      std::snprintf(line, sizeof line, "%d)Invalid footer:%d\n", k, idx);
    } else {
      const TmqDalBlock& b = c.entries[idx];
      std::snprintf(line, sizeof line,
                    "%d)Footer:%d,Order:%d,CellID:%d,CellType:%d[%08X],RefCount:%d,CellDataLen:%d,IsFragment:%d,UnitFlag:%d\n",
                    k, idx, b.order, b.cell_id, b.layer, static_cast<unsigned>(b.layer), b.ref_count, b.size,
                    b.is_fragment, static_cast<int>(b.flags & 0xF));
    }
    out += line;
  }
  if (c.pool != nullptr) out += tmq_pool_dump_text(c.pool);
  return out;
}

int tmq_dal_dump_cell_pool(const char* path, const std::function<void(const char*)>& per_line) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalBadArgument;
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  std::string text = tmq_dal_cell_pool_text(w, per_line);
  tmq_dal_unlock(&w->state);
  if (path == nullptr) return 0;
  TmqFile* f = tmq_file_open(path, "w+tc");
  if (f == nullptr) return kTmqDalReadFailed;
  tmq_file_write_at(f, 0, text.data(), static_cast<int64_t>(text.size()));
  tmq_file_close(f);
  return 0;
}

uint32_t tmq_dal_map_code_sum() {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return 0;
  const TmqDalState& s = w->state;
  int set = 0;
  if (s.multi_set) {
    set = -1;
    for (int i = 0; i < 3 && set < 0; ++i)
      if (s.set_folder[i] != nullptr) set = i;
  }
  if (set < 0 || !s.headers_loaded[set]) return 0;
  return tmq_util_MapCodeSum(s.header[set], kTmqDalHeaderSize);
}
