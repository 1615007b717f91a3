// The dead-reckoning build's own hooks behind the table: the GPS icons of the
// bottom bar, the hidden keyword code on the keyword page, and the debug report
// drawn into the map frame through the real drawing facade.
#include "plugin/plugin_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/startup/host_app.h"
#include "core/startup/links.h"
#include "hml/picture.h"
#include "loc/engine/loc_state.h"
#include "platform/clock.h"
#include "plugin/dead_reckoning/dr_report.h"
#include "plugin/dead_reckoning/dr_state.h"
#include "plugin/dead_reckoning/ins_frames.h"
#include "plugin/plugin_records.h"
#include "plugin_host.h"
#include "ui/draw/text_draw.h"
#include "ui/draw_fixture.h"
#include "ui/pages/page.h"
#include "util/byte_io.h"

// Init answers 1 on success. Both fixtures below pair it with Uninit in their TearDown.
extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);

using namespace plugintest;

namespace {

using IconsFn = intptr_t (*)(const TmqFn*, intptr_t, void*);
using KeywordFn = intptr_t (*)(void*, void*, intptr_t, intptr_t);
using FrameFn = intptr_t (*)(void*, void*, int32_t, void*, int32_t, int32_t, int32_t);

// ---- the engine's side, as the hooks reach it ----

struct Images {
  uint32_t id;
  std::string name;
  uint32_t picture;
};
std::vector<Images> g_images;
// Goes into service slot 20. The name is copied into a string, so a recorded entry stays readable
// whatever the caller does with its buffer afterwards.
int32_t RecordImages(uint32_t id, const char* name, uint32_t picture) {
  g_images.push_back({id, name, picture});
  return 0;
}

// The value 2 stands for a simulated drive; the icon test uses 0 for every other situation.
int g_naviState = 0;
int NaviState() { return g_naviState; }

// Positioning's last GPS record and its parameter copy.
int16_t g_satellites = 0, g_valid = 0;
plat::SystemTime g_fixTime{};
TmqLocFixDetail g_detail{};
// Fills only the outputs whose pointer is not null and ignores the last three, so a hook may ask
// for the time alone or for the satellites and validity alone.
int RawInput(int16_t* sats, int16_t* valid, plat::SystemTime* time, void*, void*, void*) {
  if (sats) *sats = g_satellites;
  if (valid) *valid = g_valid;
  if (time) *time = g_fixTime;
  return 0;
}
// Writes a whole TmqLocFixDetail, so the caller's buffer must be at least that large.
int CopyParams(void* out) {
  std::memcpy(out, &g_detail, sizeof g_detail);
  return 0;
}

// The page on top: its name and whether it has its map area.
std::string g_topName;
int32_t g_mapArea = 1;
// A name longer than the buffer is cut by snprintf and still ends in a zero.
int32_t TopName(TmqUiHandle, char* buffer, int16_t size) {
  std::snprintf(buffer, static_cast<size_t>(size), "%s", g_topName.c_str());
  return 0;
}
int32_t HasMapArea(TmqUiHandle) { return g_mapArea; }
TmqPageOps g_topPage{};
void* TopPage() { return &g_topPage; }

// The plug-in initialised over a stand-in engine with the tables above.
class PluginHooksTest : public ::testing::Test {
 protected:
  // The globals are shared by all tests of this file, so they are reset first. The tables are
  // filled and registered before Init, so the plug-in finds them from its first look-up.
  void SetUp() override {
    g_images.clear();
    g_naviState = 0;
    g_satellites = 0;
    g_valid = 0;
    g_fixTime = plat::SystemTime{};
    g_detail = TmqLocFixDetail{};
    g_topName = "A1";
    g_mapArea = 1;
    g_topPage.item.GetName = &TopName;
    g_topPage.HasBlankArea = &HasMapArea;
    map_.slot[10] = reinterpret_cast<TmqProc>(&NaviState);
    loc_.slot[9] = reinterpret_cast<TmqProc>(&RawInput);
    loc_.slot[18] = reinterpret_cast<TmqProc>(&CopyParams);
    pm_.op[TMQ_PM_TOP_PAGE] = reinterpret_cast<TmqFn>(&TopPage);
    host_.services()->slot[20] = reinterpret_cast<TmqFn>(&RecordImages);
    host_.setModule(TMQ_ID_MAP, &map_);
    host_.setModule(TMQ_ID_LOC, &loc_);
    host_.setModule(TMQ_ID_PAGE_MANAGER, &pm_);
    // The mark test's edge cases rest on this size: x = 800 and y = 480 are the first positions
    // off the screen.
    wr_u16(host_.config() + plugin_cfg::kScreenWidth, 800);
    wr_u16(host_.config() + plugin_cfg::kScreenHeight, 480);
    ASSERT_EQ(tmq_plugin_Init(host_.context()), 1);
    // These three are reached without naming a host, so frames, a display record or a switch left
    // by an earlier test would otherwise show up in this one.
    tmq_plugin_ResetInsDecoder();
    tmq_plugin_ClearDrDisplay();
    tmq_plugin_SetDrOverlay(0);
  }
  void TearDown() override {
    tmq_plugin_SetDrOverlay(0);
    tmq_plugin_ResetInsDecoder();
    tmq_plugin_Uninit(host_.context());
  }
  // Gives the bare table entry. The caller must cast it to the hook's own signature: IconsFn for
  // 22, FrameFn for 23, KeywordFn for 24.
  TmqFn hook(int n) { return host_.hooks()->hook[n]; }
  // Two sensor frames: dead reckoning is active from the first pushed sample.
  void StartDeadReckoning() {
    // Feeds two well-formed frames whose seconds bytes are 1 and 2. It has to return void, because
    // ASSERT_TRUE leaves the function with a plain return.
    TmqInsSink sink;
    sink.loc = &loc_;
    for (uint8_t second : {1, 2}) {
      uint8_t f[ins_frame::kSize] = {ins_frame::kSync, ins_frame::kSync};
      f[ins_frame::kSeconds + 1] = second;
      // The check byte is the XOR of the bytes from index 2 up to the one before it, leaving out
      // the two sync bytes. The sum builds up in place, which works because the rest of the array
      // starts as zeros.
      for (int i = 2; i < ins_frame::kCheck; ++i) f[ins_frame::kCheck] ^= f[i];
      tmq_plugin_DecodeDrFrame(f, ins_frame::kSize, sink);
    }
    ASSERT_TRUE(tmq_plugin_IsDrActive());
  }
  // Sets only the source of the display record; the other fields are zero.
  void Reckoning(int16_t source) {
    TmqLocFixStatus s{};
    s.source = source;
    tmq_plugin_SetDrDisplay(s);
  }
  // The keyword box's record: typing flag and the typed text.
  void Typed(uint8_t typing, const std::u16string& text) {
    uint8_t* input = host_.inputRecord();
    // Clearing first keeps a longer text of the previous case from showing behind a shorter one.
    std::memset(input, 0, 64);
    input[keyword_input::kTyping] = typing;
    // The length counts the closing zero: six digits copy 7 units, 14 bytes. Without it the hook
    // could not tell a prefix from the full text.
    std::memcpy(input + keyword_input::kText, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  }

  PluginHost host_;
  TmqHcMapApi map_{};
  TmqHcLocApi loc_{};
  TmqPageManagerOps pm_{};
};

}  // namespace

// The cases follow the order of precedence. A simulated drive beats everything; the reckoned icon
// needs both decoded frames and source 2; otherwise the fix icon needs a valid record with at
// least three satellites, so 2 gives no fix and 3 gives one.
TEST_F(PluginHooksTest, GpsIconsFollowTheDriveTheReckoningAndTheFix) {
  namespace gi = gps_icons;
  struct Case {
    const char* label;
    int naviState;
    bool reckoning;  // sensor frames decoded and the display record says 2
    int16_t source;
    int16_t satellites, valid;
    uint32_t button, image;
  } cases[] = {
      {"simulated drive first", 2, true, 2, 8, 1, gi::kSimulatedButton, gi::kSimulatedImage},
      {"sensors only", 0, true, 2, 8, 1, gi::kReckonedButton, gi::kReckonedImage},
      {"sensors with GPS", 0, true, 1, 8, 1, gi::kFixButton, gi::kFixImage},
      {"state 2 without frames", 0, false, 2, 8, 1, gi::kFixButton, gi::kFixImage},
      {"no valid fix", 0, false, 0, 8, 0, gi::kNoFixButton, gi::kNoFixImage},
      {"two satellites", 0, false, 0, 2, 1, gi::kNoFixButton, gi::kNoFixImage},
      {"three satellites", 0, false, 0, 3, 1, gi::kFixButton, gi::kFixImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Dead reckoning would stay active from the case before, and "state 2 without frames" would
    // then wrongly get the reckoned icon.
    tmq_plugin_ResetInsDecoder();
    if (c.reckoning) StartDeadReckoning();
    Reckoning(c.source);
    g_naviState = c.naviState;
    g_satellites = c.satellites;
    g_valid = c.valid;
    // Emptied just before the call, so the two entries expected below come from this call alone.
    g_images.clear();
    // The engine's bottom bar calls the hook with one word (no map table):
    // the map module's own table answers the navigation state.
    EXPECT_EQ(reinterpret_cast<IconsFn>(hook(22))(nullptr, 0, nullptr), 0);
    // An ASSERT, since the lines below index both entries.
    ASSERT_EQ(g_images.size(), 2u);
    EXPECT_EQ(g_images[0].id, gi::kButtonId);
    EXPECT_EQ(g_images[0].name, "btnGpsSignal");
    EXPECT_EQ(g_images[0].picture, c.button);
    EXPECT_EQ(g_images[1].id, gi::kImageId);
    EXPECT_EQ(g_images[1].name, "imgGpsSignal");
    EXPECT_EQ(g_images[1].picture, c.image);
  }
  // A map table handed by the caller is the one asked.
  TmqFn ops[16] = {};
  // The last case left the module table answering 0 with a valid fix of three satellites, which
  // would give the fix icon. The simulated icon can therefore only come from this table's slot 10.
  int (*simulated)() = [] { return 2; };
  ops[10] = reinterpret_cast<TmqFn>(simulated);
  g_images.clear();
  reinterpret_cast<IconsFn>(hook(22))(ops, 0, nullptr);
  ASSERT_EQ(g_images.size(), 2u);
  EXPECT_EQ(g_images[0].picture, gi::kSimulatedButton);
}

// The hook answers 0 when it takes the text as the code and -1 when it leaves it alone. The switch
// carries over from case to case, so their order matters: it goes 0, 1, 0 and then stays 0 through
// the seven refused entries.
TEST_F(PluginHooksTest, TheHiddenCodeOnTheKeywordPageTogglesTheReport) {
  struct Case {
    const char* label;
    const char* page;
    uint8_t typing;
    std::u16string text;
    intptr_t answer;
  } cases[] = {
      {"the code", "S1", 1, u"914702", 0},
      {"the code again", "S1", 1, u"914702", 0},
      {"another page", "S3", 1, u"914702", -1},
      {"not typing", "S1", 0, u"914702", -1},
      {"typing state 2", "S1", 2, u"914702", -1},
      {"a prefix", "S1", 1, u"91470", -1},
      {"one digit more", "S1", 1, u"9147021", -1},
      {"another code", "S1", 1, u"914703", -1},
      {"empty", "S1", 1, u"", -1},
  };
  int16_t expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_topName = c.page;
    Typed(c.typing, c.text);
    EXPECT_EQ(reinterpret_cast<KeywordFn>(hook(24))(nullptr, nullptr, 0, 0), c.answer);
    // Flips only on an accepted entry, so each refused case also proves that the switch was left
    // untouched.
    if (c.answer == 0) expected = expected == 0 ? 1 : 0;
    EXPECT_EQ(tmq_plugin_DrOverlay(), expected);
  }
}

namespace {

// A drawing table that records the report's texts and pictures.
struct Drawn {
  int x, y, window;
  const void* data;
};
std::vector<Drawn> g_pictures;
int g_texts = 0;
// Only counts the calls; the wording of the lines is checked in DrReportLines.
void RecordText(int, const char16_t*, const TmqRect16*, uint32_t, uint32_t, int32_t, uint32_t) { ++g_texts; }
// Keeps the address of the pixels, not a copy, so the test can tell that the picture handed out by
// GetPicture is the one drawn.
int RecordPicture(int32_t x, int32_t y, const void* data, int32_t, int window) {
  g_pictures.push_back({x, y, window, data});
  return 0;
}
// The map view's conversion: a map point to the screen position the test sets.
int16_t g_screenX = 0, g_screenY = 0;
int32_t g_convertedX = 0, g_convertedY = 0;
// Both arguments are addresses passed as integers: two 32-bit map coordinates come in, two 16-bit
// screen coordinates go out. The input is noted so the test can check which point was converted.
int ToScreen(intptr_t point, intptr_t out) {
  g_convertedX = reinterpret_cast<const int32_t*>(point)[0];
  g_convertedY = reinterpret_cast<const int32_t*>(point)[1];
  reinterpret_cast<int16_t*>(out)[0] = g_screenX;
  reinterpret_cast<int16_t*>(out)[1] = g_screenY;
  return 0;
}
TmqFn g_conversions[8] = {};
TmqFn* Conversions() { return g_conversions; }
uint8_t g_markData[4] = {1, 2, 3, 4};
int32_t g_pictureAsked = 0;
// The size of 20 by 10 gives the centring its numbers: half of it is 10 across and 5 down.
int32_t GetPicture(int32_t id, int32_t*, int32_t, TmqPicDescriptor* out) {
  g_pictureAsked = id;
  out->width = 20;
  out->height = 10;
  out->size = sizeof g_markData;
  out->data = g_markData;
  return 0;
}

}  // namespace

TEST_F(PluginHooksTest, TheMarkStandsCentredOnTheReckonedPositionInsideTheScreen) {
  TmqGfxApi gfx{};
  gfx.slot[13] = reinterpret_cast<TmqProc>(&RecordText);
  gfx.slot[20] = reinterpret_cast<TmqProc>(&RecordPicture);
  TmqHostApp app{};
  app.getMapTable2 = &Conversions;
  g_conversions[0] = reinterpret_cast<TmqFn>(&ToScreen);
  TmqPictureApi pictures{};
  pictures.ops.get_picture = &GetPicture;
  host_.setModule(TMQ_ID_GFX, &gfx);
  host_.setModule(TMQ_ID_HOST_APP, &app);
  host_.setModule(TMQ_ID_PICTURE, &pictures);
  // The value 2 means that the map page is up.
  host_.runState()[0] = 2;
  g_detail.fused_x = 410000000;
  g_detail.fused_y = 80000000;
  tmq_plugin_SetDrOverlay(1);
  // A position of 0 already counts as outside on the left and top, as do 800 on the right and 480
  // below. The replay case uses the same point as "inside", so only the input mode can suppress
  // its mark.
  struct Case {
    const char* label;
    uint8_t inputMode;
    int16_t x, y;
    bool drawn;
  } cases[] = {
      {"inside", kGpsInputSerial, 400, 240, true},
      {"left edge", kGpsInputSerial, 0, 240, false},
      {"top edge", kGpsInputSerial, 400, 0, false},
      {"right of the screen", kGpsInputSerial, 800, 240, false},
      {"below the screen", kGpsInputSerial, 400, 480, false},
      {"log replay", kGpsInputReplay, 400, 240, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    host_.setU8(plugin_cfg::kGpsInputMode, c.inputMode);
    g_screenX = c.x;
    g_screenY = c.y;
    g_pictures.clear();
    g_texts = 0;
    // Called directly, not through frame hook 23. The answer and the ten texts are the same in
    // each case, so leaving out the mark must not cost any line.
    EXPECT_EQ(tmq_plugin_DrTextReport(), 1);
    EXPECT_EQ(g_texts, 10);
    ASSERT_EQ(g_pictures.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    EXPECT_EQ(g_convertedX, 410000000);
    EXPECT_EQ(g_convertedY, 80000000);
    EXPECT_EQ(g_pictureAsked, dr_report::kMarkPicture);
    // Centred on the screen point: 400 - 20 / 2 = 390 and 240 - 10 / 2 = 235.
    EXPECT_EQ(g_pictures[0].x, 390);
    EXPECT_EQ(g_pictures[0].y, 235);
    EXPECT_EQ(g_pictures[0].window, dr_report::kScreenWindow);
    EXPECT_EQ(g_pictures[0].data, g_markData);
  }
  // These three tables are locals of the test, while TearDown runs after they are gone; the host
  // must not still point at them when Uninit is called.
  host_.setModule(TMQ_ID_GFX, nullptr);
  host_.setModule(TMQ_ID_HOST_APP, nullptr);
  host_.setModule(TMQ_ID_PICTURE, nullptr);
}

// Needs no plug-in or host, as the lines depend only on the values passed in. Time parts are
// padded to two digits, angles are rounded to one decimal (12.34 to 12.3, 90.06 to 90.1), learned
// values show six decimals, and the frame text passes through unchanged as the tenth line.
TEST(DrReportLines, TheValuesInTheirLines) {
  TmqDrReportValues v;
  v.hour = 9;
  v.minute = 5;
  v.second = 7;
  v.yaw = 12.34;
  v.tilt = -3;
  v.pulses = 456;
  v.pulseLearned = true;
  v.pulseValue = 0.5;
  v.angleLearned = false;
  v.angleValue = 1.25;
  v.reversing = 1;
  v.reckonedAngle = 90.06;
  v.roadAngle = 270;
  std::snprintf(v.frameText, sizeof v.frameText, "FF FF 01");
  const std::vector<std::u16string> lines = tmq_plugin_DrReportLines(v);
  const std::vector<std::u16string> expected = {
      u"时间:  09:05:07",           u"偏航角:12.3", u"倾斜角:-3",   u"车脉冲:456",   u"脉冲学习:可用(0.500000)",
      u"角度学习:不可用(1.250000)", u"倒车标示:1",  u"推算角:90.1", u"道路角:270.0", u"FF FF 01",
  };
  EXPECT_EQ(lines, expected);
  // Swapping both flags shows that each one drives the word in its own line while the number
  // stays.
  v.pulseLearned = false;
  v.angleLearned = true;
  const std::vector<std::u16string> flipped = tmq_plugin_DrReportLines(v);
  EXPECT_EQ(flipped[4], u"脉冲学习:不可用(0.500000)");
  EXPECT_EQ(flipped[5], u"角度学习:可用(1.250000)");
}

// ---- the report in the map frame ----

// The drawing facade over a real renderer with an 800 x 480 screen window.
class DrReportFrame : public uitest::DrawFixture {
 protected:
  static constexpr int kScreenW = 800, kScreenH = 480;
  void SetUp() override {
    // Must come first: core_ and renderer_, used below, belong to the base fixture.
    DrawFixture::SetUp();
    UseRendererText();
    screen_ = MakeWindow(2, kScreenW, kScreenH);
    renderer_->mainWindow = screen_;
    // The rectangle's right and bottom edges are inclusive, hence 799 and 479.
    core_->screenRect = TmqRect16{0, 0, kScreenW - 1, kScreenH - 1};
    core_->clipRect = core_->screenRect;
    g_detail = TmqLocFixDetail{};
    g_fixTime = plat::SystemTime{};
    g_fixTime.hour = 12;
    g_fixTime.minute = 34;
    g_fixTime.second = 56;
    g_topName = "A1";
    g_mapArea = 1;
    g_topPage.item.GetName = &TopName;
    g_topPage.HasBlankArea = &HasMapArea;
    loc_.slot[9] = reinterpret_cast<TmqProc>(&RawInput);
    loc_.slot[18] = reinterpret_cast<TmqProc>(&CopyParams);
    pm_.op[TMQ_PM_TOP_PAGE] = reinterpret_cast<TmqFn>(&TopPage);
    host_.setModule(TMQ_ID_LOC, &loc_);
    host_.setModule(TMQ_ID_PAGE_MANAGER, &pm_);
    host_.setModule(TMQ_ID_GFX, &core_->gfxApi);
    // Log replay: no mark at the reckoned position.
    host_.setU8(plugin_cfg::kGpsInputMode, kGpsInputReplay);
    ASSERT_EQ(tmq_plugin_Init(host_.context()), 1);
    host_.runState()[0] = 2;  // the map page is up
    tmq_plugin_SetDrOverlay(1);
  }
  // The plug-in is shut down before the base fixture, because the host's drawing table is part of
  // core_.
  void TearDown() override {
    tmq_plugin_SetDrOverlay(0);
    tmq_plugin_Uninit(host_.context());
    DrawFixture::TearDown();
  }
  intptr_t DrawFrame() {
    return reinterpret_cast<FrameFn>(host_.hooks()->hook[23])(nullptr, nullptr, 0, nullptr, 0, 0, 0);
  }
  // Drawn pixels of the screen inside (or, with outside, outside) the rectangle.
  int DrawnIn(int left, int top, int right, int bottom, bool outside = false) {
    int n = 0;
    for (int y = 0; y < kScreenH; ++y)
      for (int x = 0; x < kScreenW; ++x) {
        // All four edges count as inside. A pixel is then counted when in differs from outside:
        // with outside false those within the rectangle, with true those beyond it.
        const bool in = x >= left && x <= right && y >= top && y <= bottom;
        if (in != outside && Drawn(screen_, x, y)) ++n;
      }
    return n;
  }

  int screen_ = 0;
  PluginHost host_;
  TmqHcLocApi loc_{};
  TmqPageManagerOps pm_{};
};

TEST_F(DrReportFrame, TheReportLinesStandInTheirBoxOnTheScreen) {
  namespace rp = dr_report;
  EXPECT_EQ(DrawFrame(), -1) << "the engine goes on with its own frame step";
  // Ten lines, each in its own band of 30 pixels from the top of the box.
  for (int i = 0; i < 10; ++i) {
    const int top = rp::kTop + i * rp::kLineStep, bottom = rp::kBottom + i * rp::kLineStep;
    if (i == 9) {
      EXPECT_EQ(DrawnIn(rp::kLeft, top, rp::kRight, bottom), 0) << "no sensor frame yet: an empty line";
      continue;
    }
    EXPECT_GT(DrawnIn(rp::kLeft, top, rp::kRight, bottom), 0) << "line " << i;
    // Left-aligned in the box: the line starts at its left edge.
    const int middle = (top + bottom) / 2;
    // The search starts at column 0, not at the box, so a line that began too far left would fail
    // as well.
    EXPECT_EQ(DrawnColumns(screen_, middle, 0, kScreenW - 1).first, rp::kLeft) << "line " << i;
  }
  // The rectangle spans all ten bands, from the top of the first to the bottom of the tenth, nine
  // steps further down.
  EXPECT_EQ(DrawnIn(rp::kLeft, rp::kTop, rp::kRight, rp::kBottom + 9 * rp::kLineStep, true), 0)
      << "nothing outside the report's box";

  // The first line is the time line of the last GPS record, drawn as the text
  // operation draws it.
  const int expected = MakeWindow(2, kScreenW, kScreenH);
  const TmqRect16 area{rp::kLeft, rp::kTop, rp::kRight, rp::kBottom};
  tmq_ui_DrawTextWide(expected, u"时间:  12:34:56", &area, rp::kColour, rp::kBackground, rp::kTextSize, rp::kTextFlags);
  for (int y = rp::kTop; y <= rp::kBottom; ++y)
    for (int x = rp::kLeft; x <= rp::kRight; ++x)
      ASSERT_EQ(Get16(screen_, x, y), Get16(expected, x, y)) << x << "," << y;
}

// Each case takes away one of the three conditions and keeps the other two, which shows that each
// is needed by itself.
TEST_F(DrReportFrame, NothingIsDrawnWithoutTheSwitchTheMapPageOrItsMapArea) {
  struct Case {
    const char* label;
    int16_t overlay;
    uint8_t runState;
    int32_t mapArea;
  } cases[] = {
      {"switch off", 0, 2, 1},
      {"map page not up", 1, 0, 1},
      {"top page without its map area", 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ClearWindow(screen_);
    tmq_plugin_SetDrOverlay(c.overlay);
    host_.runState()[0] = c.runState;
    g_mapArea = c.mapArea;
    // The answer is -1 for a drawn frame too, so only the pixel count tells whether the report was
    // left out.
    EXPECT_EQ(DrawFrame(), -1);
    EXPECT_EQ(DrawnIn(0, 0, kScreenW - 1, kScreenH - 1), 0);
  }
}
