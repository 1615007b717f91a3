// The HMI data blocks: directory, sizes, service tables and the thematic buffer.
#include <algorithm>
#include <cstring>

#include "core/port_api.h"
#include "core/shell/config_fields.h"
#include "core/shell/hmi_config.h"
#include "core/startup/resource_sets.h"
#include "hml/hml_scale.h"
#include "hml/picture.h"
#include "hwr/hwr.h"
#include "hmi/thematic/thematic_file.h"
#include "platform/file.h"
#include "shell_fixture.h"
#include "util/byte_io.h"

namespace shelltest {
namespace {

using BlocksTest = ShellTest;

TEST_F(BlocksTest, DirectoryMapsEveryBlockNumber) {
  Boot();
  int pluginState = 0;
  ctx_->pluginState = &pluginState;
  EXPECT_EQ(tmq_hmi_GetDataBlock(ctx_, TMQ_HMI_BLOCK_CONFIG), tmq_hmi_Config());
  EXPECT_EQ(tmq_hmi_GetDataBlock(ctx_, TMQ_HMI_BLOCK_EMPTY), nullptr);
  EXPECT_EQ(tmq_hmi_GetDataBlock(ctx_, TMQ_HMI_BLOCK_PLUGIN_STATE), &pluginState);
  EXPECT_EQ(tmq_hmi_GetDataBlock(ctx_, 0), nullptr);
  EXPECT_EQ(tmq_hmi_GetDataBlock(ctx_, 13), nullptr);
  // Blocks 8, 9 and 10 are the tenth, eighth and ninth table entries.
  void** table = ctx_->hmiBlocks->table;
  EXPECT_EQ(tmq_hmi_GetDataBlock(ctx_, TMQ_HMI_BLOCK_STRINGS), table[9]);
  EXPECT_EQ(tmq_hmi_GetDataBlock(ctx_, TMQ_HMI_BLOCK_HOOKS), table[7]);
  EXPECT_EQ(tmq_hmi_GetDataBlock(ctx_, TMQ_HMI_BLOCK_OUTSIDE), table[8]);
  EXPECT_EQ(ctx_->hmiBlocks->accessor, &tmq_hmi_GetDataBlock);
  ctx_->pluginState = nullptr;
  // Every entry the shell uses exists; the 588-byte record only on request.
  void** state = tmq_hmi_State();
  for (int e : {0, 1, 2, 7, 8, 9, 10, 11, 476}) EXPECT_NE(state[e], nullptr) << e;
  EXPECT_EQ(state[TMQ_HMI_ENTRY_EXTRA], nullptr);
  auto* services = static_cast<TmqHmiServiceApi*>(tmq_hmi_GetDataBlock(ctx_, TMQ_HMI_BLOCK_SERVICES));
  EXPECT_EQ(services->slot[29], reinterpret_cast<TmqFn>(&tmq_hmi_GetStartupPicture));
  EXPECT_EQ(services->slot[40], reinterpret_cast<TmqFn>(&tmq_hmi_LoadString));
  EXPECT_EQ(services->slot[63], nullptr);
  // The services that need no pages: picture shading, resource libraries and
  // layer files, the process-wide word; the outside table's set switch.
  EXPECT_EQ(services->slot[28], reinterpret_cast<TmqFn>(&tmq_hml_FilterImage));
  EXPECT_EQ(services->slot[50], reinterpret_cast<TmqFn>(&tmq_hmi_LoadResourceDll));
  EXPECT_EQ(services->slot[51], reinterpret_cast<TmqFn>(&tmq_hmi_LoadLayerFile));
  auto keep = reinterpret_cast<intptr_t* (*)(intptr_t)>(services->slot[66]);
  intptr_t* word = keep(41);
  EXPECT_EQ(*word, 41);
  EXPECT_EQ(keep(-7), word);
  EXPECT_EQ(*word, -7);
  auto* outside = static_cast<TmqHmiOutsideApi*>(tmq_hmi_GetDataBlock(ctx_, TMQ_HMI_BLOCK_OUTSIDE));
  // Callers outside the engine hand the set switch the request alone; it
  // works on the HMI's own set ids and marks block 4.
  using SwitchFn = int (*)(TmqResourceSetRequest*);
  auto switchSet = reinterpret_cast<SwitchFn>(outside->slot[4]);
  ASSERT_NE(switchSet, nullptr);
  for (int16_t id : tmq_hmi_Resources()->sets.libraryIds) EXPECT_EQ(id, -1);
  auto* marker = static_cast<uint32_t*>(tmq_hmi_GetDataBlock(ctx_, TMQ_HMI_BLOCK_PAGES_A));
  TmqResourceSetRequest beyond{};
  beyond.index = TMQ_RESOURCE_SETS;
  EXPECT_EQ(switchSet(&beyond), 1) << "a set number beyond the sets is refused";
  EXPECT_EQ(*marker, 1u);
  TmqResourceSetRequest first{};
  EXPECT_EQ(switchSet(&first), 0);
  EXPECT_EQ(switchSet(nullptr), 1);
  EXPECT_EQ(tmq_hmi_FreeDataBlocks(ctx_), 0);
  EXPECT_EQ(ctx_->hmiBlocks, nullptr);
  EXPECT_EQ(tmq_hmi_FreeDataBlocks(ctx_), 0);  // nothing to free
}

TEST_F(BlocksTest, SizeFollowsTheConfiguration) {
  std::vector<uint8_t> c(hmi_cfg::kRecordSize, 0);
  wr_u16(c.data() + hmi_cfg::kScreenWidth, 800);
  wr_u16(c.data() + hmi_cfg::kScreenHeight, 480);
  const size_t base = tmq_hmi_DataBlocksSize(c.data(), 0);
  // Picture area: the picture service's record and an 800 x 480 / 2 picture
  // buffer, no cache with no extra KB.
  EXPECT_EQ(base, 98832u - 588u + tmq_pic_BufferSize(800, 480, 0));
  EXPECT_GE(tmq_pic_BufferSize(800, 480, 0), 192000u + 67396u);
  c[hmi_cfg::kExtraHmiBlock] = 1;
  EXPECT_EQ(tmq_hmi_DataBlocksSize(c.data(), 0), base + 588);
  wr_u16(c.data() + hmi_cfg::kExtraConfigArea, 1);
  EXPECT_EQ(tmq_hmi_DataBlocksSize(c.data(), 0), base + 588 + 1648);
  EXPECT_EQ(tmq_hmi_DataBlocksSize(c.data(), 100), base + 588 + 1648 + 100);
  EXPECT_EQ(tmq_hmi_DataBlocksSize(c.data(), 0xFFFFF), base + 588 + 1648 + 0xFFFFF);
  EXPECT_EQ(tmq_hmi_DataBlocksSize(c.data(), 0x100000), base + 588 + 1648);  // out of range: left out
  wr_i16(c.data() + hmi_cfg::kPictureExtraKb, 10);
  const uint32_t cache = tmq_pic_BufferSize(800, 480, 10240) - tmq_pic_BufferSize(800, 480, 0);
  EXPECT_GE(cache, 10240u + 6400u);  // the cache and its index
  EXPECT_EQ(tmq_hmi_DataBlocksSize(c.data(), 0), base + 588 + 1648 + cache);
}

// The recogniser's context is reserved inside the one allocation, between the
// records and the picture service area, zeroed, and handed on through the
// HMI state.
TEST_F(BlocksTest, TheRecogniserContextLiesInsideTheBlocks) {
  const uint32_t size = tmq_hwr_GetContextSize();
  ASSERT_GE(size, 1u);
  ASSERT_LE(size, 0xFFFFFu);
  EXPECT_EQ(tmq_hmi_ReservedHwrContextSize(), size);
  EXPECT_EQ(tmq_hmi_HwrContextArea(), nullptr) << "no blocks yet";
  Boot();
  const auto* start = reinterpret_cast<const uint8_t*>(ctx_->hmiBlocks);
  const size_t total = tmq_hmi_DataBlocksSize(tmq_hmi_Config(), size);
  const auto* area = static_cast<const uint8_t*>(tmq_hmi_HwrContextArea());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area, tmq_hmi_State()[TMQ_HMI_ENTRY_HWR_CONTEXT]);
  EXPECT_GT(area, start);
  const uint8_t* picture = tmq_hmi_Resources()->pictureArea;
  ASSERT_NE(picture, nullptr) << "the picture area still fits behind the context";
  EXPECT_LE(area + size, picture);
  EXPECT_LE(picture + tmq_hmi_Resources()->pictureAreaSize, start + total);
  EXPECT_TRUE(std::all_of(area, area + size, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(tmq_hmi_FreeDataBlocks(ctx_), 0);
  EXPECT_EQ(tmq_hmi_HwrContextArea(), nullptr);
}

TEST_F(BlocksTest, CreationParametersFromTheConfiguration) {
  Boot(
      "multi_route 1\ngl_level 2\nextra_hmi_block 1\nmap_edition 2\naddress_book_capacity 321\n"
      "engine_memory 2000\n");
  EXPECT_EQ(params_.addressBookCapacity, 321);
  EXPECT_EQ(params_.dataHeapSize, 2000u * 1024u);
  EXPECT_EQ(params_.screenWidth, 800);
  EXPECT_NE(params_.createFlags & (1u << 19), 0u);
  EXPECT_EQ(params_.createFlags & (1u << 24), 0u);
  EXPECT_NE(params_.createFlags & (1u << 25), 0u);
  EXPECT_EQ(params_.createFlags & 3u, 1u);
  EXPECT_NE(params_.createFlags & TMQ_CF_EVENTS_MODULE, 0u) << "the traffic module is created";
  EXPECT_EQ(params_.displayFlags & 0xFFu, uint32_t('b'));
  EXPECT_NE(tmq_hmi_State()[TMQ_HMI_ENTRY_EXTRA], nullptr);
  EXPECT_EQ(params_.unitIdText, tmq_hmi_Version()->unitId);
}

// The thematic buffer is optional: a failed allocation leaves it absent and
// the blocks usable. Its size comes from the thematic file's header (here
// capacities of one project, point and city, and no provinces).
TEST_F(BlocksTest, ThematicBufferAllocationFailureIsHandled) {
  ASSERT_EQ(LoadConfigText(BaseConfig("thematic_data 1\n")), 0);
  const std::string root(reinterpret_cast<const char*>(tmq_hmi_Config() + hmi_cfg::kProgramRoot));
  std::vector<uint8_t> header(thematic_file::kHeaderSize, 0);
  wr_i32(header.data() + thematic_file::kHdrMagic, thematic_file::kMagic);
  for (size_t at : {thematic_file::kHdrProjectCapacity, thematic_file::kHdrPointCapacity, thematic_file::kHdrCityCapacity})
    wr_i32(header.data() + at, 1);
  FILE* f = plat::file_open((root + "\\" + kThematicFileName).c_str(), "wb");
  ASSERT_NE(f, nullptr) << root;
  std::fwrite(header.data(), 1, header.size(), f);
  std::fclose(f);
  tmq_hc_InitCreateParams(&params_);
  g_failIn = 2;  // the blocks succeed, the thematic buffer fails
  ASSERT_EQ(tmq_hmi_CreateDataBlocks(ctx_, &params_), 0);
  EXPECT_EQ(tmq_hmi_Runtime()->thematicBuffer, nullptr);
  EXPECT_EQ(tmq_hmi_Runtime()->thematicSize, 0u);
  ASSERT_EQ(tmq_hmi_FreeDataBlocks(ctx_), 0);
  g_failIn = 0;
  ASSERT_EQ(tmq_hmi_CreateDataBlocks(ctx_, &params_), 0);
  ASSERT_NE(tmq_hmi_Runtime()->thematicBuffer, nullptr);
  EXPECT_EQ(tmq_hmi_Runtime()->thematicSize, 204u + 120u + 136u + 2124u);
  EXPECT_EQ(tmq_hmi_Runtime()->thematicBuffer[tmq_hmi_Runtime()->thematicSize - 1], 0);
  // The blocks themselves failing fails the stage.
  ASSERT_EQ(tmq_hmi_FreeDataBlocks(ctx_), 0);
  g_failIn = 1;
  EXPECT_EQ(tmq_hmi_CreateDataBlocks(ctx_, &params_), -1);
  EXPECT_EQ(ctx_->hmiBlocks, nullptr);
}

}  // namespace
}  // namespace shelltest
