// One UI picture uploaded into its GL texture through the texture check (the
// wrapper's texture lock: the texture read back through a framebuffer, the
// picture copied in, the buffer uploaded with glTexSubImage2D on unlock)
// beside the plain glTexSubImage2D of the same picture, on OpenGL ES 2 over
// EGL (Mesa's llvmpipe when headless), 800x480 surface. Each upload ends with
// glFinish, so both sides count GL's work. Rounds interleave the sides; the
// figures are medians of the rounds, microseconds an upload.
//
//   ui_texture_upload_bench [ROUNDS] [UPLOADS]   (default 9 and 200; 77 without EGL or host images)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../common/gl_es2_fill.h"
#include "../common/paired_rounds.h"
#include "core/context.h"
#include "core/core_block.h"
#include "platform/gl/gl_context.h"
#include "tile/ogl.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/model/texture_ref.h"
#include "tile/renderer.h"
#include "ui/gl.h"

namespace {

constexpr int kWidth = bench::kGlSurfaceWidth, kHeight = bench::kGlSurfaceHeight;

double NowUs() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Picture {
  const char* name;
  uint8_t kind;
  int16_t side;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const int uploads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  tmq_hc_ResetContextForTests();
  auto core = std::make_unique<TmqCore>();
  tmq_hc_GetContext()->core = core.get();
  auto renderer = std::make_unique<TmqTileRenderer>();
  renderer->screenWidth = kWidth, renderer->screenHeight = kHeight;
  renderer->renderMode = 1;  // the 2-D UI shares the surface
  TmqEngine engine{};
  engine.rendererRecord = renderer.get();
  if (tmq_ui_StartGl(&engine, &bench::FillEs2Context, nullptr) != 0) {
    std::fprintf(stderr, "ui_texture_upload_bench: EGL gives no OpenGL ES context\n");
    return 77;
  }
  tmq_hc_GetContext()->engine = &engine;
  TmqGlContext* c = engine.glContext;
  if ((c->options & kGlOptionSharedImages) == 0) {
    std::fprintf(stderr, "ui_texture_upload_bench: the display offers no host images\n");
    tmq_ui_GlTeardown(&engine);
    return 77;
  }
  const uint32_t target = gl_enum::kTexture2D;
  const Picture pictures[] = {{"16 x 16, 16 bits", kGlUIRgb565, 16},
                              {"16 x 16, 32 bits", kGlUIRgba, 16},
                              {"32 x 32, 16 bits", kGlUIRgb565, 32}};
  std::printf("picture            through the lock   plain glTexSubImage2D   (us an upload, median of %d rounds of %d)\n",
              rounds, uploads);
  for (const Picture& p : pictures) {
    const bool wide = p.kind == kGlUIRgba;
    const uint32_t format = wide ? gl_enum::kRgba : gl_enum::kRgb;
    const uint32_t type = wide ? gl_enum::kUnsignedByte : gl_enum::kUnsignedShort565;
    const int32_t bytes = p.side * p.side * tmq_gl_UIBytesPerPixel(p.kind);
    std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    const TmqGlUIImage image{p.kind, 0, p.side, p.side, -1, bytes, pixels.data()};
    uint32_t texture = 0;
    gl::GenTextures(c, 1, &texture);
    gl::BindTexture(c, target, texture);
    gl::TexImage2D(c, target, 0, static_cast<int32_t>(format), p.side, p.side, 0, format, type, pixels.data());
    gl::TexParameteri(c, target, gl_enum::kTextureMinFilter, gl_enum::kNearest);
    const intptr_t handle = c->createSharedImage(c, 0, 0, 0x30B1, texture, 0);
    const TmqGlTexRef record{static_cast<uint32_t>(handle), 0,
                             tmq_gl_TexFormatWord(kGlUIHostImageRecord, p.side, p.side), 0};
    std::vector<double> locked, plain;
    for (int r = 0; r < rounds; ++r)
      for (int side = 0; side < 2; ++side) {
        const bool lock = (side == 0) == (r % 2 == 0);
        const double t0 = NowUs();
        for (int i = 0; i < uploads; ++i) {
          if (lock) {
            if (tmq_ui_GlCheckTexture(&record, p.side, p.side, &image) != 1) {
              std::fprintf(stderr, "ui_texture_upload_bench: the check refused %s\n", p.name);
              return 1;
            }
          } else {
            gl::BindTexture(c, target, texture);
            gl::TexSubImage2D(c, target, 0, 0, 0, p.side, p.side, format, type, pixels.data());
          }
          gl::Finish(c);
        }
        (lock ? locked : plain).push_back((NowUs() - t0) / uploads);
      }
    std::printf("%-18s %10.1f %22.1f\n", p.name, bench::median_of(locked), bench::median_of(plain));
    c->releaseSharedImage(c, 0, handle);
    gl::DeleteTextures(c, 1, &texture);
  }
  tmq_ui_GlTeardown(&engine);
  return 0;
}
