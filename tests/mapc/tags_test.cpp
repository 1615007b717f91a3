// The OpenStreetMap tag table: road classes, forms, one-way codes, speeds and
// the feature classes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mapc/osm_tags.h"

namespace {

// The lookup refers to the map and hands out pointers into its strings, so the map has to outlive
// it. A temporary in tags_of({...}) lasts to the end of the full expression, enough for a
// classifier called there, but not for a lookup kept in a variable. A missing key gives nullptr.
mapc::TagLookup tags_of(const std::map<std::string, std::string>& m) {
  return [&m](const char* k) -> const char* {
    auto it = m.find(k);
    return it == m.end() ? nullptr : it->second.c_str();
  };
}

}  // namespace

TEST(OsmTags, RoadsFromHighwayTags) {
  // Without a usable maxspeed the speed comes from the road class: signals on a tertiary road
  // leaves 40. Miles become whole km/h, 30 mph being 48.28 and so 48. In the road rows display is
  // 10 + 2 * (road_class - 2), plus 1 for the slip road.
  struct Case {
    std::map<std::string, std::string> tags;
    bool road;
    int road_class, form, display, speed;
    // A motorway and a roundabout are one-way without a oneway tag, and no or 0 undoes that for
    // the motorway. reversible counts as two-way.
    mapc::OneWay oneway;
  } cases[] = {
      {{{"highway", "motorway"}}, true, 2, 0, 10, 100, mapc::kOneWayForward},
      {{{"highway", "motorway"}, {"oneway", "no"}}, true, 2, 0, 10, 100, mapc::kTwoWay},
      {{{"highway", "motorway_link"}}, true, 2, 2, 11, 50, mapc::kOneWayForward},
      {{{"highway", "primary"}, {"maxspeed", "70"}}, true, 4, 0, 14, 70, mapc::kTwoWay},
      {{{"highway", "secondary"}, {"maxspeed", "30 mph"}}, true, 5, 0, 16, 48, mapc::kTwoWay},
      {{{"highway", "tertiary"}, {"maxspeed", "signals"}}, true, 6, 0, 18, 40, mapc::kTwoWay},
      {{{"highway", "residential"}, {"oneway", "-1"}}, true, 7, 0, 20, 30, mapc::kOneWayBackward},
      {{{"highway", "residential"}, {"oneway", "reverse"}}, true, 7, 0, 20, 30, mapc::kOneWayBackward},
      {{{"highway", "residential"}, {"oneway", "true"}}, true, 7, 0, 20, 30, mapc::kOneWayForward},
      {{{"highway", "residential"}, {"oneway", "reversible"}}, true, 7, 0, 20, 30, mapc::kTwoWay},
      {{{"highway", "motorway"}, {"oneway", "0"}}, true, 2, 0, 10, 100, mapc::kTwoWay},
      {{{"highway", "residential"}, {"junction", "roundabout"}}, true, 7, 1, 20, 30, mapc::kOneWayForward},
      {{{"highway", "service"}}, true, 8, 3, 22, 20, mapc::kTwoWay},
      {{{"highway", "service"}, {"access", "private"}}, false, 0, 0, 0, 0, mapc::kTwoWay},
      {{{"highway", "pedestrian"}, {"area", "yes"}}, false, 0, 0, 0, 0, mapc::kTwoWay},
      {{{"highway", "footway"}}, false, 0, 0, 0, 0, mapc::kTwoWay},
      {{{"building", "yes"}}, false, 0, 0, 0, 0, mapc::kTwoWay},
  };
  for (const Case& c : cases) {
    mapc::Road r;
    const bool ok = mapc::classify_road(tags_of(c.tags), r);
    ASSERT_EQ(ok, c.road) << c.tags.begin()->second;
    // A refused way has no fields to compare; the zeros in its row are fillers.
    if (!ok) continue;
    EXPECT_EQ(r.road_class, c.road_class);
    EXPECT_EQ(r.form, c.form);
    EXPECT_EQ(r.display_class, c.display);
    EXPECT_EQ(r.speed_kmh, c.speed);
    EXPECT_EQ(r.oneway, c.oneway);
  }
}

