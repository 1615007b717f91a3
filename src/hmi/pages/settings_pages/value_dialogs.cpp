// The value dialogs over the settings pages: the custom day period M711, the
// volume and mute M73 and the route preference used without asking M75. Each
// keeps its value in the page state while open and writes it on confirm.
#include <string_view>

#include "core/startup.h"
#include "hmi/config_fields.h"
#include "hmi/pages/settings_pages/settings_kit.h"
#include "hmi/settings/settings_record.h"
#include "ui/controls.h"
#include "ui/pages.h"
#include "util/byte_io.h"

using namespace set_page;
namespace hs = hmi_settings;
namespace dn = hmi_daynight;

namespace {

constexpr uint32_t kDialog = 2012290;

// The dialog box's two buttons as ids 1 (confirm) and 2 (cancel), on the
// page's click handler, with the focus on the first.
void bind_dialog(TmqUiHandle page, const char* name, TmqUiClickFn handler) {
  tmq_ui_BindWidget(kDialog, page, name, nullptr, 1, 1);
  TmqUiHandle dialog = tmq_ui_PageOps(page)->FindWidgetByName(page, name);
  if (dialog == nullptr) return;
  auto* d = reinterpret_cast<TmqDialogBoxOps*>(dialog);
  // Ids 1 and 2 are taken by these buttons, so each dialog numbers its arrows, slider or horn from
  // 3. A missing button is skipped and the other is still bound.
  for (int k = 1; k <= 2; ++k) {
    TmqUiHandle b = d->GetButton(dialog, k);
    if (b == nullptr) continue;
    b->SetUserValue(b, static_cast<uint32_t>(k));
    tmq_ui_Ops(b)->SetClickHandler(b, handler);
    if (k == 1) tmq_ui_PageOps(page)->SetFocus(page, b);
  }
}

// Starts from the model's mode and lets the engine overwrite it with its current words. Without a
// joined getter the model's copy stands and counts as success. Both callers go on with whatever
// the mode then holds.
bool read_mode(TmqHmiMapMode* m) {
  *m = *tmq_hmi_SettingsModelMode();
  TmqHmiSettingsServices& s = tmq_hmi_SettingsServices();
  return s.getModeWords == nullptr || s.getModeWords(m) == 0;
}

// ---- M711 ----
enum : int32_t { k711Confirm = 1, k711Cancel = 2, kDayUp = 3, kDayDown = 4, kNightUp = 5, kNightDown = 6 };

// Works for steps of 30 minutes only: 10:30 plus 30 gives 60, which becomes 11:00, and 11:00 minus
// 30 gives -30, which becomes 10:30. The hour is not limited here; tmq_hmi_M711_Refresh keeps it
// in range by disabling the arrows.
void step(int32_t* hour, int32_t* minute, int32_t by) {
  *minute += by;
  if (*minute > 59) {
    *minute = 0;
    ++*hour;
  } else if (*minute < 0) {
    *minute = 30;
    --*hour;
  }
}

void m711_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{k711Confirm, "btnConfirm", kHandler}, {k711Cancel, "btnCancel", kHandler},
                                       {kDayUp, "btnPageUp1", kHandler},      {kDayDown, "btnPageDown1", kHandler},
                                       {kNightUp, "btnPageUp2", kHandler},    {kNightDown, "btnPageDown2", kHandler}};
  TmqHmiMapMode mode{};
  read_mode(&mode);
  TmqSettingsPagesState& st = State();
  // All four times are packed into word1. They are unpacked into the page state, where the arrows
  // change them, and go back into the word only on confirm.
  st.dayHour = static_cast<int32_t>(dn::Field(mode.word1, dn::kDayHourShift, dn::kHourBits));
  st.dayMinute = static_cast<int32_t>(dn::Field(mode.word1, dn::kDayMinuteShift, dn::kMinuteBits));
  st.nightHour = static_cast<int32_t>(dn::Field(mode.word1, dn::kNightHourShift, dn::kHourBits));
  st.nightMinute = static_cast<int32_t>(dn::Field(mode.word1, dn::kNightMinuteShift, dn::kMinuteBits));
  shared_ui::BindAll(page, tmq_hmi_M711_OnCommand, kWidgets);
  bind_dialog(page, "dlgBGPicture", tmq_hmi_M711_OnCommand);
  tmq_hmi_M711_Refresh();
  sys_page::SaveArea(page);
}

