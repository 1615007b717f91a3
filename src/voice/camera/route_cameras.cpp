/*
 * Decodes a route's camera and section items into the fixed arrays of the state, then at each fix
 * picks the next camera ahead of the driven distance and fills its notice. The update step lists
 * the near sections, chooses a camera and stores the driven distance and the choice, which drawing
 * reads later. Both searches stop at the first entry farther off than its own approach length, so
 * the lists must be in order of route position. Loading has to come first, as it also clears the
 * last announcement.
 */
#include "voice/camera/route_cameras.h"

#include <algorithm>
#include <new>
#include <vector>

#include "util/byte_io.h"
#include "util/geodesy.h"
#include "voice/camera/camera_format.h"
#include "voice/camera/camera_notices.h"
#include "voice/camera/zone_notices.h"

namespace {

// The gap is measured from the current choice: with the choice at 1000 m a camera at 1099 m can
// still replace it, while one at 1100 m ends the search.
constexpr int32_t kNextCameraGap = 100;  // metres beyond the choice that end the search
// A stored truck byte of 16 gives 80 km/h.
constexpr int32_t kTruckLimitStep = 5;   // km/h per stored truck-limit step

// Kinds 9, 12, 13 and those above 14 are passed over. Kind 14 is let through, so it can win the
// choice, and the update step then shows nothing for that fix.
bool considered_kind(int32_t kind) { return (kind >= 1 && kind <= 8) || kind == 10 || kind == 11 || kind == 14; }

// Map distance from the approach point to the camera. It sets how far ahead a camera becomes a
// candidate, and it is the length given in the notice.
int32_t approach_length(const TmqRouteCamera& c) {
  return tmq_geo_MapDistanceInt(c.approachX, c.approachY, c.cameraX, c.cameraY);
}

// Distance, shown flag and section fields stay zero here; the callers set those they need.
TmqCameraNotice notice_of(const TmqRouteCamera& c) {
  TmqCameraNotice n;
  n.kind = c.kind;
  n.limit = c.limit;
  n.truckLimit = c.truckLimit;
  n.heading = c.heading;
  n.x = c.cameraX, n.y = c.cameraY;
  n.approachX = c.approachX, n.approachY = c.approachY;
  n.cameraX = c.cameraX, n.cameraY = c.cameraY;
  return n;
}

}  // namespace

// Bytes after the last whole record are ignored: 100 bytes hold two records of 48. An item with
// more than 2048 records is refused as a whole, not cut. The count is cleared before the size is
// tested, so a refusal leaves no cameras of an earlier route.
bool tmq_voice_DecodeRouteCameras(TmqRouteCameraState* s, const uint8_t* bytes, std::size_t size) {
  namespace r = route_camera_record;
  if (s == nullptr) return false;
  s->cameraCount = 0;
  const std::size_t count = size / r::kSize;
  if (bytes == nullptr || count > static_cast<std::size_t>(kRouteCameraRoom)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const ByteSpan b(bytes + i * r::kSize, r::kSize);
    TmqRouteCamera c;
    c.routePosition = b.u32(r::kRoutePosition);
    c.id = b.u32(r::kId);
    c.heading = b.i16(r::kHeading);
    // The word at offset 24 also covers the truck byte at offset 27, so the mask keeps the truck
    // limit out of the speed limit.
    c.limit = static_cast<int32_t>(b.u32(r::kLimit) & 0xFFFFFFu);
    c.truckLimit = b.u8(r::kTruck) * kTruckLimitStep;
    c.kind = b.i32(r::kKind);
    // Kind 14 marks a section camera stored as a point, which leaves the interval kind to the
    // entries of the section list.
    if (c.kind == camera_file::kKindIntervalSection) c.kind = 14;
    if (c.kind == 11) c.limit = 0;
    c.approachX = b.i32(r::kApproachX), c.approachY = b.i32(r::kApproachY);
    c.cameraX = b.i32(r::kCameraX), c.cameraY = b.i32(r::kCameraY);
    s->cameras[s->cameraCount++] = c;
  }
  return true;
}

