// Drawing of packed building models on a real GL context: a box building packed
// from its source model and drawn from above and from the side covers the
// expected pixels with its roof and wall textures, on both GL paths; entries
// without a texture take the current colour; the flush accounting.
#include "tile/ogl/model/model_drawing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "gl_rig.h"
#include "modelgen/source_model_writer.h"
#include "tile/ogl/core/gl_buffers.h"
#include "tile/ogl/model/model_format.h"
#include "tile/ogl/model/model_pack.h"
#include "util/byte_io.h"

namespace {

constexpr int kSize = gl_rig::kSquareSurface;

// Texture ids of the sample model and the GL textures that stand for them.
struct GlTextures {
  static constexpr int32_t kRoof = 101, kWall = 202;
  uint32_t roof = 0, wall = 0;
  static uint32_t Solid(TmqGlContext* c, uint8_t r, uint8_t g, uint8_t b) {
    uint32_t name = 0;
    gl::GenTextures(c, 1, &name);
    gl::BindTexture(c, gl_enum::kTexture2D, name);
    const std::vector<uint8_t> p = gl_rig::Solid(2, 2, r, g, b, 255);
    gl::TexParameteri(c, gl_enum::kTexture2D, gl_enum::kTextureMinFilter, gl_enum::kNearest);
    gl::TexImage2D(c, gl_enum::kTexture2D, 0, gl_enum::kRgba, 2, 2, 0, gl_enum::kRgba, gl_enum::kUnsignedByte,
                   p.data());
    return name;
  }
  uint32_t NameOf(int32_t id) const { return id == kRoof ? roof : id == kWall ? wall : 0; }
  static int MipMapped(void* c, int32_t id, int32_t, int32_t, int32_t, int32_t, TmqGlTexRef* ref) {
    *ref = {static_cast<GlTextures*>(c)->NameOf(id), uint32_t(id), tmq_gl_TexFormatWord(kTmqTexelRgb888, 64, 64), 0};
    return 0;
  }
  static int Facade(void* c, int32_t id, int32_t m, int32_t l, int32_t f, int32_t r, TmqGlTexRef refs[5]) {
    MipMapped(c, id, m, l, f, r, &refs[0]);
    return 1;
  }
};

// A box of 6 m depth and 14 m (four storeys), 10 m wide unless told,
// roof texture 0, wall texture 1.
struct PackedBox {
  std::unique_ptr<TmqGlModelDataBuffer> buffer = std::make_unique<TmqGlModelDataBuffer>();
  TmqGlModelParams params;
  TmqGlTexRef refs[kTmqModelMaxEntries] = {};
  int32_t entries = 0;
  std::vector<uint8_t> bytes;
  int Pack(GlTextures* textures, double width = 10) {
    modelgen::Model m;
    m.height = 14;
    m.textures = {{0, GlTextures::kRoof}, {0, GlTextures::kWall}};
    m.parts = {modelgen::BoxPart(width, 6, 14, 4, 0, 1)};
    bytes = modelgen::WriteSourceModel(m);
    TmqGlSourceModel src;
    if (int rc = tmq_gl_ReadSourceModel(ByteSpan(bytes.data(), bytes.size()), &src); rc != 0) return rc;
    TmqGlModelPackContext ctx;
    ctx.buffer = buffer.get();
    ctx.params = &params;
    ctx.textures = {textures, &GlTextures::MipMapped, &GlTextures::Facade};
    return tmq_gl_PackNModelData(&ctx, &src, refs, &entries);
  }
  ~PackedBox() { tmq_gl_ReleaseModelData(buffer.get()); }
};

using Camera = gl_rig::SquareCamera;
using gl_rig::SetSquareCamera;
using gl_rig::SquarePixel;

// The box drawn as a placed model, at its model object's slot.
void DrawBox(gl_rig::Rig& rig, PackedBox& box) {
  const int32_t id = rd_i32(box.buffer->current + kDrawId);
  int slot = tmq_gl_FindModel(rig.C(), -1, id, true);
  if (slot < 0) slot = tmq_gl_AddModel(rig.C(), -1, 0, id, true);
  ASSERT_GE(slot, 0);
  tmq_gl_SetModelTransform(rig.C(), 0, 0, kTmqPackedModelClass);
  tmq_gl_BeginModelLighting(rig.C());
  ASSERT_EQ(tmq_gl_DrawModel(rig.C(), slot, box.refs, box.buffer->current), 0);
  tmq_gl_EndModelLighting(rig.C());
  tmq_gl_EndModelTransform(rig.C());
}

struct PathCase {
  int api;
  bool bufferObjects;
};

TEST(GlModelDrawing, PackedBoxCoversItsRoofAndWallPixels) {
  for (const PathCase pc :
       {PathCase{gl_rig::kEs2, false}, PathCase{gl_rig::kEs2, true}, PathCase{gl_rig::kEs1, false}}) {
    SCOPED_TRACE(testing::Message() << "api " << pc.api << " buffers " << pc.bufferObjects);
    gl_rig::Rig rig;
    gl_rig::Options o;
    o.api = pc.api;
    o.width = o.height = kSize;
    GL_RIG_START(rig, o);
    rig.S()->control.bufferObjectsOn = pc.bufferObjects ? 1 : 0;
    GlTextures textures;
    textures.roof = GlTextures::Solid(rig.C(), 0, 0, 255);
    textures.wall = GlTextures::Solid(rig.C(), 255, 0, 0);
    PackedBox box;
    ASSERT_EQ(box.Pack(&textures), 0);
    ASSERT_EQ(box.entries, 2);
    // From above: the roof's 10 x 6 rectangle in the roof colour, ground around it.
    SetSquareCamera(rig, Camera::kAbove);
    rig.ClearTo(0, 0, 0, 1);
    DrawBox(rig, box);
    gl_rig::ExpectRgb(SquarePixel(rig, 5, 3), {0, 0, 255});
    gl_rig::ExpectRgb(SquarePixel(rig, 9.5, 5.5), {0, 0, 255});
    gl_rig::ExpectRgb(SquarePixel(rig, 11, 3), {0, 0, 0}, 0);
    gl_rig::ExpectRgb(SquarePixel(rig, 5, 7), {0, 0, 0}, 0);
    // From the side: the south wall, 10 wide and 14 high, in the wall colour.
    SetSquareCamera(rig, Camera::kSide);
    rig.ClearTo(0, 0, 0, 1);
    DrawBox(rig, box);
    gl_rig::ExpectRgb(SquarePixel(rig, 5, 7), {255, 0, 0});
    gl_rig::ExpectRgb(SquarePixel(rig, 0.5, 13.5), {255, 0, 0});
    gl_rig::ExpectRgb(SquarePixel(rig, 5, 15), {0, 0, 0}, 0);
    gl_rig::ExpectRgb(SquarePixel(rig, 11, 7), {0, 0, 0}, 0);
    EXPECT_EQ(rig.S()->modelBuffersBound, 0);
    EXPECT_EQ(rig.S()->modelsFromBuffers, pc.bufferObjects ? 2 : 0);
    EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
  }
}

// A model object slot another model takes when the sorted objects shift:
// that model is drawn with its own vertices, not with those the slot's
// buffers held for the model before it.
TEST(GlModelDrawing, AModelAtASlotAnotherModelHadIsDrawnAsItself) {
  gl_rig::Rig rig;
  gl_rig::Options o;
  o.width = o.height = kSize;
  GL_RIG_START(rig, o);
  rig.S()->control.bufferObjectsOn = 1;
  GlTextures textures;
  textures.roof = GlTextures::Solid(rig.C(), 0, 0, 255);
  textures.wall = GlTextures::Solid(rig.C(), 255, 0, 0);
  PackedBox wide, narrow;
  ASSERT_EQ(wide.Pack(&textures), 0);
  ASSERT_EQ(narrow.Pack(&textures, 4), 0);
  wr_i32(wide.buffer->current + kDrawId, 20);
  wr_i32(narrow.buffer->current + kDrawId, 10);  // sorts before the wide box: it takes the wide box's slot
  SetSquareCamera(rig, Camera::kAbove);
  rig.ClearTo(0, 0, 0, 1);
  DrawBox(rig, wide);
  gl_rig::ExpectRgb(SquarePixel(rig, 8, 3), {0, 0, 255});
  ASSERT_EQ(tmq_gl_FindModel(rig.C(), -1, 20, true), 0);
  rig.ClearTo(0, 0, 0, 1);
  DrawBox(rig, narrow);
  ASSERT_EQ(tmq_gl_FindModel(rig.C(), -1, 10, true), 0);
  gl_rig::ExpectRgb(SquarePixel(rig, 2, 3), {0, 0, 255});
  gl_rig::ExpectRgb(SquarePixel(rig, 8, 3), {0, 0, 0}, 0);  // the wide box's roof is not drawn
  EXPECT_EQ(rig.S()->modelsFromBuffers, 2);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

TEST(GlModelDrawing, EntriesWithoutTextureTakeTheCurrentColourAndMapPointMovesTheModel) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  GlTextures textures;  // no GL textures: both entries untextured
  PackedBox box;
  ASSERT_EQ(box.Pack(&textures), 0);
  SetSquareCamera(rig, Camera::kAbove);
  rig.S()->colour[0] = 0, rig.S()->colour[1] = 1, rig.S()->colour[2] = 0, rig.S()->colour[3] = 1;
  rig.ClearTo(0, 0, 0, 1);
  tmq_gl_SetModelTransform(rig.C(), 16, 20, kTmqPackedModelClass);
  ASSERT_EQ(tmq_gl_DrawModel(rig.C(), 1, box.refs, box.buffer->current), 0);
  tmq_gl_EndModelTransform(rig.C());
  gl_rig::ExpectRgb(SquarePixel(rig, 21, 23), {0, 255, 0});
  gl_rig::ExpectRgb(SquarePixel(rig, 5, 3), {0, 0, 0}, 0);
}

// What is drawn after a model is not moved with it: on the shader path the
// camera's product goes back into the program when the model's transform ends.
TEST(GlModelDrawing, AModelsPlacementEndsWithIt) {
  for (const int api : {gl_rig::kEs2, gl_rig::kEs1}) {
    SCOPED_TRACE(api);
    gl_rig::Rig rig;
    gl_rig::Options o;
    o.api = api;
    o.width = o.height = kSize;
    GL_RIG_START(rig, o);
    GlTextures textures;  // untextured, in the current colour
    PackedBox box;
    ASSERT_EQ(box.Pack(&textures), 0);
    SetSquareCamera(rig, Camera::kAbove);
    rig.S()->colour[0] = 0, rig.S()->colour[1] = 1, rig.S()->colour[2] = 0, rig.S()->colour[3] = 1;
    tmq_gl_SetModelTransform(rig.C(), 16, 20, kTmqPackedModelClass);
    ASSERT_EQ(tmq_gl_DrawModel(rig.C(), 1, box.refs, box.buffer->current), 0);
    tmq_gl_EndModelTransform(rig.C());
    rig.ClearTo(0, 0, 0, 1);
    ASSERT_EQ(tmq_gl_DrawModel(rig.C(), 1, box.refs, box.buffer->current), 0);  // at the scene's origin
    gl_rig::ExpectRgb(SquarePixel(rig, 5, 3), {0, 255, 0});
    gl_rig::ExpectRgb(SquarePixel(rig, 21, 23), {0, 0, 0}, 0);
  }
}

// The light's share of a face with the given normal, as the program forms it
// from the GL state's light and materials: ambient both ways, diffuse by the
// angle to the light, limited to 1.
double LitFactor(const TmqGlState* s, const double normal[3]) {
  const float* l = s->light.position;
  const double length = std::sqrt(double(l[0]) * l[0] + double(l[1]) * l[1] + double(l[2]) * l[2]);
  const double facing = std::max(0.0, (l[0] * normal[0] + l[1] * normal[1] + l[2] * normal[2]) / length);
  const double f = s->lighting.globalAmbient[0] / 256.0 * (s->lighting.materialAmbient[0] / 256.0) +
                   s->light.ambient[0] / 256.0 * (s->lighting.materialAmbient[0] / 256.0) +
                   facing * (s->light.diffuse[0] / 256.0) * (s->lighting.materialDiffuse[0] / 256.0);
  return std::min(f, 1.0);
}

// One face of the box seen square on: the camera's eye and target, its up
// direction, the face's outward normal and a point (a, b) of the face on the
// camera's plane.
struct FaceView {
  const char* name;
  float eye[3], target[3], up[3];
  double normal[3];
  double a, b;
};

// With the lighting option 1 the light stands where the light record puts it
// (the east-north-east, high up) whatever the camera: each face of the lit
// box takes the current colour times its share of the light, the roof and
// the east wall full, the walls turned away from the light only the ambient
// part. With the option 0 every face keeps the current colour.
TEST(GlModelDrawing, LightingShadesEachFaceByItsAngleToTheLight) {
  const FaceView faces[] = {
      {"roof", {0, 0, 100}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 5, 3},
      {"south", {0, -100, 0}, {0, 0, 0}, {0, 0, 1}, {0, -1, 0}, 5, 7},
      {"east", {100, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 3, 7},
      {"north", {10, 100, 0}, {10, 0, 0}, {0, 0, 1}, {0, 1, 0}, 5, 7},
      {"west", {-100, 6, 0}, {0, 6, 0}, {0, 0, 1}, {-1, 0, 0}, 3, 7},
  };
  const float colour[3] = {1.0f, 0.5f, 0.25f};
  for (const PathCase pc : {PathCase{gl_rig::kEs2, false}, PathCase{gl_rig::kEs2, true}}) {
    gl_rig::Rig rig;
    gl_rig::Options o;
    o.api = pc.api;
    o.width = o.height = kSize;
    GL_RIG_START(rig, o);
    GlTextures textures;  // untextured, in the current colour
    PackedBox box;
    ASSERT_EQ(box.Pack(&textures), 0);
    for (const uint32_t lighting : {1u, 0u}) {
      for (const FaceView& f : faces) {
        SCOPED_TRACE(testing::Message() << f.name << " buffers " << pc.bufferObjects << " lighting " << lighting);
        SetSquareCamera(rig, Camera::kAbove);
        TmqGlState* s = rig.S();
        s->control.bufferObjectsOn = pc.bufferObjects ? 1 : 0;
        s->control.options |= lighting << 4;
        tmq_gl_MatrixIdentity(s->modelView);
        tmq_gl_MatrixLookAt(s->modelView, f.eye[0], f.eye[1], f.eye[2], f.target[0], f.target[1], f.target[2], f.up[0],
                            f.up[1], f.up[2]);
        s->colour[0] = colour[0], s->colour[1] = colour[1], s->colour[2] = colour[2], s->colour[3] = 1;
        gl::Enable(rig.C(), gl_enum::kDepthTest);
        rig.ClearTo(0, 0, 0, 1);
        DrawBox(rig, box);
        const double k = lighting == 1 ? LitFactor(s, f.normal) : 1.0;
        // Within a step of the surface's 5-bit channels.
        gl_rig::ExpectRgb(SquarePixel(rig, f.a, f.b),
                          {int(std::lround(255 * colour[0] * k)), int(std::lround(255 * colour[1] * k)),
                           int(std::lround(255 * colour[2] * k))},
                          6);
        EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
      }
    }
  }
}

// The fixed-function path lights by the materials of the GL state: the
// walls facing the light are brighter than those turned away, and the unlit
// box keeps the current colour on every face.
TEST(GlModelDrawing, FixedFunctionLightingBrightensTheFacesTowardsTheLight) {
  gl_rig::Rig rig;
  gl_rig::Options o;
  o.api = gl_rig::kEs1;
  o.width = o.height = kSize;
  GL_RIG_START(rig, o);
  GlTextures textures;
  PackedBox box;
  ASSERT_EQ(box.Pack(&textures), 0);
  // The east wall (towards the light) and the west wall (away from it).
  const FaceView east{"east", {100, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 3, 7};
  const FaceView west{"west", {-100, 6, 0}, {0, 6, 0}, {0, 0, 1}, {-1, 0, 0}, 3, 7};
  auto brightness = [&](const FaceView& f, uint32_t lighting) {
    SetSquareCamera(rig, Camera::kAbove);
    TmqGlState* s = rig.S();
    s->control.options |= lighting << 4;
    tmq_gl_MatrixIdentity(s->modelView);
    tmq_gl_MatrixLookAt(s->modelView, f.eye[0], f.eye[1], f.eye[2], f.target[0], f.target[1], f.target[2], f.up[0],
                        f.up[1], f.up[2]);
    gl_rig::LoadFixedMatrices(rig);
    s->colour[0] = s->colour[1] = s->colour[2] = 1, s->colour[3] = 1;
    gl::Enable(rig.C(), gl_enum::kDepthTest);
    rig.ClearTo(0, 0, 0, 1);
    DrawBox(rig, box);
    const auto p = SquarePixel(rig, f.a, f.b);
    return p[0] + p[1] + p[2];
  };
  EXPECT_GT(brightness(east, 1), brightness(west, 1) * 5 / 4);
  EXPECT_GT(brightness(west, 1), 0);
  EXPECT_EQ(brightness(east, 0), brightness(west, 0));
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

TEST(GlModelDrawing, FlushAccountingCountsTrianglesOfEveryEntry) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  GlTextures textures;
  PackedBox box;
  ASSERT_EQ(box.Pack(&textures), 0);
  SetSquareCamera(rig, Camera::kAbove);
  // Roof 2 triangles, walls 8: a threshold of 9 flushes before the walls are counted.
  rig.S()->trianglesSinceFlush = 0;
  rig.S()->control.flushThreshold = 9;
  ASSERT_EQ(tmq_gl_DrawModel(rig.C(), 1, box.refs, box.buffer->current), 0);
  EXPECT_EQ(rig.S()->trianglesSinceFlush, 8);
  rig.S()->control.flushThreshold = 655360;
  rig.S()->trianglesSinceFlush = 0;
  ASSERT_EQ(tmq_gl_DrawModel(rig.C(), 1, box.refs, box.buffer->current), 0);
  EXPECT_EQ(rig.S()->trianglesSinceFlush, 10);
  EXPECT_EQ(tmq_gl_DrawModel(rig.C(), 1, box.refs, nullptr), TMQ_GL_MISSING);
}

}  // namespace

namespace {

// The 32-byte vertices of a batch at the points given in metres (zs may be null).
std::vector<uint8_t> BatchVertices(const double* xs, const double* ys, const double* zs, int n) {
  auto fx = [](double v) { return static_cast<int32_t>(v * 65536); };
  std::vector<uint8_t> vertices(n * kVertexSize, 0);
  for (int i = 0; i < n; ++i) {
    wr_i32(vertices.data() + kVertexSize * i + kVertexX, fx(xs[i]));
    wr_i32(vertices.data() + kVertexSize * i + kVertexY, fx(ys[i]));
    wr_i32(vertices.data() + kVertexSize * i + kVertexZ, zs != nullptr ? fx(zs[i]) : 0);
  }
  return vertices;
}

// A 4 x 4 square batch of two entries: the west half untextured in the given
// colour, the east half with a texture.
TEST(GlModelDrawing, BatchAtPointDrawsEntriesInTheirColourOrTexture) {
  for (const int api : {gl_rig::kEs2, gl_rig::kEs1}) {
    SCOPED_TRACE(api);
    gl_rig::Rig rig;
    gl_rig::Options o;
    o.api = api;
    GL_RIG_START(rig, o);
    SetSquareCamera(rig, Camera::kAbove);
    // Vertices 0-3 the west half (x 0..2), 4-7 the east half (x 2..4).
    const double xs[8] = {0, 2, 2, 0, 2, 4, 4, 2}, ys[8] = {0, 0, 4, 4, 0, 0, 4, 4};
    const std::vector<uint8_t> vertices = BatchVertices(xs, ys, nullptr, 8);
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    std::vector<uint8_t> entries(2 * kEntrySize, 0);
    for (int e = 0; e < 2; ++e) {
      wr_u16(entries.data() + kEntrySize * e + kEntryIndexCount, 6);
      wr_u16(entries.data() + kEntrySize * e + kEntryFirstTriangle, uint16_t(2 * e));
    }
    TmqGlTexRef refs[kTmqModelMaxEntries] = {};
    refs[1].texture = GlTextures::Solid(rig.C(), 255, 0, 0);
    const TmqGlModelBatch batch{2, vertices.data(), indices, entries.data()};
    rig.ClearTo(0, 0, 0, 1);
    ASSERT_EQ(tmq_gl_DrawBatchAtPoint(rig.C(), 10, 10, 0.3f, 0, 1, 0, 1, refs, &batch), 0);
    gl_rig::ExpectRgb(SquarePixel(rig, 11, 12), {0, 255, 0});
    gl_rig::ExpectRgb(SquarePixel(rig, 13, 12), {255, 0, 0});
    gl_rig::ExpectRgb(SquarePixel(rig, 15, 12), {0, 0, 0}, 0);
    EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
  }
}

// Seen from the side, a 4 m square standing on the ground drawn with a lift
// of 10 m stands 10 m up on both paths (the route's arrows are lifted over
// its slab so).
TEST(GlModelDrawing, BatchAtPointRisesByItsLiftOnBothPaths) {
  for (const int api : {gl_rig::kEs2, gl_rig::kEs1}) {
    SCOPED_TRACE(api);
    gl_rig::Rig rig;
    gl_rig::Options o;
    o.api = api;
    GL_RIG_START(rig, o);
    SetSquareCamera(rig, Camera::kSide);
    const double xs[4] = {0, 4, 4, 0}, ys[4] = {0, 0, 0, 0}, zs[4] = {0, 0, 4, 4};
    const std::vector<uint8_t> vertices = BatchVertices(xs, ys, zs, 4);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::vector<uint8_t> entry(kEntrySize, 0);
    wr_u16(entry.data() + kEntryIndexCount, 6);
    const TmqGlTexRef refs[kTmqModelMaxEntries] = {};
    const TmqGlModelBatch batch{1, vertices.data(), indices, entry.data()};
    rig.ClearTo(0, 0, 0, 1);
    ASSERT_EQ(tmq_gl_DrawBatchAtPoint(rig.C(), 10, 0, 10.0f, 0, 1, 0, 1, refs, &batch), 0);
    gl_rig::ExpectRgb(SquarePixel(rig, 12, 12), {0, 255, 0});
    gl_rig::ExpectRgb(SquarePixel(rig, 12, 2), {0, 0, 0}, 0);
  }
}

}  // namespace
