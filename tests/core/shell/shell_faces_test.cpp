// The pages' button faces of the default data: the caption table against the
// layouts and the page code, its refusals, and the main menu and the other
// captioned pages rendered from the UI package and the picture library the
// tools write, read back through the real page build and picture service.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "button_faces.h"
#include "caption_table.h"
#include "core/startup/links.h"
#include "hml/picture.h"
#include "platform/display.h"
#include "shell_fixture.h"
#include "source_lines.h"
#include "ui/controls/control_classes.h"
#include "ui/model/layout_record.h"
#include "ui/model/ui_model.h"
#include "ui/package/layout_blob.h"
#include "ui/pages/page.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_manager_install.h"
#include "uipack_writer.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path.string());
  return std::string(bytes.begin(), bytes.end());
}

std::vector<fs::path> LayoutFiles() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(NAVI_SOURCE_DIR "/data/ui/layouts"))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The default package as the build writes it: the package statements, the
// pages in name order, the caption table's pictures.
uipack::Package DefaultPackage(std::vector<uipack::CaptionEntry>* table) {
  uipack::Package package;
  std::string error;
  std::vector<fs::path> files = LayoutFiles();
  files.insert(files.begin(), NAVI_SOURCE_DIR "/data/ui/NaviLayer.txt");
  for (const fs::path& f : files) EXPECT_TRUE(uipack::ParseDescription(Text(f), &package, &error)) << f << error;
  EXPECT_TRUE(uipack::ParseCaptionTable(Text(NAVI_SOURCE_DIR "/data/ui/captions.txt"), table, &error)) << error;
  EXPECT_TRUE(uipack::ApplyCaptions(*table, &package, &error)) << error;
  return package;
}

// The page code's sources (the pages and the map pages' shared overlays),
// for the picture ids it names.
std::string PageCode() {
  std::string all;
  for (const char* dir : {NAVI_SOURCE_DIR "/src/hmi", NAVI_SOURCE_DIR "/src/ui/shared"})
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.path().extension() == ".cpp" || e.path().extension() == ".h") all += Text(e.path());
  return all;
}

// Whether the text holds the number as a word of its own.
bool NamesNumber(const std::string& text, uint32_t number) {
  const std::string n = std::to_string(number);
  auto digit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; };
  for (size_t at = text.find(n); at != std::string::npos; at = text.find(n, at + 1))
    if ((at == 0 || !digit(at - 1)) && !digit(at + n.size())) return true;
  return false;
}

TEST(CaptionTable, EveryEntryNamesAWidgetOfItsLayoutOrAPictureOfThePageCode) {
  std::vector<uipack::CaptionEntry> table;
  const uipack::Package package = DefaultPackage(&table);
  ASSERT_FALSE(table.empty());
  const std::string code = PageCode();
  std::set<std::string> pages;
  for (const uipack::CaptionEntry& e : table) {
    const uipack::Control* c = uipack::FindCaptionedControl(package, e);
    ASSERT_NE(c, nullptr) << e.layout << " " << e.widget;
    pages.insert(e.layout);
    if (e.layoutText) {
      // The widget's own text over its fill face, or over its icon face.
      EXPECT_EQ(c->layoutText, e.caption) << e.widget;
      EXPECT_TRUE(c->hasText) << e.widget;
      EXPECT_NE(c->text.style[2], 0) << e.widget << ": no font";
      if (e.icon.empty()) {
        EXPECT_EQ(c->image.flags & 2, 0) << e.widget << ": a picture face under the text";
        continue;
      }
      EXPECT_EQ(c->image.flags, 2) << e.widget;
      EXPECT_EQ(c->image.picture, e.picture) << e.widget;
      continue;
    }
    if (!e.inLayout) {
      // A face the page switches to: its code names the picture.
      EXPECT_TRUE(NamesNumber(code, e.picture))
          << e.widget << " of " << e.layout << ": picture " << e.picture << " is named by no page";
      continue;
    }
    EXPECT_EQ(c->image.flags, 2) << e.widget;
    EXPECT_EQ(c->image.picture, e.picture) << e.widget;
    if (!uipack::HasButtonLooks(c->type)) continue;
    std::map<std::string, uint32_t> states;
    for (const auto& [field, image] : c->images) states[field] = image.picture;
    EXPECT_EQ(states["focus_image"], e.picture + 1) << e.widget;
    EXPECT_EQ(states["pressed_image"], e.picture + 2) << e.widget;
    EXPECT_EQ(states["disabled_image"], e.picture + 3) << e.widget;
  }
  // The pages a user meets first carry captions.
  for (const char* page : {"A1", "M", "M0", "S", "R", "R1", "M7"}) EXPECT_EQ(pages.count(page), 1u) << page;
}

