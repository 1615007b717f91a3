// Loading the symbol and render files: the default style the style compiler
// writes, the same tables written by an independent writer, the three version
// stamps, the load protocol with its defaults, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mapc/osm_tags.h"
#include "stylec/style_compiler.h"
#include "support/style_file_writer.h"
#include "tile/label/label_set.h"
#include "tile/style/style.h"

namespace fs = std::filesystem;
namespace sfx = style_fixture;

namespace {

std::unique_ptr<TmqStyleTables> NewTables() { return std::make_unique<TmqStyleTables>(); }

const stylec::CompiledStyle& DefaultStyle() {
  static const stylec::CompiledStyle style = [] {
    std::ifstream in(std::string(NAVI_SOURCE_DIR) + "/data/style/default.style");
    std::stringstream text;
    text << in.rdbuf();
    stylec::CompiledStyle out;
    std::string error;
    EXPECT_TRUE(stylec::compile_style(text.str(), &out, &error)) << error;
    return out;
  }();
  return style;
}

int LoadSymbol(TmqStyleTables* t, const std::vector<uint8_t>& f) {
  return tmq_tile_LoadSymbolImage(t, f.data(), f.size());
}
int LoadRender(TmqStyleTables* t, const std::vector<uint8_t>& f) {
  return tmq_tile_LoadRenderImage(t, f.data(), f.size());
}

// Writes a pair of files into a scratch folder of the test.
struct ScratchPair {
  fs::path dir;
  explicit ScratchPair(const std::string& name) {
    dir = fs::path(NAVI_TEST_BINARY_DIR) / "style_scratch" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
};

// Every table entry and count of two loads, compared field by field.
void ExpectSameTables(const TmqStyleTables& a, const TmqStyleTables& b) {
  EXPECT_TRUE(std::equal(std::begin(a.dayColours), std::end(a.dayColours), std::begin(b.dayColours)));
  EXPECT_TRUE(std::equal(std::begin(a.nightColours), std::end(a.nightColours), std::begin(b.nightColours)));
  for (int i = 0; i < kStyleLineStyleCount; ++i) {
    const TmqLineStyle &x = a.lineStyles[i], &y = b.lineStyles[i];
    EXPECT_TRUE(x.colour == y.colour && x.width == y.width && x.secondColour == y.secondColour) << "line " << i;
  }
  for (int i = 0; i < kStyleFillStyleCount; ++i) {
    EXPECT_TRUE(a.fillStyles[i].colour == b.fillStyles[i].colour && a.fillStyles[i].value == b.fillStyles[i].value &&
                a.fillStyles[i].flag == b.fillStyles[i].flag)
        << "fill " << i;
  }
  for (int i = 0; i < kStyleTextStyleCount; ++i) {
    const TmqTextStyle &x = a.textStyles[i], &y = b.textStyles[i];
    EXPECT_TRUE(x.size == y.size && x.colour == y.colour && x.effect == y.effect && x.effectValue == y.effectValue)
        << "text " << i;
  }
  ASSERT_EQ(a.frameCount, b.frameCount);
  for (int i = 0; i < a.frameCount; ++i) {
    const TmqShieldFrame &x = a.frames[i], &y = b.frames[i];
    EXPECT_TRUE(x.flags == y.flags && x.size == y.size && x.height == y.height && x.width == y.width &&
                x.image == y.image)
        << "frame " << i;
  }
  ASSERT_EQ(a.scale2dCount, b.scale2dCount);
  ASSERT_EQ(a.scale3dCount, b.scale3dCount);
  EXPECT_TRUE(std::equal(std::begin(a.scales2d), std::end(a.scales2d), std::begin(b.scales2d)));
  EXPECT_TRUE(std::equal(std::begin(a.scales3d), std::end(a.scales3d), std::begin(b.scales3d)));
  ASSERT_EQ(a.classCount, b.classCount);
  for (int i = 0; i < a.classCount; ++i) {
    const TmqClassRecord &x = a.classes[i], &y = b.classes[i];
    EXPECT_TRUE(x.classValue == y.classValue && x.fixedValue == y.fixedValue && x.fixedSize == y.fixedSize &&
                std::equal(x.values, x.values + 3, y.values) && std::equal(x.sizes, x.sizes + 3, y.sizes))
        << "class " << i;
  }
  ASSERT_EQ(a.ruleCount, b.ruleCount);
  for (int i = 0; i < a.ruleCount; ++i) {
    const TmqDrawRule &x = a.rules[i], &y = b.rules[i];
    EXPECT_TRUE(x.classValue == y.classValue && x.group == y.group && x.lineStyle == y.lineStyle &&
                x.outlineStyle == y.outlineStyle && x.width == y.width && x.last == y.last)
        << "rule " << i;
  }
  ASSERT_EQ(a.classStyleCount, b.classStyleCount);
  for (int i = 0; i < a.classStyleCount; ++i) {
    EXPECT_TRUE(a.classStyles[i].classValue == b.classStyles[i].classValue &&
                a.classStyles[i].fillStyle == b.classStyles[i].fillStyle);
  }
  ASSERT_EQ(a.labelRuleCount, b.labelRuleCount);
  for (int i = 0; i < a.labelRuleCount; ++i) {
    const TmqLabelRule &x = a.labelRules[i], &y = b.labelRules[i];
    EXPECT_TRUE(x.group == y.group && x.classValue == y.classValue && x.textStyle == y.textStyle &&
                x.perspectiveTextStyle == y.perspectiveTextStyle)
        << "label " << i;
  }
  ASSERT_EQ(a.symbolCount, b.symbolCount);
  for (int i = 0; i < a.symbolCount; ++i) {
    const TmqSymbolRecord &x = a.symbols[i], &y = b.symbols[i];
    EXPECT_TRUE(x.id == y.id && x.lineStyle == y.lineStyle && x.outlineStyle == y.outlineStyle && x.value == y.value &&
                x.value2 == y.value2)
        << "symbol " << i;
  }
  EXPECT_EQ(a.newFormat, b.newFormat);
  EXPECT_EQ(a.largestIcon, b.largestIcon);
  EXPECT_EQ(a.smallestText, b.smallestText);
  EXPECT_EQ(a.largestText, b.largestText);
  EXPECT_EQ(a.widestLine, b.widestLine);
  EXPECT_EQ(a.scaleFactor, b.scaleFactor);
}

// The first 2-D step whose scale is at least `scale`.
int StepOf(const TmqStyleTables& t, int32_t scale) {
  for (int i = 0; i < t.scale2dCount; ++i) {
    if (t.scales2d[i] >= scale) return i;
  }
  return t.scale2dCount - 1;
}

const TmqDrawRule* RuleAt(const TmqStyleTables& t, uint32_t cls, int32_t scale) {
  const int step = StepOf(t, scale);
  return tmq_tile_FindFeatureRule(&t, tmq_tile_FirstRuleOfStep(&t, step), cls, step, kStyleKindLineB);
}

}  // namespace

TEST(StyleFiles, DefaultStyleLoadsThroughTheCombinedLoad) {
  const stylec::CompiledStyle& style = DefaultStyle();
  ScratchPair scratch("default");
  const std::string sym = scratch.Put("quelvardnavisymbol.dll", style.symbol_file);
  const std::string ren = scratch.Put("quelvardnavirender.dll", style.render_file);
  auto t = NewTables();
  ASSERT_EQ(tmq_tile_LoadStyleFiles(t.get(), sym.c_str(), ren.c_str()), 0);
  EXPECT_TRUE(t->newFormat);
  EXPECT_TRUE(t->styleChanged);
  EXPECT_EQ(t->styleState, 1);
  EXPECT_EQ(t->scale2dCount, 13);
  EXPECT_EQ(t->scale3dCount, 13);
  EXPECT_EQ(t->largestIcon, 32);  // the plus blocks' point pictures (the largest POI icon is 24)
  EXPECT_EQ(t->largestText, 18);  // the city label
  EXPECT_EQ(t->smallestText, 8);
  EXPECT_EQ(t->widestLine, 20);  // the route window's motorway outline: every style is plain (kind 0), so every one counts

  // The start-up load finds the same files by their default names in the data root.
  auto u = NewTables();
  ASSERT_EQ(tmq_tile_LoadDefaultStyleFiles(u.get(), scratch.dir.string().c_str()), 0);
  EXPECT_FALSE(u->styleChanged);
  ExpectSameTables(*t, *u);
}

TEST(StyleFiles, DefaultStyleDrawsEveryRoadClassDistinctlyAndHidesMinorRoadsFarOut) {
  auto t = NewTables();
  ASSERT_EQ(LoadSymbol(t.get(), DefaultStyle().symbol_file), 0);
  ASSERT_EQ(LoadRender(t.get(), DefaultStyle().render_file), 0);
  // Motorway, trunk, primary, secondary, tertiary, residential, service, track, path.
  const uint32_t classes[] = {10, 12, 14, 16, 18, 20, 22, 23, 208};
  std::set<std::pair<int, uint32_t>> looks;
  for (uint32_t cls : classes) {
    const TmqDrawRule* rule = RuleAt(*t, cls, 5000);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->classValue, cls);
    const TmqLineStyle* line = tmq_tile_GetLineStyle(t.get(), kStyleKindLine, rule->lineStyle);
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->width, 0) << cls;
    EXPECT_NE(tmq_tile_GetColour(line->colour, t.get()) >> 24, 0u) << cls;
    looks.insert({line->width, tmq_tile_GetColour(line->colour, t.get())});
  }
  EXPECT_EQ(looks.size(), std::size(classes)) << "two road classes look alike";
  // Widths fall from motorway down to path at the same scale.
  int last = 1000;
  for (uint32_t cls : {10u, 12u, 14u, 16u, 18u, 20u, 22u, 208u}) {
    const int w = tmq_tile_GetLineStyle(t.get(), 1, RuleAt(*t, cls, 5000)->lineStyle)->width;
    EXPECT_LE(w, last) << cls;
    last = w;
  }
  // At 1:5,000,000 the motorway still shows; residential streets, paths and the
  // links and secondary roads fall back to the group's first rule, which draws
  // nothing (not to the traffic or route classes of the same last two digits).
  const TmqDrawRule* motorway = RuleAt(*t, 10, 5000000);
  EXPECT_EQ(motorway->classValue, 10u);
  for (uint32_t cls : {11u, 13u, 15u, 16u, 17u, 20u, 22u, 208u}) {
    const TmqDrawRule* hidden = RuleAt(*t, cls, 5000000);
    EXPECT_EQ(hidden->classValue, 0u) << cls;
    const TmqLineStyle* line = tmq_tile_GetLineStyle(t.get(), 1, hidden->lineStyle);
    EXPECT_EQ(tmq_tile_GetColour(line->colour, t.get()) >> 24, 0u) << "a hidden class draws nothing";
  }
  // Narrower motorway far out than near.
  EXPECT_LT(tmq_tile_GetLineStyle(t.get(), 1, motorway->lineStyle)->width,
            tmq_tile_GetLineStyle(t.get(), 1, RuleAt(*t, 10, 5000)->lineStyle)->width);
}

