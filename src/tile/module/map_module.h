// The map-view module: the state of the map view between frames (mode words,
// redraw and update-control words, the view block, scale levels, browse centre,
// rotation, frame backup), its interface table TmqHcMapApi (registry id 0) with the
// core-lock wrappers, start-up, the per-fix update with change detection, scale
// levels and the junction zoom, centre, browse, drag and rotation, map and screen
// conversions, drawing into a caller buffer, the day/night decision and the tile-key
// and POI-class queries. The module draws a frame's layers through one seam, the
// frame drawer (tmq_hc_map_SetFrameDrawer); the default clears the window to the
// style's background.
#pragma once

#include <cstdint>

#include "core/api_tables.h"
#include "core/core_block.h"
#include "dal/aux_db.h"
#include "tile/renderer.h"

struct TmqRevisedPosition;

// Status codes of the module.
enum : int {
  kMapOk = 0,
  kMapNoMemory = 3,
  kMapBadArgument = 22,
  kMapNoHostCallbacks = 25,
  kMapLocked = 28,
  kMapNoEvent = 29,
  kMapNotReady = 33,
  kMapIndex = 37,
  kMapNotAutoZoom = 41,
  kMapNotBrowsing = 44,
  kMapSimulation = 52,
  kMapDataMissing = 60,
  kMapDataBad = 63,
  kMapNoData = 205,
  kMapNothingToDraw = 72,
  kMapSkipped = 73,
  kMapBusy = 76,
};

// Mode word 1 fields.
inline constexpr uint32_t kMode1NaviMask = 3u;
inline constexpr int kMode1BrowseShift = 2;
inline constexpr int kMode1ViewKindShift = 4;
inline constexpr int kMode1DayNightShift = 6;
inline constexpr int kMode1DayHourShift = 8;     // 5 bits
inline constexpr int kMode1DayMinuteShift = 13;  // 6 bits
inline constexpr int kMode1NightHourShift = 19;  // 5 bits
inline constexpr int kMode1NightMinuteShift = 24;  // 6 bits
inline constexpr int kMode1StyleShift = 30;
inline constexpr uint32_t kMode1Start = 0x980700u;
// Mode word 2 fields.
inline constexpr int kMode2Level2dShift = 1;
inline constexpr int kMode2Level3dShift = 6;
inline constexpr int kMode2HeadingShift = 11;  // 9 bits, the vehicle heading (see TmqHcMapPosition)
inline constexpr uint32_t kMode2RouteView = 1u << 20;
inline constexpr int kMode2AnimStepShift = 21;  // 7 bits
inline constexpr int kMode2AutoZoomShift = 28;
inline constexpr uint32_t kMode2Start = 0x15300085u;

// Redraw word bits.
inline constexpr uint32_t kRedrawAvoidedRoads = 1u << 2;  // display switch: draw the avoided roads
inline constexpr int kRedrawBrowseRoadShift = 3;
// Browse-road results (redraw bits 3-5, slot 18).
enum : int {
  kBrowseRoadOnRoute = 0,       // the road was highlighted
  kBrowseRoadNone = 1,          // no road near the centre, or not on the route
  kBrowseRoadNoRoute = 2,       // no planned route
  kBrowseRoadNotBrowsing = 3,   // not in browse mode 1, or a drag in progress
  kBrowseRoadAvoidedShown = 4,  // the avoided roads were drawn instead
};
inline constexpr int kRedrawRotationShift = 10;  // 9 bits
inline constexpr int kRedrawStageShift = 19;     // 2 bits
inline constexpr uint32_t kRedrawThirdView = 1u << 21;
inline constexpr uint32_t kRedrawDay = 1u << 22;
inline constexpr int kRedrawGestureShift = 23;  // 2 bits
inline constexpr uint32_t kRedrawFull = 1u << 28;
inline constexpr uint32_t kRedrawLinkedGl = 1u << 29;
inline constexpr uint32_t kRedrawBackupValid = 1u << 30;
inline constexpr uint32_t kRedrawQuality = 1u << 31;
inline constexpr int kRedrawPlacesShift = 6;  // 2 bits: 0 off, 3 symbols only, else symbols and numbers
inline constexpr uint32_t kRedrawAreaPolygons = 1u << 8;
inline constexpr uint32_t kRedrawHistoryTracks = 1u << 9;
// The clip locks of the third, linked and main window (kept in clipLocks, a
// word of their own: the redraw word is changed on other threads meanwhile).
inline constexpr uint32_t kRedrawThirdClipLock = 1u << 25;
inline constexpr uint32_t kRedrawLinkedClipLock = 1u << 26;
inline constexpr uint32_t kRedrawMainClipLock = 1u << 27;

// Update control word bits.
inline constexpr uint32_t kCtlRouteMarkers = 1u << 0;
inline constexpr uint32_t kCtlMarkersInGlScene = 1u << 2;
inline constexpr uint32_t kCtlHideMarkers = 1u << 3;
inline constexpr uint32_t kCtlOftenUsedPlaces = 1u << 20;
inline constexpr uint32_t kCtlRouteOptionA = 1u << 21;
inline constexpr uint32_t kCtlRouteOptionB = 1u << 22;
inline constexpr uint32_t kCtlGlLayerPass = 1u << 26;
inline constexpr int kCtlFeatureLayerShift = 28;  // 2 bits
inline constexpr uint32_t kCtlGuard = 1u << 12;
inline constexpr uint32_t kCtlEnabled = 1u << 18;
inline constexpr uint32_t kCtlBrowseMoved = 1u << 23;
inline constexpr uint32_t kCtlGlScene = 1u << 24;
inline constexpr uint32_t kCtlSnapshot = 1u << 25;
inline constexpr uint32_t kCtlFillArea = 1u << 27;

// State flags word bits.
inline constexpr uint32_t kFlagRoadZoom = 1u << 0;
inline constexpr int kFlagRoadZoomLevelShift = 1;
inline constexpr uint32_t kFlagRoadZoomWithTrack = 1u << 6;
inline constexpr uint32_t kFlagSharedLevel = 1u << 10;
inline constexpr uint32_t kFlagGuideView = 1u << 11;
inline constexpr uint32_t kFlagBackupAllowed = 1u << 12;

