// Preparation of road-network cells and the layer callbacks the data engine
// calls while it fetches cells.
//
// Network blocks come out of the cache as stored. Before the road readers use
// them each network block is prepared once per load: link ids that point into
// cells of higher levels are renumbered through the renumbering tables (block
// code 18 of the higher-level cell at the cell's lower-left corner) when the
// data set carries update tables, and the per-link values of the sub-layers
// 39 and 42 become bits 12 and 13 of network word 0.
//
// A cached block records its preparation in its cache-entry flags (bit 4
// renumbered, bit 5 sub-layer 39 merged, bit 6 sub-layer 42 merged; bit 4 of
// the topology block: topology ids renumbered). A block of the outside cell
// provider counts as prepared when its marker word (+48) is -1.
#pragma once

#include <cstdint>

#include "dal/data_path/cell_fetch.h"

// Cache-entry flag bits of a prepared block.
inline constexpr uint32_t kTmqBlockRenumbered = 1u << 4;
inline constexpr uint32_t kTmqBlockSub39Merged = 1u << 5;
inline constexpr uint32_t kTmqBlockSub42Merged = 1u << 6;

// The layer callbacks of the road network, in the order the engine keeps them.
struct TmqDalLayerCallbacks {
  TmqDalRecordSizeFn record_size;
  TmqDalCellPrepareFn prepare;
  TmqDalSublayerMarkFn sublayer_mark;
  TmqDalSublayerQueryFn sublayer_query;
};

// Opens the data set and installs the callbacks (record size in the second
// record-size slot). Nothing happens without a work area.
void tmq_dal_install_callbacks(TmqDalWork* work);
TmqDalLayerCallbacks tmq_dal_layer_callbacks();

// Record size of a record group by request kind and group code; 0 for every
// pair the road network does not know (the engine then uses its own sizes).
int32_t tmq_dal_record_size(int32_t kind, int32_t group_code, const uint8_t* record);

// Prepares a fetched cell in place (kinds 4, 6 and 29 are network cells).
// Never fails: a table that cannot be had leaves the ids as stored. Called by
// the fetch under the engine lock; loads renumbering tables through the block
// loader directly.
void tmq_dal_prepare_cell(int32_t kind, TmqDalCell* cell);

// Sub-layer marks of a network block (block code 3, extended flag set; the
// mark area at the offset stored at +56). Modes: 0 attached, 1 absent (and,
// for sub-layer 50, 2). A mark is written only when the mark area lies at 148;
// true when the block's bytes changed.
bool tmq_dal_mark_sublayer_block(uint8_t* block, int32_t size, int32_t layer, int mode);
// 1 when the block records the sub-layer as known absent (39, 42, 47) or set
// (50, values 1 and 2); 0 otherwise.
int tmq_dal_has_sublayer_block(const uint8_t* block, int32_t size, int32_t layer);
// The same on the network block of a cell (the main block of kinds 4 and 29);
// these are the engine's sub-layer callbacks. A mark that changes a cached
// block gives it a new contents stamp.
void tmq_dal_mark_sublayer(TmqDalCell* cell, int32_t layer, int mode);
int tmq_dal_has_sublayer(const TmqDalCell* cell, int32_t layer);

// tmq_dal_get_cell followed, on success, by preparation; the fetch status.
int tmq_dal_get_cell_ex(int32_t cell_id, int32_t kind, TmqDalCell* cell);
// A prepared kind-4 cell with the sub-layers of the mask (bit 0 layer 39,
// bit 1 layer 42, bit 3 layer 47); the fetch status.
int tmq_dal_get_network_cell(int32_t cell_id, int32_t sublayer_mask, TmqDalCell* cell);
// The planner's prepared network cell: through the engine's fetch, or built
// from the outside cell provider's blocks when one is installed. 0; 210 for
// cell id 0 or -1; 205 no network block; 211 no extended header; the lock status.
int tmq_dal_build_network_cell(int32_t cell_id, int32_t sublayer_mask, TmqDalCell* cell);

// Re-finds a held block after the cache may have been compacted: when *ref no
// longer names the saved cell id, layer and size, looks the block up again by
// cell id and layer; clears *ref when it is gone or still loading.
void tmq_dal_refresh_block_ref(TmqDalWork* work, TmqDalBlock** ref, const TmqDalBlock* saved);

// Renumbers, in place, the id at byte `field` (8, 12 or 14) of topology
// records 1..link_count through the table (element 0 the entry count, element
// i the new number of old number i); ids outside 1..count stay. False when the
// table does not lie inside the topology block.
bool tmq_dal_renumber_topology(uint8_t* topo_block, int32_t topo_size, int32_t link_count, int field,
                               const uint8_t* table, int32_t table_size, bool size_counts);
// Renumbers the parent index (network word 0 bits 17-31) of links
// 1..link_count the same way, keeping bits 0-16.
bool tmq_dal_renumber_parents(uint8_t* net_block, int32_t net_size, const uint8_t* table, int32_t table_size,
                              bool size_counts);
