// Read-back of the GL picture into a host buffer: one rectangle read with
// glReadPixels and blended into an RGB565 or a 32-bit target. Black GL pixels
// are transparent.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "core/core_block.h"
#include "platform/script.h"
#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_memory.h"

namespace {

constexpr const char* kSource = "tmq_gl_Pixels";
constexpr uint8_t kTargetRgba = 1;
constexpr uint8_t kTargetRgb565 = 2;
constexpr uint8_t kTargetBgra = 5;
constexpr uint8_t kBlendNothing = 255;
constexpr int kReadBackStage = 3;

// Hands the code back after recording it, so a caller can record and return in one statement.
int Fail(TmqGlState* s, int code, int line, const char* function) {
  tmq_gl_SetError(s, code, line, function, kSource);
  return code;
}

// The weighted mix of two channel values at 8-bit scale.
uint32_t Mix(uint32_t target, uint32_t source, uint32_t alpha) {
  // A larger alpha keeps more of the target. The weights add up to 255 while the shift divides by
  // 256: target 200, source 100 and alpha 128 give 38300 >> 8 = 149, and two full channels of 255
  // give 254.
  return (target * alpha + source * (255 - alpha)) >> 8;
}

// Gate of the three blend routines: on false the caller returns *rc at once. That is an error for
// a missing buffer, but TMQ_GL_OK for a blend of 255, which leaves the target as it is.
bool Ready(TmqGlContext* c, const uint8_t* pixels, TmqGlBlendTarget* t, const char* function, int* rc) {
  if (pixels == nullptr || t == nullptr || t->buffer == nullptr) {
    *rc = Fail(c->state, TMQ_GL_MISSING, __LINE__, function);
    return false;
  }
  *rc = TMQ_GL_OK;
  return t->blend != kBlendNothing;
}

// Walks the target rows downward from (left, top) while the source rows are
// taken from the last read row upward. Each row is clipped to the target once
// and handed over whole: fn(source, target, pixels).
template <typename Pixel, typename Fn>
void EachRow(int32_t width, int32_t height, const Pixel* pixels, int sourceStride, TmqGlBlendTarget* t,
             int targetBytes, Fn fn) {
  // Columns first to last - 1 fall inside the target. With left -3, width 10 and a target 5 wide,
  // first is 3 and last is min(10, 8) = 8, so source columns 3 to 7 land on target columns 0 to 4.
  const int32_t first = std::max<int32_t>(0, -t->left);
  const int32_t last = std::min<int32_t>(width, t->width - t->left);  // one past the last column
  if (first >= last) return;
  for (int32_t row = 0; row < height; ++row) {
    const int32_t ty = t->top + row;
    if (ty < 0 || ty >= t->height) continue;
    // glReadPixels delivers the bottom row first, so row 0 of a four-row read takes source row 3.
    // sourceStride counts Pixel units (4 for RGBA bytes, 1 for 16-bit pixels), while targetBytes
    // counts bytes.
    const Pixel* src = pixels + (static_cast<size_t>(height - 1 - row) * width + first) * sourceStride;
    // A negative left wraps in the size_t sum and first brings it back, since left + first is at
    // least 0.
    uint8_t* dst = t->buffer + (static_cast<size_t>(ty) * t->width + t->left + first) * targetBytes;
    fn(src, dst, last - first);
  }
}

// Each pixel of a row: fn(source pixel, target pixel).
template <typename Pixel, typename Fn>
void EachPixel(int32_t width, int32_t height, const Pixel* pixels, int sourceStride, TmqGlBlendTarget* t,
               int targetBytes, Fn fn) {
  EachRow(width, height, pixels, sourceStride, t, targetBytes, [&](const Pixel* src, uint8_t* dst, int32_t n) {
    for (int32_t col = 0; col < n; ++col) fn(src + static_cast<size_t>(col) * sourceStride, dst + col * targetBytes);
  });
}

// A scripted run hears the read-back's format, target kind and blend routine,
// and its answer, whenever one of them changes.
void JournalReadBack(uint8_t format, const TmqGlBlendTarget& t, const char* blend, int result) {
  static uint64_t heard = 0;
  if (!plat::journal_active()) return;
  // The top bit keeps a key from equalling the initial 0, so the first read-back is reported. The
  // blend enters only as zero or not: going from 10 to 20 is no change, going from 0 to 10 is.
  const uint64_t now = uint64_t{1} << 63 | uint64_t{format} << 40 | uint64_t{t.kind} << 32 |
                       uint64_t{t.blend != 0} << 31 | static_cast<uint32_t>(result & 0x7FFFFFFF);
  if (now == heard) return;
  heard = now;
  plat::journal_event("gl_read_back", std::string("\"format\":") + (format == 1 ? "\"rgba8\"" : "\"rgb565\"") +
                                          ",\"target_kind\":" + std::to_string(t.kind) + ",\"blend\":\"" + blend +
                                          "\",\"blend_value\":" + std::to_string(t.blend) +
                                          ",\"result\":" + std::to_string(result));
}

// The target holds little-endian pixels whatever the host, and access by bytes needs no 2-byte
// alignment.
uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The copy of a row of RGB565 pixels: every pixel but black replaces the
// target's. It takes eight pixels at a time where the host's 16-bit pixels
// are the window's (little-endian).
void CopyKeyedRow565(const uint16_t* src, uint8_t* dst, int32_t n) {
  int32_t col = 0;
  if constexpr (std::endian::native == std::endian::little) {
    using Lanes = uint16_t __attribute__((vector_size(16)));
    constexpr int32_t kLanes = sizeof(Lanes) / sizeof(uint16_t);
    for (; col + kLanes <= n; col += kLanes) {
      Lanes from, to;
      std::memcpy(&from, src + col, sizeof(from));
      std::memcpy(&to, dst + 2 * col, sizeof(to));
      // The comparison gives a mask per lane, so black lanes write back the target pixel just
      // loaded. The memcpy calls around it allow rows that are not 16-byte aligned.
      to = from != 0 ? from : to;
      std::memcpy(dst + 2 * col, &to, sizeof(to));
    }
  }
  // Takes the tail, or the whole row on a big-endian host: of 19 pixels the lanes copy 16 and this
  // loop 3.
  for (; col < n; ++col)
    if (src[col] != 0) Store16(dst + 2 * col, src[col]);
}

}  // namespace

