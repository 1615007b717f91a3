/*
 * Turns a position fix into at most one camera or section notice, the phrase spoken for it and the
 * icons on the map. UpdateZoneNotices settles the drive mode and runs per_fix_core, which loads
 * the surrounding cells, gathers candidates near the vehicle, narrows them to the route and lets
 * select_notice pick one. The steps share TmqZoneSourceState and must run in that order, since
 * each reads what the one before left there. What was announced or is being followed is kept in
 * that state between fixes, so a notice is spoken once but shown for as long as it holds. Call
 * ResetZoneNotice to forget it.
 */
#include "voice/camera/zone_notices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "util/geodesy.h"
#include "voice/camera/camera_format.h"
#include "voice/camera/camera_notices.h"
#include "voice/camera/notice_text.h"
#include "voice/camera/route_cameras.h"

namespace {

constexpr int32_t kSectionKind = camera_file::kKindIntervalSection;
constexpr int32_t kSectionTextKind = 14;  // a point record that speaks the section text only
// Map units added on both sides of the box from approach point to camera, across its longer
// extent. The larger value serves InSectionBox.
constexpr int32_t kApproachWidening = 1100, kSectionWidening = 4000;
// Indexed by kind minus 1 and used only when priority_table gives null. Values must stay within
// 0..255, because BuildZoneNoticeText stores them in a byte.
constexpr int32_t kBuiltInPriority[kCameraKindCount] = {4, 1, 1, 1, 2, 3, 3, 3, 3, 3, 255, 255, 255, 1};

int32_t metres(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return tmq_geo_MapDistanceInt(x1, y1, x2, y2); }

// An id of 0 marks an empty item, so a cleared slot or current item is never taken for a section.
bool is_section(const TmqZoneItem& it) { return it.id != 0 && it.kind() == kSectionKind; }

uint32_t section_state(const TmqZoneSourceState* s) { return s->sectionFlags & kSectionStateMask; }
// A section that has been left no longer counts as followed, so other items may replace it again.
bool following(const TmqZoneSourceState* s) {
  return section_state(s) == kSectionApproaching || section_state(s) == kSectionInside;
}

// Rewrites bits 18-25 only, leaving headings and kind as they are. The clamp matters: a value over
// 255 would spill into the kind bits above.
void set_limit(TmqZoneItem* it, int32_t limit) {
  it->attributes = (it->attributes & ~(0xFFu << 18)) | (static_cast<uint32_t>(std::clamp(limit, 0, 255)) << 18);
}
void set_truck_limit(TmqZoneItem* it, int32_t limit) {
  it->lengthWord = (it->lengthWord & 0x00FFFFFFu) | (static_cast<uint32_t>(std::clamp(limit, 0, 255)) << 24);
}

bool in_list(const uint32_t* ids, int32_t count, uint32_t id) { return std::find(ids, ids + count, id) != ids + count; }

// Appends an id, dropping the oldest when the list is full.
void push_id(uint32_t* ids, int32_t* count, int32_t room, uint32_t id) {
  // With room for 10 and 10 ids stored, nine move down, the count drops to 9, and the new id goes
  // to index 9. The list therefore stays ordered from oldest to newest.
  if (*count == room) {
    std::memmove(ids, ids + 1, sizeof(uint32_t) * (room - 1));
    --*count;
  }
  ids[(*count)++] = id;
}

// The box spanned by a and b, widened across the segment's longer extent.
int in_widened_box(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t widening) {
  // The sums are 64-bit so that widening near the ends of the int32 range can't overflow.
  int64_t x0 = std::min(ax, bx), x1 = std::max(ax, bx), y0 = std::min(ay, by), y1 = std::max(ay, by);
  // From (0,0) to (5000,1000) with widening 1100, x stays 0..5000 and y becomes -1100..2100. The
  // box is never extended beyond the two points along the longer extent, so a vehicle past the
  // camera falls outside. Equal extents widen x.
  if (x1 - x0 > y1 - y0)
    y0 -= widening, y1 += widening;
  else
    x0 -= widening, x1 += widening;
  return x >= x0 && x <= x1 && y >= y0 && y <= y1 ? 1 : 0;
}

// Kinds 9, 12, 13 and unknown ones give an empty text. UpdateZoneNotices speaks nothing when the
// text starts with a zero.
const char16_t* kind_text(int32_t kind) {
  switch (kind) {
    case 1:
      return u"前方有闯红灯拍照";
    case 2:
      return u"前方有测速拍照";
    case 3:
      return u"前方为流动测速路段";
    case 4:
    case 14:
      return u"前方为区间测速路段";
    case 5:
      return u"前方有监控";
    case 6:
      return u"前方有监控[W]禁止停车";
    case 7:
      return u"前方有监控[W]禁止变换车道";
    case 8:
      return u"前方为单行道[W]请勿逆向行驶";
    case 10:
      return u"前方有监控[W]禁止占用公交车道";
    case 11:
      return u"前方路口有冲绿灯电子警察[W]请小心驾驶";
    default:
      return u"";
  }
}

// Compass bearing of the vehicle from its matched heading (anticlockwise from east).
int32_t bearing_of(const TmqCameraFix& fix) { return std::abs(450 - fix.heading) % 360; }

int32_t speed_metres_per_hour(const TmqCameraFix& fix) { return static_cast<int32_t>(fix.gpsSpeed * 1.852 / 3.6); }

const int32_t* priority_table(const TmqZoneSourceState* s) {
  return s != nullptr && s->sources != nullptr ? s->sources->kindPriority : nullptr;
}

// Falls back to the raw point when there is no service, when the projection fails, or when either
// coordinate is 0, which stands for an absent point.
void project(const TmqCameraServices& svc, int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
  *ox = x, *oy = y;
  if (svc.projectOntoRoute == nullptr || x == 0 || y == 0) return;
  int32_t px = 0, py = 0;
  if (svc.projectOntoRoute(svc.context, x, y, kZoneProjectRadius, &px, &py) == 0) *ox = px, *oy = py;
}

void gather_candidates(TmqZoneSourceState* s) {
  const TmqCameraFix& fix = s->fix;
  // The distance covered in one second plus 20 m: at 72 km/h that is 20 + 20 = 40 m. It grows with
  // speed so that a fast vehicle doesn't jump past an approach point between two fixes.
  const int32_t radius = static_cast<int32_t>(fix.gpsSpeed * 1.852 / 3600 / 3.6) + 20;
  const int32_t bearing = bearing_of(fix);
  s->candidateCount = 0;
  for (int32_t i = 0; i < s->itemCount; ++i) {
    const TmqZoneItem& it = s->items[i];
    const bool current = s->haveCurrent && it.id == s->current.id;
    // The current item stays a candidate even when the heading no longer fits, so a bend in the
    // road doesn't drop it.
    if (!tmq_voice_ZoneHeadingMatches(bearing, it.travelHeading()) && !current) continue;
    const int32_t h = metres(fix.x, fix.y, it.approachX, it.approachY);
    const int32_t m = metres(fix.x, fix.y, it.cameraX, it.cameraY);
    // Without a route, passing close to the approach point is the evidence that the vehicle is on
    // the camera's road. select_notice later refuses items whose id isn't in this list.
    if (h < radius && !fix.routePresent && !in_list(s->approachIds, s->approachCount, it.id))
      push_id(s->approachIds, &s->approachCount, kZoneApproachRoom, it.id);
    // An item qualifies near its approach point, or near its camera if the vehicle is also inside
    // the approach box. Items beyond the table's room are skipped.
    if ((h < kZoneNearMetres || (m < kZoneNearMetres && tmq_voice_InApproachBox(fix.x, fix.y, it) == 1)) &&
        s->candidateCount < kZoneCandidateRoom) {
      s->candidateDistance[s->candidateCount] = m;
      s->candidates[s->candidateCount++] = it;
    }
  }
  // Only a crowded table is thinned to the items whose approach box holds the vehicle. Distances
  // and items are compacted together, because the two arrays are read by the same index.
  if (s->candidateCount > kZoneManyCandidates) {
    int32_t kept = 0;
    for (int32_t i = 0; i < s->candidateCount; ++i)
      if (tmq_voice_InApproachBox(fix.x, fix.y, s->candidates[i]) == 1) {
        s->candidateDistance[kept] = s->candidateDistance[i];
        s->candidates[kept++] = s->candidates[i];
      }
    s->candidateCount = kept;
  }
}

// Keeps the candidates on the route within reach and no farther than the route's end.
void keep_on_route(TmqZoneSourceState* s, const TmqCameraServices& svc) {
  TmqCameraRecord marks[kZoneCandidateRoom];
  for (int32_t i = 0; i < s->candidateCount; ++i) {
    const TmqZoneItem& it = s->candidates[i];
    // The route service works on camera records, so the candidates are copied into marks at the
    // same indices and its answer is read back from the field second.
    marks[i] = TmqCameraRecord{};
    marks[i].id = it.id;
    marks[i].kind = it.kind();
    marks[i].approachX = it.approachX, marks[i].approachY = it.approachY;
    marks[i].cameraX = it.cameraX, marks[i].cameraY = it.cameraY;
  }
  if (svc.markOnRoute != nullptr && s->candidateCount > 0)
    svc.markOnRoute(svc.context, marks, s->candidateCount, kZoneRouteReach);
  int32_t kept = 0;
  for (int32_t i = 0; i < s->candidateCount; ++i) {
    if (marks[i].second != 1) continue;
    // A negative routeRemaining switches this test off. Otherwise a camera farther away than the
    // end of the route is dropped.
    if (s->fix.routeRemaining >= 0 && s->candidateDistance[i] > s->fix.routeRemaining) continue;
    TmqZoneItem it = s->candidates[i];
    it.lengthWord = (it.lengthWord & ~3u) | 1u;
    s->candidateDistance[kept] = s->candidateDistance[i];
    s->candidates[kept++] = it;
  }
  s->candidateCount = kept;
}

// Stores the filter's answer next to the item, in bits 3-4 of the flags. The section state in bits
// 0-2 is kept, so a change of current item alone doesn't end a section.
void make_current(TmqZoneSourceState* s, const TmqZoneItem& it, uint32_t cached) {
  s->current = it;
  s->haveCurrent = it.id != 0;
  s->sectionFlags = (s->sectionFlags & ~kSectionCacheMask) | (cached << kSectionCacheShift);
}

void clear_slot(TmqZoneNoticeSlot* slot) { *slot = TmqZoneNoticeSlot{}; }

int select_notice(TmqZoneSourceState* s, const TmqCameraServices& svc, const uint32_t* options) {
  const TmqCameraFix& fix = s->fix;
  const int allKinds = (options[0] & kOptionAllCameraKinds) != 0 ? 1 : 0;
  const int32_t a = s->limitAllowance;
  // Lowers limits by 10 km/h per step, but never below 30: with one step, 40 becomes 30 while 35
  // stays 35. Only the candidate copies change, so the loaded table keeps its limits and the
  // reduction doesn't add up over fixes.
  if (a > 0)
    for (int32_t i = 0; i < s->candidateCount; ++i) {
      TmqZoneItem& it = s->candidates[i];
      if (it.limit() >= 10 * a + 30) set_limit(&it, it.limit() - 10 * a);
      if (it.truckLimit() >= 10 * a + 30) set_truck_limit(&it, it.truckLimit() - 10 * a);
    }
  const auto holds = [&](const TmqZoneItem& it) { return tmq_voice_InApproachBox(fix.x, fix.y, it) == 1; };
  // A current section is served first. An answer of 1 keeps it on show, 2 ends the search with an
  // empty slot, and other answers fall through to the ordinary choice.
  if (s->haveCurrent && is_section(s->current)) {
    const int r = tmq_voice_UpdateSection(s, &s->currentSlot, svc, options);
    if (r == 1) {
      // A point camera met inside the section is announced once.
      if (s->newNotice == 0 && s->candidateCount > 0) {
        const TmqZoneItem& section = s->sectionSlot.item;
        // A new camera must lie more than kZoneSamePlaceMetres from the last one announced inside
        // the section, or from the section's start if there was none. Several records of one site
        // are thus not announced in turn.
        int32_t refX = section.cameraX, refY = section.cameraY;
        if (s->inSectionSlot.item.id != 0) refX = s->inSectionSlot.item.cameraX, refY = s->inSectionSlot.item.cameraY;
        int32_t found = -1, best = s->currentSlot.distance;
        for (int32_t i = 0; i < s->candidateCount; ++i) {
          const TmqZoneItem& c = s->candidates[i];
          if (c.id == s->current.id || (is_section(c) && following(s)) || !holds(c) ||
              in_list(s->inSectionIds, s->inSectionCount, c.id))
            continue;
          if (s->candidateDistance[i] < best && metres(c.cameraX, c.cameraY, refX, refY) > kZoneSamePlaceMetres)
            best = s->candidateDistance[i], found = i;
        }
        if (found >= 0) {
          const TmqZoneItem& c = s->candidates[found];
          // The id is recorded before the filter runs, so a refused camera isn't tried again at
          // the next fix either.
          push_id(s->inSectionIds, &s->inSectionCount, kZoneInSectionRoom, c.id);
          // The keep argument of 1 leaves s->current alone. With 0 the filter would make this
          // point camera current and the section would be lost.
          if (tmq_voice_FilterZoneKind(s, c, svc, 1, allKinds) == 1) {
            s->newNotice = 1;
            s->inSectionSlot.item = c;
            s->inSectionSlot.distance = s->candidateDistance[found];
            s->inSectionSlot.length = metres(c.approachX, c.approachY, c.cameraX, c.cameraY);
            tmq_voice_BuildZoneNoticeText(s, s->inSectionSlot, speed_metres_per_hour(fix), options);
          }
        }
      }
      return kZoneNoticeChosen;
    }
    if (r == 2) {
      clear_slot(&s->currentSlot);
      return kZoneNothingToShow;
    }
  }
  if (s->candidateCount == 0) {
    clear_slot(&s->currentSlot);
    return kZoneNothingToShow;
  }
  int32_t best = -1, second = -1;
  // Both values are taken before the loop because FilterZoneKind, called with keep 0, can replace
  // s->current with the candidate it tests.
  const bool sectionCurrent = s->haveCurrent && is_section(s->current);
  const uint32_t followedId = s->current.id;
  for (int32_t i = 0; i < s->candidateCount; ++i) {
    const TmqZoneItem& c = s->candidates[i];
    if (!holds(c)) continue;
    if (sectionCurrent && in_list(s->inSectionIds, s->inSectionCount, c.id)) continue;
    if (sectionCurrent && following(s) && is_section(c) && c.id != followedId) continue;
    if (best >= 0 && s->candidateDistance[i] > s->candidateDistance[best]) continue;
    // While a section is followed, a nearer point camera doesn't take over: the saved section slot
    // is shown again with a fresh distance. This must come before the filter call, which would
    // change the current item.
    if (sectionCurrent && following(s) && c.id != followedId) {
      s->sectionSlot.distance = metres(fix.x, fix.y, s->sectionSlot.item.cameraX, s->sectionSlot.item.cameraY);
      s->currentSlot = s->sectionSlot;
      return kZoneNoticeChosen;
    }
    // second is the candidate that best displaced, not necessarily the second nearest. If
    // distances of 400, 250 and 300 m all pass, best is the 250 and second the 400, since the 300
    // is skipped as farther than best.
    if (tmq_voice_FilterZoneKind(s, c, svc, 0, allKinds) == 1) second = best, best = i;
  }
  if (best < 0) return kZoneNothingToShow;
  const int32_t* table = priority_table(s);
  int32_t chosen = best;
  if (second >= 0) {
    // A section wins over a nearer camera. Otherwise the kind comparison decides between the two.
    if (is_section(s->candidates[second]) ||
        tmq_voice_CompareCameraKinds(table, s->candidates[second].kind(), s->candidates[best].kind()) < 0)
      chosen = second;
  } else if (!is_section(s->candidates[best])) {
    const TmqZoneItem& b = s->candidates[best];
    for (int32_t i = 0; i < s->candidateCount; ++i)
      if (is_section(s->candidates[i]) &&
          metres(s->candidates[i].cameraX, s->candidates[i].cameraY, b.cameraX, b.cameraY) <= kZoneSamePlaceMetres) {
        chosen = i;
        break;
      }
  }
  TmqZoneItem item = s->candidates[chosen];
  int32_t distance = s->candidateDistance[chosen];
  // Caching the answer 1 lets the filter accept this item at the next fix without testing the road
  // again, for as long as it stays current.
  make_current(s, item, 1);
  s->currentSlot.item = item;
  // The choice is checked against the other candidates, and the first one that qualifies replaces
  // it. This covers cameras farther along the same approach and records sharing the chosen one's
  // place, where the notice may also be withheld.
  for (int32_t i = 0; i < s->candidateCount; ++i) {
    if (i == chosen) continue;
    const TmqZoneItem& q = s->candidates[i];
    bool taken = false;
    if (metres(q.cameraX, q.cameraY, item.cameraX, item.cameraY) >= kZoneSamePlaceMetres) {
      if (tmq_voice_InApproachBox(q.approachX, q.approachY, item) == 1 &&
          tmq_voice_InApproachBox(q.cameraX, q.cameraY, item) == 1) {
        if (holds(q))
          taken = true;
        else if (tmq_voice_InSegmentBox(fix.x, fix.y, item.cameraX, item.cameraY, q.cameraX, q.cameraY) == 0 &&
                 !is_section(item))
          return kZoneNothingToShow;
      }
    } else if (is_section(item) || tmq_voice_CompareCameraKinds(table, item.kind(), q.kind()) < 1) {
      // The chosen item stands unless the other record is the one already announced, is nearer and
      // still holds the vehicle. This keeps the notice from flipping between records of one site.
      taken = q.id == s->lastAnnounced.id && s->candidateDistance[i] < distance && holds(q);
    } else {
      if (!holds(q)) return kZoneNothingToShow;
      taken = true;
    }
    if (taken) {
      item = q;
      distance = s->candidateDistance[i];
      make_current(s, item, 1);
      s->currentSlot.item = item;
      break;
    }
  }
  if (item.id != s->lastAnnounced.id && s->lastAnnounced.id != 0) {
    const TmqZoneItem& last = s->lastAnnounced;
    // At exactly the same point, a point camera gives way to the item already announced, so
    // nothing is spoken twice. A section is announced afresh, because it carries more than the
    // camera before it.
    if (item.cameraX == last.cameraX && item.cameraY == last.cameraY) {
      if (!is_section(item)) {
        item = last;
        s->currentSlot.item = last;
      } else {
        s->newNotice = 1;
        // The state is cleared before the text is built, since building a section's text sets it
        // to approaching.
        s->sectionFlags &= ~kSectionStateMask;
        s->currentSlot.quarter = s->currentSlot.half = s->currentSlot.threeQuarters = 0;
        s->currentSlot.shapeCursor = 0;
        s->currentSlot.distance = distance;
        tmq_voice_BuildZoneNoticeText(s, s->currentSlot, speed_metres_per_hour(fix), options);
        s->sectionSlot = s->currentSlot;
        // Setting lastAnnounced here makes the id test further down fail, so the text isn't built
        // a second time.
        s->lastAnnounced = item;
      }
    } else if (metres(item.cameraX, item.cameraY, last.cameraX, last.cameraY) < kZoneSamePlaceMetres) {
      return kZoneNothingToShow;
    }
  }
  // With a route, keep_on_route has already tied the item to the road. Without one, the vehicle
  // must have passed its approach point.
  if (!fix.routePresent && !in_list(s->approachIds, s->approachCount, item.id)) return kZoneNothingToShow;
  s->currentSlot.length = metres(item.approachX, item.approachY, item.cameraX, item.cameraY);
  s->currentSlot.distance = distance;
  // Runs only when the item changes. On later fixes the same item just refreshes length and
  // distance, and newNotice stays 0, so it is shown but not spoken.
  if (item.id != s->lastAnnounced.id) {
    if (is_section(item)) {
      s->currentSlot.quarter = s->currentSlot.half = s->currentSlot.threeQuarters = 0;
      s->currentSlot.shapeCursor = 0;
      s->sectionSlot = s->currentSlot;
    }
    s->newNotice = 1;
    s->lastAnnounced = item;
    tmq_voice_BuildZoneNoticeText(s, s->currentSlot, speed_metres_per_hour(fix), options);
    // The copy in sectionSlot lets the section be shown again after currentSlot has been used for
    // something else.
    if (is_section(item)) s->sectionSlot = s->currentSlot;
  }
  return kZoneNoticeChosen;
}

int per_fix_core(TmqZoneSourceState* s, const TmqCameraServices& svc, const uint32_t* options) {
  s->newNotice = 0;
  if (!s->fix.gpsUsable && s->driveMode != kDriveDeadReckoning && s->driveMode != kDriveSimulated) return kZoneNoGpsFix;
  tmq_voice_UpdateLoadedCells(s->fix.x, s->fix.y, s);
  gather_candidates(s);
  if (s->fix.routePresent)
    keep_on_route(s, svc);
  else
    s->driveMode = 0;
  return select_notice(s, svc, options);
}

}  // namespace

