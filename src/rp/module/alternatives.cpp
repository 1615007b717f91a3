// Alternative routes.
#include "rp/module/alternatives.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "dal/road_network.h"
#include "rp/module/plan_request.h"
#include "rp/module/route_sets.h"
#include "rp/module/stored_forms.h"

namespace {

// Plans up to four variants of one request and keeps those that differ enough to be worth
// offering. The class tables choose the planner runs by straight distance and preference. Each
// result is stored as a scheme and captured as a link list, whose links are penalised before the
// next run. Afterwards the overlap, distance and time checks clear valid bits, and the survivors
// are sorted, labelled and named. Until sorting, entry i of the schemes and of the captured routes
// describe the same route, so everything that compares captures must run before order_routes swaps
// schemes.
struct ClassRow {
  int32_t bound;
  // A kind of 0 ends the entries and a member of 0 ends the runs. Each member is the request kind
  // set for one planner run, so {1, {1, 1, 1}} plans kind 1 three times, with penalties growing in
  // between.
  struct Entry {
    uint32_t kind;
    uint32_t members[4];
  } entries[4];
};

// Rows must stay in descending order of bound, because the first bound strictly below the straight
// distance wins. A distance of 120000 takes the 100000 row and two runs for kind 1, while exactly
// 100000 falls to the 50000 row and three.
constexpr ClassRow kClassesNoWaypoints[] = {
    {500000, {{1, {2}}, {2, {2}}, {16, {16}}, {0, {}}}},
    {300000, {{1, {1, 1}}, {2, {2, 2}}, {16, {16, 16}}, {0, {}}}},
    {100000, {{1, {1, 1}}, {2, {2, 2}}, {16, {16, 16}}, {0, {}}}},
    {50000, {{1, {1, 1, 1}}, {2, {2, 2}}, {16, {16, 16}}, {0, {}}}},
    {20000, {{1, {1, 1, 1}}, {2, {2, 2}}, {16, {16, 16}}, {0, {}}}},
    {0, {{1, {1, 1, 1}}, {2, {2, 2}}, {16, {16, 16}}, {0, {}}}},
};
// The bound of -1 matches whatever the distance, negative ones included. Each kind has a single
// run, so a request with waypoints yields one route and no pruning.
constexpr ClassRow kClassesWithWaypoints[] = {
    {-1, {{1, {1}}, {2, {2}}, {16, {16}}, {0, {}}}},
};

// Weights are indexed by a link's band along its route. They are low at both ends, which
// alternatives can hardly avoid sharing, and highest in the middle.
struct WeightRow {
  int32_t bound;
  int16_t weights[kWeightBands];
};
constexpr WeightRow kWeights[] = {
    {50000, {0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 5, 5, 5, 5, 5, 4, 4, 3, 3, 2, 2, 2, 2, 1, 1, 0, 0}},
    {0, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0}},
};

// A row applies when its bound is below the best value and kindMask shares no bit with the best
// route's kind. A factor of -1 ends the search without dropping anything.
struct PruneRow {
  int32_t bound;
  int32_t factor;  // 1/1024, -1 none
  uint32_t kindMask;
};
// The factors are about 1.3 and 1.4. For a best route of kind 2 both lower rows are masked, so
// distance drops nothing there.
constexpr PruneRow kDistancePruning[] = {{50000, -1, 0}, {20000, 1331, 2}, {0, 1433, 2}};
constexpr PruneRow kTimePruning[] = {{0, 1638, 0}};

// These working marks share the attributes word with the valid bit and with the kind in the low 8
// bits. A reference mark lasts for the whole overlap check, a compared mark only for one
// reference.
constexpr uint32_t kReference = 1u << 26;
constexpr uint32_t kCompared = 1u << 27;

