// Key focus navigation on a page: Left and Right (the focus keys) move in
// focus-index order with wrap-around, Up and Down follow the focus links and
// then the geometry, Return activates, Escape clears the focus or returns it
// to the map viewport, and key releases change nothing.
#include "ui/pages/page_focus.h"

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/control_classes.h"
#include "ui/package/layout_blob.h"
#include "ui/pages/page.h"
#include "ui/pages/page_manager.h"
#include "ui_fixture.h"
#include "util/byte_io.h"

namespace {

using uitest::UiTest;

// Focus lines give the index, then the links left, right, up, down.
constexpr const char* kPackage = R"(
package
size 800 480
layout K1
page 19249 K1 800 480 widgets 6
layer 2013001 layKeys 0 0 800 480
control button 2012001 btnA 10 10 100 40
  focus 0 -1 -1 -1 7
control button 2012002 btnB 120 10 100 40
  focus 1 -1 -1 -1 -1
control button 2012003 btnC 230 10 100 40
  focus 2 -1 -1 -1 -1
control button 2012004 btnD 10 100 100 40
  focus 3 -1 -1 -1 -1
control button 2012005 btnE 10 200 100 40
  focus 7 -1 -1 -1 4
control button 2012006 btnF 10 300 100 40
  focus 4 -1 -1 -1 -1
layout MAP
page 19791 MAP 800 480
layer 2013002 layMap 0 0 800 480
control blank 2012007 blkMap 0 0 800 400
control button 2012008 btnZoom 10 410 100 40
  focus 0 -1 -1 -1 -1
layout PL
page 20556 PL 800 480
layer 2013003 layRow 0 0 400 50 user 2013003 owned
control image 2012020 imgMark 10 10 20 20
layer 2013004 layTop 0 0 800 480
control button 2012021 btnTop 10 10 100 40
  focus 0 -1 -1 -1 5
control button 2012022 btnBack 650 10 100 40
  focus 7 -1 -1 -1 -1
control button 2012023 btnAbove 10 300 100 40
  focus 1 -1 -1 -1 -1
control list 2012024 lstItems 0 360 400 110
  count 1
  row_rect 0 0 400 50
  row_type 27
  row_layer 2013003
  element view itemview 0 imvItems 420 360 20 110
    page_size 2
    row_capacity 2
  end
layer 2013005 layLower 0 0 800 480
control button 2012025 btnHidden 500 10 100 40
  focus 5 -1 -1 -1 7
control button 2012026 btnSide 500 415 100 40
layout CV
page 17238 CV 800 480
layer 2013006 layBase 0 0 800 480
control button 2012030 btnUnder 300 200 100 40
  focus 0 -1 -1 -1 -1
control button 2012031 btnOpen 10 10 100 40
  focus 1 -1 -1 -1 -1
layer 2013007 layCover 200 100 400 300
control button 2012032 btnCover 220 120 100 40
  focus 2 -1 -1 -1 -1
)";

// The covering layer moved off the base layer's button, and a label where a
// button was: its record is not applied to the button.
constexpr const char* kMovedCover = R"(
package
size 800 480
layout CV
page 17238 CV 800 480
layer 2013006 layBase 0 0 800 480
control button 2012030 btnUnder 300 220 100 40
  focus 0 -1 -1 -1 -1
control label 2012031 btnOpen 10 50 100 40
layer 2013007 layCover 600 400 200 80
control button 2012032 btnCover 620 410 100 40
  focus 2 -1 -1 -1 -1
)";

constexpr char kK1[] = "K1.lay";
constexpr char kMap[] = "MAP.lay";
constexpr char kPlanes[] = "PL.lay";
constexpr char kCover[] = "CV.lay";
constexpr uint32_t kReturn = 0, kEscape = 1, kUpKey = 2, kDownKey = 3, kLeftKey = 4, kRightKey = 5;

template <const char* Layout>
TmqPageDescriptor Descriptor() {
  TmqPageDescriptor d{};
  d.GetLayoutName = [] { return Layout; };
  return d;
}