void m711_confirm() {
  TmqSettingsPagesState& st = State();
  TmqHmiMapMode mode{};
  // The mode is read again and not kept from init, so bits of the words that changed in the
  // meantime are preserved.
  read_mode(&mode);
  // The inverse of dn::Field. The value is masked before the shift, so it cannot spill into the
  // neighbouring field.
  const auto field = [](int32_t v, int shift, uint32_t bits) { return (static_cast<uint32_t>(v) & bits) << shift; };
  // The old times and the kind are cleared before the new times are put in. Without that, old and
  // new bits would mix: hour 6 combined with hour 9 would read as 15. The kind is left at zero.
  mode.word1 = (mode.word1 & ~(dn::kTimesMask | dn::kKindMask)) | field(st.dayHour, dn::kDayHourShift, dn::kHourBits) |
               field(st.dayMinute, dn::kDayMinuteShift, dn::kMinuteBits) |
               field(st.nightHour, dn::kNightHourShift, dn::kHourBits) |
               field(st.nightMinute, dn::kNightMinuteShift, dn::kMinuteBits);
  *tmq_hmi_SettingsModelMode() = mode;
  // The model's copy is already updated at this point, so it and the engine hold the same words
  // before the parameters are saved.
  tmq_hmi_SettingsWriteModeWords(mode);
  Call(ModelServices().stopDayNightTimer);
  Call(Services().saveParams, 8u);
  Record()[hs::kDayNightMode] = 4;
}

// ---- M73 ----
enum : int32_t { k73Confirm = 1, k73Cancel = 2, kSlider = 3, kHorn = 4 };
constexpr uint32_t kMutedPicture = 56080, kSoundPicture = 56070;

int32_t slider_changed(TmqUiHandle, int32_t value) {
  tmq_hmi_M73_OnSliderChange(value);
  return 0;
}

void m73_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{kSlider, "slRemDistance", kNoHandler}, {kHorn, "btnHorn", kHandler}};
  TmqSettingsPagesState& st = State();
  const uint8_t* s = Record();
  // The dialog edits these two copies, and the record keeps the stored values until confirm. That
  // is what lets cancel restore them.
  st.pendingMute = s[hs::kMute];
  st.pendingVolume = rd_i16(s + hs::kVolume);
  shared_ui::BindAll(page, tmq_hmi_M73_OnCommand, kWidgets);
  bind_dialog(page, "dlgBGVoiceSetup", tmq_hmi_M73_OnCommand);
  if (TmqUiHandle slider = sys_page::Named("slRemDistance")) {
    auto* ops = reinterpret_cast<TmqSliderOps*>(slider);
    const uint8_t* c = Config();
    // The limits are unsigned 16-bit values in the configuration, while the stored volume is
    // signed. Without a configuration the range collapses to 0 to 0.
    const int32_t lo = c != nullptr ? rd_u16(c + hmi_conf::kVolumeMinimum) : 0;
    const int32_t hi = c != nullptr ? rd_u16(c + hmi_conf::kVolumeMaximum) : 0;
    // The range is set before the value, so the value is placed on the right scale. The change
    // handler comes after both, so the initial position is not taken for a move by the user.
    ops->SetRange(slider, lo, hi);
    ops->SetSliderValue(slider, st.pendingVolume);
    ops->SetValueHandler(slider, slider_changed);
    ops->SetSliderInputReader(slider, tmq_sys_PollInput);
  }
  tmq_hmi_M73_Refresh(page);
  sys_page::SaveArea(page);
}

// Takes its values from the settings record, not from the pending ones. Confirm has stored the new
// values by then, so they take effect; on cancel the same call undoes what was heard while the
// slider moved. Only a stored 1 mutes.
void apply_voice() {
  const uint8_t* s = Record();
  Call(Services().setMute, s[hs::kMute] == 1 ? 1 : 0);
  Call(Services().setVolume, static_cast<int32_t>(rd_i16(s + hs::kVolume)));
}

// ---- M75 ----
enum : int32_t { k75Confirm = 1, k75Cancel = 2, kPrefUp = 3, kPrefDown = 4 };

