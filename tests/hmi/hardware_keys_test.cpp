// Hardware keys on real pages of the page manager: the key table, the repeat
// filter, deferred arrow keys, focus, back and the keys that become commands.
#include <memory>
#include <string>
#include <vector>

#include "hmi_fixture.h"
#include "platform/udp.h"
#include "ui/pages/page.h"
#include "ui/pages/page_manager.h"
#include "uipack_writer.h"

using namespace hmitest;
namespace hs = hmi_settings;

namespace {

// Feeds key codes to the hardware-key mapper while real pages, built from this description, are
// open in a page manager. The fixture writes the description as a package file, loads it and
// replaces the key services with stubs that append to shared globals. A test then assigns codes in
// the configuration record, opens a page, sends keys and checks the return value, the focus and
// the log. A return of 1 means the key was consumed; 0 leaves it to the page. Pages M and X differ
// in their return-named widgets so that the back key's choice can be told apart.
constexpr const char* kPackage = R"(
package
size 800 480
layout A1
page 16689 A1 800 480
layer 2013001 layMain 0 0 800 480
control button 2012001 btnSearch 10 10 100 40
control button 2012002 btnMenus 10 60 100 40
layout M
page 77 M 800 480
layer 2013002 layM 0 0 800 480
control button 2012003 btnReturnPOI 10 10 100 40
control label 2012004 btnReturnText 10 60 100 40
control button 2012005 btnReturn 10 110 100 40
layout X
page 88 X 800 480
layer 2013003 layX 0 0 800 480
control button 2012006 btnReturnPOI 10 10 100 40
layout D1
page 17457 D1 800 480
layer 2013004 layD 0 0 800 480
control button 2012007 btnYes 10 10 100 40
)";

const char* A1() { return "A1.lay"; }
const char* M() { return "M.lay"; }
const char* X() { return "X.lay"; }
const char* D1() { return "D1.lay"; }
// The braces zero all other members, so a page opened from this descriptor brings nothing but its
// layout name.
TmqPageDescriptor Descriptor(const char* (*layout)()) {
  TmqPageDescriptor d{};
  d.GetLayoutName = layout;
  return d;
}
const TmqPageDescriptor kA1 = Descriptor(A1), kM = Descriptor(M), kX = Descriptor(X), kD1 = Descriptor(D1);

// The service stubs are lambdas without captures, so what they record has to live in globals.
// SetUp restarts the log, the tick and the flush count but not g_key and g_lParam, which hold
// meaningful values only after a repost.
std::vector<std::string> g_log;
uint32_t g_tick = 0;
int g_flushes = 0;
int32_t g_key = 0;
intptr_t g_lParam = 0;

int Clicked(TmqUiHandle w) {
  char name[32] = {};
  tmq_ui_Ops(w)->item.GetName(w, name, 32);
  g_log.push_back(std::string("click ") + name);
  return 1;
}

// Each function owns one 16-bit code in the record: function 9 is written at 1488 + 18 = 1506.
void SetKey(std::vector<uint8_t>& config, int function, int16_t code) {
  wr_i16(config.data() + 1488 + 2 * function, code);
}

