// The road pass: per visible road group the drawing rule, the pens and the depth
// mode for elevated and cased roads, then every road record to the road drawer.
#include <algorithm>

#include "dal/data_path.h"
#include "dal/status.h"
#include "tile/draw/draw.h"
#include "tile/draw/line_styles.h"
#include "tile/raster/pixel_mix.h"
#include "tile/style/style_lookup.h"
#include "tile/view/pens.h"

namespace {

constexpr int32_t kArrowClass = 20003;
constexpr int32_t kTranslucentClass = 30000;
constexpr uint32_t kDefaultArrowFill = 0xE1B5AA;
constexpr int32_t kLabelRuleClassBase = 1000000;  // label rules of road classes

bool GroupedCode(int32_t code) { return (code >= 40000 && code <= 43999) || (code >= 50000 && code <= 50999); }

const TmqLineStyle* LineStyle(const TmqTileRenderer* r, int index) {
  if (index < 0) return nullptr;
  return tmq_tile_GetLineStyle(r->style, kStyleKindLineC, index);
}

void SetArrowStyle(TmqTileRenderer* r, int window) {
  const TmqFillStyle* cs = tmq_tile_FindClassStyle(r->style, kArrowClass);
  if (cs != nullptr) {
    tmq_tile_SetArrowStyle(r, tmq_tile_GetColour(tmq_tile_ClassOutlineIndex(cs), r->style),
                           tmq_tile_ClassOutlineWidth(cs), 0, 0,
                           tmq_tile_GetColour(cs->colour, r->style), window);
  } else {
    tmq_tile_SetArrowStyle(r, 0, 1, 0, 0, kDefaultArrowFill, window);
  }
}

// The label rule of a class as the rule search left it (its thousands grouping).
const TmqLabelRule* LabelRuleOf(const TmqTileRenderer* r, const TmqTileView* v, int32_t code) {
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  if (s.classMapHook != nullptr) code = s.classMapHook(s.host, code);
  return tmq_tile_FindLabelRule(r->style, v->ruleRow12, static_cast<uint32_t>(code + kLabelRuleClassBase), v->scaleStep,
                                0);
}

}  // namespace

const TmqLabelRule* tmq_tile_RoadLabelRule(const TmqTileRenderer* r, const TmqTileView* v, int32_t classCode) {
  if (r == nullptr || v == nullptr) return nullptr;
  int32_t code = classCode;
  if (tmq_tile_GetRoadRule(r, v, &code) == nullptr) return nullptr;
  return LabelRuleOf(r, v, code);
}

const TmqDrawRule* tmq_tile_GetRoadRule(const TmqTileRenderer* r, const TmqTileView* v, int32_t* classCode) {
  if (r == nullptr || r->style == nullptr || v == nullptr || classCode == nullptr) return nullptr;
  const TmqStyleTables* t = r->style;
  const int32_t code = *classCode;
  if (!GroupedCode(code)) return tmq_tile_FindFeatureRule(t, v->ruleRow16, static_cast<uint32_t>(code), v->scaleStep,
                                                          kStyleKindLineC);
  const int32_t base = code / 1000 * 1000, suffix = code % 100;
  *classCode = base;
  if (v->ruleRow16 < 0 || v->ruleRow16 >= t->ruleCount || v->scaleStep < 0 || v->scaleStep >= t->scale2dCount)
    return nullptr;
  const uint32_t group = static_cast<uint32_t>(tmq_tile_MapStyleGroup(t, v->scaleStep));
  for (int i = v->ruleRow16; i < t->ruleCount && t->rules[i].group == group; ++i) {
    const int64_t cls = static_cast<int32_t>(t->rules[i].classValue);
    if (cls >= base && cls % 100 == suffix) return &t->rules[i];
  }
  return nullptr;
}

int tmq_tile_SetupRoadStyle(TmqTileRenderer* r, const TmqTileView* v, int32_t classCode,
                            const TmqLineStyle* translucentStyle, const TmqDrawRule* translucentRule,
                            const TmqLineStyle** outStyle, const TmqLabelRule** labelStyle) {
  if (outStyle != nullptr) *outStyle = nullptr;
  int32_t code = classCode;
  const TmqDrawRule* rule = tmq_tile_GetRoadRule(r, v, &code);
  if (rule == nullptr) return -1;
  const int window = v->windowIndex;
  TmqMapWindow& w = r->windows[window];
  const bool translucent = w.translucency == 1;
  if (translucent && translucentStyle == nullptr && translucentRule == nullptr) {
    translucentRule = tmq_tile_FindFeatureRule(r->style, 0, kTranslucentClass, v->scaleStep, kStyleKindLine);
    if (translucentRule != nullptr && translucentRule->lineStyle != -1)
      translucentStyle = LineStyle(r, translucentRule->lineStyle);
  }
  if (rule->lineStyle == -1) return -1;
  const TmqLineStyle* a = LineStyle(r, rule->lineStyle);
  if (outStyle != nullptr) *outStyle = a;
  if (!tmq_tile_LineDraws(a)) return -1;
  const TmqLineStyle* b = rule->outlineStyle == -1 ? nullptr : LineStyle(r, rule->outlineStyle);
  if (b != nullptr && !tmq_tile_LineDraws(b)) b = nullptr;
  if (labelStyle != nullptr) {
    *labelStyle = LabelRuleOf(r, v, code);
    if (*labelStyle == nullptr) return -1;
  }
  const bool useTranslucent = translucent && translucentStyle != nullptr;
  const TmqLineStyle* p = useTranslucent ? translucentStyle : a;
  const int32_t kind = tmq_tile_LineKind(p);
  const bool perspective = v->Kind() == kViewKindPerspective;
  const int32_t extra = translucentRule != nullptr ? translucentRule->width : 0;
  if (perspective && rule->width > 0) {
    if (b != nullptr && !translucent) {
      tmq_tile_SetPenByIndex(r, b->colour, rule->width, rule->width + 2, kind, p->colour, window);
    } else if (useTranslucent) {
      tmq_tile_SetPenByIndex(r, -1, rule->width + extra, 0, kind, p->colour, window);
    } else {
      tmq_tile_SetPenByIndex(r, -1, rule->width, 0, kind, p->colour, window);
    }
  } else if (b != nullptr && !translucent) {
    tmq_tile_SetPenByIndex(r, b->colour, p->width, b->width, kind, p->colour, window);
  } else if (perspective && useTranslucent) {
    tmq_tile_SetPenByIndex(r, -1, a->width + extra, 0, kind, p->colour, window);
  } else {
    tmq_tile_SetPenByIndex(r, -1, p->width, 0, kind, p->colour, window);
  }
  if (perspective && ((r->display.mapFlags >> 16) & 7u) == 0) tmq_tile_SetRowWidths(r, v, rule->width, 0);
  return 0;
}

