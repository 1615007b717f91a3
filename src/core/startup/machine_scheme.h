// The unit's machine scheme: asked of the scheme library "Colvex" or read
// from the first line of "\\WINDOWS\\SYSINFO.TXT" ("SID = <scheme>"), and the
// check that the scheme's plug-in file exists in the program folder.
#pragma once

#include <cstdint>
#include <cstdio>

// Argument record of the scheme library's GetSchemID, passed by value: 512
// reserved bytes, the record kind (1), its size word (128), the address of the
// caller's 64-byte UTF-16 buffer (a full 64-bit word in this build) and the
// buffer's capacity in characters (32).
struct TmqSchemeIdArgs {
  uint8_t reserved[512];
  uint32_t kind;
  uint32_t sizeWord;
  uint64_t buffer;
  uint32_t capacity;
  uint32_t spare;
};
static_assert(sizeof(TmqSchemeIdArgs) == 536);
using TmqGetSchemIdFn = int (*)(TmqSchemeIdArgs args);

inline constexpr int TMQ_SCHEME_BUFFER_SIZE = 32;  // GBK bytes of the caller's buffer

// 1 when a scheme was found and its plug-in file "<folder>\\V<digit><scheme>SCH.DLL"
// exists; the scheme's GBK name is in `scheme` (32 bytes).
int tmq_sys_FindSchemePlugin(const char* programFolder, char* scheme);
// 1 when the scheme library delivered a name into the 32-character buffer.
int tmq_sys_GetSchemeId(char16_t* buffer);
// 1 when the system text file names a scheme (into a 32-character buffer).
int tmq_sys_ReadSysInfoSid(char16_t* buffer);
// Line reader and parser of the system text file.
int tmq_sys_ReadLine(char* buffer, int length, int ignored, FILE* file);
void tmq_sys_SplitKeyValue(char* line, char* key, char* value);
char* tmq_sys_TrimWord(char* text);
