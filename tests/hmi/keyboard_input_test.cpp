// The keyboards of the search pages: input methods with their layers, the
// selector popups, the handwriting candidate row with its associations and
// the stroke keyboard. The page is a table of widgets by resource id.
#include <map>
#include <string>
#include <vector>

#include "hmi/input/candidates.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyboard_widgets.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/stroke_input.h"
#include "hmi/params/param_files.h"
#include "hmi/texts/regional_texts.h"
#include "hmi_fixture.h"
#include "util/byte_io.h"
#include "util/stroke.h"

using namespace hmitest;
using namespace hmi_input;
using namespace hmi_kb;

namespace {

// Keeps what the code under test last did to one resource id. The stubs set in Install write these
// fields and the tests read them back. The defaults matter: an untouched widget is hidden and
// enabled, and style -1 marks a key whose text was not set.
struct Widget {
  bool shown = false;
  bool enabled = true;
  uint32_t picture = 0;
  bool checked = false;
  std::u16string text;
  int style = -1;
  TmqUiArea rect{};
};

// As phraseCount this makes the phrase stub return the real length of phrase; another value, even
// a negative one, is returned as it stands.
constexpr int32_t kLengthOfPhrase = -1000;

struct FakePage {
  // An id missing here is a widget the page lacks. Reading through w[id] creates the entry, so
  // even a check can make a widget exist.
  std::map<uint32_t, Widget> w;
  uint8_t method = kPinyin;
  uint8_t sort = 0;
  uint8_t layout = 0;
  uint32_t pageId = kHmiKeywordPageId;
  bool tablesOn = true;
  int rebinds = 0, clicks = 0, penUps = 0, padState = 3;
  std::vector<int> reselects;
  std::vector<char16_t> phraseAsked;
  std::u16string phrase = u"田";  // what the phrase library answers
  int32_t phraseCount = kLengthOfPhrase;
  std::u16string box;
};
// The stubs capture nothing and reach the page through this pointer, so they may run only between
// Install and TearDown.
FakePage* g = nullptr;

// Next characters of a text in real Sha Tin place names.
const char16_t* const kPlaces[] = {u"沙田", u"沙田圍", u"沙角邨", u"沙田頭",
                                   u"大圍", u"火炭",   u"馬鞍山", u"沙田第一城"};
// Collects the character that follows text in every longer place starting with it, in table order
// and without duplicates. For 沙 the places give 田, 田, 角, 田, 田, so out gets 田角 and the result is 2.
int predict(const char16_t* text, int maximum, char16_t* out) {
  const std::u16string typed = text;
  std::u16string found;
  for (const char16_t* p : kPlaces) {
    const std::u16string place = p;
    if (place.size() > typed.size() && place.compare(0, typed.size(), typed) == 0 &&
        found.find(place[typed.size()]) == std::u16string::npos)
      found += place[typed.size()];
  }
  // No terminator is written, so the caller has to go by the returned count.
  const int n = std::min<int>(static_cast<int>(found.size()), maximum);
  for (int i = 0; i < n; ++i) out[i] = found[i];
  return n;
}

void Install(FakePage& page) {
  g = &page;
  // Naming an id is enough to create it, so layerExists finds these from the start; a test removes
  // one with erase.
  for (uint32_t id : {kLettersLayer, kLetters1Layer, kDigitsLayer, kStrokesLayer, kHandwritingLayer, kMethodSelector,
                      kSortSelector, kSortArrow, kMethodArrow})
    g->w[id];
  TmqKeyboardWidgets& w = tmq_hmi_KeyboardWidgets();
  w.layerShown = [](uint32_t id) { return g->w.count(id) && g->w[id].shown ? 1 : 0; };
  w.layerExists = [](uint32_t id) { return g->w.count(id) ? 1 : 0; };
  // Unlike showWidget, this leaves an unknown id alone. Otherwise a show request would bring back
  // a layer that a test had erased.
  w.showLayer = [](uint32_t id, int on) {
    if (g->w.count(id)) g->w[id].shown = on != 0;
  };
  w.widgetExists = w.layerExists;
  w.showWidget = [](uint32_t id, int on) { g->w[id].shown = on != 0; };
  w.enable = [](uint32_t id, int on) { g->w[id].enabled = on != 0; };
  w.setPicture = [](uint32_t id, uint32_t p) { g->w[id].picture = p; };
  w.check = [](uint32_t id) { g->w[id].checked = true; };
  w.setKeyText = [](uint32_t id, const char16_t* t, int style) {
    g->w[id].text = t;
    g->w[id].style = style;
  };
  // All four edges belong to the area, so a rect left at zero still contains the point 0,0.
  w.contains = [](uint32_t id, int32_t x, int32_t y) {
    if (!g->w.count(id)) return 0;
    const TmqUiArea& a = g->w[id].rect;
    return x >= a.left && x <= a.right && y >= a.top && y <= a.bottom ? 1 : 0;
  };
  w.rebindSelectors = [] { ++g->rebinds; };
  w.reselectResultList = [](int hidden) { g->reselects.push_back(hidden); };
  w.letterLayout = [] { return g->layout; };
  w.keywordLength = [] { return static_cast<int32_t>(g->box.size()); };
  w.padState = [] { return g->padState; };
  w.padPenUp = [](int32_t, int32_t) { ++g->penUps; };
  w.phraseNextChars = [](char16_t c, int32_t kind, char16_t* out, int32_t mode) -> int32_t {
    EXPECT_EQ(102, kind);
    EXPECT_EQ(1, mode);
    g->phraseAsked.push_back(c);
    // Copies at most 51 units whatever count is returned below, so a test can claim 1000 results
    // without that many being written.
    for (size_t i = 0; i < g->phrase.size() && i < 51; ++i) out[i] = g->phrase[i];
    return g->phraseCount != kLengthOfPhrase ? g->phraseCount : static_cast<int32_t>(g->phrase.size());
  };
  w.predictionEnabled = [] { return g->tablesOn ? 1 : 0; };
  w.topPageId = [] { return g->pageId; };

  TmqInputServices& s = tmq_hmi_InputServices();
  s.boxExists = [](int) { return 1; };
  s.inputMethod = [] { return g->method; };
  s.sortOrder = [] { return g->sort; };
  s.playClickPrompt = [] { ++g->clicks; };

  tmq_hmi_RegionalTextServices().predictNextChars = predict;
  // Two service tables report the top page. Both read the same field, so they agree when a test
  // changes it.
  tmq_hmi_RegionalTextServices().topPageId = [] { return g->pageId; };
}

class Keyboards : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetInputState();
    tmq_hmi_ResetKeyboardWidgets();
    tmq_hmi_ResetRegionalTexts();
    // The parameters point at a zeroed buffer of the fixture during a test, so SetTables can write
    // there without changing the real configuration.
    savedConfig_ = tmq_hmi_Params().config;
    tmq_hmi_Params().config = config_.data();
    SetTables(true);
    Install(page_);
  }
  void TearDown() override {
    // config_ dies with the fixture, so the old pointer has to be back before then or the
    // parameters would point at freed memory.
    tmq_hmi_Params().config = savedConfig_;
    tmq_hmi_ResetKeyboardWidgets();
    tmq_hmi_ResetRegionalTexts();
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetInputState();
    g = nullptr;
    HmiTest::TearDown();
  }
  // The switch exists twice, in the configuration at offset 1274 and in the answer of
  // predictionEnabled. Both change together so that the code sees one state whichever it reads.
  void SetTables(bool on) {
    wr_u16(config_.data() + 1274, on ? 1 : 0);
    page_.tablesOn = on;
  }
  // The prediction tables of a region (a Sha Tin city code by default).
  void Region(int32_t code) { tmq_hmi_PredictRegion() = code; }
  // Reads n consecutive ids as one string, taking the first unit of each text and a dot for an
  // empty key. Two filled keys out of five read as 田角... for example.
  std::u16string Keys(uint32_t first, int n) {
    std::u16string s;
    for (int k = 0; k < n; ++k) s += page_.w[first + k].text.empty() ? u'.' : page_.w[first + k].text[0];
    return s;
  }
  bool On(uint32_t id) { return page_.w[id].enabled; }
  FakePage page_;
  std::vector<uint8_t> config_ = std::vector<uint8_t>(2048);
  uint8_t* savedConfig_ = nullptr;
};

