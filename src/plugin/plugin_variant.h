// The head-unit families the plug-in is built for. One source makes every
// build; each build's differences are one constant record, chosen when the
// library is compiled (TMQ_PLUGIN_VARIANT) and read by the code at the few
// places where the families differ.
#pragma once

#include <cstdint>

enum class TmqPluginVariantKind : int {
  kDeadReckoning = 0,  // VarnothSCH with the inertial sensor box
  kG005 = 1,           // V5D004G005SCH
  kG002 = 2,           // V5D001G002SCH
  kPlain = 3,          // VarnothSCH without dead reckoning
};
inline constexpr int kPluginVariantCount = 4;

// Where a build keeps the head unit's top-most flag.
enum class TmqTopmostStore : int {
  kNone = 0,        // not kept: the engine tests the background itself
  kDrGlobal = 1,    // the dead-reckoning side's word, with its own message handler
  kFlagByte5 = 2,   // byte 5 of the flag block, with the family's own handler
};

struct TmqPluginVariant {
  TmqPluginVariantKind kind;
  const char* libraryName;          // the file name the engine loads
  const char* buildStamp;           // table slot 0
  bool sensorQueue;                 // stage 6: create flag 0x200000
  bool foregroundAtCoreReady;       // stage 18: main window to the front
  bool setHostInputParams;          // stage 20: host input pause 5, stroke wait 500
  bool drPageAdditions;             // dead-reckoning menu and map additions
  const char16_t* dayNightMessage;  // registered day/night message
  bool muteFromRegistry;            // start: mute from the registry
  bool dayNightFromRegistry;        // start: day/night from the registry
  bool pageOp35AtStart;             // start: page manager operation 35 with 0
  bool deadReckoning;               // dead-reckoning start/stop, sensors, "$FGDR", locator
  bool keysToPlugin;                // hardware keys become plug-in commands
  TmqTopmostStore topmost;          // top-most flag and its message handler
  bool variantCheckClearsSettings5; // hook 15 also clears settings byte 5
  bool drHooks;                     // hooks 22, 24, 41 and the drawing hook 23
  bool stepAfterEveryPush;          // message 1030 after every push (else replay only)
  bool cardPauseByTensDigit;        // card re-probe pause 1 s + tens digit s (else 200 ms)
};

// The record this library was built with.
const TmqPluginVariant& tmq_plugin_Variant();
// The record of a family (every build carries all four, for its tests).
const TmqPluginVariant& tmq_plugin_VariantOf(TmqPluginVariantKind kind);

// The pause before a removed card is probed again, for a setting word.
uint32_t tmq_plugin_CardReprobePauseMs(const TmqPluginVariant& variant, int32_t settingWord);
// Whether the dead-reckoning locator goes to the resident flash before the
// exit after a storage-card loss.
bool tmq_plugin_SavesLocatorOnCardLoss(const TmqPluginVariant& variant);
// The time-out of message 1030 after a position push, or 0 when this push
// sends none; protocolFlags is configuration byte 1277.
uint32_t tmq_plugin_PositionStepTimeoutMs(const TmqPluginVariant& variant, int inputMode, uint8_t protocolFlags);
