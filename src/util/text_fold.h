// The search fold of UTF-16 texts: typed text and stored names compare equal
// when they differ only in letter case (simple case folding of Latin, Greek
// and Cyrillic), in the diacritics of Latin letters, in "ё" against "е", in
// full-width against half-width forms, or in traditional against simplified
// Chinese characters (the variant table of util/maptext.h). Each unit folds
// to exactly one unit, so a position in a folded text is the same position in
// the text it came from; surrogates and unlisted units stay as they are.
#pragma once

#include <cstdint>

#include "util/maptext.h"

char16_t tmq_util_FoldChar(char16_t ch);
// Folds a terminated text in place; the number of units changed.
int32_t tmq_util_FoldText(char16_t* text);
// Folds at most `capacity - 1` units of `text` into `out`, terminated; the length.
int32_t tmq_util_FoldCopy(char16_t* out, int32_t capacity, const char16_t* text);
// The first place in `text` where `pattern` occurs under the fold, or null
// (also for an empty or null pattern or text).
const char16_t* tmq_util_FoldFind(const char16_t* text, const char16_t* pattern);
// Whether two terminated texts are equal under the fold (null equals only null).
bool tmq_util_FoldEqual(const char16_t* a, const char16_t* b);
