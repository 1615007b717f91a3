// The map-page overlays' fixture: page A1 of a written package with the
// guidance layers and widgets, the overlays' services over a guidance state
// of the test, and pictures of known sizes whose drawing is recorded.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hmi/map_panels/map_panels.h"
#include "ui/controls/control_classes.h"
#include "ui/pages/page_support.h"
#include "ui/shared/page_access.h"
#include "ui/shared_fixture.h"

namespace paneltest {

// The MapPanels fixture opens page A1 from the text package below and answers the overlays'
// service calls from two globals, g_world and g_guide. A test changes those globals directly or
// through the Set helpers, runs an overlay update, and reads back the shown layers, the bar values
// and the recorded bitmaps. The service slots hold captureless lambdas, which is why the test's
// state is global and not in the fixture. SetUp puts both globals and the panels' own state back
// to their starting values before it opens the page, so no test inherits from another.
inline constexpr const char* kPackage = R"(
package
size 100 80
layout A1
page 3001 A1 100 80
layer 2013003 NavigationStatusBar 0 0 100 20 user 2013003
control image 2012049 imgTurnIndicator1 0 0 10 10
control image 2012050 imgTurnIndicator2 10 0 10 10
control image 2012083 imgCondition1 20 0 10 10
control image 2012084 imgCondition2 30 0 10 10
control progress 2012136 pgbRemDistance1 40 0 50 5
control progress 2012137 pgbRemDistance2 40 5 50 5
control label 2012115 lblMileage1 0 10 100 10
control label 2012122 lblTotalMileage1 0 20 100 10
control label 2012124 lblTotalTime1 0 30 100 10
control label 2012095 lblNextRoad1 0 40 100 10
  style 0 0 20 0
  text_area 0 40 99 49
control image 2012052 imgStreetSigns 0 50 10 10
control image 0 lblNextRoadl1 5 44 70 8
control button 2012001 btnButtonBackdrop 0 60 10 10
control button 2012003 btnPackUp 10 60 10 10
control button 2012010 btnMapFollowVehicleTurn 20 60 10 10
layer 2013004 LaneInformation 0 0 100 20 user 2013004
control image 2012142 imgBGLaneInformation 0 0 100 20
control label 2012144 lblNextRoad2 0 0 100 10
  style 0 0 20 0
  text_area 0 0 99 9
control image 2012145 imgLane3 10 10 80 10
control image 2012146 imgLane2 0 10 100 10
control image 2012147 imgLane1 0 10 100 10
layer 2013005 Highway 0 0 100 80 user 2013005
control image 2012070 imgBGHWLarge 0 60 100 20
control image 2012071 imgHWSA3 0 60 10 10
control label 2012101 lblLargeName1 10 60 40 10
  style 0 0 16 0
control label 2012102 lblLargeDis1 50 60 40 10
control button 2012079 btnHWShowBottomBarLarge 90 60 10 10
control image 2012080 imgEnterCrossing2 0 70 10 10
control image 2012072 imgBGHWMiddle 0 40 100 20
control image 2012073 imgHWSA2 0 40 10 10
control label 2012103 lblMiddleName1 10 40 40 10
control label 2012104 lblMiddleDis1 50 40 40 10
control button 2012078 btnHWShowBottomBarMiddle 90 40 10 10
control image 2012081 imgEnterCrossing1 0 50 10 10
control image 2012074 imgBGHWSmall 0 20 100 20
control image 2012075 imgHWSA1 0 20 10 10
control label 2012105 lblSmallName1 10 20 40 10
control label 2012106 lblSmallDis1 50 20 40 10
control button 2012077 btnHWShowBottomBarSmall 90 20 10 10
control image 2012082 imgEnterCrossing 0 30 10 10
control image 2012076 imgHWCondition 0 0 10 10
control progress 2012135 pgbHWRemDistance 10 0 80 5
control image 2012059 imgHWBGFar 0 0 100 20
control image 2012060 imgHWBGExitFar 0 0 30 20
control image 2012063 imgHWSA4 0 0 10 10
control label 2012107 lblSmallName2 0 10 30 10
control label 2012110 lblSmallDis2 0 10 30 10
control image 2012061 imgHWBGExitMiddle 30 0 30 20
control image 2012064 imgHWSA5 30 0 10 10
control label 2012108 lblMiddleName2 30 10 30 10
control label 2012111 lblMiddleDis2 30 10 30 10
control image 2012062 imgHWBGExitNear 60 0 30 20
control image 2012065 imgHWSA6 60 0 10 10
control label 2012109 lblLargeName2 60 10 30 10
control label 2012112 lblLargeDis2 60 10 30 10
layer 2013006 HalfJV 0 0 100 40 user 2013006
control image 2012044 imgNJvTurnIndicator1 0 0 10 10
control label 2012096 lblNJvRdInfo1 10 0 80 10
  style 0 0 20 0
control image 2012054 imgStreetSigns3 10 0 10 10
control progress 2012130 pgbNJvIndicator1 0 10 100 5
layer 2013007 HalfJVMap 0 0 100 40 user 2013007
control image 2012046 imgNJvTurnIndicator2 0 0 10 10
control label 2012098 lblNJvRdInfo2 10 0 80 10
  style 0 0 20 0
control image 2012053 imgStreetSigns2 10 0 10 10
control progress 2012132 pgbNJvIndicator2 0 10 100 5
layer 2013008 HalfJVLane 0 0 100 40 user 2013008
control image 2012045 imgNJvTurnIndicator5 0 0 10 10
control label 2012097 lblNJvRdInfo5 10 0 80 10
control image 2012057 imgStreetSigns6 10 0 10 10
control progress 2012131 pgbNJvIndicator5 0 10 100 5
layer 2013009 HalfJVMapLane 0 0 100 40 user 2013009
control image 2012047 imgNJvTurnIndicator4 0 0 10 10
layer 2013010 FullJV 0 0 100 80 user 2013010
control image 2012048 imgNJvTurnIndicator3 0 0 10 10
control label 2012100 lblNJvRdInfo3 10 0 80 10
control image 2012055 imgStreetSigns4 10 0 10 10
control progress 2012134 pgbNJvIndicator3 0 10 100 5
layer 0 BottomBar 0 70 100 10
control label 2012113 lblCurRoad 10 70 80 10
  style 0 0 20 0
  text_area 10 70 89 78
control button 2012161 btnRadio 12 70 8 10
control button 2012162 btnQuickMark 80 70 8 10
control label 2012114 lblCurRoad1 10 70 80 10
  style 0 0 20 0
control button 2012163 btnRadio1 12 70 8 10
control button 2012164 btnQuickMark1 80 70 8 10
control label 0 lblCurRoad2 0 40 100 10
  style 0 0 20 0
control label 0 lblCurRoad4 10 60 80 10
  style 0 0 20 0
control label 0 lblCurRoad10 10 60 80 10
  style 0 0 20 0
control label 0 lblCurRoad11 10 60 80 10
  style 0 0 20 0
layer 2013011 ElectronicEyeTip 0 0 100 20 user 2013011
control image 2012085 imgElectronicEye 0 0 10 10
control progress 2012138 pgbCamera 10 0 80 5
control label 2012298 lblRemainingdistance 0 10 100 10
control image 0 imgdistanceunit 90 10 10 10
control label 2012297 lblspeeddigital 0 20 100 20
layer 2013031 Intervalvelocity 0 0 100 20 user 2013031
control image 2012294 imgElectronicEye1 0 0 10 10
control progress 2012296 pgbstartingpoint 10 0 80 5
layer 2013032 Intervalvelocity2 0 0 100 20 user 2013032
control image 2012295 imgElectronicEye2 0 0 10 10
layer 2013013 StatusOperation 0 0 100 20 user 2013013
control button 2012014 btnAddRoadCamera 0 0 10 10
control button 2012015 btnZCode 10 0 10 10
layer 0 layStatus 0 0 100 40
control label 2012094 lblSystemTime 20 40 60 10
control label 2012126 lblHWTotalMileage 0 50 30 10
control image 2012086 imgNumOfSatellite1 0 10 40 10
control image 2012040 imgScale 0 20 100 10
  image 2 0 9020
control image 2012042 imgScaleFeet 0 30 100 10
)";

