// Road closures: the export of the closure file, the load's progress, the
// route check after planning and the re-check at a fix.
#include "hmi/closures/closure_data.h"

#include <cstring>
#include <string>
#include <vector>

#include "hmi/routes/route_services.h"
#include "hmi_fixture.h"
#include "util/zcode.h"

namespace hmitest {
namespace {

namespace hh = hmi_closure_header;
namespace hr = hmi_closure_record;

struct Closure {
  int32_t cell, uid;
  int16_t startYear;
  uint8_t startMonth, startDay;
  int16_t endYear;
  uint8_t endMonth, endDay;
  int32_t reason, sx, sy, ex, ey, event;
};

std::vector<uint8_t> ClosureFile(const std::vector<Closure>& records, int32_t counted) {
  std::vector<uint8_t> f(hh::kSize + records.size() * hr::kSize, 0);
  wr_i32(f.data() + hh::kFirstValue, 2017);
  wr_i32(f.data() + hh::kSecondValue, 3);
  wr_i32(f.data() + hh::kRecordCount, counted);
  for (size_t i = 0; i < records.size(); ++i) {
    uint8_t* r = f.data() + hh::kSize + i * hr::kSize;
    const Closure& c = records[i];
    wr_i32(r + hr::kCell, c.cell);
    wr_i32(r + hr::kUid, c.uid);
    wr_i16(r + hr::kStartYear, c.startYear);
    r[hr::kStartMonth] = c.startMonth;
    r[hr::kStartDay] = c.startDay;
    wr_i16(r + hr::kEndYear, c.endYear);
    r[hr::kEndMonth] = c.endMonth;
    r[hr::kEndDay] = c.endDay;
    wr_i32(r + hr::kReason, c.reason);
    wr_i32(r + hr::kStartX, c.sx);
    wr_i32(r + hr::kStartY, c.sy);
    wr_i32(r + hr::kEndX, c.ex);
    wr_i32(r + hr::kEndY, c.ey);
    wr_i32(r + hr::kEvent, c.event);
  }
  return f;
}

std::string Code(int32_t x, int32_t y) {
  char text[16] = {};
  tmq_zcode_FromPlace(x, y, text);
  return text;
}

class ClosureTest : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    std::strncpy(reinterpret_cast<char*>(config_.data() + hmi_cfg::kDataRoot), dir_.c_str(), hmi_cfg::kRootSize - 1);
    tmq_hmi_ResetClosures();
    tmq_hmi_ResetRouteServices();
  }
  void TearDown() override {
    tmq_hmi_ResetClosures();
    tmq_hmi_ResetRouteServices();
    HmiTest::TearDown();
  }
  std::string Export() {
    EXPECT_EQ(tmq_hmi_ExportClosureXls(config_.data()), 0);
    const std::vector<uint8_t> bytes = Read(dir_ + "/closure.xls");
    return std::string(bytes.begin(), bytes.end());
  }
};

const char kTitles[] =
    "cellid\tuid\t\xc6\xf0\xb5\xe3\t\xd6\xd5\xb5\xe3\t\xbf\xaa\xca\xbc\xc8\xd5\xc6\xda\t\xbd\xe1\xca\xf8\xc8\xd5\xc6"
    "\xda\t\xb7\xe2\xb1\xd5\xd4\xad\xd2\xf2\t\xca\xc2\xbc\xfeID\n";

// The header line, the GBK title line and one row per record, dates with
// two-digit months and days and the points as location codes.
TEST_F(ClosureTest, ExportWritesTheHeaderTitlesAndOneRowPerRecord) {
  const Closure a{1001, 7, 2017, 5, 7, 2017, 12, 31, 3, kShaTinX, kShaTinY, kShaTinX + 900, kShaTinY + 400, 55};
  const Closure b{1002, 8, 2018, 10, 15, 2019, 1, 2, 9, kShaTinX - 100, kShaTinY, kShaTinX, kShaTinY - 100, 56};
  Write(dir_ + "/closure.qvd", ClosureFile({a, b}, 2));
  const std::string expected = std::string("2017\t3\t2\n") + kTitles + "1001\t7\t" + Code(a.sx, a.sy) + "\t" +
                               Code(a.ex, a.ey) + "\t20170507\t20171231\t3\t55\n" + "1002\t8\t" + Code(b.sx, b.sy) +
                               "\t" + Code(b.ex, b.ey) + "\t20181015\t20190102\t9\t56\n";
  EXPECT_EQ(Export(), expected);
}

