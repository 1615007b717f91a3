// Building models: checking a source model against its bytes, sizing and placing
// the drawable model in the model data buffer, and packing it entry by entry
// with the roof, wall, gable and facade-band builders.
#include "tile/ogl/model/model_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "modelgen/source_model_writer.h"
#include "tile/ogl/model/roof_wall_geometry.h"

namespace {

using modelgen::Model;
using modelgen::Part;

int32_t Fx(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }

struct Vertex {
  int32_t x, y, z, nx, ny, nz, s, t;
};

// A texture source that answers every texture as 64 x 128 RGB, and facade
// textures with a fixed result.
struct FakeTextures {
  int facadeResult = 1;
  int calls = 0;
  static int MipMapped(void* c, int32_t id, int32_t, int32_t, int32_t, int32_t, TmqGlTexRef* ref) {
    ++static_cast<FakeTextures*>(c)->calls;
    *ref = TmqGlTexRef{uint32_t(id), uint32_t(id), tmq_gl_TexFormatWord(kTmqTexelRgb888, 64, 128), 0};
    return 0;
  }
  static int Facade(void* c, int32_t id, int32_t, int32_t, int32_t, int32_t, TmqGlTexRef refs[5]) {
    auto* self = static_cast<FakeTextures*>(c);
    ++self->calls;
    for (int b = 0; b < 5; ++b) {
      refs[b] = TmqGlTexRef{uint32_t(id + b), uint32_t(id) + kTmqFacadeBandOffset[b],
                            tmq_gl_TexFormatWord(kTmqTexelRgb888, 32, b == 0 ? 128 : 64), 0};
    }
    return self->facadeResult;
  }
};

struct Recorded {
  int32_t code, line;
};

class ModelPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer_ = std::make_unique<TmqGlModelDataBuffer>();
    ctx_.buffer = buffer_.get();
    ctx_.params = &params_;
    ctx_.textures.context = &textures_;
    ctx_.textures.mipMapped = FakeTextures::MipMapped;
    ctx_.textures.facade = FakeTextures::Facade;
    ctx_.errors.context = &errors_;
    ctx_.errors.record = [](void* c, int32_t code, int32_t line, const char*, const char*) {
      static_cast<std::vector<Recorded>*>(c)->push_back({code, line});
    };
  }
  void TearDown() override { tmq_gl_ReleaseModelData(buffer_.get()); }

  int Read(const Model& m) {
    bytes_ = modelgen::WriteSourceModel(m);
    return tmq_gl_ReadSourceModel(ByteSpan(bytes_.data(), bytes_.size()), &src_);
  }
  int Pack(const Model& m) {
    if (int rc = Read(m); rc != 0) return rc;
    return tmq_gl_PackNModelData(&ctx_, &src_, refs_, &entries_);
  }
  const uint8_t* M() const { return buffer_->current; }
  Vertex V(int32_t i) const {
    const uint8_t* v = M() + rd_u32(M() + kDrawVertexArea) + kVertexSize * i;
    return {rd_i32(v),      rd_i32(v + 4),  rd_i32(v + 8),  rd_i32(v + 12),
            rd_i32(v + 16), rd_i32(v + 20), rd_i32(v + 24), rd_i32(v + 28)};
  }
  int32_t Index(int32_t i) const { return rd_u16(M() + rd_u32(M() + kDrawIndexArea) + 2 * i); }
  uint32_t EntryCacheId(int32_t k) const { return rd_u32(M() + rd_u32(M() + kDrawEntryArea) + 16 * k + 4); }
  int32_t EntryIndices(int32_t k) const { return rd_u16(M() + rd_u32(M() + kDrawEntryArea) + 16 * k + 8); }
  int32_t EntryFirstTriangle(int32_t k) const { return rd_u16(M() + rd_u32(M() + kDrawEntryArea) + 16 * k + 10); }
  // Every index names a vertex, every entry's range lies in the index area.
  void ExpectConsistent() const {
    const int32_t vertices = tmq_gl_ModelVertexCount(M()), indices = tmq_gl_ModelIndexCount(M());
    EXPECT_LE(vertices, buffer_->vertexRoom);
    EXPECT_LE(indices, buffer_->indexRoom);
    for (int32_t i = 0; i < indices; ++i) ASSERT_LT(Index(i), vertices) << i;
    const int32_t entries = tmq_gl_ModelEntryCount(M());
    int32_t sum = 0;
    for (int32_t k = 0; k < entries; ++k) {
      EXPECT_LE(3 * EntryFirstTriangle(k) + EntryIndices(k), indices) << k;
      sum += EntryIndices(k);
    }
    if (entries > 0) {
      EXPECT_EQ(sum, indices);
    }
  }

  TmqGlModelParams params_;
  FakeTextures textures_;
  std::vector<Recorded> errors_;
  std::unique_ptr<TmqGlModelDataBuffer> buffer_;
  TmqGlModelPackContext ctx_;
  std::vector<uint8_t> bytes_;
  TmqGlSourceModel src_;
  TmqGlTexRef refs_[kTmqModelMaxEntries];
  int32_t entries_ = 0;
};

