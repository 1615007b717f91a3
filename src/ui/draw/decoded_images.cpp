// Compressed pictures decoded through the host's decoders (drawing hooks 38
// and 40): rows written straight into windows or RGB565 bitmaps, clipped and
// converted to the target's pixel format, and whole images decoded into
// buffers for GL windows and textures.
#include <cstring>

#include "core/module_hooks.h"
#include "core/port_api.h"
#include "hml/picture.h"
#include "tile/tile.h"
#include "ui/draw/gfx.h"
#include "ui/draw/window_ids.h"

namespace {

// Colour types of decoded rows: 3 bytes per pixel (RGB, palette expanded) and 4 (RGBA).
constexpr int32_t kRowRgb = 2;
constexpr int32_t kRowPalette = 3;
constexpr int32_t kRowRgba = 6;
// The buffer decoder's kind of RGBA images.
constexpr int32_t kKindRgba = 6;
constexpr int kFormatRgb = 3;
constexpr int kFormatRgba = 4;
// Window pixel types.
constexpr uint8_t kPixel565 = 2;
constexpr uint8_t kPixel24 = 3;
constexpr uint8_t kPixel32 = 4;
// Create flag that makes a 32-bit window use the renderer's own pixel blend instead of the writers
// here.
constexpr uint8_t kCreateArgbBlend = 0x10;

// Bytes per source pixel of a colour type; 0 for types no callback takes.
int SourceBytes(int32_t type) {
  if (type == kRowRgb || type == kRowPalette) return 3;
  if (type == kRowRgba) return 4;
  return 0;
}

// The slot is read anew for each decode, and a null core or an empty slot gives null, which
// callers must test.
TmqGfxRowDecoderFn RowDecoder(const TmqCore* core) {
  return core ? reinterpret_cast<TmqGfxRowDecoderFn>(core->gfxApi.slot[kGfxSlotRowDecoder]) : nullptr;
}
TmqGfxBufferDecoderFn BufferDecoder(const TmqCore* core) {
  return core ? reinterpret_cast<TmqGfxBufferDecoderFn>(core->gfxApi.slot[kGfxSlotBufferDecoder]) : nullptr;
}

// The byte size of a decoded image; 0 when the dimensions are not positive or
// the size would not fit in 32 bits.
uint32_t ImageBytes(int32_t width, int32_t height, int32_t bytesPerPixel) {
  if (width <= 0 || height <= 0) return 0;
  // The 64-bit product holds even for the largest 32-bit sides at 4 bytes per pixel. A 30000 x
  // 30000 RGBA image needs 3,600,000,000 bytes, which is over the limit and gives 0.
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(bytesPerPixel);
  return bytes > 0x7FFFFFFFu ? 0 : static_cast<uint32_t>(bytes);
}

// The writer is a template argument, so each pixel format gets a plain function that the decoder
// can call. The target itself comes from core->decodeTarget, which must hold a TmqDecodeTarget
// while these callbacks run.
template <TmqPixelWriter Writer>
int32_t RowTo(const uint8_t* row, int32_t index, int32_t width, int32_t type, void*) {
  const int bytes = SourceBytes(type);
  if (bytes == 0) return -1;
  return tmq_ui_WriteDecodedRow(row, index, width, bytes, 255, Writer);
}

// The forwarding record of a caller's decode.
struct Forward {
  TmqGfxUserRowFn callback;
  // Handed back unchanged as the callback's first argument.
  intptr_t user;
};

// Reads core->decodeTarget as a Forward, whereas the RowTo callbacks read the same untyped pointer
// as a TmqDecodeTarget. The callback given to the decoder and the record stored there must
// therefore always match.
int32_t ForwardDecodedRow(const uint8_t* row, int32_t index, int32_t width, int32_t type, void*) {
  const TmqCore* core = tmq_hc_GetCore();
  const auto* f = core ? static_cast<const Forward*>(core->decodeTarget) : nullptr;
  return f ? f->callback(f->user, row, index, width, type) : -1;
}

// Replaces the colour type by bytes per pixel before forwarding: types 2 and 3 become 3, and type
// 6 becomes 4. Other types return -1 without reaching the caller.
int32_t ForwardDecodedRowBpp(const uint8_t* row, int32_t index, int32_t width, int32_t type, void*) {
  const int bytes = SourceBytes(type);
  if (bytes == 0) return -1;
  return ForwardDecodedRow(row, index, width, bytes, nullptr);
}

// Both locks are held while the caller's callback runs. The core lock is taken first and the
// drawing lock inside it, the order tmq_ui_DrawBitmapLocked also follows.
int DecodeForCaller(const void* data, int32_t size, TmqGfxUserRowFn callback, intptr_t user, TmqGfxRowFn forward) {
  TmqCore* core = tmq_hc_GetCore();
  TmqGfxRowDecoderFn decode = RowDecoder(core);
  if (!decode || !callback) return kGfxNotReady;
  tmq_hc_Lock(core);
  int r;
  {
    // The inner block ends the drawing lock before the core lock is left.
    TmqGfxDrawLock draw(core);
    Forward f{callback, user};
    // The record lives on this stack frame, so the pointer is good only while decode runs. Every
    // row decode stores its own target just before it starts.
    core->decodeTarget = &f;
    r = decode(data, size, forward, reinterpret_cast<void*>(forward));
  }
  tmq_hc_Unlock(core);
  return r;
}

// Takes a copy of the window's description, so the clip can be replaced for one decode without
// changing the window. The position is narrowed to 16 bits.
TmqDecodeTarget TargetOf(int32_t x, int32_t y, const TmqMapWindowInfo& info) {
  TmqDecodeTarget t{};
  t.x = static_cast<int16_t>(x);
  t.y = static_cast<int16_t>(y);
  t.inUse = info.inUse;
  t.pixelType = info.pixelType;
  t.bytesPerPixel = info.bytesPerPixel;
  t.createFlags = info.createFlags;
  t.colourOrder = info.colourOrder;
  t.width = info.width;
  t.height = info.height;
  t.windowId = info.windowId;
  t.stride = info.stride;
  std::memcpy(t.clip, info.clip, sizeof t.clip);
  t.pixels = info.pixels;
  return t;
}

// Dividing by 256 instead of 255 loses a little: 255 blended over 255 gives 65025 >> 8 = 254. The
// writers therefore handle full alpha separately, to store exact values.
uint8_t Blend(uint32_t old, uint32_t now, uint32_t a) { return static_cast<uint8_t>((now * a + old * (255 - a)) >> 8); }

// The 32-bit writers: bytes at the red, green, blue offsets of the pixel.
void PutPixel32(uint8_t* d, int ri, int bi, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // An opaque source, or a target pixel with zero alpha, needs no mixing: colour and alpha are
  // stored as they come.
  if (a == 255 || d[3] == 0) {
    d[ri] = r;
    d[1] = g;
    d[bi] = b;
    d[3] = a;
    return;
  }
  if (a == 0) return;
  const uint32_t da = d[3];
  // Example: a channel of 100 at alpha 128 becomes 50 - 128 + 255 = 177. The unsigned step below
  // zero wraps and is brought back by the + 255.
  if (da != 255) {
    // Over a translucent pixel: first the pixel composed over white.
    for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(d[k] * da / 256 - da + 255);
  }
  d[ri] = Blend(d[ri], r, a);
  d[1] = Blend(d[1], g, a);
  d[bi] = Blend(d[bi], b, a);
  // By now the old pixel was opaque or was laid over white, so the result is opaque too.
  d[3] = 255;
}

}  // namespace

