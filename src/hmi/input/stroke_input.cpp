// The stroke keyboard: stroke sequence, candidate row and stroke backspace.
#include "hmi/input/stroke_input.h"

#include <algorithm>
#include <cstring>

#include "hmi/input/candidates.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyboard_widgets.h"

using namespace hmi_stroke;
using namespace hmi_input;

namespace {

// Key presses and backspace change one shared input state, and the row of candidate keys is
// redrawn from it. Typed strokes go through a lookup that fills the row with matching characters;
// choosing one, or deleting a character, refills the row with associations. Both lists sit behind
// the same pointer, count and page, and a flag tells which kind is shown. Entries of the widget
// table may be null, so each is tested before its call.
TmqKeyboardWidgets& W() { return tmq_hmi_KeyboardWidgets(); }

void enable(uint32_t id, bool on) {
  if (W().enable != nullptr) W().enable(id, on ? 1 : 0);
}

void click() {
  if (TmqInputServices& s = tmq_hmi_InputServices(); s.playClickPrompt != nullptr) s.playClickPrompt();
}

int32_t text_length() { return tmq_hmi_TextLength(tmq_hmi_Input().text); }

}  // namespace

int32_t tmq_hmi_OnStrokeKey(int32_t key) {
  TmqInputState& in = tmq_hmi_Input();
  const uint32_t id = static_cast<uint32_t>(key);
  if (id >= kFirstStrokeKey && id <= kLastStrokeKey) {
    if (tmq_hmi_IsInputFull())
      click();
    else
      tmq_hmi_AddStroke(static_cast<int32_t>(id - kFirstStrokeKey));
  } else if (id >= kFirstCandidate && id <= kLastCandidate) {
    if (tmq_hmi_IsInputFull()) {
      click();
    } else {
      // The page offset comes first: on page 2 the fourth key gives 2 * 9 + 3 = 21.
      const int32_t index = in.strokePage * kPageSize + static_cast<int32_t>(id - kFirstCandidate);
      // Only a key over a candidate types one.
      if (in.strokeCandidates == nullptr || index < 0 || index >= in.strokeCandidateCount) return 0;
      // Copied out before the edit, because the pick may overwrite the association array this list
      // points into.
      const char16_t c = in.strokeCandidates[index];
      // The text must change before the pick, which looks up associations from the text and cursor
      // as they then stand.
      tmq_hmi_SetInputText(Edit(kEditChar, c));
      tmq_hmi_PickStrokeCandidate(c);
    }
  } else if (id == kPageLeft) {
    if (in.strokePage > 0) --in.strokePage;
    tmq_hmi_RefreshStrokeCandidates();
  } else if (id == kPageRight) {
    // Moves on only if the next page has a first entry: with 18 candidates page 1 is the last,
    // since 2 * 9 < 18 fails.
    if ((in.strokePage + 1) * kPageSize < in.strokeCandidateCount) ++in.strokePage;
    tmq_hmi_RefreshStrokeCandidates();
  }
  return 0;
}

void tmq_hmi_AddStroke(int32_t stroke) {
  TmqInputState& in = tmq_hmi_Input();
  if (stroke < 0 || stroke >= 5) return;
  if (in.strokeCount >= kMaxStrokes) in.strokeCount = kMaxStrokes - 1;  // a sixth replaces the fifth
  in.strokes[in.strokeCount++] = kLetters[stroke];
  // With the row of strokes full this writes at index kMaxStrokes, so the array needs one element
  // beyond the strokes.
  in.strokes[in.strokeCount] = 0;
  tmq_hmi_LookupStrokeCandidates();
  tmq_hmi_ShowTypedStrokes();
}

void tmq_hmi_LookupStrokeCandidates() {
  TmqInputState& in = tmq_hmi_Input();
  in.strokeAssociated = 0;
  in.strokePage = 0;
  if (in.strokeCount <= 0) {
    tmq_hmi_ResetStrokeInput();
    return;
  }
  int32_t count = 0;
  // Only the pointer is kept; later redraws and key presses read through it, so the list must
  // outlive this call.
  in.strokeCandidates = W().strokeLookup != nullptr ? W().strokeLookup(in.strokes, &count) : nullptr;
  in.strokeCandidateCount = in.strokeCandidates != nullptr ? std::max(count, 0) : 0;
  tmq_hmi_ShowStrokeCandidates();
}

