// Sensor replay files: the format's rules, the round trip through the writer, and
// the player feeding the location module's sensor queue.
#include "loc/module/sensor_replay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/engine_creation.h"
#include "loc/engine/loc_state.h"
#include "loc/module/loc_module.h"

namespace {

// Wraps the text as bytes with an explicit length, so a case needs no terminator or final newline.
// The parser's result code is returned unchanged.
int parse(const std::string& text, std::vector<TmqSensorReplaySample>* out, int* bad_line) {
  return tmq_hc_loc_ParseSensorReplay(ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()), out,
                                      bad_line);
}

TEST(SensorReplay, ReadsSamples) {
  // One text gathers the allowed variations: CRLF and LF endings, a comment, a blank line, leading
  // and trailing blanks, a tab between fields, flags left out, and a last line without a newline.
  // Time 200 appears twice, so equal times are accepted.
  const std::string text =
      "NAVISENSOR 1\r\n"
      "# time_ms gyro pulses interval_ms reverse [flags]\n"
      "0 2048 0 100 0\n"
      "\n"
      "  100\t2051 3 100 0  \r\n"
      "200 -7 4 100 1 0x10\n"
      "200 2049 5 60000 0 34";
  std::vector<TmqSensorReplaySample> s;
  int bad = -1;
  ASSERT_EQ(parse(text, &s, &bad), kSensorReplayOk);
  // Starting from -1 shows that the parser itself writes 0 here when no line is bad.
  EXPECT_EQ(bad, 0);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[1].timeMs, 100u);
  EXPECT_EQ(s[1].sample.gyro, 2051);
  EXPECT_EQ(s[1].sample.pulses, 3);
  EXPECT_EQ(s[2].sample.gyro, -7);
  EXPECT_EQ(s[2].sample.lastValue, 1);  // reverse
  EXPECT_EQ(s[2].sample.flags, kSensorStartMark);
  EXPECT_EQ(s[3].sample.intervalMs, 60000u);
  // Flags may be decimal as well as hex: 34 is 0x22, which has to equal these two flags combined.
  EXPECT_EQ(s[3].sample.flags, kSensorModeFlag | kSensorGyroInvalid);
  // The writer's output reads back the same.
  std::vector<TmqSensorReplaySample> again;
  ASSERT_EQ(parse(tmq_hc_loc_FormatSensorReplay(s), &again, nullptr), kSensorReplayOk);
  ASSERT_EQ(again.size(), s.size());
  // Comparing raw bytes covers every field of the sample, including any this test doesn't check by
  // name.
  for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(std::memcmp(&again[i], &s[i], sizeof s[i]), 0) << i;
}

TEST(SensorReplay, RefusesBadFiles) {
  const std::string head = "NAVISENSOR 1\n0 1 1 100 0\n";
  struct Case {
    std::string text;
    int result, line;
  } cases[] = {
      {"", kSensorReplayBadHeader, 1},
      {"NAVISENSOR 2\n0 1 1 100 0\n", kSensorReplayBadHeader, 1},
      {head + "50 1 1 100\n", kSensorReplayBadLine, 3},                              // a field missing
      {head + "50 1 1 100 0 0 7\n", kSensorReplayBadLine, 3},                        // a field too many
      {head + "0 1 1 100 0\n10 1 1 100 0\n5 1 1 100 0\n", kSensorReplayBadLine, 5},  // time going back
      {head + "50 1 -1 100 0\n", kSensorReplayBadLine, 3},                           // negative pulses
      {head + "50 1 1 0 0\n", kSensorReplayBadLine, 3},                              // interval 0
      {head + "50 1 1 60001 0\n", kSensorReplayBadLine, 3},                          // interval too long
      {head + "50 1 1 100 2\n", kSensorReplayBadLine, 3},                            // reverse not 0/1
      {head + "50 1 1 100 0 0x1\n", kSensorReplayBadLine, 3},                        // an unknown flag
      {head + "50 99999999999 1 100 0\n", kSensorReplayBadLine, 3},                  // beyond 32 bits
      {head + "50 1x 1 100 0\n", kSensorReplayBadLine, 3},
      {head + "50 - 1 100 0\n", kSensorReplayBadLine, 3},
      {head + std::string(130, '1') + "\n", kSensorReplayBadLine, 3},
  };
  for (const Case& c : cases) {
    std::vector<TmqSensorReplaySample> s;
    int bad = 0;
    EXPECT_EQ(parse(c.text, &s, &bad), c.result) << c.text;
    EXPECT_EQ(bad, c.line) << c.text;
    EXPECT_LE(s.size(), static_cast<size_t>(c.line > 2 ? c.line - 2 : 0)) << c.text;
  }
}