// The item holds two counts, the stated sections, then the shape points. One that ends early still
// returns true with the entries read up to there.
bool tmq_voice_DecodeRouteSections(TmqRouteCameraState* s, const uint8_t* bytes, std::size_t size) {
  namespace r = route_section_record;
  if (s == nullptr) return false;
  s->sectionCount = 0, s->pointCount = 0;
  const ByteSpan item(bytes, size);
  if (!item.has(0, r::kItemHead)) return false;
  const int32_t statedSections = item.i32(r::kSectionCount), statedPoints = item.i32(r::kPointCount);
  if (statedSections < 0 || statedPoints < 0) return false;
  // At most 64 sections and 1024 points are used; the points follow all the stated sections.
  const int32_t sections = std::min(statedSections, kRouteSectionRoom);
  // The offset uses the stated count, not the kept one: with 70 sections stated, 64 are kept but
  // the points start at 8 + 70 * 56 = 3928. The sum is 64-bit so that a huge count cannot overflow
  // it.
  const int64_t pointsAt = static_cast<int64_t>(r::kItemHead) + int64_t{statedSections} * r::kSize;
  for (int32_t i = 0; i < sections; ++i) {
    const ByteSpan b = item.sub(static_cast<int64_t>(r::kItemHead) + int64_t{i} * r::kSize, r::kSize);
    if (b.size == 0) break;
    TmqRouteSection q;
    q.routePosition = b.u32(r::kRoutePosition);
    q.id = b.u32(r::kId);
    const uint32_t packed = b.u32(r::kPacked), length = b.u32(r::kLengthWord);
    q.heading = static_cast<int32_t>(packed & 0x1FF);
    q.limit = static_cast<int32_t>((packed >> 18) & 0xFF);
    q.kind = camera_file::kKindIntervalSection;
    // Bits 2-23 hold the length and bits 24-31 the truck steps: 0x100007D0 gives 500 m and 16
    // steps, thus 80 km/h.
    q.statedLength = static_cast<int32_t>((length >> 2) & 0x3FFFFF);
    q.truckLimit = static_cast<int32_t>(length >> 24) * kTruckLimitStep;
    q.approachX = b.i32(r::kApproachX), q.approachY = b.i32(r::kApproachY);
    q.startX = b.i32(r::kStartX), q.startY = b.i32(r::kStartY);
    q.endX = b.i32(r::kEndX), q.endY = b.i32(r::kEndY);
    q.shapeCount = b.i16(r::kShapeCount);
    q.shapeFirst = b.i16(r::kShapeFirst);
    s->sections[s->sectionCount++] = q;
  }
  const int32_t points = std::min(statedPoints, kRoutePointRoom);
  for (int32_t i = 0; i < points; ++i) {
    const ByteSpan p = item.sub(pointsAt + int64_t{i} * r::kPointSize, r::kPointSize);
    if (p.size == 0) break;
    s->points[i][0] = p.i32(r::kPointX), s->points[i][1] = p.i32(r::kPointY);
    // Counted point by point, so that the range check below sees only points really read.
    s->pointCount = i + 1;
  }
  // A section whose shape points lie outside those kept has none.
  for (int32_t i = 0; i < s->sectionCount; ++i) {
    TmqRouteSection& q = s->sections[i];
    // With 100 points kept, a section starting at 90 may have 10 points but not 11. One that fails
    // loses its shape only and stays in the list.
    if (q.shapeCount < 0 || q.shapeFirst < 0 || q.shapeFirst + q.shapeCount > s->pointCount)
      q.shapeCount = 0, q.shapeFirst = 0;
  }
  return true;
}

