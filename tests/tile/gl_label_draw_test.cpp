// The GL label drawers over the recording GL: textures built once within the
// frame's budget, quads with y from the bottom, the fade-in sequence, duplicate
// shields and road names, road names giving way to shields, shield and POI-name
// composition, the hit test over drawn POI names, and building labels in their
// frames.
#include <gtest/gtest.h>

#include <algorithm>

#include "gl_label_fixture.h"

namespace {

using gl_label_fixture::Fixture;
using gl_label_fixture::LitBox;

using GlLabelDraw = Fixture;

TEST_F(GlLabelDraw, LabelIsRenderedOnceThenDrawnAsAQuadFromTheBottomOfTheScreen) {
  AddPoi(Label(u"Park", 10, 20, 40, 16));
  ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
  ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
  EXPECT_EQ(gl.Ops(), (std::vector<std::string>{"create", "quad", "quad"}));
  const auto create = gl.Of("create")[0];
  EXPECT_EQ(create.width, 40);
  EXPECT_EQ(create.height, 16);
  for (const auto& q : gl.Of("quad")) {
    EXPECT_EQ(q.quad.x0, 10);
    EXPECT_EQ(q.quad.x1, 50);
    EXPECT_EQ(q.quad.y0, 480 - 36);  // screen height less the rectangle's bottom
    EXPECT_EQ(q.quad.y1, 480 - 20);
    EXPECT_EQ(q.width, 40);
    EXPECT_EQ(q.height, 16);
    EXPECT_EQ(q.opacity, 255);
    EXPECT_EQ(q.name, create.name);
  }
  EXPECT_EQ(label_state::visible(set.poi[0].state), label_state::kDrawn);
  EXPECT_EQ(set.poi[0].state & label_state::kTextureMask, label_state::kTextureBuilt);
  // Text-only arrangement: the text starts at the origin, 4 characters of 8 pixels.
  const auto box = LitBox(create);
  EXPECT_EQ(box.x0, 0);
  EXPECT_EQ(box.y0, 0);
  EXPECT_EQ(box.x1, 31);
  EXPECT_EQ(box.y1, 15);
  // The scratch window has its size back.
  EXPECT_EQ(scratch.width, 256);
  EXPECT_EQ(scratch.height, 64);
  EXPECT_EQ(scratch.stride, 1024);
}

TEST_F(GlLabelDraw, FadeInReachesFullOpacityWithinSixFramesAndAsksForAnotherPass) {
  AddPoi(Label(u"Park", 10, 20, 40, 16, 0));
  std::vector<uint32_t> states, visible;
  for (int frame = 0; frame < 7; ++frame) {
    set.passFlags = kLabelStateDrawing;
    set.statusFlags = kLabelStatusSettled;
    ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
    states.push_back(PassState());
    visible.push_back(label_state::visible(set.poi[0].state));
    if (frame < 6) {
      EXPECT_EQ(set.statusFlags & kLabelStatusSettled, 0u) << frame;
    }
  }
  EXPECT_EQ(QuadOpacities(), (std::vector<int>{50, 100, 150, 200, 250, 255, 255}));
  // Every growing step (the jump to 255 as well) sends the pass back to 40; a settled label does not.
  EXPECT_EQ(states, (std::vector<uint32_t>{40, 40, 40, 40, 40, 40, 48}));
  EXPECT_EQ(visible, (std::vector<uint32_t>{12, 12, 12, 12, 12, 16, 16}));
  EXPECT_EQ(set.statusFlags & kLabelStatusSettled, kLabelStatusSettled);
  EXPECT_EQ(gl.Of("create").size(), 1u);
}

// The status bits each say one thing: a label fading in clears the settled
// bit (draw again) and leaves the note that label data are still arriving,
// whichever of the two was set before.
TEST_F(GlLabelDraw, AFadeClearsTheSettledBitOnlyAndKeepsTheDataArrivingNote) {
  EXPECT_EQ(kLabelStatusDataArriving, 1u << 2);
  EXPECT_EQ(kLabelStatusSettled, 1u << 3);
  const struct {
    uint32_t before, after;
  } cases[] = {{kLabelStatusSettled, 0},
               {kLabelStatusSettled | kLabelStatusDataArriving, kLabelStatusDataArriving},
               {kLabelStatusDataArriving, kLabelStatusDataArriving},
               {0, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "status " << k.before);
    set.poiCount = 0;
    AddPoi(Label(u"Park", 10, 20, 40, 16, 0));
    set.passFlags = kLabelStateDrawing;
    set.statusFlags = k.before;
    ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
    EXPECT_EQ(set.statusFlags & (kLabelStatusSettled | kLabelStatusDataArriving), k.after);
  }
}

TEST_F(GlLabelDraw, TextureWaitsForAFrameThatAllowsBuildingAndKeepsItsPlace) {
  struct Case {
    const char* why;
    uint32_t options;
    bool aborted;
    int budget;
  };
  const Case cases[] = {{"option bit 13 clear", 0, false, -1},
                        {"host asked to stop", kLabelBuildTextures, true, -1},
                        {"frame time spent", kLabelBuildTextures, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    gl.calls.clear();
    set.poiCount = 0;
    AddPoi(Label(u"Park", 10, 20, 40, 16));
    set.labelOptions = c.options, host.aborted = c.aborted, gl.budget = c.budget, gl.timeQueries = 0;
    ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
    EXPECT_TRUE(gl.calls.empty());
    EXPECT_EQ(label_state::visible(set.poi[0].state), label_state::kCollected);
    EXPECT_EQ(set.poiCount, 1);
    set.labelOptions = kLabelBuildTextures, host.aborted = false, gl.budget = -1;
    ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
    EXPECT_EQ(gl.Ops(), (std::vector<std::string>{"create", "quad"}));
  }
}

TEST_F(GlLabelDraw, BudgetSpentMidFrameLeavesTheRestForLaterFrames) {
  AddPoi(Label(u"One", 10, 20, 40, 16));
  AddPoi(Label(u"Two", 100, 20, 40, 16));
  gl.budget = 1;
  ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
  EXPECT_EQ(gl.Ops(), (std::vector<std::string>{"create", "quad"}));
  EXPECT_EQ(label_state::visible(set.poi[1].state), label_state::kCollected);
  gl.budget = -1, gl.calls.clear();
  ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
  EXPECT_EQ(gl.Ops(), (std::vector<std::string>{"quad", "create", "quad"}));
}

TEST_F(GlLabelDraw, LabelLargerThanTheScratchWindowIsSkippedWithAnError) {
  AddPoi(Label(u"Big", 10, 20, 300, 60));  // 18,000 pixels, the window holds 16,384
  AddPoi(Label(u"Small", 10, 100, 40, 16));
  ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
  EXPECT_EQ(host.errors, (std::vector<int>{kLabelScratchTooSmall}));
  ASSERT_EQ(gl.Of("quad").size(), 1u);
  EXPECT_EQ(gl.Of("quad")[0].quad.y1, 480 - 100);
  EXPECT_EQ(label_state::visible(set.poi[0].state), label_state::kCollected);
}

TEST_F(GlLabelDraw, UploadErrorEndsTheDrawerAndRestoresTheScratchWindow) {
  AddPoi(Label(u"One", 10, 20, 40, 16));
  AddPoi(Label(u"Two", 100, 20, 40, 16));
  gl.uploadError = -7;
  EXPECT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), -7);
  EXPECT_EQ(host.errors, (std::vector<int>{-7}));
  EXPECT_TRUE(gl.Of("quad").empty());
  EXPECT_EQ(scratch.width, 256);
  EXPECT_EQ(scratch.height, 64);
  EXPECT_NE(set.poi[0].state & label_state::kTextureMask, label_state::kTextureBuilt);
}

