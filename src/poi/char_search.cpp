// The character index search. Below each character the index lists the name
// positions it occurs at, below each position the names (by name key), below
// each name its areas with their postings. A query's two rarest characters
// are joined on the name key; further characters refine large results; the
// detail records decide what the index alone cannot.
#include "poi/char_search.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "poi/detail_access.h"
#include "poi/poi_file_layout.h"
#include "poi/poi_index.h"

namespace L = poi_layout;

namespace {

constexpr int32_t kMaxPlannedText = 256;
// A refinement runs on a result of at least this many postings...
constexpr int32_t kRefineFrom = 100;
// ...and ends once fewer than this are left.
constexpr int32_t kRefineLeast = 99;
constexpr int32_t kFilterKeep = kTmqPoiCharResultLimit + 1;
constexpr int32_t kFirstName = -1, kLastName = 127;

bool posting_less(const TmqPoiPosting& a, const TmqPoiPosting& b) { return tmq_poi_ComparePostings(a, b) < 0; }

// 800 x 2^k, kept inside 64 bits.
int64_t limit_times(int k) { return int64_t{kTmqPoiCharResultLimit} << std::clamp(k, 0, 40); }

// What a visit of a cursor path asks next.
enum class Step { kGoOn, kNextLevel1, kStop };

// Visits the cursor's paths depth first: level-1 nodes that `enter` accepts,
// then each of their level-3 paths through `visit`. False when a visit stopped.
template <typename Enter, typename Visit>
bool walk(TmqPoiIndexCursor* c, Enter enter, Visit visit) {
  while (tmq_poi_CursorLevel1Valid(c)) {
    const int32_t i1 = c->index[0];
    if (enter(c->node[0])) {
      while (tmq_poi_CursorValid(c) && c->index[0] == i1) {
        const Step s = visit(c);
        if (s == Step::kStop) return false;
        if (s == Step::kNextLevel1) break;
        tmq_poi_CursorNext(c);
      }
    }
    if (tmq_poi_CursorLevel1Valid(c) && c->index[0] == i1) tmq_poi_CursorNextLevel1(c);
  }
  return true;
}

// Visits each level-2 node of the accepted level-1 nodes once (its first
// path); `after` runs after each level-1 node and ends the walk with false.
template <typename Enter, typename Visit, typename After>
bool walk_names(TmqPoiIndexCursor* c, Enter enter, Visit visit, After after) {
  while (tmq_poi_CursorLevel1Valid(c)) {
    const int32_t i1 = c->index[0];
    if (enter(c->node[0])) {
      while (tmq_poi_CursorLevel2Valid(c) && c->index[0] == i1) {
        const int32_t i2 = c->index[1];
        const Step s = visit(c);
        if (s == Step::kStop) return false;
        if (s == Step::kNextLevel1) break;
        if (tmq_poi_CursorLevel2Valid(c) && c->index[0] == i1 && c->index[1] == i2) tmq_poi_CursorNextLevel2(c);
      }
    }
    if (!after()) return false;
    if (tmq_poi_CursorLevel1Valid(c) && c->index[0] == i1) tmq_poi_CursorNextLevel1(c);
  }
  return true;
}
template <typename Enter, typename Visit>
bool walk_names(TmqPoiIndexCursor* c, Enter enter, Visit visit) {
  return walk_names(c, enter, visit, [] { return true; });
}

bool any_level1(const TmqPoiIndexNode&) { return true; }

// A group head made by a cursor path, with the plan placed by query position.
TmqCharSearchGroup head_of(const TmqPoiIndexCursor* c, const TmqPoiPlanEntry* plan, int32_t plan_count) {
  TmqCharSearchGroup g;
  std::copy(c->node, c->node + 3, g.node);
  for (int32_t i = 0; i < plan_count; ++i) {
    const int16_t q = plan[i].query_position;
    if (q >= 0 && q < kTmqPoiPlanEntries) g.plan[q] = plan[i];
  }
  g.plan_count = plan_count;
  return g;
}

void mark(TmqCharSearchGroup* g, int32_t query_position, int32_t name_position) {
  if (query_position < 0 || query_position >= kTmqPoiPlanEntries) return;
  g->plan[query_position].matched = 1;
  g->plan[query_position].name_position = static_cast<int16_t>(name_position);
}

std::vector<TmqPoiPosting> sorted_unique(const TmqPoiPosting* p, int32_t n) {
  std::vector<TmqPoiPosting> v(p, p + n);
  std::sort(v.begin(), v.end(), posting_less);
  v.erase(
      std::unique(v.begin(), v.end(),
                  [](const TmqPoiPosting& a, const TmqPoiPosting& b) { return tmq_poi_ComparePostings(a, b) == 0; }),
      v.end());
  return v;
}

bool whole_provinces(const TmqPoiQuery& q) {
  const int n = tmq_poi_QueryDistrictCount(q);
  const int32_t* codes = tmq_poi_QueryDistricts(q);
  return std::all_of(codes, codes + n, [](int32_t code) { return code % 10000 == 0; });
}

bool province_matches(uint32_t area_key, int count, const int32_t* codes) {
  if (count <= 0 || codes == nullptr) return true;
  // The area key is a province number in province-keyed data and a district
  // code otherwise: either form matches the wanted code's province.
  const int32_t key = static_cast<int32_t>(area_key);
  for (int i = 0; i < count; ++i) {
    const int32_t province = codes[i] / 10000;
    if (key == province || key / 10000 == province) return true;
  }
  return false;
}

// One character's part of the index read once per search: its paths in walk
// order (position, name, area) with their postings, its names by name key, and
// which paths hold a posting.
struct CharTable {
  struct Path {
    int8_t position = 0;
    uint32_t name_key = 0, area = 0;
    int32_t first = 0, count = 0;
  };
  // The paths of one name at one position: a level-2 node.
  struct Name {
    int8_t position = 0;
    int32_t first_path = 0, paths = 0;
  };
  std::vector<Path> paths;
  std::vector<TmqPoiPosting> postings;
  std::unordered_map<uint32_t, std::vector<Name>> names;  // by name key, positions ascending
  std::unordered_map<uint32_t, std::vector<int32_t>> by_posting;
  bool loaded = false;