TmqZoneSourceState* tmq_voice_GetZoneSource() { return tmq_voice_GetNoticeSources()->zoneSource; }

int tmq_voice_GetZoneDataVersion(const TmqZoneSourceState* s, uint32_t* out) {
  if (s == nullptr || out == nullptr) return 0;
  *out = s->dataVersion;
  return 1;
}

// Returns 0 both for a missing source and for mode 0, so a caller can't tell the two apart by the
// result.
int tmq_voice_SetZoneNoticeOption(int mode) {
  TmqZoneSourceState* s = tmq_voice_GetZoneSource();
  if (s == nullptr) return 0;
  s->driveMode = static_cast<uint8_t>(mode);
  return mode;
}

void tmq_voice_SetZoneLimitAllowance(TmqZoneSourceState* s, int32_t value) {
  if (s != nullptr) s->limitAllowance = static_cast<uint8_t>(std::clamp(value, 0, 255));
}

void tmq_voice_ClearSectionExtras(TmqZoneSourceState* s) {
  if (s == nullptr) return;
  s->inSectionCount = 0;
  clear_slot(&s->inSectionSlot);
}

void tmq_voice_ResetZoneNotice(int keepSection) {
  TmqZoneSourceState* s = tmq_voice_GetZoneSource();
  if (s == nullptr) return;
  // A section being approached or driven is left wholly untouched, including its averages and the
  // ids announced inside it.
  if (keepSection != 0 && s->haveCurrent && is_section(s->current) && following(s)) return;
  s->lastAnnounced = TmqZoneItem{};
  s->current = TmqZoneItem{};
  s->haveCurrent = false;
  s->sectionFlags = 0;
  s->endDistance = s->smallestEndDistance = 0;
  clear_slot(&s->currentSlot);
  clear_slot(&s->sectionSlot);
  tmq_voice_ClearSectionExtras(s);
  // Without a route, an approach point must now be passed again before its camera can be
  // announced.
  s->approachCount = 0;
}

