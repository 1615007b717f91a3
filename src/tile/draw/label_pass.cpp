// The frame's label pass: every level-2 cell of the view gets its labels placed by
// the label engine (a cached result per cell and view), and the shown labels are
// drawn as styled text: road names character by character at their positions
// along the road, shields as a plate with the number, POI names beside the
// anchor at the position the engine chose.
#include "tile/draw/label_pass.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <iterator>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "dal/data_path.h"
#include "hml/porting.h"
#include "platform/script.h"
#include "tile/draw/draw.h"
#include "tile/draw/draw_settings.h"
#include "tile/draw/feature_records.h"
#include "tile/dyna/shield_hooks.h"
#include "tile/fill/polygon_fill.h"
#include "tile/label/label.h"
#include "tile/overlay/label_options.h"
#include "tile/overlay/label_text.h"
#include "tile/render/windows.h"
#include "tile/style/style_lookup.h"
#include "tile/style/style_tables.h"
#include "util/byte_io.h"

namespace {

constexpr int kLabelCellLevel = 2;  // label blocks live in the level-2 cells
constexpr int kLabelListKind = 21;  // listing kind of the label layer
constexpr int kCellCapacity = 200;
constexpr int32_t kGlyphBufferBytes = 64 * 1024;
constexpr uint32_t kDefaultTextColour = 0x202020;
constexpr uint32_t kHaloColour = 0xFFFFFF;
constexpr uint32_t kShieldPlate = 0xFF2F6E1Eu;  // colour words: red in byte 0, alpha in byte 3
constexpr uint32_t kShieldText = 0xFFFFFF;
constexpr int kStyleHalo = 2;
constexpr int kStylePlain = 0;
constexpr int kLastTextEffect = 5;
constexpr int16_t kTextEffectHaloShadow = 5;
constexpr uint32_t kNoOutline = 0;           // no alpha: no box behind the text
constexpr size_t kCollisionCapacity = 2048;  // boxes beyond it are drawn without being recorded
constexpr int kMaxRoadChars = 40;            // characters of a road name with a position each
constexpr double kRepeatGap = 300;           // pixels between two labels of one text at least
constexpr char16_t kLorryPrefix[] = u"(货车)";   // before the name of a road open to lorries alone
constexpr size_t kMaxOffers = 4000;          // road records offered to one label pass at most
constexpr int kUnlabelledShift = 12;         // road flags bits 12-15: 1 not labelled
constexpr int kLabelOptionShields = 3;       // label option 3: road-number shields shown
constexpr int kRoadNumberModeShift = 2;      // display word 0 bits 2-3: road-number mode
constexpr int kJournalledShields = 8;

struct Box {
  int32_t l, t, r, b;
};

// A point of a road's line: on the screen and on the map.
struct RoadPoint {
  int32_t x = 0, y = 0;
  int32_t mx = 0, my = 0;
};

// The glyph images of the last text asked for. A text drawn in several passes (the
// shadow kinds) asks for the same glyphs in the same buffer each time: they are
// rendered once and reused while the buffer holds them (the halo kind renders its
// glyphs once anyway). Valid only within one label pass (the buffer is the pass's own).
constexpr size_t kMemoChars = 48;
struct GlyphMemo {
  TmqGlyphRenderFn render = nullptr;
  const uint8_t* buffer = nullptr;
  uint8_t* result = nullptr;
  int32_t size = 0, capacity = 0;
  bool valid = false;
  char16_t text[kMemoChars] = {};
};
thread_local GlyphMemo g_glyph_memo;

uint8_t* MemoGlyphs(const char16_t* text, int32_t size, int32_t capacity, uint8_t* buffer) {
  GlyphMemo& m = g_glyph_memo;
  if (text == nullptr || m.render == nullptr) return buffer;
  size_t n = 0;
  while (n < kMemoChars && text[n] != 0) ++n;
  const bool fits = n < kMemoChars;  // the terminator is compared too
  if (m.valid && fits && m.buffer == buffer && m.size == size && m.capacity == capacity &&
      std::char_traits<char16_t>::compare(m.text, text, n + 1) == 0)
    return m.result;
  m.valid = false;
  uint8_t* out = tmq_tile_RenderGlyphs(m.render, text, size, capacity, buffer);
  if (fits) {
    std::char_traits<char16_t>::copy(m.text, text, n + 1);
    m.buffer = buffer, m.result = out, m.size = size, m.capacity = capacity, m.valid = true;
  }
  return out;
}

}  // namespace

struct TmqMapLabels {
  TmqLabelEngine engine;
  bool engineReady = false;
  TmqGlyphRenderFn renderGlyphs = nullptr;
  std::vector<uint8_t> glyphs = std::vector<uint8_t>(kGlyphBufferBytes);
  std::vector<TmqDrawnLabel> drawn;
  std::vector<Box> taken;  // boxes drawn in this frame
  std::vector<Box> keepOut;  // the host's opaque controls over the map, taken before the frame's first label
  bool roadsElsewhere = false;  // road names and shields come from the frame's label lists
};

namespace {

TmqMapLabels* Labels(TmqTileRenderer* r) {
  if (r == nullptr || r->mapDraw == nullptr) return nullptr;
  if (r->mapDraw->labels == nullptr) r->mapDraw->labels = new (std::nothrow) TmqMapLabels();
  return r->mapDraw->labels;
}

// Text colour of a label class from the style tables (with its alpha), else an
// opaque dark grey; its halo colour is the style's halo (or outline) colour where
// the style gives one, else white. Like the text, the halo is drawn in the colour's
// red, green and blue at the glyphs' coverage.
struct LabelColours {
  uint32_t text = kDefaultTextColour | 0xFF000000u;
  uint32_t halo = kHaloColour;
};
LabelColours ColoursOf(const TmqTileRenderer* r, const TmqTileView* v, bool road, int32_t cls) {
  LabelColours c;
  if (r->style == nullptr) return c;
  const TmqTextStyle* s = tmq_tile_GetLabelTextStyle(r->style, v, road ? cls + 1000000 : cls, true);
  if (s == nullptr) return c;
  c.text = tmq_tile_GetColour(s->colour, r->style);
  if (s->effect == kTextEffectHalo || s->effect == kTextEffectOutline)
    c.halo = tmq_tile_GetColour(s->effectValue, r->style) & 0xFFFFFF;
  return c;
}
uint32_t TextColour(const TmqTileRenderer* r, const TmqTileView* v, bool road, int32_t cls) {
  return ColoursOf(r, v, road, cls).text;
}

// Two character boxes that overlap by more than a quarter of the character size
// both ways.
bool Crowded(const Box& a, const Box& b, int32_t size) {
  const int32_t across = std::min(a.r, b.r) - std::max(a.l, b.l), down = std::min(a.b, b.b) - std::max(a.t, b.t);
  return across > size / 4 && down > size / 4;
}

// A class whose label style has no colour (the style's hidden text, what a class
// without a label rule at this scale gets) is not labelled: nothing is drawn and
// no room is taken.
bool Labelled(uint32_t colour) { return (colour >> 24) != 0; }

// The text of a record: at most `capacity` - 1 units (CR kept out, and LF too
// unless asked for), terminated.
int RecordText(const TmqDalCell* cell, const TmqLabelRecord& rec, char16_t* out, int capacity,
               bool keepLineFeed = false) {
  int have = 0;
  const uint8_t* t = tmq_tile_LabelText(cell, label_text::offset(rec.textWord), label_text::count(rec.textWord), &have);
  int n = 0;
  for (int i = 0; t != nullptr && i < have && n < capacity - 1; ++i) {
    const char16_t c = static_cast<char16_t>(rd_u16(t + 2 * i));
    if (c == 0) break;
    if (c == 13 || (c == 10 && !keepLineFeed)) continue;
    out[n++] = c;
  }
  out[n] = 0;
  return n;
}

struct Pass {
  TmqTileRenderer* r;
  TmqTileView* v;
  int window;
  TmqMapLabels* labels;
  TmqLabelEngine* e;
  TmqTextTarget target;

