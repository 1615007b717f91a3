// The square tile grid over the spherical-mercator world: zoom z has 2^z x 2^z
// tiles, pixel rows and tile rows count from the south. Conversions between
// positions, global pixels, tiles and quad keys (digits '1' NE, '2' NW, '3' SW,
// '4' SE, coarsest level first, at most 21 digits), and between zoom levels and
// display scales.
#pragma once

#include <cstdint>

struct TmqTileRenderer;

struct TmqTileGrid {
  double originShift;     // half the equator in metres
  double baseResolution;  // metres per pixel at zoom 0
  int32_t baseTileSize;   // pixels of the whole world at zoom 0
  int32_t tileSize;       // pixels per tile side
  int32_t scaleFactor;    // display scale per metre of ground per pixel
  int32_t gridMark;
};

inline constexpr int kQuadKeyMaxDigits = 21;
// Global pixels are 32-bit: zoom levels are taken as 0..23.
inline constexpr int kTileGridMaxZoom = 23;
// Status of a quad-key operation given a bad key or level count.
inline constexpr int kTileBadQuadKey = 32772;

TmqTileGrid* tmq_tile_InitTileGrid(TmqTileGrid* grid, int32_t tileSize);
int tmq_tile_InitDefaultTileGrid(TmqTileRenderer* renderer, int32_t tileSize);
double tmq_tile_ClampDouble(double x, double lo, double hi);
double tmq_tile_GridResolution(const TmqTileGrid* grid, int zoom);
double tmq_tile_GridZoomToScale(const TmqTileGrid* grid, int zoom);
int tmq_tile_GridScaleToZoom(const TmqTileGrid* grid, double scale);
int tmq_tile_ScaleToZoom(double scale);

// Outputs may be null.
void tmq_tile_LonLatToPixel(const TmqTileGrid* grid, double lon, double lat, int zoom, int32_t* outX, int32_t* outY);
void tmq_tile_PixelToLonLat(const TmqTileGrid* grid, int32_t px, int32_t py, int zoom, double* outLon,
                            double* outLat);
void tmq_tile_PixelToMercator(const TmqTileGrid* grid, int32_t px, int32_t py, int zoom, double* outX, double* outY);
void tmq_tile_PixelToTile(const TmqTileGrid* grid, int32_t px, int32_t py, int32_t* outX, int32_t* outY);
void tmq_tile_LonLatToTile(const TmqTileGrid* grid, double lon, double lat, int zoom, int32_t* outX, int32_t* outY);
void tmq_tile_TileToLonLat(const TmqTileGrid* grid, int32_t x, int32_t y, int zoom, double* outLon0, double* outLat0,
                           double* outLon1, double* outLat1);

// key needs levels + 1 bytes; levels <= 0 gives an empty key, more than 21 are cut to 21.
void tmq_tile_TileToQuadKey(const TmqTileGrid* grid, int32_t x, int32_t y, int levels, char* key);
// 1 and the tile, or 0 for a key longer than 21 digits or with a character outside '1'..'4'.
int tmq_tile_QuadKeyToTile(const TmqTileGrid* grid, const char* key, int32_t* outX, int32_t* outY,
                           int32_t* outLevels);
// The tile's rectangle in map units (renderer's grid); 0, or kTileBadQuadKey.
int tmq_tile_QuadKeyToRect(const TmqTileRenderer* renderer, const char* key, int32_t* outMinX, int32_t* outMinY,
                           int32_t* outMaxX, int32_t* outMaxY);
// Quad key of the tile at zoom levels holding map point (x, y), and the point's pixel
// offset from the tile's top-left corner (y downwards); 0, or kTileBadQuadKey when
// levels lies outside 0..21. key needs levels + 1 bytes.
int tmq_tile_PointToQuadKey(const TmqTileRenderer* renderer, int32_t x, int32_t y, int levels, char* key,
                            int32_t* outDx, int32_t* outDy);
int tmq_tile_GridPointToQuadKey(const TmqTileGrid* grid, int32_t x, int32_t y, int levels, char* key, int32_t* outDx,
                                int32_t* outDy);
