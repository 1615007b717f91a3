// The map style tables: colours by day and by night, line, fill and text styles,
// road-shield glyphs and frames, scale steps, class records, drawing and label
// rules, class styles and symbol records, as the style and symbol files fill them
// and the style lookups read them. The tables are fixed arrays: a file never
// sizes them, its counts are cut to the capacities below.
#pragma once

#include <cstdint>

inline constexpr int kStyleColourCount = 1024;  // per palette (day, night)
inline constexpr int kStyleTextureCapacity = 256;
inline constexpr int kStyleLineStyleCount = 640;  // style kinds 1, 4 and 5 share it
inline constexpr int kStyleFillStyleCount = 128;  // style kind 2
inline constexpr int kStyleTextStyleCount = 256;  // style kind 3
inline constexpr int kStyleGlyphSetCapacity = 2;
inline constexpr int kStyleGlyphsPerSet = 40;
inline constexpr int kStyleAltGlyphSetCapacity = 6;
inline constexpr int kStyleAltGlyphsPerSet = 36;
inline constexpr int kStyleFrameCapacity = 128;
inline constexpr int kStyleScaleStepCapacity = 64;
inline constexpr int kStyleClassCapacity = 512;
inline constexpr int kStyleRuleCapacity = 1024;
inline constexpr int kStyleClassStyleCapacity = 256;
inline constexpr int kStyleLabelRuleCapacity = 2048;
inline constexpr int kStyleSymbolCapacity = 512;
inline constexpr int kStyleLabelBandCapacity = 3;
inline constexpr int kStylePointMarkCapacity = 200;
inline constexpr int kStyleCollisionListCount = 3;
inline constexpr int kStyleCollisionListCapacity = 2500;  // screen rectangles per list
inline constexpr int kStylePictureRecordCapacity = 128;
inline constexpr int kStyleIconCapacity = 256;

// Label catch-all classes: one rule of a group serves every class of its range.
inline constexpr uint32_t kLabelCatchAllLow = 0;
inline constexpr uint32_t kLabelCatchAllMid = 1000000;
inline constexpr uint32_t kLabelCatchAllHigh = 2000000;

// The 8-byte line style record. The patterned polyline reads the third value as
// its pattern kind (1 dashed, 20 two-colour).
struct TmqLineStyle {
  int16_t colour = 0;        // colour index, -1 none
  int16_t width = 0;         // pixels
  int16_t secondColour = 0;  // colour index, -1 none
  uint16_t spare = 0;
  int16_t PatternKind() const { return secondColour; }
};
static_assert(sizeof(TmqLineStyle) == 8, "line style records are 8 bytes in the style files");

struct TmqFillStyle {
  int16_t colour = 0;
  uint8_t unread[5] = {};
  uint8_t flag = 0;  // non-zero: bits 18-31 of value are used
  uint32_t value = 0;
};

// Text effect kinds: 1 or 2 the effect field is a second colour index, 3 a value.
inline constexpr int16_t kTextEffectHalo = 1;
inline constexpr int16_t kTextEffectOutline = 2;
inline constexpr int16_t kTextEffectValue = 3;

struct TmqTextStyle {
  int16_t size = 0;  // a size code (old-format files) or points (new-format files)
  int16_t colour = 0;
  int16_t effect = 0;
  int16_t effectValue = 0;
};

inline constexpr int kTextureUnreadBytes = 36;
struct TmqTextureRecord {
  int16_t id = 0;
  int16_t widthOverride = 0;  // 0: use width
  int16_t width = 0;
  int16_t height = 0;
  uint8_t unread[kTextureUnreadBytes] = {};
};

// One road-shield glyph entry; its bytes are read by the shield drawing.
struct TmqShieldGlyph {
  uint8_t bytes[8] = {};
};