TEST(CaptionTable, MalformedTablesAndUnknownWidgetsAreRefused) {
  struct Case {
    const char* table;
    const char* error;  // the message contains it
  } cases[] = {
      {"M btnReturn 90001 \"a\"\n", "line 1: picture id 90001"},
      {"M btnReturn 0 \"a\"\n", "line 1: picture id 0"},
      {"M btnReturn 6000000 \"a\"\n", "line 1: picture id 6000000"},
      {"M btnReturn 9000x \"a\"\n", "line 1: picture id 9000x"},
      {"# comment\nM btnReturn 90000 返回\n", "line 2: caption in double quotes"},
      {"M btnReturn 90000 \"返回\n", "line 1: caption in double quotes"},
      {"M btnReturn 90000 \"\"\n", "line 1: caption in double quotes"},
      {"M btnReturn 90000 \"a\" shiny\n", "line 1: only \"selected\""},
      {"M btnReturn\n", "line 1: LAYOUT WIDGET PICTURE"},
      {"M btnReturn 90000 \"a\"\nM btnReturn 90000 \"a\"\n", "line 2: btnReturn of M named twice"},
      {"M btnReturn 90000 \"a\"\nM btnExit 90000 \"b\"\n", "line 2: picture 90000 named with two captions"},
      {"M btnReturn 90000 \"a\"\nM btnExit 90000 \"a\" selected\n", "line 2: picture 90000 named with two"},
      {"M btnReturn text \"a\" title\n", "line 1: a layout text has no look"},
      {"M btnReturn text \"a\"\nM btnReturn 90000 \"a\"\n",
       "line 2: btnReturn of M: a layout text is the widget's only"},
      {"M btnReturn 90000 \"a\"\nM btnReturn text \"a\"\n",
       "line 2: btnReturn of M: a layout text is the widget's only"},
      {"M btnReturn text \"a\" icon menu\n", "line 1: icon NAME PICTURE"},
      {"M btnReturn text \"a\" icon menu 96001\n", "line 1: picture id 96001"},
      {"M btnReturn 90000 \"a\" icon menu 96000\n", "line 1: only \"selected\""},
      {"M btnReturn text \"a\" icon menu 96000\nM btnExit text \"b\" icon search 96000\n",
       "line 2: picture 96000 named with two captions or icons"},
  };
  for (const Case& c : cases) {
    std::vector<uipack::CaptionEntry> table;
    std::string error;
    EXPECT_FALSE(uipack::ParseCaptionTable(c.table, &table, &error)) << c.table;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.table << " -> " << error;
  }
  // Well-formed, but naming what the layouts do not have, or one picture for
  // two sizes.
  const std::string layout =
      "layout M\npage 77 M 800 480\nlayer 0 layMain 0 0 800 480\n"
      "control button 0 btnReturn 10 10 100 50\ncontrol button 0 btnExit 690 10 90 50\n";
  struct Missing {
    const char* table;
    const char* error;
  } missing[] = {
      {"M btnReturn 90000 \"a\"\nM btnNone 90010 \"b\"\n", "line 2: no widget btnNone in layout M"},
      {"Q btnReturn 90000 \"a\"\n", "line 1: no widget btnReturn in layout Q"},
      {"M btnReturn.b1 90000 \"a\"\n", "line 1: no widget btnReturn.b1 in layout M"},
      {"M btnReturn 90000 \"a\" title\n", "line 1: btnReturn of M: a title bar is no button"},
  };
  for (const Missing& m : missing) {
    uipack::Package package;
    std::vector<uipack::CaptionEntry> table;
    std::string error;
    ASSERT_TRUE(uipack::ParseDescription(layout, &package, &error)) << error;
    ASSERT_TRUE(uipack::ParseCaptionTable(m.table, &table, &error)) << error;
    EXPECT_FALSE(uipack::ApplyCaptions(table, &package, &error));
    EXPECT_NE(error.find(m.error), std::string::npos) << error;
    std::vector<shelldata::DrawnPicture> faces;
    error.clear();
    EXPECT_FALSE(shelldata::draw_button_faces(m.table, {layout}, {}, nullptr, &faces, &error));
    EXPECT_NE(error.find(m.error), std::string::npos) << error;
  }
  std::vector<shelldata::DrawnPicture> faces;
  std::string error;
  EXPECT_FALSE(shelldata::draw_button_faces("M btnReturn 90000 \"a\"\nM btnExit 90000 \"a\"\n", {layout}, {}, nullptr,
                                            &faces, &error));
  EXPECT_NE(error.find("line 2: picture 90000 is shared by widgets of different sizes"), std::string::npos) << error;
}

