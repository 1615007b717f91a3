// The input core of the search pages: typed text and cursor, the hint, the
// keyword history with its file, and the search run after a text change.
// The page is a pair of input boxes that record what the core does to them.
#include <array>
#include <functional>
#include <string>

#include "hmi/input/input_box.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyword_history.h"
#include "hmi/input/search_run.h"
#include "hmi_fixture.h"
#include "util/geo_types.h"

using namespace hmitest;
using namespace hmi_input;
namespace hh = hmi_history;

namespace {

// The page on top: its name, its two boxes and what reached their hooks.
struct HookCall {
  // The box the hook was run for, which need not be the box that owns the hook: the keyboard box's
  // hook can be called on behalf of the handwriting box.
  int box;
  // The typing flag as it stood during the call. It is sampled here because the core changes it
  // around some calls and restores it afterwards.
  uint8_t typing;
  // A copy, since later edits change the box.
  std::u16string text;
};
// Plays the page, the timer and the POI module at once. The defaults describe page S1 with both
// boxes present, a hook on the first box only and pinyin input; a test changes a field and the
// stubs answer differently from the next call on.
struct FakePage {
  std::string name = "S1";
  std::string below = "A1.lay";
  // Clearing one makes that box missing on the page.
  bool boxes[2] = {true, true};
  std::u16string text[2];
  bool hasHook[2] = {true, false};
  std::vector<HookCall> hooks;
  bool runChangeHandler = false;  // the keyboard box's hook is the search's change hook
  bool nameButton = false;
  bool handwritingShown = false;
  uint8_t method = kPinyin;
  int clicks = 0;
  std::vector<std::string> opened;
  int noResults = -1;  // -1 never set
  int noResultsCalls = 0;
  // The keyword-search timer.
  void (*timer)() = nullptr;
  int timerStarts = 0, timerKills = 0;
  // The POI module.
  std::vector<std::u16string> searches;
  // The result number that each search stub returns and that resultCount reports; a test sets it
  // before the run.
  int32_t count = 0;
  int clears = 0;
  int32_t ordering = -1;
  std::vector<std::pair<std::u16string, int32_t>> districtRuns;  // text and district handed over
  bool wholeEntry = false;
};
// The services are plain function pointers and cannot capture, so the stubs find the page of the
// running test here. Data goes round in a loop: an edit enters the core, the core writes the boxes
// through the stubs, and a box's hook may call back into the core's change handler. Install sets
// the pointer and TearDown clears it.
FakePage* g_page = nullptr;

// Records the call before running the change handler, because the handler may alter the text or
// start a search that the record should not yet show.
void hook(int hookOf, int asBox) {
  g_page->hooks.push_back({asBox, *tmq_hmi_InputServices().typingFlag, g_page->text[asBox]});
  if (g_page->runChangeHandler && hookOf == kKeyboardBox) tmq_hmi_OnKeywordChanged(asBox);
}

// Keeps only a pointer, so the page has to outlive the installed services. Services not assigned
// here stay as the reset left them.
void Install(FakePage& page) {
  g_page = &page;
  TmqInputServices& s = tmq_hmi_InputServices();
  s.boxExists = [](int b) { return g_page->boxes[b] ? 1 : 0; };
  s.boxClear = [](int b) { g_page->text[b].clear(); };
  // Appending a non-empty text runs the box's hook after the text has grown; appending an empty
  // one runs nothing. That is why the core needs boxCallHook when an edit leaves the box empty.
  s.boxAppend = [](int b, const char16_t* t) {
    g_page->text[b] += t;
    if (t[0] != 0 && g_page->hasHook[b]) hook(b, b);
  };
  // Replaces the text without running a hook, unlike boxAppend.
  s.boxSetText = [](int b, const char16_t* t) { g_page->text[b] = t; };
  // The 0 tells the core that this box has no hook, which lets it turn to the other box.
  s.boxCallHook = [](int hookOf, int asBox) {
    if (!g_page->hasHook[hookOf]) return 0;
    hook(hookOf, asBox);
    return 1;
  };
  // Copies at most capacity - 1 units and then terminates: with a capacity of 21, a text of 25
  // units comes back as 20.
  s.boxRead = [](int b, char16_t* out, int32_t capacity) {
    const std::u16string& t = g_page->text[b];
    int32_t n = 0;
    for (; n + 1 < capacity && n < static_cast<int32_t>(t.size()); ++n) out[n] = t[n];
    out[n] = 0;
    return n;
  };
  s.topPageName = [] { return g_page->name.c_str(); };
  s.pageBelowLayout = [] { return g_page->below.c_str(); };
  s.nameInputButtonShown = [] { return g_page->nameButton ? 1 : 0; };
  s.handwritingKeyboardShown = [] { return g_page->handwritingShown ? 1 : 0; };
  s.inputMethod = [] { return g_page->method; };
  s.playClickPrompt = [] { ++g_page->clicks; };
  // The markers make it visible in a result which string number was loaded; other numbers give an
  // empty text.
  s.loadString = [](int32_t n) { return n == 70 ? u"<70>" : n == 71 ? u"<71>" : u""; };
  s.openPage = [](const char* n) { g_page->opened.push_back(n); };
  s.showNoResults = [](int shown) {
    g_page->noResults = shown;
    ++g_page->noResultsCalls;
  };
  // Keeps the callback instead of waiting, and ignores the delay. Tests fire it by calling
  // page_.timer().
  s.startSearchTimer = [](uint32_t, void (*run)()) {
    g_page->timer = run;
    ++g_page->timerStarts;
  };
  // Clearing the pointer lets a test read a null timer as nothing pending.
  s.killSearchTimer = [] {
    g_page->timer = nullptr;
    ++g_page->timerKills;
  };
  s.searchDelayMs = [] { return uint16_t{600}; };
  s.keywordSearch = [](const char16_t* t, const TmqMapPoint*, int32_t) {
    g_page->searches.push_back(t);
    return g_page->count;
  };
  s.resultCount = [](int) { return g_page->count; };
  s.clearResults = [] { ++g_page->clears; };
  s.setOrdering = [](int32_t o) { g_page->ordering = o; };
  // Goes into the same list as opened pages, under a name of its own.
  s.showKeyboardOfMethod = [] { g_page->opened.push_back("keyboard"); };
  s.districtSearch = [](const char16_t* t, int32_t d) {
    g_page->districtRuns.push_back({t, d});
    return g_page->count;
  };
  // Both kinds of district run share one stub, so tests for S5 and S0 read the same list.
  s.areaSearch = s.districtSearch;
  s.hasWholeEntry = [] { return g_page->wholeEntry ? 1 : 0; };
}

std::u16string Text() { return tmq_hmi_Input().text; }
// Sends one edit per UTF-16 unit, as separate key presses, so hooks and timers react to each
// character.
void Type(const std::u16string& s) {
  for (char16_t c : s) tmq_hmi_SetInputText(Edit(kEditChar, c));
}

class InputCore : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetInputState();
    // The history functions work directly on the table inside the parameter block, which is also
    // what the load and save use.
    tmq_hmi_SetHistoryTable(tmq_hmi_Params().queryHistory);
    // Comes after the reset, which would otherwise remove the stubs again.
    Install(page_);
  }
  void TearDown() override {
    // The services go before g_page is cleared, so no stub is left installed that would follow a
    // null pointer.
    tmq_hmi_ResetInputServices();
    tmq_hmi_ResetInputState();
    g_page = nullptr;
    HmiTest::TearDown();
  }
  std::string Param(const char* name) const { return dir_ + "/NaviParamsFile/" + name; }
  FakePage page_;
};

