// Routino as a peer of the route planner's tests and benchmarks: its database
// built from an OpenStreetMap extract by its own planetsplitter, and the
// quickest route for a car with the default speeds of this system's map
// compiler, through its library in-process. Needs the compile definitions
// NAVI_ROUTINO_PLANETSPLITTER (the program) and NAVI_ROUTINO_DATA (the folder
// of its tagging rules and translations).
#pragma once

#include <routino.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

namespace routino_peer {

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

// Builds Routino's database of an extract into `dir` (an existing folder of
// the caller's): true, or false when planetsplitter failed (its log is there).
inline bool build_database(const std::string& osm, const std::string& dir) {
  const std::string cmd = std::string(NAVI_ROUTINO_PLANETSPLITTER) + " --dir=" + dir + " --prefix=x --tagging=" +
                          NAVI_ROUTINO_DATA "/tagging.xml --loggable " + osm + " > " + dir + "/planetsplitter.log 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Routino's database of an extract loaded once, and a car profile with the
// compiler's speeds.
class Routino {
 public:
  // Loads the database build_database wrote into `dir`.
  explicit Routino(const std::string& dir) {
    RoutinoAllocations ignored;
    db_ = Routino_LoadDatabase(dir.c_str(), "x");
    if (db_ == nullptr) {
      fail("database not loaded");
      return;
    }
    const std::string profiles = dir + "/profiles.xml";
    if (!write_profile(profiles) || Routino_ParseXMLProfiles(profiles.c_str()) != 0) {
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

  // Seconds of the quickest route between two points, or -1 without one.
  double quickest(double lat0, double lon0, double lat1, double lon1) {
    RoutinoAllocations ignored;
    Routino_Waypoint* w[2] = {Routino_FindWaypoint(db_, profile_, lat0, lon0),
                              Routino_FindWaypoint(db_, profile_, lat1, lon1)};
    double seconds = -1;
    if (w[0] != nullptr && w[1] != nullptr) {
      Routino_Output* out = Routino_CalculateRoute(db_, profile_, translation_, w, 2,
                                                   ROUTINO_ROUTE_QUICKEST | ROUTINO_ROUTE_LIST_TEXT_ALL, nullptr);
      if (out != nullptr) {
        // The list's times are minutes from the start (whatever the header says).
        for (const Routino_Output* p = out; p != nullptr; p = p->next) seconds = 60.0 * p->time;
        Routino_DeleteRoute(out);
      }
    }
    std::free(w[0]);
    std::free(w[1]);
    return seconds;
  }

 private:
  Routino_Database* db_ = nullptr;
  Routino_Profile* profile_ = nullptr;
  Routino_Translation* translation_ = nullptr;
  std::string problem_;

  // A car with the default speeds of the map compiler's tag table, every
  // drivable road and property equally preferred, so that Routino's quickest
  // route is the one of least travel time; one-way rules and turn
  // restrictions obeyed.
  static bool write_profile(const std::string& path) {
    static const char kProfile[] = R"(<?xml version="1.0" encoding="UTF-8" ?>
<routino-profiles>
  <profile name="car" transport="motorcar">
    <speeds>
      <speed highway="motorway" kph="100" /> <speed highway="trunk" kph="80" /> <speed highway="primary" kph="60" />
      <speed highway="secondary" kph="50" /> <speed highway="tertiary" kph="40" />
      <speed highway="unclassified" kph="30" /> <speed highway="residential" kph="30" />
      <speed highway="service" kph="20" /> <speed highway="track" kph="15" /> <speed highway="cycleway" kph="0" />
      <speed highway="path" kph="0" /> <speed highway="steps" kph="0" /> <speed highway="ferry" kph="10" />
    </speeds>
    <preferences>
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
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    const bool ok = std::fputs(kProfile, f) >= 0;
    return std::fclose(f) == 0 && ok;
  }

  void fail(const std::string& what) { problem_ = what + " (Routino error " + std::to_string(Routino_errno) + ")"; }
};

}  // namespace routino_peer
