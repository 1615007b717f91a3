// The newer label layout across frames: arrangement of the kept lists and the
// road names drawn character by character (see gl_newer_labels.h).
#include "tile/label/gl_newer_labels.h"

#include <algorithm>
#include <vector>

#include "tile/label/label_text.h"
#include "tile/label/newer_layout.h"
#include "tile/view/mercator.h"
#include "util/geo_types.h"

namespace {

// Compared with the windowRenderKind of the draw context. Only the shield arrangement asks for it,
// to choose between the GL projection and the flat one.
constexpr int kRenderKindGl = 2;

// Rounds halves up for sizes of zero or more: 12.5 gives 13 and 12.4 gives 12. The cast truncates
// toward zero, so the added 0.5 does the rounding.
int32_t Round(float v) { return static_cast<int32_t>(v + 0.5f); }

// Both rectangles include their edges, so a label that only touches the border pixel of the view
// still counts as on screen.
bool OnScreen(const TmqTileView* v, const int32_t r[4]) {
  return r[0] <= v->screenRect.right && r[2] >= v->screenRect.left && r[1] <= v->screenRect.bottom &&
         r[3] >= v->screenRect.top;
}

void Error(const TmqGlLabelDraw* d, int code, int line) {
  if (d->set->hooks.error != nullptr) d->set->hooks.error(d->set->hooks.host, code, line);
}

// Does nothing for name 0, so it may be called on slots that never had a texture. Afterwards the
// name is 0 and the size word keeps only its low four bits, which stops a second release of the
// same texture. The GL hook is preferred over the label set's own hook.
void Release(const TmqGlLabelDraw* d, uint32_t* sizeWord, uint32_t* name) {
  if (*name == 0) return;
  if (d->gl != nullptr && d->gl->releaseTexture != nullptr) {
    d->gl->releaseTexture(d->gl->gl, TmqGlTextureHandle{sizeWord, name});
  } else if (d->set->hooks.releaseTexture != nullptr) {
    d->set->hooks.releaseTexture(d->set->hooks.host, *name);
  }
  *name = 0;
  *sizeWord &= 0xFu;
}

uint32_t PassState(const TmqLabelSet* s) { return s->passFlags & kLabelPassStateMask; }

// While this holds, the arrangement still updates positions but skips both the screen test and the
// collision test, so labels outside the view stay in their lists. It needs the option bit as well
// as a pass state of at most 24.
bool Settling(const TmqLabelSet* s) {
  return PassState(s) <= kLabelStateSettling && (s->labelOptions & kLabelSettleUntested) != 0;
}

bool Retest(const TmqLabelSet* s) { return (s->labelOptions2 & kLabelRetestCollisions) != 0; }

// Removes item i: its texture released, the items after it moved down in order,
// the slot left at the end cleared.
template <typename T>
void RemoveAt(const TmqGlLabelDraw* d, std::vector<T>& list, int16_t* count, int i) {
  // The release has to come before the move, because the move overwrites slot i and with it the
  // only record of its texture name.
  Release(d, &list[static_cast<size_t>(i)].texSize, &list[static_cast<size_t>(i)].texName);
  std::move(list.begin() + i + 1, list.begin() + *count, list.begin() + i);
  // After the move the last used slot still holds a copy of its neighbour's texture name. Clearing
  // it leaves one owner per texture, so a later release over the whole list cannot free the same
  // name twice.
  list[static_cast<size_t>(*count - 1)] = T{};
  --*count;
}

// Empties a list when the pass asks for it. A true result tells the caller that nothing is left to
// arrange and it can return at once.
template <typename T>
bool DropAll(const TmqGlLabelDraw* d, std::vector<T>& list, int16_t* count) {
  if ((d->set->passFlags & kLabelDropAll) == 0) return false;
  // Walks all slots and not just the counted ones; Release passes over those whose name is 0.
  for (T& it : list) Release(d, &it.texSize, &it.texName);
  std::fill(list.begin(),
            list.begin() + std::min<size_t>(static_cast<size_t>(std::max<int16_t>(*count, 0)), list.size()), T{});
  *count = 0;
  return true;
}

// The placement test of item i against the items before it in its own list.
int16_t TestBefore(TmqLabelSet* s, int16_t* count, int i, const int32_t rect[4], uint16_t priority, uint16_t margin) {
  // The placement test works on the label set and reads its counts, so shortening the count to i
  // for the call hides item i and its successors. Without this an item would collide with itself.
  // The count is put back before returning, and -1 is the result that lets the item stay.
  const int16_t saved = *count;
  *count = static_cast<int16_t>(i);
  const int16_t r = tmq_tile_newlabel_TestPlacement(s, rect, priority, margin);
  *count = saved;
  return r;
}

// Takes bits 8 to 23 of the look word: 0x00123456 gives 0x1234.
uint16_t Priority(uint32_t look) { return static_cast<uint16_t>((look >> 8) & 0xFFFF); }

// Points are stored as fixed-point integers in degrees; dividing by the units per degree gives the
// degrees that the conversion expects.
void Mercator(const int32_t p[2], double* x, double* y) {
  tmq_tile_DegToWebMercator(p[0] / kTmqUnitsPerDegree, p[1] / kTmqUnitsPerDegree, x, y);
}

// The host's projection wins when there is one and then also supplies the scale f. The flat
// projection reports success as 0 and leaves the scale at 1. Callers must check the result before
// using sx and sy.
bool ProjectAnchor(const TmqLabelSet* s, const TmqTileView* v, const int32_t p[2], int32_t* sx, int32_t* sy, float* f) {
  if (s->hooks.project != nullptr) return s->hooks.project(s->hooks.host, v, p[0], p[1], sx, sy, f);
  *f = 1;
  return tmq_tile_MapToScreen(v, p[0], p[1], sx, sy) == 0;
}

// Scene position (spherical-Mercator metres, height) of character k of a road
// name: its map point, or for a name from a GL label block its offset from the
// block origin.
void CharScene(const TmqRoadNameLabel& it, int k, double* x, double* y, float* z) {
  if (it.fromGlBlock) {
    *x = it.origin[0] + it.glPos[k][0], *y = it.origin[1] + it.glPos[k][1], *z = it.glPos[k][2];
    return;
  }
  Mercator(it.charPos[k], x, y);
  *z = 0.0f;
}

// A character's filtered texture may reach a pixel past its box.
constexpr int32_t kCharBleed = 1;

// The screen rectangle (left, top, width, height) around a name's character
// boxes, inside the view; false when none of it is.
bool NameArea(const TmqTileView* v, const TmqRoadNameLabel& it, int32_t area[4]) {
  const int n = std::min(it.CharCount(), kRoadNameChars);
  // The bounds start inverted, just outside opposite edges of the view, so the first box replaces
  // them. A name without characters keeps them inverted and ends in the false return below.
  int32_t l = v->screenRect.right + 1, t = v->screenRect.bottom + 1, r = v->screenRect.left - 1,
          b = v->screenRect.top - 1;
  for (int k = 0; k < n; ++k) {
    const int32_t* c = it.charRects[k];
    l = std::min(l, c[0] - kCharBleed), t = std::min(t, c[1] - kCharBleed);
    r = std::max(r, c[2] + kCharBleed), b = std::max(b, c[3] + kCharBleed);
  }
  l = std::max<int32_t>(l, v->screenRect.left), t = std::max<int32_t>(t, v->screenRect.top);
  r = std::min<int32_t>(r, v->screenRect.right), b = std::min<int32_t>(b, v->screenRect.bottom);
  if (l > r || t > b) return false;
  // Edges are inclusive, hence the added 1: left 100 and right 139 make a width of 40.
  area[0] = l, area[1] = t, area[2] = r - l + 1, area[3] = b - t + 1;
  return true;
}

// Where each character of a name drawn under the depth test showed: the
// bounds of the pixels in and next to its box that the drawing changed
// (`before` and `after` are the colours of `area`).
void NoteSeenChars(TmqRoadNameLabel* it, const int32_t area[4], const uint8_t* before, const uint8_t* after) {
  const int n = std::min(it->CharCount(), kRoadNameChars);
  for (int k = 0; k < n; ++k) {
    const int32_t* c = it->charRects[k];
    int32_t* seen = it->seenRects[k];
    // An empty rectangle, right and bottom being less than left and top, stands for a character of
    // which nothing showed. It stays so unless a changed pixel is found.
    seen[0] = seen[1] = 0, seen[2] = seen[3] = -1;
    bool any = false;
    // The scan is cut to the area that was read, since a box may lie partly outside the view and
    // the buffers hold no pixels there.
    for (int32_t y = std::max(c[1] - kCharBleed, area[1]); y <= std::min(c[3] + kCharBleed, area[1] + area[3] - 1); ++y)
      for (int32_t x = std::max(c[0] - kCharBleed, area[0]); x <= std::min(c[2] + kCharBleed, area[0] + area[2] - 1);
           ++x) {
        // Four bytes a pixel, rows packed without padding. With area 100, 50, 40, 20 the pixel at
        // 103, 52 lies at (2 * 40 + 3) * 4 = 332.
        const size_t at = (static_cast<size_t>(y - area[1]) * area[2] + (x - area[0])) * 4;
        // Only the first three bytes of a pixel are compared; a change in the fourth alone does
        // not count as seen.
        if (std::equal(before + at, before + at + 3, after + at)) continue;
        if (!any) seen[0] = seen[2] = x, seen[1] = seen[3] = y;
        seen[0] = std::min(seen[0], x), seen[1] = std::min(seen[1], y);
        seen[2] = std::max(seen[2], x), seen[3] = std::max(seen[3], y);
        any = true;
      }
  }
}

// The colours around the names laid on the ground, read before any of them
// is drawn and again after all are: a read waits for GL's drawing, so two
// waits a frame rather than two a name. Names keep apart, so the changes
// inside a character's box are its own.
struct GroundReads {
  struct Name {
    int index = 0;
    int32_t area[4] = {};
    // An offset and not a pointer, because `before` grows with each name and may move its storage.
    size_t at = 0;  // the offset of its colours in `before`
  };
  std::vector<Name> names;
  std::vector<uint8_t> before, after;
};

// Must run after the arrangement has set the character boxes and before any name is drawn. Without
// a read hook, no names are recorded and NoteSeenNames has nothing to do.
void ReadBeforeNames(const TmqGlLabelDraw* d, const TmqTileView* v, int count, GroundReads* reads) {
  if (d->gl->readScreen == nullptr) return;
  for (int i = 0; i < count; ++i) {
    const TmqRoadNameLabel& it = d->set->lines[static_cast<size_t>(i)];
    GroundReads::Name n;
    n.index = i;
    if (label_state::visible(it.state) == 0 || !NameArea(v, it, n.area)) continue;
    n.at = reads->before.size();
    reads->before.resize(n.at + static_cast<size_t>(n.area[2]) * n.area[3] * 4);
    if (d->gl->readScreen(d->gl->gl, n.area[0], n.area[1], n.area[2], n.area[3], reads->before.data() + n.at))
      reads->names.push_back(n);
    else
      reads->before.resize(n.at);
  }
}

// Where each name drawn on the ground showed, from its colours after the drawing.
void NoteSeenNames(const TmqGlLabelDraw* d, const std::vector<uint8_t>& drawn, GroundReads* reads) {
  for (const GroundReads::Name& n : reads->names) {
    TmqRoadNameLabel& it = d->set->lines[static_cast<size_t>(n.index)];
    // Names that were skipped or failed while drawing are passed over. Any change in their area
    // would come from something else.
    if (drawn[static_cast<size_t>(n.index)] == 0) continue;
    const size_t bytes = static_cast<size_t>(n.area[2]) * n.area[3] * 4;
    reads->after.resize(bytes);
    // If the second read fails, depthSeen stays false as Draw left it, and the old seenRects are
    // not marked as valid for this frame.
    if (!d->gl->readScreen(d->gl->gl, n.area[0], n.area[1], n.area[2], n.area[3], reads->after.data())) continue;
    NoteSeenChars(&it, n.area, reads->before.data() + n.at, reads->after.data());
    it.depthSeen = true;
  }
}

}  // namespace

