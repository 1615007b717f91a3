// The one-key call service: a destination (or only a position to show)
// received from outside after the driver pressed one button. The head-unit
// plug-in stores the request and posts WM_USER+234; WM_USER+235 reports a
// request that is not served.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kHmiOneKeyServiceMessage = 0x0400 + 234;
inline constexpr uint32_t kHmiOneKeyFailedMessage = 0x0400 + 235;
inline constexpr int kHmiOneKeyShowPosition = 3;
inline constexpr int kHmiOneKeyEntries = 5;
inline constexpr int kHmiOneKeyFailedText = 93;
inline constexpr int kHmiClosureQuestion = 126;

// Configuration fields of the service.
namespace hmi_one_key_conf {
inline constexpr int kEnabled = 1212;     // u16: non-zero takes the messages
inline constexpr int kSpeakFirst = 1262;  // u8: announce the request first
}  // namespace hmi_one_key_conf

// One entry of the request's via and avoid lists (272 bytes, written by the
// plug-in).
namespace hmi_one_key_entry {
inline constexpr size_t kX = 0;      // i32
inline constexpr size_t kY = 4;      // i32
inline constexpr size_t kType = 12;  // i32: 2 via point, 1 avoid point
inline constexpr size_t kName = 16;  // 8-bit text
inline constexpr size_t kNameSize = 256;
inline constexpr size_t kSize = 272;
inline constexpr size_t kListSize = kHmiOneKeyEntries * kSize;
}  // namespace hmi_one_key_entry

inline constexpr int32_t kHmiOneKeyViaType = 2;
inline constexpr int32_t kHmiOneKeyAvoidType = 1;

struct TmqHmiOneKeyPoint {
  int32_t x, y;
  int32_t type;
  char name[hmi_one_key_entry::kNameSize];  // always terminated
};

// The request of the plug-in state.
struct TmqHmiOneKeyRequest {
  int32_t preferenceCode;
  int32_t x, y;
  char name[hmi_one_key_entry::kNameSize];
  int32_t kind;
  uint8_t via[hmi_one_key_entry::kListSize];
  uint8_t avoid[hmi_one_key_entry::kListSize];
};

// The one-key fields of the command-and-radio state.
struct TmqHmiOneKeyState {
  uint16_t busy;
  uint16_t kind;
  uint16_t second;
  uint16_t progress;
  uint16_t showPosition;
};
TmqHmiOneKeyState& tmq_hmi_OneKeyState();

struct TmqHmiOneKeyServices {
  int (*enabled)();     // default: configuration word 1212
  int (*speakFirst)();  // default: configuration byte 1262
  const TmqHmiOneKeyRequest* (*request)();
  int (*currentPageName)(char* buffer, int size);
  void (*closePopups)();   // map tips off, a synthetic release through the popup filter
  void (*leaveHelp)();     // back to the settings' resource set, help flag cleared
  void (*restoreRoute)();  // the route saved before the avoid re-plan
  void (*clearPlanParts)(int mask);
  void (*clearAvoidedRoads)();
  void (*resetRoute)();         // reset the route and save the route parameters
  int (*backgroundPlanning)();  // the run state's byte
  void (*joinBackground)();     // wait for the background task, plan mode to route slot 23
  void (*clearBackgroundPlanning)();
  void (*setHomePageName)(const char* name);
  void (*home)();
  void (*redraw)(int force);
  void (*raiseWindow)();
  void (*speak)(int text, int priority);
  void (*wait)(int ms);
  void (*openPage)(const char* name);
  void (*startFromVehicle)();
  void (*setDestination)(int32_t x, int32_t y, const char* name);
  void (*addAvoidPoint)(const TmqHmiOneKeyPoint& point);
  void (*appendViaPoint)(const TmqHmiOneKeyPoint& point);
  int (*planRoute)(int kind, int flag, int mode);
  void (*setRoutePreference)(int preference);
  // A message box: kind, string number, time-out (0 none); timed boxes offer
  // closure avoidance, others one button that goes Back.
  void (*messageBox)(int kind, int text, int timeoutMs);
  int (*voicePlaying)();
  void (*recordCallingLayout)(const char* layout);
  void (*openBrowse)();  // the map browse page "B1"
};
TmqHmiOneKeyServices& tmq_hmi_OneKeyServices();
void tmq_hmi_ResetOneKey();

// Entry n of a 5-entry list; false outside the list.
bool tmq_hmi_ReadOneKeyEntry(const uint8_t* list, size_t length, int n, TmqHmiOneKeyPoint* out);
// The route preference of a request's code: 2 -> 2, 3 -> 8, 4 -> 16, else 1.
int tmq_hmi_OneKeyPreference(int32_t code);

// The window's handlers of the two messages (nothing without word 1212): 1 taken.
int tmq_hmi_OnOneKeyMessage(uint32_t message);
void tmq_hmi_PrepareOneKey();
void tmq_hmi_OnOneKeyService();
void tmq_hmi_OnOneKeyFailed();
void tmq_hmi_SetOneKeyProgress(int value);
void tmq_hmi_ShowOneKeyPosition();
// The destination point of the request for the map browse page; 0 without one.
int tmq_hmi_GetPluginPosition(int32_t* x, int32_t* y);
