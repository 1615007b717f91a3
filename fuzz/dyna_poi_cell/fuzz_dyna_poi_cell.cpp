// POI cells as the POI labels of a GL map window read them. Input: one cell
// block, served as the cell at the view's centre, read as a POI-layer cell and
// then as a label-layer cell (the POI-label mode of the label layer); every
// shown POI record becomes a label of the renderer's label lists, which are
// then drawn.
#include <cstdint>
#include <memory>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "tile/draw/draw_settings.h"
#include "tile/dyna/dyna.h"
#include "tile/ogl/scene/gl_view.h"
#include "tile/style/style_tables.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"

namespace {

// Both centres are degrees times 3600000 plus a remainder: kX is 410400000 + 684000 = 411084000,
// about 114.19 degrees, which fits an int32_t.
constexpr int32_t kX = 114 * 3600000 + 684000;
constexpr int32_t kY = 22 * 3600000 + 1380000;
constexpr int kWidth = 800, kHeight = 480;

struct Input {
  std::vector<uint8_t> block;
};

// Ignores which cell is asked for and serves the same block each time. The pointers lead into the
// Input behind `host`, so that vector must stay alive and unchanged while cells are in use.
int Open(void* host, int32_t, int, TmqDalCell* cell) {
  auto* in = static_cast<Input*>(host);
  const uint8_t* data[4] = {in->block.data(), nullptr, nullptr, nullptr};
  const int32_t size[4] = {static_cast<int32_t>(in->block.size()), 0, 0, 0};
  tmq_dal_fill_cell_from_blocks(cell, 1, data, size);
  // Set after the fill, so these bounds hold whatever the block contains. The cell spans 30000 +
  // 35535 = 65535 units, the full range of a 16-bit offset at step 1 and shift 0; offset 30000
  // falls on the view's centre.
  cell->x0 = kX - 30000;
  cell->y0 = kY - 30000;
  cell->x1 = kX + 35535;
  cell->y1 = kY + 35535;
  cell->x_step = cell->y_step = 1;
  cell->shift = 0;
  return 0;
}
// Only the descriptor is cleared; the bytes belong to Input and serve the next open.
void Close(void*, TmqDalCell* cell) { *cell = TmqDalCell{}; }
int32_t PlainClass(void*, int32_t) { return 2201; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Input in;
  in.block.assign(data, data + size);
  // The renderer is given plain addresses of the style tables, `levels`, `view`, `gl` and `in`, so
  // these all have to last until the drawing is done.
  auto r = std::make_unique<TmqTileRenderer>();
  auto t = std::make_unique<TmqStyleTables>();
  r->style = t.get();
  t->textStyles[1] = TmqTextStyle{10, 3, 0, 0};
  t->labelRuleCount = 1;
  t->labelRules[0] = TmqLabelRule{0, 0, 1, 1};
  TmqMapWindow& w = r->windows[0];
  float levels[5] = {};
  w.flags = kWindowInUse | (2u << kWindowPixelTypeShift);
  w.width = kWidth;
  w.height = kHeight;
  w.levelHeights = levels;
  w.clip = {0, 0, kWidth - 1, kHeight - 1};
  tmq_tile_SetDrawSize(r.get(), kWidth, kHeight, 0);
  TmqTileView view;
  TmqTileViewRect rect{0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2};
  tmq_tile_InitViewRecord(r.get(), kX, kY, &rect, 10000, 0, 0, 0, &view, nullptr);
  w.view = &view;
  // Repeats the tile view's centre, scale and size, so both views put kX, kY at pixel 400, 240.
  TmqGlViewParams q{};
  q.densityX = q.densityY = 96;
  q.width = kWidth;
  q.height = kHeight;
  q.scale = 10000;
  q.centreX = kX;
  q.centreY = kY;
  q.centreRow = -1;
  q.screenCentreX = kWidth / 2;
  q.screenCentreY = kHeight / 2;
  q.areaRight = kWidth;
  q.areaBottom = kHeight;
  TmqGlView gl{};
  if (tmq_gl_UpdateViewRecord(&gl, &q, 0, 0, 600) != 0) return 0;
  r->dynaText.settings.glView = &gl;
  if (tmq_tile_InitMapDrawing(r.get()) != 0) return 0;
  // `mapDraw` is usable only once its init has succeeded, and the hooks must be in place before
  // the first label pass opens a cell.
  r->mapDraw->host = &in;
  r->mapDraw->openLayerCell = Open;
  r->mapDraw->closeLayerCell = Close;
  r->mapDraw->classMapHook = PlainClass;
  // Runs through the centre at cell offsets 25000 to 35000, well inside the cell.
  const TmqMapPoint corridor[2] = {{kX - 5000, kY}, {kX + 5000, kY}};
  tmq_gl_AddWindowPoiLabels(r.get(), 1, -1, nullptr, 0, 0);
  tmq_gl_AddWindowPoiLabels(r.get(), 1, 50, corridor, 2, 0);
  r->dynaText.settings.poiLabelMode = 1;
  tmq_gl_AddWindowPoiLabels(r.get(), 1, -1, nullptr, 0, 0);
  // These callbacks draw nothing and return 0, so the draw pass needs no fonts or icons.
  r->dynaText.draw.drawText = [](void*, int, int32_t, int32_t, const char16_t*, uint32_t, uint32_t, int, int) {
    return 0;
  };
  r->dynaText.draw.poiClassIcon = [](void*, int32_t, int32_t, int32_t, int, int, int) { return 0; };
  tmq_tile_SortPoiDynaText(r.get());
  tmq_tile_DrawWindowDynaText(r.get(), kX, kY, &view, rect, kDynaPoi | 0x800u, 0);
  tmq_tile_FreeMapDrawing(r.get());
  return 0;
}
