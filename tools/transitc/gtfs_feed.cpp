// Reading a GTFS feed: comma-separated tables, times and the tables the
// transit compiler needs.
#include "transitc/gtfs_feed.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace transitc {

namespace {

// Turns the text tables of a transit feed into typed records in memory. read_feed first loads the
// tables through read_table and parse_csv, then fills the calendars, then builds the remaining
// records row by row with CsvTable::field and the number and time converters. A required table
// that is missing, a table that does not parse or a bad calendar row fails the read, while other
// unusable numbers and times become fallback values. Stop times and shape points are grouped by id
// and sorted by sequence number. This string is what field returns by reference for an absent
// value, so it has to outlive the call.
const std::string kEmpty;

bool read_text(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// An optional table that cannot be opened counts as success and leaves `table` without rows, so
// callers treat it like an empty one. A file that opens but does not parse fails either way, with
// the file name put before the parser's message.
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

// Leading digits are enough: "12x" gives 12, while "x" gives the fallback, as an empty field does.
int to_int(const std::string& s, int fallback) {
  if (s.empty()) return fallback;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  return end != s.c_str() ? static_cast<int>(v) : fallback;
}
double to_double(const std::string& s) { return s.empty() ? 0.0 : std::strtod(s.c_str(), nullptr); }

}  // namespace

// The result refers into the table or to kEmpty, so it holds only while the table is unchanged. A
// row shorter than the header gives an empty field for its missing columns.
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
    // A blank line arrives here as one empty field and is dropped; a line holding a lone comma has
    // two fields and is kept.
    if (!(row.size() == 1 && row[0].empty())) lines.push_back(row);
    row.clear();
    any = false;
  };
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    if (quoted) {
      // Inside quotes, commas and line breaks are plain text. The doubled quote has to be tested
      // before the closing one: "say ""hi""" gives say "hi", where the other order would end the
      // field after say.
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
  // Closes a last line that has no newline. After a newline `any` is false and both buffers are
  // empty, so no extra row is added.
  if (any || !fieldText.empty() || !row.empty()) end_row();
  out->columns.clear();
  out->rows.clear();
  if (lines.empty()) return true;
  // The first line kept names the columns. The names are trimmed so that "stop_id, stop_name"
  // still finds stop_name; fields in the rows keep their spaces.
  out->columns = lines[0];
  for (std::string& c : out->columns) {
    while (!c.empty() && c.back() == ' ') c.pop_back();
    while (!c.empty() && c.front() == ' ') c.erase(c.begin());
  }
  out->rows.assign(lines.begin() + 1, lines.end());
  return true;
}

// The separators are read as characters and then checked, and the hours have no upper limit, so
// times after midnight keep rising: 7:05:30 gives 25530 and 25:10:00 gives 90600.
int parse_time(const std::string& text) {
  int h = 0, m = 0, s = 0;
  char c1 = 0, c2 = 0;
  std::istringstream in(text);
  if (!(in >> h >> c1 >> m >> c2 >> s) || c1 != ':' || c2 != ':' || h < 0 || m < 0 || m > 59 || s < 0 || s > 59)
    return -1;
  return h * 3600 + m * 60 + s;
}

int32_t parse_date(const std::string& text) {
  if (text.size() != 8) return -1;
  int32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  // 20240229 splits into 2024, 2 and 29 and passes because 2024 is a leap year; 20230229 gives -1.
  const int32_t y = v / 10000, m = v / 100 % 100, d = v % 100;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return -1;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0) ? v : -1;
}

