// Drawing the map into a caller's buffer as bottom-up 24-bit or 32-bit rows with
// an optional BMP header, and moving the centre in steps along a direction.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tile/module/map_module.h"
#include "tile/render/render.h"
#include "util/byte_io.h"

namespace {

// Pacing hooks for the centre animation. While either is null, tmq_hc_map_AnimateAlongPoints takes
// that function from the core's portApi instead, and if that is null too the steps run without
// waiting.
void (*g_sleep)(uint32_t) = nullptr;
uint32_t (*g_ticks)() = nullptr;

constexpr int kBmpHeaderBytes = 54;
constexpr int kBmpInfoBytes = 40;
// Field offsets of the BMP file and information headers.
constexpr size_t kBmpFileSize = 2, kBmpPixelOffset = 10, kBmpInfoSize = 14, kBmpWidth = 18, kBmpHeight = 22,
                 kBmpPlanes = 26, kBmpBitCount = 28, kBmpImageSize = 34, kBmpResolutionX = 38, kBmpResolutionY = 42;
constexpr uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch

// The header buffer must hold 54 bytes. The sizes depend only on the arguments: 100 by 50 at 24
// bits gives 15000 image bytes and a file size of 15054.
void FillBmpHeader(uint8_t* h, int32_t width, int32_t height, int bits) {
  std::memset(h, 0, kBmpHeaderBytes);
  const uint32_t image = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * static_cast<uint32_t>(bits / 8);
  h[0] = 'B';
  h[1] = 'M';
  wr_u32(h + kBmpFileSize, image + kBmpHeaderBytes);
  wr_u32(h + kBmpPixelOffset, kBmpHeaderBytes);
  wr_u32(h + kBmpInfoSize, kBmpInfoBytes);
  wr_u32(h + kBmpWidth, static_cast<uint32_t>(width));
  wr_u32(h + kBmpHeight, static_cast<uint32_t>(height));  // positive: bottom row first
  wr_u16(h + kBmpPlanes, 1);
  wr_u16(h + kBmpBitCount, static_cast<uint16_t>(bits));
  wr_u32(h + kBmpImageSize, image);
  wr_u32(h + kBmpResolutionX, kPixelsPerMetre);
  wr_u32(h + kBmpResolutionY, kPixelsPerMetre);
}

// One window row to blue, green, red (, alpha) pixels.
void ConvertRow(const uint8_t* src, int pixelType, int32_t width, int bits, uint8_t* out) {
  const int outBytes = bits / 8;
  for (int32_t i = 0; i < width; ++i) {
    // Alpha starts opaque because types 2, 3 and 20 carry none; only the four-byte types overwrite
    // it.
    uint8_t r, g, b, a = 0xFF;
    switch (pixelType) {
      case 2: {
        // The 16-bit value is put together low byte first, then its 5, 6 and 5 bit fields are
        // scaled so that full intensity stays full: red 31 becomes 255, red 16 becomes 131.
        const uint16_t p = static_cast<uint16_t>(src[2 * i] | (src[2 * i + 1] << 8));
        r = static_cast<uint8_t>(((p >> 11) & 31) * 255 / 31);
        g = static_cast<uint8_t>(((p >> 5) & 63) * 255 / 63);
        b = static_cast<uint8_t>((p & 31) * 255 / 31);
        break;
      }
      case 3: r = src[3 * i]; g = src[3 * i + 1]; b = src[3 * i + 2]; break;
      case 20: b = src[3 * i]; g = src[3 * i + 1]; r = src[3 * i + 2]; break;
      case 4: r = src[4 * i]; g = src[4 * i + 1]; b = src[4 * i + 2]; a = src[4 * i + 3]; break;
      default: b = src[4 * i]; g = src[4 * i + 1]; r = src[4 * i + 2]; a = src[4 * i + 3]; break;  // 21
    }
    uint8_t* o = out + static_cast<ptrdiff_t>(i) * outBytes;
    o[0] = b;
    o[1] = g;
    o[2] = r;
    if (outBytes == 4) o[3] = a;
  }
}

// Zero counts as negative, so the callers handle a zero component before they ask for its sign.
int Sign(int32_t v) { return v >= 1 ? 1 : -1; }

}  // namespace