// Computes the box that the screen and collision tests use. The size factors scale the character's
// pixel size to the scene size handed to the GL projection, the same w and h that DrawRoadChars
// gives its quad, so box and drawing agree.
void tmq_tile_newlabel_CharBox(const TmqGlLabelDraw* d, const TmqTileView* v, const TmqRoadNameLabel& it, int k,
                               int32_t box[4]) {
  const float w = static_cast<float>(it.charSizes[k][0]) * d->sizeFactorX;
  const float h = static_cast<float>(it.charSizes[k][1]) * d->sizeFactorY;
  if (d->gl != nullptr && d->gl->projectLabelRect != nullptr) {
    double x = 0, y = 0;
    float z = 0;
    CharScene(it, k, &x, &y, &z);
    // The origin is subtracted in double before narrowing. Mercator metres reach tens of millions,
    // where a float can no longer tell neighbouring metres apart.
    d->gl->projectLabelRect(d->gl->gl, static_cast<float>(x - d->glOriginX), static_cast<float>(y - d->glOriginY), z, w,
                            h, box);
    return;
  }
  // Without GL the flat projection of the map point stands in.
  int32_t sx = 0, sy = 0;
  float f = 0;
  if (!ProjectAnchor(d->set, v, it.charPos[k], &sx, &sy, &f) || f <= 0) {
    // The box starts one pixel beyond the right edge, so OnScreen rejects it and the arrangement
    // removes the name unless labels are settling.
    box[0] = box[2] = v->screenRect.right + 1;  // a box right of the screen
    box[1] = box[3] = v->screenRect.top;
    return;
  }
  const int32_t W = Round(w * f), H = Round(h * f);
  // Right and bottom come from left and top plus the size, so an odd size is not lost to halving:
  // width 21 at sx 100 gives 90 to 111.
  box[0] = sx - (W >> 1), box[1] = sy - (H >> 1), box[2] = box[0] + W, box[3] = box[1] + H;
}

