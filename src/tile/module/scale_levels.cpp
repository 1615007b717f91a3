// Scale levels of the 2-D and 3-D tables, free scale values to levels, fitting a
// map rectangle into a screen area, the route overview, the road-kind zoom and the
// automatic junction zoom.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include <string>

#include "platform/script.h"
#include "tile/module/map_module.h"
#include "tile/view/mercator.h"
#include "util/geo_types.h"

namespace {

constexpr int32_t kEightDegrees = 28800000;

// Two bits, so 0 to 3: kinds 2 and 3 are the 3-D views, 0 and 1 the flat ones.
uint32_t ViewKind(const TmqHcMapState* s) { return (s->mode1 >> kMode1ViewKindShift) & 3u; }
bool ThreeD(const TmqHcMapState* s) { return ViewKind(s) >= 2; }
int Level2D(const TmqHcMapState* s) { return static_cast<int>((s->mode2 >> kMode2Level2dShift) & 31u); }
int Level3D(const TmqHcMapState* s) { return static_cast<int>((s->mode2 >> kMode2Level3dShift) & 31u); }
// Replaces one five-bit level and leaves the rest of mode2 alone. A level outside 0 to 31 would be
// cut (33 is stored as 1), so callers check it against the table first.
void PutLevel(TmqHcMapState* s, int shift, int level) {
  s->mode2 = (s->mode2 & ~(31u << shift)) | ((static_cast<uint32_t>(level) & 31u) << shift);
}
bool Has3dTable(const TmqTileRenderer* r) { return r->scaleSteps3d != nullptr && !(r->renderMode & (1u << 18)); }

// The active table: the 3-D one for the 3-D view kinds unless it is switched off.
void ActiveTable(const TmqHcMapState* s, const int32_t** table, int* count) {
  // Without a 2-D table the count is 0, so callers that loop or check against the count do not
  // read through the null pointer.
  const TmqTileRenderer* r = s->renderer;
  if (ThreeD(s) && Has3dTable(r)) {
    *table = r->scaleSteps3d;
    *count = r->scaleSteps3dCount;
  } else {
    *table = r->scaleSteps2d;
    *count = r->scaleSteps2d ? r->scaleSteps2dCount : 0;
  }
}

// The flag bits of the zoom: 1 approaching, 2 leaving, 4 the user has chosen a level of their own,
// 8 the next level set comes from the program and not from the user.
bool Active(const TmqHcMapJunctionZoom& z) { return (z.flags & 3u) != 0; }
bool Override(const TmqHcMapJunctionZoom& z) { return (z.flags & 4u) != 0; }

int RoadKind(const TmqHcMapState* s) { return s->position.roadKind; }
bool TrackCurrent(const TmqHcMapState* s) {
  return s->neighbours.historyTrackCurrent && s->neighbours.historyTrackCurrent() != -1;
}

// ApplyLevel2D puts currentScale back on a table value, which removes any interpolation. With a
// restoreLevel of -1 it does nothing and the present level stays.
void EndJunctionZoom(TmqHcMapState* s) {
  s->zoom.flags = 0;
  tmq_hc_map_ApplyLevel2D(s->zoom.restoreLevel);
  tmq_hc_map_SetScaleOffset(0);
  s->zoom.restoreLevel = -1;
}

// Whether the junction zoom is wanted now; ends an active zoom where the rules say so.
bool AutoZoomWanted(TmqHcMapState* s) {
  if (TrackCurrent(s)) return false;
  const bool bit28 = (s->mode2 >> 28) & 1u;
  const bool bit29 = (s->mode2 >> 29) & 1u;
  const bool viewOk = ViewKind(s) <= 1 && ((s->mode1 >> kMode1BrowseShift) & 3u) != 1;
  bool roadOk;
  // With bit 29 set, roads of a kind other than 0 qualify, and kind 0 too if bit 28 is also set.
  // Bit 28 alone admits kind 0 only, and with neither bit no road qualifies.
  if (bit29)
    roadOk = RoadKind(s) != 0 || bit28;
  else
    roadOk = bit28 && RoadKind(s) == 0;
  const bool matched = (s->mode1 & 3u) == 2 || (s->position.matchClass & 7u) == 1;
  const bool wanted = roadOk && viewOk && matched;
  // While one of the two bits is set, a 3-D or browsed view does not end an active zoom.
  // JunctionZoomStep pauses it instead, so it can go on when the view returns. A zoom the user has
  // overridden is not ended here either.
  if (!wanted && ((!bit28 && !bit29) || viewOk) && Active(s->zoom) && !Override(s->zoom)) EndJunctionZoom(s);
  return wanted;
}

// Without the callback, or when it fails, the distance is INT32_MAX and end is true, which
// JunctionZoomStep treats as no junction to approach.
int JunctionDistance(TmqHcMapState* s, bool* end) {
  int32_t d = INT32_MAX;
  int e = 1;
  *end = true;
  if (s->neighbours.junctionDistance && s->neighbours.junctionDistance(&d, &e) == 0) {
    *end = e != 0;
    return d;
  }
  return d;
}

// Shows a set level while the road kind is 0 and returns to the earlier level afterwards. A
// roadSavedLevel other than -1 means that level is in force. level is updated for the caller,
// which goes on using it.
void UpdateRoadZoom(TmqHcMapState* s, int* level) {
  if (!(s->flags & kFlagRoadZoom)) return;
  if (!(s->flags & kFlagRoadZoomWithTrack) && TrackCurrent(s)) return;
  if (((s->mode1 >> kMode1BrowseShift) & 3u) == 1 || ThreeD(s)) return;
  TmqHcMapJunctionZoom& z = s->zoom;
  const int zoomLevel = static_cast<int>((s->flags >> kFlagRoadZoomLevelShift) & 31u);
  if (z.roadSavedLevel == -1 && RoadKind(s) == 0) {
    z.roadSavedLevel = static_cast<int16_t>(*level);
    tmq_hc_map_ApplyLevel2D(zoomLevel);
    *level = zoomLevel;
    // If a junction zoom is running, the level just saved is one the zoom chose, so the two
    // memories are exchanged. With restoreLevel 7 and zoomLevel 5, the road zoom later returns to
    // 7 and the junction zoom to 5.
    if ((s->mode2 & (1u << 29)) && z.restoreLevel != -1) {
      z.roadSavedLevel = z.restoreLevel;
      z.restoreLevel = static_cast<int16_t>(zoomLevel);
    }
  } else if (z.roadSavedLevel != -1 && RoadKind(s) != 0) {
    tmq_hc_map_SetScaleOffset(0);
    tmq_hc_map_ApplyLevel2D(z.roadSavedLevel);
    // Leaving the road also drops a running junction zoom, whose restoreLevel would otherwise
    // bring the road's level back.
    z.flags = 0;
    z.restoreLevel = -1;
    z.roadSavedLevel = -1;
    *level = Level2D(s);
  }
}

// The table value must be set before the offset, because SetScaleOffset adds to currentScale.
// Otherwise the offsets of successive steps would pile up.
void LevelAndOffset(int level, double offset) {
  tmq_hc_map_SetScaleOffset(0);
  tmq_hc_map_ApplyLevel2D(level);
  tmq_hc_map_SetScaleOffset(static_cast<int32_t>(offset));
}

}  // namespace