// Last drawn parameters bits.
inline constexpr uint32_t kLastParamsChanged = 1u << 11;
inline constexpr uint32_t kLastViewChanged = 1u << 12;

// Packed view-parameter word bits.
inline constexpr uint32_t kPackedDay = 1u << 8;
inline constexpr uint32_t kPackedRouteView = 1u << 15;
inline constexpr int kPackedLevelShift = 16;
inline constexpr uint32_t kPackedOverview = 1u << 22;
inline constexpr uint32_t kPackedGlOverlay = 1u << 31;

inline constexpr uint32_t kOverviewOn = 1u << 14;

// Interface slots the module and its callers name.
enum : int {
  kMapSlotGetMapState = 0,
  kMapSlotSetMapState = 1,
  kMapSlotGetModeWords = 2,
  kMapSlotSetModeWords = 3,
  kMapSlotGetDisplayParams = 4,
  kMapSlotSetDisplayParams = 5,
  kMapSlotSetBrowseMode = 11,
  kMapSlotGetBrowseMode = 12,
  kMapSlotSetViewKind = 13,
  kMapSlotPrevLevel = 29,
  kMapSlotNextLevel = 30,
  kMapSlotSetLevel = 31,
  kMapSlotGetLevel = 32,
  kMapSlotMapToScreen = 47,
  kMapSlotScreenToMap = 49,
  kMapSlotSetCenter = 55,
  kMapSlotGetCenter = 57,
  kMapSlotCenterOnPoint = 62,
  kMapSlotDrag = 63,
  kMapSlotAnimate = 64,
  kMapSlotUpdateNow = 65,
  kMapSlotRouteOverview = 66,
  kMapSlotSetRotation = 67,
  kMapSlotDrawToBuffer = 68,
  kMapSlotRedrawAll = 69,
  kMapSlotTileKeys = 71,
  kMapSlotHostFirst = 75,
  kMapSlotViewParamHook = 75,
  kMapSlotAfterViewHook = 76,
  kMapSlotGuideViewHook = 77,
  kMapSlotNotify = 97,
  kMapSlotRendererEvent = 98,
  kMapSlotHostLast = 100,
  kMapSlotSetHostParams = 101,
  kMapSlotGetHostParams = 102,
  kMapSlotGlViewScale = 103,
  kMapSlotCount = 124,
};

inline constexpr int kHostParamCount = 26;
inline constexpr int kQuadKeySlotBytes = 24;  // room for 21 digits, the terminator and padding
inline constexpr int kMaxQuadZoom = 21;

// The five words of slots 2 and 3.
struct TmqHcMapModeWords {
  uint32_t mode1;
  uint32_t mode2;
  uint32_t reserved;
  int32_t browseX;
  int32_t browseY;
};

// The view block, compared whole between frames.
struct TmqHcMapViewBlock {
  int32_t viewValueA;
  int16_t pitch;
  int16_t fieldOfView;
  int32_t viewArea[4];  // linked window: left, top, right, bottom (inclusive)
  int16_t centreX;      // screen position of the map centre
  int16_t centreY;
  int32_t drawRect[4];  // drawing rectangle of the road-ahead view
  int16_t thirdColumn;
  int16_t thirdRow;
};

struct TmqHcMapViewRecord {
  int16_t centreX, centreY;
  int32_t viewArea[4];
  int32_t x, y;
  int32_t viewValueA;
  uint8_t viewKind;
  uint8_t day;
  int16_t rotation;
  int16_t pitch;
  int16_t fieldOfView;
  int32_t scale;
};

// The vehicle's current position as positioning and guidance leave it.
struct TmqHcMapPosition {
  int32_t x, y;
  // Degrees 0..359 anticlockwise from east (90 north); positioning's compass
  // bearing c is (450 - c) mod 360 here.
  // Heading-up turns the map by (450 - heading) mod 360, the compass bearing of
  // travel, which the renderer puts at the top of the screen.
  int32_t heading;
  uint32_t link;
  uint8_t naviState;
  uint8_t roadKind;     // matched road kind (0 the main kind of the junction zoom)
  uint8_t matchClass;   // 1 matched on a road
  uint8_t hasFix;
};

struct TmqHcMapJunctionZoom {
  uint16_t flags;  // bit 0 approach, 1 leaving, 2 user override, 3 announced
  int16_t restoreLevel;
  int16_t roadSavedLevel;
  int16_t pausedLevel;
  int32_t pausedOffset;
  int32_t offset;
  int32_t reserved0;
  int32_t approachStep2, approachStep3;
  int32_t reserved1;
  int32_t leaveStep1, leaveStep2;
  int32_t leaveStart;
};

// What the module needs of route planning, guidance, voice and user data. Every
// member may be null: the step that needs it is then skipped (or answers "none").
// The host's traffic drawing words, handed on by the traffic table (its
// slot 11). The third moves a map point to where the host's traffic data has
// it: (x, y, link, -1) in, two doubles out, 0 on success.
using TmqPointTransformFn = int (*)(int32_t x, int32_t y, int32_t link, int32_t flag, double* out, void* context);
struct TmqTrafficDrawHooks {
  void* words[2];
  TmqPointTransformFn transformPoint;
  void* transformContext;
};

