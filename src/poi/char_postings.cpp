/*
 * Matches a keyword in memory through the four lists of the character index: one takes the
 * postings of the current character from the file, one holds the matches so far, one the words
 * already joined, one is scratch. Each further character or word shrinks the matches by a position
 * rule, and the collectors then read what is left, so a match must run before a collection. Every
 * list keeps groups by name position, sorted inside by block and record, because lookups halve.
 * Collected items are inserted in block and record order, which gives both the insertion place and
 * the duplicate test.
 */
#include "poi/char_postings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "poi/keyword_search.h"

namespace C = poi_layout::char_index;

namespace {

// An exact match compares the name length for this many leading postings of the result list; each
// comparison fills an item from its record. Later postings pass on positions alone.
constexpr int kExactLengthChecks = 30;
// Lower scores rank better; these are added to the positions that a score sums.
constexpr int32_t kGapPenalty = 100, kDisorderPenalty = 300;

// The position is left out of the order and of the equality below, so a record can be found in a
// group of another position.
bool less(const TmqPoiCharPosting& a, const TmqPoiCharPosting& b) {
  return a.block != b.block ? a.block < b.block : a.record < b.record;
}
bool same(const TmqPoiCharPosting& a, const TmqPoiCharPosting& b) { return a.block == b.block && a.record == b.record; }

// The index of a posting with the same record in a group, or -1 (halving search).
int32_t find_in_group(const TmqPoiPostingList* l, const TmqPoiCharGroup& g, const TmqPoiCharPosting& p) {
  const TmqPoiCharPosting* begin = l->postings + g.first;
  const TmqPoiCharPosting* end = begin + g.count;
  // Needs the group sorted by less(). The index returned counts from the start of the list, not of
  // the group, so it also fits the scores.
  const TmqPoiCharPosting* at = std::lower_bound(begin, end, p, less);
  return at != end && same(*at, p) ? static_cast<int32_t>(at - l->postings) : -1;
}

void clear(TmqPoiPostingList* l) { l->group_count = l->posting_count = 0; }

// Appends a posting to the last group of `out`, opening a group for the position when needed.
bool append(TmqPoiPostingList* out, uint8_t position, const TmqPoiCharPosting& p, int32_t score) {
  // Tested before a group is opened, so a full list does not gain an empty group.
  if (out->posting_count >= out->posting_capacity) return false;
  // The last group can grow only while it has the same position and ends exactly where the next
  // posting goes; a group is always one unbroken run.
  if (out->group_count == 0 || out->groups[out->group_count - 1].position != position ||
      out->groups[out->group_count - 1].first + out->groups[out->group_count - 1].count != out->posting_count) {
    if (out->group_count >= out->group_capacity) return false;
    out->groups[out->group_count++] = TmqPoiCharGroup{position, 0, out->posting_count};
  }
  TmqPoiCharPosting q = p;
  q.position = position;
  out->postings[out->posting_count] = q;
  out->scores[out->posting_count] = score;
  ++out->posting_count;
  ++out->groups[out->group_count - 1].count;
  return true;
}

// Sorts each group of a list by record (the rules that key by another list's
// groups may append out of order).
void sort_groups(TmqPoiPostingList* l) {
  for (int32_t g = 0; g < l->group_count; ++g) {
    const TmqPoiCharGroup& gr = l->groups[g];
    // Postings and scores are parallel arrays, so they are paired for the sort and written back
    // together.
    std::vector<std::pair<TmqPoiCharPosting, int32_t>> v;
    for (int32_t i = 0; i < gr.count; ++i) v.emplace_back(l->postings[gr.first + i], l->scores[gr.first + i]);
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return less(a.first, b.first); });
    for (int32_t i = 0; i < gr.count; ++i)
      l->postings[gr.first + i] = v[i].first, l->scores[gr.first + i] = v[i].second;
  }
}

}  // namespace

