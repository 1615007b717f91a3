// Without a route the events module reports the vehicle's current road to the
// provider whenever it changes, or periodically. This is the test whether a
// report is due.
#pragma once

#include <cstdint>

inline constexpr int kRoadNameChars = 20;

// What was reported last, and the new name being watched.
struct TmqRoadReport {
  int16_t linkIndex;
  int16_t repeatCount;  // how often in a row the candidate name was seen
  uint32_t cellId;
  char16_t reportedName[kRoadNameChars];
  char16_t candidateName[kRoadNameChars];
  int32_t x, y;       // position of the last report
  int32_t utcHhmmss;  // fix time of the last report
};

// The vehicle now.
struct TmqRoadSample {
  int32_t utcHhmmss;
  int32_t x, y;
  int matchClass;  // 3: matched to a named road
  uint32_t cellId;
  int16_t linkIndex;
  const char16_t* name;  // null or empty: the road has no name
};

inline constexpr int kRoadReportNotMoved = -3;
inline constexpr int kRoadReportSameLink = 49;
inline constexpr int kRoadReportSameName = 50;
inline constexpr int32_t kRoadReportFarMetres = 20000;
inline constexpr int kRoadReportRepeats = 3;

// 0 when a report is due: the report interval (seconds) has passed since the
// last one, the vehicle left the matched road network and moved far enough,
// or a new road name was seen on three checks in a row. Otherwise why not.
int tmq_hc_gd_CheckRoadNameChange(TmqRoadReport* report, const TmqRoadSample& now, int32_t intervalSeconds);