  // True when none of the boxes overlaps one drawn before in this frame (labels of
  // neighbouring cells meet here); the boxes are then recorded.
  bool Claim(const Box* boxes, int n) {
    std::vector<Box>& taken = labels->taken;
    for (int i = 0; i < n; ++i)
      for (const Box& o : taken)
        if (boxes[i].l < o.r && boxes[i].r > o.l && boxes[i].t < o.b && boxes[i].b > o.t) return false;
    for (int i = 0; i < n && taken.size() < kCollisionCapacity; ++i) taken.push_back(boxes[i]);
    return true;
  }

  void Text(int kind, int32_t x, int32_t y, const char16_t* text, uint32_t colour, uint32_t halo, int32_t size) {
    tmq_tile_DrawStyledText(&target, kind, x, y, text, colour, halo, halo, size);
  }

  void RoadName(const TmqDalCell* cell, int32_t cellId, const TmqLabelRecord& rec) {
    TmqDrawnLabel d;
    d.kind = kLabelKindLine;
    d.classCode = rec.ClassCode();
    d.cellId = cellId;
    const int n = RecordText(cell, rec, d.text, kMaxRoadChars + 1);
    if (n == 0 || tmq_tile_GetLabelPathPoints(cell, &rec, n) == nullptr) return;
    int size = 0, outline = 0;
    tmq_tile_LineCharSize(e, tmq_tile_MapLabelClass(e, rec.ClassCode()), &size, &outline);
    if (size <= 0) return;
    const LabelColours colours = ColoursOf(r, v, true, rec.ClassCode());
    const uint32_t colour = colours.text;
    if (!Labelled(colour)) return;
    d.box[0] = d.box[1] = INT32_MAX, d.box[2] = d.box[3] = INT32_MIN;
    const int64_t first = rec.PathIndex();
    for (int i = 0; i < n; ++i) {
      uint16_t u = 0, w = 0;
      if (!tmq_tile_ReadPathPoint(cell, first + i, &u, &w, nullptr)) return;
      tmq_dal_decode_point(cell, u, w, &d.mapX[i], &d.mapY[i]);
      if (tmq_tile_MapToScreen(v, d.mapX[i], d.mapY[i], &d.charX[i], &d.charY[i]) != 0) return;
    }
    d.charCount = n;
    d.charSize = size;
    // Characters read left to right (or top to bottom): a road drawn the other
    // way round is written from its last position backwards.
    TmqMapPoint ends[2] = {{d.charX[0], d.charY[0]}, {d.charX[n - 1], d.charY[n - 1]}};
    const bool forward = n < 2 || tmq_tile_IsLabelForward(ends, 2) == 1;
    if (!forward) {
      std::reverse(d.charX, d.charX + n), std::reverse(d.charY, d.charY + n);
      std::reverse(d.mapX, d.mapX + n), std::reverse(d.mapY, d.mapY + n);
    }
    // The stored positions are one per character for one scale; a flat view lays
    // the characters out again along their stretch of road at their own advance.
    const TmqWindowRect& clip = r->windows[window].clip;
    if (v->Kind() != kViewKindPerspective && !LayAlongRoad(&d, clip)) return;
    Box boxes[kMaxRoadChars];
    for (int k = 0; k < n; ++k) {
      const int32_t adv = tmq_tile_GlyphAdvance(d.text[k], size);
      const int32_t x = d.charX[k] - adv / 2, y = d.charY[k] - size / 2;
      boxes[k] = {x - 1, y - 1, x + adv, y + size};
      d.box[0] = std::min(d.box[0], boxes[k].l), d.box[1] = std::min(d.box[1], boxes[k].t);
      d.box[2] = std::max(d.box[2], boxes[k].r), d.box[3] = std::max(d.box[3], boxes[k].b);
    }
    // In a tilted view the characters' positions close up with distance: a name
    // whose neighbouring characters would cover each other is left out.
    if (v->Kind() == kViewKindPerspective)
      for (int k = 1; k < n; ++k)
        if (Crowded(boxes[k - 1], boxes[k], size)) return;
    // A name is shown whole or not at all: every character inside the window.
    if (d.box[0] + 1 < clip.left || d.box[1] + 1 < clip.top || d.box[2] > clip.right || d.box[3] > clip.bottom) return;
    DrawRoadChars(d, boxes, colours);
  }

  // Draws a road name whose characters are laid out (boxes of their cells) when
  // it repeats no name of the road close by and overlaps nothing drawn; true
  // when drawn.
  bool DrawRoadChars(const TmqDrawnLabel& d, const Box* boxes, const LabelColours& colours) {
    const int n = d.charCount;
    if (RepeatsNearby(d) || !Claim(boxes, n)) return false;
    for (int k = 0; k < n; ++k) {
      const char16_t one[2] = {d.text[k], 0};
      Text(kStyleHalo, boxes[k].l + 1, boxes[k].t + 1, one, colours.text & 0xFFFFFF, colours.halo, d.charSize);
    }
    labels->drawn.push_back(d);
    return true;
  }

