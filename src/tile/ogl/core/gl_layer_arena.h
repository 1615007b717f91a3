// The layer arena of the buffer-object drawing mode: the layer records of the
// GL map scene with their item arrays and the scene's work areas, laid out in
// one block. The scene gives the sizes of its records and items and how a
// record is told its item array.
#pragma once

#include <cstddef>
#include <cstdint>

struct TmqGlLayerPools;

struct TmqGlLayerArenaShape {
  size_t recordBytes = 0;
  size_t itemBytes = 0;
  // Hands a record its item array and capacity in items.
  void (*bind)(void* record, uint8_t* items, uint8_t capacity) = nullptr;
};

// Bytes of the arena; `large` adds the pool of 4 records of 128 items.
size_t tmq_gl_LayerArenaBytes(const TmqGlLayerArenaShape& shape, bool large);
// Lays the arena out over `arena` (tmq_gl_LayerArenaBytes bytes, 8-byte aligned) into the pools.
void tmq_gl_LayOutLayerArena(uint8_t* arena, const TmqGlLayerArenaShape& shape, bool large, TmqGlLayerPools* pools);
