// The newer label layout: placement test, POI names, shields and road names of
// a cell (see newer_layout.h).
#include "tile/label/newer_layout.h"

#include <algorithm>
#include <vector>

#include "dal/data_path.h"
#include "tile/label/label_passes.h"
#include "tile/label/label_records.h"
#include "tile/label/label_selection.h"
#include "tile/label/label_text.h"
#include "tile/overlay/label_options.h"
#include "tile/style/style_lookup.h"
#include "tile/style/style_tables.h"
#include "util/byte_io.h"
#include "util/geometry.h"

namespace {

// Bit 24 sits just above the priority in bits 8 to 23 of `look`, so marking a label leaves its
// priority intact.
constexpr uint32_t kPoiMark = 1u << 24;   // look: temporary mark of the placement test
// Bit 31 is free for this: tmq_tile_newlabel_CompleteRoadName fills the state of a road name only
// up to bit 30, the top bit of the status byte it shifts by 23.
constexpr uint32_t kLineMark = 1u << 31;  // road name state: the same
constexpr uint32_t kRefHidden = 1u << 19;
constexpr int kMaxText = kLabelTextUnits - 1;  // 19 characters

// Rounds halves up for values from 0 on: 2.5 gives 3. The cast cuts toward zero, so a negative
// value would come out differently (-2.3 gives -1). The callers pass sizes times the projection
// factor, and Project refuses a negative factor.
int32_t Round(float v) { return static_cast<int32_t>(v + 0.5f); }

// Grows both rectangles by their own gap and asks for an overlap of at least one unit in both
// directions, so the gaps add up and touching edges do not conflict. With gaps of 2 and 2, a right
// edge at 10 and a left edge at 13 give r = 12, l = 11: a conflict. A left edge at 14 gives 12 and
// 12: none. The sums are 64-bit so that coordinates near the int32 limits cannot overflow.
bool Conflict(const int32_t a[4], int32_t ga, const int32_t b[4], int32_t gb) {
  const int64_t l = std::max<int64_t>(int64_t{a[0]} - ga, int64_t{b[0]} - gb);
  const int64_t r = std::min<int64_t>(int64_t{a[2]} + ga, int64_t{b[2]} + gb);
  const int64_t t = std::max<int64_t>(int64_t{a[1]} - ga, int64_t{b[1]} - gb);
  const int64_t btm = std::min<int64_t>(int64_t{a[3]} + ga, int64_t{b[3]} + gb);
  return r - l >= 1 && btm - t >= 1;
}

// Bits 8 to 23 of `look` hold the priority; the collectors store it there once a label is
// accepted.
uint16_t LookPriority(uint32_t look) { return static_cast<uint16_t>((look >> 8) & 0xFFFF); }

// Run on each losing exit of the placement test. A mark left behind would make the next successful
// test hide a label that the new one never touched.
void ClearMarks(TmqLabelSet* s) {
  for (int i = 0; i < s->poiCount; ++i) s->poi[i].look &= ~kPoiMark;
  for (int i = 0; i < s->lineCount; ++i) s->lines[i].state &= ~kLineMark;
  for (int i = 0; i < s->shieldCount; ++i) s->shield[i].look &= ~kPoiMark;
}

// A table code matches its exact class, or an eight-digit class by its leading 2, 4 or 6 digits:
// 12345678 is covered by 12, 1234 and 123456, but not by 123. Classes of any other length match
// exactly or not at all.
bool Covers(int32_t code, int32_t cls) {
  if (code == cls) return true;
  if (cls < 10000000 || cls > 99999999) return false;
  return code == cls / 1000000 || code == cls / 10000 || code == cls / 100;
}

bool InMap(const TmqTileView* v, int32_t x, int32_t y) {
  const TmqViewMapRect& m = v->mapRect;
  return x >= m.minX && x <= m.maxX && y >= m.minY && y <= m.maxY;
}

// Whether one of the first `count` labels of a list already stands at `anchor`.
bool AnchorTaken(const std::vector<TmqTileLabel>& list, int count, const int32_t anchor[2]) {
  for (int i = 0; i < count; ++i)
    if (list[i].anchor[0] == anchor[0] && list[i].anchor[1] == anchor[1]) return true;
  return false;
}

// Edges count as inside, and a partial overlap is enough: a label cut by the screen border is
// still collected.
bool OnScreen(const TmqTileView* v, const int32_t r[4]) {
  return r[0] <= v->screenRect.right && r[2] >= v->screenRect.left && r[1] <= v->screenRect.bottom &&
         r[3] >= v->screenRect.top;
}

// On success *f is the scale from layout pixels to screen pixels. A hook's result also counts as
// failed when the factor is negative; without a hook the factor is 1 and a return of 0 from
// tmq_tile_MapToScreen means success. Callers must not use the outputs after false.
bool Project(const TmqLabelSet* s, const TmqTileView* v, int32_t x, int32_t y, int32_t* sx, int32_t* sy, float* f) {
  if (s->hooks.project != nullptr) return s->hooks.project(s->hooks.host, v, x, y, sx, sy, f) && *f >= 0;
  *f = 1;
  return tmq_tile_MapToScreen(v, x, y, sx, sy) == 0;
}

int32_t FontPixels(const TmqLabelSet* s, int code) {
  return s->hooks.fontSize != nullptr ? s->hooks.fontSize(s->hooks.host, code) : 16;
}

// A cell without an id of its own stands for the cell the engine currently has.
int32_t CellOf(const TmqLabelEngine* e, const TmqDalCell* cell) {
  return cell->cell_id != 0 ? cell->cell_id : e->cellId;
}

int32_t MapClass(const TmqLabelSet* s, int32_t cls) {
  return s->hooks.mapClass != nullptr ? s->hooks.mapClass(s->hooks.host, cls) : cls;
}

// The text of a record, at most `capacity` - 1 units and a terminating 0; the
// record's own length (which may be longer) in *length.
void RecordText(const TmqDalCell* cell, const TmqLabelRecord& rec, bool newer, char16_t* out, int capacity,
                int* length) {
  const int count = newer ? label_text::count_newer(rec.textWord) : label_text::count(rec.textWord);
  int have = 0;
  // `have` is what could really be read and bounds the copy, while *length keeps the count the
  // record states. Callers compare that count with their limit to notice a name that was cut; a
  // null text gives an empty string.
  const uint8_t* t = tmq_tile_LabelText(cell, label_text::offset(rec.textWord), count, &have);
  *length = count;
  int n = 0;
  for (; t != nullptr && n < have && n < capacity - 1; ++n) out[n] = static_cast<char16_t>(rd_u16(t + 2 * n));
  out[n] = 0;
}

bool NewerRecords(const TmqLabelEngine* e) { return (e->flags & kLabelFlagNewer) != 0; }

}  // namespace

