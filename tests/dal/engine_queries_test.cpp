// The road-event table and the small data-set queries.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/feature_query.h"
#include "dal/data_path/public_entries.h"
#include "dal/road_events/road_event_table.h"
#include "dal/table_store/table_store.h"
#include "engine_test_util.h"
#include "table_test_util.h"

using engine_test::Engine;

// Counted from 0, positions 3 to 6 and 11 to 15 of a 16-character version are free:
// "ABCxxxxHIJKxxxxx" matches. A change at 2 or at 7 does not, and a text of 15 characters fails by
// its length.
TEST(EngineQueries, RoadEventVersionsCompareOutsideTheFreePositions) {
  const char* base = "ABCDEFGHIJKLMNOP";  // 16 characters
  struct Case {
    const char* other;
    bool match;
  } cases[] = {{"ABCDEFGHIJKLMNOP", true}, {"ABCxxxxHIJKxxxxx", true}, {"ABxDEFGHIJKLMNOP", false},
               {"ABCDEFGxIJKLMNOP", false}, {"ABCDEFGHIJKLMNO", false}};
  for (const Case& k : cases) EXPECT_EQ(tmq_dal_trex_version_matches(base, k.other), k.match) << k.other;
  EXPECT_TRUE(tmq_dal_trex_version_matches("0123456789", "0123456789"));
  // Position 4, free in a 16-character version, counts in one of 10.
  EXPECT_FALSE(tmq_dal_trex_version_matches("0123456789", "0123x56789"));
}

TEST(EngineQueries, DistrictCoverageByPartitionNumbers) {
  std::string dir = engine_test::fresh_dir("district");
  std::vector<int32_t> parts = {440000, 440300, 441234};
  std::vector<uint8_t> recs(260 * parts.size(), 0);
  for (size_t i = 0; i < parts.size(); ++i) {
    // Each record takes 260 bytes, with the partition number at 4. The value at 80 equals the
    // length of the file written for that partition, 10 bytes.
    wr_i32(recs.data() + 260 * i + 4, parts[i]);
    wr_i32(recs.data() + 260 * i + 80, 10);
    engine_test::write_file(dir + "/P" + std::to_string(parts[i]) + "N.QVD", std::vector<uint8_t>(10, 0));
  }
  engine_test::write_file(dir + "/NAVIPKG.QVD", recs);
  Engine e(dir, 1 << 20);
  EXPECT_EQ(tmq_dal_covers_district(445566), 1);  // 440000: same quotient by 10000
  EXPECT_EQ(tmq_dal_covers_district(450000), 0);
  EXPECT_EQ(tmq_dal_is_open(), 0);
  EXPECT_EQ(tmq_dal_always_zero(), 0);
  EXPECT_EQ(tmq_dal_get_map_kind(), 1);  // no road-extension file
  EXPECT_EQ(tmq_dal_get_map_kind(), 1);
  EXPECT_EQ(tmq_dal_has_map_file(), 0);
  int32_t entry[4] = {9, 9, 9, 9};
  auto rec = std::make_unique<TmqTrRecord>();
  rec->entry_count = 2;
  // An entry is four 32-bit numbers, 16 bytes, and the first starts at 32, so entry 1 starts at
  // 48.
  wr_i32(rec->data + 32 + 16, 77);
  EXPECT_EQ(tmq_dal_get_tr_record_entry(rec.get(), 1, entry), 0);
  EXPECT_EQ(entry[0], 77);
  // Indices run from 0 to entry_count - 1, so 2 is the first one refused. The output is cleared
  // too: the 77 from the call before must not stay.
  EXPECT_EQ(tmq_dal_get_tr_record_entry(rec.get(), 2, entry), 210);
  EXPECT_EQ(entry[0], 0);
}

