// The map frame of central Sha Tin (compiled from the OpenStreetMap extract)
// at 800x480 RGB565 drawn as the running engine draws it with gl_level set,
// beside the software frame alone of the same view, flat at 1:10,000 and
// 1:20,000 and tilted at 1:10,000 (OpenGL ES 2 over EGL, Mesa's llvmpipe when
// headless). Three frames a view:
//   - GL window frame: what the map update draws in a GL render mode (render
//     mode 2, buffer objects): the view update, whose GL tile pass has the GL
//     map scene's frame driver draw the window, then the picture read back
//     into the window with the symbols and labels over it;
//   - GL composed frame: the fallback where the window frame is not whole,
//     the software frame composing the GL map scene's picture;
//   - software frame: the software frame alone.
//
// Before timing, each GL side draws frames until the view's meshes are all in
// GL (a frame that still lacks some draws the software map instead). Rounds
// interleave the sides (the first side turns with each round); each round
// times FRAMES frames a side, wall-clock, since llvmpipe draws on threads of
// its own.
//
//   gl_frame_bench [ROUNDS] [FRAMES] [SNAP_DIR]   (default 9 and 20; 77 when EGL has no context)
//
// With SNAP_DIR, the last frame of each side and view is written there as PNG
// (window_N.png, composed_N.png, software_N.png, N the view's number), to
// compare the pictures of two builds pixel by pixel.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "tile/tile.h"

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

// The frames timed, in the order of the table's columns.
enum Side { kWindowFrame, kComposedFrame, kSoftwareFrame, kSides };
const char* const kSideFile[kSides] = {"window", "composed", "software"};

