// Map window records: creation and release of their pixel, mask and view storage,
// clearing, clipping, rectangle copies, row flips and the double-buffer scroll.
#include "tile/render/windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tile/render/renderer_setup.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"

namespace {

// Keeps up to fifteen map windows in the renderer's fixed array of records and gives each one
// pixel storage, a view and, for some, a mask. Clearing, copying and clipping accept an index only
// while its in-use bit is set. They reach pixels through pixelBuffer and stride alone, so a row
// flip or buffer swap just changes these two and moves no pixels. A double-buffered frame runs in
// order: swap the buffers, set the new centre in the view, then scroll, which carries the old
// image over from the other buffer. Most sizes here are widths and heights, while clip rectangles
// include their last column and row.
constexpr uint32_t kPixelTypeMask = 0xFFu << kWindowPixelTypeShift;
constexpr uint32_t kBytesPerPixelMask = 0x1Fu << kWindowBytesPerPixelShift;
constexpr uint32_t kSwapMask = 3u << kWindowSwapShift;
constexpr uint32_t kRenderKindMask = 3u << kWindowRenderKindShift;

// Index 0 passes as a record of the array, although CreateWindow hands out only 1 to 15.
bool Valid(int index) { return index >= 0 && index < kMapWindowCount; }

// The range test must come first, because the flag read would otherwise index past the array.
bool InUse(const TmqTileRenderer* r, int index) {
  return Valid(index) && (r->windows[index].flags & kWindowInUse) != 0;
}

int BytesOf(const TmqMapWindow& w) { return static_cast<int>((w.flags & kBytesPerPixelMask) >> kWindowBytesPerPixelShift); }

// The whole value is compared, not single bits: 41, which is 9 with 32 added, gets one buffer.
bool DoubleBuffered(uint32_t flags) { return flags == 9 || flags == 25; }

// Works in both directions: while rows are flipped, stride is negative and pixelBuffer is the last
// row in memory, so y = 0 is that last row. The product is widened so that it can be negative.
uint8_t* Row(const TmqMapWindow& w, int32_t y) { return w.pixelBuffer + static_cast<ptrdiff_t>(y) * w.stride; }

// Frees through firstBuffer, since pixelBuffer may point at the second buffer or at the last row.
// A caller's buffer is left alone because the owns-pixels bit is clear. The view was built by
// placement new in renderer memory, so its destructor has to run by hand before the block is
// freed. The pixel pointers keep their old values, which the callers overwrite.
void ReleaseStorage(TmqTileRenderer* r, TmqMapWindow& w) {
  if ((w.flags & kWindowOwnsPixels) != 0) tmq_tile_Free(r, w.firstBuffer);
  w.flags &= ~kWindowOwnsPixels;
  tmq_tile_Free(r, w.depthBuffer);
  w.depthBuffer = nullptr;
  if (w.view != nullptr) {
    w.view->~TmqTileView();
    tmq_tile_Free(r, w.view);
    w.view = nullptr;
  }
}

// Flags, height and a positive stride must be set before this call, as the last-row offset is
// worked out from them. The second buffer lies right behind the first in the same block, so one
// free releases both. The flip depth returns to 0, which fits the unflipped stride the callers
// have just stored.
void PointBuffers(TmqMapWindow& w, uint8_t* first, size_t bufferBytes, bool second) {
  w.firstBuffer = first;
  w.secondBuffer = second ? first + bufferBytes : nullptr;
  w.pixelBuffer = first;
  w.rowFlipDepth = 0;
  if ((w.flags & kWindowBottomUp) != 0) {
    w.lastRowOffset = w.stride * (w.height - 1);
    w.lastRow = first + w.lastRowOffset;
  } else {
    w.lastRowOffset = 0;
    w.lastRow = nullptr;
  }
}

// Fills count pixels of bpp bytes from p with the converted colour c.
void FillRun(uint8_t* p, int32_t count, int bpp, uint32_t c) {
  if (count <= 0) return;
  // Zero has the same bytes in every format, so one memset serves all pixel sizes.
  if (c == 0) {
    std::memset(p, 0, static_cast<size_t>(count) * bpp);
    return;
  }
  if (bpp == 2) {
    const uint16_t px = static_cast<uint16_t>(c);
    int32_t i = 0;
    // A run that starts between two pixel pairs writes its first pixel alone.
    if ((reinterpret_cast<uintptr_t>(p) & 2u) != 0) {
      std::memcpy(p, &px, 2);
      i = 1;
    }
    // Two equal pixels go out as one four-byte write. With p two bytes past a four-byte boundary
    // and count 5, pixel 0 is written alone, then pairs 1-2 and 3-4, and nothing is left for the
    // tail.
    const uint32_t pair = static_cast<uint32_t>(px) | static_cast<uint32_t>(px) << 16;
    for (; i + 1 < count; i += 2) std::memcpy(p + 2 * i, &pair, 4);
    if (i < count) std::memcpy(p + 2 * i, &px, 2);
    return;
  }
  // Copies the first bpp bytes of c in memory; on a little-endian machine these are its low bytes,
  // which for 24-bit pixels drops the top one.
  for (int32_t i = 0; i < count; ++i) std::memcpy(p + static_cast<size_t>(i) * bpp, &c, bpp);
}

// Moves the copy's origins onto both clip rectangles together and cuts the size to
// what lies inside both; false when nothing is left.
bool ClipCopy(const TmqWindowRect& s, const TmqWindowRect& d, int32_t& x, int32_t& y, int32_t& w, int32_t& h,
              int32_t& tx, int32_t& ty) {
  // Worked in 64 bits because an origin near the int32 limits would overflow in the differences
  // below.
  int64_t sx = x, sy = y, dx = tx, dy = ty, cw = w, ch = h;
  // One shift serves both sides, so source and target pixels stay paired. With x = 0, toX = 4,
  // width 20, source clip from 0 and target clip from 10, the shift is 6: the copy becomes x = 6,
  // toX = 10, width 14.
  const int64_t shiftX = std::max<int64_t>({0, s.left - sx, d.left - dx});
  const int64_t shiftY = std::max<int64_t>({0, s.top - sy, d.top - dy});
  sx += shiftX, dx += shiftX, cw -= shiftX;
  sy += shiftY, dy += shiftY, ch -= shiftY;
  // The right and bottom edges are inclusive, hence the + 1. A negative size, or one used up by
  // the shift, ends at 0 or below and is reported as nothing to copy.
  cw = std::min<int64_t>({cw, s.right - sx + 1, d.right - dx + 1});
  ch = std::min<int64_t>({ch, s.bottom - sy + 1, d.bottom - dy + 1});
  if (cw <= 0 || ch <= 0) return false;
  x = static_cast<int32_t>(sx), y = static_cast<int32_t>(sy), tx = static_cast<int32_t>(dx);
  ty = static_cast<int32_t>(dy), w = static_cast<int32_t>(cw), h = static_cast<int32_t>(ch);
  return true;
}

}  // namespace

