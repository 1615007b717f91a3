// Status export: the status record, the short messages and their timing, and
// the sections and images of the named shared memory a partner reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hmi/hmi.h"
#include "platform/handle.h"
#include "platform/memory.h"
#include "util/byte_io.h"

namespace {

// One message as handed to the send service. The bytes are copied, so a test can check them after
// the sender's buffer is gone.
struct Sent {
  uint32_t code;
  std::vector<uint8_t> bytes;
};
std::vector<Sent> g_sent;
// The collect service copies this record on every call, so a test changes the next cycle by
// editing g_in between calls.
TmqHmiStatusInputs g_in;
std::string g_page = "A1";
int g_started = 1;
int g_screenW = 8, g_screenH = 4;
// The screen as 16-bit pixels, row after row, g_screenW to a row.
std::vector<uint16_t> g_surface;

int Send(uint32_t code, const uint8_t* bytes, uint32_t size) {
  g_sent.push_back({code, std::vector<uint8_t>(bytes, bytes + size)});
  return 1;
}

// Reads up to the first zero unit or the full field width, so a field without a terminator does
// not run on into the next one.
std::u16string Text(const uint8_t* p, size_t units) {
  std::u16string s;
  for (size_t i = 0; i < units && rd_u16(p + 2 * i); ++i) s += static_cast<char16_t>(rd_u16(p + 2 * i));
  return s;
}

// Copies the terminator as well and does not check the room: the target needs size + 1 units.
void SetText(char16_t* out, const std::u16string& s) { std::memcpy(out, s.c_str(), (s.size() + 1) * 2); }

// A route with a turn of kind 3, class-3 road heading 90 (h = 0 gives 90).
TmqHmiStatusInputs RouteInputs() {
  TmqHmiStatusInputs in{};
  in.hasRoute = 1;
  // Turn 3, junction kind 5, a 9 from bit 7 up and a 4 in the low bits. The last two come back in
  // the record as guide codes B (9) and A (4).
  in.guideWord0 = (3u << hmi_guide::kTurnShift) | (5u << hmi_guide::kJunctionKindShift) | (9u << 7) | 4u;
  in.guideWord1 = 3u << hmi_guide::kLaneCountShift;
  in.nextDistance = 250;
  in.remainingDistance = 10000;
  in.totalDistance = 20000;
  in.remainingTime = 999;
  in.totalTime = 1800;
  SetText(in.roadName, u"沙田路");
  SetText(in.nextRoad, u"大埔道");
  in.positionStatus = (3u << hmi_position::kRoadClassShift) | (0u << hmi_position::kHeadingShift);
  // This speed goes into the remaining time, while the record's speed field comes from gpsSpeed:
  // 20 knots x 1.852 = 37.04, stored as 37.
  in.positionSpeed = 36.0;
  in.gpsSpeed = 72000;  // 20 knots
  // The limit is picked by road class: the tests expect entry 0 for class 2, entry 1 for class 3
  // and entry 2 for classes 0 and 5.
  in.overspeed[0] = 120;
  in.overspeed[1] = 80;
  in.overspeed[2] = 60;
  in.lanes[0] = 0x11;
  return in;
}

class StatusExport : public ::testing::Test {
 protected:
  // The export remembers things between calls, such as the last district and the last notice, so
  // it is reset along with the services before the inputs are set up again.
  void SetUp() override {
    tmq_hmi_ResetStatusExport();
    tmq_hmi_ResetStatusServices();
    g_sent.clear();
    g_in = RouteInputs();
    g_page = "A1";
    g_started = 1;
    g_screenW = 8;
    g_screenH = 4;
    g_surface.assign(static_cast<size_t>(g_screenW * g_screenH), 0);
    TmqHmiStatusServices& s = tmq_hmi_StatusServices();
    s.startupComplete = [] { return g_started; };
    s.currentPageName = [](char* b, int n) {
      std::snprintf(b, static_cast<size_t>(n), "%s", g_page.c_str());
      return static_cast<int>(g_page.size());
    };
    s.collect = [](TmqHmiStatusInputs* out) {
      *out = g_in;
      return 1;
    };
    s.send = Send;
    s.screenSize = [](int* w, int* h) {
      *w = g_screenW;
      *h = g_screenH;
    };
    // Row length and row count follow the screen size globals. A test that enlarges the screen has
    // to resize g_surface too, or reads would pass its end.
    s.surfacePixels = [](int, int* row, int* rows) -> const uint16_t* {
      *row = g_screenW;
      *rows = g_screenH;
      return g_surface.data();
    };
  }
  void TearDown() override {
    tmq_hmi_ResetStatusExport();
    tmq_hmi_ResetStatusServices();
  }
  // The mapping as a partner sees it.
  std::vector<uint8_t> Share(size_t n) {
    // Opened by name through a handle of its own, so the mapping must already have been made by
    // tmq_hmi_CreateImageShare. The bytes are copied out before unmapping, and a snapshot does not
    // change with later writes.
    plat::Handle h = plat::open_shared_mapping("DOZEV20140918");
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. The next line handles the null handle.
    EXPECT_NE(h, nullptr);
    if (!h) return {};
    auto* v = static_cast<uint8_t*>(plat::map_view(h));
    std::vector<uint8_t> out(v, v + n);
    plat::unmap_view(v);
    plat::close_handle(h);
    return out;
  }
};

TEST_F(StatusExport, RecordFieldsWithARoute) {
  uint8_t r[hmi_status::kSize];
  tmq_hmi_BuildStatusRecord(g_in, false, r);
  struct {
    size_t at;
    int32_t want;
  } cases[] = {
      {hmi_status::kTurn, 3},
      {hmi_status::kNextDistance, 250},
      {hmi_status::kRemainingDistance, 10000},
      {hmi_status::kTotalDistance, 20000},
      {hmi_status::kRemainingTime, 1000},  // 10000 m x 3.6 / 36 km/h
      {hmi_status::kTotalTime, 1800},
      {hmi_status::kRoadClass, 3},
      {hmi_status::kSpeed, 37},
      {hmi_status::kOverspeed, 80},
      {hmi_status::kHeading, 90},
      {hmi_status::kGuideCodeA, 4},
      {hmi_status::kGuideCodeB, 9},
      {hmi_status::kUnfilled, -1},
  };
  // Every field is compared even after a mismatch, and the offset in the message tells which one
  // failed.
  for (const auto& c : cases) EXPECT_EQ(rd_i32(r + c.at), c.want) << "offset " << c.at;
  EXPECT_EQ(Text(r + hmi_status::kRoadName, 32), u"沙田路");
  EXPECT_EQ(Text(r + hmi_status::kNextRoad, 32), u"大埔道");
}

// Turn 7 is recorded as 0, the other kinds here as they are. The first three headings follow 90 -
// h brought into 0 to 359: 450 gives 0, 0 gives 90 and 100 gives 350.
TEST_F(StatusExport, TurnSevenHeadingAndOverspeedByClass) {
  struct {
    uint32_t turn, roadClass, heading;
    int32_t wantTurn, wantLimit, wantHeading;
  } cases[] = {
      {7, 2, 450, 0, 120, 0},
      {6, 3, 0, 6, 80, 90},
      {1, 5, 100, 1, 60, 350},
      {2, 0, 511, 2, 60, 61},
  };
  for (const auto& c : cases) {
    TmqHmiStatusInputs in = RouteInputs();
    in.guideWord0 = c.turn << hmi_guide::kTurnShift;
    in.positionStatus = (c.roadClass << hmi_position::kRoadClassShift) | (c.heading << hmi_position::kHeadingShift);
    uint8_t r[hmi_status::kSize];
    tmq_hmi_BuildStatusRecord(in, false, r);
    EXPECT_EQ(rd_i32(r + hmi_status::kTurn), c.wantTurn);
    EXPECT_EQ(rd_i32(r + hmi_status::kOverspeed), c.wantLimit);
    EXPECT_EQ(rd_i32(r + hmi_status::kHeading), c.wantHeading);
  }
}

TEST_F(StatusExport, StoppedVehicleKeepsTheGuidanceTime) {
  // At speed 0 the formula distance x 3.6 / speed has no result, so the route's own 999 seconds
  // must stay in the record.
  g_in.positionSpeed = 0.0;
  uint8_t r[hmi_status::kSize];
  tmq_hmi_BuildStatusRecord(g_in, false, r);
  EXPECT_EQ(rd_i32(r + hmi_status::kRemainingTime), 999);
}

// The same inputs give two different records: the message marks missing values with -1, while the
// share holds 0 for turn and speed and keeps the real road class and heading.
TEST_F(StatusExport, WithoutARouteTheMessageSaysMinusOneAndTheShareZero) {
  g_in.hasRoute = 0;
  ASSERT_EQ(tmq_hmi_CollectStatus(), 1);
  ASSERT_EQ(g_sent.size(), 1u);
  const uint8_t* m = g_sent[0].bytes.data();
  // Steps through the 4-byte fields up to the total time. The second loop starts again at the road
  // class, so the text fields between are not read as numbers.
  for (size_t at = 0; at <= hmi_status::kTotalTime; at += 4) EXPECT_EQ(rd_i32(m + at), -1) << at;
  for (size_t at = hmi_status::kRoadClass; at < hmi_status::kSize; at += 4) EXPECT_EQ(rd_i32(m + at), -1) << at;
  EXPECT_EQ(Text(m + hmi_status::kRoadName, 32), u"沙田路");

  ASSERT_EQ(tmq_hmi_CreateImageShare(kHmiShareStatus, nullptr), 0);
  std::vector<uint8_t> share = Share(1024);
  const uint8_t* s = share.data() + hmi_image_share::kStatus;
  EXPECT_EQ(rd_i32(s + hmi_status::kTurn), 0);
  EXPECT_EQ(rd_i32(s + hmi_status::kSpeed), 0);
  EXPECT_EQ(rd_i32(s + hmi_status::kRoadClass), 3);
  EXPECT_EQ(rd_i32(s + hmi_status::kHeading), 90);
  // The share starts with a word of section flags, followed by 12-byte entries of offset, size and
  // a third word. The status section is the first entry: 180 bytes at 388, so it ends at 568,
  // where the facilities begin.
  EXPECT_EQ(rd_u32(share.data()), kHmiShareStatus);
  EXPECT_EQ(rd_u32(share.data() + 4), 388u);
  EXPECT_EQ(rd_u32(share.data() + 8), 180u);
  EXPECT_EQ(rd_u32(share.data() + 12), 1u);
}

// RouteInputs has no fix and district code 0, so a cycle that runs sends just the status record.
// That is why the message count can be compared with the return value.
TEST_F(StatusExport, CycleRunsOnlyOnMapPagesAfterStartUp) {
  struct {
    const char* page;
    int started;
    int ran;
  } cases[] = {{"A1", 1, 1}, {"A5", 1, 1}, {"A6", 1, 1}, {"A2", 1, 0}, {"B1", 1, 0}, {"A1", 0, 0}};
  for (const auto& c : cases) {
    g_sent.clear();
    g_page = c.page;
    g_started = c.started;
    EXPECT_EQ(tmq_hmi_CollectStatus(), c.ran) << c.page;
    EXPECT_EQ(g_sent.size(), static_cast<size_t>(c.ran)) << c.page;
  }
}

TEST_F(StatusExport, GpsTimeAndDistrictOnlyWhenDue) {
  g_in.fixFlags = 1;
  // Year, month, day, hour, minute, second. The text pads to two digits, so 5 and 9 become "05"
  // and "09".
  const uint16_t t[6] = {2026, 12, 19, 23, 5, 9};
  std::memcpy(g_in.gpsTime, t, sizeof t);
  g_in.districtCode = 810000;
  SetText(g_in.districtPath, u"香港 沙田区");
  tmq_hmi_CollectStatus();
  ASSERT_EQ(g_sent.size(), 3u);
  EXPECT_EQ(g_sent[0].code, kHmiGpsTimeMessage);
  EXPECT_EQ(g_sent[0].bytes.size(), 64u);
  EXPECT_EQ(Text(g_sent[0].bytes.data(), 32), u"2026:12:19:23:05:09");
  EXPECT_EQ(g_sent[1].code, kHmiDistrictMessage);
  EXPECT_EQ(g_sent[1].bytes.size(), 180u);
  EXPECT_EQ(Text(g_sent[1].bytes.data(), 90), u"香港 沙田区");
  EXPECT_EQ(g_sent[2].code, kHmiStatusRecordMessage);

  // The district code is unchanged and the fix flag is cleared, so both extra messages drop out
  // and the status record is sent alone.
  g_sent.clear();
  g_in.fixFlags = 0;
  tmq_hmi_CollectStatus();  // same district, no fix time
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].code, kHmiStatusRecordMessage);
}

