// The keyword history table, the selection of a page's list, recording and
// picking keywords.
#include "hmi/input/keyword_history.h"

#include <cstdio>
#include <cstring>

#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/params/param_files.h"
#include "util/byte_io.h"

using namespace hmi_input;
namespace hh = hmi_history;

static_assert(hh::kTableSize == kHmiQueryHistorySize, "the file holds the whole table");

namespace {

TmqInputServices& svc() { return tmq_hmi_InputServices(); }

uint8_t* entry_at(uint8_t* table, int32_t i) { return table + i * hh::kEntrySize; }
uint8_t* slot_at(uint8_t* list, int32_t k) { return list + k * hh::kKeywordSize; }
bool slot_empty(const uint8_t* slot) { return rd_u16(slot) == 0; }

// Keyword slot k into out (terminated); its length.
int32_t read_slot(const uint8_t* slot, char16_t* out) {
  int32_t n = 0;
  for (; n < hh::kKeywordUnits; ++n) {
    const uint16_t u = rd_u16(slot + 2 * n);
    if (u == 0) break;
    out[n] = u;
  }
  out[n] = 0;
  return n;
}
void write_slot(uint8_t* slot, const char16_t* text) {
  std::memset(slot, 0, hh::kKeywordSize);
  for (int32_t n = 0; n < hh::kKeywordUnits && text[n] != 0; ++n) wr_u16(slot + 2 * n, text[n]);
}
bool slot_equals(const uint8_t* slot, const char16_t* text) {
  char16_t held[hh::kKeywordUnits + 1];
  read_slot(slot, held);
  int32_t n = 0;
  for (; n < hh::kKeywordUnits && text[n] != 0; ++n)
    if (held[n] != text[n]) return false;
  return held[n] == 0;
}

// Moves keyword i to the front of the list; keywords 0..i-1 move down.
void move_to_front(uint8_t* list, int32_t i) {
  uint8_t held[hh::kKeywordSize];
  std::memcpy(held, slot_at(list, i), sizeof held);
  std::memmove(slot_at(list, 1), slot_at(list, 0), i * hh::kKeywordSize);
  std::memcpy(slot_at(list, 0), held, sizeof held);
}

int32_t front_count(const uint8_t* list) {
  int32_t c = 0;
  while (c < hh::kKeywords && !slot_empty(list + c * hh::kKeywordSize)) ++c;
  return c;
}

// Gathers the non-empty keywords of a list at its front; true when it moved any.
bool compact_list(uint8_t* list) {
  bool moved = false;
  int32_t to = 0;
  for (int32_t k = 0; k < hh::kKeywords; ++k) {
    if (slot_empty(slot_at(list, k))) continue;
    if (k != to) {
      std::memcpy(slot_at(list, to), slot_at(list, k), hh::kKeywordSize);
      std::memset(slot_at(list, k), 0, hh::kKeywordSize);
      moved = true;
    }
    ++to;
  }
  return moved;
}

int32_t first4(const char* name) {
  char b[4];
  tmq_hmi_PageTag(name, b);
  int32_t w;
  std::memcpy(&w, b, 4);
  return w;
}

const char* top_name() {
  const char* n = svc().topPageName ? svc().topPageName() : nullptr;
  return n ? n : "";
}

void save_table() {
  if (svc().saveHistory) svc().saveHistory();
}
void refresh_after_history() {
  if (svc().refreshHistoryArrows) svc().refreshHistoryArrows();
  tmq_hmi_RedrawInputBoxes();
}

}  // namespace

int32_t tmq_hmi_CheckHistoryTable(uint8_t* table, size_t size) {
  if (table == nullptr || size < static_cast<size_t>(hh::kTableSize)) return -1;
  int32_t changed = 0;
  for (int32_t i = 0; i < hh::kEntries; ++i) {
    uint8_t* e = entry_at(table, i);
    const bool terminated = std::memchr(e + hh::kOwner, 0, hh::kOwnerSize) != nullptr;
    const bool free_entry = e[hh::kOwner] == 0;
    if (!terminated || free_entry) {
      bool dirty = !terminated;
      for (int32_t b = 0; !dirty && b < hh::kEntrySize; ++b) dirty = e[b] != 0;
      if (dirty) {
        std::memset(e, 0, hh::kEntrySize);
        ++changed;
      }
      continue;
    }
    const bool a = compact_list(e + hh::kLetters);
    const bool b = compact_list(e + hh::kNames);
    if (a || b) ++changed;
  }
  return changed;
}

