// The core over the real map data engine: creation opens the data set of the
// data root, the base service table answers from it, bad data sets leave the
// engine running without data, and destruction closes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "core/core_fixture.h"
#include "core/dal_services.h"
#include "support/scratch_dir.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/data_path/map_headers.h"
#include "dal/base/records.h"
#include "dal/road_events/road_event_table.h"
#include "support/district_fixture.h"
#include "support/trex_input_fixture.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/cell_builder.h"
#include "mapc/dataset_writer.h"
#include "mapc/map_grid.h"
#include "mapc/synth_town.h"
#include "util/byte_io.h"
#endif

using coretest::CoreTest;

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty vector, not an error, so a caller can test for
// "missing" and "too short" with one size check.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the file's whole content, so a vector shortened in memory also leaves a shorter file on
// disk. The "truncated" data set relies on that.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Signed 32-bit read at a byte offset. The span only borrows the vector's bytes. The offsets used
// here end at byte 360, well within the 2048 bytes the caller has already required.
int32_t Le32(const std::vector<uint8_t>& b, size_t at) { return ByteSpan(b.data(), b.size()).i32(int64_t(at)); }

// The tag keeps the tests of one process apart, and the process id keeps test processes that run
// side by side out of each other's folders. A new test therefore needs a tag of its own.
std::string FreshDir(const std::string& tag) {
  std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/core_tmp/dal_" + tag + "_" + std::to_string(getpid());
  return navi_test::ScratchDir(dir);
}

using CountFn = int (*)(const char*);
using HeaderFn = int (*)(const char*, int, char*, int);
using PairFn = int (*)(int32_t*, int32_t*);
using NoArgFn = int (*)();

// A creation over a chosen data root.
class DalCoreTest : public CoreTest {
 protected:
  // The global root points into root_, which dies with the fixture, so the saved pointer goes back
  // before anything else can read a dangling one.
  void TearDown() override {
    coretest::g_dataRoot = savedRoot_;
    CoreTest::TearDown();
  }
  // The argument may be a temporary, as in CreateOver(FreshDir("small")). Copying it to root_
  // first gives the global pointer a string that lives as long as the fixture. The root must be
  // set before Create runs.
  int CreateOver(const std::string& root, uint32_t setFlags = 0, uint32_t clearFlags = 0) {
    root_ = root;
    coretest::g_dataRoot = root_.c_str();
    return Create(setFlags, clearFlags);
  }
  // The base table holds plain function pointers, so each use casts to the signature of the
  // function behind the slot. A changed signature has to be changed in these casts too, because
  // the compiler can't catch a mismatch.
  int MapPartCount(const char* folder) { return reinterpret_cast<CountFn>(core_->baseApi.mapPartCount)(folder); }
  // Gives the slot's status: 0 for a part that was read, with its file name in the buffer. Parts
  // count from 0, and part 0 is NAVIMAP.QVD itself.
  int ReadHeader(const char* folder, int part, char* name, int size) {
    return reinterpret_cast<HeaderFn>(core_->baseApi.readMapHeader)(folder, part, name, size);
  }

  std::string root_;
  // Set while the fixture is constructed, before a test body can change the global, so it holds
  // the value to go back to.
  const char* savedRoot_ = coretest::g_dataRoot;
};

