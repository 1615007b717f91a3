// POI labels, road labels of GL windows and the drawing of the label lists,
// drawn through a recording draw table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dyna_fixture.h"

namespace {

using dyna_fixture::GlRig;
using dyna_fixture::Rig;

// What the drawing asked for, in order.
struct Recorder {
  struct Text {
    int32_t x, y;
    std::u16string text;
  };
  std::vector<Text> texts;
  std::vector<TmqDynaSymbolRequest> symbols;
  std::vector<std::pair<int32_t, int32_t>> icons;  // x, image
  std::vector<int32_t> classIcons;

  // The recording hooks are lambdas that capture nothing and find this object through host, which
  // comes back as their first argument. The renderer keeps a raw pointer, so the recorder must
  // stay alive and at the same address for as long as labels are drawn.
  void Install(TmqTileRenderer* r) {
    TmqDynaDrawOps& d = r->dynaText.draw;
    d.host = this;
    // The text is copied into a string here, so a later change to the label record does not alter
    // what was recorded.
    d.drawText = [](void* h, int, int32_t x, int32_t y, const char16_t* t, uint32_t, uint32_t, int, int) {
      static_cast<Recorder*>(h)->texts.push_back({x, y, t});
      return 0;
    };
    d.symbolRequest = [](void* h, const TmqDynaSymbolRequest* q) {
      static_cast<Recorder*>(h)->symbols.push_back(*q);
      return 1;
    };
    d.iconRequest = [](void* h, int32_t x, int32_t, const char16_t*, int32_t, int32_t image, int) {
      static_cast<Recorder*>(h)->icons.push_back({x, image});
      return 1;
    };
    d.poiClassIcon = [](void* h, int32_t, int32_t, int32_t cls, int, int, int) {
      static_cast<Recorder*>(h)->classIcons.push_back(cls);
      return 1;
    };
    // This hook and the next record nothing and answer 0; the lists above hold just what the other
    // four hooks were asked for.
    d.iconFilter = [](void*, int32_t, int32_t, int32_t, int, int) { return 0; };
    d.textRequest = [](void*, int32_t, int32_t, int32_t, int) { return 0; };
  }
  // Drops the positions, so that one comparison covers both which texts were drawn and in what
  // order.
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> out;
    for (const Text& t : texts) out.push_back(t.text);
    return out;
  }
};

// A rig whose class 5 has a class entry with a 16-pixel icon.
void ClassEntry(Rig& rig, uint32_t cls = 5) {
  rig.t->classCount = 1;
  rig.t->classes[0].classValue = cls;
  rig.t->classes[0].fixedValue = 1;
  rig.t->classes[0].fixedSize = 16;
}

TEST(DynaPoiLabels, LabelsOnePoiWithItsClassIconAndText) {
  Rig rig;
  rig.PlainLabelStyle();
  ClassEntry(rig);
  // Class 5 has an entry through ClassEntry, and its text style comes from the rule of
  // PlainLabelStyle. Both are set before the call, because the label is styled while it is being
  // made.
  ASSERT_EQ(tmq_gl_MakePoiLabel(rig.r.get(), &rig.view, 5, 0, 400, 240, 7, 8, u"Sha Tin Park"), 0);
  ASSERT_EQ(rig.d().counts[kDynaPoiList], 1);
  const TmqDynaText& p = rig.d().records[kDynaPoiList][0];
  EXPECT_EQ(p.Kinds(), kDynaPoi);
  EXPECT_NE(p.flags & kDynaFramed, 0u);
  EXPECT_EQ(p.iconHeight, 16);
  // The 16 px icon is centred on the anchor and the 24 px text hangs below it: the top is 240 - 8
  // = 232 and the bottom 232 + 16 + 24 = 272.
  EXPECT_EQ(p.box.top, 240 - 8);
  EXPECT_EQ(p.box.bottom, 240 - 8 + 16 + 24);
  // Twelve units, the two spaces included, at 12 px for a Latin unit of 24 px text give a width of
  // 144.
  EXPECT_EQ(p.box.right - p.box.left, 12 * 12);
  // The style names colour 3, set to 0x112233 by the fixture; the record holds it with the alpha
  // byte filled in.
  EXPECT_EQ(p.textColour, 0xFF112233u);
  EXPECT_EQ(p.hostTag, -1);
  EXPECT_EQ(std::u16string(p.text), u"Sha Tin Park");
  // A second label for the same point is not added, even where it would fit.
  EXPECT_EQ(tmq_gl_MakePoiLabel(rig.r.get(), &rig.view, 5, 0, 100, 100, 7, 8, u"Again"), 0);
  // The point (7, 8) alone decides this: text and screen place both differ from the first label.
  // The repeat still answers 0, so a caller cannot tell from the result whether a label was added.
  EXPECT_EQ(rig.d().counts[kDynaPoiList], 1);
}

