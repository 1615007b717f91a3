// Branch decisions at junctions.
#include "guide/branch_decisions.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dal/data_path.h"
#include "guide/guide_objects.h"

namespace {

// Difference of two angles, 0..180.
int32_t diff(int32_t a, int32_t b) {
  // The remainder of a negative number is negative in C++, hence the added 360. Angles 350 and 10
  // give 340, which folds to 20.
  const int32_t d = std::abs(((a - b) % 360 + 360) % 360);
  return d > 180 ? 360 - d : d;
}
// Expects an angle in 0..359 where 0 is straight ahead. With within = 15 it accepts 0..15 and
// 345..359.
bool near_straight(int32_t angle, int32_t within) { return angle <= within || angle >= 360 - within; }
bool usable(const TmqRoadStretch& b) { return b.branchState != 3 && b.branchState != 4; }

constexpr int32_t kNameBytes = 40;

// The road name of a stretch's attribute sub-link.
void name_of(const TmqRoadStretch& s, char16_t out[kNameBytes / 2]) {
  // An attribute index beyond the sub-links falls back to the first one, so the stretch must have
  // at least one.
  const int i = stretch::attribute_sub(s) < s.subCount ? stretch::attribute_sub(s) : 0;
  tmq_gd_GetLinkName(s.subs[i].cellId, tmq_gd_SubLink(s.subs[i]), out, kNameBytes);
  // Forces a terminator into the last of the 20 characters, since same_name reads up to the first
  // zero.
  out[kNameBytes / 2 - 1] = 0;
}
// Two empty names compare equal, so callers that want a real match first test that a name is not
// empty.
bool same_name(const char16_t* a, const char16_t* b) { return std::u16string_view(a) == std::u16string_view(b); }

const TmqStretchNode& far_node(const TmqRoadStretch& s) { return stretch::against(s) ? s.nodeA : s.nodeB; }
bool same_node(const TmqStretchNode& a, const TmqStretchNode& b) { return a.cellId == b.cellId && a.node == b.node; }

bool read_sub(const TmqStretchLink& l, TmqGuideLinkInfo* out) {
  return tmq_gd_ReadLinkInfo(l.cellId, tmq_gd_SubLink(l), out) == 0;
}
bool read_entry(const TmqRouteRingEntry* e, TmqGuideLinkInfo* out) {
  return e != nullptr &&
         tmq_gd_ReadLinkInfo(static_cast<uint32_t>(ring_entry::cell(*e)), ring_entry::link(*e), out) == 0;
}
const TmqStretchLink& attribute_link(const TmqRoadStretch& s) {
  const int i = stretch::attribute_sub(s);
  return s.subs[i < s.subCount ? i : 0];
}

// A shape point: the first one walking from one end that lies outside the
// square of ±margin around ref; the far end when none does.
TmqMapPoint away_from(const TmqMapPoint* p, int32_t n, bool from_start, TmqMapPoint ref, int32_t margin) {
  // Needs at least one point. The differences are taken in 64 bits because two 32-bit coordinates
  // can lie further apart than 32 bits can hold.
  for (int32_t k = 0; k < n; ++k) {
    const TmqMapPoint q = p[from_start ? k : n - 1 - k];
    if (std::abs(int64_t{q.x} - ref.x) > margin || std::abs(int64_t{q.y} - ref.y) > margin) return q;
  }
  return p[from_start ? n - 1 : 0];
}

}  // namespace

