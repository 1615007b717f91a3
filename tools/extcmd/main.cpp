// extcmd: drives the running navigation program from another process, as a
// head unit's own programs do (README.md).
//
//   extcmd send TYPE [ARG1 [ARG2]] [--expect RESULT] [--wait MS]
//   extcmd status [--wait MS]
//   extcmd watch [--for MS] [--until road,distance,heading,route,nearer]
//   extcmd request [--gbk] [--wait MS] TEXT...
//   extcmd audio [--for MS]
//   extcmd ptt [--family N] TEXT...
//   extcmd card insert|remove
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hmi/hmi.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/message.h"
#include "platform/window.h"
#include "status_read.h"
#include "util/byte_io.h"
#include "util/textconv.h"

namespace {

constexpr char16_t kWindowClass[] = u"QUELVARD_NAVIGATION";
constexpr char16_t kWindowTitle[] = u"Varnoth";
constexpr uint32_t kSendTimeoutMs = 15000;
constexpr int kDefaultWaitMs = 10000;
constexpr int kPollMs = 100;
constexpr int kWatchEveryMs = 250;
constexpr size_t kRequestMaxBytes = 512;  // the longest request the program takes

enum Exit { kOk = 0, kFailed = 1, kUsage = 2, kNoProgram = 3, kUnexpected = 4 };

int usage() {
  std::fprintf(stderr,
               "usage: extcmd send TYPE [ARG1 [ARG2]] [--expect RESULT] [--wait MS]\n"
               "       extcmd status [--wait MS]\n"
               "       extcmd watch [--for MS] [--until road,distance,heading,route,nearer]\n"
               "       extcmd request [--gbk] [--wait MS] TEXT...\n"
               "       extcmd audio [--for MS]\n"
               "       extcmd ptt [--family N] TEXT...\n"
               "       extcmd card insert|remove\n");
  return kUsage;
}

bool number(const char* text, long low, long high, long* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

// The program's main window, waited for at most ms.
plat::HWND find_program(long ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (plat::HWND w = plat::FindWindow(kWindowClass, kWindowTitle)) return w;
    if (std::chrono::steady_clock::now() >= until) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

// Sends bytes to the program's main window by WM_COPYDATA with wParam; kOk
// with the window procedure's answer, or the exit status of the failure.
int send_copy_data(plat::WPARAM wParam, const void* bytes, size_t size, long wait, plat::LRESULT* result) {
  plat::HWND program = find_program(wait);
  if (!program) {
    std::fprintf(stderr, "extcmd: no navigation program is running\n");
    return kNoProgram;
  }
  plat::COPYDATASTRUCT data;
  data.dwData = 0;
  data.cbData = static_cast<uint32_t>(size);
  data.lpData = bytes;
  if (!plat::SendMessageTimeout(program, plat::WM_COPYDATA, wParam, reinterpret_cast<plat::LPARAM>(&data),
                                plat::SMTO_NORMAL, kSendTimeoutMs, result)) {
    std::fprintf(stderr, "extcmd: the program did not take the message\n");
    return kFailed;
  }
  return kOk;
}

int send(const std::vector<std::string>& words) {
  long type = -1, expect = 0, wait = kDefaultWaitMs;
  bool expecting = false;
  std::vector<std::string> args;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--expect" && i + 1 < words.size()) {
      if (!number(words[++i].c_str(), -1000, 1000, &expect)) return usage();
      expecting = true;
    } else if (w == "--wait" && i + 1 < words.size()) {
      if (!number(words[++i].c_str(), 0, 3600000, &wait)) return usage();
    } else if (type < 0) {
      if (!number(w.c_str(), 0, 0xFFFFFFFFL, &type)) return usage();
    } else {
      args.push_back(w);
    }
  }
  if (type < 0 || args.size() > 2) return usage();
  for (const std::string& a : args)
    if (a.size() >= hmi_ext::kArgSize) {
      std::fprintf(stderr, "extcmd: an argument has at most %zu bytes\n", hmi_ext::kArgSize - 1);
      return kUsage;
    }
  TmqExtCommand command{};
  std::memcpy(command.version, "V2.0", hmi_ext::kVersionSize);
  command.type = static_cast<uint32_t>(type);
  if (!args.empty()) std::memcpy(command.arg1, args[0].data(), args[0].size());
  if (args.size() > 1) std::memcpy(command.arg2, args[1].data(), args[1].size());
  uint8_t record[hmi_ext::kLongSize];
  tmq_hmi_WriteExtCommand(command, record);

  // The program reads the form its configuration names and takes missing
  // bytes as zero: the long form serves both.
  plat::LRESULT result = 0;
  if (const int status = send_copy_data(kHmiCopyDataCommand, record, sizeof record, wait, &result); status != kOk)
    return status;
  std::printf("result %ld\n", static_cast<long>(result));
  if (expecting && result != expect) {
    std::fprintf(stderr, "extcmd: command %ld answered %ld, not %ld\n", type, static_cast<long>(result), expect);
    return kUnexpected;
  }
  return kOk;
}

// A navigation request as a head unit's other programs send it: the text
// (UTF-16, or GBK bytes with --gbk) by WM_COPYDATA with wParam 0.
int request(const std::vector<std::string>& words) {
  long wait = kDefaultWaitMs;
  bool gbk = false;
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (text.empty() && words[i] == "--gbk") {
      gbk = true;
    } else if (text.empty() && words[i] == "--wait" && i + 1 < words.size()) {
      if (!number(words[++i].c_str(), 0, 3600000, &wait)) return usage();
    } else {
      text += (text.empty() ? "" : " ") + words[i];
    }
  }
  if (text.empty()) return usage();
  const std::u16string wide = plat::utf8_to_utf16(text);
  std::vector<uint8_t> payload;
  if (gbk) {
    std::vector<char> bytes(2 * wide.size() + 1);
    tmq_port_WcsToGbk(wide.c_str(), bytes.data(), static_cast<int32_t>(bytes.size()));
    payload.assign(bytes.data(), bytes.data() + std::strlen(bytes.data()));
  } else {
    for (char16_t c : wide) {
      payload.push_back(static_cast<uint8_t>(c & 0xFF));
      payload.push_back(static_cast<uint8_t>(c >> 8));
    }
  }
  if (payload.size() > kRequestMaxBytes) {
    std::fprintf(stderr, "extcmd: a request has at most %zu bytes, this one %zu\n", kRequestMaxBytes, payload.size());
    return kUsage;
  }
  plat::LRESULT ignored = 0;
  if (const int status = send_copy_data(0, payload.data(), payload.size(), wait, &ignored); status != kOk)
    return status;
  std::printf("sent %zu bytes\n", payload.size());
  return kOk;
}

