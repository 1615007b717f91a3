// The frequent-place pages: R3 navigates to home, the office or one of six
// more places with one press (an unset place is set first through the
// keyword search), R31 lists them for editing and R32 edits one (new
// position, new name, delete, copy to the address book) as a small dialog.
// The places live in the often-used store.
#include <cstring>

#include "hmi/pages/route_plan_pages/plan_kit.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/routes/route_commands.h"
#include "hmi/settings/settings_fields.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "userdata/often.h"
#include "util/byte_io.h"

using namespace plan_page;

namespace {

namespace hs = hmi_settings;

constexpr int32_t kEventPlaces = 2, kEventPlaceChanged = 2;
constexpr int32_t kEventBook = 4, kEventBookAdded = 0;
constexpr int32_t kTextAdded = 138, kTextNotAdded = 139;
constexpr uint32_t kRowImageBase = 14160, kRowImageHomeOffice = 80;
constexpr char16_t kSetHome[] = u"设置 家", kSetOffice[] = u"设置 单位", kTapToSet[] = u"点击设置";

struct Place {
  int32_t x = 0, y = 0;
  char16_t name[kOftenUsedTextUnits + 1] = {};
  uint32_t flags = 0;
  bool marked_unset() const { return (flags & often_item::kUnset) != 0; }
  bool unset() const { return marked_unset() || x < 1 || y < 1; }
};

bool read_place(int32_t index, Place* out) {
  *out = Place{};
  uint8_t rec[kOftenUsedCallerSize] = {};
  if (tmq_ud_often_GetItem(index, rec) != 0) return false;
  const ByteSpan r(rec, sizeof rec);
  out->x = r.i32(often_item::kX);
  out->y = r.i32(often_item::kY);
  for (int i = 0; i < kOftenUsedTextUnits; ++i) out->name[i] = r.u16(often_item::kName + 2 * i);
  out->name[kOftenUsedTextUnits] = 0;
  out->flags = r.u32(often_item::kFlags);
  return true;
}

// Writes position and name into the place; 0 when the store took it.
int32_t write_place(int32_t index, int32_t x, int32_t y, const char16_t* name) {
  uint8_t rec[kOftenUsedCallerSize] = {};
  if (tmq_ud_often_GetItem(index, rec) != 0) return -1;
  wr_i32(rec + often_item::kX, x);
  wr_i32(rec + often_item::kY, y);
  std::memset(rec + often_item::kName, 0, 2 * kOftenUsedTextUnits);
  for (int i = 0; name != nullptr && i + 1 < kOftenUsedTextUnits && name[i] != 0; ++i)
    wr_u16(rec + often_item::kName + 2 * i, name[i]);
  return tmq_ud_often_SetItem(index, rec);
}

const char16_t* unset_title(int32_t index) {
  if (index == 0) return kSetHome;
  if (index == 1) return kSetOffice;
  return kTapToSet;
}

// ---- R3 ----

void r3_init(TmqUiHandle page) {
  St().r3Place = -1;
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},     {2, "btnExit", kHandler},
                                       {3, "btnGoHome", kHandler},     {4, "btnGoOffice", kHandler},
                                       {5, "btnOffenUsed1", kHandler}, {6, "btnOffenUsed2", kHandler},
                                       {7, "btnOffenUsed3", kHandler}, {8, "btnOffenUsed4", kHandler},
                                       {9, "btnOffenUsed5", kHandler}, {10, "btnOffenUsed6", kHandler},
                                       {11, "btnSetup", kHandler}};
  Bind(page, tmq_hmi_R3_OnCommand, kWidgets);
  Focus(page, "btnReturn");
}

