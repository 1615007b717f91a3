// Drawing of the GL map: window views and the overlay camera, the image cache,
// line textures, vertex batches and mesh groups, the line mesh builder and the
// overlay shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "fake_gl.h"
#include "gl_rig.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/mesh/cell_meshes.h"
#include "tile/ogl/mesh/line_mesh.h"
#include "tile/ogl/mesh/mesh_groups.h"
#include "tile/ogl/mesh/overlay_shapes.h"
#include "tile/ogl/texture/image_cache.h"
#include "tile/ogl/texture/line_textures.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/overlay/overlay_block.h"
#include "tile/overlay/overlay_layer.h"
#include "tile/render/frame_context.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"

using fake_gl::FakeGl;

namespace {

// The scene parts with a default batch and a mesh-group table.
struct Scene {
  TmqGlSceneParts parts;
  // The batch keeps raw pointers into these two vectors and the table, so they must not be resized
  // or replaced once the constructor has run.
  std::vector<TmqGlVertex> vertices = std::vector<TmqGlVertex>(2048);
  std::vector<uint16_t> indices = std::vector<uint16_t>(4096);
  std::unique_ptr<TmqGlMeshGroupTable> table = std::make_unique<TmqGlMeshGroupTable>();
  explicit Scene(TmqEngine* engine) {
    parts.batch.vertices = vertices.data();
    parts.batch.indices = indices.data();
    // The count word holds the vertices in use in its low bits and the capacity above them, so
    // this is an empty batch with room for 2048. The room for indices is a field of its own.
    parts.batch.count = 2048u << kGlBatchCapacityShift;
    parts.batch.indexCapacity = 4096;
    parts.groups = table.get();
    // Without this mode no mesh group can be selected, and what the tests record would have
    // nowhere to go.
    parts.bufferObjectMode = 1;
    parts.services.triangulatePolygon = &Fan;
    tmq_gl_AttachScene(engine, &parts);
  }
  // A fan over a convex ring.
  static int Fan(const float*, int32_t count, int32_t first, uint16_t* out, int32_t room, int16_t*, int32_t) {
    int n = 0;
    // Only whole triangles are written: the loop stops when fewer than three places are left. Four
    // points from index 10 give 10, 11, 12 and 10, 12, 13; fewer than three points give nothing.
    for (int32_t i = 1; i + 1 < count && n + 3 <= room; ++i) {
      out[n++] = static_cast<uint16_t>(first);
      out[n++] = static_cast<uint16_t>(first + i);
      out[n++] = static_cast<uint16_t>(first + i + 1);
    }
    return n;
  }
};

// ---- Window views ----

TEST(GlWindowView, ViewKindsAndVisiblePolygonBecomeDisplayParameters) {
  // View kinds 2 and 5 both become projection 2 and keep the view's pitch of 35. Kinds 0 and 1 are
  // flat, so the pitch is handed on as 0 although the view has one.
  struct Case {
    uint32_t viewKind;
    uint8_t projection;
    int16_t pitch;
  } const cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 35}, {5, 2, 35}};
  for (const Case& c : cases) {
    TmqTileView v;
    v.flags = c.viewKind << kViewKindShift;
    v.pitch = 35;
    v.mapRect = {10, 20, 30, 40};
    // Every corner differs from the others, so a polygon with its points out of order is noticed:
    // elements 6 and 7 must be point 3, that is 3 and 103.
    for (int i = 0; i < 5; ++i) v.groundQuad[i] = {i, 100 + i};
    TmqGlDisplayParams p;
    tmq_gl_ViewToDisplayParams(&v, &p);
    EXPECT_EQ(p.projectionKind, c.projection) << c.viewKind;
    EXPECT_EQ(p.pitch, c.pitch) << c.viewKind;
    if (c.projection == 2) {
      EXPECT_EQ(p.polygon[6], 3);
      EXPECT_EQ(p.polygon[7], 103);
    } else {
      // The flat kinds take the map rectangle instead of the ground quad, as a ring of five points
      // whose last repeats the first.
      const int32_t ring[10] = {10, 20, 30, 20, 30, 40, 10, 40, 10, 20};
      EXPECT_EQ(std::memcmp(p.polygon, ring, sizeof ring), 0);
    }
  }
}

// The GL meshes are in mercator metres: a flat view of ground metres (the
// software frame's) hands GL the mercator metres of its pixels, which are the
// ground metres times the secant of the latitude; a mercator view keeps its own.
TEST(GlWindowView, FlatGroundViewGetsMercatorMetresPerPixel) {
  constexpr double kUnitsPerDegree = 3600000.0;
  struct Case {
    double latitude;
    bool mercator;
  } const cases[] = {{0.0, false}, {22.38, false}, {60.0, false}, {22.38, true}};
  for (const Case& c : cases) {
    TmqTileView v;
    v.centreX = static_cast<int32_t>(114.19 * kUnitsPerDegree);
    v.centreY = static_cast<int32_t>(c.latitude * kUnitsPerDegree);
    if (c.mercator) v.flags |= 1u << kViewMercatorShift;
    const double groundPerPixel = 3.82;
    // A degree of longitude shrinks with the cosine of the latitude while a degree of latitude
    // keeps its length, so at 60 degrees a pixel of 3.82 ground metres spans twice as many map
    // units in x as in y.
    const double perUnitX = 111319.49 * std::cos(c.latitude * M_PI / 180) / kUnitsPerDegree;
    v.unitsPerPixelXf = static_cast<float>(groundPerPixel / perUnitX);
    v.unitsPerPixelYf = static_cast<float>(groundPerPixel / (111319.49 / kUnitsPerDegree));
    v.metresPerPixelX = v.metresPerPixelY = groundPerPixel;
    v.metresPerUnitX = perUnitX;
    v.metresPerUnitY = 111319.49 / kUnitsPerDegree;
    TmqGlDisplayParams p;
    tmq_gl_ViewToDisplayParams(&v, &p);
    tmq_gl_MercatorUnitsOfGroundView(&v, &p);
    // At 60 degrees the secant is 2, so 3.82 ground metres a pixel become 7.64 mercator metres.
    // The tolerance below grows by the same factor.
    const double secant = c.mercator ? 1.0 : 1.0 / std::cos(c.latitude * M_PI / 180);
    EXPECT_NEAR(p.worldUnitsPerPixel[0], groundPerPixel * secant, 0.002 * secant) << c.latitude;
    EXPECT_NEAR(p.worldUnitsPerPixel[1], groundPerPixel * secant, 0.002 * secant) << c.latitude;
    // One mercator metre per pixel is as many on both axes: the flat map keeps its shape.
    EXPECT_NEAR(p.worldUnitsPerPixel[0] / p.worldUnitsPerPixel[1], 1.0, 1e-3) << c.latitude;
  }
}

TEST(GlWindowView, OverlayCameraWithoutDistanceReplacesOnlyTheModelView) {
  FakeGl g(6);
  Scene scene(&g.engine);
  TmqGlState* s = g.S();
  tmq_gl_MatrixIdentity(s->projection);
  // The 3 here and the 7 in the model view make both matrices differ from identity, so a camera
  // that resets a matrix instead of keeping or restoring it is caught.
  s->projection[0] = 3.0f;
  tmq_gl_MatrixIdentity(s->modelView);
  s->modelView[12] = 7.0f;
  s->camera.eye[1] = 11.0f;
  // The display holds its angles in 1/65536 of a degree, while the scene's camera holds whole
  // degrees.
  s->display.rotation = 45 * 65536;
  scene.parts.camera.pitch = 20;
  scene.parts.camera.rotation = 45;
  float projection[16], modelView[16];
  std::memcpy(projection, s->projection, sizeof projection);
  std::memcpy(modelView, s->modelView, sizeof modelView);

  // A pitch above 0 switches the overlay camera on. The scene's camera has no distance here, so
  // the projection must stay as it was; the rotation goes to 0 because overlays are not turned
  // with the map.
  tmq_gl_Begin3DProjection(&g.engine, 30);
  EXPECT_EQ(std::memcmp(projection, s->projection, sizeof projection), 0);
  EXPECT_EQ(s->display.pitch, 30 * 65536);
  EXPECT_EQ(s->display.rotation, 0);
  EXPECT_NE(scene.parts.camera.word & kGlOverlayCamera, 0u);
  tmq_gl_Begin3DProjection(&g.engine, 10);  // nested: ignored
  EXPECT_EQ(s->display.pitch, 30 * 65536);

  // Pitch 0 ends the overlay camera. The display gets its angles back from the scene's camera, 20
  // and 45 degrees, and not from the values that were in the display before.
  tmq_gl_Begin3DProjection(&g.engine, 0);
  EXPECT_EQ(std::memcmp(modelView, s->modelView, sizeof modelView), 0);
  EXPECT_EQ(s->display.pitch, 20 * 65536);
  EXPECT_EQ(s->display.rotation, 45 * 65536);
  EXPECT_EQ(scene.parts.camera.word & kGlOverlayCamera, 0u);
}

