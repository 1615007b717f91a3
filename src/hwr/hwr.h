// The handwriting recogniser: up to ten candidate characters for the pen
// strokes of one written character, best first. It keeps no global state;
// every call works on a context that the caller allocates (zero-filled, of
// tmq_hwr_GetContextSize bytes) and owns.
#pragma once

#include <cstdint>

namespace hwr {
// Class bits of a candidate (a 16-bit class mask selects the classes).
inline constexpr uint16_t kHanCommon = 0x0001, kHanSecond = 0x0100, kHanTraditional = 0x0200, kHanRare = 0x2000,
                          kHanExt4 = 0x0800, kHanExt5 = 0x1000;
inline constexpr uint16_t kLatinUpper = 0x0002, kLatinLower = 0x0004, kLatin = 0x0006, kKatakana = 0x0008,
                          kHiragana = 0x0010, kDigit = 0x0020, kPunctuation = 0x0040, kGesture = 0x0080;
inline constexpr uint16_t kHanMain = kHanCommon | kHanSecond;
// Option bits.
inline constexpr uint16_t kHalfWidth = 0x01;
// The page code's mask and options.
inline constexpr uint16_t kPageClassMask = 511, kPageOptions = 17;

// Input points: (x, y) pairs; x == -1 ends a stroke, x == -2 ends the input.
inline constexpr int16_t kStrokeEnd = -1, kInputEnd = -2;
inline constexpr int kMaxInputPairs = 1000;
inline constexpr int kCandidateLimit = 10;

// The result block inside the context (16-bit elements).
inline constexpr int kResultCodesAt = 1, kResultClassAt = 1025, kResultLearnedAt = 1054, kResultScoreAt = 1083;
inline constexpr int kResultElements = 1112;

// Key codes of the editing gestures.
inline constexpr uint16_t kKeyEnter = 0x1C0D, kKeyBackspace = 0x0E08, kKeySpace = 0x5200, kKeyDelete = 0x5300;
// The code of an input that matched nothing.
inline constexpr uint16_t kNoMatchHan = 0x9F44, kNoMatchOther = 0xFF1F;
}  // namespace hwr

// Bytes of context the caller supplies.
uint32_t tmq_hwr_GetContextSize();
// Opens the recogniser on a zero-filled context, with an optional learned-
// character table (kept by the caller). 0, or -1 without a context.
int32_t tmq_hwr_Open(void* context, uint8_t* learnedTable);
// Lays out the context; 1 (0 without a context).
int32_t tmq_hwr_Init(void* context, uint8_t* learnedTable);
// Recognises the points (ended by a pair with x == -2, at most 1000 pairs
// read). The result block in the context: element 0 the count, then the
// codes; overwritten by the next call. Null without an opened context or
// points.
const uint16_t* tmq_hwr_Recognize(void* context, uint16_t classMask, uint16_t options, const int16_t* points);
// 0; nothing is freed.
int32_t tmq_hwr_Close(void* context);
// Checks and prepares the learned table given at initialisation; 0.
int32_t tmq_hwr_AttachLearnedTable(void* context);
