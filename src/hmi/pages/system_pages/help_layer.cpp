// The help layer: help and tips pages drawn over the current page, all with
// one set of handlers. A help page's layout says what it shows and where its
// buttons lead: the handlers bind every widget by its control type and read
// the navigation from the widgets' names ("prefix_target" opens the help
// layout "target.lay"), and speech bubbles appear beside chosen widgets.
#include <cstdio>
#include <cstring>

#include "core/shell.h"
#include "hmi/pages/system_pages/page_kit.h"
#include "ui/pages.h"

using namespace sys_page;

namespace {

// Runs a chain of help pages through one descriptor and one global state, so the layout name must
// be set before a page opens. OnInit clears that state, numbers and binds the widgets, and picks
// the focus. A click then either shows the bubble that shares the label's top-left corner, or
// follows the target in a button's or image's name by opening, going back or leaving the layer.
// The prefix of the clicked name is kept in returnWidget across OnInit, so the next page can focus
// the button with the same prefix.
constexpr int kNameBytes = 32;
constexpr int kMaxBubbles = 40;
constexpr uint32_t kTipValidation = 256;

// The corner is read from the bubble widget itself and serves as the key: a widget with the same
// top-left corner owns the bubble. ownerId stays 0 until the bubble is first shown.
struct Bubble {
  int16_t cornerX, cornerY;  // the top-left corner of the widget it belongs to
  uint32_t id;
  uint32_t ownerId;
  TmqUiHandle widget;
};

// OnInit resets all of this except returnWidget, which carries the focus wish from one page to the
// next. A shownBubble of 0 means none, since widget ids start at 1.
struct HelpState {
  char returnWidget[kNameBytes];
  char focusName[kNameBytes];
  char clickedPrefix[kNameBytes];
  uint32_t nextId;
  uint32_t clickedId;
  uint32_t shownBubble;
  int32_t bubbleCount;
  TmqUiHandle tipsImage;
  bool tipsShown;
  Bubble bubbles[kMaxBubbles];
};
HelpState g_help{};

// The current layout name lives in HMI block 6, where the page table's
// getters of the help entry read it.
char* layout_field() {
  auto* block = static_cast<TmqHmiPagesB*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGES_B));
  static char fallback[sizeof(TmqHmiPagesB::helpLayout)];
  // Without the data block the name goes to a static buffer of the same size, so setting and
  // reading it still work together.
  return block != nullptr ? block->helpLayout : fallback;
}
void set_layout(const char* pageName) {
  char* field = layout_field();
  const size_t room = sizeof(TmqHmiPagesB::helpLayout);
  // "H1" becomes "H1.lay"; a name too long for the field is cut and still terminated.
  std::snprintf(field, room, "%s.lay", pageName);
}
void copy_name(char* to, const char* from) { std::snprintf(to, kNameBytes, "%s", from != nullptr ? from : ""); }