TEST(GlWindowView, OverlayCameraWithDistanceRestoresCameraBlockAndProjection) {
  FakeGl g(6);
  Scene scene(&g.engine);
  TmqGlState* s = g.S();
  s->display.worldUnitsPerPixel[0] = 2.0f;
  // The eye of 1, 2, 3 is what the restore has to bring back after the overlay camera has written
  // its own.
  s->camera = TmqGlCameraBlock{60, 1.5f, {1, 2, 3}};
  tmq_gl_MatrixIdentity(s->projection);
  scene.parts.camera.distance = -50;
  tmq_gl_SetOverlayCamera(g.c, s, &scene.parts, 0);  // below 1: the scene's pitch
  EXPECT_FLOAT_EQ(s->camera.eye[0], 100.0f);
  EXPECT_FLOAT_EQ(s->camera.eye[2], 1600.0f);
  tmq_gl_RestoreCamera(s, &scene.parts);
  EXPECT_FLOAT_EQ(s->camera.eye[1], 2.0f);
  EXPECT_FLOAT_EQ(s->camera.eye[2], 3.0f);
  // The record keeps the eye one place further on than the camera block: its element 2 is the 2
  // that the block has in element 1.
  EXPECT_FLOAT_EQ(s->cameraRecord.eye[2], 2.0f);
}

// ---- Image cache ----

TEST(GlImageCache, FullCacheEvictsTheOldestStampAndKeepListHoldsItsOwnKindOnly) {
  FakeGl g(6);
  Scene scene(&g.engine);
  TmqGlImageCache& cache = scene.parts.images;
  for (uint32_t id = 1; id <= kGlImageSlots; ++id) {
    // A miss returns null but still claims a slot and makes it current. The stamp that follows
    // goes to that slot, with the image kind in the low bits and the time above it.
    EXPECT_EQ(tmq_gl_SelectImageSlot(&g.engine, id, kGlImageStyle), nullptr);
    cache.current->stamp = kGlImageStyle | id << kGlImageStampShift;  // slot 0 the oldest
  }
  EXPECT_EQ(cache.count, kGlImageSlots);
  // Later than all the stamps given so far, so that the slot stamped with it below becomes the
  // newest and is not the next to go.
  scene.parts.useClock = 1000;
  cache.slots[7].stamp = kGlImageStyle | 2u << kGlImageStampShift;  // a tie with slot 1: the first wins
  const uint32_t keep[1] = {1};
  // Slot 0 has the oldest stamp but holds the kept id, so the choice is between slots 1 and 7,
  // both stamped 2.
  tmq_gl_SelectImageSlotEx(&g.engine, 500, kGlImageStyle, keep, 1);
  EXPECT_EQ(cache.current, &cache.slots[1]) << "the kept id 1 in slot 0 is passed over";
  tmq_gl_StampImageSlot(&scene.parts, cache.current);
  // The slots hold style images, so a keep list for symbols does not match id 1, and slot 0 goes
  // as the oldest.
  tmq_gl_SelectImageSlotEx(&g.engine, 501, kGlImageSymbol, keep, 1);
  EXPECT_EQ(cache.current, &cache.slots[0]) << "a keep list of another kind protects nothing";
  EXPECT_EQ(cache.slots[0].id, 501u);
  // An eviction refills a slot in place, so the count stays at the table's size.
  EXPECT_EQ(cache.count, kGlImageSlots);
}

TEST(GlImageCache, WithoutSceneNothingIsSelected) {
  FakeGl g(6);
  EXPECT_EQ(tmq_gl_SelectImageSlot(&g.engine, 7, kGlImageStyle), nullptr);
  EXPECT_EQ(tmq_gl_SceneOf(&g.engine), nullptr);
}

TEST(GlImageCache, EvictionUnhooksMeshItems) {
  FakeGl g(6);
  Scene scene(&g.engine);
  tmq_gl_SelectImageSlot(&g.engine, 9, kGlImageLineProfile);
  TmqGlImageSlot* slot = scene.parts.images.current;
  TmqGlMeshGroup& group = scene.table->groups[3];
  group.owner = 5;
  group.items[2].slot = slot;
  tmq_gl_EvictImageSlot(&g.engine, slot);
  // A group outlives the images it draws with. If the item kept its pointer, the group would later
  // be drawn with whatever image the slot holds by then.
  EXPECT_EQ(group.items[2].slot, nullptr);
}

using gl_rig::Solid;

// A black surface under the screen-pixel projection.
void BlackScreen(gl_rig::Rig& rig) {
  // The clear gives each pixel a known value to blend with; the projection then makes one unit a
  // pixel, with y growing downwards.
  rig.ClearTo(0, 0, 0, 1);
  tmq_gl_Begin2DProjection(&rig.engine);
}

TEST(GlImageCache, DrawnImagesBlendByPixelTypeAndClipToTheirRectangle) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  Scene scene(&rig.engine);
  BlackScreen(rig);
  const std::vector<uint8_t> half = Solid(16, 16, 255, 0, 0, 128);
  // Pixel type 4 has four bytes a texel with alpha: red at alpha 128 over black gives 255 * 128 /
  // 255 = 128. Type 2 below is RGB565 and covers what lies under it.
  ASSERT_EQ(tmq_gl_DrawImage(&rig.engine, 4, 4, 16, 16, 0, 0, 16, 16, 4, 0, half.data()), 0);
  gl_rig::ExpectRgb(rig.Pixel(10, 10), {128, 0, 0}, 4);
  const std::vector<uint16_t> green(16 * 16, 0x07E0);
  ASSERT_EQ(tmq_gl_DrawImage(&rig.engine, 40, 4, 16, 16, 0, 0, 16, 16, 2, 0, green.data()), 0);
  gl_rig::ExpectRgb(rig.Pixel(46, 10), {0, 255, 0}, 4);
  // An 8 x 8 part of a 16 x 16 image whose corner lies 4 pixels inside it.
  const std::vector<uint8_t> blue = Solid(16, 16, 0, 0, 255, 255);
  ASSERT_EQ(tmq_gl_DrawImage(&rig.engine, 20, 40, 8, 8, 4, 4, 16, 16, 4, 0, blue.data()), 0);
  gl_rig::ExpectRgb(rig.Pixel(22, 42), {0, 0, 255}, 4);
  // The part covers x 20 to 27 and y 40 to 47. The whole image, placed to match, would cover 16 to
  // 31 and 36 to 51, so both of these pixels would turn blue if nothing were clipped.
  gl_rig::ExpectRgb(rig.Pixel(18, 38), {0, 0, 0}, 0);
  gl_rig::ExpectRgb(rig.Pixel(29, 49), {0, 0, 0}, 0);
  // Pixel type 5 is refused, and so is a null bitmap with a type that needs one.
  EXPECT_EQ(tmq_gl_DrawImage(&rig.engine, 0, 0, 4, 4, 0, 0, 4, 4, 5, 0, blue.data()), -3);
  EXPECT_EQ(tmq_gl_DrawImage(&rig.engine, 0, 0, 4, 4, 0, 0, 4, 4, 4, 0, nullptr), -3);
}

TEST(GlImageCache, CachedImageDrawsWithoutBitmap) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  Scene scene(&rig.engine);
  BlackScreen(rig);
  const std::vector<uint8_t> white = Solid(8, 8, 255, 255, 255, 255);
  // The miss leaves a claimed slot as the current one, and the next image drawn is stored in it.
  // That draw also clears the current slot, so a later image cannot overwrite it by accident.
  EXPECT_EQ(tmq_gl_SelectImageSlot(&rig.engine, 77, kGlImageSymbol), nullptr);
  ASSERT_EQ(tmq_gl_DrawImage(&rig.engine, 0, 0, 8, 8, 0, 0, 8, 8, 4, 0, white.data()), 0);
  EXPECT_EQ(scene.parts.images.current, nullptr);
  TmqGlImageSlot* slot = tmq_gl_SelectImageSlot(&rig.engine, 77, kGlImageSymbol);
  ASSERT_NE(slot, nullptr);
  // Type -1 with no bitmap draws the image of the current slot, which the successful selection
  // just before has set. Selection and drawing therefore go in pairs.
  ASSERT_EQ(tmq_gl_DrawImage(&rig.engine, 30, 30, 8, 8, 0, 0, 8, 8, -1, 0, nullptr), 0);
  gl_rig::ExpectRgb(rig.Pixel(33, 33), {255, 255, 255}, 2);
}

// ---- Line textures ----

TEST(GlLineTextures, ProfileRowsHaveTransparentEdgesAndRescaledBorders) {
  // The side is the line's total width plus two edge rows, taken up to a power of two: 3 + 2 * 1 +
  // 2 = 7 gives 8, and 1 + 2 = 3 gives 4. A width of 40 with borders of 2 exceeds the 32 rows
  // there are, and its border shrinks to less than a row.
  struct Case {
    int32_t width, border, side;
    int32_t borderRows;  // rows in the border colour between the edge rows, each side
  } const cases[] = {{3, 1, 8, 1}, {6, 0, 8, 0}, {1, 0, 4, 0}, {40, 2, 32, 0}};
  // Colours have red in the low byte, so the fill is red and the border green.
  const uint32_t fill = 0x0000FF, border = 0x00FF00;
  for (const Case& c : cases) {
    std::vector<uint32_t> texels(32 * 32);
    ASSERT_EQ(tmq_gl_FillLineProfile(fill, border, c.width, c.border, 0, texels.data()), c.side) << c.width;
    // The edge rows have alpha 0 but keep the colour of the row next to them, so that filtering
    // between the two fades the line out without darkening it.
    const uint32_t edge = (c.border > 0 ? border : fill) & 0xFFFFFF;
    EXPECT_EQ(texels[0], edge);
    EXPECT_EQ(texels[static_cast<size_t>(c.side - 1) * c.side], edge);
    for (int32_t row = 1; row < c.side - 1; ++row) {
      // For width 3 and border 1 in 8 rows, rows 1 and 6 are border and rows 2 to 5 are fill; rows
      // 0 and 7 are the transparent edges.
      const bool inBorder = row <= c.borderRows || row >= c.side - 1 - c.borderRows;
      EXPECT_EQ(texels[static_cast<size_t>(row) * c.side + c.side / 2], (inBorder ? border : fill) | 0xFF000000u)
          << c.width << " row " << row;
    }
  }
  // With a row length given, the rows are not rounded up: 3 + 2 * 1 = 5. With no texels to write
  // to, the call only answers how many rows there are.
  EXPECT_EQ(tmq_gl_FillLineProfile(fill, border, 3, 1, 16, nullptr), 5) << "row length given: rows = total width";
}