// Each test gets its own page manager, package file and stubbed services, torn down in the reverse
// order.
class Keys : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    // The record starts zero-filled, which would give every function key code 0. A negative entry
    // counts as unassigned, so tests see only the keys they set.
    for (int f = 0; f < kHmiKeyFunctions; ++f) SetKey(config_, f, -1);
    tmq_hmi_ResetKeys();
    tmq_hmi_ResetCommandServices();
    // The manager's size is known only at run time, so it lives in a raw byte buffer. memory_ owns
    // the bytes and m_ is just a typed view of them.
    memory_.reset(new uint8_t[tmq_ui_PageManagerSize()]);
    m_ = reinterpret_cast<TmqPageManager*>(memory_.get());
    ASSERT_EQ(tmq_ui_InitPageManager(m_), 0);
    uipack::Package p;
    std::string error;
    ASSERT_TRUE(uipack::ParseDescription(kPackage, &p, &error)) << error;
    // The package has to be on disk before the manager loads it, and the layout is loaded before
    // its indexes.
    const std::string path = dir_ + "/NaviLayer.lay";
    ASSERT_TRUE(uipack::WritePackage(p, path, &error)) << error;
    ASSERT_EQ(tmq_ui_LoadLayerLayout(m_, path.c_str()), 0);
    ASSERT_EQ(tmq_ui_LoadLayoutIndexes(m_), 0);
    tmq_ui_SetPresenter(m_, [](int16_t, int16_t) { return 1; });
    TmqHmiKeyServices& k = tmq_hmi_KeyServices();
    k.tickCount = [] { return g_tick; };
    k.flushInput = [] { ++g_flushes; };
    // No real timer runs: the stub logs the request, and a test plays the expiry by calling
    // tmq_hmi_RepostArrowKey itself.
    k.startRepostTimer = [](uint32_t ms) {
      g_log.push_back("timer " + std::to_string(ms));
      return 1;
    };
    k.killRepostTimer = [] {
      g_log.push_back("kill timer");
      return 1;
    };
    k.postKeyDown = [](int32_t key, intptr_t lParam) {
      g_key = key;
      g_lParam = lParam;
      return 1;
    };
    k.sendUdpNotice = [] {
      g_log.push_back("udp");
      return 0;
    };
    k.closeMainWindow = [] {
      g_log.push_back("close");
      return 1;
    };
    k.askQuit = [] {
      g_log.push_back("ask quit");
      return 1;
    };
    tmq_hmi_CommandServices().volume = [](int type) {
      g_log.push_back("volume " + std::to_string(type));
      return 1;
    };
    tmq_hmi_LoadNaviParams();
    // Written after the parameters are loaded, so this value stands whatever the load left in the
    // settings.
    Settings()[hs::kWarningState] = 0;
    // Cleared last, so that calls made during set-up do not count in a test's log.
    g_log.clear();
    g_tick = 10000;
    g_flushes = 0;
  }
  void TearDown() override {
    // The manager is released while memory_ still holds it; the buffer itself goes later, with the
    // fixture object.
    tmq_ui_ReleasePageManager(m_);
    tmq_hmi_ResetKeys();
    tmq_hmi_ResetCommandServices();
    HmiTest::TearDown();
  }
  // Opens a page and gives each widget the logging click handler, so a simulated press shows up as
  // "click <name>". The check is an EXPECT because a fatal gtest assertion cannot be used in a
  // function that returns a value; the loop therefore tests for null itself.
  TmqUiHandle Open(const TmqPageDescriptor& d) {
    TmqUiHandle page = tmq_ui_OpenPage(m_, &d);
    EXPECT_NE(page, nullptr);
    for (uint32_t i = 0; page && i < tmq_ui_PageOps(page)->GetWidgetCount(page); ++i) {
      TmqUiHandle w = tmq_ui_PageOps(page)->GetWidgetByIndex(page, i);
      tmq_ui_Ops(w)->SetClickHandler(w, Clicked);
    }
    return page;
  }
  // A key 600 ms after the previous one, past the repeat filter.
  int Key(int32_t code) {
    // The clock moves before the call, so the first key of a test arrives at tick 10600. 0x1234 is
    // a marker that the deferred-arrow test expects to get back.
    g_tick += 600;
    return tmq_hmi_MapHardwareKey(code, 0x1234);
  }
  // Gives an empty string when no widget has the focus. A page must be open.
  std::string Focused() {
    TmqUiHandle page = tmq_ui_GetTopPage(m_);
    TmqUiHandle w = tmq_ui_PageOps(page)->GetFocusedWidget(page);
    char name[32] = {};
    if (w) tmq_ui_Ops(w)->item.GetName(w, name, 32);
    return name;
  }

  std::unique_ptr<uint8_t[]> memory_;
  TmqPageManager* m_ = nullptr;
};

}  // namespace

TEST_F(Keys, KeyTableAndCommands) {
  // Functions 9 and 13 share a code on purpose, to show how a duplicate is resolved.
  SetKey(config_, 9, 0x70);
  SetKey(config_, 13, 0x70);
  SetKey(config_, 2, -5);
  EXPECT_EQ(tmq_hmi_FindKeyFunction(config_.data(), 0x70), 9) << "the lower function wins";
  EXPECT_EQ(tmq_hmi_FindKeyFunction(config_.data(), -5), -1) << "a negative entry is no key";
  EXPECT_EQ(tmq_hmi_FindKeyFunction(config_.data(), 0x71), -1);
  const struct {
    int function, type;
  } plain[] = {{7, 59},  {8, 26},   {9, 27},  {10, 19}, {11, 63},  {13, 28},  {14, 29},
               {15, 60}, {18, 120}, {19, 20}, {20, 40}, {21, 126}, {79, 126}, {3, 126}};
  for (const auto& c : plain) EXPECT_EQ(tmq_hmi_MapKeyToCommand(c.function), c.type) << c.function;
  // From here on the command depends on a setting as well as on the function, so each value is set
  // just before its lookup.
  Settings()[hs::kMute] = 1;
  EXPECT_EQ(tmq_hmi_MapKeyToCommand(12), 70);
  Settings()[hs::kMute] = 0;
  EXPECT_EQ(tmq_hmi_MapKeyToCommand(12), 30);
  Settings()[hs::kDayChoice] = 1;
  EXPECT_EQ(tmq_hmi_MapKeyToCommand(16), 35);
  Settings()[hs::kDayChoice] = 0;
  EXPECT_EQ(tmq_hmi_MapKeyToCommand(16), 34);
  for (const auto& v : {std::pair{0, 23}, std::pair{1, 24}, std::pair{2, 22}}) {
    Settings()[hs::kViewKind] = static_cast<uint8_t>(v.first);
    EXPECT_EQ(tmq_hmi_MapKeyToCommand(17), v.second) << v.first;
  }
}

