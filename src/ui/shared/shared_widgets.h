// The shared widgets of the HMI pages: the message boxes, the map screen's
// overlays and toolbars, and the on-screen keyboard with its input selectors.
// They act on the page on top of the page manager through the widgets'
// resource ids and names, and reach the rest of the HMI (settings and
// configuration records, voice prompts, route planning, input and search
// services, the map view) through one services record that the HMI installs.
// Every service may be null: the step that needs it is then left out.
#pragma once

#include <cstdint>

#include "ui/model/ui_types.h"
#include "ui/pages/page.h"

// Byte positions of the settings record the shared widgets read and write.
namespace shared_set {
inline constexpr int kRouteOverviewMode = 2;
inline constexpr int kRoutePreference = 4;
inline constexpr int kInputMethod = 5;  // 0 pinyin, 1 digits, 2 strokes, 3 handwriting
inline constexpr int kSortOrder = 6;    // 0 suggested, 1 distance
inline constexpr int kSceneMode = 7;    // 1..3
inline constexpr int kMute = 11;
inline constexpr int kVolume = 12;
inline constexpr int kZoom2d = 2034;
inline constexpr int kZoom3d = 2035;
inline constexpr int kViewMode = 2036;  // 0 north up, 1 heading up, 2 3-D
inline constexpr int kFmAutoListen = 2045;
inline constexpr int kSatelliteSystem = 2154;
inline constexpr int kKeyboardLayout = 2174;
inline constexpr int kSize = 6464;
}  // namespace shared_set

// Byte positions of the configuration record the shared widgets read.
namespace shared_cfg {
inline constexpr int kSatelliteVariant = 213;
inline constexpr int kFourSText = 228;       // GBK text of the 4S button
inline constexpr int kMinimiseButton = 359;  // 1 disables, 2 hides "btnMinimize"
inline constexpr int kVolumeLow = 460;       // u16
inline constexpr int kVolumeHigh = 462;      // u16
inline constexpr int kQuickMark = 477;
inline constexpr int kFmMode = 486;
inline constexpr int kMinimiseBehaviour = 1193;
inline constexpr int kUiTimerPeriod = 1259;  // 100 ms units
inline constexpr int kKeyFocus = 1263;
inline constexpr int kFourSVariant = 1271;
inline constexpr int kSize = 1648;
}  // namespace shared_cfg

// Window timers of the main window the shared widgets run.
enum : uintptr_t {
  TMQ_TIMER_UI = 1,
  TMQ_TIMER_KEYWORD_SEARCH = 3,
  TMQ_TIMER_HIGHWAY_PANEL = 10,
  TMQ_TIMER_MESSAGE_BOX = 13,
};

// The dialog pages the message boxes are shown on.
enum : int32_t { TMQ_DLG_D1 = 0, TMQ_DLG_D2 = 1, TMQ_DLG_D21 = 2, TMQ_DLG_D3 = 3, TMQ_DLG_PAGES = 4 };

// Plug-in hooks the shared widgets offer their work to (numbers of the
// plug-in's hook table).
enum : int32_t {
  TMQ_HOOK_TOOLBAR = 4,
  TMQ_HOOK_MAP_OVERLAY_BOUND = 5,
  TMQ_HOOK_GUIDANCE_BOUND = 6,
  TMQ_HOOK_UI_TIMER = 17,
  TMQ_HOOK_BOTTOM_BAR = 22,  // (0): handled, the GPS icons are left alone
  TMQ_HOOK_TIMED_BOX = 26,
  TMQ_HOOK_MESSAGE_BOX = 27,
};
using TmqSharedDialogHookFn = int32_t (*)(TmqUiHandle dialog);
using TmqSharedBindHookFn = int32_t (*)(TmqUiHandle page, TmqUiClickFn handler);
using TmqSharedIdHookFn = int32_t (*)(int32_t id);
using TmqSharedTimerHookFn = int32_t (*)(const char* topPage, uintptr_t id);

// A point of the map in the map view's units.
struct TmqSharedPoint {
  int32_t x, y;
};

