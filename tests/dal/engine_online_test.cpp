// The feature query against a fake online data service, and the auxiliary
// data-file service: keys, "NaviDBuf" rows, received packages and blocks, names.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/map_format_fields.h"
#include "util/byte_io.h"
#include "dal/data_path/data_service.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/unit_cache.h"
#include "dal/data_path/cell_listing.h"
#include "dal/data_path/feature_query.h"
#include "dal/aux_db/pictures.h"
#include "engine_test_util.h"

using engine_test::Engine;

namespace {

// A service that answers with what the test sets and decodes "ENC" + payload.
struct FakeService {
  TmqDalDataService api{};
  std::vector<std::vector<uint8_t>> sent;
  int send_answer = 0;
  int check_answer = 0;
  int decodes = 0;

  FakeService() {
    api.self = this;
    api.send = [](void* self, const uint8_t* records, int count) {
      auto* s = static_cast<FakeService*>(self);
      for (int i = 0; i < count; ++i)
        s->sent.emplace_back(records + i * (kTmqOnlineRecordSize + 8), records + (i + 1) * (kTmqOnlineRecordSize + 8));
      return s->send_answer;
    };
    api.check = [](void* self, int32_t, int, const uint8_t*, int32_t) { return static_cast<FakeService*>(self)->check_answer; };
    api.decode = [](void* self, int32_t, const uint8_t* in, int32_t n, uint8_t* out, int32_t* out_size) {
      ++static_cast<FakeService*>(self)->decodes;
      if (n < 3 || std::memcmp(in, "ENC", 3) != 0 || n - 3 > *out_size) return -1;
      std::memcpy(out, in + 3, static_cast<size_t>(n - 3));
      *out_size = n - 3;
      return 0;
    };
    api.prefetch = [](void*, int32_t, int32_t code, const uint8_t*, int count) { return code == 2001 ? count : -1; };
  }
};

std::vector<uint8_t> encoded(const std::string& payload) {
  std::vector<uint8_t> v(3 + payload.size());
  v[0] = 'E', v[1] = 'N', v[2] = 'C';
  std::copy(payload.begin(), payload.end(), v.begin() + 3);
  return v;
}

struct Online {
  std::string dir = engine_test::fresh_dir("online");
  Engine e{dir, 8 << 20};
  FakeService svc;
  Online() {
    tmq_dal_open_data_set(e.work);
    EXPECT_EQ(tmq_dal_open_dbuf(e.work, dir.c_str()), 0);
    tmq_dal_set_data_service(&svc.api);
  }
  ~Online() { tmq_dal_reset_dbuf(e.work); }
};

}  // namespace

TEST(EngineOnline, QueryAsksOnceThenServesTheReceivedBlock) {
  Online o;
  TmqFeatureKey k;
  tmq_dal_make_key8(123456, 5, 3, &k);
  TmqDalCell c;
  EXPECT_EQ(tmq_dal_query(&k, &c, nullptr, 77), 216);
  ASSERT_EQ(o.svc.sent.size(), 1u);
  const std::vector<uint8_t>& r = o.svc.sent[0];
  using namespace test_fields::online_request;
  EXPECT_EQ(rd_i32(r.data() + kCode), 2001);
  EXPECT_EQ(rd_i32(r.data() + kSubCode), 28106);
  EXPECT_EQ(rd_i32(r.data() + kValue), 77);
  EXPECT_EQ(rd_i32(r.data() + kCount), 1);
  EXPECT_EQ(rd_i32(r.data() + kEntries + kKeyId), 123456);
  EXPECT_EQ(r[kEntries + kKeyKind], 8);
  EXPECT_EQ(tmq_dal_query(&k, &c, nullptr, 77), 216);  // pending: no second request
  EXPECT_EQ(o.svc.sent.size(), 1u);
  std::vector<uint8_t> data = encoded(std::string(5000, 'q'));
  ASSERT_EQ(tmq_dal_put_received_block(o.e.work, &k, data.data(), static_cast<int32_t>(data.size())), 0);
  EXPECT_FALSE(tmq_dal_is_request_pending(o.e.work, &k, nullptr));
  {
    // The room estimated for the decoded block was far too large: its tail
    // was split off as a fragment right behind it.
    TmqDalBlockCache* cache = &o.e.work->cache;
    int at = -1;
    for (int i = 0; i < cache->count; ++i)
      if (!cache->entries[i].is_fragment && cache->entries[i].cell_id == 123456) at = i;
    ASSERT_GE(at, 0);
    EXPECT_EQ(cache->entries[at].size, 5000);
    ASSERT_LT(at + 1, cache->count);
    EXPECT_EQ(cache->entries[at + 1].is_fragment, 1);
    EXPECT_GT(cache->entries[at + 1].size, 4096);
    EXPECT_EQ(cache->entries[at + 1].data, cache->entries[at].data + 5000);
  }
  ASSERT_EQ(tmq_dal_query(&k, &c, nullptr, 0), 0);
  EXPECT_EQ(c.size, 5000);
  EXPECT_EQ(c.data[4999], 'q');
  EXPECT_EQ(c.key[0], 123456);
  TmqDalBlock* b = tmq_dal_find_block(&o.e.work->cache, c.cell_id, c.kind);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->ref_count, 1);
  EXPECT_EQ(tmq_dal_free_cell(&c), 0);
  EXPECT_EQ(b->ref_count, 0);
  EXPECT_TRUE(tmq_dal_cache_consistent(&o.e.work->cache));
}

