// Files with the head unit's paths.
//
// Path forms accepted by every function here (UTF-8 or UTF-16):
// - unit paths: backslashes (or slashes) from a drive-less root, e.g.
//   "\\Storage Card\\NaviResFile\\x.qvd" or "\\WINDOWS\\SYSINFO.TXT". They map to
//   the same folders under the device root (config.h): <device root>/Storage
//   Card/NaviResFile/x.qvd, unless the first folder has a mount of its own
//   (add_mount). "." and ".." are resolved inside the unit path and never leave
//   the root.
// - host paths: starting with '/' whose first folder exists at the host's root
//   ("/tmp/…", what module_host_path returns); backslashes after the start are
//   taken as separators. A leading '/' before a folder the host root lacks
//   ("/WINDOWS/x") is a unit path written with slashes.
// - relative paths: against the current directory of the process.
// Every component that exists is matched without regard to ASCII case, so
// "\\windows\\sysinfo.txt" finds "WINDOWS/SYSINFO.TXT"; missing components (a
// file being created) keep the spelling given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace plat {

// Host path for a path of any of the forms above; empty for an empty path.
PLAT_API std::string to_host_path(const char* path);
PLAT_API std::string to_host_path(const char16_t* path);

// Host path of the file `name` inside `folder` (any of the forms above); empty
// when the folder is empty or null.
inline std::string host_path_in(const char* folder, const char* name) {
  if (folder == nullptr || folder[0] == 0) return std::string();
  std::string path = to_host_path(folder);
  if (path.empty()) return path;
  if (path.back() != '/') path += '/';
  return path + name;
}

// Unit path for a host path: inside a mount "\\<mount>\\…", inside the device
// root "\\…" (backslashes); any other host path unchanged.
PLAT_API std::string to_unit_path(const std::string& host_path);

// Maps the unit root folder name (first component, e.g. "Storage Card") to a host
// folder instead of <device root>/<name>. Also set by NAVI_MOUNTS
// ("Storage Card=/media/card;SDMEM=/tmp/sd").
PLAT_API void add_mount(const char* unit_root, const char* host_folder);
PLAT_API void clear_mounts();

// fopen with a unit path. Mode letters r, w, a, +, b are kept; the unit's t (text,
// same as binary here), c and n (commit flags) are accepted and dropped; anything
// else fails with kErrorInvalidParameter. Null on failure with last_error() set.
PLAT_API FILE* file_open(const char* path, const char* mode);
PLAT_API FILE* file_open(const char16_t* path, const char16_t* mode);

// Size of an open file / of a file by name; -1 on failure.
PLAT_API int64_t file_size(FILE* file);
PLAT_API int64_t file_size(const char* path);

// File attribute bits (head-unit numbering).
enum : uint32_t {
  kAttributeReadOnly = 0x01,
  kAttributeHidden = 0x02,
  kAttributeDirectory = 0x10,
  kAttributeNormal = 0x80,
};
inline constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// kInvalidAttributes when the path does not exist. Names starting with '.' are
// reported hidden.
PLAT_API uint32_t file_attributes(const char* path);
PLAT_API bool file_exists(const char* path);       // a file or a folder
PLAT_API bool directory_exists(const char* path);

PLAT_API bool delete_file(const char* path);
// Fails with kErrorAlreadyExists when the target exists (the unit's move).
PLAT_API bool rename_file(const char* from, const char* to);
// Replaces an existing target (atomic on one file system).
PLAT_API bool rename_file_replace(const char* from, const char* to);
// Copies a file; with fail_if_exists, an existing target is an error.
PLAT_API bool copy_file(const char* from, const char* to, bool fail_if_exists);
// Creates one folder (the parent must exist); kErrorAlreadyExists when present.
PLAT_API bool create_directory(const char* path);
// Creates the folder and any missing parents; true when it exists afterwards.
PLAT_API bool create_directories(const char* path);
PLAT_API bool remove_directory(const char* path);

// Directory enumeration. The pattern is a path whose last component may hold the
// wildcards '*' (any run of characters) and '?' (one character), matched without
// regard to ASCII case; "*.*" matches every name, also names without a dot. "."
// and ".." are never listed. Entries come sorted by name (case-insensitive).
struct FindData {
  std::string name;        // UTF-8 file name without folder
  uint32_t attributes = 0;
  uint64_t size = 0;
  int64_t write_time_unix_ms = 0;
};
// Opens an enumeration and returns its first entry; null with kErrorFileNotFound
// (no match) or kErrorPathNotFound (no such folder).
struct FindState;
PLAT_API FindState* find_first(const char* pattern, FindData* out);
PLAT_API FindState* find_first(const char16_t* pattern, FindData* out);
// Next entry; false with kErrorNoMoreFiles at the end.
PLAT_API bool find_next(FindState* find, FindData* out);
PLAT_API void find_close(FindState* find);
// Everything at once; empty when nothing matches.
PLAT_API std::vector<FindData> list_directory(const char* pattern);

