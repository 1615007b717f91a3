// The bus pages, opened from the search menu: the journey page T1 (from
// and to stops, the journeys found for today from now on, each ride with its
// line and the times of the timetable) and the stop page T2, where the stop
// of either end is chosen from the city's stops. Both reach public transit
// through its interface table (registry id 24) and its timetables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "ui/pages.h"

inline constexpr int kTransitNameUnits = 40;
inline constexpr int kTransitRows = 8;
inline constexpr int kTransitStopButtons = 10;
inline constexpr int kTransitSearchUnits = 22;

// What the two pages share: the chosen stops and the end T2 chooses for.
struct TmqTransitPagesState {
  int32_t fromStop = 0, toStop = 0;  // stop ids; 0 none chosen
  char16_t fromName[kTransitNameUnits] = {};
  char16_t toName[kTransitNameUnits] = {};
  int32_t choosing = 0;  // 1 the origin, 2 the destination
  int32_t firstStop = 0;  // T2: the first stop of the shown page of stops
  // T2: the name the stops are searched by (typed on the text input page);
  // empty offers every stop.
  char16_t search[kTransitSearchUnits] = {};
  bool planned = false;   // T1 shows the journeys of its last search
  char16_t rows[kTransitRows][128] = {};
};
TmqTransitPagesState& tmq_hmi_TransitPagesState();

// Opens the journey page (from the search menu); 1 when it opened.
int tmq_hmi_OpenTransitPage();
const TmqPageDescriptor* tmq_hmi_T1_Descriptor();
const TmqPageDescriptor* tmq_hmi_T2_Descriptor();

// Opens the city's transit files through the table when they are not open:
// true when a city is selected.
bool tmq_hmi_TransitOpen();
// Gives the named text widgets of the page on top room for a row of 127
// units (a text element keeps the room its first text took).
void tmq_hmi_TransitTextRoom(std::initializer_list<const char*> names);
// "HH:MM" of a minute of the day; a minute of the next day is marked "+1"
// behind it, one of the day before "-1".
std::u16string tmq_hmi_TransitClock(int32_t minute);

// The handlers both bus pages share: nothing done (0), the pending transition
// played after a draw.
int32_t tmq_hmi_TransitNoInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_TransitNoDraw(TmqUiHandle page);
void tmq_hmi_TransitAfterDraw(TmqUiHandle page);
void tmq_hmi_TransitNoStep(TmqUiHandle page);