  // The name of a road record offered by the road layer: laid along the road's
  // own line on the screen (the data's label records place few names, each for
  // one scale), centred on the longest stretch of it inside the window and slid
  // along it until it fits whole, overlaps nothing and repeats no name of the
  // road nearby. Its characters follow the line where it bends gently; a bend
  // sharper than 45 degrees under the name, or a line shorter than the name,
  // leaves the road unnamed here. A name mostly of Latin letters on a steep
  // stretch is written level across it, as the label records' names are.
  bool OfferedRoadName(const char16_t* name, int32_t cls, const RoadPoint* screen, int count) {
    TmqDrawnLabel d;
    d.kind = kLabelKindLine;
    d.classCode = cls;
    d.cellId = -1;
    int n = 0;
    for (; n < kMaxRoadChars && name[n] != 0; ++n) d.text[n] = name[n] == u'\n' ? u' ' : name[n];
    if (name[n] != 0) return false;  // a name longer than a label holds is not cut
    while (n > 0 && d.text[n - 1] == u' ') --n;
    if (n == 0) return false;
    d.text[n] = 0;
    int size = 0, outline = 0;
    tmq_tile_LineCharSize(e, tmq_tile_MapLabelClass(e, cls), &size, &outline);
    if (size <= 0) return false;
    const LabelColours colours = ColoursOf(r, v, true, cls);
    if (!Labelled(colours.text)) return false;
    const TmqWindowRect& clip = r->windows[window].clip;
    auto inside = [&](const RoadPoint& p) {
      return p.x >= clip.left && p.x <= clip.right && p.y >= clip.top && p.y <= clip.bottom;
    };
    // The longest run of points inside the window, read left to right.
    int best = -1, bestLen = 0;
    for (int i = 0; i < count;) {
      if (!inside(screen[i])) {
        ++i;
        continue;
      }
      int j = i;
      while (j + 1 < count && inside(screen[j + 1])) ++j;
      if (j - i + 1 > bestLen) best = i, bestLen = j - i + 1;
      i = j + 1;
    }
    if (best < 0 || bestLen < 2) return false;
    std::vector<RoadPoint> line(screen + best, screen + best + bestLen);
    if (line.back().x < line.front().x || (line.back().x == line.front().x && line.back().y < line.front().y))
      std::reverse(line.begin(), line.end());
    const int m = static_cast<int>(line.size());
    std::vector<double> at(static_cast<size_t>(m), 0.0);
    for (int k = 1; k < m; ++k)
      at[k] = at[k - 1] + std::hypot(line[k].x - line[k - 1].x, line[k].y - line[k - 1].y);
    const double length = at[m - 1];
    double adv[kMaxRoadChars], total = 0;
    int half = 0;
    for (int k = 0; k < n; ++k) {
      adv[k] = tmq_tile_GlyphAdvance(d.text[k], size);
      total += adv[k];
      half += d.text[k] < 256;
    }
    if (total <= 0 || length < total + size) return false;
    auto segment_at = [&](double s) {
      int k = 1;
      while (k + 1 < m && at[k] < s) ++k;
      return k;
    };
    auto point_at = [&](double s, double* x, double* y) {
      const int k = segment_at(s);
      const double seg = at[k] - at[k - 1], t = seg > 0 ? std::clamp((s - at[k - 1]) / seg, 0.0, 1.0) : 0;
      *x = line[k - 1].x + t * (line[k].x - line[k - 1].x), *y = line[k - 1].y + t * (line[k].y - line[k - 1].y);
    };
    // The map point at `s` along the line (as exact as the map's own points).
    auto map_at = [&](double s, int32_t* x, int32_t* y) {
      const int k = segment_at(s);
      const double seg = at[k] - at[k - 1], t = seg > 0 ? std::clamp((s - at[k - 1]) / seg, 0.0, 1.0) : 0;
      *x = static_cast<int32_t>(std::lround(line[k - 1].mx + t * (static_cast<double>(line[k].mx) - line[k - 1].mx)));
      *y = static_cast<int32_t>(std::lround(line[k - 1].my + t * (static_cast<double>(line[k].my) - line[k - 1].my)));
    };
    d.charCount = n;
    d.charSize = size;
    Box boxes[kMaxRoadChars];
    // The name with its start `from` along the line: laid out and drawn, or false.
    auto place = [&](double from) {
      double x0, y0, x1, y1;
      point_at(from, &x0, &y0), point_at(from + total, &x1, &y1);
      const bool level = std::abs(y1 - y0) > std::abs(x1 - x0) && 2 * half >= n;
      // Under the name the line turns by at most 45 degrees from its chord.
      const double chord = std::atan2(y1 - y0, x1 - x0);
      for (int k = segment_at(from); !level && k < m && at[k - 1] < from + total; ++k) {
        double turn = std::abs(std::atan2(line[k].y - line[k - 1].y, line[k].x - line[k - 1].x) - chord);
        if (turn > M_PI) turn = 2 * M_PI - turn;
        if (turn > M_PI / 4) return false;
      }
      double mx, my;
      point_at(from + total / 2, &mx, &my);
      d.box[0] = d.box[1] = INT32_MAX, d.box[2] = d.box[3] = INT32_MIN;
      double s = from;
      for (int k = 0; k < n; s += adv[k], ++k) {
        double x, y;
        if (level) {
          x = mx - total / 2 + (s - from) + adv[k] / 2, y = my;
        } else {
          point_at(s + adv[k] / 2, &x, &y);
        }
        d.charX[k] = static_cast<int32_t>(std::lround(x)), d.charY[k] = static_cast<int32_t>(std::lround(y));
        const int32_t a = tmq_tile_GlyphAdvance(d.text[k], size);
        const int32_t l = d.charX[k] - a / 2, t = d.charY[k] - size / 2;
        if (l < clip.left || t < clip.top || l + a - 1 > clip.right || t + size - 1 > clip.bottom) return false;
        boxes[k] = {l - 1, t - 1, l + a, t + size};
        d.box[0] = std::min(d.box[0], boxes[k].l), d.box[1] = std::min(d.box[1], boxes[k].t);
        d.box[2] = std::max(d.box[2], boxes[k].r), d.box[3] = std::max(d.box[3], boxes[k].b);
        if (level)
          tmq_tile_ScreenToMap(v, d.charX[k], d.charY[k], &d.mapX[k], &d.mapY[k]);
        else
          map_at(s + adv[k] / 2, &d.mapX[k], &d.mapY[k]);
      }
      if (level && n > 0) {
        // The level name's middle on the road's own map point (not a rounded pixel).
        int32_t cx = 0, cy = 0;
        map_at(from + total / 2, &cx, &cy);
        const int32_t dx = cx - static_cast<int32_t>((static_cast<int64_t>(d.mapX[0]) + d.mapX[n - 1]) / 2);
        const int32_t dy = cy - d.mapY[0];
        for (int k = 0; k < n; ++k) d.mapX[k] += dx, d.mapY[k] += dy;
      }
      return DrawRoadChars(d, boxes, colours);
    };
    const double room = (length - total) / 2, step = std::max(4, size);
    if (place(room)) return true;
    for (double off = step; off <= room; off += step)
      if (place(room - off) || place(room + off)) return true;
    return false;
  }