// 440000 is left out here, because its quotient by 10000 would cover every 44xxxx district and
// hide the finer rules.
TEST(EngineQueries, DistrictCoverageByHundredsAndExactNumbers) {
  std::string dir = engine_test::fresh_dir("district2");
  std::vector<int32_t> parts = {440300, 441234};
  std::vector<uint8_t> recs(260 * parts.size(), 0);
  for (size_t i = 0; i < parts.size(); ++i) {
    wr_i32(recs.data() + 260 * i + 4, parts[i]);
    wr_i32(recs.data() + 260 * i + 80, 10);
    engine_test::write_file(dir + "/P" + std::to_string(parts[i]) + "N.QVD", std::vector<uint8_t>(10, 0));
  }
  engine_test::write_file(dir + "/NAVIPKG.QVD", recs);
  Engine e(dir, 1 << 20);
  // 440300 ends in two zeros and covers its hundred: 440399 / 100 is 4403, while 440400 / 100 is
  // 4404.
  EXPECT_EQ(tmq_dal_covers_district(440399), 1);
  EXPECT_EQ(tmq_dal_covers_district(440400), 0);
  // 441234 does not end in zeros and covers itself alone, so 441235 is outside.
  EXPECT_EQ(tmq_dal_covers_district(441234), 1);
  EXPECT_EQ(tmq_dal_covers_district(441235), 0);
}

TEST(EngineQueries, RoadEventTableOpensForItsVersionAndServesLayer42) {
  std::string dir = engine_test::fresh_dir("trex");
  // Without a map header the data version text is empty, and so is the table's.
  std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(6, 8, "UnitData"),
                                    dal_test::column(0, 4, "UnzipSize")};
  auto p = dal_test::params(dir + "/", "DEVEVADE", 1000, cols, 8);
  dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, 20, 8));
  ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
  uint8_t k[8];
  // The key is the cell number followed by the layer, the same pair that tmq_dal_load_unit is
  // asked for below.
  wr_i32(k, 5555);
  wr_i32(k + 4, 42);
  ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), k), nullptr);
  std::string payload(100, 'e');
  // The UnzipSize column is not written, and the unit is expected back with the 100 bytes stored
  // here.
  ASSERT_GT(tmq_cdt_set_column(wa.table(), 1, payload.data(), 100), 0);
  ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
  Engine e(dir, 2 << 20);
  TmqDalBlock* b = nullptr;
  tmq_dal_open_data_set(e.work);
  // Opening the data set does not bring in the road events: layer 42 gives 205 until
  // tmq_dal_open_trex has run. A second open is answered with 0 as well.
  EXPECT_EQ(tmq_dal_load_unit(e.work, 5555, 42, &b), 205);
  ASSERT_EQ(tmq_dal_open_trex(), 0);
  EXPECT_EQ(tmq_dal_open_trex(), 0);
  ASSERT_EQ(tmq_dal_load_unit(e.work, 5555, 42, &b), 0);
  EXPECT_EQ(b->length, 100);
  EXPECT_EQ(b->data[99], 'e');
  tmq_dal_give_back(e.work, 5555, 42);
  EXPECT_EQ(tmq_dal_close_trex(), 0);
  EXPECT_EQ(tmq_dal_heap_used() >= 0, true);
}

TEST(EngineQueries, SingleOnlineRequestDropsTheOldBlockAndRow) {
  std::string dir = engine_test::fresh_dir("request");
  Engine e(dir, 8 << 20);
  // Stands in for the online service and keeps a copy of each request. The callback captures
  // nothing and gets at its object through self, so svc must live as long as requests can be sent.
  struct Svc {
    TmqDalDataService api{};
    std::vector<std::vector<uint8_t>> sent;
  } svc;
  svc.api.self = &svc;
  svc.api.send = [](void* self, const uint8_t* r, int n) {
    // A send may carry n records, laid end to end, each kTmqOnlineRecordSize + 8 bytes; they are
    // copied so that the checks can read them after the call.
    static_cast<Svc*>(self)->sent.emplace_back(r, r + n * (kTmqOnlineRecordSize + 8));
    return 0;
  };
  ASSERT_EQ(tmq_dal_open_dbuf_cb(&svc.api), 0);
  TmqFeatureKey key;
  tmq_dal_make_key7(314, 2, &key);
  uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Stored first, so that the missing block after the request shows that the request removed it.
  ASSERT_EQ(tmq_dal_store_key_block(&key, data, 8), 0);
  EXPECT_EQ(tmq_dal_request_online_data(&key), 0);
  EXPECT_EQ(tmq_dal_key_block_present(&key), 0);
  ASSERT_EQ(svc.sent.size(), 1u);
  EXPECT_EQ(rd_i32(svc.sent[0].data() + 4), 28093);
  EXPECT_EQ(svc.sent[0][17], 2);  // request kind 2 asks for layer 2
  EXPECT_EQ(rd_i32(svc.sent[0].data() + 8), 5);
  // svc is declared after e and is destroyed before it, so the reset is done while the callback's
  // object still exists.
  tmq_dal_reset_dbuf(e.work);
}

