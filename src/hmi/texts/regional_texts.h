// Text services of the result and search pages: place texts converted for
// Hong Kong and Macau, the next-character prediction table chosen by the
// search city, and the next-character hints of the keyword page "S1".
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kHmiHongKongCode = 852;
inline constexpr int kHmiMacauCode = 853;
inline constexpr uint32_t kHmiKeywordPageId = 21297;  // "S1"
inline constexpr int kHmiPredictTypedMaximum = 21;    // typed characters the keyword page passes

// What the services ask of the prediction module and the page manager; a
// null word answers 0.
struct TmqRegionalTextServices {
  // Selects the prediction table of a region; 1 when one was selected.
  int (*selectPredictRegion)(int32_t code);
  // Hint characters that may follow text, at most maximum into out; their number.
  int (*predictNextChars)(const char16_t* text, int maximum, char16_t* out);
  // Page id of the page on top (its name packed, first character highest).
  uint32_t (*topPageId)();
};
TmqRegionalTextServices& tmq_hmi_RegionalTextServices();

// The selected prediction region, -1 when none.
int32_t& tmq_hmi_PredictRegion();
// Clears the region and the services (tests).
void tmq_hmi_ResetRegionalTexts();

// Replaces, for a Hong Kong or Macau city code, every character of the text
// that has a partner in character-pair table 1; other codes leave it alone.
void tmq_hmi_ConvertHkMoText(char16_t* text, int32_t cityCode);
// The place line of a result row into out (at most units - 1 units and a
// NUL): the area, then the road the place stands on. A space parts them when
// the area ends in a Latin letter or digit, so that a bilingual area name
// ("沙田 Sha Tin") does not run into the road's name; each source is read up
// to its NUL or its field's size.
void tmq_hmi_JoinAreaAndRoad(char16_t* out, int32_t units, const char16_t* area, int32_t areaUnits,
                             const char16_t* road, int32_t roadUnits);
void tmq_hmi_SetPredictCity(int32_t cityCode);
// Up to maximum hint characters after text into out (NUL-terminated; out holds
// maximum + 1 characters); their number.
int tmq_hmi_LookupNextChars(const char16_t* text, int maximum, char16_t* out);
