/*
 * Turns one road record into label placements in the bytes of its map cell. The route number and
 * the name are read first and matched against the entries the cell already has. The road's points
 * then become a thinned path in metres from the cell origin, with heights when asked for, and one
 * walk along it uses a running distance to decide where the next glyph or number goes. Finished
 * placements pass through the entry writer, whose byte counter is shared by the roads of a cell.
 * The path lives in the window's scratch buffers, so each built path overwrites the one before.
 */
#include "tile/ogl/scene/road_label_builder.h"

#include <cmath>
#include <cstring>

#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/draw/draw_settings.h"
#include "tile/dyna/dyna.h"
#include "tile/ogl/scene/line_params.h"
#include "tile/ogl/scene/line_records.h"
#include "tile/ogl/scene/road_label_cells.h"
#include "tile/ogl/scene/window_scratch.h"
#include "tile/renderer.h"
#include "tile/route/feature_accessors.h"
#include "tile/style/style_lookup.h"
#include "tile/view/mercator.h"
#include "util/byte_io.h"
#include "util/geo_types.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// More units are read than a label keeps, because a trailing part in angle brackets is cut off
// first and its opening bracket may lie beyond unit 19.
constexpr int kReadUnits = 64;           // name units read before cutting
constexpr int kRouteNoBytes = 16;        // route-number bytes read
constexpr int kDefaultGlyphPixels = 16;  // when the class has no label style
// Screen pixels between repeats; the cell's resolution turns them into metres, so at 2 metres per
// pixel the distance is 512 metres.
constexpr int32_t kRepeatPixels = 256;
constexpr int32_t kLabelClass49 = 49;
constexpr uint32_t kFormMask = 0xF;
constexpr int kSubFormShift = 16;
constexpr uint32_t kTruckSubForm = 4;
constexpr uint32_t kShortNameForm = 6;
constexpr int kShortNameUnits = 16;
constexpr char16_t kTruckSuffix[] = u"(货车)";
constexpr int kTruckSuffixUnits = 4;

// Holds the longest read, the suffix and a unit that stays zero: 64 + 4 + 1.
struct Text {
  char16_t units[kReadUnits + kTruckSuffixUnits + 1] = {};
  int32_t length = 0;
};

// The name of the record under the cursor, read no further than its pool.
Text ReadName(const TmqDalCell* cursor) {
  Text t;
  const char16_t* name = tmq_tile_GetFeatureName(cursor);
  if (name == nullptr) return t;
  const ByteSpan pool = tmq_tile_CellBlockOf(cursor, reinterpret_cast<const uint8_t*>(name));
  // Counted in whole units, so an odd last byte is never read. The name ends at a zero unit, after
  // 64 units or where the pool ends, whichever comes first.
  const int64_t room = static_cast<int64_t>(pool.size / 2);
  while (t.length < kReadUnits && t.length < room && rd_u16(pool.data + 2 * t.length) != 0) {
    t.units[t.length] = static_cast<char16_t>(rd_u16(pool.data + 2 * t.length));
    ++t.length;
  }
  return t;
}

// Pixels of a glyph of the class's label style in the window's view.
float GlyphPixels(const TmqTileRenderer* r, const TmqTileView* view, int32_t featureClass) {
  const TmqTextStyle* style =
      view != nullptr ? tmq_tile_DynaLabelStyle(r, view, featureClass + kOtherRoadClassBase, 0, true) : nullptr;
  if (style == nullptr) return kDefaultGlyphPixels;
  const int px = tmq_tile_GetFontSize(r->style, style->size);
  // An outlined glyph counts as one pixel larger, which also widens the glyph spacing along the
  // road.
  return static_cast<float>(px + (style->effect == kTextEffectOutline ? 1 : 0));
}

struct LevelHost {
  TmqTileRenderer* renderer;
  const TmqDalCell* cursor;
};

