// The thematic pages' common steps and their state and services records.
#include "hmi/pages/thematic_pages/thematic_page_kit.h"

#include <cstring>
#include <vector>

#include "hmi/texts/detail_lines.h"
#include "hml/hml_image.h"
#include "hml/hml_scale.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "ui/text.h"

namespace {
// Holds the page state and the service callbacks that the thematic pages share, and gives them
// common steps for navigation, widget lookup, lists, text and pictures. A page's layout puts the
// description into the text buffer and the counts into the state, and the line drawing reads both
// back, so width and font size must agree between counting and drawing. Screen output and page
// opening go through callbacks that may be unset; the step is then skipped.
TmqThematicPagesState g_state{};
TmqThematicPagesServices g_services{};
}  // namespace

TmqThematicPagesState& tmq_hmi_ThematicPagesState() { return g_state; }
TmqThematicPagesServices& tmq_hmi_ThematicPagesServices() { return g_services; }
// Clears the callbacks along with the state, so the services have to be installed again
// afterwards.
void tmq_hmi_ResetThematicPages() {
  g_state = TmqThematicPagesState{};
  g_services = TmqThematicPagesServices{};
}

// Gives at least 1, even for an empty text. With 25 lines, 6 on the first page and 8 on later
// ones, 19 remain and (19 + 7) / 8 = 3, so there are 4 pages.
int32_t tmq_hmi_ThematicPageCount(int32_t lines, int32_t firstPageLines, int32_t pageLines) {
  if (lines <= firstPageLines) return 1;
  // Later pages that hold no line cannot take the rest: the first page only.
  if (pageLines <= 0) return 1;
  // A negative first-page capacity counts as 0, so it does not add to the remaining lines.
  const int32_t rest = lines - (firstPageLines > 0 ? firstPageLines : 0);
  return 1 + (rest + pageLines - 1) / pageLines;
}

