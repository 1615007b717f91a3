// The GL facade: the HMI's door to the GL renderer. Every operation answers
// for the engine of the running context; the locked table serialises the GL
// calls with the core worker.
#include "ui/gl/gl_facade.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "core/failing_slot.h"
#include "core/module_hooks.h"
#include "dal/data_path.h"
#include "platform/script.h"
#include "tile/ogl.h"
#include "tile/renderer.h"

namespace {

constexpr int32_t kGlLargestScale = 10000;  // the GL core's own default of the coarsest scale GL draws
// Window filter 3: GL draws the map windows of every projection, flat,
// rotated and tilted.
constexpr uint8_t kGlAllWindows = 3;
using ControlFn = int (*)(const TmqGlControlParams*, uint32_t);

TmqGlTextureHooks g_textureHooks{};  // set and read as one record
TmqGlMessage g_message{};            // the held GL message

TmqEngine* Engine() { return tmq_hc_GetEngine(); }

bool GlOn() {
  const TmqCore* core = tmq_hc_GetCore();
  TmqEngine* e = Engine();
  return core != nullptr && (core->flags & TMQ_CORE_GL_ACTIVE) != 0 && e != nullptr && e->glContext != nullptr;
}

int SetControlParam(const TmqGlControlParams* record, uint32_t selector) {
  const TmqCore* core = tmq_hc_GetCore();
  if (core == nullptr || core->state == nullptr) return kGlFacadeNoState;
  if (record == nullptr || !GlOn()) return kGlFacadeBadArgument;
  return tmq_gl_SetContrlParam(Engine(), record, selector);
}
int GetLastError(int32_t* code, int32_t* line, char* second, char* name, int32_t length) {
  return tmq_gl_GetLastError(Engine(), code, line, second, name, length);
}
int GetProfileStats(TmqGlStageTimer* out) { return tmq_gl_GetProfileStats(Engine(), out); }
int Draw2DUI(int32_t count, const TmqGlUiElement* elements) { return tmq_gl_Draw2DUI(Engine(), count, elements); }
int ReleaseContext() { return tmq_gl_ReleaseContext(Engine()); }
int ClearSurface(int32_t) { return tmq_gl_ClearSurface(Engine()); }
int ReInit() { return tmq_gl_ReInit(Engine()); }
int GetInfoString(uint8_t* buffer, int32_t length) { return tmq_gl_GetInfoString(Engine(), buffer, length); }
int FlushTextureDeletes() { return tmq_gl_FlushTextureDeletes(Engine()); }
int Show3DUIModelAnimation(uint32_t size, int32_t depth, int32_t modelKind, const TmqGl3DUIPicture* pictures,
                           int32_t count, const TmqGl3DUIAnimation* animation) {
  return tmq_gl_Show3DUIModelAnimation(Engine(), size, depth, modelKind, pictures, count, animation);
}

int SetTextureHooks(const TmqGlTextureHooks* hooks) {
  if (hooks == nullptr) return kGlFacadeBadArgument;
  g_textureHooks = *hooks;
  return 0;
}
int GetTextureHooks(TmqGlTextureHooks* out) {
  if (out == nullptr) return kGlFacadeBadArgument;
  *out = g_textureHooks;
  return 0;
}

// The picture into the locked pixels of a texture of tw x th at the given
// bits a pixel, rows tw pixels apart: in one piece when it has the texture's
// size, else row by row into the top left corner. 1, or -1 when the picture
// holds fewer bytes than its rows.
int CopyPicture(uint8_t* texture, int32_t tw, int32_t th, int32_t bits, const TmqGlUIImage& image) {
  const size_t pixel = static_cast<size_t>(bits / 8);
  const size_t imageRow = static_cast<size_t>(image.width) * pixel;
  const size_t textureRow = static_cast<size_t>(tw) * pixel;
  const int32_t rows = std::min<int32_t>(image.height, th);
  if (image.bytes < 0 || static_cast<size_t>(image.bytes) < imageRow * static_cast<size_t>(rows)) return -1;
  const auto* from = static_cast<const uint8_t*>(image.pixels);
  if (image.width == tw && image.height == th) {
    std::memcpy(texture, from, textureRow * static_cast<size_t>(th));
    return 1;
  }
  const size_t span = std::min(imageRow, textureRow);
  for (int32_t row = 0; row < rows; ++row)
    std::memcpy(texture + textureRow * static_cast<size_t>(row), from + imageRow * static_cast<size_t>(row), span);
  return 1;
}

// Whether a picture goes into a locked texture of tw x th at the given bits
// a pixel.
using FitsFn = bool (*)(int32_t tw, int32_t th, int32_t bits, int32_t width, int32_t height,
                        const TmqGlUIImage& image);

// The texture update's rule: a texture of 16 or 32 bits as wide as the given
// width or the picture, as high as the given height or the picture.
bool FitsTheUpdate(int32_t tw, int32_t th, int32_t bits, int32_t width, int32_t height, const TmqGlUIImage& image) {
  return (bits == 16 || bits == 32) && (tw == width || tw == image.width) && (th == height || th == image.height);
}

// The UI texture check's rule: a host image of 16 or 32 bits, the picture's
// own depth, that holds the whole picture (a texture rounded up to powers of
// two is larger).
bool FitsTheHostImage(int32_t tw, int32_t th, int32_t bits, int32_t, int32_t, const TmqGlUIImage& image) {
  return (bits == 16 || bits == 32) && tmq_gl_UIBytesPerPixel(image.kind) * 8 == bits && image.width <= tw &&
         image.height <= th;
}

// The picture copied into a texture through the GL wrapper's texture lock
// when it fits, and the texture unlocked, which uploads it: 1, or -1.
int CopyThroughLock(uint32_t texture, int32_t width, int32_t height, const TmqGlUIImage* image, FitsFn fits) {
  TmqEngine* e = Engine();
  TmqGlContext* c = e != nullptr ? e->glContext : nullptr;
  if (c == nullptr || texture == 0) return -1;
  if (c->lockTexture == nullptr || c->unlockTexture == nullptr) return -1;
  if (image == nullptr || image->pixels == nullptr || image->width <= 0 || image->height <= 0) return -1;
  int32_t tw = 0, th = 0, bits = 0, rowBytes = 0;
  void* pixels = nullptr;
  if (c->lockTexture(c, texture, &tw, &th, &bits, &rowBytes, &pixels) != 0) return -1;
  const int copied = pixels != nullptr && fits(tw, th, bits, width, height, *image)
                         ? CopyPicture(static_cast<uint8_t*>(pixels), tw, th, bits, *image)
                         : -1;
  c->unlockTexture(c, texture);
  return copied;
}

TmqGlTextureUpdateFn UpdateHook() { return reinterpret_cast<TmqGlTextureUpdateFn>(g_textureHooks.word[1]); }

int GetGlMessage(TmqGlMessage* out) {
  if (out != nullptr) *out = g_message;
  return 0;
}

bool MessageDiffers(const TmqGlMessage& a, const TmqGlMessage& b) {
  if ((a.text == nullptr) != (b.text == nullptr)) return true;
  if (a.text != nullptr && std::strcmp(a.text, b.text) != 0) return true;
  if ((a.flags >> 12) != (b.flags >> 12)) return true;
  return a.value[0] != b.value[0] || a.value[1] != b.value[1] || a.value[2] != b.value[2];
}

// Hands a message to the vehicle placement of the route drawing: its text
// names the data set the 3-D data belongs to ("error" when it has none), its
// kind the preload distance in metres, its values the approach, leave and gap
// distances; the running data set's name is the engine's.
int ShowGlMessage(const TmqGlMessage& m, const char* name) {
  const int shown = tmq_gl_SetPlacementParams(Engine(), m.text != nullptr ? m.text : "error", name,
                                              static_cast<int32_t>(m.flags >> 12), m.value[0], m.value[1], m.value[2]);
  return shown == TMQ_GL_PLACEMENT_MISSING ? kGlFacadeNoDisplay : shown;
}

int SetGlMessage(const TmqGlMessage* record) {
  if (record == nullptr) return kGlFacadeBadArgument;
  const bool differs = MessageDiffers(*record, g_message);
  g_message = *record;
  if (!differs) return 0;
  char current[32] = {};
  if (tmq_dal_get_version_text(current) != 0) current[0] = 0;
  return ShowGlMessage(*record, current);
}

// Route planning's post after a route change: the held message once more.
int RenderHeldGlMessage(const char* name) {
  const int shown = tmq_ui_RenderGlMessage(tmq_hc_GetCore(), name);
  plat::journal_event(
      "gl_message",
      "\"result\":" + std::to_string(shown) + ",\"preload_m\":" + std::to_string(g_message.flags >> 12) +
          ",\"name_matches\":" +
          (g_message.text != nullptr && name != nullptr && std::strcmp(g_message.text, name) == 0 ? "true" : "false"));
  return shown;
}
// The port layer's call after the screen size changed.
int SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  return tmq_gl_SetViewport(Engine(), x, y, width, height);
}
int ClearGlMessage() {
  return tmq_gl_ClearPlacementState(Engine()) == 0 ? 0 : kGlFacadeNoDisplay;
}

