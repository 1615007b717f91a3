// The text forms of external navigation requests. Every form works on a
// terminated GBK copy of the request, so the C library's number readers stop
// at its end at the latest; every field is cut by position checks against the
// text's length.
#include "plugin/external_request.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/byte_io.h"

namespace {

constexpr size_t npos = std::string::npos;
// Longest ZCode the "(TNC,002," form takes. A longer destination code refuses the request, while a
// longer pass or avoid code is just left out.
constexpr size_t kZcodeMax = 9;
constexpr size_t kDestCodeMax = 11;
constexpr size_t kPluginCodeMax = 22;
constexpr int kDestMaxPoints = kRequestPassMax;
constexpr size_t kTncFormChar = 4;      // ',' for the coded and ZCode forms
// The index fits a one-digit preference and a nine-character ZCode: "(TNC,002," fills 0 to 8, the
// digit is at 9, its comma at 10, the code at 11 to 19 and the next comma at 20. A 22-character
// code would still be running there, so the text goes to the coded form.
constexpr size_t kTnc002FormChar = 20;  // ',' for the ZCode form
constexpr double kMinuteFormFrom = 1000.0;

const char kPrefix002[] = "(TNC,002,";
const char kPrefix001[] = "(TNC,001,";
const char kTnc[] = "(TNC";
const char kQvdLoc[] = "$QVDLOC,";
const char kDest[] = "$DEST,";

// Preference words of the "$DEST," form (GBK).
struct PreferenceWord {
  const char* word;
  int32_t preference;
};
const PreferenceWord kDestWords[] = {
    {"\xCD\xC6\xBC\xF6", 1},  // recommended
    {"\xBE\xE0\xC0\xEB", 3},  // distance
    {"\xC6\xD5\xCD\xA8", 4},  // ordinary roads
    {"\xB8\xDF\xCB\xD9", 2},  // highways
};
// Two GBK characters of two bytes each. Matching looks at these four bytes, so in the "$DEST,"
// form a field that goes on after the word still matches.
constexpr size_t kPreferenceWordBytes = 4;

// Record 0 is the destination in every form; the pass and avoid records start at kRequestFirstPass
// and kRequestFirstAvoid.
TmqPluginRequestPoint& dest(TmqPluginRequest* r) { return r->point[0]; }

// Callers step over fixed characters without looking, so the start may already lie past the end;
// that counts as no comma found.
size_t comma_from(const std::string& t, size_t from) { return from >= t.size() ? npos : t.find(',', from); }

// Reads a decimal number at *at and moves *at behind it. Without digits the result is 0 and *at
// stays put, so an empty field reads as 0 and the expect(',') that follows decides whether the
// text is well formed.
long read_long(const std::string& t, size_t* at) {
  if (*at >= t.size()) return 0;
  char* end = nullptr;
  const long v = std::strtol(t.c_str() + *at, &end, 10);
  *at = static_cast<size_t>(end - t.c_str());
  return v;
}

// Works like read_long for a floating-point number: no number gives 0 and leaves *at where it was.
double read_double(const std::string& t, size_t* at) {
  if (*at >= t.size()) return 0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str() + *at, &end);
  *at = static_cast<size_t>(end - t.c_str());
  return v;
}

// Steps over one required character. On a mismatch or at the end of the text *at does not move.
bool expect(const std::string& t, size_t* at, char c) {
  if (*at >= t.size() || t[*at] != c) return false;
  ++*at;
  return true;
}

// The text from `from` up to the next comma; false without a comma.
bool field_to_comma(const std::string& t, size_t* at, std::string* out) {
  // The comma is looked for before anything changes, so a failure leaves both *at and *out as they
  // were. It also keeps substr from being called with a start beyond the text.
  const size_t c = comma_from(t, *at);
  if (c == npos) return false;
  *out = t.substr(*at, c - *at);
  *at = c + 1;
  return true;
}

// A GBK name into a point's UTF-16 field; names over 63 bytes are refused.
bool set_name(const TmqRequestServices& s, TmqPluginRequestPoint& p, const std::string& name) {
  // The field is cleared before the length test, so a refused name leaves an empty one and no
  // remains of an earlier name.
  std::memset(p.name, 0, sizeof p.name);
  if (name.size() > static_cast<size_t>(kRequestNameBytes)) return false;
  if (!name.empty() && s.gbkToUtf16) s.gbkToUtf16(name.c_str(), p.name, kRequestNameChars);
  // The last unit is forced to zero so that the name ends inside its field whatever the converter
  // wrote.
  p.name[kRequestNameChars - 1] = 0;
  return true;
}

