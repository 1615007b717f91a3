// The browse pages' fixture: the pages B1, B3, B4, B5, B6, B9, B05 and B06 of a written
// package opened with the handlers of their all-pages table entries, over a
// map view, route planner and result sources of the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hmi/input/input_state.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/browse_pages/avoid_roads_page.h"
#include "hmi/pages/browse_pages/browse_cursor_page.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/browse_pages/nearby_results_page.h"
#include "hmi/pages/browse_pages/parking_page.h"
#include "hmi/pages/browse_pages/point_browse_page.h"
#include "hmi/pages/browse_pages/point_chooser_page.h"
#include "hmi/pages/browse_pages/position_picker_page.h"
#include "hmi/pages/browse_pages/result_point_page.h"
#include "hmi/pages/browse_pages/route_condition_page.h"
#include "hmi/pages/browse_pages/route_road_page.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/all_pages.h"
#include "ui/shared/page_access.h"
#include "ui/shared_fixture.h"

namespace browsetest {

// The bars and buttons the browse pages share.
inline constexpr const char* kBrowseBars = R"(
layer 0 ToolbarUnder 0 60 100 20
layer 0 RightToolbar 80 0 20 40
layer 0 Browse 0 50 100 10
control button 0 btnSetAs 0 50 10 10
control button 0 btnStarted 10 50 10 10
control button 0 btnAddrBook 20 50 10 10
control button 0 btnPassed 30 50 10 10
control button 0 btnNearByPOI 40 50 10 10
layer 0 Browse1 0 50 100 10
control button 0 btnSetAs1 0 50 10 10
control button 0 btnStarted1 10 50 10 10
control button 0 btnAddrBook1 20 50 10 10
layer 0 Browse2 0 50 100 10
control button 0 btnSetAs2 0 50 10 10
control button 0 btnMore 10 50 10 10
layer 0 Tips 0 0 100 40
control label25 0 vlbTips 0 0 100 10
  callout_pointer 2 0 49830 24 64
control label 0 vlbTips1 0 10 100 10
control label 0 lblBGTips 0 20 100 10
control button 0 btnReturnPOI 0 30 10 10
)";

// Builds the package text that the tests load in place of the real layouts. The screen is 100 by
// 80, and a rectangle is written as x, y, width, height, so 0 60 100 20 is the bottom quarter.
// kBrowseBars goes right after the page line of B1, B3, B5 and B6; the other pages spell out what
// they need. Names must match those the page modules look up. Positions matter where a test
// touches the screen, as with the often-used popup at 20 20 60 30.
inline std::string Package() {
  std::string p = "package\nsize 100 80\n";
  p += "layout B1\npage 3011 B1 100 80\n";
  p += kBrowseBars;
  p += R"(
layer 0 TheAngletoolbar 0 0 20 40
control button 0 btnOffenUsed 0 0 10 10
control button 0 btnBackToNavi 0 10 10 10
control button 0 btnMenus 0 20 10 10
control button 0 btnSearch 0 30 10 10
layer 0 More 20 0 40 10
control button 0 btnAvoid 20 0 10 10
control button 0 btnRouteButton 30 0 10 10
control button 0 btnTNC 40 0 10 10
control button 0 btnTNC1 50 0 10 10
control image 0 imgBrowse 45 35 10 10
control button 0 btnMinimize 90 5 10 10
layer 0 3DDirection 0 0 10 10
layer 0 OftenUsePopup 20 20 60 30
control image 0 imgOftenUseBackground 20 20 60 30
layer 0 OftenUsePopup1 20 20 60 30
layer 0 StatusOperation 0 0 100 20
)";
  p += "layout B3\npage 3012 B3 100 80\n";
  p += kBrowseBars;
  p += R"(
layer 0 Steps 0 0 100 10
control button 0 btnReturn 0 0 10 10
control button 0 btnExit 10 0 10 10
control button 0 btnPrior 20 0 10 10
control button 0 btnNext 30 0 10 10
control button 0 btnAvoided 40 0 10 10
)";
  p += "layout B5\npage 3014 B5 100 80\n";
  p += kBrowseBars;
  p += R"(
