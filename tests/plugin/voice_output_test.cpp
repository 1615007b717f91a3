// The voice module's host callbacks: registration, the prompt played through
// the platform's WAV sink with the plug-in's gain, its duration, the volume
// models and the text rewrite.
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
#include "platform/audio.h"
#include "platform/config.h"
#include "plugin/plugin_access.h"
#include "plugin_host.h"
#include "util/byte_io.h"
#include "voice/voice_types.h"

extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);

using namespace plugintest;

namespace {

TmqVoiceHostCallbacks g_record{};
void EngineNotice() {}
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
  EXPECT_EQ(g_record.voiceStart, &EngineNotice);
  EXPECT_EQ(g_record.setVolume, &tmq_plugin_OnVoiceVolume);
  EXPECT_EQ(g_record.getVolume, &tmq_plugin_GetVoiceVolume);
  EXPECT_EQ(g_record.playWave, &tmq_plugin_OnVoiceData);
  EXPECT_EQ(g_record.isBusy, &tmq_plugin_IsPromptPlaying);
  EXPECT_EQ(g_record.rewriteText, &tmq_plugin_RewritePromptText);
  EXPECT_EQ(g_record.takePrompt, nullptr);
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