// Metres of a route on one road name: on roads of the single-road class and
// on all others.
struct NameTally {
  std::u16string name;
  int64_t singleClass = 0;
  int64_t other = 0;
  int64_t sum() const { return singleClass + other; }
};
constexpr size_t kTallyNames = 64;
// The road class whose share of a single named road a candidate is measured by.
constexpr uint32_t kSingleRoadClass = 6;

// The links of a stored route: (cell, link) and metres, and its road-name tally.
struct Captured {
  struct Link {
    uint32_t cell;
    int16_t link;
    int32_t metres;
  };
  std::vector<Link> links;
  int64_t total = 0;
  std::vector<NameTally> names;
};

// Adds a link's metres to its road name's entry; a name beyond the first 64
// is not tallied, nor is a link without a name or one that cannot be read.
void tally(Captured* c, const TmqRouteLink& l) {
  TmqLinkInfo info{};
  if (tmq_dal_read_link(l.linkIndex, static_cast<int32_t>(l.cellId), &info, 1, nullptr, nullptr) != 0) return;
  std::u16string name;
  for (size_t i = 0; i + 1 < sizeof info.name; i += 2) {
    // The name is stored as little-endian UTF-16 bytes and ends at a zero unit or at the end of
    // the array.
    const char16_t ch = static_cast<char16_t>(info.name[i] | (info.name[i + 1] << 8));
    if (ch == 0) break;
    name.push_back(ch);
  }
  if (name.empty()) return;
  auto it = std::find_if(c->names.begin(), c->names.end(), [&](const NameTally& e) { return e.name == name; });
  if (it == c->names.end()) {
    if (c->names.size() >= kTallyNames) return;
    c->names.push_back({name, 0, 0});
    it = c->names.end() - 1;
  }
  const uint32_t road_class = (info.attr_a >> 12) & 15;
  (road_class == kSingleRoadClass ? it->singleClass : it->other) += tmq_rp_LinkLength(l);
}

Captured capture(const TmqRouteStore& st) {
  Captured c;
  for (int32_t g = 0; g < st.head.segmentCount; ++g) {
    const TmqRouteSegment& seg = st.segments[g];
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k) {
      const TmqRouteLink& l = st.links[seg.firstLink + k];
      c.links.push_back({l.cellId, l.linkIndex, tmq_rp_LinkLength(l)});
      // The total counts links without a usable name too, so the name sums may add up to less than
      // it.
      c.total += tmq_rp_LinkLength(l);
      tally(&c, l);
    }
  }
  return c;
}

// Enters a route's links as link penalties with their band along the route.
void add_penalties(TmqHcRpState* s, const Captured& c) {
  // At least 1, so that a route shorter than the number of bands does not divide by zero below.
  const int64_t width = std::max<int64_t>(c.total / kWeightBands, 1);
  int64_t run = 0;
  std::vector<TmqLinkPenalty>& pen = s->request.penalties;
  for (const Captured::Link& l : c.links) {
    run += l.metres;
    // The band follows from the metres run up to the link's end. The last link can therefore reach
    // kWeightBands, and the minimum keeps it inside weightRow.
    const int32_t band = static_cast<int32_t>(std::min<int64_t>(run / width, kWeightBands - 1));
    bool found = false;
    for (auto it = pen.rbegin(); it != pen.rend() && !found; ++it) {
      if (it->cells[1] != static_cast<int32_t>(l.cell) || it->links[1] != l.link) continue;
      found = true;
      const int32_t old_band = static_cast<int32_t>(it->attributes & 63);
      // A link already penalised keeps the band with the greater weight. In the 50000 row, band 2
      // (weight 1) gives way to band 12 (weight 5), but band 12 is not replaced by band 27 (weight
      // 1).
      if (s->weightRow[old_band] < s->weightRow[band]) it->attributes = (it->attributes & ~63u) | band;
    }
    if (found) continue;
    // A full list ends the whole pass, so later links of this route get neither an entry nor a
    // better band.
    if (pen.size() >= static_cast<size_t>(kLinkPenaltyCapacity)) return;
    TmqLinkPenalty p;
    p.cells[1] = static_cast<int32_t>(l.cell);
    p.links[1] = l.link;
    // The low six bits hold the band, which the lookup above reads back with the mask 63.
    p.attributes = static_cast<uint32_t>(band) | (1u << 6) | (4u << 7);
    pen.push_back(p);
  }
}