int tmq_gl_BlendRGB565WithRGB565(TmqGlContext* c, int32_t, int32_t, int32_t width, int32_t height,
                                 const uint16_t* pixels, TmqGlBlendTarget* t) {
  int rc = 0;
  if (!Ready(c, reinterpret_cast<const uint8_t*>(pixels), t, "tmq_gl_BlendRGB565WithRGB565", &rc)) return rc;
  const uint32_t a = t->blend;
  if (a == 0) {
    EachRow(width, height, pixels, 1, t, 2, CopyKeyedRow565);
    return TMQ_GL_OK;
  }
  EachPixel(width, height, pixels, 1, t, 2, [a](const uint16_t* s, uint8_t* d) {
    const uint16_t src = *s;
    if (src == 0) return;
    const uint16_t dst = Load16(d);
    // Red and green are widened to 8-bit scale for the mix and narrowed again: target red 31,
    // source red 0 and a 128 give 248 * 128 >> 8 = 124, then 124 >> 3 = 15.
    const uint32_t r = Mix(((dst >> 11) & 31u) << 3, ((src >> 11) & 31u) << 3, a) >> 3;
    const uint32_t g = Mix(((dst >> 5) & 63u) << 2, ((src >> 5) & 63u) << 2, a) >> 2;
    const uint32_t b = Mix(dst & 31u, src & 31u, a);  // blue at 5-bit scale
    Store16(d, static_cast<uint16_t>((r << 11) | (g << 5) | b));
  });
  return TMQ_GL_OK;
}

