// Line-label and shield candidates and the character layout along a path.
#include "tile/label/line_candidates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dal/data_path.h"
#include "tile/label/label_geometry.h"
#include "tile/label/point_candidates.h"
#include "tile/overlay/label_options.h"
#include "tile/renderer.h"
#include "tile/style/style_lookup.h"
#include "tile/style/style_tables.h"
#include "tile/view/view.h"
#include "util/byte_io.h"
#include "util/geometry.h"

namespace {

// Touching edges do not count as overlap: a box ending at 20 and one starting at 20 may stand side
// by side.
bool strictly_overlap(const TmqLabelRect& r, const TmqLabelRect& o) {
  return r.left < o.right && r.right > o.left && r.top < o.bottom && r.bottom > o.top;
}

// One spacing (or any length) from a point in direction dir.
TmqLabelMapPoint step_from(TmqLabelMapPoint p, int dir, int32_t length) {
  int32_t x, y;
  // Turns the vector (length, 0) about the origin; the caller's point is added afterwards, so the
  // rotation works on small numbers only.
  tmq_geo_RotatePoint(0, 0, tmq_geo_SinDeg(dir), tmq_geo_CosDeg(dir), 0, 0, length, 0, &x, &y);
  return {p.x + x, p.y + y};
}

int angle_of(int32_t dx, int32_t dy) { return tmq_geo_Bearing(dy, dx) % 360; }

int turn_difference(int a, int b) {
  // Directions wrap at 360: 350 and 10 differ by 340, which becomes 20. Differences from 181 to
  // 300 stay unfolded, which does not matter to the 60-degree limit in place_chars: 200 and its
  // short way round, 160, both exceed it.
  int d = std::abs(a - b);
  if (d > 300) d = 360 - d;
  return d;
}

int char_count(const TmqLabelEngine* e, const TmqLabelRecord& rec) {
  return (e->flags & kLabelFlagNewer) ? label_text::count_newer(rec.textWord) : label_text::count(rec.textWord);
}

// Character boxes of a line label into out[0..n); false when it cannot be laid out.
bool layout_line(TmqLabelEngine* e, const TmqDalCell* cell, const TmqLabelRecord& rec, int n, TmqLabelRect* out) {
  int size = 0, outline = 0;
  tmq_tile_LineCharSize(e, tmq_tile_MapLabelClass(e, rec.ClassCode()), &size, &outline);
  // `d` is the side of a character's square box in pixels. Without an outline, `m` adds one pixel
  // at the left and top.
  const int d = size + outline, m = outline < 1 ? 1 : 0;
  TmqLabelMapPoint pos[kLabelLineCharCapacity];
  if (n < 1 || n > kLabelLineCharCapacity) return false;
  if (e->flags & kLabelFlagNewer) {
    float f = 1;
    if (e->view != nullptr) f = std::max(e->view->unitsPerPixelXf, e->view->unitsPerPixelYf);
    // The pitch in map units is the box side times the coarser axis scale, rounded half up: d = 17
    // at 1.5 units per pixel gives 25.5, so 26.
    const int32_t spacing = static_cast<int32_t>(std::floor(static_cast<double>(d) * f + 0.5));
    bool ok = false;
    const int32_t marker = tmq_tile_LabelMarker(cell, &ok);
    const int placed = marker != 0 ? tmq_tile_PlaceLineChars(cell, &rec, pos, nullptr, kLabelLineCharCapacity, spacing)
                                   : tmq_tile_PlaceLineCharsB(cell, &rec, pos, nullptr, kLabelLineCharCapacity, spacing);
    if (!placed) return false;
  } else {
    // The older layout stores one path point per character, so the points are taken as they are
    // and a single unreadable one rejects the label.
    const int64_t first = rec.PathIndex();
    for (int i = 0; i < n; ++i) {
      uint16_t u, v;
      if (!tmq_tile_ReadPathPoint(cell, first + i, &u, &v, nullptr)) return false;
      tmq_dal_decode_point(cell, u, v, &pos[i].x, &pos[i].y);
    }
  }
  // Stored positions are for one pitch: where the view crowds the characters
  // closer than three quarters of their width, the name cannot be read.
  int have = 0;
  // A null `units` switches the crowding test below off: for the newer layout, whose pitch was
  // just computed from the view, for a tilted view, and when there is no view.
  const uint8_t* units = (e->flags & kLabelFlagNewer) || e->view == nullptr || e->tiltedView
                             ? nullptr
                             : tmq_tile_LabelText(cell, label_text::offset(rec.textWord), n, &have);
  // Units below 256 count as half a character wide. Characters past the text actually read count
  // as full width, which makes the test stricter for them.
  auto advance = [&](int i) { return i < have && rd_u16(units + 2 * i) < 256 ? size / 2 : size; };
  int32_t px = 0, py = 0;
  for (int i = 0; i < n; ++i) {
    int32_t x = pos[i].x, y = pos[i].y;
    // Without a view the map coordinates themselves serve as the box centres.
    if (e->view != nullptr && tmq_tile_MapToScreen(e->view, pos[i].x, pos[i].y, &x, &y) != 0) return false;
    if (x <= -30000 || x >= 30000 || y <= -30000 || y >= 30000) return false;
    // The gap is the larger of the two axis distances, and the mean advance is half the sum, so
    // three quarters of it is 3 * sum / 8. Two full characters of size 16 need 8 * gap >= 96, a
    // gap of at least 12 pixels; two half-width ones need 6.
    if (units != nullptr && i > 0 && 8 * std::max(std::abs(x - px), std::abs(y - py)) < 3 * (advance(i - 1) + advance(i)))
      return false;
    px = x, py = y;
    // Subtracting d / 2 and adding d - d / 2 keeps the full side for odd sizes. With x = 100, d =
    // 17 and m = 0 the box runs from 92 to 109.
    out[i] = {tmq_tile_ClampLabelCoord(static_cast<int64_t>(x) - d / 2 - m),
              tmq_tile_ClampLabelCoord(static_cast<int64_t>(y) - d / 2 - m),
              tmq_tile_ClampLabelCoord(static_cast<int64_t>(x) + d - d / 2),
              tmq_tile_ClampLabelCoord(static_cast<int64_t>(y) + d - d / 2)};
  }
  return true;
}

bool line_class_shown(const TmqLabelEngine* e, const TmqLabelRecord& rec) {
  // The record's own class-49 mark is tested first and skips the class mapping. Class 49 has its
  // own display flag, so it can be shown while other line labels are off, and the other way round.
  const int32_t mapped = label_text::class49(rec.textWord) ? 49 : tmq_tile_MapLabelClass(e, rec.ClassCode());
  return mapped == 49 ? (e->flags & kLabelFlagClass49) != 0 : (e->flags & kLabelFlagLines) != 0;
}

bool shield_box(TmqLabelEngine* e, const TmqDalCell* cell, const TmqLabelRecord& rec, TmqLabelRect* box) {
  int32_t x, y;
  if (!tmq_tile_ProjectLabelAnchor(e, cell, rec.x, rec.y, &x, &y)) return false;
  char16_t text[20];
  tmq_tile_CopyLabelName(cell, &rec, text);
  int n = 0;
  while (text[n] != 0) ++n;
  // If no size hook is set, the size stays 0 and the box shrinks to one pixel beside the anchor.
  // With w = 30 and x = 100 it runs from 84 to 115, one pixel wider than the shield at the left.
  int w = 0, h = 0;
  if (e->shieldSizeHook)
    e->shieldSizeHook(e, e->view != nullptr ? e->view->scale : 0, rec.ClassCode(), text, n, &w, &h);
  *box = {tmq_tile_ClampLabelCoord(static_cast<int64_t>(x) - w / 2 - 1),
          tmq_tile_ClampLabelCoord(static_cast<int64_t>(y) - h / 2 - 1),
          tmq_tile_ClampLabelCoord(static_cast<int64_t>(x) - w / 2 + w),
          tmq_tile_ClampLabelCoord(static_cast<int64_t>(y) - h / 2 + h)};
  return true;
}

// Gives 1 with `c` positions (and directions, if asked for) or 0 when the label cannot be placed;
// after a 0 the arrays may be partly filled. Labels that do not follow a path run straight from
// the record's point. The others are spread along the path at `spacing`, and go back to the stored
// points where that does not work out.
int place_chars(const TmqDalCell* cell, const TmqLabelRecord* rec, uint32_t layout, TmqLabelMapPoint* pos, int* dirs,
                int capacity, int32_t spacing) {
  const int c = label_text::count_newer(layout);
  if (c > capacity || c < 1 || pos == nullptr) return 0;
  // The spacing divides distances further down, so it must not be 0.
  if (spacing < 1) spacing = 1;
  auto set = [&](int j, TmqLabelMapPoint p, int dir) {
    pos[j] = p;
    if (dirs) dirs[j] = dir;
  };
  if (!label_text::follows_path(layout)) {
    const int dir = label_text::direction(layout) % 360;
    TmqLabelMapPoint p;
    tmq_dal_decode_point(cell, rec->x, rec->y, &p.x, &p.y);
    for (int j = 0; j < c; ++j) {
      set(j, p, dir);
      // The step comes after the position is stored, so the first character stands on the record's
      // point itself.
      p = step_from(p, dir, spacing);
    }
    return 1;
  }
  const int64_t first = rec->PathIndex();
  // The path must hold a point per character.
  if (!tmq_tile_ReadPathPoint(cell, first + c - 1, nullptr, nullptr, nullptr)) return 0;
  auto point = [&](int i, TmqLabelMapPoint* p, int* dir) {
    uint16_t u, v;
    if (!tmq_tile_ReadPathPoint(cell, first + i, &u, &v, dir)) return false;
    tmq_dal_decode_point(cell, u, v, &p->x, &p->y);
    return true;
  };
  TmqLabelMapPoint p0, p1;
  int d0 = 0, d1 = 0;
  point(0, &p0, &d0);
  set(0, p0, d0);
  if (c == 1) return 1;
  point(1, &p1, &d1);
  // Points already no farther apart than the pitch are used directly, one per character; only the
  // first pair is measured.
  if (tmq_geo_Distance(p0.x, p0.y, p1.x, p1.y) <= spacing) {
    for (int j = 1; j < c; ++j) {
      TmqLabelMapPoint p;
      int dir;
      point(j, &p, &dir);
      set(j, p, dir);
    }
    return 1;
  }
  // Writes the stored path points over whatever the loop has placed so far, so the label never
  // mixes computed and stored positions.
  auto fallback = [&]() {
    for (int j = 0; j < c; ++j) {
      TmqLabelMapPoint p;
      int dir;
      point(j, &p, &dir);
      set(j, p, dir);
    }
    return 1;
  };
  // `e` is the next character to place, starting at 1 because character 0 stands on the first
  // point. `prev` is the direction of the last run of characters, `prev_point_dir` the stored
  // direction of the last path point visited; the bend test uses the second, the corner step the
  // first.
  int prev = d0, e = 1, prev_point_dir = d0;
  for (int i = 1; e < c; ++i) {
    TmqLabelMapPoint pi;
    int di;
    if (!point(i, &pi, &di)) return fallback();
    // A bend of more than 60 degrees between neighbouring points gives up the label altogether,
    // where the other exits of this loop fall back to the stored points.
    if (turn_difference(di, prev_point_dir) > 60) return 0;
    prev_point_dir = di;
    int64_t k;
    TmqLabelMapPoint v;
    if (i == 1) {
      k = tmq_geo_Distance(p0.x, p0.y, pi.x, pi.y) / spacing;
      v = {pi.x - pos[0].x, pi.y - pos[0].y};
    } else {
      // `k` is how many whole pitches fit between the last placed character and this path point: a
      // distance of 70 at spacing 20 gives 3 characters on this run.
      k = tmq_geo_Distance(pos[e - 1].x, pos[e - 1].y, pi.x, pi.y) / spacing;
      if (k == 0) {
        // A point closer than one pitch holds no character. It is passed over while the placed
        // characters are ahead of the path index and it is not the c-th point; otherwise the
        // stored points are used.
        if (i < e && i + 1 != c) continue;
        return fallback();
      }
      v = {pi.x - pos[e - 1].x, pi.y - pos[e - 1].y};
    }
    const int dir = angle_of(v.x, v.y);
    if (dirs) dirs[e] = dir;
    if (dir == prev) {
      pos[e] = step_from(pos[e - 1], dir, spacing);
    } else {
      // The remainder can be negative in C++, so 360 is added before the second one to get 0 to
      // 359. `f` is then the distance from the diagonal of the quarter turn, -45 to 44: turns of
      // 30 and 120 degrees both give -15.
      int rel = ((dir - prev) % 360 + 360) % 360;
      int f = rel < 90 ? rel - 45 : (rel < 180 ? rel - 135 : (rel < 270 ? rel - 225 : rel - 315));
      const int64_t C = std::abs(tmq_geo_CosDeg(f));
      // At a corner the step grows so that the square boxes do not run into each other. 512 / 724
      // is about 1 / sqrt(2), which makes half the box's diagonal; the cosine, scaled by 1024 as
      // the shift implies, projects it on the new direction. For spacing 20 and a turn of 45
      // degrees, J is 14 and the step 14 + 10 + 1 = 25 instead of 20.
      const int64_t J = (((static_cast<int64_t>(spacing) + 1) * 512 / 724) * C + 512) >> 10;
      pos[e] = step_from(pos[e - 1], dir, static_cast<int32_t>(J + spacing / 2 + 1));
    }
    if (k > 1) {
      // The other k - 1 characters of the run follow at equal steps. After a corner the plain
      // pitch is used, as the longer step is needed only once.
      const TmqLabelMapPoint s = dir == prev ? TmqLabelMapPoint{pos[e].x - pos[e - 1].x, pos[e].y - pos[e - 1].y}
                                             : step_from({0, 0}, dir, spacing);
      // A run may reach past the label's last character, so `j < c` guards the arrays. With e = 4
      // and k = 3, characters 5 and 6 are filled here and `e` becomes 7.
      for (int64_t j = e + 1; j <= e + k - 1 && j < c; ++j) {
        pos[j] = {pos[j - 1].x + s.x, pos[j - 1].y + s.y};
        if (dirs) dirs[j] = dir;
      }
      e += static_cast<int>(k);
    } else {
      e += 1;
    }
    prev = dir;
    // Bounds the walk on a path whose points yield too few characters.
    if (i > 4 * kLabelLineCharCapacity) return fallback();
  }
  return 1;
}

}  // namespace