void decode_code(const TmqRequestServices& s, const std::string& code, TmqPluginRequestPoint& p) {
  // A broken code or an absent decoder leaves 0, 0, which empty_xy later reads as "no point". A
  // bad destination code therefore fails the request in tmq_plugin_OnTncRequest, and a bad pass or
  // avoid code leaves its record without a kind.
  int32_t pos[2] = {0, 0};
  // Only a whole code of hexadecimal digits is decoded: the decoder skips
  // other characters and would turn a broken code into some position.
  const bool whole = code.size() == kPluginCodeMax && code.find_first_not_of("0123456789abcdefABCDEF") == npos;
  if (whole && s.decodePluginCode) s.decodePluginCode(code.c_str(), pos);
  p.x = pos[0];
  p.y = pos[1];
}

bool zcode_to(const TmqRequestServices& s, const std::string& code, TmqPluginRequestPoint& p) {
  int32_t pos[2] = {0, 0};
  if (s.zcodeToPlace) s.zcodeToPlace(code.c_str(), pos);
  p.x = pos[0];
  p.y = pos[1];
  return true;
}

// Degrees or degree-minute values (x first) through the engine's datum transform.
void gps_to(const TmqRequestServices& s, double x, double y, int transform, int form, TmqPluginRequestPoint& p) {
  // Without the transform service the point becomes 0, 0, the value the request forms treat as no
  // position.
  int32_t out[2] = {0, 0};
  if (s.gpsToMapCoord) {
    const double pair[2] = {x, y};
    s.gpsToMapCoord(pair, transform, form, out);
  }
  p.x = out[0];
  p.y = out[1];
}

// Picks the number form handed to the transform: 0 for degrees, 1 for degrees and minutes written
// together. For example 116.39 and 39.9 give 0, while 11623.5 and 3954.2 give 1, since no degree
// value reaches 1000. One large value is enough for form 1.
int form_of(double x, double y) { return x < kMinuteFormFrom && y < kMinuteFormFrom ? 0 : 1; }

// The position 0, 0 stands for an unset record throughout, so a real point at exactly 0, 0 cannot
// be told from a missing one.
bool empty_xy(const TmqPluginRequestPoint& p) { return p.x == 0 && p.y == 0; }

// Both ends are included; a first above last clears nothing.
void clear_points(TmqPluginRequest* r, int first, int last) {
  for (int i = first; i <= last; ++i) r->point[i] = TmqPluginRequestPoint{};
}

// Coded form: the number of codes is the digit just before the next comma
// found from `from`; each code is followed by ",", one character and ",".
bool read_codes(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& t, size_t* at, int firstRecord,
                size_t* lastComma) {
  const size_t c = comma_from(t, *at);
  // A comma at index 0 has no digit before it, and t[c - 1] would read outside the text.
  if (c == npos || c == 0) return false;
  *lastComma = c;
  const char digit = t[c - 1];
  if (digit < '0' || digit > '9') return false;
  const int count = digit - '0';
  *at = c + 1;
  // With "2,AAA,x,BBB,y," read from index 0, the count is 2 and the codes start at 2 and 8.
  // *lastComma ends at 11, the comma behind BBB, and *at ends at 14. With a count of 0, *lastComma
  // stays at the comma behind the digit.
  for (int i = 0; i < count; ++i) {
    std::string code;
    if (!field_to_comma(t, at, &code)) return false;
    *lastComma = *at - 1;
    // Codes beyond the record's room are still read, because the avoid list and the closing
    // letters are found by where this list ends.
    if (i < kRequestPassMax) decode_code(s, code, r->point[firstRecord + i]);
    *at += 2;  // the one character and its comma
  }
  return true;
}

// Takes the text in the order route code, destination code, one character, pass codes, avoid
// codes, closing letters. The single position `at` runs through all of them, so the two read_codes
// calls cannot change places. Points are written while reading, so a failure can leave the request
// partly filled.
int parse_tnc_request(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& t, long* routeCode) {
  size_t at = t.find(kPrefix002);
  if (at == npos) at = t.find(kPrefix001);
  if (at == npos) return kRequestFailed;
  // Both prefixes have the same length, so one size serves for either; the 1 taken off is the
  // string's terminator.
  at += sizeof kPrefix002 - 1;
  *routeCode = read_long(t, &at);
  if (!expect(t, &at, ',')) return kRequestFailed;
  std::string code;
  if (!field_to_comma(t, &at, &code)) return kRequestFailed;
  decode_code(s, code, dest(r));
  at += 2;
  size_t lastComma = 0;
  if (!read_codes(s, r, t, &at, kRequestFirstPass, &lastComma)) return kRequestFailed;
  if (!read_codes(s, r, t, &at, kRequestFirstAvoid, &lastComma)) return kRequestFailed;
  // Three on from the last comma is just past the one character and its comma. The closing "H,A"
  // or "W,A" is searched from there, so the same letters earlier in the text do not count.
  const size_t tail = lastComma + 3;
  if (tail > t.size()) return kRequestFailed;
  return t.find("H,A", tail) != npos || t.find("W,A", tail) != npos ? kRequestParsed : kRequestFailed;
}

