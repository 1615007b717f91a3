// Point-label candidates, obstacle rectangles of neighbouring point labels and
// the filing of candidate groups.
#include "tile/label/point_candidates.h"

#include <algorithm>

#include "dal/data_path.h"
#include "tile/label/label_geometry.h"
#include "tile/label/label_text.h"
#include "tile/overlay/label_options.h"
#include "tile/renderer.h"
#include "tile/style/style_lookup.h"
#include "tile/style/style_tables.h"
#include "tile/view/view.h"
#include "util/byte_io.h"

namespace {

// Edges that merely meet do not count here, while touch_overlap counts them: a box ending at 10
// and one starting at 10 overlap only by the second test.
bool strictly_overlap(const TmqLabelRect& r, const TmqLabelRect& o) {
  return r.left < o.right && r.right > o.left && r.top < o.bottom && r.bottom > o.top;
}
bool touch_overlap(const TmqLabelRect& r, const TmqLabelRect& o) {
  return r.left <= o.right && r.right >= o.left && r.top <= o.bottom && r.bottom >= o.top;
}

// The sides come in as 64-bit values so that a far anchor plus text width and margin is clamped
// after the addition.
TmqLabelRect make_rect(int64_t l, int64_t t, int64_t r, int64_t b) {
  return {tmq_tile_ClampLabelCoord(l), tmq_tile_ClampLabelCoord(t), tmq_tile_ClampLabelCoord(r),
          tmq_tile_ClampLabelCoord(b)};
}

int32_t view_scale(const TmqLabelEngine* e) { return e->view != nullptr ? e->view->scale : 0; }

// A record's own kind is used unless it is 7, which asks the hook and the class rules. The answer
// may again be 7, and the callers then try several text positions.
int display_kind_of(const TmqLabelEngine* e, const TmqDalCell* cell, const TmqLabelRecord& rec) {
  int kind = rec.DisplayKind();
  if (kind == 7) {
    char16_t name[20];
    tmq_tile_CopyLabelName(cell, &rec, name);
    const int32_t cls = rec.ClassCode();
    kind = tmq_tile_PointDisplayKind(e, view_scale(e), cls, tmq_tile_MapLabelClass(e, cls), name) & 0xF;
  }
  return kind;
}

// The point's icon size at the scale and, for a kind with text, its text's
// size and outline; zero for what is not there.
void measure_point(const TmqLabelEngine* e, const TmqDalCell* cell, const TmqLabelRecord& rec, int kind, int32_t scale,
                   int* iw, int* ih, int* tw, int* th, int* ol) {
  // Without the hook, or for kind 0, the outputs are left untouched, so both callers pass
  // variables already set to zero.
  if (e->iconSizeHook) e->iconSizeHook(e, scale, rec.ClassCode(), iw, ih);
  if (kind != 0) tmq_tile_MeasurePointText(e, cell, &rec, tw, th, ol);
}

// The binary search needs e->refs kept sorted by id in the order of tmq_tile_CompareLabelId. An
// unknown id gives null.
TmqLabelRef* find_ref(TmqLabelEngine* e, uint32_t id) {
  return const_cast<TmqLabelRef*>(static_cast<const TmqLabelRef*>(
      tmq_tile_BinarySearch(&id, e->refs, e->refCount, sizeof(TmqLabelRef), tmq_tile_CompareLabelId, nullptr)));
}

}  // namespace

