// The start-up's check of a map data set: the main file's header, check block,
// format and lists, the files of its directory with their lengths and check
// values, and the compiler-run stamps, by the rules the data engine's open and
// its map-part reader apply.
#include "dal/data_path/map_set_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "dal/base/data_files.h"
#include "dal/base/file_access.h"
#include "dal/base/package_header_layout.h"
#include "dal/base/unit_index_layout.h"
#include "dal/data_path/data_set_open.h"
#include "dal/status.h"
#include "formats/scramble.h"
#include "util/byte_io.h"

namespace {

namespace ph = package_header;
namespace se = subfile_entry;

// The stamp of "NAVISTS.QVD" follows its 2048-byte header; files found by
// name keep theirs in the level header at 64.
constexpr int64_t kVersionFileStampAt = ph::kSize + level_header::kRunStamp;
constexpr int64_t kNamedFileStampAt = 64 + level_header::kRunStamp;

// Owns an open file, or none, and closes it on leaving the scope. The checks below return from
// many places and rely on this. Copying is barred because two owners would close the same file
// twice.
class Handle {
 public:
  explicit Handle(TmqFile* f) : f_(f) {}
  ~Handle() {
    if (f_ != nullptr) tmq_file_close(f_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  TmqFile* get() const { return f_; }
  explicit operator bool() const { return f_ != nullptr; }

 private:
  TmqFile* f_;
};

// A folder of the set, in the separator its path uses.
struct Folder {
  std::string path, sep;
  // The separator is left empty when the path already ends in one. "maps/eu" gets "/", so sub("a")
  // gives "maps/eu/a"; "maps/" gets none and gives "maps/a". A path without any "/" gets a
  // backslash.
  explicit Folder(const std::string& p) : path(p) {
    const bool slash = p.find('/') != std::string::npos;
    const bool ends = !p.empty() && (p.back() == '/' || p.back() == '\\');
    if (!ends) sep.assign(1, slash ? '/' : '\\');
  }
  TmqFile* open(const char* name) const {
    return tmq_dal_open_on_path(name, "rb", path.c_str(), sep.c_str(), nullptr);
  }
  std::string sub(const char* name) const { return path + sep + name; }
  // The name as the folder holds it (the open matches it without regard to case).
  std::string held(const char* name) const { return tmq_file_held_name(sub(name).c_str()); }
};

// Fills the fault, if the caller wants one, and hands the status back, so a check can report and
// return in one statement. Texts too long for the fault's fields are cut. The attribute lets the
// compiler check the arguments against the format.
__attribute__((format(printf, 4, 5))) int Fail(TmqDalSetFault* fault, int status, const char* file,
                                               const char* format, ...) {
  if (fault != nullptr) {
    std::snprintf(fault->file, sizeof fault->file, "%s", file != nullptr ? file : "");
    va_list args;
    va_start(args, format);
    std::vsnprintf(fault->problem, sizeof fault->problem, format, args);
    va_end(args);
  }
  return status;
}

// The 32-bit value at `at`, or 0 when the file is too short to hold it.
uint32_t StampAt(TmqFile* f, int64_t at) {
  uint8_t b[4] = {};
  return f != nullptr && tmq_dal_read_at(b, f, at, 4) == 1 ? rd_u32(b) : 0;
}

// The extra zero byte ends a name that fills its whole field.
std::string EntryName(const uint8_t* entry) {
  char name[se::kNameSize + 1] = {};
  std::memcpy(name, entry + se::kName, se::kNameSize);
  return name;
}

// A listed file: present, as long as listed and with the listed check value.
int CheckListed(const Folder& dir, const char* map_file, const uint8_t* entry, bool poiFolders,
                TmqDalSetFault* fault) {
  const std::string name = EntryName(entry);
  if (name.empty())
    return Fail(fault, kTmqDalCheckFailed, map_file, "its directory has an entry (sub-file %u) without a file name",
                se::id(entry));
  TmqFile* f = dir.open(name.c_str());
  // Only entries of the extra part list may lie in a POI subfolder; a file of the main directory
  // has to be in the folder itself.
  if (f == nullptr && poiFolders) {
    for (const char* poi : {"POI_DATA", "poi_data"})
      if (f == nullptr) f = Folder(dir.sub(poi)).open(name.c_str());
  }
  Handle file(f);
  if (!file) return Fail(fault, kTmqDalNoData, name.c_str(), "missing (listed in %s)", map_file);
  const int32_t length = se::length(entry);
  // An entry without a positive length asks only that the file exists, as there is nothing to
  // measure or sum.
  if (length <= 0) return 0;
  // A file longer than listed passes, since the check value below covers just the listed length. A
  // shorter one is reported as cut short before its check value is computed, which tells a broken
  // copy from damaged content.
  const int64_t size = tmq_file_size(file.get());
  if (size < length)
    return Fail(fault, kTmqDalReadFailed, name.c_str(), "cut short: %lld bytes where %s lists %d",
                static_cast<long long>(size), map_file, length);
  const int32_t value = tmq_dal_file_check_value(file.get(), length);
  if (value != se::check(entry))
    return Fail(fault, kTmqDalCheckFailed, name.c_str(),
                "damaged: its check value %04x differs from the %04x that %s lists", static_cast<unsigned>(value),
                se::check(entry), map_file);
  return 0;
}

int StampDiffers(TmqDalSetFault* fault, const char* file, uint32_t theirs, const char* map_file, uint32_t stamp) {
  return Fail(fault, kTmqDalCheckFailed, file,
              "written by another compiler run (stamp %08x) than %s (stamp %08x): the set was installed only in part",
              theirs, map_file, stamp);
}

// The main file itself: header, check block, format and the lists behind it.
int CheckMainFile(TmqFile* main, const char* map_file, uint8_t h[ph::kSize], TmqDalSetFault* fault) {
  // The tests build on one another: the size before the header is read, the header's block fields
  // before the block is read, and the block before format and lists are believed. The caller's h
  // is filled here and used again by CheckDirectory.
  const int64_t size = tmq_file_size(main);
  if (size < ph::kSize)
    return Fail(fault, kTmqDalReadFailed, map_file, "%lld bytes, shorter than its %d-byte header",
                static_cast<long long>(size < 0 ? 0 : size), ph::kSize);
  if (tmq_dal_read_at(h, main, 0, ph::kSize) != 1)
    return Fail(fault, kTmqDalReadFailed, map_file, "its header cannot be read");
  const int32_t block_size = ph::check_block_size(h), block_at = ph::check_block_offset(h);
  const int type = ph::scramble_type(h);
  // The upper limit on the block size matches the room of the stack buffers it is read into.
  if (block_at < ph::kSize || block_size < 1 || block_size > ph::kCheckBlockRoom ||
      !tmq_fmt_is_unit_scramble_type(type))
    return Fail(fault, kTmqDalCheckFailed, map_file, "damaged: its header names no valid check block");
  // Widened to 64 bits, because an offset near the top of the 32-bit range plus the block size
  // would overflow.
  if (int64_t{block_at} + block_size > size)
    return Fail(fault, kTmqDalReadFailed, map_file, "cut short: %lld bytes, its header check block ends at byte %lld",
                static_cast<long long>(size), static_cast<long long>(int64_t{block_at} + block_size));
  uint8_t block[ph::kCheckBlockRoom], temp[ph::kCheckBlockRoom];
  uint32_t got = sizeof block;
  uint8_t checks[4];
  tmq_fmt_header_checks(h, checks);
  // The four check bytes computed from the header must equal the first four of the unpacked block,
  // so a shorter block fails too.
  if (tmq_dal_read_unit(type, main, block_at, block, &got, temp, block_size) != 0 || got < 4 ||
      std::memcmp(checks, block, 4) != 0)
    return Fail(fault, kTmqDalCheckFailed, map_file, "damaged: its header check block does not match its header");
  // Comes after the check block, so a damaged header is reported as damage and not as an unknown
  // format.
  if (ph::format(h) != 3 && ph::format(h) != 4)
    return Fail(fault, kTmqDalBadFormat, map_file, "header format %d; the engine reads formats 3 and 4", ph::format(h));
  const int64_t list_at = ph::extra_list_offset(h);
  // The list must hold the larger of the two counts: 10 sub-files and 4 extra parts require 10
  // entries. The sub-file count is capped at the header's room and a negative extra count becomes
  // 0.
  const int64_t entries = std::max<int64_t>(std::min(ph::subfile_count(h), ph::kSubfileRoom),
                                            std::max<int32_t>(ph::extra_part_count(h), 0));
  // An offset below the header size means that there is no list, so nothing has to fit.
  if (list_at >= ph::kSize && entries > 0 && list_at + entries * se::kSize > size)
    return Fail(fault, kTmqDalReadFailed, map_file, "cut short: %lld bytes, its directory lists entries up to byte %lld",
                static_cast<long long>(size), static_cast<long long>(list_at + entries * se::kSize));
  return 0;
}

// The files of the directory and the extra part list, and the run stamps.
int CheckDirectory(const Folder& dir, TmqFile* main, const char* map_file, const uint8_t* h, TmqDalSetFault* fault) {
  // Capped so that a count from the file cannot lead se::at past the entries the header has room
  // for.
  const int count = std::min(ph::subfile_count(h), ph::kSubfileRoom);
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = se::at(h, i);
    // An id of 0 marks an unused entry, which names no file to check.
    if (se::id(e) == 0) continue;
    if (int rc = CheckListed(dir, map_file, e, false, fault); rc != 0) return rc;
  }
  const int64_t list_at = ph::extra_list_offset(h);
  const int32_t extra = ph::extra_part_count(h);
  // The extra list is skipped when its offset lies inside the header. Its entries are read one by
  // one from the main file, which must therefore still be open.
  for (int32_t i = 0; list_at >= ph::kSize && i < extra; ++i) {
    uint8_t e[se::kSize];
    if (tmq_dal_read_at(e, main, list_at + int64_t{se::kSize} * i, se::kSize) != 1)
      return Fail(fault, kTmqDalReadFailed, map_file, "its extra part list cannot be read");
    // Unlike a directory entry, an extra part without a positive length is passed over and need
    // not exist.
    if (se::length(e) <= 0) continue;
    if (int rc = CheckListed(dir, map_file, e, true, fault); rc != 0) return rc;
  }
  // One compiler run writes one stamp into every file of its set.
  if (count <= 0) return 0;
  const uint32_t stamp = se::run_stamp(se::at(h, 0));
  // The first entry's stamp is the reference for the rest of the function. Entries with id 0 are
  // compared as well.
  for (int i = 0; i < count; ++i)
    if (se::run_stamp(se::at(h, i)) != stamp)
      return Fail(fault, kTmqDalCheckFailed, map_file, "its directory entries carry the stamps of different runs");
  for (int type = 0; type < ph::kTypeCount; ++type) {
    const uint8_t* t = type_entry::at(h, type);
    const int32_t id = type_entry::subfile_id(t), offset = type_entry::header_offset(t);
    // A type without a sub-file or with a negative header offset has no level header to look at.
    if (id == 0 || offset < 0) continue;
    for (int i = 0; i < count; ++i) {
      const uint8_t* e = se::at(h, i);
      // The directory stores 16-bit ids, so the type's id is narrowed before comparing. The first
      // entry that matches decides, and the break ends the search.
      if (se::id(e) != static_cast<uint16_t>(id)) continue;
      const std::string name = EntryName(e);
      Handle f(dir.open(name.c_str()));
      // StampAt accepts a missing file and gives 0, so the handle is tested only afterwards. A
      // file too short for a stamp also gives 0 and then counts as different, unless the set's own
      // stamp is 0.
      const uint32_t theirs = StampAt(f.get(), int64_t{offset} + level_header::kRunStamp);
      if (f && theirs != stamp) return StampDiffers(fault, name.c_str(), theirs, map_file, stamp);
      break;
    }
  }
  // The list of names ends at the first null. These files are optional, so one that is absent is
  // passed over.
  for (int i = 0; const char* name = tmq_dal_named_file(i); ++i) {
    Handle f(dir.open(name));
    if (!f) continue;
    const uint32_t theirs = StampAt(f.get(), kNamedFileStampAt);
    // Here a stamp of 0, read from the file or given for one too short, is accepted, in contrast
    // to the sub-files above and "NAVISTS.QVD" below.
    if (theirs != 0 && theirs != stamp) return StampDiffers(fault, name, theirs, map_file, stamp);
  }
  // This file may be absent, but once present it must carry the set's stamp, and 0 gets no
  // exception.
  if (Handle f(dir.open("NAVISTS.QVD")); f) {
    const uint32_t theirs = StampAt(f.get(), kVersionFileStampAt);
    if (theirs != stamp) return StampDiffers(fault, "NAVISTS.QVD", theirs, map_file, stamp);
  }
  return 0;
}

}  // namespace

int tmq_dal_check_map_set(const char* folder, const char* map_file, TmqDalSetFault* fault) {
  // Cleared first, so a fault from an earlier call does not survive a check that succeeds.
  if (fault != nullptr) *fault = TmqDalSetFault{};
  if (folder == nullptr || map_file == nullptr || map_file[0] == 0)
    return Fail(fault, kTmqDalBadArgument, "", "no data folder or map file named");
  // A folder with version tables is accepted at this point, before the map file is even opened.
  if (tmq_dal_has_version_tables(folder)) return 0;
  const Folder dir(folder);
  // Stays open until the function returns, because CheckDirectory reads the extra part list
  // through it.
  Handle main(dir.open(map_file));
  if (!main) return Fail(fault, kTmqDalNoData, map_file, "missing");
  // Messages use the name as it is spelled on disk, which can differ in case from the one passed
  // in.
  const std::string name = dir.held(map_file);
  uint8_t h[ph::kSize];
  if (int rc = CheckMainFile(main.get(), name.c_str(), h, fault); rc != 0) return rc;
  // The partition form keeps its units in the partition files, not in the
  // files of the directory.
  if (Handle pkg(dir.open("NAVIPKG.QVD")); pkg) return 0;
  // Reached only when no "NAVIPKG.QVD" opens in the folder, and with a header that CheckMainFile
  // has already accepted.
  return CheckDirectory(dir, main.get(), name.c_str(), h, fault);
}