  // The postings of a name at a position (all its areas), or none when they
  // exceed what a read may take.
  std::pair<const TmqPoiPosting*, int32_t> name_postings(const Name& n, int32_t capacity) const {
    const Path& a = paths[static_cast<size_t>(n.first_path)];
    const Path& z = paths[static_cast<size_t>(n.first_path + n.paths - 1)];
    const int32_t count = z.first + z.count - a.first;
    if (count <= 0 || count > capacity) return {nullptr, 0};
    return {postings.data() + a.first, count};
  }
};

bool load_char(TmqPoiIndexCursor* c, char16_t ch, int32_t capacity, bool with_postings_index, CharTable* t) {
  *t = CharTable{};
  t->loaded = true;
  if (capacity <= 0 || !tmq_poi_CursorOpenKey(static_cast<uint16_t>(ch), c)) return false;
  std::vector<TmqPoiPosting> buffer(static_cast<size_t>(capacity));
  int32_t last_l1 = -1, last_l2 = -1;
  walk(c, any_level1, [&](TmqPoiIndexCursor* cur) {
    CharTable::Path p;
    p.position = cur->node[0].position;
    p.name_key = cur->node[1].key;
    p.area = cur->node[2].key;
    p.first = static_cast<int32_t>(t->postings.size());
    p.count = tmq_poi_CursorPostings(cur, buffer.data(), capacity);
    t->postings.insert(t->postings.end(), buffer.begin(), buffer.begin() + p.count);
    const int32_t index = static_cast<int32_t>(t->paths.size());
    t->paths.push_back(p);
    if (cur->index[0] != last_l1 || cur->index[1] != last_l2) {
      t->names[p.name_key].push_back({p.position, index, 0});
      last_l1 = cur->index[0];
      last_l2 = cur->index[1];
    }
    ++t->names[p.name_key].back().paths;
    if (with_postings_index)
      for (int32_t i = 0; i < p.count; ++i)
        t->by_posting[tmq_poi_PostingCode(buffer[static_cast<size_t>(i)])].push_back(index);
    return Step::kGoOn;
  });
  return true;
}

struct Search {
  TmqPoiIndexContext* x;
  TmqPoiIndexCursor* c1;
  TmqPoiIndexCursor* c2;
  TmqPoiGroupList b, c;
  int32_t read_capacity = 0;  // postings one read may take
  const char16_t* text;
  int32_t count;  // query characters
  int dn, cn;
  const int32_t* districts;
  TmqPoiPlanEntry plan[kTmqPoiPlanEntries];
  int32_t plan_count = 0;

