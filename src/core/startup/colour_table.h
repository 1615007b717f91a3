// The display colour table of a resource set: "NaviColor.dll",
// "NaviColor<set>.dll" or the scheme's "COLOR<scheme>.dll" in the resource
// folder, a 32-byte header whose word at byte 16 counts 4-byte colour
// entries, then the entries enciphered in 8-byte blocks with the built-in key.
#pragma once

#include <cstddef>
#include <cstdint>

namespace colour_file {
inline constexpr int kHeaderSize = 32;
inline constexpr int kCount = 16;  // uint32: number of 4-byte entries
inline constexpr int kEntrySize = 4;
inline constexpr int kBlock = 8;
}  // namespace colour_file

// Configuration fields of the file name (byte positions).
inline constexpr int TMQ_CFG_PROGRAM_ROOT = 640;  // 128-byte GBK path
inline constexpr int TMQ_CFG_SCHEME = 164;        // 32-byte scheme name
inline constexpr int TMQ_CFG_SCHEME_FILES = 215;  // 1: resource files follow the scheme
inline constexpr int TMQ_CFG_SCHEME_PLUGIN = 1261;

// The HMI state's colour table that loads fill (entries of 32 bits).
void tmq_hmi_SetColourTable(uint32_t* table, int32_t capacity);

// The file name of set `set`; -1 when it does not fit the buffer.
int tmq_hmi_ColourTableFileName(int set, char* buffer, int32_t capacity);

// Deciphers a colour table file's bytes into table: the number of entries
// taken, or -1 when the header is short, the count exceeds the table or the
// enciphered payload is not all there (the table is then left unchanged).
int32_t tmq_hmi_DecodeColourTable(const uint8_t* data, size_t size, uint32_t* table, int32_t capacity);

// Loads the colour table of a display resource set into the installed table;
// answers 0 (a missing or damaged file leaves the table as it was).
int tmq_hmi_LoadColourTable(int set);
