// The NMEA 0183 toolkit of the location module: the sentence ids it recognises, a
// stream splitter that cuts receiver output into lines and dispatches each, and one
// parser per sentence type (RMC, GGA, GSA, GSV).
//
// Receiver output is checked: a line handed to the stream splitter must carry a
// valid "*hh" checksum, and the single-sentence parsers refuse a sentence whose
// checksum is present but wrong. Any talker ("$GP", "$GN", "$GL", "$BD", "$GB",
// "$GA", ...) is accepted for the configured three-letter sentence types.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loc/gps_records.h"
#include "util/byte_io.h"

// Result codes of a dispatched line.
inline constexpr int kNmeaRmcVoid = 1;
inline constexpr int kNmeaRmcFix = 2;
inline constexpr int kNmeaGga = 3;
inline constexpr int kNmeaGsa = 4;
inline constexpr int kNmeaGsvComplete = 5;
inline constexpr int kNmeaGsvPartial = 6;  // also: the stream splitter buffered a partial line
inline constexpr int kNmeaNotHandled = 7;

// Results of the RMC parser.
inline constexpr int kNmeaRmcOk = 0;
inline constexpr int kNmeaRmcNoFix = 51;

// Status codes of the id setter and the GSA parser.
inline constexpr int kNmeaErrBadArgument = 22;
inline constexpr int kNmeaErrPrefixTooLong = 37;

// Receiver type that turns off GSV handling in the dispatcher.
inline constexpr int kNmeaTypeNoGsv = 10;

inline constexpr int kNmeaLineMax = 256;
inline constexpr int kNmeaUsedMax = 32;

// The four recognised sentence starts, NUL-padded: RMC, GSV, GGA, GSA.
struct TmqNmeaIds {
  char rmc[8];
  char gsv[8];
  char gga[8];
  char gsa[8];
};
static_assert(sizeof(TmqNmeaIds) == 32);

// The caller's context for the stream splitter; the caller allocates and clears it.
struct TmqNmeaParser {
  TmqGpsFix* fix;               // filled by RMC and GGA
  TmqSatBlock satellites;       // filled by GSV
  plat::SystemTime* time;       // set by a valid RMC (local time)
  int16_t used[kNmeaUsedMax];   // satellite numbers from GSA
  int16_t usedCount;
  int16_t lineLength;
  char line[kNmeaLineMax];
};

// Callback of the stream splitter: phase 1 before a recognised sentence is parsed
// (text from the id on; kind 5 GSV, 3 GGA and GSA, 0 RMC; 0 refuses the sentence),
// phase 0 after every handled line (the whole line; kind = the result code).
using TmqNmeaCallback = int (*)(int phase, const char* text, int length, int kind, TmqNmeaParser* parser);

// The ids in use. They start as "$GP" + type.
const TmqNmeaIds* tmq_hc_loc_NmeaIds();
// Sets the ids from a talker prefix (at most 4 characters) or from four strings (at
// most 8 characters each). 0; 37 prefix too long; 22 a missing string; -1 once sealed.
int tmq_hc_loc_SetNmeaIds(const char* prefix, const char* rmc, const char* gsv, const char* gga, const char* gsa);
// Seals the ids (engine creation) and unseals them (engine release, tests).
void tmq_hc_loc_SealNmeaIds(bool sealed);

// Zeroes a fix and sets its flags to 9 (source 1, no valid fix); returns 9.
int tmq_hc_loc_ResetNmeaState(TmqGpsFix* fix);

// Feeds receiver bytes; returns the result of the last line handled, 6 when the
// data ended in a buffered partial line, 7 when nothing was handled.
int tmq_hc_loc_FeedNmea(int type, const uint8_t* data, int length, TmqNmeaParser* parser, TmqNmeaCallback callback);

// Dispatches one line (NUL-terminated or `length` bytes).
int tmq_hc_loc_ParseNmeaLine(int type, const char* line, int length, TmqNmeaParser* parser,
                             TmqNmeaCallback callback);

// RMC into the fix and the local time: 0 valid fix, 51 no valid fix (also for a
// wrong checksum). Conversion mode: 0 none, 3 location-code origin, others keep the
// position (no host datum converter is installed).
int tmq_hc_loc_ParseNmeaSentence(const char* sentence, int length, TmqGpsFix* fix, plat::SystemTime* time,
                                 int conversion_mode);
int tmq_hc_loc_ParseRmc(const char* sentence, int length, TmqGpsFix* fix, plat::SystemTime* time);
// GGA into the fix; 0 (a wrong checksum or a field out of range leaves the fix
// untouched and answers -1).
int tmq_hc_loc_ParseGga(const char* sentence, int length, TmqGpsFix* fix);
// GSA satellite numbers: 0, -1 malformed or a number out of range (nothing kept),
// 22 bad argument.
int tmq_hc_loc_ParseGsa(const char* sentence, int length, int16_t* numbers, int capacity, int16_t* count);
// One GSV sentence into the satellite block: 0, -1 malformed or a count or
// satellite field out of range (the block is cleared).
int tmq_hc_loc_ParseGsv(const char* sentence, int length, TmqSatBlock* block);

// Whether the block's GSV group is complete.
bool tmq_hc_loc_GsvGroupComplete(const TmqSatBlock* block);
// Reconciles the satellites in view with those in use once a group is complete.
void tmq_hc_loc_MergeSatelliteUse(int type, TmqSatBlock* block, TmqNmeaParser* parser);

// Field 9 of an RMC as a date (day, month, year); false when it is not ddmmyy.
bool tmq_hc_loc_ParseRmcDate(ByteSpan sentence, plat::SystemTime* time);
// Sets the time of day from hhmmss (UTC) and moves it into the configured zone.
void tmq_hc_loc_SetRmcTime(int32_t hhmmss, plat::SystemTime* time);
// Moves a UTC date and time by the zone bias in minutes, rolling days, months and years.
void tmq_hc_loc_ShiftTimeZone(plat::SystemTime* time, int32_t bias_minutes);

// Whether the "*hh" checksum after the sentence starting at `start` ('$') is
// present and right. present is set when a checksum mark was found.
bool tmq_hc_loc_ChecksumOk(ByteSpan text, size_t start, bool* present);

// Saves the raw position into the fix's last three words and converts it.
int tmq_loc_ConvertFix(int mode, TmqGpsFix* fix);
