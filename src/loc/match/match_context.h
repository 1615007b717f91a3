// What the map matcher keeps between two fixes and within one: the candidate
// links of the fix with their shapes, the straight-piece segment table, the
// candidate records, the continuity counters, the node anchor at the end of the
// locked road, the score weights and the route marks.
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "loc/engine/match_seam.h"
#include "loc/match/chains_ahead.h"
#include "loc/match/nearby_roads.h"
#include "loc/match/road_trails.h"
#include "util/geo_types.h"

inline constexpr int kLocCandidateMax = 100;
inline constexpr int kLocSegmentMax = 1024;
inline constexpr int kLocShapePool = 32768;

struct TmqLocSegmentEntry {
  int16_t heading;    // ground degrees along the digitised direction
  int16_t candidate;  // index into the candidate links
  int16_t first, last;
};

struct TmqLocCandidateRecord {
  int16_t segment;
  int16_t candidate;
  int16_t heading_diff;
  TmqMapPoint point;
  TmqMapPoint raw;
  int16_t shape_segment;
  int16_t kind;     // 1 foot before the piece, 2 beyond it, 3 on it
  double distance;  // metres
  double rate;
  int16_t direction;   // 1 along the digitised direction, 0 against
  int16_t route_flag;  // 1 on the route, 0 route link in the other direction, -1 not on it
  int16_t route_pos;
  int16_t beyond;
};

// A candidate link's shape of this fix, kept in the shape pool.
struct TmqLocCandidateShape {
  int32_t offset;  // into the pool; -1 unreadable
  int32_t count;
  int16_t start_node, end_node;
  uint32_t attr;
};

struct TmqLocContinuity {
  int16_t counter;
  int32_t distance;  // metres
  TmqLinkRef last;
  TmqMapPoint last_point;
  int32_t guard_time;  // fix time of the last update
};

// The roads matched lately, the oldest first, each with the roads it was entered
// from: a road entered from one matched for long inherits its uses.
inline constexpr int kLocMatchHistoryMax = 50;
inline constexpr int kLocRoadPredecessorMax = 10;
struct TmqLocRoadPredecessor {
  int32_t cell;
  int16_t link;
  int16_t hits;
};
struct TmqLocMatchHistoryEntry {
  int32_t cell;
  int16_t link;
  int16_t hits;  // times matched since the entry was made
  int16_t predecessor_count;
  int16_t uses;  // matches including those inherited from the road it was entered from
  TmqLocRoadPredecessor predecessors[kLocRoadPredecessorMax];
};
struct TmqLocMatchHistory {
  TmqLocMatchHistoryEntry entries[kLocMatchHistoryMax];
  int32_t count;
};

struct TmqLocNodeAnchor {
  int16_t node;
  TmqMapPoint point;
  int32_t cell;
  int16_t link;
  int16_t valid;
};

// A way on of the crossing held, with the fits of the best records on the road
// driven from the node to its end summed over the fixes since the vehicle left the
// road it arrived by.
struct TmqLocWayOnEvidence {
  TmqLinkRef ref;
  double fit_sum;
  double near_sum;  // the same fits with the distances alone
};
inline constexpr int32_t kLocWayOnMax = kLocCandidateMax;

