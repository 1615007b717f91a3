/*
 * Turns OpenStreetMap tags into the road attributes, feature class codes, notices, restrictions
 * and names that the map compiler stores. The classifiers ask a TagLookup for values by key, treat
 * a null answer as a missing tag, and compare strings in a fixed order, so an earlier test wins
 * when an object carries several matching tags. Constant tables at the top hold the per-class
 * data, and the codes returned as literals further down refer to their rows. No mutable state is
 * shared, but classify_lanes reads road.oneway, which classify_road fills in, so that call has to
 * come first. Several parsers report unusable input separately from absent input, so that a caller
 * can count bad tags.
 */
#include "mapc/osm_tags.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <tuple>
#include <utility>

namespace mapc {

namespace {

// A null value compares as false, which lets callers pass the result of a tag lookup straight in
// without testing for a missing tag.
bool is(const char* v, const char* want) { return v && std::strcmp(v, want) == 0; }

// Like is(), a null value matches nothing, so a missing tag falls through to the caller's default
// case.
bool is_any(const char* v, std::initializer_list<const char*> wants) {
  if (!v) return false;
  for (const char* w : wants)
    if (std::strcmp(v, w) == 0) return true;
  return false;
}

// Rows that share a display class must also share the last column, because road_display_max_level
// returns the value of the first row it meets. Here the three rows with display class 20 all have
// level 2.
const std::vector<RoadTagInfo> kRoads = {
    // highway        class           form          disp speed oneway level
    {"motorway", kRcMotorway, kFormNormal, 10, 100, true, 7},
    {"motorway_link", kRcMotorway, kFormSlip, 11, 50, true, 3},
    {"trunk", kRcTrunk, kFormNormal, 12, 80, false, 6},
    {"trunk_link", kRcTrunk, kFormSlip, 13, 50, false, 3},
    {"primary", kRcPrimary, kFormNormal, 14, 60, false, 5},
    {"primary_link", kRcPrimary, kFormSlip, 15, 40, false, 3},
    {"secondary", kRcSecondary, kFormNormal, 16, 50, false, 4},
    {"secondary_link", kRcSecondary, kFormSlip, 17, 40, false, 2},
    {"tertiary", kRcTertiary, kFormNormal, 18, 40, false, 3},
    {"tertiary_link", kRcTertiary, kFormSlip, 19, 30, false, 2},
    {"unclassified", kRcMinor, kFormNormal, 20, 30, false, 2},
    {"residential", kRcMinor, kFormNormal, 20, 30, false, 2},
    {"road", kRcMinor, kFormNormal, 20, 30, false, 2},
    {"living_street", kRcMinor, kFormNormal, 21, 10, false, 2},
    {"service", kRcService, kFormNarrow, 22, 20, false, 2},
    {"track", kRcTrack, kFormNarrow, 23, 15, false, 2},
    {"pedestrian", kRcPedestrian, kFormNormal, 24, 5, false, 2},
};

// classify_area returns these codes as literals, so a code added or changed here has to be changed
// there as well, or area_class_info returns null for it.
const std::vector<FeatureClassInfo> kAreas = {
    {101, 5, "water"},       {102, 3, "park"},       {103, 4, "forest"},          {104, 3, "grass"},
    {105, 3, "residential"}, {106, 3, "commercial"}, {107, 3, "industrial"},      {108, 2, "cemetery"},
    {109, 2, "sports"},      {110, 3, "beach"},      {111, 2, "building"},        {112, 2, "parking"},
    {113, 2, "institution"}, {114, 3, "farmland"},   {118, 2, "pedestrian area"},
};

// The codes match the literals in classify_line.
const std::vector<FeatureClassInfo> kLines = {
    {201, 5, "river"},     {202, 2, "stream"}, {203, 5, "railway"}, {204, 3, "light rail"},
    {205, 5, "coastline"}, {207, 4, "ferry"},  {208, 2, "path"},
};

// The codes match the literals in classify_poi. Row order has no effect on classification, which
// depends on the order of the tests in that function.
const std::vector<FeatureClassInfo> kPois = {
    {1101, 2, "restaurant"},     {1102, 2, "fast food"},   {1103, 2, "cafe"},         {1104, 2, "bar"},
    {1201, 2, "supermarket"},    {1202, 2, "convenience"}, {1203, 2, "mall"},         {1204, 2, "shop"},
    {1301, 2, "fuel"},           {1302, 2, "parking"},     {1303, 2, "car repair"},   {1304, 2, "charging"},
    {1401, 2, "hotel"},          {1501, 2, "hospital"},    {1502, 2, "pharmacy"},     {1503, 2, "clinic"},
    {1601, 2, "school"},         {1602, 2, "university"},  {1701, 2, "bus station"},  {1702, 2, "rail station"},
    {1703, 2, "ferry terminal"}, {1704, 2, "bus stop"},    {1705, 2, "station entrance"}, {1801, 2, "bank"},         {1802, 2, "atm"},
    {1901, 2, "police"},         {1902, 2, "post office"}, {1903, 2, "fire station"}, {1904, 2, "town hall"},
    {1905, 2, "library"},        {2001, 2, "museum"},      {2002, 2, "attraction"},   {2003, 2, "viewpoint"},
    {2004, 2, "cinema"},         {2005, 2, "worship"},     {2006, 2, "theatre"},      {2101, 2, "toilets"},
};

// Kept apart from kPois, so poi_classes() and poi_class_info() do not know these codes; only
// extra_poi_class_info finds them. They are the two results of classify_extra_poi.
const std::vector<FeatureClassInfo> kExtraPois = {{2201, 2, "park"}, {2202, 2, "sports ground"}};

// The codes match the literals in classify_place.
const std::vector<FeatureClassInfo> kPlaces = {
    {301, 7, "city"},    {302, 5, "town"},   {303, 3, "suburb"}, {304, 3, "village"},
    {305, 2, "quarter"}, {306, 2, "hamlet"}, {307, 3, "island"},
};

// The returned pointer refers to an element of a constant table, so it stays valid for the life of
// the program and must not be freed. An unknown code, including the 0 that classifiers use for no
// match, gives null.
const FeatureClassInfo* find(const std::vector<FeatureClassInfo>& t, int code) {
  for (const auto& e : t)
    if (e.code == code) return &e;
  return nullptr;
}

}  // namespace

const std::vector<RoadTagInfo>& road_table() { return kRoads; }
const std::vector<FeatureClassInfo>& area_classes() { return kAreas; }
const std::vector<FeatureClassInfo>& line_classes() { return kLines; }
const std::vector<FeatureClassInfo>& poi_classes() { return kPois; }
const std::vector<FeatureClassInfo>& place_classes() { return kPlaces; }
const FeatureClassInfo* area_class_info(int code) { return find(kAreas, code); }
const FeatureClassInfo* line_class_info(int code) { return find(kLines, code); }
const FeatureClassInfo* poi_class_info(int code) { return find(kPois, code); }
const FeatureClassInfo* place_class_info(int code) { return find(kPlaces, code); }
// Searches both point tables, so it accepts codes from classify_poi and from classify_extra_poi
// alike.
const FeatureClassInfo* extra_poi_class_info(int code) {
  const FeatureClassInfo* c = find(kPois, code);
  return c != nullptr ? c : find(kExtraPois, code);
}

int road_display_max_level(int display_class) {
  for (const auto& r : kRoads)
    if (r.display_class == display_class) return r.max_level;
  // A display class without a row gets 2, the lowest level used in the road table.
  return 2;
}

// Exact, case-sensitive match on the highway value. Null means the value is not a road in this
// table, and classify_road rejects the object on that basis.
const RoadTagInfo* road_tag_info(const std::string& highway) {
  for (const auto& r : kRoads)
    if (highway == r.highway) return &r;
  return nullptr;
}

// Gives km/h, or 0 when there is no usable number, which classify_road takes as the signal to use
// the class default. "50" and "50 km/h" give 50, while "none" and "50;30" give 0.
int parse_maxspeed(const char* v) {
  if (!v || !*v) return 0;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  // The range test runs on the number as written, before any mph conversion. It also catches the
  // saturated value strtol returns on overflow, so the multiplication below stays small.
  if (end == v || n <= 0 || n > 250) return 0;
  std::string_view rest(end);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  // Integer arithmetic rounds down: "30 mph" becomes 30 * 1609 / 1000 = 48.
  if (rest == "mph") return static_cast<int>(n * 1609 / 1000);
  if (!rest.empty() && rest != "km/h" && rest != "kmh") return 0;
  return static_cast<int>(n);
}

// An explicit tag beats the implied direction, so oneway=no opens a motorway or roundabout to both
// directions. A missing or unlisted value falls back to what the road type implies.
OneWay oneway_of(const char* v, bool implied) {
  if (is_any(v, {"yes", "1", "true"})) return kOneWayForward;
  if (is_any(v, {"-1", "reverse"})) return kOneWayBackward;
  if (is_any(v, {"no", "0", "false"})) return kTwoWay;
  return implied ? kOneWayForward : kTwoWay;
}

namespace {

// kUnknown means the tag says nothing usable about cars, which is different from kOpen: callers go
// on to a less specific key or to their own default.
enum class CarRule { kUnknown, kOpen, kDestination, kClosed };

// A null or unlisted value gives kUnknown. The same word lists are reused for hgv values and for
// the value part of conditional tags, so a word added here changes those results too.
CarRule car_rule(const char* v) {
  if (is_any(v, {"yes", "permissive", "designated", "official"})) return CarRule::kOpen;
  if (is_any(v, {"destination", "delivery", "customers"})) return CarRule::kDestination;
  if (is_any(v, {"no", "private", "agricultural", "forestry", "emergency", "military", "psv", "bus"}))
    return CarRule::kClosed;
  return CarRule::kUnknown;
}

}  // namespace

// Sets both fields afresh, then narrows them. With access=no and motorcar=yes the first key
// already gives kOpen, so the general ban never counts. With access=no and hgv=yes the road ends
// up as kVehiclesTrucksOnly.
void classify_access(const TagLookup& tags, Road& road) {
  road.vehicles = kVehiclesAll;
  road.access = kAccessOpen;
  // The most specific key with a known value decides for cars.
  CarRule rule = CarRule::kUnknown;
  // Ordered from most to least specific; reordering would let a general access tag override an
  // exception made for cars.
  for (const char* key : {"motorcar", "motor_vehicle", "vehicle", "access"}) {
    rule = car_rule(tags(key));
    if (rule != CarRule::kUnknown) break;
  }
  // A pedestrian street is closed to motor vehicles unless a key opens it.
  if (rule == CarRule::kUnknown && is(tags("highway"), "pedestrian")) rule = CarRule::kClosed;
  if (rule == CarRule::kDestination) road.access = kAccessDestination;
  // The hgv tag is looked at only for roads closed to cars. On a road open to cars a lorry ban
  // does not change the vehicles field; classify_limits records it in the limits instead.
  if (rule != CarRule::kClosed) return;
  const CarRule lorries = car_rule(tags("hgv"));
  road.vehicles = (lorries == CarRule::kOpen || lorries == CarRule::kDestination) ? kVehiclesTrucksOnly : kVehiclesNone;
}

namespace {

// Strips spaces only, not tabs or other white space. A string of nothing but spaces comes back
// empty because the second loop stops at a.
std::string trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

// One date: "YYYY Mon DD" (the year may be left out when `year` gives it).
bool parse_date(const std::string& text, int& year, int& month, int& day, bool year_given) {
  // Month names are matched exactly as written here, so "mar" or "March" makes the date fail.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<std::string> words;
  std::size_t at = 0;
  const std::string t = trimmed(text);
  while (at < t.size()) {
    std::size_t end = t.find(' ', at);
    if (end == std::string::npos) end = t.size();
    // Runs of spaces produce empty pieces, which are dropped so that the word count below stays
    // meaningful.
    if (end > at) words.push_back(t.substr(at, end - at));
    at = end + 1;
  }
  std::size_t w = 0;
  if (words.size() == 3) {
    // Exactly four digits are required, which also means std::stoi cannot throw here.
    if (words[0].size() != 4 || words[0].find_first_not_of("0123456789") != std::string::npos) return false;
    year = std::stoi(words[0]);
    // The month is now the second word; with the year left out it is the first, and the caller's
    // year stays in place.
    w = 1;
  } else if (words.size() != 2 || !year_given) {
    return false;
  }
  month = 0;
  for (int m = 0; m < 12; ++m)
    if (words[w] == kMonths[m]) month = m + 1;
  const std::string& d = words[w + 1];
  // Checking for one or two digits before std::stoi keeps it from throwing on text such as "1st".
  if (month == 0 || d.empty() || d.size() > 2 || d.find_first_not_of("0123456789") != std::string::npos) return false;
  day = std::stoi(d);
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The table holds 29 for February, so only common years need the special case: 2023 Feb 29 fails
  // and 2024 Feb 29 passes.
  return day >= 1 && day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

}  // namespace

// Accepts "2024 Mar 01 - 2024 Apr 15" and the shorter "2024 Mar 01 - Apr 15". The first date must
// carry a year. On failure out is left untouched.
bool parse_date_range(const std::string& range, DateWindow& out) {
  const std::size_t dash = range.find('-');
  // Exactly one dash is allowed, so ISO dates like 2024-03-01 and time ranges with several dashes
  // are turned down rather than split in the wrong place.
  if (dash == std::string::npos || range.find('-', dash + 1) != std::string::npos) return false;
  int y0 = 0, m0 = 0, d0 = 0, y1 = 0, m1 = 0, d1 = 0;
  if (!parse_date(range.substr(0, dash), y0, m0, d0, false)) return false;
  // Seeds the second date with the first year, which parse_date keeps when the text has only a
  // month and a day.
  y1 = y0;
  if (!parse_date(range.substr(dash + 1), y1, m1, d1, true)) return false;
  if (y0 < 2000 || y0 > 2127 || y1 < 2000 || y1 > 2127) return false;
  // Tuples compare year, then month, then day. "2024 Nov 15 - Mar 01" is rejected because the end
  // inherits 2024 and falls before the start; a range over New Year has to state the second year.
  // Equal dates pass as a one-day window.
  if (std::make_tuple(y1, m1, d1) < std::make_tuple(y0, m0, d0)) return false;
  out = {static_cast<int16_t>(y0), static_cast<int8_t>(m0), static_cast<int8_t>(d0),
         static_cast<int16_t>(y1), static_cast<int8_t>(m1), static_cast<int8_t>(d1)};
  return true;
}

namespace {

// The windows of the closing `VALUE @ (RANGE)` conditions of the keys into
// `out`; returns the closing conditions left out.
int closing_windows(const TagLookup& tags, std::initializer_list<const char*> keys, std::vector<DateWindow>& out) {
  int skipped = 0;
  for (const char* key : keys) {
    const char* v = tags(key);
    // An absent key is not an error and adds nothing to the skipped count.
    if (v == nullptr) continue;
    // Conditions are separated by ';' outside parentheses.
    std::vector<std::string> conditions;
    std::string cur;
    int depth = 0;
    for (const char* c = v; *c != 0; ++c) {
      if (*c == '(') ++depth;
      if (*c == ')') --depth;
      // A semicolon inside parentheses belongs to the range and stays in the current condition.
      // Testing for depth <= 0 keeps the split working even after a stray closing parenthesis.
      if (*c == ';' && depth <= 0) {
        conditions.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(*c);
      }
    }
    // The last condition has no semicolon after it, so it is added here.
    conditions.push_back(cur);
    for (const std::string& cond : conditions) {
      const std::size_t at = cond.find('@');
      if (at == std::string::npos) continue;
      // Conditions that do not close the road, such as "destination @ (...)", are passed over
      // without counting as skipped. The temporary string behind c_str() lives until the end of
      // this whole expression, so the pointer is valid during the call.
      if (car_rule(trimmed(cond.substr(0, at)).c_str()) != CarRule::kClosed) continue;
      std::string range = trimmed(cond.substr(at + 1));
      // Removes one outer pair of parentheses; a range written without them is accepted too.
      if (range.size() >= 2 && range.front() == '(' && range.back() == ')') range = range.substr(1, range.size() - 2);
      DateWindow w;
      if (parse_date_range(trimmed(range), w))
        out.push_back(w);
      else
        ++skipped;
    }
  }
  // Counts closures whose range is not a plain date window, for example "no @ (Mo-Fr
  // 07:00-09:00)", which fails on its number of dashes.
  return skipped;
}

}  // namespace

// Windows are appended to the two lists without clearing them. Those from the hgv key go to a list
// of their own, since they close the road to lorries only. The result is the number of closing
// conditions that could not be read.
int classify_closures(const TagLookup& tags, Road& road) {
  return closing_windows(
             tags, {"motorcar:conditional", "motor_vehicle:conditional", "vehicle:conditional", "access:conditional"},
             road.closures) +
         closing_windows(tags, {"hgv:conditional"}, road.lorry_closures);
}

// Decides in two steps: the first access key with a known value settles it, and otherwise the
// barrier type does. A gate with access=private blocks, a plain gate does not, and a bollard with
// motor_vehicle=yes lets cars through.
bool barrier_blocks_cars(const TagLookup& tags) {
  const char* b = tags("barrier");
  if (b == nullptr || is(b, "no")) return false;
  for (const char* key : {"motorcar", "motor_vehicle", "vehicle", "access"}) {
    const CarRule rule = car_rule(tags(key));
    if (rule == CarRule::kOpen || rule == CarRule::kDestination) return false;
    if (rule == CarRule::kClosed) return true;
  }
  // The list names the types that let cars pass, so a barrier type missing from it blocks by
  // default.
  return !is_any(b, {"gate", "lift_gate", "swing_gate", "sliding_gate", "toll_booth", "cattle_grid", "border_control",
                     "entrance", "height_restrictor", "arch", "sally_port"});
}

// Produces one bit mask per lane in the order written: "left|through;right" gives two entries, the
// second with both the through and right bits. A missing tag is a success with no lanes. On
// failure out is emptied, so no half-read list reaches the caller.
bool parse_turn_lanes(const char* v, std::vector<uint8_t>& out) {
  out.clear();
  if (v == nullptr) return true;
  // Words mapped to 0 are understood but draw no arrow. The empty word is listed so that
  // "left||right" gives three lanes with a bare one in the middle; an unlisted word makes the
  // whole value fail.
  static const std::pair<const char*, uint8_t> kWords[] = {{"through", kArrowThrough},
                                                           {"left", kArrowLeft},
                                                           {"right", kArrowRight},
                                                           {"slight_left", kArrowSlightLeft},
                                                           {"slight_right", kArrowSlightRight},
                                                           {"sharp_left", kArrowSharpLeft},
                                                           {"sharp_right", kArrowSharpRight},
                                                           {"reverse", kArrowReverse},
                                                           {"merge_to_left", 0},
                                                           {"merge_to_right", 0},
                                                           {"none", 0},
                                                           {"", 0}};
  const std::string s(v);
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = s.find('|', start);
    const std::string lane = s.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    uint8_t mask = 0;
    std::size_t w0 = 0;
    for (;;) {
      const std::size_t semi = lane.find(';', w0);
      std::string word = lane.substr(w0, semi == std::string::npos ? std::string::npos : semi - w0);
      while (!word.empty() && word.front() == ' ') word.erase(word.begin());
      while (!word.empty() && word.back() == ' ') word.pop_back();
      bool known = false;
      for (const auto& [name, bit] : kWords)
        if (word == name) mask |= bit, known = true;
      if (!known) return out.clear(), false;
      if (semi == std::string::npos) break;
      w0 = semi + 1;
    }
    out.push_back(mask);
    // Checked after each lane, so a very long value stops as soon as it passes the limit.
    if (out.size() > static_cast<std::size_t>(kMaxLanes)) return out.clear(), false;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return true;
}

namespace {
// A lane count of 1..15; 0 when missing, -1 when out of range.
int lane_count(const char* v) {
  if (v == nullptr) return 0;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  // The whole value must be a number, so "2;3" is out of range rather than 2.
  if (end == v || *end != 0 || n < 1 || n > kMaxLanes) return -1;
  return static_cast<int>(n);
}
}  // namespace

// Fills road.lanes from scratch and returns how many lane tags were unusable. A bad tag is treated
// as missing, so the remaining ones still contribute.
int classify_lanes(const TagLookup& tags, Road& road) {
  RoadLanes& l = road.lanes;
  l = RoadLanes{};
  int bad = 0;
  auto count = [&](const char* key) {
    const int n = lane_count(tags(key));
    if (n < 0) ++bad;
    // Turns the -1 of a bad value into 0 once it has been counted, so the arithmetic below sees
    // only real counts or "not given".
    return std::max(n, 0);
  };
  auto arrows = [&](const char* key, std::vector<uint8_t>& out) {
    if (!parse_turn_lanes(tags(key), out)) ++bad;
  };
  // Read before the branch because both one-way and two-way roads use it.
  const int total = count("lanes");
  if (road.oneway != kTwoWay) {
    uint8_t& n = road.oneway == kOneWayForward ? l.forward : l.backward;
    std::vector<uint8_t>& a = road.oneway == kOneWayForward ? l.forward_arrows : l.backward_arrows;
    arrows("turn:lanes", a);
    // An explicit lane count wins even if it differs from the number of arrow entries. Without
    // one, "left|through|right" implies 3 lanes.
    n = static_cast<uint8_t>(total ? total : a.size());
    return bad;
  }
  // `turn:lanes` names no direction on a two-way road.
  if (tags("turn:lanes") != nullptr) ++bad;
  arrows("turn:lanes:forward", l.forward_arrows);
  arrows("turn:lanes:backward", l.backward_arrows);
  int fw = count("lanes:forward"), bw = count("lanes:backward");
  if (fw == 0) fw = static_cast<int>(l.forward_arrows.size());
  if (bw == 0) bw = static_cast<int>(l.backward_arrows.size());
  // `lanes` alone: one lane serves both directions, more are shared out with
  // the odd one going forward; with one direction given the other has the rest.
  if (total == 1 && fw == 0 && bw == 0)
    fw = bw = 1;
  else if (fw == 0 && bw == 0)
    fw = total - total / 2, bw = total / 2;
  else if (fw == 0 && total > bw)
    fw = total - bw;
  else if (bw == 0 && total > fw)
    bw = total - fw;
  l.forward = static_cast<uint8_t>(fw);
  l.backward = static_cast<uint8_t>(bw);
  return bad;
}

// Nothing is written to road until the rejecting tests have passed, so a false result leaves it
// unchanged. Link kind and route number are set only when their tags are present and are otherwise
// left as the caller supplied them.
bool classify_road(const TagLookup& tags, Road& road) {
  const char* hw = tags("highway");
  if (!hw) return false;
  const RoadTagInfo* info = road_tag_info(hw);
  if (!info) return false;
  if (is(tags("area"), "yes")) return false;  // pedestrian squares are areas
  // Relies on the numeric order of the road classes: private roads are dropped from kRcService
  // upwards, while classes below it are kept and have their closure recorded by classify_access.
  if (is_any(tags("access"), {"no", "private"}) && info->road_class >= kRcService) return false;
  road.road_class = info->road_class;
  road.form = info->form;
  road.display_class = info->display_class;
  road.speed_kmh = parse_maxspeed(tags("maxspeed"));
  if (road.speed_kmh == 0) road.speed_kmh = info->default_speed;
  const char* junction = tags("junction");
  bool roundabout = is_any(junction, {"roundabout", "circular"});
  // Only the normal form is replaced, so a slip road or narrow road tagged as a roundabout keeps
  // its own form. The one-way default below applies to it all the same.
  if (roundabout && road.form == kFormNormal) road.form = kFormRoundabout;
  road.oneway = oneway_of(tags("oneway"), info->implied_oneway || roundabout);
  // A side road along a main road, which commonly carries the main road's
  // name: guidance announces leaving the main road onto it and coming back.
  if (!roundabout && road.form != kFormSlip && (is(tags("side_road"), "yes") || is(tags("frontage_road"), "yes")))
    road.link_kind = kLinkKindSideRoad;
  classify_access(tags, road);
  if (const char* ref = tags("ref")) road.route_no = utf8_to_utf16(ref);
  return true;
}

// Returns an area class code, or 0 if no rule matches. The order settles overlaps: a pond inside
// park tagging counts as water, and a school mapped on its building outline becomes 113 because
// the building test comes last.
int classify_area(const TagLookup& tags) {
  const char* natural = tags("natural");
  const char* landuse = tags("landuse");
  const char* leisure = tags("leisure");
  const char* amenity = tags("amenity");
  if (is(natural, "water") || is(tags("waterway"), "riverbank") || is_any(landuse, {"reservoir", "basin"})) return 101;
  if (is_any(leisure, {"park", "garden", "playground", "nature_reserve"})) return 102;
  if (is(landuse, "forest") || is(natural, "wood")) return 103;
  if (is_any(landuse, {"grass", "meadow", "village_green", "recreation_ground"}) ||
      is_any(natural, {"scrub", "grassland", "heath"}))
    return 104;
  if (is(landuse, "residential")) return 105;
  if (is_any(landuse, {"commercial", "retail"})) return 106;
  if (is(landuse, "industrial")) return 107;
  if (is(landuse, "cemetery") || is(amenity, "grave_yard")) return 108;
  if (is_any(leisure, {"pitch", "stadium", "sports_centre", "golf_course", "track"})) return 109;
  if (is_any(natural, {"beach", "sand"})) return 110;
  if (is_any(amenity, {"parking"})) return 112;
  if (is_any(amenity, {"school", "university", "college", "hospital"})) return 113;
  if (is_any(landuse, {"farmland", "orchard", "farmyard"})) return 114;
  if (is(tags("highway"), "pedestrian") || is(tags("place"), "square")) return 118;
  const char* building = tags("building");
  // Any building value except "no" counts, so unusual building types need no list.
  if (building && !is(building, "no")) return 111;
  return 0;
}

// Tests run from waterways to railways, coastline, ferries and finally paths, so a way tagged both
// railway=rail and highway=path is a railway.
int classify_line(const TagLookup& tags) {
  const char* ww = tags("waterway");
  if (is(ww, "river")) return 201;
  if (is_any(ww, {"stream", "canal", "ditch", "drain"})) return 202;
  const char* rw = tags("railway");
  if (is(rw, "rail")) return 203;
  if (is_any(rw, {"light_rail", "subway", "tram", "monorail", "narrow_gauge", "funicular"})) return 204;
  if (is(tags("natural"), "coastline")) return 205;
  if (is(tags("route"), "ferry")) return 207;
  if (is_any(tags("highway"), {"footway", "path", "cycleway", "steps", "bridleway", "corridor"})) return 208;
  return 0;
}

int classify_road_mark(const TagLookup& tags) {
  const char* h = tags("highway");
  if (is(h, "crossing")) return kRoadMarkCrossing;
  if (is(h, "traffic_signals")) return kRoadMarkSignals;
  if (is(h, "give_way")) return kRoadMarkGiveWay;
  if (is(h, "stop")) return kRoadMarkStop;
  return 0;
}

// Islands are tested first. The second rule picks up pedestrian squares with area=yes, which
// classify_road refuses.
int classify_raised_area(const TagLookup& tags) {
  const char* a = tags("area:highway");
  if (is(a, "traffic_island") || is(tags("traffic_calming"), "island")) return kRaisedIsland;
  if (is(a, "pedestrian") || (is(tags("highway"), "pedestrian") && is(tags("area"), "yes"))) return kRaisedPedestrian;
  return 0;
}

// Traffic signals and stop signs are also reported by classify_road_mark, so one node can yield
// both a mark and a notice.
int32_t classify_notice(const TagLookup& tags) {
  const char* h = tags("highway");
  if (is(h, "speed_camera")) return kNoticeSpeedCamera;
  if (is(h, "traffic_signals")) return kNoticeTrafficSignals;
  if (is(h, "stop")) return kNoticeStopSign;
  if (is(tags("railway"), "level_crossing")) return kNoticeLevelCrossing;
  if (is(tags("barrier"), "toll_booth")) return kNoticeTollBooth;
  return 0;
}

// 0 means the object is not an enforcement relation; -1 means it is one, but its kind is missing
// or not handled.
int32_t classify_enforcement(const TagLookup& tags) {
  if (!is(tags("type"), "enforcement")) return 0;
  const char* e = tags("enforcement");
  if (is_any(e, {"maxspeed", "mindistance"})) return kNoticeSpeedCamera;
  if (is(e, "traffic_signals")) return kNoticeRedLightCamera;
  if (is(e, "average_speed")) return kNoticeAverageSpeedCheck;
  return -1;
}

// Returns whole degrees from 1 to 360, with north as 360 so that 0 stays free to mean "no
// heading".
int notice_heading(const char* direction) {
  if (direction == nullptr || *direction == 0) return 0;
  static const char* const kPoints[] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                        "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
  for (int i = 0; i < 16; ++i)
    if (std::strcmp(direction, kPoints[i]) == 0) return i == 0 ? 360 : (i * 45 + 1) / 2;
  char* end = nullptr;
  const double d = std::strtod(direction, &end);
  // Trailing text such as "45;90" is refused. The range test is written as a negation so that a
  // NaN from strtod fails it too.
  if (end == direction || *end != 0 || !(d >= 0.0 && d <= 360.0)) return 0;
  const int r = static_cast<int>(std::lround(d));
  // A value such as 0.3 rounds to 0 and is also reported as 360.
  return r == 0 ? 360 : r;
}

// The first matching rule decides. A filling station tagged amenity=fuel and shop=convenience
// becomes 1202, because the shop test stands before the fuel test.
int classify_poi(const TagLookup& tags) {
  const char* a = tags("amenity");
  const char* s = tags("shop");
  const char* t = tags("tourism");
  if (is(a, "restaurant")) return 1101;
  if (is(a, "fast_food")) return 1102;
  if (is(a, "cafe")) return 1103;
  if (is_any(a, {"bar", "pub"})) return 1104;
  if (is(s, "supermarket")) return 1201;
  if (is(s, "convenience")) return 1202;
  if (is(s, "mall")) return 1203;
  if (is(a, "fuel")) return 1301;
  if (is(a, "parking")) return 1302;
  if (is(s, "car_repair")) return 1303;
  if (is(a, "charging_station")) return 1304;
  if (is_any(t, {"hotel", "hostel", "guest_house", "motel"})) return 1401;
  if (is(a, "hospital")) return 1501;
  if (is(a, "pharmacy")) return 1502;
  if (is_any(a, {"clinic", "doctors", "dentist"})) return 1503;
  if (is(a, "school")) return 1601;
  if (is_any(a, {"university", "college"})) return 1602;
  if (is(a, "bus_station")) return 1701;
  if (is_any(tags("railway"), {"station", "halt", "tram_stop"}) || is(tags("public_transport"), "station")) return 1702;
  if (is(a, "ferry_terminal")) return 1703;
  if (is(tags("highway"), "bus_stop")) return 1704;
  if (is_any(tags("railway"), {"subway_entrance", "train_station_entrance"})) return 1705;
  if (is(a, "bank")) return 1801;
  if (is(a, "atm")) return 1802;
  if (is(a, "police")) return 1901;
  if (is(a, "post_office")) return 1902;
  if (is(a, "fire_station")) return 1903;
  if (is(a, "townhall")) return 1904;
  if (is(a, "library")) return 1905;
  if (is(t, "museum")) return 2001;
  if (is_any(t, {"attraction", "zoo", "theme_park"})) return 2002;
  if (is(t, "viewpoint")) return 2003;
  if (is(a, "cinema")) return 2004;
  if (is(a, "place_of_worship")) return 2005;
  if (is(a, "theatre")) return 2006;
  if (is(a, "toilets")) return 2101;
  // The general shop class has to come last: placed earlier it would swallow supermarkets and
  // malls, and also shops that have a more telling amenity or tourism tag.
  if (s && !is(s, "no") && !is(s, "vacant")) return 1204;
  return 0;
}

int classify_extra_poi(const TagLookup& tags) {
  // Objects that classify_poi already handles are left out, so a park tagged tourism=attraction
  // gets 2002 there and 0 here and is not classified twice.
  if (classify_poi(tags) != 0) return 0;
  const char* l = tags("leisure");
  if (is_any(l, {"park", "garden", "nature_reserve"})) return 2201;
  if (is_any(l, {"sports_centre", "stadium", "swimming_pool", "track"})) return 2202;
  return 0;
}

int classify_place(const TagLookup& tags) {
  const char* p = tags("place");
  if (is(p, "city")) return 301;
  if (is(p, "town")) return 302;
  if (is_any(p, {"suburb", "borough"})) return 303;
  if (is(p, "village")) return 304;
  if (is_any(p, {"quarter", "neighbourhood"})) return 305;
  if (is_any(p, {"hamlet", "locality", "isolated_dwelling"})) return 306;
  if (is_any(p, {"island", "islet"})) return 307;
  return 0;
}

// 0 means not an administrative boundary; -1 means it is one, but its level is missing, malformed
// or outside the kept range.
int classify_boundary(const TagLookup& tags) {
  const char* b = tags("boundary");
  if (b == nullptr || std::string(b) != "administrative") return 0;
  const char* lv = tags("admin_level");
  // At most two characters are accepted, so the level cannot exceed 99 and the sum below cannot
  // overflow. A list such as "4;6" is refused by its length.
  if (lv == nullptr || *lv == 0 || std::strlen(lv) > 2) return -1;
  int level = 0;
  for (const char* c = lv; *c; ++c) {
    if (*c < '0' || *c > '9') return -1;
    level = level * 10 + (*c - '0');
  }
  return level >= kMinAdminLevel && level <= kMaxAdminLevel ? level : -1;
}

// Fills a main name and an optional English one. name:zh is preferred over name, and the English
// name is dropped if it equals the main one.
void boundary_names(const TagLookup& tags, std::u16string& name, std::u16string& name_en) {
  name.clear();
  name_en.clear();
  const char* zh = tags("name:zh");
  const char* n = tags("name");
  const char* en = tags("name:en");
  if (zh && *zh)
    name = utf8_to_utf16(zh);
  else if (n && *n)
    name = utf8_to_utf16(n);
  if (en && *en && utf8_to_utf16(en) != name) name_en = utf8_to_utf16(en);
  // With only an English name available it moves into the main slot and name_en ends up empty, so
  // name is blank only when no name tag has text.
  if (name.empty()) name.swap(name_en);
}

namespace {

// A country value: a two-letter code, a subdivision code naming Hong Kong or
// Macau, or the name of Hong Kong or Macau; empty when not understood.
std::string country_value(const char* v) {
  if (v == nullptr) return {};
  std::string s;
  // Upper-cases ASCII letters only. The bytes of UTF-8 Chinese characters lie outside a to z and
  // pass unchanged, so the names in the table below still match.
  for (const char* c = v; *c; ++c) s.push_back(*c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  static const std::pair<const char*, const char*> kNames[] = {
      {"CN-HK", "HK"}, {"CN-91", "HK"}, {"HONG KONG", "HK"}, {"香港", "HK"}, {"CN-MO", "MO"},
      {"CN-92", "MO"}, {"MACAU", "MO"}, {"MACAO", "MO"},     {"澳門", "MO"}, {"澳门", "MO"}};
  // Must run before the subdivision rule, which would otherwise reduce "CN-HK" to "CN".
  for (const auto& [name, code] : kNames)
    if (s == name) return code;
  auto letters = [](const std::string& t) {
    return t.size() == 2 && t[0] >= 'A' && t[0] <= 'Z' && t[1] >= 'A' && t[1] <= 'Z';
  };
  if (letters(s)) return s;
  // A subdivision code: its country part.
  if (s.size() > 3 && s[2] == '-' && letters(s.substr(0, 2))) return s.substr(0, 2);
  return {};
}

}  // namespace

// The first key whose value is understood wins; an unreadable value does not stop the search. A
// region tagged only ISO3166-2=US-CA gives "US".
std::string country_of(const TagLookup& tags) {
  for (const char* key :
       {"ISO3166-1:alpha2", "ISO3166-1", "ISO3166-2", "addr:country", "is_in:country_code", "is_in:country"})
    if (std::string c = country_value(tags(key)); !c.empty()) return c;
  return {};
}

// Returns 0 when missing, 1 when read and -1 when longer than 8 characters or not all digits. The
// number stays text, so leading zeros survive: "007" remains "007".
int parse_branch_no(const char* v, std::u16string& out) {
  out.clear();
  if (v == nullptr || *v == 0) return 0;
  const std::size_t n = std::strlen(v);
  if (n > 8) return -1;
  for (const char* c = v; *c; ++c)
    if (*c < '0' || *c > '9') return -1;
  out = utf8_to_utf16(v);
  return 1;
}

void classify_road_features(const TagLookup& tags, Road& road) {
  road.tunnel = is_any(tags("tunnel"), {"yes", "building_passage"});
  const char* bridge = tags("bridge");
  // Any non-empty value except "no" counts, so bridge=viaduct is a bridge, whereas a tunnel needs
  // one of two exact values.
  road.bridge = bridge != nullptr && *bridge != 0 && !is(bridge, "no");
  road.toll = is(tags("toll"), "yes") || is(tags("toll:motorcar"), "yes");
}

// The car-specific key replaces the general one when both are present. Only the prefix is read, so
// no_left_turn and no_u_turn both give kRestrictionNo; a value with neither prefix gives
// kRestrictionUnknown rather than kRestrictionNone.
RestrictionKind classify_restriction(const TagLookup& tags) {
  if (!is(tags("type"), "restriction")) return kRestrictionNone;
  const char* v = tags("restriction:motorcar");
  if (v == nullptr) v = tags("restriction");
  if (v == nullptr) return kRestrictionNone;
  if (const char* except = tags("except")) {
    // Wrapping the list in semicolons makes the search match whole entries, first and last ones
    // included: "bicycle;motorcar" becomes ";bicycle;motorcar;".
    const std::string list = std::string(";") + except + ";";
    if (list.find(";motorcar;") != std::string::npos) return kRestrictionNone;
  }
  if (std::strncmp(v, "no_", 3) == 0) return kRestrictionNo;
  if (std::strncmp(v, "only_", 5) == 0) return kRestrictionOnly;
  return kRestrictionUnknown;
}

// Reads only the hgv key. A relation with just a general restriction gives kRestrictionNone here,
// and classify_restriction is the one that reports it.
RestrictionKind classify_lorry_restriction(const TagLookup& tags) {
  if (!is(tags("type"), "restriction")) return kRestrictionNone;
  const char* v = tags("restriction:hgv");
  if (v == nullptr) return kRestrictionNone;
  if (std::strncmp(v, "no_", 3) == 0) return kRestrictionNo;
  if (std::strncmp(v, "only_", 5) == 0) return kRestrictionOnly;
  return kRestrictionUnknown;
}

bool is_exit_node(const TagLookup& tags) { return is(tags("highway"), "motorway_junction"); }

// Falls back from name to the Chinese and English names joined by a space, then to whichever of
// the two exists, and finally to an empty string.
std::u16string feature_name(const TagLookup& tags) {
  if (const char* n = tags("name"); n && *n) return utf8_to_utf16(n);
  const char* zh = tags("name:zh");
  const char* en = tags("name:en");
  if (zh && *zh && en && *en) return utf8_to_utf16(std::string(zh) + " " + en);
  if (zh && *zh) return utf8_to_utf16(zh);
  if (en && *en) return utf8_to_utf16(en);
  return {};
}

// Museum, attraction, viewpoint and the park class from the extra table. poi_details uses this to
// decide which points carry details.
bool is_visitor_class(int poi_class) {
  return poi_class == 2001 || poi_class == 2002 || poi_class == 2003 || poi_class == 2201;
}

// Null for classes without details. For a visitor class an object is returned even if no detail
// tag is present, with its texts empty.
std::shared_ptr<const PoiDetails> poi_details(const TagLookup& tags, int poi_class) {
  if (!is_visitor_class(poi_class)) return nullptr;
  // Takes the first key with non-empty text, so key order expresses preference: phone before
  // contact:phone, website before url.
  auto text = [&](std::initializer_list<const char*> keys) {
    for (const char* k : keys)
      if (const char* v = tags(k); v && *v) return std::string(v);
    return std::string();
  };
  auto d = std::make_shared<PoiDetails>();
  std::string address = text({"addr:full"});
  if (address.empty()) {
    const std::string number = text({"addr:housenumber"}), street = text({"addr:street"});
    // A house number without a street gives an empty address, and a street without a number is
    // used alone.
    address = number.empty() || street.empty() ? street : number + " " + street;
  }
  d->address = utf8_to_utf16(address);
  // Several numbers are tagged "a;b" or "a; b": the pages split them at ';'.
  std::string phones;
  for (char c : text({"phone", "contact:phone"}))
    if (!(c == ' ' && !phones.empty() && phones.back() == ';')) phones.push_back(c);
  d->phones = utf8_to_utf16(phones);
  d->opening_hours = utf8_to_utf16(text({"opening_hours"}));
  d->website = utf8_to_utf16(text({"website", "contact:website", "url"}));
  d->wikipedia = utf8_to_utf16(text({"wikipedia"}));
  return d;
}

// Reports just what is tagged: unlike boundary_names and feature_name it does not fall back to
// name or to the other language.
void language_names(const TagLookup& tags, std::u16string& zh, std::u16string& en) {
  const char* z = tags("name:zh");
  const char* e = tags("name:en");
  zh = z && *z ? utf8_to_utf16(z) : std::u16string();
  en = e && *e ? utf8_to_utf16(e) : std::u16string();
}

}  // namespace mapc

namespace mapc {
namespace {

// A decimal number at the start of s in thousandths ("4.3" -> 4300); s keeps
// the rest without leading spaces. False without a digit or past 10^9.
bool decimal_milli(std::string_view& s, int64_t& out) {
  int64_t whole = 0, frac = 0, scale = 1000;
  std::size_t i = 0;
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    whole = whole * 10 + (s[i++] - '0');
    digits = true;
    // Stops long digit runs before the 64-bit value could overflow.
    if (whole > 1000000) return false;
  }
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // Digits after the third are consumed but ignored. For "4.3" frac is 3 and scale drops to
      // 100, so the fraction adds 300; "4.3567" gives 4356.
      if (scale > 1) frac = frac * 10 + (s[i] - '0'), scale /= 10;
      ++i;
      digits = true;
    }
  }
  if (!digits) return false;
  out = whole * 1000 + frac * scale;
  s.remove_prefix(i);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return true;
}

// Words that state there is no signed limit. The parsers below map them to 0, the same as a
// missing tag, so they do not count as errors.
bool no_limit(std::string_view v) {
  return v == "none" || v == "default" || v == "unsigned" || v == "below_default" || v == "no";
}

}  // namespace