TEST_F(GlLabelDraw, PoiNamesOffTheScreenAreNotDrawn) {
  AddPoi(Label(u"Off", 900, 20, 40, 16));
  ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
  EXPECT_TRUE(gl.calls.empty());
}

TEST_F(GlLabelDraw, ShieldsWithTheSameNumberAreDrawnOnce) {
  AddShield(Label(u"G15", 10, 20, 40, 18));
  AddShield(Label(u"G15", 200, 20, 40, 18));
  AddShield(Label(u"S8", 300, 20, 40, 18));
  ASSERT_EQ(tmq_tile_label_DrawShields(&d, &view, &scratch), 0);
  const auto quads = gl.Of("quad");
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].quad.x0, 10);
  EXPECT_EQ(quads[1].quad.x0, 300);
  gl.calls.clear();
  set.displayFlags = 0x3;  // no road-number mode: no shields
  ASSERT_EQ(tmq_tile_label_DrawShields(&d, &view, &scratch), 0);
  EXPECT_TRUE(gl.calls.empty());
}

TEST_F(GlLabelDraw, RoadNamesSkipDuplicatesAndGiveWayToShields) {
  AddShield(Label(u"G15", 100, 100, 40, 18));
  AddRoad(Label(u"Tai Po Road", 10, 20, 88, 16));
  AddRoad(Label(u"Tai Po Road", 300, 20, 88, 16));
  AddRoad(Label(u"Sha Tin Road", 90, 110, 96, 16));  // overlaps the shield
  AddRoad(Label(u"Lion Rock", 400, 300, 72, 16));
  ASSERT_EQ(tmq_tile_label_DrawShields(&d, &view, &scratch), 0);
  ASSERT_EQ(tmq_tile_label_DrawLineLabels(&d, &view, &scratch), 0);
  const auto quads = gl.Of("quad");
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ(quads[1].quad.x0, 10);
  EXPECT_EQ(quads[2].quad.x0, 400);
  EXPECT_EQ(label_state::visible(set.road[2].state), label_state::kCollected);
  // Road names off: nothing.
  gl.calls.clear();
  set.displayFlags = 0;
  ASSERT_EQ(tmq_tile_label_DrawLineLabels(&d, &view, &scratch), 0);
  EXPECT_TRUE(gl.calls.empty());
}