TEST(DynaPoiLabels, RefusalsGiveTheirCodes) {
  Rig rig;
  rig.PlainLabelStyle();
  EXPECT_EQ(tmq_gl_MakePoiLabel(rig.r.get(), &rig.view, 5, 0, 400, 240, 1, 1, u"x"), kDynaNoStyle);  // no class entry
  // This one succeeds and takes a place in the list, which is why the fill loop below starts at
  // the current count and not at 0.
  EXPECT_EQ(tmq_gl_MakePoiLabel(rig.r.get(), &rig.view, 2201, 0, 400, 240, 1, 1, u"x"), 0);  // not a plain class
  rig.t->labelRules[0].textStyle = -1;
  EXPECT_EQ(tmq_gl_MakePoiLabel(rig.r.get(), &rig.view, 2201, 0, 400, 240, 2, 2, u"x"), kDynaNoStyle);
  // Fills the list to exactly its capacity. Put does not check the bound, so one more turn would
  // write past the records.
  for (int i = rig.d().counts[kDynaPoiList]; i < kDynaListCapacity; ++i) rig.Put(kDynaPoiList, kDynaPoi, TmqDynaBox{});
  // The rule still has text style -1 here, yet the answer is kDynaListFull and not kDynaNoStyle: a
  // full list is reported ahead of a missing style.
  EXPECT_EQ(tmq_gl_MakePoiLabel(rig.r.get(), &rig.view, 2201, 0, 400, 240, 3, 3, u"x"), kDynaListFull);
}

TEST(DynaPoiLabels, PlainViewsFromTwoMillionAppendWithoutTests) {
  for (int32_t scale : {1000000, 2000000}) {
    // A fresh rig for each scale keeps the labels of the first round out of the second.
    Rig rig;
    rig.Build(scale, 0, 0, 0);
    rig.PlainLabelStyle();
    tmq_gl_MakePoiLabel(rig.r.get(), &rig.view, 2201, 0, 400, 240, 1, 1, u"Tai Wai");
    tmq_gl_MakePoiLabel(rig.r.get(), &rig.view, 2201, 0, 405, 242, 2, 2, u"Tai Wai");
    // The texts are 84 px wide and their anchors 5 px apart, so the boxes overlap. At one million
    // the second label is refused; at two million both are appended, although place and text would
    // clash.
    EXPECT_EQ(rig.d().counts[kDynaPoiList], scale >= 2000000 ? 2 : 1) << scale;
  }
}

TEST(DynaPoiLabels, BuildingWithoutTemplateGetsAPlainUnframedBox) {
  Rig rig;
  rig.Build(5000, 0, 1, 45);
  // Guards the setup: pitch 45 with the 3D switch on has to give a perspective view, or the checks
  // below would test another path.
  ASSERT_EQ(rig.view.Kind(), kViewKindPerspective);
  rig.PlainLabelStyle();
  ASSERT_EQ(tmq_gl_MakePoiLabel(rig.r.get(), &rig.view, 1000123, 1, 400, 300, 1, 1, u"Tower"), 0);
  ASSERT_EQ(rig.d().counts[kDynaPoiList], 1);
  const TmqDynaText& p = rig.d().records[kDynaPoiList][0];
  EXPECT_EQ(p.Kinds(), kDynaPoiPerspective);
  EXPECT_EQ(p.flags & kDynaFramed, 0u);
  // No icon height enters this box, which is just as high as its 24 px text.
  EXPECT_EQ(p.box.bottom - p.box.top, 24);
  EXPECT_EQ(p.classCode, 1000123);
  // With a template of the band the box stands on the anchor and is framed.
  rig.t->frameAltCount = 1;
  TmqShieldFrame& f = rig.t->framesAlt[0];
  f.flags = 2u | (40u << 16);  // band 2, ratios up to 40
  f.size = 0;
  f.width = 120;
  f.height = 30;
  f.image = 77;
  // A new point is needed, since a label for the point used above would be taken as a repeat and
  // not added.
  ASSERT_EQ(tmq_gl_MakePoiLabel(rig.r.get(), &rig.view, 1000124, 1, 200, 300, 9, 9, u"Mall"), 0);
  ASSERT_EQ(rig.d().counts[kDynaPoiList], 2);
  const TmqDynaText& q = rig.d().records[kDynaPoiList][1];
  EXPECT_NE(q.flags & kDynaFramed, 0u);
  // The box takes the template's size and not the text's 48 x 24: 120 wide puts the left edge at
  // 200 - 60 = 140, and 30 high puts the top at 270 with the bottom on the anchor row.
  EXPECT_EQ(q.box.left, 200 - 60);
  EXPECT_EQ(q.box.top, 300 - 30);
  EXPECT_EQ(q.box.bottom, 300);
}

