// The records every object of the widget toolkit is built from: the handle and
// its operations tables, the named item and base widget instances, the input
// event, rectangles, image references, control type ids and status codes.
//
// A UI object is addressed by its handle, the address of its operations table.
// Word 0 of the table holds the address of the instance; word k holds the
// operation of slot k, which takes the handle first. A class extends its base by
// a longer table and a longer instance that begins with the base's instance.
// Objects made by the factory are one block: the table, then the instance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ui_event.h"

// Status codes of the toolkit (0 is success).
enum : int32_t {
  TMQ_UI_NULL_ARGUMENT = 100001,  // a required argument is null, or a length is not positive
  TMQ_UI_BAD_STATE = 100002,      // no instance, not in a state for the call, or the result did not fit
  TMQ_UI_BASE_FAILED = 100003,    // creating the base part of an object failed
  TMQ_UI_NULL_RECORD = 100004,    // the creation record is null
  TMQ_UI_BINDING_FULL = 100005,   // no room for a binding record
  TMQ_UI_ROW_FAILED = 100006,     // creating a list row failed
  TMQ_UI_NAME_EXISTS = 100007,    // a widget of that name already exists on the page
  TMQ_UI_PACKAGE_RANGE = 100008,  // a UI package index is out of range
  TMQ_UI_NO_PACKAGE = 100009,     // no UI package is registered
  TMQ_UI_PACKAGE_OPEN = 100010,   // opening a UI package file failed
};

// Control type ids (bits 0-6 of an item's type bits).
enum TmqControlType : int32_t {
  TMQ_CTL_BUTTON = 1,
  TMQ_CTL_RADIO_BUTTON = 2,
  TMQ_CTL_CHECK_BOX = 3,
  TMQ_CTL_LABEL = 4,
  TMQ_CTL_EDIT_BOX = 5,
  TMQ_CTL_IMAGE_BOX = 8,
  TMQ_CTL_LIST_BOX = 10,
  TMQ_CTL_PROGRESS_BAR = 11,
  TMQ_CTL_ITEM_VIEW = 12,
  TMQ_CTL_LAYER = 14,
  TMQ_CTL_DIALOG_BOX = 19,
  TMQ_CTL_PAGE = 20,
  TMQ_CTL_BLANK_AREA = 21,
  TMQ_CTL_CUSTOM_AREA = 23,
  TMQ_CTL_SLIDER = 24,
  TMQ_CTL_LABEL25 = 25,
  TMQ_CTL_ITEM_STRIP = 26,
  TMQ_CTL_STATE_BUTTON = 27,
  TMQ_CTL_MARQUEE = 28,
  TMQ_CTL_IMAGE_LABEL = 29,
  TMQ_CTL_RUN_LIST = 30,
};

// Type bits of an item.
constexpr uint32_t TMQ_UI_TYPE_ID_MASK = 0x7F;  // bits 0-6
constexpr uint32_t TMQ_UI_SUBTYPE_SHIFT = 7;    // bits 7-13
constexpr uint32_t TMQ_UI_SUBTYPE_MASK = 0x7F << 7;
constexpr uint32_t TMQ_UI_THEMED_BIT = 1u << 14;        // colour values are theme ids
constexpr uint32_t TMQ_UI_TYPE_RECORD_MASK = 0x3FFFFF;  // bits 0-21 taken from a layout record

// State flags of a widget.
constexpr uint32_t TMQ_UI_ALPHA_MASK = 0x7F;  // bits 0-6: 0 transparent .. 100 opaque
constexpr uint32_t TMQ_UI_VISIBLE = 1u << 7;
constexpr uint32_t TMQ_UI_ENABLED = 1u << 8;
constexpr uint32_t TMQ_UI_DIRTY = 1u << 9;
constexpr uint32_t TMQ_UI_FOCUSABLE = 1u << 10;
constexpr uint32_t TMQ_UI_ENGAGED = 1u << 11;
constexpr uint32_t TMQ_UI_FOCUS_WRAPS = 1u << 12;
constexpr uint32_t TMQ_UI_BINDING_KEY = 1u << 13;  // the binding word still holds the record's key

// Bounds (x, y, width, height) of an item.
struct TmqUiRect {
  int16_t x;
  int16_t y;
  int16_t width;
  int16_t height;
};