int32_t tmq_voice_GetZoneKindPriority(const TmqZoneSourceState* s, int32_t index) {
  const int32_t* table = priority_table(s);
  if (index < 0 || index >= kCameraKindCount) return 1;
  return (table != nullptr ? table : kBuiltInPriority)[index];
}

// Returns 1 to accept. Both 0 and -1 refuse, and -1 marks kinds switched off by the option. With
// keep 0 the item becomes current and its answer is cached; the early refusals leave the current
// item as it was.
int tmq_voice_FilterZoneKind(TmqZoneSourceState* s, const TmqZoneItem& it, const TmqCameraServices& svc, int keep,
                             int allKinds) {
  if (s == nullptr) return 0;
  const int32_t kind = it.kind(), limit = it.limit();
  if (allKinds == 0 && (kind == 1 || kind >= 20)) return -1;
  if (kind == 0 || kind >= 15) return 0;
  // Track replay refuses everything. Dead reckoning refuses too, unless a section is current.
  if (s->driveMode == kDriveTrackReplay ||
      (s->driveMode == kDriveDeadReckoning && !(s->haveCurrent && is_section(s->current))))
    return 0;
  // The current item gets its cached answer, so a change of road under the vehicle doesn't switch
  // a notice off halfway.
  if (keep == 0) {
    if (s->haveCurrent && it.id != 0 && it.id == s->current.id)
      return static_cast<int>((s->sectionFlags & kSectionCacheMask) >> kSectionCacheShift);
    tmq_voice_ClearSectionExtras(s);
    make_current(s, it, 0);
  }
  const auto answer = [&](int r) {
    if (keep == 0) make_current(s, it, static_cast<uint32_t>(r));
    return r;
  };
  if (!tmq_voice_ZoneRoadAllows(kind, limit, s->fix, svc)) return answer(0);
  if (kind >= 1 && kind <= 4 && ((limit >= 1 && limit <= 29) || limit >= 170)) return answer(0);
  return answer(1);
}

