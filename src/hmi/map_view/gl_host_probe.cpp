// A scripted run calls the GL facade's operations through the registry as a
// host or plug-in does: the error and profile queries, the over-pass records,
// the surface operations, the model lighting, the models' buffer objects, the
// texture hooks, the GL message and the 2-D UI elements drawn over the GL map;
// and, as a host draws into the GL map window, the map module's GL view of the
// window; and, as a broken driver would, GL's read-back of the map failing, in
// GL's window frame or in the software frame composing GL's map. Each call is
// answered with the facade's result and the fields that describe it.
#include "hmi/map_view/gl_host_probe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "hmi/events/page_refresh.h"
#include "hmi/map_view/page_transitions.h"
#include "platform/script.h"
#include "tile/ogl.h"
#include "tile/renderer.h"
#include "tile/tile.h"
#include "ui/gl.h"
#include "util/byte_io.h"

namespace {

using Result = plat::ScriptGlHost;
using Call = plat::ScriptGlHostCall;

template <typename Fn>
Fn Slot(int slot) {
  auto* api = tmq_hc_Module<TmqGlApi>(TMQ_ID_GL);
  return api != nullptr ? reinterpret_cast<Fn>(api->slot[slot]) : nullptr;
}

std::string Field(const char* name, long long value) {
  return ",\"" + std::string(name) + "\":" + std::to_string(value);
}

// A name from the GL side, kept to the characters a JSON string takes plainly.
std::string Text(const char* name, const char* text) {
  std::string plain;
  for (const char* p = text; *p != 0; ++p)
    if (*p >= 0x20 && *p < 0x7F && *p != '"' && *p != '\\') plain += *p;
  return ",\"" + std::string(name) + "\":\"" + plain + "\"";
}

void Redraw() {
  if (tmq_hmi_RefreshServices().fullRedraw != nullptr) tmq_hmi_RefreshServices().fullRedraw();
}

bool LastError(Result* out) {
  int32_t code = 0, line = 0;
  char second[64] = {}, name[64] = {};
  out->result = Slot<int (*)(int32_t*, int32_t*, char*, char*, int32_t)>(kGlApiGetLastError)(&code, &line, second, name,
                                                                                             sizeof(name));
  out->fields = Field("code", code) + Field("line", line) + Text("source", name);
  return true;
}

bool ProfileStats(Result* out) {
  TmqGlStageTimer timers[kGlStageTimers] = {};
  out->result = Slot<int (*)(TmqGlStageTimer*)>(kGlApiGetProfileStats)(timers);
  std::string runs;
  for (const TmqGlStageTimer& t : timers) runs += (runs.empty() ? "" : ",") + std::to_string(t.runs);
  out->fields = ",\"runs\":[" + runs + "]";
  return true;
}

// The over-pass records of the last 3-D city frame; a capacity of 0 is refused.
bool OverPassRecords(Result* out) {
  auto info = Slot<int (*)(uint8_t*, int32_t)>(kGlApiGetInfoString);
  std::vector<uint8_t> records(static_cast<size_t>(kGlOverPassRecords) * kGlOverPassBytes);
  out->result = info(records.data(), kGlOverPassRecords);
  out->fields = Field("none_room", info(records.data(), 0));
  // The first record's model and its box in map units (words 3 to 6).
  if (out->result > 0) {
    const ByteSpan first{records.data(), kGlOverPassBytes};
    out->fields += Field("model", first.i32(32)) + Field("min_x", first.i32(12)) + Field("max_x", first.i32(16)) +
                   Field("min_y", first.i32(20)) + Field("max_y", first.i32(24));
  }
  return true;
}

bool NoArgument(int slot, Result* out) {
  out->result = Slot<int (*)()>(slot)();
  return true;
}

bool ClearSurface(const Call& c, Result* out) {
  out->result = Slot<int (*)(int32_t)>(kGlApiClearSurface)(c.values.empty() ? 0 : c.values[0]);
  return true;
}

// The GL side torn down and started again, as after the host's surface changed;
// the page is drawn again on the new one.
bool ReInit(Result* out) {
  out->result = Slot<int (*)()>(kGlApiReInit)();
  const TmqCore* core = tmq_hc_GetCore();
  out->fields = Field("gl_on", core != nullptr && (core->flags & TMQ_CORE_GL_ACTIVE) != 0 ? 1 : 0);
  Redraw();
  return true;
}

// The host's road arrow: a 32 x 64 arrow in the host's own colour, pointing
// along the texture's rows as the scene's own.
constexpr int16_t kArrowW = 32, kArrowH = 64;
int g_textureCalls = 0;
const std::vector<uint8_t>& HostArrow() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> p(static_cast<size_t>(kArrowW) * kArrowH * 4);
    for (int row = 0; row < kArrowH; ++row) {
      const int half = row < kArrowH / 2 ? row / 2 : kArrowW / 4;
      for (int col = 0; col < kArrowW; ++col) {
        uint8_t* px = p.data() + 4 * (row * kArrowW + col);
        const bool inside = std::abs(col - kArrowW / 2) <= half;
        px[0] = 255, px[1] = 0, px[2] = 255, px[3] = inside ? 255 : 0;
      }
    }
    return p;
  }();
  return pixels;
}
int HostTexture(const TmqGlUserTexRequest*, TmqGlUIImage* picture) {
  if (g_textureCalls++ == 0) plat::journal_event("host_texture", "\"first_call\":true");
  picture->kind = kGlUIRgba;
  picture->weight = 0;
  picture->width = kArrowW;
  picture->height = kArrowH;
  picture->key = -1;
  picture->bytes = static_cast<int32_t>(HostArrow().size());
  picture->pixels = HostArrow().data();
  return 0;
}

