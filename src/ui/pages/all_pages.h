// The all-pages table (HMI data block 11): every page of the HMI with its nine
// handlers in one fixed order of 122 entries, for the code outside a page that
// reaches pages by entry number (the widget-tree dump, the head-unit plug-in).
// Entry numbers and word order are a contract with the plug-in.
//
// A filled entry has all nine words set (a page without behaviour for a
// handler has one that does nothing and answers 0); an empty entry is all null.
#pragma once

#include <cstdint>

#include "core/shell.h"
#include "ui/pages/page.h"

inline constexpr int TMQ_UI_PAGE_ENTRIES = TMQ_PAGE_TABLE_ENTRIES;

// One entry with its handlers' forms; words 0, 1 and 3 to 7 are words 0 to 6
// of a page descriptor and word 8 its page-name getter.
struct TmqPageEntry {
  const char* (*GetLayoutName)();                           // 0
  void (*OnInit)(TmqUiHandle page);                         // 1
  TmqUiClickFn OnCommand;                                   // 2: the click handler of the page's buttons
  void (*OnActivate)(TmqUiHandle page);                     // 3
  int32_t (*OnInput)(TmqUiHandle page, const TmqUiEvent*);  // 4
  int32_t (*OnBeforeDraw)(TmqUiHandle page);                // 5
  void (*OnAfterDraw)(TmqUiHandle page);                    // 6
  void (*OnExit)(TmqUiHandle page);                         // 7
  const char* (*GetPageName)();                             // 8
};
static_assert(sizeof(TmqPageEntry) == sizeof(TmqPageTableEntry), "an entry is nine words");
static_assert(sizeof(TmqPageTable) == TMQ_UI_PAGE_ENTRIES * sizeof(TmqPageEntry), "the table is 122 entries");

// Entry n of the table (null outside 0..121 or for a null table).
TmqPageEntry* tmq_ui_PageEntry(TmqPageTable* table, int n);
// The descriptor an entry opens its page with (words 0, 1, 3 to 8); 0, or -1
// for an empty entry (the descriptor is then empty and opens nothing).
int32_t tmq_ui_PageEntryDescriptor(const TmqPageEntry* entry, TmqPageDescriptor* out);

// A page's own handlers for its entry, used by every later fill (null words
// keep the entry's defaults; a null record drops them).
void tmq_ui_SetPageHandlers(int n, const TmqPageEntry* handlers);

// Fill entries 0-40, 84-94, 96-102 and 119-121, then the B part; neither reads
// or tests anything.
void tmq_ui_FillPageTableA(TmqPageTable* table);
// Entries 42-82, 103-111 and 113-118.
void tmq_ui_FillPageTableB(TmqPageTable* table);

// The start-up's hook on fresh HMI data blocks: the all-pages table and the
// page services of the HMI service table.
void tmq_ui_FillHmiTables(void* pageTable, void* serviceTable);
