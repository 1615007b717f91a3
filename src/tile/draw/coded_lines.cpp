// The coded line pass: line groups of class 49 whose records each name their own
// symbol (a pair of line styles) by a feature code.
#include "dal/data_path.h"
#include "dal/status.h"
#include "tile/draw/draw.h"
#include "tile/draw/line_styles.h"
#include "tile/raster/pixel_mix.h"
#include "tile/style/style_lookup.h"
#include "tile/view/pens.h"

namespace {

// Draws lines whose look is chosen by each record instead of by their group. The pass lists the
// area cells, keeps the class 49 groups of the layer's line kind, reads the code stored behind a
// record's points, finds the symbol for it and sets the pen before stroking. A record without a
// code, symbol or drawable line style is passed over and the walk goes on.
constexpr int32_t kCodedLineClass = 49;

const TmqLineStyle* LineStyle(const TmqTileRenderer* r, int index) {
  return index < 0 ? nullptr : tmq_tile_GetLineStyle(r->style, kStyleKindLine, index);
}

}  // namespace

int32_t tmq_tile_GetFeatureCode(const TmqDalCell* cursor) {
  const ByteSpan rec = tmq_tile_CurrentRecord(cursor);
  if (!rec.has(0, 4)) return -1;
  const int16_t kind = cursor->group.type;
  if (kind != 1 && kind != 2) return -1;
  const uint32_t word = rec.u32(shape_record::kCountWord);
  // The word 0x04010003 passes: its top byte is 4, bits 16-21 hold 1, and the count of 3 puts the
  // code 12 bytes after the start of the points.
  if (((word >> 16) & 0x3Fu) == 0 || (word >> 24) != 4) return -1;
  // The code follows the record's points (the 8 bytes such records carry more).
  const int64_t at = shape_record::kPointsLayer0 + int64_t{word & 0xFFFF} * 4;
  return rec.has(at, 4) ? rec.i32(at) : -1;
}

int tmq_tile_DrawCodedLinePass(TmqTileRenderer* r, TmqTileView* v, int window) {
  int32_t* cells = nullptr;
  int32_t count = 0;
  // Must come first: it checks the renderer, view and window that the lines below use unchecked.
  if (const int rc = tmq_tile_ListPassCells(r, v, window, kCellKindAreas, &cells, &count); rc != 0) return rc;
  TmqMapWindow& w = r->windows[window];
  tmq_tile_SetDepthMode(r, 0, 0, window);
  tmq_tile_SetBlendSource(r, 0, 0, 0, window);
  tmq_tile_SetTranslucency(r, 0, window);
  // Set for the whole pass and not restored on return.
  w.pixelTestFlags = 1;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  const int layer = s.areaLayer == 21 ? 21 : 0;
  const int16_t lineKind = layer == 21 ? 15 : 2;
  const int32_t scale = tmq_tile_FilterScale(r, v);
  const bool perspective = v->Kind() == kViewKindPerspective;
  return tmq_tile_DrawPassCells(r, cells, count, layer, [&](TmqDalCell& cell) {
    if (cell.group.word != kCodedLineClass || cell.group.type != lineKind) return false;
    if (tmq_tile_IsInScaleBand(static_cast<uint32_t>(cell.group.attrs32), scale) == 0 ||
        tmq_tile_IsClassShown(r, cell.group.type, cell.group.word) == 0)
      return false;
    while (tmq_dal_next_record(&cell) != nullptr) {
      const int32_t code = tmq_tile_GetFeatureCode(&cell);
      // Negative means no code, so a stored code with its top bit set is passed over as well.
      if (code < 0) continue;
      const TmqSymbolRecord* symbol = tmq_tile_FindSymbolById(r->style, static_cast<uint32_t>(code));
      if (symbol == nullptr) continue;
      const TmqLineStyle* a = LineStyle(r, symbol->lineStyle);
      if (!tmq_tile_LineDraws(a)) continue;
      const TmqLineStyle* b = LineStyle(r, symbol->outlineStyle);
      // An outline that draws nothing is dropped, and the line is still stroked alone.
      if (b != nullptr && !tmq_tile_LineDraws(b)) b = nullptr;
      const int32_t kind = tmq_tile_LineKind(a);
      if (perspective) {
        // In perspective the outline's own width is ignored and 2 is added to the line's: width 5
        // gets an outline of 7. The flat case below uses the outline style's width.
        tmq_tile_SetRowWidths(r, v, a->width, 1);
        tmq_tile_SetPenByIndex(r, b != nullptr ? b->colour : -1, a->width, b != nullptr ? a->width + 2 : 0, kind,
                               a->colour, window);
      } else {
        tmq_tile_SetPenByIndex(r, b != nullptr ? b->colour : -1, a->width, b != nullptr ? b->width : 0, kind, a->colour,
                               window);
      }
      // Needs the pen set just above, since the previous record may have left another symbol's
      // colours and widths.
      tmq_tile_DrawLineFeature(r, window, &cell, v, a, w.workArea->screenPoints);
    }
    return true;
  });
}
