// The label set: revalidation of kept labels, overlap tests, release, and the
// road-name and road-number labels of the collection step.
#include "tile/label/label_set.h"

#include <algorithm>
#include <cstdlib>

#include "tile/label/label_text.h"
#include "tile/label/newer_layout.h"

namespace {

// Adds a half and cuts off the fraction, so 7.5 gives 8. It is meant for sizes times a scale
// factor, which Project keeps from being negative.
int32_t Round(float v) { return static_cast<int32_t>(v + 0.5f); }

// Edges belong to the rectangles: one ending at x = 10 and one beginning at x = 10 overlap. Order
// is left, top, right, bottom.
bool Overlap(const int32_t a[4], const int32_t b[4]) {
  return a[0] <= b[2] && a[2] >= b[0] && a[1] <= b[3] && a[3] >= b[1];
}

bool InMapRect(const TmqTileView* v, const int32_t p[2]) {
  const TmqViewMapRect& m = v->mapRect;
  return p[0] >= m.minX && p[0] <= m.maxX && p[1] >= m.minY && p[1] <= m.maxY;
}

bool OnScreen(const TmqTileView* v, const int32_t r[4]) {
  const int32_t s[4] = {v->screenRect.left, v->screenRect.top, v->screenRect.right, v->screenRect.bottom};
  return Overlap(r, s);
}

// The host's projection takes precedence, and a negative scale factor from it counts as failure.
// Without the hook the scale is 1. The outputs are to be used only when the answer is true.
bool Project(const TmqLabelSet* set, const TmqTileView* v, const int32_t p[2], int32_t* sx, int32_t* sy, float* f) {
  if (set->hooks.project != nullptr) return set->hooks.project(set->hooks.host, v, p[0], p[1], sx, sy, f) && *f >= 0;
  *f = 1;
  return tmq_tile_MapToScreen(v, p[0], p[1], sx, sy) == 0;
}

void Error(const TmqLabelSet* set, int code, int line) {
  if (set->hooks.error != nullptr) set->hooks.error(set->hooks.host, code, line);
}

// Without a host to ask, all size codes give 16 pixels.
int32_t FontPixels(const TmqLabelSet* set, int sizeCode) {
  return set->hooks.fontSize != nullptr ? set->hooks.fontSize(set->hooks.host, sizeCode) : 16;
}

// The index returned belongs to the list passed in. The count is held to the list's size as well,
// and a skip of -1 leaves nothing out.
int FirstOverlap(const std::vector<TmqTileLabel>& list, int count, const int32_t rect[4], bool visibleOnly, int skip) {
  for (int i = 0; i < count && i < static_cast<int>(list.size()); ++i) {
    if (i == skip) continue;
    if (visibleOnly && label_state::visible(list[i].state) == 0) continue;
    if (Overlap(list[i].rect, rect)) return i;
  }
  return -1;
}

// Style kind and size code are cut to 4 and 6 bits, so an oversized style value cannot run into
// the fields beside it.
uint32_t StateWord(int type, const TmqLabelSetRoadStyle* s) {
  return label_state::kTextureNew | label_state::kCollected | (static_cast<uint32_t>(type) << label_state::kTypeShift) |
         ((static_cast<uint32_t>(s->kind) & 0xF) << label_state::kStyleShift) |
         ((static_cast<uint32_t>(s->sizeCode) & 0x3F) << label_state::kFontShift);
}

// Midpoint of a segment, halves by arithmetic shift.
TmqMapPoint Mid(const TmqMapPoint& a, const TmqMapPoint& b) { return {(a.x + b.x) >> 1, (a.y + b.y) >> 1}; }

// Widening before the subtraction keeps points at opposite ends of the 32-bit range from
// overflowing.
int64_t Manhattan(const TmqMapPoint& a, const TmqMapPoint& b) {
  return std::llabs(static_cast<int64_t>(b.x) - a.x) + std::llabs(static_cast<int64_t>(b.y) - a.y);
}

}  // namespace

