// The traffic server's feed: its lines, its time windows and its answers.
#include "feed.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/traffic_link.h"
#include "util/byte_io.h"

namespace {

// Returns the feed even when parsing fails. gtest's ASSERT macros return without a value, so a
// function with a result has to use EXPECT; callers that index into the entries check the count
// first.
TrafficFeed Parse(const std::string& text, std::string* error = nullptr) {
  TrafficFeed feed;
  std::string e;
  EXPECT_TRUE(traffic_feed_parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &feed, &e)) << e;
  if (error) *error = e;
  return feed;
}

// The server's reply to one request record.
plat::TrafficLinkReply Answer(const TrafficFeed& feed, int32_t op, int32_t set, int32_t index, int32_t minute) {
  // The record carries the operation, set, index and a zero argument. The time of day is not in
  // it: it goes to traffic_feed_answer separately, as minutes since midnight, so a test can pick
  // any time without a clock.
  uint8_t request[traffic_request::kSize];
  plat::traffic_link_write_request(op, set, index, 0, request);
  std::vector<uint8_t> bytes;
  traffic_feed_answer(feed, request, sizeof request, minute, &bytes);
  plat::TrafficLinkReply reply;
  EXPECT_EQ(plat::traffic_link_parse_reply(bytes.data(), bytes.size(), &reply), 0);
  return reply;
}

// Asks for one cell's levels, the cell id travelling in the request's index field, and unpacks the
// payload into (link, level) pairs.
std::vector<std::pair<int32_t, int32_t>> Levels(const TrafficFeed& feed, int32_t cell, int32_t minute) {
  const plat::TrafficLinkReply reply = Answer(feed, kTrafficOpCellLevels, 0, cell, minute);
  std::vector<std::pair<int32_t, int32_t>> levels;
  plat::traffic_link_parse_levels(reply.payload.data(), reply.payload.size(), &levels);
  // The count in the reply header has to match the pairs unpacked from the payload. For a cell
  // with nothing to report this also checks that the value is 0.
  EXPECT_EQ(reply.value, static_cast<int32_t>(levels.size()));
  return levels;
}

}  // namespace

TEST(TrafficFeed, ReadsLinksLevelsAndWindows) {
  // Besides the fields, the text covers a comment line, an empty line, a comment after a window, a
  // CRLF ending and a last line without a newline. None of these may add an entry or spoil the
  // line they stand on.
  const TrafficFeed feed = Parse(
      "# cell link level [window]\n"
      "7001 3 jam\n"
      "\n"
      "7001 4 slow 07:00-09:30   # the morning\n"
      "7002 1 closed 22:00-06:00\r\n"
      "7002 2 free 00:00-24:00");
  ASSERT_EQ(feed.entries.size(), 4u);
  EXPECT_EQ(feed.entries[0].cell, 7001);
  EXPECT_EQ(feed.entries[0].link, 3);
  EXPECT_EQ(feed.entries[0].level, kTrafficLevelJam);
  // A line without a window is marked by a start of -1, since 0 is a real start time, 00:00.
  EXPECT_EQ(feed.entries[0].from, -1);
  EXPECT_EQ(feed.entries[1].from, 7 * 60);
  EXPECT_EQ(feed.entries[1].until, 9 * 60 + 30);
  EXPECT_EQ(feed.entries[1].line, 4);
  EXPECT_EQ(feed.entries[2].level, kTrafficLevelClosed);
  // 24:00 is accepted as an end and stored as 24 * 60 = 1440. As a start it is refused, as the
  // 24:00-01:00 case of the next test shows.
  EXPECT_EQ(feed.entries[3].until, 1440);
}