TEST(EngineOnline, RefusalStoredFourBytesClosedPathAndReceivedSizes) {
  Online o;
  TmqFeatureKey k;
  tmq_dal_make_key8(1, 0, 2, &k);
  TmqDalCell c;
  o.svc.send_answer = kTmqServiceRefused;
  EXPECT_EQ(tmq_dal_query(&k, &c, nullptr, 0), 218);
  // A stored row of four bytes means no data, and nothing is asked.
  TmqFeatureKey k4;
  tmq_dal_make_key8(2, 0, 2, &k4);
  uint8_t four[4] = {1, 2, 3, 4};
  ASSERT_EQ(tmq_dal_store_key_block(&k4, four, 4), 0);
  size_t before = o.svc.sent.size();
  EXPECT_EQ(tmq_dal_query(&k4, &c, nullptr, 0), 205);
  EXPECT_EQ(o.svc.sent.size(), before);
  EXPECT_EQ(tmq_dal_put_received_block(o.e.work, &k, four, 4), 205);
  EXPECT_EQ(tmq_dal_put_received_block(o.e.work, &k, four, 3), 213);
  // With the block table closed the online path is closed.
  tmq_dal_reset_dbuf(o.e.work);
  TmqFeatureKey k3;
  tmq_dal_make_key8(3, 0, 2, &k3);
  EXPECT_EQ(tmq_dal_query(&k3, &c, nullptr, 0), 211);
  tmq_dal_set_data_service(nullptr);
  EXPECT_EQ(tmq_dal_query(&k3, &c, nullptr, 0), 205);
}

TEST(EngineOnline, StoredBlocksDecodeAndUndecodableOnesAskOnline) {
  Online o;
  TmqFeatureKey good, bad;
  tmq_dal_make_key8(10, 0, 4, &good);
  tmq_dal_make_key8(11, 0, 4, &bad);
  std::vector<uint8_t> g = encoded("hello world");
  ASSERT_EQ(tmq_dal_store_key_block(&good, g.data(), static_cast<int32_t>(g.size())), 0);
  std::vector<uint8_t> b = {'X', 'Y', 'Z', 'W', 'V'};
  o.svc.decodes = 0;
  ASSERT_EQ(tmq_dal_store_key_block(&bad, b.data(), 5), 0);
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_query(&good, &c, nullptr, 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.data), 11), "hello world");
  tmq_dal_free_cell(&c);
  EXPECT_EQ(tmq_dal_query(&bad, &c, nullptr, 0), 216);
  EXPECT_EQ(c.data, nullptr);
  for (int i = 0; i < o.e.work->cache.count; ++i) EXPECT_LE(o.e.work->cache.entries[i].ref_count, 0);
}