int64_t shared_metres(const Captured& reference, const Captured& candidate) {
  int64_t shared = 0;
  for (const Captured::Link& l : candidate.links) {
    for (const Captured::Link& r : reference.links) {
      if (r.cell == l.cell && r.link == l.link) {
        shared += l.metres;
        // Stops at the first match, so a candidate link counts once even if the reference runs
        // over it twice.
        break;
      }
    }
  }
  return shared;
}

// Metres the two routes run on the same road names: for each name of the
// reference the first unmatched entry of the candidate with that name, the
// smaller of the two sums.
int64_t shared_name_metres(const Captured& reference, const Captured& candidate) {
  std::vector<bool> matched(candidate.names.size(), false);
  int64_t shared = 0;
  for (const NameTally& r : reference.names) {
    for (size_t i = 0; i < candidate.names.size(); ++i) {
      if (matched[i] || candidate.names[i].name != r.name) continue;
      matched[i] = true;
      // With 3000 m on a name in one route and 5000 m in the other, 3000 m count as shared.
      shared += std::min(r.sum(), candidate.names[i].sum());
      break;
    }
  }
  return shared;
}

// Whether the candidate runs a large share of the reference's length on one
// named road of the single-road class.
bool long_on_one_road(const Captured& candidate, int64_t limit) {
  for (const NameTally& e : candidate.names)
    if (e.singleClass >= limit) return true;
  return false;
}

// Drops candidates that overlap a cheaper reference route too much: by links,
// by road names, or by one road of the single-road class.
void prune_overlaps(TmqHcRpState* s, const std::vector<Captured>& routes) {
  std::vector<TmqMultiRouteItem>& sc = s->schemes;
  const int32_t n = static_cast<int32_t>(routes.size());
  auto valid = [&](int32_t i) { return (sc[i].attributes & kSchemeValid) != 0; };
  // Each pass makes the cheapest valid route not yet used the next reference, so the loop ends
  // after at most n passes. A dropped route never becomes a reference, and the cheapest route of
  // all is never a candidate.
  for (;;) {
    int32_t ref = -1;
    for (int32_t i = 0; i < n; ++i) {
      if (!valid(i)) continue;
      sc[i].attributes &= ~kCompared;
      if ((sc[i].attributes & kReference) == 0 &&
          (ref < 0 || static_cast<uint32_t>(sc[i].routeCost) <= static_cast<uint32_t>(sc[ref].routeCost)))
        ref = i;
    }
    if (ref < 0) return;
    sc[ref].attributes |= kReference;
    // overlapHigh is a share in 1/1024, and 512 rounds the result. With 768 and a reference of
    // 10000 m the limit is 7500 m.
    const int64_t limit = (routes[ref].total * s->overlapHigh + 512) >> 10;
    for (;;) {
      int32_t cand = -1;
      for (int32_t i = 0; i < n; ++i) {
        if (!valid(i) || (sc[i].attributes & (kReference | kCompared))) continue;
        if (static_cast<uint32_t>(sc[i].routeCost) < static_cast<uint32_t>(sc[ref].routeCost)) continue;
        if (cand < 0 || static_cast<uint32_t>(sc[i].routeCost) >= static_cast<uint32_t>(sc[cand].routeCost))
          cand = i;
      }
      if (cand < 0) break;
      sc[cand].attributes |= kCompared;
      // Measured against the reference's length, although the metres compared with it are the
      // candidate's own on one name.
      const int64_t one_road = (routes[ref].total * s->overlapLow + 512) >> 10;
      if (shared_metres(routes[ref], routes[cand]) >= limit ||
          shared_name_metres(routes[ref], routes[cand]) >= limit || long_on_one_road(routes[cand], one_road))
        sc[cand].attributes &= ~kSchemeValid;
    }
  }
}