TEST(GlLineTextures, SameProfileUploadsOnceAndComesBackAfterEviction) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  Scene scene(&rig.engine);
  TmqGlTexture t;
  TmqGlLineStyle style;
  ASSERT_EQ(tmq_gl_PrepareLineProfileTexture(&rig.engine, 0xFF, 0xFF00, 3, 1, &t, &style), 0);
  TmqGlImageSlot* slot = scene.parts.images.current;
  const uint32_t name = slot->texture.name;
  // The drawn line is wider than the asked 3 + 2 * 1 pixels by the two transparent edge rows, 7 in
  // all, and the image has 8 rows.
  EXPECT_FLOAT_EQ(style.lineWidth, 7.0f);
  EXPECT_FLOAT_EQ(style.imageHeight, 8.0f);
  EXPECT_FLOAT_EQ(style.capStep, 2.0f);
  ASSERT_EQ(tmq_gl_PrepareLineProfileTexture(&rig.engine, 0xFF, 0xFF00, 3, 1, &t, &style), 0);
  // The same texture name and a count of 1 show that the second call found the profile in the
  // cache instead of making it again.
  EXPECT_EQ(scene.parts.images.current->texture.name, name);
  EXPECT_EQ(scene.parts.images.count, 1);
  tmq_gl_EvictImageSlot(&rig.engine, slot);
  ASSERT_EQ(tmq_gl_PrepareLineProfileTexture(&rig.engine, 0xFF, 0xFF00, 3, 1, &t, &style), 0);
  // GL may hand out a deleted name again, so only a name other than 0 can be asked for here, not
  // one that differs from the old.
  EXPECT_NE(scene.parts.images.current->texture.name, 0u);
}

TEST(GlLineTextures, StripGetsTransparentOuterRows) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  TmqGlTexture t;
  TmqGlLineStyle style;
  const std::vector<uint8_t> strip = Solid(4, 6, 10, 20, 30, 255);
  // A strip of width 0 is refused before any texture is made.
  EXPECT_EQ(tmq_gl_PrepareStripTexture(&rig.engine, strip.data(), 0, 6, &t, &style), -3);
  ASSERT_EQ(tmq_gl_PrepareStripTexture(&rig.engine, strip.data(), 4, 6, &t, &style), 0);
  // The 6 rows of the strip get one transparent row above and one below, 8 in all, and the line is
  // drawn 8 wide to match.
  EXPECT_EQ(tmq_gl_TextureHeight(t.sizeWord), 8);
  EXPECT_FLOAT_EQ(style.imageHeight, 8.0f);
  EXPECT_FLOAT_EQ(style.lineWidth, 8.0f);
  EXPECT_EQ(strip[3], 255) << "the caller's texels stay as they were";
  // No scene is attached here, so no image slot holds the texture, and finishing its use leaves
  // the caller with name 0.
  tmq_gl_FinishImageUse(&rig.engine, &t, 0);
  EXPECT_EQ(t.name, 0u);
}

// ---- Line mesh geometry (counted on a table without GL) ----

int32_t gDrawnIndices = 0;
// Takes the place of glDrawElements and adds up the index counts, because one line may go out in
// several draws.
void CountIndices(TmqGlContext*, uint32_t, int32_t count, uint32_t, const void*) { gDrawnIndices += count; }

// Builds the line in screen coordinates and returns how many indices were drawn: 6 for a segment's
// quad, 3 for a joint or cap triangle. The expected counts in the tests below are sums of these.
int32_t IndicesOfLine(const std::vector<int32_t>& points, float width, int caps) {
  FakeGl g(6);
  g.c->funcs.slot[59] = reinterpret_cast<TmqGlProc>(&CountIndices);
  g.S()->viewport = {0, 0, 800, 480};
  Scene scene(&g.engine);
  TmqGlLineStyle style;
  style.imageHeight = style.textureHeight = style.imageWidth = style.textureWidth = 8;
  style.lineWidth = width;
  style.capStep = 2;
  // The size word has the format in its low four bits, the width from bit 4 and the height from
  // bit 18: 8 x 8 here, matching the style's image.
  TmqGlTexture t{4u | 8u << 4 | 8u << 18, 1};
  gDrawnIndices = 0;
  EXPECT_EQ(tmq_gl_BuildLineMesh(&g.engine, g.c, points.data(), nullptr, static_cast<int32_t>(points.size() / 2),
                                 nullptr, nullptr, &t, &style, 0, kGlLineScreen, caps, caps),
            0);
  return gDrawnIndices;
}

TEST(GlLineMesh, BendsMergeOrGetOneJointTriangle) {
  // Points on one bearing merge into a single quad, so three points in a row give 6 indices. A
  // real bend gives two quads and a joint, 2 * 6 + 3 = 15. A middle segment of one pixel is
  // dropped and its neighbours meet directly.
  struct Case {
    const char* what;
    std::vector<int32_t> points;
    int32_t indices;
  } const cases[] = {
      {"one point", {10, 10}, 0},
      {"straight", {0, 100, 100, 100, 200, 100}, 6},
      {"bend of 1 degree", {0, 100, 200, 100, 400, 97}, 6},  // bearing 359 against 0
      {"bend of 2 degrees", {0, 100, 200, 100, 400, 93}, 15},
      {"right angle", {0, 100, 200, 100, 200, 300}, 15},
      {"short middle segment", {0, 100, 200, 100, 201, 100, 201, 300}, 15},
      {"short last segment", {0, 100, 200, 100, 201, 100}, 6 + 6},
  };
  for (const Case& c : cases) EXPECT_EQ(IndicesOfLine(c.points, 4, 0), c.indices) << c.what;
}

TEST(GlLineMesh, RoundCapsOnlyForShortAngularSteps) {
  const std::vector<int32_t> line = {0, 100, 200, 100};
  EXPECT_EQ(IndicesOfLine(line, 8, 0), 6);
  // A cap's angular step is capStep over half the line width: 2 / 4 = 0.5 rad. Half a turn then
  // takes about 6 triangles, or 18 indices, at each of the two ends, on top of the 6 of the quad.
  EXPECT_GT(IndicesOfLine(line, 8, 1), 6 + 2 * 3 * 6) << "step 0.5 rad: fans at both ends";
  // Half the width is 2 here, so the step is 2 / 2 = 1 rad, too coarse for a round end, and the
  // caps are left out although they were asked for.
  EXPECT_EQ(IndicesOfLine(line, 4, 1), 6) << "step 1 rad is not below pi/4: no caps";
}

TEST(GlLineMesh, CallerBatchWithoutArraysIsRefused) {
  FakeGl g(6);
  TmqGlLineStyle style;
  const float pts[6] = {0, 0, 0, 10, 0, 0};
  // For a line of the caller kind the parameter that otherwise carries the texture carries the
  // caller's batch, and here it is null.
  EXPECT_EQ(
      tmq_gl_BuildLineMesh(&g.engine, g.c, pts, nullptr, 2, nullptr, nullptr, nullptr, &style, 0, kGlLineCaller, 0, 0),
      kGlLineNoBatch);
}

TEST(GlLineMesh, CallerOwnedBatchDropsWhatDoesNotFit) {
  FakeGl g(6);
  TmqGlLineStyle style;
  style.imageHeight = style.textureHeight = style.imageWidth = style.textureWidth = 8;
  style.lineWidth = 2;
  TmqGlVertex v[6];
  uint16_t idx[12];
  TmqGlVertexBatch batch;
  batch.vertices = v, batch.indices = idx;
  // Room for 6 vertices takes one quad of 4 but not a second, while the line has three segments.
  // The batch belongs to the caller, so the builder cannot empty it to make room.
  batch.count = kGlBatchCallerOwned | 6u << kGlBatchCapacityShift;
  batch.indexCapacity = 12;
  const float pts[12] = {0, 0, 0, 10, 0, 0, 20, 5, 0, 30, 0, 0};
  ASSERT_EQ(
      tmq_gl_BuildLineMesh(&g.engine, g.c, pts, nullptr, 4, nullptr, nullptr, &batch, &style, 0, kGlLineCaller, 0, 0),
      0);
  // The arrays are exactly as large as the capacities, so a count beyond these limits would mean a
  // write past their ends.
  EXPECT_LE(batch.Vertices(), 6u);
  EXPECT_LE(batch.indexCount, 12);
  // What fits is kept: the call succeeds with a shortened line instead of failing or leaving the
  // batch empty.
  EXPECT_GT(batch.indexCount, 0);
}