  // The road names offered and drawn in this pass, by the road's whole name.
  std::vector<std::pair<std::u16string, TmqDrawnLabel>> offeredNames;

  static Box ScreenBox(const std::vector<RoadPoint>& line) {
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const RoadPoint& p : line) b = {std::min(b.l, p.x), std::min(b.t, p.y), std::max(b.r, p.x), std::max(b.b, p.y)};
    return b;
  }

  // True when a road of this whole name was named in this pass within kRepeatGap
  // of the box.
  bool NamedNearby(const std::u16string& name, const Box& b) const {
    for (const auto& [other, d] : offeredNames) {
      if (other != name) continue;
      const double gx = std::max({0, d.box[0] - b.r, b.l - d.box[2]});
      const double gy = std::max({0, d.box[1] - b.b, b.t - d.box[3]});
      if (std::hypot(gx, gy) < kRepeatGap) return true;
    }
    return false;
  }

  // A name in Chinese followed by its Latin form ("沙田路 Sha Tin Road"): the two
  // parts, each trimmed; false for a name in one script.
  static bool SplitScripts(const std::u16string& name, std::u16string* local, std::u16string* latin) {
    auto wide = [](char16_t c) { return c >= 0x2E80; };
    size_t lastWide = std::u16string::npos, firstLatin = std::u16string::npos;
    for (size_t i = 0; i < name.size(); ++i) {
      const char16_t c = name[i];
      const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
      if (wide(c) && firstLatin == std::u16string::npos) lastWide = i;
      if (letter && firstLatin == std::u16string::npos && lastWide != std::u16string::npos) firstLatin = i;
    }
    if (lastWide == std::u16string::npos || firstLatin == std::u16string::npos || firstLatin <= lastWide) return false;
    for (size_t i = firstLatin; i < name.size(); ++i)
      if (wide(name[i])) return false;  // scripts mixed further on: no clean split
    *local = name.substr(0, lastWide + 1);
    *latin = name.substr(firstLatin);
    while (!latin->empty() && latin->back() == u' ') latin->pop_back();
    return !local->empty() && !latin->empty();
  }

  // The texts of the label records' road names in the view's label cells: the
  // names in the data's label language (empty when the cells hold none).
  std::set<std::u16string> recordNames;

  // The forms a road's name may be shown in, in the order they are tried. The
  // road records hold the road's name as mapped (often in both scripts), the
  // label records in the data's label language: a road a label record names
  // is shown by that record's text (the name, or one script of it, or the
  // name cut at a word's end, with the lorry-road prefix where it has one);
  // another road by the form the records' names take, judged by them: both
  // scripts (the name as mapped), Chinese alone or Latin alone (that part of
  // a name in two scripts). Without label records the name as mapped.
  std::vector<std::u16string> NameForms(const std::u16string& name) const {
    std::u16string local, latin;
    const bool two = SplitScripts(name, &local, &latin);
    std::vector<std::u16string> forms{name};
    if (two) forms.push_back(local), forms.push_back(latin);
    std::vector<std::u16string> kept;
    for (const std::u16string& f : forms)
      if (recordNames.count(f) != 0) kept.push_back(f);
    for (const std::u16string& f : forms)
      for (const std::u16string& r : recordNames) {
        const size_t body =
            r.compare(0, std::size(kLorryPrefix) - 1, kLorryPrefix) == 0 ? std::size(kLorryPrefix) - 1 : 0;
        const std::u16string rest = r.substr(body);
        if (!rest.empty() && rest.size() < f.size() && f.compare(0, rest.size(), rest) == 0 && f[rest.size()] == u' ')
          kept.push_back(r);
        else if (body > 0 && rest == f)
          kept.push_back(r);
      }
    if (!kept.empty() || recordNames.empty()) return kept.empty() ? std::vector<std::u16string>{name} : kept;
    if (!two) return {name};
    switch (recordScripts) {
      case Scripts::kLocal:
        return {local};
      case Scripts::kLatin:
        return {latin};
      default:
        return {name};
    }
  }

  // Which form the label records' road names take: most of them in both
  // scripts, in Chinese alone or in Latin alone.
  enum class Scripts { kBoth, kLocal, kLatin };
  Scripts recordScripts = Scripts::kBoth;
  void JudgeRecordScripts() {
    int both = 0, local = 0, latin = 0;
    std::u16string a, b;
    for (const std::u16string& r : recordNames) {
      if (SplitScripts(r, &a, &b)) {
        ++both;
        continue;
      }
      const bool wide = std::any_of(r.begin(), r.end(), [](char16_t c) { return c >= 0x2E80; });
      ++(wide ? local : latin);
    }
    recordScripts = both >= local && both >= latin ? Scripts::kBoth : (local >= latin ? Scripts::kLocal : Scripts::kLatin);
  }