// The module plays a replay file into its sensor queue; the per-fix update's
// positioning step takes the samples. Without the sensor queue the replay is refused.
TEST(SensorReplay, PlayerFeedsTheModulesSensorQueue) {
  const std::string path = std::string(NAVI_TEST_BINARY_DIR) + "/sensor_replay_player.txt";
  std::vector<TmqSensorReplaySample> samples;
  for (uint32_t i = 0; i < 40; ++i) {
    // Zeroing the sample leaves reverse and flags at 0, so only the varying fields need setting.
    TmqSensorReplaySample s = {};
    s.timeMs = i * 100;
    s.sample.gyro = 2048 + static_cast<int32_t>(i % 3);
    s.sample.pulses = 5;
    s.sample.intervalMs = 100;
    samples.push_back(s);
  }
  {
    // The inner scope closes and flushes the file before a player opens it. Binary mode keeps the
    // line endings as formatted.
    std::ofstream out(path, std::ios::binary);
    out << tmq_hc_loc_FormatSensorReplay(samples);
  }
  {
    auto pos = std::make_unique<TmqLocState>();
    auto L = std::make_unique<TmqHcLocState>();
    ASSERT_EQ(tmq_hc_loc_Init(L.get(), pos.get(), TMQ_CF_NO_WORKER, ""), 0);
    EXPECT_EQ(tmq_hc_loc_StartSensorReplay(L.get(), path, 0), kLocErrQueues);
    tmq_hc_loc_Uninit(L.get());
  }
  auto pos = std::make_unique<TmqLocState>();
  auto L = std::make_unique<TmqHcLocState>();
  ASSERT_EQ(tmq_hc_loc_Init(L.get(), pos.get(), TMQ_CF_NO_WORKER | TMQ_CF_SENSOR_QUEUE, ""), 0);
  // The navigation mode and update calls below take no state argument and work on the one
  // installed here. It is cleared again at the end, before L is freed.
  tmq_hc_loc_SetState(L.get());
  ASSERT_EQ(tmq_hc_loc_StartSensorReplay(L.get(), path, 0), 0);
  // A bounded wait makes a stuck player fail the checks below instead of hanging the test. The
  // samples span only 3.9 s, well inside the limit.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!L->sensorPlayer.done.load() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(L->sensorPlayer.pushed.load(), 40);
  // All 40 samples are still queued, as nothing takes them until the update runs.
  EXPECT_EQ(L->input.sensorQueue.count, 40);
  EXPECT_EQ(L->input.lastSensor.gyro, samples.back().sample.gyro);
  tmq_hc_loc_SetNavigationMode(kNavModeDriving);
  TmqGpsFix fix = {};
  fix.x = 114 * 3600000;
  fix.y = 22 * 3600000;
  fix.utcTime = 120000;
  fix.satellites = 8;
  fix.flags = kFixGps;
  TmqLocInput in = {};
  in.satellites = 8;
  in.valid = 1;
  in.kind = kLocInputGps;
  std::memcpy(in.payload, &fix, sizeof fix);
  // The fix has to be queued before the update, since the sensor samples are taken while a fix is
  // processed.
  ASSERT_EQ(tmq_hc_loc_PushInput(&L->input, &in, nullptr), 0);
  uint32_t status = 0;
  tmq_hc_loc_UpdateLocked(&status);
  EXPECT_EQ(L->input.sensorQueue.count, 0);  // taken by the sensor step
  tmq_hc_loc_Uninit(L.get());
  tmq_hc_loc_SetState(nullptr);
  std::remove(path.c_str());
}

}  // namespace
