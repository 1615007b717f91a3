// Label texts in the configured language, drawn by the render tool's path: a
// small extract whose ways and POIs carry every mix of `name`, `name:zh` and
// `name:en`, and the Sha Tin extract, each compiled once per label language.
// A road name, POI name or shield shown on the map is the name of that language,
// or the fallback when the feature has none in it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mapc/dataset_writer.h"
#include "mapc/label_writer.h"
#include "mapc/osm_reader.h"
#include "render/map_render.h"
#include "support/shared_data.h"
#include "tile/tile.h"

namespace fs = std::filesystem;

namespace {

constexpr double kUnits = 3600000.0;
constexpr mapc::LabelLanguage kLanguages[] = {mapc::LabelLanguage::kName, mapc::LabelLanguage::kChinese,
                                              mapc::LabelLanguage::kEnglish};

const char* LanguageName(mapc::LabelLanguage l) {
  switch (l) {
    case mapc::LabelLanguage::kName:
      return "name";
    case mapc::LabelLanguage::kChinese:
      return "zh";
    case mapc::LabelLanguage::kEnglish:
      return "en";
  }
  return "?";
}

bool StylesPresent() { return fs::exists(std::string(NAVI_DEVICE_DATA_DIR) + "/quelvardnavisymbol.dll"); }

std::string ScratchDir(const std::string& tag) {
  return std::string(NAVI_TEST_BINARY_DIR) + "/draw_tmp/" + tag + "_" + std::to_string(::getpid());
}

bool Compile(const mapc::MapModel& model, const std::string& dir, mapc::LabelLanguage lang, std::string& err) {
  fs::remove_all(dir);
  mapc::WriteOptions opt;
  opt.label_language = lang;
  mapc::CompileStats cs;
  return mapc::compile_model(model, dir, opt, cs, err);
}

// The texts of the labels drawn in views centred on `centres` at `scales`.
struct Shown {
  std::multiset<std::u16string> roads, pois, shields;
  std::vector<std::pair<std::u16string, std::vector<mapc::MapPoint>>> road_chars;  // map point per character
};

Shown DrawAt(const std::string& dir, const std::vector<mapc::MapPoint>& centres,
             std::initializer_list<int32_t> scales) {
  Shown out;
  map_render::MapRenderer m;
  std::string err;
  auto view = [&](const mapc::MapPoint& p, int32_t scale) {
    map_render::Options o;
    o.dataDir = dir;
    o.styleDir = NAVI_DEVICE_DATA_DIR;
    o.lat = p.y / kUnits;
    o.lon = p.x / kUnits;
    o.scale = scale;
    o.labels = true;
    return o;
  };
  if (centres.empty() || !m.Open(view(centres[0], *scales.begin()), &err)) {
    ADD_FAILURE() << "cannot open " << dir << ": " << err;
    return out;
  }
  const auto* r = static_cast<const TmqTileRenderer*>(m.renderer());
  for (int32_t scale : scales)
    for (const mapc::MapPoint& c : centres) {
      if (!m.Draw(view(c, scale), &err)) {
        ADD_FAILURE() << err;
        return out;
      }
      int n = 0;
      const TmqDrawnLabel* d = tmq_tile_DrawnLabels(r, &n);
      for (int i = 0; i < n; ++i) {
        std::multiset<std::u16string>& to = d[i].kind == 0 ? out.pois : d[i].kind == 1 ? out.roads : out.shields;
        to.insert(d[i].text);
        if (d[i].kind != 1) continue;
        std::vector<mapc::MapPoint> at;
        for (int k = 0; k < d[i].charCount; ++k) at.push_back({d[i].mapX[k], d[i].mapY[k]});
        out.road_chars.emplace_back(d[i].text, std::move(at));
      }
    }
  return out;
}

// Whether p lies within `units` map units (170: about 5 m) of the segment a-b.
bool NearSegment(const mapc::MapPoint& p, const mapc::MapPoint& a, const mapc::MapPoint& b, double units = 170.0) {
  const double ux = b.x - a.x, uy = b.y - a.y, vx = p.x - a.x, vy = p.y - a.y;
  const double len2 = ux * ux + uy * uy;
  const double t = len2 > 0 ? std::clamp((vx * ux + vy * uy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(vx - t * ux, vy - t * uy) < units;
}

std::string Utf8(const std::multiset<std::u16string>& s) {
  std::string out;
  for (const std::u16string& t : std::set<std::u16string>(s.begin(), s.end()))
    out += "\"" + mapc::utf16_to_utf8(t) + "\" ";
  return out;
}

// ---------------------------------------------------------------------------
// A small extract: five parallel primary roads 1.5 km long, 400 m apart, and a
// library beside each, every one with its own mix of name tags.

struct NameCase {
  const char* tags;  // the name tags of the way and of its POI
  const char* as_name;
  const char* as_zh;
  const char* as_en;
};

const NameCase kCases[] = {
    // Both languages and a bilingual `name`.
    {R"(<tag k="name" v="沙田路 Sha Tin Road"/><tag k="name:zh" v="沙田路"/><tag k="name:en" v="Sha Tin Road"/>)",
     "沙田路 Sha Tin Road", "沙田路", "Sha Tin Road"},
    // Chinese only: English falls back to `name`.
    {R"(<tag k="name" v="大埔公路"/><tag k="name:zh" v="大埔公路"/>)", "大埔公路", "大埔公路", "大埔公路"},
    // No `name`: the two languages joined stand for it.
    {R"(<tag k="name:zh" v="火炭路"/><tag k="name:en" v="Fo Tan Road"/>)", "火炭路 Fo Tan Road", "火炭路",
     "Fo Tan Road"},
    // `name` only.
    {R"(<tag k="name" v="Pak Shek Kok"/>)", "Pak Shek Kok", "Pak Shek Kok", "Pak Shek Kok"},
    // English only: Chinese falls back to it.
    {R"(<tag k="name:en" v="Tai Wai Road"/>)", "Tai Wai Road", "Tai Wai Road", "Tai Wai Road"},
};

const char* Expected(const NameCase& c, mapc::LabelLanguage l) {
  return l == mapc::LabelLanguage::kChinese ? c.as_zh : l == mapc::LabelLanguage::kEnglish ? c.as_en : c.as_name;
}

constexpr double kLat0 = 22.40, kLon0 = 114.20, kLength = 0.0146, kSpacing = 0.0036;

std::string SmallExtract() {
  std::string osm = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n";
  char buf[256];
  for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i) {
    const double lat = kLat0 + i * kSpacing;
    // The two ends of the road.
    for (int k = 0; k < 2; ++k) {
      std::snprintf(buf, sizeof buf, "<node id=\"%d\" lat=\"%.7f\" lon=\"%.7f\"/>\n", 100 * i + k + 1, lat,
                    kLon0 + k * kLength);
      osm += buf;
    }
  }
  for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i) {
    std::snprintf(buf, sizeof buf, "<way id=\"%d\"><nd ref=\"%d\"/><nd ref=\"%d\"/><tag k=\"highway\" v=\"primary\"/>",
                  i + 1, 100 * i + 1, 100 * i + 2);
    osm += buf;
    if (i == 0) osm += R"(<tag k="ref" v="9"/>)";
    osm += std::string(kCases[i].tags) + "</way>\n";
    // The library node carries the same name tags.
    std::snprintf(buf, sizeof buf, "<node id=\"%d\" lat=\"%.7f\" lon=\"%.7f\"><tag k=\"amenity\" v=\"library\"/>",
                  1000 + i, kLat0 + i * kSpacing + 0.0009, kLon0 + kLength / 2);
    osm += buf;
    osm += std::string(kCases[i].tags) + "</node>\n";
  }
  return osm + "</osm>\n";
}

// A suite over one OSM source read once, compiled into a scratch folder per
// language. Its tests skip when the device's style files are absent.
class LabelLanguageSuite : public ::testing::Test {
 protected:
  static void ReadSource(const std::string& source, const char* tag) {
    root_ = new std::string(ScratchDir(tag));
    model_ = new mapc::MapModel();
    mapc::OsmReadStats st;
    std::string err;
    if (!mapc::read_osm(source, *model_, st, err)) ADD_FAILURE() << err;
  }
  // An extract written out as OSM XML into a scratch folder and read from there.
  static void ReadExtract(const std::string& osm, const std::string& tag) {
    const std::string dir = ScratchDir(tag + "_source");
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir + "/extract.osm") << osm;
    ReadSource(dir + "/extract.osm", tag.c_str());
    fs::remove_all(dir);
  }
  static void TearDownTestSuite() {
    if (root_ != nullptr) fs::remove_all(*root_);
    delete root_;
    delete model_;
    root_ = nullptr;
    model_ = nullptr;
  }
  void SetUp() override {
    if (!StylesPresent()) GTEST_SKIP() << "no style files";
    ASSERT_NE(model_, nullptr);
  }
  static inline std::string* root_ = nullptr;
  static inline mapc::MapModel* model_ = nullptr;
};

