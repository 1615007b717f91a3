// The all-pages table: the 122 entries of the HMI's pages in their fixed
// order. Each filled entry gets the page's layout and page-name getters; the
// pages' own handlers come with the pages, and until a page brings its own
// the entry holds handlers that do nothing and answer 0.
#include "ui/pages/all_pages.h"

#include <array>
#include <cstring>
#include <utility>

#include "ui/model/ui_model.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"
#include "ui/pages/widget_cache.h"

namespace {

struct EntryNames {
  const char* layout;  // null: the entry stays empty
  const char* page;    // null: the layout name
};

// The entries by number; 40 (H1), 120 (K1) and 121 (K2) name their layouts at run time.
constexpr EntryNames kEntries[TMQ_UI_PAGE_ENTRIES] = {
    {"A0.lay", nullptr},  {"A1.lay", nullptr},   {"A2.lay", nullptr},     {"A5.lay", nullptr},
    {"A6.lay", nullptr},  {"B0.lay", nullptr},   {"B01.lay", nullptr},    {"B03.lay", nullptr},
    {"B04.lay", nullptr}, {"B05.lay", nullptr},  {"B06.lay", nullptr},    {"B1.lay", nullptr},
    {"B3.lay", nullptr},  {"B4.lay", nullptr},   {"B5.lay", nullptr},     {"B6.lay", nullptr},
    {"B7.lay", nullptr},  {"B71.lay", nullptr},  {"B9.lay", nullptr},     {"B02.lay", nullptr},  // 16-19
    {"C.lay", nullptr},   {"C1.lay", nullptr},   {"C2.lay", nullptr},     {"C21.lay", nullptr},
    {"C22.lay", nullptr}, {"D0.lay", nullptr},   {"D01.lay", nullptr},    {"D02.lay", nullptr},
    {"D03.lay", nullptr}, {"D05.lay", nullptr},  {"D1.lay", nullptr},     {"D2.lay", nullptr},  // 28-31
    {"D21.lay", nullptr}, {"D3.lay", nullptr},   {"D4.lay", nullptr},     {"D5.lay", nullptr},
    {"D6.lay", nullptr},  {"D7.lay", nullptr},   {"D7.lay", "D71.lay"},   {"D9.lay", nullptr},  // 36-39
    {"H1.lay", nullptr},  {nullptr, nullptr},    {"M.lay", nullptr},      {"M0.lay", nullptr},  // 40-43
    {"M1.lay", nullptr},  {"M11.lay", nullptr},  {"M12.lay", nullptr},    {"M121.lay", nullptr},
    {"M13.lay", nullptr}, {"M2.lay", nullptr},   {"M21.lay", nullptr},    {"M3.lay", nullptr},  // 48-51
    {"M4.lay", nullptr},  {"M5.lay", nullptr},   {"M51.lay", nullptr},    {"M511.lay", nullptr},
    {"M58.lay", nullptr}, {"M52.lay", nullptr},  {"M53.lay", nullptr},    {"M54.lay", nullptr},  // 56-59
    {"M55.lay", nullptr}, {"M551.lay", nullptr}, {"M552.lay", nullptr},   {"M56.lay", nullptr},
    {"M57.lay", nullptr}, {"M6.lay", nullptr},   {"M60.lay", nullptr},    {"M61.lay", "M.lay"},  // 64-67
    {"M62.lay", nullptr}, {"M63.lay", nullptr},  {"M63.lay", "M631.lay"}, {"M64.lay", "M.lay"},
    {"M7.lay", nullptr},  {"M70.lay", nullptr},  {"M71.lay", nullptr},    {"M711.lay", nullptr},  // 72-75
    {"M73.lay", nullptr}, {"M75.lay", nullptr},  {"M76.lay", nullptr},    {"M8.lay", nullptr},
    {"M81.lay", nullptr}, {"M9.lay", nullptr},   {"M01.lay", nullptr},    {nullptr, nullptr},  // 80-83
    {"N.lay", nullptr},   {"N1.lay", nullptr},   {"N2.lay", nullptr},     {"P.lay", nullptr},
    {"P1.lay", nullptr},  {"P2.lay", nullptr},   {"P3.lay", nullptr},     {"R.lay", nullptr},  // 88-91
    {"R0.lay", nullptr},  {"R1.lay", nullptr},   {"R13.lay", nullptr},    {nullptr, nullptr},
    {"R12.lay", nullptr}, {"R2.lay", nullptr},   {"R3.lay", nullptr},     {"R31.lay", nullptr},  // 96-99
    {"R32.lay", nullptr}, {"R4.lay", nullptr},   {"R41.lay", nullptr},    {"S.lay", nullptr},
    {"S0.lay", nullptr},  {"S01.lay", nullptr},  {"S1.lay", nullptr},     {"S2.lay", "S.lay"},  // 104-107
    {"S3.lay", nullptr},  {"S4.lay", nullptr},   {"S41.lay", nullptr},    {"S42.lay", nullptr},
    {nullptr, nullptr},   {"S5.lay", nullptr},   {"S7.lay", nullptr},     {"S71.lay", nullptr},  // 112-115
    {"S8.lay", nullptr},  {"S8.lay", "S81.lay"}, {"S9.lay", nullptr},     {"W.lay", nullptr},
    {"K1.lay", nullptr},  {"K2.lay", nullptr},  // 120, 121
};

constexpr int kHelpEntry = 40;
constexpr int kK1Entry = 120;
constexpr int kK2Entry = 121;

// The help page's layout name, kept at the start of HMI data block 6 by the
// page that opens it; copied so that an unterminated field cannot be read past.
const char* help_layout_name() {
  static char name[sizeof(TmqHmiPagesB::helpLayout) + 1];
  const auto* block = static_cast<const TmqHmiPagesB*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGES_B));
  name[0] = 0;
  if (block != nullptr) {
    std::memcpy(name, block->helpLayout, sizeof(block->helpLayout));
    name[sizeof(block->helpLayout)] = 0;
  }
  return name;
}

