// The OS-service object: the lock pool, in-memory sound playback, the wave-out
// volume and the one-shot wave-out player.
#include "core/os_services.h"

#include <cstring>

#include "core/core_block.h"
#include "platform/audio.h"

size_t tmq_port_GetOsServicesSize() { return sizeof(TmqOsServices); }

TmqOsServices* tmq_port_GetOsServices() {
  TmqContext* c = tmq_hc_GetContext();
  if (!c->getModule) return nullptr;
  return static_cast<TmqOsServices*>(c->getModule(c, TMQ_ID_OS_SERVICES));
}

plat::CriticalSection* tmq_port_AllocCriticalSection() {
  TmqOsServices* os = tmq_port_GetOsServices();
  if (!os) return nullptr;
  for (int i = 0; i < TMQ_LOCK_POOL_SIZE; ++i) {
    uint32_t bit = 1u << (i % 32);
    if (!(os->allocated[i / 32] & bit)) {
      os->allocated[i / 32] |= bit;
      return &os->sections[i];
    }
  }
  return nullptr;
}

void tmq_port_FreeCriticalSection(plat::CriticalSection* section) {
  TmqOsServices* os = tmq_port_GetOsServices();
  if (!os || !section) return;
  for (int i = 0; i < TMQ_LOCK_POOL_SIZE; ++i) {
    if (&os->sections[i] == section) {
      os->allocated[i / 32] &= ~(1u << (i % 32));
      return;
    }
  }
}

namespace {

uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool tmq_port_WaveImageLength(const uint8_t* wav, uint32_t* dataLength) {
  if (!wav) return false;
  // The call gives no size, so the image is bounded by its own header: the
  // canonical layout, a RIFF size that covers the data, and a sane length.
  if (std::memcmp(wav, "RIFF", 4) != 0 || std::memcmp(wav + 8, "WAVE", 4) != 0 ||
      std::memcmp(wav + 12, "fmt ", 4) != 0 || le32(wav + 16) != 16 || std::memcmp(wav + 36, "data", 4) != 0)
    return false;
  const uint32_t riff = le32(wav + 4);
  const uint32_t data = le32(wav + 40);
  if (data > TMQ_WAVE_MAX_DATA || riff < 36 || riff - 36 < data || riff - 36 > TMQ_WAVE_MAX_DATA + 1) return false;
  if (dataLength) *dataLength = data;
  return true;
}

int tmq_port_PlayWaveMemory(const uint8_t* wav) {
  if (!wav) return plat::play_sound(nullptr, 0, plat::kSoundAsync) ? 0 : -1;
  uint32_t data = 0;
  if (!tmq_port_WaveImageLength(wav, &data)) return -1;
  return plat::play_sound(wav, 44 + size_t{data}, plat::kSoundAsync) ? 0 : -1;
}

uint32_t tmq_port_GetWaveVolume() {
  uint32_t v = 0;
  if (plat::wave_out_get_volume(nullptr, &v) != plat::kMmNoError) return 0;
  return v & 0xFFFF;
}

int tmq_port_SetWaveVolume(uint32_t volume) {
  uint32_t v = (volume & 0xFFFF) * 0x10001u;
  return plat::wave_out_set_volume(nullptr, v) == plat::kMmNoError ? 0 : -1;
}

void tmq_port_CloseWaveOnce() {
  TmqOsServices* os = tmq_port_GetOsServices();
  if (!os || !os->waveOut) return;
  plat::wave_out_reset(os->waveOut);
  plat::wave_out_unprepare_header(os->waveOut, &os->waveHeader);
  plat::wave_out_close(os->waveOut);
  os->waveOut = nullptr;
}

int tmq_port_PlayWaveOnce(const uint8_t* wav, uint32_t volume) {
  TmqOsServices* os = tmq_port_GetOsServices();
  if (!os) return 0;
  tmq_port_CloseWaveOnce();
  if (!wav) return 0;
  uint32_t data = 0;
  if (!tmq_port_WaveImageLength(wav, &data)) return -1;
  std::memset(&os->waveHeader, 0, sizeof os->waveHeader);
  os->waveHeader.data = wav + 44;
  os->waveHeader.buffer_length = data;
  plat::WaveFormat fmt{};
  const uint8_t* f = wav + 20;
  fmt.format_tag = le16(f);
  fmt.channels = le16(f + 2);
  fmt.samples_per_sec = le32(f + 4);
  fmt.avg_bytes_per_sec = le32(f + 8);
  fmt.block_align = le16(f + 12);
  fmt.bits_per_sample = le16(f + 14);
  plat::WaveOut dev = nullptr;
  if (plat::wave_out_open(&dev, 0, &fmt, nullptr, 0) != plat::kMmNoError || !dev) return -1;
  os->waveOut = dev;
  uint32_t v = volume & 0xFFFF;
  plat::wave_out_set_volume(dev, v | v << 16);
  plat::wave_out_prepare_header(dev, &os->waveHeader);
  return plat::wave_out_write(dev, &os->waveHeader) == plat::kMmNoError ? 0 : -1;
}