// ---- typed text ----

TEST_F(InputCore, MaximumLengthIsKeptInRange) {
  // Pairs of the length given and the length kept: 0 and anything above 21 become 21, and 1 to 21
  // stay.
  const std::pair<uint8_t, uint8_t> cases[] = {{0, 21}, {25, 21}, {20, 20}, {21, 21}, {1, 1}, {8, 8}};
  for (auto [given, kept] : cases) {
    tmq_hmi_SetInputMaxLength(given);
    EXPECT_EQ(tmq_hmi_Input().maxLength, kept) << int{given};
  }
}

TEST_F(InputCore, TypingFillsBothBoxesUpToTheMaximum) {
  tmq_hmi_SetInputMaxLength(8);
  // Nine letters against a maximum of eight: the ninth changes neither text nor cursor and reaches
  // no hook.
  Type(u"shatinxcc");
  EXPECT_EQ(Text(), u"shatinxc");
  EXPECT_EQ(page_.text[kKeyboardBox], u"shatinxc");
  EXPECT_EQ(page_.text[kHandwritingBox], u"") << "the handwriting box follows only the handwriting method";
  EXPECT_EQ(page_.clicks, 1) << "the ninth key plays the click prompt";
  EXPECT_EQ(tmq_hmi_Input().cursor, 8);
  EXPECT_EQ(tmq_hmi_IsInputFull(), 1);
  EXPECT_EQ(page_.hooks.size(), 8u);

  // With the handwriting method active, the second box is filled too.
  page_.method = kHandwriting;
  tmq_hmi_ClearInputText();
  tmq_hmi_SetInputText(Edit(kEditChar, u'沙'));
  tmq_hmi_SetInputText(Edit(kEditChar, u'田'));
  EXPECT_EQ(page_.text[kHandwritingBox], u"沙田");
}

TEST_F(InputCore, EditsAtACursorInsideTheText) {
  Type(u"北京");
  // Typing left the cursor behind the last character, at 2; this puts it between the two.
  tmq_hmi_Input().cursor = 1;
  tmq_hmi_SetInputText(Edit(kEditChar, u'东'));
  EXPECT_EQ(Text(), u"北东京");
  EXPECT_EQ(tmq_hmi_Input().cursor, 2);
  tmq_hmi_SetInputText(Edit(kEditBackspace));
  EXPECT_EQ(Text(), u"北京");
  EXPECT_EQ(tmq_hmi_Input().cursor, 1);
  // Clear removes only what lies before the cursor: with the cursor at 1 in 北京, 北 goes and the
  // cursor drops to 0.
  tmq_hmi_SetInputText(Edit(kEditClear));
  EXPECT_EQ(Text(), u"京") << "characters after the cursor stay";
  EXPECT_EQ(tmq_hmi_Input().cursor, 0);
  EXPECT_EQ(page_.text[kKeyboardBox], u"京");
  EXPECT_EQ(tmq_hmi_Input().lastEditKind, kEditClear);
}

TEST_F(InputCore, BackspaceThatEmptiesTheTextReachesTheHooks) {
  Type(u"沙");
  page_.hooks.clear();
  // The box is now empty, and appending an empty text runs no hook, so this call can only come
  // from the core asking for the hook itself.
  tmq_hmi_SetInputText(Edit(kEditBackspace));
  ASSERT_EQ(page_.hooks.size(), 1u);
  EXPECT_EQ(page_.hooks[0].box, kKeyboardBox);
  EXPECT_EQ(page_.hooks[0].typing, 1);

  page_.method = kHandwriting;
  Type(u"田");
  page_.hooks.clear();
  // One hook, two calls: the keyboard box's hook runs for its own box and then again for the
  // handwriting box, which has no hook.
  tmq_hmi_SetInputText(Edit(kEditBackspace));
  ASSERT_EQ(page_.hooks.size(), 2u);
  EXPECT_EQ(page_.hooks[1].box, kHandwritingBox);
  EXPECT_EQ(page_.hooks[1].typing, 0) << "the second call runs with the typing flag cleared";
}