void tmq_tile_newlabel_ArrangePoiNames(TmqGlLabelDraw* d, const TmqTileView* v) {
  TmqLabelSet* s = d->set;
  if (DropAll(d, s->poi, &s->poiCount)) return;
  const int16_t lines = s->lineCount, shields = s->shieldCount;
  s->lineCount = 0, s->shieldCount = 0;  // POI names are tested only among themselves
  // The index moves on only for kept items. After a removal the next item has slid into slot i and
  // must be looked at there.
  for (int i = 0; i < s->poiCount;) {
    TmqTileLabel& it = s->poi[static_cast<size_t>(i)];
    char16_t text[kLabelTextUnits];
    // The layout gets the item itself to fill, so its input text is handed over as a separate
    // copy.
    std::copy(it.text, it.text + kLabelTextUnits, text);
    const int length = static_cast<int>(it.state >> label_state::kLengthShift);
    if (tmq_tile_newlabel_LayoutPoiName(s, v, text, length, &it) != 0) {
      RemoveAt(d, s->poi, &s->poiCount, i);
      continue;
    }
    if (!Settling(s)) {
      if (!OnScreen(v, it.rect)) {
        RemoveAt(d, s->poi, &s->poiCount, i);
        continue;
      }
      if (Retest(s)) {
        const uint16_t margin = tmq_tile_newlabel_ClassMargin(s, it.code, s->defaultMargin, nullptr);
        // Only items before i count, so on a collision the earlier of two names stays and the
        // later one goes, subject to the priority passed in.
        if (TestBefore(s, &s->poiCount, i, it.rect, Priority(it.look), margin) != -1) {
          RemoveAt(d, s->poi, &s->poiCount, i);
          continue;
        }
      }
    }
    ++i;
  }
  // The hidden counts return before shields and road names are arranged; their lists were not
  // touched meanwhile. The early return above comes before the counts are hidden, so it needs no
  // restoring.
  s->lineCount = lines, s->shieldCount = shields;
  std::fill(s->poi.begin() + s->poiCount, s->poi.end(), TmqTileLabel{});
}