layer 0 Steps 0 0 100 10
control button 0 btnReturn 0 0 10 10
control button 0 btnExit 10 0 10 10
layer 0 BottomBar 0 70 100 10
control label 0 lblCurRoad 10 70 80 10
control label 0 lblCurRoad1 10 70 80 10
control button 0 btnQuickMark 80 70 8 10
control button 0 btnQuickMark1 90 70 8 10
)";
  p += R"(layout B05
page 3009 B05 100 80
layer 0 ToolbarUnder 0 60 100 20
layer 0 Condition 60 0 40 80
control image 0 imgBGCondition 60 0 40 80
control button 0 btnReturn 60 0 10 10
control button 0 btnSuggestted 60 10 40 10
control button 0 btnHighwayPrior 60 20 40 10
control button 0 btnLeastToll 60 30 40 10
control button 0 btnShortest 60 40 40 10
control check 0 cbCondNoAsk2 60 50 10 10
control label 0 lblCountdown3 70 50 30 10
control image 0 imgJv3 0 0 10 10
)";
  p += R"(layout B06
page 3010 B06 100 80
layer 0 Panel 60 0 40 80
control image 0 imgBGPPoi 60 0 40 80
control button 0 btnReturn 60 0 10 10
control button 0 btnExit 70 0 10 10
control button 0 btnStarted 60 70 10 10
control button 0 btnAddrBook 70 70 10 10
control button 0 btnPassed 80 70 10 10
control button 0 btnMore 90 70 10 10
control button 0 btnSetAs 60 60 10 10
control label 0 lblTitle 60 10 40 10
control image 0 imgDest 0 0 10 10
control image 0 imgNoResults 0 0 10 10
control label 0 lblCurRoad 0 70 60 10
control label 0 lblBGTips 0 60 60 10
layer 0 Row 60 20 40 10
control image 0 imgPOI1 60 20 10 10
control label 0 lblPOI 70 20 30 5
control label 0 lblAreaRoad 70 25 30 5
control label 0 lblDistance 60 25 10 5
control image 0 imgEast 90 20 10 5
control label 0 lblEast 90 25 10 5
)";
  p += "layout N2\npage 3000 N2 100 80\n";  // the type list that opens B4
  // The row layer's number 2013040 has to agree with row_layer in the list below, which refers to
  // it. The list is 20 high and a row 10, hence two rows to a page. row_rect is 35 wide, which
  // leaves the last 5 of the list's 40 for the item view at x 95.
  p += R"(layout B4
page 16948 B4 100 80
layer 2013040 layResultRow 60 20 40 10 user 2013040 owned
control image 0 imgPOI1 60 20 10 10
control label 0 lblPOI 70 20 30 5
control label 0 lblAreaRoad 70 25 30 5
control label 0 lblDistance 60 25 10 5
control image 0 imgEast 90 20 10 5
control label 0 lblEast 90 25 10 5
layer 0 Panel 60 0 40 80
control image 0 imgBGPPoi 60 0 40 80
control button 0 btnReturn 60 0 10 10
control button 0 btnExit 70 0 10 10
control button 0 btnPrior 60 50 10 10
control label 0 lblPage 70 50 10 10
control button 0 btnNext 80 50 10 10
control button 0 btnStarted 60 70 10 10
control button 0 btnAddrBook 70 70 10 10
control button 0 btnPassed 80 70 10 10
control button 0 btnMore 90 70 10 10
control button 0 btnSetAs 60 60 10 10
control label 0 lblTitle 60 10 40 10
control image 0 imgDest 0 0 10 10
control image 0 imgNoResults 0 0 10 10
control label 0 lblCurRoad 0 70 60 10
control label 0 lblBGTips 0 60 60 10
control list 0 lstlstSearchResults 60 20 40 20
  count 1
  row_rect 60 20 35 10
  row_type 27
  row_layer 2013040
  element view itemview 0 imvSearchResults 95 20 5 20
    page_size 2
    row_capacity 2
  end
)";
  p += R"(layout B9
page 16953 B9 100 80
layer 0 ToolbarUnder 0 60 100 20
control button 0 btnReturn 0 60 10 10
control button 0 btnPrior 20 60 10 10
control button 0 btnNext 30 60 10 10
control button 0 btnAvoidedManage 40 60 10 10
control button 0 btnSetAs 50 60 10 10
)";
  p += "layout B6\npage 16950 B6 100 80\n";
  p += kBrowseBars;
  p += R"(
