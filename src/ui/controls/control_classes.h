// The control classes as far as the factory and the layout application need
// them: each class's operations table (its own slots from 42 on), its instance
// and its create function. Slots a class fills later are declared as words and
// stay null until the class's own behaviour (drawing, input, lists, scrolling)
// is built; the slots the layout application and the control host call are
// filled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/model/ui_types.h"

using TmqUiImageGetFn = int32_t (*)(TmqUiHandle, TmqImageRef* out);
using TmqUiImageSetFn = int32_t (*)(TmqUiHandle, const TmqImageRef* image);
struct TmqUiImageSlots {
  TmqUiImageGetFn get;
  TmqUiImageSetFn set;
};

// ---- text element (labels, buttons and edit boxes with text) ----
struct TmqTextElement {
  TmqWidget widget;
  char16_t* text;
  uint16_t capacity;    // characters of the text buffer
  TmqUiArea insets;     // text area as insets inside the bounds
  uint8_t style[4];     // byte 2 is the font id
  uint32_t colours[4];  // normal, pressed, focused, disabled
  uint16_t align;
};
struct TmqTextElementOps {
  TmqWidgetOps widget;
  int32_t (*GetText)(TmqUiHandle, char16_t* buffer, uint32_t bytes);  // 42
  int32_t (*SetText)(TmqUiHandle, const char16_t* text);              // 43
  int32_t (*GetTextInsets)(TmqUiHandle, TmqUiArea* out);              // 44
  int32_t (*SetTextRect)(TmqUiHandle, const TmqUiArea* rect);         // 45
  int32_t (*GetTextStyle)(TmqUiHandle, uint8_t* out);                 // 46
  int32_t (*SetTextStyle)(TmqUiHandle, const uint8_t* style);         // 47
  struct {
    uint32_t (*get)(TmqUiHandle);
    int32_t (*set)(TmqUiHandle, uint32_t colour);
  } colours[4];                                          // 48-55
  uint32_t (*GetTextAlign)(TmqUiHandle);                 // 56
  int32_t (*SetTextAlign)(TmqUiHandle, uint16_t flags);  // 57
  int32_t (*GetTextLength)(TmqUiHandle);                 // 58
  int32_t (*ClearText)(TmqUiHandle);                     // 59
};
static_assert(sizeof(TmqTextElementOps) == 60 * sizeof(void*), "text element table has 60 words");

// ---- buttons ----
enum : int32_t { TMQ_UI_BUTTON_PRESSED = 1, TMQ_UI_BUTTON_RELEASED = 2, TMQ_UI_BUTTON_DISABLED = 3 };
struct TmqButton {
  TmqTextElement text;
  TmqImageRef focusImage;
  TmqImageRef pressedImage;
  TmqImageRef disabledImage;
  TmqUiClickFn stateHook;  // called after input changed the state
  uint8_t state;
  uint8_t hitMask;
};
struct TmqButtonOps {
  TmqTextElementOps text;
  TmqUiImageSlots focusImage;                        // 60, 61
  TmqUiImageSlots pressedImage;                      // 62, 63
  TmqUiImageSlots disabledImage;                     // 64, 65
  int32_t (*GetButtonState)(TmqUiHandle);            // 66
  int32_t (*SetHitMask)(TmqUiHandle, uint8_t mask);  // 67
};
static_assert(sizeof(TmqButtonOps) == 68 * sizeof(void*), "button table has 68 words");

// Check boxes and radio buttons.
struct TmqToggleButton {
  TmqButton button;
  TmqUiRect checkRect;
  TmqImageRef images[8];  // checked normal, focused, pressed, disabled; unchecked likewise
  int32_t checked;
};
struct TmqToggleButtonOps {
  TmqButtonOps button;
  int32_t (*GetCheckRect)(TmqUiHandle, TmqUiRect* out);         // 68
  int32_t (*SetCheckRect)(TmqUiHandle, const TmqUiRect* rect);  // 69
  TmqUiImageSlots images[8];                                    // 70-85
  int32_t (*GetChecked)(TmqUiHandle);                           // 86
  int32_t (*SetChecked)(TmqUiHandle, int32_t value);            // 87
};
struct TmqRadioButton {
  TmqToggleButton toggle;
  int32_t group;
};
struct TmqRadioButtonOps {
  TmqToggleButtonOps toggle;
  int32_t (*GetGroup)(TmqUiHandle);                 // 88
  int32_t (*SetGroup)(TmqUiHandle, int32_t group);  // 89
};
static_assert(sizeof(TmqRadioButtonOps) == 90 * sizeof(void*), "radio button table has 90 words");

// List-row state button: a button with the row's two layers and two more
// display states, 4 selected and 5 selected and focused.
enum : int32_t { TMQ_UI_ROW_SELECTED = 4, TMQ_UI_ROW_SELECTED_FOCUSED = 5 };
struct TmqStateButton {
  TmqButton button;
  TmqUiHandle firstChild;   // the row's content layer, drawn over the button
  TmqUiHandle secondChild;  // a further layer whose toggles follow the row
  int32_t firstValue;
  int32_t secondValue;
  TmqImageRef selectedImage;
  TmqImageRef selectedFocusedImage;
  TmqImageRef thirdImage;  // kept, not drawn
};
// A layer's walk over its widgets calls this for each while it returns non-zero.
using TmqUiRowWidgetFn = int32_t (*)(TmqUiHandle layer, TmqUiHandle widget, void* argument, void* layerInstance);
struct TmqStateButtonOps {
  TmqButtonOps button;
  int32_t (*GetFirstValue)(TmqUiHandle);                                          // 68
  TmqUiHandle (*GetFirstChild)(TmqUiHandle);                                      // 69
  int32_t (*GetSecondValue)(TmqUiHandle);                                         // 70
  TmqUiHandle (*GetSecondChild)(TmqUiHandle);                                     // 71
  int32_t (*ForEachRowWidget)(TmqUiHandle, TmqUiRowWidgetFn fn, void* argument);  // 72
};
static_assert(sizeof(TmqStateButtonOps) == 73 * sizeof(void*), "state button table has 73 words");

