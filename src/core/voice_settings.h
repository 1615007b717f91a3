// The voice settings record: six 32-bit words exchanged whole through the
// voice-prompt module's table (slots 0 and 1) and read by the text-to-speech
// wrapper and the prompt player. The core keeps it beside the module tables, as
// the start-up shell fills it in through the table.
#pragma once

#include <cstdint>

struct TmqVoiceSettings {
  int16_t speed;              // text-to-speech parameter 1282; default 0
  int16_t volume;             // text-to-speech parameter 1284; default 32767
  int32_t speakerBufferSize;  // 0: the single-file speech resources
  int32_t extraPlayTime;      // ms added to the play time of every rendered prompt
  uint16_t leadingSilence;    // KB of silence before every rendered prompt and the chime
  uint16_t trailingSilence;   // KB of silence behind them
  int32_t heapSize;           // work memory of the speech kit; default 128000
  int32_t cacheHeaderSize;    // default 1032
};
static_assert(sizeof(TmqVoiceSettings) == 24, "the voice settings record is six words");
