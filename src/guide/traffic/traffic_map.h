// Traffic on the map: the step added to the renderer's traffic style ids for
// the current map scale.
#pragma once

#include <cstdint>

inline constexpr int kTrafficStyleCount = 6;
inline constexpr int kTrafficStylesRefused = -1;
inline constexpr int kTrafficStepUnchanged = 28;

// The step of a scale: 100 up to 1500, 200 up to 3000, 500 below 7501, 1000
// below 10001, else 0.
int32_t tmq_hc_gd_StyleStepOf(int32_t scale);
// Called when the map scale changes: 0 when the styles with the new step
// went to the renderer, 3 without module state, 33 before the state word was
// set, 28 when the step did not change, -1 when the renderer refused them
// (the base styles are then handed over again).
int tmq_hc_gd_ScaleStep(int32_t scale);
// Where the styles go: the renderer's traffic style call, {level, style id}
// pairs; 0 when accepted. Null: nobody takes them (they count as accepted).
using TmqTrafficStylesFn = int (*)(int count, const uint16_t (*entries)[2]);
void tmq_hc_gd_SetTrafficStylesSink(TmqTrafficStylesFn fn);