// Cars may use a way unless the most specific of motorcar, motor_vehicle,
// vehicle and access says no; lorries keep a way hgv opens to them.
TEST(OsmTags, VehicleAndAccessClassesForCars) {
  // A value that is not understood is passed over and the next key decides: motorcar=unknown with
  // vehicle=no ends at no. bus=yes opens nothing to cars.
  struct Case {
    std::map<std::string, std::string> tags;
    mapc::VehicleClass vehicles;
    // Destination access comes from the key that lets cars in, as with access=delivery.
    // hgv=delivery on a pedestrian street admits lorries but leaves the access class open.
    mapc::AccessClass access;
  } cases[] = {
      {{{"highway", "residential"}}, mapc::kVehiclesAll, mapc::kAccessOpen},
      {{{"highway", "service"}, {"vehicle", "no"}, {"bus", "yes"}}, mapc::kVehiclesNone, mapc::kAccessOpen},
      {{{"highway", "service"}, {"vehicle", "permissive"}}, mapc::kVehiclesAll, mapc::kAccessOpen},
      {{{"highway", "primary"}, {"motor_vehicle", "no"}}, mapc::kVehiclesNone, mapc::kAccessOpen},
      {{{"highway", "primary"}, {"motorcar", "no"}}, mapc::kVehiclesNone, mapc::kAccessOpen},
      {{{"highway", "residential"}, {"access", "private"}}, mapc::kVehiclesNone, mapc::kAccessOpen},
      {{{"highway", "residential"}, {"access", "no"}, {"motorcar", "yes"}}, mapc::kVehiclesAll, mapc::kAccessOpen},
      {{{"highway", "residential"}, {"access", "no"}, {"motor_vehicle", "destination"}},
       mapc::kVehiclesAll,
       mapc::kAccessDestination},
      {{{"highway", "residential"}, {"vehicle", "no"}, {"hgv", "designated"}},
       mapc::kVehiclesTrucksOnly,
       mapc::kAccessOpen},
      {{{"highway", "residential"}, {"motorcar", "unknown"}, {"vehicle", "no"}},
       mapc::kVehiclesNone,
       mapc::kAccessOpen},
      {{{"highway", "tertiary"}, {"access", "delivery"}}, mapc::kVehiclesAll, mapc::kAccessDestination},
      // A pedestrian street is closed to cars unless a key opens it.
      {{{"highway", "pedestrian"}}, mapc::kVehiclesNone, mapc::kAccessOpen},
      {{{"highway", "pedestrian"}, {"motor_vehicle", "destination"}}, mapc::kVehiclesAll, mapc::kAccessDestination},
      {{{"highway", "pedestrian"}, {"hgv", "delivery"}}, mapc::kVehiclesTrucksOnly, mapc::kAccessOpen},
  };
  for (const Case& c : cases) {
    mapc::Road r;
    // Ways closed to cars are still roads here: a residential one with access=private is kept with
    // kVehiclesNone, whereas RoadsFromHighwayTags expects a private service way to be refused.
    ASSERT_TRUE(mapc::classify_road(tags_of(c.tags), r));
    std::string what;
    for (const auto& [k, v] : c.tags) what += k + "=" + v + " ";
    EXPECT_EQ(r.vehicles, c.vehicles) << what;
    EXPECT_EQ(r.access, c.access) << what;
  }
}

// A side road along a main road (side_road, frontage_road) gets the side
// road's link kind; slip roads and roundabouts keep their own, and so does a
// road whose tag says no.
TEST(OsmTags, SideRoadsGetTheSideRoadLinkKind) {
  // Kind 0 is also what a plain road has. Slip roads and roundabouts stay at 0 despite
  // side_road=yes; their form, 2 and 1 in the first test, tells them apart.
  struct Case {
    std::map<std::string, std::string> tags;
    int kind;
  } cases[] = {
      {{{"highway", "secondary"}, {"side_road", "yes"}}, mapc::kLinkKindSideRoad},
      {{{"highway", "service"}, {"frontage_road", "yes"}}, mapc::kLinkKindSideRoad},
      {{{"highway", "primary"}, {"side_road", "no"}}, 0},
      {{{"highway", "primary"}}, 0},
      {{{"highway", "primary_link"}, {"side_road", "yes"}}, 0},
      {{{"highway", "tertiary"}, {"junction", "roundabout"}, {"side_road", "yes"}}, 0},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const auto& [k, v] : c.tags) what += k + "=" + v + " ";
    mapc::Road r;
    ASSERT_TRUE(mapc::classify_road(tags_of(c.tags), r)) << what;
    EXPECT_EQ(r.link_kind, c.kind) << what;
  }
}

