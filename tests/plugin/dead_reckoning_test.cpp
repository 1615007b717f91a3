// The dead-reckoning side of the plug-in: the sensor box's frames and
// "$FGDR" sentences decoded into positioning's sensor samples, the poll to
// the box, and the locator record kept over a power cycle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/api_tables.h"
#include "core/context.h"
#include "loc/gps_records.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/message.h"
#include "platform/registry.h"
#include "plugin/dead_reckoning/dr_state.h"
#include "plugin/dead_reckoning/ins_frames.h"
#include "plugin/dead_reckoning/ins_input.h"
#include "plugin/head_unit.h"
#include "plugin/loc_slots.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_hooks.h"
#include "plugin_host.h"
#include "util/byte_io.h"
#include "util/md5.h"

// Feeds hand-built sensor frames, sentences, locator files and window messages into the plug-in
// and checks what reaches positioning, the disk and the saved parameters. Positioning is played by
// plain functions placed in the slots of a TmqHcLocApi, which record their arguments in file-scope
// variables or answer from them. Frame tests pass that table in through a sink, while file tests
// register it with a PluginHost and set the plug-in's context. Decoder state and the pulse fault
// live outside the fixtures, so they must be reset or set before a result depends on them.
extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);

namespace S = ins_sample;
namespace L = dr_locator;

namespace {

// The recorders are at file scope because the slots hold plain function pointers, which cannot
// carry a fixture pointer. SetUp clears the first two and g_started; g_info keeps its value until
// someone assigns it.
std::vector<TmqLocInput> g_samples;
std::vector<int16_t> g_gpsOnly;
TmqLocInfo g_info{};
std::vector<TmqLocInfo> g_started;

// Stores a copy of the sample, so the checks can read it after the decoder's call has returned.
int Push(const TmqLocInput* input, const TmqSatBlock*) {
  g_samples.push_back(*input);
  return 0;
}
int GpsOnly(int16_t v) {
  g_gpsOnly.push_back(v);
  return 0;
}
// Answers with whatever g_info holds at that moment, so changing g_info between calls plays a
// change in positioning.
int GetInfo(TmqLocInfo* out) {
  *out = g_info;
  return 0;
}
int SetStart(const TmqLocInfo* in) {
  g_started.push_back(*in);
  return 0;
}

// One frame: first value, heading (0.1 degree), second counter, pulse
// counter and flags, with its check byte.
std::vector<uint8_t> Frame(int first, int heading, int seconds, int pulses, uint8_t flags = 0) {
  // The zero fill matters: the check byte is built up by XOR from 0, and bytes not set here count
  // as 0.
  std::vector<uint8_t> f(ins_frame::kSize, 0);
  f[0] = f[1] = 0xFF;
  // The first value and the heading are 12 bits each, packed into three bytes. For 100 (0x064) and
  // 3599 (0xE0F) the bytes are 06, 4E and 0F.
  f[2] = static_cast<uint8_t>(first >> 4);
  f[3] = static_cast<uint8_t>(((first & 0xF) << 4) | ((heading >> 8) & 0xF));
  f[4] = static_cast<uint8_t>(heading);
  wr_u16_be(f.data() + ins_frame::kSeconds, static_cast<uint16_t>(seconds));
  wr_u16_be(f.data() + ins_frame::kPulses, static_cast<uint16_t>(pulses));
  f[ins_frame::kFlags] = flags;
  // XOR over the bytes from index 2 up to the check byte; the FF FF pair in front is left out.
  // This must come last, since a field changed afterwards would no longer match.
  for (int i = 2; i < ins_frame::kCheck; ++i) f[ins_frame::kCheck] ^= f[static_cast<size_t>(i)];
  return f;
}

class DeadReckoning : public ::testing::Test {
 protected:
  void SetUp() override {
    // The decoder measures each frame against the one before and keeps that state between calls.
    // Without the reset, a test's first frame could be compared with the last one of the previous
    // test.
    tmq_plugin_ResetInsDecoder();
    g_samples.clear();
    g_gpsOnly.clear();
    g_started.clear();
    // The casts drop the signatures, so the compiler cannot notice a stub whose parameters differ
    // from what the slot's caller passes. Keep each stub in step with its slot by hand.
    loc_.slot[kLocSlotPushInput] = reinterpret_cast<TmqProc>(&Push);
    loc_.slot[kLocSlotSetGpsOnly] = reinterpret_cast<TmqProc>(&GpsOnly);
    loc_.slot[kLocSlotGetLocateInfo] = reinterpret_cast<TmqProc>(&GetInfo);
    loc_.slot[kLocSlotSetStartPosition] = reinterpret_cast<TmqProc>(&SetStart);
    sink_.loc = &loc_;
  }
  int Decode(const std::vector<uint8_t>& f) { return tmq_plugin_DecodeDrFrame(f.data(), static_cast<int>(f.size()), sink_); }
  // Reads a 32-bit field of sample i at a byte offset into its payload; Field16 does the same for
  // the 16-bit fields.
  int32_t Field(size_t i, int at) const { return rd_i32(g_samples[i].payload + at); }
  int16_t Field16(size_t i, int at) const { return rd_i16(g_samples[i].payload + at); }

