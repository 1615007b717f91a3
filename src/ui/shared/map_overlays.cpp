// The overlays the map pages share: the binders that give their widgets the
// resource ids, the common click handler of the toolbars, the zoom, compass,
// mode and shortcut pictures, the often-used popup, the highway facility
// panel, the volume slider and the UI timer.
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "ui/controls/control_classes.h"
#include "ui/pages/page_manager.h"
#include "ui/shared/page_access.h"
#include "ui/text/text_utils.h"
#include "userdata/camera.h"

using namespace shared_ui;

namespace {

// The one state record of the map screen. tmq_ui_MapScreenState hands out its address, so code
// elsewhere can read and change it between two calls here; test its fields afresh on entry instead
// of keeping copies.
TmqMapScreenState g_map{};

// Fetches the services table afresh at each use. Entries such as rotationStep, satelliteInUse and
// pictureWidth are tested for null before they are followed directly; the others used here go
// through Call or Ask.
TmqSharedServices* S() { return tmq_ui_SharedServices(); }

// A row ties a resource id to the widget's name in the page and to its binding flags. The id is
// what tmq_ui_HandleMapToolbar switches on later, so a changed id must change there as well.
// tmq_ui_BindMapOverlay binds this table first, then the satellite pictures, then kOverlay2.
constexpr BindEntry kOverlay[] = {
    {2012003, "btnPackUp", kHandler},
    {2012001, "btnButtonBackdrop", kHandler},
    {2012018, "btnZoomOut", kHandler},
    {2012017, "btnZoomIn", kHandler},
    {2012020, "btnZoomOut1", kHandler},
    {2012019, "btnZoomIn1", kHandler},
    {2012040, "imgScale", kNoHandler},
    {2012041, "imgScale1", kNoHandler},
    {2012042, "imgScaleFeet", kNoHandler},
    {2012043, "imgScaleFeet1", kNoHandler},
    {2012002, "btnTMCStatus", kHandler | kHidden},
    {2012009, "btnCompass", kHandler},
    {2012010, "btnMapFollowVehicleTurn", kHandler},
    {2012011, "btn3DView", kHandler},
    {2012091, "imgCompass", kNoHandler},
    {2012012, "btnGpsSignal", kHandler},
    {2012092, "imgGpsSignal", kNoHandler},
};
constexpr BindEntry kOverlay2[] = {
    {2012013, "btnMinimize", kHandler},
    {2012015, "btnZCode", kHandler},
    {2012016, "btnZCode1", kHandler},
    {2012014, "btnAddRoadCamera", kHandler},
    {2012093, "imgSceneMode", kNoHandler},
    {2012004, "btnSMSafe", kHandler},
    {2012005, "btnSMNormal", kHandler},
    {2012006, "btnSMSimple", kHandler},
    {2012007, "btnVolSwitch", kHandler},
    {2012008, "slBGVolume", kHandler},
    {2012094, "lblSystemTime", kNoHandler},
    {2012066, "imgOftenUseBackground", kDisabled},
    {2012067, "imgOftenUseBackground1", kDisabled},
    {2012068, "imgStatusBackground", kDisabled},
};
constexpr BindEntry kOverlay3[] = {
    {2012113, "lblCurRoad", kNoHandler},
    {2012114, "lblCurRoad1", kNoHandler},
    {2012300, "btnReturnPOI", kHandler | kHidden},
};

// kRadioA and kRadioB give the same ids, 2012148 to 2012159, to different widget names. Code that
// works by id therefore serves both layouts, but a page must get just one of the tables. The
// auto-listen box 2012160 exists in this one alone.
constexpr BindEntry kRadioA[] = {
    {2012148, "imgBGRadio1", kNoHandler},
    {2012149, "imgBGRadio2", kNoHandler},
    {2012150, "btnRadioList1", kHandler},
    {2012151, "lblFMText1", kNoHandler},
    {2012152, "lblFM1", kNoHandler},
    {2012153, "imgBaudRate1", kNoHandler},
    {2012154, "lblBroadcastStation1", kNoHandler},
    {2012155, "btnRadioList2", kHandler},
    {2012156, "lblFMText2", kNoHandler},
    {2012157, "lblFM2", kNoHandler},
    {2012158, "imgBaudRate2", kNoHandler},
    {2012159, "lblBroadcastStation2", kNoHandler},
    {2012160, "cbAutoListen1", kHandler},
};
// The buttons keep their meaning through the id: 2012150 is the first station's button in both
// tables, although it is named btnRadioList4 here and btnRadioList1 in kRadioA.
constexpr BindEntry kRadioB[] = {
    {2012149, "imgBGRadio3", kNoHandler},
    {2012148, "imgBGRadio4", kNoHandler},
    {2012150, "btnRadioList4", kHandler},
    {2012151, "lblFMText3", kNoHandler},
    {2012152, "lblFM3", kNoHandler},
    {2012153, "imgBaudRate3", kNoHandler},
    {2012154, "lblBroadcastStation3", kNoHandler},
    {2012155, "btnRadioList3", kHandler},
    {2012156, "lblFMText4", kNoHandler},
    {2012157, "lblFM4", kNoHandler},
    {2012158, "imgBaudRate4", kNoHandler},
    {2012159, "lblBroadcastStation4", kNoHandler},
};

// Nearly all rows are display widgets without a handler. Of those with one, the three
// btnHWShowBottomBar buttons have a case in tmq_ui_HandleMapToolbar; 2012136 and 2012143 have none
// and fall to its default, which returns -1.
constexpr BindEntry kGuidance[] = {
    {2012044, "imgNJvTurnIndicator1", kNoHandler},
    {2012045, "imgNJvTurnIndicator5", kNoHandler},
    {2012046, "imgNJvTurnIndicator2", kNoHandler},
    {2012047, "imgNJvTurnIndicator4", kNoHandler},
    {2012048, "imgNJvTurnIndicator3", kNoHandler},
    {2012049, "imgTurnIndicator1", kNoHandler},
    {2012050, "imgTurnIndicator2", kNoHandler},
    {2012095, "lblNextRoad1", kNoHandler},
    {2012052, "imgStreetSigns", kNoHandler},
    {2012053, "imgStreetSigns2", kNoHandler},
    {2012054, "imgStreetSigns3", kNoHandler},
    {2012055, "imgStreetSigns4", kNoHandler},
    {2012056, "imgStreetSigns5", kNoHandler},
    {2012057, "imgStreetSigns6", kNoHandler},
    {2012058, "imgStreetSigns7", kNoHandler},
    {2012096, "lblNJvRdInfo1", kNoHandler},
    {2012097, "lblNJvRdInfo5", kNoHandler},
    {2012098, "lblNJvRdInfo2", kNoHandler},
    {2012099, "lblNJvRdInfo4", kNoHandler},
    {2012100, "lblNJvRdInfo3", kNoHandler},
    {2012115, "lblMileage1", kNoHandler},
    {2012116, "lblMileage2", kNoHandler},
    {2012117, "lblDistance1", kNoHandler},
    {2012118, "lblDistance5", kNoHandler},
    {2012119, "lblDistance2", kNoHandler},
    {2012120, "lblDistance4", kNoHandler},
    {2012121, "lblDistance3", kNoHandler},
    {2012122, "lblTotalMileage1", kNoHandler},
    {2012123, "lblTotalMileage2", kNoHandler},
    {2012124, "lblTotalTime1", kNoHandler},
    {2012125, "lblTotalTime2", kNoHandler},
    {2012126, "lblHWTotalMileage", kNoHandler},
    {2012127, "lblHWTotalTime", kNoHandler},
    {2012070, "imgBGHWLarge", kNoHandler},
    {2012071, "imgHWSA3", kNoHandler},
    {2012101, "lblLargeName1", kNoHandler},
    {2012102, "lblLargeDis1", kNoHandler},
    {2012072, "imgBGHWMiddle", kNoHandler},
    {2012073, "imgHWSA2", kNoHandler},
    {2012103, "lblMiddleName1", kNoHandler},
    {2012104, "lblMiddleDis1", kNoHandler},
    {2012074, "imgBGHWSmall", kNoHandler},
    {2012075, "imgHWSA1", kNoHandler},
    {2012105, "lblSmallName1", kNoHandler},
    {2012106, "lblSmallDis1", kNoHandler},
    {2012076, "imgHWCondition", kNoHandler},
    {2012080, "imgEnterCrossing2", kNoHandler},
    {2012081, "imgEnterCrossing1", kNoHandler},
    {2012082, "imgEnterCrossing", kNoHandler},
    {2012077, "btnHWShowBottomBarSmall", kHandler},
    {2012078, "btnHWShowBottomBarMiddle", kHandler},
    {2012079, "btnHWShowBottomBarLarge", kHandler},
    {2012059, "imgHWBGFar", kNoHandler},
    {2012060, "imgHWBGExitFar", kNoHandler},
    {2012061, "imgHWBGExitMiddle", kNoHandler},
    {2012062, "imgHWBGExitNear", kNoHandler},
    {2012063, "imgHWSA4", kNoHandler},
    {2012064, "imgHWSA5", kNoHandler},
    {2012065, "imgHWSA6", kNoHandler},
    {2012107, "lblSmallName2", kNoHandler},
    {2012108, "lblMiddleName2", kNoHandler},
    {2012109, "lblLargeName2", kNoHandler},
    {2012110, "lblSmallDis2", kNoHandler},
    {2012111, "lblMiddleDis2", kNoHandler},
    {2012112, "lblLargeDis2", kNoHandler},
    {2012083, "imgCondition1", kNoHandler},
    {2012084, "imgCondition2", kNoHandler},
    {2012135, "pgbHWRemDistance", kNoHandler},
    {2012136, "pgbRemDistance1", kHandler},
    {2012137, "pgbRemDistance2", kNoHandler},
    {2012130, "pgbNJvIndicator1", kNoHandler},
    {2012131, "pgbNJvIndicator5", kNoHandler},
    {2012132, "pgbNJvIndicator2", kNoHandler},
    {2012133, "pgbNJvIndicator4", kNoHandler},
    {2012134, "pgbNJvIndicator3", kNoHandler},
    {2012085, "imgElectronicEye", kNoHandler},
    {2012138, "pgbCamera", kNoHandler},
    {2012294, "imgElectronicEye1", kNoHandler},
    {2012296, "pgbstartingpoint", kNoHandler},
    {2012295, "imgElectronicEye2", kNoHandler},
    {2012297, "lblspeeddigital", kNoHandler},
    {2012298, "lblRemainingdistance", kNoHandler},
    {2012142, "imgBGLaneInformation", kNoHandler},
    {2012143, "btnBGTurnIndicator2", kHandler},
    {2012144, "lblNextRoad2", kNoHandler},
    {2012145, "imgLane3", kNoHandler},
    {2012146, "imgLane2", kNoHandler},
    {2012147, "imgLane1", kNoHandler},
    {2012088, "imgBGNJv1", kNoHandler},
    {2012089, "imgBGNJv2", kNoHandler},
    {2012090, "imgBGNJv3", kNoHandler},
};
// Stops the build when a row is lost or added by accident. Whoever changes the table on purpose
// must change the count with it.
static_assert(sizeof kGuidance / sizeof kGuidance[0] == 91, "the guidance overlay has 91 widgets");

constexpr uint32_t kZoomIn = 2012017, kZoomOut = 2012018, kVolumeSlider = 2012008;
constexpr uint32_t kKnobMuted = 42733, kKnob = 42730;
constexpr int16_t kHandRotationStep = 15;  // degrees a tick of the turning button's showcase

bool muted() { return Setting(shared_set::kMute) != 0; }

// Checks the widget's type before the cast, since the slider calls exist on sliders alone. Other
// types give null, so callers test the result. The lookups may come back without a widget, and
// tmq_ui_BindMapOverlay passes null when it has no page, so the type test has to accept a null
// handle.
TmqSliderOps* slider_ops(TmqUiHandle w) {
  return tmq_ui_TypeOf(w) == TMQ_CTL_SLIDER ? reinterpret_cast<TmqSliderOps*>(w) : nullptr;
}

// Picks the knob picture from the stored mute setting, so it has to run after that setting has
// changed.
void reset_knob() {
  TmqUiHandle slider = WidgetById(kVolumeSlider);
  if (TmqSliderOps* s = slider_ops(slider)) SetPicture(s->GetSliderThumb(slider), muted() ? kKnobMuted : kKnob);
}

void show_volume() {
  TmqUiHandle slider = WidgetById(kVolumeSlider);
  if (TmqSliderOps* s = slider_ops(slider)) s->SetSliderValue(slider, Setting(shared_set::kVolume));
}

// The setting is flipped first and muted() then reads it back, so the voice service gets the new
// state: a stored 0 becomes 1 and voiceSetMute receives 1.
void toggle_mute() {
  SetSetting(shared_set::kMute, muted() ? 0 : 1);
  Call(S()->voiceSetMute, static_cast<int32_t>(muted()));
}

void go_home() {
  TmqPageManager* m = tmq_ui_GetPageManager();
  if (m != nullptr) tmq_ui_Home(m);
}

void open_page(const char* name) { Call(S()->openPage, name); }

// Hides the side toolbars and leaves the StatusOperation layer as the place for input. Its button
// 2012003 is the way back, through expand_toolbars.
void collapse_toolbars() {
  g_map.toolbarsCollapsed = 1;
  // The follow words are set just when following was on and is being switched off here; otherwise
  // they keep their values.
  if (Ask(S()->mapFollow, 0) != 0) {
    Call(S()->mapSetFollow, 0);
    g_map.followWords[0] = g_map.followWords[1] = 1;
  }
  for (const char* layer : {"RightToolbar", "TheAngletoolbar", "Intervalvelocity", "Intervalvelocity2"})
    ShowLayerNamed(layer, false);
  ShowNamed("lblSystemTime", false);
  ShowLayerNamed("StatusOperation", true);
  // The layer is shown before its button takes the focus. The restriction then ties the focus to
  // this layer, with the button 2012003 as its widget, because the other toolbars are hidden.
  FocusId(2012003);
  RestrictFocus(LayerByName("StatusOperation"), WidgetById(2012003));
}

// Brings the toolbars back and returns the focus to 2012001, the button that collapsed them. It
// does not switch map following on again, and it leaves the two Intervalvelocity layers as they
// are.
void expand_toolbars() {
  g_map.toolbarsCollapsed = 0;
  ShowLayerNamed("TheAngletoolbar", true);
  ShowLayerNamed("RightToolbar", true);
  ShowLayerNamed("StatusOperation", false);
  ShowNamed("lblSystemTime", true);
  FocusId(2012001);
}

// Expects 1 to 3, the values for which tmq_ui_UpdateModeButtonImages has a highlighted button. The
// setting must be stored before that call, because the pictures are chosen from the setting and
// not from the argument.
void scene_mode(uint8_t mode) {
  Call(S()->mapFullRedraw);
  SetSetting(shared_set::kSceneMode, mode);
  Call(S()->applyRouteOptionString, static_cast<int32_t>(mode));
  tmq_ui_UpdateModeButtonImages();
  MarkSettings();
}

// The order matters: toggle_mute changes the setting and the voice state, and the steps after it
// read one or the other. A muted slider is left disabled, which is the condition under which
// tmq_ui_OnDisabledVolumeTouch takes a touch on it.
void volume_switch() {
  toggle_mute();
  Enable(WidgetById(kVolumeSlider), !muted());
  tmq_ui_UpdateModeButtonImages();
  MarkSettings();
  reset_knob();
  show_volume();
}

// Takes 0 to 2. The setting is written on all pages, but it is marked as changed only where
// tmq_ui_TopPageIsNotB8B9 answers 1. tmq_ui_BindHomeOfficeButtons is called because it also
// repaints the three view buttons from the setting just stored.
void view_mode(uint8_t mode) {
  SetSetting(shared_set::kViewMode, mode);
  Call(S()->mapSetViewKind, static_cast<int32_t>(mode));
  if (tmq_ui_TopPageIsNotB8B9() == 1) MarkSettings();
  tmq_ui_RefreshZoomWidgets();
  tmq_ui_BindHomeOfficeButtons();
}

// Zooming in lowers the scale level and zooming out raises it. The level is read back after the
// step, so what is stored is what the map really took.
void zoom(bool in) {
  Call(in ? S()->mapScaleDown : S()->mapScaleUp);
  const int32_t level = Ask(S()->mapScaleLevel, 0);
  // The 3-D view (kind 2) remembers its zoom apart from the other views, so a change in one does
  // not disturb the other.
  SetSetting(Ask(S()->mapViewKind, 0) == 2 ? shared_set::kZoom3d : shared_set::kZoom2d, static_cast<uint8_t>(level));
  // Plays the prompt when the step ends at the limit of its direction. Zooming in from level 1
  // gives 0 and plays it; zooming out plays it at the map's largest level.
  if (level == (in ? 0 : Ask(S()->mapMaxScaleLevel, 0))) Call(S()->playClickPrompt);
  if (tmq_ui_TopPageIsNotB8B9() == 1) MarkSettings();
  tmq_ui_RefreshZoomWidgets();
}

// Differs from tmq_ui_HideOftenUsedPopup: it shows the two toolbar layers by name and moves the
// focus to btnOffenUsed, but does not touch the StatusOperation layer.
void close_often_used() {
  g_map.toolbarsCollapsed = 0;
  ShowLayerNamed("OftenUsePopup", false);
  ShowLayerNamed("OftenUsePopup1", false);
  ShowNamed("lblSystemTime", true);
  Focus(WidgetByName("btnOffenUsed"));
  ShowLayerNamed("RightToolbar", true);
  ShowLayerNamed("TheAngletoolbar", true);
}

// The plan inputs are cleared and the route dropped before the parameters are saved and the state
// is broadcast. Changing the page comes last.
void cancel_navigation() {
  Call(S()->clearRoutePlanInputs, 255u);
  Call(S()->prepareAvoidRoads);
  Call(S()->dropRoute);
  Call(S()->saveRouteParams);
  Call(S()->broadcastState, 8);
  go_home();
}

// The prompt is handed over before the planning starts, so it is issued whether or not a route is
// found. A result other than 0 from planReturnTrip leaves the user on the present page.
void return_trip() {
  char16_t text[16] = {};
  tmq_ui_FormatToWide(text, 16, "%s", "\xB7\xB5\xBA\xBD");  // "返航"
  Call(S()->playPromptText, static_cast<const char16_t*>(text), -2);
  if (Ask(S()->planReturnTrip, 1) != 0) return;
  go_home();
}

// Behaviour 2 needs permission first and otherwise does nothing. Behaviour 3 empties the pending
// input messages before the broadcast. The remaining values just broadcast state 3.
void minimise() {
  const uint8_t behaviour = Config(shared_cfg::kMinimiseBehaviour);
  if (behaviour == 2 && Ask(S()->minimisePermitted, 0) == 0) return;
  if (behaviour == 3) Call(S()->flushInputMessages);
  Call(S()->broadcastState, 3);
}

// Adds a camera at the map's centre. It gives up without a word when the centre can't be read,
// when cameraFindNear returns an index of 0 or more for a camera already near, or when the store
// refuses the record.
void add_road_camera() {
  TmqSharedPoint centre{};
  if (Ask(S()->mapCentre, -1, &centre) != 0) return;
  if (Ask(S()->cameraFindNear, 0, static_cast<const TmqSharedPoint*>(&centre)) >= 0) return;
  TmqUserCamera camera{};
  camera.kind = 1;
  camera.x = centre.x;
  camera.y = centre.y;
  // The default distance is masked to the distance bits, so it can't spill into the other bits of
  // flags, which stay 0.
  camera.flags = kUserCameraDefaultDistance & kUserCameraDistanceMask;
  TmqSharedPoint shown{};
  char16_t name[kUserCameraNameUnits] = {};
  // The page's own name for its point is used only if that point has exactly the centre's
  // coordinates. With a map moved by a single unit the name would belong to another place.
  const bool atCentre =
      Ask(S()->pagePoint, 0, TopName(), &shown, name) == 1 && shown.x == centre.x && shown.y == centre.y;
  // pagePoint may have filled the buffer with the other point's name, so it is wiped before
  // poiNameAt writes to it.
  if (!atCentre) {
    std::memset(name, 0, sizeof name);
    Call(S()->poiNameAt, static_cast<const TmqSharedPoint*>(&centre), name, 31);
  }
  // Forces an end to the text whichever service filled it, before the whole array is copied into
  // the record.
  name[kUserCameraNameUnits - 1] = 0;
  std::memcpy(camera.name, name, sizeof camera.name);
  // The record in memory is the store's record.
  if (Ask(S()->cameraAdd, -1, static_cast<const void*>(&camera)) != 0) return;
  // Reached only when the store accepted the camera, so neither the spoken confirmation nor the
  // write happens for a refused one.
  Call(S()->speakHmiText, 3, 7);
  Call(S()->cameraWrite);
}

// The facility panel's buttons: small (size 3), middle (2) and large (1).
void highway_button(uint8_t size) {
  // The buttons stand for the third, second and first facility ahead. Size 3 therefore needs at
  // least three entries and looks at index 2, while size 1 needs one and looks at index 0.
  const int32_t need = size == 3 ? 3 : size == 2 ? 2 : 1;
  if (Ask(S()->facilityCount, 0) < need) return;
  // Bits 3 to 5 of the kind must hold 1. A kind of 8 gives (8 >> 3) & 7 = 1 and passes; 16 gives 2
  // and is refused.
  if (((Ask(S()->facilityKind, 0, need - 1) >> 3) & 7) != 1) return;
  if ((Ask(S()->facilityFlags, 0) & 1) == 0) return;
  // With a panel already open, a press on whichever of the three buttons closes it and does not
  // switch to the other size. Showing another size takes a second press.
  if (g_map.highwayPanelSize != 0) {
    KillTimer(TMQ_TIMER_HIGHWAY_PANEL);
    g_map.highwayPanelSize = 0;
    TmqUiHandle top = TopPage();
    if (size == 1 && top != nullptr) tmq_ui_PageOps(top)->SetFullRedraw(top, 1);
    return;
  }
  Call(S()->voiceFacilityPrompt);
  g_map.highwayPanelSize = size;
  // The panel closes by itself through tmq_ui_HighwayPanelTimeout unless a button or a touch
  // outside closes it first; both of those paths kill this timer.
  StartTimer(TMQ_TIMER_HIGHWAY_PANEL, 10000, tmq_ui_HighwayPanelTimeout);
}

void return_to_point() {
  TmqSharedPoint point{};
  char16_t name[32] = {};
  // Without a point for the top page nothing changes, and the tip stays on the screen.
  if (Ask(S()->pagePoint, 0, TopName(), &point, name) != 1) return;
  Call(S()->mapSetBrowseCentre, static_cast<const TmqSharedPoint*>(&point));
  Call(S()->clearTipWord);
  ShowNamed("vlbTips1", false);
}

// The radio list's buttons: the first station, or the second when the list has one.
void radio_list(uint32_t id) {
  // The condition covers both tests, so the first button and a list with fewer than two stations
  // give 1. The second button, 2012155, gives 2 with two stations but 1 when there is just one.
  const int32_t station = id == 2012150 || Ask(S()->fmStationCount, 0) < 2 ? 1 : 2;
  // On A1 the station is remembered and tuned at once. On A5 it is made current and the tuning is
  // reset, without a tuning call. Other pages ignore the button.
  if (TopIs("A1")) {
    Call(S()->fmRememberStation, station);
    Call(S()->fmResetTuning);
    Call(S()->fmTuneStation, station);
  } else if (TopIs("A5")) {
    Call(S()->fmMakeStationCurrent, station);
    Call(S()->fmResetTuning);
  }
}

// The timer calls back without an argument, while tmq_ui_OnUiTimer wants the timer's id; this
// fills it in.
void ui_timer_tick() { tmq_ui_OnUiTimer(TMQ_TIMER_UI); }

}  // namespace

