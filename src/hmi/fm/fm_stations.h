// The FM station table "RURUDO.QVD": per district up to two recommended
// frequencies for the head unit's FM transmitter.
//
// The file: a 60-byte header naming the directory, a directory of 12-byte
// entries sorted by district code, and 172-byte station records. Only the
// first two stations of a district are read.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr const char* kHmiFmStationFile = "RURUDO.QVD";

namespace hmi_fm_file {
inline constexpr int kHeaderSize = 60;
inline constexpr int kDirectoryOffset = 52;  // u32
inline constexpr int kLastIndex = 56;        // i32, index of the last directory entry
}  // namespace hmi_fm_file

namespace hmi_fm_dir {
inline constexpr int kSize = 12;
inline constexpr int kDistrict = 0;  // i32
inline constexpr int kCount = 4;     // i32
inline constexpr int kRecords = 8;   // u32, file offset of the station records
}  // namespace hmi_fm_dir

namespace hmi_fm_station {
inline constexpr int kSize = 172;
inline constexpr int kPresent = 4;    // u32, non-zero in every stored record
inline constexpr int kFrequency = 8;  // i32, 0.1 MHz
inline constexpr int kName = 132;     // 20 UTF-16 characters
inline constexpr int kNameChars = 20;
}  // namespace hmi_fm_station

inline constexpr int kHmiFmStationsPerDistrict = 2;

struct TmqFmStation {
  uint32_t present;                           // 0: no station in this slot
  int32_t frequency;                          // 0.1 MHz (875 = 87.5 MHz)
  char16_t name[hmi_fm_station::kNameChars];  // always NUL-terminated
};

// The stations of one district; a district with one station leaves the
// second slot zero.
struct TmqFmStationList {
  TmqFmStation station[kHmiFmStationsPerDistrict];
};

// Looks up a district in an open station table. True with the list filled
// when the district is listed with at least one readable station; false for
// an unlisted district, a damaged table, a short read or a first record not
// marked present.
bool tmq_hmi_ReadFmStations(FILE* file, int32_t district, TmqFmStationList* out);

// Opens "<folder>\RURUDO.QVD" and looks the district up; false when the file
// is missing or the district has no stations.
bool tmq_hmi_LoadFmStationFile(const char* folder, int32_t district, TmqFmStationList* out);
