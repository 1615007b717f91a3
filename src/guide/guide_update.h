// The per-fix guidance update: the ring moved to the matched vehicle and the
// objects advanced with it; the restart that builds guidance again on the
// current route; and the object rebuild after the route options changed.
// Callers serialise them with every other user of the work area.
#pragma once

#include "guide/guide_work.h"

// 0 updated; -1 nothing to do or failure (no position, the vehicle did not
// move, every segment passed, ring or object failure).
int tmq_gd_Update(TmqGuideEngine* engine);
// 0 restarted; -1 without a work area, or when the ring or the objects could
// not be built.
int tmq_gd_Restart(TmqGuideEngine* engine);
// 0 objects rebuilt; 2 no route; -1 without an engine, with an empty ring,
// or when the active object's ring entry is gone.
int tmq_gd_ApplyOptions(TmqGuideEngine* engine);
