// The labels of the GL map drawn by the GL core: Sha Tin (Chinese names) and
// Monaco (English names) compiled by the map compiler, one screen at 1:10,000
// collected by the newer layout from the cells' label results, then POI names, road-number shields
// and road names rendered with FreeType's glyphs into label textures and drawn
// as quads, read back from the surface on OpenGL ES 1.x and 2.0. Road names go
// character by character through the scene camera, here a camera looking
// straight down on the screen's ground.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dal/data_path/work_area_setup.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"
#include "mapc/osm_reader.h"
#include "ogl/gl_rig.h"
#include "render/label_glyphs.h"
#include "support/shared_data.h"
#include "tile/label/gl_label_draw.h"
#include "tile/label/gl_newer_labels.h"
#include "tile/label/label.h"
#include "tile/label/newer_layout.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 800, kHeight = 480;
constexpr double kMetresPerUnit = 6378137.0 * M_PI / 180.0 / 3600000.0;
constexpr uint32_t kTextColour = 0x0000FF;       // red (red in the low byte)
constexpr uint32_t kHaloColour = 0xFFFFFF;       // white
constexpr uint8_t kShieldBlue[3] = {0, 0, 255};  // the host's shield images

struct Place {
  const char* file;
  mapc::LabelLanguage language;
  double lon, lat;
};
const Place kShaTin{"osm/shatin.osm.bz2", mapc::LabelLanguage::kChinese, 114.1883, 22.3827};
const Place kMonaco{"osm/monaco.osm.pbf", mapc::LabelLanguage::kEnglish, 7.4246, 43.7384};

// The names of a place's POIs and roads in the configured language (the plain
// name where the data has none in it), each as a label keeps it.
std::set<std::u16string>& Names(const Place& p) {
  static std::set<std::u16string> names[2];
  return names[&p == &kShaTin ? 0 : 1];
}
void KeepNames(const Place& p, const mapc::MapModel& model) {
  auto pick = [&](const std::u16string& name, const std::u16string& zh, const std::u16string& en) {
    const std::u16string& in = p.language == mapc::LabelLanguage::kChinese ? zh : en;
    Names(p).insert((in.empty() ? name : in).substr(0, kLabelTextUnits - 1));
  };
  for (const mapc::Poi& poi : model.pois) pick(poi.name, poi.name_zh, poi.name_en);
  for (const mapc::Road& r : model.roads) pick(r.name, r.name_zh, r.name_en);
}

// One compiled data set per place for the whole program.
std::string Compiled(const Place& p) {
  static std::string dirs[2];
  std::string& dir = dirs[&p == &kShaTin ? 0 : 1];
  if (!dir.empty()) return dir;
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  if (!mapc::read_osm(navi_test::shared_data_path(p.file), model, st, err)) return {};
  KeepNames(p, model);
  const std::string out = (fs::temp_directory_path() /
                           ("gl_labels_" + std::to_string(::getpid()) + "_" + std::to_string(&p == &kShaTin ? 0 : 1)))
                              .string();
  fs::remove_all(out);
  mapc::WriteOptions opt;
  opt.label_language = p.language;
  mapc::CompileStats cs;
  if (!mapc::compile_model(model, out, opt, cs, err)) return {};
  dir = out;
  return dir;
}

struct RemoveCompiled : ::testing::Environment {
  void TearDown() override {
    for (int i = 0; i < 2; ++i)
      fs::remove_all(fs::temp_directory_path() / ("gl_labels_" + std::to_string(::getpid()) + "_" + std::to_string(i)));
  }
};
const auto* const kRemove = ::testing::AddGlobalTestEnvironment(new RemoveCompiled);

struct DataEngine {
  std::unique_ptr<uint64_t[]> mem;
  explicit DataEngine(const std::string& root) {
    const int64_t size =
        tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + 64 * 1024 + (32 << 20);
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
    EXPECT_EQ(tmq_dal_init(&setup, nullptr), 0);
  }
  ~DataEngine() {
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
  }
};

