// The hook table (HMI data block 9) as the plug-in fills it.
#pragma once

#include <cstdint>

using TmqFn = void (*)();

inline constexpr int kPluginHookSlots = 117;
inline constexpr int kPluginHookLastWritten = 73;

// The bottom bar's GPS icons and their pictures.
namespace gps_icons {
inline constexpr uint32_t kButtonId = 2012012;  // "btnGpsSignal"
inline constexpr uint32_t kImageId = 2012092;   // "imgGpsSignal"
inline constexpr uint32_t kSimulatedButton = 40320, kSimulatedImage = 44990;
inline constexpr uint32_t kReckonedButton = 60280, kReckonedImage = 60290;
inline constexpr uint32_t kNoFixButton = 40320, kNoFixImage = 44980;
inline constexpr uint32_t kFixButton = 40310, kFixImage = 44970;
}  // namespace gps_icons

// The input record (entry 7 of the HMI state) as the keyword hook reads it.
namespace keyword_input {
inline constexpr int kTyping = 2;  // byte: 1 while the keyword box takes text
inline constexpr int kText = 16;   // UTF-16, zero-terminated
inline constexpr int kStateEntry = 7;
inline constexpr char16_t kHiddenCode[] = u"914702";
}  // namespace keyword_input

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
intptr_t tmq_plugin_CanQuit(void* table);
intptr_t tmq_plugin_OnStartupResources(char* name);
intptr_t tmq_plugin_OnLoadLayers(void* a, void* b, void* layouts);
intptr_t tmq_plugin_OnLoadMainResources(void* a, void* resources);
// Slot 23, on every drawn map frame (seven drawing values): draws the
// dead-reckoning report; answers -1, so the engine goes on with the frame.
intptr_t tmq_plugin_OnDrReport(void* surface, void* data, int32_t size, void* target, int32_t x, int32_t y, int32_t z);
// Slot 22: the GPS icons of the map page's bottom bar ("btnGpsSignal",
// "imgGpsSignal") by the navigation state, dead reckoning and the fix;
// answers 0. mapOps is a table of the map-view operations (null: the map
// module's own table); the other two words are not used.
intptr_t tmq_plugin_UpdateGpsIcons(const TmqFn* mapOps, intptr_t unused, void* table);
// Slot 24: the hidden keyword code typed on page "S1" switches the
// dead-reckoning report on or off (answers 0); otherwise -1. The arguments
// are not used: the typed text is read from the HMI state's input record.
intptr_t tmq_plugin_OnKeywordHook(void* page, void* operations, intptr_t a, intptr_t b);
// Slot 3: writes the background byte (0 in front, 1 behind); answers 0, or
// -1 where the build leaves the last test to the engine.
intptr_t tmq_plugin_IsBackground(uint8_t* out);