// Returns centimetres, 0 for no limit and -1 for text not understood, including an empty value.
// Results round down, so a converted limit never exceeds the signed one.
int parse_length_cm(const char* v) {
  if (v == nullptr) return 0;
  std::string_view s(v);
  if (no_limit(s)) return 0;
  int64_t milli = 0;
  if (!decimal_milli(s, milli)) return -1;
  int64_t cm;
  if (s.empty() || s == "m") {
    cm = milli / 10;
  } else if (s.front() == '\'') {
    // Feet and inches: 14'6" or 14'.
    s.remove_prefix(1);
    int64_t inch_milli = 0;
    if (!s.empty() && !decimal_milli(s, inch_milli)) return -1;
    if (!s.empty() && s != "\"") return -1;
    // Thousandths of inches times 2.54, scaled to integers. 14'6" gives (168000 + 6000) * 254 /
    // 100000 = 441 cm.
    cm = (milli * 12 + inch_milli) * 254 / 100000;
  } else if (s == "ft") {
    cm = milli * 3048 / 100000;
  } else {
    return -1;
  }
  // The upper bound of 100 m keeps the result within the int16_t field that classify_limits stores
  // it in.
  return cm >= 1 && cm <= 10000 ? static_cast<int>(cm) : -1;
}

// Works in hundredths of a tonne with the same 0 and -1 meanings as parse_length_cm. "7.5" gives
// 750, "3500 kg" gives 350 and "10 st" gives 907.
int parse_weight_centitonnes(const char* v) {
  if (v == nullptr) return 0;
  std::string_view s(v);
  if (no_limit(s)) return 0;
  int64_t milli = 0;
  if (!decimal_milli(s, milli)) return -1;
  int64_t ct;
  if (s.empty() || s == "t")
    ct = milli / 10;
  else if (s == "kg")
    ct = milli / 10000;
  else if (s == "st")
    ct = milli * 90718 / 1000000;  // short tons
  else
    return -1;
  // The upper bound fits the int16_t weight field.
  return ct >= 1 && ct <= 32000 ? static_cast<int>(ct) : -1;
}

