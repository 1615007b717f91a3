// The resource libraries and symbol pictures the data tool draws, loaded by
// the start-up stages into the picture service and read back against the
// independent reader; the start-up without them.
#include <cstring>
#include <string>
#include <vector>

#include "core/startup/links.h"
#include "hmi/map_view/map_symbol_pictures.h"
#include "hml/picture.h"
#include "button_faces.h"
#include "independent_reader.h"
#include "pictures.h"
#include "platform/config.h"
#include "shell_fixture.h"
#include "tile/module/map_module.h"
#include "tile/module/map_symbols.h"

namespace shelltest {
namespace {

class PicturesTest : public ShellTest {
 protected:
  void TearDown() override {
    tmq_hmi_OnLifeCycle(22, ctx_, nullptr);  // closes the picture service and frees its buffer
    tmq_pic_Detach();
    tmq_sys_ResetStartupLinks();
    ShellTest::TearDown();
  }
  static uint16_t Pixel(const TmqPicDescriptor& d, int x, int y) {
    const uint8_t* p = d.data + 2 * (static_cast<size_t>(y) * d.width + x);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
};

TEST_F(PicturesTest, LibrariesAndSymbolsAreReadByThePictureServiceAndTheIndependentReader) {
  // The start-up screen is drawn at stage 11, after the picture service took
  // the picture area: its full-screen picture must not land on the service.
  WriteDefaultSet("startup_flags 1\n");
  ASSERT_EQ(tmq_hmi_OnLifeCycle(11, ctx_, nullptr), 1);
  const int16_t* ids = tmq_hmi_Resources()->sets.libraryIds;
  EXPECT_EQ((std::vector<int16_t>(ids, ids + 6)), (std::vector<int16_t>{0, 1, -1, -1, -1, -1}));

  // Every picture of the day library, as the independent reader finds it.
  std::vector<indep::StoredPicture> day;
  std::string error;
  ASSERT_TRUE(indep::ReadPackage(ReadBytes(Res("QuelvardNaviMain.dll")), &day, &error)) << error;
  // The resource check's picture, the input boxes' cursor, the map's vehicle
  // arrows, the HMI's vehicle arrows, the map pages' eight overlay pictures,
  // the map module's eight symbols (a frequently used place's among them), the
  // lane row's edge and separator, the scale ruler's end cap and middle piece, the two marks of the radio
  // buttons, the satellite page's four sky plot marks with its two empty bars,
  // its sky and its two number plates, the guidance readouts' four digit rows
  // and the clock's with their twelve unit and separator pictures, the six
  // plates of the current road's name, the result markers (five places on a
  // list page, each also as the current row and as the chosen result), the
  // menus' three panels, the text input page's box plate and sort mark, the
  // search pages' two sort marks, the route start page's four preference
  // bars and the route choice page's four, the browse page's bottom plate, the route pages' eight badges of a flagged route (plain and
  // highlighted), the position picker's two markers, the volume slider's track and thumb, the search
  // pages' handwriting pad, the result lists' two row backgrounds and the parking page's two, the four
  // pieces of the map tips' bubble, the sign of the map's extra points, the building labels' three plates, the
  // road-number shields' 30 pieces (national: caps, letter, four direction letters, ten digits; provincial: caps,
  // letter, ten digits), the GL map's four point-object textures, and the pages' button faces with the icon pictures (the safety warning's two box
  // pictures among them).
  std::vector<shelldata::DrawnPicture> faces;
  ASSERT_TRUE(shelldata::draw_button_faces_of(NAVI_SOURCE_DIR "/data/ui", {}, nullptr, &faces, &error)) << error;
  ASSERT_FALSE(faces.empty());
  ASSERT_EQ(day.size(), 1u + 1u + shelldata::kHeadingSteps + shelldata::kVehicleSteps + 8u + 8u + 2u + 2u + 2u + 9u + 50u +
                            12u + 6u + 15u + 3u + 2u + 2u + 4u + 4u + 1u + 8u + 2u + 2u + 1u + 2u + 2u + 4u +
                            1u + 3u + 30u + 4u + faces.size());
  for (const indep::StoredPicture& p : day) {
    TmqPicDescriptor d{};
    ASSERT_EQ(tmq_pic_GetPicture(static_cast<int32_t>(p.key), nullptr, 1, &d), 0) << p.key;
    EXPECT_EQ(d.width, p.width);
    EXPECT_EQ(d.height, p.height);
    ASSERT_EQ(d.size, p.bytes.size());
    EXPECT_EQ(0, std::memcmp(d.data, p.bytes.data(), d.size)) << p.key;
  }

  // Vehicle arrows by heading: code 270 is heading 0 (up), code 0 heading 90 (right).
  struct Case {
    int32_t code;
    int tipX, tipY, emptyX, emptyY;
  } cases[] = {{270, 16, 2, 2, 16}, {0, 29, 16, 16, 2}};
  for (const Case& c : cases) {
    TmqPicRequest request{c.code, 3, 0, 0, 0};
    TmqPicDescriptor d{};
    ASSERT_EQ(tmq_pic_GetPictureByDesc(&request, nullptr, nullptr, 1, &d), 0) << c.code;
    ASSERT_EQ(d.width, 32);
    EXPECT_NE(Pixel(d, c.tipX, c.tipY), shelldata::kColourKey) << c.code;
    EXPECT_EQ(Pixel(d, c.emptyX, c.emptyY), shelldata::kColourKey) << c.code;
  }

  // The HMI's vehicle arrows: entry 0 points up, entry 18 (90 degrees) right.
  for (const Case& c : {Case{0, 16, 2, 2, 16}, Case{18, 29, 16, 16, 2}}) {
    TmqPicDescriptor d{};
    const auto id = static_cast<int32_t>(shelldata::kVehicleIdBase + shelldata::kVehicleIdStep * c.code);
    ASSERT_EQ(tmq_pic_GetPicture(id, nullptr, 1, &d), 0) << c.code;
    ASSERT_EQ(d.width, 32);
    EXPECT_NE(Pixel(d, c.tipX, c.tipY), shelldata::kColourKey) << c.code;
    EXPECT_EQ(Pixel(d, c.emptyX, c.emptyY), shelldata::kColourKey) << c.code;
  }

  // The map module's own symbols: every id of the map pages' symbol set is a
  // picture of the set, handed to the module with its colour key clear and
  // every other pixel opaque; other requests and missing pictures get none.
  const TmqHcMapSymbolSet set = tmq_hmi_MapSymbolSet();
  std::vector<int32_t> symbolIds(set.markers, set.markers + 3);
  symbolIds.insert(symbolIds.end(), set.notices, set.notices + kNoticeSymbols);
  symbolIds.push_back(set.oftenUsed);
  for (const int32_t id : symbolIds) {
    TmqPicDescriptor d{};
    ASSERT_EQ(tmq_pic_GetPicture(id, nullptr, 1, &d), 0) << id;
    TmqHcMapDrawRequest q{};
    q.value = id;
    TmqHcMapPictureInfo info{};
    ASSERT_EQ(tmq_hmi_MapSymbolPicture(&q, 1, &info), 0) << id;
    ASSERT_NE(info.pixels, nullptr) << id;
    ASSERT_EQ(info.width, d.width);
    ASSERT_EQ(info.height, d.height);
    const int32_t n = d.width * d.height;
    int clear = 0;
    for (int32_t i = 0; i < n; ++i) {
      const bool key = Pixel(d, i % d.width, i / d.width) == shelldata::kColourKey;
      EXPECT_EQ(info.pixels[2 * n + i] >= 32, key) << id << " pixel " << i;
      clear += key;
    }
    EXPECT_LT(clear, n / 2) << id;
    EXPECT_EQ(info.pixels[2 * n + (d.height / 2) * d.width + d.width / 2], 0) << id << ": opaque at its centre";
  }
  TmqHcMapDrawRequest other{};
  other.value = set.notices[kNoticeSymbolCamera];
  other.kind = 1;
  TmqHcMapPictureInfo none{};
  EXPECT_EQ(tmq_hmi_MapSymbolPicture(&other, 1, &none), -1) << "a POI class request";
  // A label plate drawn across a box is a picture of the set by its id.
  other.kind = 7;
  other.value = 4692000;
  ASSERT_EQ(tmq_hmi_MapSymbolPicture(&other, 1, &none), 0) << "a building-label plate";
  EXPECT_EQ(none.width, 112);
  EXPECT_EQ(none.height, 34);
  // So is the texture of a GL point object.
  other.kind = 14;
  other.value = 4694000;
  ASSERT_EQ(tmq_hmi_MapSymbolPicture(&other, 1, &none), 0) << "a crossing's texture";
  EXPECT_EQ(none.width, 32);
  EXPECT_EQ(none.height, 32);
  // And so is an icon of the renderer: a piece of the road-number shields.
  other.kind = 2;
  other.value = 4719000;
  ASSERT_EQ(tmq_hmi_MapSymbolPicture(&other, 1, &none), 0) << "a shield's digit";
  EXPECT_EQ(none.width, 9);
  EXPECT_EQ(none.height, 18);
  other.kind = 0;
  other.value = 4699000;
  EXPECT_EQ(tmq_hmi_MapSymbolPicture(&other, 1, &none), -1) << "no such picture";

  // Stage 19 switches to the settings' set and opens the symbol pictures.
  ASSERT_EQ(tmq_hmi_OnLifeCycle(19, ctx_, nullptr), 1);
  std::vector<indep::StoredPicture> symbols;
  ASSERT_TRUE(indep::ReadCodedTable(ReadBytes(dir_ + "/" + shelldata::kSymbolFileName), 2, &symbols, &error)) << error;
  ASSERT_GE(symbols.size(), 30u);
  for (const indep::StoredPicture& p : symbols) {
    TmqPicRequest request{static_cast<int32_t>(p.key), 1, 0, 0, 0};
    TmqPicDescriptor d{};
    ASSERT_EQ(tmq_pic_GetPictureByDesc(&request, nullptr, nullptr, 1, &d), 0) << p.key;
    EXPECT_EQ(d.width, p.width);
    ASSERT_EQ(d.size, p.bytes.size());
    EXPECT_EQ(0, std::memcmp(d.data, p.bytes.data(), d.size)) << p.key;
  }

  // The night set's picture differs from the day's under the same id.
  TmqPicDescriptor dayPicture{}, nightPicture{};
  ASSERT_EQ(tmq_pic_GetPicture(5729000, nullptr, 1, &dayPicture), 0);
  const uint16_t dayCentre = Pixel(dayPicture, 24, 24);
  TmqResourceSetRequest night{1, 0, 0, 0};
  ASSERT_EQ(tmq_hmi_SwitchResourceSet(&night), 0);
  ASSERT_EQ(tmq_pic_GetPicture(5729000, nullptr, 1, &nightPicture), 0);
  EXPECT_NE(Pixel(nightPicture, 24, 24), dayCentre);

  // Two libraries: the settings menu keeps its style item.
  tmq_hmi_FilterSettingsMenu();
  bool styleItem = false;
  for (int i = 0; i < tmq_hmi_SettingsItemCount(); ++i) styleItem |= tmq_hmi_SettingsItemNumber(i) == 3;
  EXPECT_TRUE(styleItem);

  // Release: the service that lived in the HMI blocks leaves the context with them.
  ASSERT_EQ(tmq_hmi_OnLifeCycle(22, ctx_, nullptr), 1);
  EXPECT_EQ(tmq_pic_GetService(), nullptr);
  EXPECT_EQ(tmq_hc_GetModule(ctx_, TMQ_ID_PICTURE), nullptr);
  TmqPicDescriptor after{};
  EXPECT_NE(tmq_pic_GetPicture(5729000, nullptr, 1, &after), 0);
}

TEST_F(PicturesTest, WithoutTheLibrariesTheStartUpStopsWithTheResourceBox) {
  WriteDefaultSet();
  std::filesystem::remove(Res("QuelvardNaviMain.dll"));
  std::filesystem::remove(Res("QuelvardNaviMain1.dll"));
  plat::msgbox_clear_records();
  EXPECT_EQ(tmq_hmi_OnLifeCycle(11, ctx_, nullptr), -1);
  const auto boxes = plat::msgbox_records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, plat::utf8_to_utf16(kHmiTextResourcesMissing));
}

TEST_F(PicturesTest, ADamagedDayLibraryIsRefusedAndTheNightOneStillStarts) {
  WriteDefaultSet();
  // A damaged first library: its index fails the digest, the second loads.
  std::vector<uint8_t> bytes = ReadBytes(Res("QuelvardNaviMain.dll"));
  bytes[bytes.size() - 30] ^= 0x5A;
  WriteBytes(Res("QuelvardNaviMain.dll"), bytes);
  EXPECT_EQ(tmq_hmi_OnLifeCycle(11, ctx_, nullptr), 1);
  const int16_t* ids = tmq_hmi_Resources()->sets.libraryIds;
  EXPECT_EQ(ids[0], -1);
  EXPECT_EQ(ids[1], 0);  // the first package the service holds
  TmqPicDescriptor d{};
  // The day set's id is refused by the picture service, which keeps its package.
  TmqResourceSetRequest day{0, 0, 0, 0}, night{1, 0, 0, 0};
  ASSERT_EQ(tmq_hmi_SwitchResourceSet(&day), 0);
  EXPECT_EQ(tmq_pic_GetPicture(5729000, nullptr, 1, &d), 0);
  ASSERT_EQ(tmq_hmi_SwitchResourceSet(&night), 0);
  EXPECT_EQ(tmq_pic_GetPicture(5729000, nullptr, 1, &d), 0);
}

int g_hasLayout = 1;
std::vector<std::string> g_asked;
int HasLayout(int package, const char* name, const char*) {
  g_asked.push_back(std::to_string(package) + ":" + name);
  return g_hasLayout;
}

// The first page's resource check asks the page manager for the layout and
// the picture service for its picture; a failure leaves only the exit dialog.
TEST_F(PicturesTest, FirstPageChecksTheUiResources) {
  WriteDefaultSet();
  ASSERT_EQ(tmq_hmi_OnLifeCycle(11, ctx_, nullptr), 1);
  TmqPageManagerOps pm{};
  pm.op[TMQ_PM_HAS_LAYOUT] = reinterpret_cast<TmqFn>(&HasLayout);
  struct Case {
    int hasLayout;
    bool dropPicture;
    uint8_t state;
  } cases[] = {{1, false, 0}, {0, false, 2}, {1, true, 2}};
  for (const Case& c : cases) {
    if (c.dropPicture) {
      // The night set is current and its library is gone: no picture 5729000.
      TmqResourceSetRequest none{2, 0, 0, 0};
      tmq_hmi_Resources()->sets.libraryIds[2] = 2;  // one past the packages held
      ASSERT_EQ(tmq_hmi_SwitchResourceSet(&none), 0);
    }
    g_hasLayout = c.hasLayout;
    g_asked.clear();
    tmq_hmi_Settings()[hmi_set::kStartupState] = 0;
    ctx_->pageManager = reinterpret_cast<TmqPageManager*>(&pm);
    EXPECT_EQ(tmq_hmi_OnLifeCycle(20, ctx_, nullptr), 1);
    ctx_->pageManager = nullptr;
    EXPECT_EQ(g_asked, std::vector<std::string>{"0:D04.lay"});
    EXPECT_EQ(tmq_hmi_Settings()[hmi_set::kStartupState], c.state) << c.hasLayout << c.dropPicture;
    EXPECT_EQ(tmq_sys_StartupNotice().find("D05") != std::string::npos, c.state == 2);
  }
  // Without a page manager nothing is checked.
  tmq_hmi_Settings()[hmi_set::kStartupState] = 0;
  EXPECT_EQ(tmq_hmi_CheckUiResources(nullptr), -1);
  EXPECT_EQ(tmq_hmi_OnLifeCycle(20, ctx_, nullptr), 1);
  EXPECT_EQ(tmq_hmi_Settings()[hmi_set::kStartupState], 0);
}

TEST(ToolPictures, ShapesAndSourceErrors) {
  using shelldata::draw_picture;
  const shelldata::DrawnPicture disc = draw_picture(1, 9, 9, shelldata::Shape::Disc, 0x1234, 0xFFFF);
  EXPECT_EQ(disc.pixels[0], shelldata::kColourKey);  // corner outside
  EXPECT_EQ(disc.pixels[4 * 9 + 4], 0x1234);         // centre filled
  EXPECT_EQ(disc.pixels[4 * 9 + 0], 0xFFFF);         // edge framed
  // A callout's tail piece: the body across the top, the tail narrowing to the
  // bottom row's middle.
  const shelldata::DrawnPicture tail = draw_picture(2, 11, 20, shelldata::Shape::Pointer, 0x1234, 0x1234);
  EXPECT_EQ(tail.pixels[0], 0x1234);                       // the body's corner
  EXPECT_EQ(tail.pixels[15 * 11 + 0], 0x1234);             // the body's last row
  EXPECT_EQ(tail.pixels[19 * 11 + 0], shelldata::kColourKey);  // beside the tail's tip
  EXPECT_EQ(tail.pixels[19 * 11 + 5], 0x1234);             // the tip
  EXPECT_EQ(tail.pixels[17 * 11 + 1], shelldata::kColourKey);  // the tail narrows
  EXPECT_EQ(tail.pixels[17 * 11 + 5], 0x1234);
  shelldata::PictureSource source;
  std::string error;
  for (const char* bad : {"library 6\n", "picture 5 8 8 star FF0000\n", "picture 5 0 8 disc FF0000\n",
                          "symbol 10000000 8 8 disc FF0000\n", "picture 5 8 8 disc FF00\n",
                          "picture 5 8 8 disc FF0000\npicture 5 4 4 solid 00FF00\n"}) {
    EXPECT_FALSE(shelldata::parse_pictures(bad, &source, &error)) << bad;
    EXPECT_NE(error.find("line"), std::string::npos) << bad << ": " << error;
  }
}

// A digit row gives ten pictures 1000 ids apart; a text line one; the glyphs
// are drawn in their colour and what they leave is transparent.
TEST(ToolPictures, DigitRowsAndTextPictures) {
  shelldata::PictureSource source;
  std::string error;
  ASSERT_TRUE(shelldata::parse_pictures("digits 4116000 16 32 26 FFFFFF over 202020\n"
                                        "text 4126000 14 32 24 FFFFFF over 202020 \"k\"\n",
                                        &source, &error))
      << error;
  ASSERT_EQ(source.texts.size(), 11u);
  EXPECT_EQ(source.texts[0].id, 4116000u);
  EXPECT_EQ(source.texts[0].utf8, "0");
  EXPECT_EQ(source.texts[9].id, 4125000u);
  EXPECT_EQ(source.texts[9].utf8, "9");
  EXPECT_EQ(source.texts[10].id, 4126000u);
  EXPECT_EQ(source.texts[10].utf8, "k");
  for (const char* bad : {"digits 4116000 16 32 26 FFFFFF on 202020\n", "text 5 8 8 20 FFFFFF over 202020 k\n",
                          "text 5 8 8 2 FFFFFF over 202020 \"k\"\n", "digits 599999000 8 8 20 FFFFFF over 202020\n",
                          "digits 4116000 16 32 26 FFFFFF over 202020\ntext 4119000 8 8 20 FFFFFF over 202020 \"k\"\n"}) {
    shelldata::PictureSource refused;
    EXPECT_FALSE(shelldata::parse_pictures(bad, &refused, &error)) << bad;
    EXPECT_NE(error.find("line"), std::string::npos) << bad << ": " << error;
  }
  shelldata::DrawnPicture seven;
  if (!shelldata::draw_text_picture(source.texts[7], "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", &seven))
    GTEST_SKIP() << "no caption font";
  ASSERT_EQ(seven.width, 16);
  ASSERT_EQ(seven.height, 32);
  size_t white = 0, clear = 0;
  for (uint16_t px : seven.pixels) {
    white += px == 0xFFFF ? 1 : 0;
    clear += px == shelldata::kColourKey ? 1 : 0;
  }
  EXPECT_GT(white, 10u);                        // the glyph's core
  EXPECT_GT(clear, seven.pixels.size() / 2);    // around it the picture is transparent
  EXPECT_EQ(seven.pixels[0], shelldata::kColourKey);
}

// A picture with a label is its shape with the text drawn over the middle:
// the result markers' numbers. A label is refused on other kinds of lines
// and without its text.
TEST(ToolPictures, LabelledPicturesCarryTheirTextOverTheShape) {
  shelldata::PictureSource source;
  std::string error;
  ASSERT_TRUE(shelldata::parse_pictures("library 1\npicture 4312000 26 26 disc 0030A0 frame FFFFFF label FFFFFF \"2\"\n"
                                        "picture 4313000 26 26 disc 0030A0 frame FFFFFF\n",
                                        &source, &error))
      << error;
  ASSERT_EQ(source.labels.size(), 1u);
  EXPECT_EQ(source.labels[0].library, 1);
  EXPECT_EQ(source.labels[0].id, 4312000u);
  EXPECT_EQ(source.labels[0].utf8, "2");
  for (const char* bad : {"symbol 1101 20 20 disc E07020 label FFFFFF \"1\"\n",
                          "picture 5 26 26 disc 0030A0 label FFFFFF 2\n", "picture 5 26 26 disc 0030A0 label \"2\"\n",
                          "picture 5 26 26 disc 0030A0 frame FFFFFF badge\n"}) {
    shelldata::PictureSource refused;
    EXPECT_FALSE(shelldata::parse_pictures(bad, &refused, &error)) << bad;
    EXPECT_NE(error.find("line"), std::string::npos) << bad << ": " << error;
  }
  const std::vector<uint16_t> plain = source.libraries[1][1].pixels;
  if (shelldata::draw_picture_labels(&source, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc") != 1)
    GTEST_SKIP() << "no caption font";
  const shelldata::DrawnPicture& badge = source.libraries[1][0];
  ASSERT_EQ(badge.pixels.size(), plain.size());
  size_t inked = 0, white = 0;
  for (int32_t y = 6; y < 20; ++y)
    for (int32_t x = 6; x < 20; ++x) {
      const size_t at = static_cast<size_t>(y * 26 + x);
      inked += badge.pixels[at] != plain[at] ? 1 : 0;
      white += badge.pixels[at] == 0xFFFF ? 1 : 0;
    }
  EXPECT_GT(inked, 20u) << "the number in the middle of the disc";
  EXPECT_GT(white, 0u) << "drawn in the label's colour";
  EXPECT_EQ(badge.pixels[0], shelldata::kColourKey) << "outside the disc stays clear";
  EXPECT_EQ(badge.pixels[13 * 26 + 2], plain[13 * 26 + 2]) << "the disc's edge is left as drawn";
}

}  // namespace
}  // namespace shelltest
