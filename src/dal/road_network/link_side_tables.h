// Side tables keyed by road link and the searches built on the road cells
// beside them:
//   road-event text and items    request kind 28 (layer 39), the records read
//                                by tmq_dal_find_tr_record
//   kind-47 chains               request kind 47, 28-byte records, a chain of
//                                entries per link, each with a value and a point
//   toll ids                     request kind 48, 28-byte records, three ids
//   "TRPOLYCY"                   a keyed table of policy blobs by 32-bit id
// and the record-group id of a kind-2 record, the nearest-link search with a
// caller's link filter, and whether "NAVIRD_S.QVD" stands in for
// "NAVIRDEX.QVD".
//
// Kinds 47 and 48 share one cell layout: record group 0 holds n records of 28
// bytes, directly followed by an int32 table with one element per link number
// k (element k at 4 x k, element 0 unused) naming the link's record v
// (1-based, v < 1: none). Every reader fetches its cell afresh and gives it
// back before it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dal/road_events/road_event_table.h"

// One item of a road-event record's data (148 bytes). The five values are
// filled only for items of type 0.
struct TmqTrItem {
  int8_t type;
  int8_t unit_count;  // units delivered, at most 8
  int16_t value_a;    // data +0
  int16_t value_d;    // item +8
  int16_t pad;
  int32_t value_c;  // item +0
  int32_t value_b;  // data +8
  int32_t value_e;  // item +16
  uint8_t units[8][16];
};
static_assert(sizeof(TmqTrItem) == 148 && offsetof(TmqTrItem, value_c) == 8 && offsetof(TmqTrItem, units) == 20);

// A link's network entry (12 bytes, three words) as handed to a link filter.
struct TmqLinkNet {
  uint32_t word[3];
};

// Called with the search's two values and a candidate link's network entry;
// 0 rejects the link.
using TmqLinkFilterFn = int (*)(int32_t value_a, int32_t value_b, const TmqLinkNet* net);

inline constexpr int kTmqKind47RecordSize = 28;
inline constexpr int kTmqKind48RecordSize = 28;
inline constexpr int32_t kTmqTrTextMax = 65535;
inline constexpr int32_t kTmqTrPolicyMax = 20140722;

// The UTF-16 text of a link's road-event record. *size (may be null): in the
// buffer's size in bytes, out the text length (0 when no record was found).
// A null buffer asks only for the length. A text as long as the buffer or
// longer is cut to size - 2 bytes, leaving the cleared terminator.
// 0; 210 buffer size outside 1..65535 or link outside 1..link count; 1 no
// record; 211 table value beyond the record count; 204 the record or its text
// lies outside the block; the fetch status of request kind 28.
int tmq_dal_get_tr_data(int32_t cell_id, int link, void* buffer, int32_t* size);

// Item i of a road-event record's data (cleared first). 0; -1 when i lies
// outside 0..item count - 1 (or an argument is null); 204 when the item or its
// delivered units lie beyond the data.
int tmq_dal_get_tr_item(const TmqTrRecord* record, int i, TmqTrItem* item);

// The policy blob of an id from "TRPOLYCY". *size (may be null): in the
// buffer's size, out the blob's length. A null buffer asks only for the
// length. 0; 210 a buffer with a size outside 1..20140722; 205 no table or no
// row for the id; 208 the buffer is smaller than the blob (or its size is
// unknown); 204 the blob could not be read.
int tmq_dal_lookup_trpolicy(int32_t policy_id, void* buffer, int32_t* size);
// Closes the "TRPOLYCY" table and forgets it, so that the next lookup looks
// for it afresh.
void tmq_dal_close_trpolicy();
// The path "TRPOLYCY" is looked for under: the data set's folder (the second
// root when there is one) with its subfolder, one separator between each.
struct TmqDalWork;
std::string tmq_dal_trpolicy_path(const TmqDalWork* w);

// Id (first word of the group entry) of the record group of the kind-2 cell
// that holds record `record` (from 1, counted through the groups in order);
// -1 when the cell cannot be fetched, the number lies outside 1..link count,
// or no group holds it.
int32_t tmq_dal_get_record_group_id(int32_t cell_id, int32_t record);

// Number of entries in the link's kind-47 chain; 0 when the link is out of
// range or has no entry; -1 when the cell cannot be fetched.
int32_t tmq_dal_get_kind47_value(int32_t cell_id, int link);
// Value of entry c (0-based) of the link's chain; -1 when the cell cannot be
// fetched, the link has no entry or c lies outside 0..count - 1. x and y are
// set to -1 first; when both are given they receive the decoded point of the
// link's record whenever that record is found.
int32_t tmq_dal_get_kind47_entry(int32_t cell_id, int link, int32_t c, int32_t* x, int32_t* y);
// The link's first toll id; second and third (may be null, set to -1 first)
// receive the other two. -1 when the cell cannot be fetched or the link has no
// record. An id of 0 or less means none.
int32_t tmq_dal_get_kind48_entry(int32_t cell_id, int link, int32_t* second, int32_t* third);

// 1 when the data set opened "NAVIRD_S.QVD" because "NAVIRDEX.QVD" was missing.
int tmq_dal_uses_navird_s();

// Nearest link of the level within d map units, trying d/32, d/16, ... d, as
// tmq_dal_find_link_near with the caller's filter. 0 with the link and cell,
// else the last radius's status (1, 208, 210); outputs -1 when none.
int tmq_dal_find_link_near_ex(int level, int32_t x, int32_t y, int32_t d, int32_t value_a, int32_t value_b,
                              TmqLinkFilterFn filter, int16_t* link, int32_t* cell);
// One radius, as tmq_dal_find_link_near_once except: cells are fetched as road
// cells (request kind 6) only, the network-value rule is not applied, and a
// record that passes the box and level checks is offered to the filter with
// its network entry. kind out 0, 1 or 2.
int tmq_dal_find_link_near_ex_once(int level, int32_t x, int32_t y, int32_t radius, int32_t value_a, int32_t value_b,
                                   TmqLinkFilterFn filter, int16_t* link, int32_t* cell, int* kind);