// ---- labels and edit box ----
struct TmqLabel {
  TmqTextElement text;
  TmqUiHandle scroller;   // the text scroller of a scrolling label (text mode 4)
  char16_t* highlight;    // keyword drawn in the highlight colour
  char16_t* second;       // a longer text holding the label's, searched for the keyword
  uint32_t borderColour;  // frame about the background
  int32_t borderWidth;
  uint32_t highlightColour;
  uint8_t highlightCapacity;
  uint8_t secondCapacity;
  uint8_t textMode;  // fitting mode 0-3 of the text routines, 4 scrolling
  uint8_t wrap;
  uint8_t labelFlag;
  uint8_t skipFirstMatch;
};
struct TmqLabelOps {
  TmqTextElementOps text;
  int32_t (*GetLabelBorder)(TmqUiHandle, uint32_t* colourAndWidth);                 // 60
  int32_t (*SetLabelBorder)(TmqUiHandle, uint32_t colour, int32_t width);           // 61
  int32_t (*GetTextMode)(TmqUiHandle);                                              // 62
  int32_t (*SetTextMode)(TmqUiHandle, int32_t mode);                                // 63
  int32_t (*GetTextWrap)(TmqUiHandle);                                              // 64
  int32_t (*SetTextWrap)(TmqUiHandle, int32_t flag);                                // 65
  int32_t (*StartScroll)(TmqUiHandle, int32_t window);                              // 66
  int32_t (*StopScroll)(TmqUiHandle);                                               // 67
  int32_t (*SetScrollPeriod)(TmqUiHandle, uint32_t period);                         // 68
  int32_t (*SetHighlight)(TmqUiHandle, const char16_t* keyword, uint32_t colour);   // 69
  int32_t (*SetHighlightEx)(TmqUiHandle, const char16_t* keyword, uint32_t colour,  // 70
                            const char16_t* second, int32_t skipFirst);             //
  int32_t (*GetLabelFlag)(TmqUiHandle);                                             // 71
  int32_t (*SetLabelFlag)(TmqUiHandle, int32_t flag);                               // 72
};
static_assert(sizeof(TmqLabelOps) == 73 * sizeof(void*), "label table has 73 words");
using TmqEditChangeFn = int32_t (*)(TmqUiHandle editBox);
struct TmqEditBox {
  TmqTextElement text;
  uint32_t borderColour;
  int32_t borderWidth;  // the background is drawn only when above 0
  uint8_t flags;        // bit 1: each character is drawn as "*"
  TmqEditChangeFn onChange;
};
constexpr uint8_t TMQ_UI_EDIT_MASKED = 1u << 1;
struct TmqEditBoxOps {
  TmqTextElementOps text;
  int32_t (*GetEditBorder)(TmqUiHandle, uint32_t* colourAndWidth);        // 60
  int32_t (*SetEditBorder)(TmqUiHandle, uint32_t colour, int32_t width);  // 61
  int32_t (*GetEditFlags)(TmqUiHandle);                                   // 62
  int32_t (*SetEditFlags)(TmqUiHandle, uint16_t flags);                   // 63
  TmqEditChangeFn (*GetChangeHandler)(TmqUiHandle);                       // 64
  int32_t (*SetChangeHandler)(TmqUiHandle, TmqEditChangeFn fn);           // 65
  int32_t (*AppendText)(TmqUiHandle, const char16_t* text);               // 66
  int32_t (*DeleteChars)(TmqUiHandle, uint16_t count);                    // 67
};
static_assert(sizeof(TmqEditBoxOps) == 68 * sizeof(void*), "edit box table has 68 words");
// Map callout: a label over the map at a map point (or a screen point), sized
// to its text and drawn as a bubble of a left cap, fill pieces, a pointer and
// a right cap.
constexpr uint32_t TMQ_UI_CALLOUT_FIXED = 1u << 0;          // the position is not recomputed for GetRect
constexpr uint32_t TMQ_UI_CALLOUT_SCREEN_ANCHOR = 1u << 1;  // anchor kind 1: a screen point
struct TmqLabel25 {
  TmqLabel label;
  TmqImageRef leftCap;
  TmqImageRef fill;
  TmqImageRef pointer;
  TmqImageRef rightCap;
  int32_t anchorX;
  int32_t anchorY;
  uint32_t flags;
  void* extra;  // kept for the page
};
struct TmqLabel25Ops {
  TmqLabelOps label;
  TmqUiImageSetFn SetCalloutLeftImage;                                      // 73
  TmqUiImageSetFn SetCalloutFillImage;                                      // 74
  TmqUiImageSetFn SetCalloutRightImage;                                     // 75
  TmqUiImageSetFn SetCalloutPointerImage;                                   // 76
  int32_t (*SetMapAnchor)(TmqUiHandle, int32_t x, int32_t y);               // 77
  int32_t (*SetCalloutExtra)(TmqUiHandle, void* extra);                     // 78
  int32_t (*SetAnchor)(TmqUiHandle, int32_t x, int32_t y, int32_t screen);  // 79
};
static_assert(sizeof(TmqLabel25Ops) == 80 * sizeof(void*), "map callout table has 80 words");
// Places the callout over its anchor: 1 placed, 0 when the anchor is outside
// the map view.
int32_t tmq_ui_PlaceLabel25(TmqUiHandle callout);
// The page manager's callout style (1: the pointer in the middle of the bubble).
int32_t tmq_ui_GetCalloutStyle();
constexpr uint8_t TMQ_UI_LABEL_SCROLLING = 4;  // the label's text mode with a text scroller
// Image label: a label with a button's display states, a picture and a text
// colour per state.
struct TmqImageLabel {
  TmqLabel label;
  TmqImageRef focusImage;
  TmqImageRef pressedImage;
  TmqImageRef disabledImage;
  TmqUiClickFn stateHook;
  uint8_t state;  // 0 normal, 1 pressed, 2 focused, 3 disabled
  uint8_t extraFlag;
};
struct TmqImageLabelOps {
  TmqLabelOps label;
  TmqUiImageSlots focusImage;                               // 73, 74
  TmqUiImageSlots pressedImage;                             // 75, 76
  TmqUiImageSlots disabledImage;                            // 77, 78
  int32_t (*GetLabelDisplayState)(TmqUiHandle);             // 79
  int32_t (*SetImageLabelFlag)(TmqUiHandle, uint8_t flag);  // 80
};
static_assert(sizeof(TmqImageLabelOps) == 81 * sizeof(void*), "image label table has 81 words");
// Text scroller: a named item with a 15-word table that moves the text of one
// label sideways on a timer while the text is wider than the label.
constexpr uint8_t TMQ_UI_SCROLL_STOPPED = 0, TMQ_UI_SCROLL_RUNNING = 1, TMQ_UI_SCROLL_PAUSED = 2;
constexpr uint8_t TMQ_UI_SCROLL_IDLE = 0, TMQ_UI_SCROLL_HOLDING = 1, TMQ_UI_SCROLL_FORWARD = 2, TMQ_UI_SCROLL_BACK = 3;
struct TmqMarquee {
  TmqUiItem item;
  TmqUiHandle label;    // the label whose text scrolls
  int32_t offset;       // pixels the text is shifted to the left
  uint32_t period;      // ms between ticks
  uint32_t hold;        // ms the holding phase lasts once timed
  uint32_t phaseStart;  // tick count at which the holding phase began
  TmqUiHandle self;     // the timer id
  uintptr_t timer;      // 0 when none
  uintptr_t window;     // the window that owns the timer
  uint8_t phase;
  uint8_t state;
};
struct TmqMarqueeOps {
  TmqUiItemOps item;
  int32_t (*ScrollerStart)(TmqUiHandle, uintptr_t window, TmqUiHandle label);  // 8
  void (*ScrollerStop)(TmqUiHandle);                                           // 9
  void (*ScrollerPause)(TmqUiHandle);                                          // 10
  void (*ScrollerResume)(TmqUiHandle);                                         // 11
  int32_t (*ScrollerGetState)(TmqUiHandle);                                    // 12
  void* unused13;                                                              // 13
  void (*ScrollerSetPeriod)(TmqUiHandle, uint32_t ms);                         // 14
};
static_assert(sizeof(TmqMarqueeOps) == 15 * sizeof(void*), "text scroller table has 15 words");
// 0 pause, 1 resume, 2 stop; other commands do nothing.
void tmq_ui_MarqueeCommand(TmqUiHandle scroller, int32_t command);
void tmq_ui_ConfigureMarquee(TmqUiHandle scroller, uintptr_t window, uint32_t period, uint32_t hold);
// Moves the scroller to the label (or restarts or resumes it on the same one).
void tmq_ui_AttachMarquee(TmqUiHandle scroller, TmqUiHandle label);
// The timer's callback; the id is the scroller's handle.
void tmq_ui_MarqueeTick(uintptr_t id);