// The hook decides alone when set. Otherwise the host's defaults are written first and replaced
// only when the class has a style with a usable font size, so both outputs are filled on each path
// after the hook. The result is 0 for the hook, 1 for the defaults, else the style's size code.
int tmq_tile_LineCharSize(const TmqLabelEngine* e, int32_t cls, int* size, int* outline) {
  if (e->lineCharSizeHook != nullptr) {
    e->lineCharSizeHook(e->view != nullptr ? e->view->scale : 0, cls, size, outline);
    return 0;
  }
  *size = e->host.lineFontSize;
  *outline = e->host.lineOutline;
  // The class's road-name style in the renderer's style tables.
  const TmqStyleTables* style = e->renderer != nullptr ? e->renderer->style : nullptr;
  if (style == nullptr || e->view == nullptr) return 1;
  const TmqTextStyle* t = tmq_tile_GetLabelTextStyle(style, e->view, cls + 1000000, true);
  const int32_t pixels = t != nullptr ? tmq_tile_GetFontSize(style, t->size) : 0;
  // A missing style gives 0 pixels and leaves here as well, which is what makes reading `t` below
  // possible.
  if (pixels <= 0) return 1;
  *size = pixels;
  *outline = t->effect == 2 || t->effect == 5 ? 1 : 0;
  return t->size;
}

