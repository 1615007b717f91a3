/*
 * Keeps the road sign boards placed and faded from frame to frame and draws them as textured quads
 * through host callbacks. The update pass marks boards that no longer fit or that the vehicle has
 * reached, compacts the array and releases textures no longer needed. The draw pass makes missing
 * textures by rendering into the shared canvas, steps the alpha and moves board states on. The two
 * passes work together through state and alpha: drawing fades a board out, and a later update
 * removes it. Picture textures are shared by image index, while each board owns its text texture.
 */
#include <cstring>

#include "tile/overlay/sign_boards.h"
#include "tile/text/map_text.h"
#include "util/geometry.h"

namespace {

constexpr uint32_t kLayoutHideBoards = 1u << 2;
constexpr uint32_t kBoardsStayUp = 1u << 31;
constexpr uint32_t kLayout2MakeTextures = 1u << 13;
constexpr uint32_t kLayoutStateFading = 1u << 2;
constexpr uint32_t kLayoutStateDrawing = 1u << 7;
constexpr int kPaceShift = 3;
constexpr uint32_t kPaceMask = 0x1Fu << kPaceShift;
constexpr uint32_t kAlphaStep = 50;

// The host is called for a non-zero id only; the handle is cleared either way, so a second call
// does nothing.
void Release(TmqSignBoardState* s, TmqSignTexture* t) {
  if (t->textureId != 0 && s->host.releaseTexture != nullptr) s->host.releaseTexture(s->host.user, t);
  *t = TmqSignTexture{};
}

// Making textures needs the layout flag, no abort request and frame time left; a null abort
// pointer or time callback counts as no objection.
bool MayMakeTexture(const TmqSignBoardState* s) {
  return (s->layoutFlags2 & kLayout2MakeTextures) != 0 && (s->abort == nullptr || s->abort->load() == 0) &&
         (s->host.frameTimeElapsed == nullptr || s->host.frameTimeElapsed(s->host.user) == 0);
}

// The index also selects the image's slot in imageTextures, hence the check against that capacity
// as well as the image count.
int32_t ImageIndex(const TmqSignBoardState* s, const TmqSignImage* im) {
  if (im == nullptr || s->signImages == nullptr) return -1;
  const int64_t i = im - s->signImages;
  return i >= 0 && i < s->signImageCount && i < kSignImageCapacity ? static_cast<int32_t>(i) : -1;
}

}  // namespace

void tmq_tile_UpdateRoadSignBoards(TmqSignBoardState* s, const TmqTileView* view) {
  if (s == nullptr || s->boards == nullptr) return;
  if ((s->layoutFlags & kLayoutHideBoards) != 0 || (s->boardSwitch & kBoardsStayUp) == 0) {
    for (int32_t i = 0; i < s->count; ++i) s->boards[i].SetState(kBoardGone);
  } else {
    // Stays -1 when the vehicle is not located, so boards with a link of 0 or more are not faded
    // out for being passed.
    int32_t vehicleLink = -1;
    if (s->host.locateVehicleOnRoute != nullptr) s->host.locateVehicleOnRoute(s->host.user, &vehicleLink);
    const int16_t count = s->count;
    for (int16_t i = 0; i < count; ++i) {
      TmqSignBoard& b = s->boards[i];
      const uint32_t st = b.State();
      // A board still new here was not moved on by a successful draw. A fading one goes once less
      // than a full step is left: from 255, five draws give 205, 155, 105, 55 and 5, and the next
      // update drops it.
      if (st == kBoardGone || st == kBoardNew || (st == kBoardFadingOut && b.Alpha() < kAlphaStep)) {
        b.SetState(kBoardGone);
        continue;
      }
      s->count = i;  // only the boards before it are obstacles
      const int placed = tmq_tile_PlaceRoadSignBoard(s, view, &b, 0);
      s->count = count;
      // Placement results 0 and -1 both keep the board. With the vehicle on link 12, boards of
      // non-zero kind on link 12 or lower start to fade out.
      if ((placed != 0 && placed != -1) || (b.Kind() != 0 && b.RouteLink() <= vehicleLink)) {
        b.SetState(kBoardFadingOut);
      }
    }
  }
  int16_t kept = 0;
  for (int16_t i = 0; i < s->count; ++i) {
    TmqSignBoard& b = s->boards[i];
    if (b.State() == kBoardGone) {
      b.SetTextTextureState(0);
      Release(s, &b.textTexture);
      continue;
    }
    // The copy takes over the text texture, so the old slot must forget its handle; otherwise two
    // boards would hold one texture and it could be released twice. With the middle of three
    // boards gone, the third moves to slot 1 and slot 2 is left without a texture.
    if (kept != i) {
      s->boards[kept] = b;
      b.textTexture = TmqSignTexture{};
      b.SetTextTextureState(0);
    }
    ++kept;
  }
  s->count = kept;
  // Runs after the compaction, so that removed boards no longer keep a picture alive. A picture
  // stays as long as one remaining board uses it.
  const int32_t images = s->signImageCount < kSignImageCapacity ? s->signImageCount : kSignImageCapacity;
  for (int32_t k = 0; k < images; ++k) {
    if (s->imageTextures[k].textureId == 0) continue;
    bool used = false;
    for (int32_t i = 0; i < s->count && !used; ++i) used = ImageIndex(s, s->boards[i].image) == k;
    if (!used) Release(s, &s->imageTextures[k]);
  }
}

