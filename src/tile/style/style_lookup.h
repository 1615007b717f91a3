// Lookups over the style tables: styles by kind and index, colours by day and by
// night, drawing and label rules by class and scale step with their fall-backs,
// class records and styles, symbols, road-shield glyphs and frames, font sizes,
// label size bands, class priority and the point-mark list. None of them
// allocates; a pointer answer points into the tables and is null when absent.
#pragma once

#include <cstdint>

#include "tile/style/style_tables.h"

// Style kinds: 1, 4 and 5 line styles (one table), 2 fill styles, 3 text styles.
inline constexpr int kStyleKindLine = 1;
inline constexpr int kStyleKindFill = 2;
inline constexpr int kStyleKindText = 3;
inline constexpr int kStyleKindLineB = 4;
inline constexpr int kStyleKindLineC = 5;

inline constexpr int kLabelNoRule = -10;  // no label rule or no text style

// The record of that kind and index: a TmqLineStyle, TmqFillStyle or TmqTextStyle.
const void* tmq_tile_GetStyle(const TmqStyleTables* t, int kind, int index);
const TmqLineStyle* tmq_tile_GetLineStyle(const TmqStyleTables* t, int kind, int index);
const TmqFillStyle* tmq_tile_GetFillStyle(const TmqStyleTables* t, int index);
const TmqTextStyle* tmq_tile_GetTextStyle(const TmqStyleTables* t, int index);

// Colour of the palette the colour-table selector names (1 night, else day).
uint32_t tmq_tile_GetColour(int index, const TmqStyleTables* t);

// Scale of a 2-D scale step: the group of that step's rules; 0 outside the table.
int32_t tmq_tile_MapStyleGroup(const TmqStyleTables* t, int step);

const TmqSymbolRecord* tmq_tile_FindSymbolById(const TmqStyleTables* t, uint32_t id);
// A drawing rule for the class at a scale step, searched from `start` (the first
// rule of the step's group); the group's first rule when the class has none.
const TmqDrawRule* tmq_tile_FindFeatureRule(const TmqStyleTables* t, int start, uint32_t cls, int step, int kind);
const TmqFillStyle* tmq_tile_GetClassStyle(const TmqStyleTables* t, uint32_t cls);
const TmqFillStyle* tmq_tile_FindClassStyle(const TmqStyleTables* t, uint32_t cls);
const TmqClassRecord* tmq_tile_FindClassEntry(const TmqStyleTables* t, uint32_t cls);
// Label rule for the class: flag 1 searches the default group from the first rule.
const TmqLabelRule* tmq_tile_FindLabelRule(const TmqStyleTables* t, int start, uint32_t cls, int step, int flag);
// First rule of a step's group (the index the view records keep per step); the
// rule count when no rule has that group.
int tmq_tile_FirstRuleOfStep(const TmqStyleTables* t, int step);
int tmq_tile_FirstLabelRuleOfStep(const TmqStyleTables* t, int step);

// The view a label is drawn for.
struct TmqStyleView {
  int32_t firstRule = 0;  // first label rule of the step's group
  int32_t step = 0;       // 2-D scale step
  bool perspective = false;
  bool software = true;  // the window is drawn by the software rasteriser
};

struct TmqLabelDrawStyle {
  int16_t mode = 0;
  int16_t fontSize = 0;
  int32_t value = 0;
  uint32_t secondColour = 0;
  uint32_t textColour = 0;
};
int tmq_tile_GetLabelDrawStyle(const TmqStyleTables* t, const TmqStyleView& view, uint32_t cls, TmqLabelDrawStyle* out);

struct TmqLabelSize {
  int16_t band = 0;
  int16_t sizeClass = 0;  // 0, 1, 2, or 3 for the fixed size
  int16_t size = 0;
  int16_t size2 = 0;
  int32_t value = 0;
};
// view null: a perspective lookup by band. point_y is the label's screen row.
int tmq_tile_GetLabelStyle(const TmqStyleTables* t, const TmqClassRecord* record, const TmqStyleView* view, int type,
                           int32_t point_y, TmqLabelSize* out);
int tmq_tile_SelectLabelBand(const TmqStyleTables* t, int32_t point_y);

// Road-number shields. The text is 16-bit characters, or 8-bit when `narrow`.
const TmqShieldGlyph* tmq_tile_GetRoadShieldGlyph(const TmqStyleTables* t, const void* text, bool narrow, int length,
                                                  int position, bool second_set);
const TmqShieldGlyph* tmq_tile_GetRoadShieldGlyphAlt(const TmqStyleTables* t, const void* text, bool narrow, int kind,
                                                     bool use_set, int length, int position);
const TmqShieldFrame* tmq_tile_FindShieldTemplate(const TmqStyleTables* t, uint32_t kind, uint32_t flag, int height,
                                                  int text_width, int characters);
const TmqShieldFrame* tmq_tile_FindShieldTemplateAlt(const TmqStyleTables* t, uint32_t kind, int height, int text_width,
                                                     int characters);

// Icon record by index; null outside 0..count-1.
const TmqIconRecord* tmq_tile_GetIconRecord(const TmqStyleTables* t, int index);

// -1 when a ranks first, 1 when b does, 0 when no list decides.
int tmq_tile_CompareClassPriority(const TmqStyleTables* t, int32_t a, int32_t b);
// 0 for the classes 2201, 2280, 2405 and 2406, else 1.
int tmq_tile_IsPlainLabelClass(uint32_t cls);
// Pixel size of a font size code (old files) or point size (new files).
int tmq_tile_GetFontSize(const TmqStyleTables* t, int code);

// Point marks: the new entry, or null when the list is full or the point's square
// overlaps a listed one.
const TmqPointMark* tmq_tile_PlacePointMark(TmqStyleTables* t, int32_t x, int32_t y, int32_t value, int32_t size);
void tmq_tile_ClearPointMarks(TmqStyleTables* t);
void tmq_tile_ClearCollisionLists(TmqStyleTables* t);

// Text kinds: the check always answers 1; a text is special when the data engine's
// text kind code is outside 1..7 or is 3 or 6.
int tmq_tile_CheckTextKind(const TmqStyleTables* t, const void* text);
int tmq_tile_IsTextKindSpecial(const TmqStyleTables* t, const void* text);
