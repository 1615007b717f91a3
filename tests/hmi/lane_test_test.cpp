// The lane screenshot run's prompt collector, picture names and log.
#include <string>
#include <vector>

#include "hmi/hmi.h"
#include "hmi/services/lane_test_services.h"
#include "hmi_fixture.h"
#include "util/textconv.h"
#include "voice/voice.h"

namespace {

using hmitest::HmiTest;

std::string Gbk(const char16_t* text) {
  char out[256] = {};
  tmq_port_WcsToGbk(text, out, static_cast<int32_t>(sizeof out));
  return out;
}
// Id 5 is the one phrase known here; any other id gives null, which lets a test cover a missing
// phrase.
const char16_t* Phrase(int32_t id) { return id == 5 ? u"右转" : nullptr; }

class LaneTest : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    // The path is cut at 127 characters plus the terminator, so a longer temporary folder would
    // not match dir_.
    std::snprintf(reinterpret_cast<char*>(config_.data() + hmi_cfg::kDataRoot), 128, "%s", dir_.c_str());
    std::filesystem::create_directories(dir_ + "/LaneCopyScreen");
    tmq_hmi_ResetLaneTest();
    tmq_hmi_LaneTestServices().phraseText = Phrase;
  }
  void TearDown() override {
    tmq_hmi_ResetLaneTest();
    tmq_hmi_LaneTestServices() = TmqLaneTestServices{};
    HmiTest::TearDown();
  }
};

TEST_F(LaneTest, PromptPiecesAreCollectedNotSpoken) {
  // The kind 2 piece yields 叮, the second its own text, and id 5 goes through Phrase to 右转. Id 9
  // has no phrase and adds nothing, without failing the call.
  const TmqPromptPiece pieces[] = {{2, nullptr, -1}, {0, u"前方", -1}, {0, nullptr, 5}, {0, nullptr, 9}};
  EXPECT_EQ(tmq_hmi_CollectPromptText(pieces, 4), 0);
  EXPECT_EQ(tmq_hmi_LaneTestState().prompt, u"叮前方右转");
  EXPECT_EQ(tmq_hmi_CollectPromptText(nullptr, 3), 0);
}

TEST_F(LaneTest, PictureNameStaysInTheOutputFolder) {
  // A copy, so the route names tried below never reach the shared state.
  TmqLaneTestState s = tmq_hmi_LaneTestState();
  struct Case {
    std::string route;
    std::string picture;
  } cases[] = {{"12", "RPParams.qvd-12.bmp"}, {"..", ""}, {"a\\..\\..\\b", ""}, {"", ""}, {"x/y", ""}};
  for (const Case& c : cases) {
    s.routeName = c.route;
    EXPECT_EQ(tmq_hmi_LanePictureName(s), c.picture) << c.route;
  }
}

TEST_F(LaneTest, LogHasItsHeaderOncePerRun) {
  TmqLaneTestState& s = tmq_hmi_LaneTestState();
  s.routeName = "1";
  s.startCode = "ABC";
  s.endCode = "DEF";
  s.prompt = std::u16string(u"叮");
  ASSERT_EQ(tmq_hmi_AppendLaneTestLog(config_.data(), "RPParams.qvd-1.bmp"), 0);
  s.routeName = "2";
  // An empty prompt still keeps its column: the second row has two tabs in a row after DEF.
  s.prompt.clear();
  ASSERT_EQ(tmq_hmi_AppendLaneTestLog(config_.data(), "RPParams.qvd-2.bmp"), 0);
  const std::vector<uint8_t> bytes = Read(dir_ + "/LaneCopyScreen/LaneTestLog.xls");
  const std::string expected = Gbk(u"文件名\t路径编号\t起点Z码\t终点Z码\t语音字符串\t截图名称") + "\r\n" +
                               "RPParams.qvd\t1\tABC\tDEF\t" + Gbk(u"叮") + "\tRPParams.qvd-1.bmp\r\n" +
                               "RPParams.qvd\t2\tABC\tDEF\t\tRPParams.qvd-2.bmp\r\n";
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  // A new run starts the log afresh.
  tmq_hmi_ResetLaneTest();
  ASSERT_EQ(tmq_hmi_AppendLaneTestLog(config_.data(), "x.bmp"), 0);
  const std::vector<uint8_t> again = Read(dir_ + "/LaneCopyScreen/LaneTestLog.xls");
  // Three characters of two bytes each in GBK make the six bytes compared.
  EXPECT_EQ(std::string(again.begin(), again.begin() + 6), Gbk(u"文件名"));
  // The header check alone would also pass on a file that had been appended to; the smaller size
  // shows the earlier rows are gone.
  EXPECT_LT(again.size(), bytes.size());
}

}  // namespace