TEST_F(DalCoreTest, CreationOpensTheDeviceDataSet) {
  const std::string root = NAVI_DEVICE_DATA_DIR;
  const std::vector<uint8_t> map = ReadFile(root + "/NAVIMAP.QVD");
  // The highest offset read below is the word at 356, so 2048 bytes cover them. A missing file
  // reads as empty and is skipped here as well.
  if (map.size() < 2048) GTEST_SKIP() << "no default data set in " << root;
  ASSERT_EQ(CreateOver(root), 0);
  EXPECT_TRUE(core_->flags & TMQ_CORE_DATA_OPEN);
  ASSERT_NE(tmq_dal_current(), nullptr);
  EXPECT_EQ(static_cast<void*>(tmq_dal_current()), ctx_->engine->dataHeap) << "the work area heads the data heap";

  // The header text at byte 192: system information type 1, the active header.
  char expected[33] = {};
  // The buffer has 33 zeroed bytes and 32 are copied, so the text stays terminated even when it
  // fills its whole field.
  std::memcpy(expected, map.data() + 192, 32);
  // Without this check two empty strings would compare equal and the test would prove nothing.
  ASSERT_NE(expected[0], 0);
  char text[64] = {};
  ASSERT_EQ(tmq_hc_GetSystemInfo(1, text), 0);
  EXPECT_STREQ(text, expected);
  ASSERT_NE(ctx_->engine->activeMapHeader, nullptr);
  // Compares the full 32 bytes, including those after the text's terminator, which the string
  // comparison above does not reach.
  EXPECT_EQ(std::memcmp(ctx_->engine->activeMapHeader, map.data() + 192, 32), 0);

  // Slots 53 and 54: the parts of the data root's map header, each checked.
  const int parts = MapPartCount(ctx_->engine->dataRoot);
  EXPECT_GT(parts, 1) << "NAVIMAP.QVD and its sub-files";
  char name[64];
  EXPECT_EQ(ReadHeader(ctx_->engine->dataRoot, 0, name, sizeof name), 0);
  EXPECT_STREQ(name, "NAVIMAP.QVD");
  for (int k = 1; k < parts; ++k) {
    EXPECT_EQ(ReadHeader(ctx_->engine->dataRoot, k, name, sizeof name), 0) << k;
    EXPECT_TRUE(fs::exists(root + "/" + name)) << name;
  }
  // Valid parts run from 0 to parts - 1, so the index equal to the count is the first one refused.
  EXPECT_EQ(ReadHeader(ctx_->engine->dataRoot, parts, name, sizeof name), 1) << "past the last part";

  // Slots 81 and 82: the same parts through a read window in a caller's record.
  using PartsFn = int (*)(void*, int32_t, const char*);
  using HeaderExFn = int (*)(void*, const char*, int, char*, int);
  // The caller owns this record. The same 4096 bytes go to the parts call and then to each header
  // call, so it has to outlive the loop.
  std::vector<uint8_t> record(4096);
  ASSERT_EQ(reinterpret_cast<PartsFn>(core_->baseApi.readFolderMapParts)(record.data(), 4096, ctx_->engine->dataRoot),
            parts);
  for (int k = 0; k < parts; ++k)
    EXPECT_EQ(reinterpret_cast<HeaderExFn>(core_->baseApi.readFolderMapHeader)(record.data(), ctx_->engine->dataRoot,
                                                                               k, name, sizeof name), 0) << k;

  // Slot 79 and the state's header words: the words at 352 and 356.
  int32_t a = 0, b = 0;
  EXPECT_EQ(reinterpret_cast<PairFn>(core_->baseApi.mapSetHeaderWords)(&a, &b), 0);
  EXPECT_EQ(a, Le32(map, 352));
  EXPECT_EQ(b, Le32(map, 356));
  // The two words stand at indexes 0 and 3 of the state's array, not side by side. The casts are
  // there because the slot hands them out signed and the state keeps them unsigned.
  EXPECT_EQ(core_->state->headerWords[0], static_cast<uint32_t>(a));
  EXPECT_EQ(core_->state->headerWords[3], static_cast<uint32_t>(b));

  // Stage 18's map-file test finds the data set's files, not others.
  EXPECT_EQ(tmq_hc_MapFileTest("NAVIMAP.QVD", 0), 1);
  // The lookup ignores case: the lower-case name finds the same file.
  EXPECT_EQ(tmq_hc_MapFileTest("navimap.qvd", 0), 1);
  EXPECT_EQ(tmq_hc_MapFileTest("NOSUCHFILE.QVD", 0), 0);

  // Slots 56, 57 (through the locking pass): no road-event table in this set.
  EXPECT_EQ(reinterpret_cast<NoArgFn>(core_->baseApi.openRoadEventTable)(), 205);
  // Closing answers 0 even though the open just before it failed, so a caller need not track
  // whether a table was opened.
  EXPECT_EQ(reinterpret_cast<NoArgFn>(core_->baseApi.closeRoadEventTable)(), 0);
  EXPECT_EQ(reinterpret_cast<NoArgFn>(core_->baseApi.smallDataSetEntry)(), 0);

  // Slot 100: the pool dump names the work area's own values.
  const std::string dump = FreshDir("dump") + "/pool.txt";
  EXPECT_EQ(core_->baseApi.dumpCellPool(dump.c_str()), 0);
  std::ifstream in(dump);
  std::string first;
  std::getline(in, first);
  // rfind from position 0 can match only at the start, which makes this a prefix test. The comma
  // ends the number: a size of 65536 would not match a line that says 655360.
  EXPECT_EQ(first.rfind("[CellUnit_DEBUG]PoolSize:" + std::to_string(ctx_->engine->dataHeapSize) + ",", 0), 0u)
      << first;
}

#ifdef NAVI_HAVE_MAPC
int16_t Le16(const std::vector<uint8_t>& b, size_t at) { return ByteSpan(b.data(), b.size()).i16(int64_t(at)); }

// The synthetic town written into a folder, with the writer's own blocks.
bool WriteTown(const std::string& dir, std::map<mapc::CellKey, mapc::CellBlocks>& cells) {
  mapc::MapModel model = mapc::make_synthetic_town(1);
  mapc::BuildStats stats;
  mapc::WriteOptions opt;
  opt.version = model.version;
  std::string err;
  std::map<std::string, std::vector<uint8_t>> files;
  // The steps are chained so that the first failure stops the rest and leaves its message in err.
  // ASSERT macros need a void function, so this one uses EXPECT and returns the result for the
  // caller to assert on. The built cells stay with the caller as the reference for what the engine
  // reads back.
  bool ok = mapc::build_cells(model, cells, stats, err, {}, opt.limits) &&
            mapc::assemble_dataset(cells, opt, files, err) && mapc::install_files(files, dir, err);
  EXPECT_TRUE(ok) << err;
  return ok;
}

