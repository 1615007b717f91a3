// The tile squares of the GL frame (see tile_squares.h).
#include "tile/label/tile_squares.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dal/base.h"
#include "dal/data_path.h"
#include "tile/label/label_set.h"
#include "tile/ogl/gl_label_ops.h"
#include "tile/overlay/request_list.h"
#include "util/geo_types.h"

namespace {

// Keeps a fixed list of map squares in step with the camera and queues the keys of the data they
// need. The frame update ages the squares and clears their in-view bits, then projects the
// candidate squares and passes each one on the frame to the lookup and then to loading. That order
// matters: a slot is reused only while its in-view bit is clear, and loading a square reads the
// view the update stored. Loading a whole view skips the list and adds landmarks.
constexpr int kMaxCells = 200;
constexpr int kCellKind = 3;
constexpr int32_t kBuildingId = 11, kLandmarkId = 10;
constexpr int kLayerRoadsA = 21, kLayerRoadsB = 23, kLayerBuildings = 27, kLayerModels = 30, kLayerLandmarks = 17;
constexpr int kLayerLabels = 22, kLayerLevelA = 28, kLayerLevelB = 29;
constexpr int kSubTileRoom = 16;
constexpr int kTilePixels = 256;

uint32_t BuildingZoom(const TmqLabelSet* s) { return s->labelOptions & kSquareBuildingZoomMask; }
// A labelOptions of 0x1C0 gives (0x1C0 >> 5) & 0x1F = 14.
uint32_t SubTileLimit(const TmqLabelSet* s) { return (s->labelOptions >> kSquareSubTileShift) & 0x1Fu; }

// Edges are inclusive, so {0,0,10,10} and {10,10,20,20} overlap. Both boxes must have their
// minimum corner first.
bool Overlap(const int32_t a[4], const int32_t b[4]) {
  return a[0] <= b[2] && a[2] >= b[0] && a[1] <= b[3] && a[3] >= b[1];
}
bool Overlap(const int32_t a[4], const TmqViewMapRect& b) {
  const int32_t r[4] = {b.minX, b.minY, b.maxX, b.maxY};
  return Overlap(a, r);
}

void Error(const TmqTileSquares& t, int code, int line) {
  if (t.error != nullptr) t.error(t.host, code, line);
}

void Request(const TmqTileSquares& t, const TmqFeatureKey& key, int32_t tag) {
  if (t.requests != nullptr) tmq_tile_AddRequestKey(&key, t.requests, tag);
}

// Nothing is queued when the key cannot be made. The tag -1 sets these keys apart from the
// building keys, which carry their cell.
void RequestLayer(const TmqTileSquares& t, int32_t cell, int layer) {
  TmqFeatureKey k{};
  if (tmq_dal_make_key7(cell, layer, &k) == 0) Request(t, k, -1);
}

int32_t ToUnits(double degrees) { return static_cast<int32_t>(degrees * kTmqUnitsPerDegree + 0.5); }

// The state word of a square seen again: in view, each work state 2 when it was
// done, else pending.
uint32_t SeenAgain(uint32_t s) {
  // The mask clears bits 0-12, the in-view bit and all three work states, and keeps the higher
  // bits. For example 0x44 (raster 2, overlay 2, third 0) becomes 0x245: in view, raster and
  // overlay done, third pending.
  uint32_t out = (s & ~0x1FFFu) | square_state::kInView;
  for (int shift : {square_state::kRasterShift, square_state::kOverlayShift, square_state::kThirdShift})
    out |= (square_state::work(s, shift) >= 2 ? 2u : 1u) << shift;
  return out;
}

// Gives a slot a new identity but leaves its state word and textures alone, so the callers set the
// state themselves. The old key bytes are zeroed first because FindAncestor measures keys by their
// terminator.
void Assign(TmqLabelSet* s, TmqTmsSquare* q, const TmqSquareRequest& r) {
  q->age = 0;
  q->zoom = r.zoom, q->column = r.column, q->row = r.row;
  std::memset(q->work, 0, sizeof(q->work));
  std::memset(q->quadKey, 0, sizeof(q->quadKey));
  tmq_tile_TileToQuadKey(&s->tiles.squareGrid, r.column, r.row, std::min<int32_t>(r.zoom, kSquareKeyDigits),
                         q->quadKey);
}

// Context handed through walkBuildings as a void pointer. It lives on the stack of LoadSquare, so
// it must not be kept after the walk returns.
struct BuildingWalk {
  TmqLabelSet* set;
  const TmqTileView* view;
  int32_t cell;
  int32_t tag;
};

void VisitBuilding(void* ctx, const TmqSquareBuildingRecord& b) {
  auto* w = static_cast<BuildingWalk*>(ctx);
  const TmqTileSquares& t = w->set->tiles;
  TmqFeatureKey key{};
  // The test is against the view's rectangle, not the square's, so a building of the cell outside
  // the view is dropped.
  if (tmq_dal_make_key3(b.keyId, &key) != 0 || !Overlap(b.rect, w->view->mapRect)) return;
  // Only a result of 1 counts as added. Any other result keeps the record from being registered
  // with the host.
  const bool added = t.requests != nullptr && tmq_tile_AddRequestKey(&key, t.requests, w->tag) == 1;
  if (added && t.hostTextObjects != 0 && t.addBuildingRecord != nullptr)
    t.addBuildingRecord(t.host, w->cell, b, w->view);
}

}  // namespace

