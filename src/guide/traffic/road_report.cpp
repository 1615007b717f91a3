#include "guide/traffic/road_report.h"

#include <algorithm>
#include <cstdlib>

#include "util/geodesy.h"

namespace {

constexpr int32_t kSecondsPerDay = 86400;

// An hhmmss time as seconds of the day.
int32_t day_seconds(int32_t hhmmss) {
  const int32_t t = std::abs(hhmmss);
  return (t / 10000) * 3600 + (t / 100 % 100) * 60 + t % 100;
}

bool same_name(const char16_t* a, const char16_t* b) {
  for (int i = 0; i < kRoadNameChars; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == u'\0') return true;
  }
  return true;
}

void copy_name(char16_t* to, const char16_t* from) {
  int i = 0;
  for (; i < kRoadNameChars - 1 && from[i]; ++i) to[i] = from[i];
  std::fill(to + i, to + kRoadNameChars, u'\0');
}

}  // namespace

int tmq_hc_gd_CheckRoadNameChange(TmqRoadReport* r, const TmqRoadSample& now, int32_t intervalSeconds) {
  // The times are compared as seconds of the day, across midnight too: the
  // plain difference of two hhmmss values is up to 40 too large at every
  // minute and hour boundary.
  int32_t elapsed = std::abs(day_seconds(now.utcHhmmss) - day_seconds(r->utcHhmmss));
  elapsed = std::min(elapsed, kSecondsPerDay - elapsed);
  if (elapsed >= intervalSeconds) return 0;
  if (now.matchClass != 3)
    return tmq_geo_MapDistance(now.x, now.y, r->x, r->y) >= kRoadReportFarMetres ? 0 : kRoadReportNotMoved;
  if (now.linkIndex == r->linkIndex && now.cellId == r->cellId) return kRoadReportSameLink;
  if (now.name == nullptr || now.name[0] == u'\0' || same_name(now.name, r->reportedName)) {
    r->repeatCount = 0;  // a new name counts only when seen in a row
    return kRoadReportSameName;
  }
  if (!same_name(now.name, r->candidateName)) {
    copy_name(r->candidateName, now.name);
    r->repeatCount = 0;
  }
  if (++r->repeatCount < kRoadReportRepeats) return kRoadReportSameName;
  return 0;
}