// The vectors get their full length here, and that length is the limit the adding functions test
// against; the counts tell how much is in use. A capacity of 128, the least accepted, gives 32
// shields and 32 building labels. Old entries are overwritten without their textures being
// released, so a set in use needs tmq_tile_label_ReleaseAll first.
void tmq_tile_label_InitSet(TmqLabelSet* set, int capacity) {
  capacity = std::max(capacity, 128);
  set->poi.assign(static_cast<size_t>(capacity), TmqTileLabel{});
  set->road.assign(static_cast<size_t>(capacity), TmqTileLabel{});
  set->shield.assign(static_cast<size_t>(capacity / 4), TmqTileLabel{});
  set->building.assign(static_cast<size_t>(capacity / 4), TmqTileLabel{});
  set->lines.assign(static_cast<size_t>(capacity), TmqRoadNameLabel{});
  set->lineCount = 0;
  set->poiCount = set->roadCount = set->shieldCount = set->buildingCount = 0;
}

// Moves kept labels to where the view now shows them and clears the visible bits of those that
// left the map rectangle, cannot be projected or fall off the screen. Compacting then removes
// them, so the caller must store the returned count.
int tmq_tile_label_Revalidate(TmqLabelSet* set, const TmqTileView* v, TmqTileLabel* items, int count, bool dropAll) {
  if (items == nullptr || count <= 0) return 0;
  for (int i = 0; i < count; ++i) {
    TmqTileLabel& it = items[i];
    if (dropAll || !InMapRect(v, it.anchor)) {
      it.state &= ~label_state::kVisibleMask;
      continue;
    }
    int32_t sx = 0, sy = 0;
    float f = 0;
    if (!Project(set, v, it.anchor, &sx, &sy, &f)) {
      it.state &= ~label_state::kVisibleMask;
      continue;
    }
    // The box is centred on the anchor. The far edges are taken from the rounded near ones: at sx
    // = 100, width 41 and scale 1, the box runs from 80 to 121.
    it.rect[0] = sx - Round(static_cast<float>(it.width >> 1) * f);
    it.rect[1] = sy - Round(static_cast<float>(it.height >> 1) * f);
    it.rect[2] = it.rect[0] + Round(static_cast<float>(it.width) * f);
    it.rect[3] = it.rect[1] + Round(static_cast<float>(it.height) * f);
    if (!OnScreen(v, it.rect)) it.state &= ~label_state::kVisibleMask;
  }
  return tmq_tile_label_Compact(set, items, count);
}

// Closes the gaps in place and keeps the order of the labels that stay. Indices held from before
// the call may point to other labels afterwards.
int tmq_tile_label_Compact(TmqLabelSet* set, TmqTileLabel* items, int count) {
  if (items == nullptr || count <= 0) return 0;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    TmqTileLabel& it = items[i];
    if (label_state::visible(it.state) == 0) {
      // Dropped: its texture goes with it.
      it.state &= ~label_state::kTextureMask;
      // Name 0 means no texture. Without a release hook the name is just forgotten.
      if (it.texName != 0 && set->hooks.releaseTexture != nullptr)
        set->hooks.releaseTexture(set->hooks.host, it.texName);
      it.texName = 0;
      continue;
    }
    if (kept != i) {
      items[kept] = it;
      // The texture travels with the copy; the slot left keeps none.
      it.texSize &= 0xFu;
      // Two slots with the same name would release the texture twice, since
      // tmq_tile_label_ReleaseAll walks whole lists and not only the slots in use.
      it.texName = 0;
      it.state &= ~label_state::kTextureMask;
    }
    ++kept;
  }
  return kept;
}

// Brings the labels kept from earlier into line with the view. The building labels are refreshed
// first by their own function; the other three lists shrink to what is still visible, or to
// nothing when the drop flag is set.
void tmq_tile_RunLabelPass(TmqLabelSet* set, const TmqTileView* v) {
  tmq_tile_label_RefreshBuildingLabels(set, v);
  const bool drop = (set->passFlags & kLabelDropAll) != 0;
  set->poiCount = static_cast<int16_t>(tmq_tile_label_Revalidate(set, v, set->poi.data(), set->poiCount, drop));
  set->shieldCount =
      static_cast<int16_t>(tmq_tile_label_Revalidate(set, v, set->shield.data(), set->shieldCount, drop));
  set->roadCount = static_cast<int16_t>(tmq_tile_label_Revalidate(set, v, set->road.data(), set->roadCount, drop));
  set->passFlags |= kLabelPassRan;
}

