// The four input methods of the search pages with their keyboard layers, the
// input-method and sort selectors with their arrows, and the first steps of
// every input page's OnInput and OnBeforeDraw.
#pragma once

#include <cstdint>

#include "core/ui_event.h"

namespace hmi_kb {
// Keyboard layers.
inline constexpr uint32_t kMethodSelector = 2013021, kSortSelector = 2013022;
inline constexpr uint32_t kLettersLayer = 2013023, kLetters1Layer = 2013024, kDigitsLayer = 2013025;
inline constexpr uint32_t kStrokesLayer = 2013026, kHandwritingLayer = 2013027;
// Widgets.
inline constexpr uint32_t kSearchTouch = 2012223, kHwTouch = 2012224;  // touch areas over the boxes
inline constexpr uint32_t kOkButton = 2012265, kPad = 2012266;
inline constexpr uint32_t kSortSuggested = 2012268, kSortDistance = 2012269, kSortBackground = 2012270;
inline constexpr uint32_t kRadioDigits = 2012271, kRadioStrokes = 2012272, kRadioPinyin = 2012273;
inline constexpr uint32_t kRadioHandwriting = 2012274, kMethodBackground = 2012275;
inline constexpr uint32_t kResultList = 2012276, kSortButton = 2012277, kMethodButton = 2012278;
inline constexpr uint32_t kSortArrow = 2012281, kMethodArrow = 2012282;
// Pictures.
inline constexpr uint32_t kIconDigits = 50400, kIconStrokes = 50410, kIconPinyin = 50420, kIconHandwriting = 50430;
inline constexpr uint32_t kIconSuggested = 50290, kIconDistance = 50300;
inline constexpr uint32_t kArrowOpen = 50370, kArrowClosed = 50360, kArrowOpenAlt = 50373, kArrowClosedAlt = 50363;
inline constexpr int kNoKeyboard = 4;
// Which arrows tmq_hmi_SetSortIcons sets.
enum Arrows : int32_t { kMethodArrows = 0, kSortArrows = 1, kBothArrows = 2 };
}  // namespace hmi_kb

// The keyboard layer of an input method, 0 for a method without one.
uint32_t tmq_hmi_KeyboardLayerOf(int32_t method);
void tmq_hmi_ShowKeyboardForMode(int32_t method);
// The method whose layer is shown (0..3), 4 when none.
int32_t tmq_hmi_GetShownKeyboard();
void tmq_hmi_InputModeIcon();
void tmq_hmi_SelectInputModeButton(int32_t method);
void tmq_hmi_UpdateSortButtonIcon();
void tmq_hmi_SelectSortButton(int32_t order);
void tmq_hmi_SetSortIcons(int32_t which, int32_t style);
void tmq_hmi_UpdateOkButton(int32_t minimum);
// 1 when the open selector popups consumed the event, -1 otherwise.
int32_t tmq_hmi_InputPopupOnInput(void* page, const TmqUiEvent* event);
void tmq_hmi_InputPageOnBeforeDraw();