TEST_F(ModelPackTest, BoxBuildingPlainTextures) {
  Model m;
  m.word0 = 77, m.word4 = 88, m.height = 14, m.name = "Hall";
  m.textures = {{11, 101}, {22, 202}};
  m.parts = {modelgen::BoxPart(10, 6, 14, 4, 0, 1)};
  ASSERT_EQ(Pack(m), 0);
  EXPECT_EQ(entries_, 2);
  EXPECT_EQ(buffer_->current, buffer_->fixed);
  // Header.
  EXPECT_EQ(rd_u32(M() + kDrawId), 77u);
  EXPECT_EQ(rd_u32(M() + kDrawWord4), 88u);
  EXPECT_EQ(rd_i32(M() + kDrawHeight), Fx(14));
  EXPECT_EQ(rd_u32(M() + kDrawName), (44u << 7) | (4u << 1) | 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(M() + 44), 4), "Hall");
  EXPECT_EQ(rd_u16(M() + kDrawClass), 9);
  EXPECT_EQ(rd_i32(M() + kDrawWord28), -1);
  EXPECT_EQ(rd_u32(M() + kDrawEntryArea), 48u);
  EXPECT_EQ(rd_u32(M() + kDrawVertexArea), 48u + 32u);
  // Roof (4 vertices, 6 indices) then the walls (16, 24), entry by entry.
  EXPECT_EQ(tmq_gl_ModelEntryCount(M()), 2);
  EXPECT_EQ(tmq_gl_ModelVertexCount(M()), 20);
  EXPECT_EQ(tmq_gl_ModelIndexCount(M()), 30);
  EXPECT_EQ(EntryCacheId(0), 101u);
  EXPECT_EQ(EntryIndices(0), 6);
  EXPECT_EQ(EntryFirstTriangle(0), 0);
  EXPECT_EQ(EntryIndices(1), 24);
  EXPECT_EQ(EntryFirstTriangle(1), 2);
  ExpectConsistent();
  // The flat roof: lowered by 4 storeys of 3.5, facing up, planar coordinates.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(V(i).z, Fx(14) - Fx(14)) << i;
    EXPECT_EQ(V(i).nz, kTmqFixedOne);
  }
  EXPECT_EQ(V(2).s, Fx(10));  // roof s unit 1.0
  EXPECT_EQ(V(2).t, Fx(6));
  // Walls: ring 0 at the outline, ring 2 lowered by the wall height.
  EXPECT_EQ(V(4).z, Fx(14));
  EXPECT_EQ(V(4 + 8).z, 0);
  // Edge 0 (10 long) over a 64-pixel texture on 32-pixel tiles: 10 columns / 2.
  EXPECT_EQ(V(4 + 4 + 1).s, Fx(5));
  // Its normal is the edge's first point's.
  EXPECT_EQ(V(4 + 4 + 1).ny, -kTmqFixedOne);
  EXPECT_EQ(refs_[1].cacheId, 202u);
}

TEST_F(ModelPackTest, DuplicateTextureIdsMakeOneEntry) {
  Model m;
  m.textures = {{1, 500}, {2, 500}};
  m.parts = {modelgen::BoxPart(10, 6, 14, 4, 0, 1)};
  ASSERT_EQ(Pack(m), 0);
  EXPECT_EQ(entries_, 1);
  EXPECT_EQ(textures_.calls, 1);
  // Roof and walls both drawn with the one entry.
  EXPECT_EQ(EntryIndices(0), 30);
  ExpectConsistent();
}