// The first matching table entry wins, so the order of the table matters: a two-digit group placed
// before an exact class hides the exact entry. `found` may be null.
uint16_t tmq_tile_newlabel_ClassMargin(const TmqLabelSet* s, int32_t cls, uint16_t fallback, bool* found) {
  for (int i = 0; s->margins != nullptr && i < s->marginCount; ++i)
    if (Covers(s->margins[i].code, cls)) {
      if (found) *found = true;
      return s->margins[i].margin;
    }
  if (found) *found = false;
  return fallback;
}

// Tests a new rectangle against the visible labels of all three lists. A lower number is the
// stronger priority, and on a tie the label already standing stays. Returns -1 when placed, else
// the index of the first label that held its ground; the index does not tell which list it belongs
// to. Beaten labels are first marked and are hidden after the last list has passed, so a lost test
// changes no visibility.
int16_t tmq_tile_newlabel_TestPlacement(TmqLabelSet* s, const int32_t rect[4], uint16_t priority, uint16_t margin) {
  for (int i = 0; i < s->poiCount; ++i) {
    TmqTileLabel& p = s->poi[i];
    if (label_state::visible(p.state) == 0) continue;
    // A standing label whose class has no entry takes the margin of the new label. Shields and
    // road name characters pass 0, so they may come right up to such a label.
    const uint16_t pm = tmq_tile_newlabel_ClassMargin(s, p.code, margin, nullptr);
    if (!Conflict(rect, margin, p.rect, pm)) continue;
    if (priority >= LookPriority(p.look)) {
      ClearMarks(s);
      return static_cast<int16_t>(i);
    }
    p.look |= kPoiMark;
  }
  for (int i = 0; i < s->lineCount; ++i) {
    TmqRoadNameLabel& l = s->lines[i];
    if (label_state::visible(l.state) == 0) continue;
    bool hit = false;
    // The characters are tested one by one instead of by a common box, so that a label may stand
    // in the open space beside a bent or widely spaced name. No margin applies here.
    for (int k = 0; k < std::min(l.CharCount(), kRoadNameChars) && !hit; ++k)
      hit = Conflict(rect, 0, l.charRects[k], 0);
    if (!hit) continue;
    if (priority >= l.priority) {
      ClearMarks(s);
      return static_cast<int16_t>(i);
    }
    l.state |= kLineMark;
  }
  for (int i = 0; i < s->shieldCount; ++i) {
    TmqTileLabel& p = s->shield[i];
    if (label_state::visible(p.state) == 0 || !Conflict(rect, 0, p.rect, 0)) continue;
    if (priority >= LookPriority(p.look)) {
      ClearMarks(s);
      return static_cast<int16_t>(i);
    }
    p.look |= kPoiMark;
  }
  // Placed: every label it beat gives way.
  for (int i = 0; i < s->poiCount; ++i)
    if (s->poi[i].look & kPoiMark) s->poi[i].look &= ~kPoiMark, s->poi[i].state &= ~label_state::kVisibleMask;
  for (int i = 0; i < s->lineCount; ++i)
    if (s->lines[i].state & kLineMark) s->lines[i].state &= ~(kLineMark | label_state::kVisibleMask);
  for (int i = 0; i < s->shieldCount; ++i)
    if (s->shield[i].look & kPoiMark) s->shield[i].look &= ~kPoiMark, s->shield[i].state &= ~label_state::kVisibleMask;
  // Beaten labels lose their visible bits but keep their place in the list. They still count
  // against its capacity and still take part in the duplicate checks of the collectors.
  return -1;
}