TEST(StyleFiles, DefaultStyleCoversTheMapCompilersClassesByDayAndNight) {
  auto t = NewTables();
  ASSERT_EQ(LoadSymbol(t.get(), DefaultStyle().symbol_file), 0);
  ASSERT_EQ(LoadRender(t.get(), DefaultStyle().render_file), 0);
  for (const mapc::RoadTagInfo& road : mapc::road_table()) {
    const TmqDrawRule* rule = tmq_tile_FindFeatureRule(t.get(), 0, road.display_class, 0, kStyleKindLine);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->classValue, static_cast<uint32_t>(road.display_class)) << road.highway;
  }
  for (const mapc::FeatureClassInfo& line : mapc::line_classes()) {
    EXPECT_EQ(tmq_tile_FindFeatureRule(t.get(), 0, line.code, 0, kStyleKindLine)->classValue,
              static_cast<uint32_t>(line.code))
        << line.label;
  }
  for (const mapc::FeatureClassInfo& area : mapc::area_classes()) {
    const TmqFillStyle* fill = tmq_tile_FindClassStyle(t.get(), area.code);
    ASSERT_NE(fill, nullptr) << area.label;
    EXPECT_NE(tmq_tile_GetColour(fill->colour, t.get()) >> 24, 0u) << area.label;
  }
  for (const mapc::FeatureClassInfo& poi : mapc::poi_classes()) {
    const TmqSymbolRecord* symbol = tmq_tile_FindSymbolById(t.get(), poi.code);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->id, static_cast<uint32_t>(poi.code)) << poi.label;
    EXPECT_GE(symbol->outlineStyle, 0) << poi.label;
    EXPECT_EQ(tmq_tile_FindClassEntry(t.get(), poi.code)->classValue, static_cast<uint32_t>(poi.code)) << poi.label;
  }
  for (const mapc::FeatureClassInfo& place : mapc::place_classes()) {
    const TmqLabelRule* rule = tmq_tile_FindLabelRule(t.get(), 0, place.code, 0, 1);
    EXPECT_EQ(rule->classValue, static_cast<uint32_t>(place.code)) << place.label;
  }
  // Water, parks, forest, buildings, motorway: the night palette differs from the day one.
  for (uint32_t area : {101u, 102u, 103u, 111u}) {
    const int colour = tmq_tile_FindClassStyle(t.get(), area)->colour;
    EXPECT_NE(t->dayColours[colour], t->nightColours[colour]) << area;
  }
  const int motorway = tmq_tile_GetLineStyle(t.get(), kStyleKindLine, RuleAt(*t, 10, 5000)->lineStyle)->colour;
  const uint32_t day = tmq_tile_GetColour(motorway, t.get());
  t->settings.colourTable = 1;
  EXPECT_NE(tmq_tile_GetColour(motorway, t.get()), day);
}