// Must agree with the layout that tmq_poi_InitPostingList carves. With 12-byte groups and 4-byte
// postings, 10 groups and 100 postings take 120 + 800 + 32 = 952 bytes.
int64_t tmq_poi_PostingListSize(int32_t groups, int32_t postings) {
  if (groups <= 0 || postings <= 0) return 0;
  return int64_t{groups} * static_cast<int64_t>(sizeof(TmqPoiCharGroup)) +
         int64_t{postings} * static_cast<int64_t>(sizeof(TmqPoiCharPosting) + sizeof(int32_t)) + 32;
}

// Divides caller memory of at least tmq_poi_PostingListSize bytes into groups, scores and
// postings, in that order; the list does not free it. For 10 groups and 100 postings the scores
// start at byte 120 and the postings at byte 520.
void tmq_poi_InitPostingList(TmqPoiPostingList* list, uint8_t* memory, int32_t groups, int32_t postings) {
  *list = TmqPoiPostingList{};
  list->groups = reinterpret_cast<TmqPoiCharGroup*>(memory);
  list->scores = reinterpret_cast<int32_t*>(memory + int64_t{groups} * sizeof(TmqPoiCharGroup));
  list->postings = reinterpret_cast<TmqPoiCharPosting*>(reinterpret_cast<uint8_t*>(list->scores) +
                                                        int64_t{postings} * sizeof(int32_t));
  list->group_capacity = groups;
  list->posting_capacity = postings;
}

bool tmq_poi_ReadCharIndexRecord(ByteSpan r, int64_t base, TmqPoiCharIndex* out) {
  if (!r.has(0, kTmqPoiIndexRecordSize) || (r.u32(C::kPresent) & 0xFFFF) < 1) return false;
  out->base = base;
  out->chars = r.u32(C::kChars);
  out->groups = r.u32(C::kGroups);
  out->postings = r.u32(C::kPostings);
  out->most_groups = r.i32(C::kMostGroups);
  out->most_postings = r.i32(C::kMostPostings);
  // The upper limits bound the list sizes computed from these two fields. On false, out may
  // already have been written.
  return out->most_groups > 0 && out->most_postings > 0 && out->most_groups <= 0xFFFF && out->most_postings <= 0x100000;
}

// Fills list 0 with all postings of one character. It returns 0 with the list empty when the
// character has none, a read fails or the list is too small, so callers treat these cases alike.
int32_t tmq_poi_LoadCharPostings(TmqPoiSearchContext* c, char16_t ch) {
  TmqPoiCharIndex* x = c->char_index;
  TmqPoiPostingList* l = &x->lists[0];
  clear(l);
  // The UTF-16 unit is the table index itself, so no search is needed: 0x4E00 is entry 19,968, at
  // byte 79,872.
  const uint8_t* e = x->table + C::kCharEntrySize * static_cast<size_t>(ch);
  const int32_t count = rd_u16(e + C::kCharGroupCount), first = rd_u16(e + C::kCharFirstGroup);
  if (count == 0 || count > l->group_capacity) return 0;
  std::vector<uint8_t> groups(static_cast<size_t>(count) * C::kGroupSize);
  if (tmq_dal_window_read(groups.data(), &c->window_a, x->base + x->groups + int64_t{first} * C::kGroupSize,
                          static_cast<int32_t>(groups.size())) != 1)
    return 0;
  for (int32_t g = 0; g < count; ++g) {
    const uint32_t w = rd_u32(groups.data() + g * C::kGroupSize + C::kGroupWord);
    const uint32_t start = rd_u32(groups.data() + g * C::kGroupSize + C::kGroupStart);
    // The low byte of the word is the name position, the rest the count: 0x502 means 5 postings at
    // position 2.
    const int32_t n = static_cast<int32_t>(w >> 8);
    // A character that does not fit empties the list instead of being cut, so no match is made on
    // part of its postings.
    if (int64_t{l->posting_count} + n > l->posting_capacity) {
      clear(l);
      return 0;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * C::kPostingSize);
    if (n > 0 &&
        tmq_dal_window_read(bytes.data(), &c->window_a, x->base + x->postings + int64_t{start} * C::kPostingSize,
                            static_cast<int32_t>(bytes.size())) != 1) {
      clear(l);
      return 0;
    }
    // The start is taken before the loop below advances the count; it is relative to this list,
    // unlike the file's own start.
    l->groups[g] = TmqPoiCharGroup{static_cast<uint8_t>(w & 0xFF), n, l->posting_count};
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t* p = bytes.data() + i * C::kPostingSize;
      l->postings[l->posting_count] = TmqPoiCharPosting{rd_u16(p), p[2], p[3]};
      l->scores[l->posting_count] = 0;
      ++l->posting_count;
    }
    l->group_count = g + 1;
  }
  sort_groups(l);
  return l->posting_count;
}

