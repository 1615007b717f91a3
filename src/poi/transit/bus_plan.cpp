// Transit plans from the journey search's complete journeys: each leg's
// alternative lines between the same platforms, journeys that only repeat
// another with other lines folded into it, at most 5 plans chosen and sorted
// by the request's preference, and written with ids, metres and minutes.
#include <algorithm>
#include <memory>
#include <vector>

#include "poi/transit/bus_journey.h"
#include "poi/transit/bus_queries.h"

namespace {

// Every choice of one line per leg, counted as a number in mixed radix; far
// beyond any real city's alternatives the enumeration stops.
constexpr int64_t kMaxChoices = 20000;

// A found journey with its interchangeable lines. For leg i, lines[i][0] is the line the search
// chose and slots 1 to lineCount[i] - 1 are alternatives. dropped runs parallel to lines and only
// marks entries, which compact removes later. valid turns false when the whole journey repeats an
// earlier one.
struct Journey {
  TmqBusLabel label;
  int16_t lineCount[kBusMaxLegs];
  int16_t lines[kBusMaxLegs][kBusLineChoices];
  bool dropped[kBusMaxLegs][kBusLineChoices];
  bool valid;
};

using Choice = std::vector<int>;

// Advances c like an odometer with leg 0 turning fastest. With line counts 2 and 3 it goes (0,0),
// (1,0), (0,1), (1,1), (0,2), (1,2), then wraps to all zeros and returns false, so a caller
// starting at zeros sees every combination once.
bool next_choice(const Journey& j, Choice* c) {
  for (int i = 0; i < j.label.legCount; ++i) {
    if (++(*c)[i] < j.lineCount[i]) return true;
    (*c)[i] = 0;
  }
  return false;
}
bool all_zero(const Choice& c) {
  return std::all_of(c.begin(), c.end(), [](int v) { return v == 0; });
}
// Marks every alternative used in the choice, even when the choice was rejected as a combination.
// Slot 0 is never marked, so a leg keeps at least its own line. Nothing moves here, which keeps
// the indexes of a running enumeration valid.
void drop_choice(Journey* j, const Choice& c) {
  for (int i = 0; i < j->label.legCount; ++i)
    if (c[i] != 0) j->dropped[i][c[i]] = true;
}
// Closes the gaps in place and keeps the order; n never passes k, so no unread entry is
// overwritten. The flags of the kept slots are cleared for the next round of marking.
void compact(Journey* j) {
  for (int i = 0; i < j->label.legCount; ++i) {
    int n = 0;
    for (int k = 0; k < j->lineCount[i]; ++k)
      if (!j->dropped[i][k]) j->lines[i][n] = j->lines[i][k], j->dropped[i][n++] = false;
    j->lineCount[i] = static_cast<int16_t>(n);
  }
}

// Service counts from 30 minutes before the first departure. With hours 360 to 1380, times 330 to
// 1380 are in service.
int16_t in_service(int first, int last, int t) {
  if (first < last) return !(t < first - 30 || t > last);
  // Hours that run past midnight leave a gap instead: with first 1320 and last 120, only 121 to
  // 1289 is out of service. Equal first and last times leave no gap, so the line always counts as
  // running.
  return !(last < t && t < first - 30);
}

// The lines other than `line` that run from the boarding platform to the
// alighting platform (boarding before alighting, or on a loop).
int tmq_bus_FindAlternativeLines(const TmqBusPrepared* p, int16_t board, int16_t alight, int16_t line, int16_t* out,
                                 int16_t* count) {
  *count = 0;
  int16_t lines[kBusRefsPerLine];
  int32_t n = 0;
  if (const int r = tmq_bus_GetPlatformLineIndexes(board, lines, &n); r != 0) return r;
  for (int32_t i = 0; i < n; ++i) {
    // The test uses the request's start time for each leg, not the time at which the traveller
    // would reach the boarding platform.
    if (!p->noStartTime) {
      int32_t f = 0, l = 0;
      if (const int r = tmq_bus_GetServiceHours(lines[i], &f, &l); r != 0) return r;
      if (!in_service(f, l, p->startMinute)) continue;
    }
    TmqBusStopRef refs[kBusRefsPerLine], aside{};
    int32_t m = 0;
    bool circular = false;
    if (const int r = tmq_bus_LineRefs(lines[i], refs, &m, &circular, &aside); r != 0) return r;
    bool seen = false, qualifies = false;
    for (int32_t k = 0; k < m; ++k) {
      if (refs[k].platform == board) seen = true;
      if (refs[k].platform == alight) {
        // The scan stops at the first occurrence of the alighting platform, so the boarding
        // platform must have been passed by then. On a loop the order does not matter, since the
        // ride can go on past the end of the list.
        qualifies = seen || circular;
        break;
      }
    }
    if (!qualifies || lines[i] == line) continue;
    // One slot is held back because build_journey writes these results from slot 1, after the
    // leg's own line.
    if (*count >= kBusLineChoices - 1) break;
    out[(*count)++] = static_cast<int16_t>(lines[i]);
  }
  return 0;
}

// The journey's label with the lines of `c` in place of its own.
int tmq_bus_EvaluateVariant(const TmqBusPrepared* p, const Journey& j, const Choice& c, TmqBusLabel* out) {
  *out = TmqBusLabel{};
  out->singleKind = j.label.singleKind;
  out->legCount = j.label.legCount;
  out->walkTotal = j.label.walkTotal;
  out->serviceState = j.label.serviceState;
  // Walking is the same for every variant, so both totals start from the label's walk cost and the
  // loop adds the legs. Service state and single kind are also carried over from the label, not
  // worked out again for the new lines.
  out->totalCost = j.label.walkTotal;
  out->weightedCost = int64_t{j.label.walkTotal} * p->walkWeight;
  std::copy(j.label.walks, j.label.walks + kBusMaxWalks, out->walks);
  for (int i = 0; i < j.label.legCount; ++i) {
    const TmqBusLeg& leg = j.label.legs[i];
    const int16_t line = j.lines[i][c[i]];
    TmqBusLineAttr attr{};
    if (const int r = tmq_bus_ReadLineAttr(line, &attr); r != 0) return r;
    TmqBusStopRef refs[kBusRefsPerLine], aside{};
    int32_t n = 0;
    bool circular = false;
    if (const int r = tmq_bus_LineRefs(line, refs, &n, &circular, &aside); r != 0) return r;
    int32_t b = -1, a = -1;
    for (int32_t k = 0; k < n; ++k) {
      if (refs[k].platform == leg.boardPlatform) b = k;
      if (refs[k].platform == leg.alightPlatform) a = k;
    }
    // -1 means that this line does not serve both platforms. remove_duplicate skips such a
    // variant, whereas it passes other errors up to its caller.
    if (a < 0 || b < 0) return -1;
    // On a loop with the alighting entry earlier in the list, the difference is negative until the
    // values in aside are added. Boarding at 9000 m as stop 12 and alighting at 2000 m as stop 3,
    // with aside holding 10000 and 15, gives -7000 + 10000 = 3000 m and -9 + 15 = 6 stops.
    int32_t d = refs[a].distance - refs[b].distance, stops = refs[a].ordinal - refs[b].ordinal;
    if (circular && a < b) d += aside.distance, stops += aside.ordinal;
    const int kind = attr.kind;
    const int32_t cost = tmq_bus_RideCost(d, kind) + tmq_bus_StopCost(stops, kind) + tmq_bus_WaitCost(kind);
    out->legs[i] = leg;
    out->legs[i].line = line;
    out->legs[i].distance = d;
    out->legs[i].stops = static_cast<int16_t>(stops);
    out->legs[i].cost = cost;
    out->totalCost += cost;
    out->weightedCost += tmq_bus_RideCostWeighted(p, d, kind) + tmq_bus_StopCostWeighted(p, stops, kind) +
                         tmq_bus_WaitCostWeighted(p, kind);
  }
  return 0;
}

void build_journey(const TmqBusPrepared* p, const TmqBusLabel& label, Journey* j) {
  *j = Journey{};
  j->label = label;
  j->valid = true;
  const int legs = label.legCount;
  for (int i = 0; i < legs; ++i) {
    j->lines[i][0] = label.legs[i].line;
    int16_t n = 0;
    // A failed lookup costs the leg its alternatives, not the journey: n returns to 0 and the leg
    // keeps its own line.
    if (tmq_bus_FindAlternativeLines(p, label.legs[i].boardPlatform, label.legs[i].alightPlatform, label.legs[i].line,
                                     &j->lines[i][1], &n) != 0)
      n = 0;
    j->lineCount[i] = static_cast<int16_t>(1 + n);
  }
  // A line offered on two consecutive legs belongs to neither as an alternative.
  for (int i = 0; i + 1 < legs; ++i)
    for (int k = 0; k < j->lineCount[i]; ++k)
      for (int m = 0; m < j->lineCount[i + 1]; ++m) {
        if (j->lines[i][k] != j->lines[i + 1][m]) continue;
        // Slot 0 is spared on both sides, since removing it would change the journey that the
        // search found.
        if (k != 0) j->dropped[i][k] = true;
        if (m != 0) j->dropped[i + 1][m] = true;
        break;
      }
  // The shared lines must be gone before the enumeration below, or they would take part in its
  // variants.
  compact(j);
  // An alternative that makes a better journey than the one found is left out:
  // the search would have found it.
  Choice c(static_cast<size_t>(legs), 0);
  int64_t tried = 0;
  // next_choice runs before the first evaluation, so the all-zero choice, the journey itself, is
  // not compared with itself. Past the limit the remaining alternatives stay in unexamined.
  while (legs > 0 && next_choice(*j, &c) && ++tried < kMaxChoices) {
    TmqBusLabel v{};
    if (tmq_bus_EvaluateVariant(p, *j, c, &v) != 0) continue;
    if (tmq_bus_CompareLabels(&v, &j->label, p->preference) < 0) drop_choice(j, c);
  }
  compact(j);
}

// True when each line chosen in e is also ridden somewhere in the choice of k, whatever the leg
// order.
bool lines_among(const Journey& e, const Choice& ce, const Journey& k, const Choice& ck) {
  for (int i = 0; i < e.label.legCount; ++i) {
    bool found = false;
    for (int m = 0; m < k.label.legCount && !found; ++m) found = k.lines[m][ck[m]] == e.lines[i][ce[i]];
    if (!found) return false;
  }
  return true;
}

// Folds journey k into the earlier journey e where it only repeats it.
int remove_duplicate(const TmqBusPrepared* p, Journey* k, Journey* e) {
  const int kl = k->label.legCount, el = e->label.legCount;
  Choice ck(static_cast<size_t>(kl), 0);
  int64_t tried = 0;
  // The later journey k has more legs. Where a choice of e rides only lines that k's choice also
  // rides, and k's is not better, the extra legs gain nothing: k is invalidated if those were its
  // own lines, otherwise the alternatives involved are marked.
  if (el < kl) {
    do {
      TmqBusLabel kv{};
      // In a do-while loop, continue jumps to the condition, so next_choice still advances and a
      // variant without both platforms is simply skipped.
      if (const int r = tmq_bus_EvaluateVariant(p, *k, ck, &kv); r == -1)
        continue;
      else if (r != 0)
        return r;
      Choice ce(static_cast<size_t>(el), 0);
      do {
        // The count runs over both loops together. Reaching the limit ends the comparison without
        // an error and keeps the marks already made.
        if (++tried > kMaxChoices) return 0;
        TmqBusLabel ev{};
        if (const int r = tmq_bus_EvaluateVariant(p, *e, ce, &ev); r == -1)
          continue;
        else if (r != 0)
          return r;
        if (!lines_among(*e, ce, *k, ck) || tmq_bus_CompareLabels(&kv, &ev, p->preference) < 0) continue;
        if (all_zero(ck)) {
          k->valid = false;
          return 0;
        }
        drop_choice(k, ck);
      } while (next_choice(*e, &ce));
    } while (next_choice(*k, &ck));
    return 0;
  }
  // Here k can only be as long as e or shorter, and a shorter k is never folded into a longer e.
  if (el != kl) return 0;
  do {
    // The pairing: each chosen line of k's legs as the first equal one of e's.
    Choice ce(static_cast<size_t>(el), -1);
    bool paired = true;
    for (int i = 0; i < kl && paired; ++i) {
      for (int m = 0; m < e->lineCount[i] && ce[i] < 0; ++m)
        if (e->lines[i][m] == k->lines[i][ck[i]]) ce[i] = m;
      // Lines are matched leg by leg at the same position. One leg without an equal line in e
      // makes the choice unpaired, and the next choice of k is tried.
      paired = ce[i] >= 0;
    }
    if (!paired) continue;
    if (++tried > kMaxChoices) return 0;
    TmqBusLabel kv{}, ev{};
    if (const int r = tmq_bus_EvaluateVariant(p, *k, ck, &kv); r == -1)
      continue;
    else if (r != 0)
      return r;
    if (const int r = tmq_bus_EvaluateVariant(p, *e, ce, &ev); r == -1)
      continue;
    else if (r != 0)
      return r;
    // A tie counts against k, so of two equal variants the earlier journey keeps its lines.
    const bool kLoses = tmq_bus_CompareLabels(&kv, &ev, p->preference) >= 0;
    Journey* loser = kLoses ? k : e;
    const Choice& lc = kLoses ? ck : ce;
    // An all-zero choice has no alternatives to mark. If k loses with its own lines it is dropped
    // entirely; if e loses with its own lines it is left as it is, because this function never
    // invalidates e.
    if (all_zero(lc)) {
      if (kLoses) {
        k->valid = false;
        return 0;
      }
      continue;
    }
    drop_choice(loser, lc);
  } while (next_choice(*k, &ck));
  return 0;
}

// Service state outranks every preference. There is no second criterion after the preferred one,
// so ties return 0 and the stable sort in tmq_bus_PlanJourney decides their order.
int compare_plans(const Journey& a, const Journey& b, int preference) {
  if (const int s = tmq_bus_CompareServiceStates(a.label.serviceState, b.label.serviceState); s != 0) return s;
  // Used for the rail preference: journeys of single kind 2 come first, then kind 0, then the
  // rest, which includes the bus-only kind 1.
  auto rank = [](int kind) { return kind == 2 ? 0 : (kind == 0 ? 1 : 2); };
  switch (preference) {
    case 0:
      return a.label.legCount - b.label.legCount;
    case 1:
      return a.label.totalCost < b.label.totalCost ? -1 : (a.label.totalCost > b.label.totalCost ? 1 : 0);
    case 2:
      return a.label.walkTotal < b.label.walkTotal ? -1 : (a.label.walkTotal > b.label.walkTotal ? 1 : 0);
    case 3:
      return a.label.weightedCost < b.label.weightedCost ? -1 : (a.label.weightedCost > b.label.weightedCost ? 1 : 0);
    default:
      return rank(a.label.singleKind) - rank(b.label.singleKind);
  }
}

int tmq_bus_WritePlan(const Journey& j, TmqBusPlan* out) {
  const TmqBusLabel& l = j.label;
  out->legCount = l.legCount;
  out->serviceState = l.serviceState;
  for (int i = 0; i < l.legCount; ++i) {
    const TmqBusLeg& g = l.legs[i];
    TmqBusPlanLeg& o = out->legs[i];
    o.distance = g.distance;
    // Rounds to the nearest minute, halves upwards: a cost of 89 gives 119 / 60 = 1 and a cost of
    // 90 gives 120 / 60 = 2.
    o.minutes = static_cast<int16_t>((g.cost + 30) / 60);
    // The leg holds a difference of stop ordinals, so adding 1 counts both ends: from stop 3 to
    // stop 8 is 5 apart and gives 6 stops.
    o.stops = static_cast<int16_t>(g.stops + 1);
    o.lineCount = j.lineCount[i];
    for (int k = 0; k < j.lineCount[i]; ++k)
      if (const int r = tmq_bus_GetLineId(j.lines[i][k], &o.lineIds[k]); r != 0) return r;
    if (const int r = tmq_bus_GetStopId(g.boardStop, &o.boardStop); r != 0) return r;
    if (const int r = tmq_bus_GetPlatformId(g.boardPlatform, &o.boardPlatform); r != 0) return r;
    if (const int r = tmq_bus_GetStopId(g.alightStop, &o.alightStop); r != 0) return r;
    if (const int r = tmq_bus_GetPlatformId(g.alightPlatform, &o.alightPlatform); r != 0) return r;
  }
  // A journey has one walk more than it has legs: before the first, between legs and after the
  // last.
  for (int i = 0; i <= l.legCount && i < kBusMaxWalks; ++i) {
    out->walks[i].minutes = static_cast<int16_t>((l.walks[i].cost + 30) / 60);
    out->walks[i].distance = l.walks[i].distance;
    out->walks[i].count = 0;
  }
  return 0;
}

}  // namespace