// Glyphs of the fixture's renderer text are 10 pixels wide below code 128 at size 20.
inline constexpr int kGlyph = 10;

// The answers the service lambdas give. They are read at the moment of the call, so a test can
// change a field between two updates of the same page. The defaults describe an active route with
// a valid fix at 09:05 and no satellites, signs or exits.
struct World {
  int32_t route = 1, highway = 0, routeView = 1, routeMode = 1, naviState = 0, simulationShown = 0;
  int32_t inertial = 0, gpsValid = 1, gpsHours = 9, gpsMinutes = 5, satellites = 0, gpsSpeed = 0;
  int32_t signWidth = 0, tipsHidden = 0, popup = 0;
  int32_t radio = 0, regionMissing = 0, fmStations = 1, toolbarsHidden = 0, barVariant = 0, searchKind = 0;
  // Returned by avoidedRoadName as its result. The name is written whatever this value is, so a
  // test sets both to describe a success.
  int32_t avoidResult = -1;
  std::u16string avoidedRoad;
  std::vector<TmqRoadNameEntry> exits;
  // Signs in drawing order, as number@x,y: sign 9 drawn at 30,50 becomes 9@30,50.
  std::vector<std::string> signs;
};
inline World g_world;
// The panel services hold this object's address, so tests assign new contents to it, and the next
// update sees them.
inline TmqGuideState g_guide;

