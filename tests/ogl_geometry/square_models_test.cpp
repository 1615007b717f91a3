// Square models: slot choice (held, free, least recently used out of view), the
// model file checked against its block, its sub-meshes and textures, the
// re-projection of ground models, use stamps and the label point.
#include "tile/ogl/model/square_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modelgen/square_model_writer.h"
#include "tile/view/mercator.h"
#include "util/byte_io.h"

namespace {

// GL operations that hand out names and remember what they were given.
struct FakeGl {
  uint32_t next = 1;
  std::vector<uint32_t> deletedBuffers, deletedTextures;
  std::vector<std::pair<int32_t, int32_t>> textureSizes;
  std::vector<uint32_t> bufferSizes;
  TmqSquareModelGlOps ops() {
    TmqSquareModelGlOps o;
    o.context = this;
    o.createBuffer = [](void* c, bool, const uint8_t*, uint32_t size) {
      auto* g = static_cast<FakeGl*>(c);
      g->bufferSizes.push_back(size);
      return g->next++;
    };
    o.createTexture = [](void* c, int32_t, int32_t w, int32_t h, const uint8_t*, uint32_t) {
      auto* g = static_cast<FakeGl*>(c);
      g->textureSizes.push_back({w, h});
      return g->next++;
    };
    o.deleteBuffer = [](void* c, uint32_t n) { static_cast<FakeGl*>(c)->deletedBuffers.push_back(n); };
    o.deleteTexture = [](void* c, uint32_t n) { static_cast<FakeGl*>(c)->deletedTextures.push_back(n); };
    return o;
  }
};

using modelgen::SubMesh;

std::vector<uint8_t> ModelFile(bool full, const std::vector<SubMesh>& subs, int32_t vertexCount, int32_t indexCount,
                               const std::u16string& name = u"Tower", double labelHeight = 12.5) {
  return modelgen::WriteSquareModel(full, subs, vertexCount, indexCount, name, labelHeight);
}

TmqSquareRecord Square(int32_t id, int32_t x0 = 0, int32_t y0 = 0, int32_t x1 = 11, int32_t y1 = 21) {
  TmqSquareRecord r;
  r.id = id;
  r.lon = 7 * 3600000 + 400000;
  r.lat = 43 * 3600000 + 2600000;
  r.x0 = x0, r.y0 = y0, r.x1 = x1, r.y1 = y1;
  r.subKindWord = 0x35;  // sub-kind 5
  return r;
}

// The address of a square record made in place.
const TmqSquareRecord* Ptr(const TmqSquareRecord& r) { return &r; }

TEST(SquareModels, SlotChoice) {
  FakeGl gl;
  const TmqSquareModelGlOps ops = gl.ops();
  TmqSquareModelSlot slots[kTmqSquareSlotCount];
  const TmqSquareGroup group{0xABCD, kTmqSquarePassModels};
  const TmqSquareView view{0, 2.0, 3.0};
  int32_t taken = -1;
  for (int32_t i = 0; i < kTmqSquareSlotCount; ++i) {
    ASSERT_EQ(tmq_gl_AddSquareModel(slots, &group, Ptr(Square(100 + i)), &view, &ops, &taken), 0);
    EXPECT_EQ(taken, i);
  }
  const TmqSquareModelSlot& s = slots[0];
  EXPECT_EQ(s.key, 100);
  EXPECT_EQ(s.groupWord, 0xABCDu);
  EXPECT_EQ(tmq_gl_SquareSubKind(s.flags), 5u);
  EXPECT_EQ(tmq_gl_SquarePassKind(s.flags), 11);
  EXPECT_TRUE(s.flags & kTmqSquareVisible);
  EXPECT_DOUBLE_EQ(s.originX, Square(0).lon * 2.0);  // plain projection: the view's linear scale
  EXPECT_DOUBLE_EQ(s.originY, Square(0).lat * 3.0);
  // Held already: 0 and nothing changes.
  ASSERT_EQ(tmq_gl_AddSquareModel(slots, &group, Ptr(Square(105)), &view, &ops, &taken), 0);
  EXPECT_EQ(taken, 5);
  // Every slot in view: the seventeenth square is refused.
  EXPECT_EQ(tmq_gl_AddSquareModel(slots, &group, Ptr(Square(200)), &view, &ops, &taken), -1);
  EXPECT_EQ(taken, -1);
  // Out of view, the least recently used slot (the first on ties) is reused,
  // its GL objects released.
  for (int i : {3, 7, 9}) slots[i].flags &= ~kTmqSquareVisible;
  slots[3].lastUse = 5, slots[7].lastUse = 2, slots[9].lastUse = 2;
  slots[7].vertexBuffer = 41, slots[7].indexBuffer = 42, slots[7].subMeshes[0].texture = 43;
  const TmqSquareView mercator{1u << 16, 1, 1};
  ASSERT_EQ(tmq_gl_AddSquareModel(slots, &group, Ptr(Square(300)), &mercator, &ops, &taken), 0);
  EXPECT_EQ(taken, 7);
  EXPECT_EQ(gl.deletedBuffers, (std::vector<uint32_t>{42, 41}));
  EXPECT_EQ(gl.deletedTextures, (std::vector<uint32_t>{43}));
  EXPECT_EQ(slots[7].vertexBuffer, 0u);
  double mx = 0, my = 0;
  tmq_tile_DegToWebMercator(Square(0).lon / 3600000.0, Square(0).lat / 3600000.0, &mx, &my);
  EXPECT_DOUBLE_EQ(slots[7].originX, mx);
  EXPECT_DOUBLE_EQ(slots[7].originY, my);
  // Label point and use stamps.
  EXPECT_EQ(tmq_gl_SquareLabelPoint(&slots[0]).x, 5);
  EXPECT_EQ(tmq_gl_SquareLabelPoint(&slots[0]).y, 10);
  uint32_t counter = 4;
  TmqSquareModelSlot a, b;
  tmq_gl_StampSquareModel(&a, &counter);
  EXPECT_EQ(a.lastUse, 4u);
  tmq_gl_StampSquareModel(&a, &counter);  // drawn twice with one counter value
  EXPECT_EQ(counter, 5u);
  EXPECT_EQ(a.lastUse, 5u);
  tmq_gl_StampSquareModel(&b, &counter);
  EXPECT_EQ(b.lastUse, 5u);
  EXPECT_EQ(tmq_gl_FreeSquareModels(slots, &ops), 0);
  EXPECT_EQ(slots[0].key, 0);
}

TEST(SquareModels, SubMeshesAndTextures) {
  FakeGl gl;
  const TmqSquareModelGlOps ops = gl.ops();
  std::vector<uint8_t> file = ModelFile(
      true, {{0, 0, 0, 4, 4}, {6, 0, 0, 8, 16}, {9, 2, 7, 0, 0}, {3, 5, 0, 100, 64}, {3, 0, 0, 4, 4, 2}}, 12, 18);
  TmqSquareModelSlot slot;
  slot.flags = 11u << 20;
  ASSERT_EQ(tmq_gl_LoadSquareModel(file.data(), int32_t(file.size()), &slot, 2, &ops), 0);
  EXPECT_EQ(tmq_gl_SquareStride(slot.flags), 32);
  ASSERT_EQ(tmq_gl_SquareSubMeshCount(slot.flags), 4);  // the empty entry is skipped
  EXPECT_EQ(slot.subMeshes[0].packed, 2u);              // 6 indices: 2 triangles from 0
  EXPECT_NE(slot.subMeshes[0].texture, 0u);
  EXPECT_EQ(slot.subMeshes[1].packed, 3u | kTmqSquareStyleColoured | (2u << 16));
  EXPECT_EQ(slot.subMeshes[1].texture, 0u);
  EXPECT_EQ(slot.subMeshes[2].texture, 0u);  // 100 x 64 is not created
  // Model set 2 takes the second texture when there is one.
  ASSERT_EQ(gl.textureSizes.size(), 2u);
  EXPECT_EQ(gl.textureSizes[0], (std::pair{8, 16}));
  EXPECT_EQ(gl.textureSizes[1], (std::pair{2, 2}));
  EXPECT_EQ(gl.bufferSizes, (std::vector<uint32_t>{32 * 12, 2 * 18}));
  EXPECT_FLOAT_EQ(slot.labelHeight, 12.5f);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(slot.name)), u"Tower");
  // Model set 1 (or no second texture) takes the first.
  TmqSquareModelSlot first;
  gl.textureSizes.clear();
  ASSERT_EQ(tmq_gl_LoadSquareModel(file.data(), int32_t(file.size()), &first, 1, &ops), 0);
  EXPECT_EQ(gl.textureSizes.back(), (std::pair{4, 4}));
  // A name longer than 19 characters is cut.
  std::vector<uint8_t> longName = ModelFile(false, {{3, 0, 7, 0, 0}}, 3, 3, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  ASSERT_EQ(tmq_gl_LoadSquareModel(longName.data(), int32_t(longName.size()), &first, 1, nullptr), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(first.name)), u"ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(tmq_gl_SquareStride(first.flags), 20);
  // A landmark of Sha Tin keeps its first 19 characters; a name whose 19th
  // unit is the first half of a two-unit character loses that half.
  const struct {
    std::u16string name, kept;
  } cuts[] = {
      {u"城門河第一海濱公園 Shing Mun River Promenade Garden No.1", u"城門河第一海濱公園 Shing Mun"},
      {u"沙田交通安全公園 Sha Tin Road Safety Park", u"沙田交通安全公園 Sha Tin Ro"},
      {u"ABCDEFGHIJKLMNOPQR\U000282E2", u"ABCDEFGHIJKLMNOPQR"},
      {u"ABCDEFGHIJKLMNOPQ\U000282E2", u"ABCDEFGHIJKLMNOPQ\U000282E2"},
  };
  for (const auto& c : cuts) {
    std::vector<uint8_t> named = ModelFile(false, {{3, 0, 7, 0, 0}}, 3, 3, c.name);
    ASSERT_EQ(tmq_gl_LoadSquareModel(named.data(), int32_t(named.size()), &first, 1, nullptr), 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(first.name)), c.kept);
  }
}