int tmq_tile_tmssquare_SquareMapRect(const TmqTileGrid* grid, const TmqTmsSquare* q, int32_t* x0, int32_t* y0,
                                     int32_t* x1, int32_t* y1) {
  // The corners are returned in the grid's own order. LoadSquare sorts them before merging them
  // into loadedBox.
  double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
  tmq_tile_TileToLonLat(grid, q->column, q->row, q->zoom, &lon0, &lat0, &lon1, &lat1);
  *x0 = ToUnits(lon0), *y0 = ToUnits(lat0), *x1 = ToUnits(lon1), *y1 = ToUnits(lat1);
  return 0;
}

int tmq_tile_tmssquare_Update(TmqLabelSet* s, const TmqTileView* v) {
  if (s == nullptr || v == nullptr) return 0;
  TmqTileSquares& t = s->tiles;
  // Only the pointer is kept, so the view must stay alive for as long as squares are loaded
  // through currentView.
  t.currentView = v;
  char key[kQuadKeyMaxDigits + 1] = {};
  int32_t dx = 0, dy = 0;
  const int rc = tmq_tile_GridPointToQuadKey(&t.squareGrid, t.centre[0], t.centre[1], s->scaleLevel, key, &dx, &dy);
  // Returning here leaves ages, in-view bits and the unplaced count as the previous frame left
  // them.
  if (rc != 0) {
    Error(t, rc, __LINE__);
    return rc;
  }
  t.unplaced = 0;
  // Every square starts the frame out of view. FindOrAdd sets the bit again and zeroes the age of
  // those still visible, so a square last seen three updates ago has age 3 and goes before one
  // with age 1.
  for (int i = 0; i < t.squareCount; ++i) {
    ++t.squares[i].age;
    t.squares[i].state &= ~square_state::kInView;
  }
  // Below the building zoom the records keep their old bits. The kind of a record is not looked at
  // here, only in LoadSquare for a whole view.
  if (t.hostTextObjects != 0 && s->scaleLevel >= BuildingZoom(s))
    for (TmqSquareBuilding& b : t.buildingRecords)
      if (b.id != 0) b.flags = Overlap(b.rect, v->mapRect) ? b.flags | kBuildingInView : b.flags & ~kBuildingInView;
  return tmq_tile_tmssquare_UpdateVisible(s, v, key, dx, dy);
}

