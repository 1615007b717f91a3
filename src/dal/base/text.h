// Text routines of the data engine: UTF-16 record texts, byte strings, delimited
// field lists and the keyword matching used to rank names.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kTmqNoMatchScore = 0x77BF87B1u;

int32_t tmq_dal_wcs_copy(const char16_t* src, char16_t* dst, int32_t size);
int32_t tmq_dal_wcs_bytes(const char16_t* text);
int32_t tmq_dal_wcs_compare(const char16_t* a, const char16_t* b);
// Where the first `cut` characters of `pattern` first stand in `text`: their
// index, 0 for an empty pattern, -1 when they are not there or either is null.
int32_t tmq_dal_find_cut(const char16_t* text, const char16_t* pattern, size_t cut);
int32_t tmq_dal_find_cut(const char* text, const char* pattern, size_t cut);
// As tmq_dal_find_cut with the pattern cut to 64 (wide) or 32 characters.
int32_t tmq_dal_wcs_find(const char16_t* text, const char16_t* pattern);
int32_t tmq_dal_str_find(const char* text, const char* pattern);
int tmq_dal_strnicmp(const char* a, const char* b, int count);
int tmq_dal_strcmp_opt(const char* a, const char* b, int exact);

int tmq_dal_field_count(const char* text, char delimiter);
int tmq_dal_field_count_w(const char16_t* text, char16_t delimiter);
// Copies field k with a terminator (capacity in characters); its length, or -1
// with an empty result when there is no field k.
int tmq_dal_field_get(const char* text, char delimiter, int k, char* out, int capacity);
int tmq_dal_field_get_w(const char16_t* text, char16_t delimiter, int k, char16_t* out, int capacity);

// list/text are char16_t* when wide, else char*.
int tmq_dal_match_name_variants(const void* text, const void* list, int wide, int delimiter, uint32_t* score);
int tmq_dal_match_tab_list(const void* list, const void* query, int wide, int unordered, uint32_t* score);
const char16_t* tmq_dal_find_bracket_value(const char16_t* text, const char* key, int32_t* bytes);
void tmq_dal_format_decimal(int32_t value, int digits, char* buffer, int size);
