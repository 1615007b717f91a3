// The next guidance object, the objects-ahead points and the view chosen for
// the guidance screen.
#include "rp/follow/next_object.h"

#include <algorithm>
#include <cstring>

#include "dal/aux_db.h"
#include "guide/guide_work.h"
#include "guide/object_queries.h"
#include "guide/route_distances.h"
#include "rp/follow/junction_pictures.h"
#include "rp/module/module_state.h"
#include "rp/module/plan_points.h"
#include "tile/module.h"

namespace {

using guide_object::has_refs;
using guide_object::sub_kind;
using guide_object::third_code;

// Fills the guidance state for the screen: distances and times left, the next active object, the
// points ahead and the view mode. FillNextObject produces the heads and the index that ChooseView
// reads. ChooseView turns the object into a mode through the object or pattern table, which also
// notes two picture and arrow sets, and FillPointInfo picks one set by district and checks that
// its picture exists. ChooseViewPicture answers for a single object through a small district cache
// and leaves the view mode alone.
constexpr int32_t pic(int32_t n) { return kPatternPictureBase + n; }

// The sets of the object table: view mode, pictures A and B, arrows A and B.
struct ViewRow {
  uint32_t mode;
  int32_t picA, picB, arrowA, arrowB;
};

uint32_t write(const ViewRow& r, TmqFollowPicture* v) {
  // A null v asks for the mode alone. A row without picture A would leave the stored sets as they
  // were.
  if (v != nullptr && r.picA != 0) {
    v->viewPicA = r.picA;
    v->viewPicB = r.picB;
    v->viewArrowA = r.arrowA;
    v->viewArrowB = r.arrowB;
  }
  return r.mode;
}

// District codes whose thousands select the second picture set.
bool second_set_district(int32_t thousands) { return thousands == 852 || thousands == 853; }

// The map data set's picture catalogue is not open in this engine: pictures
// and sets are chosen from the district.
bool catalogue_open() { return false; }

// The map module's pattern-view flag: the map module draws no pattern
// pictures yet.
bool pattern_view_flag() { return false; }

void release_snapshot(int type) {
  if (TmqHcMapState* map = tmq_hc_map_GetState()) tmq_hc_map_ReleaseSnapshot(map, type);
}

void clear_key(int32_t key[3]) { key[0] = key[1] = key[2] = -1; }
bool same_key(const int32_t a[3], const int32_t b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

}  // namespace

void tmq_hc_rp_FillRemaining(TmqGuideEngine*, TmqGuideState* g) {
  // Both totals at -1 mean not fetched yet. The floor at 0 below removes that mark, so the totals
  // are kept until something sets both back to -1.
  if (g->routeLength == -1 && g->routeTime == -1) tmq_gd_GetRouteDistTime(&g->routeLength, &g->routeTime);
  tmq_gd_GetWaypointDistTime(-1, &g->destDistance, &g->destTime);
  g->routeLength = std::max(g->routeLength, 0);
  g->routeTime = std::max(g->routeTime, 0);
  // The totals must be floored before this, since clamp needs an upper bound not below 0. With
  // 5000 in total, a remaining distance of 5200 becomes 5000.
  g->destDistance = std::clamp(g->destDistance, 0, g->routeLength);
  g->destTime = std::clamp(g->destTime, 0, g->routeTime);
  if (tmq_hc_rp_GetWaypointCount() == 0) return;
  const TmqRouteStore* store = tmq_hc_rp_GetRouteStore();
  if (store == nullptr) return;
  // The first leg whose state is not 1 supplies the next waypoint. If all legs have state 1, the
  // waypoint distance and time keep their old values.
  for (int32_t leg = 0; leg < store->head.segmentCount; ++leg) {
    if (tmq_rp_SegLegState(store->segments[leg]) != 1) {
      tmq_gd_GetWaypointDistTime(leg, &g->wayDistance, &g->wayTime);
      return;
    }
  }
}

int32_t tmq_hc_rp_FillNextObject(TmqGuideEngine* engine, TmqGuideState* g, int16_t* nextIndex, TmqAheadPoints* ahead,
                                 TmqFollowObjectHead* heads, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    TmqFollowObjectHead& h = heads[i];
    // An error ends the loop at once; heads and ahead points filled so far stay in place.
    if (const int r = tmq_gd_GetObjectInfo(engine, static_cast<int16_t>(i), &h.common); r != 0) return r;
    // The head's class byte is its direction code: the turn class the
    // guidance screen shows (the tail's class copy is 7 for most types).
    h.classByte = h.common.direction;
    // Only the first object with a maneuver gets in here, and only if the caller preset nextIndex
    // to -1.
    if (*nextIndex == -1 && h.common.maneuver != 0) {
      *nextIndex = static_cast<int16_t>(i);
      const TmqGuideLanes& lanes = h.common.lanes;
      const uint32_t laneCount = static_cast<uint32_t>(lanes.count > 0 ? lanes.count : 0) & guide_word::kLaneCountMask;
      tmq_hc_rp_SetField(g->infoWord, guide_word::kLaneCountShift, guide_word::kLaneCountMask, laneCount);
      // With no lanes the old lane data stays in the state, so the lane count must be read before
      // the lanes.
      if (laneCount != 0) std::memcpy(g->lanes, lanes.lanes, sizeof g->lanes);
      // A compound object speaks for its first sub-entry.
      const TmqGuideObject& o = engine->work->objects.slots[i];
      const TmqGuideCommon& c = o.common.type == 8 && o.subCount > 0 ? o.subs[0].common : h.common;
      // For other objects the two codes in viewWord are not rewritten here.
      if (sub_kind(c) == 4 && (c.type == 4 || c.type == 5)) {
        tmq_hc_rp_SetField(g->viewWord, guide_word::kObjCodeAShift, guide_word::kObjCodeMask, c.head >> 9);
        tmq_hc_rp_SetField(g->viewWord, guide_word::kObjCodeBShift, guide_word::kObjCodeMask, c.head >> 16);
      }
      tmq_hc_rp_SetField(g->viewWord, guide_word::kObjClassShift, guide_word::kObjClassMask, h.classByte);
    }
    // Each object is offered, not just the next one; AddAheadPoint does the filtering.
    tmq_hc_rp_AddAheadPoint(engine, h, i, ahead);
  }
  return 0;
}

