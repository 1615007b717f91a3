// The map pages' zoom keys and the wheel: the window messages the page manager
// hands to its host callback. While a map page is on top, Page Up, the keypad's
// plus and a wheel step away from the driver zoom in; Page Down, the keypad's
// minus and a wheel step toward the driver zoom out, each one scale level, as
// the zoom buttons do.
#pragma once

#include <cstdint>

struct TmqPageManager;

// 1 when the message was a zoom key or the wheel over a map page, and taken.
intptr_t tmq_hmi_MapPageMessage(TmqPageManager* manager, uintptr_t window, uintptr_t message, uintptr_t wParam,
                                intptr_t lParam);
// Steps the scale as the zoom buttons do: positive in, negative out (at most
// ten steps at once), then redraws the page on top.
void tmq_hmi_MapZoomSteps(int32_t steps);
// The zoom direction of a key: +1 in, -1 out, 0 another key.
int32_t tmq_hmi_MapZoomKey(uintptr_t virtualKey);
// The page manager hands its window messages to tmq_hmi_MapPageMessage; a
// scripted run may ask for the map's scale level and view kind.
void tmq_hmi_InstallMapPageKeys();