// Copies contents and not pointers, so each list keeps its own memory and capacities.
void tmq_poi_CopyPostingList(const TmqPoiPostingList* from, TmqPoiPostingList* to) {
  const int32_t groups = std::min(from->group_count, to->group_capacity);
  const int32_t postings = std::min(from->posting_count, to->posting_capacity);
  std::copy(from->groups, from->groups + groups, to->groups);
  std::copy(from->postings, from->postings + postings, to->postings);
  std::copy(from->scores, from->scores + postings, to->scores);
  to->group_count = groups;
  to->posting_count = postings;
}

// Keeps the postings whose record also has the new character exactly one position later. The
// survivor takes that later position, ready for the next character: a record at 2 that is found at
// 3 stays as 3, with its score unchanged. It works in place, since writing never overtakes
// reading.
void tmq_poi_KeepNextPosition(TmqPoiPostingList* l, const TmqPoiPostingList* c) {
  int32_t groups = 0, postings = 0;
  for (int32_t g = 0; g < l->group_count; ++g) {
    const TmqPoiCharGroup src = l->groups[g];
    const TmqPoiCharGroup* partner = nullptr;
    for (int32_t h = 0; h < c->group_count; ++h)
      if (c->groups[h].position == src.position + 1) partner = &c->groups[h];
    if (partner == nullptr) continue;
    const int32_t start = postings;
    for (int32_t i = 0; i < src.count; ++i) {
      const TmqPoiCharPosting p = l->postings[src.first + i];
      if (find_in_group(c, *partner, p) < 0) continue;
      l->postings[postings] = TmqPoiCharPosting{p.block, p.record, partner->position};
      l->scores[postings] = l->scores[src.first + i];
      ++postings;
    }
    if (postings > start) l->groups[groups++] = TmqPoiCharGroup{partner->position, postings - start, start};
  }
  l->group_count = groups;
  l->posting_count = postings;
}

// Keeps each posting of c whose record has an earlier match at a lower position, with gaps
// allowed. From a first character at 0 with score 0, a second at 1 scores 1, while one at 3 scores
// 3 + 100 = 103. The new list is built in scratch because l is still being searched.
void tmq_poi_KeepInOrder(TmqPoiPostingList* l, const TmqPoiPostingList* c, TmqPoiPostingList* scratch) {
  clear(scratch);
  for (int32_t h = 0; h < c->group_count; ++h) {
    const TmqPoiCharGroup& hg = c->groups[h];
    for (int32_t i = 0; i < hg.count; ++i) {
      const TmqPoiCharPosting& q = c->postings[hg.first + i];
      // Scores are never negative, so -1 can stand for no match found.
      int32_t best = -1;
      // Stopping at the first position not below the new one relies on the groups standing in
      // rising position.
      for (int32_t g = 0; g < l->group_count && l->groups[g].position < hg.position; ++g) {
        const int32_t f = find_in_group(l, l->groups[g], q);
        if (f < 0) continue;
        const int32_t score =
            hg.position + l->scores[f] + (l->postings[f].position + 1 != hg.position ? kGapPenalty : 0);
        if (best < 0 || score < best) best = score;
      }
      if (best >= 0 && !append(scratch, hg.position, q, best)) break;
    }
  }
  tmq_poi_CopyPostingList(scratch, l);
}

