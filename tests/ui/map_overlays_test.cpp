// The map screen's shared overlays: the binder, the toolbar handler through
// the page's input, zoom buttons and the scale picture (drawn), the compass,
// the mode pictures, the often-used popup and toolbars, the highway facility
// panel on its timer, the volume slider and the UI timer.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "shared_fixture.h"
#include "ui/controls/control_classes.h"
#include "userdata/camera/user_cameras.h"

namespace {

using uitest::SharedFixture;

// The package text the tests load. The four numbers after a name are x, y, width and height, so
// imgScale covers x 30 to 39 and y 0 to 9. The controls carry id 0 and are reached by name until
// the binders give them ids. OftenUsePopup and Intervalvelocity share one rectangle, and the touch
// and pixel coordinates in the tests are worked out from these numbers, so moving a control here
// means changing them too.
constexpr const char* kPackage = R"(
package
size 100 80
layout A1
page 3001 A1 100 80
layer 2013016 RightToolbar 0 0 100 20 user 2013016
control button 0 btnButtonBackdrop 0 0 10 10
control button 0 btnZoomIn 10 0 10 10
control button 0 btnZoomOut 20 0 10 10
control image 0 imgScale 30 0 10 10
  image 2 0 9020
control image 0 imgCompass 40 0 10 10
control button 0 btnSMSafe 50 0 10 10
control button 0 btnSMNormal 60 0 10 10
control button 0 btnSMSimple 70 0 10 10
control button 0 btnVolSwitch 80 0 10 10
control image 0 imgSceneMode 90 0 10 10
control button 0 btnTMCStatus 0 10 10 10
control button 0 btnRadio 10 10 10 10
control button 0 btnMinimize 20 10 10 10
control button 0 btnCompass 30 10 10 10
control button 0 btnMapFollowVehicleTurn 40 10 10 10
control button 0 btn3DView 50 10 10 10
control label 0 lblSystemTime 60 10 40 10
layer 2013012 TheAngletoolbar 0 20 100 10 user 2013012
control button 0 btnGoHome 0 20 40 10
control button 0 btnGoOffice 40 20 40 10
layer 0 StatusOperation 0 30 100 20
control button 0 btnPackUp 0 30 10 10
control slider 0 slBGVolume 20 30 60 10
layer 0 OftenUsePopup 0 50 100 10
layer 0 Intervalvelocity 0 50 100 10
layer 0 layGuidance 0 60 100 20
control image 0 imgBGHWLarge 0 60 40 20
control button 0 btnHWShowBottomBarLarge 60 60 10 10
control button 0 btnGpsSignal 70 60 10 10
control image 0 imgGpsSignal 80 60 10 10
layer 0 SystemTime 0 70 100 10
control image 0 imgMenuBack 0 70 10 10
control button 0 btnAvoid 10 70 10 10
control button 0 btnNearByPOI 20 70 10 10
)";

// Stands in for the map, voice and facility state behind the services. Tests write a field to set
// a condition and read it back to see what the overlay code did, while calls keeps the order of
// the calls that have no state of their own. Level 0 is the end of zooming in and maxLevel the end
// of zooming out.
struct Map {
  int32_t level = 3, maxLevel = 10, viewKind = 0, heading = 0, mute = 0;
  int32_t facilities = 0, facilityKind = 0, facilityFlags = 0, follow = 0;
  std::vector<std::string> calls;
};
// Global because the service lambdas capture nothing and so can't reach a fixture member.
Map g_map;

constexpr char kA1[] = "A1.lay";
// Hands the widget's user value to the toolbar handler as the command id. A tap therefore works
// only on a widget whose user value has been set to its id. Tests that need the return value call
// tmq_ui_HandleMapToolbar directly instead.
int32_t ToolbarHandler(TmqUiHandle w) { return tmq_ui_HandleMapToolbar(static_cast<int32_t>(w->GetUserValue(w))); }

