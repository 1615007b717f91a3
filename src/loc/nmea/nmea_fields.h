// Field-level NMEA 0183 parsing: cutting a sentence into comma-separated fields
// and turning RMC, GGA and GSV fields into the units of TmqGpsFix and the
// satellite blocks. All reads stay inside the sentence: a field that is missing,
// empty or past the sentence's end reads as "0". Nothing allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loc/gps_records.h"
#include "util/byte_io.h"

// Largest field text kept by tmq_loc_NmeaField, its terminator excluded.
inline constexpr size_t kNmeaFieldMax = 149;

// The sentence text up to its first NUL, at most `max` bytes.
ByteSpan tmq_loc_SentenceSpan(const char* sentence, size_t max);

// Field k of a sentence as a span (k = 0: the sentence name without its '$').
// A field ends at the next comma, at the checksum mark '*', at CR, LF or NUL, or
// at the end of the span. Empty when the sentence has fewer than k commas.
ByteSpan tmq_loc_FieldSpan(ByteSpan sentence, int k);

// Copies field k into out (kNmeaFieldMax + 1 bytes) and returns out; "0" when the
// field is missing or empty.
char* tmq_loc_NmeaField(const char* sentence, int k, char* out);

// A decimal text as its value x 1000, truncated to three decimals; non-digits read
// as 0; 0 for an empty text or one longer than 15 characters. 64-bit, so that every
// accepted text fits.
int64_t tmq_loc_ParseDecimal(ByteSpan text);
int64_t tmq_loc_ParseDecimal(const char* text);

// Latitude (ddmm.mmmm) and longitude (dddmm.mmmm) in map units, negative for 'S'
// and 'W'. At most four minute decimals are kept (further ones are cut). False,
// with *out = 0, for a field that is not a coordinate (empty, cut short, non-digits,
// minutes >= 60, out of range).
bool tmq_loc_ParseLatField(ByteSpan text, char hemisphere, int32_t* out);
bool tmq_loc_ParseLonField(ByteSpan text, char hemisphere, int32_t* out);
int32_t tmq_loc_ParseLatField(const char* text, char hemisphere);
int32_t tmq_loc_ParseLonField(const char* text, char hemisphere);

// "hh:mm:ss" as hh x 10000 + mm x 100 + ss.
int32_t tmq_loc_ParseClockText(const char* text);

// The integer part of a field (optional sign, digits up to the first non-digit),
// saturated to 32 bits; 0 for an empty field.
int32_t tmq_loc_FieldInt(ByteSpan field);

// Ranges of the fields a receiver sends. A sentence with a field outside its
// range is garbage (its checksum may still be right) and is refused whole, so
// that none of it reaches positioning. Empty fields read as 0 and are in range.
inline constexpr int32_t kNmeaMostSatellites = 99;  // in use or in view: two digits
inline constexpr int32_t kNmeaMostPrn = 999;        // satellite numbers of every system
inline constexpr int32_t kNmeaMostQuality = 8;      // GGA fix quality 0-8
// Altitude in metres.
inline constexpr int32_t kNmeaLeastAltitude = -10000, kNmeaMostAltitude = 100000;
// Speed over ground in knots x 1000: receivers report no more than about 1,000
// knots (515 m/s), so 1,200 is beyond any real report.
inline constexpr int64_t kNmeaMostKnots = 1200 * 1000;

inline constexpr int32_t kNmeaMostGsvMessages = 9;  // sentences of one GSV group

// Whether a satellite of a GSV sentence is in range: number 0-999 (0: empty),
// elevation -90..90 degrees, azimuth 0-360 degrees, signal 0-99 dB-Hz.
bool tmq_loc_SatelliteInRange(int32_t number, int32_t elevation, int32_t azimuth, int32_t snr);
// Whether hhmmss is a time of day (seconds up to 60, a leap second).
bool tmq_loc_NmeaTimeInRange(int32_t hhmmss);
// Whether a field's integer part lies in [lo, hi].
bool tmq_loc_FieldInRange(ByteSpan field, int32_t lo, int32_t hi);

// The date of the last valid RMC as ddmmyy; 0 after a void RMC.
int32_t tmq_loc_LastRmcDate();

// RMC: time, speed, position, course and flag bit 3. 0, or -1 when the fix is not
// valid (status other than "A", a position that is not a coordinate, or a time,
// speed or course out of range): flag bit 3 set, x, y and speed 0; an
// out-of-range time is not taken.
int tmq_loc_ParseRmcFields(ByteSpan sentence, TmqGpsFix* fix);
int tmq_loc_ParseRmcFields(const char* sentence, TmqGpsFix* fix);

// GGA: time, satellites in use (5 for an estimated fix, quality 6) and altitude.
// 0, or -1 with the fix untouched when a time, quality, satellite count or
// altitude is out of range.
int tmq_loc_ParseGgaFields(ByteSpan sentence, TmqGpsFix* fix);
int tmq_loc_ParseGgaFields(const char* sentence, TmqGpsFix* fix);

// The older 12-satellite form of the satellites in view.
struct TmqSatBurst {
  int16_t count;
  struct {
    int16_t number, elevation, azimuth, snr;
  } entries[12];
};
static_assert(sizeof(TmqSatBurst) == 98);

// A burst of up to three consecutive GSV sentences of one talker into the 12-entry
// block. More than 12 satellites in view keep the first 12. A burst whose counts
// or satellite fields are out of range leaves the block empty.
void tmq_loc_ParseGsvBurst(ByteSpan text, TmqSatBurst* block);
void tmq_loc_ParseGsvBurst(const char* text, TmqSatBurst* block);