// An 800 x 480 screen at 1:10,000 (90 dpi) around a place, with its level-2 cells.
struct Screen {
  TmqTileView view;
  std::vector<int32_t> cells;
  double metresX = 0, metresY = 0;  // ground metres (spherical Mercator) per screen pixel
  double originX = 0, originY = 0;  // the centre in spherical-Mercator metres
  explicit Screen(const Place& p) {
    const int32_t upp = static_cast<int32_t>(std::lround(10000.0 / (90 * 39.37008) / kMetresPerUnit));
    view.scale = 10000;
    view.centreX = static_cast<int32_t>(std::lround(p.lon * 3600000.0));
    view.centreY = static_cast<int32_t>(std::lround(p.lat * 3600000.0));
    view.unitsPerPixelX = view.unitsPerPixelY = upp;
    view.unitsPerPixelXf = view.unitsPerPixelYf = static_cast<float>(upp);
    view.screenCentreX = kWidth / 2, view.screenCentreY = kHeight / 2;
    view.screenRect = {0, 0, kWidth - 1, kHeight - 1};
    const int64_t x0 = view.centreX - int64_t{upp} * kWidth / 2, x1 = view.centreX + int64_t{upp} * kWidth / 2;
    const int64_t y0 = view.centreY - int64_t{upp} * kHeight / 2, y1 = view.centreY + int64_t{upp} * kHeight / 2;
    view.mapRect = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                    static_cast<int32_t>(y1)};
    for (int64_t r = mapc::cell_row(2, y0); r <= mapc::cell_row(2, y1); ++r)
      for (int64_t c = mapc::cell_column(2, x0); c <= mapc::cell_column(2, x1); ++c)
        cells.push_back(static_cast<int32_t>(mapc::cell_id(2, c, r)));
    // A map unit is a fixed part of a degree: Mercator x grows with it evenly, y
    // by the secant of the latitude.
    metresX = upp * kMetresPerUnit;
    metresY = metresX / std::cos(p.lat * M_PI / 180.0);
    tmq_tile_DegToWebMercator(p.lon, p.lat, &originX, &originY);
  }
};

bool Project(void*, const TmqTileView* v, int32_t x, int32_t y, int32_t* sx, int32_t* sy, float* f) {
  *f = 1.0f;
  return tmq_tile_MapToScreen(v, x, y, sx, sy) == 0;
}
bool Style(void*, const TmqTileView*, int32_t, TmqLabelSetRoadStyle* s) {
  *s = TmqLabelSetRoadStyle{};
  s->kind = 2, s->sizeCode = 16, s->textColour = kTextColour, s->frameColour = kHaloColour;
  return true;
}
bool Icon(void*, int32_t, int* size) {
  *size = 20;
  return true;
}
// Shields: an 8-pixel cap each side and 8 pixels a character, 18 high.
int Plate(void*, const char16_t* text, int* w, int* h) {
  int n = 0;
  while (text[n]) ++n;
  *w = 8 * n + 16, *h = 18;
  return 0;
}
int32_t FontSize(void*, int) { return 16; }
bool NewerData(void*) { return true; }

// The host's shield images: blue 8 x 18 blocks drawn into the window (bytes
// red, green, blue, alpha, as the styled text writes them).
void DrawBlock(void*, int32_t, int32_t x, int32_t y, TmqMapWindow* w) {
  for (int r = std::max(y, 0); r < std::min<int32_t>(y + 18, w->height); ++r)
    for (int c = std::max(x, 0); c < std::min<int32_t>(x + 8, w->width); ++c) {
      uint8_t* p = w->pixelBuffer + static_cast<size_t>(r) * w->stride + c * 4;
      p[0] = kShieldBlue[0], p[1] = kShieldBlue[1], p[2] = kShieldBlue[2], p[3] = 255;
    }
}
bool ShieldGlyph(void*, char16_t, bool, int32_t* id, int32_t* w) {
  *id = 1, *w = 8;
  return true;
}

// The screen's labels collected by the newer layout.
struct Labels {
  TmqLabelSet set;
  explicit Labels(const std::string& root, const Screen& s) {
    DataEngine data(root);
    auto e = std::make_unique<TmqLabelEngine>();
    EXPECT_EQ(tmq_tile_LabelEngineInit(e.get(), nullptr), 0);
    tmq_tile_label_InitSet(&set, 512);
    set.hooks.project = Project;
    set.hooks.labelStyle = Style;
    set.hooks.iconSize = Icon;
    set.hooks.shieldLayout = Plate;
    set.hooks.fontSize = FontSize;
    set.hooks.newerData = NewerData;
    set.displayFlags = 1 | (1u << 2);  // road names and shields
    set.labelOptions = kLabelBuildTextures;
    set.screenHeight = kHeight;
    EXPECT_EQ(
        tmq_tile_newlabel_Collect(&set, e.get(), &s.view, s.cells.data(), static_cast<int>(s.cells.size()), 1, false),
        0);
  }
};

