// What every system page does the same way: binding its buttons, the page
// transitions around opening, going back and going home, the saved
// background of a dialog, the layer and widget caches, the services' calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hmi/pages/system_pages/system_pages.h"
#include "ui/shared.h"

namespace sys_page {

using shared_ui::BindEntry;
using shared_ui::kHandler;
using shared_ui::kHidden;
using shared_ui::kNoHandler;

inline TmqSysPagesState& State() { return tmq_hmi_SysPagesState(); }
inline TmqSysPagesServices& Services() { return tmq_hmi_SysPagesServices(); }

// Calls a service when it is installed; the fallback without one.
using shared_ui::Ask;
using shared_ui::Call;

// The id a page gave the widget; -1 for none.
using shared_ui::IdOf;
// The widget's name ("" for none).
const char* NameOf(TmqUiHandle widget);

void Bind(TmqUiHandle page, TmqUiClickFn handler, const BindEntry* entries, size_t count);
template <size_t N>
void Bind(TmqUiHandle page, TmqUiClickFn handler, const BindEntry (&entries)[N]) {
  Bind(page, handler, entries, N);
}
using shared_ui::Focus;
// A descriptor of the seven handlers and the page-name getter.
TmqPageDescriptor PageOf(const char* (*layout)(), void (*init)(TmqUiHandle), void (*activate)(TmqUiHandle),
                         int32_t (*input)(TmqUiHandle, const TmqUiEvent*), int32_t (*beforeDraw)(TmqUiHandle),
                         void (*afterDraw)(TmqUiHandle), void (*exit)(TmqUiHandle), const char* (*pageName)());
// A name fixed at compile time, for the page table's name getters.
template <size_t N>
struct FixedName {
  char text[N];
  constexpr FixedName(const char (&name)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = name[i];
  }
};
// The getter of a layout or page name: `Layout<"M01.lay">`.
template <FixedName Name>
const char* Layout() {
  return Name.text;
}
// A descriptor whose layout name is its page name too.
template <FixedName Name>
TmqPageDescriptor NamedPage(void (*init)(TmqUiHandle), void (*activate)(TmqUiHandle),
                            int32_t (*input)(TmqUiHandle, const TmqUiEvent*), int32_t (*beforeDraw)(TmqUiHandle),
                            void (*afterDraw)(TmqUiHandle), void (*exit)(TmqUiHandle)) {
  return PageOf(Layout<Name>, init, activate, input, beforeDraw, afterDraw, exit, Layout<Name>);
}
// Gives the page's entry of the all-pages table the handlers.
void JoinPage(int entry, const TmqPageDescriptor& page, TmqUiClickFn command);
using shared_ui::RefreshCaches;
// The shared fields from the HMI records (done by Bind as well).
void PullRecords();

// Records the transition (0: none) and opens, goes back or goes home.
void Open(const char* name, int32_t transition = 0);
void Back(int32_t transition = 0);
void Home(int32_t transition = 0);
void PlayTransition();
void CloseProgram();
void SaveSettings();

// The dialog's background: saved at OnInit, put back before a draw and at exit.
void SaveArea(TmqUiHandle page);
void RestoreArea(TmqUiHandle page);
void FullRedraw(TmqUiHandle page);

// The handlers most pages share: the caches refreshed; nothing done (0);
// the pending transition played; the saved background put back (0).
void Activate(TmqUiHandle page);
int32_t NoInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t NoDraw(TmqUiHandle page);
void NoStep(TmqUiHandle page);
void PlayAfterDraw(TmqUiHandle page);
int32_t RestoreBeforeDraw(TmqUiHandle page);
int32_t RestoreAndRedraw(TmqUiHandle page);
void RestoreAtExit(TmqUiHandle page);
// The common page buttons: id 1 records the transition and goes back, id 2
// records transition 3 and goes home; true when the id was one of them.
bool ReturnOrExit(int32_t id, int32_t backTransition);

// A press: a touch press or a key going down.
bool IsPress(const TmqUiEvent* event);
// The name of the page directly below the page on top ("" when none).
const char* NameBelowTop();

// Widgets of the page on top.
void ShowNamed(const char* name, bool visible);
void EnableNamed(const char* name, bool enabled);
void SetTextNamed(const char* name, const char16_t* text);
TmqUiHandle Named(const char* name);

// HMI text n ("" without the string service).
const char16_t* Text(int32_t number);
// A message box whose only button closes it.
void NoteText(int32_t icon, const char16_t* text);
// Two UTF-16 texts alike to their terminators (two nulls alike, one null not).
bool Same(const char16_t* a, const char16_t* b);
// Copies at most `most` units of a text (null: none) and terminates the copy.
void CopyName(char16_t* out, const char16_t* text, int32_t most);

// UTF-16 text from 8-bit ASCII or UTF-8.
void Widen(const char* text, char16_t* out, int32_t capacity);
void Format(char16_t* out, int32_t capacity, const char* format, ...);

}  // namespace sys_page