struct TmqHcMapNeighbours {
  int (*routeFollow)(int a, int b);
  int (*routeMode)();                                 // 0 none, 1 guidance, 2 simulation
  int (*junctionDistance)(int32_t* distance, int* end);  // 0 when there is a junction
  int (*historyTrackCurrent)();                       // -1 when none
  int (*routeBounds)(int32_t rect[4]);                // 0 with the planned routes' bounds
  int (*planDestination)(int32_t point[2]);           // 0 with the plan's destination
  void (*holdVoice)(int hold);
  int (*roadAheadView)();                      // 1 when the route module reports a road-ahead view
  void (*lockRoute)(int lock);                 // the route record's lock
  int (*nextObjectDirection)(int32_t* direction);  // 0 with the next guidance object's direction
  // Fetches and decodes the next junction's picture (day or night colours) into
  // width x height RGB565 pixels: 0 on success.
  int (*junctionPicture)(int day, uint16_t* pixels, int32_t width, int32_t height);
  void (*junctionPictureFailed)(int pass, int day);
  // The junction-picture size the module keeps (-1, -1: pictures off).
  void (*junctionPictureSize)(int32_t width, int32_t height);
  // Slot 109: draws a route snapshot (buffer, size) into a map window with three drawing words.
  int32_t (*drawRouteInWindow)(uint8_t* buffer, int32_t size, int32_t window, int32_t a, int32_t b, int32_t c);
  // The plan's start, waypoint n and route point n (passed points hidden as the plan
  // says): 0 with the point.
  int (*planStart)(int32_t point[2]);
  int (*planWaypoint)(int32_t index, int32_t point[2]);
  int (*planRoutePoint)(int32_t index, int32_t point[2]);
  // The route module's marker list: 0 with the list filled.
  int (*routeMarkers)(struct TmqHcMapMarkerList* list);
  int (*hasPlannedRoute)();  // 1 while a planned route exists (route record state 1)
  // 1 when a link of the planned route is the road (by its ids and cells of the
  // route's levels), 0 when none is.
  int (*routeHoldsRoad)(const struct TmqNearRoad* road);
  int32_t (*speed)();        // positioning's speed, in its own units
  // Name and number of the matched link (0 with both written, terminated).
  int (*matchedRoadTexts)(char16_t* name, int32_t nameCount, char16_t* number, int32_t numberCount);
  // The name of the nearest POI within range of a map point: 0 with the name written.
  int (*nearestPoiName)(int32_t x, int32_t y, int32_t range, char16_t* out, int32_t count);
  // Voice: the text of a phrase (0 with it written), whether a prompt of a kind may
  // play now (1 yes), and queueing a text as a prompt owned by a mark (0 queued).
  int (*resolvePhrase)(int32_t phrase, char16_t* out, int32_t count);
  int (*canPlay)(int kind, int flag);
  int (*enqueueOwned)(int kind, const char16_t* text, int16_t* owner);
  // Guidance's route-following overlays: present (1) and drawn into a window.
  int (*hasFollowOverlays)();
  void (*drawFollowOverlays)(int window, int type, int32_t scale);
  // Positioning's matched link: 0 with its cell, link number and whether the
  // vehicle travels along the link's digitised direction.
  int (*matchedLink)(int32_t* cellId, int32_t* link, int* alongDigitised);
  // The planned route drawn into a window with two drawing options.
  void (*drawPlannedRoute)(int window, int optionA, int optionB);
  // The route module's own routes (a held set's other routes, the comparison
  // view) drawn into a window after the map module has drawn it.
  void (*drawHeldRoutes)(int window, void* windowRecord);
  // A host layer callback (slot 92, 93, 99 or 100) handed to its user with the main
  // window, the widened map rectangle, the view area and the linked window.
  void (*layerCallback)(int slot, TmqProc callback, int mainWindow, const int32_t widened[4],
                        const int32_t viewArea[4], int linkedWindow);
  // Route following's road notices (the objects ahead and the cameras) drawn
  // into a window over the visible map rectangle and the screen rectangle
  // (left, top, right, bottom), through tmq_hc_map_DrawNoticeSymbol.
  void (*drawRoadNotices)(int window, const int32_t mapRect[4], const int32_t screenRect[4]);
  // The HMI's closed roads of the route drawn into a window over the map.
  void (*drawClosures)(int window);
};

// The route module's marker list (at most 8 entries).
inline constexpr int kMaxRouteMarkers = 8;
struct TmqHcMapMarkerList {
  int16_t count;
  int32_t points[kMaxRouteMarkers][2];
  uint8_t kinds[kMaxRouteMarkers];   // 1, 2 or other
  uint8_t hidden[kMaxRouteMarkers];  // non-zero: flagged hidden
};

// A stored history track: bit 15 of the flag word marks it shown, the high half is
// the point count; at most kMaxTrackPoints map points (x, y pairs).
inline constexpr int32_t kMaxTrackPoints = 1000;
inline constexpr uint32_t kTrackShown = 1u << 15;
struct TmqHcMapTrackInfo {
  uint32_t flags;
  const int32_t* points;
};
// An address-book entry as the map shows it.
struct TmqHcMapPlaceEntry {
  int32_t x, y;
  int32_t symbolOffset;  // the entry's own symbol (0: the base symbol with its number)
};
// What the map module needs of the user-data stores; every member may be null.
struct TmqHcMapUserData {
  void (*lockObjects)(int lock);  // the engine's object lock
  int32_t (*trackCurrentIndex)();   // -1 when none
  int32_t (*trackCount)();
  // index -1 the track being recorded: 0, or 22 for a bad index.
  int (*trackInfo)(int32_t index, TmqHcMapTrackInfo* out);
  void (*prepareMapItems)();  // the address book's map item list, before every update draws
  void (*beginMapItems)();    // empties the address book's map item list
  int (*placeEntry)(int32_t index, TmqHcMapPlaceEntry* out);  // 37 past the end
  int (*placeMapItem)(int32_t index, const int32_t rect[4]);    // appends a drawn rectangle
  // The frequently used places drawn over a map rectangle into a window.
  void (*drawOftenUsed)(const int32_t rect[4], int window);
  // The avoided roads: 1 when any of the kinds asked for is to be drawn; drawn into a
  // window with the pen values of their style.
  int (*hasAvoidedRoads)(int32_t kinds);
  void (*drawAvoidedRoads)(uint32_t inner, uint32_t outer, int32_t innerWidth, int32_t halfBorder, int window);
};

// The symbols of the module's own drawing passes.
struct TmqHcMapSymbolSet {
  int32_t markers[3];  // route markers of kind 1, 2 and any other
  int32_t placeBase;   // address-book places drawn with their number
  int32_t placeFirst, placeLimit;  // the range of the places' own symbols
  int32_t background;
  int16_t nearRow, farRow;  // screen rows that part near, middle and far places in 3-D (0 none)
  // Road notices: an object ahead, one being announced, a camera, the marker of
  // a notice being shown (0: not drawn).
  int32_t notices[4];
  int32_t oftenUsed;  // a frequently used place (0: not drawn)
};

