/*
 * Answers a keyword search over one opened POI file and leaves the results in its context. The
 * text and the district and class codes become a query, which is compared with the previous one to
 * decide whether the old results stand, can be filtered again, or a scan must start or go on.
 * Fresh results come from the character index, the ranked scan, or a walk through classes, blocks
 * and name records followed by the update tables. The context carries the results, a saved
 * complete set and the place where a scan stopped, so successive calls on it depend on one
 * another.
 */
#include "poi/keyword_search.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "dal/base.h"
#include "poi/char_postings.h"
#include "poi/province_scan.h"
#include "poi/update_tables.h"
#include "util/maptext.h"
#include "util/text_fold.h"

namespace {

constexpr int kMaxDistricts = 128, kMaxClasses = 64;
// 31 units are 62 bytes, the largest even length that fits the six-bit length field of a query.
constexpr int kWideUnits = 31;

// Counts UTF-16 units, so a surrogate pair counts as two; the text must not be null.
size_t wide_len(const char16_t* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// Copies an 8-bit (GBK) text with its ASCII letters in lower case, leaving
// the two bytes of each double-byte character as they are; cut to `cap - 1`.
void fold_narrow(char* out, size_t cap, const char* in) {
  size_t n = 0;
  for (const auto* b = reinterpret_cast<const unsigned char*>(in); *b != 0 && n + 1 < cap;) {
    // The second byte of a GBK character may have the value of an ASCII capital; lowering it would
    // turn the character into another one.
    if (*b >= 0x81 && b[1] != 0) {
      // A pair that no longer fits is dropped whole, so the copy does not end in half a character.
      if (n + 2 >= cap) break;
      out[n++] = static_cast<char>(*b++);
      out[n++] = static_cast<char>(*b++);
      continue;
    }
    const unsigned char c = *b++;
    out[n++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  out[n] = 0;
}

// Keeps the running byte raised for the search's time.
struct RunMark {
  TmqPoiEngineState* st;
  // The destructor lowers the count again on whichever return leaves the search.
  explicit RunMark(TmqPoiEngineState* s) : st(s) { st->running.fetch_add(1); }
  ~RunMark() { st->running.fetch_sub(1); }
};

// Matches an item of an earlier search against a new text; its new score.
bool rematch(TmqPoiSearchContext* c, const TmqPoiQuery& q, const char16_t* wide_text, TmqPoiResultItem* it) {
  // Works from the name stored in the item, without reading the file. The item changes only when
  // it matches.
  int32_t score = -1, direct = 0;
  if (tmq_poi_QueryKind(q) == 1) {
    const char* name = it->name8;
    if (it->name_word & 0x8000u) {
      // Long names lie in the context's table, with their number in the upper 16 bits of the word.
      // If the table has no such entry, the name in the item is used.
      const char* l = tmq_poi_LongNameTableGet(&c->long_names, static_cast<int32_t>(it->name_word >> 16));
      if (l != nullptr) name = l;
    }
    if (!tmq_poi_MatchName(1, name, q.text, c->caller ? nullptr : &c->params, c->special_region, nullptr, &score,
                           &direct))
      return false;
    const int32_t e = static_cast<int32_t>((it->name_word >> 2) & 0xFF);
    // Packs the score as the scan does, position times 256 plus the length taken from the item.
    // With a length of 10, position 13 wraps to 3 and gives 3 * 256 + 10 = 778. A score of -1,
    // from an empty text, stays as it is.
    if (c->params.ranking == 1 && score >= 0) {
      int32_t p = score;
      if (e > 0 && p >= e) p %= e;
      score = p * 256 + e;
    }
  } else if (!tmq_poi_MatchName(2, it->name16, wide_text, &c->params, c->special_region, nullptr, &score, &direct)) {
    return false;
  }
  it->score = score;
  it->name_word = (it->name_word & ~1u) | (direct ? 1u : 0u);
  return true;
}

void finish(TmqPoiSearchContext* c) {
  // Ranking comes before the listener is told, so the order is ready when it looks at the results.
  if (c->params.ranking == 1) tmq_poi_RankResults(c);
  if (c->params.on_finish) c->params.on_finish(c->count, c->more);
}

}  // namespace

// Packs the query's shape into one word: bit 0 for 8-bit text, the byte length from bit 2, the
// class count from bit 8 and the district count from bit 20. Three bytes of 8-bit text with two
// classes and one district give 1 + 12 + 512 + 1048576 = 1049101. The codes follow in one array,
// districts first.
void tmq_poi_BuildQuery(const void* text, int is8, int district_count, const int32_t* districts, int class_count,
                        const int32_t* classes, TmqPoiQuery* out) {
  *out = TmqPoiQuery{};
  size_t bytes = 0;
  if (text != nullptr) {
    if (is8) {
      bytes = std::min(std::strlen(static_cast<const char*>(text)), sizeof out->text - 1);
      std::memcpy(out->text, text, bytes);
    } else {
      const size_t units = std::min(wide_len(static_cast<const char16_t*>(text)), size_t{kWideUnits});
      bytes = units * 2;
      std::memcpy(out->text, text, bytes);
    }
  }
  // A list that is null or too long counts as no list at all, which means no filter; it is not cut
  // to the limit.
  const int dn =
      districts != nullptr && district_count >= 1 && district_count <= kTmqPoiQueryMaxList ? district_count : 0;
  int cn = classes != nullptr && class_count >= 1 && class_count <= kTmqPoiQueryMaxList ? class_count : 0;
  // Districts take their places first; classes that find no room behind them are left off.
  cn = std::min(cn, kTmqPoiQueryCodes - dn);
  std::copy(districts, districts + dn, out->codes);
  if (cn > 0) std::copy(classes, classes + cn, out->codes + dn);
  out->packed = (is8 ? 1u : 0u) | static_cast<uint32_t>(std::min(bytes, size_t{63})) << 2 |
                static_cast<uint32_t>(cn) << 8 | static_cast<uint32_t>(dn) << 20;
}

// 0 means the same search, 1 the same filters with a longer text that begins with the old one, and
// 2 anything else. After "ab", "abc" gives 1, while "a" or "ac" gives 2.
int tmq_poi_CompareQuery(int is16, const TmqPoiQuery* prev, const TmqPoiQuery* cur) {
  if (prev == nullptr || cur == nullptr) return 2;
  if (tmq_poi_QueryKind(*prev) != tmq_poi_QueryKind(*cur) || (tmq_poi_QueryKind(*cur) == 1) == (is16 != 0)) return 2;
  const int lp = tmq_poi_QueryLength(*prev), lc = tmq_poi_QueryLength(*cur);
  // An empty text on either side is never a continuation, so such a search starts afresh.
  if (lp == 0 || lc == 0) return 2;
  // The mask leaves out the length bits; the kind and both counts must agree.
  if ((prev->packed & ~0xFCu) != (cur->packed & ~0xFCu)) return 2;
  const int codes = tmq_poi_QueryDistrictCount(*cur) + tmq_poi_QueryClassCount(*cur);
  if (!std::equal(prev->codes, prev->codes + codes, cur->codes)) return 2;
  if (lc < lp || std::memcmp(prev->text, cur->text, static_cast<size_t>(lp)) != 0) return 2;
  return lc == lp ? 0 : 1;
}

void tmq_poi_SaveQuery(const TmqPoiQuery* query, TmqPoiQuery* slot) { *slot = *query; }

// One matching code among many is enough to raise the flag: 852013 does by its first three digits,
// 810101 by its first two.
void tmq_poi_CheckSpecialRegion(const int32_t* codes, int count, int32_t* flag) {
  *flag = 0;
  for (int i = 0; codes != nullptr && i < count; ++i) {
    const int32_t c = codes[i];
    if (c / 1000 == 852 || c / 1000 == 853 || c / 10000 == 81 || c / 10000 == 82) *flag = 1;
  }
}

// Kind 0 takes `name` as a tab-separated list, 1 as 8-bit text and 2 as UTF-16. A null name does
// not match. The score stays -1 unless a matcher sets one, and `direct` is set only when the text
// itself is found inside the name.
int tmq_poi_MatchName(int kind, const void* name, const void* text, const TmqPoiSearchParams* p,
                      const int32_t* special_region, char16_t* out_char, int32_t* score, int32_t* direct) {
  *score = -1;
  *direct = 0;
  if (name == nullptr) return 0;
  if (kind == 0) {
    // Items separated by runs of tabs: the first character of an item found in the text.
    const auto* list = static_cast<const char16_t*>(name);
    const auto* t = static_cast<const char16_t*>(text);
    bool start = true;
    for (; *list; ++list) {
      if (*list == u'\t') {
        start = true;
        continue;
      }
      // Only the first character of each item is tried, in its folded form; the caller gets the
      // character as the list has it.
      if (start && t != nullptr) {
        const char16_t want = tmq_util_FoldChar(*list);
        for (const char16_t* q = t; *q; ++q)
          if (tmq_util_FoldChar(*q) == want) {
            if (out_char) *out_char = *list;
            return 1;
          }
      }
      start = false;
    }
    return 0;
  }
  if (text == nullptr) return 1;
  // An empty text matches every name with a score of -1, which is why callers test for score >= 0
  // before they repack it.
  if (kind == 1 ? *static_cast<const char*>(text) == 0 : *static_cast<const char16_t*>(text) == 0) return 1;
  // UTF-16 names and texts compare folded (case, diacritics, widths and
  // Chinese variants), 8-bit ones without regard to the case of their ASCII
  // letters; the folds keep positions, so scores stay those of the stored name.
  (void)special_region;
  char16_t folded_name[1025], folded_text[1025];
  char narrow_name[8193], narrow_text[256];
  if (kind == 2) {
    tmq_util_FoldCopy(folded_name, 1025, static_cast<const char16_t*>(name));
    tmq_util_FoldCopy(folded_text, 1025, static_cast<const char16_t*>(text));
    name = folded_name;
    text = folded_text;
  } else {
    fold_narrow(narrow_name, sizeof narrow_name, static_cast<const char*>(name));
    fold_narrow(narrow_text, sizeof narrow_text, static_cast<const char*>(text));
    name = narrow_name;
    text = narrow_text;
  }
  if (p == nullptr || p->matcher != kTmqPoiMatchExact) {
    const int32_t pos = kind == 1
                            ? tmq_dal_str_find(static_cast<const char*>(name), static_cast<const char*>(text))
                            : tmq_dal_wcs_find(static_cast<const char16_t*>(name), static_cast<const char16_t*>(text));
    // For UTF-16 the position weighs 256 and the name's length is added, so a find nearer the
    // start ranks first and the shorter name wins among equals: position 2 in a name of 6 units
    // gives 518. An 8-bit score is the bare byte position, packed later by the scan.
    if (pos >= 0) {
      *score = kind == 1 ? pos : static_cast<int32_t>(wide_len(static_cast<const char16_t*>(name))) + 256 * pos;
      *direct = 1;
      return 1;
    }
    // Without parameters only plain containment counts. The other matchers are tried after it has
    // failed, and their hits are not direct.
    if (p == nullptr) return 0;
    uint32_t s = 0;
    int ok = 0;
    if (p->matcher == kTmqPoiMatchVariants && p->separators[0] != 0)
      ok = tmq_dal_match_name_variants(name, p->separators, kind == 2, p->separators[0], &s);
    else if (p->matcher == kTmqPoiMatchTabList)
      ok = tmq_dal_match_tab_list(name, text, kind == 2, 1, &s);
    else if (p->matcher == kTmqPoiMatchTabListInOrder)
      ok = tmq_dal_match_tab_list(name, text, kind == 2, 0, &s);
    if (ok > 0) *score = static_cast<int32_t>(s);
    return ok > 0 ? 1 : 0;
  }
  // Exact matching compares the folded forms, so names that differ only in case are equal. Its
  // hits score 0 and are not marked direct.
  const bool same =
      kind == 1 ? std::strcmp(static_cast<const char*>(name), static_cast<const char*>(text)) == 0
                : wide_len(static_cast<const char16_t*>(name)) == wide_len(static_cast<const char16_t*>(text)) &&
                      std::memcmp(name, text, wide_len(static_cast<const char16_t*>(text)) * 2) == 0;
  if (same) *score = 0;
  return same ? 1 : 0;
}

// Tests a record's district `a` and class `v` against the query, with the file's own district
// standing in where the query names none. `r` is the special-region flag, under which codes are
// grouped by thousands. `strict` 0 lets a query code ending in four zeros pass without comparing
// the first two digits.
int tmq_poi_MatchArea(int32_t a, uint32_t v, const TmqPoiQuery* q, const TmqPoiSearchParams* params, int32_t r,
                      int strict) {
  const int k = tmq_poi_QueryDistrictCount(*q);
  const int32_t* d = tmq_poi_QueryDistricts(*q);
  const int32_t p = params != nullptr ? params->district : 0;
  // One code may stand for a whole range, by its trailing zeros: 440300 takes 440305. Districts of
  // zero or below count as unset and match each other.
  if (k == 1) {
    const int32_t d0 = d[0];
    bool pass;
    if (r && d0 % 1000 == 0 && d0 % 10000 != 0)
      pass = a / 1000 == d0 / 1000;
    else if (d0 % 10000 == 0)
      pass = strict == 0 || a / 10000 == d0 / 10000;
    else if (d0 % 100 == 0)
      pass = a / 100 == d0 / 100;
    else
      pass = a == d0 || (a <= 0 && d0 <= 0);
    if (!pass) return 0;
  } else if (k > 1) {
    bool any = false;
    // Several codes are compared one by one for equality; a code ending in zeros covers no range
    // here.
    for (int i = 0; i < k && !any; ++i) any = a == d[i] || (a <= 0 && d[i] <= 0);
    if (!any) return 0;
  } else if (r && p > 0 && a / 1000 != p / 1000) {
    return 0;
  }
  const int cn = tmq_poi_QueryClassCount(*q);
  if (cn > 0) {
    const int32_t* cl = tmq_poi_QueryClasses(*q);
    if (std::find(cl, cl + cn, static_cast<int32_t>(v)) == cl + cn) return 0;
  }
  // Under the region flag a single code also binds the record to its own thousand, even where the
  // test above let more through: 810000 admits 810101 but not 811000.
  if (r && k == 1 && a / 1000 != d[0] / 1000) return 0;
  // With no district in the query, a strict test narrows to the file's district at the level its
  // zeros give. Outside special regions 440300 takes 440305 and refuses 440400.
  if (strict && k == 0 && p > 0) {
    if (r) {
      if (a / 1000 != p / 1000) return 0;
      if (p % 100 == 0 && p % 1000 != 0) return a / 100 == p / 100 ? 1 : 0;
      if (p % 1000 != 0) return a == p ? 1 : 0;
    } else {
      if (a / 10000 != p / 10000) return 0;
      if (p % 10000 == 0) return 1;
      if (p % 100 == 0) return a / 100 == p / 100 ? 1 : 0;
      return a == p ? 1 : 0;
    }
  }
  return 1;
}

// Binary insertion into `order`, lowest score first; the results themselves do not move. A later
// result goes in front of the equal one the search hits: scores 5, 3, 5 end as order 1, 2, 0.
void tmq_poi_RankResults(TmqPoiSearchContext* c) {
  for (int32_t i = 0; i < c->count; ++i) {
    const int32_t score = c->results[i].score;
    int32_t lo = 0, hi = i, at = -1;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      const int32_t s = c->results[c->order[mid]].score;
      if (s == score) {
        at = mid;
        break;
      }
      if (s < score)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (at < 0) at = lo;
    // Moves the i - at entries behind the place up by one, so `order` needs room for as many
    // entries as there are results.
    std::memmove(c->order + at + 1, c->order + at, sizeof(int32_t) * static_cast<size_t>(i - at));
    c->order[at] = i;
  }
}

// Gives the number of results now in the context, or an error code before anything in it has
// changed. The steps run from the cheapest reuse to a full scan, and each finished path stores the
// query for the next comparison.
int tmq_poi_SearchContext(TmqPoiSearchContext* c, const void* text, int is8, int district_count,
                          const int32_t* districts, int class_count, const int32_t* classes) {
  TmqPoiEngineState* st = tmq_poi_State();
  if (c == nullptr || c->file == nullptr) return kTmqPoiKeywordNoData;
  const bool caller = c->caller != 0;
  // One search at a time for the module's own files; a caller's file neither looks at the mark nor
  // raises it.
  if (!caller && st->running.load() != 0) return kTmqPoiKeywordBusy;
  if (district_count < 0 || district_count > kMaxDistricts || class_count < 0 || class_count > kMaxClasses)
    return kTmqPoiKeywordBadArgument;
  if (text != nullptr && (is8 ? std::strlen(static_cast<const char*>(text))
                              : wide_len(static_cast<const char16_t*>(text))) > kTmqPoiMaxKeyword)
    return kTmqPoiKeywordBadArgument;
  std::optional<RunMark> mark;
  if (!caller) mark.emplace(st);
  c->last_area_block = -1;
  TmqPoiQuery q;
  tmq_poi_BuildQuery(text, is8, district_count, districts, class_count, classes, &q);
  int cmp = c->has_previous ? tmq_poi_CompareQuery(!is8, &c->previous, &q) : 2;
  if (cmp == 1 && (c->count == 0 || c->saved_mark == 0) && c->params.matcher == kTmqPoiMatchExact) cmp = 2;
  // A cancel left from before is used up here, and the search starts from the beginning instead of
  // building on interrupted results.
  if (!caller && st->cancel.load()) {
    st->cancel.store(0);
    cmp = 2;
  }
  // A caller's file keeps its own flag: set for wide texts.
  if (caller) {
    c->own_region = is8 ? 0 : 1;
    c->special_region = &c->own_region;
  } else if (tmq_poi_QueryDistrictCount(q) > 0) {
    // The query's districts decide on the special region; without any, the file's own district
    // does.
    tmq_poi_CheckSpecialRegion(tmq_poi_QueryDistricts(q), tmq_poi_QueryDistrictCount(q), &st->special_region);
  } else {
    tmq_poi_CheckSpecialRegion(&c->params.district, 1, &st->special_region);
  }
  const int32_t region = c->special_region != nullptr ? *c->special_region : st->special_region;
  char16_t wide[kTmqPoiQueryTextBytes / 2 + 1] = {};
  if (!is8) {
    // The array is zeroed and one unit longer than the query text, so the copy is terminated.
    // Region mapping changes only this copy: the query keeps the text as given, so the next call
    // compares like with like.
    std::memcpy(wide, q.text, static_cast<size_t>(tmq_poi_QueryLength(q)));
    if (region) tmq_util_MapWideChars2(wide);
  }
  const TmqPoiQuery saved_query = q;
  c->query = q;
  // Only paths that produce results come through here. An error return leaves the previous query
  // in place, still matching the results in the context.
  auto end = [&]() {
    tmq_poi_SaveQuery(&saved_query, &c->previous);
    c->has_previous = 1;
    return c->count;
  };
  // Through the character index.
  if (c->params.use_char_index && c->char_index != nullptr && !is8 && tmq_poi_QueryClassCount(q) == 0) {
    char16_t mapped[kTmqPoiQueryTextBytes / 2 + 1] = {};
    std::memcpy(mapped, q.text, static_cast<size_t>(tmq_poi_QueryLength(q)));
    // The character index keys the names' folded characters.
    tmq_util_FoldText(mapped);
    tmq_poi_MatchKeywordPostings(c, mapped);
    if (c->params.ranking == 1)
      tmq_poi_CollectPostingsRanked(c);
    else
      tmq_poi_CollectPostings(c);
    // `more` at 1 means the search is complete, at 0 that it stopped early. The empty saved set
    // keeps a later, longer text from filtering results that were never saved.
    c->more = 1;
    c->saved_mark = 0;
    if (c->params.on_finish) c->params.on_finish(c->count, 1);
    return end();
  }
  // The ranked block scan.
  if (c->params.ranking && c->params.ranked_scan && !is8 && c->update_count == 0) {
    c->count = 0;
    c->direct = 0;
    // Items refer to long names by number, so the table may be emptied only when the results are
    // dropped with it.
    tmq_poi_LongNameTableReset(&c->long_names);
    tmq_poi_SearchBlocks(c, &q, wide);
    if (c->params.on_finish) c->params.on_finish(c->count, c->more);
    c->saved_mark = 0;
    return end();
  }
  // The same text again: a complete search stands; an incomplete one over a
  // district stands too; over all districts the scan goes on for the next results.
  if (cmp == 0 && (c->more == 1 || c->params.district > 0)) {
    if (c->params.on_finish) c->params.on_finish(c->count, c->more);
    return end();
  }
  // A name containing "abc" also contains "ab", so the complete set for the shorter text holds the
  // answers for the longer one.
  if (cmp == 1 && c->more == 1 && c->saved_mark >= 1 && c->saved_mark < c->capacity) {
    // Refilter the complete earlier set without reading the file.
    c->count = 0;
    c->direct = 0;
    for (int32_t i = 0; i < c->saved_mark; ++i) {
      // Works on a copy: the saved set stays as it was, so typing on from "abc" to "abcd" filters
      // the set of "ab" once more.
      TmqPoiResultItem it = c->saved[i];
      if (!rematch(c, q, wide, &it)) continue;
      c->results[c->count++] = it;
      if (it.name_word & 1u) ++c->direct;
    }
    finish(c);
    return end();
  }
  bool resume = false;
  // An unfinished search with a longer text keeps the results that still match and scans on from
  // where it stopped. Kept items move down in place, never ahead of the one being read.
  if (cmp == 1) {
    int32_t kept = 0;
    c->direct = 0;
    for (int32_t i = 0; i < c->count; ++i) {
      TmqPoiResultItem it = c->results[i];
      if (!rematch(c, q, wide, &it)) continue;
      c->results[kept++] = it;
      if (it.name_word & 1u) ++c->direct;
    }
    c->count = kept;
    if (c->more == 1) {
      if (c->params.ranking == 1) tmq_poi_RankResults(c);
      return end();
    }
    resume = true;
  } else if (cmp == 0) {
    // The next results of an incomplete search over all districts.
    c->count = 0;
    // The earlier results are given up, so repeating the call pages through the file one list at a
    // time.
    c->direct = 0;
    resume = true;
  } else {
    c->count = 0;
    c->direct = 0;
    c->resume_class = c->resume_block = 0;
    // -1 means that no record of the block has been seen and, for the table, that the scan did not
    // stop in the update tables.
    c->resume_record = -1;
    c->resume_table = -1;
    c->resume_row = c->resume_update_record = 0;
    c->update_counter = 0;
    tmq_poi_LongNameTableReset(&c->long_names);
    c->saved_mark = 0;
  }
  c->more = 1;
  TmqPoiClassEntry e;
  // The total is only the progress report's: without a listener the class
  // table is walked once, not twice.
  if (c->params.on_progress) c->blocks_total = c->progress_base + tmq_poi_BlocksToVisit(c, &q, region);
  // Taken out beforehand because the loop overwrites the context's record number while it still
  // has to be compared with the old one.
  const int32_t start_class = resume ? c->resume_class : 0;
  const int32_t start_block = resume ? c->resume_block : 0;
  const int32_t start_record = resume ? c->resume_record : -1;
  // A search stopped inside the update tables has no blocks left to scan.
  bool stop = resume && c->resume_table >= 0;
  TmqPoiBlockVisits visits(c);
  for (int32_t i = start_class; !stop && tmq_poi_ClassAt(c, i, &e); ++i) {
    if (tmq_poi_Cancelled(c)) {
      c->more = 0;
      break;
    }
    if (!tmq_poi_ClassPasses(c, e, &q, region)) continue;
    // Only the class where the scan stopped starts in the middle; those after it start at their
    // first block.
    for (int32_t j = i == start_class ? start_block : 0; !stop && j < e.blocks; ++j) {
      if (tmq_poi_Cancelled(c)) {
        c->more = 0;
        stop = true;
        break;
      }
      if (visits.Spent()) break;
      // Reported before the block is opened, so blocks that are then passed over count as progress
      // too.
      if (c->params.on_progress) c->params.on_progress(++c->blocks_visited, c->blocks_total);
      const bool resume_block = i == start_class && j == start_block;
      if (!visits.Take(e, j)) continue;
      TmqPoiNameBlock names;
      if (!tmq_poi_OpenNameBlock(c, e, j, &names)) continue;
      TmqPoiNameRecord r;
      for (int32_t k = 0; tmq_poi_NextNameRecord(&names, &r); ++k) {
        c->resume_record = k;
        if (tmq_poi_Cancelled(c)) {
          c->more = 0;
          stop = true;
          break;
        }
        // In the resumed block, records up to the stored one were dealt with by the earlier call.
        if (resume_block && k <= start_record) continue;
        int32_t score = -1, direct = 0;
        size_t n = 0;
        const bool hit =
            tmq_poi_MatchNameRecord(c, r, is8, is8 ? static_cast<const void*>(q.text) : wide, &score, &direct, &n);
        if (hit && is8 && score >= 0) {
          // Half the name's byte length, at most 32, goes into the low part and the position into
          // the high part, so the position ranks first. For 20 bytes half is 10; with n at 23 a
          // position of 13 wraps to 3 and gives 10 + 768 = 778. The test for half > 0 avoids a
          // division by zero.
          const int32_t half = r.name.size > 65 ? 32 : static_cast<int32_t>(r.name.size / 2);
          int32_t p = score;
          if (static_cast<int32_t>(n) > half + 2 && half > 0) p %= half;
          score = half + 256 * p;
        }
        if (!hit) continue;
        if (c->count >= c->capacity) {
          c->more = 0;
          // This record matched but found no room, so the one before it is stored: a stop at
          // record 7 stores 6, and the next call tests 7 again.
          c->resume_record = k - 1;
          stop = true;
          break;
        }
        TmqPoiResultItem& it = c->results[c->count];
        tmq_poi_ItemFromName(c, r, e, &it);
        it.score = score;
        if (direct) it.name_word |= 1u;
        // Begins as the order found; ranking at the end rebuilds it from the scores.
        if (c->params.ranking == 1) c->order[c->count] = c->count;
        ++c->count;
        if (direct) ++c->direct;
        if (c->params.on_result) c->params.on_result(c->count, 0);
      }
      // A list filled exactly at the end of a block also counts as incomplete, since it is not
      // known whether more would follow. The stored record is then the last one read, so the next
      // call passes over this whole block.
      if (stop || c->count >= c->capacity) {
        c->more = 0;
        c->resume_block = j;
        c->resume_class = i;
        stop = true;
      } else {
        c->resume_record = -1;
      }
    }
    if (!stop && c->count >= c->capacity) {
      c->more = 0;
      c->resume_class = i;
      stop = true;
    }
    // Rests only after a class that was searched; classes passed over by the filter cost no pause.
    if (!stop && c->params.pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c->params.pause_ms));
  }
  // The update tables' rows after the file's blocks (a search resumed inside
  // them goes on from its row).
  if (c->update_count > 0 && c->more == 1 && c->count < c->capacity) {
    stop = false;
    const bool in_updates = resume && c->resume_table >= 0;
    tmq_poi_SearchUpdateTables(c, &q, is8, is8 ? static_cast<const void*>(q.text) : wide,
                               in_updates ? c->resume_table : -1, in_updates ? c->resume_row : 0,
                               in_updates ? c->resume_update_record : 0);
  }
  c->saved_mark = 0;
  // Only a complete set with room to spare is saved. A full list might lack matches, and filtering
  // it for a longer text would lose them.
  if (c->more == 1 && c->count < c->capacity) {
    std::copy(c->results, c->results + c->count, c->saved);
    c->saved_mark = c->count;
  }
  finish(c);
  return end();
}

int tmq_poi_KeywordSearch(const void* text, int is8, int district_count, const int32_t* districts, int class_count,
                          const int32_t* classes) {
  TmqPoiEngineState* st = tmq_poi_State();
  if (st->open_kind != 1) return kTmqPoiKeywordNotOpen;
  return tmq_poi_SearchContext(st->district, text, is8, district_count, districts, class_count, classes);
}

// Does not depend on which kind of file is open, only on the extra index. The previous query and
// the resume place belong to each context, so searches here and in the district file do not
// disturb each other's continuation.
int tmq_poi_ExtraKeywordSearch(const void* text, int is8, int district_count, const int32_t* districts,
                               int class_count, const int32_t* classes) {
  TmqPoiEngineState* st = tmq_poi_State();
  if (st->extra == nullptr) return kTmqPoiKeywordNoData;
  return tmq_poi_SearchContext(st->extra, text, is8, district_count, districts, class_count, classes);
}