// A limit of 0 means unknown and passes the limit rules. A limit of 30 passes the 1..29 test in
// FilterZoneKind but is refused here, so it gets through only when matchClass is 0.
bool tmq_voice_ZoneRoadAllows(int32_t kind, int32_t limit, const TmqCameraFix& fix, const TmqCameraServices& svc) {
  if (fix.matchClass == 0) return true;
  int32_t roadClass = -1, attribute = -1;
  // If the link can't be looked up, both values become -1. The rules on road class then don't
  // apply, while those on the limit alone still do.
  if (svc.linkClass == nullptr || svc.linkClass(svc.context, fix.linkIndex, fix.cellId, &roadClass, &attribute) != 0)
    roadClass = attribute = -1;
  if ((roadClass == 0 || attribute == 3) && (kind == 1 || kind >= 20)) return false;
  if (roadClass == 0 && limit >= 1 && limit <= 50) return false;
  if (limit >= 1 && limit <= 30) return false;
  return !(kind == 1 && limit > 90);
}

int32_t tmq_voice_BuildZoneNoticeText(TmqZoneSourceState* s, const TmqZoneNoticeSlot& slot, int32_t v,
                                      const uint32_t* options) {
  if (s == nullptr) return 0;
  const TmqZoneItem& it = slot.item;
  const int32_t kind = it.kind(), L = it.limit(), T = it.truckLimit();
  const bool truck = options != nullptr && (options[3] & kOptionTruckLimits) != 0 && T > 0;
  const bool overSpeedWords = options != nullptr && (options[4] & kOptionOverSpeedWords) != 0;
  s->newPriority = static_cast<uint8_t>(std::clamp(tmq_voice_GetZoneKindPriority(s, kind - 1), 0, 255));
  // Building a section's text also moves its state to approaching, so call this only when a
  // section is newly announced.
  if (kind == kSectionKind) s->sectionFlags = (s->sectionFlags & ~kSectionStateMask) | kSectionApproaching;
  char16_t speedText[kZoneTextLength];
  TmqNoticeText sp(speedText, kZoneTextLength);
  const int32_t decisive = truck ? T : L;
  // Speeds are in metres per hour. For a limit of 80 the current speed is added from 75,000 up,
  // and the words for speeding only above 80,000.
  if (v > 0 && decisive > 0 && int64_t{v} >= int64_t{decisive - 5} * 1000) {
    sp << u"当前车速";
    sp.words(v, 1);
    if (overSpeedWords && int64_t{v} > int64_t{decisive} * 1000) sp << u"[W]" << u"您已超速";
  }
  TmqNoticeText t(s->text, kZoneTextLength);
  t << kind_text(kind);
  const bool limitKind = (kind >= 1 && kind <= 4) || kind == kSectionTextKind;
  if (limitKind && (truck || L > 0)) {
    t << u"[W]" << (truck ? u"货车限速" : u"限速");
    t.words(int64_t{truck ? T : L} * 1000, 1) << u"[W]" << speedText;
  }
  return t.size();
}

