// The map frame of central Sha Tin (compiled from the OpenStreetMap extract)
// at 800x480 RGB565 drawn as the running engine draws it with gl_level set:
// the software frame composing the GL map scene's picture (OpenGL ES 2 over
// EGL, Mesa's llvmpipe when headless), beside the software frame alone of the
// same view, flat at 1:10,000 and 1:20,000 and tilted at 1:10,000.
//
// Before timing, the GL side draws frames until the view's meshes are all in
// GL (a frame that still lacks some draws the software map instead). Rounds
// interleave the sides (GL first in odd rounds); each round times FRAMES
// frames a side, wall-clock, since llvmpipe draws on threads of its own.
//
//   gl_frame_bench [ROUNDS] [FRAMES] [SNAP_DIR]   (default 9 and 20; 77 when EGL has no context)
//
// With SNAP_DIR, the last GL-composed and software frame of each view are
// written there as PNG (gl_N.png, software_N.png, N the view's number), to
// compare the pictures of two builds pixel by pixel.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "../common/gl_es2_fill.h"
#include "core/core_block.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "platform/gl/gl_context.h"
#include "render/map_render.h"
#include "tile/ogl/core/gl_start.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/renderer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = bench::kGlSurfaceWidth, kHeight = bench::kGlSurfaceHeight;
constexpr double kLat = 22.381, kLon = 114.188;
constexpr uint8_t kAnyWindow = 3;
constexpr int kSettleFrames = 200;
constexpr useconds_t kSettleWaitUs = 20000;

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

struct View {
  const char* name;
  int32_t scale, pitch;
};

struct Bench {
  std::string dir;
  map_render::MapRenderer map;
  TmqEngine engine{};
  TmqTileRenderer* renderer = nullptr;
  bool glStarted = false;

