// Style lookups: styles and colours by index, drawing and label rules by class
// and scale step with their fall-backs, road-number shield glyphs and frames,
// font sizes, label bands, class priority and point marks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tile/style/style.h"

namespace {

// Builds the tables shared by the rule and label lookups. Rows sit in contiguous groups keyed by
// scale, the default group (scale 0) first. The tests compare addresses inside these arrays, so
// inserting or reordering a row shifts expected positions such as 3 and 6 for the first rules of
// steps 0 and 1.
std::unique_ptr<TmqStyleTables> StepTables() {
  auto t = std::make_unique<TmqStyleTables>();
  t->scale2dCount = 3;
  t->scales2d[0] = 5000, t->scales2d[1] = 20000, t->scales2d[2] = 100000;
  // Default group, then the groups of steps 0 and 1 (step 2 has none).
  const TmqDrawRule rules[] = {
      {0, 0, 0, -1, 0, 0},     {10, 0, 1, -1, 0, 0},       {4123, 0, 2, -1, 0, 0},   // default group
      {0, 5000, 3, -1, 0, 0},  {4123, 5000, 4, -1, 0, 0},  {123, 5000, 5, 6, 0, 0},  // step 0
      {0, 20000, 7, -1, 0, 0}, {4123, 20000, 8, -1, 0, 0},                           // step 1
  };
  std::copy(std::begin(rules), std::end(rules), t->rules);
  // The count marks where the filled rows end. It must follow the initialiser, because a start
  // equal to it (8 here) is expected to be refused.
  t->ruleCount = static_cast<uint16_t>(std::size(rules));
  const TmqLabelRule labels[] = {
      {0, 0, 0, 0},      {0, 1000000, 1, 1},    {0, 2000000, 2, 2},     // default group
      {5000, 77, 3, 4},  {5000, 1000000, 5, 5}, {5000, 1500000, 6, 6},  // step 0
      {20000, 77, 7, 7},                                                // step 1
  };
  std::copy(std::begin(labels), std::end(labels), t->labelRules);
  t->labelRuleCount = static_cast<uint16_t>(std::size(labels));
  return t;
}

}  // namespace

// Comparing addresses shows that the lookup returns the table's own entry and not an equal one
// elsewhere. Each array is probed at its last index and one past it: 127/128 for fills, 639/640
// for lines, 255/256 for texts.
TEST(StyleLookup, StylesByKindAndIndex) {
  auto t = std::make_unique<TmqStyleTables>();
  EXPECT_EQ(tmq_tile_GetStyle(t.get(), kStyleKindFill, 127), &t->fillStyles[127]);
  EXPECT_EQ(tmq_tile_GetStyle(t.get(), kStyleKindFill, 128), nullptr);
  EXPECT_EQ(tmq_tile_GetStyle(t.get(), 6, 0), nullptr);
  EXPECT_EQ(tmq_tile_GetStyle(t.get(), 0, 0), nullptr);
  // The three line kinds share one array, so the same index must give the same address for each of
  // them.
  for (int kind : {kStyleKindLine, kStyleKindLineB, kStyleKindLineC}) {
    EXPECT_EQ(tmq_tile_GetStyle(t.get(), kind, 639), &t->lineStyles[639]);
    EXPECT_EQ(tmq_tile_GetStyle(t.get(), kind, 640), nullptr);
    EXPECT_EQ(tmq_tile_GetStyle(t.get(), kind, -1), nullptr);
  }
  EXPECT_EQ(tmq_tile_GetStyle(t.get(), kStyleKindText, 255), &t->textStyles[255]);
  EXPECT_EQ(tmq_tile_GetStyle(t.get(), kStyleKindText, 256), nullptr);
}