// Takes times as hhmmss and returns how long a is after b. For 160005 and 155955 the shifted hours
// are 0 and 23, giving 5 - 86395 = -86390, and adding a day makes 10 seconds.
int32_t tmq_voice_SecondsBetween(int32_t a, int32_t b) {
  const auto seconds = [](int32_t t) {
    const int32_t h = ((t / 10000) % 100 + 8) % 24, m = (t / 100) % 100, sec = t % 100;
    return (h * 60 + m) * 60 + sec;
  };
  int32_t d = seconds(a) - seconds(b);
  if (d < 0) d += 86400;
  return d;
}

int tmq_voice_PointInBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x, int32_t y) {
  return x >= std::min(x0, x1) && x <= std::max(x0, x1) && y >= std::min(y0, y1) && y <= std::max(y0, y1) ? 1 : 0;
}

int tmq_voice_InSegmentBox(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  return in_widened_box(x, y, ax, ay, bx, by, kApproachWidening);
}

int tmq_voice_InApproachBox(int32_t x, int32_t y, const TmqZoneItem& it) {
  return in_widened_box(x, y, it.approachX, it.approachY, it.cameraX, it.cameraY, kApproachWidening);
}

int tmq_voice_NearApproach(int32_t x, int32_t y, const TmqZoneItem& it) { return tmq_voice_InApproachBox(x, y, it); }

