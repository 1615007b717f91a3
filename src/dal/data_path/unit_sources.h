// Unit sources of the unit cache held as tables: the layer-43 table and the
// 3-D model table "NAVI3DML". Their owners open the tables and hang them here.
#pragma once

#include <cstdint>

struct TmqCdtTable;
struct TmqDalWork;
struct TmqDalBlock;

// A unit stored in a table row: the column of its stored bytes, its unpacked
// size (below 1: as stored), descrambling type (0 or below: none), the block's
// key, the pool tag of the input buffer and the block's origin (-1: leave it).
struct TmqDalRowUnit {
  int data_column;
  int32_t unpacked;
  int scramble;
  int32_t cell;
  int32_t layer;
  int32_t pool_tag;
  int origin;
};

// Reads the current row's stored unit into a new cached block: copied when as
// long as its unpacked size, else unpacked to exactly that size. 0 with the
// block in *out, 205 nothing stored, 208 no room, 211 a short read, or the
// unpacking status (the block is then dropped).
int tmq_dal_read_row_unit(TmqDalWork* w, TmqCdtTable* t, const TmqDalRowUnit& unit, uint32_t stamp,
                          TmqDalBlock** out);

// The 3-D area: the active 3-D set and the tables and index it opened.
struct TmqDal3dState {
  uint8_t open = 0;
  int32_t set = -1;
  int32_t subset = -1;
  uint8_t* index_area = nullptr;  // reserved with tmq_dal_get_3d_index_size; null without one
  int64_t index_size = 0;
  uint8_t* table_area = nullptr;  // work area of "NAVI3DML" (8-byte aligned)
  int32_t table_room = 0;
  TmqCdtTable* table = nullptr;
  // Word 14 of the 3-D index's header ("NAVI3DI.QVD") read when the data
  // set opened, -1 without the file: the readiness of the 3-D data.
  int32_t readiness = -1;
};

struct TmqDalUnitTables {
  // Rows keyed {cell id, layer << 24}; column 1 the unit, copied as is.
  TmqCdtTable* layer43 = nullptr;
  // "NAVI3DML": rows keyed {cell id, 8-bit kind, 2 variant bytes, part number};
  // column 1 a value kept from layer 25, column 2 the stored unit, column 3 its
  // unpacked size (32-bit). Layout in formats/model_parts.h.
  TmqCdtTable* model = nullptr;
  uint8_t model_switch = 0;       // 3-D on
  uint8_t model_variant[2] = {};  // current 3-D variant
  int32_t model_value = 0;        // column 1 of the latest layer-25 row

  // The 3-D area of the work area (tmq_dal_set_3d_area): its state, and the
  // heap room of the tables it opened. While the area is open, `model` is its
  // "NAVI3DML" handle and `layer43` the layer-43 table opened beside it.
  TmqDal3dState area;
  void* model_room = nullptr;    // heap room of "NAVI3DML" (its work area lies 8-byte aligned in it)
  void* index_room = nullptr;    // heap room of the 3-D index
  void* layer43_room = nullptr;  // heap room of the layer-43 table, likewise
  int32_t layer43_size = 0;      // work size of the layer-43 table
  TmqCdtTable* area_layer43 = nullptr;
};

// The 8-byte key of a "NAVI3DML" row.
void tmq_dal_model_row_key(int32_t cell, int kind, const uint8_t variant[2], uint8_t key[8]);
// Row kind of a 3-D layer (25 -> 1, 26 -> 2, 27 -> 3, 31 -> 4; with the city-model
// file present 27 -> 5 and 31 -> 3); 0 for any other layer.
int tmq_dal_model_kind(int32_t layer, bool city_models);

// Unit of layer 43: 0 with the held block; 205 table not open, 213 no row, 211
// the row cannot be read, 208 no room.
int tmq_dal_load_layer43_unit(TmqDalWork* w, int32_t cell, uint32_t stamp, TmqDalBlock** out);
// Unit of a 3-D layer (25, 26, 27, 31) from "NAVI3DML": 0 with the held block.
// Layer 27 without the city-model file gathers the kind-3 part rows of the cell
// (key byte 7 the part number, at most 32) behind a 260-byte head: the value
// kept from layer 25, then {part number, inflated size} per part. Without such
// rows the cell's kind-4 row lists the parts (formats/model_parts.h); the head
// then holds the count and {index + 1, size}. Statuses: 205 3-D off, no table
// or no row, 211 a row or part list cannot be read or names a missing part,
// 208 no room or a part list longer than 131 bytes, 209 a stored unit does not
// inflate (its entry becomes free room).
int tmq_dal_load_model_unit(TmqDalWork* w, int32_t cell, int32_t layer, uint32_t stamp, TmqDalBlock** out);