// The labels the map compiler writes: road names and numbers are found under the
// road's display class + 1000000, POI names under the POI class. At 1:2,500,
// where every label rule applies, their text is 16 pixels at the renderer's
// 96 DPI: the one text font the unit loads at start-up (font mode 3). Classes
// without a rule of their own get the hidden text, which has no colour.
TEST(StyleFiles, DefaultStyleLabelsInTheUnitsStartUpFont) {
  auto t = NewTables();
  ASSERT_EQ(LoadSymbol(t.get(), DefaultStyle().symbol_file), 0);
  ASSERT_EQ(LoadRender(t.get(), DefaultStyle().render_file), 0);
  const int first = tmq_tile_FirstLabelRuleOfStep(t.get(), 0);
  int labelled = 0;
  auto check = [&](uint32_t key, const std::string& what) {
    const TmqLabelRule* rule = tmq_tile_FindLabelRule(t.get(), first, key, 0, 0);
    ASSERT_NE(rule, nullptr) << what;
    const TmqTextStyle* text = tmq_tile_GetTextStyle(t.get(), rule->textStyle);
    ASSERT_NE(text, nullptr) << what;
    const uint32_t alpha = tmq_tile_GetColour(text->colour, t.get()) >> 24;
    if (rule->classValue != key) {
      EXPECT_EQ(alpha, 0u) << what << " falls back to a text that shows";
      return;
    }
    ++labelled;
    EXPECT_EQ(tmq_tile_GetFontSize(t.get(), text->size), 16) << what;
    EXPECT_NE(alpha, 0u) << what;
  };
  for (const mapc::RoadTagInfo& road : mapc::road_table())
    check(static_cast<uint32_t>(road.display_class) + 1000000u, road.highway);
  for (uint32_t cls : {10u, 12u, 14u, 16u, 18u, 20u})
    EXPECT_EQ(tmq_tile_FindLabelRule(t.get(), first, cls + 1000000u, 0, 0)->classValue, cls + 1000000u) << cls;
  for (const mapc::FeatureClassInfo& poi : mapc::poi_classes()) {
    const int before = labelled;
    check(static_cast<uint32_t>(poi.code), poi.label);
    EXPECT_EQ(labelled, before + 1) << poi.label << " has no label rule";
  }
}

TEST(StyleFiles, DeviceTreeStyleMatchesTheDescription) {
  const std::string root = NAVI_DEVICE_DATA_DIR;
  if (!fs::exists(root + "/quelvardnavisymbol.dll")) GTEST_SKIP() << "no style files in the device tree";
  auto built = NewTables();
  ASSERT_EQ(tmq_tile_LoadDefaultStyleFiles(built.get(), root.c_str()), 0);
  auto compiled = NewTables();
  compiled->largestIcon = 0, compiled->smallestText = 127, compiled->largestText = 0;
  ASSERT_EQ(LoadSymbol(compiled.get(), DefaultStyle().symbol_file), 0);
  ASSERT_EQ(LoadRender(compiled.get(), DefaultStyle().render_file), 0);
  ExpectSameTables(*built, *compiled);
}

