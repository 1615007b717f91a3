// What lies beyond a junction the matcher has passed: the road network grown from
// the junction into chains of links, the candidate links those chains hold, and the
// junction list (a turn and a branch offset for every link beyond the part common
// to all chains), with the state of entering or leaving a branch of link attribute
// 3 or 4; and the lookups over chains and junction list. The chains and the list are
// rebuilt only when the junction changes.
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "loc/geometry/branch_turns.h"
#include "loc/match/path_expansion.h"
#include "loc/match/road_trails.h"
#include "loc/track/track_ring.h"
#include "util/geo_types.h"

inline constexpr int kLocChainBlockMax = 50;
inline constexpr int kLocJunctionItemMax = 64;
inline constexpr int kLocChainCandidateMax = 100;
inline constexpr int kLocBranchShapeMax = 512;
inline constexpr int kLocJunctionSnapshotMax = 3;

// Travel direction of a junction item (link word bits 16-18).
inline constexpr uint32_t kLocItemAgainst = 0;  // from end to start
inline constexpr uint32_t kLocItemAlong = 1;    // from start to end
inline constexpr uint32_t kLocItemBoth = 2;     // met both ways by different chains

struct TmqLocJunctionItem {
  TmqLinkRef ref;        // bits 19-28 the link's travel code, bits 16-18 its travel direction
  int16_t side;          // turn side at the junction before this link: 2 right, 1 left, 0 straight
  int16_t angle;         // turn there, degrees (positive right)
  int16_t branchSide;    // side of the branch seen from the common part; -1 beyond a sharp turn
  int16_t branchTurn;    // total turn of the branch, degrees
  int16_t branchOffset;  // lateral offset of the branch, metres
  uint8_t formFour;
  uint8_t blockEnd;  // the last entry of its chain
  int16_t block, entry;
};

// Where the matcher passed a junction: its node, point, cell and the link arrived by.
struct TmqLocJunctionRecord {
  int16_t node;
  TmqMapPoint point;
  int32_t cell;
  int16_t link;
};

// Entering (1) or leaving (2) a branch of link attribute 3 or 4; 0 none.
struct TmqLocJunctionState {
  int16_t state;
  int16_t node;
  TmqMapPoint point;
  int32_t cell;
  int32_t word_a, word_b;
};

// A junction the matcher passed, with the position history's index at that time:
// the snapshot chains grow from the oldest one still near the vehicle, so that a
// wrong choice there can be found again.
struct TmqLocJunctionSnapshot {
  int16_t node;
  int16_t history_index;
  int32_t link;
  TmqMapPoint point;
  int32_t cell;
};

struct TmqLocChainSet {
  TmqLocChainBlock blocks[kLocChainBlockMax];
  int32_t count;
  TmqMapPoint store[kLocPointStoreMax];
  int32_t point_count;
};

struct TmqLocChainsAhead {
  TmqLocChainSet junction;
  TmqLocChainSet snapshot;
  TmqLocJunctionItem items[kLocJunctionItemMax];
  int32_t item_count;
  TmqLocJunctionState jstate;
  TmqLinkRef candidates[kLocChainCandidateMax];
  int32_t candidate_count;
  TmqMapPoint branch_shape[kLocBranchShapeMax];
  int32_t branch_count;
  // Chain length (metres) with its copy and base value; the search radius and a
  // second radius; the two matcher parameters the turn test relaxes.
  int32_t chain_length, chain_length_copy, chain_length_base;
  int16_t search_radius, second_radius;
  int16_t match_param_a, match_param_b;
  int32_t chain_turn;  // minus the turn of the road behind the branches
  int16_t form_ten_flag;
  int16_t multi_chain;
  int16_t branch_tracking;  // branch tracking is on while at least 1
  // The held turn reference: the motion-history index and value when a branch began.
  int32_t held_turn_index;
  double held_turn_value;
  // The analysis's inputs for this fix: the junction, the current link and the
  // state's reference link, the map scale and the motion history's heading changes
  // (newest last).
  TmqLocJunctionRecord junction_rec;
  int32_t current_cell;
  int16_t current_link;
  TmqLinkRef reference;
  double units_x, units_y;
  const double* motion;
  int32_t motion_count;
  // The last junction snapshots (oldest first), the position history they index
  // and the vehicle's position now.
  TmqLocJunctionSnapshot snapshots[kLocJunctionSnapshotMax];
  int32_t snapshot_count;
  const TmqLocTrack* history;
  TmqMapPoint position;
  // The junction the chains were built for.
  int16_t cached;
  TmqMapPoint cached_point;
  int32_t cached_cell;
  int16_t cached_link;
};

