// The fixed model tables: the stroke-count tables of the simplification and
// the scan geometry of the direction features.
#include "hwr/hwr_model.h"

namespace hwr {
// Supplies the constant tables behind the simplification and the direction features, and maps a
// class index to its class bits. The scan and zone tables describe walks over the 64 x 64 grid: a
// packed start pixel, a step to the next line and a step along the line. Feature extraction
// unpacks the start and decodes both steps, so the packing here and the decoding there must change
// together.
const int8_t kStrokeLow[kStrokeTableSize] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4,
                                             4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
// Upper partner of kStrokeLow, read at the same index: entry 20 gives the range 3 to 12. Neither
// table ever decreases, and valid indices are 0 to 49.
const int8_t kStrokeHigh[kStrokeTableSize] = {1,  1,  2,  3,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10,
                                              11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19,
                                              19, 19, 20, 21, 21, 21, 22, 22, 22, 23, 23, 23, 24, 24, 24, 25};

namespace {
constexpr int8_t kR = 1, kL = -1, kD = 64, kU = -64, kDR = 65, kDL = 63, kUL = -65, kUR = -63;
// Undone by start % 64 and start / 64, so x must stay in 0..63.
constexpr uint16_t P(int x, int y) { return static_cast<uint16_t>(x + 64 * y); }
}  // namespace

// The cell number, not the row's position, selects the counters, so rows may share a cell. The
// rows of each cell add up to 16 lines, which bounds a counter at 16, the last row of the product
// table. A length change of -1 follows the grid's edge: the diagonal from (0, 40) has 24 pixels,
// the one from (0, 55) has 9.
const ScanDescriptor kScanDescriptors[kScanCount] = {
    {P(0, 0), 0, 16, 32, 0, kD, kR},        {P(0, 16), 1, 16, 32, 0, kD, kR},
    {P(0, 32), 2, 16, 32, 0, kD, kR},       {P(0, 48), 3, 16, 32, 0, kD, kR},
    {P(0, 0), 4, 16, 32, 0, kR, kD},        {P(16, 0), 5, 16, 32, 0, kR, kD},
    {P(32, 0), 6, 16, 32, 0, kR, kD},       {P(48, 0), 7, 16, 32, 0, kR, kD},
    {P(63, 0), 8, 16, 32, 0, kD, kL},       {P(63, 16), 9, 16, 32, 0, kD, kL},
    {P(63, 32), 10, 16, 32, 0, kD, kL},     {P(63, 48), 11, 16, 32, 0, kD, kL},
    {P(0, 63), 12, 16, 32, 0, kR, kU},      {P(16, 63), 13, 16, 32, 0, kR, kU},
    {P(32, 63), 14, 16, 32, 0, kR, kU},     {P(48, 63), 15, 16, 32, 0, kR, kU},
    {P(0, 0), 16, 8, 32, 0, kD, kDR},       {P(0, 0), 16, 8, 32, 0, kR, kDR},
    {P(56, 0), 17, 8, 32, 0, kR, kDL},      {P(63, 0), 17, 8, 32, 0, kD, kDL},
    {P(63, 56), 18, 8, 32, 0, kD, kUL},     {P(56, 63), 18, 8, 32, 0, kR, kUL},
    {P(0, 56), 19, 8, 32, 0, kD, kUR},      {P(0, 63), 19, 8, 32, 0, kR, kUR},
    {P(0, 8), 20, 16, 32, 0, kD, kDR},      {P(0, 24), 21, 8, 32, 0, kD, kDR},
    {P(0, 32), 21, 8, 32, -1, kD, kDR},     {P(0, 40), 22, 16, 24, -1, kD, kDR},
    {P(0, 8), 23, 16, 8, 1, kD, kUR},       {P(0, 24), 24, 8, 24, 1, kD, kUR},
    {P(0, 32), 24, 8, 32, 0, kD, kUR},      {P(0, 40), 25, 16, 32, 0, kD, kUR},
    {P(8, 0), 26, 16, 32, 0, kR, kDR},      {P(24, 0), 27, 8, 32, 0, kR, kDR},
    {P(32, 0), 27, 8, 32, -1, kR, kDR},     {P(40, 0), 28, 16, 24, -1, kR, kDR},
    {P(8, 0), 29, 16, 8, 1, kR, kDL},       {P(24, 0), 30, 8, 24, 1, kR, kDL},
    {P(32, 0), 30, 8, 32, 0, kR, kDL},      {P(40, 0), 31, 16, 32, 0, kR, kDL},
    {P(63, 8), 32, 16, 32, 0, kD, kDL},     {P(63, 24), 33, 8, 32, 0, kD, kDL},
    {P(63, 32), 33, 8, 32, -1, kD, kDL},    {P(63, 40), 34, 16, 24, -1, kD, kDL},
    {P(63, 8), 35, 16, 8, 1, kD, kUL},      {P(63, 24), 36, 8, 24, 1, kD, kUL},
    {P(63, 32), 36, 8, 32, 0, kD, kUL},     {P(63, 40), 37, 16, 32, 0, kD, kUL},
    {P(8, 63), 38, 16, 32, 0, kR, kUR},     {P(24, 63), 39, 8, 32, 0, kR, kUR},
    {P(32, 63), 39, 8, 32, -1, kR, kUR},    {P(40, 63), 40, 16, 24, -1, kR, kUR},
    {P(8, 63), 41, 16, 8, 1, kR, kUL},      {P(24, 63), 42, 8, 24, 1, kR, kUL},
    {P(32, 63), 42, 8, 32, 0, kR, kUL},     {P(40, 63), 43, 16, 32, 0, kR, kUL},
};

// Here the position is the zone number: zone z fills the eight features from 704 + 8z, so
// reordering rows would pair counts with the wrong weights.
const ZoneDescriptor kZoneDescriptors[kZoneCount] = {
    {P(0, 0), kD, kR},   {P(0, 8), kD, kR},   {P(0, 16), kD, kR},  {P(0, 24), kD, kR},
    {P(0, 32), kD, kR},  {P(0, 40), kD, kR},  {P(0, 48), kD, kR},  {P(0, 56), kD, kR},
    {P(0, 0), kR, kD},   {P(8, 0), kR, kD},   {P(16, 0), kR, kD},  {P(24, 0), kR, kD},
    {P(32, 0), kR, kD},  {P(40, 0), kR, kD},  {P(48, 0), kR, kD},  {P(56, 0), kR, kD},
    {P(63, 0), kD, kL},  {P(63, 8), kD, kL},  {P(63, 16), kD, kL}, {P(63, 24), kD, kL},
    {P(63, 32), kD, kL}, {P(63, 40), kD, kL}, {P(63, 48), kD, kL}, {P(63, 56), kD, kL},
    {P(0, 63), kR, kU},  {P(8, 63), kR, kU},  {P(16, 63), kR, kU}, {P(24, 63), kR, kU},
    {P(32, 63), kR, kU}, {P(40, 63), kR, kU}, {P(48, 63), kR, kU}, {P(56, 63), kR, kU},
};

// The tests rise, so each needs only its upper bound: 21100 passes four and returns 0x0006. The
// bounds repeat those of kGroupStart and must move with them, but the first six groups all return
// 0x0001 here, unlike in kGroupBits. An index past the end returns 0, which matches no mask.
uint16_t tmq_hwr_ClassBits(int32_t cls) {
  if (cls < 20988) return 0x0001;
  if (cls < 21057) return 0x0040;
  if (cls < 21076) return 0x0020;
  if (cls < 21193) return 0x0006;
  if (cls < 21304) return 0x0010;
  if (cls < 21379) return 0x0008;
  if (cls < 21384) return 0x0080;
  return 0;
}

}  // namespace hwr