TEST(GlLineMesh, RunningTextureContinuesAcrossCalls) {
  FakeGl g(6);
  g.S()->viewport = {0, 0, 800, 480};
  TmqGlLineStyle style;
  style.imageHeight = style.textureHeight = 8;
  style.imageWidth = style.textureWidth = 16;  // repeats along the line
  style.lineWidth = 4;
  TmqGlTexture t{4u | 16u << 4 | 8u << 18, 1};
  // The image is 16 long, so 40 pixels use it 40 / 16 = 2.5 times and the style keeps the fraction
  // 0.5 for the next piece.
  const int32_t first[4] = {0, 100, 40, 100};  // 2.5 texture widths
  tmq_gl_BuildLineMesh(&g.engine, g.c, first, nullptr, 2, nullptr, nullptr, &t, &style, 2, kGlLineScreen, 0, 0);
  EXPECT_FLOAT_EQ(style.offset, 0.5f);
  // Another 8 pixels are half an image: 0.5 + 0.5 = 1, which is 0 again. The same style must be
  // passed to both calls, because the offset lives in it.
  const int32_t second[4] = {40, 100, 48, 100};
  tmq_gl_BuildLineMesh(&g.engine, g.c, second, nullptr, 2, nullptr, nullptr, &t, &style, 2, kGlLineScreen, 0, 0);
  EXPECT_FLOAT_EQ(style.offset, 0.0f);
}

// ---- Mesh groups ----

TEST(GlMeshGroups, SelectionReusesTheKeyAndEvictsWholeKeys) {
  FakeGl g(6);
  Scene scene(&g.engine);
  EXPECT_EQ(tmq_gl_SelectMeshGroup(&g.engine, 1, 2, 3, 0, 10, 10), kGlGroupStarted);
  TmqGlMeshGroup* first = scene.parts.currentGroup;
  ASSERT_EQ(tmq_gl_SetMeshGroupOrigin(&g.engine, 3600000, 3600000), 0);
  const double x = first->origin[0];
  // The vertices of a group are stored relative to its origin, so moving the origin later would
  // shift what is already recorded.
  tmq_gl_SetMeshGroupOrigin(&g.engine, 0, 0);
  EXPECT_EQ(first->origin[0], x) << "the first origin stays";
  // Touching a key also ends the recording: with no current group, later drawing goes out at once
  // instead of into the mesh.
  EXPECT_EQ(tmq_gl_TouchMeshGroups(&g.engine, 1, 2, 3), 0);
  EXPECT_EQ(scene.parts.currentGroup, nullptr);
  EXPECT_EQ(tmq_gl_SelectMeshGroup(&g.engine, 1, 2, 3, 0, 10, 10), kGlGroupFound);
  EXPECT_EQ(scene.parts.currentGroup, first);
  // Too many vertices for the group: a second group of the same key, same origin.
  EXPECT_EQ(tmq_gl_SelectMeshGroup(&g.engine, 1, 2, 3, 0, kGlGroupVertices + 1, 0), kGlGroupStarted);
  // A key can own several groups. The new one takes over the origin, so that the pieces of one
  // mesh fit together.
  EXPECT_NE(scene.parts.currentGroup, first);
  EXPECT_EQ(scene.parts.currentGroup->origin[0], x);
  // Fill the table with other keys, then one more key evicts the oldest key with all its groups.
  for (uint32_t owner = 10; owner < 10 + kGlMeshGroups - 2; ++owner) {
    tmq_gl_SelectMeshGroup(&g.engine, owner, 0, 0, 0, 0, 0);
    // Each newer key gets a later stamp, which leaves key 1 as the oldest.
    tmq_gl_StampWithClock(&scene.parts, &scene.parts.currentGroup->stamp);
  }
  EXPECT_EQ(tmq_gl_SelectMeshGroup(&g.engine, 999, 0, 0, 0, 0, 0), kGlGroupStarted);
  int ofKey = 0;
  // Both groups of the key must be gone, though one would have made room: a mesh with one of its
  // groups missing would be drawn with a hole.
  for (const TmqGlMeshGroup& group : scene.table->groups) ofKey += group.owner == 1 ? 1 : 0;
  EXPECT_EQ(ofKey, 0);
}

TEST(GlMeshGroups, UnavailableWithoutBufferObjectMode) {
  FakeGl g(6);
  Scene scene(&g.engine);
  scene.parts.bufferObjectMode = 0;
  // Callers have to expect this answer and draw without a cached mesh.
  EXPECT_EQ(tmq_gl_SelectMeshGroup(&g.engine, 1, 2, 3, 0, 0, 0), kGlGroupNone);
  EXPECT_EQ(tmq_gl_TouchMeshGroups(&g.engine, 1, 2, 3), -1);
}

TEST(GlMeshGroups, CachedLineIsDrawnAgainAfterItsTextureWasEvicted) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  Scene scene(&rig.engine);
  TmqTileView view;
  rig.renderer->windows[0].flags = 1u | 1u << kWindowRenderKindShift;
  rig.renderer->windows[0].view = &view;
  // Scene coordinates are pixels of a flat 2-D camera.
  tmq_gl_MatrixIdentity(rig.S()->modelView);
  tmq_gl_MatrixIdentity(rig.S()->projection);
  // One scene unit is one pixel of the 64 x 64 surface. The line lies at the middle height, so it
  // is found at row 32 whichever way y runs.
  tmq_gl_MatrixOrtho(rig.S()->projection, 0, 64, 0, 64, -1, 1);
  // From here until the touch below, what is built is recorded in the group instead of being
  // drawn, which is why the screen is cleared only later.
  ASSERT_EQ(tmq_gl_SelectMeshGroup(&rig.engine, 5, 6, 0, 0, 0, 0), kGlGroupStarted);
  TmqGlTexture t;
  TmqGlLineStyle style;
  ASSERT_EQ(tmq_gl_PrepareLineProfileTexture(&rig.engine, 0x0000FF, 0, 6, 0, &t, &style), 0);
  TmqGlImageSlot* slot = scene.parts.images.current;
  const float line[4] = {8, 32, 56, 32};
  ASSERT_EQ(tmq_gl_BuildLineMesh(&rig.engine, rig.C(), line, nullptr, 2, nullptr, nullptr, &t, &style, 0, kGlLineFloat2,
                                 0, 0),
            0);
  // The texture is still needed by the group, so its use is finished with 1, which leaves it to
  // the cache.
  tmq_gl_FinishImageUse(&rig.engine, &t, 1);
  ASSERT_EQ(tmq_gl_TouchMeshGroups(&rig.engine, 5, 6, 0), 0);
  ASSERT_NE(scene.table->groups[0].indexCount, 0);
  // The first round draws with the cached texture and then evicts it. The second finds the item
  // without a slot, so the line's profile texture has to be made anew, and the same pixels must
  // come out.
  for (int round = 0; round < 2; ++round) {
    rig.ClearTo(0, 0, 0, 1);
    ASSERT_EQ(tmq_gl_DrawMeshGroup(&rig.engine, 5, 6, 0, 0), 0) << round;
    gl_rig::ExpectRgb(rig.Pixel(32, 32), {255, 0, 0}, 8);
    gl_rig::ExpectRgb(rig.Pixel(32, 50), {0, 0, 0}, 0);
    tmq_gl_EvictImageSlot(&rig.engine, slot);
    EXPECT_EQ(scene.table->groups[0].items[0].slot, nullptr);
  }
  // The answer 1 tells the caller that the key has no group, so the mesh has to be built first.
  EXPECT_EQ(tmq_gl_DrawMeshGroup(&rig.engine, 5, 7, 0, 0), 1);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

// A cached group lies where the scene draws: its origin is taken against the
// scene's mercator origin (the display centre), not the view's ground metres,
// which differ from mercator metres by hundreds of kilometres at Sha Tin.
TEST(GlMeshGroups, CachedGroupLandsAtTheSceneOriginOfAGroundView) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  Scene scene(&rig.engine);
  constexpr int32_t kShaTinX = static_cast<int32_t>(114.19 * 3600000), kShaTinY = static_cast<int32_t>(22.38 * 3600000);
  TmqTileView view;  // a flat ground view, not a mercator one
  view.centreX = kShaTinX, view.centreY = kShaTinY;
  view.metresPerUnitX = 111319.49 * std::cos(22.38 * M_PI / 180) / 3600000;
  view.metresPerUnitY = 111319.49 / 3600000;
  // Ground metres are map units times the metres per unit at this latitude. They are set as for a
  // real ground view, so that a group placed by them would land far outside the surface.
  view.centreMetresX = view.centreX * view.metresPerUnitX;
  view.centreMetresY = view.centreY * view.metresPerUnitY;
  rig.renderer->windows[0].flags = 1u | 1u << kWindowRenderKindShift;
  rig.renderer->windows[0].view = &view;
  // The group's origin below is this same point, so against the display centre its offset is 0 and
  // the line stays where it was recorded.
  rig.S()->display.centreX = kShaTinX, rig.S()->display.centreY = kShaTinY;
  // Scene metres around the display centre, one metre a pixel.
  tmq_gl_MatrixIdentity(rig.S()->modelView);
  tmq_gl_MatrixIdentity(rig.S()->projection);
  tmq_gl_MatrixOrtho(rig.S()->projection, -32, 32, -32, 32, -1, 1);
  ASSERT_EQ(tmq_gl_SelectMeshGroup(&rig.engine, 9, 1, 0, 0, 0, 0), kGlGroupStarted);
  ASSERT_EQ(tmq_gl_SetMeshGroupOrigin(&rig.engine, kShaTinX, kShaTinY), 0);
  TmqGlTexture t;
  TmqGlLineStyle style;
  ASSERT_EQ(tmq_gl_PrepareLineProfileTexture(&rig.engine, 0x0000FF, 0, 6, 0, &t, &style), 0);
  const float line[4] = {-24, 10, 24, 10};  // 10 m north of the group's origin
  ASSERT_EQ(tmq_gl_BuildLineMesh(&rig.engine, rig.C(), line, nullptr, 2, nullptr, nullptr, &t, &style, 0, kGlLineFloat2,
                                 0, 0),
            0);
  tmq_gl_FinishImageUse(&rig.engine, &t, 1);
  ASSERT_EQ(tmq_gl_TouchMeshGroups(&rig.engine, 9, 1, 0), 0);
  rig.ClearTo(0, 0, 0, 1);
  ASSERT_EQ(tmq_gl_DrawMeshGroup(&rig.engine, 9, 1, 0, 0), 0);
  // The projection has y upwards with 0 at the middle row, so 10 m north is row 32 - 10 = 22. Row
  // 42 is where the line would be if y were flipped.
  gl_rig::ExpectRgb(rig.Pixel(32, 22), {255, 0, 0}, 8);  // rows from the top
  gl_rig::ExpectRgb(rig.Pixel(32, 42), {0, 0, 0}, 0);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