int32_t r3_before_draw(TmqUiHandle) {
  Place p;
  read_place(0, &p);
  SetTextNamed("btnGoHome", p.marked_unset() ? kSetHome : u"家");
  read_place(1, &p);
  SetTextNamed("btnGoOffice", p.marked_unset() ? kSetOffice : u"单位");
  for (int i = 0; i < 6; ++i) {
    char label[24];  // room for any int after the prefix
    std::snprintf(label, sizeof label, "lblSiteName%d", i + 1);
    read_place(i + 2, &p);
    SetTextNamed(label, p.marked_unset() ? kTapToSet : p.name);
  }
  return 0;
}

void plan_to(const Place& p) {
  TmqPlanPoint point{};
  point.x = p.x;
  point.y = p.y;
  tmq_hmi_SetPlanPointName(&point, p.name, kPlanPointNameChars - 1);
  if (Svc().planTo != nullptr) {
    Svc().planTo(&point, point.name);
    return;
  }
  const int32_t mode = Setting(hs::kRoutePreference) != 0 ? Setting(hs::kRoutePreference) : kRpModeRecommended;
  tmq_hmi_HandlePlanResult(tmq_hmi_PlanRoute(kHmiPlanNewDestination, 0, mode, &point, point.name), mode, nullptr);
}

// ---- R31 ----
int32_t r31_count() { return tmq_ud_often_GetCount(); }

int32_t r31_fill(int32_t row, TmqUiHandle item) {
  Place p;
  if (!read_place(row, &p)) return 0;
  ChildText(item, "lblListOn", p.marked_unset() ? unset_title(row) : p.name);
  uint32_t image = kRowImageBase + 10u * static_cast<uint32_t>(row);
  if (row == 0 || row == 1) image += kRowImageHomeOffice;
  shared_ui::SetPicture(Child(item, "imgPOI"), image);
  return 0;
}

int32_t r31_select(TmqUiHandle, TmqUiHandle, int32_t row) {
  tmq_hmi_R31_SetCurrentPlace(row);
  Place p;
  if (!read_place(row, &p)) return 0;
  if (p.unset()) {
    OpenPick(kPickPlace, row);
  } else {
    Open("R32");
  }
  return 0;
}

void r31_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {
      {1, "btnReturn", kHandler}, {2, "btnExit", kHandler}, {kRpListId, "lstPOITypes", kNoHandler}};
  Bind(page, tmq_hmi_R31_OnCommand, kWidgets);
  tmq_ui_StartResultListMarquee(page);
  SetupList(r31_count, r31_fill, r31_select, 0);
  Focus(page, "btnReturn");
}

void r31_activate(TmqUiHandle page) {
  RefreshCaches(page);
  tmq_ui_RefreshResultList();
}

void clear_pick_at_exit(TmqUiHandle) { ClearPick(); }

// ---- R32 ----

void r32_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},   {2, "btnExit", kHandler},
                                       {3, "btnChangePos", kHandler}, {4, "btnReName", kHandler},
                                       {5, "btnDelete", kHandler},    {6, "btnAddrBook", kHandler}};
  Bind(page, tmq_hmi_R32_OnCommand, kWidgets);
  Focus(page, "btnReturn");
  ShowNamed("lblBGTips", false);
  SaveArea(page);
}

void r32_activate(TmqUiHandle page) {
  RefreshCaches(page);
  Back();
}

void r32_exit(TmqUiHandle page) {
  ClearPick();
  RestoreAtExit(page);
}

int32_t delete_place(TmqUiHandle) {
  if (tmq_ud_often_Delete(St().currentPlace) == 0) {
    tmq_ud_often_WriteFile();
    Event(kEventPlaces, kEventPlaceChanged);
  }
  Back();
  return 0;
}