// An index outside the palette gives an opaque default instead of a failure: black for day, white
// for night. In old files a zero alpha is filled in, so 0x123456 becomes 0xFF123456, while
// 0x80ABCDEF already has an alpha and is kept.
TEST(StyleLookup, ColoursByPaletteAndFormat) {
  auto t = std::make_unique<TmqStyleTables>();
  t->dayColours[3] = 0x123456;
  t->nightColours[3] = 0x654321;
  t->dayColours[4] = 0xFFFFFFFF;
  t->dayColours[5] = 0x80ABCDEF;
  struct Case {
    bool new_format;
    uint8_t night;
    int index;
    uint32_t expected;
  };
  const Case cases[] = {
      {false, 0, 3, 0xFF123456},
      {false, 1, 3, 0xFF654321},  // old files: opaque alpha added
      {false, 0, 4, 0},           // old files: all ones means no colour
      {false, 0, 5, 0x80ABCDEF},  // a stored alpha stays
      {true, 0, 3, 0x123456},
      {true, 0, 4, 0xFFFFFFFF},  // new files: as stored
      {false, 0, 1024, 0xFF000000},
      {false, 1, 1024, 0xFFFFFFFF},
      {true, 0, -1, 0xFF000000},
  };
  for (const Case& c : cases) {
    // Both switches are set for every row because all rows share one table; otherwise a row would
    // inherit the format or palette of the row before it.
    t->newFormat = c.new_format;
    t->settings.colourTable = c.night;
    // The night flag is a uint8_t, which a stream would print as a character, so it is converted
    // to int for the failure message.
    EXPECT_EQ(tmq_tile_GetColour(c.index, t.get()), c.expected) << c.index << " night " << int(c.night);
  }
}

// The lookup tries the exact class, then the class modulo 100, then the group's first rule. Both
// 4123 and 123 leave 23, so at step 0 a request for 123 could match rule 4, yet the exact rule 5
// wins. At step 1 only 4123 exists, so rule 7 answers.
TEST(StyleLookup, FeatureRulesByStepWithFallbacks) {
  auto t = StepTables();
  const int step0 = tmq_tile_FirstRuleOfStep(t.get(), 0);
  const int step1 = tmq_tile_FirstRuleOfStep(t.get(), 1);
  // The starts are asserted, not just expected, since the later lookups use them as their starting
  // index and would mislead if they were wrong.
  ASSERT_EQ(step0, 3);
  ASSERT_EQ(step1, 6);
  EXPECT_EQ(tmq_tile_MapStyleGroup(t.get(), 1), 20000);
  // Step 3 equals the number of steps, so it is just out of range. It maps to 0, the key of the
  // default group, as does a negative step.
  EXPECT_EQ(tmq_tile_MapStyleGroup(t.get(), 3), 0);
  EXPECT_EQ(tmq_tile_MapStyleGroup(t.get(), -1), 0);
  // Kind 1 always reads the default group from the first rule.
  EXPECT_EQ(tmq_tile_FindFeatureRule(t.get(), step0, 10, 0, kStyleKindLine), &t->rules[1]);
  // Exact class first, even after a modulo-100 match earlier in the group.
  EXPECT_EQ(tmq_tile_FindFeatureRule(t.get(), step0, 123, 0, kStyleKindLineB), &t->rules[5]);
  // Class 4123 matches a request for 123 by class modulo 100 when 123 has no rule.
  EXPECT_EQ(tmq_tile_FindFeatureRule(t.get(), step1, 123, 1, kStyleKindLineB), &t->rules[7]);
  // Not in the default group.
  EXPECT_EQ(tmq_tile_FindFeatureRule(t.get(), 0, 123, 0, kStyleKindLine), &t->rules[0]);
  // A class absent from the group: the group's first rule.
  EXPECT_EQ(tmq_tile_FindFeatureRule(t.get(), step1, 10, 1, kStyleKindLineC), &t->rules[6]);
  // A step past the table: rule[start].
  EXPECT_EQ(tmq_tile_FindFeatureRule(t.get(), step1, 123, 5, kStyleKindLineB), &t->rules[6]);
  // Refusals.
  EXPECT_EQ(tmq_tile_FindFeatureRule(t.get(), 0, 10, 0, kStyleKindFill), nullptr);
  // Index 8 is the rule count, one past the last rule. A bad start gives null, unlike a bad step,
  // which falls back to the rule at the start.
  EXPECT_EQ(tmq_tile_FindFeatureRule(t.get(), 8, 10, 0, kStyleKindLine), nullptr);
  EXPECT_EQ(tmq_tile_FindFeatureRule(t.get(), -1, 10, 0, kStyleKindLine), nullptr);
}

