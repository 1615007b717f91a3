// The platform layer's raster library: the surface set of up to five RGB565
// off-screen slots sized from the screen, the quarter-degree sine and cosine
// tables, drawing on the slots (lines, polylines, filled and outlined
// polygons, rectangles, thick lines, circles, blits, slot fill, presenting),
// the polygon clipper the map renderer uses, a byte-pattern search and the
// UTF-16 / UTF-8 string helpers.
//
// Slots are numbered 1 to 5; an operation given another slot, called before
// the set exists or given a slot without pixels does nothing. Colour words are
// 0xAABBGGRR: a fill or span colour below 0x1000000 is opaque, any other is
// blended with the weight (control byte + 1) >> 3 out of 32, and 0xFFFFFFFF
// means no fill; an outline or transparent colour with bit 31 set means none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/geo_types.h"

struct TmqPortUiOps;

// One surface: pitch in bytes (twice the width), size and the pixel buffer of
// height + 4 rows (two guard rows above and two below the visible rows).
struct TmqSurface {
  uint16_t pitch;
  uint16_t width;
  uint16_t height;
  uint16_t* pixels;
};

// One edge of the scan-line fill.
struct TmqScanEdge {
  TmqScanEdge* next;
  int32_t x;
  int32_t firstRow;
  int32_t step;  // whole x step per row
  int32_t sign;  // +1 or -1
  int32_t error;
  int32_t remainder;
  int32_t dy;  // rows of the edge, the error's denominator
  int32_t rowsLeft;
};

inline constexpr int32_t kTmqPolygonWorkWords = 32768;
inline constexpr int32_t kTmqPolygonMaxPoints = 4096;
inline constexpr int32_t kTmqTrigEntries = 1440;

struct TmqPolygonWork {
  // First half: the clip result; second half: the working copy (8192 points each).
  TmqMapPoint points[kTmqPolygonWorkWords / 2];
  TmqScanEdge* pending;
  TmqScanEdge* active;
  TmqScanEdge edges[kTmqPolygonMaxPoints];
  uint16_t patternWidth;
  uint16_t patternHeight;
  const uint16_t* pattern;
};

struct TmqSurfaceSet {
  TmqSurface screen;    // the screen size; no pixels
  TmqSurface slots[5];  // slots 1 to 5
  int32_t sine[kTmqTrigEntries];
  int32_t cosine[kTmqTrigEntries];
  void* callerPointers[4];
  TmqPolygonWork work;
  uint32_t workBusy;  // 1 while a polygon operation holds the work area
};

// ---- the set ----
TmqSurfaceSet* tmq_ui_CreateSurfaceSet(int32_t screenWidth, int32_t screenHeight);
void tmq_ui_FreeSurfaceSet();
TmqSurfaceSet* tmq_ui_GetSurfaceSet();  // the process-wide set, or null
void tmq_ui_SwapSurfaceOrientation(int32_t landscape);
int32_t tmq_ui_GetSurfaceArea(int32_t slot, int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);
uint16_t* tmq_ui_GetSurfaceBits(int32_t slot);
void tmq_ui_SetSurfacePointer(void* pointer, int32_t index);
void* tmq_ui_GetSurfacePointer(int32_t index);
// The slot record when the set exists and the slot (1..5) has pixels, else null.
const TmqSurface* tmq_ui_SurfaceSlot(int32_t slot);

// ---- colours and spans ----
uint16_t tmq_ui_Rgb888To565(uint32_t colour);
uint16_t tmq_ui_BlendRgb565(uint16_t pixel, uint16_t colour, int32_t weight);
void tmq_ui_Rgb565ToRgb24(uint8_t* destination, const uint16_t* source, int32_t width, int32_t height,
                          int32_t rgbOrder);
void tmq_ui_DrawHLineWide(int32_t x0, int32_t x1, int32_t y, uint32_t colour, int32_t thickness, int32_t slot);
void tmq_ui_DrawVLineWide(int32_t y0, int32_t y1, int32_t x, uint32_t colour, int32_t width, int32_t slot);
void tmq_ui_BlendHSpan(int32_t x0, int32_t x1, int32_t y, uint32_t colour, int32_t slot);
void tmq_ui_PatternHSpan(int32_t x0, int32_t x1, int32_t y, int32_t patternWidth, int32_t patternHeight,
                         const uint16_t* pattern, int32_t slot);

