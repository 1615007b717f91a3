// Windows across processes: registered message numbers, broadcasts, FindWindow,
// foreground, WM_COPYDATA both ways at once, refusal of other users and of bad
// runtime folders, and malformed wire records. Peers are forked processes; every
// wait is bounded.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/ui.h"
#include "ui_test_support.h"
#include "util/byte_io.h"

using namespace plat;
using namespace ui_test;

namespace {

std::atomic<UINT> g_watch_msg{0};
std::atomic<int> g_watch_hits{0};
std::atomic<WPARAM> g_watch_wp{0};
std::atomic<LPARAM> g_watch_lp{0};
std::atomic<int> g_activations{0};
std::atomic<int> g_copy_sum{-1};

LRESULT peer_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != 0 && m == g_watch_msg) {
    ++g_watch_hits;
    g_watch_wp = w;
    g_watch_lp = l;
    return 0;
  }
  if (m == WM_ACTIVATE && LOWORD(w) != WA_INACTIVE) ++g_activations;
  if (m == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
    if (!cds || w != 0x9999) return -1;
    // Long enough that two processes sending to each other overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    int sum = 0;
    for (uint32_t i = 0; i < cds->cbData; ++i) sum += static_cast<const uint8_t*>(cds->lpData)[i];
    g_copy_sum = sum;
    return static_cast<LRESULT>(sum * 10 + static_cast<int>(cds->dwData));
  }
  return DefWindowProc(h, m, w, l);
}

// What the procedure saw starts empty in every test (the tests may share a
// process, and forked peers inherit the parent's counts).
class CrossProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    g_watch_msg = 0;
    g_watch_hits = 0;
    g_watch_wp = 0;
    g_watch_lp = 0;
    g_activations = 0;
    g_copy_sum = -1;
  }
};