TEST_F(DalCoreTest, CellsFetchedAfterCreationAreTheWritersOwn) {
  const std::string dir = FreshDir("town");
  std::map<mapc::CellKey, mapc::CellBlocks> cells;
  ASSERT_TRUE(WriteTown(dir, cells));
  // With the core's data lock as the engine's outside lock, and the scratch
  // block taken from the data heap.
  ASSERT_EQ(CreateOver(dir, TMQ_CF_DATA_LOCKS | TMQ_CF_SCRATCH_BLOCK), 0);
  ASSERT_NE(core_->dataLock, nullptr);
  EXPECT_EQ(tmq_dal_current()->state.outside_lock_context, core_->dataLock);
  const auto* scratch = static_cast<const uint8_t*>(core_->state->scratchBlock);
  const auto* heap = static_cast<const uint8_t*>(ctx_->engine->dataHeap);
  ASSERT_NE(scratch, nullptr);
  // Strictly greater, because the engine's work area occupies the start of the heap block and the
  // scratch block can't begin there.
  EXPECT_TRUE(scratch > heap && scratch < heap + ctx_->engine->dataHeapSize) << "inside the data heap block";
  auto heapInUse = reinterpret_cast<NoArgFn>(core_->baseApi.dataHeapInUse);
  // Taken before the first fetch, as the baseline for the check on cached units at the end of the
  // test.
  const int before = heapInUse();
  int fetched = 0;
  for (const auto& [key, blocks] : cells) {
    auto it = blocks.layers.find(2);
    // Cells with no layer 2, or with a layer 2 block of 72 bytes or fewer, are passed over and not
    // counted.
    if (it == blocks.layers.end() || it->second.size() <= 72) continue;
    const int32_t id = static_cast<int32_t>(mapc::cell_id(key.level, key.col, key.row));
    TmqDalCell cell;
    // A cell that was got has to be released. The comparison of its data comes before the release,
    // while the cell is still held.
    ASSERT_EQ(tmq_dal_get_cell(id, 2, &cell), 0) << id;
    EXPECT_EQ(cell.cell_id, id);
    // The count is the 16-bit word at byte 42 of the writer's block, so this ties the engine's
    // parsed field to the raw bytes.
    EXPECT_EQ(cell.item_count, Le16(it->second, 42)) << "the writer's record count";
    ASSERT_EQ(cell.size, static_cast<int32_t>(it->second.size()));
    EXPECT_EQ(std::memcmp(cell.data, it->second.data(), it->second.size()), 0) << "the writer's block";
    EXPECT_EQ(tmq_dal_release_cell(&cell), 0);
    ++fetched;
  }
  // Keeps the test from passing when the loop has skipped every cell.
  EXPECT_GT(fetched, 0);
  // Slot 75: the UTF-16 name of a display-road record; some road of the town has one.
  auto roadName = reinterpret_cast<int (*)(int32_t, int32_t, char16_t*, int32_t)>(core_->baseApi.roadName);
  ASSERT_NE(roadName, nullptr);
  int named = 0;
  for (const auto& [key, blocks] : cells) {
    if (!blocks.layers.count(2) || key.level < 1) continue;
    const int32_t id = static_cast<int32_t>(mapc::cell_id(key.level, key.col, key.row));
    // Cleared in each round, so a name left from the previous cell can't be counted for this one.
    char16_t name[64] = {};
    // Asks only for record 1 of each cell. A cell whose record has no name is not a failure, since
    // one named road in the town is enough.
    if (roadName(id, 1, name, 64) == 0 && name[0] != 0) ++named;
  }
  EXPECT_GT(named, 0);
  // Slots 70, 72, 74 and 76 reach the road network's readers.
  EXPECT_NE(core_->baseApi.roadCellOp, nullptr);
  EXPECT_NE(core_->baseApi.roadEventData, nullptr);
  EXPECT_NE(core_->baseApi.roadEventItem, nullptr);
  auto policy = reinterpret_cast<int (*)(int32_t, void*, int32_t*)>(core_->baseApi.roadPolicyLookup);
  ASSERT_NE(policy, nullptr);
  // Starts as the room in blob, so the two sizes must be kept equal.
  int32_t size = 16;
  uint8_t blob[16];
  EXPECT_EQ(policy(1, blob, &size), 205) << "the town has no road-policy table";
  // Each cell has been released by now and the use is still above the baseline, so a release does
  // not drop the unit from the heap.
  EXPECT_GT(heapInUse(), before) << "the units stay cached in the data heap";
}
#endif

