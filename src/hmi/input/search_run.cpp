// The search run of the POI and address-book search pages.
#include "hmi/input/search_run.h"

#include <cstring>
#include <string>

#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "platform/script.h"
#include "util/geo_types.h"
#include "util/textconv.h"

using namespace hmi_input;
using namespace hmi_search;

namespace {

// Set to 1 when the version code was typed and cleared when the next text is compared with the
// codes. While set, tmq_hmi_UpdateSearchState holds back the no-results notice on page "S1".
int32_t g_codeFlag = 0;

// Each service pointer may be null. The small helpers below check it and do nothing or answer a
// neutral value, so a missing service means no results, not a crash.
TmqInputServices& svc() { return tmq_hmi_InputServices(); }

bool address_kind(int kind) { return kind == kAddressBook || kind == kAddressGroups; }
bool typing() { return svc().typingFlag != nullptr && *svc().typingFlag != 0; }
bool handwriting_shown() { return svc().handwritingKeyboardShown && svc().handwritingKeyboardShown() != 0; }
const char* top_name() {
  const char* n = svc().topPageName ? svc().topPageName() : nullptr;
  return n ? n : "";
}
void set_ok(bool enabled) {
  if (svc().setOkEnabled) svc().setOkEnabled(enabled ? 1 : 0);
}
void show_no_results(bool shown) {
  if (svc().showNoResults) svc().showNoResults(shown ? 1 : 0);
}
void refresh_list(bool showFirst) {
  if (svc().refreshResultList) svc().refreshResultList(showFirst ? 1 : 0);
}
void redraw() {
  if (svc().requestRedraw) svc().requestRedraw();
}
void kill_timer() {
  if (svc().killSearchTimer) svc().killSearchTimer();
}
int32_t count_of(int kind) { return svc().resultCount ? svc().resultCount(kind) : 0; }

// The hidden codes of the keyword page; true when one opened its page. prefix
// tells whether the text is a proper prefix of the code compared last.
bool hidden_code(TmqInputState& in, bool* prefix) {
  g_codeFlag = 0;
  int c = tmq_hmi_CompareTypedText(in.text, kVersionCode);
  if (c == 2) {
    g_codeFlag = 1;
    std::memcpy(in.searchedText, in.text, sizeof in.text);
    if (svc().openPage) svc().openPage("D6");
    redraw();
    return true;
  }
  // The second code is tried only when the text is neither the first code nor the beginning of it.
  // A text that begins the first code goes straight to prefix = true.
  if (c == 1) {
    c = tmq_hmi_CompareTypedText(in.text, kSettingsCode);
    if (c == 2) {
      tmq_hmi_ClearInputText();
      if (svc().boxClear) {
        svc().boxClear(kKeyboardBox);
        svc().boxClear(kHandwritingBox);
      }
      if (svc().openPage) svc().openPage("M4");
      redraw();
      return true;
    }
  }
  *prefix = c == 0;
  return false;
}

// The box's text and its length; -1 without the box.
int32_t box_text(int box, char16_t* text) {
  text[0] = 0;
  if (box < 0 || svc().boxExists == nullptr || svc().boxExists(box) == 0) return -1;
  return svc().boxRead ? svc().boxRead(box, text, kTextUnits) : 0;
}

// Runs now, or after the configured delay while the text is being typed.
void schedule(void (*run)()) {
  // Noted before run is called or the timer started, because begin_district_run compares this tag
  // with the page on top and gives up when they differ.
  tmq_hmi_PageTag(top_name(), tmq_hmi_Input().scheduledPage);
  if (typing() && svc().startSearchTimer != nullptr)
    svc().startSearchTimer(ConfigValue(svc().searchDelayMs), run);
  else
    run();
}

// The start of a district run: false when another page is on top.
bool begin_district_run() {
  kill_timer();
  TmqInputState& in = tmq_hmi_Input();
  char top[4];
  tmq_hmi_PageTag(top_name(), top);
  // The timer may fire after the user has moved to another page, whose results must not be
  // replaced.
  if (std::memcmp(top, in.scheduledPage, sizeof top) != 0) return false;
  std::memcpy(in.historyKeyword, in.text, sizeof in.text);
  if (svc().showBusy) svc().showBusy(1);
  return true;
}
void end_district_run(int32_t result, bool showFirst) {
  TmqInputState& in = tmq_hmi_Input();
  in.textPresent = in.text[0] != 0 ? 1 : 0;
  if (svc().showBusy) svc().showBusy(0);
  // Must come before tmq_hmi_UpdateSearchState, which withdraws the notice when the text searched
  // and the text typed differ.
  std::memcpy(in.searchedText, in.text, sizeof in.text);
  if (svc().flushTouches) svc().flushTouches();
  show_no_results(result < 1);
  // May take back the notice just shown, for example while the handwriting keyboard is up or the
  // text is empty.
  tmq_hmi_UpdateSearchState(in.searchKind);
  refresh_list(showFirst);
  if (typing()) redraw();
}

int32_t area_search(const char16_t* text, int32_t district) {
  TmqInputState& in = tmq_hmi_Input();
  if (in.searchKind == kThematicDistricts)
    return svc().thematicDistrictSearch ? svc().thematicDistrictSearch(text, district) : 0;
  return svc().areaSearch ? svc().areaSearch(text, district) : 0;
}

}  // namespace