// Keeps the postings of b whose record is anywhere in a, at the cheapest pairing. Against an
// earlier match at 4 with score 4, a posting at 5 scores 9, at 7 scores 7 + 4 + 100 = 111, and at
// 1 scores 1 + 4 + 300 = 305. out is cleared first, so it must be neither a nor b.
void tmq_poi_KeepAnyOrder(const TmqPoiPostingList* a, const TmqPoiPostingList* b, TmqPoiPostingList* out) {
  clear(out);
  for (int32_t h = 0; h < b->group_count; ++h) {
    const TmqPoiCharGroup& hg = b->groups[h];
    for (int32_t i = 0; i < hg.count; ++i) {
      const TmqPoiCharPosting& q = b->postings[hg.first + i];
      int32_t best = -1;
      for (int32_t g = 0; g < a->group_count; ++g) {
        const int32_t f = find_in_group(a, a->groups[g], q);
        if (f < 0) continue;
        const int32_t fp = a->postings[f].position;
        const int32_t score = hg.position + a->scores[f] +
                              (hg.position < fp ? kDisorderPenalty : (hg.position != fp + 1 ? kGapPenalty : 0));
        if (best < 0 || score < best) best = score;
      }
      if (best >= 0 && !append(out, hg.position, q, best)) return;
    }
  }
}

// Cuts the list after the first group at position m or later, that group included; without such a
// group nothing changes. With m = 0 just the first group remains.
void tmq_poi_KeepFirstGroups(TmqPoiPostingList* l, int m) {
  for (int32_t g = 0; g < l->group_count; ++g)
    if (l->groups[g].position >= m) {
      l->group_count = g + 1;
      l->posting_count = l->groups[g].first + l->groups[g].count;
      return;
    }
}

// Starts the ranking: a match that begins further into the name starts with a higher score.
void tmq_poi_SetPositionScores(TmqPoiPostingList* l) {
  for (int32_t g = 0; g < l->group_count; ++g)
    for (int32_t i = 0; i < l->groups[g].count; ++i) l->scores[l->groups[g].first + i] = l->groups[g].position;
}

// Leaves the matches in list 1 and returns their number: -1 without an index, 0 for a null text, a
// character without postings or an intersection that runs empty.
int32_t tmq_poi_MatchKeywordPostings(TmqPoiSearchContext* c, const char16_t* t) {
  TmqPoiCharIndex* x = c->char_index;
  if (x == nullptr) return -1;
  TmqPoiPostingList* cur = &x->lists[0];
  TmqPoiPostingList* res = &x->lists[1];
  TmqPoiPostingList* acc = &x->lists[2];
  TmqPoiPostingList* scratch = &x->lists[3];
  // Emptied before any early return below, so a later collection does not see the matches of a
  // previous keyword.
  clear(res);
  const TmqPoiSearchParams& p = c->params;
  const bool ranks = p.ranking != 0;
  if (t == nullptr) return 0;
  if (p.matcher == kTmqPoiMatchVariants && p.separators[0] != 0) {
    const char16_t sep = p.separators[0];
    bool in_word = false, any_word = false, any_separator = false;
    for (const char16_t* ch = t; *ch; ++ch) {
      if (*ch == sep) {
        // A word closes at its first separator; leading and repeated separators add no empty word.
        if (in_word) {
          if (!any_word) {
            tmq_poi_CopyPostingList(res, acc);
          } else {
            // The accumulator is the second argument, so the joined postings keep its positions
            // and add the scores of both sides.
            tmq_poi_KeepAnyOrder(res, acc, scratch);
            tmq_poi_CopyPostingList(scratch, acc);
          }
          any_word = true;
        }
        in_word = false;
        any_separator = true;
        continue;
      }
      if (tmq_poi_LoadCharPostings(c, *ch) == 0) {
        clear(res);
        return 0;
      }
      if (!in_word) {
        // A new word starts again from all postings of its first character; the words before it
        // are held in the accumulator.
        tmq_poi_CopyPostingList(cur, res);
        if (ranks) tmq_poi_SetPositionScores(res);
      } else {
        tmq_poi_KeepNextPosition(res, cur);
      }
      in_word = true;
      if (res->posting_count == 0) return 0;
    }
    // The last word has no separator behind it to join it with the earlier ones, so that is done
    // here. A single word is already complete in list 1.
    if (in_word && any_separator && any_word) {
      tmq_poi_KeepAnyOrder(res, acc, scratch);
      tmq_poi_CopyPostingList(scratch, res);
    }
    return res->posting_count;
  }
  int i = 0;
  for (const char16_t* ch = t; *ch; ++ch, ++i) {
    if (tmq_poi_LoadCharPostings(c, *ch) == 0) {
      clear(res);
      return 0;
    }
    if (i == 0) {
      tmq_poi_CopyPostingList(cur, res);
      if (ranks) tmq_poi_SetPositionScores(res);
      if (p.matcher == kTmqPoiMatchExact) tmq_poi_KeepFirstGroups(res, 0);
    } else if (p.matcher == kTmqPoiMatchTabList) {
      // This matcher value demands rising positions; the next one also takes characters out of
      // order, at a penalty.
      tmq_poi_KeepInOrder(res, cur, scratch);
    } else if (p.matcher == kTmqPoiMatchTabListInOrder) {
      tmq_poi_KeepAnyOrder(res, cur, scratch);
      tmq_poi_CopyPostingList(scratch, res);
    } else {
      tmq_poi_KeepNextPosition(res, cur);
      // After adjacency, character i of an exact match is cut at the first group at position i or
      // later.
      if (p.matcher == kTmqPoiMatchExact) tmq_poi_KeepFirstGroups(res, i);
    }
    if (res->posting_count == 0) return 0;
  }
  return res->posting_count;
}

