// The dead-reckoning adjustments of one fix, after the fusion step and map matching
// and before the output record is built: the systematic-error update, a quick
// re-lock after a lost road, and then the adjustments chosen by the filter's two low
// flag bits (dead reckoning in use, GPS updates running).
#pragma once

struct TmqLocState;

void tmq_loc_DRAdjust(TmqLocState* s);
// The quick re-lock through map matching: 0 when it re-locked, else -1.
int tmq_loc_QuickRelock(TmqLocState* s);
