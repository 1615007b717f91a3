// The keyword history drop-downs on the page on top.
#include "hmi/input/history_dropdown.h"

#include <cstdio>
#include <cstring>

#include "hmi/input/input_page.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyword_history.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace hmi_input;
using namespace shared_ui;
namespace hh = hmi_history;

namespace {

// Opens, fills and closes the keyword history lists of the two input boxes and filters input while
// one is open. An arrow button toggles its layer, the rows are filled from the selected history,
// and a click on a row is passed on with the row's user value. The shared dropDownOpen flag tells
// the filter, and the handwriting pad, that a list covers the page. Layers are looked up by name
// on each use, so no handle is kept when the page changes.
constexpr const char* kDropDowns[2] = {"DropDownMenu", "HWDropDownMenu"};
constexpr uint32_t kArrows[2] = {kHistoryArrow1Id, kHistoryArrow2Id};

TmqUiHandle drop_down(int32_t d) { return LayerByName(kDropDowns[d]); }

// Takes the picture from the layer's current visibility, so it has to run after the layer was
// shown or hidden.
void update_arrow(int32_t d) {
  TmqUiHandle arrow = WidgetById(kArrows[d]);
  if (arrow == nullptr) return;
  const uint32_t picture = IsVisible(drop_down(d)) ? kArrowOpenPicture : kArrowClosedPicture;
  if (KeyFocus())
    SetButtonImages(arrow, picture);
  else
    SetPicture(arrow, picture);
}

bool touches(TmqUiHandle w, int16_t x, int16_t y) {
  return w != nullptr && IsVisible(w) && tmq_ui_WidgetAreaHolds(w, x, y);
}

int32_t row_clicked(TmqUiHandle row) { return tmq_hmi_OnHistoryButton(static_cast<int32_t>(row->GetUserValue(row))); }

}  // namespace

void tmq_hmi_UpdateHistoryArrow1() { update_arrow(0); }
void tmq_hmi_UpdateHistoryArrow2() { update_arrow(1); }

void tmq_hmi_RefreshHistoryButtons() {
  tmq_hmi_SelectHistoryList();
  update_arrow(0);
  update_arrow(1);
}

void tmq_hmi_RefreshInputAfterHistory() {
  if (drop_down(0) == nullptr && drop_down(1) == nullptr) return;
  update_arrow(0);
  update_arrow(1);
  tmq_hmi_RedrawInputBoxes();
}

// Leaves dropDownOpen untouched; tmq_hmi_FilterPopupInput resets it itself after the call.
void tmq_hmi_CloseHistoryPopups() {
  for (int32_t d = 0; d < 2; ++d) {
    if (TmqUiHandle layer = drop_down(d)) Show(layer, false);
    update_arrow(d);
  }
}

void tmq_hmi_ShowHistoryList(int32_t d) {
  if (d != 0 && d != 1) return;
  const TmqInputState& in = tmq_hmi_Input();
  ShowNamed("imgIcon", in.extraRow != 0);
  ShowNamed("imgIcon1", in.extraRow != 0);
  const int32_t c = tmq_hmi_GetHistoryCount();
  TmqUiHandle page = TopPage();
  for (int32_t k = 0; k < hh::kKeywords; ++k) {
    char button[24], label[24];
    // The second drop-down's names are offset by five: k = 2 gives "btnHistorys3" in the first and
    // "btnHistorys8" in the second. The widget ids depend on k alone, so both use the same ones.
    std::snprintf(button, sizeof button, "%s%d", "btnHistorys", k + 1 + 5 * d);
    std::snprintf(label, sizeof label, "%s%d", "lblHistorys", k + 1 + 5 * d);
    TmqUiHandle row = BindWidget(kHistoryRowFirstId + k, page, button, row_clicked);
    TmqUiHandle text = WidgetByName(label);
    // The first row stays visible even without any history, but empty and disabled. With three
    // keywords, rows 0 to 2 are shown and the later ones hidden.
    if (k >= c && k > 0) {
      SetText(text, u"");
      Show(row, false);
      continue;
    }
    Show(row, true);
    Enable(row, c > 0);
    char16_t keyword[hh::kKeywordUnits + 1] = {};
    if (c > 0) tmq_hmi_GetHistoryItem(k, keyword);
    SetText(text, keyword);
  }
}