#ifdef NAVI_HAVE_MAPC
#include "dal/data_path/map_headers.h"

TEST(EngineMapHeaders, PartsCountCheckAndFailures) {
  engine_test::Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("headers")));
  Engine e(town.dir, 2 << 20);
  int parts = tmq_dal_count_map_parts(town.dir.c_str());
  EXPECT_EQ(parts, 3);  // the map file and its two sub-files
  char name[32];
  EXPECT_EQ(tmq_dal_read_map_header(town.dir.c_str(), 0, name, sizeof name), 0);
  EXPECT_STREQ(name, "NAVIMAP.QVD");
  EXPECT_EQ(tmq_dal_read_map_header(town.dir.c_str(), 1, name, sizeof name), 0);
  EXPECT_EQ(tmq_dal_read_map_header(town.dir.c_str(), 2, name, sizeof name), 0);
  std::string second = name;
  // With three parts the numbers run from 0 to 2, so 3 is the first one past the end and answers
  // 1.
  EXPECT_EQ(tmq_dal_read_map_header(town.dir.c_str(), 3, name, sizeof name), 1);
  // "NAVIMAP.QVD" has 11 characters and needs 12 bytes with its terminator, so a size of 11 is
  // refused.
  EXPECT_EQ(tmq_dal_read_map_header(town.dir.c_str(), 0, name, 11), 210);
  std::filesystem::remove(town.dir + "/" + second);
  // A sub-file that the map names but the folder lacks gives 215; a missing map file gives 205, as
  // the end of the test shows.
  EXPECT_EQ(tmq_dal_read_map_header(town.dir.c_str(), 2, name, sizeof name), 215);
  std::vector<uint8_t> map = engine_test::read_file(town.dir + "/NAVIMAP.QVD");
  map[7] ^= 1;
  engine_test::write_file(town.dir + "/NAVIMAP.QVD", map);
  EXPECT_EQ(tmq_dal_read_map_header(town.dir.c_str(), 0, name, sizeof name), 203);
  std::string none = engine_test::fresh_dir("noheader");
  EXPECT_EQ(tmq_dal_count_map_parts(none.c_str()), -1);
  EXPECT_EQ(tmq_dal_read_map_header(none.c_str(), 0, name, sizeof name), 205);
}

