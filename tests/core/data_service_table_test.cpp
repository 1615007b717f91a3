// The auxiliary data-file service table (id 29) and the map-code sum source:
// both come from the map data engine once the core is initialised.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/core_fixture.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/public_entries.h"
#include "util/coordcode.h"

using coretest::CoreTest;

namespace {

TEST_F(CoreTest, DataServiceTableHoldsTheEngineOperationsInOrder) {
  InitCore();
  auto* t = static_cast<TmqDataSvcApi*>(tmq_hc_GetModule(ctx_, TMQ_ID_DATA_SVC));
  ASSERT_NE(t, nullptr);
  const TmqProc expected[19] = {
      tmq_AsProc(tmq_dal_has_package_layers), tmq_AsProc(tmq_dal_store_package),
      tmq_AsProc(tmq_dal_block_present),      tmq_AsProc(tmq_dal_store_raw_block),
      tmq_AsProc(tmq_dal_key_block_present),  tmq_AsProc(tmq_dal_store_key_block),
      tmq_AsProc(tmq_dal_get_block_size),     tmq_AsProc(tmq_dal_read_block_data),
      tmq_AsProc(tmq_dal_get_key_block_size), tmq_AsProc(tmq_dal_read_key_block_data),
      tmq_AsProc(tmq_dal_make_quad_key),      tmq_AsProc(tmq_dal_tile_file_name),
      tmq_AsProc(tmq_dal_picture_file_name),  tmq_AsProc(tmq_dal_make_key7),
      tmq_AsProc(tmq_dal_make_key8),          tmq_AsProc(tmq_dal_make_key3),
      tmq_AsProc(tmq_dal_make_key2),          tmq_AsProc(tmq_dal_make_key1),
      tmq_AsProc(tmq_dal_make_quad_key16)};
  for (int i = 0; i < 19; ++i) EXPECT_EQ(t->slot[i], expected[i]) << "slot " << i;

  // Called through the table as a client would, with no data set open.
  auto quad = reinterpret_cast<int (*)(const char*, TmqFeatureKey*)>(t->slot[10]);
  TmqFeatureKey key{};
  EXPECT_EQ(quad("0123", &key), 0);
  EXPECT_EQ(key.kind, 6);
  EXPECT_EQ(quad("xyz", &key), 213);
  auto present = reinterpret_cast<int (*)(int32_t, uint32_t)>(t->slot[2]);
  EXPECT_EQ(present(1234, 2), 0);
  auto size = reinterpret_cast<int32_t (*)(int32_t, uint32_t, int32_t*)>(t->slot[6]);
  int32_t unpacked = -5;
  EXPECT_EQ(size(1234, 2, &unpacked), -1);  // no block table
  auto read = reinterpret_cast<int (*)(int32_t, uint32_t, uint8_t*, int32_t)>(t->slot[7]);
  uint8_t buf[16];
  EXPECT_EQ(read(1234, 2, buf, sizeof buf), 289);
}

TEST_F(CoreTest, MapCodesDecodeAgainstTheOpenDataSetsHeader) {
  InitCore();
  std::unique_ptr<uint64_t[]> mem(new uint64_t[static_cast<size_t>(tmq_dal_work_size() / 8 + 2)]());
  TmqDalSetup setup{mem.get(), tmq_dal_work_size() + 8, "", nullptr, 0};
  ASSERT_EQ(tmq_dal_init(&setup, nullptr), 0);
  TmqDalWork* w = tmq_dal_current();
  EXPECT_EQ(tmq_dal_map_code_sum(), 0u);  // no header read yet
  // A package header whose nine summed words are 1..9.
  const int offsets[9] = {128, 132, 140, 144, 148, 152, 160, 164, 172};
  for (int i = 0; i < 9; ++i) w->state.header[0][offsets[i]] = static_cast<uint8_t>(i + 1);
  w->state.header[0][129] = 1;  // a high byte counts too: 256 more
  w->state.headers_loaded[0] = 1;
  const uint32_t sum = 45 + 256;
  EXPECT_EQ(tmq_dal_map_code_sum(), sum);

  char code[23];
  const int32_t x = 407712345, y = 83154321;
  tmq_util_EncodeMapCode(kTmqMapCodeSeed, sum, 0x1234, x, y, code);
  int32_t dx = 0, dy = 0;
  EXPECT_EQ(tmq_hc_DecodeMapCode(kTmqMapCodeSeed, code, &dx, &dy), 0);
  EXPECT_EQ(dx, x);
  EXPECT_EQ(dy, y);
  // A code made for another data set does not decode to the same place.
  tmq_util_EncodeMapCode(kTmqMapCodeSeed, sum + 1, 0x1234, x, y, code);
  tmq_hc_DecodeMapCode(kTmqMapCodeSeed, code, &dx, &dy);
  EXPECT_FALSE(dx == x && dy == y);

  // With map sets, the first set that has a folder gives the header.
  w->state.multi_set = 1;
  w->state.set_folder[1] = "set2";
  w->state.headers_loaded[1] = 1;
  w->state.header[1][128] = 7;
  EXPECT_EQ(tmq_dal_map_code_sum(), 7u);
  w->state.set_folder[0] = "set1";
  EXPECT_EQ(tmq_dal_map_code_sum(), sum);
  tmq_dal_set_current(nullptr);
  EXPECT_EQ(tmq_dal_map_code_sum(), 0u);
}

}  // namespace
