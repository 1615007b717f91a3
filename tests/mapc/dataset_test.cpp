// Data sets of the synthetic town: deterministic output, the checker's view of
// every file, what the town holds, and the safe replacement of a data set.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "formats/scramble.h"
#include "mapc/dataset_checker.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"
#include "mapc/synth_town.h"

namespace fs = std::filesystem;

namespace {

std::string temp_dir(const std::string& tag) {
  const fs::path p = fs::temp_directory_path() /
                     ("mapc_" + tag + "_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(p);
  return p.string();
}

bool compile_town(uint32_t seed, const std::string& dir, std::string& err) {
  mapc::MapModel m = mapc::make_synthetic_town(seed);
  mapc::WriteOptions opt;
  mapc::CompileStats st;
  return mapc::compile_model(m, dir, opt, st, err);
}

std::map<std::string, std::vector<uint8_t>> folder_bytes(const std::string& dir) {
  std::map<std::string, std::vector<uint8_t>> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::vector<uint8_t> b;
    checker::read_file(e.path().string(), b);
    out[e.path().filename().string()] = b;
  }
  return out;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
  return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (static_cast<uint32_t>(b.at(at + 3)) << 24);
}
void put_le(std::vector<uint8_t>& b, std::size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// Gives every sub-file its check value again and rewrites the header's check
// block, so that a data set changed on purpose fails only on the change.
void reseal(const std::string& dir) {
  std::vector<uint8_t> main;
  ASSERT_TRUE(checker::read_file(dir + "/NAVIMAP.QVD", main));
  const int n = main.at(366) | (main.at(367) << 8);
  for (int i = 0; i < n; ++i) {
    const std::size_t at = 384 + 32 * static_cast<std::size_t>(i);
    std::vector<uint8_t> f;
    ASSERT_TRUE(checker::read_file(dir + "/" + reinterpret_cast<const char*>(main.data() + at + 12), f));
    put_le(main, at + 2, mapc::file_check_value(f, le32(main, at + 8)), 2);
  }
  std::vector<uint8_t> raw(1024, 0);
  tmq_fmt_header_checks(main.data(), raw.data());
  const std::vector<uint8_t> stored = mapc::pack_unit(raw, main.at(322), 9);
  ASSERT_LE(stored.size(), 1024u);
  put_le(main, 2040, static_cast<uint32_t>(stored.size()), 4);
  std::copy(stored.begin(), stored.end(), main.begin() + static_cast<std::ptrdiff_t>(le32(main, 2044)));
  write_bytes(dir + "/NAVIMAP.QVD", main);
}

// Empties the last slot of every split level-2 cell (flag, size and value) in
// a sub-file whose level index lies at offset 0; returns how many it emptied.
int clear_level2_split_flags(std::vector<uint8_t>& f) {
  int cleared = 0;
  for (uint32_t i = 0; i < le32(f, 0) && i < 7; ++i) {
    const std::size_t le = 4 + 32 * i;
    if ((f.at(le) | (f.at(le + 1) << 8)) != 2) continue;
    const uint32_t table = le32(f, le + 8), coarse_count = f.at(le + 4) | (f.at(le + 5) << 8);
    const uint32_t grid_count = (f.at(table + 20) | (f.at(table + 21) << 8)) * (f.at(table + 22) | (f.at(table + 23) << 8));
    for (uint32_t k = 0; k < coarse_count; ++k) {
      const uint32_t grid = le32(f, table + 36 * k + 28);
      for (uint32_t g = 0; g < grid_count; ++g) {
        const std::size_t e = grid + 36 * g;
        const int cols = f.at(e + 20) | (f.at(e + 21) << 8), rows = f.at(e + 22) | (f.at(e + 23) << 8);
        const int slots = f.at(e + 24);
        if (le32(f, e + 28) == 0 || le32(f, e + 32) == 0) continue;
        std::size_t at = le32(f, e + 28);
        for (int r = 0; r < rows; ++r) {
          at += 8;
          for (int c = 0; c < cols; ++c, at += 8 * static_cast<std::size_t>(slots)) {
            const std::size_t last = at + 8 * static_cast<std::size_t>(slots - 1);
            if (f.at(last + 3) & 0x80) {
              std::fill(f.begin() + static_cast<std::ptrdiff_t>(last), f.begin() + static_cast<std::ptrdiff_t>(last + 8), 0);
              ++cleared;
            }
          }
        }
      }
    }
  }
  return cleared;
}

}  // namespace

TEST(SyntheticTown, SameSeedGivesByteIdenticalFiles) {
  const std::string a = temp_dir("a"), b = temp_dir("b"), c = temp_dir("c");
  std::string err;
  ASSERT_TRUE(compile_town(7, a, err)) << err;
  ASSERT_TRUE(compile_town(7, b, err)) << err;
  ASSERT_TRUE(compile_town(8, c, err)) << err;
  const auto fa = folder_bytes(a), fb = folder_bytes(b), fc = folder_bytes(c);
  // The four map files, the district file and its part table, the label file,
  // the four extra-POI table files and the extra POI index, the five POI
  // search files, the crossing file, the road notices and camera table of the
  // town's two speed cameras, the two POI category files, the thematic data
  // of its places to visit and the add-on point file of its car parks.
  EXPECT_EQ(fa.size(), 24u);
  EXPECT_TRUE(fa.count(kThematicFileName));
  EXPECT_TRUE(fa.count(mapc::kAddOnPoiFileName));
  EXPECT_TRUE(fa.count(mapc::kExtraPoiIndexFileName));
  EXPECT_TRUE(fa.count(mapc::kCategoryBaseFileName));
  EXPECT_TRUE(fa.count(mapc::kCategoryLogicFileName));
  EXPECT_TRUE(fa.count(mapc::kNoticeFileName));
  EXPECT_TRUE(fa.count(mapc::kCameraFileName));
  for (const char* name : {mapc::kPoiDirectoryFileName, mapc::kPoiLetterIndexFileName, mapc::kPoiCharIndexFileName,
                           mapc::kPoiDetailFileName, "POI11.QVD", "RDCRS11.QVD"})
    EXPECT_TRUE(fa.count(name)) << name;
  for (const char* name : mapc::kExtraPoiFileNames) EXPECT_TRUE(fa.count(name)) << name;
  EXPECT_TRUE(fa.count(mapc::kDistrictFileName));
  EXPECT_TRUE(fa.count(mapc::kPartFileName));
  EXPECT_TRUE(fa.count(mapc::kLabelFileName));
  EXPECT_FALSE(fa.count("MAPEXTRA.QVD"));  // no split cell: no type-2 file
  EXPECT_EQ(fa, fb);
  EXPECT_NE(fa.at("MAPROAD.QVD"), fc.at("MAPROAD.QVD"));
  // With split cells (and so the type-2 file) the output is just as fixed.
  mapc::WriteOptions dense;
  dense.limits.max_road_records = 6;
  mapc::CompileStats st;
  for (const std::string& d : {a, b}) {
    fs::remove_all(d);
    ASSERT_TRUE(mapc::compile_model(mapc::make_synthetic_town(7), d, dense, st, err)) << err;
  }
  const auto da = folder_bytes(a), db = folder_bytes(b);
  EXPECT_TRUE(da.count("MAPEXTRA.QVD"));
  EXPECT_EQ(da, db);
  fs::remove_all(a);
  fs::remove_all(b);
  fs::remove_all(c);
}

TEST(SyntheticTown, CheckerReadsBackWhatTheTownHolds) {
  const std::string dir = temp_dir("town");
  std::string err;
  ASSERT_TRUE(compile_town(1, dir, err)) << err;
  checker::DataSet ds;
  ASSERT_TRUE(checker::check_dataset(dir, ds, err)) << err;
  EXPECT_EQ(ds.version, "SYNTH TOWN 1");
  EXPECT_EQ(ds.scramble, mapc::kDefaultScrambleType);

  const mapc::MapModel town = mapc::make_synthetic_town(1);
  // Every road comes back at level 2 under its name, and its points lie on
  // the decoded pieces within the rounding of the cell coordinates.
  for (const mapc::Road& r : town.roads) {
    std::vector<const checker::RoadRec*> pieces;
    for (const auto& rec : ds.roads)
      if (rec.level == 2 && rec.name == r.name) pieces.push_back(&rec);
    ASSERT_FALSE(pieces.empty()) << mapc::utf16_to_utf8(r.name);
    for (const auto& p : r.points) {
      bool found = false;
      for (const auto* rec : pieces)
        for (const auto& q : rec->pts)
          found = found || (std::llabs(q.x - p.x) <= 16 && std::llabs(q.y - p.y) <= 16);
      EXPECT_TRUE(found) << mapc::utf16_to_utf8(r.name) << " point " << p.x << "," << p.y;
    }
  }
  // The motorway crosses several level-2 cells and carries its road number;
  // its carriageways are one-way; streets have bilingual names.
  std::set<std::pair<int64_t, int64_t>> motorway_cells;
  bool oneway_street = false, bilingual = false;
  for (const auto& rec : ds.roads) {
    if (rec.level == 2 && rec.group_class == 10) {
      motorway_cells.insert({rec.cell_x0, rec.cell_y0});
      EXPECT_EQ(rec.attr, u"RouteNo=[G4]");
      EXPECT_EQ((rec.flags >> 4) & 3, 1u);
      EXPECT_EQ((rec.flags >> 12) & 15, 2u);
    }
    if (rec.group_class == 20 && ((rec.flags >> 4) & 3) != 0) oneway_street = true;
    if (rec.name.find(u"路 ") != std::u16string::npos && rec.name.find(u" Road") != std::u16string::npos)
      bilingual = true;
  }
  EXPECT_GE(motorway_cells.size(), 3u);
  EXPECT_TRUE(oneway_street);
  EXPECT_TRUE(bilingual);
  // The motorway is kept up to level 7; residential streets stop at level 2.
  EXPECT_TRUE(std::any_of(ds.roads.begin(), ds.roads.end(),
                          [](const auto& r) { return r.level == 7 && r.group_class == 10; }));
  EXPECT_FALSE(std::any_of(ds.roads.begin(), ds.roads.end(),
                           [](const auto& r) { return r.level > 2 && r.group_class == 20; }));
  // River, water and park; POIs of several classes; place names.
  std::set<int> shape_classes, poi_classes;
  for (const auto& s : ds.shapes) shape_classes.insert(s.group_class);
  for (const auto& p : ds.pois) {
    poi_classes.insert(p.poi_class);
    EXPECT_EQ(p.group_class, p.poi_class);
  }
  EXPECT_TRUE(shape_classes.count(101));
  EXPECT_TRUE(shape_classes.count(102));
  EXPECT_TRUE(shape_classes.count(201));
  EXPECT_GE(poi_classes.size(), 8u);
  EXPECT_EQ(ds.pois.size(), town.pois.size());
  EXPECT_TRUE(std::any_of(ds.places.begin(), ds.places.end(),
                          [](const auto& p) { return p.name == u"新城 Xincheng"; }));
  fs::remove_all(dir);
}

TEST(SyntheticTown, CheckerRefusesDamagedFiles) {
  const std::string dir = temp_dir("damage");
  std::string err;
  ASSERT_TRUE(compile_town(1, dir, err)) << err;
  struct Case {
    const char* file;
    std::size_t at;
    const char* why;
  } cases[] = {
      {"NAVIMAP.QVD", 200, "header check bytes"},
      {"NAVIMAP.QVD", 2050, "check block"},
      {"MAPROAD.QVD", 0, "check value"},
      {"NAVISTS.QVD", 193, "NAVISTS"},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.file;
    std::vector<uint8_t> good;
    ASSERT_TRUE(checker::read_file(path, good));
    std::vector<uint8_t> bad = good;
    bad.at(c.at) ^= 0x5A;
    { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), bad.size()); }
    checker::DataSet ds;
    EXPECT_FALSE(checker::check_dataset(dir, ds, err)) << c.why;
    { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), good.size()); }
  }
  checker::DataSet ds;
  EXPECT_TRUE(checker::check_dataset(dir, ds, err)) << err;
  fs::remove_all(dir);
}

