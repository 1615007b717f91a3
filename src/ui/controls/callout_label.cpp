// The map callout: a label floating over the map at a map point (or a screen
// point), as wide as its text and drawn as a speech bubble from a left cap,
// repeated fill pieces, a pointer and a right cap, standing above its point.
#include <algorithm>

#include "ui/controls/class_support.h"
#include "ui/controls/draw_helpers.h"
#include "ui/controls/text_layout.h"
#include "ui/draw/gfx.h"
#include "ui/model/ui_services.h"

using namespace tmq_ui_class;

namespace {

// Callout record: the four bubble pieces behind the label record.
constexpr int32_t kLeftCapImage = 148;
// The four piece records are 28 bytes apart: 148, 176, 204, 232.
constexpr int32_t kFillImage = 176;
constexpr int32_t kPointerImage = 204;
constexpr int32_t kRightCapImage = 232;
constexpr int32_t kTextChunk = 128;   // characters of a text buffer taken for a longer text
constexpr int32_t kScreenMargin = 5;  // the callout stays this much narrower than the screen
constexpr int32_t kCentredStyle = 1;  // the pointer sits in the middle of the bubble

// The type check makes the callout's slots reject a handle of any other control, as its result is
// null for them.
TmqLabel25* C(TmqUiHandle h) { return tmq_ui_TypeOf(h) == TMQ_CTL_LABEL25 ? inst<TmqLabel25>(h) : nullptr; }

// The label class's own SetText, which c25_SetText calls after preparing the buffer. It is one
// pointer for all callouts, stored again by each creation.
int32_t (*g_baseSetText)(TmqUiHandle, const char16_t*) = nullptr;

// Prefers the area the host reports and falls back to the main window's full area if there is no
// such service or it fails. Edges are inclusive, so widths are right - left + 1.
TmqUiArea screen_area() {
  const TmqUiServices* s = tmq_ui_Services();
  TmqUiArea a{};
  if (s->screenArea != nullptr && s->screenArea(&a) == 0) return a;
  TmqRect16 full{};
  tmq_ui_GetWindowFullArea(kTmqWindowMain, &full);
  return TmqUiArea{full.left, full.top, full.right, full.bottom};
}

// Rounds towards minus infinity, unlike plain division: -3 gives -2, not -1. This keeps the
// rounding even when a bubble is narrower than its pointer and the difference goes negative.
int32_t floor_half(int32_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

// The text buffer: a first text gets room for itself (at least a chunk); a
// longer one later gets a fresh chunk unless the buffer is a chunk already.
int32_t c25_SetText(TmqUiHandle h, const char16_t* text) {
  TmqLabel25* c = C(h);
  if (text == nullptr || text[0] == 0) return TMQ_UI_NULL_RECORD;
  if (c == nullptr) return TMQ_UI_BAD_STATE;
  TmqTextElement& t = c->label.text;
  int32_t length = 0;
  while (text[length] != 0 && length < 0xFFFE) ++length;
  // Zero means the present buffer stays. A first text of 20 characters asks for max(21, 128) =
  // 128, one of 200 for 201; if a text of 250 then follows, 201 is too small and not a chunk, so
  // 128 is asked for.
  int32_t wanted = 0;
  if (t.text == nullptr || t.capacity == 0)
    wanted = std::max(length + 1, kTextChunk);
  else if (t.capacity < length && t.capacity != kTextChunk)
    wanted = kTextChunk;
  if (wanted > 0) {
    // The size goes in by address and is read back into the capacity afterwards. If allocation
    // fails, the old buffer and capacity stay in place.
    char16_t* buffer = tmq_ui_AllocElementText(h, &wanted);
    if (buffer != nullptr) {
      buffer[0] = 0;
      t.text = buffer;
      t.capacity = static_cast<uint16_t>(wanted);
    }
  }
  // The text is stored before it is measured, so the width follows what the element really holds.
  const int32_t r = g_baseSetText(h, text);
  if (r != 0) return r;
  const int32_t font = t.style[2];
  const int32_t textWidth =
      c->label.wrap != 0 ? tmq_ui_MultiLineTextWidth(t.text, font) : tmq_ui_TextWidth(t.text, font);
  const TmqUiArea screen = screen_area();
  const int32_t screenWidth = screen.right - screen.left + 1;
  // With insets of 10 + 10 and a text 300 wide on an 800 wide screen the callout is 320 wide and
  // starts at (800 - 320) / 2 = 240. On a 320 wide screen it is cut to 315.
  const int32_t width = std::max(0, std::min(t.insets.left + t.insets.right + textWidth, screenWidth - kScreenMargin));
  TmqUiRect b = t.widget.item.bounds;
  if (width == b.width) return 0;
  b.width = static_cast<int16_t>(width);
  b.x = static_cast<int16_t>(std::max(0, (screenWidth - width) / 2));
  return tmq_ui_Ops(h)->item.SetBounds(h, &b);
}

template <TmqImageRef TmqLabel25::*Field>
int32_t c25_SetPiece(TmqUiHandle h, const TmqImageRef* image) {
  TmqLabel25* c = C(h);
  if (image == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (c == nullptr) return TMQ_UI_BAD_STATE;
  c->*Field = *image;
  return 0;
}

// The anchor is kept in map coordinates and turned into a screen position by PlaceLabel25.
// Repeating the same point only switches back from screen anchoring and does not mark the callout
// dirty.
int32_t c25_SetMapAnchor(TmqUiHandle h, int32_t x, int32_t y) {
  TmqLabel25* c = C(h);
  if (c == nullptr) return TMQ_UI_BAD_STATE;
  c->flags &= ~TMQ_UI_CALLOUT_SCREEN_ANCHOR;
  if (x == c->anchorX && y == c->anchorY) return 0;
  const TmqUiServices* s = tmq_ui_Services();
  int32_t cx = 0, cy = 0;
  const bool atCentre = s->mapCentre != nullptr && s->mapCentre(&cx, &cy) == 0 && cx == x && cy == y;
  // The fixed flag is set when an earlier nonzero anchor is replaced or the new one is the map
  // centre. Going from (0, 0) to (500, 300) away from the centre clears it; moving on to (510,
  // 300) sets it.
  if (c->anchorX != 0 || c->anchorY != 0 || atCentre)
    c->flags |= TMQ_UI_CALLOUT_FIXED;
  else
    c->flags &= ~TMQ_UI_CALLOUT_FIXED;
  c->anchorX = x;
  c->anchorY = y;
  // A provisional position until the next placement overwrites it; without a reference point it is
  // (0, 0).
  int16_t px = 0, py = 0;
  if (s->mapReferencePoint == nullptr || s->mapReferencePoint(&px, &py) != 0) px = py = 0;
  c->label.text.widget.item.bounds.x = px;
  c->label.text.widget.item.bounds.y = py;
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

// A screen anchor skips the map conversion, and a changed one always sets the fixed flag. A zero
// screen argument hands over to the map version.
int32_t c25_SetAnchor(TmqUiHandle h, int32_t x, int32_t y, int32_t screen) {
  if (screen == 0) return c25_SetMapAnchor(h, x, y);
  TmqLabel25* c = C(h);
  if (c == nullptr) return TMQ_UI_BAD_STATE;
  c->flags |= TMQ_UI_CALLOUT_SCREEN_ANCHOR;
  if (x == c->anchorX && y == c->anchorY) return 0;
  c->flags |= TMQ_UI_CALLOUT_FIXED;
  c->anchorX = x;
  c->anchorY = y;
  c->label.text.widget.item.bounds.x = static_cast<int16_t>(x);
  c->label.text.widget.item.bounds.y = static_cast<int16_t>(y);
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

TmqUiArea* c25_GetRect(TmqUiHandle h, TmqUiArea* out) {
  TmqLabel25* c = C(h);
  if (c == nullptr || out == nullptr) return nullptr;
  // While the fixed flag is set the stored bounds are reported as they are; otherwise the callout
  // is placed anew, as the map may have moved under it. Null means that no part lies on the
  // screen.
  if ((c->flags & TMQ_UI_CALLOUT_FIXED) == 0) tmq_ui_PlaceLabel25(h);
  const TmqUiArea own = tmq_ui_AreaOf(c->label.text.widget.item.bounds);
  const TmqUiArea screen = screen_area();
  return tmq_ui_IntersectAreas(&own, &screen, out) != 0 ? out : nullptr;
}

// One piece of the bubble with its top-left corner at (x, top), clipped to
// the columns [from, to] and its own height.
void draw_piece(const TmqImageRef& piece, int32_t x, int32_t top, int32_t from, int32_t to, int32_t window) {
  // An empty column range draws nothing. The piece may start left of the range, which lets the
  // last fill show only its right part.
  if (from > to) return;
  const TmqUiArea clip{static_cast<int16_t>(from), static_cast<int16_t>(top), static_cast<int16_t>(to),
                       static_cast<int16_t>(top + piece.height - 1)};
  tmq_ui_DrawImageClipped(nullptr, x, top, piece.picture, window, clip);
}

// The bubble across the bounds: the left cap, fill pieces, the pointer in the
// middle and the right cap, laid from the left edge onwards.
void draw_bubble(TmqLabel25* c, int32_t window) {
  const TmqUiRect& b = c->label.text.widget.item.bounds;
  const int32_t x = b.x, top = b.y;
  const int32_t lw = c->leftCap.width, fw = c->fill.width, pw = c->pointer.width, rw = c->rightCap.width;
  // With x = 100, width 200, caps 20 wide and a pointer 40 wide, the pointer starts at 100 + 80 =
  // 180 and the right cap at 280.
  const int32_t pointerAt = x + floor_half(b.width - pw);
  const int32_t rightAt = x + b.width - rw;
  const bool centred = tmq_ui_GetCalloutStyle() == kCentredStyle;
  int32_t pos = x;
  while (true) {
    // Each other branch moves pos to the right, so the loop ends here. A bubble no wider than its
    // right cap gets only that cap.
    if (pos >= rightAt) {
      draw_piece(c->rightCap, rightAt, top, rightAt, rightAt + rw - 1, window);
      break;
    }
    if (pos < x + lw) {
      draw_piece(c->leftCap, x, top, x, x + lw - 1, window);
      pos = x + lw;
    } else if (pos >= pointerAt && pos < pointerAt + pw) {
      draw_piece(c->pointer, pointerAt, top, pointerAt, pointerAt + pw - 1, window);
      pos = pointerAt + pw;
    } else if (fw <= 0) {
      // A fill without width cannot advance: the gaps stay empty.
      pos = pos < pointerAt ? pointerAt : rightAt;
    } else if (centred && pos < pointerAt && pos + fw > pointerAt) {
      // Trims the fill so that the pointer starts exactly at its place: in the example above, a
      // fill 50 wide at 170 is cut to columns 170 to 179.
      draw_piece(c->fill, pos, top, pos, pointerAt - 1, window);
      pos = pointerAt;
    } else if (pos + fw > rightAt) {
      // The last fill is aligned to end at the right cap. At 270 with width 50 and the cap at 280
      // it is laid at 230 and only columns 270 to 279 show.
      draw_piece(c->fill, rightAt - fw, top, pos, rightAt - 1, window);
      pos = rightAt;
    } else {
      draw_piece(c->fill, pos, top, pos, pos + fw - 1, window);
      pos += fw;
    }
  }
}

int32_t c25_Draw(TmqUiHandle h) {
  TmqLabel25* c = C(h);
  if (c == nullptr) return 0;
  TmqWidget& w = c->label.text.widget;
  if ((w.state & TMQ_UI_VISIBLE) == 0) return 0;
  if (w.draw != nullptr && w.draw(h) == 1) return 1;
  const TmqUiServices* s = tmq_ui_Services();
  if (s->topPageOnAlternate != nullptr && s->topPageOnAlternate() != 0 && s->mainWindowId != nullptr)
    w.windowId = s->mainWindowId();
  // Placement comes before the bubble and the text, which both use the bounds it sets. If the
  // anchor cannot be converted, nothing is drawn and the fixed flag survives for the next draw.
  if (tmq_ui_PlaceLabel25(h) == 0) return 1;
  // Cleared only after placement, which reads it; from then on GetRect places the callout itself.
  c->flags &= ~TMQ_UI_CALLOUT_FIXED;
  // The pointer's picture flag stands for the whole bubble: without it no piece is drawn, only the
  // text.
  if ((c->pointer.flags & TMQ_UI_IMAGE_PICTURE) != 0) draw_bubble(c, w.windowId);
  TmqUiArea box{};
  tmq_ui_GetTextRect(&c->label.text, &box);
  const TmqTextElement& t = c->label.text;
  // A wrapping callout breaks its text at its line ends, as it was measured.
  if (c->label.wrap != 0 && c->label.textMode < TMQ_UI_LABEL_SCROLLING && t.text != nullptr)
    tmq_ui_DrawTextBox(t.align, c->label.textMode, box.left, box.top, box.right, box.bottom, t.text,
                       tmq_ui_PickLabelColor(h), 0, t.style[2], w.windowId);
  else
    tmq_ui_DrawLabelText(h, &box, tmq_ui_PickLabelColor(h));
  if (c->label.textMode == TMQ_UI_LABEL_SCROLLING) tmq_ui_UpdateLabelScroll(h);
  return 1;
}

}  // namespace

int32_t tmq_ui_GetCalloutStyle() {
  const TmqUiServices* s = tmq_ui_Services();
  return s->calloutStyle != nullptr ? s->calloutStyle() : 0;
}

// Returns 1 once the bounds are set, and 0 with the bounds untouched if the handle is no callout
// or the map point cannot be converted.
int32_t tmq_ui_PlaceLabel25(TmqUiHandle h) {
  TmqLabel25* c = C(h);
  if (c == nullptr) return 0;
  int32_t px = c->anchorX, py = c->anchorY;
  if ((c->flags & TMQ_UI_CALLOUT_SCREEN_ANCHOR) == 0) {
    const TmqUiServices* s = tmq_ui_Services();
    if (s->mapToScreen == nullptr || s->mapToScreen(c->anchorX, c->anchorY, &px, &py) != 0) return 0;
  }
  TmqUiRect& b = c->label.text.widget.item.bounds;
  const int32_t pw = c->pointer.width;
  int32_t width = b.width;
  // For px = 400, width 200 and pointer 40 the centred style gives x = 320, so draw_bubble starts
  // the pointer at 400. The other style gives 280, and the pointer covers 360 to 399, ending just
  // left of the point.
  int32_t x = tmq_ui_GetCalloutStyle() == kCentredStyle ? px - floor_half(width - pw) : px - floor_half(width + pw);
  const int32_t right = screen_area().right;
  if ((c->flags & TMQ_UI_CALLOUT_FIXED) != 0 && x + width - 1 > right) {
    width = right - pw - x + 1;
    x = px - floor_half(width - pw);
  }
  b.x = static_cast<int16_t>(x);
  b.width = static_cast<int16_t>(width);
  // The bottom row is py - 1, so the bubble stands directly above its point.
  b.y = static_cast<int16_t>(py - b.height);
  return 1;
}

int32_t tmq_ui_CreateLabel25(const TmqUiCreateRecord* rec) {
  if (rec == nullptr) return TMQ_UI_NULL_RECORD;
  // The table size covers the callout's extra slots set below. Any label error is reported as the
  // one base failure code.
  if (tmq_ui_CreateLabelAs(rec, sizeof(TmqLabel25Ops)) != 0) return TMQ_UI_BASE_FAILED;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqLabel25Ops* t = ops<TmqLabel25Ops>(h);
  // Has to be read before the slot is replaced; otherwise c25_SetText would call itself without
  // end.
  g_baseSetText = t->label.text.SetText;
  t->label.text.SetText = c25_SetText;
  t->label.text.widget.Draw = c25_Draw;
  t->label.text.widget.GetRect = c25_GetRect;
  t->SetCalloutLeftImage = c25_SetPiece<&TmqLabel25::leftCap>;
  t->SetCalloutFillImage = c25_SetPiece<&TmqLabel25::fill>;
  t->SetCalloutRightImage = c25_SetPiece<&TmqLabel25::rightCap>;
  t->SetCalloutPointerImage = c25_SetPiece<&TmqLabel25::pointer>;
  t->SetMapAnchor = c25_SetMapAnchor;
  t->SetCalloutExtra = set_field<C, &TmqLabel25::extra>;
  t->SetAnchor = c25_SetAnchor;
  TmqLabel25* c = inst<TmqLabel25>(h);
  c->label.text.widget.item.size = size_fn<TmqLabel25Ops, TmqLabel25>;
  c->label.text.widget.opaque = 1;
  c->flags = 0;
  if (rec->record != nullptr) {
    c->leftCap = read_image(rec->record + kLeftCapImage);
    c->fill = read_image(rec->record + kFillImage);
    c->pointer = read_image(rec->record + kPointerImage);
    c->rightCap = read_image(rec->record + kRightCapImage);
  }
  return 0;
}
