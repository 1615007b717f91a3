// The GPS credibility test of dead reckoning while both the GPS filter and dead
// reckoning run: how far the current GPS deserves trust, and what it does to the
// dead-reckoned pose (anchor it at the start, reset it to the fix, put it on a road
// that GPS and the road network agree on, or pull it gently toward the best road);
// then the along-track distance correction that the pose advance spends.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

struct TmqLocState;

// The dispatcher's step for GPS with dead reckoning.
void tmq_loc_GpsDrAdjust(TmqLocState* s);
// 0 when the GPS track test passed in this fix and no reset ended the pass, or when
// no road is matched while a candidate was chosen in this fix; else -1.
int tmq_loc_CreditGPSAdjustDR(TmqLocState* s);
// Metres along the previous step's heading from its position to the reference fix
// (positive ahead); -1 with fewer than 2 steps or without a reference fix, else 0.
int tmq_loc_AlongTrackGap(const TmqLocState* s, double* gap);
// Counts passes in a row on the same or a connected road.
void tmq_loc_CountSameRoad(TmqLocState* s, int32_t cell, int16_t link);
// 1 when a GPS point list (newest first) turns plausibly for its spacing, else 0.
int tmq_loc_GpsTrackPlausible(const TmqMapPoint* points, int32_t count);