TEST(TrafficFeed, RefusesBadLinesWithTheirNumber) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"7001 3\n", "line 1: expected"},
      {"7001 3 jam 07:00-08:00 extra\n", "line 1: expected"},
      {"ok\n", "line 1: expected"},
      {"# fine\nx 3 jam\n", "line 2: bad cell id"},
      {"7001 0 jam\n", "line 1: bad link index"},
      {"7001 65536 jam\n", "line 1: bad link index"},
      {"7001 -3 jam\n", "line 1: bad link index"},
      {"99999999999 3 jam\n", "line 1: bad cell id"},
      {"7001 3 stuck\n", "line 1: level is not"},
      {"7001 3 jam 7:00-8:00\n", "line 1: bad time window"},
      {"7001 3 jam 07:00-07:00\n", "line 1: bad time window"},
      {"7001 3 jam 24:30-01:00\n", "line 1: bad time window"},
      {"7001 3 jam 07:60-08:00\n", "line 1: bad time window"},
      {"7001 3 jam 24:00-01:00\n", "line 1: bad time window"},
      {"7001 3 jam 0700-0800\n", "line 1: bad time window"},
      // Road events; a bad one after a good link line drops the links too.
      {"7001 3 jam\nevent 22.38 114.19 ahead\n", "line 2: expected event"},
      {"event 95 114.19 ahead text\n", "line 1: bad position"},
      {"event 22.38 1e999 ahead text\n", "line 1: bad position"},
      {"event 22.38 114.19x ahead text\n", "line 1: bad position"},
      {"event 22.38 114.19 soon text\n", "line 1: kind is not notice or ahead"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TrafficFeed feed;
    std::string error;
    const std::string t = c.text;
    EXPECT_FALSE(traffic_feed_parse(reinterpret_cast<const uint8_t*>(t.data()), t.size(), &feed, &error));
    // rfind with position 0 can match only at the start, so this is a prefix test: the line number
    // and the beginning of the reason are fixed, the rest of the message is free.
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    // Parsing is all or nothing: entries read before the bad line must not remain in the feed.
    EXPECT_TRUE(feed.entries.empty());
    EXPECT_TRUE(feed.events.empty());
  }
  TrafficFeed feed;
  std::string error;
  // The length is given because a string built from the bare literal would end at the embedded
  // NUL. Each of the two lines is 11 bytes, newline included, which makes 22.
  const std::string nul("7001 3 jam\n7001 \0 jam\n", 22);
  EXPECT_FALSE(traffic_feed_parse(reinterpret_cast<const uint8_t*>(nul.data()), nul.size(), &feed, &error));
  EXPECT_EQ(error, "line 2: a NUL byte");
  // The fields are valid and only padding follows, 11 + 300 + 1 = 312 bytes in all. The test
  // requires a refusal but leaves the message open.
  const std::string long_line = "7001 3 jam " + std::string(300, ' ') + "\n";
  EXPECT_FALSE(traffic_feed_parse(reinterpret_cast<const uint8_t*>(long_line.data()), long_line.size(), &feed, &error));
}

TEST(TrafficFeed, AnswersTheLevelsThatHoldAtTheTime) {
  const TrafficFeed feed = Parse(
      "7001 3 jam\n"
      "7001 4 slow 07:00-09:30\n"
      "7001 4 jam 08:00-09:00\n"  // a later line for the same link wins while it holds
      "7001 5 closed 22:00-06:00\n"
      "7002 1 free\n");
  using L = std::vector<std::pair<int32_t, int32_t>>;
  // Minute 419 is the last one before the 07:00 window opens at 420, so only the link without a
  // window is listed. The start minute itself belongs to the window, as the next line shows.
  EXPECT_EQ(Levels(feed, 7001, 6 * 60 + 59), (L{{3, kTrafficLevelJam}}));
  EXPECT_EQ(Levels(feed, 7001, 7 * 60), (L{{3, kTrafficLevelJam}, {4, kTrafficLevelSlow}}));
  // Minute 510 lies in both windows of link 4, 420 to 570 and 480 to 540. The link appears once,
  // with the level of the later line.
  EXPECT_EQ(Levels(feed, 7001, 8 * 60 + 30), (L{{3, kTrafficLevelJam}, {4, kTrafficLevelJam}}));
  // The end minute is outside the window: at 570 the 07:00-09:30 line no longer holds.
  EXPECT_EQ(Levels(feed, 7001, 9 * 60 + 30), (L{{3, kTrafficLevelJam}}));
  // A window whose end is smaller than its start runs over midnight. 22:00-06:00 holds at minute
  // 1380, and below at 359, the last minute before 06:00.
  EXPECT_EQ(Levels(feed, 7001, 23 * 60), (L{{3, kTrafficLevelJam}, {5, kTrafficLevelClosed}}));
  EXPECT_EQ(Levels(feed, 7001, 5 * 60 + 59), (L{{3, kTrafficLevelJam}, {5, kTrafficLevelClosed}}));
  EXPECT_EQ(Levels(feed, 7002, 12 * 60), (L{{1, kTrafficLevelFree}}));
  EXPECT_EQ(Levels(feed, 7003, 12 * 60), L{});
}