// Sets the hooks (the host's user-texture hook in word 0, or none) and reads
// them back: `kept` when they came back as set.
bool TextureHooks(bool set, Result* out) {
  auto put = Slot<int (*)(const TmqGlTextureHooks*)>(kGlApiSetTextureHooks);
  auto get = Slot<int (*)(TmqGlTextureHooks*)>(kGlApiGetTextureHooks);
  TmqGlTextureHooks before{}, hooks{}, after{};
  const int read = get(&before);
  if (set) hooks.word[0] = reinterpret_cast<intptr_t>(&HostTexture);
  g_textureCalls = 0;
  out->result = put(&hooks);
  const int again = get(&after);
  const bool kept = std::memcmp(&hooks, &after, sizeof(hooks)) == 0;
  out->fields = Field("had_hook", before.word[0] != 0 ? 1 : 0) + Field("read", read) + Field("read_again", again) +
                ",\"kept\":" + (kept ? "true" : "false") + Field("refused_null", put(nullptr));
  Redraw();
  return true;
}

std::string MessageFields(const TmqGlMessage& m) {
  return Field("preload_m", m.flags >> 12) + Field("pending", m.flags & kGlMessagePending) +
         Field("approach_m", m.value[0]) + Field("leave_m", m.value[1]) + Field("gap_m", m.value[2]) +
         Text("name", m.text != nullptr ? m.text : "");
}

bool GetMessage(Result* out) {
  TmqGlMessage m{};
  out->result = Slot<int (*)(TmqGlMessage*)>(kGlApiGetGlMessage)(&m);
  out->fields = MessageFields(m);
  return true;
}

// The held message with its bit 0 set: the next frame uses no route overlay.
bool HoldOverlay(Result* out) {
  TmqGlMessage m{};
  Slot<int (*)(TmqGlMessage*)>(kGlApiGetGlMessage)(&m);
  m.flags |= kGlMessagePending;
  out->result = Slot<int (*)(const TmqGlMessage*)>(kGlApiSetGlMessage)(&m);
  out->fields = MessageFields(m);
  Redraw();
  return true;
}

// The held message with new distances: preload, approach, leave and gap metres.
bool SetMessage(const Call& c, Result* out) {
  if (c.values.size() != 4) return false;
  TmqGlMessage m{};
  Slot<int (*)(TmqGlMessage*)>(kGlApiGetGlMessage)(&m);
  m.flags = (m.flags & 0xFFFu) | static_cast<uint32_t>(c.values[0]) << 12;
  for (int i = 0; i < 3; ++i) m.value[i] = static_cast<int16_t>(c.values[i + 1]);
  out->result = Slot<int (*)(const TmqGlMessage*)>(kGlApiSetGlMessage)(&m);
  out->fields = MessageFields(m);
  Redraw();
  return true;
}

