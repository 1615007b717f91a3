// Interval speed-check sections of the zone form: the entry with the
// section's length, reminders at a quarter, half and three quarters with the
// remaining length and the speed that keeps the average legal (or the
// average itself), and the exit with the average and by how much it was too
// high.
#include <algorithm>
#include <cstdint>

#include "util/geodesy.h"
#include "voice/camera/camera_format.h"
#include "voice/camera/camera_notices.h"
#include "voice/camera/notice_text.h"
#include "voice/camera/zone_notices.h"

namespace {

constexpr int32_t kReachMetres = 100;        // the section start counts as reached
constexpr int32_t kShapeNearMetres = 100;    // the vehicle follows the section's shape
constexpr int32_t kEndNearMetres = 49;       // the end counts as reached
constexpr int32_t kNextSectionMetres = 50;   // a section starting at this one's end
constexpr int32_t kImplausibleSpeed = 2000;  // km/h
constexpr int32_t kNoDistance = 65535;

int32_t metres(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return tmq_geo_MapDistanceInt(x1, y1, x2, y2); }

int32_t speed_kmh(const TmqCameraFix& f) { return static_cast<int32_t>(f.gpsSpeed / 3600.0 * 1.852); }

void set_state(TmqZoneSourceState* s, uint32_t state) {
  s->sectionFlags = (s->sectionFlags & ~kSectionStateMask) | state;
}

void clear_kind(TmqZoneItem* it) { it->attributes &= 0x03FFFFFFu; }

void set_section_length(TmqZoneItem* it, int32_t length) {
  it->lengthWord = (it->lengthWord & ~(0xFFFFFu << 2)) | ((static_cast<uint32_t>(length) & 0xFFFFFu) << 2);
}

// Lengths as spoken: short ones up to a multiple of 50, longer ones to the
// nearest hundred (or thousand above ten kilometres).
int32_t spoken_entry_length(int32_t q) {
  if (q <= 1000) return (q + 49) / 50 * 50;
  if (q <= 10000) return (q / 10) % 10 >= 5 ? q + 100 : q;
  return (q / 100) % 10 >= 5 ? q + 1000 : q;
}
int32_t spoken_remaining(int32_t o) {
  if (o <= 1000) return (o + 49) / 50 * 50;
  return (o / 10) % 10 >= 5 ? o + 100 : o;
}

void clear_sums(TmqZoneSourceState* s) { s->speedSum = s->sampleCount = s->runningAverage = 0; }

bool among_candidates(const TmqZoneSourceState* s, uint32_t id) {
  for (int32_t i = 0; i < s->candidateCount; ++i)
    if (s->candidates[i].id == id) return true;
  return false;
}

// The average over the part driven: km/h, at least 0 and the running average.
int32_t average_speed(const TmqZoneSourceState* s, int32_t G, int32_t F, int32_t Q, int32_t I) {
  if (G <= 0 || I <= 0) return std::max(0, s->runningAverage);
  const double a = (static_cast<double>(G - F) * Q / G * 3.6) / I;
  return std::max({static_cast<int32_t>(std::clamp(a, 0.0, 1e6)), 0, s->runningAverage});
}

void notice_ready(TmqZoneSourceState* s) {
  s->newNotice = 1;
  s->newPriority = 0;
}

int limit_of(const TmqZoneItem& it, const uint32_t* options) {
  const bool truck = options != nullptr && (options[3] & kOptionTruckLimits) != 0 && it.truckLimit() > 0;
  return truck ? it.truckLimit() : it.limit();
}

int approaching(TmqZoneSourceState* s, const uint32_t* options) {
  const TmqCameraFix& f = s->fix;
  TmqZoneNoticeSlot& sec = s->sectionSlot;
  TmqZoneItem& it = sec.item;
  const bool found = among_candidates(s, s->current.id);
  if (found && tmq_voice_InSectionBox(f.x, f.y, s->current) == 1) return 0;
  int32_t K = metres(f.x, f.y, it.cameraX, it.cameraY);
  if (it.shapeCount > 0) {
    K = tmq_voice_NearestShapePoint(s, &sec);
    sec.shapeCursor = 0;
  }
  if (K > kReachMetres) return found ? 1 : 2;
  const int32_t L = limit_of(it, options);
  int32_t v = speed_kmh(f);
  if (v > kImplausibleSpeed) v = L;
  const int32_t D = metres(f.x, f.y, it.endX, it.endY);
  sec.length = sec.distance = sec.entryLength = D;
  s->smallestEndDistance = s->endDistance = D;
  s->entryTime = s->lastSampleTime = f.utcTime;
  s->reportedAverage = s->previousAverage = v;
  s->speedSum = v, s->sampleCount = 1, s->runningAverage = v;
  set_state(s, kSectionInside);
  int32_t Q = it.sectionLength();
  if (Q == 0) {
    set_section_length(&it, D);
    if (s->current.id == it.id) set_section_length(&s->current, D);
    Q = D;
  } else {
    Q = std::max(Q, D);
  }
  s->sectionFlags &= ~(kSectionPlanQuarter | kSectionPlanHalf | kSectionPlanThreeQuarters);
  uint32_t plan = kSectionPlanHalf;
  const int32_t per = L + 10 * s->limitAllowance;
  if (L > 0 && per > 0) {
    const int64_t t0 = int64_t{Q} * 36 / (int64_t{per} * 10);
    if (t0 > 450)
      plan |= kSectionPlanQuarter | kSectionPlanThreeQuarters;
    else if (t0 > 90)
      plan |= kSectionPlanThreeQuarters;
  }
  s->sectionFlags |= plan;
  s->currentSlot = sec;
  TmqNoticeText t(s->text, kZoneTextLength);
  t << u"已进入区间测速" << u"[W]" << u"长度";
  t.words(spoken_entry_length(Q), 1);
  notice_ready(s);
  return 1;
}

bool still_inside(TmqZoneSourceState* s, int32_t F) {
  const TmqCameraFix& f = s->fix;
  TmqZoneNoticeSlot& sec = s->sectionSlot;
  const TmqZoneItem& it = sec.item;
  if (it.shapeCount == 0)
    return tmq_voice_AlongSegment(f.x, f.y, it.cameraX, it.cameraY, it.endX, it.endY, F) == 1 &&
           s->smallestEndDistance > kEndNearMetres;
  if (tmq_voice_NearestShapePoint(s, &sec) > kShapeNearMetres) return false;
  if (s->smallestEndDistance > kEndNearMetres) return true;
  for (int32_t i = 0; i < s->candidateCount; ++i) {
    const TmqZoneItem& c = s->candidates[i];
    if (c.id != it.id && c.kind() == camera_file::kKindIntervalSection &&
        metres(c.cameraX, c.cameraY, it.endX, it.endY) < kNextSectionMetres)
      return false;
  }
  if (s->smallestEndDistance < F) {
    s->endDistance = s->smallestEndDistance;
    return false;
  }
  const int32_t first = it.shapeFirst, n = it.shapeCount;
  if (first + n > s->shapeCount || n < 2) return false;
  const TmqZonePoint& last = s->shape[first + n - 1];
  int32_t from = n - 2;
  if (n >= 3 && metres(s->shape[first + n - 2].x, s->shape[first + n - 2].y, last.x, last.y) < 50) from = n - 3;
  TmqZoneItem segment;
  segment.approachX = s->shape[first + from].x, segment.approachY = s->shape[first + from].y;
  segment.cameraX = last.x, segment.cameraY = last.y;
  return tmq_voice_BetweenAlongAxis(f.x, f.y, segment) == 1;
}

// The time still allowed, spoken: seconds, minutes or hours and minutes.
void time_words(TmqNoticeText& t, int32_t seconds) {
  seconds = (seconds + 4) / 5 * 5;
  if (seconds < 60) {
    t.words(seconds, 0) << u"秒";
  } else if (seconds < 3600) {
    t.words((seconds + 59) / 60, 0) << u"分钟";
  } else {
    t.words(seconds / 3600, 0) << u"小时";
    t.words((seconds % 3600 + 59) / 60, 0) << u"分钟";
  }
}

int inside(TmqZoneSourceState* s, const uint32_t* options) {
  const TmqCameraFix& f = s->fix;
  TmqZoneNoticeSlot& sec = s->sectionSlot;
  TmqZoneItem& it = sec.item;
  const int32_t v = speed_kmh(f);
  const int32_t I = tmq_voice_SecondsBetween(f.utcTime, s->entryTime);
  const int32_t B = metres(f.x, f.y, it.cameraX, it.cameraY);
  const int32_t F = metres(f.x, f.y, it.endX, it.endY);
  const int32_t G = sec.length;
  const int32_t L = limit_of(it, options);
  if (s->runningAverage < v + 50 && s->runningAverage + 50 > v) {
    s->speedSum += v;
    ++s->sampleCount;
    s->runningAverage = s->speedSum / s->sampleCount;
  }
  s->endDistance = F;
  sec.distance = F;
  s->smallestEndDistance = std::min(s->smallestEndDistance, F);
  s->currentSlot = sec;
  if (B > 1.2 * it.sectionLength()) {
    set_state(s, kSectionLeft);
    clear_kind(&s->current);
    clear_kind(&s->currentSlot.item);
    s->lastAnnounced = TmqZoneItem{};
    tmq_voice_ClearSectionExtras(s);
    clear_sums(s);
    return 0;
  }
  const int32_t Q = std::max(G, it.sectionLength());
  if (still_inside(s, F)) {
    if (!f.gpsUsable) {
      s->reportedAverage = 0;
      return 1;
    }
    if (I < 1) {
      s->reportedAverage = v < 1 ? 0 : v;
      return 1;
    }
    // A section of no measured length gives no share driven.
    if (G <= 0) return 1;
    int32_t a = average_speed(s, G, F, Q, I);
    if (f.utcTime == s->lastSampleTime) a = s->previousAverage;
    s->reportedAverage = a;
    const int64_t p = int64_t{G - F} * 100 / G;
    int64_t t = L > 0 ? int64_t{Q} * 36 / (int64_t{L} * 10) - I : 0;
    const int64_t o = int64_t{F} * Q / G;
    bool due = false;
    if ((s->sectionFlags & kSectionPlanQuarter) != 0 && p > 24 && sec.quarter == 0) sec.quarter = 1, due = true;
    if ((s->sectionFlags & kSectionPlanThreeQuarters) != 0 && p > 74 && sec.threeQuarters == 0)
      sec.threeQuarters = 1, due = true;
    if (p > 49 && sec.half == 0) sec.half = 1, due = true;
    s->currentSlot = sec;
    if (!due) return 1;
    const int64_t h = t < 1 ? 130 : o * 36 / (t * 10);
    int64_t M = h;
    if (h > 120) M = 120, t = o * 36 / 1200;
    TmqNoticeText text(s->text, kZoneTextLength);
    text << u"区间测速还剩";
    text.words(spoken_remaining(static_cast<int32_t>(std::min<int64_t>(o, INT32_MAX))), 1) << u"[W]";
    if (L < h) {
      text << u"当前平均时速为";
      text.words((int64_t{a} + 2) * 1000, 1) << u"[W]请按实际交通规则行驶";
    } else {
      M = M / 5 * 5;
      if (M > 5) {
        text << u"请控制时速在";
        text.words(M * 1000, 1) << u"以下";
        if (t > 0) {
          text << u"[W]" << u"行驶";
          time_words(text, static_cast<int32_t>(std::min<int64_t>(t, INT32_MAX)));
        }
      } else {
        text << u"您已超速";
      }
    }
    notice_ready(s);
    s->lastSampleTime = f.utcTime;
    s->previousAverage = a;
    return 1;
  }
  // Leaving.
  set_state(s, kSectionLeft);
  s->lastAnnounced = TmqZoneItem{};
  clear_kind(&s->current);
  tmq_voice_ClearSectionExtras(s);
  TmqNoticeText text(s->text, kZoneTextLength);
  if (!f.gpsUsable || s->endDistance > kEndNearMetres) {
    text << u"已离开区间测速路段。";
  } else if (I < 1) {
    s->reportedAverage = v < 1 ? 0 : v;
    text << u"已离开区间测速路段。";
    clear_sums(s);
  } else {
    const int32_t a = average_speed(s, G, F, Q, I);
    s->reportedAverage = a;
    text << u"已离开区间测速[W]平均时速";
    text.words(int64_t{a} * 1000, 1);
    if (L > 0 && a > L) {
      text << u"[W]" << u"超速百分之";
      text.words(int64_t{a - L} * 100 / L, 2);
    }
    clear_sums(s);
  }
  notice_ready(s);
  s->lastSampleTime = f.utcTime;
  return 1;
}

}  // namespace

int32_t tmq_voice_NearestShapePoint(TmqZoneSourceState* s, TmqZoneNoticeSlot* slot) {
  const TmqZoneItem& it = slot->item;
  int32_t best = kNoDistance;
  const int32_t first = it.shapeFirst, n = it.shapeCount;
  if (first < 0 || first + n > s->shapeCount) return best;
  for (int32_t i = std::max(slot->shapeCursor, 0); i < n; ++i) {
    const int32_t d = metres(s->fix.x, s->fix.y, s->shape[first + i].x, s->shape[first + i].y);
    if (d < kShapeNearMetres) {
      slot->shapeCursor = i;
      return d;
    }
    best = std::min(best, d);
  }
  slot->shapeCursor = n;
  return best;
}

int tmq_voice_UpdateSection(TmqZoneSourceState* s, TmqZoneNoticeSlot* /*currentSlot*/, const TmqCameraServices&,
                            const uint32_t* options) {
  if (s == nullptr) return 0;
  switch (s->sectionFlags & kSectionStateMask) {
    case kSectionApproaching:
      return approaching(s, options);
    case kSectionInside:
      return inside(s, options);
    default:
      return 0;
  }
}
