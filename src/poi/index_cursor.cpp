/*
 * Walks an index file as a tree: a key entry leads to sibling nodes of three levels, and the nodes
 * to runs of postings, all read on demand through the cursor's windows. A cursor is initialised,
 * opened on a key, then stepped along its level-3 nodes; opening or seeking again drops the old
 * path. Node lists keep such paths with their postings in memory that the caller supplies. The
 * initial-letter search joins the two: it collects the paths of the first letters and narrows them
 * triple by triple, passing the survivors between the lists of one context before it fills the
 * results.
 */
#include "poi/index_cursor.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "poi/detail_access.h"
#include "poi/poi_file_layout.h"
#include "poi/poi_index.h"

namespace L = poi_layout;

namespace {

// Node numbers count from the start of the node table, so one table serves all three levels. A
// negative number is refused before it can turn into an offset in front of the table.
bool read_node(TmqPoiIndexCursor* c, int64_t index, TmqPoiIndexNode* out) {
  if (index < 0) return false;
  uint8_t bytes[L::index::kNodeSize];
  const int64_t at = int64_t{c->head->node_table} + index * L::index::kNodeSize;
  return tmq_dal_window_read(bytes, c->nodes, at, L::index::kNodeSize) == 1 &&
         tmq_poi_ReadIndexNode(ByteSpan(bytes, sizeof bytes), 0, out);
}

// A sibling set larger than the node buffer counts as empty.
int16_t usable(const TmqPoiIndexCursor* c, int32_t count) {
  return count >= 1 && count <= c->capacity ? static_cast<int16_t>(count) : 0;
}

// The node at index i of level `level` under its parent (key entry or node).
bool load(TmqPoiIndexCursor* c, int level, int32_t i) {
  // Level-1 siblings are described by the key entry, deeper ones by the node loaded one level up,
  // so the parent must be loaded before its children.
  const int32_t first = level == 0 ? c->key.first_node : c->node[level - 1].first_child;
  const int16_t count = level == 0 ? usable(c, c->key.node_count) : usable(c, c->node[level - 1].children);
  c->index[level] = i;
  // Deeper positions belonged to the previous node's children; at -1 they keep the path invalid
  // until those levels are loaded again.
  for (int l = level + 1; l < 3; ++l) c->index[l] = -1;
  return i >= 0 && i < count && read_node(c, int64_t{first} + i, &c->node[level]);
}

int16_t count_at(const TmqPoiIndexCursor* c, int level) {
  return level == 0 ? usable(c, c->key.node_count) : usable(c, c->node[level - 1].children);
}

// Moves to the first level-3 node at or after the current path, depth first.
bool settle(TmqPoiIndexCursor* c, int level) {
  // Works like a carry in counting. With 5 children at level 2, moving on from path 0,1,4 makes it
  // 0,1,5; that fails, so level 1 goes to 2 and level 2 starts again at 0. A node that cannot be
  // read ends its sibling set in the same way as running past the last one.
  for (;;) {
    if (level == 3) return true;
    if (c->index[level] >= 0 && c->index[level] < count_at(c, level) && load(c, level, c->index[level])) {
      // The load has just put the child position at -1, so the descent must choose the first child
      // itself.
      if (level < 2) c->index[level + 1] = 0;
      ++level;
      continue;
    }
    if (level == 0) {
      c->index[0] = count_at(c, 0);  // past the end: not valid
      return false;
    }
    --level;
    ++c->index[level];
  }
}

// All or nothing: an empty run, one larger than the buffer and a failed read all give 0, and
// callers cannot tell them apart. After a failed read the buffer may already hold the first few
// postings.
int32_t read_postings(TmqPoiIndexCursor* c, const TmqPoiIndexNode& n, TmqPoiPosting* buffer, int32_t capacity) {
  if (n.postings <= 0 || n.postings > capacity || n.first_posting < 0) return 0;
  uint8_t bytes[L::posting::kSize];
  for (int32_t i = 0; i < n.postings; ++i) {
    const int64_t at = int64_t{c->head->postings} + (int64_t{n.first_posting} + i) * L::posting::kSize;
    if (tmq_dal_window_read(bytes, c->postings, at, L::posting::kSize) != 1 ||
        !tmq_poi_ReadPosting(ByteSpan(bytes, sizeof bytes), 0, &buffer[i]))
      return 0;
  }
  return n.postings;
}

// Level-1 copies are told apart by position and deeper ones by key; the walk is linear along the
// sibling chain. Gives a slot number, or -1 when there is no such sibling or `first` is -1.
int32_t find_child(const TmqPoiNodeList* list, int32_t first, int8_t position, uint32_t key, bool by_position) {
  for (int32_t s = first; s >= 0; s = list->slots[s].next)
    if (by_position ? list->slots[s].position == position : list->slots[s].key == key) return s;
  return -1;
}

// Takes the next unused slot and hangs it at the end of the chain whose ends are `first` and
// `last`. Those pointers may lead into the slot array itself, which works because the array has a
// fixed place and does not grow.
int32_t new_slot(TmqPoiNodeList* list, int32_t* first, int32_t* last, int8_t position, uint32_t key) {
  if (list->used >= list->slot_capacity) return -1;
  const int32_t s = list->used++;
  list->slots[s] = TmqPoiNodeCopy{};
  list->slots[s].position = position;
  list->slots[s].key = key;
  if (*last >= 0)
    list->slots[*last].next = s;
  else
    *first = s;
  *last = s;
  return s;
}

// Adds a path given by its three node values.
int add_path(TmqPoiNodeList* list, int8_t position, uint32_t name_key, uint32_t area_key, const TmqPoiPosting* postings,
             int32_t count) {
  int32_t a = find_child(list, list->first, position, 0, true);
  int32_t b = a >= 0 ? find_child(list, list->slots[a].first_child, 0, name_key, false) : -1;
  int32_t d = b >= 0 ? find_child(list, list->slots[b].first_child, 0, area_key, false) : -1;
  // A path that is already present keeps the postings it has; the new ones are dropped and the
  // call still counts as a success.
  if (d >= 0) return 1;
  // The room for the whole path is checked before any slot is taken, so a full list is not left
  // with a branch lacking its level-3 node. With level 1 present and level 2 new, 0 + 1 + 1 = 2
  // slots are needed.
  const int32_t need = (a < 0) + (b < 0) + 1;
  if (list->used + need > list->slot_capacity || count > list->posting_capacity - list->posting_count) return 0;
  if (a < 0) a = new_slot(list, &list->first, &list->last, position, 0);
  if (b < 0) b = new_slot(list, &list->slots[a].first_child, &list->slots[a].last_child, 0, name_key);
  d = new_slot(list, &list->slots[b].first_child, &list->slots[b].last_child, 0, area_key);
  list->slots[d].first_posting = list->posting_count;
  list->slots[d].postings = count;
  // The postings may already lie at the free end (read there by the caller).
  if (count > 0)
    std::memmove(list->postings + list->posting_count, postings, sizeof(TmqPoiPosting) * static_cast<size_t>(count));
  list->posting_count += count;
  return 1;
}

// The ordering for the binary searches below; postings that compare as 0 count as the same record.
bool posting_less(const TmqPoiPosting& a, const TmqPoiPosting& b) { return tmq_poi_ComparePostings(a, b) < 0; }

}  // namespace

