// Label text fitting, label boxes, road-number shields and road names of the
// label lists, and the label class of a feature kind.
#include <gtest/gtest.h>

#include <string>

#include "dyna_fixture.h"

namespace {

using dyna_fixture::Rig;

TEST(DynaFitting, MeasuresLatinAndChineseTexts) {
  Rig rig;
  int32_t w = -1, h = -1;
  // At 24 px a Latin unit takes half the size, 12 px, and a Chinese one the full 24, so two
  // letters measure 24 and four Chinese characters 96.
  EXPECT_EQ(tmq_tile_MeasureLabelText(rig.r.get(), u"AB", 24, 10, &w, &h), 1);
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 24);
  tmq_tile_MeasureLabelText(rig.r.get(), u"沙田正街", 24, 10, &w, &h);
  EXPECT_EQ(w, 96);
  tmq_tile_MeasureLabelText(rig.r.get(), u"\u00e9", 24, 10, &w, &h);  // 128..255: full width
  EXPECT_EQ(w, 24);
  // A glyph-width table takes over for units 0..255.
  static uint8_t widths[kGlyphWidthSizes * 256] = {};
  // The table has one row of 256 widths per font size, and row 0 belongs to glyphBaseSize. For
  // size 24 and base 12 that is row 12.
  widths[(24 - 12) * 256 + 'A'] = 7;
  widths[(24 - 12) * 256 + 'B'] = 9;
  rig.d().settings.glyphWidths = widths;
  rig.d().settings.glyphBaseSize = 12;
  tmq_tile_MeasureLabelText(rig.r.get(), u"AB", 24, 10, &w, &h);
  // 7 + 9 from the table replace the 2 x 12 measured above.
  EXPECT_EQ(w, 16);
  // Size 12 + kGlyphWidthSizes is the first one past the last row, and the answer is -1 instead of
  // a read beyond the table.
  EXPECT_EQ(tmq_tile_GetGlyphWidth(rig.r.get(), u'A', 12 + kGlyphWidthSizes), -1);
}