// An area: left, top, right, bottom, all inclusive.
struct TmqUiArea {
  int16_t left;
  int16_t top;
  int16_t right;
  int16_t bottom;
};

// Input event kinds and states.
enum : uint16_t { TMQ_UI_EV_KEY = 1, TMQ_UI_EV_TOUCH = 2, TMQ_UI_EV_FOCUS = 5 };
enum : uint16_t {
  TMQ_UI_KEY_DOWN = 1,
  TMQ_UI_KEY_UP = 2,
  TMQ_UI_TOUCH_PRESS = 1,
  TMQ_UI_TOUCH_RELEASE = 2,
  TMQ_UI_TOUCH_MOVE = 3,
  TMQ_UI_FOCUS_GAINED = 1,
  TMQ_UI_FOCUS_LOST = 2,
};

// An input event (core/ui_event.h): a key index for key events, a point in
// screen coordinates for touch events.

// Image reference of a widget. Handed about and compared as a whole.
constexpr uint16_t TMQ_UI_IMAGE_FILL = 1u << 0;     // the widget has a fill colour
constexpr uint16_t TMQ_UI_IMAGE_PICTURE = 1u << 1;  // the widget has a picture
struct TmqImageRef {
  uint16_t flags;
  uint16_t second;
  uint32_t fill;     // a theme id while the themed bit is set
  uint32_t picture;  // picture id
  uint32_t extra;
  uint16_t width;
  uint16_t height;
};
static_assert(sizeof(TmqImageRef) == 20, "TmqImageRef has no padding: it is compared byte by byte");

struct TmqUiItemOps;
// A UI object's handle: the address of its operations table.
using TmqUiHandle = TmqUiItemOps*;
struct TmqControlHost;

// Answers the byte size of the object's whole block (its table and instance).
using TmqUiSizeFn = uint32_t (*)(TmqUiHandle handle, const void* instance);

// Widget handlers.
using TmqUiClickFn = int32_t (*)(TmqUiHandle widget);
using TmqUiInputFn = int32_t (*)(TmqUiHandle widget, const TmqUiEvent* event);
using TmqUiDrawFn = int32_t (*)(TmqUiHandle widget);
using TmqUiPressFn = int32_t (*)(TmqUiHandle widget, int32_t* keep);
using TmqUiNotifyFn = int32_t (*)(TmqUiHandle widget, int32_t a, void* pointer, int32_t b, int32_t c);

// The named item's instance.
struct TmqUiItem {
  uint32_t userValue;  // copied from the first word of the layout record
  char name[32];       // NUL-terminated GBK text
  TmqUiRect bounds;    // window coordinates
  TmqUiSizeFn size;
  uint32_t typeBits;
};

// The base widget's instance: the named item, then the widget's own fields.
struct TmqWidget {
  TmqUiItem item;
  TmqControlHost* owner;  // the control host that built the widget
  TmqUiHandle parent;
  TmqImageRef image;
  int16_t focusIndex;     // negative: not in the focus order
  int16_t focusLinks[4];  // focus indexes of the neighbours left, right, above, below
  uint8_t opaque;         // 1 when the last picture drawn had no transparency
  uint32_t state;         // TMQ_UI_ALPHA_MASK, TMQ_UI_VISIBLE ...
  uint32_t userData;
  int32_t windowId;
  TmqUiHandle next;       // sibling chain
  uintptr_t* redrawList;  // a count, then that many handles
  uint32_t chainLength;
  uintptr_t binding;  // the binding key from the record, then the group's pressable widget
  TmqUiClickFn click;
  TmqUiInputFn input;
  TmqUiDrawFn draw;
  TmqUiPressFn press;
  TmqUiNotifyFn notify;
};

// Slots 1-7 of every object.
struct TmqUiItemOps {
  void* instance;                                               // 0
  uint32_t (*GetUserValue)(TmqUiHandle);                        // 1
  int32_t (*SetUserValue)(TmqUiHandle, uint32_t value);         // 2
  int32_t (*GetName)(TmqUiHandle, char* buffer, int16_t size);  // 3
  int32_t (*GetBounds)(TmqUiHandle, TmqUiRect* out);            // 4
  int32_t (*SetBounds)(TmqUiHandle, const TmqUiRect* bounds);   // 5
  int32_t (*GetType)(TmqUiHandle);                              // 6
  int32_t (*GetSubType)(TmqUiHandle);                           // 7
};
constexpr uint32_t TMQ_UI_ITEM_SLOTS = 8;