// Splits one caller-owned block into slots followed by postings. The slot count is reckoned with
// the file's node size, while the space they take is reckoned with the size of the copy in memory;
// the postings get whatever remains. The list only points into the block, which must outlive it.
void tmq_poi_NodeListInit(TmqPoiNodeList* list, uint8_t* memory, int32_t bytes) {
  *list = TmqPoiNodeList{};
  const int32_t slots = std::max(0, (bytes - 40) / 2 / L::index::kNodeSize);
  const int32_t slot_bytes = slots * static_cast<int32_t>(sizeof(TmqPoiNodeCopy));
  list->slots = reinterpret_cast<TmqPoiNodeCopy*>(memory);
  list->slot_capacity = slots;
  list->postings = reinterpret_cast<TmqPoiPosting*>(memory + slot_bytes);
  list->posting_capacity = std::max(0, (bytes - slot_bytes) / static_cast<int32_t>(sizeof(TmqPoiPosting)));
}

// Only the counters and chain ends go back; the old slots and postings stay in memory until they
// are overwritten, as a slot is reset when it is taken.
void tmq_poi_NodeListClear(TmqPoiNodeList* list) {
  list->used = 0;
  list->first = list->last = -1;
  list->posting_count = 0;
}

// The path is named by the level-1 position and the keys of levels 2 and 3, so the cursor must
// stand on a loaded path. In the letter search this is the cursor of the latest triple, and its
// position becomes the base for the next one.
int tmq_poi_NodeListAdd(TmqPoiNodeList* list, const TmqPoiIndexCursor* c, const TmqPoiPosting* postings,
                        int32_t count) {
  return add_path(list, c->node[0].position, c->node[1].key, c->node[2].key, postings, count);
}

