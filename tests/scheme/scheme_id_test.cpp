// The scheme identifier: the scheme file, the selector start and the wait for
// the user's choice.
#include "scheme/scheme_id.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/startup/machine_scheme.h"
#include "platform/sync.h"
#include "scheme/hwpicker.h"
#include "scheme_fixture.h"

namespace {

using scheme_test::SchemeUnit;

// Keeps only the low byte of each unit, which is enough for the plain ASCII scheme names compared
// here.
std::string Narrow(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out += static_cast<char>(*s);
  return out;
}

// A selector that runs on a thread of the test: once the identifier has polled
// a few times (so it is known to be waiting), it checks that the identifier has
// not returned and then acts.
class FakeSelector {
 public:
  // kChoose writes a record and sets the event, kCloseWithoutChoice only sets the event, and
  // kFileOnly only writes a record, so each way of ending the wait is tried.
  enum class Act { kChoose, kCloseWithoutChoice, kFileOnly };
  FakeSelector(const std::string& event, Act act) : event_(event), act_(act) {}
  // Destroying a std::thread that is still joinable ends the process, so a test that leaves early
  // must still join here.
  ~FakeSelector() {
    if (thread_.joinable()) thread_.join();
  }
  // Hooks this object into the options through the user pointer. The object must outlive the
  // identifier's call, and folder_ and sysinfo_ must be filled in before it.
  void Attach(ColvexOptions* o) {
    o->eventName = event_.c_str();
    o->pollMs = 2;
    o->user = this;
    o->startSelector = [](const std::string& path, void* user) {
      auto* self = static_cast<FakeSelector*>(user);
      self->path_ = path;
      self->started_ = true;
      // Looked up at the moment of the start, since the record may be written again later by
      // Run().
      self->fileAtStart_ = access(self->sysinfo_.c_str(), F_OK) == 0;
      // The callback has to return before the identifier can begin to wait, so the selector's part
      // goes on in a thread.
      self->thread_ = std::thread([self] { self->Run(); });
      return true;
    };
    o->onPoll = [](void* user) {
      auto* self = static_cast<FakeSelector*>(user);
      std::lock_guard<std::mutex> l(self->m_);
      ++self->polls_;
      self->cv_.notify_all();
    };
  }
  void Run() {
    {
      std::unique_lock<std::mutex> l(m_);
      // Three polls show that the identifier is waiting. The second condition ends this wait if
      // the identifier returns without polling that often; otherwise the thread would never
      // finish.
      cv_.wait(l, [this] { return polls_ >= 3 || returned_; });
    }
    // Taken before acting, because after the act the identifier is expected to return.
    returnedEarly_ = returned_.load();
    HwpickerState& s = Hwpicker_State();
    s.ownFolder = folder_;
    s.eventName = event_.c_str();
    s.windowRetryMs = 0;
    s.windowShowDelayMs = 0;
    switch (act_) {
      case Act::kChoose:
        // No selector window is created here, so the event is put into the state by hand for
        // Hwpicker_ApplyChoice to signal. Choice 2 stands for D003G004.
        s.closeEvent = plat::create_event(false, false, event_.c_str());
        Hwpicker_ApplyChoice(2);
        break;
      case Act::kCloseWithoutChoice: {
        // Creating an event under a name already in use gives a handle to that same event, so
        // setting it wakes the identifier.
        plat::Handle e = plat::create_event(false, false, event_.c_str());
        plat::set_event(e);
        plat::close_handle(e);
        break;
      }
      case Act::kFileOnly:
        // The event is left alone here, so the record by itself must end the wait.
        Hwpicker_WriteSysInfo("D004G005", 0);
        break;
    }
  }