// With one box missing, neither typing nor clearing touches the text or runs a hook, yet the kind
// of the last edit is still noted.
TEST_F(InputCore, EditsNeedBothBoxes) {
  page_.boxes[kHandwritingBox] = false;
  Type(u"ab");
  tmq_hmi_SetInputText(Edit(kEditClear));
  EXPECT_EQ(Text(), u"");
  EXPECT_EQ(tmq_hmi_Input().lastEditKind, kEditClear);
  EXPECT_TRUE(page_.hooks.empty());
}

TEST_F(InputCore, TheTextNeverPassesItsBuffer) {
  // Written straight into the state, past the range check of tmq_hmi_SetInputMaxLength, so only
  // the buffer limit can stop the typing.
  tmq_hmi_Input().maxLength = 200;  // a page that stored a length beyond the buffer
  Type(u"新城市广场沙田正街十八号沙田新城市广场一期");
  EXPECT_EQ(tmq_hmi_TextLength(tmq_hmi_Input().text), kMaxChars);
  EXPECT_EQ(tmq_hmi_Input().cursor, kMaxChars);
  // The terminator sits right behind the last allowed character.
  EXPECT_EQ(tmq_hmi_Input().text[kMaxChars], 0);
}

TEST_F(InputCore, ReadingTheBoxTakesTwentyUnits) {
  // 25 letters, of which a to t are taken in. The text also becomes the searched text, so the two
  // agree afterwards.
  page_.text[kKeyboardBox] = u"abcdefghijklmnopqrstuvwxy";
  tmq_hmi_ReadInputBox();
  EXPECT_EQ(Text(), u"abcdefghijklmnopqrst");
  EXPECT_EQ(std::u16string(tmq_hmi_Input().searchedText), Text());
  EXPECT_EQ(tmq_hmi_Input().cursor, 20);
}

TEST_F(InputCore, HintOfThePageOnTop) {
  struct Case {
    const char* page;
    bool names;
    const char16_t* hint;
  };
  const Case cases[] = {
      {"S1", false, u"请输入首字母"},
      {"S1", true, u"请输入关键字"},
      {"S412", false, u"请输入首字母"},
      {"S3", true, u"请输入关键字"},
      {"S7", false, u"请输入地址首字母"},
      {"S71", true, u"请输入分组名"},
      {"S5", false, u"请输入城市首字母"},
      {"S0", true, u"请输入城市名"},
      {"S81", true, u"请输入路名"},
      {"S8", false, u"请输入路名首字母"},
      {"S9", true, u"请输入景点名"},
      {"S01", false, u"<70>"},
      {"M9", true, u"<70>"},
  };
  // S01 gets the general string rather than the city hint of S0, so a name is not matched by its
  // beginning alone there.
  for (const Case& c : cases) {
    page_.name = c.page;
    EXPECT_EQ(std::u16string(tmq_hmi_GetInputHint(false, c.names)), c.hint) << c.page;
  }
  // The first argument overrides the page: the name is still M9 from the last case, yet string 71
  // comes back.
  EXPECT_EQ(std::u16string(tmq_hmi_GetInputHint(true, false)), u"<71>");
}

// ---- keyword history ----

std::vector<std::u16string> History() {
  std::vector<std::u16string> v;
  tmq_hmi_SelectHistoryList();
  for (int32_t i = 0; i < tmq_hmi_GetHistoryCount(); ++i) {
    char16_t k[hh::kKeywordUnits + 1];
    tmq_hmi_GetHistoryItem(i, k);
    v.push_back(k);
  }
  return v;
}
void Record(const std::u16string& keyword) {
  TmqInputState& in = tmq_hmi_Input();
  // Zeroes the whole buffer first, so a short keyword is terminated and keeps no tail of a longer
  // one before it. The keyword must leave room for that terminator.
  std::fill(std::begin(in.historyKeyword), std::end(in.historyKeyword), 0);
  std::copy(keyword.begin(), keyword.end(), in.historyKeyword);
  tmq_hmi_RecordKeyword();
}
using Keywords = std::vector<std::u16string>;

TEST_F(InputCore, HistoryKeepsFiveKeywordsMostRecentFirst) {
  // The second 沙田 moves the existing copy to the front instead of adding one. Four more keywords
  // then fill the list of five and push out shatin, by then the oldest.
  for (auto k : {u"沙田", u"shatin", u"沙田", u"大围", u"火炭", u"马鞍山", u"乌溪沙"}) Record(k);
  EXPECT_EQ(History(), (Keywords{u"乌溪沙", u"马鞍山", u"火炭", u"大围", u"沙田"})) << "one copy of 沙田";
  Record(u"新城市广场");
  EXPECT_EQ(History(), (Keywords{u"新城市广场", u"乌溪沙", u"马鞍山", u"火炭", u"大围"}));
  // 火炭 stands fourth here and moves to the front; the three before it shift down and 大围 keeps its
  // place, so nothing is lost.
  Record(u"火炭");
  EXPECT_EQ(History(), (Keywords{u"火炭", u"新城市广场", u"乌溪沙", u"马鞍山", u"大围"}));
  Record(u"田");
  EXPECT_EQ(History().front(), u"火炭") << "one-character keywords are not recorded";
  page_.method = kHandwriting;
  Record(u"大学");
  EXPECT_EQ(History().front(), u"火炭") << "handwriting records only through its OK key";
}

