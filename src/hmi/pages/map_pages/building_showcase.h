// The 3-D building showcase page B0: turns the map slowly around its centre
// until the user touches the screen or presses a key.
#pragma once

#include <cstdint>

#include "ui/model.h"

// The rotation after one tick: always 0..359, whatever the step.
int32_t tmq_hmi_B0_NextRotation(int32_t rotation, int32_t step);

// What the page took over from its opener and saved of the view on entry.
struct TmqShowcasePage {
  int32_t viewSave;  // 1: the 3-D view at the showcase level, the view given back on exit
  int32_t savedLevel, savedViewKind, saved3dLevel;
};
TmqShowcasePage& tmq_hmi_ShowcasePage();

const char* tmq_hmi_B0_GetLayoutName();
void tmq_hmi_B0_OnInit(TmqUiHandle page);
void tmq_hmi_B0_OnActivate(TmqUiHandle page);
int32_t tmq_hmi_B0_OnInput(TmqUiHandle page, const TmqUiEvent* event);
void tmq_hmi_B0_OnExit(TmqUiHandle page);
// One tick of timer 16.
void tmq_hmi_B0_OnTick();
