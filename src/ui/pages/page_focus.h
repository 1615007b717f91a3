// Key focus navigation of a page. Directions: 1 up, 2 down, 4 left, 8 right,
// two bits a diagonal. Moves answer 1 when the focus moved (or a container
// moved it inside itself), 0 when no target was found.
#pragma once

#include <cstdint>

#include "ui/model/ui_types.h"

// A key event after the page's own handler: keys act on press.
int32_t tmq_ui_PageHandleKey(TmqUiHandle page, int32_t state, const TmqUiEvent* event);
TmqUiHandle tmq_ui_FindFirstFocus(TmqUiHandle page, int32_t wantBlankArea);
TmqUiHandle tmq_ui_GetFocusedBlankArea(TmqUiHandle page);
TmqUiHandle tmq_ui_GetFocusedRoot(TmqUiHandle page);
// Ordered in key focus mode, spatial otherwise; inside the focus scope while
// its layer is shown.
int32_t tmq_ui_PageMoveFocus(TmqUiHandle page, int32_t key, int32_t direction);
int32_t tmq_ui_MoveFocusSpatial(TmqUiHandle page, int32_t direction);
int32_t tmq_ui_MoveFocusOrdered(TmqUiHandle page, int32_t direction);
int32_t tmq_ui_MoveFocusByLink(TmqUiHandle page, TmqUiHandle from, int32_t direction, int32_t spatial);
int32_t tmq_ui_MoveFocusByIndex(TmqUiHandle page, TmqUiHandle from, int32_t direction);
int32_t tmq_ui_MoveFocusInScope(TmqUiHandle page, int32_t direction);
int32_t tmq_ui_MoveFocusInScopeOrdered(TmqUiHandle page, int32_t direction);
int32_t tmq_ui_AskRootToMoveFocus(TmqUiHandle widget, int32_t direction);
