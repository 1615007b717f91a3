// Log replay: the recorded logs of the data root's "GPS_LOG" folder played
// line by line into the sentence parser, over and over until the GPS side stops.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/port_api.h"
#include "core/startup.h"
#include "platform/file.h"
#include "plugin/gps_input.h"
#include "plugin/plugin_access.h"
#include "plugin/position_sender.h"
#include "plugin/sentence_parser.h"

namespace {

constexpr uint32_t kSentencePauseMs = 100;
constexpr uint32_t kOwnSentencePauseMs = 400;
constexpr uint32_t kRoundPauseMs = 5000;

bool stopping(const TmqPluginReceiver* r) { return r->stop.load() != 0; }

// The first byte decides: '$' goes through tmq_plugin_FeedSentence, '#' straight to the sentence
// handlers, and a line that starts otherwise is passed over without a pause.
void play_line(TmqPluginFeed& p, int length) {
  const char* line = reinterpret_cast<const char*>(p.receiver->data);
  if (line[0] == '$') {
    tmq_plugin_FeedSentence(&p, line, length);
    tmq_plugin_Pause(kSentencePauseMs);
  } else if (line[0] == '#') {
    tmq_plugin_OnSentence(line, length, p.loc, p.receiver, p.base, p.window, p.config);
    if (p.senderMode)
      tmq_plugin_OnSentenceFiltered(line, length, p.loc, p.receiver, p.base, p.window, p.config);
    else
      tmq_plugin_OnSentence(line, length, p.loc, p.receiver, p.base, p.window, p.config);
    tmq_plugin_Pause(kOwnSentencePauseMs);
  }
}

// Plays one file: bytes into the ring up to a newline or a full ring.
void play_file(TmqPluginFeed& p, const std::string& path) {
  FILE* f = plat::file_open(path.c_str(), "rb");
  if (!f) return;
  const int capacity = p.receiver->capacity;
  int length = 0;
  std::memset(p.receiver->data, 0, static_cast<size_t>(capacity));
  for (int c = std::fgetc(f); c != EOF && !stopping(p.receiver); c = std::fgetc(f)) {
    p.receiver->data[length++] = static_cast<uint8_t>(c);
    // Stopping at capacity - 1 leaves a zero after the text. A longer line is played in pieces,
    // and a piece that does not begin with '$' or '#' is ignored.
    if (c == '\n' || length >= capacity - 1) {
      play_line(p, length);
      length = 0;
      std::memset(p.receiver->data, 0, static_cast<size_t>(capacity));
    }
  }
  // A last line without a newline is played too.
  if (length > 0 && !stopping(p.receiver)) play_line(p, length);
  std::memset(p.receiver->data, 0, static_cast<size_t>(capacity));
  std::fclose(f);
}

uint32_t replay_thread(void*) {
  TmqPluginReceiver* r = tmq_plugin_Receiver();
  TmqPortApi* port = tmq_plugin_PortApi();
  if (!r) return 0;
  TmqPluginFeed p = tmq_plugin_Feed();
  const std::string folder =
      tmq_plugin_ConfigText(p.config, plugin_cfg::kDataRoot, plugin_cfg::kDataRootSize) + "\\GPS_LOG\\";
  while (!stopping(r)) {
    // The folder is listed anew each round, so logs added meanwhile are played in the next one.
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
  // Both ways out of the loop come here, and tmq_plugin_StopLogReplay waits for this event without
  // a time limit.
  if (port && port->setEvent && r->replayEnd) port->setEvent(r->replayEnd);
  return 0;
}

}  // namespace

void tmq_plugin_StartLogReplay() {
  TmqPluginReceiver* r = tmq_plugin_Receiver();
  TmqPortApi* port = tmq_plugin_PortApi();
  // A thread handle still set means a replay has not been stopped yet, so a second start does
  // nothing.
  if (!r || !port || !port->createThread || !port->createEvent || r->replayThread) return;
  // The event has to exist before the thread, which signals it as its last step.
  r->replayEnd = port->createEvent(0, 1);
  if (r->replayEnd && port->resetEvent) port->resetEvent(r->replayEnd);
  r->replayThread = port->createThread(replay_thread, nullptr);
  // Without a thread nobody would signal the event, so it is closed here and the next start begins
  // afresh.
  if (!r->replayThread && r->replayEnd) {
    port->closeEvent(r->replayEnd);
    r->replayEnd = nullptr;
  }
}

void tmq_plugin_StopLogReplay() {
  TmqPluginReceiver* r = tmq_plugin_Receiver();
  TmqPortApi* port = tmq_plugin_PortApi();
  if (!r || !port || !r->replayThread) return;
  // The wait ends only once the thread has left its loop, so the stop word has to be set first, as
  // tmq_plugin_StopGps does.
  if (r->replayEnd) port->wait(r->replayEnd, 0xFFFFFFFFu);
  // The thread itself is waited for too, so nothing of it runs once the
  // plug-in is unloaded.
  port->wait(r->replayThread, 0xFFFFFFFFu);
  // Closed only now that the thread is gone, since the thread uses the event up to its end. The
  // cleared thread handle is what lets a later start through.
  if (r->replayEnd) port->closeEvent(r->replayEnd);
  port->closeThread(r->replayThread);
  r->replayEnd = nullptr;
  r->replayThread = nullptr;
}
