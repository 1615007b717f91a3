// The pronunciation text of a key from "NAVIPRON".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dal/aux_db/aux_tables.h"
#include "util/byte_io.h"
#include "dal/data_path/work_area.h"
#include "dal/aux_db/pron_text.h"
#include "dal/table_store/table_store.h"
#include "engine_test_util.h"
#include "table_test_util.h"

namespace {

// The ASSERT macros need a function that returns void, so a failure in here ends the helper and
// the calling test runs on. Each row's key is two 32-bit numbers in 8 bytes, the second at byte 4.
void write_pron_table(const std::string& dir, const std::vector<std::pair<std::pair<int32_t, int32_t>, std::string>>& rows) {
  std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(0, 4, "Flags"),
                                    dal_test::column(6, 8, "Pron")};
  auto p = dal_test::params(dir + "/", "NAVIPRON", 1000, cols, 8);
  dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, 24, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
  for (const auto& [k, text] : rows) {
    uint8_t key[8];
    wr_i32(key, k.first), wr_i32(key + 4, k.second);
    // tmq_cdt_set_column is given no key, so it is this call, made first, that settles which row
    // gets the text.
    ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), key), nullptr);
    ASSERT_GT(tmq_cdt_set_column(wa.table(), 2, text.data(), static_cast<int32_t>(text.size())), 0);
  }
  ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
}

}  // namespace

// The lookup is given the first key number only: 5, 6 and 9 are stored with 3 as the second one,
// while 7 is stored with 4 and is not found.
TEST(EnginePronText, TextIsClearedCutAndTerminated) {
  std::string dir = engine_test::fresh_dir("pron");
  std::string limit(kTmqDalPronTextLimit, 'a'), over(kTmqDalPronTextLimit + 1, 'b');
  write_pron_table(dir, {{{5, 3}, "ni3hao3"}, {{6, 3}, over}, {{7, 4}, "only4"}, {{9, 3}, limit}});
  engine_test::Engine e(dir, 4 << 20);
  struct Case {
    int32_t key;
    int32_t size;
    int rc;
    std::string text;
  } cases[] = {
      {5, 32, 0, "ni3hao3"},
      {5, 8, 0, "ni3hao3"},  // exactly fits with its terminator
      {5, 4, 0, "ni3"},      // cut to size - 1
      {5, 1, 0, ""},
      {9, 300, 0, limit},    // the longest text taken
      {6, 300, 1, "?"},      // longer than the limit: not found, buffer untouched
      {7, 32, 1, "?"},       // row only in the other table
      {8, 32, 1, "?"},
      {5, 0, 210, "?"},
  };
  for (const Case& c : cases) {
    // There is one byte beyond the size passed, and at least two in all, so a size of 0 still has
    // a '?' to look at. For size 8 the text takes bytes 0 to 6 and the terminator byte 7; without
    // it the '?' left there would spoil the comparison.
    std::vector<char> buf(static_cast<size_t>(std::max(c.size, 1)) + 1, '?');
    buf.back() = 0;
    EXPECT_EQ(tmq_dal_get_pron_text(c.key, buf.data(), c.size), c.rc) << c.key << "/" << c.size;
    if (c.rc == 0) {
      EXPECT_EQ(std::string(buf.data()), c.text) << c.key << "/" << c.size;
      // The whole buffer was cleared behind the text.
      for (int32_t i = static_cast<int32_t>(c.text.size()); i < c.size; ++i) EXPECT_EQ(buf[static_cast<size_t>(i)], 0);
    } else {
      EXPECT_EQ(buf[0], '?');
    }
  }
  EXPECT_EQ(tmq_dal_get_pron_text(5, nullptr, 8), 210);
  tmq_dal_close_aux_tables();
}

TEST(EnginePronText, NoTableGives205) {
  engine_test::Engine e(engine_test::fresh_dir("nopron"), 1 << 20);
  char buf[8] = "?";
  EXPECT_EQ(tmq_dal_get_pron_text(5, buf, sizeof buf), 205);
  EXPECT_EQ(buf[0], '?');
}