void m75_label() { sys_page::SetTextNamed("lblDayStart", tmq_hmi_SettingsPreferenceName(State().pendingPreference)); }

void m75_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{kPrefUp, "btnPageUp", kHandler}, {kPrefDown, "btnPageDown", kHandler}};
  // The arrows change only this pending value; the record follows on confirm.
  State().pendingPreference = Record()[hs::kRoutePreference];
  shared_ui::BindAll(page, tmq_hmi_M75_OnCommand, kWidgets);
  bind_dialog(page, "dlgBGVoiceSetup", tmq_hmi_M75_OnCommand);
  m75_label();
  sys_page::SaveArea(page);
}

int32_t m75_before_draw(TmqUiHandle page) {
  m75_label();
  return sys_page::RestoreAndRedraw(page);
}

// The focus leaves an arrow that has become disabled for the other arrow (the
// D003G004 build).
void m75_after_draw(TmqUiHandle page) {
  // Applies to scheme 3 alone. The focus is moved only when it rests on one of the two arrows and
  // that arrow is disabled; in any other case it stays where it is.
  if (State().scheme != 3 || page == nullptr) return;
  TmqUiHandle focused = tmq_ui_PageOps(page)->GetFocusedWidget(page);
  const char* name = sys_page::NameOf(focused);
  const bool up = std::string_view(name) == "btnPageUp", down = std::string_view(name) == "btnPageDown";
  if ((up || down) && tmq_ui_Ops(focused)->IsEnabled(focused) == 0)
    sys_page::Focus(page, up ? "btnPageDown" : "btnPageUp");
}

// Walks a closed ring: up goes 1, 8, 16, 2 and back to 1, down takes the same ring backwards. Any
// other value enters the ring at 1 going up or at 16 going down, so an unexpected stored
// preference is left behind with the first press.
int32_t next_preference(int32_t p, bool up) {
  switch (p) {
    case 1:
      return up ? 8 : 2;
    case 8:
      return up ? 16 : 1;
    case 16:
      return up ? 2 : 8;
    case 2:
      return up ? 1 : 16;
    default:
      return up ? 1 : 16;
  }
}

}  // namespace

void tmq_hmi_M711_Refresh() {
  TmqSettingsPagesState& st = State();
  char16_t text[16];
  sys_page::Format(text, 16, "%02d:%02d", st.dayHour, st.dayMinute);
  sys_page::SetTextNamed("lblDayStart1", text);
  sys_page::Format(text, 16, "%02d:%02d", st.nightHour, st.nightMinute);
  sys_page::SetTextNamed("lblDayStart2", text);
  // All four arrows are enabled first, because a step away from a limit has to release the arrow
  // that was disabled there.
  for (const char* b : {"btnPageUp1", "btnPageDown1", "btnPageUp2", "btnPageDown2"}) sys_page::EnableNamed(b, true);
  // Stepping by half hours keeps the day start between 00:00 and 12:00. At 00:00 the down arrow is
  // disabled, since step would otherwise make the hour -1.
  if (st.dayHour == 0 && st.dayMinute == 0)
    sys_page::EnableNamed("btnPageDown1", false);
  else if (st.dayHour == 12)
    sys_page::EnableNamed("btnPageUp1", false);
  // The night start runs from 12:30 to 23:30, so it always stays later than the day start and
  // never reaches hour 24.
  if (st.nightHour == 12 && st.nightMinute == 30)
    sys_page::EnableNamed("btnPageDown2", false);
  else if (st.nightHour == 23 && st.nightMinute == 30)
    sys_page::EnableNamed("btnPageUp2", false);
}

// Confirm and cancel return at once because the dialog is closing. The four arrows leave the
// switch and share the refresh below, which redoes both labels and the limits.
int32_t tmq_hmi_M711_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  TmqSettingsPagesState& st = State();
  switch (sys_page::IdOf(widget)) {
    case k711Confirm:
      m711_confirm();
      sys_page::Back();
      return 0;
    case k711Cancel:
      sys_page::Back();
      return 0;
    case kDayUp:
      step(&st.dayHour, &st.dayMinute, 30);
      break;
    case kDayDown:
      step(&st.dayHour, &st.dayMinute, -30);
      break;
    case kNightUp:
      step(&st.nightHour, &st.nightMinute, 30);
      break;
    case kNightDown:
      step(&st.nightHour, &st.nightMinute, -30);
      break;
    default:
      return 0;
  }
  tmq_hmi_M711_Refresh();
  return 0;
}

