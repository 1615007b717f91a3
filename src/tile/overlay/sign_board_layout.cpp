/*
 * Turns a road name into a signboard record and finds its place on the screen. The layout call
 * drops suppressed or repeated names, fills a board on the stack with style, text and measured
 * size, and hands it to the placement, which scales it by depth, chooses a picture and settles
 * collisions. Only a board whose placement returns 0 is copied into the list in the shared state.
 * Collisions run in two steps through mark bits on boards and labels: losers are marked first and
 * dropped only after the new board has won everywhere, so a refused board leaves the others as
 * they were.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tile/overlay/sign_boards.h"
#include "tile/render/coord_utils.h"
#include "tile/style/style_lookup.h"
#include "tile/text/map_text.h"
#include "util/geometry.h"

namespace {

// Added to the rule class so that the two kinds find separate label rules: class 5 is looked up as
// 1000005 for an ordinary board and as 2000005 for a route board.
constexpr int32_t kOrdinaryLabelBase = 1000000;
constexpr int32_t kRouteLabelBase = 2000000;
constexpr int kPaceShift = 3;
constexpr uint32_t kPaceMask = 0x1Fu << kPaceShift;
constexpr uint32_t kLayoutCollideAgain = 1u << 16;
constexpr uint32_t kLayout2KeepPlaced = 1u << 12;

TmqMapRect ToMap(const TmqWindowRect& r) { return TmqMapRect{r.left, r.top, r.right, r.bottom}; }
// Both rectangles of a comparison are widened, so their margins add up: with a margin of 4, two
// boards 6 pixels apart still collide.
TmqMapRect Widen(const TmqWindowRect& r, int32_t mx, int32_t my) {
  return TmqMapRect{r.left - mx, r.top - my, r.right + mx, r.bottom + my};
}

// The cast truncates toward zero, so this rounds properly only for non-negative values (2.5 gives
// 3), which is what the callers here pass.
int32_t Round(float v) { return static_cast<int32_t>(v + 0.5f); }

// Same text over the first n characters.
bool SamePrefix(const char16_t* a, const char16_t* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

void ClearBoardMarks(TmqSignBoardState* s) {
  for (int32_t i = 0; i < s->count; ++i) s->boards[i].SetMark(false);
}
void ClearLabelMarks(TmqSignBoardState* s) {
  for (int32_t i = 0; i < s->labelRecordCount; ++i) s->labelRecords[i].word1 &= ~(1u << 24);
}

}  // namespace

// Judges each usable picture of the wanted kind by three distances: text area width, text area
// height and pointer position. A candidate replaces the one held only if it is no worse in all
// three, so table order matters and a full tie goes to the later picture. Returns null when no
// picture of that kind is usable.
const TmqSignImage* tmq_tile_PickSignImage(const TmqSignBoardState* s, int32_t width, int32_t height, uint32_t kind,
                                           int32_t angle) {
  if (s == nullptr || s->signImages == nullptr) return nullptr;
  // A single turn is corrected, which covers angles from -360 to 719.
  if (angle < 0) angle += 360;
  if (angle >= 360) angle -= 360;
  int direction = 2;
  // Slanting roads want the pointer at a side of the picture: 45 or 225 degrees ask for the right
  // edge, 135 or 315 for the left edge. Angles within 10 degrees of an axis ask for the middle.
  if ((angle > 10 && angle < 80) || (angle > 190 && angle < 260)) {
    direction = 1;
  } else if ((angle > 100 && angle < 170) || (angle > 280 && angle < 350)) {
    direction = 0;
  }
  const TmqSignImage* taken = nullptr;
  int64_t tw = 0, th = 0, tp = 0;
  const int32_t n = s->signImageCount < kSignImageCapacity ? s->signImageCount : kSignImageCapacity;
  for (int32_t i = 0; i < n; ++i) {
    const TmqSignImage& im = s->signImages[i];
    if (!im.Usable() || im.Route() != kind) continue;
    const int32_t wanted = direction == 0 ? 0 : direction == 1 ? im.imageWidth : im.imageWidth >> 1;
    const int64_t dw = std::llabs(static_cast<int64_t>(width) - im.TextAreaWidth());
    const int64_t dh = std::llabs(static_cast<int64_t>(height) - im.TextAreaHeight());
    const int64_t dp = std::llabs(static_cast<int64_t>(wanted) - im.PointerX());
    if (taken == nullptr || (dw <= tw && dh <= th && dp <= tp)) {
      taken = &im;
      tw = dw;
      th = dh;
      tp = dp;
    }
  }
  return taken;
}

// Also re-places boards already in the list: force 0 can skip the fitting and collision tests,
// while a non-zero force runs them for any board that is not fading out. The picture and boardRect
// are written before those tests, so they change even when -4 follows.
int tmq_tile_PlaceRoadSignBoard(TmqSignBoardState* s, const TmqTileView* view, TmqSignBoard* board, int force) {
  if (s == nullptr || view == nullptr || board == nullptr || s->host.projectLabelPoint == nullptr) return -4;
  int32_t sx = 0, sy = 0;
  const float s0 =
      s->host.projectLabelPoint(s->host.user, view, board->anchor[0], board->anchor[1], board->anchorHeight, &sx, &sy);
  // Written as a negated comparison so that NaN is refused together with negative scales.
  if (!(s0 >= 0)) return -4;
  const float c = s->refScale;
  const uint32_t farMode = (s->scaleModes >> 2) & 0x7F;
  const uint32_t nearMode = (s->scaleModes >> 9) & 0x3FF;
  // Bends the depth scale around refScale; mode 0 leaves it alone, and near mode 1000 or far mode
  // 100 pins it to refScale. For example, refScale 1, nearDivisor 2 and a depth scale of 2 give (2
  // - 1) / 2 + 1 = 1.5.
  float k = s0;
  if (s0 > c && nearMode != 0) {
    k = nearMode == 1000 ? c : (s0 - c) / s->nearDivisor + c;
  } else if (s0 < c) {
    k = farMode == 0 ? s0 : farMode == 100 ? c : (s0 - s->farOffset) / s->farDivisor + s->farBase;
  }
  if (!std::isfinite(k) || k < 0 || k > 64) return -4;
  const int32_t w = Round(board->textWidth * k);
  const int32_t h = Round(board->textHeight * k);
  const TmqSignImage* im = tmq_tile_PickSignImage(s, w, h, board->Kind(), static_cast<int16_t>(board->Angle() + view->rotation));
  if (im == nullptr || im->TextAreaWidth() == 0 || im->TextAreaHeight() == 0 || im->imageWidth <= 0 ||
      im->imageHeight <= 0) {
    return -10;
  }
  board->image = im;
  // The picture is stretched until its text area matches the text, separately on each axis. A text
  // 150 wide on a 100 wide area gives 1.5, so a 120 wide picture becomes 180 wide.
  const float kx = static_cast<float>(w) / static_cast<float>(im->TextAreaWidth());
  const float ky = static_cast<float>(h) / static_cast<float>(im->TextAreaHeight());
  const int32_t W = Round(im->imageWidth * kx);
  const int32_t H = Round(im->imageHeight * ky);
  // The pointer tip has to meet the projected point: a centred pointer takes half the width, any
  // other its scaled PointerX. The rectangle has inclusive edges and ends one row above the point;
  // with sx 200 and a centred width of 180 it spans 110 to 289.
  int32_t x0 = sx - (W >> 1);
  if (im->Usable() && 2 * im->PointerX() != im->imageWidth) x0 = sx - Round(im->PointerX() * kx);
  board->boardRect = {x0, sy - H, x0 + W - 1, sy - 1};

  const uint32_t pace = (s->layoutFlags & kPaceMask) >> kPaceShift;
  // A fading board skips the tests so that it can finish fading where it stands, without pushing
  // others away.
  const bool skipFitting =
      board->State() == kBoardFadingOut || (force == 0 && pace <= 3 && (s->layoutFlags2 & kLayout2KeepPlaced) != 0);
  if (!skipFitting) {
    const TmqMapRect rect = ToMap(board->boardRect), area = ToMap(s->boardArea);
    if (tmq_geo_RectInRect(&rect, &area) == 0) return -4;
    if (s->host.boardFilter != nullptr) {
      const int32_t screen[2] = {sx, sy};
      if (s->host.boardFilter(s->host.user, board->text, board->classCode, board->anchor, screen, board->Kind()) < 0) {
        return -4;
      }
    }
    if (force != 0 || (s->layoutFlags & kLayoutCollideAgain) != 0) {
      const TmqMapRect m = Widen(board->boardRect, s->boardMarginX, s->boardMarginY);
      bool lost = false;
      for (int32_t i = 0; i < s->count && !lost; ++i) {
        TmqSignBoard& b = s->boards[i];
        if (&b == board || b.State() == kBoardGone || b.State() == kBoardFadingOut) continue;
        const bool thisRoute = board->Kind() != 0, otherRoute = b.Kind() != 0;
        // A route board replaces an ordinary board of the same name wherever that one stands, even
        // without overlap.
        if (thisRoute && !otherRoute && tmq_tile_CompareWideText(board->text, b.text) == 0) {
          b.SetMark(true);
          continue;
        }
        const TmqMapRect o = Widen(b.boardRect, s->boardMarginX, s->boardMarginY);
        if (tmq_geo_RectsOverlap(&o, &m) == 0) continue;
        if (otherRoute && !thisRoute) {
          lost = true;
        } else if (otherRoute && thisRoute) {
          // Between route boards the smaller link index wins; on a tie the board already in the
          // list gives way.
          if (b.RouteLink() < board->RouteLink()) {
            lost = true;
          } else {
            b.SetMark(true);
          }
        } else if (thisRoute) {
          b.SetMark(true);
        } else if (b.Priority() <= board->Priority()) {
          lost = true;
        } else {
          b.SetMark(true);
        }
      }
      // A full list counts as a loss here; marks set so far must be cleared or a later pass would
      // drop those boards.
      if (lost || s->count >= s->capacity) {
        ClearBoardMarks(s);
        return -4;
      }
      for (int32_t i = 0; i < s->labelRecordCount && !lost; ++i) {
        TmqLayoutLabel& l = s->labelRecords[i];
        if (((l.word0 >> 2) & 7u) == 0) continue;
        int32_t margin = 0;
        for (int32_t j = 0; j < s->labelMarginCount; ++j) {
          // A result of 0 means the code is covered. The first matching entry decides the margin,
          // so the order of the list matters.
          if (tmq_tile_DistrictCodeCovers(s->labelMargins[j].code, l.classCode) == 0) {
            margin = s->labelMargins[j].margin;
            break;
          }
        }
        const TmqMapRect lr = Widen(l.rect, margin, margin);
        if (tmq_geo_RectsOverlap(&lr, &m) == 0) continue;
        // Here a tie goes to the board: a label of priority 10 beats a board of 11 but yields to
        // one of 10.
        if (((l.word1 >> 8) & 0xFFFF) < board->Priority()) {
          lost = true;
        } else {
          l.word1 |= 1u << 24;
        }
      }
      if (lost) {
        ClearLabelMarks(s);
        ClearBoardMarks(s);
        return -4;
      }
      for (int32_t i = 0; i < s->count; ++i) {
        TmqSignBoard& b = s->boards[i];
        if (!b.Marked()) continue;
        b.SetMark(false);
        // Only a fully shown board fades out; one still new or fading in goes at once.
        b.SetState(b.State() == kBoardShown ? kBoardFadingOut : kBoardGone);
      }
      for (int32_t i = 0; i < s->labelRecordCount; ++i) {
        TmqLayoutLabel& l = s->labelRecords[i];
        if ((l.word1 & (1u << 24)) == 0) continue;
        l.word1 &= ~(1u << 24);
        // State 0 takes the label out, and later collision passes skip it.
        l.word0 &= ~(7u << 2);
      }
    }
  }
  const int32_t left = board->boardRect.left + Round(im->TextOriginX() * kx);
  const int32_t top = board->boardRect.top + Round(im->TextOriginY() * ky);
  board->textRect = {left, top, left + w - 1, top + h - 1};
  // The full-list result -1 is reached only when the collision pass was skipped, since that pass
  // answers -4 itself.
  return s->count >= s->capacity ? -1 : 0;
}

int tmq_tile_LayoutRoadLabel(TmqTileRenderer* renderer, TmqSignBoardState* s, const TmqTileView* view,
                             int32_t classCode, int32_t ruleClass, int32_t priority, int32_t angle,
                             const char16_t* text, int32_t length, const int32_t anchor[2], float anchorHeight,
                             int32_t routeLink) {
  if (renderer == nullptr || s == nullptr || view == nullptr || text == nullptr || anchor == nullptr ||
      s->boards == nullptr) {
    return -10;
  }
  if (length < 0) length = 0;
  for (int32_t i = 0; i < s->suppressedCodeCount; ++i) {
    if (tmq_tile_DistrictCodeCovers(s->suppressedCodes[i], classCode) == 0) return 0;
  }
  for (int32_t i = 0; i < s->count; ++i) {
    const TmqSignBoard& b = s->boards[i];
    // One board per anchor point, whatever the state of the board already there.
    if (b.anchor[0] == anchor[0] && b.anchor[1] == anchor[1]) return 0;
    if (b.Kind() != 0 && b.State() >= 1 && length <= kSignTextChars && SamePrefix(b.text, text, length)) return 0;
  }
  const bool route = routeLink >= 0;
  const TmqStyleTables* t = renderer->style;
  const TmqLabelRule* rule = tmq_tile_FindLabelRule(
      t, view->ruleRow12, static_cast<uint32_t>(ruleClass + (route ? kRouteLabelBase : kOrdinaryLabelBase)),
      view->scaleStep, 0);
  const TmqTextStyle* style = rule != nullptr ? tmq_tile_GetTextStyle(t, rule->perspectiveTextStyle) : nullptr;
  if (style == nullptr) return -10;

  TmqSignBoard b{};
  b.textColour = tmq_tile_GetColour(style->colour, t);
  b.haloColour = style->effect == 1 || style->effect == 2 ? tmq_tile_GetColour(style->effectValue, t) : 0;
  // Keeps one place for the terminating zero: a length of 25 becomes 19.
  const uint32_t textLength = length + 1 > kSignTextChars ? kSignTextChars - 1 : static_cast<uint32_t>(length);
  b.boardFlags = kBoardMadeBits | (static_cast<uint32_t>(style->effect) & 0xF) << 8 |
                 (route ? 1u : 0u) << 15 | (static_cast<uint32_t>(style->size) & 0x3F) << 21;
  b.SetState(kBoardNew);
  b.angleAndLink = (static_cast<uint32_t>(angle) & 0x1FF) | (route ? static_cast<uint32_t>(routeLink) << 9 : 0);
  b.classCode = classCode;
  b.boardWord2 = (static_cast<uint32_t>(priority) & 0xFFFF) << 8 | 255;
  b.spare = -1;
  b.anchor[0] = anchor[0];
  b.anchor[1] = anchor[1];
  b.anchorHeight = anchorHeight;
  // Text: at most 19 characters, or L - 1 and ".." when the limit L cuts the name.
  uint32_t shown = textLength;
  const int32_t limit = static_cast<int32_t>(s->textLimit);
  if (limit >= kSignTextChars) {
    for (uint32_t i = 0; i < shown; ++i) b.text[i] = text[i];
  } else {
    int32_t n = 0;
    while (n < limit && n < length && text[n] != 0) {
      b.text[n] = text[n];
      ++n;
    }
    // Text remains beyond the limit, so the last kept character makes way for the dots: a limit of
    // 8 leaves 7 characters plus "..", 9 in all.
    if (n < length && text[n] != 0 && limit >= 1) {
      n = limit - 1 < kSignTextChars - 3 ? limit - 1 : kSignTextChars - 3;  // room for ".." and the end
      b.text[n++] = u'.';
      b.text[n++] = u'.';
    }
    b.text[n] = 0;
    shown = static_cast<uint32_t>(n);
  }
  b.boardFlags = (b.boardFlags & ~(0x1Fu << 27)) | (shown & 0x1F) << 27;
  int32_t w = 0, h = 0;
  // The host's measure counts only if it returns 0; otherwise size and width come from the font
  // tables.
  if (!(s->textMeasureOn && s->host.textMeasure != nullptr &&
        s->host.textMeasure(s->host.user, b.text, 0, static_cast<int32_t>(b.SizeCode()), static_cast<int32_t>(shown),
                            &w, &h) == 0)) {
    h = tmq_tile_GetFontSize(t, static_cast<int>(b.SizeCode()));
    w = tmq_tile_MeasureText(s->host.fontWidths, s->host.user, h, static_cast<int32_t>(b.SizeCode()), b.text,
                             static_cast<int32_t>(shown));
  }
  if (b.HaloKind() == 2) {
    w += 2;
    h += 2;
  } else if (b.HaloKind() == 4 || b.HaloKind() == 5) {
    w += 4;
    h += 4;
  }
  // Clamped because the fields have 16 bits; a width of 70000 would otherwise wrap to 4464.
  b.textWidth = static_cast<uint16_t>(w < 0 ? 0 : w > 0xFFFF ? 0xFFFF : w);
  b.textHeight = static_cast<uint16_t>(h < 0 ? 0 : h > 0xFFFF ? 0xFFFF : h);
  // With force 1 a full list is refused too, so the append below stays within capacity.
  if (tmq_tile_PlaceRoadSignBoard(s, view, &b, 1) != 0) return -10;
  s->boards[s->count++] = b;
  return 0;
}

int tmq_tile_HasRouteSignBoard(const TmqSignBoardState* s, int32_t linkIndex) {
  if (s == nullptr) return 0;
  for (int32_t i = 0; i < s->count; ++i) {
    const TmqSignBoard& b = s->boards[i];
    if (b.State() != kBoardGone && b.State() != kBoardFadingOut && b.Kind() != 0 && b.RouteLink() == linkIndex) {
      return 1;
    }
  }
  return 0;
}