// Wildcard match of one name (the rules of find_first).
PLAT_API bool wildcard_match(const char* pattern, const char* name);
// Whether two names are the same but for the case of ASCII letters, the rule
// file, device and program names are compared by.
PLAT_API bool same_name_ignoring_case(std::string_view a, std::string_view b);

// Reads the whole file at a host path onto the end of *out, stopping once more
// than max_bytes have come: a longer file comes back cut, for its reader to
// refuse. False when the file cannot be opened or read; *missing then tells
// whether it does not exist.
PLAT_API bool read_whole_host_file(const std::string& host_path, std::vector<uint8_t>* out, bool* missing,
                                   size_t max_bytes);

// Safe replacement of a file the system writes: the new contents go to a
// temporary file beside the target ("<name>.tmp-<process id>-<n>"), are
// flushed and fsynced, and the temporary file is renamed over the target (and
// the folder fsynced), so that a power cut leaves either the old or the new
// file, never a mix. Any step that fails (a write, the flush, the fsync, the
// rename) fails the whole replacement and leaves the old target as it was.
PLAT_API bool write_file_safely(const char* path, const void* data, size_t size);
// The same, telling apart a temporary file that could not be made from a later
// step that failed (the old target is kept in both cases).
enum class SafeWrite { kDone, kNotOpened, kFailed };
PLAT_API SafeWrite replace_file_safely(const char* path, const void* data, size_t size);

// The same as a stream: open, write through stream(), commit. Destroying or
// aborting before commit removes the temporary file and keeps the old target.
class PLAT_API SafeFile {
 public:
  SafeFile() = default;
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;
  bool open(const char* path);
  FILE* stream() const { return file_; }
  bool commit();  // false (and the old target kept) when any write failed
  void abort();

 private:
  FILE* file_ = nullptr;
  std::string target_;
  std::string temp_;
  bool counted_ = false;  // counted among the writes under way
};

// Waits until no safe replacement (write_file_safely, a SafeFile between open
// and commit or abort, commit_temporary) is under way in this process, at most
// timeout_ms. True when none is. The process's immediate end waits here, so a
// file being written when the program must stop is complete on disk first.
PLAT_API bool wait_for_file_writes(uint32_t timeout_ms);

// The pieces of a safe replacement for layers that write the temporary file
// through their own streams (the user-data file layer writes through the
// platform table's slots).
// A fresh temporary name beside a target (host paths).
PLAT_API std::string temporary_path_for(const std::string& target_host);
// Copies a whole file (host paths) into a new temporary file, checking every
// write and the close; false, with nothing left behind, when any fails.
PLAT_API bool copy_to_temporary(const std::string& from_host, const std::string& temp_host);
// Fsyncs the written temporary file and renames it over the target, then
// fsyncs the folder. False when the fsync or the rename fails: the temporary
// file is then removed and the target is as it was.
PLAT_API bool commit_temporary(const std::string& temp_host, const std::string& target_host);

// Removes the temporary files of safe replacements that no running writer
// owns any more (a writer killed before its commit): in `folder`, every
// "<name>.tmp-<pid>-<n>" whose process is gone (or is this process and the
// file is older than its start), and every "<name>.tmp" older than this
// process. With `name`, only the temporaries of that one file. Answers how
// many were removed. Run at start-up over the folders the system writes.
PLAT_API int remove_stale_temporaries(const char* folder, const char* name = nullptr);
// The same for the temporaries of the one file at `path`.
PLAT_API int remove_stale_temporaries_of(const char* path);

// Test seam of the safe replacement: the hook is asked before each step with
// the step and the target's host path; a non-zero answer (an errno, e.g.
// ENOSPC) makes that step fail as the medium would. Null removes the hook.
enum class SafeWriteStep { kCopy, kWrite, kFlush, kSync, kRename };
using SafeWriteFaultHook = int (*)(SafeWriteStep step, const char* target_host);
PLAT_API void set_safe_write_fault_hook(SafeWriteFaultHook hook);
// 0, or the errno the hook answers for this step (also set as errno).
PLAT_API int safe_write_fault(SafeWriteStep step, const std::string& target_host);

// Keeps a file found corrupt aside: renames it to "<name>.bad", or, when that
// is taken by an earlier damaged copy, to the first free "<name>.bad1" ...
// "<name>.bad<kKeptAsideCopies - 1>"; when all are taken, the last of them is
// replaced, so the first damaged copies and the latest are kept. True when
// the file was moved or did not exist.
inline constexpr int kKeptAsideCopies = 8;
PLAT_API bool set_aside_corrupt_file(const char* path);

// Whole-file read; false when the file cannot be read.
PLAT_API bool read_file(const char* path, std::vector<uint8_t>* out);

}  // namespace plat
