// Log replay: the recorded logs of the data root's "GPS_LOG" folder played
// line by line into the sentence parser, over and over until the GPS side stops.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/port_api.h"
#include "core/startup/host_app.h"
#include "platform/file.h"
#include "plugin/gps_input.h"
#include "plugin/plugin_access.h"
#include "plugin/position_sender.h"
#include "plugin/sentence_parser.h"

namespace {

constexpr uint32_t kSentencePauseMs = 100;
constexpr uint32_t kOwnSentencePauseMs = 400;
constexpr uint32_t kRoundPauseMs = 5000;
constexpr uint32_t kLockWaitMs = 1000;

bool stopping(const TmqPluginReceiver* r) { return r->stop.load() != 0; }

struct Replay {
  TmqPluginReceiver* r;
  TmqPluginWork* work;
  const uint8_t* config;
  TmqHcLocApi* loc;
  TmqHcBaseApi* base;
  void* window;
  bool senderMode;
};

void play_line(Replay& p, int length) {
  const char* line = reinterpret_cast<const char*>(p.r->data);
  if (line[0] == '$') {
    if (p.senderMode) {
      if (p.work && tmq_plugin_TakeLock(p.work->positionLock, kLockWaitMs)) {
        tmq_plugin_ParseSentence(line, length, p.loc, p.r, p.base, p.window, p.config);
        tmq_plugin_ReleaseLock(p.work->positionLock);
      }
    } else {
      tmq_plugin_ParseSentence(line, length, p.loc, p.r, p.base, p.window, p.config);
    }
    tmq_plugin_Pause(kSentencePauseMs);
  } else if (line[0] == '#') {
    tmq_plugin_OnSentence(line, length, p.loc, p.r, p.base, p.window, p.config);
    if (p.senderMode)
      tmq_plugin_OnSentenceFiltered(line, length, p.loc, p.r, p.base, p.window, p.config);
    else
      tmq_plugin_OnSentence(line, length, p.loc, p.r, p.base, p.window, p.config);
    tmq_plugin_Pause(kOwnSentencePauseMs);
  }
}

// Plays one file: bytes into the ring up to a newline or a full ring.
void play_file(Replay& p, const std::string& path) {
  FILE* f = plat::file_open(path.c_str(), "rb");
  if (!f) return;
  const int capacity = p.r->capacity;
  int length = 0;
  std::memset(p.r->data, 0, static_cast<size_t>(capacity));
  for (int c = std::fgetc(f); c != EOF && !stopping(p.r); c = std::fgetc(f)) {
    p.r->data[length++] = static_cast<uint8_t>(c);
    if (c == '\n' || length >= capacity - 1) {
      play_line(p, length);
      length = 0;
      std::memset(p.r->data, 0, static_cast<size_t>(capacity));
    }
  }
  if (length > 0 && !stopping(p.r)) play_line(p, length);
  std::memset(p.r->data, 0, static_cast<size_t>(capacity));
  std::fclose(f);
}

uint32_t replay_thread(void*) {
  TmqPluginReceiver* r = tmq_plugin_Receiver();
  TmqPortApi* port = tmq_plugin_PortApi();
  if (!r) return 0;
  Replay p{};
  p.r = r;
  p.work = tmq_plugin_Work();
  p.config = tmq_plugin_Config();
  p.loc = tmq_plugin_LocApi();
  p.base = static_cast<TmqHcBaseApi*>(tmq_plugin_GetInterface(TMQ_ID_BASE));
  auto* host = static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP));
  p.window = host && host->getMainWindow ? host->getMainWindow() : nullptr;
  p.senderMode = tmq_plugin_SenderMode(p.config);
  const std::string folder =
      tmq_plugin_ConfigText(p.config, plugin_cfg::kDataRoot, plugin_cfg::kDataRootSize) + "\\GPS_LOG\\";
  while (!stopping(r)) {
    for (const plat::FindData& file : plat::list_directory((folder + "*.*").c_str())) {
      if (stopping(r)) break;
      if (file.attributes & plat::kAttributeDirectory) continue;
      play_file(p, folder + file.name);
    }
    if (stopping(r)) break;
    if (p.senderMode && r->position) {
      // The next round starts from no position.
      TmqGpsFix fix;
      std::memcpy(&fix, r->position->payload, sizeof fix);
      fix.x = 0;
      fix.y = 0;
      std::memcpy(r->position->payload, &fix, sizeof fix);
    }
    if (!tmq_plugin_Pause(kRoundPauseMs)) break;
    if (p.senderMode) tmq_plugin_RestartSendThread();
  }
  if (port && port->setEvent && r->replayEnd) port->setEvent(r->replayEnd);
  return 0;
}

}  // namespace

void tmq_plugin_StartLogReplay() {
  TmqPluginReceiver* r = tmq_plugin_Receiver();
  TmqPortApi* port = tmq_plugin_PortApi();
  if (!r || !port || !port->createThread || !port->createEvent || r->replayThread) return;
  r->replayEnd = port->createEvent(0, 1);
  if (r->replayEnd && port->resetEvent) port->resetEvent(r->replayEnd);
  r->replayThread = port->createThread(replay_thread, nullptr);
  if (!r->replayThread && r->replayEnd) {
    port->closeEvent(r->replayEnd);
    r->replayEnd = nullptr;
  }
}

void tmq_plugin_StopLogReplay() {
  TmqPluginReceiver* r = tmq_plugin_Receiver();
  TmqPortApi* port = tmq_plugin_PortApi();
  if (!r || !port || !r->replayThread) return;
  if (r->replayEnd) port->wait(r->replayEnd, 0xFFFFFFFFu);
  // The thread itself is waited for too, so nothing of it runs once the
  // plug-in is unloaded.
  port->wait(r->replayThread, 0xFFFFFFFFu);
  if (r->replayEnd) port->closeEvent(r->replayEnd);
  port->closeThread(r->replayThread);
  r->replayEnd = nullptr;
  r->replayThread = nullptr;
}
