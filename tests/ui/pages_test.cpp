// The page manager and the page: the stack (open, push, back, home, the 32-page
// limit, the arena), pages built from layout blobs (layers, widgets, owned
// layers, links, overlay pages), touch input with the press owner and sticky
// press, run-time widgets, the draw cycle and re-applying another package.
// Packages are written with the package writer.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/startup/resource_sets.h"
#include "platform/script.h"
#include "ui/controls/class_support.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/page.h"
#include "ui/pages/page_journal.h"
#include "ui/pages/page_manager.h"
#include "ui_fixture.h"

namespace {

using uitest::Touch;
using uitest::UiTest;

constexpr const char* kPackage = R"(
package
size 800 480
layout A1
page 16689 A1 800 480 widgets 3
layer 2013001 layMain 0 0 800 480
control button 2012001 btnOk 10 10 100 40
  bind 5
  text "菜单"
control label 2012002 lblOk 120 10 100 40
  bind 5
  text "确定"
control button 2012003 btnTwo 10 60 100 40
  bind 5
  focus 2 -1 -1 -1 -1
layer 2013002 layPopup 200 100 400 200 user 2013002 owned
control button 2012004 btnPopup 220 120 100 40
layout B1
page 16945 B1 800 480
layer 2013003 layB1 0 0 800 480
control list 2012005 lstRows 0 0 800 400
layout B3
page 16947 B3 800 480
layer 2013004 layB3 0 0 800 480
control label 2012006 lblB3 0 0 100 40
layout MAP
page 19791 MAP 800 480
layer 2013005 layMap 0 0 800 480
control blank 2012007 blkMap 0 0 800 480
layout LST
page 5002068 LST 800 480
layer 2013007 layRow 0 0 400 50 user 2013007 owned
control image 2012009 imgMark 10 10 20 20
layer 2013008 layList 0 0 800 480
control list 2012010 lstBuilt 0 0 400 110
  count 1
  row_rect 0 0 400 50
  row_type 27
  row_layer 2013007
  element view itemview 0 imvBuilt 420 0 20 110
    page_size 2
    row_capacity 2
  end
layout DAMAGED
page 17473 DAMAGED 800 480
layer 2013006 layBad 0 0 800 480 claims 40
control label 2012008 lblBad 0 0 10 10
)";

// The same layouts for another screen: A1's button moved.
constexpr const char* kSecondPackage = R"(
package
size 480 800
layout A1
page 16689 A1 480 800
layer 2013001 layMain 0 0 480 800
control button 2012001 btnOk 50 300 200 60
)";

std::vector<std::string> g_log;
int g_presents = 0;
int g_clicks = 0;

std::string NameOf(TmqUiHandle page) { return tmq_ui_Item(page)->name; }

template <const char* Layout>
TmqPageDescriptor Descriptor() {
  TmqPageDescriptor d{};
  d.GetLayoutName = [] { return Layout; };
  d.OnInit = [](TmqUiHandle p) { g_log.push_back("init " + NameOf(p)); };
  d.OnActivate = [](TmqUiHandle p) { g_log.push_back("activate " + NameOf(p)); };
  d.OnExit = [](TmqUiHandle p) { g_log.push_back("exit " + NameOf(p)); };
  d.OnHome = [](TmqUiHandle p, int32_t a) { g_log.push_back("home " + NameOf(p) + " " + std::to_string(a)); };
  return d;
}

constexpr char kA1[] = "A1.lay";
constexpr char kB1[] = "B1.lay";
constexpr char kB3[] = "B3.lay";
constexpr char kLst[] = "LST.lay";
constexpr char kMap[] = "MAP.lay";
constexpr char kDamaged[] = "DAMAGED.lay";

class PagesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_log.clear();
    g_presents = g_clicks = 0;
    memory_.reset(new uint8_t[tmq_ui_PageManagerSize()]);
    m_ = reinterpret_cast<TmqPageManager*>(memory_.get());
    ASSERT_EQ(tmq_ui_InitPageManager(m_), 0);
    ASSERT_EQ(tmq_ui_LoadLayerLayout(m_, Write("NaviLayer.lay", kPackage).c_str()), 0);
    ASSERT_EQ(tmq_ui_LoadLayerLayout(m_, Write("NaviLayer1.lay", kSecondPackage).c_str()), 1);
    ASSERT_EQ(tmq_ui_LoadLayoutIndexes(m_), 0);
    indexBytes_ = m_->state.bytesInUse;
    tmq_ui_SetPresenter(m_, [](int16_t from, int16_t to) {
      EXPECT_EQ(from, TMQ_UI_MAIN_WINDOW);
      EXPECT_EQ(to, TMQ_UI_SCREEN_WINDOW);
      return ++g_presents;
    });
  }
  void TearDown() override {
    tmq_ui_ReleasePageManager(m_);
    UiTest::TearDown();
  }
  std::string Write(const std::string& name, const std::string& description) {
    uipack::Package p;
    std::string error;
    EXPECT_TRUE(uipack::ParseDescription(description, &p, &error)) << error;
    const std::string path = Path(name);
    EXPECT_TRUE(uipack::WritePackage(p, path, &error)) << error;
    return path;
  }
  std::vector<std::string> Stack() const {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < m_->state.pageCount; ++i) names.push_back(NameOf(m_->state.pages[i]));
    return names;
  }
  TmqUiHandle Widget(TmqUiHandle page, const char* name) { return tmq_ui_PageOps(page)->FindWidgetByName(page, name); }
  int32_t Dispatch(uint16_t state, int16_t x, int16_t y) {
    const TmqUiEvent e = Touch(state, x, y);
    return tmq_ui_DispatchInput(m_, &e);
  }

  std::unique_ptr<uint8_t[]> memory_;
  TmqPageManager* m_ = nullptr;
  uint32_t indexBytes_ = 0;
};

TEST_F(PagesTest, OpeningAPageOnTheStackReplacesItAndEverythingAbove) {
  const TmqPageDescriptor a1 = Descriptor<kA1>(), b1 = Descriptor<kB1>(), b3 = Descriptor<kB3>();
  ASSERT_NE(tmq_ui_OpenPage(m_, &a1), nullptr);
  ASSERT_NE(tmq_ui_OpenPage(m_, &b1), nullptr);
  ASSERT_NE(tmq_ui_OpenPage(m_, &b3), nullptr);
  g_log.clear();
  TmqUiHandle fresh = tmq_ui_OpenPage(m_, &b1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"A1", "B1"}));
  EXPECT_EQ(g_log, (std::vector<std::string>{"exit B3", "exit B1", "init B1"}));
  EXPECT_EQ(tmq_ui_GetTopPage(m_), fresh);
  EXPECT_EQ(tmq_ui_FindPageBelow(m_, "B1"), tmq_ui_FindPage(m_, "A1"));

  // Back activates the page below; the arena shrinks to A1's block.
  g_log.clear();
  EXPECT_EQ(tmq_ui_Back(m_), tmq_ui_FindPage(m_, "A1"));
  EXPECT_EQ(g_log, (std::vector<std::string>{"exit B1", "activate A1"}));
  EXPECT_EQ(m_->state.bytesInUse, indexBytes_ + tmq_ui_GetPageArenaSize(tmq_ui_GetTopPage(m_)));

  // Home with one page pops nothing but activates it and calls OnHome.
  g_log.clear();
  EXPECT_EQ(tmq_ui_BackToPage(m_, "B7"), nullptr);
  EXPECT_NE(tmq_ui_Home(m_), nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"activate A1", "home A1 1"}));

  // Back with the last page pops it: the arena holds the indexes only.
  g_log.clear();
  EXPECT_EQ(tmq_ui_Back(m_), nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"exit A1"}));
  EXPECT_EQ(m_->state.bytesInUse, indexBytes_);
  EXPECT_EQ(tmq_ui_Back(m_), nullptr);
}

