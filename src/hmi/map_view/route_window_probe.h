// A scripted run's route window pictures through the map module (the probe
// route_window of a scripted run).
#pragma once

void tmq_hmi_InstallRouteWindowProbe();
