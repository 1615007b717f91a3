// A GL stand-in for the label drawers until the GL core exists: it fills a
// label-operations table whose calls are recorded with their arguments (quads,
// texture areas, opacities, texture names, matrix turns), hands out texture
// names in order, and answers the frame-time and projection questions as a test
// sets them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tile/ogl/gl_label_ops.h"

namespace test_support {

struct GlCall {
  GlCall(const char* name = "") : op(name) {}
  std::string op;  // "quad", "create", "ensure", "update", "release", "begin3d", "begin2d", "save", "turn", "restore"
  TmqGlQuad quad{};
  float z = 0;
  int32_t texX = 0, texY = 0, width = 0, height = 0;
  int opacity = 0;
  bool smooth = false;
  uint32_t name = 0;
  float angle = 0;
  std::vector<uint8_t> pixels;  // uploads: the rows given, 4 bytes a pixel
};

class RecordingGl {
 public:
  RecordingGl() {
    ops_.gl = this;
    ops_.drawTileQuadBlended = &Quad;
    ops_.begin3DProjection = [](void* g) { Self(g)->calls.push_back({"begin3d"}); };
    ops_.begin2DProjection = [](void* g) { Self(g)->calls.push_back({"begin2d"}); };
    ops_.frameTimeElapsed = [](void* g) {
      RecordingGl* s = Self(g);
      ++s->timeQueries;
      return s->budget < 0 ? 0 : (s->timeQueries > s->budget ? 1 : 0);
    };
    ops_.createTileTexture = &Create;
    ops_.ensureLabelTexture = &Ensure;
    ops_.updateTileTexture = &Update;
    ops_.releaseTexture = [](void* g, TmqGlTextureHandle h) {
      GlCall c{"release"};
      c.name = *h.name;
      Self(g)->calls.push_back(c);
      *h.name = 0;
      *h.sizeWord &= 0xFu;
    };
    ops_.projectLabelRect = [](void* g, float x, float y, float z, float w, float h, int32_t box[4]) {
      return Self(g)->projectRect(x, y, z, w, h, box);
    };
    ops_.projectPointScaled = [](void* g, double x, double y, double z, int32_t* sx, int32_t* sy, float* f) {
      Self(g)->projectPoint(x, y, z, sx, sy, f);
    };
    ops_.saveMatrix = [](void* g) { Self(g)->calls.push_back({"save"}); };
    ops_.turnAbout = [](void* g, float cx, float cy, float z, float deg) {
      GlCall c{"turn"};
      c.quad = {cx, cx, cy, cy};
      c.z = z;
      c.angle = deg;
      Self(g)->calls.push_back(c);
    };
    ops_.restoreMatrix = [](void* g) { Self(g)->calls.push_back({"restore"}); };
  }
  RecordingGl(const RecordingGl&) = delete;
  RecordingGl& operator=(const RecordingGl&) = delete;

  const TmqGlLabelOps* ops() const { return &ops_; }

  std::vector<GlCall> Of(const std::string& op) const {
    std::vector<GlCall> out;
    for (const GlCall& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }
  std::vector<std::string> Ops() const {
    std::vector<std::string> out;
    for (const GlCall& c : calls) out.push_back(c.op);
    return out;
  }

  std::vector<GlCall> calls;
  uint32_t nextName = 1;
  int budget = -1;  // frame-time questions answered 0 before the budget runs out; -1 never runs out
  int timeQueries = 0;
  int quadError = 0, uploadError = 0;
  // Scene metres to screen: by default the point itself, with a box of w x h around it.
  std::function<int(float, float, float, float, float, int32_t*)> projectRect =
      [](float x, float y, float, float w, float h, int32_t* b) {
        b[0] = static_cast<int32_t>(x - w / 2), b[1] = static_cast<int32_t>(y - h / 2);
        b[2] = static_cast<int32_t>(x + w / 2), b[3] = static_cast<int32_t>(y + h / 2);
        return 0;
      };
  std::function<void(double, double, double, int32_t*, int32_t*, float*)> projectPoint =
      [](double x, double y, double, int32_t* sx, int32_t* sy, float* f) {
        *sx = static_cast<int32_t>(x), *sy = static_cast<int32_t>(y), *f = 1;
      };

 private:
  static RecordingGl* Self(void* g) { return static_cast<RecordingGl*>(g); }
  static uint32_t SizeWord(uint32_t keep, int32_t w, int32_t h) {
    return (keep & 0xFu) | ((static_cast<uint32_t>(w) & 0x3FFFu) << 4) | (static_cast<uint32_t>(h) << 18);
  }
  static int Quad(void* g, const TmqGlQuad* q, float z, int32_t tx, int32_t ty, int32_t w, int32_t h, int opacity,
                  bool smooth, uint32_t, uint32_t name) {
    GlCall c{"quad"};
    c.quad = *q, c.z = z, c.texX = tx, c.texY = ty, c.width = w, c.height = h;
    c.opacity = opacity, c.smooth = smooth, c.name = name;
    Self(g)->calls.push_back(c);
    return Self(g)->quadError;
  }
  static std::vector<uint8_t> Rows(const uint8_t* p, int32_t w, int32_t h, int32_t stride) {
    std::vector<uint8_t> out;
    for (int32_t r = 0; p != nullptr && r < h; ++r) out.insert(out.end(), p + r * stride, p + r * stride + 4 * w);
    return out;
  }
  static int Create(void* g, int, int32_t w, int32_t h, TmqGlTextureHandle hd, const uint8_t* p, int32_t stride) {
    RecordingGl* s = Self(g);
    if (s->uploadError != 0) return s->uploadError;
    *hd.name = s->nextName++;
    *hd.sizeWord = SizeWord(*hd.sizeWord, w, h);
    GlCall c{"create"};
    c.width = w, c.height = h, c.name = *hd.name;
    c.pixels = Rows(p, w, h, stride);
    s->calls.push_back(c);
    return 0;
  }
  static int Ensure(void* g, int32_t w, int32_t h, TmqGlTextureHandle hd) {
    RecordingGl* s = Self(g);
    GlCall del{"release"};
    del.name = *hd.name;
    s->calls.push_back(del);
    *hd.name = s->nextName++;
    *hd.sizeWord = SizeWord(*hd.sizeWord, w, h);
    GlCall c{"ensure"};
    c.width = w, c.height = h, c.name = *hd.name;
    s->calls.push_back(c);
    return 0;
  }
  static int Update(void* g, int, int32_t x, int32_t y, int32_t w, int32_t h, TmqGlTextureHandle hd, const uint8_t* p,
                    int32_t stride) {
    RecordingGl* s = Self(g);
    if (s->uploadError != 0) return s->uploadError;
    GlCall c{"update"};
    c.texX = x, c.texY = y, c.width = w, c.height = h, c.name = *hd.name;
    c.pixels = Rows(p, w, h, stride);
    s->calls.push_back(c);
    return 0;
  }

  TmqGlLabelOps ops_;
};

}  // namespace test_support
