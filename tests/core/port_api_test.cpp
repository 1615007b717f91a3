// The platform service table, the lock pool and the sound services.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/port_api.h"
#include "core_fixture.h"
#include "platform/audio.h"
#include "platform/config.h"
#include "platform/thread.h"
#include "util/byte_io.h"

using namespace coretest;

// Exercises the core's table of platform services, partly through its slots and partly through the
// functions behind them: threads, coordinate scaling, screen size, locks and sound. Most tests
// need only InitCore(), but a successful change of screen size needs a created engine. The last
// test also checks that memory returns to the allocator it came from after the table has switched
// to another one.
TEST_F(CoreTest, ThreadPrioritiesAndWaits) {
  InitCore();
  TmqPortApi& p = core_->portApi;
  TmqHandle ev = p.createEvent(0, 1);
  TmqHandle th = p.createThread(
      [](void* e) -> uint32_t {
        plat::wait(static_cast<plat::Handle>(e), plat::kInfinite);
        return 0;
      },
      ev);
  ASSERT_NE(th, nullptr);
  // Pairs of the level passed in and the platform priority expected: 0 gives 2, 1 gives 3, 2 gives
  // 4. Level 7 is out of range and gives 3, the same as level 1.
  const int levels[][2] = {{0, 2}, {2, 4}, {1, 3}, {7, 3}};
  for (auto& l : levels) {
    p.setThreadPriority(th, l[0]);
    EXPECT_EQ(plat::get_thread_priority(static_cast<plat::Handle>(th)), l[1]) << "level " << l[0];
  }
  // The thread is still blocked on ev, so 10 ms must run out. Once ev is set the same wait returns
  // 0.
  EXPECT_EQ(p.wait(th, 10), 1) << "time-out";
  p.setEvent(ev);
  EXPECT_EQ(p.wait(th, 5000), 0);
  EXPECT_EQ(p.wait(nullptr, 10), 2) << "a failing wait is not a time-out";
  // The thread waits on ev, so the event is closed only after the thread has ended.
  EXPECT_EQ(p.closeThread(th), 1);
  EXPECT_EQ(p.closeEvent(ev), 1);
}

TEST_F(CoreTest, ScaleAndUnscaleRoundToNearest) {
  InitCore();
  int32_t x = 100, y = 40;
  tmq_port_ScalePoint(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 40);
  // The factors count in units of 1024, so 1536 means 1.5: 100 becomes 150 and 40 becomes 60, and
  // unscaling divides back to 100 and 40.
  core_->scaleX = 1536;  // surface two thirds of the screen
  core_->scaleY = 1536;
  core_->portApi.scalePoint(&x, &y);
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 60);
  core_->portApi.unscalePoint(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 40);
}

TEST_F(CoreTest, ScreenSizeOnlyShrinksOrRotates) {
  InitCore();
  // A zero width is refused with 22 even though there is no engine yet. The argument check comes
  // before the engine check that gives 33.
  EXPECT_EQ(tmq_port_SetScreenSize(0, 480), 22);
  EXPECT_EQ(tmq_port_SetScreenSize(800, 480), 33) << "no engine yet";
  tmq_hc_ReleaseCore(ctx_);
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  EXPECT_EQ(core_->portApi.setScreenSize(800, 480), 0) << "current size";
  EXPECT_EQ(tmq_port_SetScreenSize(801, 480), -1);
  EXPECT_EQ(tmq_port_SetScreenOrientation(1), 0) << "already landscape";
  EXPECT_EQ(tmq_port_SetScreenOrientation(0), 0);
  // 800 x 480 turned to portrait is 480 x 800. The rectangle's edges are inclusive, hence 479 and
  // 799.
  EXPECT_EQ(core_->screenRect.right, 479);
  EXPECT_EQ(core_->screenRect.bottom, 799);
  // 640 is wider than the current 480 yet accepted, so the limit is not simply the width in force
  // after the rotation.
  EXPECT_EQ(tmq_port_SetScreenSize(640, 400), 0);
  EXPECT_EQ(core_->clipRect.right, 639);
}

