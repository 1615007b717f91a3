// Internals of the scans over a province POI file: the ranked insertion of
// result items with its stop test, the ranked block scan, filling an item
// from a name record, and two halving searches.
#pragma once

#include <cstdint>

#include "poi/search_engine.h"

int tmq_poi_InsertRankedResult(const TmqPoiResultItem* item, TmqPoiSearchContext* c);
int tmq_poi_SearchComplete(const TmqPoiSearchContext* c, const TmqPoiSearchParams* params);
// The ranked scan of every passing block; the context's counts and more flag tell.
void tmq_poi_SearchBlocks(TmqPoiSearchContext* c, const TmqPoiQuery* query, const char16_t* wide_text);
// Loads block b's name part (1-based block number) into the block buffer: the
// unpacked part, or an empty span when it does not fit or unpack.
ByteSpan tmq_poi_LoadNamePart(TmqPoiSearchContext* c, int32_t block);
// An item from a name record of a class entry; E (the name word's bits 2-9)
// and the long-name slot are set, score and direct bit are the caller's.
void tmq_poi_ItemFromName(TmqPoiSearchContext* c, const TmqPoiNameRecord& r, const TmqPoiClassEntry& e,
                          TmqPoiResultItem* item);
int tmq_poi_FindSortedInt(const int32_t* values, int32_t count, int32_t value, int32_t* position);
uint64_t tmq_poi_FindIdPosition(const int32_t* values, int32_t count, int32_t value);
