// The name-change object of slot 6: where the road the route follows takes
// a new name, announced by the text-to-speech voice.
#pragma once

#include "guide/guide_work.h"

// 0 when the next change of road name within 3000 m and before the object
// ring index was found and `object` filled as type 8, sub-kind 2; -1
// otherwise (the object's to ring index then records where the search
// stopped, so that the next search goes on from there). Needs a
// text-to-speech voice.
int tmq_gd_BuildNameChange(TmqGuideEngine* engine, TmqGuideObject* object);
