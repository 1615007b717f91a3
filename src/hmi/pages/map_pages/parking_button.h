// The map page's parking button: offered while the route's destination is
// near, car parks stand around it and the destination is no car park itself.
#pragma once

#include <cstdint>

// What the button's rule remembers of the destination it looked at last.
struct TmqParkingButtonState {
  int32_t parkingCount;   // car parks within a kilometre of the destination
  int32_t x, y;           // the destination the state was computed for
  uint8_t destIsCarPark;  // a car park stands at the destination itself
  uint8_t hideRequest;    // the button's showing time ran out
};

// The modules the rule asks; null words answer "none".
struct TmqParkingButtonServices {
  int32_t (*destination)(int32_t* point);                          // 0 with the route's destination
  int32_t (*countCarParks)(const int32_t* point, int32_t radius);  // car parks within radius metres
  int32_t (*routeStatus)();                                        // below 1: no route
  int32_t (*remainingDistance)();                                  // metres to the destination
  int32_t (*routeViewOn)();                                        // 1 while the map shows the route view
  int32_t (*highwayPanelCovers)();                                 // 1 while the highway panel's boards cover it
};

enum : int32_t { kTmqParkingLeave = -1, kTmqParkingHide = 0, kTmqParkingShow = 1 };

// The button's visibility on this refresh: hide, show, or leave it as it is.
int32_t tmq_hmi_ParkingButtonDecision(TmqParkingButtonState& state, const TmqParkingButtonServices& s);

TmqParkingButtonServices& tmq_hmi_ParkingButtonServices();
TmqParkingButtonState& tmq_hmi_ParkingButtonState();
// Joins the rule to the route, guidance, map and POI modules.
void tmq_hmi_JoinParkingButton();
// On every refresh of the map page: applies the rule to the widget.
void tmq_hmi_UpdateParkingButton(uint32_t widgetId);
// Start-up: shows the button when due and gives it 15 s before it hides.
void tmq_hmi_StartParkingButton();