int g_clicks = 0;
int g_blankKeys = 0;

class PageFocus : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    memory_.reset(new uint8_t[tmq_ui_PageManagerSize()]);
    m_ = reinterpret_cast<TmqPageManager*>(memory_.get());
    ASSERT_EQ(tmq_ui_InitPageManager(m_), 0);
    uipack::Package p;
    std::string error;
    ASSERT_TRUE(uipack::ParseDescription(kPackage, &p, &error)) << error;
    ASSERT_TRUE(uipack::WritePackage(p, Path("NaviLayer.lay"), &error)) << error;
    ASSERT_EQ(tmq_ui_LoadLayerLayout(m_, Path("NaviLayer.lay").c_str()), 0);
    ASSERT_EQ(tmq_ui_LoadLayoutIndexes(m_), 0);
    tmq_ui_SetPresenter(m_, [](int16_t, int16_t) { return 1; });
    // The start-up settings: Left and Right are the focus keys.
    tmq_ui_SetOption(m_, 3, kLeftKey);
    tmq_ui_SetOption(m_, 4, kRightKey);
    g_clicks = g_blankKeys = 0;
  }
  void TearDown() override {
    tmq_ui_ReleasePageManager(m_);
    UiTest::TearDown();
  }
  TmqUiHandle Open(const TmqPageDescriptor& d) {
    page_ = tmq_ui_OpenPage(m_, &d);
    EXPECT_NE(page_, nullptr);
    return page_;
  }
  TmqUiHandle W(const char* name) { return tmq_ui_PageOps(page_)->FindWidgetByName(page_, name); }
  // Sends the key through the manager, which notes the key for the focus-key test.
  void Press(uint32_t key, uint16_t state = TMQ_UI_KEY_DOWN) {
    TmqUiEvent e{};
    e.kind = TMQ_UI_EV_KEY;
    e.state = state;
    e.key = key;
    tmq_ui_DispatchInput(m_, &e);
  }
  std::string Focused() {
    TmqUiHandle f = tmq_ui_PageOps(page_)->GetFocusedWidget(page_);
    return f != nullptr ? tmq_ui_Item(f)->name : "none";
  }

  std::unique_ptr<uint8_t[]> memory_;
  TmqPageManager* m_ = nullptr;
  TmqUiHandle page_ = nullptr;
};

TEST_F(PageFocus, FocusKeysMoveInIndexOrderAndWrapAround) {
  Open(Descriptor<kK1>());
  tmq_ui_Ops(W("btnE"))->SetVisible(W("btnE"), 0);
  Press(kRightKey);
  EXPECT_EQ(Focused(), "btnA") << "without a focus a key gives the first focus";
  struct Step {
    uint32_t key;
    const char* focus;
  } steps[] = {{kRightKey, "btnB"}, {kRightKey, "btnC"}, {kRightKey, "btnD"},
               {kRightKey, "btnF"}, {kRightKey, "btnA"},  // from the highest index to the lowest
               {kLeftKey, "btnF"},                        // and back
               {kLeftKey, "btnD"}};
  for (const Step& s : steps) {
    Press(s.key);
    EXPECT_EQ(Focused(), s.focus);
  }
  Press(kLeftKey, TMQ_UI_KEY_UP);
  EXPECT_EQ(Focused(), "btnD") << "a key release never moves the focus";
}

TEST_F(PageFocus, UpAndDownFollowLinksThenGeometry) {
  Open(Descriptor<kK1>());
  tmq_ui_PageOps(page_)->SetFocus(page_, W("btnA"));
  Press(kDownKey);
  EXPECT_EQ(Focused(), "btnE") << "the down link";
  tmq_ui_PageOps(page_)->SetFocus(page_, W("btnA"));
  tmq_ui_Ops(W("btnE"))->SetVisible(W("btnE"), 0);
  Press(kDownKey);
  EXPECT_EQ(Focused(), "btnF") << "a hidden target's own link is followed";
  // Without links: btnD lies below and to the left of btnB, the nearest of the
  // widgets that count for Down as second best.
  tmq_ui_PageOps(page_)->SetFocus(page_, W("btnB"));
  Press(kDownKey);
  EXPECT_EQ(Focused(), "btnD");
  Press(kUpKey);
  EXPECT_EQ(Focused(), "btnA") << "straight up beats the nearer diagonal";
}