// The core's own slots that ask the data engine: position in data (65), a
// named table (86) and system information type 3 (a text of "NaviDBuf").
TEST_F(DalCoreTest, CoreSlotsAskTheDataEngine) {
  const std::string dir = FreshDir("slots");
  ASSERT_EQ(CreateOver(dir), 0);
  int32_t district = 110101;
  EXPECT_EQ(tmq_hc_IsPositionInData(nullptr, &district), 0) << "no road file, no partition covers it";
  EXPECT_EQ(tmq_hc_OpenNamedTable("NOSUCHTABLE", 1), 213);

  // The table has to be open before an import. A closed one refuses it, as the received-data test
  // shows.
  ASSERT_EQ(tmq_dal_open_dbuf(tmq_dal_current(), dir.c_str()), 0);
  ASSERT_EQ(tmq_dal_dbuf_import("closure", "A1 north"), 0);
  char text[16] = {};
  // System information type 3 takes three pointer-sized words: the entry's name, the buffer for
  // its text and the buffer's size. Changing words[0] alone is enough to ask for another entry.
  intptr_t words[3] = {reinterpret_cast<intptr_t>("closure"), reinterpret_cast<intptr_t>(text), sizeof text};
  EXPECT_EQ(tmq_hc_GetSystemInfo(3, words), 0);
  EXPECT_STREQ(text, "A1 north");
  words[0] = reinterpret_cast<intptr_t>("other");
  EXPECT_EQ(tmq_hc_GetSystemInfo(3, words), 213);
  EXPECT_EQ(tmq_hc_GetSystemInfo(3, nullptr), TMQ_ERR_BAD_ARGUMENT);
}

// Core options 0 to 3 open, close and reopen the received-data table with the
// data-service object the host hands; what was received survives a reopen.
TEST_F(DalCoreTest, ReceivedDataOptionsOpenCloseAndReopenTheTable) {
  const std::string dir = FreshDir("received");
  ASSERT_EQ(CreateOver(dir), 0);
  ASSERT_NE(tmq_dal_current(), nullptr);
  EXPECT_EQ(tmq_hc_SetOption(0, 0), TMQ_ERR_NOT_READY) << "no events module and no online services";
  // Sets the online flag by hand, which is enough for option 0 to be accepted without real online
  // services.
  core_->flags |= TMQ_CORE_ONLINE;
  // Option 3 with 1 reopens with the object an earlier option 0 left behind. None has been handed
  // over yet, so it is refused even with the flag set.
  EXPECT_EQ(tmq_hc_SetOption(3, 1), TMQ_ERR_NOT_READY) << "no received-data object yet";

  TmqDalDataService service{};
  ASSERT_EQ(tmq_hc_SetOption(0, reinterpret_cast<intptr_t>(&service)), 0);
  EXPECT_TRUE(fs::exists(dir + "/NaviDBuf.CDT"));
  // The engine and the core each keep the address of the host's object, not a copy, so the checks
  // compare pointers.
  EXPECT_EQ(tmq_dal_current()->service, &service);
  EXPECT_EQ(core_->currentMapObject, &service);
  ASSERT_EQ(tmq_dal_dbuf_import("closure", "A1 north"), 0);

  char text[16] = {};
  intptr_t words[3] = {reinterpret_cast<intptr_t>("closure"), reinterpret_cast<intptr_t>(text), sizeof text};
  EXPECT_EQ(core_->portApi.receivedDataTable, tmq_dal_current()->dbuf) << "the host table's slot 28 while open";
  EXPECT_NE(core_->portApi.receivedDataTable, nullptr);
  // Closing with option 3 clears the table slot and the engine's service pointer but leaves the
  // core's currentMapObject. The later option 3 with 1 takes the object from there, as the host
  // hands none with it.
  EXPECT_EQ(tmq_hc_SetOption(3, 0), 0);
  EXPECT_EQ(core_->portApi.receivedDataTable, nullptr);
  EXPECT_EQ(tmq_dal_current()->service, nullptr);
  EXPECT_NE(tmq_dal_dbuf_import("closure", "A2 south"), 0) << "closed";
  EXPECT_EQ(core_->currentMapObject, &service) << "kept for the reopen";
  EXPECT_EQ(tmq_hc_SetOption(3, 1), 0);
  EXPECT_EQ(tmq_dal_current()->service, &service);
  // This is the first read into text, so "A1 north" can only come from the reopened table. It also
  // shows that the import refused while closed left nothing behind.
  EXPECT_EQ(tmq_hc_GetSystemInfo(3, words), 0);
  EXPECT_STREQ(text, "A1 north");

  EXPECT_NE(core_->portApi.receivedDataTable, nullptr) << "reopened";
  // Option 1 works on whatever table the host slot names and clears the slot, so the same call a
  // second time finds nothing to reset.
  EXPECT_EQ(tmq_hc_SetOption(1, 0), 0) << "the reset of the table slot 28 names";
  EXPECT_EQ(core_->portApi.receivedDataTable, nullptr);
  EXPECT_EQ(tmq_hc_SetOption(1, 0), TMQ_ERR_NOTHING) << "the host table names no received-data table";
  // The lock does not exist until option 2 asks for it, and the options used so far ran without
  // it.
  EXPECT_EQ(core_->optionLock, nullptr);
  EXPECT_EQ(tmq_hc_SetOption(2, reinterpret_cast<intptr_t>(&service)), 0);
  EXPECT_NE(core_->optionLock, nullptr) << "made on first use for the data engine";
  EXPECT_EQ(tmq_hc_GetSystemInfo(3, words), 0) << "the data engine works under the option lock";
}

