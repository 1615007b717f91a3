// The data engine's work area: initialisation, the path table, the heap entry
// points, closing and the text log.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "dal/base/data_files.h"
#include "dal/aux_db/district_queries.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/extra_dataset.h"
#include "dal/base/file_access.h"
#include "dal/road_network/link_side_tables.h"
#include "dal/base/memory_pool.h"
#include "dal/data_path/model_index.h"
#include "dal/aux_db/picture_files.h"
#include "dal/table_store/table_store.h"
#include "dal/table_store/update_tables.h"

namespace {

std::atomic<TmqDalWork*> g_current{nullptr};

constexpr uint32_t kPathFreeShift = 20;
constexpr uint32_t kPathCountShift = 16;

uint8_t* align_up(uint8_t* p, size_t a) {
  uintptr_t v = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<uint8_t*>((v + a - 1) / a * a);
}

}  // namespace

// ---- path table ----

void tmq_dal_path_reset(TmqDalPathTable* t) {
  std::memset(t, 0, sizeof *t);
  t->strings[0] = t->pool;
  t->control = 768u << kPathFreeShift;
}

const char* tmq_dal_path_put(TmqDalPathTable* t, const char* text, int slot_type) {
  if (t == nullptr || text == nullptr) return nullptr;
  int count = tmq_dal_path_count(t);
  const char* copy = nullptr;
  for (int i = 0; i < count; ++i)
    if (std::strcmp(t->strings[i], text) == 0) copy = t->strings[i];
  if (copy == nullptr) {
    size_t len = std::strlen(text);
    uint32_t free_bytes = t->control >> kPathFreeShift;
    if (len >= free_bytes || count >= 7) return nullptr;
    if (slot_type == 5 && t->extra[0] && t->extra[1] && t->extra[2]) return nullptr;
    if (count == 0) std::strcpy(t->separator, std::strchr(text, '/') ? "/" : "\\");
    char* at = const_cast<char*>(t->strings[count]);
    std::memcpy(at, text, len + 1);
    t->strings[count + 1] = at + len + 1;
    free_bytes -= static_cast<uint32_t>(len + 1);
    t->control = (t->control & 0xFFFFu) | (static_cast<uint32_t>(count + 1) << kPathCountShift) |
                 (free_bytes << kPathFreeShift);
    copy = at;
  }
  switch (slot_type) {
    case 0: t->root = copy; t->control |= 1u << 8; break;
    case 1: case 2: case 3:
      t->set_folder[slot_type - 1] = copy;
      t->control = (t->control & ~(3u << (8 + 2 * slot_type))) | (1u << (8 + 2 * slot_type));
      t->control = (t->control & ~0xFFu) | 3u;
      break;
    case 5: {
      int k = 0;
      while (k < 3 && t->extra[k] != nullptr && t->extra[k] != copy) ++k;
      if (k == 3) return nullptr;
      t->extra[k] = copy;
      break;
    }
    case 6: t->second_root = copy; break;
    default: break;
  }
  return copy;
}

// ---- initialisation ----

int64_t tmq_dal_work_size() {
  int64_t need = static_cast<int64_t>(sizeof(TmqDalWork)) + 16;
  return need > kTmqDalFixedSize ? need : kTmqDalFixedSize;
}

TmqDalWork* tmq_dal_current() { return g_current.load(std::memory_order_acquire); }
void tmq_dal_set_current(TmqDalWork* w) { g_current.store(w, std::memory_order_release); }

int tmq_dal_init(const TmqDalSetup* setup, const char* path) {
  if (setup == nullptr || setup->block == nullptr || setup->block_size < tmq_dal_work_size()) return kTmqDalBadArgument;
  uint8_t* start = align_up(static_cast<uint8_t*>(setup->block), alignof(TmqDalWork));
  auto* w = new (start) TmqDalWork();
  w->pool_size = setup->block_size;
  w->block = static_cast<uint8_t*>(setup->block);
  w->block_end = w->block + setup->block_size;
  w->carve = align_up(start + sizeof(TmqDalWork), 16);
  tmq_dal_path_reset(&w->paths);
  const char* root = setup->data_root != nullptr ? setup->data_root : "";
  tmq_dal_path_put(&w->paths, root, 0);
  tmq_dal_path_put(&w->paths, (path != nullptr && *path) ? path : root, 6);
  for (auto& b : w->startup) b = 1;
  for (auto& s : w->update_switch) s = 1;
  w->scale_variant = 1;
  uint8_t fifth = w->file_settings[4];
  std::memset(w->file_settings, 0, sizeof w->file_settings);
  w->file_settings[4] = fifth;
  if (setup->settings != nullptr)
    for (int i = 0, k = 0; i < 8 && k < 7; ++i) {
      if (i == 4) continue;
      w->file_settings[i] = setup->settings[k++];
    }
  if (setup->letter > 0) w->letter = setup->letter;
  w->marker = 255;
  for (auto& row : w->slot_by_kind)
    for (auto& s : row) s = -1;
  tmq_dal_cache_init(&w->cache, nullptr);
  tmq_dal_set_current(w);
  return 0;
}

int tmq_dal_init_default(const TmqDalSetup* setup) { return tmq_dal_init(setup, nullptr); }

int tmq_dal_set_data_path(const char* path) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalBadArgument;
  const char* copy = tmq_dal_path_put(&w->paths, path, 5);
  if (copy == nullptr) return kTmqDalRefused;
  for (int i = 0; i < 3; ++i) w->state.search_folder[i] = w->paths.extra[i];
  return 0;
}

