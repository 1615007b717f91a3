// Field-level NMEA parsing into TmqGpsFix units.
#include "loc/nmea/nmea_fields.h"

#include <atomic>
#include <cstring>
#include <algorithm>
#include <limits>

namespace {

// Turns the text of one NMEA sentence into fix and satellite values without allocating. A sentence
// becomes a bounded span, a field is cut from it by counting commas, and the field is read as an
// integer, a decimal or a coordinate. The RMC and GGA parsers sit on top of these readers and test
// ranges before a value reaches the fix; the GSV burst parser empties its block when an entry is
// out of range. The const char* overloads of the parsers wrap the span forms. The one piece of
// shared state is the date of the last RMC sentence.
constexpr int32_t kUnitsPerDegree = 3600000;
// One ten-thousandth of a minute in map units: 3,600,000 / 60 / 10,000.
constexpr int32_t kUnitsPerMinuteDigit = 6;
// Tied to kUnitsPerMinuteDigit and to the factor 10000 in parse_coordinate: all three must change
// together, or the minutes are scaled wrongly.
constexpr int kMinuteDecimals = 4;
// Fifteen digits followed by the three decimals tmq_loc_ParseDecimal appends stay below 10^18,
// which fits a signed 64-bit value.
constexpr size_t kDecimalTextMax = 15;

// Relaxed ordering is enough because the date stands alone: no other data is published through it.
// It is 0 until a valid RMC has been parsed.
std::atomic<int32_t> g_last_rmc_date{0};

bool is_field_end(uint8_t c) { return c == ',' || c == '*' || c == '\r' || c == '\n' || c == 0; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// The first character of a field, 0 when the field is empty.
char first_char(ByteSpan field) { return static_cast<char>(field.u8(0)); }

// Parses a coordinate field: integer part dd(d)mm, a point and minute decimals.
// NMEA writes the integer part with a fixed width: ddmm for latitudes, dddmm for
// longitudes, so a field cut short is told from a real coordinate.
bool parse_coordinate(ByteSpan text, char hemisphere, char negative, int32_t max_degrees, size_t whole_width,
                      int32_t* out) {
  *out = 0;
  // *out is zeroed before the first test, so each refusal below leaves 0 behind.
  if (text.size == 0) return false;
  size_t i = 0;
  int64_t whole = 0;
  size_t whole_digits = 0;
  for (; i < text.size && is_digit(text.data[i]); ++i) {
    // Stopping at the fixed width also keeps whole to five digits at most, so it cannot overflow.
    if (++whole_digits > whole_width) return false;
    whole = whole * 10 + (text.data[i] - '0');
  }
  // A latitude that lost its first digit, "807.038", has three whole digits and is refused instead
  // of being read as 8 degrees 7 minutes.
  if (whole_digits != whole_width) return false;
  int64_t fraction = 0;
  int kept = 0;
  if (i < text.size && text.data[i] == '.') {
    for (++i; i < text.size && is_digit(text.data[i]); ++i) {
      if (kept < kMinuteDecimals) {
        fraction = fraction * 10 + (text.data[i] - '0');
        ++kept;
      }
    }
  }
  if (i != text.size) return false;  // trailing garbage
  // Pads short fractions to four digits, so that ".038" counts as 0380 ten-thousandths and not as
  // 38.
  for (; kept < kMinuteDecimals; ++kept) fraction *= 10;
  const int64_t degrees = whole / 100;
  const int64_t minutes = whole % 100;
  if (minutes >= 60) return false;
  // For "4807.038", whole is 4807 and fraction 380: 48 x 3,600,000 + (7 x 10,000 + 380) x 6 =
  // 173,222,280.
  int64_t value = degrees * kUnitsPerDegree + (minutes * 10000 + fraction) * kUnitsPerMinuteDigit;
  // Tested before the sign is applied, so one bound serves both hemispheres. Exactly 90 or 180
  // degrees passes, and 180 degrees is 648,000,000, well inside 32 bits.
  if (value > static_cast<int64_t>(max_degrees) * kUnitsPerDegree) return false;
  // The one letter in negative flips the sign; any other character leaves the value positive.
  if (hemisphere == negative) value = -value;
  *out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

// The span borrows the caller's text, which must outlive it. When max is the largest size_t, the
// text has to be NUL-terminated, since nothing else stops the scan.
ByteSpan tmq_loc_SentenceSpan(const char* sentence, size_t max) {
  if (sentence == nullptr) return ByteSpan();
  return ByteSpan(reinterpret_cast<const uint8_t*>(sentence), strnlen(sentence, max));
}

// Counts commas from the start on every call, so reading many fields rescans the sentence. A
// missing field gives a default span, which tmq_hc_loc_ParseRmcDate tells from a present one by
// its null data.
ByteSpan tmq_loc_FieldSpan(ByteSpan s, int k) {
  if (k < 0 || s.size == 0) return ByteSpan();
  size_t start = 1;  // field 0: the name without its first character
  if (k > 0) {
    int commas = 0;
    size_t i = 0;
    for (; i < s.size; ++i) {
      const uint8_t c = s.data[i];
      // The sentence ends here, so commas behind the checksum mark or on a following line are not
      // counted.
      if (c == '*' || c == '\r' || c == '\n' || c == 0) return ByteSpan();
      if (c == ',' && ++commas == k) break;
    }
    if (i >= s.size) return ByteSpan();
    start = i + 1;
  }
  size_t end = start;
  while (end < s.size && !is_field_end(s.data[end])) ++end;
  // Two commas in a row make end equal to start, a span of length 0. In "$GPRMC,1,2" field 1
  // starts at 7 and ends at 8.
  return s.sub(static_cast<int64_t>(start), static_cast<int64_t>(end - start));
}

char* tmq_loc_NmeaField(const char* sentence, int k, char* out) {
  if (out == nullptr) return nullptr;
  ByteSpan f = tmq_loc_FieldSpan(tmq_loc_SentenceSpan(sentence, std::numeric_limits<size_t>::max()), k);
  if (f.size == 0) {
    // Two bytes: the digit and its terminator.
    std::memcpy(out, "0", 2);
    return out;
  }
  // Longer fields are cut to 149 characters, which leaves the last of the 150 bytes for the
  // terminator.
  const size_t n = f.size < kNmeaFieldMax ? f.size : kNmeaFieldMax;
  std::memcpy(out, f.data, n);
  out[n] = '\0';
  return out;
}

int64_t tmq_loc_ParseDecimal(ByteSpan t) {
  if (t.size == 0 || t.size > kDecimalTextMax) return 0;
  int64_t value = 0;
  size_t i = 0;
  for (; i < t.size && t.data[i] != '.'; ++i) value = value * 10 + (is_digit(t.data[i]) ? t.data[i] - '0' : 0);
  if (i < t.size) ++i;  // the point
  // Three rounds give the scale of 1000, with '0' standing in once the text has run out: "22.4"
  // goes 22, 224, 2240, 22400.
  for (int d = 0; d < 3; ++d, ++i) {
    const uint8_t c = i < t.size ? t.data[i] : '0';
    value = value * 10 + (is_digit(c) ? c - '0' : 0);
  }
  return value;
}

// The cap of 64 changes no result, as a text longer than 15 characters already reads as 0.
int64_t tmq_loc_ParseDecimal(const char* text) { return tmq_loc_ParseDecimal(tmq_loc_SentenceSpan(text, 64)); }

bool tmq_loc_ParseLatField(ByteSpan text, char hemisphere, int32_t* out) {
  return parse_coordinate(text, hemisphere, 'S', 90, 4, out);
}

bool tmq_loc_ParseLonField(ByteSpan text, char hemisphere, int32_t* out) {
  return parse_coordinate(text, hemisphere, 'W', 180, 5, out);
}

// A refused field and a true 0 both come back as 0. Callers that must tell them apart use the span
// form and its bool.
int32_t tmq_loc_ParseLatField(const char* text, char hemisphere) {
  int32_t v = 0;
  tmq_loc_ParseLatField(tmq_loc_SentenceSpan(text, 64), hemisphere, &v);
  return v;
}

int32_t tmq_loc_ParseLonField(const char* text, char hemisphere) {
  int32_t v = 0;
  tmq_loc_ParseLonField(tmq_loc_SentenceSpan(text, 64), hemisphere, &v);
  return v;
}

// The scan stops at the decimal point, so "545.4" gives 545: the fraction is cut, not rounded.
int32_t tmq_loc_FieldInt(ByteSpan f) {
  size_t i = 0;
  bool negative = false;
  if (f.size > 0 && (f.data[0] == '-' || f.data[0] == '+')) {
    negative = f.data[0] == '-';
    ++i;
  }
  int64_t v = 0;
  for (; i < f.size && is_digit(f.data[i]); ++i) {
    v = v * 10 + (f.data[i] - '0');
    // Clamping inside the loop keeps v * 10 far from the 64-bit limit for any number of digits.
    // The lowest result is therefore -2147483647.
    if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(negative ? -v : v);
}

bool tmq_loc_FieldInRange(ByteSpan field, int32_t lo, int32_t hi) {
  const int32_t v = tmq_loc_FieldInt(field);
  return v >= lo && v <= hi;
}

bool tmq_loc_SatelliteInRange(int32_t number, int32_t elevation, int32_t azimuth, int32_t snr) {
  return number >= 0 && number <= kNmeaMostPrn && elevation >= -90 && elevation <= 90 && azimuth >= 0 &&
         azimuth <= 360 && snr >= 0 && snr <= 99;
}

bool tmq_loc_NmeaTimeInRange(int32_t hhmmss) {
  // 235960 splits into 23, 59 and 60 and passes; 126000 has 60 minutes and fails.
  return hhmmss >= 0 && hhmmss / 10000 <= 23 && hhmmss / 100 % 100 <= 59 && hhmmss % 100 <= 60;
}

int32_t tmq_loc_ParseClockText(const char* text) {
  ByteSpan s = tmq_loc_SentenceSpan(text, 64);
  int32_t parts[3] = {0, 0, 0};
  int p = 0;
  for (size_t i = 0; i < s.size && p < 3; ++i) {
    if (s.data[i] == ':') {
      // A third colon makes p 3 and ends the loop before parts is indexed past its end. Parts not
      // given stay 0, so "12:05" reads as 120500.
      ++p;
    } else if (is_digit(s.data[i]) && parts[p] < 1000000) {
      parts[p] = parts[p] * 10 + (s.data[i] - '0');
    }
  }
  return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

int32_t tmq_loc_LastRmcDate() { return g_last_rmc_date.load(std::memory_order_relaxed); }

// Position goes through the locals x and y, so a sentence with a good latitude and a bad longitude
// leaves no half position in the fix.
int tmq_loc_ParseRmcFields(ByteSpan s, TmqGpsFix* fix) {
  if (fix == nullptr) return -1;
  const int32_t time = tmq_loc_FieldInt(tmq_loc_FieldSpan(s, 1));
  const int64_t knots = tmq_loc_ParseDecimal(tmq_loc_FieldSpan(s, 7));
  ByteSpan course = tmq_loc_FieldSpan(s, 8);
  // Five characters cover a course such as "084.4"; the fraction is then dropped, giving 84.
  const int32_t degrees = tmq_loc_FieldInt(course.sub(0, course.size < 5 ? course.size : 5));
  const bool in_range =
      tmq_loc_NmeaTimeInRange(time) && knots >= 0 && knots <= kNmeaMostKnots && degrees >= 0 && degrees <= 360;
  // Time and speed are taken before status and position are known. A void sentence with sound
  // ranges therefore still updates utcTime, while its speed is zeroed below.
  if (in_range) {
    fix->utcTime = time;
    // knots is in thousandths, so the stored unit is 1/3600 knot: 22.4 knots is 22400 here and
    // 80640 in the fix. The range test caps the result at 4,320,000.
    fix->speed = static_cast<int32_t>(knots * 36 / 10);
  }
  int32_t y = 0;
  int32_t x = 0;
  const bool valid = in_range && first_char(tmq_loc_FieldSpan(s, 2)) == 'A' &&
                     tmq_loc_ParseLatField(tmq_loc_FieldSpan(s, 3), first_char(tmq_loc_FieldSpan(s, 4)), &y) &&
                     tmq_loc_ParseLonField(tmq_loc_FieldSpan(s, 5), first_char(tmq_loc_FieldSpan(s, 6)), &x);
  // Course keeps its earlier value in a void fix, and the stored date falls back to 0 so that it
  // cannot outlast the fix it came with.
  if (!valid) {
    fix->flags |= kFixNoValid;
    fix->x = 0;
    fix->y = 0;
    fix->speed = 0;
    g_last_rmc_date.store(0, std::memory_order_relaxed);
    return -1;
  }
  fix->x = x;
  fix->y = y;
  fix->course = static_cast<int16_t>(degrees);
  fix->flags &= ~kFixNoValid;
  // Stored as a plain number, so leading zeros vanish: "010203" becomes 10203.
  g_last_rmc_date.store(tmq_loc_FieldInt(tmq_loc_FieldSpan(s, 9)), std::memory_order_relaxed);
  return 0;
}

int tmq_loc_ParseRmcFields(const char* sentence, TmqGpsFix* fix) {
  return tmq_loc_ParseRmcFields(tmq_loc_SentenceSpan(sentence, std::numeric_limits<size_t>::max()), fix);
}

int tmq_loc_ParseGgaFields(ByteSpan s, TmqGpsFix* fix) {
  if (fix == nullptr) return 0;
  const int32_t time = tmq_loc_FieldInt(tmq_loc_FieldSpan(s, 1));
  const int32_t quality = tmq_loc_FieldInt(tmq_loc_FieldSpan(s, 6));
  const int32_t satellites = tmq_loc_FieldInt(tmq_loc_FieldSpan(s, 7));
  const int32_t altitude = tmq_loc_FieldInt(tmq_loc_FieldSpan(s, 9));
  // All four values are tested before the first write, which is what leaves the fix untouched on
  // refusal. The position fields of GGA are not read; x and y come from RMC.
  if (!tmq_loc_NmeaTimeInRange(time) || quality < 0 || quality > kNmeaMostQuality || satellites < 0 ||
      satellites > kNmeaMostSatellites || altitude < kNmeaLeastAltitude || altitude > kNmeaMostAltitude)
    return -1;
  fix->utcTime = time;
  fix->satellites = static_cast<int8_t>(quality == 6 ? 5 : satellites);
  fix->altitude = altitude;
  return 0;
}

int tmq_loc_ParseGgaFields(const char* sentence, TmqGpsFix* fix) {
  return tmq_loc_ParseGgaFields(tmq_loc_SentenceSpan(sentence, std::numeric_limits<size_t>::max()), fix);
}

namespace {

// Offset of the next sentence with the same six-character start ("$GPGSV") after
// `from`, or -1.
int64_t find_sentence(ByteSpan text, ByteSpan id, size_t from) {
  if (id.size == 0 || text.size < id.size) return -1;
  for (size_t i = from; i + id.size <= text.size; ++i) {
    if (std::memcmp(text.data + i, id.data, id.size) == 0) return static_cast<int64_t>(i);
  }
  return -1;
}

// Entries [first, first + 4) of the burst block from one sentence, up to count;
// false when a satellite's number, elevation, azimuth or signal is out of range.
bool read_burst_entries(ByteSpan sentence, int first, int count, TmqSatBurst* block) {
  // Three bounds hold together: four satellites per sentence, the announced count and the 12
  // entries of the block.
  for (int e = first; e < first + 4 && e < count && e < 12; ++e) {
    // Satellite data starts at field 4 with four fields each: entry 5 of the second sentence
    // (first = 4) starts at field 8.
    const int f = 4 + (e - first) * 4;
    const int32_t number = tmq_loc_FieldInt(tmq_loc_FieldSpan(sentence, f));
    const int32_t elevation = tmq_loc_FieldInt(tmq_loc_FieldSpan(sentence, f + 1));
    const int32_t azimuth = tmq_loc_FieldInt(tmq_loc_FieldSpan(sentence, f + 2));
    const int32_t snr = tmq_loc_FieldInt(tmq_loc_FieldSpan(sentence, f + 3));
    if (!tmq_loc_SatelliteInRange(number, elevation, azimuth, snr)) return false;
    block->entries[e].number = static_cast<int16_t>(number);
    block->entries[e].elevation = static_cast<int16_t>(elevation);
    block->entries[e].azimuth = static_cast<int16_t>(azimuth);
    block->entries[e].snr = static_cast<int16_t>(snr);
  }
  return true;
}

}  // namespace

void tmq_loc_ParseGsvBurst(ByteSpan text, TmqSatBurst* block) {
  if (block == nullptr) return;
  const int32_t messages = tmq_loc_FieldInt(tmq_loc_FieldSpan(text, 1));
  if (messages <= 0) return;
  const int32_t in_view = tmq_loc_FieldInt(tmq_loc_FieldSpan(text, 3));
  std::memset(block, 0, sizeof(*block));
  if (messages > kNmeaMostGsvMessages || in_view < 0 || in_view > kNmeaMostSatellites) return;
  // The block holds 12 satellites: a larger view keeps its first 12 rather than
  // losing them all.
  const int count = in_view > 12 ? 12 : in_view;
  // Clears the entries already stored from earlier sentences, so a bad satellite late in the burst
  // leaves no partial view.
  auto refuse = [block] { std::memset(block, 0, sizeof(*block)); };
  if (!read_burst_entries(text, 0, count, block)) return refuse();
  int filled = count < 4 ? count : 4;
  bool all_found = true;
  const ByteSpan id = text.sub(0, 6);
  int64_t at = 0;
  for (int m = 2; m <= 3 && m <= messages; ++m) {
    // Searching from five characters further on keeps the sentence just read from matching itself
    // again.
    at = find_sentence(text, id, static_cast<size_t>(at) + 5);
    if (at < 0) {
      all_found = false;
      break;
    }
    ByteSpan next = text.sub(at, static_cast<int64_t>(text.size) - at);
    if (!read_burst_entries(next, (m - 1) * 4, count, block)) return refuse();
    filled = count < m * 4 ? count : m * 4;
  }
  // When a sentence is missing, the count covers just the entries read: 11 in view with two of
  // three sentences found gives 8.
  block->count = static_cast<int16_t>(all_found && messages <= 3 ? count : filled);
}

void tmq_loc_ParseGsvBurst(const char* text, TmqSatBurst* block) {
  tmq_loc_ParseGsvBurst(tmq_loc_SentenceSpan(text, std::numeric_limits<size_t>::max()), block);
}