int tmq_tile_PlaceLineChars(const TmqDalCell* cell, const TmqLabelRecord* rec, TmqLabelMapPoint* pos, int* dirs,
                            int capacity, int32_t spacing) {
  if (rec == nullptr) return 0;
  return place_chars(cell, rec, rec->textWord, pos, dirs, capacity, spacing);
}

int tmq_tile_PlaceLineCharsB(const TmqDalCell* cell, const TmqLabelRecord* rec, TmqLabelMapPoint* pos, int* dirs,
                             int capacity, int32_t spacing) {
  // The fetcher already moved the layout word of a layout-B record into textWord.
  return tmq_tile_PlaceLineChars(cell, rec, pos, dirs, capacity, spacing);
}

// Tests the candidate's boxes against those of the reference labels its item lists; 1 means it may
// stay. The boxes may lie just past `rectCount`, where the builder puts them, because the
// comparison stops at that count and so never meets them.
int tmq_tile_CheckLineCandidate(TmqLabelEngine* e, const TmqLabelItem* item, int count, const TmqLabelRect* rects) {
  for (int k = 0; k < item->RefCount(); ++k) {
    const uint32_t id = item->refs[k];
    if (tmq_label_IdCell(id) == kLabelOwnCell) continue;
    // The binary search relies on `refs` being sorted in the order of tmq_tile_CompareLabelId. An
    // id that is not found blocks nothing.
    const auto* o = static_cast<const TmqLabelRef*>(
        tmq_tile_BinarySearch(&id, e->refs, e->refCount, sizeof(TmqLabelRef), tmq_tile_CompareLabelId, nullptr));
    if (o == nullptr) continue;
    // Only the first box of a point label counts as an obstacle; line labels and shields count
    // with all their boxes.
    const int n = tmq_label_IdKind(o->id) == kLabelKindPoint ? (o->RectCount() > 0 ? 1 : 0) : o->RectCount();
    for (int j = 0; j < n; ++j) {
      const int ri = o->FirstRect() + j;
      if (ri >= e->rectCount) break;
      for (int i = 0; i < count; ++i) {
        if (!strictly_overlap(rects[i], e->rects[ri])) continue;
        // A smaller priority number wins. A candidate of priority 5 yields to an overlapping
        // reference of priority 4. Against another 5 it yields only if that label's cell code is 3
        // to 6, and against a 6 it stays.
        if (o->priority < item->priority) return 0;
        const int cellCode = tmq_label_IdCell(o->id);
        if (o->priority == item->priority && cellCode >= 3 && cellCode <= 6) return 0;
      }
    }
  }
  return 1;
}