int tmq_voice_InSectionBox(int32_t x, int32_t y, const TmqZoneItem& it) {
  return in_widened_box(x, y, it.approachX, it.approachY, it.cameraX, it.cameraY, kSectionWidening);
}

// Looks only along the axis with the larger extent and ignores sideways distance. The end points
// themselves don't count as between.
int tmq_voice_BetweenAlongAxis(int32_t x, int32_t y, const TmqZoneItem& it) {
  const int64_t dx = std::llabs(int64_t{it.cameraX} - it.approachX),
                dy = std::llabs(int64_t{it.cameraY} - it.approachY);
  if (dx >= dy) return x > std::min(it.approachX, it.cameraX) && x < std::max(it.approachX, it.cameraX) ? 1 : 0;
  return y > std::min(it.approachY, it.cameraY) && y < std::max(it.approachY, it.cameraY) ? 1 : 0;
}

int tmq_voice_AlongSegment(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t d) {
  // Slack in map units beyond both ends, growing with the distance d: 150 gives 5000, 300 gives
  // 10000.
  const int64_t m = d > 1000 ? 25000 : d > 500 ? 20000 : d > 200 ? 10000 : d < 101 ? 2500 : 5000;
  double bearing = std::atan2(static_cast<double>(by) - ay, static_cast<double>(bx) - ax) * 180.0 / M_PI;
  if (bearing < 0) bearing += 360;
  const bool alongY = (bearing > 45 && bearing < 135) || (bearing > 225 && bearing < 315);
  if (alongY) return y > std::min<int64_t>(ay, by) - m && y < std::max<int64_t>(ay, by) + m ? 1 : 0;
  return x > std::min<int64_t>(ax, bx) - m && x < std::max<int64_t>(ax, bx) + m ? 1 : 0;
}

