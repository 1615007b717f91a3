/*
 * Picks the pen that draws a route class in a window. It looks up the drawing rule of the class at
 * the view's scale step, turns the rule's style numbers into a line style and an optional outline
 * style, then sets the row widths and the pen from the same line width.
 */
#include "tile/render/route_style.h"

#include "tile/style/style_lookup.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"

namespace {

inline constexpr int16_t kNoOutline = -1;
inline constexpr int32_t kOutlineExtra = 2;  // a perspective width's outline: one pixel each side

}  // namespace

int tmq_tile_GetRouteStyle(TmqTileRenderer* r, const TmqTileView* view, int lineKind, uint32_t cls, int window) {
  if (r == nullptr || r->style == nullptr || view == nullptr) return -1;
  const TmqStyleTables* t = r->style;
  const int kind = (lineKind == kStyleKindLineB || lineKind == kStyleKindLineC) ? lineKind : kStyleKindLine;
  const TmqDrawRule* rule = tmq_tile_FindFeatureRule(t, view->ruleRow16, cls, view->scaleStep, kind);
  // A rule found for another class value is not taken: row 0 is searched with the plain line kind
  // instead, and a miss there ends in -1.
  if (rule != nullptr && rule->classValue != cls) rule = tmq_tile_FindFeatureRule(t, 0, cls, view->scaleStep, kStyleKindLine);
  if (rule == nullptr) return -1;
  const TmqLineStyle* style = tmq_tile_GetLineStyle(t, kind, rule->lineStyle);
  if (style == nullptr) return 0;
  const TmqLineStyle* outline =
      rule->outlineStyle != kNoOutline ? tmq_tile_GetLineStyle(t, kind, rule->outlineStyle) : nullptr;
  const int32_t outlineColour = outline != nullptr ? outline->colour : -1;
  if (view->Kind() == kViewKindPerspective && rule->width > 0) {
    // In perspective the rule's width replaces the style's own: width 6 gives an outline of 8 with
    // an outline style and 0 without one.
    const int32_t w = rule->width;
    tmq_tile_SetRowWidths(r, view, w, 0);
    tmq_tile_SetPenByIndex(r, outlineColour, w, outline != nullptr ? w + kOutlineExtra : 0, style->secondColour,
                           style->colour, window);
    return 0;
  }
  tmq_tile_SetRowWidths(r, view, style->width, 0);
  tmq_tile_SetPenByIndex(r, outlineColour, style->width, outline != nullptr ? outline->width : 0, style->secondColour,
                         style->colour, window);
  return 0;
}
