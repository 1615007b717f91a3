#include "mapc/junction_views.h"

#include <algorithm>
#include <set>
#include <utility>

#include "mapc/byte_buf.h"
#include "mapc/map_grid.h"
#include "mapc/parallel_for.h"
#include "mapc/picture_pack.h"

namespace mapc {

namespace {

constexpr double kNodeReach = 2.0;     // metres between an exit node and the network node taken for it
constexpr double kExitLength = 300.0;  // metres of each exit drawn
constexpr double kApproachLength = 250.0;
constexpr int kMaxWalkLinks = 64;

constexpr std::size_t kItemSize = 16, kExitSize = 16;
constexpr std::size_t kItemFirstView = 0, kItemExits = 4, kItemFirstExit = 8;
constexpr std::size_t kExitCode = 4, kExitSelector = 8;
constexpr std::size_t kItemTableAt = 28, kItemCountAt = 42;

constexpr std::size_t kSetEntrySize = 12, kKindEntrySize = 12, kViewSize = 20, kSubSize = 12, kPairSize = 8;
constexpr std::size_t kNameSize = 24;
constexpr int32_t kDisplayDefault = 120;
constexpr std::size_t kPictureEntrySize = 24;
constexpr std::size_t kHeadStampAt = 0;
constexpr int32_t kKinds[2] = {kPictureKindDay, kPictureKindNight};

// A way through a link: the link of the cell's list and whether it is driven
// along its points.
struct Way {
  std::size_t link;
  bool along;
};

// The links of one road cell by node, and what may be driven where.
class CellGraph {
 public:
  CellGraph(const MapModel& model, const std::vector<CompiledLink>& links) : model_(model), links_(links) {
    for (std::size_t i = 0; i < links.size(); ++i) {
      ends_[links[i].start_node].push_back({i, true});
      ends_[links[i].end_node].push_back({i, false});
    }
  }
  // Ways leaving (out) or entering the node.
  std::vector<Way> ways(int node, bool out) const {
    std::vector<Way> w;
    auto it = ends_.find(node);
    if (it == ends_.end()) return w;
    for (const auto& [link, at_start] : it->second) {
      const Road& r = model_.roads[links_[link].road];
      if (r.vehicles == kVehiclesNone) continue;
      const bool along = at_start == out;
      if (along ? r.oneway == kOneWayBackward : r.oneway == kOneWayForward) continue;
      w.push_back({link, along});
    }
    return w;
  }
  int far_node(const Way& w, bool ahead) const {
    const CompiledLink& l = links_[w.link];
    return w.along == ahead ? l.end_node : l.start_node;
  }
  // The link's points in the direction of travel.
  std::vector<MapPoint> points(const Way& w) const {
    std::vector<MapPoint> p = links_[w.link].pts;
    if (!w.along) std::reverse(p.begin(), p.end());
    return p;
  }
  int32_t road_id(const Way& w) const { return links_[w.link].road_id; }

  // The road from the way on (ahead) or up to it (behind), in travel order,
  // followed over nodes where it goes on by one way of its road id or by the
  // only way, for about `reach` metres.
  std::vector<MapPoint> walk(Way w, bool ahead, double reach) const {
    std::vector<MapPoint> pts = points(w);
    if (!ahead) std::reverse(pts.begin(), pts.end());
    std::set<std::size_t> seen{w.link};
    for (int step = 0; step < kMaxWalkLinks && geodesic_length(pts) < reach; ++step) {
      std::vector<Way> next;
      for (const Way& n : ways(far_node(w, ahead), ahead))
        if (!seen.count(n.link)) next.push_back(n);
      const Way* go = nullptr;
      for (const Way& n : next)
        if (road_id(n) == road_id(w) && go == nullptr) go = &n;
      if (go == nullptr && next.size() == 1) go = &next[0];
      if (go == nullptr) break;
      std::vector<MapPoint> more = points(*go);
      if (!ahead) std::reverse(more.begin(), more.end());
      pts.insert(pts.end(), more.begin() + 1, more.end());
      w = *go;
      seen.insert(w.link);
    }
    if (!ahead) std::reverse(pts.begin(), pts.end());
    return pts;
  }