// Copies depth first, which lays the postings of neighbouring paths next to each other. The two
// lists must differ, since the target is emptied before the source is read.
void tmq_poi_FlattenNodeList(const TmqPoiNodeList* from, TmqPoiNodeList* to) {
  tmq_poi_NodeListClear(to);
  for (int32_t a = from->first; a >= 0; a = from->slots[a].next)
    for (int32_t b = from->slots[a].first_child; b >= 0; b = from->slots[b].next)
      for (int32_t d = from->slots[b].first_child; d >= 0; d = from->slots[d].next) {
        const TmqPoiNodeCopy& n = from->slots[d];
        add_path(to, from->slots[a].position, from->slots[b].key, n.key, from->postings + n.first_posting, n.postings);
      }
}

// A number in base 27 plus one, with 0 for a missing letter and A to Z as 1 to 26. A, B, C gives
// 729 + 54 + 3 + 1 = 787, and A, B without a third letter gives 784. Anything else, lower case
// included, gives -1, which opening a key refuses.
int32_t tmq_poi_LetterKey(int l1, int l2, int l3) {
  int v[3];
  const int in[3] = {l1, l2, l3};
  for (int i = 0; i < 3; ++i) {
    if (in[i] == 0)
      v[i] = 0;
    else if (in[i] >= 'A' && in[i] <= 'Z')
      v[i] = in[i] - 'A' + 1;
    else
      return -1;
  }
  return 729 * v[0] + 27 * v[1] + v[2] + 1;
}

// The header, both windows and the key table are only pointed to and must outlive the cursor. A
// capacity of 0 makes every later open fail.
void tmq_poi_CursorInit(TmqPoiIndexCursor* c, const TmqPoiIndexHeader* head, TmqDalReadWindow* nodes,
                        TmqDalReadWindow* postings, const uint8_t* key_table, int32_t key_table_size,
                        int32_t capacity) {
  *c = TmqPoiIndexCursor{};
  c->head = head;
  c->nodes = nodes;
  c->postings = postings;
  c->key_table = key_table;
  c->key_table_size = key_table_size;
  c->capacity = capacity;
}

