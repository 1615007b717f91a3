// The traffic feed's parser and the server's answers.
#include "feed.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <utility>

#include "platform/traffic_link.h"
#include "util/byte_io.h"
#include "util/geodesy.h"
#include "util/textconv.h"

namespace {

constexpr int32_t kMaxCell = 0x7FFFFFFF;
// A link index of 0 is refused separately in traffic_feed_parse, so valid indexes run from 1 to
// 65535.
constexpr int32_t kMaxLink = 65535;
// Counted in bytes before a comment is cut off, so a long comment or a trailing carriage return
// uses up the limit too.
constexpr size_t kMaxLine = 256;

// Accepts plain decimal digits: no sign, blank or empty word. Ten digits at most keep the 64-bit
// sum from overflowing (the largest is 9,999,999,999), and the limit is tested before the cast, so
// any limit passed in must itself fit in int32_t. On failure *out is left as it was.
bool parse_number(const std::string& word, int64_t limit, int32_t* out) {
  if (word.empty() || word.size() > 10) return false;
  int64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > limit) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// The match is exact and case-sensitive; "Jam" is refused.
bool parse_level(const std::string& word, int32_t* out) {
  static const std::pair<const char*, int32_t> kLevels[] = {
      {"free", kTrafficLevelFree}, {"slow", kTrafficLevelSlow}, {"jam", kTrafficLevelJam}, {"closed", kTrafficLevelClosed}};
  for (const auto& [name, level] : kLevels)
    if (word == name) return *out = level, true;
  return false;
}

// "HH:MM" as a minute of the day; 24:00 is the end of the day.
bool parse_clock(const std::string& t, int32_t* out) {
  // With the length and the colon fixed, both halves have two characters: "07:05" gives 7 * 60 + 5
  // = 425, while "7:05" is refused.
  if (t.size() != 5 || t[2] != ':') return false;
  int32_t h = 0, m = 0;
  if (!parse_number(t.substr(0, 2), 24, &h) || !parse_number(t.substr(3, 2), 59, &m)) return false;
  // The hour limit of 24 lets "24:00" through as 1440; this line turns away 24:01 to 24:59.
  if (h == 24 && m != 0) return false;
  *out = h * 60 + m;
  return true;
}

// The start may be later than the end, which means a window over midnight: "22:00-06:00" gives
// 1320 and 360. *from may already be written when the second half fails, so the outputs count only
// when the result is true.
bool parse_window(const std::string& w, int32_t* from, int32_t* until) {
  const size_t dash = w.find('-');
  if (dash == std::string::npos) return false;
  if (!parse_clock(w.substr(0, dash), from) || !parse_clock(w.substr(dash + 1), until)) return false;
  // Equal ends are refused because traffic_feed_active would take them as a window over midnight
  // that covers every minute. 24:00 may end a window but not start one, so the whole day is
  // "00:00-24:00".
  return *from != *until && *from < 1440;
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    // Carriage return counts as a blank, so lines ending in CR LF parse like those ending in LF.
    // parse_event walks the line with the same three separators and relies on this match.
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(word), word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Ends a parse at the first bad line. Both lists are emptied, so the caller gets either the whole
// feed or nothing of it; the constant false lets callers return the call itself. A null error just
// drops the message.
bool fail(std::string* error, int32_t line, const char* why, TrafficFeed* out) {
  if (error) *error = "line " + std::to_string(line) + ": " + why;
  out->entries.clear();
  out->events.clear();
  return false;
}

// Degrees as map units (3,600,000 a degree), within +-limit degrees.
bool parse_degrees(const std::string& word, double limit, int32_t* out) {
  if (word.empty() || word.size() > 16) return false;
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  // The end pointer must reach the end of the word, which refuses "12.5x". The finite test is
  // needed for NaN, which would pass both range comparisons.
  if (end != word.c_str() + word.size() || !std::isfinite(v) || v < -limit || v > limit) return false;
  *out = static_cast<int32_t>(std::lround(v * 3600000.0));
  // Rounded rather than truncated, since decimal degrees are rarely exact in binary: 39.9 becomes
  // 143,640,000. The widest value, 180 degrees, is 648,000,000 and fits in int32_t.
  return true;
}

// "event LAT LON notice|ahead TEXT": the text is the rest of the line.
bool parse_event(const std::string& line, const std::vector<std::string>& w, int32_t number, TrafficRoadEvent* e,
                 const char** why) {
  *why = "expected event LAT LON notice|ahead TEXT";
  // Five words guarantee that the text search below finds a fifth word; otherwise substr would be
  // called with npos and throw.
  if (w.size() < 5) return false;
  e->line = number;
  if (!parse_degrees(w[1], 90, &e->y) || !parse_degrees(w[2], 180, &e->x)) return *why = "bad position", false;
  if (w[3] == "notice")
    e->kind = 0;
  else if (w[3] == "ahead")
    e->kind = 1;
  else
    return *why = "kind is not notice or ahead", false;
  // The text starts at the fifth word and runs to the end of the line.
  size_t at = 0;
  // Each pass skips the blanks and then one word, leaving the position just after the fourth word.
  // The text is cut from the line rather than joined from the words, so its inner spacing is kept.
  for (int k = 0; k < 4; ++k) {
    at = line.find_first_not_of(" \t\r", at);
    at = line.find_first_of(" \t\r", at);
  }
  at = line.find_first_not_of(" \t\r", at);
  std::string text = line.substr(at);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
  char16_t wide[traffic_road_event::kTextChars];
  tmq_port_Utf8ToWcsN(text.c_str(), static_cast<int32_t>(traffic_road_event::kTextChars), wide);
  e->text = wide;
  if (e->text.empty()) return *why = "an event without its text", false;
  return true;
}

// The levels of the links the feed reports at that minute, by cell and link;
// the last active line of a link wins.
std::map<std::pair<int32_t, int32_t>, int32_t> active_links(const TrafficFeed& feed, int32_t minute) {
  // The map orders by cell, then link. That order gives segments their indexes and lists a cell's
  // links in ascending order, so the count and read operations agree as long as the same entries
  // are active.
  std::map<std::pair<int32_t, int32_t>, int32_t> links;
  for (const TrafficFeedEntry& e : feed.entries)
    if (traffic_feed_active(e, minute)) links[{e.cell, e.link}] = e.level;
  return links;
}

}  // namespace

bool traffic_feed_parse(const uint8_t* data, size_t size, TrafficFeed* out, std::string* error) {
  out->entries.clear();
  ByteReader r(data, size);
  int32_t number = 0;
  // The last line needs no newline at its end; a newline that ends the data does not start another
  // line.
  while (r.remaining() > 0) {
    ++number;
    std::string line;
    bool too_long = false;
    while (r.remaining() > 0) {
      const char c = static_cast<char>(r.u8());
      if (c == '\n') break;
      // Reading goes on to the newline without storing more, so a line of exactly 256 bytes still
      // passes and memory stays bounded.
      if (line.size() >= kMaxLine) too_long = true;
      else line += c;
    }
    if (too_long) return fail(error, number, "line too long", out);
    // Cut before the NUL test and the split, so a comment may hold any byte but a newline, and a
    // '#' inside an event's text ends that text.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    if (line.find('\0') != std::string::npos) return fail(error, number, "a NUL byte", out);
    const std::vector<std::string> w = split(line);
    if (w.empty()) continue;
    if (w[0] == "event") {
      TrafficRoadEvent e;
      const char* why = nullptr;
      if (!parse_event(line, w, number, &e, &why)) return fail(error, number, why, out);
      out->events.push_back(std::move(e));
      continue;
    }
    // With three words the entry keeps its default from and until.
    if (w.size() != 3 && w.size() != 4) return fail(error, number, "expected CELL LINK LEVEL [HH:MM-HH:MM]", out);
    TrafficFeedEntry e;
    e.line = number;
    if (!parse_number(w[0], kMaxCell, &e.cell)) return fail(error, number, "bad cell id", out);
    if (!parse_number(w[1], kMaxLink, &e.link) || e.link < 1) return fail(error, number, "bad link index", out);
    if (!parse_level(w[2], &e.level)) return fail(error, number, "level is not free, slow, jam or closed", out);
    if (w.size() == 4 && !parse_window(w[3], &e.from, &e.until)) return fail(error, number, "bad time window", out);
    out->entries.push_back(e);
  }
  return true;
}

// A negative from means no window. The start minute belongs to the window and the end minute does
// not, so 08:00-09:00 and 09:00-10:00 never overlap. For 1320 to 360, minutes 1400 and 100 are
// active and 600 is not.
bool traffic_feed_active(const TrafficFeedEntry& e, int32_t minute) {
  if (e.from < 0) return true;
  if (e.from < e.until) return minute >= e.from && minute < e.until;
  return minute >= e.from || minute < e.until;  // over midnight
}

// Nearest first, and empty until a position is known. The pointers refer to elements of
// feed.events and hold only while that vector is unchanged.
std::vector<const TrafficRoadEvent*> traffic_feed_events_near(const TrafficFeed& feed, const TrafficReported& at) {
  std::vector<std::pair<int32_t, const TrafficRoadEvent*>> near;
  if (at.known)
    for (const TrafficRoadEvent& e : feed.events) {
      const int32_t d = tmq_geo_MapDistance(at.x, at.y, e.x, e.y);
      if (d >= 0 && d <= at.radius) near.push_back({d, &e});
    }
  // A stable sort keeps events at equal distance in feed order, so an index names the same event
  // in the count and read operations.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const TrafficRoadEvent*> out;
  for (const auto& n : near) out.push_back(n.second);
  return out;
}

void traffic_feed_answer(const TrafficFeed& feed, const uint8_t* request, size_t size, int32_t minute,
                         std::vector<uint8_t>* reply, TrafficReported* reported) {
  const ByteSpan in(request, size);
  // The size is tested first, so the magic word is read only from a request of full length.
  if (size != traffic_request::kSize || in.u32(traffic_request::kMagic) != traffic_request::kMagicValue) {
    plat::traffic_link_write_reply(-1, 0, nullptr, 0, reply);
    return;
  }
  const int32_t op = in.i32(traffic_request::kOperation);
  const bool any = std::any_of(feed.entries.begin(), feed.entries.end(),
                               [minute](const TrafficFeedEntry& e) { return traffic_feed_active(e, minute); });
  switch (op) {
    case kTrafficOpCellLevels: {
      const int32_t cell = in.i32(traffic_request::kIndex);
      std::vector<uint8_t> payload;
      ByteWriter w(&payload);
      for (const auto& [key, level] : active_links(feed, minute)) {
        if (key.first != cell) continue;
        // When the payload is full the reply holds the links with the lowest indexes; the count
        // below comes from the bytes written and so matches the list.
        if (payload.size() + traffic_level_entry::kSize > traffic_reply::kMaxPayload) break;
        w.i32(key.second);
        w.i32(level);
      }
      plat::traffic_link_write_reply(0, static_cast<int32_t>(payload.size() / traffic_level_entry::kSize),
                                     payload.data(), payload.size(), reply);
      return;
    }
    case kTrafficOpRequest:
      plat::traffic_link_write_reply(0, 0, nullptr, 0, reply);
      return;
    case kTrafficOpReportPosition: {
      const int32_t radius = in.i32(traffic_request::kSet);
      if (radius < 0) {
        plat::traffic_link_write_reply(-1, 0, nullptr, 0, reply);
        return;
      }
      // Kept by the caller between requests: the two road event operations select by this position
      // and radius, so they find nothing until it has been reported. A later report replaces it.
      if (reported != nullptr)
        *reported = TrafficReported{true, in.i32(traffic_request::kIndex), in.i32(traffic_request::kArgument), radius};
      plat::traffic_link_write_reply(0, 0, nullptr, 0, reply);
      return;
    }
    case kTrafficOpRoadEventCount: {
      // Without a place to keep the position the count is zero, and reading any event is then
      // refused.
      const size_t n = reported != nullptr ? traffic_feed_events_near(feed, *reported).size() : 0;
      plat::traffic_link_write_reply(0, static_cast<int32_t>(n), nullptr, 0, reply);
      return;
    }
    case kTrafficOpReadRoadEvent: {
      const auto near = reported != nullptr ? traffic_feed_events_near(feed, *reported)
                                            : std::vector<const TrafficRoadEvent*>{};
      const int32_t index = in.i32(traffic_request::kIndex);
      // Passing this test also proves that reported is not null, since the list is empty
      // otherwise; the distance below depends on that.
      if (index < 0 || static_cast<size_t>(index) >= near.size()) {
        plat::traffic_link_write_reply(-1, 0, nullptr, 0, reply);
        return;
      }
      const TrafficRoadEvent& e = *near[static_cast<size_t>(index)];
      std::vector<uint8_t> payload(traffic_road_event::kSize, 0);
      wr_u32(payload.data() + traffic_road_event::kId, static_cast<uint32_t>(e.line));
      wr_i32(payload.data() + traffic_road_event::kDistance,
             tmq_geo_MapDistance(reported->x, reported->y, e.x, e.y));
      wr_i32(payload.data() + traffic_road_event::kKind, e.kind);
      // Copies at most kTextChars - 1 units into the zeroed payload, so the text stays
      // zero-terminated.
      for (size_t k = 0; k < e.text.size() && k + 1 < traffic_road_event::kTextChars; ++k)
        wr_u16(payload.data() + traffic_road_event::kText + 2 * k, e.text[k]);
      plat::traffic_link_write_reply(0, 0, payload.data(), payload.size(), reply);
      return;
    }
    case kTrafficOpStatus:
      // Data there: the network phrase may be spoken; none: the route counts as clear.
      plat::traffic_link_write_reply(0, any ? 4 : 2, nullptr, 0, reply);
      return;
    case kTrafficOpCount:
      // The feed records link levels only: no incident items.
      plat::traffic_link_write_reply(0, 0, nullptr, 0, reply);
      return;
    case kTrafficOpSegmentCount: {
      const auto segments = active_links(feed, minute);
      plat::traffic_link_write_reply(0, static_cast<int32_t>(segments.size()), nullptr, 0, reply);
      return;
    }
    case kTrafficOpReadSegment: {
      // One segment a link of the feed, by its index in the feed's links.
      const auto segments = active_links(feed, minute);
      const int32_t index = in.i32(traffic_request::kIndex);
      // The index counts active links across all cells. If a window opens or closes between two
      // requests, the same index can name another link.
      if (index < 0 || static_cast<size_t>(index) >= segments.size()) {
        plat::traffic_link_write_reply(-1, 0, nullptr, 0, reply);
        return;
      }
      auto it = segments.begin();
      std::advance(it, index);
      std::vector<uint8_t> payload(traffic_segment_reply::kSize, 0);
      uint8_t* record = payload.data() + traffic_segment_reply::kRecord;
      wr_u32(record + traffic_segment_reply::kKey, static_cast<uint32_t>(index));
      wr_u32(record + traffic_segment_reply::kLevelWord, static_cast<uint32_t>(it->second));
      wr_i32(record + traffic_segment_reply::kRouteDistance, INT32_MAX);
      wr_i32(payload.data() + traffic_segment_reply::kCell, it->first.first);
      wr_i32(payload.data() + traffic_segment_reply::kLink, it->first.second);
      plat::traffic_link_write_reply(0, 0, payload.data(), payload.size(), reply);
      return;
    }
    default:
      plat::traffic_link_write_reply(-1, 0, nullptr, 0, reply);
      return;
  }
}