// Clears the whole field, then copies at most units - 1 characters so a terminator always remains:
// with units 4, Road is stored as Roa. The destination must really have that many units, because
// all of them are zeroed.
inline void SetName(char16_t* out, const char16_t* text, int units = kRoadNameUnits) {
  std::memset(out, 0, units * sizeof(char16_t));
  for (int i = 0; text[i] != 0 && i + 1 < units; ++i) out[i] = text[i];
}

// Builds one entry of the guidance list. The facility kind is shifted into its place in flags, and
// approach becomes the distance at which the view starts; fields without an argument stay zero.
inline TmqRoadNameEntry Object(const char16_t* name, int32_t facilityKind, int32_t distance, int32_t approach = 0,
                               const char16_t* second = u"") {
  TmqRoadNameEntry e{};
  SetName(e.name, name);
  SetName(e.name2, second);
  e.flags = static_cast<uint32_t>(facilityKind) << road_name::kSubtypeShift;
  e.distance = distance;
  e.viewStartDistance = approach;
  return e;
}

// Writes all three fields on each call, so an omitted argument resets its field: SetView(1) after
// SetView(1, 2, 3) puts the sub-mode and the turn back to 0.
inline void SetView(uint32_t kind, uint32_t sub = 0, uint32_t turn = 0) {
  tmq_hc_rp_SetViewMode(g_guide, kind);
  tmq_hc_rp_SetViewMode2(g_guide, sub);
  tmq_hc_rp_SetField(g_guide.viewWord, guide_word::kObjClassShift, guide_word::kObjClassMask, turn);
}
// The old lanes are zeroed first, so a shorter list leaves nothing behind. The list must fit
// g_guide.lanes, since std::copy does not check the destination, and the count stored in infoWord
// follows from the list's length.
inline void SetLanes(std::initializer_list<uint8_t> lanes) {
  std::memset(g_guide.lanes, 0, sizeof g_guide.lanes);
  std::copy(lanes.begin(), lanes.end(), g_guide.lanes);
  tmq_hc_rp_SetField(g_guide.infoWord, guide_word::kLaneCountShift, guide_word::kLaneCountMask,
                     static_cast<uint32_t>(lanes.size()));
}
// Overwrites entries from the front and then sets the count. Entries past the new count keep their
// old contents, so the count decides which ones are valid. The list must fit the roadNames array.
inline void SetObjects(std::initializer_list<TmqRoadNameEntry> objects) {
  int i = 0;
  for (const TmqRoadNameEntry& e : objects) g_guide.roadNames[i++] = e;
  tmq_hc_rp_SetRoadNameCount(g_guide, static_cast<uint32_t>(objects.size()));
}
// Sets one camera or road notice in the packed form the guide state uses; approach and distance go
// into the second and third values.
inline void SetNotice(uint32_t type, uint32_t sub, int32_t kind, int32_t limit, int32_t speed, int32_t approach,
                      int32_t distance) {
  g_guide.noticeWord = type | (sub << kNoticeSubKindShift);
  g_guide.noticeKind = kind;
  // The limit takes the low 16 bits and the speed the high 16: limit 80 with speed 60 gives 60 *
  // 65536 + 80 = 3932240. The limit must lie within 0 to 65535, or it would spill into the speed.
  // Shifting as unsigned keeps large speeds clear of signed overflow.
  g_guide.noticeValue = static_cast<int32_t>(static_cast<uint32_t>(limit) | static_cast<uint32_t>(speed) << 16);
  g_guide.noticeValue2 = approach;
  g_guide.noticeValue3 = distance;
}