namespace {

// calendar.txt and calendar_dates.txt into one calendar per service id.
bool read_calendars(const CsvTable& calendar, const CsvTable& dates, Feed* feed, std::string* error) {
  std::map<std::string, size_t> index;
  // Finds the calendar of a service or appends one without weekdays and dates. The reference
  // points into a growing vector, so it must not be used after the next call.
  auto of = [&](const std::string& id) -> FeedCalendar& {
    auto it = index.find(id);
    if (it == index.end()) {
      it = index.emplace(id, feed->calendars.size()).first;
      feed->calendars.push_back({id, 0, 0, 0, {}});
    }
    return feed->calendars[it->second];
  };
  static const char* const kWeekdays[] = {"monday", "tuesday", "wednesday", "thursday",
                                          "friday", "saturday", "sunday"};
  for (size_t r = 0; r < calendar.rows.size(); ++r) {
    const std::string& id = calendar.field(r, "service_id");
    // The header counts as row 1, so index 0 is reported as row 2.
    const std::string row = "calendar.txt row " + std::to_string(r + 2);
    if (id.empty()) {
      *error = row + ": no service_id";
      return false;
    }
    // A second row for the same service adds its weekdays to those already set and replaces the
    // date range.
    FeedCalendar& c = of(id);
    for (int d = 0; d < 7; ++d) {
      const std::string& flag = calendar.field(r, kWeekdays[d]);
      if (flag != "0" && flag != "1") {
        *error = row + ": " + kWeekdays[d] + " is neither 0 nor 1";
        return false;
      }
      if (flag == "1") c.days |= static_cast<uint8_t>(1u << d);
    }
    c.start = parse_date(calendar.field(r, "start_date"));
    c.end = parse_date(calendar.field(r, "end_date"));
    if (c.start < 0 || c.end < 0) {
      *error = row + ": a start or end date that is not YYYYMMDD";
      return false;
    }
  }
  for (size_t r = 0; r < dates.rows.size(); ++r) {
    const std::string row = "calendar_dates.txt row " + std::to_string(r + 2);
    const std::string& id = dates.field(r, "service_id");
    const int32_t date = parse_date(dates.field(r, "date"));
    const std::string& type = dates.field(r, "exception_type");
    if (id.empty() || date < 0 || (type != "1" && type != "2")) {
      *error = row + ": needs a service_id, a YYYYMMDD date and exception type 1 or 2";
      return false;
    }
    // A service named only in this table gets its calendar here, with no weekdays and a range of
    // 0.
    of(id).exceptions.push_back({date, type == "1" ? 1 : 2});
  }
  // The sort is stable, so two exceptions on one date stay in file order.
  for (FeedCalendar& c : feed->calendars)
    std::stable_sort(c.exceptions.begin(), c.exceptions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

}  // namespace

bool read_feed(const std::string& folder, Feed* feed, std::string* error) {
  // The caller's feed is replaced only after all tables have loaded, so an error in loading them
  // leaves it as it was; an error in the calendars leaves it partly filled.
  CsvTable agency, stops, routes, trips, times, shapes, frequencies, calendar, dates;
  if (!read_table(folder, "agency.txt", false, &agency, error) ||
      !read_table(folder, "stops.txt", true, &stops, error) ||
      !read_table(folder, "routes.txt", true, &routes, error) ||
      !read_table(folder, "trips.txt", true, &trips, error) ||
      !read_table(folder, "stop_times.txt", true, &times, error) ||
      !read_table(folder, "shapes.txt", false, &shapes, error) ||
      !read_table(folder, "frequencies.txt", false, &frequencies, error) ||
      !read_table(folder, "calendar.txt", false, &calendar, error) ||
      !read_table(folder, "calendar_dates.txt", false, &dates, error))
    return false;
  *feed = Feed{};
  if (!read_calendars(calendar, dates, feed, error)) return false;
  if (!agency.rows.empty()) feed->agencyName = agency.field(0, "agency_name");
  for (size_t r = 0; r < stops.rows.size(); ++r) {
    FeedStop s;
    s.id = stops.field(r, "stop_id");
    s.name = stops.field(r, "stop_name");
    s.parent = stops.field(r, "parent_station");
    s.desc = stops.field(r, "stop_desc");
    s.zone = stops.field(r, "zone_id");
    s.lat = to_double(stops.field(r, "stop_lat"));
    s.lon = to_double(stops.field(r, "stop_lon"));
    // An empty location type is 0 in GTFS, a stop or platform.
    s.locationType = to_int(stops.field(r, "location_type"), 0);
    if (!s.id.empty()) feed->stops.push_back(s);
  }
  for (size_t r = 0; r < routes.rows.size(); ++r) {
    FeedRoute x;
    x.id = routes.field(r, "route_id");
    x.shortName = routes.field(r, "route_short_name");
    x.longName = routes.field(r, "route_long_name");
    // A route without a readable type counts as a bus, code 3.
    x.type = to_int(routes.field(r, "route_type"), 3);
    if (!x.id.empty()) feed->routes.push_back(x);
  }
  for (size_t r = 0; r < trips.rows.size(); ++r) {
    FeedTrip t;
    t.id = trips.field(r, "trip_id");
    t.route = trips.field(r, "route_id");
    t.headsign = trips.field(r, "trip_headsign");
    t.shape = trips.field(r, "shape_id");
    t.service = trips.field(r, "service_id");
    t.direction = to_int(trips.field(r, "direction_id"), 0);
    if (!t.id.empty()) feed->trips.push_back(t);
  }
  for (size_t r = 0; r < times.rows.size(); ++r) {
    FeedStopTime t;
    t.stop = times.field(r, "stop_id");
    t.sequence = to_int(times.field(r, "stop_sequence"), 0);
    // A blank time stays -1 and the row is kept, since the compiler can interpolate it between
    // known times.
    t.arrival = parse_time(times.field(r, "arrival_time"));
    t.departure = parse_time(times.field(r, "departure_time"));
    t.pickupType = to_int(times.field(r, "pickup_type"), 0);
    t.dropOffType = to_int(times.field(r, "drop_off_type"), 0);
    feed->stopTimes[times.field(r, "trip_id")].push_back(t);
  }
  // Rows without a sequence number all have 0, and the stable sort then leaves them in file order.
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
    f.headway = to_int(frequencies.field(r, "headway_secs"), 0);
    // The compiler steps from start to end by the headway, so a headway of 0 would keep that loop
    // from ending.
    if (f.start >= 0 && f.end >= 0 && f.headway > 0) feed->frequencies[frequencies.field(r, "trip_id")].push_back(f);
  }
  return true;
}

}  // namespace transitc
