// MD5 message digest (RFC 1321).
#pragma once

#include <cstdint>

struct TmqMd5Context {
  uint32_t state[4];
  uint32_t count[2];  // bit length, low word first
  uint8_t buffer[64];
};

void tmq_util_Md5Init(TmqMd5Context* ctx);
void tmq_util_Md5Update(TmqMd5Context* ctx, const void* data, uint32_t length);
// Writes the digest and clears the context.
void tmq_util_Md5Final(uint8_t digest[16], TmqMd5Context* ctx);
void tmq_util_Md5Transform(uint32_t state[4], const uint8_t block[64]);
// Null when data or out is null or the length is negative (out untouched).
uint8_t* tmq_util_Md5(const void* data, int32_t length, uint8_t* out);
int32_t tmq_util_Md5Check(const void* data, int32_t length, const uint8_t* stored);
uint8_t* tmq_util_Md5Parts(const void* const* buffers, const int32_t* lengths, int32_t count, uint8_t* out);
int32_t tmq_util_Md5PartsCheck(const void* const* buffers, const int32_t* lengths, int32_t count,
                               const uint8_t* stored);
