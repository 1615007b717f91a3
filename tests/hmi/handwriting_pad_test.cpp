// The handwriting pad: pen handling inside the pad's margin, the bounded
// point buffer, the strokes handed to the recogniser, the result turned into
// candidates and a typed character, and a character written on the pad and
// recognised by the real recogniser.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/shell/hmi_blocks.h"
#include "hmi/input/candidates.h"
#include "hmi/input/handwriting_pad.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyboard_widgets.h"
#include "hwr/hwr.h"
#include "hwr/hwr_model.h"
#include "ui/shared/shared_widgets.h"
#include "ui/shared_fixture.h"

using namespace hmi_pad;

namespace {

struct Fake {
  std::string top = "S1";
  std::u16string box[2];
  void (*timer)() = nullptr;
  int timerStarts = 0;
  std::vector<std::vector<int>> lines;  // x0, y0, x1, y1
  std::vector<std::pair<int, int>> dots;
  // The fake recogniser: what it was given and what it answers.
  int calls = 0;
  std::vector<std::pair<int16_t, int16_t>> given;
  std::vector<uint16_t> answer{1, u'A'};
};
Fake* g = nullptr;

const uint16_t* fake_recognize(void*, uint16_t mask, uint16_t options, const int16_t* points) {
  EXPECT_EQ(mask, 511);
  EXPECT_EQ(options, 17);
  ++g->calls;
  g->given.clear();
  for (int i = 0; i < 1000; ++i) {
    g->given.push_back({points[2 * i], points[2 * i + 1]});
    if (points[2 * i] == kInputEnd) break;
  }
  return g->answer.data();
}

uint8_t g_anyContext;

class Pad : public ::testing::Test {
 protected:
  void SetUp() override {
    g = &fake_;
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetKeyboardWidgets();
    tmq_hmi_ResetPadServices();
    tmq_hmi_ResetInputState();
    TmqInputServices& s = tmq_hmi_InputServices();
    s.boxExists = [](int) { return 1; };
    s.boxClear = [](int b) { g->box[b].clear(); };
    s.boxAppend = [](int b, const char16_t* t) { g->box[b] += t; };
    s.boxSetText = [](int b, const char16_t* t) { g->box[b] = t; };
    s.topPageName = [] { return g->top.c_str(); };
    TmqPadServices& p = tmq_hmi_PadServices();
    p.startTimer = [](uint32_t, void (*fire)()) {
      g->timer = fire;
      ++g->timerStarts;
    };
    p.killTimer = [] { g->timer = nullptr; };
    p.beginDraw = [] { return 1; };
    p.drawLine = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) { g->lines.push_back({x0, y0, x1, y1}); };
    p.drawDot = [](int32_t x, int32_t y) { g->dots.push_back({x, y}); };
    p.recognize = fake_recognize;
    hmi_input::TmqInputState& in = tmq_hmi_Input();
    in.padRect[0] = 100, in.padRect[1] = 200, in.padRect[2] = 300, in.padRect[3] = 300;
    in.padMargin = 5;
    in.hwrContext = &g_anyContext;
  }
  void TearDown() override {
    if (tmq_hmi_Input().hwrContext == &g_anyContext) tmq_hmi_Input().hwrContext = nullptr;
    tmq_hmi_CloseHwr();
    tmq_hmi_ResetPadServices();
    tmq_hmi_ResetKeyboardWidgets();
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetInputState();
    g = nullptr;
  }
  static hmi_input::TmqInputState& in() { return tmq_hmi_Input(); }
  static void Stroke(const std::vector<std::pair<int, int>>& points) {
    tmq_hmi_OnPadPenDown(points.front().first, points.front().second);
    for (size_t i = 1; i + 1 < points.size(); ++i) tmq_hmi_OnPadPenMove(points[i].first, points[i].second);
    tmq_hmi_OnPadPenUp(points.back().first, points.back().second);
  }
  void Fire() {
    ASSERT_NE(fake_.timer, nullptr);
    fake_.timer();
  }
  static std::u16string Text() { return in().text; }
  Fake fake_;
};

// ---- pen handling ----

