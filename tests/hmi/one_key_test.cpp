// One-key service: what a request of each kind changes, the via and avoid
// lists the plug-in wrote, the progress page and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hmi/hmi.h"
#include "util/byte_io.h"

namespace {

// Drives the service by handing messages to tmq_hmi_OnOneKeyMessage while its service slots hold
// lambdas that record what they are asked to do. The lambdas capture nothing, so both the answers
// they give and the records they keep live in these variables. SetUp puts the variables back
// before a test, which then edits g_request or an answer, sends the message and compares the
// records. The order of g_calls matters, because several tests check entries by index.
std::vector<std::string> g_calls;
std::vector<int> g_progress;
std::vector<std::string> g_vias, g_avoids;
TmqHmiOneKeyRequest g_request;
int g_enabled = 1;
int g_planResult = 0;
int g_playing = 0;
int g_planMode = 0;
int g_storedPreference = 0;
std::string g_page = "A1";
std::vector<std::vector<int>> g_boxes;

// Entry n gets x 1000 + n and y 2000 + n, so entry 2 holds 1002 and 2002. The name is copied
// without its terminator and without a length check: it must be shorter than kNameSize, and the
// list must have been zeroed, as SetUp does.
void PutEntry(uint8_t* list, int n, int32_t type, const std::string& name) {
  uint8_t* e = list + n * hmi_one_key_entry::kSize;
  wr_i32(e + hmi_one_key_entry::kX, 1000 + n);
  wr_i32(e + hmi_one_key_entry::kY, 2000 + n);
  wr_i32(e + hmi_one_key_entry::kType, type);
  std::memcpy(e + hmi_one_key_entry::kName, name.data(), name.size());
}

class OneKey : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the slots are filled, because the reset also puts the service's own
    // functions back in them.
    tmq_hmi_ResetOneKey();
    g_calls.clear();
    g_progress.clear();
    g_vias.clear();
    g_avoids.clear();
    g_boxes.clear();
    // Zeroes both lists, so entries that a test does not write have type 0 and are passed over.
    g_request = TmqHmiOneKeyRequest{};
    g_request.x = 500;
    g_request.y = 600;
    std::strcpy(g_request.name, "沙田站");
    g_enabled = 1;
    g_planResult = 0;
    g_playing = 0;
    g_planMode = 0;
    g_storedPreference = 0;
    g_page = "A1";
    TmqHmiOneKeyServices& s = tmq_hmi_OneKeyServices();
    s.enabled = [] { return g_enabled; };
    s.request = []() -> const TmqHmiOneKeyRequest* { return &g_request; };
    s.currentPageName = [](char* b, int n) {
      std::snprintf(b, static_cast<size_t>(n), "%s", g_page.c_str());
      return static_cast<int>(g_page.size());
    };
    s.clearPlanParts = [](int mask) { g_calls.push_back("clear " + std::to_string(mask)); };
    s.restoreRoute = [] { g_calls.push_back("restore"); };
    s.setDestination = [](int32_t, int32_t, const char* name) { g_calls.push_back(std::string("dest ") + name); };
    s.addAvoidPoint = [](const TmqHmiOneKeyPoint& p) { g_avoids.push_back(p.name); };
    s.appendViaPoint = [](const TmqHmiOneKeyPoint& p) { g_vias.push_back(p.name); };
    // The mode is noted before the result is returned, so g_planMode is also set when planning
    // fails.
    s.planRoute = [](int, int, int mode) {
      g_planMode = mode;
      return g_planResult;
    };
    s.setRoutePreference = [](int p) { g_storedPreference = p; };
    // openPage and home write the name that currentPageName reads, so the service sees its own
    // page changes.
    s.openPage = [](const char* name) { g_page = name; };
    s.home = [] { g_page = "A1"; };
    // Progress counts only while D7 is on top, so a recorded value also proves that the progress
    // page was open.
    s.redraw = [](int) {
      if (g_page == "D7") g_progress.push_back(tmq_hmi_OneKeyState().progress);
    };
    s.messageBox = [](int kind, int text, int timeout) { g_boxes.push_back({kind, text, timeout}); };
    // Counts down per call: from 2 it answers 2, 1 and then 0, which lets a waiting loop end.
    s.voicePlaying = [] { return g_playing > 0 ? g_playing-- : 0; };
    s.wait = [](int ms) { g_calls.push_back("wait " + std::to_string(ms)); };
    s.openBrowse = [] { g_calls.push_back("B1"); };
  }
  void TearDown() override { tmq_hmi_ResetOneKey(); }
};

