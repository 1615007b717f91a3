// The code keyboard K2: the driver types a nine-character location code
// (digits and lower-case letters) and finds it on the map. Two keyboard
// layers carry the same keys; the remembered codes sit in this page's
// keyword history.
#include <cstring>

#include "hmi/input/history_dropdown.h"
#include "hmi/input/input_page.h"
#include "hmi/input/keyword_history.h"
#include "hmi/pages/search_pages/search_kit.h"
#include "ui/model.h"
#include "ui/shared.h"

using namespace search_kit;

namespace {

// Ids 4 to 41 are the keys of the first layer; the second layer repeats them 38 higher, as 42 to
// 79, so one set of ids serves both layers once the shift is taken off. Digits and letters must
// stay in unbroken runs, because an id becomes a character by adding a base. Return, exit and
// confirm lie below the runs and take no shift.
enum : int32_t {
  kReturn = 0,
  kExit = 1,
  kConfirm = 2,
  kFirstDigit = 4,
  kLastDigit = 13,
  kFirstLetter = 14,
  kLastLetter = 39,
  kBlank = 40,
  kDelete = 41,
  kSecondLayerShift = 38,
  kLastSecondKey = 79,
};
constexpr int32_t kKeyL = kFirstLetter + ('l' - 'a'), kKeyO = kFirstLetter + ('o' - 'a');
// The base plus the id gives the character: id 9 is 9 + 44 = 53, "5", and id 14 is 14 + 83 = 97,
// "a".
constexpr int32_t kDigitBase = '0' - kFirstDigit, kLetterBase = 'a' - kFirstLetter;  // 44 and 83
constexpr uint32_t kHistoryArrow = 2012284;
constexpr uint32_t kLettersLayer = 2013023, kLetters1Layer = 2013024, kHistoryLayer = 2013030;
constexpr int kCodeChars = 9;
constexpr const char* kNoCode = "100000000";

int32_t typed() { return tmq_hmi_TextLength(in().text); }

bool first_layer_shown() { return LayerShownId(kLettersLayer); }

// The key of an id on the layer shown.
TmqUiHandle key(int32_t id) {
  // With the first layer hidden the second is taken to be the one shown, so id 9 becomes 47.
  const int32_t shown = first_layer_shown() ? id : id + kSecondLayerShift;
  return Id(static_cast<uint32_t>(shown));
}

void bind(TmqUiHandle page) {
  shared_ui::BindLayer(kLettersLayer, page, "KeyBoard", false);
  shared_ui::BindLayer(kLetters1Layer, page, "KeyBoard1", false);
  shared_ui::BindLayer(kHistoryLayer, page, "HWDropDownMenu", false);
  char name[24];
  // On the second pass the names end in "1" and the ids are 38 higher: the "5" key is btnKey5 with
  // id 9, then btnKey51 with id 47.
  for (int32_t layer = 0; layer < 2; ++layer) {
    const int32_t shift = layer * kSecondLayerShift;
    const char* suffix = layer == 0 ? "" : "1";
    for (int32_t id = kFirstDigit; id <= kLastDigit; ++id) {
      std::snprintf(name, sizeof name, "btnKey%d%s", id - kFirstDigit, suffix);
      shared_ui::BindWidget(static_cast<uint32_t>(id + shift), page, name, tmq_hmi_K2_OnCommand);
    }
    for (int32_t id = kFirstLetter; id <= kLastLetter; ++id) {
      std::snprintf(name, sizeof name, "btnKey%c%s", static_cast<char>(id + kLetterBase), suffix);
      // The l and o keys are bound disabled, and UpdateKeys passes over them so that typing does
      // not enable them.
      const bool disabled = id == kKeyL || id == kKeyO;
      shared_ui::BindWidget(static_cast<uint32_t>(id + shift), page, name, tmq_hmi_K2_OnCommand, true, !disabled);
    }
    std::snprintf(name, sizeof name, "btnKeyBlank%s", suffix);
    shared_ui::BindWidget(static_cast<uint32_t>(kBlank + shift), page, name, tmq_hmi_K2_OnCommand, true, false);
    TmqUiHandle del = shared_ui::BindWidget(static_cast<uint32_t>(kDelete + shift), page,
                                            layer == 0 ? "btnConfirm2" : "btnConfirm3", tmq_hmi_K2_OnCommand);
    // A click on delete removes one character, while holding it clears the whole code through this
    // second handler.
    if (del != nullptr) tmq_ui_Ops(del)->SetPressHandler(del, tmq_hmi_K2_OnDeleteHeld);
  }
  shared_ui::BindWidget(kReturn, page, "btnReturn", tmq_hmi_K2_OnCommand);
  shared_ui::BindWidget(kExit, page, "btnExit", tmq_hmi_K2_OnCommand);
  shared_ui::BindWidget(kConfirm, page, "btnConfirm", tmq_hmi_K2_OnCommand);
  shared_ui::BindWidget(kHistoryArrow, page, "btnSKWArrow", tmq_hmi_K2_OnCommand);
}

void clear_code() { std::memset(in().text, 0, sizeof in().text); }

// The typed code as 8-bit text (the code's characters are ASCII).
void code_text(char* out) {
  const hmi_input::TmqInputState& input = in();
  // The caller's buffer needs kCodeChars + 1 bytes: up to nine characters and the terminator.
  int i = 0;
  for (; i < kCodeChars && input.text[i] != 0; ++i)
    out[i] = input.text[i] < 128 ? static_cast<char>(input.text[i]) : '?';
  out[i] = 0;
}

bool owner_on_top() { return TopIs("K2") || TopIs("K2_A"); }

void open_history() {
  hmi_input::TmqInputState& input = in();
  // Provider and owner must be set before the popup is toggled. The owner is "K2.lay" for K2_A
  // too.
  input.historyProvider = hmi_input::HistoryProvider{nullptr, tmq_hmi_K2_PickHistory};
  std::memset(input.historyOwner, 0, sizeof input.historyOwner);
  std::snprintf(input.historyOwner, sizeof input.historyOwner, "%s", "K2.lay");
  tmq_hmi_ToggleHistoryPopup(0);
}

}  // namespace