  explicit Search(TmqPoiIndexContext* context) : x(context), c1(&context->cursors[0]), c2(&context->cursors[1]) {
    read_capacity = std::max(0, x->lists[1].posting_capacity);
    for (TmqPoiGroupList* list : {&b, &c}) {
      list->posting_capacity = read_capacity;
      list->group_capacity = std::max(0, x->lists[1].slot_capacity);
    }
    text = tmq_poi_QueryWide(x->query);
    count = 0;
    while (count < tmq_poi_QueryLength(x->query) / 2 && text[count] != 0) ++count;
    dn = tmq_poi_QueryDistrictCount(x->query);
    cn = tmq_poi_QueryClassCount(x->query);
    districts = tmq_poi_QueryDistricts(x->query);
  }

  // The postings below the cursor's node of `level`; none when they do not fit.
  std::vector<TmqPoiPosting> read(TmqPoiIndexCursor* cur, int level) {
    std::vector<TmqPoiPosting> out(static_cast<size_t>(read_capacity));
    const int32_t got = out.empty() ? 0 : tmq_poi_CursorNodePostings(cur, level, out.data(), read_capacity);
    out.resize(static_cast<size_t>(got));
    return out;
  }

  bool add(const TmqCharSearchGroup& g, const std::vector<TmqPoiPosting>& postings) {
    return tmq_poi_GroupListAdd(&b, g, postings.data(), static_cast<int32_t>(postings.size())) != 0;
  }

  // One character: its paths in index order, by district.
  void single() {
    if (!tmq_poi_CursorOpenKey(static_cast<uint16_t>(text[0]), c1)) return;
    TmqCharSearchGroup g;
    walk(c1, any_level1, [&](TmqPoiIndexCursor* cur) {
      if (!tmq_poi_DistrictMatches(cur, dn, districts)) return Step::kGoOn;
      const std::vector<TmqPoiPosting> got = read(cur, 2);
      if (got.empty()) return Step::kStop;
      std::copy(cur->node, cur->node + 3, g.node);
      if (!add(g, got)) return Step::kStop;
      return b.held() > kTmqPoiCharResultLimit ? Step::kStop : Step::kGoOn;
    });
  }

  // The name of `key` one position after `position` in the second character's table.
  static const CharTable::Name* next_name(const CharTable& t, uint32_t key, int position) {
    const auto it = t.names.find(key);
    if (it == t.names.end()) return nullptr;
    for (const CharTable::Name& n : it->second)
      if (n.position == position + 1) return &n;
    return nullptr;
  }