TmqMapScreenState* tmq_ui_MapScreenState() { return &g_map; }

// Binds the overlay into the page it is given, which need not be the one on top yet. That is why
// the slider and the minimise button are looked up through the page and not by WidgetById as in
// reset_knob.
int32_t tmq_ui_BindMapOverlay(TmqUiHandle page, TmqUiClickFn handler) {
  BindAll(page, handler, kOverlay);
  // Both satellite pictures are bound in all variants, with opposite flags, so exactly one is
  // switched on: the first for variant 0, the second for the others.
  const bool variant0 = Config(shared_cfg::kSatelliteVariant) == 0;
  BindWidget(2012086, page, "imgNumOfSatellite1", nullptr, variant0);
  BindWidget(2012087, page, "imgNumOfSatellite2", nullptr, !variant0);
  BindAll(page, handler, kOverlay2);
  // The radio and quick-mark buttons are bound even when the configuration turns them off; the
  // flag then reaches the binder as false in both places.
  const bool fm = Config(shared_cfg::kFmMode) != 0, mark = Config(shared_cfg::kQuickMark) != 0;
  BindWidget(2012161, page, "btnRadio", handler, fm, fm);
  BindWidget(2012162, page, "btnRadio1", handler, fm, fm);
  BindWidget(2012163, page, "btnQuickMark", handler, mark, mark);
  BindWidget(2012164, page, "btnQuickMark1", handler, mark, mark);
  BindAll(page, handler, kOverlay3);
  if (Ask(S()->timedDayNightMode, 0) != 0) BindWidget(2012139, page, "imgBGRemainder1", handler);
  TmqUiHandle slider = page != nullptr ? tmq_ui_PageOps(page)->FindWidgetById(page, kVolumeSlider) : nullptr;
  if (TmqSliderOps* s = slider_ops(slider)) SetPicture(s->GetSliderThumb(slider), muted() ? kKnobMuted : kKnob);
  TmqUiHandle minimise = page != nullptr ? tmq_ui_PageOps(page)->FindWidgetByName(page, "btnMinimize") : nullptr;
  const uint8_t mode = Config(shared_cfg::kMinimiseButton);
  // Mode 1 leaves the button in sight but dead, mode 2 removes it from view, and the other values
  // leave it as bound.
  if (mode == 1) Enable(minimise, false);
  if (mode == 2) Show(minimise, false);
  // The hook runs after all the binding above, so it can still change what was set up. Its result
  // becomes the result of the whole call.
  auto hook = Hook<TmqSharedBindHookFn>(TMQ_HOOK_MAP_OVERLAY_BOUND);
  return hook != nullptr ? hook(page, handler) : 0;
}

