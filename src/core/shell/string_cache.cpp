#include "core/shell/string_cache.h"

TmqHmiStringSlot* tmq_hmi_FindStringSlot(TmqHmiResourceRecord* r, int number) {
  for (TmqHmiStringSlot& s : r->strings)
    if (s.age != kTmqStringSlotFree && s.number == number) return &s;
  return nullptr;
}

TmqHmiStringSlot* tmq_hmi_TakeStringSlot(TmqHmiResourceRecord* r) {
  TmqHmiStringSlot* slot = &r->strings[0];
  for (TmqHmiStringSlot& s : r->strings) {
    if (s.age == kTmqStringSlotFree) return &s;
    if (s.age > slot->age) slot = &s;
  }
  return slot;
}

void tmq_hmi_TouchStringSlot(TmqHmiResourceRecord* r, TmqHmiStringSlot* used) {
  used->age = -1;
  for (TmqHmiStringSlot& s : r->strings)
    if (s.age != kTmqStringSlotFree) ++s.age;
}