void tmq_tile_newlabel_ArrangeShields(TmqGlLabelDraw* d, const TmqTileView* v) {
  TmqLabelSet* s = d->set;
  if (DropAll(d, s->shield, &s->shieldCount)) return;
  const int16_t lines = s->lineCount;
  // Road names are hidden during the shield tests because their boxes still belong to the previous
  // camera. POI names stay counted, as they have already been arranged for this one.
  s->lineCount = 0;
  for (int i = 0; i < s->shieldCount;) {
    TmqTileLabel& it = s->shield[static_cast<size_t>(i)];
    const bool upright = (it.look & kShieldUpright) != 0;
    int32_t sx = 0, sy = 0;
    float f = 0;
    bool ok = true;
    if (d->windowRenderKind == kRenderKindGl) {
      // A shield collected upright fits only a 3-D view and a flat one only a flat view. When the
      // view has changed between the two, the shield is dropped and not converted.
      if (upright != (d->view3d > 0)) {
        ok = false;
      } else if (d->gl != nullptr && d->gl->projectPointScaled != nullptr) {
        double x = 0, y = 0;
        Mercator(it.anchor, &x, &y);
        d->gl->projectPointScaled(d->gl->gl, x - d->glOriginX, y - d->glOriginY, it.anchorHeight, &sx, &sy, &f);
      }
    } else if (!ProjectAnchor(s, v, it.anchor, &sx, &sy, &f)) {
      f = 0;
    }
    // Written as a negated comparison so that a NaN scale is dropped too. If GL has no projection
    // hook, f is still 0 and the shield goes as well.
    if (!ok || !(f > 0)) {
      RemoveAt(d, s->shield, &s->shieldCount, i);
      continue;
    }
    const int32_t W = Round(static_cast<float>(it.width) * f), H = Round(static_cast<float>(it.height) * f);
    it.rect[0] = sx - (W >> 1), it.rect[2] = it.rect[0] + W;
    // An upright shield stands on its anchor, with its bottom edge at sy, while a flat one is
    // centred on it. For H 20 and sy 100 that is 80 to 100 against 90 to 110.
    it.rect[1] = upright ? sy - H : sy - (H >> 1), it.rect[3] = it.rect[1] + H;
    if (!Settling(s)) {
      if (!OnScreen(v, it.rect) ||
          (Retest(s) && TestBefore(s, &s->shieldCount, i, it.rect, Priority(it.look), 0) != -1)) {
        RemoveAt(d, s->shield, &s->shieldCount, i);
        continue;
      }
    }
    ++i;
  }
  s->lineCount = lines;
}

