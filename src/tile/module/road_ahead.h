// Road-ahead view: the data it keeps and its rotation and automatic scale. While a
// route is followed the third window shows the next guidance point turned so that
// the approach to it points up, scaled so that the road from the vehicle (or from a
// look-ahead point) to the guidance point fills the window. The extent of that road
// is the turned bounding box of its shape points; the scale follows from it, the
// screen's size and DPI and the camera. Every division by a size or a view value
// the host hands in is checked: a degenerate rectangle or camera gives the scale's
// lower bound, never a division by zero.
#pragma once

#include <cstdint>

#include "dal/road_network.h"  // TmqLinkAhead, the entries of the links-ahead and road tables

// The auto-view record the current-link service fills (44 bytes).
struct TmqRoadAheadRecord {
  uint32_t flags;     // bit 0: junction form (the view is then not drawn)
  int16_t heading;    // of the approach to the guidance point, degrees anticlockwise from east
  int16_t node;       // node id at the guidance point
  int16_t link;       // link id of the guidance point's link
  int16_t reserved;
  int32_t cell;       // cell id of the guidance point's link
  int32_t x, y;       // the guidance point P
  int32_t distance;   // D, metres to the guidance point
  int32_t aheadX, aheadY;  // the look-ahead point T
  int32_t spare[2];
};

// The turned extremes of the road ahead: smallest x, smallest y, largest x, largest y
// (turned values) and the map point where each occurs.
struct TmqRoadAheadExtent {
  int32_t values[4];
  int32_t points[4][2];
};
inline constexpr int kExtMinX = 0, kExtMinY = 1, kExtMaxX = 2, kExtMaxY = 3;

// Rotation of the view for an approach heading (anticlockwise from east): 450 - h
// above 90, else 90 - h, the compass bearing of the approach, which the renderer
// puts at the top of the window.
int32_t tmq_tile_RoadAheadRotation(int32_t heading);
// Starts an extent with nothing in it.
void tmq_tile_ClearExtent(TmqRoadAheadExtent* extent);
// Keeps the smallest and largest turned x and y and the map point of each.
void tmq_tile_TrackExtremes(TmqRoadAheadExtent* extent, int32_t turnedX, int32_t turnedY, int32_t x, int32_t y);

// Where the vehicle is matched on the road ahead.
struct TmqRoadAheadMatch {
  int32_t x, y;
  int32_t mode;        // positioning mode; 1 matched on a road
  int32_t cell, link;  // the matched link
  int32_t pointIndex;  // matched shape point index
  int32_t pointCount;  // shape points of the matched link
  bool forward;        // travel towards higher shape indexes
};
// Reads a link's shape: up to capacity (x, y) pairs into points; the count, or < 0.
using TmqShapeReader = int (*)(void* host, const TmqLinkAhead* link, int32_t* points, int32_t capacity);
inline constexpr int kRoadAheadShapeCapacity = 1001;

// The extent of the road from the vehicle to the guidance point's link, every point
// turned about the guidance point by angle degrees. Returns 1 when the guidance point
// lies below the vehicle's turned point (view-state bit 4), else 0; -1 on bad input.
int tmq_tile_RoadAheadExtent(const TmqRoadAheadRecord* record, int32_t angle, const TmqRoadAheadMatch* match,
                             const TmqLinkAhead* links, int32_t count, TmqShapeReader reader, void* host,
                             TmqRoadAheadExtent* extent);

// A route's link list by segment, for finding a link's index.
struct TmqRoadAheadLinkList {
  const TmqLinkAhead* links;
  int32_t linkCount;
  const int32_t* segmentStart;  // first link index of each segment
  int32_t segmentCount;
  int32_t lastIndex;            // the renderer's last index
};
// Index of (cell, link) within the segment's link range: forwards from the hint (or
// the last index, or the segment start, when the hint lies outside), then backwards;
// -1 when absent.
int32_t tmq_tile_FindRouteLinkIndex(const TmqRoadAheadLinkList* route, int32_t cell, int32_t link, int32_t segment,
                                    int32_t hint);