TEST_F(Pad, PenDownCountsOnlyInsideTheMargin) {
  // The pad is x 100..400, y 200..500 with a margin of 5.
  const struct {
    int x, y;
    bool taken;
  } cases[] = {
      {105, 250, true},  {104, 250, false}, {395, 250, true},  {396, 250, false},
      {250, 205, true},  {250, 204, false}, {250, 495, true},  {250, 496, false},
  };
  for (const auto& c : cases) {
    tmq_hmi_ResetHandwritingPad();
    tmq_hmi_OnPadPenDown(c.x, c.y);
    EXPECT_EQ(tmq_hmi_GetPadPointCount(), c.taken ? 1 : 0) << c.x << "," << c.y;
    EXPECT_EQ(in().padState, c.taken ? kWriting : kIdle) << c.x << "," << c.y;
  }
}

TEST_F(Pad, MovesOutsideTheShrunkPadAreDropped) {
  tmq_hmi_OnPadPenDown(250, 250);
  tmq_hmi_OnPadPenMove(104, 260);  // in the margin
  tmq_hmi_OnPadPenMove(270, 270);
  tmq_hmi_OnPadPenMove(272, 272);  // within 5 pixels of the last point
  EXPECT_EQ(tmq_hmi_GetPadPointCount(), 2);
  tmq_hmi_OnPadPenUp(290, 290);
  ASSERT_EQ(tmq_hmi_GetPadPointCount(), 4);
  EXPECT_EQ(tmq_hmi_GetPadPointKind(3), kStrokeEndKind);
  EXPECT_EQ(in().padState, kWaiting);
  EXPECT_EQ(fake_.timerStarts, 1);
  // Moves after the pen is up are not writing.
  tmq_hmi_OnPadPenMove(300, 300);
  EXPECT_EQ(tmq_hmi_GetPadPointCount(), 4);
}

TEST_F(Pad, ThePenLeavingThePadEndsTheStrokeOnce) {
  tmq_hmi_OnPadPenDown(250, 250);
  tmq_hmi_OnPadPenMove(270, 270);
  // The keyboards' input filter lifts the pen with (-1, -1).
  tmq_hmi_KeyboardWidgets().padPenUp = [](int32_t x, int32_t y) { tmq_hmi_OnPadPenUp(x, y); };
  tmq_hmi_KeyboardWidgets().padPenUp(-1, -1);
  ASSERT_EQ(tmq_hmi_GetPadPointCount(), 3);
  EXPECT_EQ(tmq_hmi_GetPadPointKind(2), kStrokeEndKind);
  EXPECT_EQ(in().padState, kWaiting);
}

TEST_F(Pad, AFurtherStrokeContinuesTheInputUntilTheTimerFires) {
  Stroke({{150, 300}, {200, 300}, {250, 300}});
  Stroke({{200, 250}, {200, 300}, {200, 350}});
  EXPECT_EQ(tmq_hmi_GetPadPointCount(), 8);
  EXPECT_EQ(fake_.timerStarts, 2);
  Fire();
  EXPECT_EQ(fake_.calls, 1);
  ASSERT_EQ(fake_.given.size(), 9u);
  EXPECT_EQ(fake_.given[3], std::make_pair(int16_t{-1}, int16_t{-1}));
  EXPECT_EQ(fake_.given[8], std::make_pair(int16_t{-2}, int16_t{-2}));
  // Recognised, the pad is idle and empty; the next pen down starts anew.
  EXPECT_EQ(in().padState, kIdle);
  EXPECT_EQ(tmq_hmi_GetPadPointCount(), 0);
}

TEST_F(Pad, StrokesAreDrawnWithoutJoiningAcrossStrokeEnds) {
  Stroke({{150, 300}, {200, 300}, {250, 300}});
  Stroke({{150, 400}, {200, 400}});
  const std::vector<std::vector<int>> lines = {
      {150, 300, 200, 300}, {200, 300, 250, 300}, {150, 400, 200, 400}};
  EXPECT_EQ(fake_.lines, lines);
  ASSERT_GE(fake_.dots.size(), 5u);
  EXPECT_EQ(fake_.dots.back(), std::make_pair(200, 400));
  // The plug-in that draws itself leaves nothing to draw.
  tmq_hmi_PadServices().pluginDraw = [] { return 0; };
  fake_.lines.clear();
  Stroke({{300, 450}, {350, 450}});
  EXPECT_TRUE(fake_.lines.empty());
}