HWND make_window(const char16_t* title) {
  register_class(u"NaviPeer", peer_proc);
  return CreateWindow(u"NaviPeer", title, WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(CrossProcess, RegisteredMessageNumbersAgreeBetweenProcesses) {
  use_private_runtime();
  const std::vector<std::u16string> names = {u"ZMT_NAVI_START", u"ZMT_NAVI_END", u"ZMT_NAVI_INIT",
                                             u"ZMT_NAVI_MIN", u"ZMT_NAVI_READY_SHARE_MEM"};
  // Both register at the same time, in opposite orders, plus names of their own.
  Peer child = fork_peer([&](int rd, int wr) {
    char go;
    if (!read_value(rd, &go)) return 1;
    for (int i = 0; i < 20; ++i) RegisterWindowMessage((u"child-" + std::u16string(1, char16_t(u'a' + i))).c_str());
    for (size_t i = 0; i < names.size(); ++i) {
      UINT id = RegisterWindowMessage(names[i].c_str());
      if (!write_value(wr, id)) return 2;
    }
    return 0;
  });
  write_value(child.wr, 'g');
  std::vector<UINT> mine(names.size());
  for (int i = 0; i < 20; ++i) RegisterWindowMessage((u"parent-" + std::u16string(1, char16_t(u'a' + i))).c_str());
  for (size_t i = names.size(); i-- > 0;) mine[i] = RegisterWindowMessage(names[i].c_str());
  for (size_t i = 0; i < names.size(); ++i) {
    UINT theirs = 0;
    ASSERT_TRUE(read_value(child.rd, &theirs));
    EXPECT_EQ(theirs, mine[i]) << "name " << i;
    EXPECT_GE(mine[i], 0xC000u);
  }
  EXPECT_EQ(wait_peer(child), 0);
  // Distinct names have distinct numbers; the name compares ignoring case.
  for (size_t i = 0; i < mine.size(); ++i)
    for (size_t k = i + 1; k < mine.size(); ++k) EXPECT_NE(mine[i], mine[k]);
  EXPECT_EQ(RegisterWindowMessage(u"zmt_navi_start"), mine[0]);
  EXPECT_EQ(RegisterWindowMessage(u""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST_F(CrossProcess, BroadcastReachesAWindowOfAnotherProcessAndOurOwn) {
  use_private_runtime();
  Peer child = fork_peer([](int rd, int wr) {
    g_watch_msg = RegisterWindowMessage(u"ZMT_NAVI_READY_SHARE_MEM");
    HWND h = make_window(u"Receiver");
    if (!h) return 1;
    write_value(wr, 'r');
    if (!pump_until([] { return g_watch_hits > 0; }, 8000)) return 2;
    write_value(wr, static_cast<uint64_t>(g_watch_wp.load()));
    write_value(wr, static_cast<int64_t>(g_watch_lp.load()));
    char bye;
    read_value(rd, &bye);
    return 0;
  });
  char ready = 0;
  ASSERT_TRUE(read_value(child.rd, &ready));
  g_watch_msg = RegisterWindowMessage(u"ZMT_NAVI_READY_SHARE_MEM");
  HWND mine = make_window(u"Sender");
  ASSERT_NE(mine, nullptr);
  ASSERT_TRUE(PostMessage(HWND_BROADCAST, g_watch_msg, 1234, -5));
  uint64_t wp = 0;
  int64_t lp = 0;
  ASSERT_TRUE(read_value(child.rd, &wp));
  ASSERT_TRUE(read_value(child.rd, &lp));
  EXPECT_EQ(wp, 1234u);
  EXPECT_EQ(lp, -5);
  EXPECT_TRUE(pump_until([] { return g_watch_hits > 0; }, 3000));
  write_value(child.wr, 'x');
  EXPECT_EQ(wait_peer(child), 0);
}

TEST_F(CrossProcess, ListenerFollowsTheProcessToANewRuntimeFolder) {
  // A process pointed at another runtime folder (as each test of a suite may
  // be) must be found there by its peers, not only in the folder it started in.
  namespace fs = std::filesystem;
  const std::string sock = "/p" + std::to_string(getpid()) + ".sock";
  auto point_at = [](const std::string& dir) {
    InitOptions options;
    options.runtime_dir = dir.c_str();
    init(&options);
  };
  const std::string first = use_private_runtime();
  point_at(first);
  ASSERT_NE(make_window(u"First"), nullptr);
  EXPECT_TRUE(fs::exists(first + sock));
  const std::string second = use_private_runtime();
  point_at(second);
  ASSERT_NE(make_window(u"Second"), nullptr);
  EXPECT_TRUE(fs::exists(second + sock));
  EXPECT_FALSE(fs::exists(first + sock));
}

TEST_F(CrossProcess, FindWindowAcrossProcessesAndBringItForward) {
  use_private_runtime();
  Peer child = fork_peer([](int, int wr) {
    HWND h = make_window(u"Varnoth");
    if (!h) return 1;
    pump_until([] { return false; }, 50);  // its own activation at creation
    g_activations = 0;
    write_value(wr, reinterpret_cast<uint64_t>(h));
    // Runs until the parent closes the window.
    MSG m;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < end) {
      if (!PeekMessage(&m, h, 0, 0, PM_REMOVE)) {
        if (!IsWindow(h)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      DispatchMessage(&m);
    }
    if (IsWindow(h)) return 2;
    return g_activations > 0 ? 0 : 3;
  });
  uint64_t child_hwnd = 0;
  ASSERT_TRUE(read_value(child.rd, &child_hwnd));
  HWND found = FindWindow(u"navipeer", u"Varnoth");  // class ignores case
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(reinterpret_cast<uint64_t>(found), child_hwnd);
  uint32_t pid = 0;
  GetWindowThreadProcessId(found, &pid);
  EXPECT_EQ(pid, static_cast<uint32_t>(child.pid));
  EXPECT_EQ(FindWindow(u"NaviPeer", u"varnoth"), nullptr) << "titles compare exactly";
  EXPECT_EQ(FindWindow(u"Other", nullptr), nullptr);
  EXPECT_EQ(FindWindow(nullptr, u"Varnoth"), found);
  EXPECT_TRUE(IsWindow(found));
  HWND mine = make_window(u"Front");  // takes the foreground from the child
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetForegroundWindow(), mine);
  // As a second instance does: foreground with the low bit set, then show.
  EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(found) | 1)));
  ShowWindow(found, SW_SHOW);
  EXPECT_EQ(GetForegroundWindow(), found);
  EXPECT_TRUE(IsWindowVisible(found));
  // Let the child see its activation, then close it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(PostMessage(found, WM_CLOSE, 0, 0));
  EXPECT_EQ(wait_peer(child), 0);
  EXPECT_FALSE(IsWindow(found));
  EXPECT_EQ(FindWindow(u"NaviPeer", u"Varnoth"), nullptr);
}

TEST_F(CrossProcess, CopyDataBothWaysAtOnceReturnsResultsWithoutDeadlock) {
  use_private_runtime();
  Peer child = fork_peer([](int rd, int wr) {
    HWND me = make_window(u"ChildWin");
    if (!me) return 1;
    write_value(wr, 'r');
    char go;
    if (!read_value(rd, &go)) return 2;
    HWND parent = FindWindow(u"NaviPeer", u"ParentWin");
    if (!parent) return 3;
    const uint8_t payload[] = {1, 2, 3, 4};  // sum 10
    COPYDATASTRUCT cds;
    cds.dwData = 7;
    cds.cbData = sizeof payload;
    cds.lpData = payload;
    LRESULT r = 0;
    if (!SendMessageTimeout(parent, WM_COPYDATA, 0x9999, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &r))
      return 4;
    write_value(wr, static_cast<int64_t>(r));
    // Stay responsive until the parent's send has been answered.
    pump_until([] { return g_copy_sum >= 0; }, 5000);
    write_value(wr, static_cast<int32_t>(g_copy_sum.load()));
    read_value(rd, &go);
    return 0;
  });
  HWND me = make_window(u"ParentWin");
  ASSERT_NE(me, nullptr);
  char ready;
  ASSERT_TRUE(read_value(child.rd, &ready));
  HWND other = FindWindow(u"NaviPeer", u"ChildWin");
  ASSERT_NE(other, nullptr);
  write_value(child.wr, 'g');
  std::vector<uint8_t> payload(3000);
  int sum = 0;
  for (size_t i = 0; i < payload.size(); ++i) {
    payload[i] = static_cast<uint8_t>(i * 7);
    sum += payload[i];
  }
  COPYDATASTRUCT cds;
  cds.dwData = 3;
  cds.cbData = static_cast<uint32_t>(payload.size());
  cds.lpData = payload.data();
  LRESULT r = 0;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(SendMessageTimeout(other, WM_COPYDATA, 0x9999, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &r));
  EXPECT_EQ(r, sum * 10 + 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  int64_t child_result = 0;
  ASSERT_TRUE(read_value(child.rd, &child_result));
  EXPECT_EQ(child_result, 10 * 10 + 7);
  EXPECT_EQ(g_copy_sum.load(), 10) << "our window got the child's block while we waited";
  int32_t child_saw = 0;
  ASSERT_TRUE(read_value(child.rd, &child_saw));
  EXPECT_EQ(child_saw, sum);
  write_value(child.wr, 'x');
  EXPECT_EQ(wait_peer(child), 0);
}

TEST_F(CrossProcess, SendToAVanishedProcessFailsQuickly) {
  use_private_runtime();
  Peer child = fork_peer([](int rd, int wr) {
    HWND h = make_window(u"Gone");
    write_value(wr, reinterpret_cast<uint64_t>(h));
    char c;
    read_value(rd, &c);
    return 0;
  });
  uint64_t h = 0;
  ASSERT_TRUE(read_value(child.rd, &h));
  write_value(child.wr, 'x');
  ASSERT_EQ(wait_peer(child), 0);
  // The child ended without unregistering anything by hand.
  const uint8_t b = 1;
  COPYDATASTRUCT cds;
  cds.cbData = 1;
  cds.lpData = &b;
  LRESULT r = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(SendMessageTimeout(reinterpret_cast<HWND>(h), WM_COPYDATA, 0x9999, reinterpret_cast<LPARAM>(&cds),
                                  SMTO_NORMAL, 3000, &r));
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(h)));
  EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(h), WM_USER, 0, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(CrossProcess, EnumWindowsListsEveryProcessAndBroadcastSendWaitsForTheAnswer) {
  use_private_runtime();
  Peer child = fork_peer([](int rd, int wr) {
    g_watch_msg = RegisterWindowMessage(u"ZMT_NAVI_END");
    HWND a = make_window(u"ChildA");
    HWND b = make_window(u"ChildB");
    if (!a || !b) return 1;
    write_value(wr, reinterpret_cast<uint64_t>(a));
    write_value(wr, reinterpret_cast<uint64_t>(b));
    // Serve until told to stop; report how often the broadcast arrived.
    char c = 0;
    pump_until([&] {
      pollfd p{rd, POLLIN, 0};
      return poll(&p, 1, 0) > 0;
    }, 8000);
    read_value(rd, &c);
    write_value(wr, static_cast<int32_t>(g_watch_hits.load()));
    return 0;
  });
  uint64_t a = 0, b = 0;
  ASSERT_TRUE(read_value(child.rd, &a));
  ASSERT_TRUE(read_value(child.rd, &b));
  HWND mine = make_window(u"Mine");
  ASSERT_NE(mine, nullptr);
  std::vector<HWND> seen;
  EnumWindows([](HWND h, LPARAM l) {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return true;
  }, reinterpret_cast<LPARAM>(&seen));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], mine) << "the foreground window comes first";
  EXPECT_NE(std::find(seen.begin(), seen.end(), reinterpret_cast<HWND>(a)), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), reinterpret_cast<HWND>(b)), seen.end());
  // Rectangles of the other process's windows, as background detection compares them.
  RECT r;
  ASSERT_TRUE(GetWindowRect(reinterpret_cast<HWND>(a), &r));
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.bottom - r.top, 480);
  // An enumeration stops when the callback says so.
  int calls = 0;
  EnumWindows([](HWND, LPARAM l) {
    ++*reinterpret_cast<int*>(l);
    return false;
  }, reinterpret_cast<LPARAM>(&calls));
  EXPECT_EQ(calls, 1);
  // A sent broadcast returns once both child windows have handled it.
  const UINT msg = RegisterWindowMessage(u"ZMT_NAVI_END");
  EXPECT_TRUE(SendMessageTimeout(HWND_BROADCAST, msg, 0, 0, SMTO_NORMAL, 3000, nullptr));
  write_value(child.wr, 'x');
  int32_t hits = 0;
  ASSERT_TRUE(read_value(child.rd, &hits));
  EXPECT_EQ(hits, 2);
  EXPECT_EQ(wait_peer(child), 0);
}

