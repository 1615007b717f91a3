// A scripted run's 3-D UI animation, played through the GL facade as a host
// plays one: the screen's picture, taken at 512 x 256 as the page transitions
// take their snapshot, on the front, back and sides of a box of the screen's
// size, turned about its vertical axis frame by frame. The facade's 3-D UI
// read-back hands every frame to the sink here, which puts it on the screen;
// afterwards the screen is put back as it was and the page drawn again.
#include "hmi/map_view/gl_animation_probe.h"

#include <algorithm>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "hmi/events/page_refresh.h"
#include "hmi/map_view/page_transitions.h"
#include "platform/clock.h"
#include "platform/script.h"
#include "tile/ogl.h"
#include "ui/gl.h"

namespace {

constexpr int16_t kPictureWidth = 512, kPictureHeight = 256;
constexpr int16_t kFramesPerSecond = 25;
constexpr int kMaxFrames = 250;
constexpr int32_t kCube = 0;  // the model kind of the box

using ShowFn = int (*)(uint32_t, int32_t, int32_t, const TmqGl3DUIPicture*, int32_t, const TmqGl3DUIAnimation*);
using ControlFn = int (*)(const TmqGlControlParams*, uint32_t);

// The screen the frames are shown on, and what was shown.
struct Sink {
  uint16_t* screen = nullptr;
  int32_t width = 0, height = 0, stride = 0;
  int shown = 0;
};
Sink g_sink;

constexpr uint16_t kGlRgba = 0x1908;  // the read-back's 8-8-8-8 rows; else 5-6-5

uint16_t Rgb565(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
}

// A read-back frame (GL's rows bottom up) put on the screen.
void ShowFrame(void* pixels, int32_t x, int32_t y, int32_t width, int32_t height, uint16_t format) {
  const Sink& s = g_sink;
  if (pixels == nullptr || s.screen == nullptr || x < 0 || x >= s.width || width <= 0) return;
  const bool rgba = format == kGlRgba;
  const auto* bytes = static_cast<const uint8_t*>(pixels);
  const size_t rowBytes = static_cast<size_t>(width) * (rgba ? 4 : 2);
  const int32_t columns = std::min(width, s.width - x);
  for (int32_t r = 0; r < height; ++r) {
    const int32_t row = s.height - 1 - (y + r);
    if (row < 0 || row >= s.height) continue;
    const uint8_t* from = bytes + static_cast<size_t>(r) * rowBytes;
    uint16_t* to = s.screen + static_cast<size_t>(row) * s.stride + x;
    for (int32_t i = 0; i < columns; ++i)
      to[i] = rgba ? Rgb565(from + 4 * i) : static_cast<uint16_t>(from[2 * i] | from[2 * i + 1] << 8);
  }
  const TmqTransitionServices& t = tmq_hmi_TransitionServices();
  if (t.show != nullptr) t.show();
  ++g_sink.shown;
}

// The screen scaled to the picture's size, top row first.
std::vector<uint16_t> Snapshot(const Sink& s) {
  std::vector<uint16_t> out(static_cast<size_t>(kPictureWidth) * kPictureHeight);
  for (int32_t y = 0; y < kPictureHeight; ++y) {
    const uint16_t* row = s.screen + static_cast<size_t>(y * s.height / kPictureHeight) * s.stride;
    for (int32_t x = 0; x < kPictureWidth; ++x)
      out[static_cast<size_t>(y) * kPictureWidth + x] = row[x * s.width / kPictureWidth];
  }
  return out;
}

// The 3-D UI read-back window of the control record: the whole screen into
// `pixels` with the sink, or none.
int SetReadBack(ControlFn control, void* pixels) {
  TmqGlControlParams record{};
  if (pixels != nullptr) {
    record.uiReadBack.width = static_cast<int16_t>(g_sink.width);
    record.uiReadBack.height = static_cast<int16_t>(g_sink.height);
    record.uiReadBack.pixels = pixels;
    record.uiReadBack.notify = &ShowFrame;
  }
  return control(&record, TMQ_GL_SEL_UI_READ_BACK);
}

bool PlayAnimation(int frames, int degrees, plat::ScriptGlAnimation* out) {
  const TmqCore* core = tmq_hc_GetCore();
  auto* api = tmq_hc_Module<TmqGlApi>(TMQ_ID_GL);
  const TmqTransitionServices& t = tmq_hmi_TransitionServices();
  if (out == nullptr || core == nullptr || api == nullptr || (core->flags & TMQ_CORE_GL_ACTIVE) == 0 ||
      t.screen == nullptr || frames <= 0 || frames > kMaxFrames)
    return false;
  auto control = reinterpret_cast<ControlFn>(api->slot[kGlApiSetControlParam]);
  auto show = reinterpret_cast<ShowFn>(api->slot[kGlApiShow3DUIModelAnimation]);
  if (control == nullptr || show == nullptr) return false;
  g_sink = Sink{};
  g_sink.screen = t.screen(&g_sink.width, &g_sink.height, &g_sink.stride);
  if (g_sink.screen == nullptr || g_sink.width <= 0 || g_sink.height <= 0) return false;

  const std::vector<uint16_t> picture = Snapshot(g_sink);
  // The screen as it was, put back after the last frame.
  std::vector<uint16_t> before(static_cast<size_t>(g_sink.stride) * g_sink.height);
  std::copy_n(g_sink.screen, before.size(), before.data());
  std::vector<TmqGl3DUIPicture> pictures;
  for (uint8_t id : {kGl3DUIFront, kGl3DUIBack, kGl3DUILeft, kGl3DUIRight})
    pictures.push_back(TmqGl3DUIPicture{id, kGl3DUIRgb565, kPictureWidth, kPictureHeight, picture.data()});
  // The box's front lies in the plane the camera shows at one unit a pixel:
  // the first frame is the screen itself.
  const int32_t depth = g_sink.height;
  std::vector<TmqGl3DUIStep> steps(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    steps[i].translate[2] = -static_cast<float>(depth / 2);
    steps[i].rotate[1] = frames > 1 ? static_cast<float>(degrees) * i / (frames - 1) : static_cast<float>(degrees);
  }
  const TmqGl3DUIAnimation animation{static_cast<int16_t>(frames), kFramesPerSecond, steps.data()};
  const uint32_t size = static_cast<uint32_t>(g_sink.width & 0xFFFF) | static_cast<uint32_t>(g_sink.height) << 16;

  // Room for either read-back format.
  std::vector<uint32_t> readBack(static_cast<size_t>(g_sink.width) * g_sink.height);
  if (SetReadBack(control, readBack.data()) != 0) return false;
  const uint32_t start = plat::tick_count();
  out->result = show(size, depth, kCube, pictures.data(), static_cast<int32_t>(pictures.size()), &animation);
  out->elapsed_ms = static_cast<int>(plat::tick_count() - start);
  SetReadBack(control, nullptr);
  out->frames_shown = g_sink.shown;
  out->width = g_sink.width;
  out->height = g_sink.height;
  out->last.resize(static_cast<size_t>(g_sink.width) * g_sink.height);
  for (int32_t y = 0; y < g_sink.height; ++y)
    std::copy_n(g_sink.screen + static_cast<size_t>(y) * g_sink.stride, g_sink.width,
                out->last.data() + static_cast<size_t>(y) * g_sink.width);
  std::copy_n(before.data(), before.size(), g_sink.screen);
  g_sink = Sink{};
  if (t.show != nullptr) t.show();
  if (tmq_hmi_RefreshServices().fullRedraw != nullptr) tmq_hmi_RefreshServices().fullRedraw();
  return true;
}

}  // namespace

void tmq_hmi_InstallGlAnimationProbe() {
  plat::ScriptProbes p;
  p.gl_animation = PlayAnimation;
  plat::script_set_probes(p);
}