// Translates the route code's numbering into the preference numbering used by the points: 1
// becomes 2, 2 becomes 4, 3 becomes 5 and 4 becomes 3. Other codes, among them the show-only code
// -1, become 1.
int32_t coded_preference(long routeCode) {
  switch (routeCode) {
    case 1:
      return 2;
    case 2:
      return 4;
    case 3:
      return 5;
    case 4:
      return 3;
    default:
      return 1;
  }
}

// The end of a point-list name that runs to ')': the first ')' whose text
// before it holds no unmatched '(', or the last ')'.
size_t name_end_at_paren(const std::string& t, size_t from) {
  // In "A(B)C)" the first ')' is at 3, but "A(B" still has an open bracket, so the search moves to
  // the ')' at 5 and the name is "A(B)C". A ')' that is the text's last character is taken without
  // counting.
  size_t end = t.find(')', from);
  while (end != npos && end + 1 < t.size()) {
    int depth = 0;
    for (size_t i = from; i < end; ++i) depth += t[i] == '(' ? 1 : t[i] == ')' ? -1 : 0;
    if (depth <= 0) break;
    const size_t next = t.find(')', end + 1);
    if (next == npos) break;
    end = next;
  }
  return end;
}

}  // namespace

int32_t tmq_plugin_DegreesToMapUnits(double value) {
  // Not-a-number, infinities and huge values become 0 before the integer casts below, whose result
  // would be undefined for them.
  if (!std::isfinite(value) || std::fabs(value) > 1e7) return 0;
  // Plain degrees: one degree is 3,600,000 units, so 116.5 becomes 419,400,000.
  if (static_cast<int64_t>(value) < 1000) return static_cast<int32_t>(value * 3600000.0);
  // Degrees and minutes written together, as in 11650 for 116 degrees 50 minutes: the scaled value
  // is 116.5, its whole part gives 417,600,000 units and the fraction 0.5 gives about 3,000,000
  // more. The factor 6,000,000 is 100 minutes of 60,000 units.
  const double scaled = value * 0.01;
  const double degrees = std::trunc(scaled);
  const double minutes = scaled - degrees;
  // The minutes' product is truncated on its own.
  return static_cast<int32_t>(static_cast<int64_t>(degrees * 3600000.0) + static_cast<int64_t>(minutes * 6000000.0));
}

// Exclusive-or of the bytes up to '*', a zero byte or the given length, whichever comes first. The
// caller leaves out the leading '$'. For "AB*" it is 0x41 ^ 0x42 = 0x03.
uint8_t tmq_plugin_NmeaChecksum(const char* text, size_t length) {
  if (!text) return 0;
  uint8_t x = 0;
  for (size_t i = 0; i < length && text[i] != 0 && text[i] != '*'; ++i) x ^= static_cast<uint8_t>(text[i]);
  return x;
}

// Finishes the coded form: parse_tnc_request fills the positions, and kinds and the preference are
// set here. Route code -1 shows the destination instead of navigating to it.
int tmq_plugin_OnTncRequest(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& t) {
  long routeCode = 0;
  if (parse_tnc_request(s, r, t, &routeCode) != kRequestParsed) return kRequestFailed;
  TmqPluginRequestPoint& d = dest(r);
  d.kind = routeCode == -1 ? kRequestShowOnly : kRequestNavigate;
  if (empty_xy(d)) return kRequestFailed;
  TmqPluginRequestPoint& pass = r->point[kRequestFirstPass];
  TmqPluginRequestPoint& avoid = r->point[kRequestFirstAvoid];
  if (!empty_xy(pass)) pass.kind = kRequestPass;
  if (!empty_xy(avoid)) avoid.kind = kRequestAvoid;
  // The parser may have filled several pass and avoid records. The first of each is handed over
  // and the others are emptied.
  clear_points(r, kRequestFirstPass + 1, kRequestFirstPass + kRequestPassMax - 1);
  clear_points(r, kRequestFirstAvoid + 1, kRequestFirstAvoid + kRequestPassMax - 1);
  d.preference = coded_preference(routeCode);
  return kRequestParsed;
}