namespace {

// Each square at zoom the camera sees over the frame, in the Part's order (row
// by row from the south, west to east), given to `seen` with its column and
// row; the centre's key gives the centre square and the offsets the centre's
// pixel in it. False when the key is not one.
template <typename Seen>
bool ForEachVisible(const TmqTileSquares& t, const TmqTileView* v, const char* centreKey, int zoom, int32_t offsetX,
                    int32_t offsetY, Seen seen) {
  int32_t centreColumn = 0, centreRow = 0, levels = 0;
  // A result of 0 means the key could not be decoded. It is the only case that returns false; a
  // walk that finds no square still returns true.
  if (tmq_tile_QuadKeyToTile(&t.squareGrid, centreKey, &centreColumn, &centreRow, &levels) == 0) return false;
  const TmqViewMapRect& area = v->mapRect;
  int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
  // Two opposite corners of the map rectangle bound the candidates. The loops sort them, so either
  // corner may hold the lower row. This range can include squares the camera does not see, which
  // the projection below weeds out.
  tmq_tile_LonLatToTile(&t.squareGrid, area.minX / kTmqUnitsPerDegree, area.minY / kTmqUnitsPerDegree, zoom, &c0, &r0);
  tmq_tile_LonLatToTile(&t.squareGrid, area.maxX / kTmqUnitsPerDegree, area.maxY / kTmqUnitsPerDegree, zoom, &c1, &r1);
  const int32_t side = t.scratchSide;
  for (int32_t row = std::min(r0, r1); row <= std::max(r0, r1); ++row)
    for (int32_t col = std::min(c0, c1); col <= std::max(c0, c1); ++col) {
      // Grid pixels from the centre, y northward, of the square's lower-left corner.
      const float x = static_cast<float>(side * (col - centreColumn) - offsetX);
      // offsetY counts down from the top edge of the centre square, hence the extra -1. With side
      // 256 and offsetY 60 the centre square reaches from y = -196 up to 60.
      const float y = static_cast<float>(offsetY + side * (row - centreRow - 1));
      int32_t box[4] = {};
      // The projection takes the middle of the square in scene units. With side 256 and x = -100
      // that is 28 * unitX.
      const float cx = (x + side / 2.0f) * t.unitX, cy = (y + side / 2.0f) * t.unitY;
      // Starting at -1 means that without either projection no square counts as visible. The
      // host's own projection takes precedence over the GL one.
      int rc = -1;
      if (t.projectSquare != nullptr)
        rc = t.projectSquare(t.host, cx, cy, side * t.unitX, side * t.unitY, box);
      else if (t.gl != nullptr && t.gl->projectLabelRect != nullptr)
        rc = t.gl->projectLabelRect(t.gl->gl, cx, cy, 0.0f, side * t.unitX, side * t.unitY, box);
      if (rc != -1 && Overlap(box, t.frameRect)) seen(col, row);
    }
  return true;
}

}  // namespace

int tmq_tile_tmssquare_UpdateVisible(TmqLabelSet* s, const TmqTileView* v, const char* centreKey, int32_t offsetX,
                                     int32_t offsetY) {
  TmqTileSquares& t = s->tiles;
  int32_t levels = 0;
  // An undecodable key also ends in 0, so the caller cannot tell it from success.
  if (tmq_tile_QuadKeyToTile(&t.squareGrid, centreKey, &t.centreTile[0], &t.centreTile[1], &levels) == 0) return 0;
  t.requestZoom = levels;
  t.centreOffset[0] = offsetX, t.centreOffset[1] = offsetY;
  // Squares are placed at the set's scale level, while requestZoom records the number of levels in
  // the centre key.
  const int zoom = s->scaleLevel;
  // The key was decoded just above, so the walk's result needs no check here.
  ForEachVisible(t, v, centreKey, zoom, offsetX, offsetY, [&](int32_t col, int32_t row) {
    // The null view makes LoadSquare use currentView, so Update must have set it. A square without
    // a slot is only counted, and its data is not requested.
    if (TmqTmsSquare* q = tmq_tile_tmssquare_FindOrAdd(s, TmqSquareRequest{zoom, col, row}))
      tmq_tile_tmssquare_LoadSquare(s, q, nullptr);
    else
      ++t.unplaced;
  });
  return 0;
}

// Runs the same walk as the frame update, so squares beyond the list's capacity are counted too. A
// failed centre key gives 0 and is not reported to the error callback.
int tmq_tile_tmssquare_CountVisible(const TmqLabelSet* s, const TmqTileView* v) {
  if (s == nullptr || v == nullptr) return 0;
  const TmqTileSquares& t = s->tiles;
  char key[kQuadKeyMaxDigits + 1] = {};
  int32_t dx = 0, dy = 0;
  if (tmq_tile_GridPointToQuadKey(&t.squareGrid, t.centre[0], t.centre[1], s->scaleLevel, key, &dx, &dy) != 0) return 0;
  int n = 0;
  ForEachVisible(t, v, key, s->scaleLevel, dx, dy, [&](int32_t, int32_t) { ++n; });
  return n;
}