void tmq_hmi_M73_Refresh(TmqUiHandle) {
  const bool muted = State().pendingMute != 0;
  if (TmqUiHandle horn = sys_page::Named("btnHorn")) shared_ui::SetButtonImages(horn, muted ? kMutedPicture : kSoundPicture);
  // While muted the slider is disabled, so the volume cannot be moved until the horn button
  // switches the sound back on.
  sys_page::EnableNamed("slRemDistance", !muted);
}

void tmq_hmi_M73_OnSliderChange(int32_t position) {
  TmqSettingsPagesState& st = State();
  // A report of the unchanged position is ignored, so the voice module is called only for real
  // moves.
  if (position == st.pendingVolume) return;
  st.pendingVolume = position;
  // Heard at once; cancel puts the stored volume back.
  Call(Services().setMute, 0);
  Call(Services().setVolume, position);
}

int32_t tmq_hmi_M73_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  TmqSettingsPagesState& st = State();
  uint8_t* s = Record();
  switch (sys_page::IdOf(widget)) {
    case k73Confirm:
      // Confirm differs from cancel only in these two writes; it then falls through, and
      // apply_voice reads back what was just stored.
      s[hs::kMute] = static_cast<uint8_t>(st.pendingMute);
      wr_i16(s + hs::kVolume, static_cast<int16_t>(st.pendingVolume));
      [[fallthrough]];
    case k73Cancel:
      apply_voice();
      MarkPending();
      sys_page::Back();
      break;
    case kHorn:
      // Only the pending flag and the picture change here; the voice module is told on confirm.
      // Pressing the horn twice restores the earlier state.
      st.pendingMute = st.pendingMute != 0 ? 0 : 1;
      tmq_hmi_M73_Refresh(shared_ui::TopPage());
      break;
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_M75_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  TmqSettingsPagesState& st = State();
  uint8_t* s = Record();
  switch (sys_page::IdOf(widget)) {
    case k75Confirm: {
      s[hs::kRouteCalcMode] = 2;
      if (st.pendingPreference != s[hs::kRoutePreference]) {
        // The record takes the new preference before planning, so the choice stays even if no
        // route can be planned with it.
        s[hs::kRoutePreference] = static_cast<uint8_t>(st.pendingPreference);
        // A new plan is made only if there is a route and the preference has really changed.
        // Results 0 and 126 leave the route in place; any other result cancels it.
        if (Ask(Services().routePointCount, 0) > 0) {
          const int32_t r = Ask(Services().planRoute, 0, -1, 0, st.pendingPreference);
          if (r != 0 && r != 126) Call(Services().cancelRoute);
        }
        MarkPending();
      }
      sys_page::Back();
      break;
    }
    case k75Cancel:
      sys_page::Back();
      break;
    case kPrefUp:
    case kPrefDown:
      // From preference 8, up gives 16 and down gives 1. The label is renewed at once, and no
      // route is planned until confirm.
      st.pendingPreference = next_preference(st.pendingPreference, sys_page::IdOf(widget) == kPrefUp);
      m75_label();
      shared_ui::RedrawTop(0);
      break;
    default:
      break;
  }
  return 0;
}

void tmq_hmi_JoinValueDialogs() {
  using namespace sys_page;
  JoinPage(kSetEntryM711, NamedPage<"M711.lay">(m711_init, Activate, NoInput, RestoreAndRedraw, NoStep, RestoreAtExit),
           tmq_hmi_M711_OnCommand);
  JoinPage(kSetEntryM73, NamedPage<"M73.lay">(m73_init, Activate, NoInput, RestoreAndRedraw, NoStep, RestoreAtExit),
           tmq_hmi_M73_OnCommand);
  // M75 has draw handlers of its own because its label is set again before each draw and its focus
  // is checked afterwards; the other two dialogs use the common ones.
  JoinPage(kSetEntryM75,
           NamedPage<"M75.lay">(m75_init, Activate, NoInput, m75_before_draw, m75_after_draw, RestoreAtExit),
           tmq_hmi_M75_OnCommand);
}