int tmq_tile_DrawRoadSignBoards(TmqSignBoardState* s, const TmqTileView*, TmqMapWindow* canvas) {
  if (s == nullptr || canvas == nullptr || s->boards == nullptr) return 0;
  s->layoutState |= kLayoutStateDrawing;
  // Texture making hands this canvas to the host, which may resize it, so its size and stride are
  // put back at the end. Failures in the loop therefore break instead of returning, which also
  // clears the drawing bit.
  const uint16_t savedWidth = canvas->width, savedHeight = canvas->height;
  const int32_t savedStride = canvas->stride;
  // What the canvas can hold: no picture or text larger than that is rendered into it.
  const int64_t capacity = static_cast<int64_t>(savedWidth) * savedHeight;
  const TmqMapRect area{s->boardArea.left, s->boardArea.top, s->boardArea.right, s->boardArea.bottom};
  for (int32_t i = 0; i < s->count; ++i) {
    TmqSignBoard& b = s->boards[i];
    // Cleared before the checks below, so a board they skip does not keep the mark of an earlier
    // pass.
    b.boardFlags &= ~kBoardDrawn;
    if (b.State() == kBoardGone) continue;
    const int32_t k = ImageIndex(s, b.image);
    if (k < 0) continue;
    const TmqSignImage& im = s->signImages[k];
    if (static_cast<int64_t>(im.imageWidth) * im.imageHeight > capacity || im.imageWidth <= 0 || im.imageHeight <= 0) {
      continue;
    }
    if (b.textWidth == 0 || b.textHeight == 0 || static_cast<int64_t>(b.textWidth) * b.textHeight > capacity) continue;
    // Of boards with equal text the earliest one fading in or shown wins. An earlier board that is
    // fading out does not suppress its successor.
    bool duplicate = false;
    for (int32_t j = 0; j < i && !duplicate; ++j) {
      const TmqSignBoard& e = s->boards[j];
      duplicate = (e.State() == kBoardFadingIn || e.State() == kBoardShown) &&
                  tmq_tile_CompareWideText(e.text, b.text) == 0;
    }
    if (duplicate) continue;
    if (b.Kind() == 0) {
      bool covered = false;
      for (int32_t j = 0; j < s->labelItemCount && !covered; ++j) {
        const TmqLayoutItem& item = s->labelItems[j];
        // The three bits from bit 2 must hold at least 2: a word0 of 8 gives 2 and can cover the
        // board, 4 gives 1 and cannot. Both anchor coordinates must match exactly.
        covered = ((item.word0 >> 2) & 7u) >= 2 && item.anchorX == b.anchor[0] && item.anchorY == b.anchor[1];
      }
      if (covered) continue;
    }
    const TmqMapRect rect{b.boardRect.left, b.boardRect.top, b.boardRect.right, b.boardRect.bottom};
    if (tmq_geo_RectInRect(&rect, &area) == 0) continue;
    bool failed = false;
    TmqSignTexture& picture = s->imageTextures[k];
    if (picture.textureId == 0) {
      // Skips just this board, so later boards whose textures exist are still drawn when no more
      // may be made.
      if (!MayMakeTexture(s)) continue;
      failed = s->host.resetCanvas == nullptr || s->host.canvasToTexture == nullptr ||
               s->host.resetCanvas(s->host.user, canvas, im.imageWidth, im.imageHeight) != 0 ||
               (s->host.drawPicture != nullptr &&
                s->host.drawPicture(s->host.user, 0, 0, 1, b.TextLength(), im.pictureId, canvas) != 0) ||
               s->host.canvasToTexture(s->host.user, canvas, &picture) != 0;
      if (failed) break;
    }
    // State 2 means the text texture is ready; the update resets it to 0 when the texture is
    // released or moved away.
    if (b.TextTextureState() < 2) {
      if (!MayMakeTexture(s)) continue;
      failed = s->host.resetCanvas(s->host.user, canvas, b.textWidth, b.textHeight) != 0 ||
               (s->host.drawStyledText != nullptr &&
                s->host.drawStyledText(s->host.user, b.HaloKind(), 0, 0, b.text, b.textColour, b.haloColour,
                                       b.haloColour, b.SizeCode(), canvas) != 0) ||
               s->host.canvasToTexture(s->host.user, canvas, &b.textTexture) != 0;
      if (failed) break;
      b.SetTextTextureState(2);
    }
    if (b.State() == kBoardFadingOut) {
      b.SetAlpha(b.Alpha() <= kAlphaStep ? 0 : b.Alpha() - kAlphaStep);
    } else if (b.Alpha() < 255) {
      // Fading in from 0 runs 50, 100, 150, 200, 250 and then 255, capped there.
      b.SetAlpha(b.Alpha() + kAlphaStep > 255 ? 255 : b.Alpha() + kAlphaStep);
    }
    if (b.Alpha() > 0 && b.Alpha() < 255) {
      s->layoutState &= ~kLayoutStateFading;
      // While a board is partly transparent, the pace field in bits 3 to 7 is held to at most 5:
      // 12 becomes 5, 3 stays.
      if (((s->layoutFlags & kPaceMask) >> kPaceShift) > 5) s->layoutFlags = (s->layoutFlags & ~kPaceMask) | 5u << kPaceShift;
    }
    if (picture.textureId != 0 && b.textTexture.textureId != 0 && s->host.drawQuad != nullptr) {
      // Board rectangles count y downwards, the quads upwards from the surface's bottom edge. On a
      // surface 480 high, top 100 and bottom 140 become 380 and 340.
      const float h = static_cast<float>(s->surfaceHeight);
      const float boardQuad[4] = {static_cast<float>(b.boardRect.left), h - static_cast<float>(b.boardRect.bottom),
                                  static_cast<float>(b.boardRect.right), h - static_cast<float>(b.boardRect.top)};
      const float textQuad[4] = {static_cast<float>(b.textRect.left), h - static_cast<float>(b.textRect.bottom),
                                 static_cast<float>(b.textRect.right), h - static_cast<float>(b.textRect.top)};
      if (s->host.drawQuad(s->host.user, boardQuad, im.imageWidth, im.imageHeight, b.Alpha(), &picture) != 0 ||
          s->host.drawQuad(s->host.user, textQuad, b.textWidth, b.textHeight, b.Alpha(), &b.textTexture) != 0) {
        break;
      }
      // A fading-out board keeps its state, or it would begin to fade in again and the update
      // would not remove it.
      if (b.State() != kBoardFadingOut) b.SetState(b.Alpha() == 255 ? kBoardShown : kBoardFadingIn);
      b.boardFlags |= kBoardDrawn;
    }
  }
  canvas->width = savedWidth;
  canvas->height = savedHeight;
  canvas->stride = savedStride;
  s->layoutState &= ~kLayoutStateDrawing;
  return 0;
}