// What the automatic scale is computed from.
struct TmqRoadAheadScaleInput {
  const TmqRoadAheadRecord* record;
  const TmqRoadAheadExtent* extent;  // null when it could not be computed
  int32_t rotation;
  int32_t left, top, right, bottom, centreColumn, centreRow;
  int32_t screenWidth, screenHeight;  // pixels
  int32_t dpiX, dpiY;
  int32_t pitch, fieldOfView, viewValueA;
  bool simpleMode;
};
// The scale of the road-ahead view, clamped to DPI x (400 in 3-D, 1500 in 2-D) / 133
// and DPI x 10000 / 133; 1500 in 2-D at the guidance point.
int32_t tmq_tile_RoadAheadScale(const TmqRoadAheadScaleInput* in);
// The scale kept between frames: with the guidance point at most 100 m away in a 2-D
// view whose camera constants are set, the last automatic scale stays while it lies
// below the new one and not below new x percentage / 100.
int32_t tmq_tile_RoadAheadHysteresis(int32_t newScale, int32_t lastScale, int32_t percentage, int32_t distance,
                                     bool twoD, bool cameraSet);

// ---- the view's state and its frame (the drawing steps are a seam) ----
inline constexpr int kMaxLinksAhead = 128;
inline constexpr int kMaxRoadEntries = 512;
inline constexpr int kMaxRoadAheadPoints = 512;

// View-state word bits.
inline constexpr uint32_t kRoadAheadCurrent = 1u << 0;
inline constexpr uint32_t kRoadAheadTables = 1u << 1;
inline constexpr uint32_t kRoadAheadArrowScale = 1u << 2;
inline constexpr uint32_t kRoadAheadCamera = 1u << 3;
inline constexpr uint32_t kRoadAheadBelow = 1u << 4;
inline constexpr int kRoadAheadScaleModeShift = 5;  // 2 bits
inline constexpr int kRoadAheadRefreshShift = 7;    // 2 bits: 2 forces a refresh
inline constexpr int kRoadAheadLinkShift = 9;       // 16 bits

// Where the view's data comes from (the engine's road-network services).
struct TmqRoadAheadServices {
  void* host;
  int (*currentLink)(void* host, TmqRoadAheadRecord* record);       // 0 on success
  int (*linksAhead)(void* host, TmqLinkAhead* out, int32_t capacity);  // the count
  int (*shapeAhead)(void* host, TmqLinkAhead* out, int32_t capacity);  // the links around the route ahead
  TmqShapeReader readShape;
  int (*matched)(void* host, TmqRoadAheadMatch* match);  // 0 with the vehicle's matched position
  // Draws the view (background, route line, side roads, route, arrow); 0 on success.
  int (*draw)(void* host, const struct TmqRoadAheadState* state);
};

struct TmqRoadAheadState {
  uint32_t viewState;
  int32_t savedCell, savedNode;
  int32_t savedScale, savedRotation, savedPitch, savedOriginX, savedOriginY, savedCellCount;
  int32_t camera[5];
  int32_t arrowScale, startScale, lastScale;
  int32_t scale;  // the renderer's scale setting
  int32_t rotation;
  TmqRoadAheadRecord record;
  TmqLinkAhead linksAhead[kMaxLinksAhead];
  int32_t linksAheadCount;
  TmqLinkAhead roads[kMaxRoadEntries];
  int32_t roadCount;
  TmqRoadAheadExtent extent;
  bool hasExtent;
  // The part of the window the view fills and its centre, set by the map's
  // frame for a view shown beside the map (right < left: the whole window).
  int32_t viewRect[4];
  int32_t viewCentre[2];
};

// Refreshes the record and the links ahead: 0; -1 without a service, when the
// current-link service fails or answers the junction form, or no link lies ahead.
// belowFlag receives view-state bit 4.
int tmq_tile_RefreshRoadAhead(TmqRoadAheadState* state, const TmqRoadAheadServices* services, int* belowFlag);

// One frame of the road-ahead view: 0 drawn; -100 nothing changed (simple mode
// only); -1 for a record of the junction form or missing services; the refresh's or
// the drawing's error. scaleInput gives the view's rectangle, screen and camera
// (its record and extent are the state's); cellCount is the number of cells that
// cover the view; percentage the scale hysteresis (70 when 0).
int tmq_tile_DrawRoadAheadView(TmqRoadAheadState* state, const TmqRoadAheadServices* services,
                               const TmqRoadAheadScaleInput* scaleInput, const TmqRoadAheadRecord* record,
                               int32_t cellCount, int32_t percentage, bool force);

