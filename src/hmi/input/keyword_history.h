// The keyword history of the search pages: the last five keywords searched on
// each page, as letters and as names, in a table of 32 entries that
// "QueryHistory.qvd" keeps (param_files.h writes and reads the file).
#pragma once

#include <cstddef>
#include <cstdint>

// The table's layout (little-endian UTF-16 keywords).
namespace hmi_history {
inline constexpr int kEntries = 32;
inline constexpr int kOwner = 0;
inline constexpr int kOwnerSize = 32;
inline constexpr int kLetters = 32;
inline constexpr int kNames = 242;
inline constexpr int kKeywords = 5;
inline constexpr int kKeywordUnits = 21;
inline constexpr int kKeywordSize = kKeywordUnits * 2;  // 42
inline constexpr int kListSize = kKeywords * kKeywordSize;
inline constexpr int kEntrySize = kNames + kListSize;     // 452
inline constexpr int kTableSize = kEntries * kEntrySize;  // 14464
inline constexpr int kMinKeywordChars = 2;
}  // namespace hmi_history

// Checks a table read from the file and mends what would mislead the lists:
// an owner name without its terminator frees the entry, a free entry is
// cleared, and the keywords of a list are moved to its front. Answers the
// number of entries changed; size below the table's size mends nothing (-1).
int32_t tmq_hmi_CheckHistoryTable(uint8_t* table, size_t size);

// Uses the table (kTableSize bytes) after checking it; null detaches.
void tmq_hmi_SetHistoryTable(uint8_t* table);

void tmq_hmi_SelectHistoryList();
int32_t tmq_hmi_FindHistoryEntry(const char* layoutName);
int32_t tmq_hmi_GetHistoryCount();
// Keyword i of the current list into out (kKeywordUnits + 1 units); its
// length, or -1 outside 0..4 or without a list.
int32_t tmq_hmi_GetHistoryItem(int32_t i, char16_t* out);
void tmq_hmi_AddKeywordToHistory();
void tmq_hmi_RecordKeyword();
void tmq_hmi_PickHistoryItem(int32_t i);
int32_t tmq_hmi_OnHistoryButton(int32_t id);
void tmq_hmi_ResetHistorySelection();
void tmq_hmi_ClearKeywordHistory();

inline constexpr int32_t kHistoryRowFirstId = 2012285;