TEST_F(GlLabelDraw, NewerLabelDataDrawsRoadNamesInThePerspectiveProjection) {
  host.newer = true;
  AddRoad(Label(u"Tai Po Road", 10, 20, 88, 16));
  ASSERT_EQ(tmq_tile_label_DrawLineLabels(&d, &view, &scratch), 0);
  EXPECT_EQ(gl.Ops(), (std::vector<std::string>{"begin3d"}));  // the newer layout's list is empty
}

TEST_F(GlLabelDraw, FlatShieldIsComposedLeftToRight) {
  d.host.caps[0][1] = {101, 5, 102, 6};
  d.host.caps[0][0] = {111, 7, 112, 8};
  d.host.shieldGlyph = [](void*, char16_t c, bool alt, int32_t* id, int32_t* w) {
    *id = (alt ? 2000 : 1000) + c, *w = c == u'1' ? 4 : 9;
    return true;
  };
  TmqTileLabel g15 = Label(u"G15", 0, 0, 40, 18);
  ASSERT_EQ(tmq_tile_label_RenderShield(&d, &g15, 0, 0, &scratch), 0);
  EXPECT_EQ(
      host.drawn,
      (std::vector<std::vector<int32_t>>{
          {0, 101, 0, 0}, {0, 1000 + 'G', 5, 0}, {0, 1000 + '1', 14, 0}, {0, 1000 + '5', 18, 0}, {0, 102, 27, 0}}));
  host.drawn.clear();
  TmqTileLabel s8 = Label(u"s8", 0, 0, 40, 18);
  ASSERT_EQ(tmq_tile_label_RenderShield(&d, &s8, 0, 0, &scratch), 0);
  EXPECT_EQ(host.drawn.front(), (std::vector<int32_t>{0, 111, 0, 0}));  // the "S" family's caps
  EXPECT_EQ(host.drawn.back(), (std::vector<int32_t>{0, 112, 7 + 9 + 9, 0}));
}

// Without shield pictures for the number a flat shield is the plain plate the
// software frame draws, the number on it (solid glyphs: its box is set).
TEST_F(GlLabelDraw, FlatShieldWithoutPicturesIsAPlainPlateWithItsNumber) {
  scratch.flags |= kWindowArgb;
  TmqTileLabel nine = Label(u"9", 0, 0, 24, 18);
  tmq_tile_ResetScratchWindow(&scratch, 24, 18);
  ASSERT_EQ(tmq_tile_label_RenderShield(&d, &nine, 0, 0, &scratch), 0);
  EXPECT_TRUE(host.drawn.empty()) << "no shield pictures asked for";
  int plate = 0, number = 0, outside = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 24; ++x) {
      const uint8_t* p = pixels.data() + y * scratch.stride + 4 * x;
      const bool white = p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF;
      const bool green = std::count(p, p + 4, uint8_t{0x6E}) == 1 && std::count(p, p + 4, uint8_t{0x1E}) == 1;
      if (x == 0 || y == 0) outside += white || green ? 1 : 0;
      plate += green ? 1 : 0;
      number += white ? 1 : 0;
    }
  EXPECT_EQ(outside, 0) << "the plate stands one pixel inside the box";
  // A 16-pixel "9" of solid glyphs covers 8 by 16 pixels; the plate the rest.
  EXPECT_EQ(number, 8 * 16);
  EXPECT_EQ(plate, 23 * 17 - number);
}