TEST_F(OneKey, PositionOnlyLeavesTheRouteAndShowsB1) {
  g_request.kind = kHmiOneKeyShowPosition;
  g_playing = 2;
  ASSERT_EQ(tmq_hmi_OnOneKeyMessage(kHmiOneKeyServiceMessage), 1);
  // One wait of 100 for each non-zero answer of voicePlaying, here two, and the browse page only
  // after them. No clear and no dest entry: the route is left alone.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"wait 250", "wait 100", "wait 100", "B1"}));
  EXPECT_EQ(g_planMode, 0) << "no planning";
  EXPECT_EQ(tmq_hmi_OneKeyState().showPosition, 1);
  EXPECT_EQ(tmq_hmi_OneKeyState().busy, 0);
  int32_t x = 0, y = 0;
  ASSERT_EQ(tmq_hmi_GetPluginPosition(&x, &y), 1);
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 600);
}

TEST_F(OneKey, ViaAndAvoidListsByType) {
  PutEntry(g_request.via, 0, 2, "V0");
  PutEntry(g_request.via, 1, 0, "skip");
  PutEntry(g_request.via, 2, 2, "V2");
  PutEntry(g_request.via, 3, 2, "V3");
  PutEntry(g_request.via, 4, 0, "skip");
  // Entry 0 of the avoid list stays empty, so finding A1 shows that the scan goes on past an entry
  // of another type.
  PutEntry(g_request.avoid, 1, 1, "A1");
  PutEntry(g_request.avoid, 2, 2, "not an avoid point");
  tmq_hmi_OnOneKeyMessage(kHmiOneKeyServiceMessage);
  EXPECT_EQ(g_vias, (std::vector<std::string>{"V0", "V2", "V3"}));
  EXPECT_EQ(g_avoids, (std::vector<std::string>{"A1"}));
  // Both clears must precede the destination.
  EXPECT_EQ(g_calls[0], "clear 255");
  EXPECT_EQ(g_calls[1], "clear 12");
  EXPECT_EQ(g_calls[2], "dest 沙田站");
}

TEST_F(OneKey, PreferenceCodes) {
  struct {
    int32_t code;
    int want;
  } cases[] = {{2, 2}, {3, 8}, {4, 16}, {0, 1}, {1, 1}, {5, 1}, {-7, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(tmq_hmi_OneKeyPreference(c.code), c.want) << c.code;
    g_request.preferenceCode = c.code;
    tmq_hmi_OnOneKeyMessage(kHmiOneKeyServiceMessage);
    EXPECT_EQ(g_planMode, c.want);
    EXPECT_EQ(g_storedPreference, c.want) << "stored after success";
  }
}

TEST_F(OneKey, ProgressPageRunsToTheEnd) {
  tmq_hmi_OnOneKeyMessage(kHmiOneKeyServiceMessage);
  EXPECT_EQ(g_progress, (std::vector<int>{10, 20, 30, 70, 100}));
  EXPECT_EQ(g_page, "A1") << "the progress page closed";
}

TEST_F(OneKey, PlanningResults) {
  struct {
    // 126 gets a box of kind 32 that closes after 10000; other non-zero results, negative ones
    // too, get kind 16 with the result as the text number: 55 gives {16, 55, 0}.
    int result;
    std::vector<std::vector<int>> boxes;
  } cases[] = {{0, {}}, {126, {{32, 126, 10000}}}, {55, {{16, 55, 0}}}, {-1, {{16, -1, 0}}}};
  for (const auto& c : cases) {
    g_boxes.clear();
    g_storedPreference = 0;
    g_planResult = c.result;
    g_request.preferenceCode = 4;
    tmq_hmi_OnOneKeyMessage(kHmiOneKeyServiceMessage);
    EXPECT_EQ(g_boxes, c.boxes) << c.result;
    // Cleared before each case, so 0 here means that a failed plan did not store the preference.
    EXPECT_EQ(g_storedPreference, c.result == 0 ? 16 : 0);
    EXPECT_EQ(tmq_hmi_OneKeyState().busy, 0);
  }
}

TEST_F(OneKey, FailedRequestAndDisabledService) {
  ASSERT_EQ(tmq_hmi_OnOneKeyMessage(kHmiOneKeyFailedMessage), 1);
  EXPECT_EQ(g_boxes, (std::vector<std::vector<int>>{{16, 93, 0}}));
  g_boxes.clear();
  g_calls.clear();
  g_enabled = 0;
  // A return of 0 leaves the message untaken, and no recording service may have been called.
  EXPECT_EQ(tmq_hmi_OnOneKeyMessage(kHmiOneKeyServiceMessage), 0);
  EXPECT_EQ(tmq_hmi_OnOneKeyMessage(kHmiOneKeyFailedMessage), 0);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(tmq_hmi_OnOneKeyMessage(0x0400 + 236), 0);
}

// With B02 on top the route is restored before anything else that is recorded.
TEST_F(OneKey, AvoidRestoreOnB02) {
  g_page = "B02";
  tmq_hmi_PrepareOneKey();
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls[0], "restore");
}