// The index may come from any of the lists searched for the type, and the caller is not told
// which, so only its sign is a dependable answer. Labels count here whether visible or not.
int tmq_tile_label_FindOverlap(const TmqLabelSet* set, int type, const int32_t rect[4]) {
  int k = -1;
  switch (type) {
    case kLabelTypePoi:
      return FirstOverlap(set->poi, set->poiCount, rect, false, -1);
    case kLabelTypeRoad:
      // A road name gives way to names, shields and POI names already placed, so the order in
      // which labels are added decides who stays.
      if ((k = FirstOverlap(set->road, set->roadCount, rect, false, -1)) >= 0) return k;
      if ((k = FirstOverlap(set->shield, set->shieldCount, rect, false, -1)) >= 0) return k;
      return FirstOverlap(set->poi, set->poiCount, rect, false, -1);
    case kLabelTypeShield:
      // A shield keeps off the names of other roads placed before it, as a
      // name keeps off the shields: one over the other hides the name.
      if ((k = FirstOverlap(set->shield, set->shieldCount, rect, false, -1)) >= 0) return k;
      if ((k = FirstOverlap(set->road, set->roadCount, rect, false, -1)) >= 0) return k;
      return FirstOverlap(set->poi, set->poiCount, rect, false, -1);
    case kLabelTypeBuilding:
      return FirstOverlap(set->building, set->buildingCount, rect, false, -1);
    default:
      // A type without lists never meets an obstacle.
      return -1;
  }
}

// Unlike tmq_tile_label_FindOverlap, this looks at visible labels only, and the building labels
// block every type. The skip index applies to the building list alone, so that a building label
// does not meet itself.
int tmq_tile_label_FindDrawnOverlap(const TmqLabelSet* set, int type, int skip, const int32_t rect[4]) {
  const int k = FirstOverlap(set->building, set->buildingCount, rect, true, skip);
  if (k >= 0) return k;
  if (type == kLabelTypeRoad) return FirstOverlap(set->shield, set->shieldCount, rect, true, -1);
  if (type == kLabelTypePoi) return FirstOverlap(set->poi, set->poiCount, rect, true, -1);
  return -1;
}

// Goes through the full length of each list, beyond the counts, and sets each name to 0. A second
// call therefore finds nothing left to release.
int tmq_tile_label_ReleaseAll(TmqLabelSet* set) {
  for (std::vector<TmqTileLabel>* list : {&set->poi, &set->shield, &set->road, &set->building})
    for (TmqTileLabel& it : *list) {
      if (it.texName != 0 && set->hooks.releaseTexture != nullptr)
        set->hooks.releaseTexture(set->hooks.host, it.texName);
      it.texName = 0;
    }
  // The newer layout's road names keep their own textures.
  for (TmqRoadNameLabel& it : set->lines) {
    if (it.texName != 0 && set->hooks.releaseTexture != nullptr) set->hooks.releaseTexture(set->hooks.host, it.texName);
    it.texName = 0;
  }
  // The building labels' frame textures go with them: a name kept would stand
  // for a texture that is gone once the GL context is.
  for (size_t f = 0; f < set->frameTextures.size(); ++f) {
    if (set->frameTextures[f] != 0 && set->hooks.releaseTexture != nullptr)
      set->hooks.releaseTexture(set->hooks.host, set->frameTextures[f]);
    set->frameTextures[f] = 0;
    // The list of sizes may be shorter than the list of names, hence the separate bound.
    if (f < set->frameTextureSizes.size()) set->frameTextureSizes[f] = 0;
  }
  set->poiCount = set->roadCount = set->shieldCount = set->buildingCount = 0;
  set->lineCount = 0;
  return 0;
}

