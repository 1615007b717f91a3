// The map pages' fixture: the layouts of the gesture, track, drive and
// showcase pages as the device package has them, over a plain map screen at
// the bottom of the page stack, with the pages' module services answered by
// a fake map, drive, voice and route of the test.
#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/shell/config_fields.h"
#include "core/startup/host_app.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/map_pages/map_page_services.h"
#include "hmi/pages/map_screen.h"
#include "ui/pages/all_pages.h"
#include "ui/pages/page_support.h"
#include "ui/shared/page_access.h"
#include "ui/shared_fixture.h"

namespace mappages {

// Holds what the lambdas of InstallFakes read and write. A test arranges a situation by assigning
// fields before it acts and checks the outcome in the same object. SetUp replaces the whole
// object, so nothing a test leaves here reaches the next one.
struct FakeModules {
  int32_t viewKind = 0;
  // The level belongs to the view kind and not to the map as a whole: zooming in kind 0 leaves
  // kind 1 at 5. A kind outside the list enters the map with level 0 on first access.
  std::map<int32_t, int32_t> level{{0, 5}, {1, 5}, {2, 1}};  // scale level of each view kind
  int32_t lastLevel = 12, day = 1, rotation = 0, inSimulation = 1, junctionView = 0;
  uint32_t modeBits = 3;
  // Kept as a history and not as a merged word, so setting one bit on and then off leaves two
  // pairs in call order.
  std::vector<std::pair<uint32_t, int32_t>> stateFlags;
  int32_t paused = 0, speedIndex = 0;
  int32_t volume = 50, routeKind = 0;
  int32_t start[2] = {0, 0}, destination[2] = {0, 0};
  int32_t placeHome = 0, placeOffice = 0;
  uint8_t routeMode = 2;
  int32_t gestureHookResult = 1;
  std::vector<std::string> calls;  // the actions in order
  std::vector<int32_t> spoken;
  std::vector<std::string> drawn;  // "picture@x,y" and "text@left,top,right,bottom/size/day"
};
inline FakeModules g_fake;
// The map's input hooks as the pages handed them to the host.
inline TmqInputHooks g_hooks{};

inline void Log(const std::string& what) { g_fake.calls.push_back(what); }
// Compares whole strings, so "open N1" does not count as "open N".
inline int32_t Count(const std::string& what) {
  int32_t n = 0;
  for (const std::string& c : g_fake.calls) n += c == what ? 1 : 0;
  return n;
}

// Starts from a fresh table, so a service without a fake below falls back to its default and not
// to what an earlier installer left. The lambdas capture nothing and reach their state through
// g_fake, which lets a test change an answer at any moment without installing again.
inline void InstallFakes() {
  TmqMapPagesServices& s = tmq_hmi_MapPagesServices();
  s = TmqMapPagesServices{};
  s.viewKind = [] { return g_fake.viewKind; };
  s.setViewKind = [](int32_t k) {
    g_fake.viewKind = k;
    Log("view " + std::to_string(k));
  };
  s.scaleLevel = [] { return g_fake.level[g_fake.viewKind]; };
  s.lastScaleLevel = [] { return g_fake.lastLevel; };
  s.setScaleLevel = [](int32_t l) { g_fake.level[g_fake.viewKind] = l; };
  s.zoomIn = [] {
    Log("zoom in");
    // The request is logged before the limit is looked at. At level 0 the log gains a "zoom in"
    // while the level stays, so the log counts requests and not steps.
    if (g_fake.level[g_fake.viewKind] > 0) --g_fake.level[g_fake.viewKind];
  };
  s.zoomOut = [] {
    Log("zoom out");
    // Mirrors zoomIn at the other end: with the default lastLevel of 12, a zoom out at 12 is
    // logged and changes nothing.
    if (g_fake.level[g_fake.viewKind] < g_fake.lastLevel) ++g_fake.level[g_fake.viewKind];
  };
  s.isDay = [] { return g_fake.day; };
  s.setBrowseMode = [](int32_t m) { Log("browse " + std::to_string(m)); };
  s.rotation = [] { return g_fake.rotation; };
  s.setRotation = [](int32_t r) { g_fake.rotation = r; };
  s.modeBits = [] { return g_fake.modeBits; };
  s.setModeBits = [](uint32_t b) { g_fake.modeBits = b; };
  s.setMapStateFlag = [](uint32_t bit, int32_t on) { g_fake.stateFlags.emplace_back(bit, on); };
  s.inSimulation = [] { return g_fake.inSimulation; };
  s.junctionViewOn = [] { return g_fake.junctionView; };
  s.setJunctionView = [](int32_t on) { g_fake.junctionView = on; };
  s.simStart = [] {
    Log("sim start");
    g_fake.inSimulation = 1;
  };
  s.simStop = [] {
    Log("sim stop");
    g_fake.inSimulation = 0;
  };
  s.simPause = [](int32_t p) {
    Log(p ? "sim pause" : "sim resume");
    g_fake.paused = p;
  };
  s.simPaused = [] { return g_fake.paused; };
  // Sets a direction and does not accumulate: two calls still give 1, and one simSlower after them
  // gives -1 and not 0.
  s.simFaster = [] { g_fake.speedIndex = 1; };
  s.simSlower = [] { g_fake.speedIndex = -1; };
  s.simSpeedIndex = [] { return g_fake.speedIndex; };
  s.volume = [] { return g_fake.volume; };
  s.setVolume = [](int32_t v) { g_fake.volume = v; };
  s.unmute = [] { Log("unmute"); };
  s.speak = [](int32_t n) { g_fake.spoken.push_back(n); };
  s.click = [] { Log("click"); };
  // Zero asks for the home place and any other number for the office.
  s.placeSet = [](int32_t which) { return which == 0 ? g_fake.placeHome : g_fake.placeOffice; };
  s.routeKind = [] { return g_fake.routeKind; };
  s.routeEnds = [](int32_t start[2], int32_t destination[2]) {
    start[0] = g_fake.start[0], start[1] = g_fake.start[1];
    destination[0] = g_fake.destination[0], destination[1] = g_fake.destination[1];
  };
  s.goHome = [] { Log("go home"); };
  s.goOffice = [] { Log("go office"); };
  s.planReturnTrip = [] { Log("return trip"); };
  s.showBusyText = [](int32_t n) { Log("busy " + std::to_string(n)); };
  s.endTrackDisplay = [] { Log("track end"); };
  s.routeMode = [] { return g_fake.routeMode; };
  s.setRouteMode = [](uint8_t m) { g_fake.routeMode = m; };
  s.selectResourceSet = [](int32_t set) { Log("resource set " + std::to_string(set)); };
  s.openNearby = [](int32_t ask) { Log(ask ? "open N1" : "open N"); };
  s.openRouteDetail = [] { Log("open R2"); };
  s.gestureHook = [](int32_t) { return g_fake.gestureHookResult; };
  s.pictureSize = [](int32_t picture, int32_t* w, int32_t* h) {
    *w = picture == 5848000 ? 30 : 100;
    *h = picture == 5848000 ? 20 : 80;
    return 0;
  };
  s.drawPicture = [](int32_t picture, int32_t x, int32_t y, const int32_t*) {
    g_fake.drawn.push_back(std::to_string(picture) + "@" + std::to_string(x) + "," + std::to_string(y));
  };
  // Takes half the font size for each UTF-16 unit and divides last: four characters at size 20 are
  // 40 wide, three at size 15 are 45 / 2 = 22. Expected text positions can thus be worked out by
  // hand.
  s.textWidth = [](const char16_t* text, int32_t size) {
    return static_cast<int32_t>(std::char_traits<char16_t>::length(text)) * size / 2;
  };
  // Each character is narrowed to one byte, so the record is readable for plain ASCII text. "AB"
  // in the box 1, 2, 3, 4 at size 20 by day becomes "AB@1,2,3,4/20/1".
  s.drawText = [](const char16_t* text, const int32_t b[4], int32_t size, int32_t day) {
    g_fake.drawn.push_back(std::string(text, text + std::char_traits<char16_t>::length(text)) + "@" +
                           std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]) + "," +
                           std::to_string(b[3]) + "/" + std::to_string(size) + "/" + std::to_string(day));
  };
  s.sleepMs = [](int32_t ms) { Log("sleep " + std::to_string(ms)); };
  s.flushMouse = [] { Log("flush mouse"); };
}