// Runs last of the three, so names are tested against the POI names and shields already placed for
// this camera. One failing character removes the whole name.
void tmq_tile_newlabel_ArrangeRoadNames(TmqGlLabelDraw* d, const TmqTileView* v) {
  TmqLabelSet* s = d->set;
  if (DropAll(d, s->lines, &s->lineCount)) return;
  for (int i = 0; i < s->lineCount;) {
    TmqRoadNameLabel& it = s->lines[static_cast<size_t>(i)];
    bool keep = true;
    const int n = std::min(it.CharCount(), kRoadNameChars);
    for (int k = 0; k < n && keep; ++k) {
      // The box is stored in the item, since Draw and the ground reads use it later. While
      // settling, the loop goes on so that every character up to n gets a fresh box.
      tmq_tile_newlabel_CharBox(d, v, it, k, it.charRects[k]);
      if (Settling(s)) continue;
      keep = OnScreen(v, it.charRects[k]) &&
             (!Retest(s) || TestBefore(s, &s->lineCount, i, it.charRects[k], it.priority, 0) == -1);
    }
    if (!keep) {
      RemoveAt(d, s->lines, &s->lineCount, i);
      continue;
    }
    ++i;
  }
}

void tmq_tile_newlabel_DropGlBlockRoadNames(TmqGlLabelDraw* d) {
  TmqLabelSet* s = d->set;
  for (int i = 0; i < s->lineCount;) {
    if (s->lines[static_cast<size_t>(i)].fromGlBlock)
      RemoveAt(d, s->lines, &s->lineCount, i);
    else
      ++i;
  }
}

// The order matters: each list is tested against those arranged before it, so POI names take
// precedence over shields and shields over road names. The route signs come after all three.
int tmq_tile_newlabel_Arrange(TmqGlLabelDraw* d, const TmqTileView* v) {
  if (d == nullptr || d->set == nullptr || v == nullptr) return 0;
  tmq_tile_newlabel_ArrangePoiNames(d, v);
  tmq_tile_newlabel_ArrangeShields(d, v);
  tmq_tile_newlabel_ArrangeRoadNames(d, v);
  if (d->host.drawRouteSigns != nullptr) d->host.drawRouteSigns(d->host.host, v);
  return 0;
}