// The host's picture of a UI element: 16 x 16 RGB, its left half red, its
// right half blue.
constexpr int16_t kPictureSide = 16;
constexpr int32_t kPictureKey = 9001;
const TmqGlUIImage& HostPicture() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> p(static_cast<size_t>(kPictureSide) * kPictureSide * 3, 0);
    for (int row = 0; row < kPictureSide; ++row)
      for (int col = 0; col < kPictureSide; ++col)
        p[3 * (row * kPictureSide + col) + (col < kPictureSide / 2 ? 0 : 2)] = 255;
    return p;
  }();
  static const TmqGlUIImage image{
      kGlUIRgb, 0, kPictureSide, kPictureSide, kPictureKey, static_cast<int32_t>(pixels.size()), pixels.data()};
  return image;
}

// One 2-D UI element in the call's rectangle, of the call's colour or with a
// picture, drawn through GL over the last GL frame: slot 4's answer.
int DrawElement(const Call& c, const TmqGlUIImage* picture, int32_t screenWidth) {
  const TmqGlState* gl = tmq_gl_StateOf(tmq_hc_GetEngine());
  // The surface is read back centred on the screen: the element goes where
  // the screen's pixels lie on it.
  const int32_t shift = (gl->surfaceWidth - screenWidth) / 2;
  TmqGlUiElement e{};
  e.geometry[0] = c.rect.left + shift;
  e.geometry[1] = c.rect.top;
  e.geometry[2] = c.rect.right - c.rect.left;
  e.geometry[3] = c.rect.bottom - c.rect.top;
  e.colour[0] = static_cast<uint8_t>(c.rgb >> 16), e.colour[1] = static_cast<uint8_t>(c.rgb >> 8);
  e.colour[2] = static_cast<uint8_t>(c.rgb), e.colour[3] = 255;
  e.imageKey = picture != nullptr ? picture->key : -1;
  e.imageData = picture;
  return Slot<int (*)(int32_t, const TmqGlUiElement*)>(kGlApiDraw2DUI)(1, &e);
}

// Draws through draw(screen width), then reads the GL surface back over the
// screen as the host shows it; false without a screen or GL state.
template <typename Draw>
bool DrawAndReadBack(Result* out, Draw draw) {
  const TmqTransitionServices& t = tmq_hmi_TransitionServices();
  TmqEngine* engine = tmq_hc_GetEngine();
  int32_t width = 0, height = 0, stride = 0;
  uint16_t* screen = t.screen != nullptr ? t.screen(&width, &height, &stride) : nullptr;
  const TmqGlState* gl = tmq_gl_StateOf(engine);
  if (screen == nullptr || gl == nullptr || width <= 0 || height <= 0) return false;
  draw(width);
  out->width = width;
  out->height = height;
  out->pixels.resize(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y)
    std::copy_n(screen + static_cast<size_t>(y) * stride, width, out->pixels.data() + static_cast<size_t>(y) * width);
  TmqGlBlendTarget target{};
  target.blend = 0;  // copied
  target.kind = 2;   // RGB565
  target.width = static_cast<int16_t>(width);
  target.height = static_cast<int16_t>(height);
  target.left = 0, target.top = 0, target.right = width - 1, target.bottom = height - 1;
  target.anchorX = static_cast<int16_t>(width / 2 - 1);
  target.anchorY = static_cast<int16_t>(height / 2);
  target.buffer = reinterpret_cast<uint8_t*>(out->pixels.data());
  out->fields +=
      Field("read_back", tmq_gl_GetAndBlendGLBuffer(engine, &target)) + Field("surface_width", gl->surfaceWidth);
  Redraw();
  return true;
}

// One group of the control parameters set through slot 0, as a host sets
// it, and the page drawn again; `fields` describes the outcome.
template <typename Fields>
bool SetControl(const TmqGlControlParams& record, uint32_t selector, Result* out, Fields fields) {
  out->result = Slot<int (*)(const TmqGlControlParams*, uint32_t)>(kGlApiSetControlParam)(&record, selector);
  out->fields = fields();
  Redraw();
  return true;
}

