// The closure file "closure.qvd" read for its export "closure.xls".
#include <cstdarg>
#include <cstdio>

#include "hmi/closures/closure_data.h"
#include "util/byte_io.h"
#include "util/zcode.h"

namespace {

namespace hh = hmi_closure_header;
namespace hr = hmi_closure_record;

// Decodes the fixed-size header and records of a closure file and builds the export as
// tab-separated text in memory. tmq_hmi_ClosureExportText checks the header, works out how many
// whole records are present, and passes each through tmq_hmi_DecodeClosureRecord before
// append_line formats its row. Neither function touches the disk; the caller supplies the bytes
// and writes the text.
void append_line(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append_line(std::string* out, const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would need, not what it stored, so a longer line is
  // cut to the 255 characters in the buffer. A negative result, a format error, appends nothing.
  if (n > 0) out->append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

}  // namespace

bool tmq_hmi_DecodeClosureRecord(const uint8_t* bytes, size_t size, TmqHmiClosureRecord* out) {
  const ByteSpan b{bytes, size};
  // The whole record is checked before the first field is set, so a short one leaves out
  // untouched.
  if (!b.has(0, hr::kSize)) return false;
  out->cell = b.i32(hr::kCell);
  out->uid = b.i32(hr::kUid);
  out->startYear = b.i16(hr::kStartYear);
  out->startMonth = b.u8(hr::kStartMonth);
  out->startDay = b.u8(hr::kStartDay);
  out->endYear = b.i16(hr::kEndYear);
  out->endMonth = b.u8(hr::kEndMonth);
  out->endDay = b.u8(hr::kEndDay);
  out->reason = b.i32(hr::kReason);
  out->startX = b.i32(hr::kStartX);
  out->startY = b.i32(hr::kStartY);
  out->endX = b.i32(hr::kEndX);
  out->endY = b.i32(hr::kEndY);
  out->event = b.i32(hr::kEvent);
  return true;
}

bool tmq_hmi_ClosureExportText(const uint8_t* file, size_t size, std::string* out) {
  out->clear();
  const ByteSpan f{file, size};
  if (!f.has(0, hh::kSize)) return false;
  const int32_t count = f.i32(hh::kRecordCount);
  append_line(out, "%d\t%d\t%d\n", f.i32(hh::kFirstValue), f.i32(hh::kSecondValue), count);
  append_line(out, "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", "cellid", "uid", "\xc6\xf0\xb5\xe3", "\xd6\xd5\xb5\xe3",
              "\xbf\xaa\xca\xbc\xc8\xd5\xc6\xda", "\xbd\xe1\xca\xf8\xc8\xd5\xc6\xda",
              "\xb7\xe2\xb1\xd5\xd4\xad\xd2\xf2", "\xca\xc2\xbc\xfeID");
  // The rows the file holds; a header that counts more stops at the file's end.
  const size_t held = (f.size - hh::kSize) / hr::kSize;
  // Of 234 bytes, 106 follow the header and hold 2 whole records, so a header count of 5 gives 2
  // rows. A negative count gives none, and the two heading lines are still returned.
  const size_t rows = count > 0 ? (static_cast<size_t>(count) < held ? static_cast<size_t>(count) : held) : 0;
  for (size_t i = 0; i < rows; ++i) {
    TmqHmiClosureRecord r{};
    const ByteSpan record = f.sub(static_cast<int64_t>(hh::kSize + i * hr::kSize), hr::kSize);
    if (!tmq_hmi_DecodeClosureRecord(record.data, record.size, &r)) break;
    char start[16] = {}, end[16] = {};
    tmq_zcode_FromPlace(r.startX, r.startY, start);
    tmq_zcode_FromPlace(r.endX, r.endY, end);
    // Month and day are padded to two digits: 2024, 3, 7 becomes 20240307.
    append_line(out, "%d\t%d\t%s\t%s\t%d%02d%02d\t%d%02d%02d\t%d\t%d\n", r.cell, r.uid, start, end, r.startYear,
                r.startMonth, r.startDay, r.endYear, r.endMonth, r.endDay, r.reason, r.event);
  }
  return true;
}
