// Start-up, default state, lights, re-initialisation and teardown of the GL side.
#include <cstring>
#include <new>

#include "core/core_block.h"
#include "tile/ogl/core/gl_buffers.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_textures.h"
#include "tile/ogl/mesh/cell_meshes.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/render/frame_context.h"
#include "tile/renderer.h"

namespace {

// Brings the GL side of a renderer up, gives it its default state, tears it down and rebuilds it
// after the GL context was replaced. tmq_gl_Init constructs the shared TmqGlState behind the
// context, builds the ES 2 program, loads the defaults, starts the 2D interface and then hooks
// itself into the tile renderer. tmq_gl_ReInit runs tmq_gl_Free, asks the wrapper for a new
// context and loads program and defaults again. Defaults and light go to uniforms on ES 2 and to
// fixed-function calls otherwise, so on ES 2 the program has to be current before either is set.
constexpr const char* kSource = "tmq_gl_Init";
// Colour bytes are divided by 256 and not by 255, so a full byte of 255 gives 0.99609375 and never
// quite 1.0.
constexpr float kByte = 1.0f / 256.0f;
constexpr int32_t kFixedOne = 0x10000;
constexpr uint32_t kDefaultBufferBudget = 0x200000;
constexpr uint32_t kDefaultTextureBudget = 0x1200000;
constexpr uint32_t kRefreshAll = 0x7FFFFFFF;

TmqTileRenderer* RendererOf(const TmqEngine* e) { return static_cast<TmqTileRenderer*>(e->rendererRecord); }

// Goes to 16.16 fixed point and cuts off the remainder towards zero: 0.5 gives 32768 and 1.0 gives
// 65536.
int32_t ToFixed(float v) { return static_cast<int32_t>(v * 65536.0f); }

void ColourFloats(const uint8_t c[4], float out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = c[i] * kByte;
}

int ExcludedIdHook(TmqEngine* engine, int32_t id) { return tmq_gl_FindExcludedId(engine, id); }
int RevisionHook(TmqEngine* engine, TmqRevisedPosition* out) { return tmq_gl_GetRouteReviseInfo(engine, out); }

// Map data, received data or the route changed: the overlay's cell meshes
// and the map scene's objects made from them are built anew.
void ReleaseObjectsHook(TmqEngine* engine, uint32_t mask) {
  if ((mask & (kGlDirtyMapData | kGlDirtyReceivedData)) != 0) tmq_gl_FreeCellMeshes(engine);
  tmq_gl_ReleaseMapSceneData(engine, mask);
}

}  // namespace

// The state is counted in because tmq_gl_Init constructs it at c + 1; a block of the context's
// size alone would be overrun there.
uint32_t tmq_gl_ContextBytes() { return static_cast<uint32_t>(sizeof(TmqGlContext) + sizeof(TmqGlState)); }

void tmq_gl_InitCameraRecord(TmqGlCameraRecord* r) {
  *r = TmqGlCameraRecord{};
  r->one = 1;
  r->factors[0] = r->factors[1] = 65536.0f;
}

