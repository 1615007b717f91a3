// The map module's own layers of a frame and the services around them: the area
// polygons drawn before a map window, the history tracks, address-book places,
// frequently used places and route markers drawn between the renderer's layers
// (through the user-data and route-module seams), the district announcement while
// following a route, the place name the POI module leaves, and the clip rectangles
// of the module's windows.
#pragma once

#include <cstdint>

#include "tile/module/map_module.h"

// ---- area polygons (area_polygons.cpp) ----
// A polygon of map points as a caller hands it over.
struct TmqHcMapAreaPolygon {
  const int32_t* points;  // x, y pairs
  int32_t count;
  int32_t value;
};
// Replaces the list with a copy of the polygons (count 0 empties it): 0, 22 for a
// null list with a count or a polygon without points, 3 out of memory.
int tmq_hc_map_SetAreaPolygons(const TmqHcMapAreaPolygon* polygons, int32_t count);
int32_t tmq_hc_map_AreaPolygonCount();
void tmq_hc_map_FreeAreaPolygons(TmqHcMapState* state);
// Fills every polygon clipped to the main window's map rectangle into the window
// with the area class style (redraw bit 8 only): the number filled.
int tmq_hc_map_DrawAreaPolygons(TmqHcMapState* state, int window);

// ---- user-data layers (user_layers.cpp) ----
inline constexpr int32_t kTrackGapMetres = 220;
inline constexpr int32_t kRuleTrackRecording = 12870000, kRuleTrackShown = 12870001, kRuleTrackCurrent = 12870002;
inline constexpr int32_t kRulePlaceNumbers = 12871001;
void tmq_hc_map_SetUserData(const TmqHcMapUserData* userData);
const TmqHcMapUserData& tmq_hc_map_UserData();
// Writes a text centred into a screen rectangle of a window (the UI facade's wide
// text drawing); the address-book numbers go through it.
using TmqHcMapTextDrawer = int (*)(const char16_t* text, const int32_t rect[4], int32_t fontPixels, uint32_t colour,
                                   int window);
void tmq_hc_map_SetTextDrawer(TmqHcMapTextDrawer drawer);
void tmq_hc_map_SetSymbolSet(const TmqHcMapSymbolSet* symbols);
// The pen of a drawing rule: 0, or -1 when the style has no rule of that class.
int tmq_hc_map_GetStyleValues(int32_t rule, uint32_t* inner, uint32_t* outer, int32_t* innerWidth, int32_t* halfBorder);
// The shown and current history tracks, then the one being recorded (redraw bit 9):
// the number of tracks drawn.
int tmq_hc_map_DrawHistoryTracks(TmqHcMapState* state, const int32_t rect[4], int window);
// The route module's markers inside rect (update-control bit 0): the number drawn.
int tmq_hc_map_DrawGuideMarkers(TmqHcMapState* state, const int32_t rect[4], int window);
// The address-book places inside the widened map rectangle (redraw bits 6-7), moved
// by (dx, dy) on the screen: the number drawn.
int tmq_hc_map_DrawFavouritePlaces(TmqHcMapState* state, int32_t dx, int32_t dy, int window);
// The icon of a frequently used place at map point (x, y) into the window when it
// falls on the screen: 1 with the icon's screen rectangle (left, top, right,
// bottom), else 0.
int tmq_hc_map_DrawOftenUsedIcon(int window, int32_t x, int32_t y, int32_t rect[4]);

// ---- the planned route (route_line.cpp) ----
// Route classes: the part ahead, the driven part and the direction arrows.
inline constexpr int32_t kClassRouteAhead = 10008, kClassRouteDriven = 10009, kClassRouteArrow = 20006;
inline constexpr int kRouteStyleShift = 4;          // display word 0 bits 4-6: the driven part's drawing
inline constexpr int32_t kRouteArrowSpacing = 80;   // pixels between direction arrows
// The renderer's route into a window: the driven part (by the route-style selector),
// the part ahead and its direction arrows. 0; -1 without a route or window; the
// line drawing's error.
// The planned route's road nearest the browse centre, highlighted in the frame
// between notifications 7 and 8; sets and answers the browse-road result.
int tmq_hc_map_DrawRouteRoadAtCursor(TmqHcMapState* state, int window);
// The shape of a road (cell, link number) in the highlight style, clipped to the
// widened map rectangle of the last frame: 0, or -1 without shape or style.
int tmq_hc_map_DrawRoadShape(TmqHcMapState* state, int32_t cellId, int32_t link, int window);
int tmq_hc_map_DrawRouteLine(TmqHcMapState* state, int window);
// The route module's route changed: the renderer's route record takes the current
// route from the core's shape buffer (none clears it) and the next frame is drawn
// whole, so that the map shows it. Nothing without a renderer.
void tmq_hc_map_TakeCurrentRoute(TmqTileRenderer* renderer);
// The renderer's route drawing of a window (its drawRoute entry): the route line of
// this module's renderer, unless the route module draws its own routes, then
// the route module's held routes. As tmq_hc_map_DrawRouteLine; -1 when the
// route line is not drawn here.
int tmq_hc_map_DrawRendererRoute(TmqTileRenderer* renderer, int window);

// ---- district announcements and the cached place name (district_announce.cpp) ----
inline constexpr int32_t kPhraseNewDistrict = 324;
inline constexpr int kPromptDistrict = 8;
inline constexpr uint32_t kAnnounceSpeak = 1u << 9;
// What the host's map-event callback (slot 97, kind 1) receives with a new district.
struct TmqHcMapDistrictEvent {
  int32_t code;
  const char16_t* province;
  const char16_t* city;
  const char16_t* district;
  char16_t* rest;  // the free rest of the text buffer
  int32_t restLength;
};
// Once per fix while following a route: 0, or the lookup's error (the mark set).
int tmq_hc_map_AnnounceDistrictChange(TmqHcMapState* state, uint32_t options);
// The POI module's name for a map point.
int tmq_hc_map_SetCachedPlaceName(const int32_t point[2], const char16_t* name);
// 0 with the name copied (at most length characters with the terminator) when the
// point lies within 10 units of the cached one, else -1.
int tmq_hc_map_GetCachedPlaceName(const int32_t point[2], char16_t* text, int32_t length);
// The module reset: the point-information district and the cached place name
// are dropped, so the next lookup reads the data again.
void tmq_hc_map_ResetCaches();

// ---- window clips and work areas (window_clips.cpp) ----
// Sets (rectangle) or unlocks (null) a window's clip. A call with the state locks the
// main, linked or third window's clip until a call without rectangle.
int tmq_hc_map_SetWindowClip(TmqHcMapState* state, int window, const int32_t* rect);
// As SetWindowClip, and tells whether this call took the window's clip lock:
// 1 when it did (the caller gives it back with a null rectangle), 0 when the
// lock was held already or the window has none (the caller must not give it
// back), a negative code on failure.
int tmq_hc_map_HoldWindowClip(TmqHcMapState* state, int window, const int32_t* rect);
// Frees the renderer's fill work area when the module lent it (update-control bit 27).
void tmq_hc_map_ReleaseFillWorkArea(TmqHcMapState* state);
