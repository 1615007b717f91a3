// The dead-reckoning pages' fixture: the head-unit plug-in in front of a
// stand-in engine context whose page manager is the fixture's (over the
// device's layouts of W, M3, F1 and the message boxes' host pages, and a small
// map page with the additions' widgets), whose service table holds the widget
// toolkit's services and a recording parameter save, and whose all-pages
// table holds recording handlers of the pages W, A1 and M3.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/port_api.h"
#include "core/shell/config_fields.h"
#include "core/shell/hmi_blocks.h"
#include "hmi/pages/dr_pages/dr_pages.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "plugin/dead_reckoning/dr_state.h"
#include "plugin/dead_reckoning/ins_frames.h"
#include "plugin/dead_reckoning/ins_input.h"
#include "plugin/loc_slots.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_records.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"
#include "ui/pages/widget_cache.h"
#include "ui/shared/shared_widgets.h"
#include "ui/shared_fixture.h"

extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);
extern "C" int tmq_plugin_OnCreateMode(int mode, void* page);

namespace drtest {

// A file that cannot be opened gives an empty string, not an error, so a wrong source directory
// first shows up as a missing page.
inline std::string ReadLayout(const char* name) {
  std::ifstream in(std::string(NAVI_SOURCE_DIR) + "/data/ui/layouts/" + name + ".txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A map page with the widgets the head unit's additions use.
inline const char kMapPage[] = R"(layout A1
page 1 A1 800 480
layer 0 layMain 0 0 800 480
control label 0 lblGrunningSpeed 600 20 120 30
  text_area 600 20 719 49
control image 0 imgBGrunningSpeed 590 15 140 40
control button 0 btnCancelNavi2 20 20 100 50
control image 0 imgSteeringWheel 20 300 100 100
control image 0 imgCarState 140 300 100 100
control button 0 btnTheParkingLot 260 300 100 50
)";

// Joins everything into one description under a single "package" and "size" header. M15 and M hold
// just an empty layer, enough to be opened by name.
inline std::string Package() {
  std::string p = "package\nsize 800 480\n";
  for (const char* page : {"W", "M3", "F1", "D1", "D2"}) p += ReadLayout(page) + "\n";
  p += kMapPage;
  p += "layout M15\npage 2 M15 800 480\nlayer 0 layMain 0 0 800 480\n";
  p += "layout M\npage 3 M 800 480\nlayer 0 layM 0 0 800 480\n";
  return p;
}

// The recorders are plain function pointers without a user argument, so what they see has to live
// in a global. SetUp replaces it whole, which keeps one test's calls out of the next.
struct World {
  std::vector<uint32_t> saves;
  // Parallel to saves: entry i is the dead-reckoning flag as it stood while save i was running.
  std::vector<uint8_t> flagDuringSave;
  std::vector<std::string> calls;
  int32_t routeHeld = 0;
  int32_t avoided = 0;
  int32_t matchFlag = 0;
  int pushes = 0;
};
inline World g_world;

// Recording handlers of the engine pages.
inline void OwnInit(TmqUiHandle page) { g_world.calls.push_back(std::string("init ") + tmq_ui_Item(page)->name); }
inline int32_t OwnDraw(TmqUiHandle page) {
  g_world.calls.push_back(std::string("draw ") + tmq_ui_Item(page)->name);
  return 0;
}
// Records the widget's user value, not its name, so a tap on the start page's accept button
// appears as "click 101".
inline int32_t OwnClick(TmqUiHandle widget) {
  g_world.calls.push_back("click " + std::to_string(tmq_ui_Ops(widget)->item.GetUserValue(widget)));
  return 0;
}

class DrPages : public uitest::SharedFixture {
 protected:
  // The order matters: the self pointer, records, tables and services must be in place before
  // tmq_plugin_Init, since Block and Module answer from them. The page-created hook follows the
  // init, and M is opened last, as the page that going home returns to.
  void SetUp() override {
    SharedFixture::SetUp();
    g_world = World{};
    Self() = this;
    LoadPackage(Package());
    Install();
    tmq_hmi_JoinMessageBoxHosts();
    // Both records are sized before their data pointers go into the tables below. Resizing them
    // later would leave those pointers dangling, so tests only write single bytes.
    cfg_.assign(plugin_cfg::kRecordSize, 0);
    set_.assign(plugin_set::kRecordSize, 0);
    // The settings record is reached through one more level than the configuration: table entry 2
    // points to the state entries, and their entry 0 points to the record.
    stateEntries_[0] = set_.data();
    table_[0] = cfg_.data();
    table_[2] = stateEntries_;
    table_[6] = &hmiServices_;
    table_[10] = &pages_;
    blocks_.table = table_;
    // The same blocks can be reached by direct table entry or through this accessor, so both ways
    // must lead to the same fixture objects.
    blocks_.accessor = &Block;
    context_.getModule = &Module;
    context_.hmiBlocks = &blocks_;
    port_ = core_->portApi;
    FillServices();
    FillPageTable();
    FillModules();
    // The decoder and the display record are not members of the fixture, so a new fixture object
    // does not reset them. Without these two calls, frames or a status from an earlier test could
    // make dead reckoning look active.
    tmq_plugin_ResetInsDecoder();
    tmq_plugin_ClearDrDisplay();
    ASSERT_EQ(tmq_plugin_Init(&context_), 1);
    // The lambda captures nothing, so it converts to the plain function pointer a hook needs. It
    // narrows the mode to int and hands each created page to the plug-in.
    tmq_ui_SetPageCreatedHook(m_, [](uintptr_t mode, TmqPageManager* page) -> int32_t {
      return tmq_plugin_OnCreateMode(static_cast<int>(mode), page);
    });
    ASSERT_NE(OpenOwn("M.lay"), nullptr);
  }
  // Undoes the set-up from the outside in: heartbeat and hook go first so that neither calls into
  // a plug-in already shut down. The context is a member of this fixture, so the plug-in's pointer
  // to it is cleared before the object dies.
  void TearDown() override {
    tmq_plugin_StopHeartbeat();
    tmq_ui_SetPageCreatedHook(m_, nullptr);
    tmq_plugin_Uninit(&context_);
    tmq_plugin_SetContext(nullptr);
    tmq_plugin_ClearDrDisplay();
    tmq_plugin_ResetInsDecoder();
    SharedFixture::TearDown();
  }

  // Block and Module are static and receive no fixture pointer, so this holds the running one. It
  // is valid from SetUp onwards, for one fixture at a time.
  static DrPages*& Self() {
    static DrPages* self = nullptr;
    return self;
  }
  static void* Block(TmqContext*, int number) {
    DrPages* f = Self();
    switch (number) {
      case TMQ_HMI_BLOCK_CONFIG: return f->cfg_.data();
      case TMQ_HMI_BLOCK_STATE: return f->stateEntries_;
      case TMQ_HMI_BLOCK_SERVICES: return &f->hmiServices_;
      case TMQ_HMI_BLOCK_HOOKS: return &f->hooks_;
      case TMQ_HMI_BLOCK_PAGE_TABLE: return &f->pages_;
      default: return nullptr;
    }
  }
  // Answers with the address of a fixture member, except for the page manager, which is already a
  // pointer. An id that is not listed gives null.
  static void* Module(TmqContext*, uint32_t id) {
    DrPages* f = Self();
    switch (id) {
      case TMQ_ID_PORT: return &f->port_;
      case TMQ_ID_PAGE_MANAGER: return f->m_;
      case TMQ_ID_LOC: return &f->loc_;
      case TMQ_ID_HC_RP: return &f->rp_;
      case TMQ_ID_AVOID_ROAD: return &f->avoid_;
      default: return nullptr;
    }
  }

  // Reads the flag inside the save itself, because a check after the tap would only see the value
  // already put back.
  static int RecordSave(uint32_t parts) {
    g_world.saves.push_back(parts);
    g_world.flagDuringSave.push_back(tmq_plugin_GetDrFlag());
    return 0;
  }
  void FillServices() {
    // The slots have one generic function type, so each pointer is cast on the way in and must be
    // called with its real signature. Slots not set here stay null.
    auto set = [this](int slot, auto fn) { hmiServices_.slot[slot] = reinterpret_cast<TmqFn>(fn); };
    set(kDrServiceBindWidget, &tmq_ui_BindWidget);
    set(kDrServiceWidgetEnabled, &tmq_ui_SetWidgetEnabled);
    set(kDrServiceButtonImages, &tmq_ui_SetButtonImages);
    set(kDrServiceMessageBox, &tmq_ui_ShowMessageBox);
    set(kDrServiceSaveParams, &RecordSave);
  }
  static const char* M3Layout() { return "M3.lay"; }
  // W gets just a command handler, while M3 gets a layout name, init and draw, so it can be opened
  // from its table entry alone.
  void FillPageTable() {
    TmqPageTableEntry& w = pages_.entry[kSysEntryW];
    w.onCommand = reinterpret_cast<TmqFn>(&OwnClick);
    TmqPageTableEntry& m3 = pages_.entry[kDrEntryM3];
    m3.layoutName = reinterpret_cast<TmqFn>(&M3Layout);
    m3.onInit = reinterpret_cast<TmqFn>(&OwnInit);
    m3.onBeforeDraw = reinterpret_cast<TmqFn>(&OwnDraw);
  }
  void FillModules() {
    // The unary plus on the lambdas below turns each into a function pointer, which
    // reinterpret_cast needs. Recording lambdas use the comma operator to log first and then
    // return 0.
    auto rp = [this](int slot, auto fn) { rp_.slot[slot] = reinterpret_cast<TmqProc>(fn); };
    rp(19, +[] { return g_world.routeHeld; });
    rp(4, +[](int a) { return g_world.calls.push_back("clear points " + std::to_string(a)), 0; });
    rp(5, +[] { return g_world.calls.push_back("drop route"), 0; });
    rp(37, +[] { return g_world.calls.push_back("write route params"), 0; });
    avoid_.slot[6] = reinterpret_cast<TmqProc>(+[] { return g_world.avoided; });
    avoid_.slot[9] = reinterpret_cast<TmqProc>(+[](int a) { return g_world.calls.push_back("avoid clear " + std::to_string(a)), 0; });
    avoid_.slot[10] = reinterpret_cast<TmqProc>(+[] { return g_world.calls.push_back("avoid save"), 0; });
    loc_.slot[15] = reinterpret_cast<TmqProc>(+[] { return g_world.matchFlag; });
    loc_.slot[kLocSlotPushInput] =
        reinterpret_cast<TmqProc>(+[](const TmqLocInput*, const TmqSatBlock*) { return ++g_world.pushes, 0; });
    loc_.slot[kLocSlotGetLocateInfo] = reinterpret_cast<TmqProc>(+[](TmqLocInfo* out) { return *out = TmqLocInfo{}, 0; });
    loc_.slot[kLocSlotSetStartPosition] =
        reinterpret_cast<TmqProc>(+[](const TmqLocInfo*) { return g_world.calls.push_back("start position"), 0; });
  }

  // A page of the package opened by name with recording handlers of its own.
  TmqUiHandle OpenOwn(const char* layout) {
    // Handlers go in through the descriptor here, not through the page table, so a test can tell
    // whether the plug-in replaced or kept them.
    TmqPageDescriptor d{};
    d.OnInit = &OwnInit;
    d.OnBeforeDraw = &OwnDraw;
    return tmq_ui_PushPage(m_, layout, &d);
  }
  // Two sensor frames: dead reckoning is active from the first pushed sample.
  void StartDeadReckoning() {
    TmqInsSink sink;
    sink.loc = &loc_;
    for (uint8_t second : {1, 2}) {
      // The first two bytes are the sync bytes and the rest start at zero, including the check
      // byte that the loop below accumulates into.
      uint8_t f[ins_frame::kSize] = {ins_frame::kSync, ins_frame::kSync};
      f[ins_frame::kSeconds + 1] = second;
      // XOR over byte 2 up to, but not including, the check byte; the sync bytes are not part of
      // it.
      for (int i = 2; i < ins_frame::kCheck; ++i) f[ins_frame::kCheck] ^= f[i];
      tmq_plugin_DecodeDrFrame(f, ins_frame::kSize, sink);
    }
    ASSERT_TRUE(tmq_plugin_IsDrActive());
  }
  // The parameter names differ from the fields in places: third fills sensor_class and angle fills
  // heading. Most arguments are int16_t, so a swapped pair compiles silently.
  static TmqLocFixStatus Status(int16_t source, int16_t motion, int16_t turn, int16_t third, int16_t angle,
                                int16_t gyro, int16_t odo, int16_t gyroOk, int16_t odoOk, int32_t speed) {
    TmqLocFixStatus s{};
    s.source = source;
    s.motion = motion;
    s.turn = turn;
    s.sensor_class = third;
    s.heading = angle;
    s.gyro_quality = gyro;
    s.odo_progress = odo;
    s.gyro_ok = gyroOk;
    s.odo_ok = odoOk;
    s.speed = speed;
    return s;
  }
  uint8_t* Flags() { return tmq_plugin_Flags(); }
  // The recorded calls other than the pages' own drawing (taps redraw).
  static std::vector<std::string> Calls() {
    std::vector<std::string> out;
    // rfind with position 0 can only match at the start, so it works as a prefix test.
    for (const std::string& c : g_world.calls)
      if (c.rfind("draw ", 0) != 0) out.push_back(c);
    return out;
  }
  // Button k (1, 2) of the message box on top.
  void Press(int32_t k) {
    // Calls the button's click handler directly instead of tapping. A failed assertion here leaves
    // only this helper, and the calling test goes on.
    TmqUiHandle d = ById(TMQ_MBOX_PLAIN);
    ASSERT_NE(d, nullptr);
    TmqUiHandle b = reinterpret_cast<TmqDialogBoxOps*>(d)->GetButton(d, k);
    ASSERT_NE(b, nullptr);
    TmqUiClickFn f = tmq_ui_Ops(b)->GetClickHandler(b);
    ASSERT_NE(f, nullptr);
    f(b);
  }
  std::u16string BoxText() {
    TmqUiHandle d = ById(TMQ_MBOX_PLAIN);
    // With no box on the page manager the text is empty, the same as for a box without text.
    return d ? TextOf(d) : u"";
  }

  TmqContext context_{};
  TmqHmiBlocks blocks_{};
  void* table_[16] = {};
  void* stateEntries_[16] = {};
  std::vector<uint8_t> cfg_, set_;  // the plug-in's configuration and settings records
  TmqHmiServiceApi hmiServices_{};
  TmqPluginHooks hooks_{};
  TmqPageTable pages_{};
  TmqPortApi port_{};
  TmqHcLocApi loc_{};
  TmqHcRpApi rp_{};
  TmqAvoidRoadApi avoid_{};
};

}  // namespace drtest
