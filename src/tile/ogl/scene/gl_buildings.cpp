/*
 * Draws the buildings of one tilted window from the first source that serves: the 3-D city's
 * models, then the blocks the workers build, then footprints extruded here. On the last path each
 * area record is rewritten as a footprint record, extruded into a batch in memory and uploaded
 * through a callback into one vertex and three index buffers. The buffers' fill counts then decide
 * what is drawn. The buffers must exist before a rebuild, and the view stored in the layer tells
 * whether the next frame may draw them unchanged.
 */
#include "tile/ogl/scene/gl_buildings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/core_block.h"
#include "dal/data_path.h"
#include "platform/script.h"
#include "tile/draw/draw.h"
#include "tile/ogl/core/gl_buffers.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/layers/layer_passes.h"
#include "tile/ogl/model/model_drawing.h"
#include "tile/ogl/scene/gl_building_labels.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/ogl/scene/triangulate.h"
#include "tile/renderer.h"
#include "tile/view/view.h"
#include "util/geo_types.h"
#include "util/textconv.h"

namespace {

// A point takes 4 bytes, so the last of 5 points starts at byte 12 + 4 * 4 = 28 and a trailer
// would start at byte 32.
constexpr int32_t kAreaPoints = 12;  // first point of an area record of the area layer
// Count-word bits of an area record that carries 8 bytes behind its points;
// a building area's begin with its height in metres.
constexpr uint32_t kAreaTrailerBits = 0x3Fu << 16;
// The whole trailer has to be present, though only the two bytes of the height are read from it.
constexpr int64_t kAreaTrailerBytes = 8;
constexpr int64_t kTrailerHeight = 0;
constexpr int32_t kDynamicUsage = 0;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr uint32_t kLequal = 0x0203;
// Fits the longest footprint tmq_gl_FootprintOfAreaRecord writes, the closing point included.
constexpr int32_t kFootprintRoom = kTmqFootprintPoints + 4 * kMaxFeaturePoints;

// The state of one rebuild. The layer query and the extrusion hand it back to their callbacks as
// an untyped pointer, so it must live until the final flush. The pointers in it are borrowed.
struct Build {
  TmqEngine* engine;
  TmqGlContext* c;
  TmqGlBuildingLayer* layer;
  const TmqTileView* view;
  TmqBuildingExtrusionEnv env;
  // The cell of the record being extruded. It has to be set before the extrusion starts, as
  // DecodePoint needs it to place the points.
  const TmqDalCell* cell = nullptr;
  // Overwritten by each record, so its content holds only until the next one.
  uint8_t footprint[kFootprintRoom];
};

// The extrusion passes only the 16-bit coordinates of a point, which mean nothing without their
// cell; the cell comes from the build state.
void DecodePoint(void* context, uint16_t u, uint16_t v, int32_t* x, int32_t* y) {
  tmq_dal_decode_point(static_cast<Build*>(context)->cell, u, v, x, y);
}

// Buffer 0 is the vertex buffer and 1 to 3 are the index lists, hence the step down by one: buffer
// 2 writes to indices[1].
void Upload(void* context, int32_t buffer, uint32_t offset, const void* data, uint32_t size) {
  auto* b = static_cast<Build*>(context);
  const TmqBuildingBuffers& bb = b->layer->buffers;
  if (buffer == 0)
    tmq_gl_UpdateVBOData(b->c, static_cast<int32_t>(bb.vertices.name), static_cast<int32_t>(offset), data,
                         static_cast<int32_t>(size));
  else
    tmq_gl_UpdateIBOData(b->c, static_cast<int32_t>(bb.indices[buffer - 1].name), static_cast<int32_t>(offset), data,
                         static_cast<int32_t>(size));
}

// Edges count as inside: a box that ends at x = 100 overlaps a view that begins at x = 100.
bool Overlap(const int32_t a[4], const TmqViewMapRect& b) {
  return a[0] <= b.maxX && b.minX <= a[2] && a[1] <= b.maxY && b.minY <= a[3];
}

// Tests the box first, so that records out of view cost no conversion. The result is 0 whether the
// record was extruded, skipped or too long; an early end is asked for through the query's flags.
int OnBuilding(TmqTileFeatureQuery* query, TmqTileRenderer*, TmqDalCell* cell) {
  auto* b = static_cast<Build*>(query->userData);
  const ByteSpan area = tmq_tile_CurrentRecord(cell);
  int32_t rect[4];
  tmq_tile_TransformRect(cell, area, shape_record::kBox, rect);
  if (!Overlap(rect, b->view->mapRect)) return 0;
  // A record without a positive height of its own becomes 12 metres tall.
  const int32_t size = tmq_gl_FootprintOfAreaRecord(area, kGlDefaultBuildingHeight, b->footprint, kFootprintRoom);
  if (size <= 0) return 0;
  b->cell = cell;
  bool stop = false;
  const int32_t rc = tmq_gl_ExtrudeBuildingFeature(&b->env, b->layer->batch.get(), ByteSpan(b->footprint, size), &stop);
  if (rc == 0) {
    ++b->layer->buildings;
    // Read back from the footprint, because the record's own height may have replaced the default
    // there.
    b->layer->tallest = std::max(b->layer->tallest, rd_i16(b->footprint + kTmqFootprintHeight));
  }
  // Full buffers end the rebuild; what fitted is drawn.
  if (stop || rc == kTmqFootprintTooLong) query->flags |= kQueryStop;
  return 0;
}

// Creates the vertex buffer and the three index buffers once; false without
// buffer objects.
bool tmq_gl_CreateBuildingBuffers(TmqGlContext* c, TmqGlBuildingLayer* l) {
  if (l->created) return true;
  // Full capacity is reserved without data; the uploads of a rebuild fill it piece by piece.
  const int v = tmq_gl_GetVBOId(c, nullptr, 0, static_cast<int32_t>(kTmqBuildingVertexCapacity), kDynamicUsage);
  if (v <= 0) return false;
  l->buffers.vertices = {0, kTmqBuildingVertexCapacity, static_cast<uint32_t>(v)};
  for (TmqBuildingBuffer& b : l->buffers.indices) {
    const int i = tmq_gl_GetIBOId(c, nullptr, 0, static_cast<int32_t>(kTmqBuildingIndexCapacity), kDynamicUsage);
    if (i <= 0) {
      // Gives back the buffers made so far. The created flag stays false, so a later frame tries
      // again from the start.
      tmq_gl_FreeBuildingBuffers(c, l);
      return false;
    }
    b = {0, kTmqBuildingIndexCapacity, static_cast<uint32_t>(i)};
  }
  // With a buffer left bound, GL would read later client array pointers as offsets into it.
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kArrayBuffer), 0);
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kElementArrayBuffer), 0);
  l->created = true;
  return true;
}

