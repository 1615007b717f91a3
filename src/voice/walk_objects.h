// Guidance objects in walking mode: which of two objects close together
// stands for both.
#pragma once

#include "voice/prompt_events.h"

// -1: the new object absorbs the one before; 1: the one before absorbs the
// new object; 0: both stay.
int tmq_voice_WalkMergeTest(TmqVoiceGuide* vg, const TmqGuideObject* object, const TmqGuideObject* previous);
// Carries out a merge result on the new object and the filled object in
// `slot`: -1 the previous object's events go, its gap is added to the new
// object's and the new object takes the slot; 1 the previous object carries
// the new one's distance, time and end. 0, or -1 for a bad slot.
int tmq_voice_ApplyWalkMerge(TmqVoiceGuide* vg, TmqGuideObject* object, int slot, int result);
