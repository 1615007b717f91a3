// NMEA sentence ids, the stream splitter, the line dispatcher and the RMC, GGA, GSA
// and GSV sentence parsers.
#include "loc/nmea/nmea_sentences.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>

#include "loc/nmea/nmea_fields.h"
#include "platform/clock.h"

namespace {

// Splits a receiver's byte stream into lines, recognises the sentence in a line by its id and
// stores its values in the caller's parser context. tmq_hc_loc_FeedNmea collects bytes up to a
// line feed and hands the line to tmq_hc_loc_ParseNmeaLine, which checks the checksum, offers the
// sentence to the callback and calls the parser for its type. GSV sentences build up a sky view
// over several lines; once the group is complete it is merged with the satellites in use. The
// context carries the unfinished line and the open GSV group between calls, so one stream needs
// one context and its chunks in order. The id table is shared by all contexts.
constexpr size_t kIdMax = 8;
// Four characters plus a three-letter type make seven, which leaves room for the terminator in an
// 8-byte id.
constexpr size_t kPrefixMax = 4;
// The limit is applied after the GSV search, so a short GSV line is still parsed.
constexpr int kShortLine = 20;
// Longest line kept, its line feed included; the buffer adds the terminator.
constexpr size_t kNmeaLineKept = kNmeaLineMax - 1;
// Line length while the rest of an overlong line is being dropped.
constexpr int16_t kNmeaLineDiscard = -1;  // lines of this length or less carry no GGA, GSA or RMC
// Location-code origin offsets of conversion mode 3, in map units.
constexpr int32_t kCodeOriginX = 333700;
constexpr int32_t kCodeOriginY = 237300;

// Held while g_ids is replaced and while tmq_hc_loc_ParseNmeaLine copies it, so a line is matched
// against one consistent set of ids.
std::mutex g_ids_mutex;
// These have the talker form, so find_id also matches them from other talkers.
TmqNmeaIds g_ids = {"$GPRMC", "$GPGSV", "$GPGGA", "$GPGSA"};
// While set, tmq_hc_loc_SetNmeaIds refuses with -1 before it looks at its arguments.
std::atomic<bool> g_ids_sealed{false};

bool is_upper(uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

int hex_value(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The span ends at a NUL if one comes before length. A null text or a length of 0 or less gives an
// empty span, in which no id or comma is found.
ByteSpan text_span(const char* text, int length) {
  if (text == nullptr || length <= 0) return ByteSpan();
  return tmq_loc_SentenceSpan(text, static_cast<size_t>(length));
}

// Where an id occurs in the line, or -1. An id of the talker form "$" + two
// letters + a three-letter type matches that type from any talker.
int64_t find_id(ByteSpan line, const char (&id)[8]) {
  // Bounded because an id may fill all eight bytes and then has no terminator.
  const size_t n = strnlen(id, kIdMax);
  if (n == 0 || line.size < n) return -1;
  // "$GPRMC" therefore also finds "$GNRMC": the two talker letters need only be capitals. An id of
  // another length or without the '$' must match exactly.
  const bool talker_form = n == 6 && id[0] == '$';
  // The whole line is searched, so noise in front of the '$' does not hide a sentence. Callers use
  // the returned offset as the sentence start.
  for (size_t i = 0; i + n <= line.size; ++i) {
    const uint8_t* p = line.data + i;
    if (talker_form) {
      if (p[0] == '$' && is_upper(p[1]) && is_upper(p[2]) && std::memcmp(p + 3, id + 3, 3) == 0) {
        return static_cast<int64_t>(i);
      }
    } else if (std::memcmp(p, id, n) == 0) {
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}

ByteSpan from(ByteSpan line, int64_t at) { return line.sub(at, static_cast<int64_t>(line.size) - at); }

// Reads a decimal number at *pos as the platform's string-to-long does: an empty
// field reads 0 and leaves the cursor on the comma.
int32_t read_number(ByteSpan s, size_t* pos) {
  size_t i = *pos;
  while (i < s.size && s.data[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size && (s.data[i] == '-' || s.data[i] == '+')) negative = s.data[i++] == '-';
  int64_t v = 0;
  for (; i < s.size && is_digit(s.data[i]); ++i) {
    // Once the value passes the 32-bit limit, further digits are skipped but still consumed, so
    // the cursor ends on the separator the callers test next. The clamp follows after the loop.
    if (v < std::numeric_limits<int32_t>::max()) v = v * 10 + (s.data[i] - '0');
  }
  if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  *pos = i;
  return static_cast<int32_t>(negative ? -v : v);
}

// The character at pos, 0 at the end.
uint8_t at(ByteSpan s, size_t pos) { return s.u8(static_cast<int64_t>(pos)); }

// Offset just past the first comma, or -1.
int64_t after_first_comma(ByteSpan s) {
  for (size_t i = 0; i < s.size; ++i) {
    if (s.data[i] == ',') return static_cast<int64_t>(i + 1);
  }
  return -1;
}

bool days_valid(int day, int month) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }

}  // namespace

const TmqNmeaIds* tmq_hc_loc_NmeaIds() { return &g_ids; }

int tmq_hc_loc_SetNmeaIds(const char* prefix, const char* rmc, const char* gsv, const char* gga, const char* gsa) {
  if (g_ids_sealed.load()) return -1;
  std::lock_guard<std::mutex> lock(g_ids_mutex);
  // The new table is built aside and copied over g_ids at the end, so a refused call leaves the
  // old ids in force. The zero fill also supplies the terminators.
  TmqNmeaIds ids = {};
  if (prefix != nullptr && prefix[0] != '\0') {
    // Looks one character past the limit, enough to tell a prefix that is too long without
    // scanning all of it.
    const size_t n = strnlen(prefix, kPrefixMax + 1);
    if (n > kPrefixMax) return kNmeaErrPrefixTooLong;
    const char* types[4] = {"RMC", "GSV", "GGA", "GSA"};
    char* out[4] = {ids.rmc, ids.gsv, ids.gga, ids.gsa};
    for (int i = 0; i < 4; ++i) {
      std::memcpy(out[i], prefix, n);
      // Prefix "$BD" gives "$BDRMC", "$BDGSV", "$BDGGA" and "$BDGSA".
      std::memcpy(out[i] + n, types[i], 3);
    }
  } else {
    const char* in[4] = {rmc, gsv, gga, gsa};
    char* out[4] = {ids.rmc, ids.gsv, ids.gga, ids.gsa};
    for (int i = 0; i < 4; ++i) {
      // Without a prefix all four ids are needed; one that is null or empty refuses the set.
      if (in[i] == nullptr || in[i][0] == '\0') return kNmeaErrBadArgument;
      std::memcpy(out[i], in[i], strnlen(in[i], kIdMax));
    }
  }
  g_ids = ids;
  return 0;
}

void tmq_hc_loc_SealNmeaIds(bool sealed) { g_ids_sealed.store(sealed); }

int tmq_hc_loc_ResetNmeaState(TmqGpsFix* fix) {
  if (fix != nullptr) {
    std::memset(fix, 0, sizeof(*fix));
    // 9 sets bit 0 and bit 3, the no-valid-fix bit that the next valid RMC clears. The same value
    // is returned even without a fix.
    fix->flags = 9;
  }
  return 9;
}

// XORs the characters between the one at start and the '*', both left out, and compares the sum
// with the two hex digits: "$AB*03" is right because 0x41 ^ 0x42 is 0x03. *present tells a wrong
// checksum from a missing one.
bool tmq_hc_loc_ChecksumOk(ByteSpan text, size_t start, bool* present) {
  *present = false;
  uint8_t sum = 0;
  for (size_t i = start + 1; i < text.size; ++i) {
    const uint8_t c = text.data[i];
    if (c == '*') {
      *present = true;
      // Past the end at() gives 0, which is no hex digit, so a checksum cut after the '*' counts
      // as present and wrong.
      const int hi = hex_value(at(text, i + 1));
      const int lo = hex_value(at(text, i + 2));
      return hi >= 0 && lo >= 0 && ((hi << 4) | lo) == sum;
    }
    // A second '$' means another sentence began before this one reached its checksum, which then
    // counts as missing.
    if (c == '\r' || c == '\n' || c == 0 || c == '$') return false;
    sum ^= c;
  }
  return false;
}

namespace {

// A checksum that is present must be right; `required` also refuses a missing one.
bool checksum_accepts(ByteSpan text, size_t start, bool required) {
  bool present = false;
  const bool ok = tmq_hc_loc_ChecksumOk(text, start, &present);
  // The direct parsers pass required as false and take a sentence without a checksum; the line
  // dispatcher passes true. A wrong one is refused by both.
  return ok || (!present && !required);
}

}  // namespace

int tmq_loc_ConvertFix(int mode, TmqGpsFix* fix) {
  if (fix == nullptr) return -1;
  // The raw copies are taken before the offsets are added, so rawX and rawY keep the unshifted
  // position. Modes other than 3 leave x and y as they are.
  fix->rawX = fix->x;
  fix->rawY = fix->y;
  fix->rawAltitude = fix->altitude;
  if (mode == 3) {
    fix->x += kCodeOriginX;
    fix->y += kCodeOriginY;
  }
  return 0;
}

bool tmq_hc_loc_ParseRmcDate(ByteSpan s, plat::SystemTime* time) {
  ByteSpan f = tmq_loc_FieldSpan(s, 9);
  if (f.data == nullptr) return false;
  // The field as it stands in the sentence, so that the character after the six
  // digits can be checked for the comma.
  size_t i = static_cast<size_t>(f.data - s.data);
  while (i < s.size && s.data[i] == ' ') ++i;
  // Six digits and the comma behind them must lie inside the span. An empty date field fails the
  // digit test below, because its first character is the next comma.
  if (!s.has(static_cast<int64_t>(i), 7)) return false;
  const uint8_t* d = s.data + i;
  for (int k = 0; k < 6; ++k) {
    if (!is_digit(d[k])) return false;
  }
  if (d[6] != ',') return false;
  const int day = (d[0] - '0') * 10 + (d[1] - '0');
  const int month = (d[2] - '0') * 10 + (d[3] - '0');
  // Nothing is written to time until the digits, the comma and the ranges have passed.
  if (!days_valid(day, month)) return false;
  time->day = static_cast<uint16_t>(day);
  time->month = static_cast<uint16_t>(month);
  // Two-digit years are placed in 2000 to 2099.
  time->year = static_cast<uint16_t>(2000 + (d[4] - '0') * 10 + (d[5] - '0'));
  return true;
}

// Goes through milliseconds so that the shift carries over hours, days, months and years: with a
// bias of 60, 23:30 on 31 December becomes 00:30 on 1 January. If the first conversion fails,
// *time stays as it was.
void tmq_hc_loc_ShiftTimeZone(plat::SystemTime* time, int32_t bias_minutes) {
  int64_t ms = 0;
  plat::SystemTime t = *time;
  t.milliseconds = 0;
  if (!plat::system_time_to_unix_ms(&t, &ms)) return;
  plat::unix_ms_to_system_time(ms + static_cast<int64_t>(bias_minutes) * 60000, time);
}

// The date must already be in *time, because the zone shift at the end may move it to a
// neighbouring day.
void tmq_hc_loc_SetRmcTime(int32_t hhmmss, plat::SystemTime* time) {
  if (hhmmss < 0) hhmmss = 0;
  // The remainders keep the parts in clock range for any number: 120509 gives 12, 5 and 9.
  time->hour = static_cast<uint16_t>((hhmmss / 10000) % 24);
  time->minute = static_cast<uint16_t>((hhmmss % 10000) / 100 % 60);
  time->second = static_cast<uint16_t>(hhmmss % 100 % 60);
  time->day_of_week = 0;
  time->milliseconds = 0;
  tmq_hc_loc_ShiftTimeZone(time, plat::time_zone_bias_minutes());
}

int tmq_hc_loc_ParseNmeaSentence(const char* sentence, int length, TmqGpsFix* fix, plat::SystemTime* time,
                                 int conversion_mode) {
  if (fix == nullptr) return kNmeaRmcNoFix;
  ByteSpan s = text_span(sentence, length);
  // A wrong checksum returns before the fix is touched, so the previous fix stays.
  if (!checksum_accepts(s, 0, false)) return kNmeaRmcNoFix;
  int result = kNmeaRmcNoFix;
  if (tmq_loc_ParseRmcFields(s, fix) == 0) {
    // Filled apart from the caller's time, which is overwritten only when the sentence carries a
    // usable date.
    plat::SystemTime local = {};
    if (tmq_hc_loc_ParseRmcDate(s, &local)) {
      // Has to follow the date parser, which supplies the day, month and year this call shifts.
      tmq_hc_loc_SetRmcTime(fix->utcTime, &local);
      if (time != nullptr) *time = local;
    }
    // The field parser sets none of these bits for a valid fix, so the caller must have put the
    // source into the flags beforehand. Without it a good position is stored but reported as no
    // fix.
    if ((fix->flags & kFixSourceMask) != 0) result = kNmeaRmcOk;
  }
  // Clears bits 1 and 2 and keeps bits 0 and 3 to 7, for valid and void sentences alike. It comes
  // after the source test, which needs the flags as they were.
  fix->flags &= 0xF9;
  tmq_loc_ConvertFix(conversion_mode, fix);
  return result;
}

int tmq_hc_loc_ParseRmc(const char* sentence, int length, TmqGpsFix* fix, plat::SystemTime* time) {
  // Mode 1 adds no offset; the raw copies are still made.
  return tmq_hc_loc_ParseNmeaSentence(sentence, length, fix, time, 1);
}

int tmq_hc_loc_ParseGga(const char* sentence, int length, TmqGpsFix* fix) {
  ByteSpan s = text_span(sentence, length);
  // The fix is untouched on a wrong checksum, as it is on a value out of range.
  if (!checksum_accepts(s, 0, false)) return -1;
  return tmq_loc_ParseGgaFields(s, fix);
}

int tmq_hc_loc_ParseGsa(const char* sentence, int length, int16_t* numbers, int capacity, int16_t* count) {
  if (numbers == nullptr || count == nullptr || capacity <= 0) return kNmeaErrBadArgument;
  ByteSpan s = text_span(sentence, length);
  if (!checksum_accepts(s, 0, false)) return -1;
  const int64_t first = after_first_comma(s);
  if (first < 0) return -1;
  size_t pos = static_cast<size_t>(first);
  // Selection mode and fix type: one character each.
  for (int f = 0; f < 2; ++f) {
    // Each field must be one character followed by a comma. Stepping two places from "A,3," leads
    // to the first satellite number.
    if (at(s, pos) == 0 || at(s, pos) == ',' || at(s, pos + 1) != ',') return -1;
    pos += 2;
  }
  const int limit = capacity < kNmeaUsedMax ? capacity : kNmeaUsedMax;
  // Read whole before anything is kept: a number out of range refuses the sentence.
  int16_t read[kNmeaUsedMax];
  int n_read = 0;
  int16_t used = 0;
  for (int i = 0; i < limit; ++i) {
    // An empty slot reads as 0 and leaves the cursor on its comma, so unused slots are stepped
    // over like filled ones.
    const int32_t n = read_number(s, &pos);
    if (n < 0 || n > kNmeaMostPrn) return -1;
    read[n_read++] = static_cast<int16_t>(n);
    if (at(s, pos) != ',') break;
    ++pos;
    if (n > 0) ++used;
  }
  // Empty slots are copied as 0, which tmq_hc_loc_MergeSatelliteUse does not match because it
  // considers satellite numbers above 0.
  std::memcpy(numbers, read, sizeof(read[0]) * static_cast<size_t>(n_read));
  *count = used;
  return 0;
}

// Adds one sentence to the group held in the block. lastNumber is the last sentence taken and
// lastIndex the last entry in use, -1 for none, so the sentences of a group must arrive in order
// and share one block.
int tmq_hc_loc_ParseGsv(const char* sentence, int length, TmqSatBlock* block) {
  if (block == nullptr) return -1;
  ByteSpan s = text_span(sentence, length);
  // Empties the whole block, so that one bad sentence drops the group instead of leaving a sky
  // view with holes.
  auto malformed = [block]() {
    std::memset(block, 0, sizeof(*block));
    block->lastIndex = -1;
    return -1;
  };
  if (!checksum_accepts(s, 0, false)) return malformed();
  const int64_t first = after_first_comma(s);
  if (first < 0) return malformed();
  size_t pos = static_cast<size_t>(first);
  const int32_t messages = read_number(s, &pos);
  if (messages <= 0 || messages > kNmeaMostGsvMessages || at(s, pos) != ',') return malformed();
  ++pos;
  const int32_t number = read_number(s, &pos);
  if (number <= 0 || number > messages || at(s, pos) != ',') return malformed();
  ++pos;
  int32_t in_view = read_number(s, &pos);
  if (in_view < 0 || in_view > kNmeaMostSatellites) return malformed();
  // This cap bounds lastIndex, and with it each index into entries.
  if (in_view > kSatBlockEntries) in_view = kSatBlockEntries;
  // A sentence continues the group only with the same totals and the next number. If 3 of 3
  // follows 1 of 3, the block restarts, and with 11 in view it holds too few entries to count as
  // complete.
  if (messages == block->messageCount && in_view == block->inView && number == block->lastNumber + 1) {
    block->lastNumber = static_cast<int16_t>(number);
  } else {
    block->messageCount = static_cast<int16_t>(messages);
    block->lastNumber = static_cast<int16_t>(number);
    block->inView = static_cast<int16_t>(in_view);
    block->lastIndex = -1;
  }
  // Reached at once with no satellites in view, and when the announced number has already been
  // stored.
  if (block->lastIndex + 1 >= block->inView) return 0;  // nothing more to read
  block->lastIndex++;
  const uint8_t end = at(s, pos);
  if (end == '*' || end == 0 || end == '\r' || end == '\n') return 0;  // no satellites in this sentence
  if (end != ',') return malformed();
  ++pos;
  for (int read = 0; read < 4; ++read) {
    TmqSatEntry& e = block->entries[block->lastIndex];
    const int32_t number = read_number(s, &pos);
    if (at(s, pos++) != ',') return malformed();
    const int32_t elevation = read_number(s, &pos);
    if (at(s, pos++) != ',') return malformed();
    const int32_t azimuth = read_number(s, &pos);
    if (at(s, pos++) != ',') return malformed();
    const int32_t snr = read_number(s, &pos);
    // The entry is written after all four values have passed, so no out-of-range value is stored.
    if (!tmq_loc_SatelliteInRange(number, elevation, azimuth, snr)) return malformed();
    e.number = static_cast<uint8_t>(number);
    e.elevation = static_cast<int16_t>(elevation);
    e.azimuth = static_cast<int16_t>(azimuth);
    e.snr = static_cast<int16_t>(snr);
    const uint8_t c = at(s, pos++);
    if (c == '*' || c == 0 || c == '\r' || c == '\n') return 0;
    if (c != ',') return malformed();
    // Stops before advancing, so lastIndex stays on the last satellite stored and a field behind
    // it is not taken for another one.
    if (block->lastIndex + 1 >= block->inView || read == 3) return 0;
    block->lastIndex++;
  }
  return 0;
}

// A cleared block has messageCount 0 and a merged one -1, so neither counts as complete. Eleven
// satellites in three sentences are complete at lastIndex 10 and lastNumber 3.
bool tmq_hc_loc_GsvGroupComplete(const TmqSatBlock* block) {
  return block->messageCount > 0 && block->lastIndex + 1 == block->inView &&
         block->lastNumber == block->messageCount;
}

void tmq_hc_loc_MergeSatelliteUse(int type, TmqSatBlock* block, TmqNmeaParser* parser) {
  if (block == nullptr || parser == nullptr || !tmq_hc_loc_GsvGroupComplete(block)) return;
  const int in_view = block->inView;  // at most 32: the block's entries bound every walk
  // Types 1 to 3 take the satellites in use from the numbers GSA stored; types 4 to 6 count those
  // with a signal and change no entry here.
  if (type >= 1 && type <= 3) {
    int in_use = 0;
    for (int k = 0; k < in_view; ++k) {
      TmqSatEntry& e = block->entries[k];
      bool used = false;
      for (int u = 0; u < kNmeaUsedMax && e.number > 0; ++u) used = used || parser->used[u] == e.number;
      if (used) {
        // From here on a signal above 0 means "in use", so a used satellite reported with 0 gets
        // the smallest value that still counts.
        if (e.snr == 0) e.snr = 1;
        ++in_use;
      } else {
        e.snr = 0;
      }
    }
    parser->usedCount = static_cast<int16_t>(in_use);
  } else if (type >= 4 && type <= 6) {
    int in_use = 0;
    for (int k = 0; k < in_view; ++k) in_use += block->entries[k].snr > 0 ? 1 : 0;
    parser->usedCount = static_cast<int16_t>(in_use);
  }
  // Marks the group as used up: no sentence has a count of -1, so the next GSV starts a new group.
  block->messageCount = -1;
  if ((type != 3 && type != 6) || parser->fix == nullptr) return;
  // Make the sky view agree with the fix's satellites in use. Only the satellites the
  // receiver reported are touched: with more in use than in view nothing is invented.
  const int wanted = parser->fix->satellites;
  if (wanted >= in_view || wanted < 0) return;
  // Counts the satellites with a signal first, so the loop below knows whether some must be filled
  // in. With 3 wanted and signals 40, 0, 30, 0, 0, tracked is 2: the second entry gets a signal,
  // the third is the last active one and the other two stay at 0.
  int tracked = 0;
  for (int k = 0; k < in_view; ++k) tracked += block->entries[k].snr != 0 ? 1 : 0;
  int active = 0;
  for (int k = 0; k < in_view; ++k) {
    TmqSatEntry& e = block->entries[k];
    const int16_t elevation = static_cast<int16_t>(e.number + 20 * (k + 1));
    const int16_t azimuth = static_cast<int16_t>(e.number + 60 * (k + 1));
    if (active >= wanted) {
      // Enough satellites are active, so later ones lose their signal even if the receiver
      // reported one.
      e.snr = 0;
      if (e.elevation == 0) e.elevation = elevation;
      if (e.azimuth == 0) e.azimuth = azimuth;
    } else if (e.snr != 0) {
      ++active;
    } else if (tracked < wanted) {
      e.snr = static_cast<int16_t>(e.number + 10 * k);
      if (e.elevation == 0) e.elevation = elevation;
      if (e.azimuth == 0) e.azimuth = azimuth;
      ++tracked;
      ++active;
    }
  }
}

// Tries GSV, GGA, GSA and RMC in that order, and one line yields one result. A GSA match with a
// bad checksum or bad content does not end the search; the RMC id is still tried.
int tmq_hc_loc_ParseNmeaLine(int type, const char* line, int length, TmqNmeaParser* parser,
                             TmqNmeaCallback callback) {
  if (parser == nullptr) return kNmeaNotHandled;
  ByteSpan s = text_span(line, length);
  TmqNmeaIds ids;
  {
    // The ids are copied so that the lock is free again before the callback runs; a callback that
    // sets ids would otherwise block on it.
    std::lock_guard<std::mutex> lock(g_ids_mutex);
    ids = g_ids;
  }
  // Offers a recognised sentence to the callback; false when it refuses it.
  auto offer = [&](int64_t at, int kind) {
    // The first argument 1 marks a question asked before parsing, where a return of 0 refuses the
    // sentence. tmq_hc_loc_FeedNmea calls the same callback with 0 once a line has been handled.
    ByteSpan t = from(s, at);
    return callback == nullptr ||
           callback(1, reinterpret_cast<const char*>(t.data), static_cast<int>(t.size), kind, parser) != 0;
  };
  auto text_at = [&](int64_t at) { return reinterpret_cast<const char*>(s.data + at); };
  auto length_at = [&](int64_t at) { return static_cast<int>(s.size - static_cast<size_t>(at)); };

  if (type != kNmeaTypeNoGsv) {
    const int64_t at = find_id(s, ids.gsv);
    if (at >= 0) {
      // The checksum is tested first, so the callback sees sentences whose checksum is right.
      if (!checksum_accepts(s, static_cast<size_t>(at), true) || !offer(at, kNmeaGsvComplete)) return kNmeaNotHandled;
      if (tmq_hc_loc_ParseGsv(text_at(at), length_at(at), &parser->satellites) != 0) return kNmeaNotHandled;
      // Must be read before the merge, which sets messageCount to -1 and would make a finished
      // group look partial.
      const bool complete = tmq_hc_loc_GsvGroupComplete(&parser->satellites);
      tmq_hc_loc_MergeSatelliteUse(type, &parser->satellites, parser);
      return complete ? kNmeaGsvComplete : kNmeaGsvPartial;
    }
  }
  if (s.size <= static_cast<size_t>(kShortLine)) return kNmeaNotHandled;
  int64_t at = find_id(s, ids.gga);
  if (at >= 0) {
    if (!checksum_accepts(s, static_cast<size_t>(at), true) || !offer(at, kNmeaGga)) return kNmeaNotHandled;
    // Without a fix the sentence is still reported as GGA, but nothing is stored.
    if (parser->fix != nullptr && tmq_loc_ParseGgaFields(from(s, at), parser->fix) != 0) return kNmeaNotHandled;
    return kNmeaGga;
  }
  at = find_id(s, ids.gsa);
  if (at >= 0 && checksum_accepts(s, static_cast<size_t>(at), true)) {
    if (!offer(at, kNmeaGga)) return kNmeaNotHandled;
    // The numbers stay in the context until a GSV group completes, so a GSA has to precede the end
    // of the group to count in its merge.
    if (tmq_hc_loc_ParseGsa(text_at(at), length_at(at), parser->used, kNmeaUsedMax, &parser->usedCount) == 0) {
      return kNmeaGsa;
    }
  }
  at = find_id(s, ids.rmc);
  if (at < 0 || !checksum_accepts(s, static_cast<size_t>(at), true)) return kNmeaNotHandled;
  if (!offer(at, 0)) return kNmeaNotHandled;
  if (parser->fix == nullptr) return kNmeaNotHandled;
  const int r = tmq_hc_loc_ParseRmc(text_at(at), length_at(at), parser->fix, parser->time);
  // A void RMC has a result of its own, so the caller can tell a receiver without a fix from a
  // line that was not recognised.
  return r == kNmeaRmcOk ? kNmeaRmcFix : (r == kNmeaRmcNoFix ? kNmeaRmcVoid : kNmeaNotHandled);
}

int tmq_hc_loc_FeedNmea(int type, const uint8_t* data, int length, TmqNmeaParser* parser,
                        TmqNmeaCallback callback) {
  if (parser == nullptr || data == nullptr || length <= 0) return kNmeaNotHandled;
  // The context comes from the caller: a length outside the buffer restarts it.
  if (parser->lineLength < kNmeaLineDiscard || parser->lineLength >= kNmeaLineMax) parser->lineLength = 0;
  ByteReader in(data, static_cast<size_t>(length));
  int result = kNmeaNotHandled;
  while (in.remaining() > 0) {
    const size_t left = in.remaining();
    const void* lf = std::memchr(in.here(), '\n', left);
    // The discard mark lives in lineLength, so dropping an overlong line carries on across calls.
    const bool discarding = parser->lineLength == kNmeaLineDiscard;
    const size_t held = discarding ? 0 : static_cast<size_t>(parser->lineLength);
    if (lf == nullptr) {
      // A partial line waits for its line feed; one that can no longer fit is
      // dropped up to its line feed, however the bytes were split into chunks.
      if (!discarding && held + left < kNmeaLineKept) {
        in.bytes(parser->line + held, left);
        parser->lineLength = static_cast<int16_t>(held + left);
      } else {
        in.skip(left);
        parser->lineLength = kNmeaLineDiscard;
      }
      // Returned even when earlier lines of this chunk were parsed; those are reported through the
      // callback.
      return kNmeaGsvPartial;
    }
    const size_t c = static_cast<size_t>(static_cast<const uint8_t*>(lf) - in.here());
    // Reset before parsing, with the old length kept in held, so the next line starts empty
    // whether this one is parsed or dropped.
    parser->lineLength = 0;
    // Covers the tail of a line already being dropped and a line whose last piece no longer fits.
    // Both are skipped up to and including the line feed, and reading resumes with the next line.
    if (discarding || held + c + 1 > kNmeaLineKept) {
      in.skip(c + 1);
      continue;
    }
    in.bytes(parser->line + held, c + 1);
    const size_t n = held + c + 1;
    // n is at most kNmeaLineMax - 1, so the terminator stays inside the buffer.
    parser->line[n] = '\0';
    result = tmq_hc_loc_ParseNmeaLine(type, parser->line, static_cast<int>(n), parser, callback);
    // Tells the callback the result after the values are in the context. Lines that were not
    // handled are passed over in silence.
    if (result != kNmeaNotHandled && callback != nullptr) callback(0, parser->line, static_cast<int>(n), result, parser);
  }
  // With several lines in a chunk this is the result of the last one parsed; the earlier results
  // went to the callback.
  return result;
}
