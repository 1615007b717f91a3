// The blank focusable area: a page's map viewport. It draws nothing itself;
// its drawing, its input and its need for redrawing belong to the host's map
// view block.
#include "ui/controls/class_support.h"
#include "ui/controls/control_host.h"

using namespace tmq_ui_class;

namespace {

const TmqUiViewServices* view() { return tmq_ui_Services()->view; }

bool shown(TmqUiHandle h) { return tmq_ui_Ops(h)->IsVisible(h) != 0; }

int32_t blank_IsDirty(TmqUiHandle h) {
  TmqWidget* w = tmq_ui_Widget(h);
  if (w == nullptr) return 0;
  if ((w->state & TMQ_UI_DIRTY) == 0) {
    const TmqUiViewServices* v = view();
    if (v != nullptr && v->needsRedraw != nullptr && v->needsRedraw() != 0) w->state |= TMQ_UI_DIRTY;
  }
  return (w->state & TMQ_UI_DIRTY) != 0 ? 1 : 0;
}

int32_t blank_HandleInput(TmqUiHandle h, const TmqUiEvent* e) {
  TmqWidget* w = tmq_ui_Widget(h);
  if (w == nullptr || e == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (!shown(h) || tmq_ui_Ops(h)->IsEnabled(h) == 0) return 0;
  const bool taking = (e->kind == TMQ_UI_EV_TOUCH && e->state == TMQ_UI_TOUCH_PRESS) ||
                      (e->kind == TMQ_UI_EV_FOCUS && e->state == TMQ_UI_FOCUS_GAINED);
  if (taking && w->owner != nullptr) w->owner->ops.SetFocus(w->owner, h);
  const TmqUiViewServices* v = view();
  if (v != nullptr && v->handleInput != nullptr) v->handleInput(e);
  return tmq_ui_HandleInputStandard(h, e);
}

int32_t blank_Draw(TmqUiHandle h) {
  if (tmq_ui_Widget(h) == nullptr || !shown(h)) return 0;
  const TmqUiViewServices* v = view();
  if (v == nullptr || v->draw == nullptr) return 1;
  return v->draw() == 0 ? 1 : 0;
}

// Draws the map view clipped to the area, unless the page manager's hook
// takes the drawing over; the area is clean afterwards either way.
int32_t blank_Refresh(TmqUiHandle h) {
  TmqWidget* w = tmq_ui_Widget(h);
  if (w == nullptr) return TMQ_UI_BAD_STATE;
  const TmqUiViewServices* v = view();
  const TmqUiServices* s = tmq_ui_Services();
  int32_t result = 1;
  if (s->blankAreaDrawHook == nullptr || s->blankAreaDrawHook(v) == 0) {
    TmqUiArea own{};
    tmq_ui_BoundsToArea(&w->item.bounds, &own);
    if (v != nullptr && v->setClip != nullptr) v->setClip(&own);
    result = blank_Draw(h);
    if (v != nullptr && v->setClip != nullptr) v->setClip(nullptr);
  }
  w->state &= ~TMQ_UI_DIRTY;
  return result;
}

}  // namespace

int32_t tmq_ui_CreateBlankArea(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqWidgetOps, TmqWidget>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqWidgetOps* t = tmq_ui_Ops(h);
  t->IsDirty = blank_IsDirty;
  t->HandleInput = blank_HandleInput;
  t->Draw = blank_Draw;
  t->Refresh = blank_Refresh;
  tmq_ui_SetOpaque(h, 0);
  return 0;
}