std::u16string Text() { return tmq_hmi_Input().text; }
void Type(const std::u16string& s) {
  for (char16_t c : s) tmq_hmi_SetInputText(Edit(kEditChar, c));
}

// ---- input methods and selectors ----

TEST_F(Keyboards, EachMethodShowsItsOwnLayer) {
  struct Case {
    int32_t method;
    uint8_t layout;
    uint32_t layer;  // 0: none
    int32_t shownMethod;
  };
  // Method 0 has two layers and the layout picks one. Methods 4 and 7 have none and report
  // kNoKeyboard.
  const Case cases[] = {{0, 0, kLettersLayer, 0}, {0, 1, kLetters1Layer, 0},    {1, 0, kDigitsLayer, 1},
                        {2, 0, kStrokesLayer, 2}, {3, 0, kHandwritingLayer, 3}, {4, 0, 0, kNoKeyboard},
                        {7, 0, 0, kNoKeyboard}};
  for (const Case& c : cases) {
    // All layers start shown, so the call has to hide the others itself; starting hidden would let
    // a forgotten hide pass.
    for (uint32_t id : {kLettersLayer, kLetters1Layer, kDigitsLayer, kStrokesLayer, kHandwritingLayer})
      page_.w[id].shown = true;
    page_.layout = c.layout;
    tmq_hmi_ShowKeyboardForMode(c.method);
    for (uint32_t id : {kLettersLayer, kLetters1Layer, kDigitsLayer, kStrokesLayer, kHandwritingLayer})
      EXPECT_EQ(id == c.layer, page_.w[id].shown) << c.method << " layer " << id;
    EXPECT_EQ(c.shownMethod, tmq_hmi_GetShownKeyboard()) << c.method;
  }
  EXPECT_EQ(7, page_.rebinds);
}

