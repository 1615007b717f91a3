// Label selection and the cached result.
#include "tile/label/label_selection.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "tile/label/label_cache.h"
#include "tile/label/label_geometry.h"
#include "tile/label/label_pool.h"
#include "tile/view/view.h"
#include "util/byte_io.h"

namespace {

// A group leaves the open state once, as chosen or eliminated, while the greedy choice runs. The
// rescue and the sweeps later turn eliminated groups into chosen ones and back, so eliminated is
// final only inside the greedy loop.
constexpr uint8_t kEliminated = 0, kOpen = 1, kChosen = 2;

// The selection's arrays in the engine's scratch area.
struct Scratch {
  uint8_t* state;        // per group
  int16_t* remaining;    // per item
  int16_t* selection;    // pairs (item, group)
  // The two uses never overlap in time: the rescue reads the lost items to the end before the
  // first sweep writes conflicts over them. Room is needed for two values per label.
  int32_t* pairs;        // lost items, later (group, cost) conflicts
};

// Lays the arrays end to end over the raw scratch bytes, so the sizes here fix every later offset.
// The sorted list of dropped groups is placed behind the pairs, at 2 * kLabelMaxItems, and the
// scratch area must have room for it too.
Scratch scratch_of(TmqLabelEngine* e) {
  Scratch s;
  uint8_t* p = e->scratch;
  s.state = p;
  s.remaining = reinterpret_cast<int16_t*>(p + kLabelMaxGroups);
  s.selection = s.remaining + kLabelMaxItems;
  s.pairs = reinterpret_cast<int32_t*>(s.selection + 2 * kLabelMaxItems);
  return s;
}

// Sums what group g would pay for the chosen groups in its neighbour list; 0 means it stands free.
// Neighbours that are open or eliminated cost nothing, so the answer holds only for the states at
// the time of the call.
int cost_of(const TmqLabelEngine* e, const uint8_t* state, int g, bool others_only) {
  const TmqLabelGroup& G = e->groups[g];
  const int own = G.Priority();
  int cost = 0;
  for (int k = 0; k < G.NeighbourCount(); ++k) {
    const int h = G.neighbours[k];
    if (h >= e->groupCount || state[h] != kChosen) continue;
    // When a label weighs a move, its present group is still marked chosen. Counting that group
    // would charge the label for a place it is about to leave.
    if (others_only && e->groups[h].item == G.item) continue;
    const int p = e->groups[h].Priority();
    // A larger priority number means a less important group. With own 5, a chosen neighbour of 7
    // costs 1, one of 5 costs 4 and one of 3 costs 4 * (5 - 3 + 1) = 12, so pressing on a more
    // important label is dear. The dropping step subtracts by the same formula, and the two must
    // stay in step.
    cost += p > own ? 1 : 4 * (own - p + 1);
  }
  return cost;
}

// The greedy choice's bookkeeping in the engine's selection work area (absent:
// the counts are taken the long way).
struct SelectionWork {
  // A null open_count stands for the whole work area being unusable; the selection tests this one
  // pointer before it touches the others.
  int16_t* open_count = nullptr;  // per group: its neighbour entries still open
  int32_t* cursor = nullptr;
  int32_t* named_start = nullptr;  // per group: where the groups naming it start in named_by
  uint16_t* named_by = nullptr;
  int32_t* item_start = nullptr;  // per item: where its groups start in item_groups
  uint16_t* item_groups = nullptr;
};

// A group's standing in the greedy choice: fewest open neighbours, then fewest
// groups left to its item, then the lowest index, packed into one key so that
// the smaller key stands first (open counts 0-255, counts left -128..127).
uint32_t standing(int n, int rem, int g) {
  // For n = 2, rem = 3 and g = 17 the key is 0x02830011. Adding 128 keeps a negative count left,
  // which a hidden item can reach, below the positive ones in unsigned order.
  return (static_cast<uint32_t>(n & 0xFF) << 24) | (static_cast<uint32_t>((rem + 128) & 0xFF) << 16) |
         static_cast<uint32_t>(g & 0xFFFF);
}
int standing_group(uint32_t k) { return static_cast<int>(k & 0xFFFF); }

SelectionWork work_of(TmqLabelEngine* e, int groups) {
  SelectionWork w;
  // Returning the default, all null, sends the caller to the full recount on every round. The
  // arrays are sized for kLabelMaxGroups, so a larger group count must not use them.
  if (!e->selectionWork || groups > kLabelMaxGroups) return w;
  uint8_t* p = reinterpret_cast<uint8_t*>(e->selectionWork.get());
  w.cursor = reinterpret_cast<int32_t*>(p);
  w.named_start = w.cursor + (kLabelMaxGroups + 1);
  w.open_count = reinterpret_cast<int16_t*>(w.named_start + (kLabelMaxGroups + 1));
  w.item_start = reinterpret_cast<int32_t*>(w.open_count + kLabelMaxGroups);
  w.named_by = reinterpret_cast<uint16_t*>(w.item_start + (kLabelMaxItems + 1));
  w.item_groups = w.named_by + kLabelMaxGroups * kLabelNeighbours;
  return w;
}

int label_kind(const TmqLabelEngine* e, int item) { return tmq_label_IdKind(e->items[item].id); }

}  // namespace

