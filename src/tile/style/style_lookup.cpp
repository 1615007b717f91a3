/*
 * Resolves style questions against the loaded tables: a scale step maps to a rule group, a class
 * within that group to a rule, and the rule's indexes to line, fill or text styles and colours.
 * tmq_tile_FirstRuleOfStep and tmq_tile_FirstLabelRuleOfStep find where a group begins, and the
 * rule searches walk on from such a start until the group number changes, so rules of one group
 * must lie next to each other. Many searches fall back to the first record instead of failing, so
 * a non-null result does not prove a match. Lookup results point into the tables and are not
 * copies. Apart from the point marks and collision lists, which are filled or cleared here, the
 * tables are only read.
 */
#include "tile/style/style_lookup.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "dal/data_path.h"

namespace {

inline constexpr uint32_t kColourNone = 0xFFFFFFFFu;
inline constexpr uint32_t kOpaque = 0xFF000000u;
// Same bits as kColourNone, but this is a result handed to the caller, while kColourNone is a
// marker found in the stored table.
inline constexpr uint32_t kNightOutOfRange = 0xFFFFFFFFu;
inline constexpr uint32_t kDayOutOfRange = 0xFF000000u;
inline constexpr int kShieldMaxLength = 6;

// The renderer's own class priority list, highest first.
constexpr int32_t kDefaultPriority[] = {2210, 2201, 2202, 2203, 2204, 2205, 2001, 2002, 2003, 2004,
                                        1807, 1801, 1802, 1803, 1804, 1805, 1806, 1601, 1602, 1603,
                                        1604, 1606, 1607, 1608, 1609, 1610, 1611, 1605};

bool IsLineKind(int kind) { return kind == kStyleKindLine || kind == kStyleKindLineB || kind == kStyleKindLineC; }

uint32_t LabelCatchAll(uint32_t cls) {
  if (cls >= kLabelCatchAllHigh) return kLabelCatchAllHigh;
  if (cls >= kLabelCatchAllMid) return kLabelCatchAllMid;
  return kLabelCatchAllLow;
}

// First catch-all label rule for the class among the rules from `from` that
// share the group of rule[from]; -1 when none.
int FindCatchAll(const TmqStyleTables* t, int from, uint32_t cls) {
  // The group is read from the rule at `from`, not from the scale step, so `from` must already be
  // a valid index; tmq_tile_FindLabelRule checks this before calling.
  const uint32_t group = t->labelRules[from].group;
  const uint32_t catch_all = LabelCatchAll(cls);
  for (int i = from; i < t->labelRuleCount && t->labelRules[i].group == group; ++i) {
    if (t->labelRules[i].classValue == catch_all) return i;
  }
  return -1;
}

// Narrow text is read as unsigned bytes, so a byte of 0x80 or more stays a positive character code
// instead of being sign-extended.
char16_t CharAt(const void* text, bool narrow, int i) {
  return narrow ? static_cast<char16_t>(static_cast<const uint8_t*>(text)[i]) : static_cast<const char16_t*>(text)[i];
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// The glyph entry (of the first kind's numbering) for the character at position,
// -1 when it has none.
int ShieldGlyphEntry(const void* text, bool narrow, int length, int position) {
  // Text longer than kShieldMaxLength is refused as a whole, not shortened, so none of its
  // characters gets a glyph.
  if (text == nullptr || length < 0 || length > kShieldMaxLength || position < 0 || position >= length) return -1;
  const char16_t c = Upper(CharAt(text, narrow, position));
  const bool digit = IsDigit(c);
  if (!digit && c != u'E' && c != u'G' && c != u'N' && c != u'S' && c != u'W') return -1;
  // After a leading S only digits have glyphs. In "S20" position 0 gives kGlyphLeadingS and
  // position 1 gives kGlyphSDigits + 2; a letter after the S gives -1.
  if (Upper(CharAt(text, narrow, 0)) == u'S') {
    if (position == 0) return kGlyphLeadingS;
    return digit ? kGlyphSDigits + (c - u'0') : -1;
  }
  // The first character does not select its own glyph here: an accepted letter other than S, or a
  // digit, gives the same entry.
  if (position == 0) return kGlyphLeadingOther;
  if (position == 1) return digit ? kGlyphSecondDigits + (c - u'0') : -1;
  // From position 3 on, digits move to the tail set when the text has five or more characters, or
  // when a four-character text has a letter at position 2. In "G2012" the 1 at position 3 gives
  // kGlyphTailDigits + 1, in "G2E1" likewise, but in "G201" it stays in the second-digit set.
  // Letters drop through to the direction glyphs below.
  if (position >= 3) {
    if ((position >= 4 || length >= 5) && digit) return kGlyphTailDigits + (c - u'0');
    if (position == 3 && length < 5 && digit && !IsDigit(CharAt(text, narrow, 2))) {
      return kGlyphTailDigits + (c - u'0');
    }
  }
  if (digit) return kGlyphSecondDigits + (c - u'0');
  switch (c) {
    case u'E':
      return kGlyphDirectionE;
    case u'N':
      return kGlyphDirectionN;
    case u'S':
      return kGlyphDirectionS;
    case u'W':
      return kGlyphDirectionW;
    default:
      return -1;
  }
}

// The list order decides: whichever value is met first wins, -1 for a and 1 for b. Equal values
// that are listed give -1, because a is tested first. 0 means neither is listed, or there is no
// list, and lets the caller try another one.
int WalkPriority(const int32_t* list, int count, int32_t a, int32_t b) {
  for (int i = 0; list != nullptr && i < count; ++i) {
    if (list[i] == a) return -1;
    if (list[i] == b) return 1;
  }
  return 0;
}

}  // namespace

// The three line kinds share one table, so the kind only decides whether an answer is given, not
// which record.
const TmqLineStyle* tmq_tile_GetLineStyle(const TmqStyleTables* t, int kind, int index) {
  if (t == nullptr || !IsLineKind(kind) || index < 0 || index >= kStyleLineStyleCount) return nullptr;
  return &t->lineStyles[index];
}

const TmqFillStyle* tmq_tile_GetFillStyle(const TmqStyleTables* t, int index) {
  if (t == nullptr || index < 0 || index >= kStyleFillStyleCount) return nullptr;
  return &t->fillStyles[index];
}

const TmqTextStyle* tmq_tile_GetTextStyle(const TmqStyleTables* t, int index) {
  if (t == nullptr || index < 0 || index >= kStyleTextStyleCount) return nullptr;
  return &t->textStyles[index];
}

// The caller must cast the result by the kind it passed: TmqLineStyle for the line kinds,
// TmqFillStyle for fill, TmqTextStyle for text.
const void* tmq_tile_GetStyle(const TmqStyleTables* t, int kind, int index) {
  if (IsLineKind(kind)) return tmq_tile_GetLineStyle(t, kind, index);
  if (kind == kStyleKindFill) return tmq_tile_GetFillStyle(t, index);
  if (kind == kStyleKindText) return tmq_tile_GetTextStyle(t, index);
  return nullptr;
}

// Colours of the new format carry their own alpha and are returned untouched. In the older form
// the none marker becomes 0, fully transparent, and a value with an empty top byte is made opaque:
// 0x00336699 gives 0xFF336699.
uint32_t tmq_tile_GetColour(int index, const TmqStyleTables* t) {
  const bool night = t != nullptr && t->settings.colourTable == 1;
  if (t == nullptr || index < 0 || index >= kStyleColourCount) return night ? kNightOutOfRange : kDayOutOfRange;
  const uint32_t stored = night ? t->nightColours[index] : t->dayColours[index];
  if (t->newFormat) return stored;
  // This must come after the newFormat test, since with alpha the same bits are an ordinary
  // colour.
  if (stored == kColourNone) return 0;
  return stored < 0x1000000u ? stored | kOpaque : stored;
}

// A step outside the table gives group 0, which is also the group searched for kStyleKindLine and
// for label flag 1, so callers that need to tell these apart check the step first.
int32_t tmq_tile_MapStyleGroup(const TmqStyleTables* t, int step) {
  if (t == nullptr || step < 0 || step >= t->scale2dCount) return 0;
  return t->scales2d[step];
}

// The binary search needs the symbols sorted by ascending id. An unknown id gives the first
// symbol; compare the id of the result to detect that.
const TmqSymbolRecord* tmq_tile_FindSymbolById(const TmqStyleTables* t, uint32_t id) {
  if (t == nullptr || t->symbolCount == 0) return nullptr;
  const TmqSymbolRecord* begin = t->symbols;
  const TmqSymbolRecord* end = t->symbols + std::min<int>(t->symbolCount, kStyleSymbolCapacity);
  const TmqSymbolRecord* it =
      std::lower_bound(begin, end, id, [](const TmqSymbolRecord& r, uint32_t v) { return r.id < v; });
  return (it != end && it->id == id) ? it : begin;
}

// kStyleKindLine searches group 0 from the first rule, though `start` must still be a valid index.
// The other line kinds search the step's group from `start`; if the rule there belongs to another
// group, both loops end at once and that rule itself is returned.
const TmqDrawRule* tmq_tile_FindFeatureRule(const TmqStyleTables* t, int start, uint32_t cls, int step, int kind) {
  if (t == nullptr || !IsLineKind(kind) || start < 0 || start >= t->ruleCount) return nullptr;
  uint32_t group = 0;
  if (kind == kStyleKindLine) {
    start = 0;
  } else {
    if (step >= t->scale2dCount) return &t->rules[start];
    group = static_cast<uint32_t>(tmq_tile_MapStyleGroup(t, step));
  }
  for (int i = start; i < t->ruleCount && t->rules[i].group == group; ++i) {
    if (t->rules[i].classValue == cls) return &t->rules[i];
  }
  // The looser match runs as a second pass so that an exact rule later in the group beats an
  // earlier near match. Outside group 0 the last two digits are enough: class 2201 accepts a rule
  // for 1801, as both leave 1.
  for (int i = start; i < t->ruleCount && t->rules[i].group == group; ++i) {
    const uint32_t c = t->rules[i].classValue;
    if (c == cls || (group != 0 && c % 100 == cls % 100)) return &t->rules[i];
  }
  return &t->rules[start];
}

// Gives null for an unlisted class, where tmq_tile_GetClassStyle falls back to the first record's
// fill style.
const TmqFillStyle* tmq_tile_FindClassStyle(const TmqStyleTables* t, uint32_t cls) {
  if (t == nullptr) return nullptr;
  for (int i = 0; i < t->classStyleCount; ++i) {
    if (t->classStyles[i].classValue == cls) return tmq_tile_GetFillStyle(t, t->classStyles[i].fillStyle);
  }
  return nullptr;
}

const TmqFillStyle* tmq_tile_GetClassStyle(const TmqStyleTables* t, uint32_t cls) {
  if (t == nullptr || t->classStyleCount == 0) return nullptr;
  for (int i = 0; i < t->classStyleCount; ++i) {
    if (t->classStyles[i].classValue == cls) return tmq_tile_GetFillStyle(t, t->classStyles[i].fillStyle);
  }
  return tmq_tile_GetFillStyle(t, t->classStyles[0].fillStyle);
}

const TmqClassRecord* tmq_tile_FindClassEntry(const TmqStyleTables* t, uint32_t cls) {
  if (t == nullptr || t->classCount == 0) return nullptr;
  for (int i = 0; i < t->classCount; ++i) {
    if (t->classes[i].classValue == cls) return &t->classes[i];
  }
  return &t->classes[0];
}

// Tries the exact class in the step's group, then the catch-all in the group at `start`, then the
// catch-all in the group of rule 0, and finally rule 0 itself. Null therefore means only that
// there are no tables or no label rules.
const TmqLabelRule* tmq_tile_FindLabelRule(const TmqStyleTables* t, int start, uint32_t cls, int step, int flag) {
  if (t == nullptr || t->labelRuleCount == 0) return nullptr;
  uint32_t group = 0;
  if (flag == 1) {
    start = 0;
  } else {
    if (start < 0 || start >= t->labelRuleCount || step >= t->scale2dCount) return &t->labelRules[0];
    group = static_cast<uint32_t>(tmq_tile_MapStyleGroup(t, step));
  }
  for (int i = start; i < t->labelRuleCount && t->labelRules[i].group == group; ++i) {
    if (t->labelRules[i].classValue == cls) return &t->labelRules[i];
  }
  if (const int i = FindCatchAll(t, start, cls); i >= 0) return &t->labelRules[i];
  if (start != 0) {
    if (const int i = FindCatchAll(t, 0, cls); i >= 0) return &t->labelRules[i];
  }
  return &t->labelRules[0];
}

// When no rule has the group the count is returned, one past the last index. As a start,
// tmq_tile_FindFeatureRule answers that with null.
int tmq_tile_FirstRuleOfStep(const TmqStyleTables* t, int step) {
  if (t == nullptr) return 0;
  const uint32_t group = static_cast<uint32_t>(tmq_tile_MapStyleGroup(t, step));
  for (int i = 0; i < t->ruleCount; ++i) {
    if (t->rules[i].group == group) return i;
  }
  return t->ruleCount;
}

int tmq_tile_FirstLabelRuleOfStep(const TmqStyleTables* t, int step) {
  if (t == nullptr) return 0;
  const uint32_t group = static_cast<uint32_t>(tmq_tile_MapStyleGroup(t, step));
  for (int i = 0; i < t->labelRuleCount; ++i) {
    if (t->labelRules[i].group == group) return i;
  }
  return t->labelRuleCount;
}

int tmq_tile_GetLabelDrawStyle(const TmqStyleTables* t, const TmqStyleView& view, uint32_t cls,
                               TmqLabelDrawStyle* out) {
  if (out == nullptr) return kLabelNoRule;
  *out = TmqLabelDrawStyle{};
  const TmqLabelRule* rule = tmq_tile_FindLabelRule(t, view.firstRule, cls, view.step, 0);
  if (rule == nullptr) return kLabelNoRule;
  // The perspective text style applies only when the view is both perspective and software; either
  // one alone uses the ordinary style.
  const int index = (view.perspective && view.software) ? rule->perspectiveTextStyle : rule->textStyle;
  const TmqTextStyle* style = tmq_tile_GetTextStyle(t, index);
  if (style == nullptr) return kLabelNoRule;
  out->textColour = tmq_tile_GetColour(style->colour, t);
  out->mode = style->effect;
  out->fontSize = style->size;
  // effectValue has two meanings: a colour index for halo and outline, a plain number for
  // kTextEffectValue. For other effects both outputs keep their defaults.
  if (style->effect == kTextEffectHalo || style->effect == kTextEffectOutline) {
    out->secondColour = tmq_tile_GetColour(style->effectValue, t);
  } else if (style->effect == kTextEffectValue) {
    out->value = style->effectValue;
  }
  return 0;
}

// Picks the first band whose threshold lies above point_y, so thresholds must ascend. With
// thresholds 200 and 400, a y of 199 takes the first band and 200 the second; 500 is past both and
// still takes the last.
int tmq_tile_SelectLabelBand(const TmqStyleTables* t, int32_t point_y) {
  if (t == nullptr || t->labelBandCount < 1 || t->labelBandCount > kStyleLabelBandCapacity) return 2;
  const int k = t->labelBandCount;
  for (int i = 0; i < k; ++i) {
    if (static_cast<int32_t>(t->labelBands[i].threshold) > point_y) return t->labelBands[i].value;
  }
  return t->labelBands[k - 1].value;
}

// Without a class record the sizes are built in and the value is -1. With one, a flat view chooses
// by type, while a perspective view, or no view at all, chooses by the band at point_y.
int tmq_tile_GetLabelStyle(const TmqStyleTables* t, const TmqClassRecord* record, const TmqStyleView* view, int type,
                           int32_t point_y, TmqLabelSize* out) {
  if (out == nullptr) return -1;
  *out = TmqLabelSize{};
  int size_class = 2;
  if (record == nullptr) {
    static constexpr int16_t kSizes[] = {16, 20, 24};
    size_class = type == 1 ? 0 : type == 2 ? 1 : 2;
    out->sizeClass = static_cast<int16_t>(size_class);
    out->size = out->size2 = kSizes[size_class];
    out->value = -1;
    return 0;
  }
  if (view != nullptr && !view->perspective) {
    // Both fixed fields must be non-negative to override the type. Size class 3 marks this case
    // and is not an index into the three sizes.
    if (record->fixedValue >= 0 && record->fixedSize >= 0) {
      out->sizeClass = 3;
      out->size = out->size2 = record->fixedSize;
      out->value = record->fixedValue;
      return 0;
    }
    // The order differs from the branch without a record: here type 2 takes entry 0 and type 1
    // entry 1.
    size_class = type == 2 ? 0 : type == 1 ? 1 : 2;
  } else {
    const int band = tmq_tile_SelectLabelBand(t, point_y);
    out->band = static_cast<int16_t>(band);
    // A band other than 0 or 1 becomes 2, which keeps the index inside the three-entry arrays;
    // out->band still holds the unclamped number.
    size_class = band == 0 ? 0 : band == 1 ? 1 : 2;
  }
  out->sizeClass = static_cast<int16_t>(size_class);
  out->size = out->size2 = record->sizes[size_class];
  out->value = record->values[size_class];
  return 0;
}

const TmqShieldGlyph* tmq_tile_GetRoadShieldGlyph(const TmqStyleTables* t, const void* text, bool narrow, int length,
                                                  int position, bool second_set) {
  if (t == nullptr) return nullptr;
  const int entry = ShieldGlyphEntry(text, narrow, length, position);
  if (entry < 0) return nullptr;
  // The second set is used only when exactly two are loaded; otherwise the request quietly falls
  // back to the first.
  const int set = (second_set && t->glyphSetCount == 2) ? 1 : 0;
  if (set >= t->glyphSetCount) return nullptr;
  return &t->glyphSets[set].glyphs[entry];
}

const TmqShieldGlyph* tmq_tile_GetRoadShieldGlyphAlt(const TmqStyleTables* t, const void* text, bool narrow, int kind,
                                                     bool use_set, int length, int position) {
  if (t == nullptr || kind < 0 || kind > 1) return nullptr;
  const int entry = ShieldGlyphEntry(text, narrow, length, position);
  // The alternative sets start at kGlyphLeadingS, so lower entries have no counterpart and the
  // rest are shifted down by that amount.
  if (entry < kGlyphLeadingS) return nullptr;
  const int set = kind + (use_set ? t->currentAltGlyphSet : 0);
  if (set >= t->glyphSetAltCount || set >= kStyleAltGlyphSetCapacity) return nullptr;
  return &t->glyphSetsAlt[set].glyphs[entry - kGlyphLeadingS];
}

// Returns the first frame that fits, not the tightest, so the order of the table decides between
// several candidates.
const TmqShieldFrame* tmq_tile_FindShieldTemplate(const TmqStyleTables* t, uint32_t kind, uint32_t flag, int height,
                                                  int text_width, int characters) {
  if (t == nullptr) return nullptr;
  for (int i = 0; i < std::min<int>(t->frameCount, kStyleFrameCapacity); ++i) {
    const TmqShieldFrame& f = t->frames[i];
    if (f.Kind() != kind || f.Variant() != flag) continue;
    if (static_cast<int>(f.MaxCharacters()) < characters || f.height < height) continue;
    // The two width modes differ at the edge: a maximum text width may be met exactly, but text
    // plus margin must stay below the frame width. With width 40 and margin 8, text of 31 fits and
    // 32 does not.
    const bool fits = f.WidthMode() != 0 ? static_cast<int>(f.MaxTextWidth()) >= text_width
                                         : text_width + static_cast<int>(f.Margin()) < f.width;
    if (fits) return &f;
  }
  return nullptr;
}

// Works like tmq_tile_FindShieldTemplate on the alternative frames, but ignores the variant and
// reads the width mode through WidthModeAlt.
const TmqShieldFrame* tmq_tile_FindShieldTemplateAlt(const TmqStyleTables* t, uint32_t kind, int height, int text_width,
                                                     int characters) {
  if (t == nullptr) return nullptr;
  for (int i = 0; i < std::min<int>(t->frameAltCount, kStyleFrameCapacity); ++i) {
    const TmqShieldFrame& f = t->framesAlt[i];
    if (f.Kind() != kind) continue;
    if (static_cast<int>(f.MaxCharacters()) < characters || f.height < height) continue;
    const bool fits = f.WidthModeAlt() != 0 ? static_cast<int>(f.MaxTextWidth()) >= text_width
                                            : text_width + static_cast<int>(f.Margin()) < f.width;
    if (fits) return &f;
  }
  return nullptr;
}

const TmqIconRecord* tmq_tile_GetIconRecord(const TmqStyleTables* t, int index) {
  if (t == nullptr || index < 0 || index >= t->iconCount || index >= kStyleIconCapacity) return nullptr;
  return &t->icons[index];
}

// A negative result puts a first, a positive one b. The value -1 stands for no class and loses to
// a real one; when both are -1 the result is -1. The host's list is asked before the built-in one,
// which serves only pairs the host list leaves undecided.
int tmq_tile_CompareClassPriority(const TmqStyleTables* t, int32_t a, int32_t b) {
  if (b == -1) return -1;
  if (a == -1) return 1;
  if (t != nullptr) {
    if (const int r = WalkPriority(t->settings.hostPriority, t->settings.hostPriorityCount, a, b); r != 0) return r;
    // The value 1 in bits 22 and 23 of displayWord turns the built-in list off, so classes the
    // host did not list compare equal.
    if (((t->settings.displayWord >> 22) & 3u) == 1) return 0;
  }
  return WalkPriority(kDefaultPriority, static_cast<int>(std::size(kDefaultPriority)), a, b);
}

int tmq_tile_IsPlainLabelClass(uint32_t cls) {
  return (cls == 2201 || cls == 2280 || cls == 2405 || cls == 2406) ? 0 : 1;
}

int tmq_tile_GetFontSize(const TmqStyleTables* t, int code) {
  if (t != nullptr && t->newFormat) {
    if (t->settings.dpiY <= 0) return -1;
    // Converts points to pixels, rounded to nearest: 10 points at 96 DPI give 13.
    const int p = static_cast<int>(static_cast<float>(code) * static_cast<float>(t->settings.dpiY) / 72.0f + 0.5f);
    if (t->settings.unsnappedFontSizes) return p;
    // Snaps upwards to a fixed set of sizes, and a value equal to a step moves on to the next: 13
    // gives 14, but 16 gives 20. Anything from 36 up is capped at 40.
    if (p < 12) return 12;
    if (p < 14) return 14;
    if (p < 16) return 16;
    if (p < 20) return 20;
    if (p < 24) return 24;
    if (p < 28) return 28;
    if (p < 32) return 32;
    if (p < 36) return 36;
    return 40;
  }
  // Older files, and calls without tables, use size codes instead of points; an unknown code gives
  // 16.
  switch (code) {
    case 1:
      return 12;
    case 2:
      return 14;
    case 5:
      return 20;
    case 10:
      return 24;
    case 20:
      return 28;
    case 30:
      return 32;
    case 40:
      return 40;
    default:
      return 16;
  }
}

// Earlier marks win: a new one is refused when it would overlap a stored one or the table is full,
// and null covers both cases. Marks do not store a size, so the new mark's size stands for both
// squares.
const TmqPointMark* tmq_tile_PlacePointMark(TmqStyleTables* t, int32_t x, int32_t y, int32_t value, int32_t size) {
  if (t == nullptr || t->pointMarkCount >= kStylePointMarkCapacity) return nullptr;
  // Integer halving drops the odd unit, so size 15 behaves like 14. With size 10, marks 10 apart
  // on x at the same y collide and 11 apart do not.
  const int64_t h = size / 2;
  for (int i = 0; i < t->pointMarkCount; ++i) {
    const TmqPointMark& m = t->pointMarks[i];
    // Two squares of side 2h overlap, edges included, when the centres are within 2h on both axes.
    const int64_t dx = static_cast<int64_t>(x) - m.x;
    const int64_t dy = static_cast<int64_t>(y) - m.y;
    if (dx <= 2 * h && -dx <= 2 * h && dy <= 2 * h && -dy <= 2 * h) return nullptr;
  }
  TmqPointMark& mark = t->pointMarks[t->pointMarkCount++];
  mark = TmqPointMark{x, y, value};
  return &mark;
}

void tmq_tile_ClearPointMarks(TmqStyleTables* t) {
  if (t == nullptr) return;
  std::fill(std::begin(t->pointMarks), std::end(t->pointMarks), TmqPointMark{});
  t->pointMarkCount = 0;
}

void tmq_tile_ClearCollisionLists(TmqStyleTables* t) {
  if (t == nullptr) return;
  for (int list = 0; list < kStyleCollisionListCount; ++list) {
    std::fill(std::begin(t->collisionLists[list]), std::end(t->collisionLists[list]), TmqCollisionRect{});
    t->collisionCounts[list] = 0;
  }
}

int tmq_tile_CheckTextKind(const TmqStyleTables*, const void*) { return 1; }

// The answer depends on the number tmq_dal_is_ready returns, not on the arguments: 1, 2, 4, 5 and
// 7 give 0, other values give 1.
int tmq_tile_IsTextKindSpecial(const TmqStyleTables*, const void*) {
  const int kind = tmq_dal_is_ready();
  return (kind < 1 || kind > 7 || kind == 3 || kind == 6) ? 1 : 0;
}
