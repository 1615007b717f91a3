// Page transitions.
#include "hmi/map_view/page_transitions.h"

#include <algorithm>
#include <cstring>

#include "hmi/map_view/map_view_services.h"
#include "hmi/settings/settings_fields.h"

namespace {

// Animates a page change by composing frames in the main map window from two kept images, the old
// page and the new one. Announcing a transition saves the old screen and records the kind; playing
// it saves the new screen, runs the frames and ends on the exact new image. The images must be
// sized first, because drawing is skipped while they are too small. The kept images use the
// configured width as row pitch, while the window has its own stride. The snapshot kind instead
// leaves a scaled picture in the old image and plays no frames.
constexpr uint32_t kSpreadMask = 0x07E0F81Fu;
constexpr int32_t kSnapshotInnerWidth = 400, kSnapshotInnerHeight = 240;
// These margins centre the 400 by 240 picture in the 512 by 256 snapshot: (512 - 400) / 2 = 56 and
// (256 - 240) / 2 = 8.
constexpr int32_t kSnapshotColumn = 56, kSnapshotRow = 8;

TmqTransitionState g_state;
TmqTransitionServices g_services{};

// The screen as the transitions see it: the configured size within the window.
struct Screen {
  uint16_t* pixels = nullptr;
  int32_t w = 0, h = 0, stride = 0;
  uint16_t* row(int32_t y) const { return pixels + static_cast<size_t>(y) * stride; }
};

// Null pixels in the result mean nothing can be drawn, and callers test for that. Otherwise w and
// h are cut to the configured size, so the row copies stay inside both kept images even when the
// window is larger.
Screen Get() {
  Screen s;
  if (!g_services.screen) return s;
  int32_t w = 0, h = 0, stride = 0;
  uint16_t* p = g_services.screen(&w, &h, &stride);
  const size_t room = static_cast<size_t>(std::max(0, g_state.width)) * std::max(0, g_state.height);
  if (!p || g_state.oldImage.size() < room || g_state.newImage.size() < room) return s;
  s.pixels = p;
  s.w = std::min(w, g_state.width);
  s.h = std::min(h, g_state.height);
  s.stride = stride;
  return s;
}

const uint16_t* OldRow(int32_t y) { return g_state.oldImage.data() + static_cast<size_t>(y) * g_state.width; }
const uint16_t* NewRow(int32_t y) { return g_state.newImage.data() + static_cast<size_t>(y) * g_state.width; }

void Show() {
  if (g_services.show) g_services.show();
}

void CopyPixels(uint16_t* to, const uint16_t* from, int32_t n) {
  if (n > 0) std::memcpy(to, from, static_cast<size_t>(n) * sizeof(uint16_t));
}

// A step value held to the screen's columns or rows.
int32_t Clamp(int16_t v, int32_t limit) { return std::clamp<int32_t>(v, 0, limit); }

// Column movements: each row gets a head from one image and the rest from another.
template <typename Frame>
void PlayColumns(int table, Frame frame) {
  const Screen s = Get();
  if (!s.pixels) return;
  for (int16_t v : g_state.steps[table]) {
    // The frame functions use c and w - c as copy lengths and offsets, so c has to stay within
    // 0..w.
    const int32_t c = Clamp(v, s.w);
    for (int32_t y = 0; y < s.h; ++y) frame(s.row(y), OldRow(y), NewRow(y), c, s.w);
    Show();
  }
}

template <typename Frame>
void PlayRows(int table, Frame frame) {
  const Screen s = Get();
  if (!s.pixels) return;
  for (int16_t v : g_state.steps[table]) {
    const int32_t r = Clamp(v, s.h);
    for (int32_t y = 0; y < s.h; ++y) CopyPixels(s.row(y), frame(y, r, s.h), s.w);
    Show();
  }
}

// Scales the screen into the start of oldImage with a fixed pitch of 512 pixels, not the screen
// width, so OldRow does not address this picture. Format 0 leaves a black border; any other format
// fills the whole 512 by 256.
void Snapshot() {
  const Screen s = Get();
  std::vector<uint16_t>& out = g_state.oldImage;
  if (!s.pixels || s.w <= 0 || s.h <= 0 || out.size() < static_cast<size_t>(kHmiSnapshotWidth) * kHmiSnapshotHeight)
    return;
  std::fill(out.begin(), out.begin() + kHmiSnapshotWidth * kHmiSnapshotHeight, 0);
  const bool whole = g_state.snapshotFormat != 0;
  const int32_t w = whole ? kHmiSnapshotWidth : kSnapshotInnerWidth;
  const int32_t h = whole ? kHmiSnapshotHeight : kSnapshotInnerHeight;
  const int32_t x0 = whole ? 0 : kSnapshotColumn, y0 = whole ? 0 : kSnapshotRow;
  for (int32_t y = 0; y < h; ++y) {
    // Nearest-row sampling: with a 480-row screen and h = 240, row 120 reads screen row 240. The
    // 64-bit product cannot overflow.
    const uint16_t* from = s.row(static_cast<int32_t>(static_cast<int64_t>(y) * s.h / h));
    uint16_t* to = out.data() + static_cast<size_t>(y0 + y) * kHmiSnapshotWidth + x0;
    for (int32_t x = 0; x < w; ++x) to[x] = from[static_cast<int64_t>(x) * s.w / w];
  }
}

}  // namespace

