// Guidance object slots and the tests on objects.
#include "guide/guide_objects.h"

#include "dal/aux_db.h"

namespace {

// Views whose record word marks them as taken like a form-two entry.
constexpr uint32_t kMarkedViewFirst = 315000213;
constexpr uint32_t kMarkedViewLast = 315000215;

// Does not look at `valid`; a test that needs a complete object must check that itself.
bool is(const TmqGuideCommon& c, int type, int sub) { return c.type == type && guide_object::sub_kind(c) == sub; }

}  // namespace

void tmq_gd_ClearObject(TmqGuideObject* o) {
  *o = TmqGuideObject{};
  // Type 0 is a real type to the tests below, so zeroing alone would not mark the slot as empty.
  o->common.type = kGuideEmptyType;
  o->common.direction = 7;
}

// Covers the scan, point and name-change slots as well as the objects ahead.
void tmq_gd_ResetObjects(TmqGuideObjects* objects) {
  for (TmqGuideObject& o : objects->slots) tmq_gd_ClearObject(&o);
  objects->routeCount = 0;
  objects->count = 0;
  objects->fresh = 0;
}

// Requires `valid`, so a destination built by tmq_gd_BuildFarObject does not pass.
int tmq_gd_IsType7Sub0(const TmqGuideObject* o) { return is(o->common, 7, 0) && o->common.valid == 1 ? 1 : 0; }
// Ignores `valid`: far via points pass, and tmq_gd_BuildFarObject needs that to move on to the
// next segment.
int tmq_gd_IsType7WithSub(const TmqGuideObject* o) {
  return o->common.type == 7 && guide_object::sub_kind(o->common) != 0 ? 1 : 0;
}
int tmq_gd_IsType8Sub1(const TmqGuideObject* o) { return is(o->common, 8, 1) ? 1 : 0; }
int tmq_gd_IsType8Sub1Kind2(const TmqGuideObject* o) {
  return is(o->common, 8, 1) && guide_object::picture_kind(*o) == 2 ? 1 : 0;
}
int tmq_gd_IsType8Sub2(const TmqGuideObject* o) { return is(o->common, 8, 2) ? 1 : 0; }
int tmq_gd_IsType8Sub3(const TmqGuideObject* o) { return is(o->common, 8, 3) ? 1 : 0; }

int tmq_gd_IsType7Or8Sub027(const TmqGuideObject* o) {
  const TmqGuideCommon& c = o->common;
  return c.type == 7 || is(c, 8, 0) || is(c, 8, 2) || (is(c, 8, 7) && c.direction == 0) ? 1 : 0;
}

int tmq_gd_IsType8Sub027(const TmqGuideObject* o) {
  // A junction view of one junction is judged by that junction.
  const TmqGuideCommon& c = is(o->common, 8, 1) && o->subCount == 1 ? o->subs[0].common : o->common;
  // A view with no entry or several keeps its own sub-kind 1 and therefore fails.
  return is(c, 8, 0) || is(c, 8, 2) || is(c, 8, 7) ? 1 : 0;
}

// Looks at the first entry only; failing that, the record word must lie in the marked range, both
// ends included.
int tmq_gd_IsType8Sub5OrMarked(const TmqGuideObject* o) {
  if (o->subCount > 0 && is(o->subs[0].common, 8, 5)) return 1;
  return o->viewWord >= kMarkedViewFirst && o->viewWord <= kMarkedViewLast ? 1 : 0;
}

int tmq_gd_IsCrossingCandidate(const TmqGuideObject* o) {
  const TmqGuideCommon& c = o->common;
  // An object that carries link references is refused whatever its type.
  if (guide_object::has_refs(c)) return 0;
  const int sub = guide_object::sub_kind(c);
  switch (c.type) {
    case 4:
    case 5:
      return sub == 3 ? 1 : 0;
    case 10:
      return sub == 4 ? 1 : 0;
    case 6:
      return sub == 0 || sub == 1 ? 1 : 0;
    case 3:
      return 1;
    case 8:
      return sub == 6 ? 1 : 0;
    case 0:
      return sub == 8 || c.direction == 3 || c.direction == 4 ? 1 : 0;
    default:
      return 0;
  }
}

int tmq_gd_IsDistrictCrossing(const TmqGuideObject* o) {
  // The cheap test comes first, so the district lookup runs for candidates only.
  if (!tmq_gd_IsCrossingCandidate(o)) return 0;
  TmqDistrictNear near[1];
  int32_t count = 1;
  // The nearest district within a metre (about ten map units).
  const int st = tmq_dal_find_districts_near(o->common.x, o->common.y, 1, near, &count);
  // Both status 0 and status 1 are accepted, provided a district came back.
  if ((st != 0 && st != 1) || count < 1) return 0;
  // Integer division drops the last three digits: 852017 gives 852, so codes 852000 to 853999
  // pass.
  const int32_t thousands = near[0].code / 1000;
  return thousands == 852 || thousands == 853 ? 1 : 0;
}