// Slots 8-41 of every widget (slot 5 is overridden in the item part).
struct TmqWidgetOps {
  TmqUiItemOps item;                                                      // 0-7
  int32_t (*IsVisible)(TmqUiHandle);                                      // 8
  int32_t (*SetVisible)(TmqUiHandle, int32_t flag);                       // 9
  int32_t (*IsEnabled)(TmqUiHandle);                                      // 10
  int32_t (*SetEnabled)(TmqUiHandle, int32_t flag);                       // 11
  int32_t (*IsDirty)(TmqUiHandle);                                        // 12
  int32_t (*SetDirty)(TmqUiHandle, int32_t flag);                         // 13
  int32_t (*GetFocusIndex)(TmqUiHandle);                                  // 14
  int32_t (*GetFocusLeft)(TmqUiHandle);                                   // 15
  int32_t (*GetFocusRight)(TmqUiHandle);                                  // 16
  int32_t (*GetFocusUp)(TmqUiHandle);                                     // 17
  int32_t (*GetFocusDown)(TmqUiHandle);                                   // 18
  int32_t (*GetAlpha)(TmqUiHandle);                                       // 19
  int32_t (*SetAlpha)(TmqUiHandle, int32_t alpha);                        // 20
  int32_t (*GetImageRef)(TmqUiHandle, TmqImageRef* out);                  // 21
  int32_t (*SetImageRef)(TmqUiHandle, const TmqImageRef* image);          // 22
  uint32_t (*GetUserData)(TmqUiHandle);                                   // 23
  int32_t (*SetUserData)(TmqUiHandle, uint32_t value);                    // 24
  int32_t (*GetWindowId)(TmqUiHandle);                                    // 25
  int32_t (*SetWindowId)(TmqUiHandle, int32_t window);                    // 26
  TmqUiClickFn (*GetClickHandler)(TmqUiHandle);                           // 27
  int32_t (*SetClickHandler)(TmqUiHandle, TmqUiClickFn fn);               // 28
  TmqUiInputFn (*GetInputHandler)(TmqUiHandle);                           // 29
  int32_t (*SetInputHandler)(TmqUiHandle, TmqUiInputFn fn);               // 30
  int32_t (*SetDrawHandler)(TmqUiHandle, TmqUiDrawFn fn);                 // 31
  TmqUiHandle (*HitTest)(TmqUiHandle, int16_t x, int16_t y);              // 32
  int32_t (*HandleInput)(TmqUiHandle, const TmqUiEvent* event);           // 33
  int32_t (*Draw)(TmqUiHandle);                                           // 34
  int32_t (*Refresh)(TmqUiHandle);                                        // 35
  TmqUiHandle (*GetParent)(TmqUiHandle);                                  // 36
  TmqUiArea* (*GetRect)(TmqUiHandle, TmqUiArea* out);                     // 37
  int32_t (*SetPressHandler)(TmqUiHandle, TmqUiPressFn fn);               // 38
  int32_t (*StepInnerFocus)(TmqUiHandle, TmqUiHandle from, int32_t dir);  // 39
  int32_t (*SetBinding)(TmqUiHandle, TmqUiHandle pressable);              // 40
  int32_t (*SetNotifyHandler)(TmqUiHandle, TmqUiNotifyFn fn);             // 41
};
constexpr uint32_t TMQ_UI_WIDGET_SLOTS = 42;
static_assert(sizeof(TmqUiItemOps) == TMQ_UI_ITEM_SLOTS * sizeof(void*), "item table has 8 words");
static_assert(sizeof(TmqWidgetOps) == TMQ_UI_WIDGET_SLOTS * sizeof(void*), "widget table has 42 words");

// The creation record handed to every create function.
struct TmqUiCreateRecord {
  TmqControlHost* owner;
  TmqUiHandle parent;
  void* table;            // the block's table
  const uint8_t* record;  // layout control record, or null
  void* instance;         // null: right behind the class's table
  int32_t windowId;
};

inline TmqWidgetOps* tmq_ui_Ops(TmqUiHandle h) { return reinterpret_cast<TmqWidgetOps*>(h); }
