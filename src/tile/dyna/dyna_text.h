// The renderer's label lists of a frame (the dyna text): POI labels, road names
// and road-number shields of a map window, each a fixed-size record with its
// screen box. The label builders test a new box against the records already
// placed and append, replace or drop it; the drawing pass draws the lists; between
// frames the kept records are re-projected to the new view. GL and 2-D windows
// share the lists. This header holds only plain records, so that the renderer
// record can embed them.
#pragma once

#include <cstdint>

struct TmqGlView;  // tile/ogl/scene/gl_view.h

inline constexpr int kDynaListCapacity = 200;
inline constexpr int kDynaTextUnits = 20;  // 19 UTF-16 units and the terminator
inline constexpr int kDynaTextKept = kDynaTextUnits - 1;

// The three lists.
inline constexpr int kDynaPoiList = 0;
inline constexpr int kDynaRoadNameList = 1;
inline constexpr int kDynaShieldList = 2;
inline constexpr int kDynaListCount = 3;

// Kind set bits.
inline constexpr uint32_t kDynaRoadName = 1;
inline constexpr uint32_t kDynaShield = 2;
inline constexpr uint32_t kDynaPoi = 4;
inline constexpr uint32_t kDynaPoiPerspective = 8;  // perspective view or building POI
inline constexpr uint32_t kDynaRoute = 16;          // with a road name or shield

// Flag word fields.
inline constexpr uint32_t kDynaFontMask = 0xFFu;      // bits 0-7 font size code
inline constexpr uint32_t kDynaFramed = 1u << 8;      // class icon / frame template
inline constexpr uint32_t kDynaDrawn = 1u << 9;       // drawn in this pass; drop mark while re-projecting
inline constexpr uint32_t kDynaDrawnLast = 1u << 10;  // drawn in the last pass
inline constexpr int kDynaKindShift = 11;             // bits 11-18 kind set
inline constexpr uint32_t kDynaKindMask = 0xFFu << kDynaKindShift;

// Frame kinds of a label style.
inline constexpr int kFrameNone = 0;
inline constexpr int kFrameColoured = 1;
inline constexpr int kFrameColouredPadded = 2;
inline constexpr int kFrameIcon = 3;
inline constexpr int kFramePaddedA = 4;
inline constexpr int kFramePaddedB = 5;

inline constexpr int16_t kDynaHostTag = -1;
inline constexpr int32_t kShieldNotPlaced = -1;  // road code of a shield record left unplaced

// A label box in window pixels.
struct TmqDynaBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct TmqDynaText {
  TmqDynaBox box;
  int32_t anchorX = 0;  // map point of the labelled POI or road point
  int32_t anchorY = 0;
  int32_t roadCode = 0;  // last two decimal digits: the road kind
  char16_t text[kDynaTextUnits] = {};
  uint32_t textColour = 0;
  uint32_t frame = 0;  // frame colour (frame kinds 1, 2), icon record (3), else 0
  uint32_t flags = 0;
  int16_t iconHeight = 0;
  int16_t frameKind = 0;
  int16_t band = 0;
  int32_t classCode = 0;
  int16_t hostTag = kDynaHostTag;

  uint32_t Kinds() const { return (flags & kDynaKindMask) >> kDynaKindShift; }
  void SetKinds(uint32_t kinds) { flags = (flags & ~kDynaKindMask) | ((kinds << kDynaKindShift) & kDynaKindMask); }
  int FontCode() const { return static_cast<int>(flags & kDynaFontMask); }
  void SetFontCode(int code) { flags = (flags & ~kDynaFontMask) | (static_cast<uint32_t>(code) & kDynaFontMask); }
};

// One row of the perspective band table: rows at or above `row` (screen rows) are
// in `band`; road labels of kinds below `roadKindLimit` are left out there.
struct TmqDynaBandRow {
  int8_t band = 0;
  int32_t row = 0;
  int32_t roadKindLimit = 0;
};

// Host text measurement: 0 when it filled width and height.
using TmqDynaMeasureFn = int (*)(void* host, const char16_t* text, int zero, int sizeCode, int length, int32_t* width,
                                 int32_t* height);

inline constexpr int kGlyphWidthSizes = 33;  // glyph-width table: 33 pixel sizes from a base size