// Glyph entries of a set: 4 leading S, 5 other leading letter, 6-9 E, N, S, W,
// 10-19 digits after a leading S, 20-29 second-place digits, 30-39 tail digits.
inline constexpr int kGlyphLeadingS = 4;
inline constexpr int kGlyphLeadingOther = 5;
inline constexpr int kGlyphDirectionE = 6;
inline constexpr int kGlyphDirectionN = 7;
inline constexpr int kGlyphDirectionS = 8;
inline constexpr int kGlyphDirectionW = 9;
inline constexpr int kGlyphSDigits = 10;
inline constexpr int kGlyphSecondDigits = 20;
inline constexpr int kGlyphTailDigits = 30;

struct TmqShieldGlyphSet {
  TmqShieldGlyph glyphs[kStyleGlyphsPerSet];
};

// Second kind of glyph set: a head whose first word carries the in-use bit 15,
// then the entries 4 to 39 of the first kind.
inline constexpr int kAltGlyphHeadBytes = 44;
inline constexpr uint32_t kAltGlyphSetCurrent = 1u << 15;
struct TmqShieldGlyphSetAlt {
  uint8_t head[kAltGlyphHeadBytes] = {};
  TmqShieldGlyph glyphs[kStyleAltGlyphsPerSet];
};

struct TmqShieldFrame {
  uint32_t flags = 0;  // bits 0-3 kind, bit 4 (bits 4-5 second set) width mode, bit 5 variant, 16-21 characters
  uint32_t size = 0;   // bits 0-9 margin, bits 20-29 largest text width
  int16_t height = 0;
  int16_t width = 0;
  int32_t image = -1;

  uint32_t Kind() const { return flags & 0xFu; }
  uint32_t WidthMode() const { return (flags >> 4) & 1u; }
  uint32_t WidthModeAlt() const { return (flags >> 4) & 3u; }
  uint32_t Variant() const { return (flags >> 5) & 1u; }
  uint32_t MaxCharacters() const { return (flags >> 16) & 0x3Fu; }
  uint32_t Margin() const { return size & 0x3FFu; }
  uint32_t MaxTextWidth() const { return (size >> 20) & 0x3FFu; }
};

// Class record, table form: the fixed value and size are used when not negative.
struct TmqClassRecord {
  uint32_t classValue = 0;
  int32_t fixedValue = 0;
  int32_t values[3] = {};  // by size class 0, 1, 2
  int16_t fixedSize = 0;
  int16_t sizes[3] = {};
};

struct TmqDrawRule {
  uint32_t classValue = 0;
  uint32_t group = 0;  // the 2-D scale step's scale; 0 for the default group
  int16_t lineStyle = 0;
  int16_t outlineStyle = 0;  // -1 none
  int16_t width = 0;         // perspective width, used when above 0
  int16_t last = 0;
};

struct TmqClassStyle {
  uint32_t classValue = 0;
  int16_t fillStyle = 0;
  uint16_t spare = 0;
};

struct TmqLabelRule {
  uint32_t group = 0;
  uint32_t classValue = 0;
  int16_t textStyle = 0;
  int16_t perspectiveTextStyle = 0;  // perspective views drawn in software
};

struct TmqSymbolRecord {
  uint32_t id = 0;
  int16_t lineStyle = 0;
  int16_t outlineStyle = -1;
  int16_t value = 0;
  int16_t value2 = 0;
};

// A 72-byte record of the coded-picture file, kept as read: four groups of three
// 16-bit values and two bytes, then 40 bytes.
struct TmqPictureStyleRecord {
  uint8_t bytes[72] = {};
};

// An icon record of the coded-picture file: six groups of two 16-bit values and a
// 32-bit value.
struct TmqIconRecord {
  struct Group {
    int16_t a = 0;
    int16_t b = 0;
    uint32_t c = 0;
  } groups[6];
};

struct TmqLabelBand {
  int8_t value = 0;
  uint16_t threshold = 0;  // screen row
};

// A screen rectangle a label occupies, kept in a collision list.
struct TmqCollisionRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct TmqPointMark {
  int32_t x = 0;
  int32_t y = 0;
  int32_t value = 0;
};