// Reads arrangement, frame, icon size and font from it->state, so the caller must pack these
// before the call. Sets width and height in unscaled pixels and rect in screen pixels. Returns 0,
// -1 for an arrangement of 6 or 7, and -4 when the anchor does not project; in that last case
// width and height are already set but rect is not.
int tmq_tile_newlabel_LayoutPoiName(TmqLabelSet* s, const TmqTileView* v, const char16_t* text, int length,
                                    TmqTileLabel* it) {
  const int arrange = static_cast<int>((it->state >> label_state::kArrangeShift) & 7);
  if (arrange >= 6) return -1;
  const int frame = static_cast<int>((it->state >> label_state::kStyleShift) & 0xF);
  const int e = static_cast<int>((it->state >> label_state::kIconShift) & 0x3F);
  int32_t tw = 0, th = 0;
  it->secondLineStart = -1;
  it->secondLineWidth = 0;
  if (arrange != kArrangeIconOnly && text != nullptr) {
    // Extra pixels on each side of the text for the frame kinds that need them; two lines get the
    // same amount once more between them. Font size 16 with p = 1 gives 2 * 16 + 1 + 2 = 35 pixels
    // for two lines.
    const int p = frame == 2 || frame == 4 ? 1 : (frame == 5 ? 2 : 0);
    const int32_t sz = FontPixels(s, static_cast<int>((it->state >> label_state::kFontShift) & 0x3F));
    int n = 0;
    while (n < length && text[n] != 0) ++n;
    int lf = -1;
    // The first line feed splits the name; later ones do not start a third line.
    for (int i = 0; i < n; ++i)
      if (text[i] == 10) {
        lf = i;
        break;
      }
    if (lf >= 0) {
      const int32_t a = tmq_tile_TextWidth(sz, text, lf), b = tmq_tile_TextWidth(sz, text + lf + 1, n - lf - 1);
      tw = std::max(a, b);
      th = 2 * sz + p;
      it->secondLineStart = static_cast<int16_t>(lf + 1);
      // The sign tells which line is narrower, and the amount is the width of that line: widths 40
      // and 30 store 30, widths 30 and 40 store -30, and equal widths store 0.
      it->secondLineWidth = static_cast<int16_t>(a == b ? 0 : (a > b ? b : -a));
    } else {
      tw = tmq_tile_TextWidth(sz, text, n);
      th = sz;
    }
    tw += 2 * p, th += 2 * p;
  }
  int32_t w = tw, h = th;
  // Icon and text lie above each other in arrangements 1 and 5 and side by side in 2 and 4. The
  // sizes add up along that axis, and the larger one counts across it.
  switch (arrange) {
    case 0:
      w = h = e;
      break;
    case 1:
    case 5:
      w = std::max(tw, e), h = e + th;
      break;
    case 2:
    case 4:
      w = e + tw, h = std::max(th, e);
      break;
    default:
      break;
  }
  it->width = static_cast<int16_t>(w), it->height = static_cast<int16_t>(h);
  int32_t sx = 0, sy = 0;
  float f = 0;
  if (!Project(s, v, it->anchor[0], it->anchor[1], &sx, &sy, &f)) return -4;
  const int32_t W = Round(static_cast<float>(w) * f), H = Round(static_cast<float>(h) * f), m = e / 2;
  int32_t x0 = sx - (W >> 1), y0 = sy - (H >> 1);
  // With both parts present, the centre of the icon stays on the anchor rather than the centre of
  // the whole box. In arrangement 1, icon 20, text height 16 and factor 1 put the top at sy - 26:
  // the text takes 16 pixels and the icon then runs from sy - 10 to sy + 10. Arrangements 5, 2 and
  // 4 put the text below, left and right. The others keep the centred box.
  switch (arrange) {
    case 1:
      y0 = sy - Round(static_cast<float>(th + m) * f);
      break;
    case 5:
      y0 = sy - Round(static_cast<float>(m) * f);
      break;
    case 2:
      x0 = sx - Round(static_cast<float>(m + tw) * f);
      break;
    case 4:
      x0 = sx - Round(static_cast<float>(m) * f);
      break;
    default:
      break;
  }
  it->rect[0] = x0, it->rect[1] = y0, it->rect[2] = x0 + W, it->rect[3] = y0 + H;
  return 0;
}

