// What every thematic page does the same way: binding its widgets, opening,
// going back and home with their transitions, the caches, the list's
// re-clamp after its rows changed, a label's bounds and font, and drawing
// one line of text through the services.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hmi/pages/thematic_pages/thematic_pages.h"
#include "ui/shared.h"

struct TmqRect16;

namespace thm_page {

using shared_ui::BindEntry;
using shared_ui::kHandler;
using shared_ui::kNoHandler;

inline TmqThematicPagesState& State() { return tmq_hmi_ThematicPagesState(); }
inline TmqThematicPagesServices& Services() { return tmq_hmi_ThematicPagesServices(); }

using shared_ui::IdOf;
void Bind(TmqUiHandle page, TmqUiClickFn handler, const BindEntry* entries, size_t count);
template <size_t N>
void Bind(TmqUiHandle page, TmqUiClickFn handler, const BindEntry (&entries)[N]) {
  Bind(page, handler, entries, N);
}
using shared_ui::Focus;
using shared_ui::RefreshCaches;

// Records the transition (0: none) and opens, goes back or goes home.
void Open(const char* name, int32_t transition = 0);
void Back(int32_t transition = 0);
void Home(int32_t transition = 0);
// The return (1) and exit (2) buttons every page has: back or home with
// their transitions. True when the id was one of them.
bool BackOrHome(int32_t id);
void PlayTransition();
// The page on top's name ("" when none).
const char* TopName();

TmqUiHandle Named(const char* name);
// A widget of a list row, else of the page on top.
TmqUiHandle InRow(TmqUiHandle row, const char* name);
void ShowIn(TmqUiHandle row, const char* name, bool visible);
void SetTextIn(TmqUiHandle row, const char* name, const char16_t* text);
// The row's details button, when it has one, carries the row and opens the details.
void HookDetails(TmqUiHandle row, int32_t index, TmqUiClickFn onDetails);

// The details of a project or point page: the picture "imgProjectImage" (id
// `pictureId`, taps ignored) drawn by `drawPicture`, the details laid out by
// `layout`, the list `listId` of `pageCount` text pages filled by `fillRow`
// (rows chosen to no effect), the focus on Return.
void SetUpDetails(TmqUiHandle page, uint32_t pictureId, TmqUiDrawFn drawPicture, void (*layout)(TmqUiHandle),
                  uint32_t listId, TmqUiCountFn pageCount, int32_t (*fillRow)(int32_t, TmqUiHandle));
// A details row: its text label carries the row, `DrawPage` draws that text page.
template <int32_t (*DrawPage)(TmqUiHandle, int32_t)>
int32_t FillDetailsRow(int32_t row, TmqUiHandle rowWidget) {
  if (TmqUiHandle text = InRow(rowWidget, "lblDetailText")) text->SetUserValue(text, static_cast<uint32_t>(row));
  return DrawPage(rowWidget, row);
}

// The list after its rows changed: reset; the first visible row 0 below six
// rows, else at most the row count; the current row moved onto the last row.
void ReclampList(uint32_t id, int32_t rows);
// Selects row 0 of the list when it has rows, else none.
void SelectFirstRow(uint32_t id, int32_t rows);

TmqUiRect BoundsOf(TmqUiHandle widget);
int32_t FontOf(TmqUiHandle label);  // 20 when the label sets none
void MoveBy(TmqUiHandle widget, int32_t dy);
// One line into the box (x0, y0) .. (x1, y1).
void DrawLine(const char16_t* text, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t size, uint32_t flags);

// The description buffer: "说明:" and up to (1024 - prefix) * 2 bytes of the
// text at offset behind it, always terminated; the prefix length.
int32_t ReadDescription(int32_t offset, int32_t bytes);
inline constexpr char16_t kDescriptionPrefix[] = u"说明:";
inline constexpr int32_t kTextUnits = 1024;
inline constexpr int32_t kLineUnits = 64;

// Characters of text before its terminator, at most limit.
int32_t LengthOf(const char16_t* text, int32_t limit);
// Lines first .. first + most - 1 of the description, wrapped to width, drawn
// from the top y one below the other; with prefixBox above 0, line 0 draws
// "说明:" apart in a box that wide and the rest of the line after it.
void DrawTextLines(int32_t first, int32_t most, int32_t x, int32_t y, int32_t width, int32_t size, int32_t prefixBox);

// A picture of the thematic file into the widget's box; nothing when the
// file is closed, the length is 0 or less or beyond the scratch area, or the
// picture does not decode. True when the picture was drawn.
bool DrawFilePicture(TmqUiHandle widget, int32_t offset, int32_t bytes);
// The picture, or without one the widget's own picture from its layout (the
// placeholder a page opened without its data shows).
void DrawPictureOrPlaceholder(TmqUiHandle widget, int32_t offset, int32_t bytes);

}  // namespace thm_page