  TmqHcLocApi loc_{};
  TmqInsSink sink_;
};

TEST_F(DeadReckoning, FramesBecomeSensorSamplesOfTheChangesSinceThePreviousFrame) {
  EXPECT_EQ(kDrFrameNotPushed, Decode(Frame(100, 3599, 10, 65530)));
  EXPECT_TRUE(g_samples.empty()) << "the first frame only sets the previous values";
  EXPECT_FALSE(tmq_plugin_IsDrActive());
  // Each row gives one frame and the sample expected from it. Headings go in as tenths of a degree
  // and turns come out as hundredths, taking the short way round: 3599 to 2 is +3 tenths, so 30.
  // In the frame flags, kFlagState alone gives state 2, and together with kFlagState2 gives state
  // 1.
  struct Step {
    int heading, seconds, pulses;
    uint8_t flags;
    int32_t turn, pulseChange, interval;
    int16_t sampleFlags, state;
  } steps[] = {
      {2, 12, 4, 0, 30, 9, 200, 0, 0},                           // 3599 -> 2: +0.3 degree; 65530 -> 4: 9 pulses
      {3599, 13, 10, ins_frame::kFlagBit2, -30, 6, 100, S::kFlagPulseFault, 0},  // 2 -> 3599: -0.3 degree
      {3599, 13, 10, ins_frame::kFlagBit6 | ins_frame::kFlagState, 0, 0, 0, S::kFlagBit6, 2},
      {3599, 14, 11, ins_frame::kFlagState | ins_frame::kFlagState2, 0, 1, 100, 0, 1},
      {3599, 65534, 11, 0, 0, 0, 0, 0, 0},                       // the counter ran 14 -> 65534 forward
  };
  // The order of the rows is part of the test, because each frame's changes are taken from the
  // frame before it. The third row repeats the counters of the second and is still pushed, with
  // zero changes.
  for (const Step& s : steps) ASSERT_EQ(kDrFramePushed, Decode(Frame(100, s.heading, s.seconds, s.pulses, s.flags)));
  ASSERT_EQ(std::size(steps), g_samples.size());
  for (size_t i = 0; i < g_samples.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kLocInputSensor, g_samples[i].kind);
    EXPECT_EQ(0, g_samples[i].satellites);
    EXPECT_EQ(steps[i].turn, Field(i, S::kHeadingChange));
    EXPECT_EQ(100, Field(i, S::kFirstValue));
    EXPECT_EQ(steps[i].pulseChange, Field(i, S::kPulseChange));
    EXPECT_EQ(steps[i].seconds, Field(i, S::kSeconds));
    EXPECT_EQ(steps[i].sampleFlags, Field16(i, S::kFlags));
    EXPECT_EQ(steps[i].state, Field16(i, S::kState));
  }
  // The interval is in hundredths of a second: the counter went from 10 to 12, so 200.
  EXPECT_EQ(200, Field(0, S::kInterval));
  // A jump of 65520 seconds gives 6552000, which would not fit a 16-bit field.
  EXPECT_EQ((65534 - 14) * 100, Field(4, S::kInterval));
  EXPECT_EQ((std::vector<int16_t>{0}), g_gpsOnly) << "the first sample ends GPS-only mode, once";
  EXPECT_TRUE(tmq_plugin_IsDrActive());

