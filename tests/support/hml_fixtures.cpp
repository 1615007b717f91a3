/*
 * Builds each file as a byte vector in memory and saves it in one go, so that offsets known only
 * later can be patched into space reserved earlier. The two picture writers sort their entries,
 * append tables and data while noting where each begins, then fill in the header. The package
 * writer also runs its finished index through the digest helper before saving.
 */
#include "support/hml_fixtures.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/byte_io.h"

namespace hmlfix {
namespace {

// Indexing the last byte with at() makes a write past the end throw instead of spilling over; the
// pointer then steps back to the first byte.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) { wr_u16(&v.at(at + 1) - 1, uint16_t(x)); }
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { wr_u32(&v.at(at + 3) - 3, x); }
void append32(std::vector<uint8_t>& v, uint32_t x) { ByteWriter(&v).u32(x); }

bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short write, and an
  // error while flushing also counts as failure.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool Md5Of(const std::vector<uint8_t>& bytes, uint8_t digest[16]) {
  char tmpl[] = "/tmp/hmlfix_md5_XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) return false;
  // Only the unique name is needed from here on; save reopens the file by it.
  close(fd);
  if (!save(tmpl, bytes)) return false;
  std::string cmd = std::string("md5sum ") + tmpl;
  FILE* p = popen(cmd.c_str(), "r");
  char hex[33] = {};
  // md5sum prints the 32 hex digits ahead of the file name, so a shorter read means that no digest
  // came back.
  bool ok = p && std::fread(hex, 1, 32, p) == 32;
  if (p) pclose(p);
  std::remove(tmpl);
  for (int i = 0; ok && i < 16; ++i) {
    unsigned v = 0;
    ok = std::sscanf(hex + 2 * i, "%2x", &v) == 1;
    digest[i] = uint8_t(v);
  }
  return ok;
}

bool WritePicturePackage(const std::string& path, std::vector<PackagePicture> pictures, bool break_digest) {
  std::sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  std::vector<uint8_t> file(80, 0);
  std::vector<uint32_t> offsets;
  for (const auto& p : pictures) {
    offsets.push_back(uint32_t(file.size()));
    file.insert(file.end(), p.data.begin(), p.data.end());
  }
  while (file.size() % 4) file.push_back(0);
  const uint32_t index_offset = uint32_t(file.size());
  // Each 24-byte index record: id, the offset of its picture record (which
  // follows right behind in the same record), then the 16-byte picture record.
  for (size_t i = 0; i < pictures.size(); ++i) {
    const auto& p = pictures[i];
    const size_t rec = file.size();
    file.resize(rec + 24, 0);
    put32(file, rec, p.id);
    put32(file, rec + 4, uint32_t(rec + 8));
    put16(file, rec + 8, uint16_t(p.width));
    put16(file, rec + 10, uint16_t(p.height));
    put32(file, rec + 12, offsets[i]);
    put32(file, rec + 16, uint32_t(p.data.size()));
    file[rec + 20] = p.f0;
    file[rec + 21] = p.f1;
    file[rec + 22] = p.f2;
  }
  const uint32_t count = uint32_t(pictures.size());
  // Three pictures give 24 + 48 = 72 bytes, which is three 24-byte index records.
  const uint32_t extra = count * 8;  // digest range: extra + 16 x count = the whole index
  put32(file, 60, index_offset);
  put32(file, 64, count);
  put32(file, 68, extra);
  std::vector<uint8_t> range(file.begin() + index_offset, file.begin() + index_offset + extra + 16 * count);
  uint8_t digest[16];
  if (!Md5Of(range, digest)) return false;
  if (break_digest) digest[5] ^= 0x40;
  std::memcpy(file.data(), digest, 16);
  return save(path, file);
}

bool WriteCodedFile(const std::string& path, int format, const std::array<std::vector<CodedPicture>, 14>& desc,
                    uint32_t bad_mark) {
  std::vector<uint8_t> file(312, 0);
  const uint32_t marks[4] = {0, 0x0BFB2C55, 0x0BFE1D43, 0x0BFE3CFB};
  put32(file, 44, bad_mark ? bad_mark : marks[format]);
  std::vector<int> present;
  if (format == 1) present = {1, 3, 4, 5, 6, 7};
  else for (int n = 1; n <= (format == 3 ? 14 : 13); ++n) present.push_back(n);
  // Entry tables first, then the picture data.
  std::array<std::vector<CodedPicture>, 14> sorted = desc;
  std::array<uint32_t, 14> table_at{};
  for (int n : present) {
    auto& v = sorted[size_t(n - 1)];
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    // The tables are only reserved here, because the data offsets they hold are not known until
    // the second loop appends the pictures.
    table_at[size_t(n - 1)] = uint32_t(file.size());
    file.resize(file.size() + 16 * v.size(), 0);
  }
  for (int n : present) {
    const auto& v = sorted[size_t(n - 1)];
    for (size_t i = 0; i < v.size(); ++i) {
      const uint32_t data_at = uint32_t(file.size());
      file.insert(file.end(), v[i].data.begin(), v[i].data.end());
      const size_t e = table_at[size_t(n - 1)] + 16 * i;
      put32(file, e, uint32_t(v[i].code));
      put16(file, e + 4, uint16_t(v[i].width));
      put16(file, e + 6, uint16_t(v[i].height));
      put32(file, e + 8, uint32_t(v[i].data.size()));
      put32(file, e + 12, data_at);
    }
  }
  for (size_t k = 0; k < present.size(); ++k) {
    const int n = present[k];
    // Header slots follow the position in the list, not the descriptor number: in format 1
    // descriptor 3 comes second and lands at 72. Descriptor 14 sits apart at 288 instead of the
    // 216 its position would give.
    const size_t at = (format == 3 && n == 14) ? 288 : 60 + 12 * k;
    put32(file, at, 0);
    put32(file, at + 4, uint32_t(sorted[size_t(n - 1)].size()));
    put32(file, at + 8, table_at[size_t(n - 1)]);
  }
  return save(path, file);
}

bool WriteCodeIdFile(const std::string& path, std::vector<std::pair<int32_t, int32_t>> pairs,
                     int64_t pair_count_override) {
  std::sort(pairs.begin(), pairs.end());
  std::vector<uint8_t> body(20, 0);
  // The 64-bit override leaves negative values free to mean none, while any 32-bit count, 0
  // included, can be stored.
  put32(body, 8, pair_count_override >= 0 ? uint32_t(pair_count_override) : uint32_t(pairs.size()));
  for (const auto& p : pairs) {
    append32(body, uint32_t(p.first));
    append32(body, uint32_t(p.second));
  }
  while (body.size() < 68) body.push_back(0);
  // The body is at least 68 bytes, room for six pairs after its 20-byte head, so the length stored
  // at 40 includes the padding of shorter lists.
  std::vector<uint8_t> file(48, 0);
  std::memcpy(file.data(), "Quelvard Code ID", 16);
  put32(file, 40, uint32_t(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return save(path, file);
}

}  // namespace hmlfix