// The tables of the compiler's files, written again by the independent writer
// (sections in another order, its own offsets), load identically.
TEST(StyleFiles, IndependentWriterLoadsIdentically) {
  auto a = NewTables();
  ASSERT_EQ(LoadSymbol(a.get(), DefaultStyle().symbol_file), 0);
  ASSERT_EQ(LoadRender(a.get(), DefaultStyle().render_file), 0);

  sfx::SymbolFile sym;
  sym.stamp = sfx::kAlphaStamp;
  sym.density = 90;
  int colours = kStyleColourCount;
  while (colours > 0 && a->dayColours[colours - 1] == 0 && a->nightColours[colours - 1] == 0) --colours;
  sym.day.assign(a->dayColours, a->dayColours + colours);
  sym.night.assign(a->nightColours, a->nightColours + colours);
  for (const TmqLineStyle& l : a->lineStyles) sym.lines.push_back({l.colour, l.width, l.secondColour});
  for (const TmqFillStyle& f : a->fillStyles) sym.fills.push_back({f.colour, f.flag, f.value});
  for (const TmqTextStyle& x : a->textStyles) sym.texts.push_back({x.size, x.colour, x.effect, x.effectValue});
  // The text styles the file holds: trailing empty entries would lower the smallest text size.
  while (!sym.texts.empty() && sym.texts.back().size == 0 && sym.texts.back().colour == 0) sym.texts.pop_back();
  for (int i = 0; i < a->frameCount; ++i) {
    const TmqShieldFrame& f = a->frames[i];
    sym.frames.push_back({f.flags, f.size, f.height, f.width, f.image});
  }
  sfx::RenderFile ren;
  ren.scales2d.assign(a->scales2d, a->scales2d + a->scale2dCount);
  ren.scales3d.assign(a->scales3d, a->scales3d + a->scale3dCount);
  for (int i = 0; i < a->classCount; ++i) {
    const TmqClassRecord& c = a->classes[i];
    ren.classes.push_back({c.classValue, c.values[0], c.values[1], c.values[2], c.sizes[0], c.sizes[1], c.sizes[2]});
  }
  for (int i = 0; i < a->ruleCount; ++i) {
    const TmqDrawRule& r = a->rules[i];
    ren.rules.push_back({r.classValue, r.group, r.lineStyle, r.outlineStyle, r.width, r.last});
  }
  for (int i = 0; i < a->classStyleCount; ++i) {
    ren.class_styles.push_back({a->classStyles[i].classValue, a->classStyles[i].fillStyle});
  }
  for (int i = 0; i < a->labelRuleCount; ++i) {
    const TmqLabelRule& l = a->labelRules[i];
    ren.labels.push_back({l.group, l.classValue, l.textStyle, l.perspectiveTextStyle});
  }
  for (int i = 0; i < a->symbolCount; ++i) {
    const TmqSymbolRecord& s = a->symbols[i];
    ren.symbols.push_back({s.id, s.lineStyle, s.outlineStyle, s.value, s.value2});
  }
  auto b = NewTables();
  ASSERT_EQ(LoadSymbol(b.get(), sfx::write_symbol_file(sym)), 0);
  ASSERT_EQ(LoadRender(b.get(), sfx::write_render_file(ren)), 0);
  ExpectSameTables(*a, *b);
  EXPECT_EQ(a->textureCount, b->textureCount);
}

namespace {

sfx::SymbolFile SmallSymbolFile(uint32_t stamp) {
  sfx::SymbolFile f;
  f.stamp = stamp;
  f.day = {0x0000FF, 0x00FF00};
  f.night = {0x000080, 0x008000};
  f.lines = {{0, 4, 1}, {1, 7, -1}, {1, 12, 0}};
  f.fills = {{1, 0, 0}};
  f.texts = {{2, 0, 1, 1}, {10, 1, 0, -1}};
  f.frames = {{0x00060010u, (40u << 20) | 3u, 20, 48, -1}};
  f.glyph_sets.resize(1);
  f.glyph_sets[0].fill(7);
  return f;
}

sfx::RenderFile SmallRenderFile(uint32_t stamp, bool wide) {
  sfx::RenderFile f;
  f.stamp = stamp;
  f.wide_symbols = wide;
  f.scales2d = {5000, 20000, 100000};
  f.scales3d = {800, 3000};
  f.classes = {{1101, 5, 6, 7, 16, 20, 30}};
  f.rules = {{0, 0, 0, -1, 0, 0}, {10, 0, 1, 2, 9, 0}, {0, 5000, 0, -1, 0, 0}, {10, 5000, 2, 1, 0, 0}};
  f.class_styles = {{101, 0}};
  f.labels = {{0, 0, 0, 0}, {0, 10, 1, 1}};
  f.symbols = {{1101, 1, -1, 3, 9}, {1201, 2, 1, 4, 8}};
  return f;
}

}  // namespace

TEST(StyleFiles, VersionStampsDecideColoursAndSymbolWidths) {
  struct Case {
    uint32_t symbol_stamp, render_stamp;
    bool wide_in_file;
    bool new_format;
    int16_t second_symbol_outline;  // -1 when the records were widened from 8 bytes
  };
  const Case cases[] = {
      {sfx::kAlphaStamp, sfx::kAlphaStamp, true, true, 1},
      {sfx::kAlphaStamp, sfx::kClassicStamp, true, true, 1},  // the flag comes from the symbol file
      {sfx::kClassicStamp, sfx::kClassicStamp, false, false, -1},
      {sfx::kClassicStamp, sfx::kAlphaStamp, false, false, -1},
      {sfx::kAlphaStamp, sfx::kShortStamp, false, true, -1},  // the short render file is always 8-byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.symbol_stamp << "/" << c.render_stamp);
    auto t = NewTables();
    ASSERT_EQ(LoadSymbol(t.get(), sfx::write_symbol_file(SmallSymbolFile(c.symbol_stamp))), 0);
    ASSERT_EQ(LoadRender(t.get(), sfx::write_render_file(SmallRenderFile(c.render_stamp, c.wide_in_file))), 0);
    EXPECT_EQ(t->newFormat, c.new_format);
    ASSERT_EQ(t->symbolCount, 2);
    EXPECT_EQ(t->symbols[1].id, 1201u);
    EXPECT_EQ(t->symbols[1].outlineStyle, c.second_symbol_outline);
    EXPECT_EQ(t->symbols[1].value, 4);
    // Class records only in the full render parser.
    EXPECT_EQ(t->classCount, c.render_stamp == sfx::kShortStamp ? 0 : 1);
    // Colours: stored as they are; the lookup adds alpha only for old-format files.
    EXPECT_EQ(tmq_tile_GetColour(0, t.get()), c.new_format ? 0x0000FFu : 0xFF0000FFu);
  }
}