TEST(EngineOnline, KindThreeBlocksInflateFromTheTable) {
  Online o;
  TmqFeatureKey k;
  tmq_dal_make_key3(4242, &k);
  std::string text(3000, 'z');
  uLongf n = compressBound(static_cast<uLong>(text.size()));
  std::vector<uint8_t> packed(n);
  ASSERT_EQ(compress2(packed.data(), &n, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9), Z_OK);
  packed.resize(n);
  ASSERT_EQ(tmq_dal_store_key_block(&k, packed.data(), static_cast<int32_t>(packed.size())), 0);
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_query(&k, &c, nullptr, 0), 0);
  EXPECT_EQ(c.size, 3000);
  tmq_dal_free_cell(&c);
  // A corrupt row gives 209 and is deleted.
  TmqFeatureKey k2;
  tmq_dal_make_key3(4243, &k2);
  std::vector<uint8_t> junk(64, 0x77);
  ASSERT_EQ(tmq_dal_store_key_block(&k2, junk.data(), 64), 0);
  EXPECT_EQ(tmq_dal_query(&k2, &c, nullptr, 0), 209);
  EXPECT_EQ(tmq_dal_key_block_present(&k2), 0);
}

// A received unit whose row states its unpacked size is taken only when it
// unpacks to exactly that size.
TEST(EngineOnline, ReceivedUnitsUnpackingToAnotherSizeThanStatedAreRefused) {
  std::string text(2500, 'u');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  uLongf n = compressBound(static_cast<uLong>(text.size()));
  std::vector<uint8_t> packed(n);
  ASSERT_EQ(compress2(packed.data(), &n, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9),
            Z_OK);
  packed.resize(n);
  const struct {
    const char* what;
    int32_t off;
    bool served;
  } cases[] = {{"stated size met", 0, true}, {"stated one byte short", -1, false}, {"stated one byte long", 1, false}};
  for (const auto& c : cases) {
    Online o;
    const int32_t cell = 5151, layer = 3;
    ASSERT_EQ(tmq_dal_dbuf_store(o.e.work, cell, layer, packed.data(), static_cast<int32_t>(packed.size()), 1, nullptr,
                                 static_cast<int32_t>(text.size()) + c.off),
              0);
    TmqDalBlock* b = nullptr;
    // A refused row leaves the unit to the map files, which do not have it.
    int rc = tmq_dal_load_unit(o.e.work, cell, layer, &b);
    EXPECT_EQ(rc == 0, c.served) << c.what << ": " << rc;
    if (c.served) {
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->data), static_cast<size_t>(b->length)), text);
      tmq_dal_give_back(o.e.work, cell, layer);
    } else {
      EXPECT_EQ(tmq_dal_find_block(&o.e.work->cache, cell, layer), nullptr) << c.what;
    }
  }
}

TEST(EngineOnline, RequestOnlineKeysGroupsBySubCodeAndSkipsPending) {
  Online o;
  TmqFeatureKey keys[4];
  tmq_dal_make_key8(1, 0, 1, &keys[0]);
  tmq_dal_make_key3(2, &keys[1]);
  tmq_dal_make_key7(3, 6, &keys[2]);
  tmq_dal_make_key8(4, 0, 1, &keys[3]);
  EXPECT_EQ(tmq_dal_request_online_keys(keys, 4, nullptr, 9), 4);
  ASSERT_EQ(o.svc.sent.size(), 3u);
  using namespace test_fields::online_request;
  EXPECT_EQ(rd_i32(o.svc.sent[0].data() + kSubCode), 28106);
  EXPECT_EQ(rd_i32(o.svc.sent[0].data() + kCount), 2);
  EXPECT_EQ(rd_i32(o.svc.sent[2].data() + kSubCode), 28093);
  EXPECT_EQ(rd_i32(o.svc.sent[2].data() + kCount), 3);  // layers 2, 3 and 5 of the road network
  EXPECT_EQ(tmq_dal_request_online_keys(keys, 4, nullptr, 9), 0);  // all pending now
  tmq_dal_request_mark_clear();
  EXPECT_FALSE(tmq_dal_is_request_pending(o.e.work, &keys[0], nullptr));
  EXPECT_EQ(tmq_dal_prefetch_keys(1, keys, 4), 3);
}