// Saturates where a plain cast would wrap: 40000 becomes 32767, not -25536.
int16_t tmq_tile_ClampLabelCoord(int64_t v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

bool tmq_tile_ProjectLabelAnchor(const TmqLabelEngine* e, const TmqDalCell* cell, uint16_t u, uint16_t v, int32_t* sx,
                                 int32_t* sy) {
  int32_t mx = 0, my = 0;
  tmq_dal_decode_point(cell, u, v, &mx, &my);
  // With no view the map coordinates are handed on as they are, without the reach test.
  if (e->view == nullptr) {
    *sx = mx, *sy = my;
    return true;
  }
  // Boxes are kept in 16-bit screen coordinates: a point far off the screen is not placed.
  constexpr int32_t kReach = 30000;
  // The projection must succeed before sx and sy are tested. The limit of 30000 leaves 2767 units
  // below the 16-bit maximum for the box around the anchor.
  return tmq_tile_MapToScreen(e->view, mx, my, sx, sy) == 0 && *sx > -kReach && *sx < kReach && *sy > -kReach &&
         *sy < kReach;
}

// Family 1 makes placement_list offer four positions and keep up to four; family 0 keeps at most
// three.
int tmq_tile_DefaultPlacementFamily(int32_t, int32_t cls) {
  switch (cls) {
    case 2210: case 2220: case 2230: case 2240: case 2250: case 2260: case 2270: return 1;
    default: return 0;
  }
}

// Scale and class do not matter here. A null engine gives 24, and either output may be null.
void tmq_tile_DefaultIconSize(const TmqLabelEngine* e, int32_t, int32_t, int* w, int* h) {
  const int sw = e != nullptr ? e->host.iconSizeSwitch : 0;
  const int size = sw == 1 ? 16 : (sw == 2 ? 20 : 24);
  if (w) *w = size;
  if (h) *h = size;
}

// Eight pixels per character plus eight: three characters give 32 by 18, and a count of zero is
// sized like one character.
void tmq_tile_DefaultShieldSize(const TmqLabelEngine*, int32_t, int32_t, const char16_t*, int count, int* w, int* h) {
  if (w) *w = 8 * (count > 0 ? count : 1) + 8;
  if (h) *h = 18;
}

// Expects the mapped class. The limits are exact: class 1991 is still 7 at scale 19108 and 0 at
// 19109, and class 2210 is 3 up to and including 1222992.
int tmq_tile_DefaultDisplayKind(int32_t scale, int32_t mapped) {
  switch (mapped) {
    case 1919: case 1920: case 1927: case 2407: return 0;
    case 1991: return scale > 19108 ? 0 : 7;
    case 2210: case 2220: case 2230: return scale <= 1222992 ? 3 : 7;
    case 1908: case 1926: case 2240: case 2250: case 2260: case 2270: case 2280: return 3;
    default: return 7;
  }
}

int tmq_tile_PointDisplayKind(const TmqLabelEngine* e, int32_t scale, int32_t cls, int32_t mapped,
                              const char16_t* text) {
  // The hook sees the unmapped class, the default rule the mapped one. An answer outside 0 to 6
  // falls through to the default, so a hook returning 7 for mapped class 1908 still ends in 3.
  if (e != nullptr && e->displayKindHook != nullptr) {
    const int k = e->displayKindHook(scale, cls, text);
    if (k >= 0 && k <= 6) return k;
  }
  return tmq_tile_DefaultDisplayKind(scale, mapped);
}

// `count` is how many positions to try, the return value how many may be kept. A family other than
// 0, 1 or 2 yields 0 for both and leaves `positions` unwritten, after which the candidate builder
// finds no place and hides the item.
static int placement_list(const TmqLabelEngine* e, int32_t cls, int32_t scale, int* count, int positions[4],
                          bool newer) {
  const int family = e != nullptr && e->placementHook != nullptr ? e->placementHook(scale, cls) : 0;
  // The order is the order of preference: where three of four are kept, the last position is
  // reached only after an earlier one was rejected.
  static constexpr int kClassic0[4] = {5, 4, 2, 1}, kNewer0[4] = {4, 2, 5, 1}, kFamily1[4] = {5, 1, 4, 2};
  const int* list = nullptr;
  int keep = 0;
  if (family == 0 || family == 2) list = newer ? kNewer0 : kClassic0, keep = 3;
  else if (family == 1) list = kFamily1, keep = 4;
  *count = list != nullptr ? 4 : 0;
  for (int i = 0; i < *count; ++i) positions[i] = list[i];
  return keep;
}

int tmq_tile_PlacementListA(const TmqLabelEngine* e, int32_t cls, int32_t scale, int* count, int positions[4]) {
  return placement_list(e, cls, scale, count, positions, false);
}
int tmq_tile_PlacementListB(const TmqLabelEngine* e, int32_t cls, int32_t scale, int* count, int positions[4]) {
  return placement_list(e, cls, scale, count, positions, true);
}

// Position 1 puts the text above the icon, 2 left, 4 right, 5 below; the others centre it on the
// anchor. With the anchor at (100, 50), a 40 by 16 text and a 24 by 24 icon, position 4 gives the
// corner (112, 42) and position 5 gives (80, 62).
void tmq_tile_TextBoxAt(int32_t x, int32_t y, int tw, int th, int iw, int ih, int p, int32_t corner[2],
                        TmqLabelTextBoxes* boxes) {
  int32_t l = x - tw / 2, t = y - th / 2;
  switch (p) {
    case 1: l = x - tw / 2, t = y - ih / 2 - th; break;
    case 2: l = x - iw / 2 - tw, t = y - th / 2; break;
    case 4: l = x + iw / 2, t = y - th / 2; break;
    case 5: l = x - tw / 2, t = y + ih / 2; break;
    default: break;
  }
  if (corner) corner[0] = l, corner[1] = t;
  if (boxes == nullptr) return;
  // Unlike `corner`, these boxes are relative to the anchor, have y growing upwards and include
  // their last pixel. A 24 by 24 icon becomes -12, -11, 11, 12, and subtracting the half from the
  // full size keeps odd sizes exact.
  const int32_t icon[4] = {-iw / 2, ih / 2 - ih + 1, iw - iw / 2 - 1, ih / 2};
  // Position 3 is text alone, so its icon box is zeroed.
  for (int k = 0; k < 4; ++k) boxes->icon[k] = p != 3 ? icon[k] : 0;
  int32_t* b = boxes->text;
  switch (p) {
    // The text starts one row past the icon's edge: with an icon 24 high and a text 16 high it
    // covers rows 13 to 28, while the icon ends at row 12.
    case 1: b[0] = -tw / 2, b[1] = ih / 2 + 1, b[2] = -tw / 2 + tw - 1, b[3] = ih / 2 + th; break;
    case 2: b[0] = -iw / 2 - tw, b[1] = th / 2 - th + 1, b[2] = -iw / 2 - 1, b[3] = th / 2; break;
    case 4: b[0] = iw / 2, b[1] = th / 2 - th + 1, b[2] = iw / 2 + tw - 1, b[3] = th / 2; break;
    case 5: b[0] = -tw / 2, b[1] = -ih / 2 - th + 1, b[2] = -tw / 2 + tw - 1, b[3] = -ih / 2; break;
    default: b[0] = -tw / 2, b[1] = th / 2 - th + 1, b[2] = -tw / 2 + tw - 1, b[3] = th / 2; break;
  }
}

// The host's size and outline are written first and stand whenever -1 is returned, so callers can
// use both outputs without looking at the result. Otherwise the return value is the style's size
// code, not its pixel size.
int32_t tmq_tile_PointTextFont(const TmqLabelEngine* e, const TmqTileView* view, int32_t mappedClass, int* width,
                               int* outline) {
  *width = e->host.pointFontSize;
  *outline = e->host.pointOutline;
  const TmqStyleTables* style = e->renderer != nullptr ? e->renderer->style : nullptr;
  if (style == nullptr || view == nullptr) return -1;
  // The class's point-label style in the renderer's style tables.
  const TmqTextStyle* t = tmq_tile_GetLabelTextStyle(style, view, mappedClass, true);
  // A missing style counts as 0 pixels and leaves at the next check, so `t` is dereferenced only
  // when it was found.
  const int32_t pixels = t != nullptr ? tmq_tile_GetFontSize(style, t->size) : 0;
  if (pixels <= 0) return -1;
  *width = pixels;
  *outline = t->effect == 2 || t->effect == 4 ? 1 : (t->effect == 5 ? 2 : 0);
  return t->size;
}

void tmq_tile_MeasurePointText(const TmqLabelEngine* e, const TmqDalCell* cell, const TmqLabelRecord* rec, int* width,
                               int* height, int* outline) {
  int cw = 0, ol = 0;
  tmq_tile_PointTextFont(e, e->view, tmq_tile_MapLabelClass(e, rec->ClassCode()), &cw, &ol);
  // The two record forms pack the character count differently into textWord, so the engine flag
  // has to pick the matching reader.
  const int count = (e->flags & kLabelFlagNewer) ? label_text::count_newer(rec->textWord)
                                                 : label_text::count(rec->textWord);
  int have = 0;
  const uint8_t* t = tmq_tile_LabelText(cell, label_text::offset(rec->textWord), count, &have);
  char16_t units[128];
  for (int i = 0; i < have && i < 127; ++i) units[i] = static_cast<char16_t>(rd_u16(t + 2 * i));
  // The buffer was filled with at most 127 units; the count must be cut to match before the loops
  // and width calls below use it.
  if (have > 127) have = 127;
  // Only the first line feed splits the name. The wider line sets the width and the height is two
  // characters: size 16 with outline 1 gives 34.
  int lf = -1;
  for (int i = 0; i < have; ++i)
    if (units[i] == 10) {
      lf = i;
      break;
    }
  int w, h;
  if (lf >= 0) {
    const int a = tmq_tile_TextWidth(cw, units, lf), b = tmq_tile_TextWidth(cw, units + lf + 1, have - lf - 1);
    w = a > b ? a : b;
    h = 2 * cw;
  } else {
    w = tmq_tile_TextWidth(cw, units, have);
    h = cw;
  }
  *width = w + 2 * ol;
  *height = h + 2 * ol;
  if (outline) *outline = ol;
}

// Answers 1 when the candidate rectangle may stand and 0 when a label named in the item's
// references blocks it. A lower priority number wins. Labels of the same cell are judged by an
// icon-sized box at their anchor, those of other cells by the rectangles stored in their reference
// entry.
int tmq_tile_CheckPointCandidate(TmqLabelEngine* e, const TmqDalCell* cell, int32_t ax, int32_t ay, int iw, int ih,
                                 const TmqLabelItem* item, const TmqLabelRect* rect, int positionCount) {
  (void)ax, (void)ay;
  const int n = item->RefCount();
  if (n == 0) return 1;
  const TmqLabelRect& R = *rect;
  for (int k = 0; k < n; ++k) {
    const uint32_t ref = item->refs[k];
    if (tmq_label_IdCell(ref) == kLabelOwnCell) {
      const int kind = tmq_label_IdKind(ref);
      TmqLabelRecord other;
      const bool newer = (e->flags & kLabelFlagNewer) != 0;
      // In the newer form, only point labels of the same cell can block here.
      if (newer && kind != kLabelKindPoint) continue;
      // A classic record is read without its priority, which only a hit needs.
      const TmqLabelTables* own = e->ownTables != nullptr && e->ownTables->cell == cell ? e->ownTables : nullptr;
      const int index = tmq_label_IdIndex(ref);
      // The anchor of a record of the cell is projected once per labelled cell.
      TmqLabelEngine::AnchorMemo* memo =
          !newer && own != nullptr && e->anchorMemo && kind <= 2 && index < kLabelIndexedRecords
              ? &e->anchorMemo[kind * kLabelIndexedRecords + index]
              : nullptr;
      int32_t ox, oy;
      bool read = false;
      // An entry counts only while its stamp equals the engine's, so changing anchorStamp retires
      // the whole memo without clearing it.
      if (memo != nullptr && memo->stamp == e->anchorStamp) {
        if (memo->x == TmqLabelEngine::kAnchorSkipped) continue;
        ox = memo->x, oy = memo->y;
      } else {
        // Remembers whether `other` was filled, since a memo hit supplies just the anchor.
        read = true;
        const bool found = (newer ? tmq_tile_FetchLabelRecord(e, cell, kind, index, &other)
                            : own ? tmq_tile_ClassicLabelRecord(*own, kind, index, &other)
                                  : tmq_tile_GetLabelRecord(nullptr, cell, kind, index, &other)) != nullptr;
        // Records of a text category other than 0, or with an anchor that cannot be placed, never
        // block. The memo stores that outcome too, so they are not read again.
        const bool placed = found && label_text::category(other.textWord) == 0 &&
                            tmq_tile_ProjectLabelAnchor(e, cell, other.x, other.y, &ox, &oy);
        if (memo != nullptr) {
          memo->stamp = e->anchorStamp;
          memo->x = placed ? static_cast<int16_t>(ox) : TmqLabelEngine::kAnchorSkipped;
          memo->y = placed ? static_cast<int16_t>(oy) : 0;
        }
        if (!placed) continue;
      }
      // The other label is given the candidate's own icon size, grown by one pixel. With iw 24 and
      // ox 100 the span is 87 to 113, and a rectangle starting at 113 does not hit.
      const bool hit = R.left < ox + iw / 2 + 1 && R.right > ox - iw / 2 - 1 && R.top < oy + ih / 2 + 1 &&
                       R.bottom > oy - ih / 2 - 1;
      if (!hit) continue;
      // After a memo hit the class and text word are still needed for the priority. `own` is set
      // here because a memo exists only with it.
      if (!read) tmq_tile_ClassicLabelRecord(*own, kind, index, &other);
      if (!newer) other.priority = tmq_tile_LabelPriority(e, other.ClassCode(), label_text::fallback(other.textWord));
      // On equal priority the smaller index wins. If items 3 and 7 name each other and tie, 7 is
      // rejected and 3 passes, so the pair does not eliminate itself.
      if (other.priority < item->priority ||
          (other.priority == item->priority && tmq_label_IdIndex(ref) < tmq_label_IdIndex(item->id)))
        return 0;
      continue;
    }
    // Labels of other cells must already have their rectangles in the reference entry, as
    // tmq_tile_AddRefPointRects stores them for points; an id without an entry is ignored.
    const TmqLabelRef* o = find_ref(e, ref);
    if (o == nullptr) continue;
    for (int i = 0; i < o->RectCount(); ++i) {
      const int ri = o->FirstRect() + i;
      if (ri >= e->rectCount) break;
      const TmqLabelRect& O = e->rects[ri];
      if (!strictly_overlap(R, O)) continue;
      // Anything but a point blocks regardless of priority.
      if (tmq_label_IdKind(o->id) != kLabelKindPoint) return 0;
      // The first rectangle of a neighbouring point is its icon box, except for kind 3. A
      // candidate with several positions to try gives way to it even with the better priority.
      if (i == 0 && positionCount > 1) return 0;
      // A tie is settled by distance. d1 is the smallest gap from an edge coordinate of the
      // candidate to the centre of the neighbour's first rectangle, d2 the smallest gap from an
      // edge of the overlapped rectangle to the candidate's anchor. With d1 6 and d2 8 the
      // candidate is rejected; equal gaps let it stay.
      if (o->priority == item->priority) {
        const TmqLabelRect& F = e->rects[o->FirstRect()];
        const int32_t cx = (F.left + F.right) / 2, cy = (F.top + F.bottom) / 2;
        auto amin = [](int64_t p, int64_t q) { return p < q ? p : q; };
        auto aabs = [](int64_t v) { return v < 0 ? -v : v; };
        const int64_t d1 = amin(amin(aabs(R.left - cx), aabs(R.right - cx)), amin(aabs(R.top - cy), aabs(R.bottom - cy)));
        const int64_t d2 = amin(amin(aabs(O.left - ax), aabs(O.right - ax)), amin(aabs(O.top - ay), aabs(O.bottom - ay)));
        if (d1 < d2) return 0;
      } else if (o->priority < item->priority) {
        return 0;
      }
    }
  }
  return 1;
}

// Turns one item into its candidate groups, one per text position that passes the check, and files
// them through tmq_tile_AddLabelGroups. A result of 0 does not mean the item is shown: it is also
// returned when no position was free or the groups were refused, with the item hidden.
int tmq_tile_BuildPointCandidates(TmqLabelEngine* e, const TmqDalCell* cell, int index) {
  TmqLabelItem& it = e->items[index];
  if ((e->flags & kLabelFlagPoints) == 0) {
    it.SetHidden(true);
    return -1;
  }
  TmqLabelRecord rec;
  if (tmq_tile_FetchLabelRecord(e, cell, tmq_label_IdKind(it.id), tmq_label_IdIndex(it.id), &rec) == nullptr)
    return -1;
  int32_t x, y;
  if (!tmq_tile_ProjectLabelAnchor(e, cell, rec.x, rec.y, &x, &y)) {
    it.SetHidden(true);
    return -1;
  }
  const int kind = display_kind_of(e, cell, rec);
  it.SetDisplayKind(kind);
  const int32_t scale = view_scale(e);
  int iw = 0, ih = 0, tw = 0, th = 0, ol = 0;
  measure_point(e, cell, rec, kind, scale, &iw, &ih, &tw, &th, &ol);
  // An outline already pads the measured text, so the extra pixel of margin is added only without
  // one.
  const int m = ol > 0 ? 0 : 1;
  // A fixed kind is itself the single position to try; only kind 7 replaces this by a placement
  // list.
  int positions[4] = {kind, 0, 0, 0}, count = 1, keep = 3;
  if (kind == 7) {
    keep = (e->flags & kLabelFlagNewer) ? tmq_tile_PlacementListB(e, rec.ClassCode(), scale, &count, positions)
                                        : tmq_tile_PlacementListA(e, rec.ClassCode(), scale, &count, positions);
    // The icon is tested alone first, because it stays in place whichever side the text takes. If
    // it is blocked, the item is hidden without trying any position.
    const TmqLabelRect icon = make_rect(x - iw / 2 - m, y - ih / 2 - m, x + iw / 2 + m, y + ih / 2 + m);
    if (!tmq_tile_CheckPointCandidate(e, cell, x, y, iw, ih, &it, &icon, count)) {
      it.SetHidden(true);
      return -1;
    }
  }
  TmqLabelGroup made[4];
  int kept = 0;
  const TmqLabelRect icon_box = make_rect(x - iw / 2 - 1, y - ih / 2 - 1, x + iw / 2 + 1, y + ih / 2 + 1);
  int rc = e->rectCount;  // rectangles are written ahead and counted when the groups are filed
  // Rejected positions do not use up the quota: from 5, 4, 2, 1 with three to keep, losing 4 still
  // gives 5, 2 and 1.
  for (int k = 0; k < count && kept < keep; ++k) {
    const int p = positions[k];
    TmqLabelGroup g{};
    g.item = static_cast<uint16_t>(index);
    g.firstRect = static_cast<uint16_t>(rc);
    // An icon-only label is filed without tmq_tile_CheckPointCandidate and has exactly one
    // rectangle.
    if (p == 0) {
      if (rc >= kLabelMaxRects) break;
      e->rects[rc++] = icon_box;
      g.Set(0, 1, 0, it.priority);
      made[kept++] = g;
      break;
    }
    int32_t corner[2];
    tmq_tile_TextBoxAt(x, y, tw, th, iw, ih, p, corner, nullptr);
    const TmqLabelRect text =
        make_rect(corner[0] - m, corner[1] - m, static_cast<int64_t>(corner[0]) + tw + m,
                  static_cast<int64_t>(corner[1]) + th + m);
    // A rejected position has written no rectangle and not moved `rc`, so the next one takes the
    // same place.
    if (!tmq_tile_CheckPointCandidate(e, cell, x, y, iw, ih, &it, &text, count)) continue;
    int rects = 0;
    // The text rectangle comes before the icon. The coarse test in groups_overlap depends on this
    // order, which is the reverse of the one used for reference entries.
    if (rc < kLabelMaxRects) e->rects[rc++] = text, ++rects;
    if (p != 3 && rc < kLabelMaxRects) e->rects[rc++] = icon_box, ++rects;
    g.Set(0, rects, p, it.priority);
    made[kept++] = g;
  }
  // The groups are announced at the current groupCount, which is where tmq_tile_AddLabelGroups
  // appends them, so no group may be added between the two calls.
  it.SetGroups(kept, e->groupCount);
  if (kept > 0) {
    if (tmq_tile_AddLabelGroups(e, index, kept, made) != 0) {
      // The groups were refused: the item must not point at groups that were never filed.
      it.SetGroups(0, 0);
      it.SetHidden(true);
      return 0;
    }
    // Counting the rectangles only now means that those of refused groups are simply overwritten
    // by the next item.
    e->rectCount = static_cast<uint16_t>(rc);
  } else {
    it.SetHidden(true);
    // No position was settled, so the undecided kind 7 is replaced by 3.
    if (kind == 7) it.SetDisplayKind(3);
  }
  return 0;
}

// Stores a neighbouring cell's point as an obstacle. Its final text position is not decided here,
// so the boxes of all its possible positions are added without any check.
int tmq_tile_AddRefPointRects(TmqLabelEngine* e, const TmqDalCell* cell, int refIndex) {
  if ((e->flags & kLabelFlagPoints) == 0) return -1;
  TmqLabelRef& ref = e->refs[refIndex];
  TmqLabelRecord rec;
  if (tmq_tile_FetchLabelRecord(e, cell, kLabelKindPoint, tmq_label_IdIndex(ref.id), &rec) == nullptr) return -1;
  int32_t x, y;
  if (!tmq_tile_ProjectLabelAnchor(e, cell, rec.x, rec.y, &x, &y)) return -1;
  const int kind = display_kind_of(e, cell, rec);
  const int32_t scale = view_scale(e);
  int iw = 0, ih = 0, tw = 0, th = 0, ol = 0;
  measure_point(e, cell, rec, kind, scale, &iw, &ih, &tw, &th, &ol);
  const int m = ol > 0 ? 0 : 1;
  int positions[4] = {kind, 0, 0, 0}, count = 1;
  if (kind == 7) {
    int list[4];
    int n = 0;
    if (e->flags & kLabelFlagNewer) tmq_tile_PlacementListB(e, rec.ClassCode(), scale, &n, list);
    else tmq_tile_PlacementListA(e, rec.ClassCode(), scale, &n, list);
    count = n;
    for (int i = 0; i < n; ++i) positions[i] = list[i];
  }
  // tmq_tile_CheckPointCandidate compares this value with the item's priority, so it has to be set
  // along with the rectangles.
  ref.priority = rec.priority;
  const int first = e->rectCount;
  int added = 0;
  // The icon must come first, because the check treats rectangle 0 of a point in a special way.
  if (kind != 3 && e->rectCount < kLabelMaxRects) {
    e->rects[e->rectCount++] = make_rect(x - iw / 2 - 1, y - ih / 2 - 1, x + iw / 2 + 1, y + ih / 2 + 1);
    ++added;
  }
  if (kind != 0) {
    for (int k = 0; k < count; ++k) {
      if (e->rectCount >= kLabelMaxRects) break;
      int32_t corner[2];
      tmq_tile_TextBoxAt(x, y, tw, th, iw, ih, positions[k], corner, nullptr);
      e->rects[e->rectCount++] = make_rect(corner[0] - m, corner[1] - m, static_cast<int64_t>(corner[0]) + tw + m,
                                           static_cast<int64_t>(corner[1]) + th + m);
      ++added;
    }
  }
  // Kind 7 with a four-position list records five rectangles, the icon and four texts; fewer if
  // the table fills up.
  ref.SetRects(first, added);
  return 0;
}

namespace {

// The box around a group's rectangles.
TmqLabelRect group_bounds(const TmqLabelEngine* e, const TmqLabelGroup* g) {
  // Reads the first rectangle unconditionally, so the group must have at least one; the callers
  // make sure of it.
  TmqLabelRect box = e->rects[g->firstRect];
  for (int i = 1; i < g->RectCount(); ++i) {
    const TmqLabelRect& r = e->rects[g->firstRect + i];
    box.left = std::min(box.left, r.left), box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right), box.bottom = std::max(box.bottom, r.bottom);
  }
  return box;
}

}  // namespace

