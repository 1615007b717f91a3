// The head-unit plug-in's own records inside its state block (HMI data block
// 12): the GPS receive record, the work record and the flag block, the
// configuration fields the plug-in reads, and the layout of the one allocation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "loc/gps_records.h"
#include "plugin/plugin_state.h"

using TmqPluginHandle = void*;  // a platform object (thread, event)

namespace plat {
struct SerialPort;
}

// Configuration fields read by the plug-in (HMI block 1, TmqHmiConfig).
namespace plugin_cfg {
inline constexpr int kScreenWidth = 0;     // u16
inline constexpr int kScreenHeight = 2;    // u16
inline constexpr int kSettingWord = 4;     // i32; thousands digit: position source
inline constexpr int kGpsInputMode = 198;  // u8: 1 log replay, 2 raw log, other serial
inline constexpr int kPortDigits = 199;    // u8: units read method, tens reset, hundreds ring KiB
inline constexpr int kPortName = 200;      // char[8]
inline constexpr int kPortNameSize = 8;
inline constexpr int kBaudRate = 208;       // u32; 0 = 4800
// u8: the receiver's sentences (kReceiver... below). The record leaves its
// place open; it sits in a byte of the GPS fields no other field uses.
inline constexpr int kReceiverMode = 212;
inline constexpr int kSatSystemMode = 213;  // u8: 0 GPS, 1 automatic, 2 the user's choice
inline constexpr int kVoiceMode = 368;      // i32
inline constexpr int kDataRoot = 896;       // char[128]
inline constexpr int kDataRootSize = 128;
inline constexpr int kHeadUnitDayNight = 1123;  // u8
inline constexpr int kProtocolEnable = 1212;    // u16
inline constexpr int kProtocolCode = 1214;      // u16
inline constexpr int kProtocolFlags = 1277;     // u8: units 1 sender mode unless tens 1; tens positions per step
// The prompt playback options. The record leaves their places open; they sit
// in bytes no other field uses.
inline constexpr int kVoiceLock = 1280;           // u8: the voice lock around playback and the end watcher
inline constexpr int kVoiceCloseAfter = 1281;     // u8: the wave-out devices closed when a prompt ends
inline constexpr int kVoiceEndDetection = 1282;   // u8: 1 an end-watcher thread, 2 a timer
inline constexpr int kVoicePlayback = 1283;       // u8: 1 prompts on device A (sounds from memory)
inline constexpr int kVoicePlayingFlag = 1284;    // u8: 1 "still playing" from the playing flag
inline constexpr int kVoiceTestDump = 1285;       // u8: every prompt also written to a file
inline constexpr int kVoiceDelayBefore = 1286;    // u16: ms before playing
inline constexpr int kVoiceDelayEnd = 1288;       // u16: ms before the end notice
inline constexpr int kVoiceExtra = 1290;          // u16: ms added to a prompt's duration
inline constexpr int kVoiceNoticeMessage = 1292;  // i32: 0 the registered notices, else the message posted
inline constexpr int kVoiceNoticeStart = 1296;    // i32: lParam of the start notice
inline constexpr int kVoiceNoticeEnd = 1300;      // i32: lParam of the end notice
inline constexpr int kVoicePadding = 1304;        // i32: units the kind, tens and up 10,240-byte blocks
inline constexpr int kVoiceNoticeWindow = 1308;   // char16[32]: class or title of the notices' window
inline constexpr int kVoiceNoticeWindowChars = 32;
inline constexpr int kProgramRoot = 640;          // char[128]: the folder of the resource files
inline constexpr int kRecordSize = 1648;
}  // namespace plugin_cfg

// The settings record (TmqHmiSettings, entry 0 of HMI block 3) as the plug-in reads it.
namespace plugin_set {
inline constexpr int kRecordSize = 6464;
inline constexpr int kSatelliteChoice = 2154;  // u8: the user's system, 0 GPS, 1 BeiDou, 2 both
}  // namespace plugin_set

// GPS input modes (configuration byte 198).
inline constexpr uint8_t kGpsInputSerial = 0;
inline constexpr uint8_t kGpsInputReplay = 1;
inline constexpr uint8_t kGpsInputRawLog = 2;

// Receiver modes of the sentence parser.
inline constexpr uint8_t kReceiverUsedFromGsa = 1;
inline constexpr uint8_t kReceiverMixedGsv = 7;
inline constexpr uint8_t kReceiverNoGsv = 10;

// Header words of a satellite view (TmqSatBlock) as the plug-in fills it.
inline constexpr int kSatWordGpsInView = 2;
inline constexpr int kSatWordGpsInUse = 4;
inline constexpr int kSatWordBdInView = 5;
inline constexpr int kSatWordBdInUse = 7;
inline constexpr int kSatListGps = 0;     // entries 0..15
inline constexpr int kSatListBeidou = 1;  // entries 16..31
inline constexpr int kSatListSize = 16;
inline constexpr int kSatUsedMax = 32;

