// The runs of a leg through the upper network levels: from the origin on the
// road cells to the level-4 entry points around it, over level 4 (and level
// 5) to the entry points around the destination, and from there on the road
// cells to the destination. The path found is expanded into links of the
// road cells, so that the stored leg is made of the same links as a leg
// found on the detailed network, and it is checked link by link against the
// rules of the road cells before it is used.
#pragma once

#include <cstdint>
#include <vector>

#include "rp/plan/planner.h"
#include "rp/plan/search_areas.h"
#include "rp/search/search_run.h"

// The entry-point lists of a level chain, collected before its runs.
struct TmqRpChainLists {
  TmqRpEntryList level4Origin, level4Destination;
  TmqRpEntryList level5Origin, level5Destination;  // strategy 5 only
};

// Runs the chain of strategy 4 (level 4) or 5 (levels 4 and 5) between the
// leg ends and leaves the whole leg, in road-cell link ends, in the search's
// path with its cost. 0; 26 cancelled; kRpNoRoute when a run reaches none of
// its targets or the expanded path breaks a rule of the road cells; a search
// or expansion status.
int32_t tmq_rp_RunLevelChain(TmqRpPlanner* planner, int32_t strategy, const TmqRpLegEnd& origin,
                             const TmqRpLegEnd& destination, const TmqRpChainLists& lists);

// The road-cell link ends, in the order of travel, that make up link end
// `own` of a level-4 or level-5 cell. 0; -1 when the link end or an expanded
// link is missing; an expansion status.
int32_t tmq_rp_ExpandCoarseStep(const TmqRpPathStep& step, std::vector<TmqRpPathStep>* out);

// Whether a path of road-cell link ends can be driven as it stands: every
// link end starts where the one before it ends and is admitted by the
// search's rules (one-way, access, avoid options, turn restrictions) after
// it. The index of the first link end that cannot follow, or -1.
int32_t tmq_rp_FirstBrokenStep(const TmqRpSearch& search, const std::vector<TmqRpPathStep>& path);