// ---- Road labels of GL windows ----

TEST(DynaGlRoadLabels, TwoPointRoadPutsNameAtOneThirdAndShieldAtTwoThirds) {
  GlRig rig;
  ASSERT_EQ(rig.Road(100, 240, 700, 240, u"Tolo Highway", u"G9", 151, false), 0);
  ASSERT_EQ(rig.d().counts[kDynaRoadNameList], 1);
  ASSERT_EQ(rig.d().counts[kDynaShieldList], 1);
  // The road runs 600 px from x 100 to 700, so one third is 300 and two thirds 500. The tolerance
  // of 2 px covers rounding on the way from screen to map and back.
  EXPECT_NEAR(rig.CentreX(kDynaRoadNameList, 0), 300, 2);
  EXPECT_NEAR(rig.CentreX(kDynaShieldList, 0), 500, 2);
  // Road() sets the code on the name record alone, so finding 151 here shows that placing hands it
  // on to the shield.
  EXPECT_EQ(rig.d().records[kDynaShieldList][0].roadCode, 151);
  EXPECT_EQ(rig.d().records[kDynaShieldList][0].Kinds(), kDynaShield);
}

TEST(DynaGlRoadLabels, EmptyNumberGivesNoShield) {
  GlRig rig;
  ASSERT_EQ(rig.Road(100, 240, 700, 240, u"Tolo Highway", u"", 151, false), 0);
  EXPECT_EQ(rig.d().counts[kDynaShieldList], 0);
  // Reads the free slot, not a listed label: the count is 0, and the slot is marked as not placed
  // so that its contents are not taken for a shield.
  EXPECT_EQ(rig.d().records[kDynaShieldList][0].roadCode, kShieldNotPlaced);
  ASSERT_EQ(rig.d().counts[kDynaRoadNameList], 1);
  EXPECT_NEAR(rig.CentreX(kDynaRoadNameList, 0), 400, 2);  // midpoint of the longest segment
}

TEST(DynaGlRoadLabels, RouteNamesDisplaceOrdinaryNames) {
  GlRig rig;
  ASSERT_EQ(rig.Road(100, 240, 700, 240, u"Tai Po Road", u"", 151, false), 0);
  // The route name lies 2 px below the ordinary one and overlaps it. It takes over the place, so
  // the count stays at 1 and the remaining record carries the route kind.
  ASSERT_EQ(rig.Road(110, 242, 690, 242, u"Tai Po Road", u"", 151, true), 0);
  ASSERT_EQ(rig.d().counts[kDynaRoadNameList], 1);
  EXPECT_EQ(rig.d().records[kDynaRoadNameList][0].Kinds(), kDynaRoadName | kDynaRoute);
  // An ordinary name over the route name is dropped.
  ASSERT_EQ(rig.Road(105, 238, 695, 238, u"Other Road", u"", 151, false), 0);
  ASSERT_EQ(rig.d().counts[kDynaRoadNameList], 1);
  // The ordinary name is 2 px above the route name this time. Placing it answers 0 although it was
  // dropped, and the text shows which of the two survived.
  EXPECT_EQ(std::u16string(rig.d().records[kDynaRoadNameList][0].text), u"Tai Po Road");
}

