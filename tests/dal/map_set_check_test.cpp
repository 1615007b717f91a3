// The start-up's check of a map data set over a compiled set: the intact set
// passes, and each kind of damage is refused with the file at fault and what
// is wrong with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dal/base/unit_index_layout.h"
#include "dal/data_path/map_set_check.h"
#include "dal/status.h"
#include "engine_test_util.h"
#include "util/byte_io.h"

#ifdef NAVI_HAVE_MAPC

namespace {

namespace fs = std::filesystem;
using engine_test::read_file;
using engine_test::write_file;

// One row of the damage table. apply edits a freshly written set in dir, and status is what the
// check must then return. A status of 0 marks the row that must pass, whose file and problem are
// not compared.
struct Damage {
  const char* name;
  std::function<void(const std::string& dir)> apply;
  int status;
  const char* file;     // the file the fault names
  const char* problem;  // a part of what it says is wrong
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of a dump of the struct's bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// Returns the first size bytes and leaves the file alone, so the caller writes them back. The min
// keeps resize from padding a shorter file with zeros: a 60-byte file cut to 100 stays at 60.
std::vector<uint8_t> Cut(const std::string& path, size_t size) {
  std::vector<uint8_t> bytes = read_file(path);
  bytes.resize(std::min(bytes.size(), size));
  return bytes;
}

// The rows are built once, on the first call. Each name becomes part of a test name, so it must be
// unique and made of letters, digits and underscores.
const std::vector<Damage>& Damages() {
  static const std::vector<Damage> kDamages = {
      {"Intact", [](const std::string&) {}, 0, "", ""},
      {"MapFileMissing", [](const std::string& d) { fs::remove(d + "/NAVIMAP.QVD"); }, kTmqDalNoData, "NAVIMAP.QVD",
       "missing"},
      {"MapFileEmpty", [](const std::string& d) { write_file(d + "/NAVIMAP.QVD", {}); }, kTmqDalReadFailed,
       "NAVIMAP.QVD", "0 bytes, shorter than its 2048-byte header"},
      {"MapFile100Bytes",
       [](const std::string& d) { write_file(d + "/NAVIMAP.QVD", Cut(d + "/NAVIMAP.QVD", 100)); }, kTmqDalReadFailed,
       "NAVIMAP.QVD", "100 bytes, shorter than its 2048-byte header"},
      {"MapFileHalf",
       [](const std::string& d) {
         const std::string p = d + "/NAVIMAP.QVD";
         write_file(p, Cut(p, fs::file_size(p) / 2));
       },
       kTmqDalReadFailed, "NAVIMAP.QVD", ""},
      {"MapFileCutBehindItsCheckBlock",
       [](const std::string& d) { write_file(d + "/NAVIMAP.QVD", Cut(d + "/NAVIMAP.QVD", 2048 + 1024)); },
       kTmqDalReadFailed, "NAVIMAP.QVD", "cut short"},
      {"MapFileRandom",
       [](const std::string& d) {
         // The file keeps its length, so only the content can be refused. The fixed seed gives the
         // same bytes on every run.
         const std::string p = d + "/NAVIMAP.QVD";
         std::vector<uint8_t> bytes(fs::file_size(p));
         std::mt19937 random(20261227);
         for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
         write_file(p, bytes);
       },
       kTmqDalCheckFailed, "NAVIMAP.QVD", "check block"},
      {"MapFileHeaderByteChanged",
       [](const std::string& d) {
         std::vector<uint8_t> bytes = read_file(d + "/NAVIMAP.QVD");
         // Flipping a bit changes the byte whatever it held, which storing a constant would not
         // ensure.
         bytes[20] ^= 0x40;
         write_file(d + "/NAVIMAP.QVD", bytes);
       },
       kTmqDalCheckFailed, "NAVIMAP.QVD", "does not match its header"},
      {"RoadFileMissing", [](const std::string& d) { fs::remove(d + "/MAPROAD.QVD"); }, kTmqDalNoData, "MAPROAD.QVD",
       "missing (listed in NAVIMAP.QVD)"},
      {"RoadFileCut",
       [](const std::string& d) {
         const std::string p = d + "/MAPROAD.QVD";
         write_file(p, Cut(p, fs::file_size(p) / 2));
       },
       kTmqDalReadFailed, "MAPROAD.QVD", "cut short"},
      {"RoadFileByteChanged",
       [](const std::string& d) {
         std::vector<uint8_t> bytes = read_file(d + "/MAPROAD.QVD");
         bytes[3] ^= 0x01;  // a byte the check value covers
         write_file(d + "/MAPROAD.QVD", bytes);
       },
       kTmqDalCheckFailed, "MAPROAD.QVD", "check value"},
      {"VersionFileOfAnotherRun",
       [](const std::string& d) {
         std::vector<uint8_t> bytes = read_file(d + "/NAVISTS.QVD");
         // The run stamp is read from behind the first 2048 bytes. Adding one gives a different
         // stamp whatever the old value, while the other files keep theirs.
         const size_t at = 2048 + level_header::kRunStamp;
         wr_u32(&bytes[at], rd_u32(&bytes[at]) + 1);
         write_file(d + "/NAVISTS.QVD", bytes);
       },
       kTmqDalCheckFailed, "NAVISTS.QVD", "another compiler run"},
  };
  return kDamages;
}

class MapSetCheck : public ::testing::TestWithParam<Damage> {};

// Each row gets its own newly written set, so no damage carries over to the next row.
TEST_P(MapSetCheck, RefusesEachDamageWithTheFileAndTheReason) {
  const Damage& d = GetParam();
  const std::string dir = engine_test::fresh_dir("set_check");
  engine_test::Town town;
  ASSERT_TRUE(town.write(dir));
  ASSERT_TRUE(fs::exists(dir + "/MAPROAD.QVD"));
  // Passing here first ties a later refusal to the damage and not to the set itself.
  ASSERT_EQ(tmq_dal_check_map_set(dir.c_str(), "NAVIMAP.QVD", nullptr), 0) << "the set as compiled";
  d.apply(dir);
  TmqDalSetFault fault;
  // The start-up names the map file in lower case, as the configuration does;
  // the fault names it as the folder holds it.
  EXPECT_EQ(tmq_dal_check_map_set(dir.c_str(), "navimap.qvd", &fault), d.status) << fault.file << ": " << fault.problem;
  if (d.status == 0) return;
  // With the map file gone, the folder has no spelling to offer, so the fault keeps the lower-case
  // name passed in. The std::string makes this a comparison of text and not of pointers.
  EXPECT_STREQ(fault.file, std::string(d.name) == "MapFileMissing" ? "navimap.qvd" : d.file);
  // An empty problem is found at position 0, so MapFileHalf accepts any wording and pins just the
  // status and the file.
  EXPECT_NE(std::string(fault.problem).find(d.problem), std::string::npos) << fault.problem;
}

INSTANTIATE_TEST_SUITE_P(Damages, MapSetCheck, ::testing::ValuesIn(Damages()),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// A null folder or an empty file name is a bad argument, while a well-formed path to a folder that
// does not exist counts as no data.
TEST(MapSetCheckArguments, NoFolderOrNoMapFileIsRefused) {
  TmqDalSetFault fault;
  EXPECT_EQ(tmq_dal_check_map_set(nullptr, "NAVIMAP.QVD", &fault), kTmqDalBadArgument);
  EXPECT_EQ(tmq_dal_check_map_set("/", "", &fault), kTmqDalBadArgument);
  EXPECT_EQ(tmq_dal_check_map_set("/nonexistent-folder-of-the-check", "NAVIMAP.QVD", nullptr), kTmqDalNoData);
}

}  // namespace

#endif  // NAVI_HAVE_MAPC
