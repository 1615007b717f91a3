// Hardware keys: the key table, the repeat filter, deferred arrow keys,
// focus and back, and the keys that become commands.
#include "hmi/commands/hardware_keys.h"

#include <cstring>

#include "core/startup.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/ext_command.h"
#include "hmi/commands/page_access.h"
#include "hmi/config_fields.h"
#include "hmi/params/param_files.h"
#include "platform/clock.h"
#include "platform/udp.h"
#include "ui/pages.h"
#include "util/byte_io.h"

namespace {

namespace hs = hmi_settings;

// The deferral test in tmq_hmi_MapHardwareKey compares against the left and down codes as a range,
// so these four must stay consecutive.
constexpr int32_t kArrowLeft = 37;
constexpr int32_t kArrowUp = 38;
constexpr int32_t kArrowRight = 39;
constexpr int32_t kArrowDown = 40;
constexpr uint32_t kClickWidgets[] = {103681, 101777};
constexpr int kHookKeyCommand = 20;
constexpr int kNameSize = 32;
constexpr uint8_t kUdpNotice[] = {0xFF, 0x55, 0x00, 0x00, 0x00};

struct KeyState {
  // Set by the first key the repeat filter sees, since a tick count of 0 is a valid time and can't
  // mark "no key yet".
  bool first = false;
  uint32_t previous = 0;
  uint32_t lastFlush = 0;
  int32_t savedKey = 0;
  intptr_t savedLParam = 0;
  bool reposted = false;  // the saved key is on its way back to the window
  // Name of the widget that last lost focus through leave_focus_key; focus_key looks it up to put
  // the focus back. Empty means the variant's default button is used.
  char focusName[kNameSize] = {};
  bool deferArrows = false;
  TmqHmiKeyVariant variant = TmqHmiKeyVariant::kDefault;
};
KeyState g_state;

// Services not set here stay null until the host fills them in, so callers in this file test a
// pointer before using it.
TmqHmiKeyServices defaults() {
  TmqHmiKeyServices s{};
  s.tickCount = plat::tick_count;
  s.flushInput = tmq_sys_FlushInputMessages;
  s.sendUdpNotice = tmq_hmi_SendUdpNotice;
  s.setKeyCode = tmq_sys_SetKeyCode;
  s.topPage = tmq_hmi_TopPage;
  s.back = tmq_hmi_GoBack;
  s.redraw = tmq_hmi_RedrawTopPage;
  return s;
}
TmqHmiKeyServices g_services = defaults();

const uint8_t* config() { return tmq_hmi_Params().config; }
uint8_t cfg_u8(int at) { return config() ? config()[at] : 0; }

TmqUiHandle top() { return g_services.topPage ? g_services.topPage() : nullptr; }
TmqUiHandle focused(TmqUiHandle page) { return page ? tmq_ui_PageOps(page)->GetFocusedWidget(page) : nullptr; }
void redraw() {
  if (g_services.redraw) g_services.redraw();
}
bool click(TmqUiHandle w) { return tmq_hmi_ClickWidget(w) == 1; }
bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The repeat filter: false when the key came too soon after the previous one.
bool passes_repeat_filter() {
  const uint32_t t = g_services.tickCount ? g_services.tickCount() : 0;
  if (!g_state.first) {
    g_state.first = true;
    g_state.previous = t;
    return true;
  }
  // The unsigned difference stays right when the tick counter wraps. Rejected keys also move the
  // previous time, so a held key is blocked until a pause of 500 ms: of keys at 1000, 1300, 1700
  // and 2200, the first and last pass. Two keys with the same tick both pass.
  if (t != g_state.previous && t - g_state.previous < kHmiKeyRepeatMs) {
    // Queued input is flushed only when more than 2000 ms have gone by since the last flush, not
    // for every rejected key.
    if (t - g_state.lastFlush > kHmiKeyFlushMs) {
      if (g_services.flushInput) g_services.flushInput();
      g_state.lastFlush = t;
    }
    g_state.previous = t;
    return false;
  }
  g_state.previous = t;
  return true;
}

// With a widget focused, the default scheme returns 0 and leaves the key to the page manager,
// while the other schemes click the widget if it is enabled. With no focus, both schemes set it on
// the remembered widget.
int focus_key() {
  TmqUiHandle page = top();
  if (page == nullptr) return 0;
  const bool other = g_state.variant == TmqHmiKeyVariant::kOther;
  if (TmqUiHandle w = focused(page)) {
    if (!other) return 0;
    if (!tmq_ui_Ops(w)->IsEnabled(w) || !click(w)) return 0;
    redraw();
    return 1;
  }
  if (g_state.focusName[0] == 0) std::strncpy(g_state.focusName, other ? "btnMenus" : "btnSearch", kNameSize - 1);
  TmqUiHandle w = tmq_ui_PageOps(page)->FindWidgetByName(page, g_state.focusName);
  if (w == nullptr) return 0;
  tmq_ui_PageOps(page)->SetFocus(page, w);
  redraw();
  return 1;
}

int leave_focus_key() {
  TmqUiHandle page = top();
  TmqUiHandle w = focused(page);
  if (w == nullptr) return 0;
  char name[kNameSize] = {};
  tmq_ui_Ops(w)->item.GetName(w, name, kNameSize);
  // The name is kept before the focus is cleared, so the next focus key returns to the same widget
  // if the page on top has one of that name.
  std::memcpy(g_state.focusName, name, kNameSize);
  g_state.focusName[kNameSize - 1] = 0;
  tmq_ui_PageOps(page)->ClearFocus(page, w);
  redraw();
  return 1;
}

// The action depends on the name of the top page, and the key counts as consumed whatever happens.
// With no page the name is empty and the last branch runs, where tmq_hmi_PressBackButton returns
// at once.
int back_key() {
  TmqUiHandle page = top();
  char name[kNameSize + 1] = {};
  if (page) tmq_ui_PageOps(page)->item.GetName(page, name, kNameSize);
  if (std::strcmp(name, "W") == 0) {
    if (g_services.closeMainWindow) g_services.closeMainWindow();
  } else if (std::strcmp(name, "A1") == 0) {
    if (g_state.variant == TmqHmiKeyVariant::kOther) {
      if (g_services.askQuit) g_services.askQuit();
    } else {
      const uint8_t integration = cfg_u8(hmi_conf::kWindowIntegration);
      // Integration value 2 sends the notice only while the window is active; other values send it
      // regardless, and 3 flushes queued input first. A missing configuration reads as 0 and so
      // still sends.
      if (integration != 2 || (g_services.windowActive && g_services.windowActive())) {
        if (integration == 3 && g_services.flushInput) g_services.flushInput();
        if (g_services.sendUdpNotice) g_services.sendUdpNotice();
      }
    }
  } else if (name[0] == 'D') {
    // A focused widget that accepts the click takes the key; going back is the fallback.
    if (!click(focused(page)) && g_services.back) g_services.back();
    redraw();
  } else {
    tmq_hmi_PressBackButton();
  }
  return 1;
}

}  // namespace

