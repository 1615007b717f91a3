// Scripted runs of the real launcher and engine on a device of the test's own:
// a script that does not parse, a check that fails, the watchdog, and a run
// that passes with its journal and snaps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/launcher_run.h"

namespace fs = std::filesystem;

namespace {

using launcher_run::Child;
using launcher_run::Slurp;
using launcher_run::Spawn;
using launcher_run::WaitFor;

// Each test gets its own temporary directory, which holds the script, the device, the output and
// the log. Run drives the launcher as a child process, so a test judges it only from outside: by
// exit status, by the text in run.log and by the files under out.
class ScriptRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    launcher_ = std::string(NAVI_DEVICE_DIR) + "/Varnoth";
    // The skip leaves SetUp before dir_ is set. TearDown still runs after a skip, and the empty
    // dir_ keeps it from removing anything.
    if (!fs::exists(launcher_)) GTEST_SKIP() << "launcher not built: " << launcher_;
    // mkdtemp overwrites the six X characters in place, so the template must be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/varnoth-script-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    launcher_run::UsePrivateRuntime(dir_ + "/run");
    device_ = launcher_run::PrivateDevice(dir_ + "/device", NAVI_DEVICE_DATA_DIR);
    setenv("NAVI_AUDIO", "wav", 1);
  }
  void TearDown() override {
    // The environment belongs to the whole test process, so the setting would otherwise carry over
    // into later tests.
    unsetenv("NAVI_AUDIO");
    // With an error_code, remove_all reports a failure through ec and does not throw out of the
    // teardown.
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  // Writes the script and runs it; the exit status.
  int Run(const std::string& script, std::vector<std::string> extra = {}, int seconds = 120) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before the launcher is spawned to read it.
    std::ofstream(dir_ + "/s.txt") << script;
    std::vector<std::string> args = {launcher_, "--device", device_, "--script", dir_ + "/s.txt", "--out", out()};
    // Extra options come after the standard ones, as with --timeout 3 in the watchdog test.
    args.insert(args.end(), extra.begin(), extra.end());
    Child c = Spawn(args, log());
    return WaitFor(c, seconds);
  }
  std::string out() const { return dir_ + "/out"; }
  std::string log() const { return dir_ + "/run.log"; }
  std::string launcher_, dir_, device_;
};

TEST_F(ScriptRunTest, AScriptThatDoesNotParseEndsTheRunBeforeTheEngineStarts) {
  EXPECT_EQ(Run("wait 100\n\ntap 10\nquit\n"), 2);
  const std::string text = Slurp(log());
  EXPECT_NE(text.find(dir_ + "/s.txt:3: usage: tap X Y"), std::string::npos) << text;
  EXPECT_EQ(text.find("[V5"), std::string::npos) << "the engine started:\n" << text;
  EXPECT_FALSE(fs::exists(out() + "/journal.jsonl"));
}

TEST_F(ScriptRunTest, AMissingLogFileEndsTheRunBeforeTheEngineStarts) {
  // The bare name none.nmea is looked up beside the script, so the expected message carries dir_
  // in front of it.
  EXPECT_EQ(Run("wait 100\ngps none.nmea\n"), 2);
  const std::string text = Slurp(log());
  EXPECT_NE(text.find("s.txt:2: gps none.nmea: no file " + dir_ + "/none.nmea"), std::string::npos) << text;
  EXPECT_EQ(text.find("[V5"), std::string::npos) << text;
}