TEST(TrafficFeed, AnswersTheProviderOperations) {
  // The single window runs from minute 420 to 480, so the cases at 7 * 60 see a jam and those at 9
  // * 60 = 540 see none.
  const TrafficFeed busy = Parse("7001 3 jam 07:00-08:00\n");
  const struct {
    int32_t op;
    int32_t minute;
    int32_t status, value;
  } cases[] = {
      {kTrafficOpStatus, 7 * 60, 0, 4},  // data there
      {kTrafficOpStatus, 9 * 60, 0, 2},  // nothing holds: the route counts as clear
      {kTrafficOpRequest, 9 * 60, 0, 0},
      {kTrafficOpCount, 7 * 60, 0, 0},
      {kTrafficOpSegmentCount, 7 * 60, 0, 1},  // the jammed link
      {kTrafficOpSegmentCount, 9 * 60, 0, 0},
      {kTrafficOpReadItem, 7 * 60, -1, 0},
      {99, 7 * 60, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    const plat::TrafficLinkReply reply = Answer(busy, c.op, 1, 0, c.minute);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.value, c.value);
  }
  // A request that is not a request record gets a refusal, not silence.
  const uint8_t junk[5] = {1, 2, 3, 4, 5};
  std::vector<uint8_t> bytes;
  traffic_feed_answer(busy, junk, sizeof junk, 0, &bytes);
  plat::TrafficLinkReply reply;
  // Even a refusal is a well-formed reply: it parses, and the failure shows only in its status.
  ASSERT_EQ(plat::traffic_link_parse_reply(bytes.data(), bytes.size(), &reply), 0);
  EXPECT_EQ(reply.status, -1);
}

TEST(TrafficFeed, AnswersOneSegmentALinkWithItsLink) {
  // Four lines but three segments, because link 7001/4 is named twice. The cell with the lowest id
  // comes last in the text, so the expected order cannot come from the order of the lines.
  const TrafficFeed feed = Parse(
      "7001 4 slow\n"
      "7001 3 jam\n"
      "7001 4 closed 08:00-09:00\n"  // the later line wins while it holds
      "6000 9 free\n");
  // Returns false for a refused index before touching the outputs; otherwise it unpacks the
  // payload into the record, cell and link.
  auto segment = [&](int32_t index, int32_t minute, uint8_t* record, int32_t* cell, int32_t* link) {
    const plat::TrafficLinkReply reply = Answer(feed, kTrafficOpReadSegment, 1, index, minute);
    if (reply.status != 0) return false;
    return plat::traffic_link_parse_segment(reply.payload.data(), reply.payload.size(), record, cell, link);
  };
  // By cell and link: 6000/9, 7001/3, 7001/4.
  const struct {
    int32_t index, minute, cell, link, level;
  } cases[] = {
      {0, 12 * 60, 6000, 9, kTrafficLevelFree},
      {1, 12 * 60, 7001, 3, kTrafficLevelJam},
      {2, 12 * 60, 7001, 4, kTrafficLevelSlow},
      {2, 8 * 60, 7001, 4, kTrafficLevelClosed},
  };
  // Index 2 is asked at 720 and at 480 minutes: the link keeps its place while its level changes
  // from slow to closed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    uint8_t record[traffic_segment_reply::kRecordSize];
    int32_t cell = 0, link = 0;
    ASSERT_TRUE(segment(c.index, c.minute, record, &cell, &link));
    EXPECT_EQ(cell, c.cell);
    EXPECT_EQ(link, c.link);
    EXPECT_EQ(rd_u32(record + traffic_segment_reply::kKey), static_cast<uint32_t>(c.index));
    // The level sits in the low four bits of the level word, so the other bits are masked off
    // before comparing.
    EXPECT_EQ(rd_u32(record + traffic_segment_reply::kLevelWord) & 0xF, static_cast<uint32_t>(c.level));
    EXPECT_EQ(rd_i32(record + traffic_segment_reply::kRouteDistance), INT32_MAX);
  }
  uint8_t record[traffic_segment_reply::kRecordSize];
  int32_t cell = 0, link = 0;
  // Valid indexes are 0 to 2; one past the end and a negative index are both refused.
  EXPECT_FALSE(segment(3, 12 * 60, record, &cell, &link));
  EXPECT_FALSE(segment(-1, 12 * 60, record, &cell, &link));
}

