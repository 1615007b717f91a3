// The nearby pages' common steps: widget ids, binding, page moves with their
// transitions, texts by name and the services and state records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hmi/pages/nearby_pages/nearby_pages.h"
#include "ui/shared.h"

namespace nearby {

using shared_ui::BindEntry;
using shared_ui::kHandler;

TmqNearbyPagesServices& Services();
TmqNearbyPagesState& State();

// The widget's id (its user value); -1 without a widget.
using shared_ui::IdOf;
template <size_t N>
void Bind(TmqUiHandle page, TmqUiClickFn handler, const BindEntry (&entries)[N]) {
  shared_ui::BindAll(page, handler, entries, N);
}
using shared_ui::Focus;
using shared_ui::RefreshCaches;
// Page moves, each after setting its transition kind (0: none set).
void Open(const char* name, int32_t transition = 0);
void Back(int32_t transition);
void Home(int32_t transition);
void PlayTransition();
// The Return (id 1) and Exit (id 2) buttons: Return goes back after
// `backTransition`, Exit goes home after transition 3; true when the id was one of them.
bool ReturnOrExit(int32_t id, int32_t backTransition);
// The page handlers of pages with no input, draw or after-draw step of their
// own: the input and the draw pass through, the after-draw plays the transition.
int32_t NoInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t NoDraw(TmqUiHandle page);
void AfterDraw(TmqUiHandle page);
// A widget of the top page by name, its text and state; missing widgets are skipped.
TmqUiHandle Named(const char* name);
void SetText(const char* name, const char16_t* text);
void Enable(const char* name, bool on);
void Show(const char* name, bool on);
// Copies at most units-1 units of a text that need not be terminated, and
// terminates the copy.
void CopyText(char16_t* out, const char16_t* in, size_t units);
// The page on top carries one of the names, with or without ".lay".
bool TopIsOneOf(const char* const* names, size_t count);

}  // namespace nearby