// The read-window variants answer as the plain ones, part by part, and the
// last part closes the file they kept open.
TEST(EngineMapHeaders, ReadWindowVariantsWalkThePartsAndCloseAfterTheLast) {
  engine_test::Town town;
  ASSERT_TRUE(town.write(engine_test::fresh_dir("headers_ex")));
  Engine e(town.dir, 2 << 20);
  // The three spare bytes let the record start off its alignment and still leave exactly
  // kTmqMapPartsRecordMin bytes behind r.
  std::vector<uint8_t> record(kTmqMapPartsRecordMin + 3);
  void* r = record.data() + 3;  // no alignment is asked of the caller
  EXPECT_EQ(tmq_dal_read_map_parts(record.data(), kTmqMapPartsRecordMin - 1, town.dir.c_str()), -2);
  int parts = tmq_dal_read_map_parts(r, kTmqMapPartsRecordMin, town.dir.c_str());
  ASSERT_EQ(parts, tmq_dal_count_map_parts(town.dir.c_str()));
  char name[32], plain[32];
  // Parts are read in ascending order, because reading the last one closes the file: starting with
  // it would leave the others with 205.
  for (int part = 0; part < parts; ++part) {
    int want = tmq_dal_read_map_header(town.dir.c_str(), part, plain, sizeof plain);
    EXPECT_EQ(tmq_dal_read_map_header_ex(r, town.dir.c_str(), part, name, sizeof name), want) << part;
    EXPECT_STREQ(name, plain);
  }
  // Closed after the last part: a further read has no file.
  EXPECT_EQ(tmq_dal_read_map_header_ex(r, town.dir.c_str(), 0, name, sizeof name), 205);
  // A damaged header fails its check through the window as well.
  std::vector<uint8_t> map = engine_test::read_file(town.dir + "/NAVIMAP.QVD");
  map[7] ^= 1;
  engine_test::write_file(town.dir + "/NAVIMAP.QVD", map);
  // The parts have to be read again, since that is what opens the file. The damage does not show
  // in this call: the count is the same as before.
  ASSERT_EQ(tmq_dal_read_map_parts(r, kTmqMapPartsRecordMin, town.dir.c_str()), parts);
  // The header is damaged and the buffer too small at once; 210 shows that the size is judged
  // first.
  EXPECT_EQ(tmq_dal_read_map_header_ex(r, town.dir.c_str(), 0, name, 11), 210);
  EXPECT_EQ(tmq_dal_read_map_header_ex(r, town.dir.c_str(), 0, name, sizeof name), 203);
  // The damage is in the map file, so the last sub-file still passes, and reading it closes the
  // file again.
  EXPECT_EQ(tmq_dal_read_map_header_ex(r, town.dir.c_str(), parts - 1, name, sizeof name), 0);
  std::string none = engine_test::fresh_dir("noheader_ex");
  EXPECT_EQ(tmq_dal_read_map_parts(r, kTmqMapPartsRecordMin, none.c_str()), -1);
  EXPECT_EQ(tmq_dal_read_map_header_ex(r, none.c_str(), 0, name, sizeof name), 205);
}
#endif