// The status export as it is now; false when there is none yet.
bool read_status(extcmd::StatusView* view) {
  plat::Handle mapping = plat::open_shared_mapping(plat::utf16_to_utf8(kHmiStatusMemoryName).c_str());
  if (!mapping) return false;
  const size_t size = plat::shared_mapping_size(mapping);
  void* base = plat::map_view(mapping);
  plat::close_handle(mapping);
  if (!base) return false;
  const bool ok = extcmd::ReadStatus(ByteSpan(static_cast<const uint8_t*>(base), size), view);
  plat::unmap_view(base);
  return ok;
}

int status(const std::vector<std::string>& words) {
  long wait = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--wait" && i + 1 < words.size() && number(words[i + 1].c_str(), 0, 3600000, &wait)) {
      ++i;
    } else {
      return usage();
    }
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
  extcmd::StatusView view;
  while (!read_status(&view) || !view.statusPresent) {
    if (std::chrono::steady_clock::now() >= until) {
      std::fprintf(stderr, "extcmd: no status export\n");
      return kFailed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  std::printf("%s\n", extcmd::FormatStatus(view).c_str());
  return kOk;
}

// Prints every change of the status export until each asked value has been
// seen to change (exit 0), or the time is up or the program ends (exit 1).
// Values: road (the vehicle's road name), distance (to the next maneuver),
// heading, route (a route is shown: a next road and a total distance),
// nearer (the distance to the next maneuver has fallen while its road stayed).
int watch(const std::vector<std::string>& words) {
  long limit = 60000;
  std::string until = "road,distance";
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--for" && i + 1 < words.size() && number(words[i + 1].c_str(), 1, 3600000, &limit)) {
      ++i;
    } else if (words[i] == "--until" && i + 1 < words.size()) {
      until = words[++i];
    } else {
      return usage();
    }
  }
  std::set<std::string> asked;
  for (size_t at = 0; at <= until.size();) {
    const size_t comma = std::min(until.find(',', at), until.size());
    asked.insert(until.substr(at, comma - at));
    at = comma + 1;
  }
  for (const std::string& a : asked)
    if (a != "road" && a != "distance" && a != "heading" && a != "route" && a != "nearer") return usage();
  const auto until_time = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
  std::set<std::u16string> roads;
  std::set<int32_t> distances, headings;
  bool route = false, nearer = false;
  std::map<std::u16string, int32_t> firstDistance;  // by the next maneuver's road
  std::string last;
  auto held = [&] {
    return (!asked.count("road") || roads.size() >= 2) && (!asked.count("distance") || distances.size() >= 2) &&
           (!asked.count("heading") || headings.size() >= 2) && (!asked.count("route") || route) &&
           (!asked.count("nearer") || nearer);
  };
  while (std::chrono::steady_clock::now() < until_time) {
    extcmd::StatusView view;
    if (read_status(&view) && view.statusPresent) {
      const std::string line = extcmd::FormatStatus(view);
      if (line != last) std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      last = line;
      roads.insert(view.roadName);
      if (view.nextDistance > 0) distances.insert(view.nextDistance);
      if (view.totalDistance > 0) headings.insert(view.heading);
      route = route || (view.totalDistance > 0 && !view.nextRoad.empty());
      if (view.totalDistance > 0 && view.nextDistance > 0 && !view.nextRoad.empty()) {
        const auto seen = firstDistance.emplace(view.nextRoad, view.nextDistance).first;
        nearer = nearer || view.nextDistance < seen->second;
      }
      if (held()) return kOk;
    }
    if (!plat::FindWindow(kWindowClass, kWindowTitle) && !last.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(kWatchEveryMs));
  }
  std::fprintf(stderr,
               "extcmd: saw %zu road names, %zu distances to the next maneuver, %zu headings, %s route, %s nearer\n",
               roads.size(), distances.size(), headings.size(), route ? "a" : "no", nearer ? "came" : "never came");
  return kFailed;
}

