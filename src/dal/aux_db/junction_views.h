// Junction views: for an exit of a junction item of a kind-9 cell, the view
// record of the picture directory with its background picture per kind, the
// arrow picture of the exit per kind, the arrow's name and display values; a
// cache of the last 64 lookups; and the operations that turn a looked-up view
// into pictures, names or feature keys.
//
// A view handed back to these operations must be one the lookup filled: its
// three check words are recomputed from its view index and a record that does
// not match is refused (210).
#pragma once

#include <cstdint>

#include "dal/aux_db/pictures.h"
#include "dal/base/records.h"

inline constexpr int kTmqJunctionViewKinds = 8;
inline constexpr int kTmqJunctionViewNameBytes = 256;
inline constexpr int kTmqPictureNameBytes = 254;
inline constexpr int kTmqJunctionViewCacheEntries = 64;

struct TmqJunctionView {
  int32_t view_index;
  int32_t picture_id;  // the id under which the view's pictures are stored
  int32_t kind_count;
  int8_t kind_ids[kTmqJunctionViewKinds];  // low bytes of the directory's kind ids
  int32_t item_flag;
  uint16_t exit_selector;
  int32_t arrow_index;                         // arrow picture index of the exit, 0 when none
  int32_t background[kTmqJunctionViewKinds];   // background picture index per kind
  int32_t arrows[kTmqJunctionViewKinds];       // arrow picture index per kind
  uint32_t check[3];
  uint8_t name[kTmqJunctionViewNameBytes];     // UTF-16 text of the arrow's name record
  uint8_t arrow_kind;                          // 4 bits
  uint8_t flags_a;                             // 2 bits
  uint8_t flags_b;                             // 2 bits
  uint16_t display_value;
  int32_t partition;
};

struct TmqPictureName {
  uint8_t text[kTmqPictureNameBytes];  // UTF-16, zero-filled after the text
  int32_t index;
  int16_t value;
};

// The view of an exit (by its exit code) of item `item` (from 1) of the
// kind-9 cell; `alternate` takes the item's alternate view. 0; 204 more than
// 16 exits; 205 no picture source; 208 no memory; 210 a bad item, exit or view
// index; 211 an item or exit outside its block; 213 no picture kinds; the
// status of a failed cell fetch or picture check. A failed lookup leaves the
// record cleared or partly filled and caches nothing.
int tmq_dal_get_junction_view(int32_t cell_id, int32_t item, int32_t exit_code, int alternate,
                              TmqJunctionView* out);
// The lookup without the alternate view, as guidance asks it.
int tmq_dal_get_junction_picture(int32_t cell_id, int32_t item, int32_t exit_code, TmqJunctionView* out);

// A picture of a view: type 1 the background of the kind, type 2 the exit's
// arrow (another kind's arrow when that kind's cannot be read). 0; 205 a kind
// the view lacks; 210 a record the lookup did not fill or another type; the
// picture reader's status.
int tmq_dal_get_view_picture(const TmqJunctionView* view, int32_t kind_id, int type, TmqPictureInfo* info);
// The name record of a picture index, read from `blob` (a picture head blob)
// or, when null, from the package file: 0; 210 an index below 1 or a record
// outside its table; the data-engine lock's status.
int tmq_dal_get_picture_name(int32_t index, const uint8_t* blob, int32_t blob_size, TmqPictureName* out);
// The name of a view's arrow picture: 0, 205, 208, 210.
int tmq_dal_get_picture_by_record(const TmqJunctionView* view, TmqPictureName* out);
// Feature keys of an exit's background and arrow pictures of a kind: 0, 205,
// or the lookup's status; both keys are zeroed first.
int tmq_dal_get_junction_picture_keys(int32_t cell_id, int32_t item, int32_t exit_code, int32_t kind_id,
                                      TmqFeatureKey* background, TmqFeatureKey* arrow);

// The lookup cache: newest first, keyed by (cell, item, exit code, alternate).
// Find copies a cached view (1) or answers 0; put inserts at the front.
int tmq_dal_junction_cache_find(int32_t cell_id, int32_t item, int32_t exit_code, int alternate,
                                TmqJunctionView* out);
void tmq_dal_junction_cache_put(int32_t cell_id, int32_t item, int32_t exit_code, int alternate,
                                const TmqJunctionView* view);
// Empties the cache (a data set was closed or opened).
void tmq_dal_junction_cache_clear();
// Lookups answered from the cache since it was last emptied (tests).
int64_t tmq_dal_junction_cache_hits();
