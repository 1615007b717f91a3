// The pronunciation and coordinate tables.
#include "dal/aux_db/aux_tables.h"

#include <string>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/table_store/table_store.h"

namespace {

// "NAVIPRON" key: two int32 keys.
constexpr int kPronKey1 = 0;
constexpr int kPronKey2 = 4;
constexpr int kPronKeySize = 8;

// "NAVICOOR" row: the int32 key, then two int32 values.
constexpr int kCoorKey = 0;
constexpr int kCoorKeySize = 4;
constexpr int kCoorValue1 = 4;
constexpr int kCoorValue2 = 8;

// Opens a table of the data root (or one of the folders listed) into heap room.
TmqCdtTable* open_table(TmqDalWork* w, const char* name, std::initializer_list<const char*> folders, void** area) {
  // With no root set, the folder and table name alone are opened, relative to the working
  // directory.
  std::string root = w->paths.root != nullptr ? w->paths.root : "";
  for (const char* sub : folders) {
    std::string path = root.empty() ? std::string(sub) + name : root + w->paths.separator + sub + name;
    // The existence check also yields the byte count that the heap room for the open table needs.
    int32_t size = tmq_cdt_exists(path.c_str());
    if (size <= 0) continue;
    void* room = tmq_dal_alloc(size);
    if (room == nullptr) return nullptr;
    if (tmq_cdt_open_ro(path.c_str(), room, size) == 0) {
      *area = room;
      return tmq_cdt_handle(room);
    }
    // A table that exists but does not open gives its room back, and the next folder gets its
    // turn. Only a failed allocation ends the search early.
    tmq_dal_free(room);
  }
  return nullptr;
}

}  // namespace

int tmq_dal_lookup_pron(int32_t key1, int32_t key2, void* buffer, int32_t* size) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalNoData;
  // Readers ask once per road found: a missing table is remembered, not
  // looked for on every call.
  if (w->pron == nullptr && !w->pron_missing) {
    w->pron = open_table(w, "NAVIPRON", {""}, &w->pron_area);
    w->pron_missing = w->pron == nullptr;
  }
  if (w->pron == nullptr) return kTmqDalNoData;
  uint8_t key[kPronKeySize];
  wr_i32(key + kPronKey1, key1);
  wr_i32(key + kPronKey2, key2);
  if (tmq_cdt_find_key(w->pron, key) == nullptr) return kTmqDalNotFound;
  int32_t n = tmq_cdt_get_column_size(w->pron, 2);
  // size is the room of buffer on entry and the column's size on return. With room for 10 bytes
  // and a column of 24, size becomes 24, buffer stays untouched and the result is still 0, so the
  // caller must compare the sizes.
  int32_t room = size != nullptr ? *size : 0;
  if (size != nullptr) *size = n;
  if (buffer != nullptr && n > 0 && room >= n) tmq_cdt_get_column(w->pron, 2, buffer, n);
  return n > 0 ? 0 : kTmqDalNotFound;
}

int tmq_dal_lookup_coor(int32_t key, int32_t* value1, int32_t* value2) {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return kTmqDalNoData;
  // Unlike the pronunciation table, a failed open is not remembered here, so the next call goes
  // through the folders again.
  if (w->coor == nullptr) {
    // Both spellings are tried because file names may be case-sensitive. The strings are named
    // variables so that their c_str pointers outlive the call.
    std::string poi = std::string("poi_data") + w->paths.separator, POI = std::string("POI_DATA") + w->paths.separator;
    w->coor = open_table(w, "NAVICOOR", {"", poi.c_str(), POI.c_str()}, &w->coor_area);
  }
  if (w->coor == nullptr || tmq_cdt_get_row_count(w->coor) <= 0) return kTmqDalNoData;
  uint8_t k[kCoorKeySize];
  wr_i32(k + kCoorKey, key);
  const uint8_t* row = tmq_cdt_find_key(w->coor, k);
  if (row == nullptr) return kTmqDalNotFound;
  // The values are delivered as a pair: if either pointer is null, neither is written, yet the
  // result is 0.
  if (value1 != nullptr && value2 != nullptr) {
    *value1 = rd_i32(row + kCoorValue1);
    *value2 = rd_i32(row + kCoorValue2);
  }
  return 0;
}

void tmq_dal_close_aux_tables() {
  TmqDalWork* w = tmq_dal_current();
  if (w == nullptr) return;
  // Each table is closed before its area is freed, since the handle was made from that area.
  if (w->pron != nullptr) tmq_cdt_close(w->pron), tmq_dal_free(w->pron_area);
  if (w->coor != nullptr) tmq_cdt_close(w->coor), tmq_dal_free(w->coor_area);
  w->pron = w->coor = nullptr;
  // Clearing the mark lets the next lookup search for the table again.
  w->pron_missing = 0;
  w->pron_area = w->coor_area = nullptr;
}
