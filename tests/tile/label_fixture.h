// Label blocks of map layer 22 for tests, written by the map compiler's label
// writer, served to the label engine from memory.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "mapc/label_writer.h"
#include "mapc/map_grid.h"
#include "tile/label/label.h"
#include "tile/view/view.h"

namespace label_fixture {

inline constexpr int32_t kCellId = 1000;

// A level-2 cell near Sha Tin.
inline mapc::CellRect TestRect() {
  const int64_t col = mapc::cell_column(2, 412000000), row = mapc::cell_row(2, 80400000);
  return mapc::cell_rect(2, col, row);
}

// The input of a label block of the cell `r`, with no labels yet.
inline mapc::LabelBlockInput BlockOn(const mapc::CellRect& r) {
  mapc::LabelBlockInput in;
  in.rect = r;
  return in;
}

inline TmqDalCell CellOf(const std::vector<uint8_t>& block) {
  TmqDalCell c{};
  const uint8_t* data[4] = {block.data(), nullptr, nullptr, nullptr};
  const int32_t size[4] = {static_cast<int32_t>(block.size()), 0, 0, 0};
  tmq_dal_fill_cell_from_blocks(&c, 21, data, size);
  const mapc::LevelSteps s = mapc::level_steps(2);
  c.x_step = s.x_step, c.y_step = s.y_step, c.shift = static_cast<int16_t>(s.shift);
  return c;
}

// Blocks by cell id; neighbours of kCellId in direction d are kCellId + 1 + d.
struct MemorySource {
  std::map<int32_t, std::vector<uint8_t>> blocks;
  std::map<int32_t, int> loads;

  static int Load(void* ctx, int32_t id, TmqDalCell* cell) {
    auto* self = static_cast<MemorySource*>(ctx);
    auto it = self->blocks.find(id);
    if (it == self->blocks.end()) return 205;
    ++self->loads[id];
    *cell = CellOf(it->second);
    return 0;
  }
  static void Release(void*, TmqDalCell* cell) { std::memset(cell, 0, sizeof *cell); }
  static int32_t Neighbour(void*, int32_t id, int d) { return id == kCellId && d >= 0 && d < 8 ? id + 1 + d : -1; }
  TmqLabelCellSource Source() {
    TmqLabelCellSource s;
    s.context = this;
    s.load = Load;
    s.release = Release;
    s.neighbour = Neighbour;
    return s;
  }
};

// A plain view centred on the cell: `upp` map units per pixel.
inline TmqTileView ViewOn(const mapc::CellRect& r, int32_t scale, int32_t upp) {
  TmqTileView v;
  v.scale = scale;
  v.centreX = static_cast<int32_t>((static_cast<int64_t>(r.x0) + r.x1) / 2);
  v.centreY = static_cast<int32_t>((static_cast<int64_t>(r.y0) + r.y1) / 2);
  v.unitsPerPixelX = v.unitsPerPixelY = upp;
  v.unitsPerPixelXf = v.unitsPerPixelYf = static_cast<float>(upp);
  v.screenCentreX = 400;
  v.screenCentreY = 240;
  return v;
}

// Cell-relative coordinate of a map value.
inline uint16_t U(const mapc::CellRect& r, int64_t x) {
  const mapc::LevelSteps s = mapc::level_steps(2);
  return mapc::encode_coord(x, r.x0, r.x1, s.x_step, s.shift);
}
inline uint16_t V(const mapc::CellRect& r, int64_t y) {
  const mapc::LevelSteps s = mapc::level_steps(2);
  return mapc::encode_coord(y, r.y0, r.y1, s.y_step, s.shift);
}

}  // namespace label_fixture