class MapOverlays : public SharedFixture {
 protected:
  void SetUp() override {
    SharedFixture::SetUp();
    // The global outlives each test, so it starts again from its defaults here.
    g_map = Map{};
    LoadPackage(kPackage);
    services_.mapScaleLevel = [] { return g_map.level; };
    services_.mapMaxScaleLevel = [] { return g_map.maxLevel; };
    // Zooming in lowers the level and zooming out raises it. Neither lambda stops at a limit, so a
    // level outside 0 to maxLevel would show that the overlay code had let one step too many
    // through.
    services_.mapScaleDown = [] { --g_map.level; };
    services_.mapScaleUp = [] { ++g_map.level; };
    services_.mapViewKind = [] { return g_map.viewKind; };
    services_.mapSetViewKind = [](int32_t k) { g_map.viewKind = k; };
    services_.mapFollow = [] { return g_map.follow; };
    services_.mapSetFollow = [](int32_t f) { g_map.follow = f; };
    services_.headingDegrees = [] { return g_map.heading; };
    services_.voiceMuteState = [] { return g_map.mute; };
    services_.voiceSetMute = [](int32_t m) { g_map.mute = m; };
    services_.playClickPrompt = [] { g_map.calls.push_back("click"); };
    services_.voiceFacilityPrompt = [] { g_map.calls.push_back("facility"); };
    services_.markSettings = [](uint32_t) { g_map.calls.push_back("mark"); };
    services_.facilityCount = [] { return g_map.facilities; };
    services_.facilityKind = [](int32_t) { return g_map.facilityKind; };
    services_.facilityFlags = [] { return g_map.facilityFlags; };
    // Only place 0 counts as set, which lets one test see the captions of a set and an unset place
    // side by side.
    services_.oftenUsedPlaceSet = [](int32_t index) { return index == 0 ? 1 : 0; };
    *tmq_ui_MapScreenState() = TmqMapScreenState{};
  }
  // Opens the map page and runs the three binders, the overlay binder from the page's OnInit and
  // the other two on the page once it is on top. Tests put their own services in place before
  // calling this, because Install runs first. A failed ASSERT leaves only this function, so the
  // test body still goes on.
  void Open() {
    Install();
    TmqPageDescriptor d{};
    d.GetLayoutName = [] { return kA1; };
    d.OnInit = [](TmqUiHandle p) { tmq_ui_BindMapOverlay(p, ToolbarHandler); };
    ASSERT_NE(tmq_ui_OpenPage(m_, &d), nullptr);
    tmq_ui_BindNaviButtons(Top(), ToolbarHandler, 1);
    tmq_ui_BindGuidanceWidgets(Top(), ToolbarHandler);
  }
};

TEST_F(MapOverlays, TheOverlayBinderGivesIdsStatesAndTheKnobPicture) {
  // Both values are set ahead of Open because the binder runs inside it, and the knob picture and
  // the hidden button are expected straight afterwards.
  settings_[shared_set::kMute] = 1;
  config_[shared_cfg::kMinimiseButton] = 2;
  static int bound = 0;
  bound = 0;
  // The hook service returns a function as a void pointer, and the unary plus turns the lambda
  // into a plain function pointer that can be cast. The count rises only when the hook receives
  // this file's handler, so 1 proves both a single call and the right argument.
  services_.pluginHook = [](int32_t n) -> void* {
    return n == TMQ_HOOK_MAP_OVERLAY_BOUND ? reinterpret_cast<void*>(+[](TmqUiHandle, TmqUiClickFn h) {
      bound += h == ToolbarHandler;
      return 0;
    })
                                           : nullptr;
  };
  Open();
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(ById(2012017), Named("btnZoomIn"));
  EXPECT_EQ(tmq_ui_Ops(ById(2012017))->GetClickHandler(ById(2012017)), ToolbarHandler);
  EXPECT_EQ(tmq_ui_Ops(ById(2012040))->GetClickHandler(ById(2012040)), nullptr) << "pictures take no clicks";
  EXPECT_FALSE(Visible(ById(2012002))) << "btnTMCStatus starts hidden";
  EXPECT_FALSE(Visible(ById(2012161))) << "no FM radio";
  EXPECT_FALSE(Visible(ById(2012013))) << "minimise-button mode 2 hides it";
  TmqUiHandle slider = ById(2012008);
  // The same handle is viewed through the slider's own operations to reach its thumb, which is a
  // widget with a picture of its own.
  TmqUiHandle knob = reinterpret_cast<TmqSliderOps*>(slider)->GetSliderThumb(slider);
  EXPECT_EQ(PictureOf(knob), 42733u) << "muted";
  // These two controls lie in the shortcut and guidance layers, so they are checked only after all
  // the binders in Open have run.
  EXPECT_EQ(ById(2012029), Named("btnGoHome"));
  EXPECT_EQ(ById(2012070), Named("imgBGHWLarge"));
}

