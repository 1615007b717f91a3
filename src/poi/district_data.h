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

// A POI file's context laid out in a caller's buffer: the bytes it takes for
// a capacity (with the character index when wanted and present; -1 when the
// header does not read), and the layout itself over the open file with the
// given params, read plain. 0; 208 the buffer is too small; 211 the header
// or the tables do not read (the file stays with the context then, else it
// is closed on failure).
int64_t tmq_poi_FileContextSize(struct TmqFile* f, int32_t capacity, bool with_index);
int tmq_poi_OpenContextIn(struct TmqFile* f, const TmqPoiSearchParams* params, void* buffer, int64_t size,
                          TmqPoiSearchContext** out);

// The extra POI index: a POI file of the same form, opened by name (along
// the data engine's search path, unchecked) into a context of its own with
// fixed params (all districts, kTmqPoiExtraCapacity results). 0; the lock
// codes; 205 no file; 208 no memory; 211 already open or the tables do not
// read.
inline constexpr int32_t kTmqPoiExtraCapacity = 200;
int tmq_poi_OpenExtraIndex(const char* name);
// Frees the extra context and closes its file (nothing when none is open).
void tmq_poi_CloseExtraIndex();