int32_t tmq_ui_BindNaviButtons(TmqUiHandle page, TmqUiClickFn handler, int32_t addressBookVariant) {
  // The table is local because two names depend on the argument. Both variants keep the ids
  // 2012031 and 2012032, so the click handler needs no knowledge of the variant.
  const BindEntry binds[] = {
      {2012025, "btnHide", kHandler},
      {2012026, "btnHide1", kHandler},
      {2012027, "btnSBHistories", kHandler},
      {2012028, "btnSBHistories1", kHandler},
      {2012029, "btnGoHome", kHandler},
      {2012030, "btnGoHome1", kHandler},
      {2012031, addressBookVariant != 0 ? "btnAddrBook" : "btnAddrBook2", kHandler},
      {2012032, addressBookVariant != 0 ? "btnAddrBook1" : "btnAddrBook3", kHandler},
      {2012033, "btnGoOffice", kHandler},
      {2012034, "btnGoOffice1", kHandler},
      {2012035, "btnCancelNavi", kHandler},
      {2012036, "btnCancelNavi1", kHandler},
      {2012037, "btnGoBack", kHandler},
      {2012038, "btnGoBack1", kHandler},
      {2012039, "btn4S", kHandler},
  };
  BindAll(page, handler, binds);
  return 0;
}

