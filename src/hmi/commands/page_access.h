// The commands' access to the page manager of the widget toolkit: the page on
// top, its name, opening, going home or back, and the redraw.
#pragma once

#include <cstdint>

#include "ui/model.h"

struct TmqPageDescriptor;

TmqUiHandle tmq_hmi_TopPage();
int tmq_hmi_TopPageName(char* buffer, int size);
// A page's id: the first four characters of its name packed into an integer,
// the first in the highest used byte; 0 for no name.
uint32_t tmq_hmi_PageIdOfName(const char* name);
int tmq_hmi_OpenPage(const TmqPageDescriptor* descriptor);
int tmq_hmi_GoHome();
int tmq_hmi_GoBack();
int tmq_hmi_RedrawTopPage();
int tmq_hmi_SetHomePage(const char* name);
// Calls the click handler of a widget of the top page; 1 when it had one.
int tmq_hmi_PressWidget(const char* name);
int tmq_hmi_ClickWidget(TmqUiHandle widget);