// Cheap rejections by map rectangle and anchor come before the style and icon hooks, and the
// placement test comes last because success there hides other labels. After it nothing may fail,
// or those labels would be gone for nothing.
int tmq_tile_newlabel_CollectPoiNames(TmqLabelSet* s, TmqLabelEngine* e, const TmqDalCell* cell, const TmqTileView* v) {
  if (tmq_tile_OpenLabelRefs(e, CellOf(e, cell), v, kLabelKindPoint) != 0) return 0;
  uint32_t ref = 0;
  while (tmq_tile_NextLabelRef(e, &ref) == 0) {
    if ((ref & kRefHidden) && !(e->flags & kLabelFlagKept)) continue;
    TmqLabelRecord rec;
    if (tmq_tile_FetchLabelRecord(e, cell, kLabelKindPoint, tmq_label_EntryIndex(ref), &rec) == nullptr) continue;
    const int arrange = tmq_label_EntryDisplayKind(ref) & 7;
    const bool withText = tmq_label_EntryDisplayKind(ref) != 0;
    char16_t text[kLabelTextUnits];
    int length = 0;
    // The item's text holds 19 characters: a longer name of an icon-only label is cut, one to be shown is skipped.
    RecordText(cell, rec, NewerRecords(e), text, kLabelTextUnits, &length);
    if (withText && length > kMaxText) continue;
    // The list is sized beforehand and poiCount tells how much is in use, so its size is the
    // capacity. A full list ends the cell without an error.
    if (s->poiCount >= static_cast<int>(s->poi.size())) return 0;
    TmqTileLabel it{};
    tmq_dal_decode_point(cell, rec.x, rec.y, &it.anchor[0], &it.anchor[1]);
    if (!InMap(v, it.anchor[0], it.anchor[1])) continue;
    if (AnchorTaken(s->poi, s->poiCount, it.anchor)) continue;
    const int32_t mapped = MapClass(s, rec.ClassCode());
    TmqLabelSetRoadStyle style{};
    uint32_t font = 0, frame = 15;
    // Labels without text skip the style lookup and keep frame 15 and font 0; both their colours
    // become 0xFFFFFFFF.
    if (withText) {
      if (s->hooks.labelStyle == nullptr || !s->hooks.labelStyle(s->hooks.host, v, mapped, &style)) continue;
      font = static_cast<uint32_t>(style.sizeCode) & 0x3F, frame = static_cast<uint32_t>(style.kind) & 0xF;
    }
    int icon = 0;
    if (arrange != kArrangeTextOnly &&
        (s->hooks.iconSize == nullptr || !s->hooks.iconSize(s->hooks.host, mapped, &icon)))
      continue;
    it.code = rec.ClassCode();
    // Packed before the layout because tmq_tile_newlabel_LayoutPoiName reads these fields back
    // from the state.
    it.state = (frame << label_state::kStyleShift) | (static_cast<uint32_t>(arrange) << label_state::kArrangeShift) |
               ((static_cast<uint32_t>(icon) & 0x3F) << label_state::kIconShift) | (font << label_state::kFontShift);
    it.textColour = withText ? style.textColour : 0xFFFFFFFFu;
    it.frameColour = withText ? (frame == 1 || frame == 2 ? style.frameColour : 0u) : 0xFFFFFFFFu;
    it.look = (s->statusFlags >> 8) & 0xFF;
    if (tmq_tile_newlabel_LayoutPoiName(s, v, text, length, &it) != 0 || !OnScreen(v, it.rect)) continue;
    // The margin goes by the record's own class, not the mapped one. The same class is kept in
    // it.code, so later tests find the same margin for this label.
    const uint16_t margin = tmq_tile_newlabel_ClassMargin(s, rec.ClassCode(), s->defaultMargin, nullptr);
    if (tmq_tile_newlabel_TestPlacement(s, it.rect, rec.priority, margin) != -1) continue;
    const int shown = std::min(length, kMaxText);
    it.state |= label_state::kCollected | (static_cast<uint32_t>(kLabelTypePoi) << label_state::kTypeShift) |
                ((static_cast<uint32_t>(shown) & 0x1F) << label_state::kLengthShift);
    // From here on LookPriority sees the record's priority when later labels are tested against
    // this one.
    it.look = (it.look & ~(0xFFFFu << 8)) | (static_cast<uint32_t>(rec.priority) << 8);
    // Records of the older layout get -1 as icon id; `extra` is used for the newer one alone.
    it.iconId = NewerRecords(e) ? static_cast<int32_t>(rec.extra) : -1;
    std::copy(text, text + kLabelTextUnits, it.text);
    s->poi[static_cast<size_t>(s->poiCount++)] = it;
  }
  return 0;
}