// The 3-D road models are the running data set's: the vehicle placement gets
// its name and the default distances (preload 2 km; approach, leave 100 m;
// largest gap 250 m); the map's overlay zoom tilts the camera from 65 to 80
// degrees and zooms from 1:400 to 1:200 on a marked range.
constexpr uint32_t kPreloadMetres = 2000;
constexpr int16_t kApproachMetres = 100, kLeaveMetres = 100, kGapMetres = 250;
constexpr int16_t kPitchOff = 65, kPitchOn = 80;
constexpr int32_t kScaleOff = 400, kScaleOn = 200;
void PlaceOnTheDataSetsModels() {
  static char name[32];
  if (tmq_dal_get_version_text(name) != 0) name[0] = 0;
  const TmqGlMessage m{name,
                       kPreloadMetres << 12,
                       {kApproachMetres, kLeaveMetres, kGapMetres},
                       {kPitchOff, kPitchOn, kPitchOff},
                       {kScaleOff, kScaleOn, kScaleOff}};
  SetGlMessage(&m);
}

int Teardown() {
  tmq_ui_GlTeardown(Engine());
  return 0;
}

// The locked form of an operation: the core lock around the direct one.
template <auto Fn>
struct Locked;
template <typename R, typename... A, R (*Fn)(A...)>
struct Locked<Fn> {
  static R Call(A... a) {
    TmqCore* core = tmq_hc_GetCore();
    if (core != nullptr) tmq_hc_Lock(core);
    R r = Fn(a...);
    if (core != nullptr) tmq_hc_Unlock(core);
    return r;
  }
};

