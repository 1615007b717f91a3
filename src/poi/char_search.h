// The character index search over "NAVIIDX2.QVD": the typed Chinese
// characters of a name, not necessarily adjacent, planned rarest first and
// joined on the name key under position rules, refined by further characters
// and checked against the detail records where the index cannot decide.
#pragma once

#include <cstdint>
#include <vector>

#include "poi/index_cursor.h"
#include "poi/poi_files.h"
#include "poi/search_types.h"

struct TmqPoiIndexContext;

inline constexpr int kTmqPoiPlanEntries = 32;
inline constexpr int32_t kTmqPoiCharResultLimit = 800;
// Characters with more postings than this take no part in the joins.
inline constexpr int32_t kTmqPoiCharJoinLimit = 409600;

struct TmqPoiPlanEntry {
  int16_t character = 0;
  int16_t matched = 0;
  int16_t query_position = 0;
  int16_t name_position = -1;  // where it was matched, -1 while unmatched
  int32_t count = 0;
};

// A group of list A, B or C: the cursor path that made it, the plan as it
// stood (entries at the index of their query position) and its postings.
struct TmqCharSearchGroup {
  TmqPoiIndexNode node[3];
  TmqPoiPlanEntry plan[kTmqPoiPlanEntries];
  int32_t plan_count = 0;
  int32_t first_posting = 0, posting_count = 0;
};

struct TmqPoiGroupList {
  std::vector<TmqCharSearchGroup> groups;
  int32_t group_capacity = 0;
  std::vector<TmqPoiPosting> postings;
  int32_t posting_capacity = 0;
  int32_t held() const { return static_cast<int32_t>(postings.size()); }
  void clear() {
    groups.clear();
    postings.clear();
  }
};

// The plan of the text's characters (at most 256 read, up to the terminator),
// ordered by posting count, ties in text order; at most `capacity` entries.
int32_t tmq_poi_PlanCharacters(const char16_t* text, TmqPoiIndexCursor* cursor, TmqPoiPlanEntry* plan,
                               int32_t capacity);
// Postings of the character at name positions not below the query position.
int32_t tmq_poi_CharacterCount(char16_t character, int32_t query_position, TmqPoiIndexCursor* cursor);
// Postings of the level-2 node that continues `level1`/`level2` one name
// position later with the same name key (all its areas); 0 when none.
int32_t tmq_poi_CursorSeekPosition(TmqPoiIndexCursor* cursor, TmqPoiPosting* buffer, int32_t capacity,
                                   const TmqPoiIndexNode& level1, const TmqPoiIndexNode& level2);
// 1 when no code is given or the cursor's area lies in the province of a wanted code.
int tmq_poi_ProvinceMatches(const TmqPoiIndexCursor* cursor, int count, const int32_t* codes);
// Whether name position `name_position` may stand for the character at query
// position `query_position` beside the group's matched characters.
int tmq_poi_PositionFits(int32_t name_position, const TmqCharSearchGroup& group, int32_t query_position, bool strict);
// Splits the sorted candidates by the other list: the candidates it holds go
// to `found` in the list's order, the rest stay sorted in `rest`. The number found.
int32_t tmq_poi_MergePostings(const std::vector<TmqPoiPosting>& candidates, const TmqPoiPosting* list, int32_t count,
                              std::vector<TmqPoiPosting>* found, std::vector<TmqPoiPosting>* rest);
// 1 when a group with the postings was appended; 0 when they or the group do not fit.
int tmq_poi_GroupListAdd(TmqPoiGroupList* list, const TmqCharSearchGroup& head, const TmqPoiPosting* postings,
                         int32_t count);
// Whether the record of the posting answers the query: district and class
// codes, and the query's characters in the name in order.
bool tmq_poi_RecordMatchesQuery(const TmqPoiQuery& query, const TmqPoiPosting& posting);
// Keeps the postings whose records answer the query, in order, at most 801.
void tmq_poi_FilterByRecord(const TmqPoiQuery& query, TmqPoiGroupList* list);
// The list's postings, each the first time it occurs, at most `capacity`.
int32_t tmq_poi_SortUniqueCapped(const TmqPoiGroupList& list, TmqPoiPosting* out, int32_t capacity);

// Runs the search for the context's query into its result array.
void tmq_poi_CharacterSearch(TmqPoiIndexContext* context);
