// Digests of file ranges and the record identifiers of user-data records. The
// MD5 steps themselves are the shared utilities' (util/md5.h) when that folder
// is built, else the core's own copy below.
#pragma once

#include <cstddef>
#include <cstdint>

#if __has_include("util/md5.h")
#include "util/md5.h"
#else
struct TmqMd5Context {
  uint32_t state[4];
  uint32_t count[2];  // bit length, low word first
  uint8_t buffer[64];
};
void tmq_util_Md5Init(TmqMd5Context* ctx);
void tmq_util_Md5Update(TmqMd5Context* ctx, const void* data, uint32_t length);
void tmq_util_Md5Final(uint8_t digest[16], TmqMd5Context* ctx);
void tmq_util_Md5Transform(uint32_t state[4], const uint8_t block[64]);
uint8_t* tmq_util_Md5(const void* data, int32_t length, uint8_t* out);
int32_t tmq_util_Md5Check(const void* data, int32_t length, const uint8_t* stored);
uint8_t* tmq_util_Md5Parts(const void* const* buffers, const int32_t* lengths, int32_t count, uint8_t* out);
int32_t tmq_util_Md5PartsCheck(const void* const* buffers, const int32_t* lengths, int32_t count,
                               const uint8_t* stored);
#endif

// Digest of length bytes of file from offset (reads through the platform
// table in chunks of at most 1024 bytes). Null for a null file or output, or a
// negative offset or length.
uint8_t* tmq_util_Md5FileRange(void* file, int32_t offset, int32_t length, uint8_t* out);
int32_t tmq_util_Md5FileRangeCheck(void* file, int32_t offset, int32_t length, const uint8_t* stored);

// The unit identifier text kept in the HMI-core state ("" before creation).
const char* tmq_hc_GetDeviceIdText();
// stampOut (15 bytes or null) receives the 14 digits YYYYMMDDhhmmss.
uint32_t tmq_hc_MakeRecordId(char* stampOut, const void* data, uint32_t length);
uint32_t tmq_hc_MakeRecordId2(const char* name, const void* data, uint32_t length);