TEST_F(Keyboards, ResultListFollowsTheKeyboard) {
  tmq_hmi_ShowKeyboardForMode(2);
  EXPECT_EQ(std::vector<int>{0}, page_.reselects);  // the strokes are shown
  page_.reselects.clear();
  // The stored method says strokes while mode 4 shows nothing, so the setting alone must not make
  // the keyboard count as shown.
  page_.method = hmi_input::kStrokes;
  tmq_hmi_ShowKeyboardForMode(4);
  EXPECT_EQ(std::vector<int>{1}, page_.reselects);  // hidden
  page_.reselects.clear();
  page_.w.erase(kDigitsLayer);  // a page without the digit keys
  tmq_hmi_ShowKeyboardForMode(1);
  EXPECT_EQ(std::vector<int>{1}, page_.reselects);
}

TEST_F(Keyboards, MethodIconsAndRadios) {
  // An unknown method falls back to handwriting here: 7 gets 50430 just as 3 does.
  // ShowKeyboardForMode differs, as it shows no layer for 7.
  const std::pair<uint8_t, uint32_t> icons[] = {{0, 50420}, {1, 50400}, {2, 50410}, {3, 50430}, {7, 50430}};
  for (auto [m, icon] : icons) {
    page_.method = m;
    tmq_hmi_InputModeIcon();
    EXPECT_EQ(icon, page_.w[kMethodButton].picture) << int{m};
  }
  const std::pair<int32_t, uint32_t> radios[] = {
      {0, kRadioPinyin}, {1, kRadioDigits}, {2, kRadioStrokes}, {3, kRadioHandwriting}, {7, kRadioHandwriting}};
  for (auto [m, radio] : radios) {
    // Forgets earlier checks. Without this the case of 7 would pass on the mark left by 3, since
    // both use the handwriting radio.
    page_.w.erase(radio);
    tmq_hmi_SelectInputModeButton(m);
    EXPECT_TRUE(page_.w[radio].checked) << m;
  }
  page_.sort = 1;
  tmq_hmi_UpdateSortButtonIcon();
  EXPECT_EQ(50300u, page_.w[kSortButton].picture);
  page_.sort = 0;
  tmq_hmi_UpdateSortButtonIcon();
  EXPECT_EQ(50290u, page_.w[kSortButton].picture);
  tmq_hmi_SelectSortButton(1);
  EXPECT_TRUE(page_.w[kSortDistance].checked);
  EXPECT_FALSE(page_.w[kSortSuggested].checked);
}

TEST_F(Keyboards, ArrowsShowWhetherEachPopupIsOpen) {
  page_.w[kMethodSelector].shown = true;
  // The picture follows the state of each popup: the open method selector gives 50370, the closed
  // sort selector 50360. With 0 as the last argument a closed sort selector gives 50363 instead.
  tmq_hmi_SetSortIcons(kBothArrows, 1);
  EXPECT_EQ(50370u, page_.w[kMethodArrow].picture);
  EXPECT_EQ(50360u, page_.w[kSortArrow].picture);
  tmq_hmi_SetSortIcons(kSortArrows, 0);
  EXPECT_EQ(50363u, page_.w[kSortArrow].picture);
  EXPECT_EQ(50370u, page_.w[kMethodArrow].picture);
  page_.w.erase(kMethodArrow);  // a layer without the arrow gets none
  tmq_hmi_SetSortIcons(kMethodArrows, 1);
  // The setPicture stub would create the entry, so a count of 0 proves that it was not called.
  // Reading w[kMethodArrow] here would create it too.
  EXPECT_EQ(0u, page_.w.count(kMethodArrow));
}