TEST_F(MapOverlays, ZoomButtonsFollowTheScaleLevelAndTheScalePictureIsDrawn) {
  Open();
  // Registers a blue 10 by 10 picture under the number expected for level 3. The package gives the
  // image 9020 at first, so finding 9050 shows that the refresh changed it.
  uitest::g_pictures[9050] = {10, 10, uitest::kBlue, false};
  tmq_ui_RefreshZoomWidgets();
  EXPECT_EQ(PictureOf(ById(2012040)), 9050u) << "level 3";
  Clear();
  tmq_ui_Redraw(m_, 1, 0);
  // The middle of imgScale, which proves that the picture reaches the screen and not just the
  // widget's field.
  EXPECT_EQ(Pixel(35, 5), uitest::Rgb565(uitest::kBlue));
  // Zooming in to level 0 by taps: the last tap disables the button and moves
  // its focus to zoom out.
  for (int i = 0; i < 3; ++i) TapWidget(Named("btnZoomIn"));
  // The taps go 3, 2, 1, 0, and the button is still enabled for the third one.
  EXPECT_EQ(g_map.level, 0);
  EXPECT_EQ(settings_[shared_set::kZoom2d], 0);
  EXPECT_FALSE(Enabled(ById(2012017)));
  EXPECT_EQ(Focused(), ById(2012018));
  EXPECT_EQ(g_map.calls.back(), "mark");
  // The click prompt is searched for in the whole list because the settings mark comes after it as
  // the last entry.
  EXPECT_NE(std::find(g_map.calls.begin(), g_map.calls.end(), "click"), g_map.calls.end()) << "at level 0";
  // The level is changed behind the widgets' back, so the update has to be called by hand. At 10,
  // equal to maxLevel, zoom out is disabled, and zoom in, disabled at level 0, must come back.
  g_map.level = 10;
  tmq_ui_UpdateZoomButtons();
  EXPECT_FALSE(Enabled(ById(2012018)));
  EXPECT_TRUE(Enabled(ById(2012017)));
}

// View kind 0 shows one fixed picture even at heading 45. For the other kinds the expected numbers
// fit one picture for each ten degrees, ten numbers apart: in kind 1, heading 359 is 26 whole tens
// past 90, and 44210 + 260 = 44470. Heading 0 comes one step after 359, at 44480, as if it were
// 360. In kind 2, going from 100 to 0 gives 44600 + 260 = 44860 in the same way.
TEST_F(MapOverlays, TheCompassPictureFollowsTheHeadingByViewKind) {
  Open();
  struct Case {
    int32_t kind, heading;
    uint32_t picture;
  } cases[] = {{0, 45, 44200}, {1, 0, 44480}, {2, 0, 44860}, {1, 90, 44210}, {2, 100, 44600}, {1, 359, 44470}};
  for (const Case& c : cases) {
    g_map.viewKind = c.kind;
    g_map.heading = c.heading;
    tmq_ui_UpdateCompass();
    EXPECT_EQ(PictureOf(ById(2012091)), c.picture) << c.kind << " " << c.heading;
  }
}

