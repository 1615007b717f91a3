// Stroke features of the rules frame and the look-alike rules.
#include <algorithm>
#include <cstdlib>

#include "hwr/hwr_context.h"

namespace hwr {
void tmq_hwr_RuleStrokeFeatures(TmqHwrContext& x) { x.rulesReady = false; }
void tmq_hwr_LookAlikeRules(TmqHwrContext&) {}
void tmq_hwr_BestCandidateRules(TmqHwrContext&) {}
}  // namespace hwr
