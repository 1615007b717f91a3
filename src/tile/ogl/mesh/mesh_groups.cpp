// Vertex batches and the mesh groups that cache them in buffer objects.
#include "tile/ogl/mesh/mesh_groups.h"

#include <cstring>

#include "core/core_block.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/texture/image_cache.h"
#include "tile/ogl/texture/line_textures.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/renderer.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

// Collects triangles in a vertex batch and, on a flush, draws them from client arrays or appends
// them to the current mesh group's buffer objects. Groups are found by owner, value and kind, and
// one key may span several groups. Selecting a group sets the scene's currentGroup, which append,
// flush and the item functions then share. Draw items split a group's indices by texture, and a
// flush credits its indices to the last item, so pending triangles must be flushed before a new
// item is started. Drawing walks the groups of a key and renews their stamps, which decide what is
// evicted when no entry is free.
constexpr uint32_t kVertexBytes = kGlGroupVertices * sizeof(TmqGlVertex);  // 218,440
constexpr uint32_t kIndexBytes = kGlGroupIndices * sizeof(uint16_t);       // 43,688
// An item table that runs out marks its group full only beyond these fill levels; for the indices
// that is 21,844 - 170 = 21,674.
constexpr int kItemRoomVertices = kGlGroupVertices - 85;
constexpr int kItemRoomIndices = kGlGroupIndices - 170;

bool SameKey(const TmqGlMeshGroup& g, uint32_t owner, uint32_t value, uint32_t kind) {
  return g.owner == owner && g.value == value && g.Kind() == (kind & kGlGroupKindMask);
}

TmqGlSceneParts* AvailableScene(TmqEngine* engine) {
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  return tmq_gl_MeshGroupsAvailable(scene) ? scene : nullptr;
}

void ResetBatch(TmqGlVertexBatch* b) {
  b->SetVertices(0);
  b->indexCount = 0;
}

// Draws the batch at once from client arrays.
void DrawBatch(TmqGlContext* c, TmqGlVertexBatch* b) {
  if (b->indexCount > 0) {
    tmq_gl_SetVertexArrays(c, sizeof(TmqGlVertex), &b->vertices[0].x, &b->vertices[0].s);
    gl::DrawElements(c, gl::Enum(c, gl_enum::kTriangles), b->indexCount, gl::Enum(c, gl_enum::kUnsignedShort),
                     b->indices);
    tmq_gl_ResetVertexArrays(c);
  }
  // Runs without indices too, so vertices that no triangle uses are dropped with the rest.
  ResetBatch(b);
}

// Opens a draw item at the present end of the group's indices, or returns null when the table is
// full. The offset is in bytes, two for each index: after 300 indices it is 600.
TmqGlMeshItem* AppendItem(TmqGlMeshGroup* g) {
  const int n = g->Items();
  if (n >= kGlMeshItems) return nullptr;
  TmqGlMeshItem* item = &g->items[n];
  *item = TmqGlMeshItem{};
  item->indexOffset = g->indexCount * 2u;
  g->SetItems(n + 1);
  return item;
}

// The full mark of a group that will take no more geometry.
void MarkFullWhen(TmqGlMeshGroup* g, bool condition) {
  if ((g->flags & kGlGroupFull) == 0 && condition) g->flags |= kGlGroupFull;
}

// Brings back the texture of an item whose image slot was evicted.
void PrepareItemTexture(TmqEngine* engine, TmqGlSceneParts* scene, const TmqGlMeshGroup& g, TmqGlMeshItem* item) {
  TmqGlTexture texture;
  TmqGlLineStyle style;
  TmqGlMeshGroup* current = scene->currentGroup;
  scene->currentGroup = nullptr;  // a re-creation fills no draw item
  if ((item->flags & kGlMeshItemProfile) != 0) {
    tmq_gl_PrepareLineProfileTexture(engine, item->fill, item->border, item->lineWidth, item->borderWidth, &texture,
                                     &style);
  } else if (g.Kind() == 0 && scene->services.fetchPatternImage != nullptr) {
    TmqGlPatternImage image;
    if (scene->services.fetchPatternImage(scene->services.scene, item->patternId, &image) == 0) {
      tmq_gl_PrepareStripTexture(engine, image.texels, image.width, image.height, &texture, &style);
      // The texels may lie in this block, so it is given back only after the texture has been made
      // from them.
      if (image.ownedBlock != nullptr && scene->services.releaseBlock != nullptr)
        scene->services.releaseBlock(scene->services.scene, image.ownedBlock);
    }
  }
  scene->currentGroup = current;
  item->slot = scene->images.current;
}

}  // namespace