// A header that counts more records than the file holds (or a negative
// count) gives rows only for the records there; a file shorter than its
// header and a missing file write no export.
TEST_F(ClosureTest, ExportRowsStopAtTheEndOfTheFile) {
  const Closure a{1, 2, 2020, 1, 1, 2020, 2, 2, 0, kShaTinX, kShaTinY, kShaTinX, kShaTinY, 4};
  struct Case {
    int32_t counted;
    size_t cut;  // bytes removed from the end
    int rows;    // -1: no export
  } cases[] = {{1, 0, 1}, {5, 0, 1}, {2, 20, 0}, {-3, 0, 0}, {1, hr::kSize + 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counted);
    std::filesystem::remove(dir_ + "/closure.xls");
    std::vector<uint8_t> file = ClosureFile({a, a}, c.counted);
    file.resize(file.size() - hr::kSize - c.cut);
    Write(dir_ + "/closure.qvd", file);
    const std::string text = Export();
    if (c.rows < 0) {
      EXPECT_FALSE(Exists(dir_ + "/closure.xls"));
      continue;
    }
    int lines = 0;
    for (char ch : text) lines += ch == '\n';
    EXPECT_EQ(lines, 2 + c.rows);
  }
  std::filesystem::remove(dir_ + "/closure.qvd");
  std::filesystem::remove(dir_ + "/closure.xls");
  Export();
  EXPECT_FALSE(Exists(dir_ + "/closure.xls"));
}

int g_routeResets = 0;

// The debug page's command: the road-event table and its index are deleted,
// a route is given up and the export is written.
TEST_F(ClosureTest, DeletingTheTableIndexGivesUpTheRouteAndExports) {
  Write(dir_ + "/DEVEVADE.CDT", {1, 2, 3});
  Write(dir_ + "/DEVEVADE.CDX", {4, 5});
  Write(dir_ + "/closure.qvd", ClosureFile({}, 0));
  g_routeResets = 0;
  TmqHmiRouteServices& r = tmq_hmi_RouteServices();
  r.routeStatus = [] { return 1; };
  r.resetRoute = [] { return ++g_routeResets; };
  EXPECT_EQ(tmq_hmi_DeleteTrexIndex(config_.data()), 0);
  EXPECT_FALSE(Exists(dir_ + "/DEVEVADE.CDT"));
  EXPECT_FALSE(Exists(dir_ + "/DEVEVADE.CDX"));
  EXPECT_EQ(g_routeResets, 1);
  const std::vector<uint8_t> text = Read(dir_ + "/closure.xls");
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string("2017\t3\t0\n") + kTitles);
}

// The load's two passes: records take the first 5 %, cells the rest; the
// loader goes on while the index is below the count.
TEST_F(ClosureTest, LoadProgressCountsTwoPasses) {
  struct Step {
    int32_t count, index;
    int percent, goOn;
  } steps[] = {{10, 0, 0, 1},  {10, 9, 5, 1}, {4, 0, 5 + 95 / 4, 1}, {4, 2, 5 + 3 * 95 / 4, 1},
               {4, 3, 100, 1}, {4, 4, 100, 0}};
  for (const Step& s : steps) {
    EXPECT_EQ(tmq_hmi_OnClosureLoadProgress(0, 0, s.count, s.index), s.goOn) << s.index;
    EXPECT_EQ(tmq_hmi_ClosureLoadPercent(), s.percent) << s.count << " " << s.index;
  }
  EXPECT_EQ(tmq_hmi_ClosureState().passes, 2);
  // Without a data set the load reports a failure and leaves the percentage.
  Write(dir_ + "/closure.qvd", ClosureFile({}, 0));
  EXPECT_NE(tmq_hmi_LoadClosureData(nullptr, config_.data()), 0);
  EXPECT_EQ(tmq_hmi_ClosureLoadPercent(), 0);
}

int g_listed = 0;
int32_t g_hits = 0;
int g_avoid = -1;
struct Asked {
  int message = 0, box = 0, seconds = 0, button = 0;
  void (*first)() = nullptr;
} g_asked;

class ClosureCheckTest : public ClosureTest {
 protected:
  void SetUp() override {
    ClosureTest::SetUp();
    g_listed = 0;
    g_hits = 0;
    g_avoid = -1;
    g_asked = Asked{};
    TmqHmiClosureServices& c = tmq_hmi_ClosureServices();
    c.listRouteItems = [](int selector, int capacity) {
      EXPECT_EQ(selector, kHmiClosureItemSelector);
      EXPECT_EQ(capacity, kHmiClosureHitCapacity);
      ++g_listed;
      return g_hits;
    };
    c.topPageName = [](char* b, int n) { return std::snprintf(b, static_cast<size_t>(n), "A1"); };
    c.routeExists = [] { return 1; };
    c.question = [](int message, int box, int seconds, int button, void (*first)(), void (*)()) {
      g_asked = Asked{message, box, seconds, button, first};
    };
    tmq_hmi_RouteServices().setClosureAvoid = [](int on) {
      g_avoid = on;
      return 0;
    };
  }
};

// Without closure data nothing is listed; with it the hits are counted, the
// planner avoids closures, and a route without hits is due for a re-check.
TEST_F(ClosureCheckTest, RouteCheckListsClosedItemsOnlyWithClosureData) {
  g_hits = 3;
  EXPECT_EQ(tmq_hmi_CheckRouteFollowUp(), 0);
  EXPECT_EQ(g_listed, 0);
  tmq_hmi_ClosureState().known = 12;
  EXPECT_EQ(tmq_hmi_CheckRouteFollowUp(), 3);
  EXPECT_EQ(g_avoid, 1);
  EXPECT_EQ(tmq_hmi_RunState().closureRecheckDue, 0);
  g_hits = 0;
  EXPECT_EQ(tmq_hmi_CheckRouteFollowUp(), 0);
  EXPECT_EQ(tmq_hmi_RunState().closureRecheckDue, 1);
}

