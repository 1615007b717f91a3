// In-memory WAV images handed to the OS-service object's players: the call
// carries no size, so the header must bound what is read.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/core_fixture.h"
#include "core/os_services.h"
#include "platform/config.h"
#include "util/byte_io.h"

using coretest::CoreTest;

namespace {

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { wr_u32(&v.at(at + 3) - 3, x); }

// A canonical 8 kHz mono 16-bit image with `samples` samples, exactly as long
// as its header says (so any read past it is caught).
std::vector<uint8_t> Wave(uint32_t samples) {
  std::vector<uint8_t> v;
  ByteWriter w(&v);
  w.bytes("RIFF", 4);
  w.u32(uint32_t(36 + samples * 2));
  w.bytes("WAVEfmt ", 8);
  w.u32(16);
  w.u16(1);
  w.u16(1);
  w.u32(8000);
  w.u32(16000);
  w.u16(2);
  w.u16(16);
  w.bytes("data", 4);
  w.u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) w.u16(uint16_t(i * 300));
  return v;
}

}  // namespace

TEST(WaveImage, HeaderBoundsTheImage) {
  struct Case {
    const char* what;
    size_t at;      // byte to change (SIZE_MAX: none)
    uint32_t word;  // written as 32 bits at `at`
    bool ok;
  };
  const Case cases[] = {
      {"canonical", SIZE_MAX, 0, true},
      {"data length far beyond the image", 40, 0x7FFFFFF0u, false},
      {"data length just past the RIFF size", 40, 201, false},
      {"RIFF size too small for the data", 4, 36 + 199, false},
      {"RIFF size below the header", 4, 20, false},
      {"RIFF size with trailing chunks", 4, 36 + 200 + 64, true},
      {"format chunk of 18 bytes moves the data", 16, 18, false},
      {"not RIFF", 0, 0x46464952u + 1, false},
      {"no data chunk at byte 36", 36, 0x5453494Cu /* LIST */, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> w = Wave(100);
    if (c.at != SIZE_MAX) Put32(w, c.at, c.word);
    uint32_t length = 0;
    EXPECT_EQ(tmq_port_WaveImageLength(w.data(), &length), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(length, 200u) << c.what;
    }
  }
  EXPECT_FALSE(tmq_port_WaveImageLength(nullptr, nullptr));

  // The cap: the header alone is read, so a 44-byte image can claim any length.
  std::vector<uint8_t> h = Wave(0);
  Put32(h, 4, 36 + TMQ_WAVE_MAX_DATA);
  Put32(h, 40, TMQ_WAVE_MAX_DATA);
  EXPECT_TRUE(tmq_port_WaveImageLength(h.data(), nullptr));
  Put32(h, 4, 36 + TMQ_WAVE_MAX_DATA + 2);
  Put32(h, 40, TMQ_WAVE_MAX_DATA + 2);
  EXPECT_FALSE(tmq_port_WaveImageLength(h.data(), nullptr));
}

TEST_F(CoreTest, PlayersRefuseMalformedImagesWithoutReadingPastThem) {
  plat::set_config_value("audio", "none");
  InitCore();
  // A header claiming 2 GB over a 44-byte image: refused, nothing read past it
  // (the sanitizer would stop the test otherwise).
  std::vector<uint8_t> lying = Wave(0);
  Put32(lying, 4, 0x7FFFFFFF);
  Put32(lying, 40, 0x7FFFFFF0u);
  EXPECT_EQ(tmq_port_PlayWaveMemory(lying.data()), -1);
  EXPECT_EQ(tmq_port_PlayWaveOnce(lying.data(), 0xFFFF), -1);
  EXPECT_EQ(tmq_port_GetOsServices()->waveOut, nullptr) << "no device left open for a refused image";

  // A sound image exactly as long as its header says plays in both players.
  std::vector<uint8_t> good = Wave(400);
  EXPECT_EQ(tmq_port_PlayWaveMemory(good.data()), 0);
  EXPECT_EQ(tmq_port_PlayWaveMemory(nullptr), 0);
  EXPECT_EQ(tmq_port_PlayWaveOnce(good.data(), 0x8000), 0);
  EXPECT_NE(tmq_port_GetOsServices()->waveOut, nullptr);
  EXPECT_EQ(tmq_port_GetOsServices()->waveHeader.buffer_length, 800u);
  EXPECT_EQ(tmq_port_PlayWaveOnce(nullptr, 0), 0);
  EXPECT_EQ(tmq_port_GetOsServices()->waveOut, nullptr);
}