// ---- image box and progress bar ----
struct TmqImageBox {
  TmqWidget widget;
  TmqImageRef secondImage;  // kept, not drawn
  uint8_t imageAlpha;
  TmqUiInputFn onPress;
  TmqUiInputFn onRelease;
  TmqUiInputFn onMove;
};
struct TmqImageBoxOps {
  TmqWidgetOps widget;
  TmqUiImageSlots picture;                                  // 42, 43
  int32_t (*GetImageAlpha)(TmqUiHandle);                    // 44
  int32_t (*SetImageAlpha)(TmqUiHandle, int32_t value);     // 45
  int32_t (*SetPressHandler)(TmqUiHandle, TmqUiInputFn);    // 46
  int32_t (*SetReleaseHandler)(TmqUiHandle, TmqUiInputFn);  // 47
  int32_t (*SetMoveHandler)(TmqUiHandle, TmqUiInputFn);     // 48
};
struct TmqProgressBar {
  TmqWidget widget;
  TmqImageRef images[4];  // left cap, segment, right cap, indicator
  uint32_t value;
  uint32_t maximum;
  uint8_t style;
  TmqUiRect barRect;
};
struct TmqProgressBarOps {
  TmqWidgetOps widget;
  TmqUiImageSlots images[4];                               // 42-49
  uint32_t (*GetBarValue)(TmqUiHandle);                    // 50
  int32_t (*SetBarValue)(TmqUiHandle, uint32_t value);     // 51
  uint32_t (*GetBarMax)(TmqUiHandle);                      // 52
  int32_t (*SetBarMax)(TmqUiHandle, uint32_t maximum);     // 53
  int32_t (*GetBarStyle)(TmqUiHandle);                     // 54
  int32_t (*SetBarStyle)(TmqUiHandle, uint8_t style);      // 55
  int32_t (*GetBarRect)(TmqUiHandle, TmqUiRect* out);      // 56
  int32_t (*SetBarRect)(TmqUiHandle, const TmqUiRect* r);  // 57
};

// Block sizes of the classes whose objects are embedded in composite controls.
constexpr uint32_t TMQ_UI_BUTTON_BLOCK = sizeof(TmqButtonOps) + sizeof(TmqButton);
constexpr uint32_t TMQ_UI_LABEL_BLOCK = sizeof(TmqLabelOps) + sizeof(TmqLabel);
constexpr uint32_t TMQ_UI_IMAGE_BOX_BLOCK = sizeof(TmqImageBoxOps) + sizeof(TmqImageBox);