TEST_F(ScriptRunTest, AFailedCheckNamesTheLineWhatWasSeenAndASnapThenShutsDownInOrder) {
  // A single pixel is always one colour.
  EXPECT_EQ(Run("# the first line\nwait 2000\nexpect drawn 799 479 1 1\nwait 60000\n"), 3);
  const std::string text = Slurp(log());
  // The match stops at the # so that the test does not depend on which colour the pixel has.
  EXPECT_NE(text.find(dir_ + "/s.txt:3: expect drawn 799 479 1 1\n  failed: the rectangle is all #"), std::string::npos)
      << text;
  EXPECT_NE(text.find("  snap: fail-3.png"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(out() + "/fail-3.png"));
  EXPECT_TRUE(fs::exists(out() + "/journal.jsonl"));
  EXPECT_NE(text.find("shutdown: done"), std::string::npos) << "no orderly shutdown:\n" << text;
}

TEST_F(ScriptRunTest, ACheckLeftWhenTheEngineEndsByItselfFails) {
  // The notice's exit button ends the program; the checks after it cannot hold.
  EXPECT_EQ(Run("wait 3000\ntap 530 435\nwait 20000\nexpect drawn 0 0 800 480\n"), 3);
  const std::string text = Slurp(log());
  EXPECT_NE(text.find("s.txt:4: expect drawn 0 0 800 480\n  failed: the engine ended before this check"),
            std::string::npos)
      << text;
}

TEST_F(ScriptRunTest, PagesOpenByNameOverTheMapAndAnUnknownNameFails) {
  // The main menu opens from the map page by its name; a name of no page fails the run.
  EXPECT_EQ(Run("expect page W 30000\ntap @btnAccept\nexpect page D2 5000\ntap 216 183\nexpect page A1 2000\n"
                "open M0\nexpect page M0 5000\nexpect controls drawn 3000\nnight\nday\nopen Q9\nquit\n"),
            3);
  const std::string text = Slurp(log());
  EXPECT_NE(text.find("s.txt:11: open Q9\n  failed: the page table has no page Q9"), std::string::npos) << text;
  EXPECT_EQ(text.find("s.txt:7:"), std::string::npos) << text;
  EXPECT_EQ(text.find("s.txt:8:"), std::string::npos) << text;
  const std::string journal = Slurp(out() + "/journal.jsonl");
  EXPECT_NE(journal.find("\"kind\":\"page_open\",\"page\":\"M0\""), std::string::npos) << journal;
}

TEST_F(ScriptRunTest, AJournalCheckTakesEachMatchingEntryOnce) {
  // One opening of the main menu is written once: a second check waits for another.
  EXPECT_EQ(Run("expect page W 30000\ntap @btnAccept\nexpect page D2 5000\ntap 216 183\nexpect page A1 2000\n"
                "open M0\nexpect journal page_open /\"page\":\"M0\"/ 3000\n"
                "expect journal page_open /\"page\":\"M0\"/ 500\nquit\n"),
            3);
  const std::string text = Slurp(log());
  EXPECT_EQ(text.find("s.txt:7:"), std::string::npos) << text;
  EXPECT_NE(text.find("s.txt:8: expect journal page_open /\"page\":\"M0\"/ 500\n  failed: no new page_open entry "
                      "was written"),
            std::string::npos)
      << text;
}

TEST_F(ScriptRunTest, ATextCheckHoldsForAShownTextAndAFailureListsTheTextsShown) {
  // The nearby page's range line is a label of the page on top.
  EXPECT_EQ(Run("expect page W 30000\ntap @btnAccept\nexpect page D2 5000\ntap 216 183\nexpect page A1 2000\n"
                "open N\nexpect page N 5000\nexpect text \"车标附近\" 3000\nexpect text \"沿导航路径\" 500\nquit\n"),
            3);
  const std::string text = Slurp(log());
  EXPECT_EQ(text.find("s.txt:8:"), std::string::npos) << text;
  EXPECT_NE(text.find("s.txt:9: expect text \"沿导航路径\" 500\n  failed: no control shows it; the page on top shows "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"在车标附近搜索\""), std::string::npos) << text;
}

TEST_F(ScriptRunTest, TheWatchdogEndsARunThatTakesTooLong) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run("wait 600000\n", {"--timeout", "3"}), 6);
  // The bound leaves ample room beyond the 3 s limit for start and shutdown, yet stays below the
  // 120 seconds that Run passes to WaitFor by default.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  const std::string text = Slurp(log());
  EXPECT_NE(text.find("longer than its limit of 3 s"), std::string::npos) << text;
  EXPECT_NE(text.find("shutdown: done"), std::string::npos) << text;
}

TEST_F(ScriptRunTest, APassingRunWritesItsSnapsAndJournalAndTwoRunsShowTheSameFrames) {
  const std::string script =
      "wait 3000\n"
      "snap notice\n"
      "expect drawn 200 410 140 50\n"
      "tap 270 435\n"
      "expect changed notice 0 0 800 400 5000\n"
      "wait 1500\n"
      "snap map\n"
      "quit\n";
  ASSERT_EQ(Run(script), 0) << Slurp(log());
  EXPECT_TRUE(fs::exists(out() + "/journal.jsonl"));
  // Both pictures are read into memory now, because the output directory is deleted before the
  // second run.
  const std::string notice = Slurp(out() + "/notice.png"), map = Slurp(out() + "/map.png");
  // Two empty reads would compare equal further down, so an empty notice must stop the test here.
  ASSERT_FALSE(notice.empty());
  EXPECT_NE(notice, map);
  // A fresh unit, the same script: the same frames.
  std::error_code ec;
  // Rebuilding the device keeps anything the first run stored there from affecting the second.
  // Clearing the output as well ensures that the pictures compared below were written by the
  // second run.
  fs::remove_all(device_, ec);
  fs::remove_all(out(), ec);
  device_ = launcher_run::PrivateDevice(dir_ + "/device", NAVI_DEVICE_DATA_DIR);
  ASSERT_EQ(Run(script), 0) << Slurp(log());
  // The file contents are compared byte for byte, so a difference in a single pixel is enough to
  // fail.
  EXPECT_EQ(Slurp(out() + "/notice.png"), notice) << "the notice differs between two runs";
  EXPECT_EQ(Slurp(out() + "/map.png"), map) << "the map differs between two runs";
}

}  // namespace