// Positioning systems of a hand-over.
inline constexpr uint8_t kSystemGps = 0;
inline constexpr uint8_t kSystemBeidou = 1;
inline constexpr uint8_t kSystemBoth = 2;

// The GPS receive record.
struct TmqPluginReceiver {
  uint8_t* data = nullptr;                 // the receive ring
  int16_t capacity = 0;                    // ring capacity in bytes
  std::atomic<uint16_t> stop{0};           // 1: the GPS side is asked to stop
  TmqPluginHandle replayThread = nullptr;  // log-replay thread
  TmqPluginHandle replayEnd = nullptr;     // set by the replay thread when it ends
  std::atomic<int32_t> source{0};          // kind of position last handed over (0 GPS)
  // Sentence parser state.
  uint8_t viewFinished = 0;  // the live view was trimmed and counted
  uint8_t system = 0;        // positioning system of the last hand-over
  int16_t usedCount = 0;     // satellites of the last GSA sentence
  int16_t used[kSatUsedMax] = {};
  int32_t lastFixTime = 0;                       // UTC time (hhmmss) of the last GGA
  TmqSatBlock* satellites = nullptr;             // the live satellite view
  TmqLocInput* position = nullptr;               // the shared current position
  std::atomic<plat::SerialPort*> port{nullptr};  // the open GPS port, null when closed
};

// The work record.
struct TmqPluginWork {
  uint32_t reserved0 = 0;
  uint32_t dayNightMessage = 0;
  char requestText[512] = {};
  uint8_t request[2996] = {};
  int32_t pttFlag = 0;
  uint32_t consoleMessage = 0;
  // The storage-card watch (card_watch.h); its thread and the UI thread share these.
  std::atomic<int32_t> cardLostCount{0};  // above 0 while the card is gone
  std::atomic<int32_t> demoState{0};      // 1 a simulated drive paused by the loss, 2 it was paused before
  std::atomic<TmqPluginHandle> watcherQueue{nullptr};
  std::atomic<int32_t> watcherStop{0};  // 0 run, 1 stop asked, 2 stopped
  double storedPoint[2] = {};
  int32_t storedPreference = 0;
  int32_t requestCode = 0;                 // result of the last request's parse
  std::atomic<int32_t> requestPending{0};  // 1 from the intake until the hand-over
  int32_t signalWord = 0;                  // never written
  std::atomic<int32_t> positionsPerStep{0};
  TmqPluginHandle inertialThreads[2] = {};
  TmqPluginHandle positionLock = nullptr;  // binary semaphore over the shared position
  TmqPluginHandle senderThread = nullptr;
  std::atomic<int32_t> newData{0};
  TmqSatBlock staging = {};  // satellite view being parsed from GSV sentences
  uint32_t rmcSeen = 0;
  int32_t lastX = 0, lastY = 0, lastAngle = 0, lastTime = 0;  // last handed-over position
  uint8_t* patchTable = nullptr;
  int32_t patchCount = 0;
};

// Single-byte flags of the flag block (saved by the engine as "CustomParams").
inline constexpr int kPluginFlagBytes = 1024;
inline constexpr int kFlagDrConfirmPage = 0;
inline constexpr int kFlagDayNightBefore = 1;
inline constexpr int kFlagForeground = 2;
inline constexpr int kFlagDeadReckoning = 3;
inline constexpr int kFlagZoom = 4;
inline constexpr int kFlagTopmost = 5;  // the head unit's top-most flag, where a build keeps it here
inline constexpr int kFlagReturnTrip = 6;
inline constexpr int kFlagNoPrompt = 7;  // the start page's "cbNoPrompt"
inline constexpr int kFlagVoiceOff = 10;  // 16-bit word at bytes 10..11

// The page block: a copy of the page descriptor whose handlers the plug-in wraps.
inline constexpr size_t kPluginPageBlockSize = 44;

// Patches of prompt texts ("patches.ver"): 50 entries of a name and a value.
inline constexpr int kPatchEntries = 50;
inline constexpr int kPatchEntrySize = 256;
inline constexpr int kPatchHalfSize = 128;
inline constexpr size_t kPatchTableSize = 25600;

// Ring capacity from the port digits: 1,024 bytes per hundred, 1,024 for none.
inline int tmq_plugin_RingCapacity(uint8_t portDigits) {
  const int hundreds = portDigits / 100;
  return hundreds == 0 ? 1024 : 1024 * hundreds;
}

// The one allocation: head, receiver, ring, live view, position, table,
// voice, work, page block, flags; each part aligned for its members.
struct TmqPluginLayout {
  size_t receiver, ring, satellites, position, table, voice, work, page, flags, size;
};
TmqPluginLayout tmq_plugin_Layout(int ringCapacity);
