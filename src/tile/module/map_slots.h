// The smaller slots of the map interface (map_slots.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

struct TmqStyleLocations;

// Room a location code needs: nine characters and the terminator.
inline constexpr int32_t kCenterCodeChars = 10;
// Place types of slot 26.
inline constexpr int kPlaceStart = 1, kPlaceDestination = 2, kPlaceWaypoint = 4, kPlaceRoutePoint = 8;
// Slot 26: the place asked for does not exist.
inline constexpr int kMapNoPlace = 16;

// Slot 7: redraw stage 1, both files loaded, current scale refreshed, the renderer
// marked dirty; the loader's answer (0, or -1 with the built-in defaults).
int tmq_hc_map_LoadStyleFiles(const char* symbolPath, const char* renderPath);
// Slot 8: the coded-picture file's tables from a file image at the given offsets.
int tmq_hc_map_ReloadRenderResources(const uint8_t* file, size_t size, const TmqStyleLocations* locations);
// Slot 52: the label band of a screen point (x, y) in a perspective window.
int tmq_hc_map_GetLabelBandAt(const int32_t* point, int window);
// Slot 56: the centre from a nine-character location code through the installed
// slot 55; 22 for a null code, the decoder's -1/-2/-3 for a code that does not decode.
int tmq_hc_map_SetCenterByCode(int type, const char* code);
// Slot 58: the centre (installed slot 57) as a location code; 22 for a null text or
// one shorter than kCenterCodeChars.
int tmq_hc_map_GetCenterCode(int type, char* text, int32_t length);
// Slot 26: the screen position of a route place; 16 without the place, -3 outside
// the last frame's widened map rectangle, else slot 47's answer.
int tmq_hc_map_GetPlacePointScreenPos(int lockHeld, int type, int32_t index, int16_t* out);
// Slot 111: the POI name of the last label pass whose screen box holds the point,
// into a TmqPoiLabelHit (gl_label_draw.h); -2 for null arguments, -1 when none does.
int tmq_hc_map_HitTestLabels(const int32_t* point, void* result);
// Slot 121: -2 for null arguments, else -1 (no POI icon hit list of a last pass).
int tmq_hc_map_HitTestPoiIcons(const int32_t* point, void* data, void* result);
// Slot 122: the screen row offset of the GL camera for a scale and pitch; -2
// without renderer or frame context, -1 outside the GL buffer-object mode.
int tmq_hc_map_GlScaleToCamera(int32_t scale, int32_t pitch);
// Slots 107 and 123: the route window's picture (tmq_tile_RenderWindow2D) of the
// route module's held route through the rectangle, with the map centre drawn at
// the window point `anchor` (x, y): around the vehicle, the route ahead (a =
// scale, b = perspective, c and e view values, d wide lines, f a caller's 32-bit
// pixels or null, g and h their width and height, i metres ahead or -1); around
// the current centre, the route map with the window's map layers (a-e as for
// 107). 22 without rectangle or anchor, 33 without the module, else the driver's
// result.
int tmq_hc_map_RenderWindow(const int32_t* rect, const int32_t* anchor, intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                            intptr_t e, intptr_t f, intptr_t g, intptr_t h, intptr_t i);
int tmq_hc_map_RenderWindowAt(const int32_t* rect, const int32_t* anchor, intptr_t a, intptr_t b, intptr_t c,
                              intptr_t d, intptr_t e);
// What a scripted run reads of the route window's last pictures: the held
// route ahead of the vehicle as screen points (x, y pairs) through the last
// picture's GL view record (their count); the labels the last route map drew
// (their count; `listed` the records its lists held).
int32_t tmq_hc_map_RouteWindowRoute(int32_t* xy, int32_t capacity);
struct TmqDynaText;
int32_t tmq_hc_map_RouteWindowLabels(TmqDynaText* out, int32_t capacity, int32_t* listed);
// The held route changed: the route window's work area is laid out again on
// its next picture, and the route's traffic is dropped.
void tmq_hc_map_RouteWindowRouteChanged();
// The renderer goes: the route window gives its host lock back and forgets
// the renderer, so that the next engine's renderer starts afresh.
void tmq_hc_map_ReleaseRouteWindow();
// The traffic along the held route, stretches by distance from its start with
// their display kinds (none: the route in its own style): from the next
// drawing on, the route line is drawn in the kind's style along each stretch.
void tmq_hc_map_SetRouteTraffic(const struct TmqRouteStretch* stretches, int32_t count);
// The held route's line in a map window through the route shape buffer
// (tmq_tile_DrawRouteLinks, passed-route mode from display word 0 bits 4-6):
// its result, -1 without a held route or shape buffer.
int tmq_hc_map_DrawHeldRoute(struct TmqHcMapState* state, int window);
// The route display along the held route that route planning offers the host:
// the count of the route's segment style records and record k with its start
// along the route (0; -2 no records; -7 k out of range; the record a
// TmqRouteStyleInfo), and the data requests for the cells the route crosses
// ahead (kinds, distance, cell count: tmq_tile_CollectRouteAhead). -1 without
// a map.
int32_t tmq_hc_map_HeldRouteStyleCount();
int32_t tmq_hc_map_HeldRouteStyle(int32_t index, int32_t* start, void* record);
int32_t tmq_hc_map_CollectHeldRouteAhead(int32_t kinds, int32_t distance, int32_t cells);
// The route display of the held route for route planning's position queries,
// the vehicle at the module's position, and in *area the module's route work
// area laid out for that route. Null without a map, a renderer or a held
// route with its shape buffer.
struct TmqRouteDisplay* tmq_hc_map_HeldRouteDisplay(void** area);
// Slot 109: the route module's snapshot drawing; -1 without a route module.
int tmq_hc_map_DrawRouteInWindow(uint8_t* buffer, int32_t size, int32_t window, int32_t a, int32_t b, int32_t c);

// The result record of slot 23: the district code, province, city and district
// names, and the road or nearest POI name.
inline constexpr int kPointInfoNameChars = 32;
struct TmqHcMapPointInfo {
  int32_t code;
  char16_t names[3][kPointInfoNameChars];
  char16_t placeName[kPointInfoNameChars];
};
// Slot 23: the district of the centre by browse mode, looked up again when the
// centre moved more than 67 m (300 m in simulation) from the last lookup. 0, 22
// without out, -1 when no district is known, or the lookup's error (205 is not one
// while core flag bit 24 is set). The last name is the matched road's name and
// number while driving on it (at least speed 9720), else the nearest POI's name
// within 20 of the point; empty when the neighbour that knows it is absent.
int tmq_hc_map_QueryPointInfo(int lockHeld, TmqHcMapPointInfo* out);
// The district cache for a point: looked up again when the point is more than 67 m
// (300 m in simulation) from the last lookup. 0 with a district cached, -1 when the
// point did not move far and no district is known, else the lookup's error.
int tmq_hc_map_RefreshPointDistrict(struct TmqHcMapState* state, const int32_t point[2]);