TEST(DatasetWriter, FailedRunLeavesTheOldDataSetAlone) {
  const std::string dir = temp_dir("keep");
  std::string err;
  ASSERT_TRUE(compile_town(1, dir, err)) << err;
  const auto before = folder_bytes(dir);
  // A bad version text stops the run before anything is written.
  mapc::MapModel m = mapc::make_synthetic_town(2);
  mapc::WriteOptions opt;
  opt.version = std::string(40, 'V');
  mapc::CompileStats st;
  EXPECT_FALSE(mapc::compile_model(m, dir, opt, st, err));
  EXPECT_EQ(folder_bytes(dir), before);
  // A file that cannot be moved into place (a folder in its way) rolls back
  // the files already moved.
  fs::remove(dir + "/MAPROAD.QVD");
  fs::create_directory(dir + "/MAPROAD.QVD");
  fs::create_directory(dir + "/MAPROAD.QVD/keep");
  auto partial = before;
  partial.erase("MAPROAD.QVD");
  opt.version = "SECOND";
  EXPECT_FALSE(mapc::compile_model(m, dir, opt, st, err));
  EXPECT_NE(err.find("MAPROAD.QVD"), std::string::npos) << err;
  auto after = folder_bytes(dir);
  after.erase("MAPROAD.QVD");
  EXPECT_EQ(after, partial);
  // The failed run takes its temporary folder with it.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string().rfind(mapc::kTempFolderPrefix, 0), 0u) << e.path();
  fs::remove_all(dir);
}