bool tmq_voice_ZoneHeadingMatches(int32_t bearing, int32_t travel) {
  // The second remainder brings negative differences into 0..359. Bearing 350 and travel 10 give
  // -340, then 20. The second test below catches differences just under 360, such as 340 for the
  // reverse case.
  const int32_t diff = ((travel - bearing) % 360 + 360) % 360;
  return diff <= kZoneHeadingTolerance || diff >= 360 - kZoneHeadingTolerance;
}

int tmq_voice_UpdateZoneNotices(TmqZoneSourceState* s, const TmqCameraFix& fix, const TmqCameraServices& svc,
                                TmqCameraNotice* notice, const uint32_t* options, TmqCameraPhrase* phrases,
                                int32_t capacity, int32_t* phraseCount) {
  if (phraseCount != nullptr) *phraseCount = 0;
  if (s == nullptr || notice == nullptr || options == nullptr) return kZoneNothingToShow;
  tmq_voice_GetNoticeSources()->noticeText[0] = 0;
  if (fix.auxFlag)
    s->driveMode = kDriveDeadReckoning;
  else if (s->driveMode == kDriveDeadReckoning)
    s->driveMode = kDriveGps;
  s->fix = fix;
  // Lost GPS becomes dead reckoning, which per_fix_core accepts. Only a fixStatus of -1 leaves the
  // mode alone, so that kZoneNoGpsFix can result.
  if (!fix.gpsUsable && s->driveMode != kDriveSimulated && fix.fixStatus != -1) s->driveMode = kDriveDeadReckoning;
  const int d = per_fix_core(s, svc, options);
  if (d == kZoneNoticeChosen) {
    const TmqZoneNoticeSlot& slot = s->currentSlot;
    const TmqZoneItem& it = slot.item;
    const bool inside = it.kind() == kSectionKind && section_state(s) == kSectionInside;
    *notice = TmqCameraNotice{};
    notice->kind = it.kind();
    notice->limit = it.limit();
    notice->truckLimit = it.truckLimit();
    project(svc, it.approachX, it.approachY, &notice->approachX, &notice->approachY);
    project(svc, it.cameraX, it.cameraY, &notice->cameraX, &notice->cameraY);
    project(svc, it.endX, it.endY, &notice->endX, &notice->endY);
    int64_t length = slot.length, distance = slot.distance;
    if (inside) {
      length = std::max(it.sectionLength(), slot.length);
      // Rescales the distance to the recorded section length. With 500 left of a slot length of
      // 1000 and a recorded 1200, it becomes 500 * 1200 / 1000 = 600.
      distance = s->sectionSlot.length > 0 ? distance * length / s->sectionSlot.length : distance;
    }
    // Distance goes in the low 16 bits and length in the high 16, each capped at 65535 so that
    // neither spills into the other. 300 and 1000 give 65536300.
    notice->distanceWord = static_cast<uint32_t>(std::clamp<int64_t>(distance, 0, 0xFFFF)) |
                           (static_cast<uint32_t>(std::clamp<int64_t>(length, 0, 0xFFFF)) << 16);
    notice->sectionExtra =
        s->reportedAverage > 0 && section_state(s) != kSectionApproaching ? s->reportedAverage + 2 : 0;
    notice->sectionState = static_cast<uint8_t>(section_state(s));
    notice->x = inside ? it.endX : it.cameraX;
    notice->y = inside ? it.endY : it.cameraY;
    notice->shown = 0;
  }
  // The player is told whether the new notice has a smaller priority number than the last one
  // spoken. spokenPriority changes only when the phrase is accepted.
  if (s->newNotice != 0 && s->text[0] != 0 && (options[0] & kOptionCameraNotices) != 0 && phrases != nullptr &&
      capacity > 0 && svc.canPlay != nullptr &&
      svc.canPlay(svc.context, kCameraPromptKind, s->newPriority < s->spokenPriority ? 1 : 0) == 1) {
    s->spokenPriority = s->newPriority;
    char16_t* out = tmq_voice_GetNoticeSources()->noticeText;
    std::memcpy(out, s->text, sizeof(char16_t) * kZoneTextLength);
    out[kNoticeTextLength - 1] = 0;
    phrases[0] = TmqCameraPhrase{};
    phrases[0].mode = 1;
    phrases[0].itemKind = 1;
    // The phrase points into the shared buffer, which the next call empties at its start, so it
    // must be used or copied before then.
    phrases[0].text = out;
    if (phraseCount != nullptr) *phraseCount = 1;
  }
  // With notices switched off the state above has still advanced, so switching them on later
  // doesn't announce the current item anew.
  return (options[0] & kOptionCameraNotices) != 0 ? d : kZoneNothingToShow;
}