  // The named roads of the view's road cells offered to the label pass, the
  // higher classes first and the longer stretches of a class before the
  // shorter; each is laid by OfferedRoadName.
  void OfferRoadNames() {
    if (v->Kind() == kViewKindPerspective) return;
    const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
    const int layer = s.roadLayer == 23 ? 23 : 2;
    const int16_t roadKind = layer == 23 ? 17 : 5;
    int32_t cells[kCellCapacity];
    int32_t count = kCellCapacity;
    if (tmq_tile_ListViewCells(r, layer == 23 ? kCellKindRoadNet : kCellKindRoads, v, cells, &count) != 0) return;
    struct Offer {
      int32_t cls;
      double length;
      std::u16string name;
      std::vector<RoadPoint> screen;
    };
    std::vector<Offer> offers;
    const int32_t scale = tmq_tile_FilterScale(r, v);
    const TmqViewMapRect& m = v->mapRect;
    tmq_tile_DrawPassCells(r, cells, count, layer, [&](TmqDalCell& cell) {
      const int32_t cls = cell.group.word;
      if (cell.group.type != roadKind) return false;
      const bool visible = roadKind == 5 ? cell.group.attrs16 != 0 && tmq_tile_IsVisibleAtZoom(cell.group.attrs16, scale, cls) != 0
                                         : cell.group.attrs32 != 0 &&
                                               tmq_tile_IsInScaleBand(static_cast<uint32_t>(cell.group.attrs32), scale) != 0;
      if (!visible || tmq_tile_IsClassShown(r, roadKind, cls) == 0) return false;
      if (!Labelled(ColoursOf(r, v, true, cls).text)) return false;
      while (tmq_dal_next_record(&cell) != nullptr && offers.size() < kMaxOffers) {
        const ByteSpan rec = tmq_tile_CurrentRecord(&cell);
        if (!rec.has(0, roadKind == 17 ? road_record::kSizeKind17 : road_record::kSizeKind5)) continue;
        const uint32_t flags = rec.u32(road_record::kFlags);
        const int32_t points = rec.i16(road_record::kPointCount);
        if (((flags >> kUnlabelledShift) & 0xFu) == 1 || points < 2 || points > kMaxFeaturePoints) continue;
        int32_t box[4];
        tmq_tile_TransformRect(&cell, rec, road_record::kBox, box);
        if (box[2] < m.minX || box[0] > m.maxX || box[3] < m.minY || box[1] > m.maxY) continue;
        const int64_t at = roadKind == 17 ? rec.i32(road_record::kNameOffset, -1)
                                          : (rec.u16(road_record::kNameOffset, 0xFFFF) == 0xFFFF
                                                 ? -1
                                                 : rec.u16(road_record::kNameOffset));
        char16_t name[kMaxRoadChars + 2] = {};
        if (at < 0 || tmq_tile_CopyPoolText(&cell, at, name, kMaxRoadChars + 1) <= 0 || name[0] == 0) continue;
        const uint8_t* pts = tmq_tile_PoolPoints(&cell, rec.i32(road_record::kFirstPoint, -1), points);
        if (pts == nullptr) continue;
        Offer o{cls, 0, {}, {}};
        for (int k = 0; k <= kMaxRoadChars && name[k] != 0; ++k) o.name.push_back(name[k]);
        o.screen.resize(static_cast<size_t>(points));
        bool ok = true;
        for (int32_t k = 0; k < points && ok; ++k) {
          int32_t mx = 0, my = 0;
          tmq_dal_decode_point(&cell, rd_u16(pts + 4 * k), rd_u16(pts + 4 * k + 2), &mx, &my);
          o.screen[k].mx = mx, o.screen[k].my = my;
          ok = tmq_tile_MapToScreen(v, mx, my, &o.screen[k].x, &o.screen[k].y) == 0;
          if (ok && k > 0) o.length += std::hypot(o.screen[k].x - o.screen[k - 1].x, o.screen[k].y - o.screen[k - 1].y);
        }
        if (ok) offers.push_back(std::move(o));
      }
      return true;
    });
    // A road is stored as many records, one between two junctions: the records of
    // one name and class that meet end to end are joined into one line first.
    auto meets = [](const RoadPoint& a, const RoadPoint& b) {
      return std::abs(a.x - b.x) <= 3 && std::abs(a.y - b.y) <= 3;
    };
    std::vector<bool> used(offers.size(), false);
    std::vector<Offer> joined;
    for (size_t i = 0; i < offers.size(); ++i) {
      if (used[i]) continue;
      used[i] = true;
      Offer chain = std::move(offers[i]);
      for (bool grew = true; grew;) {
        grew = false;
        for (size_t j = i + 1; j < offers.size(); ++j) {
          Offer& o = offers[j];
          if (used[j] || o.cls != chain.cls || o.name != chain.name) continue;
          std::vector<RoadPoint>& c = chain.screen;
          if (meets(c.back(), o.screen.front())) {
            c.insert(c.end(), o.screen.begin() + 1, o.screen.end());
          } else if (meets(c.back(), o.screen.back())) {
            c.insert(c.end(), o.screen.rbegin() + 1, o.screen.rend());
          } else if (meets(c.front(), o.screen.back())) {
            c.insert(c.begin(), o.screen.begin(), o.screen.end() - 1);
          } else if (meets(c.front(), o.screen.front())) {
            c.insert(c.begin(), o.screen.rbegin(), o.screen.rend() - 1);
          } else {
            continue;
          }
          chain.length += o.length;
          used[j] = true;
          grew = true;
        }
      }
      joined.push_back(std::move(chain));
    }
    offers = std::move(joined);
    std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) {
      return a.cls != b.cls ? a.cls < b.cls : a.length > b.length;
    });
    for (const Offer& o : offers) {
      if (tmq_tile_DrawCancelled(r)) return;
      // A name in two scripts that does not fit whole is tried in each script
      // alone (the Chinese name first), each a whole name; a road named nearby
      // in any of its forms is not named again.
      const RoadPoint* line = o.screen.data();
      const int points = static_cast<int>(o.screen.size());
      const Box near = ScreenBox(o.screen);
      if (NamedNearby(o.name, near)) continue;
      for (const std::u16string& form : NameForms(o.name)) {
        if (OfferedRoadName(form.c_str(), o.cls, line, points)) {
          offeredNames.emplace_back(o.name, labels->drawn.back());
          break;
        }
      }
    }
  }

  // Lays the characters of a road name (screen positions in charX, charY, read
  // from the first) out for this scale, every character inside the window. The
  // stored positions are one per character along the road for one scale: where
  // the line through them is longer than the name needs, the characters go
  // along it at their own advance, the name centred on the line or slid along
  // it until it lies inside the window (a name of full-width characters alone
  // keeps the stored places); where it is shorter they stay where they are
  // (shorter than half the name: the name does not fit this scale). A name
  // mostly of half-width (Latin) letters along a steep road is written across
  // it, level, its middle on the line: letters one under another cannot be
  // read. False when no place keeps the name whole.
  bool LayAlongRoad(TmqDrawnLabel* d, const TmqWindowRect& clip) const {
    const int n = d->charCount, size = d->charSize;
    double adv[kMaxRoadChars], total = 0;
    int half = 0;
    for (int k = 0; k < n; ++k) {
      adv[k] = tmq_tile_GlyphAdvance(d->text[k], size);
      total += adv[k];
      half += d->text[k] < 256;
    }
    double at[kMaxRoadChars] = {0};
    for (int k = 1; k < n; ++k) at[k] = at[k - 1] + std::hypot(d->charX[k] - d->charX[k - 1], d->charY[k] - d->charY[k - 1]);
    const double length = at[n - 1];
    if (n >= 2 && 2 * length < total) return false;
    auto point_at = [&](double s, double* x, double* y) {
      int k = 1;
      while (k + 1 < n && at[k] < s) ++k;
      if (n < 2) {
        *x = d->charX[0], *y = d->charY[0];
        return;
      }
      const double seg = at[k] - at[k - 1], t = seg > 0 ? std::clamp((s - at[k - 1]) / seg, 0.0, 1.0) : 0;
      *x = d->charX[k - 1] + t * (d->charX[k] - d->charX[k - 1]), *y = d->charY[k - 1] + t * (d->charY[k] - d->charY[k - 1]);
    };
    const bool steep = n >= 2 && std::abs(d->charY[n - 1] - d->charY[0]) > std::abs(d->charX[n - 1] - d->charX[0]);
    // Names of full-width (Chinese) characters keep their stored places: spread
    // along the road they read as well as close together.
    const bool level = steep && 2 * half >= n, along = !level && half > 0 && total <= length;
    int32_t cx[kMaxRoadChars], cy[kMaxRoadChars];
    // The name with its middle at `mid` along the line: true when it lies inside the window.
    auto lay = [&](double mid) {
      double x = 0, y = 0, s = mid - total / 2, mx, my;
      point_at(mid, &mx, &my);
      for (int k = 0; k < n; s += adv[k], ++k) {
        if (level) {
          x = mx - total / 2 + (s - (mid - total / 2)) + adv[k] / 2, y = my;
        } else if (along) {
          point_at(s + adv[k] / 2, &x, &y);
        } else {
          x = d->charX[k], y = d->charY[k];
        }
        cx[k] = static_cast<int32_t>(std::lround(x)), cy[k] = static_cast<int32_t>(std::lround(y));
        const int32_t a = tmq_tile_GlyphAdvance(d->text[k], size);
        const int32_t l = cx[k] - a / 2, t = cy[k] - size / 2;
        if (l < clip.left || t < clip.top || l + a - 1 > clip.right || t + size - 1 > clip.bottom) return false;
      }
      return true;
    };
    // How far the middle may move from the line's middle: along the line, while
    // the name stays on it; a level name, while its middle does.
    const double room = level ? length / 2 : (along ? (length - total) / 2 : 0), step = std::max(2, size / 2);
    bool placed = lay(length / 2);
    for (double off = step; !placed && off <= room; off += step)
      placed = lay(length / 2 - off) || lay(length / 2 + off);
    if (!placed) return false;
    if (!level && !along) return true;  // the stored places, map points and all
    for (int k = 0; k < n; ++k) {
      d->charX[k] = cx[k], d->charY[k] = cy[k];
      tmq_tile_ScreenToMap(v, d->charX[k], d->charY[k], &d->mapX[k], &d->mapY[k]);
    }
    return true;
  }

  // A point label is shown whole or not at all: its box inside the window.
  bool InsideWindow(const Box& b) const {
    const TmqWindowRect& clip = r->windows[window].clip;
    return b.l >= clip.left && b.t >= clip.top && b.r <= clip.right && b.b <= clip.bottom;
  }

  // True when a label of the same kind and text was drawn in this frame within
  // kRepeatGap pixels of this one's box: a name (of the POIs along one road, of
  // a road in neighbouring cells) is not shown again close by.
  bool RepeatsNearby(const TmqDrawnLabel& d) const {
    for (const TmqDrawnLabel& o : labels->drawn) {
      if (o.kind != d.kind || std::char_traits<char16_t>::compare(o.text, d.text, std::size(d.text)) != 0) continue;
      const double gx = std::max({0, o.box[0] - d.box[2], d.box[0] - o.box[2]});
      const double gy = std::max({0, o.box[1] - d.box[3], d.box[1] - o.box[3]});
      if (std::hypot(gx, gy) < kRepeatGap) return true;
    }
    return false;
  }

  // Starts the drawn record of a label at a point: its kind, class, cell and
  // whole name, and the point's screen position. The name's length, or -1 when
  // the point does not project into the view.
  int PointLabel(const TmqDalCell* cell, int32_t cellId, const TmqLabelRecord& rec, int kind, TmqDrawnLabel* d,
                 int32_t* x, int32_t* y) {
    d->kind = kind;
    d->classCode = rec.ClassCode();
    d->cellId = cellId;
    const int n = RecordText(cell, rec, d->text, static_cast<int>(std::size(d->text)), true);
    int32_t mx = 0, my = 0;
    tmq_dal_decode_point(cell, rec.x, rec.y, &mx, &my);
    if (tmq_tile_MapToScreen(v, mx, my, x, y) != 0) return -1;
    d->anchor[0] = *x, d->anchor[1] = *y;
    return n;
  }

  void Shield(const TmqDalCell* cell, int32_t cellId, const TmqLabelRecord& rec) {
    TmqDrawnLabel d;
    const char16_t* text = d.text;
    int32_t x = 0, y = 0;
    const int n = PointLabel(cell, cellId, rec, kLabelKindShield, &d, &x, &y);
    if (n <= 0 || !Labelled(TextColour(r, v, true, rec.ClassCode()))) return;
    int w = 0, h = 0;
    if (e->shieldSizeHook != nullptr) e->shieldSizeHook(e, v->scale, rec.ClassCode(), text, n, &w, &h);
    if (w <= 0 || h <= 0) return;
    // The box the engine placed: centred on the anchor, one pixel of margin.
    d.box[0] = x - w / 2 - 1, d.box[1] = y - h / 2 - 1, d.box[2] = x - w / 2 + w, d.box[3] = y - h / 2 + h;
    const Box box{d.box[0], d.box[1], d.box[2], d.box[3]};
    if (!InsideWindow(box) || RepeatsNearby(d) || !Claim(&box, 1)) return;
    // Road numbers the renderer's shield sets draw; any other on a plain plate.
    if (e->shieldDrawHook != nullptr && e->shieldDrawHook(e, rec.ClassCode(), text, n, x, y, window) == 0) {
      labels->drawn.push_back(d);
      return;
    }
    const TmqMapPoint plate[5] = {{d.box[0] + 1, d.box[1] + 1},
                                  {d.box[2], d.box[1] + 1},
                                  {d.box[2], d.box[3]},
                                  {d.box[0] + 1, d.box[3]},
                                  {d.box[0] + 1, d.box[1] + 1}};
    tmq_tile_FillPolygon(r, plate, 5, 0, kShieldPlate, kShieldPlate, 0, 0, 4, nullptr, nullptr, window);
    // The number in the font of the road's label style when it fits the plate with a
    // pixel to spare above and below; else as tall as the plate allows.
    int32_t size = 0;
    if (r->style == nullptr || tmq_tile_GetLabelFont(r->style, v, true, rec.ClassCode(), true, &size, nullptr) < 0 ||
        size <= 0 || size > h - 2)
      size = std::max(8, h - 4);
    const int32_t tw = tmq_tile_MeasureStyledText(text, size);
    Text(kStylePlain, x - tw / 2, y - size / 2, text, kShieldText, kShieldText, size);
    labels->drawn.push_back(d);
  }

  void PoiName(const TmqDalCell* cell, int32_t cellId, const TmqLabelRecord& rec, int position) {
    TmqDrawnLabel d;
    int32_t x = 0, y = 0;
    const int n = PointLabel(cell, cellId, rec, kLabelKindPoint, &d, &x, &y);
    if (n < 0) return;
    int tw = 0, th = 0, outline = 0, iw = 0, ih = 0;
    tmq_tile_MeasurePointText(e, cell, &rec, &tw, &th, &outline);
    const int32_t cls = tmq_tile_MapLabelClass(e, rec.ClassCode());
    if (e->iconSizeHook != nullptr) e->iconSizeHook(e, v->scale, cls, &iw, &ih);
    if (position == 0 || n == 0) return;  // the icon alone: the point pass draws it
    const LabelColours colours = ColoursOf(r, v, false, rec.ClassCode());
    const uint32_t colour = colours.text;
    if (!Labelled(colour)) return;
    int32_t corner[2];
    tmq_tile_TextBoxAt(x, y, tw, th, iw, ih, position, corner, nullptr);
    d.box[0] = corner[0], d.box[1] = corner[1], d.box[2] = corner[0] + tw - 1, d.box[3] = corner[1] + th - 1;
    const Box box{d.box[0], d.box[1], d.box[2], d.box[3]};
    if (!InsideWindow(box) || RepeatsNearby(d) || !Claim(&box, 1)) return;
    int size = 0, ol = 0;
    tmq_tile_PointTextFont(e, v, cls, &size, &ol);
    // A style of frame kind 3 puts the name on its plate.
    const TmqTextStyle* style =
        r->style != nullptr ? tmq_tile_GetLabelTextStyle(r->style, v, rec.ClassCode(), true) : nullptr;
    tmq_tile_DrawLabelPlate(r, style, corner[0], corner[1], tw, th, window);
    // The whole name, on two lines where it holds a line feed (as measured).
    char16_t lines[2][std::size(TmqDrawnLabel{}.text)] = {};
    for (int i = 0, line = 0, at = 0; i < n; ++i) {
      if (d.text[i] == u'\n' && line == 0) {
        line = 1, at = 0;
        continue;
      }
      if (d.text[i] != u'\n') lines[line][at++] = d.text[i];
    }
    for (int line = 0; line < 2; ++line)
      if (lines[line][0] != 0)
        Text(kStyleHalo, corner[0] + outline, corner[1] + outline + line * size, lines[line], colour & 0xFFFFFF,
             colours.halo, size);
    labels->drawn.push_back(d);
  }

  // The shown labels of one kind in a cell (its result cached by the engine).
  void Cell(int32_t cellId, int kind) {
    if (tmq_tile_OpenLabelRefs(e, cellId, v, kind) != 0) return;
    TmqDalCell cell{};
    if (e->source.load == nullptr || e->source.load(e->source.context, cellId, &cell) != 0) return;
    tmq_tile_HoldLabelTables(&cell);
    uint32_t entry = 0;
    while (tmq_tile_NextLabelRef(e, &entry) == 0) {
      TmqLabelRecord rec;
      if (tmq_label_EntryKind(entry) != kind ||
          tmq_tile_GetLabelRecord(e, &cell, kind, tmq_label_EntryIndex(entry), &rec) == nullptr)
        continue;
      switch (kind) {
        case kLabelKindLine:
          RoadName(&cell, cellId, rec);
          break;
        case kLabelKindShield:
          Shield(&cell, cellId, rec);
          break;
        default:
          PoiName(&cell, cellId, rec, tmq_label_EntryDisplayKind(entry));
          break;
      }
    }
    tmq_tile_DropLabelTables(&cell);
    if (e->source.release != nullptr) e->source.release(e->source.context, &cell);
  }
};

