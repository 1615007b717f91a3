// The window's map layers in the route map: the roads and lines of the view's
// cells that have a route-window rule of their own (their class plus
// 3,000,000), drawn as thick projected lines in two stages, outlines under
// the route's outline and insides under its inside, and named along their
// drawn points.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/draw/draw_settings.h"
#include "tile/draw/feature_records.h"
#include "tile/dyna/dyna.h"
#include "tile/route/feature_accessors.h"
#include "tile/route/route_window.h"
#include "tile/style/style_lookup.h"
#include "tile/view/view.h"
#include "util/byte_io.h"

namespace {

constexpr int32_t kRouteWindowClassBase = 3000000;
constexpr int kRoadKind = 5, kNetworkKind = 17;
constexpr int kRoadLayer = 2, kNetworkLayer = 23;
constexpr int32_t kMaxWindowFeaturePoints = 2001;
constexpr int kTooManyPoints = static_cast<int>(0x80041002u);
constexpr uint32_t kSkippedForm = 1;  // flag nibble 12-15: not drawn in the route window
constexpr uint32_t kUnnamedLevel = 3;  // flag bits 0-3 from here: no name
constexpr int kNameBytes = 2 * kDynaTextUnits;

struct LayerPass {
  TmqRouteDisplay* display;
  const TmqTileView* view;
  int window;
  float factor;
  int32_t arcStep;
  int stage;  // 1 outlines, 0 insides
  bool labelled;
  const TmqDrawRule* rule = nullptr;
  std::vector<TmqMapPoint> points;
};

// A text of the cell's text pool (maybe unaligned) copied into a record's text.
void CopyPoolText(const char16_t* text, char16_t* out) {
  out[0] = 0;
  if (text == nullptr) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  int i = 0;
  for (; i < kDynaTextKept; ++i) {
    const char16_t unit = static_cast<char16_t>(rd_u16(bytes + 2 * i));
    if (unit == 0) break;
    out[i] = unit;
  }
  out[i] = 0;
}

// A road group shown at the view's scale that has a route-window rule: the
// rule; any other group is passed over.
int ResolveRule(TmqTileFeatureQuery* q, TmqTileRenderer* r, TmqDalCell* cell) {
  auto* p = static_cast<LayerPass*>(q->userData);
  const int32_t cls = cell->group.word, scale = tmq_tile_FilterScale(r, p->view);
  const int kind = cell->group.type;
  const bool shown = kind == kRoadKind ? tmq_tile_IsVisibleAtZoom(cell->group.attrs16, scale, cls) != 0
                                       : tmq_tile_IsInScaleBand(static_cast<uint32_t>(cell->group.attrs32), scale) != 0;
  p->rule = shown && (kind == kRoadKind || kind == kNetworkKind) ? tmq_tile_ResolveRouteWindowRule(r, p->view, cls)
                                                                 : nullptr;
  if (p->rule == nullptr) q->flags |= kQuerySkipGroup;
  return 0;
}

int DrawFeature(TmqTileFeatureQuery* q, TmqTileRenderer* r, TmqDalCell* cell) {
  auto* p = static_cast<LayerPass*>(q->userData);
  return tmq_tile_DrawRouteWindowFeature(r, p, cell);
}

}  // namespace

const TmqDrawRule* tmq_tile_ResolveRouteWindowRule(const TmqTileRenderer* r, const TmqTileView* view, int32_t cls) {
  if (r == nullptr || view == nullptr) return nullptr;
  int32_t code = cls + kRouteWindowClassBase;
  const TmqDrawRule* rule = tmq_tile_GetRoadRule(r, view, &code);
  return rule != nullptr && rule->classValue == static_cast<uint32_t>(cls + kRouteWindowClassBase) ? rule : nullptr;
}