// A cell's mesh as the overlay layer records it: a line of map points about
// the cell's centre, widths in pixels of the view (here 0.5 mercator metres a
// pixel); kept, drawn where the scene draws; a key of another scale or of the
// night variant has none; a recording whose group is lost keeps nothing.
//
//   64 px (32 m) square about Sha Tin, the line 5 m north of its centre:
//   +----------------+
//   |  ============  |  row 22, 6 px (3 m) wide
//   |       +        |
//   +----------------+
TEST(GlCellMeshes, ALineRecordedForACellIsKeptAndDrawnAtItsPlace) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  constexpr int32_t kCell = 77, kScale = 2000;
  constexpr int32_t kShaTinX = static_cast<int32_t>(114.19 * 3600000), kShaTinY = static_cast<int32_t>(22.38 * 3600000);
  // These calls come before the scene is attached on purpose; both have to refuse instead of
  // reaching for groups that do not exist.
  EXPECT_EQ(tmq_gl_DrawCellMesh(&rig.engine, kCell, kScale, 0, 0, 0), -1) << "no mesh groups without a scene";
  EXPECT_EQ(tmq_gl_BeginCellMesh(&rig.engine, kCell, kScale, 0, {kShaTinX, kShaTinY}, 0), -1);
  Scene scene(&rig.engine);
  TmqTileView view;
  rig.renderer->windows[0].flags = 1u | 2u << kWindowRenderKindShift;
  rig.renderer->windows[0].view = &view;
  rig.S()->display.centreX = kShaTinX, rig.S()->display.centreY = kShaTinY;
  rig.S()->display.worldUnitsPerPixel[0] = rig.S()->display.worldUnitsPerPixel[1] = 0.5f;
  tmq_gl_MatrixIdentity(rig.S()->modelView);
  tmq_gl_MatrixIdentity(rig.S()->projection);
  // The 64 pixels show 32 mercator metres, which agrees with the 0.5 metres a pixel set in the
  // display. Line widths depend on that value, positions on the matrix.
  tmq_gl_MatrixOrtho(rig.S()->projection, -16, 16, -16, 16, -1, 1);
  // Map units 5 m north and 12 m each side of the centre, through the mercator.
  double cx = 0, cy = 0;
  tmq_tile_DegToWebMercator(kShaTinX / 3600000.0, kShaTinY / 3600000.0, &cx, &cy);
  auto mapPoint = [&](double dx, double dy) {
    double lon = 0, lat = 0;
    tmq_tile_WebMercatorToDeg(cx + dx, cy + dy, &lon, &lat);
    // Rounding to whole map units moves a point by less than the 3 cm a unit measures, well under
    // a pixel of half a metre.
    return TmqMapPoint{static_cast<int32_t>(std::lround(lon * 3600000)),
                       static_cast<int32_t>(std::lround(lat * 3600000))};
  };
  const TmqMapPoint line[2] = {mapPoint(-12, 5), mapPoint(12, 5)};

  // Before anything is recorded the answer is that there is no mesh, which differs from the -1
  // given without a scene.
  EXPECT_EQ(tmq_gl_DrawCellMesh(&rig.engine, kCell, kScale, 0, 0, 0), kGlCellMeshNone);
  ASSERT_EQ(tmq_gl_BeginCellMesh(&rig.engine, kCell, kScale, 0, {kShaTinX, kShaTinY}, 0), 0);
  EXPECT_TRUE(tmq_gl_CellMeshRecording(&rig.engine));
  // The refused second start must leave the first recording alone; the line recorded next still
  // goes to the first cell.
  EXPECT_EQ(tmq_gl_BeginCellMesh(&rig.engine, kCell + 1, kScale, 0, {kShaTinX, kShaTinY}, 0), -1) << "one at a time";
  ASSERT_EQ(tmq_gl_RecordCellMeshLine(&rig.engine, line, 2, 0x0000FF, 0, 5, 0), 0);
  // An end that names another scale is refused without closing the recording, so the right end can
  // still follow.
  EXPECT_EQ(tmq_gl_EndCellMesh(&rig.engine, kCell, kScale + 1, 0), -1) << "not the cell recorded";
  ASSERT_EQ(tmq_gl_EndCellMesh(&rig.engine, kCell, kScale, 0), 0);
  EXPECT_FALSE(tmq_gl_CellMeshRecording(&rig.engine));
  EXPECT_EQ(tmq_gl_RecordCellMeshLine(&rig.engine, line, 2, 0x0000FF, 0, 5, 0), -1) << "nothing recorded";
  rig.ClearTo(0, 0, 0, 1);
  ASSERT_EQ(tmq_gl_DrawCellMesh(&rig.engine, kCell, kScale, 0, 0, 0), 0);
  // 5 m north at half a metre a pixel is 10 rows above the middle, row 22. The 12 m to each side
  // reach from x 8 to x 56, so these three lie on the line and x 4 lies beyond its end.
  for (int x : {12, 32, 52}) gl_rig::ExpectRgb(rig.Pixel(x, 22), {255, 0, 0}, 8);  // rows from the top
  for (int y : {17, 27, 32}) gl_rig::ExpectRgb(rig.Pixel(32, y), {0, 0, 0}, 0);    // 3 m wide, not more
  gl_rig::ExpectRgb(rig.Pixel(4, 22), {0, 0, 0}, 0);
  // The scale is part of the key: line widths were turned into metres for one scale, so the mesh
  // does not suit another.
  EXPECT_EQ(tmq_gl_DrawCellMesh(&rig.engine, kCell, kScale / 2, 0, 0, 0), kGlCellMeshNone);
  EXPECT_EQ(tmq_gl_DrawCellMesh(&rig.engine, kCell, kScale, 1, 0, 0), kGlCellMeshNone) << "the night variant";

  // A cell without lines keeps its empty mesh: drawn as nothing, not asked again.
  ASSERT_EQ(tmq_gl_BeginCellMesh(&rig.engine, kCell + 2, kScale, 0, {kShaTinX, kShaTinY}, 0), 0);
  ASSERT_EQ(tmq_gl_EndCellMesh(&rig.engine, kCell + 2, kScale, 0), 0);
  // The answer 0 and not kGlCellMeshNone is what keeps the caller from recording an empty cell
  // again for each frame.
  EXPECT_EQ(tmq_gl_DrawCellMesh(&rig.engine, kCell + 2, kScale, 0, 0, 0), 0);

  // The group lost while recording (taken by another key): the line is not
  // built in metres under whatever projection is on, the recording is dropped.
  ASSERT_EQ(tmq_gl_BeginCellMesh(&rig.engine, kCell + 3, kScale, 0, {kShaTinX, kShaTinY}, 0), 0);
  // Clearing the current group by hand has the effect of another key taking it in the middle of a
  // recording.
  scene.parts.currentGroup = nullptr;
  rig.ClearTo(0, 0, 0, 1);
  // The points are metres about the cell's centre at this stage. Drawn at once, as happens
  // elsewhere without a current group, they would appear under the projection in use.
  EXPECT_EQ(tmq_gl_RecordCellMeshLine(&rig.engine, line, 2, 0x0000FF, 0, 5, 0), kGlCellMeshNone);
  gl_rig::ExpectRgb(rig.Pixel(32, 22), {0, 0, 0}, 0);
  // The end still has to be called after a loss. It answers 1 for a mesh not kept, and closes the
  // recording so that the next cell can start.
  EXPECT_EQ(tmq_gl_EndCellMesh(&rig.engine, kCell + 3, kScale, 0), 1);
  EXPECT_FALSE(tmq_gl_HasMeshGroup(&rig.engine, kCell + 3, kScale, kGlCellMeshKind));
  // A recording dropped at its end (its cell's data not all there) keeps nothing either.
  ASSERT_EQ(tmq_gl_BeginCellMesh(&rig.engine, kCell + 4, kScale, 0, {kShaTinX, kShaTinY}, 0), 0);
  ASSERT_EQ(tmq_gl_RecordCellMeshLine(&rig.engine, line, 2, 0x0000FF, 0, 5, 0), 0);
  // The last argument drops the recording: the line was recorded without fault, but the caller
  // knows that the cell's data was incomplete.
  EXPECT_EQ(tmq_gl_EndCellMesh(&rig.engine, kCell + 4, kScale, 1), 1);
  EXPECT_EQ(tmq_gl_DrawCellMesh(&rig.engine, kCell + 4, kScale, 0, 0, 0), kGlCellMeshNone);
  EXPECT_TRUE(tmq_gl_HasMeshGroup(&rig.engine, kCell, kScale, kGlCellMeshKind));
  // The mesh of other data than the cell's now is dropped when asked for.
  EXPECT_EQ(tmq_gl_DrawCellMesh(&rig.engine, kCell, kScale, 0, 9, 0), kGlCellMeshNone);
  EXPECT_FALSE(tmq_gl_HasMeshGroup(&rig.engine, kCell, kScale, kGlCellMeshKind));
  // The data changed under all of them: every cell mesh goes, another kind's group stays.
  ASSERT_EQ(tmq_gl_SelectMeshGroup(&rig.engine, 5, 6, 7, 0, 0, 0), kGlGroupStarted);
  // Cell meshes are told from other groups by the kind in their key, so the group of kind 7
  // survives.
  EXPECT_EQ(tmq_gl_FreeCellMeshes(&rig.engine), 0);
  EXPECT_FALSE(tmq_gl_HasMeshGroup(&rig.engine, kCell + 2, kScale, kGlCellMeshKind));
  EXPECT_TRUE(tmq_gl_HasMeshGroup(&rig.engine, 5, 6, 7));
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