// What the renderer tells the style code about itself.
struct TmqStyleSettings {
  uint8_t colourTable = 0;      // 1: night colours
  int32_t dpiX = 90;            // horizontal screen DPI (style scale factor)
  int32_t dpiY = 96;            // vertical screen DPI (point sizes)
  uint32_t renderMode = 0;      // 2: GL
  bool threeDFromTwoD = false;  // render-mode bit 2: the 3-D steps copy the 2-D steps
  bool unsnappedFontSizes = false;
  uint32_t displayWord = 0;               // bits 22-23 == 1: only the host's priority list ranks classes
  const int32_t* hostPriority = nullptr;  // the host's class priority list, highest first
  int32_t hostPriorityCount = 0;
};

struct TmqStyleTables {
  TmqStyleSettings settings;

  uint32_t dayColours[kStyleColourCount] = {};
  uint32_t nightColours[kStyleColourCount] = {};
  TmqTextureRecord textures[kStyleTextureCapacity];
  uint16_t textureCount = 0;
  TmqLineStyle lineStyles[kStyleLineStyleCount];
  TmqFillStyle fillStyles[kStyleFillStyleCount];
  TmqTextStyle textStyles[kStyleTextStyleCount];
  TmqShieldGlyphSet glyphSets[kStyleGlyphSetCapacity];
  uint16_t glyphSetCount = 0;
  TmqShieldFrame frames[kStyleFrameCapacity];
  uint16_t frameCount = 0;
  TmqShieldFrame framesAlt[kStyleFrameCapacity];
  uint16_t frameAltCount = 0;
  TmqShieldGlyphSetAlt glyphSetsAlt[kStyleAltGlyphSetCapacity];
  uint16_t glyphSetAltCount = 0;
  uint16_t currentAltGlyphSet = 0;

  int32_t scales2d[kStyleScaleStepCapacity] = {};
  uint16_t scale2dCount = 0;
  int32_t scales3d[kStyleScaleStepCapacity] = {};
  uint16_t scale3dCount = 0;
  TmqClassRecord classes[kStyleClassCapacity];
  uint16_t classCount = 0;
  TmqDrawRule rules[kStyleRuleCapacity];
  uint16_t ruleCount = 0;
  TmqClassStyle classStyles[kStyleClassStyleCapacity];
  uint16_t classStyleCount = 0;
  TmqLabelRule labelRules[kStyleLabelRuleCapacity];
  uint16_t labelRuleCount = 0;
  TmqSymbolRecord symbols[kStyleSymbolCapacity];
  uint16_t symbolCount = 0;

  // Tables only the coded-picture file fills.
  TmqPictureStyleRecord pictureRecords[kStylePictureRecordCapacity];
  uint16_t pictureRecordCount = 0;
  TmqIconRecord icons[kStyleIconCapacity];
  uint16_t iconCount = 0;

  uint16_t labelBandCount = 0;
  TmqLabelBand labelBands[kStyleLabelBandCapacity];
  uint16_t pointMarkCount = 0;
  TmqPointMark pointMarks[kStylePointMarkCapacity];
  // The label placement's three collision lists; the first list's memory also
  // holds the route drawing's route item records, counted by the first count.
  uint16_t collisionCounts[kStyleCollisionListCount] = {};
  TmqCollisionRect collisionLists[kStyleCollisionListCount][kStyleCollisionListCapacity];

  // State the loaders derive.
  bool newFormat = false;       // colours with alpha, text sizes in points
  bool tablesReplaced = false;  // glyph sets, first frames and class records came from the coded-picture file
  uint8_t largestIcon = 64;     // 7 bits
  uint8_t smallestText = 8;     // 7 bits
  uint8_t largestText = 40;     // 7 bits
  uint16_t widestLine = 0;      // 11 bits
  float scaleFactor = 1.0f;     // multiplied into line widths by the drawing
  uint8_t styleState = 0;       // 1 after a load: the next frame re-reads the styles
  bool styleChanged = false;    // set by a load through the map module's interface
  uint32_t dirtyMask = 0;       // tile-context dirty bits for the renderer (0x20: shield frames)
};
