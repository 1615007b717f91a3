// The transit compiler: stops, platforms, lines, segments and their tables
// from a GTFS feed, written in the layout of poi/transit/bus_layout.h.
#include "transitc/transit_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "mapc/map_grid.h"
#include "mapc/map_model.h"
#include "poi/transit/bus_layout.h"
#include "mapc/road_network.h"
#include "util/byte_io.h"

namespace transitc {

namespace {

// Line kinds shared with the stop kinds: 1 bus, 2 metro and rail, 3 tram,
// 4 ferry, 5 anything else (cable cars, funiculars).
int16_t kind_of_route_type(int type) {
  // Both the basic GTFS codes and the ranges of the extended ones are accepted: 3 and 704 give 1,
  // 109 gives 2, 900 gives 3, and 7, a funicular, falls through to 5.
  if (type == 3 || type == 11 || (type >= 700 && type < 800)) return 1;
  if (type == 1 || type == 2 || (type >= 100 && type < 200) || (type >= 400 && type < 500)) return 2;
  if (type == 0 || (type >= 900 && type < 1000)) return 3;
  if (type == 4 || (type >= 1000 && type < 1300)) return 4;
  return 5;
}

// Either a station with its platforms or a single stop that is its own platform. `platforms` and
// `linked` hold positions in the platform and stop vectors of compile_transit, which are also the
// record indexes in the file, so neither vector may be reordered once they are filled.
struct Stop {
  std::string feedId, desc, zone;  // of the GTFS stop (the station for a stop of platforms)
  std::u16string name;
  mapc::MapPoint at;
  std::vector<uint16_t> platforms, linked;
  int16_t kind = -1;  // never offered until a line calls
};
// `stop` is the index of the owning stop. `lines` holds line indexes without repeats, at most
// bus_platform::kMaxLines of them.
struct Platform {
  std::u16string name;
  uint16_t stop = 0;
  std::vector<uint16_t> lines;
};
// One call of a line, in travel order; a loop has two references to the same stop. `distance` is
// the running total from the line's first reference, not the length of one leg.
struct StopRef {
  uint16_t stop, platform, inService;
  int16_t ordinal;
  int32_t distance;
};
// `direction` is 1 when the line runs from the segment's first stop to its second and 0 when it
// runs the other way.
struct SegmentRef {
  int32_t segment;
  int16_t direction;
};
// A trip's times at the stop references of its line, in minutes.
struct Trip {
  uint16_t calendar = bus_timetable::kEveryDay;
  std::vector<std::pair<int16_t, int16_t>> times;  // {arrival, departure}; -1 where it does not call
};
// Each trip has one pair of times per entry of `stops`, so the stops must be complete before the
// first trip is added. `hours` is an index into the hours table, where 0 stands for no known
// hours.
struct Line {
  std::vector<Trip> trips;
  std::u16string name;
  int16_t kind = 1;
  int16_t hours = 0;
  std::vector<StopRef> stops;
  std::vector<SegmentRef> segments;
};
// The link between two different stops, shared by all lines that run between them in either
// direction. `points` leads from `first` to `second` and includes both stop positions.
struct Segment {
  uint16_t first, second;
  uint8_t haltsFirst, haltsSecond;
  std::vector<mapc::MapPoint> points;
};

mapc::MapPoint point(double lat, double lon, double shift) {
  return {mapc::degrees_to_units(lon + shift), mapc::degrees_to_units(lat)};
}

// Name index: one {offset, length} entry per record, then the texts.
std::vector<uint8_t> name_index(const std::vector<std::u16string>& names) {
  // Offsets count bytes from the start of the texts, not of the table, and lengths are bytes too,
  // two per UTF-16 unit. The names "A" and "BC" give the entries {0, 2} and {2, 4}.
  std::vector<uint8_t> out(names.size() * bus_name_entry::kSize);
  std::vector<uint8_t> texts;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::u16string& n = names[i];  // whole: the reader takes what it uses
    wr_i32(out.data() + i * bus_name_entry::kSize + bus_name_entry::kOffset, static_cast<int32_t>(texts.size()));
    wr_i32(out.data() + i * bus_name_entry::kSize + bus_name_entry::kLength, static_cast<int32_t>(2 * n.size()));
    for (char16_t c : n) {
      // The low byte goes first, whatever the byte order of the machine compiling.
      texts.push_back(static_cast<uint8_t>(c));
      texts.push_back(static_cast<uint8_t>(c >> 8));
    }
  }
  out.insert(out.end(), texts.begin(), texts.end());
  return out;
}
// Id index of records whose ids are their index + 1 (ascending already).
std::vector<uint8_t> id_index(size_t count) {
  std::vector<uint8_t> out(count * bus_id_entry::kSize);
  for (size_t i = 0; i < count; ++i) {
    wr_i32(out.data() + i * bus_id_entry::kSize + bus_id_entry::kId, static_cast<int32_t>(i + 1));
    wr_i16(out.data() + i * bus_id_entry::kSize + bus_id_entry::kIndex, static_cast<int16_t>(i));
  }
  return out;
}
// Cuts the text at `units` and writes no terminator, so the target must be zeroed beforehand and a
// caller that needs a final zero has to pass one unit less than the field holds.
void put_text16(uint8_t* at, const std::u16string& s, size_t units) {
  for (size_t i = 0; i < units && i < s.size(); ++i) wr_u16(at + 2 * i, s[i]);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened is caught here as well, because the stream stays in its failed
  // state through the write.
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

// The shape between two stops: the shape points from the one nearest the
// first stop to the one nearest the second (searched onwards from `from`).
std::vector<mapc::MapPoint> shape_between(const std::vector<mapc::MapPoint>& shape, mapc::MapPoint a,
                                          mapc::MapPoint b, size_t* from) {
  // Compares squared distances, which order the points as the distances themselves would. They are
  // computed in double since the squares of map units can pass the range of int32_t. On a tie the
  // earlier point wins.
  auto nearest = [&](mapc::MapPoint p, size_t start) {
    size_t best = start;
    double bestD = 1e300;
    for (size_t i = start; i < shape.size(); ++i) {
      const double dx = double(shape[i].x) - p.x, dy = double(shape[i].y) - p.y, d = dx * dx + dy * dy;
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    return best;
  };
  std::vector<mapc::MapPoint> out{a};
  if (!shape.empty()) {
    // The second search starts at the first hit, so the stretch never runs backwards, and the
    // caller's position moves on to j for the next pair of stops.
    const size_t i = nearest(a, *from), j = nearest(b, i);
    // The points i and j are left out because the stop positions take their places: i = 4 and j =
    // 7 give a, points 5 and 6, then b. Without a shape the result is the straight line from a to
    // b.
    for (size_t k = i + 1; k < j; ++k) out.push_back(shape[k]);
    *from = j;
  }
  out.push_back(b);
  return out;
}

// The sort key of a line's trips: the first departure, or the arrival where only that is known.
int first_time(const Trip& t) {
  for (const auto& [arrival, departure] : t.times)
    if (departure >= 0 || arrival >= 0) return departure >= 0 ? departure : arrival;
  // One above the highest minute add_trips stores, so a trip without times would sort last.
  return 0x7FFF;
}

// The calendar index of a service id: every day in a feed without calendars,
// -1 for a service that no calendar names.
int calendar_of(const Feed& feed, const std::string& service) {
  if (feed.calendars.empty()) return bus_timetable::kEveryDay;
  for (size_t i = 0; i < feed.calendars.size(); ++i)
    if (feed.calendars[i].id == service) return static_cast<int>(i);
  return -1;
}

// The trips a GTFS trip stands for (one, or one per departure of its
// frequencies), with its times laid onto the line's stop references: each
// reference takes the trip's next stop time at its platform. Times a trip
// leaves blank between two given ones are interpolated along the references.
void add_trips(const Feed& feed, const FeedTrip& trip, const std::map<std::string, uint16_t>& platformOf, Line* line,
               CompileStats* st) {
  // Looked up first, so a trip whose service has no calendar is counted and dropped before its
  // times are laid out.
  const int calendar = calendar_of(feed, trip.service);
  if (calendar < 0) {
    ++st->tripsWithoutService;
    return;
  }
  const std::vector<FeedStopTime>& list = feed.stopTimes.at(trip.id);
  const size_t n = line->stops.size();
  std::vector<int> arrival(n, -1), departure(n, -1);
  std::vector<bool> calls(n, false);
  // `j` is the first stop time not yet used. A reference without a match leaves it in place, so a
  // shorter trip still fits: on a line A B C D the trip A C D takes A, leaves B uncalled, then
  // takes C and D. On a loop the repeated platform takes the later stop time, as the earlier one
  // is already used.
  size_t j = 0;
  for (size_t k = 0; k < n && j < list.size(); ++k) {
    for (size_t m = j; m < list.size(); ++m) {
      const auto p = platformOf.find(list[m].stop);
      if (p == platformOf.end() || p->second != line->stops[k].platform) continue;
      calls[k] = true;
      // A single given time serves as both arrival and departure. After this the two are both
      // known or both -1, which is why the code below tests only the departure.
      arrival[k] = list[m].arrival >= 0 ? list[m].arrival : list[m].departure;
      departure[k] = list[m].departure >= 0 ? list[m].departure : list[m].arrival;
      j = m + 1;
      break;
    }
  }
  // Blank times between two known ones, in proportion to the references between.
  int known = -1;
  // `known` is the last reference with a time. With a departure of 600 s at reference 1 and an
  // arrival of 900 s at reference 4, the blanks at 2 and 3 become 700 and 800. References the trip
  // does not call at stay blank but still count as steps.
  for (size_t k = 0; k < n; ++k) {
    if (!calls[k] || departure[k] < 0) continue;
    if (known >= 0 && k > static_cast<size_t>(known) + 1)
      for (size_t b = known + 1; b < k; ++b)
        if (calls[b] && departure[b] < 0)
          arrival[b] = departure[b] = departure[known] + static_cast<int>((arrival[k] - departure[known]) *
                                                                          static_cast<long>(b - known) / (k - known));
    known = static_cast<int>(k);
  }
  // Blanks before the first or after the last known time have nothing to interpolate from and are
  // turned into references without a call. `begin` becomes the first departure, from which the
  // frequency shifts are measured.
  int timed = 0, begin = -1;
  for (size_t k = 0; k < n; ++k) {
    if (!calls[k] || departure[k] < 0) {
      calls[k] = false;
      continue;
    }
    ++timed;
    if (begin < 0) begin = departure[k];
  }
  // With fewer than two timed calls there is no ride to offer.
  if (timed < 2) {
    ++st->untimedTrips;
    return;
  }
  // Frequencies: departures every headway from the start up to the end, the
  // trip's own times giving the offsets from its first departure.
  std::vector<int> shifts;
  // For a trip that first departs at 21600 s, a frequency from 25200 to 27000 with a headway of
  // 600 gives the shifts 3600, 4200 and 4800; the end itself is exclusive. Without frequencies the
  // single shift 0 keeps the trip's own times.
  const auto freq = feed.frequencies.find(trip.id);
  if (freq != feed.frequencies.end())
    for (const FeedFrequency& f : freq->second)
      for (int t = f.start; t < f.end; t += f.headway) shifts.push_back(t - begin);
  else
    shifts.push_back(0);
  for (int shift : shifts) {
    // The trip count of a line is written as 16 bits, so departures beyond 65535 are left out.
    if (line->trips.size() >= 0xFFFF) break;
    Trip t;
    t.calendar = static_cast<uint16_t>(calendar);
    t.times.resize(n, {-1, -1});
    for (size_t k = 0; k < n; ++k)
      if (calls[k]) {
        // Seconds are dropped, not rounded: 6:00:50 becomes minute 360. Times after midnight stay
        // above 1439, so 25:10 is 1510, and the clamp keeps the value within int16_t and away from
        // the -1 of a reference without a call.
        const auto minute = [&](int seconds) { return static_cast<int16_t>(std::clamp((seconds + shift) / 60, 0, 0x7FFE)); };
        t.times[k] = {minute(arrival[k]), minute(departure[k])};
      }
    line->trips.push_back(std::move(t));
  }
}

}  // namespace

bool compile_transit(const Feed& feed, const CompileOptions& options, const std::string& outFolder,
                     CompileStats* stats, std::string* error) {
  // Counted locally and copied to the caller near the end, so a compile that stops before that
  // leaves the caller's figures alone.
  CompileStats st;
  std::vector<Stop> stops;
  std::vector<Platform> platforms;
  std::map<std::string, uint16_t> stopOfStation, platformOf;
  const double shift = options.shiftLongitude;
  // Stations go in first, so that a platform finds its parent even when the parent stands later in
  // the stops table.
  for (const FeedStop& s : feed.stops)
    if (s.locationType == 1) {
      stopOfStation[s.id] = static_cast<uint16_t>(stops.size());
      stops.push_back({s.id, s.desc, s.zone, mapc::utf8_to_utf16(s.name), point(s.lat, s.lon, shift), {}, {}, -1});
    }
  for (const FeedStop& s : feed.stops) {
    // Entrances and other location types are no boarding points and are left out.
    if (s.locationType != 0) continue;
    // Stops and platforms are referred to by 16-bit indexes, so adding ends once either table
    // holds 65535 records.
    if (stops.size() >= 0xFFFF || platforms.size() >= 0xFFFF) break;
    Platform p{mapc::utf8_to_utf16(s.name), 0, {}};
    // A stop with no parent, or with one that is not a known station, becomes a stop of its own
    // with this single platform.
    const auto station = stopOfStation.find(s.parent);
    if (station != stopOfStation.end()) {
      p.stop = station->second;
    } else {
      p.stop = static_cast<uint16_t>(stops.size());
      stops.push_back({s.id, s.desc, s.zone, p.name, point(s.lat, s.lon, shift), {}, {}, -1});
    }
    // Taken only after the push above, which may move the vector's contents.
    Stop& owner = stops[p.stop];
    if (owner.platforms.size() < bus_stop::kMaxPlatforms)
      owner.platforms.push_back(static_cast<uint16_t>(platforms.size()));
    else
      ++st.droppedPlatforms;
    // Entered even when the owner's list was full: lines can still call at the platform and it
    // still names its stop, only the stop does not list it.
    platformOf[s.id] = static_cast<uint16_t>(platforms.size());
    platforms.push_back(p);
  }
  // Stops of one name belong together (the two sides of a street).
  std::map<std::u16string, std::vector<uint16_t>> byName;
  // Indexes are added in ascending order, so where a name has more stops than kMaxLinked allows,
  // the ones with the lowest indexes are linked.
  for (size_t i = 0; i < stops.size(); ++i) byName[stops[i].name].push_back(static_cast<uint16_t>(i));
  for (auto& [name, group] : byName)
    for (uint16_t i : group)
      for (uint16_t j : group)
        if (i != j && stops[i].linked.size() < bus_stop::kMaxLinked) stops[i].linked.push_back(j);

  // The pointers refer into the caller's feed, which stays unchanged during the compile. Of two
  // routes with one id the later one is used.
  std::map<std::string, const FeedRoute*> routes;
  for (const FeedRoute& r : feed.routes) routes[r.id] = &r;
  // Converted once here, with the same longitude shift as the stops, since the nearest-point
  // search compares the two directly.
  std::map<std::string, std::vector<mapc::MapPoint>> shapes;
  for (const auto& [id, pts] : feed.shapes)
    for (const FeedShapePoint& p : pts) shapes[id].push_back(point(p.lat, p.lon, shift));

  // One line per route and direction, laid out along its longest trip; its
  // service hours span every trip of the group.
  struct Group {
    // The starting values make `last` smaller than `first`, which marks a group in which no trip
    // had a usable time.
    const FeedTrip* longest = nullptr;
    std::vector<const FeedTrip*> trips;
    int first = 24 * 3600 * 2, last = -1;
  };
  std::map<std::pair<std::string, int>, Group> groups;
  // Keeps the order in which routes and directions first appear among the trips; the map would
  // sort them by id, and this order decides the line indexes and ids.
  std::vector<std::pair<std::string, int>> order;
  for (const FeedTrip& t : feed.trips) {
    // A trip needs two stop times and a known route. The checks here let the later lookups by trip
    // id and route id go without one.
    const auto times = feed.stopTimes.find(t.id);
    if (times == feed.stopTimes.end() || times->second.size() < 2 || !routes.count(t.route)) {
      ++st.skippedTrips;
      continue;
    }
    const auto key = std::make_pair(t.route, t.direction);
    if (!groups.count(key)) order.push_back(key);
    Group& g = groups[key];
    const auto& list = times->second;
    // Among trips of equal length the first one stays and lays out the line.
    if (g.longest == nullptr || list.size() > feed.stopTimes.at(g.longest->id).size()) g.longest = &t;
    g.trips.push_back(&t);
    int begin = -1, end = -1;
    for (const FeedStopTime& s : list) {
      const int t0 = s.departure >= 0 ? s.departure : s.arrival, t1 = s.arrival >= 0 ? s.arrival : s.departure;
      if (t0 >= 0 && begin < 0) begin = t0;
      if (t1 >= 0) end = t1;
    }
    // A trip without times remains in the group and may even lay out the line; it only adds
    // nothing to the service hours.
    if (begin < 0 || end < begin) continue;
    const auto freq = feed.frequencies.find(t.id);
    if (freq != feed.frequencies.end()) {
      // The trip's own times are just a pattern here, so the hours come from the frequencies. An
      // end at 79200 s and a trip lasting 1800 s give 81000, when a departure close to the end
      // would arrive.
      for (const FeedFrequency& f : freq->second) {
        g.first = std::min(g.first, f.start);
        g.last = std::max(g.last, f.end + (end - begin));
      }
    } else {
      g.first = std::min(g.first, begin);
      g.last = std::max(g.last, end);
    }
  }
  std::vector<Line> lines;
  std::vector<Segment> segments;
  // Keyed by the smaller and the larger stop index, so both directions between two stops find the
  // same segment.
  std::map<std::pair<uint16_t, uint16_t>, int32_t> segmentOf;
  std::vector<std::pair<uint16_t, uint16_t>> hours{{0, 0}};  // record 0 is never read
  for (const auto& key : order) {
    const Group& g = groups[key];
    const FeedRoute& route = *routes[key.first];
    Line line;
    line.kind = kind_of_route_type(route.type);
    // The short name is preferred, and the headsign of the longest trip tells the two directions
    // of a route apart.
    std::string name = route.shortName.empty() ? route.longName : route.shortName;
    if (!g.longest->headsign.empty()) name += " " + g.longest->headsign;
    line.name = mapc::utf8_to_utf16(name);
    // A group without times keeps hours 0, the placeholder record. Otherwise the index is taken
    // before the push, so the first line with hours gets 1.
    if (g.last >= g.first) {
      const auto minute = [](int s) { return static_cast<uint16_t>(std::clamp(s / 60, 0, 1440)); };
      line.hours = static_cast<int16_t>(hours.size());
      hours.push_back({minute(g.first), minute(g.last)});
    }
    const auto shape = shapes.find(g.longest->shape);
    // The position reached on the shape; it carries over from leg to leg so that a shape passing
    // one place twice is followed onwards.
    size_t along = 0;
    int32_t distance = 0;
    for (const FeedStopTime& s : feed.stopTimes.at(g.longest->id)) {
      const auto p = platformOf.find(s.stop);
      // A stop time at a stop without a platform record is passed over, and the next leg then
      // joins the stops on either side of it.
      if (p == platformOf.end()) continue;
      const uint16_t stop = platforms[p->second].stop;
      if (!line.stops.empty()) {
        const StopRef& prev = line.stops.back();
        // Sums the direct lengths between the stops, not the lengths along the shape, and rounds
        // leg by leg.
        distance += static_cast<int32_t>(std::lround(mapc::geodesic_length({stops[prev.stop].at, stops[stop].at})));
        // Two platforms of one station in a row need no segment, so a line can have fewer segments
        // than legs between its references.
        if (prev.stop != stop) {
          const auto k = std::minmax(prev.stop, stop);
          auto it = segmentOf.find(k);
          if (it == segmentOf.end()) {
            // The line that meets a pair of stops first fixes which one is `first` and which shape
            // is stored; later lines reuse both.
            Segment seg{prev.stop, stop, 1, 1, {}};
            seg.points = shape_between(shape != shapes.end() ? shape->second : std::vector<mapc::MapPoint>{},
                                       stops[prev.stop].at, stops[stop].at, &along);
            it = segmentOf.emplace(k, static_cast<int32_t>(segments.size())).first;
            segments.push_back(seg);
          }
          line.segments.push_back({it->second, static_cast<int16_t>(segments[it->second].first == prev.stop)});
        }
      }
      // Type 1 means no pickup or no drop-off in GTFS. With both set the vehicle only passes, and
      // the reference is kept as not in service so that the line's course and distances stay
      // whole.
      const bool serves = !(s.pickupType == 1 && s.dropOffType == 1);
      // Ordinals count from 0 like the distances, so that a loop's repeated
      // first stop carries the loop's whole length in both.
      line.stops.push_back({stop, p->second, static_cast<uint16_t>(serves), static_cast<int16_t>(line.stops.size()),
                            distance});
    }
    if (line.stops.size() < 2) {
      ++st.skippedTrips;
      continue;
    }
    // Runs once the references are complete, because the trips' time lists are sized and matched
    // by them.
    for (const FeedTrip* t : g.trips) add_trips(feed, *t, platformOf, &line, &st);
    std::stable_sort(line.trips.begin(), line.trips.end(),
                     [](const Trip& a, const Trip& b) { return first_time(a) < first_time(b); });
    const auto index = static_cast<uint16_t>(lines.size());
    // The line's index is its position after the push below. A platform met again on a loop is
    // passed over so that the line is listed there once.
    for (const StopRef& r : line.stops) {
      std::vector<uint16_t>& calls = platforms[r.platform].lines;
      if (std::find(calls.begin(), calls.end(), index) != calls.end()) continue;
      if (calls.size() < bus_platform::kMaxLines)
        calls.push_back(index);
      else
        ++st.droppedLineCalls;
      Stop& stop = stops[r.stop];
      // The first line to call decides the kind of the stop. A stop no line reaches keeps -1 and
      // gets no place record later.
      if (stop.kind < 0) stop.kind = line.kind;
    }
    lines.push_back(line);
  }

  // ---- the city file: the block at 0, the tables after it ----
  std::vector<uint8_t> file(bus_block::kSize, 0);
  // Pads the file to a multiple of four and returns where the table begins, counted from the start
  // of the file: a file of 130 bytes is filled up to 132 and 132 is returned.
  auto append = [&file](const std::vector<uint8_t>& table) {
    while (file.size() % 4 != 0) file.push_back(0);
    const auto at = static_cast<int32_t>(file.size());
    file.insert(file.end(), table.begin(), table.end());
    return at;
  };
  // The tables start zeroed, so list slots beyond a record's count and fields not written below
  // read as 0.
  std::vector<uint8_t> stopTable(stops.size() * bus_stop::kSize), platformTable(platforms.size() * bus_platform::kSize),
      lineTable(lines.size() * bus_line::kSize), attrTable(lines.size() * bus_line_attr::kSize),
      segmentTable(segments.size() * bus_segment::kSize), hoursTable(hours.size() * bus_hours::kSize);
  std::vector<uint8_t> segmentRefs, stopRefs, shapePool, indexLists;
  for (size_t i = 0; i < stops.size(); ++i) {
    uint8_t* r = stopTable.data() + i * bus_stop::kSize;
    const Stop& s = stops[i];
    // Ids are the index plus one, as id_index also assumes for its entries.
    wr_i32(r + bus_stop::kId, static_cast<int32_t>(i + 1));
    wr_i16(r + bus_stop::kKind, s.kind);
    r[bus_stop::kLinkedCount] = static_cast<uint8_t>(s.linked.size());
    r[bus_stop::kPlatformCount] = static_cast<uint8_t>(s.platforms.size());
    for (size_t k = 0; k < s.linked.size(); ++k) wr_u16(r + bus_stop::kLinked + 2 * k, s.linked[k]);
    for (size_t k = 0; k < s.platforms.size(); ++k) wr_u16(r + bus_stop::kPlatforms + 2 * k, s.platforms[k]);
    wr_i32(r + bus_stop::kX, s.at.x);
    wr_i32(r + bus_stop::kY, s.at.y);
  }
  for (size_t i = 0; i < platforms.size(); ++i) {
    uint8_t* r = platformTable.data() + i * bus_platform::kSize;
    const Platform& p = platforms[i];
    wr_i32(r + bus_platform::kId, static_cast<int32_t>(i + 1));
    wr_u16(r + bus_platform::kStop, p.stop);
    wr_i16(r + bus_platform::kLineCount, static_cast<int16_t>(p.lines.size()));
    // A byte offset into the shared list pool, where each entry takes two bytes: when the first
    // platform has three lines, the second platform's list starts at 6.
    wr_i32(r + bus_platform::kLineList, static_cast<int32_t>(indexLists.size()));
    for (uint16_t l : p.lines) {
      indexLists.push_back(static_cast<uint8_t>(l));
      indexLists.push_back(static_cast<uint8_t>(l >> 8));
    }
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    uint8_t* r = lineTable.data() + i * bus_line::kSize;
    wr_i32(r + bus_line::kId, static_cast<int32_t>(i + 1));
    wr_i16(r + bus_line::kSegmentRefCount, static_cast<int16_t>(l.segments.size()));
    wr_i16(r + bus_line::kStopRefCount, static_cast<int16_t>(l.stops.size()));
    // The lines share one pool of segment references and one of stop references; both offsets are
    // the byte sizes the pools have before this line's records are added.
    wr_i32(r + bus_line::kSegmentRefOffset, static_cast<int32_t>(segmentRefs.size()));
    wr_i32(r + bus_line::kStopRefOffset, static_cast<int32_t>(stopRefs.size()));
    for (const SegmentRef& s : l.segments) {
      uint8_t b[bus_segment_ref::kSize] = {};
      wr_i32(b + bus_segment_ref::kSegment, s.segment);
      wr_i16(b + bus_segment_ref::kDirection, s.direction);
      segmentRefs.insert(segmentRefs.end(), b, b + sizeof b);
    }
    for (const StopRef& s : l.stops) {
      uint8_t b[bus_stop_ref::kSize] = {};
      wr_u16(b + bus_stop_ref::kStop, s.stop);
      wr_u16(b + bus_stop_ref::kPlatform, s.platform);
      wr_u16(b + bus_stop_ref::kInService, s.inService);
      wr_i16(b + bus_stop_ref::kOrdinal, s.ordinal);
      wr_i32(b + bus_stop_ref::kDistance, s.distance);
      stopRefs.insert(stopRefs.end(), b, b + sizeof b);
    }
    uint8_t* a = attrTable.data() + i * bus_line_attr::kSize;
    wr_u16(a + bus_line_attr::kKind, static_cast<uint16_t>(l.kind));
    wr_i16(a + bus_line_attr::kHours, l.hours);
  }
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    uint8_t* r = segmentTable.data() + i * bus_segment::kSize;
    wr_u16(r + bus_segment::kFirstStop, s.first);
    wr_u16(r + bus_segment::kSecondStop, s.second);
    r[bus_segment::kHaltsFirst] = s.haltsFirst;
    r[bus_segment::kHaltsSecond] = s.haltsSecond;
    wr_u16(r + bus_segment::kPointCount, static_cast<uint16_t>(s.points.size()));
    // Again a byte offset, into the pool that holds the points of all segments one after another.
    wr_i32(r + bus_segment::kPointOffset, static_cast<int32_t>(shapePool.size()));
    for (const mapc::MapPoint& p : s.points) {
      uint8_t b[bus_segment::kPointSize];
      wr_i32(b + bus_segment::kPointX, p.x);
      wr_i32(b + bus_segment::kPointY, p.y);
      shapePool.insert(shapePool.end(), b, b + sizeof b);
    }
  }
  for (size_t i = 0; i < hours.size(); ++i) {
    wr_u16(hoursTable.data() + i * bus_hours::kSize + bus_hours::kFirst, hours[i].first);
    wr_u16(hoursTable.data() + i * bus_hours::kSize + bus_hours::kLast, hours[i].second);
  }
  // One area: the city, with the box of its stops.
  const std::u16string cityName =
      mapc::utf8_to_utf16(options.cityName.empty() ? feed.agencyName : options.cityName);
  // Its places: each stop a line calls at, under the stop's name, with the
  // stop's record index, its platform count and kind, and the feed's id,
  // description and zone of the stop.
  std::vector<uint8_t> placeTable;
  int16_t placeCount = 0;
  for (size_t i = 0; i < stops.size() && placeCount < 0x7FFF; ++i) {
    const Stop& s = stops[i];
    // The place number counts only the stops kept, so it can fall behind the stop index; values[0]
    // leads back to the stop record.
    if (s.kind < 0) continue;
    uint8_t r[bus_place::kSize] = {};
    wr_i16(r + bus_place::kArea, 0);
    wr_i16(r + bus_place::kIndex, placeCount);
    // One unit less than the field holds, so that even a cut name ends in a zero.
    put_text16(r + bus_place::kName, s.name, bus_place::kNameUnits - 1);
    const int16_t values[4] = {static_cast<int16_t>(i), static_cast<int16_t>(s.platforms.size()), s.kind, 0};
    for (int k = 0; k < 4; ++k) wr_i16(r + bus_place::kValues + 2 * k, values[k]);
    const auto put8 = [&r](size_t at, size_t size, const std::string& text) {
      // The text is cut to one byte less than its field, which leaves a zero from the cleared
      // record at the end.
      std::copy_n(text.begin(), std::min(text.size(), size - 1), r + at);
    };
    put8(bus_place::kText1, bus_place::kText1Size, s.feedId);
    put8(bus_place::kText2, bus_place::kText2Size, s.desc);
    put8(bus_place::kText3, bus_place::kText3Size, s.zone);
    placeTable.insert(placeTable.end(), r, r + sizeof r);
    ++placeCount;
  }
  std::vector<uint8_t> areaTable(bus_area::kSize, 0);
  wr_i16(areaTable.data() + bus_area::kValue, placeCount);
  put_text16(areaTable.data() + bus_area::kText, cityName, 16);
  if (!stops.empty()) {
    // Smallest x, smallest y, largest x, largest y. The box starts from the first stop rather than
    // from zeros, which would pull it towards the origin. It covers the stops no line calls at as
    // well.
    int32_t box[4] = {stops[0].at.x, stops[0].at.y, stops[0].at.x, stops[0].at.y};
    for (const Stop& s : stops) {
      box[0] = std::min(box[0], s.at.x);
      box[1] = std::min(box[1], s.at.y);
      box[2] = std::max(box[2], s.at.x);
      box[3] = std::max(box[3], s.at.y);
    }
    for (int k = 0; k < 4; ++k) wr_i32(areaTable.data() + bus_area::kValues + 4 * k, box[k]);
  }
  std::vector<std::u16string> stopNames, platformNames, lineNames;
  for (const Stop& s : stops) stopNames.push_back(s.name);
  for (const Platform& p : platforms) platformNames.push_back(p.name);
  for (const Line& l : lines) lineNames.push_back(l.name);

  // This pointer is for the fixed fields only: appending the tables below can move the file's
  // bytes.
  uint8_t* b = file.data();
  wr_u16(b + bus_block::kLineCount, static_cast<uint16_t>(lines.size()));
  wr_u16(b + bus_block::kStopCount, static_cast<uint16_t>(stops.size()));
  wr_u16(b + bus_block::kPlatformCount, static_cast<uint16_t>(platforms.size()));
  wr_i32(b + bus_block::kSegmentCount, static_cast<int32_t>(segments.size()));
  wr_u16(b + bus_block::kPlaceCount, static_cast<uint16_t>(placeCount));
  wr_u16(b + bus_block::kHoursCount, static_cast<uint16_t>(hours.size()));
  // The record sizes are stored next to the counts and come from the same constants the tables
  // were built with.
  wr_i16(b + bus_block::kStopSize, bus_stop::kSize);
  wr_i16(b + bus_block::kPlatformSize, bus_platform::kSize);
  wr_i16(b + bus_block::kLineSize, bus_line::kSize);
  wr_i16(b + bus_block::kLineAttrSize, bus_line_attr::kSize);
  wr_i16(b + bus_block::kSegmentSize, bus_segment::kSize);
  wr_i16(b + bus_block::kAreaSize, bus_area::kSize);
  wr_i16(b + bus_block::kPlaceSize, bus_place::kSize);
  wr_i16(b + bus_block::kHoursSize, bus_hours::kSize);
  // Pairs the position of an offset field in the block with the table whose offset goes there. The
  // order here is the order of the tables in the file.
  const std::pair<size_t, std::vector<uint8_t>> tables[] = {
      {bus_block::kLines, lineTable},
      {bus_block::kLineAttrs, attrTable},
      {bus_block::kSegmentRefs, segmentRefs},
      {bus_block::kSegments, segmentTable},
      {bus_block::kStops, stopTable},
      {bus_block::kStopNames, name_index(stopNames)},
      {bus_block::kPlatforms, platformTable},
      {bus_block::kPlatformNames, name_index(platformNames)},
      {bus_block::kLineNames, name_index(lineNames)},
      {bus_block::kShapes, shapePool},
      {bus_block::kIndexLists, indexLists},
      {bus_block::kStopRefs, stopRefs},
      {bus_block::kAreas, areaTable},
      {bus_block::kPlaces, placeTable},
      {bus_block::kHours, hoursTable},
      {bus_block::kStopIds, id_index(stops.size())},
      {bus_block::kPlatformIds, id_index(platforms.size())},
      {bus_block::kLineIds, id_index(lines.size())},
  };
  for (const auto& [field, table] : tables) {
    // Appending may move the buffer, so the offset is taken first and the buffer's address only
    // afterwards.
    const int32_t at = append(table);
    wr_i32(file.data() + field, at);
  }

  // ---- the timetable: calendars, their exceptions, the trips by line ----
  std::vector<uint8_t> calendarTable(feed.calendars.size() * bus_calendar::kSize), exceptionPool, lineTrips,
      tripPool;
  // The value kEveryDay marks trips that run every day, so calendar indexes have to stay below it;
  // the count in the header is limited in the same way.
  for (size_t i = 0; i < feed.calendars.size() && i < bus_timetable::kEveryDay; ++i) {
    const FeedCalendar& c = feed.calendars[i];
    uint8_t* r = calendarTable.data() + i * bus_calendar::kSize;
    r[bus_calendar::kDays] = c.days;
    wr_i32(r + bus_calendar::kStart, c.start);
    wr_i32(r + bus_calendar::kEnd, c.end);
    const size_t exceptions = std::min<size_t>(c.exceptions.size(), 0xFFFF);
    wr_u16(r + bus_calendar::kExceptionCount, static_cast<uint16_t>(exceptions));
    // This is a record number, not a byte offset as in the line tables: after a calendar with
    // three exceptions the next one starts at 3.
    wr_i32(r + bus_calendar::kFirstException, static_cast<int32_t>(exceptionPool.size() / bus_exception::kSize));
    for (size_t k = 0; k < exceptions; ++k) {
      uint8_t e[bus_exception::kSize] = {};
      wr_i32(e + bus_exception::kDate, c.exceptions[k].first);
      e[bus_exception::kType] = static_cast<uint8_t>(c.exceptions[k].second);
      exceptionPool.insert(exceptionPool.end(), e, e + sizeof e);
    }
  }
  for (const Line& l : lines) {
    uint8_t d[bus_line_trips::kSize] = {};
    wr_u16(d + bus_line_trips::kTripCount, static_cast<uint16_t>(l.trips.size()));
    wr_u16(d + bus_line_trips::kStopCount, static_cast<uint16_t>(l.stops.size()));
    // A byte offset, because the length of a trip record depends on the line's stop count. Within
    // one line the records have equal length, so trip n lies n lengths after the first.
    wr_i32(d + bus_line_trips::kFirstTrip, static_cast<int32_t>(tripPool.size()));
    lineTrips.insert(lineTrips.end(), d, d + sizeof d);
    for (const Trip& t : l.trips) {
      std::vector<uint8_t> r(bus_trip::size(l.stops.size()), 0);
      wr_u16(r.data() + bus_trip::kCalendar, t.calendar);
      // A reference without a call is written as -1 for both times, which keeps the other times at
      // the place of their reference.
      for (size_t k = 0; k < t.times.size(); ++k) {
        uint8_t* at = r.data() + bus_trip::kTimes + k * bus_trip::kTimeSize;
        wr_i16(at + bus_trip::kArrival, t.times[k].first);
        wr_i16(at + bus_trip::kDeparture, t.times[k].second);
      }
      tripPool.insert(tripPool.end(), r.begin(), r.end());
      // Counts departures, so a GTFS trip with frequencies adds one for each of them.
      ++st.trips;
    }
  }
  std::vector<uint8_t> header(bus_timetable::kSize, 0);
  wr_u16(header.data() + bus_timetable::kCalendarCount,
         static_cast<uint16_t>(std::min<size_t>(feed.calendars.size(), bus_timetable::kEveryDay)));
  const std::pair<size_t, const std::vector<uint8_t>*> timetable[] = {
      {bus_timetable::kCalendars, &calendarTable},
      {bus_timetable::kExceptions, &exceptionPool},
      {bus_timetable::kLineTrips, &lineTrips},
      {bus_timetable::kTrips, &tripPool},
  };
  // These offsets count from the start of the city file, like those in the block, and not from the
  // timetable header.
  for (const auto& [field, table] : timetable) wr_i32(header.data() + field, append(*table));
  wr_i32(file.data() + bus_timetable::kBlockField, append(header));

  // ---- the data file: its header and a directory of one city ----
  std::vector<uint8_t> data(bus_file::kHeaderSize + bus_city_entry::kSize, 0);
  const char kTitle[] = "transit data";
  // The title is copied without its closing zero; the bytes after it are zero already.
  std::copy(kTitle, kTitle + sizeof kTitle - 1, data.begin());
  wr_i32(data.data() + bus_file::kCityCount, 1);
  wr_i32(data.data() + bus_file::kDirectoryOffset, static_cast<int32_t>(bus_file::kHeaderSize));
  // The buffer has its full size from the start and does not grow after this, so the pointer stays
  // good.
  uint8_t* e = data.data() + bus_file::kHeaderSize;
  wr_i32(e + bus_city_entry::kId, options.cityId);
  // The city's block stands at the very start of its file.
  wr_i32(e + bus_city_entry::kBlockBase, 0);
  put_text16(e + bus_city_entry::kName, cityName, bus_city_entry::kNameUnits);
  // Checked before the copy, which has no limit of its own. A name that passes leaves at least one
  // zero byte after it, and on failure neither file has been written.
  if (options.cityFileName.size() >= bus_city_entry::kFileNameSize) {
    *error = "the city file name is longer than 31 bytes";
    return false;
  }
  std::copy(options.cityFileName.begin(), options.cityFileName.end(), e + bus_city_entry::kFileName);
  st.stops = static_cast<int>(stops.size());
  st.platforms = static_cast<int>(platforms.size());
  st.lines = static_cast<int>(lines.size());
  st.segments = static_cast<int>(segments.size());
  st.places = placeCount;
  // The caller may pass null. The figures are handed over before the writing, so they are set even
  // when a file cannot be written.
  if (stats != nullptr) *stats = st;
  // The data file, which names the city file, is written only after the city file has succeeded.
  return write_file(outFolder + "/" + options.cityFileName, file, error) &&
         write_file(outFolder + "/" + bus_file::kDataFileName, data, error);
}

}  // namespace transitc