int RoadLevels(void* host, int32_t roadId, int8_t* start, int8_t* end) {
  const auto* h = static_cast<const LevelHost*>(host);
  const TmqMapDrawSettings& s = tmq_tile_DrawSettings(h->renderer);
  if (s.roadLevelHook == nullptr) return -1;
  int8_t spare = 0;
  return s.roadLevelHook(s.host, h->cursor->cell_id, roadId, start, end, &spare);
}

// The entries of one cell and the writing of new entries and placements.
class CellEntries {
 public:
  explicit CellEntries(TmqGlRoadLabelVisit* v) : v_(v), cell_(v->cell) {}

  // The entry index of the text, or -1.
  int FindName(int32_t cls, const Text& t) const {
    // The class belongs to the key: the same text on two road classes makes two entries. Comparing
    // lengths first keeps a name from matching a longer one that begins with it.
    for (int i = 0; i < cell_->NameCount(); ++i) {
      const uint8_t* e = v_->start + cell_->entries[i];
      if (rd_i32(e + kGlNameEntryClass) == cls && e[kGlNameEntryLength] == t.length &&
          std::memcmp(e + kGlNameEntryText, t.units, 2 * static_cast<size_t>(t.length)) == 0)
        return i;
    }
    return -1;
  }
  int FindNumber(const char16_t* number, int32_t units) const {
    // Numbers are matched by text alone, so an entry keeps the class of the road that wrote it
    // first, even when roads of other classes add placements.
    for (int i = 0; i < cell_->NumberCount(); ++i) {
      const uint8_t* e = v_->start + cell_->entries[kGlRoadNameEntries + i];
      if (rd_u16(e + kGlNumberEntryLength) == units &&
          std::memcmp(e + kGlNumberEntryText, number, 2 * static_cast<size_t>(units)) == 0)
        return i;
    }
    return -1;
  }
  bool NameTableFull() const { return cell_->NameCount() >= kGlRoadNameEntries; }
  bool NumberTableFull() const { return cell_->NumberCount() >= kGlRouteNumberEntries; }

