// The system pages on the device's own layouts (data/ui/layouts): the
// start-up warning and exit dialogs, the message boxes' host pages, the main
// menus, the share links, the version pages, the reminders, the
// demonstration menus and the help layer, each opened through its entry of
// the all-pages table.
#include "hmi/pages/system_pages/system_pages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hmi/commands/dispatcher.h"
#include "hmi/reminders/reminder_dates.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/all_pages.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"
#include "ui/pages/widget_cache.h"
#include "ui/shared_fixture.h"

namespace {

// Collects what the pages ask of their services. It is a global because the services are plain
// function pointers, whose lambdas cannot capture the fixture. Fields such as routeHeld and
// planResult work the other way: tests set them to steer what a service answers.
struct Log {
  std::vector<std::string> opened;
  std::vector<int32_t> transitions;
  std::vector<int32_t> resourceSets;
  int closes = 0, saves = 0, tipSaves = 0, infoSaves = 0, restores = 0;
  int32_t routeHeld = 0, planResult = 0, centreX = 0, centreY = 0;
  std::vector<int32_t> suspended;
  std::vector<std::pair<int, int>> entered;  // the run state's start-up byte and route-resume flag
  std::string demo;
};
Log g;

TmqPageTable g_table;

// Serves both the tests and the pages' openPage service. The name is logged before the search, so
// a test can see a request even for a page that does not open. The layout name is looked up in the
// page table, except for M012, which brings its own descriptor. The result is 0 when no entry
// matches.
int32_t OpenByName(const char* name) {
  g.opened.push_back(name);
  TmqPageManager* m = tmq_ui_GetPageManager();
  if (std::string(name) == "M012") return tmq_ui_OpenPage(m, tmq_hmi_M012_Descriptor()) != nullptr;
  const std::string layout = std::string(name) + ".lay";
  for (int n = 0; n < TMQ_UI_PAGE_ENTRIES; ++n) {
    TmqPageEntry* e = tmq_ui_PageEntry(&g_table, n);
    if (e->GetPageName == nullptr || layout != e->GetPageName()) continue;
    TmqPageDescriptor d{};
    tmq_ui_PageEntryDescriptor(e, &d);
    d.GetPageName = nullptr;  // named after the layout, as the engine opens its pages
    return tmq_ui_OpenPage(m, &d) != nullptr ? 1 : 0;
  }
  return 0;
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so a wrong path shows up later, as a
  // page that fails to open.
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The device's layouts of the pages, with a map page to lie over.
std::string DevicePackage() {
  std::string p = "package\nsize 800 480\n";
  for (const char* page :
       {"W",   "D0", "D05", "D1", "D2", "D21", "D3",  "M",    "M0", "D01", "D02", "D03",  "C",   "C1", "C2",  "C21",
        "C22", "D6", "D4",  "D5", "D7", "D9",  "M01", "M012", "M1", "M11", "M12", "M121", "M13", "H1", "H11", "H12"})
    p += ReadFile(std::string(NAVI_SOURCE_DIR) + "/data/ui/layouts/" + page + ".txt") + "\n";
  // A1, P and A6 need no controls here: the tests only look at which of them is on top or was
  // asked for, so one layer each is enough.
  p += "layout A1\npage 16689 A1 800 480\nlayer 0 layMap 0 0 800 480\n";
  p += "layout P\npage 80 P 800 480\nlayer 0 layP 0 0 800 480\n";
  p += "layout A6\npage 16694 A6 800 480\nlayer 0 layA6 0 0 800 480\n";
  // A help page with more bubbles than a page keeps.
  p += "layout H13\npage 1211708211 H13 800 480\nlayer 0 layHelp 0 0 800 480\n"
       "control button 0 btnReturn_H1 10 10 100 50\n";
  // BUBBLE0 to BUBBLE40 make forty-one, one above the limit of forty that the help page keeps.
  for (int k = 0; k < 41; ++k)
    p += "control label25 0 BUBBLE" + std::to_string(k) + " " + std::to_string(10 + k) + " 200 20 20\n";
  return p;
}

// Runs the system pages on a loaded layout package, with their services replaced by fakes that
// write to g. Each test starts with A1 as the bottom page, so a dialog that closes itself properly
// leaves A1 on top.
class SystemPages : public uitest::SharedFixture {
 protected:
  void SetUp() override {
    SharedFixture::SetUp();
    g = Log{};
    tmq_hmi_ResetSysPages();
    LoadPackage(DevicePackage());
    Install();
    // The handlers are joined first and the table is filled after them. OpenByName searches this
    // table, so both steps must be done before the first page opens below.
    tmq_hmi_JoinSystemPageHandlers();
    g_table = TmqPageTable{};
    tmq_ui_FillPageTableA(&g_table);
    TmqSysPagesServices& s = tmq_hmi_SysPagesServices();
    s.openPage = OpenByName;
    s.closeProgram = [] { ++g.closes; };
    s.saveSettings = [] { ++g.saves; };
    s.saveUpdateTip = [] { ++g.tipSaves; };
    s.saveUpdateInfo = [] { ++g.infoSaves; };
    s.setTransition = [](int32_t k) { g.transitions.push_back(k); };
    s.loadString = [](int32_t) -> const char16_t* { return u"text"; };
    s.routeHeld = [] { return g.routeHeld; };
    // The 16 is what the tests expect to find in g.suspended when a held route is put aside under
    // its own option.
    s.routeOption = [] { return 16; };
    s.suspendRoute = [](int32_t o) { g.suspended.push_back(o); };
    s.enterMap = [](uint8_t startup, uint8_t resume) { g.entered.emplace_back(startup, resume); };
    s.switchResourceSet = [](int32_t set) { g.resourceSets.push_back(set); };
    s.linkHost = "qr.example";
    // The log is emptied after A1 opens, so that g.opened holds only what the test itself caused.
    ASSERT_TRUE(OpenByName("A1"));
    g.opened.clear();
  }
  void TearDown() override {
    // Page handlers are registered outside the fixture and would outlive it, so every entry listed
    // here is set back to none before the next test joins its own.
    for (int n : {kSysEntryW,  kSysEntryD0,  kSysEntryD05, kSysEntryD1,   kSysEntryD2,  kSysEntryD21,
                  kSysEntryD3, kSysEntryM,   kSysEntryM0,  kSysEntryD01,  kSysEntryD02, kSysEntryD03,
                  kSysEntryC,  kSysEntryC1,  kSysEntryC2,  kSysEntryC21,  kSysEntryC22, kSysEntryD6,
                  kSysEntryD4, kSysEntryD5,  kSysEntryD7,  kSysEntryD71,  kSysEntryD9,  kSysEntryH1,
                  kSysEntryM1, kSysEntryM11, kSysEntryM12, kSysEntryM121, kSysEntryM13, kSysEntryM01})
      tmq_ui_SetPageHandlers(n, nullptr);
    tmq_hmi_ResetSysPages();
    SharedFixture::TearDown();
  }
  TmqSysPagesState& S() { return tmq_hmi_SysPagesState(); }
  // Calls the click handler directly, without a touch going through the page manager, so position,
  // visibility and the enabled state play no part. A missing widget or handler is reported and
  // gives -1, and the test goes on.
  int32_t Click(const char* name) {
    TmqUiHandle w = Named(name);
    EXPECT_NE(w, nullptr) << name;
    if (w == nullptr) return -1;
    TmqUiClickFn f = tmq_ui_Ops(w)->GetClickHandler(w);
    EXPECT_NE(f, nullptr) << name;
    return f != nullptr ? f(w) : -1;
  }
  static TmqUiEvent Key() {
    TmqUiEvent e{};
    e.kind = TMQ_UI_EV_KEY;
    e.state = TMQ_UI_KEY_DOWN;
    e.key = 3;
    return e;
  }
  static TmqUiEvent Press(int16_t x, int16_t y) {
    TmqUiEvent e{};
    e.kind = TMQ_UI_EV_TOUCH;
    e.state = TMQ_UI_TOUCH_PRESS;
    e.x = x;
    e.y = y;
    return e;
  }
  // The top page's input handler with the event.
  int32_t Input(const TmqUiEvent& e) {
    // Asks the top page's descriptor for its handler, so the event reaches that page alone. In the
    // results, 1 means the page consumed the event and 0 that it goes on, which is also the answer
    // of a page without a handler.
    TmqPageDescriptor d{};
    tmq_ui_PageOps(Top())->GetDescriptor(Top(), &d);
    return d.OnInput != nullptr ? d.OnInput(Top(), &e) : 0;
  }
  // A handle is read as the operations table of its own class, so Ticked and Tick may be given
  // toggle buttons only.
  static bool Ticked(TmqUiHandle box) { return reinterpret_cast<TmqToggleButtonOps*>(box)->GetChecked(box) != 0; }
  static void Tick(TmqUiHandle box, bool on) { reinterpret_cast<TmqToggleButtonOps*>(box)->SetChecked(box, on); }
  std::u16string Text(const char* name) { return TextOf(Named(name)); }
  TmqUiRect Bounds(const char* name) {
    TmqUiRect r{};
    TmqUiHandle w = Named(name);
    if (w != nullptr) w->GetBounds(w, &r);
    return r;
  }
};

// ---- start-up warning ----

TEST_F(SystemPages, TheWarningStoresTheSkipChoiceOnlyWhenAccepted) {
  S().warningSkippable = 1;
  S().warningAgain = 1;
  ASSERT_TRUE(OpenByName("W"));
  EXPECT_EQ(TopName(), "W");
  ASSERT_TRUE(Visible(Named("cbNoPrompt")));
  EXPECT_FALSE(Ticked(Named("cbNoPrompt")));
  // Ticked and rejected: nothing is saved, the program ends.
  Tick(Named("cbNoPrompt"), true);
  // Setting the tick does not tell the page anything. The click handler does: it reads the ticked
  // box and turns warningAgain from 1 to 0.
  Click("cbNoPrompt");
  EXPECT_EQ(S().warningAgain, 0);
  // closeProgram only counts here, so the warning page stays open and the same page can be
  // accepted afterwards.
  Click("btnReject");
  EXPECT_EQ(g.closes, 1);
  EXPECT_EQ(g.saves, 0);
  // Accepted: saved once, the map opens, the start-up byte says so.
  Click("btnAccept");
  EXPECT_EQ(g.saves, 1);
  EXPECT_EQ(g.opened.back(), "A1");
  EXPECT_EQ(S().startupByte, 2);
}

TEST_F(SystemPages, TheSkipBoxIsHiddenWhenTheWarningCannotBeSkipped) {
  S().warningSkippable = 0;
  // The box shows the opposite of warningAgain: 0 means the warning is not wanted again, so the
  // box appears ticked as soon as it may be shown.
  S().warningAgain = 0;
  ASSERT_TRUE(OpenByName("W"));
  EXPECT_FALSE(Visible(Named("cbNoPrompt")));
  // Ticked again at a later start when the stored choice says skip.
  S().warningSkippable = 1;
  ASSERT_TRUE(OpenByName("W"));
  EXPECT_TRUE(Ticked(Named("cbNoPrompt")));
}

TEST_F(SystemPages, AcceptingCountsStartsUpToThreeAndHandsTheRouteOn) {
  struct Case {
    uint8_t resume;
    int32_t held;
    std::vector<int32_t> suspended;
    // A route is put aside only when one is held. With the resume flag it is suspended with 0 and
    // offered again (flag 1), without it the route's own option 16 is used, and with nothing held
    // neither happens even if resuming was asked for.
    uint8_t resumeFlag;
  } cases[] = {{1, 2, {0}, 1}, {1, 0, {}, 0}, {0, 2, {16}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "resume " << int{c.resume} << " held " << c.held);
    // The counter must begin at 0 for each case, or the second case would start at its limit of 3
    // and save nothing.
    S() = TmqSysPagesState{};
    S().resumeRouteFlag = c.resume;
    g.routeHeld = c.held;
    g.suspended.clear();
    g.entered.clear();
    g.saves = 0;
    for (int start = 0; start < 4; ++start) {
      // Clearing the change mark makes each accept decide afresh whether to save. The counter goes
      // 1, 2, 3 and then stays, so three accepts save and the fourth changes nothing.
      S().settingsChanged = 0;  // a new start
      ASSERT_TRUE(OpenByName("W"));
      Click("btnAccept");
    }
    EXPECT_EQ(S().startCounter, 3);
    EXPECT_EQ(g.saves, 3) << "the fourth accept has nothing to save";
    // The four starts may each suspend the held route, so only the first entry is compared. The
    // minimum keeps the range valid when nothing was suspended.
    EXPECT_EQ(std::vector<int32_t>(g.suspended.begin(), g.suspended.begin() + std::min<size_t>(1, g.suspended.size())),
              c.suspended);
    EXPECT_EQ(S().routeResume, c.resumeFlag);
    // The map page reads both from the run state: the resume question is asked there.
    ASSERT_EQ(g.entered.size(), 4u);
    EXPECT_EQ(g.entered.back(), std::make_pair(2, int{c.resumeFlag}));
  }
}

TEST_F(SystemPages, TheExitDialogsEndTheProgram) {
  for (const char* page : {"D0", "D05"}) {
    SCOPED_TRACE(page);
    // The program does not really end on confirming, so the count is set back for the second
    // dialog.
    g.closes = 0;
    ASSERT_TRUE(OpenByName(page));
    EXPECT_EQ(tmq_ui_Item(Named("btnConfirm"))->userValue, 1u);
    Click("btnConfirm");
    EXPECT_EQ(g.closes, 1);
  }
}

// ---- message-box hosts ----

TEST_F(SystemPages, MessageBoxesOpenOnTheirHostPages) {
  // The host page follows from the kind of box and from whether it is timed. A plain kind 0 opens
  // D1 and a timed kind 6 opens D21, but a timed kind 13 uses D1 as well, so the page name alone
  // does not tell the two sorts apart.
  struct Case {
    bool timed;
    int32_t kind;
    const char* page;
  } cases[] = {{false, 0, "D1"}, {false, 1, "D2"}, {false, 12, "D3"}, {true, 6, "D21"},
               {true, 4, "D2"},  {true, 13, "D1"}, {true, 5, "D3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " kind " << c.kind);
    if (c.timed)
      tmq_ui_ShowTimedMessageBox(16, 0, c.kind, nullptr, u"Go?", 5000, 1, tmq_ui_GoBack, nullptr, nullptr, nullptr);
    else
      tmq_ui_ShowMessageBox(16, 0, c.kind, nullptr, u"Go?", 1, tmq_ui_GoBack, nullptr, nullptr, nullptr);
    EXPECT_EQ(TopName(), c.page);
    // Closing the box before the next case keeps each host directly above A1, which the following
    // check depends on.
    tmq_ui_Back(m_);
    EXPECT_EQ(TopName(), "A1");
  }
}

TEST_F(SystemPages, D3OpenedAloneShowsItsDefaultMessageAndABoxShowsItsOwn) {
  ASSERT_TRUE(OpenByName("D3"));
  const char* const kShownAlone[] = {"lblToolTip3", "imgExclamation4"};
  for (const char* name : {"lblToolTip", "lblToolTip1", "lblToolTip2", "lblToolTip3", "lblToolTip4", "lblToolTip5",
                           "imgExclamation1", "imgExclamation2", "imgExclamation3", "imgExclamation4",
                           "imgExclamation5", "imgExclamation6"}) {
    // Of the twelve label and picture widgets just two may show, so a widget left visible by the
    // layout is caught too.
    const bool shown = std::string(name) == kShownAlone[0] || std::string(name) == kShownAlone[1];
    EXPECT_EQ(Visible(Named(name)), shown) << name;
  }
  tmq_ui_Back(m_);
  // A box with a text too long for one line takes the second label; the
  // default message's label goes.
  std::u16string longText(40, u'长');
  tmq_ui_ShowMessageBox(16, 0, 12, nullptr, longText.c_str(), 1, tmq_ui_GoBack, nullptr, nullptr, nullptr);
  ASSERT_EQ(TopName(), "D3");
  EXPECT_FALSE(Visible(Named("lblToolTip3")));
  // Which of the two labels takes the text is left open, as long as one of them shows it.
  EXPECT_TRUE(Visible(Named("lblToolTip4")) || Visible(Named("lblToolTip5")));
  tmq_ui_Back(m_);
}

TEST_F(SystemPages, AKeyPressGivesTheTimedBoxButtonsTheirPlainPictures) {
  for (const bool keyFocus : {true, false}) {
    SCOPED_TRACE(keyFocus);
    S().keyFocus = keyFocus;
    tmq_ui_ShowTimedMessageBox(16, 0, 4, nullptr, u"Go?", 5000, 1, tmq_ui_GoBack, tmq_ui_GoBack, nullptr, nullptr);
    ASSERT_EQ(TopName(), "D2");
    TmqUiHandle dialog = ById(TMQ_MBOX_TIMED);
    auto* d = reinterpret_cast<TmqDialogBoxOps*>(dialog);
    // Both buttons get pictures that differ from the plain ones, so the replacement is visible
    // with key focus and its absence is visible without. In that second case the numbers set here
    // must survive the key.
    tmq_ui_SetWidgetImages(d->GetButton(dialog, 1), 64910);
    tmq_ui_SetWidgetImages(d->GetButton(dialog, 2), 64940);
    EXPECT_EQ(Input(Key()), 0) << "the key goes on to the page";
    EXPECT_EQ(PictureOf(d->GetButton(dialog, 1)), keyFocus ? 57090u : 64910u);
    EXPECT_EQ(PictureOf(d->GetButton(dialog, 2)), keyFocus ? 57100u : 64940u);
    tmq_ui_Back(m_);
  }
}

// ---- main menu ----

TEST_F(SystemPages, TheMainMenuMovesItsGroupsIntoThePlacesOfMissingFeatures) {
  struct Case {
    uint8_t thematic;
    uint16_t shop;
    int shutDownPlace;  // 0 thematic, 1 shop, 2 its own
    bool picture, picture1;
  } cases[] = {{1, 1, 2, false, false}, {0, 1, 1, true, false}, {0, 0, 0, true, true}, {1, 0, 1, true, false}};
  // The place of the shut-down group equals the number of features present: both give 2, its own
  // place, one gives 1 and none gives 0. imgPicture fills in when at least one feature is missing,
  // imgPicture1 only when both are.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.thematic} << c.shop);
    S().thematicFeature = c.thematic;
    S().shopSearch = c.shop;
    ASSERT_TRUE(OpenByName("M"));
    // Only x and y of these places are compared, so the sizes stay zero.
    const TmqUiRect places[] = {{40, 100, 0, 0}, {40, 240, 0, 0}, {580, 240, 0, 0}};
    EXPECT_EQ(Bounds("btnShutDown").x, places[c.shutDownPlace].x);
    EXPECT_EQ(Bounds("btnShutDown").y, places[c.shutDownPlace].y);
    EXPECT_EQ(Bounds("lblShutDown").y, places[c.shutDownPlace].y + 65) << "the label moves with its button";
    EXPECT_EQ(Visible(Named("btnThematic")), c.thematic != 0);
    EXPECT_EQ(Visible(Named("img4S")), c.shop != 0);
    EXPECT_EQ(Visible(Named("imgPicture")), c.picture);
    EXPECT_EQ(Visible(Named("imgPicture1")), c.picture1);
    EXPECT_FALSE(Visible(Named("imgNEW")));
    // M arranges its groups for the features it finds when it opens, so it is closed before the
    // next case changes them.
    tmq_ui_Back(m_);
  }
}

TEST_F(SystemPages, TheMenusOpenTheirPagesWithTransitions) {
  ASSERT_TRUE(OpenByName("M"));
  Click("btnThematic");
  EXPECT_EQ(g.opened.back(), "P");
  // The kinds checked in this test are 1 for going on to a page, 2 for returning from M0 to M and
  // 8 for leaving the main menu for the map.
  EXPECT_EQ(g.transitions.back(), 1);
  tmq_ui_Back(m_);
  // Shut down: the second button of the box leaves M on top.
  Click("btnShutDown");
  ASSERT_EQ(TopName(), "D2");
  TmqUiHandle dialog = ById(TMQ_MBOX_PLAIN);
  TmqUiHandle second = reinterpret_cast<TmqDialogBoxOps*>(dialog)->GetButton(dialog, 2);
  // The box's button has no layout name to click by, so it is fetched by its number, counted from
  // 1, and its handler is called with the button itself.
  tmq_ui_Ops(second)->GetClickHandler(second)(second);
  EXPECT_EQ(TopName(), "M");
  EXPECT_EQ(g.closes, 0);
  // The data service with nothing new opens C2 without writing the tip.
  Click("btnDataService");
  EXPECT_EQ(g.opened.back(), "C2");
  EXPECT_EQ(g.tipSaves, 1) << "only C2's own first look writes the tip";
  tmq_ui_Back(m_);
  Click("btnCollect");
  ASSERT_EQ(TopName(), "M0");
  Click("btnReturn");
  EXPECT_EQ(g.transitions.back(), 2);
  EXPECT_EQ(TopName(), "M");
  Click("btnReturn");
  EXPECT_EQ(g.transitions.back(), 8);
  EXPECT_EQ(TopName(), "A1");
}

// ---- share links ----

TEST_F(SystemPages, PercentEncodingWritesEveryByte) {
  char out[64] = "untouched";
  EXPECT_EQ(tmq_hmi_PercentEncode("", out), 0);
  EXPECT_STREQ(out, "untouched");
  // Each byte becomes three characters, letters and digits included, so three bytes give 9 and the
  // buffer needs one more for the terminator. The byte E5 checks that values above 7F still give
  // two digits. An empty input writes nothing, not even a terminator.
  EXPECT_EQ(tmq_hmi_PercentEncode("a1\xE5", out), 9);
  EXPECT_STREQ(out, "%61%31%E5");
}

TEST_F(SystemPages, ThePlaceLinkEndsWithTheEncodedName) {
  char link[512];
  EXPECT_EQ(tmq_hmi_D01_Link("123456789", 7, u"", link, sizeof link), 4);
  EXPECT_STREQ(link, "http://qr.example/?f=k&k=123456789&z=7&n=");
  // The name is turned into UTF-8 before it is encoded, so this one character gives three bytes
  // and nine characters in the link. The return value is the module size for the picture of the
  // code.
  EXPECT_EQ(tmq_hmi_D01_Link("123456789", 7, u"港", link, sizeof link), 4);
  EXPECT_STREQ(link, "http://qr.example/?f=k&k=123456789&z=7&n=%E6%B8%AF");
  tmq_hmi_SysPagesServices().linkHost = "a-much-longer-share-service.example";
  EXPECT_EQ(tmq_hmi_D01_Link("123456789", 7, u"", link, sizeof link), 3) << "a long link takes smaller modules";
}

TEST_F(SystemPages, TheRouteLinkListsViaPointsAndAvoidedRoadsWithinItsLimit) {
  tmq_hmi_SysPagesServices().zcodeOf = [](int32_t x, int32_t, char* out) {
    // Nine digits and the terminator fill the ten bytes exactly. The code is simply x padded with
    // zeros, so 2 reads as 000000002 in the link.
    std::snprintf(out, 10, "%09d", x);
    return 0;
  };
  std::memcpy(S().mapVersion, "1503120", 7);
  S().routePreference = 2;
  TmqSysRouteShare r{};
  r.start = {1, 1, u""};
  r.destination = {2, 2, u"A"};
  r.routeMode = 1;
  r.routeOption = 4;
  char link[512];
  tmq_hmi_D02_Link(r, link, sizeof link);
  EXPECT_STREQ(link,
               "http://qr.example/?f=d&saddr=000000001&daddr=000000002&type=zcode&n=%41&c=2&ac=1&fc=4&ver=1503120"
               "&hl=zh-cn");
  r.viaCount = 2;
  // A via point is listed only with both coordinates above zero. (-5, 3) and (7, 0) both fail,
  // which leaves p empty although viaCount is 2. Once the second becomes (7, 7), it is listed
  // alone.
  r.via[0] = {-5, 3, u""};
  r.via[1] = {7, 0, u""};
  tmq_hmi_D02_Link(r, link, sizeof link);
  EXPECT_NE(std::strstr(link, "&p=&c=2"), nullptr) << link;
  r.via[1] = {7, 7, u""};
  // Each id takes six digits and a separator, so 32 of them need about 224 characters and cannot
  // fit. An id that starts at 210 may still be written in full, which allows 217. The lower limit
  // of 200 catches a list that is cut too early.
  r.avoidedCount = 32;
  for (int i = 0; i < 32; ++i) r.avoidedRoads[i] = 100000 + i;
  tmq_hmi_D02_Link(r, link, sizeof link);
  const std::string s = link;
  EXPECT_NE(s.find("&p=000000007&c=2&a=100000;100001"), std::string::npos) << s;
  const std::string head = s.substr(0, s.find("&ac="));
  EXPECT_LE(head.size(), 210u + 7u) << "no id starts past 210 characters";
  EXPECT_GT(head.size(), 200u);
  EXPECT_EQ(s.find(";100031"), std::string::npos);
}

TEST_F(SystemPages, ThePlaceDialogUsesItsProvidersPointOnceAndClearsIt) {
  tmq_hmi_SysPagesServices().zcodeOf = [](int32_t x, int32_t, char* out) {
    std::snprintf(out, 10, "%09d", x);
    return 0;
  };
  // This is the fallback for a dialog without a provider. Its 555 becomes the code 000000555, so
  // the group 000 on the second opening shows that the first provider was not used again.
  tmq_hmi_SysPagesServices().mapCentre = [](TmqSysPlace* p) {
    p->x = 555;
    p->y = 555;
    return 0;
  };
  tmq_hmi_D01_SetPointProvider(
      [](int32_t value, TmqSysPlace* p) {
        *p = TmqSysPlace{123456789 + value, 1, u"Box"};
        return 0;
      },
      0);
  ASSERT_TRUE(OpenByName("D01"));
  // The nine digits are shown in groups of three, 123, 456 and 789, each in its own label.
  EXPECT_EQ(Text("lblZCode1"), u"123");
  EXPECT_EQ(Text("lblZCode3"), u"789");
  EXPECT_EQ(Text("lblAddress"), u"Box");
  // A press on the close button is the button's; anywhere else closes the dialog.
  const TmqUiRect close = Bounds("btnClose");
  // A point two pixels inside the button is passed on with 0, so that the button can handle it.
  // The dialog must still be open for the next press, which lies outside and is consumed with 1.
  EXPECT_EQ(Input(Press(static_cast<int16_t>(close.x + 2), static_cast<int16_t>(close.y + 2))), 0);
  EXPECT_EQ(Input(Press(5, 5)), 1);
  EXPECT_EQ(TopName(), "A1");
  int32_t (*provider)(int32_t, TmqSysPlace*) = nullptr;
  tmq_hmi_D01_GetPointProvider(&provider, nullptr);
  EXPECT_EQ(provider, nullptr);
  ASSERT_TRUE(OpenByName("D01"));
  EXPECT_EQ(Text("lblZCode1"), u"000");
  EXPECT_EQ(Text("lblAddress"), u"暂时没有位置详细信息");
}

TEST_F(SystemPages, TheSearchDialogTellsThePageBelowWhyItReturns) {
  ASSERT_TRUE(OpenByName("D03"));
  EXPECT_EQ(Text("lblNoResults"), u"未查找到想要的结果");
  // The tag is four characters without a terminator, so it is copied and compared by length.
  std::memcpy(S().returnTag, "S1.l", 4);
  EXPECT_EQ(Input(Press(5, 5)), 1);
  EXPECT_EQ(TopName(), "A1");
  EXPECT_EQ(std::string(S().returnTag, 4), "S1.l") << "the tag is put back after the pop";
  char link[256];
  EXPECT_EQ(tmq_hmi_D03_Link(u"ab", 440300, link, sizeof link), 5);
  EXPECT_STREQ(link, "http://qr.example/?f=s&n=%61%62&z=440300");
}

TEST_F(SystemPages, AnyKeyPressClosesThePlaceDialog) {
  ASSERT_TRUE(OpenByName("D01"));
  EXPECT_EQ(Input(Key()), 1) << "a key carries no point to test against the button";
  EXPECT_EQ(TopName(), "A1");
}

TEST_F(SystemPages, TheSearchDialogOpensTheCodeKeyboardAndClosesWhenItComesBack) {
  ASSERT_TRUE(OpenByName("D03"));
  Click("btnZCodeLocate");
  EXPECT_EQ(g.opened.back(), "K2");
  // Back on top after the keyboard: D03 closes itself.
  TmqPageDescriptor d{};
  tmq_ui_PageOps(Top())->GetDescriptor(Top(), &d);
  // DevicePackage has no layout for K2, so the return from the keyboard is played by calling the
  // activation handler of the top page by hand.
  d.OnActivate(Top());
  EXPECT_EQ(TopName(), "A1");
}

// ---- version pages ----

TEST_F(SystemPages, LeavingThePackagesPageClosesTheBoxThatOpenedIt) {
  tmq_ui_ShowTimedMessageBox(48, 0, 11, nullptr, u"Updated", 5000, 1, tmq_ui_GoBack, tmq_ui_GoBack, nullptr, nullptr);
  ASSERT_EQ(TopName(), "D2");
  ASSERT_TRUE(OpenByName("C2"));
  // One click has to take off two pages: C2 itself and then the box D2 under it, which would
  // otherwise be on top again.
  Click("btnReturn");
  EXPECT_EQ(TopName(), "A1");
  EXPECT_EQ(g.transitions.back(), 2);
}

TEST_F(SystemPages, PackageSizesAndPeriodsReadAsTheDriverExpects) {
  char16_t out[32];
  tmq_hmi_FormatPackageSize(1536, out, 32);
  // Sizes are given in KB and the division by 1024 drops the fraction: 1536 / 1024 = 1.5 reads as
  // 1MB. Below 1024 the KB stay, and 0 gives an empty text.
  EXPECT_EQ(std::u16string(out), u"1MB");
  tmq_hmi_FormatPackageSize(900, out, 32);
  EXPECT_EQ(std::u16string(out), u"900KB");
  tmq_hmi_FormatPackageSize(0, out, 32);
  EXPECT_EQ(std::u16string(out), u"");
  struct Case {
    int32_t months;
    // Up to twelve months the period stays in months. Above that it is split by 12, so 14 gives
    // one year and two months, and a remainder of zero, as for 24, leaves out the month part.
    const char16_t* text;
  } cases[] = {{5, u"5个月"}, {12, u"12个月"}, {14, u"1年2个月"}, {24, u"2年"}, {25, u"2年1个月"}};
  for (const Case& c : cases) {
    tmq_hmi_FormatUpdatePeriod(c.months, out, 32);
    EXPECT_EQ(std::u16string(out), c.text) << c.months;
  }
}

TEST_F(SystemPages, TheDescriptionWrapsAtCarriageReturnsAndKeepsTwentyLines) {
  char16_t lines[20][51];
  const std::u16string text = u"one\r\ntwo three\r\n" + std::u16string(60, u'x');
  // The callback tells how many characters fit on one line. With 10, the first two lines end at
  // their carriage returns and the sixty x take six more, which makes 8. The line feeds must not
  // appear in the text.
  auto fit10 = [](const char16_t*, int32_t) { return 10; };
  ASSERT_EQ(tmq_hmi_WrapDescription(text.c_str(), fit10, lines, 20), 8);
  EXPECT_EQ(std::u16string(lines[0]), u"one");
  EXPECT_EQ(std::u16string(lines[1]), u"two three");
  EXPECT_EQ(std::u16string(lines[2]), std::u16string(10, u'x'));
  const std::u16string longText(2000, u'y');
  EXPECT_EQ(tmq_hmi_WrapDescription(longText.c_str(), fit10, lines, 20), 20);
  // A callback that fits nothing would keep the wrapping at the same character for ever, so one
  // character is taken anyway: "ab" gives two lines.
  auto fitNothing = [](const char16_t*, int32_t) { return 0; };
  EXPECT_EQ(tmq_hmi_WrapDescription(u"ab", fitNothing, lines, 20), 2) << "a line takes at least one character";
}

TEST_F(SystemPages, ALockedPeakSwitchIsDisabledAndShowsClosed) {
  // The value 11 is the locked state, which shows the same picture as 0. Confirming turns it into
  // 1, and from there the switch moves between 1 and 0.
  S().peakRestriction = 11;
  ASSERT_TRUE(OpenByName("C1"));
  EXPECT_FALSE(Enabled(Named("btnAvoidPeakRestrictions")));
  EXPECT_EQ(PictureOf(Named("imgOpen")), 63020u);
  // Confirming the box's question unlocks the switch, saves and closes C1.
  Click("btnCancelEternal");
  ASSERT_EQ(TopName(), "D2");
  TmqUiHandle dialog = ById(TMQ_MBOX_PLAIN);
  TmqUiHandle confirm = reinterpret_cast<TmqDialogBoxOps*>(dialog)->GetButton(dialog, 1);
  // Confirming closes the box and also C1 beneath it, so a single handler call ends on A1.
  tmq_ui_Ops(confirm)->GetClickHandler(confirm)(confirm);
  EXPECT_EQ(S().peakRestriction, 1);
  EXPECT_EQ(g.saves, 1);
  EXPECT_EQ(TopName(), "A1");
  g.saves = 0;
  S().peakRestriction = 1;
  ASSERT_TRUE(OpenByName("C1"));
  EXPECT_EQ(PictureOf(Named("imgOpen")), 63010u);
  Click("btnAvoidPeakRestrictions");
  EXPECT_EQ(S().peakRestriction, 0);
  EXPECT_EQ(PictureOf(Named("imgOpen")), 63020u);
  EXPECT_EQ(g.saves, 0) << "the switch reaches the file with the next save";
}

TEST_F(SystemPages, UpdatePackagesWithoutValidDataShowDashes) {
  // A count of -1 stands for data that is not valid: the labels then carry the plain names without
  // a bracketed version or number, and the detail page shows its no-data layer.
  S().patchCount = -1;
  ASSERT_TRUE(OpenByName("C2"));
  EXPECT_EQ(Text("lblUpdatePackage"), u"地图数据");
  EXPECT_EQ(Text("lblUpdatePackage4"), u"--");
  EXPECT_EQ(Text("lblUpdatePackage1"), u"电子眼");
  Click("btnUpdateBag");
  ASSERT_EQ(TopName(), "C21");
  EXPECT_TRUE(Visible(LayerNamed("SearchResults1"))) << "the no-data layer";
  tmq_ui_Back(m_);
  S().patchCount = 2;
  S().cameraCount = 40;
  S().cameraSizeKb = 900;
  std::memcpy(S().mapVersion, "1503120", 7);
  // The first Back left C21 and this one leaves C2. The page is opened again because the new
  // counts and sizes are to be read on opening.
  tmq_ui_Back(m_);
  ASSERT_TRUE(OpenByName("C2"));
  EXPECT_EQ(Text("lblUpdatePackage"), u"地图数据[1503120]");
  EXPECT_EQ(Text("lblUpdatePackage1"), u"电子眼[40]");
  EXPECT_EQ(Text("lblUpdatePackage5"), u"900KB");
}

TEST_F(SystemPages, TheVersionDialogNamesThePlugInAndTheEngineAndClosesOnAnyPress) {
  TmqSysPagesServices& s = tmq_hmi_SysPagesServices();
  // Slot 1 holds the version of the plug-in library, and the other slot that the page asks for
  // holds the project's.
  s.pluginVersion = [](int32_t slot) { return slot == 1 ? "2.1" : "D003G004-0315"; };
  s.engineVersion = [] { return 20150312; };
  ASSERT_TRUE(OpenByName("D6"));
  EXPECT_EQ(Text("lblTitle"), u"版本信息");
  EXPECT_EQ(Text("lblSignature"), u"插件库版本：2.1");
  EXPECT_EQ(Text("lblProjectSignature"), u"项目插件库版本：D003G004-0315");
  EXPECT_EQ(Text("lblVersionNumber"), u"内核版本：20150312");
  const TmqUiRect picture = Bounds("imgInformation");
  for (const char* label : {"lblSignature", "lblProjectSignature", "lblVersionNumber"}) {
    const TmqUiRect r = Bounds(label);
    EXPECT_EQ(r.x, picture.x + picture.width + 10) << label;
    EXPECT_GE(r.width, 250) << label << ": wide enough for its text, not the picture's width";
  }
  EXPECT_FALSE(Visible(Named("imgExclamation")));
  // The page closes itself and still answers 0, unlike the place dialog, which consumes the press
  // that closes it.
  EXPECT_EQ(Input(Key()), 0) << "the press goes on";
  EXPECT_EQ(TopName(), "A1");
}

TEST_F(SystemPages, TheCameraPackageDescriptionFillsItsFirstRow) {
  // The lambda below has to be a plain function pointer, so the list of files read is a static,
  // which needs no capture. A static keeps its content between runs and is therefore emptied
  // first.
  static std::string read;
  read.clear();
  tmq_hmi_SysPagesServices().readDescription = [](const char* file, char16_t* out, int32_t capacity) {
    read += std::string(file) + ";";
    const std::u16string text = u"new cameras\r\nmore";
    // The extra character copies the terminator along, while the returned length leaves it out.
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    EXPECT_GT(capacity, 1000);
    return static_cast<int32_t>(text.size());
  };
  S().cameraCount = 40;
  S().cameraSizeKb = 2048;
  S().packageKind = 1;
  ASSERT_TRUE(OpenByName("C21"));
  EXPECT_EQ(read, "camera.ver;");
  EXPECT_EQ(Text("lblT_VersionManagemen"), u"电子眼");
  EXPECT_FALSE(Visible(LayerNamed("SearchResults1")));
  EXPECT_EQ(S().updateTip[3], 1);
  EXPECT_EQ(Text("lblCurrentVersion1"), u"40");
  EXPECT_EQ(Text("lblUpdatePackage1"), u"2MB");
  // The map package reads the closure description behind its own.
  read.clear();
  tmq_ui_Back(m_);
  S().packageKind = 0;
  S().packageAvailable = 1;
  ASSERT_TRUE(OpenByName("C21"));
  EXPECT_EQ(read, "patches.ver;closure.ver;");
}

// ---- reminders ----

TEST_F(SystemPages, ThePostponedUpgradeReminderMovesIntoTheNextYear) {
  // Postponing from December has to carry into the year: the month after 12 of 2015 is 1 of 2016,
  // not a thirteenth month.
  S().currentDate = tmq_hmi_MakePackedDate(2015, 12, 20);
  S().dataYear = 2014;
  S().dataMonth = 10;
  ASSERT_TRUE(OpenByName("D4"));
  TmqUiHandle dialog = Named("dlgUpgradeTip");
  TmqUiHandle first = reinterpret_cast<TmqDialogBoxOps*>(dialog)->GetButton(dialog, 1);
  tmq_ui_Ops(first)->GetClickHandler(first)(first);
  EXPECT_EQ(tmq_hmi_PackedYear(S().upgradeDate), 2016);
  EXPECT_EQ(tmq_hmi_PackedMonth(S().upgradeDate), 1u);
  EXPECT_EQ(g.infoSaves, 1);
  EXPECT_EQ(TopName(), "A1");
}

TEST_F(SystemPages, TheBackupReminderPostponesByThreeMonthsOrSwitchesOff) {
  S().currentDate = tmq_hmi_MakePackedDate(2015, 6, 1);
  S().backupDate = tmq_hmi_MakePackedDate(2015, 3, 1);
  S().backupDue = 1;
  ASSERT_TRUE(OpenByName("D5"));
  TmqUiHandle dialog = Named("dlgBackupSprompt");
  auto press = [dialog](int k) {
    TmqUiHandle b = reinterpret_cast<TmqDialogBoxOps*>(dialog)->GetButton(dialog, k);
    tmq_ui_Ops(b)->GetClickHandler(b)(b);
  };
  press(1);
  // Three months after 1 June is 1 September. Counted from the stored 1 March it would be 1 June,
  // which is already due.
  EXPECT_EQ(S().backupDate, tmq_hmi_MakePackedDate(2015, 9, 1)) << "from today, not from the old date";
  EXPECT_EQ(S().backupDue, 0);
  ASSERT_TRUE(OpenByName("D5"));
  dialog = Named("dlgBackupSprompt");
  press(2);
  // A reminder switched off is stored as a date whose year unpacks to -1. Both buttons save, which
  // makes the two saves counted below.
  EXPECT_EQ(tmq_hmi_PackedYear(S().backupDate), -1);
  EXPECT_EQ(g.saves, 2);
}

TEST_F(SystemPages, APressClosesTheProgressDialogAndClearsItsValue) {
  // The request kind chooses the text that the dialog shows. The press that closes it is not
  // consumed, and progress goes from 70 back to 0 so that the next dialog does not begin with the
  // old value.
  S().requestKind = 3;
  S().progress = 70;
  ASSERT_TRUE(OpenByName("D7"));
  EXPECT_EQ(Text("lblTNC"), u"收到一键定位指令，请稍候...");
  EXPECT_EQ(Input(Press(1, 1)), 0);
  EXPECT_EQ(TopName(), "A1");
  EXPECT_EQ(S().progress, 0);
}

TEST_F(SystemPages, TheClosureProgressEndsWithTheUpdateBoxAndClosesBehindIt) {
  // The fake timer keeps the page's callback here, so the test can run a tick by calling it.
  // Killing the timer sets the pointer to null, which is how the end of the polling is seen.
  static void (*poll)() = nullptr;
  static int finished = 0, gpsStarts = 0, redraws = 0;
  poll = nullptr, finished = 0, gpsStarts = 0, redraws = 0;
  TmqSysPagesServices& s = tmq_hmi_SysPagesServices();
  s.startTimer = [](uintptr_t id, uint32_t ms, void (*proc)()) {
    EXPECT_EQ(id, 25u);
    EXPECT_EQ(ms, 1000u);
    poll = proc;
    return 1;
  };
  s.killTimer = [](uintptr_t) { poll = nullptr; };
  s.taskFinished = [] { return finished; };
  s.startGps = [] { ++gpsStarts; };
  s.redrawTop = [] { ++redraws; };
  ASSERT_TRUE(OpenByName("D71"));
  ASSERT_EQ(TopName(), "D7") << "D71 lies on D7's layout";
  ASSERT_NE(poll, nullptr);
  TmqPageDescriptor d{};
  tmq_ui_PageOps(Top())->GetDescriptor(Top(), &d);
  // The label's text is prepared at each draw, and after two draws the expected text ends in two
  // dots and a space.
  d.OnBeforeDraw(Top());
  d.OnBeforeDraw(Top());
  EXPECT_EQ(Text("lblTNC"), u"正在更新封闭道路数据.. ");
  poll();
  EXPECT_EQ(gpsStarts, 0) << "the task still runs";
  // Only a tick that finds the task finished ends the polling: it kills the timer, starts the GPS
  // once and opens the update box above D71.
  finished = 1;
  poll();
  EXPECT_EQ(poll, nullptr) << "the timer is killed";
  EXPECT_EQ(gpsStarts, 1);
  EXPECT_EQ(redraws, 2);
  ASSERT_EQ(TopName(), "D2") << "the update box";
  tmq_ui_Back(m_);
  EXPECT_EQ(TopName(), "A1") << "D71 goes back as soon as it is on top again";
}

// ---- demonstration menus ----

TEST_F(SystemPages, AFailedDemonstrationDriveLeavesRouteAndCentreAsTheyWere) {
  TmqSysPagesServices& s = tmq_hmi_SysPagesServices();
  g.centreX = 10;
  g.centreY = 20;
  s.keepRoute = [](int32_t) { return 1; };
  s.restoreRoute = [] { ++g.restores; };
  s.vehicleCentre = [](int32_t* x, int32_t* y) {
    *x = g.centreX;
    *y = g.centreY;
    return 1;
  };
  s.setVehicleCentre = [](int32_t x, int32_t y) { g.centreX = x, g.centreY = y; };
  s.planBetween = [](const TmqSysPlace* start, const TmqSysPlace*) {
    // The centre moves even when planning then fails, as with result 58, so the page has to put
    // back both the centre and the kept route. With result 0 the centre must stay at the start of
    // the drive.
    g.centreX = start->x;  // planning moves the vehicle to the start
    return g.planResult;
  };
  g.planResult = 58;
  ASSERT_TRUE(OpenByName("M11"));
  Click("btnJVSBeijing");
  EXPECT_EQ(g.centreX, 10);
  EXPECT_EQ(g.restores, 1);
  EXPECT_EQ(TopName(), "D1") << "the error's message box";
  tmq_ui_Back(m_);
  g.planResult = 0;
  // M11 is still open under the closed error box, so the same button can be tried again without
  // opening the page anew.
  Click("btnJVSBeijing");
  EXPECT_EQ(g.centreX, 419247694);
  EXPECT_EQ(g.opened.back(), "A6");
}

TEST_F(SystemPages, GuangzhouHasThreeLandmarksAndNoThreeDLeavesTheJunctionViews) {
  // The page takes its title and button texts from the chosen city. With only three landmarks the
  // fourth button has nothing to lead to, so it loses its text, its picture and its enabled state
  // together.
  S().demoCity = 2;
  ASSERT_TRUE(OpenByName("M121"));
  EXPECT_EQ(Text("lblT_3DBBeijing"), u"广州3D实景建筑演示");
  EXPECT_EQ(Text("btn3DB_BJTam"), u"中信广场");
  EXPECT_FALSE(Enabled(Named("btn3DB_BJNc")));
  EXPECT_EQ(Text("btn3DB_BJNc"), u"");
  EXPECT_FALSE(Visible(Named("img3DB_BJNc")));
  tmq_ui_Back(m_);
  ASSERT_TRUE(OpenByName("M1"));
  EXPECT_TRUE(Visible(Named("btnJVShow")));
  for (const char* hidden : {"btn3DShow", "img3DShow", "lbl3DBuildings"})
    EXPECT_FALSE(Visible(Named(hidden))) << hidden;
}

TEST_F(SystemPages, TheUpgradeWayPageShowsTheChosenWay) {
  ASSERT_TRUE(OpenByName("M01"));
  // M01 notes which way was chosen and M012 reads it on opening, so the label and the picture
  // depend on the button pressed here.
  Click("btnPhoneUpgrate");
  ASSERT_EQ(TopName(), "M012");
  EXPECT_EQ(Text("lblT_GroupingDetails"), u"电话升级");
  EXPECT_EQ(PictureOf(Named("imgGroupingDetails")), 51790u);
}

// ---- help layer ----

TEST_F(SystemPages, HelpPagesLeadByTheirButtonNamesAndBackOut) {
  // A set other than the help layer's 5 is chosen, so the last check can tell a real return to the
  // settings' set from no change at all.
  S().resourceSet = 2;
  tmq_hmi_OpenHelpLayer();
  ASSERT_EQ(TopName(), "H1");
  EXPECT_EQ(g.resourceSets, std::vector<int32_t>{5});
  EXPECT_EQ(S().helpLayer, 1);
  // The button's name carries the way: the part behind the underscore is the layout to open, and
  // the part before it is kept as the widget to return to.
  Click("btnMenu_H11");
  ASSERT_EQ(TopName(), "H11");
  EXPECT_STREQ(tmq_hmi_HelpReturnWidget(), "btnMenu");
  EXPECT_EQ(Focused(), Named("btnReturn_H1")) << "the button that leads to the page below";
  EXPECT_EQ(tmq_hmi_HelpBubbleCount(), 1);
  EXPECT_TRUE(Visible(Named("BUBBLE1"))) << "a page with one bubble shows it at once";
  Click("btnReturn_H1");
  ASSERT_EQ(TopName(), "H1");
  Click("btnReturn");
  EXPECT_EQ(TopName(), "A1");
  EXPECT_EQ(g.resourceSets.back(), 2) << "the settings' resource set again";
  EXPECT_EQ(S().helpLayer, 0);
}

TEST_F(SystemPages, AHelpPageKeepsItsFirstFortyBubbles) {
  tmq_hmi_OpenHelpLayer();
  ASSERT_EQ(TopName(), "H1");
  // A button whose target is another help layout opens it as a new help page
  // (the device's first page leads elsewhere, so one button is renamed).
  TmqUiHandle h1 = Top();
  // The new name ends in H13, the layout with forty-one bubbles that DevicePackage adds. The name
  // buffer takes 32 bytes with its terminator.
  std::snprintf(tmq_ui_Item(Named("btnMap_H12"))->name, 32, "btnMore_H13");
  Click("btnMore_H13");
  ASSERT_EQ(TopName(), "H13");
  EXPECT_EQ(tmq_hmi_HelpBubbleCount(), 40);
  // BUBBLE39 is the fortieth and so is still kept, but with more than one bubble none is shown at
  // once.
  EXPECT_FALSE(Visible(Named("BUBBLE39")));
  EXPECT_EQ(tmq_ui_Item(Named("BUBBLE40"))->userValue, 0u) << "the forty-first is left alone";
  Click("btnReturn_H1");
  // The same handle as before shows that the return uncovers the first help page and does not open
  // a second one.
  EXPECT_EQ(Top(), h1);
}

TEST_F(SystemPages, TheMapTipOfTheHelpPageFollowsTheConfiguration) {
  static int tipsShown = 0;
  tipsShown = 0;
  tmq_hmi_SysPagesServices().selectMapTips = [](uint32_t mask) {
    EXPECT_EQ(mask, 256u);
    ++tipsShown;
  };
  S().mapTipFlag = 1;
  tmq_hmi_OpenHelpLayer();
  Click("btnMap_H12");
  ASSERT_EQ(TopName(), "H12");
  EXPECT_FALSE(Visible(Named("imgNaviTips")));
  EXPECT_EQ(tipsShown, 0);
  Click("btnReturn_H1");
  // The flag works in reverse: 1 suppresses the tip and 0 shows it. It is read when H12 opens, so
  // the page has to be left and entered again for the change to count.
  S().mapTipFlag = 0;
  Click("btnMap_H12");
  EXPECT_EQ(tipsShown, 1);
  EXPECT_EQ(S().mapTipStarted, 1);
  // A demonstration button leaves the help layer for the drive.
  static std::string started;
  tmq_hmi_SysPagesServices().startDemoRoute = [](const char* button) {
    started = button;
    return 0;
  };
  Click("btnDemo_A6Beijing");
  EXPECT_EQ(started, "btnDemo_A6Beijing");
  EXPECT_EQ(S().helpLayer, 0);
  EXPECT_STREQ(tmq_hmi_HelpReturnWidget(), "btnDemo");
}

TEST_F(SystemPages, TheUpgradeWaysReachedFromTheHelpLayerReturnToIt) {
  S().resourceSet = 1;
  tmq_hmi_OpenHelpLayer();
  ASSERT_TRUE(OpenByName("M01"));
  // The state is set by hand to what it is after the help layer was left, with H1 still under M01
  // on the stack. The return must then enter the layer again, flag and resource set included.
  S().helpLayer = 0;  // the help page was left for M01
  g.resourceSets.clear();
  Click("btnReturn");
  EXPECT_EQ(TopName(), "H1");
  EXPECT_EQ(S().helpLayer, 1);
  EXPECT_EQ(g.resourceSets, std::vector<int32_t>{5});
  EXPECT_STREQ(tmq_hmi_H1_GetLayoutName(), "H1.lay");
}

TEST_F(SystemPages, ALandmarkOfAMissingRegionIsRefusedWithItsProvince) {
  TmqSysPagesServices& s = tmq_hmi_SysPagesServices();
  static int32_t asked = 0;
  s.districtOf = [](int32_t, int32_t, int32_t level) {
    // The district code is reduced to its province before the map data is asked for: 110105
    // becomes 110000, which is what regionMissing receives.
    EXPECT_EQ(level, 100);
    return 110105;
  };
  s.regionMissing = [](int32_t region) {
    asked = region;
    return 1;
  };
  // Six bytes are the two characters and their terminator.
  s.provinceName = [](int32_t, char16_t* out, int32_t) { std::memcpy(out, u"北京", 6); };
  S().demoCity = 0;
  ASSERT_TRUE(OpenByName("M121"));
  Click("btn3DB_BJQnd");
  EXPECT_EQ(asked, 110000);
  EXPECT_EQ(S().demoView, 1);
  EXPECT_EQ(S().demoFlag, 0);
  ASSERT_EQ(TopName(), "D1");
  // The message goes to whichever of the three labels suits its length, so their texts are joined
  // and compared as one.
  EXPECT_EQ(Text("lblToolTip3") + Text("lblToolTip4") + Text("lblToolTip5"), u"目的地未安装该区域（北京）地图");
}

TEST_F(SystemPages, TheExternalCommandOfPageZeroOpensTheHelpLayer) {
  // Joining the pages also replaces the services that SetUp installed, so the fakes are copied
  // before it and put back after. Only the page opening for the command dispatcher is wanted from
  // the join.
  const TmqSysPagesServices fakes = tmq_hmi_SysPagesServices();
  tmq_hmi_JoinSystemPages();  // the command services' page opening
  tmq_hmi_SysPagesServices() = fakes;
  tmq_hmi_OpenPageById(0);
  EXPECT_EQ(TopName(), "H1");
  EXPECT_EQ(S().helpLayer, 1);
  EXPECT_EQ(g.resourceSets, std::vector<int32_t>{5});
  // The fixture's TearDown resets the system pages but not the command services, so this test has
  // to undo its own join.
  tmq_hmi_ResetCommandServices();
}

}  // namespace
