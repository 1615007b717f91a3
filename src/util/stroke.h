// Stroke input table: Chinese characters (GB2312) by their first five basic
// strokes, h horizontal, i vertical, j left-falling, k dot, l turning.
#pragma once

#include <cstdint>

struct TmqStrokeKey {
  char key[6];     // up to 5 stroke letters, zero-padded
  uint16_t start;  // index into the character list
  uint16_t count;
};
static_assert(sizeof(TmqStrokeKey) == 10);

// The characters whose key begins with the typed strokes (a pointer into the
// character list, count in *count), or null with *count 0.
const char16_t* tmq_port_StrokeLookup(const char* typed, int32_t* count);
void tmq_port_StrokeRange(const char* typed, const TmqStrokeKey* records, int32_t record_count, int32_t* start,
                          int32_t* count);

// The built-in table.
const TmqStrokeKey* tmq_port_StrokeKeys(int32_t* count);
const char16_t* tmq_port_StrokeChars(int32_t* count);