// Labels fall back in order: the exact class in the group, the group's catch-all for the class's
// million, the default group's catch-all, then rule 0. Class 2500000 at step 0 finds no 2000000
// rule there and ends at default rule 2.
TEST(StyleLookup, LabelRulesWithCatchAlls) {
  auto t = StepTables();
  const int step0 = tmq_tile_FirstLabelRuleOfStep(t.get(), 0);
  ASSERT_EQ(step0, 3);
  EXPECT_EQ(tmq_tile_FindLabelRule(t.get(), step0, 77, 0, 0), &t->labelRules[3]);
  // A class between 1000000 and 1999999 without a rule of its own takes the group's 1000000 rule.
  EXPECT_EQ(tmq_tile_FindLabelRule(t.get(), step0, 1234567, 0, 0), &t->labelRules[4]);
  // Class 1500000 has its own rule at 5, which must win even though the 1000000 catch-all stands
  // before it at 4.
  EXPECT_EQ(tmq_tile_FindLabelRule(t.get(), step0, 1500000, 0, 0), &t->labelRules[5]);
  // No catch-all of its range in the group: the default group's.
  EXPECT_EQ(tmq_tile_FindLabelRule(t.get(), step0, 2500000, 0, 0), &t->labelRules[2]);
  EXPECT_EQ(tmq_tile_FindLabelRule(t.get(), 6, 2500000, 1, 0), &t->labelRules[2]);
  // Class 55 is below 1000000, so neither catch-all range covers it and the default group's class
  // 0 rule is the last resort.
  EXPECT_EQ(tmq_tile_FindLabelRule(t.get(), 6, 55, 1, 0), &t->labelRules[0]);
  // Flag 1 searches the default group.
  EXPECT_EQ(tmq_tile_FindLabelRule(t.get(), step0, 1000001, 0, 1), &t->labelRules[1]);
  // Start or step out of range: rule 0.
  EXPECT_EQ(tmq_tile_FindLabelRule(t.get(), 99, 77, 0, 0), &t->labelRules[0]);
  EXPECT_EQ(tmq_tile_FindLabelRule(t.get(), step0, 77, 3, 0), &t->labelRules[0]);
  // With no rules there is no rule 0 to fall back on, so the result is null. This comes last
  // because it empties the table for any later lookup.
  t->labelRuleCount = 0;
  EXPECT_EQ(tmq_tile_FindLabelRule(t.get(), 0, 77, 0, 0), nullptr);
}

// Follows one label from rule to colours. Start 3 and step 0 with class 77 reach label rule 3,
// which names text styles 3 and 4. Style 3 has size 12, colour index 9 and halo colour index 10,
// and those indexes resolve through the day palette.
TEST(StyleLookup, LabelDrawStyle) {
  auto t = StepTables();
  t->newFormat = true;
  t->dayColours[9] = 0xFF111111, t->dayColours[10] = 0xFF222222;
  t->textStyles[3] = {12, 9, kTextEffectHalo, 10};
  t->textStyles[4] = {14, 10, kTextEffectValue, 33};
  TmqLabelDrawStyle out;
  TmqStyleView view{3, 0, false, true};
  ASSERT_EQ(tmq_tile_GetLabelDrawStyle(t.get(), view, 77, &out), 0);
  EXPECT_EQ(out.fontSize, 12);
  EXPECT_EQ(out.textColour, 0xFF111111u);
  EXPECT_EQ(out.secondColour, 0xFF222222u);
  view.perspective = true;  // a perspective software view takes the second style
  ASSERT_EQ(tmq_tile_GetLabelDrawStyle(t.get(), view, 77, &out), 0);
  EXPECT_EQ(out.mode, kTextEffectValue);
  EXPECT_EQ(out.value, 33);
  // The same output struct still holds the halo colour from the first call, so this also checks
  // that the field is reset when the effect carries a value.
  EXPECT_EQ(out.secondColour, 0u);
  // Text style 300 is past the last index, 255, so the rule is found but its style is not, and the
  // call reports kLabelNoRule.
  t->labelRules[3].textStyle = 300;
  // Perspective has to be off again, or the lookup would take the rule's second style, 4, which is
  // still valid.
  view.perspective = false;
  EXPECT_EQ(tmq_tile_GetLabelDrawStyle(t.get(), view, 77, &out), kLabelNoRule);
}