// The model lighting option (bits 4-5 of the GL option word).
bool ModelLighting(const Call& c, Result* out) {
  if (c.values.empty()) return false;
  TmqGlControlParams record{};
  record.options = static_cast<uint32_t>(c.values[0] & 3) << 4;
  return SetControl(record, TMQ_GL_SEL_MODEL_LIGHTING, out, [&] { return Field("lighting", c.values[0] & 3); });
}

// A one-byte control value set to the call's number; the entry gives the
// value handed under the name `asked` and the one the GL side holds after
// the call as `in_force` (a refused value keeps the old one).
bool ByteControl(const Call& c, uint8_t TmqGlControlParams::*field, uint8_t TmqGlControlValues::*held,
                 uint32_t selector, const char* asked, Result* out) {
  if (c.values.empty()) return false;
  TmqGlControlParams record{};
  record.*field = static_cast<uint8_t>(c.values[0]);
  return SetControl(record, selector, out, [&] {
    const TmqGlState* gl = tmq_gl_StateOf(tmq_hc_GetEngine());
    return Field(asked, c.values[0]) + Field("in_force", gl != nullptr ? gl->control.*held : 0);
  });
}

// The read-back format (1 RGBA8, 2 RGB565), the value asked as `format`.
bool ReadBackFormat(const Call& c, Result* out) {
  return ByteControl(c, &TmqGlControlParams::readBackFormat, &TmqGlControlValues::readBackFormat,
                     TMQ_GL_SEL_READ_BACK, "format", out);
}

// The control value "buffer objects on" (0 or 1); with 1 the 3-D city's
// models are drawn from their buffer objects.
bool BufferObjects(const Call& c, Result* out) {
  return ByteControl(c, &TmqGlControlParams::bufferObjectsOn, &TmqGlControlValues::bufferObjectsOn,
                     TMQ_GL_SEL_BUFFER_OBJECTS, "asked", out);
}

// The building source (bits 8-9 of the GL option word): 0 the city draws the
// buildings; with 1 a composed map's city pass stands the footprints up as
// prisms. `in_force` the source the GL side holds after the call.
bool BuildingSource(const Call& c, Result* out) {
  if (c.values.empty()) return false;
  TmqGlControlParams record{};
  record.options = static_cast<uint32_t>(c.values[0] & 3) << 8;
  return SetControl(record, TMQ_GL_SEL_BUILDING_SOURCE, out, [&] {
    const TmqGlState* gl = tmq_gl_StateOf(tmq_hc_GetEngine());
    return Field("asked", c.values[0] & 3) +
           Field("in_force", gl != nullptr ? static_cast<int>((gl->control.options & kGlOptBuildingSourceMask) >> 8) : -1);
  });
}

// One 2-D UI element, of one colour or with the host's picture, drawn
// through GL over the last GL frame, and the surface read back.
bool Draw2D(const Call& c, bool picture, Result* out) {
  return DrawAndReadBack(
      out, [&](int32_t width) { out->result = DrawElement(c, picture ? &HostPicture() : nullptr, width); });
}

// The host's picture at the unit's depth (RGB 5-6-5, 32 x 32, larger than
// the other picture, so that the UI textures give it a texture of its own):
// blue as the UI element first shows it, green as the host then writes it
// into the element's GL texture.
constexpr int32_t kScreenDepthKey = 9002;
constexpr int16_t kScreenDepthSide = 32;
const TmqGlUIImage& ScreenDepthPicture(bool updated) {
  static const std::vector<uint16_t> blue(static_cast<size_t>(kScreenDepthSide) * kScreenDepthSide, 0x001F);
  static const std::vector<uint16_t> green(blue.size(), 0x07E0);
  const auto make = [](const std::vector<uint16_t>& p) {
    return TmqGlUIImage{kGlUIRgb565,      0,
                        kScreenDepthSide, kScreenDepthSide,
                        kScreenDepthKey,  static_cast<int32_t>(p.size() * sizeof(uint16_t)),
                        p.data()};
  };
  static const TmqGlUIImage first = make(blue), second = make(green);
  return updated ? second : first;
}