int tmq_plugin_OnTnc002Request(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& t) {
  size_t at = t.find(kPrefix002);
  if (at == npos) return kRequestFailed;
  at += sizeof kPrefix002 - 1;
  const long preference = read_long(t, &at);
  if (!expect(t, &at, ',')) return kRequestFailed;
  std::string destCode, name, passCode, avoidCode;
  // The fields are checked before the request is touched, so a refusal here or in the lines up to
  // the "A,H" test leaves *r unchanged.
  if (!field_to_comma(t, &at, &destCode) || destCode.empty() || destCode.size() > kZcodeMax) return kRequestFailed;
  if (!field_to_comma(t, &at, &name) || name.size() > static_cast<size_t>(kRequestNameBytes)) return kRequestFailed;
  if (!field_to_comma(t, &at, &passCode) || !field_to_comma(t, &at, &avoidCode)) return kRequestFailed;
  if (t.find("A,H", at) == npos) return kRequestFailed;
  TmqPluginRequestPoint& d = dest(r);
  d.preference = static_cast<int32_t>(preference);
  d.kind = preference == 0 ? kRequestShowOnly : kRequestNavigate;
  // The result needs no test, as the name's length was checked when the field was cut.
  set_name(s, d, name);
  zcode_to(s, destCode, d);
  // Pass and avoid points are optional: an empty or overlong code leaves its record untouched and
  // the request stays valid.
  auto take = [&](const std::string& code, int record, int32_t kind) {
    if (code.empty() || code.size() > kZcodeMax) return;
    zcode_to(s, code, r->point[record]);
    r->point[record].kind = kind;
  };
  take(avoidCode, kRequestFirstAvoid, kRequestAvoid);
  take(passCode, kRequestFirstPass, kRequestPass);
  return kRequestParsed;
}

int tmq_plugin_OnTncPointsRequest(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& t) {
  size_t at = t.find(kTnc);
  if (at == npos) return kRequestFailed;
  at += sizeof kTnc - 1;
  // Three characters must follow "(TNC": the transform digit, the preference digit and one
  // separator that is stepped over unread.
  if (at + 3 > t.size()) return kRequestFailed;
  const char transformDigit = t[at];
  // With a digit other than 0 or 1 the positions are not converted and the records keep what they
  // held. In a freshly cleared request the destination then stays 0, 0 and the request is refused
  // at the end.
  const bool convert = transformDigit == '0' || transformDigit == '1';
  const int transform = transformDigit == '1' ? 1 : 0;
  dest(r).preference = t[at + 1] - '0';
  at += 3;
  int passes = 0, avoids = 0;
  // Each round reads a letter, latitude, longitude and name. For "(TNC02,D39.9,116.3,Gate)" the
  // loop starts at 'D', index 7, and the name "Gate" runs to the bracket. A repeated 'D' or 'L'
  // overwrites the destination.
  while (at < t.size() && t[at] != ')') {
    const char letter = t[at++];
    // Points beyond the record's room go into this throwaway record, so their text is still
    // checked and stepped over.
    TmqPluginRequestPoint scratch{};
    TmqPluginRequestPoint* p = &scratch;
    int32_t kind = kRequestNavigate;
    switch (letter) {
      case 'D':
        p = &dest(r);
        break;
      case 'L':
        p = &dest(r);
        kind = kRequestShowOnly;
        break;
      case 'P':
        kind = kRequestPass;
        if (passes < kRequestPassMax) p = &r->point[kRequestFirstPass + passes];
        ++passes;
        break;
      case 'A':
        kind = kRequestAvoid;
        if (avoids < kRequestPassMax) p = &r->point[kRequestFirstAvoid + avoids];
        ++avoids;
        break;
      default:
        return kRequestFailed;
    }
    const double latitude = read_double(t, &at);
    if (!expect(t, &at, ',')) return kRequestFailed;
    const double longitude = read_double(t, &at);
    if (!expect(t, &at, ',')) return kRequestFailed;
    p->kind = kind;
    // The text gives latitude first, while the transform takes x, the longitude, first.
    if (convert) gps_to(s, longitude, latitude, transform, form_of(longitude, latitude), *p);
    // While a comma follows, the name ends there and another point may come. The last name has no
    // comma and ends at the closing bracket, which may be preceded by brackets of the name's own.
    const size_t comma = comma_from(t, at);
    if (comma != npos) {
      if (!set_name(s, *p, t.substr(at, comma - at))) return kRequestFailed;
      at = comma + 1;
      continue;
    }
    const size_t end = name_end_at_paren(t, at);
    if (end == npos) return kRequestFailed;
    if (!set_name(s, *p, t.substr(at, end - at))) return kRequestFailed;
    // The position stays on the ')' so that the test after the loop holds for both ways out of it.
    at = end;
    break;
  }
  if (at >= t.size() || t[at] != ')') return kRequestFailed;
  TmqPluginRequestPoint& d = dest(r);
  // Preference 0 means none was chosen and becomes 1, the recommended route.
  if (d.preference == 0) d.preference = 1;
  if (empty_xy(d)) return kRequestFailed;
  clear_points(r, kRequestFirstPass + 1, kRequestFirstPass + kRequestPassMax - 1);
  clear_points(r, kRequestFirstAvoid + 1, kRequestFirstAvoid + kRequestPassMax - 1);
  return kRequestParsed;
}