const char* tmq_hmi_K2_GetLayoutName() { return "K2.lay"; }
const char* tmq_hmi_K2_GetPageName() { return TopIs("K1_A") ? "K2_A.lay" : "K2.lay"; }

// Needs exactly nine characters. The re-encoded text is not compared with the typed code; it is
// only checked against kNoCode. A first character of 1 to 4 is refused, so "412345678" fails and
// "512345678" passes.
int32_t tmq_hmi_K2_CodeAcceptable(const char* code, const char* reencoded) {
  if (code == nullptr || reencoded == nullptr || std::strlen(code) != kCodeChars) return 0;
  if (std::strcmp(reencoded, kNoCode) == 0 || std::strcmp(code, kNoCode) == 0) return 0;
  return code[0] >= '1' && code[0] <= '4' ? 0 : 1;
}

// The widgets are bound before the labels are written, and the code is emptied first so that the
// three labels start blank.
void tmq_hmi_K2_OnInit(TmqUiHandle page) {
  bind(page);
  clear_code();
  tmq_hmi_K2_ShowTypedCode();
  tmq_hmi_InitInputBoxes();
  tmq_ui_ShowKeyboardLayer();
  Focus(page, "btnReturn");
}

// Unlike OnInit this does not clear the code, so coming back to the page does not itself discard
// what was typed.
void tmq_hmi_K2_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  tmq_ui_ShowKeyboardLayer();
}

int32_t tmq_hmi_K2_OnBeforeDraw(TmqUiHandle) {
  // Confirm and the keys follow the text length at each draw, so the code that edits the text need
  // not update them.
  tmq_hmi_K2_UpdateConfirm();
  return 0;
}

void tmq_hmi_K2_UpdateConfirm() {
  Show("btnConfirm", typed() == kCodeChars);
  tmq_hmi_K2_UpdateKeys();
}

// With nothing typed only "5" to "8" can be pressed; one character enables the rest. Those four, l
// and o are skipped and keep the state they were bound with. Only the layer shown is updated, so
// after a layer change the other one catches up at the next draw.
void tmq_hmi_K2_UpdateKeys() {
  const bool any = typed() > 0;
  for (int32_t id = kFirstDigit; id <= kLastLetter; ++id) {
    const bool firstAllowed = id >= kFirstDigit + 5 && id <= kFirstDigit + 8;  // "5" to "8"
    if (firstAllowed || id == kKeyL || id == kKeyO) continue;
    shared_ui::Enable(key(id), any);
  }
}

void tmq_hmi_K2_ShowTypedCode() {
  const hmi_input::TmqInputState& input = in();
  const int32_t c = typed();
  const struct {
    const char* label;
    int32_t from, to;
  } groups[] = {{"lblZCode1", 0, 3}, {"lblZCode2", 3, 6}, {"lblZCode3", 6, kCodeChars}};
  for (const auto& g : groups) {
    // The zeroed array ends each group and blanks a label that has no characters: "56abc" shows as
    // "56a", "bc" and an empty third label.
    char16_t text[4] = {};
    for (int32_t i = g.from; i < g.to && i < c; ++i) text[i - g.from] = input.text[i];
    SetText(g.label, text);
  }
}