// Road events: a vehicle without a route reports its position (op 3) and is
// told the feed's events within the radius, nearest first (ops 14 and 15),
// each with its distance from the vehicle, its kind and its text. The
// position is kept between requests; before any report nothing is near.
TEST(TrafficFeed, RoadEventsNearTheReportedPosition) {
  const TrafficFeed feed = Parse(
      "7001 3 jam\n"
      "event 22.38197 114.19767 ahead 圆洲角路 施工\n"
      "event 22.38000 114.20000 notice 前方学校\n"
      "event 22.50000 114.20000 notice far away\n");
  ASSERT_EQ(feed.events.size(), 3u);
  // Coordinates are stored as degrees times 3600000: 22.38197 * 3600000 = 80575092.
  EXPECT_EQ(feed.events[0].y, 80575092);  // 22.38197 degrees
  EXPECT_EQ(feed.events[0].text, u"圆洲角路 施工");
  // Holds the reported position between requests. The lambda captures it by reference and passes
  // it to every answer, so the calls below depend on their order.
  TrafficReported at;
  auto call = [&](int32_t op, int32_t set, int32_t index, int32_t argument) {
    uint8_t request[traffic_request::kSize];
    plat::traffic_link_write_request(op, set, index, argument, request);
    std::vector<uint8_t> bytes;
    traffic_feed_answer(feed, request, sizeof request, 0, &bytes, &at);
    plat::TrafficLinkReply reply;
    EXPECT_EQ(plat::traffic_link_parse_reply(bytes.data(), bytes.size(), &reply), 0);
    return reply;
  };
  EXPECT_EQ(call(kTrafficOpRoadEventCount, 0, 0, 0).value, 0);
  EXPECT_EQ(call(kTrafficOpReadRoadEvent, 0, 0, 0).status, -1);
  // At 22.38020, 114.19981 (the south-east end of the road): the notice is
  // about 20 m off, the event ahead about 290 m, the third 13 km.
  const int32_t x = static_cast<int32_t>(114.19981 * 3600000 + 0.5), y = static_cast<int32_t>(22.38020 * 3600000 + 0.5);
  // The report packs its values into the general request fields: the radius in metres as the set,
  // x (longitude) as the index and y (latitude) as the argument.
  EXPECT_EQ(call(kTrafficOpReportPosition, 2500, x, y).status, 0);
  EXPECT_EQ(call(kTrafficOpRoadEventCount, 0, 0, 0).value, 2);
  const struct {
    int32_t index;
    int32_t kind;
    int32_t near, far;
    std::u16string text;
  } events[] = {{0, 0, 0, 60, u"前方学校"}, {1, 1, 250, 330, u"圆洲角路 施工"}};
  // The notice stands after the event ahead in the feed but is nearer, so it has index 0. For the
  // other, about 197 m north-south and 220 m east-west give about 295 m, inside 250 to 330.
  for (const auto& e : events) {
    SCOPED_TRACE(e.index);
    const plat::TrafficLinkReply reply = call(kTrafficOpReadRoadEvent, 0, e.index, 0);
    ASSERT_EQ(reply.status, 0);
    // Fatal on a mismatch, because the reads below use fixed offsets into the payload.
    ASSERT_EQ(reply.payload.size(), traffic_road_event::kSize);
    const ByteSpan r(reply.payload.data(), reply.payload.size());
    EXPECT_EQ(r.i32(traffic_road_event::kKind), e.kind);
    EXPECT_GE(r.i32(traffic_road_event::kDistance), e.near);
    EXPECT_LE(r.i32(traffic_road_event::kDistance), e.far);
    std::u16string text;
    // The text is a fixed field of 16-bit units, ended by a zero unit or by the end of the field
    // when the text fills it.
    for (size_t k = 0; k < traffic_road_event::kTextChars && r.u16(traffic_road_event::kText + 2 * k); ++k)
      text += static_cast<char16_t>(r.u16(traffic_road_event::kText + 2 * k));
    EXPECT_EQ(text, e.text);
  }
  // The feed holds a third event, but indexes count only those within the radius, so 2 is already
  // past the end.
  EXPECT_EQ(call(kTrafficOpReadRoadEvent, 0, 2, 0).status, -1);
  // A smaller radius keeps the notice only; a negative one is refused and
  // leaves the position as it was.
  EXPECT_EQ(call(kTrafficOpReportPosition, 100, x, y).status, 0);
  EXPECT_EQ(call(kTrafficOpRoadEventCount, 0, 0, 0).value, 1);
  EXPECT_EQ(call(kTrafficOpReportPosition, -5, x, y).status, -1);
  // Still 1: had the refused report cleared the position, the count would be 0, as before the
  // first report.
  EXPECT_EQ(call(kTrafficOpRoadEventCount, 0, 0, 0).value, 1);
}
