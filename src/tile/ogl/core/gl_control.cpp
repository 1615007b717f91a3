// The control parameters of the GL side: each selector bit copies one checked
// group of the control record into the state, in a fixed order; the first
// failure ends the call and keeps the groups applied before it.
#include <algorithm>
#include <cstring>

#include "core/core_block.h"
#include "dal/data_path.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_textures.h"
#include "tile/render/frame_context.h"
#include "tile/renderer.h"

namespace {

// Changes the settings the GL side draws by, while it is running. Most groups are plain copies
// into TmqGlState, but some act at once: the model set releases the textures, lighting is applied
// to the context, changed building colours mark the renderer dirty, and tiling yields derived
// factors. tmq_gl_IsIdExcluded later reads the id list that one of the groups fills.
constexpr const char* kSource = "tmq_gl_Init";
constexpr const char* kFunction = "tmq_gl_SetContrlParam";
// 4 MiB, the smallest total memory budget accepted.
constexpr int32_t kMinimumBudget = 0x400000;
constexpr uint32_t kBuildingColoursDirty = 64;

int Fail(TmqGlState* s, int code, int line) {
  tmq_gl_SetError(s, code, line, kFunction, kSource);
  return code;
}

// Replaces just the bits under the mask, so groups sharing the options word leave each other's
// bits alone: options 1010 with 0101 under mask 0011 gives 1001.
void CopyOptionBits(TmqGlControlValues& v, uint32_t from, uint32_t mask) {
  v.options = (v.options & ~mask) | (from & mask);
}

}  // namespace

// Answers -1 for a listed id and 0 for any other, so the result works as a truth value.
int tmq_gl_IsIdExcluded(const TmqGlState* s, int32_t id) {
  const int n = std::min<int>(s->control.excludedCount, kGlExcludedIds);
  for (int i = 0; i < n; ++i)
    if (s->control.excluded[i] == id) return -1;
  return 0;
}