layer 0 Steps 0 0 100 10
control button 0 btnReturn 0 0 10 10
control button 0 btnExit 10 0 10 10
control button 0 btnPrior 20 0 10 10
control button 0 btnNext 30 0 10 10
layer 0 BottomBar 0 70 100 10
control label 0 lblCurRoad 10 70 80 10
)";
  p += R"(layout B71
page 4339505 B71 100 80
layer 0 ToolbarUnder 0 60 100 20
control button 0 btnReturn 0 60 10 10
control button 0 btnExit 10 60 10 10
layer 0 RightToolbar 80 0 20 40
layer 0 Marker 0 0 80 60
control button 0 btnSetAs 40 50 10 10
control image 0 imgAddRoadCamera 45 35 10 10
control label25 0 vlbTips 0 0 100 10
control label 0 lblCurRoad 10 70 80 10
control label 0 lblCurRoad1 10 70 80 10
)";
  p += R"(layout B7
page 16951 B7 100 80
layer 0 ToolbarUnder 0 60 100 20
control button 0 btnReturn 0 60 10 10
control button 0 btnExit 10 60 10 10
control button 0 btnPrior 20 60 10 10
control button 0 btnNext 30 60 10 10
control button 0 btnNearByPOI 40 60 10 10
layer 0 RightToolbar 80 0 20 40
control button 0 btnReturnPOI 80 0 10 10
layer 0 Marker 0 0 80 60
control button 0 btnSetAs 40 50 10 10
control image 0 imgDest 45 35 10 10
control label25 0 vlbTips 0 0 100 10
control label 0 lblCurRoad 10 70 80 10
control label 0 lblCurRoad1 10 70 80 10
control button 0 btnQuickMark 80 70 8 10
control button 0 btnQuickMark1 90 70 8 10
)";
  return p;
}

// The modules of the test.
struct World {
  // Indexed by the kind passed to getCentre and setCentre. The vehicle starts apart from the other
  // two, so a test can tell which centre a page took.
  int32_t centre[3][2] = {{0, 0}, {100, 200}, {100, 200}};  // vehicle, browse, by mode
  int32_t browseMode = 0, viewKind = 0, scaleLevel = 6, segments = 0;
  // The setters append here and the getters do not. A test that checks the order clears it after
  // opening the page, then compares the whole list.
  std::vector<std::string> calls;  // map-view settings in order
  std::vector<std::vector<int32_t>> fits;
  int32_t fitWidth = 0, fitHeight = 0;
  TmqBrowseFix fix{};
  int32_t auxFlag = 0, roadClass = 0;
  std::u16string described = u"某路";
  char code[10] = "ABC123XYZ";
  // Planning.
  struct Plan {
    std::string kind;
    int32_t x, y;
    std::u16string name;
    // Tells a null name from an empty one; name is empty in both cases.
    bool named;
  };
  std::vector<Plan> plans;
  int32_t addResult = 0, commits = 0, tip = 0;
  int32_t start[2] = {1000, 1000}, dest[2] = {5000, 3000};
  std::vector<std::vector<int32_t>> vias;
  int32_t planResult = 0;
  std::vector<int32_t> plannedPreferences;
  int32_t restored = 0, applied = 0, messages = 0, message = 0, closureAsked = 0, homes = 0, backs = 0;
  std::vector<std::string> opened;
  // Result sets.
  std::vector<TmqPoiResult> items;  // search kind 1
  TmqPoiResult district{};          // the chosen district of a whole-district list
  TmqBrowseTrack track{};
  int32_t trackCleared = -1;
  int32_t hit = -1, details = 0;
  // A result with its distance and direction ready made, so the stubs compute neither. Used for
  // the parking lots and for the nearby search alike.
  struct Lot {
    TmqPoiResult result;
    int32_t distance, direction;
  };
  std::vector<Lot> lots;
  std::vector<std::string> markers;
  // The nearby search.
  std::vector<Lot> nearby;
  std::vector<std::string> searches;  // the nearby searches run, in order
  std::vector<int32_t> directionFlags;
  int32_t range = 0;
  TmqCategoryListHook hook = nullptr;
  // The hook in place at the time of a near-point search, one entry per search. The field hook
  // shows just the state afterwards, not whether the page had exchanged it while searching.
  std::vector<TmqCategoryListHook> hooksDuringSearch;
  std::vector<int32_t> addonCodes;
  int32_t extraClosed = 0;
  // The avoid list along the route: the entries, the read result of each
  // (61 first, 62 last, 0 other by default) and the writes.
  std::vector<TmqAvoidCandidate> avoid;
  // A non-zero value replaces the read result of that index; 0, or an index beyond the vector,
  // keeps the default. {0, 29} makes entry 1 fail and leaves entry 0 alone.
  std::vector<int32_t> avoidResults;  // overrides by index
  int32_t avoidWriteResult = 0, avoidedCount = 1, rotation = 0;
  std::vector<std::pair<int32_t, uint32_t>> avoidWrites;  // index, flags
  std::vector<std::pair<int32_t, int32_t>> routeOptions;
  int32_t boxKind = 0, boxText = 0;
  // The route's maneuver items.
  std::vector<TmqManeuverRoadItem> routeItems;
  int32_t naviState = 0, simStopped = 0;
};
// inline makes this one object for all test sources that include the header. The stubs capture
// nothing and reach the test's data through it; InstallWorld sets it back.
inline World g_world;