template <auto Fn>
void Put(TmqProc* s, int slot, int flag) {
  s[slot] = flag == 1 ? tmq_AsProc(Fn) : tmq_AsProc(&Locked<Fn>::Call);
}

// The coarsest scale GL draws: the last step of the map's 3-D scale table
// (the map settings), else the GL core's default.
int32_t LargestMapScale() {
  const TmqEngine* e = Engine();
  const auto* r = e != nullptr ? static_cast<const TmqTileRenderer*>(e->rendererRecord) : nullptr;
  if (r == nullptr || r->scaleSteps3d == nullptr || r->scaleSteps3dCount <= 0) return kGlLargestScale;
  const int32_t last = r->scaleSteps3d[r->scaleSteps3dCount - 1];
  return last > 0 ? last : kGlLargestScale;
}

// The wrapper's fill of the context: the host's surface request (the GL
// record's configuration, the surface size and qgl_enable). A wrapper that
// could not serve the context leaves its mode 0.
int FillThroughRequest(TmqGlContext* context, void* request) {
  auto fn = reinterpret_cast<int (*)(void*)>(request);
  if (fn == nullptr || fn(context) != 0) return -1;
  return context->mode != 0 ? 0 : -1;
}

}  // namespace

int tmq_ui_GetUserTextureId(const TmqGlUserTexRequest* request, TmqGlUIImage* picture) {
  const auto hook = reinterpret_cast<TmqGlHostTextureFn>(g_textureHooks.word[0]);
  return hook != nullptr ? hook(request, picture) : -1;
}

int tmq_ui_GlUpdateTexture(const TmqGlTexRef* record, int32_t width, int32_t height, const TmqGlUIImage* image) {
  if (const TmqGlTextureUpdateFn hook = UpdateHook()) return hook(record, width, height, image);
  return record != nullptr ? CopyThroughLock(record->texture, width, height, image, &FitsTheUpdate) : -1;
}

int tmq_ui_GlCheckTexture(const TmqGlTexRef* record, int32_t width, int32_t height, const TmqGlUIImage* picture) {
  const TmqGlTextureUpdateFn hook = UpdateHook();
  int result = -1;
  if (hook != nullptr)
    result = hook(record, width, height, picture);
  else if (record != nullptr && tmq_gl_TexFormatKind(record->formatWord) == kGlUIHostImageRecord)
    result = CopyThroughLock(record->texture, width, height, picture, &FitsTheHostImage);
  if (plat::journal_active())
    plat::journal_event("ui_texture_check",
                        "\"result\":" + std::to_string(result) +
                            ",\"handle\":" + std::to_string(record != nullptr ? record->texture : 0) +
                            ",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
                            ",\"pixel_kind\":" + std::to_string(picture != nullptr ? picture->kind : -1) +
                            ",\"hook\":" + (hook != nullptr ? "true" : "false"));
  return result;
}

TmqGlMessage* tmq_ui_GetGlMessageRecord(TmqCore* core) { return core != nullptr ? &g_message : nullptr; }

