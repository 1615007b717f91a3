// The command actions that reach the engine modules, and the join that puts
// the modules' operations into the services of the commands and the settings.
#pragma once

// Volume up (28), down (29), mute (30) and unmute (70): the volume range and
// step of the configuration, the voice module through the settings services,
// the settings saved. Returns 1.
int tmq_hmi_ExtVolume(int type);

// Type 57: the plan cleared, the settings reset (the configuration's reset
// selector) and every part of the parameter file saved. Returns 1.
int tmq_hmi_ExtResetSettings();

// Fills the words of the command and settings services that the map view,
// voice, route planning and positioning modules serve.
void tmq_hmi_JoinModules();
