// The area layer pass: filled areas and the line features stored with them, cell by
// cell and group by group in data order.
#include "dal/data_path.h"
#include "dal/status.h"
#include "tile/draw/draw.h"
#include "tile/draw/line_styles.h"
#include "tile/raster/pixel_mix.h"
#include "tile/style/style_lookup.h"
#include "tile/view/pens.h"

namespace {

// Draws the filled areas and the lines of the area layer in one walk over the view's cells. The
// entry function resets the window's depth, blend and translucency state, lists the cells into the
// window's work area and holds the fill area until it returns. A callback then filters each group
// by class, scale band and visibility, and runs its records through the area or the line drawer. A
// line group's pen is set once, before its first record, so its lines share it. The screen and
// clip points are scratch space reused from record to record.
constexpr int32_t kCodedLineClass = 49;
constexpr int32_t kClass22 = 22;

const TmqLineStyle* LineStyle(const TmqTileRenderer* r, int index) {
  return index < 0 ? nullptr : tmq_tile_GetLineStyle(r->style, kStyleKindLine, index);
}

// The pen of a line group; false when the group has no drawing style A.
bool SetLineGroupPen(TmqTileRenderer* r, const TmqTileView* v, int32_t cls, int window, const TmqLineStyle** outA) {
  // The view's own rule row is tried first. A rule found there for a different class value does
  // not count, and the search then falls back to row 0 with the plain line kind.
  const TmqDrawRule* rule = tmq_tile_FindFeatureRule(r->style, v->ruleRow16, static_cast<uint32_t>(cls), v->scaleStep,
                                                     kStyleKindLineC);
  if (rule == nullptr || static_cast<int32_t>(rule->classValue) != cls)
    rule = tmq_tile_FindFeatureRule(r->style, 0, static_cast<uint32_t>(cls), v->scaleStep, kStyleKindLine);
  // With no rule at all, line style 0 serves as both the line and its outline.
  const TmqLineStyle* a = rule != nullptr ? LineStyle(r, rule->lineStyle) : LineStyle(r, 0);
  const TmqLineStyle* b = rule != nullptr ? LineStyle(r, rule->outlineStyle) : LineStyle(r, 0);
  *outA = a;
  if (!tmq_tile_LineDraws(a)) return false;
  // An outline style that draws nothing is treated as absent, which gives the pen colour -1 and
  // width 0 for it.
  if (b != nullptr && !tmq_tile_LineDraws(b)) b = nullptr;
  const int32_t kind = tmq_tile_LineKind(a);
  if (v->Kind() == kViewKindPerspective && rule != nullptr) {
    tmq_tile_SetRowWidths(r, v, rule->width, 0);
    // In perspective the rule's width replaces the style's, and the outline is 2 wider: 6 gives 8.
    // A rule width of 0 or less falls through to the widths of the styles themselves.
    if (rule->width > 0) {
      tmq_tile_SetPenByIndex(r, b != nullptr ? b->colour : -1, rule->width, b != nullptr ? rule->width + 2 : 0, kind,
                             a->colour, window);
      return true;
    }
  }
  tmq_tile_SetPenByIndex(r, b != nullptr ? b->colour : -1, a->width, b != nullptr ? b->width : 0, kind, a->colour,
                         window);
  return true;
}

}  // namespace

int tmq_tile_DrawAreaLayer(TmqTileRenderer* r, TmqTileView* v, int window) {
  if (r == nullptr || v == nullptr || window < 0 || window >= kMapWindowCount) return kDrawBadWindow;
  TmqMapWindow& w = r->windows[window];
  if (w.workArea == nullptr || w.workArea->cellList == nullptr) return kDrawNoWorkArea;
  tmq_tile_SetDepthMode(r, 0, 0, window);
  tmq_tile_SetBlendSource(r, 0, 0, 0, window);
  tmq_tile_SetTranslucency(r, 0, window);
  // Goes in as the room in the cell list and comes back as the number of cells to walk.
  int32_t count = kWorkCellCount;
  int32_t* cells = w.workArea->cellList;
  const int rc = tmq_tile_ListViewCells(r, kCellKindAreas, v, cells, &count);
  if (rc != 0) return rc;
  TmqFillAreaHold fill(r);
  if (!fill.ok()) return kDrawNoFillWorkArea;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  const int layer = s.areaLayer == 21 ? 21 : 0;
  const int16_t areaKind = layer == 21 ? 14 : 1, lineKind = layer == 21 ? 15 : 2;
  const int32_t scale = tmq_tile_FilterScale(r, v);
  return tmq_tile_DrawPassCells(r, cells, count, layer, [&](TmqDalCell& cell) {
    const int32_t cls = cell.group.word;
    if (cls == kCodedLineClass) return false;
    // Class 22 is drawn here only when bits 14-15 of mapFlags hold 1; the values 0, 2 and 3 leave
    // it out.
    if (cls == kClass22 && ((r->display.mapFlags >> 14) & 3u) != 1) return false;
    if (tmq_tile_IsInScaleBand(static_cast<uint32_t>(cell.group.attrs32), scale) == 0) return false;
    const int16_t kind = cell.group.type;
    if (tmq_tile_IsClassShown(r, kind, cls) != 0) {
      if (kind == areaKind) {
        const TmqFillStyle* cs = tmq_tile_GetClassStyle(r->style, static_cast<uint32_t>(cls));
        if (cs != nullptr) {
          // Advancing comes before drawing, as the drawer reads the record the cursor stands on.
          // Its result is ignored, so one rejected record does not end the group.
          while (tmq_dal_next_record(&cell) != nullptr)
            tmq_tile_DrawAreaFeature(r, window, &cell, v, cs, cls, w.workArea->screenPoints, w.workArea->clipPoints);
        }
      } else if (kind == lineKind) {
        const TmqLineStyle* a = nullptr;
        // A group without a usable style is skipped alone; the cell's other
        // groups are still drawn.
        if (SetLineGroupPen(r, v, cls, window, &a)) {
          while (tmq_dal_next_record(&cell) != nullptr)
            tmq_tile_DrawLineFeature(r, window, &cell, v, a, w.workArea->screenPoints);
        }
      }
    }
    // Also reached by groups of a hidden class or another kind, so a cancelled draw is noticed
    // after those too.
    return true;
  });
}