TEST_F(Pad, SmoothingAveragesOnlyWithPenPoints) {
  tmq_hmi_PadServices().smoothing = 1;
  tmq_hmi_PadServices().samplingStep = 2;
  tmq_hmi_OnPadPenDown(150, 300);
  tmq_hmi_OnPadPenMove(160, 310);  // move 0, kept: (160 + 150) / 2
  tmq_hmi_OnPadPenMove(165, 315);  // move 1, dropped
  tmq_hmi_OnPadPenMove(170, 320);  // move 2, kept: (170 + 155 + 150) / 3
  tmq_hmi_OnPadPenMove(175, 325);  // move 3, dropped
  tmq_hmi_OnPadPenUp(200, 350);    // the pen-up point is not averaged
  const struct {
    int i, x, y;
  } expected[] = {{0, 150, 300}, {1, 155, 305}, {2, 158, 308}, {3, 200, 350}};
  for (const auto& e : expected) {
    int16_t x, y;
    tmq_hmi_GetPadPoint(e.i, &x, &y);
    EXPECT_EQ(x, e.x) << e.i;
    EXPECT_EQ(y, e.y) << e.i;
  }
}

TEST_F(Pad, SmoothingSkipsAStrokeEndBeforeTheStroke) {
  tmq_hmi_PadServices().smoothing = 1;
  tmq_hmi_PadServices().samplingStep = 2;
  Stroke({{150, 300}, {160, 300}, {170, 300}});  // one move counted
  tmq_hmi_OnPadPenDown(300, 300);
  tmq_hmi_OnPadPenMove(310, 300);  // move 1, dropped
  tmq_hmi_OnPadPenMove(320, 300);  // move 2, kept: the stroke counts 3 points, the buffer holds a stroke end before it
  const int32_t n = tmq_hmi_GetPadPointCount();
  int16_t x, y;
  tmq_hmi_GetPadPoint(n - 1, &x, &y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 300);
}

// ---- the buffer and what the recogniser gets ----

TEST_F(Pad, SixHundredPointsKeepFiveHundredTenAndBothEnds) {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i < 600; ++i) points.push_back({110 + (i % 40) * 7, 210 + (i / 40) * 7});
  Stroke(points);
  EXPECT_EQ(tmq_hmi_GetPadPointCount(), kPenEntries);
  for (int i = 0; i < kPenEntries; ++i) ASSERT_EQ(tmq_hmi_GetPadPointKind(i), kPenPoint) << i;
  EXPECT_EQ(tmq_hmi_GetPadPointKind(510), kStrokeEndKind);
  EXPECT_EQ(tmq_hmi_GetPadPointKind(511), kInputEndKind);
  EXPECT_EQ(tmq_hmi_GetPadPointKind(512), kInputEndKind);  // outside the buffer
  Fire();
  ASSERT_EQ(fake_.given.size(), 512u);
  EXPECT_EQ(fake_.given[510].first, kStrokeEnd);
  EXPECT_EQ(fake_.given[511].first, kInputEnd);
}

TEST_F(Pad, TwentyFiveStrokesGiveTheRecogniserTwenty) {
  for (int s = 0; s < 25; ++s) Stroke({{120 + s * 10, 250}, {120 + s * 10, 320}});
  EXPECT_EQ(tmq_hmi_GetPadPointCount(), 75);
  Fire();
  ASSERT_EQ(fake_.given.size(), 61u);
  int ends = 0;
  for (const auto& p : fake_.given) ends += p.first == kStrokeEnd;
  EXPECT_EQ(ends, 20);
  EXPECT_EQ(fake_.given.back().first, kInputEnd);
}

TEST_F(Pad, NoInkGivesNoRecognition) {
  tmq_hmi_ClearPad();
  tmq_hmi_AddPadPoint(kInputEnd, kInputEnd);
  EXPECT_EQ(tmq_hmi_RecognizeStrokes(), nullptr);
  EXPECT_EQ(fake_.calls, 0);
  // Nor without a recogniser.
  in().hwrContext = nullptr;
  Stroke({{150, 300}, {200, 300}});
  Fire();
  EXPECT_EQ(fake_.calls, 0);
  EXPECT_TRUE(Text().empty());
}