// A scripted run hears the shields a pass drew (number and box) with the
// road-number mode it drew under, and the number of POI names it drew,
// whenever they change.
void JournalShields(const TmqTileRenderer* r, const TmqMapLabels& labels, int window) {
  if (!plat::journal_active()) return;
  static std::string heard;
  std::string shields;
  int listed = 0, points = 0;
  for (const TmqDrawnLabel& d : labels.drawn) {
    if (d.kind == kLabelKindPoint) ++points;
    if (d.kind != kLabelKindShield || listed == kJournalledShields) continue;
    shields += listed++ == 0 ? "{" : ",{";
    shields += "\"text\":" + plat::json_quote(std::u16string(d.text)) + ",\"box\":[" + std::to_string(d.box[0]) + "," +
               std::to_string(d.box[1]) + "," + std::to_string(d.box[2]) + "," + std::to_string(d.box[3]) + "]}";
  }
  const std::string fields = "\"window\":" + std::to_string(window) + ",\"road_number_mode\":" +
                             std::to_string((r->display.labelFlags >> kRoadNumberModeShift) & 3u) +
                             ",\"shields\":[" + shields + "],\"poi_names\":" + std::to_string(points);
  if (fields == heard) return;
  heard = fields;
  plat::journal_event("label_pass_shields", fields);
}

}  // namespace