// The surface read back once, rows from the top.
struct Frame {
  std::vector<uint8_t> rgba;
  explicit Frame(gl_rig::Rig& rig) : rgba(static_cast<size_t>(kWidth) * kHeight * 4) {
    gl::Finish(rig.C());
    std::vector<uint8_t> up(rgba.size());
    gl::ReadPixels(rig.C(), 0, 0, kWidth, kHeight, gl_enum::kRgba, gl_enum::kUnsignedByte, up.data());
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(&rgba[static_cast<size_t>(y) * kWidth * 4], &up[static_cast<size_t>(kHeight - 1 - y) * kWidth * 4],
                  kWidth * 4);
  }
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * kWidth + x) * 4]; }
  // Text pixels: strongly red, little green and blue (the halo is white, the ground black).
  bool Text(int x, int y) const {
    const uint8_t* p = At(x, y);
    return p[0] > 140 && p[1] < 90 && p[2] < 90;
  }
  bool Shield(int x, int y) const {
    const uint8_t* p = At(x, y);
    return p[2] > 200 && p[0] < 60 && p[1] < 60;
  }
  template <typename Pred>
  int Count(const int32_t r[4], Pred pred, int grow = 0) const {
    int n = 0;
    for (int y = std::max(r[1] - grow, 0); y <= std::min(r[3] + grow, kHeight - 1); ++y)
      for (int x = std::max(r[0] - grow, 0); x <= std::min(r[2] + grow, kWidth - 1); ++x) n += pred(x, y) ? 1 : 0;
    return n;
  }
};

// A label's text: the start of a name in the configured language.
bool StartsAName(const std::set<std::u16string>& names, const char16_t* text) {
  const std::u16string t(text);
  auto it = names.lower_bound(t);
  return it != names.end() && it->compare(0, t.size(), t) == 0;
}

bool HasCjk(const char16_t* t) {
  for (; *t != 0; ++t)
    if (*t >= 0x4E00 && *t <= 0x9FFF) return true;
  return false;
}

struct Param {
  int api;
  const Place* place;
};