// An empty prefix matches nothing. Without this test an empty returnWidget would match every
// button in bind_widget.
bool starts_with(const char* text, const char* prefix) {
  return prefix[0] != 0 && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

TmqUiRect bounds_of(TmqUiHandle w) {
  TmqUiRect r{};
  if (w != nullptr) w->GetBounds(w, &r);
  return r;
}

// The name of the page below the help page on top ("" when none).
const char* below() { return NameBelowTop(); }

void restore_resource_set() {
  Call(Services().switchResourceSet, static_cast<int32_t>(State().resourceSet));
  State().helpLayer = 0;
}

void back_to(const char* page) {
  if (TmqPageManager* m = tmq_ui_GetPageManager()) tmq_ui_BackToPage(m, page);
}

// Compares both coordinates exactly, so a layout must place a bubble on the very corner of its
// widget. The first match wins.
Bubble* bubble_at(const TmqUiRect& r) {
  for (int i = 0; i < g_help.bubbleCount; ++i)
    if (g_help.bubbles[i].cornerX == r.x && g_help.bubbles[i].cornerY == r.y) return &g_help.bubbles[i];
  return nullptr;
}

void show_bubble_of(TmqUiHandle owner) {
  Bubble* b = bubble_at(bounds_of(owner));
  if (b == nullptr || g_help.shownBubble == b->id) return;
  for (int i = 0; i < g_help.bubbleCount; ++i)
    if (g_help.bubbles[i].id == g_help.shownBubble) shared_ui::Show(g_help.bubbles[i].widget, false);
  // The owner is recorded before the bubble is shown, because draw_bubble looks the owner up by
  // this id.
  b->ownerId = static_cast<uint32_t>(IdOf(owner));
  g_help.shownBubble = b->id;
  shared_ui::Show(b->widget, true);
}

int32_t draw_bubble(TmqUiHandle bubble) {
  for (int i = 0; i < g_help.bubbleCount; ++i)
    if (g_help.bubbles[i].widget == bubble) {
      TmqUiHandle owner = shared_ui::WidgetById(g_help.bubbles[i].ownerId);
      return Ask(Services().drawBubble, 0, bubble, owner);
    }
  return 0;
}

// With the flag set, the tip image is just hidden. Otherwise the tip is selected and mapTipStarted
// is set, which lets the next press in OnInput stop the timers.
void map_tips_step(TmqUiHandle image) {
  if (State().mapTipFlag != 0) {
    shared_ui::Show(image, false);
    return;
  }
  Call(Services().hideMapTips);
  Call(Services().selectMapTips, kTipValidation);
  State().mapTipStarted = 1;
}

void bind_widget(TmqUiHandle page, TmqUiHandle w, const char* pageBelow) {
  const char* name = NameOf(w);
  const int32_t type = tmq_ui_TypeOf(w);
  if (type == TMQ_CTL_BUTTON || type == TMQ_CTL_LABEL || type == TMQ_CTL_IMAGE_BOX) {
    w->SetUserValue(w, g_help.nextId++);
    shared_ui::Show(w, true);
    shared_ui::Enable(w, true);
    tmq_ui_Ops(w)->SetClickHandler(w, tmq_hmi_H1_OnCommand);
  }
  if (type == TMQ_CTL_BUTTON) {
    const char* under = std::strchr(name, '_');
    // A page button without a target leads nowhere and is disabled. This must follow the general
    // Enable above, which would undo it.
    if (under == nullptr && (starts_with(name, "btnPageUp") || starts_with(name, "btnPageDown")))
      shared_ui::Enable(w, false);
    // The first button that leads to the page below takes the focus, for example "btnPageUp_H12"
    // when H12 lies below.
    if (under != nullptr && std::strcmp(under + 1, pageBelow) == 0 && g_help.focusName[0] == 0) {
      copy_name(g_help.focusName, name);
      tmq_ui_PageOps(page)->SetFocus(page, w);
    }
    // This match does not look at focusName, so it overrides the choice above, and the last
    // visible match on the page wins.
    if (shared_ui::IsVisible(w) && starts_with(name, g_help.returnWidget)) {
      copy_name(g_help.focusName, name);
      tmq_ui_PageOps(page)->SetFocus(page, w);
    }
  } else if (type == TMQ_CTL_LABEL) {
    Call(Services().fillVersionLabel, w);
  } else if (type == TMQ_CTL_IMAGE_BOX) {
    if (std::strncmp(name, "TIPS", 4) == 0) {
      g_help.tipsImage = w;
      g_help.tipsShown = true;
    }
    if (std::strcmp(name, "imgNaviTips") == 0) map_tips_step(w);
  } else if (type == TMQ_CTL_LABEL25 && std::strncmp(name, "BUBBLE", 6) == 0 && g_help.bubbleCount < kMaxBubbles) {
    // The widget gets the same id that the record takes two steps later, where nextId moves on.
    // Bubbles past kMaxBubbles are left unbound.
    w->SetUserValue(w, g_help.nextId);
    Bubble& b = g_help.bubbles[g_help.bubbleCount++];
    const TmqUiRect r = bounds_of(w);
    b = Bubble{r.x, r.y, g_help.nextId++, 0, w};
    tmq_ui_Ops(w)->SetDrawHandler(w, draw_bubble);
    shared_ui::Show(w, false);
  }
}

// A page with one bubble shows it at once beside its widget.
void single_bubble(TmqUiHandle page) {
  if (g_help.bubbleCount != 1) return;
  const Bubble& b = g_help.bubbles[0];
  for (uint32_t i = 0;; ++i) {
    TmqUiHandle w = tmq_ui_PageOps(page)->GetWidgetByIndex(page, i);
    if (w == nullptr) return;
    // The bubble has the searched corner itself and must be skipped, or it would be taken for its
    // own owner.
    if (w == b.widget) continue;
    const TmqUiRect r = bounds_of(w);
    if (r.x == b.cornerX && r.y == b.cornerY) {
      show_bubble_of(w);
      tmq_ui_PageOps(page)->SetFocus(page, w);
      return;
    }
  }
}

// Follows "prefix_target" from a button or an image.
void follow(TmqUiHandle w, int32_t type) {
  const char* name = NameOf(w);
  if (std::strcmp(name, "btnExit") == 0) {
    Call(Services().setTransition, 3);
    restore_resource_set();
    Home();
    return;
  }
  if (std::strcmp(name, "btnReturn") == 0) {
    Call(Services().setTransition, 2);
    restore_resource_set();
    Back();
    return;
  }
  if (std::strcmp(name, "btnReturn_H1") == 0) {
    g_help.returnWidget[0] = 0;
    back_to("H1");
    set_layout("H1");
    return;
  }
  const char* under = std::strchr(name, '_');
  if (under == nullptr) return;
  char prefix[kNameBytes], target[kNameBytes], pageBelow[kNameBytes];
  // "btnPageDown_H12" splits at the first underscore into the prefix "btnPageDown" and the target
  // "H12". Longer parts are cut to 31 bytes.
  std::snprintf(prefix, sizeof prefix, "%.*s", static_cast<int>(under - name), name);
  copy_name(target, under + 1);
  copy_name(g_help.clickedPrefix, prefix);
  // Copied before any navigation, since Back() changes which page lies below the top.
  copy_name(pageBelow, below());
  if (type == TMQ_CTL_BUTTON && (std::strstr(name, "A6") != nullptr || std::strstr(name, "B0") != nullptr)) {
    copy_name(g_help.returnWidget, prefix);
    // The demo route leaves the help layer, so the normal resource set comes back first.
    restore_resource_set();
    Ask(Services().startDemoRoute, 0, name);
    return;
  }
  // Tip images are not links; OnCommand has already hidden the image by now.
  if (type == TMQ_CTL_IMAGE_BOX && std::strncmp(name, "TIPS", 4) == 0) return;
  if (std::strcmp(target, "H1") == 0) {
    back_to("H1");
    set_layout("H1");
    g_help.returnWidget[0] = 0;
  } else if (std::strstr(name, "btnPageUp") != nullptr) {
    Back();
    set_layout(pageBelow);
  } else if (std::strncmp(name, "btnReturn", 9) == 0) {
    back_to(target);
    set_layout(target);
    g_help.returnWidget[0] = 0;
  } else if (std::strcmp(target, pageBelow) != 0) {
    copy_name(g_help.returnWidget, prefix);
    // The layout name must be in place before the page opens, as the shared descriptor asks for it
    // through GetLayoutName.
    set_layout(target);
    tmq_hmi_OpenHelpPage();
  } else {
    // The target is already the page below, so going back reaches it without stacking a second
    // copy.
    Back();
    set_layout(pageBelow);
  }
}

}  // namespace