TEST(DataService, QuadKeysAndKeyMakers) {
  TmqFeatureKey k;
  ASSERT_EQ(tmq_dal_make_quad_key("1234", &k), 0);
  EXPECT_EQ(k.id, 27);
  EXPECT_EQ(k.kind, 6);
  EXPECT_EQ(k.p5, 4);
  TmqFeatureKey k2;
  tmq_dal_make_quad_key("12a3", &k2);
  TmqFeatureKey k3;
  tmq_dal_make_quad_key("123", &k3);
  EXPECT_EQ(std::memcmp(&k2, &k3, sizeof k2), 0);
  EXPECT_EQ(tmq_dal_make_quad_key("", &k), 213);
  EXPECT_EQ(k.kind, 0);
  ASSERT_EQ(tmq_dal_make_quad_key16("1111111111111111234411", &k), 0);
  EXPECT_EQ(k.kind, 16);
  EXPECT_EQ(k.p5, 20);
  EXPECT_EQ(k.p7, (1 * 4 + 2) * 4 * 4 + 3 * 4 + 3);
  tmq_dal_make_key8(5, 7, 20, &k);
  EXPECT_EQ(k.p5, 16);
  int32_t id;
  int p1, p2;
  EXPECT_EQ(tmq_dal_split_key8(&k, &id, &p1, &p2), 0);
  EXPECT_EQ(p2, 7);
  EXPECT_EQ(tmq_dal_split_key7(&k, &id, &p1), 210);
  int32_t prov;
  int a, b, c;
  EXPECT_EQ(tmq_dal_split_key18(&k, &prov, &a, &b, &c), 213);
  EXPECT_EQ(prov, -1);
}

TEST(DataService, PackagesAreCheckedIn64BitsAndShortFlagEntriesRefused) {
  Online o;
  // An entry count whose 20n wraps 32 bits must not pass the bound checks.
  std::vector<uint8_t> pkg(64, 0);
  wr_i32(pkg.data(), static_cast<int32_t>(0x0CCCCCCD));
  EXPECT_EQ(tmq_dal_store_package(0, pkg.data(), static_cast<int32_t>(pkg.size())), 211);
  // A good package of two layers, one of them stored unchanged.
  std::vector<uint8_t> good(16 + 40 + 12, 0);
  wr_i32(good.data(), 2);
  uint8_t* e = good.data() + 16;
  wr_i32(e, 900), e[5] = 0, wr_i16(e + 6, 2), wr_i32(e + 8, 56), wr_i32(e + 12, 8);
  e += 20;
  wr_i32(e, 900), e[5] = 1, wr_i16(e + 6, 13), wr_i32(e + 8, 64), wr_i32(e + 12, 4), wr_i32(e + 16, 99);
  wr_i32(good.data() + 56, 900);
  ASSERT_EQ(tmq_dal_store_package(1, good.data(), static_cast<int32_t>(good.size())), 0);
  EXPECT_EQ(tmq_dal_block_present(900, 2), 1);
  int32_t unpacked = 0;
  EXPECT_EQ(tmq_dal_get_block_size(900, 13, &unpacked), 4);
  EXPECT_EQ(unpacked, 99);
  EXPECT_EQ(tmq_dal_has_package_layers(900, 1), 1);
  EXPECT_EQ(tmq_dal_has_package_layers(901, 1), 0);
  // An entry id that does not match its data.
  wr_i32(good.data() + 56, 901);
  EXPECT_EQ(tmq_dal_store_package(1, good.data(), static_cast<int32_t>(good.size())), 211);
  // Data running past the package.
  wr_i32(good.data() + 16 + 12, 400);
  EXPECT_EQ(tmq_dal_store_package(1, good.data(), static_cast<int32_t>(good.size())), 211);
  // Kind 99: an entry shorter than eight bytes is refused; the first good one sets the flags once.
  std::vector<uint8_t> flags(16 + 20 + 8, 0);
  wr_i32(flags.data(), 1);
  wr_i32(flags.data() + 16 + 8, 36), wr_i32(flags.data() + 16 + 12, 5);
  EXPECT_EQ(tmq_dal_store_package(99, flags.data(), static_cast<int32_t>(flags.size())), 211);
  EXPECT_EQ(o.e.work->avail_count, 0);
  wr_i32(flags.data() + 16 + 12, 8);
  flags[36 + 4] = 1;
  ASSERT_EQ(tmq_dal_store_package(99, flags.data(), static_cast<int32_t>(flags.size())), 0);
  EXPECT_EQ(o.e.work->avail_flags[4], 1);
  flags[36 + 4] = 0, flags[36 + 5] = 1;
  ASSERT_EQ(tmq_dal_store_package(99, flags.data(), static_cast<int32_t>(flags.size())), 0);
  EXPECT_EQ(o.e.work->avail_flags[4], 1);
  EXPECT_EQ(o.e.work->avail_flags[5], 0);
  int32_t layers[24];
  int n = tmq_dal_package_layers(o.e.work, 1, layers);
  EXPECT_EQ(std::vector<int32_t>(layers, layers + n), (std::vector<int32_t>{1, 17, 2, 13, 22, 35}));
}