TEST_F(CoreTest, HostParamsCannotChangeEngineSlots) {
  InitCore();
  TmqPortApi t = core_->portApi;
  EXPECT_EQ(tmq_hc_UpdateHostParams(nullptr), 22);
  t.open = [](const char*, const char*) -> void* { return nullptr; };
  EXPECT_EQ(core_->portApi.updateHostParams(&t), 0) << "file slots may change before creation";
  EXPECT_EQ(core_->portApi.open, t.open);
  // Set by hand to stand for creation under way. From here on a changed file slot is refused with
  // 28.
  core_->flags |= TMQ_CORE_CREATING;
  TmqPortApi u = core_->portApi;
  u.open = nullptr;
  EXPECT_EQ(tmq_hc_UpdateHostParams(&u), 28);
  // A fresh copy before each attempt leaves just one slot different, so the result can only come
  // from that slot.
  u = core_->portApi;
  u.setScreenSize = [](int, int) { return 0; };
  EXPECT_EQ(tmq_hc_UpdateHostParams(&u), 22);
  u = core_->portApi;
  u.sleep = [](uint32_t) {};
  EXPECT_EQ(tmq_hc_UpdateHostParams(&u), 0);
  EXPECT_EQ(core_->portApi.sleep, u.sleep);
}

TEST_F(CoreTest, LockPoolHas128Sections) {
  InitCore();
  std::vector<TmqLock> locks;
  for (int i = 0; i < TMQ_LOCK_POOL_SIZE; ++i) {
    TmqLock l = core_->portApi.createLock();
    ASSERT_NE(l, nullptr) << i;
    locks.push_back(l);
  }
  EXPECT_EQ(core_->portApi.createLock(), nullptr) << "129th";
  EXPECT_EQ(core_->portApi.deleteLock(nullptr), 0);
  core_->portApi.deleteLock(locks[40]);
  TmqLock again = core_->portApi.createLock();
  // All other sections are taken, so the one just freed is the only one the pool can hand out.
  EXPECT_EQ(again, locks[40]);
  TmqOsServices* os = tmq_port_GetOsServices();
  // Four 32-bit words give one bit for each of the 128 sections. Freeing a section that is not in
  // the pool must not change a single bit.
  uint32_t before[4];
  std::memcpy(before, os->allocated, sizeof before);
  plat::CriticalSection outside{};
  tmq_port_FreeCriticalSection(&outside);
  EXPECT_EQ(0, std::memcmp(before, os->allocated, sizeof before));
  core_->portApi.enterLock(again);
  core_->portApi.enterLock(again);  // recursive
  core_->portApi.leaveLock(again);
  core_->portApi.leaveLock(again);
  for (TmqLock l : locks) core_->portApi.deleteLock(l);
  EXPECT_EQ(UsedLocks(), 0);
}

namespace {

// Builds a WAV image in memory: a 44-byte header, then 16-bit mono samples. The RIFF size leaves
// out its own first 8 bytes, hence 36 plus the data; for 1600 samples that is 3236, with 3200 in
// the data chunk.
std::vector<uint8_t> Wav(uint32_t samples) {
  std::vector<uint8_t> image;
  ByteWriter w(&image);
  w.bytes("RIFF", 4);
  w.u32(36 + samples * 2);
  w.bytes("WAVEfmt ", 8);
  w.u32(16);
  w.u16(1);      // PCM
  w.u16(1);      // mono
  w.u32(16000);  // rate
  w.u32(32000);
  w.u16(2);
  w.u16(16);
  w.bytes("data", 4);
  w.u32(samples * 2);
  // A ramp that repeats every 40 samples and peaks at 39 * 800 = 31200, within the range of a
  // signed 16-bit sample.
  for (uint32_t i = 0; i < samples; ++i) w.u16(uint16_t((i % 40) * 800));
  return image;
}

// Returns the full paths of entries whose name contains ".wav". A directory that cannot be opened
// gives an empty list.
std::vector<std::string> Wavs(const std::string& dir) {
  std::vector<std::string> v;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strstr(e->d_name, ".wav")) v.push_back(dir + "/" + e->d_name);
    closedir(d);
  }
  return v;
}

}  // namespace