// The journal of a scripted run, in memory: its lines as "kind fields".
struct JournalScope {
  JournalScope() { plat::journal_start(nullptr); }
  ~JournalScope() { plat::journal_stop(); }
  static std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const plat::JournalEvent& e : plat::journal_events()) lines.push_back(e.kind + " " + e.fields);
    return lines;
  }
};

// Every page the manager puts on its stack or takes off is journaled, in the
// order the stack changes: a page opened again closes the pages above it and
// itself first.
TEST_F(PagesTest, TheJournalHearsEveryPageOpenedAndClosed) {
  const TmqPageDescriptor a1 = Descriptor<kA1>(), b1 = Descriptor<kB1>(), b3 = Descriptor<kB3>();
  ASSERT_NE(tmq_ui_OpenPage(m_, &a1), nullptr) << "not journaled: no journal is kept yet";
  JournalScope journal;
  ASSERT_NE(tmq_ui_OpenPage(m_, &b1), nullptr);
  ASSERT_NE(tmq_ui_OpenPage(m_, &b3), nullptr);
  ASSERT_NE(tmq_ui_OpenPage(m_, &b1), nullptr);
  ASSERT_NE(tmq_ui_Back(m_), nullptr);
  tmq_ui_Back(m_);
  EXPECT_EQ(JournalScope::Lines(), (std::vector<std::string>{
                                       "page_open \"page\":\"B1\"",
                                       "page_open \"page\":\"B3\"",
                                       "page_close \"page\":\"B3\"",
                                       "page_close \"page\":\"B1\"",
                                       "page_open \"page\":\"B1\"",
                                       "page_close \"page\":\"B1\"",
                                       "page_close \"page\":\"A1\"",
                                   }));
}

// A touch that reaches the page on top is journaled with the control the hit
// test finds under it (on the design screen, through the scaling): presses and
// releases always, moves only when they reach another control.
TEST_F(PagesTest, TheJournalHearsTouchesAndTheControlsTheyReach) {
  const TmqPageDescriptor a1 = Descriptor<kA1>();
  ASSERT_NE(tmq_ui_OpenPage(m_, &a1), nullptr);
  JournalScope journal;
  Dispatch(TMQ_UI_TOUCH_PRESS, 50, 30);
  Dispatch(TMQ_UI_TOUCH_MOVE, 52, 31);  // still on the button
  Dispatch(TMQ_UI_TOUCH_MOVE, 50, 80);
  Dispatch(TMQ_UI_TOUCH_RELEASE, 50, 80);
  Dispatch(TMQ_UI_TOUCH_PRESS, 500, 400);  // on no control
  Dispatch(TMQ_UI_TOUCH_RELEASE, 500, 400);
  tmq_ui_SetTargetSize(m_, 1600, 960);
  tmq_ui_SetScaling(m_, 1);
  Dispatch(TMQ_UI_TOUCH_PRESS, 100, 140);  // (50, 70) on the design screen
  EXPECT_EQ(JournalScope::Lines(),
            (std::vector<std::string>{
                "touch \"phase\":\"press\",\"x\":50,\"y\":30,\"page\":\"A1\",\"control\":\"btnOk\"",
                "touch \"phase\":\"move\",\"x\":50,\"y\":80,\"page\":\"A1\",\"control\":\"btnTwo\"",
                "touch \"phase\":\"release\",\"x\":50,\"y\":80,\"page\":\"A1\",\"control\":\"btnTwo\"",
                "touch \"phase\":\"press\",\"x\":500,\"y\":400,\"page\":\"A1\",\"control\":\"\"",
                "touch \"phase\":\"release\",\"x\":500,\"y\":400,\"page\":\"A1\",\"control\":\"\"",
                "touch \"phase\":\"press\",\"x\":100,\"y\":140,\"page\":\"A1\",\"control\":\"btnTwo\"",
            }));
}

// The probes the page manager's start-up installs: the page on top by its
// layout name, and a control's screen rectangle, scaled as touches are, that
// holds exactly the screen points whose touches hit the control.
TEST_F(PagesTest, TheProbesAnswerTheTopPageAndAControlsRectangle) {
  plat::script_clear_probes();
  tmq_ui_InstallScriptProbes();
  const plat::ScriptProbes probes = plat::script_probes();
  ASSERT_NE(probes.top_page, nullptr);
  ASSERT_NE(probes.control_rect, nullptr);
  EXPECT_EQ(probes.vehicle, nullptr);
  EXPECT_EQ(probes.top_page(), "");
  plat::RECT r;
  EXPECT_FALSE(probes.control_rect("btnOk", &r)) << "no page";
  const TmqPageDescriptor a1 = Descriptor<kA1>(), b3 = Descriptor<kB3>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(probes.top_page(), "A1");
  ASSERT_TRUE(probes.control_rect("btnOk", &r));
  EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}), (std::vector<int32_t>{10, 10, 110, 50}));
  EXPECT_FALSE(probes.control_rect("btnPopup", &r)) << "a hidden control has no place on the screen";
  EXPECT_FALSE(probes.control_rect("btnNone", &r));
  tmq_ui_SetTargetSize(m_, 1200, 720);
  tmq_ui_SetScaling(m_, 1);
  ASSERT_TRUE(probes.control_rect("btnTwo", &r));
  EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}), (std::vector<int32_t>{15, 90, 165, 150}));
  // The rectangle's corners are inside the control, its right and bottom edges outside.
  TmqUiHandle two = Widget(page, "btnTwo");
  for (const auto& [x, y, inside] : {std::tuple{r.left, r.top, true}, std::tuple{r.right - 1, r.bottom - 1, true},
                                     std::tuple{r.right, r.top, false}, std::tuple{r.left, r.bottom, false}}) {
    const TmqUiHandle hit = tmq_ui_PageHitTest(page, static_cast<int16_t>(x / 1.5), static_cast<int16_t>(y / 1.5));
    EXPECT_EQ(hit == two, inside) << x << "," << y;
  }
  ASSERT_NE(tmq_ui_OpenPage(m_, &b3), nullptr);
  EXPECT_EQ(probes.top_page(), "B3");
  EXPECT_FALSE(probes.control_rect("btnTwo", &r)) << "only the page on top is asked";
  plat::script_clear_probes();
}

TEST_F(PagesTest, HomeGoesToTheHomePageOrTheBottomPage) {
  const TmqPageDescriptor a1 = Descriptor<kA1>(), b1 = Descriptor<kB1>(), b3 = Descriptor<kB3>();
  for (const TmqPageDescriptor* d : {&a1, &b1, &b3}) ASSERT_NE(tmq_ui_OpenPage(m_, d), nullptr);
  EXPECT_EQ(tmq_ui_SetHomePageName(m_, ""), TMQ_UI_NULL_RECORD);
  ASSERT_EQ(tmq_ui_SetHomePageName(m_, "B1"), 0);
  g_log.clear();
  EXPECT_EQ(NameOf(tmq_ui_Home(m_)), "B1");
  EXPECT_EQ(g_log, (std::vector<std::string>{"exit B3", "activate B1", "home B1 1"}));
  // A home name that is not on the stack falls back to the bottom page.
  ASSERT_EQ(tmq_ui_SetHomePageName(m_, "Z9"), 0);
  EXPECT_EQ(NameOf(tmq_ui_Home(m_)), "A1");
  EXPECT_EQ(Stack(), (std::vector<std::string>{"A1"}));
}

