// Guidance start-up and shutdown, the guidance parameters by number, the
// arrived and resynchronise flags, and the road-network operations guidance
// hands to route planning, route display and map drawing.
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "guide/guide_work.h"

// Seventeen operation slots; start-up fills thirteen (slots 5 and 17 belong
// to the simulated drive and the guidance data streams, which are not built
// yet, and stay null like 4 and 14-16).
struct TmqRoadNetCallbacks {
  decltype(&tmq_dal_get_current_link) currentLink;          // 1
  decltype(&tmq_dal_get_links_ahead) linksAhead;            // 2
  decltype(&tmq_dal_get_shape_ahead) shapeAhead;            // 3
  void* unused4;                                            // 4
  void* simDriveState;                                      // 5
  decltype(&tmq_dal_get_link_shape) linkShape;              // 6
  decltype(&tmq_dal_get_link_refs) linkRefs;                // 7
  decltype(&tmq_dal_expand_link) expandLink;                // 8
  decltype(&tmq_dal_read_link) readLink;                    // 9
  decltype(&tmq_dal_map_link_to_level) mapLinkToLevel;      // 10
  decltype(&tmq_dal_find_link_on_route) findLinkOnRoute;    // 11
  decltype(&tmq_dal_get_link_expansion) linkExpansion;      // 12
  decltype(&tmq_dal_match_links_in_rect) matchLinksInRect;  // 13
  void* unused14;
  void* unused15;
  void* unused16;
  void* openDataStreams;  // 17
};

// 0; -1 without an engine; 1 without a work area or when the per-segment
// block cannot be had.
int tmq_gd_Init(TmqGuideEngine* engine);
int tmq_gd_Shutdown(TmqGuideEngine* engine);
// 0 for a parameter of the table, -1 for other ids or without an engine.
int tmq_gd_SetParam(TmqGuideEngine* engine, int32_t id, intptr_t value);
int tmq_gd_GetParam(TmqGuideEngine* engine, int32_t id, intptr_t* out);
TmqGuideParams* tmq_gd_GetParamBlock(TmqGuideEngine* engine);
// Closes the guidance data streams (none are open while no stream reader is
// built): 0, or -1 without an engine.
int tmq_gd_CloseDataStreams(TmqGuideEngine* engine);

// Bits 1 and 2 of guidance flag word 2 of the current engine's work area.
int tmq_gd_IsArrived();
void tmq_gd_SetArrived(int on);
int tmq_gd_IsResyncRequested();
void tmq_gd_SetResyncRequest(int on);

// The operations start-up installed; null before start-up.
const TmqRoadNetCallbacks* tmq_gd_RoadNetCallbacks();
