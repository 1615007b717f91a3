// Drawing the routes only this module holds into a map window after the map
// module has drawn it: the routes of a held set other than the current one,
// and the previous and current routes of the comparison view. Each goes to
// the renderer's route drawing with a draw kind.
#pragma once

#include <cstdint>

#include "rp/module/module_state.h"
#include "rp/record/route_record.h"

inline constexpr int32_t kDrawSelected = 10001;
inline constexpr int32_t kDrawKind1 = 10002;   // recommended
inline constexpr int32_t kDrawKind8 = 10003;   // shortest distance
inline constexpr int32_t kDrawKind16 = 10004;  // fewer highways
inline constexpr int32_t kDrawKind2 = 10005;   // highways first
inline constexpr int32_t kDrawKind32 = 10006;
inline constexpr int32_t kDrawOther = 10007;
inline constexpr int32_t kDrawClass4 = 10035;
inline constexpr int32_t kDrawClass8 = 10036;
inline constexpr int32_t kDrawPrevious = 10080;
inline constexpr int32_t kDrawCurrent = 10090;

// The renderer's route drawing: one route into a window with a draw kind.
using TmqDrawHeldRouteFn = int32_t (*)(void* window, int16_t window_index, const TmqRouteStore* route,
                                       int32_t draw_kind);
// What the drawing needs of the renderer: the route drawing, the route
// segment styles (a null block clears them) and its display-flag word (bits
// 12-13 the style of the routes not selected). Null members are skipped.
struct TmqHeldRouteRenderer {
  TmqDrawHeldRouteFn draw = nullptr;
  int32_t (*setStyles)(const uint8_t* block, int32_t length) = nullptr;
  uint32_t* (*displayFlags)() = nullptr;
};
void tmq_hc_rp_SetHeldRouteRenderer(const TmqHeldRouteRenderer* renderer);
// The renderer record installed (members null when none).
TmqHeldRouteRenderer tmq_hc_rp_GetHeldRouteRenderer();
void tmq_hc_rp_SetHeldRouteDrawer(TmqDrawHeldRouteFn fn);

// A pair of the draw list: the held route a route key names, drawn with a
// draw kind, in place of the kinds of a set shown one by one.
struct TmqRouteDrawPair {
  uint16_t key;
  int32_t drawKind;
};
// Installs the draw list (null or count 0: none); the pairs stay the caller's.
void tmq_hc_rp_SetDrawList(const TmqRouteDrawPair* pairs, int16_t count);

inline constexpr uint32_t kDisplayOtherStyleShift = 12;
inline constexpr uint32_t kDisplayOtherStyleMask = 3u << kDisplayOtherStyleShift;

// Draws the comparison view and the held routes: a held set's unselected
// routes first (with the display style other_style, bits 0-1, and with
// their own style blocks when with_styles is set) and the selected one over
// them with its style block; the vehicle-class routes of the selection; or,
// for a set shown kind by kind, the pairs of the draw list or the route of
// each kind (8, 16, 2, 1, 32). Nothing without a window or a drawer.
void tmq_hc_rp_DrawHeldRoutes(int16_t window_index, uint32_t other_style, int32_t with_styles, void* window);
// The comparison view: the previous and the current route, in the order the
// view asks for; in catalogue form each from the catalogue's data file of its
// request's kind (the previous one from the backed-up online route files).
// The matched position's status word shows a GPS fix off any road while it
// draws, and is put back.
void tmq_hc_rp_DrawPreviousRoutes(int16_t window_index, void* window);
// The held route a route key names, with a draw kind; nothing when none.
void tmq_hc_rp_DrawKindRoute(void* window, int16_t window_index, uint32_t key, int32_t draw_kind);
// The held route of a vehicle class (4 or 8) of the shown kind, with its
// style block.
void tmq_hc_rp_DrawClassRoute(void* window, int16_t window_index, uint32_t vehicle_class, int32_t draw_kind);
// The catalogue's route of a request's kind, loaded into the route store for
// the drawing and dropped again: -1 while the store holds a route, else the
// catalogue's status or 0.
int32_t tmq_hc_rp_DrawCatalogRoute(const TmqRouteRequest& request, void* window, int16_t window_index, bool previous,
                                   uint32_t kind);