int32_t tmq_hmi_CodeFlag() { return g_codeFlag; }

// Answers 2 for the same text, 0 for a proper prefix and 1 for anything else, compared as GBK
// bytes. Against a code "ABCD", "ABCD" gives 2, "AB" gives 0, and "AX" and "ABCDE" give 1. An
// empty text counts as a prefix.
int tmq_hmi_CompareTypedText(const char16_t* text, const char* code) {
  char gbk[kCodeGbkBytes + 1] = {};
  tmq_port_WcsToGbk(text, gbk, sizeof gbk);
  gbk[kCodeGbkBytes] = 0;
  const size_t n = std::strlen(gbk);
  const size_t m = std::strlen(code);
  if (n == m && std::memcmp(gbk, code, n) == 0) return 2;
  if (n < m && std::memcmp(gbk, code, n) == 0) return 0;
  return 1;
}

int32_t tmq_hmi_OnKeywordChanged(int box) {
  kill_timer();
  if (box < 0 || svc().boxExists == nullptr || svc().boxExists(box) == 0) return 0;
  TmqInputState& in = tmq_hmi_Input();
  char16_t text[kTextUnits] = {};
  const int32_t length = svc().boxRead ? svc().boxRead(box, text, kTextUnits) : 0;
  const int kind = in.searchKind;
  const bool book = address_kind(kind);
  const bool hwMethod = svc().inputMethod != nullptr && svc().inputMethod() == kHandwriting;
  // The shortest text to search: two units on ordinary pages, one on address pages with
  // handwriting and none on address pages otherwise.
  const int32_t threshold = book ? (hwMethod ? 1 : 0) : 2;
  // Address pages come here even with a text below the threshold, so emptying the box runs them
  // again. On the other pages a single character falls through to the clearing below.
  if (length >= threshold || book) {
    // The length is tested again because a threshold of 0 would otherwise enable OK for an empty
    // box.
    set_ok(length >= threshold && length >= 1);
    if (handwriting_shown() && (typing() || (!book && length == 0))) return 0;  // waits for "btnHWOK"
    tmq_hmi_PageTag(top_name(), in.scheduledPage);
    // An emptied address box does not wait for the delay; its list is refreshed at once.
    if (typing() && (length > 0 || !book) && svc().startSearchTimer != nullptr)
      svc().startSearchTimer(ConfigValue(svc().searchDelayMs), tmq_hmi_OnKeywordBox);
    else
      tmq_hmi_OnKeywordBox();
    return 0;
  }
  if (svc().clearResults) svc().clearResults();
  if (length == 0) {
    if (svc().showKeyboardOfMethod) svc().showKeyboardOfMethod();
    tmq_hmi_ClearInputText();
  }
  tmq_hmi_UpdateSearchState(kind);
  // Comes after tmq_hmi_UpdateSearchState, so that the notice is off for a text too short to
  // search whatever that call decided.
  show_no_results(false);
  set_ok(false);
  refresh_list(false);
  return 0;
}

