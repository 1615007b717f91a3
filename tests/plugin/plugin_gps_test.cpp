// GPS input through the plug-in: cutting the port's bytes into sentences, the
// log replay and the serial reader over a pseudo-terminal, the raw log, and the
// sender's split of a step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/api_tables.h"
#include "core/startup/host_app.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/serial.h"
#include "plugin/gps_input.h"
#include "plugin/plugin_access.h"
#include "plugin/position_sender.h"
#include "plugin/sentence_parser.h"
#include "plugin_host.h"
#include "util/util_api.h"

extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);

void tmq_hc_loc_InstallApi(TmqHcLocApi* table, int flag);

using namespace plugintest;

namespace {

struct Cut {
  std::vector<std::string> sentences;
  std::string carry;
};

void Collect(void* context, const char* sentence, int length) {
  static_cast<Cut*>(context)->sentences.emplace_back(sentence, static_cast<size_t>(length));
}

Cut CutRead(const std::string& bytes, size_t capacity = 1024) {
  std::vector<uint8_t> ring(capacity, 0);
  std::memcpy(ring.data(), bytes.data(), bytes.size());
  Cut cut;
  const int carry = tmq_plugin_CutSentences(ring.data(), bytes.size(), capacity, Collect, &cut);
  cut.carry.assign(reinterpret_cast<const char*>(ring.data()), static_cast<size_t>(carry));
  return cut;
}

int CountValidRmc(const std::string& path) {
  int n = 0;
  for (const std::string& line : ReadLines(path))
    if (line.size() > 18 && line.compare(3, 3, "RMC") == 0 && line.find(",A,") != std::string::npos) ++n;
  return n;
}

// Waits (real time) until the host has seen at least n hand-overs.
bool WaitForPushes(PluginHost& host, size_t n, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (host.pushedCount() >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return host.pushedCount() >= n;
}

TmqPluginTable* Table(PluginHost& host) { return static_cast<TmqPluginState*>(host.context()->pluginState)->table; }

// A plug-in with the real NMEA parsers and the host's recording hand-over.
struct GpsRig {
  PluginHost host;
  TmqHcLocApi loc{};
  std::string folder;

  // A data root of its own; with a log, its GPS_LOG folder holds the log.
  explicit GpsRig(const char* name, const std::string& log = std::string())
      : folder(log.empty() ? TempFolder(name) : ReplayFolder(name, log)) {
    host.setText(plugin_cfg::kDataRoot, folder);
  }
  void start() {
    ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
    // The module table answers the parsers; the push is the host's.
    TmqHcLocApi* recording = static_cast<TmqHcLocApi*>(host.context()->getModule(host.context(), TMQ_ID_LOC));
    tmq_hc_loc_InstallApi(&loc, 1);
    loc.slot[8] = recording->slot[8];
    *recording = loc;
    Table(host)->op[TMQ_PLUGIN_OP_START_GPS]();
  }
  void stop() {
    Table(host)->op[TMQ_PLUGIN_OP_STOP_GPS]();
    tmq_plugin_Uninit(host.context());
  }
};

}  // namespace

TEST(PluginSplit, CompleteSentencesAreHandedOverAndTheUnfinishedOneCarried) {
  const Cut cut = CutRead("$GPRMC,1*00\r\n$GPGGA,2*00\r\n$GPGSV,12");
  EXPECT_EQ(cut.sentences, (std::vector<std::string>{"$GPRMC,1*00\r", "$GPGGA,2*00\r"}));
  EXPECT_EQ(cut.carry, "$GPGSV,12");
}

TEST(PluginSplit, TwoSentencesWithoutANewlineCarryTheFirstAndDropTheRest) {
  const Cut cut = CutRead("$GPRMC,1*00$GPGGA,2*00\r\n$GPGSA,3\r\n");
  EXPECT_TRUE(cut.sentences.empty());
  EXPECT_EQ(cut.carry, "$GPRMC,1*00\n");
  // The carry is finished by the next read.
  const Cut next = CutRead(cut.carry + "$GPGGA,5*00\r\n");
  EXPECT_EQ(next.sentences, (std::vector<std::string>{"$GPRMC,1*00", "$GPGGA,5*00\r"}));
}

TEST(PluginSplit, OverlongTextWithoutANewlineIsDroppedAndABlankLineEndsTheRead) {
  const std::string junk(300, 'x');
  const Cut cut = CutRead(junk + "$GPRMC,1*00\r\n");
  EXPECT_EQ(cut.sentences, (std::vector<std::string>{"$GPRMC,1*00\r"}));
  const Cut blank = CutRead("$GPRMC,1*00\r\n\n$GPGGA,2*00\r\n");
  EXPECT_EQ(blank.sentences, (std::vector<std::string>{"$GPRMC,1*00\r"}));
}

TEST(PluginSender, InterpolatedAnglesStepTheShortWayRound) {
  const struct {
    int from, to;
    std::vector<int> want;
  } cases[] = {
      {350, 10, {355, 0, 5, 10}}, {10, 350, {5, 0, 355, 350}}, {0, 40, {10, 20, 30, 40}}, {40, 0, {30, 20, 10, 0}}};
  for (const auto& c : cases) {
    TmqLocInput previous{}, current{};
    TmqGpsFix p{}, q{};
    p.x = 1000;
    p.y = 2000;
    p.course = static_cast<int16_t>(c.from);
    q.x = 1400;
    q.y = 1600;
    q.course = static_cast<int16_t>(c.to);
    std::memcpy(previous.payload, &p, sizeof p);
    std::memcpy(current.payload, &q, sizeof q);
    TmqSplitEntry split[kSplitEntries] = {};
    tmq_plugin_InterpolatePositions(&previous, &current, split, 4);
    std::vector<int> angles, xs;
    for (int i = 0; i < 4; ++i) {
      TmqGpsFix f;
      std::memcpy(&f, split[i].position.payload, sizeof f);
      angles.push_back(f.course);
      xs.push_back(f.x);
      EXPECT_EQ(f.rawX, f.x);
    }
    EXPECT_EQ(angles, c.want) << c.from << " -> " << c.to;
    EXPECT_EQ(xs, (std::vector<int>{1100, 1200, 1300, 1400}));
  }
}

// The map's scale level and view kind as the host's copy of the map-view
// table answers them, and the distance of two points, for the sender's rules.
int g_scaleLevel = 2;
int g_viewKind = 0;
double g_distance = 20.0;
int ScaleLevel() { return g_scaleLevel; }
int ViewKind() { return g_viewKind; }
double Distance(int32_t, int32_t, int32_t, int32_t) { return g_distance; }

TEST(PluginSender, AStepIsSplitOnlyWhenShortAndTheMapIsCloseAndFlat) {
  PluginHost host;
  TmqFn mapTable[64] = {};
  mapTable[29] = reinterpret_cast<TmqFn>(&ScaleLevel);
  mapTable[12] = reinterpret_cast<TmqFn>(&ViewKind);
  static TmqFn* s_table = nullptr;
  s_table = mapTable;
  TmqHostApp app{};
  app.getMapTable = [] { return s_table; };
  TmqHcUtilApi util{};
  util.MapDistance = &Distance;
  host.setModule(TMQ_ID_HOST_APP, &app);
  host.setModule(TMQ_ID_UTIL, &util);
  host.setU8(plugin_cfg::kProtocolFlags, 31);  // sender mode, up to three positions a step
  ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
  const int32_t none[2] = {0, 0}, a[2] = {1000, 1000}, b[2] = {1100, 1000};
  const struct {
    int scale, view;
    double metres;
    int k, want;
  } cases[] = {
      {2, 0, 20.0, 3, 3},   // a short step at a close scale: three positions
      {2, 0, 20.0, 1, 2},   // the count grows by one a step up to the tens digit
      {2, 0, 20.0, 9, 5},   // capped at 5
      {2, 0, 600.0, 3, 1},  // a long step is handed over whole
      {4, 0, 20.0, 3, 1},   // a far scale
      {2, 2, 20.0, 3, 1},   // the 3-D view
  };
  for (const auto& c : cases) {
    g_scaleLevel = c.scale;
    g_viewKind = c.view;
    g_distance = c.metres;
    EXPECT_EQ(tmq_plugin_TunnelSendCount(a, b, c.k), c.want) << c.scale << " " << c.view << " " << c.metres;
  }
  g_scaleLevel = 2;
  g_viewKind = 0;
  g_distance = 20.0;
  EXPECT_EQ(tmq_plugin_TunnelSendCount(none, b, 3), 1);
  EXPECT_EQ(tmq_plugin_TunnelSendCount(a, none, 3), 1);
  tmq_plugin_Uninit(host.context());
}

// Input mode 1: the logs of the data root's GPS_LOG folder are played into the
// parser; every valid fix of the log reaches the positioning input, and
// stopping ends the replay thread.
TEST(PluginReplay, LogReplayHandsEveryValidFixOverAndStopsCleanly) {
  const std::string log = SharedLog("sirfstarv-nmea.log");
  if (log.empty()) GTEST_SKIP() << "shared NMEA logs absent";
  const int threadsBefore = ThreadCount();
  GpsRig rig("replay", log);
  ASSERT_FALSE(rig.folder.empty());
  rig.host.setU8(plugin_cfg::kGpsInputMode, kGpsInputReplay);
  plat::install_fake_clock(1000, 1549332575000, true);
  rig.start();
  const size_t fixes = static_cast<size_t>(CountValidRmc(log));
  ASSERT_GT(fixes, 10u);
  // One round of the log hands over each of its RMC sentences.
  EXPECT_TRUE(WaitForPushes(rig.host, fixes, 60));
  rig.stop();
  plat::uninstall_fake_clock();
  const std::vector<Pushed> pushed = rig.host.pushed();
  int valid = 0;
  for (size_t i = 0; i < fixes && i < pushed.size(); ++i) valid += pushed[i].input.valid == 1;
  EXPECT_EQ(valid, static_cast<int>(fixes));
  EXPECT_TRUE(ThreadsBackTo(threadsBefore)) << "a plug-in thread outlived its stop";
  EXPECT_EQ(rig.host.liveBlocks(), 0);
}

// Input mode 0 over a pseudo-terminal: the reader opens "COM2:", reads by the
// receive-event method and hands the fixes over.
TEST(PluginSerial, ReaderOverAPseudoTerminalHandsTheFixesOver) {
  const std::string log = SharedLog("sirfstarv-nmea.log");
  if (log.empty()) GTEST_SKIP() << "shared NMEA logs absent";
  const int threadsBefore = ThreadCount();
  {
    PtyReceiver receiver(log);
    if (!receiver.ready()) GTEST_SKIP() << "no pseudo-terminal";
    GpsRig rig("serial");
    rig.start();
    EXPECT_TRUE(WaitForPushes(rig.host, 20, 30));
    rig.stop();
    EXPECT_FALSE(tmq_plugin_GpsReaderRunning());
    const std::vector<Pushed> pushed = rig.host.pushed();
    ASSERT_FALSE(pushed.empty());
    TmqGpsFix first;
    std::memcpy(&first, pushed.front().input.payload, sizeof first);
    EXPECT_NEAR(first.y, (44 + 4.1351 / 60) * 3600000.0, 2000.0);
  }
  EXPECT_TRUE(ThreadsBackTo(threadsBefore)) << "a plug-in thread outlived its stop";
}

// Input mode 2: the bytes read go unchanged into a time-stamped log of the
// data root, after the line that tells of the port's opening.
TEST(PluginSerial, RawLogHoldsExactlyTheBytesRead) {
  const std::string log = SharedLog("sirfstarv-nmea.log");
  if (log.empty()) GTEST_SKIP() << "shared NMEA logs absent";
  std::string folder;
  {
    PtyReceiver receiver(log);
    if (!receiver.ready()) GTEST_SKIP() << "no pseudo-terminal";
    GpsRig rig("rawlog");
    folder = rig.folder;
    rig.host.setU8(plugin_cfg::kGpsInputMode, kGpsInputRawLog);
    rig.start();
    EXPECT_TRUE(WaitForPushes(rig.host, 5, 30));
    rig.stop();
  }
  std::vector<std::string> logs;
  for (const plat::FindData& f : plat::list_directory((folder + "/*.log").c_str())) logs.push_back(f.name);
  ASSERT_EQ(logs.size(), 1u);
  std::ifstream raw(folder + "/" + logs[0], std::ios::binary);
  std::stringstream text;
  text << raw.rdbuf();
  const std::string bytes = text.str();
  const std::string head = "Com Open Succeed 0\r\n";
  ASSERT_EQ(bytes.compare(0, head.size(), head), 0);
  // What the player sends: the log's sentences, each ended by CR LF.
  std::string sent;
  for (const std::string& line : ReadLines(log))
    if (!line.empty() && line[0] != '#') sent += line + "\r\n";
  const std::string body = bytes.substr(head.size());
  ASSERT_GT(body.size(), 100u);
  EXPECT_EQ(sent.compare(0, body.size(), body), 0) << "the raw log differs from what the port sent";
}