TEST(ButtonFaces, AButtonHasFourLooksAtItsSizeAndOtherWidgetsOne) {
  const std::string layout =
      "layout M\npage 77 M 800 480\nlayer 0 layMain 0 0 800 480\n"
      "control button 0 btnGo 10 10 120 50\ncontrol label 0 lblGo 10 70 80 30\n"
      "control button 0 btnTab 200 10 100 40\ncontrol image 0 imgTitleBar 0 0 800 70\n";
  const std::string table =
      "M btnGo 90000 \"出发\"\nM lblGo 90010 \"出发\"\nM btnTab 53340 \"显示\"\nM btnTab 54120 \"显示\" selected\n"
      "M imgTitleBar 91000 \"主菜单\" title\n";
  shelldata::FaceStyle style{0x3B7BC8, 0x1D4B8A, 0x143566, 0x2A5C9A, 0x0B2246, 0xF0C850, 0xFFFFFF};
  std::vector<shelldata::DrawnPicture> faces;
  std::string error;
  ASSERT_TRUE(shelldata::draw_button_faces(table, {layout}, style, nullptr, &faces, &error)) << error;
  std::map<uint32_t, const shelldata::DrawnPicture*> byId;
  for (const auto& f : faces) byId[f.id] = &f;
  const std::vector<uint32_t> ids = {9000000, 9000100, 9000200, 9000300, 9001000, 5334000, 5334100,
                                     5334200, 5334300, 5412000, 5412100, 5412200, 5412300, 9100000};
  ASSERT_EQ(byId.size(), ids.size());
  for (uint32_t id : ids) ASSERT_EQ(byId.count(id), 1u) << id;
  EXPECT_EQ(byId[9000000]->width, 120);
  EXPECT_EQ(byId[9000000]->height, 50);
  EXPECT_EQ(byId[9001000]->width, 80);
  // Normal, focused, pressed and disabled differ from each other; the selected
  // tab's face is the pressed gradient, not the normal one.
  for (uint32_t a : {9000000u, 9000100u, 9000200u})
    for (uint32_t b : {9000100u, 9000200u, 9000300u})
      if (a < b) {
        EXPECT_NE(byId[a]->pixels, byId[b]->pixels) << a << " " << b;
      }
  EXPECT_EQ(byId[9000000]->pixels[0], shelldata::rgb565(0x0B2246)) << "the frame";
  EXPECT_NE(byId[5334000]->pixels, byId[5412000]->pixels);
  // The title bar: one picture across the page, its foot a line of the focus
  // colour.
  const shelldata::DrawnPicture& bar = *byId[9100000];
  EXPECT_EQ(bar.width, 800);
  EXPECT_EQ(bar.pixels[static_cast<size_t>(69) * 800 + 400], shelldata::rgb565(0xF0C850));
  EXPECT_EQ(bar.pixels[0], shelldata::rgb565(0x0B2246));
}