// The last district announced while following a route.
inline constexpr int kAnnounceChars = 256;
struct TmqHcMapAnnouncement {
  int32_t code;
  int32_t level;
  int32_t province, city;
  char16_t text[kAnnounceChars];
  int16_t announced;  // the mark a queued prompt owns
};

struct TmqHcMapState;
using TmqHcMapFrameRenderer = int (*)(TmqHcMapState* state, int32_t x, int32_t y, int32_t rotation);
// Brings the third window's road-ahead view into the linked window.
using TmqHcMapViewUpdater = int (*)(TmqHcMapState* state, int32_t x, int32_t y, int32_t rotation, int gl);
// The frame's layer drawing: draws the map layers into the window over the rectangle.
using TmqHcMapFrameDrawer = int (*)(TmqHcMapState* state, int window, const int32_t rect[4]);
// Refreshes the current-position record before every update.
using TmqHcMapPositionSource = void (*)(TmqHcMapPosition* position);

struct TmqHcMapState {
  uint32_t flags;
  int32_t homeX, homeY;
  uint32_t mapStateBytes;  // the map-state record's flags (slots 0 and 1)
  uint32_t mode1;
  uint32_t mode2;
  uint32_t reserved;
  int32_t browseX, browseY;
  TmqTileDisplayFlags* display;
  TmqTileRenderer* renderer;  // the renderer and its settings
  TmqHcMapViewBlock view;
  uint32_t pair[2];  // current scale value, packed view-parameter word
  uint32_t glOverlayWord;
  int32_t glOverlayCentre[3];
  // The GL route overlay's switch (not 0: a GL render mode places the vehicle
  // on the road models each frame), and the placed vehicle's heading and
  // distance to the marked range of its zoom kind (glOverlayWord bits 0-3).
  uint32_t glRouteOverlay;
  int16_t glOverlayHeading;
  uint16_t glOverlayValue;
  int32_t hostView[8];
  int32_t currentScale;
  int32_t drawnScale;
  TmqHcMapJunctionZoom zoom;
  uint32_t overviewWord;
  int32_t overviewCentre[2];
  TmqHcMapFrameRenderer frameRenderer;
  int32_t lastFrameRect[4];
  int32_t widenedRect[4];
  int16_t junctionPictureWidth, junctionPictureHeight;
  uint32_t redraw;
  uint32_t clipLocks;  // the windows' clip locks (kRedraw...ClipLock bits), changed atomically
  uint32_t control;
  int32_t lastX, lastY;
  uint32_t lastParams;
  uint8_t* backup;
  uint32_t backupSize;
  uint32_t thirdDrawCount;
  float displayScale;
  int32_t glViewMode;  // the mode of the host's last GL view scale (slot 103)
  TmqHandle updateEvent;
  // Browse gestures.
  int16_t dragStartColumn, dragStartRow;
  int32_t dragStartX, dragStartY;
  int16_t dragOffsetX, dragOffsetY;
  int16_t lastTouchX, lastTouchY;
  // Display-parameter copies the module owns.
  int32_t* shownClasses;
  int32_t shownClassCount;
  struct TmqHcMapOwnedLists* lists;  // display lists, render option 3, feature scales
  // Where the module lives.
  TmqCore* core;
  TmqHcMapPosition position;
  TmqHcMapNeighbours neighbours;
  TmqHcMapFrameDrawer frameDrawer;
  TmqHcMapPositionSource positionSource;
  TmqProc host[kHostParamCount];  // host callbacks of slots 75-100 (a copy of the table's)
  uint32_t createFlags;
  TmqHcMapViewUpdater viewUpdater;
  // The junction picture kept between frames (RGB565 at the drawing rectangle's size).
  uint16_t* junctionPixels;
  int32_t junctionPixelsWidth, junctionPixelsHeight;
  uint8_t junctionShown;  // the last road-ahead step showed the junction picture
  uint8_t thirdThroughGl;  // how a GL frame's road-ahead view last showed: 0 not yet, 1 in the pixels, 2 through GL
  // Point information: the district last found and the point it was found for (0, 0 none).
  TmqDistrictNear pointDistrict;
  int32_t pointDistrictX, pointDistrictY;
  // The area polygons drawn before the map windows (the module's copy).
  struct TmqHcMapAreaPolygons* areaPolygons;
  TmqHcMapSymbolSet symbols;
  TmqHcMapAnnouncement announcement;
  // The place name the POI module left for a map point (0, 0 none).
  int32_t placeNameX, placeNameY;
  char16_t placeName[32];
  // The traffic overlay hung on the module; with the host's point transform,
  // map points go through the transform before they are converted.
  void* trafficOverlay;
  TmqTrafficDrawHooks trafficDraw;
};

// The display-parameter record of slots 4 and 5 (lists are the caller's on input;
// the module copies them, and hands out its copies on output).
struct TmqHcMapDisplayParams {
  uint32_t styleWord;    // display word 6
  uint32_t userTag;      // kept for the host
  uint32_t switchesC;
  const int32_t* list1;  // a settings list
  uint32_t counts;       // low half count of list 1, high half count of list 2
  const int32_t* list2;  // the engine's class priority list
  uint32_t switchesD;    // bits 18-31 count of list 3
  const int32_t* list3;  // the renderer's class priority list
  uint32_t switchesE;
  const int32_t* scales2d;  // with core flag 0x40000 only
  const int32_t* scales3d;
  const int32_t* list4;     // the display record's list (10 entries)
  uint32_t counts45;        // low half 10, byte 2 3, byte 3 count of list 5
  const int32_t* list5;     // 8-byte entries
  int32_t zoomScale8;
  int32_t zoomScale1;
  uint32_t styleBytes;  // display word 19
  float displayValue1;
  float displayValue2;
};

// The state head of slots 0 and 1: the part of the module's state before the
// mode words, copied out and in whole.
struct TmqHcMapStateHead {
  uint32_t flags;  // the state flags word
  int32_t homeX, homeY;
};

// The map-state record of slots 0 and 1 (the district list is the caller's on
// input; the module copies it, and hands out its copy on output).
struct TmqHcMapViewInfo {
  uint16_t dpiY;       // the settings' vertical screen density
  uint16_t dpiX;       // and the horizontal one
  float displayScale;  // the module's display scale factor (renderer parameter 128)
  int32_t defaultScale;
  uint8_t control;     // update control bits 4-11
  uint8_t renderMode;  // 0 software, 1 to 3 GL
  int16_t listCount;   // entries of the district filter list (its absolute value counts)
  const int32_t* districts;
  uint32_t switchesA;
  uint32_t switchesB;
};

