// The voice module's host callbacks: registration, the prompt played through
// the platform's WAV sink with the plug-in's gain, its padding and duration,
// the end of a prompt and its notices, the volume models and the text rewrite.
#include "plugin/voice_output.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/api_tables.h"
#include "core/base_api.h"
#include "core/startup.h"
#include "platform/audio.h"
#include "platform/config.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_records.h"
#include "plugin_host.h"
#include "util/byte_io.h"
#include "voice/voice_types.h"

extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);

using namespace plugintest;

namespace {

TmqVoiceHostCallbacks g_record{};
void EngineNotice() {}
int EngineRewritePhrases(TmqPhraseItem*, int16_t*, int32_t, int32_t) { return 0; }
int GetCallbacks(TmqVoiceHostCallbacks* out) {
  *out = g_record;
  return 0;
}
int SetCallbacks(const TmqVoiceHostCallbacks* in) {
  g_record = *in;
  return 0;
}

// A mono 16-bit WAV image of `count` samples at `rate`, all of value `sample`,
// in a buffer of `capacity` bytes.
std::vector<uint8_t> Image(uint32_t rate, uint32_t count, int16_t sample, size_t capacity) {
  std::vector<uint8_t> b(capacity, 0);
  std::memcpy(b.data(), "RIFF", 4);
  wr_u32(&b[4], 36 + count * 2);
  std::memcpy(&b[8], "WAVEfmt ", 8);
  wr_u32(&b[16], 16);
  wr_u16(&b[20], 1);
  wr_u16(&b[22], 1);
  wr_u32(&b[24], rate);
  wr_u32(&b[28], rate * 2);
  wr_u16(&b[32], 2);
  wr_u16(&b[34], 16);
  std::memcpy(&b[36], "data", 4);
  wr_u32(&b[40], count * 2);
  for (uint32_t i = 0; i < count && 44 + 2 * i + 1 < capacity; ++i) wr_i16(&b[44 + 2 * i], sample);
  return b;
}

// The samples of the newest file of the WAV sink.
std::vector<int16_t> LastSinkSamples(const std::string& dir) {
  plat::audio_wait_idle(2000);
  std::string newest;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) > newest && e->d_name[0] != '.') newest = e->d_name;
    closedir(d);
  }
  if (newest.empty()) return {};
  std::ifstream f(dir + "/" + newest, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<int16_t>(rd_u16(&bytes[i])));
  return out;
}

struct VoiceRig {
  PluginHost host;
  TmqHcVoiceApi table{};
  std::string sink;
  explicit VoiceRig(int32_t mode = 0) {
    g_record = TmqVoiceHostCallbacks{};
    g_record.voiceStart = &EngineNotice;
    g_record.rewritePhrases = &EngineRewritePhrases;
    table.slot[26] = reinterpret_cast<TmqProc>(&SetCallbacks);
    table.slot[27] = reinterpret_cast<TmqProc>(&GetCallbacks);
    host.setModule(TMQ_ID_VOICE, &table);
    std::memcpy(host.config() + plugin_cfg::kVoiceMode, &mode, 4);
    sink = TempFolder("voice-sink");
    plat::set_config_value("audio", "wav");
    plat::set_config_value("audio.wav_dir", sink.c_str());
    EXPECT_EQ(tmq_plugin_Init(host.context()), 1);
  }
  ~VoiceRig() {
    tmq_plugin_Uninit(host.context());
    plat::set_config_value("audio", nullptr);
    plat::set_config_value("audio.wav_dir", nullptr);
  }
};

}  // namespace

