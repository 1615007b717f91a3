#!/usr/bin/env python3
"""Checks the journeys the bus page showed (transit_beatty.script) against the
GTFS sample feed they were compiled from.

Each `transit_plan` entry of the journal is one search on the journey page:
the date and minute of the unit's clock, the two stops and the journeys shown,
each ride with its line, its stops and its departure and arrival minutes. Every
ride must be a trip of the feed: a trip of the line's route that departs from
the ride's first stop at the departure time and arrives at its second stop
later at the arrival time (frequencies.txt expanded), whose service runs on the
date by calendar.txt and calendar_dates.txt (a trip of the day before counts
on past midnight); it leaves no earlier than the search's minute, and the rides
of a journey follow one another. On Saturday 5 June 2010 the journeys from the
airport to Amargosa Valley include route 50's trip AAMV1 (08:00 to 09:00); on
Monday 7 June 2010 route 50 (weekends only) is not offered, but another journey is.
To Bullfrog on Monday 4 June 2007, removed from the everyday service FULLW,
route 10 is not offered (the Funny Block trip at 18:00 is); on Tuesday 5 June
2007 route 10's trip AB1 leaves at 08:00 and arrives at 08:10.

usage: check_transit.py OUTPUT_FOLDER (or its journal.jsonl)
"""
import csv
import datetime
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FEED = os.path.join(os.environ.get('NAVI_SHARED_DATA_DIR', os.path.join(HERE, '..', '..', '..', 'shared', 'data')),
                    'transit', 'sample-feed')


def table(name):
    path = os.path.join(FEED, name)
    if not os.path.exists(path):
        return []
    with open(path, newline='', encoding='utf-8-sig') as f:
        return [{k.strip(): (v or '').strip() for k, v in row.items() if k} for row in csv.DictReader(f)]


def seconds(text):
    if not text:
        return None
    h, m, s = (int(x) for x in text.split(':'))
    return h * 3600 + m * 60 + s