// Pages of zeros are written as holes: every file reads back whole, with
// its zeros at the start, in the middle, at the end or all through, and a
// second install over the first trades each file for its new version.
TEST(DatasetWriter, InstalledFilesReadBackWithTheirZeros) {
  const std::string dir = temp_dir("holes");
  auto page = [](std::size_t pages, uint8_t fill) { return std::vector<uint8_t>(pages * 4096, fill); };
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  std::map<std::string, std::vector<uint8_t>> files = {
      {"NAVIIDX1.QVD", join({page(2, 0), page(1, 7), std::vector<uint8_t>(100, 9)})},
      {"NAVIIDX2.QVD", join({page(1, 1), page(3, 0), page(1, 2), page(2, 0)})},
      {"NAVIPOI1.QVD", join({std::vector<uint8_t>(5000, 3), page(2, 0), std::vector<uint8_t>(10, 0)})},
      {"NAVISTS.QVD", page(4, 0)},
      {"NAVIIDX.QVD", {}},
  };
  std::string err;
  ASSERT_TRUE(mapc::install_files(files, dir, err)) << err;
  EXPECT_EQ(folder_bytes(dir), files);
  for (auto& [name, bytes] : files) std::reverse(bytes.begin(), bytes.end());
  ASSERT_TRUE(mapc::install_files(files, dir, err)) << err;
  EXPECT_EQ(folder_bytes(dir), files);
  fs::remove_all(dir);
}

