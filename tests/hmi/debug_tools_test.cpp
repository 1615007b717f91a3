// The debug option table, the screenshot hot spot and the BMP writer.
#include <string>
#include <vector>

#include "hmi/hmi.h"
#include "hmi_fixture.h"

namespace {

using hmitest::HmiTest;

int g_copies = 0;
bool g_copyFails = false;
int CopyPixels(uint8_t* out, int w, int h) {
  ++g_copies;
  if (g_copyFails) return 0;
  for (size_t i = 0; i < static_cast<size_t>(w) * h * 3; ++i) out[i] = static_cast<uint8_t>(i);
  return 1;
}
int g_refreshes = 0;
void Refresh() { ++g_refreshes; }

TEST(DebugOptions, TableTextsAndSelection) {
  TmqDebugOptions t;
  tmq_hmi_FillDebugOptions(&t);
  EXPECT_EQ(t.groupCount, kHmiDebugGroups);
  char16_t text[kHmiDebugTextChars + 1];
  ASSERT_EQ(tmq_hmi_GetDebugOptionText(&t, 3, 1, text), 0);
  EXPECT_EQ(std::u16string(text), u"截图：开启截图功能");
  ASSERT_EQ(tmq_hmi_GetDebugOptionText(&t, 11, 6, text), 0);
  EXPECT_EQ(std::u16string(text), u"减小60KM");
  EXPECT_EQ(t.group[0].option[3].value, 103);
  struct Bad {
    int group, option;
  } bad[] = {{-1, 0}, {12, 0}, {3, 2}, {3, -1}, {11, 7}};
  for (const Bad& b : bad) EXPECT_EQ(tmq_hmi_GetDebugOptionText(&t, b.group, b.option, text), -1) << b.group;

  int32_t index = 0;
  EXPECT_EQ(tmq_hmi_SelectDebugOption(&t, 10, &index), 1);
  EXPECT_EQ(tmq_hmi_SelectDebugOption(&t, 10, &index), 2);
  EXPECT_EQ(tmq_hmi_SelectDebugOption(&t, 10, &index), 0);  // wraps past the last
  index = 3;
  EXPECT_EQ(tmq_hmi_SelectDebugOption(&t, 10, &index), -1);
  EXPECT_EQ(tmq_hmi_SelectDebugOption(&t, 12, &index), -1);
  t.group[0].selected = 3;
  EXPECT_EQ(tmq_hmi_DebugOptionValue(&t, 0), 103);
  t.group[0].selected = 9;  // out of the group
  EXPECT_EQ(tmq_hmi_DebugOptionValue(&t, 0), 0);
}

TEST(DebugScreenshot, BmpHeaderOfAnEightHundredByFourEightyWindow) {
  tmq_hmi_DebugToolServices().copyWindowPixels = CopyPixels;
  g_copyFails = false;
  const std::vector<uint8_t> f = tmq_hmi_BuildScreenshotBmp(800, 480);
  ASSERT_EQ(f.size(), 54u + 800u * 480u * 3u + 2u);
  EXPECT_EQ(rd_u16(f.data() + hmi_bmp::kMagic), 0x4D42);
  EXPECT_EQ(rd_u32(f.data() + hmi_bmp::kFileSize), 1152056u);
  EXPECT_EQ(rd_u32(f.data() + hmi_bmp::kImageSize), 1152002u);
  EXPECT_EQ(rd_i32(f.data() + hmi_bmp::kHeight), -480);
  EXPECT_EQ(rd_u16(f.data() + hmi_bmp::kBits), 24);
  EXPECT_EQ(rd_u32(f.data() + hmi_bmp::kXPerMetre), 2834u);
  EXPECT_EQ(f[hmi_bmp::kHeaderSize + 1], 1);
  EXPECT_EQ(rd_u16(f.data() + f.size() - 2), 0);
  EXPECT_TRUE(tmq_hmi_BuildScreenshotBmp(0, 480).empty());
  EXPECT_TRUE(tmq_hmi_BuildScreenshotBmp(800, -1).empty());
  g_copyFails = true;
  EXPECT_TRUE(tmq_hmi_BuildScreenshotBmp(800, 480).empty());
  tmq_hmi_DebugToolServices() = TmqDebugToolServices{};
}

class DebugHotspot : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    std::snprintf(reinterpret_cast<char*>(config_.data() + hmi_cfg::kDataRoot), 128, "%s", dir_.c_str());
    wr_u16(config_.data() + hmi_cfg::kScreenWidth, 16);
    wr_u16(config_.data() + hmi_cfg::kScreenHeight, 8);
    tmq_hmi_FillDebugOptions(&table_);
    tmq_hmi_DebugToolServices().copyWindowPixels = CopyPixels;
    tmq_hmi_DebugToolServices().refreshPage = Refresh;
    g_copyFails = false;
    g_refreshes = 0;
  }
  void TearDown() override {
    tmq_hmi_DebugToolServices() = TmqDebugToolServices{};
    HmiTest::TearDown();
  }
  TmqDebugOptions table_;
};

