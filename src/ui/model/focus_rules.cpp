// Which widgets take the key focus, which take touches, which are pressable,
// and the step of focus navigation that weighs one candidate.
#include <initializer_list>

#include "ui/model/ui_model.h"

namespace {

// Answers questions about one widget from its type id, state flags and handlers, and folds a walk
// over widgets into one focus choice. Instance fields are read directly, but visibility, enabled
// state and focus index are asked through the operations table, so a class's own slots decide
// them. tmq_ui_PickFocusCandidate handles one widget per call and keeps its progress in the
// caller's variables. The query pointer is the only state held here; while it is null, image boxes
// are judged by their click and input handlers.
TmqUiOwnTouchFn g_image_box_touch = nullptr;

bool type_in(int32_t type, std::initializer_list<int32_t> ids) {
  for (int32_t id : ids)
    if (id == type) return true;
  return false;
}

}  // namespace

void tmq_ui_SetImageBoxTouchQuery(TmqUiOwnTouchFn fn) { g_image_box_touch = fn; }

int32_t tmq_ui_IsPressable(TmqUiHandle h) {
  return type_in(tmq_ui_TypeOf(h), {TMQ_CTL_BUTTON, TMQ_CTL_RADIO_BUTTON, TMQ_CTL_CHECK_BOX, TMQ_CTL_STATE_BUTTON}) ? 1
                                                                                                                    : 0;
}

int32_t tmq_ui_IsFocusable(TmqUiHandle h) {
  TmqWidget* w = tmq_ui_Widget(h);
  if (w == nullptr) return 0;
  TmqWidgetOps* ops = tmq_ui_Ops(h);
  if (ops->IsVisible(h) == 0 || ops->IsEnabled(h) == 0 || (w->state & TMQ_UI_FOCUSABLE) == 0) return 0;
  return type_in(tmq_ui_TypeOf(h), {TMQ_CTL_BUTTON, TMQ_CTL_BLANK_AREA, TMQ_CTL_RADIO_BUTTON, TMQ_CTL_CHECK_BOX,
                                    TMQ_CTL_LIST_BOX, TMQ_CTL_STATE_BUTTON, TMQ_CTL_DIALOG_BOX, TMQ_CTL_SLIDER})
             ? 1
             : 0;
}

int32_t tmq_ui_IsActiveControlType(TmqUiHandle h) {
  return type_in(tmq_ui_TypeOf(h),
                 {TMQ_CTL_BUTTON, TMQ_CTL_RADIO_BUTTON, TMQ_CTL_CHECK_BOX, TMQ_CTL_LIST_BOX, TMQ_CTL_STATE_BUTTON})
             ? 1
             : 0;
}

int32_t tmq_ui_IsTouchTarget(TmqUiHandle h) {
  TmqWidget* w = tmq_ui_Widget(h);
  if (w == nullptr || tmq_ui_Ops(h)->IsVisible(h) == 0 || (w->state & TMQ_UI_FOCUSABLE) == 0) return 0;
  const int32_t type = tmq_ui_TypeOf(h);
  // This has to come before the handler test below, which would turn away an image box whose click
  // and input handlers are both null.
  if (type == TMQ_CTL_IMAGE_BOX && g_image_box_touch != nullptr && g_image_box_touch(h) != 0) return 1;
  if (type_in(type, {TMQ_CTL_LABEL, TMQ_CTL_IMAGE_BOX, TMQ_CTL_LABEL25, TMQ_CTL_ITEM_STRIP}) && w->click == nullptr &&
      w->input == nullptr)
    return 0;
  return 1;
}

int32_t tmq_ui_IsDecoration(TmqUiHandle h) {
  TmqWidget* w = tmq_ui_Widget(h);
  if (w == nullptr || w->click != nullptr || w->input != nullptr) return 0;
  const int32_t type = tmq_ui_TypeOf(h);
  if (type == TMQ_CTL_IMAGE_BOX && g_image_box_touch != nullptr && g_image_box_touch(h) != 0) return 0;
  return type_in(type, {TMQ_CTL_LABEL, TMQ_CTL_IMAGE_BOX, TMQ_CTL_LABEL25, TMQ_CTL_ITEM_STRIP}) ? 1 : 0;
}

int32_t tmq_ui_PickFocusCandidate(TmqUiHandle widget, int32_t* target, int32_t direction, TmqUiHandle* best,
                                  int32_t* minIndex, TmqUiHandle* minWidget, int32_t* maxIndex,
                                  TmqUiHandle* maxWidget) {
  if (best != nullptr) *best = nullptr;
  // A target of -1 ends the call before the minimum and maximum are touched.
  if (widget == nullptr || target == nullptr || *target == -1) return -1;
  const int32_t d = tmq_ui_Ops(widget)->GetFocusIndex(widget);
  if (d < 0 || tmq_ui_IsFocusable(widget) == 0) return -1;
  TmqUiHandle found = nullptr;
  if (d == *target) {
    found = widget;
  } else if ((direction == 1 || direction == 4) && d < *target) {
    found = widget;
    *target = d;
  } else if ((direction == 2 || direction == 8) && d > *target) {
    found = widget;
    *target = d;
  }
  if (best != nullptr) *best = found;
  // The extremes are updated even when the widget did not win. On equal indexes the earlier widget
  // stays.
  if (minIndex != nullptr && d < *minIndex) {
    *minIndex = d;
    if (minWidget != nullptr) *minWidget = widget;
  }
  if (maxIndex != nullptr && d > *maxIndex) {
    *maxIndex = d;
    if (maxWidget != nullptr) *maxWidget = widget;
  }
  return found != nullptr ? 0 : -1;
}