TEST_F(PagesTest, TheStackHoldsThirtyTwoPagesAndBadLayoutsPushNothing) {
  const TmqPageDescriptor b3 = Descriptor<kB3>();
  for (int i = 0; i < 32; ++i) ASSERT_NE(tmq_ui_PushPage(m_, "B3.lay", &b3), nullptr) << i;
  const uint32_t used = m_->state.bytesInUse;
  EXPECT_EQ(tmq_ui_PushPage(m_, "B3.lay", &b3), nullptr);
  EXPECT_EQ(m_->state.pageCount, 32u);
  EXPECT_EQ(m_->state.bytesInUse, used);
  while (m_->state.pageCount > 0) tmq_ui_PopPage(m_);

  // A missing layout, a layer claiming more records than it has, and a null
  // layout name change nothing.
  const TmqPageDescriptor damaged = Descriptor<kDamaged>();
  TmqPageDescriptor unnamed = Descriptor<kB3>();
  unnamed.GetLayoutName = [] { return static_cast<const char*>(nullptr); };
  EXPECT_EQ(tmq_ui_PushPage(m_, "NOPE.lay", &b3), nullptr);
  EXPECT_EQ(tmq_ui_OpenPage(m_, &damaged), nullptr);
  EXPECT_EQ(tmq_ui_OpenPage(m_, &unnamed), nullptr);
  EXPECT_EQ(m_->state.pageCount, 0u);
  EXPECT_EQ(m_->state.bytesInUse, indexBytes_);
}

TEST_F(PagesTest, APageIsBuiltFromItsLayout) {
  TmqPageDescriptor a1 = Descriptor<kA1>();
  a1.GetPageName = [] { return "MAIN"; };
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  ASSERT_NE(page, nullptr);
  TmqPageOps* ops = tmq_ui_PageOps(page);
  EXPECT_EQ(NameOf(page), "MAIN");
  EXPECT_EQ(page->GetUserValue(page), 16689u);
  EXPECT_EQ(page->GetType(page), TMQ_CTL_PAGE);
  EXPECT_EQ(ops->GetLayerCount(page), 2u);
  EXPECT_EQ(ops->GetWidgetCount(page), 3u);
  TmqUiHandle main = ops->FindLayerByName(page, "layMain");
  TmqUiHandle popup = ops->FindLayerById(page, 2013002);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(ops->GetLayer(page, 1), popup);
  EXPECT_EQ(ops->GetLayer(page, 2), nullptr);
  // The owned layer has its widgets and starts hidden.
  EXPECT_EQ(tmq_ui_Ops(popup)->IsVisible(popup), 0);
  TmqUiHandle inPopup = Widget(page, "btnPopup");
  ASSERT_NE(inPopup, nullptr);
  EXPECT_EQ(tmq_ui_Ops(inPopup)->GetParent(inPopup), popup);
  EXPECT_EQ(ops->FindWidgetById(page, 2012003), Widget(page, "btnTwo"));
  EXPECT_EQ(ops->GetWidgetByIndex(page, 1), Widget(page, "lblOk"));
  EXPECT_EQ(ops->GetWidgetByIndex(page, 4), nullptr);
  EXPECT_EQ(tmq_ui_Ops(main)->GetWindowId(main), TMQ_UI_MAIN_WINDOW);
  // Each widget shows its own text of the layout.
  for (const auto& [name, text] : std::vector<std::pair<const char*, std::u16string>>{
           {"btnOk", u"菜单"}, {"lblOk", u"确定"}}) {
    char16_t shown[16] = {u'x'};
    auto* ops = reinterpret_cast<TmqTextElementOps*>(Widget(page, name));
    EXPECT_EQ(ops->GetText(Widget(page, name), shown, sizeof shown), 0) << name;
    EXPECT_EQ(std::u16string(shown), text) << name;
  }
  // The widget with a focus index starts the focus; the page is not an overlay.
  EXPECT_EQ(tmq_ui_GetInitialFocus(page), Widget(page, "btnTwo"));
  EXPECT_EQ(ops->HasBlankArea(page), 0);
  // GetPageName returning an empty text: the page takes its stored name, and
  // the open never matches a page on the stack.
  TmqPageDescriptor anonymous = Descriptor<kB3>();
  anonymous.GetPageName = [] { return ""; };
  EXPECT_EQ(NameOf(tmq_ui_OpenPage(m_, &anonymous)), "B3");
  EXPECT_NE(tmq_ui_OpenPage(m_, &anonymous), nullptr);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"MAIN", "B3", "B3"}));
}

TEST_F(PagesTest, ACoveredPagePausesItsTextScrollersAndAClosingOneStopsThem) {
  const TmqPageDescriptor a1 = Descriptor<kA1>(), b3 = Descriptor<kB3>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  ASSERT_NE(page, nullptr);
  TmqUiHandle label = Widget(page, "lblOk");
  ASSERT_NE(label, nullptr);
  TmqLabel* l = tmq_ui_class::inst<TmqLabel>(label);
  l->textMode = 4;
  l->scroller = tmq_ui_CreateControl(tmq_ui_PageHost(page), TMQ_CTL_MARQUEE, nullptr, 0, 0);
  ASSERT_NE(l->scroller, nullptr);
  auto* s = reinterpret_cast<TmqMarqueeOps*>(l->scroller);
  reinterpret_cast<TmqLabelOps*>(label)->StartScroll(label, 0);
  EXPECT_EQ(s->ScrollerGetState(l->scroller), TMQ_UI_SCROLL_RUNNING);
  ASSERT_NE(tmq_ui_PushPage(m_, "B3.lay", &b3), nullptr);
  EXPECT_EQ(s->ScrollerGetState(l->scroller), TMQ_UI_SCROLL_PAUSED) << "covered";
  tmq_ui_PopPage(m_);
  tmq_ui_ActivatePage(page);
  EXPECT_EQ(s->ScrollerGetState(l->scroller), TMQ_UI_SCROLL_RUNNING) << "uncovered";
  TmqUiHandle scroller = l->scroller;
  tmq_ui_SetPageState(page, 2);
  EXPECT_EQ(s->ScrollerGetState(scroller), TMQ_UI_SCROLL_STOPPED) << "closing";
}

TEST_F(PagesTest, WidgetsSharingALinkValueFollowTheFirstButton) {
  const TmqPageDescriptor a1 = Descriptor<kA1>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  ASSERT_NE(page, nullptr);
  TmqUiHandle owner = Widget(page, "btnOk");
  EXPECT_EQ(tmq_ui_GetBinding(Widget(page, "lblOk")), reinterpret_cast<uintptr_t>(owner));
  EXPECT_EQ(tmq_ui_GetBinding(Widget(page, "btnTwo")), reinterpret_cast<uintptr_t>(owner));
}

TEST_F(PagesTest, AnOverlayPageDrawsOnTheAlternateWindow) {
  const TmqPageDescriptor map = Descriptor<kMap>(), b3 = Descriptor<kB3>();
  tmq_ui_SetAlternateWindowId(m_, -1020);
  TmqUiHandle overlay = tmq_ui_OpenPage(m_, &map);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(tmq_ui_PageOps(overlay)->HasBlankArea(overlay), 1);
  EXPECT_EQ(tmq_ui_TopPageUsesAlternateWindow(m_), 1);
  EXPECT_EQ(tmq_ui_GetDrawWindowId(m_), -1020);
  TmqUiHandle blank = Widget(overlay, "blkMap");
  EXPECT_EQ(tmq_ui_Ops(blank)->GetWindowId(blank), -1020);
  ASSERT_NE(tmq_ui_OpenPage(m_, &b3), nullptr);
  EXPECT_EQ(tmq_ui_GetDrawWindowId(m_), TMQ_UI_MAIN_WINDOW);
  // Without an alternate window the overlay page draws on the main window.
  tmq_ui_SetAlternateWindowId(m_, TMQ_UI_NO_WINDOW);
  EXPECT_EQ(tmq_ui_HasAlternateWindow(m_), 0);
}