TmqTmsSquare* tmq_tile_tmssquare_FindOrAdd(TmqLabelSet* s, const TmqSquareRequest& r) {
  TmqTileSquares& t = s->tiles;
  if (t.squares == nullptr) return nullptr;
  for (int i = 0; i < t.squareCount; ++i) {
    TmqTmsSquare& q = t.squares[i];
    // All three numbers must match, as the same column and row at another zoom is a different
    // square.
    if (q.zoom == r.zoom && q.column == r.column && q.row == r.row) {
      q.age = 0;
      q.state = SeenAgain(q.state);
      return &q;
    }
  }
  // Free slots are used up before any square is replaced, so textures of squares out of view
  // survive while there is room.
  if (t.squareCount < t.squareCapacity) {
    TmqTmsSquare& q = t.squares[t.squareCount++];
    q = TmqTmsSquare{};
    // In view with all three work states pending, which is 0x223.
    q.state = square_state::kInView | 1u << square_state::kRasterShift | 1u << square_state::kOverlayShift |
              1u << square_state::kThirdShift;
    Assign(s, &q, r);
    return &q;
  }
  return tmq_tile_tmssquare_Reuse(s, r);
}

TmqTmsSquare* tmq_tile_tmssquare_Reuse(TmqLabelSet* s, const TmqSquareRequest& r) {
  TmqTileSquares& t = s->tiles;
  TmqTmsSquare* oldest = nullptr;
  for (int i = 0; i < t.squareCount; ++i) {
    TmqTmsSquare& q = t.squares[i];
    // The strict comparison keeps the earlier slot when ages are equal. Squares already placed in
    // this frame have their in-view bit set and cannot be taken.
    if ((q.state & square_state::kInView) == 0 && (oldest == nullptr || q.age > oldest->age)) oldest = &q;
  }
  if (oldest == nullptr) return nullptr;
  // The handle points at the square's own size word and name, so the release works on the slot
  // itself.
  if (oldest->overlayTexture.name != 0 && t.gl != nullptr && t.gl->releaseTexture != nullptr)
    t.gl->releaseTexture(t.gl->gl, TmqGlTextureHandle{&oldest->overlayTexture.sizeWord, &oldest->overlayTexture.name});
  // The raster texture stays and is rendered over.
  oldest->state = (oldest->state & ~0x1FFFu) | square_state::kInView | 1u << square_state::kRasterShift |
                  1u << square_state::kOverlayShift | 1u << square_state::kThirdShift;
  Assign(s, oldest, r);
  return oldest;
}

int tmq_tile_tmssquare_LoadView(TmqLabelSet* s, const TmqTileView* v) {
  // The null square selects the whole-view branch, the only one that asks for landmarks and
  // refreshes the building records by kind.
  return tmq_tile_tmssquare_LoadSquare(s, nullptr, v);
}