TEST(PluginVoice, InitPutsTheCallbacksIntoTheEngineRecordAndKeepsTheOthers) {
  VoiceRig rig;
  EXPECT_EQ(g_record.voiceStart, &tmq_plugin_OnVoiceStart);
  EXPECT_EQ(g_record.voiceEnd, &tmq_plugin_OnVoiceEnd);
  EXPECT_EQ(g_record.rewritePhrases, &EngineRewritePhrases);
  EXPECT_EQ(g_record.setVolume, &tmq_plugin_OnVoiceVolume);
  EXPECT_EQ(g_record.getVolume, &tmq_plugin_GetVoiceVolume);
  EXPECT_EQ(g_record.playWave, &tmq_plugin_OnVoiceData);
  EXPECT_EQ(g_record.isBusy, &tmq_plugin_IsPromptPlaying);
  EXPECT_EQ(g_record.rewriteText, &tmq_plugin_RewritePromptText);
  EXPECT_EQ(g_record.takePrompt, &tmq_plugin_SuppressPromptAfterZoom);
}

// After a manual zoom the next prompt that begins with phrase 1 is skipped;
// any prompt clears the zoom flag, so only the first one after the zoom can be.
TEST(PluginVoice, PromptAfterAManualZoomIsSkippedOnce) {
  VoiceRig rig;
  uint8_t* flags = tmq_plugin_Flags();
  ASSERT_NE(flags, nullptr);
  const struct {
    uint8_t zoomed;
    int32_t textFlag;
    intptr_t first;
    int32_t count;
    int skipped;
  } kCases[] = {
      {1, 0, 1, 2, 1},  // zoomed, phrase 1 first: skipped
      {0, 0, 1, 2, 0},  // not zoomed
      {1, 0, 2, 1, 0},  // another phrase first
      {1, 0, 1, 0, 0},  // no items
  };
  for (const auto& c : kCases) {
    flags[kFlagZoom] = c.zoomed;
    TmqPhraseItem items[2] = {{c.textFlag, c.first}, {0, 262}};
    EXPECT_EQ(g_record.takePrompt(items, c.count, 0, nullptr, nullptr, nullptr, 0), c.skipped)
        << int{c.zoomed} << " " << c.first << " " << c.count;
    EXPECT_EQ(flags[kFlagZoom], 0) << "the flag is cleared";
  }
  EXPECT_EQ(g_record.takePrompt(nullptr, 0, 0, nullptr, nullptr, nullptr, 0), 0);
}

TEST(PluginVoice, PromptPlaysWithTheGainAndLastsItsSamples) {
  VoiceRig rig;
  EXPECT_EQ(tmq_plugin_IsPromptPlaying(), 0);
  // One second at 16,000 Hz: 32,000 data bytes, 1000 ms.
  std::vector<uint8_t> image = Image(16000, 16000, 1000, 44 + 32000);
  EXPECT_EQ(g_record.playWave(image.data(), static_cast<int32_t>(image.size()), 0), 0);
  EXPECT_EQ(tmq_plugin_State()->voice->duration, 1000u);
  EXPECT_EQ(tmq_plugin_IsPromptPlaying(), 1);
  const std::vector<int16_t> played = LastSinkSamples(rig.sink);
  ASSERT_EQ(played.size(), 16000u);
  EXPECT_EQ(played[0], 2400);
  // Loud samples clip; a data size beyond the buffer plays what is there.
  std::vector<uint8_t> loud = Image(8000, 100, -20000, 44 + 100);
  g_record.playWave(loud.data(), static_cast<int32_t>(loud.size()), 0);
  const std::vector<int16_t> clipped = LastSinkSamples(rig.sink);
  ASSERT_EQ(clipped.size(), 50u);
  EXPECT_EQ(clipped[0], -32768);
  // A sample rate of 0 is not played; with the voice-off word nothing plays.
  std::vector<uint8_t> none = Image(0, 100, 5, 244);
  g_record.playWave(none.data(), 244, 0);
  EXPECT_EQ(LastSinkSamples(rig.sink).size(), 50u);
  tmq_plugin_Flags()[kFlagVoiceOff] = 1;
  std::vector<uint8_t> off = Image(8000, 10, 5, 64);
  g_record.playWave(off.data(), 64, 0);
  EXPECT_EQ(LastSinkSamples(rig.sink).size(), 50u);
}