int tmq_tile_BytesPerPixel(int32_t type) {
  switch (type) {
    case 2: case 30: case 110: return 2;
    case 3: case 20: case 100: return 3;
    case 4: case 21: return 4;
    default: return -8;
  }
}

uint32_t tmq_tile_WindowColour(const TmqMapWindow& w, uint32_t c) {
  // Exchanges the lowest and third bytes and keeps green and alpha: 0x000000FF becomes 0x00FF0000.
  if ((w.flags & kSwapMask) != 0) c = (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
  if (BytesOf(w) == 2) {
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    // Keeps the top 5, 6 and 5 bits with red highest: 0x000000FF gives 31 << 11 = 0xF800.
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  }
  return BytesOf(w) == 3 ? c & 0xFFFFFFu : c;
}

int tmq_tile_CreateWindow(TmqTileRenderer* r, int32_t width, int32_t height, int32_t pixelType, uint32_t flags,
                          uint8_t* buffer) {
  if (r == nullptr) return kRenderNotReady;
  // The lowest free index: indices of closed windows are handed out again.
  int index = -1;
  for (int i = kFirstWindowIndex; i <= kLastWindowIndex; ++i) {
    if ((r->windows[i].flags & kWindowInUse) == 0) {
      index = i;
      break;
    }
  }
  if (index < 0) return kRenderTooMany;
  // The most negative height cannot be negated in 32 bits, so it is widened for the test; a
  // magnitude above 0xFFFF becomes 0x10000, which the next check refuses. The limit exists because
  // width and height are stored in 16 bits.
  const int32_t rows = height < 0 ? -static_cast<int64_t>(height) > 0xFFFF ? 0x10000 : -height : height;
  if (width <= 0 || height == 0 || width > 0xFFFF || rows > 0xFFFF) return kRenderBadValue;
  // Narrower than BytesPerPixel, which also knows 30, 100 and 110. Since this check runs first,
  // the -8 for an unknown type cannot reach the flag word.
  if (pixelType != 2 && pixelType != 3 && pixelType != 4 && pixelType != 20 && pixelType != 21) return kRenderBadIndex;
  // The creation flags have eight bits in the flag word, so a larger value would spill into the
  // bits above them.
  if ((flags & 7u) == 0 || flags > 0xFF) return kRenderBadIndex;
  const int bpp = tmq_tile_BytesPerPixel(pixelType);

  TmqMapWindow& w = r->windows[index];
  // Everything a closed window left in this record, such as its draw mode, pens and extra block,
  // is reset here. The in-use bit is set only at the end, so a failure on the way leaves the index
  // free.
  w = TmqMapWindow{};
  w.windowIndex = static_cast<int16_t>(index);
  w.workArea = (flags & kCreateNoPointBuffer) != 0 ? nullptr : &r->workArea;
  // Types 20 and 21 are stored as 3 and 4 with the red-blue exchange in its own bits, so
  // PixelType() answers 3 for a window made as 20.
  const uint32_t storedType = pixelType == 20 ? 3u : pixelType == 21 ? 4u : static_cast<uint32_t>(pixelType);
  w.flags = storedType << kWindowPixelTypeShift | static_cast<uint32_t>(bpp) << kWindowBytesPerPixelShift |
            flags << kWindowCreateFlagsShift;
  if (pixelType == 20 || pixelType == 21) w.flags |= 1u << kWindowSwapShift;
  if (height < 0) w.flags |= kWindowBottomUp;
  const bool twoBuffers = DoubleBuffered(flags);
  if (twoBuffers) w.flags |= kWindowBackBuffer;
  w.width = static_cast<uint16_t>(width);
  w.height = static_cast<uint16_t>(rows);
  w.stride = width * bpp;
  w.clip = {0, 0, width - 1, rows - 1};
  tmq_tile_SetDrawSize(r, width, rows, index);
  tmq_tile_SetDrawClip(r, 0, 0, width, rows, index);

  const size_t bytes = static_cast<size_t>(w.stride) * rows;
  uint8_t* pixels = buffer;
  if (pixels == nullptr) {
    pixels = static_cast<uint8_t*>(tmq_tile_Alloc(r, twoBuffers ? 2 * bytes : bytes));
    if (pixels == nullptr) {
      w = TmqMapWindow{};
      return kRenderNoMemory;
    }
    w.flags |= kWindowOwnsPixels;
  }
  PointBuffers(w, pixels, bytes, twoBuffers);
  // The mask needs all three: the map-drawing flag, no flag 32, and bit 0 of the renderer's
  // options at the time of creation. It takes two bytes per pixel.
  if ((flags & kCreateMapDrawing) != 0 && (flags & kCreateNoPointBuffer) == 0 && (r->options & 1u) != 0) {
    w.depthBuffer = static_cast<int16_t*>(tmq_tile_Alloc(r, static_cast<size_t>(width) * rows * 2));
    if (w.depthBuffer == nullptr) {
      ReleaseStorage(r, w);
      w = TmqMapWindow{};
      return kRenderNoMemory;
    }
  }
  // Every window in use has a view; the swap and scroll functions rely on this and do not test the
  // pointer.
  void* viewBlock = tmq_tile_Alloc(r, sizeof(TmqTileView));
  if (viewBlock == nullptr) {
    ReleaseStorage(r, w);
    w = TmqMapWindow{};
    return kRenderNoMemory;
  }
  w.view = new (viewBlock) TmqTileView();
  w.view->windowIndex = index;
  w.view->renderer = r;
  w.flags |= kWindowInUse;
  // A high-water mark: the highest index handed out plus one. Closing a window does not lower it.
  r->windowCounter = static_cast<int16_t>(std::max<int>(r->windowCounter, index + 1));
  return index;
}

// Both allocations are made before the record's size or pixel pointer changes, so running out of
// memory leaves the window as it was. Existing pixels are not carried into a new buffer. A
// shrinking window keeps its block unless a buffer is passed. A bottom-up window stays bottom-up,
// so the height here is positive.
int tmq_tile_ResizeWindow(TmqTileRenderer* r, int32_t width, int32_t height, uint8_t* buffer, int index) {
  if (r == nullptr) return kRenderNotReady;
  if (!InUse(r, index)) return kRenderFailed;
  TmqMapWindow& w = r->windows[index];
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return kRenderBadIndex;
  if (width == w.width && height == w.height) return kRenderOk;
  const int bpp = BytesOf(w);
  const bool twoBuffers = (w.flags & kWindowBackBuffer) != 0;
  const size_t oldBytes = static_cast<size_t>(w.width) * w.height * bpp;
  const size_t bytes = static_cast<size_t>(width) * height * bpp;
  const bool owned = (w.flags & kWindowOwnsPixels) != 0;
  // A window on a caller's buffer cannot grow by itself, since the size of that buffer is known
  // only from the current dimensions.
  if (buffer == nullptr && bytes > oldBytes && !owned) return kRenderBadIndex;
  uint8_t* pixels = w.firstBuffer;
  bool ownsNew = owned;
  if (buffer != nullptr) {
    pixels = buffer;
    ownsNew = false;
  } else if (bytes > oldBytes) {
    pixels = static_cast<uint8_t*>(tmq_tile_Alloc(r, twoBuffers ? 2 * bytes : bytes));
    if (pixels == nullptr) return kRenderNoMemory;
  }
  // The mask holds one entry per pixel: a larger window needs a larger one.
  int16_t* mask = w.depthBuffer;
  if (mask != nullptr && static_cast<size_t>(width) * height > static_cast<size_t>(w.width) * w.height) {
    mask = static_cast<int16_t*>(tmq_tile_Alloc(r, static_cast<size_t>(width) * height * 2));
    if (mask == nullptr) {
      // Gives back only the block allocated above; the window's present pixels and a caller's
      // buffer must survive the failure.
      if (pixels != w.firstBuffer && buffer == nullptr) tmq_tile_Free(r, pixels);
      return kRenderNoMemory;
    }
    tmq_tile_Free(r, w.depthBuffer);
    w.depthBuffer = mask;
  }
  if (owned && pixels != w.firstBuffer) tmq_tile_Free(r, w.firstBuffer);
  w.flags = ownsNew ? w.flags | kWindowOwnsPixels : w.flags & ~kWindowOwnsPixels;
  w.width = static_cast<uint16_t>(width);
  w.height = static_cast<uint16_t>(height);
  w.stride = width * bpp;
  PointBuffers(w, pixels, bytes, twoBuffers);
  // The other buffer no longer holds a frame of this size, so the next scroll is refused until a
  // swap sets the bit again.
  if (w.view != nullptr) w.view->flags &= ~kViewMayScroll;
  if (index == r->thirdWindow) r->thirdWindowCache = -1;
  // A clip rectangle reaching past a smaller window would let drawing leave the buffer.
  w.clip.right = std::min(w.clip.right, width - 1);
  w.clip.bottom = std::min(w.clip.bottom, height - 1);
  // A clip wholly outside the new size collapses to the last column or row: 700..799 in a window
  // cut to 500 becomes 499..499. Growing does not widen the clip.
  w.clip.left = std::min(w.clip.left, w.clip.right);
  w.clip.top = std::min(w.clip.top, w.clip.bottom);
  tmq_tile_SetDrawSize(r, width, height, index);
  tmq_tile_SetDrawClip(r, w.clip.left, w.clip.top, w.clip.right - w.clip.left + 1, w.clip.bottom - w.clip.top + 1,
                       index);
  return kRenderOk;
}

// Indices that are not in use, or match nothing, are passed over and still answer kRenderOk.
// Fields not reset here keep their values until CreateWindow clears the record.
int tmq_tile_CloseWindows(TmqTileRenderer* r, int index) {
  if (r == nullptr) return kRenderNotReady;
  for (int i = 0; i < kMapWindowCount; ++i) {
    if ((index != -1 && i != index) || (r->windows[i].flags & kWindowInUse) == 0) continue;
    TmqMapWindow& w = r->windows[i];
    ReleaseStorage(r, w);
    w.flags &= ~(kWindowInUse | kBytesPerPixelMask);
    w.stride = 0;
    w.width = 0;
    w.height = 0;
    w.pixelBuffer = nullptr;
    w.firstBuffer = nullptr;
    w.secondBuffer = nullptr;
    w.lastRow = nullptr;
  }
  return kRenderOk;
}

int tmq_tile_CloseAllWindows(TmqTileRenderer* r) { return tmq_tile_CloseWindows(r, -1); }

int tmq_tile_CheckWindow(const TmqTileRenderer* r, int index) {
  if (r == nullptr) return kRenderNotReady;
  return InUse(r, index) ? kRenderOk : kRenderBadIndex;
}

// 0 stands for a software window as well as for a missing renderer or bad index, so the answer
// alone does not prove that the window exists.
int tmq_tile_GetWindowRenderKind(const TmqTileRenderer* r, int index) {
  if (r == nullptr || !Valid(index)) return 0;
  return static_cast<int>((r->windows[index].flags & kRenderKindMask) >> kWindowRenderKindShift);
}

// An unused index is answered too, with inUse 0. During a row flip, stride is negative and pixels
// points at the last row in memory.
int tmq_tile_GetWindowInfo(const TmqTileRenderer* r, int index, TmqMapWindowInfo* out) {
  if (r == nullptr || out == nullptr) return kRenderNotReady;
  if (!Valid(index)) return kRenderBadIndex;
  const TmqMapWindow& w = r->windows[index];
  out->inUse = (w.flags & kWindowInUse) != 0 ? 1 : 0;
  out->pixelType = static_cast<uint8_t>(w.PixelType());
  out->bytesPerPixel = static_cast<uint8_t>(BytesOf(w));
  out->createFlags = static_cast<uint8_t>(w.CreateFlags());
  out->colourOrder = static_cast<uint8_t>((w.flags & kSwapMask) >> kWindowSwapShift);
  out->width = w.width;
  out->height = w.height;
  out->windowId = static_cast<uint16_t>(w.windowIndex);
  out->stride = w.stride;
  out->clip[0] = w.clip.left;
  out->clip[1] = w.clip.top;
  out->clip[2] = w.clip.right;
  out->clip[3] = w.clip.bottom;
  out->pixels = w.pixelBuffer;
  return kRenderOk;
}

void* tmq_tile_GetWindowExtra(TmqTileRenderer* r, int index) {
  if (r == nullptr || !Valid(index)) return nullptr;
  return r->windows[index].extra;
}

int tmq_tile_GetWindowMapRect(const TmqTileRenderer* r, int index, int32_t out[4]) {
  if (r == nullptr || out == nullptr) return kRenderNotReady;
  if (!InUse(r, index)) return kRenderBadIndex;
  const TmqMapWindow& w = r->windows[index];
  // Windows converted by the GL view have no rectangle without a GL scene.
  if ((w.extra[0] & kWindowGlSceneBits) != 0) return kRenderBadIndex;
  if (w.view == nullptr || (w.view->flags & kViewPrepared) == 0) return kRenderBadIndex;
  // Map y grows to the north, so the top edge is maxY and the bottom edge minY.
  out[0] = w.view->mapRect.minX;
  out[1] = w.view->mapRect.maxY;
  out[2] = w.view->mapRect.maxX;
  out[3] = w.view->mapRect.minY;
  return kRenderOk;
}

int tmq_tile_ClearWindow(TmqTileRenderer* r, uint32_t colour, int index) {
  if (r == nullptr) return kRenderNotReady;
  if (!InUse(r, index)) return kRenderBadIndex;
  const TmqMapWindow& w = r->windows[index];
  if (w.pixelBuffer == nullptr) return kRenderBadIndex;
  const int bpp = BytesOf(w);
  const uint32_t c = tmq_tile_WindowColour(w, colour);
  const TmqWindowRect& k = w.clip;
  const int32_t count = k.right - k.left + 1;
  if (count <= 0 || k.bottom < k.top) return kRenderOk;
  // Full-width rows lie end to end in memory, so they can be filled as one run. With a negative
  // stride the following rows lie before the start, so flipped windows take the row loop.
  if (count == w.width && w.stride > 0) {
    FillRun(Row(w, k.top), count * (k.bottom - k.top + 1), bpp, c);
    return kRenderOk;
  }
  for (int32_t y = k.top; y <= k.bottom; ++y) FillRun(Row(w, y) + static_cast<ptrdiff_t>(k.left) * bpp, count, bpp, c);
  return kRenderOk;
}

int tmq_tile_SetWindowClip(TmqTileRenderer* r, int index, int32_t left, int32_t top, int32_t right,
                           int32_t bottom) {
  if (r == nullptr) return kRenderNotReady;
  if (!InUse(r, index)) return kRenderBadIndex;
  if (right < left || bottom < top) return kRenderTooMany;
  TmqMapWindow& w = r->windows[index];
  // The requested corners are inclusive and cut to the window: 0..800 in a window 800 wide becomes
  // 0..799. The result is stored only after the checks, so a refused request leaves the old clip
  // in force.
  const TmqWindowRect c{std::max(left, 0), std::max(top, 0), std::min(right, w.width - 1),
                        std::min(bottom, w.height - 1)};
  // A rectangle wholly outside the window leaves nothing to clip to.
  if (c.right < c.left || c.bottom < c.top) return kRenderTooMany;
  tmq_tile_SetDrawSize(r, w.width, w.height, index);
  // The drawing clip takes a size where w.clip holds corners, hence the + 1.
  tmq_tile_SetDrawClip(r, c.left, c.top, c.right - c.left + 1, c.bottom - c.top + 1, index);
  w.clip = c;
  return kRenderOk;
}

int tmq_tile_CopyWindowRect(TmqTileRenderer* r, int source, int32_t x, int32_t y, int32_t width, int32_t height,
                            int destination, int32_t toX, int32_t toY) {
  if (r == nullptr) return kRenderNotReady;
  // Both windows are checked: an index from outside must not reach past the records.
  if (!InUse(r, source) || !InUse(r, destination)) return kRenderBadIndex;
  const TmqMapWindow& s = r->windows[source];
  const TmqMapWindow& d = r->windows[destination];
  if (source == destination && x == toX && y == toY) return kRenderOk;
  // Bytes are copied without conversion, so source and target need the same stored pixel type.
  if (s.PixelType() != d.PixelType()) return kRenderBadIndex;
  if (s.pixelBuffer == nullptr || d.pixelBuffer == nullptr) return kRenderBadIndex;
  if (!ClipCopy(s.clip, d.clip, x, y, width, height, toX, toY)) return kRenderOk;
  const int bpp = BytesOf(s);
  const size_t rowBytes = static_cast<size_t>(width) * bpp;
  if (source == destination) {
    if (width == s.width && s.stride > 0) {
      std::memmove(Row(d, toY), Row(s, y), rowBytes * height);
      return kRenderOk;
    }
    // Rows that overlap must be read before they are overwritten. Moving rows 0..9 down to 5
    // starts with row 9, so row 5 is copied to 10 before row 0 lands on it. Overlap within one row
    // is left to memmove.
    const bool upward = toY < y;
    for (int32_t i = 0; i < height; ++i) {
      const int32_t k = upward ? i : height - 1 - i;
      std::memmove(Row(d, toY + k) + static_cast<ptrdiff_t>(toX) * bpp, Row(s, y + k) + static_cast<ptrdiff_t>(x) * bpp,
                   rowBytes);
    }
    return kRenderOk;
  }
  // A single block copy needs full rows in both windows and neither of them flipped; otherwise the
  // bytes between rows would not line up.
  if (x == 0 && toX == 0 && width == s.width && width == d.width && s.stride > 0 && d.stride > 0) {
    std::memcpy(Row(d, toY), Row(s, y), rowBytes * height);
    return kRenderOk;
  }
  for (int32_t i = 0; i < height; ++i) {
    std::memcpy(Row(d, toY + i) + static_cast<ptrdiff_t>(toX) * bpp, Row(s, y + i) + static_cast<ptrdiff_t>(x) * bpp,
                rowBytes);
  }
  return kRenderOk;
}

// Calls nest, and only the outermost changes the window. With stride 100 and height 4, pixelBuffer
// moves 300 bytes on and stride becomes -100, so row 0 is the last in memory and row 3 the first.
int tmq_tile_BeginRowFlip(TmqTileRenderer* r, int index) {
  if (r == nullptr) return kRenderNotReady;
  if (!InUse(r, index)) return kRenderBadIndex;
  TmqMapWindow& w = r->windows[index];
  if ((w.flags & kWindowBottomUp) == 0) return kRenderBadValue;
  if (w.rowFlipDepth == 0) {
    w.pixelBuffer = w.lastRow;
    w.stride = -w.stride;
  }
  ++w.rowFlipDepth;
  return kRenderOk;
}

int tmq_tile_EndRowFlip(TmqTileRenderer* r, int index) {
  if (r == nullptr) return kRenderNotReady;
  if (!InUse(r, index)) return kRenderBadIndex;
  TmqMapWindow& w = r->windows[index];
  if ((w.flags & kWindowBottomUp) == 0) return kRenderBadValue;
  // An end without a begin leaves the rows as they are.
  if (w.rowFlipDepth == 0) return kRenderOk;
  if (--w.rowFlipDepth == 0) {
    // Going back from lastRow returns to the buffer in use, which after a swap may be the second
    // one.
    w.pixelBuffer = w.lastRow - w.lastRowOffset;
    w.stride = -w.stride;
  }
  return kRenderOk;
}

int tmq_tile_SwapBackBuffer(TmqTileRenderer* r, int index) {
  if (r == nullptr) return kRenderNotReady;
  if (!InUse(r, index)) return kRenderBadIndex;
  TmqMapWindow& w = r->windows[index];
  // Refused during a flip, because pixelBuffer then equals neither buffer start and the comparison
  // below would choose wrongly.
  if (w.secondBuffer == nullptr || w.rowFlipDepth != 0) return kRenderBadValue;
  w.pixelBuffer = w.pixelBuffer == w.firstBuffer ? w.secondBuffer : w.firstBuffer;
  if (w.lastRow != nullptr) w.lastRow = w.pixelBuffer + w.lastRowOffset;
  w.view->flags |= kViewMayScroll;
  return kRenderOk;
}

// Shifts the previous frame by the movement of the view centre since the last recorded one. Needs
// a swap beforehand, so that the old frame is in the other buffer. Strips uncovered by the shift
// are not filled here and still hold older pixels until they are drawn.
int tmq_tile_ScrollBackBuffer(TmqTileRenderer* r, int index) {
  if (r == nullptr) return kRenderNotReady;
  if (!InUse(r, index)) return kRenderBadIndex;
  TmqMapWindow& w = r->windows[index];
  if (w.secondBuffer == nullptr || w.rowFlipDepth != 0) return kRenderBadIndex;
  TmqTileView& v = *w.view;
  const auto recordCentre = [&v] {
    v.prevCentreX = v.centreX;
    v.prevCentreY = v.centreY;
    v.prevScreenCentreX = v.screenCentreX;
    v.prevScreenCentreY = v.screenCentreY;
  };
  // With no earlier frame to reuse, the centre is recorded as the start for the next scroll, and
  // the error tells the caller that nothing was copied.
  if ((v.flags & kViewMayScroll) == 0) {
    recordCentre();
    return kRenderBadValue;
  }
  // The lower bound of 1 prevents a division by zero when the view holds no scale.
  const int64_t upx = std::max(v.unitsPerPixelX, 1);
  const int64_t upy = std::max(v.unitsPerPixelY, 1);
  const int64_t dx = (static_cast<int64_t>(v.centreX) - v.prevCentreX) / upx;
  const int64_t dy = (static_cast<int64_t>(v.centreY) - v.prevCentreY) / upy;
  uint8_t* other = w.pixelBuffer == w.firstBuffer ? w.secondBuffer : w.firstBuffer;
  // Below one pixel of movement the old frame is used again and the centre is not recorded, so
  // small steps add up. At 10 units per pixel, two moves of 6 give 6 / 10 = 0 and then 12 / 10 =
  // 1.
  if (dx == 0 && dy == 0) {
    w.pixelBuffer = other;
    if (w.lastRow != nullptr) w.lastRow = w.pixelBuffer + w.lastRowOffset;
    return kRenderOk;
  }
  recordCentre();
  // The old frame's pixel (c, row) lands at (c - dx, row + dy) of the new one.
  const int64_t width = w.width, height = w.height;
  // No part of the old frame remains visible; kRenderOk is returned although nothing was copied.
  if (dx >= width || -dx >= width || dy >= height || -dy >= height) return kRenderOk;
  const int bpp = BytesOf(w);
  // For width 10 and dx = 3, columns 3..9 go to 0..6; for height 8 and dy = 2, rows 0..5 go to
  // 2..7.
  const int64_t fromX = std::max<int64_t>(0, dx), toX = std::max<int64_t>(0, -dx);
  const int64_t fromY = std::max<int64_t>(0, -dy), toY = std::max<int64_t>(0, dy);
  const int64_t cols = width - (dx < 0 ? -dx : dx), rows = height - (dy < 0 ? -dy : dy);
  if (cols == width) {
    // The two buffers do not overlap, and stride is positive because a flip was refused above, so
    // whole rows can go in one copy.
    std::memcpy(w.pixelBuffer + toY * w.stride, other + fromY * w.stride, static_cast<size_t>(rows * w.stride));
    return kRenderOk;
  }
  for (int64_t i = 0; i < rows; ++i) {
    std::memcpy(w.pixelBuffer + (toY + i) * w.stride + toX * bpp, other + (fromY + i) * w.stride + fromX * bpp,
                static_cast<size_t>(cols * bpp));
  }
  return kRenderOk;
}

// Only the low byte of mode is kept. The window need not be in use, but creating one at this index
// sets the mode back to 0.
int tmq_tile_SetWindowDrawMode(TmqTileRenderer* r, int32_t mode, int index) {
  if (r == nullptr || !Valid(index)) return kRenderBadIndex;
  r->windows[index].drawMode = static_cast<uint8_t>(mode);
  return kRenderOk;
}

int tmq_tile_GetWindowDrawMode(const TmqTileRenderer* r, int index) {
  if (r == nullptr || !Valid(index)) return 0;
  return r->windows[index].drawMode;
}