// ---- Overlay shapes ----

TEST(GlOverlayShapes, RectangleFillAlphaAndOutline) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  BlackScreen(rig);
  // An alpha byte of 0 in a colour means opaque, so a plain RGB value can be used as it is. Line
  // width 0 leaves the white outline out.
  ASSERT_EQ(tmq_gl_DrawOverlayRect(&rig.engine, 4, 4, 20, 20, 0, 0xFFFFFFFF, 0x000000FF), 0);
  gl_rig::ExpectRgb(rig.Pixel(12, 12), {255, 0, 0}, 2);  // alpha byte 0: opaque
  gl_rig::ExpectRgb(rig.Pixel(4, 4), {255, 0, 0}, 2);    // no outline of another colour
  // Alpha 0x80 is 128 of 255, which over black gives green at about 128.
  ASSERT_EQ(tmq_gl_DrawOverlayRect(&rig.engine, 30, 4, 50, 20, 0, 0, 0x8000FF00), 0);
  gl_rig::ExpectRgb(rig.Pixel(40, 12), {0, 128, 0}, 4);
  ASSERT_EQ(tmq_gl_DrawOverlayRect(&rig.engine, 10, 34, 50, 60, 3, 0xFFFFFFFF, 0x00FF0000), 0);
  gl_rig::ExpectRgb(rig.Pixel(30, 47), {0, 0, 255}, 2);
  gl_rig::ExpectRgb(rig.Pixel(30, 34), {255, 255, 255}, 40);  // top edge outlined too
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

TEST(GlOverlayShapes, PolygonFillsTheSamePixelsInEitherOrder) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  Scene scene(&rig.engine);
  // Both rings have the same four corners and repeat the first, one running down first and the
  // other to the right. A fill that depended on the winding would lose one of them.
  const std::vector<int32_t> ccw = {8, 8, 8, 56, 56, 56, 56, 8, 8, 8};
  const std::vector<int32_t> cw = {8, 8, 56, 8, 56, 56, 8, 56, 8, 8};
  std::vector<std::array<uint8_t, 4>> pixels[2];
  int k = 0;
  for (const auto* ring : {&ccw, &cw}) {
    rig.ClearTo(0, 0, 0, 1);
    tmq_gl_Begin2DProjection(&rig.engine);
    ASSERT_EQ(tmq_gl_DrawOverlayPolygon(&rig.engine, ring->data(), 5, 0, 0, 0x00FFFF00), 0);
    // Every fourth pixel of each row and column, 256 samples a ring, is enough to compare the two
    // pictures.
    for (int y = 0; y < 64; y += 4)
      for (int x = 0; x < 64; x += 4) pixels[k].push_back(rig.Pixel(x, y));
    ++k;
  }
  EXPECT_EQ(pixels[0], pixels[1]);
  // The surface still shows the second ring. The colour 0x00FFFF00 is blue and green, as red is
  // the low byte.
  gl_rig::ExpectRgb(rig.Pixel(32, 32), {0, 255, 255}, 2);
  gl_rig::ExpectRgb(rig.Pixel(2, 2), {0, 0, 0}, 0);
  scene.parts.services.triangulatePolygon = nullptr;
  // Filling needs the scene's triangulation service; without it the call fails instead of drawing
  // a wrong shape.
  EXPECT_EQ(tmq_gl_DrawOverlayPolygon(&rig.engine, ccw.data(), 5, 0, 0, 0x00FFFF00), -1);
}

TEST(GlOverlayShapes, LineIsDrawnAlongItsPoints) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  BlackScreen(rig);
  const int32_t pts[6] = {8, 20, 56, 20, 56, 56};
  ASSERT_EQ(tmq_gl_DrawOverlayLine(&rig.engine, pts, 3, 0x0000FF, 0, 6, 0, nullptr), 0);
  gl_rig::ExpectRgb(rig.Pixel(30, 20), {255, 0, 0}, 8);
  gl_rig::ExpectRgb(rig.Pixel(56, 40), {255, 0, 0}, 8);
  // This pixel lies inside the bend, where a filled shape would show but a line must not.
  gl_rig::ExpectRgb(rig.Pixel(30, 40), {0, 0, 0}, 0);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

// The overlay layer of a GL window: areas and lines of its records through
// the GL scene at the pixels their map points project to; point labels are
// left to the software drawing over the picture.
//
//      8        40   52
//    8 +---------+    *  point
//      |  area   |
//      |         |
//   40 +---------+
//   50 ==================  line (6 to 58)
TEST(GlOverlayShapes, OverlayLayerOfAGlWindowDrawsAreasAndLinesWhereTheyProject) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  Scene scene(&rig.engine);
  BlackScreen(rig);
  constexpr int32_t kH = 64;
  // Map y grows upwards and screen y downwards, so y is turned over. One map unit is one pixel
  // here, which makes the map points readable as screen positions.
  auto at = [](int32_t sx, int32_t sy) { return TmqMapPoint{sx, kH - sy}; };  // screen to map
  const std::vector<uint8_t> block = tmq_tile_WriteOverlayBlock(
      {{kOverlayArea, 1, 0, {at(8, 8), at(40, 8), at(40, 40), at(8, 40), at(8, 8)}, {}},
       {kOverlayLine, 2, 0, {at(6, 50), at(58, 50)}, {}},
       {kOverlayPoint, 3, 0, {at(52, 8)}, u"Online"}});
  TmqTileView view;
  view.centreX = view.screenCentreX = 32;
  view.centreY = view.screenCentreY = kH / 2;
  view.drawMapRect = {0, 0, 63, kH - 1};
  TmqOverlayContext ctx;
  ctx.renderer = rig.renderer.get();
  ctx.view = &view;
  ctx.glEngine = &rig.engine;
  // Adapts the untyped context of the record walk to the overlay context; the walk hands the same
  // pointer to each record.
  auto record = [](void* c, ByteSpan b, int64_t offset, int32_t kind, int32_t cls) {
    return tmq_tile_OnOverlayFeature(static_cast<TmqOverlayContext*>(c), b, offset, kind, cls);
  };
  // All 3 records are visited, the point too. The counters by kind below show which of them were
  // drawn.
  EXPECT_EQ(tmq_tile_ForEachOverlayRecord(ByteSpan(block.data(), block.size()), 0, record, &ctx), 3);
  EXPECT_EQ(ctx.drawn[0], 1);
  EXPECT_EQ(ctx.drawn[1], 1);
  EXPECT_EQ(ctx.drawn[2], 0);
  gl_rig::ExpectRgb(rig.Pixel(24, 24), {255, 0, 0}, 2);    // the area's default fill
  gl_rig::ExpectRgb(rig.Pixel(48, 24), {0, 0, 0}, 0);      // beside it
  gl_rig::ExpectRgb(rig.Pixel(30, 50), {255, 255, 0}, 8);  // the line's default colour
  gl_rig::ExpectRgb(rig.Pixel(30, 58), {0, 0, 0}, 0);
  gl_rig::ExpectRgb(rig.Pixel(52, 8), {0, 0, 0}, 0);       // no label drawn through GL
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

}  // namespace