// Whether the top page has the name, with or without its layout's extension:
// pages opened with a page-name getter carry names such as "K1_A.lay".
bool top_page_is(const char* name) {
  TmqUiHandle top = tmq_ui_TopPage();
  TmqUiItem* item = top != nullptr ? tmq_ui_Item(top) : nullptr;
  if (item == nullptr) return false;
  const size_t n = strnlen(item->name, sizeof(item->name));
  const char* dot = static_cast<const char*>(std::memchr(item->name, '.', n));
  const size_t stem = dot != nullptr ? static_cast<size_t>(dot - item->name) : n;
  return stem == std::strlen(name) && std::strncmp(item->name, name, stem) == 0;
}

// The keyboard pages open in their map-screen form over the map page.
const char* k1_page_name() { return top_page_is("A1") ? "K1_A.lay" : "K1.lay"; }
const char* k2_page_name() { return top_page_is("K1_A") ? "K2_A.lay" : "K2.lay"; }

template <int N>
const char* layout_name() {
  if constexpr (N == kHelpEntry) return help_layout_name();
  return kEntries[N].layout;
}

template <int N>
const char* page_name() {
  if constexpr (N == kHelpEntry) return help_layout_name();
  if constexpr (N == kK1Entry) return k1_page_name();
  if constexpr (N == kK2Entry) return k2_page_name();
  return kEntries[N].page != nullptr ? kEntries[N].page : kEntries[N].layout;
}

template <int... N>
constexpr auto layout_getters(std::integer_sequence<int, N...>) {
  return std::array<const char* (*)(), sizeof...(N)>{&layout_name<N>...};
}
template <int... N>
constexpr auto page_getters(std::integer_sequence<int, N...>) {
  return std::array<const char* (*)(), sizeof...(N)>{&page_name<N>...};
}
constexpr auto kLayoutGetters = layout_getters(std::make_integer_sequence<int, TMQ_UI_PAGE_ENTRIES>{});
constexpr auto kPageGetters = page_getters(std::make_integer_sequence<int, TMQ_UI_PAGE_ENTRIES>{});

// The handlers of a page that has no behaviour of its own for them.
void no_page_step(TmqUiHandle) {}
int32_t no_command(TmqUiHandle) { return 0; }
int32_t no_input(TmqUiHandle, const TmqUiEvent*) { return 0; }
int32_t no_draw(TmqUiHandle) { return 0; }

// The handlers the pages registered for their entries.
TmqPageEntry g_own[TMQ_UI_PAGE_ENTRIES];

template <typename F>
void take(F& word, F own) {
  if (own != nullptr) word = own;
}

void fill(TmqPageTable* table, int first, int last) {
  for (int n = first; n <= last; ++n) {
    TmqPageEntry* e = tmq_ui_PageEntry(table, n);
    if (e == nullptr) return;
    *e = TmqPageEntry{kLayoutGetters[n], no_page_step, no_command,   no_page_step,   no_input,
                      no_draw,           no_page_step, no_page_step, kPageGetters[n]};
    const TmqPageEntry& o = g_own[n];
    take(e->GetLayoutName, o.GetLayoutName);
    take(e->OnInit, o.OnInit);
    take(e->OnCommand, o.OnCommand);
    take(e->OnActivate, o.OnActivate);
    take(e->OnInput, o.OnInput);
    take(e->OnBeforeDraw, o.OnBeforeDraw);
    take(e->OnAfterDraw, o.OnAfterDraw);
    take(e->OnExit, o.OnExit);
    take(e->GetPageName, o.GetPageName);
  }
}

}  // namespace

TmqPageEntry* tmq_ui_PageEntry(TmqPageTable* table, int n) {
  if (table == nullptr || n < 0 || n >= TMQ_UI_PAGE_ENTRIES) return nullptr;
  return reinterpret_cast<TmqPageEntry*>(&table->entry[n]);
}

int32_t tmq_ui_PageEntryDescriptor(const TmqPageEntry* e, TmqPageDescriptor* out) {
  if (out == nullptr) return -1;
  *out = TmqPageDescriptor{};
  if (e == nullptr || e->GetLayoutName == nullptr) return -1;
  out->GetLayoutName = e->GetLayoutName;
  out->OnInit = e->OnInit;
  out->OnActivate = e->OnActivate;
  out->OnInput = e->OnInput;
  out->OnBeforeDraw = e->OnBeforeDraw;
  out->OnAfterDraw = e->OnAfterDraw;
  out->OnExit = e->OnExit;
  out->GetPageName = e->GetPageName;
  return 0;
}

void tmq_ui_SetPageHandlers(int n, const TmqPageEntry* handlers) {
  if (n < 0 || n >= TMQ_UI_PAGE_ENTRIES) return;
  g_own[n] = handlers != nullptr ? *handlers : TmqPageEntry{};
}

void tmq_ui_FillPageTableA(TmqPageTable* table) {
  fill(table, 0, 40);
  fill(table, 84, 94);
  fill(table, 96, 102);
  fill(table, 119, 121);
  tmq_ui_FillPageTableB(table);
}

void tmq_ui_FillPageTableB(TmqPageTable* table) {
  fill(table, 42, 82);
  fill(table, 103, 111);
  fill(table, 113, 118);
}

void tmq_ui_FillHmiTables(void* pageTable, void* serviceTable) {
  tmq_ui_FillPageTableA(static_cast<TmqPageTable*>(pageTable));
  tmq_ui_InstallPageServices(static_cast<TmqHmiServiceApi*>(serviceTable));
}