// Returns the level to use while the junction zoom is running, or -1 when the requested level is
// to be taken as it stands. It also changes the zoom's state, so call it once per level change.
int tmq_hc_map_FilterUserLevel(int a) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer->scaleSteps2d) return -1;
  TmqHcMapJunctionZoom& z = s->zoom;
  if (Override(z) || !Active(z) || a < 0 || a >= s->renderer->scaleSteps2dCount) return -1;
  // This call may itself end the zoom, in which case the request is taken unfiltered.
  if (!AutoZoomWanted(s)) return -1;
  const int c = Level2D(s);
  const int32_t* table = s->renderer->scaleSteps2d;
  // The first press only removes the interpolation.
  if (a == c - 1 && s->currentScale > table[c]) a = c;
  if (a == c + 1 && s->currentScale < table[c]) a = c;
  // A level announced through AnnounceAutoLevel uses up its mark and leaves the zoom in charge.
  // Any other level overrides the zoom, and restoreLevel becomes -1 so that the zoom's end keeps
  // the user's level.
  if (z.flags & 8u) {
    z.flags &= ~8u;
  } else {
    z.flags |= 4u;
    z.restoreLevel = -1;
  }
  z.offset = 0;
  return a;
}

// a is the 2-D level and b the 3-D one; an out-of-range value such as -1 leaves that one unset. If
// both are valid, currentScale ends as the 2-D value, since it is written last. With shared levels
// each write goes to both.
int tmq_hc_map_SetLevels(int a, int b) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer) return kMapNotReady;
  const TmqTileRenderer* r = s->renderer;
  const bool shared = (s->flags & kFlagSharedLevel) != 0;
  int result = kMapBadArgument;
  if (b >= 0 && b < r->scaleSteps3dCount) {
    PutLevel(s, kMode2Level3dShift, b);
    if (shared) PutLevel(s, kMode2Level2dShift, b);
    if (Has3dTable(r))
      s->currentScale = r->scaleSteps3d[b];
    else if (r->scaleSteps2d && b < r->scaleSteps2dCount)
      s->currentScale = r->scaleSteps2d[b];
    result = kMapOk;
  }
  if (a < 0 || a >= r->scaleSteps2dCount || !r->scaleSteps2d) return result;
  // Has to come before PutLevel, since the filter compares the request with the level still in
  // force.
  const int filtered = tmq_hc_map_FilterUserLevel(a);
  if (filtered != -1) a = filtered;
  PutLevel(s, kMode2Level2dShift, a);
  if (shared) PutLevel(s, kMode2Level3dShift, a);
  s->currentScale = r->scaleSteps2d[a];
  return kMapOk;
}

