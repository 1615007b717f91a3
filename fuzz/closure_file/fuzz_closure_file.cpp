// The closure file "closure.qvd" as its export "closure.xls" reads it: the
// header line, the title line and one row per record the file holds, never
// more rows than the header counts or the file holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hmi/closures/closure_data.h"
#include "util/byte_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  const bool made = tmq_hmi_ClosureExportText(data, size, &text);
  if (made != (size >= hmi_closure_header::kSize)) std::abort();
  if (!made) {
    if (!text.empty()) std::abort();
    return 0;
  }
  const int32_t counted = ByteSpan{data, size}.i32(hmi_closure_header::kRecordCount);
  const size_t held = (size - hmi_closure_header::kSize) / hmi_closure_record::kSize;
  const size_t rows = counted > 0 && static_cast<size_t>(counted) < held ? static_cast<size_t>(counted)
                      : counted > 0                                      ? held
                                                                         : 0;
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  if (lines != 2 + rows) std::abort();
  return 0;
}
