// Temporary placeholders of services not written yet; each moves to its own
// source file when done.
#include "platform/platform.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace plat {
// Answers the sound calls with fixed values and ignores the arguments: the wave_out functions
// return 0 and the others false. Nothing is written through the pointers, so callers can't count
// on an opened device or a volume being filled in. No callback runs and no done event is
// signalled, so code waiting for playback to finish gets no notice from here.
uint32_t wave_out_open(WaveOut* out, uint32_t device_id, const WaveFormat* format, WaveOutCallback callback, uintptr_t user, Handle done_event) { return {}; }
uint32_t wave_out_prepare_header(WaveOut device, WaveHeader* header) { return {}; }
uint32_t wave_out_unprepare_header(WaveOut device, WaveHeader* header) { return {}; }
uint32_t wave_out_write(WaveOut device, WaveHeader* header) { return {}; }
uint32_t wave_out_reset(WaveOut device) { return {}; }
uint32_t wave_out_pause(WaveOut device) { return {}; }
uint32_t wave_out_restart(WaveOut device) { return {}; }
uint32_t wave_out_close(WaveOut device) { return {}; }
uint32_t wave_out_get_num_devs() { return {}; }
uint32_t wave_out_get_volume(WaveOut device, uint32_t* volume) { return {}; }
uint32_t wave_out_set_volume(WaveOut device, uint32_t volume) { return {}; }
bool play_sound(const void* wav, size_t size, uint32_t flags) { return false; }
bool sound_playing() { return false; }
bool audio_wait_idle(uint32_t timeout_ms) { return false; }
}  // namespace plat