int tmq_plugin_OnQvdLocRequest(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& t) {
  size_t at = t.find(kQvdLoc);
  if (at == npos) return kRequestFailed;
  at += sizeof kQvdLoc - 1;
  const long type = read_long(t, &at);
  if (!expect(t, &at, ',')) return kRequestFailed;
  const long showOrGo = read_long(t, &at);
  if (!expect(t, &at, ',')) return kRequestFailed;
  TmqPluginRequestPoint& d = dest(r);
  // Type 1 carries whole map units and is stored as it stands. Type 2 carries degrees or
  // degree-minutes, x first, and goes through transform 0.
  if (type == 1) {
    const long a = read_long(t, &at);
    if (!expect(t, &at, ',')) return kRequestFailed;
    const long b = read_long(t, &at);
    d.x = static_cast<int32_t>(a);
    d.y = static_cast<int32_t>(b);
  } else {
    const double a = read_double(t, &at);
    if (!expect(t, &at, ',')) return kRequestFailed;
    const double b = read_double(t, &at);
    if (type == 2) gps_to(s, a, b, 0, form_of(a, b), d);
  }
  if (!expect(t, &at, ',')) return kRequestFailed;
  // One field between the position and the closing "#E" is required but its content is not used.
  std::string skipped;
  if (!field_to_comma(t, &at, &skipped)) return kRequestFailed;
  if (t.find("#E", at) == npos) return kRequestFailed;
  // A value other than 1 or 2 leaves the kind as it was on entry.
  if (showOrGo == 1) d.kind = kRequestShowOnly;
  if (showOrGo == 2) d.kind = kRequestNavigate;
  d.preference = 1;
  return kRequestParsed;
}

namespace {

// One point of the "$DEST," form: latitude (or ZCode), hemisphere, longitude,
// hemisphere, name.
bool read_dest_point(const TmqRequestServices& s, const std::string& t, size_t* at, int pointType,
                     TmqPluginRequestPoint* p) {
  std::string lat, hemi1, lon, hemi2, name;
  // The five fields are cut before the test for a null record, so a surplus point still moves *at
  // to the text behind it.
  if (!field_to_comma(t, at, &lat) || !field_to_comma(t, at, &hemi1) || !field_to_comma(t, at, &lon) ||
      !field_to_comma(t, at, &hemi2) || !field_to_comma(t, at, &name))
    return false;
  if (!p) return true;
  // For type 2 the first field is a ZCode and the longitude field is ignored. For other types the
  // type number itself is handed on as the transform, with longitude first and form 0.
  if (pointType == 2) {
    if (lat.size() > kDestCodeMax) return false;
    zcode_to(s, lat, *p);
  } else {
    gps_to(s, std::strtod(lon.c_str(), nullptr), std::strtod(lat.c_str(), nullptr), pointType, 0, *p);
  }
  return set_name(s, *p, name);
}

int parse_dest_request(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& t) {
  // Unlike the "(TNC" forms, this sentence must stand at the very start of the text.
  if (t.compare(0, sizeof kDest - 1, kDest) != 0) return kRequestFailed;
  const size_t star = t.find('*');
  if (star == npos || star + 1 >= t.size()) return kRequestBadChecksum;
  const long written = std::strtol(t.c_str() + star + 1, nullptr, 16);
  // The sum covers the text from behind '$' to the '*' and is compared with the hexadecimal number
  // written after it. A missing or wrong sum has its own result code, so the caller can tell it
  // from a malformed sentence.
  if (tmq_plugin_NmeaChecksum(t.c_str() + 1, t.size() - 1) != written) return kRequestBadChecksum;
  size_t at = sizeof kDest - 1;
  const long count = read_long(t, &at);
  if (!expect(t, &at, ',') || count < 1) return kRequestFailed;
  const long pointType = read_long(t, &at);
  if (!expect(t, &at, ',')) return kRequestFailed;
  // The count includes the destination, which comes last: with 3, two pass points are read and
  // then the destination. A count larger than the text holds ends at the first missing comma
  // instead of running on.
  for (long i = 0; i < count - 1; ++i) {
    // A null record makes read_dest_point step over pass points for which there is no room.
    TmqPluginRequestPoint* p = i < kDestMaxPoints ? &r->point[kRequestFirstPass + i] : nullptr;
    if (!read_dest_point(s, t, &at, static_cast<int>(pointType), p)) return kRequestFailed;
    std::string skipped;
    if (!field_to_comma(t, &at, &skipped)) return kRequestFailed;
  }
  if (!read_dest_point(s, t, &at, static_cast<int>(pointType), &dest(r))) return kRequestFailed;
  std::string word;
  if (!field_to_comma(t, &at, &word)) return kRequestFailed;
  // 0 marks an unknown preference word; tmq_plugin_ActDestRequest turns it into 1.
  dest(r).preference = 0;
  for (const PreferenceWord& w : kDestWords)
    if (word.compare(0, kPreferenceWordBytes, w.word) == 0 && word.size() >= kPreferenceWordBytes)
      dest(r).preference = w.preference;
  return kRequestParsed;
}

}  // namespace