class LabelLanguageSmallExtract : public LabelLanguageSuite {
 protected:
  static void SetUpTestSuite() { ReadExtract(SmallExtract(), "label_language"); }
};

TEST_F(LabelLanguageSmallExtract, ShownNamesAreThoseOfTheConfiguredLanguage) {
  ASSERT_EQ(model_->roads.size(), std::size(kCases));
  std::vector<mapc::MapPoint> centres;
  for (const mapc::Road& r : model_->roads) centres.push_back(r.points[r.points.size() / 2]);
  for (mapc::LabelLanguage lang : kLanguages) {
    SCOPED_TRACE(LanguageName(lang));
    std::string err;
    const std::string dir = *root_ + "/" + LanguageName(lang);
    ASSERT_TRUE(Compile(*model_, dir, lang, err)) << err;
    const Shown shown = DrawAt(dir, centres, {5000, 10000});
    std::set<std::u16string> want;
    for (const NameCase& c : kCases) want.insert(mapc::utf8_to_utf16(Expected(c, lang)));
    // Every road shows its name of this language, and no other text is shown.
    EXPECT_EQ(std::set<std::u16string>(shown.roads.begin(), shown.roads.end()), want) << Utf8(shown.roads);
    EXPECT_EQ(std::set<std::u16string>(shown.pois.begin(), shown.pois.end()), want) << Utf8(shown.pois);
    // The road number is the same in every language.
    EXPECT_EQ(std::set<std::u16string>(shown.shields.begin(), shown.shields.end()), std::set<std::u16string>{u"9"});
  }
}

