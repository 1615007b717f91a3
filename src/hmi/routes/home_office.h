// Home and office from the start page and the map toolbar: planning to the
// stored place, or choosing it through the keyword search when it is unset.
#pragma once

#include "hmi/routes/route_services.h"

struct TmqPageManager;

inline constexpr int kHmiPlaceHome = 0;
inline constexpr int kHmiPlaceOffice = 1;

// Start page: an unset place asks first; the toolbar opens the search at once.
// The pages are reached through the route services; the page manager the
// pages hand in is not needed beside them.
void tmq_hmi_GoHome(TmqPageManager* pageManager);
void tmq_hmi_GoOffice(TmqPageManager* pageManager);
void tmq_hmi_ToolbarGoHome(TmqPageManager* pageManager);
void tmq_hmi_ToolbarGoOffice(TmqPageManager* pageManager);
// Opens the keyword search page to choose the home (first) or the office.
void tmq_hmi_OpenSearchForPoint();
void tmq_hmi_OpenSearchForPoint2();
// The search's check callback: -1 when no home or office choice is pending, else 0.
int tmq_hmi_CheckPlaceChoice();
// The search's result callback: the chosen point becomes the home or office.
void tmq_hmi_OnPlaceChosen(const TmqPlanPoint* point, const char16_t* name);
