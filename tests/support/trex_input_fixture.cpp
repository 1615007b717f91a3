/*
 * Turns records into the bytes of an input file and saves bytes to disk, as two separate steps, so
 * a caller can alter the encoded bytes before writing them.
 */
#include "support/trex_input_fixture.h"

#include <fstream>

namespace trex_input {

namespace {

void put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> encode(const std::vector<Record>& records, int32_t count) {
  std::vector<uint8_t> out(kHeaderSize, 0);
  // Zero counts as an override too: the header then claims no records while all of them still
  // follow.
  const uint32_t n = static_cast<uint32_t>(count >= 0 ? count : static_cast<int32_t>(records.size()));
  for (int i = 0; i < 4; ++i) out[kRecordCountAt + i] = static_cast<uint8_t>(n >> (8 * i));
  for (const Record& r : records) {
    put(out, static_cast<uint32_t>(r.cell), 4);
    put(out, static_cast<uint32_t>(r.link_id), 4);
    put(out, static_cast<uint16_t>(r.y0), 2);
    put(out, static_cast<uint8_t>(r.m0), 1);
    put(out, static_cast<uint8_t>(r.d0), 1);
    put(out, static_cast<uint16_t>(r.y1), 2);
    put(out, static_cast<uint8_t>(r.m1), 1);
    put(out, static_cast<uint8_t>(r.d1), 1);
    put(out, static_cast<uint32_t>(r.value1), 4);
    for (int32_t v : r.rect) put(out, static_cast<uint32_t>(v), 4);
    put(out, static_cast<uint32_t>(r.value2), 4);
    // Fills bytes 40 to 47 of the record, which no field uses, to reach 48.
    put(out, 0, 8);
  }
  return out;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  // After a failed open the write does nothing and the stream stays failed, so the result is
  // false.
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace trex_input
