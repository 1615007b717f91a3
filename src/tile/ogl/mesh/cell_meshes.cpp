// Cell meshes of the overlay layer's lines in the mesh groups.
#include "tile/ogl/mesh/cell_meshes.h"

#include <vector>

#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/mesh/line_mesh.h"
#include "tile/ogl/mesh/mesh_groups.h"
#include "tile/ogl/texture/image_cache.h"
#include "tile/ogl/texture/line_textures.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/view/mercator.h"

namespace {

// Caches the lines of a map cell in mesh groups found by cell, scale and kind, where day is kind
// 32 and night 33. A mesh is made by opening a recording, adding lines and closing it; only one
// recording can be open at a time, and its state lives in the scene. Lines go into the scene's
// current group. A failure on the way sets a flag that lasts until the close, which then frees the
// groups instead of stamping them. Drawing looks the groups up again and drops them when their
// data stamp no longer matches.
uint32_t KindOf(int night) { return kGlCellMeshKind + (night != 0 ? 1u : 0u); }

// Null without a scene or without usable mesh groups, which the callers report as -1.
TmqGlSceneParts* GroupScene(const TmqEngine* engine) {
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  return tmq_gl_MeshGroupsAvailable(scene) ? scene : nullptr;
}

// Whether a group of the key was built from other data than `dataStamp`'s.
bool BuiltFromOtherData(const TmqGlSceneParts* scene, uint32_t cell, uint32_t scale, uint32_t kind,
                        uint32_t dataStamp) {
  // Several groups can share one key, and a single one with another stamp condemns the whole mesh.
  for (const TmqGlMeshGroup& g : scene->groups->groups)
    if (g.owner == cell && g.value == scale && g.Kind() == kind && g.dataStamp != dataStamp) return true;
  return false;
}

}  // namespace

int tmq_gl_DrawCellMesh(TmqEngine* engine, uint32_t cell, int32_t scale, int night, uint32_t dataStamp,
                        int32_t window) {
  const TmqGlSceneParts* scene = GroupScene(engine);
  if (scene == nullptr) return -1;
  const uint32_t kind = KindOf(night);
  if (!tmq_gl_HasMeshGroup(engine, cell, static_cast<uint32_t>(scale), kind)) return kGlCellMeshNone;
  // The cell's data was replaced since its mesh was built: built again.
  if (BuiltFromOtherData(scene, cell, static_cast<uint32_t>(scale), kind, dataStamp)) {
    // All groups of the key go together, so no part of the old mesh is left beside a new one. The
    // caller gets the same answer as for a cell never recorded.
    tmq_gl_FreeMeshGroupsOf(engine, cell, static_cast<uint32_t>(scale), kind);
    return kGlCellMeshNone;
  }
  // A drawing error returns before the groups are touched, so their time of last use is not
  // renewed.
  const int rc = tmq_gl_DrawMeshGroup(engine, cell, static_cast<uint32_t>(scale), kind, window);
  if (rc < 0) return rc;
  // A cell without lines keeps its empty group, stamped like the others.
  tmq_gl_TouchMeshGroups(engine, cell, static_cast<uint32_t>(scale), kind);
  return 0;
}

int tmq_gl_BeginCellMesh(TmqEngine* engine, uint32_t cell, int32_t scale, int night, TmqMapPoint reference,
                         uint32_t dataStamp) {
  TmqGlSceneParts* scene = GroupScene(engine);
  const TmqGlState* s = tmq_gl_StateOf(engine);
  if (scene == nullptr || s == nullptr || scene->cellMesh.active) return -1;
  const float metresPerPixel = s->display.worldUnitsPerPixel[0];
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(metresPerPixel > 0)) return -1;
  const uint32_t kind = KindOf(night);
  // What a recording left that was not kept goes first: the mesh starts empty.
  tmq_gl_FreeMeshGroupsOf(engine, cell, static_cast<uint32_t>(scale), kind);
  // The pointer may still refer to a group just freed, so it is cleared before a new one is
  // selected.
  scene->currentGroup = nullptr;
  if (tmq_gl_SelectMeshGroup(engine, cell, static_cast<uint32_t>(scale), kind, 0, 0, 0) == kGlGroupNone)
    return kGlCellMeshNone;
  // The origin has to be set before it is read back below: the recorded points are taken relative
  // to the group's own origin, not to the reference passed in.
  tmq_gl_SetMeshGroupOrigin(engine, reference.x, reference.y);
  TmqGlCellMeshRecording& rec = scene->cellMesh;
  // Starting from a fresh record also clears the failed flag of an earlier recording.
  rec = TmqGlCellMeshRecording{};
  rec.cell = cell;
  rec.scale = scale;
  rec.kind = kind;
  rec.dataStamp = dataStamp;
  rec.origin[0] = scene->currentGroup->origin[0];
  rec.origin[1] = scene->currentGroup->origin[1];
  rec.metresPerPixel = metresPerPixel;
  rec.active = true;
  return 0;
}