// A feature's size in points in, in pixels out (slot 117).
struct TmqHcMapFeatureScale {
  uint32_t key;
  int16_t points;
  int16_t pixels;
};

// ---- state, mode words, redraw requests (map_state.cpp) ----
TmqHcMapState* tmq_hc_map_GetState();
// Binds the module to a core and renderer and clears its state (engine creation, tests).
void tmq_hc_map_Attach(TmqCore* core, TmqTileRenderer* renderer, uint32_t createFlags);
void tmq_hc_map_Detach();
int tmq_hc_map_SetNaviState(int state);
int tmq_hc_map_GetNaviState();
int tmq_hc_map_SetBrowseMode(int mode);
int tmq_hc_map_GetBrowseMode();
int tmq_hc_map_SetViewKind(int kind);
int tmq_hc_map_GetViewKind();
int tmq_hc_map_SetRouteViewFlag(int on);
// Slot 6: the size of the junction pictures (-1, -1 switch them off); the
// picture reader's result.
int tmq_hc_map_SetJunctionPictureSize(int width, int height);
int tmq_hc_map_GetRouteViewFlag();
int tmq_hc_map_SetDayNightMode(int mode);
int tmq_hc_map_GetDayNightMode();
int tmq_hc_map_GetModeWords(TmqHcMapModeWords* record);
int tmq_hc_map_SetModeWords(const TmqHcMapModeWords* record);
int tmq_hc_map_GetGuideViewFlag();
// heading in degrees anticlockwise from east (TmqHcMapPosition).
int tmq_hc_map_SetHeading(int32_t heading, int flag);
void tmq_hc_map_RefreshCurrentScale();
int tmq_hc_map_RequestRedraw(int kind, int force, int release);
int tmq_hc_map_RequestRedrawAll(int force, int release);
int tmq_hc_map_RequestRedrawEx(int force, int release, uint32_t mask);
int tmq_hc_map_SetRedrawBits(int stage, int flag);
int tmq_hc_map_SetRedrawFlag31(int value);
int tmq_hc_map_SetGlDepthMode(int value);
int tmq_hc_map_NeedsRedraw();
int tmq_hc_map_SetHostParams(const TmqProc* record);
int tmq_hc_map_GetHostParams(TmqProc* record);
int tmq_hc_map_GetRedrawStage(const TmqHcMapState* state);
void tmq_hc_map_SetRedrawStage(TmqHcMapState* state, int stage);
int32_t tmq_hc_map_GetRotation(const TmqHcMapState* state);
void tmq_hc_map_SetRotationBits(TmqHcMapState* state, int32_t rotation);
TmqProc tmq_hc_map_HostSlot(const TmqHcMapState* state, int slot);
// The seams.
void tmq_hc_map_SetFrameDrawer(TmqHcMapFrameDrawer drawer);
void tmq_hc_map_SetPositionSource(TmqHcMapPositionSource source);
// Where the started map's navigation state (driving) goes: positioning takes it
// as the first navigation mode of its matched position, without which its
// per-fix update is not ready. Later changes are the simulated drive's and
// walking navigation's own business (null clears it).
using TmqHcMapNaviStateSink = void (*)(int8_t state);
void tmq_hc_map_SetNaviStateSink(TmqHcMapNaviStateSink sink);
TmqHcMapNaviStateSink tmq_hc_map_NaviStateSink();
void tmq_hc_map_SetNeighbours(const TmqHcMapNeighbours* neighbours);
// The running engine's joins (map_neighbours.cpp, map_host_hooks.cpp): the
// neighbours from route planning, following, guidance, positioning, the track,
// POI and voice (words other modules installed are kept), and the renderer's
// host hooks and services. Leave clears what the join set.
void tmq_hc_map_JoinNeighbours();
void tmq_hc_map_LeaveNeighbours();
void tmq_hc_map_JoinRendererHost(TmqTileRenderer* renderer, TmqCore* core);
// Before the renderer goes: the work-area lock deleted and the host hooks cleared.
void tmq_hc_map_LeaveRendererHost(TmqTileRenderer* renderer);
// Guidance's next object, route ring and vehicle as the road-ahead view's data
// reads them (road_ahead_guidance.cpp); false takes the record back.
void tmq_hc_map_JoinRoadAheadGuidance(bool on);
// The host's traffic drawing words (null clears them); they outlive a re-attach.
void tmq_hc_map_SetTrafficDrawHooks(const TmqTrafficDrawHooks* hooks);
// Positioning's matched-link answer alone (the `matchedLink` neighbour; null clears it).
void tmq_hc_map_SetMatchedLinkSource(int (*source)(int32_t* cellId, int32_t* link, int* alongDigitised));
// The route module's drawing into map windows: its routes after a window is
// drawn and its snapshots through slot 109 (null: none).
void tmq_hc_map_SetRouteModuleDrawing(void (*drawHeldRoutes)(int window, void* windowRecord),
                                      int32_t (*drawRouteInWindow)(uint8_t* buffer, int32_t size, int32_t window,
                                                                   int32_t a, int32_t b, int32_t c));
// The HMI's drawing of the route's closed roads after the road notices (null: none).
void tmq_hc_map_SetClosureDrawing(void (*draw)(int window));
// Route following with the voice output held.
void tmq_hc_map_RunRouteFollowing(TmqHcMapState* state, int a, int b);

// ---- interface table (map_api.cpp) ----
void tmq_hc_map_InstallApi(TmqHcMapApi* table, int flag);
TmqProc* tmq_hc_map_ApiSlot(TmqHcMapApi* table, int slot);

// ---- start-up and renderer callbacks (map_start.cpp) ----
int tmq_hc_map_InitRenderDefaults(TmqHcMapState* state, int screenWidth, int screenHeight);
int tmq_hc_map_StartModule(TmqHcMapState* state);
int tmq_hc_map_OnRendererEvent(intptr_t a, intptr_t event, intptr_t c, intptr_t d, intptr_t e, intptr_t item);
int32_t tmq_hc_map_RotatedSymbolAngle(int32_t sine, int32_t cosine);