// Drops routes much longer (or slower) than the shortest (or quickest) one.
template <typename Value>
void prune_by(TmqHcRpState* s, int32_t n, const PruneRow* rows, size_t row_count, Value value) {
  std::vector<TmqMultiRouteItem>& sc = s->schemes;
  int32_t best = -1, valid = 0;
  for (int32_t i = 0; i < n; ++i) {
    if ((sc[i].attributes & kSchemeValid) == 0) continue;
    ++valid;
    if (best < 0 || value(sc[i]) < value(sc[best])) best = i;
  }
  // A lone valid route has nothing to be compared with and stays.
  if (valid < 2) return;
  const int64_t m = value(sc[best]);
  for (size_t r = 0; r < row_count; ++r) {
    if (rows[r].bound >= m || (rows[r].kindMask & (sc[best].attributes & 0xFF)) != 0) continue;
    if (rows[r].factor < 0) return;
    // For a best length of 30000 m of kind 1 the factor 1331 gives 38994, and routes of that
    // length or more are dropped. The best route itself is exempt.
    const int64_t limit = (rows[r].factor * m + 512) >> 10;
    for (int32_t i = 0; i < n; ++i)
      if ((sc[i].attributes & kSchemeValid) && i != best && value(sc[i]) >= limit) sc[i].attributes &= ~kSchemeValid;
    return;
  }
}

// Orders the valid routes by cost; the count becomes the number of valid ones.
void order_routes(TmqHcRpState* s, int32_t n) {
  std::vector<TmqMultiRouteItem>& sc = s->schemes;
  int32_t p = 0;
  // A selection sort in which an invalid entry loses to a valid one. Costs are compared as
  // unsigned, as in the overlap check.
  for (; p < n; ++p) {
    int32_t pick = -1;
    for (int32_t i = p + 1; i < n; ++i) {
      if ((sc[i].attributes & kSchemeValid) == 0) continue;
      const bool beats_p = (sc[p].attributes & kSchemeValid) == 0 ||
                           static_cast<uint32_t>(sc[p].routeCost) > static_cast<uint32_t>(sc[i].routeCost);
      if (beats_p && (pick < 0 || static_cast<uint32_t>(sc[i].routeCost) < static_cast<uint32_t>(sc[pick].routeCost)))
        pick = i;
    }
    if (pick >= 0) std::swap(sc[p], sc[pick]);
    // If no valid entry could be moved to p, none is left, so p is the number of valid routes.
    if ((sc[p].attributes & kSchemeValid) == 0) break;
  }
  s->result.routeCount = static_cast<uint8_t>(p);
}

void copy_name(char16_t* out, const char16_t* text) {
  int i = 0;
  // Copies at most 19 units and fills up to 20 with zeros, so the name is always terminated.
  for (; i < 19 && text[i] != 0; ++i) out[i] = text[i];
  for (; i < 20; ++i) out[i] = 0;
}

// Gives the bit to the first route with the smallest value, provided that its lead over the
// largest value satisfies the test. With fewer than two routes nothing is labelled.
template <typename Value>
void label(TmqHcRpState* s, uint32_t bit, Value value, bool (*qualifies)(double m, double max)) {
  const int32_t n = s->result.routeCount;
  if (n < 2) return;
  int32_t at = 0;
  double lo = value(s->schemes[0]), hi = lo;
  for (int32_t i = 1; i < n; ++i) {
    const double v = value(s->schemes[i]);
    if (v < lo) lo = v, at = i;
    hi = std::max(hi, v);
  }
  if (qualifies(lo, hi)) s->schemes[at].labelBits |= bit;
}

}  // namespace

