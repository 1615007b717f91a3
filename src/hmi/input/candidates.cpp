// Candidates of the handwriting keyboard and the next-character associations.
#include "hmi/input/candidates.h"

#include <algorithm>
#include <cstring>

#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyboard_widgets.h"
#include "hmi/texts/regional_texts.h"

using namespace hmi_cand;
using namespace hmi_input;

namespace {

// Entries of this table may be null, so code here tests each one before calling it; a missing
// entry drops that effect and the rest still runs.
TmqKeyboardWidgets& W() { return tmq_hmi_KeyboardWidgets(); }

void enable(uint32_t id, bool on) {
  if (W().enable != nullptr) W().enable(id, on ? 1 : 0);
}
void key_text(uint32_t id, const char16_t* text, int style) {
  if (W().setKeyText != nullptr) W().setKeyText(id, text, style);
}

bool keyword_page_on_top() {
  const uint32_t id = W().topPageId != nullptr ? W().topPageId() : 0;
  return id == kHmiKeywordPageId;
}

// The province of a region: Hong Kong and Macau by thousands, the others by
// ten thousands (-1, no region, gives 0).
int32_t province_of(int32_t r) {
  // Integer division drops the lower digits: 54321 / 10000 * 10000 gives 50000.
  const int32_t k = r / 1000;
  return k == kHmiHongKongCode || k == kHmiMacauCode ? k * 1000 : r / 10000 * 10000;
}

// These four codes equal their own province_of, so the province comparison in
// tmq_hmi_PhraseFallback cannot tell them from provinces and needs this separate test.
bool municipality(int32_t r) { return r == 10000 || r == 20000 || r == 30000 || r == 40000; }

// Only the text left of the cursor counts. out must hold kMaxCandidates + 1 units.
int32_t associations_before_cursor(char16_t* out) {
  const TmqInputState& in = tmq_hmi_Input();
  return tmq_hmi_LookupNextCharsN(in.text, in.cursor, kMaxCandidates, out);
}

void show_first_page() {
  tmq_hmi_Input().candidatePage = 0;
  tmq_hmi_RefreshCandidateList();
}

}  // namespace

int32_t tmq_hmi_IsCandidateChar(char16_t code) {
  return (code >= 33 && code <= 126) || (code >= 19968 && code <= 40869) || code == 12295 ? 1 : 0;
}

// candidatePage is the index of the first candidate shown, not a page number. With 20 candidates,
// start 0 enables the right key (15 < 20); start 15 enables only the left one, fills five keys and
// blanks and disables the other ten.
void tmq_hmi_RefreshCandidateList() {
  TmqInputState& in = tmq_hmi_Input();
  const int32_t start = in.candidatePage;
  const int32_t count = std::min(in.candidateCount, kMaxCandidates);
  enable(kPageLeft, start != 0);
  enable(kPageRight, start + kPageSize < count);
  const int style = in.recognised ? kStyleResults : kStyleAssociations;
  for (int k = 0; k < kPageSize; ++k) {
    const uint32_t id = kFirstKey + static_cast<uint32_t>(k);
    const int32_t i = start + k;
    if (i < 0 || i >= count) {
      enable(id, false);
      key_text(id, u"", style);
    } else {
      const char16_t one[2] = {in.candidates[i], 0};
      enable(id, true);
      key_text(id, one, style);
    }
    // The keys lie outside the pad: the redraw takes them in only when marked.
    if (W().markDirty != nullptr) W().markDirty(id);
  }
  if (W().markDirty != nullptr) W().markDirty(2012266);  // "imgHWPanel"
  if (W().redraw != nullptr) W().redraw();
}

void tmq_hmi_ResetCandidatePage() { tmq_hmi_Input().candidatePage = 0; }

void tmq_hmi_ShowCandidates() { show_first_page(); }

// The keys keep their old texts until tmq_hmi_RefreshCandidateList runs.
void tmq_hmi_ClearCandidates() {
  TmqInputState& in = tmq_hmi_Input();
  std::memset(in.candidates, 0, sizeof in.candidates);
  in.candidateCount = 0;
  in.candidatePage = 0;
}

