// The machine-scheme record "SYSINFO.qvd": exactly 18 bytes, little-endian, a
// 16-bit kind and a zero-padded 16-byte scheme name. The selector writes it;
// the scheme library and the plug-in read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct TmqSysInfoRecord {
  uint16_t kind;    // 0 chosen with the selector, 1 fixed, 2 accepted like 0; 3 and above invalid
  char scheme[16];  // zero-terminated inside the field
};

inline constexpr size_t TMQ_SYSINFO_RECORD_SIZE = 18;
inline constexpr size_t TMQ_SYSINFO_KIND_OFFSET = 0;
inline constexpr size_t TMQ_SYSINFO_SCHEME_OFFSET = 2;
inline constexpr size_t TMQ_SYSINFO_SCHEME_SIZE = 16;
inline constexpr uint16_t TMQ_SYSINFO_KIND_CHOSEN = 0;
inline constexpr uint16_t TMQ_SYSINFO_KIND_FIXED = 1;
inline constexpr uint16_t TMQ_SYSINFO_KIND_MAX = 2;

// The four machine schemes in the selector's button order.
inline constexpr int TMQ_SCHEME_COUNT = 4;
// The scheme name of a selector choice; any choice but 1, 2 or 3 gives the first.
const char* tmq_scheme_NameForChoice(int choice);

// 1 when the bytes are a valid record: exactly 18 bytes, kind at most 2, a name
// terminated inside its field that holds "D00" and "G00". *out is filled only
// then.
int tmq_scheme_ParseSysInfo(const uint8_t* data, size_t size, TmqSysInfoRecord* out);
// The 18 bytes of a record with the kind and the name (cut to 15 characters,
// zero-padded).
std::array<uint8_t, TMQ_SYSINFO_RECORD_SIZE> tmq_scheme_EncodeSysInfo(uint16_t kind, const char* scheme);
