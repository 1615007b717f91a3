// The OS-service object: the lock pool, in-memory sound playback, the wave-out
// volume and the one-shot wave-out player.
#include "core/os_services.h"

#include <cstring>

#include "core/core_block.h"
#include "platform/audio.h"
#include "util/byte_io.h"

// Locks and the one-shot player keep their state in a single TmqOsServices object, looked up
// through the context on each call. A bitmap records which pooled sections are taken. Both
// playback paths pass an image through the same header check first, and the one-shot player closes
// its previous device before opening another.
size_t tmq_port_GetOsServicesSize() { return sizeof(TmqOsServices); }

TmqOsServices* tmq_port_GetOsServices() {
  TmqContext* c = tmq_hc_GetContext();
  if (!c->getModule) return nullptr;
  return static_cast<TmqOsServices*>(c->getModule(c, TMQ_ID_OS_SERVICES));
}

// Takes the lowest free section, or gives null when all are taken. Section 37, for example, is bit
// 5 of word 1. The section is handed out as it stands, with no initialisation here.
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

// Matches by address, so a pointer from outside the pool is ignored; only the bit is cleared.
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

// The canonical 44-byte WAVE image: RIFF header, a 16-byte "fmt " chunk, then "data".
constexpr size_t kWaveHeaderSize = 44, kRiffSize = 4, kRiffWave = 8, kFormatTag = 12, kFormatSize = 16,
                 kFormatBody = 20, kDataTag = 36, kDataSize = 40;

}  // namespace

bool tmq_port_WaveImageLength(const uint8_t* wav, uint32_t* dataLength) {
  if (!wav) return false;
  // The call gives no size, so the image is bounded by its own header: the
  // canonical layout, a RIFF size that covers the data, and a sane length.
  const ByteSpan h(wav, kWaveHeaderSize);
  if (std::memcmp(wav, "RIFF", 4) != 0 || std::memcmp(wav + kRiffWave, "WAVE", 4) != 0 ||
      std::memcmp(wav + kFormatTag, "fmt ", 4) != 0 || h.u32(kFormatSize) != 16 ||
      std::memcmp(wav + kDataTag, "data", 4) != 0)
    return false;
  const uint32_t riff = h.u32(kRiffSize);
  const uint32_t data = h.u32(kDataSize);
  // The RIFF size leaves out the first 8 bytes, so the header adds 36 to it: 1000 data bytes need
  // at least 1036. Testing for less than 36 first keeps the unsigned subtraction from wrapping.
  if (data > TMQ_WAVE_MAX_DATA || riff < 36 || riff - 36 < data || riff - 36 > TMQ_WAVE_MAX_DATA + 1) return false;
  if (dataLength) *dataLength = data;
  return true;
}

int tmq_port_PlayWaveMemory(const uint8_t* wav) {
  if (!wav) return plat::play_sound(nullptr, 0, plat::kSoundAsync) ? 0 : -1;
  uint32_t data = 0;
  if (!tmq_port_WaveImageLength(wav, &data)) return -1;
  return plat::play_sound(wav, kWaveHeaderSize + size_t{data}, plat::kSoundAsync) ? 0 : -1;
}

uint32_t tmq_port_GetWaveVolume() {
  uint32_t v = 0;
  // A failed query also reads as volume 0.
  if (plat::wave_out_get_volume(nullptr, &v) != plat::kMmNoError) return 0;
  return v & 0xFFFF;
}

int tmq_port_SetWaveVolume(uint32_t volume) {
  // Multiplying copies the low 16 bits into both halves, one per channel: 0x8000 becomes
  // 0x80008000.
  uint32_t v = (volume & 0xFFFF) * 0x10001u;
  return plat::wave_out_set_volume(nullptr, v) == plat::kMmNoError ? 0 : -1;
}

void tmq_port_CloseWaveOnce() {
  TmqOsServices* os = tmq_port_GetOsServices();
  if (!os || !os->waveOut) return;
  // Reset gives back a buffer still playing; only then can its header be unprepared and the device
  // closed.
  plat::wave_out_reset(os->waveOut);
  plat::wave_out_unprepare_header(os->waveOut, &os->waveHeader);
  plat::wave_out_close(os->waveOut);
  os->waveOut = nullptr;
}

int tmq_port_PlayWaveOnce(const uint8_t* wav, uint32_t volume) {
  TmqOsServices* os = tmq_port_GetOsServices();
  if (!os) return 0;
  // Closing comes first, so a null image simply stops playback, and the header is not cleared
  // while a device still uses it.
  tmq_port_CloseWaveOnce();
  if (!wav) return 0;
  uint32_t data = 0;
  if (!tmq_port_WaveImageLength(wav, &data)) return -1;
  std::memset(&os->waveHeader, 0, sizeof os->waveHeader);
  // Points into the caller's image without copying, so that memory must stay valid while it plays.
  os->waveHeader.data = wav + kWaveHeaderSize;
  os->waveHeader.buffer_length = data;
  plat::WaveFormat fmt{};
  ByteReader f(wav + kFormatBody, kWaveHeaderSize - kFormatBody);
  fmt.format_tag = f.u16();
  fmt.channels = f.u16();
  fmt.samples_per_sec = f.u32();
  fmt.avg_bytes_per_sec = f.u32();
  fmt.block_align = f.u16();
  fmt.bits_per_sample = f.u16();
  plat::WaveOut dev = nullptr;
  if (plat::wave_out_open(&dev, 0, &fmt, nullptr, 0) != plat::kMmNoError || !dev) return -1;
  // Stored before the write, so that a later close still releases the device if the write fails.
  os->waveOut = dev;
  uint32_t v = volume & 0xFFFF;
  plat::wave_out_set_volume(dev, v | v << 16);
  plat::wave_out_prepare_header(dev, &os->waveHeader);
  return plat::wave_out_write(dev, &os->waveHeader) == plat::kMmNoError ? 0 : -1;
}