TEST(PluginVoice, SoftwareVolumeOfModeThreeScalesTheSamples) {
  const struct {
    uint16_t volume;
    int16_t expected;  // 1000 x 2.4, then x factor / 256
  } cases[] = {{0, 0}, {65535, 2400}, {8191, 300}};
  for (const auto& c : cases) {
    VoiceRig rig(3);
    g_record.setVolume(c.volume);
    EXPECT_EQ(g_record.getVolume(), c.volume);
    std::vector<uint8_t> image = Image(8000, 80, 1000, 44 + 160);
    g_record.playWave(image.data(), static_cast<int32_t>(image.size()), 0);
    const std::vector<int16_t> played = LastSinkSamples(rig.sink);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played[0], c.expected) << c.volume;
  }
  // Voice mode 4 keeps the volume in both channels.
  VoiceRig rig(4);
  g_record.setVolume(0x1234);
  EXPECT_EQ(tmq_plugin_State()->voice->volume, 0x12341234u);
  EXPECT_EQ(g_record.getVolume(), 0x1234u);
}

TEST(PluginVoice, PcmScalingAndTheTownNameRewrite) {
  uint8_t samples[6];
  wr_i16(samples, 100);
  wr_i16(samples + 2, -15000);
  wr_i16(samples + 4, 14000);
  tmq_plugin_ScalePcmVolume(samples, sizeof samples, 2, 2.4);
  EXPECT_EQ(static_cast<int16_t>(rd_u16(samples)), 240);
  EXPECT_EQ(static_cast<int16_t>(rd_u16(samples + 2)), -32768);
  EXPECT_EQ(static_cast<int16_t>(rd_u16(samples + 4)), 32767);
  tmq_plugin_ScalePcmVolume(samples, sizeof samples, 1, 2.4);  // other formats untouched
  EXPECT_EQ(static_cast<int16_t>(rd_u16(samples)), 240);
  char16_t out[32];
  int32_t length = 32;
  EXPECT_EQ(tmq_plugin_RewritePromptText(5, u"\u9F99\u5729\u9547", out, &length), 1);
  EXPECT_EQ(std::u16string(out), u"\u9F99\u5729[=xu1]\u9547");
  EXPECT_EQ(length, 9);
  length = 32;
  EXPECT_EQ(tmq_plugin_RewritePromptText(5, u"\u9F99\u5729\u9547\u4E1C", out, &length), 0);
}