// An angle outside 0 to 359 counts as not flipped. One wrap is enough while rotation stays within
// a full turn: 350 + 60 = 410 becomes 50, which is flipped. The range 46 to 225 matches the snaps
// of -90 and 180 in UprightAngle.
int tmq_tile_newlabel_IsFlipped(int32_t angle, int32_t rotation) {
  if (angle < 0 || angle >= 360) return 0;
  int32_t c = angle + rotation;
  if (c >= 360) {
    c -= 360;
  } else if (c < 0) {
    c += 360;
  }
  return c > 45 && c < 226 ? 1 : 0;
}

int32_t tmq_tile_newlabel_UprightAngle(int32_t* snap, int32_t angle, int32_t rotation) {
  if (angle < 0 || angle >= 360) return rotation;
  int32_t c = angle + rotation;
  if (c >= 360) {
    c -= 360;
  } else if (c < 0) {
    c += 360;
  }
  // The quarter turn is chosen once and then reused for all characters of the label; choosing it
  // anew for each could turn neighbours differently on a curved road. None of the possible snaps
  // is -1, so that value can mark "not chosen yet".
  if (*snap == -1) *snap = c < 46 ? 0 : (c <= 134 ? -90 : (c <= 225 ? 180 : (c <= 314 ? 90 : 0)));
  // Rotation influences the choice of snap but is not part of the result. Angle 30 with rotation
  // 50 gives 80, so the snap is -90, and 30 - 90 = -60 wraps to 300.
  int32_t a = angle + *snap;
  if (a >= 360) {
    a -= 360;
  } else if (a < 0) {
    a += 360;
  }
  return a;
}

int tmq_tile_newlabel_DrawGlyphsByHost(TmqGlLabelDraw* d, int frameKind, int32_t x, int32_t y,
                                       const TmqRoadNameLabel* it, int windowIndex) {
  const TmqGlLabelHostHooks& h = d->host;
  if (h.drawText == nullptr) return -1;
  const int halo = frameKind == 2 || frameKind == 6 ? 2 : (frameKind == 4 ? 1 : 0);
  for (int k = 0; k < kRoadNameChars && it->text[k] != 0; ++k) {
    const char16_t one[2] = {it->text[k], 0};
    h.drawText(h.host, x, y, one, it->textColour, it->frameColour, halo, road_name_state::font(it->state), windowIndex);
    // Characters are set side by side by their widths, the same sums that DrawRoadChars uses to
    // find each one in the texture. Widths 10 and 12 put the third character at 22 in both.
    x += it->charSizes[k][0];
  }
  return 0;
}

int tmq_tile_newlabel_UploadTexture(TmqGlLabelDraw* d, const TmqMapWindow* window, TmqGlTextureHandle handle) {
  return tmq_tile_UploadWindowTexture(d, window, handle);
}

int tmq_tile_newlabel_DrawCharQuad(TmqGlLabelDraw* d, const TmqGlQuad* q, float z, int32_t tx, int32_t ty,
                                   const int16_t size[2], int index, TmqRoadNameLabel* it) {
  TmqLabelSet* s = d->set;
  uint32_t op = road_name_state::opacity(it->state);
  // Opacity belongs to the whole name, so it is raised once per drawing, on character 0. From 0 it
  // runs 50, 100, 150, 200, 250, 255.
  if (op < 255 && index == 0) {
    // Above 205 another step of 50 would pass 255 and wrap in the eight-bit field, so it goes
    // straight to full.
    if (op > 205) {
      op = 255;
    } else {
      op += 50;
      // A name still fading needs another frame: the settled flag is cleared, and a pass state
      // that has reached drawing is set back to collected.
      s->statusFlags &= ~kLabelStatusSettled;
      if (PassState(s) >= kLabelStateDrawing)
        s->passFlags = (s->passFlags & ~kLabelPassStateMask) | kLabelStateCollected;
    }
    it->state = road_name_state::with_opacity(it->state, op);
  }
  if (d->gl == nullptr || d->gl->drawTileQuadBlended == nullptr) return kLabelNoGl;
  return d->gl->drawTileQuadBlended(d->gl->gl, q, z, tx, ty, size[0], size[1], static_cast<int>(op),
                                    (s->statusFlags & kLabelStatusTurned) != 0, it->texSize, it->texName);
}

