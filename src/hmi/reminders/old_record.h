// The older record header of "NaviUpdateInfo.qvd" and "NaviBackupTip.qvd":
// an MD5 digest of the rest of the record, its length, a magic word, a name
// and a kind word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hmi_old_record {
inline constexpr int kDigest = 0;  // 16 bytes over bytes 16 .. length-1
inline constexpr int kDigestSize = 16;
inline constexpr int kLength = 16;  // u32
inline constexpr int kMagic = 20;   // u32
inline constexpr int kName = 24;    // char[32]
inline constexpr int kNameSize = 32;
inline constexpr int kKind = 56;  // u32: 2 sealed with kind argument 1, else 1
inline constexpr int kZero = 60;  // u32
inline constexpr int kHeaderSize = 64;
inline constexpr uint32_t kMagicValue = 0x012F0A8F;
}  // namespace hmi_old_record

// Fills the header of a record of size bytes; nothing below 17 bytes.
void tmq_hmi_SealRecord(uint8_t* record, size_t size, int kind);
// Reads size bytes of an old-form record from path into buffer; 1 when the
// whole record was there and its digest holds, else 0.
int tmq_hmi_ReadCheckedRecord(const char* path, uint8_t* buffer, size_t size);
// The digest test of a record in memory.
int tmq_hmi_RecordDigestHolds(const uint8_t* record, size_t size);
