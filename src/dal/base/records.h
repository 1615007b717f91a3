// Small routines shared by the data engine and its readers: request kinds,
// feature-key packing, record flag words, point decoding, sorted inserts,
// district-code coverage and buffer sizes.
#pragma once

#include <cstdint>

#include "dal/base/dal_state.h"

struct TmqFile;

// The 8-byte key naming a block that is not a cell: id word, kind, p5, p6, p7.
struct TmqFeatureKey {
  int32_t id;
  uint8_t kind;
  uint8_t p5;
  uint8_t p6;
  uint8_t p7;
};

int32_t tmq_dal_kind_to_layer(int kind);
int32_t tmq_dal_split_feature_key(const TmqFeatureKey* key, int32_t* id, uint32_t* code);
int tmq_dal_unpack_feature_key(int32_t id, uint32_t code, TmqFeatureKey* key);
void tmq_dal_quad_key_string(const TmqFeatureKey* key, char* buffer, int size);
int32_t tmq_dal_flags16_to_32(int16_t flags);
int32_t tmq_dal_flags32_to_16(int32_t flags);
void tmq_dal_decode_point_steps(uint16_t u, uint16_t v, const TmqDalLevelStep* level_table, int level, int32_t x0,
                                int32_t y0, int32_t x_far, int32_t y_far, int32_t* x, int32_t* y);
inline constexpr int kTmqSortedRecordSize = 124;
uint8_t* tmq_dal_insert_sorted_record(int32_t key, uint8_t* records, int count, int capacity);
int tmq_dal_find_sorted_ptr(int32_t value, int32_t* array, int capacity, int* count);
int tmq_dal_district_code_matches(int32_t listed, int32_t code);
// Installed regions: entries of (kind word, district code).
struct TmqDalRegion {
  int32_t kind;
  int32_t code;
};
int tmq_dal_region_covers_district(const TmqDalRegion* regions, int count, int32_t code);
int32_t tmq_dal_unit_buffer_size(int32_t size);
int32_t tmq_dal_district_work_size(TmqFile* file);
int32_t tmq_dal_get_table_work_size_a();
int32_t tmq_dal_get_table_work_size_b();
void tmq_dal_get_item_pair(const uint8_t* table, int i, int32_t* low, int32_t* high, int32_t* next);
void tmq_dal_reset_record_marker(int32_t* marker);
int tmq_dal_is_record_marker_reset(const int32_t* marker);
int tmq_dal_init_hook();
// Whether the first detailed cell index has a file; computed once and kept.
int tmq_dal_has_cell_index(TmqDalState* state);