// The ambient and material colours are sent before the light id is checked, so a call that returns
// TMQ_GL_BAD_VALUE has already changed them. On ES 2 the colours go out as three components and
// their alpha is dropped.
int tmq_gl_InitLightEffect(TmqGlContext* c, uint32_t lightId) {
  TmqGlState* s = c->state;
  const bool es2 = tmq_gl_IsEs2(c);
  float v[4];
  const uint32_t frontAndBack = gl::Enum(c, gl_enum::kFrontAndBack);
  ColourFloats(s->lighting.globalAmbient, v);
  if (es2)
    gl::Uniform3f(c, s->shader.globalAmbient, v[0], v[1], v[2]);
  else
    gl::LightModelfv(c, gl::Enum(c, gl_enum::kLightModelAmbient), v);
  ColourFloats(s->lighting.materialAmbient, v);
  if (es2)
    gl::Uniform3f(c, s->shader.frontMatAmbient, v[0], v[1], v[2]);
  else
    gl::Materialfv(c, frontAndBack, gl::Enum(c, gl_enum::kAmbient), v);
  ColourFloats(s->lighting.materialDiffuse, v);
  if (es2)
    gl::Uniform3f(c, s->shader.frontMatDiffuse, v[0], v[1], v[2]);
  else
    gl::Materialfv(c, frontAndBack, gl::Enum(c, gl_enum::kDiffuse), v);
  // The state holds one light, and its id must be the one asked for; the colours below are read
  // from that record.
  if (s->light.id != lightId) {
    tmq_gl_SetError(s, TMQ_GL_BAD_VALUE, __LINE__, "tmq_gl_InitLightEffect", kSource);
    return TMQ_GL_BAD_VALUE;
  }
  const TmqGlLight& l = s->light;
  const uint32_t light = gl::Enum(c, lightId);
  ColourFloats(l.ambient, v);
  if (es2)
    gl::Uniform3f(c, s->shader.lightAmbient, v[0], v[1], v[2]);
  else
    gl::Lightfv(c, light, gl::Enum(c, gl_enum::kAmbient), v);
  ColourFloats(l.diffuse, v);
  if (es2)
    gl::Uniform3f(c, s->shader.lightDiffuse, v[0], v[1], v[2]);
  else
    gl::Lightfv(c, light, gl::Enum(c, gl_enum::kDiffuse), v);
  // The specular colour is sent on the fixed-function path alone; the ES 2 path has no uniform for
  // it here.
  if (!es2) {
    ColourFloats(l.specular, v);
    gl::Lightfv(c, light, gl::Enum(c, gl_enum::kSpecular), v);
    gl::Enable(c, light);
    // Fixed-function GL transforms a light position by the model-view matrix current at the call,
    // so the matrix loaded at this moment matters. The ES 2 branch passes the three numbers
    // through unchanged.
    const float position[4] = {l.position[0], l.position[1], l.position[2], 0.0f};  // directional
    gl::Lightfv(c, light, gl::Enum(c, gl_enum::kPosition), position);
  } else {
    gl::Uniform3f(c, s->shader.lightPosition, l.position[0], l.position[1], l.position[2]);
  }
  return TMQ_GL_OK;
}