// The re-check at a fix on page A1: closed items ahead show the timed
// question (message 126, box 8, 10 s, avoid by default) and end the event;
// none arm the re-check after the next re-plan.
TEST_F(ClosureCheckTest, RecheckAtAFixAsksOrArms) {
  tmq_hmi_ClosureState().known = 1;
  TmqHmiRunState& run = tmq_hmi_RunState();
  run.closureRecheckDue = 0;
  EXPECT_EQ(tmq_hmi_ClosureRecheckAtFix(), 0);
  EXPECT_EQ(g_listed, 0) << "not due";
  run.closureRecheckDue = 1;
  g_hits = 2;
  EXPECT_EQ(tmq_hmi_ClosureRecheckAtFix(), 1);
  EXPECT_EQ(g_asked.message, kHmiClosureQuestionMessage);
  EXPECT_EQ(g_asked.box, kHmiClosureQuestionBox);
  EXPECT_EQ(g_asked.seconds, 10);
  EXPECT_EQ(g_asked.button, 1);
  EXPECT_EQ(g_asked.first, &tmq_hmi_OnClosureAvoidAtFix);
  EXPECT_EQ(run.closureRecheckDue, 0);
  run.closureRecheckDue = 1;
  g_hits = 0;
  g_asked = Asked{};
  EXPECT_EQ(tmq_hmi_ClosureRecheckAtFix(), 0);
  EXPECT_EQ(g_asked.message, 0);
  EXPECT_EQ(run.closureRecheckArmed, 1);
}

struct Answered {
  int plans = 0, homes = 0, views = 0, texts = 0;
  int notice = 0;
  void (*button)() = nullptr;
  std::string spoken;
  int32_t startX = 0;
} g_answered;
int g_planResult = 0;

// Planning around the closures from the question's yes: at a fix the start
// moves to the vehicle first; a route goes home (or, from the one-key
// service, to the planned-route view); a failure shows notice 146 with the
// button of its caller and says that the closure cannot be avoided.
TEST_F(ClosureCheckTest, AvoidingClosuresEndsHomeInTheViewOrWithTheNotice) {
  TmqHmiRouteServices& r = tmq_hmi_RouteServices();
  r.plan = [](int, int) {
    ++g_answered.plans;
    return g_planResult;
  };
  r.home = [] { return ++g_answered.homes; };
  r.getCenter = [](int, int32_t* x, int32_t* y) {
    *x = kShaTinX;
    *y = kShaTinY;
    return 0;
  };
  r.setStart = [](const TmqPlanPoint* p, const char16_t*) {
    g_answered.startX = p->x;
    return 0;
  };
  TmqHmiClosureServices& c = tmq_hmi_ClosureServices();
  c.notice = [](int message, void (*button)()) {
    g_answered.notice = message;
    g_answered.button = button;
  };
  c.speak = [](const char* text, int) { g_answered.spoken = text; };
  c.clearRouteText = [] { ++g_answered.texts; };
  c.showPlannedRoute = [] { ++g_answered.views; };

  g_answered = Answered{};
  g_planResult = 0;
  tmq_hmi_OnClosureAvoidAtFix();
  EXPECT_EQ(g_answered.startX, kShaTinX);
  EXPECT_EQ(g_answered.plans, 1);
  EXPECT_EQ(g_answered.homes, 1);
  EXPECT_EQ(g_answered.notice, 0);
  tmq_hmi_OnClosureAvoidThenView();
  EXPECT_EQ(g_answered.views, 1);

  g_answered = Answered{};
  g_planResult = 3;  // no route
  tmq_hmi_OnClosureAvoidAtFix();
  EXPECT_EQ(g_answered.notice, kHmiMsgClosureAvoidFailed);
  EXPECT_EQ(g_answered.button, &tmq_hmi_OnNotAvoidableHome);
  EXPECT_EQ(g_answered.spoken, kHmiClosureNotAvoidable);
  EXPECT_EQ(g_answered.homes, 0);
  g_answered.button();
  EXPECT_EQ(g_answered.homes, 1);
  EXPECT_EQ(g_answered.texts, 0);
  tmq_hmi_OnClosureAvoidThenView();
  EXPECT_EQ(g_answered.button, &tmq_hmi_OnNotAvoidableView);
  g_answered.button();
  EXPECT_EQ(g_answered.texts, 1);
  EXPECT_EQ(g_answered.views, 1);
  tmq_hmi_OnNotAvoidableHomeClearText();
  EXPECT_EQ(g_answered.texts, 2);
  EXPECT_EQ(g_answered.homes, 2);
}

}  // namespace
}  // namespace hmitest
