// The result tip: the short confirmation label "lblBGTips" of the map and
// result pages, shown by a page's action and hidden again by the first key
// or pen press or by its timer two seconds after it was shown.
#include <iterator>

#include "core/startup.h"
#include "hmi/pages/nearby_pages/nearby_kit.h"

using namespace nearby;

namespace {

constexpr const char* kTipLabel = "lblBGTips";
// The pages that carry the tip; on every other page the tip does nothing.
constexpr const char* kTipPages[] = {"B01", "B04", "B06", "B1",       "B3", "B4",
                                     "B5",  "B6",  "K1.lay", "K1_A.lay", "R32"};

bool started() { return Services().startupComplete != nullptr && Services().startupComplete(); }

bool is_press(const TmqUiEvent& e) {
  return (e.kind == TMQ_EV_KEY || e.kind == TMQ_EV_POINTER) && e.state == TMQ_EV_PRESS;
}

}  // namespace

bool tmq_hmi_ResultTipPage() { return TopIsOneOf(kTipPages, std::size(kTipPages)); }

void tmq_hmi_SetResultTipText(const char16_t* text) {
  if (!started() || !tmq_hmi_ResultTipPage() || text == nullptr) return;
  SetText(kTipLabel, text);
}

void tmq_hmi_RestartResultTipTimer() { shared_ui::StartTimer(kResultTipTimer, kResultTipMs, tmq_hmi_OnResultTipTimer); }

void tmq_hmi_ToggleResultTip(const TmqUiEvent* event, int32_t show) {
  if (!started() || !tmq_hmi_ResultTipPage()) return;
  if (event == nullptr) {
    Show(kTipLabel, show != 0);
    tmq_hmi_RestartResultTipTimer();
    return;
  }
  if (is_press(*event)) {
    TmqUiHandle tip = Named(kTipLabel);
    if (tip != nullptr && shared_ui::IsVisible(tip)) shared_ui::Show(tip, false);
    return;
  }
  // A release or a move keeps a shown tip up for another period.
  tmq_hmi_RestartResultTipTimer();
}

void tmq_hmi_OnResultTipTimer() {
  shared_ui::KillTimer(kResultTipTimer);
  if (!tmq_hmi_ResultTipPage()) return;
  Show(kTipLabel, false);
  shared_ui::RedrawTop(0);
}