class GlMapLabels : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    const Place& p = *GetParam().place;
    if (!navi_test::shared_data_present(p.file)) GTEST_SKIP() << "reference data " << p.file << " is absent";
    glyphs_ = map_render::LabelGlyphRenderer();
    if (glyphs_ == nullptr) GTEST_SKIP() << "FreeType or the WenQuanYi font is not here";
    gl_rig::Options o;
    o.api = GetParam().api;
    o.width = kWidth, o.height = kHeight;
    if (rig_.Start(o) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    gl_rig::UnlimitedFrameTime(rig_);
    ASSERT_EQ(rig_.started, 0);
    root_ = Compiled(p);
    ASSERT_FALSE(root_.empty());
    screen_ = std::make_unique<Screen>(p);
    labels_ = std::make_unique<Labels>(root_, *screen_);
    // The camera looks straight down on the screen's ground: scene metres from
    // the centre map to the pixels the flat view gives the same map points.
    TmqGlState* s = rig_.S();
    const float hw = static_cast<float>(screen_->metresX * kWidth / 2),
                hh = static_cast<float>(screen_->metresY * kHeight / 2);
    tmq_gl_MatrixIdentity(s->projection);
    tmq_gl_MatrixOrtho(s->projection, -hw, hw, -hh, hh, -100.0f, 100.0f);
    tmq_gl_MatrixIdentity(s->modelView);
    s->camera.eye[1] = -1e6f, s->camera.eye[2] = 1e6f;  // every point within the depth range
    scratchPixels_.assign(512 * 64 * 4, 0);
    scratch_.flags = kWindowInUse | kWindowArgb | (4u << kWindowPixelTypeShift);
    scratch_.width = 512, scratch_.height = 64, scratch_.stride = 512 * 4;
    scratch_.pixelBuffer = scratchPixels_.data();
    glyphBuffer_.assign(256 * 1024, 0);
    text_.glyphBuffer = glyphBuffer_.data();
    text_.glyphBufferSize = static_cast<int32_t>(glyphBuffer_.size());
    text_.renderGlyphs = glyphs_;
    d_.set = &labels_->set;
    d_.gl = rig_.renderer->glLabelOps;
    d_.text = &text_;
    d_.host.drawIcon = DrawBlock;
    d_.host.shieldGlyph = ShieldGlyph;
    d_.host.caps[0][0] = d_.host.caps[0][1] = TmqShieldCaps{1, 8, 1, 8};
    d_.windowRenderKind = 1;
    d_.sizeFactorX = static_cast<float>(screen_->metresX);
    d_.sizeFactorY = static_cast<float>(screen_->metresY);
    d_.glOriginX = screen_->originX, d_.glOriginY = screen_->originY;
  }

  // One frame of the labels over a cleared surface.
  void DrawFrame() {
    ASSERT_EQ(tmq_gl_ClearSurface(&rig_.engine), 0);
    const TmqGlLabelOps* ops = d_.gl;
    ops->begin2DProjection(ops->gl);
    ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d_, &screen_->view, &scratch_), 0);
    ASSERT_EQ(tmq_tile_label_DrawShields(&d_, &screen_->view, &scratch_), 0);
    ASSERT_EQ(tmq_tile_label_DrawLineLabels(&d_, &screen_->view, &scratch_), 0);
    EXPECT_EQ(gl::GetError(rig_.C()), gl_enum::kNoError);
  }

  // Whether a box (grown by 2) meets a character of a road name.
  bool NearRoadName(const int32_t r[4]) const {
    const TmqLabelSet& set = labels_->set;
    for (int i = 0; i < set.lineCount; ++i) {
      const TmqRoadNameLabel& it = set.lines[static_cast<size_t>(i)];
      for (int k = 0; k < it.CharCount(); ++k) {
        int32_t b[4];
        CharBox(it, k, b);
        if (b[0] <= r[2] + 2 && b[2] >= r[0] - 2 && b[1] <= r[3] + 2 && b[3] >= r[1] - 2) return true;
      }
    }
    return false;
  }

  bool InLanguage(const char16_t* text) const { return StartsAName(Names(*GetParam().place), text); }

  // The screen box of character k of a road name, from its map point as the flat view projects it.
  void CharBox(const TmqRoadNameLabel& it, int k, int32_t box[4]) const {
    int32_t sx = 0, sy = 0;
    tmq_tile_MapToScreen(&screen_->view, it.charPos[k][0], it.charPos[k][1], &sx, &sy);
    const int32_t w = it.charSizes[k][0], h = it.charSizes[k][1];
    box[0] = sx - w / 2, box[1] = sy - h / 2, box[2] = sx + w / 2, box[3] = sy + h / 2;
  }

  gl_rig::Rig rig_;
  map_render::LabelGlyphFn glyphs_ = nullptr;
  std::string root_;
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<Labels> labels_;
  std::vector<uint8_t> scratchPixels_, glyphBuffer_;
  TmqMapWindow scratch_;
  TmqTextTarget text_;
  TmqGlLabelDraw d_;
};