TEST(DynaGlRoadLabels, RouteNameClearsTheOrdinaryCopyOfItsText) {
  GlRig rig;
  ASSERT_EQ(rig.Road(100, 100, 300, 100, u"Tai Po Road", u"", 151, false), 0);
  // The roads are 300 px apart, so the names do not collide and position plays no part; the shared
  // text is what links them.
  ASSERT_EQ(rig.Road(100, 400, 300, 400, u"Tai Po Road", u"", 151, true), 0);
  ASSERT_EQ(rig.d().counts[kDynaRoadNameList], 2);
  // Both records stay listed, and the earlier one no longer counts as an ordinary name.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(rig.d().records[kDynaRoadNameList][i].Kinds(), kDynaRoadName | kDynaRoute);
}

TEST(DynaGlRoadLabels, ARouteNumberShownOnceGetsOnlyItsName) {
  GlRig rig;
  ASSERT_EQ(rig.Road(100, 100, 700, 100, u"Tolo Highway", u"G9", 151, true), 0);
  ASSERT_EQ(rig.d().counts[kDynaShieldList], 1);
  // The number G9 already has a shield, so this road adds none even though there is room 300 px
  // lower. The name differs from the first and is placed, which makes two names.
  ASSERT_EQ(rig.Road(100, 400, 700, 400, u"Tolo Highway North", u"G9", 151, true), 0);
  EXPECT_EQ(rig.d().counts[kDynaShieldList], 1);
  EXPECT_EQ(rig.d().counts[kDynaRoadNameList], 2);
}

TEST(DynaGlRoadLabels, RoadsOffTheVisibleGroundGetNoLabels) {
  GlRig rig;
  int32_t x0, y0;
  rig.At(400, 240, &x0, &y0);
  // 3,600,000 units are one degree, which puts both ends far east of a window 800 px wide at scale
  // 10,000.
  const int32_t far[4] = {x0 + 3600000, y0, x0 + 3700000, y0};
  // The slots are filled by hand because Road() takes screen points, and this road lies off the
  // screen. Taking a slot does not raise the count, as the zeros below show; placing a label does.
  TmqDynaText* n = tmq_tile_DynaFreeSlot(rig.r.get(), kDynaRoadNameList);
  TmqDynaText* s = tmq_tile_DynaFreeSlot(rig.r.get(), kDynaShieldList);
  tmq_tile_SetDynaText(n, u"Far Road");
  tmq_tile_SetDynaText(s, u"G1");
  EXPECT_EQ(tmq_gl_PlaceRoadLabels(rig.r.get(), n, s, far, 2, 0, 0), 0);
  EXPECT_EQ(rig.d().counts[kDynaRoadNameList], 0);
  EXPECT_EQ(rig.d().counts[kDynaShieldList], 0);
  // Fewer than two points: nothing either.
  EXPECT_EQ(tmq_gl_PlaceRoadLabels(rig.r.get(), n, s, far, 1, 0, 0), 0);
  EXPECT_EQ(rig.d().counts[kDynaRoadNameList], 0);
}

TEST(DynaGlRoadLabels, PerspectiveBandTableRemovesMinorRoadsNearTheTop) {
  GlRig rig;
  rig.t->labelBandCount = 1;
  // Rows 150 and 300 lie on either side of the 200 in this entry. Code 151 is refused at 150 and
  // kept at 300, while code 166 is kept even at row 100.
  rig.t->labelBands[0] = TmqLabelBand{2, 200};
  rig.d().settings.roadKindLimits[0] = 60;
  // A road removed by the table answers -1, unlike a road off the visible ground, which answers 0.
  EXPECT_EQ(rig.Road(100, 150, 700, 150, u"Lane", u"", 151, false), -1);
  EXPECT_EQ(rig.Road(100, 300, 700, 300, u"Lane", u"", 151, false), 0);
  EXPECT_EQ(rig.Road(100, 100, 700, 100, u"Highway", u"", 166, false), 0);
  EXPECT_EQ(rig.d().counts[kDynaRoadNameList], 2);
}

// ---- Drawing ----

TmqTileViewRect Placement() {
  // Right and bottom are the last pixel, 799 and 479, not the size. The rectangle equals the one
  // the fixture builds its view with, so placement and drawing agree.
  return TmqTileViewRect{
      0, 0, dyna_fixture::kWidth - 1, dyna_fixture::kHeight - 1, dyna_fixture::kWidth / 2, dyna_fixture::kHeight / 2};
}