// At most 31 units of the name are taken and the terminator comes from the value-initialised
// result, so a longer name is cut and still ends in zero. name must not be null.
inline TmqPoiResult Point(int32_t x, int32_t y, const char16_t* name, int32_t x2 = 0, int32_t y2 = 0) {
  TmqPoiResult r{};
  r.x = x;
  r.y = y;
  r.x2 = x2;
  r.y2 = y2;
  for (int i = 0; name[i] != 0 && i < 31; ++i) r.name[i] = name[i];
  return r;
}

// Shared by the planning and address-book stubs, told apart by kind. It reads p without a check,
// so a caller that may get a null point has to test first, as addToAddressBook does.
inline void Record(const char* kind, const int32_t* p, const char16_t* name) {
  g_world.plans.push_back({kind, p[0], p[1], name != nullptr ? std::u16string(name) : u"", name != nullptr});
}

// Starts from a fresh World and fills the services table of the browse pages with stubs over
// g_world. The stubs record what a page asks for and answer from fields the tests set. No
// planning, page change or trip home takes place, so the page under test stays where it is. Call
// it after tmq_hmi_ResetBrowsePages, as both SetUp methods do, and change g_world after it, since
// the assignment discards earlier values.
inline void InstallWorld() {
  g_world = World{};
  TmqBrowseServices& s = tmq_hmi_BrowseServices();
  s.getCentre = [](int32_t kind, int32_t* p) {
    p[0] = g_world.centre[kind][0];
    p[1] = g_world.centre[kind][1];
    return 0;
  };
  s.setCentre = [](int32_t kind, const int32_t* p) {
    g_world.centre[kind][0] = p[0];
    g_world.centre[kind][1] = p[1];
    // Moving the browse centre also moves the by-mode centre, so a page that sets one and reads
    // the other sees the move. It does not work the other way: setting kind 2 leaves kind 1 alone.
    if (kind == kBrowseCentreBrowse) g_world.centre[2][0] = p[0], g_world.centre[2][1] = p[1];
    g_world.calls.push_back("centre" + std::to_string(kind) + ":" + std::to_string(p[0]) + "," + std::to_string(p[1]));
  };
  s.browseMode = [] { return g_world.browseMode; };
  s.setBrowseMode = [](int32_t m) {
    g_world.browseMode = m;
    g_world.calls.push_back("mode" + std::to_string(m));
  };
  s.viewKind = [] { return g_world.viewKind; };
  s.setViewKind = [](int32_t k) {
    g_world.viewKind = k;
    g_world.calls.push_back("view" + std::to_string(k));
  };
  s.scaleLevel = [] { return g_world.scaleLevel; };
  s.setScaleLevel = [](int32_t l) {
    g_world.scaleLevel = l;
    g_world.calls.push_back("scale" + std::to_string(l));
  };
  // Records the box and size but leaves scaleLevel alone, so a test sees a fit in fits and not in
  // the level. fitWidth and fitHeight hold the last call; fits keeps them all.
  s.fitScaleLevel = [](const int32_t* box, int32_t w, int32_t h) {
    g_world.fits.push_back({box[0], box[1], box[2], box[3]});
    g_world.fitWidth = w;
    g_world.fitHeight = h;
  };
  s.locationCode = [](const int32_t*, char* out, int32_t size) {
    // With a size of 10 the terminator is copied too; a smaller size would leave it out. The
    // position is ignored, so all points have the same code.
    std::strncpy(out, g_world.code, static_cast<size_t>(size));
    return 0;
  };
  s.describePosition = [](const int32_t*, int32_t radii, char16_t* out, int32_t units) {
    EXPECT_EQ(radii, 1311220);
    // Cuts the text to units - 1 and adds the zero separately, as copy does not write one; units
    // must be at least 1.
    const size_t n = std::min<size_t>(g_world.described.size(), static_cast<size_t>(units - 1));
    g_world.described.copy(out, n);
    out[n] = 0;
  };
  s.rawFix = [](TmqBrowseFix* f) {
    *f = g_world.fix;
    return 0;
  };
  s.auxFlag = [] { return g_world.auxFlag; };
  s.vehicleRoadClass = [] { return g_world.roadClass; };
  s.segmentCount = [] { return g_world.segments; };
  s.routeStart = [](int32_t* p) {
    p[0] = g_world.start[0], p[1] = g_world.start[1];
    return 0;
  };
  s.routeDestination = [](int32_t* p) {
    p[0] = g_world.dest[0], p[1] = g_world.dest[1];
    return 0;
  };
  s.viaCount = [] { return static_cast<int32_t>(g_world.vias.size()); };
  s.via = [](int32_t i, int32_t* p) {
    p[0] = g_world.vias[i][0], p[1] = g_world.vias[i][1];
    return 0;
  };
  s.planRoute = [](int32_t, int32_t, int32_t preference) {
    g_world.plannedPreferences.push_back(preference);
    return g_world.planResult;
  };
  s.restoreRoute = [] { ++g_world.restored; };
  s.applyRoutePlan = [] { ++g_world.applied; };
  s.showMessage = [](int32_t n) {
    ++g_world.messages;
    g_world.message = n;
  };
  // The two answers are dropped, so neither choice is followed up; a test can see just that the
  // question was asked.
  s.askClosure = [](TmqUiClickFn, TmqUiClickFn) { ++g_world.closureAsked; };
  s.planToPoint = [](const int32_t* p, const char16_t* n) { Record("dest", p, n); };
  s.planFromPoint = [](const int32_t* p, const char16_t* n) { Record("start", p, n); };
  s.addViaAndPlan = [](const int32_t* p, const char16_t* n) { Record("via", p, n); };
  s.addToAddressBook = [](const int32_t* p, const char16_t* n) {
    if (p != nullptr) Record("book", p, n);
    return g_world.addResult;
  };
  s.commitAddressEntry = [] { ++g_world.commits; };
  s.showResultTip = [](int32_t n) { g_world.tip = n; };
  s.hitAddressIcon = [](int16_t, int16_t) { return g_world.hit; };
  s.showPointDetails = [](int32_t) { ++g_world.details; };
  // Kinds 1 and 4 answer from the same items; other kinds are empty.
  s.itemCount = [](int32_t kind) { return kind == 1 || kind == 4 ? static_cast<int32_t>(g_world.items.size()) : 0; };
  s.item = [](int32_t, int32_t i, TmqPoiResult* out) {
    // -1 is a valid index here, standing for the chosen district, and has to be answered before
    // the range check, which would otherwise fail the test.
    if (i == -1) {
      *out = g_world.district;
      return 0;
    }
    if (i < 0 || i >= static_cast<int32_t>(g_world.items.size())) {
      ADD_FAILURE() << "item " << i << " read outside the set";  // the module does not check
      return -1;
    }
    *out = g_world.items[static_cast<size_t>(i)];
    return 0;
  };
  s.readTrack = [](int32_t, TmqBrowseTrack* out) {
    *out = g_world.track;
    return 0;
  };
  s.clearTrackMark = [](int32_t track) { g_world.trackCleared = track; };
  s.parkingCount = [] { return static_cast<int32_t>(g_world.lots.size()); };
  s.searchParking = [] { return static_cast<int32_t>(g_world.lots.size()); };
  s.parkingResult = [](int32_t i, TmqPoiResult* out, int32_t* d, int32_t* dir, char16_t* area, char16_t* road) {
    // Unlike item, an index outside the list is answered with -1 and does not fail the test.
    if (i < 0 || i >= static_cast<int32_t>(g_world.lots.size())) return -1;
    *out = g_world.lots[static_cast<size_t>(i)].result;
    *d = g_world.lots[static_cast<size_t>(i)].distance;
    *dir = g_world.lots[static_cast<size_t>(i)].direction;
    // Two units without a terminator: the caller's buffers must hold zeros beforehand.
    std::u16string(u"沙田").copy(area, 2);
    std::u16string(u"大道").copy(road, 2);
    return 0;
  };
  s.mapToScreen = [](const int32_t* p, int32_t* out) {
    // A hundred map units make one pixel: the default destination 5000, 3000 falls on 50, 30. A
    // point meant to be on the 100 by 80 screen therefore needs coordinates below 10000 and 8000.
    out[0] = p[0] / 100;
    out[1] = p[1] / 100;
    return 0;
  };
  s.mapArea = [](int32_t* r) {
    // The map part of the screen, 60 wide, which ends where the result panels of B06 and B4 begin
    // at x 60.
    r[0] = 0, r[1] = 0, r[2] = 60, r[3] = 80;
    return 0;
  };
  s.drawMarker = [](int32_t, uint32_t picture, int32_t x, int32_t y) {
    g_world.markers.push_back(std::to_string(picture) + "@" + std::to_string(x) + "," + std::to_string(y));
  };
  s.openPage = [](const char* name) {
    g_world.opened.push_back(name);
    return 1;
  };
  s.nearbyRange = [] { return g_world.range; };
  s.nearbyCount = [] { return static_cast<int32_t>(g_world.nearby.size()); };
  s.nearbyResult = [](int32_t i, int32_t flag, TmqPoiResult* out, int32_t* d, int32_t* dir, char16_t* area,
                      char16_t* road) {
    if (i < 0 || i >= static_cast<int32_t>(g_world.nearby.size())) return -1;
    g_world.directionFlags.push_back(flag);
    *out = g_world.nearby[static_cast<size_t>(i)].result;
    *d = g_world.nearby[static_cast<size_t>(i)].distance;
    *dir = g_world.nearby[static_cast<size_t>(i)].direction;
    std::u16string(u"沙田").copy(area, 2);
    std::u16string(u"大道").copy(road, 2);
    return 0;
  };
  s.categoryByCode = [](int32_t code, TmqNearbyCategory* out) {
    *out = TmqNearbyCategory{};
    out->code = code;
    std::u16string(u"类别").copy(out->name, 2);
    return 0;
  };
  s.categoryByIndex = [](int32_t table, int32_t index, TmqNearbyCategory* out) {
    *out = TmqNearbyCategory{};
    // The code carries the index: index 3 gives 20050003. The name shows whether table 1 or
    // another was asked.
    out->code = 20050000 + index;
    std::u16string(table == 1 ? u"表一" : u"表零").copy(out->name, 2);
    return 0;
  };
  s.categoryListHook = [] { return g_world.hook; };
  s.setCategoryListHook = [](TmqCategoryListHook h) { g_world.hook = h; };
  s.searchNearPoint = [](const TmqNearbyCategory* c, const char16_t* k, int32_t mode, const int32_t* p, int32_t r,
                         int32_t last) {
    g_world.hooksDuringSearch.push_back(g_world.hook);
    // The fields are the category code (0 for none), k if a keyword was given, mode, point, r and
    // last. The keyword's text is not recorded. No category, a keyword, mode 0, point 100,200, r
    // 500 and last 1 give near:0:k:0:100,200:500:1.
    g_world.searches.push_back("near:" + std::to_string(c != nullptr ? c->code : 0) + ":" + (k != nullptr ? "k" : "") +
                               ":" + std::to_string(mode) + ":" + std::to_string(p[0]) + "," + std::to_string(p[1]) +
                               ":" + std::to_string(r) + ":" + std::to_string(last));
    return static_cast<int32_t>(g_world.nearby.size());
  };
  s.searchAlongRoute = [](const TmqNearbyCategory* c, const char16_t* k, int32_t mode, int32_t w, int32_t len,
                          int32_t last) {
    g_world.searches.push_back("route:" + std::to_string(c != nullptr ? c->code : 0) + ":" + (k != nullptr ? "k" : "") +
                               ":" + std::to_string(mode) + ":" + std::to_string(w) + ":" + std::to_string(len) + ":" +
                               std::to_string(last));
    return static_cast<int32_t>(g_world.nearby.size());
  };
  s.extraSearchNearPoint = [](int32_t kind, const int32_t*, int32_t) {
    g_world.searches.push_back("extra-near:" + std::to_string(kind));
    // A fixed 7, independent of nearby, and therefore not the number of results a page can read
    // through nearbyResult.
    return 7;
  };
  s.searchCategoryNearPoint = [](int32_t code, const int32_t* p, int32_t r) {
    g_world.searches.push_back("parking:" + std::to_string(code) + ":" + std::to_string(p[0]) + "," +
                               std::to_string(p[1]) + ":" + std::to_string(r));
    return static_cast<int32_t>(g_world.nearby.size());
  };
  s.addonClassCodes = [](int32_t* out, int32_t capacity) {
    int32_t n = 0;
    for (int32_t c : g_world.addonCodes)
      if (n < capacity) out[n++] = c;
    return n;
  };
  s.closeExtraIndex = [] { ++g_world.extraClosed; };
  s.readAvoidCandidate = [](int32_t i, TmqAvoidCandidate* out) {
    const int32_t n = static_cast<int32_t>(g_world.avoid.size());
    if (i < 0 || i >= n) return 37;
    *out = g_world.avoid[static_cast<size_t>(i)];
    // The override applies after out has been filled, so the step test would catch a page that
    // took over the entry despite the error.
    if (i < static_cast<int32_t>(g_world.avoidResults.size()) && g_world.avoidResults[static_cast<size_t>(i)] != 0)
      return g_world.avoidResults[static_cast<size_t>(i)];
    // Last is tested before first: three entries answer 61, 0, 62 and a single one answers 62.
    return i == n - 1 ? 62 : i == 0 ? 61 : 0;
  };
  s.writeAvoidCandidate = [](int32_t i, const TmqAvoidCandidate& e) {
    g_world.avoidWrites.push_back({i, e.flags});
    if (g_world.avoidWriteResult != 0) {
      const int32_t r = g_world.avoidWriteResult;
      // Cleared on use: one write is refused and the next is stored.
      g_world.avoidWriteResult = 0;
      return r;
    }
    // i is not checked here; it must be an index that readAvoidCandidate accepted.
    g_world.avoid[static_cast<size_t>(i)] = e;
    return 0;
  };
  s.avoidedCount = [] { return g_world.avoidedCount; };
  s.mapRotation = [] { return g_world.rotation; };
  s.setRouteOption = [](int32_t option, int32_t value) { g_world.routeOptions.push_back({option, value}); };
  s.showMessageBox = [](int32_t kind, int32_t text) {
    g_world.boxKind = kind;
    g_world.boxText = text;
  };
  s.routeItemCount = [] { return static_cast<int32_t>(g_world.routeItems.size()); };
  s.routeItem = [](int32_t i, TmqManeuverRoadItem* out) {
    if (i < 0 || i >= static_cast<int32_t>(g_world.routeItems.size())) {
      ADD_FAILURE() << "route item " << i << " read outside the route";
      return -1;
    }
    *out = g_world.routeItems[static_cast<size_t>(i)];
    return 0;
  };
  s.inSimulation = [] { return g_world.naviState; };
  // Counts the call but leaves naviState as it was, so inSimulation still answers the same
  // afterwards.
  s.stopSimulation = [] { ++g_world.simStopped; };
  s.goHome = [] { ++g_world.homes; };
  s.goBack = [] { ++g_world.backs; };
}