TEST(StyleFiles, ShortSymbolStampLoadsFiveSectionsAndKeepsTheFlag) {
  auto t = NewTables();
  ASSERT_EQ(LoadSymbol(t.get(), sfx::write_symbol_file(SmallSymbolFile(sfx::kAlphaStamp))), 0);
  ASSERT_TRUE(t->newFormat);
  sfx::SymbolFile f = SmallSymbolFile(sfx::kShortStamp);
  f.lines = {{1, 3, 1}};
  ASSERT_EQ(LoadSymbol(t.get(), sfx::write_symbol_file(f)), 0);
  EXPECT_TRUE(t->newFormat);
  EXPECT_EQ(t->lineStyles[0].width, 3);
  EXPECT_EQ(t->lineStyles[1].width, 0);  // cleared
  EXPECT_EQ(t->frameCount, 1);           // sections 5 and 6 not read: kept from the first file
  EXPECT_EQ(t->glyphSetCount, 1);
}

TEST(StyleFiles, ColourSectionSplitsItsWordsIntoDayAndNight) {
  sfx::SymbolFile f = SmallSymbolFile(sfx::kAlphaStamp);
  f.day = {0x11, 0x22, 0x33};
  f.night = {0x44, 0x55};  // five words: two day, two night, the fifth ignored
  auto t = NewTables();
  t->dayColours[7] = 0x77;
  ASSERT_EQ(LoadSymbol(t.get(), sfx::write_symbol_file(f)), 0);
  EXPECT_EQ(t->dayColours[0], 0x11u);
  EXPECT_EQ(t->dayColours[1], 0x22u);
  EXPECT_EQ(t->nightColours[0], 0x33u);
  EXPECT_EQ(t->nightColours[1], 0x44u);
  EXPECT_EQ(t->dayColours[2], 0u);
  EXPECT_EQ(t->nightColours[2], 0u);
  EXPECT_EQ(t->dayColours[7], 0u);  // the tables are cleared first
}

TEST(StyleFiles, RenderFileRefusals) {
  auto t = NewTables();
  ASSERT_EQ(LoadRender(t.get(), sfx::write_render_file(SmallRenderFile(sfx::kAlphaStamp, true))), 0);
  // Five 2-D steps and six 3-D steps: refused before any table changes.
  sfx::RenderFile f = SmallRenderFile(sfx::kAlphaStamp, true);
  f.scales2d = {1, 2, 3, 4, 5};
  f.scales3d = {1, 2, 3, 4, 5, 6};
  f.rules.clear();
  EXPECT_EQ(LoadRender(t.get(), sfx::write_render_file(f)), kRenderFileFewerSteps);
  EXPECT_EQ(t->scale2dCount, 3);
  EXPECT_EQ(t->ruleCount, 4);
  EXPECT_EQ(t->scales2d[0], 5000);

  f = SmallRenderFile(123, true);
  EXPECT_EQ(LoadRender(t.get(), sfx::write_render_file(f)), kRenderFileBadStamp);
  std::vector<uint8_t> header_only = sfx::write_render_file(SmallRenderFile(sfx::kAlphaStamp, true));
  header_only.resize(60);
  EXPECT_EQ(LoadRender(t.get(), header_only), kRenderFileNoDirectory);
  header_only.resize(40);  // short header: the stamp reads as 0
  EXPECT_EQ(LoadRender(t.get(), header_only), kRenderFileBadStamp);
  EXPECT_EQ(tmq_tile_LoadRenderImage(nullptr, header_only.data(), header_only.size()), kRenderFileNoTables);
  EXPECT_EQ(t->ruleCount, 4);
}

TEST(StyleFiles, SymbolFileRefusals) {
  auto t = NewTables();
  std::vector<uint8_t> f = sfx::write_symbol_file(SmallSymbolFile(99));
  EXPECT_EQ(LoadSymbol(t.get(), f), kSymbolFileRefused);
  f = sfx::write_symbol_file(SmallSymbolFile(sfx::kAlphaStamp));
  f.resize(100);
  EXPECT_EQ(LoadSymbol(t.get(), f), kSymbolFileNoDirectory);
  EXPECT_EQ(tmq_tile_LoadSymbolImage(nullptr, f.data(), f.size()), kSymbolFileNoTables);
  EXPECT_EQ(tmq_tile_LoadSymbolFile(t.get(), "/nonexistent/quelvardnavisymbol.dll", nullptr), kSymbolFileRefused);
  EXPECT_EQ(tmq_tile_LoadRenderFile(t.get(), "/nonexistent/quelvardnavirender.dll", nullptr), kRenderFileCannotOpen);
}

TEST(StyleFiles, ThreeDStepsCopyTheTwoDStepsWithoutTheirSection) {
  auto t = NewTables();
  t->scale3dCount = 9;
  sfx::RenderFile f = SmallRenderFile(sfx::kAlphaStamp, true);
  f.scales3d.clear();
  ASSERT_EQ(LoadRender(t.get(), sfx::write_render_file(f)), 0);
  EXPECT_EQ(t->scale3dCount, 9);  // kept
  EXPECT_TRUE(std::equal(std::begin(t->scales2d), std::end(t->scales2d), std::begin(t->scales3d)));
  // The render mode may ask for the same with a 3-D section present.
  auto u = NewTables();
  u->settings.threeDFromTwoD = true;
  ASSERT_EQ(LoadRender(u.get(), sfx::write_render_file(SmallRenderFile(sfx::kAlphaStamp, true))), 0);
  EXPECT_EQ(u->scales3d[0], 5000);
}