TEST_F(MapOverlays, ModePicturesShowTheSceneModeAndTheMute) {
  Open();
  settings_[shared_set::kSceneMode] = 2;
  // This mute is the voice service's state. The slider tests use the kMute setting instead, so the
  // two have to be set separately.
  g_map.mute = 1;
  tmq_ui_UpdateModeButtonImages();
  EXPECT_EQ(PictureOf(ById(2012093)), 42530u);
  EXPECT_EQ(PictureOf(ById(2012007)), 42620u);
  EXPECT_EQ(PictureOf(ById(2012005)), 42680u);
  EXPECT_EQ(PictureOf(ById(2012004)), 42650u);
  // A tap on the safe mode stores it and redraws the pictures.
  TapWidget(Named("btnSMSafe"));
  EXPECT_EQ(settings_[shared_set::kSceneMode], 1);
  // Going from scene mode 2 to 1 takes the picture from 42530 to 42510, with no call to the update
  // by the test itself.
  EXPECT_EQ(PictureOf(ById(2012093)), 42510u);
}

// The hook's answer decides who acts. With 0 the handler returns 0 and leaves the layers and the
// collapsed flag alone, and with 1 it carries on with its own work.
TEST_F(MapOverlays, ToolbarsCollapseAndExpandUnlessTheHookTookTheClick) {
  static int32_t answer = 0;
  services_.pluginHook = [](int32_t n) -> void* {
    return n == TMQ_HOOK_TOOLBAR ? reinterpret_cast<void*>(+[](int32_t) { return answer; }) : nullptr;
  };
  Open();
  answer = 0;
  EXPECT_EQ(tmq_ui_HandleMapToolbar(2012001), 0);
  EXPECT_TRUE(Visible(LayerNamed("RightToolbar"))) << "the hook handled it";
  EXPECT_EQ(tmq_ui_MapScreenState()->toolbarsCollapsed, 0);
  answer = 1;
  // Collapsing switches following off but keeps the old value in followWords[0]. Starting from 1
  // makes both effects visible, since the saved word must be 1 and the map's own value 0.
  g_map.follow = 1;
  TapWidget(Named("btnButtonBackdrop"));
  EXPECT_EQ(tmq_ui_MapScreenState()->toolbarsCollapsed, 1);
  EXPECT_FALSE(Visible(LayerNamed("RightToolbar")));
  EXPECT_TRUE(Visible(LayerNamed("StatusOperation")));
  EXPECT_FALSE(Visible(Named("lblSystemTime")));
  EXPECT_EQ(g_map.follow, 0);
  EXPECT_EQ(tmq_ui_MapScreenState()->followWords[0], 1);
  EXPECT_EQ(Focused(), ById(2012003));
  // The focus scope moves along with the focus, because the button that had the focus now lies in
  // a hidden layer.
  EXPECT_EQ(tmq_ui_Page(Top())->focusScope, LayerNamed("StatusOperation"));
  TapWidget(Named("btnPackUp"));
  EXPECT_TRUE(Visible(LayerNamed("RightToolbar")));
  EXPECT_FALSE(Visible(LayerNamed("StatusOperation")));
  EXPECT_EQ(Focused(), ById(2012001));
  // A result of -1 means that the handler did not take the id, which leaves the caller free to
  // treat it.
  EXPECT_EQ(tmq_ui_HandleMapToolbar(2012200), -1) << "a keyboard id is the page's";
}