TEST_F(PagesTest, AReleaseOutsideClicksOnlyWithStickyPress) {
  const TmqPageDescriptor a1 = Descriptor<kA1>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  ASSERT_NE(page, nullptr);
  TmqUiHandle ok = Widget(page, "btnOk");
  tmq_ui_Ops(ok)->SetClickHandler(ok, [](TmqUiHandle) { return ++g_clicks; });
  struct Case {
    int32_t sticky;
    int expectedClicks;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}}) {
    g_clicks = 0;
    tmq_ui_SetStickyPress(m_, c.sticky);
    Dispatch(TMQ_UI_TOUCH_PRESS, 50, 30);
    Dispatch(TMQ_UI_TOUCH_RELEASE, 50, 60);  // 10 pixels below the button
    EXPECT_EQ(g_clicks, c.expectedClicks) << "sticky " << c.sticky;
  }
  // A release on the button clicks in either case.
  tmq_ui_SetStickyPress(m_, 0);
  g_clicks = 0;
  Dispatch(TMQ_UI_TOUCH_PRESS, 50, 30);
  Dispatch(TMQ_UI_TOUCH_RELEASE, 52, 31);
  EXPECT_EQ(g_clicks, 1);
}

TEST_F(PagesTest, AReleaseNeverReachesAPageThatDidNotSeeThePress) {
  static TmqPageManager* manager = nullptr;
  static int b3Inputs = 0;
  manager = m_;
  b3Inputs = 0;
  TmqPageDescriptor a1 = Descriptor<kA1>();
  a1.OnInput = [](TmqUiHandle, const TmqUiEvent* e) {
    if (e->state == TMQ_UI_TOUCH_PRESS) {
      TmqPageDescriptor b3 = Descriptor<kB3>();
      b3.OnInput = [](TmqUiHandle, const TmqUiEvent*) { return ++b3Inputs; };
      tmq_ui_OpenPage(manager, &b3);
    }
    return 1;
  };
  ASSERT_NE(tmq_ui_OpenPage(m_, &a1), nullptr);
  Dispatch(TMQ_UI_TOUCH_PRESS, 50, 30);
  EXPECT_EQ(NameOf(tmq_ui_GetTopPage(m_)), "B3");
  EXPECT_EQ(Dispatch(TMQ_UI_TOUCH_RELEASE, 50, 30), 0);
  EXPECT_EQ(b3Inputs, 0);
  // Moves are not filtered; B3's own press and release reach it.
  Dispatch(TMQ_UI_TOUCH_MOVE, 50, 30);
  Dispatch(TMQ_UI_TOUCH_PRESS, 50, 30);
  Dispatch(TMQ_UI_TOUCH_RELEASE, 50, 30);
  EXPECT_EQ(b3Inputs, 3);
}

// A page whose input handler closes it: the page's memory goes back to the
// arena (poisoned under the address sanitizer), and neither the answer 1 nor
// the answer 0 touches it afterwards; with 0 the press does not go on to the
// page below either.
TEST_F(PagesTest, APageClosedByItsOwnInputHandlerIsNotTouchedAgain) {
  static TmqPageManager* manager = nullptr;
  static int32_t answer = 0;
  manager = m_;
  const TmqPageDescriptor a1 = Descriptor<kA1>();
  TmqPageDescriptor b3 = Descriptor<kB3>();
  b3.OnInput = [](TmqUiHandle, const TmqUiEvent*) {
    tmq_ui_Back(manager);
    return answer;
  };
  TmqUiHandle lower = tmq_ui_OpenPage(m_, &a1);
  ASSERT_NE(lower, nullptr);
  TmqUiHandle ok = Widget(lower, "btnOk");
  tmq_ui_Ops(ok)->SetClickHandler(ok, [](TmqUiHandle) { return ++g_clicks; });
  for (const int32_t a : {1, 0}) {
    answer = a;
    g_clicks = 0;
    ASSERT_NE(tmq_ui_OpenPage(m_, &b3), nullptr);
    const TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 50, 30);
    EXPECT_EQ(tmq_ui_PageHandleInput(tmq_ui_GetTopPage(m_), &press), a) << "answer " << a;
    EXPECT_EQ(Stack(), std::vector<std::string>{"A1"}) << "answer " << a;
    Dispatch(TMQ_UI_TOUCH_RELEASE, 50, 30);
    EXPECT_EQ(g_clicks, 0) << "the press belonged to the closed page; answer " << a;
  }
  // The lower page still takes its own press and release.
  Dispatch(TMQ_UI_TOUCH_PRESS, 50, 30);
  Dispatch(TMQ_UI_TOUCH_RELEASE, 50, 30);
  EXPECT_EQ(g_clicks, 1);
}

TEST_F(PagesTest, AReleaseOutsideAPressedListReachesItWithOptionOne) {
  static int listInputs = 0;
  listInputs = 0;
  const TmqPageDescriptor b1 = Descriptor<kB1>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &b1);
  ASSERT_NE(page, nullptr);
  TmqUiHandle list = Widget(page, "lstRows");
  tmq_ui_Ops(list)->SetInputHandler(list, [](TmqUiHandle, const TmqUiEvent*) { return ++listInputs; });
  const TmqListDataSource items{[] { return 3; }, nullptr, {0, 0}};  // an empty list takes no input
  reinterpret_cast<TmqListBoxOps*>(list)->SetDataSource(list, &items);
  for (int32_t option : {0, 1}) {
    listInputs = 0;
    tmq_ui_SetOption(m_, 1, option);
    Dispatch(TMQ_UI_TOUCH_PRESS, 100, 100);
    Dispatch(TMQ_UI_TOUCH_RELEASE, 100, 450);  // below the list
    EXPECT_EQ(listInputs, 1 + option) << "option " << option;
  }
}

// LST's row template is its first layer: the page's widgets by index and the
// probe of its controls are the page's own, the list, all the same.
TEST_F(PagesTest, ARowTemplateBeforeThePagesLayersHidesNoneOfItsWidgets) {
  const TmqPageDescriptor lst = Descriptor<kLst>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &lst);
  ASSERT_NE(page, nullptr);
  TmqPageOps* ops = tmq_ui_PageOps(page);
  ASSERT_EQ(ops->GetWidgetCount(page), 1u);
  EXPECT_EQ(ops->GetWidgetByIndex(page, 0), Widget(page, "lstBuilt"));
  EXPECT_EQ(ops->GetWidgetByIndex(page, 1), nullptr);
  plat::script_clear_probes();
  tmq_ui_InstallScriptProbes();
  std::vector<std::pair<std::string, plat::RECT>> controls;
  ASSERT_TRUE(plat::script_probes().controls(&controls));
  plat::script_clear_probes();
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0].first, "lstBuilt");
  EXPECT_EQ(controls[0].second.right, 400);
}