// Label settings of the renderer the builders and the drawing read.
struct TmqDynaTextSettings {
  uint8_t lengthLimit = 63;        // perspective label length limit (six-bit); below 20 cuts texts
  uint8_t bandSetting = 0;         // two-bit: 1 band 0, 2 band 1, else band 2
  uint8_t dayNightBand = 0;        // band type of the class label styles
  uint16_t poiCorridor = 0;        // POI corridor width along the route (12-bit, map units before scaling)
  uint8_t band1Reduction = 0;      // font reduction of band 1, pixels
  uint8_t band0Reduction = 0;      // font reduction of band 0, pixels
  uint8_t poiLabelMode = 0;        // three-bit: 0 labels from POI layer 1, else from label layer 22
  bool drawTimeCollision = true;   // the drawing pass tests overlaps itself
  bool insideOnly = false;         // drawn labels lie wholly inside the window
  bool scaledFonts = false;        // old-format font sizes scaled to the screen
  int32_t perspectiveMargin = 0;   // pixels kept free below the horizon for labels
  int32_t roadKindLimits[3] = {};  // by row of the style's label band table
  // Glyph advance widths of units 0..255 for kGlyphWidthSizes pixel sizes from
  // glyphBaseSize (256 bytes per size); null: none.
  const uint8_t* glyphWidths = nullptr;
  int32_t glyphBaseSize = 0;
  void* host = nullptr;
  TmqDynaMeasureFn measureText = nullptr;
  // Configured kind-to-label-class table: sorted (kind, default class) pairs; the
  // count is the low 9 bits of kindClassWord. Null or count 0: the built-in table.
  const int32_t* kindClasses = nullptr;
  uint32_t kindClassWord = 0;
  // The view record of the GL map window whose labels are built (visible ground,
  // unit factors, horizon row); null outside GL frames.
  const TmqGlView* glView = nullptr;
};

// A symbol request of the label drawing: an icon-frame piece (kind 9), a shield
// piece (kind 11) or a frame template (kind 12).
inline constexpr uint32_t kSymbolIconPiece = 9;
inline constexpr uint32_t kSymbolShieldPiece = 11;
inline constexpr uint32_t kSymbolFrameTemplate = 12;
inline constexpr int kSymbolStepShift = 3;    // bits 3-5 band or set step
inline constexpr int kSymbolKindShift = 6;    // bits 6-12 request kind
inline constexpr int kSymbolValueShift = 22;  // bits 22-30 text length or width-to-height ratio
struct TmqDynaSymbolRequest {
  uint32_t flags = 0;
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
  int32_t width = 0;  // drawn
  int32_t height = 0;
  int32_t window = 0;
  int32_t x = 0;  // top-left corner of the piece
  int32_t y = 0;
  int32_t image = 0;
};

// Where the label drawing sends its texts and pictures. A null entry uses the
// renderer's own drawing (styled text into the window, the map module's icon,
// text and symbol requests); the answers are not used.
struct TmqDynaDrawOps {
  void* host = nullptr;
  int (*drawText)(void* host, int frameKind, int32_t x, int32_t y, const char16_t* text, uint32_t colour,
                  uint32_t frameColour, int sizeCode, int window) = nullptr;
  int (*iconRequest)(void* host, int32_t x, int32_t y, const char16_t* text, int32_t roadCode, int32_t image,
                     int window) = nullptr;
  int (*textRequest)(void* host, int32_t x, int32_t y, int32_t image, int window) = nullptr;
  int (*symbolRequest)(void* host, const TmqDynaSymbolRequest* request) = nullptr;
  // The class icon of a POI label at (x, y): 1 drawn.
  int (*poiClassIcon)(void* host, int32_t x, int32_t y, int32_t classCode, int band, int tag, int window) = nullptr;
  // The host's icon filter for a label of frame kind 3: 1 handled.
  int (*iconFilter)(void* host, int32_t x, int32_t y, int32_t classCode, int tag, int window) = nullptr;
};

// The view whose frame filled the lists: a frame of another view draws none of them.
struct TmqDynaPlacement {
  bool valid = false;
  int32_t window = -1;
  int32_t centreX = 0, centreY = 0;
  int32_t scale = 0;
  int32_t rotation = 0;
  int32_t pitch = 0;
  uint32_t kind = 0;
  bool night = false;
  // The lists were kept or emptied for this view by a 2-D pass's window draw
  // preparation (its road drawing fills them), not started by a GL frame.
  bool twoD = false;
};

// What the 2-D road drawing did with the lists since the last window draw
// preparation, and what that preparation kept of the lists before it.
struct TmqDynaRoadPassCounts {
  int32_t roads = 0;    // named roads offered
  int32_t names = 0;    // road names placed
  int32_t shields = 0;  // shields placed
  int16_t keptNames = 0, keptShields = 0, keptPoi = 0;
  bool reprojected = false;  // the lists were re-projected (else emptied)
};

struct TmqDynaTextLists {
  TmqDynaText records[kDynaListCount][kDynaListCapacity];
  int16_t counts[kDynaListCount] = {};
  TmqDynaTextSettings settings;
  TmqDynaDrawOps draw;
  // The label rectangle of each map window: route names wholly inside it clear
  // their ordinary copies; the drawing pass raises its top in perspective views.
  TmqDynaBox labelRects[16];
  // Label switches of each map window: bit 0 road names, bit 1 road numbers, bit 2 POI labels.
  uint8_t labelSwitches[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  TmqDynaPlacement placement;
  TmqDynaRoadPassCounts roadPass;
  // The frame being drawn draws the road names and shields of the lists: its
  // road drawing offers them its named roads (set by the frame for its length).
  bool roadNamesDrawn = false;
};

inline constexpr uint8_t kWindowLabelsRoadNames = 1u << 0;
inline constexpr uint8_t kWindowLabelsRoadNumbers = 1u << 1;
inline constexpr uint8_t kWindowLabelsPoi = 1u << 2;
