// The words of the lane screenshot run (the service tools' unattended drive
// of the saved routes, photographed at each junction view with lanes): the
// voice module, the route-scheme store, route planning, the simulated drive
// and the map page's layers.
#pragma once

// Fills the run's words that are still empty.
void tmq_hmi_JoinLaneTestServices();