// Needs the count and order left by order_routes. One route may collect several bits.
void tmq_hc_rp_LabelRoutes(TmqHcRpState* s) {
  for (int32_t i = 0; i < s->result.routeCount; ++i) s->schemes[i].labelBits = 0;
  // The required lead is fixed for small counts and proportional above: 8 against 12 qualifies, 8
  // against 11 does not, and 15 against 20 does (19.5).
  label(s, 4, [](const TmqMultiRouteItem& r) { return double(r.chargeCount); }, [](double m, double x) {
    return m <= 10 ? m + 3 < x : m <= 20 ? m * 1.3 <= x : m <= 30 ? m * 1.25 <= x : m * 1.1 < x;
  });
  label(s, 2, [](const TmqMultiRouteItem& r) { return double(r.length); }, [](double m, double x) {
    return m <= 10000 ? m + 3000 < x : m <= 30000 ? m * 1.3 <= x : m <= 50000 ? m * 1.25 <= x
                                       : m <= 1000000 ? m * 1.2 <= x : m * 1.1 <= x;
  });
  // A best time of 600 needs a largest time above 780, and a best time of 1000 needs at least
  // 1300.
  label(s, 1, [](const TmqMultiRouteItem& r) { return double(r.time); }, [](double m, double x) {
    return m <= 600 ? m + 180 < x : m <= 1800 ? m * 1.3 <= x : m <= 3000 ? m * 1.25 <= x
                                    : m <= 60000 ? m * 1.2 <= x : m * 1.1 <= x;
  });
}

void tmq_hc_rp_NameRoutes(TmqHcRpState* s, bool uses_highway) {
  const int32_t n = s->result.routeCount;
  if (n < 1) return;
  // After sorting, entry 0 is the cheapest route, and it is named by its kind whatever labels it
  // holds.
  const uint32_t kind = s->schemes[0].attributes & 0xFF;
  const char16_t* first = kind == 2 && uses_highway ? u"高速优先" : kind == 8 ? u"距离优先"
                          : kind == 16                  ? u"少走高速"
                                                        : u"推荐路线";
  copy_name(s->schemes[0].name, first);
  // The order must match label bits 0, 1 and 2, because b is both the index and the bit number.
  static const char16_t* const kLabelNames[3] = {u"时间较少", u"距离较短", u"红绿灯少"};
  static const char16_t* const kPlans[3] = {u"方案二", u"方案三", u"方案四"};
  bool given[3] = {};
  std::vector<bool> named(static_cast<size_t>(n), false);
  named[0] = true;
  for (int b = 0; b < 3; ++b) {
    for (int32_t i = 1; i < n && !given[b]; ++i) {
      // A route with several labels takes the name of the lowest bit, since it then counts as
      // named.
      if (named[i] || (s->schemes[i].labelBits & (1u << b)) == 0) continue;
      copy_name(s->schemes[i].name, kLabelNames[b]);
      named[i] = given[b] = true;
    }
  }
  // Plan names follow the position, not the number of names used: if route 1 has a label name,
  // route 2 is still called 方案三.
  for (int32_t i = 1; i < n && i <= 3; ++i)
    if (!named[i]) copy_name(s->schemes[i].name, kPlans[i - 1]);
}