// ---------------------------------------------------------------------------
// Roads open to lorries alone (closed to vehicles, `hgv=yes`) say so before
// their name: three parallel roads 400 m apart, a lorry road with a long
// English name, one with a bilingual name, and an open road of the first one's
// name, which keeps it whole.

struct LorryCase {
  const char* name;
  bool lorries_only;
  const char* shown;
};

const LorryCase kLorryCases[] = {
    // Cut to 16 units at the end of a word, after the prefix.
    {"Sha Tin Station Circuit Road", true, "(货车)Sha Tin Station"},
    {"沙田車站圍 Sha Tin Station Circuit", true, "(货车)沙田車站圍 Sha Tin"},
    {"Sha Tin Station Circuit Road", false, "Sha Tin Station Circuit Road"},
};

std::string LorryExtract() {
  std::string osm = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n";
  char buf[256];
  for (int i = 0; i < static_cast<int>(std::size(kLorryCases)); ++i) {
    for (int k = 0; k < 2; ++k) {
      std::snprintf(buf, sizeof buf, "<node id=\"%d\" lat=\"%.7f\" lon=\"%.7f\"/>\n", 100 * i + k + 1,
                    kLat0 + i * kSpacing, kLon0 + k * kLength);
      osm += buf;
    }
    std::snprintf(buf, sizeof buf, "<way id=\"%d\"><nd ref=\"%d\"/><nd ref=\"%d\"/><tag k=\"highway\" v=\"primary\"/>",
                  i + 1, 100 * i + 1, 100 * i + 2);
    osm += buf;
    if (kLorryCases[i].lorries_only) osm += R"(<tag k="vehicle" v="no"/><tag k="hgv" v="yes"/>)";
    osm += std::string("<tag k=\"name\" v=\"") + kLorryCases[i].name + "\"/></way>\n";
  }
  return osm + "</osm>\n";
}

