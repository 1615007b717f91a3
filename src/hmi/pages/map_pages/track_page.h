// The track display page A2: one recorded history track on a simplified map
// screen with a Stop button. The map does not react to touches while it is
// on top.
#pragma once

#include <cstdint>

#include "hmi/map_panels/map_panels.h"
#include "ui/model.h"

enum : int32_t { kA2Menus = 0, kA2Stop = 1, kA2OftenUsed = 2, kA2NearBy = 3 };

struct TmqTrackPage {
  uint8_t showing;  // 1 while a track is shown (set by the opener, cleared here)
  bool cacheValid;
  TmqMapPointInfo cachedInfo;
};
TmqTrackPage& tmq_hmi_TrackPage();
// The opener's part: the track display is on and Home lands on this page.
void tmq_hmi_A2_BeginTrackDisplay();

const char* tmq_hmi_A2_GetLayoutName();
void tmq_hmi_A2_OnInit(TmqUiHandle page);
int32_t tmq_hmi_A2_OnCommand(TmqUiHandle widget);
void tmq_hmi_A2_OnActivate(TmqUiHandle page);
int32_t tmq_hmi_A2_OnInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_hmi_A2_OnBeforeDraw(TmqUiHandle page);
void tmq_hmi_A2_OnAfterDraw(TmqUiHandle page);
void tmq_hmi_A2_OnExit(TmqUiHandle page);
// The map's look at every touch while the page is on top: always consumed.
int32_t tmq_hmi_A2_OnMapTouch(const TmqUiEvent* event);