bool tmq_gl_MeshGroupsAvailable(const TmqGlSceneParts* scene) {
  return scene != nullptr && scene->groups != nullptr && scene->bufferObjectMode != 0;
}

// Makes another group current for the key. One with enough room gives kGlGroupFound; otherwise an
// empty or evicted entry is started afresh. The group that is current now is passed over even if
// it has room, because callers come here to leave it. With skipFull, groups whose item table is
// full are neither reused nor evicted.
int tmq_gl_SelectMeshGroup(TmqEngine* engine, uint32_t owner, uint32_t value, uint32_t kind, int skipFull,
                           int32_t vertices, int32_t indices) {
  TmqGlSceneParts* scene = AvailableScene(engine);
  if (scene == nullptr) return kGlGroupNone;
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  kind &= kGlGroupKindMask;
  TmqGlMeshGroup* candidate = nullptr;
  uint32_t candidateStamp = 0xFFFFFFFFu;
  for (TmqGlMeshGroup& g : scene->groups->groups) {
    if (skipFull != 0 && g.Items() >= kGlMeshItems) continue;
    const bool same = SameKey(g, owner, value, kind);
    // An empty entry replaces a used candidate. Among used groups the oldest stamp wins, and
    // groups of the wanted key are left out, so a mesh does not evict its own earlier parts.
    if (g.owner == 0) {
      if (candidate == nullptr || candidate->owner != 0) candidate = &g, candidateStamp = g.stamp;
    } else if (g.stamp < candidateStamp && !same) {
      candidate = &g, candidateStamp = g.stamp;
    }
    if (same && (g.flags & kGlGroupFull) == 0 && &g != scene->currentGroup &&
        g.vertexCount + vertices <= kGlGroupVertices && g.indexCount + indices <= kGlGroupIndices) {
      scene->currentGroup = &g;
      return kGlGroupFound;
    }
  }
  if (candidate == nullptr) {
    // With no current group, later flushes draw directly from client arrays.
    scene->currentGroup = nullptr;
    return kGlGroupNone;
  }
  const TmqGlMeshGroup* previous = scene->currentGroup;
  double origin[2] = {};
  uint32_t originSet = 0;
  // A group that continues the same mesh takes over its origin, since the vertices still to come
  // are relative to it.
  if (previous != nullptr && SameKey(*previous, owner, value, kind)) {
    origin[0] = previous->origin[0], origin[1] = previous->origin[1];
    originSet = previous->flags & kGlGroupOriginSet;
  }
  if (candidate->owner != 0) {
    // Evicting one group of a mesh frees all groups with its key; otherwise the mesh would still
    // be reported as present but be drawn with a hole. The candidate goes last because freeing
    // clears the owner that the loop compares with.
    for (TmqGlMeshGroup& g : scene->groups->groups)
      if (&g != candidate && SameKey(g, candidate->owner, candidate->value, candidate->Kind()))
        tmq_gl_FreeMeshGroup(c, &g);
    tmq_gl_FreeMeshGroup(c, candidate);
  }
  *candidate = TmqGlMeshGroup{};
  candidate->owner = owner;
  candidate->value = value;
  candidate->flags = kind | originSet;
  candidate->origin[0] = origin[0], candidate->origin[1] = origin[1];
  scene->currentGroup = candidate;
  return kGlGroupStarted;
}

// Renews the stamps of a mesh so that it is evicted later, and ends the filling of the current
// group. The result is 0 even if no group matched.
int tmq_gl_TouchMeshGroups(TmqEngine* engine, uint32_t owner, uint32_t value, uint32_t kind) {
  TmqGlSceneParts* scene = AvailableScene(engine);
  if (scene == nullptr) return -1;
  for (TmqGlMeshGroup& g : scene->groups->groups)
    if (g.owner != 0 && SameKey(g, owner, value, kind)) tmq_gl_StampWithClock(scene, &g.stamp);
  scene->currentGroup = nullptr;
  return 0;
}

