// Pinyin initials of Chinese characters from the table "NAVIPY.QVD", and the
// name matching and orderings built on them.
#pragma once

#include <cstddef>
#include <cstdint>

// Name list item of tmq_util_MatchNameList: flags bits 0..3 match kind (0 none,
// 1 match, 2 loose match), bits 4..15 match position; bits 16..31 are kept.
struct TmqNameItem {
  int32_t reserved;
  const char16_t* name;
  uint32_t flags;
};

// Loads the table once from the data folder set below ("NAVIPY.QVD").
void tmq_util_SetPinyinDataDir(const char* dir);
void tmq_util_LoadPinyinData();
// Loaders behind it: 0 on success, -1 when the file is missing or damaged
// (the table then stays absent).
int32_t tmq_util_LoadPinyinFile(const char* path);
int32_t tmq_util_LoadPinyinBuffer(const uint8_t* file, size_t size);
int32_t tmq_util_PinyinLoaded();
// Drops the table (tests; the engine keeps it for its whole life).
void tmq_util_UnloadPinyinData();

int32_t tmq_util_GetPinyin(uint32_t code, char* out, int32_t capacity);
int32_t tmq_util_GetPinyinInitial(const char16_t* name, char* out, int32_t capacity);
int32_t tmq_util_WcsToAsciiUpper(const char16_t* text, char16_t* out, int32_t capacity);
const char16_t* tmq_util_WcsFindPinyin(const char16_t* name, const char16_t* letters);
int32_t tmq_util_SelectNameMatcher(const char16_t* input, int32_t type, char16_t* buffer, int32_t capacity,
                                   const char16_t** argument);
int32_t tmq_util_FindMatchRanges(const char16_t* name, const char16_t* input, int32_t type, int32_t* positions,
                                 int32_t* count);
int32_t tmq_util_MatchNameList(const char16_t* input, int32_t type, TmqNameItem* items, int32_t count);

// Letters of the character at text[0] (GetPinyin) or of the text from there
// on (GetPinyinInitial).
using TmqPinyinKeyFn = int32_t (*)(const char16_t* at, char* out, int32_t capacity);
int32_t tmq_util_WcsCmpBy(const char16_t* left, const char16_t* right, TmqPinyinKeyFn key);
int32_t tmq_util_WcsCmpPinyin(const char16_t* left, const char16_t* right);
int32_t tmq_util_WcsCmpPinyinInitial(const char16_t* left, const char16_t* right);

// File layout constants shared with the writer of the table.
inline constexpr char kTmqPinyinMagic[] = "Quelvard Navi PYData";
inline constexpr size_t kTmqPinyinHeaderSize = 80;
inline constexpr int kTmqPinyinChains = 128;
