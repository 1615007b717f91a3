// Vertex batches and mesh groups of the GL map. Triangles of 20-byte vertices
// are collected in a batch and either drawn at once from client arrays or
// appended to the current mesh group: a vertex and an index buffer object
// holding the geometry of one owner, cut into draw items (one per texture
// run), drawn again in later frames without rebuilding. Groups are keyed by
// (owner, value, kind), stamped with the image use clock and evicted least
// recently used when all 256 are taken.
#pragma once

#include <cstdint>

struct TmqEngine;
struct TmqGlContext;
struct TmqGlMeshGroup;
struct TmqGlMeshItem;
struct TmqGlSceneParts;
struct TmqGlVertex;
struct TmqGlVertexBatch;

// Results of the group selection.
inline constexpr int kGlGroupFound = 0;
inline constexpr int kGlGroupStarted = -1;
inline constexpr int kGlGroupNone = 1;

int tmq_gl_SelectMeshGroup(TmqEngine* engine, uint32_t owner, uint32_t value, uint32_t kind, int skipFull,
                           int32_t vertices, int32_t indices);
// Stamps every group of the key and clears the current group; -1 without mesh groups.
int tmq_gl_TouchMeshGroups(TmqEngine* engine, uint32_t owner, uint32_t value, uint32_t kind);
// The current group's origin (kept once set): map units to mercator metres; -1 without a group.
int tmq_gl_SetMeshGroupOrigin(TmqEngine* engine, int32_t x, int32_t y);
// 0 when a group of the key was drawn, 1 when none matched, -1 without mesh groups.
int tmq_gl_DrawMeshGroup(TmqEngine* engine, uint32_t owner, uint32_t value, uint32_t kind, int32_t window);
int tmq_gl_FreeMeshGroup(TmqGlContext* context, TmqGlMeshGroup* group);
int tmq_gl_FreeAllMeshGroups(TmqEngine* engine);
// Whether a group of the key is taken (filled or not); false without mesh groups.
bool tmq_gl_HasMeshGroup(const TmqEngine* engine, uint32_t owner, uint32_t value, uint32_t kind);
// Frees every group of the key (the current group too when it is one of them).
void tmq_gl_FreeMeshGroupsOf(TmqEngine* engine, uint32_t owner, uint32_t value, uint32_t kind);
// Indices are relative to the batch (and the current group) when `relative` is set.
void tmq_gl_AppendToVertexBatch(TmqEngine* engine, TmqGlSceneParts* scene, TmqGlVertexBatch* batch,
                                const TmqGlVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                                int32_t indexCount, int relative);
// 0, or 1 when the batch was dropped for want of a group.
int tmq_gl_FlushVertexBatch(TmqEngine* engine, TmqGlSceneParts* scene, TmqGlVertexBatch* batch, int32_t needed);
// The draw item to fill for the current image slot, or null when the last item goes on or no group is left.
TmqGlMeshItem* tmq_gl_NextMeshItem(TmqEngine* engine, TmqGlSceneParts* scene);
// Mesh groups are available: a scene with its group table and buffer objects allowed.
bool tmq_gl_MeshGroupsAvailable(const TmqGlSceneParts* scene);