// Picks the points where a road's name, and in number mode its shield, will stand. False means too
// few points or no place for the answer. The shield point is written only in number mode.
bool tmq_tile_label_RoadAnchors(const TmqMapPoint* p, int count, bool numberMode, TmqMapPoint* name,
                                TmqMapPoint* shield) {
  if (p == nullptr || count < 2 || name == nullptr) return false;
  if (!numberMode || shield == nullptr) {
    int best = 0;
    // Starting below zero lets a first segment of length 0 be taken, so a road whose points all
    // coincide still gets an anchor. Among equal lengths the first wins.
    int64_t longest = -1;
    for (int i = 0; i + 1 < count; ++i) {
      const int64_t len = Manhattan(p[i], p[i + 1]);
      if (len > longest) longest = len, best = i;
    }
    *name = Mid(p[best], p[best + 1]);
    return true;
  }
  int64_t total = 0;
  for (int i = 0; i + 1 < count; ++i) total += Manhattan(p[i], p[i + 1]);
  // Name and shield go to the segments where the running length reaches one and two thirds. With
  // points at x = 0, 30, 60 and 90 the third is 30: the first segment reaches 30, the second 60,
  // so the anchors are x = 15 and x = 45.
  const int64_t third = total / 3;
  int a = -1, b = -1;
  int64_t run = 0;
  for (int i = 0; i + 1 < count; ++i) {
    run += Manhattan(p[i], p[i + 1]);
    if (a < 0) {
      if (run >= third) a = i;
    } else if (run >= 2 * third) {
      b = i;
      break;
    }
  }
  if (a < 0) a = count - 2;
  // Happens when the first third is reached only on the last segment, as on a road of two points.
  // Both labels then share that segment.
  if (b < 0) b = count - 2;
  if (a == b) {
    const TmqMapPoint& p0 = p[a];
    const TmqMapPoint& p1 = p[a + 1];
    // Splits the shared segment in thirds: from (0, 0) to (90, 30) the name stands at (30, 10) and
    // the shield at twice that distance, (60, 20).
    name->x = p0.x + (p1.x - p0.x) / 3, name->y = p0.y + (p1.y - p0.y) / 3;
    shield->x = 2 * name->x - p0.x, shield->y = 2 * name->y - p0.y;
  } else {
    *name = Mid(p[a], p[a + 1]);
    *shield = Mid(p[b], p[b + 1]);
  }
  return true;
}

// Returns kLabelListFull only when no slot is left. A name that is off the map, off the screen or
// in the way of another label is passed over with 0, the same answer as for one that was added.
int tmq_tile_label_AddRoadName(TmqLabelSet* set, const TmqTileView* v, int32_t groupClass, const int32_t anchor[2],
                               const char16_t* name, const TmqLabelSetRoadStyle* style) {
  if (set->roadCount >= static_cast<int>(set->road.size())) {
    Error(set, kLabelListFull, __LINE__);
    return kLabelListFull;
  }
  if (name == nullptr || style == nullptr || !InMapRect(v, anchor)) return 0;
  const int32_t s = FontPixels(set, style->sizeCode);
  // A tilted view shortens names beyond the length limit L (below 20) to L - 1 characters and "..".
  const int limit = static_cast<int>((set->displayFlags >> 24) & 0x3F);
  char16_t text[kLabelTextUnits + 2] = {};
  if (set->viewTilt != 0 && limit < 20 && limit > 0) {
    if (tmq_tile_CopyText(name, text, limit) == 1) {
      // With a limit of 10 the cut leaves 9 characters, and the two dots bring the text to 11, the
      // bound handed to the append.
      text[limit - 1] = 0;
      tmq_tile_AppendTextN(text, kLabelTextUnits, u"..", limit + 1);
    }
  } else {
    tmq_tile_CopyText(name, text, kLabelTextUnits - 1);
  }
  // The measuring and the fixed-size copy into the label both rely on a terminator within
  // kLabelTextUnits.
  text[kLabelTextUnits - 1] = 0;
  // Display width counts in half characters: at 16 pixels, a width of 10 gives 16 * 10 / 2 = 80
  // pixels.
  const int32_t w = s * tmq_tile_TextDisplayWidth(text) / 2, h = s;
  // The length in whole characters, rounded: (80 + 8) / 16 = 5. A font size of 0 must not reach
  // the division. The state word has 5 bits for it, hence the cap at 31 below.
  const int32_t k = s > 0 ? (w + s / 2) / s : 0;
  int32_t sx = 0, sy = 0;
  float f = 0;
  if (!Project(set, v, anchor, &sx, &sy, &f)) return 0;
  // The text stands on the anchor.
  const int32_t x0 = sx - Round(static_cast<float>(w) / 2 * f);
  const int32_t rect[4] = {x0, sy - Round(static_cast<float>(h) * f), x0 + Round(static_cast<float>(w) * f), sy};
  if (!OnScreen(v, rect) || tmq_tile_label_FindOverlap(set, kLabelTypeRoad, rect) >= 0) return 0;
  TmqTileLabel& it = set->road[static_cast<size_t>(set->roadCount)];
  // Resetting the slot loses no texture, because compacting and releasing leave name 0 in the
  // slots they free.
  it = TmqTileLabel{};
  it.state =
      StateWord(kLabelTypeRoad, style) | ((static_cast<uint32_t>(std::min(k, 31)) & 0x1F) << label_state::kLengthShift);
  it.look = 255;
  it.anchor[0] = anchor[0], it.anchor[1] = anchor[1];
  // Only the last two digits of the class are kept: 1266 gives 66.
  it.code = groupClass % 100;
  it.textColour = style->textColour;
  // A boxed or haloed name keeps its style's frame colour, as shields and POI
  // names do: a halo of colour 0 would be drawn black around the name.
  it.frameColour = style->kind == 1 || style->kind == 2 ? style->frameColour : 0u;
  it.width = static_cast<int16_t>(w), it.height = static_cast<int16_t>(h);
  std::copy(rect, rect + 4, it.rect);
  std::copy(text, text + kLabelTextUnits, it.text);
  // Counted last, so every early return above leaves the list as it was.
  ++set->roadCount;
  return 0;
}