void tmq_voice_DrawZoneNotices(const TmqZoneSourceState* s, TmqCameraDrawFn draw, TmqCameraProjectFn project,
                               const int32_t mapRect[4], const int32_t clipRect[4], int32_t dx, int32_t dy,
                               int32_t margin, void* tag) {
  if (s == nullptr || s->itemCount == 0 || draw == nullptr || project == nullptr || mapRect == nullptr ||
      clipRect == nullptr)
    return;
  const TmqZoneItem& cur = s->currentSlot.item;
  // The map rectangle is tested first, which spares the projection for points off the map. The
  // clip test comes after the shift by dx and dy and allows the margin on each side.
  const auto visible = [&](int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
    if (tmq_voice_PointInBox(mapRect[0], mapRect[1], mapRect[2], mapRect[3], x, y) == 0) return false;
    if (project(tag, x, y, sx, sy) != 0) return false;
    *sx += dx, *sy += dy;
    return tmq_voice_PointInBox(clipRect[0] - margin, clipRect[1] - margin, clipRect[2] + margin, clipRect[3] + margin,
                                *sx, *sy) == 1;
  };
  const auto record = [](const TmqZoneItem& it) {
    TmqCameraNotice n;
    n.kind = it.kind();
    n.x = n.cameraX = it.cameraX;
    n.y = n.cameraY = it.cameraY;
    n.approachX = it.approachX, n.approachY = it.approachY;
    // Camera heading in the low 16 bits, travel heading in the high 16: 90 and 270 give 17694810.
    n.heading = it.cameraHeading() | (it.travelHeading() << 16);
    n.limit = it.limit();
    return n;
  };
  for (int32_t i = 0; i < s->itemCount; ++i) {
    const TmqZoneItem& it = s->items[i];
    // Records at the current item's camera point are left out, and the current one is drawn last,
    // so it lies on top and isn't hidden by a twin.
    if (cur.id != 0 && it.cameraX == cur.cameraX && it.cameraY == cur.cameraY) continue;
    int32_t sx = 0, sy = 0;
    if (visible(it.cameraX, it.cameraY, &sx, &sy)) draw(tag, record(it), sx, sy);
  }
  if (cur.id == 0) return;
  int32_t sx = 0, sy = 0;
  if (visible(cur.cameraX, cur.cameraY, &sx, &sy)) {
    TmqCameraNotice n = record(cur);
    n.shown = 1;
    if (is_section(cur)) n.endX = cur.endX, n.endY = cur.endY;
    draw(tag, n, sx, sy);
  }
}