// Negative when a is to be dropped before b: the larger priority number goes first, then the
// higher cost, then the higher item index. Each pair is (group, cost), as the last sweep leaves
// it.
int tmq_tile_CompareConflicts(const TmqLabelEngine* e, const int32_t* a, const int32_t* b) {
  const int pa = e->groups[a[0]].Priority(), pb = e->groups[b[0]].Priority();
  if (pa != pb) return pb - pa;
  if (a[1] != b[1]) return b[1] - a[1];
  return e->groups[b[0]].item - e->groups[a[0]].item;
}

// Copies the values out because the search hands over untyped pointers. The difference of two
// 16-bit values is taken as int and cannot overflow.
int tmq_tile_CompareGroupIndex(void*, const void* a, const void* b) {
  int16_t x, y;
  std::memcpy(&x, a, 2);
  std::memcpy(&y, b, 2);
  return x - y;
}

void tmq_tile_MakeLabelCacheKey(int32_t cellId, const TmqTileView* view, uint8_t key[kLabelCacheKeySize]) {
  const int32_t scale = view != nullptr ? view->scale : 0;
  int32_t rot = view != nullptr ? view->rotation : 0;
  // Integer division rounds towards zero, so negative angles are widened by 4 first to round down
  // as well: 47 gives 45, -3 gives -(7 / 5 * 5) = -5 and -47 gives -50. Views within the same step
  // of 5 share one cached result.
  rot = rot >= 0 ? rot / 5 * 5 : -((-rot + 4) / 5 * 5);
  const uint16_t mode = view != nullptr ? static_cast<uint16_t>((view->flags >> 6) & 0xF) : 0;
  wr_i32(key, cellId);
  wr_i32(key + 4, scale);
  wr_i16(key + 8, static_cast<int16_t>(rot));
  wr_u16(key + 10, mode);
}

