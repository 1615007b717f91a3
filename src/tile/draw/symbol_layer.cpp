// The symbol layer: point symbols of map layer 47 inside a window, each handed to
// the host's map-symbol drawer so that the host's own symbol images are used.
#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/raster/work_area.h"
#include "tile/render/window_view.h"
#include "tile/render/windows.h"
#include "tile/style/style_lookup.h"

namespace {

constexpr uint32_t kSymbolQueryFlags = kQueryNoScaleFilter | kQueryNoClassFilter;
constexpr uint32_t kSymbolRequestKind = 1;          // bits 0-2
constexpr int kSymbolBandShift = 3;                 // bits 3-5: 1, or the label band in perspective views
constexpr uint32_t kSymbolKind = 22u << 6;          // bits 6-12

// Reaches the record callback through the query's userData. It lives on the stack of
// tmq_tile_QuerySymbolLayer, so the pointer holds only until that function returns.
struct SymbolPass {
  uint16_t options;
  const TmqTileView* view;
};

// Releases the window's work area on every way out of the pass.
struct WorkAreaHold {
  TmqTileRenderer* r;
  int window;
  ~WorkAreaHold() { tmq_tile_ReleaseWorkArea(r, window); }
};

}  // namespace

// Takes one record from cell units to map units to window pixels, and hands it to the host only if
// it lies inside both the view's map rectangle and its screen rectangle. Edges count as inside; a
// point outside either gives -1.
int tmq_tile_OnPointFeature(TmqTileFeatureQuery* q, TmqTileRenderer* r, TmqDalCell* cell) {
  const auto* pass = static_cast<const SymbolPass*>(q->userData);
  const ByteSpan rec = tmq_tile_CurrentRecord(cell);
  // The size test comes before any field is read, so a truncated record gives -1 instead of a read
  // past its end.
  if (pass == nullptr || pass->view == nullptr || !rec.has(0, symbol_record::kSize)) return -1;
  const TmqTileView* v = pass->view;
  int32_t x = 0, y = 0;
  tmq_dal_decode_point(cell, rec.u16(symbol_record::kU), rec.u16(symbol_record::kV), &x, &y);
  const TmqViewMapRect& m = v->drawMapRect;
  if (x < m.minX || x > m.maxX || y < m.minY || y > m.maxY) return -1;
  int32_t sx = 0, sy = 0, depth = 0;
  const int window = q->windowIndex;
  if (const int rc = tmq_tile_MapToScreenInWindow(r, x, y, &sx, &sy, &depth, window); rc != 0) return rc;
  const TmqWindowRect& s = v->screenRect;
  if (sx < s.left || sx > s.right || sy < s.top || sy > s.bottom) return -1;
  uint32_t band = 1;
  if (v->Kind() == kViewKindPerspective && r->style != nullptr) {
    // The mask keeps the band within bits 3-5; a larger value would spill into the kind at bit 6.
    band = static_cast<uint32_t>(tmq_tile_SelectLabelBand(r->style, sy)) & 7u;
  }
  TmqMapSymbolRequest request{};
  // With band 1 this is 1 | 8 | 1408 = 1417 (0x589).
  request.flags = kSymbolRequestKind | band << kSymbolBandShift | kSymbolKind;
  request.spare = static_cast<int16_t>(cell->group.word & 0xFFFF);  // the group's class code
  // The byte is taken as signed: 200 arrives as -56.
  request.rotation = static_cast<int8_t>(rec.u8(symbol_record::kByte));
  request.window = window;
  request.x = sx;
  request.y = sy;
  request.symbolId = rec.i32(symbol_record::kSymbolId);
  // The request is a local, so the host's pointer to it is good only during the call. With no
  // drawer set the record still returns 0.
  if (r->hooks.drawMapSymbol != nullptr) r->hooks.drawMapSymbol(r->hooks.host, &request);
  return 0;
}

int tmq_tile_DrawSymbolLayer(TmqTileRenderer* r, int32_t first, int32_t second, uint16_t options, int window) {
  (void)first;
  (void)second;
  if (const int check = tmq_tile_CheckWindow(r, window); check != 0) return check;
  if (tmq_tile_AcquireWorkArea(r, window) < 0) return kDrawNoWorkArea;
  // Declared only after the acquire succeeded, so a failed acquire is not matched by a release.
  WorkAreaHold hold{r, window};
  TmqMapWindow& w = r->windows[window];
  if (w.view == nullptr || w.workArea == nullptr || w.workArea->cellList == nullptr) return kDrawNoWorkArea;
  // Capacity of the list going in, number of cells listed coming out.
  int32_t count = kWorkCellCount;
  if (const int rc = tmq_tile_ListViewCells(r, kCellKindSymbols, w.view, w.workArea->cellList, &count); rc != 0)
    return rc;
  // Bit 0 switches the drawing on. The cells are listed before this test, so a listing error is
  // returned even when the bit is clear.
  if ((options & 1u) == 0) return 0;
  return tmq_tile_QuerySymbolLayer(r, w.view, w.workArea->cellList, count, options);
}

// Neither acquires the work area nor checks the window: the caller must keep the cell list valid
// until this returns.
int tmq_tile_QuerySymbolLayer(TmqTileRenderer* r, const TmqTileView* view, const int32_t* cells, int32_t count,
                              uint16_t options) {
  SymbolPass pass{options, view};
  TmqTileFeatureQuery q;
  q.userData = &pass;
  q.flags = kSymbolQueryFlags;
  q.onRecord = tmq_tile_OnPointFeature;
  return tmq_tile_QueryLayerFeatures(r, cells, count, kSymbolLayer, &q, view);
}
