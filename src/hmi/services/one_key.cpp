// The one-key call service.
#include "hmi/services/one_key.h"

#include <cstring>

#include "hmi/params/param_files.h"
#include "util/byte_io.h"

namespace {

// Carries out a one-key request, either planning a route to its destination or showing its
// position, and reaches the rest of the program only through the function pointers in g_services.
// tmq_hmi_OnOneKeyMessage is the way in: it checks the enable word, clears up the current pages
// and plan, then runs the service or the failure handler. The handlers keep busy, kind and
// progress in g_state. Only the two configuration readers have defaults; the other slots stay
// empty until filled, and calls through them are skipped.
TmqHmiOneKeyServices defaults() {
  TmqHmiOneKeyServices s{};
  s.enabled = [] {
    const uint8_t* c = tmq_hmi_Params().config;
    return c && rd_u16(c + hmi_one_key_conf::kEnabled) != 0 ? 1 : 0;
  };
  s.speakFirst = [] {
    const uint8_t* c = tmq_hmi_Params().config;
    return c && c[hmi_one_key_conf::kSpeakFirst] ? 1 : 0;
  };
  return s;
}

TmqHmiOneKeyServices g_services = defaults();
TmqHmiOneKeyState g_state{};

// An empty slot is skipped, so a sequence runs to its end with only some services filled.
template <typename F, typename... A>
void run(F f, A... a) {
  if (f) f(a...);
}
// An empty slot answers 0: without voicePlaying, for example, the wait for the voice ends at once.
template <typename F, typename... A>
int ask(F f, A... a) {
  return f ? f(a...) : 0;
}

const TmqHmiOneKeyRequest* request() { return g_services.request ? g_services.request() : nullptr; }

// The buffer is cleared first, because callers ignore the result and compare the name straight
// away.
bool current_page(char (&name)[33]) {
  std::memset(name, 0, sizeof name);
  return g_services.currentPageName && g_services.currentPageName(name, 33) > 0;
}

void copy_name(char* out, const char* in, size_t size) {
  std::memset(out, 0, size);
  for (size_t i = 0; i + 1 < size && in[i]; ++i) out[i] = in[i];
}

// kind, progress and showPosition keep their values after the request has ended.
void finish() {
  g_state.busy = 0;
  g_state.second = 0;
}

void navigate(const TmqHmiOneKeyRequest& r) {
  run(g_services.clearPlanParts, 12);
  run(g_services.clearAvoidedRoads);
  run(g_services.startFromVehicle);
  char name[hmi_one_key_entry::kNameSize];
  // Stops after 255 characters, so the destination name is terminated even if the request's is
  // not.
  copy_name(name, r.name, sizeof name);
  run(g_services.setDestination, r.x, r.y, static_cast<const char*>(name));
  TmqHmiOneKeyPoint p;
  // Entries of another type are skipped and do not end the list: a point in entry 4 counts even
  // when entry 1 is blank.
  for (int i = 0; i < kHmiOneKeyEntries; ++i)
    if (tmq_hmi_ReadOneKeyEntry(r.avoid, sizeof r.avoid, i, &p) && p.type == kHmiOneKeyAvoidType)
      run(g_services.addAvoidPoint, p);
  for (int i = 0; i < kHmiOneKeyEntries; ++i)
    if (tmq_hmi_ReadOneKeyEntry(r.via, sizeof r.via, i, &p) && p.type == kHmiOneKeyViaType)
      run(g_services.appendViaPoint, p);
  const int preference = tmq_hmi_OneKeyPreference(r.preferenceCode);
  tmq_hmi_SetOneKeyProgress(30);
  run(g_services.wait, 250);
  tmq_hmi_SetOneKeyProgress(70);
  // Without a planner the result is -1, which takes the failure branch below.
  const int result = g_services.planRoute ? g_services.planRoute(-1, 0, preference) : -1;
  // Progress 100 also calls home, so a message box for a failed plan opens after that.
  tmq_hmi_SetOneKeyProgress(100);
  if (result == 0) {
    run(g_services.setRoutePreference, preference);
    run(g_services.home);
  } else if (result == kHmiClosureQuestion) {
    run(g_services.messageBox, 32, kHmiClosureQuestion, 10000);
    run(g_services.redraw, 1);
  } else {
    run(g_services.messageBox, 16, result, 0);
    run(g_services.redraw, 1);
  }
}

}  // namespace

TmqHmiOneKeyState& tmq_hmi_OneKeyState() { return g_state; }
TmqHmiOneKeyServices& tmq_hmi_OneKeyServices() { return g_services; }
// Slots filled from outside are emptied too and must be filled again afterwards.
void tmq_hmi_ResetOneKey() {
  g_services = defaults();
  g_state = TmqHmiOneKeyState{};
}

