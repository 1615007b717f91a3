// Transit timetables: service calendars (weekdays of a date range, dates added
// and removed), the next ride of a line between two platforms on a day
// (trips past midnight, frequencies), journeys of the sample feed timed on
// days it runs and left out on days it does not, checked against its stop
// times; and the places the compiler writes for the stops.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "poi/transit/bus_journey.h"
#include "poi/transit/bus_queries.h"
#include "poi/transit/bus_timetable.h"
#include "transit_fixture.h"

namespace {

using namespace transit_test;
namespace fs = std::filesystem;

TEST(TransitDates, WeekdaysAndDaysBefore) {
  struct Case {
    int32_t date, weekday, before;
  } cases[] = {
      {20240603, 0, 20240602}, {19700101, 3, 19691231}, {20000229, 1, 20000228}, {20240301, 4, 20240229},
      {20230301, 2, 20230228}, {20070604, 0, 20070603}, {20101231, 4, 20101230}, {20230229, -1, -1},
      {20241301, -1, -1},      {0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(tmq_bus_Weekday(c.date), c.weekday);
    EXPECT_EQ(tmq_bus_PreviousDate(c.date), c.before);
  }
}

// One line A - B - C: on weekdays at 08:00 and at 23:50 (running past
// midnight), at weekends at 09:00; Monday 3 June 2024 has no weekday service
// and Tuesday 4 June a weekend one as well. Service X runs on one added date
// only (no calendar row).
SmallFeed CalendarFeed() {
  SmallFeed f;
  f.stops += "A,Alpha,22.30,114.10,0,\nB,Beta,22.31,114.10,0,\nC,Gamma,22.32,114.10,0,\n";
  f.routes += "R,1,,3\n";
  f.trips += "R,WK,T1,North,0\nR,WE,T2,North,0\nR,WK,T3,North,0\nR,X,T4,North,0\nR,NONE,T5,North,0\n";
  f.times +=
      "T1,08:00:00,08:00:00,A,1\nT1,08:10:00,08:11:00,B,2\nT1,08:20:00,08:20:00,C,3\n"
      "T2,09:00:00,09:00:00,A,1\nT2,09:15:00,09:15:00,B,2\nT2,09:30:00,09:30:00,C,3\n"
      "T3,23:50:00,23:50:00,A,1\nT3,24:10:00,24:10:00,B,2\nT3,24:20:00,24:20:00,C,3\n"
      "T4,12:00:00,12:00:00,A,1\nT4,,,B,2\nT4,12:40:00,12:40:00,C,3\n"
      "T5,13:00:00,13:00:00,A,1\nT5,13:10:00,13:10:00,C,3\n";
  f.calendar =
      "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
      "WK,1,1,1,1,1,0,0,20240101,20241231\nWE,0,0,0,0,0,1,1,20240101,20241231\n";
  f.dates = "service_id,date,exception_type\nWK,20240603,2\nWE,20240604,1\nX,20240605,1\n";
  return f;
}

class TransitTimetable : public TransitFiles {
 protected:
  struct Ends {
    int32_t line, a, b, c;  // the line and the platforms of A, B and C
  };
  Ends LineAndPlatforms() {
    Ends e{LineId(u"1 North"), 0, 0, 0};
    int32_t* at[] = {&e.a, &e.b, &e.c};
    const char16_t* names[] = {u"Alpha", u"Beta", u"Gamma"};
    for (int k = 0; k < 3; ++k) {
      TmqBusStopInfo s{};
      EXPECT_EQ(tmq_bus_GetStop(StopId(names[k]), &s), 0);
      *at[k] = s.platforms[0].id;
    }
    return e;
  }
};

TEST_F(TransitTimetable, CalendarsDecideTheDaysOfEachTrip) {
  OpenSmall(CalendarFeed());
  EXPECT_EQ(stats_.tripsWithoutService, 1) << "T5's service NONE is in no calendar";
  ASSERT_TRUE(tmq_bus_HasTimetable());
  // Calendars in the order the files name them: WK, WE, X.
  struct Runs {
    int32_t calendar, date;
    int runs;
  } runs[] = {
      {0, 20240605, 1}, {0, 20240608, 0}, {0, 20240603, 0}, {0, 20231229, 0}, {0, 20250101, 0},
      {1, 20240608, 1}, {1, 20240604, 1}, {1, 20240605, 0}, {2, 20240605, 1}, {2, 20240612, 0},
      {3, 20240605, -1}, {0, 20240230, -1},
  };
  for (const Runs& r : runs) {
    SCOPED_TRACE(testing::Message() << r.calendar << " on " << r.date);
    EXPECT_EQ(tmq_bus_ServiceRunsOn(r.calendar, r.date), r.runs);
  }
  const Ends e = LineAndPlatforms();
  ASSERT_GT(e.line, 0);
  struct Ride {
    int32_t date, minute, from, to;
    int result, depart, arrive;
  } rides[] = {
      {20240605, 7 * 60, e.a, e.c, 0, 8 * 60, 8 * 60 + 20},            // Wednesday: the morning trip
      {20240605, 8 * 60 + 1, e.a, e.c, 0, 12 * 60, 12 * 60 + 40},      // then the added date's trip
      {20240605, 12 * 60 + 1, e.a, e.c, 0, 23 * 60 + 50, 24 * 60 + 20},  // then the late one
      {20240605, 7 * 60, e.b, e.c, 0, 8 * 60 + 11, 8 * 60 + 20},       // boarding at B: its departure
      {20240605, 8 * 60 + 12, e.b, e.c, 0, 12 * 60 + 20, 12 * 60 + 40},  // T4's blank time at B interpolated
      {20240608, 7 * 60, e.a, e.c, 0, 9 * 60, 9 * 60 + 30},            // Saturday: the weekend trip
      {20240608, 9 * 60 + 1, e.a, e.c, 1, 0, 0},                       // and nothing after it
      {20240603, 7 * 60, e.a, e.c, 1, 0, 0},                           // the Monday without service
      {20240604, 8 * 60 + 30, e.a, e.c, 0, 9 * 60, 9 * 60 + 30},       // Tuesday with the weekend trip added
      {20240606, 0, e.b, e.c, 0, 10, 20},                              // Wednesday's late trip after midnight
      {20240609, 0, e.b, e.c, 0, 9 * 60 + 15, 9 * 60 + 30},            // not after a Saturday: Sunday's
      {20250101, 7 * 60, e.a, e.c, 1, 0, 0},                           // past the calendars' end
      {20240605, 7 * 60, e.c, e.a, 1, 0, 0},                           // against the line's direction
  };
  for (const Ride& r : rides) {
    SCOPED_TRACE(testing::Message() << r.date << " at " << r.minute << " from " << r.from << " to " << r.to);
    TmqBusRide out{};
    ASSERT_EQ(tmq_bus_NextRide(e.line, r.from, r.to, r.date, r.minute, &out), r.result);
    if (r.result != 0) continue;
    EXPECT_EQ(out.depart, r.depart);
    EXPECT_EQ(out.arrive, r.arrive);
    EXPECT_EQ(out.lineId, e.line);
  }
  TmqBusRide out{};
  EXPECT_EQ(tmq_bus_NextRide(e.line + 100, e.a, e.c, 20240605, 0, &out), -1);
  EXPECT_EQ(tmq_bus_NextRide(e.line, e.a, e.c, 20240605, 0, nullptr), -1);
}

TEST_F(TransitTimetable, FrequenciesDepartEveryHeadwayBeforeTheirEnd) {
  SmallFeed f;
  f.stops += "A,Alpha,22.30,114.10,0,\nB,Beta,22.31,114.10,0,\nC,Gamma,22.32,114.10,0,\n";
  f.routes += "R,1,,3\n";
  f.trips += "R,ALL,F1,North,0\n";
  f.times += "F1,00:00:00,00:00:00,A,1\nF1,00:04:00,00:05:00,B,2\nF1,00:09:00,00:09:00,C,3\n";
  f.calendar =
      "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
      "ALL,1,1,1,1,1,1,1,20240101,20241231\n";
  f.frequencies = "trip_id,start_time,end_time,headway_secs\nF1,06:00:00,07:00:00,1200\nF1,07:00:00,07:30:00,600\n";
  OpenSmall(f);
  EXPECT_EQ(stats_.trips, 6) << "06:00, 06:20, 06:40, 07:00, 07:10, 07:20";
  const Ends e = LineAndPlatforms();
  std::vector<int> departures;
  for (int minute = 0;;) {
    TmqBusRide r{};
    if (tmq_bus_NextRide(e.line, e.b, e.c, 20240605, minute, &r) != 0) break;
    EXPECT_EQ(r.arrive - r.depart, 4);
    departures.push_back(r.depart);
    minute = r.depart + 1;
  }
  EXPECT_EQ(departures, (std::vector<int>{365, 385, 405, 425, 435, 445}));
}

TEST_F(TransitTimetable, AFeedWithoutCalendarsRunsEveryDay) {
  SmallFeed f;
  f.stops += "A,Alpha,22.30,114.10,0,\nB,Beta,22.31,114.10,0,\nC,Gamma,22.32,114.10,0,\n";
  f.routes += "R,1,,3\n";
  f.trips += "R,ANY,T1,North,0\n";
  f.times += "T1,10:00:00,10:00:00,A,1\nT1,10:10:00,10:10:00,B,2\nT1,10:30:00,10:30:00,C,3\n";
  OpenSmall(f);
  const Ends e = LineAndPlatforms();
  for (int32_t date : {20240603, 20240608, 19991231}) {
    TmqBusRide r{};
    ASSERT_EQ(tmq_bus_NextRide(e.line, e.a, e.c, date, 0, &r), 0) << date;
    EXPECT_EQ(r.depart, 600);
    EXPECT_EQ(r.arrive, 630);
  }
}

TEST(TransitCalendarFiles, MalformedCalendarsAreRefusedWithTheirRow) {
  struct Case {
    std::string calendar, dates, message;
  } cases[] = {
      {"service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
       "WK,2,1,1,1,1,0,0,20240101,20241231\n",
       "", "calendar.txt row 2: monday"},
      {"service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
       "WK,1,1,1,1,1,0,0,2024-01-01,20241231\n",
       "", "calendar.txt row 2: a start or end date"},
      {"service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\n"
       "WK,1,1,1,1,1,0,0,20240101,20240231\n",
       "", "calendar.txt row 2: a start or end date"},
      {"", "service_id,date,exception_type\nWK,20240603,3\n", "calendar_dates.txt row 2"},
      {"", "service_id,date,exception_type\nWK,20240632,1\n", "calendar_dates.txt row 2"},
  };
  const fs::path dir = fs::temp_directory_path() / ("transit-calendars-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fs::remove_all(dir);
    SmallFeed f;
    f.calendar = c.calendar;
    f.dates = c.dates;
    f.WriteTo(dir);
    transitc::Feed feed;
    std::string error;
    EXPECT_FALSE(transitc::read_feed(dir.string(), &feed, &error));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
  fs::remove_all(dir);
}

// The sample feed timed on days of its calendars: route AB ("10", service
// FULLW, every day of 2007 to 2010 but 4 June 2007) from the airport to
// Bullfrog, and route AAMV ("50", service WE, weekends) to Amargosa Valley.
// The times are those of the feed's stop times.
class SampleTimetable : public TransitTimetable {
 protected:
  // The stop time of `trip` at `stop` in minutes (departure or arrival).
  static int FeedMinute(const transitc::Feed& feed, const std::string& trip, const std::string& stop, bool depart) {
    for (const transitc::FeedStopTime& t : feed.stopTimes.at(trip))
      if (t.stop == stop) return (depart ? t.departure : t.arrival) / 60;
    return -1;
  }
  // The plans between two stops, timed at `minute` of `date`; those that do not run then left out.
  std::vector<TmqBusTimedPlan> Timed(int32_t from, int32_t to, int32_t date, int32_t minute) {
    TmqBusPlanRequest q{};
    q.originIds[0] = from;
    q.destinationIds[0] = to;
    q.originCount = q.destinationCount = 1;
    TmqBusStopInfo a{}, b{};
    EXPECT_EQ(tmq_bus_GetStop(from, &a), 0);
    EXPECT_EQ(tmq_bus_GetStop(to, &b), 0);
    q.originX = a.x;
    q.originY = a.y;
    q.destinationX = b.x;
    q.destinationY = b.y;
    // Without a start time: the timetable, not the lines' service hours, says what runs.
    q.noStartTime = 1;
    static TmqBusPlan plans[kBusMaxPlans];
    int16_t count = 0;
    EXPECT_EQ(tmq_bus_PlanJourney(&q, plans, &count), 0);
    std::vector<TmqBusTimedPlan> out;
    for (int k = 0; k < count; ++k) {
      TmqBusTimedPlan t{};
      const int r = tmq_bus_TimePlan(&plans[k], date, minute, &t);
      EXPECT_GE(r, 0);
      if (r == 0) out.push_back(t);
    }
    return out;
  }
};

TEST_F(SampleTimetable, JourneysRunOnTheirServiceDaysOnly) {
  if (!fs::exists(kSampleFeed)) GTEST_SKIP() << "no sample feed at " << kSampleFeed;
  OpenSample();
  transitc::Feed feed;
  std::string error;
  ASSERT_TRUE(transitc::read_feed(kSampleFeed, &feed, &error)) << error;
  const int32_t airport = StopId(u"Nye County Airport"), bullfrog = StopId(u"Bullfrog"),
                amv = StopId(u"Amargosa Valley");
  const int32_t ab = LineId(u"10 to Bullfrog"), toAmv = LineId(u"50 to Amargosa Valley");
  ASSERT_GT(ab, 0);
  ASSERT_GT(toAmv, 0);
  auto direct = [](const std::vector<TmqBusTimedPlan>& plans, int32_t line) -> const TmqBusTimedPlan* {
    for (const TmqBusTimedPlan& p : plans)
      if (p.legCount == 1 && p.legs[0].lineId == line) return &p;
    return nullptr;
  };
  // Saturday 5 June 2010 at 07:30: AAMV1 at 08:00, arriving at 09:00; at
  // 08:30 the next one, AAMV3 at 13:00.
  struct Case {
    int32_t date, minute, from, to, line;
    const char* trip;  // nullptr: the line is not offered
    const char *fromStop, *toStop;
  } cases[] = {
      {20100605, 450, airport, amv, toAmv, "AAMV1", "BEATTY_AIRPORT", "AMV"},
      {20100605, 510, airport, amv, toAmv, "AAMV3", "BEATTY_AIRPORT", "AMV"},
      {20100607, 450, airport, amv, toAmv, nullptr, "", ""},  // a Monday: no weekend service
      {20070605, 450, airport, bullfrog, ab, "AB1", "BEATTY_AIRPORT", "BULLFROG"},
      {20070605, 500, airport, bullfrog, ab, "AB3_NO_BLOCK", "BEATTY_AIRPORT", "BULLFROG"},
      {20070604, 450, airport, bullfrog, ab, nullptr, "", ""},  // FULLW's removed date
      {20110105, 450, airport, bullfrog, ab, nullptr, "", ""},  // after the calendars' end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date << " at " << c.minute << ": " << (c.trip ? c.trip : "none"));
    const std::vector<TmqBusTimedPlan> plans = Timed(c.from, c.to, c.date, c.minute);
    const TmqBusTimedPlan* p = direct(plans, c.line);
    if (c.trip == nullptr) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->legs[0].depart, FeedMinute(feed, c.trip, c.fromStop, true));
    EXPECT_EQ(p->legs[0].arrive, FeedMinute(feed, c.trip, c.toStop, false));
    EXPECT_EQ(p->legs[0].boardStopId, c.from);
    EXPECT_EQ(p->legs[0].alightStopId, c.to);
    EXPECT_EQ(p->leave, p->legs[0].depart) << "no walk to the first stop";
    EXPECT_EQ(p->reach, p->legs[0].arrive);
  }
}

TEST_F(SampleTimetable, EveryStopALineCallsAtIsAPlaceOfTheCity) {
  if (!fs::exists(kSampleFeed)) GTEST_SKIP() << "no sample feed at " << kSampleFeed;
  OpenSample();
  EXPECT_EQ(stats_.places, 9) << "the feed's stops but the one without routes";
  TmqBusArea area{};
  ASSERT_EQ(tmq_bus_GetArea(0, &area), 0);
  EXPECT_EQ(area.value, 9);
  char16_t text[16];
  std::memcpy(text, area.text, sizeof text);
  EXPECT_EQ(std::u16string(text, 16), u"Demo Transit Aut");
  TmqBusPlaceRef refs[16];
  ASSERT_EQ(tmq_bus_FindPlacesByName(u"Airport", refs, 16), 1);
  TmqBusPlace place{};
  ASSERT_EQ(tmq_bus_GetPlace(&refs[0], &place), 0);
  EXPECT_EQ(std::u16string(place.name), u"Nye County Airport (Demo)");
  EXPECT_STREQ(reinterpret_cast<const char*>(place.text1), "BEATTY_AIRPORT");
  int32_t id = -1;
  ASSERT_EQ(tmq_bus_GetStopId(place.values[0], &id), 0);
  EXPECT_EQ(id, StopId(u"Nye County Airport"));
  EXPECT_EQ(place.values[1], 1) << "one platform";
  int16_t kind = 0;
  ASSERT_EQ(tmq_bus_GetStopKind(place.values[0], &kind), 0);
  EXPECT_EQ(place.values[2], kind);
  EXPECT_EQ(kind, 2) << "route AB, the first to call, is a rail line (type 2)";
  EXPECT_EQ(tmq_bus_FindPlacesByName(u"A stop with no routes", refs, 16), 0);
  ASSERT_EQ(tmq_bus_FindPlacesByName(u"(Demo)", refs, 16), 9);
}

}  // namespace
