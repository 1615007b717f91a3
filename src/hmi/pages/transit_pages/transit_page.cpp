// The journey page T1: the driver picks the stop to leave from and the stop
// to go to (on T2) and asks for the journeys. The planner's journeys are timed
// on today's date from the unit's clock on: each ride shows its line and the
// departure and arrival of the first trip that runs today and that the
// traveller can reach; a journey with a ride no trip serves today is not
// offered. The rows list the journeys one after the other, each headed by
// its start and end times and followed by its rides.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/api_tables.h"
#include "core/context.h"
#include "hmi/commands/page_access.h"
#include "hmi/pages/search_pages/search_kit.h"
#include "hmi/pages/transit_pages/transit_pages.h"
#include "hml/porting.h"
#include "platform/script.h"
#include "poi/transit.h"
#include "ui/pages.h"

using namespace search_kit;

namespace {

enum : int32_t { kReturn = 1, kExit = 2, kFrom = 3, kTo = 4, kPlan = 5 };

const BindEntry kButtons[] = {
    {kReturn, "btnReturn", kHandler}, {kExit, "btnExit", kHandler}, {kFrom, "btnT1From", kHandler},
    {kTo, "btnT1To", kHandler},       {kPlan, "btnT1Plan", kHandler},
};

TmqBusApi* api() { return static_cast<TmqBusApi*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_BUS)); }

template <typename Fn>
Fn slot(int n) {
  TmqBusApi* t = api();
  return t != nullptr ? reinterpret_cast<Fn>(t->slot[n]) : nullptr;
}

std::u16string u16(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

std::string utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A name the table reads into bytes (stop, line): its UTF-16 text.
std::u16string name_of(int slotNumber, int32_t id) {
  const auto read = slot<int (*)(int32_t, uint8_t*, int32_t)>(slotNumber);
  uint8_t b[128] = {};
  if (read == nullptr || read(id, b, sizeof b) != 0) return u"?";
  std::u16string out;
  for (size_t i = 0; i + 1 < sizeof b; i += 2) {
    const char16_t c = static_cast<char16_t>(b[i] | (b[i + 1] << 8));
    if (c == 0) break;
    out += c;
  }
  return out;
}

TmqDateTime now() {
  TmqDateTime t{};
  tmq_port_GetLocalTime(&t);
  return t;
}
int32_t date_of(const TmqDateTime& t) { return t.year * 10000 + t.month * 100 + t.day; }

void set_row(int k, const std::u16string& text) {
  TmqTransitPagesState& s = tmq_hmi_TransitPagesState();
  if (k < 0 || k >= kTransitRows) return;
  std::memset(s.rows[k], 0, sizeof s.rows[k]);
  text.copy(s.rows[k], std::min<size_t>(text.size(), 127));
}

void show() {
  TmqTransitPagesState& s = tmq_hmi_TransitPagesState();
  const TmqDateTime t = now();
  static const char16_t* const kWeekdays[] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};
  char16_t city[20] = {};
  const auto cityName = slot<int (*)(char16_t*)>(6);
  if (!tmq_hmi_TransitOpen() || cityName == nullptr || cityName(city) != 0) city[0] = 0;
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d ", int{t.year}, int{t.month}, int{t.day});
  std::u16string when = std::u16string(city) + u"  " + u16(date) + kWeekdays[t.day_of_week % 7] + u" " +
                        tmq_hmi_TransitClock(t.hour * 60 + t.minute);
  SetText("lblT1When", when.c_str());
  SetText("lblT1From", s.fromStop != 0 ? s.fromName : u"");
  SetText("lblT1To", s.toStop != 0 ? s.toName : u"");
  for (int k = 0; k < kTransitRows; ++k) {
    char name[24];  // room for any int after the prefix
    std::snprintf(name, sizeof name, "lblT1Row%d", k + 1);
    SetText(name, s.planned ? s.rows[k] : u"");
  }
}