TEST_F(StatusExport, LongDistrictPathIsCutAndTerminated) {
  std::u16string longPath(100, u'区');
  g_in.districtCode = 1;
  SetText(g_in.districtPath, longPath.substr(0, kHmiDistrictUnits));
  tmq_hmi_CollectStatus();
  ASSERT_GE(g_sent.size(), 1u);
  // With no fix the district message comes first. 64 units are kept, so the terminator lies at
  // byte 64 x 2 = 128, inside the 180-byte message.
  EXPECT_EQ(Text(g_sent[0].bytes.data(), 90).size(), 64u);
  EXPECT_EQ(rd_u16(g_sent[0].bytes.data() + 128), 0);
}

TEST_F(StatusExport, PluginHookSuppressesTheStatusMessage) {
  // The hook returns 0, which holds the message back.
  tmq_hmi_StatusServices().statusHook = [](const uint8_t*) { return 0; };
  tmq_hmi_CollectStatus();
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(StatusExport, EndingNoticeSendsOneZeroedMessage) {
  g_in.noticeFlags = 1;
  g_in.noticeKind = 4;
  g_in.noticeSpeedLimit = 60;
  g_in.noticeDistance = 320;
  tmq_hmi_SendNotice(g_in);
  // The step from a notice to none sends one message of 8 zero bytes, so that the receiver can
  // drop what it shows. The second call without a notice sends nothing, which makes two messages
  // from three calls.
  g_in.noticeFlags = 0;
  tmq_hmi_SendNotice(g_in);
  tmq_hmi_SendNotice(g_in);
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(rd_u16(g_sent[0].bytes.data() + hmi_notice::kKind), 4);
  EXPECT_EQ(rd_u16(g_sent[0].bytes.data() + hmi_notice::kSpeedLimit), 60);
  EXPECT_EQ(rd_i32(g_sent[0].bytes.data() + hmi_notice::kDistance), 320);
  EXPECT_EQ(g_sent[1].bytes, std::vector<uint8_t>(8, 0));
}

// The caller keeps the counter, and each case starts it at 0. With mode 1 and weight 1 every third
// call is due; with weight 2 the same mode is due on every call.
TEST_F(StatusExport, CycleTiming) {
  struct {
    int mode, weight;
    const char* pattern;  // runs over six timer messages
  } cases[] = {{0, 1, "000000"},  {10, 1, "000000"}, {1, 1, "001001"},
               {11, 1, "111111"}, {1, 2, "111111"},  {3, 0, "111111"}};
  for (const auto& c : cases) {
    int counter = 0;
    std::string got;
    // The call takes the counter by address, so it has to be made exactly once per timer message.
    for (int i = 0; i < 6; ++i) got += tmq_hmi_StatusCycleDue(c.mode, c.weight, &counter) ? '1' : '0';
    EXPECT_EQ(got, c.pattern) << c.mode << "/" << c.weight;
  }
}

TEST_F(StatusExport, SectionThatEmptiesIsFlaggedOnce) {
  g_in.junctionCount = 2;
  g_in.matchFlag = 1;
  g_in.facilityLayerVisible = 1;
  g_in.junctions[0].flags = 1u << 3;
  // The first junction goes to the slot at 568 and the second, with a 3 in its flags, to the slot
  // at 704. Each slot has 64 bytes of name followed by the distance, and a second name is joined
  // with a semicolon.
  SetText(g_in.junctions[0].name, u"服务区");
  g_in.junctions[0].distance = 1500;
  g_in.junctions[1].flags = 3u << 3;
  SetText(g_in.junctions[1].name, u"出口");
  SetText(g_in.junctions[1].secondName, u"沙田");
  g_in.junctions[1].distance = 800;
  g_in.noticeFlags = 1;
  // All sections are asked for, but without callbacks there is nothing to draw the images, so just
  // the five low flags are set.
  ASSERT_EQ(tmq_hmi_CreateImageShare(0xFFFFFFFF, nullptr), 0);
  std::vector<uint8_t> s = Share(1024);
  EXPECT_EQ(rd_u32(s.data()), 0x1Fu);  // no image writers
  EXPECT_EQ(Text(s.data() + 568, 32), u"服务区");
  EXPECT_EQ(rd_i32(s.data() + 568 + 64), 1500);
  EXPECT_EQ(Text(s.data() + 704, 32), u"出口;沙田");
  EXPECT_EQ(rd_i32(s.data() + 704 + 64), 800);
  EXPECT_EQ(rd_u32(s.data() + 772), 3u);
  EXPECT_EQ(s[776], 0x11);
  EXPECT_EQ(rd_i32(s.data() + 800), 250);

  // An emptied section is flagged one more time with the third word of its entry at 0, so a
  // partner sees that the data is gone. Facilities are the second entry, which puts that word at 4
  // + 12 + 8 = 24. The next write leaves the flag clear.
  g_in.junctionCount = 0;  // facilities gone
  tmq_hmi_CreateImageShare(kHmiShareFacilities, nullptr);
  s = Share(1024);
  EXPECT_TRUE(rd_u32(s.data()) & kHmiShareFacilities);
  EXPECT_EQ(rd_u32(s.data() + 4 + 12 + 8), 0u);
  tmq_hmi_CreateImageShare(kHmiShareFacilities, nullptr);
  s = Share(1024);
  EXPECT_FALSE(rd_u32(s.data()) & kHmiShareFacilities);
}

TEST_F(StatusExport, JunctionViewImage) {
  g_screenW = 200;
  g_screenH = 100;
  g_surface.assign(200 * 100, 0);
  g_surface[0] = 0xF800;               // red
  g_surface[1] = 0x07E0;               // green
  // Row 99, column 199. It has to come out as the last four bytes of the image, which shows that
  // rows keep their order from top to bottom.
  g_surface[200 * 99 + 199] = 0x001F;  // blue, last pixel
  // The corners are inclusive: columns 0 to 199 and rows 0 to 99 make 200 x 100 pixels, or 80000
  // bytes at four bytes each.
  TmqHmiImageSource src{-1023, 0, 0, 199, 99};
  TmqHmiImageCallbacks cb{};
  cb.junctionView = {tmq_hmi_ScreenImageWriter, &src};
  ASSERT_EQ(tmq_hmi_CreateImageShare(kHmiShareJunctionView, &cb), 0);
  std::vector<uint8_t> s = Share(844 + 80000);
  // A 40-byte header comes before the pixels: 32 bytes of size text, then the offset and the byte
  // count. 804 + 40 = 844.
  const uint8_t* d = s.data() + 804;
  EXPECT_STREQ(reinterpret_cast<const char*>(d), "200X100");
  EXPECT_EQ(rd_u32(d + 32), 844u);
  EXPECT_EQ(rd_u32(d + 36), 80000u);
  const uint8_t* p = s.data() + 844;
  // Bytes run blue, green, red, alpha. The 5-bit and 6-bit colours are shifted up without filling
  // the low bits, so full red is 31 x 8 = 248 and full green 63 x 4 = 252.
  EXPECT_EQ(std::vector<uint8_t>(p, p + 8), (std::vector<uint8_t>{0, 0, 248, 255, 0, 252, 0, 255}));
  const uint8_t* last = p + 80000 - 4;
  EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t>{248, 0, 0, 255}));
  EXPECT_TRUE(tmq_hmi_ShareFlags() & kHmiShareJunctionView);
  EXPECT_EQ(tmq_hmi_AnnounceIfChanged(), 1);
  ASSERT_FALSE(g_sent.empty());
  EXPECT_EQ(g_sent.back().code, kHmiImageShareMessage);
  EXPECT_EQ(rd_u32(g_sent.back().bytes.data()), 0x01335376u);
  // 0x500000 is 5 x 1024 x 1024, the size of the mapping.
  EXPECT_EQ(rd_u32(g_sent.back().bytes.data() + 4), 0x500000u);
  EXPECT_EQ(Text(g_sent.back().bytes.data() + 8, 32), u"DOZEV20140918");
}

