/*
 * Sorts the buildings with a tagged height into map cells, then writes one layer-40 block per cell
 * and one model-table row per building. The model id ties the two together: the same loop step
 * puts it in the block record and in the row key, so both have to be written in one pass. The
 * blocks go straight into the caller's cells, while the table's files are handed over after the
 * last row.
 */
#include "mapc/city_set_writer.h"

#include <algorithm>

#include "formats/model_parts.h"
#include "mapc/building_heights.h"
#include "mapc/byte_buf.h"
#include "mapc/city_model_writer.h"
#include "mapc/dataset_writer.h"
#include "mapc/table_writer.h"

namespace mapc {

namespace {

// The table is planned for its rows (at least this many): the engine's work
// area for it grows with the plan.
constexpr int32_t kMinTableCapacity = 1000;
// Column widths 8, 4, 8 and 4 put the value at 8, the model's reference at 12 and the unpacked
// size at 20; a change to the columns moves these.
constexpr std::size_t kRowValue = 8, kRowUnpacked = 20;  // behind the 8-byte key and column 2's reference

// `area` points into the caller's model, which has to outlive this list.
struct SetBuilding {
  const Area* area;
  int32_t ax, ay, box[4];
  std::vector<uint8_t> model;
};

}  // namespace

bool city_set_takes(const Area& a) { return a.height > 0 && a.height_tagged && !a.landmark; }

bool build_city_set(const MapModel& model, std::map<CellKey, CellBlocks>& cells, int scramble_type,
                    int compression_level, std::map<std::string, std::vector<uint8_t>>& files, CitySetStats& stats,
                    std::string& error) {
  std::map<CellKey, std::vector<SetBuilding>> by_cell;
  for (const Area& a : model.areas) {
    if (!city_set_takes(a)) continue;
    SetBuilding b{&a, 0, 0, {}, {}};
    if (!city_box_of(a, b.box, b.ax, b.ay)) continue;
    b.model = city_source_model(a, b.ax, b.ay);
    if (b.model.empty()) {
      ++stats.skipped;
      continue;
    }
    by_cell[city_finest_cell(b.ax, b.ay)].push_back(std::move(b));
  }
  // Without a building no table is made, and this still counts as success.
  if (by_cell.empty()) return true;
  std::size_t rows = 0;
  for (const auto& c : by_cell) rows += c.second.size();
  cdt::TableSpec spec;
  spec.name = fmt_model_parts::kModelTable;
  spec.capacity = static_cast<int32_t>(std::max<std::size_t>(rows, kMinTableCapacity));
  spec.key_length = 8;
  spec.columns = {{8, 8, "KEY(8 bytes)"}, {0, 4, "Value"}, {6, 8, "UnitData"}, {0, 4, "UnzipSize"}};
  cdt::TableWriter table;
  if (!table.create(spec, error)) return false;
  const uint8_t variant[2] = {0, 0};
  int32_t id = 0;
  // The map's order fixes the ids, so the same input gives the same numbering.
  for (auto& [key, buildings] : by_cell) {
    ByteBuf b;
    write_block_header(b, key, kLayerCitySet, 1, kCityModelReserved);
    // The first record starts where the header left off; the group and the header word at 28 both
    // get this offset later.
    const std::size_t first = b.size();
    for (const SetBuilding& s : buildings) {
      ++id;
      b.i32(id);
      b.i32(s.ax);
      b.i32(s.ay);
      for (int32_t v : s.box) b.i32(v);
      b.u8(s.area->name.empty() ? kCityClassPlain : kCityClassNamed);
      b.zeros(2);
      b.u8(kCitySourceSet);
      std::vector<uint8_t> row(static_cast<std::size_t>(table.row_width()), 0);
      fmt_model_parts::row_key(id, kCitySetModelKind, variant, 0, row.data());
      ByteBuf r;
      r.raw(row);
      r.put_i32(kRowValue, 0);
      // The size before packing, since the packed bytes alone go into column 2.
      r.put_i32(kRowUnpacked, static_cast<int32_t>(s.model.size()));
      if (!table.insert(r.bytes(), {{2, pack_unit(s.model, scramble_type, compression_level)}}, error)) return false;
    }
    // The group: class, kind, scale bands, count, value, first.
    const std::size_t at = kBlockHeaderSize + kCityModelReserved;
    b.put_i32(at, kBuildingAreaClass);
    b.put_i16(at + 4, kGroupCityModels);
    b.put_u16(at + 6, 0xFFFF);
    b.put_u32(at + 8, static_cast<uint32_t>(buildings.size()));
    b.put_i32(at + 12, kBuildingAreaClass);
    b.put_u32(at + 16, static_cast<uint32_t>(first));
    b.put_u32(28, static_cast<uint32_t>(first));
    // The header's count has 16 bits and is capped: 40000 buildings show as 32767 here and as
    // 40000 in the group.
    b.put_i16(kBlockItemCountAt, static_cast<int16_t>(std::min<std::size_t>(buildings.size(), 32767)));
    cells[key].layers[kLayerCitySet] = std::move(b.bytes());
    stats.buildings += buildings.size();
    ++stats.cells;
  }
  files[kCitySetTableFileNames[0]] = table.cdx();
  files[kCitySetTableFileNames[1]] = table.cdt();
  return true;
}

std::vector<uint8_t> city_index_file() {
  ByteBuf index;
  index.zeros(fmt_model_parts::kIndexHeaderBytes);
  index.put_i32(fmt_model_parts::kIndexPartBytesAt, fmt_model_parts::kIndexHeaderBytes);
  index.put_i32(fmt_model_parts::kIndexReadinessAt, fmt_model_parts::kReadinessCityModels);
  return std::move(index.bytes());
}

}  // namespace mapc