TmqTransitionState& tmq_hmi_TransitionState() { return g_state; }
TmqTransitionServices& tmq_hmi_TransitionServices() { return g_services; }

void tmq_hmi_SizeTransitionImages(int32_t width, int32_t height) {
  g_state.width = std::max(0, width);
  g_state.height = std::max(0, height);
  const size_t screen = static_cast<size_t>(g_state.width) * g_state.height;
  g_state.newImage.assign(screen, 0);
  // The old image doubles as the snapshot buffer, so it has at least 512 * 256 = 131072 pixels; a
  // 320 by 240 screen alone would need only 76800.
  g_state.oldImage.assign(std::max(screen, static_cast<size_t>(kHmiSnapshotWidth) * kHmiSnapshotHeight), 0);
}

int tmq_hmi_IsTransitionBlocked() { return g_state.disabledA || g_state.disabledB ? 1 : 0; }

// Blends all three channels in one multiplication. Expects a in 0..32: 0 gives the old pixel and
// 32 exactly the new one.
uint16_t tmq_hmi_BlendRgb565(uint16_t oldPixel, uint16_t newPixel, int a) {
  // Doubling the pixel and masking leaves green in the upper half and red and blue in the lower,
  // with gaps that absorb the product bits.
  const uint32_t o = (oldPixel * 65537u) & kSpreadMask;
  const uint32_t n = (newPixel * 65537u) & kSpreadMask;
  // A negative difference wraps, and the mask drops the stray bits. Black to white at a = 16 gives
  // 0x03E0780F here, which folds to 0x7BEF.
  const uint32_t b = (o + (((n - o) * static_cast<uint32_t>(a)) >> 5)) & kSpreadMask;
  return static_cast<uint16_t>((b | (b >> 16)) & 0xFFFFu);
}

namespace {

// The screen copied into a kept image, or a kept image (by its rows) onto the
// screen; false without a screen.
void SaveScreen(std::vector<uint16_t>& image) {
  const Screen s = Get();
  if (!s.pixels) return;
  for (int32_t y = 0; y < s.h; ++y) CopyPixels(image.data() + static_cast<size_t>(y) * g_state.width, s.row(y), s.w);
}
bool PutScreen(const uint16_t* (*row)(int32_t y)) {
  const Screen s = Get();
  if (!s.pixels) return false;
  for (int32_t y = 0; y < s.h; ++y) CopyPixels(s.row(y), row(y), s.w);
  return true;
}

}  // namespace

void tmq_hmi_SaveOldScreen() { SaveScreen(g_state.oldImage); }

void tmq_hmi_RestoreOldScreen() { PutScreen(OldRow); }

void tmq_hmi_SaveNewScreen() { SaveScreen(g_state.newImage); }

void tmq_hmi_ShowNewScreen() {
  if (PutScreen(NewRow)) Show();
}

void tmq_hmi_PlayPushLeft() {
  // The last c old columns sit left of the first w - c new ones, so the picture moves left as c
  // falls. With w = 800 and c = 600, old column 200 is at the left edge.
  PlayColumns(kHmiStepsLeft, [](uint16_t* to, const uint16_t* old, const uint16_t* neu, int32_t c, int32_t w) {
    CopyPixels(to, old + (w - c), c);
    CopyPixels(to + c, neu, w - c);
  });
}

void tmq_hmi_PlayPushRight() {
  PlayColumns(kHmiStepsRight, [](uint16_t* to, const uint16_t* old, const uint16_t* neu, int32_t c, int32_t w) {
    CopyPixels(to, neu + (w - c), c);
    CopyPixels(to + c, old, w - c);
  });
}

