// Road trails: lists of links reachable, fix after fix, from the links kept before
// (oldest first; a full trail drops its oldest entry). A candidate road is more
// believable when it continues a trail. Bits 16-18 of a trail entry hold the travel
// direction on the link (1 start to end, 0 end to start, 2 undetermined), bits
// 19-28 its direction-of-travel code. Also the branch stack of the connection
// walks.
#pragma once

#include <cstdint>

#include "dal/road_network.h"

inline constexpr int kLocTrailMax = 100;
inline constexpr int kLocBranchRecords = 50;

struct TmqLocTrail {
  TmqLinkRef refs[kLocTrailMax];
  int32_t count;
};

// The matched link a trail is seeded with.
struct TmqLocMatchedLink {
  int32_t cell;
  int16_t link;
  int16_t travel;  // 1 along the digitised direction, 0 against
  int16_t code;    // direction-of-travel code
};

// The predecessor lists of links looked up at this fix and the one before: a link
// seen at consecutive fixes is looked up once for both (an entry lives for two
// fixes).
inline constexpr int kLocMemoSlots = 256;
inline constexpr int kLocMemoRefs = 20;
struct TmqLocPredecessorMemo {
  struct Entry {
    uint32_t stamp;  // fix it was looked up at; 0 empty
    int32_t cell;
    int16_t link;
    int16_t self_end;
    int32_t count;  // -1: the lookup failed
    TmqLinkRef refs[kLocMemoRefs];
  };
  Entry slots[kLocMemoSlots];
  uint32_t stamp;  // this fix's
};
// Carries a trail forward over this fix's candidates: a candidate stays when it is
// on the trail, is the matched link, or one of its predecessors is on the trail;
// the trail then holds only the candidates kept at this fix. Seeds an empty trail
// with the matched link (when there is one). The new count.
// memo (may be null) serves the predecessor lookups.
int32_t tmq_loc_CarryTrail(TmqLocTrail* trail, const TmqLocMatchedLink& matched, const TmqLinkRef* candidates,
                           int32_t count, TmqLocPredecessorMemo* memo = nullptr);
struct TmqLocMatcher;
struct TmqLocState;
// Per fix, before matching: fetches the roads within the search radius of the
// current position and of the fused one (repeats removed; while the two lie within
// half the radius of each other, one square around the current position widened by
// their distance) into the matcher's trail candidates and carries the recent and the match trail over them. The
// recent trail's count; 0 at once while both trails are empty and no road is
// matched.
int32_t tmq_loc_UpdateTrails(TmqLocMatcher* m, const TmqLocState* s);
// Empties the recent and the match trail (matching starts afresh).
void tmq_loc_ClearTrails(TmqLocMatcher* m);
// Index of the link in the trail (first from the oldest), -1 when absent.
int32_t tmq_loc_FindInTrail(const TmqLocTrail& trail, int32_t cell, int16_t link);
// Index of the trail entry of the link whose travel direction is dir (any for -1).
int32_t tmq_loc_FindInTrailDir(const TmqLocTrail& trail, int32_t cell, int16_t link, int16_t dir);
// Appends every entry of `from` to `into` (a full trail drops its oldest) and
// removes repeats, the first kept; the count.
int32_t tmq_loc_MergeTrail(TmqLocTrail* into, const TmqLocTrail& from);
// Finds the link in the trail or links it on through a predecessor on the trail:
// the trail index, -1 when it connects to nothing.
int32_t tmq_loc_JoinTrail(TmqLocTrail* trail, const TmqLinkRef& candidate);

// The join trail of the matcher: the match trail merged in, then the link found in
// it or linked on through a predecessor on it (at a crossing the trail is first
// pruned of the one-way locked road's predecessors). The trail index, -1 when the
// link continues no road on it. JoinCandidate takes a candidate of this fix (-1 for
// an index outside the candidate list).
int32_t tmq_loc_JoinLink(TmqLocMatcher* m, const TmqLocState* s, const TmqLinkRef& link);
int32_t tmq_loc_JoinCandidate(TmqLocMatcher* m, const TmqLocState* s, int32_t candidate);
// Empties the join trail.
void tmq_loc_ClearJoinTrail(TmqLocMatcher* m);
// When the locked road is one-way: removes its predecessors from the join trail.
// The count.
int32_t tmq_loc_PruneJoinTrail(TmqLocMatcher* m);
// Index of the candidate's link in the join trail, -1 none.
int32_t tmq_loc_FindInJoinTrail(const TmqLocMatcher* m, int32_t candidate);
// A trail entry as a candidate link (its travel bits cleared).
inline TmqLinkRef tmq_loc_TrailLinkRef(const TmqLinkRef& entry) { return {entry.code & ~(7u << 16), entry.cell_id}; }

// The branch stack: a full stack keeps its newest 49 records.
struct TmqLocBranchRecord {
  uint8_t bytes[32];
};
struct TmqLocBranchStack {
  TmqLocBranchRecord records[kLocBranchRecords];
  int32_t count;
};
// The new count; 0 and nothing stored for a null record.
int32_t tmq_loc_PushBranch(TmqLocBranchStack* stack, const TmqLocBranchRecord* record);
// The new count, -1 when empty.
int32_t tmq_loc_PopBranch(TmqLocBranchStack* stack, TmqLocBranchRecord* record);
