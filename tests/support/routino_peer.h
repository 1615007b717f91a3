// Routino as a peer of the route planner's tests and benchmarks: its database
// built from an OpenStreetMap extract by its own planetsplitter, and the
// quickest route for a car through its library in-process. Needs the compile
// definitions NAVI_ROUTINO_PLANETSPLITTER (the program) and NAVI_ROUTINO_DATA
// (the folder of its tagging rules and translations).
//
// The two sides are made to drive the same roads at the same speeds, so that
// the comparison measures route choice rather than data models:
//   - Routino's tagging rules are its own, with one addition: a road without a
//     speed limit gets the map compiler's default speed of its highway value as
//     its limit (slip roads and living streets have their own lower speeds
//     there, while Routino's rules fold them into their main class);
//   - the car profile allows every drivable class up to 250 km/h, so that the
//     way's limit (the tag or that default) is its speed on both sides
//     (Routino drives the lesser of profile speed and limit; the compiler
//     drives the limit as tagged);
//   - access values the compiler reads as open or open to destination traffic
//     (destination, delivery, customers, and values it does not know) stay
//     open in Routino's rules, which would close the road;
//   - the database is built without Routino's pruning: it would take access
//     from small isolated groups of roads and drop nodes on straight roads, so
//     that Routino ties a point to another road than the one it lies on;
//   - Routino's route is timed on geodesic lengths, as the compiler measures
//     links (see quickest());
//   - Routino obeys the extract's turn restrictions (the profile's turns
//     rule), so the map compared with it is compiled with them. Routino turns
//     back only at dead ends; the planner may turn back at any node.
#pragma once

#include <routino.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace routino_peer {

// How Routino is set up: on the same roads and speeds as the compiled map,
// for comparing routes (everything below), or as Routino runs by itself
// (its own tagging rules and pruning, the compiler's class speeds as its
// profile), for timing it at its best.
enum class Setup { kSameRoads, kOwn };

// Routino's library leaves some allocations of each route behind; they are
// not this system's leaks, so the leak checker ignores what Routino allocates.
struct RoutinoAllocations {
#ifdef __SANITIZE_ADDRESS__
  RoutinoAllocations() { __lsan_disable(); }
  ~RoutinoAllocations() { __lsan_enable(); }
#else
  ~RoutinoAllocations() {}  // a scope guard, used for its scope alone
#endif
};

// The map compiler's default speed of each highway value Routino drives a car
// on (tools/mapc/osm_tags.cpp).
struct DefaultSpeed {
  const char* highway;
  int kmh;
};
inline constexpr DefaultSpeed kDefaultSpeeds[] = {
    {"motorway", 100}, {"motorway_link", 50}, {"trunk", 80},        {"trunk_link", 50},
    {"primary", 60},   {"primary_link", 40},  {"secondary", 50},    {"secondary_link", 40},
    {"tertiary", 40},  {"tertiary_link", 30}, {"unclassified", 30}, {"residential", 30},
    {"road", 30},      {"living_street", 10}, {"service", 20},      {"track", 15},
};

// Writes Routino's tagging rules with the compiler's default speed limits into
// `path`: false when its own rules cannot be read or the file not written.
inline bool write_tagging(const std::string& path) {
  std::ifstream in(NAVI_ROUTINO_DATA "/tagging.xml");
  std::stringstream text;
  text << in.rdbuf();
  std::string rules = text.str();
  const size_t way = rules.find("<way>");
  if (!in || way == std::string::npos) return false;
  std::string defaults = "\n";
  for (const DefaultSpeed& d : kDefaultSpeeds)
    defaults += std::string("    <if k=\"highway\" v=\"") + d.highway +
                "\"> <ifnot k=\"maxspeed\"> <output k=\"maxspeed\" v=\"" + std::to_string(d.kmh) +
                "\"/> </ifnot> </if>\n";
  rules.insert(way + 5, defaults);
  // Access values the compiler takes as open or as open to destination
  // traffic, where Routino's rules close the road.
  for (const char* value : {"destination", "permit", "customer", "customers", "delivery", "residents", "unsuitable",
                            "limited", "restricted"}) {
    const std::string from = std::string("<if v=\"") + value + "\"";
    for (size_t at = rules.find(from); at != std::string::npos; at = rules.find(from, at + 1)) {
      const size_t no = rules.find("<set v=\"no\"/>", at);
      if (no != std::string::npos && no < rules.find("</if>", at)) rules.replace(no, 14, "<set v=\"yes\"/>");
    }
  }
  std::ofstream out(path);
  out << rules;
  out.close();
  return static_cast<bool>(out);
}