TmqLabelEngine* tmq_tile_MapLabelEngine(TmqTileRenderer* r) {
  TmqMapLabels* l = Labels(r);
  if (l == nullptr) return nullptr;
  if (!l->engineReady) {
    if (tmq_tile_LabelEngineInit(&l->engine, r) != 0) return nullptr;
    tmq_tile_InstallShieldCallbacks(&l->engine);
    l->engineReady = true;
  }
  return &l->engine;
}

bool tmq_tile_SetLabelKeepOut(TmqTileRenderer* r, const int32_t (*boxes)[4], int count) {
  TmqMapLabels* labels = Labels(r);
  if (labels == nullptr) return false;
  std::vector<Box> list;
  // Half of the pass's room at most: the frame's own labels keep the rest.
  for (int i = 0; boxes != nullptr && i < count && list.size() < kCollisionCapacity / 2; ++i)
    if (boxes[i][2] >= boxes[i][0] && boxes[i][3] >= boxes[i][1])
      // Claim meets a label's inclusive box with a strict test: the control's
      // box one pixel wider each side keeps off even a label's edge pixel.
      list.push_back(Box{boxes[i][0] - 1, boxes[i][1] - 1, boxes[i][2] + 1, boxes[i][3] + 1});
  const auto same = [](const Box& a, const Box& b) { return a.l == b.l && a.t == b.t && a.r == b.r && a.b == b.b; };
  if (std::equal(list.begin(), list.end(), labels->keepOut.begin(), labels->keepOut.end(), same)) return false;
  labels->keepOut = std::move(list);
  return true;
}