// The keyword input the keyboard writes into (owned by the input pages).
struct TmqSharedInput {
  char16_t* keyword;  // UTF-16, terminated
  int32_t capacity;   // characters of the keyword buffer
  int32_t cursor;
  const char16_t* recognised;  // the last recognised handwriting text
  int32_t searchKind;
  uint8_t searchPending;
};

struct TmqSharedServices {
  uint8_t* settings;     // the settings record (shared_set)
  uint8_t* config;       // the configuration record (shared_cfg)
  uintptr_t mainWindow;  // the main window, owner of the page services' timers
  // The plug-in's hook of a number (cast to its form), null when none is set.
  void* (*pluginHook)(int32_t number);
  void (*markSettings)(uint32_t flags);

  // ---- message boxes ----
  // The handlers of the dialog pages D1, D2, D21 and D3.
  const TmqPageDescriptor* dialogPages[TMQ_DLG_PAGES];
  const TmqPageDescriptor* routeOverviewPage;  // B04
  uint8_t* dialogRefresh;                      // while set, the periodic refresh leaves dialog pages alone
  const char16_t* (*loadString)(int32_t number);
  void (*playPromptText)(const char16_t* text, int32_t kind);
  void (*finishTrackAndShowMap)();
  void (*clearRecalcFlag)();
  int32_t (*planRoute)(int32_t kind, int32_t flag, int32_t preference);
  TmqUiClickFn onClosureBoxOk;
  void (*tellClosureNotAvoidable)();
  void (*clearRoutePlanInputs)(uint32_t mask);  // route planning slot 4
  void (*prepareAvoidRoads)();
  void (*dropRoute)();        // route planning slot 5
  void (*saveRouteParams)();  // route planning slot 37

  // ---- keyboard and input selectors ----
  TmqSharedInput* input;
  void (*setInputText)(uint32_t code);  // a character, or 0x10000 to delete
  void (*deleteStroke)();
  void (*clearPendingHandwriting)();
  void (*updateAssociations)();
  void (*onStrokeKey)(int32_t id);
  void (*onCandidateKey)(int32_t id);
  void (*addKeywordHistory)(const char16_t* keyword);
  void (*startKeywordSearch)();
  void (*startKeywordSearchKind3)();
  void (*startKeywordSearchKind4)();
  void (*switchInputMethod)(int32_t searchKind);
  void (*clearCandidates)();
  void (*refreshCandidates)();
  void (*poiResort)(int32_t order);  // the POI module's slot 7
  void (*updateShiftKeyIcon)();
  void (*setSortIcons)(int32_t a, int32_t b);
  void (*showKeyboardForMode)();
  void (*inputModeIcon)();
  void (*closePadPopups)();
  void (*showKeywordHistory)(int32_t direction);
  void (*resetHandwritingPad)();
  void (*showHandwritingKeyboard)();
  void (*refreshResultList)();
  // The search handler of an edit box (its slot 64 form), null when none.
  int32_t (*editSearchHandler)(TmqUiHandle editBox, int32_t kind);

