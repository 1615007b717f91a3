// The UI object model: the named item and base widget, their operations,
// creation, input handling, focus and touch rules and area operations.
#pragma once

#include <cstdint>

#include "ui/model/ui_services.h"
#include "ui/model/ui_types.h"

// ---- named item ----
int32_t tmq_ui_InitItemOps(TmqUiItemOps* table);
int32_t tmq_ui_CreateItem(const TmqUiCreateRecord* record);
int32_t tmq_ui_InitItemData(TmqUiHandle handle, const uint8_t* layoutRecord);
int32_t tmq_ui_SetItemName(TmqUiHandle handle, const char* text, int32_t length);
int32_t tmq_ui_SetItemType(TmqUiHandle handle, int32_t id);
int32_t tmq_ui_SetItemSubType(TmqUiHandle handle, int32_t value);
int32_t tmq_ui_BoundsToArea(const TmqUiRect* bounds, TmqUiArea* out);
// The smallest area holding both *into and a, in *into.
void tmq_ui_JoinArea(TmqUiArea* into, const TmqUiArea& a);
// A widget's area as its rectangle slot answers it.
TmqUiArea tmq_ui_WidgetArea(TmqUiHandle widget);
// Whether that area holds (x, y), its edges included.
bool tmq_ui_WidgetAreaHolds(TmqUiHandle widget, int32_t x, int32_t y);
// The instance of a named item (null on a bad handle).
TmqUiItem* tmq_ui_Item(TmqUiHandle handle);
// The type id of any object; 0 on a bad handle.
int32_t tmq_ui_TypeOf(TmqUiHandle handle);

// ---- base widget ----
int32_t tmq_ui_InitWidgetOps(TmqWidgetOps* table);
int32_t tmq_ui_CreateWidgetBase(const TmqUiCreateRecord* record);
int32_t tmq_ui_InitWidgetData(TmqUiHandle handle, const uint8_t* layoutRecord);
int32_t tmq_ui_AttachWidget(const TmqUiCreateRecord* record);
int32_t tmq_ui_GetWidgetData(TmqUiHandle handle, TmqWidget** out);
// The instance of a widget (null on a bad handle).
TmqWidget* tmq_ui_Widget(TmqUiHandle handle);
// Block size of a bare item (8-word table) and of a bare widget (42 words).
uint32_t tmq_ui_ItemBlockSize(TmqUiHandle handle, const void* instance);
uint32_t tmq_ui_WidgetBlockSize(TmqUiHandle handle, const void* instance);

// Builds a reference from a 28-byte image source; 100001 for a null argument.
int32_t tmq_ui_LoadImageRef(const uint8_t* imageField, TmqImageRef* out);
TmqUiHandle tmq_ui_CloneWidget(TmqUiHandle handle);
int32_t tmq_ui_SetParent(TmqUiHandle handle, TmqUiHandle parent);
int32_t tmq_ui_SetFocusIndex(TmqUiHandle handle, int16_t index);
int32_t tmq_ui_Repaint(TmqUiHandle handle);
int32_t tmq_ui_ClearOpaque(TmqUiHandle handle);
int32_t tmq_ui_SetOpaque(TmqUiHandle handle, int32_t hasTransparency);
int32_t tmq_ui_IsTransparent(TmqUiHandle handle);

// Sibling chain and redraw list.
TmqUiHandle tmq_ui_GetNext(TmqUiHandle handle);
int32_t tmq_ui_SetNext(TmqUiHandle handle, TmqUiHandle next);
int32_t tmq_ui_PushFront(TmqUiHandle* head, TmqUiHandle handle);
int32_t tmq_ui_SetChainLength(TmqUiHandle handle, uint32_t length);
uint32_t tmq_ui_GetChainLength(TmqUiHandle handle);
int32_t tmq_ui_SetRedrawList(TmqUiHandle handle, uintptr_t* array);
int32_t tmq_ui_GetRedrawList(TmqUiHandle handle, uintptr_t** out);
uintptr_t tmq_ui_RedrawListCount(const uintptr_t* array);
uintptr_t* tmq_ui_RedrawListEnd(uintptr_t* array);
uintptr_t* tmq_ui_ClearWord(uintptr_t* p);