// A file that cannot be opened gives an empty string and no error, which is why SetUp checks each
// result.
inline std::string ReadLayout(const char* entry) {
  std::ifstream in(std::string(NAVI_SOURCE_DIR) + "/data/ui/layouts/" + entry + ".txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Opens real page layouts over the bare A1 page and lets a test act on them by widget name. The
// host application and several service tables are global, so what SetUp puts there TearDown has to
// take out again.
class MapPages : public uitest::SharedFixture {
 protected:
  void SetUp() override {
    SharedFixture::SetUp();
    g_fake = FakeModules{};
    g_hooks = TmqInputHooks{};
    host_ = std::make_unique<TmqHostApp>();
    // Copies the hooks, so g_hooks stays usable after the caller's structure is gone. A null
    // pointer empties it, which lets a test see that a page has withdrawn its hooks.
    host_->setInputHooks = [](const TmqInputHooks* h) {
      g_hooks = h != nullptr ? *h : TmqInputHooks{};
      return 0;
    };
    // The context keeps a bare pointer to host_, so the former host is remembered here and put
    // back in TearDown before the fixture's own host is destroyed.
    savedHost_ = tmq_hc_GetContext()->hostApp;
    tmq_hc_GetContext()->hostApp = host_.get();
    std::string package = "package\nsize 800 480\n";
    // The map screen and the menu pages the drive pages are opened from, bare.
    for (const char* bare : {"A1", "M13", "H1", "N"})
      package += std::string("layout ") + bare + "\npage 0 " + bare + " 800 480\nlayer 0 layBare 0 0 800 480\n";
    for (const char* entry : {"A0", "A2", "A5", "A6", "B0"}) {
      const std::string layout = ReadLayout(entry);
      ASSERT_FALSE(layout.empty()) << entry;
      package += layout;
    }
    LoadPackage(package);
    Install();
    // InstallFakes has to come last of these three, because it replaces the whole service table,
    // including anything the reset and the joining put there.
    tmq_hmi_ResetMapPagesServices();
    tmq_hmi_JoinMapPages();
    InstallFakes();
    // OpenEntry reads its descriptors from this table, so it must be filled before a test opens a
    // page by entry number.
    tmq_ui_FillPageTableA(&table_);
    OpenBare("A1");
    SetConfigU16(hmi_cfg::kScreenWidth, 800);
    SetConfigU16(hmi_cfg::kScreenHeight, 480);
    SetConfigU16(shared_cfg::kVolumeLow, 0);
    SetConfigU16(shared_cfg::kVolumeHigh, 100);
  }
  void TearDown() override {
    for (int entry : {TMQ_A0_PAGE_ENTRY, TMQ_A2_PAGE_ENTRY, TMQ_A5_PAGE_ENTRY, TMQ_A6_PAGE_ENTRY, TMQ_B0_PAGE_ENTRY})
      tmq_ui_SetPageHandlers(entry, nullptr);
    tmq_hmi_ResetMapPagesServices();
    tmq_hmi_ResetMapScreenServices();
    tmq_hmi_MapViewServices().pageOverlays = nullptr;
    tmq_hc_GetContext()->hostApp = savedHost_;
    SharedFixture::TearDown();
  }

  // Stores the low byte first and occupies offset and offset + 1: 800 is 0x0320 and becomes 0x20,
  // 0x03.
  void SetConfigU16(int offset, uint16_t v) {
    config_[offset] = static_cast<uint8_t>(v & 0xFF);
    config_[offset + 1] = static_cast<uint8_t>(v >> 8);
  }
  // The cast restores the sign after the bytes are joined: 0xFF, 0xFF gives -1 and not 65535.
  int16_t SettingI16(int offset) const {
    return static_cast<int16_t>(settings_[offset] | (settings_[offset + 1] << 8));
  }
  // A page without handlers, named as its entry of the all-pages table names it.
  void OpenBare(const char* name) {
    // Static because a lambda without captures must reach it and the returned pointer must outlive
    // this call. The next OpenBare rewrites the string, so such a pointer must not be kept across
    // calls.
    static std::string layout;
    layout = std::string(name) + ".lay";
    TmqPageDescriptor d{};
    d.GetLayoutName = [] { return layout.c_str(); };
    d.GetPageName = d.GetLayoutName;  // as the all-pages table names its pages
    ASSERT_NE(tmq_ui_OpenPage(m_, &d), nullptr) << name;
  }
  void OpenEntry(int entry) {
    TmqPageDescriptor d{};
    ASSERT_EQ(tmq_ui_PageEntryDescriptor(tmq_ui_PageEntry(&table_, entry), &d), 0);
    ASSERT_NE(tmq_ui_OpenPage(m_, &d), nullptr);
  }
  void Draw() { tmq_ui_Redraw(m_, 1, 0); }
  // A missing widget or handler is reported as a failure and gives -1, without stopping the test
  // or calling through a null pointer.
  int32_t Click(const char* name) {
    TmqUiHandle w = Named(name);
    EXPECT_NE(w, nullptr) << name;
    TmqUiClickFn click = w != nullptr ? tmq_ui_Ops(w)->GetClickHandler(w) : nullptr;
    EXPECT_NE(click, nullptr) << name;
    return click != nullptr ? click(w) : -1;
  }
  bool Shown(const char* name) { return Visible(Named(name)); }
  bool LayerShown(const char* name) { return Visible(LayerNamed(name)); }

  TmqPageTable table_{};
  std::unique_ptr<TmqHostApp> host_;
  TmqHostApp* savedHost_ = nullptr;
};

}  // namespace mappages
