// The page manager's and platform's services as the object model sees them.
#include "ui/model/ui_services.h"

namespace {

// Keeps the one services record and wraps its hooks so that callers need no null tests.
// tmq_ui_SetServices replaces the whole record by copy, so later changes to the caller's record
// have no effect, and null restores the defaults. Each wrapper tests its member on every call,
// then falls back to a fixed answer or does nothing.
TmqUiServices g_services{};

}  // namespace

TmqUiServices* tmq_ui_Services() { return &g_services; }

void tmq_ui_SetServices(const TmqUiServices* s) { g_services = s != nullptr ? *s : TmqUiServices{}; }

// An interval of 0 counts as unset, so it cannot be used to ask for no delay.
uint32_t tmq_ui_GetPressInterval() { return g_services.pressInterval != 0 ? g_services.pressInterval : 200; }

uint32_t tmq_ui_GetTickCount() { return g_services.tickCount != nullptr ? g_services.tickCount() : 0; }

void tmq_ui_BeginModalInput() {
  if (g_services.beginModalInput != nullptr) g_services.beginModalInput();
}

void tmq_ui_EndModalInput() {
  if (g_services.endModalInput != nullptr) g_services.endModalInput();
}

void tmq_ui_AfterClick(TmqUiHandle widget) {
  if (g_services.afterClick != nullptr) g_services.afterClick(widget);
}

// Without a transform the point is left as it was read.
void tmq_ui_UnscalePoint(int16_t* x, int16_t* y) {
  if (g_services.unscalePoint != nullptr && x != nullptr && y != nullptr) g_services.unscalePoint(x, y);
}

int32_t tmq_ui_GetCharSpacing() { return g_services.charSpacing != nullptr ? g_services.charSpacing() : 0; }

int32_t tmq_ui_GetFocusHighlight() { return g_services.focusHighlight != nullptr ? g_services.focusHighlight() : 1; }

int32_t tmq_ui_GetCheckedHighlight() {
  return g_services.checkedHighlight != nullptr ? g_services.checkedHighlight() : 1;
}

int32_t tmq_ui_GetFullLastPage() { return g_services.fullLastPage != nullptr ? g_services.fullLastPage() : 1; }

int32_t tmq_ui_IsKeyFocusMode() { return g_services.keyFocusMode != nullptr ? g_services.keyFocusMode() : 0; }