class LorryRoadLabels : public LabelLanguageSuite {
 protected:
  static void SetUpTestSuite() { ReadExtract(LorryExtract(), "lorry_labels"); }
};

TEST_F(LorryRoadLabels, ALorryRoadsNameFollowsThePrefix) {
  ASSERT_EQ(model_->roads.size(), std::size(kLorryCases));
  std::vector<mapc::MapPoint> centres;
  for (const mapc::Road& r : model_->roads) centres.push_back(r.points[r.points.size() / 2]);
  std::string err;
  ASSERT_TRUE(Compile(*model_, *root_ + "/name", mapc::LabelLanguage::kName, err)) << err;
  const Shown shown = DrawAt(*root_ + "/name", centres, {5000, 10000});
  std::set<std::u16string> want;
  for (const LorryCase& c : kLorryCases) want.insert(mapc::utf8_to_utf16(c.shown));
  EXPECT_EQ(std::set<std::u16string>(shown.roads.begin(), shown.roads.end()), want) << Utf8(shown.roads);
}

// ---------------------------------------------------------------------------
// Sha Tin, whose ways mostly carry a bilingual `name` and both languages.

class LabelLanguageShaTin : public LabelLanguageSuite {
 protected:
  static void SetUpTestSuite() {
    const std::string source = navi_test::shared_data_path("osm/shatin.osm.bz2");
    if (fs::exists(source)) ReadSource(source, "label_language_shatin");
  }
  void SetUp() override {
    NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
    LabelLanguageSuite::SetUp();
  }
};

