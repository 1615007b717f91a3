// Every lookup of the style tables over what a (damaged) style file loaded: all
// styles and the colours they name, font sizes, label draw styles and sizes at
// every step, rules and label rules for every class the tables mention, symbols,
// class records and styles, road-shield glyphs and frames.
#pragma once

#include <cstdint>
#include <string>

#include "tile/style/style.h"

namespace fuzz {

inline void ExerciseStyleTables(TmqStyleTables* t) {
  volatile uint32_t sink = 0;
  // The style lookups bound the index by the fixed table sizes only, whatever
  // loaded: the indices at and around each bound reach all they do.
  for (int kind = 0; kind <= 6; ++kind) {
    for (int i : {-1, 0, 1, kStyleFillStyleCount - 1, kStyleFillStyleCount, kStyleTextStyleCount - 1,
                  kStyleTextStyleCount, kStyleLineStyleCount - 1, kStyleLineStyleCount}) {
      if (tmq_tile_GetStyle(t, kind, i) != nullptr) sink = sink + 1;
    }
  }
  for (const TmqLineStyle& s : t->lineStyles) {
    sink = sink + tmq_tile_GetColour(s.colour, t) + tmq_tile_GetColour(s.secondColour, t);
  }
  for (const TmqFillStyle& s : t->fillStyles) sink = sink + tmq_tile_GetColour(s.colour, t);
  for (const TmqTextStyle& s : t->textStyles) {
    sink = sink + tmq_tile_GetColour(s.colour, t) + static_cast<uint32_t>(tmq_tile_GetFontSize(t, s.size));
  }
  // The edge steps and a few between: each step's rule search is the same code.
  const int n = t->scale2dCount;
  for (int step : {-1, 0, 1, n / 3, n / 2, n - 1, n, n + 1}) {
    const int first = tmq_tile_FirstRuleOfStep(t, step);
    const int first_label = tmq_tile_FirstLabelRuleOfStep(t, step);
    for (int i = 0; i < t->ruleCount; i += 1 + t->ruleCount / 16) {
      for (int kind : {kStyleKindLine, kStyleKindLineB, kStyleKindLineC}) {
        if (const TmqDrawRule* r = tmq_tile_FindFeatureRule(t, first, t->rules[i].classValue, step, kind)) {
          if (const TmqLineStyle* s = tmq_tile_GetLineStyle(t, kind, r->lineStyle)) sink = sink + s->width;
          if (const TmqLineStyle* s = tmq_tile_GetLineStyle(t, kind, r->outlineStyle)) sink = sink + s->width;
        }
      }
    }
    for (int i = 0; i < t->labelRuleCount; i += 1 + t->labelRuleCount / 16) {
      const uint32_t cls = t->labelRules[i].classValue;
      for (int flag = 0; flag < 2; ++flag) {
        if (tmq_tile_FindLabelRule(t, first_label, cls, step, flag) != nullptr) sink = sink + 1;
      }
      for (bool perspective : {false, true}) {
        TmqLabelDrawStyle draw;
        sink = sink + static_cast<uint32_t>(tmq_tile_GetLabelDrawStyle(
                          t, TmqStyleView{first_label, step, perspective, true}, cls, &draw));
      }
    }
  }
  for (int i = 0; i < t->classCount; ++i) {
    const TmqClassRecord* c = tmq_tile_FindClassEntry(t, t->classes[i].classValue);
    TmqLabelSize size;
    const TmqStyleView flat{0, 0, false, true};
    for (int type = 0; type < 4; ++type) {
      tmq_tile_GetLabelStyle(t, c, &flat, type, 10, &size);
      tmq_tile_GetLabelStyle(t, c, nullptr, type, 300, &size);
    }
  }
  for (int i = 0; i < t->symbolCount; ++i) {
    const TmqSymbolRecord* s = tmq_tile_FindSymbolById(t, t->symbols[i].id);
    if (s != nullptr) sink = sink + s->id;
  }
  tmq_tile_FindSymbolById(t, 0xFFFFFFFFu);
  for (int i = 0; i < t->classStyleCount; ++i) {
    if (const TmqFillStyle* f = tmq_tile_GetClassStyle(t, t->classStyles[i].classValue)) sink = sink + f->value;
    tmq_tile_FindClassStyle(t, t->classStyles[i].classValue);
  }
  const std::u16string numbers[] = {u"S101", u"G4", u"G1501", u"N12E", u"s9", u"W", u"123456", u"G1W1x"};
  for (const std::u16string& n : numbers) {
    const int length = static_cast<int>(n.size());
    for (int pos = -1; pos <= length; ++pos) {
      for (bool second : {false, true}) {
        tmq_tile_GetRoadShieldGlyph(t, n.data(), false, length, pos, second);
        for (int kind = -1; kind <= 2; ++kind)
          tmq_tile_GetRoadShieldGlyphAlt(t, n.data(), false, kind, second, length, pos);
      }
    }
  }
  for (uint32_t kind = 0; kind < 16; ++kind) {
    for (int chars : {0, 3, 63}) {
      tmq_tile_FindShieldTemplate(t, kind, kind & 1, 16, 30, chars);
      tmq_tile_FindShieldTemplateAlt(t, kind, 16, 30, chars);
    }
  }
}

}  // namespace fuzz