int tmq_gd_SameRoad(const TmqRoadStretch* a, const TmqRoadStretch* b, int32_t tolerance, int strict) {
  const int32_t e = diff(stretch::heading(*a), stretch::heading(*b));
  const int oa = stretch::oneway(*a), ob = stretch::oneway(*b);
  const bool one_way = (oa == 1 || oa == 2) && (ob == 1 || ob == 2);
  char16_t na[kNameBytes / 2], nb[kNameBytes / 2];
  bool named = false;
  // Names are read on first need and at most once, so pairs settled by angle and direction cost no
  // name lookup.
  auto names = [&] {
    if (!named) name_of(*a, na), name_of(*b, nb), named = true;
  };
  // The one-way code is relative to the stretch's own direction, and the against flag reverses it.
  // Exactly one of the two may differ for the traffic to run opposite ways; if both differ, the
  // reversals cancel and the roads run the same way.
  if (e <= tolerance && stretch::kind(*a) == stretch::kind(*b) && one_way &&
      ((oa != ob && stretch::against(*a) == stretch::against(*b)) ||
       (oa == ob && stretch::against(*a) != stretch::against(*b)))) {
    if (strict == 0 && e < 6) return 1;
    names();
    if (na[0] == 0 && nb[0] == 0 && e < 19) return 1;
    if (na[0] != 0 && same_name(na, nb)) return 1;
  }
  const int ka = stretch::kind(*a), kb = stretch::kind(*b);
  // This second rule pairs a name kind with kind 6 and does not ask for opposite directions, so
  // only an equal, non-empty name is accepted as proof.
  if (((tmq_gd_IsNameKind(ka) && kb == 6) || (ka == 6 && tmq_gd_IsNameKind(kb))) && e <= tolerance && one_way) {
    names();
    if (na[0] != 0 && same_name(na, nb)) return 1;
  }
  return 0;
}

int tmq_gd_SameCarriageways(const TmqRoadStretch* br, int32_t count, int32_t first, int32_t second,
                            int32_t tolerance) {
  if (first < 0 || second < 0 || first >= count || second >= count || first == second) return 0;
  const TmqRoadStretch& a = br[first];
  const TmqRoadStretch& b = br[second];
  // Bits 15 to 24 of s2 hold a 10-bit value. When both stretches have one it decides alone, before
  // position, angle or name is looked at.
  const uint32_t va = (a.s2 >> 15) & 0x3FF, vb = (b.s2 >> 15) & 0x3FF;
  if (va != 0 && vb != 0) return va == vb ? 1 : 0;
  // The two must be neighbours in the branch list, which is treated as a ring: with 5 branches, 0
  // and 4 are neighbours as well.
  const int32_t lo = first < second ? first : second, hi = first < second ? second : first;
  if (hi - lo != 1 && !(lo == 0 && hi == count - 1)) return 0;
  const int32_t e = diff(stretch::heading(a), stretch::heading(b));
  const int oa = stretch::oneway(a), ob = stretch::oneway(b);
  if (e > tolerance || !(oa == 1 || oa == 2) || !(ob == 1 || ob == 2)) return 0;
  // One-way the opposite ways as seen from the junction.
  if (tmq_gd_IsPassable(&a) == tmq_gd_IsPassable(&b)) return 0;
  if (e < 6) return 1;
  char16_t na[kNameBytes / 2], nb[kNameBytes / 2];
  name_of(a, na), name_of(b, nb);
  // From 6 degrees up the names decide. Two unnamed stretches match only if the first is closed to
  // entry and the second open, so here the order of the arguments matters.
  if (na[0] != 0) return same_name(na, nb) ? 1 : 0;
  return nb[0] == 0 && !tmq_gd_IsPassable(&a) && tmq_gd_IsPassable(&b) ? 1 : 0;
}