// A raw client: one frame to this process's own socket, the answer's bytes.
std::vector<uint8_t> raw_exchange(const std::string& dir, const std::vector<uint8_t>& frame, bool* closed) {
  std::string path = dir + "/p" + std::to_string(getpid()) + ".sock";
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  std::vector<uint8_t> out;
  *closed = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    *closed = true;
    return out;
  }
  timeval tv{3, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (!frame.empty()) (void)!send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  uint8_t buf[256];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      // Closing with our bytes unread resets the connection: refused all the same.
      *closed = n == 0 || errno == ECONNRESET;
      break;
    }
    out.insert(out.end(), buf, buf + n);
  }
  close(fd);
  return out;
}

void put(std::vector<uint8_t>& v, uint64_t x, int n) {
  ByteWriter w(&v);
  if (n == 1) w.u8(static_cast<uint8_t>(x));
  if (n == 2) w.u16(static_cast<uint16_t>(x));
  if (n == 4) w.u32(static_cast<uint32_t>(x));
  if (n == 8) w.u64(x);
}

std::vector<uint8_t> frame(uint16_t kind, const std::vector<uint8_t>& payload, uint32_t claimed_len) {
  std::vector<uint8_t> f;
  put(f, 0x4956414E, 4);
  put(f, 1, 2);
  put(f, kind, 2);
  put(f, claimed_len, 4);
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

TEST_F(CrossProcess, MalformedRecordsAreDroppedAndTheListenerKeepsServing) {
  const std::string dir = use_private_runtime();
  HWND me = make_window(u"Target");
  ASSERT_NE(me, nullptr);
  bool closed = false;
  std::vector<uint8_t> find_payload;
  put(find_payload, 2, 1);  // title only
  put(find_payload, 0, 4);
  put(find_payload, 6, 4);
  for (char16_t c : std::u16string(u"Target")) put(find_payload, c, 2);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> bad_magic = frame(5, find_payload, static_cast<uint32_t>(find_payload.size()));
  bad_magic[0] ^= 0xFF;
  std::vector<uint8_t> short_text = find_payload;
  short_text[5] = 0xFF;  // title claims far more units than are present
  std::vector<uint8_t> copy;  // WM_COPYDATA send whose block is longer than the record
  put(copy, reinterpret_cast<uint64_t>(me), 8);
  put(copy, WM_COPYDATA, 4);
  put(copy, 0x9999, 8);
  put(copy, 0, 8);
  put(copy, 1000, 4);
  put(copy, 1, 1);
  put(copy, 0, 8);
  put(copy, 1000, 4);
  copy.push_back(1);
  std::vector<uint8_t> trailing = find_payload;
  trailing.push_back(0);
  const Case cases[] = {
      {"bad magic", bad_magic},
      {"huge length", frame(5, find_payload, 0xFFFFFFF0u)},
      {"truncated payload", frame(5, find_payload, static_cast<uint32_t>(find_payload.size() + 10))},
      {"text count beyond record", frame(5, short_text, static_cast<uint32_t>(short_text.size()))},
      {"copy block beyond record", frame(3, copy, static_cast<uint32_t>(copy.size()))},
      {"trailing bytes", frame(5, trailing, static_cast<uint32_t>(trailing.size()))},
      {"unknown kind", frame(77, {}, 0)},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    auto reply = raw_exchange(dir, c.bytes, &closed);
    EXPECT_TRUE(reply.empty()) << c.what;
    EXPECT_TRUE(closed) << c.what;
  }
  // A well-formed request is still answered, with our window's handle.
  auto reply = raw_exchange(dir, frame(5, find_payload, static_cast<uint32_t>(find_payload.size())), &closed);
  ASSERT_EQ(reply.size(), 12u + 8u);
  uint64_t h = 0;
  for (int i = 0; i < 8; ++i) h |= static_cast<uint64_t>(reply[12 + i]) << (8 * i);
  EXPECT_EQ(h, reinterpret_cast<uint64_t>(me));
  // A pointer-carrying system message from outside is refused.
  std::vector<uint8_t> post;
  put(post, reinterpret_cast<uint64_t>(me), 8);
  put(post, WM_SETTEXT, 4);
  put(post, 0, 8);
  put(post, 0x1234, 8);
  reply = raw_exchange(dir, frame(1, post, static_cast<uint32_t>(post.size())), &closed);
  ASSERT_EQ(reply.size(), 13u);
  EXPECT_EQ(reply[12], 0);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, me, WM_SETTEXT, WM_SETTEXT, PM_REMOVE));
}

