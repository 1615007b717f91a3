// Opening a district's province POI file for keyword searches: the file is
// found through the data engine, its header read, the search context sized
// from the header and the wanted capacity, taken from the data engine's heap
// and laid out, and the class and block tables read into it.
#pragma once

#include <cstdint>

#include "poi/search_engine.h"

// Bytes of a search context for a header and a capacity.
int64_t tmq_poi_ContextSize(const TmqPoiProvHeader& h, int32_t capacity);
// Bytes the character index adds to it.
int64_t tmq_poi_CharIndexSize(const struct TmqPoiCharIndex& index);
int tmq_poi_OpenDistrictData(const TmqPoiSearchParams* params);