int tmq_tile_newlabel_DrawRoadChars(TmqGlLabelDraw* d, const TmqTileView* /*view*/, TmqRoadNameLabel* it,
                                    int* groundOrder) {
  TmqLabelSet* s = d->set;
  const int n = std::min(it->CharCount(), kRoadNameChars);
  int32_t snap = -1;
  // Called only to fix snap from the angle of the whole name, before single characters with their
  // own angles are handled; the returned angle is not needed.
  tmq_tile_newlabel_UprightAngle(&snap, it->angle, d->viewRotation);
  const bool flipped = tmq_tile_newlabel_IsFlipped(it->angle, d->viewRotation) == 1;
  for (int step = 0; step < n; ++step) {
    // A flipped name is drawn from its last character to its first. The texture position and the
    // index passed on follow k, so only the drawing order changes.
    const int k = flipped ? n - 1 - step : step;
    double X = 0, Y = 0;
    float z = 0;
    CharScene(*it, k, &X, &Y, &z);
    X -= d->glOriginX, Y -= d->glOriginY;
    const float w = static_cast<float>(it->charSizes[k][0]) * d->sizeFactorX;
    const float h = static_cast<float>(it->charSizes[k][1]) * d->sizeFactorY;
    TmqGlQuad q;
    q.x0 = static_cast<float>(X) - w / 2, q.x1 = q.x0 + w;
    q.y0 = static_cast<float>(Y) - h / 2, q.y1 = q.y0 + h;
    int32_t tx = 0;
    // The texture holds the name in one row, so a character starts at the sum of the widths before
    // it, whatever the drawing order.
    for (int j = 0; j < k; ++j) tx += it->charSizes[j][0];
    const int32_t ch = it->charSizes[k][1];
    // Centres lower characters in the row: height 12 in a texture 20 high starts at 4.
    const int32_t ty = ch < it->height ? (it->height - ch) / 2 : 0;
    const int32_t a = tmq_tile_newlabel_UprightAngle(&snap, it->charAngles[k], d->viewRotation);
    if (a != 0) s->statusFlags |= kLabelStatusTurned;
    // All three hooks are required together, since a turn without save and restore would carry
    // over to the next character.
    const bool turn = d->gl != nullptr && d->gl->saveMatrix != nullptr && d->gl->turnAbout != nullptr &&
                      d->gl->restoreMatrix != nullptr;
    // A caller passing groundOrder must have checked that the groundDepth hook exists, as Draw
    // does.
    if (groundOrder != nullptr) d->gl->groundDepth(d->gl->gl, (*groundOrder)++);
    if (turn) {
      d->gl->saveMatrix(d->gl->gl);
      d->gl->turnAbout(d->gl->gl, (q.x0 + q.x1) / 2, (q.y0 + q.y1) / 2, z, static_cast<float>(a));
    }
    const int rc = tmq_tile_newlabel_DrawCharQuad(d, &q, z, tx, ty, it->charSizes[k], k, it);
    // The flag speaks for this one quad and is read inside DrawCharQuad. Flag and matrix are both
    // reset before the error return, so a failure leaves neither behind.
    s->statusFlags &= ~kLabelStatusTurned;
    if (turn) d->gl->restoreMatrix(d->gl->gl);
    if (rc != 0) return rc;
  }
  return 0;
}