TEST_F(PagesTest, AListBuildsItsRowsFromTheOwnedLayerItsTemplateNames) {
  const TmqPageDescriptor lst = Descriptor<kLst>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &lst);
  ASSERT_NE(page, nullptr);
  TmqUiHandle list = Widget(page, "lstBuilt");
  const TmqListDataSource items{[] { return 2; }, nullptr, {0, 0}};
  reinterpret_cast<TmqListBoxOps*>(list)->SetDataSource(list, &items);
  TmqUiHandle template_layer = tmq_ui_PageOps(page)->FindLayerById(page, 2013007);
  ASSERT_NE(template_layer, nullptr);
  TmqUiRect b{};
  for (int32_t i = 0; i < 2; ++i) {
    TmqUiHandle row = tmq_ui_ListRowOfIndex(list, i);
    ASSERT_NE(row, nullptr) << i;
    tmq_ui_Ops(row)->item.GetBounds(row, &b);
    EXPECT_EQ(b.y, i * 50);
    TmqUiHandle layer = tmq_ui_class::inst<TmqStateButton>(row)->firstChild;
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer == template_layer, i == 1) << "the last row uses the owned layer itself";
    TmqUiHandle mark = reinterpret_cast<TmqLayerOps*>(layer)->GetWidget(layer, 0);
    ASSERT_NE(mark, nullptr);
    tmq_ui_Ops(mark)->item.GetBounds(mark, &b);
    EXPECT_EQ(b.y, 10 + i * 50) << "the mark moves with its row";
    EXPECT_EQ(tmq_ui_Ops(mark)->GetParent(mark), list);
  }
}

TEST_F(PagesTest, ScaledTouchPointsHitTheDesignedWidgets) {
  const TmqPageDescriptor a1 = Descriptor<kA1>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  TmqUiHandle two = Widget(page, "btnTwo");
  tmq_ui_Ops(two)->SetClickHandler(two, [](TmqUiHandle) { return ++g_clicks; });
  tmq_ui_SetTargetSize(m_, 1600, 960);
  tmq_ui_SetScaling(m_, 1);
  double x = 0, y = 0;
  ASSERT_EQ(tmq_ui_GetScale(m_, &x, &y), 1);
  EXPECT_DOUBLE_EQ(x, 2.0);
  EXPECT_DOUBLE_EQ(y, 2.0);
  Dispatch(TMQ_UI_TOUCH_PRESS, 100, 140);  // (50, 70) on the design screen
  Dispatch(TMQ_UI_TOUCH_RELEASE, 100, 140);
  EXPECT_EQ(g_clicks, 1);
  tmq_ui_SetScaling(m_, 0);
  EXPECT_EQ(tmq_ui_GetScale(m_, &x, &y), 0);
}

// A caption label added over btnTwo, on top of it:
//
//   +------ btnTwo ------+
//   |   +- lblOver -+    |    a tap on the label's middle (50, 70)
//   |   +-----------+    |
//   +--------------------+
//
// Without handlers the label only shows a text: the tap clicks the button.
// Given a click handler, the label takes the tap itself.
TEST_F(PagesTest, ALabelWithoutHandlersLetsATapThroughToTheButtonBelow) {
  const TmqPageDescriptor a1 = Descriptor<kA1>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  TmqUiHandle two = Widget(page, "btnTwo");
  tmq_ui_Ops(two)->SetClickHandler(two, [](TmqUiHandle) { return ++g_clicks; });
  int32_t error = -1;
  TmqUiHandle label = tmq_ui_PageOps(page)->CreateWidget(page, TMQ_CTL_LABEL, "lblOver", &error);
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(tmq_ui_PageOps(page)->AddWidgetToLayer(page, label, "layMain"), 0);
  const TmqUiRect bounds{40, 62, 20, 16};
  tmq_ui_Ops(label)->item.SetBounds(label, &bounds);
  ASSERT_EQ(tmq_ui_Ops(label)->HitTest(label, 50, 70), label);

  EXPECT_EQ(tmq_ui_PageHitTest(page, 50, 70), two);
  Dispatch(TMQ_UI_TOUCH_PRESS, 50, 70);
  Dispatch(TMQ_UI_TOUCH_RELEASE, 50, 70);
  EXPECT_EQ(g_clicks, 1) << "the tap on the caption clicks the button";

  static int label_clicks = 0;
  label_clicks = 0;
  tmq_ui_Ops(label)->SetClickHandler(label, [](TmqUiHandle) { return ++label_clicks; });
  EXPECT_EQ(tmq_ui_PageHitTest(page, 50, 70), label);
  EXPECT_EQ(tmq_ui_Back(m_), nullptr);
}

TEST_F(PagesTest, RunTimeWidgetsHaveUniqueNamesAndGoWithThePage) {
  const TmqPageDescriptor a1 = Descriptor<kA1>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  TmqPageOps* ops = tmq_ui_PageOps(page);
  int32_t error = -1;
  TmqUiHandle extra = ops->CreateWidget(page, TMQ_CTL_BUTTON, "btnExtra", &error);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(extra->GetSubType(extra), 23);
  EXPECT_EQ(ops->AddWidgetToLayer(page, extra, "layNone"), TMQ_UI_NULL_ARGUMENT);
  ASSERT_EQ(ops->AddWidgetToLayer(page, extra, "layMain"), 0);
  EXPECT_EQ(ops->FindWidgetByName(page, "btnExtra"), extra);
  EXPECT_EQ(ops->GetWidgetCount(page), 4u);
  EXPECT_EQ(ops->CreateWidget(page, TMQ_CTL_BUTTON, "btnExtra", &error), nullptr);
  EXPECT_EQ(error, TMQ_UI_NAME_EXISTS);
  EXPECT_EQ(ops->CreateWidget(page, TMQ_CTL_BUTTON, "", &error), nullptr);
  EXPECT_EQ(error, TMQ_UI_NULL_ARGUMENT);
  // The widget answers a touch on the page; popping frees it (the sanitizer
  // reports a leak otherwise).
  const TmqUiRect bounds{300, 300, 50, 50};
  tmq_ui_Ops(extra)->item.SetBounds(extra, &bounds);
  EXPECT_EQ(tmq_ui_PageHitTest(page, 310, 310), extra);
  EXPECT_EQ(tmq_ui_Back(m_), nullptr);
}

TEST_F(PagesTest, TheDrawCycleRunsItsHandlersAndPresentsOnce) {
  static TmqPageManager* manager = nullptr;
  static int nested = -1;
  static int skip = 0;
  manager = m_;
  TmqPageDescriptor a1 = Descriptor<kA1>();
  a1.OnBeforeDraw = [](TmqUiHandle) { return skip; };
  a1.OnAfterDraw = [](TmqUiHandle) { nested = tmq_ui_RedrawAndPresent(manager, 1); };
  a1.OnAfterPresent = [](TmqUiHandle p) { g_log.push_back("presented " + NameOf(p)); };
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  ASSERT_NE(page, nullptr);
  static int draws = 0;
  draws = 0;
  TmqUiHandle ok = Widget(page, "btnOk");
  // The handler answers 1: it replaces the button's own drawing.
  tmq_ui_Ops(ok)->SetDrawHandler(ok, [](TmqUiHandle) {
    ++draws;
    return 1;
  });

  // OnBeforeDraw answering 1 leaves the page undrawn and the full redraw asked.
  skip = 1;
  g_log.clear();
  EXPECT_EQ(tmq_ui_RedrawAndPresent(m_, 0), 1);
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(g_presents, 0);
  EXPECT_TRUE(tmq_ui_Page(page)->flags & TMQ_PAGE_FULL_REDRAW);
  EXPECT_TRUE(g_log.empty());

  skip = 0;
  EXPECT_EQ(tmq_ui_RedrawAndPresent(m_, 0), 1);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(g_presents, 1);
  EXPECT_EQ(nested, 0);  // the redraw asked from inside the cycle did nothing
  EXPECT_EQ(g_log, (std::vector<std::string>{"presented A1"}));
  EXPECT_FALSE(tmq_ui_Page(page)->flags & TMQ_PAGE_FULL_REDRAW);

  // Nothing dirty: nothing drawn or presented; a dirty widget alone is redrawn.
  EXPECT_EQ(tmq_ui_Redraw(m_, 0, 1), 1);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(g_presents, 1);
  tmq_ui_Ops(ok)->SetDirty(ok, 1);
  tmq_ui_Redraw(m_, 0, 1);
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(g_presents, 2);
  // A draw hook answering non-zero skips the redraw.
  tmq_ui_SetDrawHook(m_, [](TmqPageManager*, TmqUiHandle) { return 1; });
  EXPECT_EQ(tmq_ui_Redraw(m_, 1, 1), 0);
  EXPECT_EQ(draws, 2);
}