TEST_F(GlLabelDraw, TiltedGlShieldUsesTheGlImagesAndABottomMark) {
  const TmqGlShieldImages images[2] = {{301, 5, 302, 6, 303, 10, 4}, {401, 5, 402, 6, 403, 12, 5}};
  d.host.glShields = images, d.host.glShieldCount = 2, d.host.glShieldSetting = 1, d.host.shieldSetCount = 2;
  d.host.shieldGlyph = [](void*, char16_t c, bool alt, int32_t* id, int32_t* w) {
    *id = (alt ? 2000 : 1000) + c, *w = 9;
    return true;
  };
  set.viewTilt = 30, d.windowRenderKind = 2;
  TmqTileLabel it = Label(u"G1", 0, 0, 40, 18);
  it.look |= 1u << 25;  // second style
  ASSERT_EQ(tmq_tile_label_RenderShield(&d, &it, 0, 0, &scratch), 0);
  EXPECT_EQ(host.drawn, (std::vector<std::vector<int32_t>>{{1, 401, 0, 0},
                                                           {1, 2000 + 'G', 5, 0},
                                                           {1, 2000 + '1', 14, 0},
                                                           {1, 402, 23, 0},
                                                           {1, 403, (40 - 12) / 2, 18 - 5}}));
}

TEST_F(GlLabelDraw, PoiNameArrangementsPlaceIconAndText) {
  // Item 40 x 40, icon size 12 (s = 6), font 16, text "ab" 16 pixels wide.
  struct Case {
    int arrange;
    int32_t iconX, iconY;  // icon centre
    int textX, textY;      // text origin (the icon drawn)
  };
  const Case cases[] = {
      {5, 20, 6, 0, 13},      {1, 20, 40 - 6 - 0, 0, 0}, {2, 40 - 6 - 0, 20, 0, 20 - 8},
      {4, 6, 20, 13, 20 - 8}, {3, -1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arrange);
    host.drawn.clear();
    gl.calls.clear();
    set.poiCount = 0;
    TmqTileLabel it = Label(u"ab", 10, 20, 40, 40);
    it.state = (it.state & ~(7u << label_state::kArrangeShift)) |
               (static_cast<uint32_t>(c.arrange) << label_state::kArrangeShift) | (12u << label_state::kIconShift);
    it.code = 1234567;
    AddPoi(it);
    ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
    if (c.iconX < 0) {
      EXPECT_TRUE(host.drawn.empty());
    } else {
      EXPECT_EQ(host.drawn, (std::vector<std::vector<int32_t>>{{2, 12345, c.iconX, c.iconY}}));
    }
    const auto box = LitBox(gl.Of("create").at(0));
    EXPECT_EQ(box.x0, c.textX);
    EXPECT_EQ(box.y0, c.textY);
  }
}

// A POI whose icon the host does not draw keeps its whole name inside the
// item, however the icon and the text were to be arranged.
TEST_F(GlLabelDraw, PoiNameWithoutItsIconIsNotCut) {
  d.host.filterPoiClass = nullptr;
  // Icon size 12, font 16, text "abcdef" 48 pixels wide: the item is the text's
  // box with the icon's room beside it (60 x 16) or over or under it (48 x 28).
  struct Case {
    int arrange;
    int32_t width, height;
  };
  const Case cases[] = {{1, 48, 28}, {2, 60, 16}, {4, 60, 16}, {5, 48, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arrange);
    gl.calls.clear();
    set.poiCount = 0;
    TmqTileLabel it = Label(u"abcdef", 10, 20, c.width, c.height);
    it.state = (it.state & ~(7u << label_state::kArrangeShift)) |
               (static_cast<uint32_t>(c.arrange) << label_state::kArrangeShift) | (12u << label_state::kIconShift);
    it.code = 1234567;
    AddPoi(it);
    ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
    const auto box = LitBox(gl.Of("create").at(0));
    EXPECT_EQ(box.x1 - box.x0 + 1, 48) << "the whole name";
    EXPECT_EQ(box.y1 - box.y0 + 1, 16);
    EXPECT_LE(box.x1, c.width - 1);
    EXPECT_LE(box.y1, c.height - 1);
  }
}

TEST_F(GlLabelDraw, IconOnlyPoiNameDrawsNoText) {
  TmqTileLabel it = Label(u"ab", 10, 20, 12, 12);
  it.state = (it.state & ~(7u << label_state::kArrangeShift)) | (12u << label_state::kIconShift);
  it.code = 54321;  // above 9,999: the icon of class 5432
  AddPoi(it);
  ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
  EXPECT_EQ(host.drawn, (std::vector<std::vector<int32_t>>{{2, 5432, 6, 6}}));
  EXPECT_EQ(LitBox(gl.Of("create").at(0)).x0, -1);
}