// Follows the path of the POI names, but the size comes from the shieldLayout hook, the box is
// centred on the anchor and no margin is asked for.
int tmq_tile_newlabel_CollectShields(TmqLabelSet* s, TmqLabelEngine* e, const TmqDalCell* cell, const TmqTileView* v) {
  if (tmq_tile_OpenLabelRefs(e, CellOf(e, cell), v, kLabelKindShield) != 0) return 0;
  uint32_t ref = 0;
  while (tmq_tile_NextLabelRef(e, &ref) == 0) {
    if ((ref & kRefHidden) && !(e->flags & kLabelFlagKept)) continue;
    TmqLabelRecord rec;
    if (tmq_tile_FetchLabelRecord(e, cell, kLabelKindShield, tmq_label_EntryIndex(ref), &rec) == nullptr) continue;
    if (s->shieldCount >= static_cast<int>(s->shield.size())) return 0;
    char16_t text[kLabelTextUnits];
    int length = 0;
    RecordText(cell, rec, NewerRecords(e), text, kLabelTextUnits, &length);
    if (length > kMaxText) continue;
    TmqTileLabel it{};
    tmq_dal_decode_point(cell, rec.x, rec.y, &it.anchor[0], &it.anchor[1]);
    if (!InMap(v, it.anchor[0], it.anchor[1])) continue;
    if (AnchorTaken(s->shield, s->shieldCount, it.anchor)) continue;
    const int32_t mapped = MapClass(s, rec.ClassCode());
    if (rec.ClassCode() % 100 != 66) it.look |= 1u << 25;
    int w = 0, h = 0;
    // Unlike the style and icon hooks, which return true on success, this one reports success with
    // 0. Without the hook no shield is collected.
    if (s->hooks.shieldLayout == nullptr || s->hooks.shieldLayout(s->hooks.host, text, &w, &h) != 0) continue;
    it.width = static_cast<int16_t>(w), it.height = static_cast<int16_t>(h);
    int32_t sx = 0, sy = 0;
    float f = 0;
    if (!Project(s, v, it.anchor[0], it.anchor[1], &sx, &sy, &f)) continue;
    const int32_t W = Round(static_cast<float>(w) * f), H = Round(static_cast<float>(h) * f);
    it.rect[0] = sx - (W >> 1), it.rect[1] = sy - (H >> 1), it.rect[2] = it.rect[0] + W, it.rect[3] = it.rect[1] + H;
    if (!OnScreen(v, it.rect) || tmq_tile_newlabel_TestPlacement(s, it.rect, rec.priority, 0) != -1) continue;
    it.state = label_state::kCollected | (static_cast<uint32_t>(kLabelTypeShield) << label_state::kTypeShift) |
               ((static_cast<uint32_t>(length) & 0x1F) << label_state::kLengthShift);
    // Keeps just the last two digits of the mapped class, so the code of a shield is no full class
    // code as it is for a POI name.
    it.code = mapped % 100;
    it.textColour = 0;
    // Bits 24, 25 and 27 to 31 survive; the priority goes to bits 8 to 23 and the low byte is set
    // to 255.
    it.look = (it.look & ((1u << 24) | (1u << 25) | (0x1Fu << 27))) | (static_cast<uint32_t>(rec.priority) << 8) | 255u;
    std::copy(text, text + kLabelTextUnits, it.text);
    s->shield[static_cast<size_t>(s->shieldCount++)] = it;
  }
  return 0;
}