  // 0, 77 when there is nothing to run on, 1 on a failure.
  int Open(std::string* why) {
    const std::string src = std::string(NAVI_SHARED_DATA_DIR) + "/osm/shatin.osm.bz2";
    if (!fs::exists(src) || !fs::exists(std::string(NAVI_DEVICE_DATA_DIR) + "/quelvardnavisymbol.dll"))
      return *why = "Sha Tin extract or style files not found", 77;
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    if (!mapc::read_osm(src, model, st, err)) return *why = err, 1;
    dir = (fs::temp_directory_path() / ("gl_frame_bench_" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    mapc::WriteOptions opt;
    mapc::CompileStats cs;
    if (!mapc::compile_model(model, dir, opt, cs, err)) return *why = err, 1;
    map_render::Options o = Options({"", 10000, 0});
    if (!map.Open(o, &err) || !map.Draw(o, &err)) return *why = err, 1;
    renderer = static_cast<TmqTileRenderer*>(map.renderer());
    engine.rendererRecord = renderer;
    const int started = tmq_ui_GlStart(&engine, &bench::FillEs2Context, nullptr);
    if (started == -100) return *why = "EGL gives no OpenGL ES context here", 77;
    if (started != 0) return *why = "GL start failed with status " + std::to_string(started), 1;
    glStarted = true;
    // As the engine's GL set-up: every window, and 3-D up to the last scale of the 3-D steps.
    TmqGlControlValues& control = engine.glContext->state->control;
    control.windowFilter = kAnyWindow;
    if (renderer->scaleSteps3d != nullptr && renderer->scaleSteps3dCount > 0)
      control.largest3DScale =
          std::max(control.largest3DScale, renderer->scaleSteps3d[renderer->scaleSteps3dCount - 1]);
    return 0;
  }
  ~Bench() {
    if (glStarted) tmq_ui_GlTeardown(&engine);
    if (!dir.empty()) fs::remove_all(dir);
  }

  map_render::Options Options(const View& v) const {
    map_render::Options o;
    o.dataDir = dir;
    o.styleDir = NAVI_DEVICE_DATA_DIR;
    o.lat = kLat;
    o.lon = kLon;
    o.scale = v.scale;
    o.pitch = v.pitch;
    o.width = kWidth;
    o.height = kHeight;
    o.labels = true;
    return o;
  }
  // One frame of the view, the GL map composed or not; false on a failure.
  bool Frame(const map_render::Options& o, bool gl) {
    renderer->glScene.composeMap = gl ? 1 : 0;
    std::string err;
    return map.Draw(o, &err);
  }
  // GL frames until one composes the GL picture: false when none does. A
  // frame that lacks meshes waits a little for the cells' data, as the
  // engine's redraw timer does.
  bool Settle(const map_render::Options& o) {
    for (int i = 0; i < kSettleFrames; ++i) {
      if (!Frame(o, true)) return false;
      if (renderer->glScene.glMapRefused == 0) return true;
      ::usleep(kSettleWaitUs);
    }
    return false;
  }
  // Times the frames of one side. A GL frame that drew the software map
  // instead is counted in `fellBack` and left out of the times.
  bool Time(const map_render::Options& o, bool gl, int frames, std::vector<double>* out, int* fellBack) {
    out->clear();
    if (gl && !Settle(o)) return false;
    for (int i = 0; i < frames; ++i) {
      const double t0 = NowMs();
      if (!Frame(o, gl)) return false;
      const double t = NowMs() - t0;
      if (gl && renderer->glScene.glMapRefused != 0)
        ++*fellBack;
      else
        out->push_back(t);
    }
    return !out->empty();
  }
  // One frame of each side written as PNG into `folder`.
  bool Snap(const map_render::Options& o, const std::string& folder, int view, std::string* why) {
    for (const bool gl : {true, false}) {
      if (gl ? !Settle(o) : !Frame(o, false)) return *why = "the frame to snap failed", false;
      const std::string path = folder + (gl ? "/gl_" : "/software_") + std::to_string(view) + ".png";
      if (!map_render::WritePng(map.Pixels(), path, why)) return false;
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  const std::string snaps = argc > 3 ? argv[3] : "";
  Bench b;
  std::string why;
  if (const int rc = b.Open(&why); rc != 0) {
    std::fprintf(stderr, "gl_frame_bench: %s\n", why.c_str());
    return rc;
  }
  const View views[] = {{"flat 1:10,000", 10000, 0}, {"flat 1:20,000", 20000, 0}, {"tilted 1:10,000", 10000, 40}};
  std::printf("gl_frame_bench: 800x480 RGB565 frames of central Sha Tin with labels, %d rounds of %d frames a side\n",
              rounds, frames);
  for (int n = 0; n < static_cast<int>(std::size(views)); ++n) {
    const View& v = views[n];
    const map_render::Options o = b.Options(v);
    if (!b.Settle(o)) {
      std::fprintf(stderr, "gl_frame_bench: %s: the GL map never became whole\n", v.name);
      return 1;
    }
    std::printf("%s\nround  GL-composed ms  software ms  ratio (GL over software)\n", v.name);
    std::vector<double> gl, soft, ratios;
    int fellBack = 0;
    for (int r = 1; r <= rounds; ++r) {
      const bool ok = r % 2 ? b.Time(o, true, frames, &gl, &fellBack) && b.Time(o, false, frames, &soft, &fellBack)
                            : b.Time(o, false, frames, &soft, &fellBack) && b.Time(o, true, frames, &gl, &fellBack);
      if (!ok) {
        std::fprintf(stderr, "gl_frame_bench: %s: a frame failed or left GL\n", v.name);
        return 1;
      }
      const double g = Median(gl), s = Median(soft);
      ratios.push_back(s > 0 ? g / s : 0);
      std::printf("%5d  %14.2f  %11.2f  %5.2f\n", r, g, s, ratios.back());
    }
    std::printf("%s: median ratio %.2f, worst round %.2f; %d GL frames drew the software map\n", v.name, Median(ratios),
                *std::max_element(ratios.begin(), ratios.end()), fellBack);
    if (!snaps.empty() && !b.Snap(o, snaps, n, &why)) {
      std::fprintf(stderr, "gl_frame_bench: %s: %s\n", v.name, why.c_str());
      return 1;
    }
  }
  return 0;
}
