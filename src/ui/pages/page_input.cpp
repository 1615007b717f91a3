// Input of a page: the page's own handler first, keys to the focused widget,
// touches hit-tested through the layers from the top with the press rules of
// the page manager's options (scaling, sticky press, list release).
#include "ui/model/ui_model.h"
#include "ui/pages/page.h"
#include "ui/pages/page_focus.h"
#include "ui/pages/page_manager.h"

namespace {

bool stored_point(const TmqPageData* d) { return d->pressX != TMQ_PAGE_NO_POINT || d->pressY != TMQ_PAGE_NO_POINT; }

int32_t enabled(TmqUiHandle w) { return tmq_ui_Ops(w)->IsEnabled(w); }

// A page under a manager is open while it is on the manager's stack; a page
// without one is the caller's.
bool still_open(TmqPageManager* m, TmqUiHandle page) {
  if (m == nullptr) return true;
  for (uint32_t i = 0; i < m->state.pageCount; ++i)
    if (m->state.pages[i] == page) return true;
  return false;
}

}  // namespace

TmqUiHandle tmq_ui_PageHitTest(TmqUiHandle page, int16_t x, int16_t y) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr) return nullptr;
  for (uint32_t i = tmq_ui_PageOps(page)->GetLayerCount(page); i-- > 0;) {
    const TmqPageLayer& l = d->layers[i];
    if (tmq_ui_Ops(l.layer)->IsVisible(l.layer) == 0) continue;
    for (uint32_t k = l.count; k-- > 0;) {
      TmqUiHandle w = l.widgets[k];
      // A caption or picture without handlers lets the touch through to the
      // widget it lies on.
      if (tmq_ui_IsDecoration(w) != 0) continue;
      // A list takes the touch itself: it finds the row and runs its select handler.
      if (TmqUiHandle hit = tmq_ui_Ops(w)->HitTest(w, x, y)) return tmq_ui_TypeOf(w) == TMQ_CTL_LIST_BOX ? w : hit;
    }
  }
  return nullptr;
}

int32_t tmq_ui_PageHandleTouch(TmqUiHandle page, int32_t state, const TmqUiEvent* event) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr || event == nullptr) return 0;
  TmqUiEvent e = *event;
  double sx = 1.0, sy = 1.0;
  if (tmq_ui_GetScale(d->manager, &sx, &sy) != 0) {
    e.x = static_cast<int16_t>(e.x / sx);
    e.y = static_cast<int16_t>(e.y / sy);
  }
  const bool sticky = tmq_ui_GetStickyPress(d->manager) != 0;
  switch (state) {
    case TMQ_UI_TOUCH_PRESS: {
      d->pressed = nullptr;
      TmqUiHandle w = tmq_ui_PageHitTest(page, e.x, e.y);
      if (w == nullptr || enabled(w) == 0) return 0;
      if (sticky) {
        d->pressX = e.x;
        d->pressY = e.y;
      }
      d->pressed = w;
      return tmq_ui_Ops(w)->HandleInput(w, &e);
    }
    case TMQ_UI_TOUCH_MOVE:
      if (d->pressed == nullptr) return 0;
      if (sticky && tmq_ui_TypeOf(d->pressed) == TMQ_CTL_IMAGE_BOX) {
        d->pressX = e.x;
        d->pressY = e.y;
      }
      return tmq_ui_Ops(d->pressed)->HandleInput(d->pressed, &e);
    case TMQ_UI_TOUCH_RELEASE: {
      TmqUiHandle pressed = d->pressed;
      if (pressed != nullptr) {
        if (sticky && stored_point(d)) {
          e.x = d->pressX;
          e.y = d->pressY;
        }
        if (tmq_ui_PageHitTest(page, e.x, e.y) == pressed && enabled(pressed) != 0) {
          d->pressed = nullptr;
          return tmq_ui_Ops(pressed)->HandleInput(pressed, &e);
        }
        const int32_t type = tmq_ui_TypeOf(pressed);
        if (type == TMQ_CTL_BLANK_AREA || (type == TMQ_CTL_LIST_BOX && tmq_ui_GetOption1(d->manager) != 0)) {
          d->pressed = nullptr;
          return tmq_ui_Ops(pressed)->HandleInput(pressed, &e);
        }
      }
      d->pressed = nullptr;
      return d->host.ops.ResetPressed(&d->host);
    }
    default:
      return 0;
  }
}

int32_t tmq_ui_PageHandleInput(TmqUiHandle page, const TmqUiEvent* event) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr || event == nullptr) return 0;
  if (d->descriptor.OnInput != nullptr) {
    TmqPageManager* manager = d->manager;
    const int32_t answer = d->descriptor.OnInput(page, event);
    // The handler may have closed its page (a back key): the page's memory
    // is then no longer its own, and the rest of the event has no page.
    if (!still_open(manager, page)) return answer == 1 ? 1 : 0;
    if (answer == 1) {
      d->pressed = nullptr;
      return 1;
    }
  }
  if (event->kind == TMQ_UI_EV_KEY) return tmq_ui_PageHandleKey(page, event->state, event);
  if (event->kind == TMQ_UI_EV_TOUCH) return tmq_ui_PageHandleTouch(page, event->state, event);
  return 0;
}