// Runs from the timer or directly from tmq_hmi_OnKeywordChanged, which has to note the page tag
// first. The steps are search, ordering, count, notice and list; the count is taken after the
// ordering is set.
void tmq_hmi_OnKeywordBox() {
  kill_timer();
  TmqInputState& in = tmq_hmi_Input();
  char top[4];
  tmq_hmi_PageTag(top_name(), top);
  if (std::memcmp(top, in.scheduledPage, sizeof top) != 0) return;  // another page is on top
  std::memcpy(in.historyKeyword, in.text, sizeof in.text);
  // A hook answering 0 ends the run: nothing is searched and searchedText keeps its former value,
  // though historyKeyword is already set.
  if (svc().pluginSearchHook != nullptr && svc().pluginSearchHook() == 0) return;
  const int kind = in.searchKind;
  bool prefix = false;
  if (kind == kKeyword && std::strcmp(top_name(), "S1") == 0 && hidden_code(in, &prefix)) return;

  TmqMapPoint at{};
  if (svc().vehiclePosition) svc().vehiclePosition(&at);
  if (svc().showBusy) svc().showBusy(1);
  // Only these two kinds start a search here. For the others, such as the address pages, the run
  // just counts, updates the notice and refreshes the list.
  if (kind == kKeyword && svc().keywordSearch != nullptr) {
    const int32_t district = svc().searchDistrict ? svc().searchDistrict() : 0;
    svc().keywordSearch(in.text, &at, district);
  } else if (kind == kNearbyName && svc().plainSearch != nullptr) {
    svc().plainSearch(in.text, &at);
  }
  if (svc().showBusy) svc().showBusy(0);
  if (svc().flushTouches) svc().flushTouches();

  const bool byDistance = svc().sortOrder != nullptr && svc().sortOrder() == 1;
  int32_t ordering = byDistance ? kByDistance : kSuggested;
  // The addition applies to the suggested order of keyword searches alone; sorting by distance is
  // never changed by it.
  if (!byDistance && kind == kKeyword && ConfigValue(svc().fourSOrdering) != 0) ordering += kFourSFirst;
  if (svc().setOrdering) svc().setOrdering(ordering);

  const int32_t count = count_of(kind);
  // An address page with an empty text gets no notice. On the keyword page the beginning of a
  // hidden code is left to tmq_hmi_UpdateSearchState.
  if (address_kind(kind))
    show_no_results(in.text[0] != 0 && count < 1);
  else if (!prefix)
    show_no_results(count < 1);

  // The whole buffer is copied because tmq_hmi_UpdateSearchState compares all of it, including the
  // units behind the terminator.
  std::memcpy(in.searchedText, in.text, sizeof in.text);
  tmq_hmi_UpdateSearchState(kind);
  refresh_list(kind != kAddressBook);
  if (typing()) redraw();
  // The journal notes each run with the text it searched: as every key
  // restarts the timer, a scripted run waits for the run of the whole text.
  if (plat::journal_active()) {
    // Bounded by kTextUnits in case the text fills its buffer without a terminator.
    size_t n = 0;
    while (n < kTextUnits && in.text[n] != 0) ++n;
    plat::journal_event("keyword_search", "\"text\":" + plat::json_quote(std::u16string(in.text, n)) +
                                              ",\"count\":" + std::to_string(count));
  }
}

