// The dead-reckoning input side: the sensor box's serial port "COM1:" with
// its reader thread and its 500-ms poll, the hexadecimal frame log, and the
// heartbeat that has the engine run its positioning step once a second even
// without GPS fixes.
#pragma once

#include <cstdint>

#include "plugin/dead_reckoning/ins_frames.h"

namespace plat {
struct SerialPort;
}

inline constexpr char kInsPortName[] = "COM1:";
inline constexpr uint32_t kInsBaud = 115200;
inline constexpr uint32_t kMsgPositionStep = 1024 + 6;  // the engine's per-fix step

// The sink of the plug-in's engine tables: positioning, the main window, the
// locator's pulse-fault word.
TmqInsSink tmq_plugin_InsSink();

void tmq_plugin_StartIns();
void tmq_plugin_StopIns();
bool tmq_plugin_InsRunning();
plat::SerialPort* tmq_plugin_OpenInsPort();
int32_t tmq_plugin_WriteInsPort(plat::SerialPort* port, const uint8_t* data, int length);

// The frames found in a read buffer of `fill` bytes are fed to the decoder
// (and logged when asked); the bytes still waiting for the rest of a frame
// move to the buffer's start and their count is answered.
int tmq_plugin_TakeDrFrames(uint8_t* buffer, int fill, const TmqInsSink& sink, bool log);

// The frame log "<data root>\LOG\INS<utc>.txt": one line per frame.
void tmq_plugin_InsLogWrite(const uint8_t* frame, int length);
void tmq_plugin_CloseInsLog();

// The last fix time of "$FGDR" sentences (their time x 1000).
int32_t tmq_plugin_DrFixTime();
void tmq_plugin_SetDrFixTime(int32_t time);

void tmq_plugin_StartHeartbeat();
void tmq_plugin_StopHeartbeat();
bool tmq_plugin_HeartbeatRunning();
// The heartbeat's period: 1000 ms; tests shorten it (0 restores 1000 ms).
void tmq_plugin_SetHeartbeatPeriod(uint32_t ms);