void tmq_hmi_PickStrokeCandidate(char16_t c) {
  TmqInputState& in = tmq_hmi_Input();
  in.strokeAssociated = 1;
  // Has to run before the new list is set, because it zeroes the candidate count.
  tmq_hmi_ResetStrokeInput();
  int32_t n = tmq_hmi_LookupNextCharsN(in.text, in.cursor, kMaxCandidates, in.strokeAssociations);
  if (n < 1) n = tmq_hmi_PhraseFallback(c, in.strokeAssociations);
  in.strokeCandidates = in.strokeAssociations;
  in.strokeCandidateCount = n;
  tmq_hmi_ShowStrokeCandidates();
}

// Takes back a pending stroke first and touches the text only when none is left. Removing the sole
// stroke brings the count to 0, which makes the lookup reset the row.
void tmq_hmi_StrokeBackspace() {
  TmqInputState& in = tmq_hmi_Input();
  if (in.strokeCount > 0) {
    in.strokes[--in.strokeCount] = 0;
    tmq_hmi_LookupStrokeCandidates();
  } else {
    tmq_hmi_SetInputText(Edit(kEditBackspace));
    const int32_t length = text_length();
    if (length > 0) tmq_hmi_PickStrokeCandidate(in.text[length - 1]);
  }
  tmq_hmi_ShowTypedStrokes();
}

void tmq_hmi_ClearStrokeInput() {
  // With strokes pending only they are dropped, and a second call clears the text. The test must
  // precede the reset, which zeroes the count.
  if (tmq_hmi_Input().strokeCount == 0) tmq_hmi_SetInputText(Edit(kEditClear));
  tmq_hmi_ResetStrokeInput();
}

void tmq_hmi_ResetStrokeInput() {
  TmqInputState& in = tmq_hmi_Input();
  in.strokeCount = 0;
  std::memset(in.strokes, 0, sizeof in.strokes);
  in.strokeCandidateCount = 0;
  tmq_hmi_ShowTypedStrokes();
  tmq_hmi_ShowStrokeCandidates();
}

void tmq_hmi_ShowTypedStrokes() {
  const TmqInputState& in = tmq_hmi_Input();
  for (int32_t k = 0; k < kMaxStrokes; ++k) {
    const uint32_t slot = kFirstSlot + static_cast<uint32_t>(k);
    const bool typed = k < in.strokeCount;
    if (typed && W().setPicture != nullptr) {
      // The letter's place in kLetters picks the image: 'j' is at 2, giving 51030 + 2 * 10 =
      // 51050.
      const int stroke = static_cast<int>(std::find(kLetters, kLetters + 5, in.strokes[k]) - kLetters);
      W().setPicture(slot, kFirstStrokeImage + kStrokeImageStep * static_cast<uint32_t>(stroke));
    }
    if (W().showWidget != nullptr) W().showWidget(slot, typed ? 1 : 0);
  }
}

void tmq_hmi_ShowStrokeCandidates() {
  // A new list starts at its first page; the page keys call the refresh directly to keep theirs.
  tmq_hmi_Input().strokePage = 0;
  tmq_hmi_RefreshStrokeCandidates();
}

void tmq_hmi_RefreshStrokeCandidates() {
  const TmqInputState& in = tmq_hmi_Input();
  const int32_t p = in.strokePage;
  const int32_t c = in.strokeCandidates != nullptr ? in.strokeCandidateCount : 0;
  // 20 candidates on page 2 leave min(20 - 18, 9) = 2 filled keys.
  const int32_t onPage = std::min(c - kPageSize * p, kPageSize);
  const int style = in.strokeAssociated ? hmi_cand::kStyleAssociations : hmi_cand::kStyleResults;
  for (int32_t k = 0; k < kPageSize; ++k) {
    const uint32_t id = kFirstCandidate + static_cast<uint32_t>(k);
    if (k < onPage) {
      const char16_t one[2] = {in.strokeCandidates[kPageSize * p + k], 0};
      enable(id, true);
      if (W().setKeyText != nullptr) W().setKeyText(id, one, style);
    } else {
      if (W().setKeyText != nullptr) W().setKeyText(id, u"", style);
      enable(id, false);
    }
  }
  enable(kPageLeft, p != 0);
  enable(kPageRight, kPageSize * p + kPageSize < c);
}