// ---- item view and list box ----
using TmqUiCountFn = int32_t (*)();
// Fills the event with the next pending input; 1 when it did.
using TmqUiReaderFn = int32_t (*)(TmqUiEvent* out);
// Told of every scroll: user data, page index, page count, forward.
using TmqUiPageFn = int32_t (*)(uint32_t user, int32_t page, int32_t pages, int32_t forward);
struct TmqItemView {
  TmqWidget widget;
  alignas(void*) uint8_t upButton[TMQ_UI_BUTTON_BLOCK];
  alignas(void*) uint8_t downButton[TMQ_UI_BUTTON_BLOCK];
  alignas(void*) uint8_t track[TMQ_UI_LABEL_BLOCK];
  alignas(void*) uint8_t thumb[TMQ_UI_LABEL_BLOCK];
  int32_t firstIndex;  // the first shown item
  int32_t pageSize;    // items shown at once
  int32_t rowCapacity;
  uint16_t repeatInterval;  // ms between steps while a part is held
  uint16_t extraValue;
  int16_t downBottomOffset;   // the page-down button's bottom edge below the view's
  int16_t trackBottomOffset;  // the track's bottom edge below the view's
  TmqUiReaderFn reader;
  TmqUiCountFn countProvider;  // null: no items
  uint32_t flags;              // bit 0: the paging buttons are refreshed at the next draw
  TmqUiPageFn pageHandler;
};
struct TmqItemViewOps {
  TmqWidgetOps widget;
  int32_t (*GetFirstIndex)(TmqUiHandle);                      // 42
  int32_t (*SetFirstIndex)(TmqUiHandle, int32_t index);       // 43
  int32_t (*GetPageSize)(TmqUiHandle);                        // 44
  int32_t (*SetPageSize)(TmqUiHandle, int32_t size);          // 45
  TmqUiHandle (*GetPageUpButton)(TmqUiHandle);                // 46
  TmqUiHandle (*GetPageDownButton)(TmqUiHandle);              // 47
  TmqUiHandle (*GetThumb)(TmqUiHandle);                       // 48
  int32_t (*SetRepeatInterval)(TmqUiHandle, uint16_t ms);     // 49
  int32_t (*SetExtraValue)(TmqUiHandle, uint16_t value);      // 50
  int32_t (*SetInputReader)(TmqUiHandle, TmqUiReaderFn fn);   // 51
  int32_t (*SetCountProvider)(TmqUiHandle, TmqUiCountFn fn);  // 52
  int32_t (*GetRowCapacity)(TmqUiHandle);                     // 53
};
static_assert(sizeof(TmqItemViewOps) == 54 * sizeof(void*), "item view table has 54 words");
constexpr uint32_t TMQ_UI_ITEM_VIEW_BLOCK = sizeof(TmqItemViewOps) + sizeof(TmqItemView);
// The owner's items: how many there are and how a row shows one.
struct TmqListDataSource {
  TmqUiCountFn count;
  int32_t (*fill)(int32_t index, TmqUiHandle row);
  uintptr_t words[2];
};
using TmqListSelectFn = int32_t (*)(TmqUiHandle list, TmqUiHandle row, int32_t index);
using TmqListPartFn = int32_t (*)(TmqUiHandle list, TmqUiHandle part, int32_t kind);
// List flags.
constexpr uint32_t TMQ_UI_LIST_OPTION_BITS = 3u;
constexpr uint32_t TMQ_UI_LIST_SELECT_SHIFT = 2;
constexpr uint32_t TMQ_UI_LIST_FOCUS_APART = 1u << 4;  // the focused index does not follow the current one
constexpr uint32_t TMQ_UI_LIST_INNER = 1u << 5;        // touches, keys and focus go to the rows' widgets
struct TmqListBox {
  TmqWidget widget;
  alignas(void*) uint8_t view[TMQ_UI_ITEM_VIEW_BLOCK];
  uint8_t extra[4];
  uint16_t rowGap;
  uint16_t indentMode;
  uint32_t flags;
  int32_t current;  // -1 none
  int32_t focused;  // -1 none
  uint16_t shownRows;
  TmqListDataSource source;
  TmqListSelectFn onSelect;
  TmqListPartFn onPart;
  int16_t viewTop;            // the item view's y less the list's, at creation
  TmqUiHandle* rows;          // row widgets, one per row capacity
  uint16_t rowCount;          // rows built
  TmqUiHandle templateLayer;  // the content layer of the row template
  TmqUiHandle pressedRow;     // the row (or the item view) that took the last press
  TmqUiHandle pressedInner;   // the widget under that press inside the row
  TmqUiHandle scroller;       // the text scroller found in the rows' layers
};
struct TmqListBoxOps {
  TmqWidgetOps widget;
  uint16_t (*GetRowGap)(TmqUiHandle);                                                        // 42
  int32_t (*SetRowGap)(TmqUiHandle, uint16_t gap);                                           // 43
  uint16_t (*GetRowIndentMode)(TmqUiHandle);                                                 // 44
  int32_t (*SetRowIndentMode)(TmqUiHandle, uint16_t mode);                                   // 45
  int32_t (*GetExtraBytes)(TmqUiHandle, uint8_t* out);                                       // 46
  int32_t (*SetExtraBytes)(TmqUiHandle, const uint8_t* bytes);                               // 47
  int32_t (*GetOptionBits)(TmqUiHandle);                                                     // 48
  int32_t (*SetOptionBits)(TmqUiHandle, int32_t bits);                                       // 49
  int32_t (*GetCurrentIndex)(TmqUiHandle);                                                   // 50
  int32_t (*SetCurrentIndex)(TmqUiHandle, int32_t index);                                    // 51
  int32_t (*ShowIndex)(TmqUiHandle, int32_t index);                                          // 52
  int32_t (*SetDataSource)(TmqUiHandle, const TmqListDataSource*);                           // 53
  int32_t (*SetShownRows)(TmqUiHandle, uint16_t count);                                      // 54
  int32_t (*Reset)(TmqUiHandle);                                                             // 55
  TmqListSelectFn (*GetSelectHandler)(TmqUiHandle);                                          // 56
  int32_t (*SetSelectHandler)(TmqUiHandle, TmqListSelectFn fn);                              // 57
  void* own58[2];                                                                            // 58, 59
  int32_t (*SetPartHandler)(TmqUiHandle, TmqListPartFn fn);                                  // 60
  int32_t (*SetInputReader)(TmqUiHandle, TmqUiReaderFn fn);                                  // 61
  int32_t (*ConfigureMarquee)(TmqUiHandle, uintptr_t window, int32_t period, int32_t hold);  // 62
  TmqUiHandle (*GetItemView)(TmqUiHandle);                                                   // 63
  int32_t (*SetSelectMode)(TmqUiHandle, int32_t mode);                                       // 64
  int32_t (*SetInnerMode)(TmqUiHandle, int32_t flag);                                        // 65
  int32_t (*SetPageHandler)(TmqUiHandle, TmqUiPageFn fn);                                    // 66
};
static_assert(sizeof(TmqListBoxOps) == 67 * sizeof(void*), "list table has 67 words");

