// The position sender of sender mode: a thread that hands the shared position
// to positioning at a steady pace, filling the gap between two fixes with
// interpolated positions and slowing to one a second in tunnels.
#pragma once

#include <cstdint>

#include "plugin/plugin_records.h"

inline constexpr int kSplitEntries = 5;

struct TmqSplitEntry {
  TmqLocInput position;
  int32_t handedOver;
};

void tmq_plugin_StartSendThread();
void tmq_plugin_RestartSendThread();
// Stage 21: the lock closed and the thread ended.
void tmq_plugin_StopSendThread();

// Positions per step for a step from previous to current (x, y pairs), k the
// last count; 1 when the step is not to be split.
int tmq_plugin_TunnelSendCount(const int32_t* previous, const int32_t* current, int k);
// Fills out[0..k) with positions spread from previous to current; the last is current.
void tmq_plugin_InterpolatePositions(const TmqLocInput* previous, const TmqLocInput* current, TmqSplitEntry* out,
                                     int k);
