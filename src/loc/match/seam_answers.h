// The answers map matching gives dead reckoning and the match commit through the
// positioning engine's seam: link shapes, how links meet, route order and marks,
// the matched road's direction, and the match of a fix.
#pragma once

struct TmqLocMatcher;

void tmq_loc_MatcherFillSeam(TmqLocMatcher* m);