int tmq_gl_BlendRGBA8WithRGB565(TmqGlContext* c, int32_t, int32_t, int32_t width, int32_t height, const uint8_t* pixels,
                                TmqGlBlendTarget* t) {
  int rc = 0;
  if (!Ready(c, pixels, t, "tmq_gl_BlendRGBA8WithRGB565", &rc)) return rc;
  const uint32_t a = t->blend;
  EachPixel(width, height, pixels, 4, t, 2, [a](const uint8_t* s, uint8_t* d) {
    // The key tests the 8-bit colour before it is narrowed and ignores alpha: (4, 2, 4) is not
    // black here and is written as RGB565 value 0.
    if ((s[0] | s[1] | s[2]) == 0) return;
    if (a == 0) {
      // Drops the low bits without rounding: (255, 128, 8) becomes 31, 32, 1, stored as 0xFC01.
      Store16(d, static_cast<uint16_t>(((s[0] >> 3) << 11) | ((s[1] >> 2) << 5) | (s[2] >> 3)));
      return;
    }
    const uint16_t dst = Load16(d);
    const uint32_t r = Mix(((dst >> 11) & 31u) << 3, s[0], a) >> 3;
    const uint32_t g = Mix(((dst >> 5) & 63u) << 2, s[1], a) >> 2;
    const uint32_t b = Mix((dst & 31u) << 3, s[2], a) >> 3;
    Store16(d, static_cast<uint16_t>((r << 11) | (g << 5) | b));
  });
  return TMQ_GL_OK;
}

int tmq_gl_BlendRGBA8WithRGBA8(TmqGlContext* c, int32_t, int32_t, int32_t width, int32_t height, const uint8_t* pixels,
                               TmqGlBlendTarget* t) {
  int rc = 0;
  if (!Ready(c, pixels, t, "tmq_gl_BlendRGBA8WithRGBA8", &rc)) return rc;
  const uint32_t a = t->blend;
  // The source is RGBA in both cases; only the places of red and blue in the target change.
  const int red = t->kind == kTargetBgra ? 2 : 0, blue = t->kind == kTargetBgra ? 0 : 2;
  EachPixel(width, height, pixels, 4, t, 4, [a, red, blue](const uint8_t* s, uint8_t* d) {
    if ((s[0] | s[1] | s[2]) == 0) return;
    const uint8_t source[3] = {s[0], s[1], s[2]};
    const int place[3] = {red, 1, blue};
    for (int k = 0; k < 3; ++k) {
      uint8_t& out = d[place[k]];
      // The two weights run opposite ways. With a 0 the pixel's own alpha weights the source:
      // target 100, source 200 and alpha 255 give 199. Any other a weights the target, and the
      // pixel's alpha is not used.
      out = static_cast<uint8_t>(a == 0 ? (out * (255u - s[3]) + source[k] * s[3]) >> 8 : Mix(out, source[k], a));
    }
    d[3] = 255;
  });
  return TMQ_GL_OK;
}

