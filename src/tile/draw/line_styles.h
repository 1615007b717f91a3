// How the passes read a line style: its pattern kind, and whether it draws at all.
#pragma once

#include "tile/style/style_tables.h"

inline constexpr int16_t kLineKindPlain = 0;
inline constexpr int16_t kLineKindDashed = 1;
inline constexpr int16_t kLineKindTicks = 5;
inline constexpr int16_t kLineKindTwoColour = 20;

// The style's pattern kind. The third field of a style record holds a pattern kind
// only when it names one the pattern stroker draws (dashed, two-colour) or the tick
// kind; style files also keep a second colour there, which strokes plain.
inline int16_t tmq_tile_LineKind(const TmqLineStyle* style) {
  if (style == nullptr) return kLineKindPlain;
  const int16_t k = style->PatternKind();
  return (k == kLineKindDashed || k == kLineKindTwoColour || k == kLineKindTicks) ? k : kLineKindPlain;
}

// A style draws when it has a colour and a width; the "hidden" styles of the
// catch-all rules (no colour, width 0) draw nothing.
inline bool tmq_tile_LineDraws(const TmqLineStyle* style) {
  return style != nullptr && style->width > 0 && style->colour >= 0;
}

// Fields of a class style (12-byte fill style record) beyond its fill colour.
inline int16_t tmq_tile_ClassOutlineIndex(const TmqFillStyle* s) {
  return static_cast<int16_t>(s->unread[0] | s->unread[1] << 8);
}
inline int16_t tmq_tile_ClassOutlineWidth(const TmqFillStyle* s) {
  return static_cast<int16_t>(s->unread[2] | s->unread[3] << 8);
}
// The fill information handed to a host fill: the value, shifted right by 18 when
// the style's flag byte is set.
inline uint32_t tmq_tile_ClassFillInfo(const TmqFillStyle* s) { return s->flag != 0 ? s->value >> 18 : s->value; }
