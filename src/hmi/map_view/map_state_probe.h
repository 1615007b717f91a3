// A scripted run's switch of the map's renderer through the map-state record
// (the probe map_render_mode of a scripted run).
#pragma once

void tmq_hmi_InstallMapStateProbe();