// ---- update and frame (map_update.cpp) ----
int tmq_hc_map_Update(int mode);
int tmq_hc_map_UpdateNow();
int tmq_hc_map_UpdateLocked();
int tmq_hc_map_SuspendUpdates(int close);
int tmq_hc_map_ResumeUpdates();
int tmq_hc_map_MapDataError(int code);
int tmq_hc_map_ViewParamsChanged(TmqHcMapState* state);
int tmq_hc_map_UpdateViewParams(TmqHcMapState* state);
int tmq_hc_map_ViewChanged(TmqHcMapState* state);
int tmq_hc_map_DrawFrame(TmqHcMapState* state, int32_t rotation);
int tmq_hc_map_RenderView(TmqHcMapState* state, int32_t x, int32_t y, int32_t rotation);
int tmq_hc_map_RenderFrame(TmqHcMapState* state, int32_t x, int32_t y, int32_t rotation);
// The camera of the GL route overlay's zoom kind (glOverlayWord bits 0-3) from
// the GL message record's references, pitches and scales: on a marked range
// the second pitch and scale; approaching it, from the first towards the
// second by how near it is; just past it, from the second towards the third
// by how far it is. The pitch never goes below the view block's. False for
// zoom kind 0 or one it does not know.
bool tmq_hc_map_GlOverlayPitch(const TmqHcMapState* state, const TmqGlMessage& message, int32_t* pitch,
                               int32_t* scale);
// The GL route overlay of a following frame from the vehicle's placement on
// the road models (null: not placed, or not asked for). Placed and the GL
// message record's bit 0 clear: the overlay is active, centred on the placed
// vehicle, its zoom kind the placement state, and a view that turns with the
// vehicle turns to the model's heading (rotation). Otherwise the 3-D mode goes
// off and the overlay, its centre, its zoom kind and the record's bit 0 are
// cleared, so a host's bit 0 keeps the overlay off for one frame. True when
// the overlay is active.
bool tmq_hc_map_TakeOverlayPlacement(TmqHcMapState* state, TmqEngine* gl, const TmqRevisedPosition* placed,
                                     int32_t* rotation);
int tmq_hc_map_RenderFrameSimple(TmqHcMapState* state, int32_t x, int32_t y, int32_t rotation);
int tmq_hc_map_DrawLayers(TmqHcMapState* state, int window, const int32_t rect[4]);
int tmq_hc_map_ClearToBackground(TmqHcMapState* state, int window, const int32_t rect[4]);
void tmq_hc_map_PrepareFrameBackup(TmqHcMapState* state);
void tmq_hc_map_ReleaseFrameBackup(TmqHcMapState* state);
// Gives the renderer's GL map scene the module's steps of its frame (the
// redraw timer); nothing without a scene (gl_scene_hooks.cpp).
void tmq_hc_map_JoinGlScene(TmqHcMapState* state);

// ---- scale levels and junction zoom (scale_levels.cpp) ----
int tmq_hc_map_SetLevels(int level2d, int level3d);
void tmq_hc_map_ApplyLevel2D(int level);
void tmq_hc_map_SetScaleOffset(int32_t offset);
int tmq_hc_map_LevelAtOrAbove(int32_t scale);
int tmq_hc_map_PrevScaleLevel();
int tmq_hc_map_NextScaleLevel();
int tmq_hc_map_SetScaleLevel(int level);
int tmq_hc_map_GetScaleLevel();
int tmq_hc_map_GetMaxScaleLevel();
int tmq_hc_map_SetScale(int32_t scale);
int32_t tmq_hc_map_GetScale(int level);
int tmq_hc_map_SetScaleNearest(int32_t scale);
int tmq_hc_map_SetScaleFloor(int32_t scale);
int tmq_hc_map_SetScaleLevelOfScale(int32_t scale);
int32_t tmq_hc_map_CalcFitScale(const TmqTileRenderer* settings, const int32_t* rect, int32_t width, int32_t height,
                                float factor);
int tmq_hc_map_GetFitScaleLevel(const int32_t* rect, int32_t width, int32_t height);
int tmq_hc_map_FitScaleLevel(const int32_t* rect, int32_t width, int32_t height);
int tmq_hc_map_GetScaleTables(int* level2d, int32_t* table2d, int* count2d, int* level3d, int32_t* table3d,
                              int* count3d);
int tmq_hc_map_ShowRouteOverview(int32_t width, int32_t height);
int tmq_hc_map_AnnounceAutoLevel();
void tmq_hc_map_InitJunctionZoom(const int32_t* table);
void tmq_hc_map_RunJunctionZoom(TmqHcMapState* state);
// The same step for the module's own state (the simulated drive's call).
void tmq_hc_map_StepJunctionZoom();
int tmq_hc_map_FilterUserLevel(int level);

// ---- centre, browse, drag, rotation (browse.cpp) ----
int tmq_hc_map_UpdateRotation();
int tmq_hc_map_SetRotation(int32_t angle);
int tmq_hc_map_SetCenter(int type, const int32_t* point);
int tmq_hc_map_GetCenter(int type, int32_t* point);
int tmq_hc_map_GetViewRect(int32_t* rect);
int tmq_hc_map_GetCenterScreenPos(void* out);
TmqHcMapViewBlock* tmq_hc_map_GetViewRecord();
int tmq_hc_map_CenterOnScreenPoint(int x, int y);
int tmq_hc_map_DragMap(int phase, int x, int y);
int tmq_hc_map_GetBrowseRoadResult();
bool tmq_hc_map_InBrowseBounds(int32_t x, int32_t y);

// ---- conversions (conversions.cpp) ----
void tmq_hc_map_BuildViewRecord(TmqHcMapState* state, TmqHcMapViewRecord* record);
int tmq_hc_map_GetViewMapRect(const TmqHcMapViewRecord* record, int32_t* rect);
int tmq_hc_map_MapToScreen(const TmqHcMapViewRecord* record, const int32_t* point, int16_t* out);
int tmq_hc_map_ScreenToMap(const TmqHcMapViewRecord* record, const int16_t* point, int32_t* out);
int tmq_hc_map_MapToScreenPoints(const TmqHcMapViewRecord* record, const int32_t* p0, const int32_t* p1, int32_t* s0,
                                 int32_t* s1);