void tmq_hmi_SetHistoryTable(uint8_t* table) {
  TmqInputState& in = tmq_hmi_Input();
  if (table != nullptr) tmq_hmi_CheckHistoryTable(table, hh::kTableSize);
  in.historyTable = table;
  in.currentHistory = nullptr;
  tmq_hmi_ResetHistorySelection();
}

int32_t tmq_hmi_FindHistoryEntry(const char* layoutName) {
  uint8_t* table = tmq_hmi_Input().historyTable;
  if (table == nullptr || layoutName == nullptr || layoutName[0] == 0) return -1;
  char name[hh::kOwnerSize] = {};
  std::strncpy(name, layoutName, sizeof name - 1);
  int32_t free_entry = -1;
  for (int32_t i = 0; i < hh::kEntries; ++i) {
    const char* owner = reinterpret_cast<const char*>(entry_at(table, i) + hh::kOwner);
    if (owner[0] == 0) {
      if (free_entry < 0) free_entry = i;
      continue;
    }
    if (std::strncmp(owner, name, hh::kOwnerSize) == 0) return i;
  }
  if (free_entry >= 0) {
    uint8_t* e = entry_at(table, free_entry);
    std::memset(e, 0, hh::kEntrySize);
    std::memcpy(e + hh::kOwner, name, sizeof name);
  }
  return free_entry;
}

void tmq_hmi_SelectHistoryList() {
  TmqInputState& in = tmq_hmi_Input();
  const char* top = top_name();
  char owner[hh::kOwnerSize] = {};
  uint8_t kind = kHistoryLetters;
  uint8_t extra = 0;
  bool keepOwner = false;
  if (std::strcmp(top, "S01") == 0 && in.s01SharesS0) {
    std::strcpy(owner, "S0");
    extra = 1;
    keepOwner = true;
  } else if (std::strcmp(top, "S0") == 0) {
    const char* below = svc().pageBelowLayout ? svc().pageBelowLayout() : nullptr;
    if (below != nullptr && std::strcmp(below, "P.lay") == 0) {
      std::strcpy(owner, "P.lay");
      keepOwner = true;
    } else {
      std::strcpy(owner, "S0");
      extra = 1;
    }
  } else if (std::strcmp(top, "K2_A") == 0) {
    std::strcpy(owner, "K2.lay");
  } else {
    std::snprintf(owner, sizeof owner, "%s.lay", top);
    kind = tmq_hmi_IsNameInput() ? kHistoryNames : kHistoryLetters;
  }
  if (kind == in.historyKind && first4(owner) == in.selectedHistoryName && in.currentHistory != nullptr) return;
  if (!keepOwner && std::strncmp(owner, in.historyOwner, sizeof in.historyOwner) != 0)
    std::memset(in.historyOwner, 0, sizeof in.historyOwner);
  const int32_t i = tmq_hmi_FindHistoryEntry(owner);
  if (i < 0) {
    in.currentHistory = nullptr;
    in.extraRow = 0;
    return;
  }
  uint8_t* e = entry_at(in.historyTable, i);
  in.extraRow = extra;
  in.currentHistory = e + (kind == kHistoryNames ? hh::kNames : hh::kLetters);
  in.historyKind = kind;
  in.selectedHistoryName = first4(owner);
}

int32_t tmq_hmi_GetHistoryCount() {
  const TmqInputState& in = tmq_hmi_Input();
  if (in.currentHistory == nullptr) return 0;
  return front_count(in.currentHistory) + (in.extraRow && in.specialRow > 4 ? 1 : 0);
}