int32_t tmq_ui_BindRadioWidgets(TmqUiHandle page, TmqUiClickFn handler) {
  // Mode 2 alone takes the first layout. All other values, 0 included, get the second.
  if (Config(shared_cfg::kFmMode) == 2)
    BindAll(page, handler, kRadioA);
  else
    BindAll(page, handler, kRadioB);
  return 0;
}

int32_t tmq_ui_BindGuidanceWidgets(TmqUiHandle page, TmqUiClickFn handler) {
  BindAll(page, handler, kGuidance);
  auto hook = Hook<TmqSharedBindHookFn>(TMQ_HOOK_GUIDANCE_BOUND);
  return hook != nullptr ? hook(page, handler) : 0;
}

int32_t tmq_ui_NoPageHook(TmqUiHandle page, TmqUiClickFn handler) {
  BindWidget(2012292, page, "btnClockwise", handler);
  return 0;
}

// Returns 0 for a click that was dealt with and -1 for an id without a case. Showing
// btnHideBottomBar and restarting the timer happen before the hook and the switch, so they also
// happen for ids that end with -1.
int32_t tmq_ui_HandleMapToolbar(int32_t key) {
  const uint32_t id = static_cast<uint32_t>(key);
  ShowNamed("btnHideBottomBar", true);
  // Restarting the timer also clears radioPanelExpanded and can refresh the radio panel. The
  // panel's list buttons and its auto-listen box are left out, so that using them does not fold
  // the panel.
  if (id != 2012150 && id != 2012155 && id != 2012160) tmq_ui_RestartUiTimer();
  // A hook that returns 0 has taken the click, and the switch is skipped. Another result lets the
  // normal action follow.
  if (auto hook = Hook<TmqSharedIdHookFn>(TMQ_HOOK_TOOLBAR); hook != nullptr && hook(key) == 0) return 0;
  switch (id) {
    case 2012001:
      collapse_toolbars();
      break;
    case 2012003:
      expand_toolbars();
      break;
    case 2012004:
    case 2012005:
    case 2012006:
      // Turns consecutive ids into the mode: 2012004 gives 1 and 2012006 gives 3. The ids must
      // stay in a row.
      scene_mode(static_cast<uint8_t>(id - 2012003));
      break;
    case 2012007:
      volume_switch();
      break;
    // A click on the slider needs no action here, as its work is done by the handlers set in
    // tmq_ui_SetupSliderWidget. The case keeps the answer at 0 instead of the default's -1.
    case 2012008:
      break;
    case 2012009:
    case 2012010:
    case 2012011:
      // Here the count starts at 0: 2012009 gives view 0 and 2012011 gives view 2.
      view_mode(static_cast<uint8_t>(id - 2012009));
      break;
    case 2012012:
      open_page("M3");
      break;
    case 2012013:
      minimise();
      break;
    case 2012014:
      add_road_camera();
      break;
    case 2012015:
    case 2012016:
      open_page("K1");
      break;
    case 2012017:
    case 2012019:
      zoom(true);
      break;
    case 2012018:
    case 2012020:
      zoom(false);
      break;
    case 2012025:
    case 2012026:
      close_often_used();
      break;
    case 2012027:
    case 2012028:
      Call(S()->setPageTransition, 7);
      open_page("S2");
      break;
    case 2012029:
    case 2012030:
      Call(S()->toolbarGoHome);
      break;
    case 2012031:
    case 2012032:
      Call(S()->setPageTransition, 7);
      open_page("M5");
      break;
    case 2012033:
    case 2012034:
      Call(S()->toolbarGoOffice);
      break;
    case 2012035:
    case 2012036:
      cancel_navigation();
      break;
    case 2012037:
    case 2012038:
      return_trip();
      break;
    case 2012039:
      Call(S()->setPageTransition, 7);
      open_page("S3");
      break;
    case 2012077:
      highway_button(3);
      break;
    case 2012078:
      highway_button(2);
      break;
    case 2012079:
      highway_button(1);
      break;
    case 2012150:
    case 2012155:
      radio_list(id);
      break;
    case 2012161:
    case 2012162:
      if (Ask(S()->fmPanelShown, 0) == 1)
        Call(S()->fmResetTuning);
      else
        Call(S()->fmStartRadio, 0);
      break;
    case 2012160:
      // The setting is flipped before showFmAutoListen is called, so that the service finds the
      // new value.
      SetSetting(shared_set::kFmAutoListen, Setting(shared_set::kFmAutoListen) != 0 ? 0 : 1);
      Call(S()->showFmAutoListen);
      MarkSettings();
      break;
    case 2012163:
    case 2012164:
      open_page("D01");
      break;
    case 2012292:
      // The turning button: B0 turns the map by the step at every tick until a touch.
      if (S()->rotationStep != nullptr) *S()->rotationStep = kHandRotationStep;
      open_page("B0");
      break;
    case 2012300:
      return_to_point();
      // Answers -1, as for an id without a case, though the map has been moved by then.
      return -1;
    default:
      return -1;
  }
  return 0;
}