  // The first two characters adjacent, all areas of a name at once.
  void adjacent(int64_t limit) {
    CharTable second;
    if (!load_char(c2, text[1], read_capacity, false, &second) ||
        !tmq_poi_CursorOpenKey(static_cast<uint16_t>(text[0]), c1))
      return;
    TmqCharSearchGroup g;
    walk_names(
        c1, any_level1,
        [&](TmqPoiIndexCursor* cur) {
          const CharTable::Name* n = next_name(second, cur->node[1].key, cur->node[0].position);
          if (n == nullptr) return Step::kGoOn;
          const auto [other, other_count] = second.name_postings(*n, read_capacity);
          if (other_count == 0) return Step::kGoOn;
          const std::vector<TmqPoiPosting> mine = read(cur, 1);
          if (mine.empty()) return Step::kGoOn;
          std::vector<TmqPoiPosting> found, rest;
          if (tmq_poi_MergePostings(sorted_unique(mine.data(), static_cast<int32_t>(mine.size())), other, other_count,
                                    &found, &rest) > 0) {
            std::copy(cur->node, cur->node + 3, g.node);
            if (!add(g, found)) return Step::kStop;
          }
          return Step::kGoOn;
        },
        [&] { return b.held() <= limit && static_cast<int32_t>(b.groups.size()) < b.group_capacity; });
  }

  // The first two characters adjacent within each wanted area.
  void adjacent_in_areas(int64_t limit) {
    CharTable second;
    if (!load_char(c2, text[1], read_capacity, false, &second) ||
        !tmq_poi_CursorOpenKey(static_cast<uint16_t>(text[0]), c1))
      return;
    TmqCharSearchGroup g;
    walk(c1, any_level1, [&](TmqPoiIndexCursor* cur) {
      if (!tmq_poi_DistrictMatches(cur, dn, districts)) return Step::kGoOn;
      const CharTable::Name* n = next_name(second, cur->node[1].key, cur->node[0].position);
      if (n == nullptr) return Step::kGoOn;
      const CharTable::Path* path = nullptr;
      for (int32_t i = 0; i < n->paths && path == nullptr; ++i) {
        const CharTable::Path& p = second.paths[static_cast<size_t>(n->first_path + i)];
        if (p.area == cur->node[2].key && p.count > 0) path = &p;
      }
      if (path == nullptr) return Step::kGoOn;
      std::vector<TmqPoiPosting> mine = read(cur, 2);
      if (mine.empty()) return Step::kGoOn;
      std::vector<TmqPoiPosting> scratch(static_cast<size_t>(path->count));
      const int32_t kept = tmq_poi_IntersectPostings(mine.data(), static_cast<int32_t>(mine.size()),
                                                     second.postings.data() + path->first, path->count, scratch.data());
      mine.resize(static_cast<size_t>(kept));
      std::copy(cur->node, cur->node + 3, g.node);
      if (kept > 0 && !add(g, mine)) return Step::kStop;
      return b.held() > limit ? Step::kStop : Step::kGoOn;
    });
  }

  // Matches plan entry `e` of the group `base` against its candidates through
  // the entry's table: each fitting occurrence of the character that the
  // candidates hold makes a group of list B (in the index's order), and the
  // candidates found there take no part further. By name: the occurrences in
  // the group's name, all areas at once; else every path that holds a
  // candidate, by the province test. Positions are tested strictly once
  // `strict` is set; with `leave_when_over`, a position is left once the
  // over-800 mark is set. False when list B is full.
  bool match_entry(const TmqPoiPlanEntry& e, const TmqCharSearchGroup& base, std::vector<TmqPoiPosting> candidates,
                   const CharTable& t, bool strict, bool* over, bool by_name, bool leave_when_over) {
    auto take = [&](int8_t position, const TmqPoiPosting* other, int32_t other_count, bool* leave) {
      std::vector<TmqPoiPosting> found, rest;
      if (other_count == 0 || tmq_poi_MergePostings(candidates, other, other_count, &found, &rest) == 0) return true;
      TmqCharSearchGroup g = base;
      mark(&g, e.query_position, position);
      if (!add(g, found)) return false;
      if (b.held() > kTmqPoiCharResultLimit) *over = true;
      candidates = std::move(rest);
      *leave = leave_when_over && *over;
      return true;
    };
    if (by_name) {
      const auto it = t.names.find(base.node[1].key);
      if (it == t.names.end()) return true;
      for (const CharTable::Name& n : it->second) {
        if (candidates.empty()) break;
        if (!tmq_poi_PositionFits(n.position, base, e.query_position, strict)) continue;
        const auto [other, other_count] = t.name_postings(n, read_capacity);
        bool leave = false;
        if (!take(n.position, other, other_count, &leave)) return false;
      }
      return true;
    }
    std::vector<int32_t> holding;
    for (const TmqPoiPosting& p : candidates) {
      const auto it = t.by_posting.find(tmq_poi_PostingCode(p));
      if (it != t.by_posting.end()) holding.insert(holding.end(), it->second.begin(), it->second.end());
    }
    std::sort(holding.begin(), holding.end());
    holding.erase(std::unique(holding.begin(), holding.end()), holding.end());
    int left_position = -1000;
    for (int32_t i : holding) {
      if (candidates.empty()) break;
      const CharTable::Path& path = t.paths[static_cast<size_t>(i)];
      if (path.position == left_position) continue;
      if (!tmq_poi_PositionFits(path.position, base, e.query_position, strict)) continue;
      if (!province_matches(path.area, dn, districts)) continue;
      bool leave = false;
      if (!take(path.position, t.postings.data() + path.first, path.count, &leave)) return false;
      if (leave) left_position = path.position;
    }
    return true;
  }