int tmq_gl_SetMeshGroupOrigin(TmqEngine* engine, int32_t x, int32_t y) {
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  if (scene == nullptr || scene->currentGroup == nullptr) return -1;
  TmqGlMeshGroup* g = scene->currentGroup;
  // The first origin stays for the life of the group. Moving it later would shift the vertices
  // already stored.
  if ((g->flags & kGlGroupOriginSet) == 0) {
    tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, &g->origin[0], &g->origin[1]);
    g->flags |= kGlGroupOriginSet;
  }
  return 0;
}

// Deletes the buffers and marks the entry empty through owner 0. Counts, flags and stamp keep
// their old values until the entry is reset. Without a context the buffer names are only
// forgotten.
int tmq_gl_FreeMeshGroup(TmqGlContext* c, TmqGlMeshGroup* g) {
  if (g == nullptr) return 0;
  for (TmqGlMeshItem& item : g->items) item.slot = nullptr;
  if (c != nullptr) {
    if (g->vertexBuffer != 0) gl::DeleteBuffers(c, 1, &g->vertexBuffer);
    if (g->indexBuffer != 0) gl::DeleteBuffers(c, 1, &g->indexBuffer);
  }
  g->vertexBuffer = g->indexBuffer = 0;
  g->owner = 0;
  return 0;
}

int tmq_gl_FreeAllMeshGroups(TmqEngine* engine) {
  // Takes the scene without asking whether buffer objects are enabled, so the groups can be freed
  // after that mode is off.
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  if (scene == nullptr || scene->groups == nullptr) return -1;
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  for (TmqGlMeshGroup& g : scene->groups->groups) tmq_gl_FreeMeshGroup(c, &g);
  for (TmqGlMeshGroup& g : scene->groups->groups) g = TmqGlMeshGroup{};
  scene->currentGroup = nullptr;
  return 0;
}

bool tmq_gl_HasMeshGroup(const TmqEngine* engine, uint32_t owner, uint32_t value, uint32_t kind) {
  const TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  if (!tmq_gl_MeshGroupsAvailable(scene)) return false;
  for (const TmqGlMeshGroup& g : scene->groups->groups)
    if (g.owner != 0 && SameKey(g, owner, value, kind)) return true;
  return false;
}

void tmq_gl_FreeMeshGroupsOf(TmqEngine* engine, uint32_t owner, uint32_t value, uint32_t kind) {
  TmqGlSceneParts* scene = AvailableScene(engine);
  if (scene == nullptr) return;
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  for (TmqGlMeshGroup& g : scene->groups->groups) {
    if (g.owner == 0 || !SameKey(g, owner, value, kind)) continue;
    // Otherwise the next flush would go on filling an entry that is already marked empty.
    if (scene->currentGroup == &g) scene->currentGroup = nullptr;
    tmq_gl_FreeMeshGroup(c, &g);
  }
}

// Copies vertices and indices into the batch, flushing first when they do not fit. A caller's
// batch is not flushed, so there the whole addition is dropped. Relative indices count from the
// first vertex passed in.
void tmq_gl_AppendToVertexBatch(TmqEngine* engine, TmqGlSceneParts* scene, TmqGlVertexBatch* b,
                                const TmqGlVertex* vertices, int32_t k, const uint16_t* indices, int32_t j,
                                int relative) {
  if (b == nullptr || k < 0 || j < 0 || (k > 0 && vertices == nullptr) || (j > 0 && indices == nullptr)) return;
  auto fits = [&] {
    const uint32_t n = b->Vertices();
    return b->Capacity() >= n + 3 && b->Capacity() >= n + static_cast<uint32_t>(k) &&
           b->indexCapacity >= b->indexCount + 3 && b->indexCapacity >= b->indexCount + j;
  };
  if (!fits()) {
    if (b->CallerOwned()) return;
    tmq_gl_FlushVertexBatch(engine, scene, b, 0);
    if (!fits()) return;  // larger than the whole batch: dropped
  }
  uint32_t base = 0;
  // Worked out after the flush above, which changes both counts. With 100 vertices in the group
  // and 12 in the batch, relative index 2 becomes 114.
  if (relative != 0) {
    base = b->Vertices();
    if (scene != nullptr && scene->currentGroup != nullptr && !b->CallerOwned())
      base += scene->currentGroup->vertexCount;
  }
  std::memcpy(&b->vertices[b->Vertices()], vertices, static_cast<size_t>(k) * sizeof(TmqGlVertex));
  for (int32_t i = 0; i < j; ++i) b->indices[b->indexCount + i] = static_cast<uint16_t>(indices[i] + base);
  b->SetVertices(b->Vertices() + static_cast<uint32_t>(k));
  b->indexCount = static_cast<uint16_t>(b->indexCount + j);
}