int tmq_poi_CursorOpenKey(int32_t key, TmqPoiIndexCursor* c) {
  // The old path is wiped first, so an open that fails leaves a cursor that reads as invalid
  // instead of one still standing on the previous key.
  c->key = TmqPoiKeyEntry{};
  c->index[0] = c->index[1] = c->index[2] = -1;
  if (key < 0 || c->capacity <= 0) return 0;
  const int64_t at = int64_t{key} * L::index::kKeySize;
  if (c->key_table != nullptr) {
    if (!tmq_poi_ReadKeyEntry(ByteSpan(c->key_table, static_cast<size_t>(c->key_table_size)), at, &c->key)) return 0;
  } else {
    uint8_t bytes[L::index::kKeySize];
    // In the file the entry lies behind the key table's own start, whereas the table in memory
    // begins at offset 0.
    if (tmq_dal_window_read(bytes, c->nodes, int64_t{c->head->key_table} + at, L::index::kKeySize) != 1 ||
        !tmq_poi_ReadKeyEntry(ByteSpan(bytes, sizeof bytes), 0, &c->key))
      return 0;
  }
  c->index[0] = 0;
  // A key counts as open only when some level-3 node can be reached below it; an entry without
  // usable nodes gives 0 like a missing one.
  return settle(c, 0) ? 1 : 0;
}

int tmq_poi_CursorOpenLetters(int l1, int l2, int l3, TmqPoiIndexCursor* c) {
  c->letters[0] = static_cast<int16_t>(l1);
  c->letters[1] = static_cast<int16_t>(l2);
  c->letters[2] = static_cast<int16_t>(l3);
  return tmq_poi_CursorOpenKey(tmq_poi_LetterKey(l1, l2, l3), c);
}

// Each deeper check includes the ones above it, because the number of siblings at a level is read
// from the parent node and means nothing without a valid parent.
int tmq_poi_CursorLevel1Valid(const TmqPoiIndexCursor* c) {
  return c->index[0] >= 0 && c->index[0] < count_at(c, 0) ? 1 : 0;
}
int tmq_poi_CursorLevel2Valid(const TmqPoiIndexCursor* c) {
  return tmq_poi_CursorLevel1Valid(c) && c->index[1] >= 0 && c->index[1] < count_at(c, 1) ? 1 : 0;
}
int tmq_poi_CursorValid(const TmqPoiIndexCursor* c) {
  return tmq_poi_CursorLevel2Valid(c) && c->index[2] >= 0 && c->index[2] < count_at(c, 2) ? 1 : 0;
}

void tmq_poi_CursorNext(TmqPoiIndexCursor* c) {
  if (!tmq_poi_CursorValid(c)) return;
  ++c->index[2];
  settle(c, 2);
}

// Leaves out all remaining children of the current level-1 node and stops at the first level-3
// node below a later one.
int tmq_poi_CursorNextLevel1(TmqPoiIndexCursor* c) {
  if (!tmq_poi_CursorLevel1Valid(c)) return 0;
  ++c->index[0];
  return settle(c, 0) ? 1 : 0;
}

// When the level-2 siblings run out, this carries on into the next level-1 node, so a caller that
// wants to stay under one parent must compare the position itself.
int tmq_poi_CursorNextLevel2(TmqPoiIndexCursor* c) {
  if (!tmq_poi_CursorLevel2Valid(c)) return 0;
  ++c->index[1];
  return settle(c, 1) ? 1 : 0;
}

int32_t tmq_poi_CursorPostings(TmqPoiIndexCursor* c, TmqPoiPosting* buffer, int32_t capacity) {
  if (!tmq_poi_CursorValid(c)) return 0;
  return read_postings(c, c->node[2], buffer, capacity);
}

int32_t tmq_poi_CursorNodePostings(TmqPoiIndexCursor* c, int level, TmqPoiPosting* buffer, int32_t capacity) {
  if (level < 0 || level > 2 || !tmq_poi_CursorValid(c)) return 0;
  return read_postings(c, c->node[level], buffer, capacity);
}

bool tmq_poi_CursorReadNode(TmqPoiIndexCursor* c, int64_t index, TmqPoiIndexNode* out) {
  return read_node(c, index, out);
}