TEST_F(InputCore, HistoryIsKeptPerPageAndInputKind) {
  Record(u"shatin");
  // The digits method with the name button shown selects the names list; going back to pinyin
  // below selects the letters list, although the button stays shown.
  page_.nameButton = true;
  page_.method = kDigits;
  Record(u"沙田");
  EXPECT_EQ(History(), (Keywords{u"沙田"})) << "names list";
  page_.method = kPinyin;
  EXPECT_EQ(History(), (Keywords{u"shatin"})) << "letters list";
  page_.name = "S9";
  EXPECT_TRUE(History().empty());
  page_.name = "K2";
  Record(u"加油站");
  page_.name = "K2_A";
  EXPECT_EQ(History(), (Keywords{u"加油站"})) << "the second instance shares K2's list";
  page_.name = "S0";
  Record(u"香港");
  // Read item by item, because History() would take the picker's extra row for a keyword.
  tmq_hmi_SelectHistoryList();
  char16_t first[hh::kKeywordUnits + 1];
  EXPECT_EQ(tmq_hmi_GetHistoryItem(0, first), 0) << "the district picker records nothing";
  EXPECT_EQ(tmq_hmi_GetHistoryCount(), 1) << "only its own extra row";
}

TEST_F(InputCore, TheThirtyThirdPageGetsNoHistory) {
  // Recording on a page without an entry claims a free one, so after this loop every entry has an
  // owner.
  for (int i = 0; i < hh::kEntries; ++i) {
    page_.name = "P" + std::to_string(i);
    Record(u"沙田");
    EXPECT_EQ(History().size(), 1u) << page_.name;
  }
  page_.name = "S1";
  // No entry is taken away from another page: the lookup fails, and with no current history the
  // record below has nowhere to go.
  EXPECT_EQ(tmq_hmi_FindHistoryEntry("S1.lay"), -1);
  Record(u"沙田");
  EXPECT_TRUE(History().empty());
  EXPECT_EQ(tmq_hmi_Input().currentHistory, nullptr);
  page_.name = "P3";
  EXPECT_EQ(History(), (Keywords{u"沙田"})) << "the owners keep theirs";
}

TEST_F(InputCore, PickingAKeywordTakesItInAndSearchesAtOnce) {
  tmq_hmi_Input().searchKind = hmi_search::kKeyword;
  // The list now reads 沙田, 火炭, 大围, so row 2, counted from 0, is 大围.
  for (auto k : {u"大围", u"火炭", u"沙田"}) Record(k);
  page_.runChangeHandler = true;
  *tmq_hmi_InputServices().typingFlag = 1;
  tmq_hmi_OnHistoryButton(kHistoryRowFirstId + 2);
  EXPECT_EQ(Text(), u"大围");
  EXPECT_EQ(page_.text[kKeyboardBox], u"大围");
  EXPECT_EQ(page_.text[kHandwritingBox], u"大围");
  EXPECT_EQ(tmq_hmi_Input().cursor, 2);
  EXPECT_EQ(History(), (Keywords{u"大围", u"沙田", u"火炭"}));
  ASSERT_EQ(page_.hooks.size(), 1u) << "the handwriting box's hook runs only when the first box has none";
  EXPECT_EQ(page_.hooks[0].typing, 0);
  EXPECT_EQ(page_.searches, (Keywords{u"大围"})) << "no delay";
  EXPECT_EQ(page_.timerStarts, 0);
  EXPECT_EQ(*tmq_hmi_InputServices().typingFlag, 1) << "restored";
  // The five rows have ids 0 to 4 above the first, so 5 is the first id that is not a row.
  EXPECT_EQ(tmq_hmi_OnHistoryButton(kHistoryRowFirstId + 5), -1);
}

TEST_F(InputCore, PickingAnEmptyRowKeepsTheHistory) {
  for (auto k : {u"大围", u"火炭"}) Record(k);
  // Only rows 0 and 1 are filled; picking row 3 must neither reorder the list nor change the text.
  tmq_hmi_PickHistoryItem(3);
  EXPECT_EQ(History(), (Keywords{u"火炭", u"大围"}));
  EXPECT_EQ(Text(), u"");
}

TEST_F(InputCore, HistoryFileReadsBackByteForByte) {
  // The second keyword has 6 + 10 + 5 = 21 units and fills its slot, which checks that a keyword
  // without spare room survives the file.
  for (auto k : {u"沙田", u"shatin1234567890abcde", u"新城市广场"}) Record(k);
  page_.name = "S9";
  Record(u"万佛寺");
  std::vector<uint8_t> before(tmq_hmi_Params().queryHistory, tmq_hmi_Params().queryHistory + hh::kTableSize);
  const std::vector<uint8_t> file = Read(Param("QueryHistory.qvd"));
  ASSERT_EQ(file.size(), kUdFileHeaderSize + hh::kTableSize);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), file.begin() + kUdFileHeaderSize));

  // Wiped so that whatever is found after the load must have come from the file.
  std::memset(tmq_hmi_Params().queryHistory, 0, hh::kTableSize);
  ASSERT_EQ(tmq_hmi_LoadQueryHistory(), 0);
  tmq_hmi_SetHistoryTable(tmq_hmi_Params().queryHistory);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), tmq_hmi_Params().queryHistory));
  EXPECT_EQ(History(), (Keywords{u"万佛寺"}));
  page_.name = "S1";
  EXPECT_EQ(History(), (Keywords{u"新城市广场", u"shatin1234567890abcde", u"沙田"})) << "a full 21-unit slot";
}