// The prompt-text patches of "patches.ver" in the data root: the pairs after
// the "######" line, split at a TAB; the first name found in a prompt is
// replaced by its value before the engine's own rewrites.
TEST(PluginVoice, PatchesOfTheDataRootReplaceTheFirstNameFound) {
  VoiceRig rig;
  // The names are read with the engine's GBK conversion.
  TmqHcBaseApi base{};
  tmq_hc_base_InstallApi(&base, 1);
  rig.host.setModule(TMQ_ID_BASE, &base);
  const std::string root = TempFolder("voice-patches");
  std::snprintf(reinterpret_cast<char*>(rig.host.config() + plugin_cfg::kDataRoot), plugin_cfg::kDataRootSize, "%s",
                root.c_str());
  // "前方" -> "[=qian2]前方", "收费站" -> "收费口"; GBK text with CR LF lines.
  std::string file = "2 patches\r\n   ######\r\nignored\tline\r\n######\r\n";
  file += "\xC7\xB0\xB7\xBD\t[=qian2]\xC7\xB0\xB7\xBD\r\n";
  file += "no tab here\r\n";
  file += "\xCA\xD5\xB7\xD1\xD5\xBE\t\xCA\xD5\xB7\xD1\xBF\xDA\r\n";
  {
    std::ofstream f(root + "/patches.ver", std::ios::binary);
    f << file;
  }
  EXPECT_EQ(tmq_plugin_LoadPatches(), 2);
  char16_t out[64];
  int32_t length = 64;
  ASSERT_EQ(tmq_plugin_RewritePromptText(7, u"\u524D\u65B9\u8DEF\u53E3\u53F3\u8F6C", out, &length), 1);
  EXPECT_EQ(std::u16string(out), u"[=qian2]\u524D\u65B9\u8DEF\u53E3\u53F3\u8F6C");
  EXPECT_EQ(length, 14);
  length = 64;
  ASSERT_EQ(tmq_plugin_ApplyTextPatch(u"\u5230\u8FBE\u6536\u8D39\u7AD9", out, &length), 1);
  EXPECT_EQ(std::u16string(out), u"\u5230\u8FBE\u6536\u8D39\u53E3");
  // No name in the text, or no room for the result: the text stays.
  length = 64;
  EXPECT_EQ(tmq_plugin_ApplyTextPatch(u"\u76F4\u884C", out, &length), 0);
  length = 10;
  EXPECT_EQ(tmq_plugin_ApplyTextPatch(u"\u524D\u65B9", out, &length), 0);
  // Sixty pairs: fifty are kept.
  std::string many = "######\n";
  for (int i = 0; i < 60; ++i) many += "k" + std::to_string(i) + "x\tv\n";
  {
    std::ofstream f(root + "/patches.ver", std::ios::binary);
    f << many;
  }
  EXPECT_EQ(tmq_plugin_LoadPatches(), 50);
  length = 64;
  EXPECT_EQ(tmq_plugin_ApplyTextPatch(u"k49x", out, &length), 1);
  length = 64;
  EXPECT_EQ(tmq_plugin_ApplyTextPatch(u"k55x", out, &length), 0);
  // Without the file the table is left as it was loaded.
  std::remove((root + "/patches.ver").c_str());
  EXPECT_EQ(tmq_plugin_LoadPatches(), 0);
}

