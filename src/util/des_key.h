// The built-in 64-bit key of the files the system stores enciphered
// (configuration container, start-up resources, string resources, colour
// resources, thematic tables). It is part of those files' format: the engine's
// decipher routine and the tools that write the files take it from here.
//
// The key is built from two 32-bit words, each written little-endian, the
// first word first. It is also the default of the key setting
// (tmq_des_SetBuiltinKey); keep the value only here.
#pragma once

#include <cstdint>

namespace navi_formats {

inline constexpr uint32_t kDesKeyWord0 = 0x4C51564Eu;
inline constexpr uint32_t kDesKeyWord1 = 0x2B3D7A19u;

inline void DesBuiltinKey(uint8_t out[8]) {
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<uint8_t>(kDesKeyWord0 >> (8 * i));
    out[4 + i] = static_cast<uint8_t>(kDesKeyWord1 >> (8 * i));
  }
}

}  // namespace navi_formats
