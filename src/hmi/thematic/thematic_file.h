// The thematic data file "NAVISUB.QVD": curated topics (projects) per
// province with their districts and points. All integers are 32-bit signed
// little-endian, texts UTF-16LE in fixed fields; offsets count from the
// file's start. The province records are enciphered one by one (DES, ECB,
// the system's built-in key).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char kThematicFileName[] = "NAVISUB.QVD";

namespace thematic_file {
inline constexpr int32_t kMagic = 0x0BFE1573;
// Header (76 bytes at 0).
inline constexpr size_t kHeaderSize = 76;
inline constexpr size_t kHdrMagic = 44, kHdrProjectCapacity = 48, kHdrPointCapacity = 52, kHdrCityCapacity = 56;
inline constexpr size_t kHdrProvinceTableSize = 60, kHdrProvinceCount = 64, kHdrProvinceTable = 68;
// Province (152 bytes, deciphered).
inline constexpr size_t kProvinceSize = 152;
inline constexpr size_t kProvCode = 0, kProvName = 4, kProvInitials = 68, kProvCityCount = 132, kProvCities = 136;
inline constexpr size_t kProvProjectCount = 144, kProvProjects = 148;
inline constexpr size_t kNameUnits = 32;  // province, city and point names, initials
// Project (200 bytes).
inline constexpr size_t kProjectSize = 200;
inline constexpr size_t kProjId = 0, kProjName = 4, kProjNameUnits = 82, kProjPairCount = 168, kProjPairs = 172;
inline constexpr size_t kProjPointCount = 176, kProjPoints = 180, kProjText = 184, kProjTextBytes = 188;
inline constexpr size_t kProjPicture = 192, kProjPictureBytes = 196;
inline constexpr int32_t kHiddenProjectId = 1000000;  // never listed on the topics page
// District pair (8 bytes): the district code, then 4 unread bytes.
inline constexpr size_t kPairSize = 8;
inline constexpr size_t kMaxPairs = 380;
// City (136 bytes).
inline constexpr size_t kCitySize = 136;
inline constexpr size_t kCityCode = 0, kCityName = 4, kCityInitials = 68, kCityPointCount = 132;
// Point (404 bytes).
inline constexpr size_t kPointSize = 404;
inline constexpr size_t kPtName = 0, kPtId = 64, kPtAddress = 68, kPtAddressUnits = 80, kPtZcode = 228;
inline constexpr size_t kPtZcodeUnits = 10, kPtDistrict = 248, kPtPhones = 256, kPtPhoneUnits = 64;
inline constexpr size_t kPtText = 384, kPtTextBytes = 388, kPtPicture = 392, kPtPictureBytes = 396;
}  // namespace thematic_file