// ---- audio: the head unit's own audio, muted while a prompt sounds ----

constexpr char16_t kAudioClass[] = u"HEAD_UNIT_AUDIO";
volatile sig_atomic_t g_audioStop = 0;
plat::UINT g_voiceStart = 0, g_voiceEnd = 0;
std::chrono::steady_clock::time_point g_audioSince;
bool g_muted = false;

void on_stop_signal(int) { g_audioStop = 1; }

long since_ms() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_audioSince).count());
}

plat::LRESULT audio_proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  if (m != 0 && (m == g_voiceStart || m == g_voiceEnd)) {
    const bool mute = m == g_voiceStart;
    // A repeated notice changes nothing: the head unit is muted or it is not.
    if (mute != g_muted) {
      g_muted = mute;
      std::printf("%s %ld\n", mute ? "mute" : "unmute", since_ms());
      std::fflush(stdout);
    }
    return 0;
  }
  return plat::DefWindowProc(h, m, w, l);
}

int audio(const std::vector<std::string>& words) {
  long limit = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--for" && i + 1 < words.size()) {
      if (!number(words[++i].c_str(), 1, 86400000, &limit)) return usage();
    } else {
      return usage();
    }
  }
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  g_voiceStart = plat::RegisterWindowMessage(u"NAVI_VOICE_START");
  g_voiceEnd = plat::RegisterWindowMessage(u"NAVI_VOICE_END");
  plat::WNDCLASS wc{};
  wc.lpfnWndProc = audio_proc;
  wc.lpszClassName = kAudioClass;
  if (!plat::RegisterClass(&wc)) return kFailed;
  // Not shown: the navigation keeps the screen and the foreground.
  plat::HWND window =
      plat::CreateWindow(kAudioClass, u"Head unit audio", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (!window) return kFailed;
  g_audioSince = std::chrono::steady_clock::now();
  std::printf("ready\n");
  std::fflush(stdout);
  while (!g_audioStop && (limit == 0 || since_ms() < limit)) {
    plat::MSG m;
    if (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
      plat::DispatchMessage(&m);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::printf("%s at the end\n", g_muted ? "muted" : "not muted");
  std::fflush(stdout);
  plat::DestroyWindow(window);
  return kOk;
}

// ---- ptt: a destination the voice assistant leaves for the navigation ----

bool write_unit_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = plat::file_open(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

int ptt(const std::vector<std::string>& words) {
  long family = 3;
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (text.empty() && words[i] == "--family" && i + 1 < words.size()) {
      if (!number(words[++i].c_str(), 0, 9, &family)) return usage();
    } else {
      text += (text.empty() ? "" : " ") + words[i];
    }
  }
  if (text.empty()) return usage();
  const std::u16string wide = plat::utf8_to_utf16(text);
  std::vector<char> gbk(2 * wide.size() + 1);
  tmq_port_WcsToGbk(wide.c_str(), gbk.data(), static_cast<int32_t>(gbk.size()));
  std::vector<uint8_t> bytes(gbk.data(), gbk.data() + std::strlen(gbk.data()));
  if (bytes.size() > kRequestMaxBytes) {
    std::fprintf(stderr, "extcmd: a destination has at most %zu bytes\n", kRequestMaxBytes);
    return kUsage;
  }
  // The navigation's program folder is the unit's root here.
  if (family == 4) {
    plat::create_directory("\\LBSInfo");
    const std::vector<uint8_t> flag = {1, 0, 0, 0};
    if (!write_unit_file("\\LBSInfo\\PttInfo.txt", bytes) || !write_unit_file("\\LBSInfo\\KxPtt.flg", flag))
      return kFailed;
    // The console tells a running navigation at once.
    if (plat::HWND program = find_program(0)) {
      plat::PostMessage(program, plat::RegisterWindowMessage(u"APPCONSOLE2TPA"), 23, 1);
      std::printf("told the program\n");
    }
  } else if (family == 2) {
    if (!write_unit_file("\\dest.qvd", bytes)) return kFailed;
  } else {
    std::vector<uint8_t> record(4);
    wr_u32(record.data(), static_cast<uint32_t>(bytes.size()));
    record.insert(record.end(), bytes.begin(), bytes.end());
    if (!write_unit_file("\\dest.qvd", record)) return kFailed;
  }
  std::printf("left %zu bytes\n", bytes.size());
  return kOk;
}

// ---- card: the head unit's storage card put in or taken out ----

// The card is the volume "StorageCard" of the unit's mounts file in the
// runtime folder: present while its folder exists.
int card(const std::vector<std::string>& words) {
  if (words.size() != 1 || (words[0] != "insert" && words[0] != "remove")) return usage();
  const std::string runtime = plat::runtime_dir();
  const std::string folder = runtime + "/storage-card";
  std::error_code error;
  if (words[0] == "remove") {
    std::filesystem::remove_all(folder, error);
    std::printf("card removed\n");
    return error ? kFailed : kOk;
  }
  std::filesystem::create_directories(folder, error);
  std::ofstream mounts(runtime + "/mounts", std::ios::trunc);
  mounts << "StorageCard=" << folder << "\n";
  mounts.close();
  std::printf("card inserted\n");
  return error || !mounts ? kFailed : kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  plat::init(nullptr);
  const std::string what = argv[1];
  const std::vector<std::string> words(argv + 2, argv + argc);
  if (what == "send") return send(words);
  if (what == "status") return status(words);
  if (what == "watch") return watch(words);
  if (what == "request") return request(words);
  if (what == "audio") return audio(words);
  if (what == "ptt") return ptt(words);
  if (what == "card") return card(words);
  return usage();
}