int32_t tmq_hc_rp_RunAlternatives(TmqHcRpState* s) {
  if (s->schemes.empty()) return kRpmRefused;
  if (tmq_hc_rp_SetCacheHit(s)) return 0;
  // The digest has to be taken here, because the loop below changes the request's kind, penalties
  // and first-route values.
  tmq_hc_rp_RequestDigest(s->request, s->setDigest);
  // Clears every entry, so schemes left from an earlier run do not count as valid.
  for (TmqMultiRouteItem& r : s->schemes) r.attributes &= ~(kSchemeValid | kReference | kCompared);

  const bool waypoints = s->request.points.size() > 1;
  const ClassRow* rows = waypoints ? kClassesWithWaypoints : kClassesNoWaypoints;
  const size_t row_count = waypoints ? std::size(kClassesWithWaypoints) : std::size(kClassesNoWaypoints);
  const uint32_t type = s->request.preferenceFlags;
  const ClassRow* row = nullptr;
  for (size_t r = 0; r < row_count && row == nullptr; ++r)
    if (rows[r].bound < s->straightDistance || (s->straightDistance < 0 && rows[r].bound < 0)) row = &rows[r];
  if (row == nullptr) return kRpmNoClassRow;
  const ClassRow::Entry* entry = nullptr;
  for (const ClassRow::Entry& e : row->entries) {
    if (e.kind == 0) break;
    // The whole flag word must equal the kind. Combined flags such as 3 find no entry and end in
    // kRpmNoClassRow.
    if (e.kind == type) {
      entry = &e;
      break;
    }
  }
  if (entry == nullptr) return kRpmNoClassRow;

  std::vector<Captured> routes;
  bool uses_highway = false;
  int32_t st = 0;
  for (int m = 0; m < 4 && entry->members[m] != 0; ++m) {
    if (!routes.empty()) {
      // Done once, after the first route: add_penalties compares bands through weightRow, so the
      // weights must be in place first. The first route's length times 1.4 and cost times 1.3 then
      // stay in the request for a third run too.
      if (m == 1) {
        const WeightRow* w = &kWeights[std::size(kWeights) - 1];
        for (const WeightRow& r : kWeights)
          if (r.bound < s->straightDistance) {
            w = &r;
            break;
          }
        std::copy(std::begin(w->weights), std::end(w->weights), s->weightRow);
        s->request.firstRouteLength = static_cast<int32_t>(routes[0].total * 1.4 + 0.5);
        s->request.firstRouteRef = static_cast<int32_t>(s->schemes[0].routeCost * 1.3 + 0.5);
      }
      // Only the latest route is added, as the earlier ones are already in the request's
      // penalties.
      add_penalties(s, routes.back());
    }
    tmq_hc_rp_SetRequestKind(s, entry->members[m]);
    st = tmq_hc_rp_RunPlanner(s);
    // A failed run ends the planning but not the request: routes already captured are still
    // offered and the result is 0.
    if (st != 0) break;
    // Read now from the first route, because the store is cleared before the function returns and
    // later runs are planned in between.
    if (m == 0 && (s->request.preferenceFlags & 2)) uses_highway = tmq_rp_HasFlaggedLinkAhead(&s->store) != 0;
    const int32_t index = static_cast<int32_t>(routes.size());
    // Leaving before the capture keeps the routes and the scheme indexes in step.
    if (tmq_hc_rp_StoreScheme(s, index, entry->members[m]) == 0) break;
    routes.push_back(capture(s->store));
  }
  if (routes.empty()) {
    // No route was obtained, so the digest entered above must not stand for a held set.
    std::fill(std::begin(s->setDigest), std::end(s->setDigest), 0);
    return st != 0 ? st : -1;
  }
  const int32_t n = static_cast<int32_t>(routes.size());
  if (n >= 2) {
    prune_overlaps(s, routes);
    // The time check comes second and picks its best among the routes the distance check left.
    prune_by(s, n, kDistancePruning, std::size(kDistancePruning),
             [](const TmqMultiRouteItem& r) { return int64_t{r.length}; });
    prune_by(s, n, kTimePruning, std::size(kTimePruning), [](const TmqMultiRouteItem& r) { return int64_t{r.time}; });
  }
  order_routes(s, n);
  tmq_hc_rp_LabelRoutes(s);
  tmq_hc_rp_NameRoutes(s, uses_highway);
  s->result.runStatus = 0;
  // Index 0 is the cheapest surviving route after sorting.
  s->selectedRoute = 0;
  tmq_rp_ClearRoute(&s->store);
  return 0;
}