TEST_F(ModelPackTest, FacadeSizingAndWholeFacadeTexture) {
  params_.wallTextureMode = 1;
  Model m;
  m.textures = {{1, 100}, {2, 200}};
  m.parts = {modelgen::BoxPart(10, 6, 14, 4, 0, 1)};
  m.parts[0].kind = 1;
  ASSERT_EQ(Read(m), 0);
  TmqGlModelSizing s;
  tmq_gl_SizeNModel(&params_, &src_, &s);
  EXPECT_EQ(s.entries, 6);  // 1 for the roof texture, 5 for the facade
  EXPECT_EQ(s.vertices, 4 + 16 + 32);
  // A facade texture fetched whole: one entry, plain walls.
  textures_.facadeResult = 1;
  ASSERT_EQ(tmq_gl_PackNModelData(&ctx_, &src_, refs_, &entries_), 0);
  EXPECT_EQ(entries_, 2);
  EXPECT_EQ(tmq_gl_ModelVertexCount(M()), 20);
  ExpectConsistent();
  // An answer that is neither 1 nor 5 is recorded and fails.
  textures_.facadeResult = 3;
  EXPECT_EQ(tmq_gl_PackNModelData(&ctx_, &src_, refs_, &entries_), -1);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].line, 1248);
}

TEST_F(ModelPackTest, FacadeBandsCoverTheWall) {
  params_.wallTextureMode = 1;
  textures_.facadeResult = 5;
  Model m;
  m.textures = {{1, 100}, {2, 200}};
  const double H = 5 * 3.5;
  m.parts = {modelgen::BoxPart(10, 6, H, 5, 0, 1)};
  ASSERT_EQ(Pack(m), 0);
  ASSERT_EQ(entries_, 6);
  const uint32_t want[6] = {100, 200, 20000200, 30000200, 40000200, 50000200};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(EntryCacheId(k), want[k]) << k;
  // Five storeys: bands 3 (ground), 0 (middle) and 4 (top) of 16 vertices each.
  EXPECT_EQ(tmq_gl_ModelVertexCount(M()), 4 + 48);
  EXPECT_EQ(EntryIndices(1), 24);  // band 0
  EXPECT_EQ(EntryIndices(2), 0);   // bands 1 and 2 are not used below five repeats
  EXPECT_EQ(EntryIndices(3), 0);
  EXPECT_EQ(EntryIndices(4), 24);
  EXPECT_EQ(EntryIndices(5), 24);
  ExpectConsistent();
  // The bands meet: tops and bottoms at H, H - o, H - 3o and 0 with o = 17.5 / 4.
  std::set<int32_t> zs;
  for (int32_t i = 4; i < 52; ++i) zs.insert(V(i).z);
  const double o = H / 4;
  const std::set<int32_t> wantZ = {0, Fx(H - 3 * o) - 1, Fx(H - 3 * o), Fx(H - o), Fx(H)};
  for (int32_t z : zs) {
    EXPECT_TRUE(std::any_of(wantZ.begin(), wantZ.end(), [&](int32_t w) { return std::abs(w - z) <= 2; })) << z;
  }
  EXPECT_EQ(zs.count(Fx(H)), 1u);
  EXPECT_EQ(zs.count(0), 1u);
}

TEST_F(ModelPackTest, CollidingCacheIdsAreRefusedNotOverrun) {
  // A roof texture whose id equals a facade band's cache id matches two entries;
  // the second build would pass the sized room.
  params_.wallTextureMode = 1;
  textures_.facadeResult = 5;
  Model m;
  m.textures = {{1, 100}, {2, 20000100}};
  Part box = modelgen::BoxPart(10, 6, 14, 4, 1, 0);
  m.parts = {box};
  ASSERT_EQ(Read(m), 0);
  EXPECT_EQ(tmq_gl_PackNModelData(&ctx_, &src_, refs_, &entries_), -7);
  tmq_gl_ResetModelData(buffer_.get());
  EXPECT_EQ(tmq_gl_ModelVertexCount(M()), 0);
}