namespace {

// The samples of the newest sink file, counted: zeros in front, zeros behind
// and all of them.
struct Silence {
  size_t front = 0, back = 0, total = 0;
};
Silence SilenceOf(const std::vector<int16_t>& s) {
  Silence r;
  r.total = s.size();
  while (r.front < s.size() && s[r.front] == 0) ++r.front;
  while (r.back < s.size() && s[s.size() - 1 - r.back] == 0) ++r.back;
  return r;
}

void SetI32(uint8_t* config, int at, int32_t v) { std::memcpy(config + at, &v, 4); }
void SetU16(uint8_t* config, int at, uint16_t v) { std::memcpy(config + at, &v, 2); }

// A window of the test's own that hears the voice notices.
std::vector<plat::MSG> g_heard;
plat::LRESULT NoticeProc(plat::HWND w, plat::UINT m, plat::WPARAM wp, plat::LPARAM lp) {
  if (m >= 0x8000) {
    plat::MSG heard{};
    heard.hwnd = w, heard.message = m, heard.wParam = wp, heard.lParam = lp;
    g_heard.push_back(heard);
  }
  return plat::DefWindowProc(w, m, wp, lp);
}
struct NoticeWindow {
  plat::HWND window = nullptr;
  NoticeWindow() {
    g_heard.clear();
    plat::WNDCLASS wc;
    wc.lpfnWndProc = NoticeProc;
    wc.lpszClassName = u"VoiceNoticeWindow";
    plat::RegisterClass(&wc);
    window = plat::CreateWindow(u"VoiceNoticeWindow", u"notices", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~NoticeWindow() { plat::DestroyWindow(window); }
  // Pumps the test thread's messages until `message` has come or ms have passed.
  bool WaitFor(plat::UINT message, int ms) {
    for (int i = 0; i < ms / 10; ++i) {
      plat::MSG m;
      while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&m);
      for (const plat::MSG& h : g_heard)
        if (h.message == message) return true;
      plat::sleep_ms(10);
    }
    return false;
  }
};
void NameNoticeWindow(uint8_t* config, const char16_t* name) {
  for (int i = 0; name[i] != 0 && i < plugin_cfg::kVoiceNoticeWindowChars; ++i)
    wr_u16(config + plugin_cfg::kVoiceNoticeWindow + 2 * i, name[i]);
}

plat::HWND g_mainWindow = nullptr;
TmqWnd MainWindow() { return g_mainWindow; }

}  // namespace

// Padding: units digit 2 silence in front, 3 behind, 4 both; the tens the
// blocks of 10,240 bytes, as many as the buffer still holds with 52 to spare.
TEST(PluginVoice, PaddingAddsTheSilenceTheBufferHolds) {
  constexpr uint32_t kBlock = 10240, kSamples = 100, kData = 2 * kSamples;
  const struct {
    int32_t padding;
    size_t capacity;
    size_t front, back;  // zero samples expected
  } cases[] = {
      {22, kData + 2 * kBlock + 53, kBlock, 0},      // two blocks fit
      {22, kData + 2 * kBlock + 52, kBlock / 2, 0},  // only one: the 52 bytes would be reached
      {22, kData + kBlock + 52, 0, 0},               // none
      {13, kData + kBlock + 53, 0, kBlock / 2},
      {24, kData + 4 * kBlock + 53, kBlock, kBlock},
      {20, kData + 4 * kBlock + 53, 0, 0},  // units 0: no padding
  };
  for (const auto& c : cases) {
    VoiceRig rig;
    SetI32(rig.host.config(), plugin_cfg::kVoicePadding, c.padding);
    std::vector<uint8_t> image = Image(8000, kSamples, 1000, c.capacity);
    g_record.playWave(image.data(), static_cast<int32_t>(image.size()), 0);
    const Silence s = SilenceOf(LastSinkSamples(rig.sink));
    EXPECT_EQ(s.front, c.front) << c.padding << " in " << c.capacity;
    EXPECT_EQ(s.back, c.back) << c.padding << " in " << c.capacity;
    EXPECT_EQ(s.total, kSamples + c.front + c.back) << c.padding << " in " << c.capacity;
    // The prompt lasts its padding too.
    EXPECT_EQ(tmq_plugin_State()->voice->duration, (kData + 2 * (c.front + c.back)) * 500 / 8000);
  }
}

// One second at 16,000 Hz lasts 1000 ms; the timer's end detection allows 400
// ms more unless an extra duration is set, which counts instead.
TEST(PluginVoice, DurationFollowsTheEndDetectionAndTheExtraTime) {
  const struct {
    uint8_t endDetection;
    uint16_t extra;
    uint32_t duration;
  } cases[] = {{0, 0, 1000}, {2, 0, 1400}, {2, 250, 1250}, {1, 250, 1250}};
  for (const auto& c : cases) {
    VoiceRig rig;
    rig.host.setU8(plugin_cfg::kVoiceEndDetection, c.endDetection);
    SetU16(rig.host.config(), plugin_cfg::kVoiceExtra, c.extra);
    std::vector<uint8_t> image = Image(16000, 16000, 1, 44 + 32000);
    g_record.playWave(image.data(), static_cast<int32_t>(image.size()), 0);
    EXPECT_EQ(tmq_plugin_State()->voice->duration, c.duration) << int{c.endDetection} << " " << c.extra;
  }
}

// The end watcher finds the prompt's end and tells the named window, with the
// registered notices or with the configured message and its parameters; the
// playing flag of flag mode 1 answers "still playing" until then.
TEST(PluginVoice, EndWatcherTellsTheNamedWindowWhenThePromptHasEnded) {
  NoticeWindow heard;
  ASSERT_NE(heard.window, nullptr);
  {
    VoiceRig rig;
    rig.host.setU8(plugin_cfg::kVoiceEndDetection, 1);
    rig.host.setU8(plugin_cfg::kVoicePlayingFlag, 1);
    NameNoticeWindow(rig.host.config(), u"VoiceNoticeWindow");
    tmq_plugin_StartVoiceWatcher();
    std::vector<uint8_t> image = Image(8000, 800, 1000, 44 + 1600);  // 100 ms
    g_record.playWave(image.data(), static_cast<int32_t>(image.size()), 0);
    EXPECT_EQ(g_record.isBusy(), 1);
    const plat::UINT start = plat::RegisterWindowMessage(u"NAVI_VOICE_START");
    const plat::UINT end = plat::RegisterWindowMessage(u"NAVI_VOICE_END");
    EXPECT_TRUE(heard.WaitFor(start, 1000));
    EXPECT_TRUE(heard.WaitFor(end, 3000)) << "the end watcher posts the end";
    EXPECT_EQ(g_record.isBusy(), 0);
    EXPECT_EQ(tmq_plugin_State()->voice->watcherState, 0);
    tmq_plugin_StopVoiceWatcher();
    EXPECT_EQ(tmq_plugin_State()->voice->watcherState, 2);
  }
  g_heard.clear();
  {
    VoiceRig rig;
    rig.host.setU8(plugin_cfg::kVoiceEndDetection, 1);
    NameNoticeWindow(rig.host.config(), u"notices");  // by its title
    SetI32(rig.host.config(), plugin_cfg::kVoiceNoticeMessage, 0x8123);
    SetI32(rig.host.config(), plugin_cfg::kVoiceNoticeStart, 7);
    SetI32(rig.host.config(), plugin_cfg::kVoiceNoticeEnd, 9);
    tmq_plugin_StartVoiceWatcher();
    std::vector<uint8_t> image = Image(8000, 800, 1000, 44 + 1600);
    g_record.playWave(image.data(), static_cast<int32_t>(image.size()), 0);
    ASSERT_TRUE(heard.WaitFor(0x8123, 1000));
    for (int i = 0; i < 300 && g_heard.size() < 2; ++i) heard.WaitFor(0xFFFF, 10);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].lParam, 7);
    EXPECT_EQ(g_heard[1].lParam, 9);
    tmq_plugin_StopVoiceWatcher();
  }
}