// Unlike SetLevels this skips FilterUserLevel, so the automatic zooms can change the level without
// it counting as the user's choice. A level outside the table, -1 included, is ignored.
void tmq_hc_map_ApplyLevel2D(int level) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer->scaleSteps2d || level < 0 || level >= s->renderer->scaleSteps2dCount) return;
  PutLevel(s, kMode2Level2dShift, level);
  if (s->flags & kFlagSharedLevel) PutLevel(s, kMode2Level3dShift, level);
  s->currentScale = s->renderer->scaleSteps2d[level];
}

// Adds to currentScale without taking the previous offset off, so apply a level first. An offset
// of 0 clears the stored value but leaves currentScale as it is.
void tmq_hc_map_SetScaleOffset(int32_t offset) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return;
  s->zoom.offset = offset;
  s->currentScale += offset;
}

// Expects ascending tables. With 10000, 20000, 50000 a scale of 15000 gives level 1, 10000 gives
// 0, and 60000 gives 2, the last level, although that is below it.
int tmq_hc_map_LevelAtOrAbove(int32_t scale) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return 0;
  const int32_t* t = nullptr;
  int n = 0;
  ActiveTable(s, &t, &n);
  for (int i = n - 2; i >= 0; --i)
    if (t[i] < scale) return i + 1;
  return 0;
}

int tmq_hc_map_SetScaleLevel(int level) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  return ThreeD(s) ? tmq_hc_map_SetLevels(-1, level) : tmq_hc_map_SetLevels(level, -1);
}

int tmq_hc_map_GetScaleLevel() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return 0;
  return ThreeD(s) ? Level3D(s) : Level2D(s);
}

int tmq_hc_map_GetMaxScaleLevel() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return -1;
  return (ThreeD(s) ? s->renderer->scaleSteps3dCount : s->renderer->scaleSteps2dCount) - 1;
}

// At level 0 this asks for -1, which SetLevels refuses, so the level stays. The result is 1 when
// the end of the table is reached, 0 otherwise, and NextScaleLevel works the same way at the other
// end.
int tmq_hc_map_PrevScaleLevel() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  tmq_hc_map_SetScaleLevel(tmq_hc_map_GetScaleLevel() - 1);
  return tmq_hc_map_GetScaleLevel() == 0 ? 1 : 0;
}

