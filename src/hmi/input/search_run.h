// The search run after a change of the typed text: the change hook of the
// keyword box, the run at once or after the delay of the keyword-search
// timer, the hidden codes of the keyword page and the no-results state.
#pragma once

#include <cstdint>

namespace hmi_search {
inline constexpr const char* kVersionCode = "JJJJJJ";  // opens the version page D6
inline constexpr const char* kSettingsCode = "*380#";  // opens the hidden settings page M4
inline constexpr int kCodeGbkBytes = 20;
// Search kinds the run knows.
enum Kind : uint8_t {
  kKeyword = 1,
  kArea = 3,
  kDistrictList = 4,
  kNearbyName = 5,
  kAddressBook = 9,
  kAddressGroups = 12,
  kThematicDistricts = 22,
};
inline constexpr int32_t kNoDistrictWithText = -2;  // the district name search without a chosen district
inline constexpr int32_t kAnyDistrict = -1;         // the area search without a chosen district
// Orderings handed to the POI module after a run.
enum Ordering : int32_t { kByDistance = 1, kSuggested = 4, kFourSFirst = 8 };
}  // namespace hmi_search

// Compares the text (as GBK, at most 20 bytes) with an ASCII code: 2 equal,
// 0 a proper prefix of the code (the empty text too), 1 otherwise.
int tmq_hmi_CompareTypedText(const char16_t* text, const char* code);
// The change hook of the keyword box (hmi_input::Box; negative: no box).
int32_t tmq_hmi_OnKeywordChanged(int box);
// The search run (the keyword-search timer's callback, or called directly).
void tmq_hmi_OnKeywordBox();
void tmq_hmi_UpdateSearchState(int kind);
// The district list page's change hook (kind 4) and its run.
int32_t tmq_hmi_OnDistrictTextChanged(int box);
void tmq_hmi_RunDistrictSearch();
// The district picker's change hook (kinds 3 and 22) and its run.
int32_t tmq_hmi_OnAreaTextChanged(int box);
void tmq_hmi_RunAreaSearch();
// The district name search with the typed text; its result.
int32_t tmq_hmi_SearchDistrictByText();
// 1 after a hidden code matched on the keyword page.
int32_t tmq_hmi_CodeFlag();