// Empty tables give null. Once filled, an unknown symbol id or class falls back to the first
// entry, so callers cannot tell a miss from a hit by checking for null.
TEST(StyleLookup, ClassRecordsStylesAndSymbols) {
  auto t = std::make_unique<TmqStyleTables>();
  EXPECT_EQ(tmq_tile_FindSymbolById(t.get(), 5), nullptr);
  EXPECT_EQ(tmq_tile_FindClassEntry(t.get(), 5), nullptr);
  EXPECT_EQ(tmq_tile_GetClassStyle(t.get(), 5), nullptr);
  const uint32_t ids[] = {3, 8, 1101, 1102, 2101};
  for (uint32_t id : ids) t->symbols[t->symbolCount++].id = id;
  for (uint32_t id : ids) EXPECT_EQ(tmq_tile_FindSymbolById(t.get(), id)->id, id);
  // One missing id lies between stored ids and the other beyond the last, so both kinds of miss
  // are covered.
  EXPECT_EQ(tmq_tile_FindSymbolById(t.get(), 1500), &t->symbols[0]);
  EXPECT_EQ(tmq_tile_FindSymbolById(t.get(), 9999), &t->symbols[0]);
  t->classes[0].classValue = 1;
  t->classes[1].classValue = 1101;
  t->classCount = 2;
  EXPECT_EQ(tmq_tile_FindClassEntry(t.get(), 1101), &t->classes[1]);
  EXPECT_EQ(tmq_tile_FindClassEntry(t.get(), 7), &t->classes[0]);
  t->classStyles[0] = {0, 4, 0};
  t->classStyles[1] = {101, 9, 0};
  t->classStyleCount = 2;
  EXPECT_EQ(tmq_tile_GetClassStyle(t.get(), 101), &t->fillStyles[9]);
  // Class 55 has no record, so the style comes from the first one, whose index is 4.
  // FindClassStyle has no such fall-back and returns null for the same class.
  EXPECT_EQ(tmq_tile_GetClassStyle(t.get(), 55), &t->fillStyles[4]);
  EXPECT_EQ(tmq_tile_FindClassStyle(t.get(), 55), nullptr);
}

