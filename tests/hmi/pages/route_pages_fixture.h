// The route pages on the device's own layouts: a package written from
// data/ui/layouts with a bare map screen below the page, the HMI data blocks
// with a configuration of an 800 x 480 screen, and services that record what
// the pages ask of route planning, the stores, the map and the page manager.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/shell/config_fields.h"
#include "core/shell/hmi_blocks.h"
#include "hmi/pages/route_pages/result_browse.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "hmi/params/param_files.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/all_pages.h"
#include "ui/pages/page_support.h"
#include "ui/pages/widget_cache.h"
#include "ui/shared_fixture.h"

namespace routepages {

// Reads one layout text from the source tree. A file that cannot be opened gives an empty string
// and no failure here; it shows later, when the page does not open.
inline std::string ReadLayout(const char* entry) {
  std::ifstream in(std::string(NAVI_SOURCE_DIR) + "/data/ui/layouts/" + entry + ".txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the pages did, and what the modules answer.
struct World {
  // A preference without an entry makes routeFigures fail, which is not the same as an entry
  // holding -1.
  std::map<int32_t, std::pair<int32_t, int32_t>> figures;  // preference -> metres, seconds
  std::vector<int32_t> flagged;
  // Two separate records: selected holds the routes adopted through selectRoute, shown the kinds
  // put on the map through showRouteKind.
  std::vector<int32_t> selected, shown;
  // The kinds add up like flags: 27 = 1 + 2 + 8 + 16, all four preferences planned.
  int32_t planKind = 27, shownKind = 1, segments = 1;
  TmqPlanPoint start{}, destination{};
  std::vector<TmqPlanPoint> vias;
  int32_t followUp = 0, planResult = 0;
  std::vector<std::string> opened;
  int32_t backs = 0, homes = 0, finished = 0, saves = 0, redraws = 0;
  std::vector<std::string> below;  // the pages below the top, nearest first
  std::vector<std::u16string> spoken, tips;
  std::vector<int32_t> boxes, questions;
  // The callbacks the page hands over with a question or message. They stay null until one is
  // asked, and a test calls them to play the driver's answer.
  void (*confirm)() = nullptr;
  void (*cancel)() = nullptr;
  void (*boxOk)() = nullptr;
  int32_t cleared = 0, notAvoidable = 0, restored = 0;
  // Detour.
  int32_t lengthDiff = 0, timeDiff = 0, detourOn = 0;
  int32_t detourResult = 0;  // not 0: no kept route to compare with
  std::vector<int32_t> detourSwitches;
  // Avoided roads: the committed entries.
  int32_t pendingRoad = 0, commits = 0, applies = 0;
  std::vector<int32_t> avoided;
  std::vector<int32_t> deletedRoads;
  // Favourite routes.
  std::vector<TmqRouteScheme> favourites;
  // Makes addFavourite return -1 and leave the list as it is.
  bool storeRefuses = false;
  std::vector<int32_t> deletedFavourites;
  // Map view.
  int32_t browseMode = 0, viewKind = 1, scaleLevel = 7;
  // Indexed by the centre type, 0 to 2, each with x and y.
  int32_t centre[3][2] = {};
  std::vector<std::pair<int32_t, int32_t>> mapAreas;
  int32_t fittedWidth = 0, fittedHeight = 0;
};
// The services are plain function pointers and their lambdas capture nothing, so the state they
// work on has to be global. Being inline, it is one object for all sources that include this
// header.
inline World g_world;

class RoutePagesTest : public uitest::SharedFixture {
 protected:
  // Builds the surroundings from the bottom up: data blocks and configuration, then the package,
  // then pages and services, and last the map screen. The page under test is opened by the test
  // itself, after it has set its world and settings.
  void SetUp() override {
    SharedFixture::SetUp();
    ctx_ = tmq_hc_GetContext();
    ASSERT_EQ(tmq_hmi_CreateDataBlocks(ctx_, nullptr), 0);
    hmiConfig_.assign(hmi_cfg::kRecordSize, 0);
    const uint16_t size[2] = {800, 480};
    // The record is a plain byte buffer with 16-bit fields at given offsets, so the values are
    // copied in rather than written through a cast pointer.
    std::memcpy(hmiConfig_.data() + hmi_cfg::kScreenWidth, &size[0], 2);
    std::memcpy(hmiConfig_.data() + hmi_cfg::kScreenHeight, &size[1], 2);
    // The table only borrows the buffer. hmiConfig_ must not be resized while it is installed, or
    // this pointer would dangle.
    ctx_->hmiBlocks->table[0] = hmiConfig_.data();
    tmq_hmi_ResetParams();
    g_world = World{};
    // A1 is written out here as a page with nothing but a map layer; the four route pages follow
    // with their real layouts in the same package text.
    LoadPackage(std::string("package\nsize 800 480\nlayout A1\npage 16689 A1 800 480\nlayer 0 layMap 0 0 800 480\n") +
                ReadLayout("B01") + ReadLayout("B02") + ReadLayout("B03") + ReadLayout("B04"));
    Install();
    tmq_hmi_ResetRoutePages();
    tmq_hmi_JoinRoutePages();
    tmq_ui_FillPageTableA(&table_);
    tmq_hmi_ResetRoutePages();
    // Comes after the last reset, so that the recording services are the ones in place when a page
    // opens.
    JoinWorld();
    TmqPageDescriptor a1{};
    a1.GetLayoutName = [] { return "A1.lay"; };
    // Gives the tested page something to lie on, so that it can be popped with tmq_ui_GoBack.
    ASSERT_NE(tmq_ui_OpenPage(m_, &a1), nullptr);
  }
  void TearDown() override {
    // The handlers are registered per entry number and not in this fixture's table, so they are
    // removed here to keep them from reaching the next test.
    for (int entry : {TMQ_B01_PAGE_ENTRY, TMQ_B02_PAGE_ENTRY, TMQ_B03_PAGE_ENTRY, TMQ_B04_PAGE_ENTRY})
      tmq_ui_SetPageHandlers(entry, nullptr);
    tmq_hmi_ResetRoutePages();
    tmq_hmi_ResetParams();
    // The record belongs to hmiConfig_, so it is taken out of the table before the blocks are
    // freed.
    ctx_->hmiBlocks->table[0] = nullptr;
    tmq_hmi_FreeDataBlocks(ctx_);
    SharedFixture::TearDown();
  }
  // Each lambda reads g_world at the moment of the call. Answers can therefore change in the
  // middle of a test, and assigning a new World needs no second join.
  static void JoinWorld() {
    TmqRoutePageServices& s = tmq_hmi_RoutePageServices();
    s.routeFigures = [](int32_t p, int32_t* m, int32_t* t) {
      auto it = g_world.figures.find(p);
      // The outputs stay untouched on failure, so the page shows whatever it had put into them.
      if (it == g_world.figures.end()) return 1;
      *m = it->second.first, *t = it->second.second;
      return 0;
    };
    s.routeFlagged = [](int32_t p) {
      return std::find(g_world.flagged.begin(), g_world.flagged.end(), p) != g_world.flagged.end() ? 1 : 0;
    };
    s.selectRoute = [](int32_t p) {
      g_world.selected.push_back(p);
      return 0;
    };
    s.showRouteKind = [](int32_t k) {
      g_world.shown.push_back(k);
      // The shown kind follows the call, so a page that asks afterwards gets the kind it has just
      // set; selectRoute above changes no such state.
      g_world.shownKind = k;
      return 0;
    };
    s.planKind = [] { return g_world.planKind; };
    s.shownKind = [] { return g_world.shownKind; };
    s.segmentCount = [] { return g_world.segments; };
    s.copyStart = [](TmqPlanPoint* p) {
      *p = g_world.start;
      return 0;
    };
    s.copyDestination = [](TmqPlanPoint* p) {
      *p = g_world.destination;
      return 0;
    };
    s.copyVia = [](int32_t n, TmqPlanPoint* p) {
      if (n < 0 || n >= static_cast<int32_t>(g_world.vias.size())) return 22;
      *p = g_world.vias[static_cast<size_t>(n)];
      return 0;
    };
    // The arguments are ignored: the result depends on planResult alone, and the call leaves no
    // record.
    s.planRoute = [](int32_t, int32_t, int32_t) { return g_world.planResult; };
    s.checkRouteFollowUp = [] { return g_world.followUp; };
    s.clearRecalcFlag = [] { ++g_world.cleared; };
    s.tellClosureNotAvoidable = [] { ++g_world.notAvoidable; };
    s.finishTrackAndShowMap = [] { ++g_world.finished; };
    s.restoreRoute = [] { return ++g_world.restored, 0; };
    s.detourFigures = [](int32_t* l, int32_t* t, TmqMapRect* box, TmqMapPoint* c) {
      if (g_world.detourResult != 0) return g_world.detourResult;
      *l = g_world.lengthDiff, *t = g_world.timeDiff;
      *box = TmqMapRect{100, 100, 200, 200};
      *c = TmqMapPoint{150, 150};
      return 0;
    };
    s.detourShown = [] { return g_world.detourOn; };
    s.showDetour = [](int32_t on) {
      g_world.detourSwitches.push_back(on);
      g_world.detourOn = on;
      return 0;
    };
    s.commitAvoidedRoad = [] {
      // 0 means that no road is pending. A successful commit resets it, so a second commit without
      // a new road fails.
      if (g_world.pendingRoad == 0) return 1;
      g_world.avoided.push_back(g_world.pendingRoad);
      g_world.pendingRoad = 0;
      return ++g_world.commits, 0;
    };
    s.applyAvoidedRoads = [] { return ++g_world.applies, 0; };
    s.avoidedRoadCount = [] { return static_cast<int32_t>(g_world.avoided.size()); };
    s.deleteAvoidedRoad = [](int32_t i) {
      // The index is recorded before the range check, so a refused deletion is visible to the test
      // too.
      g_world.deletedRoads.push_back(i);
      if (i < 0 || i >= static_cast<int32_t>(g_world.avoided.size())) return 22;
      g_world.avoided.erase(g_world.avoided.begin() + i);
      return 0;
    };
    s.favouriteCount = [] { return static_cast<int32_t>(g_world.favourites.size()); };
    s.readFavourite = [](int32_t i, TmqRouteScheme* out) {
      if (i < 0 || i >= static_cast<int32_t>(g_world.favourites.size())) return 22;
      const TmqRouteScheme& f = g_world.favourites[static_cast<size_t>(i)];
      // The two list buffers belong to the caller. Their pointers are saved over the structure
      // copy and put back, and the counts are set to 0 because the stored copy has no lists.
      TmqSchemePoint* l1 = out->list1;
      TmqSchemePoint* l2 = out->list2;
      *out = f;
      out->list1 = l1, out->list2 = l2;
      out->count1 = out->count2 = 0;
      return 0;
    };
    s.addFavourite = [](const TmqRouteScheme* r) {
      if (g_world.storeRefuses) return -1;
      TmqRouteScheme copy = *r;
      // The lists belong to the page and may be gone after this call, so the stored copy drops its
      // pointers to them.
      copy.list1 = copy.list2 = nullptr;
      copy.count1 = copy.count2 = 0;
      // New entries go to the front: after adding to a list of one, the new favourite is entry 0
      // and the older one entry 1. The overview's removal right after adding relies on this.
      g_world.favourites.insert(g_world.favourites.begin(), copy);
      return 0;
    };
    s.deleteFavourite = [](int32_t i) {
      g_world.deletedFavourites.push_back(i);
      if (i < 0 || i >= static_cast<int32_t>(g_world.favourites.size())) return 22;
      g_world.favourites.erase(g_world.favourites.begin() + i);
      return 0;
    };
    s.setBrowseMode = [](int32_t m) { return g_world.browseMode = m, 0; };
    s.getBrowseMode = [] { return g_world.browseMode; };
    s.setViewKind = [](int32_t k) { return g_world.viewKind = k, 0; };
    s.getViewKind = [] { return g_world.viewKind; };
    s.setScaleLevel = [](int32_t l) { return g_world.scaleLevel = l, 0; };
    s.getScaleLevel = [] { return g_world.scaleLevel; };
    s.getCenter = [](int32_t type, int32_t* p) {
      p[0] = g_world.centre[type][0], p[1] = g_world.centre[type][1];
      return 0;
    };
    s.setCenter = [](int32_t type, const int32_t* p) {
      g_world.centre[type][0] = p[0], g_world.centre[type][1] = p[1];
      // Setting centre 1 moves centre 2 along with it, while types 0 and 2 change only themselves.
      if (type == 1) g_world.centre[2][0] = p[0], g_world.centre[2][1] = p[1];
      return 0;
    };
    s.fitScaleLevel = [](const int32_t*, int32_t w, int32_t h) {
      g_world.fittedWidth = w;
      g_world.fittedHeight = h;
      // The rectangle is ignored and the level always becomes 4, which differs from the initial 7
      // and so shows that a fit took place.
      return g_world.scaleLevel = 4, 0;
    };
    s.setMapArea = [](int32_t w, int32_t h) { g_world.mapAreas.push_back({w, h}); };
    s.redrawMap = [](int32_t, int32_t) { ++g_world.redraws; };
    // Only the name is recorded and no page is opened. The page under test stays on top, and its
    // handlers can be called again.
    s.openPage = [](const char* name) {
      g_world.opened.push_back(name);
      return 1;
    };
    // Returns the new count, which is never 0, and pops nothing.
    s.back = [] { return ++g_world.backs; };
    s.home = [] { return ++g_world.homes; };
    s.pageBelow = [](const char* name, char* out, int32_t size) {
      // The stack from the top: the page, then g_world.below.
      static const char* const kTop[] = {"B01", "B02", "B03", "B04"};
      // A route page counts as the top, so level 0 is the first entry of below. Any other name is
      // searched for and the entry after it is taken: with D2, B03, A1 below, B04 gives D2, D2
      // gives B03, and A1 gives nothing. An unknown name ends past the list and also returns 0.
      size_t level = 0;
      bool top = false;
      for (const char* t : kTop) top = top || std::strcmp(t, name) == 0;
      if (!top) {
        while (level < g_world.below.size() && g_world.below[level] != name) ++level;
        ++level;
      }
      if (level >= g_world.below.size()) return 0;
      std::snprintf(out, static_cast<size_t>(size), "%s", g_world.below[level].c_str());
      return 1;
    };
    s.speak = [](const char16_t* t) { g_world.spoken.push_back(t); };
    s.showTip = [](const char16_t* t) { g_world.tips.push_back(t); };
    s.text = [](int32_t n) -> const char16_t* {
      static std::u16string text;
      // Only the last digit of the text number is kept, so 135 becomes #5. Numbers that share it
      // look alike, and each call overwrites the string the previous one returned.
      text = u"#" + std::u16string(1, static_cast<char16_t>(u'0' + n % 10));
      return text.c_str();
    };
    s.saveSettings = [] { ++g_world.saves; };
    s.closureQuestion = [](int32_t text, void (*confirm)(), void (*cancel)()) {
      // Nothing is answered here: the page has to wait until the test calls one of the two stored
      // callbacks.
      g_world.questions.push_back(text);
      g_world.confirm = confirm;
      g_world.cancel = cancel;
    };
    s.messageBox = [](int32_t text, void (*ok)()) {
      g_world.boxes.push_back(text);
      g_world.boxOk = ok;
    };
  }

  // Opens the entry's page over the map screen.
  TmqUiHandle OpenEntry(int entry) {
    TmqPageDescriptor d{};
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; callers check
    // the returned handle instead.
    EXPECT_EQ(tmq_ui_PageEntryDescriptor(tmq_ui_PageEntry(&table_, entry), &d), 0);
    return tmq_ui_OpenPage(m_, &d);
  }
  // Returns a reference, so tests use it both to prepare a setting and to read what a page stored.
  // The offset is not checked.
  uint8_t& Setting(int offset) { return tmq_hmi_Params().settings[offset]; }
  std::u16string Text(const char* name) {
    TmqUiHandle w = Named(name);
    // A wrong or missing widget name gives a text that no label shows, so the comparison fails
    // with a readable value instead of crashing.
    return w != nullptr ? TextOf(w) : u"<none>";
  }
  bool Shown(const char* name) { return Visible(Named(name)); }
  bool LayerShown(const char* name) { return Visible(LayerNamed(name)); }
  int32_t FocusedId() {
    TmqUiHandle f = Focused();
    // -1 stands for no focus; otherwise this is the widget's user value, the number by which the
    // tests know the buttons.
    return f != nullptr ? static_cast<int32_t>(tmq_ui_Item(f)->userValue) : -1;
  }
  void Press() {
    // Goes through the page manager like a real touch, in contrast to the Click helpers, and so
    // reaches the page's input handling that stops a countdown.
    const TmqUiEvent press = uitest::Touch(TMQ_UI_TOUCH_PRESS, 5, 5);
    tmq_ui_DispatchInput(m_, &press);
  }
  void Tick(uint32_t ms) { Elapse(ms); }

  TmqContext* ctx_ = nullptr;
  std::vector<uint8_t> hmiConfig_;
  TmqPageTable table_{};
};

inline TmqPlanPoint Point(int32_t x, int32_t y, const char16_t* name) {
  TmqPlanPoint p{};
  p.x = x, p.y = y;
  // The terminator is not copied. A shorter name ends on the zeros from the initialisation, while
  // one that fills the field has no terminator at all; a longer one must not be passed.
  std::char_traits<char16_t>::copy(p.name, name, std::char_traits<char16_t>::length(name));
  return p;
}

}  // namespace routepages