TEST_F(ModelPackTest, GabledHouse) {
  Model m;
  m.textures = {{0, 303}, {0, 404}, {0, 505}};
  m.parts = {modelgen::GabledRoof(10, 8, 3, 1), modelgen::GableWalls(10, 8, 3, 2)};
  params_.roofSUnit = Fx(0.5);
  ASSERT_EQ(Pack(m), 0);
  EXPECT_EQ(tmq_gl_ModelVertexCount(M()), 8 + 6);
  EXPECT_EQ(tmq_gl_ModelIndexCount(M()), 12 + 6);
  ExpectConsistent();
  // Roof (entry 1): along x (points 0 and 1 differ in x); normals of points 4 and 6.
  EXPECT_EQ(V(1).s, Fx(5));  // 10 x 0.5
  EXPECT_EQ(V(1).t, 0);
  EXPECT_EQ(V(4).s, Fx(5));
  EXPECT_EQ(V(4).t, Fx(4));  // |b4 - b0| = 4, roof t unit 1.0
  EXPECT_EQ(V(6).t, Fx(4));
  EXPECT_EQ(V(0).ny, V(4).ny);
  EXPECT_EQ(V(3).ny, V(6).ny);
  // Gable walls (entry 2): triangles (1, 2, 4) and (3, 0, 5) after the roof's 8.
  const int32_t want[6] = {9, 10, 12, 11, 8, 13};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Index(12 + i), want[i]);
  // Base 1-2 is 8 long: 8 columns over a 64-pixel texture on 32-pixel roof tiles.
  EXPECT_EQ(V(8 + 2).s, Fx(4));
  EXPECT_EQ(V(8 + 4).s, Fx(2));
  EXPECT_EQ(V(8 + 4).t, Fx(3));  // apex 3 above the base
  EXPECT_EQ(V(8 + 1).s, 0);
}

TEST_F(ModelPackTest, WallColumnsAndVerticalRepeat) {
  Model m;
  m.textures = {{0, 1}};
  Part p = modelgen::BoxPart(7.4, 0.3, 0, 7, 0, 0);
  p.faceSets = 4;
  m.parts = {p};
  ASSERT_EQ(Read(m), 0);
  struct Case {
    int storeys, vertical, kind;
    double T, bottom;
  } cases[] = {
      {7, 2, 0, 3.0, -24.5},  // 6 repeats over 2
      {1, 4, 0, 1.0, -3.5},   // one storey of a four-storey facade
      {9, 1, 3, 6.0, -2.0},   // low wall: 2.0 high, repeat trunc(9 / 5 x 3.5)
  };
  for (const Case& k : cases) {
    bytes_ = modelgen::WriteSourceModel(m);
    Part q = p;
    q.storeys = k.storeys;
    q.kind = k.kind;
    Model mm = m;
    mm.parts = {q};
    ASSERT_EQ(Read(mm), 0);
    ASSERT_EQ(tmq_gl_InitNModelDataBuffer(buffer_.get(), &params_, &src_, ctx_.errors), 0);
    params_.horizontalRepeat = 2;
    params_.verticalRepeat = k.vertical;
    const TmqGlModelPart part = tmq_gl_SourcePart(&src_, 0);
    ASSERT_EQ(tmq_gl_BuildWalls(&params_, &part, kTmqFaceOuterWalls, &src_, buffer_.get()), 24);
    EXPECT_EQ(V(0).t, Fx(k.T)) << k.storeys;
    EXPECT_EQ(V(8).z, Fx(k.bottom)) << k.storeys;
    EXPECT_EQ(V(4 + 1).s, Fx(3.5));  // 7.4 long: 7 columns over 2
    EXPECT_EQ(V(4 + 2).s, Fx(0.5));  // 0.3 long: one column
    ExpectConsistent();
  }
  // No shown storey: nothing built (the height scale takes them away).
  params_.heightScale = 0.1f;
  const TmqGlModelPart part = tmq_gl_SourcePart(&src_, 0);
  EXPECT_EQ(tmq_gl_BuildWalls(&params_, &part, kTmqFaceOuterWalls, &src_, buffer_.get()), 0);
  // A texture narrower than its tile gives a horizontal repeat of 0: taken as 1.
  params_.heightScale = 1;
  params_.horizontalRepeat = 0;
  ASSERT_EQ(tmq_gl_InitNModelDataBuffer(buffer_.get(), &params_, &src_, ctx_.errors), 0);
  ASSERT_EQ(tmq_gl_BuildWalls(&params_, &part, kTmqFaceOuterWalls, &src_, buffer_.get()), 24);
  EXPECT_EQ(V(4 + 1).s, Fx(7));
}