TmqHmiKeyVariant tmq_hmi_KeyVariantOf(const char* engineName) {
  if (engineName == nullptr) return TmqHmiKeyVariant::kDefault;
  for (const char* s : {"D001G002", "D002G003", "D004G005"})
    if (std::strstr(engineName, s)) return TmqHmiKeyVariant::kOther;
  return TmqHmiKeyVariant::kDefault;
}

TmqHmiKeyServices& tmq_hmi_KeyServices() { return g_services; }
void tmq_hmi_ResetKeys() {
  g_services = defaults();
  g_state = KeyState{};
}
void tmq_hmi_SetKeyVariant(TmqHmiKeyVariant variant) { g_state.variant = variant; }
void tmq_hmi_SetDeferArrowKeys(bool on) { g_state.deferArrows = on; }

int tmq_hmi_FindKeyFunction(const uint8_t* c, int32_t key) {
  if (c == nullptr) return -1;
  for (int i = 0; i < hmi_conf::kKeyTableEntries; ++i) {
    // Entries are signed 16-bit codes, two bytes apart. Negative ones are skipped, so a key of -1
    // can't match an entry holding -1.
    const int16_t code = rd_i16(c + hmi_conf::kKeyTable + 2 * i);
    if (code >= 0 && code == key) return i;
  }
  return -1;
}

int tmq_hmi_MapKeyToCommand(int f) {
  int type = static_cast<int>(hmi_ext::kNoCommand);
  if (TmqFn hook = tmq_hmi_Hook(kHookKeyCommand)) {
    // A hook that returns 0 has decided the command, and its type is used unchecked by the table
    // below. Any other result falls through to the built-in mapping.
    if (reinterpret_cast<int (*)(int, int*)>(hook)(f, &type) == 0) return type;
    type = static_cast<int>(hmi_ext::kNoCommand);
  }
  const uint8_t* s = tmq_hmi_Params().settings;
  const TmqHmiCommandServices& cs = tmq_hmi_CommandServices();
  switch (f) {
    case 7:
      return 59;
    case 8:
      return 26;
    case 9:
      return 27;
    case 10:
      return 19;
    case 11:
      return 63;
    case 12:
      // One key toggles: 70 unmutes when the settings say muted, otherwise 30 mutes, both carried
      // out by tmq_hmi_ExtVolume.
      return s[hs::kMute] ? 70 : 30;
    case 13:
      return 28;
    case 14:
      return 29;
    case 15:
      return 60;
    case 16:
      return s[hs::kDayChoice] ? 35 : 34;
    case 17: {
      // The live view kind is preferred, with the saved setting standing in when the service is
      // not joined.
      const int kind = cs.getViewKind ? cs.getViewKind() : s[hs::kViewKind];
      return kind == 0 ? 23 : kind == 1 ? 24 : 22;
    }
    case 18:
      return 120;
    case 19:
      return 20;
    case 20:
      return 40;
    default:
      return static_cast<int>(hmi_ext::kNoCommand);
  }
}