// The turning button opens the showcase page, which turns the map by the step
// it leaves in the HMI state.
TEST_F(MapOverlays, TheTurningButtonSetsTheStepAndOpensTheShowcase) {
  static int16_t step = 0;
  step = 0;
  // This service is a pointer to the variable and not a function, so the step needs static storage
  // to stay valid.
  services_.rotationStep = &step;
  services_.openPage = [](const char* name) { g_map.calls.push_back(std::string("open ") + name); };
  Open();
  EXPECT_EQ(tmq_ui_HandleMapToolbar(2012292), 0);
  EXPECT_EQ(step, 15);
  // The whole list is compared, so a click prompt or a settings mark from this button would fail
  // the test as well.
  EXPECT_EQ(g_map.calls, (std::vector<std::string>{"open B0"}));
}

TEST_F(MapOverlays, TheHighwayPanelOpensClosesOnTouchesAndTimesOut) {
  Open();
  TmqUiHandle large = Named("btnHWShowBottomBarLarge");
  TapWidget(large);
  EXPECT_EQ(tmq_ui_HighwayPanelSize(), 0) << "no facility yet";
  g_map.facilities = 1;
  // The kind is given as a bit, here bit 3, and the count and flags are set with it before the
  // button is pressed again.
  g_map.facilityKind = 1 << 3;
  g_map.facilityFlags = 1;
  TapWidget(large);
  EXPECT_EQ(tmq_ui_HighwayPanelSize(), 1);
  EXPECT_EQ(g_map.calls.back(), "facility");
  TapWidget(large);
  EXPECT_EQ(tmq_ui_HighwayPanelSize(), 0) << "the second press within 10 s closes it";
  // A touch inside the panel keeps it, one elsewhere on the map closes it.
  TapWidget(large);
  // In the package imgBGHWLarge covers x 0 to 39 and y 60 to 79, so (20, 70) lies within it. At x
  // 90 the second touch is just past the signal icon, which ends at 89. The result 0 goes with a
  // panel that stays and 1 with one that was closed.
  const TmqUiEvent inside = uitest::Touch(TMQ_UI_TOUCH_PRESS, 20, 70),
                   outside = uitest::Touch(TMQ_UI_TOUCH_PRESS, 90, 70);
  EXPECT_EQ(tmq_ui_HitToolbarButtons(Top(), &inside), 0);
  EXPECT_EQ(tmq_ui_HighwayPanelSize(), 1);
  EXPECT_EQ(tmq_ui_HitToolbarButtons(Top(), &outside), 1);
  EXPECT_EQ(tmq_ui_HighwayPanelSize(), 0);
  // Opened again it closes itself after 10 seconds.
  TapWidget(large);
  // The two waits, 9900 and then 200 ms, put one check on each side of the 10 second limit, since
  // 10100 ms have passed at the second.
  Elapse(9900);
  EXPECT_EQ(tmq_ui_HighwayPanelSize(), 1);
  Elapse(200);
  EXPECT_EQ(tmq_ui_HighwayPanelSize(), 0);
}

