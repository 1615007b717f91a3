// Layout of the symbol file ("quelvardnavisymbol.dll", else "symbol.dll") and the
// render file ("quelvardnavirender.dll", else "render.dll"): a 48-byte header, a
// directory of 12-byte section entries and the sections' records, all
// little-endian. The offsets here are the one definition the loaders and the
// style compiler use.
#pragma once

#include <cstdint>

namespace style_format {

inline constexpr char kSymbolFileName[] = "quelvardnavisymbol.dll";
inline constexpr char kSymbolFileFallback[] = "symbol.dll";
inline constexpr char kRenderFileName[] = "quelvardnavirender.dll";
inline constexpr char kRenderFileFallback[] = "render.dll";

// Version stamps.
inline constexpr uint32_t kStampClassic = 201012221;  // colours without alpha, text size codes
inline constexpr uint32_t kStampShort = 201106131;    // symbol sections 0-4; render file without class records
inline constexpr uint32_t kStampAlpha = 201211131;    // colours with alpha, text sizes in points

// Header.
inline constexpr int kHeaderSize = 48;
inline constexpr int kHeaderDensity = 36;  // u16: design DPI of the widths, 0 none
inline constexpr int kHeaderStamp = 44;    // u32

// Section entry.
inline constexpr int kSectionSize = 12;
inline constexpr int kSectionMarker = 0;  // i32: 1 present, 0 absent
inline constexpr int kSectionCount = 4;   // i32: records
inline constexpr int kSectionOffset = 8;  // i32: absolute offset of the first record

// Symbol file directory.
inline constexpr int kSymbolDirectory = 48;
inline constexpr int kSymbolSections = 7;
inline constexpr int kSymbolDirectorySize = kSymbolSections * kSectionSize;
enum SymbolSection : int {
  kSecColours = 0,
  kSecTextures = 1,
  kSecLineStyles = 2,
  kSecFillStyles = 3,
  kSecTextStyles = 4,
  kSecGlyphSets = 5,
  kSecFrames = 6,
};

// Render file directory: 12 uninterpreted bytes, then the entries.
inline constexpr int kRenderDirectory = 48;
inline constexpr int kRenderDirectoryLead = 12;
inline constexpr int kRenderSections = 7;
inline constexpr int kRenderDirectorySize = kRenderDirectoryLead + kRenderSections * kSectionSize;
enum RenderSection : int {
  kSecScales2d = 0,
  kSecScales3d = 1,
  kSecClasses = 2,
  kSecRules = 3,
  kSecClassStyles = 4,
  kSecLabelRules = 5,
  kSecSymbols = 6,
};

// Records.
inline constexpr int kColourSize = 4;
inline constexpr int kColourWordsMax = 2048;  // day then night

inline constexpr int kTextureSize = 44;
inline constexpr int kTextureId = 0;
inline constexpr int kTextureWidthOverride = 2;
inline constexpr int kTextureWidth = 4;
inline constexpr int kTextureHeight = 6;
inline constexpr int kTextureUnread = 8;

inline constexpr int kLineStyleSize = 8;
inline constexpr int kLineColour = 0;
inline constexpr int kLineWidth = 2;
inline constexpr int kLineSecondColour = 4;
inline constexpr int kLineSpare = 6;

inline constexpr int kFillStyleSize = 12;
inline constexpr int kFillColour = 0;
inline constexpr int kFillUnread = 2;  // 5 bytes
inline constexpr int kFillFlag = 7;
inline constexpr int kFillValue = 8;

inline constexpr int kTextStyleSize = 8;
inline constexpr int kTextSize = 0;
inline constexpr int kTextColour = 2;
inline constexpr int kTextEffect = 4;
inline constexpr int kTextEffectValue = 6;

inline constexpr int kGlyphSize = 8;
inline constexpr int kGlyphSetSize = 320;

inline constexpr int kFrameSize = 16;
inline constexpr int kFrameFlags = 0;
inline constexpr int kFrameSizeWord = 4;
inline constexpr int kFrameHeight = 8;
inline constexpr int kFrameWidth = 10;
inline constexpr int kFrameImage = 12;

inline constexpr int kScaleSize = 4;

inline constexpr int kClassSize = 24;
inline constexpr int kClassValue = 0;
inline constexpr int kClassValueA = 4;
inline constexpr int kClassValueB = 8;
inline constexpr int kClassValueC = 12;
inline constexpr int kClassSizeA = 16;
inline constexpr int kClassSizeB = 18;
inline constexpr int kClassSizeC = 20;

inline constexpr int kRuleSize = 16;
inline constexpr int kRuleClass = 0;
inline constexpr int kRuleGroup = 4;
inline constexpr int kRuleStyleA = 8;
inline constexpr int kRuleStyleB = 10;
inline constexpr int kRuleWidth = 12;
inline constexpr int kRuleLast = 14;

inline constexpr int kClassStyleSize = 8;
inline constexpr int kClassStyleClass = 0;
inline constexpr int kClassStyleFill = 4;

inline constexpr int kLabelRuleSize = 12;
inline constexpr int kLabelGroup = 0;
inline constexpr int kLabelClass = 4;
inline constexpr int kLabelStyle = 8;
inline constexpr int kLabelStylePerspective = 10;

inline constexpr int kSymbolWideSize = 12;
inline constexpr int kSymbolNarrowSize = 8;
inline constexpr int kSymbolId = 0;
inline constexpr int kSymbolStyleA = 4;
inline constexpr int kSymbolWideStyleB = 6;
inline constexpr int kSymbolWideValue = 8;
inline constexpr int kSymbolWideValue2 = 10;
inline constexpr int kSymbolNarrowValue = 6;

// Tables of the coded-picture file: seven places, each the offset of a section
// entry; the picture service hands these offsets (place 7 only in its third
// file variant).
inline constexpr int kPicturePlaces = 7;
inline constexpr int32_t kPictureLocations[kPicturePlaces] = {216, 228, 240, 252, 264, 276, 300};

// Class record, table form (28 bytes).
inline constexpr int kClassTableSize = 28;
inline constexpr int kClassTableValue = 0;
inline constexpr int kClassTableFixedValue = 4;
inline constexpr int kClassTableValues = 8;  // three i32
inline constexpr int kClassTableFixedSize = 20;
inline constexpr int kClassTableSizes = 22;  // three i16

inline constexpr int kPictureRecordSize = 72;
inline constexpr int kAltGlyphSetSize = 332;
inline constexpr int kAltGlyphHead = 44;
inline constexpr int kIconSize = 48;
inline constexpr int kIconGroupSize = 8;  // i16, i16, u32

}  // namespace style_format