// Returns 0 in every case; an item that cannot be read shows only as an empty list. Everything is
// cleared first, so a null reader also drops the previous route.
int tmq_voice_LoadRouteCameras(TmqRouteCameraState* s, TmqCatalogItemReader read) {
  if (s == nullptr) return 0;
  s->cameraCount = s->sectionCount = s->pointCount = 0;
  tmq_voice_ResetRouteAnnouncement(s);
  if (read == nullptr) return 0;
  std::vector<uint8_t> block(static_cast<std::size_t>(kRouteCameraRoom) * route_camera_record::kSize);
  const int32_t n = read(kCatalogItemCameras, static_cast<int32_t>(block.size()), block.data());
  // A length of zero, a negative one or one beyond the buffer leaves the list empty.
  if (n > 0 && static_cast<std::size_t>(n) <= block.size()) tmq_voice_DecodeRouteCameras(s, block.data(), n);
  // Room for the head, 64 sections and 1024 points: 8 + 3584 + 8192 = 11784 bytes.
  const std::size_t sectionsSize = route_section_record::kItemHead + kRouteSectionRoom * route_section_record::kSize +
                                   static_cast<std::size_t>(kRoutePointRoom) * 8;
  std::vector<uint8_t> sections(sectionsSize);
  const int32_t m = read(kCatalogItemSections, static_cast<int32_t>(sections.size()), sections.data());
  if (m > 0 && static_cast<std::size_t>(m) <= sections.size()) tmq_voice_DecodeRouteSections(s, sections.data(), m);
  return 0;
}

// The first camera that passes the filters becomes the choice; later ones within the gap replace
// it only by kind priority.
int32_t tmq_voice_ChooseRouteCamera(const TmqRouteCameraState* s, int32_t driven, const TmqCameraFix& fix,
                                    const TmqCameraServices& svc, const uint32_t* options) {
  if (s == nullptr || options == nullptr) return -1;
  const int16_t allKinds = static_cast<int16_t>((options[0] & kOptionAllCameraKinds) != 0);
  const int32_t* priorities = s->sources != nullptr ? s->sources->kindPriority : nullptr;
  // Declared outside the loop so that the filter calls of one search share the same road class and
  // attribute.
  int32_t roadClass = -1, attribute = -1;
  int32_t choice = -1;
  for (int32_t i = 0; i < s->cameraCount; ++i) {
    const TmqRouteCamera& c = s->cameras[i];
    // A camera exactly at the driven distance counts as passed. Positions are unsigned, so both
    // sides are compared as signed 64-bit values.
    if (static_cast<int64_t>(c.routePosition) <= driven) continue;
    // At 1100 m driven, a camera at 1500 m with an approach of 300 m ends the search, since 1500 >
    // 1400.
    if (static_cast<int64_t>(c.routePosition) > int64_t{driven} + approach_length(c)) break;
    if (!considered_kind(c.kind)) continue;
    const TmqCameraNotice n = notice_of(c);
    if (tmq_voice_FilterCameraKind(&n, fix, svc, &roadClass, &attribute, allKinds) != 1) continue;
    if (choice < 0) {
      choice = i;
      continue;
    }
    const TmqRouteCamera& chosen = s->cameras[choice];
    if (static_cast<int64_t>(c.routePosition) >= static_cast<int64_t>(chosen.routePosition) + kNextCameraGap) break;
    // Only a positive result moves the choice, so otherwise the nearer camera stays.
    if (tmq_voice_CompareCameraKinds(priorities, chosen.kind, c.kind) > 0) choice = i;
  }
  return choice;
}