// Every help page has the same handlers; it takes the current layout and is
// named after it.
void tmq_hmi_OpenHelpPage() {
  static const TmqPageDescriptor kHelp = PageOf(tmq_hmi_H1_GetLayoutName, tmq_hmi_H1_OnInit, tmq_hmi_H1_OnActivate,
                                                tmq_hmi_H1_OnInput, NoDraw, PlayAfterDraw, NoStep, nullptr);
  if (TmqPageManager* m = tmq_ui_GetPageManager()) tmq_ui_OpenPage(m, &kHelp);
}

void tmq_hmi_HelpLayerStart() {
  set_layout("H1");
  // Makes the first help page put its focus on its return button.
  copy_name(g_help.returnWidget, "btnReturn");
}

const char* tmq_hmi_H1_GetLayoutName() {
  static char name[sizeof(TmqHmiPagesB::helpLayout) + 1];
  // Copies the whole field and adds a terminator of its own. The buffer is static, so a later call
  // overwrites the returned text.
  std::memcpy(name, layout_field(), sizeof(TmqHmiPagesB::helpLayout));
  name[sizeof(TmqHmiPagesB::helpLayout)] = 0;
  return name;
}

void tmq_hmi_H1_OnInit(TmqUiHandle page) {
  PullRecords();
  char keep[kNameBytes];
  // returnWidget is saved around the reset because bind_widget needs it to choose the focus.
  copy_name(keep, g_help.returnWidget);
  g_help = HelpState{};
  copy_name(g_help.returnWidget, keep);
  g_help.nextId = 1;
  State().mapTipStarted = 0;
  char pageBelow[kNameBytes];
  copy_name(pageBelow, below());
  for (uint32_t i = 0;; ++i) {
    TmqUiHandle w = tmq_ui_PageOps(page)->GetWidgetByIndex(page, i);
    if (w == nullptr) break;
    bind_widget(page, w, pageBelow);
  }
  // Runs after all widgets are bound, when the number of bubbles is final.
  single_bubble(page);
}