// Writes the defaults into the state and into GL together, both at start-up and after a
// re-initialisation, so settings a host made in these fields are lost on the latter. The surface
// size must already be in the state, since the cut row, bands and viewport derive from it.
void tmq_gl_SetDefaultState(TmqGlContext* c) {
  TmqGlState* s = c->state;
  const bool es2 = tmq_gl_IsEs2(c);
  TmqGlControlValues& v = s->control;
  v.windowFilter = 2;
  v.readBackFormat = 2;
  v.mipmapMode = 0;
  if (!es2) v.bufferObjectsOn = 0;
  v.labelRowLimit = 100;
  v.largest3DScale = 10000;
  v.ringCount = 2;
  // Each ring packs two numbers, one in the low six bits and one from bit 6 up; the second ring is
  // 200 * 64 + 2 = 12802.
  v.rings[0] = 1u | (16383u << 6);
  v.rings[1] = 2u | (200u << 6);
  // A surface 480 rows high gives 440; one of fewer than 40 rows gives a negative row.
  v.bottomCutRow = static_cast<int16_t>(s->surfaceHeight - 40);
  v.excludedCount = 0;
  v.rowBandCount = 1;
  v.rowBands[0] = s->surfaceHeight;
  v.classRowCount = 1;
  v.classRows[0] = TmqGlClassRow{7, s->surfaceHeight};
  v.flushThreshold = 0xA0000;
  v.ribbonWidth = 2.4f;
  v.modelLift = 0.05f;
  v.options &= ~kGlOptLightingMask;

  s->lighting = TmqGlLighting{{255, 255, 255, 255}, {90, 90, 90, 255}, {192, 192, 192, 192}};
  s->tiling = TmqGlTiling{{32, 32, 16, 16}, 100, {4.0f, 3.5f, 4.0f, 4.0f, 4.0f, 4.0f}};
  s->heightFactor = 1.0f;
  // These are the 16.16 reciprocals of the six factors at the end of the tiling defaults: 65536 /
  // 4.0 = 16384 = 0x4000 and 65536 / 3.5 = 18724 after truncation. Change both lists together.
  const int32_t reciprocals[6] = {0x4000, 18724, 0x4000, 0x4000, 0x4000, 0x4000};
  std::memcpy(s->reciprocals, reciprocals, sizeof(reciprocals));
  const uint8_t colours[3][4] = {{230, 230, 230, 204}, {204, 204, 204, 204}, {179, 179, 179, 204}};
  std::memcpy(s->buildingColours, colours, sizeof(colours));
  s->colour[0] = s->colour[1] = s->colour[2] = 0.5f;
  s->colour[3] = 1.0f;
  s->buffers.budget = kDefaultBufferBudget;
  s->textures.budget = kDefaultTextureBudget;

  if (es2) {
    gl::ClearColor(c, 1.0f, 1.0f, 1.0f, 1.0f);
    gl::Uniform4f(c, s->shader.color, 0.5f, 0.5f, 0.5f, 1.0f);
  } else {
    gl::ClearColorx(c, kFixedOne, kFixedOne, kFixedOne, kFixedOne);
    gl::Color4x(c, ToFixed(s->colour[0]), ToFixed(s->colour[1]), ToFixed(s->colour[2]), ToFixed(s->colour[3]));
  }
  gl::Enable(c, gl::Enum(c, gl_enum::kDepthTest));
  // With less-or-equal, a fragment at the same depth as an earlier one still passes, so coplanar
  // geometry drawn later covers what lies there.
  gl::DepthFunc(c, gl::Enum(c, gl_enum::kLequal));
  gl::Enable(c, gl::Enum(c, gl_enum::kCullFace));
  gl::CullFace(c, gl::Enum(c, gl_enum::kBack));
  // The blend function is set while blending is off, so drawing code that enables blending gets
  // ordinary alpha blending without setting it again.
  gl::BlendFunc(c, gl::Enum(c, gl_enum::kSrcAlpha), gl::Enum(c, gl_enum::kOneMinusSrcAlpha));
  gl::Disable(c, gl::Enum(c, gl_enum::kBlend));
  if (!es2) {
    // Capabilities of the fixed-function pipeline only (ES 2.0 refuses them).
    gl::Disable(c, gl::Enum(c, gl_enum::kAlphaTest));
    gl::Disable(c, gl::Enum(c, gl_enum::kFog));
  }
  gl::Disable(c, gl::Enum(c, gl_enum::kDither));
  gl::Disable(c, gl::Enum(c, gl_enum::kStencilTest));
  if (!es2) gl::Disable(c, gl::Enum(c, gl_enum::kLighting));

  // tmq_gl_ProjectPoint gets its viewport from this copy in the state, so the copy and the GL
  // viewport have to change together.
  s->viewport = TmqGlViewport{0, 0, s->surfaceWidth, s->surfaceHeight};
  gl::Viewport(c, 0, 0, s->surfaceWidth, s->surfaceHeight);
  // The result is dropped on purpose of clearing: reading the error takes a pending code out of
  // GL, so a later check does not report it as its own.
  gl::GetError(c);

  // The light record is filled first because tmq_gl_InitLightEffect compares its id and reads its
  // colours.
  s->light = TmqGlLight{
      gl_enum::kLight0, {2.0f, 0.5f, 2.0f}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
  tmq_gl_InitLightEffect(c, gl_enum::kLight0);

  v.options &= ~kGlOptProfilingMask;
  for (TmqGlStageTimer& t : s->timers) t.minimum = kGlTimerMinimumReset;
  const uint16_t distances[4] = {100, 100, 250, 20};
  std::memcpy(s->placement.distances, distances, sizeof(distances));
  s->placement.word |= kGlPlacementOn;
}

namespace {
// The ES 2 program, from the shader binaries the wrapper put into the context
// when it gave any (its binary-shader byte 1), else from the built-in sources,
// made current. The shader-source bits follow the wrapper's choice: the
// binaries are the wrapper's alone, so a host's bits asking for binaries the
// wrapper did not give are not taken.
int BuildProgram(TmqGlContext* c) {
  TmqGlState* s = c->state;
  // The mask is cleared before the new value goes in, so no older choice survives: binaryShaders
  // of 1 leaves 0 there, any other value leaves 1.
  s->control.options = (s->control.options & ~kGlOptShaderSourceMask) | (c->binaryShaders == 1 ? 0u : 1u);
  const int rc = tmq_gl_ShaderInit(c, &s->shader);
  if (rc != 0) return rc;
  // Uniform calls act on the current program, so the defaults set after this need it to be in use.
  gl::UseProgram(c, static_cast<uint32_t>(s->shader.program));
  return TMQ_GL_OK;
}
}  // namespace

// The steps that can fail come before the renderer is hooked up and ready is set, so on a failed
// first start the renderer gets no pointers into this side.
int tmq_gl_Init(TmqEngine* engine) {
  if (engine == nullptr || engine->glContext == nullptr || engine->rendererRecord == nullptr) return TMQ_GL_MISSING;
  TmqGlContext* c = engine->glContext;
  TmqTileRenderer* r = RendererOf(engine);
  if (c->funcs.slot[kGlSlotReInit] == nullptr) return TMQ_GL_MISSING;  // no state to record it in yet
  // Placement new: the state lives inside the context's block and must not be deleted by itself. A
  // repeated call finds the state there and keeps it.
  if (c->state == nullptr) c->state = new (c + 1) TmqGlState{};
  TmqGlState* s = c->state;
  s->surfaceWidth = c->surfaceWidth;
  s->surfaceHeight = c->surfaceHeight;
  s->error.set = 0;
  // A surface of 800 x 480 gives 1.667; a height of 0 gives 1 and avoids the division.
  s->camera.aspect = s->surfaceHeight != 0 ? static_cast<float>(s->surfaceWidth) / s->surfaceHeight : 1.0f;
  s->fixedToFloat = 1.0f / 65536.0f;
  const int check = tmq_gl_CheckGlFuncPoints(c);
  if (check != 0) return check;
  if (c->mode != kGlModeHooks && c->mode != kGlModePlain) {
    tmq_gl_SetError(s, TMQ_GL_BAD_VALUE, __LINE__, "tmq_gl_Init", kSource);
    return TMQ_GL_BAD_VALUE;
  }
  if (tmq_gl_IsEs2(c)) {
    const int rc = BuildProgram(c);
    if (rc != 0) return rc;
  }
  tmq_gl_InitCameraRecord(&s->cameraRecord);
  tmq_gl_SetDefaultState(c);
  const uint32_t glMode = r->renderMode & 3u;
  // Only the low two bits of renderMode count: 1 and 3 give sharing mode 1, 2 gives 2 and 0 gives
  // 0. A renderMode of 6 has low bits 2, which also turns the stencil option on at the end.
  s->ui.sharingMode = glMode == 1 || glMode == 3 ? 1 : glMode == 2 ? 2 : 0;
  const int ui = tmq_gl_Init2DUIRender(engine);
  if (ui != 0) return ui;
  r->glHooks.readBack = &tmq_gl_GetAndBlendGLBuffer;
  r->glHooks.excludedId = &ExcludedIdHook;
  r->glHooks.routeRevision = &RevisionHook;
  r->glHooks.releaseObjects = &ReleaseObjectsHook;
  r->flagWord |= kRendererGlPresent;
  tmq_gl_FillLabelOps(&s->labelOps, engine);
  // The renderer borrows a pointer into the state, so it is valid just as long as the context's
  // block.
  r->glLabelOps = &s->labelOps.ops;
  s->deletes.deferral = 0;
  s->control.options &= ~kGlOptDeferredDelete;
  s->deletes.pending = 0;
  s->ready = 1;
  if (glMode == 2)
    s->control.options |= kGlOptStencil;
  else
    s->control.options &= ~kGlOptStencil;
  return TMQ_GL_OK;
}

// The flag ready is left as it was, and tmq_gl_ReInit depends on that: it does not set the flag
// again, and tmq_gl_GetRouteReviseInfo refuses to work without it.
int tmq_gl_Free(TmqEngine* engine) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (c == nullptr || s == nullptr) return TMQ_GL_MISSING;
  tmq_gl_Release2DUIRender(engine);
  if (s->ready == 1) {
    tmq_gl_ReleaseAllTextures(c);
    tmq_gl_ClearModels(c);
    tmq_gl_DeleteAllVBOs(c);
    if (engine->rendererRecord != nullptr) tmq_tile_RefreshGlObjects(RendererOf(engine), kRefreshAll);
    // The flush follows the releases so that deletes they queued still go out before the wrapper's
    // release function runs.
    tmq_gl_FlushContextDeletes(c);
    if (tmq_gl_IsEs2(c) && s->shader.program > 0) {
      gl::DeleteProgram(c, static_cast<uint32_t>(s->shader.program));
      s->shader.program = 0;
    }
  }
  // Last, because the deletes above need a GL context. tmq_gl_ReInit reads the state after this
  // returns, so the release function must leave the block in place.
  if (TmqGlProc p = c->funcs.slot[kGlSlotRelease]) reinterpret_cast<TmqGlReleaseFn>(p)(c);
  return TMQ_GL_OK;
}

