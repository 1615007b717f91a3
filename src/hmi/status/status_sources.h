// The join of the status export to the engine's modules.
#pragma once

// Puts the reading of guidance, positioning, the map view and the settings
// into the status services' collect word.
void tmq_hmi_JoinStatusSources();
