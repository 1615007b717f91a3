// The label block of map layer 22. Input: one selector byte, then the block.
// Selector bit 0 reads the block as the newer layout; bit 1 turns the view
// perspective; bits 2-3 choose the scale. The block is read record by record
// (groups, records, every table entry they name, texts, path points), then
// the collection pass labels it with the block itself as every neighbouring
// cell, and the cached result is read back.
#include <cstring>
#include <memory>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "tile/label/label.h"
#include "tile/view/view.h"
#include "util/byte_io.h"

namespace {

struct Input {
  std::vector<uint8_t> block;
};

TmqDalCell CellOf(const std::vector<uint8_t>& b) {
  TmqDalCell c{};
  const uint8_t* data[4] = {b.data(), nullptr, nullptr, nullptr};
  const int32_t size[4] = {static_cast<int32_t>(b.size()), 0, 0, 0};
  tmq_dal_fill_cell_from_blocks(&c, 21, data, size);
  c.x_step = 28125 * 16, c.y_step = 18750 * 16, c.shift = 16;  // a level-2 cell
  return c;
}

int Load(void* ctx, int32_t, TmqDalCell* cell) {
  *cell = CellOf(static_cast<Input*>(ctx)->block);
  return cell->data != nullptr ? 0 : 205;
}
void Release(void*, TmqDalCell* cell) { std::memset(cell, 0, sizeof *cell); }
int32_t Neighbour(void*, int32_t id, int d) { return id + 1 + d; }

void ReadEverything(TmqDalCell* cell, TmqLabelEngine* e) {
  for (int g = 0; g < cell->group_count && g < 64; ++g) {
    TmqLabelGroupReader rd;
    if (!tmq_tile_OpenLabelGroup(cell, g, &rd)) continue;
    uint32_t h;
    const uint8_t* refs;
    while (tmq_tile_NextLabelGroupRecord(&rd, &h, &refs)) {
      for (int k = 0; k < label_header::ref_count(h); ++k) (void)tmq_tile_LabelRefAt(&rd, refs, k);
      // The newer layout's item builders read the record the header names in either layout.
      e->itemCount = 0;
      for (auto* build : {tmq_tile_MakePointItemA, tmq_tile_MakePointItemB, tmq_tile_MakeLineItemA,
                          tmq_tile_MakeLineItemB, tmq_tile_MakeShieldItemA, tmq_tile_MakeShieldItemB})
        (void)build(e, cell, h);
      TmqLabelRecord rec;
      if (tmq_tile_FetchLabelRecord(e, cell, label_header::table(h), label_header::index(h), &rec) == nullptr) continue;
      char16_t name[20];
      tmq_tile_CopyLabelName(cell, &rec, name);
      (void)tmq_tile_GetLabelPathPoints(cell, &rec, label_text::count(rec.textWord));
      TmqLabelMapPoint pos[kLabelLineCharCapacity];
      int dirs[kLabelLineCharCapacity];
      tmq_tile_PlaceLineChars(cell, &rec, pos, dirs, kLabelLineCharCapacity, 1 + static_cast<int32_t>(h & 0xFFF));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static std::unique_ptr<TmqLabelEngine> engine = [] {
    auto e = std::make_unique<TmqLabelEngine>();
    tmq_tile_LabelEngineInit(e.get(), nullptr);
    return e;
  }();
  TmqLabelEngine* e = engine.get();
  const uint8_t selector = data[0];
  Input in{std::vector<uint8_t>(data + 1, data + size)};
  e->source = TmqLabelCellSource{&in, Load, Release, Neighbour};
  e->flags = (e->flags & ~kLabelFlagNewer) | ((selector & 1) ? kLabelFlagNewer : 0);
  tmq_tile_SetLabelOption(e, 9, 0);  // an empty cache for every input
  TmqDalCell cell = CellOf(in.block);
  ReadEverything(&cell, e);
  static const int32_t kScales[4] = {5000, 19108, 2445984, 1000000001};
  TmqTileView v;
  v.scale = kScales[(selector >> 2) & 3];
  v.unitsPerPixelX = v.unitsPerPixelY = 20;
  v.unitsPerPixelXf = v.unitsPerPixelYf = 20;
  v.screenCentreX = 400, v.screenCentreY = 240;
  v.centreX = cell.x0 / 2 + cell.x1 / 2, v.centreY = cell.y0 / 2 + cell.y1 / 2;
  if (selector & 2) v.flags |= kViewKindRotated << kViewKindShift;
  tmq_tile_CacheCellLabels(e, &v, 4242);
  for (int kind = 0; kind < 3; ++kind)
    if (tmq_tile_OpenLabelRefs(e, 4242, &v, kind) == 0) {
      uint32_t entry;
      while (tmq_tile_NextLabelRef(e, &entry) == 0) {
      }
    }
  return 0;
}
