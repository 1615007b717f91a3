// GPS input of the plug-in: the serial reader thread with its read methods and
// raw log, the log-replay thread, and starting and stopping the GPS side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/plugin_records.h"

struct TmqHcLocApi;
struct TmqHcBaseApi;

inline constexpr int kSentenceBufferSize = 256;
inline constexpr char kDefaultGpsPort[] = "COM2:";
inline constexpr uint32_t kDefaultGpsBaud = 4800;
inline constexpr char kSirfResetSentence[] = "$PSRF104,0,0,0,96000,237759,922,12,4*2E\r\n";

// Table slots 7 and 8, and 5 (stop then start).
void tmq_plugin_StartGps();
void tmq_plugin_StopGps();
void tmq_plugin_Restart();
// Whether the reader thread runs (for the tests).
bool tmq_plugin_GpsReaderRunning();

// Opens the configured port with its line settings; null on failure.
plat::SerialPort* tmq_plugin_OpenGpsPort(const uint8_t* config);

// One cut of the ring from *pos: the sentence goes to out (256 bytes, always
// NUL-terminated) and its length is answered. *ended tells whether a newline
// followed it in the ring; *pos moves past it. 0 ends the cutting.
int tmq_plugin_SplitSentence(const uint8_t* ring, size_t size, size_t* pos, char* out, bool* ended);

// Cuts one read into sentences and hands each to the parser. data holds size
// bytes at the start of a ring of capacity bytes; an unfinished last sentence
// is moved to the ring's start and its length answered (the carry).
using TmqSentenceSink = void (*)(void* context, const char* sentence, int length);
int tmq_plugin_CutSentences(uint8_t* ring, size_t size, size_t capacity, TmqSentenceSink sink, void* context);

// What a GPS thread hands its sentences to, gathered at the thread's start.
struct TmqPluginFeed {
  TmqPluginReceiver* receiver = nullptr;
  TmqPluginWork* work = nullptr;
  const uint8_t* config = nullptr;
  TmqHcLocApi* loc = nullptr;
  TmqHcBaseApi* base = nullptr;
  void* window = nullptr;
  bool senderMode = false;
};
TmqPluginFeed tmq_plugin_Feed();
// One standard sentence to the parser (feed is a TmqPluginFeed); in sender
// mode under the position lock, dropped when the lock is not had in a second.
void tmq_plugin_FeedSentence(void* feed, const char* sentence, int length);

void tmq_plugin_StartLogReplay();
void tmq_plugin_StopLogReplay();
