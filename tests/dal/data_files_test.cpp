#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/base/file_access.h"
#include "dal/base/unit_unpack.h"
#include "dal/status.h"
#include "formats/scramble.h"
#include "support/map_format_fields.h"
#include "table_test_util.h"

using namespace dal_test;

namespace {

TEST(EngineLock, BackOffAndTimeOutWithRealThreads) {
  TmqDalState s;
  ASSERT_EQ(tmq_dal_lock(&s), 0);
  auto t0 = std::chrono::steady_clock::now();
  int rc = -1;
  std::thread other([&] { rc = tmq_dal_lock(&s); });
  other.join();
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(rc, kTmqDalLockBusy);
  EXPECT_GE(waited, 1900);
  EXPECT_EQ(s.busy.load(), 1);  // still held by its owner
  // A waiter gets the lock once it is given back, from any thread.
  rc = -1;
  std::thread waiter([&] { rc = tmq_dal_lock(&s); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(tmq_dal_unlock(&s), 0);
  waiter.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tmq_dal_unlock(&s), 0);
}

TEST(EngineLock, MutualExclusionUnderContention) {
  TmqDalState s;
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(tmq_dal_lock(&s), 0);
      int v = counter;
      std::this_thread::yield();
      counter = v + 1;
      tmq_dal_unlock(&s);
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 600);
}

// Blocks until n threads wait for the lock.
void wait_for_waiters(TmqDalState& s, int n) {
  for (;;) {
    {
      std::lock_guard<std::mutex> g(s.lock_mutex);
      if (s.lock_waiters == n) return;
    }
    std::this_thread::yield();
  }
}

TEST(EngineLock, UnlockHandsTheLockToAWaiter) {
  // The unlocking thread asks again at once, but the thread already waiting
  // gets the lock first: it is handed over on the unlock, not found later.
  TmqDalState s;
  ASSERT_EQ(tmq_dal_lock(&s), 0);
  std::mutex order_mutex;
  std::vector<char> order;
  auto note = [&](char who) {
    std::lock_guard<std::mutex> g(order_mutex);
    order.push_back(who);
  };
  int rc = -1;
  std::thread waiter([&] {
    rc = tmq_dal_lock(&s);
    note('w');
    tmq_dal_unlock(&s);
  });
  wait_for_waiters(s, 1);
  EXPECT_EQ(tmq_dal_unlock(&s), 0);
  ASSERT_EQ(tmq_dal_lock(&s), 0);
  note('m');
  EXPECT_EQ(tmq_dal_unlock(&s), 0);
  waiter.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(order, (std::vector<char>{'w', 'm'}));
  EXPECT_EQ(s.busy.load(), 0);
  EXPECT_EQ(tmq_dal_unlock(&s), 0);  // giving back a free lock changes nothing
  EXPECT_EQ(s.busy.load(), 0);
}

TEST(EngineLock, EveryQueuedWaiterIsServedInTurn) {
  TmqDalState s;
  ASSERT_EQ(tmq_dal_lock(&s), 0);
  int inside = 0, served = 0;
  int rcs[4] = {-1, -1, -1, -1};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&, i] {
      rcs[i] = tmq_dal_lock(&s);
      if (rcs[i] != 0) return;
      EXPECT_EQ(++inside, 1);
      ++served;
      --inside;
      tmq_dal_unlock(&s);
    });
  wait_for_waiters(s, 4);
  EXPECT_EQ(s.busy.load(), 1);
  EXPECT_EQ(tmq_dal_unlock(&s), 0);
  for (auto& t : waiters) t.join();
  for (int rc : rcs) EXPECT_EQ(rc, 0);
  EXPECT_EQ(served, 4);
  EXPECT_EQ(s.busy.load(), 0);
}

int refuse(void*) { return 1; }
int accept(void* ctx) {
  ++*static_cast<int*>(ctx);
  return 0;
}

