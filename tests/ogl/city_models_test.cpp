// Model records of a 3-D city frame: the check of drawable models from the map
// data, over-pass records of road models, and landmarks shared by several cells
// drawn once a frame, on a real GL context.
#include "tile/ogl/model/city_models.h"

#include <memory>
#include <vector>

#include "gl_rig.h"
#include "modelgen/source_model_writer.h"
#include "tile/ogl/core/gl_buffers.h"

namespace {

// A drawable model: the packed 10 x 6 box (two entries, 20 vertices, 30 indices).
std::vector<uint8_t> DrawableBox(int32_t id) {
  modelgen::Model m;
  m.word0 = static_cast<uint32_t>(id);
  m.height = 14;
  m.textures = {{0, 1}, {0, 2}};
  m.parts = {modelgen::BoxPart(10, 6, 14, 4, 0, 1)};
  const std::vector<uint8_t> bytes = modelgen::WriteSourceModel(m);
  TmqGlSourceModel src;
  EXPECT_EQ(tmq_gl_ReadSourceModel(ByteSpan(bytes.data(), bytes.size()), &src), 0);
  auto buffer = std::make_unique<TmqGlModelDataBuffer>();
  TmqGlModelParams params;
  TmqGlModelPackContext ctx;
  ctx.buffer = buffer.get();
  ctx.params = &params;
  // No GL textures: every entry untextured.
  ctx.textures.mipMapped = [](void*, int32_t id, int32_t, int32_t, int32_t, int32_t, TmqGlTexRef* ref) {
    *ref = {0, uint32_t(id), tmq_gl_TexFormatWord(kTmqTexelRgb888, 32, 32), 0};
    return 0;
  };
  ctx.textures.facade = [](void*, int32_t id, int32_t, int32_t, int32_t, int32_t, TmqGlTexRef refs[5]) {
    *refs = {0, uint32_t(id), tmq_gl_TexFormatWord(kTmqTexelRgb888, 32, 32), 0};
    return 1;
  };
  TmqGlTexRef refs[kTmqModelMaxEntries];
  int32_t entries = 0;
  EXPECT_EQ(tmq_gl_PackNModelData(&ctx, &src, refs, &entries), 0);
  // Entries of a landmark name texture records by offset: none here.
  for (int e = 0; e < entries; ++e) wr_i32(buffer->current + rd_u32(buffer->current + kDrawEntryArea) + 16 * e + 4, -1);
  const uint32_t size = buffer->currentSize;
  std::vector<uint8_t> out(buffer->current, buffer->current + size);
  tmq_gl_ReleaseModelData(buffer.get());
  return out;
}

TEST(GlCityModels, DrawableModelsAreCheckedAgainstTheirBytes) {
  const std::vector<uint8_t> good = DrawableBox(5);
  ASSERT_GT(good.size(), size_t(kDrawHeaderSize));
  EXPECT_EQ(tmq_gl_CheckDrawableModel(ByteSpan(good.data(), good.size())), 0);
  const uint32_t entryArea = rd_u32(good.data() + kDrawEntryArea), indexArea = rd_u32(good.data() + kDrawIndexArea);
  struct Case {
    const char* what;
    int64_t offset;
    int32_t value;
    int width;
  } const cases[] = {
      {"vertex count past the bytes", kDrawVertexCount, 5000, 4},
      {"index count past the bytes", kDrawIndexCount, 5000, 4},
      {"entry count past the bytes", kDrawEntryCount, 3000, 2},
      {"entry triangles past the index list", entryArea + 16 + kEntryFirstTriangle, 9, 2},
      {"index naming no vertex", indexArea + 4, 20, 2},
      {"vertex area outside", kDrawVertexArea, 0x7FFFFFF0, 4},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    if (c.width == 4)
      wr_i32(bad.data() + c.offset, c.value);
    else
      wr_u16(bad.data() + c.offset, static_cast<uint16_t>(c.value));
    EXPECT_EQ(tmq_gl_CheckDrawableModel(ByteSpan(bad.data(), bad.size())), kTmqModelInvalid) << c.what;
  }
  EXPECT_EQ(tmq_gl_CheckDrawableModel(ByteSpan(good.data(), 40)), kTmqModelInvalid);
  std::vector<uint8_t> record(kCityModelRecordSize, 0);
  TmqGlCityModelRecord r;
  EXPECT_FALSE(tmq_gl_ReadCityModelRecord(ByteSpan(record.data(), 31), &r));
  wr_i32(record.data() + kCityModelId, 77);
  record[kCityModelSource] = 0xFE;
  ASSERT_TRUE(tmq_gl_ReadCityModelRecord(ByteSpan(record.data(), record.size()), &r));
  EXPECT_EQ(r.modelId, 77);
  EXPECT_EQ(r.source, 2);
}

// Landmark blocks by model id; holds and give-backs counted.
struct Data {
  std::vector<std::vector<uint8_t>> landmarks;
  int holds = 0, held = 0;
  static int Hold(void* c, int32_t, int32_t, int32_t id, ByteSpan* out) {
    Data* d = static_cast<Data*>(c);
    ++d->holds;
    if (id < 1 || id > static_cast<int32_t>(d->landmarks.size())) return 1;
    ++d->held;
    *out = ByteSpan(d->landmarks[id - 1].data(), d->landmarks[id - 1].size());
    return 0;
  }
  static void GiveBack(void* c, int32_t, int32_t, int32_t) { --static_cast<Data*>(c)->held; }
  // Landmarks 1 to n, and the hooks that hold them.
  explicit Data(int n) {
    for (int id = 1; id <= n; ++id) landmarks.push_back(DrawableBox(id));
  }
  TmqGlCityModelHooks Hooks() {
    TmqGlCityModelHooks h;
    h.context = this;
    h.hold = &Data::Hold;
    h.giveBack = &Data::GiveBack;
    return h;
  }
};

TEST(GlCityModels, SharedLandmarkIsDrawnOnceAndRoadModelsMakeOverPassRecords) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  TmqGlContext* c = rig.C();
  tmq_gl_ResetCityFrame(c);
  tmq_gl_ClearModelUse(c);
  Data data(21);
  TmqGlCityModelHooks hooks = data.Hooks();
  TmqGlCityModelRecord r;
  r.source = kTmqSourceLandmark;
  r.modelId = 1;
  r.anchorX = 3, r.maxY = 9;
  // Two cells list landmark 1: the second finds it drawn.
  EXPECT_EQ(tmq_gl_DrawModelInLayer(c, &hooks, 100, &r, kTmqRoadModelClass), 0);
  EXPECT_EQ(tmq_gl_DrawModelInLayer(c, &hooks, 101, &r, kTmqRoadModelClass), 0);
  EXPECT_EQ(data.holds, 1);
  EXPECT_EQ(rig.S()->overPassCount, 1);
  EXPECT_EQ(rig.S()->class10Visible, 1);
  const uint8_t* o = rig.S()->overPass[0];
  EXPECT_EQ(o[kOverPassKind], kTmqOverPassKind);
  EXPECT_EQ(rd_u16(o + kOverPassLayerClass), 10);
  EXPECT_EQ(rd_i32(o + kOverPassWords), 3);
  EXPECT_EQ(rd_i32(o + kOverPassWords + 20), 9);
  EXPECT_EQ(rd_i32(o + kOverPassCell), 100);
  EXPECT_EQ(rd_i32(o + kOverPassModel), 1);
  // Twenty road landmarks fit; the 21st fails for that model only.
  for (int id = 2; id <= 20; ++id) {
    r.modelId = id;
    EXPECT_EQ(tmq_gl_DrawModelInLayer(c, &hooks, 100, &r, kTmqRoadModelClass), 0) << id;
  }
  r.modelId = 21;
  EXPECT_EQ(tmq_gl_DrawModelInLayer(c, &hooks, 100, &r, kTmqRoadModelClass), TMQ_GL_FULL);
  EXPECT_EQ(tmq_gl_DrawModelInLayer(c, &hooks, 100, &r, 17), 0);  // other layer classes make no record
  // A block whose id is not the model's, or which is not there yet, is skipped.
  r.modelId = 2;
  data.landmarks[1] = DrawableBox(99);
  tmq_gl_ClearModelUse(c);
  EXPECT_EQ(tmq_gl_DrawModelInLayer(c, &hooks, 100, &r, 17), 0);
  r.modelId = 50;
  EXPECT_EQ(tmq_gl_DrawModelInLayer(c, &hooks, 100, &r, 17), 0);
  EXPECT_EQ(data.held, 0);
  tmq_gl_ResetCityFrame(c);
  EXPECT_EQ(rig.S()->overPassCount, 0);
  EXPECT_EQ(gl::GetError(c), gl_enum::kNoError);
}

}  // namespace

