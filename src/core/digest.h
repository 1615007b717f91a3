// Digests of file ranges and the record identifiers of user-data records. The
// MD5 steps themselves are the shared utilities' (util/md5.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/md5.h"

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
