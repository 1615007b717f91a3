// What the gesture, track, drive and showcase pages and the map markers ask
// of the engine's modules, and the configured values they read. Every word
// may be null: a null reader answers 0 (or "none"), a null action does
// nothing, so a page whose module is missing still opens and closes.
#pragma once

#include <cstdint>

#include "hmi/map_panels/map_panels.h"

struct TmqMapPagesServices {
  // ---- map view ----
  int32_t (*viewKind)();  // 0 2-D north up, 1 2-D heading up, 2 3-D
  void (*setViewKind)(int32_t kind);
  int32_t (*scaleLevel)();
  int32_t (*lastScaleLevel)();
  void (*setScaleLevel)(int32_t level);
  void (*zoomIn)();    // the previous (finer) scale level
  void (*zoomOut)();   // the next (coarser) scale level
  int32_t (*isDay)();  // 1 while the map shows day colours
  void (*setBrowseMode)(int32_t mode);
  int32_t (*rotation)();  // degrees 0..359 of the map mode words
  void (*setRotation)(int32_t degrees);
  uint32_t (*modeBits)();  // bits 30-31 of the first map mode word, as 0..3
  void (*setModeBits)(uint32_t bits);
  void (*setMapStateFlag)(uint32_t bit, int32_t on);
  int32_t (*inSimulation)();  // 1 while the map runs a simulated drive
  int32_t (*junctionViewOn)();
  void (*setJunctionView)(int32_t on);
  int32_t (*pointInfo)(TmqMapPointInfo* out);  // the vehicle point; 0 filled
  int32_t (*refreshGuideCopy)();               // the HMI's guidance copy from route following
  // The visible map rectangle (left, top, right, bottom): 0 when available.
  int32_t (*viewRect)(int32_t out[4]);
  // A map point to the screen of the current view: 0 on success.
  int32_t (*mapToScreen)(const int32_t map[2], int32_t out[2]);
  // 3-D view: 2 when the point lies in the near window (full-size labels).
  int32_t (*nearWindow)(const int32_t screen[2]);
  // ---- simulated drive ----
  void (*simStart)();
  void (*simStop)();
  void (*simPause)(int32_t paused);
  int32_t (*simPaused)();  // 1 while paused or not moving
  void (*simFaster)();
  void (*simSlower)();
  int32_t (*simSpeedIndex)();  // -1 slowest, 1 fastest, 0 between
  // ---- voice ----
  int32_t (*volume)();
  void (*setVolume)(int32_t volume);
  void (*unmute)();
  void (*speak)(int32_t textNumber);  // a text of the string resource, spoken at once
  void (*click)();
  void (*repeatPrompt)();
  // ---- places and routes ----
  int32_t (*placeSet)(int32_t which);  // often-used place 0 home, 1 office: 1 when set
  int32_t (*routeKind)();              // the planner's current route kind
  void (*routeEnds)(int32_t start[2], int32_t destination[2]);
  void (*goHome)();
  void (*goOffice)();
  void (*planReturnTrip)();
  void (*showBusyText)(int32_t textNumber);
  void (*endTrackDisplay)();
  void (*setRouteMode)(uint8_t mode);  // the settings' route mode and its option string
  uint8_t (*routeMode)();
  void (*selectResourceSet)(int32_t set);
  void (*openNearby)(int32_t askRange);  // range page when asked, else the category page
  void (*openRouteDetail)();
  // ---- the plug-in's hooks: 0 when the hook handled the call ----
  int32_t (*gestureHook)(int32_t kind);
  int32_t (*gesturePictureHook)(int32_t kind);
  // ---- pictures and drawing on the main drawing window ----
  int32_t (*pictureSize)(int32_t picture, int32_t* width, int32_t* height);  // 0 when it exists
  void (*drawPicture)(int32_t picture, int32_t x, int32_t y, const int32_t clip[4]);
  // Text extent and drawing in a size, day or night style.
  int32_t (*textWidth)(const char16_t* text, int32_t size);
  void (*drawText)(const char16_t* text, const int32_t box[4], int32_t size, int32_t day);
  void (*sleepMs)(int32_t ms);
  void (*flushMouse)();  // pending mouse messages discarded
};
TmqMapPagesServices& tmq_hmi_MapPagesServices();

// The configured values of these pages that the configuration record
// carries in no named field yet (the volume range, the screen size and the
// map-mode bits are read from the record itself).
struct TmqMapPagesConfig {
  uint8_t mirrorGestures = 0;
  int32_t gestureDelayMs = 0;
  int32_t showcaseTickMs = 100;
  uint8_t markerFlag = 0;
  int32_t markerPoint[2] = {0, 0};
  char16_t markerLabel[19] = {};  // 38 bytes, terminated in the page's copy
};
TmqMapPagesConfig& tmq_hmi_MapPagesConfig();

void tmq_hmi_ResetMapPagesServices();

// The entries of the pages in the all-pages table.
inline constexpr int TMQ_A0_PAGE_ENTRY = 0;
inline constexpr int TMQ_A2_PAGE_ENTRY = 2;
inline constexpr int TMQ_A5_PAGE_ENTRY = 3;
inline constexpr int TMQ_A6_PAGE_ENTRY = 4;
inline constexpr int TMQ_B0_PAGE_ENTRY = 5;

// Fills the module services and gives the entries of A0, A2, A5, A6 and B0
// the pages' handlers; the map markers join the map's page overlays.
void tmq_hmi_JoinMapPages();