TEST_F(StatusExport, ImagesThatDoNotFitAreRefused) {
  // A 1280 x 720 screen puts the map section at 844 + 3.6 MB: its image
  // would run past the end of the 5 MB mapping.
  g_screenW = 1280;
  g_screenH = 720;
  g_surface.assign(1280 * 720, 0x1234);
  TmqHmiImageSource whole{-1023, 0, 0, 1279, 719};
  TmqHmiImageCallbacks cb{};
  cb.map = {tmq_hmi_ScreenImageWriter, &whole};
  // The call still returns 0 when an image is refused; the refusal shows in the flags alone. One
  // image takes 1280 x 720 x 4 = 3,686,400 bytes, so two of them exceed the 5,242,880 bytes of the
  // mapping.
  ASSERT_EQ(tmq_hmi_CreateImageShare(kHmiShareMap, &cb), 0);
  EXPECT_FALSE(tmq_hmi_ShareFlags() & kHmiShareMap);

  // A rectangle outside the surface is refused too.
  std::vector<uint8_t> buffer(4096);
  // The 10 x 10 rectangle needs 400 bytes and fits the 4096. The others are refused for column
  // 1280 (the last one is 1279), a negative column, a right edge left of the left edge, and 100 x
  // 100 x 4 = 40000 bytes.
  struct {
    TmqHmiImageSource src;
    int want;
  } cases[] = {{{-1023, 0, 0, 9, 9}, 1},
               {{-1023, 0, 0, 1280, 9}, 0},
               {{-1023, -1, 0, 9, 9}, 0},
               {{-1023, 5, 5, 4, 9}, 0},
               {{-1023, 0, 0, 99, 99}, 0}};  // fits the surface, not the buffer
  for (const auto& c : cases)
    EXPECT_EQ(tmq_hmi_WriteScreenImage(buffer.data(), buffer.size(), 0, c.src), c.want)
        << c.src.x0 << "," << c.src.y0 << "-" << c.src.x1 << "," << c.src.y1;
}

// Every entry point checks start-up by itself. Creating the share reports -1, while the sending
// calls report 0 and send nothing.
TEST_F(StatusExport, NothingBeforeStartUp) {
  g_started = 0;
  EXPECT_EQ(tmq_hmi_CreateImageShare(0xFFFFFFFF, nullptr), -1);
  EXPECT_EQ(tmq_hmi_AnnounceIfChanged(), 0);
  EXPECT_EQ(tmq_hmi_AnnounceImageShare(), 0);
  g_in.noticeFlags = 1;
  EXPECT_EQ(tmq_hmi_SendNotice(g_in), 0);
  uint8_t record[hmi_status::kSize] = {};
  EXPECT_EQ(tmq_hmi_SendStatusRecord(record), 0);
  EXPECT_TRUE(g_sent.empty());
}

}  // namespace
