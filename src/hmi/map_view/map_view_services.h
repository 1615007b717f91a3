// What the map-page services ask of the map view, route planning, positioning,
// the picture and drawing services and the pages, and the part of the HMI state
// they keep between frames. Every service word may be null: the step that needs
// it is skipped (a null reader answers "none").
#pragma once

#include <cstdint>

#include "loc/module.h"

// Surface ids of the UI.
inline constexpr int kHmiSurfaceScreen = -1024;
inline constexpr int kHmiSurfaceMain = -1023;

// The map's vehicle record (map slot 25) for one window.
struct TmqMapVehicleRecord {
  int16_t vehicleX, vehicleY;
  int16_t browseX, browseY;
  int16_t heading;  // degrees anticlockwise from east
  uint8_t browseVisible;
  uint8_t vehicleVisible;
};

// The map's centre-distance answer (map slot 24): metres and two screen points
// (vehicle first, browse centre second).
struct TmqMapCentreLine {
  int32_t metres;
  int32_t from[2];
  int32_t to[2];
};

// A road record of the route's ends (route slot 74).
struct TmqMapRouteEndRoad {
  int32_t plan[2];
  int32_t roadA[2];
  int32_t roadB[2];
};

// Text drawing: the box (left, top, right, bottom) and how.
struct TmqMapTextStyle {
  uint32_t colour;
  int32_t font;
  int32_t align;
};

struct TmqMapViewServices {
  // Map view.
  int (*viewKind)();
  int (*scaleLevel)();
  int (*browseMode)();
  int (*isDay)();  // 1 while the map shows day colours
  uint32_t (*modeWord1)();
  int (*routeViewFlag)();
  int (*vehicle)(int window, TmqMapVehicleRecord* out);        // 0 on success
  int (*placeScreenPos)(int type, int index, int32_t out[2]);  // 0 on success
  int (*mapToScreen)(const int32_t map[2], int32_t out[2]);    // 0 inside the view
  int (*centreDistance)(TmqMapCentreLine* out);                // 0 on success
  int (*viewRect)(int32_t out[4]);                             // visible map rectangle (map units)
  int (*centre)(int type, int32_t out[2]);                     // 0 vehicle, 1 browse, 2 shown
  int (*setDayNightMode)(int mode);
  void (*redrawMapAll)();  // the whole map drawn afresh (after its colours changed)
  int (*setViewKind)(int kind);
  int (*setScaleLevel)(int level);
  int (*setBrowseMode)(int mode);
  int (*setCentre)(int type, const int32_t point[2]);
  // Route planning.
  int (*routeStatus)();
  int (*routeStart)(int32_t out[2]);
  int (*routeDestination)(int32_t out[2]);
  int (*viaCount)();
  int (*viaPoint)(int index, int32_t out[2]);
  int (*avoidCount)();
  int (*routeEndRoad)(int index, TmqMapRouteEndRoad* out);                 // 0 on success
  int32_t (*mapDistance)(int32_t x1, int32_t y1, int32_t x2, int32_t y2);  // metres
  // Positioning: the last input (satellites, valid bit, fix time, fix); 0 on success.
  int (*rawInput)(int16_t* satellites, int16_t* valid, plat::SystemTime* time, TmqGpsFix* fix);
  // Pictures and drawing (surface ids as above).
  int (*pictureSize)(int32_t picture, int32_t* width, int32_t* height);     // 0 when the picture exists
  void (*drawPicture)(int32_t picture, int32_t x, int32_t y, int surface);  // top-left corner
  void (*drawLine)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width, int surface);
  void (*drawText)(const char* text, const int32_t box[4], const TmqMapTextStyle& style, int surface);
  // Pages.
  int (*topPageName)(char* out, int size);                // 0 without a page
  int (*pageHasWidget)(const char* name);                 // 1 when the top page has it
  int (*widgetBounds)(const char* name, int32_t out[4]);  // 1 with x, y, width, height of a visible widget
  int (*layerBounds)(const char* name, int32_t out[4]);   // 1 with the bounds of a visible layer
  void (*pageOverlays)(int surface);
  void (*drawClock)(int surface);
  // The frame offered to the image share (section mask) and to the plug-in.
  void (*shareFrame)(uint32_t mask, const void* view, int surface);
  void (*pluginAfterFrame)(const void* view, int surface);
  int (*pluginViewLayout)(uint32_t* status, void* rects, void* params, void* camera);  // hook 67
  int (*pluginMapEvent)(int type, intptr_t value);               // hook 42: 0 handled, else not (null: not installed)
  int (*pluginDefaultValue)(int kind, int index, int32_t* out);  // hook 65: 0 with the value
  void (*announceDistrict)(intptr_t value);
  void (*drawClosures)(intptr_t window);
  void (*showPointDetails)(int32_t index);
  int (*selectedEntry)();  // the search state's selected address-book entry (-1 none)
  int (*splitSuppressed)();
  uint32_t (*guideJunctionBits)();  // non-zero while the guide state shows a junction
  int (*guideObjectsAhead)();
  void (*saveSettings)();  // the settings part of the parameter file
  int (*guideViewKind)();  // the guide state's view kind
  // Window timers of the main window: the callback runs on the UI thread every period.
  int (*setTimer)(int id, int periodMs, void (*callback)());
  int (*killTimer)(int id);
  // Widgets of the top page, speech and the page redraw.
  void (*setWidgetVisible)(const char* name, int visible);
  void (*focusWidget)(const char* name);
  void (*speakText)(int32_t textNumber, int priority);
  void (*redraw)(int full);
  void (*setClip)(const int32_t* rect, int surface);  // left, top, right, bottom; null: the whole surface
};

TmqMapViewServices& tmq_hmi_MapViewServices();
void tmq_hmi_ResetMapViewServices();

// The map-page part of the HMI state.
struct TmqMapViewState {
  int32_t mapArea[4];    // left, top, right, bottom on the screen
  int16_t rotationStep;  // non-zero while the map is rotated by hand
  uint8_t atlas;         // the atlas map area is in use
  // Sky band scrolling.
  int32_t skyDirection;
  int32_t skyOffset;
  int32_t skyHeading;
  uint8_t skyHeadingKnown;
  int skySurface;
  uint8_t dayNightTimerStarted;
  uint8_t toolbarsHidden;
  uint8_t barVariant;  // the bottom bar's widget set: 0 the first, 1 the second, any other both
};
TmqMapViewState& tmq_hmi_MapViewState();
// The HMI map area; before the pages have laid one out, the whole screen.
void tmq_hmi_MapArea(int32_t out[4]);

// Configuration and settings bytes (null records read as 0).
uint8_t tmq_hmi_MapCfgU8(int offset);
uint16_t tmq_hmi_MapCfgU16(int offset);
int32_t tmq_hmi_MapCfgI32(int offset);
uint8_t* tmq_hmi_MapSettings();
int32_t tmq_hmi_MapScreenWidth();
int32_t tmq_hmi_MapScreenHeight();
// Picture id of a UI bitmap number.
inline constexpr int32_t tmq_hmi_BitmapPicture(int32_t bitmap) { return bitmap * 100; }
// Draws a picture centred on a point (nothing when the picture is missing).
void tmq_hmi_DrawPictureCentred(int32_t picture, int32_t x, int32_t y, int surface);
// The 3-D offset of a scale level of the 3-D heading-up view (0 above level 3).
int32_t tmq_hmi_ThreeDOffset(int level);