TEST_F(OneKey, EntriesAreReadWithinTheirBytes) {
  uint8_t list[hmi_one_key_entry::kListSize];
  std::memset(list, 'x', sizeof list);  // names without a terminator
  // The fill would otherwise leave the type as four 'x' bytes.
  wr_i32(list + hmi_one_key_entry::kType, 2);
  TmqHmiOneKeyPoint p;
  ASSERT_TRUE(tmq_hmi_ReadOneKeyEntry(list, sizeof list, 0, &p));
  EXPECT_EQ(std::strlen(p.name), hmi_one_key_entry::kNameSize - 1);
  EXPECT_EQ(p.type, 2);
  EXPECT_FALSE(tmq_hmi_ReadOneKeyEntry(list, sizeof list, 5, &p));
  EXPECT_FALSE(tmq_hmi_ReadOneKeyEntry(list, sizeof list, -1, &p));
  // Entries 0 and 1 fit, but only 10 bytes of entry 2 do, so it is refused rather than read in
  // part.
  EXPECT_FALSE(tmq_hmi_ReadOneKeyEntry(list, hmi_one_key_entry::kSize * 2 + 10, 2, &p)) << "a short list";
  EXPECT_FALSE(tmq_hmi_ReadOneKeyEntry(nullptr, 0, 0, &p));
}

TEST_F(OneKey, UnterminatedDestinationNameIsCut) {
  std::memset(g_request.name, 'y', sizeof g_request.name);
  tmq_hmi_OnOneKeyMessage(kHmiOneKeyServiceMessage);
  // Two clears come first, so the destination is at index 2. Without the cut, the recording lambda
  // would read past the name array.
  ASSERT_GE(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[2], "dest " + std::string(hmi_one_key_entry::kNameSize - 1, 'y'));
}

}  // namespace

namespace {

TEST_F(OneKey, ConfigurationWordTurnsTheServiceOn) {
  // Takes the service's own enabled function out of a fresh reset, then puts the recorders back
  // around it, so only the switch is real in this test.
  const TmqHmiOneKeyServices keep = tmq_hmi_OneKeyServices();
  tmq_hmi_ResetOneKey();
  const auto enabled = tmq_hmi_OneKeyServices().enabled;
  tmq_hmi_OneKeyServices() = keep;
  tmq_hmi_OneKeyServices().enabled = enabled;
  std::vector<uint8_t> config(2048, 0);
  tmq_hmi_Params().config = config.data();
  struct {
    uint16_t word;
    int taken;
  } cases[] = {{0, 0}, {1, 1}, {0x100, 1}};  // a 16-bit word: the high byte counts
  for (const auto& c : cases) {
    wr_u16(config.data() + hmi_one_key_conf::kEnabled, c.word);
    EXPECT_EQ(tmq_hmi_OnOneKeyMessage(kHmiOneKeyFailedMessage), c.taken) << c.word;
  }
  // The pointer must not outlive the local vector. The loop uses EXPECT, which does not leave the
  // function, so this line is reached after a failure too.
  tmq_hmi_Params().config = nullptr;
}

}  // namespace