int tmq_tile_DrawRouteWindowFeature(TmqTileRenderer* r, void* pass, TmqDalCell* cell) {
  auto* p = static_cast<LayerPass*>(pass);
  if (r == nullptr || p == nullptr || cell == nullptr || p->rule == nullptr) return 0;
  uint32_t colour = 0;
  int32_t width = 0;
  if (!tmq_tile_RouteWindowRuleLine(r, p->rule, kStyleKindLineC, p->stage == 1, &colour, &width)) return 0;
  const int32_t scaled = static_cast<int32_t>(static_cast<double>(width) * p->factor + 0.5);
  if (scaled < 4 * p->arcStep) return 0;
  const int kind = cell->group.type;
  if (kind != kRoadKind && kind != kNetworkKind) return 0;
  const ByteSpan rec = tmq_tile_CurrentRecord(cell);
  if (!rec.has(0, kind == kNetworkKind ? road_record::kSizeKind17 : road_record::kSizeKind5)) return -1;
  const int32_t count = rec.i16(road_record::kPointCount);
  if (count < 2) return -1;
  const uint32_t flags = rec.u32(road_record::kFlags);
  if (((flags >> 12) & 0xFu) == kSkippedForm) return 0;
  if (count > kMaxWindowFeaturePoints) return kTooManyPoints;
  const int32_t first = rec.i32(road_record::kFirstPoint);
  if (first < 0) return -1;
  int32_t box[4];
  tmq_tile_TransformRect(cell, rec, road_record::kBox, box);
  const TmqViewMapRect& visible = p->view->mapRect;
  if (box[2] < visible.minX || box[0] > visible.maxX || box[3] < visible.minY || box[1] > visible.maxY) return 0;
  const uint8_t* pool = tmq_tile_PoolPoints(cell, first, count);
  if (pool == nullptr) return -1;
  p->points.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    tmq_dal_decode_point(cell, rd_u16(pool + 4 * i), rd_u16(pool + 4 * i + 2), &p->points[i].x, &p->points[i].y);
  int32_t drawn = count;
  tmq_tile_DrawProjectedLine(p->display, p->points.data(), &drawn, scaled, p->arcStep, colour, r->hooks.fillPolygon,
                             p->view, p->window);
  if (drawn < 2 || !p->labelled || p->stage != 0 || (flags & 0xFu) >= kUnnamedLevel) return 0;
  // The road's name and number along the stretch drawn.
  TmqDynaText* name = tmq_tile_DynaFreeSlot(r, kDynaRoadNameList);
  TmqDynaText* shield = tmq_tile_DynaFreeSlot(r, kDynaShieldList);
  if (name == nullptr || shield == nullptr) return 0;
  *name = TmqDynaText{};
  *shield = TmqDynaText{};
  if ((r->display.labelFlags & 3u) != 0) CopyPoolText(tmq_tile_GetFeatureName(cell), name->text);
  if (((r->display.labelFlags >> 2) & 3u) == 1u) {
    int32_t bytes = kNameBytes;
    if (tmq_tile_GetFeatureRouteNo(cell, shield->text, &bytes) != 0) shield->text[0] = 0;
    shield->text[kDynaTextKept] = 0;
  }
  if (name->text[0] == 0) return 0;
  name->roadCode = cell->group.word;
  tmq_gl_PlaceRoadLabels(r, name, shield, &p->points[0].x, drawn, 0, p->window);
  return 0;
}

int tmq_tile_QueryRouteWindowLayers(TmqRouteDisplay* d, const TmqTileView* view, int window, float factor,
                                    int32_t arcStep, int stage, bool labelled) {
  if (d == nullptr || d->renderer == nullptr || view == nullptr) return -2;
  TmqTileRenderer* r = d->renderer;
  const bool network = tmq_tile_DrawSettings(r).roadLayer == kNetworkLayer;
  std::vector<int32_t> cells(kWorkCellCount);
  int32_t count = kWorkCellCount;
  if (const int rc = tmq_tile_ListViewCells(r, network ? kCellKindRoadNet : kCellKindRoads, view, cells.data(), &count);
      rc != 0)
    return rc;
  // The fills of the lines take the renderer's fill work area for the whole walk.
  TmqFillAreaHold fill(r);
  if (!fill.ok()) return kDrawNoFillWorkArea;
  LayerPass pass{d, view, window, factor, arcStep, stage, labelled, nullptr, {}};
  pass.points.reserve(kMaxWindowFeaturePoints);
  TmqTileFeatureQuery q;
  q.userData = &pass;
  q.flags = kQueryDistinctBlocks | kQueryNoScaleFilter;
  q.groupStart = ResolveRule;
  q.onRecord = DrawFeature;
  return tmq_tile_QueryLayerFeatures(r, cells.data(), count, network ? kNetworkLayer : kRoadLayer, &q, view);
}