void tmq_hc_rp_AddAheadPoint(TmqGuideEngine* engine, const TmqFollowObjectHead& h, int32_t index,
                             TmqAheadPoints* ahead) {
  const TmqGuideCommon& c = h.common;
  // Objects at or behind the position, type 7 and anything beyond the list's capacity add no
  // point.
  if (ahead->count >= kAheadPointsMax || c.distanceAhead <= 0 || c.type == 7) return;
  if (c.type == 10 && !has_refs(c)) return;
  int type = c.type;
  if (type == 8) {
    // Compound objects of sub-kinds 2 to 4 add no point. Sub-kind 1 takes the type of its last
    // sub-entry, while position and flag still come from the outer head.
    const int sk = sub_kind(c);
    if (sk == 2 || sk == 3 || sk == 4) return;
    if (sk == 1) {
      const TmqGuideObject& o = engine->work->objects.slots[index];
      // The cap keeps the index inside the sub-entry array even if subCount is larger. With two
      // sub-entries subs[1] is read; with none the type is 0.
      type = o.subCount > 0 ? o.subs[std::min<int>(o.subCount, kGuideSubEntries) - 1].common.type : 0;
    }
  }
  const int n = ahead->count;
  ahead->points[n].x = c.x;
  ahead->points[n].y = c.y;
  ahead->kinds[n] = type == 4 ? 1 : type == 5 ? 2 : 0;
  ahead->flags[n] = h.classByte == 0 ? 1 : 0;
  ahead->count = static_cast<int16_t>(n + 1);
}