// Returns 1 only when no group could take the triangles, which are then dropped. An empty batch
// with a current group forces a change to a group with room for the needed vertices; the line
// builder uses this to reserve space.
int tmq_gl_FlushVertexBatch(TmqEngine* engine, TmqGlSceneParts* scene, TmqGlVertexBatch* b, int32_t needed) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (b == nullptr || c == nullptr || c->state == nullptr) return 0;
  if (b->CallerOwned()) return 0;
  TmqGlMeshGroup* g = scene != nullptr ? scene->currentGroup : nullptr;
  if (g == nullptr) {
    DrawBatch(c, b);
    return 0;
  }
  const uint32_t n = b->Vertices();
  if (n == 0 || (g->flags & kGlGroupFull) != 0 || g->vertexCount + n > kGlGroupVertices ||
      g->indexCount + b->indexCount > kGlGroupIndices) {
    // A group that is merely too small for this batch stays open for smaller ones. It is marked
    // full when half a batch no longer fits: with a capacity of 1,000, when fewer than 500
    // vertices are left.
    MarkFullWhen(g, g->vertexCount + b->Capacity() / 2 > kGlGroupVertices ||
                        g->indexCount + b->indexCapacity / 2u > kGlGroupIndices);
    const TmqGlMeshGroup* old = g;
    const TmqGlMeshItem last = g->Items() > 0 ? g->items[g->Items() - 1] : TmqGlMeshItem{};
    const bool hasLast = g->Items() > 0;
    const uint16_t oldVertices = g->vertexCount;
    const int result = tmq_gl_SelectMeshGroup(engine, old->owner, old->value, old->Kind(), 1,
                                              needed < 1 ? static_cast<int32_t>(n) : needed, b->indexCount);
    if (result == kGlGroupNone) {
      ResetBatch(b);
      return 1;
    }
    g = scene->currentGroup;
    // The new group needs an item with the texture in use, or the indices would belong to no item
    // or to one with another texture. The copy starts empty at the new group's end. If its last
    // item already has the same slot, that item simply grows.
    if (hasLast) {
      const int items = g->Items();
      if (items == 0 || g->items[items - 1].slot != last.slot) {
        if (TmqGlMeshItem* item = AppendItem(g)) {
          *item = last;
          item->indexCount = 0;
          item->indexOffset = g->indexCount * 2u;
        }
      }
    }
    // Indices made relative to the old group address the new one.
    const uint16_t delta = static_cast<uint16_t>(g->vertexCount - oldVertices);
    for (uint32_t i = 0; i < b->indexCount; ++i) b->indices[i] = static_cast<uint16_t>(b->indices[i] + delta);
    if (n == 0) {
      ResetBatch(b);
      return 0;
    }
  }
  const uint32_t arrayBuffer = gl::Enum(c, gl_enum::kArrayBuffer),
                 elementBuffer = gl::Enum(c, gl_enum::kElementArrayBuffer);
  const uint32_t usage = gl::Enum(c, gl_enum::kDynamicDraw);
  // Storage is made once at the full size of a group, so later flushes only write behind what is
  // already there.
  if (g->vertexBuffer == 0) {
    gl::GenBuffers(c, 1, &g->vertexBuffer);
    gl::BindBuffer(c, arrayBuffer, g->vertexBuffer);
    gl::BufferData(c, arrayBuffer, kVertexBytes, nullptr, usage);
  }
  if (g->indexBuffer == 0) {
    gl::GenBuffers(c, 1, &g->indexBuffer);
    gl::BindBuffer(c, elementBuffer, g->indexBuffer);
    gl::BufferData(c, elementBuffer, kIndexBytes, nullptr, usage);
  }
  gl::BindBuffer(c, arrayBuffer, g->vertexBuffer);
  gl::BufferSubData(c, arrayBuffer, static_cast<intptr_t>(g->vertexCount) * sizeof(TmqGlVertex),
                    static_cast<intptr_t>(n) * sizeof(TmqGlVertex), b->vertices);
  gl::BindBuffer(c, elementBuffer, g->indexBuffer);
  gl::BufferSubData(c, elementBuffer, static_cast<intptr_t>(g->indexCount) * 2,
                    static_cast<intptr_t>(b->indexCount) * 2, b->indices);
  g->vertexCount = static_cast<uint16_t>(g->vertexCount + n);
  g->indexCount = static_cast<uint16_t>(g->indexCount + b->indexCount);
  if (g->Items() > 0)
    g->items[g->Items() - 1].indexCount = static_cast<uint16_t>(g->items[g->Items() - 1].indexCount + b->indexCount);
  // While a buffer is bound, GL reads array pointers as offsets into it, which would break drawing
  // from client arrays.
  gl::BindBuffer(c, arrayBuffer, 0);
  gl::BindBuffer(c, elementBuffer, 0);
  ResetBatch(b);
  return 0;
}