uintptr_t tmq_ui_GetBinding(TmqUiHandle handle);
// The widget the binding word names, or null while it still holds the layout
// record's key (a key no group resolved is never read as a handle).
TmqUiHandle tmq_ui_LinkedWidget(TmqUiHandle handle);
int32_t tmq_ui_IsPressable(TmqUiHandle handle);
int32_t tmq_ui_SetWidgetFocusable(TmqUiHandle handle, int32_t flag);
int32_t tmq_ui_IsWidgetFocusableFlag(TmqUiHandle handle);
int32_t tmq_ui_IsEngaged(TmqUiHandle handle);
int32_t tmq_ui_ToggleEngaged(TmqUiHandle handle);
int32_t tmq_ui_SetFocusWraps(TmqUiHandle handle, int32_t flag);
int32_t tmq_ui_GetFocusWraps(TmqUiHandle handle);
TmqUiHandle tmq_ui_GetRoot(TmqUiHandle handle);
// The container a widget sits in below its layer, or the widget itself.
TmqUiHandle tmq_ui_RootBelowLayer(TmqUiHandle handle);
int32_t tmq_ui_Notify(TmqUiHandle handle, int32_t a, void* pointer, int32_t b, int32_t c);
int32_t tmq_ui_ResolveThemedValue(TmqUiHandle handle, uint32_t* value);
int32_t tmq_ui_SetThemedColours(TmqUiHandle handle, int32_t flag);

// ---- focus and touch rules ----
int32_t tmq_ui_IsFocusable(TmqUiHandle handle);
int32_t tmq_ui_IsActiveControlType(TmqUiHandle handle);
int32_t tmq_ui_IsTouchTarget(TmqUiHandle handle);
// 1 for a label or picture that takes no touches (no handlers): a touch on it
// belongs to the widget below.
int32_t tmq_ui_IsDecoration(TmqUiHandle handle);
// Directions: 1 up, 2 down, 4 left, 8 right. 0 when the candidate became best.
int32_t tmq_ui_PickFocusCandidate(TmqUiHandle widget, int32_t* target, int32_t direction, TmqUiHandle* best,
                                  int32_t* minIndex, TmqUiHandle* minWidget, int32_t* maxIndex, TmqUiHandle* maxWidget);

// ---- key focus geometry (directions: 1 up, 2 down, 4 left, 8 right; two bits a diagonal) ----
inline constexpr double TMQ_UI_NO_FOCUS_DISTANCE = 1000000.0;  // no candidate yet
// The direction of a key index (2-5 the arrows, 9-12 the diagonals); 0 for other keys.
int32_t tmq_ui_KeyToDirection(int32_t key);
// The focus index a move looks for: the widget's link for the direction, or
// its index one lower (up, left) or higher (down, right).
int16_t tmq_ui_FocusTarget(TmqUiHandle widget, int32_t direction, int32_t useLinks);
// Rectangles (cut to the band between list rows), angle in degrees (90
// straight down) and centre distance of a candidate from the focused widget.
int32_t tmq_ui_FocusGeometry(TmqUiHandle from, TmqUiHandle candidate, TmqUiArea* rects, double* angle,
                             double* distance);
int32_t tmq_ui_DirectionBetween(TmqUiHandle from, TmqUiHandle candidate, int32_t direction, double* distance);
// 1 when the candidate became the best (its direction is the wanted one) or
// the second best (it shares a bit with it), each by the smaller distance.
int32_t tmq_ui_CompareFocusCandidate(TmqUiHandle from, TmqUiHandle candidate, int32_t direction, TmqUiHandle* best,
                                     double* bestDistance, TmqUiHandle* second, double* secondDistance);

// ---- input ----
int32_t tmq_ui_EventTriggerState(const TmqUiEvent* event);
// The standard input handling of slot 33 and the press tracking it runs.
int32_t tmq_ui_HandleInputStandard(TmqUiHandle handle, const TmqUiEvent* event);
int32_t tmq_ui_TrackPress(TmqUiHandle handle, const TmqUiEvent* press);
// Whether the image box (type 8) has its own touch press or move handler; the
// image box class installs the answer.
using TmqUiOwnTouchFn = int32_t (*)(TmqUiHandle imageBox);
void tmq_ui_SetImageBoxTouchQuery(TmqUiOwnTouchFn fn);

// ---- areas (left, top, right, bottom) ----
int32_t tmq_ui_RectToInsets(const TmqUiRect* bounds, TmqUiArea* area);
int32_t tmq_ui_IntersectAreas(const TmqUiArea* a, const TmqUiArea* b, TmqUiArea* out);
int32_t tmq_ui_AreaContains(const TmqUiArea* outer, const TmqUiArea* inner);
int32_t tmq_ui_SpanAreas(const TmqUiArea* a, const TmqUiArea* b, TmqUiArea* out);