// ---- side roads that join the route ----
// Road table entry bits.
inline constexpr uint32_t kRoadOnWay = 1u << 6;      // marked on the way of a connection search
inline constexpr uint32_t kRoadConnected = 1u << 7;
inline constexpr uint32_t kRoadNamed = 1u << 11;     // its name is one of the route's
inline constexpr uint32_t kRoadVisible = 1u << 12;
// The ends of a road entry: its cell ids and end node ids.
struct TmqRoadEnds {
  int32_t cells[3];
  int32_t startNode, endNode;
};
// Keeps kRoadConnected only on visible entries that share a node with the route or,
// through other visible entries, with an entry already connected. route holds the
// ends of the route's links.
void tmq_tile_MarkConnectedSideRoads(TmqLinkAhead* roads, const TmqRoadEnds* roadEnds, int32_t count,
                                     const TmqRoadEnds* route, int32_t routeCount);

// ---- the arrow section of the route line ----
struct TmqRoadAheadOverlay {
  int32_t firstOutside;
  int32_t guidance;  // index of the guidance node
  int32_t arrowStart, arrowEnd;
  bool outsideFound;
  int32_t count;
  int32_t points[kMaxRoadAheadPoints][2];
};
// Marks the arrow section around the guidance index: it starts length pixels before
// it (|dx| + |dy| along the line; 80 when length is 0) and ends about length + width
// after it (width the arrow pen's inner plus outline width), inserting points where
// needed without passing 512 points. 0; -1 for 2 points or fewer.
int tmq_tile_MarkArrowSection(TmqRoadAheadOverlay* overlay, int32_t length, int32_t width);

// ---- the view's services read from the road network ----
// The current link and the links ahead come from the data engine's road network,
// which reads them through the service record guidance installs there; without
// that record there is no current link and the view answers -1. The roads around
// the route ahead are the road links of the level-1 cells that cover the view's
// map rectangle; the vehicle is matched to the nearest shape point of the links
// ahead. Drawing itself stays with the host's draw step.
inline constexpr int kRoadAheadMaxCells = 200;
struct TmqRoadAheadNetwork {
  int32_t rect[4];  // the view's map rectangle x0, y0, x1, y1 (empty: no roads around the route)
  int (*draw)(void* host, const TmqRoadAheadState* state);  // optional
  void* drawHost;
  TmqCurrentLink current;  // the last record the current-link service read
  bool hasCurrent;
};
// The services over the network record, which they keep by address.
TmqRoadAheadServices tmq_tile_RoadAheadNetworkServices(TmqRoadAheadNetwork* network);

// ---- drawing the view into a software window ----
// Pens of the road-ahead drawing (colours 0xAARRGGBB; widths in pixels).
struct TmqRoadAheadPens {
  uint32_t background;
  uint32_t road, roadOutline;
  int32_t roadWidth, roadOutlineWidth;
  uint32_t route, routeOutline;
  int32_t routeWidth, routeOutlineWidth;
  // The turn arrow at the guidance point; not drawn with a width of 0.
  uint32_t arrow = 0, arrowOutline = 0;
  int32_t arrowWidth = 0, arrowOutlineWidth = 0;
};
struct TmqTileRenderer;
// Sets the window's view (checked by the caller) up centred on the guidance point
// with the state's scale and rotation, its origin at the window's centre.
void tmq_tile_CentreRoadAheadView(TmqTileRenderer* renderer, int window, const TmqRoadAheadState* state);
// Sets the window's view up centred on the guidance point with the state's scale and
// rotation, clears it and draws the road table's roads, then the links ahead over
// them, each link's shape read through the reader, then the turn arrow: the arrow
// section of the route line around the guidance node with a head at its end. 0; -2 without renderer, state,
// pens or reader; the view set-up's or the window's error otherwise.
int tmq_tile_DrawRoadAheadLines(TmqTileRenderer* renderer, int window, const TmqRoadAheadState* state,
                                const TmqRoadAheadPens* pens, TmqShapeReader reader, void* host);

// The view's drawing passes over the render file's classes, into a software
// window centred on the guidance point with the state's scale and rotation: the
// background (class 20002, every pixel's lowest bit set), the side roads that join
// the route (casings 10030 + 2k, fills 10031 + 2k by road class k, colours 10030 /
// 10031 for roads named as the route, 10044 / 10045 for the others, then class 6),
// the route ahead (10008), the part driven (10009) and the turn arrow (20006). A
// class without a rule draws nothing. 0; -2 without renderer, state or reader; -8
// a bad window; a drawing error otherwise.
int tmq_tile_DrawRoadAheadPasses(TmqTileRenderer* renderer, int window, const TmqRoadAheadState* state,
                                 TmqShapeReader reader, void* host);