void tmq_hmi_ToggleHistoryPopup(int32_t b) {
  if (b != 0 && b != 1) return;
  tmq_hmi_SelectHistoryList();
  TmqInputState& in = tmq_hmi_Input();
  if (in.currentHistory == nullptr) return;
  // A page without the drop-down of the box opens the other one, and it is
  // that one whose rows are filled.
  int32_t d = drop_down(b) != nullptr ? b : 1 - b;
  if (TmqUiHandle layer = drop_down(d)) {
    Show(layer, !IsVisible(layer));
    // Focus follows the current input method's drop-down, which need not be the one toggled. The
    // test must come after Show, as it reads the visibility just set.
    const int32_t own = Setting(shared_set::kInputMethod) == kHandwriting ? 1 : 0;
    TmqUiHandle ownLayer = drop_down(own);
    if (IsVisible(ownLayer)) RestrictFocus(ownLayer, WidgetById(kArrows[own]));
    tmq_hmi_ShowHistoryList(d);
    // While this is set, the handwriting pad neither redraws its strokes nor keeps them across a
    // refresh, so they do not appear over the list.
    in.dropDownOpen = in.dropDownOpen ? 0 : 1;
    update_arrow(0);
    update_arrow(1);
  }
  tmq_hmi_RedrawInputBoxes();
  if (TmqUiHandle pad = WidgetByName("imgHWPanel")) tmq_ui_Ops(pad)->SetDirty(pad, 1);
  // The drop-down reaches over the result list: the whole page is drawn
  // again, as when it closes.
  RedrawTop(1);
}

int32_t tmq_hmi_FilterPopupInput(const TmqUiEvent* event) {
  TmqInputState& in = tmq_hmi_Input();
  if (in.dropDownOpen != 1 || event == nullptr) return 0;
  // The page changed under an open drop-down: the flag is cleared and the event passes, or input
  // would stay blocked on a page without a list.
  if (drop_down(0) == nullptr && drop_down(1) == nullptr) {
    in.dropDownOpen = 0;
    return 0;
  }
  if (event->kind == TMQ_UI_EV_KEY) {
    TmqUiHandle page = TopPage();
    TmqUiHandle focused = page != nullptr ? tmq_ui_PageOps(page)->GetFocusedWidget(page) : nullptr;
    // With no focused widget the id is 0, which lies outside the range, so the key is swallowed.
    const uint32_t id = focused != nullptr ? focused->GetUserValue(focused) : 0;
    if (id >= kHistoryArrow1Id && id < kHistoryRowFirstId + hh::kKeywords) return 0;
  } else if (event->kind == TMQ_UI_EV_TOUCH) {
    const int32_t c = tmq_hmi_GetHistoryCount();
    // The arrows are not among the exceptions for touches: a tap on one is swallowed, and its
    // release closes the list instead of toggling it.
    for (int32_t k = 0; k < c && k < hh::kKeywords; ++k)
      if (touches(WidgetById(kHistoryRowFirstId + k), event->x, event->y)) return 0;
  }
  const bool release = (event->kind == TMQ_UI_EV_TOUCH && event->state == TMQ_UI_TOUCH_RELEASE) ||
                       (event->kind == TMQ_UI_EV_KEY && event->state == TMQ_UI_KEY_UP);
  // Presses and moves are swallowed without closing, so the list stays until the release, which
  // does not reach the widget below either.
  if (release) {
    tmq_hmi_CloseHistoryPopups();
    std::memset(in.historyOwner, 0, sizeof in.historyOwner);
    in.dropDownOpen = 0;
    RedrawTop(1);
  }
  return 1;
}