// Counts above a table's capacity are cut to it; the loader never writes past a table.
TEST(StyleFiles, CountsAboveCapacityAreCutToTheTable) {
  sfx::RenderFile f = SmallRenderFile(sfx::kAlphaStamp, true);
  f.rules.assign(1500, sfx::Rule{7, 0, 1, -1, 0, 0});
  f.labels.assign(2100, sfx::LabelRule{0, 7, 0, 0});
  f.symbols.clear();
  for (uint32_t i = 0; i < 600; ++i) f.symbols.push_back({i, 0, -1, 0, 0});
  f.classes.assign(700, sfx::ClassRecord{1, 0, 0, 0, 0, 0, 90});
  auto t = NewTables();
  ASSERT_EQ(LoadSymbol(t.get(), sfx::write_symbol_file(SmallSymbolFile(sfx::kAlphaStamp))), 0);
  ASSERT_EQ(LoadRender(t.get(), sfx::write_render_file(f)), 0);
  EXPECT_EQ(t->ruleCount, kStyleRuleCapacity);
  EXPECT_EQ(t->labelRuleCount, kStyleLabelRuleCapacity);
  EXPECT_EQ(t->symbolCount, kStyleSymbolCapacity);
  EXPECT_EQ(t->classCount, kStyleClassCapacity);
  EXPECT_EQ(t->largestIcon, 90);

  sfx::SymbolFile s = SmallSymbolFile(sfx::kAlphaStamp);
  s.day.assign(1500, 0xAB);
  s.night.assign(1500, 0xCD);  // 3000 words: 1024 day, then 1024 more (still day words) as night
  s.lines.assign(700, sfx::Line{0, 3, 0});
  s.frames.assign(200, sfx::Frame{0, 0, 1, 1, -1});
  ASSERT_EQ(LoadSymbol(t.get(), sfx::write_symbol_file(s)), 0);
  EXPECT_EQ(t->dayColours[kStyleColourCount - 1], 0xABu);
  EXPECT_EQ(t->nightColours[0], 0xABu);
  EXPECT_EQ(t->frameCount, kStyleFrameCapacity);
  EXPECT_EQ(t->lineStyles[kStyleLineStyleCount - 1].width, 3);
}

TEST(StyleFiles, ShortSectionsAndBadOffsets) {
  // A rule section that claims more records than the file holds: the ones read
  // stay, but the count is 0 (all or nothing), as for the label rules.
  sfx::RenderFile f = SmallRenderFile(sfx::kAlphaStamp, true);
  sfx::EntryOverride more;
  more.set_count = true;
  more.count = 1000;
  f.overrides[3] = more;
  auto t = NewTables();
  ASSERT_EQ(LoadRender(t.get(), sfx::write_render_file(f)), 0);
  EXPECT_EQ(t->ruleCount, 0);
  EXPECT_EQ(tmq_tile_FindFeatureRule(t.get(), 0, 10, 0, kStyleKindLine), nullptr);
  // A negative offset cannot be positioned: the table keeps what it held.
  f = SmallRenderFile(sfx::kAlphaStamp, true);
  ASSERT_EQ(LoadRender(t.get(), sfx::write_render_file(f)), 0);
  sfx::EntryOverride bad;
  bad.set_offset = true;
  bad.offset = -40;
  f.overrides[3] = bad;
  f.rules = {{99, 0, 0, 0, 0, 0}};
  ASSERT_EQ(LoadRender(t.get(), sfx::write_render_file(f)), 0);
  EXPECT_EQ(t->ruleCount, 4);
  EXPECT_EQ(t->rules[1].classValue, 10u);
  // An offset past the end reads nothing: the table is cleared.
  bad.offset = 0x7FFFFFF0;
  f.overrides[3] = bad;
  ASSERT_EQ(LoadRender(t.get(), sfx::write_render_file(f)), 0);
  EXPECT_EQ(t->ruleCount, 0);
  // A negative count reads nothing.
  sfx::SymbolFile s = SmallSymbolFile(sfx::kAlphaStamp);
  sfx::EntryOverride negative;
  negative.set_count = true;
  negative.count = -5;
  s.overrides[0] = negative;
  ASSERT_EQ(LoadSymbol(t.get(), sfx::write_symbol_file(s)), 0);
  EXPECT_EQ(t->dayColours[0], 0u);
}

TEST(StyleFiles, MissingRenderFileBringsTheDefaultsOverTheFreshSymbolTables) {
  ScratchPair scratch("missing_render");
  sfx::SymbolFile s = SmallSymbolFile(sfx::kClassicStamp);
  s.texts.clear();
  const std::string sym = scratch.Put("symbol.dll", sfx::write_symbol_file(s));
  auto t = NewTables();
  EXPECT_EQ(tmq_tile_LoadStyleFiles(t.get(), sym.c_str(), (scratch.dir / "absent.dll").c_str()), kStyleFilesDefaults);
  EXPECT_EQ(t->styleState, 1);
  EXPECT_FALSE(t->styleChanged);
  // The defaults over the file's tables: line style 1 of the file was (1, 7).
  EXPECT_EQ(t->lineStyles[1].colour, 1);
  EXPECT_EQ(t->lineStyles[1].width, 5);
  EXPECT_EQ(t->lineStyles[6].secondColour, 1);
  EXPECT_EQ(t->dayColours[1], 0xC28770u);
  EXPECT_EQ(t->ruleCount, 7);
  EXPECT_EQ(t->rules[4].classValue, 20006u);
  EXPECT_EQ(t->scale2dCount, 13);
  EXPECT_EQ(t->scales3d[12], 482400);
  EXPECT_EQ(t->labelRules[0].classValue, 20007u);
  EXPECT_EQ(t->symbols[0].outlineStyle, -1);
  EXPECT_EQ(t->frames[0].MaxCharacters(), 20u);
  EXPECT_EQ(t->frames[0].height, 16);
  // No text style and no class record: the limits take their defaults.
  EXPECT_EQ(t->largestText, 40);
  EXPECT_EQ(t->largestIcon, 64);

  // The start-up load without any file answers 0 with the defaults.
  auto u = NewTables();
  EXPECT_EQ(tmq_tile_LoadDefaultStyleFiles(u.get(), (scratch.dir / "none").c_str()), 0);
  EXPECT_EQ(u->ruleCount, 7);
  EXPECT_EQ(tmq_tile_LoadDefaultStyleFiles(nullptr, nullptr), -1);
  EXPECT_EQ(tmq_tile_LoadStyleFiles(u.get(), nullptr, sym.c_str()), kStyleFilesDefaults);
}

TEST(StyleFiles, DefaultsOverAlphaFilesStayOpaque) {
  auto t = NewTables();
  t->newFormat = true;
  tmq_tile_SetDefaultSymbolTables(t.get());
  EXPECT_EQ(tmq_tile_GetColour(4, t.get()), 0xFFFFFFFFu);
  EXPECT_EQ(tmq_tile_GetColour(1, t.get()) >> 24, 0xFFu);
}