// Writes the boxes past the end of the used rectangles and claims them only once the group is
// added, so a rejected candidate leaves nothing to undo there. -1 means full lists, an unreadable
// record or a label that is off or cannot be laid out; losing a collision hides the item but still
// answers 0.
int tmq_tile_BuildLineCandidate(TmqLabelEngine* e, const TmqDalCell* cell, int index) {
  if (e->groupCount >= kLabelMaxGroups) return -1;
  TmqLabelItem& it = e->items[index];
  TmqLabelRecord rec;
  if (tmq_tile_FetchLabelRecord(e, cell, kLabelKindLine, tmq_label_IdIndex(it.id), &rec) == nullptr) return -1;
  const int n = char_count(e, rec);
  if (e->rectCount + n > kLabelMaxRectsLine) return -1;
  if (!line_class_shown(e, rec)) {
    it.SetHidden(true);
    return -1;
  }
  const int rects = n >= 2 ? n : 1;
  if (!layout_line(e, cell, rec, rects, e->rects + e->rectCount)) {
    it.SetHidden(true);
    return -1;
  }
  TmqLabelGroup g{};
  g.item = static_cast<uint16_t>(index);
  g.firstRect = e->rectCount;
  g.Set(0, rects, 0, it.priority);
  // The item is pointed at the next free group before that group is added; if adding fails, the
  // link must be taken back or it would name a group that is not the item's.
  it.SetGroups(1, e->groupCount);
  if (tmq_tile_CheckLineCandidate(e, &it, rects, e->rects + e->rectCount)) {
    if (tmq_tile_AddLabelGroups(e, index, 1, &g) == 0) {
      e->rectCount = static_cast<uint16_t>(e->rectCount + rects);
    } else {
      it.SetGroups(0, 0);
      it.SetHidden(true);
    }
  } else {
    it.SetHidden(true);
  }
  return 0;
}