TEST(OsmTags, FeatureClassesAndNames) {
  EXPECT_EQ(mapc::classify_area(tags_of({{"natural", "water"}})), 101);
  EXPECT_EQ(mapc::classify_area(tags_of({{"leisure", "park"}})), 102);
  // 0 means no class: the key is there, but its value says there is no building. shop=vacant below
  // works the same way.
  EXPECT_EQ(mapc::classify_area(tags_of({{"building", "no"}})), 0);
  EXPECT_EQ(mapc::classify_line(tags_of({{"waterway", "river"}})), 201);
  EXPECT_EQ(mapc::classify_line(tags_of({{"highway", "steps"}})), 208);
  EXPECT_EQ(mapc::classify_poi(tags_of({{"amenity", "library"}})), 1905);
  EXPECT_EQ(mapc::classify_poi(tags_of({{"shop", "bakery"}})), 1204);
  EXPECT_EQ(mapc::classify_poi(tags_of({{"shop", "vacant"}})), 0);
  EXPECT_EQ(mapc::classify_place(tags_of({{"place", "suburb"}})), 303);
  // Without a name tag the Chinese and English names are joined by a space. A name tag is taken as
  // it stands, so name:en=x is not added to it.
  EXPECT_EQ(mapc::feature_name(tags_of({{"name:zh", "沙田"}, {"name:en", "Sha Tin"}})), u"沙田 Sha Tin");
  EXPECT_EQ(mapc::feature_name(tags_of({{"name", "沙田 Sha Tin"}, {"name:en", "x"}})), u"沙田 Sha Tin");
  // Every class the classifiers hand out is in its table (the writer takes its
  // levels from there).
  for (const auto& r : mapc::road_table()) EXPECT_NE(r.road_class, 1) << r.highway;
  // The list is kept by hand: a class added to classify_area is checked only once its code stands
  // here.
  for (int code : {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 118})
    EXPECT_NE(mapc::area_class_info(code), nullptr) << code;
}