bool tmq_hmi_ReadOneKeyEntry(const uint8_t* list, size_t length, int n, TmqHmiOneKeyPoint* out) {
  *out = TmqHmiOneKeyPoint{};
  if (n < 0 || n >= kHmiOneKeyEntries) return false;
  // Entry 4 starts at byte 1088 and ends at 1360, the full list size; a shorter list fails the
  // size check.
  const ByteSpan entry =
      ByteSpan(list, length).sub(static_cast<int64_t>(n) * hmi_one_key_entry::kSize, hmi_one_key_entry::kSize);
  if (entry.size != hmi_one_key_entry::kSize) return false;
  out->x = entry.i32(hmi_one_key_entry::kX);
  out->y = entry.i32(hmi_one_key_entry::kY);
  out->type = entry.i32(hmi_one_key_entry::kType);
  // The plug-in's name need not be terminated: the copy always is.
  for (size_t i = 0; i + 1 < hmi_one_key_entry::kNameSize; ++i) {
    const char c = static_cast<char>(entry.u8(static_cast<int64_t>(hmi_one_key_entry::kName + i)));
    if (c == 0) break;
    out->name[i] = c;
  }
  return true;
}

int tmq_hmi_OneKeyPreference(int32_t code) {
  switch (code) {
    case 2:
      return 2;
    case 3:
      return 8;
    case 4:
      return 16;
    default:
      return 1;
  }
}

int tmq_hmi_OnOneKeyMessage(uint32_t message) {
  if (message != kHmiOneKeyServiceMessage && message != kHmiOneKeyFailedMessage) return 0;
  if (!ask(g_services.enabled)) return 0;
  tmq_hmi_PrepareOneKey();
  if (message == kHmiOneKeyServiceMessage)
    tmq_hmi_OnOneKeyService();
  else
    tmq_hmi_OnOneKeyFailed();
  return 1;
}

// Runs for failed requests as well. Without a request the plan is cleared, as for a destination.
void tmq_hmi_PrepareOneKey() {
  char page[33];
  current_page(page);
  run(g_services.closePopups);
  if (std::strchr(page, 'H') != nullptr) run(g_services.leaveHelp);
  // Comes before the reset below, so a request that only shows a position keeps the restored
  // route.
  if (std::strcmp(page, "B02") == 0) run(g_services.restoreRoute);
  const TmqHmiOneKeyRequest* r = request();
  const bool showOnly = r != nullptr && r->kind == kHmiOneKeyShowPosition;
  if (!showOnly) {
    run(g_services.clearPlanParts, 255);
    run(g_services.clearAvoidedRoads);
    run(g_services.resetRoute);
  } else if (ask(g_services.backgroundPlanning) == 1) {
    run(g_services.joinBackground);
  }
  run(g_services.clearBackgroundPlanning);
  run(g_services.setHomePageName, "A1");
  run(g_services.home);
  run(g_services.redraw, 1);
}

// busy is set before the request is looked at, so each way out has to pass through finish.
void tmq_hmi_OnOneKeyService() {
  const TmqHmiOneKeyRequest* r = request();
  g_state.busy = 1;
  if (r == nullptr) {  // the plug-in has no request to serve
    finish();
    return;
  }
  g_state.kind = static_cast<uint16_t>(r->kind);
  run(g_services.raiseWindow);
  const bool showOnly = r->kind == kHmiOneKeyShowPosition;
  if (ask(g_services.speakFirst)) {
    if (showOnly)
      run(g_services.speak, 94, 2);
    else
      run(g_services.speak, 95, 13);
    run(g_services.wait, 3000);
  }
  tmq_hmi_SetOneKeyProgress(10);
  tmq_hmi_SetOneKeyProgress(20);
  if (showOnly)
    tmq_hmi_ShowOneKeyPosition();
  else
    navigate(*r);
  finish();
}

// The browse page is opened after progress 100, since that step calls home.
void tmq_hmi_ShowOneKeyPosition() {
  run(g_services.closePopups);
  tmq_hmi_SetOneKeyProgress(30);
  run(g_services.wait, 250);
  tmq_hmi_SetOneKeyProgress(70);
  while (ask(g_services.voicePlaying)) run(g_services.wait, 100);
  tmq_hmi_SetOneKeyProgress(100);
  g_state.showPosition = 1;
  run(g_services.recordCallingLayout, "D7.lay");
  run(g_services.openBrowse);
  run(g_services.redraw, 1);
}

void tmq_hmi_SetOneKeyProgress(int value) {
  // Only the stored value is limited: 120 is kept as 100, yet still counts as finished below.
  g_state.progress = static_cast<uint16_t>(value < 0 ? 0 : value > 100 ? 100 : value);
  char page[33];
  current_page(page);
  if (std::strcmp(page, "D7") != 0) {
    run(g_services.openPage, "D7");
    run(g_services.redraw, 1);
  } else {
    run(g_services.redraw, 0);
  }
  if (value >= 100) run(g_services.home);
}

void tmq_hmi_OnOneKeyFailed() {
  g_state.busy = 1;
  run(g_services.messageBox, 16, kHmiOneKeyFailedText, 0);
  run(g_services.redraw, 1);
  finish();
}

// Without a request x and y are left untouched.
int tmq_hmi_GetPluginPosition(int32_t* x, int32_t* y) {
  const TmqHmiOneKeyRequest* r = request();
  if (r == nullptr) return 0;
  *x = r->x;
  *y = r->y;
  return 1;
}