void tmq_hmi_UpdateSearchState(int kind) {
  const TmqInputState& in = tmq_hmi_Input();
  // Kinds outside 1 to 8 have no result count and are treated as having results.
  const bool counted = kind >= 1 && kind <= 8;
  const bool results = !counted || count_of(kind) >= 1;
  const int32_t threshold = address_kind(kind) ? 1 : 2;
  const bool hidden = svc().keyboardHidden != nullptr && svc().keyboardHidden() != 0;
  // Hiding the keyboard makes sense when there are results to see; the button also stays enabled
  // while the keyboard is already hidden.
  if (svc().setHideKeyboardEnabled) svc().setHideKeyboardEnabled(results || hidden ? 1 : 0);
  if (handwriting_shown()) {
    show_no_results(false);
    return;
  }
  // The count belongs to the text searched last. Once the typed text differs, zero results say
  // nothing about it, so the notice is withheld until the next run.
  bool none = !results;
  if (kind == kKeyword && std::strcmp(top_name(), "S1") == 0 && (ConfigValue(svc().quickMark) != 0 || g_codeFlag))
    none = false;
  else if (std::memcmp(in.searchedText, in.text, sizeof in.text) != 0)
    none = false;
  // A text between empty and the threshold, one unit on ordinary pages, leaves the notice as it
  // is.
  const int32_t length = tmq_hmi_TextLength(in.text);
  if (length >= threshold)
    show_no_results(none);
  else if (length == 0)
    show_no_results(false);
}

int32_t tmq_hmi_SearchDistrictByText() {
  const TmqInputState& in = tmq_hmi_Input();
  // A typed text without a chosen district is passed with kNoDistrictWithText; with an empty text
  // the 0 goes through unchanged.
  const int32_t district = in.districtCode == 0 && in.text[0] != 0 ? kNoDistrictWithText : in.districtCode;
  return svc().districtSearch ? svc().districtSearch(in.text, district) : 0;
}

int32_t tmq_hmi_OnDistrictTextChanged(int box) {
  kill_timer();
  char16_t text[kTextUnits];
  const int32_t length = box_text(box, text);
  if (length < 0) return 0;
  TmqInputState& in = tmq_hmi_Input();
  // An emptied box does not end the work: the district search is still scheduled and runs with the
  // empty text.
  if (length == 0) {
    tmq_hmi_ClearInputText();
    in.textPresent = 0;
  }
  set_ok(length > 0);
  if (handwriting_shown() && typing()) return 0;
  schedule(tmq_hmi_RunDistrictSearch);
  return 0;
}

void tmq_hmi_RunDistrictSearch() {
  if (!begin_district_run()) return;
  TmqInputState& in = tmq_hmi_Input();
  // Set before the search, and true only when a district is chosen and no text narrows it.
  in.wholeDistrict = in.text[0] == 0 && in.districtCode != 0 ? 1 : 0;
  end_district_run(tmq_hmi_SearchDistrictByText(), true);
}

int32_t tmq_hmi_OnAreaTextChanged(int box) {
  kill_timer();
  char16_t text[kTextUnits];
  const int32_t length = box_text(box, text);
  if (length < 0) return 0;
  TmqInputState& in = tmq_hmi_Input();
  if (length > 0) {
    set_ok(true);
    // Unlike the district page, this one waits whenever the handwriting keyboard is shown, even if
    // nothing is being typed.
    if (handwriting_shown()) return 0;
    schedule(tmq_hmi_RunAreaSearch);
    return 0;
  }
  tmq_hmi_ClearInputText();
  in.wholeDistrict = svc().hasWholeEntry != nullptr && svc().hasWholeEntry() != 0 ? 1 : 0;
  in.textPresent = 0;
  const int32_t district = in.searchKind == kThematicDistricts ? kAnyDistrict : in.districtCode;
  // An empty box is searched at once, without timer or page check. Thematic districts are then
  // listed for any district, the other kinds for the chosen one.
  const int32_t result = area_search(u"", district);
  show_no_results(result < 1);
  refresh_list(false);
  set_ok(false);
  tmq_hmi_UpdateSearchState(in.searchKind);
  return 0;
}

void tmq_hmi_RunAreaSearch() {
  if (!begin_district_run()) return;
  TmqInputState& in = tmq_hmi_Input();
  in.wholeDistrict = 0;
  // A district code of 0 is replaced according to the kind: kNoDistrictWithText for thematic
  // districts, kAnyDistrict for the rest. A chosen district is passed as it is.
  int32_t district = in.districtCode;
  if (in.searchKind == kThematicDistricts)
    district = in.districtCode != 0 ? in.districtCode : kNoDistrictWithText;
  else if (district == 0)
    district = kAnyDistrict;
  end_district_run(area_search(in.text, district), false);
}