// The GL texture of the UI element with the host's picture, and its size.
TmqGlTexRef ElementTexture(int32_t* width, int32_t* height) {
  TmqGlTexRef record{};
  const TmqGlState* gl = tmq_gl_StateOf(tmq_hc_GetEngine());
  const int slot = gl != nullptr ? tmq_gl_FindUITextureByKey(&gl->uiTextures, kScreenDepthKey) : -1;
  if (slot < 0) return record;
  record.texture = gl->uiTextures.slots[slot].texture;
  *width = gl->uiTextures.slots[slot].width;
  *height = gl->uiTextures.slots[slot].height;
  return record;
}

// The host's update of a texture the GL side draws: the element with the
// host's blue picture drawn, the green picture written into its texture
// (`tmq_ui_GlUpdateTexture`, the update's answer in `result`), the element
// drawn again from its kept texture, and the surface read back.
bool UpdateTexture(const Call& c, Result* out) {
  return DrawAndReadBack(out, [&](int32_t width) {
    const int first = DrawElement(c, &ScreenDepthPicture(false), width);
    int32_t tw = 0, th = 0;
    const TmqGlTexRef record = ElementTexture(&tw, &th);
    out->result = tmq_ui_GlUpdateTexture(&record, tw, th, &ScreenDepthPicture(true));
    const int again = DrawElement(c, &ScreenDepthPicture(false), width);
    out->fields = Field("drawn", first) + Field("drawn_again", again) + Field("texture_found", record.texture != 0) +
                  Field("texture_width", tw) + Field("texture_height", th);
  });
}

// The host's texture-update hook: counts its calls and answers 2, writing
// nothing.
int g_updateCalls = 0;
int HostTextureUpdate(const TmqGlTexRef*, int32_t, int32_t, const TmqGlUIImage*) {
  ++g_updateCalls;
  return 2;
}

// The same update with the host's texture-update hook in word 1 (the other
// words kept): the hook's answer; then the hooks as they were.
bool UpdateTextureThroughHook(Result* out) {
  auto put = Slot<int (*)(const TmqGlTextureHooks*)>(kGlApiSetTextureHooks);
  auto get = Slot<int (*)(TmqGlTextureHooks*)>(kGlApiGetTextureHooks);
  TmqGlTextureHooks before{};
  get(&before);
  TmqGlTextureHooks hooks = before;
  hooks.word[1] = reinterpret_cast<intptr_t>(&HostTextureUpdate);
  put(&hooks);
  g_updateCalls = 0;
  int32_t tw = 0, th = 0;
  const TmqGlTexRef record = ElementTexture(&tw, &th);
  out->result = tmq_ui_GlUpdateTexture(&record, tw, th, &ScreenDepthPicture(true));
  put(&before);
  out->fields = Field("hook_calls", g_updateCalls) + Field("texture_found", record.texture != 0);
  return true;
}

// The UI textures' host images switched on (as the GL start decided it:
// the wrapper offers them) or off, and the UI textures released, so that the
// next pictures get new textures and go through the switch's upload.
bool HostImages(const Call& c, Result* out) {
  TmqEngine* engine = tmq_hc_GetEngine();
  TmqGlContext* gl = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  if (gl == nullptr || s == nullptr || c.values.empty()) return false;
  const bool offered = (gl->options & kGlOptionSharedImages) != 0 && gl->mode == kGlModeHooks &&
                       gl->createSharedImage != nullptr && gl->releaseSharedImage != nullptr;
  out->result = tmq_gl_ReleaseUITextures(gl);
  s->sharedImages = c.values[0] != 0 && offered ? 1 : 0;
  out->fields = Field("offered", offered) + Field("host_images", s->sharedImages);
  return true;
}

// ---- The harness's stand-ins for the renderer's GL hooks ----
TmqTileRenderer* MapRenderer() {
  TmqEngine* engine = tmq_hc_GetEngine();
  return engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
}

// Puts the harness's stand-in into one of the renderer's GL hooks (on),
// keeping the hook's own in *own, or gives the hook its own back (off); false
// when there is no hook to stand in for.
template <typename Fn>
bool StandIn(Fn& hook, Fn standIn, Fn* own, bool on) {
  const bool standing = hook == standIn;
  if (on && !standing) {
    if (hook == nullptr) return false;
    *own = hook;
    hook = standIn;
  } else if (!on && standing) {
    hook = *own;
  }
  return true;
}