// ---- the result ----

TEST_F(Pad, ResultsBecomeCandidatesAndTheFirstIsTyped) {
  const struct {
    const char* name;
    std::vector<uint16_t> codes;
    int32_t candidates;
    char16_t first;
    int32_t listLength;
  } cases[] = {
      {"plain", {u'十', u'+', u'千'}, 3, u'十', 3},
      {"unusable codes", {0x1C0D, u'あ', u' ', u'A', 12295, 0x9FA6}, 2, u'A', 6},
      {"nothing", {}, 0, 0, 0},
      {"two thousand", std::vector<uint16_t>(2000, u'口'), 51, u'口', 1023},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tmq_hmi_ResetInputState();
    in().hwrContext = &g_anyContext;
    in().padRect[0] = 100, in().padRect[1] = 200, in().padRect[2] = 300, in().padRect[3] = 300;
    in().padMargin = 5;
    fake_.answer = {static_cast<uint16_t>(c.codes.size())};
    fake_.answer.insert(fake_.answer.end(), c.codes.begin(), c.codes.end());
    Stroke({{150, 300}, {250, 300}});
    const uint16_t* list = tmq_hmi_RecognizeStrokes();
    ASSERT_NE(list, nullptr);
    int32_t n = 0;
    while (n < 2000 && list[n] != 0) ++n;
    EXPECT_EQ(n, c.listLength);
    Fire();
    EXPECT_EQ(in().candidateCount, c.candidates);
    EXPECT_EQ(in().candidates[hmi_input::kMaxCandidates], 0);
    EXPECT_EQ(in().candidates[c.candidates], 0);
    EXPECT_EQ(in().recognised, 1);
    EXPECT_EQ(Text(), c.first ? std::u16string(1, c.first) : u"");
  }
}

// The handwriting keyboard's OK key takes what was written into the keyword:
// the recognised character, then also a second one whose other candidate
// was chosen in its place.
TEST_F(Pad, TheOkKeyTakesTheWrittenCharactersIntoTheKeyword) {
  tmq_hmi_InstallKeyboardWidgets();
  const TmqSharedInput* shared = tmq_ui_SharedServices()->input;
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->keyword, in().historyKeyword);
  fake_.answer = {2, u'十', u'千'};
  Stroke({{150, 300}, {250, 300}});
  Fire();
  ASSERT_EQ(Text(), u"十");
  EXPECT_EQ(tmq_ui_HandleKeyboardKey(2012265), 0);
  EXPECT_EQ(std::u16string(in().historyKeyword), u"十");
  Stroke({{150, 300}, {250, 300}});
  Fire();
  ASSERT_EQ(Text(), u"十十");
  EXPECT_EQ(tmq_ui_HandleKeyboardKey(2012248), 0);  // the second candidate key
  ASSERT_EQ(Text(), u"十千");
  EXPECT_EQ(tmq_ui_HandleKeyboardKey(2012265), 0);
  EXPECT_EQ(std::u16string(in().historyKeyword), u"十千");
  EXPECT_EQ(shared->cursor, 2);
  tmq_hmi_ResetKeyboardWidgets();
  EXPECT_EQ(tmq_ui_SharedServices()->input, nullptr);
  tmq_ui_SetSharedServices(nullptr);
}

// The OK key ends the typing and runs the keyword box's search of what was
// written at once, not after the typing delay.
TEST_F(Pad, TheOkKeySearchesTheWrittenKeywordAtOnce) {
  in().searchKind = 1;  // the keyword search
  tmq_hmi_InstallKeyboardWidgets();
  static uint8_t typing;
  static std::vector<std::u16string> searched;
  typing = 1;
  searched.clear();
  TmqInputServices& s = tmq_hmi_InputServices();
  s.typingFlag = &typing;
  s.boxRead = [](int b, char16_t* out, int32_t capacity) {
    int32_t n = 0;
    for (; b == hmi_input::kKeyboardBox && n + 1 < capacity && n < static_cast<int32_t>(g->box[b].size()); ++n)
      out[n] = g->box[b][static_cast<size_t>(n)];
    out[n] = 0;
    return n;
  };
  s.startSearchTimer = [](uint32_t, void (*)()) { searched.push_back(u"(timer)"); };
  s.keywordSearch = [](const char16_t* t, const TmqMapPoint*, int32_t) {
    searched.push_back(t);
    return 1;
  };
  fake_.answer = {1, u'田'};
  Stroke({{150, 300}, {250, 300}});
  Fire();
  fake_.answer = {1, u'中'};
  Stroke({{150, 300}, {250, 300}});
  Fire();
  ASSERT_EQ(Text(), u"田中");
  g->box[hmi_input::kKeyboardBox] = u"田中";
  EXPECT_EQ(tmq_ui_HandleKeyboardKey(2012265), 0);
  EXPECT_EQ(typing, 0);
  EXPECT_EQ(searched, (std::vector<std::u16string>{u"田中"}));
  tmq_hmi_ResetKeyboardWidgets();
  tmq_ui_SetSharedServices(nullptr);
}

