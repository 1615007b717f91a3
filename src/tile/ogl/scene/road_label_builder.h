// Road labels of perspective GL views: for one road record of a map cell the
// name's glyphs are laid along the road in 3-D (a position and a direction per
// glyph) and the route number at single points, repeated at a fixed distance,
// into the text entries of the road-label cell. Entries are written once per
// distinct text of a cell; later placements are linked behind the first.
//
// Name entry: class (4 bytes), class-49 mark (1), length k in units (1), two
// spare bytes, the text (2k, padded to 4), then placements: offset of the next
// placement (4, 0 for the last), k positions (x, y, z floats, metres from the
// cell origin), k directions (16-bit whole degrees, padded to 4).
// Route-number entry: class (4), length m in units (2), two spare bytes, the
// number (2m, padded to 4), then placements: next offset (4), x, y, z.
// Offsets are counted from the cell's data start.
#pragma once

#include <cstdint>

struct TmqDalCell;
struct TmqTileFeatureQuery;
struct TmqTileRenderer;

inline constexpr int kGlRoadLabelTextUnits = 19;  // the label buffer holds 19 units and the terminator
inline constexpr int32_t kGlRoadLabelMaxPoints = 2001;

// Name entry fields.
inline constexpr int kGlNameEntryClass = 0;
inline constexpr int kGlNameEntryMark49 = 4;
inline constexpr int kGlNameEntryLength = 5;
inline constexpr int kGlNameEntryText = 8;
// Route-number entry fields.
inline constexpr int kGlNumberEntryClass = 0;
inline constexpr int kGlNumberEntryLength = 4;
inline constexpr int kGlNumberEntryText = 8;
// Placements: the next offset, then the positions.
inline constexpr int kGlPlacementNext = 0;
inline constexpr int kGlPlacementPoints = 4;

// Bytes of an entry's text (2 units, padded to 4) and of a name placement.
inline int32_t tmq_gl_LabelTextBytes(int32_t units) { return 2 * units + ((units & 1) != 0 ? 2 : 0); }
inline int32_t tmq_gl_NamePlacementBytes(int32_t units) { return 14 * units + 4 + ((units & 1) != 0 ? 2 : 0); }
inline constexpr int32_t kGlNumberPlacementBytes = 16;

// The per-feature builder of the road-label cells: 0 (also when nothing is
// added or the arena is full), -1 bad record, 0x80041002 too many points.
int tmq_gl_BuildRoadLabel(TmqTileFeatureQuery* visit, TmqTileRenderer* renderer, TmqDalCell* cursor);