namespace {

// ---- Window views on a renderer ----

TEST(GlWindowView, RefusedDisplayParametersAreRecordedForTheTileRenderer) {
  FakeGl g(6);
  Scene scene(&g.engine);
  auto context = std::make_unique<TmqTileContext>();
  // The error goes into the renderer's tile context, so without one there would be nothing to
  // check.
  g.renderer->context = context.get();
  TmqTileView view;
  view.scale = 20000;
  g.renderer->windows[2].flags = 1u | 2u << kWindowRenderKindShift;
  g.renderer->windows[2].view = &view;
  g.S()->control.largest3DScale = 10000;
  g.S()->control.windowFilter = 3;
  scene.parts.camera.word = kGlOverlayCamera;
  // The window's scale of 20000 is above the largest 3-D scale of 10000, so the display parameters
  // are refused and the view does not begin.
  EXPECT_EQ(tmq_gl_BeginWindowView(&g.engine, 2), -1);
  EXPECT_EQ(context->error.line, 163);
  EXPECT_STREQ(context->error.file, "tmq_tile_oglapi");
  // The table's last window is before index 16, and an index past it has an answer of its own.
  EXPECT_EQ(tmq_gl_BeginWindowView(&g.engine, 16), -3);
  // 5000 is within the limit, so the same window begins now. The overlay flag set above stands for
  // one left on from earlier drawing, and a view that begins must clear it.
  view.scale = 5000;
  g.S()->viewport = {0, 0, 800, 480};
  EXPECT_EQ(tmq_gl_BeginWindowView(&g.engine, 2), 0);
  EXPECT_EQ(g.S()->currentView, &view);
  EXPECT_EQ(scene.parts.camera.word & kGlOverlayCamera, 0u);
}

TEST(GlWindowView, ScreenPointsGoThroughTheGroundPlaneToMapUnits) {
  FakeGl g(6);
  Scene scene(&g.engine);
  g.S()->viewport = {0, 0, 800, 480};
  // The ground point under the pixel, in the scene's mercator metres from the view's centre.
  scene.parts.services.screenToGround = [](TmqGlContext*, float sx, float sy, float* x, float* y) {
    *x = sx, *y = -sy;
    return 0;
  };
  struct Case {
    double lon, lat;
    bool mercator;
  };
  // A plain-metre view answers as a mercator one: its metres per unit are ground
  // metres, a secant of the latitude short of the scene's.
  for (const Case c : {Case{9.0, 0.0, false}, Case{114.19, 22.38, false}, Case{16.37, 48.2, false},
                       Case{9.0, 0.0, true}, Case{114.19, 22.38, true}, Case{16.37, 48.2, true}}) {
    TmqTileView view;
    view.centreX = static_cast<int32_t>(c.lon * kTmqUnitsPerDegree);
    view.centreY = static_cast<int32_t>(c.lat * kTmqUnitsPerDegree);
    double cx = 0, cy = 0;
    // The centre is converted back from the rounded map units, not from the degrees of the case,
    // so that the rounding does not count as an error.
    tmq_tile_DegToWebMercator(view.centreX / kTmqUnitsPerDegree, view.centreY / kTmqUnitsPerDegree, &cx, &cy);
    if (c.mercator) {
      view.flags |= 1u << kViewMercatorShift;
      // In a mercator view the centre is held in mercator metres; in the other branch it is ground
      // metres, map units times metres per unit. The same pixel must give the same place for both.
      view.centreMetresX = cx, view.centreMetresY = cy;
    } else {
      constexpr double kEquatorMetresPerUnit = 6378137.0 * M_PI / 180 / kTmqUnitsPerDegree;
      view.metresPerUnitX = kEquatorMetresPerUnit * std::cos(c.lat * M_PI / 180);
      view.metresPerUnitY = kEquatorMetresPerUnit;
      view.centreMetresX = view.centreX * view.metresPerUnitX;
      view.centreMetresY = view.centreY * view.metresPerUnitY;
    }
    int32_t x = 0, y = 0;
    ASSERT_EQ(tmq_gl_ScreenToMapInView(&g.engine, &view, 300, 200, &x, &y), 0);
    double mx = 0, my = 0;
    tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, &mx, &my);
    // The answer is turned back into mercator metres and compared with the ground point the
    // service gave, 300 and -200 from the centre. A map unit is at most 5 cm at these latitudes,
    // so 0.1 allows for rounding.
    EXPECT_NEAR(mx - cx, 300, 0.1) << c.lat << (c.mercator ? " mercator" : " plain");
    EXPECT_NEAR(my - cy, -200, 0.1) << c.lat << (c.mercator ? " mercator" : " plain");
  }
  // Without a viewport the answer is the view's centre.
  TmqTileView view;
  view.centreX = 2000, view.centreY = 8000;
  g.S()->viewport = {0, 0, 0, 0};
  int32_t x = 0, y = 0;
  // The call reports failure but still fills both results, so a caller that goes on has a point
  // inside its view.
  EXPECT_EQ(tmq_gl_ScreenToMapInView(&g.engine, &view, 100, 40, &x, &y), -9);
  EXPECT_NEAR(x, 2000, 1);
  EXPECT_NEAR(y, 8000, 1);
}

TEST(GlWindowView, AnchorRowSettingMovesTheViewAnchor) {
  // Setting 0 means the middle row, 479 / 2 = 239. A positive setting is taken as the row itself,
  // and a negative one leaves the view's own row, 77.
  struct Case {
    int16_t setting;
    int32_t row;
  } const cases[] = {{0, 239}, {300, 300}, {-1, 77}};
  for (const Case& c : cases) {
    FakeGl g(6);
    Scene scene(&g.engine);
    g.renderer->screenWidth = 800, g.renderer->screenHeight = 480;
    g.renderer->centreRow = c.setting;
    g.renderer->windows[0].flags = 1u | 2u << kWindowRenderKindShift;
    TmqTileView view;
    view.screenRect = {0, 0, 799, 479};
    view.screenCentreY = view.projCentreY = 77;
    view.centreX = 500, view.centreY = 600;
    ASSERT_EQ(tmq_gl_UpdateWindowView(&g.engine, &view), 0);
    EXPECT_EQ(view.screenCentreY, c.row) << c.setting;
    // Both rows have to move together; otherwise the projection would be centred on another row
    // than the view's anchor.
    EXPECT_EQ(view.projCentreY, c.row) << c.setting;
    // The ground quad is a closed ring, so its fifth point repeats the first.
    EXPECT_EQ(view.groundQuad[4].x, view.groundQuad[0].x);
    EXPECT_EQ(scene.parts.camera.lastCentre[0], 500);
  }
}

TEST(GlWindowView, BackgroundClearsToTheMapBackgroundColour) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  Scene scene(&rig.engine);
  rig.ClearTo(0, 0, 0, 1);
  tmq_gl_BeginWindowFrame(&rig.engine);
  // Read after the frame has begun, so that it is the colour the clear has used.
  const uint32_t colour = scene.parts.camera.background;
  gl_rig::ExpectRgb(rig.Pixel(30, 30),
                    {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                     static_cast<int>((colour >> 16) & 0xFF)},
                    6);  // the surface is RGB565
  // The surface was black before, so a black background would match even if nothing had been
  // cleared.
  EXPECT_NE(colour & 0xFFFFFF, 0u);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

}  // namespace