int tmq_plugin_ActDestRequest(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& t) {
  // The parser's result is passed on unchanged, which keeps a bad checksum apart from other
  // failures.
  const int result = parse_dest_request(s, r, t);
  if (result != kRequestParsed) return result;
  TmqPluginRequestPoint& d = dest(r);
  if (d.preference == 0) d.preference = 1;
  d.kind = kRequestNavigate;
  for (int i = 0; i < kRequestPassMax; ++i) {
    TmqPluginRequestPoint& avoid = r->point[kRequestFirstAvoid + i];
    if (!empty_xy(avoid)) avoid.kind = kRequestAvoid;
    TmqPluginRequestPoint& pass = r->point[kRequestFirstPass + i];
    if (empty_xy(pass)) continue;
    pass.kind = kRequestPass;
    // A pass point sent without a name gets a standard one ending in its index, which counts from
    // 0, so the first unnamed pass point in record 0 ends in "0".
    if (pass.name[0] == 0) {
      static const char16_t kVia[] = u"\u7ECF\u7531\u5730";  // "via point"
      int n = 0;
      for (; kVia[n] != 0; ++n) pass.name[n] = kVia[n];
      char digits[12];
      std::snprintf(digits, sizeof digits, "%d", i);
      // The bound leaves one unit of the name free for the terminator written after the loop.
      for (int k = 0; digits[k] != 0 && n < kRequestNameChars - 1; ++k) pass.name[n++] = digits[k];
      pass.name[n] = 0;
    }
  }
  return kRequestParsed;
}

namespace {

// The engine's map units are WGS-84 already: its coordinate conversion keeps a
// position as it is, so the forms' converted points are their degrees' units.
constexpr int32_t kStoredThird = 50;
// Name look-up radii (metres): low 16 bits the POI radius, high 16 the road's.
constexpr int32_t kRoadAndPoiRadii = (500 << 16) | 20;
constexpr int32_t kRoadOnlyRadii = (500 << 16) | 0xFFFF;
constexpr int32_t kShortNameChars = 20;  // 19 characters and the terminator
constexpr size_t kCoordinatesMax = 63;
// The stored point's scale to map units (125/3).
constexpr double kStoredScale = 125.0 / 3.0;

const char kEncryptedTag[] = "<EncryptedCoord>";
const char kOriginTag[] = "<OriginCoord>";
const char kCoordinatesOpen[] = "<Coordinates>";
const char kCoordinatesClose[] = "</Coordinates>";

// Preference words of the preference form (GBK).
const PreferenceWord kTncWords[] = {
    {"\xCD\xC6\xBC\xF6", 1},  // recommended
    {"\xD7\xEE\xB6\xCC", 3},  // shortest
    {"\xBE\xAD\xBC\xC3", 4},  // economical
    {"\xD7\xEE\xBF\xEC", 2},  // fastest
};

// Fills the name from the point's position, so x and y must be set before the call. `chars` is the
// room offered to the service, terminator included. Without the service the name stays empty.
void describe(const TmqRequestServices& s, TmqPluginRequestPoint& p, int32_t radii, int32_t chars) {
  std::memset(p.name, 0, sizeof p.name);
  if (!s.describePosition) return;
  const int32_t point[2] = {p.x, p.y};
  // A negative answer is a failure; the field is cleared again because the service may already
  // have written to it.
  if (s.describePosition(point, radii, p.name, chars) < 0) std::memset(p.name, 0, sizeof p.name);
  p.name[kRequestNameChars - 1] = 0;
}

// The coordinates form takes the payload as GBK bytes; the round trip through
// UTF-16 drops what is not GBK.
std::string gbk_payload(const TmqRequestServices& s, const ByteSpan& span) {
  std::string raw;
  for (size_t i = 0; i < span.size; ++i) {
    const char c = static_cast<char>(span.u8(static_cast<int64_t>(i)));
    if (c == 0) break;
    raw.push_back(c);
  }
  // The round trip needs both converters; with one absent the bytes are used as they came, up to
  // the first zero.
  if (!s.gbkToUtf16 || !s.utf16ToGbk) return raw;
  constexpr int kWideMax = 1024;
  // Each buffer is one element larger than the limit given to the converter, and that element is
  // set to zero afterwards, so both texts are terminated even when filled to the limit.
  std::u16string wide(kWideMax + 1, u'\0');
  s.gbkToUtf16(raw.c_str(), wide.data(), kWideMax);
  wide[kWideMax] = 0;
  char back[kWideMax + 1] = {};
  s.utf16ToGbk(wide.c_str(), back, kWideMax);
  back[kWideMax] = 0;
  return back;
}

}  // namespace