TEST_F(DalCoreTest, FullRoadFileMeansEveryPositionIsInData) {
  const std::string root = NAVI_DEVICE_DATA_DIR;
  if (!fs::exists(root + "/MAPROAD.QVD")) GTEST_SKIP() << "no default data set";
  ASSERT_EQ(CreateOver(root), 0);
  int32_t district = 110101;
  // With no position given, the answer rests on the district and the road file. The same call over
  // an empty folder gives 0.
  EXPECT_EQ(tmq_hc_IsPositionInData(nullptr, &district), 1);
  // With neither a position nor a district to go by, the answer is 0 even over a complete road
  // file.
  EXPECT_EQ(tmq_hc_IsPositionInData(nullptr, nullptr), 0);
}

// The district at a position comes from the data set's district file: a point
// in Sha Tin is in data when the town's road file is complete; outside every
// outline it is not.
TEST_F(DalCoreTest, PositionsAreLookedUpInTheDistrictFile) {
  const std::string device = NAVI_DEVICE_DATA_DIR;
  if (!fs::exists(device + "/NAVIMAP.QVD")) GTEST_SKIP() << "no default data set";
  const std::string dir = FreshDir("districts");
  // The set is copied first because a district file is written beside it, and the shared device
  // folder must stay as it is. Only .QVD files are taken.
  for (const auto& f : fs::directory_iterator(device))
    if (f.path().extension() == ".QVD") fs::copy_file(f.path(), dir + "/" + f.path().filename().string());
  const std::vector<uint8_t> file =
      distfix::write_district_file(distfix::sample_districts(), distfix::sample_box_order());
  WriteFile(dir + "/NaviDistr3.QVD", file);
  ASSERT_EQ(CreateOver(dir), 0);
  // Longitude comes first, then latitude. The result is in the integer map units the position call
  // expects.
  auto [x, y] = distfix::at(114.19, 22.37);
  const int32_t inside[2] = {x, y};
  // Starts at 0, so the code checked below can only have come from the lookup.
  int32_t district = 0;
  EXPECT_EQ(tmq_hc_IsPositionInData(inside, &district), 1);
  EXPECT_EQ(district, 810116);
  auto [fx, fy] = distfix::at(100.0, 10.0);
  const int32_t outside[2] = {fx, fy};
  // Reset so that the district found for the first point can't carry over into the second
  // question.
  district = 0;
  EXPECT_EQ(tmq_hc_IsPositionInData(outside, &district), 0);
}

// Slot 55 builds the road-event table from an input file of dated events; the
// table then opens for the data set's version and serves the cell's layer 42.
TEST_F(DalCoreTest, RoadEventTableIsBuiltFromAnInputFile) {
  const std::string device = NAVI_DEVICE_DATA_DIR;
  if (!fs::exists(device + "/NAVIMAP.QVD")) GTEST_SKIP() << "no default data set";
  const std::string dir = FreshDir("trex");
  for (const auto& f : fs::directory_iterator(device))
    if (f.path().extension() == ".QVD") fs::copy_file(f.path(), dir + "/" + f.path().filename().string());
  ASSERT_EQ(CreateOver(dir), 0);
  // The town is made again only to pick a point that lies on a road. The engine then names the
  // level 2 cell that holds it, and the event is filed under that cell.
  const mapc::MapModel town = mapc::make_synthetic_town(1);
  ASSERT_FALSE(town.roads.empty());
  const mapc::MapPoint p = town.roads.front().points.front();
  const int32_t cell = tmq_dal_cell_id_at(2, p.x, p.y, nullptr);
  const std::string input = dir + "/events.dat";
  ASSERT_TRUE(trex_input::write_file(input, trex_input::encode({{cell, 1}})));
  // Answers 1 to each progress call, and with that answer the build runs through and returns 0.
  auto progress = [](int, uint32_t, int32_t, int32_t) { return 1; };
  ASSERT_EQ(core_->baseApi.buildRoadEventTable(input.c_str(), progress), 0);
  // Building does not open the table. It has to be opened before layer 42 of a cell can be loaded.
  EXPECT_EQ(tmq_dal_open_trex(), 0);
  TmqDalBlock* block = nullptr;
  ASSERT_EQ(tmq_dal_load_unit(tmq_dal_current(), cell, 42, &block), 0);
  EXPECT_GT(block->length, 0);
  // Gives back what tmq_dal_load_unit lent, named by cell and layer and not by the block pointer.
  // This comes before the table closes, and block is not used afterwards.
  tmq_dal_give_back(tmq_dal_current(), cell, 42);
  tmq_dal_close_trex();
  EXPECT_NE(core_->baseApi.buildRoadEventTable((dir + "/missing.dat").c_str(), progress), 0);
}