TEST(DataService, RawBlocksAreStoredOnlyUnderTheirOwnId) {
  Online o;
  std::vector<uint8_t> blk(32 + 10, 0);
  std::memcpy(blk.data(), "QVDSV01", 8);
  blk[8] = 2;
  wr_i32(blk.data() + 12, 555);
  blk[18] = 3;
  wr_i32(blk.data() + 28, 1234);
  for (int i = 0; i < 10; ++i) blk[32 + i] = static_cast<uint8_t>('a' + i);
  // Asked for another cell: refused and counted, the other cell's row untouched.
  EXPECT_EQ(tmq_dal_store_raw_block(777, 3, blk.data(), static_cast<int32_t>(blk.size())), 213);
  EXPECT_EQ(tmq_dal_block_present(555, 3), 0);
  EXPECT_EQ(o.e.work->not_stored, static_cast<int64_t>(blk.size()));
  ASSERT_EQ(tmq_dal_store_raw_block(555, 3, blk.data(), static_cast<int32_t>(blk.size())), 0);
  int32_t unpacked;
  EXPECT_EQ(tmq_dal_get_block_size(555, 3, &unpacked), 10);
  EXPECT_EQ(unpacked, 1234);
  uint8_t buf[16];
  EXPECT_EQ(tmq_dal_read_block_data(555, 3, buf, 9), 289);
  EXPECT_EQ(tmq_dal_read_block_data(555, 3, buf, 16), 0);
  EXPECT_EQ(buf[0], 'a');
  // A head alone is stored unchanged under the given id and code.
  ASSERT_EQ(tmq_dal_store_raw_block(556, 4, blk.data(), 32), 0);
  EXPECT_EQ(tmq_dal_get_block_size(556, 4, nullptr), 32);
  // Four bytes under a tile code read as size 0 and are gone afterwards.
  TmqFeatureKey q;
  tmq_dal_make_quad_key("1234", &q);
  uint8_t four[4] = {};
  ASSERT_EQ(tmq_dal_store_key_block(&q, four, 4), 0);
  EXPECT_EQ(tmq_dal_get_key_block_size(&q), 0);
  EXPECT_EQ(tmq_dal_key_block_present(&q), 0);
  ASSERT_EQ(tmq_dal_store_raw_block(557, 4, four, 4), 0);
  EXPECT_EQ(tmq_dal_get_block_size(557, 4, nullptr), 4);
}