int tmq_hc_map_NextScaleLevel() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  tmq_hc_map_SetScaleLevel(tmq_hc_map_GetScaleLevel() + 1);
  return tmq_hc_map_GetScaleLevel() == tmq_hc_map_GetMaxScaleLevel() ? 1 : 0;
}

// -1 asks for the current scale with any interpolation in it, -2 for the drawn one. Other values
// index the active table, and -1 comes back when they are outside it.
int32_t tmq_hc_map_GetScale(int level) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return -1;
  if (level == -2) return s->drawnScale;
  if (level == -1) return s->currentScale;
  const int32_t* t = nullptr;
  int n = 0;
  ActiveTable(s, &t, &n);
  return level >= 0 && level < n ? t[level] : -1;
}

// Changes level at the midpoint between neighbours: between 20000 and 50000, 34999 takes the lower
// and 35000 the upper. The sum is made in 64 bits so that large scales cannot overflow it.
int tmq_hc_map_SetScaleNearest(int32_t scale) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  const int32_t* t = nullptr;
  int n = 0;
  ActiveTable(s, &t, &n);
  int i = 1;
  while (i < n && int64_t{scale} >= (int64_t{t[i]} + t[i - 1]) / 2) ++i;
  return tmq_hc_map_SetScaleLevel(i - 1);
}

// Takes the largest table value not above scale: with 10000, 20000, 50000, a scale of 49999 gives
// level 1. A scale below the first value gives level 0.
int tmq_hc_map_SetScaleFloor(int32_t scale) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  const int32_t* t = nullptr;
  int n = 0;
  ActiveTable(s, &t, &n);
  int i = 0;
  while (i + 1 < n && scale >= t[i + 1]) ++i;
  return tmq_hc_map_SetScaleLevel(i);
}

int tmq_hc_map_SetScaleLevelOfScale(int32_t scale) { return tmq_hc_map_SetScaleLevel(tmq_hc_map_LevelAtOrAbove(scale)); }

int tmq_hc_map_SetScale(int32_t scale) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  const int r = tmq_hc_map_SetScaleNearest(scale);
  // Must follow the level change, which sets currentScale to a table value. The free scale lasts
  // until a level is set again.
  s->currentScale = scale;
  return r;
}

// Returns the scale denominator at which both sides of the rectangle fit. rect holds two corners
// as x, y, x, y.
int32_t tmq_hc_map_CalcFitScale(const TmqTileRenderer* settings, const int32_t* rect, int32_t width, int32_t height,
                                float factor) {
  // A screen area without width or height (or a density of 0) cannot take the
  // rectangle: the widest scale of the tables is the answer.
  if (!settings || !rect || width <= 0 || height <= 0 || !(factor > 0.0f)) return INT32_MAX;
  double dx, dy;
  float densityX, densityY;
  if (settings->renderMode & 3u) {
    double ax, ay, bx, by;
    tmq_tile_DegToWebMercator(rect[0] / kTmqUnitsPerDegree, rect[1] / kTmqUnitsPerDegree, &ax, &ay);
    tmq_tile_DegToWebMercator(rect[2] / kTmqUnitsPerDegree, rect[3] / kTmqUnitsPerDegree, &bx, &by);
    dx = std::fabs(bx - ax);
    dy = std::fabs(by - ay);
    const float d = (settings->renderMode & 3u) == 2 ? static_cast<float>(settings->dpiY) : 96.0f;
    densityX = densityY = d * factor;
  } else {
    // Metres along a parallel and a meridian of the rectangle.
    const double lat = rect[1] / kTmqUnitsPerDegree * M_PI / 180.0;
    constexpr double kMetresPerDegree = 111319.49079327357;
    dx = std::fabs(static_cast<double>(rect[2]) - rect[0]) / kTmqUnitsPerDegree * kMetresPerDegree * std::cos(lat);
    dy = std::fabs(static_cast<double>(rect[3]) - rect[1]) / kTmqUnitsPerDegree * kMetresPerDegree;
    densityX = static_cast<float>(settings->dpiY) * factor;
    densityY = static_cast<float>(settings->dpiX) * factor;
  }
  // Written as negated comparisons so that a density that is not a number is refused as well.
  if (!(densityX > 0.0f) || !(densityY > 0.0f)) return INT32_MAX;
  // Pixels over density are inches, times 254 tenths of a millimetre, and 10000 of those make a
  // metre. For 2540 m on 960 pixels at density 96: 2540 / (10 * 254) * 10000 = 10000.
  const double sx = dx / ((width / static_cast<double>(densityX)) * 254.0) * 10000.0;
  const double sy = dy / ((height / static_cast<double>(densityY)) * 254.0) * 10000.0;
  const double m = std::max(sx, sy);
  // Converting a double beyond the int32_t range is undefined, hence the limit first.
  return m >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(m);
}

