// Timetables of the selected city: service calendars, the trips of a line
// between two of its platforms, and journeys timed on one day. Every record is
// read from the city file when asked for, through the block reader.
#include "poi/transit/bus_timetable.h"

#include <algorithm>
#include <vector>

#include "poi/transit/bus_context.h"
#include "poi/transit/bus_layout.h"
#include "util/byte_io.h"

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_of(int32_t y, int32_t m, int32_t d) {
  // The year is counted from March, so the leap day falls at its very end and month lengths before
  // it follow one formula. 2024-02-29 becomes year 2023, month index 11, and the day of the year
  // is (153 * 11 + 2) / 5 + 28 = 365.
  y -= m <= 2 ? 1 : 0;
  // Rounds down for negative years too, which keeps the year within its 400-year era between 0 and
  // 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Takes a yyyymmdd number apart and tells whether it is a real date. The parts are written even
// when the answer is false, so callers must test the result before using them.
bool split(int32_t date, int32_t* y, int32_t* m, int32_t* d) {
  *y = date / 10000;
  *m = date / 100 % 100;
  *d = date % 100;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must pass here before it indexes kDays below.
  if (date <= 0 || *y < 1 || *m < 1 || *m > 12 || *d < 1) return false;
  const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
  // 20230229 fails, as 2023 leaves February its 28 days; 20240229 passes.
  return *d <= kDays[*m - 1] + (*m == 2 && leap ? 1 : 0);
}

struct Header {
  uint16_t calendarCount;
  int32_t calendars, exceptions, lineTrips, trips;
};

// Each public timetable call starts here. A city without a timetable gives -1, and a code from the
// block reader is handed on unchanged.
int read_header(Header* h) {
  if (!tmq_bus_Ready()) return kBusNotReady;
  const int32_t at = tmq_bus_Context()->block.timetable;
  if (at <= 0) return -1;
  uint8_t b[bus_timetable::kSize];
  if (const int r = tmq_bus_ReadBlockBytes(at, b, sizeof b); r != 0) return r;
  h->calendarCount = rd_u16(b + bus_timetable::kCalendarCount);
  h->calendars = rd_i32(b + bus_timetable::kCalendars);
  h->exceptions = rd_i32(b + bus_timetable::kExceptions);
  h->lineTrips = rd_i32(b + bus_timetable::kLineTrips);
  h->trips = rd_i32(b + bus_timetable::kTrips);
  return 0;
}

int runs_on(const Header& h, int32_t calendar, int32_t date) {
  int32_t y, m, d;
  // The every-day value has no calendar record, so it is answered before the range test; the date
  // must still be a real one.
  if (calendar == bus_timetable::kEveryDay) return split(date, &y, &m, &d) ? 1 : -1;
  if (calendar < 0 || calendar >= h.calendarCount || !split(date, &y, &m, &d)) return -1;
  uint8_t c[bus_calendar::kSize];
  // The offset is worked out in 64 bits, so a large calendar number cannot overflow the product.
  if (tmq_bus_ReadBlockBytes(int64_t{h.calendars} + int64_t{calendar} * bus_calendar::kSize, c, sizeof c) != 0)
    return -1;
  // A date the exceptions name decides by its type alone (binary search: they are in date order).
  int64_t lo = 0, hi = rd_u16(c + bus_calendar::kExceptionCount);
  // A calendar owns a run of the shared exception table: `first` is where the run begins, and lo
  // and hi count within it.
  const int64_t first = rd_i32(c + bus_calendar::kFirstException);
  if (first < 0) return -1;
  while (lo < hi) {
    const int64_t mid = (lo + hi) / 2;
    uint8_t e[bus_exception::kSize];
    if (tmq_bus_ReadBlockBytes(int64_t{h.exceptions} + (first + mid) * int64_t{bus_exception::kSize}, e, sizeof e) !=
        0)
      return -1;
    const int32_t at = rd_i32(e + bus_exception::kDate);
    // Any type other than kAdded takes the date out. This comes before the date range and the
    // weekdays, so an added date runs even outside the range.
    if (at == date) return e[bus_exception::kType] == bus_exception::kAdded ? 1 : 0;
    if (at < date)
      lo = mid + 1;
    else
      hi = mid;
  }
  const int32_t start = rd_i32(c + bus_calendar::kStart), end = rd_i32(c + bus_calendar::kEnd);
  if (date < start || date > end) return 0;
  // Bit 0 is Monday and bit 6 Sunday. The date has passed split, so the shift is 0 to 6; with
  // weekday bits 0x1F a Saturday (5) gives 0.
  return (c[bus_calendar::kDays] >> tmq_bus_Weekday(date)) & 1;
}

// A line's trips: their count, the times per trip and where the first lies.
struct LineTrips {
  int32_t count, stops;
  int64_t first;
};
// The first trip is stored relative to the trips section and made a block offset here. `out` is
// filled before a negative value is refused, so it counts only when the result is 0.
int read_line_trips(const Header& h, int32_t line, LineTrips* out) {
  if (line < 0 || line >= tmq_bus_Context()->block.lineCount) return -1;
  uint8_t b[bus_line_trips::kSize];
  if (tmq_bus_ReadBlockBytes(int64_t{h.lineTrips} + int64_t{line} * bus_line_trips::kSize, b, sizeof b) != 0)
    return -1;
  out->count = rd_u16(b + bus_line_trips::kTripCount);
  out->stops = rd_u16(b + bus_line_trips::kStopCount);
  out->first = int64_t{h.trips} + rd_i32(b + bus_line_trips::kFirstTrip);
  return rd_i32(b + bus_line_trips::kFirstTrip) < 0 ? -1 : 0;
}

constexpr int32_t kMaxRefs = 1024;

}  // namespace

