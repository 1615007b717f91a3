// The label rules a scripted run checks on the map: on the screen, apart, and a
// name of one kind at most once within 300 px.
#include "launcher/label_rules.h"

#include <gtest/gtest.h>

namespace {

plat::ScriptMapLabel Label(int kind, const char* text, int left, int top, int right, int bottom) {
  plat::ScriptMapLabel l;
  l.kind = kind;
  l.text = text;
  l.box = plat::RECT{left, top, right, bottom};
  return l;
}

// A road name of three 10 px characters along a row from (left, top).
plat::ScriptMapLabel Road(const char* text, int left, int top) {
  plat::ScriptMapLabel l = Label(1, text, left, top, left + 29, top + 9);
  for (int k = 0; k < 3; ++k) l.glyphs.push_back(plat::RECT{left + 10 * k, top, left + 10 * k + 9, top + 9});
  return l;
}

TEST(LabelRules, NamesEachBrokenRule) {
  struct Case {
    const char* what;
    std::vector<plat::ScriptMapLabel> labels;
    const char* broken;  // a part of the answer, "" when the rules hold
  };
  const Case cases[] = {
      {"none", {}, "the map drew no labels"},
      {"apart", {Label(0, "Lek Yuen", 10, 10, 80, 24), Road("Tai", 10, 40)}, ""},
      {"edge to edge", {Label(0, "A", 10, 10, 40, 20), Label(0, "B", 40, 10, 70, 20)}, ""},
      {"overlapping boxes", {Label(0, "A", 10, 10, 40, 20), Label(0, "B", 39, 10, 70, 20)}, "place \"A\" at 10,10 overlaps place \"B\""},
      // A road name's box may cross another label where its characters do not.
      {"road box crossing", {Road("Tai", 100, 100), Label(0, "C", 100, 111, 129, 120)}, ""},
      {"road glyph on a place", {Road("Tai", 100, 100), Label(0, "C", 115, 105, 140, 120)}, "road \"Tai\" at 100,100 overlaps"},
      {"off the right", {Label(0, "Far", 780, 10, 800, 20)}, "runs off the screen"},
      {"off the top", {Road("Tai", 10, -3)}, "runs off the screen"},
      {"empty text", {Label(0, "", 10, 10, 20, 20)}, "a label without text"},
      {"same name near", {Road("Tai", 10, 10), Road("Tai", 200, 200)}, "stands again within 300 px"},
      {"same name far", {Road("Tai", 10, 10), Road("Tai", 400, 10)}, ""},
      {"same text, other kind", {Label(0, "Tai", 10, 10, 40, 20), Road("Tai", 60, 10)}, ""},
      {"road name cut short", {Road("Tai Wai", 10, 10)}, "road \"Tai Wai\" at 10,10 is cut: 3 of its 7"},
      {"road name whole, wide characters", {Road("大埔道", 10, 10)}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string broken = launcher::BrokenLabelRule(c.labels, 800, 480);
    if (*c.broken == 0) {
      EXPECT_EQ(broken, "");
    } else {
      EXPECT_NE(broken.find(c.broken), std::string::npos) << broken;
    }
  }
}

// No label lies under a control of the page over the map; a control as large
// as a quarter of the screen (a backdrop, a side panel) does not count.
TEST(LabelRules, NoLabelUnderAControl) {
  using Controls = std::vector<std::pair<std::string, plat::RECT>>;
  struct Case {
    const char* what;
    Controls controls;
    const char* broken;
  };
  const std::vector<plat::ScriptMapLabel> labels = {Label(0, "Sha Tin Station", 10, 290, 180, 310),
                                                    Road("Tai", 300, 100)};
  const Case cases[] = {
      {"none", {}, ""},
      {"beside", {{"btnCompass", plat::RECT{8, 256, 72, 288}}}, ""},  // ends on the row above the label
      {"over a place", {{"btnCompass", plat::RECT{8, 256, 72, 320}}}, "place \"Sha Tin Station\" at 10,290 lies under btnCompass"},
      {"over a road glyph", {{"btnZoomIn", plat::RECT{318, 90, 340, 120}}}, "road \"Tai\" at 300,100 lies under btnZoomIn"},
      {"below the road name", {{"lblDot", plat::RECT{310, 112, 320, 130}}}, ""},
      {"a backdrop", {{"imgBackdrop", plat::RECT{0, 0, 800, 480}}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string broken = launcher::LabelUnderControl(labels, c.controls, 800, 480);
    if (*c.broken == 0) {
      EXPECT_EQ(broken, "");
    } else {
      EXPECT_NE(broken.find(c.broken), std::string::npos) << broken;
    }
  }
}

}  // namespace
