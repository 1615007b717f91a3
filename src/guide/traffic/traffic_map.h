// Traffic on the map: the step added to the renderer's traffic style ids for
// the current map scale.
#pragma once

#include <cstdint>

struct TmqGuideTrafficSettings;
struct TmqTrafficState;

inline constexpr int kTrafficStyleCount = 6;
inline constexpr int kTrafficStylesRefused = -1;
inline constexpr int kTrafficStepUnchanged = 28;

// The step of a scale: 100 up to 1500, 200 up to 3000, 500 below 7501, 1000
// below 10001, else 0.
int32_t tmq_hc_gd_StyleStepOf(int32_t scale);
// Called when the map scale changes: 0 when the styles with the new step
// went to the renderer, 3 without module state, 33 before the state word was
// set, 28 when the step did not change, -1 when the renderer refused them
// (the base styles are then handed over again).
int tmq_hc_gd_ScaleStep(int32_t scale);
// Where the styles go: the renderer's traffic style call, {level, style id}
// pairs; 0 when accepted. Null: nobody takes them (they count as accepted).
using TmqTrafficStylesFn = int (*)(int count, const uint16_t (*entries)[2]);
void tmq_hc_gd_SetTrafficStylesSink(TmqTrafficStylesFn fn);

// The icon band of a map scale: the first threshold index whose threshold is
// below the scale, or the threshold count when none is (thresholds descend,
// so zooming in raises the band).
int tmq_hc_gd_ScaleBand(const TmqGuideTrafficSettings& settings, int32_t scale);
// Where an icon stands against its screen point, in half icon sizes: dx -1;
// dy -2 (the icon above the point) with anchor mode 1, else -1 (centred).
void tmq_hc_gd_IconAnchor(const TmqTrafficState* s, int* dx, int* dy);

// Results of the hit test of map items.
inline constexpr int kTrafficHitNone = 1;

// The ids of the provider's map items (data set 2) whose icon on the main map
// window holds the screen point (x, y as signed 16-bit), at most *countInOut:
// 0 with the count found, 1 when none, 29 without state or provider, 22 for a
// null id buffer or a missing or non-positive count. An item is taken as it
// is drawn: its route flag needs state bit 27 (set) or 28 (clear), its map
// point lies in the visible map rectangle (bounds inclusive); its icon is a
// square of the band's size placed by the anchor.
int tmq_hc_gd_HitTestMapItems(const int16_t point[2], uint32_t* idsOut, int32_t* countInOut);

// What the hit test reads of the map view: its current scale, the visible map
// rectangle {left, top, right, bottom} and the main window's map-to-screen
// conversion (0 when done). By default the map view's; tests hand in their own
// (null restores the defaults).
struct TmqTrafficMapSeams {
  int32_t (*scale)();
  int (*visibleRect)(int32_t rect[4]);
  int (*mapToScreen)(const int32_t point[2], int32_t out[2]);
};
void tmq_hc_gd_SetTrafficMapSeams(const TmqTrafficMapSeams* seams);

// The host's traffic drawing words (slot 11): two words handed back to the
// host's drawing and its point transform; they go to the map view.
int tmq_hc_gd_SetDrawHooks(void* const hooks[3]);