int32_t tmq_hmi_H1_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  if (g_help.tipsShown) {
    shared_ui::Show(g_help.tipsImage, false);
    g_help.tipsShown = false;
  }
  g_help.clickedId = static_cast<uint32_t>(IdOf(widget));
  const int32_t type = tmq_ui_TypeOf(widget);
  if (type == TMQ_CTL_LABEL) {
    // A single bubble is already on screen from OnInit, so label clicks matter just on pages with
    // several.
    if (g_help.bubbleCount != 1) show_bubble_of(widget);
    return 0;
  }
  if (type == TMQ_CTL_BUTTON || type == TMQ_CTL_IMAGE_BOX) follow(widget, type);
  return 0;
}

void tmq_hmi_H1_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  if (TmqUiHandle tips = tmq_ui_PageOps(page)->FindWidgetByName(page, "imgNaviTips")) map_tips_step(tips);
  // After a page-up click, the focus goes to the first visible button with the same prefix, so
  // paging up can go on from there.
  if (starts_with(g_help.clickedPrefix, "btnPageUp"))
    for (uint32_t i = 0;; ++i) {
      TmqUiHandle w = tmq_ui_PageOps(page)->GetWidgetByIndex(page, i);
      if (w == nullptr) break;
      if (tmq_ui_TypeOf(w) == TMQ_CTL_BUTTON && shared_ui::IsVisible(w) &&
          starts_with(NameOf(w), g_help.clickedPrefix)) {
        tmq_ui_PageOps(page)->SetFocus(page, w);
        break;
      }
    }
}

int32_t tmq_hmi_H1_OnInput(TmqUiHandle page, const TmqUiEvent* e) {
  if (e == nullptr) return 0;
  if (IsPress(e) && State().mapTipStarted != 0) {
    Call(Services().stopMapTipTimers);
    State().mapTipStarted = 0;
  }
  const bool release = e->kind == TMQ_UI_EV_TOUCH && e->state == TMQ_UI_TOUCH_RELEASE;
  const bool key = e->kind == TMQ_UI_EV_KEY && e->state == TMQ_UI_KEY_DOWN;
  // Touch releases and key presses redraw the page; other events, such as touch moves, do not.
  if (release || key) FullRedraw(page);
  return 0;
}

// The number of bubbles of the help page on top (for the tests and the dump).
int32_t tmq_hmi_HelpBubbleCount() { return g_help.bubbleCount; }
const char* tmq_hmi_HelpReturnWidget() { return g_help.returnWidget; }

void tmq_hmi_JoinHelpLayer() {
  JoinPage(kSysEntryH1,
           PageOf(tmq_hmi_H1_GetLayoutName, tmq_hmi_H1_OnInit, tmq_hmi_H1_OnActivate, tmq_hmi_H1_OnInput, NoDraw,
                  PlayAfterDraw, NoStep, tmq_hmi_H1_GetLayoutName),
           tmq_hmi_H1_OnCommand);
}