void DrawAll(Rig& rig, uint32_t mask) {
  // The reference map point is the centre of the fixture's default view, so boxes are drawn where
  // they were put, without an offset.
  tmq_tile_DrawWindowDynaText(rig.r.get(), dyna_fixture::kShaTinX, dyna_fixture::kShaTinY, &rig.view, Placement(), mask,
                              0);
}

TEST(DynaDraw, EarlierOfTwoOverlappingLabelsIsDrawn) {
  Rig rig;
  Recorder rec;
  rec.Install(rig.r.get());
  rig.Put(kDynaPoiList, kDynaPoi, TmqDynaBox{100, 100, 160, 124}, 1, u"first");
  rig.Put(kDynaPoiList, kDynaPoi, TmqDynaBox{150, 110, 210, 134}, 1, u"second");
  // This box also overlaps the second one, but the second was not drawn, and a label that was left
  // out blocks nothing.
  rig.Put(kDynaPoiList, kDynaPoi, TmqDynaBox{160, 124, 220, 150}, 1, u"touching");  // edges meeting are allowed
  DrawAll(rig, kDynaPoi);
  EXPECT_EQ(rec.Texts(), (std::vector<std::u16string>{u"first", u"touching"}));
  EXPECT_NE(rig.d().records[kDynaPoiList][0].flags & kDynaDrawn, 0u);
  EXPECT_EQ(rig.d().records[kDynaPoiList][1].flags & (kDynaDrawn | kDynaDrawnLast), 0u);
  DrawAll(rig, 0x800);
  // Drawing with mask 0x800 turns the drawn mark of a label into the mark for the last pass.
  EXPECT_EQ(rig.d().records[kDynaPoiList][0].flags & kDynaDrawn, 0u);
  EXPECT_NE(rig.d().records[kDynaPoiList][0].flags & kDynaDrawnLast, 0u);
}

TEST(DynaDraw, InsideOnlyLeavesOutLabelsCrossingTheEdge) {
  for (bool insideOnly : {false, true}) {
    Rig rig;
    Recorder rec;
    rec.Install(rig.r.get());
    rig.d().settings.insideOnly = insideOnly;
    // The window's last column is 799, so a box from 780 to 830 crosses the edge, while 900 to 950
    // lies wholly outside and is left out in both rounds.
    rig.Put(kDynaShieldList, kDynaRoadName, TmqDynaBox{780, 100, 830, 120}, 0, u"edge");
    rig.Put(kDynaRoadNameList, kDynaRoadName, TmqDynaBox{900, 100, 950, 120}, 0, u"outside");
    rig.Put(kDynaRoadNameList, kDynaRoadName, TmqDynaBox{780, 100, 830, 120}, 0, u"edge");
    DrawAll(rig, kDynaRoadName);
    EXPECT_EQ(rec.texts.size(), insideOnly ? 0u : 1u);
  }
}

TEST(DynaDraw, RoadNameRepeatingADrawnShieldIsLeftOut) {
  Rig rig;
  rig.ShieldSets();
  Recorder rec;
  rec.Install(rig.r.get());
  // Put clears the record before filling it, so the road code has to be set afterwards, through
  // the reference it returns.
  rig.Put(kDynaShieldList, kDynaShield, TmqDynaBox{100, 100, 150, 116}, 0, u"G9").roadCode = 151;
  rig.Put(kDynaRoadNameList, kDynaRoadName, TmqDynaBox{300, 100, 330, 124}, 0, u"G9");
  rig.Put(kDynaRoadNameList, kDynaRoadName, TmqDynaBox{300, 200, 330, 224}, 0, u"Tolo");
  rig.Put(kDynaRoadNameList, kDynaRoadName, TmqDynaBox{300, 300, 330, 324}, 0, u"Tolo");
  // Shields and names share one pass. The name G9 repeats the shield's text and the second Tolo
  // repeats a drawn name, so one text remains; the shield itself shows up as icon requests.
  DrawAll(rig, kDynaShield | kDynaRoadName);
  EXPECT_EQ(rec.Texts(), (std::vector<std::u16string>{u"Tolo"}));
  // The plain shield: left cap, two glyphs, right cap, each after the last.
  ASSERT_EQ(rec.icons.size(), 4u);
  // Widths from the fixture place the pieces: cap 4, glyphs 10 and 10, cap 4. From the box's left
  // edge at 100 that gives 100, 104, 114 and 124. Images 101 and 103 are the caps.
  EXPECT_EQ(rec.icons[0], (std::pair<int32_t, int32_t>{100, 101}));
  EXPECT_EQ(rec.icons[1].first, 104);
  EXPECT_EQ(rec.icons[2].first, 114);
  EXPECT_EQ(rec.icons[3], (std::pair<int32_t, int32_t>{124, 103}));
}