TEST(SquareModels, BadFilesAreRefused) {
  const std::vector<uint8_t> good = ModelFile(false, {{6, 0, 0, 4, 4}}, 4, 6);
  TmqSquareModelSlot slot;
  std::vector<uint8_t> f = good;
  ASSERT_EQ(tmq_gl_LoadSquareModel(f.data(), int32_t(f.size()), &slot, 1, nullptr), 0);
  struct Damage {
    const char* what;
    int64_t offset;
    int32_t value;
  } damages[] = {
      {"no vertices", 24, 0},
      {"no indices", 20, 0},
      {"vertex array past the end", 24, 1000},  // its count, at the stated offset
      {"index array past the end", 20, 100000},
      {"negative offset", 32, -4},
      {"offset at the end", 40, int32_t(good.size())},
  };
  for (const Damage& d : damages) {
    f = good;
    wr_i32(f.data() + d.offset, d.value);
    EXPECT_EQ(tmq_gl_LoadSquareModel(f.data(), int32_t(f.size()), &slot, 1, nullptr), -1) << d.what;
  }
  f = good;
  wr_u16(f.data() + 18, 0);
  EXPECT_EQ(tmq_gl_LoadSquareModel(f.data(), int32_t(f.size()), &slot, 1, nullptr), -1);
  // An index naming a vertex the file does not have.
  f = good;
  wr_u16(f.data() + rd_i32(f.data() + 32), 4);
  EXPECT_EQ(tmq_gl_LoadSquareModel(f.data(), int32_t(f.size()), &slot, 1, nullptr), -1);
  // Truncated files never read past their end.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    TmqSquareModelSlot s;
    tmq_gl_LoadSquareModel(cut.data(), int32_t(cut.size()), &s, 1, nullptr);
  }
  // A sub-mesh drawn past the index array is left out.
  std::vector<uint8_t> over = ModelFile(false, {{6, 1, 0, 0, 0}, {3, 0, 0, 0, 0}}, 4, 6);
  ASSERT_EQ(tmq_gl_LoadSquareModel(over.data(), int32_t(over.size()), &slot, 1, nullptr), 0);
  EXPECT_EQ(tmq_gl_SquareSubMeshCount(slot.flags), 1);
}

