// The hook table (HMI data block 9) as the plug-in fills it.
#pragma once

#include <cstdint>

inline constexpr int kPluginHookSlots = 117;
inline constexpr int kPluginHookLastWritten = 73;

// Writes slots 0 to 73 (not 51) of block 9; the rest stay null.
void tmq_plugin_InstallHooks();

// The hooks with behaviour of their own.
intptr_t tmq_plugin_EmptyHook();
intptr_t tmq_plugin_AnswerZero();
intptr_t tmq_plugin_ReturnArgument(intptr_t argument);
intptr_t tmq_plugin_OnSetTime(const void* time);
intptr_t tmq_plugin_OnNaviEvent(int type);
intptr_t tmq_plugin_OnSettingChanged(int widgetId);
intptr_t tmq_plugin_OnHmiEvent(int type);
intptr_t tmq_plugin_OnSaveParams(int partFlags);
intptr_t tmq_plugin_OnPositionEvent(const void* sentence, int flags, int* result);
intptr_t tmq_plugin_OnReplan(int a, int b, int c);
intptr_t tmq_plugin_OnStartupResources(char* name);
intptr_t tmq_plugin_OnLoadLayers(void* a, void* b, void* layouts);
intptr_t tmq_plugin_OnLoadMainResources(void* a, void* resources);
intptr_t tmq_plugin_OnDrReport();
// Slot 3: writes the background byte (0 in front, 1 behind); answers 0, or
// -1 where the build leaves the last test to the engine.
intptr_t tmq_plugin_IsBackground(uint8_t* out);
