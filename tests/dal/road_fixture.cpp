/*
 * Serves test blocks from one global map through a callback set on the current work area, which
 * must exist before either install call.
 */
#include "road_fixture.h"

#include <algorithm>
#include <cstring>

#include "dal/data_path/work_area_setup.h"

namespace road_fixture {
namespace {

std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> g_blocks;

// Lends the stored vector's own bytes without copying, so a returned pointer must not be used
// after the next install or removal.
void provide(int32_t cell, int32_t layer, const uint8_t** block, int32_t* size) {
  auto it = g_blocks.find({cell, layer});
  if (it == g_blocks.end()) {
    *block = nullptr;
    *size = 0;
    return;
  }
  *block = it->second.data();
  *size = static_cast<int32_t>(it->second.size());
}

}  // namespace

void install(const std::vector<Cell>& cells) {
  g_blocks.clear();
  // Of two cells sharing an id, the later one's blocks win layer by layer.
  for (const Cell& c : cells)
    for (auto& [layer, bytes] : build_blocks(c)) g_blocks[{c.id, layer}] = bytes;
  tmq_dal_current()->state.cell_provider = provide;
}

void install_blocks(const Blocks& blocks) {
  g_blocks = blocks;
  tmq_dal_current()->state.cell_provider = provide;
}

std::vector<uint8_t>* installed(int32_t cell, int32_t layer) {
  auto it = g_blocks.find({cell, layer});
  return it == g_blocks.end() ? nullptr : &it->second;
}

void remove() {
  // Detached before the map is cleared, so the provider never outlives its blocks.
  if (TmqDalWork* w = tmq_dal_current()) w->state.cell_provider = nullptr;
  g_blocks.clear();
}

}  // namespace road_fixture