TEST_F(ModelPackTest, PanelAndFaceTextureCoordinates) {
  params_.wallTextureMode = 1;
  std::vector<uint8_t> v(32 * 6, 0);
  auto put = [&](int i, double x, double y) {
    wr_i32(v.data() + 32 * i, Fx(x));
    wr_i32(v.data() + 32 * i + 4, Fx(y));
  };
  auto st = [&](int i) { return std::pair{rd_i32(v.data() + 32 * i + 24), rd_i32(v.data() + 32 * i + 28)}; };
  // A panel 10 wide and 4 high with a 64 x 128 texture: the wide-face, tall-texture row.
  put(0, 0, 0), put(1, 10, 0), put(2, 10, 4), put(3, 0, 4);
  tmq_gl_MapFaceTexCoords(&params_, v.data(), 4, tmq_gl_TexFormatWord(0, 64, 128));
  EXPECT_EQ(st(0), (std::pair{0, kTmqFixedOne}));
  EXPECT_EQ(st(1), (std::pair{0, 0}));
  EXPECT_EQ(st(2), (std::pair{kTmqFixedOne, 0}));
  // With a flat texture it is laid plainly.
  tmq_gl_MapFaceTexCoords(&params_, v.data(), 4, tmq_gl_TexFormatWord(0, 128, 64));
  EXPECT_EQ(st(1), (std::pair{kTmqFixedOne, 0}));
  // Three vertices: scaled to their extents; a face without extent maps to 0.
  put(0, 2, 2), put(1, 6, 2), put(2, 2, 10);
  tmq_gl_MapFaceTexCoords(&params_, v.data(), 3, 0);
  EXPECT_EQ(st(1), (std::pair{kTmqFixedOne, 0}));
  EXPECT_EQ(st(2), (std::pair{0, kTmqFixedOne}));
  put(0, 2, 2), put(1, 2, 2), put(2, 2, 2);
  tmq_gl_MapFaceTexCoords(&params_, v.data(), 3, 0);
  EXPECT_EQ(st(1), (std::pair{0, 0}));
  // Five or more: along the longest edge, first vertex (0, 0), the rest in 0..1.
  put(0, 0, 0), put(1, 20, 0), put(2, 20, 5), put(3, 10, 8), put(4, 0, 5);
  EXPECT_EQ(tmq_gl_MapFaceTexCoordsByEdge(&params_, v.data(), 5), 0);
  EXPECT_EQ(st(0), (std::pair{0, 0}));
  for (int i = 1; i < 5; ++i) {
    EXPECT_GE(st(i).first, 0);
    EXPECT_LE(st(i).first, kTmqFixedOne);
    EXPECT_GE(st(i).second, 0);
    EXPECT_LE(st(i).second, kTmqFixedOne);
  }
  EXPECT_EQ(tmq_gl_MapFaceTexCoordsByEdge(&params_, v.data(), 256), -7);
}

