// The one-key service's join to the engine modules, the page manager, the main
// window and the head-unit plug-in's parsed request.
#pragma once

// Fills the one-key service's words (all but the help layer's exit).
void tmq_hmi_JoinOneKey();