// A failed load copies the file to a .bad name, empties the table in memory and writes a valid
// empty file, so the next load succeeds.
TEST_F(InputCore, DamagedHistoryFilesAreKeptAside) {
  Record(u"沙田");
  const std::vector<uint8_t> good = Read(Param("QueryHistory.qvd"));
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"flipped byte", [](std::vector<uint8_t>& f) { f[kUdFileHeaderSize + 40] ^= 0x55; }},
      {"truncated", [](std::vector<uint8_t>& f) { f.resize(kUdFileHeaderSize + 100); }},
      {"header only", [](std::vector<uint8_t>& f) { f.resize(kUdFileHeaderSize / 2); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = good;
    c.damage(f);
    Write(Param("QueryHistory.qvd"), f);
    // Removes the copy of the previous case, so the comparison below sees only what this load
    // wrote.
    std::filesystem::remove(Param("QueryHistory.qvd.bad"));
    EXPECT_EQ(tmq_hmi_LoadQueryHistory(), -1) << c.what;
    EXPECT_EQ(Read(Param("QueryHistory.qvd.bad")), f) << c.what;
    tmq_hmi_SetHistoryTable(tmq_hmi_Params().queryHistory);
    EXPECT_TRUE(History().empty()) << c.what;
    EXPECT_EQ(tmq_hmi_LoadQueryHistory(), 0) << c.what << ": an empty table was written";
  }
}