// Plans between the two stops from now on and fills the rows; the journal
// of a scripted run gets the journeys shown.
void plan() {
  TmqTransitPagesState& s = tmq_hmi_TransitPagesState();
  for (int k = 0; k < kTransitRows; ++k) set_row(k, u"");
  s.planned = true;
  const auto planJourney = slot<int (*)(const TmqBusPlanRequest*, TmqBusPlan*, int16_t*)>(26);
  if (!tmq_hmi_TransitOpen() || planJourney == nullptr) {
    set_row(0, u"无公交数据");
    return;
  }
  if (s.fromStop == 0 || s.toStop == 0 || s.fromStop == s.toStop) {
    set_row(0, u"请选择起点和终点");
    return;
  }
  const TmqDateTime t = now();
  const int32_t date = date_of(t), minute = t.hour * 60 + t.minute;
  TmqBusPlanRequest q{};
  q.originIds[0] = s.fromStop;
  q.destinationIds[0] = s.toStop;
  q.originCount = q.destinationCount = 1;
  // The timetable says what runs today, so the lines' service hours are left out of the search.
  q.noStartTime = 1;
  static TmqBusPlan plans[kBusMaxPlans];
  int16_t count = 0;
  const int r = planJourney(&q, plans, &count);
  std::string journal = "\"date\":" + std::to_string(date) + ",\"minute\":" + std::to_string(minute) +
                        ",\"from\":" + plat::json_quote(utf8(s.fromName)) + ",\"to\":" + plat::json_quote(utf8(s.toName)) +
                        ",\"plans\":[";
  int row = 0, shown = 0;
  for (int k = 0; r == 0 && k < count && row < kTransitRows; ++k) {
    TmqBusTimedPlan timed{};
    if (tmq_bus_TimePlan(&plans[k], date, minute, &timed) != 0) continue;  // not today (or untimed)
    if (row + 1 + 2 * timed.legCount > kTransitRows) break;
    ++shown;
    char head[32];
    std::snprintf(head, sizeof head, "%d. ", shown);
    set_row(row++, u16(head) + tmq_hmi_TransitClock(timed.leave) + u" - " + tmq_hmi_TransitClock(timed.reach) +
                       u"  乘车" + u16(std::to_string(timed.legCount).c_str()) + u"次");
    journal += std::string(shown > 1 ? "," : "") + "{\"leave\":" + std::to_string(timed.leave) +
               ",\"reach\":" + std::to_string(timed.reach) + ",\"legs\":[";
    for (int l = 0; l < timed.legCount; ++l) {
      const TmqBusRide& ride = timed.legs[l];
      const std::u16string line = name_of(11, ride.lineId), from = name_of(8, ride.boardStopId),
                           to = name_of(8, ride.alightStopId);
      set_row(row++, u"    " + line);
      set_row(row++, u"        " + tmq_hmi_TransitClock(ride.depart) + u" " + from + u"  -  " +
                         tmq_hmi_TransitClock(ride.arrive) + u" " + to);
      journal += std::string(l > 0 ? "," : "") + "{\"line\":" + plat::json_quote(utf8(line)) +
                 ",\"from\":" + plat::json_quote(utf8(from)) + ",\"depart\":" + std::to_string(ride.depart) +
                 ",\"to\":" + plat::json_quote(utf8(to)) + ",\"arrive\":" + std::to_string(ride.arrive) + "}";
    }
    journal += "]}";
  }
  journal += "]";
  if (shown == 0) set_row(0, r == 0 ? u"今日已无车次" : u"无法查询");
  if (plat::journal_active()) plat::journal_event("transit_plan", journal);
}

const char* t1_layout() { return "T1.lay"; }

int32_t t1_command(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  TmqTransitPagesState& s = tmq_hmi_TransitPagesState();
  if (ReturnOrExit(IdOf(widget), kTransBack)) return 0;
  switch (IdOf(widget)) {
    case kFrom:
    case kTo:
      s.choosing = IdOf(widget) == kFrom ? 1 : 2;
      s.firstStop = 0;
      Transition(kTransOpen);
      tmq_hmi_OpenPage(tmq_hmi_T2_Descriptor());
      break;
    case kPlan:
      plan();
      show();
      shared_ui::RedrawTop(1);
      break;
    default:
      break;
  }
  return 0;
}

void t1_init(TmqUiHandle page) {
  Bind(page, t1_command, kButtons);
  tmq_hmi_TransitTextRoom({"lblT1When", "lblT1From", "lblT1To", "lblT1Row1", "lblT1Row2", "lblT1Row3", "lblT1Row4",
                           "lblT1Row5", "lblT1Row6", "lblT1Row7", "lblT1Row8"});
  tmq_hmi_TransitPagesState().planned = false;
  show();
  Focus(page, "btnReturn");
}

void t1_activate(TmqUiHandle page) {
  RefreshCaches(page);
  show();
}

}  // namespace

int32_t tmq_hmi_TransitNoInput(TmqUiHandle, const TmqUiEvent*) { return 0; }
int32_t tmq_hmi_TransitNoDraw(TmqUiHandle) { return 0; }
void tmq_hmi_TransitAfterDraw(TmqUiHandle) { PlayTransition(); }
void tmq_hmi_TransitNoStep(TmqUiHandle) {}

TmqTransitPagesState& tmq_hmi_TransitPagesState() {
  static TmqTransitPagesState s;
  return s;
}

bool tmq_hmi_TransitOpen() {
  const auto cities = slot<int32_t (*)()>(5);
  const auto init = slot<int (*)(const char*, int32_t)>(0);
  const auto stops = slot<int32_t (*)()>(30);
  if (cities == nullptr || init == nullptr || stops == nullptr) return false;
  // An empty folder: the files lie in the engine's data root.
  if (cities() <= 0 && init("", 0) != 0) return false;
  return cities() > 0 && stops() > 0;
}

void tmq_hmi_TransitTextRoom(std::initializer_list<const char*> names) {
  // A text element keeps the room of its first text when that is the page's
  // default or more: the first text is a whole row of blanks.
  const std::u16string blanks(127, u' ');
  for (const char* name : names) SetText(name, blanks.c_str());
}

std::u16string tmq_hmi_TransitClock(int32_t minute) {
  const int32_t day = minute < 0 ? -1 : minute / 1440;
  const int32_t m = minute - day * 1440;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d%s", m / 60, m % 60, day > 0 ? "+1" : day < 0 ? "-1" : "");
  return u16(text);
}

const TmqPageDescriptor* tmq_hmi_T1_Descriptor() {
  static const TmqPageDescriptor kT1 = {t1_layout,           t1_init,
                                        t1_activate,         tmq_hmi_TransitNoInput,
                                        tmq_hmi_TransitNoDraw, tmq_hmi_TransitAfterDraw,
                                        tmq_hmi_TransitNoStep, t1_layout,
                                        nullptr,              nullptr,
                                        nullptr};
  return &kT1;
}

int tmq_hmi_OpenTransitPage() { return tmq_hmi_OpenPage(tmq_hmi_T1_Descriptor()); }
