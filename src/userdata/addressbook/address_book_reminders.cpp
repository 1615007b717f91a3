// Reminders of address-book entries: when the vehicle comes near an entry
// that carries one, a prompt is queued once (a recorded phrase by the
// entry's reminder type, its name, or its own text).
#include <cmath>
#include <cstdlib>

#include "userdata/addressbook/address_book.h"
#include "userdata/ud_status.h"
#include "util/geodesy.h"
#include "util/strings.h"

namespace {

// Map units per metre of the reminder distance: the box half-width.
constexpr int32_t kUnitsPerMetre = 33;
constexpr int32_t kNameSpoken = 999;
constexpr int kPromptKind = 10;

struct ReminderType {
  int32_t code;
  const char16_t* text;
};
// Phrase codes of the voice module and the pages' texts, by reminder type.
constexpr ReminderType kTypes[kAddrReminderTypeCount] = {
    {-1, u"无声"},
    {kNameSpoken, u"播放当前地址名称"},
    {1, u"警告"},
    {201, u"请注意"},
    {202, u"您辛苦了"},
    {199, u"已到您家附近"},
    {200, u"已到公司附近"},
    {196, u"接近检查站"},
    {198, u"到达休息地附近"},
    {207, u"前方有监控"},
    {206, u"前方是测速区域"},
};

TmqAddressReminderServices g_services{};

bool inside(int32_t x, int32_t y, const TmqAddressEntry& e, int64_t half) {
  return std::llabs(static_cast<int64_t>(x) - e.x) < half && std::llabs(static_cast<int64_t>(y) - e.y) < half;
}

}  // namespace

void tmq_ud_addr_SetReminderServices(const TmqAddressReminderServices* services) {
  g_services = services ? *services : TmqAddressReminderServices{};
}

int32_t tmq_ud_addr_GetReminderTypeCount() { return kAddrReminderTypeCount; }

int tmq_ud_addr_GetReminderPhrase(int32_t type, int32_t* code, char16_t* text, int32_t /*maxUnits*/) {
  const ReminderType& t = kTypes[type >= 0 && type < kAddrReminderTypeCount ? type : 0];
  if (code != nullptr) *code = t.code;
  // The buffer must take the longest text (8 units and the terminator).
  if (text != nullptr) {
    int i = 0;
    for (; t.text[i] != 0; ++i) text[i] = t.text[i];
    text[i] = 0;
  }
  return kUdOk;
}

void tmq_ud_addr_CheckReminders(void* engine) {
  TmqAddressBookState& s = *tmq_ud_addr_GetState();
  const TmqAddressReminderServices& sv = g_services;
  if (engine == nullptr) {
    s.lastReminded = -1;
    return;
  }
  if (sv.vehicle == nullptr || sv.options == nullptr || sv.enqueue == nullptr) return;
  int32_t x = 0, y = 0;
  if (sv.vehicle(engine, &x, &y) != 0) return;
  uint32_t optionWord = 0;
  uint16_t distance = 0;
  sv.options(engine, &optionWord, &distance);
  const int64_t half = static_cast<int64_t>(kUnitsPerMetre) * distance;
  if ((optionWord & kAddrRemindersOn) == 0) return;
  if (sv.canPlay != nullptr && sv.canPlay(kPromptKind, 1) == 0) return;
  int32_t candidate = -1, nearest = 0;
  for (int32_t i = 0; i < s.entryCount; ++i) {
    const TmqAddressEntry& e = s.entries[i];
    if (inside(x, y, e, half)) {
      const int32_t d = static_cast<int32_t>(std::lround(tmq_geo_MapDistance(x, y, e.x, e.y)));
      if (candidate < 0 || d < nearest) candidate = i, nearest = d;
    } else if (i == s.lastReminded && !inside(x, y, e, 2 * half)) {
      s.lastReminded = -1;
    }
  }
  if (candidate < 0 || candidate == s.lastReminded) return;
  const TmqAddressEntry& e = s.entries[candidate];
  if (sv.routeEnds != nullptr) {
    int32_t ends[4];
    if (sv.routeEnds(engine, ends) == 1 && ((e.x == ends[0] && e.y == ends[1]) || (e.x == ends[2] && e.y == ends[3])))
      return;
  }
  TmqAddressReminderPhrase phrase{};
  const int type = addr_flags::reminder_type(e);
  if (e.flags & addr_flags::kOwnText) {
    phrase = {kAddrTextPhrase, 1, 0, reinterpret_cast<intptr_t>(e.reminderText)};
  } else if (type == 1) {
    phrase = {kAddrTextPhrase, 1, 0, reinterpret_cast<intptr_t>(e.name)};
  } else {
    const int32_t code = kTypes[type < kAddrReminderTypeCount ? type : 0].code;
    if (code < 0) return;
    phrase = {kAddrCodePhrase, 0, 0, code};
  }
  s.lastReminded = static_cast<int16_t>(candidate);
  sv.enqueue(&phrase, 1, kPromptKind);
}
