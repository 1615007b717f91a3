// The engine's table store against the map compiler's independent table writer:
// the same insertions in the same order give the same bytes, and the engine
// reads what the writer wrote.
#include <gtest/gtest.h>

#if __has_include("mapc/table_writer.h") && defined(NAVI_HAVE_MAPC)
#include <map>
#include <random>

#include "util/byte_io.h"
#include "dal/table_store/table_store.h"
#include "mapc/table_writer.h"
#include "table_test_util.h"

using namespace dal_test;

namespace {

struct Case {
  const char* name;
  int32_t capacity;
  int32_t key_length;
  std::vector<std::pair<uint8_t, int16_t>> columns;  // type, declared width; column 0 is the key
  int rows;
  uint32_t key_space;
  bool with_blobs;
};

void run_case(const Case& c, uint32_t seed) {
  std::string dir = fresh_dir(std::string("interop_") + c.name);
  mapc::cdt::TableSpec spec;
  spec.name = c.name;
  spec.capacity = c.capacity;
  spec.key_length = c.key_length;
  std::vector<TmqCdtColumn> cols;
  int blob_col = -1;
  int32_t W = 0;
  std::vector<int32_t> offsets;
  for (size_t i = 0; i < c.columns.size(); ++i) {
    mapc::cdt::Column mc;
    mc.type = c.columns[i].first;
    mc.width = c.columns[i].second;
    mc.name = "C" + std::to_string(i);
    spec.columns.push_back(mc);
    cols.push_back(column(mc.type, mc.width, mc.name.c_str()));
    offsets.push_back(W);
    W += tmq_cdt_column_width(mc.type, mc.width);
    if ((mc.type == 5 || mc.type == 6) && blob_col < 0) blob_col = static_cast<int>(i);
  }
  std::string error;
  mapc::cdt::TableWriter writer;
  ASSERT_TRUE(writer.create(spec, error)) << error;
  auto p = params(dir, std::string(c.name) + "_E", c.capacity, cols, c.key_length);
  WorkArea area(tmq_cdt_get_work_size(c.capacity, W, c.key_length));
  ASSERT_EQ(tmq_cdt_create_named(&p, area.data(), area.size), 0);
  TmqCdtTable* t = area.table();
  std::mt19937 rng(seed);
  std::map<std::vector<uint8_t>, std::vector<uint8_t>> inserted;
  for (int n = 0; n < c.rows; ++n) {
    std::vector<uint8_t> row(static_cast<size_t>(W), 0);
    uint32_t k = rng() % c.key_space;
    for (int b = 0; b < c.key_length; ++b) row[b] = static_cast<uint8_t>(k >> (8 * ((c.key_length - 1 - b) % 4)));
    std::vector<uint8_t> key(row.begin(), row.begin() + c.key_length);
    if (inserted.count(key)) continue;
    for (int32_t i = c.key_length; i < W; ++i) row[i] = static_cast<uint8_t>(rng());
    std::map<int, std::vector<uint8_t>> blobs;
    if (c.with_blobs && blob_col >= 0 && rng() % 3 != 0) {
      std::vector<uint8_t> blob(1 + rng() % 200);
      for (auto& b : blob) b = static_cast<uint8_t>(rng());
      blobs[blob_col] = blob;
    }
    ASSERT_TRUE(writer.insert(row, blobs, error)) << error;
    // The engine: insert, then the other columns in column order.
    ASSERT_NE(tmq_cdt_find_or_insert(t, key.data()), nullptr);
    for (size_t i = 1; i < c.columns.size(); ++i) {
      uint8_t type = c.columns[i].first;
      int32_t width = tmq_cdt_column_width(type, c.columns[i].second);
      if (type == 5 || type == 6) {
        // No blob: the engine's new row keeps {0, 0}, which reads as no value.
        auto it = blobs.find(static_cast<int>(i));
        if (it != blobs.end()) {
          ASSERT_GT(tmq_cdt_set_column(t, static_cast<int>(i), it->second.data(), static_cast<int32_t>(it->second.size())), 0);
        }
      } else {
        ASSERT_EQ(tmq_cdt_set_column(t, static_cast<int>(i), row.data() + offsets[i], width), width);
      }
    }
    inserted[key] = row;
  }
  ASSERT_EQ(tmq_cdt_close(t), 0);
  ASSERT_TRUE(writer.save(dir + c.name, error)) << error;
  auto engine_cdx = read_file(dir + c.name + "_E.CDX"), writer_cdx = read_file(dir + c.name + ".CDX");
  auto engine_cdt = read_file(dir + c.name + "_E.CDT"), writer_cdt = read_file(dir + c.name + ".CDT");
  // The names differ by the "_E" suffix; compare the header without the name.
  ASSERT_EQ(engine_cdx.size(), writer_cdx.size());
  for (int i = 32; i < 64; ++i) engine_cdx[i] = writer_cdx[i];
  // Bytes past the rows of a row page are left-overs that no reader looks at. The
  // engine splits a page inside the insertion, before the caller writes the other
  // columns, so its left-over copies hold the new row as inserted (zero but for
  // its key); they are masked out of the comparison.
  {
    int32_t K = static_cast<int32_t>(le32(engine_cdx, 80)), g = static_cast<int32_t>(le32(engine_cdx, 100));
    int32_t h = static_cast<int32_t>(le32(engine_cdx, 104)), groups = static_cast<int32_t>(le32(engine_cdx, 108));
    for (int32_t grp = 0; grp < groups; ++grp)
      for (int32_t pg = 1; pg < K; ++pg) {
        size_t page = 4096 + static_cast<size_t>(h) + static_cast<size_t>(grp) * K * g + static_cast<size_t>(pg) * g;
        for (auto* f : {&engine_cdx, &writer_cdx}) {
          int rows = static_cast<int16_t>((*f)[page + g - 4] | ((*f)[page + g - 3] << 8));
          for (size_t b = page + static_cast<size_t>(rows) * W; b < page + g - 12; ++b) (*f)[b] = 0;
        }
      }
  }
  size_t first_diff = 0;
  while (first_diff < engine_cdx.size() && engine_cdx[first_diff] == writer_cdx[first_diff]) ++first_diff;
  EXPECT_EQ(first_diff, engine_cdx.size()) << "CDX files differ first at byte " << first_diff;
  EXPECT_EQ(engine_cdt, writer_cdt);
  if (std::string(c.name) == "SPLITS") {
    EXPECT_GT(le32(writer_cdx, 108), 30u);  // many groups
    EXPECT_GE(le32(writer_cdx, 116), 3u);   // the root has split
  }
  // The engine reads the writer's table.
  ASSERT_EQ(tmq_cdt_open_ro((dir + c.name).c_str(), area.data(), area.size), 0);
  t = area.table();
  EXPECT_EQ(tmq_cdt_get_row_count(t), static_cast<int32_t>(inserted.size()));
  ASSERT_EQ(tmq_cdt_rewind(t), 0);
  auto it = inserted.begin();
  for (uint8_t* r = tmq_cdt_next_row(t); r != nullptr; r = tmq_cdt_next_row(t), ++it) {
    ASSERT_NE(it, inserted.end());
    ASSERT_EQ(std::memcmp(r, it->first.data(), it->first.size()), 0);
  }
  EXPECT_EQ(it, inserted.end());
  tmq_cdt_close(t);
}

TEST(TableInterop, SameBytesAsTheCompilersWriter) {
  const Case cases[] = {
      {"SMALL", 1000, 8, {{9, 8}, {0, 4}, {6, 8}}, 40, 1000, true},
      {"SPLITS", 1000, 8, {{9, 8}, {0, 4}, {6, 8}}, 30000, 1u << 30, true},
      {"KV", 1110000, 20, {{9, 20}, {9, 8}}, 3000, 1u << 30, false},
      {"RANGE", 5000, 4, {{0, 4}, {0, 4}, {1, 32}, {1, 32}, {0, 4}, {0, 4}, {0, 4}, {6, 8}, {5, 8}}, 2000, 1u << 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_case(c, 17);
  }
}

}  // namespace
#else
TEST(TableInterop, SameBytesAsTheCompilersWriter) { GTEST_SKIP() << "the map compiler's table writer is not built"; }
#endif
