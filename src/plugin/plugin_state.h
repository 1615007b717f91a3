// The plug-in state block (HMI data block 12): one zero-filled allocation that
// the head-unit plug-in makes at its start and hangs on the context. It begins
// with pointers to its parts; the engine reads the plug-in's operation table
// and the volume word of its voice record through them.
#pragma once

#include <cstdint>

using TmqPluginFn = void (*)();

// The plug-in's table of nine operations (100 bytes on the unit).
enum TmqPluginOperation : int {
  TMQ_PLUGIN_OP_BUILD_STAMP = 0,
  TMQ_PLUGIN_OP_INTERFACE_VERSION = 1,
  TMQ_PLUGIN_OP_PROGRESS = 2,  // (step, context, value) during the start-up
  TMQ_PLUGIN_OP_START = 3,     // life-cycle stage 19
  TMQ_PLUGIN_OP_STOP = 4,      // life-cycle stage 21
  TMQ_PLUGIN_OP_RESTART = 5,
  TMQ_PLUGIN_OP_CHECK_CARD = 6,
  TMQ_PLUGIN_OP_START_GPS = 7,
  TMQ_PLUGIN_OP_STOP_GPS = 8,
  TMQ_PLUGIN_OP_COUNT = 9,
};

struct TmqPluginTable {
  TmqPluginFn op[TMQ_PLUGIN_OP_COUNT];
  uint32_t reserved[16];
};

// The voice record, as far as the engine uses it: the engine keeps the voice
// module's volume here from the last loads of the start-up until the stop.
struct TmqPluginVoice {
  uint32_t duration;
  uint32_t startTick;
  uint8_t playing, deviceOpen, stopRequest, watcherState, lastNotice, softwareVolumeOff;
  uint32_t startMessage, endMessage;
  uint32_t volumeCap, volumeFloor;
  double floorFactor;
  uint32_t volume;
};

// The head of the block: pointers to its parts (any may be null).
struct TmqPluginState {
  void* work;
  void* receiver;
  TmqPluginVoice* voice;
  TmqPluginTable* table;
  void* page;
  uint8_t* flags;
  // The plug-in's position-source mode (the thousands digit of its setting
  // word): with 3 its reader runs on across the engine's stops, and the map
  // page hands the planner's route kind back instead of clearing the plan.
  int32_t mode;
  uint8_t reserved[60];
};

// An operation of the plug-in's table, or null (no block, no table, empty slot
// or a slot outside the table).
TmqPluginFn tmq_plugin_StateOperation(const void* state, int slot);
// The voice record's volume word, or null without one.
uint32_t* tmq_plugin_StateVolume(void* state);