TEST_F(PageFocus, ReturnActivatesAndEscapeClears) {
  Open(Descriptor<kK1>());
  TmqUiHandle b = W("btnB");
  tmq_ui_Ops(b)->SetClickHandler(b, [](TmqUiHandle) { return ++g_clicks; });
  tmq_ui_PageOps(page_)->SetFocus(page_, b);
  Press(kReturn);
  EXPECT_EQ(g_clicks, 1);
  EXPECT_EQ(tmq_ui_IsEngaged(b), 1) << "Return toggles the activation bit";
  Press(kEscape);
  EXPECT_EQ(Focused(), "none");
}

TEST_F(PageFocus, TheMapViewportTakesDirectionKeysAndEscapeReturnsToIt) {
  Open(Descriptor<kMap>());
  TmqUiHandle blank = W("blkMap");
  tmq_ui_Ops(blank)->SetInputHandler(blank, [](TmqUiHandle, const TmqUiEvent* e) {
    if (e->kind == TMQ_UI_EV_KEY) ++g_blankKeys;
    return 1;
  });
  Press(kDownKey);
  EXPECT_EQ(Focused(), "blkMap") << "the first focus of a map page is its viewport";
  EXPECT_EQ(g_blankKeys, 1) << "which takes the key";
  Press(kUpKey);
  EXPECT_EQ(g_blankKeys, 2);
  tmq_ui_PageOps(page_)->SetFocus(page_, W("btnZoom"));
  Press(kEscape);
  EXPECT_EQ(Focused(), "blkMap");
  Press(kEscape);
  EXPECT_EQ(Focused(), "blkMap") << "a further Escape does nothing";
}

// The page moves through its planes' own searches: a link chain may leave a
// plane and come back to an earlier one, and a list offers its rows.
TEST_F(PageFocus, MovesSearchEveryPlaneAndListsOfferTheirRows) {
  Open(Descriptor<kPlanes>());
  TmqUiHandle list = W("lstItems");
  const TmqListDataSource items{[] { return 2; }, nullptr, {0, 0}};
  reinterpret_cast<TmqListBoxOps*>(list)->SetDataSource(list, &items);
  TmqUiHandle hidden = W("btnHidden");
  tmq_ui_Ops(hidden)->SetVisible(hidden, 0);
  tmq_ui_PageOps(page_)->SetFocus(page_, W("btnTop"));
  Press(kDownKey);
  EXPECT_EQ(Focused(), "btnBack") << "the hidden target in the lower plane links back to the upper plane";
  tmq_ui_PageOps(page_)->SetFocus(page_, W("btnAbove"));
  Press(kDownKey);
  TmqUiHandle focused = tmq_ui_PageOps(page_)->GetFocusedWidget(page_);
  EXPECT_EQ(focused, tmq_ui_ListRowOfIndex(list, 0)) << "Down enters the list at its first row";
  // With no focus keys Left moves spatially too.
  tmq_ui_SetOption(m_, 3, 99);
  tmq_ui_SetOption(m_, 4, 99);
  tmq_ui_PageOps(page_)->SetFocus(page_, W("btnSide"));
  Press(kLeftKey);
  focused = tmq_ui_PageOps(page_)->GetFocusedWidget(page_);
  EXPECT_EQ(focused, tmq_ui_ListRowOfIndex(list, 1)) << "Left from beside the second row goes to that row";
}