namespace {

// ---- Mesh groups on a counting table ----

uint32_t gBufferNames = 1;
int32_t gDrawCalls = 0;
// Names start at 1, because 0 means no buffer in GL, and run on across tests, so no two buffers
// share one.
void GenBuffers(TmqGlContext*, int32_t n, uint32_t* names) {
  for (int32_t i = 0; i < n; ++i) names[i] = gBufferNames++;
}
void CountDraws(TmqGlContext*, uint32_t, int32_t, uint32_t, const void*) { ++gDrawCalls; }
uint32_t gLargestIndex = 0;
void IndexUploads(TmqGlContext*, uint32_t target, intptr_t, intptr_t size, const void* data) {
  // Vertex uploads come through the same call, and their floats must not be read as indices.
  if (target != gl_enum::kElementArrayBuffer) return;
  const auto* p = static_cast<const uint16_t*>(data);
  // The size is in bytes and an index takes two.
  for (intptr_t i = 0; i < size / 2; ++i) gLargestIndex = std::max<uint32_t>(gLargestIndex, p[i]);
}

struct Counting {
  FakeGl g{6};
  // The scene is built from the engine in g, so g has to be declared before it.
  Scene scene{&g.engine};
  TmqTileView view;
  Counting() {
    g.c->funcs.slot[142] = reinterpret_cast<TmqGlProc>(&GenBuffers);
    g.c->funcs.slot[59] = reinterpret_cast<TmqGlProc>(&CountDraws);
    g.c->funcs.slot[140] = reinterpret_cast<TmqGlProc>(&IndexUploads);
    gLargestIndex = 0;
    g.renderer->windows[0].flags = 1u | 1u << kWindowRenderKindShift;
    g.renderer->windows[0].view = &view;
    gDrawCalls = 0;
  }
  // Owner 0 counts the groups that are free, which the eviction test uses to fill the table.
  int Groups(uint32_t owner) const {
    int n = 0;
    for (const TmqGlMeshGroup& group : scene.table->groups) n += group.owner == owner ? 1 : 0;
    return n;
  }
};

TEST(GlMeshGroups, LongLineSpreadsOverGroupsDrawnAndEvictedTogether) {
  Counting k;
  ASSERT_EQ(tmq_gl_SelectMeshGroup(&k.g.engine, 8, 0, 0, 0, 0, 0), kGlGroupStarted);
  TmqGlImageSlot slot;
  slot.texture = {4u | 2u << 4 | 8u << 18, 99};
  k.scene.parts.images.current = &slot;
  ASSERT_NE(tmq_gl_NextMeshItem(&k.g.engine, &k.scene.parts), nullptr);
  k.scene.table->groups[0].items[0].slot = &slot;
  TmqGlLineStyle style;
  style.imageHeight = style.textureHeight = 8;
  // The image is 1 wide in a texture of 2, so GL cannot repeat it by itself and the line is cut
  // into pieces as long as the image, 30,000 of them.
  style.imageWidth = 1, style.textureWidth = 2;  // pieces of one texel along
  style.lineWidth = 4;
  const float line[4] = {0, 0, 30000, 0};  // 30,000 pieces of 4 vertices
  ASSERT_EQ(tmq_gl_BuildLineMesh(&k.g.engine, k.g.c, line, nullptr, 2, nullptr, nullptr, nullptr, &style, 1,
                                 kGlLineFloat2, 0, 0),
            0);
  const int groups = k.Groups(8);
  EXPECT_GE(groups, 11);
  int vertices = 0;
  for (const TmqGlMeshGroup& group : k.scene.table->groups)
    if (group.owner == 8) {
      EXPECT_LE(group.vertexCount, kGlGroupVertices);
      EXPECT_EQ(group.items[0].slot, &slot) << "the texture run goes on in every group";
      vertices += group.vertexCount;
    }
  // 120,000 vertices in all: none may be lost or doubled where the line passes from one group to
  // the next. That is also more than 16-bit indices can address, so indices start anew in each
  // group.
  EXPECT_EQ(vertices, 30000 * 4);
  EXPECT_LT(gLargestIndex, static_cast<uint32_t>(kGlGroupVertices)) << "indices address their own group";
  k.scene.parts.images.current = nullptr;
  ASSERT_EQ(tmq_gl_TouchMeshGroups(&k.g.engine, 8, 0, 0), 0);
  ASSERT_EQ(tmq_gl_DrawMeshGroup(&k.g.engine, 8, 0, 0, 0), 0);
  // One draw for each group, as the whole line has a single texture run in each.
  EXPECT_EQ(gDrawCalls, groups);
  // Every other group taken by newer keys: the next new key evicts all groups of key 8.
  for (uint32_t owner = 100; k.Groups(0) > 0; ++owner) {
    tmq_gl_SelectMeshGroup(&k.g.engine, owner, 0, 0, 0, 0, 0);
    // Stamped later than key 8, which was last touched above, so key 8 becomes the oldest once the
    // table is full.
    tmq_gl_StampWithClock(&k.scene.parts, &k.scene.parts.currentGroup->stamp);
  }
  tmq_gl_SelectMeshGroup(&k.g.engine, 5000, 0, 0, 0, 0, 0);
  EXPECT_EQ(k.Groups(8), 0);
}

TEST(GlMeshGroups, ThirtyThirdTextureRunContinuesInAnotherGroupOfTheKey) {
  Counting k;
  ASSERT_EQ(tmq_gl_SelectMeshGroup(&k.g.engine, 3, 4, 1, 0, 0, 0), kGlGroupStarted);
  TmqGlMeshGroup* first = k.scene.parts.currentGroup;
  std::vector<TmqGlImageSlot> slots(kGlMeshItems + 1);
  for (int i = 0; i < kGlMeshItems + 1; ++i) {
    // Another current image slot starts another item, since an item is a run of triangles with one
    // texture. One slot more than a group has items forces a second group.
    k.scene.parts.images.current = &slots[i];
    TmqGlMeshItem* item = tmq_gl_NextMeshItem(&k.g.engine, &k.scene.parts);
    ASSERT_NE(item, nullptr) << i;
    // The caller has to enter the slot in the new item; the next call compares it with the current
    // slot to decide whether the run goes on.
    item->slot = &slots[i];
    item->indexCount = 3;
  }
  EXPECT_EQ(first->Items(), kGlMeshItems);
  EXPECT_NE(k.scene.parts.currentGroup, first);
  EXPECT_EQ(k.scene.parts.currentGroup->owner, 3u);
  EXPECT_EQ(k.scene.parts.currentGroup->Items(), 1);
  // The same slot again: the last item goes on.
  EXPECT_EQ(tmq_gl_NextMeshItem(&k.g.engine, &k.scene.parts), nullptr);
}

TEST(GlMeshGroups, WithoutCurrentGroupTheBatchIsDrawnAtOnce) {
  Counting k;
  TmqGlVertexBatch& b = k.scene.parts.batch;
  const TmqGlVertex v[3] = {};
  const uint16_t idx[3] = {0, 1, 2};
  tmq_gl_AppendToVertexBatch(&k.g.engine, &k.scene.parts, &b, v, 3, idx, 3, 1);
  EXPECT_EQ(b.Vertices(), 3u);
  // Appending has only stored the triangle; the flush draws it, and then empties the batch for the
  // next use.
  EXPECT_EQ(tmq_gl_FlushVertexBatch(&k.g.engine, &k.scene.parts, &b, 0), 0);
  EXPECT_EQ(gDrawCalls, 1);
  EXPECT_EQ(b.Vertices(), 0u);
  EXPECT_EQ(b.indexCount, 0);
  // More than the whole batch holds is dropped, not written past its arrays.
  std::vector<TmqGlVertex> many(b.Capacity() + 1);
  std::vector<uint16_t> manyIdx(3);
  tmq_gl_AppendToVertexBatch(&k.g.engine, &k.scene.parts, &b, many.data(), static_cast<int32_t>(many.size()),
                             manyIdx.data(), 3, 1);
  EXPECT_EQ(b.Vertices(), 0u);
}

}  // namespace

namespace {

int32_t IndicesOfFloatLine(const std::vector<float>& points, uint8_t kind, uint8_t mode, float imageWidth) {
  FakeGl g(6);
  g.c->funcs.slot[59] = reinterpret_cast<TmqGlProc>(&CountIndices);
  Scene scene(&g.engine);
  TmqGlLineStyle style;
  style.imageHeight = style.textureHeight = 8;
  style.imageWidth = imageWidth, style.textureWidth = 16;
  style.lineWidth = 4;
  style.capStep = 2;
  TmqGlTexture t{4u | 16u << 4 | 8u << 18, 1};
  gDrawnIndices = 0;
  // The point count is the number of floats over the coordinates of a point, two for the plane
  // kind and three otherwise.
  const int32_t per = kind == kGlLineFloat2 ? 2 : 3;
  EXPECT_EQ(tmq_gl_BuildLineMesh(&g.engine, g.c, points.data(), nullptr, static_cast<int32_t>(points.size()) / per,
                                 nullptr, nullptr, &t, &style, mode, kind, 0, 0),
            0);
  return gDrawnIndices;
}

TEST(GlLineMesh, PreciseBuilderMitresBendsAndPiecesCutAtImageWidths) {
  const std::vector<float> bend3 = {0, 0, 0, 100, 0, 0, 100, 100, 0};
  // With three coordinates the two quads meet on a shared mitre, 2 * 6 = 12. The two-coordinate
  // builder adds a joint triangle instead, 12 + 3 = 15.
  EXPECT_EQ(IndicesOfFloatLine(bend3, kGlLineFloat3, 0, 16), 12) << "mitred quads: no joint triangle";
  const std::vector<float> bend2 = {0, 0, 100, 0, 100, 100};
  EXPECT_EQ(IndicesOfFloatLine(bend2, kGlLineFloat2, 0, 16), 15);
  const std::vector<float> straight = {0, 0, 40, 0};
  // An image of 8 in a texture of 16 cannot be repeated by GL, so the 40 units become 40 / 8 = 5
  // quads.
  EXPECT_EQ(IndicesOfFloatLine(straight, kGlLineFloat2, 1, 8), 5 * 6) << "40 long in pieces of 8";
  EXPECT_EQ(IndicesOfFloatLine(straight, kGlLineFloat2, 1, 16), 6) << "image as wide as the texture repeats";
  const std::vector<float> back = {0, 0, 0, 100, 0, 0, 0, 0, 0};
  // A mitre for a full turn back would be infinitely long, so there is no usable joint and only
  // the first segment is drawn.
  EXPECT_EQ(IndicesOfFloatLine(back, kGlLineFloat3, 0, 16), 6) << "a segment turning back is skipped";
}

}  // namespace

namespace {

TEST(GlImageCache, TurnedImageTurnsCounterClockwiseAboutItsCentre) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  Scene scene(&rig.engine);
  BlackScreen(rig);
  std::vector<uint8_t> image(16 * 8 * 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = &image[(y * 16 + x) * 4];
      p[0] = x < 8 ? 255 : 0, p[1] = 0, p[2] = x < 8 ? 0 : 255, p[3] = 255;
    }
  // The image covers x 20 to 35 and y 20 to 27 unturned, and x 24 to 31 and y 16 to 31 after a
  // quarter turn. The first two pixels below are covered only when turned, the third only when
  // not.
  ASSERT_EQ(tmq_gl_DrawImage(&rig.engine, 20, 20, 16, 8, 0, 0, 16, 8, 4, 90, image.data()), 0);
  // Centre (28, 24): the left (red) half now lies below it on the screen, the blue half above.
  gl_rig::ExpectRgb(rig.Pixel(28, 30), {255, 0, 0}, 8);
  gl_rig::ExpectRgb(rig.Pixel(28, 18), {0, 0, 255}, 8);
  gl_rig::ExpectRgb(rig.Pixel(20, 24), {0, 0, 0}, 0);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

}  // namespace

namespace {

TEST(GlImageCache, OddWidthSixteenBitImageKeepsItsRows) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  Scene scene(&rig.engine);
  BlackScreen(rig);
  // 15 x 8 RGB565: rows of 30 bytes, the top half red, the bottom half blue.
  std::vector<uint16_t> image(15 * 8);
  // GL takes rows as multiples of 4 bytes unless told otherwise, which would read each of these
  // rows as 32 bytes. The upload therefore has to set the alignment or widen the rows.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 15; ++x) image[y * 15 + x] = y < 4 ? 0xF800 : 0x001F;
  ASSERT_EQ(tmq_gl_DrawImage(&rig.engine, 10, 10, 15, 8, 0, 0, 15, 8, 2, 0, image.data()), 0);
  // Columns near both edges and in the middle are read, on one row of each half, so that texels
  // carried over from a neighbouring row can show up at the sides.
  for (int x : {11, 17, 23}) {
    gl_rig::ExpectRgb(rig.Pixel(x, 11), {255, 0, 0}, 4);
    gl_rig::ExpectRgb(rig.Pixel(x, 16), {0, 0, 255}, 4);
  }
}

}  // namespace
