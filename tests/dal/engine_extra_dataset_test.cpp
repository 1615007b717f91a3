// The extra data set: update folders "nvdd_NN" beside a partition-form data set,
// each with its own partition index and partition files, serve the cells the
// data set itself lacks; one folder is open at a time.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "util/byte_io.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/partition_index.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/extra_dataset.h"
#include "dal/data_path/map_headers.h"
#include "dal/data_path/partition_set.h"
#include "dal/table_store/table_store.h"
#include "engine_test_util.h"
#include "support/map_format_fields.h"
#include "table_test_util.h"

#ifdef NAVI_HAVE_MAPC

using engine_test::Engine;
using engine_test::Town;

namespace {

int open_descriptors() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

// A compiled town split three ways by level-2 cell (level-1 cells follow their
// parent): partition 1 in the data set itself, partition 7 in "nvdd_01" and
// partition 9 in "nvdd_02".
struct Split {
  Town town;
  std::string root;
  std::map<mapc::CellKey, mapc::CellBlocks> part[3];  // data set, nvdd_01, nvdd_02
  static constexpr int32_t kNumber[3] = {1, 7, 9};

  bool build(const std::string& tag, int folder1_scramble = mapc::kDefaultScrambleType) {
    root = engine_test::fresh_dir(tag);
    if (!town.write(root, 1, 6)) return false;
    int i = 0;
    std::map<mapc::CellKey, int> owner;
    for (const auto& [key, blocks] : town.cells)
      if (key.level == 2) owner[key] = i++ % 3;
    for (const auto& [key, blocks] : town.cells) {
      int o = 0;
      if (key.level == 2) o = owner[key];
      else if (key.level == 1) {
        auto it = owner.find(mapc::CellKey{2, key.col / 4, key.row / 4});
        o = it != owner.end() ? it->second : 0;
      }
      part[o][key] = blocks;
    }
    Town main = town;
    main.cells = part[0];
    engine_test::write_partition_form(main, mapc::kDefaultScrambleType, town.model.version);
    for (int f = 1; f <= 2; ++f) {
      std::string folder = root + "/nvdd_0" + std::to_string(f);
      std::filesystem::create_directories(folder);
      engine_test::write_partition_set(part[f], folder, f == 1 ? folder1_scramble : mapc::kDefaultScrambleType,
                                       town.model.version, kNumber[f]);
    }
    return !part[1].empty() && !part[2].empty();
  }
  std::string folder(int f) const { return root + "/nvdd_0" + std::to_string(f); }
  // Registration index of a folder: the scan runs from "nvdd_32" down.
  static int index_of(int f) { return f == 2 ? 0 : 1; }

  // A level-2 cell of a part with a unit of the layer kind asked for.
  const mapc::CellKey* cell_with(int p, bool second_file, bool road) const {
    for (const auto& [key, blocks] : part[p]) {
      if (key.level != 2) continue;
      bool has_road = false;
      for (int l : {0, 1, 22, 23, 24})
        if (blocks.layers.count(l) && !blocks.layers.at(l).empty()) has_road = true;
      if (road && !has_road) continue;
      for (const auto& [layer, raw] : blocks.layers)
        if (!raw.empty() && engine_test::second_file_layer(layer) == second_file && raw.size() > 64) return &key;
    }
    return nullptr;
  }
  static int32_t layer_of(const mapc::CellBlocks& blocks, bool second_file) {
    for (const auto& [layer, raw] : blocks.layers)
      if (!raw.empty() && engine_test::second_file_layer(layer) == second_file && raw.size() > 64) return layer;
    return -1;
  }
};

// Where a unit of a folder lies in its partition file.
TmqDalUnitPlace place_in(TmqDalWork* w, int f, int32_t cell, int32_t layer) {
  TmqDalPartitionSet s;
  TmqDalUnitPlace place{-1, 0, 0, 0};
  EXPECT_EQ(tmq_dal_extra_select(w, Split::index_of(f), &s), 0);
  EXPECT_EQ(tmq_dal_set_find_unit(w, &s, cell, layer, &place), 0);
  return place;
}

}  // namespace