TEST(StyleLookup, RoadShieldGlyphs) {
  auto t = std::make_unique<TmqStyleTables>();
  t->glyphSetCount = 2;
  // Turns the returned pointer into an index within its glyph set, or -1 for a refusal. The length
  // passed is in characters, not bytes.
  auto entry = [&](const std::u16string& number, int position, bool second = false) -> int {
    const TmqShieldGlyph* g =
        tmq_tile_GetRoadShieldGlyph(t.get(), number.data(), false, static_cast<int>(number.size()), position, second);
    if (g == nullptr) return -1;
    // The subtraction must use the set the glyph came from, because a pointer difference is only
    // defined inside one array.
    const int set = second ? 1 : 0;
    return static_cast<int>(g - t->glyphSets[set].glyphs);
  };
  EXPECT_EQ(entry(u"S101", 0), kGlyphLeadingS);
  // After a leading S the digits use their own run of glyphs, offset by the digit's value:
  // position 1 of S101 is 1, so kGlyphSDigits + 1.
  EXPECT_EQ(entry(u"S101", 1), kGlyphSDigits + 1);
  EXPECT_EQ(entry(u"S101", 2), kGlyphSDigits + 0);
  EXPECT_EQ(entry(u"S101", 3), kGlyphSDigits + 1);
  EXPECT_EQ(entry(u"s101", 0, true), kGlyphLeadingS);
  EXPECT_EQ(entry(u"G4", 0), kGlyphLeadingOther);
  EXPECT_EQ(entry(u"G4", 1), kGlyphSecondDigits + 4);
  // In a five-character number the fourth place uses the tail digits, so the 0 of G1501 is a tail
  // glyph while the 5 before it is a second digit. In the four-character G111 the fourth place
  // stays a second digit.
  EXPECT_EQ(entry(u"G1501", 3), kGlyphTailDigits + 0);
  EXPECT_EQ(entry(u"G1501", 2), kGlyphSecondDigits + 5);
  EXPECT_EQ(entry(u"G15W1", 4), kGlyphTailDigits + 1);
  EXPECT_EQ(entry(u"G1W1", 3), kGlyphTailDigits + 1);  // a digit after a letter at the fourth place
  EXPECT_EQ(entry(u"G111", 3), kGlyphSecondDigits + 1);
  EXPECT_EQ(entry(u"G1N", 2), kGlyphDirectionN);
  EXPECT_EQ(entry(u"G1G", 2), -1);
  EXPECT_EQ(entry(u"GX", 1), -1);
  EXPECT_EQ(entry(u"G1234567", 1), -1);  // longer than 6
  // Position 2 equals the length of G4, one past its last character, and is refused.
  EXPECT_EQ(entry(u"G4", 2), -1);
  const char narrow[] = "G4";
  EXPECT_EQ(tmq_tile_GetRoadShieldGlyph(t.get(), narrow, true, 2, 1, false),
            &t->glyphSets[0].glyphs[kGlyphSecondDigits + 4]);
  t->glyphSetCount = 0;
  EXPECT_EQ(entry(u"G4", 1), -1);
  // The second kind: set = kind + the current set when asked, entries from 4 on.
  t->glyphSetAltCount = 4;
  // With the current set added, kind 1 gives 1 + 2 = 3, the last of the four sets. These sets
  // begin at kGlyphLeadingS, so the expected index has that amount subtracted.
  t->currentAltGlyphSet = 2;
  EXPECT_EQ(tmq_tile_GetRoadShieldGlyphAlt(t.get(), u"G4", false, 1, true, 2, 1),
            &t->glyphSetsAlt[3].glyphs[kGlyphSecondDigits + 4 - kGlyphLeadingS]);
  EXPECT_EQ(tmq_tile_GetRoadShieldGlyphAlt(t.get(), u"G4", false, 1, false, 2, 0),
            &t->glyphSetsAlt[1].glyphs[kGlyphLeadingOther - kGlyphLeadingS]);
  // 1 + 5 = 6 is beyond the four sets, so the lookup returns null.
  t->currentAltGlyphSet = 5;
  EXPECT_EQ(tmq_tile_GetRoadShieldGlyphAlt(t.get(), u"G4", false, 1, true, 2, 1), nullptr);
}

// The first frame in table order that fits wins. A text 30 wide also fits frame 2, but frame 1
// comes earlier and 30 + 6 is below 40. Height and character limits are checked too, so a height
// of 19 or a count of 5 moves on to frame 2.
TEST(StyleLookup, ShieldFrames) {
  auto t = std::make_unique<TmqStyleTables>();
  // kind 1: a fixed frame (width 40, margin 6), then one sized by text width up to 50.
  t->frames[0] = {0x00040000u | 2u, 0, 20, 40, -1};
  t->frames[1] = {0x00040000u | 1u, 6, 18, 40, -1};
  t->frames[2] = {0x00060000u | 1u | 0x10u, 50u << 20, 22, 64, -1};
  t->frames[3] = {0x00060000u | 1u | 0x20u, 50u << 20 | 0x10u, 22, 64, -1};
  t->frameCount = 4;
  EXPECT_EQ(tmq_tile_FindShieldTemplate(t.get(), 1, 0, 16, 30, 3), &t->frames[1]);
  EXPECT_EQ(tmq_tile_FindShieldTemplate(t.get(), 1, 0, 16, 34, 3), &t->frames[2]);  // 34 + 6 not below 40
  EXPECT_EQ(tmq_tile_FindShieldTemplate(t.get(), 1, 0, 19, 30, 3), &t->frames[2]);  // too low
  EXPECT_EQ(tmq_tile_FindShieldTemplate(t.get(), 1, 0, 16, 30, 5), &t->frames[2]);  // too many characters
  // Text 51 wide exceeds the limit of 50, and no later frame of this kind accepts it.
  EXPECT_EQ(tmq_tile_FindShieldTemplate(t.get(), 1, 0, 16, 51, 3), nullptr);
  // Six characters rule out frame 1. Frame 2 has room but belongs to variant 0, so the request for
  // variant 1 reaches frame 3.
  EXPECT_EQ(tmq_tile_FindShieldTemplate(t.get(), 1, 1, 16, 40, 6), &t->frames[3]);  // 40 + 16 below 64
  EXPECT_EQ(tmq_tile_FindShieldTemplate(t.get(), 3, 0, 0, 0, 0), nullptr);
  std::copy(t->frames, t->frames + 4, t->framesAlt);
  t->frameAltCount = 4;
  // Without the variant test, and bit 5 counts as a width mode.
  EXPECT_EQ(tmq_tile_FindShieldTemplateAlt(t.get(), 1, 16, 34, 3), &t->frames[2] - t->frames + t->framesAlt);
}

