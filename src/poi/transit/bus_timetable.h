// Public transit timetables: the trips of the selected city's lines with
// their times at each stop, and the service calendars that say on which days
// a trip runs (weekdays of a date range, with single dates added or removed).
// A planned journey is timed on one day: each ride takes the first trip of
// one of its lines that runs that day and leaves after the traveller arrives
// at the stop; a journey with a ride that no trip serves is not offered.
//
// Dates are yyyymmdd numbers; minutes count from the day's midnight, a trip
// of the day before that runs past midnight counting on from 1440 there.
#pragma once

#include <cstdint>

#include "poi/transit/bus_journey.h"

struct TmqBusRide {
  int32_t lineId;
  int32_t boardStopId, alightStopId;
  int16_t depart, arrive;  // minutes of the day; negative for a trip of the day before
};
struct TmqBusTimedPlan {
  int16_t legCount;
  int16_t leave, reach;  // leaving the origin, reaching the destination (minutes)
  TmqBusRide legs[kBusMaxLegs];
};

// The day of the week of a date: 0 Monday ... 6 Sunday, -1 for no real date.
int32_t tmq_bus_Weekday(int32_t date);
// The date before (-1 for no real date).
int32_t tmq_bus_PreviousDate(int32_t date);
// True when the selected city has a timetable.
bool tmq_bus_HasTimetable();
// Whether service calendar `calendar` runs on `date`: 1 it does, 0 it does
// not; -1 for a bad calendar, date or read, -2 not ready.
int tmq_bus_ServiceRunsOn(int32_t calendar, int32_t date);
// The first trip of the line that runs on `date` and leaves the boarding
// platform at `minute` or later and then calls at the alighting platform:
// 0 with the ride, 1 when there is none; -1 without a timetable, for an
// unknown id or a failed read, -2 not ready.
int tmq_bus_NextRide(int32_t lineId, int32_t boardPlatformId, int32_t alightPlatformId, int32_t date, int32_t minute,
                     TmqBusRide* out);
// A plan of tmq_bus_PlanJourney timed on `date` from `minute` on: each leg
// takes, among its lines, the ride that arrives first (walks take the plan's
// minutes). 0 with the timed plan, 1 when a leg has no ride that day; -1
// without a timetable or for a failed read, -2 not ready.
int tmq_bus_TimePlan(const TmqBusPlan* plan, int32_t date, int32_t minute, TmqBusTimedPlan* out);