int tmq_tile_tmssquare_LoadSquare(TmqLabelSet* s, TmqTmsSquare* q, const TmqTileView* view) {
  if (s == nullptr) return 0;
  TmqTileSquares& t = s->tiles;
  if (t.requests == nullptr || (s->labelOptions & kSquareLoading) == 0 || (q == nullptr && view == nullptr)) return 0;
  // For a square the view argument is ignored in favour of the one stored by the frame update.
  const TmqTileView* v = q != nullptr ? t.currentView : view;
  if (v == nullptr) return 0;
  // An absent exclusion callback means nothing is excluded.
  const bool buildings =
      s->scaleLevel >= BuildingZoom(s) && (t.idExcluded == nullptr || !t.idExcluded(t.host, kBuildingId));
  bool landmarks = false;
  int32_t area[4] = {};
  int levelZoom = 0;
  if (q != nullptr) {
    tmq_tile_tmssquare_SquareMapRect(&t.squareGrid, q, &area[0], &area[1], &area[2], &area[3]);
    levelZoom = q->zoom;
    const int32_t box[4] = {std::min(area[0], area[2]), std::min(area[1], area[3]), std::max(area[0], area[2]),
                            std::max(area[1], area[3])};
    // The first square after the count was cleared overwrites the box, so no stale values are
    // merged. Later ones widen it: {0,0,10,10} followed by {10,0,20,10} gives {0,0,20,10}.
    for (int i = 0; i < 4; ++i)
      t.loadedBox[i] = t.loadedSquares == 0 ? box[i] : i < 2 ? std::min(t.loadedBox[i], box[i])
                                                               : std::max(t.loadedBox[i], box[i]);
    // Counted after the loop, which relies on zero to recognise the first square.
    ++t.loadedSquares;
  } else {
    area[0] = v->mapRect.minX, area[1] = v->mapRect.minY, area[2] = v->mapRect.maxX, area[3] = v->mapRect.maxY;
    // This zoom goes only into the building-level keys, and is 0 without a renderer grid.
    levelZoom = t.rendererGrid != nullptr ? tmq_tile_GridScaleToZoom(t.rendererGrid, t.scale) : 0;
    landmarks = t.landmarksAllowed != nullptr && t.landmarksAllowed(t.host, v) &&
                (t.idExcluded == nullptr || !t.idExcluded(t.host, kLandmarkId));
    for (TmqSquareBuilding& b : t.buildingRecords) {
      if (b.id == 0) continue;
      // A record of a kind that is switched off is hidden even when it overlaps the view.
      if ((b.Kind() == kBuildingId && !buildings) || (b.Kind() == kLandmarkId && !landmarks))
        b.flags &= ~kBuildingInView;
      else
        b.flags = Overlap(b.rect, v->mapRect) ? b.flags | kBuildingInView : b.flags & ~kBuildingInView;
    }
  }
  auto list = [&](int level, int32_t* ids) {
    // The count goes in as the room of the array and comes back as the number of cells. It is
    // clamped so that a host's answer cannot drive the loops past the array, and a failed listing
    // counts as no cells.
    int count = kMaxCells;
    const int rc = t.listCells != nullptr
                       ? t.listCells(t.host, kCellKind, level, area, &count, ids)
                       : tmq_dal_list_cells_in_rect(kCellKind, level, area[0], area[1], area[2], area[3], &count, ids);
    return rc == 0 ? std::clamp(count, 0, kMaxCells) : 0;
  };
  int level = 0;
  tmq_dal_scale_to_level(t.scale, &level);
  int32_t cells[kMaxCells];
  const int count = list(level, cells);
  // With a limit of 14, a square at zoom 14 asks for quad-key tiles and one at zoom 15 for the two
  // road layers of its cells. A whole view always uses the road layers.
  const bool subTiles = q != nullptr && static_cast<uint32_t>(q->zoom) <= SubTileLimit(s);
  if (subTiles) {
    TmqTmsSquare tiles[kSubTileRoom];
    const int n = tmq_tile_tmssquare_ListSubTiles(s, q, kSubTileRoom, tiles);
    // An error from ListSubTiles is negative, so the loop does not run.
    for (int i = 0; i < n; ++i) {
      TmqFeatureKey k{};
      if (tmq_dal_make_quad_key(tiles[i].quadKey, &k) == 0) Request(t, k, -1);
    }
  }
  if (q != nullptr && (s->displayFlags5 & kSquareNoOwnTileKey) == 0) {
    TmqFeatureKey k{};
    if (tmq_dal_make_quad_key16(q->quadKey, &k) == 0) Request(t, k, -1);
  }
  for (int i = 0; i < count; ++i) {
    const int32_t cell = cells[i];
    if (!subTiles) {
      RequestLayer(t, cell, kLayerRoadsA);
      RequestLayer(t, cell, kLayerRoadsB);
    }
    // Zoom alone decides whether the model and building layers are requested. The walk over single
    // buildings also needs the building id not to be excluded.
    if (s->scaleLevel >= BuildingZoom(s)) {
      RequestLayer(t, cell, kLayerModels);
      RequestLayer(t, cell, kLayerBuildings);
      if (buildings && t.walkBuildings != nullptr) {
        // The cell doubles as the tag of every key VisitBuilding queues.
        BuildingWalk w{s, v, cell, cell};
        t.walkBuildings(t.host, cell, kLayerBuildings, VisitBuilding, &w);
      }
    }
    if (landmarks) {
      RequestLayer(t, cell, kLayerLandmarks);
      if (t.walkBuildings != nullptr) {
        BuildingWalk w{s, v, cell, cell};
        t.walkBuildings(t.host, cell, kLayerLandmarks, VisitBuilding, &w);
      }
    }
    RequestLayer(t, cell, kLayerLabels);
  }
  if ((s->labelOptions & kSquareBuildingLevels) != 0) {
    int32_t levelCells[kMaxCells];
    // The level is kept at 1 or above: level 5 with offset 1 lists level 4, and level 1 stays at
    // 1. The same area is listed again because cells of another level have other ids.
    const int n = list(std::max(level - t.buildingLevelOffset, 1), levelCells);
    for (int i = 0; i < n; ++i)
      for (int layer : {kLayerLevelA, kLayerLevelB}) {
        TmqFeatureKey k{};
        if (tmq_dal_make_key8(levelCells[i], layer, levelZoom, &k) == 0) Request(t, k, -1);
      }
  }
  return 0;
}