// Combinations that no case answers break out of the switch and end as the plain arrow, with the
// picture sets untouched.
uint32_t tmq_hc_rp_ViewModeForObject(const TmqGuideCommon& c, uint32_t moduleFlags, TmqFollowPicture* v) {
  const int sk = sub_kind(c);
  // The alternative rows use pictures 23 to 26. The flag is needed as well as the code, because
  // SetPictureSize sets it only after finding all four.
  const bool alternative = third_code(c) == 1 && (moduleFlags & follow_flag::kBuiltInPictures) != 0;
  switch (c.type) {
    case 4:
      if (sk == 3)
        return write(alternative ? ViewRow{12, pic(23), pic(26), 1, 1} : ViewRow{12, pic(9), pic(22), 1, 2}, v);
      break;
    case 5:
      if (sk == 3)
        return write(alternative ? ViewRow{11, pic(25), pic(24), 2, 1} : ViewRow{11, pic(19), pic(12), 2, 1}, v);
      break;
    case 10:
      if (sk == 4) return write({13, pic(16), pic(16), 1, 1}, v);
      break;
    case 6:
      if (sk == 1) return write({14, pic(15), pic(18), 2, 1}, v);
      if (sk == 0) return write({15, pic(15), pic(18), 1, 1}, v);
      break;
    case 3:
      return write({16, pic(14), pic(14), 1, 1}, v);
    case 8:
      // No picture set is written here; ChooseView replaces this mode by the answer of
      // FillObjectSubEntries.
      if (sk == 1) return view_mode::kSubEntries;
      if (sk == 6) return write({21, pic(17), pic(17), 0, 0}, v);
      break;
    case 0:
      if (sk == 8) {
        const int code = third_code(c);
        const bool special = code == 60 || code == 64 || code == 65 || code == 66;
        // Bits 16 to 22 of the head split the rows: up to 2 gives mode 17 or 19, above that 18 or
        // 20. Code 60 with a value of 3 gives mode 20 with pictures 5 and 7.
        if (((c.head >> 16) & 0x7F) <= 2)
          return write(special ? ViewRow{19, pic(1), pic(3), 1, 1} : ViewRow{17, pic(2), pic(4), 1, 1}, v);
        return write(special ? ViewRow{20, pic(5), pic(7), 1, 2} : ViewRow{18, pic(6), pic(8), 1, 2}, v);
      }
      break;
    default:
      break;
  }
  return view_mode::kArrow;
}

uint32_t tmq_hc_rp_ViewModeForPattern(int32_t code, TmqFollowPicture* v) {
  static constexpr ViewRow kRows[] = {
      {5, pic(21), pic(21), 1, 1}, {6, pic(11), pic(11), 2, 2}, {7, pic(13), pic(13), 1, 1},
      {8, pic(13), pic(13), 2, 2}, {9, pic(11), pic(11), 1, 1}, {10, pic(21), pic(21), 2, 2},
  };
  // Codes 0 to 5 index the rows, giving modes 5 to 10; code 3 gives mode 8 with picture 13 and
  // arrow 2.
  if (code < 0 || code >= static_cast<int32_t>(std::size(kRows))) return view_mode::kNone;
  return write(kRows[code], v);
}

uint32_t tmq_hc_rp_FillObjectSubEntries(TmqGuideEngine* engine, int32_t index) {
  TmqGuideEntry first;
  int32_t n = 1;
  // Just one sub-entry is asked for, as only the first decides. A failed or empty query falls
  // through to 1, the plain arrow.
  if (tmq_gd_GetObjectSubEntries(engine, static_cast<int16_t>(index), &n, &first) == 0 && n >= 1 &&
      first.common.type == 8 && sub_kind(first.common) == 5)
    return 2;
  return 1;
}

int32_t tmq_hc_rp_FillJunctionPicture(TmqHcFollowState* s, int32_t area) {
  const TmqFollowPicture& p = s->picture;
  if (p.pictureId <= 0) return 0;
  // The picture is probed with variant 0 first, then with its arrow variant; both must be found.
  if (tmq_dal_get_picture(area, p.pictureId, 0, 0, nullptr) != 0) return 0;
  return tmq_dal_get_picture(area, p.pictureId, p.arrowVariant, 0, nullptr) == 0 ? 1 : 0;
}

int32_t tmq_hc_rp_FillPointInfo(TmqGuideEngine* engine, TmqHcFollowState* s, int32_t key[3]) {
  const uint32_t mode = tmq_hc_rp_ViewMode(s->guide);
  // While pattern_view_flag() returns false every call ends here: the key is cleared and the mode
  // stays as the caller set it.
  if (mode == 0 || !pattern_view_flag()) {
    clear_key(key);
    return 0;
  }
  // A pattern view is keyed by its mode alone: mode 12 gives the key -1, 12, 12.
  key[0] = -1;
  key[1] = key[2] = static_cast<int32_t>(mode);
  // The same key as before keeps the picture already chosen and releases only snapshot type 1.
  if (same_key(key, s->pictureKey)) {
    release_snapshot(1);
    return 1;
  }
  // The first set stays in force when there is no matched position or the district lookup fails.
  bool second = false;
  if (engine != nullptr && engine->matched != nullptr) {
    int32_t code = 0;
    if (tmq_dal_get_district_at_point(engine->matched->output.x, engine->matched->output.y, &code) == 0)
      second = second_set_district(code / 1000);
  }
  TmqFollowPicture& p = s->picture;
  p.pictureId = second ? p.viewPicB : p.viewPicA;
  p.arrowVariant = second ? p.viewArrowB : p.viewArrowA;
  if (tmq_hc_rp_FillJunctionPicture(s, -1) == 0) {
    clear_key(key);
    // The mode is withdrawn along with the key, so the state does not announce a view whose
    // picture is absent.
    tmq_hc_rp_SetViewMode(s->guide, view_mode::kNone);
    return 0;
  }
  release_snapshot(2);
  p.viewSource = 2;
  return 1;
}