int32_t tmq_hmi_OnCandidateKey(int32_t key) {
  TmqInputState& in = tmq_hmi_Input();
  const uint32_t id = static_cast<uint32_t>(key);
  if (id >= kFirstKey && id <= kLastKey) {
    // Associations are refused once the input is full, with a click prompt as the only response;
    // recognised characters are still accepted then.
    if (in.recognised || !tmq_hmi_IsInputFull()) {
      const int32_t index = static_cast<int32_t>(id - kFirstKey) + in.candidatePage;
      // A key past the list (its page moved on, or the key was left enabled)
      // has no character to type.
      if (index < 0 || index >= std::min(in.candidateCount, kMaxCandidates)) return 0;
      // The provisional character is removed first so that the picked one replaces it. This has to
      // precede the pick, which sets noProvisional.
      if (in.noProvisional == 0) tmq_hmi_SetInputText(Edit(kEditBackspace));
      tmq_hmi_PickCandidate(index);
    } else if (TmqInputServices& s = tmq_hmi_InputServices(); s.playClickPrompt != nullptr) {
      s.playClickPrompt();
    }
  } else if (id == kPageLeft) {
    in.candidatePage = static_cast<int16_t>(std::max(0, in.candidatePage - kPageSize));
    tmq_hmi_RefreshCandidateList();
  } else if (id == kPageRight) {
    // The start moves only if a candidate exists there: with 30 candidates it stops at 15, since
    // 15 + 15 is not below 30, and no empty page appears.
    if (in.candidatePage + kPageSize < in.candidateCount)
      in.candidatePage = static_cast<int16_t>(in.candidatePage + kPageSize);
    tmq_hmi_RefreshCandidateList();
  }
  return 0;
}

void tmq_hmi_PickCandidate(int32_t index) {
  TmqInputState& in = tmq_hmi_Input();
  if (index < 0 || index >= kMaxCandidates) return;
  // Copied out first, because the association lookup below overwrites the candidates array.
  const char16_t c = in.candidates[index];
  in.recognised = 0;
  // The text must change before the lookup, which reads it up to the cursor and so has to see the
  // new character.
  tmq_hmi_SetInputText(Edit(kEditChar, c));
  tmq_hmi_ShareRecognisedText();
  // Keeps the next pick from erasing the character just typed.
  in.noProvisional = 1;
  in.candidateCount = associations_before_cursor(in.candidates);
  if (in.candidateCount < 1) in.candidateCount = tmq_hmi_PhraseFallback(c, in.candidates);
  show_first_page();
}

// Unlike a pick, this changes the recognised and noProvisional flags only when associations were
// found; otherwise the row is shown empty and both flags stay as they were.
void tmq_hmi_UpdateAssociations() {
  TmqInputState& in = tmq_hmi_Input();
  const int32_t cursor = std::clamp<int32_t>(in.cursor, 0, kMaxChars);
  const char16_t c = cursor > 0 ? in.text[cursor - 1] : 0;
  in.candidateCount = associations_before_cursor(in.candidates);
  if (in.candidateCount < 1) in.candidateCount = tmq_hmi_PhraseFallback(c, in.candidates);
  if (in.candidateCount >= 1) {
    in.recognised = 0;
    in.noProvisional = 1;
  }
  show_first_page();
}

int32_t tmq_hmi_LookupNextCharsN(const char16_t* text, int32_t count, int32_t maximum, char16_t* out) {
  if (out == nullptr || maximum < 1) return 0;
  out[0] = 0;
  char16_t typed[kPredictTextUnits] = {};
  // One unit is kept for the terminator that the zeroed array supplies: a count of 30 copies the
  // first 21 units and drops the rest. text must hold at least that many units; null looks up an
  // empty text.
  const int32_t n = std::clamp<int32_t>(count, 0, kPredictTextUnits - 1);
  if (text != nullptr) std::memcpy(typed, text, static_cast<size_t>(n) * sizeof(char16_t));
  return tmq_hmi_LookupNextChars(typed, maximum, out);
}

int32_t tmq_hmi_PhraseFallback(char16_t c, char16_t* out) {
  const int32_t r = tmq_hmi_PredictRegion();
  if (W().predictionEnabled != nullptr && W().predictionEnabled() != 0 && keyword_page_on_top()) {
    // Under prediction on the keyword page only a whole province passes: 50000 does, 23456 fails
    // the comparison, 20000 is stopped as a municipality, and -1 fails because its province is 0.
    // In other cases the region is ignored.
    if (r != province_of(r) || municipality(r)) return 0;
  }
  if (W().phraseNextChars == nullptr) return 0;
  // The library is outside the system: its count is kept to what the buffer
  // holds and the list is terminated after it.
  const int32_t n = std::clamp<int32_t>(W().phraseNextChars(c, kPhraseKind, out, kPhraseMode), 0, kMaxCandidates);
  out[n] = 0;
  return n;
}