TEST(LayoutTexts, ACaptionTextLiesInTheLayoutsExtraDataWhereItsRecordPointsTo) {
  // A button without a text block gets one over its bounds; a label keeps its
  // own; an image box takes no text.
  const std::string layout =
      "layout A1\npage 16689 A1 800 480\nlayer 0 layMain 0 0 800 480\n"
      "control button 0 btnMenus 104 420 112 56\n  image 1 4284369204 0\n"
      "control label 0 lblName 10 10 200 30\n  style 0 0 24 0\n  text_area 10 10 209 39\n"
      "control image 0 imgMark 300 10 30 30\n";
  uipack::Package package;
  std::vector<uipack::CaptionEntry> table;
  std::string error;
  ASSERT_TRUE(uipack::ParseDescription(layout, &package, &error)) << error;
  ASSERT_TRUE(uipack::ParseCaptionTable("A1 btnMenus text \"菜单\"\nA1 lblName text \"起点\"\n", &table, &error));
  ASSERT_TRUE(uipack::ApplyCaptions(table, &package, &error)) << error;
  const std::vector<uint8_t> blob = uipack::WriteLayoutBlob(package.layouts[0], &error);
  ASSERT_FALSE(blob.empty()) << error;
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(blob[at] | blob[at + 1] << 8 | blob[at + 2] << 16 | blob[at + 3] << 24);
  };
  auto i16 = [&](size_t at) { return static_cast<int16_t>(blob[at] | blob[at + 1] << 8); };
  namespace B = tmq_blob;
  namespace L = tmq_layout;
  constexpr size_t kTextRef = 96, kTextBytes = 100, kButtonRecord = 224;
  const uint32_t extraAt = u32(B::kExtraOffset), extraLength = u32(B::kExtraLength);
  ASSERT_EQ(extraLength, 12u) << "two texts of two characters and a terminator";
  ASSERT_EQ(extraAt + extraLength, blob.size());
  // The one layer's records: the button, then the label.
  const size_t first = u32(u32(B::kFirstLayer) + B::kLayerFirstRecord);
  struct Text {
    size_t record;
    std::u16string text;
  } texts[] = {{first, u"菜单"}, {first + kButtonRecord, u"起点"}};
  for (const Text& t : texts) {
    const uint32_t ref = u32(t.record + kTextRef), bytes = u32(t.record + kTextBytes);
    ASSERT_GE(ref, extraAt);
    ASSERT_LE(ref + bytes, extraAt + extraLength);
    ASSERT_EQ(bytes, 2 * (t.text.size() + 1));
    std::u16string stored;
    for (uint32_t i = 0; i + 2 < bytes; i += 2) stored += static_cast<char16_t>(blob[ref + i] | blob[ref + i + 1] << 8);
    EXPECT_EQ(stored, t.text);
    EXPECT_EQ(blob[ref + bytes - 2] | blob[ref + bytes - 1], 0) << "the terminator";
  }
  // The button's text block: its bounds, font 20, white; the label's its own.
  const size_t area = L::kTextBlock + L::kTbArea, font = L::kTextBlock + L::kTbStyle + 2;
  EXPECT_EQ(i16(first + area), 104);
  EXPECT_EQ(i16(first + area + 6), 475);
  EXPECT_EQ(blob[first + font], 20);
  EXPECT_EQ(u32(first + L::kTextBlock + L::kTbColour1), 0x00FFFFFFu);
  EXPECT_EQ(blob[first + kButtonRecord + font], 24);
  EXPECT_EQ(i16(first + kButtonRecord + area), 10);
  // An image box has no text: the writer refuses one.
  uipack::Package bad;
  ASSERT_TRUE(uipack::ParseDescription(layout + "  text \"x\"\n", &bad, &error)) << error;
  EXPECT_TRUE(uipack::WriteLayoutBlob(bad.layouts[0], &error).empty());
  EXPECT_NE(error.find("imgMark takes no layout text"), std::string::npos) << error;
}