// Looks for the same name and district at a place further on in the name: position 0 with offset 2
// wants position 3. It needs an opened key and scans from the first node of each level, whatever
// the current path. On success the cursor stands on the path found, which the caller may then add
// to a node list. 0 also covers an unreadable node and postings that do not fit.
int32_t tmq_poi_CursorSeekPath(TmqPoiIndexCursor* c, TmqPoiPosting* buffer, int32_t capacity, int offset,
                               int8_t position, uint32_t name_key, uint32_t area_key) {
  const int want = position + offset + 1;
  const int16_t n1 = count_at(c, 0);
  for (int32_t i = 0; i < n1; ++i) {
    if (!load(c, 0, i)) return 0;
    if (c->node[0].position != want) continue;
    const int16_t n2 = count_at(c, 1);
    for (int32_t j = 0; j < n2; ++j) {
      if (!load(c, 1, j)) return 0;
      if (c->node[1].key != name_key) continue;
      const int16_t n3 = count_at(c, 2);
      for (int32_t k = 0; k < n3; ++k) {
        if (!load(c, 2, k)) return 0;
        if (c->node[2].key == area_key) return read_postings(c, c->node[2], buffer, capacity);
      }
      // Only the first node with the wanted key is followed at each level; when the district is
      // not among its children the search ends here.
      return 0;
    }
    return 0;
  }
  return 0;
}

// Trailing zeros of a wanted code widen it: 440000 takes 440305 by its first two digits, 440300
// takes it by its first four, and 440305 takes only itself. An empty list lets every path through.
int tmq_poi_DistrictMatches(const TmqPoiIndexCursor* c, int count, const int32_t* codes) {
  if (count <= 0 || codes == nullptr) return 1;
  const int32_t d = static_cast<int32_t>(c->node[2].key);
  for (int i = 0; i < count; ++i) {
    const int32_t w = codes[i];
    if (d == w) return 1;
    if (w % 10000 == 0 && d / 10000 == w / 10000) return 1;
    // Codes that begin with 85 and end in three zeros cover a thousand: 852000 takes 852123. The
    // hundreds rule would compare 8520 with 8521 and refuse it.
    const bool thousands = w % 1000 == 0 && w / 10000 == 85;
    if (thousands && d / 1000 == w / 1000) return 1;
    if (!thousands && w % 100 == 0 && d / 100 == w / 100) return 1;
  }
  return 0;
}

// Sorts the second set into `scratch`, then sifts the first in place, which keeps its order and
// any repeats. The scratch space must hold all the distinct postings of `second`; its size is not
// checked here.
int32_t tmq_poi_IntersectPostings(TmqPoiPosting* first, int32_t count, const TmqPoiPosting* second,
                                  int32_t second_count, TmqPoiPosting* scratch) {
  int32_t n = 0;
  for (int32_t i = 0; i < second_count; ++i) {
    TmqPoiPosting* at = std::lower_bound(scratch, scratch + n, second[i], posting_less);
    if (at != scratch + n && tmq_poi_ComparePostings(*at, second[i]) == 0) continue;
    // Shifts the larger postings up by one to open a gap, copying from the back so that none is
    // overwritten before it has moved.
    std::copy_backward(at, scratch + n, scratch + n + 1);
    *at = second[i];
    ++n;
  }
  if (n == 0) return 0;
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i)
    if (std::binary_search(scratch, scratch + n, first[i], posting_less)) first[kept++] = first[i];
  return kept;
}

// The first three letters are looked up separately, so cutting starts at the fourth. A rest of one
// or two letters is filled up with letters before it, and the offset plus one is the distance from
// the previous triple's start. ABCDEFGH gives DEF with 2 and FGH with 1; ABCDEFG gives DEF with 2
// and EFG with 0.
int32_t tmq_poi_LetterTriples(const char* letters, int32_t count, TmqPoiLetterTriple* out) {
  int32_t n = 0;
  int32_t i = 3;
  while (count - i >= 3 && n < 16) {
    out[n++] = {{letters[i], letters[i + 1], letters[i + 2]}, 2};
    i += 3;
  }
  if (n < 16 && count - i == 1)
    out[n++] = {{letters[i - 2], letters[i - 1], letters[i]}, 0};
  else if (n < 16 && count - i == 2)
    out[n++] = {{letters[i - 1], letters[i], letters[i + 1]}, 1};
  return n;
}

