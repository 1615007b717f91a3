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
#include "hml/porting_keys.h"
#include "platform/message.h"
#include "platform/window.h"
#include "platform/audio.h"
#include "platform/config.h"
#include "util/byte_io.h"

namespace {

// A mono 16-bit PCM wave image of n samples.
std::vector<uint8_t> WaveImage(uint32_t samples) {
  // The image is a 44-byte header and two bytes per sample, so 800 samples give 1644 bytes.
  std::vector<uint8_t> w(44 + samples * 2, 0);
  std::memcpy(w.data(), "RIFF", 4);
  // The RIFF size leaves out the eight bytes of the tag and the size itself: 1644 - 8 = 1636.
  wr_u32(w.data() + 4, static_cast<uint32_t>(w.size() - 8));
  std::memcpy(w.data() + 8, "WAVEfmt ", 8);
  wr_u32(w.data() + 16, 16);
  wr_u16(w.data() + 20, 1);
  wr_u16(w.data() + 22, 1);
  wr_u32(w.data() + 24, 8000);
  // Bytes per second follow from the rate and the frame size, 8000 x 2, and must change with
  // either.
  wr_u32(w.data() + 28, 16000);
  wr_u16(w.data() + 32, 2);
  wr_u16(w.data() + 34, 16);
  std::memcpy(w.data() + 36, "data", 4);
  wr_u32(w.data() + 40, samples * 2);
  // The samples form a ramp that wraps at 16 bits: sample 219 is 65700, stored as 164.
  for (uint32_t i = 0; i < samples; ++i) wr_u16(w.data() + 44 + 2 * i, static_cast<uint16_t>(i * 300));
  return w;
}

TEST(PortingPlatform, VolumeAndSoundsReachThePlatform) {
  char tmpl[] = "/tmp/navi-port-audio-XXXXXX";
  // mkdtemp writes the final name into tmpl, so the array must be writable and dir is copied only
  // afterwards.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  plat::set_config_value("audio", "wav");
  plat::set_config_value("audio.wav_dir", dir.c_str());
  tmq_port_SetUiOps(nullptr);  // no UI layer: the platform serves on its own
  EXPECT_EQ(tmq_port_SetDeviceVolume(0x80008000u), 0);
  EXPECT_EQ(tmq_port_GetDeviceVolume(), 0x80008000u);
  uint32_t v = 0;
  // Reading the platform directly shows that the volume got there and was not merely remembered by
  // the porting layer.
  plat::wave_out_get_volume(nullptr, &v);
  EXPECT_EQ(v, 0x80008000u);

  const std::vector<uint8_t> wave = WaveImage(800);
  EXPECT_EQ(tmq_port_PlaySoundMemory(wave.data()), 1);
  // The file is looked for, and its folder removed, only once playback has finished.
  ASSERT_TRUE(plat::audio_wait_idle(5000));
  EXPECT_TRUE(std::filesystem::exists(dir + "/sound-0001.wav"));
  // Only eight bytes exist here, so the refusal has to come from the wrong tag before any later
  // header field is read.
  const uint8_t notWave[8] = {'R', 'I', 'F', 'X', 0, 0, 0, 0};
  EXPECT_EQ(tmq_port_PlaySoundMemory(notWave), 0);
  plat::set_config_value("audio", nullptr);
  plat::set_config_value("audio.wav_dir", nullptr);
  std::filesystem::remove_all(dir);
}

// What the stub drawing functions below record. The counts are not reset during the test, so its
// last checks cover all the calls before them.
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
  // Outline colour and width are set for slot 2 only here. The fill call below passes neither, so
  // the values Fill records must come from the slot.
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
  // 0x8001 is refused although its low byte alone would be the usable slot 1.
  for (auto b : bad) {
    tmq_port_FillPolygon(tri, 3, 0, 1, 0, b.slot);
    tmq_port_DrawThickLine(0, 0, 5, 5, 3, 0, 0, b.slot);
    tmq_port_BlitColourKey(px, 2, 2, 0, 0, 0, b.slot);
  }
  // Slot 2 is valid, so these are turned down for the input itself: two points, zero thickness, no
  // pixels.
  tmq_port_FillPolygon(tri, 2, 0, 1, 0, 2);
  tmq_port_DrawThickLine(0, 0, 5, 5, 0, 0, 0, 2);
  tmq_port_BlitColourKey(nullptr, 2, 2, 0, 0, 0, 2);
  // Each count stays at its one good call; the nine bad-slot calls and three degenerate ones added
  // nothing.
  EXPECT_EQ(g_seen.fills, 1);
  EXPECT_EQ(g_seen.lines, 1);
  EXPECT_EQ(g_seen.blits, 1);
  // ops is a local of this test, so it is uninstalled before it goes out of scope.
  tmq_port_SetDrawOps(nullptr);
}

}  // namespace