// Data roots without a usable data set: creation still succeeds, the engine
// has no data, and every query gives its documented answer.
struct BadSet {
  // Serves three times: it picks the damage done to the map file, tags the scratch folder and ends
  // the test's name. It must therefore be unique and made of characters googletest accepts in a
  // test name.
  const char* name;
  int headerStatus;  // slot 54, part 0
  bool hasVersion;   // a header text was read
};

class BadDataSetTest : public DalCoreTest, public ::testing::WithParamInterface<BadSet> {};

TEST_P(BadDataSetTest, CreationSucceedsWithoutData) {
  const BadSet& c = GetParam();
  const std::string dir = FreshDir(c.name);
  const std::string device = NAVI_DEVICE_DATA_DIR;
  const std::string name = c.name;
  if (name != "empty") {
    if (!fs::exists(device + "/NAVIMAP.QVD")) GTEST_SKIP() << "no default data set";
    for (const auto& f : fs::directory_iterator(device))
      if (f.path().extension() == ".QVD") fs::copy_file(f.path(), dir + "/" + f.path().filename().string());
    std::vector<uint8_t> map = ReadFile(dir + "/NAVIMAP.QVD");
    // XOR with a non-zero value changes the byte whatever it held, so the damage does not depend
    // on the data set's content.
    if (name == "flipped") map[100] ^= 0x5A;            // inside the checked header bytes
    if (name == "truncated") map.resize(700);           // shorter than the header
    if (name == "scramble") map[322] = 9;               // descrambling type out of range
    // The four bytes form the little-endian word 16, which is below 2048. The other three are
    // zeroed so that no old high byte can lift the value back into range.
    if (name == "checkblock") map[2044] = 16, map[2045] = map[2046] = map[2047] = 0;  // check block before 2048
    WriteFile(dir + "/NAVIMAP.QVD", map);
  }
  ASSERT_EQ(CreateOver(dir), 0);
  // The flag says that the engine is open, not that a data set was found. Code that needs map data
  // can't rely on it alone.
  EXPECT_TRUE(core_->flags & TMQ_CORE_DATA_OPEN);
  // The part table stands beside the map file and is read without it: the
  // town's one province.
  EXPECT_EQ(core_->state->mapParts.count, fs::exists(dir + "/NAVIPART.QVD") ? 1 : 0);

  char header[64];
  EXPECT_EQ(ReadHeader(ctx_->engine->dataRoot, 0, header, sizeof header), c.headerStatus);
  if (name == "empty") {
    EXPECT_EQ(MapPartCount(ctx_->engine->dataRoot), -1);
  }
  char text[64] = {};
  // A refused header can still yield its text. Flipping byte 100 fails the check with 203 but
  // leaves the text at bytes 192 to 223 untouched, so it is read. The file cut to 700 bytes gives
  // no text, although those bytes are still in it.
  EXPECT_EQ(tmq_hc_GetSystemInfo(1, text), c.hasVersion ? 0 : TMQ_ERR_NOT_READY);

  // No cell is found, and the heap still serves.
  TmqDalCell cell;
  EXPECT_EQ(tmq_dal_get_cell(0x100, 2, &cell), 205);
  void* block = tmq_hc_CoreAlloc(4096, 1);
  EXPECT_NE(block, nullptr);
  tmq_hc_CoreFree(block, 1);

  // Destroys here and not in the teardown, so that the engine's end can be checked from the test
  // body.
  tmq_hc_Destroy(ctx_);
  EXPECT_EQ(tmq_dal_current(), nullptr);
}