  // Writes a name placement, with the entry when *index is -1: false when the
  // cell's bytes do not hold it.
  bool PutName(int* index, int32_t cls, const Text& t, const TmqGlFloatPoint* pos, const int16_t* dir) {
    const int32_t k = t.length;
    const int32_t placement = tmq_gl_NamePlacementBytes(k);
    // Entry and placement are measured together before anything is written, so a failed fit leaves
    // table and chains unchanged. A new name of 3 units takes 16 entry bytes (8 + 6, padded) and
    // 48 placement bytes (4 + 36 + 6, padded).
    const int32_t entry = *index < 0 ? kGlNameEntryText + tmq_gl_LabelTextBytes(k) : 0;
    if (!Fits(entry + placement)) return false;
    uint32_t at = Used();
    if (*index < 0) {
      uint8_t* e = v_->start + at;
      std::memset(e, 0, static_cast<size_t>(entry));
      wr_u32(e + kGlNameEntryClass, static_cast<uint32_t>(cls));
      // The added 100 keeps the remainder non-negative for negative classes: 1049 and -51 both
      // give 49.
      e[kGlNameEntryMark49] = ((cls % 100) + 100) % 100 == kLabelClass49 ? 1 : 0;
      e[kGlNameEntryLength] = static_cast<uint8_t>(k);
      for (int32_t i = 0; i < k; ++i) wr_u16(e + kGlNameEntryText + 2 * i, t.units[i]);
      *index = cell_->NameCount();
      // Needs a free slot: the builder lets a name with index -1 come here only when the name
      // table was not full.
      cell_->entries[*index] = at;
      cell_->SetNameCount(*index + 1);
      at += static_cast<uint32_t>(entry);
    } else {
      // The first placement lies directly behind the entry's text, so the head of the chain
      // follows from the entry's offset and the text length without being stored.
      Link(cell_->entries[*index] + kGlNameEntryText + tmq_gl_LabelTextBytes(k), at);
    }
    uint8_t* p = v_->start + at;
    // Zeroing sets the next offset to 0, the end of the chain, and clears the padding behind an
    // odd number of directions.
    std::memset(p, 0, static_cast<size_t>(placement));
    uint8_t* q = p + kGlPlacementPoints;
    for (int32_t i = 0; i < k; ++i, q += sizeof(TmqGlFloatPoint)) std::memcpy(q, &pos[i], sizeof(TmqGlFloatPoint));
    for (int32_t i = 0; i < k; ++i, q += 2) wr_u16(q, static_cast<uint16_t>(dir[i]));
    *v_->bytesUsed += entry + placement;
    return true;
  }
  bool PutNumber(int* index, int32_t cls, const char16_t* number, int32_t m, const TmqGlFloatPoint& at3) {
    const int32_t entry = *index < 0 ? kGlNumberEntryText + tmq_gl_LabelTextBytes(m) : 0;
    if (!Fits(entry + kGlNumberPlacementBytes)) return false;
    uint32_t at = Used();
    if (*index < 0) {
      uint8_t* e = v_->start + at;
      std::memset(e, 0, static_cast<size_t>(entry));
      wr_u32(e + kGlNumberEntryClass, static_cast<uint32_t>(cls));
      wr_u16(e + kGlNumberEntryLength, static_cast<uint16_t>(m));
      for (int32_t i = 0; i < m; ++i) wr_u16(e + kGlNumberEntryText + 2 * i, number[i]);
      *index = cell_->NumberCount();
      // Numbers share the offset table with the names and begin behind the last name slot.
      cell_->entries[kGlRoadNameEntries + *index] = at;
      cell_->SetNumberCount(*index + 1);
      at += static_cast<uint32_t>(entry);
    } else {
      Link(cell_->entries[kGlRoadNameEntries + *index] + kGlNumberEntryText + tmq_gl_LabelTextBytes(m), at);
    }
    uint8_t* p = v_->start + at;
    wr_u32(p + kGlPlacementNext, 0);
    std::memcpy(p + kGlPlacementPoints, &at3, sizeof(at3));
    *v_->bytesUsed += entry + kGlNumberPlacementBytes;
    return true;
  }

 private:
  uint32_t Used() const { return static_cast<uint32_t>(*v_->bytesUsed); }
  bool Fits(int32_t bytes) const { return static_cast<int64_t>(*v_->bytesUsed) + bytes <= v_->bytesLeft; }
  // Links a placement at the end of the chain that starts at first.
  void Link(uint32_t first, uint32_t placement) {
    // Offset 0 can mark the end because the cell's data starts with an entry, never with a
    // placement.
    uint32_t at = first;
    for (;;) {
      const int32_t next = rd_i32(v_->start + at + kGlPlacementNext);
      if (next == 0) break;
      at = static_cast<uint32_t>(next);
    }
    wr_u32(v_->start + at + kGlPlacementNext, placement);
  }

  TmqGlRoadLabelVisit* v_;
  TmqGlRoadLabelCell* cell_;
};

double StartGap(const TmqTileRenderer* r) {
  return r->glScene.roadLabels != nullptr ? r->glScene.roadLabels->startGap : 0;
}

// Whole degrees from 0 to 359, counted from the x axis towards y, with the fraction dropped:
// straight down is -90 and becomes 270.
int16_t Degrees(double dx, double dy) {
  int deg = static_cast<int>(std::atan2(dy, dx) * 180.0 / kPi);
  if (deg < 0) deg += 360;
  return static_cast<int16_t>(deg);
}

}  // namespace