TEST_F(ModelPackTest, FixedAndHeapBuffers) {
  // One roof part of n points and k indices: 44 + 16 + 32 n + 2 k bytes.
  auto model = [](std::vector<std::pair<int, int>> parts) {
    Model m;
    m.textures = {{0, 1}};
    for (auto [n, k] : parts) {
      Part p;
      p.faceSets = 2;
      for (int i = 0; i < n; ++i) p.outer.push_back({double(i), double(i % 7), 0, 0, 0, 1});
      for (int i = 0; i < k; ++i) p.triangles.push_back(uint16_t(i % n));
      m.parts.push_back(p);
    }
    return m;
  };
  struct Case {
    std::vector<std::pair<int, int>> parts;
    uint32_t size;
    bool heap;
    uint32_t capacity;
  } cases[] = {
      {{{1022, 2}}, 32768, false, 0},
      {{{1022, 3}}, 32770, true, 65536},
      {{{1023, 0}, {1022, 18}}, 65536, true, 98304},
  };
  for (const Case& k : cases) {
    tmq_gl_ReleaseModelData(buffer_.get());
    ASSERT_EQ(Pack(model(k.parts)), 0);
    EXPECT_EQ(buffer_->currentSize, k.size);
    EXPECT_EQ(buffer_->current == buffer_->heap, k.heap);
    if (k.heap) {
      EXPECT_EQ(buffer_->heapCapacity, k.capacity);
    }
    ExpectConsistent();
  }
  // A smaller heap model reuses the grown buffer.
  uint8_t* heap = buffer_->heap;
  ASSERT_EQ(Pack(model({{1022, 3}})), 0);
  EXPECT_EQ(buffer_->heap, heap);
  EXPECT_EQ(buffer_->heapCapacity, 98304u);
  // Release forgets both buffers; a failed allocation is recorded.
  tmq_gl_ReleaseModelData(buffer_.get());
  EXPECT_EQ(buffer_->heap, nullptr);
  EXPECT_EQ(buffer_->current, nullptr);
  EXPECT_EQ(buffer_->heapCapacity, 0u);
  buffer_->allocate = [](void*, size_t) -> void* { return nullptr; };
  EXPECT_EQ(Pack(model({{1022, 3}})), -4);
  ASSERT_FALSE(errors_.empty());
  EXPECT_EQ(errors_.back().line, 427);
}

TEST_F(ModelPackTest, TooManyEntries) {
  params_.wallTextureMode = 1;
  Model m;
  for (int t = 0; t < 7; ++t) m.textures.push_back({0, 100 + t});
  for (int t = 0; t < 7; ++t) m.parts.push_back(modelgen::BoxPart(4, 4, 3.5, 1, 0, uint8_t(t)));
  ASSERT_EQ(Read(m), 0);
  EXPECT_EQ(tmq_gl_PackNModelData(&ctx_, &src_, refs_, &entries_), -7);  // 35 entries
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].line, 404);
}

TEST_F(ModelPackTest, SixteenBitLimits) {
  // 17 parts of 1,023-point walls: 69,564 vertices, more than 16-bit indices reach.
  Model m;
  m.textures = {{0, 1}};
  Part p;
  p.faceSets = 4;
  p.storeys = 3;
  for (int i = 0; i < 1023; ++i) p.outer.push_back({std::cos(i * 0.006), std::sin(i * 0.006), 10.5, 0, 0, 1});
  m.parts.assign(17, p);
  ASSERT_EQ(Read(m), 0);
  EXPECT_EQ(tmq_gl_PackNModelData(&ctx_, &src_, refs_, &entries_), -7);
  // 11 parts: one entry of 67,518 indices, past its 16-bit count.
  m.parts.resize(11);
  EXPECT_EQ(Pack(m), -7);
  m.parts.resize(10);
  ASSERT_EQ(Pack(m), 0);
  EXPECT_EQ(tmq_gl_ModelVertexCount(M()), 40920);
  EXPECT_EQ(EntryIndices(0), 61380);
  ExpectConsistent();
}

