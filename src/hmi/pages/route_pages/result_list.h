// The result browse page's list and what it draws from the result: the rows
// with their badges and texts, the page label and paging buttons, the fitting
// of the map to the result's area, the markers on the map, the title, the
// place labels, the share button and the code tip.
#pragma once

#include <cstdint>
#include <vector>

#include "hmi/pages/route_pages/result_browse.h"

inline constexpr uint32_t kResultListId = 2012276;

// Row r's point record and place (row 0 the result, k sub-point k-1).
bool tmq_hmi_B01_ReadRow(int32_t row, TmqPoiResult* out, TmqPoiResultDetail* place);
// The list's first shown row and rows per page into the page's state.
void tmq_hmi_B01_ReadRowView();
void tmq_hmi_B01_SetFirstRow(int32_t row);
void tmq_hmi_B01_SetCurrentItem(int32_t item);
void tmq_hmi_B01_UpdateRowCount();
int32_t tmq_hmi_B01_GetRowCount();
int32_t tmq_hmi_B01_DrawRow(int32_t row, TmqUiHandle widget);
int32_t tmq_hmi_B01_OnPageChange(uint32_t user, int32_t page, int32_t pages, int32_t forward);
void tmq_hmi_B01_SetUpList();
void tmq_hmi_B01_ShowPageLabel();
void tmq_hmi_B01_UpdatePagingButtons();
void tmq_hmi_B01_FitMap();
void tmq_hmi_B01_ShowParentName();
void tmq_hmi_B01_ShowTitle();
void tmq_hmi_B01_ShowPlaceLabels();
void tmq_hmi_B01_UpdateShareButton();
void tmq_hmi_B01_ShowCodeTip();
void tmq_hmi_B01_SaveRowColours();
// The rectangle centred on c that holds the area's points (xmin, ymin, xmax, ymax).
TmqMapRect tmq_hmi_B01_AreaAroundCentre(const TmqMapPoint* area, int32_t count, const TmqMapPoint& c);
// The corners of the smallest convex polygon holding the points,
// anticlockwise from the lowest x (fewer than three distinct points: those).
std::vector<TmqMapPoint> tmq_hmi_B01_ConvexHull(std::vector<TmqMapPoint> points);
// Fills the services the POI module serves.
void tmq_hmi_B01_JoinModules(TmqResultBrowseServices* services);
