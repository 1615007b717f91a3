// Reading and checking the POI category add-on files.
#include "hmi/poi_addon/category_files.h"

#include <cstdio>
#include <cstring>

#include "core/startup.h"

namespace C = category_file;

// Clears out before the first test, so a caller handed a reason text never finds counts left from
// an earlier file. A null out just runs the checks. The records span views the caller's bytes, so
// that buffer has to outlive out.
std::string tmq_hmi_CheckCategoryFile(ByteSpan file, const char* magic, size_t recordSize, TmqCategoryFile* out) {
  if (out != nullptr) *out = TmqCategoryFile{};
  if (file.size < C::kHeaderSize) return "shorter than its header";
  if (std::memcmp(file.data + C::kHdrMagic, magic, 4) != 0) return std::string("not a ") + magic + " file";
  const int32_t count = file.i32(C::kHdrCount);
  if (count <= 0) return "no records";
  // Multiplied in 64 bits because a damaged count times the record size can exceed 32 bits. Three
  // 80-byte records need 240 bytes behind the 28-byte header, 268 in all.
  const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(recordSize);
  if (!file.has(C::kHeaderSize, bytes)) return "shorter than its " + std::to_string(count) + " records";
  if (out != nullptr) {
    out->count = count;
    out->typeOneCount = file.i32(C::kHdrTypeOneCount);
    out->records = file.sub(C::kHeaderSize, bytes);
    out->recordSize = recordSize;
  }
  return "";
}

namespace {
ByteSpan record(const TmqCategoryFile& file, int32_t i) {
  return file.records.sub(static_cast<int64_t>(i) * static_cast<int64_t>(file.recordSize),
                          static_cast<int64_t>(file.recordSize));
}
}  // namespace

TmqCategoryFileRecord tmq_hmi_CategoryRecordAt(const TmqCategoryFile& file, int32_t i) {
  const ByteSpan r = record(file, i);
  TmqCategoryFileRecord out;
  out.code = r.i32(C::kRecCode);
  // Stops before the last unit, which keeps the zero from its initializer, so a name filling all
  // 32 units is still terminated.
  for (size_t k = 0; k + 1 < C::kNameUnits; ++k) {
    out.name[k] = static_cast<char16_t>(r.u16(static_cast<int64_t>(C::kRecName + 2 * k)));
    if (out.name[k] == 0) break;
  }
  out.parent = r.i32(C::kRecParent);
  out.level = r.i16(C::kRecLevel);
  out.subCount = r.i16(C::kRecSubCount);
  out.type = r.i32(C::kRecType);
  return out;
}

TmqCategoryLogicRecord tmq_hmi_LogicRecordAt(const TmqCategoryFile& file, int32_t i) {
  const ByteSpan r = record(file, i);
  return {r.i32(C::kLogCode), r.u32(C::kLogFlags), r.u32(C::kLogValue)};
}

TmqCsEntry tmq_hmi_CsEntryAt(const TmqCategoryFile& file, int32_t i) {
  const ByteSpan r = record(file, i);
  return {r.i32(C::kPairCode), r.i32(C::kPairSecond), r.i32(C::kPairKind)};
}

bool tmq_hmi_ReadCategoryFile(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  void* f = tmq_ui_FileOpen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bool ok = tmq_ui_FileSeek(f, 0, SEEK_END) == 0;
  const int32_t size = ok ? tmq_ui_FileTell(f) : -1;
  // The size is bounded before the resize, so neither a failed tell (-1) nor an oversized file
  // reaches the allocation. Exactly kMaxFileSize still passes.
  ok = ok && size >= 0 && size <= C::kMaxFileSize && tmq_ui_FileSeek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out->resize(static_cast<size_t>(size));
    // An empty file counts as read; the header check turns it down later.
    ok = size == 0 || tmq_ui_FileRead(out->data(), 1, out->size(), f) == out->size();
  }
  tmq_ui_FileClose(f);
  // A short read leaves no partial bytes behind.
  if (!ok) out->clear();
  return ok;
}