void tmq_hmi_PlayCoverLeft() {
  // Writes only the first c columns; the rest must already show the old page, which the player
  // restores beforehand.
  PlayColumns(kHmiStepsRight, [](uint16_t* to, const uint16_t*, const uint16_t* neu, int32_t c, int32_t w) {
    CopyPixels(to, neu + (w - c), c);
  });
}

void tmq_hmi_PlayUncoverLeft() {
  // Unlike the push, the new page stays in place (neu + c) and is revealed as the old one slides
  // off.
  PlayColumns(kHmiStepsLeft, [](uint16_t* to, const uint16_t* old, const uint16_t* neu, int32_t c, int32_t w) {
    CopyPixels(to, old + (w - c), c);
    CopyPixels(to + c, neu + c, w - c);
  });
}

void tmq_hmi_PlayPushDown() {
  // With h = 480 and r = 120, screen row 0 shows new row 360 and row 120 shows old row 0.
  PlayRows(kHmiStepsDown, [](int32_t y, int32_t r, int32_t h) { return y < r ? NewRow(h - r + y) : OldRow(y - r); });
}

void tmq_hmi_PlayPushUp() {
  PlayRows(kHmiStepsUp, [](int32_t y, int32_t r, int32_t h) { return y < r ? OldRow(h - r + y) : NewRow(y - r); });
}

void tmq_hmi_PlayCrossFade() {
  const Screen s = Get();
  if (!s.pixels) return;
  for (int16_t v : g_state.steps[kHmiStepsFade]) {
    // The blend is defined for weights up to 32, so table values are held to that range.
    const int a = Clamp(v, 32);
    for (int32_t y = 0; y < s.h; ++y) {
      uint16_t* to = s.row(y);
      const uint16_t* old = OldRow(y);
      const uint16_t* neu = NewRow(y);
      for (int32_t x = 0; x < s.w; ++x) to[x] = tmq_hmi_BlendRgb565(old[x], neu[x], a);
    }
    Show();
    if (g_services.sleepMs) g_services.sleepMs(kHmiFadePauseMs);
  }
}

// Call while the old page is still on the screen, since its pixels are captured here. Kind none
// captures nothing but still clears a pending transition.
void tmq_hmi_SetPageTransition(int kind) {
  const uint8_t* settings = tmq_hmi_MapSettings();
  if (!settings || settings[hmi_settings::kTransitions] == 0 || tmq_hmi_IsTransitionBlocked() || g_state.available == 0)
    return;
  if (kind == kHmiTransitionSnapshot)
    Snapshot();
  else if (kind != kHmiTransitionNone)
    tmq_hmi_SaveOldScreen();
  g_state.pending = kind;
}

int tmq_hmi_PlayPageTransition() {
  if (g_state.pending == kHmiTransitionNone) return 0;
  const int kind = g_state.pending;
  // Cleared before playing, so one announcement is played at most once.
  g_state.pending = kHmiTransitionNone;
  void (*play)() = nullptr;
  switch (kind) {
    case kHmiTransitionPushLeft:
      play = tmq_hmi_PlayPushLeft;
      break;
    case kHmiTransitionPushRight:
      play = tmq_hmi_PlayPushRight;
      break;
    case kHmiTransitionCrossFade:
      play = tmq_hmi_PlayCrossFade;
      break;
    case kHmiTransitionPushDown:
      play = tmq_hmi_PlayPushDown;
      break;
    case kHmiTransitionPushUp:
      play = tmq_hmi_PlayPushUp;
      break;
    case kHmiTransitionCoverLeft:
      play = tmq_hmi_PlayCoverLeft;
      break;
    case kHmiTransitionUncoverLeft:
      play = tmq_hmi_PlayUncoverLeft;
      break;
    default:
      break;  // nothing is played (also for the snapshot)
  }
  if (play) {
    // The window holds the new page at this point; it must be saved before the old screen is put
    // back over it.
    tmq_hmi_SaveNewScreen();
    if (kind == kHmiTransitionPushRight || kind == kHmiTransitionPushDown || kind == kHmiTransitionCoverLeft)
      tmq_hmi_RestoreOldScreen();
    play();
    // Ends on the complete new page, whatever the last step value was or if the table was empty.
    tmq_hmi_ShowNewScreen();
  }
  // Runs for the snapshot and unknown kinds too, though they draw nothing.
  return g_services.resetClip ? g_services.resetClip() : 0;
}