TEST(SquareModels, GroundModelsAreReprojected) {
  // A ground model near Monaco: vertices from metres of a plain frame into the
  // spherical-mercator frame of the origin; the stored 32-byte format is
  // lon/lat-relative.
  for (bool full : {false, true}) {
    std::vector<uint8_t> f = ModelFile(full, {{3, 0, 7, 0, 0}}, 3, 3);
    TmqSquareModelSlot slot;
    slot.flags = 10u << 20;
    tmq_tile_DegToWebMercator(7.42, 43.73, &slot.originX, &slot.originY);
    ASSERT_EQ(tmq_gl_LoadSquareModel(f.data(), int32_t(f.size()), &slot, 1, nullptr), 0);
    const int32_t stride = full ? 32 : 20;
    const uint8_t* v = f.data() + rd_i32(f.data() + 40);
    if (full) {
      // 1 m east at 43.73 N is about 1 / cos(43.73) mercator metres.
      const double x = rd_i32(v) / 65536.0;
      EXPECT_NEAR(x, 1.0 / std::cos(43.73 * M_PI / 180), 0.02);
      EXPECT_GT(rd_i32(v + stride + 4), rd_i32(v + 4));
    }
    // A pass-11 model is left as stored.
    std::vector<uint8_t> g = ModelFile(full, {{3, 0, 7, 0, 0}}, 3, 3);
    TmqSquareModelSlot models;
    models.flags = 11u << 20;
    ASSERT_EQ(tmq_gl_LoadSquareModel(g.data(), int32_t(g.size()), &models, 1, nullptr), 0);
    EXPECT_EQ(rd_i32(g.data() + rd_i32(g.data() + 40)), 65536);
    // An origin off the world (a square record at latitude 500 degrees, whose
    // mercator metres are not a number) has no frame: the ground model is left
    // as stored, not converted from a NaN.
    for (const double lat : {500.0, -91.0}) {
      std::vector<uint8_t> h = ModelFile(full, {{3, 0, 7, 0, 0}}, 3, 3);
      TmqSquareModelSlot off;
      off.flags = 10u << 20;
      tmq_tile_DegToWebMercator(7.42, lat, &off.originX, &off.originY);
      ASSERT_EQ(tmq_gl_LoadSquareModel(h.data(), int32_t(h.size()), &off, 1, nullptr), 0);
      EXPECT_EQ(rd_i32(h.data() + rd_i32(h.data() + 40)), 65536) << lat;
    }
  }
}

TEST(SquareModels, StyleColour) {
  float c[4];
  tmq_gl_SquareStyleColour(false, 0, 200, c);
  EXPECT_FLOAT_EQ(c[0], 0.4f);
  EXPECT_NEAR(c[3], 0.50196, 1e-5);
  tmq_gl_SquareStyleColour(true, 0x00FF0203u, 128, c);  // red 3, green 2, blue 255
  EXPECT_FLOAT_EQ(c[0], 15 / 255.0f);
  EXPECT_FLOAT_EQ(c[1], 7 / 255.0f);
  EXPECT_FLOAT_EQ(c[2], 1.0f);
  EXPECT_FLOAT_EQ(c[3], 128 / 255.0f);
}

}  // namespace
