// Resource-layer files: plain files, sub-files (byte ranges of a container,
// which is how members of mounted archives are read), path normalisation and
// the folder prefixes that turn an engine path into an archive member name.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t { TQHML_FILE_PLAIN = 1, TQHML_FILE_SUB = 2 };

struct TmqHmlFile {
  uint32_t kind;
  size_t (*read)(void* buffer, size_t item_size, size_t count, TmqHmlFile* f);
  int32_t (*close)(TmqHmlFile* f);
  int32_t (*seek)(TmqHmlFile* f, int32_t offset, int32_t origin);
  int32_t (*tell)(TmqHmlFile* f);
  int32_t (*size)(TmqHmlFile* f);
  size_t (*write)(const void* buffer, size_t item_size, size_t count, TmqHmlFile* f);  // may be null
  int32_t (*flush)(TmqHmlFile* f);                                                      // may be null
  void* priv;
};

TmqHmlFile* tmq_hml_OpenRawFile(const char* path, const char* mode);
TmqHmlFile* tmq_hml_OpenRawFileLocked(const char* path, const char* mode);
TmqHmlFile* tmq_hml_OpenSubFile(const char* container, uint64_t start, int32_t size);
TmqHmlFile* tmq_hml_Open(const char* path);
TmqHmlFile* tmq_hml_OpenLocked(const char* path);
int32_t tmq_hml_IsWriteMode(const char* mode);
size_t tmq_hml_Read(void* buffer, size_t item_size, size_t count, TmqHmlFile* f);
size_t tmq_hml_Write(const void* buffer, size_t item_size, size_t count, TmqHmlFile* f);
int32_t tmq_hml_Seek(TmqHmlFile* f, int32_t offset, int32_t origin);
int32_t tmq_hml_Tell(TmqHmlFile* f);
int32_t tmq_hml_GetSize(TmqHmlFile* f);
int32_t tmq_hml_Flush(TmqHmlFile* f);
int32_t tmq_hml_CloseLocked(TmqHmlFile* f);
char* tmq_hml_ReadLine(char* buffer, int32_t capacity, TmqHmlFile* f);

char* tmq_hml_NormalizePath(char* text);
int32_t tmq_hml_AddPrefix(const char* folder);
int32_t tmq_hml_StripPrefix(char* path);

// Names of a mounted archive's members, for listing a folder of it. The
// callback gets the member name as stored and its size; a non-zero answer stops.
// Returns the first non-zero callback answer, else 0; -1 for a bad slot.
// Directory listing of the mounted archives: the members directly in a folder
// (an engine path, normalised and stripped like tmq_hml_Open's) whose names
// match a wildcard pattern ('*', '?', case-insensitive; null: all). A member
// of a later archive hides one of the same name in an earlier archive. The
// callback gets the name (as stored, without folder) and the size; a non-zero
// answer stops the listing. Returns the number of members reported.
int32_t tmq_hml_FindMembers(const char* folder, const char* pattern,
                            int32_t (*callback)(const char* name, uint32_t size, void* user), void* user);

int32_t tmq_hml_ForEachMember(int32_t archive_index,
                              int32_t (*callback)(const char* name, uint32_t size, void* user), void* user);