// Pictures of the readouts: digits 10 x 12, units and points 6 x 12.
inline void AddPictures() {
  // Pictures are filed under their number divided by 100, the same form in which drawn bitmaps are
  // recorded: 4058000 is found under 40580.
  auto add = [](uint32_t picture, int16_t w, int16_t h) {
    uitest::g_pictures[picture / 100] = {w, h, uitest::kBlue, false};
  };
  // Each base is the picture of digit 0 and the following digits are 1000 apart, so digit 3 of
  // 4058000 is 4061000, filed under 40610.
  for (uint32_t base : {4058000u, 4071000u, 4116000u, 4039000u, 4212000u, 4132000u, 5632000u, 5521000u, 5510000u})
    for (uint32_t d = 0; d < 10; ++d) add(base + 1000 * d, 10, 12);
  for (uint32_t p : {5508000u, 5509000u, 5613000u}) add(p, 10, 12);
  for (uint32_t p : {4068000u, 4069000u, 4070000u, 4126000u, 4127000u, 4128000u, 4142000u, 4143000u, 4144000u, 5617000u,
                     4081000u, 4082000u, 4049000u})
    add(p, 6, 12);
  add(919000, 4, 10);
  add(920000, 10, 4);
  add(902000, 100, 10);
  add(7313000, 20, 10);
  add(4625000, 3, 10);
  add(4626000, 2, 10);
  add(4637000, 10, 10);
  // Counts in filed numbers and multiplies by 100 to get the picture number back: 46360 stands for
  // 4636000. The range yields 110 pictures, all 10 x 10.
  for (uint32_t lane = 46360; lane <= 47450; lane += 10) add(lane * 100, 10, 10);
  // Widths differ within each group of three, so a measured width tells which of them was used.
  add(4052000, 60, 10);
  add(4054000, 80, 10);
  add(4055000, 100, 10);
  add(4621000, 60, 10);
  add(4622000, 80, 10);
  add(4623000, 100, 10);
  add(4242000, 8, 8);
  add(4327000, 40, 10);
  add(4328000, 60, 10);
  add(4329000, 80, 10);
  add(4100000, 50, 10);
  add(4101000, 70, 10);
  add(4103000, 90, 10);
}

