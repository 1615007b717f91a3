// The image box: the widget's own picture and colour fill, an alpha that is
// kept, and three touch handlers that make it a free touch surface.
#include "ui/controls/class_support.h"
#include "ui/controls/draw_helpers.h"

using namespace tmq_ui_class;

namespace {

constexpr int32_t kSecondImage = 96;
constexpr uint32_t kOpaqueColour = 0xFF000000u;  // a fill whose top byte is 0xFF covers what lies under it

TmqImageBox* IB(TmqUiHandle h) { return inst<TmqImageBox>(h); }

int32_t ib_GetPicture(TmqUiHandle h, TmqImageRef* out) { return tmq_ui_Ops(h)->GetImageRef(h, out); }

// Unlike the base image setter it marks the parents too and keeps the opaque flag.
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

int32_t ib_HandleInput(TmqUiHandle h, const TmqUiEvent* e) {
  TmqImageBox* b = IB(h);
  if (b == nullptr || e == nullptr) return 0;
  const TmqWidget& w = b->widget;
  if ((w.state & TMQ_UI_VISIBLE) == 0 || (w.state & TMQ_UI_ENABLED) == 0) return 0;
  if (e->kind != TMQ_UI_EV_TOUCH) return tmq_ui_HandleInputStandard(h, e);
  switch (e->state) {
    case TMQ_UI_TOUCH_PRESS:
      return b->onPress != nullptr ? b->onPress(h, e) : tmq_ui_HandleInputStandard(h, e);
    case TMQ_UI_TOUCH_RELEASE:
      return b->onRelease != nullptr ? b->onRelease(h, e) : tmq_ui_HandleInputStandard(h, e);
    case TMQ_UI_TOUCH_MOVE:
      return b->onMove != nullptr ? b->onMove(h, e) : 0;
    default:
      return 0;
  }
}

int32_t ib_Draw(TmqUiHandle h) {
  TmqImageBox* b = IB(h);
  if (b == nullptr) return 0;
  TmqWidget& w = b->widget;
  if ((w.state & TMQ_UI_VISIBLE) == 0) return 0;
  if (w.draw != nullptr && w.draw(h) == 1) return 1;
  const TmqUiRect& r = w.item.bounds;
  if ((w.image.flags & TMQ_UI_IMAGE_PICTURE) != 0) tmq_ui_DrawImage(h, r.x, r.y, w.image.picture, w.windowId);
  if ((w.image.flags & TMQ_UI_IMAGE_FILL) != 0) {
    const TmqUiArea a = tmq_ui_AreaOf(r);
    tmq_ui_FillRect(a.left, a.top, a.right, a.bottom, 0, 0, tmq_ui_ThemedColour(h, w.image.fill), w.windowId);
  }
  return 1;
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
  t->SetPressHandler = set_field<IB, &TmqImageBox::onPress>;
  t->SetReleaseHandler = set_field<IB, &TmqImageBox::onRelease>;
  t->SetMoveHandler = set_field<IB, &TmqImageBox::onMove>;
  t->widget.HandleInput = ib_HandleInput;
  t->widget.Draw = ib_Draw;
  TmqImageBox* b = IB(h);
  b->imageAlpha = 100;
  if (rec->record != nullptr) {
    b->imageAlpha = ByteSpan(rec->record, tmq_layout::kHeaderSize).u8(tmq_layout::kAlpha);
    b->secondImage = read_image(rec->record + kSecondImage);
    if ((b->widget.image.flags & TMQ_UI_IMAGE_FILL) != 0 && (b->widget.image.fill & kOpaqueColour) == kOpaqueColour)
      b->widget.opaque = 1;
  }
  tmq_ui_SetImageBoxTouchQuery(tmq_ui_ImageBoxHasOwnTouch);
  return 0;
}

int32_t tmq_ui_ImageBoxHasOwnTouch(TmqUiHandle h) {
  if (tmq_ui_TypeOf(h) != TMQ_CTL_IMAGE_BOX) return 0;
  TmqImageBox* b = IB(h);
  return b->onPress != nullptr || b->onMove != nullptr ? 1 : 0;
}
