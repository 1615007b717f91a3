// Turn shape matching and the road history. After a finished turn the shape of the
// dead-reckoned track is laid over the roads near it; the road on which it fits best
// becomes the matched road and the position moves onto it. The road history keeps
// the last ten roads the vehicle was matched to.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

struct TmqLocState;
struct TmqLocMatcher;

// Adds the matched road to the road history when it changed (not for a road that
// does not qualify, cannot be read or is closed, nor for the newest entry's link
// driven the other way when it is open both ways); the oldest of ten entries is
// dropped. 1 when an entry was added, else 0.
int tmq_loc_PushRoadHistory(TmqLocState* s);
// Index of the history entry with that cell and link, or -1.
int tmq_loc_FindRoadHistory(const TmqLocState* s, int32_t cell, int16_t link);

// What the turn shape matching knows of a candidate before it is stored.
struct TmqLocTurnFit {
  int32_t cell;
  int16_t link;
  TmqMapPoint point;
  int16_t road_dir;  // direction of the link segment in its digitised order, degrees
  int16_t forward;
  int16_t segment;
  int16_t known_parts;
  int32_t offset_metres;
  double score;
  int32_t track_turn, shape_turn;
};
// Stores a candidate: nothing when 30 are stored or the link cannot be read. The
// point is projected on the link for its segment and projection kind (the given
// segment stays when the projection fails); the route tells its element.
void tmq_loc_AddTurnCandidate(TmqLocMatcher* m, TmqLocState* s, const TmqLocTurnFit& fit);

// The roads already fitted in one search, each as its sequence of (cell, link) parts.
inline constexpr int kLocSeenRoadMax = 20;
struct TmqLocSeenRoads {
  int32_t count;
  int32_t parts[kLocSeenRoadMax];
  int32_t cells[kLocSeenRoadMax][kLocSeenRoadMax];
  int16_t links[kLocSeenRoadMax][kLocSeenRoadMax];
};
// 1 when a stored road holds every pair of the key in the same order; else the key
// is recorded (while fewer than 20 are stored) and 0 is returned.
int tmq_loc_SeenRoad(TmqLocSeenRoads* seen, const int32_t* cells, const int16_t* links, int32_t count);

// The turn shape matching of the track after step first: -1 nothing done (a first
// step out of range, a track shorter than 60 m), 0 no turn in it, else the result of
// tmq_loc_DRTurningAdjustPosition. *shift_again is 1 when the chosen fit showed a
// drift of more than 49 m.
int tmq_loc_TurnShapeMatch(TmqLocMatcher* m, TmqLocState* s, int32_t first, int* shift_again);
// Chooses among the stored candidates and moves the position onto the best: 0 when
// it moved, -1 when no candidate is close, aligned and on a through road.
int tmq_loc_DRTurningAdjustPosition(TmqLocMatcher* m, TmqLocState* s, int* shift_again);
