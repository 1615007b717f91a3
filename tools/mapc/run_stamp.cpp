#include "mapc/run_stamp.h"

namespace mapc {

uint32_t content_stamp(const std::vector<const std::vector<uint8_t>*>& files, const std::string& version) {
  uint32_t h = 2166136261u;
  auto add = [&h](uint8_t b) {
    h ^= b;
    h *= 16777619u;
  };
  for (char c : version) add(static_cast<uint8_t>(c));
  for (const std::vector<uint8_t>* f : files) {
    if (f == nullptr) continue;
    for (uint8_t b : *f) add(b);
    for (int i = 0; i < 8; ++i) add(static_cast<uint8_t>(f->size() >> (8 * i)));
  }
  return h != 0 ? h : 1;
}

void put_index_stamp(std::vector<uint8_t>& file, std::size_t index_at, uint32_t stamp) {
  const std::size_t at = index_at + kIndexStampAt;
  if (file.size() < at + 4) return;
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(stamp >> (8 * i));
}

}  // namespace mapc
