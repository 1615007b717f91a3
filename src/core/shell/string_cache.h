// The slots of the string resources' text cache: found by text number, the
// least recently used taken for a new text, aged on every use.
#pragma once

#include "core/shell/hmi_blocks.h"

inline constexpr int32_t kTmqStringSlotFree = 0x7FFFFFFF;  // the age of a free slot

// The slot holding text `number`, or null.
TmqHmiStringSlot* tmq_hmi_FindStringSlot(TmqHmiResourceRecord* r, int number);
// A free slot, else the one used longest ago.
TmqHmiStringSlot* tmq_hmi_TakeStringSlot(TmqHmiResourceRecord* r);
// Marks `used` as the latest used: every slot in use grows a step older.
void tmq_hmi_TouchStringSlot(TmqHmiResourceRecord* r, TmqHmiStringSlot* used);