TEST(DynaDraw, WithoutDrawTimeCollisionLastPassLabelsAreDrawnAgain) {
  Rig rig;
  Recorder rec;
  rec.Install(rig.r.get());
  rig.d().settings.drawTimeCollision = false;
  rig.Put(kDynaPoiList, kDynaPoi, TmqDynaBox{100, 100, 160, 124}, 1, u"kept").flags |= kDynaDrawnLast;
  rig.Put(kDynaPoiList, kDynaPoi, TmqDynaBox{100, 100, 160, 124}, 1, u"kept too").flags |= kDynaDrawnLast;
  rig.Put(kDynaPoiList, kDynaPoi, TmqDynaBox{300, 100, 360, 124}, 1, u"new");
  DrawAll(rig, kDynaPoi);
  // The two kept labels share one box and are both drawn, so no overlap test runs. The new one
  // overlaps nothing and is still left out, because it lacks the mark of the last pass.
  EXPECT_EQ(rec.Texts(), (std::vector<std::u16string>{u"kept", u"kept too"}));
}

TEST(DynaDraw, AtTwoMillionPoiLabelsOverlapEachOtherButNotRoadNames) {
  Rig rig;
  rig.Build(2000000, 0, 0, 0);
  Recorder rec;
  rec.Install(rig.r.get());
  rig.Put(kDynaRoadNameList, kDynaRoadName, TmqDynaBox{300, 300, 360, 324}, 0, u"road");
  rig.Put(kDynaPoiList, kDynaPoi, TmqDynaBox{100, 100, 160, 124}, 1, u"a");
  rig.Put(kDynaPoiList, kDynaPoi, TmqDynaBox{110, 105, 170, 129}, 1, u"b");
  rig.Put(kDynaPoiList, kDynaPoi, TmqDynaBox{310, 305, 370, 329}, 1, u"c");
  // Names go first, in a call of their own, so that the road name is already drawn when the POI
  // labels are tested against it.
  DrawAll(rig, kDynaRoadName);
  DrawAll(rig, kDynaPoi);
  // Label b overlaps a and is still drawn; c overlaps the road name in x 310 to 360 and is not.
  EXPECT_EQ(rec.Texts(), (std::vector<std::u16string>{u"road", u"a", u"b"}));
}

TEST(DynaDraw, IconFramedPoiLabelDrawsThreePiecesAndCentresItsText) {
  Rig rig;
  Recorder rec;
  rec.Install(rig.r.get());
  rig.t->iconCount = 1;
  rig.t->icons[0].groups[0] = {5, 28, 11};
  rig.t->icons[0].groups[1] = {1, 28, 12};
  rig.t->icons[0].groups[2] = {6, 28, 13};
  TmqDynaText& p = rig.Put(kDynaPoiList, kDynaPoi, TmqDynaBox{100, 100, 100 + 24 + 11, 128}, 123456, u"AB");
  p.frameKind = kFrameIcon;
  p.frame = 0;
  // The record starts out cleared, so the size code is set by hand; code 10 makes the text 24 x 24
  // px, which the centring below counts on.
  p.SetFontCode(10);
  p.flags |= kDynaFramed;
  p.iconHeight = 0;
  DrawAll(rig, kDynaPoi);
  ASSERT_EQ(rec.classIcons.size(), 1u);
  EXPECT_EQ(rec.classIcons[0], 1234);  // classes above 99,999 ask for their icon by class / 100
  ASSERT_EQ(rec.symbols.size(), 3u);
  EXPECT_EQ(rec.symbols[0].x, 100);
  // The left piece is 5 wide, so the middle starts at 105. It is stretched from its own width of 1
  // to the 24 px of the text, and the right piece follows at 129.
  EXPECT_EQ(rec.symbols[1].x, 105);
  EXPECT_EQ(rec.symbols[1].width, 24);
  EXPECT_EQ(rec.symbols[2].x, 129);
  EXPECT_EQ((rec.symbols[0].flags >> kSymbolKindShift) & 0x7F, kSymbolIconPiece);
  ASSERT_EQ(rec.texts.size(), 1u);
  // The box is 35 x 28 and the text 24 x 24: the 11 spare columns leave 6 on the left and the 4
  // spare rows leave 2 above.
  EXPECT_EQ(rec.texts[0].x, 100 + 6);
  EXPECT_EQ(rec.texts[0].y, 100 + 2);
}