// Two map cells and three landmarks of the road-model class:
//
//   cell 100        cell 101
//  +---------+----------+
//  |  [1]  [ 2 ]    [3] |     landmark 2 straddles the cells' edge, so both
//  +---------+----------+     list it; the frame keeps one record for it
//
TEST(GlCityModels, AnOverPassIsFoundByItsModelIdUntilTheFrameEnds) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  TmqGlContext* c = rig.C();
  tmq_gl_ResetCityFrame(c);
  tmq_gl_ClearModelUse(c);
  Data data(3);
  TmqGlCityModelHooks hooks = data.Hooks();
  struct Listed {
    int32_t cell, model, minX, maxX;
  };
  const Listed listed[] = {{100, 1, 10, 20}, {100, 2, 40, 60}, {101, 2, 40, 60}, {101, 3, 80, 90}};
  for (const Listed& l : listed) {
    TmqGlCityModelRecord r;
    r.source = kTmqSourceLandmark;
    r.modelId = l.model, r.minX = l.minX, r.maxX = l.maxX;
    r.anchorX = (l.minX + l.maxX) / 2;
    ASSERT_EQ(tmq_gl_DrawModelInLayer(c, &hooks, l.cell, &r, kTmqRoadModelClass), 0) << l.model;
  }
  EXPECT_EQ(rig.S()->overPassCount, 3);
  struct Case {
    int32_t model, cell, anchorX;
  };
  for (const Case& k : {Case{1, 100, 15}, Case{2, 100, 50}, Case{3, 101, 85}}) {
    const uint8_t* o = tmq_gl_FindOverPass(rig.S(), k.model);
    ASSERT_NE(o, nullptr) << k.model;
    EXPECT_EQ(rd_i32(o + kOverPassModel), k.model);
    EXPECT_EQ(rd_i32(o + kOverPassCell), k.cell) << "the first cell that listed it";
    EXPECT_EQ(rd_i32(o + kOverPassWords), k.anchorX);
  }
  EXPECT_EQ(tmq_gl_FindOverPass(rig.S(), 4), nullptr);
  EXPECT_EQ(tmq_gl_FindOverPass(nullptr, 1), nullptr);
  tmq_gl_ResetCityFrame(c);
  EXPECT_EQ(tmq_gl_FindOverPass(rig.S(), 1), nullptr);
}
