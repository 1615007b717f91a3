// Writers of the picture-service files, made from the file descriptions:
// picture packages (MD5-protected index), coded-picture files and
// "codeid.qvd". Everything little-endian, field by field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hmlfix {

struct PackagePicture {
  uint32_t id = 0;
  int16_t width = 0;
  int16_t height = 0;
  std::vector<uint8_t> data;  // as stored (already compressed when f0 is 1)
  uint8_t f0 = 0, f1 = 0, f2 = 0;
};

// Writes a package; pictures are sorted by id. With break_digest the stored
// digest is wrong. Returns false when the file cannot be written.
bool WritePicturePackage(const std::string& path, std::vector<PackagePicture> pictures, bool break_digest = false);

struct CodedPicture {
  int32_t code = 0;
  int16_t width = 0;
  int16_t height = 0;
  std::vector<uint8_t> data;
};

// descriptors[n - 1] holds the pictures of descriptor n (1..14); format 1
// writes descriptors 1, 3, 4, 5, 6, 7, format 2 writes 1..13, format 3 also
// 14. Entries are sorted by code. Descriptor 13 is written as given (its two
// halves are the readers' business).
bool WriteCodedFile(const std::string& path, int format, const std::array<std::vector<CodedPicture>, 14>& descriptors,
                    uint32_t bad_mark = 0);

// "codeid.qvd" with the pairs sorted by source code; pair_count_override
// writes a different count into the body (damaged files).
bool WriteCodeIdFile(const std::string& path, std::vector<std::pair<int32_t, int32_t>> pairs,
                     int64_t pair_count_override = -1);

// MD5 of a byte string, computed by the system's md5sum program.
bool Md5Of(const std::vector<uint8_t>& bytes, uint8_t digest[16]);

}  // namespace hmlfix