TEST(DatasetWriter, ReplacedSetLeavesTheFolderButStaysOpenUntilReleased) {
  const std::string dir = temp_dir("replaced");
  const std::map<std::string, std::vector<uint8_t>> old_set = {
      {"NAVIMAP.QVD", std::vector<uint8_t>(5000, 1)},
      {"NAVIIDX.QVD", std::vector<uint8_t>(3, 2)},
      {"NAVIPOI1.QVD", std::vector<uint8_t>(9000, 3)},  // not in the new set
  };
  const std::map<std::string, std::vector<uint8_t>> new_set = {
      {"NAVIMAP.QVD", std::vector<uint8_t>(700, 4)},
      {"NAVIIDX.QVD", std::vector<uint8_t>(8192, 5)},
  };
  std::string err;
  ASSERT_TRUE(mapc::install_files(old_set, dir, err)) << err;
  {
    // With nothing replaced, only the emptied temporary folder is held.
    mapc::ReplacedFiles none;
    ASSERT_TRUE(mapc::install_files(old_set, dir + "/fresh", err, &none)) << err;
    ASSERT_EQ(none.fds().size(), 1u);
    struct stat st {};
    EXPECT_TRUE(::fstat(none.fds()[0], &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_EQ(folder_bytes(dir + "/fresh"), old_set);
    fs::remove_all(dir + "/fresh");
  }
  mapc::ReplacedFiles replaced;
  ASSERT_TRUE(mapc::install_files(new_set, dir, err, &replaced)) << err;
  // The folder holds the new set and nothing else (no temporary folder).
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"NAVIIDX.QVD", "NAVIMAP.QVD"}));
  EXPECT_EQ(folder_bytes(dir), new_set);
  // The held files are the old set's, unlinked; the temporary folder too.
  std::multiset<std::vector<uint8_t>> held;
  int folders = 0;
  for (int fd : replaced.fds()) {
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_nlink, 0u);
    if (S_ISDIR(st.st_mode)) {
      ++folders;
      continue;
    }
    std::vector<uint8_t> b(static_cast<std::size_t>(st.st_size));
    ASSERT_EQ(::pread(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
    held.insert(b);
  }
  EXPECT_EQ(folders, 1);
  std::multiset<std::vector<uint8_t>> old_bytes;
  for (const auto& [name, bytes] : old_set) old_bytes.insert(bytes);
  EXPECT_EQ(held, old_bytes);
  const pid_t child = replaced.release_in_background();
  EXPECT_TRUE(replaced.fds().empty());
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  fs::remove_all(dir);
}