TEST_F(LabelLanguageShaTin, ShownNamesAreThoseOfTheConfiguredLanguage) {
  std::vector<mapc::MapPoint> centres;
  int k = 0;
  for (const mapc::Road& r : model_->roads)
    if (!r.name.empty() && r.points.size() >= 2 && k++ % 40 == 0) centres.push_back(r.points[r.points.size() / 2]);
  std::set<std::u16string> refs;
  for (const mapc::Road& r : model_->roads)
    if (!r.route_no.empty()) refs.insert(mapc::cut_utf16(r.route_no, 19));
  std::map<mapc::LabelLanguage, std::multiset<std::u16string>> roads_by_language;
  for (mapc::LabelLanguage lang : kLanguages) {
    SCOPED_TRACE(LanguageName(lang));
    // The texts a feature may show: its name of the language, else `name`.
    auto own = [lang](const std::u16string& name, const std::u16string& zh, const std::u16string& en) {
      if (lang == mapc::LabelLanguage::kChinese && !zh.empty()) return zh;
      if (lang == mapc::LabelLanguage::kEnglish && !en.empty()) return en;
      return name;
    };
    std::map<std::u16string, std::vector<const mapc::Road*>> road_texts;
    std::set<std::u16string> in_language, poi_texts;
    for (const mapc::Road& r : model_->roads) {
      const std::u16string& n = own(r.name, r.name_zh, r.name_en);
      const std::u16string t = r.vehicles == mapc::kVehiclesTrucksOnly && !n.empty()
                                   ? u"(货车)" + mapc::cut_label_name(n, 16)
                                   : mapc::cut_label_name(n, mapc::kLabelNameUnits);
      road_texts[t].push_back(&r);
      if (lang != mapc::LabelLanguage::kName && t != r.name) in_language.insert(t);
    }
    for (const mapc::Poi& p : model_->pois)
      poi_texts.insert(mapc::cut_label_name(own(p.name, p.name_zh, p.name_en), mapc::kLabelNameUnits));
    std::string err;
    const std::string dir = *root_ + "/" + LanguageName(lang);
    ASSERT_TRUE(Compile(*model_, dir, lang, err)) << err;
    const Shown shown = DrawAt(dir, centres, {5000, 10000, 20000});
    int from_language = 0;
    for (const std::u16string& t : shown.roads) {
      EXPECT_TRUE(road_texts.count(t)) << "road name not of this language: " << mapc::utf16_to_utf8(t);
      from_language += in_language.count(t) > 0;
    }
    // Every character of a road name lies on a way showing that name; a name
    // written level across a steep road has its middle there. A name with
    // Latin letters is laid at their own advance along the line through its
    // stored places, which cuts the corners of bends between them, and a name
    // the road layer offers is laid along the road's line as the level's data
    // draw it (simplified). The drawn names do not tell which were offered, so
    // every character is held within 10 m of the drawn road.
    for (const auto& [text, along] : shown.road_chars) {
      const bool level = along.size() > 1 && std::all_of(along.begin(), along.end(), [&](const mapc::MapPoint& p) {
                           return p.y == along.front().y;
                         });
      const std::vector<mapc::MapPoint> chars =
          level ? std::vector<mapc::MapPoint>{{(along.front().x + along.back().x) / 2, along.front().y}} : along;
      for (const mapc::MapPoint& c : chars) {
        bool near = false;
        const auto ways = road_texts.find(text);
        if (ways != road_texts.end())
          for (const mapc::Road* r : ways->second)
            for (size_t i = 0; i + 1 < r->points.size() && !near; ++i)
              near = NearSegment(c, r->points[i], r->points[i + 1], 340.0);
        EXPECT_TRUE(near) << mapc::utf16_to_utf8(text) << " is off its road at " << c.x << "," << c.y;
      }
    }
    for (const std::u16string& t : shown.pois)
      EXPECT_TRUE(poi_texts.count(t)) << "POI name not of this language: " << mapc::utf16_to_utf8(t);
    for (const std::u16string& t : shown.shields) EXPECT_TRUE(refs.count(t)) << mapc::utf16_to_utf8(t);
    printf("%s: %zu road names (%d from name:%s), %zu POI names, %zu shields\n", LanguageName(lang), shown.roads.size(),
           from_language, LanguageName(lang), shown.pois.size(), shown.shields.size());
    EXPECT_GT(shown.roads.size(), 20u);
    EXPECT_GT(shown.pois.size(), 20u);
    EXPECT_GT(shown.shields.size(), 0u);
    // Most shown road names come from the language's own tag, not the fallback.
    if (lang != mapc::LabelLanguage::kName) {
      EXPECT_GT(from_language, static_cast<int>(shown.roads.size()) / 2);
    }
    roads_by_language[lang] = shown.roads;
  }
  // The three languages show different texts.
  EXPECT_NE(roads_by_language[mapc::LabelLanguage::kName], roads_by_language[mapc::LabelLanguage::kChinese]);
  EXPECT_NE(roads_by_language[mapc::LabelLanguage::kName], roads_by_language[mapc::LabelLanguage::kEnglish]);
  EXPECT_NE(roads_by_language[mapc::LabelLanguage::kChinese], roads_by_language[mapc::LabelLanguage::kEnglish]);
}

}  // namespace
