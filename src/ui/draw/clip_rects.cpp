// The one clip rectangle of all UI drawing, kept in the core block with the
// value before its last change, and the rectangle joins and cuts on UI areas.
#include <algorithm>

#include "tile/tile.h"
#include "ui/draw/gfx.h"

// Returns 0 on every path and leaves *out untouched on failure, so callers preset it with a
// fallback. Window 0 stands for the renderer's main window.
int tmq_ui_GetWindowFullArea(int window, TmqRect16* out) {
  const int w = tmq_ui_ResolveWindowId(window);
  const TmqTileRenderer* r = tmq_ui_Renderer();
  if (!out || !r) return 0;
  TmqMapWindowInfo info{};
  if (tmq_tile_GetWindowInfo(r, w == 0 ? r->mainWindow : w, &info) != 0) return 0;
  *out = TmqRect16{0, 0, static_cast<int16_t>(info.width - 1), static_cast<int16_t>(info.height - 1)};
  return 0;
}

// One earlier value is kept: after setting A and then B, a negative count brings back A, and
// repeating it changes nothing more.
int tmq_ui_SetClipRects(const TmqRect16* areas, int count) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core) return 0;
  if (count < 0) {
    core->clipRect = core->savedClipRect;
    return 0;
  }
  core->savedClipRect = core->clipRect;
  TmqRect16 clip{};
  if (!areas) {
    // The screen rectangle stays in place if the window's area cannot be read.
    clip = core->screenRect;
    tmq_ui_GetWindowFullArea(kTmqWindowMain, &clip);
  } else {
    // The first area is read whatever the count, so a non-null areas needs at least one entry.
    clip = areas[0];
    for (int i = 1; i < count; ++i) {
      TmqRect16 joined;
      // An area that does not overlap the union so far is left out, so the order matters: 0 to 9
      // joined with 20 to 29 stays 0 to 9.
      if (tmq_ui_UnionRect(&clip, &areas[i], &joined)) clip = joined;
    }
  }
  if (clip.left < 0) clip.left = 0;
  if (clip.top < 0) clip.top = 0;
  core->clipRect = clip;
  return 0;
}

int tmq_ui_GetClipRect(int index, TmqRect16* out) {
  if (index != 0) return kGfxBadIndex;
  if (!out) return kGfxBadArgument;
  const TmqCore* core = tmq_hc_GetCore();
  if (core) *out = core->clipRect;
  return 0;
}

// Joins only rectangles that share at least one pixel; edges are inclusive, so columns 0 to 9 and
// 10 to 19 do not join. A return of 0 can leave top and bottom already written, so out is valid
// only after 1.
int tmq_ui_UnionRect(const TmqRect16* a, const TmqRect16* b, TmqRect16* out) {
  if (!a || !b || !out || out == a || out == b) return 0;
  if (std::min(a->bottom, b->bottom) < std::max(a->top, b->top)) return 0;
  out->top = std::min(a->top, b->top);
  out->bottom = std::max(a->bottom, b->bottom);
  if (std::min(a->right, b->right) < std::max(a->left, b->left)) return 0;
  out->left = std::min(a->left, b->left);
  out->right = std::max(a->right, b->right);
  return 1;
}

// A null b means the current UI clip, and a null out makes this a pure overlap test. out may be b
// but not a, and its contents count only when 1 is returned.
int tmq_ui_IntersectRect(const TmqRect16* a, const TmqRect16* b, TmqRect16* out) {
  if (!a || a == out) return 0;
  TmqRect16 clip{};
  if (!b) {
    const TmqCore* core = tmq_hc_GetCore();
    if (!core) return 0;
    clip = core->clipRect;
    b = &clip;
  }
  TmqRect16 scratch;
  TmqRect16* o = out ? out : &scratch;
  // b may be out: read both before writing.
  const TmqRect16 x = *a, y = *b;
  o->top = std::max(x.top, y.top);
  o->bottom = std::min(x.bottom, y.bottom);
  if (o->bottom < o->top) return 0;
  o->left = std::max(x.left, y.left);
  o->right = std::min(x.right, y.right);
  return o->right >= o->left ? 1 : 0;
}

// Edges are ordered left, top, right, bottom and are inclusive. Unlike the 16-bit version, out
// must differ from both inputs and no null falls back to the clip.
int tmq_ui_IntersectRect32(const int32_t* a, const int32_t* b, int32_t* out) {
  if (!a || !b || !out || out == a || out == b) return 0;
  out[1] = std::max(a[1], b[1]);
  out[3] = std::min(a[3], b[3]);
  if (out[3] < out[1]) return 0;
  out[0] = std::max(a[0], b[0]);
  out[2] = std::min(a[2], b[2]);
  return out[2] >= out[0] ? 1 : 0;
}
