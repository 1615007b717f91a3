// The command actions over the user's places: the often-used places and
// history points the lists and replies name, and storing home or office.
#pragma once

#include <cstdint>

// Type 96: selector 0 home from the map's position, 1 home from the route's
// destination, 2 and 3 the office likewise. 1 stored; 0 for another
// selector, without a route for 1 and 3, or when the store refuses.
int tmq_hmi_ExtSetHomeOffice(int selector);

// What type 96 asks of the map view, the POI search and route planning; the
// join fills them from the modules.
struct TmqHmiPlaceServices {
  int (*vehiclePosition)(int32_t* x, int32_t* y);
  int (*describePlace)(int32_t x, int32_t y, char16_t* name, int units);       // road or place name
  int (*routeDestination)(int32_t* x, int32_t* y, char16_t* name, int units);  // 0 when a route has one
  int (*eventHook)(int a, int b);
};
TmqHmiPlaceServices& tmq_hmi_PlaceServices();

// Puts the stores of often-used places and history points into the reply
// services, and the map view and route planning into the place services.
void tmq_hmi_JoinPlaceStores();