int32_t tmq_hmi_K2_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  int32_t id = IdOf(widget);
  // Brings a second-layer id back to the first layer's range, so 47 is handled as 9 and 79 as
  // delete.
  if (id >= kFirstDigit && id <= kLastSecondKey && !first_layer_shown()) id -= kSecondLayerShift;
  hmi_input::TmqInputState& input = in();
  const int32_t c = typed();
  if (id >= kFirstDigit && id <= kLastLetter) {
    // A tenth character is refused with a prompt and leaves the text as it is.
    if (c >= kCodeChars) {
      Call(svc().refusalPrompt);
      return 0;
    }
    input.text[c] = static_cast<char16_t>(id <= kLastDigit ? id + kDigitBase : id + kLetterBase);
    input.text[c + 1] = 0;
    tmq_hmi_K2_ShowTypedCode();
    return 0;
  }
  switch (id) {
    case kDelete:
      if (c > 0) input.text[c - 1] = 0;
      tmq_hmi_K2_ShowTypedCode();
      break;
    case kReturn:
      Back(kTransBack);
      break;
    case kExit:
      Home();
      break;
    case kConfirm:
      tmq_hmi_K2_ShowZcodeOnMap();
      break;
    default:
      // The arrow is tested by the widget's own id. The blank key also ends up here and does
      // nothing.
      if (static_cast<uint32_t>(IdOf(widget)) == kHistoryArrow) open_history();
      break;
  }
  return 0;
}

// The code is decoded to a point and that point encoded again; a failure of either step or an
// unacceptable result shows the message and keeps the typed text. Only a code that passes reaches
// the history and the map.
void tmq_hmi_K2_ShowZcodeOnMap() {
  if (typed() != kCodeChars) return;
  char code[kCodeChars + 1];
  code_text(code);
  int32_t point[2] = {};
  char again[16] = {};
  const bool decoded = Ask(svc().decodeZcode, -1, static_cast<const char*>(code), static_cast<int32_t*>(point)) == 0 &&
                       Ask(svc().encodeZcode, -1, static_cast<const int32_t*>(point), static_cast<char*>(again)) == 0;
  if (!decoded || tmq_hmi_K2_CodeAcceptable(code, again) == 0) {
    Call(svc().messageBox, u"查找无结果！");
    return;
  }
  tmq_hmi_PageTag(tmq_hmi_K2_GetPageName(), ho().openerTag);
  // AddKeywordToHistory takes no argument; the keyword is handed over in historyKeyword, so it
  // must be copied first.
  Copy(in().historyKeyword, hmi_input::kTextUnits, in().text);
  tmq_hmi_AddKeywordToHistory();
  Call(svc().setBrowseMode, 1);
  Call(svc().setCentre, kSearchCentreBrowse, static_cast<const int32_t*>(point));
  Open("B1");
}

int32_t tmq_hmi_K2_GetHistoryText(int32_t row, char16_t* out, int32_t units) {
  if (!owner_on_top() || out == nullptr || units <= 0) return -1;
  char16_t code[hmi_history::kKeywordUnits + 1] = {};
  if (tmq_hmi_GetHistoryItem(row, code) < 0) return -1;
  char16_t groups[3][4] = {};
  // Character i goes to group i / 3, place i % 3: the fifth, i = 4, is the middle of the second
  // group. The fourth unit of each group stays zero as its end.
  for (int32_t i = 0; i < kCodeChars && code[i] != 0; ++i) groups[i / 3][i % 3] = code[i];
  Copy(out, units, u" ");
  Append(out, units, groups[0]);
  Append(out, units, u"   ");
  Append(out, units, groups[1]);
  Append(out, units, u"   ");
  Append(out, units, groups[2]);
  return 0;
}

void tmq_hmi_K2_PickHistory(int32_t row) {
  if (!owner_on_top()) return;
  char16_t code[hmi_history::kKeywordUnits + 1] = {};
  // An empty item is ignored here as well as a failed read, so the typed code is not wiped by
  // picking a blank row.
  if (tmq_hmi_GetHistoryItem(row, code) <= 0) return;
  hmi_input::TmqInputState& input = in();
  // The remembered code moves to the top of the list and becomes the typed code.
  Copy(input.historyKeyword, hmi_input::kTextUnits, code);
  // The provider is set aside while the keyword is added and put back afterwards, so the add runs
  // without this page's callbacks.
  const hmi_input::HistoryProvider provider = input.historyProvider;
  input.historyProvider = hmi_input::HistoryProvider{};
  tmq_hmi_AddKeywordToHistory();
  input.historyProvider = provider;
  // Clearing first supplies the terminator for the copy below and removes any longer code typed
  // before.
  clear_code();
  for (int32_t i = 0; i < kCodeChars && code[i] != 0; ++i) input.text[i] = code[i];
  tmq_hmi_K2_ShowTypedCode();
  tmq_hmi_RefreshInputAfterHistory();
}

int32_t tmq_hmi_K2_OnDeleteHeld(TmqUiHandle, int32_t* out) {
  if (out != nullptr) *out = 0;
  clear_code();
  tmq_hmi_K2_ShowTypedCode();
  return 1;
}