// One of the two tags must occur, but both lead to the same reading. "116.5,39.5" between the
// Coordinates tags gives x 419,400,000 and y 142,200,000, longitude first.
int tmq_plugin_ActCoordinates(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& t) {
  if (t.find(kEncryptedTag) == npos && t.find(kOriginTag) == npos) return kRequestFailed;
  const size_t open = t.find(kCoordinatesOpen);
  if (open == npos) return kRequestFailed;
  const size_t from = open + sizeof kCoordinatesOpen - 1;
  const size_t close = t.find(kCoordinatesClose, from);
  // An empty pair or one longer than 63 characters is refused before it is copied.
  if (close == npos || close == from || close - from > kCoordinatesMax) return kRequestFailed;
  const std::string inside = t.substr(from, close - from);
  const size_t comma = inside.find(',');
  if (comma == npos) return kRequestFailed;
  TmqPluginRequestPoint& d = dest(r);
  d.x = tmq_plugin_DegreesToMapUnits(std::strtod(inside.substr(0, comma).c_str(), nullptr));
  d.y = tmq_plugin_DegreesToMapUnits(std::strtod(inside.substr(comma + 1).c_str(), nullptr));
  d.kind = kRequestNavigate;
  d.preference = 1;
  describe(s, d, kRoadAndPoiRadii, kShortNameChars);
  return kRequestParsed;
}

int tmq_plugin_ActTncPreference(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& t) {
  size_t at = t.find(kTnc);
  if (at == npos) return kRequestFailed;
  at += sizeof kTnc - 1 + 1;  // "(TNC" and one character
  // Transform 1 is the default and the number follows at once; a leading "01," selects transform 0
  // and is stepped over.
  int transform = 1;
  if (t.compare(at, 3, "01,") == 0) {
    transform = 0;
    at += 3;
  }
  TmqPluginRequestPoint& d = dest(r);
  const double x = read_double(t, &at);
  if (!expect(t, &at, ',')) return kRequestFailed;
  const double y = read_double(t, &at);
  if (!expect(t, &at, ',')) return kRequestFailed;
  gps_to(s, x, y, transform, 0, d);
  std::string name;
  if (!field_to_comma(t, &at, &name)) return kRequestFailed;
  if (at + kPreferenceWordBytes > t.size()) return kRequestFailed;
  int32_t preference = 0;
  for (const PreferenceWord& w : kTncWords)
    if (t.compare(at, kPreferenceWordBytes, w.word) == 0) preference = w.preference;
  // A known preference word is required here, whereas the "$DEST," form falls back to 1.
  if (preference == 0) return kRequestFailed;
  d.preference = preference;
  at += kPreferenceWordBytes + 1;  // the word and its comma
  // Pass points are optional, so a missing comma ends the list without refusing the request. A
  // point is stored before the comma behind it is tested, so the last one needs none.
  for (int i = 0; i < kRequestPassMax && at < t.size(); ++i) {
    const double px = read_double(t, &at);
    if (!expect(t, &at, ',')) break;
    const double py = read_double(t, &at);
    gps_to(s, px, py, transform, 0, r->point[kRequestFirstPass + i]);
    if (!expect(t, &at, ',')) break;
  }
  d.kind = kRequestNavigate;
  if (!set_name(s, d, name)) return kRequestFailed;
  // Two pass points at most are handed over.
  clear_points(r, kRequestFirstPass + 2, kRequestFirstPass + kRequestPassMax - 1);
  for (int i = 0; i < 2; ++i) {
    TmqPluginRequestPoint& pass = r->point[kRequestFirstPass + i];
    if (!empty_xy(pass)) pass.kind = kRequestPass;
  }
  return kRequestParsed;
}