// Works byte by byte, low byte first, so d needs no 16-bit alignment. Alpha 0 leaves the pixel
// alone and 255 skips the read of the old value.
void tmq_ui_PutPixel565(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (a == 0) return;
  uint32_t R = r, G = g, B = b;
  if (a != 255) {
    const uint32_t v = uint32_t(d[0]) | uint32_t(d[1]) << 8;
    // The old channels are widened with zero low bits: a red of 31 becomes 248. Mixed with 0 at
    // alpha 128 it gives (248 * 127) >> 8 = 123, stored as 15.
    const uint32_t oldR = (v >> 11) << 3, oldG = ((v >> 5) & 0x3F) << 2, oldB = (v & 0x1F) << 3;
    R = (oldR * (255 - a) + R * a) >> 8;
    G = (oldG * (255 - a) + G * a) >> 8;
    B = (oldB * (255 - a) + B * a) >> 8;
  }
  const uint32_t v = ((R >> 3) << 11) | ((G >> 2) << 5) | (B >> 3);
  d[0] = static_cast<uint8_t>(v);
  d[1] = static_cast<uint8_t>(v >> 8);
}

void tmq_ui_PutPixelRgb24(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (a == 0) return;
  // Copied directly, because Blend at alpha 255 would turn 255 into 254.
  if (a == 255) {
    d[0] = r, d[1] = g, d[2] = b;
    return;
  }
  d[0] = Blend(d[0], r, a), d[1] = Blend(d[1], g, a), d[2] = Blend(d[2], b, a);
}