// Returns -1 when no later branch competes with the chosen one, and 0 when one may. Index 0 must
// be the arriving road, and only branches after the chosen one are examined.
int tmq_gd_BranchCompetes(int namesOnly, const TmqRoadStretch* br, int32_t count, int32_t chosen) {
  const TmqRoadStretch& c = br[chosen];
  const TmqRoadStretch& arriving = br[0];
  const int ck = stretch::kind(c), ak = stretch::kind(arriving);
  const int32_t ca = c.turnAngle;
  auto any_later = [&](auto&& pred) {
    for (int32_t i = chosen + 1; i < count; ++i)
      if (pred(br[i])) return true;
    return false;
  };
  // With no branch after the chosen one, any_later is false and all_later is true. A last branch
  // in state 0, 1 or 6 therefore always yields -1.
  auto all_later = [&](auto&& pred) { return !any_later([&](const TmqRoadStretch& b) { return !pred(b); }); };
  char16_t cn[kNameBytes / 2], an[kNameBytes / 2];
  name_of(c, cn);
  name_of(arriving, an);
  if (c.branchState == 0 || c.branchState == 1 || c.branchState == 6) {
    const bool none_but_4 = !any_later([](const TmqRoadStretch& b) { return b.branchState != 4; });
    if (tmq_gd_IsKind3513(ak) && tmq_gd_IsNameKind(ck) && none_but_4) return -1;
    if (tmq_gd_IsNameKind(ck) && tmq_gd_IsNameKind(ak) && !any_later([](const TmqRoadStretch& b) {
          const int k = stretch::kind(b);
          return !(tmq_gd_IsKind3513(k) || k == 6 || k == 11);
        }))
      return -1;
    // On a road that continues under its name, or from kind 6 to kind 6, only a passable later
    // branch in state 0 counts as a rival.
    if (((cn[0] != 0 && same_name(cn, an) && tmq_gd_IsNameKind(ck) && tmq_gd_IsNameKind(ak)) || (ck == 6 && ak == 6)) &&
        !any_later([](const TmqRoadStretch& b) { return tmq_gd_IsPassable(&b) && b.branchState == 0; }))
      return -1;
    if (none_but_4) return -1;
    // Branches closed to entry may come as near as 91 degrees; the next test covers passable ones
    // too and needs more than 120.
    if (all_later([&](const TmqRoadStretch& b) { return !tmq_gd_IsPassable(&b) && diff(b.turnAngle, ca) >= 91; }))
      return -1;
    if (all_later([&](const TmqRoadStretch& b) { return diff(b.turnAngle, ca) > 120; })) return -1;
  }
  const bool straight = near_straight(ca, 15);
  if (!namesOnly && straight && !any_later([&](const TmqRoadStretch& b) { return diff(b.turnAngle, ca) < 71; }))
    return -1;
  // The arriving and the chosen stretch end at the same far node. No later branch may share that
  // node, or it could be confused with the chosen one.
  if (straight && same_node(far_node(arriving), far_node(c)) &&
      !any_later([&](const TmqRoadStretch& b) { return same_node(far_node(b), far_node(c)); }))
    return -1;
  // The remaining tests are for unnamed roads and are left out when the caller asks for names
  // only.
  if (namesOnly) return 0;
  if (cn[0] == 0 && an[0] == 0) {
    if (tmq_gd_IsNameKind(ck) && tmq_gd_IsNameKind(ak) && (ca < 31 || ca > 329) &&
        !any_later([&](const TmqRoadStretch& b) { return diff(b.turnAngle, ca) < 71; }))
      return -1;
    // In the last 5 degrees around straight ahead, a later branch counts only if its road class is
    // below 7 and it lies within 45 degrees.
    if (near_straight(ca, 5) &&
        !any_later([&](const TmqRoadStretch& b) { return stretch::road_class(b) < 7 && diff(b.turnAngle, ca) < 46; }))
      return -1;
  }
  return 0;
}

int tmq_gd_IsSimpleTurn(const TmqRoadStretch* br, int32_t count, int32_t chosen) {
  if (count <= 0 || stretch::road_class(br[0]) >= 6 || stretch::road_class(br[chosen]) >= 6) return 0;
  // Measures how far a branch is from a full turn back: 0 degrees gives 180, 90 and 270 both give
  // 90, and 180 gives 0. The accepted range 23..115 thus means a bend of 65 to 157 degrees to
  // either side.
  auto deviation = [](int32_t angle) {
    const int32_t a = angle > 180 ? angle - 360 : angle;
    return 180 - std::abs(a);
  };
  const int32_t dc = deviation(br[chosen].turnAngle);
  if (dc < 23 || dc > 115) return 0;
  for (int32_t i = chosen + 1; i < count; ++i) {
    const int32_t d = deviation(br[i].turnAngle);
    // A later branch that bends less than 65 degrees, or lies at exactly 180, means the turn is
    // not simple.
    if (d < 1 || d > 115) return 0;
  }
  return 1;
}

