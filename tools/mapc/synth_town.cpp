#include "mapc/synth_town.h"

#include <cmath>
#include <string>
#include <vector>

#include "mapc/osm_tags.h"

namespace mapc {

namespace {

// Deterministic generator (splitmix64); no library distributions, so the town
// is the same on every platform.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }

 private:
  uint64_t s_;
};

struct NamePair {
  const char16_t* zh;
  const char16_t* en;
};

const NamePair kStems[] = {
    {u"中山", u"Zhongshan"}, {u"人民", u"Renmin"},     {u"解放", u"Jiefang"},
    {u"建设", u"Jianshe"},   {u"和平", u"Heping"},     {u"新华", u"Xinhua"},
    {u"东风", u"Dongfeng"},  {u"光明", u"Guangming"},  {u"文化", u"Wenhua"},
    {u"青年", u"Qingnian"},  {u"长江", u"Changjiang"}, {u"黄河", u"Huanghe"},
    {u"朝阳", u"Chaoyang"},  {u"胜利", u"Shengli"},    {u"友谊", u"Youyi"},
    {u"复兴", u"Fuxing"},    {u"民主", u"Minzhu"},     {u"团结", u"Tuanjie"},
    {u"滨江", u"Binjiang"},  {u"花园", u"Huayuan"},    {u"学府", u"Xuefu"},
    {u"银河", u"Yinhe"},     {u"春晖", u"Chunhui"},    {u"金沙", u"Jinsha"},
    {u"翠湖", u"Cuihu"},     {u"长乐", u"Changle"},    {u"永安", u"Yong'an"},
    {u"兴业", u"Xingye"},
};
constexpr int kStemCount = static_cast<int>(sizeof(kStems) / sizeof(kStems[0]));

struct PoiKind {
  int cls;
  const char16_t* zh;
  const char16_t* en;
};

const PoiKind kPoiKinds[] = {
    {1101, u"餐厅", u"Restaurant"},  {1301, u"加油站", u"Fuel Station"},
    {1401, u"酒店", u"Hotel"},       {1501, u"医院", u"Hospital"},
    {1601, u"学校", u"School"},      {1801, u"银行", u"Bank"},
    {1201, u"超市", u"Supermarket"}, {1901, u"派出所", u"Police Station"},
    {1302, u"停车场", u"Car Park"},  {1701, u"汽车站", u"Bus Station"},
};

std::u16string num16(int n) {
  std::u16string s;
  for (char c : std::to_string(n)) s.push_back(static_cast<char16_t>(c));
  return s;
}

}  // namespace