TEST(EngineMapHeaders, TextStoreClientIdAndUpdateFolders) {
  std::string dir = engine_test::fresh_dir("textstore");
  Engine e(dir, 4 << 20);
  tmq_dal_open_data_set(e.work);
  ASSERT_EQ(tmq_dal_open_dbuf(e.work, dir.c_str()), 0);
  EXPECT_EQ(tmq_dal_dbuf_import(std::string(64, 'n').c_str(), "x"), 210);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(tmq_dal_dbuf_import(("name" + std::to_string(i)).c_str(), "text"), 0) << i;
  EXPECT_EQ(tmq_dal_dbuf_import("name16", "text"), 213);
  EXPECT_EQ(tmq_dal_dbuf_import("name3", "again"), 213);
  EXPECT_EQ(tmq_dal_dbuf_import("name3", ""), 0);  // cleared
  // The store was full, so this fits because clearing "name3" freed a place. Of the 80 characters
  // 62 are kept.
  EXPECT_EQ(tmq_dal_dbuf_import("long", std::string(80, 't').c_str()), 0);
  char buf[128];
  ASSERT_EQ(tmq_dal_dbuf_lookup_text("long", buf, sizeof buf), 0);
  EXPECT_EQ(std::string(buf), std::string(62, 't'));
  EXPECT_EQ(tmq_dal_dbuf_lookup_text("name3", buf, sizeof buf), 213);
  ASSERT_EQ(tmq_dal_dbuf_lookup_text("name7", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "text");
  EXPECT_EQ(tmq_dal_set_client_id(12), 0);
  EXPECT_EQ(tmq_dal_set_client_id(-1), 210);
  EXPECT_EQ(e.work->client_value, 12);
  tmq_dal_reset_dbuf(e.work);

  std::filesystem::create_directories(dir + "/nvdd_05");
  std::vector<uint8_t> rec(260, 0);
  // The record names partition 7, and the folder counts because P7M.QVD is there. The same list
  // goes into nvdd_06 without such a file, so the count stays at 1.
  wr_i32(rec.data() + 4, 7);
  engine_test::write_file(dir + "/nvdd_05/NAVIPKG.QVD", rec);
  engine_test::write_file(dir + "/nvdd_05/P7M.QVD", {1});
  std::filesystem::create_directories(dir + "/nvdd_06");
  engine_test::write_file(dir + "/nvdd_06/NAVIPKG.QVD", rec);  // no partition files
  int count = -1;
  ASSERT_EQ(tmq_dal_register_update_folders(dir.c_str(), &count), 0);
  EXPECT_EQ(count, 1);
  char folder[64];
  ASSERT_EQ(tmq_dal_get_update_folder(0, folder, sizeof folder), 0);
  EXPECT_NE(std::string(e.work->update_folders[0]).find("nvdd_05"), std::string::npos);
  // At most 62 characters go into the 64-byte buffer, so a long folder path is compared by its
  // first 62.
  EXPECT_EQ(std::string(folder), std::string(e.work->update_folders[0]).substr(0, 62));
  // Index 1 is within range but has no folder and gives 1; index 8 is out of range and gives 210.
  EXPECT_EQ(tmq_dal_get_update_folder(1, folder, sizeof folder), 1);
  EXPECT_EQ(tmq_dal_get_update_folder(8, folder, sizeof folder), 210);
}

#include "dal/aux_db/aux_tables.h"

TEST(EngineAuxTables, PronunciationAndCoordinates) {
  std::string dir = engine_test::fresh_dir("aux");
  {
    std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(0, 4, "Flags"),
                                      dal_test::column(6, 8, "Pron")};
    auto p = dal_test::params(dir + "/", "NAVIPRON", 1000, cols, 8);
    dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, 24, 8));
    ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
    uint8_t k[8];
    wr_i32(k, 11), wr_i32(k + 4, 22);
    ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), k), nullptr);
    ASSERT_GT(tmq_cdt_set_column(wa.table(), 2, "chong2", 6), 0);
    ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
  }
  std::filesystem::create_directories(dir + "/POI_DATA");
  {
    std::vector<TmqCdtColumn> cols = {dal_test::column(0, 4, "Id"), dal_test::column(0, 4, "X"),
                                      dal_test::column(0, 4, "Y")};
    auto p = dal_test::params(dir + "/POI_DATA/", "NAVICOOR", 1000, cols, 4);
    dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, 12, 4));
    ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
    uint8_t k[4];
    wr_i32(k, 77);
    ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), k), nullptr);
    int32_t x = 407700000, y = 83100000;
    ASSERT_EQ(tmq_cdt_set_column(wa.table(), 1, &x, 4), 4);
    ASSERT_EQ(tmq_cdt_set_column(wa.table(), 2, &y, 4), 4);
    ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
  }
  Engine e(dir, 4 << 20);
  char buf[16] = {};
  // size goes in as the buffer's capacity and comes back as the length of the text; no terminator
  // is counted, which is why the string is built with a length.
  int32_t size = sizeof buf;
  ASSERT_EQ(tmq_dal_lookup_pron(11, 22, buf, &size), 0);
  EXPECT_EQ(size, 6);
  EXPECT_EQ(std::string(buf, 6), "chong2");
  size = 3;
  // A buffer too small is still answered with 0, so a caller must compare the returned size with
  // its own capacity before using the text.
  EXPECT_EQ(tmq_dal_lookup_pron(11, 22, buf, &size), 0);  // the size only
  EXPECT_EQ(size, 6);
  EXPECT_EQ(tmq_dal_lookup_pron(11, 23, buf, &size), 1);
  int32_t x = 0, y = 0;
  ASSERT_EQ(tmq_dal_lookup_coor(77, &x, &y), 0);
  EXPECT_EQ(x, 407700000);
  EXPECT_EQ(y, 83100000);
  EXPECT_EQ(tmq_dal_lookup_coor(78, &x, &y), 1);
  tmq_dal_close_aux_tables();
  const std::string empty = engine_test::fresh_dir("noaux");
  Engine none(empty, 1 << 20);
  EXPECT_EQ(tmq_dal_lookup_pron(1, 2, buf, &size), 205);
  EXPECT_EQ(tmq_dal_lookup_coor(1, &x, &y), 205);
  // A missing pronunciation table is remembered (it is asked for once per road
  // a search finds) until the files close; then it is looked for again.
  for (const char* ext : {".CDX", ".CDT"})
    std::filesystem::copy_file(dir + "/NAVIPRON" + ext, empty + "/NAVIPRON" + ext);
  EXPECT_EQ(tmq_dal_lookup_pron(11, 22, buf, &size), 205);
  tmq_dal_close_files();
  // size is set anew because it carries the capacity in, and earlier calls have used it for their
  // answer.
  size = sizeof buf;
  EXPECT_EQ(tmq_dal_lookup_pron(11, 22, buf, &size), 0);
  EXPECT_EQ(size, 6);
}