// ---- A driver whose read-back of the map fails ----
// While on, every read-back of the map's GL picture fails as on a broken
// driver: GL is asked for the pixels with a negative width, so the driver
// records GL_INVALID_VALUE and reads nothing. Only the map's read-back is
// touched; the frames' other reads of the surface go on as before.
using MapReadBack = int (*)(TmqEngine*, TmqGlBlendTarget*);
MapReadBack g_mapReadBack = nullptr;  // the map's own read-back while it fails
TmqGlReadPixelsFn g_readPixels = nullptr;
int g_failedReadBacks = 0;

void RefusedReadPixels(TmqGlContext* context, int32_t x, int32_t y, int32_t, int32_t height, uint32_t format,
                       uint32_t type, void* pixels) {
  g_readPixels(context, x, y, -1, height, format, type, pixels);
}

int FailingReadBack(TmqEngine* engine, TmqGlBlendTarget* target) {
  TmqGlContext* gl = tmq_gl_ContextOf(engine);
  TmqGlProc* slot = gl != nullptr ? &gl->funcs.slot[kGlSlotReadPixels] : nullptr;
  if (slot == nullptr || *slot == nullptr) return g_mapReadBack(engine, target);
  const TmqGlProc own = *slot;
  g_readPixels = reinterpret_cast<TmqGlReadPixelsFn>(own);
  *slot = reinterpret_cast<TmqGlProc>(&RefusedReadPixels);
  const int result = g_mapReadBack(engine, target);
  *slot = own;
  ++g_failedReadBacks;
  return result;
}

// The map's read-back made to fail (on) or its own again (off), and the page
// drawn again: `failed` the read-backs failed since it was switched on.
bool FailReadBacks(const Call& c, Result* out) {
  TmqTileRenderer* r = MapRenderer();
  if (r == nullptr || c.values.empty()) return false;
  const bool on = c.values[0] != 0, failing = r->glHooks.readBack == &FailingReadBack;
  if (!StandIn(r->glHooks.readBack, &FailingReadBack, &g_mapReadBack, on)) return false;
  if (on && !failing) g_failedReadBacks = 0;
  out->result = 0;
  out->fields = Field("read_back_fail", on ? 1 : 0) + Field("failed", g_failedReadBacks);
  Redraw();
  return true;
}

// ---- GL's map composed into the software frame ----
// While on, GL's window frame draws but shows no view whole, as when a view's
// last meshes arrive only after it looked: the software frame then draws the
// view and takes its map from GL (the 3-D layer hook), read back into the
// window. The window counts as holding GL's last picture, as after GL's frame
// of another view, so that each frame is drawn anew, not kept.
using WindowFrame = int32_t (*)(TmqEngine*, int16_t);
WindowFrame g_windowFrame = nullptr;  // GL's own window frame while composing

int32_t FrameNotWhole(TmqEngine* engine, int16_t window) {
  const int32_t result = g_windowFrame(engine, window);
  TmqGlSceneSettings& scene = static_cast<TmqTileRenderer*>(engine->rendererRecord)->glScene;
  scene.windowFrameWhole = 0;
  scene.windowHoldsGlPicture = 1;
  return result;
}

// The software frame made to compose GL's map (on) or GL's window frame its
// own again (off), and the page drawn again.
bool ComposeIntoSoftwareFrame(const Call& c, Result* out) {
  TmqTileRenderer* r = MapRenderer();
  if (r == nullptr || c.values.empty() || r->glHooks.render3DLayer == nullptr) return false;
  const bool on = c.values[0] != 0;
  if (!StandIn(r->glHooks.renderFrame, &FrameNotWhole, &g_windowFrame, on)) return false;
  out->result = 0;
  out->fields = Field("compose", on ? 1 : 0) + Field("compose_map", r->glScene.composeMap);
  Redraw();
  return true;
}

// ---- The host's GL view of the map window (map module slot 103) ----
// A host drawing into the GL map window at the GL frame's host drawing step:
// each frame it asks the map module for its view of the window (slot 103
// through the module's table) with its mode, camera and scales, then draws its
// picture, a magenta square, at one point of the surface. Under a camera of
// its own (the overlay camera) the square lies on the ground around the
// window's anchor, tilted with it; under the flat screen projection it is
// drawn as it is.
constexpr int16_t kHostSquare = 48;
constexpr float kGroundSpan = 100.0f;                           // scene metres of the measured ground spans
constexpr uint32_t kGlViewScaleX = 1024, kGlViewScaleY = 2048;  // the renderer's parameters of the scales