// Old files map fixed codes to pixels, with 16 for an unknown code. New files store points,
// converted as points * dpiY / 72 and then snapped to a list of sizes. At 72 dpi points equal
// pixels, and a value already on a listed size moves to the next: 12 gives 14 and 36 gives 40, the
// largest.
TEST(StyleLookup, FontSizes) {
  auto t = std::make_unique<TmqStyleTables>();
  const int old_codes[][2] = {{1, 12}, {2, 14}, {5, 20}, {10, 24}, {20, 28}, {30, 32}, {40, 40}, {3, 16}, {0, 16}};
  for (const auto& c : old_codes) EXPECT_EQ(tmq_tile_GetFontSize(t.get(), c[0]), c[1]) << c[0];
  t->newFormat = true;
  t->settings.dpiY = 72;
  const int points[][2] = {{15, 16}, {11, 12}, {12, 14}, {13, 14}, {14, 16}, {17, 20},
                           {21, 24}, {25, 28}, {29, 32}, {33, 36}, {36, 40}, {90, 40}};
  for (const auto& c : points) EXPECT_EQ(tmq_tile_GetFontSize(t.get(), c[0]), c[1]) << c[0];
  t->settings.dpiY = 96;
  EXPECT_EQ(tmq_tile_GetFontSize(t.get(), 12), 20);  // 16 pixels snap up to 20
  t->settings.unsnappedFontSizes = true;
  // 13 * 96 / 72 is about 17.3, returned as 17 because snapping is off.
  EXPECT_EQ(tmq_tile_GetFontSize(t.get(), 13), 17);
}

// Each band's second number is an exclusive upper limit: 99 falls in band 0, but 100 already in
// band 1. Values beyond the last limit stay in band 2, which is also the answer when there are no
// bands.
TEST(StyleLookup, LabelBandsAndSizes) {
  auto t = std::make_unique<TmqStyleTables>();
  EXPECT_EQ(tmq_tile_SelectLabelBand(t.get(), 10), 2);  // no bands
  t->labelBandCount = 3;
  t->labelBands[0] = {0, 100};
  t->labelBands[1] = {1, 250};
  t->labelBands[2] = {2, 400};
  EXPECT_EQ(tmq_tile_SelectLabelBand(t.get(), 99), 0);
  EXPECT_EQ(tmq_tile_SelectLabelBand(t.get(), 100), 1);
  EXPECT_EQ(tmq_tile_SelectLabelBand(t.get(), 399), 2);
  EXPECT_EQ(tmq_tile_SelectLabelBand(t.get(), 1000), 2);

  TmqLabelSize out;
  // A missing output is the only refusal here; a missing record and view still succeed and give
  // the defaults checked below.
  EXPECT_EQ(tmq_tile_GetLabelStyle(t.get(), nullptr, nullptr, 1, 0, nullptr), -1);
  ASSERT_EQ(tmq_tile_GetLabelStyle(t.get(), nullptr, nullptr, 2, 0, &out), 0);
  EXPECT_EQ(out.sizeClass, 1);
  EXPECT_EQ(out.size, 20);
  EXPECT_EQ(out.value, -1);
  TmqClassRecord record{1101, 7, {7, 8, 9}, 20, {16, 20, 24}};
  const TmqStyleView flat{0, 0, false, true};
  ASSERT_EQ(tmq_tile_GetLabelStyle(t.get(), &record, &flat, 1, 0, &out), 0);
  EXPECT_EQ(out.sizeClass, 3);
  EXPECT_EQ(out.size, 20);
  record.fixedValue = -1;
  ASSERT_EQ(tmq_tile_GetLabelStyle(t.get(), &record, &flat, 2, 0, &out), 0);
  EXPECT_EQ(out.sizeClass, 0);
  EXPECT_EQ(out.value, 7);
  const TmqStyleView perspective{0, 0, true, true};
  // 300 is not below 250 but is below 400, so band 2 is chosen and the size is the third entry of
  // {16, 20, 24}.
  ASSERT_EQ(tmq_tile_GetLabelStyle(t.get(), &record, &perspective, 2, 300, &out), 0);
  EXPECT_EQ(out.band, 2);
  EXPECT_EQ(out.sizeClass, 2);
  EXPECT_EQ(out.size, 24);
}