void tmq_ui_RefreshZoomWidgets() {
  tmq_ui_UpdateZoomButtons();
  tmq_ui_UpdateScaleImage();
}

void tmq_ui_UpdateZoomButtons() {
  const int32_t level = Ask(S()->mapScaleLevel, 0);
  TmqUiHandle out = WidgetById(kZoomOut), in = WidgetById(kZoomIn);
  // Level 0 is the closest scale and the map's maximum the widest, so a button is off at its own
  // end. If the maximum were 0, both would be off.
  const bool outEnabled = level != Ask(S()->mapMaxScaleLevel, 0), inEnabled = level != 0;
  Enable(out, outEnabled);
  Enable(in, inEnabled);
  TmqUiHandle top = TopPage();
  TmqUiHandle focused = top != nullptr ? tmq_ui_PageOps(top)->GetFocusedWidget(top) : nullptr;
  // A button just disabled must not keep the focus. At level 0 with the focus on zoom in, the
  // focus moves to zoom out, and the other way round at the maximum.
  if (focused != nullptr && focused == out && !outEnabled) Focus(in);
  if (focused != nullptr && focused == in && !inEnabled) Focus(out);
}

// The scale ruler's distance picture of each scale level: 9020 + 10 x level.
constexpr uint32_t kScalePictures[] = {9020, 9030, 9040, 9050, 9060, 9070, 9080,
                                       9090, 9100, 9110, 9120, 9130, 9140};

