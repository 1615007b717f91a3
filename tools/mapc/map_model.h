// The compiler's source-neutral picture of a map: roads, areas, lines, POIs and
// place names in map units, with the attributes of the tag table (osm_tags.h).
// Every source (OpenStreetMap, the synthetic town, hand-drawn test maps) fills
// one; the data-set writer turns it into cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mapc {

struct MapPoint {
  int32_t x = 0;  // longitude in map units (degrees x 3,600,000)
  int32_t y = 0;  // latitude in map units
  bool operator==(const MapPoint& o) const { return x == o.x && y == o.y; }
};

// One-way codes as the road records carry them: 1 passable from the first
// point to the last only, 2 from the last to the first only.
enum OneWay : uint8_t { kTwoWay = 0, kOneWayForward = 1, kOneWayBackward = 2 };

// Vehicle classes of a link (network word 2 bits 4-7), as route planning reads
// them: 0 open to every vehicle, 2 closed to cars (and to every vehicle the
// planner plans for), 4 open only to lorries (the planner's truck classes).
enum VehicleClass : uint8_t { kVehiclesAll = 0, kVehiclesNone = 2, kVehiclesTrucksOnly = 4 };
// Access classes of a link (network word 0 bits 6-9): 0 open, 3 restricted to
// destination traffic (the planner avoids such links on request).
enum AccessClass : uint8_t { kAccessOpen = 0, kAccessDestination = 3 };

// Lanes of a road in each direction of travel (`lanes`, `lanes:forward`,
// `lanes:backward`, `turn:lanes`, ...): the lane count (0: not given) and one
// arrow mask per lane from left to right (empty: no `turn:lanes`); the arrow
// bits are in osm_tags.h.
struct RoadLanes {
  uint8_t forward = 0, backward = 0;
  std::vector<uint8_t> forward_arrows, backward_arrows;
  bool any() const { return forward != 0 || backward != 0; }
};

// Dimension limits of a road for lorries (`maxheight`, `maxwidth`,
// `maxlength` in centimetres, `maxweight` in hundredths of a tonne; 0: not
// given) and what `hgv` says.
enum HgvRule : uint8_t { kHgvNotGiven = 0, kHgvYes = 1, kHgvNo = 2, kHgvDestination = 3 };
struct RoadLimits {
  int16_t height = 0, width = 0, length = 0, weight = 0;
  HgvRule hgv = kHgvNotGiven;
  bool any() const { return height != 0 || width != 0 || length != 0 || weight != 0 || hgv != kHgvNotGiven; }
  bool operator==(const RoadLimits&) const = default;
};

// A dated closure of a road for cars (`*:conditional`), bounds inclusive.
struct DateWindow {
  int16_t y0 = 0;
  int8_t m0 = 0, d0 = 0;
  int16_t y1 = 0;
  int8_t m1 = 0, d1 = 0;
  bool operator==(const DateWindow&) const = default;
};

struct Road {
  std::vector<MapPoint> points;
  std::u16string name;       // display name (may be bilingual "中文 English")
  std::u16string name_zh, name_en;  // `name:zh`, `name:en` (empty when missing)
  std::u16string route_no;   // road number, written as "RouteNo=[...]"
  std::u16string branch_no;  // exit number (digits), written as "BranchNo=[...]"
  int road_class = 0;        // 4-bit road class (osm_tags.h)
  int form = 0;              // 4-bit road form (osm_tags.h)
  int display_class = 0;     // class code of the road's display group
  int speed_kmh = 0;         // speed, 0 = not given
  int link_kind = 0;         // network link kind; 0: from the form and class
  OneWay oneway = kTwoWay;
  VehicleClass vehicles = kVehiclesAll;
  AccessClass access = kAccessOpen;
  bool tunnel = false;       // `tunnel=yes`: road record attribute code 1
  bool bridge = false;       // `bridge` other than `no`: an elevated section (road_model_writer.h)
  int attribute = 0;         // road record attribute code given by a sketch (0: from tunnel)
  bool toll = false;         // `toll=yes`: network class-word bit 14
  RoadLanes lanes;           // lane counts and arrows (lanes_writer.h)
  RoadLimits limits;         // lorry limits (side_table_writer.h)
  std::vector<DateWindow> closures;  // dated closures for cars (closure_table_writer.h)
  std::vector<DateWindow> lorry_closures;  // dated closures for lorries (side_table_writer.h)
  int64_t source_id = 0;     // OSM way id or running number (for reports and tests)
};

// A turn restriction at a junction: from one road over the via point into
// another (or the same) road. Each approach is named by its road and the road's
// point next to the via point on that side, which tells the two sides of a road
// passing through the junction apart. `only` keeps the named turn as the one
// allowed turn from the approach; otherwise the named turn is forbidden.
struct TurnRestriction {
  std::size_t from_road = 0;  // index into MapModel::roads
  MapPoint from_near;
  MapPoint via;
  std::size_t to_road = 0;
  MapPoint to_near;
  bool only = false;
  int64_t source_id = 0;      // OSM relation id or running number
};

struct Area {
  std::vector<MapPoint> ring;  // outer ring, not repeating the first point
  std::u16string name;
  int display_class = 0;
  int16_t height = 0;  // metres of a building area (building_heights.h), 0 for other areas
  uint8_t roof = 0;         // a building's roof shape (building_heights.h kRoof...)
  uint8_t roof_metres = 0;  // the tagged height of a pointed roof, 0 untagged
  bool landmark = false;  // a notable building (building_heights.h)
  bool notable_kind = false;  // a landmark by its building kind alone
  bool height_tagged = false;  // the building's height is tagged, not its kind's default
  int64_t source_id = 0;
};

struct Line {
  std::vector<MapPoint> points;
  std::u16string name;
  int display_class = 0;
  int64_t source_id = 0;
};

