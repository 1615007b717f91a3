// Stroke input: the first strokes of a Chinese character typed on five
// stroke keys, the matching characters on a row of nine candidate keys, and
// after a choice the associations of the typed text on the same row.
#pragma once

#include <cstdint>

namespace hmi_stroke {
inline constexpr uint32_t kFirstCandidate = 2012225, kLastCandidate = 2012233;  // "btnKBSOption1".."9"
inline constexpr uint32_t kPageLeft = 2012234, kPageRight = 2012235;
inline constexpr uint32_t kFirstStrokeKey = 2012236, kLastStrokeKey = 2012240;  // "btnHorizontal".."btnTurning"
inline constexpr uint32_t kFirstSlot = 2012241;                                 // typed-stroke images
inline constexpr uint32_t kFirstStrokeImage = 51030, kStrokeImageStep = 10;
inline constexpr int kPageSize = 9;
inline constexpr char kLetters[5] = {'h', 'i', 'j', 'k', 'l'};
}  // namespace hmi_stroke

int32_t tmq_hmi_OnStrokeKey(int32_t key);
void tmq_hmi_AddStroke(int32_t stroke);
void tmq_hmi_LookupStrokeCandidates();
void tmq_hmi_PickStrokeCandidate(char16_t c);
void tmq_hmi_StrokeBackspace();
void tmq_hmi_ClearStrokeInput();
void tmq_hmi_ResetStrokeInput();
void tmq_hmi_ShowTypedStrokes();
void tmq_hmi_ShowStrokeCandidates();
void tmq_hmi_RefreshStrokeCandidates();
