/*
 * Reads the text list into ListedClosure values and, at the other end, lays placed closures out as
 * the bytes of the closure file and its version line. PlaceClosure stands between the two, adding
 * cell, road and end points to each entry. The encoder checks nothing itself: it leans on the
 * ranges ParseClosureList enforced, so entries built another way must keep them too. List order is
 * kept and repeated entries stay separate records.
 */
#include "closurec/closure_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "hmi/closures/closure_data.h"
#include "util/byte_io.h"

namespace closurec {
namespace {

namespace hh = hmi_closure_header;
namespace hr = hmi_closure_record;

// The tag at the start of the header (the engine does not read it) and the
// header's two values the export shows: the format and the record count again.
constexpr char kTag[8] = {'N', 'V', 'C', 'L', 'O', 'S', 'E', 0};
constexpr int32_t kFormat = 1;
constexpr int kFirstYear = 2000, kLastYear = 2127;

bool parse_day(const std::string& s, Day* d) {
  char tail = 0;
  // The extra %c catches text after the day: "2024-05-01" converts 3 fields, "2024-05-01x"
  // converts 4 and is refused.
  if (std::sscanf(s.c_str(), "%d-%d-%d%c", &d->year, &d->month, &d->day, &tail) != 3) return false;
  return d->year >= kFirstYear && d->year <= kLastYear && d->month >= 1 && d->month <= 12 && d->day >= 1 &&
         d->day <= 31;
}

bool before(const Day& a, const Day& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

bool parse_number(const std::string& s, double* v) {
  char* end = nullptr;
  *v = std::strtod(s.c_str(), &end);
  // The first test refuses text with no number at its start, the second a number with something
  // behind it, such as "12a".
  return end != s.c_str() && *end == 0;
}

bool parse_int(const std::string& s, int32_t* v) {
  char* end = nullptr;
  const long n = std::strtol(s.c_str(), &end, 10);
  // The range is tested on the long, before the cast could cut it; *v is written only on success.
  if (end == s.c_str() || *end != 0 || n < INT32_MIN || n > INT32_MAX) return false;
  *v = static_cast<int32_t>(n);
  return true;
}

}  // namespace

bool ParseClosureList(const std::string& text, std::vector<ListedClosure>* out, std::string* error) {
  // Parsing stops at the first bad line, and out then still holds the entries read before it.
  out->clear();
  std::istringstream in(text);
  std::string line;
  // Blank and comment lines count too, so the number in an error matches the line in the list.
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [&](const std::string& what) {
      *error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    if (w.size() < 5 || w.size() > 6) return fail("LAT LON FIRST LAST REASON [EVENT] expected");
    ListedClosure c;
    c.line = number;
    if (!parse_number(w[0], &c.lat) || !parse_number(w[1], &c.lon) || c.lat < -90 || c.lat > 90 || c.lon < -180 ||
        c.lon > 180)
      return fail("no position \"" + w[0] + " " + w[1] + "\"");
    if (!parse_day(w[2], &c.first) || !parse_day(w[3], &c.last))
      return fail("days are yyyy-mm-dd between 2000 and 2127");
    // Equal days pass: a closure may last a single day.
    if (before(c.last, c.first)) return fail("the closure ends before it begins");
    if (!parse_int(w[4], &c.reason)) return fail("no reason code \"" + w[4] + "\"");
    c.event = number;
    if (w.size() == 6 && !parse_int(w[5], &c.event)) return fail("no event id \"" + w[5] + "\"");
    out->push_back(c);
  }
  return true;
}

std::vector<uint8_t> EncodeClosureFile(const std::vector<PlacedClosure>& closures) {
  // Zero-filled, so bytes no field covers are 0. Two closures give 128 + 2 * 48 = 224 bytes, the
  // second record starting at 176.
  std::vector<uint8_t> f(hh::kSize + hr::kSize * closures.size(), 0);
  std::copy(std::begin(kTag), std::end(kTag), f.begin());
  const int32_t count = static_cast<int32_t>(closures.size());
  wr_i32(f.data() + hh::kFirstValue, kFormat);
  wr_i32(f.data() + hh::kSecondValue, count);
  wr_i32(f.data() + hh::kRecordCount, count);
  for (size_t i = 0; i < closures.size(); ++i) {
    const PlacedClosure& c = closures[i];
    uint8_t* r = f.data() + hh::kSize + hr::kSize * i;
    wr_i32(r + hr::kCell, c.cell);
    wr_i32(r + hr::kUid, c.road);
    // The casts lose nothing: parsed years end at 2127, months at 12 and days at 31.
    wr_i16(r + hr::kStartYear, static_cast<int16_t>(c.listed.first.year));
    r[hr::kStartMonth] = static_cast<uint8_t>(c.listed.first.month);
    r[hr::kStartDay] = static_cast<uint8_t>(c.listed.first.day);
    wr_i16(r + hr::kEndYear, static_cast<int16_t>(c.listed.last.year));
    r[hr::kEndMonth] = static_cast<uint8_t>(c.listed.last.month);
    r[hr::kEndDay] = static_cast<uint8_t>(c.listed.last.day);
    wr_i32(r + hr::kReason, c.listed.reason);
    wr_i32(r + hr::kStartX, c.startX);
    wr_i32(r + hr::kStartY, c.startY);
    wr_i32(r + hr::kEndX, c.endX);
    wr_i32(r + hr::kEndY, c.endY);
    wr_i32(r + hr::kEvent, c.listed.event);
  }
  return f;
}

// The size is rounded up to whole KB: 224 and 1024 bytes both give 1, 1025 gives 2. The caller
// adds the line break.
std::string VersionLine(const std::string& dataVersion, int32_t count, int64_t fileBytes) {
  return dataVersion + "," + std::to_string(count) + "," + std::to_string((fileBytes + 1023) / 1024) + ",";
}

}  // namespace closurec
