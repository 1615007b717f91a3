// The typed text: the edits of the keys, the maximum length and the hint.
#include "hmi/input/input_state.h"

#include <cstring>

#include "hmi/input/input_services.h"
#include "hmi/input/keyword_history.h"
#include "hmi/params/param_files.h"

using namespace hmi_input;

namespace {

constexpr int32_t kTextOtherPage = 70;
constexpr int32_t kTextDropDownOpen = 71;
constexpr int kHintUnits = 32;

TmqInputState* g_state = nullptr;
uint8_t g_ownTypingFlag = 0;
TmqInputServices g_services{};

TmqInputServices& svc() { return tmq_hmi_InputServices(); }

bool box_exists(int box) { return svc().boxExists != nullptr && svc().boxExists(box) != 0; }
void box_clear(int box) {
  if (svc().boxClear) svc().boxClear(box);
}
void box_append(int box, const char16_t* text) {
  if (svc().boxAppend) svc().boxAppend(box, text);
}
void box_set(int box, const char16_t* text) {
  if (svc().boxSetText) svc().boxSetText(box, text);
}
void box_hook(int hookOf, int asBox) {
  if (svc().boxCallHook) svc().boxCallHook(hookOf, asBox);
}
void set_typing(uint8_t v) {
  if (svc().typingFlag) *svc().typingFlag = v;
}
bool handwriting() { return svc().inputMethod != nullptr && svc().inputMethod() == kHandwriting; }

void type_char(TmqInputState& in, char16_t ch) {
  if (ch == 0) return;
  if (tmq_hmi_IsInputFull()) {
    if (svc().playClickPrompt) svc().playClickPrompt();
    return;
  }
  const int32_t before = tmq_hmi_TextLength(in.text);
  tmq_hmi_InsertChar(in.text, kTextUnits, ch, in.cursor);
  if (tmq_hmi_TextLength(in.text) == before) return;  // the buffer is full
  ++in.cursor;
  set_typing(1);
  box_clear(kKeyboardBox);
  box_append(kKeyboardBox, in.text);
  if (handwriting()) {
    box_clear(kHandwritingBox);
    box_append(kHandwritingBox, in.text);
  }
}

void backspace(TmqInputState& in) {
  if (in.text[0] == 0 || in.cursor <= 0) return;
  tmq_hmi_DeleteChar(in.text, in.cursor);
  --in.cursor;
  set_typing(1);
  box_clear(kKeyboardBox);
  if (in.text[0] != 0)
    box_append(kKeyboardBox, in.text);
  else
    box_hook(kKeyboardBox, kKeyboardBox);  // an empty append does not reach the hook
  if (handwriting()) {
    box_clear(kHandwritingBox);
    if (in.text[0] != 0) {
      box_append(kHandwritingBox, in.text);
    } else {
      set_typing(0);
      box_hook(kKeyboardBox, kHandwritingBox);
    }
  }
}

void clear_before_cursor(TmqInputState& in) {
  if (svc().killSearchTimer) svc().killSearchTimer();
  while (in.cursor > 0) {
    tmq_hmi_DeleteChar(in.text, in.cursor);
    --in.cursor;
  }
  if (handwriting()) {
    box_clear(kHandwritingBox);
    box_append(kHandwritingBox, in.text);
    if (in.text[0] == 0) box_clear(kHandwritingBox);
    box_set(kKeyboardBox, in.text);
  } else {
    box_clear(kKeyboardBox);
    box_append(kKeyboardBox, in.text);
  }
}

// Field names of the hint by the first bytes of the layout name; the rows
// with a two-character key match every layout that begins with it.
struct HintRow {
  const char* key;
  bool prefix;
  const char16_t* letters;
  const char16_t* names;
};
constexpr HintRow kHints[] = {
    {"S1.l", false, u"首字母", u"关键字"},     {"S3", true, u"首字母", u"关键字"},
    {"S4", true, u"首字母", u"关键字"},        {"S7.l", false, u"地址首字母", u"地址名"},
    {"S71.", false, u"分组首字母", u"分组名"}, {"S5.l", false, u"城市首字母", u"城市名"},
    {"S0.l", false, u"城市首字母", u"城市名"}, {"S8.l", false, u"路名首字母", u"路名"},
    {"S81.", false, u"路名首字母", u"路名"},   {"S9.l", false, u"景点首字母", u"景点名"},
};

const char16_t* load_string(int32_t number) {
  const char16_t* s = svc().loadString ? svc().loadString(number) : nullptr;
  return s ? s : u"";
}

}  // namespace

TmqInputState& tmq_hmi_Input() {
  if (g_state == nullptr) {
    g_state = new TmqInputState{};
    tmq_hmi_ResetInputState();
  }
  return *g_state;
}

void tmq_hmi_ResetInputState() {
  TmqInputState& in = g_state ? *g_state : tmq_hmi_Input();
  void* recogniser = in.hwrContext;
  in = TmqInputState{};
  in.hwrContext = recogniser;
  in.padState = 3;
  in.addressBookGroup = -1;
  in.selectedEntry = -1;
  in.maxLength = kMaxChars;
  in.historyTable = tmq_hmi_Params().queryHistory;
  tmq_hmi_ResetHistorySelection();
}

TmqInputServices& tmq_hmi_InputServices() {
  if (g_services.typingFlag == nullptr) tmq_hmi_ResetInputServices();
  return g_services;
}