constexpr double kUnitsPerDegree = 3600000.0;
constexpr int32_t kTileSize = 256;         // the GL tile context's smallest tile
constexpr useconds_t kLabelQuietUs = 150000;  // longer than the frame driver's quiet period for labels
constexpr int kQuietFrames = 2;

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
    // As the engine with gl_level 2: render mode 2 (buffer objects) and the
    // tile context its GL tile pass draws from.
    renderer->renderMode = (renderer->renderMode & ~3u) | 2u;
    const int started = tmq_ui_StartGl(&engine, &bench::FillEs2Context, nullptr);
    if (started == -100) return *why = "EGL gives no OpenGL ES context here", 77;
    if (started != 0) return *why = "GL start failed with status " + std::to_string(started), 1;
    glStarted = true;
    if (const int rc = tmq_tile_api_Init(renderer, kTileSize, 0); rc != 0)
      return *why = "the GL tile context failed with status " + std::to_string(rc), 1;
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
  // The map update's frame in a GL render mode: the view update, whose GL
  // tile pass has the frame driver draw the window (the software frame
  // instead where that is not whole), then the picture read back into the
  // window with the layers over it; the window is then the software
  // renderer's again. The view's switches (3-D, pitch, labels) are the ones
  // the last software frame of the view set.
  bool WindowFrame(const map_render::Options& o) {
    const int32_t x = static_cast<int32_t>(std::lround(o.lon * kUnitsPerDegree));
    const int32_t y = static_cast<int32_t>(std::lround(o.lat * kUnitsPerDegree));
    if (tmq_tile_UpdateView(renderer, x, y, 0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2, o.scale, 0, 1) !=
        0)
      return false;
    if (renderer->glScene.windowFrameWhole == 0) return true;
    if (tmq_tile_ReadBackGlWindow(renderer, renderer->mainWindow) != 0) return false;
    renderer->windows[renderer->mainWindow].flags &= ~(3u << kWindowRenderKindShift);
    return true;
  }
  // One frame of a side; false on a failure.
  bool Frame(const map_render::Options& o, Side side) {
    renderer->glScene.composeMap = side == kSoftwareFrame ? 0 : 1;
    if (side == kWindowFrame) return WindowFrame(o);
    std::string err;
    return map.Draw(o, &err);
  }
  // Whether the last frame of a GL side drew the GL picture.
  bool DrewGl(Side side) const {
    return side == kWindowFrame ? renderer->glScene.windowFrameWhole != 0 : renderer->glScene.glMapRefused == 0;
  }
  // Frames of a GL side until one draws the GL picture: false when none does.
  // A frame that lacks meshes waits a little for the cells' data, as the
  // engine's redraw timer does. The window frame starts from a software
  // frame of the view, which sets its switches, and ends with frames after
  // quiet spells, in which the frame driver collects the labels.
  bool Settle(const map_render::Options& o, Side side) {
    if (side == kSoftwareFrame) return true;
    if (side == kWindowFrame && !Frame(o, kSoftwareFrame)) return false;
    for (int i = 0; i < kSettleFrames; ++i) {
      if (!Frame(o, side)) return false;
      if (DrewGl(side)) {
        for (int q = 0; side == kWindowFrame && q < kQuietFrames; ++q) {
          ::usleep(kLabelQuietUs);
          if (!Frame(o, side)) return false;
        }
        return DrewGl(side);
      }
      ::usleep(kSettleWaitUs);
    }
    return false;
  }
  // Times the frames of one side. A GL frame that drew the software map
  // instead is counted in `fellBack` and left out of the times.
  bool Time(const map_render::Options& o, Side side, int frames, std::vector<double>* out, int* fellBack) {
    out->clear();
    if (!Settle(o, side)) return false;
    for (int i = 0; i < frames; ++i) {
      const double t0 = NowMs();
      if (!Frame(o, side)) return false;
      const double t = NowMs() - t0;
      if (!DrewGl(side) && side != kSoftwareFrame)
        ++*fellBack;
      else
        out->push_back(t);
    }
    return !out->empty();
  }
  // One frame of each side written as PNG into `folder`.
  bool Snap(const map_render::Options& o, const std::string& folder, int view, std::string* why) {
    for (int side = 0; side < kSides; ++side) {
      const Side s = static_cast<Side>(side);
      if (!Settle(o, s) || !Frame(o, s)) return *why = "the frame to snap failed", false;
      const std::string path = folder + "/" + kSideFile[s] + "_" + std::to_string(view) + ".png";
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
    for (const Side side : {kWindowFrame, kComposedFrame})
      if (!b.Settle(o, side)) {
        std::fprintf(stderr, "gl_frame_bench: %s: the GL %s frame never became whole\n", v.name, kSideFile[side]);
        return 1;
      }
    std::printf("%s\nround  GL window ms  GL composed (fallback) ms  software ms  window/software  composed/software\n",
                v.name);
    std::vector<double> times[kSides], ratios[2];
    int fellBack[kSides] = {};
    for (int r = 1; r <= rounds; ++r) {
      for (int k = 0; k < kSides; ++k) {
        const Side side = static_cast<Side>((r - 1 + k) % kSides);
        if (!b.Time(o, side, frames, &times[side], &fellBack[side])) {
          std::fprintf(stderr, "gl_frame_bench: %s: a %s frame failed or left GL\n", v.name, kSideFile[side]);
          return 1;
        }
      }
      double m[kSides];
      for (int k = 0; k < kSides; ++k) m[k] = Median(times[k]);
      for (int k = 0; k < 2; ++k) ratios[k].push_back(m[kSoftwareFrame] > 0 ? m[k] / m[kSoftwareFrame] : 0);
      std::printf("%5d  %12.2f  %25.2f  %11.2f  %15.2f  %17.2f\n", r, m[kWindowFrame], m[kComposedFrame],
                  m[kSoftwareFrame], ratios[0].back(), ratios[1].back());
    }
    for (int k = 0; k < 2; ++k)
      std::printf("%s: GL %s over software: median ratio %.2f, worst round %.2f; %d GL frames drew the software map\n",
                  v.name, kSideFile[k], Median(ratios[k]), *std::max_element(ratios[k].begin(), ratios[k].end()),
                  fellBack[k]);
    if (!snaps.empty() && !b.Snap(o, snaps, n, &why)) {
      std::fprintf(stderr, "gl_frame_bench: %s: %s\n", v.name, why.c_str());
      return 1;
    }
  }
  return 0;
}