  std::string event_, folder_, sysinfo_, path_;
  Act act_;
  bool started_ = false, fileAtStart_ = false;
  // Atomic because it is also read outside the lock. The plain returnedEarly_ is read by the test
  // only after the thread has been joined.
  std::atomic<bool> returned_{false};
  bool returnedEarly_ = false;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  int polls_ = 0;
};

class SchemeId : public SchemeUnit {
 protected:
  // The folder ends with a slash because the identifier appends "NaviResFile" to it directly. No
  // selector start is set, so a test that needs one must add it.
  ColvexOptions Options() {
    ColvexOptions o;
    o.programFolder = root_ + "/";
    o.eventName = event_.c_str();
    o.pollMs = 2;
    return o;
  }
  void TearDown() override {
    Hwpicker_ResetState();
    SchemeUnit::TearDown();
  }
  std::string event_ = Unique("CLOSE_EVENT");
};

// Kinds 0, 1 and 2 are all accepted. The record is the kind in two bytes, eight characters of name
// and eight zeros, 18 bytes in all, and the count of selector starts must stay 0.
TEST_F(SchemeId, AValidFileIsReadWithoutTheSelector) {
  for (uint16_t kind : {0, 1, 2}) {
    WriteBytes(SysInfoPath(),
               {static_cast<uint8_t>(kind), 0, 'D', '0', '0', '2', 'G', '0', '0', '3', 0, 0, 0, 0, 0, 0, 0, 0});
    ColvexOptions o = Options();
    int starts = 0;
    o.user = &starts;
    o.startSelector = [](const std::string&, void* user) {
      ++*static_cast<int*>(user);
      return true;
    };
    char16_t out[32] = {};
    EXPECT_EQ(Colvex_ReadOrSelectSchemeWith(o, out), 1);
    EXPECT_EQ(Narrow(out), "D002G003");
    EXPECT_EQ(starts, 0) << kind;
    EXPECT_TRUE(Exists(SysInfoPath()));
  }
}

// The "keep" text shows that an answer of 0 leaves the caller's buffer alone. The bad record has
// the right length and a well-formed name, so only its kind of 3 makes it invalid. It must
// survive, unlike in the tests below, where the selector does start and the invalid file is
// removed first.
TEST_F(SchemeId, WithoutASelectorProgramTheAnswerIsZeroAndNothingChanges) {
  char16_t out[32] = {u'k', u'e', u'e', u'p', 0};
  EXPECT_EQ(Colvex_ReadOrSelectSchemeWith(Options(), out), 0);
  EXPECT_EQ(Narrow(out), "keep");
  // An invalid file stays as it was when the selector cannot start.
  const std::vector<uint8_t> bad = {3, 0, 'D', '0', '0', '3', 'G', '0', '0', '4', 0, 0, 0, 0, 0, 0, 0, 0};
  WriteBytes(SysInfoPath(), bad);
  EXPECT_EQ(Colvex_ReadOrSelectSchemeWith(Options(), out), 0);
  EXPECT_EQ(ReadBytes(SysInfoPath()), bad);
  EXPECT_EQ(Narrow(out), "keep");
}

struct WaitCase {
  const char* what;
  FakeSelector::Act act;
  bool invalidFile;
  const char* scheme;
};

class SchemeIdWait : public SchemeId, public ::testing::WithParamInterface<WaitCase> {};

// The call blocks on the test's thread while the fake selector acts on its own. The answer is 1 in
// each case, even when the selector closes without a choice; then the name is empty.
TEST_P(SchemeIdWait, TheIdentifierWaitsWhileTheSelectorIsOpen) {
  const WaitCase& c = GetParam();
  // 19 bytes is one more than a record holds, so the file is invalid by its length.
  if (c.invalidFile) WriteBytes(SysInfoPath(), std::vector<uint8_t>(19, 'D'));
  FakeSelector selector(event_, c.act);
  selector.folder_ = root_ + "/NaviResFile";
  selector.sysinfo_ = SysInfoPath();
  ColvexOptions o = Options();
  selector.Attach(&o);
  // Starts as "x", so an empty name at the end proves that the buffer was written.
  char16_t out[32] = {u'x', 0};
  EXPECT_EQ(Colvex_ReadOrSelectSchemeWith(o, out), 1);
  {
    // Set under the lock so that the waiting thread cannot miss the change between testing its
    // condition and going to sleep.
    std::lock_guard<std::mutex> l(selector.m_);
    selector.returned_ = true;
  }
  selector.cv_.notify_all();
  // The thread exists only if the selector was started. The join must come before the results are
  // read.
  if (selector.thread_.joinable()) selector.thread_.join();
  EXPECT_TRUE(selector.started_);
  EXPECT_EQ(selector.path_, root_ + "/NaviResFile\\Hwpicker.exe");
  EXPECT_FALSE(selector.fileAtStart_) << "the invalid file goes before the selector starts";
  EXPECT_FALSE(selector.returnedEarly_);
  EXPECT_EQ(Narrow(out), c.scheme);
}

INSTANTIATE_TEST_SUITE_P(
    Acts, SchemeIdWait,
    ::testing::Values(WaitCase{"choice", FakeSelector::Act::kChoose, false, "D003G004"},
                      WaitCase{"choice over a long file", FakeSelector::Act::kChoose, true, "D003G004"},
                      WaitCase{"closed without a choice", FakeSelector::Act::kCloseWithoutChoice, true, ""},
                      WaitCase{"file before the event", FakeSelector::Act::kFileOnly, false, "D004G005"}));

// The library as the engine loads it: its one export reads the caller's
// buffer address from the argument record.
TEST_F(SchemeId, TheExportWritesTheNameIntoTheCallersBuffer) {
  // RTLD_NOW makes an unresolved symbol fail here and not at the first call; RTLD_LOCAL keeps the
  // library's symbols from serving later loads.
  void* lib = dlopen(COLVEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto fn = reinterpret_cast<TmqGetSchemIdFn>(dlsym(lib, "GetSchemID"));
  ASSERT_NE(fn, nullptr);
  // The program folder of this test program holds no selector: without a
  // valid file the answer is 0 and the buffer is untouched.
  const std::string folder = Colvex_ProgramFolder();
  std::vector<uint8_t> bytes;
  std::ifstream probe(folder + "NaviResFile/SYSINFO.qvd");
  // The export takes no folder, so the test cannot point it at its own unit; with a scheme file in
  // place the expected 0 would not hold.
  if (probe.good()) GTEST_SKIP() << "the test program's folder holds a scheme file";
  char16_t out[32] = {u'k', 0};
  TmqSchemeIdArgs args{};
  args.kind = 1;
  args.sizeWord = 128;
  // The buffer travels as an integer address, and the capacity of 32 counts char16_t units,
  // matching the array.
  args.buffer = reinterpret_cast<uintptr_t>(out);
  args.capacity = 32;
  EXPECT_EQ(fn(args), 0);
  EXPECT_EQ(Narrow(out), "k");
  // Unloaded last, as fn points into the library and must not be called after this.
  dlclose(lib);
}

}  // namespace