int32_t tmq_bus_Weekday(int32_t date) {
  int32_t y, m, d;
  if (!split(date, &y, &m, &d)) return -1;
  const int64_t days = days_of(y, m, d);  // 1970-01-01 was a Thursday
  // Day 0 gives 3, Thursday. Days before 1970 leave a negative remainder, which the added 7 lifts:
  // 1969-12-31 is day -1, and (-1 + 7 + 3) % 7 is 2, Wednesday.
  return static_cast<int32_t>(((days % 7) + 7 + 3) % 7);
}

int32_t tmq_bus_PreviousDate(int32_t date) {
  int32_t y, m, d;
  if (!split(date, &y, &m, &d)) return -1;
  // Within a month the day is the number's last two digits, so plain subtraction is enough.
  if (d > 1) return date - 1;
  if (m > 1) {
    --m;
  } else {
    m = 12;
    --y;
  }
  if (y < 1) return -1;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // From 20240301 the month steps back to 2, giving 20240000 + 200 + 28 + 1 = 20240229.
  return y * 10000 + m * 100 + kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

bool tmq_bus_HasTimetable() {
  Header h{};
  return read_header(&h) == 0;
}

int tmq_bus_ServiceRunsOn(int32_t calendar, int32_t date) {
  Header h{};
  if (const int r = read_header(&h); r != 0) return r;
  return runs_on(h, calendar, date);
}

int tmq_bus_NextRide(int32_t lineId, int32_t boardPlatformId, int32_t alightPlatformId, int32_t date, int32_t minute,
                     TmqBusRide* out) {
  Header h{};
  if (const int r = read_header(&h); r != 0) return r;
  if (out == nullptr) return -1;
  int32_t line = -1, board = -1, alight = -1;
  if (tmq_bus_FindLineIndex(lineId, &line) != 0 || tmq_bus_FindPlatformIndex(boardPlatformId, &board) != 0 ||
      tmq_bus_FindPlatformIndex(alightPlatformId, &alight) != 0)
    return -1;
  LineTrips trips{};
  if (read_line_trips(h, line, &trips) != 0) return -1;
  std::vector<TmqBusStopRef> refs(kMaxRefs);
  int32_t n = 0;
  // The positions of the references also index the times in a trip record. If the two counts
  // differed, times would be taken from the wrong stops.
  if (tmq_bus_GetLineStopRefs(line, refs.data(), kMaxRefs, &n) != 0 || n != trips.stops) return -1;
  // The stretches of the line from a reference at the boarding platform to the
  // next one at the alighting platform.
  std::vector<std::pair<int32_t, int32_t>> stretches;
  // A line may call at a platform more than once. With calls A B A C, a ride from A to C gets the
  // stretches (0,3) and (2,3), and both are tried on each trip.
  for (int32_t i = 0; i < n; ++i) {
    if (refs[i].platform != board || refs[i].inService == 0) continue;
    for (int32_t j = i + 1; j < n; ++j)
      if (refs[i].platform != refs[j].platform && refs[j].platform == alight && refs[j].inService != 0) {
        stretches.push_back({i, j});
        break;
      }
  }
  if (stretches.empty()) return 1;
  const int32_t before = tmq_bus_PreviousDate(date);
  // A trip's size depends on the line's stop count, so all trips of one line are equally long and
  // can be reached by multiplication.
  const int64_t size = static_cast<int64_t>(bus_trip::size(static_cast<size_t>(trips.stops)));
  bool found = false;
  int32_t bestDepart = 0, bestArrive = 0;
  // Trips are not taken to be in time order: all of them are looked at and the best is kept.
  for (int32_t t = 0; t < trips.count; ++t) {
    const int64_t at = trips.first + t * size;
    uint8_t c[2];
    if (tmq_bus_ReadBlockBytes(at + bus_trip::kCalendar, c, sizeof c) != 0) return -1;
    const int32_t calendar = rd_u16(c);
    // The trip on this day, and a trip of the day before still running past midnight.
    const int32_t days[2] = {date, before};
    for (int k = 0; k < 2; ++k) {
      if (days[k] < 0) continue;
      const int r = runs_on(h, calendar, days[k]);
      if (r < 0) return -1;
      if (r == 0) continue;
      // Times of the earlier day's trip are moved back by a day: a departure at 1450 there is
      // minute 10 here.
      const int32_t shift = k == 0 ? 0 : 1440;
      for (const auto& [i, j] : stretches) {
        uint8_t d[bus_trip::kTimeSize], a[bus_trip::kTimeSize];
        if (tmq_bus_ReadBlockBytes(at + bus_trip::kTimes + int64_t{i} * bus_trip::kTimeSize, d, sizeof d) != 0 ||
            tmq_bus_ReadBlockBytes(at + bus_trip::kTimes + int64_t{j} * bus_trip::kTimeSize, a, sizeof a) != 0)
          return -1;
        const int32_t depart = rd_i16(d + bus_trip::kDeparture), arrive = rd_i16(a + bus_trip::kArrival);
        if (depart < 0 || arrive < depart) continue;
        if (depart - shift < minute) continue;
        // The earliest departure wins, and among equal departures the earliest arrival.
        if (!found || depart - shift < bestDepart || (depart - shift == bestDepart && arrive - shift < bestArrive)) {
          found = true;
          bestDepart = depart - shift;
          bestArrive = arrive - shift;
        }
      }
    }
  }
  if (!found) return 1;
  TmqBusPlatformRecord bp{}, ap{};
  if (tmq_bus_ReadPlatform(board, &bp) != 0 || tmq_bus_ReadPlatform(alight, &ap) != 0 ||
      tmq_bus_GetStopId(bp.stop, &out->boardStopId) != 0 || tmq_bus_GetStopId(ap.stop, &out->alightStopId) != 0)
    return -1;
  out->lineId = lineId;
  out->depart = static_cast<int16_t>(bestDepart);
  out->arrive = static_cast<int16_t>(bestArrive);
  return 0;
}

// Each leg is chosen by itself: the earliest arrival fixes when the next leg may start. `out` is
// written only once all legs have a ride.
int tmq_bus_TimePlan(const TmqBusPlan* plan, int32_t date, int32_t minute, TmqBusTimedPlan* out) {
  Header h{};
  if (const int r = read_header(&h); r != 0) return r;
  if (plan == nullptr || out == nullptr || plan->legCount < 1 || plan->legCount > kBusMaxLegs) return -1;
  TmqBusTimedPlan timed{};
  timed.legCount = plan->legCount;
  int32_t at = minute + plan->walks[0].minutes;
  for (int k = 0; k < plan->legCount; ++k) {
    const TmqBusPlanLeg& leg = plan->legs[k];
    bool any = false;
    TmqBusRide best{};
    for (int l = 0; l < std::min<int>(leg.lineCount, kBusLineChoices); ++l) {
      TmqBusRide ride{};
      // A failed read ends the whole timing, while a line without a ride (1) is merely passed
      // over.
      const int r = tmq_bus_NextRide(leg.lineIds[l], leg.boardPlatform, leg.alightPlatform, date, at, &ride);
      if (r < 0) return r;
      // On equal arrivals the line named first in the plan stays.
      if (r == 0 && (!any || ride.arrive < best.arrive)) {
        best = ride;
        any = true;
      }
    }
    if (!any) return 1;
    timed.legs[k] = best;
    // The walk after leg k is walks[k + 1], walks[0] being the way to the first stop. Arriving at
    // 510 with a 3 minute walk, the next leg is sought from 513.
    at = best.arrive + plan->walks[k + 1].minutes;
  }
  // Counted back from the ride actually taken, not from the minute asked for: a departure at 495
  // after a 5 minute walk means leaving at 490.
  timed.leave = static_cast<int16_t>(timed.legs[0].depart - plan->walks[0].minutes);
  timed.reach = static_cast<int16_t>(at);
  *out = timed;
  return 0;
}