TEST_F(Keyboards, OkNeedsTheMinimumLength) {
  page_.box = u"沙";
  tmq_hmi_UpdateOkButton(2);
  EXPECT_FALSE(On(kOkButton));
  page_.box = u"沙田";
  tmq_hmi_UpdateOkButton(2);
  EXPECT_TRUE(On(kOkButton));
}

TmqUiEvent Touch(uint16_t state, int16_t x, int16_t y) {
  TmqUiEvent e{};
  e.kind = TMQ_UI_EV_TOUCH;
  e.state = state;
  e.x = x;
  e.y = y;
  return e;
}

TEST_F(Keyboards, TouchOutsideAnOpenPopupIsSwallowedAndClosesItOnRelease) {
  // The point 10,10 lies outside all four areas, 150,150 is inside the sort popup and 120,220 is
  // on the sort button.
  page_.w[kSortBackground].rect = {100, 100, 200, 200};
  page_.w[kSortButton].rect = {100, 210, 140, 240};
  page_.w[kMethodBackground].rect = {300, 100, 400, 200};
  page_.w[kMethodButton].rect = {300, 210, 340, 240};
  page_.w[kSortSelector].shown = true;
  page_.w[kMethodSelector].shown = true;

  TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 10, 10), release = Touch(TMQ_UI_TOUCH_RELEASE, 10, 10);
  // A result of 1 means the event is used up, -1 that it goes on to other handlers.
  EXPECT_EQ(1, tmq_hmi_InputPopupOnInput(nullptr, &press));
  EXPECT_TRUE(page_.w[kSortSelector].shown);  // a press leaves it open
  EXPECT_EQ(1, tmq_hmi_InputPopupOnInput(nullptr, &release));
  EXPECT_FALSE(page_.w[kSortSelector].shown);  // the sort popup closes first
  EXPECT_TRUE(page_.w[kMethodSelector].shown);
  EXPECT_EQ(50360u, page_.w[kSortArrow].picture);
  // The first release closed one popup only, so the method popup needs a second one.
  EXPECT_EQ(1, tmq_hmi_InputPopupOnInput(nullptr, &release));
  EXPECT_FALSE(page_.w[kMethodSelector].shown);

  // Inside the popup or on its button the event goes on.
  page_.w[kSortSelector].shown = true;
  TmqUiEvent inside = Touch(TMQ_UI_TOUCH_RELEASE, 150, 150), onButton = Touch(TMQ_UI_TOUCH_PRESS, 120, 220);
  EXPECT_EQ(-1, tmq_hmi_InputPopupOnInput(nullptr, &inside));
  EXPECT_EQ(-1, tmq_hmi_InputPopupOnInput(nullptr, &onButton));
  EXPECT_TRUE(page_.w[kSortSelector].shown);
  // The sort popup is still open here, yet a key event and a null event pass through.
  TmqUiEvent key{};
  key.kind = TMQ_UI_EV_KEY;
  EXPECT_EQ(-1, tmq_hmi_InputPopupOnInput(nullptr, &key));
  EXPECT_EQ(-1, tmq_hmi_InputPopupOnInput(nullptr, nullptr));
}

TEST_F(Keyboards, PenLeavingThePadEndsTheStroke) {
  page_.w[kPad].rect = {0, 0, 100, 100};
  page_.w[kHandwritingLayer].shown = true;
  page_.padState = 1;
  TmqUiEvent in = Touch(TMQ_UI_TOUCH_MOVE, 50, 50), out = Touch(TMQ_UI_TOUCH_MOVE, 150, 50);
  EXPECT_EQ(-1, tmq_hmi_InputPopupOnInput(nullptr, &in));
  EXPECT_EQ(0, page_.penUps);
  // Ending the stroke does not use up the event, so the result stays -1 although the pen-up was
  // sent.
  EXPECT_EQ(-1, tmq_hmi_InputPopupOnInput(nullptr, &out));
  EXPECT_EQ(1, page_.penUps);
  page_.padState = 2;  // waiting: nothing to end
  tmq_hmi_InputPopupOnInput(nullptr, &out);
  EXPECT_EQ(1, page_.penUps);
}

