// The dead-reckoning adjustment of every fix while dead reckoning is in use: keep
// the dead-reckoned pose on the current road, bend the reference track onto the pose
// after a straight stretch, hand a finished turn to the turn shape matching, and
// re-seed the fusion filters from the pose so that they follow dead reckoning.
#pragma once

struct TmqLocState;

void tmq_loc_DRTurningAdjust(TmqLocState* s);
