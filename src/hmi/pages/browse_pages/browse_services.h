// What the browse pages (the browse cursor B1, the result point B3, the point
// browse B5, the route condition B05 and the parking page B06) ask of the
// engine's modules and of the planning flows, and the hand-over words that
// the opening pages leave for them. Every service may be null: a getter then
// answers 0 (or "not found"), an action does nothing.
#pragma once

#include <cstdint>

#include "hmi/map_panels/map_panels.h"
#include "poi/search_types.h"
#include "ui/model.h"

// Map centre kinds of the map view: the vehicle, the browse centre, the
// centre by the browse mode.
enum : int32_t { kBrowseCentreVehicle = 0, kBrowseCentreBrowse = 1, kBrowseCentreByMode = 2 };

// The raw positioning input the idle return reads.
struct TmqBrowseFix {
  int32_t valid;
  int32_t speed;  // knots x 3600
};

// A history track: the point count in the high 16 bits of the count-and-flags
// word, then the points as pairs of x, y (at most the buffer's points).
inline constexpr int32_t kBrowseTrackPoints = 2000;
struct TmqBrowseTrack {
  uint32_t countAndFlags;
  int32_t xy[2 * kBrowseTrackPoints];
};

// The map view a page found, saved to be put back when it is left.
struct TmqBrowseSavedView {
  int32_t browseMode;
  int32_t centre[2];
  int32_t scaleLevel;
  int32_t viewKind;
  int32_t scaleLevel2d;  // the level right after the switch to the 2-D view
};

// A point being edited: its position and name.
struct TmqBrowseEditPoint {
  int32_t x, y;
  char16_t name[32];
};

// The configuration values the browse pages read (their positions in the
// configuration record are not laid down yet; the join keeps the defaults).
struct TmqBrowseConfig {
  uint8_t tickPeriod = 1;           // seconds per HMI tick
  int16_t externalRouteButton = 0;  // tens digit on: units 1 btnTNC, 2 btnTNC1
  uint8_t minimiseMode = 2;         // 0 or 1: btnMinimize hidden while dragging
  uint16_t popupLayout = 0;         // 1: the second often-used popup layer
  uint8_t quickMark = 0;            // non-zero: the quick-mark buttons are bound
  int16_t screenWidth = 800, screenHeight = 480;
};

// A POI category of the nearby search: its code and name.
struct TmqNearbyCategory {
  int32_t code;
  char16_t name[32];
};
// The category-list hook of the POI search hooks: fills at most `capacity`
// class codes into `out` and their number into `count`.
using TmqCategoryListHook = int32_t (*)(int32_t* out, int32_t* count, int32_t capacity);

// One entry of the avoid list along the route: the road's box {left, top,
// right, bottom}, its centre point and its flags word.
struct TmqAvoidCandidate {
  int32_t box[4];
  int32_t centre[2];
  uint32_t flags;  // bit 1 shown on the map, bit 2 chosen for avoiding, bits 3-10 the kind
};

// A maneuver item of the route: its point, attribute word and texts.
struct TmqManeuverRoadItem {
  int32_t x, y;
  uint32_t attributes;  // bits 0-5 and 6-9 tell a side road
  char16_t text[32];
  char16_t road[32];
};

struct TmqBrowseServices {
  TmqBrowseConfig config;
  // ---- map view ----
  int32_t (*getCentre)(int32_t kind, int32_t* point);  // 0 with the point filled
  void (*setCentre)(int32_t kind, const int32_t* point);
  int32_t (*browseMode)();
  void (*setBrowseMode)(int32_t mode);
  int32_t (*viewKind)();
  void (*setViewKind)(int32_t kind);
  int32_t (*scaleLevel)();
  void (*setScaleLevel)(int32_t level);
  // Sets the scale level that fits the box {left, top, right, bottom} into
  // a screen area of the size.
  void (*fitScaleLevel)(const int32_t* box, int32_t width, int32_t height);
  void (*redrawAll)();
  int32_t (*pointInfo)(TmqMapPointInfo* out);                  // the browse point; 0 filled
  int32_t (*mapToScreen)(const int32_t* point, int32_t* out);  // 0 converted
  int32_t (*mapArea)(int32_t* rect);  // the map area of the screen {left, top, right, bottom}; 0 filled
  int32_t (*topMargin3d)();           // the 3-D view's default top margin at the current level
  // Draws a picture with its bottom centre on the screen point.
  void (*drawMarker)(int32_t window, uint32_t picture, int32_t x, int32_t y);
  int32_t (*locationCode)(const int32_t* point, char* out, int32_t);  // nine characters; 0 done
  // The place name of the browse point for the panel (empty when none).
  void (*browsePlaceName)(char16_t* out, int32_t units);
  // The POI module's description of a position (POI and road radii packed).
  void (*describePosition)(const int32_t* point, int32_t radii, char16_t* out, int32_t units);