struct TmqLocMatcher {
  TmqLocMatchSeam seam;
  // Candidates of this fix; entry 100 is the locked road.
  TmqLinkRef candidates[kLocCandidateMax + 1];
  int32_t candidate_count;
  int32_t ahead_count;  // at a crossing: the candidates before this index are the ways on; 0 all
  // At a crossing: per way on, the way on it is reached from (-1: a link at the node).
  int16_t reached_from[kLocCandidateMax];
  TmqLocCandidateShape shapes[kLocCandidateMax];
  TmqMapPoint pool[kLocShapePool];
  int32_t pool_used;
  TmqLocSegmentEntry segments[kLocSegmentMax];
  int32_t segment_count;
  TmqLocCandidateRecord records[kLocCandidateMax];
  int32_t record_count;
  // The fused position and headings of this fix.
  TmqMapPoint fused;
  TmqMapPoint fix_point;
  int32_t heading;      // ground degrees, counter-clockwise from east
  int32_t fix_heading;  // the receiver's course in the same sense; -1 none
  int16_t untrusted_heading;
  // Score weights.
  double heading_weight, distance_weight, third_weight;
  double rate_threshold, rate_margin;
  // Counters and memories.
  TmqLocContinuity lock, crossing;
  TmqLocMatchHistory road_history;
  // The side mode of the crossing held (0 off; 1 the level the state's side hint
  // names; 2 a road of neither level for hint 2), set from the junction state of
  // the chains beyond it, and the side accumulators the choice clears. A side
  // choice locks its record at once (force_lock).
  int16_t side_mode;
  int16_t force_lock;
  int16_t side_hold;
  double side_sum[2];
  int16_t no_match_count;
  int32_t no_match_guard_time;
  TmqLocNodeAnchor anchor;
  TmqLocWayOnEvidence way_on[kLocWayOnMax];
  // With dead reckoning: the chains and junction list beyond the crossing held.
  TmqLocChainsAhead chains;
  int32_t way_on_count;
  int16_t node_distance;        // metres: how near a road end counts as reached
  int16_t acceptance_distance;  // metres beyond the node anchor at which a crossing choice locks
  int32_t tracked_fixes;
  int16_t chosen;
  // Branch switch in the lost state.
  TmqLinkRef branch_ref;
  int16_t branch_counter;
  // History mode: per rival road, the evidence gathered for it against the locked
  // road (a change test: the fixes' evidence summed, never below 0).
  TmqLinkRef evidence_links[kLocCandidateMax];
  double evidence[kLocCandidateMax];
  int32_t evidence_count;
  // The lost state's branch switch: the road it compares against and the fixes
  // in a row the candidate's heading fitted clearly better.
  TmqLinkRef switch_ref;
  int16_t switch_counter;
  // Route marks: the entries before this index are passed.
  int32_t route_passed;
  const void* route_entries;
  int32_t route_count;
  // Last locked position (the carried position starts here).
  TmqMapPoint locked_point;
  int32_t locked_cell;
  int16_t locked_link, locked_dir, locked_segment;
  int32_t locked_heading;
  int32_t locked_time;     // fix time (hhmmss x 1000) of the last locked position
  int32_t lost_distance;   // metres driven since no record was found in the crossing state
  int32_t prev_state;      // the match state before the vehicle was lost
  int16_t seam_committed;  // a match was committed during this fix
  // History mode after an ambiguous crossing: the rival roads stay candidates while
  // tracking, and a rival that stays better takes over the lock.
  int16_t history;
  TmqLinkRef history_links[kLocCandidateMax];
  int32_t history_count;
  // The join trail: the match trail merged in, and the roads joined to it on demand
  // at a crossing (the rivals that continue a road driven).
  TmqLocTrail join_trail;
  uint32_t join_merged_at;  // the trail stamp of the fix the match trail was last merged at, 0 none
  TmqMapPoint history_anchor;
  int16_t history_quiet;  // fixes in a row without a rival record
  int32_t last_fix_time;  // hhmmss x 1000 of the previous fix, -1 none
  int16_t quick_lock;     // after a long gap the first good match locks at once
  int16_t road_env;       // road environment of the matched road at this fix
  int16_t relocked;       // the lock came from the wide search
  // Choice rules switched on (kLocRule* bits). The crossing rule's record on the
  // locked road is on. The others are off, each for a wrong road where the fixes
  // say plainly which road is driven: the branch pick overrides the crossing's
  // result with a branch the fixes do not lie on (noise-free Sha Tin drives 99.94 to
  // 99.34 % right); the lock switch of history mode takes the side road of the
  // Andorra trace's fork while the fixes still run along the general road (8 m
  // early at a car's pace on three noise seeds, the lowest seed 98.4 to 95.3 %); the
  // crossing counter's confirmation holds the road arrived by for three fixes after
  // every sharp turn (noise-free Sha Tin 99.94 to 93.95 %).
  uint16_t choice_rules;
  // Junction modes (kLocJunction* bits). The driven paths of the lost and unlocked
  // states are on. The link-end test's search for the link the locked road was
  // entered from behind it is off, as the junction-mode parameter leaves it: on the
  // noisy Sha Tin drives it puts more fixes on a road beside (seed 17 at 8 m 97.67
  // to 97.37 %). The turn round on a two-way road is off: at walking pace a noisy
  // fix a metre behind the last turns the record round and the crossing starts at
  // the road's far end while the fixes go on along it (the Andorra trace with 5 m of
  // noise at 1 m/s, the lowest of nine seeds 97.7 to 73.9 % on the right road).
  uint16_t junction_mode;
  // The nearby-road list of the last query, nearest first, and the fix it was built at.
  TmqLocNearbyEntry nearby[kLocNearbyMax];
  int32_t nearby_count;
  int32_t nearby_fix_time;
  // Distance driven, summed from the fixes' speeds (metres), and the estimate of
  // where on that count the locked road's exit in direction exit_dir lies, with the
  // fixes behind it (0: no estimate). The node anchor keeps the estimate of its node.
  double odometer;
  double exit_odometer;
  int16_t exit_weight;
  int16_t exit_dir;
  double anchor_odometer;
  int16_t anchor_odometer_valid;
  // The road trails carried at every fix over the roads around the vehicle, with
  // the candidate list they were carried over.
  TmqLocTrail recent_trail, match_trail;
  TmqLocPredecessorMemo predecessor_memo;
  TmqLinkRef trail_candidates[kLocCandidateMax];
  int32_t trail_candidate_count;
  // The roads matching follows: the candidate links of its last fix.
  TmqLinkRef followed[kLocCandidateMax];
  int32_t followed_count;
};

// Keeps a position as the last locked one, where the carried position starts.
inline void tmq_loc_KeepLockedPos(TmqLocMatcher* m, TmqMapPoint point, int32_t cell, int16_t link, int16_t dir,
                                  int16_t segment, int32_t heading) {
  m->locked_point = point;
  m->locked_cell = cell;
  m->locked_link = link;
  m->locked_dir = dir;
  m->locked_segment = segment;
  m->locked_heading = heading;
}