// A shown plane makes the widgets of the planes below it that it covers
// unfocusable, a hidden one makes them focusable again; a plane's new layout
// bounds first free the widgets under its old rectangle.
TEST_F(PageFocus, PlanesDecideTheFocusOfTheWidgetsTheyCover) {
  Open(Descriptor<kCover>());
  TmqUiHandle cover = tmq_ui_PageOps(page_)->FindLayerByName(page_, "layCover");
  ASSERT_NE(cover, nullptr);
  TmqUiHandle under = W("btnUnder");
  tmq_ui_Ops(cover)->SetVisible(cover, 0);
  EXPECT_EQ(tmq_ui_IsFocusable(under), 1);
  EXPECT_EQ(tmq_ui_IsFocusable(W("btnOpen")), 1);
  tmq_ui_Ops(cover)->SetVisible(cover, 1);
  EXPECT_EQ(tmq_ui_IsFocusable(under), 0) << "wholly inside the shown plane";
  EXPECT_EQ(tmq_ui_IsFocusable(W("btnOpen")), 1) << "outside it";
  EXPECT_EQ(tmq_ui_IsFocusable(W("btnCover")), 1) << "the plane's own widgets";
  tmq_ui_PageOps(page_)->SetFocus(page_, W("btnOpen"));
  Press(kLeftKey);
  EXPECT_EQ(Focused(), "btnCover") << "the covered index 0 is passed over and the focus wraps";

  // The new layout, as the page re-applies it: bounds noted, records applied,
  // bounds taken.
  uipack::Package p;
  std::string error;
  ASSERT_TRUE(uipack::ParseDescription(kMovedCover, &p, &error)) << error;
  const std::vector<uint8_t> blob = uipack::WriteLayoutBlob(p.layouts[0], &error);
  ASSERT_FALSE(blob.empty()) << error;
  const ByteSpan span(blob.data(), blob.size());
  const int64_t baseAt = tmq_ui_LayoutLayerAt(blob.data(), blob.size(), 0);
  const int64_t coverAt = tmq_ui_LayoutLayerAt(blob.data(), blob.size(), 1);
  ASSERT_GE(coverAt, 0);
  const TmqUiRect moved{600, 400, 200, 80};
  TmqUiHandle base = tmq_ui_PageOps(page_)->FindLayerByName(page_, "layBase");
  EXPECT_EQ(tmq_ui_LayerNoteBoundsChange(cover, &moved), 0);
  EXPECT_EQ(tmq_ui_IsFocusable(under), 1) << "freed from the old rectangle";
  EXPECT_EQ(tmq_ui_LayerApplyRecords(base, blob.data(), blob.size(), span.u32(baseAt + tmq_blob::kLayerFirstRecord),
                                     static_cast<int32_t>(span.u32(baseAt + tmq_blob::kLayerRecordCount))),
            0);
  EXPECT_EQ(tmq_ui_Item(under)->bounds.y, 220) << "the button's record applied again";
  EXPECT_EQ(tmq_ui_Item(W("btnOpen"))->bounds.y, 10) << "a record of another type is not applied";
  EXPECT_EQ(tmq_ui_LayerTakeRecordBounds(cover, &moved), 0);
  EXPECT_EQ(tmq_ui_Item(cover)->bounds.x, 600);
  EXPECT_EQ(tmq_ui_Item(W("btnCover"))->bounds.x, 220) << "the plane's widgets stay put";
  EXPECT_EQ(tmq_ui_IsFocusable(under), 1) << "no longer covered";
  EXPECT_EQ(tmq_ui_LayerApplyRecords(base, nullptr, 0, 0, 1), TMQ_UI_NULL_ARGUMENT);
  EXPECT_EQ(tmq_ui_LayerApplyRecords(base, blob.data(), blob.size(), 0, 0), TMQ_UI_NULL_ARGUMENT);
  EXPECT_EQ(tmq_ui_LayerApplyRecords(base, blob.data(), blob.size(), blob.size() - 4, 3), 0)
      << "a run past the blob's end applies nothing";
}

}  // namespace
