// The table store's ".CDX"/".CDT" pair. Input: a bundle of "T.CDX" and "T.CDT".
// The work size the header states is asked for (and used when it is sane), the
// table is opened read-only and every row is iterated with its columns, keys
// are found again, by prefix too; then the table is opened for writing and a
// row is inserted, changed and deleted.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dal/table_store/table_store.h"
#include "fuzz_util.h"

namespace {

constexpr int32_t kMaxWork = 64 << 20;
constexpr int kColumns = 16;

struct Area {
  std::unique_ptr<uint64_t[]> mem;
  int32_t size;
  explicit Area(int32_t n) : mem(new uint64_t[size_t(n) / 8 + 1]()), size(n) {}
  TmqCdtTable* table() { return tmq_cdt_handle(mem.get()); }
};

void ReadAll(TmqCdtTable* t) {
  char description[64];
  tmq_cdt_get_description(t, description, sizeof description);
  tmq_cdt_get_row_count(t);
  std::vector<std::vector<uint8_t>> keys;
  std::vector<uint8_t> cell(4096);
  tmq_cdt_rewind(t);
  for (int rows = 0; rows < 4096; ++rows) {
    uint8_t* row = tmq_cdt_next_row(t);
    if (row == nullptr) break;
    if (keys.size() < 64 && t->L > 0) keys.emplace_back(row + t->key_off, row + t->key_off + t->L);
    for (int c = 0; c < kColumns; ++c) {
      const int32_t n = tmq_cdt_get_column_size(t, c);
      if (n > 0) tmq_cdt_get_column(t, c, cell.data(), int32_t(cell.size()));
    }
  }
  for (const auto& key : keys) {
    if (tmq_cdt_find_key(t, key.data()) != nullptr) {
      TmqCdtGetItem items[2] = {{0, 0, cell.data(), 64}, {1, 0, cell.data() + 64, 1024}};
      tmq_cdt_get_fixed_columns(t, key.data(), items, 2);
      tmq_cdt_get_blob_columns(t, key.data(), items, 2);
    }
    int steps = 0;
    for (uint8_t* r = tmq_cdt_find_prefix(t, key.data(), t->L > 1 ? t->L / 2 : 1); r != nullptr && steps < 4096;
         r = tmq_cdt_next_prefix(t))
      ++steps;
  }
}

void Change(TmqCdtTable* t) {
  std::vector<uint8_t> key(size_t(t->L > 0 ? t->L : 1), 0x42);
  if (tmq_cdt_find_or_insert(t, key.data()) != nullptr) {
    const uint8_t value[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int c = 0; c < 4; ++c) tmq_cdt_set_column(t, c, value, sizeof value);
  }
  tmq_cdt_flush(t);
  tmq_cdt_delete_key(t, key.data());
  tmq_cdt_flush(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = fuzz::FreshDir("table");
  fuzz::WriteBundle(dir, data, size);
  const std::string path = dir + "/T";
  const int32_t work = tmq_cdt_exists(path.c_str());
  // Callers allocate what the store answers: never more than the files can
  // need (the handle, the index area and four pages, each no larger than the file).
  if (work > 5 * int64_t(size) + 16384) __builtin_trap();
  if (work <= 0 || work > kMaxWork) return 0;
  {
    Area area(work);
    if (tmq_cdt_open_ro(path.c_str(), area.mem.get(), area.size) == 0) {
      ReadAll(area.table());
      tmq_cdt_close(area.table());
    }
  }
  {
    Area area(work);
    if (tmq_cdt_open_rw(path.c_str(), area.mem.get(), area.size) == 0) {
      Change(area.table());
      ReadAll(area.table());
      tmq_cdt_close(area.table());
    }
  }
  return 0;
}