// Files written ahead go into place with the rest of the set; written ahead
// by a compile that then fails, they leave nothing behind: no temporary
// folder, and no output folder that was not there before.
TEST(DatasetWriter, FilesWrittenAheadInstallWithTheSetOrGoWithAFailedRun) {
  const std::string dir = temp_dir("staged");
  std::string err;
  std::vector<uint8_t> ahead(3 * 4096 + 5, 0);  // a page of data between pages of zeros
  std::fill(ahead.begin() + 4096, ahead.begin() + 8192, 7);
  const std::vector<uint8_t> held{1, 2, 3};
  {
    mapc::StagedFiles failed(dir);
    ASSERT_TRUE(failed.put("AHEAD.QVD", ahead, err)) << err;
    EXPECT_TRUE(fs::is_directory(failed.folder()));
  }
  EXPECT_FALSE(fs::exists(dir));
  mapc::StagedFiles staged(dir);
  ASSERT_TRUE(staged.put("AHEAD.QVD", ahead, err)) << err;
  EXPECT_EQ(staged.sizes().at("AHEAD.QVD"), ahead.size());
  ASSERT_TRUE(mapc::install_files({{"HELD.QVD", held}}, dir, err, nullptr, &staged)) << err;
  std::vector<std::string> entries;
  for (const auto& e : fs::directory_iterator(dir)) entries.push_back(e.path().filename().string());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"AHEAD.QVD", "HELD.QVD"}));
  const auto got = folder_bytes(dir);
  EXPECT_EQ(got.at("AHEAD.QVD"), ahead);
  EXPECT_EQ(got.at("HELD.QVD"), held);
  fs::remove_all(dir);
}

TEST(DatasetWriter, UnitsNeverStoreTheirRawSize) {
  // The engine takes a unit whose stored size equals its unpacked size as
  // stored uncompressed; the writer must never produce that by chance.
  for (std::size_t n : {1u, 7u, 64u, 1000u}) {
    std::vector<uint8_t> raw(n);
    for (std::size_t i = 0; i < n; ++i) raw[i] = static_cast<uint8_t>(i * 131 + 7);
    for (int type = 5; type <= 8; ++type)
      EXPECT_NE(mapc::pack_unit(raw, type, 9).size(), raw.size());
  }
}

