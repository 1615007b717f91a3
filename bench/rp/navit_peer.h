// Navit's router as a peer of the route planner. Debian's navit ships no
// library: its router lives inside the `navit` program. It is driven headless
// here through its D-Bus binding (graphics "null" on the glib event loop, a
// null vehicle, a private session bus started for it), on a binfile that
// Debian's `maptool` compiled from the same extract. A route is asked for by
// placing the position and the destination; Navit then builds its route graph
// from the map around both ends and searches it on its main loop, and the
// route's status turns "path done". Its cost is Navit's own CPU time over the
// route (every thread of the process, from /proc), less the CPU time of the
// status polls, measured apart on a finished route.
#pragma once

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace navit_peer {

// Compiles `osm` (.pbf or .osm.bz2) into `dir`/map.bin with maptool.
inline bool build_map(const std::string& osm, const std::string& dir) {
  std::filesystem::create_directories(dir);
  const bool pbf = osm.size() > 4 && osm.compare(osm.size() - 4, 4, ".pbf") == 0;
  const std::string cmd = pbf ? "cd '" + dir + "' && maptool --protobuf -i '" + osm + "' map.bin >maptool.log 2>&1"
                              : "cd '" + dir + "' && bzcat '" + osm + "' | maptool map.bin >maptool.log 2>&1";
  return std::system(cmd.c_str()) == 0 && std::filesystem::exists(dir + "/map.bin");
}

// Navit's car profile of Debian's default configuration (its route depth,
// flags and masks), with the map compiler's default speed of each highway
// value as the speed of the item type maptool makes of it (motorway:
// highway_*, trunk: street_n_lanes, primary: street_4_*, secondary:
// street_3_*, tertiary: street_2_*, residential and unclassified: street_1_*,
// slip roads: ramp), so both sides drive the same speeds; a way's maxspeed
// tag wins on both sides (maxspeed_handling 0).
inline const char* kCarProfile =
    R"(<vehicleprofile name="car" route_depth="4:25%,8:40000,18:10000" flags="0x4000000" flags_forward_mask="0x4040002" flags_reverse_mask="0x4040001" maxspeed_handling="0" route_mode="0" static_speed="5" static_distance="25">
  <roadprofile item_types="street_0,street_1_city,street_1_land" speed="30" route_weight="30"/>
  <roadprofile item_types="living_street" speed="10" route_weight="10"/>
  <roadprofile item_types="street_service,street_parking_lane" speed="20" route_weight="20"/>
  <roadprofile item_types="track_gravelled,track_unpaved,track_paved" speed="15" route_weight="15"/>
  <roadprofile item_types="street_2_city,street_2_land" speed="40" route_weight="40"/>
  <roadprofile item_types="street_3_city,street_3_land" speed="50" route_weight="50"/>
  <roadprofile item_types="street_4_city,street_4_land" speed="60" route_weight="60"/>
  <roadprofile item_types="street_n_lanes" speed="80" route_weight="80"/>
  <roadprofile item_types="highway_city,highway_land" speed="100" route_weight="100"/>
  <roadprofile item_types="ramp" speed="40" route_weight="40"/>
  <roadprofile item_types="roundabout" speed="30" route_weight="30"/>
  <roadprofile item_types="ferry" speed="10" route_weight="10"/>
</vehicleprofile>)";

