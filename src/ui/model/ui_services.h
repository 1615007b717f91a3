// What the object model asks of the page manager and the platform: the direct
// input reader and its begin/end hooks for press tracking, the tick count, the
// press-repeat interval, the after-click hook, the touch point transform, the
// theme lookup of the selected UI package. The page manager fills the record;
// every member may be null, and the model then does without it. The model
// itself draws nothing: a widget's pixels come from its draw handler, and a
// repaint hands the drawn area to its control host's present callback.
#pragma once

#include <cstdint>

#include "ui/model/ui_types.h"

// The host's map view as a page's blank area drives it: its input, its
// drawing (0 drawn), whether it must be drawn again, and the drawing clip
// (null: the whole screen). Every member may be null.
struct TmqUiViewServices {
  int32_t (*handleInput)(const TmqUiEvent* event);
  int32_t (*draw)();
  int32_t (*needsRedraw)();
  int32_t (*setClip)(const TmqUiArea* area);
};

struct TmqUiServices {
  // Gives the next input event; 1 when it gave one.
  int32_t (*readInput)(TmqUiEvent* out);
  void (*beginModalInput)();
  void (*endModalInput)();
  uint32_t (*tickCount)();
  uint32_t pressInterval;  // ms between press-handler calls; 0: 200
  void (*afterClick)(TmqUiHandle widget);
  // Converts a directly read touch point to screen coordinates in place.
  void (*unscalePoint)(int16_t* x, int16_t* y);
  // Replaces a positive theme id by its day or night value; non-zero when mapped.
  int32_t (*mapThemedId)(uint32_t* id);
  // The page manager's options the controls draw and move by: the character
  // spacing of texts (pixels), the focus and checked highlights, key focus
  // mode, whether lists clamp their first item so that the last page is full.
  int32_t (*charSpacing)();
  int32_t (*focusHighlight)();
  int32_t (*checkedHighlight)();
  int32_t (*keyFocusMode)();
  int32_t (*fullLastPage)();
  // Draws picture `bitmap` (a UI bitmap number) at its own size with its
  // top-left corner at (x, y) into the window: 0 drawn, else not found. Sets
  // *opaque to 1 when the picture has no transparency. Null: nothing is drawn.
  int32_t (*drawPicture)(uint32_t bitmap, int32_t x, int32_t y, int32_t window, int32_t* opaque);
  // 1 when the point (relative to the picture's top-left corner) hits a
  // non-transparent pixel of the picture, or the picture has no transparency.
  int32_t (*pictureHit)(uint32_t bitmap, int32_t x, int32_t y);
  // The host's map view block, null when the host has none, and the page
  // manager's hook that may take a blank area's drawing over (non-zero: taken).
  const TmqUiViewServices* view;
  int32_t (*blankAreaDrawHook)(const TmqUiViewServices* view);
  // The platform's window timers: setTimer calls tick(id) every ms
  // milliseconds and gives a non-zero timer handle; null: no timers. The host
  // window owns the timers of text scrollers that were given no window.
  uintptr_t (*setTimer)(uintptr_t window, uintptr_t id, uint32_t ms, void (*tick)(uintptr_t id));
  void (*killTimer)(uintptr_t window, uintptr_t timer);
  uintptr_t (*hostWindow)();
  // What the map callouts are placed by: the page manager's screen area and
  // callout style, whether the top page draws on the alternate window and the
  // main window's id; the host's map view: a map point to a screen point (0
  // done, else outside the view), the map point at the view's centre and the
  // view's stored reference screen point (0 done). Every member may be null.
  int32_t (*screenArea)(TmqUiArea* out);
  int32_t (*calloutStyle)();
  int32_t (*topPageOnAlternate)();
  int32_t (*mainWindowId)();
  int32_t (*mapToScreen)(int32_t x, int32_t y, int32_t* sx, int32_t* sy);
  int32_t (*mapCentre)(int32_t* x, int32_t* y);
  int32_t (*mapReferencePoint)(int16_t* x, int16_t* y);
};

// The record the model uses (never null; all members null until set).
TmqUiServices* tmq_ui_Services();
void tmq_ui_SetServices(const TmqUiServices* services);  // null clears

uint32_t tmq_ui_GetPressInterval();  // 200 unless set
uint32_t tmq_ui_GetTickCount();      // 0 without a clock
void tmq_ui_BeginModalInput();
void tmq_ui_EndModalInput();
void tmq_ui_AfterClick(TmqUiHandle widget);
void tmq_ui_UnscalePoint(int16_t* x, int16_t* y);
int32_t tmq_ui_GetCharSpacing();       // 0 unless set
int32_t tmq_ui_GetFocusHighlight();    // 1 unless set
int32_t tmq_ui_GetCheckedHighlight();  // 1 unless set
int32_t tmq_ui_IsKeyFocusMode();       // 0 unless set
int32_t tmq_ui_GetFullLastPage();      // 1 unless set