  // A wrong check byte is dropped; a short frame pushes nothing.
  std::vector<uint8_t> bad = Frame(100, 10, 20, 30);
  // One flipped bit in the check byte is enough for the frame to be refused.
  bad[ins_frame::kCheck] ^= 1;
  EXPECT_EQ(kDrFrameBadCheck, Decode(bad));
  // The same damaged bytes, but announced as only 10 long, return "not pushed" instead of "bad
  // check": the length decides before the check byte does.
  EXPECT_EQ(kDrFrameNotPushed, tmq_plugin_DecodeDrFrame(bad.data(), 10, sink_));
  EXPECT_EQ(std::size(steps), g_samples.size());
  // A save request starts a new run: the next frame only sets the previous values.
  EXPECT_EQ(kDrFramePushed, Decode(Frame(100, 10, 20, 30, ins_frame::kFlagSave)));
  // The frame with the save flag was itself pushed, but the values it left are forgotten, so this
  // one has nothing to be compared with.
  EXPECT_EQ(kDrFrameNotPushed, Decode(Frame(100, 10, 21, 31)));
  // The locator's pulse fault marks every sample.
  sink_.pulseFault = 1;
  EXPECT_EQ(kDrFramePushed, Decode(Frame(100, 10, 22, 32)));
  // The frame's own flags are 0 here, so the mark comes from the sink alone.
  EXPECT_EQ(S::kFlagPulseFault, Field16(g_samples.size() - 1, S::kFlags));
}

TEST_F(DeadReckoning, FramesAreFoundInTheByteStream) {
  // The headings and pulses differ from frame to frame, so a skipped or doubled frame would show
  // in the sample's changes.
  const std::vector<uint8_t> a = Frame(1, 100, 1, 1), b = Frame(1, 110, 2, 3), c = Frame(1, 120, 3, 5);
  // Noise and a lone 0xFF: the first pair found starts one byte early and
  // fails its check; the frame behind it is still found.
  std::vector<uint8_t> stream = {0x12, 0x34, 0xFF};
  stream.insert(stream.end(), a.begin(), a.end());
  stream.insert(stream.end(), b.begin(), b.end());
  stream.insert(stream.end(), c.begin(), c.begin() + 5);  // cut: waits for the next read
  uint8_t frame[ins_frame::kSize];
  int length = -1;
  // The result is the number of bytes from the pair to the end of the stream. The pair found is
  // the lone FF at index 2 with the first byte of frame a, so two bytes of noise are left out.
  EXPECT_EQ(static_cast<int>(stream.size()) - 2, tmq_plugin_FindDrSync(stream.data(), static_cast<int>(stream.size()), frame, &length));
  EXPECT_EQ(ins_frame::kSize, length);
  // The two FF bytes are not neighbours, and the last one has nothing after it, so no pair is
  // found.
  const std::vector<uint8_t> none = {1, 2, 0xFF, 3, 0xFF};
  EXPECT_EQ(-1, tmq_plugin_FindDrSync(none.data(), static_cast<int>(none.size()), frame, &length));

  std::vector<uint8_t> buffer = stream;
  // The false pair at index 2 fails its check, and the search must then go on just behind it:
  // skipping a whole frame length would lose frame a, which begins at index 3.
  const int left = tmq_plugin_TakeDrFrames(buffer.data(), static_cast<int>(buffer.size()), sink_, false);
  EXPECT_EQ(5, left);
  EXPECT_EQ(0, std::memcmp(buffer.data(), c.data(), 5)) << "the cut frame moves to the buffer's start";
  ASSERT_EQ(1u, g_samples.size()) << "a then b: one sample";
  // From 100 to 110 tenths of a degree is 10 tenths, reported as 100 hundredths.
  EXPECT_EQ(100, Field(0, S::kHeadingChange));
  // Does what a reader of the port has to do: keep the returned number of bytes at the front and
  // append the next read behind them. Frame c is then whole and gives the second sample, measured
  // against b from the earlier call.
  buffer.resize(5);
  buffer.insert(buffer.end(), c.begin() + 5, c.end());
  EXPECT_EQ(0, tmq_plugin_TakeDrFrames(buffer.data(), static_cast<int>(buffer.size()), sink_, false));
  EXPECT_EQ(2u, g_samples.size());
  // A buffer without a synchronisation pair is emptied.
  EXPECT_EQ(0, tmq_plugin_TakeDrFrames(const_cast<uint8_t*>(none.data()), static_cast<int>(none.size()), sink_, false));
}