// The kind of OSM object a feature comes from: ids are unique per kind only.
enum class OsmObject : uint8_t { kNode, kWay, kRelation };

// What a visitor's place tells about itself (thematic_writer.h): the address
// and phone numbers (`;` between two), the opening hours, website and
// encyclopaedia article as tagged; empty when not tagged.
struct PoiDetails {
  std::u16string address, phones, opening_hours, website, wikipedia;
};

struct Poi {
  MapPoint pos;
  std::u16string name;
  std::u16string name_zh, name_en;  // `name:zh`, `name:en` (empty when missing)
  int poi_class = 0;
  int64_t source_id = 0;
  OsmObject source_object = OsmObject::kNode;
  std::shared_ptr<const PoiDetails> details;  // only for the classes of places to visit
};

// A `public_transport=stop_area` relation: the station with its entrances,
// platforms and stops, as the relation lists them.
struct StopAreaMember {
  OsmObject object = OsmObject::kNode;
  int64_t id = 0;
  std::string role;
};
struct StopArea {
  std::vector<StopAreaMember> members;
  int64_t source_id = 0;
};

// A road notice: a traffic signal, stop sign, speed camera, level crossing or
// toll booth (osm_tags.h gives the types), with the heading it faces when the
// source says (degrees 1..360, 0 unknown).
struct Notice {
  MapPoint pos;
  int32_t type = 0;
  uint16_t heading = 0;
  // The speed limit a camera enforces (its own or its relation's `maxspeed`), km/h; 0 not given.
  uint16_t maxspeed = 0;
  int64_t source_id = 0;
  // The road the notice applies to, when the source names it (an
  // `enforcement` relation's `from` member, and its `to` member further along
  // the direction of travel); otherwise the nearest road is taken.
  bool has_from = false, has_to = false;
  MapPoint from, to;
};

// A road mark node (osm_tags.h kRoadMark...): a crossing, signal, give-way
// or stop line at a node of the source's ways.
struct RoadMark {
  MapPoint pos;
  int kind = 0;
  int64_t source_id = 0;
};

// A raised area of the road space (osm_tags.h kRaised...): its outline, not
// repeating the first point.
struct RaisedArea {
  std::vector<MapPoint> ring;
  int kind = 0;
  int64_t source_id = 0;
};

// A barrier node on roads that cars cannot pass (`barrier=*` with the access
// rules of osm_tags.h): the road network cuts its roads there and forbids
// every way through its node, so no route passes through it.
struct Barrier {
  MapPoint pos;
  int64_t source_id = 0;
};

// A motorway exit (`highway=motorway_junction`): the node where slip roads
// leave the carriageway, with its exit number (`ref`) and name. The compiler
// draws a junction view for each (junction_views.h).
struct MotorwayExit {
  MapPoint pos;
  std::u16string ref, name;
  int64_t source_id = 0;
};

struct Place {
  MapPoint pos;
  std::u16string name;
  int place_class = 0;
  int64_t source_id = 0;
};

// An administrative boundary (`boundary=administrative` with `admin_level`):
// its polygons, each an outer ring with its holes (rings closed: the first
// point repeated at the end).
struct BoundaryPolygon {
  std::vector<MapPoint> outer;
  std::vector<std::vector<MapPoint>> holes;
};

struct Boundary {
  int admin_level = 0;
  std::u16string name;     // `name:zh`, else `name`
  std::u16string name_en;  // `name:en` (empty when missing or equal to the name)
  std::string country;     // ISO 3166-1 alpha-2 code it names (osm_tags.h `country_of`), or empty
  std::vector<BoundaryPolygon> polygons;
  int64_t source_id = 0;   // relation or way id
};

// The attribute text of a road record: "RouteNo=[ref]" and "BranchNo=[n]",
// each when the road has it (ref cut to 60 units); empty when neither.
std::u16string road_attr_text(const Road& road);

struct MapModel {
  std::vector<Road> roads;
  std::vector<Area> areas;
  std::vector<Line> lines;
  std::vector<Poi> pois;
  // The named places of the extra POI set (osm_tags.h classify_extra_poi):
  // searched by name only, not drawn and not in the POI search files.
  std::vector<Poi> extra_pois;
  std::vector<Place> places;
  std::vector<Boundary> boundaries;
  std::vector<TurnRestriction> restrictions;
  // Forbidden turns for lorries only (`restriction:hgv=no_*`): written as
  // restriction entries of the from road's links (side_table_writer.h).
  std::vector<TurnRestriction> lorry_restrictions;
  std::vector<Notice> notices;
  std::vector<Barrier> barriers;
  std::vector<MotorwayExit> exits;
  // Single trees (`natural=tree` nodes), drawn standing in the 3-D city.
  std::vector<MapPoint> trees;
  std::vector<StopArea> stop_areas;
  // The road marks and raised areas of the GL map's plus blocks.
  std::vector<RoadMark> road_marks;
  std::vector<RaisedArea> raised_areas;
  std::string version;  // data version text (at most 31 bytes used)
  // How many nodes and ways name each country (osm_tags.h `country_of`): the
  // country of a source without boundaries.
  std::map<std::string, std::size_t> countries;
};

// UTF-8 to UTF-16 (invalid sequences become U+FFFD) and back.
std::u16string utf8_to_utf16(const std::string& s);
std::string utf16_to_utf8(const std::u16string& s);

// The longest prefix of at most max_units UTF-16 units (max_bytes bytes) that
// ends on a character boundary: a surrogate pair or a UTF-8 sequence is kept
// whole or left out, never split.
std::u16string cut_utf16(const std::u16string& s, std::size_t max_units);
std::string cut_utf8(const std::string& s, std::size_t max_bytes);

}  // namespace mapc
