// The framed labels of the POIs that stand on the 3-D city's buildings: the
// GL camera, the row scale, the style's building plates and their pictures
// that the label set's building labels use, and the hand-over of the city's
// named buildings from the building layer.
#pragma once

#include <cstdint>

struct TmqEngine;
struct TmqGlMapLabels;
struct TmqTileView;

// The fourth display-flag word's building-label switch.
inline constexpr uint32_t kGlBuildingLabelsOn = 1u << 16;
// Kind of the style frames that are building-label plates (road shields use 0 and 1).
inline constexpr uint32_t kGlBuildingPlateKind = 2;

// Installs the building-label hooks of the label set and of its drawing; a
// run may switch building labels on (setting config.gl_building_labels 1).
void tmq_gl_InstallBuildingLabels(TmqGlMapLabels* labels);
// Takes the style's building plates as the set's frame templates, once the
// style holds them.
void tmq_gl_FillBuildingFrames(TmqGlMapLabels* labels);
// Whether the renderer's building-label switch is on.
bool tmq_gl_BuildingLabelsOn(const TmqGlMapLabels* labels);
// A scripted run hears the building labels kept, drawn and framed whenever
// the numbers change ("building_labels").
void tmq_gl_JournalBuildingLabels(TmqGlMapLabels* labels);

// Adds the label of a 3-D object (a POI on a building) at a map point and a
// height (GL scene units) with a name: 0 (added or already there), -10 when
// the class has no label rule or the label cannot be placed.
int tmq_tile_AddLabel3D(TmqEngine* engine, const TmqTileView* view, int32_t cls, int32_t x, int32_t y, int32_t height,
                        const char16_t* name);
