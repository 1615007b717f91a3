// The slider: a horizontal or vertical track with a thumb button, a value in
// a range set by dragging (a modal loop over the direct input reader, one step
// per drag interval) or by the direction keys, a change handler and a track
// fill from the minimum end up to the thumb.
#include <algorithm>

#include "ui/controls/class_support.h"
#include "ui/controls/control_host.h"
#include "ui/controls/draw_helpers.h"
#include "util/clamped_int.h"

using namespace tmq_ui_class;

namespace {

// Slider record.
constexpr int32_t kThumbRecord = 96;
// The thumb's record is nested in the slider's, so its bounds are found at the thumb's start plus
// the common bounds offset.
constexpr int32_t kThumbBounds = kThumbRecord + tmq_layout::kBounds;
constexpr int32_t kMinimum = 320;
constexpr int32_t kMaximum = 324;
constexpr int32_t kStartMargin = 328;
constexpr int32_t kEndMargin = 330;
constexpr int32_t kValue = 332;
constexpr int32_t kOrientation = 336;
constexpr int32_t kDragInterval = 340;
constexpr int32_t kTrackEnd = 344;
constexpr int32_t kTrackFill = 372;
constexpr int32_t kTrackThird = 400;
constexpr int32_t kRecordEnd = 428;
constexpr int32_t kDefaultDragInterval = 200;
constexpr uint16_t kHorizontal = 1, kVertical = 2;
// The values are separate bits, but sl_MoveFocus compares them for equality. A combined direction
// such as kLeft with kUp (5) matches no branch and is not handled.
enum : int32_t { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

TmqSlider* S(TmqUiHandle h) { return inst<TmqSlider>(h); }
TmqUiHandle thumb_of(TmqSlider* s) { return reinterpret_cast<TmqUiHandle>(s->thumb); }

bool shown(const TmqWidget& w) { return (w.state & TMQ_UI_VISIBLE) != 0; }

struct Inner {
  int32_t x, y, w, h;
};
// The start margin moves the inner area on both axes, and both margins are taken off the width and
// the height alike. Bounds of 10, 20, 200, 30 with margins 4 and 6 give 14, 24, 190, 20.
Inner inner_rect(const TmqSlider* s) {
  const TmqUiRect& b = s->widget.item.bounds;
  const int32_t margins = s->endMargin + s->startMargin;
  return Inner{b.x + s->startMargin, b.y + s->startMargin, b.width - margins, b.height - margins};
}

// Setting a value does not report it by itself. The drag and key paths call this after
// sl_SetSliderValue, so a value set through the ops table leaves the handler alone.
int32_t change(TmqUiHandle h, TmqSlider* s) { return s->onChange != nullptr ? s->onChange(h, s->value) : 0; }

int32_t sl_SetSliderValue(TmqUiHandle h, int32_t value);

int32_t sl_SetEnabled(TmqUiHandle h, int32_t flag) {
  TmqSlider* s = S(h);
  if (s == nullptr) return TMQ_UI_BAD_STATE;
  // Both sides are reduced to a bool first, so past this line the flag is known to differ and the
  // XOR below sets or clears it correctly. The thumb is told about real changes and not about
  // repeated calls.
  if (((s->widget.state & TMQ_UI_ENABLED) != 0) == (flag != 0)) return 0;
  s->widget.state ^= TMQ_UI_ENABLED;
  s->widget.state |= TMQ_UI_DIRTY;
  TmqUiHandle t = thumb_of(s);
  return tmq_ui_Ops(t)->SetEnabled(t, flag);
}

// The window both the slider and its thumb draw into.
int32_t sl_SetWindowId(TmqUiHandle h, int32_t window) {
  TmqSlider* s = S(h);
  if (s == nullptr) return TMQ_UI_BAD_STATE;
  TmqUiHandle t = thumb_of(s);
  tmq_ui_Ops(t)->SetWindowId(t, window);
  s->widget.windowId = window;
  return 0;
}

// The thumb is asked first because it lies on top and may reach beyond the slider's bounds. The
// result can therefore be the thumb's handle, not the slider's.
TmqUiHandle sl_HitTest(TmqUiHandle h, int16_t x, int16_t y) {
  TmqSlider* s = S(h);
  if (s == nullptr || !shown(s->widget)) return nullptr;
  TmqUiHandle t = thumb_of(s);
  if (tmq_ui_Ops(t)->HitTest(t, x, y) != nullptr) return t;
  return tmq_ui_InBounds(h, x, y) ? h : nullptr;
}

// One drag step: the value follows the point (not on the release), the
// slider is drawn at once; a release runs the click handler when the value
// moved since the last release and ends the drag.
int32_t drag_step(TmqUiHandle h, const TmqUiEvent& e) {
  TmqSlider* s = S(h);
  const bool release = e.kind == TMQ_UI_EV_TOUCH && e.state == TMQ_UI_TOUCH_RELEASE;
  if (!release) tmq_ui_SliderValueFromPoint(h, e.x, e.y);
  tmq_ui_Repaint(h);
  if (!release) return 0;
  TmqUiClickFn click = tmq_ui_Ops(h)->GetClickHandler(h);
  if (click != nullptr && s->value != s->releaseValue) click(h);
  return 1;
}

// Without a reader there is no loop: the press makes a single step and later events arrive through
// sl_HandleInput. With a reader the call blocks until a touch release has been read, and the modal
// input begun here must be ended on the way out.
int32_t drag_loop(TmqUiHandle h, const TmqUiEvent& press) {
  TmqSlider* s = S(h);
  if (s->reader == nullptr) return drag_step(h, press);
  tmq_ui_BeginModalInput();
  uint32_t t = tmq_ui_GetTickCount();
  TmqUiEvent newest = press;
  bool first = true, ended = false;
  while (!ended) {
    TmqUiEvent e{};
    if (s->reader(&e) == 1) {
      if (e.kind == TMQ_UI_EV_TOUCH) tmq_ui_UnscalePoint(&e.x, &e.y);
      // Each event read replaces the one before, so a step works with the latest point and skips
      // those that came in between.
      newest = e;
      ended = e.kind == TMQ_UI_EV_TOUCH && e.state == TMQ_UI_TOUCH_RELEASE;
    }
    const uint32_t now = tmq_ui_GetTickCount();
    // The first pass steps at once, so the thumb jumps to the press without waiting for the
    // interval, and a release is not held back either. The unsigned difference stays right when
    // the tick counter wraps: from 0xFFFFFFFB to 5 it is 10.
    if (first || ended || now - t > static_cast<uint32_t>(s->dragInterval)) {
      first = false;
      if (drag_step(h, newest) == 1) break;
      t = now;
    }
  }
  tmq_ui_EndModalInput();
  return 1;
}

// A hidden or disabled slider takes no input. Touches count when they hit the thumb or the
// slider's bounds; moves return 0 here, since dragging reads them in drag_loop.
int32_t sl_HandleInput(TmqUiHandle h, const TmqUiEvent* e) {
  TmqSlider* s = S(h);
  if (s == nullptr || e == nullptr) return 0;
  if (!shown(s->widget) || (s->widget.state & TMQ_UI_ENABLED) == 0) return 0;
  if (e->kind != TMQ_UI_EV_TOUCH) return tmq_ui_HandleInputStandard(h, e);
  if (sl_HitTest(h, e->x, e->y) == nullptr) return 0;
  TmqUiHandle t = thumb_of(s);
  if (e->state == TMQ_UI_TOUCH_PRESS) {
    // The thumb must see the press before the loop starts, because with a reader drag_loop returns
    // after the release.
    tmq_ui_Ops(t)->HandleInput(t, e);
    return drag_loop(h, *e);
  }
  if (e->state == TMQ_UI_TOUCH_RELEASE) {
    tmq_ui_Ops(t)->HandleInput(t, e);
    // Kept as the reference for drag_step, which runs the click handler when the value differs
    // from it.
    s->releaseValue = s->value;
    return tmq_ui_HandleInputStandard(h, e);
  }
  return 0;
}

void draw_track(TmqSlider* s) {
  const TmqImageRef &E = s->trackEnd, &F = s->trackFill;
  // The fill's width and height are divisors below, so a zero size has to leave here along with
  // missing pictures.
  if ((E.flags & TMQ_UI_IMAGE_PICTURE) == 0 || (F.flags & TMQ_UI_IMAGE_PICTURE) == 0 || F.width == 0 || F.height == 0)
    return;
  TmqUiRect tb{};
  TmqUiHandle t = thumb_of(s);
  tmq_ui_Ops(t)->item.GetBounds(t, &tb);
  const Inner in = inner_rect(s);
  const TmqUiRect& b = s->widget.item.bounds;
  const int32_t window = s->widget.windowId;
  if (s->orientation == kVertical) {
    // Vertical fill runs from the thumb's middle down to the minimum end. With an inner area from
    // 0 to 200, a thumb at 79 of height 20 and tiles of 20, count is (200 - 79 - 1) / 20 = 6 and
    // the first tile starts at 89.
    const int32_t count = (in.y + in.h - tb.y - 1) / F.height;
    const int32_t bottom = in.y + in.h - E.height - 1;
    int32_t l = tb.y + tb.height / 2;
    for (int32_t i = 0; i < count; ++i) {
      // A tile that would start at or below the end piece is moved up by half a tile. With an end
      // piece of height 10, bottom is 189, so the sixth tile starts at 179 instead of 189. The end
      // piece is drawn afterwards, over its lower part.
      if (l >= bottom) l = bottom - F.height / 2;
      tmq_ui_DrawImage(nullptr, b.x, l, F.picture, window);
      l += F.height;
    }
    tmq_ui_DrawImage(nullptr, b.x, in.y + in.h - E.height - 1, E.picture, window);
    return;
  }
  tmq_ui_DrawImage(nullptr, in.x, b.y, E.picture, window);
  // Horizontal fill starts behind the end piece and runs up to the thumb. With no margin, an end
  // piece of 10, tiles of 20 and a thumb from 100 to 130, count is 6; the loop starts at 1 and
  // draws five tiles, from 10 to 110, the last one reaching under the thumb.
  const int32_t count = (tb.x + tb.width - b.x - E.width) / F.width;
  for (int32_t i = 1; i < count; ++i) {
    const int32_t x = in.x + E.width + (i - 1) * F.width;
    tmq_ui_DrawImage(nullptr, x, b.y, F.picture, window);
    // The count is measured from the outer edge but the tiles start at the inner one. With a start
    // margin the run would go too far, so it stops when another whole tile would pass the thumb's
    // right edge.
    if (tb.x + tb.width < x + 2 * F.width) break;
  }
}

int32_t sl_Draw(TmqUiHandle h) {
  TmqSlider* s = S(h);
  if (s == nullptr) return 0;
  TmqWidget& w = s->widget;
  if (!shown(w)) return 0;
  // A custom draw function that returns 1 replaces the whole drawing, thumb included. Any other
  // result goes on with the standard drawing.
  if (w.draw != nullptr && w.draw(h) == 1) return 1;
  TmqUiHandle t = thumb_of(s);
  if ((w.image.flags & TMQ_UI_IMAGE_PICTURE) != 0) {
    // A thumb larger than the slider's picture shows what lies under the slider.
    TmqImageRef thumbImage{};
    tmq_ui_Ops(t)->GetImageRef(t, &thumbImage);
    const bool larger = thumbImage.width > w.image.width || thumbImage.height > w.image.height;
    if (larger) w.opaque = 0;
    tmq_ui_DrawImage(larger ? nullptr : h, w.item.bounds.x, w.item.bounds.y, w.image.picture, w.windowId);
  }
  // A disabled slider shows no fill. The thumb is drawn last so that it covers the fill's end.
  if ((w.state & TMQ_UI_ENABLED) != 0) draw_track(s);
  tmq_ui_Ops(t)->Draw(t);
  return 1;
}

// Keys: the first key from outside moves the focus onto the thumb; from the
// thumb the direction keys of the orientation move the value by 1/31 of the range.
int32_t sl_MoveFocus(TmqUiHandle h, TmqUiHandle from, int32_t direction) {
  TmqSlider* s = S(h);
  if (s == nullptr || s->widget.owner == nullptr) return 0;
  TmqUiHandle t = thumb_of(s);
  // The thumb gets the focus event before the owner records it as focused. This key is used up by
  // the move: it returns 1 and leaves the value unchanged.
  if (from != t) {
    tmq_ui_Ops(t)->SetDirty(t, 1);
    TmqUiEvent gained{};
    gained.kind = TMQ_UI_EV_FOCUS;
    gained.state = TMQ_UI_FOCUS_GAINED;
    tmq_ui_Ops(t)->HandleInput(t, &gained);
    tmq_ui_HostOps(s->widget.owner)->SetFocus(s->widget.owner, t);
    return 1;
  }
  const bool horizontal = s->orientation != kVertical;
  bool increase = false;
  // In key focus mode the slider must be engaged first, else the key is left to the caller. A
  // horizontal slider then also accepts up as less and down as more; a vertical one takes up and
  // down in both modes, up meaning more.
  if (tmq_ui_IsKeyFocusMode() != 0) {
    if (tmq_ui_IsEngaged(h) != 1) return 0;
    if (horizontal && (direction == kLeft || direction == kUp)) {
      increase = false;
    } else if (horizontal && (direction == kRight || direction == kDown)) {
      increase = true;
    } else if (!horizontal && (direction == kUp || direction == kDown)) {
      increase = direction == kUp;
    } else {
      return 0;
    }
  } else if (horizontal && (direction == kLeft || direction == kRight)) {
    increase = direction == kRight;
  } else if (!horizontal && (direction == kUp || direction == kDown)) {
    increase = direction == kUp;
  } else {
    return 0;
  }
  const int32_t range = s->maximum - s->minimum;
  // Small ranges would give a step of zero by the division, so below 32 the step is 1. A range of
  // 100 gives a step of 3.
  const int32_t step = range < 32 ? 1 : range / 31;
  int32_t target = s->value;
  if (increase && s->value < s->maximum) {
    const int32_t v = s->value + step;
    // A step that would leave half a step or less goes straight to the maximum. With a range of 0
    // to 100 and step 3, 95 moves to 98, while 96 would reach 99 and moves to 100.
    target = v <= s->maximum && s->maximum - v > step / 2 ? v : s->maximum;
  } else if (!increase && s->value > s->minimum) {
    const int32_t v = s->value - step;
    target = v >= s->minimum && v > step / 2 ? v : s->minimum;
  }
  sl_SetSliderValue(h, target);
  // The handler runs for each accepted key, even when the value already stood at the end and did
  // not move.
  change(h, s);
  return 1;
}

TmqUiHandle sl_GetSliderThumb(TmqUiHandle h) {
  TmqSlider* s = S(h);
  return s != nullptr ? thumb_of(s) : nullptr;
}

// Stores the number as given; placing, drawing and keys treat anything but kVertical as
// horizontal. The thumb is not placed anew here.
int32_t sl_SetOrientation(TmqUiHandle h, int32_t o) {
  TmqSlider* s = S(h);
  if (s == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, s->orientation, static_cast<uint16_t>(o));
}

int32_t sl_GetOrientation(TmqUiHandle h) {
  TmqSlider* s = S(h);
  return s != nullptr ? s->orientation : kHorizontal;
}

// Sets a pair of fields that bound the track (the range or the margins) and
// places the thumb anew.
template <typename V, V TmqSlider::*First, V TmqSlider::*Second>
int32_t sl_SetBounds(TmqUiHandle h, V first, V second) {
  TmqSlider* s = S(h);
  if (s == nullptr) return TMQ_UI_BAD_STATE;
  // Both fields are stored before the thumb is placed, so the placement doesn't mix an old end
  // with a new one. The value itself is not limited to a new range.
  set_marking(h, s->*First, first);
  set_marking(h, s->*Second, second);
  tmq_ui_PlaceSliderThumb(h, s->value);
  return 0;
}

// The value is not limited to the range here; callers that need that do it first, as
// tmq_ui_SliderValueFromPoint does. An equal value returns before any placing or marking.
int32_t sl_SetSliderValue(TmqUiHandle h, int32_t value) {
  TmqSlider* s = S(h);
  if (s == nullptr) return TMQ_UI_BAD_STATE;
  if (value == s->value) return 0;
  return tmq_ui_PlaceSliderThumb(h, value);
}

}  // namespace

int32_t tmq_ui_PlaceSliderThumb(TmqUiHandle h, int32_t v) {
  TmqSlider* s = S(h);
  if (s == nullptr) return TMQ_UI_BAD_STATE;
  // An empty range has no position for a value and would divide by zero below. It returns before
  // the value is stored, so the old value stays.
  if (s->minimum == s->maximum) return -1;
  TmqUiHandle t = thumb_of(s);
  TmqUiRect tb{};
  tmq_ui_Ops(t)->item.GetBounds(t, &tb);
  s->value = v;
  const Inner in = inner_rect(s);
  // The range may span the whole int (the layout sets its ends): its
  // differences are taken in 64 bits, the place held to the int range.
  const double range = static_cast<double>(int64_t{s->maximum} - s->minimum);
  const double part = static_cast<double>(int64_t{v} - s->minimum) / range;
  if (s->orientation != kVertical) {
    int32_t x;
    // The two ends are set exactly, without the scaled arithmetic. In between, with an inner area
    // from 10 of width 200, a thumb of 20 and a range of 0 to 100, value 50 gives 10 + 180 * 0.5 =
    // 100. A value outside the range is held to the inner area by the checks that follow.
    if (v == s->minimum) {
      x = in.x;
    } else if (v == s->maximum) {
      x = in.x + in.w - tb.width - 1;
    } else {
      x = in.x + tmq_util_ClampedInt<int32_t>((in.w - tb.width) * part);
      if (x < in.x)
        x = in.x;
      else if (in.x + in.w < x + tb.width)
        x = in.x + in.w - tb.width - 1;
    }
    tb.x = static_cast<int16_t>(x);
  } else {
    int32_t y;
    // Vertically the minimum lies at the bottom, so the distance is measured from the maximum.
    // With an inner area from 10 of height 200, a thumb of 20 and a range of 0 to 100, value 25
    // gives 10 + 180 * 0.75 = 145.
    if (v == s->minimum) {
      y = in.y + in.h - tb.height - 1;
    } else if (v == s->maximum) {
      y = in.y;
    } else {
      y = in.y + tmq_util_ClampedInt<int32_t>((in.h - tb.height) *
                                              (static_cast<double>(int64_t{s->maximum} - v) / range));
      if (y < in.y)
        y = in.y;
      else if (in.y + in.h < y + tb.height)
        y = in.y + in.h - tb.height - 1;
    }
    tb.y = static_cast<int16_t>(y);
  }
  // The slider is marked along with the thumb, because the place the thumb has left and the fill
  // have to be drawn again too.
  tmq_ui_Ops(t)->item.SetBounds(t, &tb);
  tmq_ui_Ops(t)->SetDirty(t, 1);
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

int32_t tmq_ui_SliderValueFromPoint(TmqUiHandle h, int32_t x, int32_t y) {
  TmqSlider* s = S(h);
  if (s == nullptr) return 0;
  const Inner in = inner_rect(s);
  const bool vertical = s->orientation == kVertical;
  const int32_t d = vertical ? in.h : in.w;
  if (d == 0) return 0;
  const int64_t span = static_cast<int64_t>(s->maximum) - s->minimum;
  // The product is formed in 64 bits, since a wide range times a distance does not fit in 32. At x
  // = 60 with the inner area from 10 of width 200 and a range of 0 to 100, c is 50 * 100 / 200 =
  // 25. Vertical sliders measure from the bottom up.
  const int64_t c = vertical ? (in.y + in.h - y) * span / d : (x - in.x) * span / d;
  // A drag may leave the track; points beyond it give the nearest end of the range.
  const int64_t v = std::clamp<int64_t>(s->minimum + c, s->minimum, s->maximum);
  sl_SetSliderValue(h, static_cast<int32_t>(v));
  change(h, s);
  return 1;
}

TmqImageRef tmq_ui_GetTrackEndImage(TmqUiHandle h) { return S(h) != nullptr ? S(h)->trackEnd : TmqImageRef{}; }
TmqImageRef tmq_ui_GetTrackFillImage(TmqUiHandle h) { return S(h) != nullptr ? S(h)->trackFill : TmqImageRef{}; }
TmqImageRef tmq_ui_GetTrackThirdImage(TmqUiHandle h) { return S(h) != nullptr ? S(h)->trackThird : TmqImageRef{}; }

int32_t tmq_ui_SliderReapplyLayout(TmqUiHandle h, const uint8_t* record) {
  TmqSlider* s = S(h);
  if (s == nullptr || record == nullptr) return TMQ_UI_BAD_STATE;
  const int32_t value = s->value;
  const TmqUiRect bounds = read_rect(record + tmq_layout::kBounds);
  tmq_ui_Ops(h)->item.SetBounds(h, &bounds);
  TmqUiHandle t = thumb_of(s);
  const TmqUiRect thumbBounds = read_rect(record + kThumbBounds);
  tmq_ui_Ops(t)->item.SetBounds(t, &thumbBounds);
  // Each track image takes the size of the record's image source.
  const ByteSpan r(record, kRecordEnd);
  const int32_t sources[3] = {kTrackEnd, kTrackFill, kTrackThird};
  TmqImageRef* images[3] = {&s->trackEnd, &s->trackFill, &s->trackThird};
  for (int k = 0; k < 3; ++k) {
    // Starting from a copy keeps the picture and the flags; just the width and height come from
    // the record.
    TmqImageRef ref = *images[k];
    ref.width = r.u16(sources[k] + tmq_layout::kImgWidth);
    ref.height = r.u16(sources[k] + tmq_layout::kImgHeight);
    set_marking(h, *images[k], ref);
  }
  return sl_SetSliderValue(h, value);
}

int32_t tmq_ui_CreateSlider(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqSliderOps, TmqSlider>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqSlider* s = S(h);
  // The thumb is a full button, built from its own part of the record with the slider as its
  // parent handle. When this fails, creation stops before the slider's own functions are entered
  // in the table.
  if (create_element(tmq_ui_CreateButton, s->thumb, rec, h, kThumbRecord, TMQ_CTL_BUTTON) == nullptr)
    return TMQ_UI_BASE_FAILED;
  TmqSliderOps* t = ops<TmqSliderOps>(h);
  t->widget.SetEnabled = sl_SetEnabled;
  t->widget.SetWindowId = sl_SetWindowId;
  t->widget.HitTest = sl_HitTest;
  t->widget.HandleInput = sl_HandleInput;
  t->widget.Draw = sl_Draw;
  t->widget.StepInnerFocus = sl_MoveFocus;
  t->GetSliderThumb = sl_GetSliderThumb;
  t->SetOrientation = sl_SetOrientation;
  t->GetOrientation = sl_GetOrientation;
  t->SetRange = sl_SetBounds<int32_t, &TmqSlider::minimum, &TmqSlider::maximum>;
  t->GetRangeMin = field_of<int32_t, &TmqSlider::minimum>;
  t->GetRangeMax = field_of<int32_t, &TmqSlider::maximum>;
  t->SetMargins = sl_SetBounds<int16_t, &TmqSlider::startMargin, &TmqSlider::endMargin>;
  t->GetMarginStart = field_of<int32_t, &TmqSlider::startMargin>;
  t->GetMarginEnd = field_of<int32_t, &TmqSlider::endMargin>;
  t->SetSliderValue = sl_SetSliderValue;
  t->GetSliderValue = field_of<int32_t, &TmqSlider::value>;
  t->SetDragInterval = set_field<S, &TmqSlider::dragInterval>;
  t->SetTrackEndImage = copy_in<S, &TmqSlider::trackEnd>;
  t->SetTrackFillImage = copy_in<S, &TmqSlider::trackFill>;
  t->SetTrackThirdImage = copy_in<S, &TmqSlider::trackThird>;
  t->SetSliderInputReader = set_field<S, &TmqSlider::reader>;
  t->SetValueHandler = set_field<S, &TmqSlider::onChange>;
  t->GetValueHandler = field_of<TmqSliderValueFn, &TmqSlider::onChange>;
  s->widget.opaque = 0;
  // Differs from any value of zero or more, so the first release after such a value was set counts
  // as a change.
  s->releaseValue = -1;
  s->orientation = kHorizontal;
  s->dragInterval = kDefaultDragInterval;
  if (rec->record == nullptr) return 0;
  const ByteSpan f(rec->record, kRecordEnd);
  s->minimum = f.i32(kMinimum);
  s->maximum = f.i32(kMaximum);
  s->startMargin = f.i16(kStartMargin);
  s->endMargin = f.i16(kEndMargin);
  // Stored directly, without placing the thumb or running the change handler.
  s->value = f.i32(kValue);
  const uint16_t o = f.u16(kOrientation);
  // Any orientation other than vertical becomes horizontal, and a zero drag interval becomes 200.
  s->orientation = o == kVertical ? kVertical : kHorizontal;
  s->dragInterval = f.i32(kDragInterval) != 0 ? f.i32(kDragInterval) : kDefaultDragInterval;
  s->trackEnd = read_image(rec->record + kTrackEnd);
  s->trackFill = read_image(rec->record + kTrackFill);
  s->trackThird = read_image(rec->record + kTrackThird);
  return 0;
}