// Runs greedy choice, rescue, sweeps, dropping, marking and storing in that order, each reading
// the scratch state the one before left. Returns 0 when the result is in the cache and -1 when the
// cache gives no room; by then the items are already marked.
int tmq_tile_SelectLabels(TmqLabelEngine* e) {
  Scratch s = scratch_of(e);
  const int G = e->groupCount, N = e->itemCount;
  for (int g = 0; g < G; ++g) s.state[g] = kOpen;
  // Hidden items start at 0 although their groups still take part, so losing a group takes their
  // count below zero.
  for (int i = 0; i < N; ++i) s.remaining[i] = static_cast<int16_t>(e->items[i].Hidden() ? 0 : e->items[i].GroupCount());
  int selected = 0, lost = 0, open = G;
  bool first = true;
  // Greedy choice. A group's count of open neighbours is kept up to date as groups
  // close, through the list of the groups naming each group as a neighbour, rather
  // than counted again for every group on every round.
  SelectionWork w = work_of(e, G);
  for (int g = 0; g < G && w.open_count != nullptr; ++g)
    if (e->groups[g].NeighbourCount() > kLabelNeighbours) w = SelectionWork{};  // the lists hold 16 at most
  if (w.open_count != nullptr) {
    // Group h is named by g once per entry of h in g's list.
    for (int g = 0; g < G; ++g) w.cursor[g] = 0;
    // First of two passes: cursor collects how often each group is named, and open_count takes the
    // group's own valid entries. Duplicate entries count each time, which matches how close()
    // takes them off.
    for (int g = 0; g < G; ++g) {
      int n = 0;
      for (int k = 0; k < e->groups[g].NeighbourCount(); ++k)
        if (const int h = e->groups[g].neighbours[k]; h < G) ++w.cursor[h], ++n;
      w.open_count[g] = static_cast<int16_t>(n);
    }
    int at = 0;
    // Turns the counts into start positions: counts 2, 0, 3 give starts 0, 2, 2 and an end of 5.
    // The cursor then moves on as named_by is filled, while named_start keeps the beginnings.
    for (int h = 0; h < G; ++h) {
      const int n = w.cursor[h];
      w.cursor[h] = at;
      w.named_start[h] = at;
      at += n;
    }
    // The end mark lets named_start[h + 1] bound the list of the last group as well.
    w.named_start[G] = at;
    for (int g = 0; g < G; ++g)
      for (int k = 0; k < e->groups[g].NeighbourCount(); ++k)
        if (const int h = e->groups[g].neighbours[k]; h < G) w.named_by[w.cursor[h]++] = static_cast<uint16_t>(g);
  }
  // The groups of each item (by the item field of the groups).
  for (int g = 0; g < G && w.open_count != nullptr; ++g)
    if (e->groups[g].item >= N) w = SelectionWork{};
  if (w.open_count != nullptr) {
    for (int i = 0; i <= N; ++i) w.item_start[i] = 0;
    // Counting one slot further on means the running sum leaves each item's start in its own slot
    // and the total in slot N.
    for (int g = 0; g < G; ++g) ++w.item_start[e->groups[g].item + 1];
    for (int i = 0; i < N; ++i) w.item_start[i + 1] += w.item_start[i];
    for (int i = 0; i < N; ++i) w.cursor[i] = w.item_start[i];
    for (int g = 0; g < G; ++g) w.item_groups[w.cursor[e->groups[g].item]++] = static_cast<uint16_t>(g);
  }
  // After the first round the open groups wait in a heap by standing; a group whose
  // standing improves is pushed again and its older entries are passed over.
  thread_local std::vector<uint32_t> heap;
  // The vector outlives the call to keep its memory, so entries from an earlier selection must be
  // cleared out.
  heap.clear();
  bool heaped = false;
  auto push = [&](int g) {
    // Does nothing during the first round; the heap is filled in one go once that round is over.
    // Closed groups are refused, which is why a group's state is set before close() runs.
    if (!heaped || s.state[g] != kOpen) return;
    heap.push_back(standing(w.open_count[g], s.remaining[e->groups[g].item], g));
    std::push_heap(heap.begin(), heap.end(), std::greater<uint32_t>());
  };
  // Tells the groups naming h that one of their neighbours is no longer open. It must run once for
  // each group that closes, or the open counts drift and current heap entries are taken for old
  // ones.
  auto close = [&](int h) {
    if (w.open_count == nullptr) return;
    for (int k = w.named_start[h]; k < w.named_start[h + 1]; ++k) {
      const int g = w.named_by[k];
      --w.open_count[g];
      push(g);
    }
  };
  while (open > 0) {
    int best = -1, best_n = 0, best_rem = 0;
    if (heaped) {
      while (!heap.empty()) {
        const uint32_t key = heap.front();
        std::pop_heap(heap.begin(), heap.end(), std::greater<uint32_t>());
        heap.pop_back();
        // An entry is current while the group is open and its standing unchanged.
        const int g = standing_group(key);
        // Every change of an open count or of a count left pushes a fresh entry, so each open
        // group has one that matches. An entry with an outdated key is simply discarded.
        if (g < G && s.state[g] == kOpen && key == standing(w.open_count[g], s.remaining[e->groups[g].item], g)) {
          best = g;
          break;
        }
      }
    } else {
      for (int g = 0; g < G; ++g) {
        if (s.state[g] != kOpen) continue;
        const TmqLabelGroup& gr = e->groups[g];
        int n = 0;
        if (first) {
          n = gr.NeighbourCount();
        } else {
          for (int k = 0; k < gr.NeighbourCount(); ++k)
            if (gr.neighbours[k] < G && s.state[gr.neighbours[k]] == kOpen) ++n;
        }
        const int rem = s.remaining[gr.item];
        // The first round compares full neighbour counts alone; the count left breaks ties from
        // the second round on. The strict tests keep the lowest index among equals, as the heap
        // key does.
        if (best < 0 || n < best_n || (!first && n == best_n && rem < best_rem)) best = g, best_n = n, best_rem = rem;
      }
    }
    first = false;
    if (selected >= kLabelMaxItems || best < 0) break;
    const TmqLabelGroup& b = e->groups[best];
    s.selection[2 * selected] = static_cast<int16_t>(b.item);
    s.selection[2 * selected + 1] = static_cast<int16_t>(best);
    ++selected;
    s.state[best] = kChosen;
    close(best);
    --open;
    // Only the groups in the chosen group's own list close here. A group that names it without
    // being named back stays open.
    for (int k = 0; k < b.NeighbourCount(); ++k) {
      const int h = b.neighbours[k];
      if (h >= G || s.state[h] != kOpen) continue;
      s.state[h] = kEliminated;
      close(h);
      --open;
      const int it = e->groups[h].item;
      // A chosen group is not taken off its item's count, only eliminated ones are. A hidden item
      // can be entered more than once, and the rescue sorts that out by looking for items already
      // chosen.
      if (--s.remaining[it] <= 0 && lost < kLabelMaxItems) s.pairs[lost++] = it;
      // The count left is part of the standing, so all groups of this item need fresh entries, not
      // only those whose neighbour closed.
      if (heaped)
        for (int q = w.item_start[it]; q < w.item_start[it + 1]; ++q) push(w.item_groups[q]);
    }
    // From the second round on, the open groups are taken from the heap.
    if (!heaped && w.open_count != nullptr) {
      heaped = true;
      for (int g = 0; g < G; ++g) push(g);
    }
  }
  // Rescue of labels that lost every candidate.
  for (int l = 0; l < lost; ++l) {
    const TmqLabelItem& it = e->items[s.pairs[l]];
    bool chosen_already = false;
    for (int k = 0; k < selected; ++k) chosen_already |= s.selection[2 * k] == s.pairs[l];
    if (it.GroupCount() == 0 || chosen_already || selected >= kLabelMaxItems) continue;
    int best = -1, best_cost = 0;
    // Takes the cheapest candidate even if it conflicts, the first one on a tie. Marking it chosen
    // at once makes the following rescues pay for it.
    for (int g = it.FirstGroup(); g < it.FirstGroup() + it.GroupCount() && g < G; ++g) {
      const int c = cost_of(e, s.state, g, false);
      if (best < 0 || c < best_cost) best = g, best_cost = c;
    }
    if (best < 0) continue;
    s.selection[2 * selected] = static_cast<int16_t>(s.pairs[l]);
    s.selection[2 * selected + 1] = static_cast<int16_t>(best);
    ++selected;
    s.state[best] = kChosen;
  }
  // Improvement sweeps; the last one leaves the conflict list.
  int conflicts = 0;
  // Each label in turn moves to its cheapest group, and the labels after it already see the move.
  // A sweep without a move ends the work, and five sweeps bound it.
  for (int sweep = 0; sweep < 5; ++sweep) {
    bool changed = false;
    // Restarting the list in each sweep leaves only the conflicts of the last one.
    conflicts = 0;
    for (int k = 0; k < selected; ++k) {
      const TmqLabelItem& it = e->items[s.selection[2 * k]];
      int best = -1, best_cost = 0;
      for (int g = it.FirstGroup(); g < it.FirstGroup() + it.GroupCount() && g < G; ++g) {
        const int c = cost_of(e, s.state, g, true);
        if (best < 0 || c < best_cost) best = g, best_cost = c;
        if (c == 0) break;
      }
      if (best < 0) continue;
      if (best != s.selection[2 * k + 1]) {
        s.state[s.selection[2 * k + 1]] = kEliminated;
        s.state[best] = kChosen;
        s.selection[2 * k + 1] = static_cast<int16_t>(best);
        changed = true;
      }
      if (best_cost > 0) {
        s.pairs[2 * conflicts] = best;
        s.pairs[2 * conflicts + 1] = best_cost;
        ++conflicts;
      }
    }
    if (!changed) break;
  }
  // Dropping: the least important conflict goes first; what it caused is taken back.
  int len = conflicts, d = 0;
  // Entries before d are dropped, those from d to len still wait. Two groups naming each other,
  // with priorities 7 and 3, cost 20 and 1: the 7 is dropped, the other falls to 1 - 1 = 0 and
  // stays.
  for (; d < len; ++d) {
    int last = d;
    for (int k = d + 1; k < len; ++k)
      if (tmq_tile_CompareConflicts(e, s.pairs + 2 * k, s.pairs + 2 * last) < 0) last = k;
    std::swap(s.pairs[2 * d], s.pairs[2 * last]);
    std::swap(s.pairs[2 * d + 1], s.pairs[2 * last + 1]);
    const int dropped = s.pairs[2 * d], dp = e->groups[dropped].Priority();
    for (int k = d + 1; k < len;) {
      const TmqLabelGroup& eg = e->groups[s.pairs[2 * k]];
      const int ep = eg.Priority();
      for (int n = 0; n < eg.NeighbourCount(); ++n)
        if (eg.neighbours[n] == dropped) s.pairs[2 * k + 1] -= ep < dp ? 1 : 4 * (ep - dp + 1);
      if (s.pairs[2 * k + 1] <= 0) {
        // The last waiting entry fills the gap, and k stays where it is so that this entry is
        // examined too.
        --len;
        s.pairs[2 * k] = s.pairs[2 * len];
        s.pairs[2 * k + 1] = s.pairs[2 * len + 1];
      } else {
        ++k;
      }
    }
  }
  // The dropped groups sorted by index (16-bit group indices for the search).
  int16_t* dropped = reinterpret_cast<int16_t*>(s.pairs + 2 * kLabelMaxItems) ;
  for (int k = 0; k < d; ++k) dropped[k] = static_cast<int16_t>(s.pairs[2 * k]);
  // The binary search below relies on ascending order.
  for (int a = 1; a < d; ++a)
    for (int b = a; b > 0 && dropped[b - 1] > dropped[b]; --b) std::swap(dropped[b - 1], dropped[b]);
  // Marking.
  for (int k = 0; k < selected; ++k) {
    TmqLabelItem& it = e->items[s.selection[2 * k]];
    // Only selected labels are touched; an item that got no group keeps the hidden flag it came
    // with.
    it.SetHidden(false);
    const int16_t g = s.selection[2 * k + 1];
    if (tmq_tile_BinarySearch(&g, dropped, d, sizeof(int16_t), tmq_tile_CompareGroupIndex, nullptr) != nullptr)
      it.SetHidden(true);
    else if (tmq_label_IdKind(it.id) == kLabelKindPoint)
      it.SetDisplayKind(e->groups[g].Position());
  }
  // Storing.
  int count[3] = {0, 0, 0};
  // This count sizes the cache value, so its test must match the one in the writing loop below; an
  // item counted differently would shift or overrun the lists.
  for (int i = 0; i < N; ++i) {
    const int kind = label_kind(e, i);
    if (!e->items[i].Hidden() && kind >= 0 && kind <= 2) ++count[kind];
  }
  const int total = count[0] + count[1] + count[2];
  uint8_t key[kLabelCacheKeySize];
  tmq_tile_MakeLabelCacheKey(e->cellId, e->view, key);
  TmqLabelCacheRequest req{key, kLabelCacheKeySize, nullptr, static_cast<int32_t>(sizeof(TmqLabelResult) + 4 * total)};
  // The request carries no data, only a size; the value is filled in through the returned pointer.
  uint8_t* v = tmq_tile_LabelCacheSet(e->cache, &req);
  if (v == nullptr) return -1;
  TmqLabelResult head{};
  head.pointOffset = sizeof(TmqLabelResult);
  // With 3 points, 2 lines and 1 shield the lists begin at 20, 32 and 40, and the value takes 20 +
  // 4 * 6 = 44 bytes.
  head.lineOffset = head.pointOffset + 4 * count[0];
  head.shieldOffset = head.lineOffset + 4 * count[1];
  head.pointCount = static_cast<uint16_t>(count[0]);
  head.lineCount = static_cast<uint16_t>(count[1]);
  head.shieldCount = static_cast<uint16_t>(count[2]);
  std::memcpy(v, &head, sizeof head);
  uint32_t at[3] = {head.pointOffset, head.lineOffset, head.shieldOffset};
  for (int i = 0; i < N; ++i) {
    const TmqLabelItem& it = e->items[i];
    const int kind = label_kind(e, i);
    if (it.Hidden() || kind < 0 || kind > 2) continue;
    // Index 5, kind 1 and display kind 3 give 0x19005. The masks keep a large index or display
    // kind out of the neighbouring fields.
    const uint32_t entry = (static_cast<uint32_t>(tmq_label_IdIndex(it.id)) & 0xFFF) |
                           (static_cast<uint32_t>(kind) << 12) | ((static_cast<uint32_t>(it.DisplayKind()) & 0xF) << 15);
    wr_u32(v + at[kind], entry);
    at[kind] += 4;
  }
  return 0;
}