TEST(DataService, TileAndPictureNamesFitTheirBuffers) {
  Engine e("/nowhere", 1 << 20);
  char buf[256];
  int32_t cell = tmq_dal_cell_id_at(3, 407700000, 83100000, nullptr);
  ASSERT_EQ(tmq_dal_tile_file_name("C:\\tiles", 2, cell, nullptr, buf, sizeof buf), 0);
  std::string s = buf;
  EXPECT_EQ(s.rfind("C:\\tiles\\", 0), 0u);
  EXPECT_EQ(s.find('/'), std::string::npos);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X.rd", static_cast<unsigned>(cell));
  EXPECT_EQ(s.substr(s.size() - std::strlen(hex)), hex);
  EXPECT_EQ(std::count(s.begin(), s.end(), '\\'), 3);  // no level/column/row folder at level 3
  int32_t fine = tmq_dal_cell_id_at(2, 407700000, 83100000, nullptr);
  ASSERT_EQ(tmq_dal_tile_file_name("/dl/", 0, fine, nullptr, buf, sizeof buf), 0);
  s = buf;
  EXPECT_EQ(s.find("//"), std::string::npos);
  EXPECT_EQ(std::count(s.begin(), s.end(), '/'), 4);
  ASSERT_EQ(tmq_dal_picture_file_name("/p", 3, 1, 42, 2, nullptr, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "/p/Style3/42_2.JPG");
  ASSERT_EQ(tmq_dal_picture_file_name("/p", 3, 9, 42, 0, nullptr, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "/p/Style3/42.( )");
  // Room for the fixed allowance but not for the whole name.
  std::string folder(200, 'f');
  char small[235];
  EXPECT_EQ(tmq_dal_picture_file_name(folder.c_str(), 123456, 3, 2000000000, 2000000000, nullptr, small, sizeof small),
            208);
  EXPECT_EQ(tmq_dal_tfv_folder_name("C:\\data\\x", buf, sizeof buf), 18);
  EXPECT_STREQ(buf, "C:\\data\\x\\navi_tfv");
  EXPECT_EQ(tmq_dal_tfv_folder_name("abc", buf, 5), 0);
  EXPECT_EQ(tmq_dal_tfv_folder_name(nullptr, buf, sizeof buf), 8);
}

namespace {

std::vector<uint8_t> picture_block(int16_t w, int16_t h, int16_t kind, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b(40 + data.size(), 0);
  wr_i16(b.data(), w);
  wr_i16(b.data() + 2, h);
  wr_i32(b.data() + 12, 1212);
  wr_i32(b.data() + 20, static_cast<int32_t>(data.size()));
  wr_i32(b.data() + 24, 2424);
  wr_i16(b.data() + 34, kind);
  std::copy(data.begin(), data.end(), b.begin() + 40);
  return b;
}

}  // namespace

TEST(EnginePictures, BlocksAreCheckedCopiedAndInflated) {
  Online o;
  std::string pixels(900, 'p');
  uLongf n = compressBound(900);
  std::vector<uint8_t> packed(n);
  ASSERT_EQ(compress2(packed.data(), &n, reinterpret_cast<const Bytef*>(pixels.data()), 900, 9), Z_OK);
  packed.resize(n);
  struct Case {
    int32_t id;
    int16_t w, h, kind;
    std::vector<uint8_t> data;
  } cases[] = {{101, 20, 30, 0, packed}, {102, 9, 30, 1, {1, 2, 3}}, {103, 20, 4097, 1, {1, 2, 3}},
               {104, 64, 64, 3, std::vector<uint8_t>(100, 7)}};
  for (const Case& k : cases) {
    TmqFeatureKey key;
    tmq_dal_make_key1(k.id, 0, 2, 1, &key);
    std::vector<uint8_t> b = picture_block(k.w, k.h, k.kind, k.data);
    ASSERT_EQ(tmq_dal_store_key_block(&key, b.data(), static_cast<int32_t>(b.size())), 0);
  }
  EXPECT_EQ(tmq_dal_has_picture(nullptr, 0, 101, 1, 2), 1);
  EXPECT_EQ(tmq_dal_has_picture(nullptr, 0, 999, 1, 2), 0);
  std::vector<uint8_t> buf(1000);
  TmqPictureInfo info{};
  info.buffer = buf.data();
  info.capacity = 1000;
  ASSERT_EQ(tmq_dal_get_picture(0, 101, 1, 2, &info), 0);
  EXPECT_EQ(info.width, 20);
  EXPECT_EQ(info.height, 30);
  EXPECT_EQ(info.capacity, 900);
  EXPECT_EQ(info.value12, 1212);
  EXPECT_EQ(info.value24, 2424);
  EXPECT_EQ(buf[899], 'p');
  info = TmqPictureInfo{};
  info.buffer = buf.data();
  info.capacity = 1000;
  EXPECT_EQ(tmq_dal_get_picture(0, 102, 1, 2, &info), 204);
  EXPECT_EQ(tmq_dal_get_picture(0, 103, 1, 2, &info), 204);
  info.capacity = 50;
  EXPECT_EQ(tmq_dal_get_picture(0, 104, 1, 2, &info), 208);
  EXPECT_EQ(info.width, 64);
  info = TmqPictureInfo{};
  EXPECT_EQ(tmq_dal_get_picture(0, 104, 1, 2, &info), 0);  // dimensions only
  EXPECT_EQ(info.kind, 3);
  for (int i = 0; i < o.e.work->cache.count; ++i) EXPECT_LE(o.e.work->cache.entries[i].ref_count, 0);
}

TEST(EngineOnline, ReceivedPackageServesTheCellTheQueryAskedFor) {
  Online o;
  int32_t cell = tmq_dal_cell_id_at(2, 407700000, 83100000, nullptr);
  int32_t other = tmq_dal_cell_id_at(2, 407700000 + 500000, 83100000, nullptr);
  TmqFeatureKey key;
  tmq_dal_make_key7(cell, 2, &key);
  TmqDalCell c;
  EXPECT_EQ(tmq_dal_query(&key, &c, nullptr, 0), 216);
  ASSERT_EQ(o.svc.sent.size(), 1u);
  using namespace test_fields::online_request;
  EXPECT_EQ(rd_i32(o.svc.sent[0].data() + kSubCode), 28093);
  EXPECT_EQ(o.svc.sent[0][kEntries + kKeyLayer], 2);  // the layer of request kind 2
  // The answer: a package with the cell's layer-2 block compressed, and the
  // other cell's block stored as it is (its data begin with its id).
  std::vector<uint8_t> raw(200, 0);
  wr_i32(raw.data(), cell);
  raw[44] = 2;
  raw[150] = 0x5A;
  uLongf n = compressBound(200);
  std::vector<uint8_t> packed(n);
  ASSERT_EQ(compress2(packed.data(), &n, raw.data(), 200, 9), Z_OK);
  packed.resize(n);
  std::vector<uint8_t> plain = raw;
  wr_i32(plain.data(), other);
  std::vector<uint8_t> pkg(16 + 40, 0);
  wr_i32(pkg.data(), 2);
  uint8_t* e = pkg.data() + 16;
  wr_i32(e, cell), e[5] = 1, wr_i16(e + 6, 2), wr_i32(e + 8, 56), wr_i32(e + 12, static_cast<int32_t>(packed.size()));
  wr_i32(e + 16, 200);
  e += 20;
  wr_i32(e, other), e[5] = 0, wr_i16(e + 6, 2), wr_i32(e + 8, static_cast<int32_t>(56 + packed.size())), wr_i32(e + 12, 200);
  pkg.insert(pkg.end(), packed.begin(), packed.end());
  pkg.insert(pkg.end(), plain.begin(), plain.end());
  ASSERT_EQ(tmq_dal_store_package(0, pkg.data(), static_cast<int32_t>(pkg.size())), 0);
  ASSERT_EQ(tmq_dal_query(&key, &c, nullptr, 0), 0);
  ASSERT_EQ(c.size, 200);
  EXPECT_EQ(0, std::memcmp(c.data + 4, raw.data() + 4, 196));
  EXPECT_EQ(tmq_dal_free_cell(&c), 0);
  ASSERT_EQ(tmq_dal_get_cell(other, 2, &c), 0);
  EXPECT_EQ(c.data[150], 0x5A);
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);
  for (int i = 0; i < o.e.work->cache.count; ++i) EXPECT_LE(o.e.work->cache.entries[i].ref_count, 0);
}

#include "table_test_util.h"

TEST(EngineOnline, QuadKeyTilesComeFromTheTileTable) {
  std::string dir = engine_test::fresh_dir("tiles");
  TmqFeatureKey key;
  ASSERT_EQ(tmq_dal_make_quad_key("1234", &key), 0);
  {
    std::vector<TmqCdtColumn> cols = {dal_test::column(8, 8, "KEY(8 bytes)"), dal_test::column(0, 4, "Size"),
                                      dal_test::column(6, 8, "Tile")};
    auto p = dal_test::params(dir + "/", "P-1T", 1000, cols, 8);
    dal_test::WorkArea wa(tmq_cdt_get_work_size(1000, 20, 8));
    ASSERT_EQ(tmq_cdt_create_named(&p, wa.data(), wa.size), 0);
    uint8_t k[8];
    wr_i32(k, key.id);
    k[4] = key.kind, k[5] = key.p5, k[6] = key.p6, k[7] = key.p7;
    ASSERT_NE(tmq_cdt_find_or_insert(wa.table(), k), nullptr);
    int32_t size = 50;
    ASSERT_EQ(tmq_cdt_set_column(wa.table(), 1, &size, 4), 4);
    std::vector<uint8_t> tile(50, 0x3C);
    ASSERT_GT(tmq_cdt_set_column(wa.table(), 2, tile.data(), 50), 0);
    ASSERT_EQ(tmq_cdt_close(wa.table()), 0);
  }
  Engine e(dir, 4 << 20);
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_query(&key, &c, nullptr, 0), 0);
  EXPECT_EQ(c.size, 50);
  EXPECT_EQ(c.data[49], 0x3C);
  EXPECT_EQ(tmq_dal_free_cell(&c), 0);
  TmqFeatureKey other;
  tmq_dal_make_quad_key("4321", &other);
  EXPECT_EQ(tmq_dal_query(&other, &c, nullptr, 0), 205);  // no service to ask
  for (int i = 0; i < e.work->cache.count; ++i) EXPECT_LE(e.work->cache.entries[i].ref_count, 0);
}