// ---- lines ----
// Clips the segment to the slot in place; 1 kept, 0 rejected.
int32_t tmq_ui_ClipLine(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1, int32_t width, int32_t height);
int32_t tmq_ui_DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t width, int32_t slot);
int32_t tmq_ui_DrawPolyline(const TmqMapPoint* points, int32_t count, uint32_t colour, int32_t width, int32_t slot);

// ---- polygons ----
// Edges lying along a cut (a tile border) are drawn in the fill colour with
// width 1 instead of the outline: vertical edges on x = xA or xB, horizontal
// edges on y = yA or yB.
struct TmqPolygonCut {
  int32_t xA, xB, yA, yB;
};
// Sutherland-Hodgman clip of a polygon against the rectangle (inclusive) into
// `work` (capacity in 32-bit words: the first half takes the result, the
// second half the working copy); the number of points of the closed result,
// or 0.
int32_t tmq_ui_ClipPolygon(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t count,
                           const TmqMapPoint* points, int32_t capacity, TmqMapPoint* work);
int32_t tmq_ui_FillPolygon(const TmqMapPoint* points, int32_t count, uint32_t outline, int32_t outlineWidth,
                           uint32_t fill, int32_t patternWidth, int32_t patternHeight, const uint16_t* pattern,
                           int32_t slot, const TmqPolygonCut* cut = nullptr);
int32_t tmq_ui_FillPolygonSimple(const TmqMapPoint* points, int32_t count, uint32_t outline, int32_t outlineWidth,
                                 uint32_t fill, int32_t slot);
int32_t tmq_ui_DrawFilledPolygon(const TmqMapPoint* points, int32_t count, uint32_t outline, int32_t outlineWidth,
                                 uint32_t fill, int32_t oddEdges, int32_t slot);
int32_t tmq_ui_DrawRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t outlineWidth, uint32_t outline,
                             uint32_t fill, int32_t slot);
int32_t tmq_ui_DrawThickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t outline, uint32_t fill,
                             int32_t outlineWidth, int32_t lineWidth, int32_t slot);
int32_t tmq_ui_DrawCircle(int32_t cx, int32_t cy, int32_t radius, uint32_t outline, uint32_t fill, int32_t outlineWidth,
                          int32_t slot);

// ---- blits and fills ----
int32_t tmq_ui_FillSurface(int32_t red, int32_t green, int32_t blue, int32_t slot);
int32_t tmq_ui_PresentSurface(int32_t slot);
int32_t tmq_ui_BlitSurface(int32_t sourceSlot, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                           int32_t dy, int32_t destinationSlot);
int32_t tmq_ui_BlitColourKey(int32_t x, int32_t y, int32_t width, int32_t height, const uint16_t* pixels,
                             uint32_t transparent, int32_t slot);
int32_t tmq_ui_BlitColourKeyScaled(int32_t x, int32_t y, int32_t width, int32_t height, const uint16_t* pixels,
                                   uint32_t transparent, int32_t percent, int32_t slot);
int32_t tmq_ui_ScaleBlitToBuffer(int32_t dx, int32_t dy, int32_t sourceWidth, int32_t sourceHeight,
                                 const uint16_t* source, uint32_t transparent, int32_t xPercent, int32_t yPercent,
                                 int32_t destinationWidth, int32_t destinationHeight, uint16_t* destination);
int32_t tmq_ui_ScaleSurfaceToBuffer(int32_t slot, int32_t width, int32_t height, uint16_t* destination);
int32_t tmq_ui_BlitMonoBitmap(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bits,
                              uint32_t foreground, uint32_t background, int32_t slot);

// ---- search and text ----
int32_t tmq_ui_FindPattern(const char* pattern, const uint8_t* data, int32_t length, int32_t start);
int32_t tmq_ui_WideStrLen(const char16_t* text);
char16_t* tmq_ui_WideStrCopy(char16_t* destination, const char16_t* source);
char16_t* tmq_ui_WideStrAppend(char16_t* destination, const char16_t* source);
char* tmq_ui_WideToUtf8Raw(const char16_t* source, int32_t limit, char* destination);
char16_t* tmq_ui_Utf8ToWide(const char* source, int32_t limit, char16_t* destination);
// The folder of the running module and the separator ("\\").
const char* tmq_ui_GetModuleFolder(char* destination, size_t capacity, char* separator);

// The surface and font services the porting layer reaches through its UI
// operations (tmq_port_SetUiOps); the font entries are filled by the bitmap
// fonts when they are linked in.
void tmq_ui_FillSurfacePortOps(TmqPortUiOps* ops);