int tmq_ui_RenderGlMessage(TmqCore*, const char* name) {
  g_message.flags &= ~kGlMessagePending;
  return ShowGlMessage(g_message, name);
}

void tmq_ui_InstallGlApi(TmqGlApi* t, int flag) {
  if (t == nullptr) return;
  TmqProc* s = t->slot;
  if (flag == 1) {
    tmq_hc_Hooks()->glMessageRender = &RenderHeldGlMessage;
    tmq_hc_Hooks()->glSetViewport = &SetViewport;
    // Slots 10-15 have no operation.
    tmq_hc_FillFailing<-1>(t);
    s[kGlApiFlushTextureDeletes] = tmq_AsProc(FlushTextureDeletes);
    s[kGlApiGetGlMessage] = tmq_AsProc(GetGlMessage);
    s[kGlApiSetGlMessage] = tmq_AsProc(SetGlMessage);
    s[kGlApiClearGlMessage] = tmq_AsProc(ClearGlMessage);
    s[kGlApiTeardown] = tmq_AsProc(Teardown);
  }
  Put<SetControlParam>(s, kGlApiSetControlParam, flag);
  Put<Show3DUIModelAnimation>(s, kGlApiShow3DUIModelAnimation, flag);
  Put<GetLastError>(s, kGlApiGetLastError, flag);
  Put<GetProfileStats>(s, kGlApiGetProfileStats, flag);
  Put<Draw2DUI>(s, kGlApiDraw2DUI, flag);
  Put<ReleaseContext>(s, kGlApiReleaseContext, flag);
  Put<ClearSurface>(s, kGlApiClearSurface, flag);
  Put<ReInit>(s, kGlApiReInit, flag);
  Put<GetInfoString>(s, kGlApiGetInfoString, flag);
  Put<SetTextureHooks>(s, kGlApiSetTextureHooks, flag);
  Put<GetTextureHooks>(s, kGlApiGetTextureHooks, flag);
}

int tmq_ui_CoreGlInit(intptr_t, int (*request)(void*), TmqContext*, void*) {
  TmqEngine* e = Engine();
  if (e == nullptr || request == nullptr) return kGlFacadeBadArgument;
  const int started = tmq_ui_StartGl(e, &FillThroughRequest, reinterpret_cast<void*>(request));
  if (started == 0) {
    PlaceOnTheDataSetsModels();
    // The GL models take the host's textures through the hook it sets; the
    // UI textures' uploads into host images go through the texture check.
    tmq_gl_SetHostTextureSource(&tmq_ui_GetUserTextureId);
    tmq_gl_SetUITextureCheck(e, &tmq_ui_GlCheckTexture);
  }
  return started;
}

int tmq_ui_SetupGlView(const TmqGlViewSetup* setup) {
  const TmqCore* core = tmq_hc_GetCore();
  if (setup == nullptr || core == nullptr) return kGlFacadeBadArgument;
  // The GL renderer's control record, filled by name: every map window, the
  // depth read-back, the view's texture filter, the largest 3-D scale, the
  // surface memory and the wall tiling (four repeats of 32, full height, the
  // six tile lengths).
  TmqGlControlParams record{};
  record.windowFilter = kGlAllWindows;
  record.readBackFormat = setup->depthOption ? 1 : 0;
  record.textureFilterMode = setup->viewFlag == 0 ? 1 : 0;
  record.largest3DScale = LargestMapScale();
  record.memoryBudget = static_cast<int32_t>(setup->surfaceMb * 1048576u);
  for (int16_t& repeat : record.tiling.repeat) repeat = 32;
  record.tiling.heightPercent = 100;
  const float lengths[6] = {5.7f, 5.0f, 3.0f, 3.0f, 5.7f, 5.0f};
  std::memcpy(record.tiling.lengths, lengths, sizeof(lengths));
  record.options = static_cast<uint32_t>(setup->buildingSource & 3u) << 8;
  const uint32_t mode = TMQ_GL_SEL_TILING | TMQ_GL_SEL_WALL_TEXTURE | TMQ_GL_SEL_LARGEST_SCALE |
                        TMQ_GL_SEL_TEXTURE_FILTER | TMQ_GL_SEL_WINDOW_FILTER |
                        (setup->depthOption ? TMQ_GL_SEL_READ_BACK : 0u) |
                        (setup->surfaceMb ? TMQ_GL_SEL_MEMORY_BUDGET : 0u) |
                        (setup->buildingSource != 0 ? TMQ_GL_SEL_BUILDING_SOURCE : 0u);
  return reinterpret_cast<ControlFn>(core->glApi.slot[kGlApiSetControlParam])(&record, mode);
}
