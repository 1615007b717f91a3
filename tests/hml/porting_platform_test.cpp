// Porting-layer services that go straight to the platform (wave volume,
// in-memory sounds) and the drawing the renderer installs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hml/porting.h"
#include "platform/audio.h"
#include "platform/config.h"
#include "util/byte_io.h"

namespace {

// A mono 16-bit PCM wave image of n samples.
std::vector<uint8_t> WaveImage(uint32_t samples) {
  std::vector<uint8_t> w(44 + samples * 2, 0);
  std::memcpy(w.data(), "RIFF", 4);
  wr_u32(w.data() + 4, static_cast<uint32_t>(w.size() - 8));
  std::memcpy(w.data() + 8, "WAVEfmt ", 8);
  wr_u32(w.data() + 16, 16);
  wr_u16(w.data() + 20, 1);
  wr_u16(w.data() + 22, 1);
  wr_u32(w.data() + 24, 8000);
  wr_u32(w.data() + 28, 16000);
  wr_u16(w.data() + 32, 2);
  wr_u16(w.data() + 34, 16);
  std::memcpy(w.data() + 36, "data", 4);
  wr_u32(w.data() + 40, samples * 2);
  for (uint32_t i = 0; i < samples; ++i) wr_u16(w.data() + 44 + 2 * i, static_cast<uint16_t>(i * 300));
  return w;
}

TEST(PortingPlatform, VolumeAndSoundsReachThePlatform) {
  char tmpl[] = "/tmp/navi-port-audio-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  plat::set_config_value("audio", "wav");
  plat::set_config_value("audio.wav_dir", dir.c_str());
  tmq_port_SetUiOps(nullptr);  // no UI layer: the platform serves on its own
  EXPECT_EQ(tmq_port_SetDeviceVolume(0x80008000u), 0);
  EXPECT_EQ(tmq_port_GetDeviceVolume(), 0x80008000u);
  uint32_t v = 0;
  plat::wave_out_get_volume(nullptr, &v);
  EXPECT_EQ(v, 0x80008000u);

  const std::vector<uint8_t> wave = WaveImage(800);
  EXPECT_EQ(tmq_port_PlaySoundMemory(wave.data()), 1);
  ASSERT_TRUE(plat::audio_wait_idle(5000));
  EXPECT_TRUE(std::filesystem::exists(dir + "/sound-0001.wav"));
  const uint8_t notWave[8] = {'R', 'I', 'F', 'X', 0, 0, 0, 0};
  EXPECT_EQ(tmq_port_PlaySoundMemory(notWave), 0);
  plat::set_config_value("audio", nullptr);
  plat::set_config_value("audio.wav_dir", nullptr);
  std::filesystem::remove_all(dir);
}

struct Seen {
  int fills = 0, lines = 0, blits = 0;
  uint32_t outline = 0, fill = 0;
  int32_t width = 0;
} g_seen;
int32_t Fill(const int32_t*, int32_t, uint32_t fill, uint32_t outline, int32_t width, int32_t) {
  ++g_seen.fills;
  g_seen.fill = fill, g_seen.outline = outline, g_seen.width = width;
  return 1;
}
int32_t Line(int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, int32_t) { return ++g_seen.lines; }
int32_t Blit(const uint16_t*, int32_t, int32_t, int32_t, int32_t, uint16_t, int32_t) { return ++g_seen.blits; }

TEST(PortingPlatform, RendererDrawingIsUsedWhenInstalledAndSlotsAreChecked) {
  const int32_t tri[] = {0, 0, 10, 0, 0, 10};
  const uint16_t px[4] = {1, 2, 3, 4};
  // Nothing installed: nothing drawn.
  tmq_port_SetDrawOps(nullptr);
  EXPECT_EQ(tmq_port_FillPolygon(tri, 3, 0xFF, 1, 0, 1), 0);
  EXPECT_EQ(tmq_port_DrawThickLine(0, 0, 5, 5, 3, 0xFF, 0, 1), 0);
  EXPECT_EQ(tmq_port_BlitColourKey(px, 2, 2, 0, 0, 0, 1), 0);

  TmqPortDrawOps ops{Fill, Line, Blit};
  tmq_port_SetDrawOps(&ops);
  tmq_port_SetSlotStyle(0x123456, 0, 4, 2);
  EXPECT_EQ(tmq_port_FillPolygon(tri, 3, 0xABCDEF, 1, 0, 2), 1);
  EXPECT_EQ(g_seen.outline, 0x123456u);
  EXPECT_EQ(g_seen.fill, 0xABCDEFu);
  EXPECT_EQ(g_seen.width, 4);
  EXPECT_EQ(tmq_port_DrawThickLine(0, 0, 5, 5, 3, 0xFF, 0, 2), 1);
  EXPECT_EQ(tmq_port_BlitColourKey(px, 2, 2, 0, 0, 0, 2), 1);
  // Bad slots and degenerate input draw nothing.
  const struct {
    int32_t slot;
  } bad[] = {{-1}, {6}, {0x8001}};
  for (auto b : bad) {
    tmq_port_FillPolygon(tri, 3, 0, 1, 0, b.slot);
    tmq_port_DrawThickLine(0, 0, 5, 5, 3, 0, 0, b.slot);
    tmq_port_BlitColourKey(px, 2, 2, 0, 0, 0, b.slot);
  }
  tmq_port_FillPolygon(tri, 2, 0, 1, 0, 2);
  tmq_port_DrawThickLine(0, 0, 5, 5, 0, 0, 0, 2);
  tmq_port_BlitColourKey(nullptr, 2, 2, 0, 0, 0, 2);
  EXPECT_EQ(g_seen.fills, 1);
  EXPECT_EQ(g_seen.lines, 1);
  EXPECT_EQ(g_seen.blits, 1);
  tmq_port_SetDrawOps(nullptr);
}

}  // namespace