TEST(EngineExtraDataset, EachCellComesFromTheSetThatHasIt) {
  Split d;
  ASSERT_TRUE(d.build("extra_serve"));
  Engine e(d.root, 16 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  ASSERT_EQ(w->form, kTmqFormPartition);
  int count = -1;
  ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
  ASSERT_EQ(count, 2);
  ASSERT_NE(w->extra_set, nullptr);
  EXPECT_NE(std::string(w->extra_set->folders[0].name).find("nvdd_02"), std::string::npos);
  EXPECT_EQ(w->extra_set->folders[0].record_count, 1);
  EXPECT_EQ(w->extra_set->current, -1);  // nothing opened before the first lookup

  size_t level1[3] = {0, 0, 0}, total[3] = {0, 0, 0};
  for (int p = 0; p < 3; ++p)
    for (const auto& [key, blocks] : d.part[p]) {
      const int32_t id = Town::id_of(key);
      for (const auto& [layer, raw] : blocks.layers) {
        if (raw.empty()) continue;
        TmqDalBlock* b = nullptr;
        ASSERT_EQ(tmq_dal_load_unit(w, id, layer, &b), 0) << "part " << p << " cell " << id << " layer " << layer;
        ASSERT_EQ(b->length, static_cast<int32_t>(raw.size()));
        EXPECT_EQ(0, std::memcmp(b->data, raw.data(), raw.size()));
        EXPECT_EQ(b->origin, Split::kNumber[p]);
        EXPECT_EQ(b->flags & 0xF, 0u);
        EXPECT_EQ(b->cell_id, id);
        EXPECT_EQ(tmq_dal_give_back(w, id, layer), 0);
        ++total[p];
        if (key.level == 1) ++level1[p];
      }
      // Only the extra folders hold the cells of partitions 7 and 9.
      if (p > 0) {
        TmqDalUnitPlace place;
        EXPECT_EQ(tmq_dal_find_unit_in_index(w, id, blocks.layers.begin()->first, &place), 205);
      }
    }
  for (int p = 0; p < 3; ++p) EXPECT_GT(total[p], 5u) << p;
  // The cell fetch reads through the same cascade.
  for (int p = 1; p <= 2; ++p) {
    bool fetched = false;
    for (const auto& [key, blocks] : d.part[p]) {
      auto it = blocks.layers.find(2);
      if (key.level != 2 || it == blocks.layers.end() || it->second.size() <= 72) continue;
      TmqDalCell c;
      ASSERT_EQ(tmq_dal_get_cell(Town::id_of(key), 2, &c), 0);
      EXPECT_EQ(c.cell_id, Town::id_of(key));
      ASSERT_NE(c.held[0], nullptr);
      EXPECT_EQ(c.held[0]->origin, Split::kNumber[p]);
      EXPECT_EQ(c.held[0]->length, static_cast<int32_t>(it->second.size()));
      EXPECT_EQ(tmq_dal_release_cell(&c), 0);
      fetched = true;
      break;
    }
    EXPECT_TRUE(fetched) << p;
  }
  EXPECT_GT(level1[1] + level1[2], 0u);  // sub-cells are read through the folders' indexes too
  EXPECT_GE(w->extra_set->switches, 2);
  // A cell that nobody has, in the extra set's area and far away.
  TmqDalBlock* b = nullptr;
  EXPECT_EQ(tmq_dal_load_unit(w, tmq_dal_point_to_cell(3, 0, 0), 2, &b), 205);
  EXPECT_TRUE(tmq_dal_cache_consistent(&w->cache));
  tmq_dal_close_update_folders(w);
  EXPECT_EQ(w->extra_set, nullptr);
}

TEST(EngineExtraDataset, TheRuleOfAbsentLayersHoldsInTheFolders) {
  Split d;
  ASSERT_TRUE(d.build("extra_217"));
  Engine e(d.root, 16 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  int count = 0;
  ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
  for (int p = 1; p <= 2; ++p) {
    // A road cell of a folder without the layer asked for: absent for this cell,
    // and nothing after the folder is asked.
    const mapc::CellKey* road = d.cell_with(p, false, true);
    ASSERT_NE(road, nullptr);
    ASSERT_FALSE(d.part[p].at(*road).layers.count(8));
    TmqDalBlock* b = nullptr;
    EXPECT_EQ(tmq_dal_load_unit(w, Town::id_of(*road), 8, &b), 217) << p;
    EXPECT_EQ(w->extra_set->current, Split::index_of(p));
    // A layer of the second file is never held back: plain no data.
    bool absent_second = false;
    for (int32_t layer : {3, 7})
      if (!d.part[p].at(*road).layers.count(layer)) {
        EXPECT_EQ(tmq_dal_load_unit(w, Town::id_of(*road), layer, &b), 205) << layer;
        absent_second = true;
        break;
      }
    EXPECT_TRUE(absent_second);
  }
  // A level-1 cell without its own unit of a first-file layer is served by its
  // level-2 parent's block from the folder.
  bool served = false;
  for (int p = 1; p <= 2 && !served; ++p)
    for (const auto& [key, blocks] : d.part[p]) {
      if (key.level != 2 || !blocks.layers.count(0) || blocks.layers.at(0).empty()) continue;
      if (d.town.cells.count(mapc::CellKey{1, key.col * 4, key.row * 4})) continue;
      mapc::CellRect r = mapc::cell_rect(2, key.col, key.row);
      int32_t child = tmq_dal_point_to_cell(1, r.x0 + 5, r.y0 + 5);
      TmqDalBlock* pb = nullptr;
      ASSERT_EQ(tmq_dal_load_unit(w, child, 0, &pb), 0);
      EXPECT_EQ(pb->cell_id, Town::id_of(key));
      EXPECT_EQ(pb->origin, Split::kNumber[p]);
      EXPECT_EQ(0, std::memcmp(pb->data, blocks.layers.at(0).data(), blocks.layers.at(0).size()));
      tmq_dal_give_back(w, pb->cell_id, 0);
      served = true;
      break;
    }
  EXPECT_TRUE(served);
  tmq_dal_close_update_folders(w);
}

TEST(EngineExtraDataset, SwitchingFoldersBackAndForthClosesAndReopensFiles) {
  Split d;
  ASSERT_TRUE(d.build("extra_switch"));
  Engine e(d.root, 16 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  const int before = open_descriptors();
  int count = 0;
  ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
  EXPECT_EQ(open_descriptors(), before);  // registering opens nothing for good
  // From each folder: a level-2 unit of each file and a level-1 unit.
  struct Want {
    int32_t cell, layer;
    const std::vector<uint8_t>* raw;
    int32_t origin;
  };
  std::vector<Want> wants;
  for (int p = 1; p <= 2; ++p) {
    for (bool second : {false, true}) {
      const mapc::CellKey* k = d.cell_with(p, second, false);
      ASSERT_NE(k, nullptr);
      int32_t layer = Split::layer_of(d.part[p].at(*k), second);
      wants.push_back({Town::id_of(*k), layer, &d.part[p].at(*k).layers.at(layer), Split::kNumber[p]});
    }
    for (const auto& [key, blocks] : d.part[p])
      if (key.level == 1 && !blocks.layers.empty() && !blocks.layers.begin()->second.empty()) {
        wants.push_back({Town::id_of(key), blocks.layers.begin()->first, &blocks.layers.begin()->second,
                         Split::kNumber[p]});
        break;
      }
  }
  int steady = -1;
  const int64_t switches0 = w->extra_set->switches;
  for (int round = 0; round < 60; ++round) {
    // Every round asks the other folder.
    const size_t per_folder = wants.size() / 2;
    const Want& want = wants[(round % 2) * per_folder + static_cast<size_t>(round / 2) % per_folder];
    TmqDalBlock* b = nullptr;
    ASSERT_EQ(tmq_dal_load_unit(w, want.cell, want.layer, &b), 0) << round;
    ASSERT_EQ(b->length, static_cast<int32_t>(want.raw->size()));
    ASSERT_EQ(0, std::memcmp(b->data, want.raw->data(), want.raw->size())) << round;
    EXPECT_EQ(b->origin, want.origin);
    tmq_dal_give_back(w, want.cell, want.layer);
    tmq_dal_drop_unheld(w);  // the next round reads again
    // Only the current folder keeps files open: its index file and at most
    // one file of each kind.
    int open_files = 0;
    for (const auto& f : w->extra_set->files) open_files += f.handle != nullptr;
    EXPECT_LE(open_files, 2);
    EXPECT_NE(w->extra_set->navists, nullptr);
    if (round == 10) steady = open_descriptors();
    if (round > 10) {
      EXPECT_LE(open_descriptors(), steady + 1) << round;
    }
  }
  EXPECT_GE(w->extra_set->switches - switches0, 59);
  EXPECT_TRUE(tmq_dal_cache_consistent(&w->cache));
  // Misses do not switch folders again and again: a layer a folder's cell
  // lacks, and a cell nobody has.
  int32_t have = 0, have_layer = -1, lacking = -1;
  for (const auto& [key, blocks] : d.part[2]) {
    if (key.level != 2 || blocks.layers.empty() || blocks.layers.begin()->second.empty()) continue;
    for (int32_t layer : {2, 3, 5, 6, 7})
      if (!blocks.layers.count(layer)) lacking = layer;
    if (lacking < 0) continue;
    have = Town::id_of(key);
    have_layer = blocks.layers.begin()->first;
    break;
  }
  ASSERT_NE(lacking, -1);
  TmqDalBlock* b = nullptr;
  ASSERT_EQ(tmq_dal_load_unit(w, have, have_layer, &b), 0);
  tmq_dal_give_back(w, have, have_layer);
  const int64_t switches1 = w->extra_set->switches;
  for (int round = 0; round < 10; ++round) {
    EXPECT_EQ(tmq_dal_load_unit(w, have, lacking, &b), 205);
    EXPECT_EQ(tmq_dal_load_unit(w, tmq_dal_point_to_cell(3, 0, 0), 2, &b), 205);
  }
  EXPECT_LE(w->extra_set->switches - switches1, 3);
  tmq_dal_drop_unheld(w);
  ASSERT_EQ(tmq_dal_load_unit(w, have, have_layer, &b), 0);  // still found after the misses
  tmq_dal_give_back(w, have, have_layer);
  tmq_dal_close_update_folders(w);
  EXPECT_EQ(open_descriptors(), before);
}

TEST(EngineExtraDataset, DamagedOrMissingUnitsGiveStatusesNeverACrash) {
  Split d;
  ASSERT_TRUE(d.build("extra_damage"));
  Engine e(d.root, 16 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  int count = 0;
  ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
  const std::string p7n = d.folder(1) + "/P7N.QVD", p7m = d.folder(1) + "/P7M.QVD";
  const std::vector<uint8_t> n_bytes = engine_test::read_file(p7n), m_bytes = engine_test::read_file(p7m);

  const mapc::CellKey* second = d.cell_with(1, true, false);
  ASSERT_NE(second, nullptr);
  const int32_t sid = Town::id_of(*second), slayer = Split::layer_of(d.part[1].at(*second), true);
  TmqDalUnitPlace place = place_in(w, 1, sid, slayer);
  ASSERT_EQ(place.partition, 7);
  TmqDalBlock* b = nullptr;
  // Corrupt stored bytes: inflation fails and the entry becomes free room.
  std::vector<uint8_t> bad = n_bytes;
  for (int32_t i = 0; i < place.stored; ++i) bad[static_cast<size_t>(place.offset + i)] = static_cast<uint8_t>(0xA5 ^ i);
  engine_test::write_file(p7n, bad);
  EXPECT_EQ(tmq_dal_load_unit(w, sid, slayer, &b), 209);
  // A file cut inside the unit: the read falls short.
  bad.assign(n_bytes.begin(), n_bytes.begin() + place.offset + place.stored / 2);
  engine_test::write_file(p7n, bad);
  EXPECT_EQ(tmq_dal_load_unit(w, sid, slayer, &b), 202);
  engine_test::write_file(p7n, n_bytes);
  ASSERT_EQ(tmq_dal_load_unit(w, sid, slayer, &b), 0);
  tmq_dal_give_back(w, sid, slayer);

  // A corrupt road unit of a cell the folder lists road data for: absent for the cell.
  const mapc::CellKey* road = d.cell_with(1, false, true);
  ASSERT_NE(road, nullptr);
  const int32_t rid = Town::id_of(*road), rlayer = Split::layer_of(d.part[1].at(*road), false);
  place = place_in(w, 1, rid, rlayer);
  bad = m_bytes;
  for (int32_t i = 0; i < place.stored; ++i) bad[static_cast<size_t>(place.offset + i)] ^= 0x5A;
  engine_test::write_file(p7m, bad);
  EXPECT_EQ(tmq_dal_load_unit(w, rid, rlayer, &b), 217);
  engine_test::write_file(p7m, m_bytes);

  // Partition files gone after registration: no data.
  const mapc::CellKey* n9 = d.cell_with(2, true, false);
  const mapc::CellKey* m9 = d.cell_with(2, false, false);
  ASSERT_TRUE(n9 != nullptr && m9 != nullptr);
  tmq_dal_close_update_folders(w);  // nothing of nvdd_02 is open when its files go
  ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
  std::filesystem::remove(d.folder(2) + "/P9N.QVD");
  std::filesystem::remove(d.folder(2) + "/P9M.QVD");
  EXPECT_EQ(tmq_dal_load_unit(w, Town::id_of(*n9), Split::layer_of(d.part[2].at(*n9), true), &b), 205);
  EXPECT_EQ(tmq_dal_load_unit(w, Town::id_of(*m9), Split::layer_of(d.part[2].at(*m9), false), &b), 205);
  // Missing before registration: the record's flag is not set, the group is skipped.
  ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
  EXPECT_EQ(count, 1);  // nvdd_02 has no partition with a map file left
  std::filesystem::remove(p7n);
  ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(rd_i32(w->extra_set->records + test_fields::partition::kRoadFileFound), 0);
  EXPECT_EQ(rd_i32(w->extra_set->records + test_fields::partition::kMapFileFound), 1);
  tmq_dal_drop_unheld(w);  // the unit read before is cached no more
  EXPECT_EQ(tmq_dal_load_unit(w, sid, slayer, &b), 205);
  engine_test::write_file(p7n, n_bytes);

  // Random damage to the folder's index and files: statuses only.
  const std::string sts = d.folder(1) + "/NAVISTS.QVD";
  const std::vector<uint8_t> sts_bytes = engine_test::read_file(sts);
  std::mt19937 rng(11);
  for (int round = 0; round < 10; ++round) {
    std::vector<uint8_t> a = sts_bytes, m = m_bytes, n = n_bytes;
    for (int k = 0; k < 6; ++k) {
      a[2048 + rng() % (a.size() - 2048)] = static_cast<uint8_t>(rng());
      m[rng() % m.size()] = static_cast<uint8_t>(rng());
      n[rng() % n.size()] = static_cast<uint8_t>(rng());
    }
    if (round % 3 == 2) a.resize(2048 + rng() % (a.size() - 2048));
    if (round % 4 == 3) n.resize(rng() % n.size());
    engine_test::write_file(sts, a);
    engine_test::write_file(p7m, m);
    engine_test::write_file(p7n, n);
    ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
    for (const auto& [key, blocks] : d.part[1])
      for (const auto& [layer, raw] : blocks.layers) {
        TmqDalBlock* blk = nullptr;
        int rc = tmq_dal_load_unit(w, Town::id_of(key), layer, &blk);
        ASSERT_TRUE(rc == 0 || rc == 202 || rc == 205 || rc == 208 || rc == 209 || rc == 210 || rc == 211 || rc == 217)
            << rc;
        if (rc == 0) tmq_dal_give_back(w, blk->cell_id, layer);
      }
    tmq_dal_drop_unheld(w);
    EXPECT_TRUE(tmq_dal_cache_consistent(&w->cache));
  }
  tmq_dal_close_update_folders(w);
}

TEST(EngineExtraDataset, AFolderWithItsOwnHeaderUsesItsScrambleType) {
  Split d;
  ASSERT_TRUE(d.build("extra_scramble", 6));
  // The folder's package header names type 6; the data set's names 5.
  std::vector<uint8_t> header = engine_test::read_file(d.root + "/NAVIMAP.QVD");
  namespace mh = test_fields::map_header;
  ASSERT_GE(header.size(), static_cast<size_t>(mh::kSize));
  ASSERT_EQ(header[mh::kScrambleType], mapc::kDefaultScrambleType);
  header.resize(mh::kSize);
  header[mh::kScrambleType] = 6;
  engine_test::write_file(d.folder(1) + "/NAVIMAP.QVD", header);
  const mapc::CellKey* k = d.cell_with(1, false, false);
  ASSERT_NE(k, nullptr);
  const int32_t layer = Split::layer_of(d.part[1].at(*k), false);
  const std::vector<uint8_t>& raw = d.part[1].at(*k).layers.at(layer);
  ASSERT_NE(mapc::pack_unit(raw, 6, 9), mapc::pack_unit(raw, mapc::kDefaultScrambleType, 9));

  Engine e(d.root, 16 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  int count = 0;
  ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
  EXPECT_EQ(w->extra_set->folders[Split::index_of(1)].scramble, 6);
  EXPECT_EQ(w->extra_set->folders[Split::index_of(2)].scramble, -1);
  EXPECT_EQ(0, std::memcmp(w->extra_set->folders[Split::index_of(1)].header_text, header.data() + 192, 32));
  TmqDalBlock* b = nullptr;
  ASSERT_EQ(tmq_dal_load_unit(w, Town::id_of(*k), layer, &b), 0);
  EXPECT_EQ(0, std::memcmp(b->data, raw.data(), raw.size()));
  tmq_dal_give_back(w, Town::id_of(*k), layer);
  // The folder without a header of its own uses the data set's type.
  const mapc::CellKey* k2 = d.cell_with(2, false, false);
  ASSERT_NE(k2, nullptr);
  const int32_t layer2 = Split::layer_of(d.part[2].at(*k2), false);
  ASSERT_EQ(tmq_dal_load_unit(w, Town::id_of(*k2), layer2, &b), 0);
  EXPECT_EQ(0, std::memcmp(b->data, d.part[2].at(*k2).layers.at(layer2).data(), b->length));
  tmq_dal_give_back(w, Town::id_of(*k2), layer2);
  tmq_dal_close_update_folders(w);
}

TEST(EngineExtraDataset, AUnitTableOfAFolderComesBeforeItsFiles) {
  Split d;
  ASSERT_TRUE(d.build("extra_table"));
  const mapc::CellKey* k = d.cell_with(1, true, false);
  ASSERT_NE(k, nullptr);
  const int32_t id = Town::id_of(*k), layer = Split::layer_of(d.part[1].at(*k), true);
  std::vector<uint8_t> newer = d.part[1].at(*k).layers.at(layer);
  newer[21] ^= 0xFF;
  uLongf n = compressBound(static_cast<uLong>(newer.size()));
  std::vector<uint8_t> packed(n);
  ASSERT_EQ(compress2(packed.data(), &n, newer.data(), static_cast<uLong>(newer.size()), 9), Z_OK);
  packed.resize(n);
  std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(6, 8, "UnitData"),
                                    dal_test::column(0, 4, "UnzipSize")};
  auto p = dal_test::params(d.folder(1) + "/", "P7U", 1000, cols, 8);
  dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, 20, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
  uint8_t key[8];
  wr_i32(key, id);
  wr_i32(key + 4, layer);
  ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), key), nullptr);
  ASSERT_GT(tmq_cdt_set_column(wa.table(), 1, packed.data(), static_cast<int32_t>(packed.size())), 0);
  int32_t unpacked = static_cast<int32_t>(newer.size());
  ASSERT_EQ(tmq_cdt_set_column(wa.table(), 2, &unpacked, 4), 4);
  ASSERT_EQ(tmq_cdt_close(wa.table()), 0);

  Engine e(d.root, 16 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  const int used0 = tmq_dal_heap_used();
  int count = 0;
  ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
  const uint8_t* rec = w->extra_set->records + w->extra_set->folders[Split::index_of(1)].first_record * test_fields::partition::kSize;
  EXPECT_EQ(rd_i32(rec + test_fields::partition::kUTableFound), 1);
  TmqDalBlock* b = nullptr;
  ASSERT_EQ(tmq_dal_load_unit(w, id, layer, &b), 0);
  EXPECT_EQ(b->length, unpacked);
  EXPECT_EQ(b->data[21], newer[21]);
  EXPECT_EQ(b->flags & 0xF, 2u);
  EXPECT_EQ(b->origin, 7);
  tmq_dal_give_back(w, id, layer);
  // Units the table lacks still come from the partition files.
  const mapc::CellKey* other = d.cell_with(1, false, false);
  const int32_t olayer = Split::layer_of(d.part[1].at(*other), false);
  ASSERT_EQ(tmq_dal_load_unit(w, Town::id_of(*other), olayer, &b), 0);
  EXPECT_EQ(b->flags & 0xF, 0u);
  tmq_dal_give_back(w, Town::id_of(*other), olayer);
  // Switching to the other folder closes the table and gives its area back.
  int tables = 0;
  for (const auto& t : w->extra_set->tables) tables += t.table != nullptr;
  EXPECT_EQ(tables, 1);
  const mapc::CellKey* k9 = d.cell_with(2, false, false);
  ASSERT_EQ(tmq_dal_load_unit(w, Town::id_of(*k9), Split::layer_of(d.part[2].at(*k9), false), &b), 0);
  tmq_dal_give_back(w, b->cell_id, b->layer);
  tables = 0;
  for (const auto& t : w->extra_set->tables) tables += t.table != nullptr;
  EXPECT_EQ(tables, 0);
  tmq_dal_drop_unheld(w);
  tmq_dal_close_update_folders(w);
  EXPECT_EQ(tmq_dal_heap_used(), used0);
}

TEST(EngineExtraDataset, RegistrationTakesItsRecordFromTheHeapAndGivesItBack) {
  Split d;
  ASSERT_TRUE(d.build("extra_heap"));
  Engine e(d.root, 16 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  const int used0 = tmq_dal_heap_used();
  int count = 0;
  ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
  const int used1 = tmq_dal_heap_used();
  EXPECT_GT(used1, used0 + static_cast<int>(tmq_dal_partition_index_size()));
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);  // replaces, never piles up
    ASSERT_EQ(count, 2);
    EXPECT_EQ(tmq_dal_heap_used(), used1);
  }
  // Open a folder, then drop the registration: files closed, heap as before.
  const mapc::CellKey* k = d.cell_with(2, false, false);
  TmqDalBlock* b = nullptr;
  ASSERT_EQ(tmq_dal_load_unit(w, Town::id_of(*k), Split::layer_of(d.part[2].at(*k), false), &b), 0);
  tmq_dal_give_back(w, b->cell_id, b->layer);
  tmq_dal_drop_unheld(w);
  ASSERT_EQ(tmq_dal_register_update_folders(nullptr, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(w->extra_set, nullptr);
  EXPECT_EQ(tmq_dal_heap_used(), used0);
  // Without folders nothing is taken from the heap, and the cascade goes on as before.
  ASSERT_EQ(tmq_dal_register_update_folders((d.root + "/nvdd_01").c_str(), &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(w->extra_set, nullptr);
  EXPECT_EQ(tmq_dal_heap_used(), used0);
  EXPECT_EQ(tmq_dal_load_unit(w, Town::id_of(*k), Split::layer_of(d.part[2].at(*k), false), &b), 205);
  // A heap without room for the record: 208 and no registration.
  {
    Engine small(d.root, 1 << 20);
    tmq_dal_open_data_set(small.work);
    std::vector<void*> taken;
    while (void* p = tmq_dal_alloc(32 << 10)) taken.push_back(p);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 208);
    EXPECT_EQ(small.work->extra_set, nullptr);
    for (void* p : taken) tmq_dal_free(p);
    ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
    EXPECT_EQ(count, 2);
    tmq_dal_close_update_folders(small.work);
  }
  tmq_dal_set_current(w);
}

TEST(EngineExtraDataset, AFolderWithoutAnIndexIsRegisteredButNeverOpened) {
  Split d;
  ASSERT_TRUE(d.build("extra_noindex"));
  const std::string bare = d.root + "/nvdd_03";
  std::filesystem::create_directories(bare);
  std::vector<uint8_t> rec(260, 0);
  wr_i32(rec.data() + 4, 5);
  engine_test::write_file(bare + "/NAVIPKG.QVD", rec);
  engine_test::write_file(bare + "/P5M.QVD", {1, 2, 3});
  Engine e(d.root, 16 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  int count = 0;
  ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
  ASSERT_EQ(count, 3);
  ASSERT_NE(std::string(w->extra_set->folders[0].name).find("nvdd_03"), std::string::npos);
  EXPECT_EQ(w->extra_set->folders[0].has_index, 0);
  for (int p = 1; p <= 2; ++p) {
    const mapc::CellKey* k = d.cell_with(p, false, false);
    const int32_t layer = Split::layer_of(d.part[p].at(*k), false);
    TmqDalBlock* b = nullptr;
    ASSERT_EQ(tmq_dal_load_unit(w, Town::id_of(*k), layer, &b), 0);
    EXPECT_EQ(b->origin, Split::kNumber[p]);
    tmq_dal_give_back(w, Town::id_of(*k), layer);
    EXPECT_EQ(tmq_dal_load_unit(w, tmq_dal_point_to_cell(3, 0, 0), 2, &b), 205);
    EXPECT_NE(w->extra_set->current, 0);
  }
  tmq_dal_close_update_folders(w);
}

// An update folder written by the map compiler in its plain map-file form (a
// "NAVIMAP.QVD" with its sub-files and named files, no partition list) is read:
// the cells the data set lacks come from the folder's own files, byte for byte;
// its files are opened only while it is current and all closed with the
// registration. Cells the data set has still come from the data set.
//
//   data set (partition 1) | nvdd_05 (map files of the rest of the town)
TEST(EngineExtraDataset, AMapFileFolderWithoutPartitionsServesItsCells) {
  Split d;
  ASSERT_TRUE(d.build("extra_mapfile"));
  std::filesystem::remove_all(d.folder(1));
  std::filesystem::remove_all(d.folder(2));
  std::map<mapc::CellKey, mapc::CellBlocks> rest = d.part[1];
  rest.insert(d.part[2].begin(), d.part[2].end());
  const std::string folder = d.root + "/nvdd_05";
  {
    mapc::WriteOptions opt;
    opt.version = d.town.model.version;
    std::map<std::string, std::vector<uint8_t>> files;
    std::string err;
    ASSERT_TRUE(mapc::assemble_dataset(rest, opt, files, err)) << err;
    ASSERT_TRUE(mapc::install_files(files, folder, err)) << err;
  }
  ASSERT_FALSE(std::filesystem::exists(folder + "/NAVIPKG.QVD"));
  Engine e(d.root, 16 << 20);
  TmqDalWork* w = e.work;
  tmq_dal_open_data_set(w);
  ASSERT_EQ(w->form, kTmqFormPartition);
  // The data set's own partition files stay open once read: read them first.
  for (const auto& [key, blocks] : d.part[0])
    for (const auto& [layer, raw] : blocks.layers) {
      TmqDalBlock* b = nullptr;
      if (!raw.empty() && tmq_dal_load_unit(w, Town::id_of(key), layer, &b) == 0) tmq_dal_give_back(w, b->cell_id, layer);
    }
  const int before = open_descriptors();
  int count = 0;
  ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(w->extra_set->folders[0].map_only, 1);
  EXPECT_EQ(open_descriptors(), before);  // registering opens nothing for good

  size_t served = 0, level1 = 0;
  for (int p = 0; p < 3; ++p)
    for (const auto& [key, blocks] : d.part[p])
      for (const auto& [layer, raw] : blocks.layers) {
        if (raw.empty()) continue;
        const int32_t id = Town::id_of(key);
        TmqDalBlock* b = nullptr;
        int rc = tmq_dal_load_unit(w, id, layer, &b);
        if (p > 0 && key.level < 2 && rc == 0 && b->cell_id != id) {
          tmq_dal_give_back(w, b->cell_id, layer);  // served by its parent's block: the map-file rule
          continue;
        }
        ASSERT_EQ(rc, 0) << "part " << p << " cell " << id << " layer " << layer;
        ASSERT_EQ(b->cell_id, id);
        ASSERT_EQ(b->length, static_cast<int32_t>(raw.size())) << p << " " << id << " " << layer;
        EXPECT_EQ(0, std::memcmp(b->data, raw.data(), raw.size()));
        EXPECT_EQ(b->origin, p == 0 ? Split::kNumber[0] : 0);
        EXPECT_EQ(tmq_dal_give_back(w, id, layer), 0);
        if (p > 0) {
          ++served;
          if (key.level == 1) ++level1;
        }
      }
  EXPECT_GT(served, 20u);
  EXPECT_GT(level1, 0u);
  EXPECT_EQ(w->extra_set->current, 0);
  ASSERT_NE(w->extra_set->map_files, nullptr);
  EXPECT_GE(w->extra_set->map_files->count, 3);
  // A cell nobody has gives no data, and the folder stays current.
  TmqDalBlock* b = nullptr;
  EXPECT_EQ(tmq_dal_load_unit(w, tmq_dal_point_to_cell(3, 0, 0), 2, &b), 205);
  EXPECT_EQ(w->extra_set->switches, 1);
  // The cell fetch reads through the same cascade.
  bool fetched = false;
  for (const auto& [key, blocks] : d.part[1]) {
    auto it = blocks.layers.find(2);
    if (key.level != 2 || it == blocks.layers.end() || it->second.size() <= 72) continue;
    TmqDalCell c;
    ASSERT_EQ(tmq_dal_get_cell(Town::id_of(key), 2, &c), 0);
    ASSERT_NE(c.held[0], nullptr);
    EXPECT_EQ(c.held[0]->length, static_cast<int32_t>(it->second.size()));
    EXPECT_EQ(tmq_dal_release_cell(&c), 0);
    fetched = true;
    break;
  }
  EXPECT_TRUE(fetched);
  EXPECT_TRUE(tmq_dal_cache_consistent(&w->cache));
  tmq_dal_drop_unheld(w);
  tmq_dal_close_update_folders(w);
  EXPECT_EQ(open_descriptors(), before);
  // A damaged folder map file gives statuses, never a crash.
  std::vector<uint8_t> map = engine_test::read_file(folder + "/NAVIMAP.QVD");
  std::mt19937 rng(5);
  for (int round = 0; round < 8; ++round) {
    std::vector<uint8_t> m = map;
    for (int k = 0; k < 12; ++k) m[rng() % 2048] = static_cast<uint8_t>(rng());
    if (round % 3 == 2) m.resize(rng() % 2048);
    engine_test::write_file(folder + "/NAVIMAP.QVD", m);
    ASSERT_EQ(tmq_dal_register_update_folders(d.root.c_str(), &count), 0);
    for (const auto& [key, blocks] : d.part[1])
      for (const auto& [layer, raw] : blocks.layers) {
        int rc = tmq_dal_load_unit(w, Town::id_of(key), layer, &b);
        if (rc == 0) tmq_dal_give_back(w, b->cell_id, layer);
      }
    tmq_dal_drop_unheld(w);
    EXPECT_TRUE(tmq_dal_cache_consistent(&w->cache));
  }
  tmq_dal_close_update_folders(w);
  EXPECT_EQ(open_descriptors(), before);
}

#endif