int tmq_tile_tmssquare_ListSubTiles(TmqLabelSet* s, const TmqTmsSquare* q, int room, TmqTmsSquare* out) {
  const TmqTileSquares& t = s->tiles;
  double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
  tmq_tile_TileToLonLat(&t.squareGrid, q->column, q->row, q->zoom, &lon0, &lat0, &lon1, &lat1);
  int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
  // The square's corners are looked up on the data grid at the same zoom, which turns one square
  // into a range of data tiles.
  tmq_tile_LonLatToTile(&t.dataGrid, lon0, lat0, q->zoom, &c0, &r0);
  tmq_tile_LonLatToTile(&t.dataGrid, lon1, lat1, q->zoom, &c1, &r1);
  // A scratch side of 1024 gives 4 tiles a side; sides below 256 still count as one.
  const int32_t perSide = std::max<int32_t>(t.scratchSide / kTilePixels, 1);
  const int64_t world = int64_t{1} << std::clamp(q->zoom, 0, 30);
  // The far bound is exclusive; at the world's edge the last tile is clamped onto it.
  if (c1 - c0 < perSide && c1 + 1 == world) ++c1;
  // Rows are widened as columns are. With two tiles a side at zoom 3 the world has 8 rows: r0 = 6
  // and a clamped r1 = 7 become 6 to 8, so rows 6 and 7 are both listed.
  if (r1 - r0 < perSide && r1 + 1 == world) ++r1;
  // The product is taken in 64 bits so it cannot overflow before the comparison, and a reversed
  // range counts as empty.
  const int64_t n = int64_t{std::max(c1 - c0, 0)} * std::max(r1 - r0, 0);
  // Checked before anything is written, so on this error the output array is untouched.
  if (n > room) {
    Error(t, kSquareNoRoom, __LINE__);
    return kSquareNoRoom;
  }
  int k = 0;
  for (int32_t c = c0; c < c1; ++c)
    for (int32_t r = r0; r < r1; ++r) {
      TmqTmsSquare& d = out[k++];
      d = TmqTmsSquare{};
      d.column = c, d.row = r, d.zoom = q->zoom;
      // Only the raster state is pending; overlay and third stay at none.
      d.state = square_state::kInView | 1u << square_state::kRasterShift;
      tmq_tile_TileToQuadKey(&t.dataGrid, c, r, std::min(q->zoom, kSquareKeyDigits), d.quadKey);
    }
  return k;
}

const TmqTmsSquare* tmq_tile_tmssquare_FindAncestor(const TmqLabelSet* s, const TmqTmsSquare* q) {
  const TmqTileSquares& t = s->tiles;
  const TmqTmsSquare* best = nullptr;
  const size_t keyLength = strnlen(q->quadKey, kSquareKeyBytes);
  for (int i = 0; i < t.squareCount; ++i) {
    const TmqTmsSquare& a = t.squares[i];
    // Candidates are squares that left the view but still hold a finished raster texture. Those
    // below the sub-tile limit are passed over, as are squares at the same or a higher zoom.
    if ((a.state & square_state::kInView) != 0 || square_state::work(a.state, square_state::kRasterShift) < 2 ||
        a.rasterTexture.name == 0 || static_cast<uint32_t>(a.zoom) < SubTileLimit(s) || a.zoom >= q->zoom ||
        q->zoom - a.zoom > kSquareKeyDigits)
      continue;
    const size_t n = strnlen(a.quadKey, kSquareKeyBytes);
    // A quad key begins with the keys of the tiles containing it, so "120" at zoom 3 covers
    // "12031" at zoom 5, while "121" does not.
    if (n > keyLength || std::strncmp(a.quadKey, q->quadKey, n) != 0) continue;
    // The smallest zoom gap wins. The result points into the list, so it holds only until that
    // slot is reused.
    if (best == nullptr || q->zoom - a.zoom < q->zoom - best->zoom) best = &a;
  }
  return best;
}