TEST_F(MapOverlays, TheVolumeSliderTakesTheSettingsAndADisabledSliderUnmutesOnATouch) {
  // With these ends (210 - 10) / 100 is 2, so the slider value 1 used below falls under the
  // threshold and the volume becomes the low end, 10.
  config_[shared_cfg::kVolumeLow] = 10;
  config_[shared_cfg::kVolumeHigh] = 210;
  settings_[shared_set::kVolume] = 50;
  settings_[shared_set::kMute] = 1;
  Open();
  tmq_ui_SetupSliderWidget();
  TmqUiHandle slider = ById(2012008);
  auto* s = reinterpret_cast<TmqSliderOps*>(slider);
  EXPECT_EQ(s->GetSliderValue(slider), 50);
  // The mute setting is what disables the slider. Its value is still taken from the volume
  // setting, so the two don't affect each other.
  EXPECT_FALSE(Enabled(slider));
  EXPECT_EQ(tmq_ui_OnVolumeChanged(slider, 1), 0);
  EXPECT_EQ(settings_[shared_set::kVolume], 10) << "below (high - low) / 100 the volume goes to the low end";
  EXPECT_EQ(tmq_ui_MapScreenState()->volumeChanged, 1);
  // The slider's layer is shown before the touches are tried, so that they meet a slider that is
  // on screen.
  tmq_ui_Ops(LayerNamed("StatusOperation"))->SetVisible(LayerNamed("StatusOperation"), 1);
  // The slider covers x 20 to 79 and y 30 to 39. The first touch, at x 85, misses it and must
  // change nothing, and the second, at x 25, hits it and switches the sound on again.
  const TmqUiEvent off = uitest::Touch(TMQ_UI_TOUCH_PRESS, 85, 35), on = uitest::Touch(TMQ_UI_TOUCH_PRESS, 25, 35);
  EXPECT_EQ(tmq_ui_OnDisabledVolumeTouch(&off), 0);
  EXPECT_EQ(tmq_ui_OnDisabledVolumeTouch(&on), 1);
  EXPECT_EQ(settings_[shared_set::kMute], 0);
  EXPECT_TRUE(Enabled(slider));
  // The knob changes from its muted picture 42733 to 42730 along with the setting.
  EXPECT_EQ(PictureOf(s->GetSliderThumb(slider)), 42730u);
}

TEST_F(MapOverlays, ShortcutButtonsNameHomeAndOfficeByWhetherTheyAreSet) {
  Open();
  tmq_ui_BindHomeOfficeButtons();
  EXPECT_EQ(TextOf(ById(2012029)), u"\u56DE\u5BB6");               // "回家"
  // Place 1 is not set, so the caption asks the user to set the office, while the home button
  // above shows only its name.
  EXPECT_EQ(TextOf(ById(2012033)), u"\u8BBE\u7F6E \u5355\u4F4D");  // "设置 单位"
  EXPECT_EQ(PictureOf(ById(2012009)), 63660u) << "north up";
}

TEST_F(MapOverlays, TheUiTimerClosesTheOftenUsedPopupOnTheMapPage) {
  // A period of 5 runs out somewhere between 400 and 600 ms, which fits a unit of 100 ms. The
  // checks keep 100 ms away from 500 on either side.
  config_[shared_cfg::kUiTimerPeriod] = 5;
  Open();
  tmq_ui_ShowOftenUsedPopup(1);
  EXPECT_EQ(tmq_ui_IsOftenUsedPopupShown(), 1);
  // The popup and the shortcut layer take turns: showing the popup hides layer 2013012, and the
  // timer that closes the popup must bring it back.
  EXPECT_FALSE(Visible(LayerById(2013012)));
  tmq_ui_StartUiTimer();
  Elapse(400);
  EXPECT_EQ(tmq_ui_IsOftenUsedPopupShown(), 1);
  Elapse(200);
  EXPECT_EQ(tmq_ui_IsOftenUsedPopupShown(), 0);
  EXPECT_EQ(tmq_ui_MapScreenState()->radioPanelExpanded, 1);
  EXPECT_TRUE(Visible(LayerById(2013012)));
}

// The second button depends on how many stations there are: 2012155 tunes station 2 when there are
// two and falls back to station 1 when there is only one. The order is checked too, with the
// station remembered and the tuning reset before the new station is tuned.
TEST_F(MapOverlays, TheRadioListButtonsTuneTheirStationOnTheMapPage) {
  static int32_t stations = 1;
  services_.fmStationCount = [] { return stations; };
  services_.fmRememberStation = [](int32_t s) { g_map.calls.push_back("remember " + std::to_string(s)); };
  services_.fmResetTuning = [] { g_map.calls.push_back("reset"); };
  services_.fmTuneStation = [](int32_t s) { g_map.calls.push_back("tune " + std::to_string(s)); };
  Open();
  struct Case {
    int32_t id, stations;
    const char* station;
  } cases[] = {{2012150, 2, "1"}, {2012155, 1, "1"}, {2012155, 2, "2"}};
  for (const Case& c : cases) {
    stations = c.stations;
    // Each row is compared with a full list, so what the row before it recorded has to go first.
    g_map.calls.clear();
    EXPECT_EQ(tmq_ui_HandleMapToolbar(c.id), 0);
    EXPECT_EQ(g_map.calls, (std::vector<std::string>{std::string("remember ") + c.station, "reset",
                                                     std::string("tune ") + c.station}))
        << c.id;
  }
}

