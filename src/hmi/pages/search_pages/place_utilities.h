// Small shared operations of the result lists, the map pages and the
// guidance panels: comparing two saved places, the drawing surface of the
// owner-drawn widgets, a file's size and the map tips' constant callback.
#pragma once

#include <cstdint>

#include "userdata/route.h"

// The main window the pages draw on unless the host's surface is configured.
inline constexpr int32_t TMQ_HMI_MAIN_SURFACE = -1023;

// 1 when the two saved places lead the same way: the same kind byte, (with
// `compareNames`) the same name, the same location codes for both ends and,
// entry by entry in order, for both point lists; else 0. Points in the same
// location-code cell count as the same; outside the codes' area only the
// same position does.
int32_t tmq_hmi_IsSamePlace(const TmqRouteScheme* a, const TmqRouteScheme* b, int32_t compareNames);

// The surface owner-drawn widgets draw on: the page manager's drawing window
// when the configuration hands the drawing to the host's surface, else the
// main window.
int32_t tmq_hmi_GetMapSurface();

// The file's size in whole KB (truncated); 0 when it cannot be opened for reading.
uint32_t tmq_hmi_FileSizeKb(const char* path);

// Answers 1: the map tip's callback on the browse pages.
int32_t tmq_hmi_ReturnOne();