int tmq_gd_LinkSide(const TmqGuideLinkInfo* first, int firstAtStart, const TmqGuideLinkInfo* second, int secondAtEnd,
                    int* sideOut) {
  if (sideOut) *sideOut = -1;
  int32_t na = 0, nb = 0;
  TmqMapPoint* a = tmq_gd_ReadLinkShape(first, &na);
  TmqMapPoint* b = tmq_gd_ReadLinkShape(second, &nb);
  int result = -1;
  if (a != nullptr && b != nullptr && na >= 2 && nb >= 1) {
    // The reference is the end of the first link at the junction. The direction is taken to a
    // point more than 1050 units away in x or y, so small kinks near the node do not distort it.
    const TmqMapPoint ref = firstAtStart ? a[0] : a[na - 1];
    const TmqMapPoint dir = away_from(a, na, firstAtStart != 0, ref, 1050);
    TmqMapPoint test = secondAtEnd ? b[nb - 1] : b[0];
    // A test point practically on the reference has no direction of its own, so the walk along the
    // second link starts there and goes outwards.
    if (std::abs(int64_t{test.x} - ref.x) <= 10 && std::abs(int64_t{test.y} - ref.y) <= 10)
      test = away_from(b, nb, secondAtEnd == 0, ref, 350);
    const int64_t dx = int64_t{dir.x} - ref.x, dy = int64_t{dir.y} - ref.y;
    const int64_t tx = int64_t{test.x} - ref.x, ty = int64_t{test.y} - ref.y;
    // The sign of the cross product gives the side. Direction (2000, 0) with test point (0, 500)
    // gives 1000000, so 1; with (0, -500) it gives 0. A point exactly in line also gives 0.
    if (sideOut) *sideOut = dx * ty - dy * tx > 0 ? 1 : 0;
    result = 0;
  }
  // Both shapes belong to this function and are released even when only one of them could be read.
  if (a != nullptr) tmq_dal_free(a);
  if (b != nullptr) tmq_dal_free(b);
  return result;
}

// Tells where the usable later branches lie seen from the chosen one: 1 for left only, 0 for both
// sides, and -1 for right only or for none. A caller that must tell the last two apart has to
// check for a usable branch first.
int tmq_gd_BranchSides(const TmqRoadStretch* br, int32_t count, int32_t chosen) {
  const int32_t b = br[chosen].turnAngle;
  bool left = false, right = false;
  for (int32_t i = chosen + 1; i < count && !(left && right); ++i) {
    if (!usable(br[i])) continue;
    const int32_t a = br[i].turnAngle;
    bool is_left;
    // Within 4 degrees the angles are too close to order, so the link shapes decide. If they
    // cannot be read, side stays -1 and the branch counts as left.
    if (diff(a, b) <= 4) {
      TmqGuideLinkInfo x, y;
      int side = -1;
      if (read_sub(br[chosen].subs[0], &x) && read_sub(br[i].subs[0], &y))
        tmq_gd_LinkSide(&x, tmq_gd_SubAgainst(br[chosen].subs[0]) == 0, &y, tmq_gd_SubAgainst(br[i].subs[0]), &side);
      is_left = side != 0;
    } else {
      // Turn angles grow to the left. For a chosen angle of 90, left is 91..180; for 270, left is
      // 270..359 and 0..180, which leaves 181..269 as right.
      is_left = b <= 180 ? (a > b && a <= 180) : (a <= 180 || a >= b);
    }
    (is_left ? left : right) = true;
  }
  return left && right ? 0 : left ? 1 : -1;
}

