// The progress bar: a left cap, a run of segment images whose count follows
// value / maximum, a right cap and an indicator at the end of the fill.
#include <algorithm>

#include "ui/controls/class_support.h"
#include "ui/controls/draw_helpers.h"
#include "util/clamped_int.h"

using namespace tmq_ui_class;

namespace {

// Progress bar record.
constexpr int32_t kBarLeftCap = 96;
// The four image blocks lie 28 bytes apart in the record, but in another order than the instance's
// images array: here the right cap comes before the segment, there the segment has index 1 and the
// right cap index 2. Creation maps one order to the other, so change offsets and indices together.
constexpr int32_t kBarRightCap = 124;
constexpr int32_t kBarSegment = 152;
constexpr int32_t kBarIndicator = 180;
constexpr int32_t kBarValue = 208;
constexpr int32_t kBarMaximum = 212;
constexpr int32_t kBarRect = 216;
constexpr int32_t kBarStyle = 224;
constexpr int32_t kRecordEnd = 228;
constexpr uint32_t kDefaultMaximum = 100;
enum { kLeftCap = 0, kSegment = 1, kRightCap = 2, kIndicator = 3 };

TmqProgressBar* PB(TmqUiHandle h) { return inst<TmqProgressBar>(h); }

// A value above the maximum is stored as the maximum: with a maximum of 100, 150 becomes 100. The
// early return compares the value as passed in, before that limit is applied.
int32_t pb_SetBarValue(TmqUiHandle h, uint32_t value) {
  TmqProgressBar* p = PB(h);
  if (p == nullptr) return TMQ_UI_BAD_STATE;
  if (value == p->value) return 0;
  return set_marking(h, p->value, value < p->maximum ? value : p->maximum);
}

int32_t pb_GetBarStyle(TmqUiHandle h) {
  TmqProgressBar* p = PB(h);
  return p != nullptr ? p->style : 1;
}

// The drawing rectangle follows the widget's bounds, so a changed bounds replaces whatever
// SetBarRect stored before. Equal bounds return early and leave barRect as it is.
int32_t pb_SetBounds(TmqUiHandle h, const TmqUiRect* b) {
  TmqProgressBar* p = PB(h);
  if (b == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (p == nullptr) return TMQ_UI_BAD_STATE;
  if (std::memcmp(&p->widget.item.bounds, b, sizeof(TmqUiRect)) == 0) return 0;
  p->widget.item.bounds = *b;
  p->barRect = *b;
  p->widget.state |= TMQ_UI_DIRTY;
  return 0;
}

bool has_picture(const TmqImageRef& r) { return (r.flags & TMQ_UI_IMAGE_PICTURE) != 0; }

void put(const TmqImageRef& r, int32_t x, int32_t y, int32_t window) {
  tmq_ui_DrawImage(nullptr, x, y, r.picture, window);
}

// The bar's caps, segments and indicator by the value.
void draw_segments(const TmqProgressBar* p) {
  const TmqUiRect& wb = p->widget.item.bounds;
  const int32_t window = p->widget.windowId;
  const TmqImageRef &L = p->images[kLeftCap], &S = p->images[kSegment], &R = p->images[kRightCap],
                    &I = p->images[kIndicator];
  const int32_t bx = std::max(p->barRect.x, wb.x), by = std::max(p->barRect.y, wb.y);
  const int32_t bw = std::min(p->barRect.width, wb.width);
  // Both are divisors below, so a bar without a segment width or a maximum draws no caps, segments
  // or indicator.
  if (S.width == 0 || p->maximum == 0) return;
  const double ratio = static_cast<double>(p->value) / static_cast<double>(p->maximum);
  // A value far beyond the maximum (both come from the layout) is a full bar,
  // far below it an empty one: held to the integers' range, not cast out of it.
  const int32_t percent = tmq_util_ClampedInt<int32_t>(ratio * 100);
  // Segments fill what the two caps leave, and a partial one counts as a whole: width 210 with
  // caps of 10 and segments of 20 gives room 190 and q = 10. A negative room is not rounded up, so
  // q stays at or below zero and the bar is treated as empty.
  const int32_t room = bw - R.width - L.width;
  int32_t q = room / S.width;
  if (room % S.width != 0 && room > 0) ++q;
  // From 98 percent on the bar counts as full: with q = 10, a value of 99 of 100 gives 9.9 as the
  // product, yet all 10 segments are drawn. At 50 of 100, k is 5.
  const int32_t k = percent >= 98 ? q : tmq_util_ClampedInt<int32_t>(q * ratio);
  auto empty_bar = [&] {
    if (has_picture(I) && I.picture != S.picture) put(I, bx + L.width - I.width / 2, by, window);
  };
  // Here the raw value is compared, not the percentage. A bar too coarse to show its first segment
  // still shows its left cap once the value passes 50.
  if (k == 0 && p->value > 50) {
    if (has_picture(L)) put(L, bx, by, window);
    return;
  }
  if (k <= 0) return empty_bar();
  int32_t x = bx;
  if (has_picture(L)) {
    put(L, bx, by, window);
    x = bx + L.width;
  }
  if (has_picture(S)) {
    const int32_t e = bx + bw - R.width;
    for (int32_t i = 0; i < k; ++i) {
      // The last segment of an uneven run is pulled back so that half of it lies under the right
      // cap. With width 205, caps of 10 and segments of 20 the tenth would start at 190, but e is
      // 195, so it starts at 185. The cap is drawn afterwards and covers the overlap.
      const int32_t at = x + S.width >= e + S.width / 2 ? e - S.width / 2 : x;
      put(S, at, by, window);
      x = at + S.width;
    }
  }
  // The right cap appears on a full run, or when the fill has come so close that the cap would
  // touch the bar's end. It is set against the right edge, and x moves to its left side for the
  // indicator.
  if (has_picture(R) && (k == q || x + R.width >= bx + bw)) {
    x = bx + bw - R.width;
    put(R, x, by, window);
  }
  // The indicator is centred on the end of the fill and held back at the right edge, so that its
  // full width stays within the bar.
  if (has_picture(I) && k >= 1 && k <= q) put(I, std::min(x - I.width / 2, bx + bw - I.width), by, window);
}

int32_t pb_Draw(TmqUiHandle h) {
  TmqProgressBar* p = PB(h);
  if (p == nullptr) return 0;
  const TmqWidget& w = p->widget;
  if ((w.state & TMQ_UI_VISIBLE) == 0) return 0;
  if ((w.image.flags & TMQ_UI_IMAGE_PICTURE) != 0)
    tmq_ui_DrawImage(nullptr, w.item.bounds.x, w.item.bounds.y, w.image.picture, w.windowId);
  draw_segments(p);
  return 1;
}

}  // namespace

int32_t tmq_ui_CreateProgressBar(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqProgressBarOps, TmqProgressBar>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqProgressBarOps* t = ops<TmqProgressBarOps>(h);
  t->images[0] = {copy_out<PB, &TmqProgressBar::images, 0>, copy_in<PB, &TmqProgressBar::images, 0>};
  t->images[1] = {copy_out<PB, &TmqProgressBar::images, 1>, copy_in<PB, &TmqProgressBar::images, 1>};
  t->images[2] = {copy_out<PB, &TmqProgressBar::images, 2>, copy_in<PB, &TmqProgressBar::images, 2>};
  t->images[3] = {copy_out<PB, &TmqProgressBar::images, 3>, copy_in<PB, &TmqProgressBar::images, 3>};
  t->GetBarValue = field_of<uint32_t, &TmqProgressBar::value>;
  t->SetBarValue = pb_SetBarValue;
  t->GetBarMax = field_of<uint32_t, &TmqProgressBar::maximum>;
  t->SetBarMax = set_marked<PB, &TmqProgressBar::maximum>;
  t->GetBarStyle = pb_GetBarStyle;
  t->SetBarStyle = set_marked<PB, &TmqProgressBar::style>;
  t->GetBarRect = copy_out<PB, &TmqProgressBar::barRect>;
  t->SetBarRect = copy_in<PB, &TmqProgressBar::barRect>;
  t->widget.item.SetBounds = pb_SetBounds;
  t->widget.Draw = pb_Draw;
  TmqProgressBar* p = PB(h);
  p->style = 1;
  p->maximum = kDefaultMaximum;
  // Record values are stored directly, without the limit SetBarValue applies, so a value may
  // exceed the maximum here and drawing treats it as full. A zero maximum is replaced by 100.
  if (rec->record != nullptr) {
    p->images[0] = read_image(rec->record + kBarLeftCap);
    p->images[1] = read_image(rec->record + kBarSegment);
    p->images[2] = read_image(rec->record + kBarRightCap);
    p->images[3] = read_image(rec->record + kBarIndicator);
    p->barRect = read_rect(rec->record + kBarRect);
    const ByteSpan s(rec->record, kRecordEnd);
    p->value = s.u32(kBarValue);
    p->maximum = s.u32(kBarMaximum) != 0 ? s.u32(kBarMaximum) : kDefaultMaximum;
    p->style = s.u8(kBarStyle);
  }
  return 0;
}