void tmq_hmi_ResetInputServices() {
  g_services = TmqInputServices{};
  g_ownTypingFlag = 0;
  g_services.typingFlag = &g_ownTypingFlag;
  g_services.saveHistory = tmq_hmi_SaveQueryHistory;
}

void tmq_hmi_PageTag(const char* name, char out[4]) {
  std::memset(out, 0, 4);
  for (int i = 0; i < 4 && name != nullptr && name[i] != 0; ++i) out[i] = name[i];
}

int32_t tmq_hmi_TextLength(const char16_t* text, int32_t limit) {
  int32_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

void tmq_hmi_SetInputText(uint32_t edit) {
  TmqInputState& in = tmq_hmi_Input();
  const uint16_t kind = static_cast<uint16_t>(edit >> 16);
  in.lastEditKind = kind;
  if (!box_exists(kKeyboardBox) || !box_exists(kHandwritingBox)) return;
  // The cursor always stays inside the text, whatever a page stored in it.
  const int32_t length = tmq_hmi_TextLength(in.text);
  if (in.cursor < 0 || in.cursor > length) in.cursor = static_cast<int16_t>(length);
  switch (kind) {
    case kEditChar:
      type_char(in, static_cast<char16_t>(edit & 0xFFFF));
      break;
    case kEditBackspace:
      backspace(in);
      break;
    case kEditClear:
      clear_before_cursor(in);
      break;
    default:
      break;
  }
}

void tmq_hmi_ClearInputText() {
  TmqInputState& in = tmq_hmi_Input();
  std::memset(in.text, 0, sizeof in.text);
  std::memset(in.searchedText, 0, sizeof in.searchedText);
  in.cursor = 0;
}

void tmq_hmi_SetInputMaxLength(uint8_t length) {
  tmq_hmi_Input().maxLength = (length == 0 || length > kLongestSetLength) ? kMaxChars : length;
}

int tmq_hmi_IsInputFull() {
  const TmqInputState& in = tmq_hmi_Input();
  return tmq_hmi_TextLength(in.text) >= in.maxLength ? 1 : 0;
}

void tmq_hmi_ReadInputBox() {
  TmqInputState& in = tmq_hmi_Input();
  char16_t read[kReadBoxUnits + 1] = {};
  if (svc().boxRead) svc().boxRead(kKeyboardBox, read, kReadBoxUnits + 1);
  read[kReadBoxUnits] = 0;
  const int32_t n = tmq_hmi_TextLength(read, kReadBoxUnits);
  if (std::memcmp(read, in.text, (n + 1) * sizeof(char16_t)) != 0) {
    std::memset(in.text, 0, sizeof in.text);
    std::memcpy(in.text, read, n * sizeof(char16_t));
  }
  std::memcpy(in.searchedText, in.text, sizeof in.text);
  in.cursor = static_cast<int16_t>(tmq_hmi_TextLength(in.text));
}

void tmq_hmi_InsertChar(char16_t* text, int16_t limit, char16_t ch, int16_t index) {
  const int32_t length = tmq_hmi_TextLength(text, limit);
  if (length >= limit - 1) return;
  if (index < 0) index = 0;
  if (index > length) index = static_cast<int16_t>(length);
  std::memmove(text + index + 1, text + index, (length - index + 1) * sizeof(char16_t));
  text[index] = ch;
}

void tmq_hmi_DeleteChar(char16_t* text, int16_t index) {
  if (index <= 0) return;
  const int32_t length = tmq_hmi_TextLength(text, kTextUnits);
  const int32_t at = (index < length ? index : length) - 1;
  if (at < 0) return;
  std::memmove(text + at, text + at + 1, (length - at) * sizeof(char16_t));
}

void tmq_hmi_RedrawInputBoxes() {
  if (svc().boxRedraw == nullptr) return;
  svc().boxRedraw(kHandwritingBox);
  svc().boxRedraw(kKeyboardBox);
}

int tmq_hmi_IsNameInput() {
  const bool shown = svc().nameInputButtonShown != nullptr && svc().nameInputButtonShown() != 0;
  const uint8_t method = svc().inputMethod ? svc().inputMethod() : uint8_t{kPinyin};
  return shown && method != kPinyin ? 1 : 0;
}

const char16_t* tmq_hmi_GetInputHint(bool dropDownOpen, bool nameMode) {
  static char16_t hint[kHintUnits];
  if (dropDownOpen) return load_string(kTextDropDownOpen);
  char layout[40] = {};
  const char* top = svc().topPageName ? svc().topPageName() : "";
  std::strncat(layout, top ? top : "", 32);
  std::strcat(layout, ".lay");
  for (const HintRow& row : kHints) {
    const size_t n = row.prefix ? std::strlen(row.key) : 4;
    if (std::strncmp(layout, row.key, n) != 0) continue;
    const char16_t* field = nameMode ? row.names : row.letters;
    static constexpr char16_t kPrompt[] = u"请输入";
    int32_t k = 0;
    for (const char16_t* p = kPrompt; *p && k < kHintUnits - 1; ++p) hint[k++] = *p;
    for (const char16_t* p = field; *p && k < kHintUnits - 1; ++p) hint[k++] = *p;
    hint[k] = 0;
    return hint;
  }
  return load_string(kTextOtherPage);
}