int tmq_gl_ReInit(TmqEngine* engine) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  const int freed = tmq_gl_Free(engine);
  if (freed != 0) return freed;  // nothing to record it in
  TmqGlState* s = c->state;
  const TmqGlProc hook = c->funcs.slot[kGlSlotReInit];
  const int rc = hook != nullptr ? reinterpret_cast<TmqGlReInitFn>(hook)(c) : TMQ_GL_MISSING;
  if (rc != 0) {
    tmq_gl_SetError(s, rc, __LINE__, "tmq_gl_ReInit", kSource);
    return rc;
  }
  if (tmq_gl_IsEs2(c) && s->shader.program <= 0) {
    // The teardown deleted the program; a wrapper that rebuilt its GL context
    // keeps nothing of the old one, so the program is built again.
    const int shader = BuildProgram(c);
    if (shader != 0) return shader;
  }
  tmq_gl_SetDefaultState(c);
  return TMQ_GL_OK;
}

// Returns 0 for an excluded id and -1 for one that is not. Just the low 16 bits are compared, so
// 0x10005 matches an excluded 5.
int tmq_gl_FindExcludedId(TmqEngine* engine, int32_t id) {
  const TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr) return TMQ_GL_MISSING;
  const int16_t key = static_cast<int16_t>(id & 0xFFFF);
  for (int i = 0; i < s->control.excludedCount && i < kGlExcludedIds; ++i)
    if (s->control.excluded[i] == key) return 0;
  return -1;
}

// TMQ_GL_OK alone does not promise a position: the caller must also test out->valid, which is
// cleared first and set once the revision record, read after the query has run, proves valid.
int tmq_gl_GetRouteReviseInfo(TmqEngine* engine, TmqRevisedPosition* out) {
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (s == nullptr || out == nullptr) return TMQ_GL_MISSING;
  out->valid = 0;
  if (s->ready != 1) return TMQ_GL_BAD_VALUE;
  // Without the road models' revision query nothing is revised.
  const int result = s->revisionQuery != nullptr ? s->revisionQuery(engine) : TMQ_GL_BAD_VALUE;
  if (result != 0) return result;
  if (s->revision.valid != 0) {
    out->state = s->revision.rangeState;
    out->heading = s->revision.heading;
    out->x = s->revision.x;
    out->y = s->revision.y;
    out->height = s->revision.height;
    out->valid = 1;
  }
  return TMQ_GL_OK;
}