// The statuses fall into two groups: 205 where no complete header can be read, and 203 where one
// is read but refused. Only the second group has a version text.
INSTANTIATE_TEST_SUITE_P(Roots, BadDataSetTest,
                         ::testing::Values(BadSet{"empty", 205, false}, BadSet{"flipped", 203, true},
                                           BadSet{"truncated", 205, false}, BadSet{"scramble", 203, true},
                                           BadSet{"checkblock", 203, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DalCoreTest, DestructionClosesTheDataEngine) {
  const std::string root = NAVI_DEVICE_DATA_DIR;
  if (!fs::exists(root + "/NAVIMAP.QVD")) GTEST_SKIP() << "no default data set";
  // The last argument clears flags, so this creation runs without TMQ_CF_NO_WORKER.
  ASSERT_EQ(CreateOver(root, 0, TMQ_CF_NO_WORKER), 0);
  // The same request succeeds before the destruction, so the null pointer after it is due to the
  // closed engine and not to the size or kind asked for.
  void* block = tmq_hc_CoreAlloc(1000, 1);
  ASSERT_NE(block, nullptr);
  tmq_hc_CoreFree(block, 1);
  tmq_hc_Destroy(ctx_);
  EXPECT_EQ(tmq_dal_current(), nullptr);
  // The core's record can still be read after tmq_hc_Destroy. These checks must come before
  // tmq_hc_ReleaseCore, after which no block may be left alive.
  EXPECT_FALSE(core_->flags & TMQ_CORE_DATA_OPEN);
  EXPECT_EQ(tmq_hc_CoreAlloc(1000, 1), nullptr) << "no heap once the engine is gone";
  EXPECT_EQ(tmq_hc_Destroy(ctx_), 0) << "a second destruction";
  tmq_hc_ReleaseCore(ctx_);
  EXPECT_EQ(coretest::g_liveBlocks.load(), 0);
}

// The extra data path of the path record is a search folder of the data
// engine: a data set there opens for an empty data root.
std::string g_extraPath;
// A stage callback has no parameter for the test's own data, so the path arrives through
// g_extraPath, which must be set before creation. Every step still goes on to RecordStage, so the
// fixture's record stays complete.
int StageWithExtraPath(int step, TmqContext* context, void* arg) {
  // Only step 1 is taken to carry the path record. snprintf cuts a path longer than 127 characters
  // and still terminates it.
  if (step == 1 && arg) std::snprintf(static_cast<TmqPathRecord*>(arg)->extraDataPath, 128, "%s", g_extraPath.c_str());
  return coretest::RecordStage(step, context, arg);
}

TEST_F(DalCoreTest, DataSetInTheExtraDataPathOpens) {
  const std::string device = NAVI_DEVICE_DATA_DIR;
  const std::vector<uint8_t> map = ReadFile(device + "/NAVIMAP.QVD");
  if (map.size() < 2048) GTEST_SKIP() << "no default data set";
  // Repeats the work of CreateOver by hand, because this creation needs its own stage callback.
  // Using root_ keeps the path alive until the teardown restores the global.
  root_ = FreshDir("extra");
  coretest::g_dataRoot = root_.c_str();
  g_extraPath = device;
  InitCore();
  DefaultParams(0);
  ASSERT_EQ(tmq_hc_Create(ctx_, &params_, coretest::RecordProgress, StageWithExtraPath), 0);
  char expected[33] = {};
  std::memcpy(expected, map.data() + 192, 32);
  char text[64] = {};
  ASSERT_EQ(tmq_hc_GetSystemInfo(1, text), 0);
  // The data root is an empty folder, so this text can only come from the extra path.
  EXPECT_STREQ(text, expected);
  EXPECT_EQ(tmq_hc_MapFileTest("MAPROAD.QVD", 0), 1);
}

TEST_F(DalCoreTest, SmallDataHeapIsRaisedToTheEngineMinimum) {
  ASSERT_EQ(CreateOver(FreshDir("small")), 0);  // the fixture asks for 64 KB
  // A request below the minimum is replaced by exactly that minimum, not added to it.
  EXPECT_EQ(ctx_->engine->dataHeapSize, tmq_hc_DalMinimumHeap());
  // The minimum has to hold the engine's work area and still leave kTmqDalMinHeap for units, since
  // both share one block. The comparison is made in 64 bits.
  EXPECT_GE(int64_t{tmq_hc_DalMinimumHeap()}, tmq_dal_work_size() + kTmqDalMinHeap);
}

// Slots 50 to 52: the feature-key readers of the data-file service.
TEST_F(CoreTest, BaseSlotsReadFeatureKeys) {
  InitCore();
  auto quad = reinterpret_cast<int (*)(const TmqFeatureKey*, char*, int)>(core_->baseApi.dataSvc50);
  auto split8 = reinterpret_cast<int (*)(const TmqFeatureKey*, int32_t*, int*, int*)>(core_->baseApi.dataSvc51);
  auto split7 = reinterpret_cast<int (*)(const TmqFeatureKey*, int32_t*, int*)>(core_->baseApi.dataSvc52);

  TmqFeatureKey k6{}, k7{}, k8{};
  ASSERT_EQ(tmq_dal_make_quad_key("12341234123412344321", &k6), 0);
  char digits[32] = {};
  EXPECT_EQ(quad(&k6, digits, sizeof digits), 0);
  EXPECT_STREQ(digits, "12341234123412344321");

  ASSERT_EQ(tmq_dal_make_key8(4711, 9, 20, &k8), 0);  // a level above 16 is stored as 16
  int32_t id = 0;
  int p1 = 0, p2 = 0;
  EXPECT_EQ(split8(&k8, &id, &p1, &p2), 0);
  EXPECT_EQ(id, 4711);
  // The key was made from 9 and then level 20, but the reader gives the level first: 20 is stored
  // as 16 and arrives in p1, and the 9 arrives in p2.
  EXPECT_EQ(p1, 16);
  EXPECT_EQ(p2, 9);

  ASSERT_EQ(tmq_dal_make_key7(815, 3, &k7), 0);
  EXPECT_EQ(split7(&k7, &id, &p1), 0);
  EXPECT_EQ(id, 815);
  EXPECT_EQ(p1, 3);

  // Each reader refuses the other kinds.
  EXPECT_EQ(quad(&k7, digits, sizeof digits), 210);
  EXPECT_EQ(split8(&k7, &id, &p1, &p2), 210);
  EXPECT_EQ(split7(&k8, &id, &p1), 210);
}

// Slots 71 and 73: a link's road-event record and its 16-byte entries.
TEST_F(DalCoreTest, BaseSlotsReadRoadEventRecords) {
  ASSERT_EQ(CreateOver(FreshDir("tr")), 0);
  auto record = reinterpret_cast<int (*)(int32_t, int, TmqTrRecord*)>(core_->baseApi.roadEventRecord);
  auto entry = reinterpret_cast<int (*)(const TmqTrRecord*, int, int32_t*)>(core_->baseApi.roadEventEntry);
  auto r = std::make_unique<TmqTrRecord>();
  // Filled with a non-zero pattern, so a cell_id of 0 after the failed call shows that the reader
  // cleared it.
  std::memset(r.get(), 0x5A, sizeof *r);
  EXPECT_EQ(record(0x100, 1, r.get()), 205) << "no data set";
  EXPECT_EQ(r->cell_id, 0) << "the record is cleared first";
  EXPECT_EQ(record(0x100, 1, nullptr), 210);

  // The entry reader works on the record in memory, so a hand-filled one will do without a data
  // set. Entries start at byte 32 of data and take 16 bytes each: entry 1 is at 32 + 16 = 48,
  // which holds words 4 to 7, that is 5, 6, 7, 8.
  r->entry_count = 2;
  const int32_t words[8] = {1, -2, 3, -4, 5, 6, 7, 8};
  std::memcpy(r->data + 32, words, sizeof words);
  int32_t e[4] = {9, 9, 9, 9};
  EXPECT_EQ(entry(r.get(), 1, e), 0);
  EXPECT_EQ(std::vector<int32_t>(e, e + 4), (std::vector<int32_t>{5, 6, 7, 8}));
  // Entries count from 0, so index 2 of 2 is refused. The output still held 5 to 8 from the call
  // before, which makes the zeroing visible.
  EXPECT_EQ(entry(r.get(), 2, e), 210);
  EXPECT_EQ(std::vector<int32_t>(e, e + 4), (std::vector<int32_t>{0, 0, 0, 0})) << "zeroed";
}

// Slots 89 to 97: the key-value table, put and read back by its first word.
TEST_F(CoreTest, BaseSlotsKeepAKeyValueTable) {
  InitCore();
  // The slots are used by their offset in this table, so kv[0] is slot 89 and kv[6] is slot 95.
  TmqProc* kv = core_->baseApi.keyTable;
  const int32_t size = reinterpret_cast<int32_t (*)()>(kv[0])();
  EXPECT_EQ(size, 172032);
  // The caller provides the table's memory. 64-bit elements keep it aligned to 8 bytes: 172032 / 8
  // + 1 gives 21505 words, one more than needed. It must stay in place until the table is closed.
  std::vector<uint64_t> area(static_cast<size_t>(size) / 8 + 1);
  const std::string path = FreshDir("kv") + "/KVTEST";
  auto open = reinterpret_cast<int (*)(const char*, void*, int32_t)>(kv[1]);
  auto close = reinterpret_cast<int (*)(void*)>(kv[2]);
  auto put = reinterpret_cast<int (*)(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(kv[3]);
  auto count = reinterpret_cast<int32_t (*)(void*, int32_t)>(kv[5]);
  auto get = reinterpret_cast<int (*)(void*, int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                      int32_t*)>(kv[6]);
  ASSERT_EQ(open(path.c_str(), area.data(), size), 0);
  EXPECT_EQ(put(area.data(), 7, 100, 200, 1, 2, 3, 4), 0);
  // Shares its first word with the row before but differs in the last one, and both are kept. The
  // row under 8 then shows that the count takes in only the word asked for.
  EXPECT_EQ(put(area.data(), 7, 101, 201, 1, 2, 3, 5), 0);
  EXPECT_EQ(put(area.data(), 8, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(count(area.data(), 7), 2);
  int32_t d0 = 0, d1 = 0, k4 = 0;
  // The index counts from 0 among the rows with the same first word, so index 1 under 7 is the
  // second row put: 101, 201 and a last word of 5. Outputs that aren't wanted may be null.
  EXPECT_EQ(get(area.data(), 7, 1, &d0, &d1, nullptr, nullptr, nullptr, &k4), 0);
  EXPECT_EQ(d0, 101);
  EXPECT_EQ(d1, 201);
  EXPECT_EQ(k4, 5);
  // Two rows stand under 7, so index 2 is the first one past the end and answers 213.
  EXPECT_EQ(get(area.data(), 7, 2, &d0, &d1, nullptr, nullptr, nullptr, nullptr), 213);
  EXPECT_EQ(close(area.data()), 0);
}

}  // namespace