namespace thm_page {

void Bind(TmqUiHandle page, TmqUiClickFn handler, const BindEntry* entries, size_t count) {
  shared_ui::BindAll(page, handler, entries, count);
}

void Open(const char* name, int32_t transition) {
  // The transition is set before the page changes; 0 leaves the present one as it is.
  if (transition != 0 && g_services.setTransition != nullptr) g_services.setTransition(transition);
  if (g_services.openPage != nullptr) g_services.openPage(name);
}
void Back(int32_t transition) {
  if (transition != 0 && g_services.setTransition != nullptr) g_services.setTransition(transition);
  if (TmqPageManager* m = tmq_ui_GetPageManager()) tmq_ui_Back(m);
}
void Home(int32_t transition) {
  if (transition != 0 && g_services.setTransition != nullptr) g_services.setTransition(transition);
  if (TmqPageManager* m = tmq_ui_GetPageManager()) tmq_ui_Home(m);
}
// Carries out the navigation as well as testing the id, so call it once per tap and handle other
// ids only when it returns false.
bool BackOrHome(int32_t id) {
  return tmq_hmi_ReturnOrExit(id, [] { Back(2); }, [] { Home(3); });
}
void PlayTransition() {
  if (g_services.playTransition != nullptr) g_services.playTransition();
}
const char* TopName() { return shared_ui::TopName(); }

TmqUiHandle Named(const char* name) { return shared_ui::WidgetByName(name); }
// Looks among the row's children first, then by name outside the row, so a null row reaches a
// widget of the page itself.
TmqUiHandle InRow(TmqUiHandle row, const char* name) {
  TmqUiHandle w = row != nullptr ? tmq_ui_FindChildByName(row, name) : nullptr;
  return w != nullptr ? w : Named(name);
}
void ShowIn(TmqUiHandle row, const char* name, bool visible) { shared_ui::Show(InRow(row, name), visible); }
void SetTextIn(TmqUiHandle row, const char* name, const char16_t* text) { shared_ui::SetText(InRow(row, name), text); }
void HookDetails(TmqUiHandle row, int32_t index, TmqUiClickFn onDetails) {
  if (TmqUiHandle details = InRow(row, "btnDetails")) {
    // The row index travels in the button's user value, which lets one click handler serve the
    // different rows.
    details->SetUserValue(details, static_cast<uint32_t>(index));
    tmq_ui_Ops(details)->SetClickHandler(details, onDetails);
  }
}

namespace {
// The cast to the list operations is valid just for the two list types tested here, so another
// widget type yields null. The handle is written in either case.
TmqListBoxOps* list_of(uint32_t id, TmqUiHandle* handle) {
  TmqUiHandle list = shared_ui::WidgetById(id);
  *handle = list;
  if (list == nullptr) return nullptr;
  const int32_t type = list->GetType(list);
  return type == TMQ_CTL_LIST_BOX || type == TMQ_CTL_RUN_LIST ? reinterpret_cast<TmqListBoxOps*>(list) : nullptr;
}
}  // namespace

void ReclampList(uint32_t id, int32_t rows) {
  TmqUiHandle list = nullptr;
  TmqListBoxOps* ops = list_of(id, &list);
  if (ops == nullptr) return;
  // The refresh forgets the current and first rows: they are put back clamped.
  const int32_t current = ops->GetCurrentIndex(list);
  TmqUiHandle v = ops->GetItemView(list);
  auto* view = v != nullptr ? reinterpret_cast<TmqItemViewOps*>(v) : nullptr;
  const int32_t first = view != nullptr ? view->GetFirstIndex(v) : 0;
  // The positions must be read before this reset, and the first row is restored before the current
  // one.
  ops->Reset(list);
  if (view != nullptr) view->SetFirstIndex(v, rows < 6 ? 0 : (first < rows ? first : rows));
  // With 3 rows left, a current index of 4 becomes 2; with no rows it becomes -1, no selection.
  ops->SetCurrentIndex(list, current >= rows ? rows - 1 : current);
}

void SelectFirstRow(uint32_t id, int32_t rows) {
  TmqUiHandle list = nullptr;
  if (TmqListBoxOps* ops = list_of(id, &list)) ops->SetCurrentIndex(list, rows >= 1 ? 0 : -1);
}

// A null widget gives an all-zero rectangle, so callers can compute with the result without
// testing first.
TmqUiRect BoundsOf(TmqUiHandle widget) {
  TmqUiRect r{};
  if (widget != nullptr) widget->GetBounds(widget, &r);
  return r;
}
int32_t FontOf(TmqUiHandle label) {
  uint8_t style[4] = {};
  if (label != nullptr) reinterpret_cast<TmqTextElementOps*>(label)->GetTextStyle(label, style);
  // The third style byte is taken as the font size; a missing label or a size of 0 falls back to
  // 20.
  return style[2] != 0 ? style[2] : 20;
}
// Changes the top edge and keeps the size; a negative dy moves the widget up.
void MoveBy(TmqUiHandle widget, int32_t dy) {
  if (widget == nullptr || dy == 0) return;
  TmqUiRect r = BoundsOf(widget);
  r.y = static_cast<int16_t>(r.y + dy);
  widget->SetBounds(widget, &r);
}

void DrawLine(const char16_t* text, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t size, uint32_t flags) {
  if (g_services.drawText == nullptr || text == nullptr) return;
  // Coordinates are narrowed to 16 bits here, so they must stay within that range.
  const TmqRect16 area{static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
                       static_cast<int16_t>(y1)};
  g_services.drawText(kThematicTextWindow, text, &area, size, flags);
}

// The limit bounds the scan, so a full buffer without a terminator is not read past its end.
int32_t LengthOf(const char16_t* text, int32_t limit) {
  int32_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

void DrawTextLines(int32_t first, int32_t most, int32_t x, int32_t y, int32_t width, int32_t size, int32_t prefixBox) {
  // The characters of "说明:" that the first line's text skips.
  constexpr int32_t kPrefixUnits = 3;
  constexpr uint32_t kValueFlags = 2;
  const TmqThematicPagesState& st = g_state;
  const char16_t* text = tmq_hmi_ThematicText();
  if (text == nullptr) return;
  const int32_t units = tmq_ui_TextDisplayWidth(text);
  // Ends at the requested number or at the last counted line, so a final page may ask for more
  // lines than remain.
  for (int32_t k = 0; k < most && first + k < st.lineCount; ++k) {
    char16_t line[kLineUnits] = {};
    if (tmq_hmi_GetTextLine(width, size, first + k, text, units, line, kLineUnits, u'\n') == nullptr) break;
    // The paragraph's line feed ends the line but is not drawn.
    const int32_t n = LengthOf(line, kLineUnits);
    if (n > 0 && line[n - 1] == u'\n') line[n - 1] = 0;
    // Lines are size + 10 apart: at size 20 the third line starts 60 below y.
    const int32_t top = y + (size + 10) * k;
    if (prefixBox > 0 && first + k == 0) {
      DrawLine(kDescriptionPrefix, x, top, x + prefixBox, top + size, size, kValueFlags);
      // Measured on the line itself, so a line shorter than the prefix is skipped to its
      // terminator and not beyond.
      const int32_t skip = LengthOf(line, kPrefixUnits);
      DrawLine(line + skip, x + prefixBox, top, x + width, top + size, size, kValueFlags);
    } else {
      DrawLine(line, x, top, x + width, top + size, size, kValueFlags);
    }
  }
}

// Rebuilds the shared buffer as prefix plus file text and returns the prefix length, or 0 without
// a buffer. Clearing it first removes the previous description, and with no offset or size just
// the prefix remains.
int32_t ReadDescription(int32_t offset, int32_t bytes) {
  char16_t* text = tmq_hmi_ThematicText();
  if (text == nullptr) return 0;
  std::memset(text, 0, kTextUnits * sizeof(char16_t));
  const int32_t prefix = static_cast<int32_t>(std::char_traits<char16_t>::length(kDescriptionPrefix));
  std::memcpy(text, kDescriptionPrefix, static_cast<size_t>(prefix) * sizeof(char16_t));
  // The last unit stays the terminator.
  const int32_t room = (kTextUnits - 1 - prefix) * 2;
  if (offset > 0 && bytes > 0) tmq_hmi_ReadThematicText(offset, bytes, text + prefix, room);
  return prefix;
}

// Reads, decodes and draws the picture; false means nothing was drawn, which lets the caller fall
// back to the placeholder.
bool DrawFilePicture(TmqUiHandle widget, int32_t offset, int32_t bytes) {
  if (widget == nullptr || !tmq_hmi_ThematicLoaded() || bytes <= 0 || g_services.blitPicture == nullptr) return false;
  if (bytes > kThematicPictureFileLimit) return false;  // it would reach the decoding area
  std::vector<uint8_t> file(static_cast<size_t>(bytes));
  const int32_t read = tmq_hmi_ReadThematicText(offset, bytes, file.data(), bytes);
  if (read <= 0) return false;
  // The capacity is in bytes and a pixel takes two, hence the halving.
  std::vector<uint16_t> pixels(kThematicPictureCapacity / 2);
  int32_t width = 0, height = 0;
  if (tmq_hml_JpegToRgb565(file.data(), static_cast<uint32_t>(read), pixels.data(), kThematicPictureCapacity, 0, &width,
                           &height) != 0 ||
      width <= 0 || height <= 0)
    return false;
  const TmqUiRect box = BoundsOf(widget);
  const bool native = g_services.screenWidth != nullptr && g_services.screenHeight != nullptr &&
                      g_services.screenWidth() == 800 && g_services.screenHeight() == 480;
  if (native) {
    // At 800 by 480 the picture keeps its own size and is centred: 160 wide in a box of 200 starts
    // 20 from the left edge.
    g_services.blitPicture(box.x + (box.width - width) / 2, box.y + (box.height - height) / 2, width, height,
                           pixels.data());
    return true;
  }
  // Tested before the multiplication, as a negative side cast to size_t would ask for a huge
  // buffer.
  if (box.width <= 0 || box.height <= 0) return false;
  std::vector<uint16_t> fitted(static_cast<size_t>(box.width) * static_cast<size_t>(box.height));
  // The picture is stretched to the whole box, so its proportions follow the box.
  tmq_hml_ResampleImage565(pixels.data(), width, height, fitted.data(), box.width, box.height);
  g_services.blitPicture(box.x, box.y, box.width, box.height, fitted.data());
  return true;
}

void DrawPictureOrPlaceholder(TmqUiHandle widget, int32_t offset, int32_t bytes) {
  // The placeholder is reached only when the file picture was not drawn.
  if (widget == nullptr || DrawFilePicture(widget, offset, bytes)) return;
  const TmqWidget* w = tmq_ui_Widget(widget);
  const uint32_t placeholder = shared_ui::PictureOf(widget);
  if (w == nullptr || placeholder == 0) return;
  const TmqUiRect box = BoundsOf(widget);
  tmq_ui_DrawImage(widget, box.x, box.y, placeholder, w->windowId);
}

namespace {
int32_t ignore_tap(TmqUiHandle) { return 0; }
int32_t ignore_choice(TmqUiHandle, TmqUiHandle, int32_t) { return 0; }
}  // namespace

void SetUpDetails(TmqUiHandle page, uint32_t pictureId, TmqUiDrawFn drawPicture, void (*layout)(TmqUiHandle),
                  uint32_t listId, TmqUiCountFn pageCount, int32_t (*fillRow)(int32_t, TmqUiHandle)) {
  if (TmqUiHandle picture = shared_ui::BindWidget(pictureId, page, "imgProjectImage", ignore_tap))
    tmq_ui_Ops(picture)->SetDrawHandler(picture, drawPicture);
  // The layout must run before the list is set up, since the list's count callback returns the
  // page count computed there.
  layout(page);
  tmq_ui_SetupListWidget(listId, 1, pageCount, fillRow, 0, 0, ignore_choice, nullptr, 0);
  Focus(page, "btnReturn");
}

}  // namespace thm_page