// The key code leads to function 12, which gives command 70 while mute is set, and the command
// ends in the volume service. The same key is then sent with D1 on top.
TEST_F(Keys, MuteKeyRunsTheCommandThroughTheGates) {
  Open(kA1);
  SetKey(config_, 12, 0x72);
  Settings()[hs::kMute] = 1;
  EXPECT_EQ(Key(0x72), 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"volume 70"});
  Open(kD1);
  g_log.clear();
  EXPECT_EQ(Key(0x72), 1) << "consumed, though the dialog gate refuses the command";
  EXPECT_TRUE(g_log.empty());
}

TEST_F(Keys, RepeatFilterPassesQuickKeysToThePage) {
  Open(kA1);
  SetKey(config_, 13, 0x73);
  SetKey(config_, 14, 0x74);
  EXPECT_EQ(Key(0x73), 1);
  g_tick += 300;
  EXPECT_EQ(tmq_hmi_MapHardwareKey(0x74, 0), 0) << "300 ms after the previous key";
  EXPECT_EQ(g_log, std::vector<std::string>{"volume 28"});
  // A key every 100 ms for 5 s: the input queue is flushed every 2 s or so.
  g_flushes = 0;
  // 50 keys at 100 ms make 5 s, enough for flushes near 2 s and 4 s but not for a third near 6 s.
  for (int i = 0; i < 50; ++i) {
    g_tick += 100;
    tmq_hmi_MapHardwareKey(0x73, 0);
  }
  EXPECT_EQ(g_flushes, 2);
}

TEST_F(Keys, DeferredArrowComesBackToThePage) {
  Open(kA1);
  tmq_hmi_SetDeferArrowKeys(true);
  EXPECT_EQ(Key(38), 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"timer 200"});
  // Stands in for the 200 ms timer running out; the stored key and its lParam are posted
  // unchanged.
  tmq_hmi_RepostArrowKey();
  EXPECT_EQ(g_key, 38);
  EXPECT_EQ(g_lParam, 0x1234);
  // 800 ms is longer than the 600 ms gap that Key() uses to pass the repeat filter, so the 0 below
  // cannot be the filter's doing: the key must be recognised as the reposted one.
  g_tick += 800;  // the UI thread was busy: the key comes back late
  EXPECT_EQ(tmq_hmi_MapHardwareKey(38, 0x1234), 0) << "the reposted key reaches the page";
  EXPECT_EQ(Key(38), 1) << "a new arrow is deferred again";
  tmq_hmi_SetKeyVariant(TmqHmiKeyVariant::kOther);
  g_log.clear();
  EXPECT_EQ(Key(40), 0) << "the other schemes defer nothing";
  EXPECT_TRUE(g_log.empty());
}

TEST_F(Keys, FocusAndLeaveFocus) {
  Open(kA1);
  SetKey(config_, 0, 0x0D);
  SetKey(config_, 1, 0x1B);
  EXPECT_EQ(Key(0x1B), 0) << "nothing focused";
  EXPECT_EQ(Key(0x0D), 1);
  EXPECT_EQ(Focused(), "btnSearch");
  EXPECT_EQ(Key(0x0D), 0) << "a focused page handles the key itself";
  TmqUiHandle page = tmq_ui_GetTopPage(m_);
  // Moves the focus off the default button, so that the later return to btnMenus proves the place
  // was remembered.
  tmq_ui_PageOps(page)->SetFocus(page, tmq_ui_PageOps(page)->FindWidgetByName(page, "btnMenus"));
  EXPECT_EQ(Key(0x1B), 1);
  EXPECT_EQ(Focused(), "");
  EXPECT_EQ(Key(0x0D), 1);
  EXPECT_EQ(Focused(), "btnMenus") << "the focus comes back where it was left";
  Open(kM);
  EXPECT_EQ(Key(0x0D), 0) << "no such widget on the page";

  // Drops the remembered focus; otherwise btnMenus below could come from the earlier part of the
  // test.
  tmq_hmi_ResetKeys();
  tmq_hmi_SetKeyVariant(TmqHmiKeyVariant::kOther);
  Open(kA1);
  EXPECT_EQ(tmq_hmi_MapHardwareKey(0x0D, 0), 1);
  EXPECT_EQ(Focused(), "btnMenus") << "the other schemes start on the menu button";
  g_log.clear();
  // g_tick is not moved between the two calls, so under this variant a second key without a gap
  // still presses the button.
  EXPECT_EQ(tmq_hmi_MapHardwareKey(0x0D, 0), 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"click btnMenus"}) << "and press the focused widget";
}

