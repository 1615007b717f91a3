#include "mapc/part_table_writer.h"

#include <algorithm>

#include "mapc/byte_buf.h"
#include "mapc/district_writer.h"
#include "mapc/map_model.h"
#include "util/byte_io.h"

namespace mapc {
namespace {

namespace df = district_file;

constexpr std::size_t kNameBytes = 64;

}  // namespace

std::vector<uint8_t> write_part_table(const std::vector<uint8_t>& district_file, const std::string& name,
                                      PartStats& stats) {
  // The province records (level 1) of the district file, in record order.
  struct Province {
    int32_t code;
    std::size_t record;
  };
  std::vector<Province> provinces;
  const ByteSpan file(district_file.data(), district_file.size());
  const int64_t records = file.u32(df::kRecords);
  const int64_t count = file.u16(df::kRecordCount);
  for (int64_t i = 0; i < count; ++i) {
    const ByteSpan r = file.sub(records + i * static_cast<int64_t>(df::kRecordBytes), df::kRecordBytes);
    if (r.size == 0) break;
    if (r.u8(df::kLevel) == 1) provinces.push_back({r.i32(df::kCode), static_cast<std::size_t>(r.data - file.data)});
  }
  // Hong Kong and Macau are cities of province 85, and the engine's region
  // checks look them up by their own codes (852000, 853000): each such city is
  // a part of its own beside the province, which keeps the listing whole.
  for (int64_t i = 0; i < count; ++i) {
    const ByteSpan r = file.sub(records + i * static_cast<int64_t>(df::kRecordBytes), df::kRecordBytes);
    if (r.size == 0) break;
    const int32_t code = r.i32(df::kCode);
    if (r.u8(df::kLevel) == 2 && r.i32(df::kParent) == kRegionProvince && code % 1000 == 0)
      provinces.push_back({code, static_cast<std::size_t>(r.data - file.data)});
  }
  if (provinces.empty()) return {};
  if (provinces.size() > part_file::kMaxParts) {
    stats.warning = "the district file has " + std::to_string(provinces.size()) + " provinces, more than the " +
                    std::to_string(part_file::kMaxParts) + " of the part table: no part table written";
    return {};
  }
  ByteBuf b;
  b.zeros(part_file::kHeaderSize);
  b.put_i32(part_file::kCount, static_cast<int32_t>(provinces.size()));
  const std::string text = cut_utf8(name, part_file::kNameSize - 1);
  b.put_raw(part_file::kName, text.data(), text.size());
  for (std::size_t k = 0; k < provinces.size(); ++k) {
    const std::size_t rec = part_file::kRecords + k * part_file::kRecordSize;
    const std::size_t area = b.size();
    b.raw(district_file.data() + provinces[k].record + df::kName, kNameBytes);
    // The name field ends with its terminator.
    b.put_u16(area + kNameBytes - 2, 0);
    b.put_i32(rec + part_file::kId, provinces[k].code);
    b.put_i32(rec + part_file::kFirstUnit, static_cast<int32_t>((area - part_file::kHeaderSize) / part_file::kUnit));
    b.put_i32(rec + part_file::kUnits, static_cast<int32_t>(kNameBytes / part_file::kUnit));
  }
  stats.parts = provinces.size();
  return std::move(b.bytes());
}

}  // namespace mapc
