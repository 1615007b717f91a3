// Shared set-up of the start-up tests: a private program folder with the
// recording plug-ins, a private runtime folder, a headless display, and a
// journal of who was asked what, in order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/startup/host_app.h"

namespace startup_test {

// Entries: "E<stage>" the engine's party, "P<stage>" the head-unit plug-in,
// "N<stage>" the outside plug-in, "Pinit"/"Puninit" (and N…) the entries.
std::vector<std::string>& Journal();
void JournalEntry(char tag, const char* what, int stage);
// The journal as one space-separated line (for readable failures).
std::string JournalLine();

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Copies a recording plug-in variant ("rec_scheme", "rec_outside",
  // "rec_missing") into the program folder under the given file name.
  void InstallPlugin(const char* variant, const std::string& fileName);
  // The file name the engine asks for: "<program>SCH.so".
  static std::string SchemePluginFile();
  // Loads a recording plug-in of the program folder and sets its answers.
  void ConfigurePlugin(const std::string& fileName, std::map<int, int> answers, int initAnswer);

  std::string root_;
  std::string programDir_;
  std::vector<void*> modules_;
};

// The engine's party for tests: journals, then answers what a test set for the
// stage or else does what the default party does. At stage 20 it closes the
// main window so that the loop ends.
struct EngineScript {
  std::map<int, int> answers;
  bool preloadPluginAtTableStage = false;  // binds the plug-in at stage -2013
  bool closeAtStage20 = true;
  TmqHostApp* hostAtStage20 = nullptr;
  TmqPluginEntry hostPluginAtStage20{};
};
EngineScript& Script();
int ScriptedLifeCycle(int stage, TmqContext* context, void* argument);
void ScriptedProgress(int step, TmqContext* context, void* argument);

// Runs the whole start-up with the scripted party.
int RunStartup();

}  // namespace startup_test