  // ---- positioning ----
  int32_t (*rawFix)(TmqBrowseFix* out);  // 0 filled
  int32_t (*auxFlag)();
  int32_t (*tickPeriod)();        // seconds per HMI tick; the configuration's default without it
  int32_t (*vehicleRoadClass)();  // bits 4-7 of the vehicle position's packed word

  // ---- route planning ----
  int32_t (*segmentCount)();
  int32_t (*routeStart)(int32_t* point);        // 0 filled
  int32_t (*routeDestination)(int32_t* point);  // 0 filled
  int32_t (*viaCount)();
  int32_t (*via)(int32_t index, int32_t* point);  // 0 filled
  int32_t (*planPointCount)();
  int32_t (*firstPlanPoint)(int32_t* point);  // 0 filled
  int32_t (*planRoute)(int32_t kind, int32_t flags, int32_t preference);
  void (*backupRoute)();
  void (*restoreRoute)();
  void (*applyRoutePlan)();
  void (*setTargetPoint)(const int32_t* point);
  void (*clearRecalcFlag)();
  void (*tellClosureNotAvoidable)();
  void (*finishTrackAndShowMap)();
  void (*showMessage)(int32_t textNumber);
  // A message box of the kind whose only button closes it.
  void (*showMessageBox)(int32_t kind, int32_t textNumber);
  // The timed closed-road question: avoid or keep the closed roads.
  void (*askClosure)(TmqUiClickFn avoid, TmqUiClickFn keep);

  // ---- the planning flows and the address book ----
  void (*planToPoint)(const int32_t* point, const char16_t* name);          // destination
  void (*planFromPoint)(const int32_t* point, const char16_t* name);        // start
  void (*addViaAndPlan)(const int32_t* point, const char16_t* name);        // via point
  int32_t (*addToAddressBook)(const int32_t* point, const char16_t* name);  // 0: entry pending
  void (*commitAddressEntry)();                                             // add, save, tell the plug-in
  void (*refreshAddressView)();                                             // re-filter for a result list
  // The address-book entry whose map icon holds the screen point: its first
  // word, or -1 for no hit.
  int32_t (*hitAddressIcon)(int16_t x, int16_t y);
  void (*showPointDetails)(int32_t entryWord);
  void (*showResultTip)(int32_t textNumber);

  // ---- result sources ----
  int32_t (*itemCount)(int32_t searchKind);
  int32_t (*item)(int32_t searchKind, int32_t index, TmqPoiResult* out);  // 0 filled
  int32_t (*addressEntry)(int32_t index, TmqPoiResult* out);              // 0 filled
  int32_t (*addressEntryWord)(int32_t index);                             // the entry's first word, 0 none
  void (*clearAlertViewRestore)();                                        // the alert-point page keeps its view
  // A history track as the track store keeps it; 0 read.
  int32_t (*readTrack)(int32_t track, TmqBrowseTrack* out);
  // Clears bit 15 of the track's count-and-flags word and saves the store.
  void (*clearTrackMark)(int32_t track);
  // The thematic point handed over by the thematic point page: 1 with it, 0 when there is none.
  int32_t (*thematicPoint)(TmqPoiResult* out);
  // The parking search around the destination: the results found.
  int32_t (*searchParking)();
  int32_t (*parkingCount)();
  int32_t (*parkingResult)(int32_t index, TmqPoiResult* out, int32_t* distance, int32_t* direction, char16_t* area,
                           char16_t* road);  // 0 filled
  void (*selectCategoryTable)(int32_t table);
  int32_t (*nearbyRange)();  // where the nearby search looks (1, 2: destination, route)

  // ---- the nearby search of B4 ----
  int32_t (*categoryByCode)(int32_t code, TmqNearbyCategory* out);                   // 0 filled
  int32_t (*categoryByIndex)(int32_t table, int32_t index, TmqNearbyCategory* out);  // 0 filled
  TmqCategoryListHook (*categoryListHook)();
  void (*setCategoryListHook)(TmqCategoryListHook hook);
  void (*beginCategorySearch)(int32_t kind, int32_t code);
  void (*endCategorySearch)();
  // Around a point within the radius, or along the route ahead in a corridor;
  // a null category searches the keyword. The number of results.
  int32_t (*searchNearPoint)(const TmqNearbyCategory* category, const char16_t* keyword, int32_t mode,
                             const int32_t* point, int32_t radius, int32_t last);
  int32_t (*searchAlongRoute)(const TmqNearbyCategory* category, const char16_t* keyword, int32_t mode,
                              int32_t corridor, int32_t length, int32_t last);
  // The extra POI index of the fixed descriptor, by kind.
  int32_t (*extraSearchNearPoint)(int32_t kind, const int32_t* point, int32_t radius);
  int32_t (*extraSearchAlongRoute)(int32_t kind, int32_t corridor, int32_t length);
  void (*closeExtraIndex)();
  int32_t (*searchCategoryNearPoint)(int32_t code, const int32_t* point, int32_t radius);
  int32_t (*nearbyCount)();
  // Result `index`, with headings when the flag is set; area and road hold 32 units. 0 filled.
  int32_t (*nearbyResult)(int32_t index, int32_t directionFlag, TmqPoiResult* out, int32_t* distance,
                          int32_t* direction, char16_t* area, char16_t* road);
  // The class codes of the add-on class table, at most `capacity`: their number.
  int32_t (*addonClassCodes)(int32_t* out, int32_t capacity);