// Builds a name from one path point per character. A name is taken whole or not at all: one
// character outside the map rectangle, not projectable, off the screen or beaten by a standing
// label drops it.
int tmq_tile_newlabel_CollectRoadNames(TmqLabelSet* s, TmqLabelEngine* e, const TmqDalCell* cell,
                                       const TmqTileView* v) {
  if (tmq_tile_OpenLabelRefs(e, CellOf(e, cell), v, kLabelKindLine) != 0) return 0;
  uint32_t ref = 0;
  while (tmq_tile_NextLabelRef(e, &ref) == 0) {
    if ((ref & kRefHidden) && !(e->flags & kLabelFlagKept)) continue;
    TmqLabelRecord rec;
    if (tmq_tile_FetchLabelRecord(e, cell, kLabelKindLine, tmq_label_EntryIndex(ref), &rec) == nullptr) continue;
    if (s->lineCount >= static_cast<int>(s->lines.size())) return 0;
    // At most 19 characters: every per-character array has 20 entries.
    char16_t text[kRoadNameChars];
    int length = 0;
    RecordText(cell, rec, NewerRecords(e), text, kRoadNameChars, &length);
    if (length >= kRoadNameChars || length < 1 || NewerRecords(e)) continue;  // newer records: not built here
    TmqRoadNameLabel it{};
    bool inside = true;
    // The points of the characters follow each other in the path table from here on: character i
    // stands at entry first + i.
    const int64_t first = rec.PathIndex();
    for (int i = 0; i < length && inside; ++i) {
      uint16_t u = 0, w = 0;
      inside = tmq_tile_ReadPathPoint(cell, first + i, &u, &w, nullptr);
      if (!inside) break;
      tmq_dal_decode_point(cell, u, w, &it.charPos[i][0], &it.charPos[i][1]);
      inside = InMap(v, it.charPos[i][0], it.charPos[i][1]);
    }
    if (!inside) continue;
    bool dup = false;
    // A name is a duplicate when its length and all its character positions equal those of a name
    // already listed, hidden ones included. The text itself is not compared.
    for (int i = 0; i < s->lineCount && !dup; ++i) {
      const TmqRoadNameLabel& o = s->lines[i];
      dup = o.CharCount() == length && std::equal(&o.charPos[0][0], &o.charPos[0][0] + 2 * length, &it.charPos[0][0]);
    }
    if (dup) continue;
    TmqLabelSetRoadStyle style{};
    const int32_t mapped = MapClass(s, rec.ClassCode());
    // Road names look up their style under the mapped class plus 1000000, whereas POI names use
    // the mapped class as it is.
    if (s->hooks.labelStyle == nullptr || !s->hooks.labelStyle(s->hooks.host, v, mapped + 1000000, &style)) continue;
    it.priority = rec.priority;
    // Direction of the whole name, from its first to its last character (y difference first).
    it.angle = length < 2 ? int16_t{-1}
                          : static_cast<int16_t>(tmq_geo_Bearing(it.charPos[length - 1][1] - it.charPos[0][1],
                                                                 it.charPos[length - 1][0] - it.charPos[0][0]) %
                                                 360);
    bool placed = true;
    for (int i = 0; i < length && placed; ++i) {
      tmq_tile_newlabel_CharSize(s, style, text[i], it.charSizes[i]);
      const int32_t cw = it.charSizes[i][0], ch = it.charSizes[i][1];
      int32_t sx = 0, sy = 0;
      float f = 0;
      if (!Project(s, v, it.charPos[i][0], it.charPos[i][1], &sx, &sy, &f)) {
        placed = false;
        break;
      }
      const int32_t W = Round(static_cast<float>(cw) * f), H = Round(static_cast<float>(ch) * f);
      int32_t* r = it.charRects[i];
      r[0] = sx - (W >> 1), r[1] = sy - (H >> 1), r[2] = r[0] + W, r[3] = r[1] + H;
      // The name joins the list after this loop, so its own characters are not tested against each
      // other, even where they overlap at a bend.
      placed = OnScreen(v, r) && tmq_tile_newlabel_TestPlacement(s, r, it.priority, 0) == -1;
      // The width is the sum of the character widths and the height the tallest character, both
      // before scaling; the rectangles alone carry the factor.
      it.width = static_cast<int16_t>(it.width + cw);
      it.height = static_cast<int16_t>(std::max<int32_t>(it.height, ch));
    }
    if (!placed) continue;
    tmq_tile_newlabel_CompleteRoadName(s, &it, style, length, rec.ClassCode(), text);
  }
  return 0;
}

