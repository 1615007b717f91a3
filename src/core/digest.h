// MD5 (RFC 1321) and the record identifiers of user-data records.
#pragma once

#include <cstddef>
#include <cstdint>

struct TmqMd5Context {
  uint32_t state[4];
  uint32_t count[2];  // bit length, low word first
  uint8_t buffer[64];
};

uint8_t* tmq_util_Md5(const void* data, int32_t length, uint8_t digest[16]);
void tmq_util_Md5Init(TmqMd5Context* context);
void tmq_util_Md5Update(TmqMd5Context* context, const void* data, uint32_t length);
void tmq_util_Md5Final(uint8_t digest[16], TmqMd5Context* context);
void tmq_util_Md5Transform(uint32_t state[4], const uint8_t block[64]);
int tmq_util_Md5Check(const void* data, int32_t length, const uint8_t stored[16]);
uint8_t* tmq_util_Md5Parts(const void* const* buffers, const int32_t* lengths, int32_t count,
                           uint8_t digest[16]);
int tmq_util_Md5PartsCheck(const void* const* buffers, const int32_t* lengths, int32_t count,
                           const uint8_t stored[16]);
uint8_t* tmq_util_Md5FileRange(void* file, int32_t offset, int32_t length, uint8_t digest[16]);
int tmq_util_Md5FileRangeCheck(void* file, int32_t offset, int32_t length, const uint8_t stored[16]);

// The unit identifier text kept in the HMI-core state ("" before creation).
const char* tmq_hc_GetDeviceIdText();
// stampOut receives 15 bytes: 14 digits YYYYMMDDhhmmss and a terminator.
uint32_t tmq_hc_MakeRecordId(char* stampOut, const void* data, uint32_t length);
uint32_t tmq_hc_MakeRecordId2(const char* name, const void* data, uint32_t length);