TEST_F(MapOverlays, ARoadCameraIsAddedAtTheMapCentreNamedByThePagesPointOrThePoiThere) {
  // These are static so that the capture-free lambdas can reach them. A near value of -1 means
  // that no camera was found, and 0 or more is the index of one.
  static TmqUserCamera added{};
  static int32_t near = -1;
  static TmqSharedPoint shown{};
  services_.mapCentre = [](TmqSharedPoint* out) {
    *out = TmqSharedPoint{1000, 2000};
    return 0;
  };
  services_.cameraFindNear = [](const TmqSharedPoint*) { return near; };
  services_.cameraAdd = [](const void* record) {
    // The service receives an untyped record, and copying it by this size relies on it being a
    // TmqUserCamera.
    std::memcpy(&added, record, sizeof added);
    return 0;
  };
  services_.cameraWrite = [] { g_map.calls.push_back("write"); };
  services_.speakHmiText = [](int32_t n, int32_t kind) {
    g_map.calls.push_back("speak " + std::to_string(n) + " " + std::to_string(kind));
  };
  services_.pagePoint = [](const char*, TmqSharedPoint* point, char16_t* name) {
    *point = shown;
    // The copy writes ten characters and no terminator, so the expected name also needs zeros
    // after them in the buffer.
    std::u16string(u"Page point").copy(name, 10);
    return 1;
  };
  services_.poiNameAt = [](const TmqSharedPoint*, char16_t* name, int32_t) { std::u16string(u"POI").copy(name, 3); };
  Open();
  shown = TmqSharedPoint{1000, 2000};
  EXPECT_EQ(tmq_ui_HandleMapToolbar(2012014), 0);
  EXPECT_EQ(added.kind, 1);
  EXPECT_EQ(added.x, 1000);
  EXPECT_EQ(added.y, 2000);
  EXPECT_EQ(added.flags & kUserCameraDistanceMask, 500u);
  EXPECT_EQ(std::u16string(added.name), u"Page point");
  // The prompt is spoken before the list of cameras is written.
  EXPECT_EQ(g_map.calls, (std::vector<std::string>{"speak 3 7", "write"}));
  // One unit off in x is enough for the page's point to be refused and the name of the place at
  // the centre to be used.
  shown = TmqSharedPoint{1001, 2000};
  tmq_ui_HandleMapToolbar(2012014);
  EXPECT_EQ(std::u16string(added.name), u"POI") << "the page's point is not at the centre";
  near = 0;
  g_map.calls.clear();
  // The last added record is wiped first, so a kind that is still 0 proves that cameraAdd was not
  // called again.
  added = TmqUserCamera{};
  tmq_ui_HandleMapToolbar(2012014);
  EXPECT_EQ(added.kind, 0) << "a camera within 50 m already";
  EXPECT_TRUE(g_map.calls.empty());
}