TEST_F(CrossProcess, AnotherUsersProcessIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string dir = use_private_runtime();
  g_watch_msg = WM_USER + 77;
  HWND me = make_window(u"Guarded");
  ASSERT_NE(me, nullptr);
  const std::string path = dir + "/p" + std::to_string(getpid()) + ".sock";
  std::vector<uint8_t> post;
  put(post, reinterpret_cast<uint64_t>(me), 8);
  put(post, WM_USER + 77, 4);
  put(post, 1, 8);
  put(post, 2, 8);
  const std::vector<uint8_t> request = frame(1, post, static_cast<uint32_t>(post.size()));
  // The child acts as "nobody" (effective uid 65534) but keeps file access as
  // root, so it reaches the socket and only the peer check can stop it.
  Peer child = fork_peer([&](int, int wr) {
    if (setegid(65534) != 0 || seteuid(65534) != 0) return 10;
    setfsuid(0);
    if (static_cast<int>(setfsuid(static_cast<uid_t>(-1))) != 0) return 11;
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 12;
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    uint8_t buf[64];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == ECONNRESET) n = 0;  // closed with our request unread
    write_value(wr, static_cast<int64_t>(n));
    // Fully another user: cannot even reach the folder.
    if (setuid(0) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 13;
    int fd2 = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool reached = connect(fd2, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    write_value(wr, static_cast<int32_t>(reached));
    return 0;
  });
  int64_t n = -2;
  int32_t reached = 1;
  if (!read_value(child.rd, &n) || !read_value(child.rd, &reached)) FAIL() << "child ended with " << wait_peer(child);
  EXPECT_EQ(wait_peer(child), 0);
  EXPECT_EQ(n, 0) << "the connection is closed without an answer";
  EXPECT_EQ(reached, 0);
  pump_until([] { return false; }, 200);
  EXPECT_EQ(g_watch_hits.load(), 0) << "the refused post never arrived";
}

TEST_F(CrossProcess, ARuntimeFolderThatIsNotPrivatelyOursIsNotUsed) {
  const std::string dir = use_private_runtime();
  // A symbolic link could be turned to another folder at any time.
  const std::string link = dir + "-link";
  ASSERT_EQ(symlink(dir.c_str(), link.c_str()), 0);
  InitOptions o;
  o.runtime_dir = link.c_str();
  plat::init(&o);
  // Either no folder (windows stay local) or a private one of our own elsewhere.
  std::vector<std::string> fallbacks;
  auto refused = [&](const std::string& bad) {
    const std::string used = ui_runtime_dir();
    if (used.empty()) return true;
    fallbacks.push_back(used);
    struct stat st;
    return used != bad && lstat(used.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
  };
  EXPECT_TRUE(refused(link));
  HWND me = make_window(u"Lonely");
  ASSERT_NE(me, nullptr);
  struct stat st;
  EXPECT_NE(stat((dir + "/p" + std::to_string(getpid()) + ".sock").c_str(), &st), 0) << "no socket was made";
  // Registered messages still work within the process; lookups find only ours.
  UINT a = RegisterWindowMessage(u"LOCAL_ONLY");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage(u"local_only"), a);
  EXPECT_EQ(FindWindow(u"NaviPeer", u"Lonely"), me);
  unlink(link.c_str());
  if (geteuid() == 0) {
    // A folder of another user.
    const std::string foreign = dir + "/foreign";
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    o.runtime_dir = foreign.c_str();
    plat::init(&o);
    EXPECT_TRUE(refused(foreign));
  }
  o.runtime_dir = dir.c_str();
  plat::init(&o);
  EXPECT_EQ(ui_runtime_dir(), dir);
  for (const auto& f : fallbacks) {
    std::error_code ec;
    if (f != dir) std::filesystem::remove_all(f, ec);
  }
}

}  // namespace