uint8_t* tmq_dal_carve(TmqDalWork* w, int64_t size) {
  if (w == nullptr || size < 0) return nullptr;
  uint8_t* at = align_up(w->carve, 16);
  if (at > w->block_end || size > w->block_end - at) return nullptr;
  w->carve = at + size;
  return at;
}

// ---- heap ----

void* tmq_dal_alloc(int32_t size) {
  if (size <= 0) return nullptr;
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return nullptr;
  tmq_dal_open_data_set(w);
  if (tmq_dal_lock(&w->state) != 0) return nullptr;
  void* result = nullptr;
  static const int kSleeps[] = {0, 10, 20, 40, 80};
  for (int attempt = 0; attempt < 5 && w->state.pool != nullptr; ++attempt) {
    if (attempt >= 1 && kSleeps[attempt] > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kSleeps[attempt]));
    int status = 0;
    void* p = tmq_pool_alloc(w->state.pool, size, 1, -1, &status);
    if (p != nullptr) {
      auto* b = static_cast<uint8_t*>(p);
      if (b > w->block && b < w->block + w->pool_size) result = p;
      break;
    }
    if (!tmq_dal_make_room(&w->cache, size)) break;
  }
  tmq_dal_unlock(&w->state);
  return result;
}

int tmq_dal_free(void* pointer) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || w->state.pool == nullptr) return kTmqDalBadArgument;
  int rc = tmq_dal_lock(&w->state);
  if (rc != 0) return rc;
  rc = tmq_pool_free(w->state.pool, pointer, -1);
  tmq_dal_unlock(&w->state);
  return rc;
}

int tmq_dal_heap_used() {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || w->state.pool == nullptr) return 0;
  return static_cast<int>(w->state.pool->area_size - tmq_pool_gap_size(w->state.pool));
}

int tmq_dal_check_ready() { return 0; }
int tmq_dal_is_ready() { return 1; }

// ---- closing ----

int tmq_dal_close_files() {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return 0;
  tmq_dal_forget_failed_units(&w->cache);
  // The 3-D area's tables first: they hold regions of the heap.
  tmq_dal_close_3d_area(w);
  for (int i = 0; i < w->state.update_count; ++i)
    if (w->state.updates[i].table != nullptr) tmq_cdt_close(w->state.updates[i].table);
  w->state.update_count = 0;
  for (auto& set : w->subfiles)
    for (auto& s : set) {
      if (s.handle != nullptr) tmq_file_close(s.handle);
      s = TmqDalSubfileSlot{};
    }
  for (int i = 0; i < w->object_count; ++i) {
    TmqDalFileObject& o = w->objects[i];
    if (o.owns_handle && o.handle != nullptr) tmq_file_close(o.handle);
    o.handle = nullptr;
  }
  w->object_count = 0;
  for (auto& row : w->slot_by_kind)
    for (auto& s : row) s = -1;
  if (w->rd1) tmq_file_close(w->rd1);
  w->rd1 = nullptr;
  if (w->navists) tmq_file_close(w->navists);
  w->navists = nullptr;
  for (auto& p : w->open_partitions) {
    if (p.handle) tmq_file_close(p.handle);
    p = TmqDalOpenPartition{};
  }
  for (TmqCdtTable** t : {&w->pron, &w->coor, &w->named_table})
    if (*t != nullptr) tmq_cdt_close(*t), *t = nullptr;
  w->pron_missing = 0;
  if (w->trex != nullptr) tmq_cdt_close(w->trex);
  w->trex = nullptr;
  tmq_dal_close_update_folders(w);
  tmq_dal_close_picture_reader(w);
  tmq_dal_close_trpolicy();
  tmq_dal_district_close();
  if (w->dbuf != nullptr) tmq_cdt_close(w->dbuf);
  w->dbuf = nullptr;
  // The partition tables' work areas go back to the pool with them.
  for (auto& t : w->partition_tables) {
    if (t.table != nullptr) tmq_cdt_close(t.table);
    if (t.area != nullptr) tmq_pool_free(w->state.pool, t.area, kTmqPartitionTableTag);
    t = TmqDalWork::PartitionTable{};
  }
  for (auto& u : w->partition_updates) {
    if (u.table != nullptr) tmq_cdt_close(u.table);
    if (u.area != nullptr) tmq_pool_free(w->state.pool, u.area, kTmqPartitionTableTag);
    u = TmqDalWork::PartitionUpdate{};
  }
  if (w->state.nv != nullptr) tmq_nv_close(w->state.nv);
  w->state.nv = nullptr;
  return 0;
}

// ---- log ----

void tmq_dal_log(const char* text, int32_t cell, int32_t type) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr || w->paths.root == nullptr || text == nullptr) return;
  std::string path = std::string(w->paths.root) + w->paths.separator + "dal_log.txt";
  TmqFile* f = tmq_file_open(path.c_str(), "a+tc");
  if (f == nullptr) return;
  std::string line;
  char head[64];
  if (cell != -1) {
    std::snprintf(head, sizeof head, "Time:%d, Cell %d, Type %d, ", static_cast<int>(tmq_dal_tick_count()), cell,
                  type);
    line = head;
  } else if (type != -2) {
    std::snprintf(head, sizeof head, "Time:%d, ", static_cast<int>(tmq_dal_tick_count()));
    line = head;
  }
  line += text;
  line += '\n';
  int64_t end = tmq_file_size(f);
  tmq_file_write_at(f, end < 0 ? 0 : end, line.data(), static_cast<int64_t>(line.size()));
  tmq_file_close(f);
}