int32_t tmq_hc_rp_ChooseView(TmqGuideEngine* engine, TmqHcFollowState* s, const TmqFollowObjectHead* heads,
                             int32_t nextIndex, int32_t t, int32_t key[3]) {
  TmqGuideState& g = s->guide;
  const bool sized = (s->moduleFlags & follow_flag::kPictureSizeSet) != 0;
  if (t == 0 || nextIndex < 0) return 0;
  const TmqFollowObjectHead* next = &heads[nextIndex];
  if (t == 1) {
    const uint32_t mode = tmq_hc_rp_ViewModeForObject(next->common, s->moduleFlags, &s->picture);
    tmq_hc_rp_SetViewMode(g, mode);
    if (mode == view_mode::kSubEntries) {
      tmq_hc_rp_SetViewMode(g, tmq_hc_rp_FillObjectSubEntries(engine, nextIndex));
      return 0;
    }
    if (mode == view_mode::kArrow) return 0;
    // Without a picture size a pattern view cannot be prepared, so the mode falls back to the
    // arrow.
    if (sized)
      tmq_hc_rp_FillPointInfo(engine, s, key);
    else
      tmq_hc_rp_SetViewMode(g, view_mode::kArrow);
    return 0;
  }
  if (t == 4 && !sized) {
    tmq_hc_rp_SetViewMode(g, view_mode::kArrow);
    return 0;
  }
  if (t == 2 && !sized && pattern_view_flag()) {
    tmq_hc_rp_SetViewMode(g, view_mode::kNone);
    return 0;
  }
  TmqGuideObject* active = nullptr;
  // The offset keeps guidance's error codes apart from this function's own 0.
  if (const int r = tmq_gd_GetActiveObject(engine, &active); r != 0) return kFollowGuideError + r;
  const TmqGuideCommon& ac = active->common;
  // Only this kind of object sets all three key words. Otherwise just key[1] is written, so the
  // caller has to preset the others, with -1 for none.
  if (ac.type == 8 && sub_kind(ac) == 1) {
    key[0] = static_cast<int32_t>(active->viewKeys[0].picture);
    key[1] = static_cast<int32_t>(active->viewKeys[1].picture);
    key[2] = static_cast<int32_t>(active->viewWord);
  } else {
    key[1] = third_code(ac);
  }
  if (t == 4) {
    if (same_key(key, s->pictureKey)) {
      release_snapshot(1);
    } else if (catalogue_open()) {
      clear_key(key);
    } else {
      // The key names the junction (cell, item, exit code) whose view the
      // map data holds; the picture readers take its layers from that view.
      release_snapshot(2);
      TmqJunctionView* view = tmq_hc_rp_GetJunctionView();
      // A failed read empties the shared view, so the layers of an earlier junction are not shown
      // for this one.
      if (tmq_dal_get_junction_picture(key[0], key[1], key[2], view) != 0) *view = TmqJunctionView{};
      s->picture.pictureId = view->picture_id;
      s->picture.viewSource = third_code(next->common);
    }
    // A key of three -1 words leaves the view mode as it was. On an unchanged key, viewSource
    // still holds the value stored when the picture was chosen.
    if (key[0] != -1 || key[1] != -1 || key[2] != -1)
      tmq_hc_rp_SetViewMode(g, s->picture.viewSource == 1 ? view_mode::kMapPictureOwn : view_mode::kMapPicture);
    const TmqGuideObject& o = engine->work->objects.slots[nextIndex];
    const TmqGuideCommon& c = o.common.type == 8 && o.subCount > 0 ? o.subs[0].common : next->common;
    // Null is passed because only the mode is wanted; the picture sets in the state must not
    // change here.
    uint32_t mode2 = tmq_hc_rp_ViewModeForObject(c, s->moduleFlags, nullptr);
    if (mode2 == view_mode::kSubEntries) mode2 = tmq_hc_rp_FillObjectSubEntries(engine, nextIndex);
    tmq_hc_rp_SetViewMode2(g, mode2);
    return 0;
  }
  if (t == 2) {
    // The pattern lookup has to come first: FillPointInfo reads the mode it sets and overwrites
    // key[1], which holds the code.
    tmq_hc_rp_SetViewMode(g, tmq_hc_rp_ViewModeForPattern(key[1], &s->picture));
    tmq_hc_rp_FillPointInfo(engine, s, key);
  }
  return 0;
}