TEST(EngineOnline, CheckedCachedBlocksStayOrGo) {
  Online o;
  TmqFeatureKey k;
  tmq_dal_make_key8(31, 29, 2, &k);
  EXPECT_EQ(tmq_dal_check_cached_block(o.e.work, &k, nullptr), -1);
  std::vector<uint8_t> data = encoded("block");
  ASSERT_EQ(tmq_dal_put_received_block(o.e.work, &k, data.data(), static_cast<int32_t>(data.size())), 0);
  TmqDalBlock* entry = nullptr;
  o.svc.check_answer = 0;
  EXPECT_EQ(tmq_dal_check_cached_block(o.e.work, &k, &entry), 1);
  EXPECT_NE(entry, nullptr);
  // Outdated and to be asked again: the query asks once more and still answers.
  o.svc.check_answer = 1;
  TmqDalCell c;
  size_t before = o.svc.sent.size();
  ASSERT_EQ(tmq_dal_query(&k, &c, nullptr, 0), 0);
  EXPECT_EQ(o.svc.sent.size(), before + 1);
  EXPECT_EQ(rd_i32(o.svc.sent.back().data() + 4), 28150);
  tmq_dal_free_cell(&c);
  o.svc.check_answer = 2;
  EXPECT_EQ(tmq_dal_check_cached_block(o.e.work, &k, &entry), 0);
  EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(tmq_dal_find_block(&o.e.work->cache, 31, static_cast<int32_t>((8u << 24) | (29u << 16) | (2u << 8))), nullptr);
  uint8_t four[4] = {};
  ASSERT_EQ(tmq_dal_store_key_block(&k, four, 4), 0);  // also offered to the cache (refused: 205)
  int32_t id;
  uint32_t code;
  tmq_dal_split_feature_key(&k, &id, &code);
  EXPECT_EQ(tmq_dal_stored_key_exists(o.e.work, id, code), 1);
  EXPECT_EQ(tmq_dal_read_stored_block(o.e.work, id, code, nullptr, 0, nullptr), 4);
}

