// Reading a GTFS feed: comma-separated tables, times and the tables the
// transit compiler needs.
#include "transitc/gtfs_feed.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace transitc {

namespace {

const std::string kEmpty;

bool read_text(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

bool read_table(const std::string& folder, const char* name, bool required, CsvTable* table, std::string* error) {
  std::string text;
  if (!read_text(folder + "/" + name, &text)) {
    if (required) *error = std::string("missing ") + name;
    return !required;
  }
  if (!parse_csv(text, table, error)) {
    *error = std::string(name) + ": " + *error;
    return false;
  }
  return true;
}

int to_int(const std::string& s, int fallback) {
  if (s.empty()) return fallback;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  return end != s.c_str() ? static_cast<int>(v) : fallback;
}
double to_double(const std::string& s) { return s.empty() ? 0.0 : std::strtod(s.c_str(), nullptr); }

}  // namespace

const std::string& CsvTable::field(size_t r, const std::string& column) const {
  const auto it = std::find(columns.begin(), columns.end(), column);
  if (it == columns.end() || r >= rows.size()) return kEmpty;
  const size_t c = static_cast<size_t>(it - columns.begin());
  return c < rows[r].size() ? rows[r][c] : kEmpty;
}

bool parse_csv(const std::string& text, CsvTable* out, std::string* error) {
  size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> row;
  std::string fieldText;
  bool quoted = false, any = false;
  auto end_field = [&] {
    row.push_back(fieldText);
    fieldText.clear();
  };
  auto end_row = [&] {
    end_field();
    if (!(row.size() == 1 && row[0].empty())) lines.push_back(row);
    row.clear();
    any = false;
  };
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    if (quoted) {
      if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        fieldText += '"';
        ++i;
      } else if (ch == '"') {
        quoted = false;
      } else {
        fieldText += ch;
      }
      continue;
    }
    any = true;
    if (ch == '"')
      quoted = true;
    else if (ch == ',')
      end_field();
    else if (ch == '\n')
      end_row();
    else if (ch != '\r')
      fieldText += ch;
  }
  if (quoted) {
    *error = "a quoted field is not closed";
    return false;
  }
  if (any || !fieldText.empty() || !row.empty()) end_row();
  out->columns.clear();
  out->rows.clear();
  if (lines.empty()) return true;
  out->columns = lines[0];
  for (std::string& c : out->columns) {
    while (!c.empty() && c.back() == ' ') c.pop_back();
    while (!c.empty() && c.front() == ' ') c.erase(c.begin());
  }
  out->rows.assign(lines.begin() + 1, lines.end());
  return true;
}

int parse_time(const std::string& text) {
  int h = 0, m = 0, s = 0;
  char c1 = 0, c2 = 0;
  std::istringstream in(text);
  if (!(in >> h >> c1 >> m >> c2 >> s) || c1 != ':' || c2 != ':' || h < 0 || m < 0 || m > 59 || s < 0 || s > 59)
    return -1;
  return h * 3600 + m * 60 + s;
}

bool read_feed(const std::string& folder, Feed* feed, std::string* error) {
  CsvTable agency, stops, routes, trips, times, shapes, frequencies;
  if (!read_table(folder, "agency.txt", false, &agency, error) ||
      !read_table(folder, "stops.txt", true, &stops, error) ||
      !read_table(folder, "routes.txt", true, &routes, error) ||
      !read_table(folder, "trips.txt", true, &trips, error) ||
      !read_table(folder, "stop_times.txt", true, &times, error) ||
      !read_table(folder, "shapes.txt", false, &shapes, error) ||
      !read_table(folder, "frequencies.txt", false, &frequencies, error))
    return false;
  *feed = Feed{};
  if (!agency.rows.empty()) feed->agencyName = agency.field(0, "agency_name");
  for (size_t r = 0; r < stops.rows.size(); ++r) {
    FeedStop s;
    s.id = stops.field(r, "stop_id");
    s.name = stops.field(r, "stop_name");
    s.parent = stops.field(r, "parent_station");
    s.lat = to_double(stops.field(r, "stop_lat"));
    s.lon = to_double(stops.field(r, "stop_lon"));
    s.locationType = to_int(stops.field(r, "location_type"), 0);
    if (!s.id.empty()) feed->stops.push_back(s);
  }
  for (size_t r = 0; r < routes.rows.size(); ++r) {
    FeedRoute x;
    x.id = routes.field(r, "route_id");
    x.shortName = routes.field(r, "route_short_name");
    x.longName = routes.field(r, "route_long_name");
    x.type = to_int(routes.field(r, "route_type"), 3);
    if (!x.id.empty()) feed->routes.push_back(x);
  }
  for (size_t r = 0; r < trips.rows.size(); ++r) {
    FeedTrip t;
    t.id = trips.field(r, "trip_id");
    t.route = trips.field(r, "route_id");
    t.headsign = trips.field(r, "trip_headsign");
    t.shape = trips.field(r, "shape_id");
    t.direction = to_int(trips.field(r, "direction_id"), 0);
    if (!t.id.empty()) feed->trips.push_back(t);
  }
  for (size_t r = 0; r < times.rows.size(); ++r) {
    FeedStopTime t;
    t.stop = times.field(r, "stop_id");
    t.sequence = to_int(times.field(r, "stop_sequence"), 0);
    t.arrival = parse_time(times.field(r, "arrival_time"));
    t.departure = parse_time(times.field(r, "departure_time"));
    t.pickupType = to_int(times.field(r, "pickup_type"), 0);
    t.dropOffType = to_int(times.field(r, "drop_off_type"), 0);
    feed->stopTimes[times.field(r, "trip_id")].push_back(t);
  }
  for (auto& [trip, list] : feed->stopTimes)
    std::stable_sort(list.begin(), list.end(),
                     [](const FeedStopTime& a, const FeedStopTime& b) { return a.sequence < b.sequence; });
  for (size_t r = 0; r < shapes.rows.size(); ++r) {
    FeedShapePoint p;
    p.lat = to_double(shapes.field(r, "shape_pt_lat"));
    p.lon = to_double(shapes.field(r, "shape_pt_lon"));
    p.sequence = to_int(shapes.field(r, "shape_pt_sequence"), 0);
    feed->shapes[shapes.field(r, "shape_id")].push_back(p);
  }
  for (auto& [shape, list] : feed->shapes)
    std::stable_sort(list.begin(), list.end(),
                     [](const FeedShapePoint& a, const FeedShapePoint& b) { return a.sequence < b.sequence; });
  for (size_t r = 0; r < frequencies.rows.size(); ++r) {
    FeedFrequency f;
    f.start = parse_time(frequencies.field(r, "start_time"));
    f.end = parse_time(frequencies.field(r, "end_time"));
    if (f.start >= 0 && f.end >= 0) feed->frequencies[frequencies.field(r, "trip_id")].push_back(f);
  }
  return true;
}

}  // namespace transitc
