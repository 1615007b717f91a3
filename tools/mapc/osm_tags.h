// The one table that maps OpenStreetMap tags to this system's road classes,
// road forms, display classes, one-way codes, speeds and POI, area, line and
// place classes. Positioning, route planning and guidance read these values
// from the data sets, so later work extends this table rather than adding its
// own. The table and the meaning of every value are documented in TAGS.md.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mapc/map_model.h"

namespace mapc {

// Looks a tag up by key; null when the object lacks it.
using TagLookup = std::function<const char*(const char* key)>;

// Road classes (4 bits of the road record's flags word, bits 12-15). Class 1
// is the class the map drawing never draws, so no source road gets it.
enum RoadClass : int {
  kRcMotorway = 2,
  kRcTrunk = 3,
  kRcPrimary = 4,
  kRcSecondary = 5,
  kRcTertiary = 6,
  kRcMinor = 7,
  kRcService = 8,
  kRcTrack = 9,
  kRcPedestrian = 10,
};

// Road forms (flags bits 0-3). Form 3 is drawn at half width without a name.
enum RoadForm : int { kFormNormal = 0, kFormRoundabout = 1, kFormSlip = 2, kFormNarrow = 3 };
// Network link kind of a side road along a main road (`side_road=yes`,
// `frontage_road=yes`).
inline constexpr int kLinkKindSideRoad = 6;

struct RoadTagInfo {
  const char* highway;  // value of the highway tag
  int road_class;
  int form;
  int display_class;    // class code of the display group (layer 2)
  int default_speed;    // km/h when no usable maxspeed tag is present
  bool implied_oneway;  // one-way unless tagged oneway=no
  int max_level;        // coarsest grid level the road is written at (2..7)
};

struct FeatureClassInfo {
  int code;
  int max_level;        // coarsest grid level the feature is written at
  const char* label;    // short English description (TAGS.md, reports)
};

// The road entry for a highway value, or null when the way is not a road of
// the road layer (footways and the like become lines, see classify_line).
const RoadTagInfo* road_tag_info(const std::string& highway);

// Fills a road's class, form, display class, speed, one-way code and vehicle
// and access classes from its tags. False when the tags do not make a road.
bool classify_road(const TagLookup& tags, Road& road);
// One-way code of an `oneway` value (null when missing); `implied` for roads
// that are one-way unless tagged otherwise (motorways, roundabouts).
OneWay oneway_of(const char* v, bool implied);
// Vehicle and access classes for cars: the most specific of `motorcar`,
// `motor_vehicle`, `vehicle` and `access` with a known value decides; a way
// closed to cars stays open to lorries when `hgv` permits them.
void classify_access(const TagLookup& tags, Road& road);

// Display class of a closed way or multipolygon drawn as an area; 0 when none.
int classify_area(const TagLookup& tags);
// Display class of a way drawn as a line (rivers, railways, paths); 0 when none.
int classify_line(const TagLookup& tags);
// POI class of a node or area centre; 0 when none.
int classify_poi(const TagLookup& tags);
// Class of a place of the extra POI set: parks and gardens (2201) and sports
// grounds (2202), which the map's POI classes leave out; 0 for anything else,
// and for a feature that classify_poi already makes a POI.
int classify_extra_poi(const TagLookup& tags);
// Place class of a place node; 0 when none.
int classify_place(const TagLookup& tags);

// Road notices (the notice layer voice prompts search ahead of the vehicle):
// the notice type of a node, 0 when it is none.
inline constexpr int32_t kNoticeSpeedCamera = 1001;
inline constexpr int32_t kNoticeTrafficSignals = 1005;
inline constexpr int32_t kNoticeStopSign = 1006;
inline constexpr int32_t kNoticeLevelCrossing = 1008;
inline constexpr int32_t kNoticeTollBooth = 1009;
inline constexpr int32_t kNoticeRedLightCamera = 1002;
inline constexpr int32_t kNoticeAverageSpeedCheck = 1003;
int32_t classify_notice(const TagLookup& tags);
// The notice type of a `type=enforcement` relation from its `enforcement`
// value (maxspeed, mindistance: speed camera; traffic_signals: red-light
// camera; average_speed: average speed check); 0 when it is no enforcement
// relation, -1 for another enforcement (not announced to drivers).
int32_t classify_enforcement(const TagLookup& tags);
// Heading in degrees 1..360 of a `direction` value (degrees 0..360 or a
// compass point N, NE, E, ...); 0 when missing or not understood.
int notice_heading(const char* direction);

// What a driver sees painted or standing on the road at a road's node, drawn
// on the GL map's plus blocks (plus_block_writer.h): a pedestrian crossing, a
// traffic signal, a give-way or a stop line; 0 when the node is none of them.
inline constexpr int kRoadMarkCrossing = 1;
inline constexpr int kRoadMarkSignals = 2;
inline constexpr int kRoadMarkGiveWay = 3;
inline constexpr int kRoadMarkStop = 4;
int classify_road_mark(const TagLookup& tags);
// The raised areas of the road space, from closed ways: a traffic island
// (`area:highway=traffic_island`, or a closed `traffic_calming=island`) or a
// pedestrian square (`highway=pedestrian` with `area=yes`, or
// `area:highway=pedestrian`); 0 when the way is neither.
inline constexpr int kRaisedIsland = 1;
inline constexpr int kRaisedPedestrian = 2;
int classify_raised_area(const TagLookup& tags);

// Administrative boundaries: the admin level (2..11) of a
// `boundary=administrative` object; 0 when it is no such boundary, -1 when its
// `admin_level` is missing or out of range.
inline constexpr int kMinAdminLevel = 2;
inline constexpr int kMaxAdminLevel = 11;
int classify_boundary(const TagLookup& tags);
// The names a district record carries: `name:zh`, else `name`; and `name:en`
// when it differs from that.
void boundary_names(const TagLookup& tags, std::u16string& name, std::u16string& name_en);
// The country an object names (TAGS.md, "Districts"): the upper-case ISO
// 3166-1 alpha-2 code of the first of `ISO3166-1:alpha2`, `ISO3166-1`,
// `ISO3166-2`, `addr:country`, `is_in:country_code`, `is_in:country` that
// gives one ("HK" and "MO" also from the subdivision codes CN-HK/CN-91,
// CN-MO/CN-92 and from the names of Hong Kong and Macau); empty when none.
std::string country_of(const TagLookup& tags);

// Class tables, for the writer (levels) and the tests.
const FeatureClassInfo* area_class_info(int code);
const FeatureClassInfo* line_class_info(int code);
const FeatureClassInfo* poi_class_info(int code);
// A class of the map's POIs or of the extra POI set.
const FeatureClassInfo* extra_poi_class_info(int code);
const FeatureClassInfo* place_class_info(int code);
// Coarsest level of a road display class (2 when unknown).
int road_display_max_level(int display_class);
// All road, area, line, POI and place entries (documentation, tests).
const std::vector<RoadTagInfo>& road_table();
const std::vector<FeatureClassInfo>& area_classes();
const std::vector<FeatureClassInfo>& line_classes();
const std::vector<FeatureClassInfo>& poi_classes();
const std::vector<FeatureClassInfo>& place_classes();

// Name of a feature: "name", else "name:zh" and "name:en" joined by a space,
// else whichever of them exists.
std::u16string feature_name(const TagLookup& tags);
// The places to visit (museums, attractions, viewpoints, parks and gardens):
// their POIs carry the details a visitor reads (map_model.h `PoiDetails`).
bool is_visitor_class(int poi_class);
// The details of a POI of that class; null for the other classes.
std::shared_ptr<const PoiDetails> poi_details(const TagLookup& tags, int poi_class);
// The `name:zh` and `name:en` tags (empty when missing).
void language_names(const TagLookup& tags, std::u16string& zh, std::u16string& en);

// Exit numbers: `junction:ref` of a road, else for a slip road the `ref` of the
// `highway=motorway_junction` node it leaves from. 1 with the number when the
// value is 1 to 8 ASCII digits (the engine reads the digits of "BranchNo=" as
// a number), 0 when there is none, -1 when it is out of range.
int parse_branch_no(const char* v, std::u16string& out);
bool is_exit_node(const TagLookup& tags);

// Road features beside the class: `tunnel` (yes, building_passage),
// `bridge` (any value but no) and `toll` (yes, or `toll:motorcar=yes`).
void classify_road_features(const TagLookup& tags, Road& road);

// Turn restrictions (`type=restriction` relations) as they apply to cars.
enum RestrictionKind : int {
  kRestrictionNone = 0,         // not a restriction, or not one for cars
  kRestrictionNo = 1,           // no_left_turn, no_right_turn, no_straight_on, no_u_turn, ...
  kRestrictionOnly = 2,         // only_left_turn, only_right_turn, only_straight_on, ...
  kRestrictionUnknown = -1,     // a car restriction whose value is neither no_* nor only_*
};
// `restriction:motorcar`, else `restriction`; none when `except` lists
// motorcar or the relation is no restriction.
RestrictionKind classify_restriction(const TagLookup& tags);
// The same for lorries alone: `restriction:hgv` of a restriction relation.
RestrictionKind classify_lorry_restriction(const TagLookup& tags);

// Barrier nodes (`barrier=*`) for cars: true when a car cannot pass. The most
// specific of `motorcar`, `motor_vehicle`, `vehicle` and `access` with a known
// value decides (open or destination: passable; closed: not); without one,
// gates, lift gates, toll booths, cattle grids, border controls, entrances,
// height restrictors and arches are passable and every other barrier value
// (bollard, block, chain, kissing gate, ...) is not.
bool barrier_blocks_cars(const TagLookup& tags);

// Lane arrows, one mask a lane, from the values of `turn:lanes`.
inline constexpr uint8_t kArrowThrough = 0x01;
inline constexpr uint8_t kArrowLeft = 0x02;
inline constexpr uint8_t kArrowRight = 0x04;
inline constexpr uint8_t kArrowSlightLeft = 0x08;
inline constexpr uint8_t kArrowSlightRight = 0x10;
inline constexpr uint8_t kArrowSharpLeft = 0x20;
inline constexpr uint8_t kArrowSharpRight = 0x40;
inline constexpr uint8_t kArrowReverse = 0x80;
inline constexpr int kMaxLanes = 15;  // the lane data counts arrows in 4 bits
// Lane counts and arrows of a road in each direction of travel from `lanes`,
// `lanes:forward|backward` and `turn:lanes[:forward|backward]` (TAGS.md);
// the road's one-way code must be set. Returns the number of values out of
// range (a count outside 1..15, an unknown arrow word, more than 15 lanes of
// arrows): those are left out.
int classify_lanes(const TagLookup& tags, Road& road);
// Arrow masks of a `turn:lanes` value, left to right; false when a word is
// unknown or there are more than 15 lanes.
bool parse_turn_lanes(const char* v, std::vector<uint8_t>& out);

// Lorry limits of a road (TAGS.md): `maxheight`, `maxwidth`, `maxlength` in
// metres ("4.3", "4.3 m", "14'6\""), `maxweight` in tonnes ("3.5", "3.5 t",
// "7500 kg"), and `hgv`. Returns the number of values out of range or not
// understood (a length outside 0.01..100 m, a weight outside 0.01..320 t, an
// unknown unit): those are left out. "none", "default", "unsigned" and
// "below_default" give no limit without counting.
int classify_limits(const TagLookup& tags, Road& road);
// Centimetres of a length value, hundredths of a tonne of a weight value; 0
// for no limit, -1 when out of range or not understood.
int parse_length_cm(const char* v);
int parse_weight_centitonnes(const char* v);
// The keys classify_limits reads (besides `hgv`).
bool is_limit_key(const std::string& key);

// Dated closures for cars (TAGS.md) from `motorcar:conditional`,
// `motor_vehicle:conditional`, `vehicle:conditional` and `access:conditional`:
// each `;`-separated condition `VALUE @ (RANGE)` whose value closes the road
// to cars and whose range is a date range with its years ("2026 Jun 01-2026
// Aug 31", or "2026 Jun 01-Aug 31" within one year) becomes a window of the
// road. Returns the number of closing conditions left out: a range of another
// form (times of day, weekdays, months without a year), a date that does not
// exist, a year outside 2000-2127 or an end before the start. The closing
// conditions of `hgv:conditional` become the road's dated closures for
// lorries, read the same way.
int classify_closures(const TagLookup& tags, Road& road);
// The window of one date range; false when it is not one (as above).
bool parse_date_range(const std::string& range, DateWindow& out);

// Parses a maxspeed value ("50", "30 mph", "none"); 0 when not usable.
int parse_maxspeed(const char* v);

}  // namespace mapc