TEST(EngineOnline, RefusedFailedAndAbsentKeysAreNotWaitedFor) {
  Online o;
  TmqDalCell c;
  // A refused request leaves its key free: the service is asked again later.
  TmqFeatureKey tile;
  ASSERT_EQ(tmq_dal_make_quad_key16("1431333432413321", &tile), 0);
  o.svc.send_answer = kTmqServiceRefused;
  EXPECT_EQ(tmq_dal_query(&tile, &c, nullptr, 0), 218);
  EXPECT_FALSE(tmq_dal_is_request_pending(o.e.work, &tile, nullptr));
  o.svc.send_answer = 0;
  EXPECT_EQ(tmq_dal_query(&tile, &c, nullptr, 0), 216);
  EXPECT_EQ(o.svc.sent.size(), 2u);
  // A request that failed on the way is forgotten once.
  EXPECT_EQ(tmq_dal_forget_request(&tile), 1);
  EXPECT_EQ(tmq_dal_forget_request(&tile), 0);
  // A layer the service does not have: a 4-byte row, and the key is asked no more.
  TmqFeatureKey layer;
  ASSERT_EQ(tmq_dal_make_key7(4242, 2, &layer), 0);
  EXPECT_EQ(tmq_dal_query(&layer, &c, nullptr, 0), 216);
  const size_t asked = o.svc.sent.size();
  ASSERT_EQ(tmq_dal_put_absent_block(&layer), 0);
  EXPECT_FALSE(tmq_dal_is_request_pending(o.e.work, &layer, nullptr));
  EXPECT_EQ(tmq_dal_query(&layer, &c, nullptr, 0), 205);
  EXPECT_EQ(o.svc.sent.size(), asked);
}
