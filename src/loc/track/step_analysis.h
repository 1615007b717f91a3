// Step-history analysis: filling the newest step entry from the fix, the reference
// heading over the last stretch of at least 60 m, the circular mean of headings,
// the watch of a noted stop point and of a point held by map matching, and the turn
// evidence around the last crossing (how far and to which side the vehicle turned
// since the road lock).
#pragma once

#include <cstdint>

#include "loc/gps_records.h"

struct TmqLocState;

void tmq_loc_StepFill(TmqLocState* s, const TmqGpsFix* fix);
// Circular mean of headings in tenths of a degree, in [0, 3600).
int32_t tmq_loc_CircularMeanTenths(const double* headings, int count);
// Circular mean of sensorA from the entry after `first` to the newest.
int32_t tmq_loc_MeanHeadingFrom(const TmqLocState* s, int first);
// Circular mean of the first `count` sample headings of the sensor batch.
int32_t tmq_loc_MeanHeading(const TmqLocState* s, int count);
void tmq_loc_StepRefHeading(TmqLocState* s);
// Signed change of heading a (tenths) against the reference, whole degrees.
int32_t tmq_loc_StepHeadingChange(TmqLocState* s, int32_t a);
int tmq_loc_LeftStopPoint(const TmqLocState* s);
void tmq_loc_WatchHoldPoint(TmqLocState* s);
// -1 without evidence, else 0 with the signed turn (degrees) and the lateral offset
// (metres).
int tmq_loc_TurnEvidence(TmqLocState* s, double* turn, double* lateral);