TEST_F(Keyboards, TouchAreasOverTheBoxesFollowTheKeyboards) {
  tmq_hmi_InputPageOnBeforeDraw();
  EXPECT_TRUE(On(kSearchTouch));
  EXPECT_TRUE(On(kHwTouch));
  page_.w[kHandwritingLayer].shown = true;
  tmq_hmi_InputPageOnBeforeDraw();
  EXPECT_TRUE(On(kSearchTouch));
  EXPECT_FALSE(On(kHwTouch));
  for (uint32_t layer : {kLettersLayer, kLetters1Layer, kDigitsLayer, kStrokesLayer}) {
    tmq_hmi_ShowKeyboardForMode(tmq_hmi_GetShownKeyboard() == 3 ? 4 : 4);
    // Shown by hand after mode 4 has hidden the rest, including the handwriting layer from above,
    // so this layer alone is up at the draw.
    page_.w[layer].shown = true;
    tmq_hmi_InputPageOnBeforeDraw();
    EXPECT_FALSE(On(kSearchTouch)) << layer;
    EXPECT_TRUE(On(kHwTouch)) << layer;
    page_.w[layer].shown = false;
  }
}

// ---- candidates and associations ----

void Recognised(const std::u16string& chars) {
  TmqInputState& in = tmq_hmi_Input();
  tmq_hmi_ClearCandidates();
  for (size_t i = 0; i < chars.size(); ++i) in.candidates[i] = chars[i];
  in.candidateCount = static_cast<int32_t>(chars.size());
  // The two flags say that the text ends in a provisional character, which a pick then replaces.
  // Type below supplies that character.
  in.recognised = 1;
  in.noProvisional = 0;
  Type(chars.substr(0, 1));  // the first result typed provisionally
  tmq_hmi_ShowCandidates();
}

TEST_F(Keyboards, CandidateCharacters) {
  // The ranges are tested at their edges: ! to ~ and U+4E00 to U+9FA5 count, their neighbours do
  // not. 〇 is accepted although it lies outside both.
  const std::pair<char16_t, int32_t> cases[] = {{u' ', 0},   {u'!', 1},   {u'~', 1},   {127, 0},   {u'一', 1},
                                                {0x9FA5, 1}, {0x9FA6, 0}, {0x4DFF, 0}, {u'〇', 1}, {u'。', 0}};
  for (auto [c, is] : cases) EXPECT_EQ(is, tmq_hmi_IsCandidateChar(c)) << int{c};
}

TEST_F(Keyboards, FortyCandidatesGiveThreePages) {
  std::u16string chars;
  // Consecutive code points are all different, so a page read from a wrong offset cannot match.
  // Forty of them fill pages of 15, 15 and 10.
  for (int i = 0; i < 40; ++i) chars += static_cast<char16_t>(u'一' + i);
  Recognised(chars);
  EXPECT_FALSE(On(hmi_cand::kPageLeft));
  EXPECT_TRUE(On(hmi_cand::kPageRight));
  EXPECT_EQ(chars.substr(0, 15), Keys(hmi_cand::kFirstKey, 15));
  // Recognised characters are drawn in style 8, associations in style 9.
  EXPECT_EQ(8, page_.w[hmi_cand::kFirstKey].style);
  tmq_hmi_OnCandidateKey(hmi_cand::kPageRight);
  tmq_hmi_OnCandidateKey(hmi_cand::kPageRight);
  // candidatePage is the index of the first character shown, not a page number: two steps of 15
  // give 30.
  EXPECT_EQ(30, tmq_hmi_Input().candidatePage);
  EXPECT_EQ(chars.substr(30, 10) + u".....", Keys(hmi_cand::kFirstKey, 15));
  for (int k = 0; k < 15; ++k) EXPECT_EQ(k < 10, On(hmi_cand::kFirstKey + k)) << k;
  EXPECT_TRUE(On(hmi_cand::kPageLeft));
  EXPECT_FALSE(On(hmi_cand::kPageRight));
  // A disabled key past the list types nothing.
  tmq_hmi_OnCandidateKey(hmi_cand::kLastKey);
  EXPECT_EQ(u"一", Text());
  tmq_hmi_OnCandidateKey(hmi_cand::kPageLeft);
  tmq_hmi_OnCandidateKey(hmi_cand::kPageLeft);
  // One step more than were made to the right, to show that the index stops at 0.
  tmq_hmi_OnCandidateKey(hmi_cand::kPageLeft);
  EXPECT_EQ(0, tmq_hmi_Input().candidatePage);
}

