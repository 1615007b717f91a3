// Speaks phrase texts into 16 kHz 16-bit mono samples through the system's
// speech kit (eSpeak NG).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voicepack {

// False when the speech kit cannot start with the voice.
bool synthesise(const std::u16string& text, const std::string& voice, std::vector<int16_t>* pcm);

}  // namespace voicepack
