// A renderer with style tables and a plain 800 x 480 view over Sha Tin for the
// label-list tests, with helpers that put records into the lists directly.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tile/draw/draw_settings.h"
#include "tile/dyna/dyna.h"
#include "tile/ogl/scene/gl_view.h"
#include "tile/render/window_view.h"
#include "tile/style/style_tables.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"

namespace dyna_fixture {

inline constexpr int kWidth = 800;
inline constexpr int kHeight = 480;
inline constexpr int32_t kShaTinX = 114 * 3600000 + 700000;
inline constexpr int32_t kShaTinY = 22 * 3600000 + 1380000;

// Writes a shield glyph entry: width, height, image.
inline void SetPiece(uint8_t* bytes, uint16_t width, uint16_t height, int32_t image) {
  std::memcpy(bytes, &width, 2);
  std::memcpy(bytes + 2, &height, 2);
  std::memcpy(bytes + 4, &image, 4);
}

// One plain shield set: caps 4 wide, glyphs 10 wide and 16 high; and two
// perspective sets whose glyphs are 8 x 12 with a stem of 4 x 6 overlapping by 2.
inline void AddShieldSets(TmqStyleTables* t) {
  t->glyphSetCount = 1;
  for (int g = 0; g < kStyleGlyphsPerSet; ++g) SetPiece(t->glyphSets[0].glyphs[g].bytes, g < 4 ? 4 : 10, 16, 100 + g);
  t->glyphSetAltCount = 2;
  for (int s = 0; s < 2; ++s) {
    for (int g = 0; g < kStyleAltGlyphsPerSet; ++g) SetPiece(t->glyphSetsAlt[s].glyphs[g].bytes, 8, 12, 300 + g);
    for (int c = 0; c < 4; ++c) SetPiece(t->glyphSetsAlt[s].head + 4 + 8 * c, 3, 12, 200 + c);
    const int16_t overlap = 2;
    std::memcpy(t->glyphSetsAlt[s].head + 2, &overlap, 2);
    SetPiece(t->glyphSetsAlt[s].head + 36, 4, 6, 250);
  }
}

struct Rig {
  std::unique_ptr<TmqTileRenderer> r = std::make_unique<TmqTileRenderer>();
  std::unique_ptr<TmqStyleTables> t = std::make_unique<TmqStyleTables>();
  TmqTileView view;
  float levels[5] = {};

  Rig() {
    r->style = t.get();
    r->display.labelFlags = 1u;  // road-name mode 1, as the map module starts it
    TmqMapWindow& w = r->windows[0];
    w.flags = kWindowInUse | (2u << kWindowPixelTypeShift);
    w.width = kWidth;
    w.height = kHeight;
    w.levelHeights = levels;
    tmq_tile_SetDrawSize(r.get(), kWidth, kHeight, 0);
    Build(10000, 0, 0, 0);
  }
  void Build(int32_t scale, int32_t rotation, int32_t threeD, int32_t pitch, int32_t centreX = kShaTinX,
             int32_t centreY = kShaTinY) {
    TmqTileViewRect rect{0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2};
    tmq_tile_InitViewRecord(r.get(), centreX, centreY, &rect, scale, rotation, threeD, pitch, &view, nullptr);
  }
  ~Rig() { tmq_tile_FreeMapDrawing(r.get()); }
  TmqDynaTextLists& d() { return r->dynaText; }

  // Appends a record of the kinds with the box to a list.
  TmqDynaText& Put(int list, uint32_t kinds, TmqDynaBox box, int32_t cls = 0, const char16_t* text = u"") {
    TmqDynaText& rec = d().records[list][d().counts[list]++];
    rec = TmqDynaText{};
    rec.box = box;
    rec.classCode = cls;
    rec.SetKinds(kinds);
    tmq_tile_SetDynaText(&rec, text);
    return rec;
  }

  // A label style 1 (size code 10, 24 px, colour 3, no frame) and a label rule
  // of every class that uses it, in group 0.
  void PlainLabelStyle(int16_t effect = 0, int16_t effectValue = 0) {
    t->textStyles[1] = TmqTextStyle{10, 3, effect, effectValue};
    t->labelRuleCount = 1;
    t->labelRules[0] = TmqLabelRule{0, 0, 1, 1};
    t->dayColours[3] = 0x112233;
  }

  void ShieldSets() { AddShieldSets(t.get()); }
};

// A rig with a flat GL view record over the same centre for the GL windows'
// road and POI labels; window 0 shows the view.
struct GlRig : Rig {
  TmqGlView gl{};

  explicit GlRig(int32_t scale = 10000, int32_t centreX = kShaTinX, int32_t centreY = kShaTinY) {
    Build(scale, 0, 0, 0, centreX, centreY);
    PlainLabelStyle();
    ShieldSets();
    TmqGlViewParams q{};
    q.densityX = q.densityY = 96;
    q.width = kWidth;
    q.height = kHeight;
    q.scale = scale;
    q.centreX = centreX;
    q.centreY = centreY;
    q.centreRow = -1;
    q.screenCentreX = kWidth / 2;
    q.screenCentreY = kHeight / 2;
    q.areaRight = kWidth;
    q.areaBottom = kHeight;
    EXPECT_EQ(tmq_gl_UpdateViewRecord(&gl, &q, 0, 0, 600), 0);
    d().settings.glView = &gl;
    r->windows[0].view = &view;
    r->windows[0].clip = {0, 0, kWidth - 1, kHeight - 1};
    d().labelRects[0] = TmqDynaBox{0, 0, kWidth - 1, kHeight - 1};
  }
  // Map point at a screen point of the GL view.
  void At(float sx, float sy, int32_t* x, int32_t* y) { ASSERT_EQ(tmq_gl_ScreenToMap(sx, sy, x, y, &gl), 0); }
  // Places one road from screen point a to b through the free slots.
  int Road(float ax, float ay, float bx, float by, const char16_t* name, const char16_t* number, int32_t code,
           bool route) {
    int32_t p[4];
    At(ax, ay, &p[0], &p[1]);
    At(bx, by, &p[2], &p[3]);
    TmqDynaText* n = tmq_tile_DynaFreeSlot(r.get(), kDynaRoadNameList);
    TmqDynaText* s = tmq_tile_DynaFreeSlot(r.get(), kDynaShieldList);
    if (n == nullptr || s == nullptr) return -99;
    *n = TmqDynaText{};
    *s = TmqDynaText{};
    n->roadCode = code;
    tmq_tile_SetDynaText(n, name);
    tmq_tile_SetDynaText(s, number);
    return tmq_gl_PlaceRoadLabels(r.get(), n, s, p, 2, route ? 1 : 0, 0);
  }
  int32_t CentreX(int list, int i) { return (d().records[list][i].box.left + d().records[list][i].box.right) / 2; }
};

}  // namespace dyna_fixture