namespace {

// The unusual answer 4321 can only come from this procedure, which proves that the command reached
// the window.
plat::LRESULT CommandWindowProc(plat::HWND w, plat::UINT m, plat::WPARAM wp, plat::LPARAM lp) {
  if (m == plat::WM_COMMAND) return wp == 777 ? 4321 : 0;
  return plat::DefWindowProc(w, m, wp, lp);
}

// The window services of the porting layer on a window of the test's own: the
// command 777 answered, input taken off the queue in its event form, the
// screen device contexts opened once and closed, the idle thread's flags.
TEST(PortingPlatform, WindowServicesReachTheStoredWindow) {
  plat::WNDCLASS wc;
  wc.lpfnWndProc = CommandWindowProc;
  wc.lpszClassName = u"PortingWindowTest";
  plat::RegisterClass(&wc);
  plat::HWND w = plat::CreateWindowEx(0, u"PortingWindowTest", u"", 0, 0, 0, 100, 80, nullptr, nullptr, nullptr,
                                      nullptr);
  ASSERT_NE(w, nullptr);
  tmq_port_SetScreen(100, 80, w);
  EXPECT_EQ(tmq_port_SendCommand777(), 4321);

  TmqPortInputEvent e{};
  EXPECT_EQ(tmq_port_PollInput(&e), 0);  // nothing queued
  // e started with kind 0, so -1 shows that an empty queue still writes the event.
  EXPECT_EQ(e.kind, -1);
  const struct {
    plat::UINT message;
    plat::WPARAM wParam;
    int answer, kind, x, y;
  } cases[] = {
      {plat::WM_LBUTTONDOWN, 0, 1, 1, 10, 20},
      {plat::WM_MOUSEMOVE, 0, 0, 1, 11, 21},
      {plat::WM_LBUTTONUP, 0, 1, 2, 12, 22},
      {plat::WM_KEYDOWN, 0x41, 0, -1, 0, 0},
  };
  for (const auto& c : cases) {
    // The position is packed with y in the high 16 bits and x in the low: (10, 20) becomes
    // 1310730.
    plat::PostMessage(w, c.message, c.wParam, static_cast<plat::LPARAM>((c.y << 16) | c.x));
    // The answer and the kind are separate results: a mouse move answers 0 yet delivers kind 1
    // with its position, while a key press gives 0 and -1, just like an empty queue.
    EXPECT_EQ(tmq_port_PollInput(&e), c.answer) << c.message;
    EXPECT_EQ(e.kind, c.kind) << c.message;
    if (c.kind > 0) {
      EXPECT_EQ(e.x, c.x) << c.message;
    }
    if (c.kind > 0) {
      EXPECT_EQ(e.y, c.y) << c.message;
    }
  }
  // A key is reported on release, as its index in the key table and not its code. With the table
  // unfilled, that index is -1.
  plat::PostMessage(w, plat::WM_KEYUP, 0x0D, 0);
  EXPECT_EQ(tmq_port_PollInput(&e), 1);
  EXPECT_EQ(e.kind, 0);
  EXPECT_EQ(e.key, tmq_port_KeyIndex(0x0D));

  ASSERT_EQ(tmq_port_OpenScreenDc(), 1);
  void* dc = tmq_port_ScreenDc();
  EXPECT_NE(dc, nullptr);
  EXPECT_NE(tmq_port_MemoryDc(), nullptr);
  EXPECT_EQ(tmq_port_OpenScreenDc(), 1);
  EXPECT_EQ(tmq_port_ScreenDc(), dc) << "opened once";
  tmq_port_CloseScreenDc();
  EXPECT_EQ(tmq_port_ScreenDc(), nullptr);

  EXPECT_EQ(tmq_port_StartThread(5, 6), 1);
  tmq_port_StopThread(1);
  intptr_t a = 0, b = 0;
  int32_t s0 = -1, s1 = -1;
  // The two start values are still readable after the stop, and both flags begin at -1 here so
  // that each must be written.
  tmq_port_ThreadState(&a, &b, &s0, &s1);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(s0, 0);
  EXPECT_EQ(s1, 1);
  EXPECT_EQ(tmq_port_StartThread(7, 8), 1) << "a stopped thread can be started again";
  tmq_port_StopThread(0);

  // The window is detached before it is destroyed, so the porting layer keeps no dead handle.
  // Without one, the command answers -1 and no device context opens.
  tmq_port_SetScreen(100, 80, nullptr);
  EXPECT_EQ(tmq_port_SendCommand777(), -1);
  EXPECT_EQ(tmq_port_OpenScreenDc(), 0);
  plat::DestroyWindow(w);
}

}  // namespace