void tmq_ui_UpdateScaleImage() {
  const int32_t level = Ask(S()->mapScaleLevel, 0);
  // Levels 0 to 12 come from the table and others from the same formula, so the index can't leave
  // the array. Level 13 gives 9150. Level -1 wraps in unsigned arithmetic and comes out as 9010.
  const uint32_t picture = level >= 0 && level < static_cast<int32_t>(std::size(kScalePictures))
                               ? kScalePictures[level]
                               : 9020 + 10 * static_cast<uint32_t>(level);
  SetButtonImages(WidgetById(2012040), picture);
}

void tmq_ui_UpdateCompass() {
  const int32_t kind = Ask(S()->mapViewKind, 0);
  uint32_t picture = 44200;
  if (kind == 1 || kind == 2) {
    // In C++ the remainder of a negative number is negative or zero, so 360 is added and the
    // remainder taken again. A heading of -10 becomes 350.
    const int32_t heading = ((Ask(S()->headingDegrees, 0) % 360) + 360) % 360;
    // The pictures go in steps of 10 degrees and start at heading 90. Heading 90 gives entry 0 and
    // heading 0 gives 270 / 10 = 27; the result lies between 0 and 35.
    const uint32_t entry = static_cast<uint32_t>(((heading + 270) % 360) / 10);
    // Picture numbers are 10 apart. Heading 0 in view kind 1 gives 44210 + 270 = 44480, and in
    // kind 2 it gives 44860.
    picture = (kind == 1 ? 44210 : 44590) + 10 * entry;
  }
  SetPicture(WidgetById(2012091), picture);
}

namespace {

// Whether the system time was hidden at the last full pass of tmq_ui_RefreshBottomBar, which uses
// it to skip repeated passes.
bool g_timeWasHidden = false;

// Changes the width alone; the position and height are read first and written back as they were.
void set_width_of_picture(TmqUiHandle w, uint32_t picture) {
  if (w == nullptr || S()->pictureWidth == nullptr) return;
  TmqUiRect b{};
  w->GetBounds(w, &b);
  b.width = static_cast<int16_t>(S()->pictureWidth(picture));
  w->SetBounds(w, &b);
}

// The browsed map's bottom bar: the 3-D view has no menu back and no system time.
void browse_bar(bool timeHidden) {
  // A page may lack btnAvoid. The nearby button then takes the width treatment instead, and in the
  // 3-D view a different picture too. The number used for measuring is the button's picture number
  // times 100: 40170 is measured as 4017000.
  TmqUiHandle avoid = WidgetByName("btnAvoid"), nearby = WidgetByName("btnNearByPOI");
  if (Ask(S()->mapViewKind, 0) == 2) {
    ShowNamed("imgMenuBack", false);
    SetButtonImages(avoid, 40170);
    if (avoid != nullptr) {
      SetButtonImages(nearby, 40060);
      set_width_of_picture(avoid, 4017000);
    } else {
      SetButtonImages(nearby, 40070);
      set_width_of_picture(nearby, 4007000);
    }
    ShowLayerNamed("SystemTime", false);
    ShowNamed("btnHideBottomBar", false);
  } else {
    ShowNamed("imgMenuBack", true);
    SetButtonImages(avoid, 40080);
    SetButtonImages(nearby, 40060);
    if (avoid != nullptr)
      set_width_of_picture(avoid, 4008000);
    else
      set_width_of_picture(nearby, 4006000);
    // Leaving the 3-D view must not bring back a time that the system has asked to hide.
    if (!timeHidden) ShowLayerNamed("SystemTime", true);
    ShowNamed("btnHideBottomBar", true);
  }
}

// Chooses the button and the signal picture from the satellite variant, the system in use and the
// fix. Drive mode 2 has pictures of its own, which do not depend on the fix.
void gps_icons() {
  uint32_t button = 0, image = 0;
  const bool variant0 = Config(shared_cfg::kSatelliteVariant) == 0;
  uint8_t system = S()->satelliteInUse != nullptr ? *S()->satelliteInUse : 0;
  if (Ask(S()->mapDriveMode, 0) == 2) {
    if (variant0) {
      button = 40310, image = 44990;
    } else {
      button = system == 2 ? 47690 : system == 1 ? 47630 : 47660;
      image = system == 2 ? 45110 : system == 1 ? 45030 : 45070;
    }
  } else {
    const bool fix = Ask(S()->gpsFix, 0) == 1;
    if (variant0) {
      button = 40310, image = fix ? 44970 : 44980;
    } else {
      // Variant 2 follows the user's setting. The assignment also writes it back to the shared
      // satelliteInUse, so other readers of that value see the change. This happens outside drive
      // mode 2 only.
      if (Config(shared_cfg::kSatelliteVariant) == 2 && S()->satelliteInUse != nullptr)
        system = *S()->satelliteInUse = Setting(shared_set::kSatelliteSystem);
      button = system == 2 ? 47670 : system == 1 ? 47600 : 47640;
      image = system == 2 ? (fix ? 45090 : 45100) : system == 1 ? (fix ? 45010 : 45020) : (fix ? 45050 : 45060);
    }
  }
  SetButtonImages(WidgetById(2012012), button);
  SetPicture(WidgetById(2012092), image);
}

}  // namespace