TEST_F(GlLabelDraw, TwoLinePoiNameCentresTheShorterLine) {
  host.newer = true;
  // "ab\ncdef": line 1 "ab" (16 px) is the shorter; width d = -16. Text only, item 32 x 32.
  TmqTileLabel it = Label(u"ab\ncdef", 10, 20, 32, 32);
  it.secondLineStart = 3, it.secondLineWidth = -16;
  AddPoi(it);
  ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
  const auto up = gl.Of("create").at(0);
  auto lit = [&](int x, int y) { return up.pixels[static_cast<size_t>((y * up.width + x) * 4 + 3)] != 0; };
  // Line 1 starts at (32 - 0 - 16) / 2 = 8, line 2 at 0 one font height lower.
  EXPECT_FALSE(lit(7, 0));
  EXPECT_TRUE(lit(8, 0));
  EXPECT_TRUE(lit(23, 15));
  EXPECT_FALSE(lit(24, 0));
  EXPECT_TRUE(lit(0, 16));
  EXPECT_TRUE(lit(31, 31));
}

TEST_F(GlLabelDraw, RoadNameTextSitsInItsFrameOrInTheMiddle) {
  // "abcd": 4 Latin letters of 8 pixels (tw 32), font 16, item 64 x 32.
  struct Case {
    const char* why;
    int16_t tilt;
    uint32_t marker;
    bool frame;
    int textX, textY;
  };
  static const TmqLabelFrame kFrame{5, 70, 40, 0x10u, 4u | (20u << 20)};  // text area y 4, height 20
  const Case cases[] = {
      {"no frame marker: centred", 0, 0, false, 16, 8},
      {"tilted, frame found: above its lower text bound", 20, 3, true, 16, (4 + 20 + 32 - 40 - 16) / 2},
      {"tilted, no frame: centred in the screen rectangle", 20, 3, false, (80 - 32) / 2, (20 - 16) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    gl.calls.clear();
    host.drawn.clear();
    set.viewTilt = c.tilt;
    d.host.findShieldTemplate = c.frame
                                    ? [](void*, int, int32_t, int32_t, int) { return &kFrame; }
                                    : [](void*, int, int32_t, int32_t, int) -> const TmqLabelFrame* { return nullptr; };
    d.host.drawFrameImage = [](void* h, int kind, int length, int32_t icon, TmqMapWindow*) {
      gl_label_fixture::H(h)->drawn.push_back({4, kind, length, icon});
    };
    TmqTileLabel it = Label(u"abcd", 10, 20, 64, 32);
    it.rect[2] = 90, it.rect[3] = 40;  // 80 x 20 on the screen
    it.iconId = 9;
    it.state |= c.marker << label_state::kIconShift;
    ASSERT_EQ(tmq_tile_label_RenderRoadName(&d, &it, &scratch), 0);
    ASSERT_EQ(tmq_tile_UploadWindowTexture(&d, &scratch, {&it.texSize, &it.texName}), 0);
    const auto box = LitBox(gl.Of("create").at(0));
    EXPECT_EQ(box.x0, c.textX);
    EXPECT_EQ(box.y0, std::max(c.textY, 0));
    if (c.tilt != 0) {
      EXPECT_EQ(host.drawn, (std::vector<std::vector<int32_t>>{{4, 1, 4, 9}}));
    }
  }
}

TEST_F(GlLabelDraw, FramedPoiNameDrawsItsBackgroundAndMovesTheTextIntoIt) {
  d.host.backgroundMetrics = [](void*, const void*, int variant, TmqLabelBackground* out) {
    *out = variant == 0 ? TmqLabelBackground{3, 4, 22} : TmqLabelBackground{5, 6, 24};
    return true;
  };
  d.host.drawBackground = [](void* h, const void*, int variant, int32_t x, int32_t y, int32_t width, int32_t font,
                             TmqMapWindow*) {
    gl_label_fixture::H(h)->drawn.push_back({5, variant, x, y, width, font});
  };
  TmqTileLabel it = Label(u"ab", 10, 20, 40, 24);
  it.state |= 3u << label_state::kStyleShift;  // style kind 3: a background image
  AddPoi(it);
  ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
  EXPECT_EQ(host.drawn, (std::vector<std::vector<int32_t>>{{5, 0, 0, 0, 40, 16}}));
  const auto box = LitBox(gl.Of("create").at(0));
  EXPECT_EQ(box.x0, 3);              // right by the left margin
  EXPECT_EQ(box.y0, (22 - 16) / 2);  // down by half of what the background is taller
}

TEST_F(GlLabelDraw, HitTestAnswersOnlyDrawnPoiNames) {
  TmqTileLabel park = Label(u"Park", 10, 20, 40, 16);
  park.code = 7011, park.iconId = -1;
  AddPoi(park);
  TmqTileLabel two = Label(u"Sha\nTin", 100, 20, 40, 32);
  two.state = (two.state & ~(7u << label_state::kArrangeShift)) | (1u << label_state::kArrangeShift);
  two.secondLineStart = 4;
  AddPoi(two);
  TmqTileLabel icon = Label(u"Wo\nChe", 200, 20, 12, 12);
  icon.state &= ~(7u << label_state::kArrangeShift);
  AddPoi(icon);
  TmqPoiLabelHit hit;
  const int32_t at[2] = {10, 36};  // the corner: borders count
  EXPECT_EQ(tmq_tile_FindLabelAtPoint(&set, at, &hit), -1) << "collected, not drawn yet";
  ASSERT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
  ASSERT_EQ(tmq_tile_FindLabelAtPoint(&set, at, &hit), 0);
  EXPECT_EQ(hit.x, park.anchor[0]);
  EXPECT_EQ(hit.y, park.anchor[1]);
  EXPECT_EQ(hit.cls, 7011);
  EXPECT_EQ(hit.iconId, -1);
  EXPECT_EQ(std::u16string(hit.name), u"Park");
  const int32_t inTwo[2] = {120, 40}, inIcon[2] = {205, 25}, outside[2] = {60, 60};
  ASSERT_EQ(tmq_tile_FindLabelAtPoint(&set, inTwo, &hit), 0);
  EXPECT_EQ(std::u16string(hit.name), u"ShaTin");
  ASSERT_EQ(tmq_tile_FindLabelAtPoint(&set, inIcon, &hit), 0);
  EXPECT_EQ(std::u16string(hit.name), u"WoChe");
  EXPECT_EQ(tmq_tile_FindLabelAtPoint(&set, outside, &hit), -1);
}

TEST_F(GlLabelDraw, UploadCreatesGrowsOrOnlyRefreshesTheTexture) {
  uint32_t size = 0, name = 0;
  scratch.width = 40, scratch.height = 16;
  ASSERT_EQ(tmq_tile_UploadWindowTexture(&d, &scratch, {&size, &name}), 0);
  ASSERT_EQ(tmq_tile_UploadWindowTexture(&d, &scratch, {&size, &name}), 0);
  scratch.width = 64;
  ASSERT_EQ(tmq_tile_UploadWindowTexture(&d, &scratch, {&size, &name}), 0);
  EXPECT_EQ(gl.Ops(), (std::vector<std::string>{"create", "update", "release", "ensure", "update"}));
  EXPECT_EQ(gl.Of("update")[1].width, 64);
  EXPECT_EQ(name, gl.Of("ensure")[0].name);
}

TEST_F(GlLabelDraw, WithoutGlNothingIsDrawn) {
  d.gl = nullptr;
  AddPoi(Label(u"Park", 10, 20, 40, 16));
  EXPECT_EQ(tmq_tile_label_DrawPoiNames(&d, &view, &scratch), 0);
  EXPECT_EQ(label_state::visible(set.poi[0].state), label_state::kCollected);
}

// A building label in frame template 1 (48 x 24, its text area at 4, 4), fading in.
struct GlBuildingLabels : Fixture {
  TmqLabelFrame frames[2];
  bool shown = true;
  bool sign = false;
  int32_t signRect[4] = {0, 0, 0, 0};
  static GlBuildingLabels* current;  // the hooks' view of the test (the host pointer is the fixture's Host)

  void SetUp() override {
    Fixture::SetUp();
    frames[0].imageId = 70, frames[0].width = 32, frames[0].height = 16;
    frames[1].imageId = 71, frames[1].width = 48, frames[1].height = 24;
    for (TmqLabelFrame& f : frames) f.word0 = 0x30u | (4u << 22), f.word1 = 4u;
    set.frames = frames, set.frameCount = 2;
    current = this;
    d.host.buildingPoiShown = [](void*, const int32_t*) { return current->shown; };
    d.host.activeRouteSign = [](void*, int32_t r[4]) {
      std::copy(current->signRect, current->signRect + 4, r);
      return current->sign;
    };
    TmqTileLabel it = Label(u"Tower", 100, 200, 44, 20, 155);
    it.rect[2] = 148, it.rect[3] = 224;  // the frame
    it.textRect[0] = 102, it.textRect[1] = 202, it.textRect[2] = 146, it.textRect[3] = 222;
    it.frameTemplate = &frames[1];
    set.building[0] = it;
    set.buildingCount = 1;
  }
};

GlBuildingLabels* GlBuildingLabels::current = nullptr;

TEST_F(GlBuildingLabels, FrameAndTextAreBuiltOnceAndFadeInAsTwoQuads) {
  ASSERT_EQ(tmq_tile_label_DrawBuildingLabels(&d, &view, &scratch), 0);
  EXPECT_EQ(gl.Ops(), (std::vector<std::string>{"begin2d", "create", "create", "quad", "quad"}));
  const auto creates = gl.Of("create");
  EXPECT_EQ(creates[0].width, 48);  // the frame template, drawn from its image
  EXPECT_EQ(creates[0].height, 24);
  EXPECT_EQ(host.drawn, (std::vector<std::vector<int32_t>>{{1, 71, 0, 0}}));
  EXPECT_EQ(creates[1].width, 44);  // the text
  EXPECT_EQ(creates[1].height, 20);
  const auto text = LitBox(creates[1]);
  EXPECT_EQ(text.x0, 2);
  EXPECT_EQ(text.y0, 2);
  const auto quads = gl.Of("quad");
  EXPECT_EQ(quads[0].quad.x0, 100);
  EXPECT_EQ(quads[0].quad.y0, 480 - 224);
  EXPECT_EQ(quads[0].name, creates[0].name);
  EXPECT_EQ(quads[1].quad.x0, 102);
  EXPECT_EQ(quads[1].quad.y1, 480 - 202);
  EXPECT_EQ(quads[1].name, creates[1].name);
  EXPECT_EQ(QuadOpacities(), (std::vector<int>{205, 205}));
  EXPECT_EQ(label_state::visible(set.building[0].state), label_state::kFading);
  EXPECT_EQ(set.statusFlags & kLabelStatusTurned, 0u);
  EXPECT_EQ(scratch.width, 256);
  EXPECT_EQ(scratch.height, 64);
  // The next frame reuses both textures and reaches full opacity.
  gl.calls.clear();
  ASSERT_EQ(tmq_tile_label_DrawBuildingLabels(&d, &view, &scratch), 0);
  EXPECT_EQ(gl.Ops(), (std::vector<std::string>{"begin2d", "quad", "quad"}));
  EXPECT_EQ(QuadOpacities(), (std::vector<int>{255, 255}));
  EXPECT_EQ(label_state::visible(set.building[0].state), label_state::kDrawn);
}

TEST_F(GlBuildingLabels, LabelsGoneFromTheSceneUnderTheSignOrWithoutTimeAreNotDrawn) {
  shown = false;
  ASSERT_EQ(tmq_tile_label_DrawBuildingLabels(&d, &view, &scratch), 0);
  EXPECT_TRUE(gl.Of("quad").empty());
  shown = true;
  // A route sign over the frame: no screen projection of its own, and the label waits.
  sign = true;
  signRect[0] = 120, signRect[1] = 180, signRect[2] = 300, signRect[3] = 210;
  gl.calls.clear();
  ASSERT_EQ(tmq_tile_label_DrawBuildingLabels(&d, &view, &scratch), 0);
  EXPECT_TRUE(gl.calls.empty());
  sign = false;
  // No texture may be built in this frame: nothing is drawn yet, and the
  // label asks for the next frame.
  set.labelOptions = 0;
  set.statusFlags = kLabelStatusSettled;
  ASSERT_EQ(tmq_tile_label_DrawBuildingLabels(&d, &view, &scratch), 0);
  EXPECT_TRUE(gl.Of("quad").empty());
  EXPECT_EQ(label_state::visible(set.building[0].state), label_state::kCollected);
  EXPECT_EQ(set.statusFlags & kLabelStatusSettled, 0u);
  // Off the screen.
  set.labelOptions = kLabelBuildTextures;
  for (int k : {0, 2}) set.building[0].rect[k] += 2000;
  ASSERT_EQ(tmq_tile_label_DrawBuildingLabels(&d, &view, &scratch), 0);
  EXPECT_TRUE(gl.Of("quad").empty());
}

// The frame's label steps draw their lists in order: one POI name, one shield
// and one road name, then the building label; the line pass starts with the
// building label. Without a scratch window nothing is drawn.
TEST_F(GlBuildingLabels, FrameStepsDrawTheirListsInOrder) {
  AddPoi(Label(u"Park", 10, 20, 40, 16));
  TmqTileLabel shield = Label(u"9", 300, 20, 30, 16);
  shield.state |= static_cast<uint32_t>(kLabelTypeShield) << label_state::kTypeShift;
  AddShield(shield);
  AddRoad(Label(u"Main", 500, 20, 40, 16));
  EXPECT_EQ(tmq_tile_label_DrawAll(&d, &view, nullptr), kLabelNoScratch);
  EXPECT_TRUE(gl.calls.empty());
  ASSERT_EQ(tmq_tile_label_DrawAll(&d, &view, &scratch), 0);
  std::vector<float> lefts;
  for (const auto& q : gl.Of("quad")) lefts.push_back(q.quad.x0);
  EXPECT_EQ(lefts, (std::vector<float>{10, 300, 500, 100, 102}));
  gl.calls.clear();
  ASSERT_EQ(tmq_tile_label_DrawLinePass(&d, &view, &scratch), 0);
  lefts.clear();
  for (const auto& q : gl.Of("quad")) lefts.push_back(q.quad.x0);
  EXPECT_EQ(lefts, (std::vector<float>{100, 102, 300, 500}));
  gl.calls.clear();
  ASSERT_EQ(tmq_tile_label_DrawPoiPass(&d, &view, &scratch), 0);
  EXPECT_EQ(gl.Of("quad").size(), 1u);
}

}  // namespace

