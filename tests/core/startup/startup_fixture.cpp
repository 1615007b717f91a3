#include "startup_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "core/port_api.h"
#include "core/startup/links.h"
#include "core/startup/startup.h"
#include "platform/config.h"
#include "platform/display.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace fs = std::filesystem;

namespace startup_test {

std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

void JournalEntry(char tag, const char* what, int stage) {
  std::string e(1, tag);
  if (std::string(what) == "stage")
    e += std::to_string(stage);
  else
    e += what;
  Journal().push_back(e);
}

std::string JournalLine() {
  std::ostringstream o;
  for (auto& e : Journal()) o << e << ' ';
  return o.str();
}

EngineScript& Script() {
  static EngineScript s;
  return s;
}

int ScriptedLifeCycle(int stage, TmqContext* context, void* argument) {
  JournalEntry('E', "stage", stage);
  EngineScript& s = Script();
  if (stage == -2013 && s.preloadPluginAtTableStage)
    tmq_sys_LoadSchemePlugin("", static_cast<TmqPluginEntry*>(argument));
  if (stage == 20) {
    s.hostAtStage20 = context->hostApp;
    if (context->hostApp) s.hostPluginAtStage20 = context->hostApp->plugin;
  }
  int answer;
  auto it = s.answers.find(stage);
  if (it != s.answers.end()) {
    // Stage 4 still binds the plug-in, as the engine's party always does.
    if (stage == 4) tmq_sys_LoadSchemePlugin("", static_cast<TmqPluginEntry*>(argument));
    answer = it->second;
  } else {
    answer = tmq_sys_DefaultLifeCycle(stage, context, argument);
  }
  if (stage == 20 && answer != -1 && s.closeAtStage20 && context->hostApp &&
      context->hostApp->windowInfo) {
    if (context->hostApp->windowInfo->window)
      plat::PostMessage(static_cast<plat::HWND>(context->hostApp->windowInfo->window), plat::WM_CLOSE,
                        0, 0);
    else
      plat::PostQuitMessage(0);  // a run without a window ends on the quit message
  }
  return answer;
}

void ScriptedProgress(int, TmqContext*, void*) {}

int RunStartup() {
  TmqLaunchRecord launch{};
  return tmq_sys_Run(&launch, tmq_hc_GetContext(), 0, &ScriptedProgress, &ScriptedLifeCycle);
}

void StartupTest::SetUp() {
  char tmpl[] = "/tmp/startup-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  root_ = tmpl;
  programDir_ = root_ + "/program";
  fs::create_directories(programDir_);
  fs::create_directories(root_ + "/run");
  ::chmod((root_ + "/run").c_str(), 0700);
  plat::InitOptions o;
  o.device_root = programDir_.c_str();
  o.program_dir = programDir_.c_str();
  o.runtime_dir = (root_ + "/run").c_str();
  std::string runtime = root_ + "/run";
  o.runtime_dir = runtime.c_str();
  plat::init(&o);
  plat::DisplayConfig dc = plat::display_config();
  dc.backend = plat::DisplayBackend::headless;
  plat::display_configure(dc);
  plat::msgbox_set_headless(true);
  Journal().clear();
  Script() = EngineScript{};
  tmq_sys_ResetStartupLinks();
  tmq_sys_ResetKeyTable();
  tmq_hc_ResetContextForTests();
}

void StartupTest::TearDown() {
  for (void* m : modules_) plat::free_module(static_cast<plat::Module>(m));
  modules_.clear();
  tmq_sys_ResetInstanceForTests();
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void StartupTest::InstallPlugin(const char* variant, const std::string& fileName) {
  fs::copy_file(fs::path(STARTUP_PLUGIN_DIR) / (std::string(variant) + ".so"),
                fs::path(programDir_) / fileName, fs::copy_options::overwrite_existing);
}

std::string StartupTest::SchemePluginFile() {
  char name[300];
  tmq_sys_SchemePluginName(nullptr, 5, name, sizeof(name));
  std::string s = name;
  // "X.DLL" is found as "X.so".
  return s.substr(0, s.size() - 4) + ".so";
}

void StartupTest::ConfigurePlugin(const std::string& fileName, std::map<int, int> answers,
                                  int initAnswer) {
  plat::Module m = plat::load_module(fileName.c_str());
  ASSERT_NE(m, nullptr) << fileName;
  modules_.push_back(m);
  using Configure = void (*)(void (*)(char, const char*, int), const int*, int, int);
  auto configure = reinterpret_cast<Configure>(plat::get_proc_address(m, "rec_Configure"));
  ASSERT_NE(configure, nullptr);
  std::vector<int> pairs;
  for (auto& [k, v] : answers) {
    pairs.push_back(k);
    pairs.push_back(v);
  }
  configure(&JournalEntry, pairs.data(), static_cast<int>(answers.size()), initAnswer);
}

}  // namespace startup_test