int tmq_gd_RefineSlightTurn(TmqRoadStretch* br, int32_t count, int32_t chosen, int* announceOut) {
  TmqRoadStretch& c = br[chosen];
  if (c.branchState != 1 && c.branchState != 6) return -1;
  // Each side keeps the gap to its nearest branch, the arriving road excluded; 180 stands for an
  // empty side. With the chosen branch at 350, one at 20 gives a left gap of 30.
  int32_t left = 180, right = 180;
  for (int32_t i = 1; i < count; ++i) {
    if (i == chosen) continue;
    const int32_t d = ((br[i].turnAngle - c.turnAngle) % 360 + 360) % 360;
    if (d <= 180) {
      if (d < left) left = d;
    } else if (360 - d < right) {
      right = 360 - d;
    }
  }
  const bool straight = near_straight(c.turnAngle, 20);
  auto decide = [&](int cls, int announce) {
    c.announcedClass = static_cast<uint8_t>(cls);
    if (announceOut) *announceOut = announce;
    return 0;
  };
  // A side with more than 90 degrees free lets the branch take the class of that side, or class 0
  // if it runs nearly straight. At 340 in state 1 with a neighbour at 30, left is 50 and right
  // 180, so the class is 1.
  if (c.branchState == 6) {
    if (left > 90) return decide(6, 0);
    if (right > 90 && straight) return decide(0, 1);
    if (right <= 135) return -1;
    return decide(1, 0);
  }
  if (left > 90 && straight) return decide(0, 1);
  if (right > 90) return decide(1, 0);
  if (left > 135) return decide(6, 0);
  return -1;
}

int tmq_gd_DecideBranchClass(TmqGuideEngine*, TmqRoadStretch* br, int32_t count, int32_t chosen,
                             const TmqRouteRingEntry* fromEntry, const TmqRouteRingEntry* toEntry, int* announceOut) {
  TmqRoadStretch& c = br[chosen];
  auto done = [&](int cls, int announce) {
    c.announcedClass = static_cast<uint8_t>(cls);
    if (announceOut) *announceOut = announce;
    return 0;
  };
  bool later_usable = false;
  for (int32_t i = chosen + 1; i < count; ++i) later_usable = later_usable || usable(br[i]);
  // Without a usable later branch there is nothing to tell apart, so the state becomes the class
  // unchanged.
  if (!later_usable) return done(c.branchState, 0);
  const int s = tmq_gd_BranchSides(br, count, chosen);
  if ((c.branchState == 3 || c.branchState == 4) && (chosen != 0 || br[0].subCount >= 2)) {
    // Which way the sharp turn or U-turn leaves the arriving road.
    TmqGuideLinkInfo x, y;
    int side = -1;
    bool read;
    // Index 0 means going back along the arriving road. One stretch cannot give two different
    // links, so the route ring entries on either side of the junction supply them.
    if (chosen == 0) {
      read = read_entry(fromEntry, &x) && read_entry(toEntry, &y);
      if (read) tmq_gd_LinkSide(&x, ring_entry::against(*fromEntry), &y, ring_entry::against(*toEntry), &side);
    } else {
      const TmqStretchLink& a = attribute_link(br[0]);
      const TmqStretchLink& b = attribute_link(c);
      read = read_sub(a, &x) && read_sub(b, &y);
      if (read) tmq_gd_LinkSide(&x, tmq_gd_SubAgainst(a) == 0, &y, tmq_gd_SubAgainst(b), &side);
    }
    // The state itself is rewritten, not just the announced class, so the comparisons with other
    // branches below use the new value. An undecided side gives 7.
    c.branchState = static_cast<uint8_t>(side == 0 ? 4 : side == 1 ? 3 : 7);
  }
  const int32_t ca = c.turnAngle;
  // With a single other exit its side settles the class: other to the right gives 6, to the left
  // 1. A usable branch is known to exist here, so -1 really means right.
  if (count == 3 && s != 0 && near_straight(ca, 45)) return done(s == -1 ? 6 : 1, 0);
  bool twin = false, same_state = false, other_near = false;
  for (int32_t i = 1; i < count; ++i) {
    if (i == chosen) continue;
    const bool close = diff(br[i].turnAngle, ca) < 20;
    if (br[i].branchState == c.branchState) {
      same_state = true;
      twin = twin || close;
    }
    other_near = other_near || close;
  }
  // A branch in the same state within 19 degrees makes the class ambiguous. If refining finds no
  // clear side, the class stays and the announce flag is set.
  if (twin) {
    if (tmq_gd_RefineSlightTurn(br, count, chosen, announceOut) == 0) return 0;
    return done(c.branchState, 1);
  }
  for (int32_t i = 1; i < count; ++i) {
    if (i == chosen) continue;
    if (br[i].branchState == c.branchState) break;
    if (diff(br[i].turnAngle, ca) < 20) return done(c.branchState, 1);
  }
  if (!other_near && same_state) {
    if (tmq_gd_RefineSlightTurn(br, count, chosen, announceOut) == 0) return 0;
    if (c.branchState == 5) {
      if (ca >= 81 && ca <= 99) return done(5, 0);
      return done(s == -1 && ca > 153 ? 4 : s == 1 && ca > 153 ? 1 : 5, 1);
    }
    // Near 270 the class stands without the flag. Further off, the side of the others may move it:
    // 320 with the others to the right becomes 1, and 200 with the others to the left becomes 3.
    if (c.branchState == 2) {
      if (ca >= 261 && ca <= 279) return done(2, 0);
      return done(s == -1 && ca > 310 ? 1 : s == 1 && ca < 207 ? 3 : 2, 1);
    }
  }
  if (s != 0 && (ca < 46 || ca > 314)) return done(s == -1 ? 6 : 1, 0);
  return done(c.branchState, 0);
}

