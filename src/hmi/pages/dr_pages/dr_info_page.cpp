// The dead-reckoning information page "F1": the driving state and turn
// direction, the learning progress of the odometer pulses and of the gyroscope
// angle, and the clearing of the learned parameters after a question.
#include <string>

#include "hmi/pages/dr_pages/dr_page_access.h"
#include "hmi/pages/dr_pages/dr_pages.h"
#include "plugin/dead_reckoning.h"

namespace {

// Shows the dead-reckoning state on a page and lets the driver clear what was learned. The
// descriptor ties the parts together: init binds four buttons to one handler and empties the bars,
// and the before-draw handler fills in the current values at each draw. Clearing takes two steps,
// as the button merely opens a question whose first answer does the work.
constexpr uint32_t kPercentMax = 100;
constexpr int32_t kQuestionIcon = 32;
constexpr int32_t kTwoButtons = 1;

// Limits the value to 0..100: -5 gives 0, 42 stays 42 and 130 gives 100. Negatives are caught
// before the cast, which would turn them into huge unsigned numbers.
uint32_t percent(int16_t value) {
  return value < 0 ? 0 : value > static_cast<int16_t>(kPercentMax) ? kPercentMax : static_cast<uint32_t>(value);
}

std::u16string percent_text(uint32_t value) {
  std::u16string out;
  // Decimal digits are plain ASCII, so widening each char gives the right UTF-16 unit: 42 becomes
  // "42%".
  for (char c : std::to_string(value)) out.push_back(static_cast<char16_t>(c));
  out.push_back(u'%');
  return out;
}

void show_learning(TmqUiHandle page, const char* bar, const char* label, int16_t value) {
  // Bar and label share the one limited value, so they cannot disagree.
  const uint32_t v = percent(value);
  drp::SetBar(drp::Widget(page, bar), v, kPercentMax);
  drp::SetText(drp::Widget(page, label), percent_text(v).c_str());
}

int32_t clear_learning(TmqUiHandle) {
  tmq_plugin_ClearDrLearning();
  // The displayed values are cleared along with the learned ones, because the page draws from the
  // display status.
  tmq_plugin_ClearDrDisplay();
  drp::Back();
  return 0;
}

int32_t keep_learning(TmqUiHandle) {
  drp::Back();
  return 0;
}

}  // namespace

const char* tmq_plugin_DrPageLayout() { return "F1.lay"; }

// Besides 0, any value not listed also yields the text for driving forward.
const char16_t* tmq_plugin_DrivingText(int16_t driving) {
  switch (driving) {
    case -1: return u"错误";
    case 1: return u"驻车";
    case 2: return u"倒车";
    default: return u"前行";
  }
}

const char16_t* tmq_plugin_TurnText(int16_t turn) {
  switch (turn) {
    case -1: return u"错误";
    case 1: return u"左转";
    case 2: return u"右转";
    default: return u"直行";
  }
}

void tmq_plugin_InitDrPage(TmqUiHandle page) {
  drp::BindWidget(kDrIdReturn, page, "btnReturn", &tmq_plugin_OnDrPageButton, 1, 1);
  drp::BindWidget(kDrIdExit, page, "btnExit", &tmq_plugin_OnDrPageButton, 1, 1);
  drp::BindWidget(kDrIdClearLearning, page, "btnDRInformation", &tmq_plugin_OnDrPageButton, 1, 1);
  drp::BindWidget(kDrIdGps, page, "btnGPS", &tmq_plugin_OnDrPageButton, 1, 1);
  drp::SetBar(drp::Widget(page, "pgbOperatingSpeed"), 0, kPercentMax);
  drp::SetBar(drp::Widget(page, "pgbAngle"), 0, kPercentMax);
}

int32_t tmq_plugin_DrInfoPage(TmqUiHandle page) {
  // A local copy, so the four values drawn come from one reading of the status.
  const TmqLocFixStatus d = tmq_plugin_DrDisplay();
  drp::SetText(drp::Widget(page, "lblDrivingCycle"), tmq_plugin_DrivingText(d.motion));
  drp::SetText(drp::Widget(page, "lblTheDirection"), tmq_plugin_TurnText(d.turn));
  show_learning(page, "pgbOperatingSpeed", "lblPercentage", d.odo_progress);
  show_learning(page, "pgbAngle", "lblPercentage1", d.gyro_quality);
  return 0;
}

int32_t tmq_plugin_OnDrPageButton(TmqUiHandle widget) {
  switch (drp::IdOf(widget)) {
    case kDrIdReturn:
    case kDrIdExit:
      drp::Home();
      break;
    case kDrIdClearLearning:
      // Nothing is cleared here; clear_learning does that if the first button is chosen.
      drp::Ask(kQuestionIcon, kTwoButtons, kDrClearQuestion, &clear_learning, &keep_learning);
      break;
    case kDrIdGps: {
      TmqPageDescriptor m3{};
      // An empty table entry gives false, and the button then does nothing.
      if (drp::EntryDescriptor(kDrEntryM3, &m3)) drp::OpenPage(&m3);
      break;
    }
    default:
      break;
  }
  return -1;
}

const TmqPageDescriptor* tmq_plugin_DrPageDescriptor() {
  // Built once and kept for the program's life, so the returned pointer stays valid. Handlers not
  // set here remain null.
  static const TmqPageDescriptor d = [] {
    TmqPageDescriptor p{};
    p.GetLayoutName = &tmq_plugin_DrPageLayout;
    p.OnInit = &tmq_plugin_InitDrPage;
    p.OnBeforeDraw = &tmq_plugin_DrInfoPage;
    return p;
  }();
  return &d;
}
