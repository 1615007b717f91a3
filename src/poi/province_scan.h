// Internals of the scans over a province POI file: the ranked insertion of
// result items with its stop test, the ranked block scan, filling an item
// from a name record, and two halving searches.
#pragma once

#include <cstdint>
#include <vector>

#include "poi/search_engine.h"

int tmq_poi_InsertRankedResult(const TmqPoiResultItem* item, TmqPoiSearchContext* c);
int tmq_poi_SearchComplete(const TmqPoiSearchContext* c, const TmqPoiSearchParams* params);
// The ranked scan of every passing block; the context's counts and more flag tell.
void tmq_poi_SearchBlocks(TmqPoiSearchContext* c, const TmqPoiQuery* query, const char16_t* wide_text);
// The name records of one block of a class entry, read one after the other.
struct TmqPoiNameBlock {
  ByteSpan part;
  int32_t records = 0;  // as many as the block says it holds
  int32_t read = 0;
  int64_t at = 0;
};
// The blocks one scan has taken. A valid file's class entries name each block
// of its table once; those of a damaged one may name the same blocks again and
// again: a scan unpacks each block once and steps over no more class entry
// blocks than the table holds.
class TmqPoiBlockVisits {
 public:
  explicit TmqPoiBlockVisits(const TmqPoiSearchContext* c);
  // Whether the scan has stepped over as many blocks as the table holds.
  bool Spent() const { return steps_ >= budget_; }
  // Steps over block j of class entry e: true the first time the scan meets
  // that block of the table, false again or for a block outside it.
  bool Take(const TmqPoiClassEntry& e, int32_t j);

 private:
  int32_t budget_;
  int32_t steps_ = 0;
  std::vector<uint8_t> seen_;  // a byte a block: bit access cost more than the reads
};
// Block j of class entry e with its name part loaded; false when the block is not there.
bool tmq_poi_OpenNameBlock(TmqPoiSearchContext* c, const TmqPoiClassEntry& e, int32_t j, TmqPoiNameBlock* out);
// The block's next name record; false after its last or at a record that does not read.
bool tmq_poi_NextNameRecord(TmqPoiNameBlock* b, TmqPoiNameRecord* r);
// An item from a name record of a class entry; E (the name word's bits 2-9)
// and the long-name slot are set, score and direct bit are the caller's.
void tmq_poi_ItemFromName(TmqPoiSearchContext* c, const TmqPoiNameRecord& r, const TmqPoiClassEntry& e,
                          TmqPoiResultItem* item);
// Whether a class entry takes part in a search: not superseded, in the area.
bool tmq_poi_ClassPasses(const TmqPoiSearchContext* c, const TmqPoiClassEntry& e, const TmqPoiQuery* q, int32_t region);
// The blocks of the class entries that take part.
int32_t tmq_poi_BlocksToVisit(const TmqPoiSearchContext* c, const TmqPoiQuery* q, int32_t region);
// Matches a name record against the text: its 8-bit search text for an 8-bit
// text, its UTF-16 name otherwise; the matcher's score and direct flag, and
// the length of the record's 8-bit text.
bool tmq_poi_MatchNameRecord(TmqPoiSearchContext* c, const TmqPoiNameRecord& r, bool is8, const void* text,
                             int32_t* score, int32_t* direct, size_t* text8_length);
int tmq_poi_FindSortedInt(const int32_t* values, int32_t count, int32_t value, int32_t* position);
uint64_t tmq_poi_FindIdPosition(const int32_t* values, int32_t count, int32_t value);