class Navit {
 public:
  // Starts a session bus and Navit on `dir`/map.bin (built by build_map).
  explicit Navit(const std::string& dir) : dir_(dir) {
    std::filesystem::create_directories(dir + "/home");
    std::ofstream(dir + "/navit.xml") << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE config SYSTEM "navit.dtd">
<config xmlns:xi="http://www.w3.org/2001/XInclude">
 <plugins>
  <plugin path="$NAVIT_LIBDIR/*/${NAVIT_LIBPREFIX}lib*.so" ondemand="yes"/>
  <plugin path="$NAVIT_LIBDIR/*/${NAVIT_LIBPREFIX}libbinding_dbus.so" active="yes"/>
  <plugin path="$NAVIT_LIBDIR/*/${NAVIT_LIBPREFIX}libgraphics_null.so" active="yes"/>
 </plugins>
 <debug name="global" dbg_level="error"/>
 <navit center="0 0" zoom="256" tracking="0" orientation="0" recent_dest="0">
  <graphics type="null" event_loop_system="glib"/>
  <gui type="internal" enabled="yes"/>
  <vehicle name="Null" profilename="car" enabled="yes" active="1" source="null://"/>
  )" << kCarProfile << R"(
  <tracking cdf_histsize="0"/>
  <route destination_distance="50"/>
  <navigation><announce type="street_0" level0="25" level1="100" level2="200" unit="m"/></navigation>
  <mapset enabled="yes"><map type="binfile" enabled="yes" data=")"
                                      << dir << R"(/map.bin"/></mapset>
  <layout name="Car"><layer name="x"><itemgra item_types="street_1_city" order="0-"><polyline color="#000000" width="1"/></itemgra></layer></layout>
 </navit>
</config>
)";
    // The bus: its address and pid on its standard output.
    const std::string bus_cmd = "dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile";
    if (FILE* p = popen(bus_cmd.c_str(), "r")) {
      char line[512] = {};
      if (std::fgets(line, sizeof line, p) != nullptr) address_ = line;
      if (std::fgets(line, sizeof line, p) != nullptr) bus_pid_ = std::atoi(line);
      pclose(p);
    }
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == ' ')) address_.pop_back();
    if (address_.empty()) {
      problem_ = "no session bus";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
      setenv("HOME", (dir + "/home").c_str(), 1);
      if (std::freopen((dir + "/navit.log").c_str(), "w", stderr) == nullptr ||
          std::freopen((dir + "/navit.out").c_str(), "w", stdout) == nullptr)
        _exit(127);
      execlp("navit", "navit", "-c", (dir + "/navit.xml").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    GError* err = nullptr;
    bus_ = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &err);
    if (bus_ == nullptr) {
      problem_ = err != nullptr ? err->message : "no connection";
      if (err != nullptr) g_error_free(err);
      return;
    }
    for (int i = 0; i < 200 && status() < 0; ++i) usleep(20000);  // Navit starting
    if (status() < 0) problem_ = "Navit did not answer on its bus (" + dir + "/navit.log)";
  }
  ~Navit() {
    if (bus_ != nullptr) g_object_unref(bus_);
    if (pid_ > 0) kill(pid_, SIGTERM), waitpid(pid_, nullptr, 0);
    if (bus_pid_ > 0) kill(bus_pid_, SIGTERM);
  }
  Navit(const Navit&) = delete;
  Navit& operator=(const Navit&) = delete;

  bool ready() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }

  // The route's status (17 or 33: path done; 3: no route), -1 without an answer.
  int status() { return route_attr("route_status"); }
  // The route's length in metres.
  int length_m() { return route_attr("destination_length"); }

  // Plans from (lat0, lon0) to (lat1, lon1); true once the path is done.
  // `polls` counts the status polls it took.
  bool route(double lat0, double lon0, double lat1, double lon1, int* polls) {
    send("clear_destination", nullptr);
    char at[96];
    std::snprintf(at, sizeof at, "geo: %.7f %.7f", lon0, lat0);
    send("set_position", g_variant_new("(s)", at));
    std::snprintf(at, sizeof at, "geo: %.7f %.7f", lon1, lat1);
    send("set_destination", g_variant_new("(ss)", at, "b"));
    for (int i = 0; i < 20000; ++i) {
      const int s = status();
      ++*polls;
      if (s >= 0 && (s & (16 | 32)) != 0) return true;
      if (s == 3 || s == 0) return false;  // no route, or the destination dropped
      usleep(1000);  // a poll costs Navit some 50-80 µs: few of them
    }
    return false;
  }

  // Navit's CPU time so far (every thread), in microseconds.
  double cpu_micros() const {
    double ns = 0;
    const std::string task = "/proc/" + std::to_string(pid_) + "/task";
    if (DIR* d = opendir(task.c_str())) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream f(task + "/" + e->d_name + "/schedstat");
        double run = 0;
        if (f >> run) ns += run;
      }
      closedir(d);
    }
    return ns / 1e3;
  }
  // Navit's peak resident set, in KiB.
  int64_t peak_kib() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    while (f >> key) {
      if (key == "VmHWM:") {
        int64_t kib = 0;
        f >> kib;
        return kib;
      }
    }
    return 0;
  }

 private:
  void send(const char* method, GVariant* args) {
    if (GVariant* r = call(method, args)) g_variant_unref(r);
  }
  GVariant* call(const char* method, GVariant* args, const char* path = "/org/navit_project/navit/default_navit",
                 const char* iface = "org.navit_project.navit.navit") {
    return g_dbus_connection_call_sync(bus_, "org.navit_project.navit", path, iface, method, args, nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  }
  int route_attr(const char* name) {
    if (bus_ == nullptr) return -1;
    GVariant* r = call("get_attr", g_variant_new("(s)", name), "/org/navit_project/navit/default_navit/default_route",
                       "org.navit_project.navit.route");
    if (r == nullptr) return -1;
    int value = -1;
    const gchar* key = nullptr;
    GVariant* v = nullptr;
    g_variant_get(r, "(&sv)", &key, &v);
    if (v != nullptr && g_variant_is_of_type(v, G_VARIANT_TYPE_INT32)) value = g_variant_get_int32(v);
    if (v != nullptr) g_variant_unref(v);
    g_variant_unref(r);
    return value;
  }

  std::string dir_, address_, problem_;
  pid_t pid_ = -1;
  int bus_pid_ = -1;
  GDBusConnection* bus_ = nullptr;
};

}  // namespace navit_peer