namespace {

// The country an object names, which places its districts in a code range:
// the first country key that gives one wins; Hong Kong and Macau also by
// their subdivision codes and names.
TEST(OsmTags, CountryOfAnObject) {
  // Codes come back in upper case, mo giving MO. Of a subdivision code the part before the hyphen
  // counts, FR-06 giving FR, but CN-HK and CN-92 give HK and MO.
  struct Case {
    std::map<std::string, std::string> tags;
    // Empty when no country is found. An unknown value does not end the search:
    // is_in:country=Atlantis still lets addr:country=AD decide, while ISO3166-1=CN wins over
    // addr:country=HK.
    const char* country;
  };
  const Case cases[] = {
      {{{"ISO3166-1", "HK"}}, "HK"},
      {{{"ISO3166-1:alpha2", "mo"}}, "MO"},
      {{{"ISO3166-2", "CN-HK"}}, "HK"},
      {{{"ISO3166-2", "CN-92"}}, "MO"},
      {{{"ISO3166-2", "FR-06"}}, "FR"},
      {{{"addr:country", "MC"}}, "MC"},
      {{{"is_in:country", "Hong Kong"}}, "HK"},
      {{{"is_in:country", "澳門"}}, "MO"},
      {{{"is_in:country_code", "ad"}}, "AD"},
      {{{"ISO3166-1", "CN"}, {"addr:country", "HK"}}, "CN"},
      {{{"is_in:country", "Atlantis"}, {"addr:country", "AD"}}, "AD"},
      {{{"is_in:country", "Atlantis"}}, ""},
      {{{"name", "Sha Tin"}}, ""},
  };
  for (const Case& c : cases) {
    // The map sorts its keys, so the message shows the alphabetically first tag, addr:country=AD
    // for the row that also has Atlantis. begin() needs a tag in each row.
    const std::string first = c.tags.begin()->first + "=" + c.tags.begin()->second;
    EXPECT_EQ(mapc::country_of(tags_of(c.tags)), c.country) << first;
  }
}

}  // namespace
// Barrier nodes as a car sees them: the access keys decide first, then the
// barrier value (gates and the like open, bollards and blocks closed).
TEST(OsmTags, BarriersClosedToCars) {
  // An access key overrules the barrier both ways: access=private closes a gate,
  // access=destination opens a bollard. The more specific key wins, so motorcar=yes opens a gate
  // despite access=no, and motorcar=whatever, not understood, leaves the decision to vehicle.
  struct Case {
    std::map<std::string, std::string> tags;
    // barrier=yes, which does not say what stands there, counts as closed. Without a barrier key
    // nothing is blocked, even with access=no.
    bool blocks;
  } cases[] = {
      {{{"barrier", "bollard"}}, true},
      {{{"barrier", "block"}}, true},
      {{{"barrier", "chain"}}, true},
      {{{"barrier", "kissing_gate"}}, true},
      {{{"barrier", "yes"}}, true},
      {{{"barrier", "gate"}}, false},
      {{{"barrier", "lift_gate"}}, false},
      {{{"barrier", "toll_booth"}}, false},
      {{{"barrier", "cattle_grid"}}, false},
      {{{"barrier", "entrance"}}, false},
      {{{"barrier", "no"}}, false},
      {{{"barrier", "gate"}, {"access", "private"}}, true},
      {{{"barrier", "lift_gate"}, {"motor_vehicle", "no"}}, true},
      {{{"barrier", "gate"}, {"access", "no"}, {"motorcar", "yes"}}, false},
      {{{"barrier", "bollard"}, {"motor_vehicle", "yes"}}, false},
      {{{"barrier", "bollard"}, {"access", "destination"}}, false},
      {{{"barrier", "bollard"}, {"motorcar", "whatever"}, {"vehicle", "permissive"}}, false},
      {{{"highway", "traffic_signals"}}, false},
      {{{"access", "no"}}, false},  // no barrier at all
  };
  for (const Case& c : cases) {
    std::string what;
    for (const auto& [k, v] : c.tags) what += k + "=" + v + " ";
    EXPECT_EQ(mapc::barrier_blocks_cars(tags_of(c.tags)), c.blocks) << what;
  }
}

// Tunnels, bridges (any value but `no`: an elevated section) and tolls.
TEST(OsmTags, RoadFeaturesBesideTheClass) {
  struct Case {
    std::map<std::string, std::string> tags;
    // Each flag has its own key: layer=1 alone makes no bridge. The empty row expects all three to
    // be false.
    bool tunnel, bridge, toll;
  } cases[] = {
      {{{"bridge", "yes"}}, false, true, false},
      {{{"bridge", "viaduct"}, {"layer", "2"}}, false, true, false},
      {{{"bridge", "no"}}, false, false, false},
      {{{"layer", "1"}}, false, false, false},
      {{{"tunnel", "building_passage"}}, true, false, false},
      {{{"toll:motorcar", "yes"}}, false, false, true},
      {{}, false, false, false},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const auto& [k, v] : c.tags) what += k + "=" + v + " ";
    mapc::Road road;
    mapc::classify_road_features(tags_of(c.tags), road);
    EXPECT_EQ(road.tunnel, c.tunnel) << what;
    EXPECT_EQ(road.bridge, c.bridge) << what;
    EXPECT_EQ(road.toll, c.toll) << what;
  }
}