// Returns the item the caller has to fill in for the current texture. Null means that there is no
// group to fill, or that the last item already uses the current image slot and goes on growing.
TmqGlMeshItem* tmq_gl_NextMeshItem(TmqEngine* engine, TmqGlSceneParts* scene) {
  if (scene == nullptr || scene->currentGroup == nullptr) return nullptr;
  TmqGlMeshGroup* g = scene->currentGroup;
  const int n = g->Items();
  if (n == 0) return AppendItem(g);
  TmqGlMeshItem* last = &g->items[n - 1];
  // An item that received no triangles is reused rather than left as a gap in the table.
  if (last->indexCount == 0) {
    last->indexOffset = g->indexCount * 2u;
    return last;
  }
  if (last->slot == scene->images.current) return nullptr;
  if (n < kGlMeshItems) return AppendItem(g);
  MarkFullWhen(g, g->vertexCount > kItemRoomVertices || g->indexCount > kItemRoomIndices);
  if (tmq_gl_SelectMeshGroup(engine, g->owner, g->value, g->Kind(), 1, 0, 0) == kGlGroupNone) return nullptr;
  // The selection skipped groups with a full item table, so there is room for this item.
  return AppendItem(scene->currentGroup);
}

// Draws the groups of a key in a window's 3D view. The result is 0 if at least one was drawn, 1 if
// none was ready and -1 if the context, the scene or the window cannot be used.
int tmq_gl_DrawMeshGroup(TmqEngine* engine, uint32_t owner, uint32_t value, uint32_t kind, int32_t window) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlSceneParts* scene = AvailableScene(engine);
  auto* r = engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  if (c == nullptr || c->state == nullptr || scene == nullptr || r == nullptr || window < 0 ||
      window >= kMapWindowCount || r->windows[window].RenderKind() == 0 || r->windows[window].view == nullptr)
    return -1;
  TmqGlState* s = c->state;
  const bool es2 = tmq_gl_IsEs2(c);
  const uint32_t arrayBuffer = gl::Enum(c, gl_enum::kArrayBuffer),
                 elementBuffer = gl::Enum(c, gl_enum::kElementArrayBuffer);
  tmq_gl_Begin3DProjection(engine, 0);
  // The scene's camera works in mercator metres around the display centre; the
  // view's own metres are plain ground metres unless the view is a mercator one.
  double originX = 0, originY = 0;
  tmq_tile_DegToWebMercator(s->display.centreX / kTmqUnitsPerDegree, s->display.centreY / kTmqUnitsPerDegree, &originX,
                            &originY);
  bool drawn = false;
  for (TmqGlMeshGroup& g : scene->groups->groups) {
    if (g.owner == 0 || !SameKey(g, owner, value, kind) || g.vertexBuffer == 0 || g.indexBuffer == 0) continue;
    // Subtracted as doubles before the cast. Mercator metres reach about 20 million, where a float
    // can only step by 2, while the difference to a nearby centre stays small enough to be exact.
    const float t[3] = {static_cast<float>(g.origin[0] - originX), static_cast<float>(g.origin[1] - originY), 0.0f};
    if (es2) {
      float mv[16], mvp[16];
      tmq_gl_MatrixCopy(s->modelView, mv);
      tmq_gl_MatrixTranslate(t, mv);
      // mvp starts as the projection and receives the product with the translated model view; ES2
      // has no matrix stack, so the shader gets the result directly.
      tmq_gl_MatrixCopy(s->projection, mvp);
      tmq_gl_MatrixMultiply(mv, mvp);
      gl::UniformMatrix4fv(c, s->shader.mvpMatrix, 1, 0, mvp);
    } else {
      gl::PushMatrix(c);
      gl::Translatef(c, t[0], t[1], t[2]);
    }
    if ((g.flags & kGlGroupDepth) != 0)
      gl::Enable(c, gl::Enum(c, gl_enum::kDepthTest));
    else
      gl::Disable(c, gl::Enum(c, gl_enum::kDepthTest));
    gl::Enable(c, gl::Enum(c, gl_enum::kBlend));
    gl::BlendFunc(c, gl::Enum(c, gl_enum::kSrcAlpha), gl::Enum(c, gl_enum::kOneMinusSrcAlpha));
    for (int i = 0; i < g.Items(); ++i) {
      TmqGlMeshItem* item = &g.items[i];
      bool prepared = false;
      if (item->slot == nullptr) {
        PrepareItemTexture(engine, scene, g, item);
        prepared = true;
      }
      // A texture that could not be brought back costs only its own item; the others are still
      // drawn.
      if (item->slot == nullptr || item->indexCount == 0) continue;
      // Binding a texture may have unbound nothing, but preparing one may have used the buffers.
      gl::BindBuffer(c, arrayBuffer, g.vertexBuffer);
      gl::BindBuffer(c, elementBuffer, g.indexBuffer);
      // The pointers are byte offsets into the bound vertex buffer, so the buffers must be bound
      // before this call.
      tmq_gl_SetVertexArrays(c, sizeof(TmqGlVertex), reinterpret_cast<const void*>(0),
                             reinterpret_cast<const void*>(offsetof(TmqGlVertex, s)));
      const uint32_t clamp = gl_enum::kClampToEdge;
      tmq_gl_BindTextureOrColour(c, item->slot->texture.name, gl_enum::kLinearMipmapLinear, clamp, clamp, 1.0f);
      gl::DrawElements(c, gl::Enum(c, gl_enum::kTriangles), item->indexCount, gl::Enum(c, gl_enum::kUnsignedShort),
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(item->indexOffset)));
      // Marks the image as just used, so that it does not look older than the groups still drawing
      // with it.
      tmq_gl_StampImageSlot(scene, item->slot);
      // The slot was made current only to restore this item; leaving it set could make the next
      // mesh item take it for its own texture.
      if (prepared) scene->images.current = nullptr;
    }
    drawn = true;
    tmq_gl_ResetVertexArrays(c);
    gl::BindBuffer(c, arrayBuffer, 0);
    gl::BindBuffer(c, elementBuffer, 0);
    // Undoes the group's translation, so the next group starts from the scene's own matrix.
    if (es2)
      gl::UniformMatrix4fv(c, s->shader.mvpMatrix, 1, 0, s->mvp);
    else
      gl::PopMatrix(c);
    tmq_gl_StampWithClock(scene, &g.stamp);
  }
  // Pairs with the 3D projection begun above; the early return comes before that call, so both run
  // or neither does.
  tmq_gl_Begin2DProjection(engine);
  return drawn ? 0 : 1;
}
