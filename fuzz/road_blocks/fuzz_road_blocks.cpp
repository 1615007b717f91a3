// Road-network blocks that the map compiler does not write: expansion tables
// (kind 7), link mappings (kind 24) and junction-view items (kind 9). Input: one selector byte (see
// road_blocks.h), then the block. The block is served through the engine's
// outside cell provider, and every link of it is expanded, mapped to the
// levels below and listed.
#include <cstring>
#include <vector>

#include "dal/road_network/junction_items.h"
#include "dal/road_network/link_expansion.h"
#include "dal/road_network/link_mapping.h"
#include "dal/status.h"
#include "dal_engine.h"
#include "fuzz_util.h"
#include "road_blocks.h"

namespace {

std::vector<uint8_t> g_block;
uint8_t g_kind = 0;

void provide(int32_t cell, int32_t layer, const uint8_t** block, int32_t* size) {
  using namespace road_blocks;
  const bool expansion = g_kind == kExpansion && layer == 4 &&
                         (cell == road_blocks::cell(3) || cell == road_blocks::cell(4) || cell == road_blocks::cell(5));
  const bool mapping = g_kind == kMapping && layer == 30 && cell == road_blocks::cell(4);
  const bool junction = g_kind == kJunction && layer == 7 && cell == road_blocks::cell(2);
  const bool served = expansion || mapping || junction;
  *block = served ? g_block.data() : nullptr;
  *size = served ? static_cast<int32_t>(g_block.size()) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  g_kind = data[0];
  g_block.assign(data + 1, data + size);
  static fuzz::DalEngine engine(fuzz::FreshDir("road_blocks"));
  if (engine.work == nullptr) return 0;
  engine.work->state.cell_provider = provide;
  TmqLinkRef refs[64];
  int32_t n = 0;
  if (g_kind == road_blocks::kExpansion) {
    for (int level = 3; level <= 5; ++level) {
      const int32_t c = road_blocks::cell(level);
      for (int32_t link = 0; link <= 40; ++link) {
        tmq_dal_get_expansion_refs(c, link, refs, 64, &n);
        tmq_dal_expand_link(c, link, refs, 64, &n);
        tmq_dal_get_base_links(c, link, refs, 64, &n);
        tmq_dal_map_link_to_level(road_blocks::cell(2), c, link, refs, 64);
        TmqCellRoadId pairs[16];
        tmq_dal_get_link_road_ids(c, link, pairs, 16);
      }
    }
  } else if (g_kind == road_blocks::kMapping) {
    const int32_t c = road_blocks::cell(4);
    const int32_t links = tmq_dal_mapped_link_count(c);
    for (int32_t link = 0; link <= links && link <= 200; ++link) {
      n = 64;
      tmq_dal_parse_item_list(c, link, &n, refs);
    }
  } else if (g_kind == road_blocks::kJunction) {
    for (int32_t item = 0; item <= 200; ++item) {
      int32_t codes[20];
      n = 20;
      if (tmq_dal_get_junction_picture_ids(road_blocks::cell(2), item, &n, codes) == kTmqDalBadArgument && item > 0)
        break;
    }
  }
  engine.work->state.cell_provider = nullptr;
  return 0;
}