TEST(DynaDraw, OffsetsMoveTheBoxesBackToThePlacementView) {
  Rig rig;
  Recorder rec;
  rec.Install(rig.r.get());
  rig.Put(kDynaRoadNameList, kDynaRoadName, TmqDynaBox{100, 100, 160, 124}, 0, u"moved");
  // The reference point drawn 30 px right of the centre: boxes move back by 30.
  int32_t x = 0, y = 0;
  // Screen x 430 is 30 px right of the centre at 400, so this gives the map point to use as the
  // reference.
  ASSERT_EQ(tmq_tile_ScreenToMap(&rig.view, 430, 240, &x, &y), 0);
  tmq_tile_DrawWindowDynaText(rig.r.get(), x, y, &rig.view, Placement(), kDynaRoadName, 0);
  ASSERT_EQ(rec.texts.size(), 1u);
  // The map point is a whole number of units, so x may be off by a pixel; y was not moved and must
  // match exactly.
  EXPECT_NEAR(rec.texts[0].x, 70, 1);
  EXPECT_EQ(rec.texts[0].y, 100);
}

// The lists of a frame are drawn in the frame of the view that filled them:
// again for the same view, and emptied, drawing nothing, once the view moved.
TEST(DynaFrame, ListsDrawOnlyInTheFrameOfTheViewThatFilledThem) {
  Rig rig;
  Recorder rec;
  rec.Install(rig.r.get());
  rig.PlainLabelStyle();
  rig.Put(kDynaPoiList, kDynaPoi, TmqDynaBox{10, 10, 60, 30}, 1, u"stale");
  EXPECT_EQ(tmq_tile_DrawFrameDynaText(rig.r.get(), &rig.view, 0, true), 0);  // filled for no frame
  EXPECT_TRUE(rec.texts.empty());
  // Lists that belong to no frame are skipped but kept, unlike those of a view that has moved,
  // which are emptied at the end of this test.
  EXPECT_EQ(rig.d().counts[kDynaPoiList], 1);

  tmq_tile_StartFrameDynaText(rig.r.get(), &rig.view);
  EXPECT_EQ(rig.d().counts[kDynaPoiList], 0);
  ASSERT_EQ(tmq_gl_MakePoiLabel(rig.r.get(), &rig.view, kBuildingClassBase + 5, 1, 400, 240, 1, 2, u"Tower"), 0);
  ASSERT_EQ(rig.d().counts[kDynaPoiList], 1);
  EXPECT_EQ(rig.d().records[kDynaPoiList][0].Kinds(), kDynaPoiPerspective);
  EXPECT_EQ(tmq_tile_DrawFrameDynaText(rig.r.get(), &rig.view, 0, true), 1);
  // Drawing does not use up the lists: the second call draws the label again from the same record.
  EXPECT_EQ(tmq_tile_DrawFrameDynaText(rig.r.get(), &rig.view, 0, true), 1);
  EXPECT_EQ(rec.Texts(), (std::vector<std::u16string>{u"Tower", u"Tower"}));

  // The view is rebuilt in the same object, 500 units further east, so its address stays the same
  // and the change must be noticed from the contents.
  rig.Build(10000, 0, 0, 0, dyna_fixture::kShaTinX + 500);
  EXPECT_EQ(tmq_tile_DrawFrameDynaText(rig.r.get(), &rig.view, 0, true), 0);
  EXPECT_EQ(rec.texts.size(), 2u);
  EXPECT_EQ(rig.d().counts[kDynaPoiList], 0);
}

}  // namespace
