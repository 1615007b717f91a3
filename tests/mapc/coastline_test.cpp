// The sea from coastline ways: open coasts closed along the data's box with the
// sea on their right, islands cut out of the sea, ways joined in any order, and
// inputs that tell no sea give none (and no crash).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapc/coastline.h"
#include "mapc/label_writer.h"

namespace {

using mapc::MapPoint;

// Even-odd test, as the polygon fill draws a ring.
bool Inside(const std::vector<MapPoint>& ring, MapPoint p) {
  bool in = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const MapPoint& a = ring[i];
    const MapPoint& b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + double(p.y - a.y) * (b.x - a.x) / double(b.y - a.y)) in = !in;
  }
  return in;
}

bool InSea(const mapc::MapModel& m, MapPoint p) {
  for (const mapc::Area& a : m.areas)
    if (a.display_class == mapc::kSeaAreaClass && Inside(a.ring, p)) return true;
  return false;
}

mapc::Line Coast(std::vector<MapPoint> pts) {
  mapc::Line l;
  l.points = std::move(pts);
  l.display_class = mapc::kCoastlineLineClass;
  return l;
}

// A model whose data fill the box 0..1000 x 0..1000 (two corner POIs).
mapc::MapModel Box() {
  mapc::MapModel m;
  mapc::Poi a, b;
  a.pos = {0, 0};
  b.pos = {1000, 1000};
  m.pois = {a, b};
  return m;
}

struct Case {
  const char* name;
  std::vector<std::vector<MapPoint>> coasts;
  std::vector<MapPoint> sea, land;
  size_t seaAreas;
};

TEST(Coastline, SeaLiesRightOfTheCoast) {
  const std::vector<Case> cases = {
      // Eastward along y = 500: the land on the left (north), the sea south.
      {"east", {{{0, 500}, {1000, 500}}}, {{500, 100}, {10, 10}, {990, 490}}, {{500, 900}, {10, 990}}, 1},
      // The same coast drawn westward: the sea north.
      {"west", {{{1000, 500}, {0, 500}}}, {{500, 900}}, {{500, 100}}, 1},
      // A coast that ends inside the box goes on to the nearest side (a bay in the south-east).
      {"bay", {{{600, 0}, {600, 400}, {980, 400}}}, {{800, 200}}, {{300, 300}, {800, 700}}, 1},
      // Split into ways given out of order: joined end to start.
      {"joined",
       {{{500, 500}, {1000, 500}}, {{0, 500}, {250, 500}}, {{250, 500}, {500, 500}}},
       {{500, 100}},
       {{500, 900}},
       1},
      // An island (anticlockwise) in the sea south of the coast: cut out.
      {"island",
       {{{0, 800}, {1000, 800}}, {{400, 200}, {600, 200}, {600, 400}, {400, 400}, {400, 200}}},
       {{200, 300}, {500, 100}},
       {{500, 300}, {500, 900}},
       1},
      // Islands alone: the sea fills the box around them.
      {"islands", {{{400, 400}, {600, 400}, {600, 600}, {400, 600}, {400, 400}}}, {{100, 100}}, {{500, 500}}, 1},
      // A closed clockwise coast encloses sea (a lagoon).
      {"lagoon", {{{400, 400}, {400, 600}, {600, 600}, {600, 400}, {400, 400}}}, {{500, 500}}, {{100, 100}}, 1},
      // Two coasts: the sea between them, in one area.
      {"strait",
       {{{1000, 300}, {0, 300}}, {{0, 700}, {1000, 700}}},
       {{500, 500}},
       {{500, 100}, {500, 900}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mapc::MapModel m = Box();
    for (const auto& pts : c.coasts) m.lines.push_back(Coast(pts));
    const mapc::SeaStats st = mapc::add_sea_areas(m);
    EXPECT_EQ(st.sea_areas, c.seaAreas);
    EXPECT_EQ(st.unplaced, 0u);
    for (const MapPoint& p : c.sea) EXPECT_TRUE(InSea(m, p)) << p.x << "," << p.y;
    for (const MapPoint& p : c.land) EXPECT_FALSE(InSea(m, p)) << p.x << "," << p.y;
    EXPECT_EQ(m.lines.size(), c.coasts.size());  // the coast is still drawn as a line
  }
}

TEST(Coastline, NoSeaWithoutACoastOrWithCoastsThatTellNone) {
  mapc::MapModel none = Box();
  none.lines.push_back(mapc::Line{{{0, 0}, {1000, 1000}}, u"river", 201, 0});
  EXPECT_EQ(mapc::add_sea_areas(none).sea_areas, 0u);
  EXPECT_EQ(none.areas.size(), 0u);
  // Two coasts running the same way: each end leads to the other's start and
  // back, with no sea between them that both agree on; nothing crashes.
  for (const auto& coasts : std::vector<std::vector<std::vector<MapPoint>>>{
           {{{0, 300}, {1000, 300}}, {{0, 700}, {1000, 700}}},
           {{{5, 5}}},                          // one point: no way
           {{{500, 500}, {500, 500}}},          // a way of one place
           {{{0, 500}, {1000, 500}}, {{0, 500}, {1000, 500}}},  // the same way twice
       }) {
    mapc::MapModel m = Box();
    for (const auto& pts : coasts) m.lines.push_back(Coast(pts));
    const mapc::SeaStats st = mapc::add_sea_areas(m);
    for (const mapc::Area& a : m.areas) EXPECT_GE(a.ring.size(), 3u);
    EXPECT_LE(st.sea_areas, coasts.size());
  }
}

TEST(LabelNames, LongNamesAreCutAtTheEndOfAWord) {
  struct {
    std::u16string in;
    size_t max;
    std::u16string out;
  } cases[] = {
      {u"Sha Tin", 40, u"Sha Tin"},
      {u"The Hong Kong Academy for Gifted Education", 40, u"The Hong Kong Academy for Gifted"},
      {u"大埔公路—沙田段 Tai Po Road - Sha Tin Section", 36, u"大埔公路—沙田段 Tai Po Road - Sha Tin"},
      {u"Road - Section", 7, u"Road"},
      {u"沙田廣場卓越理財中心沙田廣場卓越理財中心", 12, u"沙田廣場卓越理財中心沙田"},
      {u"Abcdefghij", 4, u"Abcd"},
  };
  for (const auto& c : cases) EXPECT_EQ(mapc::cut_label_name(c.in, c.max), c.out);
}

}  // namespace