// The back key depends on the page: it presses the return button on M, is swallowed on X and D1,
// and on A1 sends the notice or asks to quit, by variant.
TEST_F(Keys, BackKeyByPage) {
  SetKey(config_, 6, 0x08);
  Open(kM);
  EXPECT_EQ(Key(0x08), 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"click btnReturn"}) << "not btnReturnPOI, not a label";
  Open(kX);
  g_log.clear();
  EXPECT_EQ(Key(0x08), 1);
  EXPECT_TRUE(g_log.empty()) << "only btnReturnPOI: nothing pressed";
  Open(kD1);
  EXPECT_EQ(Key(0x08), 1);
  EXPECT_EQ(Focused(), "");
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(tmq_ui_GetTopPage(m_) != nullptr, true);

  // Leaves the pages opened so far, so that A1 is reached from the start.
  tmq_ui_Home(m_);
  Open(kA1);
  g_log.clear();
  EXPECT_EQ(Key(0x08), 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"udp"});
  // With this value the notice also needs an active window, so the same key is silent until
  // windowActive answers 1.
  config_[1193] = 2;
  g_log.clear();
  Key(0x08);
  EXPECT_TRUE(g_log.empty()) << "integrated window, not active";
  tmq_hmi_KeyServices().windowActive = [] { return 1; };
  Key(0x08);
  EXPECT_EQ(g_log, std::vector<std::string>{"udp"});
  tmq_hmi_SetKeyVariant(TmqHmiKeyVariant::kOther);
  g_log.clear();
  Key(0x08);
  EXPECT_EQ(g_log, std::vector<std::string>{"ask quit"});
}

TEST_F(Keys, HostKeysInSchemeOrder) {
  // Code 100 + f makes each pair show which function it came from.
  for (int f = 0; f < 7; ++f) SetKey(config_, f, static_cast<int16_t>(100 + f));
  // Static, because the capture-free lambda below has to reach it; cleared since it would survive
  // a repeated run of the test.
  static std::vector<std::pair<int, int32_t>> handed;
  handed.clear();
  tmq_hmi_KeyServices().setKeyCode = [](int i, int32_t code) {
    handed.emplace_back(i, code);
    return 0;
  };
  tmq_hmi_RegisterHostKeys();
  // The default variant leaves out functions 4 and 5; the other one hands over all seven.
  EXPECT_EQ(handed, (std::vector<std::pair<int, int32_t>>{{2, 102}, {3, 103}, {0, 100}, {1, 101}, {6, 106}}));
  handed.clear();
  tmq_hmi_SetKeyVariant(TmqHmiKeyVariant::kOther);
  tmq_hmi_RegisterHostKeys();
  EXPECT_EQ(handed.size(), 7u);
  EXPECT_EQ(handed[2], (std::pair<int, int32_t>{4, 104}));
  EXPECT_EQ(tmq_hmi_KeyVariantOf("V5D001G002"), TmqHmiKeyVariant::kOther);
  EXPECT_EQ(tmq_hmi_KeyVariantOf("V5D003G004"), TmqHmiKeyVariant::kDefault);
}

TEST(UdpNotice, FiveBytesToPort7000) {
  // The receiver is opened before the send, because a datagram to a port that nobody has bound is
  // lost.
  plat::UdpSocket* receiver = plat::udp_open("127.0.0.1", kHmiUdpNoticePort);
  if (receiver == nullptr) GTEST_SKIP() << "port 7000 is taken on this machine";
  tmq_hmi_ResetKeys();
  EXPECT_EQ(tmq_hmi_SendUdpNotice(), 0);
  // Larger than the expected five bytes, so a longer notice would show in the returned count.
  uint8_t buffer[16] = {};
  EXPECT_EQ(plat::udp_receive(receiver, buffer, sizeof buffer, 2000), 5);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5), (std::vector<uint8_t>{0xFF, 0x55, 0, 0, 0}));
  plat::udp_close(receiver);
}
