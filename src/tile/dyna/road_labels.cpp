// Road names and road-number shields of the label lists: the layout of a shield
// from its number and the renderer's shield sets, the shield and road-name
// records, the label points of a road polyline and the placement of the labels
// of one road of a 2-D window.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dal/data_path.h"
#include "tile/dyna/dyna.h"
#include "tile/dyna/shield_hooks.h"
#include "tile/label/label_engine.h"
#include "tile/label/label_text.h"
#include "tile/label/point_candidates.h"
#include "tile/route/feature_accessors.h"
#include "tile/style/style_lookup.h"
#include "tile/view/view.h"
#include "util/byte_io.h"
#include "util/clip.h"

namespace {

// A glyph or cap entry of a shield set: width, height, image.
constexpr int kPieceWidth = 0, kPieceHeight = 2, kPieceImage = 4;
// Entries 0-3 of a plain set are the caps: left of kind 1 and 2, right of kind 1 and 2.
constexpr int kLeftCapEntry = 0, kRightCapEntry = 2;
// The head of a perspective set: the flag word (its low half holds the in-use
// bit, its high half the rows by which the stem overlaps the shield), the four
// caps, then the stem.
constexpr int kAltHeadStemOverlap = 2;
// The four caps of 8 bytes each fill bytes 4 to 35, which is why the stem starts at 36.
constexpr int kAltHeadCaps = 4;
constexpr int kAltHeadStem = 36;
constexpr int kGlyphBytes = 8;
// Excludes the terminator, so buffers are declared one unit longer.
constexpr int kShieldNumberUnits = 20;
constexpr int kMinRoadBoxPixels = 20;
constexpr int kRoadNumberModeShift = 2;  // display word 0 bits 2-3
constexpr uint32_t kRoadNameModeMask = 3u;  // display word 0 bits 0-1

// Reads exactly kGlyphBytes bytes, which the caller must guarantee; the width and height are
// unsigned 16-bit values.
TmqShieldPiece PieceOf(const uint8_t* bytes) {
  const ByteSpan s(bytes, kGlyphBytes);
  return TmqShieldPiece{s.u16(kPieceWidth), s.u16(kPieceHeight), s.i32(kPieceImage)};
}

bool IsRoadNumberUnit(char16_t c) {
  if (c >= u'0' && c <= u'9') return true;
  switch (c) {
    case u'E':
    case u'N':
    case u'S':
    case u'W':
    case u'e':
    case u'n':
    case u's':
    case u'w':
      return true;
    default:
      return false;
  }
}

// Kind S uses entries 0 (left) and 2 (right), any other kind 1 and 3.
int CapEntry(int kind, bool right) { return (right ? kRightCapEntry : kLeftCapEntry) + (kind == kShieldKindS ? 0 : 1); }

// Length of the segment from pair i to pair i + 1, so i + 1 must be a valid pair. From (10, 10) to
// (13, 6) it is 3 + 4 = 7. The differences are widened first, since two int32 values can lie
// further apart than int32 holds.
int64_t Manhattan(const int32_t* p, int i) {
  return std::llabs(static_cast<int64_t>(p[2 * i + 2]) - p[2 * i]) +
         std::llabs(static_cast<int64_t>(p[2 * i + 3]) - p[2 * i + 1]);
}

bool InRect(const TmqWindowRect& r, int32_t x, int32_t y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Screen point of a label point: plain and rotated views project the map point,
// perspective views the point raised by its height (pixels) over the ground,
// which lies the camera distance along the view plane's depth.
bool ProjectLabelPoint(const TmqTileView* view, int32_t x, int32_t y, int32_t height, int32_t* sx, int32_t* sy) {
  // Every step can fail, and the outputs are meaningful only when true is returned; callers skip
  // the label otherwise.
  if (!tmq_tile_DynaPerspective(view)) return tmq_tile_MapToScreen(view, x, y, sx, sy) == 0;
  int32_t px = 0, py = 0;
  if (tmq_tile_MapToViewPlane(view, x, y, &px, &py) != 0) return false;
  return tmq_tile_ProjectPointF(view, px, py, view->cameraDistance + height, sx, sy, nullptr, nullptr) == 0;
}

// A placed road name or shield: the road's style, the anchor's map point, host tag -1.
TmqDynaText RoadRecord(const TmqDynaBox& box, int32_t mapX, int32_t mapY, int32_t roadCode, int32_t cls, int code,
                       const TmqRoadLabelStyle& style, int band, uint32_t kinds, const char16_t* text) {
  TmqDynaText rec;
  rec.box = box;
  rec.anchorX = mapX;
  rec.anchorY = mapY;
  rec.roadCode = roadCode;
  rec.classCode = cls;
  rec.SetFontCode(code);
  rec.frameKind = style.frameKind;
  rec.textColour = style.textColour;
  // The field carries an icon record number for the icon kind and a colour otherwise; frameKind
  // tells a reader which.
  rec.frame = style.frameKind == kFrameIcon ? static_cast<uint32_t>(style.iconRecord) : style.frameColour;
  rec.band = static_cast<int16_t>(band);
  rec.SetKinds(kinds);
  rec.iconHeight = 0;
  rec.hostTag = kDynaHostTag;
  tmq_tile_SetDynaText(&rec, text);
  return rec;
}

}  // namespace

// The first letter alone sets the kind and each later unit must be a digit or one of E, N, S and W
// in either case. So G45 and S20E are accepted, while X1, G4A and an empty text give -1. A bare G
// passes too.
int tmq_tile_RoadNumberKind(const char16_t* number) {
  if (number == nullptr) return -1;
  int kind = -1;
  if (number[0] == u'G' || number[0] == u'g') kind = kShieldKindG;
  if (number[0] == u'S' || number[0] == u's') kind = kShieldKindS;
  if (kind < 0) return -1;
  for (const char16_t* p = number + 1; *p != 0; ++p)
    if (!IsRoadNumberUnit(*p)) return -1;
  return kind;
}

// The last two decimal digits are the kind: code 40102 gives 2. A negative code gives a zero or
// negative remainder.
int tmq_tile_RoadKind(int32_t roadCode) { return roadCode % 100; }

// Puts the left cap at index 0, one glyph per unit after it and the right cap last. The count is
// written only at the end, so it isn't set when -1 is returned, even if some pieces have been
// filled.
int tmq_tile_ShieldPieces(const TmqTileRenderer* r, int perspective, int secondSet, int band, const char16_t* number,
                          TmqShieldPieces* out) {
  if (out == nullptr) return -1;
  *out = TmqShieldPieces{};
  const int kind = tmq_tile_RoadNumberKind(number);
  if (kind < 0 || r == nullptr || r->style == nullptr) return -1;
  const TmqStyleTables* t = r->style;
  const int length = tmq_tile_TextLength(number);
  // The two caps need room besides the digits; without this check the writes at length + 1 would
  // run past the array.
  if (length + 2 > static_cast<int>(std::size(out->pieces))) return -1;
  if (perspective == 0) {
    // A request for the second set falls back to the first when just one exists; with none at all
    // the next line fails.
    const int set = (secondSet != 0 && t->glyphSetCount > 1) ? 1 : 0;
    if (set >= t->glyphSetCount) return -1;
    out->pieces[0] = PieceOf(t->glyphSets[set].glyphs[CapEntry(kind, false)].bytes);
    out->pieces[length + 1] = PieceOf(t->glyphSets[set].glyphs[CapEntry(kind, true)].bytes);
  } else {
    // Bands 1 and 2 share a set: bands 0, 1, 2 and 3 give steps 0, 1, 1 and 2. The glyph lookup
    // below repeats this mapping, and the two must agree or caps and digits would come from
    // different sizes.
    const int step = band > 1 ? band - 1 : band;
    // The second family of sets starts currentAltGlyphSet entries after the first, so the sum is
    // checked against both the loaded count and the array's capacity.
    const int set = step + (secondSet != 0 ? t->currentAltGlyphSet : 0);
    if (set < 0 || set >= t->glyphSetAltCount || set >= kStyleAltGlyphSetCapacity) return -1;
    const uint8_t* head = t->glyphSetsAlt[set].head;
    const ByteSpan h(head, kAltGlyphHeadBytes);
    out->pieces[0] = PieceOf(head + kAltHeadCaps + kGlyphBytes * CapEntry(kind, false));
    out->pieces[length + 1] = PieceOf(head + kAltHeadCaps + kGlyphBytes * CapEntry(kind, true));
    out->hasStem = true;
    out->stem = PieceOf(head + kAltHeadStem);
    out->stemOverlap = h.i16(kAltHeadStemOverlap);
  }
  for (int i = 0; i < length; ++i) {
    const TmqShieldGlyph* g =
        perspective == 0
            ? tmq_tile_GetRoadShieldGlyph(t, number, false, length, i, secondSet != 0)
            : tmq_tile_GetRoadShieldGlyphAlt(t, number, false, band > 1 ? band - 1 : band, secondSet != 0, length, i);
    // One missing glyph fails the whole shield; a number is never shown with a gap.
    if (g == nullptr) return -1;
    out->pieces[i + 1] = PieceOf(g->bytes);
  }
  out->count = length + 2;
  return 0;
}

// With caps 6 wide, three glyphs 8 wide and 18 high, and a stem 10 high that overlaps by 2, the
// shield is 36 wide and 26 high. Outputs are written only on success.
int tmq_tile_LayoutRoadShield(const TmqTileRenderer* r, int perspective, int secondSet, int band,
                              const char16_t* number, int32_t* outWidth, int32_t* outHeight) {
  TmqShieldPieces p;
  if (tmq_tile_ShieldPieces(r, perspective, secondSet, band, number, &p) != 0) return -1;
  int32_t width = 0;
  for (int i = 0; i < p.count; ++i) width += p.pieces[i].width;
  // The height comes from the first glyph, not from the caps.
  int32_t height = p.count > 2 ? p.pieces[1].height : 0;
  if (p.hasStem) height += p.stem.height - p.stemOverlap;
  if (outWidth != nullptr) *outWidth = width;
  if (outHeight != nullptr) *outHeight = height;
  return 0;
}

// Returns kDynaListFull without a free slot and -1 when the number has no layout. A shield refused
// by the collision test still returns 0, so callers compare list counts to learn whether one was
// added.
int tmq_tile_AddShieldDynaText(TmqTileRenderer* r, const TmqTileView* view, int32_t cls, int32_t roadCode,
                               const TmqRoadLabelStyle& style, int32_t sx, int32_t sy, int32_t mapX, int32_t mapY,
                               const char16_t* number) {
  // The slot only proves that there is room; the record is built separately and stored by the
  // commit call.
  TmqDynaText* slot = tmq_tile_DynaFreeSlot(r, kDynaShieldList);
  if (slot == nullptr) return kDynaListFull;
  char16_t text[kShieldNumberUnits + 1] = {};
  if (number != nullptr) tmq_tile_CopyText(number, text, kShieldNumberUnits);
  // Must run before the layout, which accepts only the letters and digits known to
  // tmq_tile_RoadNumberKind, and before storing, so that equal numbers compare equal.
  tmq_tile_NormalizeLabelText(text);
  const int secondSet = tmq_tile_RoadKind(roadCode) != kRoadKindFirstSet ? 1 : 0;
  const bool perspective = tmq_tile_DynaPerspective(view);
  const int band = perspective ? tmq_tile_SelectLabelBand(r->style, sy) : 0;
  int32_t w = 0, h = 0;
  if (tmq_tile_LayoutRoadShield(r, perspective ? 1 : 0, secondSet, band, text, &w, &h) != 0) return -1;
  // Standing on the point in perspective, centred otherwise. Halves are truncated, so a width of
  // 31 gives a box 30 wide.
  TmqDynaBox box{sx - w / 2, perspective ? sy - h : sy - h / 2, sx + w / 2, perspective ? sy : sy + h / 2};
  int index = -1;
  // Accepts only a free place; an answer that would replace another record is treated like a drop.
  // That is why the commit below can pass index -1.
  if (tmq_tile_TestDynaTextCollision(r, box, cls, kDynaShield, &index) != kDynaPlace) return 0;
  const TmqDynaText rec = RoadRecord(box, mapX, mapY, roadCode, cls, style.fontCode, style, band, kDynaShield, text);
  tmq_tile_CommitDynaText(r, kDynaShieldList, rec, kDynaPlace, -1);
  return 0;
}

// Differs from the shield in two ways: the name may be cut to fit, and the record keeps the cut
// text. Like the shield it returns 0 for a name that lost a collision.
int tmq_tile_AddRoadNameDynaText(TmqTileRenderer* r, const TmqTileView* view, int32_t cls, int32_t roadCode,
                                 const TmqRoadLabelStyle& style, int32_t sx, int32_t sy, int32_t mapX, int32_t mapY,
                                 const char16_t* name) {
  TmqDynaText* slot = tmq_tile_DynaFreeSlot(r, kDynaRoadNameList);
  if (slot == nullptr) return kDynaListFull;
  const bool perspective = tmq_tile_DynaPerspective(view);
  int band = tmq_tile_DynaSettingBand(r);
  int code = style.fontCode;
  if (perspective) {
    band = tmq_tile_SelectLabelBand(r->style, sy);
    // The code is reduced before the text is fitted, because the measured size and the frame
    // choice both depend on it.
    code = tmq_tile_BandFontSizeCode(r, style.fontCode, band);
  }
  TmqDynaFittedText fit;
  tmq_tile_FitLabelText(r, name, perspective, code, style.frameKind, style.iconRecord, &fit);
  TmqDynaBox box = tmq_tile_LabelBoxAtAnchor(fit.width, fit.height, sx, sy, 0, 0);
  if (perspective) {
    TmqDynaBox framed;
    // Ordinary roads use the first frame set. If no template fits, the centred text box stays.
    if (tmq_tile_FrameBoxAtAnchor(r, sx, sy, tmq_tile_FrameRatio(fit.width, fit.height), band, 0, fit.width, fit.height,
                                  &framed) == 0)
      box = framed;
  }
  int index = -1;
  if (tmq_tile_TestDynaTextCollision(r, box, cls, kDynaRoadName, &index) != kDynaPlace) return 0;
  TmqDynaText rec = RoadRecord(box, mapX, mapY, roadCode, cls, code, style, band, kDynaRoadName, fit.text);
  // Set for every perspective name, even when the box above stayed the plain text box.
  if (perspective) rec.flags |= kDynaFramed;
  tmq_tile_CommitDynaText(r, kDynaRoadNameList, rec, kDynaPlace, -1);
  return 0;
}

// Finds the segments in which one third and two thirds of the road's length are reached. Three
// segments of length 10 give 0 and 1; lengths 30, 5 and 5 give 0 twice, since the first already
// covers both marks. A road of zero length also gives 0 twice.
bool tmq_tile_PickLabelSegment(const int32_t* points, int count, int* outFirst, int* outSecond) {
  if (points == nullptr || count < 2) return false;
  const int segments = count - 1;
  int64_t total = 0;
  for (int i = 0; i < segments; ++i) total += Manhattan(points, i);
  // Integer division rounds down, so twice this value never exceeds the total and the last segment
  // reaches both marks at the latest.
  const int64_t third = total / 3;
  int64_t running = 0;
  int first = segments - 1;
  for (int i = 0; i < segments; ++i) {
    running += Manhattan(points, i);
    if (running >= third) {
      first = i;
      break;
    }
  }
  int second = segments - 1;
  running = 0;
  for (int i = 0; i < segments; ++i) {
    running += Manhattan(points, i);
    if (i >= first && running >= 2 * third) {
      second = i;
      break;
    }
  }
  if (outFirst != nullptr) *outFirst = first;
  if (outSecond != nullptr) *outSecond = second;
  return true;
}

int tmq_tile_LongestSegment(const int32_t* points, int count) {
  if (points == nullptr || count < 2) return -1;
  int best = 0;
  // Starting below zero lets even a zero-length segment be chosen, so the result is a valid index
  // for any two points. The strict comparison keeps the earliest of equal segments.
  int64_t bestLength = -1;
  for (int i = 0; i + 1 < count; ++i) {
    const int64_t l = Manhattan(points, i);
    if (l > bestLength) {
      bestLength = l;
      best = i;
    }
  }
  return best;
}

namespace {

// The name and shield points of a road: the segments are chosen by the
// Manhattan lengths of `choice` (count pairs); `ends(segment, e)` gives a
// chosen segment's end points on the map, which are cut to the clip rectangle
// (min x, min y, max x, max y) when it keeps a part of them.
template <typename Ends>
bool LabelPoints(const int32_t* choice, int count, bool numbered, const int32_t* clip, Ends ends,
                 TmqRoadLabelPoints* out) {
  // The checks here are what make the segment choices below valid, so their failure results need
  // no handling there.
  if (out == nullptr || choice == nullptr || count < 2) return false;
  *out = TmqRoadLabelPoints{};
  const auto cut = [&](int seg, int32_t e[4]) {
    ends(seg, e);
    if (clip == nullptr) return;
    // Clipping works on a copy: when nothing of the segment is inside, the uncut ends stay in use
    // and the label point lies outside the rectangle.
    int32_t c[4] = {e[0], e[1], e[2], e[3]};
    if (tmq_geo_ClipSegmentToRect(&c[0], &c[1], &c[2], &c[3], clip[0], clip[1], clip[2], clip[3]) != 0)
      for (int k = 0; k < 4; ++k) e[k] = c[k];
  };
  // Gives the middle of the part that is left after the cut, so a long road crossing the view is
  // labelled where it can be seen.
  const auto mid = [&](int seg, int32_t* x, int32_t* y) {
    int32_t e[4];
    cut(seg, e);
    const int32_t a[3] = {e[0], e[1], 0}, b[3] = {e[2], e[3], 0};
    tmq_tile_MidPoint3(a, b, x, y, nullptr);
  };
  // Without a number a single point is needed, and the longest segment gives the name the most
  // room. The shield point keeps its initial value.
  if (!numbered) {
    mid(tmq_tile_LongestSegment(choice, count), &out->nameX, &out->nameY);
    return true;
  }
  int first = 0, second = 0;
  tmq_tile_PickLabelSegment(choice, count, &first, &second);
  // Two different segments each take one label at their middle.
  if (first != second) {
    mid(first, &out->nameX, &out->nameY);
    mid(second, &out->shieldX, &out->shieldY);
    return true;
  }
  // When one segment holds both marks, its middle would put name and shield on the same spot, so
  // they go to one third and two thirds. From (0, 0) to (90, 30) the name lies at (30, 10) and the
  // shield at (60, 20).
  int32_t e[4];
  cut(first, e);
  const int64_t ax = e[0], ay = e[1];
  // The differences are 64-bit because doubling one of them could exceed int32.
  const int64_t dx = int64_t{e[2]} - ax, dy = int64_t{e[3]} - ay;
  out->nameX = static_cast<int32_t>(ax + dx / 3);
  out->nameY = static_cast<int32_t>(ay + dy / 3);
  out->shieldX = static_cast<int32_t>(ax + 2 * dx / 3);
  out->shieldY = static_cast<int32_t>(ay + 2 * dy / 3);
  return true;
}

}  // namespace

// Chooses segments and takes their ends from the same array, for points already in map
// coordinates. The record-based tmq_tile_PlaceRoadLabel calls the template directly, as its points
// still need decoding.
bool tmq_tile_RoadLabelPoints(const int32_t* points, int count, bool numbered, TmqRoadLabelPoints* out,
                              const int32_t* clip) {
  if (points == nullptr) return false;
  return LabelPoints(points, count, numbered, clip,
                     [&](int seg, int32_t e[4]) {
                       for (int k = 0; k < 4; ++k) e[k] = points[2 * seg + k];
                     },
                     out);
}

// Each band row hides road kinds below its limit on screen rows down to its threshold. With limit
// 5 and threshold 120, kind 3 is removed at row 100, while at row 130 this row lets it pass. A
// single matching row is enough.
bool tmq_tile_PerspectiveBandRemoves(const TmqTileRenderer* r, int32_t roadCode, int32_t screenY) {
  if (r == nullptr || r->style == nullptr) return false;
  // The stored count is capped by the table's capacity, so a larger count can't lead the loop past
  // the array.
  const int rows = std::min<int>(r->style->labelBandCount, kStyleLabelBandCapacity);
  const int kind = tmq_tile_RoadKind(roadCode);
  for (int i = 0; i < rows; ++i) {
    if (kind < r->dynaText.settings.roadKindLimits[i] &&
        static_cast<int32_t>(r->style->labelBands[i].threshold) >= screenY)
      return true;
  }
  return false;
}

namespace {

// The view's map rectangle as a clip rectangle (min x, min y, max x, max y).
void MapClip(const TmqTileView* view, int32_t clip[4]) {
  clip[0] = view->mapRect.minX, clip[1] = view->mapRect.minY;
  clip[2] = view->mapRect.maxX, clip[3] = view->mapRect.maxY;
}

// A road too small on the screen for a label: its box under 20 pixels both ways.
bool TooSmall(const TmqTileView* view, const int32_t box[4]) {
  // Without a box the size is unknown and the road is kept.
  if (box == nullptr) return false;
  const int64_t minW = int64_t{kMinRoadBoxPixels} * view->unitsPerPixelX;
  const int64_t minH = int64_t{kMinRoadBoxPixels} * view->unitsPerPixelY;
  // Both sides must be short. At 4 units per pixel the limit is 80 units, so a road 300 long and
  // 10 high still gets its labels.
  return int64_t{box[2]} - box[0] < minW && int64_t{box[3]} - box[1] < minH;
}

// The labels of one road at its chosen points: the shield, then the name.
int PlaceAt(TmqTileRenderer* r, const TmqTileView* view, const char16_t* name, const char16_t* number,
            const TmqRoadLabelPoints& at, bool numbered, int32_t roadCode, int32_t height,
            const TmqRoadLabelStyle& style) {
  int32_t nx = 0, ny = 0;
  // A name point that can't be projected ends the road, shield included.
  if (!ProjectLabelPoint(view, at.nameX, at.nameY, height, &nx, &ny)) return 0;
  const bool perspective = tmq_tile_DynaPerspective(view);
  if (perspective && tmq_tile_PerspectiveBandRemoves(r, roadCode, ny)) return 0;
  TmqDynaRoadPassCounts& counts = r->dynaText.roadPass;
  if (numbered) {
    int32_t hx = 0, hy = 0;
    // Only perspective views are checked against the screen here; in the others the point goes on
    // to the list code without that check.
    if (ProjectLabelPoint(view, at.shieldX, at.shieldY, height, &hx, &hy) &&
        (!perspective || InRect(view->screenRect, hx, hy))) {
      const int16_t before = r->dynaText.counts[kDynaShieldList];
      tmq_tile_AddShieldDynaText(r, view, 0, roadCode, style, hx, hy, at.shieldX, at.shieldY, number);
      // Counted by the change in list length, because the return value is 0 for a stored and a
      // refused shield alike.
      counts.shields += r->dynaText.counts[kDynaShieldList] - before;
    }
  }
  // Checked after the shield, so numbers can be shown while names are switched off.
  if (!tmq_tile_RoadNamesOn(r)) return 0;
  if (perspective && !InRect(view->screenRect, nx, ny)) return 0;
  const int16_t before = r->dynaText.counts[kDynaRoadNameList];
  // Only the name's result reaches the caller; a full shield list goes unreported.
  const int rc = tmq_tile_AddRoadNameDynaText(r, view, 0, roadCode, style, nx, ny, at.nameX, at.nameY, name);
  counts.names += r->dynaText.counts[kDynaRoadNameList] - before;
  return rc;
}

}  // namespace

// The two-bit mode must be exactly 1: with label flags of 4 (binary 0100) numbers are on, with 8
// (binary 1000) they are off.
bool tmq_tile_RoadNumbersOn(const TmqTileRenderer* r) {
  return r != nullptr && ((r->display.labelFlags >> kRoadNumberModeShift) & 3u) == 1u;
}

// Uses the lowest two bits in the same way, so modes 2 and 3 count as off.
bool tmq_tile_RoadNamesOn(const TmqTileRenderer* r) {
  return r != nullptr && (r->display.labelFlags & kRoadNameModeMask) == 1u;
}

// Takes points in map coordinates and a number supplied by the caller. A road without a name is
// skipped entirely, even if it has a number.
int tmq_tile_PlaceRoadLabel(TmqTileRenderer* r, const TmqTileView* view, const char16_t* name, const char16_t* number,
                            const int32_t* points, int count, const int32_t box[4], int32_t roadCode, int32_t height,
                            const TmqRoadLabelStyle& style) {
  if (r == nullptr || view == nullptr || points == nullptr || count < 2 || name == nullptr || name[0] == 0) return 0;
  if (TooSmall(view, box)) return 0;
  const bool numbered = tmq_tile_RoadNumbersOn(r) && number != nullptr && number[0] != 0;
  TmqRoadLabelPoints at;
  int32_t clip[4];
  MapClip(view, clip);
  if (!tmq_tile_RoadLabelPoints(points, count, numbered, &at, clip)) return 0;
  return PlaceAt(r, view, name, number, at, numbered, roadCode, height, style);
}

// Reads the points straight from a cell record and fetches the number through the cursor, which
// must therefore still stand on that road's record.
int tmq_tile_PlaceRoadLabel(TmqTileRenderer* r, const TmqTileView* view, const TmqDalCell* cursor,
                            const char16_t* name, const uint8_t* points, int count, const int32_t box[4],
                            int32_t roadCode, int32_t height, const TmqRoadLabelStyle& style) {
  // The upper limit on the count protects the fixed array that the points are copied into below.
  if (r == nullptr || view == nullptr || cursor == nullptr || points == nullptr || count < 2 ||
      count > kRoadLabelMaxPoints || name == nullptr || name[0] == 0)
    return 0;
  if (TooSmall(view, box)) return 0;
  // Counts roads that passed the size test, whether or not a label results, unlike the shield and
  // name counts.
  ++r->dynaText.roadPass.roads;
  char16_t number[kShieldNumberUnits + 1] = {};
  if (tmq_tile_RoadNumbersOn(r)) {
    // The size goes in as bytes, 40 for 20 units. A failed lookup empties the text, and the spare
    // last unit is zeroed so that the number ends inside the buffer.
    int32_t bytes = kShieldNumberUnits * 2;
    if (tmq_tile_GetFeatureRouteNo(cursor, number, &bytes) != 0) number[0] = 0;
    number[kShieldNumberUnits] = 0;
  }
  const bool numbered = number[0] != 0;
  // The segments are chosen on the record's own cell-relative pairs; only
  // their end points are decoded to the map.
  int32_t raw[2 * kRoadLabelMaxPoints];
  // Widened to int32 so the same template can measure these pairs; the values stay within 16 bits,
  // so narrowing them again for decoding loses nothing.
  for (int i = 0; i < 2 * count; ++i) raw[i] = rd_u16(points + 2 * static_cast<int64_t>(i));
  TmqRoadLabelPoints at;
  int32_t clip[4];
  MapClip(view, clip);
  // The result needs no check: count is at least 2 and both pointers are valid, which are the only
  // conditions it tests.
  LabelPoints(raw, count, numbered, clip,
              [&](int seg, int32_t e[4]) {
                tmq_dal_decode_point(cursor, static_cast<uint16_t>(raw[2 * seg]), static_cast<uint16_t>(raw[2 * seg + 1]),
                                     &e[0], &e[1]);
                tmq_dal_decode_point(cursor, static_cast<uint16_t>(raw[2 * seg + 2]),
                                     static_cast<uint16_t>(raw[2 * seg + 3]), &e[2], &e[3]);
              },
              &at);
  return PlaceAt(r, view, name, number, at, numbered, roadCode, height, style);
}

// Resolves a rule once into plain values that both label builders take. A missing rule uses style
// number 0, and if no style is found the defaults of the structure are returned.
TmqRoadLabelStyle tmq_tile_RoadLabelStyleOf(const TmqTileRenderer* r, const TmqTileView* view,
                                            const TmqLabelRule* rule) {
  TmqRoadLabelStyle out;
  if (r == nullptr || view == nullptr) return out;
  const int number = rule == nullptr ? 0 : (tmq_tile_DynaPerspective(view) ? rule->perspectiveTextStyle : rule->textStyle);
  const TmqTextStyle* t = tmq_tile_GetTextStyle(r->style, number);
  if (t == nullptr) return out;
  out.fontCode = t->size;
  out.frameKind = t->effect;
  out.textColour = tmq_tile_GetColour(t->colour, r->style);
  // The effect value is a colour for the coloured kinds and an icon record number for the icon
  // kind; each goes to its own field here, and RoadRecord later merges them into one.
  if (t->effect == kFrameColoured || t->effect == kFrameColouredPadded) out.frameColour = tmq_tile_GetColour(t->effectValue, r->style);
  if (t->effect == kFrameIcon) out.iconRecord = t->effectValue;
  return out;
}

// Measures the flat shield, with perspective and band both 0, whatever the view. A number that
// isn't of kind G or S gives -1.
int tmq_tile_MeasureShieldCallback(const TmqTileRenderer* r, int32_t roadCode, const char16_t* number,
                                   int32_t* outWidth, int32_t* outHeight) {
  return tmq_tile_LayoutRoadShield(r, 0, tmq_tile_RoadKind(roadCode) != kRoadKindFirstSet ? 1 : 0, 0, number, outWidth,
                                   outHeight);
}

// The engine's class argument is used as the road code, whose last two digits select the shield
// set. If the renderer's sets can't lay out the text, the engine's default size is used, so the
// outputs don't depend on this layout succeeding.
void tmq_tile_EngineShieldSize(const TmqLabelEngine* e, int32_t scale, int32_t cls, const char16_t* text, int count,
                               int* width, int* height) {
  int32_t w = 0, h = 0;
  if (e != nullptr && tmq_tile_MeasureShieldCallback(e->renderer, cls, text, &w, &h) == 0) {
    // Copied through local int32 values, which keeps the engine's outputs untouched until the
    // measurement has succeeded.
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return;
  }
  tmq_tile_DefaultShieldSize(e, scale, cls, text, count, width, height);
}

int tmq_tile_EngineShieldDraw(const TmqLabelEngine* e, int32_t cls, const char16_t* text, int count, int32_t x,
                              int32_t y, int window) {
  // Drawing needs the renderer behind the engine; without it -1 is returned and nothing is drawn.
  if (e == nullptr || e->renderer == nullptr) return -1;
  return tmq_tile_DrawShieldCallback(e->renderer, cls, text, count, x, y, window);
}

// Option 108 takes the size function and 109 the drawing function. Both are passed as plain
// integers, so the compiler can't check their signatures: changing a parameter of either function
// means changing the engine's call as well. Installing both together keeps the measured size and
// the drawn shield on the same renderer.
void tmq_tile_InstallShieldCallbacks(TmqLabelEngine* e) {
  tmq_tile_SetLabelOption(e, 108, reinterpret_cast<intptr_t>(&tmq_tile_EngineShieldSize));
  tmq_tile_SetLabelOption(e, 109, reinterpret_cast<intptr_t>(&tmq_tile_EngineShieldDraw));
}