TEST_F(ModelPackTest, DamagedModelsAreRefused) {
  Model m;
  m.name = "Tower";
  m.textures = {{0, 1}, {0, 2}};
  m.parts = {modelgen::BoxPart(10, 6, 14, 4, 0, 1), modelgen::GabledRoof(10, 6, 3, 0)};
  const std::vector<uint8_t> good = modelgen::WriteSourceModel(m);
  TmqGlSourceModel s;
  ASSERT_EQ(tmq_gl_ReadSourceModel(ByteSpan(good.data(), good.size()), &s), 0);
  // Every shorter prefix is refused (the point table ends the model).
  for (size_t n = 0; n < good.size(); ++n) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    EXPECT_EQ(tmq_gl_ReadSourceModel(ByteSpan(cut.data(), cut.size()), &s), kTmqModelInvalid) << n;
  }
  EXPECT_EQ(tmq_gl_ReadSourceModel(ByteSpan(), &s), kTmqModelInvalid);
  struct Damage {
    const char* what;
    int64_t offset;
    uint32_t value;
  } damages[] = {
      {"point table past the end", kSrcPointTable, 0x7FFFFFF0},
      {"part table past the end", kSrcPartTable, uint32_t(good.size() - 8)},
      {"name past the end", kSrcName, (uint32_t(good.size()) << 7) | (5u << 1)},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> bad = good;
    wr_u32(bad.data() + d.offset, d.value);
    EXPECT_EQ(tmq_gl_ReadSourceModel(ByteSpan(bad.data(), bad.size()), &s), kTmqModelInvalid) << d.what;
  }
  // A roof triangle naming a point the part does not have.
  Model tri = m;
  tri.parts[0].triangles[2] = 4;
  std::vector<uint8_t> bad = modelgen::WriteSourceModel(tri);
  EXPECT_EQ(tmq_gl_ReadSourceModel(ByteSpan(bad.data(), bad.size()), &s), kTmqModelInvalid);
  // A gabled roof of fewer than eight points, gable walls of fewer than six.
  Model shortRoof = m;
  shortRoof.parts[1].outer.resize(7);
  shortRoof.parts[1].triangles = {0, 1, 2};
  bad = modelgen::WriteSourceModel(shortRoof);
  EXPECT_EQ(tmq_gl_ReadSourceModel(ByteSpan(bad.data(), bad.size()), &s), kTmqModelInvalid);
  Model shortGable = m;
  shortGable.parts[1] = modelgen::GableWalls(10, 6, 3, 0);
  shortGable.parts[1].outer.resize(5);
  bad = modelgen::WriteSourceModel(shortGable);
  EXPECT_EQ(tmq_gl_ReadSourceModel(ByteSpan(bad.data(), bad.size()), &s), kTmqModelInvalid);
  // A face texture byte past the texture table names no texture: nothing drawn for it.
  Model noTex = m;
  noTex.parts[0].texture[2] = 9;
  EXPECT_EQ(Pack(noTex), 0);
  EXPECT_EQ(tmq_gl_ModelIndexCount(M()), 6 + 12);
  ExpectConsistent();
}

TEST_F(ModelPackTest, SampleModelsPackConsistently) {
  for (int facade : {0, 1}) {
    for (int answer : {1, 5}) {
      params_.wallTextureMode = facade;
      textures_.facadeResult = answer;
      for (const auto& [name, bytes] : modelgen::SampleModels()) {
        ASSERT_EQ(tmq_gl_ReadSourceModel(ByteSpan(bytes.data(), bytes.size()), &src_), 0) << name;
        ASSERT_EQ(tmq_gl_PackNModelData(&ctx_, &src_, refs_, &entries_), 0) << name;
        EXPECT_GT(tmq_gl_ModelIndexCount(M()), 0) << name;
        ExpectConsistent();
      }
    }
  }
}

}  // namespace

namespace {

TEST(ModelParams, FromTheGlStateValues) {
  // The start-up tiling: repeat sizes 32, lengths 5.7, 5.0, 3.0, 3.0, 5.7, 5.0.
  const int16_t repeat[4] = {32, 32, 16, 64};
  const float lengths[6] = {5.7f, 5.0f, 3.0f, 3.0f, 5.7f, 5.0f};
  int32_t reciprocals[6];
  for (int i = 0; i < 6; ++i) reciprocals[i] = static_cast<int32_t>((1 / lengths[i]) * 65536);
  TmqGlModelParams p;
  tmq_gl_SetModelParams(&p, 1u << 6, repeat, 0.8f, lengths, reciprocals);
  EXPECT_TRUE(p.facadeOn());
  EXPECT_EQ(p.wallTileWidth, 16);
  EXPECT_EQ(p.wallTileHeight, 64);
  EXPECT_FLOAT_EQ(p.heightScale, 0.8f);
  EXPECT_EQ(p.wallColumnUnit, reciprocals[0]);
  EXPECT_FLOAT_EQ(p.storeyRepeatLength, 5.0f);
  EXPECT_EQ(p.roofTUnit, reciprocals[3]);
  EXPECT_EQ(p.gableSUnit, reciprocals[4]);
  tmq_gl_SetModelParams(&p, 0x3Fu, repeat, 1, lengths, reciprocals);
  EXPECT_FALSE(p.facadeOn());
}

}  // namespace