namespace {

// Whether groups a (whose box is `box_a`) and b overlap.
int groups_overlap(const TmqLabelEngine* e, const TmqLabelGroup* a, const TmqLabelRect& box_a, const TmqLabelGroup* b) {
  // Groups of many rectangles (the characters of a road name) are first tested by
  // their boxes: apart, no two of their rectangles can meet.
  if (a->RectCount() * b->RectCount() > 4 && !touch_overlap(box_a, group_bounds(e, b))) return 0;
  // Two point labels may share an edge, but a pair involving any other kind conflicts as soon as
  // edges touch. The box test above uses the wider touching rule and therefore suits both cases.
  const bool points = tmq_label_IdKind(e->items[a->item].id) == kLabelKindPoint &&
                      tmq_label_IdKind(e->items[b->item].id) == kLabelKindPoint;
  // From this scale on, rectangles of `a` after its first are compared only with the first of `b`.
  // For two text-and-icon groups this leaves out icon against icon, so icons alone may overlap.
  const bool coarse = points && e->view != nullptr && e->view->scale >= 2445984;
  for (int i = 0; i < a->RectCount(); ++i) {
    const TmqLabelRect& r = e->rects[a->firstRect + i];
    const int bn = (coarse && i > 0) ? 1 : b->RectCount();
    for (int j = 0; j < bn; ++j) {
      const TmqLabelRect& o = e->rects[b->firstRect + j];
      if (points ? strictly_overlap(r, o) : touch_overlap(r, o)) return 1;
    }
  }
  return 0;
}

// Whether `box` keeps clear of every filed group of `other`: then none of them can
// overlap a group inside `box`. The item's box is worked out once per candidate build.
bool clear_of_item(TmqLabelEngine* e, const TmqLabelItem* other, const TmqLabelRect& box) {
  // A false answer does not mean an overlap, only that the groups must be compared one by one.
  const int first = other->FirstGroup(), n = other->GroupCount();
  if (n == 0 || !e->itemBoxes || first + n > e->groupCount) return false;
  TmqLabelEngine::ItemBox& memo = e->itemBoxes[other - e->items];
  // Start and count form the key, so an item filed again elsewhere does not reuse its old box:
  // first 12 with 3 groups gives 99. The count has to fit in three bits.
  const uint32_t groups = (static_cast<uint32_t>(first) << 3) | static_cast<uint32_t>(n);
  if (memo.stamp != e->boxStamp || memo.groups != groups) {
    bool any = false;
    TmqLabelRect b{};
    for (int h = first; h < first + n; ++h) {
      const TmqLabelGroup& g = e->groups[h];
      if (g.RectCount() == 0) continue;
      const TmqLabelRect r = group_bounds(e, &g);
      if (!any) {
        b = r, any = true;
      } else {
        b.left = std::min(b.left, r.left), b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right), b.bottom = std::max(b.bottom, r.bottom);
      }
    }
    // Without any rectangle there is no box to remember, and the memo stays as it was.
    if (!any) return false;
    memo.stamp = e->boxStamp, memo.groups = groups, memo.box = b;
  }
  return !touch_overlap(box, memo.box);
}

}  // namespace