// Lists the four keys whose values classify_limits parses as numbers; a limit added there belongs
// here as well.
bool is_limit_key(const std::string& key) {
  return key == "maxheight" || key == "maxwidth" || key == "maxlength" || key == "maxweight";
}

// Resets road.limits and returns the number of unreadable values. Such a value leaves its field at
// the default, so one bad tag does not spoil the others.
int classify_limits(const TagLookup& tags, Road& road) {
  int bad = 0;
  auto take = [&](int value, int16_t& field) {
    if (value < 0)
      ++bad;
    else
      field = static_cast<int16_t>(value);
  };
  RoadLimits& l = road.limits;
  l = RoadLimits{};
  take(parse_length_cm(tags("maxheight")), l.height);
  take(parse_length_cm(tags("maxwidth")), l.width);
  take(parse_length_cm(tags("maxlength")), l.length);
  take(parse_weight_centitonnes(tags("maxweight")), l.weight);
  // Shares the word lists of car_rule. A missing or unlisted hgv value keeps the default and is
  // not counted as bad.
  switch (car_rule(tags("hgv"))) {
    case CarRule::kOpen:
      l.hgv = kHgvYes;
      break;
    case CarRule::kDestination:
      l.hgv = kHgvDestination;
      break;
    case CarRule::kClosed:
      l.hgv = kHgvNo;
      break;
    case CarRule::kUnknown:
      break;
  }
  return bad;
}

}  // namespace mapc