struct HostView {
  bool on = false;
  int mode = 0, camera = 0;
  float scale[2] = {1.0f, 1.0f};
  int frames = 0;
  float firstModelView[16] = {}, firstProjection[16] = {};
};
HostView g_view;
TmqGlHostDrawFn g_hostDrawingBefore = nullptr;

const std::vector<uint16_t>& HostSquare() {
  static const std::vector<uint16_t> magenta(static_cast<size_t>(kHostSquare) * kHostSquare, 0xF81F);
  return magenta;
}

// Screen columns and rows that kGroundSpan metres of ground across the scene's
// origin cover east-west and north-south through the loaded camera.
void GroundSpan(const TmqGlState* s, int* columns, int* rows) {
  int16_t west = 0, east = 0, south = 0, north = 0, y = 0, x = 0;
  tmq_gl_ProjectToScreen(s, -kGroundSpan / 2, 0, 0, &west, &y);
  tmq_gl_ProjectToScreen(s, kGroundSpan / 2, 0, 0, &east, &y);
  tmq_gl_ProjectToScreen(s, 0, -kGroundSpan / 2, 0, &x, &south);
  tmq_gl_ProjectToScreen(s, 0, kGroundSpan / 2, 0, &x, &north);
  *columns = std::abs(east - west);
  *rows = std::abs(south - north);
}

float RendererParam(uint32_t selector) {
  const TmqEngine* engine = tmq_hc_GetEngine();
  auto* r = engine != nullptr ? static_cast<TmqTileRenderer*>(engine->rendererRecord) : nullptr;
  float value = 0;
  return r != nullptr && tmq_tile_api_GetParam(r, selector, &value) == 0 ? value : -1.0f;
}

// The frame's host drawing step: the view asked for, the square drawn, and
// what the camera was before and became (journal entry gl_view_scale).
void HostDrawing(void*, int32_t window, const TmqTileView*, int32_t stage) {
  TmqEngine* engine = tmq_hc_GetEngine();
  TmqGlState* s = tmq_gl_StateOf(engine);
  auto* api = tmq_hc_Module<TmqHcMapApi>(TMQ_ID_MAP);
  if (!g_view.on || stage != 2 || s == nullptr || api == nullptr) return;
  // The camera the frame drew its map with: the one of the first frame while
  // the view stays, so an overlay camera of a frame before did not stay.
  const int overlayBefore = tmq_gl_OverlayCameraInForce(engine);
  if (g_view.frames == 0) {
    std::copy_n(s->modelView, 16, g_view.firstModelView);
    std::copy_n(s->projection, 16, g_view.firstProjection);
  }
  const bool sameCamera = std::equal(s->modelView, s->modelView + 16, g_view.firstModelView) &&
                          std::equal(s->projection, s->projection + 16, g_view.firstProjection);
  float projection[16];
  std::copy_n(s->projection, 16, projection);
  int columnsBefore = 0, rowsBefore = 0, columns = 0, rows = 0;
  GroundSpan(s, &columnsBefore, &rowsBefore);
  auto viewScale = reinterpret_cast<int (*)(int, int, float, float, int)>(
      api->slotHigh[kMapSlotGlViewScale - kMapSlotSetHostParams]);
  const int result = viewScale(g_view.mode, g_view.camera, g_view.scale[0], g_view.scale[1], window);
  GroundSpan(s, &columns, &rows);
  // The square around the window's anchor, the point the overlay camera turns about.
  const int32_t x = s->display.anchorX - kHostSquare / 2, y = s->display.anchorY - kHostSquare / 2;
  const int drawn = tmq_gl_DrawImage(engine, x, y, kHostSquare, kHostSquare, 0, 0, kHostSquare, kHostSquare,
                                     kImageRgb565, 0, HostSquare().data());
  const TmqHcMapState* map = tmq_hc_map_GetState();
  plat::journal_event(
      "gl_view_scale",
      std::string("\"frame\":") + std::to_string(g_view.frames) + Field("result", result) + Field("mode", g_view.mode) +
          Field("camera", g_view.camera) + Field("mode_kept", map != nullptr ? map->glViewMode : -1) +
          Field("overlay_before", overlayBefore) + ",\"same_camera\":" + (sameCamera ? "true" : "false") +
          Field("overlay", tmq_gl_OverlayCameraInForce(engine)) + Field("pitch", s->display.pitch >> 16) +
          Field("rotation", s->display.rotation >> 16) +
          ",\"projection_kept\":" + (std::equal(projection, projection + 16, s->projection) ? "true" : "false") +
          Field("columns_before", columnsBefore) + Field("rows_before", rowsBefore) + Field("columns", columns) +
          Field("rows", rows) + Field("scale_x_milli", std::lround(RendererParam(kGlViewScaleX) * 1000)) +
          Field("scale_y_milli", std::lround(RendererParam(kGlViewScaleY) * 1000)) + Field("drawn", drawn) +
          Field("square_x", x) + Field("square_y", y));
  ++g_view.frames;
}

