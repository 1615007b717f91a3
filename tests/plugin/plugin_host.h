// A stand-in engine for the plug-in's tests: a context whose registry answers
// a platform service table over the platform layer, a location table (a
// recording one, or the real engine's), and HMI data blocks with a
// configuration record and an empty hook table.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/port_api.h"
#include "core/shell/hmi_blocks.h"
#include "loc/gps_records.h"

namespace plugintest {

struct Pushed {
  TmqLocInput input;
  TmqSatBlock view;
};

class PluginHost {
 public:
  PluginHost();
  ~PluginHost();

  TmqContext* context() { return &context_; }
  uint8_t* config() { return config_; }
  TmqPluginHooks* hooks() { return &hooks_; }
  TmqPortApi* port() { return &port_; }
  TmqHmiServiceApi* services() { return &services_; }
  void setOutside(TmqHmiOutsideApi* table) { outside_ = table; }
  // The settings record (HMI state entry 0).
  void setSettings(uint8_t* record) { stateEntries_[0] = record; }
  // Any other entry of the HMI state (entry 8: the version record with the program root).
  void setStateEntry(int entry, void* record) { stateEntries_[entry] = record; }
  // The HMI state's run-state record (entry 10) and input record (entry 7).
  uint8_t* runState() { return runState_; }
  uint8_t* inputRecord() { return inputRecord_; }
  void setU8(int at, uint8_t v) { config_[at] = v; }
  void setText(int at, const std::string& text);
  // An object the registry answers for id (before the engine's).
  void setModule(uint32_t id, void* object) { modules_[id] = object; }
  // Registry ids answered by another registry (the real engine's) first.
  void forwardTo(TmqContext* engine) { engine_ = engine; }

  std::vector<Pushed> pushed();
  size_t pushedCount();
  int liveBlocks() const { return liveBlocks_; }

  static PluginHost* current();

 private:
  static void* GetModule(TmqContext* context, uint32_t id);
  static void* GetBlock(TmqContext* context, int number);
  static int RecordPush(const TmqLocInput* input, const TmqSatBlock* view);

  TmqContext context_{};
  TmqHmiBlocks blocks_{};
  uint8_t config_[1648] = {};
  TmqPluginHooks hooks_{};
  TmqHmiServiceApi services_{};
  TmqPortApi port_{};
  TmqHcLocApi loc_{};
  void* stateEntries_[16] = {};
  TmqHmiOutsideApi* outside_ = nullptr;
  uint8_t runState_[TMQ_HMI_RUN_STATE_SIZE] = {};
  uint8_t inputRecord_[64] = {};
  TmqContext* engine_ = nullptr;
  void* modules_[32] = {};
  std::mutex mutex_;
  std::vector<Pushed> pushed_;
  int liveBlocks_ = 0;
};

// A real NMEA log of the shared data, or empty when the data is absent.
std::string SharedLog(const char* name);
// The lines of a file.
std::vector<std::string> ReadLines(const std::string& path);
// Threads of this process.
int ThreadCount();
// Whether the thread count falls back to n within two seconds: a thread that
// has returned may take a moment to leave the process's list.
bool ThreadsBackTo(int n);
// A fresh folder under the test's temporary root.
std::string TempFolder(const char* name);
// A fresh data root whose "GPS_LOG" folder holds a copy of log; empty on failure.
std::string ReplayFolder(const char* name, const std::string& log);

// A log played into a pseudo-terminal that the unit's "COM2:" maps to, for
// the life of the object.
class PtyReceiver {
 public:
  explicit PtyReceiver(const std::string& log);
  ~PtyReceiver();
  bool ready() const { return replay_ != nullptr; }

 private:
  void* replay_ = nullptr;
};

}  // namespace plugintest