class MapPanels : public uitest::SharedFixture {
 protected:
  void SetUp() override {
    SharedFixture::SetUp();
    g_world = World{};
    g_guide = TmqGuideState{};
    // Route length and remaining distance are equal, which puts the vehicle at the start: the
    // distance already driven is 5000 - 5000 = 0.
    g_guide.routeLength = 5000;
    g_guide.destDistance = 5000;
    g_guide.destTime = 600;
    // Sized before its address goes into the services below; a later resize could move the bytes
    // away from under them.
    panelConfig_.assign(panel_cfg::kSize, 0);
    // The reset has to come before the lambdas are installed, or it would remove them again.
    tmq_hmi_ResetPanelServices();
    tmq_hmi_ResetPanelState();
    *tmq_ui_MapScreenState() = TmqMapScreenState{};
    TmqMapPanelServices& s = tmq_hmi_PanelServices();
    s.guide = &g_guide;
    s.config = panelConfig_.data();
    s.routeStatus = [] { return g_world.route; };
    s.highwayFlag = [] { return g_world.highway; };
    s.routeViewFlag = [] { return g_world.routeView; };
    s.routeMode = [] { return g_world.routeMode; };
    s.naviState = [] { return g_world.naviState; };
    s.simulationShown = [] { return g_world.simulationShown; };
    s.inertialFlag = [] { return g_world.inertial; };
    s.hideMapTips = [] { ++g_world.tipsHidden; };
    s.popupShown = [] { return g_world.popup; };
    // Just string 15 has a text; other numbers give null, as if the resource did not exist.
    s.loadString = [](int32_t n) -> const char16_t* { return n == 15 ? u"Road" : nullptr; };
    s.roadSignWidth = [](const char16_t*) { return g_world.signWidth; };
    // Nothing is painted; the call is noted as text. Each character is narrowed to a char, so sign
    // numbers in tests should be plain ASCII. The fourth argument is not recorded.
    s.drawRoadSign = [](const char16_t* number, int32_t x, int32_t y, int32_t) {
      g_world.signs.push_back(std::string(number, number + std::char_traits<char16_t>::length(number)) + "@" +
                              std::to_string(x) + "," + std::to_string(y));
    };
    // Copies no more than the caller has room for and returns the number copied: three exits with
    // max 2 give the first two and the result 2.
    s.fetchExits = [](TmqRoadNameEntry* out, int32_t max) {
      const int32_t n = std::min<int32_t>(max, static_cast<int32_t>(g_world.exits.size()));
      std::copy(g_world.exits.begin(), g_world.exits.begin() + n, out);
      return n;
    };
    // Answers from the registered pictures. A number that is not a multiple of 100, such as
    // 4058001, or one that was not added returns -1 and leaves both sizes untouched.
    s.pictureSize = [](uint32_t picture, int16_t* w, int16_t* h) {
      auto it = uitest::g_pictures.find(picture / 100);
      if (picture % 100 != 0 || it == uitest::g_pictures.end()) return -1;
      *w = it->second.width;
      *h = it->second.height;
      return 0;
    };
    s.gpsValid = [] { return g_world.gpsValid; };
    s.gpsTime = [](int32_t* h, int32_t* m) { *h = g_world.gpsHours, *m = g_world.gpsMinutes; };
    s.gpsSpeedField = [] { return g_world.gpsSpeed; };
    s.satelliteCount = [] { return g_world.satellites; };
    s.radioFeature = [] { return g_world.radio; };
    // The region argument is ignored, as is the argument of fmHasStations below, so one setting
    // answers for all regions.
    s.regionMissing = [](uint32_t) { return g_world.regionMissing; };
    s.fmHasStations = [](uint32_t) { return g_world.fmStations; };
    s.toolbarsHidden = [] { return g_world.toolbarsHidden; };
    s.barVariant = [] { return g_world.barVariant; };
    s.searchKind = [] { return g_world.searchKind; };
    // Cuts the name to the caller's capacity, which must be at least 1: Station with capacity 5
    // becomes Stat. basic_string::copy adds no terminator, so it is written separately.
    s.avoidedRoadName = [](char16_t* name, int32_t capacity) {
      const size_t n = std::min<size_t>(g_world.avoidedRoad.size(), static_cast<size_t>(capacity - 1));
      g_world.avoidedRoad.copy(name, n);
      name[n] = 0;
      return g_world.avoidResult;
    };
    // Package() and Descriptor() are virtual and called from here rather than from a constructor,
    // so a derived fixture's versions take effect.
    LoadPackage(Package());
    Install();
    const TmqPageDescriptor d = Descriptor();
    // A fatal failure in SetUp keeps googletest from running the test body, so tests can rely on
    // an open page.
    ASSERT_NE(tmq_ui_OpenPage(m_, &d), nullptr);
    AddPictures();
    // The guidance layers start hidden, as the map page lays them out.
    for (uint32_t id = TMQ_LAYER_STATUS_BAR; id <= TMQ_LAYER_FULL_JV; ++id) shared_ui::ShowLayerId(id, false);
  }
  void TearDown() override {
    // Detaches the services from panelConfig_ and the lambdas while the fixture still exists,
    // before the base class takes its part down.
    tmq_hmi_ResetPanelServices();
    tmq_hmi_ResetPanelState();
    SharedFixture::TearDown();
  }