// The comparison is exact, so the smallest move of the centre builds anew. While built is false no
// view matches.
bool SameView(const TmqGlBuildingLayer& l, const TmqTileView& v) {
  return l.built && l.centreX == v.centreX && l.centreY == v.centreY && l.scale == v.scale &&
         l.rotation == v.rotation && l.pitch == v.pitch;
}

int Rebuild(TmqEngine* engine, TmqTileRenderer* r, TmqGlContext* c, TmqGlBuildingLayer* l, const TmqTileView* v) {
  // Made by the first rebuild and kept in the layer for the later ones.
  if (l->batch == nullptr) l->batch = std::make_unique<TmqBuildingBatch>();
  auto build = std::make_unique<Build>();
  Build& b = *build;
  b.engine = engine, b.c = c, b.layer = l, b.view = v;
  TmqBuildingExtrusionEnv& e = b.env;
  e.context = &b;
  e.decodePoint = &DecodePoint;
  e.triangulate = &tmq_gl_TriangulateRoof;
  e.upload = &Upload;
  tmq_gl_SceneOrigin(c->state, &e.originX, &e.originY);
  // Taken at the view's centre, so one factor serves all buildings of this rebuild.
  e.heightFactor = tmq_gl_FootprintHeightFactor(v);
  e.showFlagged = true;
  e.buffers = &l->buffers;
  // The GL buffers keep their storage; only the fills return to zero. A rebuild that finds no
  // building therefore leaves nothing to draw.
  tmq_gl_ResetBuildingFills(&l->buffers);
  l->batch->vertexCount = 0;
  l->batch->indexCount[0] = l->batch->indexCount[1] = l->batch->indexCount[2] = 0;
  l->buildings = 0;
  l->tallest = 0;
  int32_t cells[kGlCellListCapacity];
  // Goes in as the room of the list and comes back as the number of cells listed.
  int32_t count = kGlCellListCapacity;
  const int listed = tmq_tile_ListViewCells(r, kCellKindAreas, v, cells, &count);
  if (listed != 0) return listed;
  TmqTileFeatureQuery query = tmq_gl_BuildingAreaQuery(&b, v, &OnBuilding);
  tmq_tile_QueryLayerFeatures(r, cells, count, 0, &query, v);
  // Uploads what the batch still holds; without it the last buildings would be missing from the GL
  // buffers.
  tmq_gl_FlushBuildingBatch(&e, l->batch.get());
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kArrayBuffer), 0);
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kElementArrayBuffer), 0);
  // Data still on its way: the next frame builds again.
  l->built = (query.flags & kQueryIncomplete) == 0;
  // Stored even when data was missing, since the built flag alone then forces the next rebuild.
  l->centreX = v->centreX, l->centreY = v->centreY, l->scale = v->scale;
  l->rotation = v->rotation, l->pitch = v->pitch;
  return 0;
}

