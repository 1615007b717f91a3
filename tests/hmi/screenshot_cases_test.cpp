// The 3-D screenshot run over the case list of the storage card.
#include <string>
#include <vector>

#include "hmi/hmi.h"
#include "hmi_fixture.h"
#include "util/textconv.h"

namespace {

using hmitest::HmiTest;

// Checks the parser for tab-separated case lines, then a whole run from the case file to the
// bitmaps. The map services are replaced by functions that append a line of text to g_calls, so
// one list shows both the values and their order. The fixture puts the output folder and a tiny
// screen size into the configuration before the run, and a constant fill stands in for the
// window's pixels.
std::string Gbk(const char16_t* text) {
  char out[256] = {};
  tmq_port_WcsToGbk(text, out, static_cast<int32_t>(sizeof out));
  return out;
}

TEST(ScreenshotCases, LinesAndFields) {
  EXPECT_TRUE(tmq_hmi_IsCaseHeader(Gbk(u"案例编号\t比例尺\t白天黑夜\tZ码")));
  EXPECT_FALSE(tmq_hmi_IsCaseHeader("case\tscale"));
  // Scales 1:25 to 1:200 become levels 0 to 3; the day column gives 1, 2, or 0 for empty or
  // unknown text. A fifth field is ignored, but fewer than four, or a number that is empty or
  // could act as a path, rejects the line.
  struct Case {
    std::string line;
    bool ok;
    std::string number;
    int scale, dayNight;
    std::string location;
  } cases[] = {
      {"7\t1:25\t" + Gbk(u"白天") + "\tABC123456", true, "7", 0, 1, "ABC123456"},
      {"8\t1:50\t" + Gbk(u"黑夜") + "\tX", true, "8", 1, 2, "X"},
      {"9\t1:100\t?\tX\textra", true, "9", 2, 0, "X"},
      {"10\t1:200\t\t", true, "10", 3, 0, ""},
      {"11\t1:25\t" + Gbk(u"白天"), false, "", 0, 0, ""},  // three fields
      {"..\\..\\boot\t1:25\t\tX", false, "", 0, 0, ""},    // leaves the output folder
      {"a/b\t1:25\t\tX", false, "", 0, 0, ""},
      {"..\t1:25\t\tX", false, "", 0, 0, ""},
      {"\t1:25\t\tX", false, "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TmqScreenshotCase out{};
    ASSERT_EQ(tmq_hmi_ParseScreenshotCase(c.line, &out), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(out.number, c.number);
    EXPECT_EQ(out.scaleLevel, c.scale);
    EXPECT_EQ(out.dayNight, c.dayNight);
    EXPECT_EQ(out.location, c.location);
  }
}

std::vector<std::string> g_calls;
// The comma expression records the call and then yields 1 as the service's result.
int Centre(const char* code) { return g_calls.push_back(std::string("centre ") + code), 1; }
int Scale(int level) { return g_calls.push_back("scale " + std::to_string(level)), 1; }
int DayNight(int mode) { return g_calls.push_back("daynight " + std::to_string(mode)), 1; }
int Heading(int degrees) { return g_calls.push_back("heading " + std::to_string(degrees)), 1; }
int Pixels(uint8_t* out, int w, int h) {
  // Three bytes per pixel without row padding: 4 by 2 pixels fill 24 bytes.
  std::memset(out, 0x22, static_cast<size_t>(w) * h * 3);
  return 1;
}

class ScreenshotRun : public HmiTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the lines below write into its config_ and dir_.
    HmiTest::SetUp();
    std::snprintf(reinterpret_cast<char*>(config_.data() + hmi_cfg::kDataRoot), 128, "%s", dir_.c_str());
    wr_u16(config_.data() + hmi_cfg::kScreenWidth, 4);
    wr_u16(config_.data() + hmi_cfg::kScreenHeight, 2);
    g_calls.clear();
    TmqScreenshotCaseServices& s = tmq_hmi_ScreenshotCaseServices();
    s = TmqScreenshotCaseServices{};
    s.centreOn = Centre;
    s.setScaleLevel = Scale;
    s.setDayNight = DayNight;
    s.setHeading = Heading;
    tmq_hmi_DebugToolServices().copyWindowPixels = Pixels;
  }
  void TearDown() override {
    // Both tables are global, so they are emptied here or the next test would still call these
    // recorders.
    tmq_hmi_ScreenshotCaseServices() = TmqScreenshotCaseServices{};
    tmq_hmi_DebugToolServices() = TmqDebugToolServices{};
    HmiTest::TearDown();
  }
  void WriteCases(const std::string& text) {
    Write(dir_ + "/3DCopyScreenCase/3DCopyScreen.xls", std::vector<uint8_t>(text.begin(), text.end()));
  }
};

TEST_F(ScreenshotRun, EachCaseIsShotFromSixHeadings) {
  EXPECT_EQ(tmq_hmi_Run3DScreenshotCases(config_.data()), 0);  // no case file
  WriteCases("no header\r\n7\t1:25\t\tX\r\n");
  // A file whose first line is not the header gives -1, even though its second line is a valid
  // case.
  EXPECT_EQ(tmq_hmi_Run3DScreenshotCases(config_.data()), -1);
  // Of the four lines below the header, the one with two fields and the one numbered "..\x" are
  // skipped. The last counts although it has no line end, which makes 2.
  WriteCases(Gbk(u"案例编号\t比例尺\t白天黑夜\tZ码") + "\r\n7\t1:50\t" + Gbk(u"黑夜") +
             "\tABC\r\nshort\tline\r\n..\\x\t1:25\t\tX\r\n8\t1:25\t\tDEF");
  g_calls.clear();
  EXPECT_EQ(tmq_hmi_Run3DScreenshotCases(config_.data()), 2);
  // Three calls set up the case and six turn the view, so entries 0 to 8 belong to the first case
  // and entry 9 opens the second.
  const std::vector<std::string> first(g_calls.begin(), g_calls.begin() + 9);
  EXPECT_EQ(first, (std::vector<std::string>{"centre ABC", "scale 1", "daynight 2", "heading 0", "heading 60",
                                             "heading 120", "heading 180", "heading 240", "heading 300"}));
  EXPECT_EQ(g_calls[9], "centre DEF");
  for (int h = 1; h <= 6; ++h) {
    EXPECT_TRUE(Exists(dir_ + "/3DCopyScreenCase/OutPut/7_" + std::to_string(h) + ".bmp")) << h;
    EXPECT_TRUE(Exists(dir_ + "/3DCopyScreenCase/OutPut/8_" + std::to_string(h) + ".bmp")) << h;
  }
  // The refused number "..\x" would have named a file one folder above OutPut.
  EXPECT_FALSE(Exists(dir_ + "/3DCopyScreenCase/x_1.bmp"));
  // 54 header bytes, 24 pixel bytes and 2 trailing bytes make 80. Rows of 12 bytes are already
  // multiples of four and need no padding.
  EXPECT_EQ(Read(dir_ + "/3DCopyScreenCase/OutPut/8_6.bmp").size(), 54u + 4u * 2u * 3u + 2u);
}

}  // namespace