// Halving search over the results, which must be in block and record order. Returns 1 and the
// item's index, or 0 and the place to insert it.
int tmq_poi_FindItemByCode(const TmqPoiSearchContext* c, int32_t block, int32_t record, int32_t* position) {
  const uint32_t key = static_cast<uint32_t>(block & 0xFFFF) << 8 | static_cast<uint32_t>(record & 0xFF);
  int32_t lo = 0, hi = c->count;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const uint32_t p = c->results[mid].position;
    // An item's position has the record above the block, so it is rebuilt with the block on top to
    // compare in order: block 5, record 2 is stored as 0x02000500 and compared as 0x502.
    const uint32_t k = ((p >> 8) & 0xFFFF) << 8 | (p >> 24);
    if (k == key) {
      *position = mid;
      return 1;
    }
    if (k < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  *position = lo;
  return 0;
}

// Remembers the answer for the last block, as neighbouring postings often share one. The answer
// also depends on the query and the parameters, so it holds only while those stay the same.
int tmq_poi_InAreaByBlock(TmqPoiSearchContext* c, int32_t block) {
  if (block == c->last_area_block) return c->last_area_answer;
  int answer = 0;
  TmqPoiClassEntry e;
  for (int32_t i = 0; tmq_poi_ClassAt(c, i, &e); ++i) {
    // Block numbers count from 1 and class entries from 0: an entry with first block 10 and 4
    // blocks covers blocks 11 to 14.
    if (block - 1 < e.first_block || block - 1 >= e.first_block + e.blocks) continue;
    const int k = tmq_poi_QueryDistrictCount(c->query);
    const int32_t area = static_cast<int32_t>(e.area);
    // With a single wanted district, its province must agree first: 440305 and 440106 both give
    // 44. With none or several, tmq_poi_MatchArea decides alone.
    if (k != 1 || area / 10000 == tmq_poi_QueryDistricts(c->query)[0] / 10000) {
      const int32_t region = c->special_region != nullptr ? *c->special_region : 1;
      answer = tmq_poi_MatchArea(area, e.class_code, &c->query, &c->params, region, 0);
      if (answer && (c->special_region == nullptr || *c->special_region) && c->params.district > 0 &&
          c->params.district / 1000 != area / 1000)
        answer = 0;
    }
    // The first entry that covers the block settles the answer; a block in no entry stays 0.
    break;
  }
  c->last_area_block = block;
  c->last_area_answer = answer;
  return answer;
}

namespace {

// A posting of the result list as an unfilled item, unless the filters drop it.
bool candidate(TmqPoiSearchContext* c, const TmqPoiCharPosting& p, int32_t score, int index, bool area_always,
               TmqPoiResultItem* item) {
  int32_t at;
  if (tmq_poi_FindItemByCode(c, p.block, p.record, &at)) return false;
  // Adjacent characters do not show where the name ends, so a longer name is told apart by its
  // length.
  if (c->params.matcher == kTmqPoiMatchExact && index < kExactLengthChecks) {
    TmqPoiResultItem tmp;
    if (tmq_poi_FillResultItem(c, p.block, p.record, &tmp) != 0) return false;
    size_t n = 0;
    while (n < 31 && tmp.name16[n]) ++n;
    // The query length is in bytes and n in UTF-16 units: a name of 4 units must meet a query
    // length of 8.
    if (static_cast<int>(n * 2) != tmq_poi_QueryLength(c->query)) return false;
  }
  if ((area_always || tmq_poi_QueryDistrictCount(c->query) > 0) && !tmq_poi_InAreaByBlock(c, p.block)) return false;
  *item = TmqPoiResultItem{};
  item->position = static_cast<uint32_t>(p.block) << 8 | static_cast<uint32_t>(p.record) << 24;
  item->score = score;
  return true;
}

// The caller makes sure that there is room for one more item. The ranges overlap, hence memmove.
void insert_at(TmqPoiSearchContext* c, int32_t at, const TmqPoiResultItem& item) {
  std::memmove(c->results + at + 1, c->results + at, sizeof(TmqPoiResultItem) * static_cast<size_t>(c->count - at));
  c->results[at] = item;
  ++c->count;
}

}  // namespace

// Takes postings in list order until the results are full; scores are stored but do not influence
// which ones are taken.
int32_t tmq_poi_CollectPostings(TmqPoiSearchContext* c) {
  c->count = 0;
  const TmqPoiPostingList* res = &c->char_index->lists[1];
  int index = 0;
  for (int32_t i = 0; i < res->posting_count; ++i, ++index) {
    TmqPoiResultItem item;
    if (!candidate(c, res->postings[i], res->scores[i], index, false, &item)) continue;
    if (c->count >= c->capacity) break;
    int32_t at;
    // The place found inside candidate() is not handed out, so it is looked up again.
    tmq_poi_FindItemByCode(c, res->postings[i].block, res->postings[i].record, &at);
    insert_at(c, at, item);
  }
  return c->count;
}

int32_t tmq_poi_CollectPostingsRanked(TmqPoiSearchContext* c) {
  c->count = 0;
  const TmqPoiPostingList* res = &c->char_index->lists[1];
  // A non-zero special region turns the area test on even when the query names no district.
  const bool region = c->special_region != nullptr && *c->special_region;
  // The best-scoring postings, earlier ones first among equal scores, up to the capacity.
  std::vector<std::pair<int32_t, int32_t>> picked;  // score, posting index
  for (int32_t i = 0; i < res->posting_count; ++i) {
    // Once full, a posting that does not beat the worst one picked is skipped before candidate()
    // has to read or test anything.
    if (static_cast<int32_t>(picked.size()) >= c->capacity && res->scores[i] >= picked.back().first) continue;
    TmqPoiResultItem item;
    if (!candidate(c, res->postings[i], res->scores[i], i, region, &item)) continue;
    // The results stay empty until picking ends, so candidate() cannot notice a record picked
    // earlier; it is looked for here.
    bool dup = false;
    for (const auto& q : picked) dup = dup || same(res->postings[q.second], res->postings[i]);
    if (dup) continue;
    // INT32_MAX as the index sorts behind every equal score, so earlier postings stay ahead: a new
    // 5 among 5, 5, 9 goes third.
    auto pos = std::upper_bound(picked.begin(), picked.end(), std::make_pair(res->scores[i], INT32_MAX));
    picked.insert(pos, {res->scores[i], i});
    if (static_cast<int32_t>(picked.size()) > c->capacity) picked.pop_back();
  }
  // Moves the picks from score order into block and record order, as the lookup needs; ranking
  // must come last because it would disturb that lookup.
  for (const auto& q : picked) {
    const TmqPoiCharPosting& p = res->postings[q.second];
    int32_t at;
    tmq_poi_FindItemByCode(c, p.block, p.record, &at);
    TmqPoiResultItem item;
    item.position = static_cast<uint32_t>(p.block) << 8 | static_cast<uint32_t>(p.record) << 24;
    item.score = q.first;
    insert_at(c, at, item);
  }
  tmq_poi_RankResults(c);
  return c->count;
}
