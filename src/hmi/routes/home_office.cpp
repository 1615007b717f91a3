// Home and office over the often-used places and the route commands.
#include "hmi/routes/home_office.h"

#include <cstring>

#include "hmi/routes/route_actions.h"
#include "hmi/routes/route_commands.h"
#include "userdata/often.h"
#include "util/byte_io.h"

namespace {

inline constexpr int kMsgAskHome = 65;
inline constexpr int kMsgAskOffice = 66;
inline constexpr int kMsgPlanningHome = 61;
inline constexpr int kMsgPlanningOffice = 62;
TmqHmiRouteServices& sv() { return tmq_hmi_RouteServices(); }

void go_home_page() {
  if (sv().home) sv().home();
}

// Records which place is being chosen before the search page opens, because the search's check and
// result callbacks read that choice from the run state.
void open_search(int index) {
  go_home_page();
  tmq_hmi_RunState().placeChoice = static_cast<int8_t>(index);
  if (sv().openPage) sv().openPage("S1");
}

// Plans to the stored place at once, or starts choosing one when none can be read. In that case
// the toolbar goes straight to the search, while the start page asks first: the first answer opens
// the search for the same place, the second goes home.
void go_place(int index, bool toolbar) {
  TmqPlanPoint place{};
  if (!tmq_hmi_ReadOftenUsedPlace(index, &place)) {
    if (toolbar) {
      open_search(index);
    } else if (sv().question) {
      TmqHmiRouteQuestion q;
      q.message = index == kHmiPlaceHome ? kMsgAskHome : kMsgAskOffice;
      q.first = index == kHmiPlaceHome ? tmq_hmi_OpenSearchForPoint : tmq_hmi_OpenSearchForPoint2;
      q.second = go_home_page;
      // q is a local, so its address is valid only during this call.
      sv().question(&q);
    }
    return;
  }
  if (sv().redraw) sv().redraw(1);
  if (sv().busyText) sv().busyText(index == kHmiPlaceHome ? kMsgPlanningHome : kMsgPlanningOffice);
  // Without a planMode service the route is planned with mode 1.
  const int mode = sv().planMode ? sv().planMode() : 1;
  const int r = tmq_hmi_PlanRoute(kHmiPlanNewDestination, 0, mode, &place, place.name);
  if (r == 0) {
    go_home_page();
  } else if (r == kHmiPlanClosedRoads) {
    // Closed roads need a decision from the user, so they get the closure question; other failures
    // pass their code on as the message to show.
    tmq_hmi_AskClosureQuestion();
  } else if (sv().messageBox) {
    sv().messageBox(r);
  }
}

}  // namespace

void tmq_hmi_GoHome(TmqPageManager*) { go_place(kHmiPlaceHome, false); }
void tmq_hmi_GoOffice(TmqPageManager*) { go_place(kHmiPlaceOffice, false); }
void tmq_hmi_ToolbarGoHome(TmqPageManager*) { go_place(kHmiPlaceHome, true); }
void tmq_hmi_ToolbarGoOffice(TmqPageManager*) { go_place(kHmiPlaceOffice, true); }
void tmq_hmi_OpenSearchForPoint() { open_search(kHmiPlaceHome); }
void tmq_hmi_OpenSearchForPoint2() { open_search(kHmiPlaceOffice); }

int tmq_hmi_CheckPlaceChoice() {
  const int choice = tmq_hmi_RunState().placeChoice;
  return choice == kHmiPlaceHome || choice == kHmiPlaceOffice ? 0 : -1;
}

void tmq_hmi_OnPlaceChosen(const TmqPlanPoint* point, const char16_t* name) {
  if (point == nullptr || tmq_hmi_CheckPlaceChoice() != 0) return;
  const int choice = tmq_hmi_RunState().placeChoice;
  uint8_t rec[kOftenUsedCallerSize] = {};
  // Reading the stored item first keeps the fields that are not replaced below.
  if (tmq_ud_often_GetItem(choice, rec) != 0) return;
  wr_i32(rec + often_item::kX, point->x);
  wr_i32(rec + often_item::kY, point->y);
  std::memset(rec + often_item::kName, 0, 2 * kOftenUsedTextUnits);
  // The bound leaves the last unit zero as terminator, so a long name is cut; a null name leaves
  // the text empty.
  for (int i = 0; name != nullptr && i + 1 < kOftenUsedTextUnits && name[i]; ++i)
    wr_u16(rec + often_item::kName + 2 * i, name[i]);
  // Clears just the unset bit and keeps the other flags.
  wr_u32(rec + often_item::kFlags, rd_u32(rec + often_item::kFlags) & ~often_item::kUnset);
  // The file is written and the page opened only after the list has accepted the item.
  if (tmq_ud_often_SetItem(choice, rec) != 0) return;
  tmq_ud_often_WriteFile();
  go_home_page();
  if (sv().openPage) sv().openPage("R31");
}