int tmq_tile_label_AddRoadShield(TmqLabelSet* set, const TmqTileView* v, int32_t groupClass, const int32_t anchor[2],
                                 const char16_t* number, const TmqLabelSetRoadStyle* style) {
  // Tested before anything else, so a full list is reported even for a number that would not have
  // been placed.
  if (set->shieldCount >= static_cast<int>(set->shield.size())) {
    Error(set, kLabelListFull, __LINE__);
    return kLabelListFull;
  }
  if (number == nullptr || style == nullptr || !InMapRect(v, anchor)) return 0;
  // The number text keeps to its 18 bytes: at most 8 characters and the terminator.
  char16_t text[kShieldTextUnits] = {};
  tmq_tile_CopyText(number, text, kShieldTextUnits - 1);
  // Done before the layout call so that the host measures the very text that is stored.
  tmq_tile_NormalizeLabelText(text);
  int w = 0, h = 0;
  // The host alone knows the size of a shield. Without the hook, or when it fails, no shield is
  // placed, and the answer stays 0 so that collection goes on.
  if (set->hooks.shieldLayout == nullptr || set->hooks.shieldLayout(set->hooks.host, text, &w, &h) != 0) {
    Error(set, kLabelListFull, __LINE__);
    return 0;
  }
  int32_t sx = 0, sy = 0;
  float f = 0;
  if (!Project(set, v, anchor, &sx, &sy, &f)) return 0;
  // A shield is centred on its anchor in both directions, whereas a new road name has its lower
  // edge there.
  const int32_t x0 = sx - Round(static_cast<float>(w) / 2 * f), y0 = sy - Round(static_cast<float>(h) / 2 * f);
  const int32_t rect[4] = {x0, y0, x0 + Round(static_cast<float>(w) * f), y0 + Round(static_cast<float>(h) * f)};
  if (!OnScreen(v, rect) || tmq_tile_label_FindOverlap(set, kLabelTypeShield, rect) >= 0 || set->renderKind == 2)
    return 0;
  TmqTileLabel& it = set->shield[static_cast<size_t>(set->shieldCount)];
  it = TmqTileLabel{};
  it.state = StateWord(kLabelTypeShield, style);
  // Bit 25 is set unless the class ends in 66: 1201 sets it, 1266 leaves it clear.
  it.look = 255 | (groupClass % 100 != 66 ? 1u << 25 : 0u);
  it.anchor[0] = anchor[0], it.anchor[1] = anchor[1];
  it.code = groupClass % 100;
  it.textColour = style->textColour;
  // For style kind 3 the field carries the icon value instead of a colour, so readers must look at
  // the kind first.
  it.frameColour = style->kind == 1 || style->kind == 2
                       ? style->frameColour
                       : (style->kind == 3 ? static_cast<uint32_t>(style->iconValue) : 0u);
  it.width = static_cast<int16_t>(w), it.height = static_cast<int16_t>(h);
  std::copy(rect, rect + 4, it.rect);
  std::copy(text, text + kShieldTextUnits, it.text);
  ++set->shieldCount;
  return 0;
}