 private:
  const MapModel& model_;
  const std::vector<CompiledLink>& links_;
  std::map<int, std::vector<std::pair<std::size_t, bool>>> ends_;
};

double metres_between(const MapPoint& a, const MapPoint& b) { return geodesic_length({a, b}); }

StoredPicture pack(const std::vector<uint16_t>& px) {
  std::vector<uint8_t> raw(px.size() * 2);
  for (std::size_t i = 0; i < px.size(); ++i) {
    raw[2 * i] = static_cast<uint8_t>(px[i] & 0xFF);
    raw[2 * i + 1] = static_cast<uint8_t>(px[i] >> 8);
  }
  StoredPicture s;
  s.packed = pack_picture(raw.data(), raw.size(), 2, 2 * kPictureWidth);
  s.unpacked = static_cast<int32_t>(raw.size());
  return s;
}

// The code text of an exit's arrow: its turn class digit, then the exit's name.
std::u16string code_text(int turn, const MotorwayExit& e) {
  std::u16string label = e.name.empty() ? e.ref : e.name;
  label.erase(std::remove(label.begin(), label.end(), u'*'), label.end());
  std::u16string t(1, static_cast<char16_t>(u'0' + turn));
  if (!label.empty()) t += u" " + label;
  return cut_utf16(t, 127);
}

// One view's exits in a cell: the node and the exit codes with their ways.
struct CellView {
  int node;
  std::size_t view;  // index into the set's views
  std::vector<int32_t> codes;
};

std::vector<uint8_t> junction_block(const CellKey& key, int node_count, const std::vector<CellView>& views) {
  ByteBuf b;
  write_block_header(b, key, kLayerJunctionViews, 0);
  b.put_u32(kItemTableAt, static_cast<uint32_t>(kBlockHeaderSize));
  b.put_u16(kItemCountAt, static_cast<uint16_t>(node_count));
  const std::size_t items = b.size();
  b.zeros(kItemSize * (static_cast<std::size_t>(node_count) + 1));
  int32_t first = 0;
  std::vector<const CellView*> by_node(views.size());
  for (std::size_t i = 0; i < views.size(); ++i) by_node[i] = &views[i];
  std::sort(by_node.begin(), by_node.end(), [](const CellView* a, const CellView* c) { return a->node < c->node; });
  for (const CellView* v : by_node) {
    const std::size_t at = items + kItemSize * static_cast<std::size_t>(v->node);
    b.put_i32(at + kItemFirstView, static_cast<int32_t>(v->view) + 2);
    b.put_u8(at + kItemExits, static_cast<uint8_t>(v->codes.size()));
    b.put_i32(at + kItemFirstExit, first);
    for (std::size_t k = 0; k < v->codes.size(); ++k) {
      const std::size_t x = b.size();
      b.zeros(kExitSize);
      b.put_i32(x + kExitCode, v->codes[k]);
      b.put_i32(x + kExitSelector, static_cast<int32_t>(k) + 1);
    }
    first += static_cast<int32_t>(v->codes.size());
  }
  return std::move(b.bytes());
}

}  // namespace

void produce_junction_views(const MapModel& model, const NetworkLinks& links, std::map<CellKey, CellBlocks>& cells,
                            JunctionViewSet& set, JunctionViewStats& stats) {
  stats.exits += model.exits.size();
  // The network nodes near each exit, by cell.
  std::vector<std::set<std::pair<CellKey, int>>> nodes(model.exits.size());
  for (const auto& [key, list] : links) {
    const CellRect r = cell_rect(key.level, key.col, key.row);
    constexpr int32_t kSlack = 360;  // about 10 m in map units
    for (std::size_t e = 0; e < model.exits.size(); ++e) {
      const MapPoint& p = model.exits[e].pos;
      if (p.x < r.x0 - kSlack || p.x > r.x1 + kSlack || p.y < r.y0 - kSlack || p.y > r.y1 + kSlack) continue;
      for (const CompiledLink& l : list) {
        if (l.pts.empty()) continue;
        if (metres_between(l.pts.front(), p) <= kNodeReach) nodes[e].insert({key, l.start_node});
        if (metres_between(l.pts.back(), p) <= kNodeReach) nodes[e].insert({key, l.end_node});
      }
    }
  }
  std::map<CellKey, std::vector<CellView>> by_cell;
  // Pictures are listed in order, then drawn and deflated together at the
  // end: a picture is its sketch, the exit of its arrow (none for the
  // background) and day or night.
  struct PictureJob {
    std::size_t sketch;
    std::size_t exit;
    bool arrow, night;
  };
  const std::size_t first_picture = set.pictures.size();
  std::vector<JunctionSketch> sketches;
  std::vector<PictureJob> drawn;
  for (std::size_t e = 0; e < model.exits.size(); ++e) {
    if (nodes[e].empty()) {
      ++stats.not_in_network;
      continue;
    }
    if (nodes[e].size() > 1) {
      ++stats.on_border;
      continue;
    }
    const auto& [key, node] = *nodes[e].begin();
    const CellGraph g(model, links.at(key));
    const std::vector<Way> in = g.ways(node, false), out = g.ways(node, true);
    bool fork = in.size() == 1 && out.size() >= 2 && out.size() <= static_cast<std::size_t>(kMaxJunctionExits);
    for (const Way& w : out) fork = fork && w.link != in[0].link;
    if (!fork) {
      ++stats.not_a_fork;
      continue;
    }
    std::set<int32_t> ids;
    for (const Way& w : out) ids.insert(g.road_id(w));
    if (ids.size() != out.size()) {
      ++stats.exits_alike;
      continue;
    }
    JunctionSketch sketch;
    sketch.approach = g.walk(in[0], false, kApproachLength);
    for (const Way& w : out) sketch.exits.push_back(g.walk(w, true, kExitLength));
    const std::vector<int> turns = exit_turn_classes(sketch);

    JunctionViewRecord view;
    CellView cv{node, set.views.size(), {}};
    for (int k = 0; k < 2; ++k) {
      drawn.push_back({sketches.size(), 0, false, k == 1});
      view.background[k] = static_cast<int32_t>(first_picture + drawn.size());
    }
    for (std::size_t x = 0; x < out.size(); ++x) {
      JunctionViewRecord::Arrow a;
      a.code = static_cast<uint32_t>(x + 1) | (static_cast<uint32_t>(turns[x]) << 8);
      for (int k = 0; k < 2; ++k) {
        drawn.push_back({sketches.size(), x, true, k == 1});
        a.picture[k] = static_cast<int32_t>(first_picture + drawn.size());
      }
      a.text = code_text(turns[x], model.exits[e]);
      view.arrows.push_back(std::move(a));
      cv.codes.push_back(g.road_id(out[x]));
    }
    sketches.push_back(std::move(sketch));
    set.views.push_back(std::move(view));
    by_cell[key].push_back(std::move(cv));
    ++stats.written;
  }
  set.pictures.resize(first_picture + drawn.size());
  parallel_for(drawn.size(), [&](std::size_t i) {
    const PictureJob& p = drawn[i];
    const JunctionSketch& sketch = sketches[p.sketch];
    set.pictures[first_picture + i] =
        pack(p.arrow ? draw_junction_arrow(sketch, p.exit, p.night) : draw_junction_background(sketch, p.night));
  });
  for (const auto& [key, views] : by_cell) {
    int node_count = 0;
    for (const CompiledLink& l : links.at(key)) node_count = std::max({node_count, l.start_node, l.end_node});
    cells[key].layers[kLayerJunctionViews] = junction_block(key, std::min(node_count, 32767), views);
  }
}

std::vector<uint8_t> picture_directory_tables(const JunctionViewSet& set, uint32_t base,
                                              uint8_t directory[kPictureDirectorySize]) {
  std::fill(directory, directory + kPictureDirectorySize, uint8_t{0});
  ByteBuf t;
  auto at = [&]() { return static_cast<int32_t>(base + t.size()); };
  const int32_t set_table = at();
  t.i32(kPictureSetId);
  t.i32(kPictureWidth);
  t.i32(kPictureHeight);
  const int32_t kind_table = at();
  for (int32_t kind : kKinds) {
    t.i32(kind);
    t.zeros(kKindEntrySize - 4);
  }
  const int32_t view_table = at();
  const std::size_t views_at = t.size();
  t.zeros(kViewSize * (set.views.size() + 2));
  t.put_i32(views_at, kDisplayDefault);
  t.put_i32(views_at + kViewSize + 12, static_cast<int32_t>(kViewSize * (set.views.size() + 2)));
  // Sub-entries and kind pairs, view by view.
  for (std::size_t v = 0; v < set.views.size(); ++v) {
    const JunctionViewRecord& view = set.views[v];
    const std::size_t rec = views_at + kViewSize * (v + 2);
    const int32_t m = static_cast<int32_t>(v) + 2;
    t.put_i32(rec + 0, kFirstViewPictureId + m);
    t.put_u8(rec + 4, 1);
    t.put_u8(rec + 5, 2);
    t.put_i16(rec + 6, static_cast<int16_t>(view.arrows.size()));
    t.put_i32(rec + 16, m);
    t.put_i32(rec + 8, at());
    for (int k = 0; k < 2; ++k) {
      t.i32(view.background[k]);
      t.i32(kKinds[k]);
    }
    const std::size_t subs = t.size();
    t.put_i32(rec + 12, at());
    t.zeros(kSubSize * view.arrows.size());
    for (std::size_t a = 0; a < view.arrows.size(); ++a) {
      const std::size_t s = subs + kSubSize * a;
      t.put_u32(s + 0, view.arrows[a].code);
      t.put_i32(s + 4, view.arrows[a].picture[0]);
      t.put_i32(s + 8, at());
      for (int k = 0; k < 2; ++k) {
        t.i32(view.arrows[a].picture[k]);
        t.i32(kKinds[k]);
      }
    }
  }
  // Name table: one record per picture index; an arrow's holds its code text.
  const int32_t name_table = at();
  const std::size_t names_at = t.size();
  t.zeros(kNameSize * (set.pictures.size() + 1));
  for (const JunctionViewRecord& view : set.views)
    for (const JunctionViewRecord::Arrow& a : view.arrows) {
      const std::size_t rec = names_at + kNameSize * static_cast<std::size_t>(a.picture[0]);
      t.put_i32(rec + 4, static_cast<int32_t>(t.size() - names_at));
      t.put_i16(rec + 8, static_cast<int16_t>(a.text.size() * 2));
      for (char16_t c : a.text) t.u16(static_cast<uint16_t>(c));
    }
  t.align(4);
  auto put = [&](std::size_t off, int32_t v) {
    for (int i = 0; i < 4; ++i) directory[off + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  };
  put(8, set_table);
  put(12, 1);
  put(16, kind_table);
  put(20, 2);
  put(24, view_table);
  put(32, name_table);
  return std::move(t.bytes());
}

std::vector<uint8_t> picture_file(const JunctionViewSet& set, uint32_t stamp) {
  ByteBuf f;
  f.zeros(kPictureEntrySize * (set.pictures.size() + 1));
  f.put_u32(kHeadStampAt, stamp);
  for (std::size_t i = 0; i < set.pictures.size(); ++i) {
    const StoredPicture& p = set.pictures[i];
    const std::size_t e = kPictureEntrySize * (i + 1);
    f.put_i16(e + 0, static_cast<int16_t>(kPictureWidth));
    f.put_i16(e + 2, static_cast<int16_t>(kPictureHeight));
    f.put_i32(e + 4, kPictureKeyColour);
    f.put_u32(e + 8, static_cast<uint32_t>(f.size()));
    f.put_u32(e + 12, static_cast<uint32_t>(p.packed.size()) << 8);  // storage kind 0: zlib
    f.put_i32(e + 16, p.unpacked);
    f.raw(p.packed);
  }
  return std::move(f.bytes());
}

}  // namespace mapc
