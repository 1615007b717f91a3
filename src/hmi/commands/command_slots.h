// Fills the external commands' words for the user camera and the nearby
// search (words already filled are kept).
#pragma once

void tmq_hmi_FillCommandSlots();