// Builds Routino's database of an extract into `dir` (an existing folder of
// the caller's): true, or false when planetsplitter failed (its log is there).
inline bool build_database(const std::string& osm, const std::string& dir, Setup setup = Setup::kSameRoads) {
  std::string tagging = NAVI_ROUTINO_DATA "/tagging.xml", prune;
  if (setup == Setup::kSameRoads) {
    tagging = dir + "/tagging.xml";
    prune = " --prune-none";
    if (!write_tagging(tagging)) return false;
  }
  const std::string cmd = std::string(NAVI_ROUTINO_PLANETSPLITTER) + " --dir=" + dir +
                          " --prefix=x --tagging=" + tagging + prune + " --loggable --errorlog=errors.log " + osm +
                          " > " + dir + "/planetsplitter.log 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Routino's database of an extract loaded once, and a car profile with the
// compiler's speeds.
class Routino {
 public:
  // Loads the database build_database wrote into `dir` with the same setup.
  explicit Routino(const std::string& dir, Setup setup = Setup::kSameRoads) {
    RoutinoAllocations ignored;
    db_ = Routino_LoadDatabase(dir.c_str(), "x");
    if (db_ == nullptr) {
      fail("database not loaded");
      return;
    }
    const std::string profiles = dir + "/profiles.xml";
    if (!write_profile(profiles, setup) || Routino_ParseXMLProfiles(profiles.c_str()) != 0) {
      fail("profile not read");
      return;
    }
    if (Routino_ParseXMLTranslations(NAVI_ROUTINO_DATA "/translations.xml") != 0) {
      fail("translations not read");
      return;
    }
    translation_ = Routino_GetTranslation("en");
    profile_ = Routino_GetProfile("car");
    if (profile_ == nullptr || translation_ == nullptr) {
      fail("no car profile or English translation");
      return;
    }
    if (Routino_ValidateProfile(db_, profile_) != ROUTINO_ERROR_NONE) {
      profile_ = nullptr;
      fail("profile not valid");
    }
  }
  ~Routino() {
    if (db_ != nullptr) Routino_UnloadDatabase(db_);
    Routino_FreeXMLProfiles();
    Routino_FreeXMLTranslations();
  }
  Routino(const Routino&) = delete;
  Routino& operator=(const Routino&) = delete;

  bool ready() const { return db_ != nullptr && profile_ != nullptr; }
  const std::string& problem() const { return problem_; }

  // A point of Routino's route: the node (radians) and Routino's seconds
  // from the start, on geodesic lengths (see quickest()).
  struct RoutePoint {
    double lat = 0, lon = 0;
    double seconds = 0;
  };

  // The waypoint Routino ties a point to (degrees), or null; free it with std::free.
  Routino_Waypoint* waypoint(double lat, double lon) {
    RoutinoAllocations ignored;
    return Routino_FindWaypoint(db_, profile_, lat, lon);
  }

  // Seconds of the quickest route between two points, or -1 without one.
  double quickest(double lat0, double lon0, double lat1, double lon1, std::vector<RoutePoint>* points = nullptr) {
    Routino_Waypoint* a = waypoint(lat0, lon0);
    Routino_Waypoint* b = waypoint(lat1, lon1);
    const double seconds = a != nullptr && b != nullptr ? quickest(a, b, points) : -1;
    std::free(a);
    std::free(b);
    return seconds;
  }

  // Seconds of the quickest route between two waypoints, or -1 without one;
  // the route's nodes into `points` when given.
  // Routino's own distances come out shorter than the geodesic length of the
  // nodes it lists (about 2% at Sha Tin's latitude, 5% at Monaco's), while the
  // compiler measures links geodesically: each step's time is scaled to the
  // geodesic length between its two listed nodes, at Routino's speed for it,
  // so that both routes are timed on the same lengths.
  double quickest(Routino_Waypoint* a, Routino_Waypoint* b, std::vector<RoutePoint>* points = nullptr) {
    RoutinoAllocations ignored;
    if (points != nullptr) points->clear();
    Routino_Waypoint* w[2] = {a, b};
    Routino_Output* out = Routino_CalculateRoute(db_, profile_, translation_, w, 2,
                                                 ROUTINO_ROUTE_QUICKEST | ROUTINO_ROUTE_LIST_TEXT_ALL, nullptr);
    if (out == nullptr) return -1;
    // The list's times are minutes and its distances kilometres from the
    // start (whatever the header says); latitudes and longitudes radians.
    double seconds = 0;
    for (const Routino_Output* p = out; p != nullptr; p = p->next) {
      if (points != nullptr) points->push_back({p->lat, p->lon, seconds});
      const Routino_Output* q = p->next;
      if (q == nullptr) break;
      const double minutes = q->time - p->time, km = q->dist - p->dist;
      seconds += km > 0 ? 60.0 * minutes * geodesic_km(*p, *q) / km : 60.0 * minutes;
    }
    Routino_DeleteRoute(out);
    return seconds;
  }

 private:
  // Great-circle kilometres between two listed nodes, on the compiler's
  // earth radius.
  static double geodesic_km(const Routino_Output& p, const Routino_Output& q) {
    const double dlat = q.lat - p.lat, dlon = q.lon - p.lon;
    const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(p.lat) * std::cos(q.lat) * std::sin(dlon / 2) * std::sin(dlon / 2);
    return 2 * 6371.0088 * std::asin(std::min(1.0, std::sqrt(h)));
  }

  Routino_Database* db_ = nullptr;
  Routino_Profile* profile_ = nullptr;
  Routino_Translation* translation_ = nullptr;
  std::string problem_;

  // A car as fast as each road's limit allows, every drivable road and
  // property equally preferred, so that Routino's quickest route is the one of
  // least travel time; one-way rules and turn restrictions obeyed.
  // With the own setup the speeds are the compiler's class defaults instead.
  static bool write_profile(const std::string& path, Setup setup) {
    // The two setups differ only in their speeds.
    static const char kSameRoadsSpeeds[] = R"(    <speeds>
      <speed highway="motorway" kph="250" /> <speed highway="trunk" kph="250" /> <speed highway="primary" kph="250" />
      <speed highway="secondary" kph="250" /> <speed highway="tertiary" kph="250" />
      <speed highway="unclassified" kph="250" /> <speed highway="residential" kph="250" />
      <speed highway="service" kph="250" /> <speed highway="track" kph="250" /> <speed highway="cycleway" kph="0" />
      <speed highway="path" kph="0" /> <speed highway="steps" kph="0" /> <speed highway="ferry" kph="10" />
    </speeds>
)";
    static const char kOwnSpeeds[] = R"(    <speeds>
      <speed highway="motorway" kph="100" /> <speed highway="trunk" kph="80" /> <speed highway="primary" kph="60" />
      <speed highway="secondary" kph="50" /> <speed highway="tertiary" kph="40" />
      <speed highway="unclassified" kph="30" /> <speed highway="residential" kph="30" />
      <speed highway="service" kph="20" /> <speed highway="track" kph="15" /> <speed highway="cycleway" kph="0" />
      <speed highway="path" kph="0" /> <speed highway="steps" kph="0" /> <speed highway="ferry" kph="10" />
    </speeds>
)";
    static const char kHead[] = R"(<?xml version="1.0" encoding="UTF-8" ?>
<routino-profiles>
  <profile name="car" transport="motorcar">
)";
    static const char kTail[] = R"(    <preferences>
      <preference highway="motorway" percent="100" /> <preference highway="trunk" percent="100" />
      <preference highway="primary" percent="100" /> <preference highway="secondary" percent="100" />
      <preference highway="tertiary" percent="100" /> <preference highway="unclassified" percent="100" />
      <preference highway="residential" percent="100" /> <preference highway="service" percent="100" />
      <preference highway="track" percent="100" /> <preference highway="cycleway" percent="0" />
      <preference highway="path" percent="0" /> <preference highway="steps" percent="0" />
      <preference highway="ferry" percent="0" />
    </preferences>
    <properties>
      <property type="paved" percent="50" /> <property type="multilane" percent="50" />
      <property type="bridge" percent="50" /> <property type="tunnel" percent="50" />
      <property type="footroute" percent="50" /> <property type="bicycleroute" percent="50" />
    </properties>
    <restrictions>
      <oneway obey="1" /> <turns obey="1" />
      <weight limit="0.0" /> <height limit="0.0" /> <width limit="0.0" /> <length limit="0.0" />
    </restrictions>
  </profile>
</routino-profiles>
)";
    const std::string profile =
        std::string(kHead) + (setup == Setup::kSameRoads ? kSameRoadsSpeeds : kOwnSpeeds) + kTail;
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    const bool ok = std::fputs(profile.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
  }

  void fail(const std::string& what) { problem_ = what + " (Routino error " + std::to_string(Routino_errno) + ")"; }
};

}  // namespace routino_peer