// Clears the record and sets the defaults (base chain length 45 m, parameters 3 and
// 10, branch tracking 100).
void tmq_loc_ChainsAheadInit(TmqLocChainsAhead* c);
// Grows the junction chains in a box of `length` metres around the junction; their
// number (0 or less: none).
int tmq_loc_BuildJunctionChains(TmqLocChainsAhead* c, int16_t length);
// Appends a snapshot of the junction record, the current link and the position
// history's newest index (a full ring drops its oldest); the snapshot count.
int tmq_loc_PushJunctionSnapshot(TmqLocChainsAhead* c);
// Grows the snapshot chains from the oldest snapshot within 32,000 map units of the
// position, as far as the distance driven since it along the position history and
// 50 m more; their number (0: no snapshot near or nothing grown).
int tmq_loc_BuildSnapshotChains(TmqLocChainsAhead* c);
// The per-fix analysis: 0; -1 when no chain could be built or the current link
// cannot be read.
int tmq_loc_AnalyseChainsAhead(TmqLocChainsAhead* c);
// 1 when it cleared the junction state because the branch of attribute 3 or 4
// turns at least 30 degrees away from every other branch.
int tmq_loc_ClearJunctionIfNoBranch(TmqLocChainsAhead* c);
// Smallest heading difference between item's total turn and those of the items of
// other blocks' links that are not in `block` and carry no attribute 3 or 4; -1 none.
int tmq_loc_MinBranchTurnDiff(const TmqLocChainsAhead* c, int16_t item, int16_t block);

// Lookups over the junction list and the chains (links by cell and low 16 bits).
int tmq_loc_FindJunctionItem(const TmqLocChainsAhead* c, int16_t link, int32_t cell);
// The first item of candidate `index`'s link that ends its block; -1 none or for -1.
int tmq_loc_FindCandidateBlockEnd(const TmqLocChainsAhead* c, int32_t index);
// The first item of the candidate's link with a single travel direction; -1 none.
int tmq_loc_FindJunctionItemDirected(const TmqLocChainsAhead* c, int32_t index);
// As the previous, and not form 4 and a branch turning more than 30 degrees.
int tmq_loc_FindSharpJunctionItem(const TmqLocChainsAhead* c, int32_t index);
// 1 when in a marked block the link comes after the current link.
int tmq_loc_IsMarkedFollower(const TmqLocChainsAhead* c, int16_t link, int32_t cell);
// Marks the first unmarked block where the link comes after the current link; 1
// when it marked one.
int tmq_loc_MarkFollowerBlock(TmqLocChainsAhead* c, int16_t link, int32_t cell);
// 1 with the point where the candidate's branch leaves the common part; 0 (the
// junction point written) when it does not branch off after the reference link.
int tmq_loc_BranchEntryPoint(const TmqLocChainsAhead* c, int32_t index, int32_t* x, int32_t* y);
// The candidate's link in the snapshot chains: -2 when its entry's reversed flag
// equals dir, else the block; without a hit its index in the trail when met in
// direction dir or both; else -1.
int tmq_loc_FindInSnapshotChainsOrTrail(const TmqLocChainsAhead* c, const TmqLocTrail& trail, int32_t index,
                                        int16_t dir);
// The same for a link reference.
int tmq_loc_FindRefInSnapshotChainsOrTrail(const TmqLocChainsAhead* c, const TmqLocTrail& trail, const TmqLinkRef& r,
                                           int16_t dir);