TEST_F(DeadReckoning, FgdrSentencesCarryFramesAndTheirTime) {
  // Builds a sentence from a time, the frame's bytes as two-digit hex fields, one more field and
  // the ending.
  auto sentence = [](const std::vector<uint8_t>& f) {
    std::string s = "$FGDR,123456";
    char hex[8];
    for (uint8_t byte : f) {
      std::snprintf(hex, sizeof hex, ",%02X", byte);
      s += hex;
    }
    return s + ",00*1F\r\n";
  };
  int32_t time = 0;
  const std::string first = sentence(Frame(7, 900, 1, 1)), second = sentence(Frame(7, 950, 2, 4));
  EXPECT_EQ(kDrFrameNotPushed, tmq_plugin_FeedDrFrame(reinterpret_cast<const uint8_t*>(first.data()),
                                                      static_cast<int>(first.size()), true, sink_, &time));
  // The time field is multiplied by 1000, and it is delivered even though this first frame pushed
  // no sample.
  EXPECT_EQ(123456000, time);
  EXPECT_EQ(kDrFramePushed, tmq_plugin_FeedDrFrame(reinterpret_cast<const uint8_t*>(second.data()),
                                                   static_cast<int>(second.size()), true, sink_, &time));
  ASSERT_EQ(1u, g_samples.size());
  EXPECT_EQ(500, Field(0, S::kHeadingChange));
  char text[ins_frame::kTextSize];
  ASSERT_TRUE(tmq_plugin_CopyDrFrameText(text, sizeof text));
  // The kept text starts at the time field, behind "$FGDR,"; 12 characters cover the time and the
  // synchronisation pair.
  EXPECT_EQ(0, std::strncmp(text, "123456,FF,FF", 12)) << text;
  // Too few fields, or a field that is not a byte: nothing decoded.
  const char* bad[] = {"$FGDR,1,FF,FF", "$FGDR,1,FF,FF,GG,00,00,00,00,00,00,00,00,00", "$FGDR"};
  for (const char* s : bad)
    EXPECT_EQ(kDrFrameNotPushed, tmq_plugin_ParseFgdr(s, static_cast<int>(std::strlen(s)), sink_, &time)) << s;
  EXPECT_EQ(-1, tmq_plugin_HexToInt(""));
  EXPECT_EQ(0xAB, tmq_plugin_HexToInt("aB"));
}

TEST_F(DeadReckoning, PollMessageAndStandstillCounts) {
  uint8_t poll[ins_frame::kPollSize];
  tmq_plugin_BuildInsPoll(12.34, poll);
  EXPECT_EQ(0, std::memcmp(poll, ins_frame::kPollHead, sizeof ins_frame::kPollHead));
  // The value goes out in tenths as a big-endian 16-bit number: 12.34 becomes 123, and the rest is
  // lost.
  EXPECT_EQ(123, rd_u16_be(poll + 7));
  tmq_plugin_BuildInsPoll(-0.5, poll);
  // A negative value is not scaled: -0.5 would give -5, or 0xFFFB, but 0xFFFF is sent.
  EXPECT_EQ(0xFFFF, rd_u16_be(poll + 7));

  // Pulse value 0 while moving: standing; then counts while it stays so.
  Decode(Frame(0, 0, 1, 0));
  // Asking is what counts: each call while the pulse value stays 0 adds one, so two calls in a row
  // give 1 and 2. The counter for the opposite state answers -1. The first frame already sets the
  // state, although it pushes no sample.
  EXPECT_EQ(1, tmq_plugin_StandingCount());
  EXPECT_EQ(2, tmq_plugin_StandingCount());
  EXPECT_EQ(-1, tmq_plugin_MovingCount());
  Decode(Frame(0, 0, 2, 5));
  EXPECT_EQ(-1, tmq_plugin_StandingCount());
  EXPECT_EQ(1, tmq_plugin_MovingCount());
}