int tmq_gl_SetContrlParam(TmqEngine* engine, const TmqGlControlParams* p, uint32_t sel) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (c == nullptr || s == nullptr) return TMQ_GL_MISSING;
  if (p == nullptr) return Fail(s, TMQ_GL_MISSING, __LINE__);
  TmqGlControlValues& v = s->control;
  if (sel & TMQ_GL_SEL_WINDOW_FILTER) {
    if (p->windowFilter > 4) return Fail(s, TMQ_GL_BAD_VALUE, __LINE__);
    v.windowFilter = p->windowFilter;
  }
  if (sel & TMQ_GL_SEL_READ_BACK) {
    if (p->readBackFormat != 1 && p->readBackFormat != 2) return Fail(s, TMQ_GL_BAD_VALUE, __LINE__);
    v.readBackFormat = p->readBackFormat;
  }
  if (sel & TMQ_GL_SEL_TEXTURE_FILTER) {
    if (p->textureFilterMode < 0 || p->textureFilterMode > 6) return Fail(s, TMQ_GL_BAD_VALUE, __LINE__);
    // Modes from 2 up need the mipmap entry point; without it the old mode stays.
    if (p->textureFilterMode >= 2 && !gl::HasGenerateMipmap(c)) return Fail(s, TMQ_GL_NO_ENTRY, __LINE__);
    v.mipmapMode = p->textureFilterMode;
  }
  if (sel & TMQ_GL_SEL_LARGEST_SCALE) {
    if (p->largest3DScale < 1) return Fail(s, TMQ_GL_BAD_VALUE, __LINE__);
    v.largest3DScale = p->largest3DScale;
  }
  if (sel & TMQ_GL_SEL_BUFFER_OBJECTS) {
    if (p->bufferObjectsOn > 1) return Fail(s, TMQ_GL_BAD_VALUE, __LINE__);
    // The entry points are checked only for switching buffer objects on; switching off needs none.
    if (p->bufferObjectsOn == 1 && tmq_gl_CheckGlFuncPointsWith(c, true) != 0) return Fail(s, TMQ_GL_MISSING, __LINE__);
    v.bufferObjectsOn = p->bufferObjectsOn;
  }
  if (sel & TMQ_GL_SEL_SHADER_SOURCE) {
    const uint32_t source = p->options & kGlOptShaderSourceMask;
    if (source > 1) return Fail(s, TMQ_GL_BAD_VALUE, __LINE__);
    CopyOptionBits(v, p->options, kGlOptShaderSourceMask);
  }
  if (sel & TMQ_GL_SEL_CLASS_ROWS) {
    if (p->classRowCount > kGlClassRows) return Fail(s, TMQ_GL_FULL, __LINE__);
    v.classRowCount = p->classRowCount;
    std::memcpy(v.classRows, p->classRows, sizeof(v.classRows));
  }
  if (sel & TMQ_GL_SEL_BOTTOM_CUT) {
    // On a surface 480 high, distance 100 is stored as row 380, and 240 or more is refused. A
    // negative distance is stored unchanged instead of being turned into a row.
    if (p->bottomCutDistance >= s->surfaceHeight / 2) return Fail(s, TMQ_GL_OUT_OF_RANGE, __LINE__);
    v.bottomCutRow = p->bottomCutDistance >= 0 ? static_cast<int16_t>(s->surfaceHeight - p->bottomCutDistance)
                                               : p->bottomCutDistance;
  }
  if (sel & TMQ_GL_SEL_MEMORY_BUDGET) {
    if (p->memoryBudget < kMinimumBudget) return Fail(s, TMQ_GL_OUT_OF_RANGE, __LINE__);
    // The given budget covers textures and model buffers together. With 20,000,000 bytes in all
    // and 4,000,000 for buffers, textures get 16,000,000.
    s->textures.budget = static_cast<uint32_t>(p->memoryBudget) - s->buffers.budget;
  }
  if (sel & TMQ_GL_SEL_MODEL_SET) {
    // Acts only on a change, as the switch releases all textures and they must be loaded again.
    // Any value other than 1 is stored as set 2.
    if (p->modelSet != v.modelSet) {
      const int set = p->modelSet == 1 ? 1 : 2;
      tmq_dal_set_3d_area(set == 1 ? 0 : 1, 0);
      tmq_gl_ReleaseAllTextures(c);
      v.modelSet = set;
    }
  }
  if (sel & TMQ_GL_SEL_UI_READ_BACK) s->uiReadBack = p->uiReadBack;
  if (sel & TMQ_GL_SEL_DETAIL_RINGS) {
    if (p->ringCount > kGlDetailRings) return TMQ_GL_OUT_OF_RANGE;
    v.ringCount = p->ringCount;
    std::memcpy(v.rings, p->rings, sizeof(v.rings));
  }
  if (sel & TMQ_GL_SEL_LABEL_ROW) v.labelRowLimit = p->labelRowLimit;
  if (sel & TMQ_GL_SEL_RIBBON_WIDTH) v.ribbonWidth = p->ribbonWidth;
  if (sel & TMQ_GL_SEL_MODEL_LIFT) v.modelLift = p->modelLift;
  if (sel & TMQ_GL_SEL_FLUSH_THRESHOLD) v.flushThreshold = p->flushThreshold;
  if (sel & TMQ_GL_SEL_MODEL_LIGHTING) CopyOptionBits(v, p->options, kGlOptLightingMask);
  if (sel & TMQ_GL_SEL_LIGHTING) {
    // This group changes the values of the current light, not which light is used; another id is
    // refused before anything is written.
    if (p->light.id != s->light.id) return TMQ_GL_FULL;
    std::memcpy(s->lighting.globalAmbient, p->globalAmbient, 4);
    std::memcpy(s->lighting.materialAmbient, p->materialAmbient, 4);
    std::memcpy(s->lighting.materialDiffuse, p->materialDiffuse, 4);
    s->light = p->light;
    // Comes after the copies so that it can work with the new values. If it fails, they stay in
    // the state and the groups below are not applied.
    const int rc = tmq_gl_InitLightEffect(c, p->light.id);
    if (rc != 0) return rc;
  }
  if (sel & TMQ_GL_SEL_ROW_BANDS) {
    v.rowBandCount = static_cast<int16_t>(std::clamp<int>(p->rowBandCount, 0, kGlRowBands));
    std::memcpy(v.rowBands, p->rowBands, sizeof(v.rowBands));
  }
  if (sel & TMQ_GL_SEL_EXCLUDED) {
    // The state holds 64 ids; a larger count is cut to what the list can hold.
    const int16_t n = static_cast<int16_t>(std::clamp<int>(p->excludedCount, 0, kGlExcludedIds));
    // Only the first n ids are overwritten. Older ids beyond them stay in the array, but the new
    // count keeps tmq_gl_IsIdExcluded from reading them.
    v.excludedCount = n;
    std::memcpy(v.excluded, p->excluded, sizeof(int32_t) * static_cast<size_t>(n));
  }
  if (sel & TMQ_GL_SEL_WALL_TEXTURE) CopyOptionBits(v, p->options, kGlOptWallTextureMask);
  if (sel & TMQ_GL_SEL_BUILDING_SOURCE) CopyOptionBits(v, p->options, kGlOptBuildingSourceMask);
  if (sel & TMQ_GL_SEL_DEFERRED_DELETE) CopyOptionBits(v, p->options, kGlOptDeferredDelete);
  if (sel & TMQ_GL_SEL_PROFILING) CopyOptionBits(v, p->options, kGlOptProfilingMask);
  if (sel & TMQ_GL_SEL_TILING) {
    const TmqGlTiling& t = p->tiling;
    // All lengths and repeats are checked before the first write, so a refused tiling changes
    // nothing. The negated comparison also refuses NaN, and the lengths are divisors below.
    for (float length : t.lengths)
      if (!(length > 0.0f)) return TMQ_GL_INVALID;
    for (int16_t repeat : t.repeat)
      if (repeat <= 1) return TMQ_GL_INVALID;
    s->tiling = t;
    // A height of 150 percent is cut to 100, giving factor 1. The reciprocals are 16.16 numbers:
    // length 4 gives 0.25, stored as 16384.
    s->tiling.heightPercent = static_cast<int16_t>(std::clamp<int>(t.heightPercent, 0, 100));
    s->heightFactor = s->tiling.heightPercent * 0.01f;
    for (int i = 0; i < 6; ++i) s->reciprocals[i] = static_cast<int32_t>((1.0f / t.lengths[i]) * 65536.0f);
  }
  if (sel & TMQ_GL_SEL_BUILDING_COLOURS) {
    // Compared before the copy, since afterwards both would be equal. Setting the same colours
    // again does not mark the renderer dirty.
    if (std::memcmp(s->buildingColours, p->buildingColours, sizeof(s->buildingColours)) != 0 &&
        engine->rendererRecord != nullptr)
      tmq_tile_MarkDirty(static_cast<TmqTileRenderer*>(engine->rendererRecord), kBuildingColoursDirty);
    std::memcpy(s->buildingColours, p->buildingColours, sizeof(s->buildingColours));
  }
  if (sel & TMQ_GL_SEL_STENCIL) CopyOptionBits(v, p->options, kGlOptStencil);
  return TMQ_GL_OK;
}
