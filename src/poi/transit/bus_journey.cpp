// The transit journey search: the request's checks, the start and end stops
// near the two points, the costs of rides, stops, waits and walks, and the
// round-based label search that rides lines from the reached stops and walks
// to the stops around them, keeping a few partial journeys per stop.
#include "poi/transit/bus_journey.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "poi/transit/bus_queries.h"
#include "util/geodesy.h"

namespace {

// Walk distances are stored in int16 fields, so the 30000 m ceiling keeps them under 32767. The
// other two values replace a request limit of 0.
constexpr int32_t kDefaultWalk = 2000, kDefaultTransfer = 500, kMaxWalk = 30000;
constexpr int32_t kLineRefsRead = 2048;

struct DefaultWeights {
  int32_t ride, walk, wait;
};
// Indexed by the preference, 0 to 4, in thousandths: preference 2 counts a walked metre at 2000,
// twice its plain cost, and preference 4 triples the cost of kind-1 rides.
constexpr DefaultWeights kDefaults[5] = {
    {1000, 1200, 1500}, {1000, 1100, 1000}, {1000, 2000, 1000}, {1200, 1300, 1100}, {3000, 1100, 1000}};

// A request weight of 0 means "use the default"; 1.5 becomes 1500. The caller has already limited
// w to 100, so the product fits an int32.
int32_t weight(float w, int32_t fallback) { return w > 0 ? static_cast<int32_t>(w * 1000.0f) : fallback; }

// What the search knows about one stop. `labels` is sorted best first; `active` marks stops to
// extend in the current round and `reached` collects those for the next one, so a round does not
// start from stops it has just found.
struct StopState {
  TmqBusLabel labels[kBusStopLabels];
  int16_t count, kind1;
  int16_t active, reached, reachedAtAll;
  int16_t role;  // 0 none, 1 start, 2 end
  // The view shares the label array but copies the two counts, so after an insert through it
  // take() has to write the counts back. Without that the stop would keep its old length over
  // changed labels.
  TmqBusLabelList list() { return {labels, count, kind1, kBusStopLabels}; }
  void take(const TmqBusLabelList& l) { count = l.count, kind1 = l.kind1; }
};

// Two labels without legs count as the same, so the insert rule leaves one unridden label at a
// start stop even when that stop is a candidate twice.
bool same_lines(const TmqBusLabel& a, const TmqBusLabel& b) {
  if (a.legCount != b.legCount) return false;
  for (int i = 0; i < a.legCount; ++i)
    if (a.legs[i].line != b.legs[i].line) return false;
  return true;
}
bool same_platforms(const TmqBusLabel& a, const TmqBusLabel& b) {
  if (a.legCount != b.legCount) return false;
  for (int i = 0; i < a.legCount; ++i)
    if (a.legs[i].boardPlatform != b.legs[i].boardPlatform || a.legs[i].alightPlatform != b.legs[i].alightPlatform)
      return false;
  return true;
}
// Order and repetition are ignored: lines {5} lie within {9, 5}. A label without legs lies within
// every other, which is why InsertLabel asks for at least one leg first.
bool lines_within(const TmqBusLabel& inner, const TmqBusLabel& outer) {
  for (int i = 0; i < inner.legCount; ++i) {
    bool found = false;
    for (int k = 0; k < outer.legCount && !found; ++k) found = outer.legs[k].line == inner.legs[i].line;
    if (!found) return false;
  }
  return true;
}

void remove_at(TmqBusLabelList* l, int i) {
  // Has to come before the move, which overwrites the label whose kind is being counted.
  if (l->labels[i].singleKind == 1) --l->kind1;
  std::memmove(&l->labels[i], &l->labels[i + 1], sizeof(TmqBusLabel) * static_cast<size_t>(l->count - i - 1));
  --l->count;
}
// The caller must have made room: the tail moves up one place, so count has to be below capacity
// on entry.
void insert_at(TmqBusLabelList* l, int i, const TmqBusLabel& label) {
  std::memmove(&l->labels[i + 1], &l->labels[i], sizeof(TmqBusLabel) * static_cast<size_t>(l->count - i));
  l->labels[i] = label;
  ++l->count;
  if (label.singleKind == 1) ++l->kind1;
}
// The first position whose label the new one comes before.
int position_of(const TmqBusLabel& label, const TmqBusLabelList& l, int preference) {
  // Upper-bound search: a label that ties with the one looked at goes behind it, so earlier finds
  // keep their place.
  int lo = 0, hi = l.count;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (tmq_bus_CompareLabels(&label, &l.labels[mid], preference) < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

int sign(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Round-based search for one request. Start stops are seeded with their walk, then ride rounds add
// one leg to each label with the right number of legs, with a walk round between two ride rounds.
// Journeys that alight at a destination stop are gathered in results_, whose last entry in turn
// prunes the labels still being extended.
class Search {
 public:
  Search(const TmqBusPrepared* p, TmqBusLabel* results) : p_(p), results_{results, 0, 0, kBusResultLabels} {}

  // Owns the stop states for the length of the call. When a round fails, the count of results
  // found so far is still written beside the error code; a failed allocation returns before the
  // count is touched.
  int run(int16_t* count) {
    // Labels name stops by int16 indexes.
    const int32_t stops = std::min<int32_t>(tmq_bus_Context()->block.stopCount, INT16_MAX + 1);
    // The trailing parentheses zero every count, flag and role, which the rounds rely on.
    states_ = new (std::nothrow) StopState[static_cast<size_t>(stops)]();
    if (states_ == nullptr) return -1;
    stopCount_ = stops;
    int r = start();
    for (int round = 0; r == 0 && round < kBusMaxLegs; ++round) {
      // With the ride preference, two ride rounds (at most one change) are enough once the result
      // list is full; other preferences go on to five legs.
      if (round >= 2 && p_->preference == 0 && results_full()) break;
      // No walk round precedes the first ride because the walk to the start stop is already in
      // walks[0].
      if (round > 0) r = walk_round(round);
      if (r == 0) r = ride_round(round);
    }
    delete[] states_;
    *count = results_.count;
    return r;
  }

 private:
  bool results_full() const { return results_.count >= kBusResultLabels && results_.kind1 >= 2; }
  // With 20 results of which 2 are of single kind 1, a label that does not
  // come before the last result is not followed further.
  bool beaten(const TmqBusLabel& l) const {
    return results_full() && tmq_bus_CompareLabels(&l, &results_.labels[kBusResultLabels - 1], p_->preference) >= 0;
  }

  int start() {
    for (int i = 0; i < p_->originCount; ++i) {
      const TmqBusCandidate& c = p_->origins[i];
      if (c.stop < 0 || c.stop >= stopCount_) continue;
      int16_t kind = 0;
      if (const int r = tmq_bus_GetStopKind(c.stop, &kind); r != 0) return r;
      StopState& s = states_[c.stop];
      TmqBusLabel l{};
      // A walked metre costs one unit, the same unit as the ride's seconds: 500 m adds 500 to the
      // total and, at a weight of 1200, 600000 to the weighted cost.
      l.walks[0] = {c.distance, c.distance};
      l.walkTotal = l.totalCost = c.distance;
      l.weightedCost = int64_t{c.distance} * p_->walkWeight;
      // The start stop's kind is the first guess; the first ride of another kind turns it to 0.
      l.singleKind = kind;
      TmqBusLabelList list = s.list();
      tmq_bus_InsertLabel(&l, &list, p_);
      s.count = list.count;  // a start stop's count of kind-1 labels stays 0
      s.active = 1;
      s.role = 1;
    }
    // Runs after the origins, so a stop on both lists ends as an end stop but keeps its start
    // label.
    for (int i = 0; i < p_->destinationCount; ++i)
      if (p_->destinations[i].stop >= 0 && p_->destinations[i].stop < stopCount_)
        states_[p_->destinations[i].stop].role = 2;
    return 0;
  }

  // `legs` is the number of rides the labels to extend already have. Labels inserted during the
  // loop have one more, so stops visited later in the same pass do not ride them on.
  int ride_round(int legs) {
    std::vector<int16_t> lines(kBusLinesPerStop);
    for (int32_t b = 0; b < stopCount_; ++b) {
      if (!searched(b)) continue;
      const int n = tmq_bus_CollectStopLines(b, p_->mode, lines.data(), kBusLinesPerStop);
      if (n < 0) return n;
      for (int i = 0; i < n; ++i)
        if (const int r = ride_line(b, lines[i], legs); r != 0) return r;
    }
    for (int32_t s = 0; s < stopCount_; ++s) {
      StopState& st = states_[s];
      if (st.reached) st.reachedAtAll = 1;
      // Replaces the old set: stops not reached by this round's rides drop out of the next walk
      // and ride rounds.
      st.active = st.reached;
      st.reached = 0;
    }
    return 0;
  }

  int walk_round(int legs) {
    for (int32_t a = 0; a < stopCount_; ++a)
      if (searched(a))
        if (const int r = walk_from(a, legs); r != 0) return r;
    for (int32_t s = 0; s < stopCount_; ++s) {
      // Adds to the set instead of replacing it, so a stop reached by riding can be boarded at
      // directly as well as after a walk.
      states_[s].active |= states_[s].reached;
      states_[s].reached = 0;
    }
    return 0;
  }

  bool searched(int32_t s) const {
    const StopState& st = states_[s];
    // The list is sorted, so when its first label cannot improve the results none of the rest is
    // tried either.
    return st.active && st.count > 0 && !beaten(st.labels[0]);
  }

  // Hands each label of stop `from` as it was (a target may be that stop) to
  // `relax` for stop `first` and each of `at`'s linked stops, marking them
  // reached in this round.
  template <typename Relax>
  void spread(int32_t from, int32_t first, const TmqBusStopRecord& at, Relax relax) {
    TmqBusLabel own[kBusStopLabels];
    const int owned = states_[from].count;
    std::copy(states_[from].labels, states_[from].labels + owned, own);
    // Index -1 stands for `first`; the linked stops follow and get the same label, with no walk
    // added between them.
    for (int t = -1; t < at.linkedCount; ++t) {
      const int32_t target = t < 0 ? first : at.linked[t];
      if (target >= stopCount_) continue;
      StopState& ts = states_[target];
      // Set even if no label is accepted here. Such a stop is looked at again next round, where
      // the leg-count test passes over its old labels.
      ts.reached = 1;
      for (int i = 0; i < owned; ++i) {
        if (beaten(own[i])) break;
        relax(own[i], target, ts);
      }
    }
  }

  // Rides one line from stop b to the stops after it, going once round on a circular line: with 10
  // references and b at 7 the order is 8, 9, 0 to 6. Finished journeys are collected apart and
  // merged at the end, so the pruning limit stays steady during the ride. A line whose kept
  // references lack b adds nothing.
  int ride_line(int32_t b, int16_t line, int legs) {
    TmqBusStopRef refs[kBusRefsPerLine], aside{};
    int32_t n = 0;
    bool circular = false;
    if (const int r = tmq_bus_LineRefs(line, refs, &n, &circular, &aside); r != 0) return r;
    int32_t board = -1;
    for (int32_t i = 0; i < n && board < 0; ++i)
      if (refs[i].stop == b) board = i;
    if (board < 0) return 0;
    TmqBusLabel collectedLabels[kBusRideLabels];
    TmqBusLabelList collected{collectedLabels, 0, 0, kBusRideLabels};
    for (int32_t h = 1, at = board; h < n; ++h) {
      int32_t l = board + h;
      if (l >= n) {
        if (!circular) break;
        l %= n;
      }
      if (refs[l].stop == b) {
        // Later stops are then measured from this nearer call, which gives the shorter ride.
        at = l;  // boarded again further on
        continue;
      }
      if (!refs[l].inService) continue;
      const TmqBusStopRef& from = refs[at];
      int32_t j = refs[l].ordinal - from.ordinal;
      int64_t d = int64_t{refs[l].distance} - from.distance;
      // Past the wrap the target's figures are smaller than the boarding ones, so the closing
      // reference's are added. With a closing distance of 12000, from 9000 to 2000 gives 2000 -
      // 9000 + 12000 = 5000 m.
      if (l < at) j += aside.ordinal, d += aside.distance;
      // Distances along the line that differ by more than the int range are
      // damaged data: that stop is not ridden to.
      if (d < INT32_MIN || d > INT32_MAX) continue;
      if (const int r = relax_ride(from, refs[l], line, j, static_cast<int32_t>(d), legs, &collected); r != 0)
        return r;
    }
    for (int i = 0; i < collected.count; ++i) tmq_bus_InsertLabel(&collected.labels[i], &results_, p_);
    return 0;
  }

  // Prices one ride, then extends the labels of the boarding stop to the alighting stop and its
  // linked stops. The price is the same for all of them, so it is worked out once before spread().
  int relax_ride(const TmqBusStopRef& from, const TmqBusStopRef& to, int16_t line, int32_t j, int32_t d, int legs,
                 TmqBusLabelList* collected) {
    TmqBusLineAttr attr{};
    if (const int r = tmq_bus_ReadLineAttr(line, &attr); r != 0) return r;
    const int kind = attr.kind;
    int16_t state = 0;
    if (const int r = tmq_bus_LineServiceState(p_, line, &state); r != 0) return r;
    TmqBusStopRecord alight{};
    if (const int r = tmq_bus_ReadStop(to.stop, &alight); r != 0) return r;
    const int32_t cost = tmq_bus_RideCost(d, kind) + tmq_bus_StopCost(j, kind) + tmq_bus_WaitCost(kind);
    const int64_t weighted = tmq_bus_RideCostWeighted(p_, d, kind) + tmq_bus_StopCostWeighted(p_, j, kind) +
                             tmq_bus_WaitCostWeighted(p_, kind);
    spread(from.stop, to.stop, alight, [&](const TmqBusLabel& old, int32_t target, StopState& ts) {
      // Skips labels from other rounds, and a change back onto the line just ridden.
      if (old.legCount != legs || (legs > 0 && old.legs[legs - 1].line == line)) return;
      TmqBusLabel nl = old;
      nl.legs[legs] = {d,
                       static_cast<int16_t>(j),
                       cost,
                       line,
                       static_cast<int16_t>(from.stop),
                       static_cast<int16_t>(from.platform),
                       static_cast<int16_t>(to.stop),
                       static_cast<int16_t>(to.platform)};
      nl.legCount = static_cast<int16_t>(legs + 1);
      // The journey carries the highest state number among its lines.
      nl.serviceState = std::max(nl.serviceState, state);
      // The kind survives while every ride matches it; after one mismatch it stays 0, since a line
      // of kind 0 is the sole match left.
      if (nl.singleKind != kind) nl.singleKind = 0;
      nl.totalCost += cost;
      nl.weightedCost += weighted;
      // A zero here tells the next walk round that the label has not walked since this leg.
      nl.walks[legs + 1] = {0, 0};
      TmqBusLabelList list = ts.list();
      if (ts.role != 2) {
        // A change has to save walking: the new label is dropped if one of the same single kind
        // with fewer legs walks less than 1000 m more. With 1500 m on the old label, a new one
        // with 800 m is dropped (700) and one with 400 m is kept (1100).
        const bool dominated = std::any_of(ts.labels, ts.labels + ts.count, [&](const TmqBusLabel& x) {
          return x.singleKind == nl.singleKind && x.legCount < nl.legCount && x.walkTotal - nl.walkTotal < 1000;
        });
        if (!dominated) tmq_bus_InsertLabel(&nl, &list, p_);
        ts.take(list);
        return;
      }
      // The label is kept without the final walk so that it can still be ridden on; the walk to
      // the end point is added below, for the collected journey.
      tmq_bus_InsertLabel(&nl, &list, p_);
      ts.take(list);
      for (int k = 0; k < p_->destinationCount; ++k) {
        if (p_->destinations[k].stop != target) continue;
        const int16_t m = p_->destinations[k].distance;
        nl.walkTotal += m;
        nl.totalCost += m;
        nl.weightedCost += int64_t{m} * p_->walkWeight;
        nl.walks[legs + 1] = {m, m};
        tmq_bus_InsertLabel(&nl, collected, p_);
        // The first entry for the stop decides; expanding linked stops can list a stop twice.
        break;
      }
    });
    return 0;
  }

  // Finds the stops within the transfer limit without measuring them all: stops in the x band are
  // marked, those of them also in the y band are measured, and the ones nearer than the limit are
  // relaxed.
  int walk_from(int32_t a, int legs) {
    const TmqBusContext* c = tmq_bus_Context();
    int32_t x = 0, y = 0, ux = 0, uy = 0;
    if (const int r = tmq_bus_GetStopPosition(a, &x, &y); r != 0) return r;
    if (tmq_geo_LatScale(x, y, &ux, &uy) != 0 || ux <= 0 || uy <= 0) return -1;
    // Held in 64 bits so that the limit times the map units per metre does not overflow.
    const int64_t w = p_->transferLimit;
    // Both ends are inclusive. The index must be sorted by key and hold an entry for each of the
    // stopCount_ stops.
    auto range = [&](const TmqBusPosition* by, int64_t centre, int64_t units) {
      const int64_t lo = centre - w * units, hi = centre + w * units;
      const TmqBusPosition* end = by + stopCount_;
      const TmqBusPosition* first =
          std::lower_bound(by, end, lo, [](const TmqBusPosition& e, int64_t v) { return e.key < v; });
      const TmqBusPosition* last =
          std::upper_bound(first, end, hi, [](int64_t v, const TmqBusPosition& e) { return v < e.key; });
      return std::make_pair(first, last);
    };
    std::vector<bool> marked(static_cast<size_t>(stopCount_), false);
    const auto [xf, xl] = range(c->byX, x, ux);
    for (const TmqBusPosition* e = xf; e < xl; ++e)
      if (e->stop >= 0 && e->stop < stopCount_) marked[e->stop] = true;
    const auto [yf, yl] = range(c->byY, y, uy);
    for (const TmqBusPosition* e = yf; e < yl; ++e) {
      const int32_t s = e->stop;
      // End stops are reached by riding: their own candidate distance already covers the walk to
      // the point.
      if (s < 0 || s >= stopCount_ || !marked[s] || states_[s].role == 2) continue;
      int32_t sx = 0, sy = 0, m = 0;
      if (const int r = tmq_bus_GetStopPosition(s, &sx, &sy); r != 0) return r;
      if (tmq_bus_MetreDistance(x, y, sx, sy, &m) != 0) return -1;
      if (m < w)
        if (const int r = relax_walk(a, s, static_cast<int16_t>(m), legs); r != 0) return r;
    }
    return 0;
  }

  int relax_walk(int32_t a, int32_t s, int16_t m, int legs) {
    TmqBusStopRecord stop{};
    if (const int r = tmq_bus_ReadStop(s, &stop); r != 0) return r;
    // Returning before spread() also keeps the linked stops of a wrong-kind stop from being marked
    // reached.
    if (p_->mode != 0 && p_->mode != stop.kind) return 0;
    spread(a, s, stop, [&](const TmqBusLabel& old, int32_t, StopState& ts) {
      // One walk per transfer: a label that walked in this round stays.
      if (old.legCount != legs || old.walks[legs].distance != 0) return;
      TmqBusLabel nl = old;
      nl.walkTotal += m;
      nl.totalCost += m;
      nl.weightedCost += int64_t{m} * p_->walkWeight;
      // Slot `legs` is the walk between the last ride and the next one; slot 0 is the walk from
      // the origin.
      nl.walks[legs] = {m, m};
      TmqBusLabelList list = ts.list();
      tmq_bus_InsertLabel(&nl, &list, p_);
      ts.take(list);
    });
    return 0;
  }

  const TmqBusPrepared* p_;
  TmqBusLabelList results_;
  StopState* states_ = nullptr;
  int32_t stopCount_ = 0;
};

// Candidates near a point: with a mode its stops only, else up to 50 rail
// stops before the buses.
int near_candidates(const TmqBusPrepared* p, int32_t x, int32_t y, TmqBusCandidate* out, int16_t* count) {
  // The second query writes behind the first: 12 rail stops leave 88 places for buses.
  TmqBusNearStop near[kBusMaxCandidates];
  int n = 0;
  if (p->mode != 0) {
    n = tmq_bus_CollectNearStops(x, y, p->walkLimit, 1000, nullptr, p->mode, near, kBusMaxCandidates);
    if (n < 0) return n;
  } else {
    n = tmq_bus_CollectNearStops(x, y, p->walkLimit, 0, nullptr, 2, near, 50);
    if (n < 0) return n;
    const int m = tmq_bus_CollectNearStops(x, y, p->walkLimit, 1000, nullptr, 1, near + n, kBusMaxCandidates - n);
    if (m < 0) return m;
    n += m;
  }
  for (int i = 0; i < n; ++i) out[i] = {near[i].stop, static_cast<int16_t>(near[i].distance)};
  *count = static_cast<int16_t>(n);
  return 0;
}

// Stops named by id get distance 0, so no walk is charged. One id that cannot be found fails the
// whole request.
int id_candidates(const int32_t* ids, int16_t n, TmqBusCandidate* out, int16_t* count) {
  for (int i = 0; i < n; ++i) {
    int32_t index = 0;
    if (const int r = tmq_bus_FindStopIndex(ids[i], &index); r != 0) return r;
    if (index > INT16_MAX) return -1;
    out[i] = {static_cast<int16_t>(index), 0};
  }
  *count = n;
  return 0;
}

// Closes the gap and keeps the order, so a caller walking forward must stay on the same index.
void drop(TmqBusCandidate* list, int16_t* count, int i) {
  std::copy(list + i + 1, list + *count, list + i);
  --*count;
}

// Each candidate followed by its linked stops, at their own distances.
int expand(TmqBusCandidate* list, int16_t* count, int32_t x, int32_t y) {
  TmqBusCandidate out[kBusMaxCandidates];
  int n = 0;
  for (int i = 0; i < *count; ++i) {
    TmqBusStopRecord s{};
    if (const int r = tmq_bus_ReadStop(list[i].stop, &s); r != 0) return r;
    // A candidate goes in together with all its linked stops or not at all: at 95 entries one with
    // 5 links would make 101, and the expansion ends there.
    if (n + 1 + s.linkedCount > kBusMaxCandidates) break;
    out[n++] = list[i];
    for (int k = 0; k < s.linkedCount; ++k) {
      if (s.linked[k] > INT16_MAX) return -1;
      int32_t lx = 0, ly = 0, m = 0;
      if (const int r = tmq_bus_GetStopPosition(s.linked[k], &lx, &ly); r != 0) return r;
      if (tmq_bus_MetreDistance(x, y, lx, ly, &m) != 0) return -1;
      // A linked stop may lie beyond the walking limit, so its distance is capped to fit the int16
      // field.
      out[n++] = {static_cast<int16_t>(s.linked[k]), static_cast<int16_t>(std::min(m, kMaxWalk))};
    }
  }
  std::copy(out, out + n, list);
  *count = static_cast<int16_t>(n);
  return 0;
}

}  // namespace

// Whole seconds at 7 m/s for kind 1 and 14 m/s otherwise. A kind-1 ride of 7000 m and 5 stops
// costs 1000 + 50 + 600 = 1650; the same ride on another kind costs 500 + 200 + 360 = 1060.
int32_t tmq_bus_RideCost(int32_t d, int kind) { return kind == 1 ? d / 7 : d / 14; }
int32_t tmq_bus_StopCost(int32_t j, int kind) { return kind == 1 ? j * 10 : j * 40; }
int32_t tmq_bus_WaitCost(int kind) { return kind == 1 ? 600 : 360; }
int64_t tmq_bus_RideCostWeighted(const TmqBusPrepared* p, int32_t d, int kind) {
  // The ride weight applies to kind 1; other kinds ride at 1000, the neutral value, so raising it
  // shifts journeys away from kind 1.
  return int64_t{tmq_bus_RideCost(d, kind)} * (kind == 1 ? p->rideWeight : 1000);
}
int64_t tmq_bus_StopCostWeighted(const TmqBusPrepared* p, int32_t j, int kind) {
  return int64_t{tmq_bus_StopCost(j, kind)} * p->stopWeight;
}
int64_t tmq_bus_WaitCostWeighted(const TmqBusPrepared* p, int kind) {
  return int64_t{tmq_bus_WaitCost(kind)} * p->waitWeight;
}

int tmq_bus_LineServiceState(const TmqBusPrepared* p, int32_t line, int16_t* state) {
  *state = 0;
  if (p->noStartTime) return 0;
  int32_t f = 0, l = 0;
  if (const int r = tmq_bus_GetServiceHours(line, &f, &l); r != 0) return r;
  const int32_t t = p->startMinute;
  // Service within one day. With hours 300 to 1440, minute 280 gives 1, 200 gives 3, 1436 gives 2
  // and 600 gives 0.
  if (f < l) {
    if (t < f)
      *state = f - t <= 30 ? 1 : 3;
    else if (t > l)
      *state = 3;
    else
      *state = l - t > 5 ? 0 : 2;
  } else if (l < t && t < f) {
    *state = f - t <= 30 ? 1 : 3;
  } else if (t >= f && t > l) {
    *state = l + 1440 - t > 5 ? 0 : 2;
  } else {
    *state = l - t > 5 ? 0 : 2;
  }
  return 0;
}

// State 0 comes before all others and state 2 after all others.
int tmq_bus_CompareServiceStates(int a, int b) {
  if (a == b) return 0;
  if (a == 0) return -1;
  if (b == 0) return 1;
  if (a == 2) return 1;
  return -1;  // b is 2, or neither is: the first operand wins
}

// Service state decides first; then the tests for the preference are taken in order and the first
// that is not a tie settles it. Margins make small differences ties, so a lesser gain in cost does
// not outweigh fewer legs. A return of 0 means no test separates the two, which InsertLabel takes
// as "not better".
int tmq_bus_CompareLabels(const TmqBusLabel* a, const TmqBusLabel* b, int preference) {
  if (const int s = tmq_bus_CompareServiceStates(a->serviceState, b->serviceState); s != 0) return s;
  auto cheaper = [&](int r) {
    // The ratio is r to 10: with r = 12, 1000 against 1100 is a tie (12000 is not below 11000),
    // while 1000 against 1300 wins.
    if (a->weightedCost < b->weightedCost && a->weightedCost * r < b->weightedCost * 10) return -1;
    if (b->weightedCost < a->weightedCost && b->weightedCost * r < a->weightedCost * 10) return 1;
    return 0;
  };
  // The lead has to exceed the margin: at 600, totals of 1200 and 1800 tie, and 1200 against 1801
  // wins.
  auto by_more = [](int64_t x, int64_t y, int64_t margin) { return x + margin < y ? -1 : (y + margin < x ? 1 : 0); };
  auto total = [&](int margin) { return by_more(a->totalCost, b->totalCost, margin); };
  auto walking = [&](int margin) { return by_more(a->walkTotal, b->walkTotal, margin); };
  auto legs = [&] { return sign(a->legCount, b->legCount); };
  auto lower_total = [&] { return sign(a->totalCost, b->totalCost); };
  int tests[6] = {};
  switch (preference) {
    case 0:
      tests[0] = cheaper(12), tests[1] = total(600), tests[2] = legs(), tests[3] = walking(300);
      tests[4] = lower_total();
      break;
    case 1:
      tests[0] = cheaper(11), tests[1] = total(60), tests[2] = legs(), tests[3] = walking(300);
      tests[4] = lower_total();
      break;
    case 2:
      // Walking is tested twice, first for a large gap above 1000 m, then above 100 m once the
      // costs have tied.
      tests[0] = walking(1000), tests[1] = cheaper(12), tests[2] = total(600), tests[3] = walking(100);
      tests[4] = legs(), tests[5] = lower_total();
      break;
    case 4:
      // Labels of single kind 1 go behind all others in the same service state, whatever they
      // cost; the rest follows the default tests.
      if ((a->singleKind == 1) != (b->singleKind == 1)) return a->singleKind == 1 ? 1 : -1;
      [[fallthrough]];
    default:
      tests[0] = cheaper(11), tests[1] = total(300), tests[2] = legs(), tests[3] = walking(300);
      tests[4] = lower_total();
      break;
  }
  for (int t : tests)
    if (t != 0) return t;
  return 0;
}

// Keeps a list sorted, within capacity and without near copies, while holding places for up to two
// kind-1 labels so that the other kinds do not crowd them out. The steps build on each other:
// rejection by a simpler journey, replacement of a copy, then the choice of which label gives way.
int tmq_bus_InsertLabel(const TmqBusLabel* label, TmqBusLabelList* l, const TmqBusPrepared* p) {
  const int pref = p->preference;
  const TmqBusLabel& n = *label;
  // More changes must pay off: if a kept journey rides line A alone, one riding A and then B has
  // to compare better to get in.
  for (int i = 0; i < l->count; ++i) {
    const TmqBusLabel& x = l->labels[i];
    if (x.legCount >= 1 && x.legCount < n.legCount && lines_within(x, n) && tmq_bus_CompareLabels(&n, &x, pref) >= 0)
      return 0;
  }
  // One pass matches the lines, the next the platforms. A tie keeps the label already there; a
  // better one replaces it.
  for (auto same : {same_lines, same_platforms}) {
    for (int i = 0; i < l->count; ++i) {
      if (!same(l->labels[i], n)) continue;
      if (tmq_bus_CompareLabels(&n, &l->labels[i], pref) >= 0) return 0;
      remove_at(l, i);
      break;
    }
  }
  const bool full = l->count >= l->capacity;
  // Makes room for a kind-1 label by dropping the last label of another kind, even if that one
  // compares better.
  if (full && n.singleKind == 1 && l->kind1 < 2) {
    for (int i = l->count - 1; i >= 0; --i)
      if (l->labels[i].singleKind != 1) {
        remove_at(l, i);
        break;
      }
  }
  const bool stillFull = l->count >= l->capacity;
  if (!stillFull || n.singleKind == 1 || l->count == 0 || l->labels[l->count - 1].singleKind != 1 || l->kind1 > 2 ||
      p->mode != 0) {
    // The position is found before the tail is dropped and stays valid, since it is at most the
    // last slot.
    const int at = position_of(n, *l, pref);
    if (at >= l->capacity) return 0;
    if (stillFull) remove_at(l, l->count - 1);
    insert_at(l, at, n);
    return 1;
  }
  // A full list whose tail holds its few kind-1 labels: they keep their places
  // and the last other label gives way.
  for (int i = l->count - 1; i >= 0; --i) {
    // The new label must beat each kind-1 label it passes as well as the one it replaces.
    if (tmq_bus_CompareLabels(&n, &l->labels[i], pref) >= 0) return 0;
    if (l->labels[i].singleKind == 1) continue;
    remove_at(l, i);
    // The position is searched again because the removal shifted the labels behind it.
    insert_at(l, position_of(n, *l, pref), n);
    return 1;
  }
  return 0;
}

// Reads more references than it keeps, then cuts to the limit before testing for a loop. `aside`
// is written for a circular line alone, so callers clear it beforehand.
int tmq_bus_LineRefs(int32_t line, TmqBusStopRef* refs, int32_t* count, bool* circular, TmqBusStopRef* aside) {
  std::vector<TmqBusStopRef> all(kLineRefsRead);
  int32_t n = 0;
  if (const int r = tmq_bus_GetLineStopRefs(line, all.data(), kLineRefsRead, &n); r != 0) return r;
  n = std::min(n, kBusRefsPerLine);
  std::copy(all.begin(), all.begin() + n, refs);
  *circular = n > 1 && refs[n - 1].stop == refs[0].stop;
  // The closing reference leaves the count, so the first stop is not listed twice, but its ordinal
  // and distance still give the length of the loop.
  if (*circular) *aside = refs[--n];
  *count = n;
  return 0;
}

// Checks the request, fills in defaults and finds the candidate stops of both ends. Overlaps are
// settled before the linked stops are added, because afterwards each stop would meet its own links
// in the lists.
int tmq_bus_PreparePlan(const TmqBusPlanRequest* q, TmqBusPrepared* out) {
  if (q == nullptr || out == nullptr) return kBusBadRequest;
  if (q->originCount < 0 || q->destinationCount < 0 || q->originCount > kBusMaxCandidates ||
      q->destinationCount > kBusMaxCandidates)
    return kBusBadRequest;
  if (q->walkLimit < 0 || q->walkLimit > kMaxWalk || q->transferLimit < 0) return kBusBadRequest;
  // A negative start minute is accepted when the request says it has no start time.
  if ((q->startMinute < 0 && q->noStartTime == 0) || q->startMinute > 1440) return kBusBadRequest;
  if (q->mode < 0 || q->mode > 5 || q->preference < 0 || q->preference > 4) return kBusBadRequest;
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  for (float w : q->weights)
    if (!(w >= 0 && w <= 100)) return kBusBadRequest;
  int32_t ux = 0, uy = 0;
  // Called for its result code: a point it cannot scale is refused even when the stops are given
  // by id. The units are not used here.
  if (tmq_geo_LatScale(q->originX, q->originY, &ux, &uy) != 0 ||
      tmq_geo_LatScale(q->destinationX, q->destinationY, &ux, &uy) != 0)
    return -1;
  *out = TmqBusPrepared{};
  out->originX = q->originX, out->originY = q->originY;
  out->destinationX = q->destinationX, out->destinationY = q->destinationY;
  out->walkLimit = q->walkLimit == 0 ? kDefaultWalk : q->walkLimit;
  out->transferLimit = q->transferLimit == 0 ? kDefaultTransfer : q->transferLimit;
  out->startMinute = q->startMinute, out->noStartTime = q->noStartTime;
  out->mode = q->mode, out->preference = q->preference;
  const DefaultWeights& d = kDefaults[q->preference];
  out->rideWeight = weight(q->weights[0], d.ride);
  out->walkWeight = weight(q->weights[1], d.walk);
  out->stopWeight = weight(q->weights[2], 1000);
  out->waitWeight = weight(q->weights[3], d.wait);

  const bool originIds = q->originCount > 0, destinationIds = q->destinationCount > 0;
  int r = originIds ? id_candidates(q->originIds, q->originCount, out->origins, &out->originCount)
                    : near_candidates(out, q->originX, q->originY, out->origins, &out->originCount);
  if (r != 0) return r;
  r = destinationIds
          ? id_candidates(q->destinationIds, q->destinationCount, out->destinations, &out->destinationCount)
          : near_candidates(out, q->destinationX, q->destinationY, out->destinations, &out->destinationCount);
  if (r != 0) return r;
  // A stop near both ends stays on the side where it is nearer.
  for (int i = 0; i < out->originCount; ++i) {
    TmqBusStopRecord s{};
    if (const int e = tmq_bus_ReadStop(out->origins[i].stop, &s); e != 0) return e;
    for (int k = 0; k < out->destinationCount; ++k) {
      const int16_t ds = out->destinations[k].stop;
      const bool linked =
          std::find(s.linked, s.linked + s.linkedCount, static_cast<uint16_t>(ds)) != s.linked + s.linkedCount;
      if (ds != out->origins[i].stop && !linked) continue;
      // With both ends named by id there is no side to give up, so sharing a stop or a linked stop
      // is a bad request.
      if (originIds && destinationIds) return kBusBadRequest;
      // Named stops win over found ones. When both were found, equal distances drop the
      // destination; 200 m at the destination against 300 m at the origin drops the origin.
      const bool dropDestination =
          originIds || (!destinationIds && out->destinations[k].distance >= out->origins[i].distance);
      if (dropDestination) {
        drop(out->destinations, &out->destinationCount, k);
      } else {
        // Stepping back makes the loop look at the candidate that moved into this place.
        drop(out->origins, &out->originCount, i--);
      }
      break;
    }
  }
  if (const int e = expand(out->origins, &out->originCount, q->originX, q->originY); e != 0) return e;
  return expand(out->destinations, &out->destinationCount, q->destinationX, q->destinationY);
}

// The caller provides room for kBusResultLabels labels. No candidates at one end is a normal empty
// answer, not an error.
int tmq_bus_SearchJourneys(const TmqBusPrepared* p, TmqBusLabel* journeys, int16_t* count) {
  *count = 0;
  if (!tmq_bus_Ready()) return kBusNotReady;
  if (p->originCount == 0 || p->destinationCount == 0) return 0;
  Search search(p, journeys);
  return search.run(count);
}
