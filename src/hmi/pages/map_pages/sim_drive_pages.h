// The simulated drive page A5 and the demonstration drive page A6: map pages
// that run a simulated drive along the planned route with the map screen's
// guidance panels; A5 with pause, speed, stop, junction-view and prompt
// buttons, A6 with pause, stop and junction-view buttons only.
#pragma once

#include <cstdint>

#include "hmi/map_panels/map_panels.h"
#include "ui/model.h"

inline constexpr int32_t TMQ_A5_PAGE_ID = 16693;  // 'A' and '5'
inline constexpr int32_t TMQ_A6_PAGE_ID = 16694;  // 'A' and '6'

enum : int32_t {
  kA5PlayPrompt = 1,
  kA5DecSpeed = 2,
  kA5IncSpeed = 3,
  kA5Pause = 4,
  kA5Stop = 5,
  kA5ShowJv = 6,
  kA5HideJvFirst = 7,
  kA5HideJvLast = 11,
  kA5Parking = 12,
  kA5SpeedIndicator = 13,
  kA5OftenUsed = 14,
  kA5PlayPrompt1 = 15,
};
enum : int32_t {
  kA6Pause = 2,
  kA6Stop = 3,
  kA6ShowJv = 4,
  kA6HideJvFirst = 5,
  kA6HideJvLast = 7,
  kA6OftenUsed = 8,
};

// Pictures of the pause button and the speed indicator.
inline constexpr uint32_t kSimPauseImage = 11260, kSimResumeImage = 11270;
inline constexpr uint32_t kSimSlowestImage = 11220, kSimBetweenImage = 11230, kSimFastestImage = 11240;

// The words of both pages (zero at start-up).
struct TmqSimDrivePage {
  int32_t lastCommand;
  int32_t focusedJvButton;
  int32_t showJvRemembered;  // "btnShowJv" was visible when the drive paused
  int32_t pausedByPage;      // A5 paused the drive for the route detail list
  int32_t focusLatch;
  int32_t restoreJv[2];  // 1: the status panel or the backdrop button switched the junction view off
  bool cacheValid;
  TmqMapPointInfo cachedInfo;
  int32_t keyMode, keyJv, keyHidden;
  // A6: the route mode and the view before the drive (-1: the view was left alone).
  uint8_t savedRouteMode;
  int32_t savedViewKind, saved2dLevel, saved3dLevel;
};
TmqSimDrivePage& tmq_hmi_SimDrivePage();
TmqSimDrivePage& tmq_hmi_DemoDrivePage();

const char* tmq_hmi_A5_GetLayoutName();
void tmq_hmi_A5_OnInit(TmqUiHandle page);
int32_t tmq_hmi_A5_OnCommand(TmqUiHandle widget);
void tmq_hmi_A5_OnActivate(TmqUiHandle page);
int32_t tmq_hmi_A5_OnInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_A5_OnBeforeDraw(TmqUiHandle page);
void tmq_hmi_A5_OnAfterDraw(TmqUiHandle page);
void tmq_hmi_A5_OnExit(TmqUiHandle page);

const char* tmq_hmi_A6_GetLayoutName();
void tmq_hmi_A6_OnInit(TmqUiHandle page);
int32_t tmq_hmi_A6_OnCommand(TmqUiHandle widget);
void tmq_hmi_A6_OnActivate(TmqUiHandle page);
// The often-used popup closes on any press outside it (the menu openers' form).
int32_t tmq_hmi_A6_OnInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_A6_OnBeforeDraw(TmqUiHandle page);
void tmq_hmi_A6_OnAfterDraw(TmqUiHandle page);
void tmq_hmi_A6_OnExit(TmqUiHandle page);

// The map's callbacks of both pages: the start and the end of a drag or a
// continuous action hide and show the controls; a press is consumed while
// the popup is open or the controls are hidden.
int32_t tmq_hmi_SimDrive_OnMapTouch(const TmqUiEvent* event);
int32_t tmq_hmi_SimDrive_OnDragStart();
int32_t tmq_hmi_SimDrive_OnDragEnd();