// Installs the host drawing step with the call's mode, camera and scales (in
// thousandths), or takes it away (`view_scale_off`); the map is drawn again.
bool ViewScale(const Call& c, bool on, Result* out) {
  TmqEngine* engine = tmq_hc_GetEngine();
  if (on && c.values.size() != 4) return false;
  const bool installed = g_view.on;
  if (on) {
    g_view = HostView{true, c.values[0], c.values[1], {c.values[2] / 1000.0f, c.values[3] / 1000.0f}};
    if (!installed) g_hostDrawingBefore = tmq_gl_SetFrameHostDrawing(engine, &HostDrawing);
  } else if (installed) {
    tmq_gl_SetFrameHostDrawing(engine, g_hostDrawingBefore);
    g_view = HostView{};
  }
  out->result = 0;
  out->fields = Field("host_drawing", on ? 1 : 0);
  Redraw();
  return true;
}

bool CallFacade(const Call& c, Result* out) {
  const TmqCore* core = tmq_hc_GetCore();
  if (out == nullptr || core == nullptr || (core->flags & TMQ_CORE_GL_ACTIVE) == 0 ||
      tmq_hc_Module<TmqGlApi>(TMQ_ID_GL) == nullptr)
    return false;
  *out = Result{};
  if (c.op == "error") return LastError(out);
  if (c.op == "profile") return ProfileStats(out);
  if (c.op == "info") return OverPassRecords(out);
  if (c.op == "flush") return NoArgument(kGlApiFlushTextureDeletes, out);
  if (c.op == "release") return NoArgument(kGlApiReleaseContext, out);
  if (c.op == "clear") return ClearSurface(c, out);
  if (c.op == "lighting") return ModelLighting(c, out);
  if (c.op == "read_back") return ReadBackFormat(c, out);
  if (c.op == "buffer_objects") return BufferObjects(c, out);
  if (c.op == "building_source") return BuildingSource(c, out);
  if (c.op == "reinit") return ReInit(out);
  if (c.op == "hooks") return TextureHooks(true, out);
  if (c.op == "hooks_off") return TextureHooks(false, out);
  if (c.op == "message") return GetMessage(out);
  if (c.op == "message_set") return SetMessage(c, out);
  if (c.op == "message_no_overlay") return HoldOverlay(out);
  if (c.op == "message_clear") return NoArgument(kGlApiClearGlMessage, out);
  if (c.op == "draw2d") return Draw2D(c, false, out);
  if (c.op == "draw2d_picture") return Draw2D(c, true, out);
  if (c.op == "texture_update") return UpdateTexture(c, out);
  if (c.op == "texture_update_hook") return UpdateTextureThroughHook(out);
  if (c.op == "host_images") return HostImages(c, out);
  if (c.op == "read_back_fail") return FailReadBacks(c, out);
  if (c.op == "compose") return ComposeIntoSoftwareFrame(c, out);
  if (c.op == "view_scale") return ViewScale(c, true, out);
  if (c.op == "view_scale_off") return ViewScale(c, false, out);
  return false;
}

}  // namespace

void tmq_hmi_InstallGlHostProbe() {
  plat::ScriptProbes p;
  p.gl_host = CallFacade;
  plat::script_set_probes(p);
}
