// Batches of a GL layer record: the index lists of the features that share
// one drawing style, height level and kind, found, added and grown at the
// front; and the line-end set that decides which line ends get a cap.
#pragma once

#include <cstdint>

#include "tile/ogl/scene/gl_layer.h"

inline constexpr int TMQ_GL_BATCHES_FULL = -7;

// The batch for style, level and kind (low 8 bits), or -1. The ordered search
// stops at the last batch whose level is not above the wanted one, so that
// levels stay in drawing order; it is used unless ordered is 0, the kind has
// bit 3 or the layer is of group 128 or 256.
int16_t tmq_gl_FindLayerBatch(const TmqGlLayer* layer, const void* style, int8_t level, uint32_t kind, int ordered);
// A new, empty batch below the last one: its index, or -7 when the table is full.
int tmq_gl_AddLayerBatch(TmqGlLayer* layer, const void* style, uint32_t featureClass, int8_t level, uint32_t kind,
                         int hasBorder);
// Opens count entries at the front of the batch's fill list and extra entries
// below the last batch, moving what lies below. The caller has checked the
// room of the layer block.
void tmq_gl_ReserveBatchIndices(TmqGlLayer* layer, int batch, int32_t count, int32_t extra);
// 1 when the end (the point's first 32-bit word with the style index) is new
// or the set is full, 0 when the set has it already.
int tmq_gl_MarkLineEnd(const void* point, int32_t styleIndex, TmqGlLineEnd* table, int32_t* count, int32_t capacity);
