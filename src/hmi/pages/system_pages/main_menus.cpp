// The main menu M and the navigation functions menu M0: hubs whose buttons
// open the pages of other areas with a page transition. M moves its
// thematic, shop and shut-down groups into the places of the features the
// configuration leaves out.
#include <cstring>

#include "hmi/pages/system_pages/page_kit.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace sys_page;

namespace {

// Two hub menus turn a button's id into a page to open, after return and exit have had their turn.
// On M, three groups of widgets share three places: the places are measured from the layout first,
// and then the visible groups are moved into them without gaps. That order matters, because a
// moved button no longer tells where its place was. M also starts the help layer and asks before
// shutting down.
enum : uint32_t {
  kReturn = 1,
  kExit = 2,
  kThematic = 3,
  kCollect = 4,
  kDataService = 5,
  kSystem = 6,
  kShop = 7,
  k3dShow = 8,
  kHelper = 9,
  kShutDown = 10,
};
constexpr uint32_t kTipMainMenu = 128;
constexpr int32_t kTextShutDown = 29;
constexpr int32_t kIconQuestion = 48;
constexpr int32_t kHelpResourceSet = 5;

// The three movable groups (button, image, label) in their places' order.
const char* const kGroups[3][3] = {{"btnThematic", "imgThematic", "lblThematic"},
                                   {"btn4S", "img4S", "lbl4S"},
                                   {"btnShutDown", "imgShutDown", "lblShutDown"}};

void tips() {
  Call(Services().hideMapTips);
  if (State().mapTipFlag == 0) Call(Services().selectMapTips, kTipMainMenu);
}

// Takes the corners of the three group buttons as the places, so it must run while the buttons
// still stand where the layout put them. A missing button keeps its earlier corner.
void save_positions() {
  TmqSysPagesState& s = State();
  s.savedSet = s.resourceSet;
  for (int g = 0; g < 3; ++g) {
    TmqUiHandle b = Named(kGroups[g][0]);
    if (b == nullptr) continue;
    TmqUiRect r{};
    b->GetBounds(b, &r);
    s.groupCorner[g][0] = r.x;
    s.groupCorner[g][1] = r.y;
  }
}

void show_group(int g, bool on) {
  for (const char* name : kGroups[g]) ShowNamed(name, on);
}

// Moves the group by the offset from its place's corner to the new place's.
void move_group(int g, int place) {
  TmqUiHandle b = Named(kGroups[g][0]);
  if (b == nullptr) return;
  TmqUiRect r{};
  b->GetBounds(b, &r);
  // The offset comes from the button's present position, so repeating a move changes nothing. With
  // the button at x = 320 and the place at x = 200, dx is -120, and an image at x = 330 lands at
  // 210.
  const int dx = State().groupCorner[place][0] - r.x, dy = State().groupCorner[place][1] - r.y;
  for (const char* name : kGroups[g]) {
    TmqUiHandle w = Named(name);
    if (w == nullptr) continue;
    TmqUiRect wr{};
    w->GetBounds(w, &wr);
    wr.x = static_cast<int16_t>(wr.x + dx);
    wr.y = static_cast<int16_t>(wr.y + dy);
    w->SetBounds(w, &wr);
  }
}

// The groups close up from the first place. With shop alone, shop takes place 0 and shut-down
// place 1; with neither feature, shut-down takes place 0.
void feature_layout() {
  const bool thematic = State().thematicFeature != 0, shop = State().shopSearch != 0;
  show_group(0, thematic);
  show_group(1, shop);
  show_group(2, true);
  if (thematic) move_group(0, 0);
  if (thematic && shop) {
    move_group(1, 1);
    move_group(2, 2);
  } else if (shop) {
    move_group(1, 0);
    move_group(2, 1);
  } else if (thematic) {
    move_group(2, 1);
  } else {
    move_group(2, 0);
  }
  // The pictures fill the freed places: one appears when at least one feature is off, the second
  // when both are.
  ShowNamed("imgPicture", !(thematic && shop));
  ShowNamed("imgPicture1", !thematic && !shop);
}

int32_t close_program(TmqUiHandle) {
  CloseProgram();
  return 0;
}

void update_tip_step() {
  TmqSysPagesState& s = State();
  // Patches save the tip on each call, while cameras alone do so just until updateTip[1] is set.
  if (s.patchCount != 0 || (s.cameraCount != 0 && s.updateTip[1] == 0)) {
    s.updateTip[1] = 1;
    Call(Services().saveUpdateTip);
  }
}

}  // namespace

