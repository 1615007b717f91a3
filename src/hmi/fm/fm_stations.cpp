/*
 * Finds one district's stations by a binary search in the table's sorted directory, reading one
 * entry from disk per step, and then decodes at most two fixed-size records. The load function
 * opens the table, passes it to the read function and closes it whatever the result. Reads seek
 * from the start of the file, so its position on entry does not matter. The caller's list is
 * written only on success.
 */
#include "hmi/fm/fm_stations.h"

#include <cstring>
#include <string>

#include "platform/file.h"
#include "util/byte_io.h"

namespace {

// A short read counts as a failure, so a partly filled buffer is not decoded.
bool read_at(FILE* f, int64_t offset, void* out, size_t n) {
  if (offset < 0 || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, n, f) == n;
}

void decode_station(const uint8_t* raw, TmqFmStation* out) {
  ByteReader rd(ByteSpan{raw, static_cast<size_t>(hmi_fm_station::kSize)});
  rd.seek(hmi_fm_station::kPresent);
  out->present = rd.u32();
  rd.seek(hmi_fm_station::kFrequency);
  out->frequency = rd.i32();
  rd.seek(hmi_fm_station::kName);
  for (int i = 0; i < hmi_fm_station::kNameChars; ++i) out->name[i] = static_cast<char16_t>(rd.u16());
  // A name that fills its field is cut to keep the terminator.
  out->name[hmi_fm_station::kNameChars - 1] = 0;
  // One trailing space is dropped.
  size_t len = 0;
  while (len < hmi_fm_station::kNameChars && out->name[len]) ++len;
  if (len > 0 && out->name[len - 1] == u' ') out->name[len - 1] = 0;
}

}  // namespace

bool tmq_hmi_ReadFmStations(FILE* f, int32_t district, TmqFmStationList* out) {
  if (!f || !out) return false;
  uint8_t header[hmi_fm_file::kHeaderSize];
  if (!read_at(f, 0, header, sizeof header)) return false;
  ByteReader hr(ByteSpan{header, sizeof header});
  hr.seek(hmi_fm_file::kDirectoryOffset);
  const uint32_t directory = hr.u32();
  // This is an index, not a count: 9 means ten entries, probed first at 4 and then at 1 or 7. A
  // negative value leaves the range empty and the district unlisted.
  const int32_t last = hr.i32();
  int64_t low = 0, high = last;
  while (low <= high) {
    const int64_t middle = (low + high) / 2;
    uint8_t entry[hmi_fm_dir::kSize];
    if (!read_at(f, directory + middle * hmi_fm_dir::kSize, entry, sizeof entry)) return false;
    ByteReader er(ByteSpan{entry, sizeof entry});
    const int32_t key = er.i32();
    const int32_t count = er.i32();
    const uint32_t records = er.u32();
    if (key > district) {
      high = middle - 1;
    } else if (key < district) {
      low = middle + 1;
    } else {
      if (count <= 0) return false;
      // Filled locally so that a failed read of the second record leaves the caller's list
      // untouched.
      TmqFmStationList list{};
      const int n = count < kHmiFmStationsPerDistrict ? count : kHmiFmStationsPerDistrict;
      for (int i = 0; i < n; ++i) {
        uint8_t raw[hmi_fm_station::kSize];
        if (!read_at(f, int64_t{records} + int64_t{i} * hmi_fm_station::kSize, raw, sizeof raw)) return false;
        decode_station(raw, &list.station[i]);
      }
      // Every stored record is marked present; a district whose first record
      // is not has no station to offer, tune or announce.
      if (list.station[0].present == 0) return false;
      *out = list;
      return true;
    }
  }
  return false;
}

bool tmq_hmi_LoadFmStationFile(const char* folder, int32_t district, TmqFmStationList* out) {
  if (!folder) return false;
  const std::string path = std::string(folder) + "\\" + kHmiFmStationFile;
  FILE* f = plat::file_open(path.c_str(), "rb");
  if (!f) return false;
  const bool ok = tmq_hmi_ReadFmStations(f, district, out);
  std::fclose(f);
  return ok;
}
