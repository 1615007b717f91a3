// The demonstration menus' buttons: fixed drives between two named points in
// a few cities (page A6, in 2-D or 3-D) and fixed 3-D views of buildings
// (page B0 centred on the building).
#pragma once

#include <cstdint>

struct TmqDemoRoute {
  const char* button;
  int32_t start[2];
  const char16_t* startName;
  int32_t destination[2];
  const char16_t* destinationName;
  bool threeD;
};
struct TmqBuildingView {
  const char* button;
  int32_t position[2];
  int32_t city;
  int32_t building;
};

// The row of a demo-route button (as many bytes compared as the name has), or null.
const TmqDemoRoute* tmq_hmi_FindDemoRoute(const char* button);
// The row of a 3-D building button, or null.
const TmqBuildingView* tmq_hmi_FindBuildingView(const char* button);

// What the demo command drives; a null word is skipped (a null page opener answers -1).
struct TmqDemoServices {
  int (*openPage)(const char* page);  // the page manager's result of opening the page with its handlers
  int32_t (*buildingAngle)();         // the 3-D configuration's view angle for page B0
  // Plug-in hook 30: the building view (building, city, the 3-D parameter area, position).
  void (*buildingHook)(int32_t building, int32_t city, int32_t* area, const int32_t position[2]);
};
TmqDemoServices& tmq_hmi_DemoServices();

// What page B0 takes over from the command.
struct TmqDemoPageState {
  int16_t viewAngle;  // added to the map's rotation by page B0
  int32_t takeOver[2];
  int32_t threeDArea[8];
};
TmqDemoPageState& tmq_hmi_DemoPageState();

// Result when an "A6" name matches no demo route.
inline constexpr int kHmiDemoUnknown = -1;
int tmq_hmi_StartDemoRoute(const char* buttonName);