TEST_F(DebugHotspot, TouchInsideWritesTheNextScreenshot) {
  struct Case {
    int x, y, selected, consumed;
  } cases[] = {{670, 100, 1, 1}, {720, 150, 1, 1}, {721, 150, 1, 0}, {700, 99, 1, 0}, {700, 120, 0, 0}};
  int expectedShots = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    table_.group[kHmiDebugScreenshot].selected = c.selected;
    EXPECT_EQ(tmq_hmi_DebugHotspotTap(&table_, config_.data(), c.x, c.y), c.consumed);
    expectedShots += c.consumed;
    EXPECT_EQ(table_.screenshotCounter, expectedShots);
  }
  EXPECT_EQ(g_refreshes, 2);
  const std::vector<uint8_t> shot = Read(dir_ + "/1.bmp");
  ASSERT_EQ(shot.size(), 54u + 16u * 8u * 3u + 2u);
  EXPECT_EQ(rd_i32(shot.data() + hmi_bmp::kWidth), 16);
  EXPECT_TRUE(Exists(dir_ + "/0.bmp"));
  EXPECT_FALSE(Exists(dir_ + "/2.bmp"));
}

}  // namespace

namespace {

std::vector<std::u16string> g_texts;
std::vector<std::string> g_draws;
void DrawText(int32_t window, const char16_t* text, const int16_t a[4], uint32_t) {
  g_texts.push_back(text);
  g_draws.push_back("text " + std::to_string(window) + " " + std::to_string(a[0]) + "," + std::to_string(a[1]));
}
void Clip(const int16_t a[4]) { g_draws.push_back("clip " + std::to_string(a[0]) + "," + std::to_string(a[1])); }
void Unclip() { g_draws.push_back("unclip"); }
void Outline(const int16_t p[10], int n, int, uint32_t) {
  g_draws.push_back("outline " + std::to_string(n) + " " + std::to_string(p[8]) + "," + std::to_string(p[9]));
}
void Copy(const int16_t[4]) { g_draws.push_back("copy"); }
void Memory(int32_t* p, int32_t* v) { *p = 51200, *v = 20480; }
void Load(int32_t* c, int32_t* f) { *c = 37, *f = 1; }
int32_t Heap() { return 123456; }
bool g_dragging = false;
int Dragging() { return g_dragging; }

TEST(DebugOverlay, TextsByGroup) {
  TmqDebugToolServices& s = tmq_hmi_DebugToolServices();
  s = TmqDebugToolServices{};
  s.drawText = DrawText;
  s.setClip = Clip;
  s.releaseClip = Unclip;
  s.drawOutline = Outline;
  s.copyToScreen = Copy;
  s.memoryStatus = Memory;
  s.unitLoad = Load;
  s.mapHeapBytes = Heap;
  s.mapDragging = Dragging;
  TmqDebugOptions t;
  tmq_hmi_FillDebugOptions(&t);
  g_texts.clear();
  tmq_hmi_DrawDebugOverlay(&t, nullptr);
  tmq_hmi_DrawMapDataSizeDebug(&t);
  EXPECT_TRUE(g_texts.empty());

  t.group[kHmiDebugMemory].selected = 1;
  t.group[kHmiDebugRedraws].selected = 1;  // counted always, shown when not dragging
  g_dragging = true;
  tmq_hmi_DrawDebugOverlay(&t, nullptr);
  ASSERT_EQ(g_texts.size(), 1u);
  EXPECT_EQ(g_texts[0], u"物理内存=[51200],虚拟内存=[20480],CPU使用率=[37%],GPS每秒刷新次数=[1]");
  g_dragging = false;
  tmq_hmi_DrawDebugOverlay(&t, nullptr);
  ASSERT_EQ(g_texts.size(), 3u);
  EXPECT_EQ(g_texts[2], u"B1 UpdateCounts=[2]");

  g_texts.clear();
  g_draws.clear();
  t.group[kHmiDebugMapData].selected = 1;
  t.group[kHmiDebugScreenshot].selected = 1;
  tmq_hmi_DrawMapDataSizeDebug(&t);
  ASSERT_EQ(g_texts.size(), 1u);
  EXPECT_EQ(g_texts[0], u"Map Data Size = 123456");
  EXPECT_EQ(g_draws, (std::vector<std::string>{"clip 50,160", "text -1023 50,160", "copy", "unclip", "clip 670,100",
                                               "outline 5 670,100", "copy", "unclip"}));
  s = TmqDebugToolServices{};
}

}  // namespace