// Every label drawn shows up at its place: POI names as red text inside their
// boxes, shields as the host's blue images inside theirs, road names as red
// characters around their characters' map points; no red text lies far from
// every drawn label. The names are in the data set's language.
TEST_P(GlMapLabels, LabelsAreDrawnWhereTheyWerePlaced) {
  TmqLabelSet& set = labels_->set;
  ASSERT_GT(set.poiCount, 5);
  ASSERT_GT(set.lineCount, 3);
  for (int frame = 0; frame < 7; ++frame) DrawFrame();  // faded in fully
  const Frame f(rig_);
  const bool chinese = GetParam().place == &kShaTin;
  int poiDrawn = 0, shieldsDrawn = 0, roadsDrawn = 0;
  std::vector<std::array<int32_t, 4>> boxes;
  for (int i = 0; i < set.poiCount; ++i) {
    const TmqTileLabel& it = set.poi[static_cast<size_t>(i)];
    if (label_state::visible(it.state) != label_state::kDrawn) continue;
    ++poiDrawn;
    boxes.push_back({it.rect[0], it.rect[1], it.rect[2], it.rect[3]});
    if (it.text[0] == 0) continue;
    EXPECT_GT(f.Count(it.rect, [&](int x, int y) { return f.Text(x, y); }), 5) << i;
    EXPECT_TRUE(InLanguage(it.text)) << i;
  }
  for (int i = 0; i < set.shieldCount; ++i) {
    const TmqTileLabel& it = set.shield[static_cast<size_t>(i)];
    if (label_state::visible(it.state) != label_state::kDrawn) continue;
    ++shieldsDrawn;
    const int inside = f.Count(it.rect, [&](int x, int y) { return f.Shield(x, y); });
    const int area = (it.rect[2] - it.rect[0] + 1) * (it.rect[3] - it.rect[1] + 1);
    EXPECT_GT(inside, area / 2) << i;
  }
  int cjkRoads = 0;
  for (int i = 0; i < set.lineCount; ++i) {
    const TmqRoadNameLabel& it = set.lines[static_cast<size_t>(i)];
    if (label_state::visible(it.state) != label_state::kDrawn) continue;
    ++roadsDrawn;
    cjkRoads += HasCjk(it.text) ? 1 : 0;
    EXPECT_TRUE(InLanguage(it.text)) << "road name " << i;
    int lit = 0;
    for (int k = 0; k < it.CharCount(); ++k) {
      int32_t b[4];
      CharBox(it, k, b);
      boxes.push_back({b[0], b[1], b[2], b[3]});
      lit += f.Count(
          b, [&](int x, int y) { return f.Text(x, y); }, 2);
    }
    EXPECT_GT(lit, 3 * it.CharCount()) << "road name " << i;
  }
  printf("%d POI names, %d shields, %d road names drawn (%d in Chinese)\n", poiDrawn, shieldsDrawn, roadsDrawn,
         cjkRoads);
  EXPECT_GT(poiDrawn, 5);
  EXPECT_GT(roadsDrawn, 3);
  if (chinese) {
    EXPECT_GT(shieldsDrawn, 0);  // Sha Tin's route numbers
    EXPECT_GT(cjkRoads, 0);
  }
  // Red text only near a drawn label (turned characters reach a little beyond their boxes).
  int stray = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (!f.Text(x, y)) continue;
      bool near = false;
      for (const auto& b : boxes)
        if (x >= b[0] - 6 && x <= b[2] + 6 && y >= b[1] - 6 && y <= b[3] + 6) {
          near = true;
          break;
        }
      stray += near ? 0 : 1;
    }
  EXPECT_EQ(stray, 0);
}

// New labels fade in over frames: each drawn frame raises a label's opacity by
// 50 until it is full (255 after the sixth), and the brightest red of a road
// name and of a POI name grows with it; a POI name, one quad over the black
// ground away from the road names, shows the opacity itself (the characters of
// a road name overlap a little and blend twice there).
TEST_P(GlMapLabels, LabelsFadeInAcrossFrames) {
  TmqLabelSet& set = labels_->set;
  ASSERT_GT(set.poiCount, 0);
  ASSERT_GT(set.lineCount, 0);
  int road = -1, poi = -1;
  std::vector<int> roadRed, poiRed, roadOpacity, poiOpacity;
  for (int frame = 0; frame < 8; ++frame) {
    DrawFrame();
    const Frame f(rig_);
    for (int i = 0; i < set.lineCount && road < 0; ++i) {
      const TmqRoadNameLabel& it = set.lines[static_cast<size_t>(i)];
      if (label_state::visible(it.state) != 0 && it.texName != 0) road = i;
    }
    for (int i = 0; i < set.poiCount && poi < 0; ++i) {
      const TmqTileLabel& it = set.poi[static_cast<size_t>(i)];
      if (it.texName != 0 && it.text[0] != 0 && !NearRoadName(it.rect)) poi = i;
    }
    ASSERT_GE(road, 0);
    ASSERT_GE(poi, 0);
    auto brightest = [&](const int32_t r[4]) {
      int best = 0;
      for (int y = std::max(r[1] - 2, 0); y <= std::min(r[3] + 2, kHeight - 1); ++y)
        for (int x = std::max(r[0] - 2, 0); x <= std::min(r[2] + 2, kWidth - 1); ++x) {
          const uint8_t* p = f.At(x, y);
          if (p[0] > p[1] + 40) best = std::max(best, static_cast<int>(p[0]));
        }
      return best;
    };
    const TmqRoadNameLabel& it = set.lines[static_cast<size_t>(road)];
    int best = 0;
    for (int k = 0; k < it.CharCount(); ++k) {
      int32_t b[4];
      CharBox(it, k, b);
      best = std::max(best, brightest(b));
    }
    roadRed.push_back(best);
    poiRed.push_back(brightest(set.poi[static_cast<size_t>(poi)].rect));
    roadOpacity.push_back(static_cast<int>(road_name_state::opacity(it.state)));
    poiOpacity.push_back(static_cast<int>(set.poi[static_cast<size_t>(poi)].look & 0xFFu));
  }
  // Opacities 50, 100, ..., 250, 255, 255, 255.
  const std::vector<int> opacity{50, 100, 150, 200, 250, 255, 255, 255};
  for (size_t i = 0; i < opacity.size(); ++i) {
    EXPECT_EQ(roadOpacity[i], opacity[i]) << "frame " << i;
    EXPECT_EQ(poiOpacity[i], opacity[i]) << "frame " << i;
    EXPECT_NEAR(poiRed[i], opacity[i], 12) << "frame " << i;
    if (i > 0 && i < 5) {
      EXPECT_GT(roadRed[i], roadRed[i - 1]) << "frame " << i;
    }
  }
  EXPECT_GT(roadRed[7], 240);
  EXPECT_EQ(roadRed[6], roadRed[7]);
}

