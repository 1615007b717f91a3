// Fields of the layout control record header shared by every control (and by
// the layer record), and of the 28-byte image source inside it. A record is
// handed about by the address of its first byte; whoever hands it over has
// checked that the record's whole size lies inside its layout blob.
#pragma once

#include <cstdint>

namespace tmq_layout {

constexpr int32_t kHeaderSize = 96;
constexpr int32_t kUserValue = 0;
constexpr int32_t kName = 4;
constexpr int32_t kNameSize = 32;
constexpr int32_t kBounds = 36;  // x, y, width, height (int16 each)
constexpr int32_t kTypeWord = 44;
constexpr int32_t kOwnedMarker = 48;  // layer records only
constexpr int32_t kImage = 52;
constexpr int32_t kFocusIndex = 80;  // then the links left, right, up, down
constexpr int32_t kAlpha = 90;
constexpr int32_t kBinding = 92;

// Image source (28 bytes).
constexpr int32_t kImageSourceSize = 28;
constexpr int32_t kImgFlags = 0;
constexpr int32_t kImgSecond = 2;
constexpr int32_t kImgFill = 4;
constexpr int32_t kImgName = 8;  // the picture id as decimal text
constexpr int32_t kImgNameSize = 12;
constexpr int32_t kImgExtra = 20;
constexpr int32_t kImgWidth = 24;
constexpr int32_t kImgHeight = 26;

// Text block of a control at offset b: the text area at b, the 4-byte style at
// b + 8, colours 1-4 at b + 12 .. b + 24.
constexpr int32_t kTextBlock = 104;
constexpr int32_t kTbArea = 0;
constexpr int32_t kTbStyle = 8;
constexpr int32_t kTbColour1 = 12;
constexpr int32_t kTbSize = 28;
constexpr int32_t kTbAlign = 28;  // the alignment flags right behind the block

}  // namespace tmq_layout