// A page that closes itself from its after-draw handler (a button press of its
// own) and opens another: the new page takes the freed arena memory, and the
// rest of the closed page's draw cycle must leave it alone.
TEST_F(PagesTest, APageClosedByItsOwnAfterDrawIsNotTouchedAgain) {
  static TmqPageManager* manager = nullptr;
  static TmqUiHandle opened = nullptr;
  static bool closedPresented = false;
  manager = m_;
  opened = nullptr;
  closedPresented = false;
  const TmqPageDescriptor a1 = Descriptor<kA1>();
  ASSERT_NE(tmq_ui_OpenPage(m_, &a1), nullptr);
  TmqPageDescriptor b3 = Descriptor<kB3>();
  b3.OnAfterDraw = [](TmqUiHandle) {
    tmq_ui_PopPage(manager);
    static const TmqPageDescriptor next = Descriptor<kB1>();
    opened = tmq_ui_PushPage(manager, kB1, &next);
  };
  b3.OnAfterPresent = [](TmqUiHandle) { closedPresented = true; };
  TmqUiHandle closing = tmq_ui_OpenPage(m_, &b3);
  ASSERT_NE(closing, nullptr);
  EXPECT_EQ(tmq_ui_RedrawAndPresent(m_, 1), 1);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(tmq_ui_GetTopPage(m_), opened);
  EXPECT_FALSE(closedPresented);
  // The new page still waits for its first full drawing.
  EXPECT_TRUE(tmq_ui_Page(opened)->flags & TMQ_PAGE_FULL_REDRAW);
  EXPECT_EQ(tmq_ui_RedrawAndPresent(m_, 0), 1);
  EXPECT_FALSE(tmq_ui_Page(opened)->flags & TMQ_PAGE_FULL_REDRAW);
}

TEST_F(PagesTest, SelectingAnotherPackageReappliesTheLayoutOnActivation) {
  const TmqPageDescriptor a1 = Descriptor<kA1>(), b3 = Descriptor<kB3>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(tmq_ui_OpenPage(m_, &b3), nullptr);
  TmqUiHandle ok = Widget(page, "btnOk");
  EXPECT_EQ(tmq_ui_GetOrientation(m_), 1);

  // The package already selected marks nothing.
  ASSERT_EQ(tmq_ui_SelectLayoutPackage(m_, 0), 0);
  EXPECT_EQ(tmq_ui_GetPagePackage(page), 0);
  EXPECT_EQ(tmq_ui_SelectLayoutPackage(m_, 6), TMQ_UI_PACKAGE_RANGE);

  ASSERT_EQ(tmq_ui_SelectLayoutPackage(m_, 1), 0);
  EXPECT_EQ(tmq_ui_GetOrientation(m_), 2);
  EXPECT_EQ(tmq_ui_GetPagePackage(page), -1);
  EXPECT_EQ(tmq_ui_Back(m_), page);
  TmqUiRect b{};
  ok->GetBounds(ok, &b);
  EXPECT_EQ(b.x, 50);
  EXPECT_EQ(b.y, 300);
  EXPECT_EQ(b.width, 200);
  // The widgets are kept; the one the new layout lacks stays as it was.
  EXPECT_EQ(Widget(page, "btnOk"), ok);
  ASSERT_NE(Widget(page, "btnTwo"), nullptr);
  Widget(page, "btnTwo")->GetBounds(Widget(page, "btnTwo"), &b);
  EXPECT_EQ(b.y, 60);
  EXPECT_EQ(tmq_ui_GetPagePackage(page), 1);
  EXPECT_EQ(tmq_ui_GetPageOrientation(page), 2);
  TmqUiArea area{};
  tmq_ui_GetScreenArea(m_, &area);
  EXPECT_EQ(area.right, 479);
  EXPECT_EQ(area.bottom, 799);
}

TEST_F(PagesTest, OptionsAndFocusKeys) {
  EXPECT_EQ(tmq_ui_GetFullLastPage(m_), 1);
  EXPECT_EQ(tmq_ui_GetFocusHighlight(m_), 1);
  EXPECT_EQ(tmq_ui_GetLabelVariantStyle(m_), 3);
  EXPECT_EQ(tmq_ui_GetStickyPress(m_), 0);
  EXPECT_EQ(tmq_ui_GetRepeatInterval(m_), 200u);
  EXPECT_EQ(tmq_ui_GetRepeatInterval(nullptr), 200u);
  EXPECT_EQ(tmq_ui_GetMainWindowId(nullptr), TMQ_UI_MAIN_WINDOW);
  EXPECT_EQ(tmq_ui_SetFocusHighlight(nullptr, 0), 1);
  tmq_ui_SetLabelVariantStyle(m_, 1);
  EXPECT_EQ(tmq_ui_GetLabelVariantStyle(m_), 1);
  // Focus keys act as Left and Right only with both set.
  tmq_ui_SetOption(m_, 3, 40);
  EXPECT_EQ(tmq_ui_MapFocusKey(m_, 40), 40);
  tmq_ui_SetOption(m_, 4, 41);
  EXPECT_EQ(tmq_ui_MapFocusKey(m_, 40), 4);
  EXPECT_EQ(tmq_ui_MapFocusKey(m_, 41), 5);
  EXPECT_EQ(tmq_ui_MapFocusKey(m_, 7), 7);
  EXPECT_EQ(tmq_ui_IsKeyFocusMode(m_), 0);
  tmq_ui_SetOption(m_, 2, 1);
  EXPECT_EQ(tmq_ui_IsKeyFocusMode(m_), 1);
  tmq_ui_SetOption(m_, 6, 0x1FF);
  EXPECT_EQ(tmq_ui_GetCharSpacing(m_), 0xFF);
  uintptr_t value = 0;
  tmq_ui_GetOption(m_, 4, &value);
  EXPECT_EQ(value, 41u);
}

