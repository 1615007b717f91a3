// Pulling a dead-reckoned pose toward a reference (a GPS fix, a GPS track point or
// the matched road) without jumps: both directions turn by a share that grows with
// their difference (the angle gain), the position moves by a share that grows with
// the sideways error per metre driven (the position gain). Also the schedule of the
// gain limits, the running estimate of dead reckoning's systematic heading error,
// the two corrections that pull the dead-reckoned pose, and the bending and shifting
// of the reference track of the step history around a turn.
#pragma once

#include <cstdint>

struct TmqLocState;
struct TmqLocPose;

inline constexpr int32_t kLocNoTarget = -1;

// Turns the pose's bearing and heading toward the targets and, with a target point
// (neither coordinate kLocNoTarget), moves it toward the point and re-seeds it there.
// *along receives the along-track correction in metres (0 without a point).
int tmq_loc_PullPose(TmqLocState* s, TmqLocPose* pose, double bearing, double heading, int32_t x, int32_t y,
                     double* along);
// The same with the step length of the pull window (pullWindowOpen) or of the newest
// step (pullSingleStep), and limits that follow the systematic heading error; does
// nothing (along 0) when neither flag is set.
int tmq_loc_PullPoseWindow(TmqLocState* s, TmqLocPose* pose, double bearing, double heading, int32_t x, int32_t y,
                           double* along);
// Chooses the gain limits for the next pull from the speed and the match.
void tmq_loc_ScheduleGains(TmqLocState* s);
// Updates the systematic heading error from the turning and moving time since the
// last update (never below 2 degrees).
void tmq_loc_UpdateGyroSysErr(TmqLocState* s);
// Pulls the dead-reckoned pose toward the matched road every 5 m driven.
void tmq_loc_RoadOffsetAdjust(TmqLocState* s);
// Pulls the dead-reckoned pose toward the newest GPS track point.
void tmq_loc_GpsTrackAdjust(TmqLocState* s);
// Bends the reference track of the current straight section onto the dead-reckoned
// pose (rotation by the heading difference, then a shift).
void tmq_loc_BendTurnTrack(TmqLocState* s);
// Moves the reference track of the current section halfway to the matched position.
void tmq_loc_ShiftTrackHalfway(TmqLocState* s);
