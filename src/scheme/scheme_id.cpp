// The scheme identifier: read the scheme file or wait for the selector.
#include "scheme/scheme_id.h"

#include <cstdio>
#include <cstring>

#include "platform/file.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

constexpr size_t kFolderUnits = 128;  // program folder, terminating zero included

// The last "CLOSE_EVENT" handle; kept for the life of the process.
plat::Handle g_close_event = nullptr;

bool StartProcess(const std::string& path, void*) {
  plat::Handle p = plat::process_start(path.c_str(), {});
  if (p == nullptr) return false;
  plat::close_handle(p);
  return true;
}

void Widen(const char* name, char16_t* out) {
  int i = 0;
  for (; i < COLVEX_NAME_UNITS - 1 && name[i] != '\0'; ++i) out[i] = static_cast<uint8_t>(name[i]);
  out[i] = 0;
}

}  // namespace

std::string Colvex_ProgramFolder() {
  std::u16string path = plat::module_file_name16(nullptr);
  if (path.size() >= kFolderUnits) path.resize(kFolderUnits - 1);
  const size_t cut = path.find_last_of(u"\\/");
  path.resize(cut == std::u16string::npos ? 0 : cut + 1);
  std::string folder;
  for (char16_t c : path) folder += static_cast<char>(c & 0xFF);
  return folder;
}

int Colvex_ReadSysInfo(const char* path, char* name) {
  if (path == nullptr || name == nullptr) return 0;
  FILE* f = plat::file_open(path, "rb");
  if (f == nullptr) return 0;
  // One byte more than a record shows a long file.
  uint8_t bytes[TMQ_SYSINFO_RECORD_SIZE + 1];
  const size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  TmqSysInfoRecord record;
  if (tmq_scheme_ParseSysInfo(bytes, n, &record) != 1) return 0;
  // The name up to its zero; the rest of the field is not carried along.
  const size_t length = strnlen(record.scheme, TMQ_SYSINFO_SCHEME_SIZE);
  std::memset(name, 0, TMQ_SYSINFO_SCHEME_SIZE);
  std::memcpy(name, record.scheme, length);
  return 1;
}

int Colvex_ReadOrSelectSchemeWith(const ColvexOptions& options, char16_t* out) {
  if (out == nullptr) return 0;
  g_close_event = plat::create_event(false, false, options.eventName);
  const std::string file = options.programFolder + "NaviResFile\\SYSINFO.qvd";
  char name[TMQ_SYSINFO_SCHEME_SIZE] = {};
  if (Colvex_ReadSysInfo(file.c_str(), name) == 1) {
    Widen(name, out);
    return 1;
  }
  // The invalid file goes before the selector starts, so that a choice the
  // selector writes at once is never deleted; it is put back when the
  // selector cannot be started.
  const std::string aside = file + ".old";
  const bool had_file = plat::rename_file_replace(file.c_str(), aside.c_str());
  const std::string selector = options.programFolder + "NaviResFile\\Hwpicker.exe";
  auto start = options.startSelector != nullptr ? options.startSelector : &StartProcess;
  if (!start(selector, options.user)) {
    if (had_file) plat::rename_file_replace(aside.c_str(), file.c_str());
    return 0;
  }
  if (had_file) plat::delete_file(aside.c_str());
  std::memset(name, 0, sizeof name);
  for (;;) {
    const uint32_t r = plat::wait(g_close_event, options.pollMs);
    if (r == plat::kWaitObject0) break;
    // Without an event the file alone ends the wait, still in poll steps.
    if (r == plat::kWaitFailed) plat::sleep_ms(options.pollMs);
    if (Colvex_ReadSysInfo(file.c_str(), name) == 1) break;
    if (options.onPoll != nullptr) options.onPoll(options.user);
  }
  Colvex_ReadSysInfo(file.c_str(), name);
  Widen(name, out);
  return 1;
}

int Colvex_ReadOrSelectScheme(char16_t* out) {
  ColvexOptions options;
  options.programFolder = Colvex_ProgramFolder();
  return Colvex_ReadOrSelectSchemeWith(options, out);
}