int32_t renamed(const char16_t* text, void*) {
  TmqTextInputRequest& q = tmq_hmi_SettingsPagesState().request;
  if (q.kind != kRpInputRenamePlace) return 1;
  if (text == nullptr || text[0] == 0) {
    Back();
    return 1;
  }
  const int32_t index = St().currentPlace;
  Place current;
  if (!read_place(index, &current)) return 1;
  const int32_t count = tmq_ud_often_GetCount();
  for (int32_t i = 0; i < count; ++i) {
    Place other;
    if (!read_place(i, &other)) continue;
    if (Same(other.name, text) && other.x != current.x && !other.marked_unset()) {
      Note(kIconStop, u"该名称已经存在,请重新输入!");
      return 1;
    }
  }
  q.kind = -1;
  // A refused write is not reported as saved: the store file keeps the old name.
  if (write_place(index, current.x, current.y, text) != 0) return 0;
  tmq_ud_often_WriteFile();
  Event(kEventPlaces, kEventPlaceChanged);
  return 0;
}

void add_to_book() {
  Place p;
  if (!read_place(St().currentPlace, &p)) return;
  const int32_t r = Ask(Svc().addToAddressBook, 1, p.x, p.y, static_cast<const char16_t*>(p.name));
  if (r == 0) Event(kEventBook, kEventBookAdded);
  const char16_t* tip = Text(r == 0 ? kTextAdded : kTextNotAdded);
  SetTextNamed("lblBGTips", tip);
  ShowNamed("lblBGTips", true);
  Call(Svc().showTip, tip);
}

}  // namespace

int32_t tmq_hmi_StorePickedPlace(int32_t index, const TmqPlanPoint& place) {
  if (write_place(index, place.x, place.y, place.name) != 0) return 1;
  tmq_ud_often_WriteFile();
  Event(kEventPlaces, kEventPlaceChanged);
  return 0;
}

int16_t* tmq_hmi_R31_SetCurrentPlace(int32_t index) {
  St().currentPlace = static_cast<int16_t>(index);
  return &St().currentPlace;
}

const char* tmq_hmi_R32_GetPageName() { return "R32.lay"; }

int32_t tmq_hmi_R3_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 2)) return 0;
  if (id == 11) {
    St().r3Place = -1;
    Open("R31");
  } else if (id >= 3 && id <= 10) {
    const int32_t index = id - 3;
    Place p;
    if (!read_place(index, &p)) return 0;
    if (p.unset()) {
      St().r3Place = static_cast<int16_t>(index);
      OpenPick(kPickPlace, index);
    } else {
      plan_to(p);
    }
  }
  return 0;
}

int32_t tmq_hmi_R31_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  ReturnOrExit(IdOf(widget), 2);
  return 0;
}

int32_t tmq_hmi_R32_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 0)) return 0;
  Place p;
  switch (id) {
    case 3:
      OpenPick(kPickPlace, St().currentPlace);
      break;
    case 4:
      read_place(St().currentPlace, &p);
      tmq_hmi_SetTextInputRequest(kRpInputRenamePlace, renamed, p.name);
      Open("M9");
      break;
    case 5:
      tmq_ui_ShowMessageBox(kIconQuestion, 0, 1, nullptr, u"您确定要删除该常用地点吗?", 2, delete_place,
                            tmq_ui_GoBack, nullptr, nullptr);
      break;
    case 6:
      add_to_book();
      break;
    default:
      break;
  }
  return 0;
}

void tmq_hmi_JoinFrequentPlacePages() {
  JoinPage(kRpEntryR3, NamedPage<"R3.lay">(r3_init, Activate, NoInput, r3_before_draw, PlayAfterDraw, NoStep),
           tmq_hmi_R3_OnCommand);
  JoinPage(kRpEntryR31,
           NamedPage<"R31.lay">(r31_init, r31_activate, NoInput, NoDraw, PlayAfterDraw, clear_pick_at_exit),
           tmq_hmi_R31_OnCommand);
  JoinPage(kRpEntryR32,
           PageOf(Layout<"R32.lay">, r32_init, r32_activate, NoInput, RestoreBeforeDraw, NoStep, r32_exit,
                  tmq_hmi_R32_GetPageName),
           tmq_hmi_R32_OnCommand);
}
