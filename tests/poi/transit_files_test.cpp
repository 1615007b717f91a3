// The transit files: compiled from GTFS feeds (the standard's sample feed and
// small feeds written here), opened through the transit context and read back
// record by record, list by list and name by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "core/port_api.h"
#include "platform/file.h"
#include "poi/transit/bus_context.h"
#include "transit_fixture.h"
#include "transitc/gtfs_feed.h"
#include "transitc/transit_writer.h"
#include "util/byte_io.h"

namespace {

using namespace transit_test;
namespace fs = std::filesystem;

// The feed is compiled with shifted longitudes, then parsed a second time, and the parsed tables
// give the expected answers. Stops are compared position by position, so the test relies on the
// writer keeping the order of the stops table.
TEST_F(TransitFiles, SampleFeedReadsBackAsItsTablesHaveIt) {
  if (!fs::exists(kSampleFeed)) GTEST_SKIP() << "no sample feed at " << kSampleFeed;
  transitc::CompileOptions options;
  options.shiftLongitude = kShift;
  Compile(kSampleFeed, options);
  ASSERT_EQ(Open(), 0);
  transitc::Feed feed;
  std::string error;
  ASSERT_TRUE(transitc::read_feed(kSampleFeed, &feed, &error));
  ASSERT_EQ(tmq_bus_GetCityCount(ctx_->engine), 1);
  char16_t city[20];
  ASSERT_EQ(tmq_bus_GetCityName(city), 0);
  EXPECT_EQ(std::u16string(city), u"Demo Transit Author") << "the first 19 of the 20 stored units";
  // Every GTFS stop is a stop of its own here (the feed has no stations; its
  // boarding area, location type 4, is left out): its name, its place and
  // its id through the id index.
  std::erase_if(feed.stops, [](const transitc::FeedStop& s) { return s.locationType != 0; });
  // With the boarding area erased, a position in feed.stops equals a compiled stop index; the loop
  // below and its last check on p.stop depend on that.
  ASSERT_EQ(tmq_bus_GetStopCount(ctx_->engine), static_cast<int32_t>(feed.stops.size()));
  for (size_t i = 0; i < feed.stops.size(); ++i) {
    SCOPED_TRACE(feed.stops[i].id);
    EXPECT_EQ(Name(tmq_bus_ReadStopName, static_cast<int32_t>(i)), U16(feed.stops[i].name));
    TmqBusStopRecord s{};
    ASSERT_EQ(tmq_bus_ReadStop(static_cast<int32_t>(i), &s), 0);
    // Coordinates are stored as degrees times 3,600,000, thousandths of an arc second: latitude
    // 22.38 becomes 80,568,000. The tolerance of one unit absorbs rounding, and longitude needs
    // the same shift as the compile options.
    EXPECT_NEAR(s.x, (feed.stops[i].lon + kShift) * 3.6e6, 1);
    EXPECT_NEAR(s.y, feed.stops[i].lat * 3.6e6, 1);
    ASSERT_EQ(s.platformCount, 1);
    int32_t index = -1;
    ASSERT_EQ(tmq_bus_FindStopIndex(s.id, &index), 0);
    EXPECT_EQ(index, static_cast<int32_t>(i));
    TmqBusPlatformRecord p{};
    ASSERT_EQ(tmq_bus_ReadPlatform(s.platforms[0], &p), 0);
    EXPECT_EQ(p.stop, i);
  }
  int32_t none = 0;
  // An id is not a zero-based index: 0 and the stop count plus one are both refused with -1.
  EXPECT_EQ(tmq_bus_FindStopIndex(0, &none), -1);
  EXPECT_EQ(tmq_bus_FindStopIndex(static_cast<int32_t>(feed.stops.size()) + 1, &none), -1);

  // Each line follows its longest trip: the GTFS stops in sequence, and its
  // segments join them end to end.
  std::map<std::string, size_t> stopIndex;
  for (size_t i = 0; i < feed.stops.size(); ++i) stopIndex[feed.stops[i].id] = i;
  int lines = 0;
  for (int32_t l = 0; l < stats_.lines; ++l, ++lines) {
    uint8_t raw[100];
    ASSERT_EQ(tmq_bus_ReadLineName(l, raw, sizeof raw), 0);
    TmqBusStopRef refs[64];
    int32_t n = 0;
    ASSERT_EQ(tmq_bus_GetLineStopRefs(l, refs, 64, &n), 0);
    ASSERT_GE(n, 2);
    TmqBusSegmentRef segs[64];
    int32_t m = 0;
    ASSERT_EQ(tmq_bus_GetLineSegmentRefs(l, segs, 64, &m, nullptr), 0);
    // A line of n stops has n - 1 segments, so segment k joins references k and k + 1, which the
    // loop below relies on when it reads refs[k + 1].
    EXPECT_EQ(m, n - 1);
    for (int32_t k = 0; k < m; ++k) {
      TmqBusSegmentRecord s{};
      ASSERT_EQ(tmq_bus_ReadSegment(segs[k].segment, &s), 0);
      // A segment record has a fixed first and second stop, and the reference tells which way the
      // line runs over it: nonzero is first to second, 0 the reverse. For a segment with stops 4
      // and 7, direction 0 gives from = 7 and to = 4.
      const uint16_t from = segs[k].direction ? s.firstStop : s.secondStop;
      const uint16_t to = segs[k].direction ? s.secondStop : s.firstStop;
      EXPECT_EQ(from, refs[k].stop);
      EXPECT_EQ(to, refs[k + 1].stop);
      EXPECT_GT(refs[k + 1].distance, refs[k].distance) << "distances grow along the line";
      TmqBusPoint pts[32];
      int32_t np = 0;
      ASSERT_EQ(tmq_bus_GetSegmentPoints(segs[k].segment, pts, 32, &np), 0);
      int32_t x = 0, y = 0;
      ASSERT_EQ(tmq_bus_GetStopPosition(s.firstStop, &x, &y), 0);
      // Points are stored from the segment's first stop to its second whatever the line's
      // direction, so they are compared with s.firstStop and not with `from`.
      EXPECT_EQ(pts[0].x, x);
      EXPECT_EQ(pts[0].y, y);
      ASSERT_EQ(tmq_bus_GetStopPosition(s.secondStop, &x, &y), 0);
      EXPECT_EQ(pts[np - 1].x, x);
    }
  }
  std::set<std::pair<std::string, int>> directions;
  // A trip with fewer than two stop times makes no line, and the set folds all trips of one route
  // and direction into a single entry.
  for (const transitc::FeedTrip& t : feed.trips)
    if (feed.stopTimes[t.id].size() >= 2) directions.insert({t.route, t.direction});
  EXPECT_EQ(lines, static_cast<int>(directions.size())) << "one line per direction of a route";
  // Route STBA ("30", to "Shuttle") leaves every half hour from 6:00 to 22:00
  // for a round trip of 50 minutes.
  bool shuttle = false;
  for (int32_t l = 0; l < stats_.lines; ++l) {
    int32_t first = 0, last = 0;
    // The hours are asserted before the name is tested, so the call must succeed for every line,
    // not just the shuttle.
    ASSERT_EQ(tmq_bus_GetServiceHours(l, &first, &last), 0);
    if (Name(tmq_bus_ReadLineName, l) != u"30 Shuttle") continue;
    shuttle = true;
    // Hours are minutes after midnight: 6:00 is 360, and the end is 1370 because it counts the
    // arrival of the 22:00 trip, not its departure.
    EXPECT_EQ(first, 6 * 60);
    EXPECT_EQ(last, 22 * 60 + 50);
  }
  EXPECT_TRUE(shuttle);
  TmqBusStopRef one[1];
  int32_t n = -7;
  // Every line was shown above to have at least two stops, so room for one is certain to be too
  // small. A bad buffer gives kBusBadList, while an index out of range gives -1.
  EXPECT_EQ(tmq_bus_GetLineStopRefs(0, one, 1, &n), kBusBadList) << "longer than the room";
  EXPECT_EQ(tmq_bus_GetLineStopRefs(0, nullptr, 4, &n), kBusBadList);
  EXPECT_EQ(tmq_bus_GetLineStopRefs(stats_.lines, one, 1, &n), -1);
  TmqBusStopRecord s{};
  EXPECT_EQ(tmq_bus_ReadStop(tmq_bus_GetStopCount(ctx_->engine), &s), -1);
}

// Stations gather their platforms; stops of one name are linked; names longer
// than 78 bytes are read as their first 78; a line without times runs from 5:00.
TEST_F(TransitFiles, StationsNamesAndDefaultsOfASmallFeed) {
  SmallFeed f;
  const std::string longName(50, 'N');
  f.stops +=
      "ST,Central,22.38,114.19,1,\n"
      "P1,Central platform 1,22.3801,114.19,0,ST\n"
      "P2,Central platform 2,22.3802,114.19,0,ST\n"
      "A,Market,22.39,114.20,0,\n"
      "B,Market,22.3901,114.2001,0,\n" +
      std::string("L,") + longName + ",22.40,114.21,0,\n";
  f.routes += "R1,1,,3\n";
  f.trips += "R1,S,T1,,0\n";
  // The only trip calls at P1, A and L with both time columns empty. That leaves B without a line
  // and makes the service hours fall back to their defaults.
  f.times += "T1,,,P1,1\nT1,,,A,2\nT1,,,L,3\n";
  f.WriteTo(dir_ / "feed");
  transitc::CompileOptions options;
  options.cityName = "ABCDEFGHIJKLMNOPQRST";  // 20 characters
  Compile(dir_ / "feed", options);
  ASSERT_EQ(Open(), 0);
  // Six rows become four stops, since P1 and P2 fold into their parent. The indexes used below are
  // 0 Central, 1 and 2 the two Markets, and 3 the long name.
  EXPECT_EQ(tmq_bus_GetStopCount(ctx_->engine), 4) << "the station and three platforms of their own";
  // Room for 20 units holds 19 characters and the terminator, so the T of the 20-character name is
  // dropped.
  char16_t city[20];
  ASSERT_EQ(tmq_bus_GetCityName(city), 0);
  EXPECT_EQ(std::u16string(city), u"ABCDEFGHIJKLMNOPQRS");
  TmqBusStopRecord station{}, a{}, b{}, l{};
  ASSERT_EQ(tmq_bus_ReadStop(0, &station), 0);
  ASSERT_EQ(tmq_bus_ReadStop(1, &a), 0);
  ASSERT_EQ(tmq_bus_ReadStop(2, &b), 0);
  ASSERT_EQ(tmq_bus_ReadStop(3, &l), 0);
  EXPECT_EQ(station.platformCount, 2);
  EXPECT_EQ(station.kind, 1) << "a bus calls at platform 1";
  EXPECT_EQ(b.kind, -1) << "no line calls: never offered";
  ASSERT_EQ(a.linkedCount, 1);
  EXPECT_EQ(a.linked[0], 2) << "the two sides of Market";
  // The buffer in Name has 100 bytes, room for more than 39 units, so the cut at 39 units (78
  // bytes) comes from the name's own limit and not from the caller's room.
  EXPECT_EQ(Name(tmq_bus_ReadStopName, 3), U16(longName.substr(0, 39)));
  uint8_t small[10];
  // The filler makes the check on bytes 8 and 9 meaningful: zeros there can only have been written
  // by the call.
  std::fill(std::begin(small), std::end(small), 0xEE);
  // A short buffer is no error: the name is cut to fit and 0 returned. Ten bytes take "Cent" and
  // the terminator, which puts the t at byte 6.
  ASSERT_EQ(tmq_bus_ReadStopName(0, small, sizeof small), 0);
  EXPECT_EQ(rd_u16(small + 6), u't');
  EXPECT_EQ(rd_u16(small + 8), 0) << "eight bytes of the name and two zero bytes";
  EXPECT_EQ(tmq_bus_ReadStopName(0, nullptr, 10), kBusBadList);
  int32_t first = 0, last = 0;
  ASSERT_EQ(tmq_bus_GetServiceHours(0, &first, &last), 0);
  // The default hours are 5:00 to 24:00, in minutes.
  EXPECT_EQ(first, 300);
  EXPECT_EQ(last, 1440);
  int32_t index = -1;
  ASSERT_EQ(tmq_bus_FindLineIndex(1, &index), 0) << "the one entry of the line index";
  EXPECT_EQ(index, 0);
  EXPECT_EQ(tmq_bus_FindLineIndex(2, &index), -1);
  EXPECT_EQ(tmq_bus_FindLineIndex(0, &index), -1);
}

// The steps share one context and build on each other, from nothing open, through opening, closing
// and reopening, to a damaged and then a missing city file, so their order matters.
TEST_F(TransitFiles, FolderOpeningAndCitySelection) {
  SmallFeed f;
  f.stops += "A,One,22.38,114.19,0,\nB,Two,22.39,114.19,0,\n";
  f.routes += "R,1,,3\n";
  f.trips += "R,S,T,,0\n";
  f.times += "T,8:00:00,8:00:00,A,1\nT,8:10:00,8:10:00,B,2\n";
  f.WriteTo(dir_ / "feed");
  Compile(dir_ / "feed");
  const std::string folder = (dir_ / "data").string();
  EXPECT_EQ(tmq_bus_GetStopCount(ctx_->engine), 0) << "nothing open";
  // With nothing open the answer is kBusNotReady even for a null buffer; once a city is selected,
  // a null buffer gives kBusBadList instead.
  EXPECT_EQ(tmq_bus_ReadStopName(0, nullptr, 0), kBusNotReady);

  std::string longest(255, 'x');
  EXPECT_EQ(tmq_bus_SetDataFolder(longest.c_str(), 255), 0);
  // The real folder is set between the two length probes: it replaces the accepted 255-character
  // path and is what must survive the refused 256-character one.
  ASSERT_EQ(tmq_bus_SetDataFolder(folder.c_str(), static_cast<int32_t>(folder.size())), 0);
  longest.push_back('x');
  EXPECT_EQ(tmq_bus_SetDataFolder(longest.c_str(), 256), -1);
  EXPECT_EQ(std::string(tmq_bus_Context()->dataFolder), folder) << "the old folder stays";
  ASSERT_EQ(tmq_bus_Open(ctx_->engine), 0);
  EXPECT_EQ(tmq_bus_Context()->cityIndex, 0) << "opening selects city 0";
  int32_t first = 0, last = 0;
  ASSERT_EQ(tmq_bus_GetServiceHours(0, &first, &last), 0);
  EXPECT_EQ(first, 8 * 60);
  EXPECT_EQ(last, 8 * 60 + 10);
  EXPECT_EQ(tmq_bus_SelectCity(1), -1);
  EXPECT_EQ(tmq_bus_SelectCity(-1), -1);
  TmqBusCity c{};
  EXPECT_EQ(tmq_bus_GetCity(ctx_->engine, 0, &c), 0);
  // The id is not the index: city index 0 has id 1.
  EXPECT_EQ(c.id, 1);
  tmq_bus_Close(ctx_->engine);
  EXPECT_EQ(tmq_bus_Context()->dataFolder[0], 0) << "closing clears the folder";

  // An empty folder takes the engine's data root.
  std::snprintf(ctx_->engine->dataRoot, sizeof ctx_->engine->dataRoot, "%s", folder.c_str());
  // This calls tmq_bus_Open directly because the fixture's Open would set the folder first and the
  // data root would not be used.
  ASSERT_EQ(tmq_bus_Open(ctx_->engine), 0);
  EXPECT_EQ(std::string(tmq_bus_Context()->dataFolder), folder);

  // A city file that lost its block: the selection fails and leaves no city;
  // closing such a context leaves the data file open.
  fs::resize_file(dir_ / "data" / "ptcity01.qvd", 100);
  EXPECT_EQ(tmq_bus_SelectCity(0), -1);
  EXPECT_FALSE(tmq_bus_Ready());
  EXPECT_EQ(tmq_bus_ReadStopName(0, nullptr, 0), kBusNotReady);
  tmq_bus_Close(ctx_->engine);
  EXPECT_EQ(tmq_bus_GetCityCount(ctx_->engine), 1) << "the data file is still open";
  // A missing city file: the previous selection stays.
  fs::remove(dir_ / "data" / "ptcity01.qvd");
  EXPECT_EQ(tmq_bus_SelectCity(0), -1);
}

TEST_F(TransitFiles, MissingOrShortDataFilesAreRefused) {
  // SetUp creates the data folder empty. The fixture's Open returns -99 when the folder is
  // refused, so -1 shows that the opening itself failed.
  EXPECT_EQ(Open(), -1) << "no ptdata.qvd";
  tmq_bus_Context()->dataFolder[0] = 0;
  WriteText(dir_ / "data" / "ptdata.qvd", std::string(100, '\0'));
  EXPECT_EQ(Open(), -1) << "a header cut short";
  EXPECT_EQ(tmq_bus_GetCityCount(ctx_->engine), 0);
}

TEST_F(TransitFiles, TableInstallsDirectOperationsThenLockedOnes) {
  TmqBusApi direct{}, locked{};
  tmq_bus_InstallApi(&direct, 1);
  // The second table gets the direct operations first and the locked ones over them, so the loop
  // can show that the second install replaced each of the 31 slots.
  tmq_bus_InstallApi(&locked, 1);
  tmq_bus_InstallApi(&locked, 0);
  for (int i = 0; i < 31; ++i) {
    EXPECT_NE(direct.slot[i], nullptr) << i;
    EXPECT_NE(locked.slot[i], direct.slot[i]) << i;
  }
  const std::string longest(256, 'x');
  using InitFn = int (*)(const char*, int32_t);
  // The slots are untyped, so each call casts to the signature its slot expects. A folder of 256
  // characters is over the limit and is refused before any file is opened.
  EXPECT_EQ(reinterpret_cast<InitFn>(locked.slot[0])(longest.c_str(), 256), -1);
  EXPECT_EQ(tmq_bus_Context()->dataFile, nullptr) << "nothing opened";
  using CountFn = int32_t (*)();
  EXPECT_EQ(reinterpret_cast<CountFn>(locked.slot[5])(), 0);
  EXPECT_EQ(reinterpret_cast<CountFn>(locked.slot[2])(), 0) << "reserved";
}

TEST(TransitCsv, QuotedFieldsAndTimes) {
  transitc::CsvTable t;
  std::string error;
  // One input covers a byte order mark, a space before a column name, CRLF and LF line ends, a
  // quoted comma, doubled quotes, a blank line that makes no row and an empty last field.
  ASSERT_TRUE(
      transitc::parse_csv("\xEF\xBB\xBF"
                          "a, b\r\n\"x,1\",\"say \"\"hi\"\"\"\n\n2,\n",
                          &t, &error));
  ASSERT_EQ(t.columns, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.field(0, "a"), "x,1");
  EXPECT_EQ(t.field(0, "b"), "say \"hi\"");
  EXPECT_EQ(t.field(1, "b"), "");
  // An unknown column reads as empty, just like an empty field, so callers can't tell the two
  // apart by the value.
  EXPECT_EQ(t.field(1, "c"), "");
  EXPECT_FALSE(transitc::parse_csv("a\n\"open", &t, &error));
  // Hours may pass 24 for trips that run beyond midnight: 25:01:02 is 90,000 + 62 = 90,062
  // seconds. A time without seconds, or an empty one, gives -1.
  EXPECT_EQ(transitc::parse_time("25:01:02"), 25 * 3600 + 62);
  EXPECT_EQ(transitc::parse_time("6:00"), -1);
  EXPECT_EQ(transitc::parse_time(""), -1);
}

}  // namespace
