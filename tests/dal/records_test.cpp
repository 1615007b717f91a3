#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/records.h"
#include "dal/data_path/data_service.h"

namespace {

TEST(Records, KindsAndFeatureKeys) {
  EXPECT_EQ(tmq_dal_kind_to_layer(18), -1);
  EXPECT_EQ(tmq_dal_kind_to_layer(29), 3);
  EXPECT_EQ(tmq_dal_kind_to_layer(6), 5);
  EXPECT_EQ(tmq_dal_kind_to_layer(30), 41);
  EXPECT_EQ(tmq_dal_kind_to_layer(31), -1);
  TmqFeatureKey k8{77, 8, 1, 2, 3}, k3{77, 3, 1, 2, 3};
  uint32_t code;
  int32_t id;
  EXPECT_EQ(tmq_dal_split_feature_key(&k8, &id, &code), 77);
  EXPECT_EQ(code, 0x08020103u);
  tmq_dal_split_feature_key(&k3, nullptr, &code);
  EXPECT_EQ(code, 0x03010203u);
  TmqFeatureKey back{};
  EXPECT_EQ(tmq_dal_unpack_feature_key(77, 0x08020103u, &back), 8);
  EXPECT_EQ(back.p5, 1);
  EXPECT_EQ(back.p6, 2);
  EXPECT_EQ(back.p7, 3);
}

// The digit string of a quad key is the string the key was made from, for
// every length the makers take (1 to 20 digits, a tail after the sixteenth),
// digits '1' (value 0) leading, trailing or after the sixteenth included.
TEST(Records, QuadKeyStringInvertsTheKeyMakers) {
  const char* cases[] = {"1",
                         "4",
                         "1123",
                         "4321",
                         "2111111111111111",
                         "1111111111111112",
                         "4321111111111112",  // 16 digits, leading digit above 1
                         "1431333432413321",
                         "44444444444444441",
                         "12341234123412344321",
                         "12341234123412341112",  // a tail that starts with '1'
                         "44444444444444444444"};
  for (const char* digits : cases)
    for (auto make : {tmq_dal_make_quad_key, tmq_dal_make_quad_key16}) {
      TmqFeatureKey k{};
      ASSERT_EQ(make(digits, &k), 0) << digits;
      char buf[32];
      tmq_dal_quad_key_string(&k, buf, sizeof buf);
      EXPECT_STREQ(buf, digits);
      char cut[5];
      tmq_dal_quad_key_string(&k, cut, sizeof cut);  // cut to the buffer, terminated
      EXPECT_EQ(std::string(cut), std::string(digits).substr(0, 4));
    }
  // Skipped characters and a 21st digit do not count; a key of another length
  // than it was made with is written at its stated length (at most 20).
  TmqFeatureKey k{};
  ASSERT_EQ(tmq_dal_make_quad_key16("1-2x3 4", &k), 0);
  char buf[32];
  tmq_dal_quad_key_string(&k, buf, sizeof buf);
  EXPECT_STREQ(buf, "1234");
  ASSERT_EQ(tmq_dal_make_quad_key("123412341234123443214", &k), 0);
  tmq_dal_quad_key_string(&k, buf, sizeof buf);
  EXPECT_STREQ(buf, "12341234123412344321");
  TmqFeatureKey zero{0, 6, 3, 0, 0};
  tmq_dal_quad_key_string(&zero, buf, sizeof buf);
  EXPECT_STREQ(buf, "111");
  TmqFeatureKey wide{-1, 16, 40, 0, 0xFF};
  tmq_dal_quad_key_string(&wide, buf, sizeof buf);
  EXPECT_STREQ(buf, "44444444444444444444");
}

TEST(Records, FlagWords) {
  EXPECT_EQ(tmq_dal_flags16_to_32(static_cast<int16_t>(0xFFFF)), -1);
  EXPECT_EQ(tmq_dal_flags16_to_32(1), 7);
  EXPECT_EQ(tmq_dal_flags16_to_32(static_cast<int16_t>(0x8000)), static_cast<int32_t>(0xFE000000u));
  for (int v = 0; v < 0xFFFF; v += 37)
    EXPECT_EQ(tmq_dal_flags32_to_16(tmq_dal_flags16_to_32(static_cast<int16_t>(v))), v) << v;
  EXPECT_EQ(tmq_dal_flags32_to_16(0x100), 1 << 5);
}

TEST(Records, SortedInsertsAndCoverage) {
  std::vector<uint8_t> recs(4 * kTmqSortedRecordSize, 0xAA);
  int count = 0;
  for (int32_t key : {30, 10, 20}) {
    uint8_t* r = tmq_dal_insert_sorted_record(key, recs.data(), count, 4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 0);
    ++count;
  }
  EXPECT_EQ(rd_i32(&recs[8]), 10);
  EXPECT_EQ(rd_i32(&recs[kTmqSortedRecordSize + 8]), 20);
  EXPECT_EQ(rd_i32(&recs[2 * kTmqSortedRecordSize + 8]), 30);
  ASSERT_NE(tmq_dal_insert_sorted_record(15, recs.data(), count++, 4), nullptr);
  EXPECT_EQ(tmq_dal_insert_sorted_record(40, recs.data(), count, 4), nullptr);  // place beyond the capacity
  ASSERT_NE(tmq_dal_insert_sorted_record(5, recs.data(), count, 4), nullptr);   // full: the last is dropped
  EXPECT_EQ(rd_i32(&recs[3 * kTmqSortedRecordSize + 8]), 20);
  int32_t arr[3];
  int n = 0;
  EXPECT_EQ(tmq_dal_find_sorted_ptr(5, arr, 3, &n), 1);
  EXPECT_EQ(tmq_dal_find_sorted_ptr(2, arr, 3, &n), 1);
  EXPECT_EQ(tmq_dal_find_sorted_ptr(5, arr, 3, &n), 2);
  EXPECT_EQ(tmq_dal_find_sorted_ptr(9, arr, 3, &n), 1);
  EXPECT_EQ(tmq_dal_find_sorted_ptr(7, arr, 3, &n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(arr[0], 2);
  EXPECT_EQ(arr[2], 9);
  EXPECT_EQ(tmq_dal_district_code_matches(110000, 110105), 1);
  EXPECT_EQ(tmq_dal_district_code_matches(110100, 110105), 1);
  EXPECT_EQ(tmq_dal_district_code_matches(110105, 110106), 0);
  EXPECT_EQ(tmq_dal_district_code_matches(851000, 851234), 1);
  EXPECT_EQ(tmq_dal_district_code_matches(851000, 852234), 0);
  TmqDalRegion regions[] = {{0, 110000}, {1, 120100}};
  EXPECT_EQ(tmq_dal_region_covers_district(regions, 2, 110105), 0);
  EXPECT_EQ(tmq_dal_region_covers_district(regions, 2, 120199), 1);
}

TEST(Records, SizesAndDecoding) {
  EXPECT_EQ(tmq_dal_unit_buffer_size(1000), 655360);
  EXPECT_EQ(tmq_dal_unit_buffer_size(100000), 800000);
  EXPECT_EQ(tmq_dal_unit_buffer_size(307201), 6 * 307201);
  EXPECT_EQ(tmq_dal_unit_buffer_size(600000), 2400000);
  EXPECT_EQ(tmq_dal_get_table_work_size_a(), 49152);
  EXPECT_GT(tmq_dal_get_table_work_size_b(), 0);
  TmqDalLevelStep table[8] = {};
  table[3] = {14062, 9375, 9};
  int32_t x, y;
  tmq_dal_decode_point_steps(0xFFFF, 512, table, 3, 100, 200, 999, 888, &x, &y);
  EXPECT_EQ(x, 999);
  EXPECT_EQ(y, 200 + 9375);
  uint8_t items[12 + 16] = {};
  wr_u32(items + 12 + 8, 0x12345678u);
  wr_i32(items + 12 + 12, -4);
  int32_t lo, hi, next;
  tmq_dal_get_item_pair(items, 1, &lo, &hi, &next);
  EXPECT_EQ(lo, 0x78);
  EXPECT_EQ(hi, 0x123456);
  EXPECT_EQ(next, -4);
  int32_t marker = 5;
  EXPECT_EQ(tmq_dal_is_record_marker_reset(&marker), 0);
  tmq_dal_reset_record_marker(&marker);
  EXPECT_EQ(tmq_dal_is_record_marker_reset(&marker), 1);
  EXPECT_EQ(tmq_dal_is_record_marker_reset(nullptr), 1);
  TmqDalState state;
  EXPECT_EQ(tmq_dal_has_cell_index(&state), 0);
  state.index_detail1.file = reinterpret_cast<TmqFile*>(&state);  // kept once computed
  EXPECT_EQ(tmq_dal_has_cell_index(&state), 0);
  state.has_cell_index = -1;
  EXPECT_EQ(tmq_dal_has_cell_index(&state), 1);
}

}  // namespace