// Swapping the red and blue arguments is enough, as the blend treats all three bytes alike.
void tmq_ui_PutPixelBgr24(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  tmq_ui_PutPixelRgb24(d, b, g, r, a);
}

void tmq_ui_PutPixelRgba32(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a) { PutPixel32(d, 0, 2, r, g, b, a); }

void tmq_ui_PutPixelBgra32(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a) { PutPixel32(d, 2, 0, r, g, b, a); }

void tmq_ui_PutPixelArgbBlend(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t source[4] = {r, g, b, a};  // 0xAABBGGRR in memory order
  tmq_tile_BlendArgbPixel(d, source);
}

// Draws the part of one decoded row that lies inside both the clip and the target. Returns 0 for a
// row that was drawn, lies above the visible part or starts right of it; -1 means a missing
// target, a row below the visible part or an image that ends left of the clip.
int32_t tmq_ui_WriteDecodedRow(const uint8_t* row, int32_t index, int32_t width, int32_t sourceBytes, uint8_t alpha,
                               TmqPixelWriter writer) {
  const TmqCore* core = tmq_hc_GetCore();
  const auto* t = core ? static_cast<const TmqDecodeTarget*>(core->decodeTarget) : nullptr;
  if (!t || !row || !t->pixels) return -1;
  const int32_t r = index + t->y;
  if (r > t->clip[3] || r >= t->height) return -1;
  if (r < t->clip[1] || r < 0) return 0;
  // Both ends are inclusive. With x = -3, width 10 and a clip from 0 to 99, x1 is 6, columns 0 to
  // 6 are written, and reading starts 3 pixels into the row.
  const int32_t x0 = t->x, x1 = x0 + width - 1;
  if (x1 < t->clip[0]) return -1;
  if (x0 > t->clip[2] || x0 >= t->width) return 0;
  int32_t first = x0 > t->clip[0] ? x0 : t->clip[0];
  if (first < 0) first = 0;
  int32_t last = x1 < t->clip[2] ? x1 : t->clip[2];
  if (last > t->width - 1) last = t->width - 1;
  // The offsets are computed in 64 bits, so row times stride cannot overflow an int.
  uint8_t* d = t->pixels + int64_t(r) * t->stride + int64_t(first) * t->bytesPerPixel;
  const uint8_t* s = row + int64_t(first - x0) * sourceBytes;
  // alpha applies only to 3-byte sources; 4-byte sources bring their own in the fourth byte.
  for (int32_t c = first; c <= last; ++c, d += t->bytesPerPixel, s += sourceBytes)
    writer(d, s[0], s[1], s[2], sourceBytes == 4 ? s[3] : alpha);
  return 0;
}

// The result tells where the buffer came from: 0 the picture service's scratch, 1 the GL window's
// own pixels, 2 the dalAlloc hook, 3 the port allocator, -1 none. It must go back to
// tmq_ui_ReleaseImageBuffer with the pointer, which needs it to choose how to free.
int tmq_ui_AcquireImageBuffer(void* pictureService, TmqCore* core, uint32_t size, uint8_t** out, int window) {
  if (!out) return -1;
  *out = nullptr;
  const bool gl = tmq_ui_IsGlWindow(window);
  auto* pictures = static_cast<TmqPictureApi*>(pictureService);
  if (pictures && pictures->ops.get_info && !gl) {
    uint8_t *first = nullptr, *scratch = nullptr;
    uint32_t scratchSize = 0;
    // The shared scratch is taken only if it already holds size bytes; otherwise the search goes
    // on to the allocators.
    if (pictures->ops.get_info(&first, &scratch, &scratchSize) == 0 && scratch && scratchSize >= size) {
      *out = scratch;
      return 0;
    }
  }
  if (gl) {
    TmqMapWindowInfo info{};
    if (tmq_tile_GetWindowInfo(tmq_ui_Renderer(), window, &info) == 0 && info.pixels &&
        uint64_t(info.height) * uint64_t(info.stride > 0 ? info.stride : 0) >= size) {
      *out = info.pixels;
      return 1;
    }
  }
  // Used only while the core's data-open flag is set; a failed allocation here still falls through
  // to the port allocator.
  if (core && (core->flags & TMQ_CORE_DATA_OPEN) && tmq_hc_Hooks()->dalAlloc) {
    if ((*out = static_cast<uint8_t*>(tmq_hc_Hooks()->dalAlloc(size)))) return 2;
  }
  *out = static_cast<uint8_t*>(tmq_port_Alloc(size));
  return *out ? 3 : -1;
}