// Lanes in each direction of travel and the arrows of `turn:lanes`.
TEST(OsmTags, LanesAndTurnArrows) {
  using A = std::vector<uint8_t>;
  // Arrows are bits, joined with | when a lane has several. The const matters: T | R is an int,
  // and a braced list of uint8_t takes an int only if it is a constant that fits.
  const uint8_t L = mapc::kArrowLeft, T = mapc::kArrowThrough, R = mapc::kArrowRight;
  struct Case {
    std::map<std::string, std::string> tags;
    // A total is shared out with the odd lane going forward, 3 giving 2 and 1, but a single lane
    // serves both directions and gives 1 and 1. With one direction tagged the other gets the rest:
    // 3 with 2 backward leaves 1 forward.
    int forward, backward;
    // In the tag a bar separates lanes and a semicolon joins the arrows of one lane; an empty lane
    // or none gives 0. Without a lanes tag the list sets the count, so three entries on the
    // motorway mean 3 lanes forward.
    A fa, ba;
    // How many tags were refused. A bad lanes value leaves both counts at 0. A bad arrow list
    // loses its arrows but not the tagged count: left|sideways keeps 2 lanes. On a two-way road
    // turn:lanes without a direction is refused too.
    int bad;
  } cases[] = {
      {{{"highway", "primary"}}, 0, 0, {}, {}, 0},
      {{{"highway", "primary"}, {"lanes", "4"}}, 2, 2, {}, {}, 0},
      {{{"highway", "primary"}, {"lanes", "3"}}, 2, 1, {}, {}, 0},
      {{{"highway", "residential"}, {"lanes", "1"}}, 1, 1, {}, {}, 0},
      {{{"highway", "primary"}, {"lanes", "3"}, {"lanes:backward", "2"}}, 1, 2, {}, {}, 0},
      {{{"highway", "primary"}, {"lanes:forward", "2"}, {"lanes:backward", "1"}}, 2, 1, {}, {}, 0},
      {{{"highway", "primary"}, {"oneway", "yes"}, {"lanes", "3"}, {"turn:lanes", "left|through|through;right"}},
       3, 0, {L, T, T | R}, {}, 0},
      {{{"highway", "primary"}, {"oneway", "-1"}, {"lanes", "2"}, {"turn:lanes", "left;through|"}},
       0, 2, {}, {L | T, 0}, 0},
      {{{"highway", "motorway"}, {"turn:lanes", "through|through|slight_right"}}, 3, 0,
       {T, T, mapc::kArrowSlightRight}, {}, 0},
      {{{"highway", "primary"}, {"turn:lanes:forward", "reverse;left|none"}, {"turn:lanes:backward", "right"}},
       2, 1, {mapc::kArrowReverse | L, 0}, {R}, 0},
      // Out of range: counted, left out.
      {{{"highway", "primary"}, {"lanes", "0"}}, 0, 0, {}, {}, 1},
      {{{"highway", "primary"}, {"lanes", "16"}}, 0, 0, {}, {}, 1},
      {{{"highway", "primary"}, {"lanes", "2;3"}}, 0, 0, {}, {}, 1},
      {{{"highway", "primary"}, {"oneway", "yes"}, {"lanes", "2"}, {"turn:lanes", "left|sideways"}}, 2, 0, {}, {}, 1},
      {{{"highway", "primary"}, {"oneway", "yes"}, {"turn:lanes", "|||||||||||||||"}}, 0, 0, {}, {}, 1},
      {{{"highway", "primary"}, {"lanes", "2"}, {"turn:lanes", "left|through"}}, 1, 1, {}, {}, 1},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const auto& [k, v] : c.tags) what += k + "=" + v + " ";
    mapc::Road r;
    // classify_road comes first because classify_lanes goes on with the same Road. The motorway
    // row has no oneway tag, yet its lanes all count forward, the direction a motorway has by
    // itself.
    ASSERT_TRUE(mapc::classify_road(tags_of(c.tags), r)) << what;
    EXPECT_EQ(mapc::classify_lanes(tags_of(c.tags), r), c.bad) << what;
    EXPECT_EQ(r.lanes.forward, c.forward) << what;
    EXPECT_EQ(r.lanes.backward, c.backward) << what;
    EXPECT_EQ(r.lanes.forward_arrows, c.fa) << what;
    EXPECT_EQ(r.lanes.backward_arrows, c.ba) << what;
  }
}
