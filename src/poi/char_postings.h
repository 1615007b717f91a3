// Keyword matching through the character index of a province POI file: the
// postings of each typed character are intersected with those built so far by
// position rules of the matcher type, words are matched one by one and
// combined, and the surviving postings become result items (filled from their
// detail records on hand-out), optionally ranked by gaps and disorder.
#pragma once

#include <cstdint>

#include "poi/search_engine.h"

inline constexpr int kTmqPoiIndexRecordSize = 48;
inline constexpr int kTmqPoiCharEntries = 65536;

namespace poi_layout::char_index {
inline constexpr int kPresent = 4;        // low 16 bits >= 1
inline constexpr int kLoaded = 12;        // set to 65,536 once loaded
inline constexpr int kChars = 16;         // offset of the character table
inline constexpr int kGroups = 24;        // offset of the group records
inline constexpr int kPostings = 32;      // offset of the postings
inline constexpr int kMostGroups = 36;    // of one character
inline constexpr int kMostPostings = 40;  // of one character
inline constexpr int kGroupSize = 8, kPostingSize = 4;
// A group record: a word (bits 8-31 its posting count), then its first posting.
inline constexpr int kGroupWord = 0, kGroupStart = 4;
// One character's entry of the character table: its group count and first group.
inline constexpr int kCharEntrySize = 4, kCharGroupCount = 0, kCharFirstGroup = 2;
}  // namespace poi_layout::char_index

struct TmqPoiCharGroup {
  uint8_t position = 0;
  int32_t count = 0;
  int32_t first = 0;  // relative to the list's postings
};
struct TmqPoiCharPosting {
  uint16_t block = 0;
  uint8_t record = 0;
  uint8_t position = 0;
};
struct TmqPoiPostingList {
  TmqPoiCharGroup* groups = nullptr;
  TmqPoiCharPosting* postings = nullptr;
  int32_t* scores = nullptr;
  int32_t group_count = 0, posting_count = 0;
  int32_t group_capacity = 0, posting_capacity = 0;
};

// The character index of an open file.
struct TmqPoiCharIndex {
  int64_t base = 0;  // file offset of the index record
  uint32_t chars = 0, groups = 0, postings = 0;
  int32_t most_groups = 0, most_postings = 0;
  uint8_t* table = nullptr;    // 65,536 x {u16 group count, u16 first group}
  TmqPoiPostingList lists[4];  // current character, result, word accumulator, scratch
};

int64_t tmq_poi_PostingListSize(int32_t groups, int32_t postings);
void tmq_poi_InitPostingList(TmqPoiPostingList* list, uint8_t* memory, int32_t groups, int32_t postings);
// Reads the index record at `base` (false when absent or out of range).
bool tmq_poi_ReadCharIndexRecord(ByteSpan record, int64_t base, TmqPoiCharIndex* out);

int32_t tmq_poi_LoadCharPostings(TmqPoiSearchContext* c, char16_t ch);
int32_t tmq_poi_MatchKeywordPostings(TmqPoiSearchContext* c, const char16_t* text);
int32_t tmq_poi_CollectPostings(TmqPoiSearchContext* c);
int32_t tmq_poi_CollectPostingsRanked(TmqPoiSearchContext* c);
int tmq_poi_FindItemByCode(const TmqPoiSearchContext* c, int32_t block, int32_t record, int32_t* position);
int tmq_poi_InAreaByBlock(TmqPoiSearchContext* c, int32_t block);

// Position rules over posting lists.
void tmq_poi_KeepNextPosition(TmqPoiPostingList* l, const TmqPoiPostingList* c);
void tmq_poi_KeepInOrder(TmqPoiPostingList* l, const TmqPoiPostingList* c, TmqPoiPostingList* scratch);
void tmq_poi_KeepAnyOrder(const TmqPoiPostingList* a, const TmqPoiPostingList* b, TmqPoiPostingList* out);
void tmq_poi_KeepFirstGroups(TmqPoiPostingList* l, int m);
void tmq_poi_SetPositionScores(TmqPoiPostingList* l);
void tmq_poi_CopyPostingList(const TmqPoiPostingList* from, TmqPoiPostingList* to);