// Chooses between name with shield and name alone. A road without a name gets neither, even if it
// has a number. The answer comes from placing the name, so a full name list reaches the caller.
int tmq_tile_label_PlaceRoadLabels(TmqLabelSet* set, const TmqTileView* v, int32_t groupClass,
                                   const TmqMapPoint* points, int count, const char16_t* name, const char16_t* number,
                                   const TmqLabelSetRoadStyle* style) {
  if (name == nullptr || name[0] == 0) return 0;
  // With display flags 4 a numbered road gets both labels and one without a number gets none,
  // since bits 0 and 1 are clear. Flags 5 give the latter its name.
  const bool numberMode = ((set->displayFlags >> 2) & 3u) == 1;
  if (numberMode && number != nullptr && number[0] != 0) {
    TmqMapPoint at{}, shieldAt{};
    if (!tmq_tile_label_RoadAnchors(points, count, true, &at, &shieldAt)) return 0;
    const int32_t s[2] = {shieldAt.x, shieldAt.y}, n[2] = {at.x, at.y};
    // The shield goes in first, so the name is tested against it and is left out if the two
    // overlap.
    tmq_tile_label_AddRoadShield(set, v, groupClass, s, number, style);  // its answer does not stop the name
    return tmq_tile_label_AddRoadName(set, v, groupClass, n, name, style);
  }
  if ((set->displayFlags & 3u) == 0) return 0;
  TmqMapPoint at{};
  if (!tmq_tile_label_RoadAnchors(points, count, false, &at, nullptr)) return 0;
  const int32_t n[2] = {at.x, at.y};
  return tmq_tile_label_AddRoadName(set, v, groupClass, n, name, style);
}

// Fills the set from the newer data when the host says it is there, otherwise from the older road
// and POI collections. The state moves to collected only when that succeeds.
int tmq_tile_CollectLabels(TmqLabelSet* set, TmqLabelEngine* engine, const TmqTileView* v) {
  constexpr uint32_t kPoiNamesOff = 1u << 3;  // fifth display-flag word
  if (set == nullptr || v == nullptr) return 0;
  if (set->hooks.newerData != nullptr && set->hooks.newerData(set->hooks.host)) {
    int32_t cells[kNewLabelMaxCells];
    int count = kNewLabelMaxCells;
    int rc = tmq_tile_newlabel_ListCells(v, cells, &count);
    if (rc != 0) {
      Error(set, rc, __LINE__);
    } else {
      rc = tmq_tile_newlabel_Collect(set, engine, v, cells, count, set->renderKind,
                                     (set->displayFlags5 & kPoiNamesOff) != 0);
    }
    // The bit tells whether the last collection still waited for data.
    if (rc == kNewLabelPending || rc == kNewLabelOffline) set->statusFlags |= kLabelStatusDataArriving;
    // Success clears the bit; an error other than pending or offline leaves it as it was.
    if (rc == 0) set->statusFlags &= ~kLabelStatusDataArriving;
    // Leaves the pass state alone, so the set is not taken as collected, while the caller sees 0
    // and not a failure.
    if (rc != 0) return 0;
  } else {
    // On this path, unlike the one above, a failure code goes back to the caller and stops the POI
    // names from being collected.
    if (const int rc = tmq_tile_label_CollectRoadNames(set, v); rc != 0) return rc;
    if (const int rc = tmq_tile_label_CollectPoiNames(set, v); rc != 0) return rc;
  }
  // Replaces the state field only; the other pass flags keep their values.
  set->passFlags = (set->passFlags & ~kLabelPassStateMask) | static_cast<uint32_t>(kLabelStateCollected);
  return 0;
}