// Only reports the level, while FitScaleLevel below also sets it. A fit scale of INT32_MAX leads
// to the last level of the active table.
int tmq_hc_map_GetFitScaleLevel(const int32_t* rect, int32_t width, int32_t height) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !rect) return -1;
  return tmq_hc_map_LevelAtOrAbove(tmq_hc_map_CalcFitScale(s->renderer, rect, width, height, s->displayScale));
}

int tmq_hc_map_FitScaleLevel(const int32_t* rect, int32_t width, int32_t height) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !rect) return -1;
  return tmq_hc_map_SetScaleLevelOfScale(tmq_hc_map_CalcFitScale(s->renderer, rect, width, height, s->displayScale));
}

int tmq_hc_map_GetScaleTables(int* level2d, int32_t* table2d, int* count2d, int* level3d, int32_t* table3d,
                              int* count3d) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  const TmqTileRenderer* r = s->renderer;
  if (level2d) *level2d = Level2D(s);
  if (level3d) *level3d = Level3D(s);
  if (count2d) *count2d = r->scaleSteps2dCount;
  if (count3d) *count3d = r->scaleSteps3dCount;
  // A table is copied only when its count pointer is given too, and then in full. The caller can
  // ask for the counts first and size its arrays by them.
  if (table2d && count2d && r->scaleSteps2d)
    std::memcpy(table2d, r->scaleSteps2d, sizeof(int32_t) * static_cast<size_t>(r->scaleSteps2dCount));
  if (table3d && count3d && r->scaleSteps3d)
    std::memcpy(table3d, r->scaleSteps3d, sizeof(int32_t) * static_cast<size_t>(r->scaleSteps3dCount));
  return kMapOk;
}

// A positive size turns the overview on and a width or height of 0 turns it off. Any other
// combination, such as turning it on twice, returns -1 and so cannot overwrite the saved view.
int tmq_hc_map_ShowRouteOverview(int32_t width, int32_t height) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  const bool on = (s->overviewWord & kOverviewOn) != 0;
  if (width > 0 && height > 0 && !on) {
    // The bounds of the planned routes, widened below 8 degrees by an eighth
    // each side. Without a planned route there is nothing to show: the map
    // stays where it is (a centre between the unset bounds would show an
    // empty sea).
    int32_t rect[4] = {INT32_MAX, INT32_MAX, 0, 0};
    if (!s->neighbours.routeBounds || s->neighbours.routeBounds(rect) != 0 || rect[2] < rect[0] ||
        rect[3] < rect[1])
      return -1;
    s->overviewCentre[0] = s->browseX;
    s->overviewCentre[1] = s->browseY;
    // Packs ten bits of mode2 and four of mode1 into one word for the way back. This must happen
    // before mode1 is changed on the next line.
    s->overviewWord = kOverviewOn | (((s->mode2 >> 1) & 0x3FFu) << 4) | ((s->mode1 >> 2) & 0xFu);
    s->mode1 = (s->mode1 & ~(0xFu << 2)) | (1u << kMode1BrowseShift);
    tmq_hc_map_RefreshCurrentScale();
    for (int axis = 0; axis < 2; ++axis) {
      const int32_t extent = rect[axis + 2] - rect[axis];
      // An extent of 8000000 units grows by 1000000 on each side to 10000000. The extent is taken
      // before either edge moves, so both sides grow equally.
      if (rect[axis + 2] >= rect[axis] && extent < kEightDegrees) {
        rect[axis] -= extent / 8;
        rect[axis + 2] += extent / 8;
      }
    }
    s->browseX = static_cast<int32_t>((int64_t{rect[0]} + rect[2]) / 2);
    s->browseY = static_cast<int32_t>((int64_t{rect[1]} + rect[3]) / 2);
    const int32_t scale = tmq_hc_map_CalcFitScale(s->renderer, rect, width, height, s->displayScale);
    tmq_hc_map_RequestRedraw(1, 1, 1);
    return tmq_hc_map_SetScaleLevelOfScale(scale);
  }
  if ((width == 0 || height == 0) && on) {
    s->browseX = s->overviewCentre[0];
    s->browseY = s->overviewCentre[1];
    // Puts back just the saved bit fields, so other bits of mode2 and mode1 changed during the
    // overview are kept.
    s->mode2 = (s->mode2 & ~(0x3FFu << 1)) | (((s->overviewWord >> 4) & 0x3FFu) << 1);
    s->mode1 = (s->mode1 & ~(0xFu << 2)) | ((s->overviewWord & 0xFu) << 2);
    s->overviewWord &= ~kOverviewOn;
    tmq_hc_map_RefreshCurrentScale();
    return kMapOk;
  }
  return -1;
}