// The units packed where they lie in the cells make the files that packing
// them beside the cells makes, with split cells (sub-level units) too; and a
// model handed over to the compile, which lets its areas and lines go on the
// way, makes the set a model kept by the caller makes.
TEST(DatasetWriter, UnitsPackedInPlaceAndAHandedOverModelKeepTheBytes) {
  const mapc::MapModel town = mapc::make_synthetic_town(7);
  for (const std::size_t max_road_records : {std::size_t{16000}, std::size_t{6}}) {
    SCOPED_TRACE(max_road_records);
    mapc::BuildLimits limits;
    limits.max_road_records = max_road_records;
    std::map<mapc::CellKey, mapc::CellBlocks> cells;
    mapc::BuildStats built;
    std::string err;
    ASSERT_TRUE(mapc::build_cells(town, cells, built, err, {}, limits)) << err;
    mapc::WriteOptions opt;
    opt.version = "packed in place";
    std::map<std::string, std::vector<uint8_t>> beside, in_place;
    ASSERT_TRUE(mapc::assemble_dataset(cells, opt, beside, err)) << err;
    mapc::pack_units_in_place(cells, opt.scramble_type, opt.compression_level);
    std::size_t packed = 0;
    for (const auto& [key, cb] : cells) packed += cb.stored_raw_sizes.size();
    EXPECT_GT(packed, cells.size());
    ASSERT_TRUE(mapc::assemble_dataset(cells, opt, in_place, err)) << err;
    EXPECT_TRUE(in_place.count("MAPROAD.QVD"));
    EXPECT_EQ(in_place.count("MAPEXTRA.QVD"), max_road_records == 6 ? 1u : 0u);
    EXPECT_EQ(beside, in_place);
  }
  const std::string kept = temp_dir("kept"), handed = temp_dir("handed");
  mapc::WriteOptions dense;
  dense.limits.max_road_records = 6;
  mapc::CompileStats st;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(town, kept, dense, st, err)) << err;
  mapc::MapModel copy = town;
  ASSERT_TRUE(mapc::compile_model(std::move(copy), handed, dense, st, err)) << err;
  EXPECT_EQ(folder_bytes(kept), folder_bytes(handed));
  fs::remove_all(kept);
  fs::remove_all(handed);
}

TEST(MapGrid, LevelStepsAndCoordinateRoundTrip) {
  // Level 2 cells are 450000 x 300000 units; the steps keep the far edge exact.
  const mapc::LevelSteps s = mapc::level_steps(2);
  EXPECT_EQ(s.shift, 11);
  EXPECT_EQ(s.x_step, (450000LL << 11) / 65535);
  const mapc::CellRect r = mapc::cell_rect(2, 2346, 1237);
  EXPECT_EQ(r.x0, 407700000);
  EXPECT_EQ(r.y0, 83100000);
  EXPECT_EQ(mapc::encode_coord(r.x1, r.x0, r.x1, s.x_step, s.shift), 0xFFFF);
  EXPECT_EQ(mapc::encode_coord(r.x0, r.x0, r.x1, s.x_step, s.shift), 0);
  for (int64_t v = r.x0; v < r.x1; v += 12345) {
    const uint16_t u = mapc::encode_coord(v, r.x0, r.x1, s.x_step, s.shift);
    EXPECT_LE(std::llabs(mapc::decode_coord(u, r.x0, r.x1, s.x_step, s.shift) - v), 4);
  }
  // Grid keys and the world corner cell.
  EXPECT_EQ(mapc::cell_id(0, 0, 0), 94371806);
  EXPECT_EQ(mapc::cell_id(7, 0, 0), 1);
  EXPECT_EQ(mapc::grid_key_at(3, -648000000, -288000000), 300000000);
  EXPECT_EQ(mapc::coarse_number(648000000 - 1, 288000000 - 1), 53);
}

TEST(MapGrid, RoundingIsLlroundsOwn) {
  // Halves, the doubles either side of them, negative values, the edges of
  // the exact range and beyond it.
  std::vector<double> xs = {0.0,
                            -0.0,
                            0.5,
                            -0.5,
                            1.5,
                            -1.5,
                            2.5,
                            -2.5,
                            0.49999999999999994,
                            -0.49999999999999994,
                            1e15 + 0.5,
                            -1e15 - 0.5,
                            4503599627370495.5,
                            -4503599627370495.5,
                            4503599627370496.0,
                            9007199254740993.0,
                            -9.2e18,
                            9.2e18,
                            123456789.5,
                            407700000.4999};
  for (double x = -3; x <= 3; x += 0.125) xs.push_back(x);
  for (double base : {0.5, 1.5, 2.5, 1000.5, 65534.5}) {
    xs.push_back(std::nextafter(base, 0.0));
    xs.push_back(std::nextafter(base, 1e300));
    xs.push_back(-std::nextafter(base, 0.0));
  }
  for (double x : xs) EXPECT_EQ(mapc::round_half_away(x), std::llround(x)) << x;
}