TEST(StyleFiles, DerivedLimitsAndScale) {
  sfx::SymbolFile s = SmallSymbolFile(sfx::kAlphaStamp);
  s.density = 60;
  auto t = NewTables();
  t->settings.dpiX = 90;
  t->settings.renderMode = 2;  // GL: the widest line is scaled
  ASSERT_EQ(LoadSymbol(t.get(), sfx::write_symbol_file(s)), 0);
  EXPECT_FLOAT_EQ(t->scaleFactor, 1.5f);
  EXPECT_EQ(t->widestLine, 18);  // 12 (both colours set) x 1.5
  // Old-format text sizes are codes: the smallest becomes points at the vertical DPI.
  auto u = NewTables();
  u->settings.dpiY = 96;
  u->smallestText = 127;
  ASSERT_EQ(LoadSymbol(u.get(), sfx::write_symbol_file(SmallSymbolFile(sfx::kClassicStamp))), 0);
  EXPECT_EQ(u->smallestText, 11);  // code 2 -> 14 pixels -> 10.5 points, rounded
}

// Random damage of the compiler's files: every load ends with a documented
// result, and the counts stay within the tables.
TEST(StyleFiles, DamagedFilesLoadOrAreRefused) {
  std::mt19937 rng(20261218);
  const std::set<int> symbol_results = {0, kSymbolFileRefused, kSymbolFileNoDirectory};
  const std::set<int> render_results = {0, kRenderFileBadStamp, kRenderFileNoDirectory, kRenderFileFewerSteps};
  auto t = NewTables();
  for (int round = 0; round < 1500; ++round) {
    for (int which = 0; which < 2; ++which) {
      std::vector<uint8_t> f = which == 0 ? DefaultStyle().symbol_file : DefaultStyle().render_file;
      const int edits = 1 + static_cast<int>(rng() % 8);
      for (int e = 0; e < edits; ++e) {
        const size_t at = rng() % f.size();
        switch (rng() % 4) {
          case 0:
            f[at] = static_cast<uint8_t>(rng());
            break;
          case 1:
            f[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
          case 2:
            f.resize(at);
            break;
          default:  // a directory field set to an extreme value
            if (f.size() >= 144) {
              const size_t field = 48 + 4 * (rng() % 24);
              const uint32_t v = (rng() % 2) ? 0x7FFFFFFFu : 0x80000000u + rng() % 4096;
              for (int i = 0; i < 4; ++i) f[field + i] = static_cast<uint8_t>(v >> (8 * i));
            }
        }
        if (f.empty()) break;
      }
      const int r = which == 0 ? LoadSymbol(t.get(), f) : LoadRender(t.get(), f);
      EXPECT_TRUE((which == 0 ? symbol_results : render_results).count(r)) << r;
      ASSERT_LE(t->textureCount, kStyleTextureCapacity);
      ASSERT_LE(t->glyphSetCount, kStyleGlyphSetCapacity);
      ASSERT_LE(t->frameCount, kStyleFrameCapacity);
      ASSERT_LE(t->scale2dCount, kStyleScaleStepCapacity);
      ASSERT_LE(t->ruleCount, kStyleRuleCapacity);
      ASSERT_LE(t->labelRuleCount, kStyleLabelRuleCapacity);
      ASSERT_LE(t->symbolCount, kStyleSymbolCapacity);
      ASSERT_LE(t->classCount, kStyleClassCapacity);
    }
    // The lookups stay in bounds over whatever loaded.
    for (int step = -1; step <= t->scale2dCount; ++step) {
      tmq_tile_FindFeatureRule(t.get(), tmq_tile_FirstRuleOfStep(t.get(), step), 20, step, kStyleKindLineB);
      TmqLabelDrawStyle out;
      tmq_tile_GetLabelDrawStyle(t.get(), TmqStyleView{tmq_tile_FirstLabelRuleOfStep(t.get(), step), step}, 1101, &out);
    }
    tmq_tile_FindSymbolById(t.get(), 1501);
  }
}

namespace {

// The line style record holds colour, width, pattern kind and tick pattern: the
// compiler writes each where the drawing reads it, and a road's edge colour (the
// outline line of its draw rule) has no place in it.
TEST(StyleFiles, LineStylesCarryTheirPatternKindWhereTheDrawingReadsIt) {
  const std::string head = "colour none none none\ncolour red #FF0000 #FF0000\ncolour blue #0000FF #0000FF\n"
                           "scales2d 5000 20000\nscales3d 1000 4000\n";
  stylec::CompiledStyle out;
  std::string error;
  ASSERT_TRUE(stylec::compile_style(head +
                                        "line plain red 4\nline dash red 3 dashed\nline two red 5 twocolour\n"
                                        "line tick blue 6 ticks 7\n"
                                        "fill land red\ntext t 10 red\nhidden plain t\n",
                                    &out, &error))
      << error;
  auto t = NewTables();
  ASSERT_EQ(LoadSymbol(t.get(), out.symbol_file), 0);
  const struct {
    int index;
    int16_t width, kind;
    uint16_t ticks;
  } cases[] = {{0, 4, 0, 0}, {1, 3, 1, 0}, {2, 5, 20, 0}, {3, 6, 5, 7}};
  for (const auto& c : cases) {
    const TmqLineStyle* s = tmq_tile_GetLineStyle(t.get(), kStyleKindLine, c.index);
    ASSERT_NE(s, nullptr) << c.index;
    EXPECT_EQ(s->width, c.width) << c.index;
    EXPECT_EQ(s->PatternKind(), c.kind) << c.index;
    EXPECT_EQ(s->spare, c.ticks) << c.index;
  }
  // A colour where the pattern goes is refused with a pointer to the outline.
  EXPECT_FALSE(stylec::compile_style(head + "line road red 4 blue\n", &out, &error));
  EXPECT_NE(error.find("outline"), std::string::npos) << error;

  // Every road class of the default style is a plain stroke with a plain casing.
  auto d = NewTables();
  ASSERT_EQ(LoadSymbol(d.get(), DefaultStyle().symbol_file), 0);
  ASSERT_EQ(LoadRender(d.get(), DefaultStyle().render_file), 0);
  for (uint32_t cls = 10; cls <= 24; ++cls) {
    for (int32_t scale : {5000, 20000, 200000}) {
      const TmqDrawRule* rule = RuleAt(*d, cls, scale);
      ASSERT_NE(rule, nullptr);
      for (int16_t index : {rule->lineStyle, rule->outlineStyle}) {
        const TmqLineStyle* s = tmq_tile_GetLineStyle(d.get(), kStyleKindLine, index);
        if (s != nullptr) { EXPECT_EQ(s->PatternKind(), 0) << "class " << cls << " at 1:" << scale; }
      }
      // The perspective width level keeps roads within a few levels (17 view-plane
      // pixels at level 1, 8 more per level).
      EXPECT_LE(rule->width, 3) << "class " << cls << " at 1:" << scale;
    }
  }
}

}  // namespace

namespace {

// The default style's building-label plates: frames of kind 2 whose words
// carry the text area the building labels stretch them by, each standing on
// its middle over a picture, and never taken for a road shield; the named
// buildings' label rules give them a coloured style in the tilted view.
TEST(StyleFiles, DefaultStylePlatesCarryTheTextAreaTheBuildingLabelsRead) {
  auto t = NewTables();
  ASSERT_EQ(LoadSymbol(t.get(), DefaultStyle().symbol_file), 0);
  ASSERT_EQ(LoadRender(t.get(), DefaultStyle().render_file), 0);
  int plates = 0;
  for (int i = 0; i < t->frameCount; ++i) {
    const TmqShieldFrame& f = t->frames[i];
    if (f.Kind() != 2) continue;
    ++plates;
    TmqLabelFrame p;
    p.imageId = f.image, p.width = f.width, p.height = f.height, p.word0 = f.flags, p.word1 = f.size;
    EXPECT_TRUE(p.Usable()) << i;
    EXPECT_GT(p.imageId, 0) << i;
    EXPECT_EQ(p.AnchorX(), p.width / 2) << i;
    EXPECT_GT(p.TextWidth(), 0) << i;
    EXPECT_GT(p.TextHeight(), 0) << i;
    EXPECT_LE(p.TextX() + p.TextWidth(), p.width) << i;
    EXPECT_LE(p.TextY() + p.TextHeight(), p.height) << i;
  }
  EXPECT_GE(plates, 2);
  for (uint32_t kind : {0u, 1u}) {
    const TmqShieldFrame* shield = tmq_tile_FindShieldTemplate(t.get(), kind, 0, 10, 20, 2);
    ASSERT_NE(shield, nullptr) << kind;
    EXPECT_EQ(shield->Kind(), kind);
  }
  const int step = StepOf(*t, 20000);
  for (uint32_t cls : {1000001u, 1000002u}) {
    const TmqLabelRule* rule = tmq_tile_FindLabelRule(t.get(), tmq_tile_FirstLabelRuleOfStep(t.get(), step), cls, step, 0);
    ASSERT_NE(rule, nullptr) << cls;
    EXPECT_EQ(rule->classValue, cls);
    const TmqTextStyle* s = tmq_tile_GetTextStyle(t.get(), rule->perspectiveTextStyle);
    ASSERT_NE(s, nullptr) << cls;
    EXPECT_NE(tmq_tile_GetColour(s->colour, t.get()) >> 24, 0u) << cls;
  }
}

// The road-number shields of the default style: one plain set whose caps,
// leading letters, direction letters and digits name the shell's pictures,
// national numbers in one family, provincial ones in the other; a piece the
// compiler does not know is refused with its name.
TEST(StyleFiles, DefaultStyleComposesTheShieldsOfBothSeriesFromTheShellsPictures) {
  auto t = NewTables();
  ASSERT_EQ(LoadSymbol(t.get(), DefaultStyle().symbol_file), 0);
  ASSERT_EQ(t->glyphSetCount, 1);
  auto piece = [](const TmqShieldGlyph& g) {
    uint16_t w = 0, h = 0;
    int32_t image = 0;
    std::memcpy(&w, g.bytes, 2);
    std::memcpy(&h, g.bytes + 2, 2);
    std::memcpy(&image, g.bytes + 4, 4);
    return std::vector<int32_t>{w, h, image};
  };
  const struct {
    std::u16string number;
    int leftCap, rightCap;  // entries of the family's caps
    std::vector<int32_t> images;  // of the characters
  } cases[] = {
      {u"G9", 1, 3, {4702000, 4719000}},
      {u"G107", 1, 3, {4702000, 4711000, 4710000, 4717000}},
      {u"G15W", 1, 3, {4702000, 4711000, 4715000, 4743000}},
      {u"S12", 0, 2, {4722000, 4731000, 4732000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.number.begin(), c.number.end()));
    const TmqShieldGlyphSet& set = t->glyphSets[0];
    EXPECT_EQ(piece(set.glyphs[c.leftCap]), (std::vector<int32_t>{3, 18, c.leftCap == 1 ? 4700000 : 4720000}));
    EXPECT_EQ(piece(set.glyphs[c.rightCap]), (std::vector<int32_t>{3, 18, c.rightCap == 3 ? 4701000 : 4721000}));
    const int length = static_cast<int>(c.number.size());
    for (int i = 0; i < length; ++i) {
      const TmqShieldGlyph* g = tmq_tile_GetRoadShieldGlyph(t.get(), c.number.c_str(), false, length, i, false);
      ASSERT_NE(g, nullptr) << i;
      EXPECT_EQ(piece(*g), (std::vector<int32_t>{i == 0 ? 10 : 9, 18, c.images[static_cast<size_t>(i)]})) << i;
    }
  }
  stylec::CompiledStyle out;
  std::string error;
  EXPECT_FALSE(stylec::compile_style("shield 0 middle 9 18 4700000\n", &out, &error));
  EXPECT_NE(error.find("middle"), std::string::npos) << error;
  EXPECT_FALSE(stylec::compile_style("shield 2 left-g 3 18 4700000\n", &out, &error));
}

}  // namespace
