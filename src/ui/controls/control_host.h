// The per-page control host: the page's arena from which its controls, text
// buffers and binding records are carved, and the page-wide state single
// controls need (focus holder, checked radio button of each group, current row
// of each list, present callback, creation and apply hooks, binding groups).
// Unlike a widget, the host is a table of six operations followed directly by
// its instance; word 0 is an operation.
#pragma once

#include <cstdint>

#include "ui/model/ui_types.h"

using TmqUiPresentFn = int32_t (*)(uintptr_t user, const TmqUiArea* area, int32_t flag);
// Non-zero with a non-null *out: that control replaces the factory's own.
using TmqUiCreateHookFn = int32_t (*)(TmqControlHost* host, const uint8_t* record, int32_t windowId, TmqUiHandle* out);
// Non-zero: the hook applied the record.
using TmqUiApplyHookFn = int32_t (*)(TmqControlHost* host, TmqUiHandle widget, const uint8_t* record);

struct TmqControlHostOps {
  int32_t (*SetFocus)(TmqControlHost* host, TmqUiHandle widget);                  // 0
  void* (*AllocText)(TmqControlHost* host, uint16_t* count);                      // 1
  uint32_t* (*AllocWords)(TmqControlHost* host, uint16_t count);                  // 2
  int32_t (*ResetPressed)(TmqControlHost* host);                                  // 3
  int32_t (*Present)(TmqControlHost* host, const TmqUiArea* area, int32_t flag);  // 4
  void* (*Alloc)(TmqControlHost* host, uint32_t size);                            // 5
};

// One node of the binding groups: a group (key, its pressable leader, its other
// members, the next group) or a member (widget, next member).
struct TmqBindingNode {
  uintptr_t key;
  TmqUiHandle widget;
  TmqBindingNode* members;
  TmqBindingNode* next;
};

constexpr int32_t TMQ_UI_HOST_LISTED = 4;  // checked radios, current rows

// Host flags.
constexpr uint32_t TMQ_UI_HOST_MARQUEE = 1u << 0;
constexpr uint32_t TMQ_UI_HOST_RUN_TIME = 1u << 1;
constexpr uint32_t TMQ_UI_HOST_BLANK_AREA = 1u << 2;
constexpr uint32_t TMQ_UI_HOST_LABEL25 = 1u << 3;

struct TmqControlHostData {
  uint8_t* arenaBase;
  uint32_t arenaSize;
  uint32_t arenaUsed;
  TmqUiHandle focus;
  uint16_t textSlots;        // 100 after initialisation
  uint16_t defaultCapacity;  // characters, 32 after initialisation
  uint32_t textUsed;         // bytes of the arena taken by text buffers
  TmqUiHandle checkedRadios[TMQ_UI_HOST_LISTED];
  int32_t checkedCount;
  TmqUiHandle currentRows[TMQ_UI_HOST_LISTED];
  int32_t currentCount;
  TmqUiPresentFn present;
  uintptr_t presentUser;
  uint32_t flags;
  TmqUiCreateHookFn createHook;
  TmqUiApplyHookFn applyHook;
  TmqBindingNode* groups;
  // The page's copy of its layout's data section (the layout texts) and the
  // section's offset in the layout: a record's text reference v lies at
  // layoutData + (v - layoutDataAt). Null outside a page built from a layout.
  const uint8_t* layoutData;
  uint32_t layoutDataAt;
  uint32_t layoutDataLength;
};

struct TmqControlHost {
  TmqControlHostOps ops;
  TmqControlHostData data;
};

inline TmqControlHostOps* tmq_ui_HostOps(TmqControlHost* host) { return &host->ops; }

int32_t tmq_ui_InitControlHost(TmqControlHost* host, void* arena, uint32_t size);
int32_t tmq_ui_InitHostData(TmqControlHost* host);
int32_t tmq_ui_SetHostArena(TmqControlHost* host, void* base, uint32_t size);
int32_t tmq_ui_GetHostData(TmqControlHost* host, TmqControlHostData** out);
void* tmq_ui_HostAlloc(TmqControlHost* host, uint32_t size);
void* tmq_ui_HeapAllocZeroed(uint32_t size);
void tmq_ui_HeapFree(void* block);
uint32_t tmq_ui_HostSpaceUsed(TmqControlHost* host);
uint16_t tmq_ui_GetDefaultTextCapacity(TmqControlHost* host);

TmqUiHandle tmq_ui_GetFocus(TmqControlHost* host);
int32_t tmq_ui_ClearFocus(TmqControlHost* host, TmqUiHandle widget);
int32_t tmq_ui_CheckRadio(TmqControlHost* host, TmqUiHandle radio);
int32_t tmq_ui_FindCheckedRadio(TmqControlHost* host, int32_t group);
int32_t tmq_ui_SetCurrentRow(TmqControlHost* host, TmqUiHandle row);
int32_t tmq_ui_FindCurrentRowIndex(TmqControlHost* host, TmqUiHandle row);
TmqUiHandle tmq_ui_FindCurrentRow(TmqControlHost* host, TmqUiHandle list);

int32_t tmq_ui_SetPresentCallback(TmqControlHost* host, TmqUiPresentFn fn);
int32_t tmq_ui_SetPresentUser(TmqControlHost* host, uintptr_t value);
int32_t tmq_ui_HasBlankArea(TmqControlHost* host);
int32_t tmq_ui_SetBlankAreaFlag(TmqControlHost* host, int32_t flag);
int32_t tmq_ui_HasLabel25(TmqControlHost* host);
int32_t tmq_ui_SetCreateHook(TmqControlHost* host, TmqUiCreateHookFn fn);
int32_t tmq_ui_CallCreateHook(TmqControlHost* host, const uint8_t* record, int32_t windowId, TmqUiHandle* out);
int32_t tmq_ui_SetApplyHook(TmqControlHost* host, TmqUiApplyHookFn fn);
int32_t tmq_ui_CallApplyHook(TmqControlHost* host, TmqUiHandle widget, const uint8_t* record);

TmqBindingNode* tmq_ui_AllocBindingNode(TmqControlHost* host);
int32_t tmq_ui_RegisterBinding(TmqControlHost* host, TmqUiHandle widget);
int32_t tmq_ui_ResolveBindings(TmqControlHost* host);

// Pages closed so far. A control whose handler may close its page (and with it
// the control's memory) compares the count before and after, and touches
// nothing of its own when it changed.
uint32_t tmq_ui_PagesClosed();
void tmq_ui_NotePageClosed();
