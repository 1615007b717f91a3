// The history points page S2: the places that were searched for, chosen or
// driven to, each with an icon of its kind; a row shows the point on the
// map or hands it to the page that asked for a point, and the delete button
// leads to the records page where the entries are managed.
#include "hmi/pages/search_pages/search_kit.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace search_kit;

namespace {

enum : int32_t { kReturn = 1, kExit = 2, kDelete = 3 };
constexpr uint8_t kRecordsHistoryTab = 3;
constexpr uint32_t kKindMask = 7, kSubShift = 3, kSubMask = 0x7FFF;
constexpr int32_t kIconState = 2;

const BindEntry kButtons[] = {
    {kReturn, "btnReturn", kHandler},
    {kExit, "btnExit", kHandler},
    {kDelete, "btnDelete", kHandler},
    {kResultList, "lstPOITypes", kNoHandler},
};

int32_t count() {
  const int32_t n = Ask(svc().historyCount, 0);
  return n > 0 ? static_cast<int16_t>(n) : 0;
}

}  // namespace

const char* tmq_hmi_S2_GetLayoutName() { return "S2.lay"; }
// The page table names this page after the search menu's layout; only the
// readers of the table (the widget dump, the plug-in) see it.
const char* tmq_hmi_S2_GetPageName() { return "S.lay"; }

uint32_t tmq_hmi_S2_KindIcon(uint32_t flags) {
  switch (flags & kKindMask) {
    case 1:
      return 14260;
    case 2:
      return ((flags >> kSubShift) & kSubMask) == 1 ? 14420 : 14270;
    case 3:
      return 14280;
    default:
      return 0;
  }
}

// The delete key and, while there is no point to list, the list's hint.
void tmq_hmi_S2_UpdateDeleteButton() {
  Enable("btnDelete", count() > 0);
  shared_ui::ShowNamed("lblTextHint", count() == 0);
}

int32_t tmq_hmi_S2_GetRowCount() { return count(); }

int32_t tmq_hmi_S2_DrawRow(int32_t i, TmqUiHandle row) {
  if (!HasContent(row)) return 0;
  uint32_t flags = 0;
  char16_t name[kSearchNameUnits + 1] = {};
  if (Ask(svc().historyPoint, -1, i, &flags, static_cast<char16_t*>(name), kSearchNameUnits + 1) != 0) flags = 0;
  SetText(Child(row, "lblListOn"), name);
  if (TmqUiHandle icon = Child(row, "imgStarted")) {
    // The icon shows in the row's selected look (its state-2 picture).
    if (tmq_ui_TypeOf(icon) == TMQ_CTL_BUTTON) {
      TmqImageRef r{};
      tmq_ui_Ops(icon)->GetImageRef(icon, &r);
      r.picture = tmq_hmi_S2_KindIcon(flags);
      reinterpret_cast<TmqButtonOps*>(icon)->pressedImage.set(icon, &r);
    } else {
      shared_ui::SetPicture(icon, tmq_hmi_S2_KindIcon(flags));
    }
  }
  return 0;
}

int32_t tmq_hmi_S2_OnItem(TmqUiHandle, TmqUiHandle, int32_t i) {
  Choose(i);
  if (!Pick()) Open("B3");
  return 0;
}

void tmq_hmi_S2_OnInit(TmqUiHandle page) {
  Bind(page, tmq_hmi_S2_OnCommand, kButtons);
  tmq_ui_ClearLayerCache();
  in().searchKind = kSearchKindHistory;
  Choose(-1);
  tmq_hmi_S2_UpdateDeleteButton();
  tmq_ui_StartResultListMarquee(page);
  SetUpList(tmq_hmi_S2_GetRowCount, tmq_hmi_S2_DrawRow, tmq_hmi_S2_OnItem, 0);
  Focus(page, "btnReturn");
}

void tmq_hmi_S2_OnActivate(TmqUiHandle page) {
  in().searchKind = kSearchKindHistory;
  RefreshCaches(page);
  tmq_hmi_S2_UpdateDeleteButton();
  tmq_ui_ScrollListToItem(-1, count());
  tmq_ui_SetListTopItem(-1, ho().chosenIndex);
}

int32_t tmq_hmi_S2_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (tmq_ui_HandleKeyboardKey(id) == 0) return 0;
  switch (id) {
    case kReturn:
      Back(NameIs(NameBelowTop(), "A1") ? kTransMapBack : kTransBack);
      break;
    case kExit:
      Home();
      break;
    case kDelete:
      ho().recordsTab = kRecordsHistoryTab;
      Open("R0");
      break;
    default:
      break;
  }
  return 0;
}
