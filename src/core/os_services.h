// The host OS-service object (registry id 31): the pool of 128 critical
// sections every engine lock comes from, the one-shot wave-out player and
// in-memory sound playback with the wave-out volume.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio.h"
#include "platform/sync.h"

inline constexpr int TMQ_LOCK_POOL_SIZE = 128;

// Wave header of the one-shot player (the platform's wave-out header).
using TmqWaveHeader = plat::WaveHeader;

struct TmqOsServices {
  plat::WaveOut waveOut;  // open device of the one-shot player, null when closed
  TmqWaveHeader waveHeader;
  plat::CriticalSection sections[TMQ_LOCK_POOL_SIZE];
  uint32_t allocated[TMQ_LOCK_POOL_SIZE / 32];  // bit i of word i/32: section i taken
};

size_t tmq_port_GetOsServicesSize();
TmqOsServices* tmq_port_GetOsServices();
plat::CriticalSection* tmq_port_AllocCriticalSection();
void tmq_port_FreeCriticalSection(plat::CriticalSection* section);

// In-memory WAV files with the canonical 44-byte header ("RIFF", "WAVE", a
// 16-byte "fmt " chunk, then "data" with its length at byte 40).
// Longest sample data accepted (about three minutes of 48 kHz 16-bit stereo).
inline constexpr uint32_t TMQ_WAVE_MAX_DATA = 32u << 20;
// True when the header is canonical, the RIFF size covers the data and the
// data length is at most TMQ_WAVE_MAX_DATA; the data length goes to
// dataLength. Only the 44 header bytes are read.
bool tmq_port_WaveImageLength(const uint8_t* wav, uint32_t* dataLength);
// Both players refuse (-1) an image that fails that test.
int tmq_port_PlayWaveMemory(const uint8_t* wav);
uint32_t tmq_port_GetWaveVolume();
int tmq_port_SetWaveVolume(uint32_t volume);
int tmq_port_PlayWaveOnce(const uint8_t* wav, uint32_t volume);
// Closes the one-shot player's device (destruction).
void tmq_port_CloseWaveOnce();
