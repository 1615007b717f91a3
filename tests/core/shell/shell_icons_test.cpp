// The UI package's icon pictures: the icon font's tables, its rendering, the
// caption table's icon faces (where icon and caption go, what the faces show)
// and the icon table of the UI data, on the default data and small tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "button_faces.h"
#include "caption_table.h"
#include "icon_font.h"
#include "shell_fixture.h"
#include "uipack_writer.h"

namespace shelltest {
namespace {

// A file that can't be opened reads as an empty string, so a wrong path shows up later, as a parse
// failure or a count that is too low.
std::string Text(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

const shelldata::FaceStyle kDay{0x3B7BC8, 0x1D4B8A, 0x143566, 0x2A5C9A, 0x0B2246, 0xF0C850, 0xFFFFFF};

// Drawn pictures hold 16-bit pixels while the style colours are 0xRRGGBB, so an expected colour
// goes through the tool's own conversion before it is compared. White, 0xFFFFFF, becomes 0xFFFF.
uint16_t Rgb(uint32_t rgb) { return iconfaces::Rgb565(rgb); }

TEST(IconFont, CodepointTableAndIconTableRefuseMalformedLines) {
  std::map<std::string, uint32_t> codes;
  std::string error;
  // Entries are picked out from between the wrapper lines, the last one needs no comma, and codes
  // are hexadecimal without a prefix.
  ASSERT_TRUE(iconfaces::ParseCodepoints("$x: map-merge((\n\t\"menu\": e5d2,\n\t\"zoom_in\": e8ff\n));\n", &codes, &error))
      << error;
  EXPECT_EQ(codes["menu"], 0xE5D2u);
  EXPECT_EQ(codes["zoom_in"], 0xE8FFu);
  // In turn: a digit that is not hexadecimal, a missing code, 0x110000 (one past the last Unicode
  // code point, 0x10FFFF), and a text without a single entry.
  for (const char* bad : {"\"menu\": e5zz,\n", "\"menu\": ,\n", "\"menu\": 110000,\n", "nothing here\n"}) {
    EXPECT_FALSE(iconfaces::ParseCodepoints(bad, &codes, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  struct Case {
    const char* table;
    const char* error;
  } cases[] = {
      {"57310 24 check_box\n", "line 1: ID SIZE NAME"},
      {"57311 24 check_box text\n", "line 1: picture id 57311"},
      {"6000000 24 check_box text\n", "line 1: picture id 6000000"},
      {"57310 3 check_box text\n", "line 1: size 3"},
      {"57310 24 check_box blue\n", "line 1: colour blue: text, focus or dim"},
      {"# x\n57310 24 a text\n57310 24 b focus\n", "line 3: picture 57310 named twice"},
      {"face A1 btnGo 40080\n", "line 1: face LAYOUT WIDGET ID NAME"},
      {"face A1 btnGo 40070 block\nface A1 btnGo 40070 map\n", "line 2: picture 40070 named twice"},
  };
  for (const Case& c : cases) {
    std::vector<iconfaces::IconPicture> table;
    EXPECT_FALSE(iconfaces::ParseIconTable(c.table, &table, &error)) << c.table;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.table << " -> " << error;
  }
  std::vector<iconfaces::IconPicture> table;
  // A comment after the fields and an empty line are both skipped, so four lines of text give two
  // entries, one of each form.
  ASSERT_TRUE(iconfaces::ParseIconTable("57310 24 check_box focus # ticked\n\nface A1 btnGo 40080 block\n", &table,
                                        &error))
      << error;
  ASSERT_EQ(table.size(), 2u);
  EXPECT_TRUE(table[0].focus);
  EXPECT_EQ(table[0].size, 24);
  EXPECT_TRUE(table[1].face);
  EXPECT_EQ(table[1].widget, "btnGo");
  EXPECT_EQ(table[1].id, 40080u);
}

class Icons : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure here keeps the test body from running, so the tests can use font_ without
    // checking that it is open.
    ASSERT_TRUE(font_.Open(iconfaces::kIconFontFile, iconfaces::kIconCodepointFile, &error)) << error;
  }
  iconfaces::IconFont font_;
};

TEST_F(Icons, IconsRenderAsDistinctInkInTheirSquare) {
  iconfaces::IconMask ticked, clear, menu;
  std::string error;
  ASSERT_TRUE(font_.Render("check_box", 24, &ticked, &error)) << error;
  ASSERT_TRUE(font_.Render("check_box_outline_blank", 24, &clear, &error)) << error;
  ASSERT_TRUE(font_.Render("menu", 40, &menu, &error)) << error;
  // The mask has one coverage byte for each pixel, row after row: 40 x 40 = 1600.
  EXPECT_EQ(menu.coverage.size(), 1600u);
  // Ink means at least half covered, so the faint edge pixels of the smoothed outline do not
  // count.
  auto ink = [](const iconfaces::IconMask& m) {
    return std::count_if(m.coverage.begin(), m.coverage.end(), [](uint8_t v) { return v >= 128; });
  };
  // Some ink, never the whole square; the ticked box holds more ink than the clear one.
  for (const auto* m : {&ticked, &clear, &menu}) {
    // For a 24 pixel icon, 576 pixels in all, the ink must lie above 57 and below 518. An empty
    // mask and a solid block both fail.
    EXPECT_GT(ink(*m), int64_t(m->coverage.size() / 10));
    EXPECT_LT(ink(*m), int64_t(m->coverage.size() * 9 / 10));
  }
  EXPECT_GT(ink(ticked), ink(clear) + 100);
  // The icon sits in its square: its ink is centred within a pixel or two.
  int64_t sx = 0, sy = 0, n = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (menu.coverage[size_t(y) * 40 + x] >= 128) sx += x, sy += y, ++n;
  // 19.5 is the middle of the pixel positions 0 to 39.
  EXPECT_NEAR(double(sx) / double(n), 19.5, 2.0);
  EXPECT_NEAR(double(sy) / double(n), 19.5, 2.0);
  // Keyed: the colour where the mask has ink, the key elsewhere.
  const std::vector<uint16_t> keyed = iconfaces::KeyedPicture(ticked, 0xFFFFFF, 0xF81F);
  EXPECT_EQ(keyed.front(), 0xF81F);
  // The counts agree only if KeyedPicture cuts at the same coverage as the ink count above. Edge
  // pixels must become either the full colour or the key; a blend would be neither.
  EXPECT_EQ(std::count(keyed.begin(), keyed.end(), 0xFFFF), ink(ticked));
  EXPECT_FALSE(font_.Render("no_such_icon", 24, &menu, &error));
  EXPECT_NE(error.find("no icon no_such_icon"), std::string::npos) << error;
  EXPECT_FALSE(font_.Render("menu", 300, &menu, &error));
}

TEST_F(Icons, EveryIconOfTheUiDataIsInTheFont) {
  std::vector<uipack::CaptionEntry> captions;
  std::string error;
  ASSERT_TRUE(uipack::ParseCaptionTable(Text(NAVI_SOURCE_DIR "/data/ui/captions.txt"), &captions, &error)) << error;
  std::vector<iconfaces::IconPicture> icons;
  ASSERT_TRUE(iconfaces::ParseIconTable(Text(NAVI_SOURCE_DIR "/data/ui/icons.txt"), &icons, &error)) << error;
  int named = 0;
  for (const auto& e : captions) {
    // A caption without an icon is plain text and has nothing to look up in the font.
    if (e.icon.empty()) continue;
    EXPECT_TRUE(font_.Has(e.icon)) << e.widget << ": " << e.icon;
    ++named;
  }
  for (const auto& e : icons) {
    EXPECT_TRUE(font_.Has(e.name)) << "line " << e.line << ": " << e.name;
    ++named;
  }
  // Without this lower bound, two tables that parse to nothing would pass both loops unchecked.
  EXPECT_GT(named, 20);
  // The map page's main buttons show icons.
  std::set<std::string> a1;
  for (const auto& e : captions)
    if (e.layout == "A1" && !e.icon.empty()) a1.insert(e.widget);
  for (const char* w : {"btnMenus", "btnSearch", "btnRouteButton", "btnZoomIn", "btnZoomOut", "btnMapFollowVehicleTurn",
                        "btnPlayPrompt", "btnPackUp"})
    EXPECT_EQ(a1.count(w), 1u) << w;
}

TEST(IconFaces, WideButtonsPutTheIconLeftOthersOnTop) {
  // The choice depends on the shape, not on the width alone: 112x56 is twice as wide as high and
  // counts as wide, while 80x56 does not. The exact switch point between them is not pinned here.
  struct Case {
    int w, h;
    bool wide;
  } cases[] = {{112, 56, true}, {288, 64, true}, {64, 64, false}, {56, 48, false}, {80, 56, false}, {48, 48, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const uipack::IconPlacement p = uipack::PlaceIcon(c.w, c.h);
    // Both areas are x, y, width and height, measured from the widget's top left corner, so [0] +
    // [2] is the right edge and [1] + [3] the bottom one.
    const int16_t* i = p.icon;
    const int16_t* t = p.text;
    EXPECT_EQ(i[2], i[3]) << "square";
    EXPECT_GE(i[2], 8);
    // Inside the widget, under its top rows, and apart from the caption.
    EXPECT_GE(i[0], 0);
    // The rows above the margin stay plain fill; the button face test below relies on this when it
    // samples row 2.
    EXPECT_GE(i[1], uipack::kIconMargin);
    EXPECT_LE(i[0] + i[2], c.w);
    EXPECT_LE(i[1] + i[3], c.h);
    EXPECT_LE(t[0] + t[2], c.w);
    EXPECT_LE(t[1] + t[3], c.h);
    EXPECT_GE(t[3], uipack::kCaptionFont) << "room for a caption line";
    if (c.wide) {
      EXPECT_LE(i[0] + i[2], t[0]);
    } else {
      EXPECT_LE(i[1] + i[3], t[1]);
      EXPECT_GE(t[2], uipack::kCaptionFont * 2) << "two characters";
    }
  }
}

// A widget with a layout text and an icon: its layout names the four faces and
// a text area beside the icon; the faces are its fill colour with the icon.
TEST(IconFaces, ButtonGetsFourIconFacesAndItsCaptionBesideTheIcon) {
  // btnGo is wide and brings its own fill, btnUp is square and has none, and lblGo is there only
  // for the refusal at the end of the test.
  const std::string layout =
      "layout M\npage 77 M 800 480\nlayer 0 layMain 0 0 800 480\n"
      "control button 0 btnGo 100 400 112 56\n  image 1 4284369204 0\n"
      "control button 0 btnUp 700 100 64 64\ncontrol label 0 lblGo 10 70 80 30\n";
  // The number is the first of four picture ids in a row: 96000 is the normal look, then 96001
  // focused, 96002 pressed and 96003 disabled.
  const std::string table = "M btnGo text \"菜单\" icon menu 96000\nM btnUp text \"放大\" icon zoom_in 96010\n";
  uipack::Package package;
  std::vector<uipack::CaptionEntry> entries;
  std::string error;
  ASSERT_TRUE(uipack::ParseDescription(layout, &package, &error)) << error;
  ASSERT_TRUE(uipack::ParseCaptionTable(table, &entries, &error)) << error;
  ASSERT_TRUE(uipack::ApplyCaptions(entries, &package, &error)) << error;
  // The control is looked up in package, so its values have to be checked before package is
  // replaced further down.
  const uipack::Control* go = uipack::FindCaptionedControl(package, entries[0]);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->layoutText, "菜单");
  EXPECT_EQ(go->image.flags, 2) << "a picture, no fill over it";
  EXPECT_EQ(go->image.picture, 96000u);
  // A look that was never set reads as picture 0 from this map, so it fails the comparison instead
  // of breaking the lookup.
  std::map<std::string, uint32_t> looks;
  for (const auto& [field, image] : go->images) looks[field] = image.picture;
  EXPECT_EQ(looks["focus_image"], 96001u);
  EXPECT_EQ(looks["pressed_image"], 96002u);
  EXPECT_EQ(looks["disabled_image"], 96003u);
  const uipack::IconPlacement place = uipack::PlaceIcon(112, 56);
  // The control's text area is in page coordinates and holds corners, not sizes: the button's x of
  // 100 is added, and the right edge is the last column inside, hence the - 1.
  EXPECT_EQ(go->text.area[0], 100 + place.text[0]);
  EXPECT_EQ(go->text.area[2], 100 + place.text[0] + place.text[2] - 1);
  EXPECT_EQ(go->text.style[2], uipack::kCaptionFont);

  std::vector<shelldata::DrawnPicture> faces;
  // The drawing starts again from the two texts and does not see package, so its picture ids must
  // come out the same as those ApplyCaptions gave the control.
  ASSERT_TRUE(shelldata::draw_button_faces(table, {layout}, kDay, nullptr, &faces, &error)) << error;
  std::map<uint32_t, const shelldata::DrawnPicture*> byId;
  // The map points into faces, which must not grow or be cleared while byId is in use.
  for (const auto& f : faces) byId[f.id] = &f;
  ASSERT_EQ(byId.size(), 8u);
  // A drawn picture's id is the table's id times 100, so neighbouring looks lie 100 apart: 96002,
  // pressed, is drawn as 9600200.
  for (uint32_t k = 0; k < 4; ++k) ASSERT_EQ(byId.count(9600000 + 100 * k), 1u) << k;
  const shelldata::DrawnPicture& normal = *byId[9600000];
  EXPECT_EQ(normal.width, 112);
  EXPECT_EQ(normal.height, 56);
  // The layout's fill (0xFF5E4934: 34495E) at the top and in the caption's
  // place; the icon in the caption colour in its square.
  const uint16_t fill = Rgb(0x34495E);
  for (int x = 0; x < 112; ++x) ASSERT_EQ(normal.pixels[size_t(2) * 112 + x], fill) << x;
  EXPECT_EQ(normal.pixels[size_t(28) * 112 + 100], fill);
  int ink = 0;
  for (int y = place.icon[1]; y < place.icon[1] + place.icon[3]; ++y)
    for (int x = place.icon[0]; x < place.icon[0] + place.icon[2]; ++x) ink += normal.pixels[size_t(y) * 112 + x] == 0xFFFF;
  EXPECT_GT(ink, place.icon[2] * place.icon[3] / 10);
  // The other looks differ from it: pressed darker, focused ringed, disabled greyed.
  for (uint32_t k = 1; k < 4; ++k) EXPECT_NE(byId[9600000 + 100 * k]->pixels, normal.pixels) << k;
  EXPECT_NE(byId[9600200]->pixels[size_t(2) * 112 + 56], fill) << "pressed";
  EXPECT_EQ(byId[9600100]->pixels[0], Rgb(kDay.focus)) << "the focus ring";
  // An icon face is a button's.
  entries.clear();
  package = uipack::Package{};
  ASSERT_TRUE(uipack::ParseDescription(layout, &package, &error)) << error;
  // The table itself parses, since its line doesn't tell what kind of control lblGo is. Only
  // ApplyCaptions, which has the layout, can refuse it.
  ASSERT_TRUE(uipack::ParseCaptionTable("M lblGo text \"a\" icon menu 96020\n", &entries, &error)) << error;
  EXPECT_FALSE(uipack::ApplyCaptions(entries, &package, &error));
  EXPECT_NE(error.find("an icon face is a button's"), std::string::npos) << error;
}

TEST(IconFaces, IconTableDrawsKeyedPicturesAndTheFacesPagesSwitchTo) {
  const std::string layout =
      "layout A1\npage 1 A1 800 480\nlayer 0 layMain 0 0 800 480\ncontrol button 0 btnView 728 256 64 64\n"
      "  image 1 4284369204 0\n";
  std::vector<shelldata::DrawnPicture> out;
  std::string error;
  // The name 3d_rotation also shows that an icon name may begin with a digit.
  ASSERT_TRUE(shelldata::draw_icon_pictures("57310 24 check_box text\nface A1 btnView 62400 3d_rotation\n", {layout},
                                            kDay, &out, &error))
      << error;
  // Pictures come in table order: one for the plain icon, then four for the face line.
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].id, 5731000u);
  EXPECT_EQ(out[0].width, 24);
  EXPECT_EQ(out[0].pixels.front(), shelldata::kColourKey);
  EXPECT_GT(std::count(out[0].pixels.begin(), out[0].pixels.end(), Rgb(kDay.text)), 100);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(out[1 + k].id, 6240000u + 100 * k);
    EXPECT_EQ(out[1 + k].width, 64);
  }
  // This error and the next depend on the layout and the font, so they arise only while drawing,
  // yet they still carry the line of the table they come from.
  EXPECT_FALSE(shelldata::draw_icon_pictures("face A1 btnNone 62400 map\n", {layout}, kDay, &out, &error));
  EXPECT_NE(error.find("line 1: no button btnNone in layout A1"), std::string::npos) << error;
  EXPECT_FALSE(shelldata::draw_icon_pictures("57310 24 nothing_like_it text\n", {layout}, kDay, &out, &error));
  EXPECT_NE(error.find("line 1: no icon nothing_like_it"), std::string::npos) << error;
}

// An icon picture with the id of a caption face would be a second picture of
// one id, of which the picture service serves only the first: refused.
TEST(IconFaces, AnIdDrawnTwiceIsRefused) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const fs::path dir = fs::temp_directory_path() / ("shell_icons_" + std::to_string(::getpid()));
  fs::create_directories(dir / "layouts");
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the tool reads it.
  auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
  write(dir / "layouts" / "M.txt",
        "layout M\npage 77 M 800 480\nlayer 0 layMain 0 0 800 480\ncontrol button 0 btnGo 10 10 120 50\n");
  write(dir / "captions.txt", "M btnGo 40080 \"出发\"\n");
  write(dir / "icons.txt", "40080 24 check_box text\n");
  std::vector<shelldata::DrawnPicture> out;
  std::string error;
  EXPECT_FALSE(shelldata::draw_button_faces_of(dir.string(), kDay, nullptr, &out, &error));
  EXPECT_NE(error.find("icons.txt: picture 40080 is drawn twice"), std::string::npos) << error;
  // 40090 is clear of the caption's four faces, 40080 to 40083.
  write(dir / "icons.txt", "40090 24 check_box text\n");
  // The refused call may have left pictures behind; cleared, the count is exactly four faces and
  // one icon.
  out.clear();
  EXPECT_TRUE(shelldata::draw_button_faces_of(dir.string(), kDay, nullptr, &out, &error)) << error;
  EXPECT_EQ(out.size(), 5u);
  // The checks above are all non-fatal, so a failed one still reaches this removal.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace shelltest
