// The image box (a widget showing its picture, with its own alpha and touch
// handlers) and the progress bar (four bar images, value, maximum, bar area).
#include "ui/controls/class_support.h"

using namespace tmq_ui_class;

namespace {

// Progress bar record.
constexpr int32_t kBarLeftCap = 96;
constexpr int32_t kBarRightCap = 124;
constexpr int32_t kBarSegment = 152;
constexpr int32_t kBarIndicator = 180;
constexpr int32_t kBarRect = 216;

TmqImageBox* IB(TmqUiHandle h) { return inst<TmqImageBox>(h); }
TmqProgressBar* PB(TmqUiHandle h) { return inst<TmqProgressBar>(h); }

int32_t ib_GetPicture(TmqUiHandle h, TmqImageRef* out) { return tmq_ui_Ops(h)->GetImageRef(h, out); }

int32_t ib_SetPicture(TmqUiHandle h, const TmqImageRef* image) {
  TmqImageBox* b = IB(h);
  if (image == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (b == nullptr) return TMQ_UI_BAD_STATE;
  set_marking(h, b->widget.image, *image);
  if ((image->flags & TMQ_UI_IMAGE_FILL) != 0) tmq_ui_SetThemedColours(h, 0);
  return 0;
}

int32_t ib_GetImageAlpha(TmqUiHandle h) {
  TmqImageBox* b = IB(h);
  return b != nullptr ? b->imageAlpha : 100;
}

int32_t ib_SetImageAlpha(TmqUiHandle h, int32_t value) {
  TmqImageBox* b = IB(h);
  if (b == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, b->imageAlpha, static_cast<uint8_t>(value));
}

template <TmqUiInputFn TmqImageBox::*field>
int32_t ib_SetHandler(TmqUiHandle h, TmqUiInputFn fn) {
  TmqImageBox* b = IB(h);
  if (b == nullptr) return TMQ_UI_BAD_STATE;
  b->*field = fn;
  return 0;
}

template <int K>
int32_t pb_GetImage(TmqUiHandle h, TmqImageRef* out) {
  TmqProgressBar* p = PB(h);
  if (out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (p == nullptr) return TMQ_UI_BAD_STATE;
  *out = p->images[K];
  return 0;
}

template <int K>
int32_t pb_SetImage(TmqUiHandle h, const TmqImageRef* image) {
  TmqProgressBar* p = PB(h);
  if (image == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (p == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, p->images[K], *image);
}

uint32_t pb_GetBarValue(TmqUiHandle h) {
  TmqProgressBar* p = PB(h);
  return p != nullptr ? p->value : 0;
}

int32_t pb_SetBarValue(TmqUiHandle h, uint32_t value) {
  TmqProgressBar* p = PB(h);
  if (p == nullptr) return TMQ_UI_BAD_STATE;
  if (value == p->value) return 0;
  return set_marking(h, p->value, value < p->maximum ? value : p->maximum);
}

uint32_t pb_GetBarMax(TmqUiHandle h) {
  TmqProgressBar* p = PB(h);
  return p != nullptr ? p->maximum : 0;
}

int32_t pb_SetBarMax(TmqUiHandle h, uint32_t maximum) {
  TmqProgressBar* p = PB(h);
  if (p == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, p->maximum, maximum);
}

int32_t pb_GetBarStyle(TmqUiHandle h) {
  TmqProgressBar* p = PB(h);
  return p != nullptr ? p->style : 1;
}

int32_t pb_SetBarStyle(TmqUiHandle h, uint8_t style) {
  TmqProgressBar* p = PB(h);
  if (p == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, p->style, style);
}

int32_t pb_GetBarRect(TmqUiHandle h, TmqUiRect* out) {
  TmqProgressBar* p = PB(h);
  if (out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (p == nullptr) return TMQ_UI_BAD_STATE;
  *out = p->barRect;
  return 0;
}

int32_t pb_SetBarRect(TmqUiHandle h, const TmqUiRect* r) {
  TmqProgressBar* p = PB(h);
  if (r == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (p == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, p->barRect, *r);
}

}  // namespace

int32_t tmq_ui_CreateImageBox(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqImageBoxOps, TmqImageBox>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqImageBoxOps* t = ops<TmqImageBoxOps>(h);
  t->picture = {ib_GetPicture, ib_SetPicture};
  t->GetImageAlpha = ib_GetImageAlpha;
  t->SetImageAlpha = ib_SetImageAlpha;
  t->SetPressHandler = ib_SetHandler<&TmqImageBox::onPress>;
  t->SetReleaseHandler = ib_SetHandler<&TmqImageBox::onRelease>;
  t->SetMoveHandler = ib_SetHandler<&TmqImageBox::onMove>;
  IB(h)->imageAlpha = 100;
  tmq_ui_SetImageBoxTouchQuery(tmq_ui_ImageBoxHasOwnTouch);
  return 0;
}

int32_t tmq_ui_ImageBoxHasOwnTouch(TmqUiHandle h) {
  if (tmq_ui_TypeOf(h) != TMQ_CTL_IMAGE_BOX) return 0;
  TmqImageBox* b = IB(h);
  return b->onPress != nullptr || b->onMove != nullptr ? 1 : 0;
}

int32_t tmq_ui_CreateProgressBar(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqProgressBarOps, TmqProgressBar>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqProgressBarOps* t = ops<TmqProgressBarOps>(h);
  t->images[0] = {pb_GetImage<0>, pb_SetImage<0>};
  t->images[1] = {pb_GetImage<1>, pb_SetImage<1>};
  t->images[2] = {pb_GetImage<2>, pb_SetImage<2>};
  t->images[3] = {pb_GetImage<3>, pb_SetImage<3>};
  t->GetBarValue = pb_GetBarValue;
  t->SetBarValue = pb_SetBarValue;
  t->GetBarMax = pb_GetBarMax;
  t->SetBarMax = pb_SetBarMax;
  t->GetBarStyle = pb_GetBarStyle;
  t->SetBarStyle = pb_SetBarStyle;
  t->GetBarRect = pb_GetBarRect;
  t->SetBarRect = pb_SetBarRect;
  TmqProgressBar* p = PB(h);
  p->style = 1;
  if (rec->record != nullptr) {
    p->images[0] = read_image(rec->record + kBarLeftCap);
    p->images[1] = read_image(rec->record + kBarSegment);
    p->images[2] = read_image(rec->record + kBarRightCap);
    p->images[3] = read_image(rec->record + kBarIndicator);
    p->barRect = read_rect(rec->record + kBarRect);
  }
  return 0;
}