int32_t tmq_hmi_GetHistoryItem(int32_t i, char16_t* out) {
  const TmqInputState& in = tmq_hmi_Input();
  if (in.currentHistory == nullptr || i < 0 || i >= hh::kKeywords) return -1;
  return read_slot(in.currentHistory + i * hh::kKeywordSize, out);
}

void tmq_hmi_AddKeywordToHistory() {
  tmq_hmi_SelectHistoryList();
  TmqInputState& in = tmq_hmi_Input();
  if (in.currentHistory == nullptr) return;
  if (in.historyProvider.add != nullptr) {
    in.historyProvider.add();
  } else {
    if (std::strcmp(top_name(), "S0") == 0) return;
    if (tmq_hmi_TextLength(in.historyKeyword) < hh::kMinKeywordChars) return;
    uint8_t* list = in.currentHistory;
    int32_t i = hh::kKeywords - 1;
    for (int32_t k = 0; k < hh::kKeywords; ++k) {
      if (!slot_empty(slot_at(list, k)) && slot_equals(slot_at(list, k), in.historyKeyword)) {
        i = k;
        break;
      }
    }
    write_slot(slot_at(list, i), in.historyKeyword);
    move_to_front(list, i);
  }
  save_table();
  refresh_after_history();
}

void tmq_hmi_RecordKeyword() {
  if (svc().inputMethod != nullptr && svc().inputMethod() == kHandwriting) return;
  tmq_hmi_AddKeywordToHistory();
}

void tmq_hmi_PickHistoryItem(int32_t i) {
  TmqInputState& in = tmq_hmi_Input();
  if (svc().closeHistoryPopups) svc().closeHistoryPopups();
  in.dropDownOpen = 0;
  if (in.currentHistory == nullptr || i < 0 || i >= hh::kKeywords) return;
  // Only a shown keyword can be taken: moving an empty slot to the front
  // would hide the whole list.
  if (in.historyProvider.pick == nullptr && i >= front_count(in.currentHistory)) return;
  uint8_t* typing = svc().typingFlag;
  const uint8_t saved = typing ? *typing : 0;
  if (typing) *typing = 0;
  if (in.historyProvider.pick != nullptr) {
    in.historyProvider.pick(i);
    std::memset(in.historyOwner, 0, sizeof in.historyOwner);
  } else {
    move_to_front(in.currentHistory, i);
    std::memset(in.text, 0, sizeof in.text);
    read_slot(in.currentHistory, in.text);
    if (svc().boxSetText) svc().boxSetText(kKeyboardBox, in.text);
    if (svc().boxRedraw) svc().boxRedraw(kKeyboardBox);
    in.cursor = static_cast<int16_t>(tmq_hmi_TextLength(in.text));
    const int had = svc().boxCallHook ? svc().boxCallHook(kKeyboardBox, kKeyboardBox) : 0;
    if (svc().boxSetText) svc().boxSetText(kHandwritingBox, in.text);
    if (svc().boxRedraw) svc().boxRedraw(kHandwritingBox);
    if (!had && svc().boxCallHook) svc().boxCallHook(kHandwritingBox, kHandwritingBox);
  }
  if (typing) *typing = saved;
  save_table();
}

int32_t tmq_hmi_OnHistoryButton(int32_t id) {
  if (id < kHistoryRowFirstId || id >= kHistoryRowFirstId + hh::kKeywords) return -1;
  tmq_hmi_PickHistoryItem(id - kHistoryRowFirstId);
  return 0;
}

void tmq_hmi_ResetHistorySelection() {
  TmqInputState& in = tmq_hmi_Input();
  in.historyKind = kHistoryNone;
  in.selectedHistoryName = -1;
  in.specialRow = 255;
  in.specialValue = -1;
}

void tmq_hmi_ClearKeywordHistory() {
  TmqInputState& in = tmq_hmi_Input();
  if (in.historyTable != nullptr) std::memset(in.historyTable, 0, hh::kTableSize);
  in.currentHistory = nullptr;
  tmq_hmi_ResetHistorySelection();
}