  // ---- map screen ----
  int32_t (*mapBrowseMode)();
  void (*mapSetViewKind)(int32_t kind);
  int32_t (*mapViewKind)();
  int32_t (*mapDriveMode)();  // 2 during a simulated drive
  void (*mapSetFollow)(int32_t flag);
  int32_t (*mapFollow)();
  int32_t (*mapScaleLevel)();
  int32_t (*mapMaxScaleLevel)();
  void (*mapScaleDown)();
  void (*mapScaleUp)();
  void (*mapFullRedraw)();
  void (*playClickPrompt)();
  void (*voiceSetMute)(int32_t mute);
  int32_t (*voiceMuteState)();
  void (*voiceSetVolume)(int32_t volume);
  void (*voiceFacilityPrompt)();
  void (*applyRouteOptionString)(int32_t sceneMode);
  void (*openPage)(const char* name);  // the HMI's page of that name, opened on top
  void (*setPageTransition)(int32_t kind);
  void (*toolbarGoHome)();
  void (*toolbarGoOffice)();
  void (*broadcastState)(int32_t state);
  int32_t (*planReturnTrip)();
  // The home (0) and office (1) places: 1 when set.
  int32_t (*oftenUsedPlaceSet)(int32_t index);
  int32_t (*headingDegrees)();  // the vehicle's heading, 0..359
  // Facilities of the guidance panel: their count, the kind bits of one, the flags.
  int32_t (*facilityCount)();
  int32_t (*facilityKind)(int32_t index);
  int32_t (*facilityFlags)();
  int32_t (*timedDayNightMode)();
  void (*speakHmiText)(int32_t number, int32_t kind);
  void (*flushInputMessages)();
  int32_t (*minimisePermitted)();
  // The FM module: the stations of its list (1-based), remembering a chosen
  // one, tuning, the current frequency, the radio start.
  int32_t (*fmStationCount)();
  void (*fmRememberStation)(int32_t station);
  void (*fmResetTuning)();
  void (*fmTuneStation)(int32_t station);
  void (*fmMakeStationCurrent)(int32_t station);
  void (*fmStartRadio)(int32_t flag);
  void (*showFmAutoListen)();
  void (*updateRadioPanel)();
  int32_t (*fmPanelShown)();
  // The map centre (type 2) and a browse centre to set (type 1).
  int32_t (*mapCentre)(TmqSharedPoint* out);
  void (*mapSetBrowseCentre)(const TmqSharedPoint* point);
  // The point the page of that name shows and its name (31 characters and a terminator); 1 when found.
  int32_t (*pagePoint)(const char* page, TmqSharedPoint* point, char16_t* name);
  void (*clearTipWord)();
  // The POI module's name for a point (31 characters and a terminator).
  void (*poiNameAt)(const TmqSharedPoint* point, char16_t* name, int32_t capacity);
  // The user-camera store: a camera within 50 m (negative: none), add (0 accepted), write.
  int32_t (*cameraFindNear)(const TmqSharedPoint* point);
  int32_t (*cameraAdd)(const void* record);
  void (*cameraWrite)();
  // The status bar: the HMI state's system-time-hidden flag, the satellite
  // system in use (run state), the location module's fix, picture widths.
  const uint8_t* systemTimeHidden;
  uint8_t* satelliteInUse;
  int32_t (*gpsFix)();  // 1 with a fix that is not flagged
  // The HMI state's rotation step: the degrees the showcase page B0 turns the map by a tick.
  int16_t* rotationStep;
  int32_t (*pictureWidth)(uint32_t picture);
  void (*markChangedGuidanceWidgets)();
  void (*updateReturnPoiButton)();
  void (*hideMapTips)();
  void (*selectMapTips)(int32_t group);
};

// The record in use (never null; all members null until installed).
TmqSharedServices* tmq_ui_SharedServices();
void tmq_ui_SetSharedServices(const TmqSharedServices* services);  // null clears

// ---- message boxes ----
inline constexpr uint32_t TMQ_MBOX_TAG = 0x786F424D;  // "MBox" read as a little-endian word
inline constexpr uint32_t TMQ_MBOX_PLAIN = 2012290, TMQ_MBOX_TIMED = 2012291;
struct TmqTimedBoxState {
  int32_t timeout, elapsed, kind, focus, marker;
};
TmqTimedBoxState* tmq_ui_TimedBoxState();
int32_t tmq_ui_ShowMessageBox(int32_t icon, uint32_t titlePicture, int32_t kind, const char16_t* title,
                              const char16_t* text, int32_t focus, TmqUiClickFn onButton1, TmqUiClickFn onButton2,
                              TmqUiClickFn onButton3, TmqUiClickFn onButton4);
int32_t tmq_ui_ShowTimedMessageBox(int32_t icon, uint32_t titlePicture, int32_t kind, const char16_t* title,
                                   const char16_t* text, int32_t timeoutMs, int32_t focus, TmqUiClickFn onButton1,
                                   TmqUiClickFn onButton2, TmqUiClickFn onButton3, TmqUiClickFn onButton4);
