// The standard input handling of a widget: keys and touch releases run the
// click handler, a touch press runs press tracking (a nested input loop that
// repeats the press handler while the finger stays on the widget), and a
// repaint draws the widget's root area and presents it.
#include "ui/controls/control_host.h"
#include "ui/model/ui_model.h"

int32_t tmq_ui_EventTriggerState(const TmqUiEvent* e) {
  if (e == nullptr) return 2;
  if (e->kind == TMQ_UI_EV_KEY || e->kind == TMQ_UI_EV_TOUCH) return e->trigger != 0 ? e->trigger : 2;
  return 2;
}

int32_t tmq_ui_Repaint(TmqUiHandle h) {
  TmqWidget* w = tmq_ui_Widget(h);
  if (w == nullptr || w->owner == nullptr) return TMQ_UI_BAD_STATE;
  TmqUiHandle target = w->parent != nullptr ? w->parent : h;
  TmqUiRect b;
  TmqUiArea area;
  const TmqUiArea* a = nullptr;
  if (tmq_ui_Ops(target)->item.GetBounds(target, &b) == 0) {
    tmq_ui_BoundsToArea(&b, &area);
    a = &area;
  }
  if (tmq_ui_Ops(target)->Draw(target) == 1) return tmq_ui_HostOps(w->owner)->Present(w->owner, a, 0);
  return 0;
}

int32_t tmq_ui_TrackPress(TmqUiHandle h, const TmqUiEvent* press) {
  TmqWidget* w = tmq_ui_Widget(h);
  TmqUiServices* s = tmq_ui_Services();
  if (w == nullptr || press == nullptr || w->press == nullptr || s->readInput == nullptr) return 0;
  TmqUiEvent current = *press;
  tmq_ui_Repaint(h);
  tmq_ui_BeginModalInput();
  uint32_t start = tmq_ui_GetTickCount();
  for (;;) {
    TmqUiEvent next{};
    if (s->readInput(&next) == 1) {
      if (next.kind == TMQ_UI_EV_TOUCH) tmq_ui_UnscalePoint(&next.x, &next.y);
      current = next;
    }
    if (current.kind == TMQ_UI_EV_TOUCH && current.state == TMQ_UI_TOUCH_RELEASE) {
      tmq_ui_EndModalInput();
      return tmq_ui_Ops(h)->HandleInput(h, &current);
    }
    if (tmq_ui_Ops(h)->HitTest(h, current.x, current.y) != h) {
      tmq_ui_EndModalInput();
      return 0;
    }
    const uint32_t now = tmq_ui_GetTickCount();
    if (now - start <= tmq_ui_GetPressInterval()) continue;
    int32_t keep = 0;
    const int32_t result = w->press(h, &keep);
    if (keep == 0) {
      tmq_ui_EndModalInput();
      return result;
    }
    start = now;
  }
}

int32_t tmq_ui_HandleInputStandard(TmqUiHandle h, const TmqUiEvent* e) {
  TmqWidget* w = tmq_ui_Widget(h);
  if (h == nullptr || e == nullptr) return 0;
  if (w != nullptr && w->input != nullptr) return w->input(h, e);
  if (w == nullptr) return 0;
  if (e->kind == TMQ_UI_EV_KEY) {
    if ((e->state == TMQ_UI_KEY_DOWN || e->state == TMQ_UI_KEY_UP) && w->click != nullptr) return w->click(h);
    return 0;
  }
  if (e->kind == TMQ_UI_EV_TOUCH && e->state == TMQ_UI_TOUCH_PRESS) return tmq_ui_TrackPress(h, e);
  if (e->kind == TMQ_UI_EV_TOUCH && e->state == TMQ_UI_TOUCH_RELEASE) {
    const int32_t result = w->click != nullptr ? w->click(h) : 0;
    tmq_ui_AfterClick(h);
    return result;
  }
  return 0;
}
