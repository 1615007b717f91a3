// What the page manager reports to a scripted run's journal (pages opened and
// closed, touches and the control their hit test found) and the probes it
// answers (the page on top, a control's screen rectangle).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/model/ui_types.h"

struct TmqPageManager;

// "page_open" / "page_close" with the page's layout name.
void tmq_ui_JournalPage(const char* kind, TmqUiHandle page);
// "touch" for a touch that reaches the page on top: presses and releases
// always, moves only when the control under the point changes.
void tmq_ui_JournalTouch(TmqPageManager* manager, TmqUiHandle page, const TmqUiEvent* event);
// The page's layout name as UTF-8 ("" for null).
void tmq_ui_PageNameUtf8(TmqUiHandle item, char* out, size_t size);
// The screen rectangle of the page's widget of that name (the page manager's
// scaling and the main window's place applied): false when the page has no
// such widget or it or a container of it is hidden.
bool tmq_ui_ControlScreenRect(TmqUiHandle page, const char* name, int32_t rect[4]);
// Installs the top-page and control-rectangle probes of scripted runs.
void tmq_ui_InstallScriptProbes();