// Kinds 0 and 1 are borrowed memory, so nothing is freed for them.
void tmq_ui_ReleaseImageBuffer(uint8_t* buffer, int kind) {
  if (!buffer) return;
  if (kind == 2 && tmq_hc_Hooks()->dalFree) tmq_hc_Hooks()->dalFree(buffer);
  if (kind == 3) tmq_port_Free(buffer);
}

// GL windows decode the whole image into a buffer and blit it; other windows get their rows
// written straight into pixel memory by a writer chosen from the window's format.
int tmq_ui_DrawBitmapLocked(int32_t x, int32_t y, const void* data, int32_t size, int window) {
  TmqCore* core = tmq_hc_GetCore();
  // A symbolic window takes the core lock, and the drawing lock comes after it.
  TmqGfxWindowCall call(window);
  if (call.Bad()) return kGfxBadArgument;
  TmqGfxDrawLock draw(core);
  const int w = call.window;
  if (TmqGfxBufferDecoderFn decode = BufferDecoder(core); decode && tmq_ui_IsGlWindow(w)) {
    int32_t width = 0, height = 0, kind = 0;
    // The first pass has no buffer and only fetches the size and kind; the second pass below fills
    // the buffer sized from them.
    if (int r = decode(data, size, nullptr, 0, &width, &height, &kind); r != 0) return r;
    const uint32_t bytes = ImageBytes(width, height, kind == kKindRgba ? 4 : 3);
    uint8_t* buffer = nullptr;
    const int bufferKind =
        bytes ? tmq_ui_AcquireImageBuffer(tmq_hc_GetContext()->pictureApi, core, bytes, &buffer, w) : -1;
    if (bufferKind < 0) return kGfxNoMemory;
    const int r = decode(data, size, buffer, bytes, &width, &height, &kind);
    // The blit comes before the release, since the pixels live in that buffer. Its status is not
    // returned: r reports the decode alone.
    if (r == 0) tmq_ui_BlitBitmap(x, y, width, height, buffer, w, kind == kKindRgba ? kFormatRgba : kFormatRgb);
    tmq_ui_ReleaseImageBuffer(buffer, bufferKind);
    return r;
  }
  TmqGfxRowDecoderFn decode = RowDecoder(core);
  if (!decode) return kGfxNoRowDecoder;
  TmqMapWindowInfo info{};
  if (tmq_tile_GetWindowInfo(tmq_ui_Renderer(), w, &info) != 0 || !info.pixels) return -1;
  TmqGfxRowFn row = nullptr;
  // The writer is fixed once per image, and a window with any other pixel type is refused before
  // decoding starts.
  switch (info.pixelType) {
    case kPixel565:
      row = RowTo<tmq_ui_PutPixel565>;
      break;
    case kPixel24:
      // A nonzero colour order puts blue in the first byte.
      row = info.colourOrder ? RowTo<tmq_ui_PutPixelBgr24> : RowTo<tmq_ui_PutPixelRgb24>;
      break;
    case kPixel32:
      if (info.createFlags & kCreateArgbBlend)
        row = RowTo<tmq_ui_PutPixelArgbBlend>;
      else
        row = info.colourOrder ? RowTo<tmq_ui_PutPixelBgra32> : RowTo<tmq_ui_PutPixelRgba32>;
      break;
    default:
      return -1;
  }
  TmqDecodeTarget target = TargetOf(x, y, info);
  // Map module windows are cut to the current UI clip; other windows keep the clip from their own
  // description.
  if (tmq_ui_IsMapModuleWindow(w)) {
    const TmqRect16& c = core->clipRect;
    target.clip[0] = c.left, target.clip[1] = c.top, target.clip[2] = c.right, target.clip[3] = c.bottom;
  }
  core->decodeTarget = &target;
  return decode(data, size, row, reinterpret_cast<void*>(row));
}

// The callback's last argument is the decoder's colour type; tmq_ui_DecodeImageBpp passes bytes
// per pixel there instead.
int tmq_ui_DecodeImage(const void* data, int32_t size, TmqGfxUserRowFn callback, intptr_t user) {
  return DecodeForCaller(data, size, callback, user, ForwardDecodedRow);
}