  // The package and the page's handlers (none: the overlays are driven alone).
  virtual std::string Package() const { return kPackage; }
  // Supplies the layout name and leaves the other callbacks null. A derived fixture can override
  // this to run the page's own handlers.
  virtual TmqPageDescriptor Descriptor() const {
    TmqPageDescriptor d{};
    d.GetLayoutName = [] { return "A1.lay"; };
    return d;
  }

  bool Shown(uint32_t layer) { return Visible(LayerById(layer)); }
  // Walks the guidance layer numbers upwards, so the result is sorted and can be compared with a
  // literal list. Layers outside that range are not reported even when visible.
  std::vector<uint32_t> ShownLayers() {
    std::vector<uint32_t> out;
    for (uint32_t id = TMQ_LAYER_STATUS_BAR; id <= TMQ_LAYER_FULL_JV; ++id)
      if (Shown(id)) out.push_back(id);
    return out;
  }
  // The bitmaps drawn since the last call, in order.
  static std::vector<uint32_t> Drawn() {
    std::vector<uint32_t> out;
    // stoul reads the leading digits and ignores what follows, which leaves the bitmap number. An
    // entry that does not begin with a number would throw.
    for (const std::string& s : uitest::g_drawn) out.push_back(static_cast<uint32_t>(std::stoul(s)));
    // Emptying the record makes the next call return later drawing alone. Tests also clear it
    // before a single Draw, so that earlier redraws do not mix in.
    uitest::g_drawn.clear();
    return out;
  }
  // Returns the entries as recorded, not reduced to numbers. It empties the same record as Drawn,
  // so a given drawing can be read through one of the two, not both.
  static std::vector<std::string> DrawnAt() {
    std::vector<std::string> out = uitest::g_drawn;
    uitest::g_drawn.clear();
    return out;
  }
  // The handle is reinterpreted as a progress bar's function table without a check, so it must
  // belong to a progress control. The same holds for BarMax.
  static uint32_t BarValue(TmqUiHandle bar) { return reinterpret_cast<TmqProgressBarOps*>(bar)->GetBarValue(bar); }
  static uint32_t BarMax(TmqUiHandle bar) { return reinterpret_cast<TmqProgressBarOps*>(bar)->GetBarMax(bar); }
  static TmqUiRect Bounds(TmqUiHandle w) {
    TmqUiRect b{};
    w->GetBounds(w, &b);
    return b;
  }

  // Backing bytes of the panels' config, which the services point into. Tests may write bytes in
  // place but must not resize it.
  std::vector<uint8_t> panelConfig_;
};

}  // namespace paneltest
