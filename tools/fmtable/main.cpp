// fmtable: writes the FM transmitter's station table "RURUDO.QVD" from a
// readable list, one station a line: district code, frequency in 0.1 MHz and
// the station's name (UTF-8, at most 19 characters), e.g.
//
//   852000 875 交通台
//
// '#' starts a comment. A district keeps its stations in the order given; the
// table's directory is sorted by district code as the unit's binary search
// needs. Usage: fmtable LIST OUTPUT
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hmi/fm/fm_stations.h"
#include "util/byte_io.h"
#include "util/textconv.h"

namespace {

struct Station {
  int32_t frequency;
  std::u16string name;
};

// Always returns false, so a caller can report and give up in one return statement.
bool fail(const std::string& why) {
  std::fprintf(stderr, "fmtable: %s\n", why.c_str());
  return false;
}

// Fills the map district by district; lines of one district need not be adjacent, since each
// station is appended to its district's vector. The first bad line ends the reading with false.
bool read_list(const char* path, std::map<int32_t, std::vector<Station>>* out) {
  std::ifstream in(path);
  if (!in) return fail(std::string("cannot read ") + path);
  std::string line;
  // Blank and comment lines are counted too, so the number in a message matches the line in an
  // editor.
  for (int number = 1; std::getline(in, line); ++number) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    long district = 0, frequency = 0;
    std::string name;
    // A line that does not start with a number, such as one left empty by the comment cut, is
    // skipped without a message.
    if (!(words >> district)) continue;
    // The name ends at the first white space, and later words on the line are ignored.
    if (!(words >> frequency >> name) || district <= 0 || frequency <= 0 || frequency > 100000)
      return fail(std::string(path) + ":" + std::to_string(number) + ": want DISTRICT FREQUENCY NAME");
    char16_t wide[64] = {};
    tmq_port_Utf8ToWcsN(name.c_str(), 64, wide);
    std::u16string text(wide);
    // The length is counted in UTF-16 units, not bytes. It must stay below kNameChars, which
    // leaves room for a zero after the name.
    if (text.empty() || text.size() >= static_cast<size_t>(hmi_fm_station::kNameChars))
      return fail(std::string(path) + ":" + std::to_string(number) + ": a name of 1 to 19 characters");
    (*out)[static_cast<int32_t>(district)].push_back(Station{static_cast<int32_t>(frequency), text});
  }
  if (out->empty()) return fail(std::string(path) + " lists no station");
  return true;
}

// Lays out the header, then one directory entry per district, then the station records in the same
// district order. The directory gets its full size first, so the first record's offset is already
// final.
std::vector<uint8_t> table(const std::map<int32_t, std::vector<Station>>& list) {
  std::vector<uint8_t> file(hmi_fm_file::kHeaderSize, 0);
  const size_t directory = file.size();
  file.resize(directory + list.size() * hmi_fm_dir::kSize, 0);
  wr_u32(file.data() + hmi_fm_file::kDirectoryOffset, static_cast<uint32_t>(directory));
  // Holds the last valid index, not the count: three districts store 2.
  wr_i32(file.data() + hmi_fm_file::kLastIndex, static_cast<int32_t>(list.size()) - 1);
  size_t index = 0;
  for (const auto& [district, stations] : list) {
    // Taken anew for each district and used only before the inserts below, because growing the
    // vector may move its bytes.
    uint8_t* entry = file.data() + directory + index * hmi_fm_dir::kSize;
    wr_i32(entry + hmi_fm_dir::kDistrict, district);
    wr_i32(entry + hmi_fm_dir::kCount, static_cast<int32_t>(stations.size()));
    // The current end of the file is where this district's first record will go.
    wr_u32(entry + hmi_fm_dir::kRecords, static_cast<uint32_t>(file.size()));
    for (const Station& s : stations) {
      // Starts as zeros, so the units after the name stay zero.
      std::vector<uint8_t> record(hmi_fm_station::kSize, 0);
      wr_u32(record.data() + hmi_fm_station::kPresent, 1);
      wr_i32(record.data() + hmi_fm_station::kFrequency, s.frequency);
      for (size_t c = 0; c < s.name.size(); ++c)
        wr_u16(record.data() + hmi_fm_station::kName + 2 * c, static_cast<uint16_t>(s.name[c]));
      file.insert(file.end(), record.begin(), record.end());
    }
    ++index;
  }
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fmtable LIST OUTPUT\n");
    return 2;
  }
  std::map<int32_t, std::vector<Station>> list;
  if (!read_list(argv[1], &list)) return 1;
  // The whole table is built before the output is opened, so a faulty list leaves an existing
  // output file untouched.
  const std::vector<uint8_t> file = table(list);
  FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return fail(std::string("cannot write ") + argv[2]), 1;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // fclose comes first so that the file is closed even after a short write; its own result counts
  // because buffered bytes may reach the disk only then.
  if (std::fclose(out) != 0 || !written) return fail(std::string("cannot write ") + argv[2]), 1;
  return 0;
}