// A table whose entries a faulty writer left inconsistent.
TEST_F(InputCore, CheckingTheTableMendsDamagedEntries) {
  std::vector<uint8_t> t(hh::kTableSize, 0);
  auto entry = [&](int i) { return t.data() + i * hh::kEntrySize; };
  // The list is given as a byte offset inside the entry; slots follow at kKeywordSize and each
  // unit takes two bytes.
  auto put = [&](int i, int list, int slot, const std::u16string& k) {
    for (size_t n = 0; n < k.size(); ++n) wr_u16(entry(i) + list + slot * hh::kKeywordSize + 2 * n, k[n]);
  };
  // Seven bytes are the six characters of the name and its terminator.
  std::memcpy(entry(0), "S1.lay", 7);
  put(0, hh::kLetters, 0, u"沙田");
  put(0, hh::kLetters, 2, u"大围");            // a hole before it
  std::memset(entry(1), 'A', hh::kOwnerSize);  // owner without terminator
  put(1, hh::kNames, 0, u"火炭");
  put(2, hh::kNames, 1, u"马鞍山");  // a free entry with a keyword
  std::memcpy(entry(3), "S9.lay", 7);
  put(3, hh::kNames, 0, u"万佛寺");
  // Entries 0, 1 and 2 are mended and counted; entry 3 is consistent and is left alone.
  EXPECT_EQ(tmq_hmi_CheckHistoryTable(t.data(), t.size()), 3);
  // The range runs from entry 1 up to the start of entry 3, so it covers the two entries that had
  // no usable owner. They are wiped whole, keywords included.
  EXPECT_TRUE(std::all_of(entry(1), entry(3), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(tmq_hmi_CheckHistoryTable(t.data(), t.size()), 0) << "a checked table stays";
  // A table of any other size is refused.
  EXPECT_EQ(tmq_hmi_CheckHistoryTable(t.data(), t.size() - 1), -1);
  std::memcpy(tmq_hmi_Params().queryHistory, t.data(), t.size());
  tmq_hmi_SetHistoryTable(tmq_hmi_Params().queryHistory);
  // The hole is closed by moving 大围 up; both keywords are kept.
  EXPECT_EQ(History(), (Keywords{u"沙田", u"大围"}));
  EXPECT_EQ(tmq_hmi_FindHistoryEntry("S9.lay"), 3);
  EXPECT_EQ(tmq_hmi_FindHistoryEntry("S3.lay"), 1) << "the freed entry is claimed";
}

TEST_F(InputCore, ClearingTheHistoryEmptiesEveryList) {
  Record(u"沙田");
  tmq_hmi_ClearKeywordHistory();
  // The owners are wiped along with the keywords, so every entry is free again.
  EXPECT_TRUE(std::all_of(tmq_hmi_Params().queryHistory, tmq_hmi_Params().queryHistory + hh::kTableSize,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(History().empty());
}

// ---- search run ----

TEST_F(InputCore, CompareTypedText) {
  struct Case {
    const char16_t* text;
    const char* code;
    int result;
  };
  // 2 means equal, 0 means the text is a beginning of the code and may still become it, and 1
  // means it cannot. The empty text counts as a beginning, one character too many gives 1, and
  // case matters.
  const Case cases[] = {{u"JJJJJJ", "JJJJJJ", 2},  {u"JJJ", "JJJJJJ", 0},   {u"", "JJJJJJ", 0},
                        {u"JJJJJJJ", "JJJJJJ", 1}, {u"*380#", "*380#", 2},  {u"*38", "*380#", 0},
                        {u"沙田", "*380#", 1},     {u"jjjjjj", "JJJJJJ", 1}};
  for (const Case& c : cases) EXPECT_EQ(tmq_hmi_CompareTypedText(c.text, c.code), c.result) << std::string(c.code);
}

// Connects typing to the search: each key runs the box's hook, the hook calls the change handler,
// and the handler starts the timer or acts at once.
class SearchRun : public InputCore {
 protected:
  void SetUp() override {
    InputCore::SetUp();
    tmq_hmi_Input().searchKind = hmi_search::kKeyword;
    tmq_hmi_SetInputMaxLength(8);
    page_.runChangeHandler = true;
  }
  // Runs the stored callback without clearing it. The assertion leaves only this helper, so a test
  // goes on after a missing timer.
  void FireTimer() {
    ASSERT_NE(page_.timer, nullptr);
    page_.timer();
  }
};

TEST_F(SearchRun, QuickTypingGivesOneRunAfterTheLastKey) {
  // The first character alone is too short to search and starts no timer; the second and third
  // each start one.
  Type(u"沙田站");
  EXPECT_TRUE(page_.searches.empty());
  EXPECT_EQ(page_.timerStarts, 2) << "the second and third keys restart the delay";
  // Set before the timer fires, because the search stub returns it during the run.
  page_.count = 3;
  FireTimer();
  EXPECT_EQ(page_.searches, (Keywords{u"沙田站"}));
  EXPECT_EQ(std::u16string(tmq_hmi_Input().searchedText), u"沙田站");
  EXPECT_EQ(std::u16string(tmq_hmi_Input().historyKeyword), u"沙田站");
  EXPECT_EQ(page_.noResults, 0);
  EXPECT_EQ(page_.ordering, hmi_search::kSuggested);
}

// The order a keyword run asks for: by distance, or suggested with the
// results that have parts first when the configuration says so at the time
// of the run (the shell binds it after the services are joined).
TEST_F(SearchRun, TheOrderAskedFollowsTheSortSettingAndTheConfiguration) {
  // Static so that the capture-free lambdas below can read them; they are changed per case after
  // being bound, which shows that the values are read at the time of the run.
  static uint8_t four_s = 0, sort = 0;
  tmq_hmi_InputServices().fourSOrdering = [] { return four_s; };
  tmq_hmi_InputServices().sortOrder = [] { return sort; };
  // A sort of 1 asks for order 1 whatever the other value is. With sort 0 the order is 4, or 12
  // when fourS is set.
  const struct {
    uint8_t fourS, sort;
    int32_t want;
  } cases[] = {{0, 0, 4}, {1, 0, 12}, {1, 1, 1}, {0, 1, 1}};
  for (const auto& c : cases) {
    four_s = c.fourS;
    sort = c.sort;
    page_.ordering = -1;
    // Two characters are enough to start the timer.
    Type(u"ST");
    FireTimer();
    EXPECT_EQ(page_.ordering, c.want) << int(c.fourS) << " " << int(c.sort);
    // Empties the text, so the next case types from the start and does not extend this one.
    tmq_hmi_SetInputText(Edit(kEditClear));
  }
  tmq_hmi_InputServices().fourSOrdering = nullptr;
  tmq_hmi_InputServices().sortOrder = nullptr;
}

TEST_F(SearchRun, ARunForAnotherPageIsDropped) {
  Type(u"shatin");
  // The page changes between the last key and the timer, as when the user leaves while the delay
  // runs.
  page_.name = "B01";
  FireTimer();
  EXPECT_TRUE(page_.searches.empty());
}

TEST_F(SearchRun, HiddenCodesOpenTheirPages) {
  Type(u"JJJ");
  // Typing has already called the stub, so the count restarts just before the run.
  page_.noResultsCalls = 0;
  FireTimer();
  EXPECT_EQ(page_.searches, (Keywords{u"JJJ"})) << "a prefix of the code searches";
  EXPECT_EQ(page_.noResultsCalls, 1) << "only the search state touches the no-results image";
  // Added to the three letters already there, this completes the code: its page opens and no
  // second search is made.
  Type(u"JJJ");
  FireTimer();
  EXPECT_EQ(page_.opened, (std::vector<std::string>{"D6"}));
  EXPECT_EQ(page_.searches.size(), 1u);
  EXPECT_EQ(tmq_hmi_CodeFlag(), 1);

  tmq_hmi_SetInputText(Edit(kEditClear));
  Type(u"*380#");
  FireTimer();
  EXPECT_EQ(page_.opened.back(), "M4");
  EXPECT_EQ(Text(), u"");
  EXPECT_EQ(page_.text[kKeyboardBox], u"");
  page_.name = "S9";
  tmq_hmi_SetInputText(Edit(kEditChar, u'J'));
  // With the J typed above this makes six, the same text that opened D6 on S1, but now it is
  // searched.
  Type(u"JJJJJ");
  FireTimer();
  EXPECT_EQ(page_.searches.back(), u"JJJJJJ") << "the codes belong to the keyword page";
}

TEST_F(SearchRun, NoResultsShownOnlyForTheSearchedText) {
  page_.count = 0;
  Type(u"沙田");
  page_.noResultsCalls = 0;
  FireTimer();
  EXPECT_EQ(page_.noResults, 1);
  // The run sets the image when it gets no results, and the state update that follows sets it once
  // more.
  EXPECT_EQ(page_.noResultsCalls, 2) << "the run and the search state";
  page_.noResults = -1;
  tmq_hmi_UpdateSearchState(hmi_search::kKeyword);
  EXPECT_EQ(page_.noResults, 1);
  // Overwrites the terminator of 沙田. The typed text now differs from the searched one, so the old
  // empty result says nothing about it and the image is hidden.
  tmq_hmi_Input().text[2] = u'站';  // typed, not yet searched
  tmq_hmi_UpdateSearchState(hmi_search::kKeyword);
  EXPECT_EQ(page_.noResults, 0);
}

TEST_F(SearchRun, ShortTextClearsTheResults) {
  // One character is below the search length: old results are cleared at once instead of a run
  // being started.
  Type(u"沙");
  EXPECT_EQ(page_.clears, 1);
  EXPECT_EQ(page_.noResults, 0);
  EXPECT_TRUE(page_.opened.empty());
  tmq_hmi_SetInputText(Edit(kEditBackspace));
  EXPECT_EQ(page_.clears, 2);
  EXPECT_EQ(page_.opened, (std::vector<std::string>{"keyboard"})) << "an empty box shows the keyboard again";
  EXPECT_TRUE(page_.searches.empty());
  EXPECT_EQ(page_.timer, nullptr);
}

TEST_F(SearchRun, HandwritingWaitsForItsOkKey) {
  // The method stays pinyin, so the text still goes to the keyboard box; the keyboard being shown
  // is what holds back the timer.
  page_.handwritingShown = true;
  Type(u"沙田");
  EXPECT_EQ(page_.timer, nullptr);
  EXPECT_TRUE(page_.searches.empty());
  *tmq_hmi_InputServices().typingFlag = 0;  // the OK key clears it and calls the hook
  tmq_hmi_OnKeywordChanged(kKeyboardBox);
  EXPECT_EQ(page_.searches, (Keywords{u"沙田"}));
}

// The district list page S5 and the district picker S0.
class DistrictRun : public InputCore {
 protected:
  using Runs = std::vector<std::pair<std::u16string, int32_t>>;
  // Puts the page, search kind and district in place and chooses the change handler under test,
  // leaving the first box without a hook so that typing does not run it.
  void Open(const char* page, uint8_t kind, int32_t district, int32_t (*hook)(int)) {
    page_.name = page;
    tmq_hmi_Input().searchKind = kind;
    tmq_hmi_Input().districtCode = district;
    hook_ = hook;
    page_.hasHook[kKeyboardBox] = false;  // the hook runs through Change()
  }
  // Types everything first and then runs the handler once with the typing flag set, so a text
  // gives one change however long it is.
  void TypeAndChange(const std::u16string& s) {
    Type(s);
    *tmq_hmi_InputServices().typingFlag = 1;
    hook_(kKeyboardBox);
  }
  int32_t (*hook_)(int) = nullptr;
};

TEST_F(DistrictRun, DistrictListSearchesTheChosenDistrictOrAll) {
  // The district handed over depends on text and choice: a chosen district is passed as it is;
  // without one, a text is searched under kNoDistrictWithText and an empty box passes 0. Only a
  // chosen district with an empty box counts as the whole district.
  const struct {
    int32_t district;
    const char16_t* text;
    Runs runs;
    uint8_t whole;
  } cases[] = {
      {0, u"沙田", {{u"沙田", hmi_search::kNoDistrictWithText}}, 0},
      {852000, u"沙田", {{u"沙田", 852000}}, 0},
      {852000, u"", {{u"", 852000}}, 1},
      {0, u"", {{u"", 0}}, 0},
  };
  for (const auto& c : cases) {
    page_.districtRuns.clear();
    tmq_hmi_ClearInputText();
    Open("S5", hmi_search::kDistrictList, c.district, tmq_hmi_OnDistrictTextChanged);
    page_.count = 2;
    TypeAndChange(c.text);
    // Fires the delay only if the change left one pending.
    if (page_.timer != nullptr) page_.timer();
    EXPECT_EQ(page_.districtRuns, c.runs) << c.district;
    EXPECT_EQ(tmq_hmi_Input().wholeDistrict, c.whole) << c.district;
    EXPECT_EQ(tmq_hmi_Input().textPresent, c.text[0] != 0 ? 1 : 0);
    EXPECT_EQ(page_.noResults, 0);
  }
}

TEST_F(DistrictRun, DistrictPickerListsTheWholeDistrictForAnEmptyBox) {
  Open("S0", hmi_search::kArea, 852000, tmq_hmi_OnAreaTextChanged);
  page_.wholeEntry = true;
  page_.count = 0;
  // Called directly with nothing typed, as when the picker has just opened.
  tmq_hmi_OnAreaTextChanged(kKeyboardBox);
  EXPECT_EQ(page_.districtRuns, (Runs{{u"", 852000}})) << "at once, without the timer";
  EXPECT_EQ(tmq_hmi_Input().wholeDistrict, 1);
  EXPECT_EQ(page_.noResults, 0) << "an empty text never shows the no-results image";

  page_.districtRuns.clear();
  // Without a district the picker passes kAnyDistrict for a text, where the list page S5 passes
  // kNoDistrictWithText.
  tmq_hmi_Input().districtCode = 0;
  TypeAndChange(u"沙田");
  EXPECT_TRUE(page_.districtRuns.empty());
  page_.timer();
  EXPECT_EQ(page_.districtRuns, (Runs{{u"沙田", hmi_search::kAnyDistrict}}));
  EXPECT_EQ(tmq_hmi_Input().wholeDistrict, 0);
  EXPECT_EQ(tmq_hmi_Input().textPresent, 1);
}

TEST_F(DistrictRun, HandwritingWaitsOnThePicker) {
  Open("S0", hmi_search::kArea, 852000, tmq_hmi_OnAreaTextChanged);
  page_.handwritingShown = true;
  TypeAndChange(u"沙田");
  // The shown handwriting keyboard holds the run back here too, even with a district chosen and
  // two characters typed.
  EXPECT_EQ(page_.timer, nullptr);
  EXPECT_TRUE(page_.districtRuns.empty());
}

// ---- the text in its box ----

TEST_F(InputCore, TextMetricsAndHitIndex) {
  const char16_t* text = u"沙田ab";  // widths 20, 20, 10, 10 at font size 20
  // The width starts with one gap of 3, and each character adds its own width and a further gap. A
  // count beyond the end stops at the text: 3 + 23 + 23 + 13 + 13 = 75.
  EXPECT_EQ(tmq_hmi_TextWidth(text, 20, 3, 0), 3);
  EXPECT_EQ(tmq_hmi_TextWidth(text, 20, 3, 2), 3 + 23 + 23);
  EXPECT_EQ(tmq_hmi_TextWidth(text, 20, 3, 99), 3 + 23 + 23 + 13 + 13);
  // Character 0 spans 3..23 from the left (middle 13), character 1 26..46 (middle 36).
  const std::pair<int32_t, int32_t> left[] = {{0, 0}, {12, 0}, {14, 1}, {35, 1}, {37, 2}, {200, 4}};
  for (auto [offset, index] : left) EXPECT_EQ(tmq_hmi_TextHitIndex(text, 20, 3, offset, 0), index) << offset;
  // From the right: "b" spans 3..13 (middle 8), "a" 16..26 (middle 21).
  const std::pair<int32_t, int32_t> right[] = {{0, 4}, {7, 4}, {9, 3}, {22, 2}, {500, 0}};
  for (auto [offset, index] : right)
    EXPECT_EQ(tmq_hmi_TextHitIndex(text, 20, 3, offset, kRightAligned), index) << offset;
}

TEST_F(InputCore, LongTextTurnsRightAlignedAndBack) {
  const TmqInputBoxGeometry box{100, 50, 200, 30, 5, 20};
  const std::u16string text = u"香港特别行政区新界沙田区沙田正街十八号新";  // 20 ideographs, 463 pixels
  // Up to the cursor the text takes 3 + 3 * 23 = 72 pixels, well inside a box 200 wide.
  EXPECT_EQ(tmq_hmi_FitInputText(text.c_str(), 3, 0, box), 0) << "the cursor is still visible";
  // Nine characters need 3 + 9 * 23 = 210 pixels, more than the box has.
  EXPECT_EQ(tmq_hmi_FitInputText(text.c_str(), 9, 0, box), kRightAligned) << "the cursor passed the box";
  // An overlong text that is already right-aligned is not turned back merely because the cursor
  // moved left, so it does not jump while being edited.
  EXPECT_EQ(tmq_hmi_FitInputText(text.c_str(), 3, kRightAligned, box), kRightAligned) << "left as it was";
  EXPECT_EQ(tmq_hmi_FitInputText(u"沙田", 2, kRightAligned, box), 0) << "a text that fits";
  // Only the alignment bit is dropped; other flags pass through.
  EXPECT_EQ(tmq_hmi_FitInputText(u"", 0, kRightAligned | kCentreV, box), kCentreV);

  Type(text);
  tmq_hmi_Input().boxFlags = kRightAligned;
  tmq_hmi_Input().noProvisional = 0;
  // The touch shows the other end of the overlong text: near the left edge it turns left-aligned,
  // near the right edge right-aligned again.
  EXPECT_EQ(tmq_hmi_MoveCursorToTouch(box, box.x + 10), 1);  // near the left edge
  EXPECT_EQ(tmq_hmi_Input().boxFlags & kRightAligned, 0);
  EXPECT_LT(tmq_hmi_Input().cursor, static_cast<int16_t>(text.size()));
  EXPECT_EQ(tmq_hmi_Input().noProvisional, 1);
  EXPECT_EQ(tmq_hmi_Input().cursorShown, 1);
  tmq_hmi_MoveCursorToTouch(box, box.x + box.width - 10);  // near the right edge
  EXPECT_EQ(tmq_hmi_Input().boxFlags & kRightAligned, kRightAligned);
}

TEST_F(InputCore, TouchPutsTheCursorBeforeOrAfterTheCharacter) {
  const TmqInputBoxGeometry box{0, 0, 400, 30, 5, 20};
  Type(u"沙田");
  // The text starts at the inner margin of 5 and a gap of 3, so 沙 spans 8 to 28 in the box with
  // its middle at 18. A touch at 23 lies behind the middle, one at 13 before it.
  tmq_hmi_MoveCursorToTouch(box, 5 + 3 + 15);  // right half of 沙
  EXPECT_EQ(tmq_hmi_Input().cursor, 1);
  tmq_hmi_MoveCursorToTouch(box, 5 + 3 + 5);  // left half of 沙
  EXPECT_EQ(tmq_hmi_Input().cursor, 0);
}

TEST_F(InputCore, CursorBlinksOnlyWithAPeriodAndOnItsPage) {
  static int starts = 0, kills = 0, redraws = 0;
  // Statics keep their values between runs in one process, so each run counts from zero.
  starts = kills = redraws = 0;
  TmqInputServices& s = tmq_hmi_InputServices();
  s.startCursorTimer = [](uint32_t, void (*)()) { ++starts; };
  s.killCursorTimer = [] { ++kills; };
  s.requestRedraw = [] { ++redraws; };
  EXPECT_EQ(tmq_hmi_StartCursorTimer(), 0);
  EXPECT_EQ(starts, 0) << "no period, no timer";
  s.cursorBlinkMs = [] { return uint16_t{500}; };
  EXPECT_EQ(tmq_hmi_StartCursorTimer(), 1);
  EXPECT_EQ(starts, 1);
  tmq_hmi_Input().cursorShown = 1;
  // One tick flips the cursor from shown to hidden, asks for a redraw and starts the next period.
  tmq_hmi_OnCursorTimer();
  EXPECT_EQ(tmq_hmi_Input().cursorShown, 0);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(starts, 2) << "the one-shot timer is started again";
  page_.name = "B01";
  // Earlier calls may have killed a timer too, so only the difference is checked.
  const int killed = kills;
  tmq_hmi_OnCursorTimer();
  EXPECT_EQ(kills, killed + 1) << "another page on top stops it";
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(redraws, 1);
}

}  // namespace