// Draws the extruded footprints: the vertex buffer with each index list in its
// colour.
void tmq_gl_DrawExtrudedBuildings(TmqGlContext* c, const TmqGlBuildingLayer& l) {
  if (l.buffers.vertices.fill == 0) return;
  TmqGlState* s = c->state;
  const bool es2 = tmq_gl_IsEs2(c);
  gl::Enable(c, gl::Enum(c, gl_enum::kDepthTest));
  // Equal depths pass, so a face that coincides with one already drawn is not rejected.
  gl::DepthFunc(c, gl::Enum(c, kLequal));
  gl::Enable(c, gl::Enum(c, gl_enum::kBlend));
  gl::BlendFunc(c, gl::Enum(c, gl_enum::kSrcAlpha), gl::Enum(c, gl_enum::kOneMinusSrcAlpha));
  // Both sides of a triangle show, so roofs and walls do not depend on their winding.
  gl::Disable(c, gl::Enum(c, gl_enum::kCullFace));
  // ES 2 has no fixed-function texture switch, so the shader is told through a uniform instead.
  if (es2)
    gl::Uniform1i(c, s->shader.useTexture, 0);
  else
    gl::Disable(c, gl::Enum(c, gl_enum::kTexture2D));
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kArrayBuffer), l.buffers.vertices.name);
  // The null pointer means offset 0 in the bound vertex buffer, so the binding has to come first.
  tmq_gl_SetPositionArray(c, gl_enum::kFloat, static_cast<int32_t>(sizeof(TmqGlFloatPoint)), nullptr);
  for (int i = 0; i < 3; ++i) {
    const TmqBuildingBuffer& b = l.buffers.indices[i];
    if (b.fill == 0) continue;
    tmq_gl_SetDrawColour(c, s->buildingColours[i]);
    gl::BindBuffer(c, gl::Enum(c, gl_enum::kElementArrayBuffer), b.name);
    // The fill counts bytes and an index takes two: a fill of 600 draws 300 indices, which is 100
    // triangles.
    gl::DrawElements(c, gl::Enum(c, gl_enum::kTriangles), static_cast<int32_t>(b.fill / 2),
                     gl::Enum(c, gl_enum::kUnsignedShort), nullptr);
  }
  tmq_gl_ResetPositionArray(c);
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kArrayBuffer), 0);
  gl::BindBuffer(c, gl::Enum(c, gl_enum::kElementArrayBuffer), 0);
  // Culling goes back on and depth testing off for what is drawn next; blending stays on.
  gl::Enable(c, gl::Enum(c, gl_enum::kCullFace));
  gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
}

// A scripted run's journal: the footprints the layer drew, once for each
// change of what it drew.
void Journal(TmqGlBuildingLayer* l) {
  if (!plat::journal_active()) return;
  const TmqBuildingBuffer* i = l->buffers.indices;
  const int32_t now[3] = {l->buildings, static_cast<int32_t>(i[0].fill / 2),
                          static_cast<int32_t>((i[1].fill + i[2].fill) / 2)};
  // The stored numbers start at -1, so the first call reports even an empty layer. The tallest
  // height is reported but not compared.
  if (std::equal(now, now + 3, l->journalled)) return;
  std::copy(now, now + 3, l->journalled);
  plat::journal_event("building_footprints", "\"footprints\":" + std::to_string(now[0]) +
                                                 ",\"tallest\":" + std::to_string(l->tallest) +
                                                 ",\"roof_indices\":" + std::to_string(now[1]) +
                                                 ",\"wall_indices\":" + std::to_string(now[2]));
}

}  // namespace

int32_t tmq_gl_TriangulateRoof(void*, const TmqGlFloatPoint* ring, int32_t count, int32_t first, uint16_t* out,
                               int32_t room, uint16_t* scratch, int32_t entries) {
  // The roof's indices are 16 bits wide, so a first index above 65535 cannot be expressed and
  // counts as a failure.
  if (first < 0 || first > UINT16_MAX) return 0;
  return tmq_tile_TriangulatePolygon(ring, count, static_cast<uint16_t>(first), out, room,
                                     reinterpret_cast<int16_t*>(scratch), entries);
}