namespace {

std::vector<std::string> g_steps;
int32_t Routes() { return 3; }
int Plan(int32_t index, TmqLaneTestState* s) {
  g_steps.push_back("plan " + std::to_string(index));
  s->routeName = std::to_string(index);
  s->startCode = "S";
  s->endCode = "E";
  return index == 1 ? 5 : 0;  // the second route does not plan
}
void OpenDrive() { g_steps.push_back("A5"); }
void Stop() { g_steps.push_back("stop"); }
int Junction() { return 1; }
std::vector<int16_t> g_area;
// Copies the four values so they can be checked after the call has returned.
void DrawPrompt(const char16_t*, const int16_t a[4]) { g_area.assign(a, a + 4); }
int LanePixels(uint8_t* out, int w, int h) {
  std::memset(out, 0, static_cast<size_t>(w) * h * 3);
  return 1;
}

TEST_F(LaneTest, RunDrivesRouteByRouteUntilTheFileEnds) {
  TmqLaneTestServices& s = tmq_hmi_LaneTestServices();
  s.routeCount = Routes;
  s.planTestRoute = Plan;
  s.openSimulatedDrive = OpenDrive;
  s.pressStop = Stop;
  s.junctionViewShown = Junction;
  s.drawPrompt = DrawPrompt;
  tmq_hmi_DebugToolServices().copyWindowPixels = LanePixels;
  wr_u16(config_.data() + hmi_cfg::kScreenWidth, 8);
  wr_u16(config_.data() + hmi_cfg::kScreenHeight, 9);
  config_[kHmiScreenshotTests] = 2;
  g_steps.clear();
  tmq_hmi_RunScreenshotTests(config_.data());
  // Starting the run plans one route and opens its drive, then waits for that drive to end.
  EXPECT_EQ(g_steps, (std::vector<std::string>{"plan 0", "A5"}));
  tmq_hmi_LaneScreenshotTest(config_.data());
  EXPECT_EQ(g_area, (std::vector<int16_t>{0, 6, 8, 36}));
  EXPECT_TRUE(Exists(dir_ + "/LaneCopyScreen/OutPut/RPParams.qvd-0.bmp"));
  // Ending drive 0 presses stop and plans route 1, which returns 5 and is passed over without a
  // drive; route 2 plans, so A5 opens again.
  tmq_hmi_OpenSimulatedDrive(config_.data());  // the drive stopped
  EXPECT_EQ(g_steps, (std::vector<std::string>{"plan 0", "A5", "stop", "plan 1", "plan 2", "A5"}));
  EXPECT_TRUE(tmq_hmi_LaneTestState().running);
  tmq_hmi_OpenSimulatedDrive(config_.data());
  EXPECT_FALSE(tmq_hmi_LaneTestState().running);
  tmq_hmi_OpenSimulatedDrive(config_.data());  // nothing without a run
  // Six steps were already recorded above, so neither finishing the run nor the extra call
  // stopped, planned or opened anything.
  EXPECT_EQ(g_steps.size(), 6u);
  // The fixture's own TearDown resets the lane table but not this one, so the pixel stub is
  // removed here.
  tmq_hmi_DebugToolServices() = TmqDebugToolServices{};
}

}  // namespace

namespace {

int g_hostPrompts = 0;
int HostTakesPrompt(TmqPhraseItem*, int32_t, int32_t, uint8_t**, uint8_t*, uint8_t*, int32_t) {
  ++g_hostPrompts;
  return 0;
}

}  // namespace

// The run's collector takes the voice module's prompts only while the run is
// on; before and after it the take-prompt callback it replaced (the head
// unit's) hears every prompt, and installing it twice keeps that chain.
TEST_F(LaneTest, CollectorTakesPromptsOnlyWhileTheRunIsOn) {
  g_hostPrompts = 0;
  TmqVoiceHostCallbacks host{};
  host.takePrompt = &HostTakesPrompt;
  ASSERT_EQ(tmq_hc_voice_SetHostCallbacks(&host), 0);
  tmq_hmi_JoinLaneTestServices();
  TmqLaneTestServices& s = tmq_hmi_LaneTestServices();
  ASSERT_NE(s.installPromptCollector, nullptr);
  s.installPromptCollector();
  // If the second call took the collector itself for the callback it replaced, the host would no
  // longer be reached.
  s.installPromptCollector();
  // This overwrites host with the installed table, so host.takePrompt below is the collector, not
  // the counter.
  ASSERT_EQ(tmq_hc_voice_GetHostCallbacks(&host), 0);
  ASSERT_NE(host.takePrompt, &HostTakesPrompt);

  // The first item carries a text pointer as an integer, the second the phrase id 5.
  TmqPhraseItem items[] = {{1, reinterpret_cast<intptr_t>(u"前方")}, {0, 5}};
  EXPECT_EQ(host.takePrompt(items, 2, 0, nullptr, nullptr, nullptr, 0), 0) << "outside a run: the host's answer";
  EXPECT_EQ(g_hostPrompts, 1);
  EXPECT_EQ(tmq_hmi_LaneTestState().prompt, u"");

  tmq_hmi_LaneTestState().running = true;
  EXPECT_EQ(host.takePrompt(items, 2, 0, nullptr, nullptr, nullptr, 0), 1) << "collected, not spoken";
  EXPECT_EQ(tmq_hmi_LaneTestState().prompt, u"前方右转");
  // A negative count during a run is still answered with 1 and does not fall through to the host.
  EXPECT_EQ(host.takePrompt(items, -3, 0, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(g_hostPrompts, 1);

  tmq_hmi_LaneTestState().running = false;
  host.takePrompt(items, 1, 0, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(g_hostPrompts, 2);
  const TmqVoiceHostCallbacks none{};
  tmq_hc_voice_SetHostCallbacks(&none);
}