void tmq_ui_LayoutMessageText(const char16_t* text, int32_t icon);
void tmq_ui_LayoutTimedText(const char16_t* text, int32_t icon, int32_t kind);
// The picture of an icon kind (16, 32, 48, other).
uint32_t tmq_ui_MessageIconPicture(int32_t icon);
void tmq_ui_TimedBoxTick();
void tmq_ui_ShowCountdown(int32_t remainingMs);
void tmq_ui_PressDefaultButton();
int32_t tmq_ui_ShowRouteOverview();
int32_t tmq_ui_OnReplanBoxOk();
int32_t tmq_ui_ReplanAvoidingClosures();
int32_t tmq_ui_CancelRouteAndHome();

// ---- keyboard and input selectors ----
int32_t tmq_ui_BindKeyboard(TmqUiHandle page, TmqUiClickFn handler);
void tmq_ui_ShowKeyboardLayer();
void tmq_ui_SetLayerResId(uint32_t layerId, uint32_t id);
void tmq_ui_SetWidgetResId(uint32_t widgetId, uint32_t id);
void tmq_ui_SetToggleCheckedById(uint32_t id, int32_t checked);
void tmq_ui_BindInputSelectors();
int32_t tmq_ui_HandleKeyboardKey(int32_t id);

// ---- map screen overlays and toolbars ----
int32_t tmq_ui_BindMapOverlay(TmqUiHandle page, TmqUiClickFn handler);
int32_t tmq_ui_BindNaviButtons(TmqUiHandle page, TmqUiClickFn handler, int32_t addressBookVariant);
int32_t tmq_ui_BindRadioWidgets(TmqUiHandle page, TmqUiClickFn handler);
int32_t tmq_ui_BindGuidanceWidgets(TmqUiHandle page, TmqUiClickFn handler);
int32_t tmq_ui_NoPageHook(TmqUiHandle page, TmqUiClickFn handler);
int32_t tmq_ui_HandleMapToolbar(int32_t id);
void tmq_ui_RefreshZoomWidgets();
void tmq_ui_UpdateZoomButtons();
void tmq_ui_UpdateScaleImage();
void tmq_ui_UpdateCompass();
// The status and bottom bar on each refresh of the map pages: 1 when the
// system time stays hidden and nothing else was done.
int32_t tmq_ui_RefreshBottomBar();
void tmq_ui_UpdateModeButtonImages();
void tmq_ui_BindHomeOfficeButtons();
void tmq_ui_ShowOftenUsedPopup(int32_t show);
void tmq_ui_HideOftenUsedPopup();
int32_t tmq_ui_IsOftenUsedPopupShown();
int32_t tmq_ui_IsLayer2013005Visible();
int32_t tmq_ui_TopPageIsNotB8B9();
int32_t tmq_ui_HighwayPanelSize();
void tmq_ui_HighwayPanelTimeout();
int32_t tmq_ui_HitToolbarButtons(TmqUiHandle page, const TmqUiEvent* event);
void tmq_ui_SetupSliderWidget();
int32_t tmq_ui_OnVolumeChanged(TmqUiHandle slider, int32_t value);
int32_t tmq_ui_OnVolumeClick(TmqUiHandle slider);
void tmq_ui_StartUiTimer();
void tmq_ui_RestartUiTimer();
void tmq_ui_KillUiTimer();
void tmq_ui_OnUiTimer(uintptr_t id);
int32_t tmq_ui_OnDisabledVolumeTouch(const TmqUiEvent* event);
// Flags of the map screen kept between its pages.
struct TmqMapScreenState {
  uint8_t toolbarsCollapsed;
  uint8_t radioPanelExpanded;
  uint8_t volumeChanged;
  uint8_t highwayPanelSize;  // 0 none, 1 large, 2 middle, 3 small
  uint8_t horn;
  int32_t followWords[2];
};
TmqMapScreenState* tmq_ui_MapScreenState();
