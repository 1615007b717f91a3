// The tile squares of the GL map: per frame, what the map data must give the
// squares of the view (the layers of its cells and the blocks of the building
// and landmark models in view), and the walk over a cell's model records that
// registers the buildings in view with the map's labels.
#pragma once

#include <cstdint>

#include "tile/label/tile_squares.h"

struct TmqDalCell;
struct TmqEngine;
struct TmqGlMapLabels;
struct TmqRequestList;
struct TmqTileView;

// The values of a map_squares journal entry, compared with the last one.
inline constexpr int kSquareJournalValues = 12;

// What the last frame's square loading did (for the journal).
struct TmqGlMapSquares {
  TmqRequestList* requests = nullptr;  // the keys the frame asked for, committed each frame
  int32_t walkedCells = 0;             // cells whose building or landmark layer was walked
  int32_t walkedRecords = 0;           // model records handed to the squares
  int32_t requested = 0;               // keys asked for
  // The 3-D city set's buildings (layer 27): records walked, their keys newly
  // asked for, and those the data engine answered with the building's model.
  int32_t setRecords = 0;
  int32_t setRequested = 0;
  int32_t setAnswered = 0;
  int32_t journalled[kSquareJournalValues] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// Hands each model record of a fetched cell's layer (building models and
// fetched landmarks; kind as below) to `visit`, counting them into *counter
// (null: none): the records of the cell, or -1 when the walk was ended.
int32_t tmq_gl_WalkCityCellBuildings(TmqDalCell* cell, int layer, int32_t* counter,
                                     void (*visit)(void* ctx, const TmqSquareBuildingRecord& record), void* ctx);
// Keeps a building of a cell in view among the squares' building records: its
// own slot again, else the first free one; none when all are taken.
void tmq_gl_KeepSquareBuilding(TmqTileSquares* squares, const TmqSquareBuildingRecord& record,
                               const TmqTileView* view);
// Hands each model record of the cell's layer (building models, fetched
// landmarks) to `visit` with its box and its kind (10 landmark on layer 17, 11
// building on any other): 0, or the cell fetch's error. A building of the 3-D
// city set (layer 27) whose key `visit` newly asked for has its model loaded
// ahead into the data engine's cache, for the city to draw.
int tmq_gl_WalkCellBuildings(void* host, int32_t cellId, int layer,
                             void (*visit)(void* ctx, const TmqSquareBuildingRecord& record), void* ctx);
// Gives the labels' squares their request list, the walk and the building
// registration: false when the list cannot be made.
bool tmq_gl_InstallMapSquares(TmqGlMapLabels* labels);
void tmq_gl_ReleaseMapSquares(TmqGlMapLabels* labels);
// The frame's square loading for a window drawn with buffer objects: the data
// of the whole view. Square loading follows the renderer's option word (its
// bits 0-11, set through the renderer's parameters). 0.
int tmq_gl_LoadMapViewSquares(TmqEngine* engine, TmqTileView* view);
// The frame update of a window of raster tiles: the label set's squares on
// `grid` at *zoom around the view's centre, kept in `squares` (room for
// `capacity`, *count of them in use), found through the window's GL camera
// (mercator metres from the view's centre) and their data asked for. A
// tilted view whose squares would take more than three quarters of the list
// steps to coarser zooms (at most five), and *zoom becomes the one taken. 0,
// or the update's error (recorded).
int tmq_gl_UpdateMapTileSquares(TmqEngine* engine, TmqTileView* view, const TmqTileGrid& grid, int32_t* zoom,
                                TmqTmsSquare* squares, int16_t capacity, int16_t* count);
// Mercator metres a pixel of the grid covers at zoom.
double tmq_gl_GridPixelMetres(const TmqTileGrid& grid, int32_t zoom);