TEST_F(Pad, AFullTextShowsCandidatesButTypesNothing) {
  tmq_hmi_SetInputMaxLength(2);
  tmq_hmi_SetInputText(hmi_input::Edit(hmi_input::kEditChar, u'a'));
  tmq_hmi_SetInputText(hmi_input::Edit(hmi_input::kEditChar, u'b'));
  ASSERT_TRUE(tmq_hmi_IsInputFull());
  fake_.answer = {2, u'十', u'千'};
  Stroke({{150, 300}, {250, 300}});
  Fire();
  EXPECT_EQ(Text(), u"ab");
  EXPECT_EQ(in().candidateCount, 2);
  EXPECT_EQ(in().noProvisional, 1);
}

TEST_F(Pad, AnotherPageOnTopEndsTheInputWithoutRecognition) {
  Stroke({{150, 300}, {250, 300}});
  fake_.top = "S2";
  Fire();
  EXPECT_EQ(fake_.calls, 0);
  EXPECT_EQ(in().padState, kIdle);
  EXPECT_EQ(tmq_hmi_GetPadPointKind(tmq_hmi_GetPadPointCount() - 1), kInputEndKind);
  EXPECT_TRUE(Text().empty());
  // Back on the same page a new input is recognised.
  fake_.top = "S1";
  Stroke({{150, 300}, {250, 300}});
  Fire();
  EXPECT_EQ(fake_.calls, 1);
  EXPECT_EQ(Text(), u"A");
}

TEST_F(Pad, ResetLeavesAnIdlePadWithoutCandidates) {
  Stroke({{150, 300}, {250, 300}});
  in().candidateCount = 7;
  in().candidatePage = 15;
  tmq_hmi_ResetHandwritingPad();
  EXPECT_EQ(in().padState, kIdle);
  EXPECT_EQ(tmq_hmi_GetPadPointCount(), 0);
  EXPECT_EQ(in().candidateCount, 0);
  EXPECT_EQ(in().candidatePage, 0);
  EXPECT_EQ(fake_.timer, nullptr);
  // A timer that fired after all is dropped: nothing is waiting.
  tmq_hmi_OnPadPenUp(200, 300);
  EXPECT_EQ(tmq_hmi_GetPadPointCount(), 0);
}

// ---- keeping the strokes across redraws ----