int tmq_gl_GetAndBlendGLBuffer(TmqEngine* engine, TmqGlBlendTarget* t) {
  TmqGlContext* c = tmq_gl_ContextOf(engine);
  TmqGlState* s = tmq_gl_StateOf(engine);
  // No error is recorded here, as the state that would hold it may be the missing part.
  if (c == nullptr || s == nullptr || t == nullptr || t->buffer == nullptr) return TMQ_GL_MISSING;
  constexpr const char* kFn = "tmq_gl_GetAndBlendGLBuffer";
  if (s->displayParamsValid == 0) return Fail(s, TMQ_GL_BAD_VALUE, __LINE__, kFn);
  if (t->kind != kTargetRgba && t->kind != kTargetRgb565 && t->kind != kTargetBgra)
    return Fail(s, TMQ_GL_OUT_OF_RANGE, __LINE__, kFn);
  const uint8_t format = s->control.readBackFormat;
  if (format != 1 && format != 2) return Fail(s, TMQ_GL_OUT_OF_RANGE, __LINE__, kFn);
  const uint32_t type565 = gl::Enum(c, gl_enum::kUnsignedShort565), typeByte = gl::Enum(c, gl_enum::kUnsignedByte);
  const uint32_t rgb = gl::Enum(c, gl_enum::kRgb), rgba = gl::Enum(c, gl_enum::kRgba);
  const uint32_t noError = gl::Enum(c, gl_enum::kNoError);
  // Checked on the caller's rectangle, before the clamps below move its edges. The clamps write
  // into *t, and the blend routines later place the picture by the adjusted left and top.
  if (t->anchorX < t->left || t->anchorX > t->right || t->anchorY < t->top || t->anchorY > t->bottom)
    return Fail(s, TMQ_GL_OUT_OF_RANGE, __LINE__, kFn);
  const int32_t W = s->surfaceWidth, H = s->surfaceHeight;
  if (t->left < 0) t->left = 0;
  if (t->right >= W) t->right = W - 1;
  if (t->top < 0) t->top = 0;
  if (t->bottom >= H) t->bottom = H - 1;
  if (t->left & 1) --t->left;
  // Unless clamped, the anchor column maps to GL column W / 2 - 1: W 800, left 100 and anchorX 300
  // give a readX of 199. GL counts rows from the bottom, so with H 480 a bottom of 399 reads from
  // row 80.
  int32_t readX = std::max(W / 2 + t->left - t->anchorX - 1, 0);
  const int32_t readY = std::max(H - t->bottom - 1, 0);
  int32_t width = std::min(t->right - t->left + 1, W);
  const int32_t height = std::min(t->bottom - t->top + 1, H);
  // By default glReadPixels starts each row on a 4-byte boundary. An even width makes an RGB565
  // row a multiple of 4 bytes, so the rows arrive without padding, as EachRow expects them.
  if (width & 1) {
    if (readX > 0)
      --readX, ++width;
    else if (t->right + 1 < W)
      ++t->right, ++width;
    else if (t->right - 1 >= t->anchorX)
      --t->right, --width;
    else if (readX + 1 <= t->anchorX)
      ++readX, --width;
    else
      return Fail(s, TMQ_GL_OUT_OF_RANGE, __LINE__, kFn);
  }
  // A rectangle beyond the surface comes out negative: left 900 with W 800 gives 799 - 900 + 1 =
  // -100. It has to be refused before the cast to size_t below turns it into a huge size.
  if (width <= 0 || height <= 0 || width > t->width || height > t->height)
    return Fail(s, TMQ_GL_OUT_OF_RANGE, __LINE__, kFn);
  const size_t bytes = static_cast<size_t>(width) * height * (format == 1 ? 4 : 2);
  auto* buffer = static_cast<uint8_t*>(tmq_gl_AllocWork(bytes));
  if (buffer == nullptr) return Fail(s, TMQ_GL_CREATE_FAILED, __LINE__, kFn);
  if (c->mode == kGlModeHooks && c->surfaceBegin != nullptr) c->surfaceBegin(c);
  tmq_gl_ProfileBegin(s, kReadBackStage);
  gl::ReadPixels(c, readX, readY, width, height, format == 1 ? rgba : rgb, format == 1 ? typeByte : type565, buffer);
  // Closed before the error check, so that a failed read ends the stage too.
  tmq_gl_ProfileEnd(s, kReadBackStage);
  const uint32_t error = gl::GetError(c);
  if (error != noError) {
    tmq_gl_FreeWork(buffer);
    JournalReadBack(format, *t, "none", static_cast<int32_t>(error));
    // Here the caller receives the GL's own error number, not one of the TMQ_GL codes.
    return Fail(s, static_cast<int32_t>(error), __LINE__, kFn);
  }
  int rc = 0;
  const char* blend = "none";
  // A 32-bit target goes with format 1 only, an RGB565 target with either. The refusal sets rc
  // instead of returning, so that the journal entry and the release of the buffer still follow.
  if (t->kind == kTargetRgba || t->kind == kTargetBgra) {
    if (format == 1) {
      blend = "tmq_gl_BlendRGBA8WithRGBA8";
      rc = tmq_gl_BlendRGBA8WithRGBA8(c, 0, 0, width, height, buffer, t);
    } else {
      rc = TMQ_GL_BAD_VALUE;  // a 32-bit target takes RGBA8 only
    }
  } else if (format == 2) {
    blend = "tmq_gl_BlendRGB565WithRGB565";
    rc = tmq_gl_BlendRGB565WithRGB565(c, 0, 0, width, height, reinterpret_cast<const uint16_t*>(buffer), t);
  } else {
    blend = "tmq_gl_BlendRGBA8WithRGB565";
    rc = tmq_gl_BlendRGBA8WithRGB565(c, 0, 0, width, height, buffer, t);
  }
  JournalReadBack(format, *t, blend, rc);
  tmq_gl_FreeWork(buffer);
  if (rc != 0) return Fail(s, rc, __LINE__, kFn);
  return TMQ_GL_OK;
}