namespace {

// The scratch window borrows window 0 over the current window's pixels, sized for
// one label of the second label font: (font pixels + 4, at most 64) + margin rows
// and 20 characters, each rounded up to a power of two.
TEST(LabelScratch, WindowZeroIsBorrowedAtTheSizeOfTheSecondLabelFont) {
  struct Case {
    uint32_t fontCode;
    uint8_t margin;
    int width, height;          // of the current window, 16-bit pixels
    int wantWidth, wantHeight;  // 0: refused
  } cases[] = {
      {5, 6, 800, 480, 512, 32},    // 20 px: 24 + 6 rows, 480 columns
      {40, 0, 800, 480, 1024, 64},  // 40 px: 44 rows, 880 columns
      {2, 2, 800, 480, 512, 32},    // 14 px: 18 + 2 rows, 360 columns
      {5, 6, 256, 64, 0, 0},        // 32 KB cannot hold 512 x 32 x 4 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fontCode);
    auto r = std::make_unique<TmqTileRenderer>();
    std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height * 2);
    TmqMapWindow& current = r->windows[3];
    current.flags = kWindowInUse | (2u << kWindowPixelTypeShift);
    current.width = static_cast<uint16_t>(c.width), current.height = static_cast<uint16_t>(c.height);
    current.stride = c.width * 2;
    current.pixelBuffer = pixels.data();
    r->viewWord = (c.fontCode << 9) | (1u << 2);
    r->labelMargin = c.margin;
    TmqMapWindow* s = tmq_tile_label_BeginScratch(r.get(), 3);
    if (c.wantWidth == 0) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_EQ(s, &r->windows[0]);
    EXPECT_EQ(s->width, c.wantWidth);
    EXPECT_EQ(s->height, c.wantHeight);
    EXPECT_EQ(s->stride, 4 * c.wantWidth);
    EXPECT_EQ(s->PixelType(), 4);
    EXPECT_NE(s->flags & kWindowArgb, 0u);
    EXPECT_NE(s->flags & kWindowInUse, 0u);
    EXPECT_EQ(s->pixelBuffer, pixels.data());
    EXPECT_EQ(s->clip.right, c.wantWidth - 1);
    EXPECT_EQ(s->clip.bottom, c.wantHeight - 1);
    tmq_tile_label_EndScratch(s);
    EXPECT_EQ(s->flags & kWindowInUse, 0u);
  }
  // Window 0 cannot lend itself, nor can a window outside the sixteen.
  auto r = std::make_unique<TmqTileRenderer>();
  EXPECT_EQ(tmq_tile_label_BeginScratch(r.get(), 0), nullptr);
  EXPECT_EQ(tmq_tile_label_BeginScratch(r.get(), 16), nullptr);
  EXPECT_EQ(tmq_tile_label_BeginScratch(nullptr, 3), nullptr);
}

}  // namespace
