// The drop-downs of the keyword history under the keyboard box
// ("DropDownMenu") and the handwriting box ("HWDropDownMenu"), their arrow
// buttons and rows on the page on top.
#pragma once

#include <cstdint>

#include "core/ui_event.h"

inline constexpr uint32_t kHistoryArrow1Id = 2012283;  // "btnSKWArrow1"
inline constexpr uint32_t kHistoryArrow2Id = 2012284;  // "btnSKWArrow2"
inline constexpr uint32_t kArrowOpenPicture = 50120;
inline constexpr uint32_t kArrowClosedPicture = 50130;

void tmq_hmi_UpdateHistoryArrow1();
void tmq_hmi_UpdateHistoryArrow2();
void tmq_hmi_RefreshHistoryButtons();
void tmq_hmi_RefreshInputAfterHistory();
// Fills the rows of the keyboard (0) or handwriting (1) drop-down.
void tmq_hmi_ShowHistoryList(int32_t dropDown);
// Opens or closes the drop-down of the keyboard (0) or handwriting (1) box.
void tmq_hmi_ToggleHistoryPopup(int32_t box);
// The main window's filter of every input event while a drop-down is open:
// 1 swallows the event. Keys on the arrows and rows and touches on the shown
// rows pass; any other release closes the drop-downs.
int32_t tmq_hmi_FilterPopupInput(const TmqUiEvent* event);
// Hides both drop-downs and updates their arrows.
void tmq_hmi_CloseHistoryPopups();
