// The input core on the page on top of the page manager: its boxes
// "edtSearchKeyWords" and "edtHWKeyWords", the widgets of the search state,
// and the set-up a search page runs in its OnInit.
#pragma once

#include <cstdint>

#include "ui/model.h"

inline constexpr uint32_t kInputBoxId = 2012219;      // "edtSearchKeyWords"
inline constexpr uint32_t kHwInputBoxId = 2012221;    // "edtHWKeyWords"
inline constexpr uint32_t kHwOkId = 2012265;          // "btnHWOK"
inline constexpr uint32_t kHideKeyboardId = 2012280;  // "btnHideKeyBoard1"
inline constexpr uint32_t kNameInputId = 2012278;     // "btnIM123"
inline constexpr uint32_t kNoResultsId = 2012140;     // "imgNoResults"
inline constexpr uint32_t kHwKeyboardLayerId = 2013027;

// Fills the box and page members of the input services from the widget
// toolkit's page on top and the shared widgets' services record, and the
// searches from the POI module's interface table.
void tmq_hmi_InstallInputPageServices();
// The change hook a search page gives "edtSearchKeyWords" (kinds 1, 5, 9, 12).
int32_t tmq_hmi_KeywordBoxChanged(TmqUiHandle box);
// The owner drawing of both boxes: the box's image, the typed text character
// by character (3 pixels apart, right-aligned once the text up to the cursor
// overflows), the cursor picture while a keyboard is shown (blinking when a
// period is configured); an empty box shows the page's input hint. 1, or 0
// without a box.
int32_t tmq_hmi_DrawInputText(TmqUiHandle box);
int32_t tmq_hmi_DrawInputHint(TmqUiHandle box);
// The cursor picture's height (2 x 24 pixels).
inline constexpr int32_t kTmqCursorHeight = 24;
// Binds the boxes of a search page: they draw the typed text themselves; checks the history table, clears the
// history owner, resets the selection, refreshes the history arrows and sets
// up the handwriting pad, idle.
void tmq_hmi_InitInputBoxes();
