// What guidance tells the prompt scheduler about its objects. The voice side
// installs its operations here; an entry left null means prompt scheduling is
// absent and guidance keeps its objects without prompts.
#pragma once

#include <cstdint>

struct TmqPhraseCode;

struct TmqGuidePromptEvents {
  // The prompts of the object in `slot`, scheduled for its road level.
  void (*schedule)(int slot, int level) = nullptr;
  // The events of a slot whose object was passed or ran out.
  void (*retire)(int slot) = nullptr;
  // The events of a slot whose object was dropped or replaced.
  void (*remove)(int slot) = nullptr;
  void (*clear)() = nullptr;
  // 1 when the event of the slot with that sub-kind was spoken.
  int (*isMarked)(int slot, int subKind) = nullptr;
  // The approach-point check of slot 4: 1 when the vehicle reached it.
  int (*checkApproachPoint)() = nullptr;
  // The distance before an object at which its display leads its prompt.
  int32_t (*leadDistance)(int32_t gap, int level) = nullptr;
  // The prompt of the next guidance object: the number of codes written
  // into `codes` (at most `capacity`), with the slot it spoke about.
  int (*buildPrompt)(TmqPhraseCode* codes, int capacity, int repeat, int* slot) = nullptr;
  // Run after each route-following step: the due prompt of the objects
  // ahead goes to the voice queue.
  void (*queueDuePrompt)() = nullptr;
  // 1 when prompts are spoken by the text-to-speech voice (road names can
  // then be read out).
  int (*isTextMode)() = nullptr;
};

// Installs the operations (null: none). The table is copied.
void tmq_gd_SetPromptEvents(const TmqGuidePromptEvents* events);
const TmqGuidePromptEvents& tmq_gd_GetPromptEvents();

// The distance before an object within which an earlier point object is
// dropped in favour of it, by road level: 60 at level 1, 150 at levels 3
// and 4, else 80.
int32_t tmq_gd_GapBefore(int level);