int tmq_hc_map_WindowPointToScreen(int window, const int32_t* point, int32_t* out);
// A map point placed on the held route within `radius` metres: 0 with the
// place, else -1 (no route, a zero coordinate) or the placing's result.
int tmq_hc_map_ProjectOntoRoute(int32_t x, int32_t y, int32_t radius, int32_t* outX, int32_t* outY);
// Road notice drawing: route following installs its drawing (null removes
// it); the drawing puts a notice symbol (0 object, 1 object being announced,
// 2 camera, 3 the marker of a notice being shown) at a screen point of a
// window: 1 when drawn.
void tmq_hc_map_SetRoadNoticeDrawing(void (*draw)(int window, const int32_t mapRect[4], const int32_t screenRect[4]));
inline constexpr int kNoticeSymbolObject = 0, kNoticeSymbolAnnounced = 1, kNoticeSymbolCamera = 2,
                     kNoticeSymbolMarker = 3, kNoticeSymbols = 4;
int tmq_hc_map_DrawNoticeSymbol(int window, int32_t sx, int32_t sy, int which);
int tmq_hc_map_WindowScreenToMap(int window, const int32_t* point, int32_t* out);
int tmq_hc_map_WindowMapToScreen(int window, const int32_t* point, int32_t* out, int32_t* depth);
int tmq_hc_map_GetVehicleScreenPos(int lockHeld, int guidance, void* out);
// The vehicle where the map shows it, WGS-84 degrees: false before the module
// is attached or has a position.
bool tmq_hc_map_VehicleDegrees(double* lat, double* lon);
// Installs the vehicle probe of scripted runs (start-up).
void tmq_hc_map_InstallScriptProbes();
// The scripted run's question about the labels the map drew last.
void tmq_hc_map_InstallLabelProbe();
// The module's point conversion for a window: through the host's point
// transform first while a traffic overlay is attached and the core has one.
int tmq_hc_map_ConvertPoint(int32_t x, int32_t y, int32_t* outX, int32_t* outY, int window);
// The host's point transform of a map point: 0, or -1 with (-1, -1) when the
// host has none or it fails.
int tmq_hc_map_TransformPoint(TmqHcMapState* state, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
// Hangs the traffic overlay on the module (null takes it off).
void tmq_hc_map_AttachTrafficOverlay(void* overlay);

// ---- caller buffer and animated centring (draw_to_buffer.cpp) ----
int tmq_hc_map_ApplyViewRecord(TmqHcMapState* state, const TmqHcMapViewRecord* record);
int tmq_hc_map_DrawToBuffer(const TmqHcMapViewRecord* record, uint8_t* header, uint8_t* pixels, int bits);
int tmq_hc_map_AnimateAlongPoints(const int16_t* points, const uint32_t* values, int count, int (*callback)(void*),
                                  void* argument);
int tmq_hc_map_SetAnimationSleep(void (*sleep)(uint32_t), uint32_t (*ticks)());

// ---- day/night (day_night.cpp) ----
// 1 day, 0 night for a time of day by the mode and the start times of mode word 1.
int tmq_hc_map_IsDayAt(uint32_t mode1, int hour, int minute);
int tmq_hc_map_ApplyDayNight(TmqHcMapState* state, int apply);
int tmq_hc_map_RefreshDayNight();
// The time of the last positioning input: 1 and the time when it is valid.
void tmq_hc_map_SetClock(int (*clock)(int* hour, int* minute));

// ---- the line from the vehicle to the browse centre (browse.cpp) ----
struct TmqHcMapCenterLine {
  int32_t distance;  // metres; -1 when not browsing
  int32_t first[2], second[2];
};
// 0 (45 while a drag is under way), 22 without a record or on the GL scene path.
// Not browsing, the line ends at the current history track's last point, else at
// the plan's destination; -1 when there is neither.
int tmq_hc_map_GetCenterDistance(int lockHeld, TmqHcMapCenterLine* out);

// ---- tile keys and POI classes (map_queries.cpp) ----
int tmq_hc_map_ListTileKeysInRect(const int32_t* rect, int32_t a, int32_t b, int zoom, char* keys, int32_t* count);
int tmq_hc_map_SetShownPoiClasses(const int32_t* classes, int32_t count);
// A POI display category: a copy of a class-table entry of the POI module whose
// flag word is reused as the state (-1 not known yet, 0 hidden, else shown).
struct TmqPoiDisplayCategory {
  int32_t classId;
  int32_t state;
  uint8_t rest[80];
};
// The POI module's display categories: fills at most capacity entries, the count.
using TmqHcMapPoiSource = int (*)(TmqPoiDisplayCategory* out, int32_t capacity);
void tmq_hc_map_SetPoiSource(TmqHcMapPoiSource source);
void tmq_hc_map_ClearPoiCategories();
// 1-based position of a class in the shown-class list, 0 when absent.
int32_t tmq_hc_map_FindShownClass(int32_t classId);
int tmq_hc_map_RebuildPoiCategoryList();
int tmq_hc_map_GetPoiCategory(int32_t index, TmqPoiDisplayCategory* entry, int32_t* shown);
int tmq_hc_map_SetPoiCategoryState(int32_t index, int32_t state);
int tmq_hc_map_ListShownPoiCategories(int32_t* classes, int32_t* count, int32_t* classId);
int tmq_hc_map_FindDistrictsInRect(const int32_t* rect, int32_t level, int32_t* codes, int32_t* count);
// Receives a run of screen points of a projected polyline.
using TmqHcMapRunCallback = void (*)(intptr_t user, const int32_t* points, int32_t count, int window);
int tmq_hc_map_ProjectPolyline(const int32_t* points, int32_t* out, int32_t count, TmqHcMapRunCallback callback,
                               intptr_t user, int window);

// ---- display parameters and render options (display_params.cpp) ----
inline constexpr int kList4Count = 10;
inline constexpr uint32_t kCoreScaleTables = 0x40000u;
uint32_t tmq_hc_map_DisplayListsDigest(const TmqHcMapDisplayParams* record);
int tmq_hc_map_GetDisplayParams(TmqHcMapDisplayParams* record);
int tmq_hc_map_SetDisplayParams(TmqHcMapDisplayParams* record);
// The map-state record out and in (slots 0 and 1): 33 without the module's
// state, 22 without head or record, else 0.
int tmq_hc_map_GetMapState(TmqHcMapStateHead* head, TmqHcMapViewInfo* record);
int tmq_hc_map_SetMapState(const TmqHcMapStateHead* head, const TmqHcMapViewInfo* record);
// The render-mode field of the map-state record in: the settings' render mode
// (0 software, 1 to 3 GL; low two bits) and display word 1 bit 19 (a GL render
// mode). 33 without the module's state, 22 for a mode above 3, else 0.
int tmq_hc_map_SetRenderMode(int mode);
int tmq_hc_map_SetFeatureScales(TmqHcMapFeatureScale* items, int32_t count);
// values: type 0 the renderer's view options, 1 four host values (pointers), 2 and 3
// 32-bit values.
int tmq_hc_map_SetRenderOption(int type, const void* values);
int tmq_hc_map_GetRenderOption(int type, void* values);
// The render-option word (type 2 and 3 fields) and the value kept for type 3.
uint32_t tmq_hc_map_RenderOptionWord();
const int32_t* tmq_hc_map_RenderOptionValue();
void tmq_hc_map_FreeOwnedLists(TmqHcMapState* state);
// Renderer parameter 512 (the frame state), -1 when it cannot be read.
int tmq_hc_map_GetRenderParam();
// The host's GL view of a window it draws into: -1 unless the core is ready,
// the window renders through GL and both scales are positive numbers. Keeps
// the mode; mode 0 with camera 0 begins the flat screen projection with both
// scales 1.0, mode and camera -2 the flat projection with the given scales,
// anything else the 3-D projection of the camera (a non-zero camera is the
// overlay camera at that pitch). The scales become the renderer's GL view
// scale factors.
int tmq_hc_map_SetGlViewScale(int mode, int camera, float scaleX, float scaleY, int window);
// The two float display values of the display parameters (the icon scale factors).
void tmq_hc_map_DisplayValues(float* x, float* y);

// ---- road-ahead view and junction picture (guide_view.cpp) ----
// Host view block words while it carries road-ahead parameters.
inline constexpr int kHostViewPoint = 0, kHostViewMinus = 1, kHostViewFlags = 2, kHostViewStyle = 3;
inline constexpr int kHostViewValues = 5, kHostViewAPitch = 6, kHostViewFov = 7;
inline constexpr uint32_t kHostViewOwnThird = 1u << 4;
inline constexpr uint32_t kHostViewGuideParams = 1u << 11;
int tmq_hc_map_DrawGuideView(TmqHcMapState* state, int32_t x, int32_t y, int32_t rotation);
void tmq_hc_map_ApplyGuideViewParams(TmqHcMapState* state, const int32_t* block);
int tmq_hc_map_DrawJunctionPicture(TmqHcMapState* state);
void tmq_hc_map_ReleaseJunctionPicture(TmqHcMapState* state);
// Type 3 frees the junction picture (a kept picture is to be decoded again); other
// types set the picture state to type & 3, keeping the buffer for type 1, and for
// type 2 while the route view flag is set.
void tmq_hc_map_ReleaseSnapshot(TmqHcMapState* state, int type);
int tmq_hc_map_UpdateViewSingle(TmqHcMapState* state, int32_t x, int32_t y, int32_t rotation, int gl);
int tmq_hc_map_UpdateViewLinked(TmqHcMapState* state, int32_t x, int32_t y, int32_t rotation, int gl);
// Calls a host view hook with the view block and the linked window, clipped to the
// area within the screen.
void tmq_hc_map_CallViewHook(TmqHcMapState* state, const int32_t* area, TmqProc hook);

// ---- window hooks and rotated symbols (frame_hooks.cpp) ----
// 1, or -1 when the renderer is to skip the window (the snapshot path shows the backup).
int tmq_hc_map_BeforeWindowDraw(int window, void* context);
// Type 1 and 8 ask the host (0 when it answered non-zero, else -1); type 2 sends the
// route overlay notifications (0); other types -1.
int tmq_hc_map_AfterWindowDraw(int window, void* context, int type);
// -1 when the host's draw filter (slot 89) answers non-zero for the value, else 0.
int tmq_hc_map_CallDrawFilter(intptr_t unused, intptr_t value);
int tmq_hc_map_DrawRotatedSymbol(int32_t x, int32_t y, int32_t symbol, int32_t sine, int32_t cosine, int flag,
                                 int window);
int tmq_hc_map_DrawRotatedSymbolA(int32_t x, int32_t y, int32_t c, int32_t unused, int32_t sine, int32_t cosine,
                                  int window);
int tmq_hc_map_DrawRotatedSymbolB(int32_t x, int32_t y, int32_t c, int32_t unused, int32_t sine, int32_t cosine,
                                  int window);
// The module's drawing hooks, draw filter and rotated-symbol callbacks in the renderer.
void tmq_hc_map_InstallRendererHooks(TmqTileRenderer* renderer);
// After a map window is drawn: the route module's own routes over it (a held
// set's other routes, the comparison view), when the module draws any.
void tmq_hc_map_DrawModuleRoutes(TmqHcMapState* state, int window);
// The road-ahead view of the renderer's automatic view control: drawn from the data
// engine's road network into the third window (installed with the hooks above;
// removed when the module is detached).
void tmq_hc_map_InstallRoadAhead(TmqTileRenderer* renderer);
void tmq_hc_map_RemoveRoadAhead(TmqTileRenderer* renderer);

// ---- the centre the map opens on (data_set_centre.cpp) ----
// The middle of the open data set's roads (of its data cells when they hold no road
// records): 0, or kMapNoData without an open data set or data in the browse region.
int tmq_hc_map_DataSetCentre(int32_t* x, int32_t* y);

// ---- core hooks (map_hooks.cpp) ----
// The pixels of the main map window after an update, for a host that paints them.
int tmq_hc_map_PaintSource(const uint8_t** pixels, int* width, int* height, int* stride, int* bytesPerPixel);