def runs(service, date, calendars, exceptions):
    day = datetime.date(date // 10000, date // 100 % 100, date % 100)
    key = day.strftime('%Y%m%d')
    if (service, key) in exceptions:
        return exceptions[(service, key)] == '1'
    c = calendars.get(service)
    if c is None or not (c['start_date'] <= key <= c['end_date']):
        return False
    return c[day.strftime('%A').lower()] == '1'


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    journal = argv[1] if argv[1].endswith('.jsonl') else os.path.join(argv[1], 'journal.jsonl')
    events = [json.loads(line) for line in open(journal, encoding='utf-8') if line.strip()]
    searches = [e for e in events if e.get('kind') == 'transit_plan']
    if not searches:
        print('check_transit: the journal has no transit_plan entry', file=sys.stderr)
        return 1
    stops = {s['stop_id']: s['stop_name'] for s in table('stops.txt')}
    routes = {r['route_id']: r for r in table('routes.txt')}
    trips = {t['trip_id']: t for t in table('trips.txt')}
    calendars = {c['service_id']: c for c in table('calendar.txt')}
    exceptions = {(d['service_id'], d['date']): d['exception_type'] for d in table('calendar_dates.txt')}
    times = {}
    for st in table('stop_times.txt'):
        times.setdefault(st['trip_id'], []).append(st)
    for trip in times.values():
        trip.sort(key=lambda st: int(st['stop_sequence']))
    frequencies = {}
    for f in table('frequencies.txt'):
        frequencies.setdefault(f['trip_id'], []).append(f)

    # Every departure of every trip: (route short name, service, from name, to name, depart min, arrive min).
    rides = []
    for trip_id, sts in times.items():
        trip = trips[trip_id]
        short = routes[trip['route_id']]['route_short_name']
        first = seconds(sts[0]['departure_time'] or sts[0]['arrival_time'])
        starts = [0]
        if trip_id in frequencies:
            starts = []
            for f in frequencies[trip_id]:
                t = seconds(f['start_time'])
                while t < seconds(f['end_time']):
                    starts.append(t - first)
                    t += int(f['headway_secs'])
        for i, a in enumerate(sts):
            for b in sts[i + 1:]:
                dep = seconds(a['departure_time'] or a['arrival_time'])
                arr = seconds(b['arrival_time'] or b['departure_time'])
                if dep is None or arr is None:
                    continue
                for s in starts:
                    rides.append((short, trip['service_id'], stops[a['stop_id']], stops[b['stop_id']],
                                  (dep + s) // 60, (arr + s) // 60, trip_id))

    failures = []
    for e in searches:
        date, minute = e['date'], e['minute']
        day = datetime.date(date // 10000, date // 100 % 100, date % 100)
        before = int((day - datetime.timedelta(days=1)).strftime('%Y%m%d'))
        where = '%d %02d:%02d %s -> %s' % (date, minute // 60, minute % 60, e['from'], e['to'])
        for n, plan in enumerate(e['plans'], 1):
            at = minute
            for leg in plan['legs']:
                found = None
                for short, service, a, b, dep, arr, trip_id in rides:
                    if not leg['line'].startswith(short + ' ') or a != leg['from'] or b != leg['to']:
                        continue
                    if dep == leg['depart'] and arr == leg['arrive'] and runs(service, date, calendars, exceptions):
                        found = trip_id
                    elif dep - 1440 == leg['depart'] and arr - 1440 == leg['arrive'] and \
                            runs(service, before, calendars, exceptions):
                        found = trip_id
                    if found:
                        break
                if found is None:
                    failures.append('%s, journey %d: %s %s %d -> %s %d is no trip of the feed that runs that day'
                                    % (where, n, leg['line'], leg['from'], leg['depart'], leg['to'], leg['arrive']))
                if leg['depart'] < at:
                    failures.append('%s, journey %d: %s leaves at %d, before %d' % (where, n, leg['line'],
                                                                                 leg['depart'], at))
                at = leg['arrive']
        lines = [leg['line'] for plan in e['plans'] for leg in plan['legs']]
        direct50 = [p for p in e['plans'] if len(p['legs']) == 1 and p['legs'][0]['line'].startswith('50 ')
                    and p['legs'][0]['depart'] == 480 and p['legs'][0]['arrive'] == 540]
        if date == 20100605 and e['to'].startswith('Amargosa') and not direct50:
            failures.append('%s: route 50 from 08:00 to 09:00 (trip AAMV1) is not offered' % where)
        if date == 20100607 and e['to'].startswith('Amargosa'):
            if any(line.startswith('50 ') for line in lines):
                failures.append('%s: route 50 runs at weekends only, yet it is offered on a Monday' % where)
            if not e['plans']:
                failures.append('%s: no journey at all, though the feed has one via Furnace Creek' % where)
        direct10 = [p for p in e['plans'] if len(p['legs']) == 1 and p['legs'][0]['line'].startswith('10 ')
                    and p['legs'][0]['depart'] == 480 and p['legs'][0]['arrive'] == 490]
        if e['to'].startswith('Bullfrog'):
            if date == 20070604 and (any(line.startswith('10 ') for line in lines) or not e['plans']):
                failures.append('%s: route 10 is offered on a day removed from its service, or nothing is' % where)
            if date == 20070605 and not direct10:
                failures.append('%s: route 10 from 08:00 to 08:10 (trip AB1) is not offered' % where)
    dates = {(e['date'], e['to'].split(' ')[0]) for e in searches}
    for wanted in [(20100605, 'Amargosa'), (20100607, 'Amargosa'), (20070604, 'Bullfrog'), (20070605, 'Bullfrog')]:
        if wanted not in dates:
            failures.append('no search to %s on %d' % (wanted[1], wanted[0]))
    for f in failures:
        print('check_transit: ' + f, file=sys.stderr)
    print('check_transit: %d searches, %d journeys checked against %s' %
          (len(searches), sum(len(e['plans']) for e in searches), FEED))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