  // Three characters or more: the rarest two joined, then refined.
  void joined() {
    const TmqPoiPlanEntry& r1 = plan[0];
    const TmqPoiPlanEntry& r2 = plan[1];
    bool over = false;
    CharTable second;
    if (load_char(c2, static_cast<char16_t>(r2.character), read_capacity, false, &second) &&
        tmq_poi_CursorOpenKey(static_cast<uint16_t>(r1.character), c1)) {
      const TmqCharSearchGroup fresh = head_of(c1, plan, plan_count);
      walk(
          c1,
          [&](const TmqPoiIndexNode& n) { return tmq_poi_PositionFits(n.position, fresh, r1.query_position, over); },
          [&](TmqPoiIndexCursor* cur) {
            if (!province_matches(cur->node[2].key, dn, districts)) return Step::kGoOn;
            const std::vector<TmqPoiPosting> got = read(cur, 2);
            if (got.empty()) return Step::kStop;
            TmqCharSearchGroup base = head_of(cur, plan, plan_count);
            mark(&base, r1.query_position, cur->node[0].position);
            // A full list B ends the stage.
            const bool room = match_entry(r2, base, sorted_unique(got.data(), static_cast<int32_t>(got.size())), second,
                                          over, &over, true, false);
            return room ? Step::kGoOn : Step::kStop;
          });
    }
    // Refinement by the further characters.
    bool refined = false;
    if (b.held() >= kRefineFrom && (b.held() >= kTmqPoiCharResultLimit || over)) {
      refined = true;
      for (int32_t j = 3; j <= plan_count && !b.postings.empty(); ++j) {
        const TmqPoiPlanEntry& e = plan[j - 1];
        if (e.count > kTmqPoiCharJoinLimit) break;
        CharTable table;
        load_char(c2, static_cast<char16_t>(e.character), read_capacity, true, &table);
        c = b;
        b.clear();
        const bool last = j == plan_count;
        const int64_t move_on = limit_times(count + 1 - j);
        bool stop = false;
        for (const TmqCharSearchGroup& g : c.groups) {
          const std::vector<TmqPoiPosting> cand = sorted_unique(c.postings.data() + g.first_posting, g.posting_count);
          if (!match_entry(e, g, cand, table, over, &over, false, true)) {
            stop = true;
            break;
          }
          if (!last && b.held() > move_on) break;
          if (last && b.held() > kTmqPoiCharResultLimit) {
            stop = true;
            break;
          }
        }
        if (stop || b.held() <= kRefineLeast) break;
      }
    }
    if (!refined || (dn > 0 && !whole_provinces(x->query))) tmq_poi_FilterByRecord(x->query, &b);
  }