int tmq_tile_LabelGroupsOverlap(const TmqLabelEngine* e, const TmqLabelGroup* a, const TmqLabelGroup* b) {
  // Empty groups overlap nothing, and they must leave here because group_bounds needs a rectangle.
  if (a->RectCount() == 0 || b->RectCount() == 0) return 0;
  return groups_overlap(e, a, group_bounds(e, a), b);
}

// Appends the item's groups and links each with the groups it conflicts with, by index and from
// both sides.
int32_t tmq_tile_AddLabelGroups(TmqLabelEngine* e, int a, int count, const TmqLabelGroup* gs) {
  // The whole set is refused before anything is changed, so a caller never finds part of its
  // groups filed.
  if (e->groupCount + count >= kLabelMaxGroups) return kLabelNoMemory;
  const TmqLabelItem& item = e->items[a];
  // The shown items of this cell the item names, found once for all its groups.
  const TmqLabelItem* others[kLabelItemRefs];
  int otherCount = 0;
  for (int r = 0; r < item.RefCount() && r < kLabelItemRefs; ++r) {
    const uint32_t id = item.refs[r];
    // References to other cells have no item here; their rectangles were weighed when the
    // candidates were checked.
    if (tmq_label_IdCell(id) != kLabelOwnCell) continue;
    const TmqLabelItem* other = tmq_tile_FindLabelItem(e, id);
    if (other != nullptr && !other->Hidden()) others[otherCount++] = other;
  }
  const int base = e->groupCount;
  for (int k = 0; k < count; ++k) {
    TmqLabelGroup g = gs[k];
    int gn = g.NeighbourCount();
    // The index this group will have once appended, needed already now for the links written into
    // older groups.
    const int future = base + k;
    const bool boxed = g.RectCount() > 0;
    const TmqLabelRect box = boxed ? group_bounds(e, &g) : TmqLabelRect{};
    for (int r = 0; r < otherCount; ++r) {
      const TmqLabelItem* other = others[r];
      if (boxed && clear_of_item(e, other, box)) continue;
      const int first = other->FirstGroup(), n = other->GroupCount();
      for (int h = first; h < first + n && h < e->groupCount; ++h) {
        // Taken by reference because the link back to the new group is written into it.
        TmqLabelGroup& hg = e->groups[h];
        if (!boxed || hg.RectCount() == 0 || !groups_overlap(e, &g, box, &hg)) continue;
        if (gn >= kLabelNeighbours) break;
        g.neighbours[gn++] = static_cast<uint16_t>(h);
        int hn = hg.NeighbourCount();
        if (hn >= kLabelNeighbours) break;
        hg.neighbours[hn++] = static_cast<uint16_t>(future);
        hg.SetNeighbourCount(hn);
      }
    }
    // Groups of one item are alternatives, so they are linked as neighbours without any overlap
    // test. With base 20 and three groups, the middle one gets 20 and 22; index 22 is filled later
    // in this same loop.
    for (int o = 0; o < count && gn < kLabelNeighbours; ++o)
      if (o != k) g.neighbours[gn++] = static_cast<uint16_t>(base + o);
    g.SetNeighbourCount(gn);
    e->groups[e->groupCount++] = g;
  }
  return 0;
}
