// POIs of the extra point layer of the newer data sets (the point records of the
// layer-22 blocks) made into POI-name labels of the GL label lists.
#include "tile/draw/extra_poi_labels.h"

#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/draw/draw_settings.h"
#include "tile/label/label_records.h"
#include "tile/label/newer_layout.h"

namespace {

// Walks the cells of a view, the label groups of each cell and the records of each group, and
// turns the records that pass the filters into labels. The collector makes the checks that hold
// for a whole pass, cell or group; the per-record function decodes, filters and adds a single
// point. Its answer kLabelListFull is what ends the loops early. A cell's label tables are held
// after its load and dropped before its release.
constexpr int kTiltedPointUnit = 20;         // cells holding such data skip their extra POIs in tilted views
constexpr uint32_t kNoNearCells = 1u << 16;  // clipFlags: tilted views keep every cell
constexpr uint32_t kRecordTableMask = 7u << 20;

}  // namespace

// A filtered or unreadable record gives 0, so the collector simply goes on to the next one; -1
// also covers a missing set or view.
int tmq_tile_AddExtraPoiLabel(const TmqExtraPoiPass& p, const TmqDalCell* cell, int groupKind, uint32_t header) {
  if (p.set == nullptr || p.view == nullptr || cell == nullptr) return -1;
  const int index = label_header::index(header);
  TmqLabelRecord rec;
  const uint8_t* raw = nullptr;
  const TmqLabelRecord* got = nullptr;
  // The newer layouts need only the index, while the classic one also takes its table from the
  // header. The code below reads rec, so got serves only as the success test.
  if (groupKind == label_block::kGroupNewer)
    got = tmq_tile_GetPointRecordA(p.engine, cell, index, &raw, &rec);
  else if (groupKind == label_block::kGroupNewerAlt)
    got = tmq_tile_GetPointRecordB(p.engine, cell, index, &raw, &rec);
  else
    got = tmq_tile_GetLabelRecord(p.engine, cell, label_header::table(header), index, &rec);
  if (got == nullptr) return 0;
  const int32_t cls = rec.ClassCode();
  const TmqLabelSetHooks& h = p.set->hooks;
  if (h.districtShown != nullptr && !h.districtShown(h.host, cls)) return 0;
  int32_t map[2], screen[2];
  tmq_dal_decode_point(cell, rec.x, rec.y, &map[0], &map[1]);
  if (tmq_tile_ProjectIfVisible(p.view, map, screen) == 0) return 0;
  char16_t name[kLabelTextUnits];
  tmq_tile_CopyLabelName(cell, &rec, name);
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(p.renderer);
  // Asked only after the projection, so the host hears just of points in the visible area; a
  // nonzero answer drops the label here.
  if (s.poiLabelHook != nullptr && s.poiLabelHook(s.host, name, cls, screen[0], screen[1]) != 0) return 0;
  // The name pointer refers to this call's own buffer and is valid only until the function
  // returns.
  return tmq_tile_label_AddPoiName(p.set, p.view, TmqPoiRecord{cls, map[0], map[1], name});
}

int tmq_tile_CollectExtraPoiLabels(const TmqExtraPoiPass& p) {
  if (p.set == nullptr || p.view == nullptr || p.engine == nullptr) return 0;
  const TmqLabelSetHooks& h = p.set->hooks;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(p.renderer);
  if (h.newerData == nullptr || !h.newerData(h.host) || (s.layerFlags & kLayerNoPointNames) != 0) return 0;
  int32_t cells[kNewLabelMaxCells];
  int count = kNewLabelMaxCells;
  if (const int rc = tmq_tile_newlabel_ListCells(p.view, cells, &count); rc != 0) return rc;
  const bool tilted = p.view->Kind() == kViewKindPerspective && (s.clipFlags & kNoNearCells) == 0;
  const TmqLabelCellSource& source = p.engine->source;
  for (int i = 0; i < count && source.load != nullptr; ++i) {
    // Decided from the cell number before the load, so a skipped cell has nothing to release.
    if (tilted && tmq_dal_lookup_cell_unit(cells[i], kTiltedPointUnit) >= 1) continue;
    TmqDalCell cell{};
    if (source.load(source.context, cells[i], &cell) != 0) continue;
    tmq_tile_HoldLabelTables(&cell);
    bool full = false;
    for (int g = 0; g < cell.group_count && !full; ++g) {
      TmqLabelGroupReader rd;
      if (!tmq_tile_OpenLabelGroup(&cell, g, &rd) || rd.count <= 0 ||
          (rd.type != label_block::kGroupClassic && rd.type != label_block::kGroupNewer &&
           rd.type != label_block::kGroupNewerAlt) ||
          !tmq_tile_IsLabelVisibleAtScale(rd.mask, p.view->scale))
        continue;
      uint32_t header = 0;
      const uint8_t* refs = nullptr;
      // A header with any of bits 20-22 set is passed over: 0x00100005 is skipped, 0x00000005 goes
      // on.
      while (!full && tmq_tile_NextLabelGroupRecord(&rd, &header, &refs))
        if ((header & kRecordTableMask) == 0)
          full = tmq_tile_AddExtraPoiLabel(p, &cell, rd.type, header) == kLabelListFull;
    }
    // Also reached when the list is full, because that flag ends only the loops inside the cell;
    // leaving earlier would keep the tables held and the cell unreleased.
    tmq_tile_DropLabelTables(&cell);
    if (source.release != nullptr) source.release(source.context, &cell);
    if (full) break;
  }
  return 0;
}
