// The owner-drawn area: a plain widget drawn by its draw handler, carrying a
// caller's pointer and, when set, its own hit-test function.
#include "ui/controls/class_support.h"

using namespace tmq_ui_class;

namespace {

TmqCustomArea* A(TmqUiHandle h) { return tmq_ui_TypeOf(h) == TMQ_CTL_CUSTOM_AREA ? inst<TmqCustomArea>(h) : nullptr; }

TmqUiHandle (*g_baseHitTest)(TmqUiHandle, int16_t, int16_t) = nullptr;

TmqUiHandle area_HitTest(TmqUiHandle h, int16_t x, int16_t y) {
  TmqCustomArea* a = A(h);
  if (a != nullptr && a->hitTest != nullptr) return a->hitTest(h, x, y);
  return g_baseHitTest != nullptr ? g_baseHitTest(h, x, y) : nullptr;
}

int32_t area_SetAreaData(TmqUiHandle h, void* data) {
  if (A(h) == nullptr) return TMQ_UI_BAD_STATE;
  A(h)->data = data;
  return 0;
}

void* area_GetAreaData(TmqUiHandle h) { return A(h) != nullptr ? A(h)->data : nullptr; }

int32_t area_SetHitTestFunction(TmqUiHandle h, TmqUiAreaHitFn fn) {
  if (A(h) == nullptr) return TMQ_UI_BAD_STATE;
  A(h)->hitTest = fn;
  return 0;
}

}  // namespace

int32_t tmq_ui_CreateCustomArea(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqCustomAreaOps, TmqCustomArea>(rec);
  if (r != 0) return r;
  TmqCustomAreaOps* t = ops<TmqCustomAreaOps>(static_cast<TmqUiHandle>(rec->table));
  g_baseHitTest = t->widget.HitTest;
  t->widget.HitTest = area_HitTest;
  t->SetAreaData = area_SetAreaData;
  t->GetAreaData = area_GetAreaData;
  t->SetHitTestFunction = area_SetHitTestFunction;
  return 0;
}