// ---- layer, dialog box, slider, areas, item strip ----
// A layer: its widgets in z-order (index 0 at the bottom).
constexpr uint32_t TMQ_UI_LAYER_OWNED = 1u << 16;
struct TmqLayer {
  TmqWidget widget;
  TmqUiHandle* children;
  uint16_t count;
  uint16_t capacity;
  uint32_t idWord;  // layer id in the low half, TMQ_UI_LAYER_OWNED
  TmqUiHandle ownerPage;
};
struct TmqLayerOps {
  TmqWidgetOps widget;
  int32_t (*GetWidgetCount)(TmqUiHandle);                                      // 42
  int32_t (*AddWidget)(TmqUiHandle, TmqUiHandle widget);                       // 43
  TmqUiHandle (*FindWidgetById)(TmqUiHandle, uint32_t userValue);              // 44
  TmqUiHandle (*FindWidgetByName)(TmqUiHandle, const char* name);              // 45
  TmqUiHandle (*GetWidget)(TmqUiHandle, int32_t index);                        // 46
  int32_t (*GetLayerId)(TmqUiHandle);                                          // 47
  int32_t (*ForEachWidget)(TmqUiHandle, TmqUiRowWidgetFn fn, void* argument);  // 48
  void* own49[7];                                                              // 49-55
};
struct TmqDialogBox {
  TmqWidget widget;
  alignas(void*) uint8_t title[TMQ_UI_LABEL_BLOCK];
  alignas(void*) uint8_t image[TMQ_UI_IMAGE_BOX_BLOCK];
  alignas(void*) uint8_t second[TMQ_UI_LABEL_BLOCK];
  alignas(void*) uint8_t third[TMQ_UI_LABEL_BLOCK];
  alignas(void*) uint8_t buttons[4][TMQ_UI_BUTTON_BLOCK];
  uint16_t mask;        // the last mask applied
  uint32_t extra;       // kept for the pages
  TmqUiHandle pressed;  // the button that took the last touch press
};
struct TmqDialogBoxOps {
  TmqWidgetOps widget;
  int32_t (*SetTitleText)(TmqUiHandle, const char16_t* text);                  // 42
  TmqUiHandle (*GetTitleLabel)(TmqUiHandle);                                   // 43
  int32_t (*SetTitleImageId)(TmqUiHandle, uint32_t bitmap);                    // 44
  int32_t (*SetSecondText)(TmqUiHandle, const char16_t* text);                 // 45
  TmqUiHandle (*GetSecondLabel)(TmqUiHandle);                                  // 46
  int32_t (*SetThirdText)(TmqUiHandle, const char16_t* text);                  // 47
  TmqUiHandle (*GetThirdLabel)(TmqUiHandle);                                   // 48
  TmqUiHandle (*GetButton)(TmqUiHandle, int32_t k);                            // 49
  int32_t (*SetButtonClickHandler)(TmqUiHandle, int32_t k, TmqUiClickFn fn);   // 50
  int32_t (*SetButtonImageIds)(TmqUiHandle, int32_t k, uint32_t firstBitmap);  // 51
  int32_t (*SetImageBoxImageId)(TmqUiHandle, uint32_t bitmap);                 // 52
  TmqUiHandle (*GetImageBox)(TmqUiHandle);                                     // 53
  int32_t (*SetElementMask)(TmqUiHandle, uint16_t mask);                       // 54
  int32_t (*SetExtraValue)(TmqUiHandle, uint32_t value);                       // 55
};
// The slider: a track with an embedded thumb button, a value in a range.
using TmqSliderReaderFn = int32_t (*)(TmqUiEvent* out);
using TmqSliderValueFn = int32_t (*)(TmqUiHandle slider, int32_t value);
struct TmqSlider {
  TmqWidget widget;
  alignas(void*) uint8_t thumb[TMQ_UI_BUTTON_BLOCK];
  int32_t minimum;
  int32_t maximum;
  int16_t startMargin;
  int16_t endMargin;
  int32_t value;
  uint16_t orientation;  // 1 horizontal, 2 vertical
  int32_t dragInterval;  // ms between drag steps
  TmqImageRef trackEnd;
  TmqImageRef trackFill;
  TmqImageRef trackThird;
  TmqSliderReaderFn reader;
  TmqSliderValueFn onChange;
  int32_t releaseValue;
};
struct TmqSliderOps {
  TmqWidgetOps widget;
  TmqUiHandle (*GetSliderThumb)(TmqUiHandle);                          // 42
  int32_t (*SetOrientation)(TmqUiHandle, int32_t orientation);         // 43
  int32_t (*GetOrientation)(TmqUiHandle);                              // 44
  int32_t (*SetRange)(TmqUiHandle, int32_t minimum, int32_t maximum);  // 45
  int32_t (*GetRangeMin)(TmqUiHandle);                                 // 46
  int32_t (*GetRangeMax)(TmqUiHandle);                                 // 47
  int32_t (*SetMargins)(TmqUiHandle, int16_t start, int16_t end);      // 48
  int32_t (*GetMarginStart)(TmqUiHandle);                              // 49
  int32_t (*GetMarginEnd)(TmqUiHandle);                                // 50
  int32_t (*SetSliderValue)(TmqUiHandle, int32_t value);               // 51
  int32_t (*GetSliderValue)(TmqUiHandle);                              // 52
  int32_t (*SetDragInterval)(TmqUiHandle, int32_t ms);                 // 53
  TmqUiImageSetFn SetTrackEndImage;                                    // 54
  TmqUiImageSetFn SetTrackFillImage;                                   // 55
  TmqUiImageSetFn SetTrackThirdImage;                                  // 56
  int32_t (*SetSliderInputReader)(TmqUiHandle, TmqSliderReaderFn);     // 57
  int32_t (*SetValueHandler)(TmqUiHandle, TmqSliderValueFn);           // 58
  TmqSliderValueFn (*GetValueHandler)(TmqUiHandle);                    // 59
};
static_assert(sizeof(TmqSliderOps) == 60 * sizeof(void*), "slider table has 60 words");
// Item strip: a background and a picture per state of its linked button.
struct TmqStripItem {
  uint32_t key;  // 0-3 the button states, 4 and 5 a list row's selected states
  TmqImageRef image;
};
struct TmqItemStrip {
  TmqWidget widget;
  uint32_t itemCount;
  TmqStripItem* items;  // itemCount items right behind the block
};
constexpr uint32_t TMQ_UI_STRIP_ITEM_SIZE = sizeof(TmqStripItem);
struct TmqItemStripOps {
  TmqWidgetOps widget;
  int32_t (*GetItemCount)(TmqUiHandle);                                           // 42
  int32_t (*GetItem)(TmqUiHandle, int32_t index, TmqStripItem* out);              // 43
  int32_t (*FindStateItem)(TmqUiHandle, int32_t state, TmqStripItem* out);        // 44
  int32_t (*SetStateItemImage)(TmqUiHandle, uint32_t key, const TmqImageRef* r);  // 45
};
static_assert(sizeof(TmqItemStripOps) == 46 * sizeof(void*), "item strip table has 46 words");
// A strip of itemCount empty items in the page arena (type 26), and a copy of
// a strip with its own items; null when the arena is full.
TmqUiHandle tmq_ui_CreateItemStripAtRunTime(TmqControlHost* host, uint32_t itemCount, int32_t windowId);
TmqUiHandle tmq_ui_CloneItemStrip(TmqUiHandle strip);
// A copy of a control in its arena that owns what its block holds of its own:
// an item strip's items, a slider's, item view's or dialog's embedded
// elements, and the texts of its text elements. Null when the arena is full.
TmqUiHandle tmq_ui_CloneControl(TmqUiHandle control);
// Whether the object is a text element (labels, buttons, edit boxes).
bool tmq_ui_IsTextElement(TmqUiHandle handle);
// Owner-drawn area: drawn by its draw handler, hit by its own function when set.
using TmqUiAreaHitFn = TmqUiHandle (*)(TmqUiHandle area, int16_t x, int16_t y);
struct TmqCustomArea {
  TmqWidget widget;
  void* data;
  TmqUiAreaHitFn hitTest;
  void* rectFn;  // kept null
};
struct TmqCustomAreaOps {
  TmqWidgetOps widget;
  int32_t (*SetAreaData)(TmqUiHandle, void* data);                // 42
  void* (*GetAreaData)(TmqUiHandle);                              // 43
  int32_t (*SetHitTestFunction)(TmqUiHandle, TmqUiAreaHitFn fn);  // 44
  void* own45;                                                    // 45
};
static_assert(sizeof(TmqCustomAreaOps) == 46 * sizeof(void*), "owner-drawn area table has 46 words");

