// The user-data file layer: paths in the user-data folder, opening with
// creation, writing a header last, whole-file copy, backup and restore,
// whole-file reading.
//
// A file opened for writing is never changed in place: the layer writes a
// copy beside it (the platform's temporary name, holding the old bytes when
// the mode keeps them), and closing flushes and fsyncs the copy and renames
// it over the file. A power cut or any failed step (the copy, a write, a
// seek, the flush at close, the fsync, the rename) therefore leaves the old
// file as it was. All reads and writes go through the platform table's file
// slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "userdata/file/ud_header.h"

struct TmqCore;

// An open user-data file (opaque to callers).
struct TmqUdFile;

// Paths hold at most this many bytes; a path that would be longer is refused
// rather than cut (a cut name would reach another file).
inline constexpr size_t kUdPathCapacity = 128;

// folder + "\" + name into out (kUdPathCapacity bytes); false when it does not fit.
bool tmq_ud_JoinPath(char* out, const char* folder, size_t folderLength, const char* name);
// The user-data folder of the core's state and its length; null without a
// state or with an empty folder.
const char* tmq_ud_UserFolder(size_t* length);

// Opens a file by full path with a C mode string ("rb", "rb+", "wb", "wb+",
// "ab"...); null when it cannot be opened. A writable mode asks the
// write-permission hook first.
TmqUdFile* tmq_ud_OpenPath(const char* path, const char* mode);
TmqUdFile* tmq_ud_OpenInFolder(const char* folder, size_t folderLength, const char* name, const char* mode);
TmqUdFile* tmq_ud_Open(const char* name, const char* mode);
// Opens for update, creating the file when missing. Zeroes the first 100 bytes
// of the caller's header and, for a new file, writes the creation time text at
// byte 64. The header is not read. Null when an existing file cannot be
// opened for update (e.g. no room for its copy): it is not replaced by a new one.
TmqUdFile* tmq_ud_OpenOrCreate(const char* name, uint8_t* header);
TmqUdFile* tmq_ud_OpenOrCreateInFolder(const char* folder, size_t folderLength, const char* name, uint8_t* header);

// C stdio meaning, through the platform table. A short write or a failed seek
// marks the file failed: closing then drops the new copy.
size_t tmq_ud_Read(void* buffer, size_t size, size_t count, TmqUdFile* file);
size_t tmq_ud_Write(const void* buffer, size_t size, size_t count, TmqUdFile* file);
int tmq_ud_Seek(TmqUdFile* file, int32_t offset, int origin);
int32_t tmq_ud_Tell(TmqUdFile* file);
// Length of the file (the position is left at the end); -1 on failure.
int32_t tmq_ud_Length(TmqUdFile* file);
// Closes; a written file replaces the old one now. 0, or 34 when the new file
// could not be committed (the old one stays).
int tmq_ud_Close(TmqUdFile* file);
// Closes without committing: the old file stays as it was.
void tmq_ud_Abandon(TmqUdFile* file);
// Whether the file was opened writable / created by this open.
bool tmq_ud_IsWritable(const TmqUdFile* file);
bool tmq_ud_WasCreated(const TmqUdFile* file);

// Stamps (creation time at 64 when empty, last write time at 80), builds and
// writes the header at offset 0, then closes the file; the close status.
int tmq_ud_WriteHeaderStamped(TmqUdFile* file, uint8_t* header, const char* kindName, uint32_t length,
                              uint32_t versionA, uint32_t versionB);
// The same without the stamps (synchronisation form).
int tmq_ud_WriteHeader(TmqUdFile* file, uint8_t* header, const char* kindName, uint32_t length, uint32_t versionA,
                       uint32_t versionB);

// Reads the first `length` bytes of an open file into buffer (zeroed first)
// and checks them as an old header of the expected name, version not tested.
// 1 valid, else 0.
int tmq_ud_ReadOldHeader(TmqUdFile* file, uint8_t* buffer, size_t length, const TmqUdOldExpected* expected);

// Copies a whole file (full paths): 0, -1, 3, 34, 35, 201 or 202. The
// destination is replaced only when the whole source was read and written.
int tmq_ud_CopyFile(const char* source, const char* destination);
// Backup kinds.
enum : int {
  kUdBackupAddressBook = 1,
  kUdBackupRouteSchemes = 2,
  kUdBackupOftenUsed = 3,
  kUdBackupHisTrack = 4,
  kUdBackupHisPosition = 5,
  kUdBackupRoutePlanning = 6,  // "BK_" + name
  kUdBackupAvoidedRoads = 7,   // "BKAvoidedRoads.qvd"
};
inline constexpr const char* kUdSharedBackupName = "ZCloudTmp.qvd";
inline constexpr const char* kUdAvoidedRoadsBackupName = "BKAvoidedRoads.qvd";
// Backup (non-zero) or restore of a file of the user-data folder; 0, -1 or a
// copy status. A restore from the shared backup file is refused (-1) unless
// the last backup onto it was of the same kind.
int tmq_ud_BackupOrRestore(const char* name, int kind, int backup);
// The shared backup owner (bits 25 to 30 of the core's flag word).
int tmq_ud_SharedBackupOwner();

// Which allocator holds a whole-file buffer.
enum : int { kUdHeapData = 1, kUdHeapPlatform = 2 };
// Reads a whole file (full path) into a buffer it allocates: 0, 3, 35, 201,
// 202 or 215 (empty file).
int tmq_ud_ReadWholeFile(const char* path, uint8_t** buffer, int32_t* length, int* heap);
void tmq_ud_FreeWholeFile(uint8_t* buffer, int heap);

// Keeps a file found corrupt aside ("<name>.bad") before a default is written
// over it; true when moved or absent.
bool tmq_ud_SetAside(const char* path);
bool tmq_ud_SetAsideInUserFolder(const char* name);

// The optional write-permission hook (platform table slot 27): true when the
// operation may write.
bool tmq_ud_MayWrite();
using TmqUdWriteHookFn = int (*)(TmqCore* core);  // -1 refuses