TEST_F(PagesTest, TheHostSlotsReachTheManager) {
  using Open = TmqUiHandle (*)(const TmqPageDescriptor*);
  using HasLayout = int32_t (*)(int32_t, const char*, const char*);
  using Dispatch = int32_t (*)(const uint8_t*);
  using Top = TmqUiHandle (*)();
  const TmqPageDescriptor a1 = Descriptor<kA1>();
  TmqUiHandle page = reinterpret_cast<Open>(m_->ops[4])(&a1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(reinterpret_cast<Top>(m_->ops[8])(), page);
  EXPECT_EQ(reinterpret_cast<HasLayout>(m_->ops[31])(0, "B1", nullptr), 1);
  EXPECT_EQ(reinterpret_cast<HasLayout>(m_->ops[31])(0, "A1", "lblOk"), 1);
  EXPECT_EQ(reinterpret_cast<HasLayout>(m_->ops[31])(1, "B1", nullptr), 0);
  // The host's 16-byte record: kind, state, 4 spare bytes, then x and y.
  TmqUiHandle ok = Widget(page, "btnOk");
  tmq_ui_Ops(ok)->SetClickHandler(ok, [](TmqUiHandle) { return ++g_clicks; });
  uint8_t record[16] = {};
  auto put = [&](uint16_t state) {
    record[0] = TMQ_UI_EV_TOUCH;
    record[2] = static_cast<uint8_t>(state);
    record[8] = 50;   // x
    record[10] = 30;  // y
  };
  put(TMQ_UI_TOUCH_PRESS);
  reinterpret_cast<Dispatch>(m_->ops[12])(record);
  put(TMQ_UI_TOUCH_RELEASE);
  reinterpret_cast<Dispatch>(m_->ops[12])(record);
  EXPECT_EQ(g_clicks, 1);
}

// The start-up's set switch selects the layer layout through the manager's slot.
TEST_F(PagesTest, TheResourceSetSwitchSelectsThePackage) {
  TmqHmiResourceIds ids{};
  tmq_hmi_ResetResourceIds(&ids);
  ids.layerIds[1] = 1;
  TmqResourceSetRequest request{1, 0, 0, 0};
  ASSERT_EQ(tmq_hmi_SwitchResourceSetOf(m_, &ids, &request), 0);
  EXPECT_EQ(tmq_ui_GetSelectedPackage(tmq_ui_GetPackageReader(m_)), 1);
  EXPECT_EQ(tmq_ui_GetOrientation(m_), 2);
}

// Press tracking reads further events through the manager's input reader,
// inside its modal-input hooks, until the release clicks.
TEST_F(PagesTest, PressTrackingReadsThroughTheManagersInputReader) {
  static std::vector<TmqUiEvent> queue;
  static int begins = 0, ends = 0;
  queue = {Touch(TMQ_UI_TOUCH_MOVE, 51, 31), Touch(TMQ_UI_TOUCH_RELEASE, 51, 31)};
  begins = ends = 0;
  tmq_ui_SetInputReader(m_, [](TmqUiEvent* out) {
    if (queue.empty()) return 0;
    *out = queue.front();
    queue.erase(queue.begin());
    return 1;
  });
  tmq_ui_SetBeginModalInputHook(m_, [] { ++begins; });
  tmq_ui_SetEndModalInputHook(m_, [] { ++ends; });
  const TmqPageDescriptor a1 = Descriptor<kA1>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  TmqUiHandle ok = Widget(page, "btnOk");
  tmq_ui_Ops(ok)->SetClickHandler(ok, [](TmqUiHandle) { return ++g_clicks; });
  tmq_ui_Ops(ok)->SetPressHandler(ok, [](TmqUiHandle, int32_t* keep) {
    *keep = 1;
    return 0;
  });
  EXPECT_NE(tmq_ui_Services()->tickCount, nullptr);  // the platform's clock times the repeats
  Dispatch(TMQ_UI_TOUCH_PRESS, 50, 30);
  EXPECT_EQ(g_clicks, 1);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
}

// A page takes the space its widgets used plus its text reserve and no more:
// text buffers a lower page asks for later never reach the page above it.
TEST_F(PagesTest, ALowerPageNeverAllocatesIntoThePageAboveIt) {
  const TmqPageDescriptor a1 = Descriptor<kA1>(), b3 = Descriptor<kB3>();
  TmqUiHandle lower = tmq_ui_OpenPage(m_, &a1);
  TmqUiHandle upper = tmq_ui_OpenPage(m_, &b3);
  ASSERT_NE(upper, nullptr);
  const uint8_t* upperStart = reinterpret_cast<const uint8_t*>(upper);
  TmqControlHost* host = tmq_ui_PageHost(lower);
  int buffers = 0;
  for (;; ++buffers) {
    uint16_t count = 0;
    auto* text = static_cast<uint8_t*>(host->ops.AllocText(host, &count));
    if (text == nullptr) break;
    EXPECT_LE(text + count * 2, upperStart);
  }
  EXPECT_EQ(buffers, 100);
  EXPECT_EQ(host->ops.Alloc(host, 64), nullptr);
  EXPECT_EQ(NameOf(upper), "B3");
  EXPECT_NE(Widget(upper, "lblB3"), nullptr);
}

// Too little arena for the page object, its extra data and its layer array
// builds nothing.
TEST_F(PagesTest, ABuildWithoutRoomFails) {
  uipack::Package p;
  std::string error;
  ASSERT_TRUE(uipack::ParseDescription(kPackage, &p, &error)) << error;
  const std::vector<uint8_t> blob = uipack::WriteLayoutBlob(p.layouts[0], &error);
  ASSERT_FALSE(blob.empty()) << error;
  std::vector<uint8_t> arena(64 * 1024);
  for (uint32_t room : {0u, 64u, 512u, 2048u}) {
    EXPECT_EQ(tmq_ui_BuildPageFromLayout(m_, blob.data(), static_cast<uint32_t>(blob.size()), nullptr,
                                         TMQ_UI_MAIN_WINDOW, arena.data(), room),
              nullptr)
        << room;
  }
  TmqUiHandle page = tmq_ui_BuildPageFromLayout(m_, blob.data(), static_cast<uint32_t>(blob.size()), nullptr,
                                                TMQ_UI_MAIN_WINDOW, arena.data(), static_cast<uint32_t>(arena.size()));
  ASSERT_NE(page, nullptr);
  EXPECT_LE(tmq_ui_GetPageArenaSize(page), arena.size());
  // A truncated blob is refused.
  EXPECT_EQ(tmq_ui_BuildPageFromLayout(m_, blob.data(), static_cast<uint32_t>(blob.size() / 2), nullptr,
                                       TMQ_UI_MAIN_WINDOW, arena.data(), static_cast<uint32_t>(arena.size())),
            nullptr);
}

// A strip or label whose binding key no group resolves keeps no handle: a
// slider drag repaints their layer, which reads the strip's linked button.
constexpr const char* kUnresolvedKeys = R"(
package
size 800 480
layout K1
page 16690 K1 800 480
layer 2013001 layMain 0 0 800 480
control slider 2012001 slVolume 10 10 300 30
control strip 2012002 strNegative 10 50 300 30
  count 1
  bind 2147483653
control strip 2012003 strAlone 10 90 300 30
  count 1
  bind 7
control label 2012004 lblNegative 10 130 300 30
  bind 4294967295
control strip 2012005 strBound 10 170 300 30
  count 1
  bind 5
control button 2012006 btnBound 10 210 100 40
  bind 5
)";

TEST_F(PagesTest, AKeyNoGroupResolvesIsNeverReadAsAWidget) {
  uipack::Package p;
  std::string error;
  ASSERT_TRUE(uipack::ParseDescription(kUnresolvedKeys, &p, &error)) << error;
  const std::vector<uint8_t> blob = uipack::WriteLayoutBlob(p.layouts[0], &error);
  ASSERT_FALSE(blob.empty()) << error;
  std::vector<uint8_t> arena(64 * 1024);
  TmqUiHandle page = tmq_ui_BuildPageFromLayout(m_, blob.data(), static_cast<uint32_t>(blob.size()), nullptr,
                                                TMQ_UI_MAIN_WINDOW, arena.data(), static_cast<uint32_t>(arena.size()));
  ASSERT_NE(page, nullptr);
  for (const char* name : {"strNegative", "strAlone", "lblNegative"}) {
    ASSERT_NE(Widget(page, name), nullptr) << name;
    EXPECT_EQ(tmq_ui_LinkedWidget(Widget(page, name)), nullptr) << name;
  }
  EXPECT_EQ(tmq_ui_LinkedWidget(Widget(page, "strBound")), Widget(page, "btnBound"));
  EXPECT_EQ(tmq_ui_LinkedWidget(Widget(page, "btnBound")), nullptr) << "the pressable widget keeps its key";
  // The drag repaints the layer with every strip and label on it.
  TmqUiHandle slider = Widget(page, "slVolume");
  ASSERT_NE(slider, nullptr);
  for (uint16_t state : {TMQ_UI_TOUCH_PRESS, TMQ_UI_TOUCH_MOVE, TMQ_UI_TOUCH_RELEASE}) {
    const TmqUiEvent e = Touch(state, 150, 25);
    tmq_ui_PageHandleInput(page, &e);
  }
  EXPECT_EQ(tmq_ui_DrawPage(page, 0), tmq_ui_DrawPage(page, 0));
}

