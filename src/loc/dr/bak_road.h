// While dead reckoning runs without GPS updates, the backed-up pose keeps a second
// guess of the road: it follows the best road among those map matching follows,
// other than the matched road and the roads connected to it, and takes that road
// over when it stays the best; otherwise it follows the matched road and, after ten
// fixes on it at speed, pulls the dead-reckoned pose firmly onto it.
#pragma once

struct TmqLocState;

void DRBakCurrRoadAdjust(TmqLocState* s);