// Expects the boxes of this frame's arrangement. Names whose texture is not built yet may wait for
// a later frame, while those already built are drawn regardless of the time limit. An error ends
// the loop, yet the restoring steps at the end still run.
int tmq_tile_newlabel_Draw(TmqGlLabelDraw* d, const TmqTileView* v, TmqMapWindow* scratch) {
  if (d == nullptr || d->set == nullptr || d->gl == nullptr || v == nullptr || scratch == nullptr) return 0;
  TmqLabelSet* s = d->set;
  const uint16_t width = scratch->width, height = scratch->height;
  const int32_t stride = scratch->stride;
  const int64_t capacity = int64_t{width} * height;
  const int count = std::min<int>(s->lineCount, static_cast<int>(s->lines.size()));
  // A tilted view's names lie on its ground, drawn after its buildings: the
  // depth test hides them where a building stands in front of them.
  const bool onGround = v->Kind() == kViewKindPerspective && d->gl->groundDepth != nullptr;
  bool grounded = false;
  // On the ground the depth test decides what shows of a name: the colours
  // around it before and after the drawing tell where it did.
  GroundReads reads;
  std::vector<uint8_t> drawnOnGround(static_cast<size_t>(std::max(count, 0)), 0);
  if (onGround) ReadBeforeNames(d, v, count, &reads);
  int rc = 0;
  for (int i = 0; i < count && rc == 0; ++i) {
    TmqRoadNameLabel& it = s->lines[static_cast<size_t>(i)];
    if (label_state::visible(it.state) == 0) continue;
    it.depthSeen = false;
    // The scratch window is reshaped for each name, so its area counts and not its sides: 256 by
    // 64 has room for a name of 300 by 40. A name that is too large is reported and skipped
    // without ending the pass.
    if (capacity < int64_t{it.width} * it.height) {
      Error(d, kLabelScratchTooSmall, __LINE__);
      continue;
    }
    bool dup = false;
    // Of several visible names with equal text, only the earliest in the list can be drawn.
    for (int j = 0; j < i && !dup; ++j)
      dup = label_state::visible(s->lines[static_cast<size_t>(j)].state) != 0 &&
            tmq_tile_CompareText(s->lines[static_cast<size_t>(j)].text, it.text) == 0;
    if (dup) continue;
    bool seen = false;
    for (int k = 0; k < std::min(it.CharCount(), kRoadNameChars) && !seen; ++k) seen = OnScreen(v, it.charRects[k]);
    if (!seen) continue;
    if ((it.state & label_state::kTextureMask) != label_state::kTextureBuilt) {
      const bool aborted = s->hooks.aborted != nullptr && s->hooks.aborted(s->hooks.host);
      if ((s->labelOptions & kLabelBuildTextures) == 0 || aborted ||
          (d->gl->frameTimeElapsed != nullptr && d->gl->frameTimeElapsed(d->gl->gl) != 0))
        continue;
      tmq_tile_ResetScratchWindow(scratch, it.width, it.height);
      const int kind = road_name_state::kind(it.state);
      if (d->host.drawText != nullptr) {
        rc = tmq_tile_newlabel_DrawGlyphsByHost(d, kind, 0, 0, &it, scratch->windowIndex);
      } else if (d->text != nullptr) {
        d->text->window = scratch;
        // The clip edges are inclusive, hence the 1 subtracted from width and height.
        d->text->textClip = TmqWindowRect{0, 0, scratch->width - 1, scratch->height - 1};
        const int32_t size =
            s->hooks.fontSize != nullptr ? s->hooks.fontSize(s->hooks.host, road_name_state::font(it.state)) : 16;
        rc = tmq_tile_DrawStyledText(d->text, kind, 0, 0, it.text, it.textColour, it.frameColour, it.frameColour, size);
      } else {
        rc = -2;
      }
      if (rc == 0) rc = tmq_tile_newlabel_UploadTexture(d, scratch, TmqGlTextureHandle{&it.texSize, &it.texName});
      if (rc != 0) {
        Error(d, rc, __LINE__);
        break;
      }
      // Marked as built only after the upload succeeded, so a failed name is tried again by a
      // later pass.
      it.state = (it.state & ~label_state::kTextureMask) | label_state::kTextureBuilt;
    }
    int order = 0;  // names do not overlap: each counts its own characters
    rc = tmq_tile_newlabel_DrawRoadChars(d, v, &it, onGround ? &order : nullptr);
    grounded = grounded || order > 0;
    if (rc != 0) break;
    drawnOnGround[static_cast<size_t>(i)] = order > 0 ? 1 : 0;
    it.state = (it.state & ~label_state::kVisibleMask) |
               (road_name_state::opacity(it.state) == 255 ? label_state::kDrawn : label_state::kFading);
  }
  // Ends the ground drawing even when the loop stopped on an error, provided a character had
  // already been given a ground order.
  if (grounded) d->gl->groundDepth(d->gl->gl, -1);
  if (grounded) NoteSeenNames(d, drawnOnGround, &reads);
  // The names changed the scratch window's shape; the saved values give the next user, and the
  // capacity check of the next call, its full size again.
  scratch->width = width, scratch->height = height, scratch->stride = stride;
  return rc;
}