// The notice is refreshed at each fix that has a camera to show, but phrases are built only when
// the chosen id differs from the last announced one. The phrase count is zeroed first, so an early
// return reports none.
int tmq_voice_UpdateRouteCameras(TmqRouteCameraState* s, const TmqCameraFix& fix, const TmqCameraServices& svc,
                                 TmqCameraNotice* noticeOut, const uint32_t* options, TmqCameraPhrase* phrases,
                                 int32_t capacity, int32_t* phraseCount) {
  if (phraseCount != nullptr) *phraseCount = 0;
  if (s == nullptr || noticeOut == nullptr || options == nullptr) return 1;
  // Only dead reckoning is undone here, so a simulated or replay mode set from outside lasts
  // through fixes without the flag.
  if (fix.auxFlag)
    s->driveMode = kDriveDeadReckoning;
  else if (s->driveMode == kDriveDeadReckoning)
    s->driveMode = kDriveGps;
  if (s->cameraCount == 0 && s->sectionCount == 0) return 1;
  tmq_voice_ListNearSections(s, fix.routeDriven, fix, svc, options, 0);
  const int32_t index = tmq_voice_ChooseRouteCamera(s, fix.routeDriven, fix, svc, options);
  // Stored before the silent return below, so drawing has this fix's values even when no notice is
  // given.
  s->lastDriven = fix.routeDriven;
  s->lastChoice = index;
  // Interval sections, and the section cameras of kind 14, are followed by
  // the section tracking, which this list does not run: they stay silent.
  if (index < 0 || s->cameras[index].kind == 14) return 1;
  const TmqRouteCamera& c = s->cameras[index];
  *noticeOut = notice_of(c);
  const int64_t ahead = static_cast<int64_t>(c.routePosition) - fix.routeDriven;
  // The id is noted before the queue is asked, so a prompt refused now is not tried again at the
  // next fix while the same camera stays chosen.
  if (static_cast<int32_t>(c.id) != s->lastAnnounced) {
    s->lastAnnounced = static_cast<int32_t>(c.id);
    s->lastApproachLength = approach_length(c);
    if (svc.canPlay != nullptr && svc.canPlay(svc.context, kCameraPromptKind, 1) == 1) {
      // Knots x 3600 times 0.5144444 gives metres per hour: 50 knots arrive as 180000 and become
      // 92599, about 92.6 km/h.
      const int32_t speed = static_cast<int32_t>(fix.gpsSpeed * 0.5144444);
      // The truck wording needs both the option and a truck limit; without either the ordinary
      // notice is built.
      const bool truck = (options[3] & kOptionTruckLimits) != 0 && c.truckLimit != 0;
      const int32_t n = truck ? tmq_voice_BuildTruckCameraNotice(noticeOut, phrases, capacity, 0, speed, svc)
                              : tmq_voice_BuildCameraNotice(noticeOut, phrases, capacity, 0, speed, 0, svc);
      if (phraseCount != nullptr) *phraseCount = n;
    }
  }
  // Each half is clamped to 16 bits so that neither spills into the other: 300 m ahead with a 500
  // m approach gives 0x01F4012C.
  noticeOut->distanceWord = static_cast<uint32_t>(std::clamp<int64_t>(ahead, 0, 0xFFFF)) |
                            (static_cast<uint32_t>(std::clamp(s->lastApproachLength, 0, 0xFFFF)) << 16);
  return 0;
}

// Track replay rejects all sections, and dead reckoning passes them only while an interval section
// is being followed.
bool tmq_voice_FilterIntervalSection(const TmqRouteCameraState* s, const TmqRouteSection& q, const TmqCameraFix& fix,
                                     const TmqCameraServices& svc, int allKinds, int32_t candidateKind) {
  if (s == nullptr) return false;
  const int32_t kind = q.kind, limit = q.limit;
  if (allKinds == 0 && (kind == 1 || kind >= 20)) return false;
  if (s->driveMode == kDriveTrackReplay) return false;
  if (s->driveMode == kDriveDeadReckoning && candidateKind != camera_file::kKindIntervalSection) return false;
  if (!tmq_voice_ZoneRoadAllows(kind, limit, fix, svc)) return false;
  // For these kinds a limit of 0 passes, as do 30 to 169.
  if (kind >= 1 && kind <= 4 && ((limit >= 1 && limit <= 29) || limit >= 170)) return false;
  return true;
}