// A result of -1 puts the first class ahead, 1 the second, and 0 ranks them equal. A class of -1
// loses to a real one.
TEST(StyleLookup, ClassPriority) {
  auto t = std::make_unique<TmqStyleTables>();
  EXPECT_EQ(tmq_tile_CompareClassPriority(t.get(), 5, -1), -1);
  EXPECT_EQ(tmq_tile_CompareClassPriority(t.get(), -1, 5), 1);
  EXPECT_EQ(tmq_tile_CompareClassPriority(t.get(), 2201, 1605), -1);
  EXPECT_EQ(tmq_tile_CompareClassPriority(t.get(), 1605, 2210), 1);
  EXPECT_EQ(tmq_tile_CompareClassPriority(t.get(), 5, 6), 0);
  const int32_t host[] = {1605, 9};
  // The settings refer to this local array, so it has to outlive the comparisons below, and its
  // length is given separately. Listed classes beat the built-in order: 1605 lost to 2210 before
  // and now wins.
  t->settings.hostPriority = host;
  t->settings.hostPriorityCount = 2;
  EXPECT_EQ(tmq_tile_CompareClassPriority(t.get(), 1605, 2210), -1);
  EXPECT_EQ(tmq_tile_CompareClassPriority(t.get(), 2210, 9), 1);
  t->settings.displayWord = 1u << 22;  // only the host's list decides
  EXPECT_EQ(tmq_tile_CompareClassPriority(t.get(), 2201, 2202), 0);
  for (uint32_t cls : {2201u, 2280u, 2405u, 2406u}) EXPECT_EQ(tmq_tile_IsPlainLabelClass(cls), 0);
  EXPECT_EQ(tmq_tile_IsPlainLabelClass(2202), 1);
}

// Marks must be strictly apart: with size 10, a distance of 10 is refused and 11 accepted. The
// mark at 111 also shows that the refused one at 110 was not stored, since it would have blocked
// it.
TEST(StyleLookup, PointMarks) {
  auto t = std::make_unique<TmqStyleTables>();
  ASSERT_NE(tmq_tile_PlacePointMark(t.get(), 100, 100, 1, 10), nullptr);
  EXPECT_EQ(tmq_tile_PlacePointMark(t.get(), 110, 100, 2, 10), nullptr);  // edges touch
  EXPECT_NE(tmq_tile_PlacePointMark(t.get(), 111, 100, 3, 10), nullptr);
  // Clearing frees the slots already used, so the loop below can fill the table to its full
  // capacity.
  tmq_tile_ClearPointMarks(t.get());
  for (int i = 0; i < kStylePointMarkCapacity; ++i) {
    ASSERT_NE(tmq_tile_PlacePointMark(t.get(), i * 20, 0, i, 4), nullptr) << i;
  }
  // This position is far from every stored mark, so only the full table can cause the refusal, and
  // the count must not move.
  EXPECT_EQ(tmq_tile_PlacePointMark(t.get(), -1000, -1000, 0, 4), nullptr);  // the 201st
  EXPECT_EQ(t->pointMarkCount, kStylePointMarkCapacity);
}