TEST(EngineLock, OutsideLockCallbacks) {
  TmqDalState s;
  int calls = 0;
  s.outside_lock_context = &calls;
  s.outside_lock = accept;
  s.outside_unlock = accept;
  EXPECT_EQ(tmq_dal_lock(&s), 0);
  EXPECT_EQ(tmq_dal_unlock(&s), 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(s.busy.load(), 0);
  s.outside_lock = refuse;
  s.outside_unlock = refuse;
  EXPECT_EQ(tmq_dal_lock(&s), kTmqDalRefused);
  EXPECT_EQ(tmq_dal_unlock(&s), kTmqDalRefused);
}

TEST(DataFiles, ReadAtAndNames) {
  uint8_t buf[4] = {9, 9, 9, 9};
  EXPECT_EQ(tmq_dal_read_at(buf, nullptr, 0, 4), 0);
  EXPECT_EQ(buf[0], 9);
  TmqDalState s;
  char name[32];
  EXPECT_EQ(tmq_dal_make_map_file_name(&s, name, 11, 0), 0);
  tmq_dal_make_map_file_name(&s, name, 32, 0);
  EXPECT_STREQ(name, "NAVIMAP.QVD");
  tmq_dal_make_map_file_name(&s, name, 32, 1);
  EXPECT_STREQ(name, "navimap.qvd");
  s.set_char = 3;
  tmq_dal_make_map_file_name(&s, name, 32, 0);
  EXPECT_STREQ(name, "NAVIMAP3.QVD");
  tmq_dal_make_map_file_name(&s, name, 32, 1);
  EXPECT_STREQ(name, "navimap3.QVD");
  s.set_char = 'B';
  tmq_dal_make_map_file_name(&s, name, 32, 0);
  EXPECT_STREQ(name, "NAVIMAPB.QVD");
  char v[33];
  tmq_dal_patch_version("ABCDEFGHIJKLMNOP", v);
  EXPECT_STREQ(v, "ABCH");
  tmq_dal_patch_version("V1.2", v);
  EXPECT_STREQ(v, "V1.2");
  char out[300];
  tmq_dal_make_patch_name("/data", '/', "ABCDEFGHIJKLMNOP", 3, 'C', out, sizeof out, 1);
  EXPECT_STREQ(out, "/data/PATCHES/ABCH_03C");
  tmq_dal_make_patch_table_name("/data", '/', "V7", 0, 'A', out, sizeof out, ".CDX", 0);
  EXPECT_STREQ(out, "/data/patches/V7_A.CDX");
  tmq_dal_make_patch_table_name("", '/', "V7", 12, 'E', out, sizeof out, "", 1);
  EXPECT_STREQ(out, "V7_E12");
  tmq_dal_poi_file_by_province(110105, out, sizeof out, 0);
  EXPECT_STREQ(out, "POI11.QVD");
  tmq_dal_poi_file_by_district(110105, out, sizeof out, 0);
  EXPECT_STREQ(out, "POI110105.QVD");
  tmq_dal_poi_file_by_province(110105, out, sizeof out, 1);
  EXPECT_STREQ(out, "RDCRS11.QVD");
}

TEST(DataFiles, LayerCodes) {
  EXPECT_EQ(tmq_dal_layer_for_set(0, 2, 7), 7);
  EXPECT_EQ(tmq_dal_layer_for_set(1, 31, 7), 7);
  EXPECT_EQ(tmq_dal_layer_for_set(1, 0, 7), 107);
  EXPECT_EQ(tmq_dal_layer_for_set(1, 14, 7), 307);
  EXPECT_EQ(tmq_dal_layer_for_set(1, 15, 7), 400007);
  EXPECT_EQ(tmq_dal_layer_for_set(1, 19, 7), 7);
  EXPECT_EQ(tmq_dal_layer_for_set(1, 4, 7), 207);
  int32_t base;
  EXPECT_EQ(tmq_dal_split_set_layer(400007, &base), 4);
  EXPECT_EQ(base, 7);
  EXPECT_EQ(tmq_dal_split_set_layer(307, &base), 3);
  EXPECT_EQ(tmq_dal_split_set_layer(207, &base), 2);
  EXPECT_EQ(tmq_dal_split_set_layer(107, &base), 1);
  EXPECT_EQ(tmq_dal_split_set_layer(7, &base), 0);
  EXPECT_EQ(tmq_dal_split_set_layer(-3, &base), -1);
  EXPECT_EQ(base, -1);
}

TEST(DataFiles, SearchPathFindsMixedCaseFiles) {
  std::string dir = fresh_dir("mixedcase");
  std::filesystem::create_directories(dir + "Extra");
  write_file(dir + "navimap1.qvd", {1});
  write_file(dir + "NAVIRDEX.QVD", {2});
  write_file(dir + "naviPoly.qvd", {3});  // mixed case: the platform layer matches names without case
  write_file(dir + "Extra/NAVILBL.QVD", {4});
  TmqDalState s;
  std::string extra = dir + "Extra/";
  s.search_folder[1] = extra.c_str();
  struct Case {
    const char* ask;
    uint8_t expect;  // first byte, 0 = not found
  } cases[] = {{"NAVIMAP1.QVD", 1}, {"navimap1.qvd", 1}, {"navirdex.qvd", 2}, {"NAVIRDEX.QVD", 2},
               {"naviPoly.qvd", 3}, {"NAVIPOLY.QVD", 3}, {"navilbl.qvd", 4}, {"MISSING.QVD", 0}};
  for (const Case& c : cases) {
    TmqFile* f = tmq_dal_open_on_path(c.ask, "rb", dir.c_str(), "", &s);
    if (c.expect == 0) {
      EXPECT_EQ(f, nullptr) << c.ask;
      continue;
    }
    ASSERT_NE(f, nullptr) << c.ask;
    uint8_t b = 0;
    tmq_dal_read_at(&b, f, 0, 1);
    EXPECT_EQ(b, c.expect) << c.ask;
    tmq_file_close(f);
  }
  EXPECT_EQ(tmq_dal_open_on_path("NAVIMAP1.QVD", "rb", nullptr, "", &s), nullptr);
  char lower[] = "\xB1\x41PATH\\File";
  tmq_dal_path_to_lower(lower);
  EXPECT_STREQ(lower, "\xB1\x41path\\file");  // the byte after a lead byte is not a letter
}

// A map file whose header passes the project's check rule.
std::vector<uint8_t> make_map_file(int scramble_type, const std::string& version) {
  std::vector<uint8_t> file(4096, 0);
  using namespace test_fields;
  for (size_t i = 0; i < map_header::kVersion; ++i) file[i] = static_cast<uint8_t>(i * 3);
  std::memcpy(&file[map_header::kVersion], version.data(), version.size());
  file[map_header::kScrambleType] = static_cast<uint8_t>(scramble_type);
  file[map_header::kFormat] = 3;
  uint8_t checks[4];
  tmq_fmt_header_checks(file.data(), checks);
  std::vector<uint8_t> block(64, 0);
  std::memcpy(block.data(), checks, 4);
  uLongf packed_len = compressBound(block.size());
  std::vector<uint8_t> packed(packed_len);
  compress(packed.data(), &packed_len, block.data(), block.size());
  packed.resize(packed_len);
  tmq_fmt_scramble_unit(packed.data(), packed.size(), scramble_type);
  wr_i32(&file[map_header::kCheckBlockSize], static_cast<int32_t>(packed.size()));
  wr_i32(&file[map_header::kCheckBlockOffset], 3000);
  std::memcpy(&file[3000], packed.data(), packed.size());
  return file;
}

TEST(DataFiles, HeaderVerificationUsesTheCheckRule) {
  std::string dir = fresh_dir("verify");
  for (int type = 5; type <= 8; ++type) {
    auto file = make_map_file(type, "V2026");
    write_file(dir + "NAVIMAP.QVD", file);
    TmqDalState s;
    s.base_folder = dir.c_str();
    std::memcpy(s.header[0], file.data(), test_fields::map_header::kSize);
    EXPECT_EQ(tmq_dal_verify_set_header(&s, 0), 0) << type;
    EXPECT_EQ(tmq_dal_get_scramble_type(&s, 0), type);
    s.header[0][100] ^= 1;  // any header byte below 2040 counts
    EXPECT_EQ(tmq_dal_verify_set_header(&s, 0), kTmqDalCheckFailed);
    s.header[0][100] ^= 1;
    s.header[0][test_fields::map_header::kCheckBlockOffset + 1] ^= 1;  // the check-block offset
    EXPECT_EQ(tmq_dal_verify_set_header(&s, 0), kTmqDalCheckFailed);
  }
  auto file = make_map_file(5, "V2026");
  TmqDalState s;
  s.base_folder = dir.c_str();
  using namespace test_fields;
  std::memcpy(s.header[0], file.data(), map_header::kSize);
  s.header[0][map_header::kScrambleType] = 4;
  EXPECT_EQ(tmq_dal_verify_set_header(&s, 0), kTmqDalCheckFailed);
  s.header[0][map_header::kScrambleType] = 5;
  wr_i32(s.header[0] + map_header::kCheckBlockSize, 1025);
  EXPECT_EQ(tmq_dal_verify_set_header(&s, 0), kTmqDalCheckFailed);
  wr_i32(s.header[0] + map_header::kCheckBlockSize, rd_i32(file.data() + map_header::kCheckBlockSize));
  std::string empty = fresh_dir("verify_empty");
  s.base_folder = empty.c_str();
  EXPECT_EQ(tmq_dal_verify_set_header(&s, 0), kTmqDalNoData);
  // A truncated map file: the check block cannot be read.
  file.resize(3001);
  write_file(empty + "navimap.qvd", file);
  EXPECT_EQ(tmq_dal_verify_set_header(&s, 0), kTmqDalCheckFailed);
}

// A folder is no file: it does not open in any mode, in whatever case it is
// named, and a file beside it still does.
TEST(DataFiles, AFolderDoesNotOpenAsAFile) {
  std::string dir = fresh_dir("folderopen");
  std::filesystem::create_directories(dir + "PATCHES");
  write_file(dir + "MAP.QVD", {1, 2, 3});
  for (const char* mode : {"rb", "r+b", "a+tc"})
    for (const char* name : {"PATCHES", "patches"})
      EXPECT_EQ(tmq_file_open((dir + name).c_str(), mode), nullptr) << name << " " << mode;
  TmqFile* f = tmq_file_open((dir + "map.qvd").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(tmq_file_size(f), 3);
  tmq_file_close(f);
}

TEST(DataFiles, ReadUnitDescramblesAndInflates) {
  std::string dir = fresh_dir("readunit");
  std::vector<uint8_t> raw(5000);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i % 251);
  uLongf n = compressBound(raw.size());
  std::vector<uint8_t> packed(n);
  compress(packed.data(), &n, raw.data(), raw.size());
  packed.resize(n);
  tmq_fmt_scramble_unit(packed.data(), packed.size(), 6);
  std::vector<uint8_t> file(100, 0);
  file.insert(file.end(), packed.begin(), packed.end());
  write_file(dir + "unit.bin", file);
  TmqFile* f = tmq_file_open((dir + "unit.bin").c_str(), "rb");
  std::vector<uint8_t> out(6000), temp(packed.size());
  uint32_t room = 6000;
  ASSERT_EQ(tmq_dal_read_unit(6, f, 100, out.data(), &room, temp.data(), static_cast<int32_t>(packed.size())), 0);
  EXPECT_EQ(room, 5000u);
  EXPECT_EQ(std::memcmp(out.data(), raw.data(), 5000), 0);
  room = 6000;
  EXPECT_EQ(tmq_dal_read_unit(5, f, 100, out.data(), &room, temp.data(), static_cast<int32_t>(packed.size())), 209);
  room = 6000;
  EXPECT_EQ(tmq_dal_read_unit(6, f, 100 + 10, out.data(), &room, temp.data(), static_cast<int32_t>(packed.size())), 202);
  room = 100;
  EXPECT_EQ(tmq_dal_read_unit(6, f, 100, out.data(), &room, temp.data(), static_cast<int32_t>(packed.size())), 209);
  tmq_file_close(f);
}

// Every source of units unpacks through one routine: a unit is taken only when it
// unpacks to exactly the size its record states; without a stated size, up to the room.
TEST(DataFiles, UnpackUnitTakesOnlyTheStatedSize) {
  std::vector<uint8_t> raw(3000);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>((i * 7) % 253);
  uLongf n = compressBound(raw.size());
  std::vector<uint8_t> packed(n);
  ASSERT_EQ(compress(packed.data(), &n, raw.data(), raw.size()), Z_OK);
  packed.resize(n);
  std::vector<uint8_t> scrambled = packed;
  tmq_fmt_scramble_unit(scrambled.data(), scrambled.size(), 7);
  std::vector<uint8_t> damaged = packed;
  for (size_t i = 2; i < damaged.size(); ++i) damaged[i] ^= 0x5A;
  struct Case {
    const char* what;
    const std::vector<uint8_t>* stored;
    int scramble;
    int32_t stated, room;
    int rc;
    int32_t length;
    bool damaged;
  };
  const Case cases[] = {
      {"stated size met", &packed, 0, 3000, 3000, 0, 3000, false},
      {"stated size met in a larger room", &packed, 0, 3000, 4000, 0, 3000, false},
      {"unpacks one byte longer than stated", &packed, 0, 2999, 4000, kTmqDalInflateFailed, 0, false},
      {"unpacks one byte shorter than stated", &packed, 0, 3001, 4000, kTmqDalInflateFailed, 0, false},
      {"stated size beyond the room", &packed, 0, 3000, 2000, kTmqDalInflateFailed, 0, false},
      {"scrambled, stated size met", &scrambled, 7, 3000, 3000, 0, 3000, false},
      {"scrambled, read without its type", &scrambled, 0, 3000, 3000, kTmqDalInflateFailed, 0, true},
      {"no stated size: any length in the room", &packed, 0, kTmqDalSizeUnstated, 8000, 0, 3000, false},
      {"no stated size: room too small", &packed, 0, kTmqDalSizeUnstated, 2999, kTmqDalInflateFailed, 0, false},
      {"damaged bytes", &damaged, 0, 3000, 3000, kTmqDalInflateFailed, 0, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> in = *c.stored;
    std::vector<uint8_t> out(static_cast<size_t>(c.room));
    int32_t length = -1;
    bool was_damaged = !c.damaged;
    TmqDalPackedUnit unit{in.data(), static_cast<int32_t>(in.size()), c.scramble, c.stated};
    EXPECT_EQ(tmq_dal_unpack_unit(unit, out.data(), c.room, &length, &was_damaged), c.rc) << c.what;
    EXPECT_EQ(length, c.length) << c.what;
    EXPECT_EQ(was_damaged, c.damaged) << c.what;
    if (c.rc == 0) {
      EXPECT_EQ(std::memcmp(out.data(), raw.data(), raw.size()), 0) << c.what;
    }
  }
}

TEST(DataFiles, CheckValueAndPoiFileList) {
  std::string dir = fresh_dir("poilist");
  std::vector<uint8_t> poi(10000);
  for (size_t i = 0; i < poi.size(); ++i) poi[i] = static_cast<uint8_t>(i * 7 + 1);
  write_file(dir + "POI11.QVD", poi);
  write_file(dir + "POI12.QVD", poi);
  TmqFile* f = tmq_file_open((dir + "POI11.QVD").c_str(), "rb");
  uint32_t sum = 0;
  auto add = [&](size_t at) {
    for (size_t i = at; i < at + 64; ++i) sum += poi[i];
  };
  add(0);
  for (int k = 6; k >= 0; --k) add(10000 - k * 10000 / 7 - 64);
  EXPECT_EQ(tmq_dal_file_check_value(f, 10000), static_cast<int32_t>(sum & 0xFFFF));
  EXPECT_EQ(tmq_dal_file_check_value(f, 0), -2);
  EXPECT_LT(tmq_dal_file_check_value(f, 20000), 0);  // past the end: never a valid value
  tmq_file_close(f);
  // The map file lists POI11 with its check value; POI12 is not listed.
  auto map = make_map_file(5, "V1");
  wr_i32(&map[372], 1);
  wr_i32(&map[2036], 3500);
  wr_u16(&map[3500 + 2], static_cast<uint16_t>(sum & 0xFFFF));
  wr_i32(&map[3500 + 8], 10000);
  std::memcpy(&map[3500 + 12], "poi11.qvd", 9);
  write_file(dir + "NAVIMAP.QVD", map);
  TmqDalState s;
  s.base_folder = dir.c_str();
  std::memcpy(s.header[0], map.data(), test_fields::map_header::kSize);
  TmqFile* a = tmq_dal_open_data_file(&s, 3, "POI11.QVD", "rb");
  EXPECT_NE(a, nullptr);
  tmq_file_close(a);
  EXPECT_EQ(tmq_dal_open_data_file(&s, 3, "POI12.QVD", "rb"), nullptr);
  TmqFile* b = tmq_dal_open_data_file(&s, 33, "POI12.QVD", "rb");
  EXPECT_NE(b, nullptr);
  tmq_file_close(b);
  // A file in the POI subfolder, folder and name in lower case, is found
  // under its upper-case name (the separator text comes between them).
  std::filesystem::create_directories(dir + "poi_data");
  write_file(dir + "poi_data/poi13.qvd", poi);
  s.subfolder = "/";
  TmqFile* sub = tmq_dal_open_data_file(&s, 33, "POI13.QVD", "rb");
  EXPECT_NE(sub, nullptr);
  tmq_file_close(sub);
  s.subfolder = nullptr;
  // A listed file whose bytes changed is refused.
  poi[0] ^= 0x55;
  write_file(dir + "POI11.QVD", poi);
  EXPECT_EQ(tmq_dal_open_data_file(&s, 3, "POI11.QVD", "rb"), nullptr);
  // NAVIIMG fallback drops the sixth and seventh characters.
  write_file(dir + "NAVII21.QVD", {1});
  TmqFile* c = tmq_dal_open_data_file(&s, 0, "NAVIIMG21.QVD", "rb");
  EXPECT_NE(c, nullptr);
  tmq_file_close(c);
  // Kinds of the multi-set form without a folder find nothing.
  s.multi_set = 1;
  EXPECT_EQ(tmq_dal_open_data_file(&s, 7, "POI11.QVD", "rb"), nullptr);
}

TEST(DataFiles, UpdateTableDiscoveryAndVersionTables) {
  std::string dir = fresh_dir("patches");
  auto map = make_map_file(5, "ABCDEFGHIJKLMNOP");
  write_file(dir + "NAVIMAP.QVD", map);
  std::filesystem::create_directories(dir + "PATCHES");
  std::filesystem::create_directories(dir + "patches");
  std::vector<TmqCdtColumn> cols = {column(8, 8, "KEY(8 bytes)"), column(6, 8, "UnitData")};
  WorkArea w(tmq_cdt_get_work_size(1000, 16, 8));
  for (auto [sub, name] : {std::pair{"PATCHES/", "ABCH_A"}, std::pair{"patches/", "ABCH_C3"}, std::pair{"PATCHES/", "ABCH_B"}}) {
    auto p = params(dir + sub, name, 1000, cols, 8);
    ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
    tmq_cdt_close(w.table());
  }
  std::string folder = dir.substr(0, dir.size() - 1);
  TmqDalUpdateTable t[8];
  ASSERT_EQ(tmq_dal_list_update_tables(folder.c_str(), '/', 0, t, 8, 0, 2), 2);
  EXPECT_EQ(t[0].letter, 'A');
  EXPECT_EQ(t[0].number, 0);
  EXPECT_EQ(t[0].kind, 1);
  EXPECT_EQ(t[0].partition, 2);
  EXPECT_GT(t[0].exists, 0);
  EXPECT_EQ(t[1].letter, 'C');
  EXPECT_EQ(t[1].number, 3);
  EXPECT_EQ(t[1].kind, 3);
  // The unit's backslash separators reach the same files through the platform layer.
  EXPECT_EQ(tmq_dal_list_update_tables(folder.c_str(), '\\', 0, t, 8, 0, 2), 2);
  EXPECT_EQ(tmq_dal_list_update_tables(folder.c_str(), '/', 0, t, 8, 1, 0), 1);
  EXPECT_EQ(t[0].letter, 'B');
  EXPECT_EQ(tmq_dal_list_update_tables(folder.c_str(), '/', 0, t, 1, 0, 0), 1);
  EXPECT_EQ(tmq_dal_has_version_tables(folder.c_str()), 0);
  auto p = params(dir, "NVRANGE", 5000, {column(0, 4, "DistrictID"), column(0, 4, "DistrictOrder")}, 4);
  std::vector<TmqCdtColumn> nvcols = {column(0, 4, "DistrictID"), column(0, 4, "DistrictOrder")};
  p.columns = nvcols.data();
  ASSERT_EQ(tmq_cdt_create_named(&p, w.data(), w.size), 0);
  tmq_cdt_close(w.table());
  EXPECT_EQ(tmq_dal_has_version_tables(folder.c_str()), 1);
  EXPECT_EQ(tmq_dal_has_version_tables(dir.c_str()), 1);
}

}  // namespace