// Adds the labels of the given cells to the set, for each cell POI names first, then shields, then
// road names. The counts are not reset here, so the caller must start with an empty set unless
// labels are meant to add up. Returns kNewLabelPending when data of a cell is still arriving, so
// the caller can try again; the cells that are ready are collected all the same. Cells beyond the
// first 200 are ignored.
int tmq_tile_newlabel_Collect(TmqLabelSet* s, TmqLabelEngine* e, const TmqTileView* v, const int32_t* cells, int count,
                              int renderKind, bool poiNamesOff) {
  if (s == nullptr || e == nullptr || v == nullptr || cells == nullptr) return 0;
  constexpr int kMaxCells = 200;
  count = std::min(count, kMaxCells);
  // Results in view are raised in the cache first, so that others are evicted before them.
  for (int i = 0; i < count; ++i)
    if (tmq_tile_TouchLabelCell(e, v, cells[i]) == nullptr) break;
  bool pending = false;
  for (int i = 0; i < count; ++i) {
    // The label results must be in the cache before the collectors open their references, so a
    // cell that fails here is skipped before its data is loaded.
    const int rc = tmq_tile_CacheCellLabels(e, v, cells[i]);
    if (rc == kLabelDataArriving) pending = true;
    if (rc != 0) continue;
    TmqDalCell cell{};
    const int got = e->source.load != nullptr ? e->source.load(e->source.context, cells[i], &cell) : -1;
    if (got == kLabelDataArriving) pending = true;
    if (got != 0) continue;
    // Without an id CellOf would fall back to the engine's cell, and the labels would be looked up
    // for that one instead.
    if (cell.cell_id == 0) cell.cell_id = cells[i];
    if (!poiNamesOff) tmq_tile_newlabel_CollectPoiNames(s, e, &cell, v);
    // Bits 2 and 3 of the display flags switch shields on, bits 0 and 1 road names; both also need
    // render kind 1.
    if (((s->displayFlags >> 2) & 3u) != 0 && renderKind == 1) tmq_tile_newlabel_CollectShields(s, e, &cell, v);
    if ((s->displayFlags & 3u) != 0 && renderKind == 1) tmq_tile_newlabel_CollectRoadNames(s, e, &cell, v);
    // The set holds copies of texts and positions, so the cell can go back as soon as its three
    // passes are done. A cell that failed to load is not released.
    if (e->source.release != nullptr) e->source.release(e->source.context, &cell);
    // Asked after the release, so that an abort does not keep the cell; labels collected up to
    // then stay in the set.
    if (tmq_tile_LabelAbortRequested(e)) return 0;
  }
  return pending ? kNewLabelPending : 0;
}

const TmqTextStyle* tmq_tile_newlabel_RoadStyle(const TmqStyleTables* t, const TmqTileView* v, int32_t classKey) {
  return tmq_tile_GetLabelTextStyle(t, v, classKey, false);
}

// Has the form of the labelStyle hook; `host` must point to the style tables.
bool tmq_tile_newlabel_StyleFromTables(void* host, const TmqTileView* v, int32_t classKey, TmqLabelSetRoadStyle* out) {
  const auto* t = static_cast<const TmqStyleTables*>(host);
  const TmqTextStyle* style = tmq_tile_newlabel_RoadStyle(t, v, classKey);
  if (style == nullptr || out == nullptr) return false;
  *out = TmqLabelSetRoadStyle{};
  out->kind = style->effect;
  out->sizeCode = style->size;
  out->iconValue = style->effectValue;
  out->textColour = tmq_tile_GetColour(style->colour, t);
  // For a halo or an outline the effect value is a colour key and is resolved here. For other
  // effects frameColour stays as initialised, and the raw value can be read from iconValue.
  if (style->effect == kTextEffectHalo || style->effect == kTextEffectOutline)
    out->frameColour = tmq_tile_GetColour(style->effectValue, t);
  out->record = style;
  return true;
}