  void run() {
    b.clear();
    x->result_count = 0;
    if (count == 0) return;
    plan_count = tmq_poi_PlanCharacters(text, c1, plan, kTmqPoiPlanEntries);
    if (count <= 2) {
      if (count == 1)
        single();
      else if (dn == 0)
        adjacent(kTmqPoiCharResultLimit);
      else
        adjacent_in_areas(kTmqPoiCharResultLimit);
      // The index keys names and districts: the classes asked for are the
      // detail records' to tell.
      if (cn > 0) tmq_poi_FilterByRecord(x->query, &b);
    } else if (plan_count < 2 || plan[0].count > kTmqPoiCharJoinLimit || plan[1].count > kTmqPoiCharJoinLimit) {
      if (dn > 0 || cn > 0)
        adjacent_in_areas(limit_times(count - 2));
      else
        adjacent(kTmqPoiCharResultLimit);
      tmq_poi_FilterByRecord(x->query, &b);
    } else {
      joined();
    }
    x->result_count = tmq_poi_SortUniqueCapped(b, x->results, std::min(x->result_capacity, kTmqPoiCharResultLimit));
  }
};

}  // namespace

int32_t tmq_poi_CharacterCount(char16_t character, int32_t query_position, TmqPoiIndexCursor* c) {
  if (c == nullptr || !tmq_poi_CursorOpenKey(static_cast<uint16_t>(character), c)) return 0;
  if (query_position == 0) {
    TmqPoiIndexNode summary;
    return tmq_poi_CursorReadNode(c, static_cast<uint16_t>(character), &summary) ? std::max(0, summary.postings) : 0;
  }
  int64_t total = 0;
  while (tmq_poi_CursorLevel1Valid(c)) {
    if (c->node[0].position >= query_position) total += std::max(0, c->node[0].postings);
    if (!tmq_poi_CursorNextLevel1(c)) break;
  }
  return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

int32_t tmq_poi_PlanCharacters(const char16_t* text, TmqPoiIndexCursor* c, TmqPoiPlanEntry* plan, int32_t capacity) {
  if (text == nullptr || plan == nullptr || capacity <= 0) return 0;
  capacity = std::min(capacity, kTmqPoiPlanEntries);
  int32_t n = 0;
  for (int32_t q = 0; q < kMaxPlannedText && text[q] != 0; ++q) {
    TmqPoiPlanEntry e;
    e.character = static_cast<int16_t>(text[q]);
    e.query_position = static_cast<int16_t>(q);
    e.count = tmq_poi_CharacterCount(text[q], q, c);
    // Behind every entry of a count not above its own.
    int32_t at = n;
    while (at > 0 && plan[at - 1].count > e.count) --at;
    if (at >= capacity) continue;
    const int32_t keep = std::min(n, capacity - 1);
    for (int32_t i = keep; i > at; --i) plan[i] = plan[i - 1];
    plan[at] = e;
    n = std::min(n + 1, capacity);
  }
  return n;
}

int32_t tmq_poi_CursorSeekPosition(TmqPoiIndexCursor* c, TmqPoiPosting* buffer, int32_t capacity,
                                   const TmqPoiIndexNode& level1, const TmqPoiIndexNode& level2) {
  const int want = level1.position + 1;
  while (tmq_poi_CursorLevel1Valid(c)) {
    if (c->node[0].position == want) {
      const int32_t i1 = c->index[0];
      while (tmq_poi_CursorLevel2Valid(c) && c->index[0] == i1) {
        if (c->node[1].key == level2.key) return tmq_poi_CursorNodePostings(c, 1, buffer, capacity);
        if (!tmq_poi_CursorNextLevel2(c)) return 0;
      }
      return 0;
    }
    if (!tmq_poi_CursorNextLevel1(c)) return 0;
  }
  return 0;
}

int tmq_poi_ProvinceMatches(const TmqPoiIndexCursor* c, int count, const int32_t* codes) {
  return province_matches(c->node[2].key, count, codes) ? 1 : 0;
}

int tmq_poi_PositionFits(int32_t e, const TmqCharSearchGroup& g, int32_t q, bool strict) {
  if (g.plan_count <= 0 || q < 0 || q >= kTmqPoiPlanEntries || g.plan[q].matched) return 0;
  int32_t a = -1, b = kFirstName, d = -1, m = kLastName;
  for (int32_t i = q - 1; i >= 0; --i)
    if (g.plan[i].matched) {
      a = i;
      b = g.plan[i].name_position;
      break;
    }
  for (int32_t i = q + 1; i < kTmqPoiPlanEntries; ++i)
    if (g.plan[i].matched) {
      d = i;
      m = g.plan[i].name_position;
      break;
    }
  if (!strict) return b < e && e < m && e >= q ? 1 : 0;
  if (a < 0 && d < 0) return 0;
  if (a >= 0 && e - b != q - a) return 0;
  if (d >= 0 && m - e != d - q) return 0;
  return 1;
}

int32_t tmq_poi_MergePostings(const std::vector<TmqPoiPosting>& candidates, const TmqPoiPosting* list, int32_t count,
                              std::vector<TmqPoiPosting>* found, std::vector<TmqPoiPosting>* rest) {
  found->clear();
  std::vector<uint8_t> taken(candidates.size(), 0);
  for (int32_t i = 0; i < count; ++i) {
    const auto it = std::lower_bound(candidates.begin(), candidates.end(), list[i], posting_less);
    if (it == candidates.end() || tmq_poi_ComparePostings(*it, list[i]) != 0) continue;
    const size_t k = static_cast<size_t>(it - candidates.begin());
    if (taken[k]) continue;
    taken[k] = 1;
    found->push_back(*it);
  }
  rest->clear();
  for (size_t k = 0; k < candidates.size(); ++k)
    if (!taken[k]) rest->push_back(candidates[k]);
  return static_cast<int32_t>(found->size());
}

int tmq_poi_GroupListAdd(TmqPoiGroupList* list, const TmqCharSearchGroup& head, const TmqPoiPosting* postings,
                         int32_t count) {
  if (count < 0 || count > list->posting_capacity - list->held()) return 0;
  if (static_cast<int32_t>(list->groups.size()) >= list->group_capacity) return 0;
  TmqCharSearchGroup g = head;
  g.first_posting = list->held();
  g.posting_count = count;
  list->postings.insert(list->postings.end(), postings, postings + count);
  list->groups.push_back(g);
  return 1;
}

void tmq_poi_FilterByRecord(const TmqPoiQuery& query, TmqPoiGroupList* list) {
  std::vector<TmqPoiPosting> kept;
  for (const TmqPoiPosting& p : list->postings) {
    if (static_cast<int32_t>(kept.size()) >= kFilterKeep) break;
    if (tmq_poi_RecordMatchesQuery(query, p)) kept.push_back(p);
  }
  list->postings = std::move(kept);
  // One group over what is left keeps the list walkable.
  list->groups.clear();
  TmqCharSearchGroup g;
  g.posting_count = list->held();
  list->groups.push_back(g);
}

int32_t tmq_poi_SortUniqueCapped(const TmqPoiGroupList& list, TmqPoiPosting* out, int32_t capacity) {
  std::vector<TmqPoiPosting> seen;
  int32_t n = 0;
  for (const TmqPoiPosting& p : list.postings) {
    if (n >= capacity) break;
    const auto it = std::lower_bound(seen.begin(), seen.end(), p, posting_less);
    if (it != seen.end() && tmq_poi_ComparePostings(*it, p) == 0) continue;
    seen.insert(it, p);
    out[n++] = p;
  }
  return n;
}

void tmq_poi_CharacterSearch(TmqPoiIndexContext* context) {
  if (context == nullptr) return;
  TmqPoiIndexState* is = tmq_poi_IndexState();
  ++is->running;
  Search s(context);
  s.run();
  --is->running;
}