// The focus moves with its events: the new widget gains, the old one loses;
// a hidden widget is refused.
TEST_F(PagesTest, FocusMovesWithItsEvents) {
  static std::vector<std::string> events;
  events.clear();
  const TmqPageDescriptor a1 = Descriptor<kA1>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  TmqPageOps* ops = tmq_ui_PageOps(page);
  TmqUiHandle ok = Widget(page, "btnOk"), two = Widget(page, "btnTwo");
  for (TmqUiHandle w : {ok, two}) {
    tmq_ui_Ops(w)->SetInputHandler(w, [](TmqUiHandle h, const TmqUiEvent* e) {
      if (e->kind == TMQ_UI_EV_FOCUS) events.push_back(NameOf(h) + (e->state == TMQ_UI_FOCUS_GAINED ? "+" : "-"));
      return 0;
    });
  }
  ASSERT_EQ(ops->SetFocus(page, ok), 1);
  ASSERT_EQ(ops->SetFocus(page, two), 1);
  EXPECT_EQ(ops->GetFocusedWidget(page), two);
  // A button that gains the focus takes the page's focus before its input
  // handler sees the event, so the old one has lost it by then.
  EXPECT_EQ(events, (std::vector<std::string>{"btnOk+", "btnOk-", "btnTwo+"}));
  tmq_ui_Ops(ok)->SetVisible(ok, 0);
  EXPECT_EQ(ops->SetFocus(page, ok), 0);
  EXPECT_EQ(ops->ClearFocus(page, nullptr), 1);
  EXPECT_EQ(ops->GetFocusedWidget(page), nullptr);
  EXPECT_EQ(events.back(), "btnTwo-");
}

// The owned layer is the list's last row, not a plane of the page: it is
// drawn once, by the list, and not at all while the list's layer is hidden
// (its row stayed on the screen over whatever the page showed instead).
TEST_F(PagesTest, TheLastRowsLayerIsDrawnByItsListAlone) {
  static std::vector<TmqUiHandle> drawn;
  const TmqPageDescriptor lst = Descriptor<kLst>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &lst);
  ASSERT_NE(page, nullptr);
  TmqUiHandle list = Widget(page, "lstBuilt");
  const TmqListDataSource items{[] { return 2; }, nullptr, {0, 0}};
  reinterpret_cast<TmqListBoxOps*>(list)->SetDataSource(list, &items);
  std::vector<TmqUiHandle> marks;
  for (int32_t i = 0; i < 2; ++i) {
    TmqUiHandle layer = tmq_ui_class::inst<TmqStateButton>(tmq_ui_ListRowOfIndex(list, i))->firstChild;
    TmqUiHandle mark = reinterpret_cast<TmqLayerOps*>(layer)->GetWidget(layer, 0);
    ASSERT_NE(mark, nullptr) << i;
    marks.push_back(mark);
    tmq_ui_Ops(mark)->SetDrawHandler(mark, [](TmqUiHandle h) {
      drawn.push_back(h);
      return 1;
    });
  }
  drawn.clear();
  tmq_ui_Redraw(m_, 1, 1);
  EXPECT_EQ(drawn, marks) << "each row's mark once, in row order";
  TmqUiHandle listLayer = tmq_ui_PageOps(page)->FindLayerByName(page, "layList");
  ASSERT_NE(listLayer, nullptr);
  tmq_ui_Ops(listLayer)->SetVisible(listLayer, 0);
  drawn.clear();
  tmq_ui_Redraw(m_, 1, 1);
  EXPECT_TRUE(drawn.empty()) << drawn.size() << " marks drawn under a hidden list";
}

// A changed widget is drawn again with the widgets it touches, and with those
// in the area the host adds; the rest stays as it is.
TEST_F(PagesTest, AChangedWidgetIsRedrawnWithWhatItTouches) {
  static std::vector<std::string> drawn;
  static TmqUiRect hostArea{};
  static int32_t hookAnswer = 0;
  hookAnswer = 0;
  const TmqPageDescriptor a1 = Descriptor<kA1>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  TmqUiHandle ok = Widget(page, "btnOk"), label = Widget(page, "lblOk"), two = Widget(page, "btnTwo");
  for (TmqUiHandle w : {ok, label, two}) {
    tmq_ui_Ops(w)->SetDrawHandler(w, [](TmqUiHandle h) {
      drawn.push_back(NameOf(h));
      return 1;
    });
  }
  tmq_ui_SetDirtyAreaHook(m_, [](TmqPageManager*, TmqUiHandle, TmqUiRect* out) {
    *out = hostArea;
    return hookAnswer;
  });
  tmq_ui_Redraw(m_, 1, 1);
  // btnOk (10..109) and lblOk (120..) are apart; widen btnOk over lblOk.
  const TmqUiRect wide{10, 10, 115, 40};
  ok->SetBounds(ok, &wide);
  drawn.clear();
  tmq_ui_Redraw(m_, 0, 1);
  EXPECT_EQ(drawn, (std::vector<std::string>{"btnOk", "lblOk"}));
  // The host's area alone draws nothing; with a change it joins the area.
  hookAnswer = 1;
  hostArea = TmqUiRect{10, 60, 50, 20};
  drawn.clear();
  tmq_ui_Redraw(m_, 0, 1);
  EXPECT_TRUE(drawn.empty());
  tmq_ui_Ops(label)->SetDirty(label, 1);
  tmq_ui_Redraw(m_, 0, 1);
  EXPECT_EQ(drawn, (std::vector<std::string>{"btnOk", "lblOk", "btnTwo"}));
  // 2 asks for everything.
  hookAnswer = 2;
  drawn.clear();
  tmq_ui_Redraw(m_, 0, 1);
  EXPECT_EQ(drawn.size(), 3u);
}

// A widget or a layer hidden since the last draw leaves its place to what
// lay under it: the widgets its area touches are drawn again over it (the
// handwriting pad of a search page, hidden by its OK key, stays on the screen
// otherwise).
TEST_F(PagesTest, AHiddenWidgetOrLayerIsDrawnOverByWhatItCovered) {
  static std::vector<std::string> drawn;
  const TmqPageDescriptor a1 = Descriptor<kA1>();
  TmqUiHandle page = tmq_ui_OpenPage(m_, &a1);
  TmqUiHandle ok = Widget(page, "btnOk"), label = Widget(page, "lblOk"), two = Widget(page, "btnTwo");
  for (TmqUiHandle w : {ok, label, two}) {
    tmq_ui_Ops(w)->SetDrawHandler(w, [](TmqUiHandle h) {
      drawn.push_back(NameOf(h));
      return 1;
    });
  }
  // btnOk widened over lblOk (120..219), then hidden: lblOk is drawn again.
  const TmqUiRect wide{10, 10, 115, 40};
  ok->SetBounds(ok, &wide);
  tmq_ui_Redraw(m_, 1, 1);
  drawn.clear();
  tmq_ui_Ops(ok)->SetVisible(ok, 0);
  tmq_ui_Redraw(m_, 0, 1);
  EXPECT_EQ(drawn, (std::vector<std::string>{"lblOk"}));
  // Nothing changed since: nothing is drawn.
  drawn.clear();
  tmq_ui_Redraw(m_, 0, 1);
  EXPECT_TRUE(drawn.empty());
}

}  // namespace