// The cursor must stand on a record of a road group, and userData must be the visit of the cell
// being built. When the arena cannot take the next placement the road ends there, and placements
// already written stay valid.
int tmq_gl_BuildRoadLabel(TmqTileFeatureQuery* visit, TmqTileRenderer* r, TmqDalCell* cursor) {
  if (visit == nullptr || r == nullptr || cursor == nullptr || visit->userData == nullptr) return TMQ_GL_LINE_BAD;
  const int kind = cursor->group.type;
  if (kind != kGlLineRecordRoad && kind != kGlLineRecordRoadNewer) return TMQ_GL_LINE_BAD;
  if (visit->windowIndex < 0 || visit->windowIndex >= kMapWindowCount) return TMQ_GL_LINE_BAD;
  TmqGlWindowScratch* scratch = r->windows[visit->windowIndex].glScratch;
  auto* v = static_cast<TmqGlRoadLabelVisit*>(visit->userData);
  TmqGlRoadLabelCell* cell = v->cell;
  if (scratch == nullptr || cell == nullptr || v->start == nullptr || v->bytesUsed == nullptr) return TMQ_GL_LINE_BAD;

  // The road record.
  const ByteSpan rec = tmq_tile_CurrentRecord(cursor);
  const ByteSpan pool = tmq_tile_CellBlockOf(cursor, cursor->points);
  LevelHost host{r, cursor};
  TmqGlLineRecord road;
  const int32_t read = tmq_gl_ReadLineRecord(kind, rec, pool, cursor->group.word, &RoadLevels, &host,
                                             reinterpret_cast<uint8_t*>(scratch->cutRing),
                                             static_cast<int32_t>(sizeof(scratch->cutRing)), &road);
  if (read == TMQ_GL_LINE_SKIP) return 0;
  if (read != 0) return read;
  const int32_t cls = cursor->group.word;
  const uint32_t form = road.flagWord & kFormMask;
  // Only the newer record kind has a sub-form read from its flag word; for the other it is 0, so
  // the truck suffix is never added there.
  const uint32_t subForm = kind == kGlLineRecordRoadNewer ? (road.flagWord >> kSubFormShift) & kFormMask : 0;
  CellEntries entries(v);

  // The route number.
  char16_t number[kRouteNoBytes / 2] = {};
  int32_t numberBytes = kRouteNoBytes;
  if (tmq_tile_GetFeatureRouteNo(cursor, number, &numberBytes) != 0) numberBytes = 0;
  const int32_t numberUnits = numberBytes / 2;
  int numberIndex = -1;
  bool hasNumber = false;
  if (tmq_tile_RoadNumbersOn(r) && numberUnits > 0) {
    numberIndex = entries.FindNumber(number, numberUnits);
    // A full table stops only new texts. A number that already has an entry can still get more
    // placements.
    hasNumber = numberIndex >= 0 || !entries.NumberTableFull();
  }

  // The name.
  Text name;
  int nameIndex = -1;
  bool hasName = false;
  if (tmq_tile_RoadNamesOn(r)) name = ReadName(cursor);
  if (name.length > 0) {
    // The cut goes to the last opening bracket: "AB<C>" becomes "AB". Without an opening bracket
    // the name stays whole.
    if (name.length > 2 && name.units[name.length - 1] == u'>') {
      for (int32_t i = name.length - 1; i >= 0; --i) {
        if (name.units[i] == u'<') {
          name.length = i;
          break;
        }
      }
    }
    // The suffix is added only when the whole label still fits, so to names of up to 15 units; a
    // longer one goes without it instead of showing half of it.
    if (subForm == kTruckSubForm && name.length + kTruckSuffixUnits <= kGlRoadLabelTextUnits) {
      std::memcpy(name.units + name.length, kTruckSuffix, sizeof(char16_t) * kTruckSuffixUnits);
      // This form drops the whole road, route number included, when its name has fewer than 16
      // units.
      name.length += kTruckSuffixUnits;
    } else if (form == kShortNameForm && name.length < kShortNameUnits) {
      return 0;
    }
    // The label buffer holds 19 units: longer names are shortened.
    if (name.length > kGlRoadLabelTextUnits) name.length = kGlRoadLabelTextUnits;
    if (name.length > 0) {
      // The lookup has to follow the cutting and the suffix, since entries store the final text.
      nameIndex = entries.FindName(cls, name);
      hasName = nameIndex >= 0 || !entries.NameTableFull();
    }
  }
  if (!hasName && !hasNumber) return 0;

  // The path: points at least one glyph advance apart, the last always kept.
  const float advance =
      GlyphPixels(r, r->windows[visit->windowIndex].view, cls) * static_cast<float>(cell->resolutionY);
  const double repeat = kRepeatPixels * cell->resolutionX;
  // Written as negations so that NaN is refused too. With a repeat of 0 the number branch of the
  // layout would never use up its run.
  if (!(advance > 0) || !(repeat > 0)) return 0;
  TmqGlFloatPoint* p = scratch->points;
  float* len = scratch->lengths;
  int32_t n = 0;
  double total = 0;
  for (int32_t i = 0; i < road.count; ++i) {
    const uint8_t* q = road.points + static_cast<size_t>(i) * kGlCellPointBytes;
    int32_t x = 0, y = 0;
    tmq_dal_decode_point(cursor, rd_u16(q + kGlCellPointX), rd_u16(q + kGlCellPointY), &x, &y);
    double mx = 0, my = 0;
    tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, &mx, &my);
    // The origin is subtracted in double before narrowing: a float near 12,000,000 metres can only
    // step by whole metres, while offsets within a cell keep their fractions.
    const TmqGlFloatPoint f{static_cast<float>(mx - cell->originX), static_cast<float>(my - cell->originY), 0.0f};
    if (n == 0) {
      p[0] = f, len[0] = 0, n = 1;
      continue;
    }
    const double d = std::hypot(static_cast<double>(f.x) - p[n - 1].x, static_cast<double>(f.y) - p[n - 1].y);
    // The distance is taken from the last kept point. With an advance of 32 metres, points at 0,
    // 10, 40 and 45 leave 0, 40 and 45: 10 is too near, and 45 stays as the road's end.
    if (i == road.count - 1 || d >= advance) {
      p[n] = f, len[n] = static_cast<float>(d), ++n;
      total += d;
    }
  }
  const int32_t k = hasName ? name.length : 0;
  if (n < 2 || (total < k * static_cast<double>(advance) && !hasNumber)) return 0;

  // Heights along the path.
  if ((visit->flags & kGlRoadLabelHeights) != 0) {
    const float h0 = tmq_gl_LevelHeight(r, road.startLevel), h1 = tmq_gl_LevelHeight(r, road.endLevel);
    double along = 0;
    for (int32_t i = 0; i < n; ++i) {
      along += len[i];
      // Height follows the distance walked, not the point index: 50 metres into a path of 200 that
      // climbs from 0 to 8, z is 2.
      p[i].z =
          road.startLevel == road.endLevel || total <= 0 ? h0 : static_cast<float>(h0 + (h1 - h0) * (along / total));
    }
  }

  // Layout along the path.
  TmqGlFloatPoint glyphs[kGlRoadLabelTextUnits];
  int16_t dirs[kGlRoadLabelTextUnits];
  const double nameLength = k * static_cast<double>(advance);
  // run is the distance walked past the spot where the next label is due, negative while that spot
  // lies ahead. At 1 metre per pixel a long road starts at -85.3; a first segment of 200 metres
  // raises run to 114.7, so the label begins 85.3 metres in.
  double run = total > 1.5 * nameLength ? -repeat / 3 : -0.5 * StartGap(r) * cell->resolutionX;
  // The name goes first unless it already has an entry in the cell and the number has none; then
  // the number does, so that a new text is not held back by a repeated one.
  bool nameDue = hasName && !(nameIndex >= 0 && hasNumber && numberIndex < 0);
  int32_t g = 0, nameBegan = 0;
  for (int32_t s = 1; s < n; ++s) {
    const double dx = static_cast<double>(p[s].x) - p[s - 1].x, dy = static_cast<double>(p[s].y) - p[s - 1].y,
                 dz = static_cast<double>(p[s].z) - p[s - 1].z;
    const double l = len[s];
    // The last point is kept even when it equals the one before, and a segment of length 0 would
    // divide by zero below.
    if (!(l > 0)) continue;
    run += l;
    int32_t onSegment = 0, firstHere = -1;
    double f = 0;
    while (run > 0) {
      if (nameDue) {
        bool complete = false;
        // A name's first glyph needs a full advance of free road. Later ones need half, which on a
        // straight road still puts the glyph's centre on the segment.
        while ((g == 0 ? 1 : 2) * run >= advance) {
          double bend = 1;
          if (onSegment == 0) {
            f = (l - run) / l;
            // For a name carried over a corner, b points back along the previous segment. A
            // straight road gives a cosine of -1 and bend 1, a right angle gives 0 and bend 2.
            // With an advance of 20 metres the centre then lies 10 or 20 metres past the corner
            // and the glyph uses up 20 or 30, which keeps it clear of the glyph before the turn.
            if (g > 0 && s >= 2) {
              const double bx = static_cast<double>(p[s - 2].x) - p[s - 1].x,
                           by = static_cast<double>(p[s - 2].y) - p[s - 1].y;
              const double bl = std::hypot(bx, by);
              if (bl > 0) bend = 2 - std::fabs((dx * bx + dy * by) / (l * bl));
            }
          }
          const double h = advance / (2 * l), t = f + bend * h;
          glyphs[g] = {static_cast<float>(p[s - 1].x + dx * t), static_cast<float>(p[s - 1].y + dy * t),
                       static_cast<float>(p[s - 1].z + dz * t)};
          dirs[g] = onSegment == 0 || g == 0 ? Degrees(dx, dy) : dirs[g - 1];
          if (g == 0) nameBegan = s;
          if (firstHere < 0) firstHere = g;
          run -= (bend + 1) * advance / 2;
          f = t + h;
          ++g, ++onSegment;
          if (g == k) {
            // Only a complete name is written; glyphs still waiting when the path ends are
            // dropped. The call also sets nameIndex, so later repeats are linked to the same
            // entry.
            if (!entries.PutName(&nameIndex, cls, name, glyphs, dirs)) return 0;
            g = 0, onSegment = 0, firstHere = -1;
            // With a number present the two take turns at half the distance, 128 pixels apart.
            run -= hasNumber ? repeat / 2 : repeat;
            if (hasNumber) nameDue = false;
            complete = true;
            break;
          }
        }
        // The negative run is the gap to the next label; going on to the code below would reset it
        // to 0.
        if (complete) continue;
        // The next glyph does not fit on this segment.
        if (onSegment == 0) {
          g = 0;  // the name starts again on the next segment
        } else if (run > 0 && run < advance) {
          // Spreads the slack at the segment's end. With 6 metres left, a name that began here
          // moves the full 6 up to the corner, while one that came round an earlier corner moves 3
          // and leaves equal room at both ends.
          const double shift = (nameBegan == s ? run : run / 2) / l;
          for (int32_t i = firstHere; i < g; ++i) {
            glyphs[i].x += static_cast<float>(dx * shift);
            glyphs[i].y += static_cast<float>(dy * shift);
            glyphs[i].z += static_cast<float>(dz * shift);
          }
        }
        // A leftover must not reach the next segment: 6 metres carried into one of 50 would make
        // run 56 and start the glyph 6 metres before the corner.
        run = 0;
      } else {
        const double t = (l - run) / l;
        const TmqGlFloatPoint at{static_cast<float>(p[s - 1].x + dx * t), static_cast<float>(p[s - 1].y + dy * t),
                                 static_cast<float>(p[s - 1].z + dz * t)};
        if (!entries.PutNumber(&numberIndex, cls, number, numberUnits, at)) return 0;
        // A number takes up no length of its own, so the gap is measured from its point.
        run -= hasName ? repeat / 2 : repeat;
        if (hasName) nameDue = true;
      }
    }
  }
  return 0;
}