// The start-up with the default libraries, the default package written from
// the sources and the page manager the engine library starts with.
class FacesTest : public PageManagerShellTest {
 protected:
  void Start() {
    WriteDefaultSet();
    ASSERT_EQ(tmq_hmi_OnLifeCycle(11, ctx_, nullptr), 1);
    package_ = DefaultPackage(&table_);
    std::string error;
    ASSERT_TRUE(uipack::WritePackage(package_, Res("NaviLayer.lay"), &error)) << error;
    tmq_ui_InstallPageManager();
    TmqStartupLinks* links = tmq_sys_StartupLinks();
    manager_.reset(new uint8_t[links->pageManagerSize()]);
    ctx_->pageManager = reinterpret_cast<TmqPageManager*>(manager_.get());
    ASSERT_EQ(links->initPageManager(ctx_->pageManager), 0);
    ASSERT_EQ(tmq_hmi_OnLifeCycle(12, ctx_, ctx_->pageManager), 1);
    auto setUp = reinterpret_cast<TmqPmCompleteSetupFn>(tmq_sys_PageManagerOps()->op[TMQ_PM_COMPLETE_SETUP]);
    ASSERT_EQ(setUp(), 0);
  }

  // A frame of the page's widgets at rest as the toolkit draws them: in
  // layout order, a widget's picture at its top-left corner at its own size
  // (colour key F81F transparent), then its fill colour (0xAABBGGRR).
  struct Frame {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(800 * 480, 0);
    uint16_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * 800 + x]; }
  };
  bool Picture(uint32_t picture, TmqPicDescriptor* d, std::vector<uint16_t>* pixels) {
    if (tmq_pic_GetPicture(static_cast<int32_t>(picture * shelldata::kFaceIdScale), nullptr, 1, d) != 0) return false;
    pixels->resize(static_cast<size_t>(d->width) * d->height);
    for (size_t i = 0; i < pixels->size(); ++i)
      (*pixels)[i] = static_cast<uint16_t>(d->data[2 * i] | d->data[2 * i + 1] << 8);
    return true;
  }
  void Paint(Frame* f, const TmqImageRef& image, const TmqUiRect& r) {
    if (image.flags & TMQ_UI_IMAGE_PICTURE) {
      TmqPicDescriptor d{};
      std::vector<uint16_t> px;
      if (Picture(image.picture, &d, &px))
        for (int y = 0; y < d.height && r.y + y < 480; ++y)
          for (int x = 0; x < d.width && r.x + x < 800; ++x)
            if (px[static_cast<size_t>(y) * d.width + x] != shelldata::kColourKey)
              f->at(r.x + x, r.y + y) = px[static_cast<size_t>(y) * d.width + x];
    }
    if ((image.flags & TMQ_UI_IMAGE_FILL) && (image.fill >> 24) != 0) {
      const uint32_t c = image.fill;
      const uint16_t px = shelldata::rgb565((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
      for (int y = std::max<int>(0, r.y); y < std::min(480, r.y + r.height); ++y)
        for (int x = std::max<int>(0, r.x); x < std::min(800, r.x + r.width); ++x) f->at(x, y) = px;
    }
  }
  // The page opened from its layout, its widgets painted.
  Frame Render(const std::string& name) {
    Frame f;
    static std::string layout;
    layout = name + ".lay";
    TmqPageDescriptor d{};
    d.GetLayoutName = [] { return layout.c_str(); };
    TmqUiHandle page = tmq_ui_OpenPage(ctx_->pageManager, &d);
    EXPECT_NE(page, nullptr) << name;
    if (page == nullptr) return f;
    for (const uipack::Layout& l : package_.layouts)
      if (l.entry == name)
        for (const uipack::Layer& layer : l.layers)
          for (const uipack::Control& c : layer.controls) {
            TmqUiHandle w = tmq_ui_PageOps(page)->FindWidgetByName(page, c.name.c_str());
            if (w == nullptr) continue;
            TmqUiRect r{};
            TmqImageRef image{};
            tmq_ui_Ops(w)->item.GetBounds(w, &r);
            tmq_ui_Ops(w)->GetImageRef(w, &image);
            Paint(&f, image, r);
            if (c.type == 2 || c.type == 3) {
              // A toggle's mark over its face: the clear one at rest.
              auto* toggle = reinterpret_cast<TmqToggleButtonOps*>(w);
              TmqUiRect mark{};
              TmqImageRef clear{};
              toggle->GetCheckRect(w, &mark);
              toggle->images[4].get(w, &clear);
              Paint(&f, clear, mark);
            }
          }
    if (const char* dir = std::getenv("NAVI_FRAME_DIR"))
      plat::save_png_rgb565((std::string(dir) + "/" + name + ".png").c_str(), f.pixels.data(), 800, 480, 1600);
    return f;
  }

  // Whether a control of a layer after the control's own covers its middle.
  bool CoveredByALaterLayer(const std::string& name, const uipack::Control* c) const {
    const int cx = c->bounds[0] + c->bounds[2] / 2, cy = c->bounds[1] + c->bounds[3] / 2;
    for (const uipack::Layout& l : package_.layouts) {
      if (l.entry != name) continue;
      bool after = false;
      for (const uipack::Layer& layer : l.layers) {
        bool own = false;
        for (const uipack::Control& o : layer.controls) {
          if (&o == c) own = true;
          const int16_t* b = o.bounds;
          if (after && cx >= b[0] && cx < b[0] + b[2] && cy >= b[1] && cy < b[1] + b[3]) return true;
        }
        after = after || own;
      }
    }
    return false;
  }

  std::vector<uipack::CaptionEntry> table_;
  uipack::Package package_;
  std::unique_ptr<uint8_t[]> manager_;
};

TEST_F(FacesTest, TheCaptionedPagesShowTheirCaptionsOnTheirButtons) {
  Start();
  // Set NAVI_FRAME_DIR to a folder to look at the frames.
  const uint16_t caption = shelldata::rgb565(0xFFFFFF);
  for (const char* page : {"M", "M0", "S", "S0", "S1", "S3", "R", "R0", "R1", "R3", "M7", "M5", "M2", "R13", "M6", "C2",
                           "M1", "P", "B1"}) {
    Frame f = Render(page);
    for (const uipack::CaptionEntry& e : table_) {
      if (e.layout != page || !e.inLayout || e.layoutText) continue;
      const uipack::Control* c = uipack::FindCaptionedControl(package_, e);
      ASSERT_NE(c, nullptr);
      // The frame paints every layer: a button under a keyboard that opens
      // over it (the district picker's sort key) is covered there.
      if (CoveredByALaterLayer(page, c)) continue;
      // Caption pixels in the button's middle, the face around them.
      int text = 0, face = 0;
      const int x0 = c->bounds[0], y0 = c->bounds[1], w = c->bounds[2], h = c->bounds[3];
      for (int y = y0 + 2; y < y0 + h - 2; ++y)
        for (int x = x0 + 2; x < x0 + w - 2; ++x) (f.at(x, y) == caption ? text : face) += 1;
      // A blank caption is a raised key under the label that shows its value.
      if (e.caption.find_first_not_of(' ') != std::string::npos) {
        EXPECT_GE(text, 15) << page << " " << e.widget << ": no caption";
      }
      EXPECT_GE(face, w * h / 2) << page << " " << e.widget << ": no face";
    }
  }
  // The main menu's eight tiles: each caption is its own, not a copy of another.
  Frame m = Render("M");
  std::set<std::vector<uint16_t>> tiles;
  for (const char* name :
       {"btnThematic", "btnCollect", "btnDataService", "btnSystem", "btn4S", "btn3DShow", "btnHelper", "btnShutDown"}) {
    uipack::CaptionEntry e;
    e.layout = "M";
    e.widget = name;
    const uipack::Control* c = uipack::FindCaptionedControl(package_, e);
    ASSERT_NE(c, nullptr) << name;
    std::vector<uint16_t> tile;
    for (int y = c->bounds[1]; y < c->bounds[1] + c->bounds[3]; ++y)
      for (int x = c->bounds[0]; x < c->bounds[0] + c->bounds[2]; ++x) tile.push_back(m.at(x, y));
    tiles.insert(tile);
  }
  EXPECT_EQ(tiles.size(), 8u);
}

TEST_F(FacesTest, TheMapPagesButtonsTakeTheirCaptionsAsLayoutTexts) {
  // The page build sizes each button's text from its layout text.
  Start();
  static const char* kA1 = "A1.lay";
  TmqPageDescriptor d{};
  d.GetLayoutName = [] { return kA1; };
  TmqUiHandle page = tmq_ui_OpenPage(ctx_->pageManager, &d);
  ASSERT_NE(page, nullptr);
  int captions = 0;
  for (const uipack::CaptionEntry& e : table_) {
    // The scale ruler's distance pictures are pictures of an image, not buttons.
    if (e.layout != "A1" || e.title) continue;
    ASSERT_TRUE(e.layoutText) << e.widget;
    TmqUiHandle w = tmq_ui_PageOps(page)->FindWidgetByName(page, e.widget.c_str());
    ASSERT_NE(w, nullptr) << e.widget;
    ASSERT_NE(tmq_ui_IsTextElement(w), 0) << e.widget;
    const auto* t = static_cast<const TmqTextElement*>(w->instance);
    EXPECT_EQ(t->capacity, shelldata::Utf16(e.caption).size() + 1) << e.widget;
    ASSERT_NE(t->text, nullptr) << e.widget;
    EXPECT_EQ(std::u16string(t->text), shelldata::Utf16(e.caption)) << e.widget;
    ++captions;
  }
  EXPECT_GE(captions, 20);
}

TEST_F(FacesTest, AButtonsPressedAndSelectedFacesAreInTheLibraryAtItsSize) {
  Start();
  std::set<uint32_t> seen;
  for (const uipack::CaptionEntry& e : table_) {
    if (e.layoutText || !seen.insert(e.picture).second) continue;
    const uipack::Control* c = uipack::FindCaptionedControl(package_, e);
    ASSERT_NE(c, nullptr);
    std::vector<uint16_t> normal, look;
    TmqPicDescriptor d{};
    ASSERT_TRUE(Picture(e.picture, &d, &normal)) << e.widget << " " << e.picture;
    EXPECT_EQ(d.width, c->bounds[2]) << e.widget;
    EXPECT_EQ(d.height, c->bounds[3]) << e.widget;
    if (!uipack::HasButtonLooks(c->type) || e.title) continue;
    for (uint32_t k = 1; k <= 3; ++k) {
      ASSERT_TRUE(Picture(e.picture + k, &d, &look)) << e.widget << " " << e.picture + k;
      EXPECT_NE(look, normal) << e.widget << " look " << k;
    }
  }
}

}  // namespace
}  // namespace shelltest
