// The POI category add-on files of the data root, data files despite their
// ".dll" names: the base categories "NAVITCBASE.dll" and the extra
// categories "NAVIEXTRA.dll" ("TFCB", 80-byte records), the per-category
// flag words "NAVITCLOGIC.dll" ("TFCL", 16-byte records) and the category
// code pairs "NAVICS.DLL" ("CSSF", 12-byte records). All integers are
// little-endian; names are UTF-16LE in 32-unit fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/byte_io.h"

inline constexpr char kCategoryBaseFile[] = "NAVITCBASE.dll";
inline constexpr char kCategoryExtraFile[] = "NAVIEXTRA.dll";
inline constexpr char kCategoryLogicFile[] = "NAVITCLOGIC.dll";
inline constexpr char kCategoryPairFile[] = "NAVICS.DLL";

namespace category_file {
inline constexpr char kCategoryMagic[] = "TFCB", kLogicMagic[] = "TFCL", kPairMagic[] = "CSSF";
// Header (28 bytes at 0).
inline constexpr size_t kHeaderSize = 28;
inline constexpr size_t kHdrMagic = 0, kHdrCount = 16, kHdrTypeOneCount = 24;
// Category record (80 bytes).
inline constexpr size_t kRecordSize = 80;
inline constexpr size_t kRecCode = 0, kRecName = 4, kRecParent = 68, kRecLevel = 72, kRecSubCount = 74, kRecType = 76;
inline constexpr size_t kNameUnits = 32;
// Logic record (16 bytes).
inline constexpr size_t kLogicSize = 16;
inline constexpr size_t kLogCode = 0, kLogFlags = 4, kLogValue = 8;
// Code pair (12 bytes).
inline constexpr size_t kPairSize = 12;
inline constexpr size_t kPairCode = 0, kPairSecond = 4, kPairKind = 8;
inline constexpr int32_t kPairKindUnsorted = 4;  // kept out of the sorted code list
// Files beyond this size are not category files.
inline constexpr int64_t kMaxFileSize = 64 << 20;
}  // namespace category_file

struct TmqCategoryFileRecord {
  int32_t code = 0;
  char16_t name[category_file::kNameUnits] = {};  // terminated: at most 31 units kept
  int32_t parent = 0;
  int16_t level = 0, subCount = 0;
  int32_t type = 0;
};
struct TmqCategoryLogicRecord {
  int32_t code = 0;
  uint32_t flags = 0;
  uint32_t value = 0;
};
struct TmqCsEntry {
  int32_t code = 0, second = 0, kind = 0;
};

// A checked category file: its record count (above 0), the base file's
// count of type-1 records, and the span of its records.
struct TmqCategoryFile {
  int32_t count = 0;
  int32_t typeOneCount = 0;
  ByteSpan records;
  size_t recordSize = 0;
};

// Checks the file's header: size, magic and room for the records it counts
// (at least one). An empty text when usable, else why it is not.
std::string tmq_hmi_CheckCategoryFile(ByteSpan file, const char* magic, size_t recordSize, TmqCategoryFile* out);

// Record i of a checked file (i within its count).
TmqCategoryFileRecord tmq_hmi_CategoryRecordAt(const TmqCategoryFile& file, int32_t i);
TmqCategoryLogicRecord tmq_hmi_LogicRecordAt(const TmqCategoryFile& file, int32_t i);
TmqCsEntry tmq_hmi_CsEntryAt(const TmqCategoryFile& file, int32_t i);

// The whole file at path through the HMI file functions; false when it
// cannot be opened or read or is larger than a category file can be.
bool tmq_hmi_ReadCategoryFile(const std::string& path, std::vector<uint8_t>* out);
