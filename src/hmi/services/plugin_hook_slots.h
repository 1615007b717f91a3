// Fills the HMI's service words that ask the head-unit plug-in's hook table
// first (words already filled are kept).
#pragma once

void tmq_hmi_FillPluginHookSlots();
