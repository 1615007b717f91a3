// The line mesh builder of the GL map: a polyline becomes textured triangles.
// Each segment is a quad of the line's width, bends get one joint triangle on
// the outer side, the ends may get round caps, and a profile or pattern
// texture lies across (and, with a texture mode, along) the line. The
// triangles go into a vertex batch that is drawn at once, cached in the
// current mesh group, or left to a caller building its own buffers.
#pragma once

#include <cstdint>

struct TmqEngine;
struct TmqGlContext;
struct TmqGlLineStyle;

// Point kinds.
inline constexpr uint8_t kGlLineScreen = 0;       // 32-bit integer pixels, y down
inline constexpr uint8_t kGlLineFloat2 = 1;       // float pairs
inline constexpr uint8_t kGlLineFloat3 = 2;       // float triples, depth tested
inline constexpr uint8_t kGlLineCaller = 3;       // float triples into the caller's batch
inline constexpr uint8_t kGlLineCallerMerge = 4;  // as 3, merging ahead without widths

inline constexpr int32_t kGlLineNoBatch = static_cast<int32_t>(0x80041006u);

// `target` is the caller's TmqGlVertexBatch for kinds 3 and 4, else the
// TmqGlTexture to bind. Texture mode 0: the texture varies across the line
// only; non-zero: it runs along too; low bits 2: a repeating texture goes on
// from the style's running offset and stores the final one back.
int32_t tmq_gl_BuildLineMesh(TmqEngine* engine, TmqGlContext* context, const void* points, const float* widths,
                             int32_t count, const float* startNormals, const float* endNormals, void* target,
                             TmqGlLineStyle* style, uint8_t textureMode, uint8_t kind, int startCap, int endCap);