int tmq_gl_OnlyBuildingAreas(TmqTileFeatureQuery*, TmqTileRenderer*, int32_t classCode) {
  return classCode == kGlBuildingAreaClass ? 0 : 1;
}

// The user data comes back to the callback in the query, so it must outlive the query's run.
TmqTileFeatureQuery tmq_gl_BuildingAreaQuery(void* userData, const TmqTileView* v, TmqCellCallback onRecord) {
  TmqTileFeatureQuery query;
  query.userData = userData;
  query.windowIndex = static_cast<int16_t>(v->windowIndex);
  query.groupFilter = &tmq_gl_OnlyBuildingAreas;
  query.onRecord = onRecord;
  // Listed cells served by one coarser block would extrude its buildings once each.
  query.flags = kQueryDistinctBlocks;
  return query;
}

float tmq_gl_FootprintHeightFactor(const TmqTileView* v) {
  const double latitude = v->centreY / kTmqUnitsPerDegree * kRadiansPerDegree;
  // At 60 degrees the cosine is 0.5 and the factor 200, so 10 metres of height become 20 mercator
  // metres. The floor of 0.1 caps the factor at 1000 towards the poles, where the cosine nears
  // zero.
  return static_cast<float>(100.0 / std::max(std::cos(latitude), 0.1));
}

// Every check comes before the first write, so the output is untouched when the result is 0.
int32_t tmq_gl_FootprintOfAreaRecord(ByteSpan area, int16_t height, uint8_t* out, int32_t room) {
  if (out == nullptr || !area.has(0, kAreaPoints)) return 0;
  const uint32_t word = area.u32(shape_record::kCountWord);
  const int32_t points = static_cast<int32_t>(word & 0xFFFF);
  // The count is bounded before it enters any offset, and the products are taken in 64 bits.
  if (points < 1 || points > kMaxFeaturePoints || !area.has(kAreaPoints, 4 * int64_t{points})) return 0;
  const int64_t trailer = kAreaPoints + 4 * int64_t{points};
  if ((word & kAreaTrailerBits) != 0) {
    if (!area.has(trailer, kAreaTrailerBytes)) return 0;
    const int16_t own = area.i16(trailer + kTrailerHeight);
    // A height of zero or less counts as not given and leaves the caller's in place.
    if (own > 0) height = own;
  }
  // The footprint's last point repeats its first; the area's ring need not.
  const uint32_t first = area.u32(kAreaPoints), last = area.u32(kAreaPoints + 4 * (points - 1));
  // A square stored as A B C D becomes 5 points; one stored as A B C D A stays at 5.
  const int32_t closed = points + (first != last ? 1 : 0);
  // A ring that already has the greatest count and is still open would need one point too many.
  if (closed > kMaxFeaturePoints) return 0;
  const int64_t size = kTmqFootprintPoints + 4 * int64_t{closed};
  if (size > room) return 0;
  // Clears the part before the points, so that bytes not written below read as zero.
  std::memset(out, 0, kTmqFootprintPoints);
  // The count with the level bits (the trailer bits read as level), the box, the height, the points.
  const uint32_t header = (word & ~0xFFFFu) | static_cast<uint32_t>(closed);
  std::memcpy(out + kTmqFootprintHeader, &header, 4);
  std::memcpy(out + kTmqFootprintBounds, area.data + shape_record::kBox, 8);
  std::memcpy(out + kTmqFootprintHeight, &height, sizeof(height));
  std::memcpy(out + kTmqFootprintPoints, area.data + kAreaPoints, static_cast<size_t>(4 * points));
  if (closed != points) std::memcpy(out + kTmqFootprintPoints + 4 * points, &first, 4);
  return static_cast<int32_t>(size);
}

