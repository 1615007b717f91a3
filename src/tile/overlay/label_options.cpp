// Text style and font of a label class.
#include "tile/overlay/label_options.h"

#include "tile/style/style_lookup.h"

const TmqTextStyle* tmq_tile_GetLabelTextStyle(const TmqStyleTables* t, const TmqTileView* view, int32_t classCode,
                                               bool softwareWindow) {
  if (t == nullptr || view == nullptr) return nullptr;
  const TmqLabelRule* rule =
      tmq_tile_FindLabelRule(t, view->ruleRow12, static_cast<uint32_t>(classCode), view->scaleStep, 0);
  if (rule == nullptr) return tmq_tile_GetTextStyle(t, 0);
  const bool perspective = view->Kind() == kViewKindPerspective && softwareWindow;
  return tmq_tile_GetTextStyle(t, perspective ? rule->perspectiveTextStyle : rule->textStyle);
}

int32_t tmq_tile_GetLabelFont(const TmqStyleTables* t, const TmqTileView* view, bool isRoadNumber, int32_t classCode,
                              bool softwareWindow, int32_t* outPixels, uint32_t* outColour) {
  const TmqTextStyle* s =
      tmq_tile_GetLabelTextStyle(t, view, isRoadNumber ? classCode + 1000000 : classCode, softwareWindow);
  if (s == nullptr) return -1;
  if (outPixels != nullptr) *outPixels = tmq_tile_GetFontSize(t, s->size);
  if (outColour != nullptr) *outColour = tmq_tile_GetColour(s->colour, t);
  return s->size;
}
