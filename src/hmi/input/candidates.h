// The candidate row of the handwriting keyboard: recognised characters and
// next-character associations of the typed text, fifteen keys a page.
#pragma once

#include <cstdint>

namespace hmi_cand {
inline constexpr uint32_t kFirstKey = 2012247, kLastKey = 2012261;  // "btnKBSOption10".."btnKBSOption24"
inline constexpr uint32_t kPageLeft = 2012262, kPageRight = 2012263;
inline constexpr int kPageSize = 15;
inline constexpr int kStyleResults = 8, kStyleAssociations = 9;  // saved-object entries of the key texts
// The arguments the outside phrase library is called with.
inline constexpr int32_t kPhraseKind = 102, kPhraseMode = 1;
inline constexpr int32_t kPredictTextUnits = 22;
}  // namespace hmi_cand

void tmq_hmi_RefreshCandidateList();
void tmq_hmi_ResetCandidatePage();
void tmq_hmi_ShowCandidates();
void tmq_hmi_ClearCandidates();
int32_t tmq_hmi_IsCandidateChar(char16_t code);
int32_t tmq_hmi_OnCandidateKey(int32_t key);
void tmq_hmi_PickCandidate(int32_t index);
void tmq_hmi_UpdateAssociations();
// Associations of the first count units of text (below 22), at most maximum
// into out (maximum + 1 units); their number.
int32_t tmq_hmi_LookupNextCharsN(const char16_t* text, int32_t count, int32_t maximum, char16_t* out);
// The fallback of an empty association lookup: asks the phrase library for
// the associations of c into out (52 units) where the prediction region and
// the page on top allow it; their number (0 when not asked).
int32_t tmq_hmi_PhraseFallback(char16_t c, char16_t* out);