// ---- the locator record ----

TmqLocInfo SampleInfo() {
  TmqLocInfo i{};
  i.x = 409000000;
  i.y = 80000000;
  i.fused_x = 409000100;
  i.fused_y = 80000100;
  i.link = 17;
  i.heading = 271;
  i.gyro_cal_started = 1;
  i.odo_cal_started = 1;
  i.fused_heading = 271.5;
  i.sensor_heading = 270.25;
  i.odo_units_per_pulse = 0.12;
  i.odo_metres_per_pulse = 0.38;
  for (int k = 0; k < 4; ++k) i.odo_stats[k] = k + 0.5;
  i.gyro_zero = 2048;
  i.gyro_scale = 1.02;
  i.gyro_quality = 0.9;
  i.odo_cal_trusted = 1;
  return i;
}

// The older 112-byte records end before the trusted word.
void ExpectSame(const TmqLocInfo& a, const TmqLocInfo& b, bool old = false) {
  // Compares some of the fields, and exactly, floating-point values included, so the record has to
  // keep them without rounding. For an old record the trusted word is expected to read 0.
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.fused_y, b.fused_y);
  EXPECT_EQ(a.heading, b.heading);
  EXPECT_EQ(a.odo_metres_per_pulse, b.odo_metres_per_pulse);
  EXPECT_EQ(a.odo_stats[3], b.odo_stats[3]);
  EXPECT_EQ(a.gyro_scale, b.gyro_scale);
  EXPECT_EQ(old ? 0 : a.odo_cal_trusted, b.odo_cal_trusted);
}

TEST(DrLocator, FileFormsAreReadBySizeAndRefusedWhenDamaged) {
  const TmqLocInfo info = SampleInfo();
  const std::vector<uint8_t> current = tmq_plugin_LocatorFile(info, 1);
  ASSERT_EQ(L::kFileSize, current.size());
  TmqLocInfo back{};
  int16_t fault = 0;
  ASSERT_TRUE(tmq_plugin_ParseLocatorFile(current.data(), current.size(), &back, &fault));
  ExpectSame(info, back);
  EXPECT_EQ(1, fault);

  // The older forms: a bare 112-byte record, digest + record, header + digest + record.
  uint8_t record[L::kRecordSize];
  tmq_plugin_WriteLocateRecord(info, 0, record);
  // The old record is the beginning of the current one, so cutting the current record at the old
  // size yields a valid old record.
  std::vector<uint8_t> bare(record, record + L::kOldRecordSize);
  std::vector<uint8_t> digested(L::kDigestSize);
  tmq_util_Md5(record, static_cast<int32_t>(L::kOldRecordSize), digested.data());
  digested.insert(digested.end(), bare.begin(), bare.end());
  // Takes over the header and digest of the current file. That digest covers the longer record, so
  // it has to be computed again over the old length before the record is appended.
  std::vector<uint8_t> headered(current.begin(), current.begin() + L::kRecordAt);
  tmq_util_Md5(record, static_cast<int32_t>(L::kOldRecordSize), headered.data() + L::kDigestAt);
  headered.insert(headered.end(), bare.begin(), bare.end());
  for (const std::vector<uint8_t>* f : {&bare, &digested, &headered}) {
    TmqLocInfo old{};
    ASSERT_TRUE(tmq_plugin_ParseLocatorFile(f->data(), f->size(), &old, nullptr)) << f->size();
    ExpectSame(info, old, true);
  }

  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Each entry starts from a file that was accepted above and gets one change: a record byte, the
  // first header byte, the length, or a record byte of the older form with a digest.
  std::vector<Damage> damaged = {{"digest", current}, {"tag", current}, {"size", current}, {"old digest", digested}};
  damaged[0].bytes[L::kRecordAt + 3] ^= 1;
  damaged[1].bytes[0] = 'X';
  // One byte less makes a size that belongs to none of the known forms.
  damaged[2].bytes.pop_back();
  damaged[3].bytes[L::kDigestSize + 5] ^= 1;
  for (const Damage& d : damaged) {
    TmqLocInfo out{};
    EXPECT_FALSE(tmq_plugin_ParseLocatorFile(d.bytes.data(), d.bytes.size(), &out, nullptr)) << d.what;
  }
}