// Base of the browse page tests. SetUp puts stubs under the pages, joins the pages and loads the
// written package; Open then takes the handlers from the page table, so a wrong table entry fails
// the tests too. A new page has to be joined in SetUp, given a layout in Package, and listed in
// TearDown, which takes the handlers out again.
class BrowsePages : public uitest::SharedFixture {
 protected:
  void SetUp() override {
    SharedFixture::SetUp();
    // The resets run before the stubs and the joins, so that nothing installed below is cleared
    // again.
    tmq_hmi_ResetBrowsePages();
    tmq_hmi_ResetInputState();
    tmq_hmi_SetPageTransition(kHmiTransitionNone);
    InstallWorld();
    tmq_hmi_JoinBrowseCursorPage();
    tmq_hmi_JoinResultPointPage();
    tmq_hmi_JoinPointBrowsePage();
    tmq_hmi_JoinRouteConditionPage();
    tmq_hmi_JoinParkingPage();
    tmq_hmi_JoinPositionPickerPage();
    tmq_hmi_JoinPointChooserPage();
    tmq_hmi_JoinNearbyResultsPage();
    tmq_hmi_JoinAvoidRoadsPage();
    tmq_hmi_JoinRouteRoadPage();
    LoadPackage(Package());
    Install();
  }
  void TearDown() override {
    // Clears the handlers of the ten entries joined in SetUp, so that they do not carry over into
    // the next test. The pages' state is reset before the base fixture is taken down.
    for (int entry : {TMQ_B1_PAGE_ENTRY, TMQ_B3_PAGE_ENTRY, TMQ_B5_PAGE_ENTRY, TMQ_B05_PAGE_ENTRY, TMQ_B06_PAGE_ENTRY,
                      TMQ_B71_PAGE_ENTRY, TMQ_B7_PAGE_ENTRY, TMQ_B4_PAGE_ENTRY, TMQ_B9_PAGE_ENTRY, TMQ_B6_PAGE_ENTRY})
      tmq_ui_SetPageHandlers(entry, nullptr);
    tmq_hmi_ResetBrowsePages();
    SharedFixture::TearDown();
  }
  // Opens the page with the handlers of its all-pages table entry.
  void Open(int entry) {
    TmqPageTable table{};
    // Filled anew at each call, after the joins made in SetUp.
    tmq_ui_FillPageTableA(&table);
    TmqPageDescriptor d{};
    // ASSERT leaves Open but not the test, which goes on without the page.
    ASSERT_EQ(tmq_ui_PageEntryDescriptor(tmq_ui_PageEntry(&table, entry), &d), 0);
    ASSERT_NE(tmq_ui_OpenPage(m_, &d), nullptr);
  }
  TmqPageEntry Entry(int entry) {
    TmqPageTable table{};
    tmq_ui_FillPageTableA(&table);
    // Returns a copy, because the table that the pointer leads into ends with this call.
    return *tmq_ui_PageEntry(&table, entry);
  }
  // Needed where a page sets visibility while it is being drawn, as B1 does with its address tip.
  void Refresh() { tmq_ui_Redraw(m_, 1, 0); }
  bool Shown(const char* name) { return Visible(Named(name)); }
  bool LayerShown(const char* name) { return Visible(LayerNamed(name)); }
  bool IsEnabled(const char* name) { return Enabled(Named(name)); }
  uint32_t Id(const char* name) { return tmq_ui_Item(Named(name))->userValue; }
  std::u16string Text(const char* name) { return TextOf(Named(name)); }
  // The detail modes of a result page (B4, B06): mode 0 shows no actions,
  // mode 1 the set-as button and the more-actions bar, mode 2 all actions;
  // the destination picture in modes 1 and 2. Without a route there is
  // nothing to pass through.
  void ExpectDetailModeButtons(void (*setDetailMode)(int32_t)) {
    // The setter is passed in, so that B4 and B06 can share these checks. started also stands for
    // btnAddrBook and btnPassed, which appear and vanish with btnStarted.
    struct Case {
      int32_t mode;
      bool setAs, started, more, dest;
    };
    // Run in the order 0, 1, 2, so that btnMore, shown in mode 1, also has to disappear again in
    // mode 2.
    for (const Case& c :
         {Case{0, false, false, false, false}, Case{1, true, false, true, true}, Case{2, true, true, false, true}}) {
      SCOPED_TRACE(c.mode);
      setDetailMode(c.mode);
      EXPECT_EQ(Shown("btnSetAs"), c.setAs);
      EXPECT_EQ(Shown("btnStarted"), c.started);
      EXPECT_EQ(Shown("btnAddrBook"), c.started);
      EXPECT_EQ(Shown("btnPassed"), c.started);
      EXPECT_EQ(Shown("btnMore"), c.more);
      EXPECT_EQ(Shown("imgDest"), c.dest);
    }
    // Mode 2 is still set here, so btnPassed is shown but disabled. The caller must leave
    // g_world.segments at 0.
    EXPECT_FALSE(IsEnabled("btnPassed"));  // no route to pass through
  }
};

}  // namespace browsetest