namespace {

// Gathers one key's paths into list B; false ends the whole search.
bool gather(TmqPoiIndexContext* x, int l1, int l2, int l3, bool check_each) {
  // A key that does not open is no failure, since many letter combinations have no names, so the
  // caller's loop goes on. Postings that cannot be read or do not fit do end it. With `check_each`
  // the limit is tested after every path, otherwise the caller tests it after the whole key.
  TmqPoiIndexCursor* c = &x->cursors[0];
  TmqPoiNodeList* b = &x->lists[1];
  const int dn = tmq_poi_QueryDistrictCount(x->query);
  if (!tmq_poi_CursorOpenLetters(l1, l2, l3, c)) return true;
  for (; tmq_poi_CursorValid(c); tmq_poi_CursorNext(c)) {
    if (!tmq_poi_DistrictMatches(c, dn, tmq_poi_QueryDistricts(x->query))) continue;
    // Reads straight into the unused end of the list, so adding the path only has to claim what
    // already lies there.
    TmqPoiPosting* free_end = b->postings + b->posting_count;
    const int32_t got = tmq_poi_CursorPostings(c, free_end, b->posting_capacity - b->posting_count);
    if (got == 0) return false;
    if (!tmq_poi_NodeListAdd(b, c, free_end, got)) return false;
    if (check_each && b->posting_count > kTmqPoiLetterSearchLimit) return false;
  }
  return true;
}

}  // namespace

