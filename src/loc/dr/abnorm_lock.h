// The abnormal road-lock watch: when map matching loses its road, or never locks
// although the dead-reckoned track crosses a main road, it sets the abnormal-lock
// state that relaxes the lock requirements (1 lost on a straight no side road
// explains, 2 lost in a turn toward a side road, 3 the unlocked track crosses a
// main road). State 1 freezes the watch for 100 m; every state ends after 100 m.
#pragma once

struct TmqLocState;

// 0 while frozen in state 1, else -1.
int AbnormLockRoad(TmqLocState* s);
// -1 when the last 20 m of the track cross a road of classes 0 to 3, else 0.
int tmq_loc_TrackCrossesMainRoad(TmqLocState* s);