int tmq_tile_DrawPlacedLabels(TmqTileRenderer* r, TmqTileView* v, int window) {
  if (r == nullptr || v == nullptr) return 0;
  TmqMapLabels* labels = Labels(r);
  if (labels == nullptr) return 0;
  labels->drawn.clear();
  labels->taken.assign(labels->keepOut.begin(), labels->keepOut.end());
  if ((r->display.labelFlags & 3u) == 0) return 0;
  if (tmq_tile_CheckWindow(r, window) != 0) return 0;
  TmqLabelEngine* e = tmq_tile_MapLabelEngine(r);
  if (e == nullptr) return kLabelNoMemory;
  // The label records' shields follow the display's road-number mode (display
  // word 0 bits 2-3, the option keeping its bit 0); a switch resets the cached
  // placements.
  tmq_tile_SetLabelOption(e, kLabelOptionShields, (r->display.labelFlags >> kRoadNumberModeShift) & 3u);
  e->host.viewAreaOnly = true;  // a frame needs the labels of what it shows, not of whole cells
  int32_t cells[kCellCapacity];
  int count = kCellCapacity;
  const TmqViewMapRect& m = v->drawMapRect;
  if (tmq_dal_list_cells(kLabelListKind, kLabelCellLevel, m.minX, m.minY, m.maxX, m.maxY, &count, cells, 1) < 0)
    return kDrawCellListFailed;
  TmqMapWindow& w = r->windows[window];
  Pass p{r, v, window, labels, e, {}, {}, {}};
  p.target.window = &w;
  p.target.textClip = w.clip;
  p.target.glyphBuffer = labels->glyphs.data();
  p.target.glyphBufferSize = static_cast<int32_t>(labels->glyphs.size());
  g_glyph_memo = GlyphMemo{};
  g_glyph_memo.render = labels->renderGlyphs != nullptr ? labels->renderGlyphs : tmq_port_RenderTextGlyphs;
  p.target.renderGlyphs = MemoGlyphs;
  int placed = 0;
  for (; placed < count && !tmq_tile_DrawCancelled(r); ++placed) tmq_tile_CacheCellLabels(e, v, cells[placed]);
  for (int i = 0; i < placed; ++i) tmq_tile_LineLabelNames(e, cells[i], &p.recordNames);
  p.JudgeRecordScripts();
  // Road names of every cell first, then shields, then POI names: where labels of
  // neighbouring cells meet, the road names keep their place.
  static constexpr int kOrder[3] = {kLabelKindLine, kLabelKindShield, kLabelKindPoint};
  e->view = v;  // the sizes of the classes' styles at this view, as the engine placed them
  for (int kind : kOrder) {
    if (labels->roadsElsewhere && kind != kLabelKindPoint) continue;
    for (int i = 0; i < placed && !tmq_tile_DrawCancelled(r); ++i) p.Cell(cells[i], kind);
    // The roads the label records leave unnamed: their names along their lines.
    if (kind == kLabelKindLine && (r->display.labelFlags & 3u) != 0) p.OfferRoadNames();
  }
  e->view = nullptr;
  g_glyph_memo = GlyphMemo{};
  JournalShields(r, *labels, window);
  return 0;
}

int tmq_tile_DrawStyledTextInWindow(TmqTileRenderer* r, int kind, int32_t x, int32_t y, const char16_t* text,
                                    uint32_t colour, uint32_t frameColour, uint32_t, int sizeCode, int window) {
  if (r == nullptr || r->style == nullptr) return -2;
  return tmq_tile_DrawTextAtPixelsInWindow(r, kind, x, y, text, colour, frameColour,
                                           tmq_tile_GetFontSize(r->style, sizeCode), window);
}

int tmq_tile_DrawTextAtPixelsInWindow(TmqTileRenderer* r, int kind, int32_t x, int32_t y, const char16_t* text,
                                      uint32_t colour, uint32_t frameColour, int32_t pixels, int window) {
  TmqMapLabels* labels = Labels(r);
  if (labels == nullptr || r->style == nullptr || tmq_tile_CheckWindow(r, window) != 0) return -2;
  TmqMapWindow& w = r->windows[window];
  TmqTextTarget target;
  target.window = &w;
  target.textClip = w.clip;
  target.glyphBuffer = labels->glyphs.data();
  target.glyphBufferSize = static_cast<int32_t>(labels->glyphs.size());
  // Inside the label pass the pass's glyph memo serves; elsewhere the glyphs are rendered afresh.
  target.renderGlyphs = g_glyph_memo.render != nullptr    ? MemoGlyphs
                        : labels->renderGlyphs != nullptr ? labels->renderGlyphs
                                                          : tmq_port_RenderTextGlyphs;
  // A size without a loaded font would draw nothing: the nearest one that has a font serves.
  const int32_t size = tmq_port_ServedTextSize(pixels);
  return tmq_tile_DrawStyledText(&target, kind, x, y, text, colour, frameColour, frameColour, size);
}

int tmq_tile_DrawLabelText(TmqTileRenderer* r, const TmqTextStyle* style, int32_t x, int32_t y, const char16_t* text,
                           int window) {
  if (r == nullptr || r->style == nullptr || style == nullptr) return -2;
  int effect = style->effect;
  uint32_t colour = tmq_tile_GetColour(style->colour, r->style), outline = kNoOutline;
  if (effect > kLastTextEffect) {
    colour = 0;
  } else if (effect == kTextEffectHalo || effect == kTextEffectOutline || effect == kTextEffectHaloShadow) {
    outline = tmq_tile_GetColour(style->effectValue, r->style);
  }
  return tmq_tile_DrawStyledTextInWindow(r, effect, x, y, text, colour, outline, outline, style->size, window);
}

int tmq_tile_DrawTiltedMapLabels(TmqTileRenderer* r, TmqTileView* v, int window) {
  if (v == nullptr || v->Kind() != kViewKindPerspective) return 0;
  return tmq_tile_DrawPlacedLabels(r, v, window);
}

void tmq_tile_LeaveRoadLabelsToDynaText(TmqTileRenderer* r, bool leave) {
  if (TmqMapLabels* l = Labels(r)) l->roadsElsewhere = leave;
}

void tmq_tile_FreeMapLabels(TmqTileRenderer* r) {
  if (r == nullptr || r->mapDraw == nullptr) return;
  delete r->mapDraw->labels;
  r->mapDraw->labels = nullptr;
}

void tmq_tile_SetLabelGlyphRenderer(TmqTileRenderer* r, TmqGlyphRenderFn render) {
  TmqMapLabels* l = Labels(r);
  if (l != nullptr) l->renderGlyphs = render;
}

TmqGlyphRenderFn tmq_tile_LabelGlyphRenderer(const TmqTileRenderer* r) {
  const TmqMapLabels* l = r != nullptr && r->mapDraw != nullptr ? r->mapDraw->labels : nullptr;
  return l != nullptr ? l->renderGlyphs : nullptr;
}

const TmqDrawnLabel* tmq_tile_DrawnLabels(const TmqTileRenderer* r, int* count) {
  const TmqMapLabels* l = r != nullptr && r->mapDraw != nullptr ? r->mapDraw->labels : nullptr;
  if (count != nullptr) *count = l != nullptr ? static_cast<int>(l->drawn.size()) : 0;
  return l != nullptr && !l->drawn.empty() ? l->drawn.data() : nullptr;
}