// Call this just before setting a level from the program during a junction zoom. The mark keeps
// FilterUserLevel from taking that level for the user's own. Other results than kMapOk mean that
// no mark was set.
int tmq_hc_map_AnnounceAutoLevel() {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (Override(s->zoom)) return kMapLocked;
  if (!AutoZoomWanted(s)) return -1;
  if (!Active(s->zoom)) return kMapNotAutoZoom;
  s->zoom.flags |= 8u;
  return kMapOk;
}

void tmq_hc_map_InitJunctionZoom(const int32_t* table) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return;
  TmqHcMapJunctionZoom& z = s->zoom;
  z = TmqHcMapJunctionZoom{};
  z.restoreLevel = z.roadSavedLevel = z.pausedLevel = -1;
  // Steps are the gaps between neighbouring levels. For 5000, 10000, 20000, 50000 the step between
  // levels 1 and 2 is 10000 and that between 2 and 3 is 30000. Entry 3 is read, hence at least
  // four levels.
  if (table && s->renderer->scaleSteps2dCount >= 4) {
    z.approachStep2 = z.leaveStep1 = table[2] - table[1];
    z.approachStep3 = z.leaveStep2 = table[3] - table[2];
  }
}

namespace {

void JunctionZoomStep(TmqHcMapState* s) {
  if (!s || !s->renderer->scaleSteps2d || s->renderer->scaleSteps2dCount < 4) return;
  TmqHcMapJunctionZoom& z = s->zoom;
  int level = tmq_hc_map_GetScaleLevel();
  // Runs before the junction logic, because it may change the level that restoreLevel is to
  // remember.
  UpdateRoadZoom(s, &level);
  if (!AutoZoomWanted(s)) {
    if (!(s->flags & kFlagSharedLevel) && ThreeD(s)) return;
    if (!Active(z) || Override(z)) return;
    // The zoom stays active while its conditions fail. pausedLevel keeps the level at the first
    // such step, so that a level chosen during the pause can be told apart later.
    if (z.pausedLevel == -1) {
      z.pausedLevel = static_cast<int16_t>(level);
      z.offset = 0;
    } else if (z.pausedLevel != level && z.pausedOffset == -1) {
      z.pausedOffset = z.offset;
      z.offset = 0;
    }
    return;
  }
  if (Active(z) && !Override(z) && z.pausedOffset != -1 && z.pausedLevel != -1) {
    // A level chosen during the pause replaces the one to return to after the junction.
    if (z.pausedLevel != level) z.restoreLevel = static_cast<int16_t>(level);
    if (z.pausedOffset != z.offset) tmq_hc_map_SetScaleOffset(z.pausedOffset);
    z.pausedLevel = -1;
    z.pausedOffset = -1;
  }
  bool end = false;
  const int32_t d = JunctionDistance(s, &end);
  if (!end && d > 0 && d <= 500) {
    if (!Active(z)) {
      z.restoreLevel = static_cast<int16_t>(level);
      z.flags = 1;
    }
    // A new junction that comes up while leaving the last one turns the zoom back to approaching,
    // and restoreLevel still holds the level from before the first.
    z.flags &= ~2u;
    if (Override(z)) return;
    // The zoom goes no closer than level 1, so a map already at level 0 or 1 is left alone.
    if (z.restoreLevel <= 1) {
      z.flags = 0;
      z.restoreLevel = -1;
      return;
    }
    // From 500 m down to 300 m the scale slides from level 3 to level 2. At 400 m the offset is
    // 100 * step * -0.005, half a step: with 50000 and a step of 30000 the scale is 35000. The
    // next band does the same from level 2 to 1.
    if (d > 300) {
      // A map already closer than this band's level waits for a nearer band, since it would
      // otherwise zoom out on the way in.
      if (level < 3) return;
      LevelAndOffset(3, (500.0 - d) * z.approachStep3 * -0.005);
    } else if (d > 100) {
      if (level < 2) return;
      LevelAndOffset(2, (300.0 - d) * z.approachStep2 * -0.005);
    } else {
      LevelAndOffset(1, 0);
    }
    return;
  }
  if (!Active(z)) return;
  // The first step past the junction notes the distance to whatever comes next, and the progress
  // is measured as the fall of that distance: 2000 then and 1800 now make 200 m.
  if (!(z.flags & 2u)) {
    z.flags |= 2u;
    z.leaveStart = d;
  }
  const int64_t e = int64_t{z.leaveStart} - d;
  tmq_hc_map_SetScaleOffset(0);
  // Ends after 500 m, or when the distance has grown beyond its start, as when it now refers to
  // another point. Clearing flags also lifts the user's override, and a restoreLevel of -1 then
  // leaves the user's level in place.
  if (e < 0 || e >= 500) {
    z.flags = 0;
    tmq_hc_map_ApplyLevel2D(z.restoreLevel);
    tmq_hc_map_SetScaleOffset(0);
    z.restoreLevel = -1;
    return;
  }
  // An overridden zoom is still followed to its end above, but its level is not touched.
  if (Override(z)) return;
  if (e < 50) {
    LevelAndOffset(1, 0);
  } else if (e < 300) {
    // Slides from level 1 to level 2 between 50 m and 300 m: at 175 m the offset is 125 * 0.004,
    // half a step.
    LevelAndOffset(1, (e - 50) * static_cast<double>(z.leaveStep1) * 0.004);
  } else {
    tmq_hc_map_SetScaleOffset(0);
    tmq_hc_map_ApplyLevel2D(2);
    // Goes on towards level 3 up to 500 m, reaching half the step at 400 m. If the level to return
    // to is below 3 the scale rests on level 2, so it does not overshoot.
    if (z.restoreLevel >= 3) tmq_hc_map_SetScaleOffset(static_cast<int32_t>((e - 300) * z.leaveStep2 * 0.005));
  }
}

const char* Phase(const TmqHcMapJunctionZoom& z) {
  // Tested first because the approach bit stays set while leaving.
  if (z.flags & 2u) return "leaving";
  return (z.flags & 1u) ? "approach" : "idle";
}

}  // namespace

// A scripted run's journal learns each change of the junction zoom's phase
// and of the 2-D level it shows.
void tmq_hc_map_RunJunctionZoom(TmqHcMapState* s) {
  if (!s) return;
  const int level = Level2D(s);
  const uint16_t phase = s->zoom.flags & 3u;
  JunctionZoomStep(s);
  // The level and phase from before the step are compared here, so steps that only move the offset
  // are not written to the journal.
  if (!plat::journal_active() || (Level2D(s) == level && (s->zoom.flags & 3u) == phase)) return;
  bool end = false;
  const int32_t d = JunctionDistance(s, &end);
  plat::journal_event("junction_zoom", std::string("\"phase\":\"") + Phase(s->zoom) + "\",\"level\":" +
                                           std::to_string(Level2D(s)) + ",\"scale\":" +
                                           std::to_string(s->currentScale) + ",\"distance_m\":" +
                                           std::to_string(d == INT32_MAX ? -1 : d));
}

void tmq_hc_map_StepJunctionZoom() { tmq_hc_map_RunJunctionZoom(tmq_hc_map_GetState()); }