int tmq_gd_FillForkObject(const TmqRoadStretch* br, int32_t count, int32_t chosen, TmqGuideObject* o) {
  // Exactly two usable branches from the chosen one onwards make a fork, the chosen one included.
  // Otherwise the object is left untouched.
  int32_t other = -1, usable_count = 0;
  for (int32_t i = chosen; i < count; ++i) {
    if (!usable(br[i])) continue;
    ++usable_count;
    if (i != chosen && other < 0) other = i;
  }
  if (usable_count != 2 || other < 0 || !usable(br[chosen])) return -1;
  const int32_t a = br[chosen].turnAngle, b = br[other].turnAngle;
  // Uses the same leftward angles as BranchSides: chosen 350 and other 20 put the other on the
  // left.
  const bool other_left = (a > 180 && !(b > 180 && b < a)) || (a <= 180 && b <= 180 && a < b);
  const bool apart = diff(a, b) > 20;
  // The low bit says that the other branch is on the left. 0 and 1 mean the chosen one runs
  // straight, 4 and 5 the other, 2 and 3 neither or less than 21 degrees apart. Angles 5 and 40
  // give 1.
  int kind;
  if (apart && near_straight(a, 10))
    kind = other_left ? 1 : 0;
  else if (apart && near_straight(b, 10))
    kind = other_left ? 5 : 4;
  else
    kind = other_left ? 3 : 2;
  auto ref_of = [](const TmqRoadStretch& s) {
    // The against flag sits at bit 16, directly above the sub-link number, which must therefore
    // fit in 16 bits.
    return TmqLinkRef{
        static_cast<uint32_t>(tmq_gd_SubLink(s.subs[0])) | (static_cast<uint32_t>(stretch::against(s)) << 16),
        static_cast<int32_t>(s.subs[0].cellId)};
  };
  o->refCount = 2;
  // The left branch is always stored first, whichever of the two was chosen.
  o->refs[0] = ref_of(other_left ? br[other] : br[chosen]);
  o->refs[1] = ref_of(other_left ? br[chosen] : br[other]);
  // Bits 23 to 30 are cleared before the kind goes in, because the object may hold an older value;
  // bit 31 is set and the lower bits are kept.
  o->common.head = (o->common.head & ~(0xFFu << 23)) | (static_cast<uint32_t>(kind) << 23) | (1u << 31);
  o->refByte = static_cast<uint8_t>(kind);
  return 0;
}