#include "dal/data_path/extra_dataset.h"
#include "dal/data_path/map_headers.h"
#include "support/map_format_fields.h"

// An update folder whose map file comes without a partition list is read: it
// is registered with its map header's version text and scramble type and
// listed, while a folder with neither map file nor partitions is not. Its
// units come from the map file's sub-files (EngineExtraDataset).
TEST(EngineMapHeaders, UpdateFoldersWithoutAPartitionListAreRead) {
  namespace mh = test_fields::map_header;
  std::string dir = engine_test::fresh_dir("maponly");
  Engine e(dir, 4 << 20);
  tmq_dal_open_data_set(e.work);
  // The header is all zero apart from the two fields set below, so it lists no sub-files, and the
  // 205 at the end rests on that.
  std::vector<uint8_t> header(mh::kSize, 0);
  // The 14 characters are copied without their terminator; the zero bytes behind them end the
  // text.
  std::memcpy(header.data() + mh::kVersion, "1601B02 update", 14);
  header[mh::kScrambleType] = 6;
  std::filesystem::create_directories(dir + "/nvdd_07");
  engine_test::write_file(dir + "/nvdd_07/NAVIMAP.QVD", header);
  std::filesystem::create_directories(dir + "/nvdd_04");
  engine_test::write_file(dir + "/nvdd_04/NAVISTS.QVD", {1, 2, 3});  // no map file, no partitions
  int count = -1;
  ASSERT_EQ(tmq_dal_register_update_folders(dir.c_str(), &count), 0);
  EXPECT_EQ(count, 1);
  ASSERT_NE(e.work->extra_set, nullptr);
  const TmqDalExtraFolder& f = e.work->extra_set->folders[0];
  EXPECT_NE(std::string(f.name).find("nvdd_07"), std::string::npos);
  // A folder read without a partition list is marked map_only and has no records; the set counts
  // such folders in map_only_folders.
  EXPECT_EQ(f.map_only, 1);
  EXPECT_EQ(f.record_count, 0);
  EXPECT_EQ(std::string(f.header_text, 14), "1601B02 update");
  EXPECT_EQ(f.scramble, 6);
  EXPECT_EQ(e.work->extra_set->map_only_folders, 1);
  char folder[64];
  ASSERT_EQ(tmq_dal_get_update_folder(0, folder, sizeof folder), 0);
  EXPECT_EQ(std::string(folder), std::string(f.name).substr(0, 62));
  int order[kTmqExtraFolderMax];
  EXPECT_EQ(tmq_dal_extra_order(e.work, order), 1);
  TmqDalBlock* b = nullptr;
  EXPECT_EQ(tmq_dal_load_unit(e.work, 12345, 2, &b), 205);  // a header without sub-files holds no units
  tmq_dal_close_update_folders(e.work);
}