void tmq_poi_InitialLetterSearch(TmqPoiIndexContext* x, TmqPoiPosting* scratch, int32_t scratch_capacity) {
  TmqPoiIndexState* is = tmq_poi_IndexState();
  ++is->running;
  TmqPoiNodeList* la = &x->lists[0];
  TmqPoiNodeList* lb = &x->lists[1];
  TmqPoiNodeList* lc = &x->lists[2];
  tmq_poi_NodeListClear(lb);
  const char* q = reinterpret_cast<const char*>(x->query.text);
  const int n = static_cast<int>(strnlen(q, sizeof x->query.text));
  const int dn = tmq_poi_QueryDistrictCount(x->query);
  const int32_t* dc = tmq_poi_QueryDistricts(x->query);
  auto over = [&]() { return lb->posting_count > kTmqPoiLetterSearchLimit; };
  // Up to three letters need no intersection: the missing ones are run through instead. The third
  // also runs through 0, written as one below A, to reach keys of two letters. One letter given
  // means 26 * 27 = 702 keys.
  if (n <= 3) {
    bool go = true;
    if (n == 0) {
      for (int a = 'A'; go && a <= 'Z'; ++a)
        for (int b = 'A'; go && b <= 'Z'; ++b)
          for (int c = 'A' - 1; go && c <= 'Z'; ++c) go = gather(x, a, b, c < 'A' ? 0 : c, false) && !over();
    } else if (n == 1) {
      for (int b = 'A'; go && b <= 'Z'; ++b)
        for (int c = 'A' - 1; go && c <= 'Z'; ++c) go = gather(x, q[0], b, c < 'A' ? 0 : c, false) && !over();
    } else if (n == 2) {
      for (int c = 'A' - 1; go && c <= 'Z'; ++c) go = gather(x, q[0], q[1], c < 'A' ? 0 : c, true);
    } else {
      gather(x, q[0], q[1], q[2], true);
    }
  } else {
    x->triple_count = tmq_poi_LetterTriples(q, n, x->triples);
    TmqPoiIndexCursor* c1 = &x->cursors[0];
    TmqPoiIndexCursor* c2 = &x->cursors[1];
    const TmqPoiLetterTriple& t0 = x->triples[0];
    if (tmq_poi_CursorOpenLetters(q[0], q[1], q[2], c1)) {
      for (; tmq_poi_CursorValid(c1); tmq_poi_CursorNext(c1)) {
        if (!tmq_poi_DistrictMatches(c1, dn, dc)) continue;
        // List C serves as a plain buffer here, without its counters; the later rounds clear it
        // before using it as a list.
        int32_t got = tmq_poi_CursorPostings(c1, lc->postings, lc->posting_capacity);
        if (got == 0) break;
        if (!tmq_poi_CursorOpenLetters(t0.letters[0], t0.letters[1], t0.letters[2], c2)) continue;
        const int32_t other = tmq_poi_CursorSeekPath(c2, la->postings, la->posting_capacity, t0.offset,
                                                     c1->node[0].position, c1->node[1].key, c1->node[2].key);
        if (other == 0) continue;
        // A record survives only when it holds both the first three letters and the next triple at
        // the right distance in the same name and district.
        got = tmq_poi_IntersectPostings(lc->postings, got, la->postings, other, scratch);
        (void)scratch_capacity;
        if (got > 0 && !tmq_poi_NodeListAdd(lb, c2, lc->postings, got)) break;
        // The limit is tested only when no triple follows, since a later triple may still thin out
        // the set.
        if (x->triple_count == 1 && over()) break;
      }
    }
    for (int32_t t = 1; t < x->triple_count; ++t) {
      const TmqPoiLetterTriple& tr = x->triples[t];
      // Each round moves the survivors to list C and refills list B from them, so B holds the
      // result after whichever round is the last.
      tmq_poi_FlattenNodeList(lb, lc);
      tmq_poi_NodeListClear(lb);
      bool stop = false;
      for (int32_t a = lc->first; !stop && a >= 0; a = lc->slots[a].next)
        for (int32_t b = lc->slots[a].first_child; !stop && b >= 0; b = lc->slots[b].next)
          for (int32_t d = lc->slots[b].first_child; !stop && d >= 0; d = lc->slots[d].next) {
            if (!tmq_poi_CursorOpenLetters(tr.letters[0], tr.letters[1], tr.letters[2], c2)) continue;
            const int32_t other = tmq_poi_CursorSeekPath(c2, la->postings, la->posting_capacity, tr.offset,
                                                         lc->slots[a].position, lc->slots[b].key, lc->slots[d].key);
            if (other == 0) continue;
            TmqPoiNodeCopy& n3 = lc->slots[d];
            // The intersection shrinks this run inside list C; adding the path then copies what is
            // left over to list B.
            TmqPoiPosting* mine = lc->postings + n3.first_posting;
            const int32_t got = tmq_poi_IntersectPostings(mine, n3.postings, la->postings, other, scratch);
            if (got > 0 && !tmq_poi_NodeListAdd(lb, c2, mine, got)) stop = true;
            if (t == x->triple_count - 1 && over()) stop = true;
          }
    }
  }
  // A name holds its initials at several places, each a path of the index
  // (and no text at all walks every path): a record is listed once, in the
  // order found, and only when its class is one the query asks for.
  std::unordered_set<TmqPoiCode> listed;
  int32_t kept = 0;
  // The result list may fill before all postings are seen; the rest is then left out without a
  // sign to the caller.
  for (int32_t i = 0; i < lb->posting_count && kept < x->result_capacity; ++i) {
    const TmqPoiPosting& p = lb->postings[i];
    if (!listed.insert(tmq_poi_PostingCode(p)).second) continue;
    if (!tmq_poi_RecordClassWanted(x->query, p)) continue;
    x->results[kept++] = p;
  }
  x->result_count = kept;
  --is->running;
}
