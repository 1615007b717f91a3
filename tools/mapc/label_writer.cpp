// The label block of map layer 22 and its production from a map model.
#include "mapc/label_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mapc/byte_buf.h"
#include "mapc/map_grid.h"

namespace mapc {
namespace {

constexpr std::size_t kLabelFieldsEnd = 76;  // marker at 48, table offsets at 60..72
constexpr std::size_t kGroupEntry = 28;
constexpr std::size_t kRecord = 12;
constexpr std::size_t kMaxTextUnits = 0xFFFF;

}  // namespace

uint32_t own_label_id(LabelTable table, int index) {
  return (8u << 19) | (static_cast<uint32_t>(table) << 15) | (static_cast<uint32_t>(index) & 0x7FFF);
}

std::vector<uint8_t> write_label_block(const LabelBlockInput& in) {
  if (in.labels.empty()) return {};
  // Table indices by order of appearance per table.
  std::vector<int> index(in.labels.size());
  int per_table[3] = {0, 0, 0};
  for (std::size_t i = 0; i < in.labels.size(); ++i) index[i] = per_table[in.labels[i].table]++;
  if (per_table[0] > 0xFFF || per_table[1] > 0xFFF || per_table[2] > 0xFFF) return {};

  ByteBuf b;
  b.zeros(kLabelFieldsEnd);
  const std::size_t group_table = b.size();
  b.zeros(kGroupEntry);
  const bool newer = in.layout == LabelLayout::kNewerA;
  // Records: header word and references, 32-bit label ids (classic) or 16-bit
  // entries of labels of the same cell, point labels first (newer).
  const std::size_t first_record = b.size();
  for (std::size_t i = 0; i < in.labels.size(); ++i) {
    const LabelEntry& l = in.labels[i];
    std::vector<uint32_t> refs;
    if (newer) {
      for (int pass = 0; pass < 2; ++pass)
        for (uint32_t id : l.refs) {
          const uint32_t kind = (id >> 15) & 0xF, at = id & 0x7FFF;
          if ((id >> 19) != 8 || kind > 2 || at > 0xFFF || (kind == kLabelPoint) != (pass == 0)) continue;
          refs.push_back(at | (kind << 12));
        }
    } else {
      refs = l.refs;
    }
    const std::size_t n = std::min<std::size_t>(refs.size(), 255);
    b.u32((static_cast<uint32_t>(index[i]) & 0xFFF) | (static_cast<uint32_t>(n) << 12) |
          (static_cast<uint32_t>(l.table) << 20));
    for (std::size_t k = 0; k < n; ++k) newer ? b.u16(static_cast<uint16_t>(refs[k])) : b.u32(refs[k]);
  }
  b.align(4);
  // Texts and path points first gathered, tables written after.
  std::u16string text;
  std::vector<LabelPathPoint> path;
  std::vector<uint32_t> text_word(in.labels.size()), anchor(in.labels.size());
  for (std::size_t i = 0; i < in.labels.size(); ++i) {
    const LabelEntry& l = in.labels[i];
    const std::u16string t = cut_utf16(l.text, newer ? 31 : 127);
    if (text.size() + t.size() + 1 > kMaxTextUnits) return {};
    const uint32_t offset = static_cast<uint32_t>(text.size());
    text += t;
    text.push_back(0);
    const uint32_t count = static_cast<uint32_t>(t.size()), fallback = static_cast<uint32_t>(l.fallback) & 0xF;
    if (!newer) {
      text_word[i] = offset | (count << 16) | (fallback << 23) | (static_cast<uint32_t>(l.table) << 27) |
                     (l.class49 ? 1u << 30 : 0u);
    } else if (l.table == kLabelPoint) {
      text_word[i] = offset | (count << 16) | (fallback << 21);
    } else if (l.table == kLabelLine) {
      // The layout word: the name follows its path, in the direction of its first point.
      const uint32_t direction = l.path.empty() ? 0u : static_cast<uint32_t>(l.path[0].direction % 360);
      text_word[i] = offset | (count << 16) | (l.class49 ? 1u << 21 : 0u) | (1u << 22) | (direction << 23);
    } else {
      text_word[i] = offset | (count << 16);
    }
    if (l.table == kLabelLine) {
      anchor[i] = static_cast<uint32_t>(path.size());
      path.insert(path.end(), l.path.begin(), l.path.end());
    } else {
      anchor[i] = static_cast<uint32_t>(l.u) | (static_cast<uint32_t>(l.v) << 16);
    }
  }
  std::size_t tables[3];
  for (int t = 0; t < 3; ++t) {
    tables[t] = b.size();
    for (std::size_t i = 0; i < in.labels.size(); ++i) {
      const LabelEntry& l = in.labels[i];
      if (l.table != t) continue;
      const uint32_t cls = static_cast<uint32_t>(l.class_code) & 0x0FFFFFFF;
      if (!newer) {
        b.u32(anchor[i]);
        const int kind = l.table == kLabelPoint ? l.display_kind : (l.table == kLabelLine ? 3 : 0);
        b.u32(cls | (static_cast<uint32_t>(kind & 0xF) << 28));
      } else if (l.table == kLabelPoint) {
        // Newer point records: extra word, anchor, class and display kind, text.
        b.u32(0);
        b.u32(anchor[i]);
        b.u32(cls | (static_cast<uint32_t>(l.display_kind & 0xF) << 28));
      } else {
        // Newer line and shield records: anchor (or first path point), class and
        // fallback priority, then the layout or text word.
        b.u32(anchor[i]);
        b.u32(cls | ((static_cast<uint32_t>(l.fallback) & 0xF) << 28));
      }
      b.u32(text_word[i]);
    }
    if (per_table[t] == 0) tables[t] = 0;
  }
  const std::size_t path_table = b.size();
  for (const LabelPathPoint& p : path) {
    b.u16(p.u);
    b.u16(p.v);
    b.u16(p.direction);
  }
  b.align(2);
  const std::size_t text_area = b.size();
  for (char16_t u : text) b.u16(static_cast<uint16_t>(u));
  b.align(4);
  (void)kRecord;

  // Block header and label fields.
  b.put_i32(4, in.rect.x0);
  b.put_i32(8, in.rect.y0);
  b.put_i32(12, in.rect.x1);
  b.put_i32(16, in.rect.y1);
  b.put_i32(32, static_cast<int32_t>(path_table));
  b.put_i32(36, static_cast<int32_t>(text_area));
  b.put_i16(40, 1);
  b.put_u8(44, kLayerLabels);
  b.put_i16(46, static_cast<int16_t>(group_table));
  b.put_i32(48, -1);
  b.put_i32(60, static_cast<int32_t>(tables[0]));
  b.put_i32(64, static_cast<int32_t>(tables[1]));
  b.put_i32(68, static_cast<int32_t>(tables[2]));
  b.put_i32(72, path.empty() ? 0 : static_cast<int32_t>(path_table));
  // The one label group: type 16 (classic) or 18 (newer), every record, the scale-band mask.
  b.put_i16(group_table + 4, newer ? kGroupLabelsNewer : kGroupLabels);
  b.put_i32(group_table + 8, static_cast<int32_t>(in.labels.size()));
  b.put_i32(group_table + 16, static_cast<int32_t>(first_record));
  b.put_u32(group_table + 20, in.scale_mask);
  return b.bytes();
}

namespace {

const std::u16string& pick(const std::u16string& name, const std::u16string& zh, const std::u16string& en,
                           LabelLanguage lang) {
  if (lang == LabelLanguage::kChinese && !zh.empty()) return zh;
  if (lang == LabelLanguage::kEnglish && !en.empty()) return en;
  return name;
}

struct Encoder {
  CellRect r;
  LevelSteps s;
  bool inside(const MapPoint& p) const { return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1; }
  uint16_t u(int64_t x) const { return encode_coord(x, r.x0, r.x1, s.x_step, s.shift); }
  uint16_t v(int64_t y) const { return encode_coord(y, r.y0, r.y1, s.y_step, s.shift); }
};

constexpr double kCharSpacing = 1500.0;  // map units between road-name characters

int direction_of(double dx, double dy) {
  int d = static_cast<int>(std::lround(std::atan2(dy, dx) * 180.0 / M_PI));
  return (d % 360 + 360) % 360;
}

// Room a character takes along a run of direction (cos, sin): a full character
// is drawn upright in a square of `spacing`, one below 256 half as wide, so on a
// steep run a half-width character needs up to its full height to keep clear of
// its neighbours.
double char_room(char16_t c, double spacing, double cos_a, double sin_a) {
  if (c >= 256) return spacing;
  const double half = spacing / 2;
  const double across = std::fabs(cos_a) > 1e-9 ? half / std::fabs(cos_a) : spacing;
  const double down = std::fabs(sin_a) > 1e-9 ? spacing / std::fabs(sin_a) : spacing;
  return std::clamp(std::min(across, down), half, spacing);
}

// Points along the part of a road inside the cell, one per character, starting
// at the middle of the longest inside run so the name sits near the middle of
// the road.
bool path_along(const Road& road, const Encoder& enc, const std::u16string& text, double spacing,
                std::vector<LabelPathPoint>& out) {
  const std::size_t chars = text.size();
  double cos_a = 1, sin_a = 0;  // direction of the chosen run, from its first to its last point
  auto step = [&](std::size_t c) { return char_room(text[c], spacing, cos_a, sin_a); };
  std::size_t best_start = 0, best_end = 0;
  double best_len = 0;
  for (std::size_t i = 0; i + 1 < road.points.size();) {
    if (!enc.inside(road.points[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    double len = 0;
    while (j + 1 < road.points.size() && enc.inside(road.points[j + 1])) {
      len += std::hypot(double(road.points[j + 1].x) - road.points[j].x, double(road.points[j + 1].y) - road.points[j].y);
      ++j;
    }
    if (len > best_len) best_len = len, best_start = i, best_end = j;
    i = j + 1;
  }
  if (best_len > 0) {
    const MapPoint& a = road.points[best_start];
    const MapPoint& b = road.points[best_end];
    const double chord = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
    if (chord > 0) cos_a = (double(b.x) - a.x) / chord, sin_a = (double(b.y) - a.y) / chord;
  }
  double need = 0;
  for (std::size_t c = 0; c < chars; ++c) need += step(c);
  if (best_len < need || chars == 0) return false;
  double at = (best_len - need) / 2;  // distance from the run's start of the first character
  std::size_t seg = best_start;
  double seg_start = 0;
  at += step(0) / 2;  // each character sits at the middle of its own step
  for (std::size_t c = 0; c < chars; at += (step(c) + (c + 1 < chars ? step(c + 1) : 0)) / 2, ++c) {
    for (;;) {
      const MapPoint& a = road.points[seg];
      const MapPoint& b = road.points[seg + 1];
      const double len = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
      if (at <= seg_start + len || seg + 1 >= best_end) {
        const double t = len > 0 ? std::min(1.0, (at - seg_start) / len) : 0;
        const double x = a.x + t * (double(b.x) - a.x), y = a.y + t * (double(b.y) - a.y);
        out.push_back({enc.u(std::llround(x)), enc.v(std::llround(y)),
                       static_cast<uint16_t>(direction_of(double(b.x) - a.x, double(b.y) - a.y))});
        break;
      }
      seg_start += len;
      ++seg;
    }
  }
  return true;
}

// The name a road's label shows: a road open to lorries alone says so before
// its name, "(货车)" and the name's first 16 units (20 in all).
std::u16string road_label_name(const Road& r, LabelLanguage language) {
  const std::u16string& name = pick(r.name, r.name_zh, r.name_en, language);
  if (name.empty()) return name;
  if (r.vehicles == kVehiclesTrucksOnly) return kLorryRoadPrefix + cut_label_name(name, kLorryRoadNameUnits);
  return cut_label_name(name, kLabelNameUnits);
}

// Ways of one label name joined where one ends at another's end, into lines
// long enough to carry the name.
struct NameChain {
  std::u16string name;
  Road road;  // the joined points, the class of the first way
};

std::vector<NameChain> name_chains(const std::vector<Road>& roads, LabelLanguage language) {
  std::map<std::u16string, std::vector<const Road*>> by_name;
  for (const Road& r : roads) {
    if (r.points.size() < 2) continue;
    std::u16string name = road_label_name(r, language);
    if (!name.empty()) by_name[std::move(name)].push_back(&r);
  }
  std::vector<NameChain> out;
  auto same = [](const MapPoint& a, const MapPoint& b) { return a.x == b.x && a.y == b.y; };
  for (auto& [name, ways] : by_name) {
    std::vector<bool> used(ways.size(), false);
    for (std::size_t i = 0; i < ways.size(); ++i) {
      if (used[i]) continue;
      used[i] = true;
      NameChain c{name, *ways[i]};
      std::vector<MapPoint>& pts = c.road.points;
      // Grow at the end, then at the start, until no unused way meets the chain.
      for (bool grown = true; grown;) {
        grown = false;
        for (std::size_t j = 0; j < ways.size(); ++j) {
          if (used[j]) continue;
          const std::vector<MapPoint>& w = ways[j]->points;
          if (same(w.front(), pts.back())) {
            pts.insert(pts.end(), w.begin() + 1, w.end());
          } else if (same(w.back(), pts.back())) {
            pts.insert(pts.end(), w.rbegin() + 1, w.rend());
          } else if (same(w.back(), pts.front())) {
            pts.insert(pts.begin(), w.begin(), w.end() - 1);
          } else if (same(w.front(), pts.front())) {
            pts.insert(pts.begin(), w.rbegin(), w.rend() - 1);
          } else {
            continue;
          }
          used[j] = true;
          grown = true;
        }
      }
      out.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace

std::u16string cut_label_name(const std::u16string& name, std::size_t max_units) {
  if (name.size() <= max_units) return name;
  std::u16string cut = cut_utf16(name, max_units);
  // A cut inside a word goes back to the space before it; text without spaces
  // (Chinese) is cut where it must be.
  if (name[cut.size()] != u' ') {
    const std::size_t space = cut.rfind(u' ');
    if (space == std::u16string::npos || space == 0) return cut;
    cut.resize(space);
  }
  while (!cut.empty() && (cut.back() == u' ' || cut.back() == u'-' || cut.back() == u',')) cut.pop_back();
  return cut;
}

bool produce_label_layer(const MapModel& model, std::map<CellKey, CellBlocks>& cells, std::string& error,
                         LabelLanguage language, LabelLayout layout) {
  (void)error;
  std::map<std::pair<int64_t, int64_t>, LabelBlockInput> blocks;
  const LevelSteps steps = level_steps(kFinestLevel);
  auto block_at = [&](const MapPoint& p) -> std::pair<LabelBlockInput*, Encoder> {
    const int64_t col = cell_column(kFinestLevel, p.x), row = cell_row(kFinestLevel, p.y);
    LabelBlockInput& in = blocks[{col, row}];
    in.rect = cell_rect(kFinestLevel, col, row);
    return {&in, Encoder{in.rect, steps}};
  };
  // Road names: the ways of one name joined end to end (a street is often split
  // into many short ways), and one line label in every cell the joined line
  // crosses where the name fits, characters about 45 m apart (the pitch of a
  // 16-pixel character at 1:10,000). Shields: one per road with a number.
  for (const NameChain& chain : name_chains(model.roads, language)) {
    std::set<std::pair<int64_t, int64_t>> crossed;
    for (const MapPoint& p : chain.road.points)
      crossed.insert({cell_column(kFinestLevel, p.x), cell_row(kFinestLevel, p.y)});
    for (const auto& [col, row] : crossed) {
      LabelBlockInput& in = blocks[{col, row}];
      in.rect = cell_rect(kFinestLevel, col, row);
      const Encoder enc{in.rect, steps};
      LabelEntry l;
      l.table = kLabelLine;
      l.class_code = chain.road.display_class;
      l.fallback = std::min(15, chain.road.road_class);
      if (path_along(chain.road, enc, chain.name, kCharSpacing, l.path)) {
        l.text = chain.name;
        in.labels.push_back(std::move(l));
      }
    }
  }
  for (const Road& road : model.roads) {
    if (road.points.size() < 2 || road.route_no.empty()) continue;
    const MapPoint mid = road.points[road.points.size() / 2];
    auto [in, enc] = block_at(mid);
    LabelEntry s;
    s.table = kLabelShield;
    s.class_code = road.display_class;
    s.fallback = std::min(15, road.road_class);
    s.u = enc.u(mid.x);
    s.v = enc.v(mid.y);
    s.text = cut_utf16(road.route_no, 19);
    in->labels.push_back(std::move(s));
  }
  for (const Poi& poi : model.pois) {
    const std::u16string name = cut_label_name(pick(poi.name, poi.name_zh, poi.name_en, language), kLabelNameUnits);
    if (name.empty()) continue;
    auto [in, enc] = block_at(poi.pos);
    LabelEntry p;
    p.table = kLabelPoint;
    p.class_code = poi.poi_class;
    p.fallback = 8;
    p.u = enc.u(poi.pos.x);
    p.v = enc.v(poi.pos.y);
    p.text = name;
    in->labels.push_back(std::move(p));
  }
  // Neighbour references: labels of one cell whose anchors lie close together
  // list each other, so the engine links their candidates.
  for (auto& [key, in] : blocks) {
    in.layout = layout;
    std::vector<std::pair<uint16_t, uint16_t>> at;
    std::vector<uint32_t> ids;
    int per_table[3] = {0, 0, 0};
    for (const LabelEntry& l : in.labels) {
      ids.push_back(own_label_id(l.table, per_table[l.table]++));
      at.push_back(l.table == kLabelLine ? std::make_pair(l.path[0].u, l.path[0].v) : std::make_pair(l.u, l.v));
    }
    constexpr int kNear = 6000;  // cell-relative units
    for (std::size_t i = 0; i < in.labels.size(); ++i)
      for (std::size_t j = 0; j < in.labels.size() && in.labels[i].refs.size() < 36; ++j)
        if (i != j && std::abs(at[i].first - at[j].first) < kNear && std::abs(at[i].second - at[j].second) < kNear)
          in.labels[i].refs.push_back(ids[j]);
    if (in.labels.size() > 0xFFF) in.labels.resize(0xFFF);
    std::vector<uint8_t> block = write_label_block(in);
    if (block.empty()) continue;
    cells[CellKey{kFinestLevel, key.first, key.second}].layers[kLayerLabels] = std::move(block);
  }
  return true;
}

}  // namespace mapc