TEST_F(Keyboards, PickingAResultReplacesTheProvisionalOneAndOffersNextCharacters) {
  Region(852001);  // a Hong Kong city: the prediction tables answer on S1
  Recognised(u"少沙妙");
  EXPECT_EQ(u"少", Text());
  tmq_hmi_OnCandidateKey(hmi_cand::kFirstKey + 1);
  EXPECT_EQ(u"沙", Text());
  // What follows 沙 in the place names, as associations.
  EXPECT_EQ(u"田角...", Keys(hmi_cand::kFirstKey, 5));
  EXPECT_EQ(9, page_.w[hmi_cand::kFirstKey].style);
  EXPECT_EQ(0, tmq_hmi_Input().recognised);
  // The next pick types without deleting and goes on along the name.
  tmq_hmi_OnCandidateKey(hmi_cand::kFirstKey);
  EXPECT_EQ(u"沙田", Text());
  // 沙田圍, 沙田頭 and 沙田第一城 go on after 沙田, which gives 圍頭第 in table order. The place 沙田 itself has
  // nothing left to offer.
  EXPECT_EQ(u"圍頭第..", Keys(hmi_cand::kFirstKey, 5));
  tmq_hmi_OnCandidateKey(hmi_cand::kFirstKey + 2);
  EXPECT_EQ(u"沙田第", Text());
  EXPECT_EQ(u"一....", Keys(hmi_cand::kFirstKey, 5));
  EXPECT_TRUE(page_.phraseAsked.empty());
}

TEST_F(Keyboards, AFullTextOnlyClicksOnAssociations) {
  tmq_hmi_SetInputMaxLength(2);
  Region(852001);
  Type(u"沙");
  tmq_hmi_UpdateAssociations();
  tmq_hmi_OnCandidateKey(hmi_cand::kFirstKey);
  EXPECT_EQ(u"沙田", Text());
  EXPECT_EQ(0, page_.clicks);
  // With two candidates the first key is inside the list, so it is the length limit of 2 that
  // keeps it from typing.
  tmq_hmi_Input().candidateCount = 2;  // an association list on a full text
  tmq_hmi_OnCandidateKey(hmi_cand::kFirstKey);
  EXPECT_EQ(u"沙田", Text());
  EXPECT_EQ(1, page_.clicks);
}

TEST_F(Keyboards, PhraseLibraryIsAskedWhereThePredictionRulesAllow) {
  struct Case {
    bool tables;
    uint32_t page;
    int32_t region;
    bool asked;
  };
  // The library is asked when the region is a whole province, when page 0x5330 is on top or when
  // the tables are off. The last two rows keep 852001, which the first row leaves to the tables,
  // so page and switch are seen to decide alone.
  const Case cases[] = {
      {true, kHmiKeywordPageId, 852001, false},  // a city-level region
      {true, kHmiKeywordPageId, -1, false},      // no region
      {true, kHmiKeywordPageId, 10000, false},   // a municipality
      {true, kHmiKeywordPageId, 440000, true},   // a province
      {true, kHmiKeywordPageId, 852000, true},   // Hong Kong as a whole
      {true, 0x5330, 852001, true},              // "S0" on top
      {false, kHmiKeywordPageId, 852001, true},  // tables disabled
  };
  for (const Case& c : cases) {
    // Type appends, so without a reset the text of one case would run on into the next.
    tmq_hmi_ResetInputState();
    page_.phraseAsked.clear();
    SetTables(c.tables);
    page_.pageId = c.page;
    Region(c.region);
    Type(u"馬鞍山");  // no place name goes on after it
    tmq_hmi_UpdateAssociations();
    // The library gets the last character alone, once, and not the whole text.
    EXPECT_EQ(c.asked, page_.phraseAsked == std::vector<char16_t>{u'山'})
        << c.region << " page " << c.page << " tables " << c.tables;
    EXPECT_EQ(c.asked ? u"田" : u"", std::u16string(tmq_hmi_Input().candidates)) << c.region;
    EXPECT_EQ(c.asked ? 1 : 0, tmq_hmi_Input().noProvisional) << c.region;
  }
}

TEST_F(Keyboards, BackspaceToAnEmptyTextAsksForCharacterZero) {
  SetTables(false);
  Type(u"沙");
  tmq_hmi_SetInputText(Edit(kEditBackspace));
  tmq_hmi_UpdateAssociations();
  EXPECT_EQ(std::vector<char16_t>{0}, page_.phraseAsked);
}

TEST_F(Keyboards, PhraseLibraryCountIsKeptToTheBuffer) {
  SetTables(false);
  page_.phrase = std::u16string(60, u'田');
  // The library claims 1000 results while the stub copies 51. The count has to be cut to 51, with
  // the terminator at index 51.
  page_.phraseCount = 1000;
  Type(u"沙");
  tmq_hmi_UpdateAssociations();
  EXPECT_EQ(51, tmq_hmi_Input().candidateCount);
  EXPECT_EQ(0, tmq_hmi_Input().candidates[51]);
  tmq_hmi_OnCandidateKey(hmi_cand::kPageRight);
  tmq_hmi_OnCandidateKey(hmi_cand::kPageRight);
  tmq_hmi_OnCandidateKey(hmi_cand::kPageRight);
  // The 51 candidates end on the page that starts at 45 and holds six. Three steps get there, so
  // this fourth one must change nothing.
  tmq_hmi_OnCandidateKey(hmi_cand::kPageRight);
  EXPECT_EQ(45, tmq_hmi_Input().candidatePage);
  EXPECT_EQ(u"田田田田田田.........", Keys(hmi_cand::kFirstKey, 15));
  // A negative count must give an empty list, even though the stub has filled the buffer.
  page_.phraseCount = -5;
  tmq_hmi_UpdateAssociations();
  EXPECT_EQ(0, tmq_hmi_Input().candidateCount);
}