class DrLocatorFiles : public DeadReckoning {
 protected:
  void SetUp() override {
    // The base must run first: it fills the slots of loc_, which is then registered with the host.
    DeadReckoning::SetUp();
    // The process id keeps test processes running at the same time apart; removing the folder
    // first clears what an earlier run with the same id may have left.
    root_ = std::filesystem::temp_directory_path() / ("dr_root_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    host_.setText(plugin_cfg::kDataRoot, root_.string());
    host_.setModule(TMQ_ID_LOC, &loc_);
    // The locator functions take no sink, so they reach positioning and the data root through this
    // context.
    tmq_plugin_SetContext(host_.context());
    plat::add_mount("ResidentFlash", (root_ / "flash").string().c_str());
    g_info = SampleInfo();
  }
  void TearDown() override {
    // The context is taken back while host_ still exists, since the members are destroyed only
    // after TearDown. Otherwise the plug-in would keep a pointer to a dead host.
    tmq_plugin_SetContext(nullptr);
    plat::clear_mounts();
    std::filesystem::remove_all(root_);
  }
  bool Exists(const std::string& unit) { return plat::file_exists(unit.c_str()); }

  std::filesystem::path root_;
  plugintest::PluginHost host_;
};

TEST_F(DrLocatorFiles, SavedToBothPlacesAndRestoredAtStart) {
  // Set before the save because the file carries the fault along with the record.
  tmq_plugin_SetPulseFault(1);
  tmq_plugin_SaveDrLocator(true);
  EXPECT_TRUE(Exists(tmq_plugin_FlashLocatorPath()));
  EXPECT_TRUE(Exists(tmq_plugin_CardLocatorPath()));
  // Fault and record are wiped in memory, so the values checked below can only come from the file.
  tmq_plugin_SetPulseFault(0);
  g_info = TmqLocInfo{};
  TmqLocInfo loaded{};
  tmq_plugin_LoadDrLocator(&loaded);
  ExpectSame(SampleInfo(), loaded);
  EXPECT_EQ(1, tmq_plugin_PulseFault());

  // A damaged flash file: positioning's own record is kept.
  std::FILE* f = plat::file_open(tmq_plugin_FlashLocatorPath().c_str(), "r+b");
  ASSERT_NE(nullptr, f);
  std::fseek(f, static_cast<long>(L::kRecordAt), SEEK_SET);
  std::fputc(0x5A, f);
  std::fclose(f);
  // A value found in neither file. Reading it back shows that positioning's record was used, and
  // that the intact card copy did not step in for the damaged flash file.
  g_info.x = 123;
  tmq_plugin_LoadDrLocator(&loaded);
  EXPECT_EQ(123, loaded.x);
  tmq_plugin_SetPulseFault(0);
}

TEST_F(DrLocatorFiles, ClearingTheLearnedParametersUsesTheModelFactor) {
  // The model is looked up from the version text, which needs a '-' to have a model part. A known
  // model gives its metres per pulse and a trusted calibration; otherwise both are 0.
  struct Case {
    const char* version;
    double metresPerPulse;
    int16_t trusted;
  } cases[] = {
      {"QZ6002-V1.3", 0.1815, 1},
      {"QZ6002", 0, 0},  // no '-': no model
      {"XX9999-V1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const std::u16string text(c.version, c.version + std::strlen(c.version));
    // The length is in bytes and includes the terminator: two bytes for each of the size + 1
    // characters.
    plat::reg_set_value(plat::RegRoot::kCurrentUser, kHeadUnitNaviKey, "dwVersion", plat::kRegString, text.c_str(),
                        2 * (text.size() + 1));
    // Each round removes both files, so they are written again here; otherwise the checks for
    // their absence would prove nothing from the second round on.
    tmq_plugin_SaveDrLocator(true);
    g_started.clear();
    tmq_plugin_ClearDrLearning();
    ASSERT_EQ(1u, g_started.size());
    const TmqLocInfo& r = g_started[0];
    EXPECT_EQ(0, r.gyro_cal_started);
    EXPECT_EQ(0, r.odo_units_per_pulse);
    EXPECT_EQ(1.0, r.gyro_scale);
    EXPECT_EQ(0, r.gyro_quality);
    EXPECT_EQ(0, r.gyro_zero);
    EXPECT_EQ(c.trusted, r.odo_cal_trusted);
    EXPECT_EQ(c.metresPerPulse, r.odo_metres_per_pulse);
    EXPECT_EQ(SampleInfo().x, r.x) << "the position stays";
    EXPECT_FALSE(Exists(tmq_plugin_FlashLocatorPath()));
    EXPECT_FALSE(Exists(tmq_plugin_CardLocatorPath()));
  }
  tmq_plugin_StopHeartbeat();
}

TEST_F(DrLocatorFiles, HeadUnitMessages) {
  // The numbers of registered messages are handed out at run time by name, so they are looked up
  // here by the same text instead of being constants.
  const uint32_t topmost = plat::RegisterWindowMessage(u"QZ_NAVI_TOPMOST");
  const uint32_t standby = plat::RegisterWindowMessage(u"QZ_STANDBY_STATE");
  EXPECT_EQ(1, tmq_plugin_OnStandbyTopmost(topmost, 0, 0));
  EXPECT_EQ(0, tmq_plugin_Topmost());
  EXPECT_EQ(1, tmq_plugin_OnStandbyTopmost(topmost, 1, 0));
  EXPECT_EQ(1, tmq_plugin_Topmost());
  EXPECT_EQ(1, tmq_plugin_OnStandbyTopmost(standby, 1, 0));
  EXPECT_TRUE(Exists(tmq_plugin_CardLocatorPath())) << "going to stand-by saves the locator";
  // Removed so that the next message has to write the file itself to pass.
  plat::delete_file(tmq_plugin_CardLocatorPath().c_str());
  EXPECT_EQ(1, tmq_plugin_OnStandbyTopmost(kMsgDrSave, 0, 0));
  EXPECT_TRUE(Exists(tmq_plugin_CardLocatorPath()));
  EXPECT_EQ(1, tmq_plugin_CanWriteCard());
  // The result 1 means the message was handled; an unrelated number gives 0.
  EXPECT_EQ(0, tmq_plugin_OnStandbyTopmost(plat::WM_USER + 77, 0, 0));
}

}  // namespace

namespace {

TmqLocFixStatus g_status{};
int GetStatus(TmqLocFixStatus* out) {
  *out = g_status;
  return 0;
}

TEST_F(DrLocatorFiles, PositionMessagesWatchTheOdometerAndSaveAfterAMove) {
  loc_.slot[kLocSlotGetFixStatus] = reinterpret_cast<TmqProc>(&GetStatus);
  g_status.gyro_ok = g_status.odo_ok = 1;
  g_status.speed = 36000;
  tmq_plugin_SetPulseFault(0);
  // Saves at the present position and then removes the card file, so that its return further down
  // can only come from a position message.
  tmq_plugin_SaveDrLocator(true);
  plat::delete_file(tmq_plugin_CardLocatorPath().c_str());
  // Standing odometer (pulse value 0) at 60 km/h: five messages raise the fault.
  Decode(Frame(0, 0, 1, 0));
  // The first four messages must leave the fault alone; the fifth, after the loop, raises it.
  for (int i = 0; i < 4; ++i) {
    tmq_plugin_OnDrPosition(60);
    EXPECT_EQ(0, tmq_plugin_PulseFault()) << i;
  }
  tmq_plugin_OnDrPosition(60);
  EXPECT_EQ(1, tmq_plugin_PulseFault());
  EXPECT_TRUE(tmq_plugin_IsDrLearned());
  EXPECT_EQ(36000, tmq_plugin_DrDisplay().speed);
  // Motion from the odometer: five messages clear it.
  Decode(Frame(0, 0, 2, 9));
  for (int i = 0; i < 5; ++i) tmq_plugin_OnDrPosition(60);
  EXPECT_EQ(0, tmq_plugin_PulseFault());
  // A stand at 10 km/h is no fault.
  Decode(Frame(0, 0, 3, 0));
  // Eight messages are more than the five that raised the fault at 60, so it is the low speed that
  // prevents it here.
  for (int i = 0; i < 8; ++i) tmq_plugin_OnDrPosition(10);
  EXPECT_EQ(0, tmq_plugin_PulseFault());
  EXPECT_FALSE(Exists(tmq_plugin_CardLocatorPath())) << "no move yet";
  // A degree is 3600000 units and about 111 km of latitude, so this adds 32432 units.
  g_info.y += 3600000 / 111;  // about a kilometre north
  tmq_plugin_OnDrPosition(10);
  EXPECT_TRUE(Exists(tmq_plugin_CardLocatorPath()));
  loc_.slot[kLocSlotGetFixStatus] = nullptr;
}


std::vector<uint32_t> g_saves;
// Stands in for the engine's save service and notes which parts were asked for.
int RecordSave(uint32_t parts) {
  g_saves.push_back(parts);
  return 0;
}

// The dead-reckoning flag is the permit of the engine's parameter saves:
// open from Init for the whole run (also when a stored flag block brought a 0
// back), and the close saves every part once more.
TEST_F(DrLocatorFiles, ParameterSavesStayOpenForTheRunAndTheCloseSavesEveryPart) {
  g_saves.clear();
  host_.services()->slot[kServiceSlotSaveNaviParams] = reinterpret_cast<TmqFn>(&RecordSave);
  ASSERT_EQ(tmq_plugin_Init(host_.context()), 1);
  // Hook 41 is the question whether a save may go ahead: nonzero permits it, 0 withholds it.
  auto hook41 = reinterpret_cast<intptr_t (*)(int)>(host_.hooks()->hook[41]);
  EXPECT_EQ(1, tmq_plugin_GetDrFlag());
  EXPECT_NE(0, hook41(1)) << "the first start's defaults are saved";
  // Set and put back around a save of one's own.
  EXPECT_EQ(1, tmq_plugin_SetDrFlag(0));
  EXPECT_EQ(0, hook41(1)) << "a cleared flag withholds saves";
  tmq_plugin_StartDr();
  EXPECT_EQ(1, tmq_plugin_GetDrFlag()) << "the start opens the saves again";
  EXPECT_NE(0, hook41(1));
  // Asking the hook, changing the flag and starting dead reckoning have not saved anything
  // themselves, so the one entry found below belongs to the stop.
  EXPECT_TRUE(g_saves.empty());
  tmq_plugin_StopDr();
  // The stop leaves the flag set; a cleared flag would withhold saves that follow.
  EXPECT_EQ(1, tmq_plugin_GetDrFlag());
  ASSERT_EQ(1u, g_saves.size());
  EXPECT_EQ(kSaveAllParamParts, g_saves[0]);
  EXPECT_TRUE(Exists(tmq_plugin_FlashLocatorPath()));
  tmq_plugin_Uninit(host_.context());
  // Without the state block the flag reads 0 and cannot be set.
  EXPECT_EQ(0, tmq_plugin_SetDrFlag(1));
  EXPECT_EQ(0, tmq_plugin_GetDrFlag());
  host_.services()->slot[kServiceSlotSaveNaviParams] = nullptr;
  EXPECT_EQ(-1, tmq_plugin_SaveNaviParams(1)) << "no engine service, no save";
}

}  // namespace
