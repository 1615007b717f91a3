// Symbol blocks of map layer 47 as the symbol layer reads them: the input is the
// cell's block (group table, 28-byte symbol records), served for one cell through
// the drawing's layer-cell seam and queried over a 256 x 256 pixel view, every
// symbol inside it offered to a host drawer that checks the request.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "tile/render/window_view.h"
#include "tile/tile.h"

namespace {

constexpr int32_t kCellX = 114 * 3600000, kCellY = 22 * 3600000;

struct Rig {
  std::unique_ptr<TmqTileRenderer> renderer = std::make_unique<TmqTileRenderer>();
  TmqMapDrawSettings settings;
  TmqTileView view;
  std::vector<uint8_t> block;

  Rig() {
    TmqTileRenderer* r = renderer.get();
    r->mapDraw = &settings;
    TmqMapWindow& w = r->windows[0];
    w.flags = kWindowInUse | 2u << kWindowPixelTypeShift | 1u << kWindowCreateFlagsShift;
    w.width = w.height = 256;
    w.view = &view;
    // A pixel canvas: a map point's pixel is its offset from the cell's corner.
    view.flags = kViewPrepared | kViewPixelCanvas;
    view.dragOffsetX = kCellX;
    view.dragOffsetY = kCellY;
    view.drawMapRect = {kCellX, kCellY, kCellX + 65535, kCellY + 65535};
    view.screenRect = {0, 0, 255, 255};
    settings.host = this;
    settings.openLayerCell = [](void* host, int32_t, int layer, TmqDalCell* cell) {
      auto* rig = static_cast<Rig*>(host);
      *cell = TmqDalCell{};
      if (layer != kSymbolLayer) return 205;
      const uint8_t* data[4] = {rig->block.data(), nullptr, nullptr, nullptr};
      const int32_t size[4] = {static_cast<int32_t>(rig->block.size()), 0, 0, 0};
      tmq_dal_fill_cell_from_blocks(cell, kSymbolLayer, data, size);
      cell->x0 = kCellX, cell->y0 = kCellY, cell->x1 = kCellX + 65535, cell->y1 = kCellY + 65535;
      cell->x_step = cell->y_step = 1;
      cell->shift = 0;
      return 0;
    };
    settings.closeLayerCell = [](void*, TmqDalCell* cell) { *cell = TmqDalCell{}; };
    r->hooks.drawMapSymbol = [](void*, const TmqMapSymbolRequest* request) {
      // Only symbols inside the view are offered.
      if (request->x < 0 || request->x > 255 || request->y < 0 || request->y > 255) std::abort();
      return 0;
    };
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static Rig rig;
  rig.block.assign(data, data + size);  // its own exact allocation
  const int32_t cells[2] = {1, 2};
  tmq_tile_QuerySymbolLayer(rig.renderer.get(), &rig.view, cells, 2, 1);
  return 0;
}