int32_t tmq_ui_RefreshBottomBar() {
  const bool hidden = S()->systemTimeHidden != nullptr && *S()->systemTimeHidden != 0;
  // The first pass with the time hidden still runs, so that the widgets get updated once. Further
  // passes return 1 at once until the time is shown again.
  if (g_timeWasHidden && hidden) return 1;
  g_timeWasHidden = hidden;
  Call(S()->markChangedGuidanceWidgets);
  Call(S()->updateReturnPoiButton);
  ShowNamed("lblSystemTime", !hidden);
  const bool simulated = Ask(S()->mapDriveMode, 0) == 2;
  // The browse layout needs the timed day and night mode and a browsed map, but it is not used on
  // A5 in drive mode 2. Outside browsing, drive mode 2 disables the button 2012016 instead.
  if (Ask(S()->timedDayNightMode, 0) != 0 && Ask(S()->mapBrowseMode, 0) == 1 && !(simulated && TopIs("A5")))
    browse_bar(hidden);
  else if (Ask(S()->mapBrowseMode, 0) != 1 && simulated)
    Enable(WidgetById(2012016), false);
  tmq_ui_UpdateCompass();
  // A hook that returns 0 keeps the satellite pictures as they are; the rest of the bar has been
  // refreshed by then.
  if (auto hook = Hook<TmqSharedIdHookFn>(TMQ_HOOK_BOTTOM_BAR); hook != nullptr && hook(0) == 0) return 0;
  gps_icons();
  return 0;
}

void tmq_ui_UpdateModeButtonImages() {
  // The mute picture follows the voice service's own state and not the kMute setting, so
  // toggle_mute has to inform the service before this runs.
  const int32_t m = Ask(S()->voiceMuteState, 0) == 1 ? 1 : 0;
  const uint8_t mode = Setting(shared_set::kSceneMode);
  SetButtonImages(WidgetById(2012007), m == 1 ? 42620 : 42590);
  SetButtonImages(WidgetById(2012004), mode == 1 ? 42660 : 42650);
  SetButtonImages(WidgetById(2012005), mode == 2 ? 42680 : 42670);
  SetButtonImages(WidgetById(2012006), mode == 3 ? 42700 : 42690);
  // Two pictures for a mode, the second for mute. Mode 2 while muted gives 42500 + 20 + 10 =
  // 42530. A stored mode outside 1 to 3 falls back to 42500, muted or not.
  const uint32_t scene = mode >= 1 && mode <= 3 ? 42500 + 20 * (mode - 1) + 10 * static_cast<uint32_t>(m) : 42500;
  SetPicture(WidgetById(2012093), scene);
}

// Does more than its name says: it repaints the three view buttons, then writes the home, office
// and 2012039 captions. view_mode relies on the first part.
void tmq_ui_BindHomeOfficeButtons() {
  const uint8_t view = Setting(shared_set::kViewMode);
  SetButtonImages(WidgetById(2012009), view != 0 ? 63650 : 63660);
  SetButtonImages(WidgetById(2012010), view == 1 ? 62400 : 63670);
  SetButtonImages(WidgetById(2012011), view == 2 ? 63700 : 63690);
  const bool home = Ask(S()->oftenUsedPlaceSet, 0, 0) == 1, office = Ask(S()->oftenUsedPlaceSet, 0, 1) == 1;
  // "回家" / "设置 家" and "去单位" / "设置 单位" in GBK.
  const char* homeText = home ? "\xBB\xD8\xBC\xD2" : "\xC9\xE8\xD6\xC3 \xBC\xD2";
  // A hex escape in C++ takes in all hex digits that follow it. Plain text added right after such
  // a byte must not begin with a digit or a letter from a to f, or it becomes part of the escape.
  const char* officeText = office ? "\xC8\xA5\xB5\xA5\xCE\xBB" : "\xC9\xE8\xD6\xC3 \xB5\xA5\xCE\xBB";
  for (uint32_t id : {2012029u, 2012030u}) SetGbkText(WidgetById(id), "%s", homeText);
  for (uint32_t id : {2012033u, 2012034u}) SetGbkText(WidgetById(id), "%s", officeText);
  if (S()->config != nullptr) {
    // The buffer is one byte longer than the 32 copied, so the text ends with a zero even when the
    // configuration fills its field completely.
    char text[33] = {};
    std::memcpy(text, S()->config + shared_cfg::kFourSText, 32);
    SetGbkText(WidgetById(2012039), "%s", text);
  }
}

// The popup and the widgets it covers swap places: the system time and the layer 2013012 are
// visible exactly when the popup is not. toolbarsCollapsed goes along with it.
void tmq_ui_ShowOftenUsedPopup(int32_t show) {
  ShowLayerNamed("OftenUsePopup", show != 0);
  ShowLayerNamed("OftenUsePopup1", show != 0);
  ShowLayerNamed("StatusOperation", show != 0);
  ShowNamed("lblSystemTime", show == 0);
  ShowLayerId(2013012, show == 0);
  g_map.toolbarsCollapsed = show != 0 ? 1 : 0;
}

void tmq_ui_HideOftenUsedPopup() { tmq_ui_ShowOftenUsedPopup(0); }

// The StatusOperation layer counts as well. After collapse_toolbars this returns 1 although no
// popup is open, and the UI timer then hides that layer again.
int32_t tmq_ui_IsOftenUsedPopupShown() {
  for (const char* name : {"OftenUsePopup", "OftenUsePopup1", "StatusOperation"})
    if (IsVisible(LayerByName(name))) return 1;
  return 0;
}

int32_t tmq_ui_IsLayer2013005Visible() { return LayerIdVisible(2013005) ? 1 : 0; }

// A widget 2012141 also gives 0, whatever page is on top. A 0 makes zoom and view_mode leave the
// settings unmarked.
int32_t tmq_ui_TopPageIsNotB8B9() {
  if (WidgetById(2012141) != nullptr) return 0;
  return TopIs("B8") || TopIs("B9") ? 0 : 1;
}

int32_t tmq_ui_HighwayPanelSize() { return g_map.highwayPanelSize; }

void tmq_ui_HighwayPanelTimeout() {
  KillTimer(TMQ_TIMER_HIGHWAY_PANEL);
  g_map.highwayPanelSize = 0;
  RedrawTop(0);
}

// Closes an open facility panel when a press lands outside it, and returns 1 in that case. With no
// panel open, for other events or for a press inside, it returns 0 and changes nothing.
int32_t tmq_ui_HitToolbarButtons(TmqUiHandle page, const TmqUiEvent* event) {
  if (g_map.highwayPanelSize == 0 || page == nullptr || event == nullptr || event->kind != TMQ_UI_EV_TOUCH ||
      event->state != TMQ_UI_TOUCH_PRESS)
    return 0;
  const uint8_t size = g_map.highwayPanelSize;
  const uint32_t panel = size == 2 ? 2012072 : size == 3 ? 2012074 : 2012070;
  // Besides the panel's own background, the three exit backgrounds count as inside. Hidden ones
  // are skipped, so a press where they would be closes the panel.
  for (uint32_t id : {panel, 2012060u, 2012061u, 2012062u}) {
    TmqUiHandle w = tmq_ui_PageOps(page)->FindWidgetById(page, id);
    if (!IsVisible(w)) continue;
    TmqUiRect b{};
    w->GetBounds(w, &b);
    // The outermost pixels count as outside. With x 100 and width 50, a press from 101 to 148 is
    // inside.
    if (event->x > b.x && event->x < b.x + b.width - 1 && event->y > b.y && event->y < b.y + b.height - 1) return 0;
  }
  KillTimer(TMQ_TIMER_HIGHWAY_PANEL);
  g_map.highwayPanelSize = 0;
  if (size == 1) tmq_ui_PageOps(page)->SetFullRedraw(page, 1);
  return 1;
}