TEST(SyntheticTown, TownAcrossCoarseCellsAndExtraLayers) {
  // Centred on a corner shared by four coarse cells (100 E, 26.67 N), so the
  // level indexes hold several coarse entries and grid entries; a layer
  // producer adds a block to the road file's third slot.
  mapc::SynthTownLayout layout;
  layout.centre_x = 360000000;
  layout.centre_y = 96000000;
  mapc::MapModel town = mapc::make_synthetic_town(5, layout);
  mapc::WriteOptions opt;
  int produced = 0;
  opt.layer_producers.push_back([&](const mapc::MapModel&, std::map<mapc::CellKey, mapc::CellBlocks>& cells,
                                    std::string&) {
    for (auto& [key, blocks] : cells) {
      if (key.level != 2 || !blocks.layers.count(mapc::kLayerRoads)) continue;
      std::vector<uint8_t> b(blocks.layers[mapc::kLayerRoads].begin(),
                             blocks.layers[mapc::kLayerRoads].begin() + mapc::kBlockHeaderSize);
      b[40] = b[41] = 0;  // no groups
      b[44] = 5;
      b.resize(96, 0);
      blocks.layers[5] = b;
      ++produced;
    }
    return true;
  });
  const std::string dir = temp_dir("coarse");
  mapc::CompileStats st;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(town, dir, opt, st, err)) << err;
  checker::DataSet ds;
  ASSERT_TRUE(checker::check_dataset(dir, ds, err)) << err;
  std::set<std::pair<int64_t, int64_t>> coarse;
  int slot3 = 0;
  for (const auto& u : ds.units) {
    if (u.level == 2) coarse.insert({(u.x0 + 648000000) / 144000000, (u.y0 + 288000000) / 96000000});
    if (u.file == "MAPROAD.QVD" && u.slot == 2) ++slot3;
  }
  EXPECT_EQ(coarse.size(), 4u);
  EXPECT_GT(produced, 0);
  EXPECT_EQ(slot3, produced);
  for (const mapc::Road& r : town.roads) {
    bool found = false;
    for (const auto& rec : ds.roads)
      found = found || (rec.level == 2 && rec.name == r.name);
    EXPECT_TRUE(found) << mapc::utf16_to_utf8(r.name);
  }
  fs::remove_all(dir);
}

TEST(SyntheticTown, DenseCellsKeepTheirDetailInLevelOneCells) {
  // With tight block limits every level-2 cell of the town is dense: its
  // roads go into level-1 cells inside the level-2 cell's sub-level part, and
  // the level-2 road block keeps only the roads drawn on coarser levels.
  mapc::MapModel town = mapc::make_synthetic_town(1);
  mapc::WriteOptions opt;
  opt.limits.max_text_bytes = 200;
  const std::string dir = temp_dir("dense");
  mapc::CompileStats st;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(town, dir, opt, st, err)) << err;
  EXPECT_GT(st.build.dense_cells, 0u);
  checker::DataSet ds;
  ASSERT_TRUE(checker::check_dataset(dir, ds, err)) << err;
  int level1_units = 0;
  for (const auto& u : ds.units)
    if (u.level == 1) {
      ++level1_units;
      EXPECT_EQ(u.file, "MAPROAD.QVD");
    }
  EXPECT_GT(level1_units, 4);
  // The type-2 file's index splits the same level-2 cells as the road file.
  std::set<std::pair<int64_t, int64_t>> split_road, split_extra;
  for (const auto& c : ds.index_cells) {
    if (c.level != 2 || !c.split) continue;
    (c.file == "MAPROAD.QVD" ? split_road : split_extra).insert({c.x0, c.y0});
  }
  EXPECT_FALSE(split_road.empty());
  EXPECT_EQ(split_extra, split_road);
  for (const auto& r : ds.roads) {
    if (r.level == 2) {
      EXPECT_NE(r.group_class, 20) << "residential street left in a dense level-2 cell";
    }
  }
  // Residential streets are found in level-1 cells only; roads that also run
  // through cells that are not dense are found at level 1 or 2.
  for (const mapc::Road& r : town.roads) {
    std::vector<const checker::RoadRec*> pieces;
    for (const auto& rec : ds.roads)
      if ((rec.level == 1 || (rec.level == 2 && r.display_class != 20)) && rec.name == r.name)
        pieces.push_back(&rec);
    ASSERT_FALSE(pieces.empty()) << mapc::utf16_to_utf8(r.name);
    for (const auto& p : r.points) {
      bool found = false;
      for (const auto* rec : pieces)
        for (const auto& q : rec->pts) found = found || (std::llabs(q.x - p.x) <= 16 && std::llabs(q.y - p.y) <= 16);
      EXPECT_TRUE(found) << mapc::utf16_to_utf8(r.name);
    }
  }
  fs::remove_all(dir);
}