int tmq_gl_EndCellMesh(TmqEngine* engine, uint32_t cell, int32_t scale, int discard) {
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  if (scene == nullptr) return -1;
  TmqGlCellMeshRecording& rec = scene->cellMesh;
  // Cell and scale must match the open recording. The night variant is not asked for, as the
  // recording holds its kind.
  if (!rec.active || rec.cell != cell || rec.scale != scale) return -1;
  const bool drop = discard != 0 || rec.failed;
  // Copied out first, because the reset on the next line wipes them.
  const uint32_t kind = rec.kind, dataStamp = rec.dataStamp;
  rec = TmqGlCellMeshRecording{};
  scene->currentGroup = nullptr;
  if (drop) {
    tmq_gl_FreeMeshGroupsOf(engine, cell, static_cast<uint32_t>(scale), kind);
    return 1;
  }
  // The stamp goes on every group of the key, since a mesh may span several and
  // tmq_gl_DrawCellMesh drops it if even one differs.
  for (TmqGlMeshGroup& g : scene->groups->groups)
    if (g.owner == cell && g.value == static_cast<uint32_t>(scale) && g.Kind() == kind) g.dataStamp = dataStamp;
  tmq_gl_TouchMeshGroups(engine, cell, static_cast<uint32_t>(scale), kind);
  return 0;
}

int tmq_gl_FreeCellMeshes(TmqEngine* engine) {
  TmqGlSceneParts* scene = GroupScene(engine);
  if (scene == nullptr) return -1;
  // A recording open now keeps nothing.
  if (scene->cellMesh.active) scene->cellMesh.failed = true;
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  for (TmqGlMeshGroup& g : scene->groups->groups) {
    if (g.owner == 0 || (g.Kind() != KindOf(0) && g.Kind() != KindOf(1))) continue;
    // With the pointer cleared, a line recorded later is refused instead of being written into a
    // freed group.
    if (scene->currentGroup == &g) scene->currentGroup = nullptr;
    tmq_gl_FreeMeshGroup(c, &g);
  }
  return 0;
}

bool tmq_gl_CellMeshRecording(const TmqEngine* engine) {
  const TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  return scene != nullptr && scene->cellMesh.active;
}

void tmq_gl_RefuseCellMesh(TmqEngine* engine) {
  // Only sets the flag: the groups filled so far stay until tmq_gl_EndCellMesh frees them, and
  // further lines are turned away.
  if (TmqGlSceneParts* scene = tmq_gl_SceneOf(engine); scene != nullptr && scene->cellMesh.active)
    scene->cellMesh.failed = true;
}

int tmq_gl_RecordCellMeshLine(TmqEngine* engine, const TmqMapPoint* points, int32_t count, uint32_t fill,
                              uint32_t border, int32_t lineWidth, int32_t borderWidth) {
  TmqGlSceneParts* scene = tmq_gl_SceneOf(engine);
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  if (scene == nullptr || c == nullptr || !scene->cellMesh.active || points == nullptr) return -1;
  TmqGlCellMeshRecording& rec = scene->cellMesh;
  // Without a group the builder would draw at once, in metres under the
  // screen projection: the line waits for the direct drawing instead.
  if (rec.failed || scene->currentGroup == nullptr) {
    rec.failed = true;
    return kGlCellMeshNone;
  }
  // Fewer than two points make no line, which is not a failure. The test also keeps a negative
  // count away from the size computed below.
  if (count < 2) return 0;
  std::vector<float> metres(2 * static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    double x = 0, y = 0;
    tmq_tile_DegToWebMercator(points[i].x / kTmqUnitsPerDegree, points[i].y / kTmqUnitsPerDegree, &x, &y);
    // The subtraction is done in double before narrowing. At 13,000,250.3 m a float can only step
    // by whole metres, but relative to an origin at 13,000,000 the value is 250.3 and keeps its
    // fraction.
    metres[2 * i] = static_cast<float>(x - rec.origin[0]);
    metres[2 * i + 1] = static_cast<float>(y - rec.origin[1]);
  }
  TmqGlTexture texture;
  TmqGlLineStyle style;
  int result = tmq_gl_PrepareLineProfileTexture(engine, fill, border, lineWidth, borderWidth, &texture, &style);
  // The profile is prepared in pixels and scaled afterwards: a width of 6 at 2.5 metres per pixel
  // becomes 15 metres. The result is fixed at the scale the recording began with.
  if (result == 0) {
    // The widths and the caps' steps in the points' units, metres.
    style.lineWidth *= rec.metresPerPixel;
    style.capStep *= rec.metresPerPixel;
    result = tmq_gl_BuildLineMesh(engine, c, metres.data(), nullptr, count, nullptr, nullptr, &texture, &style, 0,
                                  kGlLineFloat2, 1, 1);
  }
  // Runs whether or not the preparation or the build succeeded.
  tmq_gl_FinishImageUse(engine, &texture, 1);
  if (scene->currentGroup == nullptr) rec.failed = true;  // dropped for want of a group
  if (result != 0) return result;
  // The line itself raised no error, but a mesh that lost its group cannot be kept, so the caller
  // is told to draw directly.
  return rec.failed ? kGlCellMeshNone : 0;
}
