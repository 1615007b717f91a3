// The prompt scheduler joined to the guidance that runs: the voice record of
// that guidance, the operations voice installs in guidance's prompt-event
// table, and the step that queues the due prompt after each route-following
// step.
#pragma once

#include "guide/guide_work.h"
#include "voice/prompt_events.h"

// Joins the scheduler to `engine`: a fresh voice record on it, its prompt
// tables, guidance's prompt-event operations and the record the repeat and
// names-ahead prompts speak through. 0, or -1 without an engine or work area.
int tmq_voice_AttachGuide(TmqGuideEngine* engine);
// Takes the operations and the record out again; guidance then keeps its
// objects without prompts.
void tmq_voice_DetachGuide();
// The voice record of the attached guidance; null when none is attached.
TmqVoiceGuide* tmq_voice_AttachedGuide();
// The due prompt of the objects ahead, queued with its prompt kind. The
// number of codes queued (0: nothing due, muted, or refused).
int tmq_voice_QueueGuidePrompt();