TEST(DefaultDataSet, BuiltIntoTheDeviceDataFolder) {
  // The build writes the synthetic town into the device's data folder, the
  // data root the engine uses when the configuration names none.
  checker::DataSet ds;
  std::string err;
  ASSERT_TRUE(checker::check_dataset(NAVI_DEVICE_DATA_DIR, ds, err)) << err;
  EXPECT_EQ(ds.version.rfind("SYNTH TOWN ", 0), 0u) << ds.version;
  EXPECT_FALSE(ds.roads.empty());
}

TEST(SyntheticTown, CheckerRefusesATypeTwoIndexThatDisagreesWithTheRoadFile) {
  // The engine lists display-road cells from the type-2 index: a data set
  // whose type-2 index does not split the dense cells, or that lacks the
  // type-2 file, would list level-2 cells that hold only the coarser roads.
  mapc::MapModel town = mapc::make_synthetic_town(1);
  mapc::WriteOptions opt;
  opt.limits.max_text_bytes = 200;
  const std::string dir = temp_dir("split");
  mapc::CompileStats st;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(town, dir, opt, st, err)) << err;
  checker::DataSet ds;
  ASSERT_TRUE(checker::check_dataset(dir, ds, err)) << err;
  std::vector<uint8_t> main, extra;
  ASSERT_TRUE(checker::read_file(dir + "/NAVIMAP.QVD", main));
  ASSERT_TRUE(checker::read_file(dir + "/MAPEXTRA.QVD", extra));
  std::vector<uint8_t> damaged = extra;
  damaged.at(4) ^= 0x5A;
  write_bytes(dir + "/MAPEXTRA.QVD", damaged);
  checker::DataSet d0;
  EXPECT_FALSE(checker::check_dataset(dir, d0, err));
  EXPECT_NE(err.find("check value mismatch: MAPEXTRA.QVD"), std::string::npos) << err;

  std::vector<uint8_t> unsplit = extra;
  ASSERT_GT(clear_level2_split_flags(unsplit), 0);
  write_bytes(dir + "/MAPEXTRA.QVD", unsplit);
  reseal(dir);
  checker::DataSet d1;
  EXPECT_FALSE(checker::check_dataset(dir, d1, err));
  EXPECT_NE(err.find("type-2"), std::string::npos) << err;

  write_bytes(dir + "/MAPEXTRA.QVD", extra);
  std::vector<uint8_t> no_type2 = main;
  put_le(no_type2, 1920 + 2 * 8, 0, 4);
  write_bytes(dir + "/NAVIMAP.QVD", no_type2);
  reseal(dir);
  checker::DataSet d2;
  EXPECT_FALSE(checker::check_dataset(dir, d2, err));
  EXPECT_NE(err.find("no type-2 file"), std::string::npos) << err;

  // Put back as written, the set passes again.
  write_bytes(dir + "/NAVIMAP.QVD", main);
  checker::DataSet d3;
  EXPECT_TRUE(checker::check_dataset(dir, d3, err)) << err;
  fs::remove_all(dir);
}