INSTANTIATE_TEST_SUITE_P(Places, GlMapLabels,
                         ::testing::Values(Param{gl_rig::kEs1, &kShaTin}, Param{gl_rig::kEs2, &kShaTin},
                                           Param{gl_rig::kEs1, &kMonaco}, Param{gl_rig::kEs2, &kMonaco}),
                         [](const auto& info) {
                           return std::string(info.param.place == &kShaTin ? "ShaTin" : "Monaco") +
                                  (info.param.api == gl_rig::kEs1 ? "Es1" : "Es2");
                         });

}  // namespace

namespace {

// The labels' frame budget is the GL map scene's: once its service says the
// time is spent, new label textures wait for a later frame.
int g_spent = 0;
int Spent(void*, int flag) { return flag == kGlBudgetLabelTexture ? g_spent : -1; }

TEST(GlLabelBudget, LabelTexturesFollowTheScenesFrameBudget) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  gl_rig::UnlimitedFrameTime(rig);
  const TmqGlLabelOps* ops = rig.renderer->glLabelOps;
  EXPECT_EQ(ops->frameTimeElapsed(ops->gl), 0);
  TmqGlSceneParts scene;
  scene.services.frameTimeElapsed = Spent;
  tmq_gl_AttachScene(&rig.engine, &scene);
  g_spent = 1;
  EXPECT_EQ(ops->frameTimeElapsed(ops->gl), 1);
  // A road name whose texture is not built yet waits while the time is spent.
  TmqLabelSet set;
  tmq_tile_label_InitSet(&set, 128);
  set.labelOptions = kLabelBuildTextures;
  TmqRoadNameLabel& it = set.lines[0];
  set.lineCount = 1;
  it.state = label_state::kCollected | (1u << 18);
  it.text[0] = u'A';
  it.width = 8, it.height = 16;
  it.charSizes[0][0] = 8, it.charSizes[0][1] = 16;
  it.charRects[0][0] = 10, it.charRects[0][1] = 10, it.charRects[0][2] = 18, it.charRects[0][3] = 26;
  TmqTileView view;
  view.screenRect = {0, 0, 63, 63};
  std::vector<uint8_t> pixels(64 * 32 * 4);
  TmqMapWindow scratch;
  scratch.flags = 4u << kWindowPixelTypeShift;
  scratch.width = 64, scratch.height = 32, scratch.stride = 64 * 4, scratch.pixelBuffer = pixels.data();
  TmqGlLabelDraw d;
  d.set = &set;
  d.gl = ops;
  ASSERT_EQ(tmq_tile_newlabel_Draw(&d, &view, &scratch), 0);
  EXPECT_EQ(it.texName, 0u);
  EXPECT_EQ(it.state & label_state::kTextureMask, 0u);
  tmq_gl_AttachScene(&rig.engine, nullptr);
}

}  // namespace