TEST_F(Pad, ThePadRectangleIsKeptOnlyWhileItsStrokesWait) {
  static bool dropDown, layerShown;
  tmq_hmi_PadServices().dropDownOpen = [] { return dropDown ? 1 : 0; };
  tmq_hmi_PadServices().padLayerShown = [] { return layerShown ? 1 : 0; };
  const struct {
    const char* name;
    bool penUp, dropDown, layerShown, otherPage;
    int area[4];
    bool kept;
  } cases[] = {
      {"waiting", true, false, true, false, {0, 0, 799, 479}, true},
      {"still writing", false, false, true, false, {0, 0, 799, 479}, false},
      {"drop-down open", true, true, true, false, {0, 0, 799, 479}, false},
      {"layer hidden", true, false, false, false, {0, 0, 799, 479}, false},
      {"another page", true, false, true, true, {0, 0, 799, 479}, false},
      {"touching the corner", true, false, true, false, {399, 499, 500, 600}, true},
      {"beside the pad", true, false, true, false, {400, 200, 500, 499}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tmq_hmi_ResetHandwritingPad();
    fake_.top = "S1";
    tmq_hmi_OnPadPenDown(150, 300);
    if (c.penUp) tmq_hmi_OnPadPenUp(250, 300);
    dropDown = c.dropDown;
    layerShown = c.layerShown;
    if (c.otherPage) fake_.top = "K2";
    int32_t keep[4] = {};
    EXPECT_EQ(tmq_hmi_PadRectToKeep(c.area[0], c.area[1], c.area[2], c.area[3], keep), c.kept ? 1 : 0);
    if (c.kept) {
      const int32_t pad[4] = {100, 200, 399, 499};
      EXPECT_TRUE(std::equal(keep, keep + 4, pad));
    }
  }
  // Without a surface nothing is copied.
  EXPECT_EQ(tmq_hmi_CaptureScreenRect(100, 200, 399, 499, -1023), 0);
}

// ---- the real recogniser ----

TEST_F(Pad, ACharacterWrittenOnThePadIsRecognisedAndTyped) {
  if (hwr::kHwrTrained.simplifiedCodes[0] == 0) GTEST_SKIP() << "the model was built without its training fonts";
  in().hwrContext = nullptr;
  tmq_hmi_PadServices().recognize = tmq_hwr_Recognize;
  ASSERT_EQ(tmq_hmi_OpenHwr(), 0);
  ASSERT_NE(in().hwrContext, nullptr);
  // 十: the bar left to right, then the post top to bottom, a point every 8 pixels.
  std::vector<std::pair<int, int>> bar, post;
  for (int x = 130; x <= 370; x += 8) bar.push_back({x, 350});
  for (int y = 230; y <= 470; y += 8) post.push_back({250, y});
  Stroke(bar);
  Stroke(post);
  Fire();
  ASSERT_GT(in().candidateCount, 0);
  EXPECT_EQ(Text(), u"十");
  EXPECT_EQ(in().candidates[0], u'十');
  EXPECT_EQ(in().recognised, 1);
  // The context outlives a reset of the input state and is closed once.
  tmq_hmi_ResetInputState();
  EXPECT_NE(in().hwrContext, nullptr);
  tmq_hmi_CloseHwr();
  EXPECT_EQ(in().hwrContext, nullptr);
}

TEST_F(Pad, ContextSizeIsTheRecognisersWhenValid) {
  const uint32_t size = tmq_hwr_GetContextSize();
  EXPECT_EQ(tmq_hmi_GetHwrContextSize(), size >= 1 && size <= 0xFFFFF ? size : 0u);
  EXPECT_GT(tmq_hmi_GetHwrContextSize(), 0u);
}

// The recogniser opens on the context the data blocks reserve, and closing
// it leaves that memory to the blocks, also when they were freed first;
// without blocks the pad takes a context of its own.
class PadContext : public uitest::SharedFixture {};

TEST_F(PadContext, TheRecogniserOpensOnTheContextTheBlocksReserve) {
  TmqContext* ctx = tmq_hc_GetContext();
  tmq_hmi_ResetInputState();
  ASSERT_EQ(tmq_hmi_CreateDataBlocks(ctx, nullptr), 0);
  void* area = tmq_hmi_HwrContextArea();
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(tmq_hmi_OpenHwr(), 0);
  EXPECT_EQ(tmq_hmi_Input().hwrContext, area);
  tmq_hmi_CloseHwr();  // the blocks' memory is not freed here
  EXPECT_EQ(tmq_hmi_Input().hwrContext, nullptr);
  ASSERT_EQ(tmq_hmi_OpenHwr(), 0);
  EXPECT_EQ(tmq_hmi_Input().hwrContext, area) << "opened afresh on the same memory";
  // The blocks freed under an open recogniser: its context went with them
  // and is dropped, not closed (the memory is gone).
  ASSERT_EQ(tmq_hmi_FreeDataBlocks(ctx), 0);
  tmq_hmi_CloseHwr();
  EXPECT_EQ(tmq_hmi_Input().hwrContext, nullptr);
  ASSERT_EQ(tmq_hmi_OpenHwr(), 0);
  EXPECT_NE(tmq_hmi_Input().hwrContext, nullptr);
  tmq_hmi_CloseHwr();
  tmq_hmi_ResetInputState();
}

}  // namespace