int tmq_hc_map_SetAnimationSleep(void (*sleep)(uint32_t), uint32_t (*ticks)()) {
  g_sleep = sleep;
  g_ticks = ticks;
  return 0;
}

// Used both to install a caller's record and to put the captured one back. Only the result of the
// final redraw request is returned; those of the setters are dropped.
int tmq_hc_map_ApplyViewRecord(TmqHcMapState* s, const TmqHcMapViewRecord* v) {
  if (!s || !v) return kMapBadArgument;
  tmq_hc_map_SetViewKind(v->viewKind & 3);
  tmq_hc_map_SetRotationBits(s, v->rotation);
  s->view.viewValueA = v->viewValueA;
  s->view.pitch = v->pitch;
  s->view.fieldOfView = v->fieldOfView;
  s->currentScale = v->scale;
  s->view.centreX = v->centreX;
  s->view.centreY = v->centreY;
  std::memcpy(s->view.viewArea, v->viewArea, sizeof(v->viewArea));
  const int32_t centre[2] = {v->x, v->y};
  tmq_hc_map_SetCenter(2, centre);
  s->redraw = v->day ? (s->redraw | kRedrawDay) : (s->redraw & ~kRedrawDay);
  tmq_tile_SetViewSetup(s->renderer, v->viewKind >= 2 ? 1 : 0, v->pitch, v->fieldOfView, v->viewValueA);
  // The flag is inverted here: day is passed as 0, night as 1.
  tmq_tile_SetDayNight(v->day ? 0 : 1, s->renderer);
  return tmq_hc_map_RequestRedraw(1, 1, 1);
}

// A null record, or one equal to the current view over the whole window, draws without changing
// the view. The pixel buffer needs room for the clipped area, width times height times bits / 8
// bytes; header may be null.
int tmq_hc_map_DrawToBuffer(const TmqHcMapViewRecord* record, uint8_t* header, uint8_t* pixels, int bits) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!pixels || (bits != 24 && bits != 32)) return kMapBadArgument;
  if (!s || !s->renderer) return kMapNotReady;
  TmqTileRenderer* r = s->renderer;
  TmqMapWindowInfo info{};
  if (tmq_tile_GetWindowInfo(r, r->linkedWindow, &info) != 0 || !info.pixels) return kMapNotReady;
  TmqHcMapViewRecord captured;
  tmq_hc_map_BuildViewRecord(s, &captured);
  // View areas include their last column and row, so an 800 by 600 window becomes 0, 0, 799, 599,
  // and the width below comes back as 799 - 0 + 1 = 800.
  captured.viewArea[0] = 0;
  captured.viewArea[1] = 0;
  captured.viewArea[2] = info.width - 1;
  captured.viewArea[3] = info.height - 1;
  const TmqHcMapViewRecord* use = &captured;
  bool applied = false;
  if (record && std::memcmp(record, &captured, sizeof(captured)) != 0) {
    tmq_hc_map_ApplyViewRecord(s, record);
    use = record;
    applied = true;
  }
  s->redraw |= kRedrawFull;
  int result = tmq_hc_map_DrawFrame(s, use->rotation);
  if (result == 0) {
    // The area, limited to the window.
    const int32_t left = std::max<int32_t>(use->viewArea[0], 0);
    const int32_t top = std::max<int32_t>(use->viewArea[1], 0);
    const int32_t right = std::min<int32_t>(use->viewArea[2], info.width - 1);
    const int32_t bottom = std::min<int32_t>(use->viewArea[3], info.height - 1);
    const int32_t width = right - left + 1, height = bottom - top + 1;
    // An area wholly outside the window writes neither header nor pixels, yet the drawing result
    // is still returned.
    if (width > 0 && height > 0) {
      if (header) FillBmpHeader(header, width, height, bits);
      const int bpp = info.bytesPerPixel;
      const size_t outRow = static_cast<size_t>(width) * static_cast<size_t>(bits / 8);
      // Source rows run upwards while output rows run forwards: with top 10 and bottom 12, rows
      // 12, 11, 10 land in output rows 0, 1, 2.
      for (int32_t row = bottom, k = 0; row >= top; --row, ++k) {
        const uint8_t* src = info.pixels + static_cast<ptrdiff_t>(row) * info.stride + static_cast<ptrdiff_t>(left) * bpp;
        ConvertRow(src, info.pixelType, width, bits, pixels + static_cast<size_t>(k) * outRow);
      }
    }
  }
  // Runs even when drawing failed, so the caller's record does not stay in force. The value
  // returned remains that of the drawing.
  if (applied) {
    tmq_hc_map_ApplyViewRecord(s, &captured);
    tmq_hc_map_Update(0);
  }
  return result;
}

