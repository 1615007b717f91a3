// What the HMI draws into each finished frame of the main map window: the
// pages' own markers, the clock, the flags of the route's start, destination,
// via and avoid points with dashed connectors to the road, the distance line
// to the browse cursor and the vehicle icon; then the frame goes to the image
// share and the plug-in.
#pragma once

#include <cstdint>

// Flag pictures of the route points.
inline constexpr int32_t kHmiFlagStart = 4597000;
inline constexpr int32_t kHmiFlagDestination = 4598000;
inline constexpr int32_t kHmiFlagVia1 = 4599000;
inline constexpr int32_t kHmiFlagVia2 = 4601000;
inline constexpr int32_t kHmiFlagViaMore = 4599000;
inline constexpr int32_t kHmiFlagAvoid = 4600000;
// Vehicle pictures and the browse marker.
inline constexpr int32_t kHmiVehicle3dHeadingUp = 1562000;
inline constexpr int32_t kHmiVehicleHeadingUp = 1490000;
inline constexpr int32_t kHmiBrowseMarker3d = 1564000;
inline constexpr int32_t kHmiBrowseMarker = 1563000;
// Place types of the map's screen positions.
enum : int { kHmiPlaceStart = 1, kHmiPlaceDestination = 2, kHmiPlaceAvoid = 4, kHmiPlaceVia = 8 };

int tmq_hmi_DrawFrameOverlays(const void* view, int surface);
void tmq_hmi_DrawRoutePointFlags(int surface);
void tmq_hmi_DrawCentreDistanceLine();
void tmq_hmi_DrawVehicleIcon();
void tmq_hmi_DrawDashedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dash, int32_t gap, uint32_t colour,
                            int32_t width, int surface);
// -1 (too short: the anchor is the first point), 0 vertical, 1 horizontal, 2 sloped.
int tmq_hmi_LabelAnchorOnLine(double x1, double y1, double x2, double y2, int32_t* outX, int32_t* outY);
// The vehicle picture of the 72-direction table for a heading (degrees anticlockwise from east).
int32_t tmq_hmi_VehicleTablePicture(int32_t heading);
// Clips a segment of map points to a rectangle (left, top, right, bottom); false when nothing is inside.
bool tmq_hmi_ClipSegment(const int32_t rect[4], int32_t a[2], int32_t b[2]);
// Stored colour values 3 (lines) and 4 (distance text).
struct TmqMapOverlayColours {
  uint32_t line;
  uint32_t label;
};
TmqMapOverlayColours& tmq_hmi_MapOverlayColours();
// The reference point of pages "B4" and "B06" (0 with the point; null: none).
void tmq_hmi_SetPageReferencePoint(int (*reference)(int32_t out[2]));