TEST(DynaFitting, CopyMeasureBoundsTheBufferAndAnswersMissingTexts) {
  Rig rig;
  char16_t buffer[6];
  int32_t w = -1, h = -1;
  // The buffer size is in bytes. One byte cannot hold even the terminator, so the call answers 0.
  EXPECT_EQ(tmq_tile_CopyMeasureLabelText(rig.r.get(), u"x", 10, buffer, 1, &w, &h), 0);
  // A missing text counts as an empty one: the call succeeds, ends the buffer at once and sets
  // both measures to 0, overwriting the -1 they started with.
  EXPECT_EQ(tmq_tile_CopyMeasureLabelText(rig.r.get(), nullptr, 10, buffer, sizeof buffer, &w, &h), 1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  // 12 bytes: 5 units and the terminator.
  EXPECT_EQ(tmq_tile_CopyMeasureLabelText(rig.r.get(), u"ABCDEFGH", 10, buffer, sizeof buffer, &w, &h), 1);
  EXPECT_EQ(std::u16string(buffer), u"ABCDE");
  // The width is that of the shortened text, 60 px, not the 96 px of the eight letters passed in.
  EXPECT_EQ(w, 5 * 12);
  EXPECT_EQ(h, 24);
}

TEST(DynaFitting, BandReductionMapsBackToACode) {
  Rig rig;
  // The reduction is not taken off the code itself: with 6, code 10 becomes 5 and not 4, and code
  // 30 becomes 20 and not 24.
  rig.d().settings.band1Reduction = 6;
  rig.d().settings.band0Reduction = 0;
  struct Case {
    int code, band, expect;
  } cases[] = {{10, 1, 5}, {10, 0, 10}, {10, 2, 10}, {40, 0, 40}, {1, 1, 1}, {2, 2, 2}, {30, 1, 20}};
  // Band 0 has a reduction of 0 and leaves 10 and 40 alone, band 2 returns its codes unchanged,
  // and code 1 in band 1 stays 1 and does not drop to 0 or below.
  for (const Case& c : cases)
    EXPECT_EQ(tmq_tile_BandFontSizeCode(rig.r.get(), c.code, c.band), c.expect) << c.code << " " << c.band;
}

TEST(DynaFitting, PlainBoxesHangOnTheAnchor) {
  // The odd width of 31 is halved down to 15, so the box runs from 100 - 15 = 85 to 85 + 31 = 116
  // and the spare pixel falls on the right.
  const TmqDynaBox plain = tmq_tile_LabelBoxAtAnchor(31, 10, 100, 50, 0, 0);
  EXPECT_EQ(plain.left, 85);
  EXPECT_EQ(plain.right, 116);
  EXPECT_EQ(plain.top, 45);
  EXPECT_EQ(plain.bottom, 55);
  // With an icon the anchor is the icon's centre: the top is 50 - 6 = 44, and the text height is
  // added below the 12 px of the icon.
  const TmqDynaBox icon = tmq_tile_LabelBoxAtAnchor(31, 10, 100, 50, 12, 1);
  EXPECT_EQ(icon.top, 44);
  EXPECT_EQ(icon.bottom, 44 + 10 + 12);
  const TmqDynaBox odd = tmq_tile_LabelBoxAtAnchor(31, 10, -7, -3, 0, 0);
  // A negative anchor gives the same 15 px to the left, so labels past the window's left edge do
  // not shift by a pixel.
  EXPECT_EQ(odd.left, -7 - 15);
  int32_t x, y, z;
  const int32_t a[3] = {-3, 4, 1}, b[3] = {0, 4, 2};
  tmq_tile_MidPoint3(a, b, &x, &y, &z);
  // The sum is -3, and half of it is -1.5; a plain integer division would give -1 here.
  EXPECT_EQ(x, -2);  // arithmetic shift rounds down
  EXPECT_EQ(y, 4);
  EXPECT_EQ(z, 1);
  // Far-apart map points do not overflow the sum.
  const int32_t big[3] = {2147483646, -2147483647, 0}, big2[3] = {2147483644, -2147483645, 0};
  tmq_tile_MidPoint3(big, big2, &x, &y, &z);
  // The two x values add up to 4,294,967,290, which does not fit in 32 bits, so the sum has to be
  // formed in a wider type.
  EXPECT_EQ(x, 2147483645);
  EXPECT_EQ(y, -2147483646);
}

TEST(DynaFitting, PerspectiveCutAndFramePadding) {
  Rig rig;
  rig.d().settings.lengthLimit = 8;
  TmqDynaFittedText fit;
  tmq_tile_FitLabelText(rig.r.get(), u"ABCDEFGHIJKL", true, 10, kFrameNone, 0, &fit);
  // Twelve units exceed the limit of 8, so 7 units stay and two dots follow. The result is 9 units
  // long, one more than the limit, and the width of 108 px includes the dots.
  EXPECT_EQ(std::u16string(fit.text), u"ABCDEFG..");
  EXPECT_EQ(fit.width, 9 * 12);
  // The same text and limit without the perspective switch are left whole.
  tmq_tile_FitLabelText(rig.r.get(), u"ABCDEFGHIJKL", false, 10, kFrameNone, 0, &fit);
  EXPECT_EQ(std::u16string(fit.text), u"ABCDEFGHIJKL");
  // Limits of 0 and 1 keep no unit of the text (a cut to limit - 1 units would
  // start before the text).
  for (uint8_t limit : {0, 1}) {
    rig.d().settings.lengthLimit = limit;
    tmq_tile_FitLabelText(rig.r.get(), u"ABC", true, 10, kFrameNone, 0, &fit);
    EXPECT_EQ(std::u16string(fit.text), u"..") << int{limit};
  }
  rig.d().settings.lengthLimit = 8;
  // Padding is added to the measured 24 x 24 text: 2 px each way for this frame, and 4 px of width
  // for the next one.
  tmq_tile_FitLabelText(rig.r.get(), u"AB", false, 10, kFrameColouredPadded, 0, &fit);
  EXPECT_EQ(fit.width, 26);
  EXPECT_EQ(fit.height, 26);
  tmq_tile_FitLabelText(rig.r.get(), u"AB", false, 10, kFramePaddedB, 0, &fit);
  EXPECT_EQ(fit.width, 28);
  rig.t->iconCount = 1;
  rig.t->icons[0].groups[0] = {5, 20, 1};
  rig.t->icons[0].groups[1] = {1, 30, 2};
  rig.t->icons[0].groups[2] = {6, 20, 3};
  tmq_tile_FitLabelText(rig.r.get(), u"AB", false, 10, kFrameIcon, 0, &fit);
  // The two side pieces, 5 and 6 wide, are added to the text. The middle piece stretches under the
  // text, so its own width of 1 does not count.
  EXPECT_EQ(fit.width, 24 + 11);
  // The height is the middle piece's 30, more than the 24 of the text and the 20 of the side
  // pieces.
  EXPECT_EQ(fit.height, 30);
  // The host measures first; its answer is taken as it is.
  rig.d().settings.measureText = [](void*, const char16_t*, int, int, int length, int32_t* w, int32_t* h) {
    *w = length * 100;
    *h = 7;
    return 0;
  };
  tmq_tile_FitLabelText(rig.r.get(), u"AB", false, 10, kFrameNone, 0, &fit);
  // Two units at 100 each: the built-in measure of 24 x 24 is not used once the host has answered.
  EXPECT_EQ(fit.width, 200);
  EXPECT_EQ(fit.height, 7);
}

TEST(DynaFitting, ZeroHeightTextsChooseNoTemplateRatio) {
  // The ratio divides by the height, so a height of 0 is answered with 0 before any division.
  EXPECT_EQ(tmq_tile_FrameRatio(50, 0), 0);
  // 50 / 20 is 2.5, and the ratio comes out as 3.
  EXPECT_EQ(tmq_tile_FrameRatio(50, 20), 3);
  // A perspective road name the host measures as 0 high is boxed without a fault.
  Rig rig;
  // Pitch 45 makes this a perspective view, the kind in which a frame template may be chosen by
  // ratio, so the host's height of 0 reaches that step.
  rig.Build(5000, 0, 1, 45);
  rig.d().settings.measureText = [](void*, const char16_t*, int, int, int, int32_t* w, int32_t* h) {
    *w = 40;
    *h = 0;
    return 0;
  };
  TmqRoadLabelStyle style{kFrameNone, 10, 0, 0, 0};
  EXPECT_EQ(tmq_tile_AddRoadNameDynaText(rig.r.get(), &rig.view, 0, 151, style, 400, 300, 0, 0, u"Road"), 0);
  // The flat label is still placed: a height of 0 is no reason to drop it.
  EXPECT_EQ(rig.d().counts[kDynaRoadNameList], 1);
}

TEST(DynaShields, RoadNumbersAndTheirLayout) {
  Rig rig;
  rig.ShieldSets();
  struct Case {
    const char16_t* number;
    int kind;
  } cases[] = {
      {u"G107", kShieldKindG}, {u"S12E", kShieldKindS}, {u"g5", kShieldKindG}, {u"X12", -1}, {u"G1A", -1}, {u"", -1},
      {u"s", kShieldKindS}};
  // The first letter counts in either case. A closing letter is accepted after an S number, as in
  // S12E, but not after a G number, and a single letter without digits still has a kind.
  for (const Case& c : cases) EXPECT_EQ(tmq_tile_RoadNumberKind(c.number), c.kind);
  int32_t w = 0, h = 0;
  ASSERT_EQ(tmq_tile_LayoutRoadShield(rig.r.get(), 0, 1, 0, u"G107", &w, &h), 0);
  // A cap on either side and four glyphs, the letter included: 4 + 40 + 4 = 48.
  EXPECT_EQ(w, 4 + 4 * 10 + 4);
  EXPECT_EQ(h, 16);
  // The number has no kind, so the layout fails too; its callers need no check of their own before
  // they ask for a size.
  EXPECT_EQ(tmq_tile_LayoutRoadShield(rig.r.get(), 0, 1, 0, u"G1A", &w, &h), -1);
  EXPECT_EQ(tmq_tile_LayoutRoadShield(rig.r.get(), 0, 1, 0, u"G1234567", &w, &h), -1);  // no glyphs past 6
  // Perspective: bands 1 and 2 both use set 1, band 0 set 0; glyph height plus stem less overlap.
  ASSERT_EQ(tmq_tile_LayoutRoadShield(rig.r.get(), 1, 0, 2, u"S12", &w, &h), 0);
  // Caps of 3 and three glyphs of 8 give 30.
  EXPECT_EQ(w, 3 + 3 * 8 + 3);
  // The stem of 6 hangs under the 12 px glyphs and overlaps them by 2, so the shield is 16 high
  // and not 18.
  EXPECT_EQ(h, 12 + 6 - 2);
  EXPECT_EQ(tmq_tile_LayoutRoadShield(rig.r.get(), 1, 0, 3, u"S12", &w, &h), -1);  // set 2 absent
}

TEST(DynaShields, ShieldsAreCentredAndDroppedByPoiLabels) {
  Rig rig;
  rig.ShieldSets();
  TmqRoadLabelStyle style{kFrameIcon, 10, 4, 0x55, 0x66};
  ASSERT_EQ(tmq_tile_AddShieldDynaText(rig.r.get(), &rig.view, 0, 151, style, 200, 100, 11, 22, u"G107"), 0);
  ASSERT_EQ(rig.d().counts[kDynaShieldList], 1);
  const TmqDynaText& s = rig.d().records[kDynaShieldList][0];
  // The layout of G107 is 48 x 16, so the box reaches 24 px to either side of 200 and 8 px above
  // and below 100.
  EXPECT_EQ(s.box.left, 200 - 24);
  EXPECT_EQ(s.box.right, 200 + 24);
  EXPECT_EQ(s.box.top, 92);
  EXPECT_EQ(s.box.bottom, 108);
  EXPECT_EQ(s.Kinds(), kDynaShield);
  EXPECT_EQ(s.frame, 4u);
  EXPECT_EQ(s.roadCode, 151);
  EXPECT_EQ(std::u16string(s.text), u"G107");
  // The map point of the call is kept beside the screen box.
  EXPECT_EQ(s.anchorX, 11);
  // A POI label over the next place drops the shield; no road number is -1.
  rig.Put(kDynaPoiList, kDynaPoi, TmqDynaBox{390, 90, 410, 110}, 1);
  // G1 is 28 px wide, which gives a box from 386 to 414 that overlaps the POI label. A shield
  // dropped for lack of room answers 0, just like one that was added, so the count tells them
  // apart.
  EXPECT_EQ(tmq_tile_AddShieldDynaText(rig.r.get(), &rig.view, 0, 151, style, 400, 100, 0, 0, u"G1"), 0);
  EXPECT_EQ(rig.d().counts[kDynaShieldList], 1);
  EXPECT_EQ(tmq_tile_AddShieldDynaText(rig.r.get(), &rig.view, 0, 151, style, 600, 100, 0, 0, u"X1"), -1);
  // Put adds without any overlap test, so the list can be filled with boxes that lie on one
  // another.
  for (int i = rig.d().counts[kDynaShieldList]; i < kDynaListCapacity; ++i)
    rig.Put(kDynaShieldList, kDynaShield, TmqDynaBox{0, 0, 0, 0});
  // The place and the number are both fine here, so the full list is the sole reason for the
  // refusal.
  EXPECT_EQ(tmq_tile_AddShieldDynaText(rig.r.get(), &rig.view, 0, 151, style, 600, 300, 0, 0, u"G1"), kDynaListFull);
}

TEST(DynaRoadNames, NamesArePlacedAndKeepTheirTextBound) {
  Rig rig;
  TmqRoadLabelStyle style{kFrameNone, 10, 0, 0, 0x66};
  const char16_t* longName = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  ASSERT_EQ(tmq_tile_AddRoadNameDynaText(rig.r.get(), &rig.view, 0, 251, style, 300, 200, 1, 2, longName), 0);
  ASSERT_EQ(rig.d().counts[kDynaRoadNameList], 1);
  const TmqDynaText& n = rig.d().records[kDynaRoadNameList][0];
  // The record keeps the first kDynaTextKept units of the 26 and cuts the rest without adding
  // dots.
  EXPECT_EQ(std::u16string(n.text), std::u16string(longName).substr(0, kDynaTextKept));
  EXPECT_EQ(n.box.right - n.box.left, 26 * 12);  // measured before the record keeps 19 units
  EXPECT_EQ(n.Kinds(), kDynaRoadName);
  EXPECT_EQ(n.flags & kDynaFramed, 0u);
  EXPECT_EQ(n.FontCode(), 10);
  // The same place again is blocked by the name itself.
  EXPECT_EQ(tmq_tile_AddRoadNameDynaText(rig.r.get(), &rig.view, 0, 251, style, 300, 200, 1, 2, u"X"), 0);
  EXPECT_EQ(rig.d().counts[kDynaRoadNameList], 1);
}

TEST(DynaRoadPoints, ThirdsAndLongestSegments) {
  // Points are x, y pairs in one flat list. The expected values are name x, name y, shield x,
  // shield y, and the shield stays at 0, 0 for roads without a number.
  struct Case {
    const char* what;
    std::vector<int32_t> points;
    bool numbered;
    TmqRoadLabelPoints expect;
  } cases[] = {
      {"two points numbered: thirds of the one segment", {0, 0, 300, 600}, true, {100, 200, 200, 400}},
      {"three equal segments", {0, 0, 10, 0, 20, 0, 30, 0}, true, {5, 0, 15, 0}},
      {"not numbered: longest segment", {0, 0, 10, 0, 10, 40, 12, 40}, false, {10, 20, 0, 0}},
      {"first of equally long ones", {0, 0, 10, 0, 20, 0}, false, {5, 0, 0, 0}},
      {"long first segment carries both", {0, 0, 90, 0, 91, 0, 92, 0}, true, {30, 0, 60, 0}},
  };
  for (const Case& c : cases) {
    TmqRoadLabelPoints at;
    // The count passed is in points, so the length of the flat list is halved. With segments of 10
    // each, the name takes the middle of the first and the shield that of the second; with 90, 1
    // and 1, both go on the first, at 30 and 60.
    ASSERT_TRUE(tmq_tile_RoadLabelPoints(c.points.data(), static_cast<int>(c.points.size() / 2), c.numbered, &at));
    EXPECT_EQ(at.nameX, c.expect.nameX) << c.what;
    EXPECT_EQ(at.nameY, c.expect.nameY) << c.what;
    EXPECT_EQ(at.shieldX, c.expect.shieldX) << c.what;
    EXPECT_EQ(at.shieldY, c.expect.shieldY) << c.what;
  }
  const int32_t one[2] = {0, 0};
  TmqRoadLabelPoints at;
  // One point makes no segment, so the call answers false and gives no label points.
  EXPECT_FALSE(tmq_tile_RoadLabelPoints(one, 1, true, &at));
}

TEST(DynaRoadPoints, SmallRoadBoxesGetNoLabel) {
  // The height is 19 px in both rounds, so the width decides: 19 gets no label and 20 does. One
  // side of 20 px is enough.
  for (int width : {19, 20}) {
    Rig rig;
    rig.PlainLabelStyle();
    // Sizes in pixels are turned into map units with the view's own factors, so that the box
    // measures exactly 19 or 20 px when it is converted back.
    const int32_t ux = rig.view.unitsPerPixelX, uy = rig.view.unitsPerPixelY;
    const int32_t x0 = dyna_fixture::kShaTinX, y0 = dyna_fixture::kShaTinY;
    const int32_t points[4] = {x0, y0, x0 + width * ux, y0 + 19 * uy};
    const int32_t box[4] = {x0, y0, x0 + width * ux, y0 + 19 * uy};
    TmqRoadLabelStyle style{kFrameNone, 10, 0, 0, 0};
    EXPECT_EQ(tmq_tile_PlaceRoadLabel(rig.r.get(), &rig.view, u"Tai Po Road", nullptr, points, 2, box, 151, 0, style),
              0);
    // The name is 132 px wide, far more than the road's box; the size test looks at the road, not
    // at whether the text fits on it.
    EXPECT_EQ(rig.d().counts[kDynaRoadNameList], width == 20 ? 1 : 0) << width;
  }
}

// The display's road modes choose a numbered road's labels: in road-number mode 1
// (display word 0 bits 2-3) it gets its name at one third and its shield at two
// thirds of its only segment, in any other the name goes to the segment's
// midpoint and no shield is placed; only road-name mode 1 (bits 0-1) places the
// name, the shield staying where the number mode puts it.
TEST(DynaRoadPoints, TheDisplaysRoadModesChooseANumberedRoadsLabels) {
  struct Case {
    uint32_t nameMode, numberMode;
    int names, shields;
    int nameCentre;
  } cases[] = {
      {1, 0, 1, 0, 400}, {1, 1, 1, 1, 300}, {1, 2, 1, 0, 400}, {1, 3, 1, 0, 400},
      {0, 1, 0, 1, 0},   {2, 1, 0, 1, 0},   {3, 1, 0, 1, 0},   {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string at = "name mode " + std::to_string(c.nameMode) + ", number mode " + std::to_string(c.numberMode);
    Rig rig;
    rig.ShieldSets();
    // The number mode sits two bits above the name mode, so 1 and 1 give 5, and name mode 0 with
    // number mode 1 gives 4.
    rig.r->display.labelFlags = c.numberMode << 2 | c.nameMode;
    const int32_t ux = rig.view.unitsPerPixelX;
    // Starting 300 px west of the centre, the road runs from screen x 100 to 700: a third is 300,
    // the middle 400 and two thirds 500.
    const int32_t x0 = dyna_fixture::kShaTinX - 300 * ux, y0 = dyna_fixture::kShaTinY;
    const int32_t points[4] = {x0, y0, x0 + 600 * ux, y0};
    const int32_t box[4] = {x0, y0, x0 + 600 * ux, y0};
    TmqRoadLabelStyle style{kFrameNone, 10, 0, 0, 0};
    ASSERT_EQ(tmq_tile_PlaceRoadLabel(rig.r.get(), &rig.view, u"Tolo Highway", u"G9", points, 2, box, 151, 0, style),
              0);
    // The counts are asserted first, since record 0 holds a placed label only if its count is not
    // 0.
    ASSERT_EQ(rig.d().counts[kDynaShieldList], c.shields) << at;
    ASSERT_EQ(rig.d().counts[kDynaRoadNameList], c.names) << at;
    if (c.names != 0) {
      const TmqDynaBox& name = rig.d().records[kDynaRoadNameList][0].box;
      EXPECT_NEAR((name.left + name.right) / 2, c.nameCentre, 2) << at;
    }
    if (c.shields != 0) {
      const TmqDynaBox& shield = rig.d().records[kDynaShieldList][0].box;
      // The shield is expected at 500 whatever the name mode is, so leaving out the name does not
      // move it.
      EXPECT_NEAR((shield.left + shield.right) / 2, 500, 2) << at;
    }
  }
}

TEST(DynaRoadPoints, ALongSegmentIsLabelledOnItsVisiblePart) {
  Rig rig;
  const int32_t x0 = dyna_fixture::kShaTinX, y0 = dyna_fixture::kShaTinY;
  // The true midpoint lies half a degree east of the centre, so a label placed there would be
  // outside the window.
  const int32_t points[4] = {x0, y0, x0 + 3600000, y0};  // a degree east, far past the window
  const int32_t box[4] = {x0, y0, x0 + 3600000, y0};
  TmqRoadLabelStyle style{kFrameNone, 10, 0, 0, 0};
  ASSERT_EQ(tmq_tile_PlaceRoadLabel(rig.r.get(), &rig.view, u"Long Road", nullptr, points, 2, box, 151, 0, style), 0);
  ASSERT_EQ(rig.d().counts[kDynaRoadNameList], 1);
  const TmqDynaBox& b = rig.d().records[kDynaRoadNameList][0].box;
  const int32_t centre = (b.left + b.right) / 2;
  // The road starts at the view's centre, x 400, and leaves at the right edge. The test requires a
  // place between the two and leaves the exact point open.
  EXPECT_GT(centre, 400);
  EXPECT_LT(centre, dyna_fixture::kWidth);
}

TEST(DynaLabelClass, KindCodesMapThroughTheTable) {
  Rig rig;
  const int32_t kind12357[1] = {12357}, kind50[1] = {50}, negative[1] = {-160};
  EXPECT_EQ(tmq_tile_LabelClassOfKind(rig.r.get(), nullptr, nullptr, kind12357), 29766);
  // The second and third arguments differ here, and 29766 is the class of the second one's code.
  EXPECT_EQ(tmq_tile_LabelClassOfKind(rig.r.get(), nullptr, kind12357, kind50), 29766);  // the feature's word first
  EXPECT_EQ(tmq_tile_LabelClassOfKind(rig.r.get(), nullptr, nullptr, kind50), 1);
  // A negative code is accepted and gets class 1, the same as kind 50 in the built-in table.
  EXPECT_EQ(tmq_tile_LabelClassOfKind(rig.r.get(), nullptr, nullptr, negative), 1);
  // The table is a flat list of pairs, kind then class: 50 gives 777 and 57 gives 888.
  const int32_t configured[] = {50, 777, 57, 888};
  rig.d().settings.kindClasses = configured;
  // The table is already set at this point, so a pointer alone does not switch it on; the count
  // has to be above 0.
  rig.d().settings.kindClassWord = 0x200;  // count 0 in the low 9 bits: built-in table
  EXPECT_EQ(tmq_tile_LabelClassOfKind(rig.r.get(), nullptr, nullptr, kind12357), 29766);
  // The count is in pairs, so 2 covers the four numbers.
  rig.d().settings.kindClassWord = 2;
  // Kind 12357 is matched by the pair for 57, although the table has no entry with the full code.
  EXPECT_EQ(tmq_tile_LabelClassOfKind(rig.r.get(), nullptr, nullptr, kind12357), 888);
  EXPECT_EQ(tmq_tile_LabelClassOfKind(rig.r.get(), nullptr, nullptr, kind50), 777);
}

}  // namespace