// A cell without labels still gets a header with zero counts, so a lookup can tell it from a cell
// that has no result yet.
bool tmq_tile_StoreEmptyLabelResult(TmqLabelEngine* e, int32_t cellId, const TmqTileView* view) {
  uint8_t key[kLabelCacheKeySize];
  tmq_tile_MakeLabelCacheKey(cellId, view, key);
  TmqLabelCacheRequest req{key, kLabelCacheKeySize, nullptr, static_cast<int32_t>(sizeof(TmqLabelResult))};
  uint8_t* v = tmq_tile_LabelCacheSet(e->cache, &req);
  if (v == nullptr) return false;
  TmqLabelResult head{};
  head.pointOffset = head.lineOffset = head.shieldOffset = sizeof(TmqLabelResult);
  std::memcpy(v, &head, sizeof head);
  return true;
}

const TmqLabelResult* tmq_tile_TouchLabelCell(TmqLabelEngine* e, const TmqTileView* view, int32_t cellId) {
  if (e == nullptr || e->cache == nullptr) return nullptr;
  uint8_t key[kLabelCacheKeySize];
  tmq_tile_MakeLabelCacheKey(cellId, view, key);
  TmqLabelCacheRequest req{key, kLabelCacheKeySize, nullptr, 0};
  return reinterpret_cast<const TmqLabelResult*>(tmq_tile_LabelCacheGet(e->cache, &req));
}

int tmq_tile_OpenLabelRefs(TmqLabelEngine* e, int32_t cellId, const TmqTileView* view, int kind) {
  const TmqLabelResult* r = tmq_tile_TouchLabelCell(e, view, cellId);
  // The reading state is set even when the answer is -1, with a null result if nothing is cached.
  // Opening again starts over from the first entry.
  e->current = reinterpret_cast<const uint8_t*>(r);
  e->readKind = static_cast<uint8_t>(kind);
  e->readCursor = 0;
  return r != nullptr && kind >= 0 && kind <= 2 ? 0 : -1;
}

// Goes on from the cursor that opening a list has reset. A null entry pointer still takes the
// record, only without handing it out.
int tmq_tile_NextLabelRef(TmqLabelEngine* e, uint32_t* entry) {
  const uint8_t* reference = nullptr;
  if (tmq_tile_NextLabelPoolRecord(e, &reference) != 0) return -1;
  if (entry) *entry = rd_u32(reference);
  return 0;
}
