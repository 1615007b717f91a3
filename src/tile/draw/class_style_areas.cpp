// Areas drawn with the class style of their group alone: the area overlay layer 30
// and the class-22 areas of the area layer, both through the feature query.
#include "tile/draw/draw.h"
#include "tile/raster/pixel_mix.h"
#include "tile/style/style_lookup.h"

namespace {

// Fills area groups with the style of their class number, using the layer feature query for the
// walk. Both passes share one runner, which lists the cells, holds the fill area and hands the
// view to the query as user data; they differ in layer and group filter. The record callback takes
// the window from the view, not from the pass argument, so the two must agree.
constexpr int kOverlayLayer = 30;

int RunClassStylePass(TmqTileRenderer* r, TmqTileView* v, int window, int layer, TmqGroupFilter filter) {
  int32_t* cells = nullptr;
  int32_t count = 0;
  if (const int rc = tmq_tile_ListPassCells(r, v, window, kCellKindAreas, &cells, &count); rc != 0) return rc;
  TmqFillAreaHold fill(r);
  if (!fill.ok()) return kDrawNoWorkArea;
  TmqTileFeatureQuery query;
  query.userData = v;
  query.groupFilter = filter;
  query.onRecord = tmq_tile_OnClassStyle;
  return tmq_tile_QueryLayerFeatures(r, cells, count, layer, &query, v);
}

}  // namespace

int tmq_tile_OnClassStyle(TmqTileFeatureQuery* query, TmqTileRenderer* r, TmqDalCell* cell) {
  const TmqTileView* v = static_cast<const TmqTileView*>(query->userData);
  const int32_t cls = cell->group.word;
  const TmqFillStyle* cs = tmq_tile_FindClassStyle(r->style, static_cast<uint32_t>(cls));
  // A class without a style is reported as -2 and its record is not drawn.
  if (cs == nullptr) return -2;
  TmqDrawWorkArea* work = r->windows[v->windowIndex].workArea;
  return tmq_tile_DrawAreaFeature(r, v->windowIndex, cell, v, cs, cls, work->screenPoints, work->clipPoints);
}

int tmq_tile_DrawAreaOverlayPass(TmqTileRenderer* r, TmqTileView* v, int window) {
  return RunClassStylePass(r, v, window, kOverlayLayer, nullptr);
}

int tmq_tile_DrawClass22Pass(TmqTileRenderer* r, TmqTileView* v, int window) {
  // Guards only the state calls here; a bad renderer or window is reported by the cell listing
  // inside the runner.
  if (r != nullptr && window >= 0 && window < kMapWindowCount) {
    tmq_tile_SetDepthMode(r, 0, 0, window);
    tmq_tile_SetBlendSource(r, 0, 0, 0, window);
    tmq_tile_SetTranslucency(r, 0, window);
  }
  const int layer = tmq_tile_DrawSettings(r).areaLayer == 21 ? 21 : 0;
  return RunClassStylePass(r, v, window, layer, tmq_tile_SkipAllButClass22);
}