// Reference labels get boxes but no group and no collision test: they are the obstacles
// tmq_tile_CheckLineCandidate compares with. On -1 the reference keeps its former priority and
// boxes.
int tmq_tile_AddRefLineRects(TmqLabelEngine* e, const TmqDalCell* cell, int refIndex) {
  if (e->groupCount >= kLabelMaxGroups) return -1;
  TmqLabelRef& ref = e->refs[refIndex];
  TmqLabelRecord rec;
  if (tmq_tile_FetchLabelRecord(e, cell, kLabelKindLine, tmq_label_IdIndex(ref.id), &rec) == nullptr) return -1;
  const int n = char_count(e, rec);
  if (e->rectCount + n > kLabelMaxRectsLine) return -1;
  if (!line_class_shown(e, rec)) return -1;
  const int rects = n >= 2 ? n : 1;
  if (!layout_line(e, cell, rec, rects, e->rects + e->rectCount)) return -1;
  ref.priority = rec.priority;
  // Six bits hold the box count, and the first index must be stored before `rectCount` moves on.
  ref.SetRects(e->rectCount, rects & 0x3F);
  e->rectCount = static_cast<uint16_t>(e->rectCount + rects);
  return 0;
}

int tmq_tile_BuildShieldCandidate(TmqLabelEngine* e, const TmqDalCell* cell, int index) {
  // Full lists leave the item as it is, while a shield that is switched off or cannot be projected
  // is marked hidden.
  if (e->groupCount >= kLabelMaxGroups || e->rectCount >= kLabelMaxRectsLine) return -1;
  TmqLabelItem& it = e->items[index];
  if ((e->flags & kLabelFlagShields) == 0) {
    it.SetHidden(true);
    return -1;
  }
  TmqLabelRecord rec;
  if (tmq_tile_FetchLabelRecord(e, cell, kLabelKindShield, tmq_label_IdIndex(it.id), &rec) == nullptr) return -1;
  it.SetDisplayKind(0);
  TmqLabelRect box;
  if (!shield_box(e, cell, rec, &box)) {
    it.SetHidden(true);
    return -1;
  }
  e->rects[e->rectCount] = box;
  TmqLabelGroup g{};
  g.item = static_cast<uint16_t>(index);
  g.firstRect = e->rectCount;
  g.Set(0, 1, 0, it.priority);
  it.SetGroups(1, e->groupCount);
  // Shields are not tested against the reference labels here, unlike line labels. When the group
  // is refused, `rectCount` stays and the next label overwrites the box.
  if (tmq_tile_AddLabelGroups(e, index, 1, &g) != 0) {
    it.SetGroups(0, 0);
    it.SetHidden(true);
    return 0;
  }
  ++e->rectCount;
  return 0;
}

int tmq_tile_AddRefShieldRect(TmqLabelEngine* e, const TmqDalCell* cell, int refIndex) {
  if ((e->flags & kLabelFlagShields) == 0 || e->groupCount >= kLabelMaxGroups) return -1;
  TmqLabelRef& ref = e->refs[refIndex];
  TmqLabelRecord rec;
  if (tmq_tile_FetchLabelRecord(e, cell, kLabelKindShield, tmq_label_IdIndex(ref.id), &rec) == nullptr) return -1;
  ref.priority = rec.priority;
  TmqLabelRect box;
  // A shield without a box stays in the list with a count of 0, so the collision test passes over
  // it, and the answer is still 0.
  if (e->rectCount >= kLabelMaxRects || !shield_box(e, cell, rec, &box)) {
    ref.SetRects(0, 0);
    return 0;
  }
  e->rects[e->rectCount] = box;
  ref.SetRects(e->rectCount, 1);
  ++e->rectCount;
  return 0;
}