int tmq_ui_DecodeImageBpp(const void* data, int32_t size, TmqGfxUserRowFn callback, intptr_t user) {
  return DecodeForCaller(data, size, callback, user, ForwardDecodedRowBpp);
}

// Holds only the drawing lock and passes the buffer and output pointers to the decoder unchecked.
int tmq_ui_DecodeImageToBuffer(const void* data, int32_t size, uint8_t* buffer, uint32_t bufferSize, int32_t* width,
                               int32_t* height, int32_t* kind) {
  TmqCore* core = tmq_hc_GetCore();
  TmqGfxBufferDecoderFn decode = BufferDecoder(core);
  if (!decode) return kGfxNoDecoder;
  TmqGfxDrawLock draw(core);
  return decode(data, size, buffer, bufferSize, width, height, kind);
}

// Builds a decode target by hand, so the window row writer can fill a plain bitmap. Rows are
// packed at 2 * width bytes, and parts of the picture beyond width or height are cut off.
int tmq_ui_DecodeImageToBitmap(TmqCore* core, const void* data, int32_t size, uint16_t* pixels, int32_t width,
                               int32_t height) {
  TmqGfxRowDecoderFn decode = RowDecoder(core);
  if (!decode) return kGfxNoDecoder;
  // The target keeps its size in 16 bits, hence the upper limit.
  if (!pixels || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return kGfxBadArgument;
  TmqGfxDrawLock draw(core);
  TmqDecodeTarget t{};
  t.inUse = 1;
  t.pixelType = kPixel565;
  t.bytesPerPixel = 2;
  t.width = static_cast<uint16_t>(width);
  t.height = static_cast<uint16_t>(height);
  t.stride = 2 * width;
  // The clip's left and top stay 0 from the initialisation; right and bottom are inclusive.
  t.clip[2] = width - 1;
  t.clip[3] = height - 1;
  t.pixels = reinterpret_cast<uint8_t*>(pixels);
  core->decodeTarget = &t;
  return decode(data, size, RowTo<tmq_ui_PutPixel565>, reinterpret_cast<void*>(RowTo<tmq_ui_PutPixel565>));
}

// The drawing lock is entered before any check and stays held on every return, errors included, so
// each call needs exactly one tmq_ui_ReleaseImageTemp. That function leaves the lock of the core
// from tmq_hc_GetCore, so core must be that same one.
int tmq_ui_DecodeImageTemp(TmqCore* core, const void* data, int32_t size, uint8_t** buffer, int* bufferKind,
                           int32_t* width, int32_t* height) {
  // Preset so that a release after an early failure finds no buffer and only leaves the lock.
  if (buffer) *buffer = nullptr;
  if (bufferKind) *bufferKind = -1;
  // Held until tmq_ui_ReleaseImageTemp, which the caller always calls.
  if (core && core->drawLock && core->portApi.enterLock) core->portApi.enterLock(core->drawLock);
  TmqGfxBufferDecoderFn decode = BufferDecoder(core);
  if (!decode) return kGfxNoDecoder;
  if (!buffer || !bufferKind || !width || !height) return kGfxBadArgument;
  int32_t kind = 0;
  if (int r = decode(data, size, nullptr, 0, width, height, &kind); r != 0) return r;
  // Images without an alpha channel are refused before any buffer is taken.
  if (kind != kKindRgba) return kGfxNeedsAlpha;
  const uint32_t bytes = ImageBytes(*width, *height, 4);
  const TmqTileRenderer* r = tmq_ui_Renderer();
  // Window 1 stands in when there is no renderer.
  const int main = r ? r->mainWindow : 1;
  *bufferKind = bytes ? tmq_ui_AcquireImageBuffer(tmq_hc_GetContext()->pictureApi, core, bytes, buffer, main) : -1;
  if (*bufferKind < 0) return kGfxNoMemory;
  // If this pass fails the buffer stays with the caller, who gives it back through the release
  // call as on success.
  return decode(data, size, *buffer, bytes, width, height, &kind);
}

void tmq_ui_ReleaseImageTemp(uint8_t* buffer, int bufferKind) {
  // Given back while the lock is still held, as the buffer may be scratch or window memory that
  // other drawing shares.
  tmq_ui_ReleaseImageBuffer(buffer, bufferKind);
  TmqCore* core = tmq_hc_GetCore();
  if (core && core->drawLock && core->portApi.leaveLock) core->portApi.leaveLock(core->drawLock);
}
