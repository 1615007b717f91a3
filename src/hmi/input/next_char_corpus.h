// Next-character prediction from the corpus file "newtato.nlx": one UTF-16
// text per region; the characters that follow the typed text in the
// region's text, most frequent first. One process-wide predictor.
#pragma once

#include <cstdint>

namespace hmi_corpus {
inline constexpr char kMagic[] = "MKFTL3";
inline constexpr int kHeaderSize = 32;
inline constexpr int kRegionCountAt = 8;  // u16
inline constexpr int kRecordSizeAt = 10;  // u16
inline constexpr int kRecordSize = 12;
inline constexpr int kRecordCodeAt = 0;    // u32
inline constexpr int kRecordOffsetAt = 4;  // u32, from the text area
inline constexpr int kRecordBytesAt = 8;   // u32
inline constexpr int kMaxCandidates = 400;
inline constexpr int kPatternUnits = 24;
inline constexpr int32_t kFallbackCache = 32768;
}  // namespace hmi_corpus

// The cache for a region's text in bytes (the configuration's prediction
// cache in KiB times 1024); 0 turns the corpus off.
void tmq_hwr_SetPredictCacheSize(int32_t kib);
// 0 loaded; -1 turned off or not opened; -4 wrong magic or record size;
// -2 no memory for the region records.
int32_t tmq_hwr_LoadPredictCorpus(const char* path);
void tmq_hwr_FreePredictCorpus();
// Non-null when the region is in the corpus.
const void* tmq_hwr_SelectPredictRegion(int32_t code);
// Up to room - 1 characters after text into out, zero-terminated behind
// them; found receives how many distinct characters were gathered.
int32_t tmq_hwr_PredictNextChars(const char16_t* text, int32_t room, char16_t* out, int32_t* found);

// Makes the corpus the prediction tables behind the keyword page's next
// characters (the regional text services' region choice and prediction).
void tmq_hmi_UseCorpusPrediction();