MapModel make_synthetic_town(uint32_t seed, const SynthTownLayout& L) {
  MapModel m;
  Rng rng(seed);
  m.version = "SYNTH TOWN " + std::to_string(seed);

  // Street names: a seeded shuffle of the stems.
  std::vector<int> order(kStemCount);
  for (int i = 0; i < kStemCount; ++i) order[i] = i;
  for (int i = kStemCount - 1; i > 0; --i) std::swap(order[i], order[rng.range(0, i)]);

  const int n = L.streets;
  const int32_t half_w = L.spacing_x * (n - 1) / 2, half_h = L.spacing_y * (n - 1) / 2;
  const int32_t x0 = L.centre_x - half_w, y0 = L.centre_y - half_h;
  int64_t id = 1;
  auto street = [&](bool east_west, int i) {
    Road r;
    const NamePair& np = kStems[order[(east_west ? i : n + i) % kStemCount]];
    r.name = std::u16string(np.zh) + (east_west ? u"路 " : u"街 ") + np.en +
             (east_west ? u" Road" : u" Street");
    const bool avenue = i == n / 2;
    const bool secondary = !avenue && i % 4 == 0;
    r.road_class = avenue ? 4 : secondary ? 5 : 7;
    r.display_class = avenue ? 14 : secondary ? 16 : 20;
    r.speed_kmh = avenue ? 60 : secondary ? 50 : 30;
    if (!avenue && !secondary && i % 3 == 1) r.oneway = (i % 2) ? kOneWayForward : kOneWayBackward;
    for (int k = 0; k < n; ++k) {
      // A small seeded wobble keeps the grid from being perfectly regular.
      const int32_t wob = rng.range(-60, 60);
      if (east_west)
        r.points.push_back({x0 + k * L.spacing_x, y0 + i * L.spacing_y + wob});
      else
        r.points.push_back({x0 + i * L.spacing_x + wob, y0 + k * L.spacing_y});
    }
    r.source_id = id++;
    m.roads.push_back(std::move(r));
  };
  for (int i = 0; i < n; ++i) street(true, i);
  for (int i = 0; i < n; ++i) street(false, i);

  // Ring road: a circle of points around the grid, closed.
  const double R = 1.45 * half_w;
  const double ratio = static_cast<double>(L.spacing_y) / L.spacing_x;
  {
    Road ring;
    ring.name = u"环城路 Ring Road";
    ring.route_no = u"S1";
    ring.road_class = 3;
    ring.display_class = 12;
    ring.speed_kmh = 80;
    const int steps = 96;
    for (int k = 0; k <= steps; ++k) {
      const double a = 2 * M_PI * (k % steps) / steps;
      ring.points.push_back({L.centre_x + static_cast<int32_t>(std::lround(R * std::cos(a))),
                             L.centre_y + static_cast<int32_t>(std::lround(R * ratio * std::sin(a)))});
    }
    ring.source_id = id++;
    m.roads.push_back(std::move(ring));
  }

  // Motorway: two carriageways 40 km long south of the town, with ramps to the
  // ring road at two interchanges.
  const int32_t my = L.centre_y - static_cast<int32_t>(R * ratio) - 3 * L.spacing_y;
  const int32_t span = 700000;  // about 20 km each way
  const int32_t gap = 700;      // about 20 m between carriageways
  auto carriageway = [&](bool east) {
    Road r;
    r.name = u"广深高速 Guangshen Expressway";
    r.route_no = u"G4";
    r.road_class = 2;
    r.display_class = 10;
    r.speed_kmh = 110;
    r.oneway = kOneWayForward;
    const int steps = 80;
    for (int k = 0; k <= steps; ++k) {
      const int kk = east ? k : steps - k;
      const int32_t x = L.centre_x - span + static_cast<int32_t>(2LL * span * kk / steps);
      const double bend = std::sin(static_cast<double>(kk) / steps * 3 * M_PI) * 20000.0;
      r.points.push_back({x, my + static_cast<int32_t>(bend) + (east ? -gap : gap)});
    }
    r.source_id = id++;
    return r;
  };
  const Road east = carriageway(true), west = carriageway(false);
  m.roads.push_back(east);
  m.roads.push_back(west);
  auto ring_point = [&](double a) {
    return MapPoint{L.centre_x + static_cast<int32_t>(std::lround(R * std::cos(a))),
                    L.centre_y + static_cast<int32_t>(std::lround(R * ratio * std::sin(a)))};
  };
  auto near_point = [](const Road& r, int32_t x) {
    MapPoint best = r.points.front();
    for (const auto& p : r.points)
      if (std::abs(p.x - x) < std::abs(best.x - x)) best = p;
    return best;
  };
  int ramp_no = 1;
  for (double a : {-M_PI * 0.75, -M_PI * 0.25}) {
    const MapPoint on_ring = ring_point(a);
    for (const Road* cw : {&east, &west}) {
      for (bool off : {true, false}) {
        Road ramp;
        ramp.name = u"广深高速出入口 Guangshen Expressway Ramp";
        ramp.route_no = u"G4";
        ramp.road_class = 2;
        ramp.form = 2;
        ramp.display_class = 11;
        ramp.speed_kmh = 50;
        ramp.oneway = kOneWayForward;
        const bool eastbound = cw == &east;
        // Leave before the junction in the direction of travel, join after it.
        const int32_t dx = (off == eastbound) ? -12000 : 12000;
        const MapPoint on_mw = near_point(*cw, on_ring.x + dx);
        const MapPoint mid{(on_mw.x + on_ring.x) / 2 + dx / 3, (on_mw.y + on_ring.y) / 2};
        if (off) {
          ramp.points = {on_mw, mid, on_ring};
          // The exit node where the ramp leaves the carriageway.
          m.exits.push_back({on_mw, std::u16string(1, static_cast<char16_t>(u'0' + ramp_no)), u"环城路 Ring Road",
                             static_cast<int64_t>(m.exits.size()) + 1});
        } else {
          ramp.points = {on_ring, mid, on_mw};
        }
        ramp.source_id = id++;
        ++ramp_no;
        m.roads.push_back(std::move(ramp));
      }
    }
  }

  // River: a meandering line from north to south between two streets, with
  // its water area as a band along it.
  {
    Line river;
    river.name = u"清水河 Qingshui River";
    river.display_class = 201;
    const int32_t rx = x0 + L.spacing_x * (n / 3) + L.spacing_x / 2;
    const int steps = 60;
    const int32_t top = L.centre_y + static_cast<int32_t>(R * ratio * 1.6);
    const int32_t bottom = my - 60000;
    for (int k = 0; k <= steps; ++k) {
      const int32_t y = top - static_cast<int32_t>(static_cast<int64_t>(top - bottom) * k / steps);
      const int32_t x = rx + static_cast<int32_t>(std::sin(k * 0.5) * L.spacing_x * 0.25) +
                        rng.range(-150, 150);
      river.points.push_back({x, y});
    }
    river.source_id = id++;
    Area water;
    water.name = river.name;
    water.display_class = 101;
    const int32_t w = 1500;  // about 40 m either side
    for (const auto& p : river.points) water.ring.push_back({p.x + w, p.y});
    for (auto it = river.points.rbegin(); it != river.points.rend(); ++it)
      water.ring.push_back({it->x - w, it->y});
    water.source_id = id++;
    m.areas.push_back(std::move(water));
    m.lines.push_back(std::move(river));
  }

  // Park: one block of the grid, with its POI.
  {
    const int bx = n / 2 + 1, by = n / 2 + 1;
    const int32_t px0 = x0 + bx * L.spacing_x + 400, py0 = y0 + by * L.spacing_y + 400;
    const int32_t px1 = px0 + 2 * L.spacing_x - 800, py1 = py0 + L.spacing_y - 800;
    Area park;
    park.name = u"人民公园 People's Park";
    park.display_class = 102;
    park.ring = {{px0, py0}, {px1, py0}, {px1, py1}, {px0, py1}};
    park.source_id = id++;
    m.areas.push_back(std::move(park));
    Poi p;
    p.name = u"人民公园 People's Park";
    p.poi_class = 2002;
    p.pos = {(px0 + px1) / 2, (py0 + py1) / 2};
    p.source_id = id++;
    m.pois.push_back(p);
  }
  // A sports ground of the extra POI set, two blocks west of the park.
  {
    Poi p;
    p.name = u"人民体育场 People's Stadium";
    p.poi_class = 2202;
    p.pos = {x0 + (n / 2 - 1) * L.spacing_x + L.spacing_x / 2, y0 + (n / 2 + 1) * L.spacing_y + L.spacing_y / 2};
    p.source_id = id++;
    m.extra_pois.push_back(p);
  }

  // POIs: for every kind a few places at seeded blocks, named after the
  // nearest east-west street.
  for (const PoiKind& k : kPoiKinds) {
    const int count = rng.range(2, 4);
    for (int c = 0; c < count; ++c) {
      const int bx = rng.range(0, n - 2), by = rng.range(0, n - 2);
      Poi p;
      p.poi_class = k.cls;
      p.pos = {x0 + bx * L.spacing_x + rng.range(2000, L.spacing_x - 2000),
               y0 + by * L.spacing_y + rng.range(2000, L.spacing_y - 2000)};
      const NamePair& np = kStems[order[by % kStemCount]];
      p.name = std::u16string(np.zh) + k.zh + num16(c + 1) + u" " + np.en + u" " + k.en + u" " +
               num16(c + 1);
      p.source_id = id++;
      m.pois.push_back(std::move(p));
    }
  }

  // Place names: the town and its four quarters.
  {
    Place town;
    town.name = u"新城 Xincheng";
    town.place_class = 302;
    town.pos = {L.centre_x, L.centre_y};
    town.source_id = id++;
    m.places.push_back(town);
    const NamePair quarters[4] = {{u"东区", u"East Quarter"}, {u"西区", u"West Quarter"},
                                  {u"南区", u"South Quarter"}, {u"北区", u"North Quarter"}};
    const int32_t qx[4] = {half_w / 2, -half_w / 2, 0, 0};
    const int32_t qy[4] = {0, 0, -half_h / 2, half_h / 2};
    for (int q = 0; q < 4; ++q) {
      Place p;
      p.name = std::u16string(quarters[q].zh) + u" " + quarters[q].en;
      p.place_class = 305;
      p.pos = {L.centre_x + qx[q] + rng.range(-500, 500), L.centre_y + qy[q] + rng.range(-500, 500)};
      p.source_id = id++;
      m.places.push_back(std::move(p));
    }
  }

  // Speed cameras on the east-west avenue, one for each direction of travel,
  // so that the default data set carries a camera table and its version, and
  // warning signs.
  {
    const int32_t avenue_y = y0 + (n / 2) * L.spacing_y;
    const struct {
      int32_t x;
      uint16_t heading;
    } cameras[] = {{x0 + L.spacing_x * 7 / 2, 90}, {x0 + L.spacing_x * 17 / 2, 270}};
    for (const auto& c : cameras) {
      Notice camera;
      camera.pos = {c.x, avenue_y};
      camera.type = kNoticeSpeedCamera;
      camera.heading = c.heading;
      camera.maxspeed = 60;
      camera.source_id = id++;
      m.notices.push_back(camera);
    }
    // Warning signs on the same avenue, so that the default run announces
    // objects ahead: a level crossing, traffic signals at a junction and a
    // stop sign.
    const struct {
      int32_t x;
      int32_t type;
    } signs[] = {{x0 + L.spacing_x * 11 / 2, kNoticeLevelCrossing},
                 {x0 + L.spacing_x * 6, kNoticeTrafficSignals},
                 {x0 + L.spacing_x * 15 / 2, kNoticeStopSign}};
    for (const auto& w : signs) {
      Notice sign;
      sign.pos = {w.x, avenue_y};
      sign.type = w.type;
      sign.source_id = id++;
      m.notices.push_back(sign);
    }
  }
  return m;
}

}  // namespace mapc