// plans needs room for kBusMaxPlans entries. *count stays 0 until every plan is written, so after
// an error the array must not be read even if some entries were filled.
int tmq_bus_PlanJourney(const TmqBusPlanRequest* request, TmqBusPlan* plans, int16_t* count) {
  if (count != nullptr) *count = 0;
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (plans == nullptr || count == nullptr) return kBusBadRequest;
  auto p = std::make_unique<TmqBusPrepared>();
  if (const int r = tmq_bus_PreparePlan(request, p.get()); r != 0) return r;
  std::vector<TmqBusLabel> labels(kBusResultLabels);
  int16_t found = 0;
  if (const int r = tmq_bus_SearchJourneys(p.get(), labels.data(), &found); r != 0) return r;
  std::vector<Journey> journeys(static_cast<size_t>(found));
  // All journeys get their alternatives before any are compared, because the folding step works on
  // the alternatives of both sides.
  for (int i = 0; i < found; ++i) build_journey(p.get(), labels[i], &journeys[i]);
  for (int k = 1; k < found; ++k)
    for (int e = 0; e < k && journeys[k].valid; ++e)
      if (const int r = remove_duplicate(p.get(), &journeys[k], &journeys[e]); r != 0) return r;
  std::vector<Journey> kept;
  // Marks left by remove_duplicate take effect only here, after the last comparison.
  for (Journey& j : journeys)
    if (j.valid) compact(&j), kept.push_back(j);
  // At most 5 plans: with the rail preference no bus-only journey, and with
  // mixed modes at most 3 journeys that are not bus-only.
  std::vector<const Journey*> chosen;
  int mixed = 0;
  // Plans are picked in the search's order and sorted afterwards, so the preference orders the
  // chosen plans but does not bring in a later journey once the limit is reached. chosen points
  // into kept, which must not grow from here on.
  for (const Journey& j : kept) {
    if (chosen.size() >= static_cast<size_t>(kBusMaxPlans)) break;
    const bool bus = j.label.singleKind == 1;
    if (p->preference == 4 && bus) continue;
    if (p->mode != 2 && p->preference != 4 && !bus) {
      if (mixed >= 3) continue;
      ++mixed;
    }
    chosen.push_back(&j);
  }
  // Stable insertion sort: equal plans keep the search's order.
  for (size_t i = 1; i < chosen.size(); ++i)
    for (size_t k = i; k > 0 && compare_plans(*chosen[k], *chosen[k - 1], p->preference) < 0; --k)
      std::swap(chosen[k], chosen[k - 1]);
  for (size_t i = 0; i < chosen.size(); ++i)
    if (const int r = tmq_bus_WritePlan(*chosen[i], &plans[i]); r != 0) return r;
  *count = static_cast<int16_t>(chosen.size());
  return 0;
}