int tmq_gl_DrawBuildingLayer(TmqEngine* engine, TmqGlBuildingLayer* layer, int32_t window) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  auto* r = engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  if (c == nullptr || c->state == nullptr || r == nullptr || layer == nullptr || window < 0 ||
      window >= kMapWindowCount)
    return TMQ_GL_MISSING;
  const TmqTileView* v = r->windows[window].view;
  if (v == nullptr || v->Kind() != kViewKindPerspective) return 0;
  // The 3-D city's models where the data set has them and its 3-D data is
  // ready (level 2 or more), else the footprints.
  if (layer->city == nullptr) layer->city = std::make_unique<TmqGlCity>();
  TmqGlCity* cityRecord = layer->city.get();
  // Asked again in each frame, so the city can take over as soon as its data is ready.
  cityRecord->readiness = tmq_dal_get_3d_info(0, 0);
  cityRecord->cityDrawn = cityRecord->readiness >= kGlCityReadyLevel;
  if (!cityRecord->cityDrawn) {
    // The label code looks anchors up among the city's POIs, so those of an earlier frame must not
    // linger.
    tmq_gl_ClearCityFrame(cityRecord);
    tmq_gl_JournalCity(cityRecord);
  } else if (tmq_gl_Render3DCity(engine, cityRecord, window) > 0) {
    // Framed building labels of the label set with the building-label switch
    // on, else the building POIs of the label lists.
    if ((r->display.optionWord & kGlBuildingLabelsOn) != 0)
      tmq_gl_AddBuildingLabels(engine, v, cityRecord);
    else
      tmq_gl_AddBuildPoiToDynaText(engine, v, cityRecord);
    tmq_gl_JournalCity(cityRecord);
    // A city that drew something ends the frame here; a result of 0 or less falls through to the
    // blocks or footprints.
    return 0;
  }
  // No city is passed, as it had its turn above.
  if (layer->blocks.started) return tmq_gl_DrawBuildingModels(engine, &layer->blocks, nullptr, window);
  if (!tmq_gl_CreateBuildingBuffers(c, layer)) return -1;
  // An unchanged view with complete data skips the extrusion and only draws.
  if (!SameView(*layer, *v)) {
    const int rc = Rebuild(engine, r, c, layer, v);
    if (rc != 0) return rc;
  }
  tmq_gl_DrawExtrudedBuildings(c, *layer);
  Journal(layer);
  return 0;
}

void tmq_gl_AddBuildingLabels(TmqEngine* engine, const TmqTileView* v, TmqGlCity* city) {
  auto* r = engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  if (r == nullptr || city == nullptr || v == nullptr || (r->display.optionWord & kGlBuildingLabelsOn) == 0 ||
      v->Kind() != kViewKindPerspective)
    return;
  city->namesLabelled = 0;
  for (int i = 0; i < city->poiCount; ++i) {
    const TmqGlBuildingPoi& p = city->pois[i];
    // UTF-8 never decodes to more 16-bit units than it has bytes, so a name of up to
    // kGlBuildingNameBytes bytes fits with its terminator.
    char16_t name[kGlBuildingNameBytes + 1];
    tmq_port_Utf8ToWcsN(p.name, kGlBuildingNameBytes + 1, name);
    // The class is read as a signed byte: 5 gives 1,000,005 and 0xFF gives 999,999.
    const int32_t cls = static_cast<int8_t>(p.buildingClass) + kGlBuildingLabelClassBase;
    if (tmq_tile_AddLabel3D(engine, v, cls, p.x, p.y, static_cast<int32_t>(p.height), name) == 0)
      ++city->namesLabelled;
  }
}

// Name 0 means no buffer. With the footprint buffers made and all eight block slots full the count
// is 4 + 8 * 4 = 36, plus the square models.
int32_t tmq_gl_BuildingBufferCount(const TmqGlBuildingLayer& l) {
  int32_t n = l.buffers.vertices.name != 0 ? 1 : 0;
  for (const TmqBuildingBuffer& b : l.buffers.indices) n += b.name != 0 ? 1 : 0;
  for (const TmqBuildingBlockSlot& s : l.blocks.slots)
    for (uint32_t name : {s.vertexBuffer, s.roofBuffer, s.wallABuffer, s.wallBBuffer}) n += name != 0 ? 1 : 0;
  if (l.city != nullptr)
    for (const TmqSquareModelSlot& s : l.city->squares) n += (s.vertexBuffer != 0 ? 1 : 0) + (s.indexBuffer != 0 ? 1 : 0);
  return n;
}

// Without a context the footprint buffers are not deleted in GL, but their names are still
// forgotten.
void tmq_gl_FreeBuildingBuffers(TmqGlContext* c, TmqGlBuildingLayer* l) {
  if (l == nullptr) return;
  if (c != nullptr) {
    tmq_gl_DeleteVBO(c, &l->buffers.vertices.name);
    for (TmqBuildingBuffer& b : l->buffers.indices) tmq_gl_DeleteIBO(c, &b.name);
  }
  tmq_gl_FreeCitySquares(c, l->city.get());
  tmq_gl_FreeBuildingBlocks(c, &l->blocks);
  // Comes after the deletions, which need the names it wipes.
  l->buffers = TmqBuildingBuffers{};
  // Clearing both flags makes the next footprint frame create buffers and fill them, even if the
  // view has not moved.
  l->created = false;
  l->built = false;
}