int tmq_hmi_MapHardwareKey(int32_t key, intptr_t lParam) {
  // The deferred arrow key coming back: it is the page's.
  if (g_state.reposted && key == g_state.savedKey) {
    // This check comes before the repeat filter because the key returns after about 200 ms, which
    // the 500 ms filter would reject. Clearing the flag makes the next press of the same arrow an
    // ordinary one.
    g_state.reposted = false;
    return 0;
  }
  const int f = tmq_hmi_FindKeyFunction(config(), key);
  const bool defaultScheme = g_state.variant == TmqHmiKeyVariant::kDefault;
  if (defaultScheme) {
    if (!passes_repeat_filter()) return 0;
    // Without a timer service the arrow could never be posted back, so it is then handled at once
    // instead of being deferred.
    if (g_state.deferArrows && key >= kArrowLeft && key <= kArrowDown && g_services.startRepostTimer) {
      if (g_services.restartUiTimer) g_services.restartUiTimer();
      // There is a single slot: another arrow deferred before the timer fires replaces this one.
      g_state.savedKey = key;
      g_state.savedLParam = lParam;
      g_services.startRepostTimer(kHmiRepostDelayMs);
      return 1;
    }
    if (key == kArrowLeft || key == kArrowRight) {
      TmqUiHandle w = focused(top());
      const uint32_t id = w ? tmq_ui_Ops(w)->item.GetUserValue(w) : 0;
      for (uint32_t clickId : kClickWidgets)
        if (w && id == clickId && g_services.playClick) g_services.playClick();
    }
  }
  // Unmapped keys leave only here, after the filter and arrow handling, because arrows need no
  // entry in the key table to be deferred.
  if (f < 0) return 0;
  if (f >= kHmiKeyFirstCommand) {
    TmqExtCommand c{};
    // Four characters fill the version field exactly, with no terminator. Both arguments stay
    // empty.
    std::memcpy(c.version, "V2.0", 4);
    c.type = static_cast<uint32_t>(tmq_hmi_MapKeyToCommand(f));
    uint8_t record[hmi_ext::kLongSize];
    tmq_hmi_WriteExtCommand(c, record);
    // The key takes the same path as a command from another process. Its result is not looked at:
    // the key is consumed even when the function maps to kNoCommand.
    tmq_hmi_OnCopyData(kHmiCopyDataCommand, record, sizeof record);
    return 1;
  }
  switch (f) {
    case kHmiKeyFocus:
      return focus_key();
    case kHmiKeyLeaveFocus:
      return leave_focus_key();
    case kHmiKeyBack:
      return back_key();
    // Functions 2 to 5 have codes in the table but no action here, so they go on to the page
    // manager.
    default:
      return 0;
  }
}

void tmq_hmi_RepostArrowKey() {
  if (g_services.killRepostTimer) g_services.killRepostTimer();
  // The timer is stopped first so that one deferral posts one key, and the flag is raised before
  // posting so that the key is recognised however soon it arrives.
  g_state.reposted = true;
  if (g_services.postKeyDown) g_services.postKeyDown(g_state.savedKey, g_state.savedLParam);
}

void tmq_hmi_PressBackButton() {
  TmqUiHandle page = top();
  if (page == nullptr) return;
  TmqPageOps* ops = tmq_ui_PageOps(page);
  // The page's own widgets in layer order (the list rows' templates left out).
  TmqUiHandle w = nullptr;
  for (uint32_t i = 0; (w = ops->GetWidgetByIndex(page, i)) != nullptr; ++i) {
    if (tmq_ui_Ops(w)->item.GetType(w) != 1) continue;
    char name[kNameSize + 1] = {};
    tmq_ui_Ops(w)->item.GetName(w, name, kNameSize);
    const bool back =
        starts_with(name, "btnBackToNavi") || (starts_with(name, "btnReturn") && !starts_with(name, "btnReturnPOI"));
    // A matching button that doesn't accept the click is passed over and the search continues, so
    // a later back button can still take it.
    if (back && click(w)) {
      redraw();
      return;
    }
  }
}

void tmq_hmi_RegisterHostKeys() {
  if (g_services.setKeyCode == nullptr || config() == nullptr) return;
  static constexpr int kDefaultOrder[] = {2, 3, 0, 1, 6};
  static constexpr int kOtherOrder[] = {2, 3, 4, 5, 0, 1, 6};
  // Reads the configuration without a check of its own and relies on the early return above.
  auto hand = [](int f) { g_services.setKeyCode(f, rd_i16(config() + hmi_conf::kKeyTable + 2 * f)); };
  if (g_state.variant == TmqHmiKeyVariant::kDefault)
    for (int f : kDefaultOrder) hand(f);
  else
    for (int f : kOtherOrder) hand(f);
}

int tmq_hmi_SendUdpNotice() {
  if (g_state.variant != TmqHmiKeyVariant::kDefault) return -1;
  // Only a send of all five bytes counts as success; a partial send gives -1, as does any variant
  // but the default, which sends nothing.
  return plat::udp_send_datagram("127.0.0.1", kHmiUdpNoticePort, kUdpNotice, sizeof kUdpNotice) ==
                 static_cast<int32_t>(sizeof kUdpNotice)
             ? 0
             : -1;
}