TEST_F(CoreTest, VolumeAndOneShotPlayerWithTheWavSink) {
  // The process id keeps test programs running at the same time out of each other's directory.
  const std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/wav_" + std::to_string(getpid());
  plat::set_config_value("audio", "wav");
  plat::set_config_value("audio.wav_dir", dir.c_str());
  InitCore();
  ASSERT_EQ(tmq_port_SetWaveVolume(0x8000), 0);
  uint32_t raw = 0;
  plat::wave_out_get_volume(nullptr, &raw);
  // The one level goes into both 16-bit halves of the raw word, and reading it back gives a single
  // half.
  EXPECT_EQ(raw, 0x80008000u);
  EXPECT_EQ(tmq_port_GetWaveVolume(), 0x8000u);

  std::vector<uint8_t> wav = Wav(1600);
  EXPECT_EQ(tmq_port_PlayWaveOnce(wav.data(), 0xFFFF), 0);
  TmqOsServices* os = tmq_port_GetOsServices();
  EXPECT_NE(os->waveOut, nullptr) << "the device stays open until the next call";
  EXPECT_EQ(os->waveHeader.buffer_length, 3200u);
  // The sink takes the buffer at once; wait until it reports it done.
  for (int i = 0; i < 5000 && !(__atomic_load_n(&os->waveHeader.flags, __ATOMIC_SEQ_CST) & plat::kWaveHeaderDone); ++i)
    plat::sleep_ms(1);
  // A call without data plays nothing and closes the device the previous call left open. The loop
  // above has already waited for the buffer to be done.
  EXPECT_EQ(tmq_port_PlayWaveOnce(nullptr, 0), 0);
  EXPECT_EQ(os->waveOut, nullptr);
  const std::vector<std::string> files = Wavs(dir);
  ASSERT_EQ(files.size(), 1u) << "the player's session went to the sink";
  struct stat st {};
  ASSERT_EQ(stat(files[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 44 + 3200) << "the samples of the data chunk, nothing more";
  std::remove(files[0].c_str());
  EXPECT_EQ(tmq_port_PlayWaveMemory(wav.data()), 0);
  // Playback has to finish before the files are removed, and rmdir works only on an empty
  // directory.
  plat::audio_wait_idle(5000);
  for (const std::string& f : Wavs(dir)) std::remove(f.c_str());
  rmdir(dir.c_str());
}

TEST_F(CoreTest, BackBufferFollowsTheScreenSizeWithItsOwnAllocator) {
  InitCore();
  // A drawing surface of 32 bits under a 16-bit UI needs a back buffer; the
  // engine then switches to the heap model while the buffer came from the host.
  DefaultParams(TMQ_CF_NO_WORKER | (uint32_t{TMQ_MEM_HEAP} << TMQ_CF_MEMORY_SHIFT));
  // Replaces just the depth field with 32; the flags and the memory model set above stay as they
  // are.
  params_.createFlags = (params_.createFlags & ~uint32_t{TMQ_CF_DEPTH_MASK}) | (32u << TMQ_CF_DEPTH_SHIFT);
  ASSERT_EQ(tmq_hc_Create(ctx_, &params_, RecordProgress, RecordStage), 0);
  ASSERT_NE(core_->backBuffer, nullptr);
  EXPECT_EQ(core_->portApi.alloc, &tmq_port_HeapAlloc);
  const int hostBlocks = g_liveBlocks.load();
  // The table's alloc and free are now the heap's, but the existing buffer is the host's. Resizing
  // must use the buffer's own allocator, or the host count would change and the heap would be
  // given a foreign block.
  EXPECT_EQ(tmq_port_SetScreenSize(480, 800), 0);
  EXPECT_EQ(core_->backBufferWidth, 480);
  EXPECT_EQ(core_->backBufferHeight, 800);
  EXPECT_EQ(g_liveBlocks.load(), hostBlocks) << "old buffer back to the host, new one from the host";
  tmq_hc_Destroy(ctx_);
  tmq_hc_ReleaseCore(ctx_);
  // The core record came from the host too, so it must also go back through the host's free
  // although the table now names the heap.
  EXPECT_EQ(g_liveBlocks.load(), 0);
}
