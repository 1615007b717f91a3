// The plug-in's road to the engine: the context handed to its Init, the
// interface tables and HMI data blocks reached through it, the configuration
// fields it reads, and small shared helpers of its threads.
#pragma once

#include <cstdint>
#include <string>

#include "platform/handle.h"
#include "plugin/plugin_records.h"

struct TmqContext;
struct TmqPortApi;
struct TmqHcLocApi;

void tmq_plugin_SetContext(TmqContext* context);
TmqContext* tmq_plugin_GetContext();
// The interface table registered under id, or null.
void* tmq_plugin_GetInterface(int id);
// HMI data block n (12: the plug-in state), or null.
void* tmq_plugin_GetBlock(int number);
TmqPortApi* tmq_plugin_PortApi();
TmqHcLocApi* tmq_plugin_LocApi();

// The plug-in state and its parts; null before Init or after Uninit.
TmqPluginState* tmq_plugin_State();
TmqPluginReceiver* tmq_plugin_Receiver();
TmqPluginWork* tmq_plugin_Work();
uint8_t* tmq_plugin_Flags();

// Configuration fields (HMI block 1), read bounds-checked; 0 without a record.
uint8_t tmq_plugin_ConfigU8(const uint8_t* config, int at);
uint16_t tmq_plugin_ConfigU16(const uint8_t* config, int at);
int32_t tmq_plugin_ConfigI32(const uint8_t* config, int at);
// A text field of at most size bytes, cut at its first NUL.
std::string tmq_plugin_ConfigText(const uint8_t* config, int at, int size);
const uint8_t* tmq_plugin_Config();
// Entry n of the HMI state (block 3) of the engine, or of `state` when given; null without it.
uint8_t* tmq_plugin_StateEntry(int entry, void* state = nullptr);
// The settings record (HMI block 3, entry 0), or null.
const uint8_t* tmq_plugin_Settings();
// The map page has come up: the run-state record (entry 10) says so.
bool tmq_plugin_MapPageUp();

// The engine's parameter save (HMI service slot 30) with its part bits; -1
// when the engine offers none.
inline constexpr int kServiceSlotSaveNaviParams = 30;
inline constexpr uint32_t kSaveAllParamParts = 0xFFFF;
int tmq_plugin_SaveNaviParams(uint32_t parts);

// Thousands digit of the setting word.
int tmq_plugin_GetPositionSource();
// Sender mode: protocol flags with units digit 1 and tens digit not 1.
bool tmq_plugin_SenderMode(const uint8_t* config);
// Positions are handed over by the parser itself: units digit 0 or tens digit 1.
bool tmq_plugin_ParserHandsOver(const uint8_t* config);

// The debug log sink: writes nothing, answers its format.
const char* tmq_plugin_Log(const char* format, ...);

// The position lock (a binary semaphore): taken within ms, or false.
bool tmq_plugin_TakeLock(TmqPluginHandle lock, uint32_t ms);
void tmq_plugin_ReleaseLock(TmqPluginHandle lock);

// Sleeps up to ms in short steps; returns early (false) once the stop word of
// the receive record is set.
bool tmq_plugin_Pause(uint32_t ms);

// Waits for a plug-in thread to end and closes its handle. The plug-in's GPS
// reader and heartbeat send position steps to the main window's thread, which
// is the thread that stops them: while waiting, messages sent to this thread
// are delivered (nothing posted is taken), so a send under way ends at once
// instead of at its time-out. Null handles are skipped.
void tmq_plugin_JoinThread(plat::Handle& thread);
// True while tmq_plugin_JoinThread waits: a position step delivered then is
// answered without running, since the engine may be shutting down.
bool tmq_plugin_JoiningThreads();