// Gives the slider its range, value and handlers from the configuration and settings. The range
// goes in first, so that the stored volume is placed on the right scale. A muted start leaves the
// slider disabled.
void tmq_ui_SetupSliderWidget() {
  TmqUiHandle slider = WidgetById(kVolumeSlider);
  TmqSliderOps* s = slider_ops(slider);
  if (s == nullptr) return;
  s->SetRange(slider, ConfigU16(shared_cfg::kVolumeLow), ConfigU16(shared_cfg::kVolumeHigh));
  s->SetSliderValue(slider, Setting(shared_set::kVolume));
  s->SetValueHandler(slider, tmq_ui_OnVolumeChanged);
  tmq_ui_Ops(slider)->SetClickHandler(slider, tmq_ui_OnVolumeClick);
  Enable(slider, !muted());
}

int32_t tmq_ui_OnVolumeChanged(TmqUiHandle slider, int32_t value) {
  // A value equal to the stored one ends here. Should SetSliderValue below report back through
  // this handler, this test stops the loop, since the setting already holds that volume.
  if (value == Setting(shared_set::kVolume)) return 0;
  const int32_t low = ConfigU16(shared_cfg::kVolumeLow), high = ConfigU16(shared_cfg::kVolumeHigh);
  // Values under a hundredth of the range snap to the low end. With 0 to 250 the limit is 250 /
  // 100 = 2, so 1 becomes 0 and 2 stays.
  const int32_t volume = value < (high - low) / 100 ? low : value;
  // The setting is a single byte, so the configured high end must not exceed 255 if the stored
  // volume is to match the one sent to the voice service.
  SetSetting(shared_set::kVolume, static_cast<uint8_t>(volume));
  Call(S()->voiceSetVolume, volume);
  reset_knob();
  if (TmqSliderOps* s = slider_ops(slider)) s->SetSliderValue(slider, volume);
  MarkSettings();
  g_map.volumeChanged = 1;
  return 0;
}

int32_t tmq_ui_OnVolumeClick(TmqUiHandle) {
  Call(S()->playClickPrompt);
  return 1;
}

// A press on the volume slider while it is disabled switches the sound on again. It returns 1 when
// it took the press; an enabled slider gives 0, which leaves the press to the slider itself.
int32_t tmq_ui_OnDisabledVolumeTouch(const TmqUiEvent* event) {
  if (event == nullptr || event->kind != TMQ_UI_EV_TOUCH || event->state != TMQ_UI_TOUCH_PRESS) return 0;
  // The horn page has its own slider; the map pages' shows in the status bar.
  const bool horn = TopIs("M73");
  if (!horn && !IsVisible(LayerByName("StatusOperation"))) return 0;
  TmqUiHandle slider = horn ? WidgetByName("slRemDistance") : WidgetById(kVolumeSlider);
  if (slider == nullptr || tmq_ui_Ops(slider)->IsEnabled(slider) != 0) return 0;
  TmqUiRect b{};
  slider->GetBounds(slider, &b);
  // Unlike the facility panel's test, the first pixel row and column belong to the slider here:
  // with x 100 and width 50, presses from 100 to 149 count.
  if (event->x < b.x || event->x >= b.x + b.width || event->y < b.y || event->y >= b.y + b.height) return 0;
  if (horn) {
    g_map.horn = g_map.horn != 0 ? 0 : 1;
    SetButtonImages(WidgetByName("btnHorn"), g_map.horn != 0 ? 56080 : 56070);
  } else {
    // The slider was disabled, which goes with mute, so the toggle here means unmute. That is why
    // it can be enabled below without asking muted().
    toggle_mute();
    reset_knob();
  }
  Enable(slider, true);
  tmq_ui_UpdateModeButtonImages();
  MarkSettings();
  if (TmqSliderOps* s = slider_ops(slider)) s->SetSliderValue(slider, Setting(shared_set::kVolume));
  return 1;
}

void tmq_ui_StartUiTimer() {
  // The configured period counts in hundreds of the timer's unit, so 50 gives 5000. The cast comes
  // before the multiplication.
  StartTimer(TMQ_TIMER_UI, static_cast<uint32_t>(Config(shared_cfg::kUiTimerPeriod)) * 100, ui_timer_tick);
}

// The expanded flag is noted and cleared before updateRadioPanel is called, so the panel is
// updated in its folded state. Without an expanded panel just the timer starts again.
void tmq_ui_RestartUiTimer() {
  const bool expanded = g_map.radioPanelExpanded != 0;
  g_map.radioPanelExpanded = 0;
  tmq_ui_StartUiTimer();
  if (expanded) Call(S()->updateRadioPanel);
}

void tmq_ui_KillUiTimer() { KillTimer(TMQ_TIMER_UI); }

void tmq_ui_OnUiTimer(uintptr_t id) {
  // A hook that returns 0 takes the whole tick, including the step that stops the UI timer, so it
  // has to stop the timer itself if that is wanted.
  if (auto hook = Hook<TmqSharedTimerHookFn>(TMQ_HOOK_UI_TIMER); hook != nullptr && hook(TopName(), id) == 0) return;
  if (id == TMQ_TIMER_UI) {
    if (tmq_ui_IsOftenUsedPopupShown() != 0) tmq_ui_HideOftenUsedPopup();
    if (TopIs("A1")) {
      // Set before updateRadioPanel is called, as the counterpart of tmq_ui_RestartUiTimer, which
      // clears it. The panel itself is updated only while it is shown and the map is not being
      // browsed.
      g_map.radioPanelExpanded = 1;
      if (Ask(S()->mapBrowseMode, 0) == 0 && Ask(S()->fmPanelShown, 0) == 1) Call(S()->updateRadioPanel);
      RedrawTop(0);
    } else if (TopIs("B1")) {
      RedrawTop(0);
    }
    // Makes the UI timer fire once for a pause in use; the next toolbar click starts it again
    // through tmq_ui_RestartUiTimer.
    tmq_ui_KillUiTimer();
  }
  // Stands outside the id test, so on A1 the tips are renewed for other timer ids too.
  if (TopIs("A1")) {
    Call(S()->hideMapTips);
    Call(S()->selectMapTips, 2);
  }
}