// End detection 2: the main window's timer 3013 ends the prompt half a second
// after its duration, without a watcher thread.
TEST(PluginVoice, EndTimerOfTheMainWindowEndsThePrompt) {
  NoticeWindow heard;
  ASSERT_NE(heard.window, nullptr);
  g_mainWindow = heard.window;
  TmqHostApp host{};
  host.getMainWindow = &MainWindow;
  VoiceRig rig;
  rig.host.setModule(TMQ_ID_HOST_APP, &host);
  rig.host.setU8(plugin_cfg::kVoiceEndDetection, 2);
  NameNoticeWindow(rig.host.config(), u"VoiceNoticeWindow");
  std::vector<uint8_t> image = Image(8000, 800, 1000, 44 + 1600);  // 100 ms, 500 with the timer's allowance
  g_record.playWave(image.data(), static_cast<int32_t>(image.size()), 0);
  EXPECT_EQ(tmq_plugin_State()->voice->duration, 500u);
  const plat::UINT end = plat::RegisterWindowMessage(u"NAVI_VOICE_END");
  EXPECT_TRUE(heard.WaitFor(end, 4000)) << "the timer posts the end";
  EXPECT_EQ(tmq_plugin_State()->voice->watcherState, 0);
  g_mainWindow = nullptr;
}

