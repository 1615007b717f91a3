/*
 * Converts between coordinate pairs and 22-digit codes by XORing both coordinates with one 32-bit
 * mask, computed from a seed, the code's leading 24-bit group and a subtrahend. XOR undoes itself,
 * so decoding rebuilds the same mask and needs the seed and subtrahend used for encoding. The map
 * decoder gets that subtrahend from an installed callback, the map encoder from its caller.
 */
#include "util/coordcode.h"

#include <atomic>
#include <cstdio>

#include "util/byte_io.h"

namespace {

std::atomic<TmqMapCodeSumFn> g_sum_source{nullptr};

// Reads the three groups: characters 1-6, 7-14 and 15-22.
void ReadGroups(const char* code, uint32_t* k, uint32_t* u, uint32_t* v) {
  *k = *u = *v = 0;
  if (!code) return;
  // Measures the text first so that no group starts beyond the terminator. A 10-character code
  // fills k, gives u four digits and leaves v at 0.
  size_t len = 0;
  while (len < 22 && code[len]) ++len;
  *k = tmq_util_HexValue(code, 6);
  if (len > 6) *u = tmq_util_HexValue(code + 6, 8);
  if (len > 14) *v = tmq_util_HexValue(code + 14, 8);
}

uint32_t Mix(uint32_t seed, uint32_t k, uint32_t sub) { return k * kTmqCodeMulK + seed * kTmqCodeMulSeed - sub; }

void Write(uint32_t k, uint32_t u, uint32_t v, char* out) {
  std::snprintf(out, 23, "%06X%08X%08X", k & 0xFFFFFFu, u, v);
}

}  // namespace

uint32_t tmq_util_HexValue(const char* text, int32_t digits) {
  uint32_t v = 0;
  if (!text) return 0;
  // A skipped character still uses up one of the digits: "1G2" read with digits = 3 gives 0x12.
  for (int32_t i = 0; i < digits && text[i]; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') v = v * 16 + uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f') v = v * 16 + uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = v * 16 + uint32_t(c - 'A' + 10);
  }
  return v;
}

int32_t tmq_hc_DecodePluginCodeRaw(uint32_t seed, const char* code, int32_t* x, int32_t* y) {
  uint32_t k, u, v;
  ReadGroups(code, &k, &u, &v);
  const uint32_t m = Mix(seed, k, kTmqCodeSubPlugin);
  if (x) *x = static_cast<int32_t>(m ^ u);
  if (y) *y = static_cast<int32_t>(m ^ v);
  return 0;
}

uint32_t tmq_util_MapCodeSum(const uint8_t* h, size_t size) {
  static const size_t kOffsets[9] = {128, 132, 140, 144, 148, 152, 160, 164, 172};
  // The last word covers bytes 172 and 173, hence 174.
  if (!h || size < 174) return 0;
  uint32_t sum = 0;
  const ByteSpan header(h, size);
  for (size_t off : kOffsets) sum += header.u16(static_cast<int64_t>(off));
  return sum;
}

void tmq_hc_SetMapCodeSumSource(TmqMapCodeSumFn fn) { g_sum_source.store(fn); }

int32_t tmq_hc_DecodeMapCode(uint32_t seed, const char* code, int32_t* x, int32_t* y) {
  uint32_t k, u, v;
  ReadGroups(code, &k, &u, &v);
  // Loaded once so that the null test and the call see the same pointer.
  const TmqMapCodeSumFn fn = g_sum_source.load();
  const uint32_t m = Mix(seed, k, fn ? fn() : 0);
  if (x) *x = static_cast<int32_t>(m ^ u);
  if (y) *y = static_cast<int32_t>(m ^ v);
  return 0;
}

char* tmq_util_EncodePluginCode(uint32_t seed, uint32_t k, int32_t x, int32_t y, char* out) {
  if (!out) return out;
  // Only six digits are written for k, so the mask must come from the same 24 bits the decoder
  // will read.
  k &= 0xFFFFFFu;
  const uint32_t m = Mix(seed, k, kTmqCodeSubPlugin);
  Write(k, static_cast<uint32_t>(x) ^ m, static_cast<uint32_t>(y) ^ m, out);
  return out;
}

char* tmq_util_EncodeMapCode(uint32_t seed, uint32_t sum, uint32_t k, int32_t x, int32_t y, char* out) {
  if (!out) return out;
  k &= 0xFFFFFFu;
  const uint32_t m = Mix(seed, k, sum);
  Write(k, static_cast<uint32_t>(x) ^ m, static_cast<uint32_t>(y) ^ m, out);
  return out;
}