// ---- create functions (creation record of every control) ----
int32_t tmq_ui_CreateTextElement(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateButton(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateRadioButton(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateCheckBox(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateStateButton(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateLabel(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateEditBox(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateLabel25(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateImageLabel(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateMarquee(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateImageBox(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateProgressBar(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateItemView(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateListBox(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateRunList(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateLayer(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateDialogBox(const TmqUiCreateRecord* record);
int32_t tmq_ui_GetDialogBoxData(TmqUiHandle dialog, TmqDialogBox** out);
// The dialog's focusable button with the wanted focus index, else the nearest
// beyond it in the direction; notes the lowest and highest indexes met.
TmqUiHandle tmq_ui_DialogFindFocusByIndex(TmqUiHandle dialog, int32_t wanted, int32_t direction, int32_t* lowest,
                                          TmqUiHandle* lowestButton, int32_t* highest, TmqUiHandle* highestButton);
// The dialog's focusable button nearest from the widget in the direction.
TmqUiHandle tmq_ui_DialogFindFocusByDirection(TmqUiHandle dialog, TmqUiHandle from, int32_t direction);
int32_t tmq_ui_CreateBlankArea(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateCustomArea(const TmqUiCreateRecord* record);
int32_t tmq_ui_CreateSlider(const TmqUiCreateRecord* record);
// The item count comes from the record (0 without one); see tmq_ui_ItemStripBlockSize.
int32_t tmq_ui_CreateItemStrip(const TmqUiCreateRecord* record);

// Block sizes (table and instance) by type id, for a record or none; 0 for
// type ids without a class.
uint32_t tmq_ui_ClassBlockSize(int32_t type, const uint8_t* record);
uint32_t tmq_ui_ItemStripBlockSize(uint32_t itemCount);
// The item count of an item strip record (uint32 at +96).
uint32_t tmq_ui_ItemStripRecordCount(const uint8_t* record);

// The button's drawing steps, its default state hook (a pressed or focused
// button takes the page's focus) and the slots the derived classes call.
int32_t tmq_ui_DrawButton(TmqUiHandle button);
int32_t tmq_ui_DrawButtonText(TmqUiHandle button);
int32_t tmq_ui_NotifyButtonState(TmqUiHandle button);
int32_t tmq_ui_ButtonHandleInput(TmqUiHandle button, const TmqUiEvent* event);
// A button's display state (0 normal, 1 pressed, 2 focused, 3 disabled)
// stepped by an input event, the state hook run when it handled the event,
// then the base input handling; with releaseToFocused a release leaves a
// pressed state focused.
int32_t tmq_ui_DisplayStateInput(TmqUiHandle widget, uint8_t* state, TmqUiClickFn hook, const TmqUiEvent* event,
                                 bool releaseToFocused);
// The button's drawing with the background image the picker chooses for the
// display state; *settled tells whether the drawn picture decides the opaque
// flag.
using TmqUiButtonImagePickFn = const TmqImageRef* (*)(TmqUiHandle button, bool* settled);
int32_t tmq_ui_DrawButtonWith(TmqUiHandle button, TmqUiButtonImagePickFn pick);
// The row's state hook: a pressed or focused row becomes its list's active row.
int32_t tmq_ui_NotifyRowState(TmqUiHandle row);
int32_t tmq_ui_DrawStateButton(TmqUiHandle row);
// The row's two layers, which the creating list sets right after creation (a
// record's 32-bit words cannot carry handles here).
int32_t tmq_ui_SetRowChildren(TmqUiHandle row, TmqUiHandle first, TmqUiHandle second);
// The check boxes and radio buttons of the row's two layers: unchecked with
// their press state cleared, or given the row's state (selected as normal,
// selected and focused as focused).
int32_t tmq_ui_ClearRowToggles(TmqUiHandle row);
int32_t tmq_ui_SyncRowToggles(TmqUiHandle row);
// A list's row was pressed or focused (0; nothing until the list's rows are built).
int32_t tmq_ui_ListActivateRow(TmqUiHandle list, TmqUiHandle row);
// The label's text colour: its normal colour, or the one of its linked
// button's state, the disabled colour when it is disabled; themed.
uint32_t tmq_ui_PickLabelColor(TmqUiHandle label);
int32_t tmq_ui_GetLabelData(TmqUiHandle label, TmqLabel** out);
int32_t tmq_ui_ClearLabelScroller(TmqUiHandle label);
// Steps of a label's drawing in text mode 4: its text in the box, then the
// scroller's start, resume or stop by the text's width and the linked button.
void tmq_ui_DrawLabelText(TmqUiHandle label, const TmqUiArea* box, uint32_t colour);
void tmq_ui_UpdateLabelScroll(TmqUiHandle label);
// The label's text in its text rectangle by its text mode, in the colour.
void tmq_ui_DrawLabelBody(TmqUiHandle label, uint32_t colour);
// A wide text's scroller runs for the label while lit (and the label is
// enabled) and stops when it is not.
void tmq_ui_FollowScrollState(TmqUiHandle label, bool lit);
// The scroller command (0 pause, 1 resume, 2 stop) for a scrolling label's
// scroller or a list box's; nothing for other widgets.
void tmq_ui_LabelScrollerCommand(TmqUiHandle widget, int32_t command);
int32_t tmq_ui_GetEditBoxData(TmqUiHandle editBox, TmqEditBox** out);
// The slider's thumb placed for a value (-1 for an empty range) and the value
// taken from a touch point; the track images.
int32_t tmq_ui_PlaceSliderThumb(TmqUiHandle slider, int32_t value);
int32_t tmq_ui_SliderValueFromPoint(TmqUiHandle slider, int32_t x, int32_t y);
TmqImageRef tmq_ui_GetTrackEndImage(TmqUiHandle slider);
TmqImageRef tmq_ui_GetTrackFillImage(TmqUiHandle slider);
TmqImageRef tmq_ui_GetTrackThirdImage(TmqUiHandle slider);
// A point inside a widget's bounds (visible or not).
bool tmq_ui_InBounds(TmqUiHandle widget, int32_t x, int32_t y);

// Helpers the host and the layout application use.
// The button classes: push button, radio button, check box and state button.
inline bool tmq_ui_IsButtonType(int32_t type) {
  return type == TMQ_CTL_BUTTON || type == TMQ_CTL_RADIO_BUTTON || type == TMQ_CTL_CHECK_BOX ||
         type == TMQ_CTL_STATE_BUTTON;
}
int32_t tmq_ui_GetButtonState(TmqUiHandle button);  // 0 for what is not a button
int32_t tmq_ui_SetButtonState(TmqUiHandle button, int32_t state);
int32_t tmq_ui_RadioGroup(TmqUiHandle radio);                        // slot 88; 0 for what is not a radio button
int32_t tmq_ui_SetToggleChecked(TmqUiHandle toggle, int32_t value);  // slot 87
// The item view's fourth element (the track label), which has no slot.
TmqUiHandle tmq_ui_ItemViewTrack(TmqUiHandle view);
// The item count (0 without a provider), the scroll to an index by whole
// clamped pages, whether the first or the last page is shown (1 also on a bad
// handle), and the paging buttons' enabled states for the shown page.
int32_t tmq_ui_ItemViewGetCount(TmqUiHandle view);
int32_t tmq_ui_ItemViewScrollTo(TmqUiHandle view, int32_t index);
int32_t tmq_ui_ItemViewAtFirstPage(TmqUiHandle view);
int32_t tmq_ui_ItemViewAtLastPage(TmqUiHandle view);
int32_t tmq_ui_ItemViewUpdateButtons(TmqUiHandle view);
int32_t tmq_ui_ItemViewSetPageHandler(TmqUiHandle view, TmqUiPageFn fn);
// The thumb's top and length on a track (top ty, height th) for the shown page.
struct TmqThumbPlace {
  int32_t top, length;
};
TmqThumbPlace tmq_ui_ItemViewThumbPlace(int32_t ty, int32_t th, int32_t count, int32_t first, int32_t page);
// The list's select mode (2: the select handler runs at the press, else at
// the release), whether its rows' widgets take input, its focused item.
int32_t tmq_ui_ListGetSelectMode(TmqUiHandle list);
int32_t tmq_ui_ListIsInnerMode(TmqUiHandle list);
int32_t tmq_ui_ListGetFocusedIndex(TmqUiHandle list);
// Clears the focused item (the page's focus moved elsewhere).
int32_t tmq_ui_ListClearFocus(TmqUiHandle list);
// Builds the list's rows from its record's first row template and that
// template's content layer (an owned layer of the page): one copy of the layer
// per row but the last, which uses the layer itself. 100002 without a record
// or layer, 100006 when a layer cannot be copied, 100005 when a row cannot be
// made.
int32_t tmq_ui_ListBuildRows(TmqUiHandle list, const uint8_t* record, TmqUiHandle templateLayer);
// The shown row standing for an item index, or null.
TmqUiHandle tmq_ui_ListRowOfIndex(TmqUiHandle list, int32_t index);
// Resets the shown rows' looks and toggles, empties and hides the rows past
// the last item and has the owner fill the others.
int32_t tmq_ui_ListRefreshRows(TmqUiHandle list);
// Whether an image box has its own touch press or move handler.
int32_t tmq_ui_ImageBoxHasOwnTouch(TmqUiHandle imageBox);
// Re-application of a layer's, a slider's and a list's own record parts; the
// classes' own rules go here when they are built (0 until then).
int32_t tmq_ui_LayerReapplyLayout(TmqUiHandle layer, const uint8_t* record);
// Layer functions the page and the list controls call.
int32_t tmq_ui_LayerSetOwned(TmqUiHandle layer, int32_t flag);
int32_t tmq_ui_LayerSetOwnerPage(TmqUiHandle layer, TmqUiHandle page);
// The layout's bounds for the layer; unlike SetBounds its widgets stay put.
// When they differ and the layer is one of a page's planes, the widgets below
// it are made focusable or not by its visibility as for SetVisible.
int32_t tmq_ui_LayerTakeRecordBounds(TmqUiHandle layer, const TmqUiRect* bounds);
// Before a new layout moves a plane: the widgets below its old rectangle
// become focusable again (only when the bounds differ).
int32_t tmq_ui_LayerNoteBoundsChange(TmqUiHandle layer, const TmqUiRect* bounds);
// Applies again the `count` control records of a layout blob starting at
// `first` to the layer's widgets of the same name and type (the host's apply
// hook first); the run ends at a record the blob cannot hold. 100001 without
// records or for count <= 0.
int32_t tmq_ui_LayerApplyRecords(TmqUiHandle layer, const uint8_t* blob, size_t size, size_t first, int32_t count);
// For every layer of the page below the given one whose rectangle meets it:
// the widgets wholly inside the given layer's rectangle get the focusable
// flag. A shown layer makes the widgets it covers unfocusable, a hidden one
// makes them focusable again.
void tmq_ui_SetFocusableUnder(TmqUiHandle page, TmqUiHandle layer, int32_t flag);
void tmq_ui_OnLayerVisibilityChanged(TmqUiHandle page, TmqUiHandle layer);
// What a layer's build notes for the page's first focus.
struct TmqLayerBuildNotes {
  TmqUiHandle firstPressable;  // the first button, toggle, list or list row built
  TmqUiHandle lowestFocus;     // the first widget with the lowest non-negative focus index
};
// Makes the layer's widgets from the `count` control records of a layout blob
// starting at `first`, in blob order: each through the host's creator (its
// hook first) with the layer's user data as window, marked dirty, appended and
// registered under its link value; a list's rows come from the page's layer
// its row template names. A record that creates nothing is skipped; 100002
// at a record the blob cannot hold, 100001 when the layer is full.
int32_t tmq_ui_LayerBuildWidgets(TmqUiHandle layer, TmqUiHandle page, const uint8_t* blob, size_t size, size_t first,
                                 uint32_t count, TmqLayerBuildNotes* notes);
// What the redraw walks note across a page's planes.
struct TmqLayerDirtyScan {
  int32_t alternate;         // in: the top page draws on the alternate window
  int32_t flags;             // in/out: 1 the map viewport changed, 2 a label variant changed
  TmqUiHandle blankArea;     // out: the changed map viewport
  TmqUiHandle labelVariant;  // out: the changed label variant (alternate window only)
};
// The changed widgets of a plane (every widget when the plane itself changed):
// their bounding area (1 when one was collected, else 0), or pushed onto the
// redraw chain (1 when the chain is not empty). A changed map viewport or
// label variant, or in the chain walk a changed widget covering the whole
// page, asks for a full redraw (2) unless the top page draws on the alternate
// window, where the viewport and the variant only set their flags.
int32_t tmq_ui_LayerDirtyBounds(TmqUiHandle layer, TmqUiArea* out, TmqLayerDirtyScan* scan);
int32_t tmq_ui_LayerCollectDirty(TmqUiHandle layer, TmqUiHandle* chain, TmqLayerDirtyScan* scan);
// Fills the target's redraw array (a count word, then as many handles as its
// chain length allows) with the plane's widgets from the top down that meet
// the target's area, marking them dirty; *found once the target itself was
// met. An opaque target, or an opaque widget above it covering the whole area
// (the target's dirty bit then cleared), ends the walk with *stop = 1.
// Returns the array's count; a null layer sets *stop and gives 0.
int32_t tmq_ui_LayerCollectOverlaps(TmqUiHandle layer, TmqUiHandle target, const TmqUiArea* rect, int32_t alternate,
                                    int32_t* stop, int32_t* found);
// A copy of the layer and its widgets in the layer's arena for list row
// `row` (-1: none): positive link values move up by (row + 1) million and are
// registered; with *focusBase >= 0 the focus indexes are renumbered from it
// (see tmq_ui_LayerOffsetFocus). Null when the copy fails.
TmqUiHandle tmq_ui_CloneLayer(TmqUiHandle layer, int32_t row, int32_t* focusBase, int32_t* highest);
// Adds the base to the layer's and its widgets' non-negative focus indexes;
// the base advances by one for each, *highest is the highest index given (-1 none).
int32_t tmq_ui_LayerOffsetFocus(TmqUiHandle layer, int32_t* focusBase, int32_t* highest);
int32_t tmq_ui_LayerSetWidgetsParent(TmqUiHandle layer, TmqUiHandle parent);
int32_t tmq_ui_LayerSetWidgetsLink(TmqUiHandle layer, uintptr_t value);
// Check boxes and radio buttons: unchecked with a pressed or focused state
// cleared, or all given one button state; from the top down.
int32_t tmq_ui_LayerClearToggles(TmqUiHandle layer);
int32_t tmq_ui_LayerSetTogglePress(TmqUiHandle layer, int32_t state);
// The first blank area (flag set), or the first other widget that takes focus.
TmqUiHandle tmq_ui_LayerFirstFocusable(TmqUiHandle layer, int32_t wantBlankArea);
int32_t tmq_ui_LayerSetFocusableInRect(TmqUiHandle layer, const TmqUiRect* rect, int32_t flag);
int32_t tmq_ui_LayerMarkDirtyInRect(TmqUiHandle layer, const TmqUiRect* rect);
int32_t tmq_ui_LayerRemoveRunTimeWidgets(TmqUiHandle layer);
// The layer's focus searches. By index (directions 1 up, 2 down, 4 left, 8
// right): exact, the widget with *index that takes the focus, following the
// links of those that do not; nearest, an equal index, else the nearest index
// below (up, left) or above (down, right) it, noting the lowest and highest
// indexes seen. 0 found (*index and *found updated), -1 none or hidden, 100001
// for a null layer, from widget or index -1. By direction: each candidate (a
// list's paging buttons and rows, a dialog's buttons) compared with
// tmq_ui_CompareFocusCandidate; 1 when one improved.
int32_t tmq_ui_LayerFindFocusByIndex(TmqUiHandle layer, TmqUiHandle from, int32_t* index, int32_t direction,
                                     TmqUiHandle* found, int32_t exact, int32_t* lowest, TmqUiHandle* lowestWidget,
                                     int32_t* highest, TmqUiHandle* highestWidget);
int32_t tmq_ui_LayerFindFocusByDirection(TmqUiHandle layer, TmqUiHandle from, int32_t direction, TmqUiHandle* best,
                                         double* bestDistance, TmqUiHandle* second, double* secondDistance);
// A list's paging buttons and shown rows offered to the same comparison.
int32_t tmq_ui_ListOfferFocusCandidates(TmqUiHandle list, TmqUiHandle from, int32_t direction, TmqUiHandle* best,
                                        double* bestDistance, TmqUiHandle* second, double* secondDistance);
// Text scrollers: the command (0 pause, 1 resume, 2 stop) for the layer's
// scrolling labels and list boxes; the scroller of the first scrolling label
// that has one; the first visible, enabled scrolling label.
void tmq_ui_LayerControlScrollers(TmqUiHandle layer, int32_t command);
TmqUiHandle tmq_ui_LayerFindScroller(TmqUiHandle layer);
TmqUiHandle tmq_ui_LayerFindScrollingLabel(TmqUiHandle layer);
// The list's text scroller: the command for it, and moving it to a row's
// scrolling label (100002 without a scroller) or to none.
void tmq_ui_ListMarqueeCommand(TmqUiHandle list, int32_t command);
int32_t tmq_ui_ListAttachMarquee(TmqUiHandle list, TmqUiHandle row);
int32_t tmq_ui_ListDetachMarquee(TmqUiHandle list);
int32_t tmq_ui_SliderReapplyLayout(TmqUiHandle slider, const uint8_t* record);
int32_t tmq_ui_ListReapplyRows(TmqUiHandle list, const uint8_t* record);
