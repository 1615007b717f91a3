#include "support/category_file_writer.h"

#include <cstring>

#include "util/byte_io.h"

namespace category_fixture {

namespace C = category_file;

namespace {
std::vector<uint8_t> header(const char* magic, int32_t count, size_t recordSize, int32_t typeOne) {
  std::vector<uint8_t> f(C::kHeaderSize + recordSize * static_cast<size_t>(count > 0 ? count : 0), 0);
  std::memcpy(f.data() + C::kHdrMagic, magic, 4);
  wr_i32(f.data() + C::kHdrCount, count);
  wr_i32(f.data() + C::kHdrTypeOneCount, typeOne);
  return f;
}
}  // namespace

std::vector<uint8_t> CategoryFile(const std::vector<Category>& records, int32_t typeOneCount, const char* magic,
                                  int32_t count) {
  int32_t ones = 0;
  for (const Category& r : records) ones += r.type == 1 ? 1 : 0;
  const int32_t n = static_cast<int32_t>(records.size());
  std::vector<uint8_t> f = header(magic, n, C::kRecordSize, typeOneCount >= 0 ? typeOneCount : ones);
  if (count != INT32_MIN) wr_i32(f.data() + C::kHdrCount, count);
  for (size_t i = 0; i < records.size(); ++i) {
    uint8_t* r = f.data() + C::kHeaderSize + C::kRecordSize * i;
    wr_i32(r + C::kRecCode, records[i].code);
    for (size_t k = 0; k < records[i].name.size() && k + 1 < C::kNameUnits; ++k)
      wr_u16(r + C::kRecName + 2 * k, records[i].name[k]);
    wr_i32(r + C::kRecParent, records[i].parent);
    wr_u16(r + C::kRecLevel, static_cast<uint16_t>(records[i].level));
    wr_u16(r + C::kRecSubCount, static_cast<uint16_t>(records[i].subCount));
    wr_i32(r + C::kRecType, records[i].type);
  }
  return f;
}

std::vector<uint8_t> LogicFile(const std::vector<Logic>& records) {
  std::vector<uint8_t> f = header(C::kLogicMagic, static_cast<int32_t>(records.size()), C::kLogicSize, 0);
  for (size_t i = 0; i < records.size(); ++i) {
    uint8_t* r = f.data() + C::kHeaderSize + C::kLogicSize * i;
    wr_i32(r + C::kLogCode, records[i].code);
    wr_u32(r + C::kLogFlags, records[i].flags);
    wr_u32(r + C::kLogValue, records[i].value);
  }
  return f;
}

std::vector<uint8_t> PairFile(const std::vector<Pair>& pairs) {
  std::vector<uint8_t> f = header(C::kPairMagic, static_cast<int32_t>(pairs.size()), C::kPairSize, 0);
  for (size_t i = 0; i < pairs.size(); ++i) {
    uint8_t* r = f.data() + C::kHeaderSize + C::kPairSize * i;
    wr_i32(r + C::kPairCode, pairs[i].code);
    wr_i32(r + C::kPairSecond, pairs[i].second);
    wr_i32(r + C::kPairKind, pairs[i].kind);
  }
  return f;
}

}  // namespace category_fixture