// The engine's own start and end of speech (its speech thread, which hands
// the plug-in no WAV image) tell the head unit, once each, so that it mutes
// its audio for the prompt and unmutes it after.
TEST(PluginVoice, EngineSpeechStartAndEndReachTheHeadUnitOnceEach) {
  NoticeWindow heard;
  ASSERT_NE(heard.window, nullptr);
  VoiceRig rig;
  NameNoticeWindow(rig.host.config(), u"VoiceNoticeWindow");
  const plat::UINT start = plat::RegisterWindowMessage(u"NAVI_VOICE_START");
  const plat::UINT end = plat::RegisterWindowMessage(u"NAVI_VOICE_END");
  g_record.voiceEnd();  // nothing started: nothing to end
  g_record.voiceStart();
  g_record.voiceStart();  // the next prompt follows at once
  ASSERT_TRUE(heard.WaitFor(start, 1000));
  g_record.voiceEnd();
  ASSERT_TRUE(heard.WaitFor(end, 1000));
  g_record.voiceEnd();
  heard.WaitFor(0xFFFF, 100);
  std::vector<plat::UINT> told;
  for (const plat::MSG& m : g_heard) told.push_back(m.message);
  EXPECT_EQ(told, (std::vector<plat::UINT>{start, end}));
}

// A prompt the plug-in plays itself, padded behind its samples: the engine's
// end timer, which knows only the samples, does not end it early while the
// plug-in's own end detection runs; without one, the engine's end tells it.
TEST(PluginVoice, EngineEndWaitsForThePluginsOwnEndDetection) {
  const plat::UINT start = plat::RegisterWindowMessage(u"NAVI_VOICE_START");
  const plat::UINT end = plat::RegisterWindowMessage(u"NAVI_VOICE_END");
  for (const uint8_t endDetection : {uint8_t{1}, uint8_t{0}}) {
    NoticeWindow heard;
    ASSERT_NE(heard.window, nullptr);
    VoiceRig rig;
    rig.host.setU8(plugin_cfg::kVoiceEndDetection, endDetection);
    SetI32(rig.host.config(), plugin_cfg::kVoicePadding, 33);  // about a second of silence behind
    // A named window starts the watcher too: without end detection the notices are broadcast.
    if (endDetection == 1) NameNoticeWindow(rig.host.config(), u"VoiceNoticeWindow");
    tmq_plugin_StartVoiceWatcher();
    std::vector<uint8_t> image = Image(16000, 1600, 1000, 44 + 3200 + 4 * 10240);  // 100 ms of samples
    g_record.voiceStart();
    g_record.playWave(image.data(), static_cast<int32_t>(image.size()), 0);
    ASSERT_TRUE(heard.WaitFor(start, 1000));
    g_record.voiceEnd();  // the engine's end timer: the samples alone have sounded
    const bool endedEarly = heard.WaitFor(end, 300);
    if (endDetection == 1) {
      EXPECT_FALSE(endedEarly) << "the head unit is unmuted while the padding still plays";
      EXPECT_TRUE(heard.WaitFor(end, 3000)) << "the watcher ends the padded prompt";
    } else {
      EXPECT_TRUE(endedEarly) << "without end detection only the engine's end unmutes the head unit";
      EXPECT_EQ(g_record.isBusy(), 0);
    }
    tmq_plugin_StopVoiceWatcher();
  }
}

// The test dump keeps each prompt as the engine made it, before the gain.
TEST(PluginVoice, TestDumpWritesThePromptIntoTheDataRoot) {
  VoiceRig rig;
  const std::string root = TempFolder("voice-dump");
  std::snprintf(reinterpret_cast<char*>(rig.host.config() + plugin_cfg::kDataRoot), plugin_cfg::kDataRootSize, "%s",
                root.c_str());
  rig.host.setU8(plugin_cfg::kVoiceTestDump, 1);
  std::vector<uint8_t> image = Image(8000, 80, 1000, 44 + 160);
  const std::vector<uint8_t> made = image;
  g_record.playWave(image.data(), static_cast<int32_t>(image.size()), 0);
  std::vector<std::string> files;
  if (DIR* d = opendir((root + "/VOICE_TEST").c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') files.push_back(e->d_name);
    closedir(d);
  }
  ASSERT_EQ(files.size(), 1u);
  std::ifstream f(root + "/VOICE_TEST/" + files[0], std::ios::binary);
  const std::vector<uint8_t> dumped((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(dumped, made);
}
