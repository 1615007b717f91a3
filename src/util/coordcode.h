// Scrambled coordinate codes: 22 hexadecimal digits that hide a map position
// behind a key. The plug-in form depends on a seed only; the map form also on
// nine 16-bit words of the installed map data set's package header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/geo_types.h"

// Scrambling constants of this system, shared with whoever produces codes.
inline constexpr uint32_t kTmqCodeMulK = 0x9E3779B1u;     // M1, applied to k
inline constexpr uint32_t kTmqCodeMulSeed = 0x85EBCA77u;  // M2, applied to the seed
inline constexpr uint32_t kTmqCodeSubPlugin = 0x27D4EB2Fu;  // C, plug-in form
// Seeds the base service table passes for the two forms.
inline constexpr uint32_t kTmqPluginCodeSeed = 0x00C0FFEEu;
inline constexpr uint32_t kTmqMapCodeSeed = 0x0051A7E5u;

// Hexadecimal reading of up to `digits` characters; other characters are
// skipped without changing the value. Stops at the terminator.
uint32_t tmq_util_HexValue(const char* text, int32_t digits);

int32_t tmq_hc_DecodePluginCodeRaw(uint32_t seed, const char* code, int32_t* x, int32_t* y);

// The map-form subtrahend: the sum of the nine 16-bit words at byte offsets
// 128, 132, 140, 144, 148, 152, 160, 164 and 172 of a package header (0 when
// the header is shorter than 174 bytes).
uint32_t tmq_util_MapCodeSum(const uint8_t* header, size_t size);
// Source of the active map set's sum; the data engine installs it.
using TmqMapCodeSumFn = uint32_t (*)();
void tmq_hc_SetMapCodeSumSource(TmqMapCodeSumFn fn);
int32_t tmq_hc_DecodeMapCode(uint32_t seed, const char* code, int32_t* x, int32_t* y);

// Producers: writes 22 digits and a terminator (23 bytes).
char* tmq_util_EncodePluginCode(uint32_t seed, uint32_t k, int32_t x, int32_t y, char* out);
char* tmq_util_EncodeMapCode(uint32_t seed, uint32_t sum, uint32_t k, int32_t x, int32_t y, char* out);