TEST_F(Keyboards, LookupUsesOnlyTheGivenUnits) {
  Region(852001);
  // Room for the 51 characters asked for and the terminator that the string conversion below
  // needs.
  char16_t out[52];
  // Three units make 沙田第, which 一 follows. Reading the whole string would find nothing, as no
  // place goes on after 沙田第一城.
  EXPECT_EQ(1, tmq_hmi_LookupNextCharsN(u"沙田第一城", 3, 51, out));
  EXPECT_EQ(u"一", std::u16string(out));
  // predict would answer an empty text with the first characters of the places, so the 0 has to
  // come from the lookup itself.
  EXPECT_EQ(0, tmq_hmi_LookupNextCharsN(u"沙田", 0, 51, out));
  // A count past the buffer is cut to its 21 units.
  EXPECT_EQ(0, tmq_hmi_LookupNextCharsN(std::u16string(40, u'沙').c_str(), 40, 51, out));
}

// ---- strokes ----

int32_t StrokeCount(const char* strokes) {
  // Asks the stroke table directly, so the tests need no counts of their own that depend on its
  // contents.
  int32_t n = 0;
  tmq_port_StrokeLookup(strokes, &n);
  return n;
}

TEST_F(Keyboards, StrokesNarrowTheCandidates) {
  // 沙: dot, dot, rising (a horizontal), vertical, left-falling.
  const char* const keys[] = {"k", "kk", "kkh", "kkhi", "kkhij"};
  int32_t before = 1 << 30;
  for (const char* typed : keys) {
    // The position in hijkl is the stroke number, and the last letter of typed is the new stroke:
    // for kkh that is h, number 0.
    tmq_hmi_AddStroke(static_cast<int32_t>(std::string("hijkl").find(typed[std::strlen(typed) - 1])));
    EXPECT_STREQ(typed, tmq_hmi_Input().strokes);
    EXPECT_EQ(StrokeCount(typed), tmq_hmi_Input().strokeCandidateCount);
    EXPECT_LT(tmq_hmi_Input().strokeCandidateCount, before) << typed;
    before = tmq_hmi_Input().strokeCandidateCount;
  }
  const std::u16string row(tmq_hmi_Input().strokeCandidates, static_cast<size_t>(tmq_hmi_Input().strokeCandidateCount));
  const size_t at = row.find(u'沙');
  ASSERT_NE(std::u16string::npos, at);
  // A page holds nine candidates. An index of 20 would need two steps to the right and then the
  // key at offset 2.
  for (size_t p = 0; p < at / 9; ++p) tmq_hmi_OnStrokeKey(hmi_stroke::kPageRight);
  // The typed strokes are shown on the five slots.
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(page_.w[hmi_stroke::kFirstSlot + k].shown);
    // The pictures lie 10 apart in the order of hijkl, so k, number 3, gives 51060.
    EXPECT_EQ(51030u + 10 * std::string("hijkl").find(keys[4][k]), page_.w[hmi_stroke::kFirstSlot + k].picture);
  }
  Region(852001);
  tmq_hmi_OnStrokeKey(static_cast<int32_t>(hmi_stroke::kFirstCandidate + at % 9));
  EXPECT_EQ(u"沙", Text());
  EXPECT_EQ(0, tmq_hmi_Input().strokeCount);
  // The pick ends the stroke entry and turns the row into associations, so the next pick adds to
  // the text.
  EXPECT_EQ(1, tmq_hmi_Input().strokeAssociated);
  EXPECT_EQ(u"田角.", Keys(hmi_stroke::kFirstCandidate, 3));
  EXPECT_EQ(9, page_.w[hmi_stroke::kFirstCandidate].style);
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(page_.w[hmi_stroke::kFirstSlot + k].shown);
  tmq_hmi_OnStrokeKey(hmi_stroke::kFirstCandidate + 1);
  EXPECT_EQ(u"沙角", Text());
}