uint32_t tmq_hc_rp_ApplyViewSwitches(uint32_t mode, uint32_t flags) {
  const bool basic = (flags & follow_flag::kBasicViews) != 0;
  if (mode == 1 || mode == 2) return basic ? mode : 0;
  // A mode whose switch is off falls back to the arrow if basic views are on, otherwise to none.
  // Mode 12 without pattern views becomes 1 or 0.
  if (mode == 3 || mode == 4) return (flags & follow_flag::kJunctionPictures) != 0 ? mode : basic ? 1 : 0;
  if (mode >= 5) return (flags & follow_flag::kPatternViews) != 0 ? mode : basic ? 1 : 0;
  return mode;
}

int tmq_hc_rp_ChooseViewPicture(const TmqGuideObject* object, const TmqGuideCommon* head, int32_t* picture,
                                int32_t* arrow) {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (object == nullptr || head == nullptr || s == nullptr) return 0;
  // Local sets keep the picture held in the follow state unchanged by this query.
  TmqFollowPicture sets{};
  const uint32_t mode = has_refs(*head) ? tmq_hc_rp_ViewModeForPattern(third_code(*head), &sets)
                                        : tmq_hc_rp_ViewModeForObject(*head, s->moduleFlags, &sets);
  // Modes below the first pattern have no built-in picture; the outputs are left untouched.
  if (mode < view_mode::kFirstPattern) return 0;
  // The district of the object's point, from the three-entry cache.
  TmqDistrictCacheEntry* hit = nullptr;
  // Stamp 0 marks an unused slot, so an empty slot cannot pass for a point at 0, 0.
  for (TmqDistrictCacheEntry& e : s->districtCache)
    if (e.stamp != 0 && e.x == head->x && e.y == head->y) hit = &e;
  if (hit == nullptr) {
    TmqDistrictNear near[1];
    int32_t n = 1;
    int32_t district = 0;
    // A failed lookup leaves district 0, which is cached too, so the same point is not looked up
    // again while its slot lasts.
    if (tmq_dal_find_districts_near(head->x, head->y, 10, near, &n) == 0 && n >= 1) district = near[0].code / 1000;
    // The slot with the lowest stamp is replaced: unused ones first, then the one used longest
    // ago. Stamps 5, 3, 4 give up the second slot.
    hit = &s->districtCache[0];
    for (TmqDistrictCacheEntry& e : s->districtCache)
      if (e.stamp < hit->stamp) hit = &e;
    *hit = {head->x, head->y, district, 0};
  }
  // Hits are stamped as well, which is what makes the replacement go by last use.
  hit->stamp = ++s->districtStamp;
  s->district = hit->district;
  // The cached district is already divided by 1000, so it is compared directly.
  const bool second = second_set_district(hit->district);
  if (picture != nullptr) *picture = second ? sets.viewPicB : sets.viewPicA;
  if (arrow != nullptr) *arrow = second ? sets.viewArrowB : sets.viewArrowA;
  return 1;
}

void tmq_hc_rp_SetPictureSize(int32_t width, int32_t height) {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr) return;
  s->pictureWidth = width;
  s->pictureHeight = height;
  // A -1 in either dimension withdraws the size; both flags go, as the built-in pictures are only
  // looked for when a size is set.
  if (width == -1 || height == -1) {
    s->moduleFlags &= ~(follow_flag::kBuiltInPictures | follow_flag::kPictureSizeSet);
    return;
  }
  s->moduleFlags |= follow_flag::kPictureSizeSet;
  bool all = true;
  // One absent picture is enough to turn the alternative rows off, since a row may need any of the
  // four.
  for (int32_t id : {pic(23), pic(24), pic(25), pic(26)}) {
    if (tmq_dal_get_picture(-1, id, 0, 0, nullptr) != 0) {
      all = false;
      break;
    }
  }
  if (all)
    s->moduleFlags |= follow_flag::kBuiltInPictures;
  else
    s->moduleFlags &= ~follow_flag::kBuiltInPictures;
}