void tmq_hmi_OpenHelpLayer() {
  TmqSysPagesState& s = State();
  s.helpLayer = 1;
  Call(Services().switchResourceSet, kHelpResourceSet);
  // Sets the layout name and focus wish that the page opened below reads while it starts.
  tmq_hmi_HelpLayerStart();
  Call(Services().setTransition, 1);
  tmq_hmi_OpenHelpPage();
}

const char* tmq_hmi_M_GetLayoutName() { return "M.lay"; }

void tmq_hmi_M_OnInit(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{kReturn, "btnReturn", kHandler},
                                       {kExit, "btnExit", kHandler},
                                       {kThematic, "btnThematic", kHandler},
                                       {kCollect, "btnCollect", kHandler},
                                       {kDataService, "btnDataService", kHandler},
                                       {kSystem, "btnSystem", kHandler},
                                       {kShop, "btn4S", kHandler},
                                       {k3dShow, "btn3DShow", kHandler},
                                       {kHelper, "btnHelper", kHandler},
                                       {kShutDown, "btnShutDown", kHandler}};
  State().resourceSetChanged = 0;
  tips();
  Bind(page, tmq_hmi_M_OnCommand, kWidgets);
  // A marker of -1 in either slot disables the help button. It comes after Bind, which sets up the
  // button.
  if (State().helpMarkers[0] == -1 || State().helpMarkers[1] == -1) EnableNamed("btnHelper", false);
  // Must come before feature_layout, which moves the buttons that are measured here.
  save_positions();
  feature_layout();
  ShowNamed("imgNEW", false);
  Focus(page, "btnReturn");
}

void tmq_hmi_M_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  // Another resource set calls for new places. With the same set the saved corners must stand,
  // since the groups have been moved already: with shop alone, measuring again would record shop's
  // place as place 0's corner.
  if (State().savedSet != State().resourceSet) save_positions();
  feature_layout();
  State().resourceSetChanged = 0;
  tips();
  ShowNamed("imgNEW", false);
}

int32_t tmq_hmi_M_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  // Return and exit are handled first, so the switch sees just the menu's own buttons.
  if (ReturnOrExit(IdOf(widget), 8)) return 0;
  switch (IdOf(widget)) {
    case kThematic:
      Open("P", 1);
      break;
    case kCollect:
      Open("M0", 1);
      break;
    case kDataService:
      update_tip_step();
      Open("C2", 1);
      break;
    case kSystem:
      Open("M7", 1);
      break;
    case kShop:
      Open("S3", 1);
      break;
    case k3dShow:
      Open("M1", 1);
      break;
    case kHelper:
      tmq_hmi_OpenHelpLayer();
      break;
    case kShutDown:
      // Shut-down is not immediate: closing the program is left to a handler of the two-button
      // question box.
      tmq_ui_ShowMessageBox(kIconQuestion, 0, 1, nullptr, Ask(Services().loadString, u"", kTextShutDown), 2,
                            close_program, tmq_ui_GoBack, nullptr, nullptr);
      break;
    default:
      break;
  }
  return 0;
}

void tmq_hmi_M0_OnInit(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},   {2, "btnExit", kHandler},
                                       {3, "btnAddrBook", kHandler}, {4, "btnOffenUsed", kHandler},
                                       {5, "btnCamera", kHandler},   {6, "btnHisTrack", kHandler},
                                       {7, "btnRoutePlan", kHandler}};
  Bind(page, tmq_hmi_M0_OnCommand, kWidgets);
  Focus(page, "btnReturn");
}

int32_t tmq_hmi_M0_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  static const char* const kPages[] = {"M5", "R3", "M6", "M2", "R13"};
  const int32_t id = IdOf(widget);
  // Ids 3 to 7 index kPages from 0, so id 5, the camera button, opens "M6". The order of kPages
  // must follow the ids bound in OnInit.
  if (!ReturnOrExit(id, 2) && id >= 3 && id <= 7) Open(kPages[id - 3], 1);
  return 0;
}

namespace {}  // namespace

// M brings its own activate step, because its groups may need a new layout; M0 has fixed buttons
// and uses the common one.
void tmq_hmi_JoinMainMenus() {
  JoinPage(kSysEntryM,
           PageOf(tmq_hmi_M_GetLayoutName, tmq_hmi_M_OnInit, tmq_hmi_M_OnActivate, NoInput, NoDraw, PlayAfterDraw,
                  NoStep, tmq_hmi_M_GetLayoutName),
           tmq_hmi_M_OnCommand);
  JoinPage(kSysEntryM0, NamedPage<"M0.lay">(tmq_hmi_M0_OnInit, Activate, NoInput, NoDraw, PlayAfterDraw, NoStep),
           tmq_hmi_M0_OnCommand);
}