int tmq_tile_DrawRoadPass(TmqTileRenderer* r, TmqTileView* v, int32_t passMode, int32_t labelMode, int window) {
  if (r == nullptr || v == nullptr || window < 0 || window >= kMapWindowCount) return kDrawBadWindow;
  TmqMapWindow& w = r->windows[window];
  if (w.workArea == nullptr || w.workArea->cellList == nullptr) return kDrawNoWorkArea;
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
  SetArrowStyle(r, window);
  const int layer = s.roadLayer == 23 ? 23 : 2;
  const int16_t roadKind = layer == 23 ? 17 : 5;
  int32_t count = kWorkCellCount;
  int32_t* cells = w.workArea->cellList;
  const int rc = tmq_tile_ListViewCells(r, layer == 23 ? kCellKindRoadNet : kCellKindRoads, v, cells, &count);
  if (rc != 0) return rc;
  TmqFillAreaHold fill(r);
  if (!fill.ok()) return kDrawNoFillWorkArea;
  const TmqLineStyle* translucentStyle = nullptr;
  const TmqDrawRule* translucentRule = nullptr;
  if (w.translucency == 1) {
    translucentRule = tmq_tile_FindFeatureRule(r->style, 0, kTranslucentClass, v->scaleStep, kStyleKindLine);
    if (translucentRule != nullptr && translucentRule->lineStyle != -1)
      translucentStyle = LineStyle(r, translucentRule->lineStyle);
  }
  const bool perspective = v->Kind() == kViewKindPerspective;
  const int32_t scale = tmq_tile_FilterScale(r, v);
  const bool depthOption = (r->options & 1u) != 0;
  return tmq_tile_DrawPassCells(r, cells, count, layer, [&](TmqDalCell& cell) {
    const int32_t cls = cell.group.word;
    const int16_t kind = cell.group.type;
    if (kind != roadKind) return false;
    if (kind == 5 ? cell.group.attrs16 == 0 : cell.group.attrs32 == 0) return false;
    const bool visible = kind == 5 ? tmq_tile_IsVisibleAtZoom(cell.group.attrs16, scale, cls) != 0
                                   : tmq_tile_IsInScaleBand(static_cast<uint32_t>(cell.group.attrs32), scale) != 0;
    if (!visible || tmq_tile_IsClassShown(r, kind, cls) == 0 || tmq_tile_IsClassSuffixShown(r, cls) == 0) return false;
    const TmqLineStyle* style = nullptr;
    const TmqLabelRule* labelStyle = nullptr;
    if (tmq_tile_SetupRoadStyle(r, v, cls, translucentStyle, translucentRule, &style,
                                labelMode != 0 ? &labelStyle : nullptr) != 0)
      return false;
    const uint8_t savedDepthOn = w.depthOn, savedTests = w.pixelTestFlags;
    if (!perspective && v->scale > kDepthScaleLimit && w.depthBuffer != nullptr && depthOption) {
      const int32_t suffix = cls % 100;
      if (w.penBorderWidth > 0 || suffix == 60 || suffix == 66) {
        w.depthOn = 1;
        w.pixelTestFlags = 0;
        tmq_tile_SetDepthMode(r, 0x1083, 6, window);
        const double factor = suffix == 66 ? 120.0 : (suffix == 60 ? 60.0 : 20.0);
        if (w.levelHeights != nullptr) std::fill_n(w.levelHeights, 5, static_cast<float>(v->metresPerPixelX * factor));
      } else {
        tmq_tile_SetDepthMode(r, 0, 0, window);
      }
    }
    while (tmq_dal_next_record(&cell) != nullptr) {
      if (s.stepHook != nullptr) s.stepHook(s.host, window, v, 7);
      tmq_tile_DrawRoadFeature(r, window, &cell, v, &style, passMode, labelMode, cls, w.workArea->screenPoints,
                               labelStyle);
      if (tmq_tile_DrawCancelled(r)) break;
    }
    w.depthOn = savedDepthOn;
    w.pixelTestFlags = savedTests;
    return true;
  });
}