// Rebuilds the near list from scratch as copies of the sections. The limit of three counts only
// those that pass the filter, so rejected ones take no place.
int32_t tmq_voice_ListNearSections(TmqRouteCameraState* s, int32_t driven, const TmqCameraFix& fix,
                                   const TmqCameraServices& svc, const uint32_t* options, int32_t candidateKind) {
  if (s == nullptr) return 0;
  s->nearCount = 0;
  const int allKinds = options != nullptr && (options[0] & kOptionAllCameraKinds) != 0 ? 1 : 0;
  for (int32_t i = 0; i < s->sectionCount && s->nearCount < kRouteNearSections; ++i) {
    const TmqRouteSection& q = s->sections[i];
    if (static_cast<int64_t>(q.routePosition) <= driven) continue;
    const int32_t approach = tmq_geo_MapDistanceInt(q.approachX, q.approachY, q.startX, q.startY);
    if (static_cast<int64_t>(q.routePosition) > int64_t{driven} + approach) break;
    if (tmq_voice_FilterIntervalSection(s, q, fix, svc, allKinds, candidateKind)) s->near[s->nearCount++] = q;
  }
  return s->nearCount;
}

// Reads the state without changing it. The corners of `mapRect` may come in either order, but
// `clipRect` must have its smaller values first.
void tmq_voice_DrawRouteCameras(const TmqRouteCameraState* s, TmqCameraDrawFn draw, TmqCameraProjectFn project,
                                const int32_t mapRect[4], const int32_t clipRect[4], int32_t dx, int32_t dy,
                                int32_t margin, void* tag) {
  if (s == nullptr || draw == nullptr || project == nullptr || mapRect == nullptr || clipRect == nullptr) return;
  const auto inMap = [&](int32_t x, int32_t y) {
    return x >= std::min(mapRect[0], mapRect[2]) && x <= std::max(mapRect[0], mapRect[2]) &&
           y >= std::min(mapRect[1], mapRect[3]) && y <= std::max(mapRect[1], mapRect[3]);
  };
  for (int32_t i = 0; i < s->cameraCount; ++i) {
    const TmqRouteCamera& c = s->cameras[i];
    // A camera outside the map goes on if its approach start is inside; the clip test on its
    // screen point then decides.
    if (!inMap(c.cameraX, c.cameraY) && !inMap(c.approachX, c.approachY)) continue;
    int32_t sx = 0, sy = 0;
    if (project(tag, c.cameraX, c.cameraY, &sx, &sy) != 0) continue;
    // The shift comes before the clip test, so `clipRect` is in shifted coordinates.
    sx += dx, sy += dy;
    if (sx < int64_t{clipRect[0]} - margin || sx > int64_t{clipRect[2]} + margin ||
        sy < int64_t{clipRect[1]} - margin || sy > int64_t{clipRect[3]} + margin)
      continue;
    TmqCameraNotice n = notice_of(c);
    // A camera already passed gets distance 0. The upper half stays zero, so the length of a drawn
    // notice reads 0.
    n.distanceWord =
        static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(c.routePosition) - s->lastDriven, 0, 0xFFFF));
    n.shown = i == s->lastChoice ? 1 : 0;
    draw(tag, n, sx, sy);
  }
}

// With the id at -1 the next chosen camera is announced even if it was the last one spoken.
void tmq_voice_ResetRouteAnnouncement(TmqRouteCameraState* s) {
  if (s == nullptr) return;
  s->lastAnnounced = -1;
  s->lastApproachLength = -1;
}

void tmq_voice_ResetCameraNotice(int /*keepActive*/) {
  // Only the state word of the interval sections exists here; nothing is followed.
  if (TmqRouteCameraState* s = tmq_voice_GetNoticeSources()->routeCameras) s->sectionState = 0;
}

// Takes one of the kDrive values, stored as a byte. A later fix in dead reckoning replaces it.
void tmq_voice_SetCameraNoticeOption(int mode) {
  if (TmqRouteCameraState* s = tmq_voice_GetNoticeSources()->routeCameras) s->driveMode = static_cast<uint8_t>(mode);
}
