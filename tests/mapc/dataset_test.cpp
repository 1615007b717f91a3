// Data sets of the synthetic town: deterministic output, the checker's view of
// every file, what the town holds, and the safe replacement of a data set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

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

}  // namespace

TEST(SyntheticTown, SameSeedGivesByteIdenticalFiles) {
  const std::string a = temp_dir("a"), b = temp_dir("b"), c = temp_dir("c");
  std::string err;
  ASSERT_TRUE(compile_town(7, a, err)) << err;
  ASSERT_TRUE(compile_town(7, b, err)) << err;
  ASSERT_TRUE(compile_town(8, c, err)) << err;
  const auto fa = folder_bytes(a), fb = folder_bytes(b), fc = folder_bytes(c);
  EXPECT_EQ(fa.size(), 4u);
  EXPECT_EQ(fa, fb);
  EXPECT_NE(fa.at("MAPROAD.QVD"), fc.at("MAPROAD.QVD"));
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

TEST(DefaultDataSet, BuiltIntoTheDeviceFolder) {
  // The build writes the synthetic town into the device folder, the data root
  // the engine uses when the configuration names none.
  checker::DataSet ds;
  std::string err;
  ASSERT_TRUE(checker::check_dataset(NAVI_DEVICE_DIR, ds, err)) << err;
  EXPECT_EQ(ds.version.rfind("SYNTH TOWN ", 0), 0u) << ds.version;
  EXPECT_FALSE(ds.roads.empty());
}
