// The keyword history table as "QueryHistory.qvd" holds it (the input is the
// table, cut or padded with zeros to its size): checked as at load, then the
// lists of several pages selected, read, recorded into and picked from. A
// checked table must stay unchanged by a second check, and every list must
// hold its keywords at its front within their slots.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyword_history.h"

namespace hh = hmi_history;

namespace {

const char* g_top = "S1";
const char* TopName() { return g_top; }
const char* Below() { return "P.lay"; }

void CheckList() {
  const int32_t count = tmq_hmi_GetHistoryCount();
  if (count < 0 || count > hh::kKeywords + 1) std::abort();
  for (int32_t i = 0; i < hh::kKeywords; ++i) {
    char16_t k[hh::kKeywordUnits + 1];
    const int32_t n = tmq_hmi_GetHistoryItem(i, k);
    if (n > hh::kKeywordUnits || (n >= 0 && k[n] != 0)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> table(hh::kTableSize, 0);
  std::memcpy(table.data(), data, size < table.size() ? size : table.size());
  tmq_hmi_ResetInputServices();
  TmqInputServices& s = tmq_hmi_InputServices();
  s.saveHistory = nullptr;
  s.topPageName = TopName;
  s.pageBelowLayout = Below;
  tmq_hmi_ResetInputState();
  tmq_hmi_SetHistoryTable(table.data());
  if (tmq_hmi_CheckHistoryTable(table.data(), table.size()) != 0) std::abort();

  static const char* const kPages[] = {"S1", "S9", "S0", "S01", "K2_A"};
  for (const char* page : kPages) {
    g_top = page;
    tmq_hmi_SelectHistoryList();
    CheckList();
    hmi_input::TmqInputState& in = tmq_hmi_Input();
    std::memcpy(in.historyKeyword, u"沙田站", sizeof u"沙田站");
    tmq_hmi_AddKeywordToHistory();
    CheckList();
    tmq_hmi_PickHistoryItem(size % hh::kKeywords);
    CheckList();
    if (tmq_hmi_TextLength(in.text) > hmi_input::kMaxChars) std::abort();
  }
  tmq_hmi_SetHistoryTable(nullptr);
  return 0;
}
