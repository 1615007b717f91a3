// Next-character prediction from the table file "tatotblx.pak", used when
// the corpus "newtato.nlx" cannot be loaded: per region a table keyed by the
// first typed character, answering texts of one to three characters.
#pragma once

#include <cstdint>

namespace hmi_predict_table {
inline constexpr char kMagic[] = "MKFPV1";
inline constexpr char kSubMagic[] = "MKFTL2";
inline constexpr int kHeaderSize = 32;
inline constexpr int kRegionCountAt = 8;  // u32
inline constexpr int kRegionSize = 88;
inline constexpr int kRegionCodeAt = 0;        // u32, ascending (signed)
inline constexpr int kRegionInfoAt = 4;        // 64 bytes handed to the caller
inline constexpr int kRegionInfoBytes = 64;
inline constexpr int kRegionSubTableAt = 68;   // u32 file offset of the region's table
inline constexpr int kEntryCountAt = 8;        // u16, in the region table's header
inline constexpr int kEntrySizeAt = 10;        // u16
inline constexpr int kEntryStride = 12;        // entries are read at this stride
inline constexpr int kEntryBlockAt = 0;        // u32 byte offset from the character data area
inline constexpr int kEntryCharAt = 4;         // u16 first character, ascending
inline constexpr int kEntryArrayBaseAt = 6;    // u16 base of the list-start array, in pairs
inline constexpr int kEntryPairCountAt = 8;    // u16
inline constexpr int kEntryTableBytes = 128 * 1024;
inline constexpr int kBlockBytes = 256 * 1024;
inline constexpr int kResultPairs = 84000 / 4;  // (character, count) pairs

// The first unit of the lists of fourth characters in a block of `pairs`
// pairs whose list-start array begins at pair `base`.
inline constexpr uint32_t ListAreaUnit(uint32_t base, uint32_t pairs) { return 2 * base + 2 * ((2 * pairs + 3) / 4); }
}  // namespace hmi_predict_table

// 0 loaded; -1 open failed; -3 wrong magic (file closed); -2 no memory for
// the region records.
int32_t tmq_hwr_LoadPredictTable(const char* path);
void tmq_hwr_FreePredictTable();
// True while the table file is the one predictions come from.
bool tmq_hwr_PredictTableInUse();
// The region's 64 uninterpreted bytes when the region exists and its table
// is sound; a damaged region table closes the file for the rest of the run.
const void* tmq_hwr_SelectTableRegion(int32_t code);
// As tmq_hwr_PredictNextChars, from the selected region's table.
int32_t tmq_hwr_PredictFromTable(const char16_t* text, int32_t room, char16_t* out, int32_t* found);
