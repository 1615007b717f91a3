// The control factory: a control of any type id on a control host, from a
// layout control record or bare at run time, and the application of a control
// record to an existing control.
#pragma once

#include <cstdint>

#include "ui/controls/control_host.h"
#include "ui/model/ui_types.h"

// The new handle or null. With atRunTime the block comes from the engine heap,
// else from the host's arena. The record, when given, holds the whole record
// of its type (the caller checked it against its layout blob).
TmqUiHandle tmq_ui_CreateControl(TmqControlHost* host, int32_t type, const uint8_t* record, int32_t windowId,
                                 int32_t atRunTime);
TmqUiHandle tmq_ui_CreateControlAtRunTime(TmqControlHost* host, int32_t type, int32_t windowId);
TmqUiHandle tmq_ui_CreateFromLayout(TmqControlHost* host, int32_t type, const uint8_t* record, int32_t windowId);
TmqUiHandle tmq_ui_CreateLayerFromLayout(TmqControlHost* host, int32_t type, const uint8_t* record);
TmqUiHandle tmq_ui_CreateItemStripInArena(TmqControlHost* host, uint32_t itemCount, int32_t windowId);
int32_t tmq_ui_FreeRunTimeControl(TmqControlHost* host, TmqUiHandle handle);

int32_t tmq_ui_ApplyLayoutRecord(TmqControlHost* host, TmqUiHandle widget, const uint8_t* record);
int32_t tmq_ui_ApplyLayoutRecordHooked(TmqControlHost* host, TmqUiHandle widget, const uint8_t* record);