  // ---- the avoid list along the route (B9) ----
  // Results of a read: 61 the first entry, 62 the last, 0 another; else a failure.
  int32_t (*readAvoidCandidate)(int32_t index, TmqAvoidCandidate* out);
  int32_t (*writeAvoidCandidate)(int32_t index, const TmqAvoidCandidate& entry);  // 37: no room
  int32_t (*avoidedCount)();
  int32_t (*mapRotation)();  // the map's rotation angle
  void (*setRouteOption)(int32_t option, int32_t value);

  // ---- the route's maneuver items (B6) ----
  int32_t (*routeItemCount)();
  int32_t (*routeItem)(int32_t index, TmqManeuverRoadItem* out);  // 0 filled
  int32_t (*inSimulation)();
  void (*stopSimulation)();

  // ---- pages ----
  int32_t (*openPage)(const char* name);  // 1 opened
  void (*goHome)();
  void (*goBack)();
  void (*flushMouse)();
  // Takes note of a pending map update before the main menu opens.
  void (*noteUpdateReminder)();
  // Runs the district name search again (the city list asked for it).
  void (*researchDistricts)();
  void (*refreshClock)();
  const char16_t* (*loadString)(int32_t number);
  void (*backToPage)(const char* name);
  // The stores of the position picker: 0 replaced.
  int32_t (*replaceAddressEntry)(int32_t index, const TmqBrowseEditPoint& point);
  void (*saveAddressBook)();
  int32_t (*replaceCamera)(int32_t index, const TmqBrowseEditPoint& point);
  void (*saveCameras)();
};
TmqBrowseServices& tmq_hmi_BrowseServices();
// Drops every service and clears the hand-over words and the pages' state.
void tmq_hmi_ResetBrowsePages();

// The words the opening pages leave for the browse pages and the pages
// leave behind.
struct TmqBrowseHandover {
  uint32_t returnMarker;       // tag of the page that opened the page on top
  int16_t itemIndex;           // the result shown on B3
  uint8_t pointSource;         // 9 address book, 13 alert point, 17 the map, 19 a track
  int16_t entryIndex;          // the address-book entry of point source 9
  int8_t trackIndex;           // the history track of point source 19
  TmqPoiResult alertPoint;     // point source 13
  TmqPoiResult thematicPoint;  // search kind 21
  int32_t addressTipMarker;    // first word of the entry whose tip is shown, 0 none
  uint16_t oneKeyPoint;        // 1 while B1 shows a point of the one-key service
  int32_t oneKeyPosition[2];
  uint8_t nearbyRequest;  // the external nearby request, cleared before a nearby search
  char16_t nearbyKeyword[16];
  int32_t nearbyCode;           // the category code of the external nearby request
  int16_t nearbyCategoryIndex;  // the category chosen on N or N2
  int16_t nearbyCategoryTable;  // 1 the POI category list (N), 0 the type list of N2
  int32_t routeItemIndex;       // the maneuver item the route detail list chose
  // The position picker B71: its kind, the store indexes and edit buffers.
  uint8_t pickerKind;        // 9, 10, 11 address book; 14, 15 alert points
  int16_t addressIndex;      // kind 9: the entry shown
  int16_t addressEditIndex;  // kind 11: the entry replaced
  int16_t cameraIndex;       // kind 14: the camera replaced
  TmqBrowseEditPoint addressEdit, cameraEdit;
  // The point chooser B7: the caller's callback (0 accepts), its marker hook
  // and the page to go back to after an accepted choice.
  int32_t (*chooser)(const TmqPoiResult* point);
  void (*markerHook)(const char* widget);
  char chooserReturnPage[36];
  uint8_t mapDragging;  // 1 while the map is dragged
  uint8_t idleHidden;   // the map screen's idle timer hid the toolbars
};
TmqBrowseHandover& tmq_hmi_BrowseHandover();

// The tag of a page name: its first four bytes as one word.
uint32_t tmq_hmi_BrowseTag(const char* name);

// Fills the services from the engine's modules where they exist and gives
// the all-pages table entries of the browse pages their handlers.
void tmq_hmi_JoinBrowsePages();