int tmq_plugin_ActTncCoord(const TmqRequestServices& s, TmqPluginRequest* r, const std::string& t) {
  const char prefix[] = "(TNC,";
  size_t at = t.find(prefix);
  if (at == npos) return kRequestFailed;
  at += sizeof prefix - 1;
  read_long(t, &at);  // the first field is not used
  if (!expect(t, &at, ',')) return kRequestFailed;
  const long b = read_long(t, &at);
  if (!expect(t, &at, ',')) return kRequestFailed;
  const double latitude = read_double(t, &at);
  if (!expect(t, &at, ',')) return kRequestFailed;
  const double longitude = read_double(t, &at);
  if (!expect(t, &at, ',')) return kRequestFailed;
  // Latitude comes first in the text but belongs in y. The conversion is done here and not by the
  // transform service, so degrees and degree-minute values are told apart per number.
  TmqPluginRequestPoint& d = dest(r);
  d.x = tmq_plugin_DegreesToMapUnits(longitude);
  d.y = tmq_plugin_DegreesToMapUnits(latitude);
  // A second field of -1 needs no closing bracket and is answered with a result of its own; other
  // values need the ')'.
  int result = kRequestParsedNoPreference;
  if (b != -1) {
    if (t.find(')', at) == npos) return kRequestFailed;
    result = kRequestParsed;
  }
  d.kind = kRequestNavigate;
  describe(s, d, kRoadOnlyRadii, kRequestNameChars);
  // 1 becomes 2 and 2 becomes 4, 3 stays 3, and other values, -1 included, become 1.
  d.preference = b == 1 ? 2 : b == 2 ? 4 : b == 3 ? 3 : 1;
  return result;
}

int tmq_plugin_ActStartNavigation(const TmqRequestServices& s, TmqPluginRequest* r, const TmqRequestStoredPoint& p) {
  TmqPluginRequestPoint& d = dest(r);
  auto scaled = [](double v) {
    const double u = v * kStoredScale;
    // The limit lies below the largest 32-bit integer, 2,147,483,647, so the cast is defined. A
    // stored 1200 becomes about 50,000 units; a value out of range becomes 0.
    return std::isfinite(u) && std::fabs(u) < 2.0e9 ? static_cast<int32_t>(u) : 0;
  };
  d.x = scaled(p.x);
  d.y = scaled(p.y);
  // No point stored (or none the map units hold): a start towards 0, 0 would
  // be handed over as a destination.
  if (d.x == 0 && d.y == 0) return kRequestFailed;
  d.z = kStoredThird;
  d.kind = kRequestNavigate;
  describe(s, d, kRoadAndPoiRadii, kShortNameChars);
  d.preference = p.preference;
  return kRequestParsed;
}

int tmq_plugin_DispatchRequest(const TmqRequestServices& s, int protocolCode, const uint8_t* payload, size_t length,
                               TmqPluginRequest* request, const TmqRequestStoredPoint& stored) {
  *request = TmqPluginRequest{};
  const ByteSpan span(payload, length < kRequestTextSize ? length : kRequestTextSize);
  // The payload as UTF-16, terminated.
  std::u16string wide;
  // Two bytes make one unit; an odd last byte is ignored and the text ends at the first zero unit.
  for (size_t i = 0; i + 1 < span.size; i += 2) {
    const char16_t c = span.u16(static_cast<int64_t>(i));
    if (c == 0) break;
    wide.push_back(c);
  }
  // Stays empty without the converter, and the text forms then fail because they do not find their
  // opening words.
  std::string text;
  if (s.utf16ToGbk) {
    char gbk[kRequestTextSize + 1] = {};
    s.utf16ToGbk(wide.c_str(), gbk, static_cast<int>(sizeof gbk));
    gbk[kRequestTextSize] = 0;
    text = gbk;
  }
  int result = kRequestFailed;
  // Codes 100 to 199 try the text forms first, chosen by what the payload contains. The index
  // tests count from the payload's start, not from where "(TNC" was found.
  if (protocolCode / 100 == 1) {
    if (wide.find(u"(TNC") != std::u16string::npos) {
      if (wide.size() <= kTncFormChar || wide[kTncFormChar] != u',')
        result = tmq_plugin_OnTncPointsRequest(s, request, text);
      else if (wide.size() > kTnc002FormChar && wide[kTnc002FormChar] == u',')
        result = tmq_plugin_OnTnc002Request(s, request, text);
      else
        result = tmq_plugin_OnTncRequest(s, request, text);
    } else if (wide.find(u"$QVDLOC") != std::u16string::npos) {
      result = tmq_plugin_OnQvdLocRequest(s, request, text);
    }
    // Anything but a plain failure is final. After a failure the request is cleared again, since a
    // form may have stored points before it gave up.
    if (result != kRequestFailed) return result;
  }
  *request = TmqPluginRequest{};
  // The last digit picks the form: 103 tries the text forms and then tmq_plugin_ActTncCoord, while
  // 3 goes there directly.
  switch (protocolCode % 10) {
    case 1:
      return tmq_plugin_ActCoordinates(s, request, gbk_payload(s, span));
    case 2:
      return tmq_plugin_ActTncPreference(s, request, text);
    case 3:
      return tmq_plugin_ActTncCoord(s, request, text);
    case 4:
      return tmq_plugin_ActDestRequest(s, request, text);
    case 5:
      return tmq_plugin_ActStartNavigation(s, request, stored);
    default:
      return kRequestFailed;
  }
}