// With variant 0 the button keeps picture 40310 and only the image changes, from 44970 with a fix
// to 44980 without one and 44990 in drive mode 2. With variant 1 both pictures also depend on the
// satellite system. Drive mode 2 outweighs the fix: system 2 goes from 47670 to 47690 on the
// button and from 45090 to 45110 on the image.
TEST_F(MapOverlays, TheGpsIconsFollowTheFixTheSatelliteSystemAndTheSimulatedDrive) {
  static int32_t fix = 0, drive = 0;
  static uint8_t inUse = 0;
  services_.gpsFix = [] { return fix; };
  services_.mapDriveMode = [] { return drive; };
  // Shared by address and written as well as read: with variant 2 the refresh stores the setting's
  // system here.
  services_.satelliteInUse = &inUse;
  Open();
  struct Case {
    uint8_t variant, system;
    int32_t fix, drive;
    uint32_t button, image;
  } cases[] = {
      {0, 0, 1, 0, 40310, 44970}, {0, 0, 0, 0, 40310, 44980}, {1, 2, 1, 0, 47670, 45090}, {1, 1, 0, 0, 47600, 45020},
      {1, 3, 1, 0, 47640, 45050}, {0, 0, 0, 2, 40310, 44990}, {1, 2, 0, 2, 47690, 45110}, {1, 0, 0, 2, 47660, 45070},
  };
  for (const Case& c : cases) {
    config_[shared_cfg::kSatelliteVariant] = c.variant;
    inUse = c.system;
    fix = c.fix;
    drive = c.drive;
    EXPECT_EQ(tmq_ui_RefreshBottomBar(), 0);
    EXPECT_EQ(PictureOf(ById(2012012)), c.button) << int(c.variant) << " " << int(c.system) << " " << c.fix;
    EXPECT_EQ(PictureOf(ById(2012092)), c.image) << int(c.variant) << " " << int(c.system) << " " << c.fix;
  }
  // Variant 2 takes the system in use from the settings first.
  config_[shared_cfg::kSatelliteVariant] = 2;
  settings_[shared_set::kSatelliteSystem] = 1;
  // The last row left drive mode 2 behind, which would choose the simulated drive's pictures.
  drive = 0;
  fix = 1;
  tmq_ui_RefreshBottomBar();
  // The last row left 0 here, so 1 can only have come from the setting.
  EXPECT_EQ(inUse, 1);
  EXPECT_EQ(PictureOf(ById(2012012)), 47600u);
}

TEST_F(MapOverlays, TheBottomBarOfTheBrowsedMapAndTheHiddenSystemTime) {
  static uint8_t hidden = 0;
  hidden = 0;
  services_.systemTimeHidden = &hidden;
  services_.timedDayNightMode = [] { return 1; };
  services_.mapBrowseMode = [] { return 1; };
  // Makes the width tell which picture was asked for: 4017000 / 100000 = 40. The package draws the
  // button 10 wide, so a width of 40 shows that the refresh resized it.
  services_.pictureWidth = [](uint32_t picture) { return static_cast<int32_t>(picture / 100000); };
  Open();
  g_map.viewKind = 2;
  tmq_ui_RefreshBottomBar();
  EXPECT_FALSE(Visible(Named("imgMenuBack")));
  EXPECT_FALSE(Visible(LayerNamed("SystemTime")));
  EXPECT_EQ(PictureOf(Named("btnAvoid")), 40170u);
  TmqUiRect b{};
  Named("btnAvoid")->GetBounds(Named("btnAvoid"), &b);
  EXPECT_EQ(b.width, 40) << "the width of picture 4017000";
  g_map.viewKind = 0;
  tmq_ui_RefreshBottomBar();
  EXPECT_TRUE(Visible(Named("imgMenuBack")));
  EXPECT_TRUE(Visible(LayerNamed("SystemTime")));
  EXPECT_EQ(PictureOf(Named("btnAvoid")), 40080u);
  // Hidden once, the refresh stops early while the state says so.
  hidden = 1;
  EXPECT_EQ(tmq_ui_RefreshBottomBar(), 0);
  EXPECT_FALSE(Visible(Named("lblSystemTime")));
  // View kind 2 would give the button picture 40170, so finding 40080 afterwards proves that the
  // second refresh returned before it reached the button.
  g_map.viewKind = 2;
  EXPECT_EQ(tmq_ui_RefreshBottomBar(), 1);
  EXPECT_EQ(PictureOf(Named("btnAvoid")), 40080u) << "left as it was";
}

}  // namespace
