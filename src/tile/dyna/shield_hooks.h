// The shield callbacks of the label lists as the label engine's shield hooks
// (options 108 and 109), which the renderer installs when its label engine
// starts: a number the shield sets cannot lay out (not of the G or S series, or
// no shield set) keeps the engine's plain plate size and is not drawn by the hook.
#pragma once

#include <cstdint>

struct TmqLabelEngine;
void tmq_tile_EngineShieldSize(const TmqLabelEngine* engine, int32_t scale, int32_t classCode, const char16_t* text,
                               int count, int* width, int* height);
int tmq_tile_EngineShieldDraw(const TmqLabelEngine* engine, int32_t classCode, const char16_t* text, int count,
                              int32_t x, int32_t y, int window);
void tmq_tile_InstallShieldCallbacks(TmqLabelEngine* engine);