TEST_F(Keyboards, SixStrokesKeepFiveTheLastReplaced) {
  // The first five strokes give hijkl; the sixth, number 1, overwrites the last, so l becomes i.
  for (int s : {0, 1, 2, 3, 4, 1}) tmq_hmi_OnStrokeKey(static_cast<int32_t>(hmi_stroke::kFirstStrokeKey + s));
  EXPECT_STREQ("hijki", tmq_hmi_Input().strokes);
  EXPECT_EQ(5, tmq_hmi_Input().strokeCount);
}

TEST_F(Keyboards, TwentyStrokeCandidatesGiveThreePages) {
  // Static, so the lambda can use it without a capture and the pointer it returns stays valid.
  static const char16_t kTwenty[] = u"一二三四五六七八九十百千万亿兆京垓秭穰沟";
  tmq_hmi_KeyboardWidgets().strokeLookup = [](const char*, int32_t* n) {
    *n = 20;
    return static_cast<const char16_t*>(kTwenty);
  };
  tmq_hmi_AddStroke(0);
  EXPECT_EQ(u"一二三四五六七八九", Keys(hmi_stroke::kFirstCandidate, 9));
  EXPECT_EQ(8, page_.w[hmi_stroke::kFirstCandidate].style);
  tmq_hmi_OnStrokeKey(hmi_stroke::kPageRight);
  tmq_hmi_OnStrokeKey(hmi_stroke::kPageRight);
  EXPECT_EQ(u"穰沟.......", Keys(hmi_stroke::kFirstCandidate, 9));
  for (int k = 0; k < 9; ++k) EXPECT_EQ(k < 2, On(hmi_stroke::kFirstCandidate + k)) << k;
  EXPECT_FALSE(On(hmi_stroke::kPageRight));
  EXPECT_TRUE(On(hmi_stroke::kPageLeft));
  tmq_hmi_OnStrokeKey(hmi_stroke::kPageRight);  // no page past the last
  // strokePage counts pages, unlike candidatePage: page 2 starts at character 18.
  EXPECT_EQ(2, tmq_hmi_Input().strokePage);
  tmq_hmi_OnStrokeKey(hmi_stroke::kLastCandidate);  // a disabled key types nothing
  EXPECT_EQ(u"", Text());
}

TEST_F(Keyboards, AFullTextOnlyClicksOnStrokeKeysButPages) {
  tmq_hmi_SetInputMaxLength(1);
  // Entered before the text is full, so that the candidate key below has something to refuse.
  tmq_hmi_AddStroke(0);
  Type(u"沙");
  tmq_hmi_OnStrokeKey(hmi_stroke::kFirstStrokeKey);
  tmq_hmi_OnStrokeKey(hmi_stroke::kFirstCandidate);
  EXPECT_EQ(2, page_.clicks);
  EXPECT_STREQ("h", tmq_hmi_Input().strokes);
  EXPECT_EQ(u"沙", Text());
  // Turning a page changes no text, so it works at the length limit as well.
  tmq_hmi_OnStrokeKey(hmi_stroke::kPageRight);
  EXPECT_EQ(1, tmq_hmi_Input().strokePage);
}

TEST_F(Keyboards, StrokeBackspace) {
  Region(852001);
  tmq_hmi_AddStroke(3);
  tmq_hmi_AddStroke(3);
  tmq_hmi_StrokeBackspace();
  EXPECT_STREQ("k", tmq_hmi_Input().strokes);
  EXPECT_EQ(StrokeCount("k"), tmq_hmi_Input().strokeCandidateCount);
  // Removing the last stroke empties the list instead of looking up an empty stroke string.
  tmq_hmi_StrokeBackspace();
  EXPECT_EQ(0, tmq_hmi_Input().strokeCandidateCount);
  // With no stroke a backspace deletes a character and offers what follows
  // the one now last.
  Type(u"沙田");
  tmq_hmi_StrokeBackspace();
  EXPECT_EQ(u"沙", Text());
  EXPECT_EQ(u"田角.", Keys(hmi_stroke::kFirstCandidate, 3));
  // On an empty text the row stays as it was.
  tmq_hmi_StrokeBackspace();
  EXPECT_EQ(u"", Text());
  EXPECT_EQ(u"田角.", Keys(hmi_stroke::kFirstCandidate, 3));
}

TEST_F(Keyboards, ClearingStrokeInput) {
  Type(u"沙田");
  tmq_hmi_AddStroke(0);
  tmq_hmi_ClearStrokeInput();  // strokes typed: the text stays
  EXPECT_EQ(u"沙田", Text());
  EXPECT_EQ(0, tmq_hmi_Input().strokeCount);
  // With no strokes left the same call clears the text, so emptying both takes two calls.
  tmq_hmi_ClearStrokeInput();
  EXPECT_EQ(u"", Text());
}

}  // namespace
