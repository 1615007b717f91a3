// The cell meshes of the overlay layer: the lines of one cell of the map,
// built once for a view scale into mesh groups keyed by (cell, scale), in
// scene metres about the cell's centre, and drawn from their buffer objects
// in the frames after, wherever the view has moved. A cell whose mesh cannot
// be kept (no group left, its data not all there) is drawn directly.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

struct TmqEngine;

// Group kind of the cell meshes; the night variant is the next one, so that
// the host's night colours get meshes of their own.
inline constexpr uint32_t kGlCellMeshKind = 32;
inline constexpr int kGlCellMeshNone = 1;

// Draws the cached mesh of (cell, scale) into the window: 0 drawn (a cell
// without lines draws nothing), 1 none cached, -1 without mesh groups or not a
// GL window. `night` picks the night variant. `dataStamp` is the digest of the
// cell's data now: a mesh built from other data is dropped (1).
int tmq_gl_DrawCellMesh(TmqEngine* engine, uint32_t cell, int32_t scale, int night, uint32_t dataStamp,
                        int32_t window);
// Starts recording the mesh of (cell, scale) about the map point `reference`
// (the cell's centre) from the data of digest `dataStamp`: the lines recorded
// until the end go into it, their widths in pixels of the view being drawn.
// 0 recording, 1 no group to take, -1 without mesh groups, with a recording
// open, or without a view scale.
int tmq_gl_BeginCellMesh(TmqEngine* engine, uint32_t cell, int32_t scale, int night, TmqMapPoint reference,
                         uint32_t dataStamp);
// Drops every cell mesh, day and night (the data under them changed): 0, -1
// without mesh groups.
int tmq_gl_FreeCellMeshes(TmqEngine* engine);
// Closes the recording: 0 the mesh is kept; 1 it is dropped (`discard` set,
// or a line found no room); -1 no such recording.
int tmq_gl_EndCellMesh(TmqEngine* engine, uint32_t cell, int32_t scale, int discard);
// Whether lines go into a cell mesh now.
bool tmq_gl_CellMeshRecording(const TmqEngine* engine);
// The cell holds what its mesh cannot (a shape other than a line): the
// recording is dropped at its end, and the cell drawn directly.
void tmq_gl_RefuseCellMesh(TmqEngine* engine);
// A line of map points into the mesh being recorded, drawn as
// tmq_gl_DrawOverlayLine draws it on screen: 0, 1 when the mesh has no room
// left for it (the recording is then dropped), -1 when nothing is recorded, or
// the texture's error.
int tmq_gl_RecordCellMeshLine(TmqEngine* engine, const TmqMapPoint* points, int32_t count, uint32_t fill,
                              uint32_t border, int32_t lineWidth, int32_t borderWidth);