// Only the first and last entries set direction and speed; the points are x, y pairs. The callback
// runs after each move of the centre, and returning 0 ends the animation early, still with kMapOk.
int tmq_hc_map_AnimateAlongPoints(const int16_t* points, const uint32_t* values, int count, int (*callback)(void*),
                                  void* argument) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  if (count < 3 || !callback || !points || !values) return kMapBadArgument;
  // First minus last, so the centre moves against the direction of the points.
  const int32_t dx = points[0] - points[2 * (count - 1)];
  const int32_t dy = points[1] - points[2 * (count - 1) + 1];
  // Widened to 64 bits so that a last value below the first gives a negative span, which the ratio
  // test then rejects.
  const int64_t span = int64_t{values[count - 1]} - int64_t{values[0]};
  // Equal first and last values give no time to spread the steps over.
  if (span == 0) return kMapBadArgument;
  const double distance = std::floor(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  const double ratio = distance / static_cast<double>(span);
  if (!(ratio >= 1.2)) return -1;
  double vx, vy;
  // The shorter axis moves 1 per unit and the longer one by the quotient: dx -30 and dy 10 give vx
  // -3 and vy 1.
  if (std::abs(dy) < std::abs(dx)) {
    if (dy == 0) {
      vx = Sign(dx);
      vy = 0;
    } else {
      vx = Sign(dx) * std::fabs(static_cast<double>(dx) / dy);
      vy = Sign(dy);
    }
  } else if (dx == 0) {
    vx = 0;
    vy = Sign(dy);
  } else {
    vx = Sign(dx);
    vy = Sign(dy) * std::fabs(static_cast<double>(dy) / dx);
  }
  // The speed sets the number of steps: 240 units over a span of 100 give ratio 2.4 and t 18.2,
  // hence 18 steps with offsets shrinking from 17.7 to 0.7. The lowest accepted ratio, 1.2, gives
  // 8.
  double t = ratio * 8 - 1;
  tmq_hc_map_SetGlDepthMode(0);
  const uint32_t step = (s->mode2 >> kMode2AnimStepShift) & 0x7Fu;
  auto ticks = g_ticks ? g_ticks : (s->core ? s->core->portApi.tickCount : nullptr);
  auto sleep = g_sleep ? g_sleep : (s->core ? s->core->portApi.sleep : nullptr);
  while (t > 1) {
    const double u = t - 0.5;
    const uint32_t start = ticks ? ticks() : 0;
    tmq_hc_map_CenterOnScreenPoint(static_cast<int>(s->view.centreX + u * vx),
                                   static_cast<int>(s->view.centreY + u * vy));
    // True only on the last step, since t drops by 1 each time and the loop ends at 1. It must be
    // set before the callback to be in force there.
    if (t <= 2) s->redraw |= kRedrawQuality;
    if (callback(argument) == 0) break;
    // Unsigned subtraction stays right when the tick counter wraps. Without a clock the step
    // counts as fully spent, so nothing sleeps.
    const uint32_t spent = ticks ? ticks() - start : step;
    if (spent < step && sleep) sleep(step - spent);
    t -= 1;
  }
  // Reached from both ways out of the loop, so the mode set to 0 before it never outlasts the
  // animation.
  tmq_hc_map_SetGlDepthMode(255);
  return kMapOk;
}
