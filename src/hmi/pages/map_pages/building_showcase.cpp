// The showcase page B0. Its opener centres the map, sets the rotation step
// (the HMI's rotation step, or the angle the building demonstration leaves
// in its state) and says whether the page switches to the 3-D view at a
// showcase level (the view-save word of the demonstration state); the page
// turns the view by the step at every tick of timer 16.
#include "hmi/pages/map_pages/building_showcase.h"

#include "hmi/commands/page_access.h"
#include "hmi/map_view/demo_routes.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/map_pages/page_common.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {

using map_pages::ask;
using map_pages::call;
using map_pages::S;

TmqShowcasePage g_page{};
constexpr uintptr_t kTimerShowcase = 16;
constexpr uint32_t kShowcaseFollowBit = 0x1000;
constexpr int32_t kView3d = 2;

TmqDemoPageState& demo() { return tmq_hmi_DemoPageState(); }
int16_t& step() { return tmq_hmi_MapViewState().rotationStep; }
uint32_t tick_ms() {
  const int32_t ms = tmq_hmi_MapPagesConfig().showcaseTickMs;
  return ms > 0 ? static_cast<uint32_t>(ms) : 1;
}
void start_tick() { shared_ui::StartTimer(kTimerShowcase, tick_ms(), tmq_hmi_B0_OnTick); }

}  // namespace

TmqShowcasePage& tmq_hmi_ShowcasePage() { return g_page; }

int32_t tmq_hmi_B0_NextRotation(int32_t rotation, int32_t step) {
  const int32_t r = (rotation + step) % 360;
  return r < 0 ? r + 360 : r;
}

const char* tmq_hmi_B0_GetLayoutName() { return "B0.lay"; }

void tmq_hmi_B0_OnInit(TmqUiHandle) {
  call(S().setMapStateFlag, kShowcaseFollowBit, 0);
  if (demo().viewAngle != 0) step() = demo().viewAngle;
  g_page.viewSave = demo().takeOver[0] == 1 ? 1 : 0;
  if (g_page.viewSave) {
    g_page.savedLevel = ask(S().scaleLevel);
    g_page.savedViewKind = ask(S().viewKind);
    call(S().setViewKind, kView3d);
    g_page.saved3dLevel = ask(S().scaleLevel);
    call(S().setScaleLevel, demo().takeOver[1]);
  }
  call(S().setRotation, 0);
  start_tick();
}

void tmq_hmi_B0_OnTick() {
  call(S().setRotation, tmq_hmi_B0_NextRotation(ask(S().rotation), step()));
  shared_ui::RedrawTop(1);
  start_tick();
}

int32_t tmq_hmi_B0_OnInput(TmqUiHandle, const TmqUiEvent* event) {
  if (!map_pages::IsPress(event)) return 0;
  shared_ui::KillTimer(kTimerShowcase);
  // Leaving a demonstration drive opened from a help page puts its resource set back.
  TmqPageManager* m = tmq_ui_GetPageManager();
  if (m != nullptr && tmq_ui_IsPageOnStack(m, "A6.lay")) {
    TmqUiHandle below = tmq_ui_FindPageBelow(m, "A6.lay");
    const char* name = below != nullptr ? tmq_ui_Item(below)->name : nullptr;
    if (name != nullptr && name[0] == 'H') call(S().selectResourceSet, 5);
  }
  tmq_hmi_GoBack();
  return 1;
}

void tmq_hmi_B0_OnActivate(TmqUiHandle page) {
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
}

void tmq_hmi_B0_OnExit(TmqUiHandle) {
  // A page closed by another way than a press stops turning the map too.
  shared_ui::KillTimer(kTimerShowcase);
  call(S().setMapStateFlag, kShowcaseFollowBit, 1);
  step() = 0;
  demo().viewAngle = 0;
  // The view-save word serves one opening: the toolbar's opener sets none.
  demo().takeOver[0] = 0;
  if (g_page.viewSave) {
    call(S().setScaleLevel, g_page.saved3dLevel);
    call(S().setViewKind, g_page.savedViewKind);
    call(S().setScaleLevel, g_page.savedLevel);
  }
}
