// How the dead-reckoning pages reach the engine from inside the plug-in: the
// HMI service table's widget and save services, the all-pages table, the page
// manager's operations and a page's widgets through their own tables. Every
// helper does nothing (or answers 0) when the engine does not offer it.
#pragma once

#include <cstdint>

#include "core/shell.h"
#include "ui/model.h"
#include "ui/pages.h"

namespace drp {

// ---- HMI service table ----
void BindWidget(uint32_t id, TmqUiHandle page, const char* name, TmqUiClickFn click, int32_t visible,
                int32_t enabled);
void SetEnabled(uint32_t id, const char* name, int32_t flag);
void SetImages(uint32_t id, const char* name, uint32_t picture);
// Saves the parts of "NaviParams.qvd"; the dead-reckoning flag is set for the
// save and put back afterwards.
void SaveParams(uint32_t parts);
// A question box of two buttons over the current page.
void Ask(int32_t icon, int32_t kind, const char16_t* text, TmqUiClickFn first, TmqUiClickFn second);

// ---- the all-pages table (HMI block 11) ----
const TmqPageTableEntry* Entry(int n);
int32_t CallOnCommand(int entry, TmqUiHandle widget);
// The descriptor of an entry (words 0, 1, 3 to 8); false for an empty entry.
bool EntryDescriptor(int entry, TmqPageDescriptor* out);

// ---- page manager ----
TmqUiHandle TopPage();
void OpenPage(const TmqPageDescriptor* descriptor);
void Back();
void Home();

// ---- a page's widgets ----
TmqUiHandle Widget(TmqUiHandle page, const char* name);
uint32_t IdOf(TmqUiHandle widget);
bool Visible(TmqUiHandle widget);
void Show(TmqUiHandle widget, bool visible);
void SetText(TmqUiHandle widget, const char16_t* text);
bool Checked(TmqUiHandle box);
void SetChecked(TmqUiHandle box, bool checked);
void SetBar(TmqUiHandle bar, uint32_t value, uint32_t maximum);

}  // namespace drp