// *count is the room in `cells` on entry and the number of cells on return. It is clamped before
// the query and again after it, so callers can use it as a loop bound for an array of
// kNewLabelMaxCells. Positive results of the query are turned into 0.
int tmq_tile_newlabel_ListCells(const TmqTileView* v, int32_t* cells, int* count) {
  constexpr int kLabelListKind = 21, kLabelCellLevel = 2;
  if (v == nullptr || cells == nullptr || count == nullptr) return -1;
  *count = std::clamp(*count, 0, kNewLabelMaxCells);
  const TmqViewMapRect& m = v->mapRect;
  const int rc = tmq_dal_list_cells(kLabelListKind, kLabelCellLevel, m.minX, m.minY, m.maxX, m.maxY, count, cells, 1);
  *count = std::clamp(*count, 0, kNewLabelMaxCells);
  return rc < 0 ? rc : 0;
}

// Fills the label cache for the cells in view without collecting anything into a set. It stops at
// the first cell whose data is still arriving; otherwise the result is that of the last cell, or 0
// when there are no cells.
int tmq_tile_newlabel_CollectBlockCells(TmqLabelEngine* e, const TmqTileView* v) {
  constexpr int kDataOffline = 218;
  if (e == nullptr || v == nullptr) return -1;
  int32_t cells[kNewLabelMaxCells];
  int count = kNewLabelMaxCells;
  if (const int rc = tmq_tile_newlabel_ListCells(v, cells, &count); rc != 0) return rc;
  int last = 0;
  for (int i = 0; i < count; ++i) {
    last = tmq_tile_CacheCellLabels(e, v, cells[i]);
    if (last == kLabelDataArriving) break;
  }
  if (last == kLabelDataArriving) return kNewLabelPending;
  if (last == kDataOffline) return kNewLabelOffline;
  return last;
}

// Characters above code 255 get a full square, the others half the width, rounded up: size 16 with
// a pad of 1 gives 17 by 17 or 9 by 17.
void tmq_tile_newlabel_CharSize(const TmqLabelSet* s, const TmqLabelSetRoadStyle& style, char16_t c, int16_t size[2]) {
  const int pad = style.kind == 2 || style.kind == 4 ? 1 : 0;
  const int32_t sz = FontPixels(s, style.sizeCode) + pad;
  size[0] = static_cast<int16_t>(c > 255 ? sz : (sz + 1) / 2);
  size[1] = static_cast<int16_t>(sz);
}

// Appends without a check for room: the caller must make sure that lineCount is below the size of
// the list. Sizes, rectangles, priority and angle must already be in `it`, as they are copied with
// it.
void tmq_tile_newlabel_CompleteRoadName(TmqLabelSet* s, TmqRoadNameLabel* it, const TmqLabelSetRoadStyle& style,
                                        int length, int32_t code, const char16_t* text) {
  // Kind takes bits 8 to 11, the font size code 12 to 17, the length 18 to 22 and the status byte
  // 23 to 30. Widening any of these would run into its neighbour or into the mark in bit 31.
  it->state = label_state::kCollected | (1u << label_state::kTypeShift) |
              ((static_cast<uint32_t>(style.kind) & 0xF) << 8) |
              ((static_cast<uint32_t>(style.sizeCode) & 0x3F) << 12) | ((static_cast<uint32_t>(length) & 0x1F) << 18) |
              (((s->statusFlags >> 8) & 0xFF) << 23);
  it->code = code;
  it->textColour = style.textColour;
  it->frameColour = style.kind == 1 || style.kind == 2
                        ? style.frameColour
                        : (style.kind == 3 ? static_cast<uint32_t>(style.iconValue) : 0u);
  // Leaves room for a terminating 0, and the rest of the text is filled with zeros, so no
  // leftovers of the caller's buffer reach the list.
  const int n = std::clamp(length, 0, kRoadNameChars - 1);
  std::copy(text, text + n, it->text);
  std::fill(it->text + n, it->text + kRoadNameChars, u'\0');
  s->lines[static_cast<size_t>(s->lineCount++)] = *it;
}
